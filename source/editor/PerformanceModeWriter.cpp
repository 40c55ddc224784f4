/*
 * Reads, names and writes the performance mode, keeping the four-way "performanceMode" choice and
 * the older boolean "cpuSaver" flag in step. Every write goes through writePerformanceMode, which
 * updates both.
 */
#include "editor/PerformanceModeWriter.h"

#include "processor/ParameterTable.h"

namespace corvessa
{

juce::String getPerformanceModeName (int mode)
{
    static const char* const names[numPerformanceModes] = {"FULL", "OPTIMAL", "CPU SAVER", "ULTRA SAVER"};
    return names[juce::jlimit (0, numPerformanceModes - 1, mode)];
}

int readPerformanceMode (const juce::AudioProcessorValueTreeState& tree)
{
    // getRawParameterValue returns null for an unknown ID, so a tree without the choice falls
    // through to the flag.
    if (const auto* mode = tree.getRawParameterValue ("performanceMode"))
        return juce::jlimit (0, numPerformanceModes - 1, roundHalfEven (mode->load (std::memory_order_relaxed)));

    if (const auto* legacy = tree.getRawParameterValue ("cpuSaver"))
        return legacy->load (std::memory_order_relaxed) >= 0.5f ? 2 : 1;

    return 1;
}

void writePerformanceMode (juce::AudioProcessorValueTreeState& tree, int mode)
{
    if (auto* parameter = tree.getParameter ("performanceMode"))
    {
        // convertTo0to1 maps the limited index to the normalised value the host sees.
        const auto limited = (float) juce::jlimit (0, numPerformanceModes - 1, mode);
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (limited));
        parameter->endChangeGesture();
    }

    // Older hosts' automation and states follow the flag: on for both saver modes.
    if (auto* legacy = tree.getParameter ("cpuSaver"))
        legacy->setValueNotifyingHost (mode >= 2 ? 1.0f : 0.0f);
}

} // namespace corvessa
