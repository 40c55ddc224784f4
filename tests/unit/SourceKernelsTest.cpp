// The modulation sources' powers taken side by side at every instruction-set
// level this machine runs, against the library's power.
#include "engine/dsp/SourceKernels.h"
#include "ScopedSimdLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

// This file's own names, apart from those of the test files compiled in one batch with it.
namespace sourceKernelsTest
{
namespace
{
using namespace corvessa;

// How many powers a window holds with one to three bent LFOs, and beyond.
const int counts[] = {1, 3, 5, 8, 13, 16, 24, 32};

TEST (SourceKernels, PowersFollowTheLibraryAtEveryLevel)
{
    // Bases over 0..1 with both ends and values next to them; exponents over
    // the bend's 1..5 with its ends.
    const float bases[] = {0.0f, 1.0e-6f, 0.013f, 0.25f, 0.5f, 0.7071f, 0.9f, 0.999999f, 1.0f};
    const float exponents[] = {1.0f, 1.004f, 2.2f, 3.0f, 4.6f, 5.0f};

    for (const auto level : test::supportedSimdLevels())
    {
        const auto& kernels = getSourceKernels (level);
        ASSERT_EQ (kernels.level, level);

        for (const int count : counts)
        {
            std::vector<float> b ((size_t) count + 16), e ((size_t) count + 16);
            for (size_t i = 0; i < b.size(); ++i)
            {
                b[i] = bases[i % std::size (bases)];
                e[i] = exponents[i % std::size (exponents)];
            }

            // Lanes past the count are neither read into the powers nor written.
            constexpr float untouched = 12345.0f;
            std::vector<float> out ((size_t) count + 16, untouched);
            kernels.powersOf (b.data(), e.data(), out.data(), count);

            for (int i = 0; i < count; ++i)
                EXPECT_NEAR (out[(size_t) i], std::pow ((double) b[(size_t) i], (double) e[(size_t) i]), 2.5e-7)
                    << getSimdLevelName (level) << ": " << b[(size_t) i] << " ^ " << e[(size_t) i];
            for (size_t i = (size_t) count; i < out.size(); ++i)
                EXPECT_EQ (out[i], untouched) << getSimdLevelName (level) << ", " << count << " powers, lane " << i;
        }
    }
}
} // namespace
} // namespace sourceKernelsTest
