#pragma once

#include <atomic>

namespace corvessa
{

// How much of the engine runs: everything, a lighter set, or the two savers
// that cut voices, copies and effects further.
enum PerformanceMode
{
    performanceFull = 0,
    performanceOptimal = 1,
    performanceCpuSaver = 2,
    performanceUltraSaver = 3
};

// The mode the parameters ask for: the four-way choice, or, where only the
// older CPU saver switch exists, the saver or the optimal mode; with neither,
// the optimal mode.
int readPerformanceMode (const std::atomic<float>* mode, const std::atomic<float>* cpuSaver) noexcept;

} // namespace corvessa
