#pragma once

#include "editor/pages/PageShell.h"

namespace corvessa
{

// The Matrix page (still a shell).
class MatrixPage : public PageShell
{
public:
    explicit MatrixPage (CorvessaAudioProcessor& owner) : PageShell (owner, "MATRIX") {}
};

} // namespace corvessa
