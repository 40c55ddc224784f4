#pragma once

#include "editor/pages/PageShell.h"

namespace corvessa
{

// The Env page (still a shell).
class EnvPage : public PageShell
{
public:
    explicit EnvPage (CorvessaAudioProcessor& owner) : PageShell (owner, "ENV") {}
};

} // namespace corvessa
