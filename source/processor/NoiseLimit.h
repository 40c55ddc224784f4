#pragma once

#include "PresetData.h"

namespace corvessa
{

// Caps the four noise-like amounts of a patch and clears the routes to the
// noise targets. Runs whenever a patch is installed, captured, read, restored
// or generated.
void enforcePresetNoiseAmountLimit (PresetData& preset);

} // namespace corvessa
