/*
 * Reads the performance mode. The four-way parameter comes first, rounded and held to 0..3.
 * Without it, the older saver switch at 0.5 or more picks the saver and anything lower picks
 * optimal. With neither, the mode is optimal.
 */
#include "PerformanceMode.h"

#include "processor/ParameterTable.h"

#include <juce_core/juce_core.h>

namespace corvessa
{

int readPerformanceMode (const std::atomic<float>* mode, const std::atomic<float>* cpuSaver) noexcept
{
    if (mode != nullptr)
        return juce::jlimit (0, 3, roundHalfEven (mode->load (std::memory_order_relaxed)));

    if (cpuSaver != nullptr)
        return cpuSaver->load (std::memory_order_relaxed) >= 0.5f ? performanceCpuSaver : performanceOptimal;

    return performanceOptimal;
}

} // namespace corvessa
