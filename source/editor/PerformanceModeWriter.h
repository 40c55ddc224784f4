#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The performance mode as the editor reads, names, steps and writes it. Every
// control that changes the mode (the header's four buttons, the Engine page's
// cycling button) writes through `writePerformanceMode`, so the choice and the
// older boolean flag never disagree.
namespace corvessa
{

constexpr int numPerformanceModes = 4;

// "FULL", "OPTIMAL", "CPU SAVER", "ULTRA SAVER"; other values are limited to 0..3.
juce::String getPerformanceModeName (int mode);

// The mode 0..3: "performanceMode" rounded (halves to even) and limited; without
// it 2 when "cpuSaver" is on, else 1; with neither, 1.
int readPerformanceMode (const juce::AudioProcessorValueTreeState& tree);

// The mode a cycling control selects after `mode`: FULL -> OPTIMAL -> CPU SAVER
// -> ULTRA SAVER -> FULL.
constexpr int nextPerformanceMode (int mode) noexcept { return (mode + 1) % numPerformanceModes; }

// Sets "performanceMode" to `mode` (limited to 0..3) inside one change gesture,
// then the older "cpuSaver" flag to `mode >= 2` (no gesture), both telling the
// host. A parameter the tree lacks is skipped.
void writePerformanceMode (juce::AudioProcessorValueTreeState& tree, int mode);

} // namespace corvessa
