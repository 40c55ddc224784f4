#pragma once

#include "editor/pages/PageShell.h"

namespace corvessa
{

// The Fx page (still a shell).
class FxPage : public PageShell
{
public:
    explicit FxPage (CorvessaAudioProcessor& owner) : PageShell (owner, "FX") {}

    // Greys out what the saver modes switch off; the editor calls it after
    // every performance-mode change of its own.
    void updatePerformanceModeRestrictions() {}
};

} // namespace corvessa
