#pragma once

#include "editor/pages/PageShell.h"

namespace corvessa
{

// The Engine page (still a shell).
class EnginePage : public PageShell
{
public:
    explicit EnginePage (CorvessaAudioProcessor& owner) : PageShell (owner, "ENGINE") {}
};

} // namespace corvessa
