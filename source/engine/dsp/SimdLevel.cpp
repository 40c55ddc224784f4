/*
 * Picks the instruction set for an engine. getBestSimdLevel asks the processor (only under GCC or
 * Clang on x86) and counts a level only when this build also has its unison kernels.
 * chooseSimdLevel matches a requested name against that best level, and chooseSimdLevelForEngine
 * takes the name from CORVESSA_SIMD.
 */
#include "SimdLevel.h"

#include "UnisonKernels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace corvessa
{

const char* getSimdLevelName (SimdLevel level) noexcept
{
    switch (level)
    {
        case SimdLevel::avx2:
            return "avx2";
        case SimdLevel::avx512:
            return "avx512";
        case SimdLevel::sse2:
            break;
    }
    return "sse2";
}

SimdLevel getBestSimdLevel() noexcept
{
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
    // __builtin_cpu_init runs before the __builtin_cpu_supports queries.
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx512f") && getUnisonKernelsAvx512() != nullptr)
        return SimdLevel::avx512;
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") && getUnisonKernelsAvx2() != nullptr)
        return SimdLevel::avx2;
#endif
    return SimdLevel::sse2;
}

SimdLevel chooseSimdLevel (const char* request, SimdLevel best, bool& fellBack) noexcept
{
    fellBack = false;
    if (request == nullptr || *request == '\0')
        return best;

    for (const auto level : {SimdLevel::sse2, SimdLevel::avx2, SimdLevel::avx512})
    {
        if (std::strcmp (request, getSimdLevelName (level)) == 0)
        {
            // Relies on the enum values rising with width: "avx2" asked for where avx512 is best
            // gives avx2, while "avx512" asked for where avx2 is best breaks out to the fallback.
            if ((int) level <= (int) best)
                return level;
            break;
        }
    }

    // Reached for an unknown name or a level above best.
    fellBack = true;
    return best;
}

SimdLevel chooseSimdLevelForEngine() noexcept
{
    const auto* request = std::getenv ("CORVESSA_SIMD");

    bool fellBack = false;
    const auto level = chooseSimdLevel (request, getBestSimdLevel(), fellBack);
    // fellBack is only set after the null check, so request is a real string here.
    if (fellBack)
        std::fprintf (stderr, "Corvessa: CORVESSA_SIMD=%s is not available here, using %s\n", request,
                      getSimdLevelName (level));
    return level;
}

} // namespace corvessa

namespace corvessa
{
const UnisonKernels& getUnisonKernels (SimdLevel level) noexcept
{
    return pickKernelsForLevel (level, getUnisonKernelsSse2(), getUnisonKernelsAvx2(), getUnisonKernelsAvx512());
}
} // namespace corvessa
