/*
 * Builds the plugin processor inside a JUCE GUI initialiser and checks its parameter count.
 */
#include "processor/PluginProcessor.h"
#include <gtest/gtest.h>
TEST (Smoke, Constructs)
{
    juce::ScopedJuceInitialiser_GUI init;
    CorvessaAudioProcessor p;
    EXPECT_EQ (p.getParameters().size(), 195);
}
