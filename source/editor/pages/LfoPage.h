#pragma once

#include "editor/pages/PageShell.h"

namespace corvessa
{

// The Lfo page (still a shell).
class LfoPage : public PageShell
{
public:
    explicit LfoPage (CorvessaAudioProcessor& owner) : PageShell (owner, "LFO") {}
};

} // namespace corvessa
