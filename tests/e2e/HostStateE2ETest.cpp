// A host saves an instance's state with its project and hands it to a new
// instance when the project is opened again: the new instance must sound the
// same as the one that was saved, and save the same state in its turn.

#include "E2eSupport.h"

#include <cmath>

namespace corvessa::e2e
{
namespace
{
// Everything that draws on a clock or a free-running random source is off, so
// two instances with the same state render the same samples (the matrix
// routes too: the random sources feed them whatever their depth).
const char* const randomnessOff[] = {"whiteNoiseMix",    "pinkNoiseMix",   "air",
                                     "airTextureAmount", "rnd1Depth",      "rnd2Depth",
                                     "rnd3Depth",        "voiceVariation", "unisonRandomPhaseEnabled",
                                     "sparkleAmount"};

struct Setting
{
    const char* id;
    const char* text;
};

// A sound of its own, away from the first factory preset the module starts with.
// Flux stays below the middle: above it the voices breathe noise from a
// clock-seeded generator.
const Setting editedSound[] = {{"cutoff", "1800"},      {"resonance", "0.4"},  {"attack", "0.01"},
                               {"release", "0.3"},      {"filterMode", "BP"},  {"unisonVoices", "3"},
                               {"reverbType", "Cloud"}, {"delayEnabled", "1"}, {"halvane", "0.3"}};

void setOrFail (host::HostSession& session, const Setting& setting)
{
    juce::String error;
    ASSERT_TRUE (session.setParameterFromText (setting.id, setting.text, error)) << error;
}

juce::AudioBuffer<float> renderChord (host::HostSession& session)
{
    host::RenderSettings settings;
    settings.sampleRate = 48000.0;
    settings.blockSize = 256;
    settings.lengthSeconds = 1.0;
    settings.midi = host::makeChordSequence ({48, 55, 60, 64}, 100, 0.05, 0.6);

    juce::AudioBuffer<float> audio;
    juce::String error;
    EXPECT_TRUE (host::render (session, settings, audio, error)) << error;
    return audio;
}

float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float largest = 0.0f;

    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            largest = std::max (largest, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return largest;
}

using HostStateE2E = LoadedModule;

TEST_F (HostStateE2E, RestoredInstanceRendersAndSavesWhatTheOriginalDid)
{
    for (const auto* id : randomnessOff)
        setOrFail (session, {id, "0"});
    for (int r = 1; r <= 12; ++r)
    {
        const auto id = "matrix" + juce::String (r) + "Amount";
        setOrFail (session, {id.toRawUTF8(), "0"});
    }
    for (const auto& setting : editedSound)
        setOrFail (session, setting);

    const auto savedState = session.getState();
    const auto original = renderChord (session);

    // A second instance, moved elsewhere first, as a host's duplicate or a
    // reopened project would find it.
    host::HostSession restored;
    juce::String error;
    ASSERT_TRUE (restored.load (builtModule(), error)) << error;
    setOrFail (restored, {"cutoff", "300"});
    setOrFail (restored, {"whiteNoiseMix", "0.05"});
    ASSERT_TRUE (restored.setState (savedState, error)) << error;

    EXPECT_EQ (restored.getState(), savedState);

    const auto again = renderChord (restored);
    ASSERT_EQ (again.getNumChannels(), original.getNumChannels());
    ASSERT_EQ (again.getNumSamples(), original.getNumSamples());

    for (const auto& level : host::measureChannels (again))
        EXPECT_EQ (level.nonFiniteSamples, 0);

    // The sound itself. A fresh instance's master gain glides from its start
    // value to the patch gain over the first milliseconds, where a restored
    // one starts at the patch gain: the two agree to a fraction of a percent
    // of full scale, while a sound that was not restored differs by far more.
    for (const auto& level : host::measureChannels (original))
        EXPECT_GT (level.peak, 0.05f);
    EXPECT_LT (largestDifference (original, again), 0.005f);
}

} // namespace
} // namespace corvessa::e2e
