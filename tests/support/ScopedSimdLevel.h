#pragma once

#include "engine/dsp/SimdLevel.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace corvessa::test
{

// Asks processors made while it lives for one instruction-set level (by
// name, as CORVESSA_SIMD takes it); the variable is unset again at the end.
struct ScopedSimdLevel
{
    explicit ScopedSimdLevel (const std::string& name) { setenv ("CORVESSA_SIMD", name.c_str(), 1); }
    ~ScopedSimdLevel() { unsetenv ("CORVESSA_SIMD"); }
    ScopedSimdLevel (const ScopedSimdLevel&) = delete;
    ScopedSimdLevel& operator= (const ScopedSimdLevel&) = delete;
};

// Every level this machine runs, narrowest first.
inline std::vector<SimdLevel> supportedSimdLevels()
{
    std::vector<SimdLevel> levels;
    for (int l = 0; l <= (int) getBestSimdLevel(); ++l)
        levels.push_back ((SimdLevel) l);
    return levels;
}

} // namespace corvessa::test
