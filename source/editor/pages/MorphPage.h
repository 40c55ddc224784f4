#pragma once

#include "editor/pages/PageShell.h"

namespace corvessa
{

// The Morph page (still a shell).
class MorphPage : public PageShell
{
public:
    explicit MorphPage (CorvessaAudioProcessor& owner) : PageShell (owner, "MORPH") {}
};

} // namespace corvessa
