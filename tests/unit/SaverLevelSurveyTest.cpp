// Measuring tools, not checks (disabled: run them by name with
// --gtest_also_run_disabled_tests):
// - how much quieter each factory preset's voices play in CPU Saver than in
//   Full (one engine for all presets, so levels only: a render carries a
//   little state over from the preset before);
// - a fingerprint of the pitched layers and shaped oscillator waves over the
//   whole keyboard, to hold two builds' sounds bit for bit against each other.
#include "EngineHarness.h"
#include "engine/voice/MorphBank.h"
#include "engine/voice/MorphLayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
using namespace corvessa;

// FNV-1a over the bits of the floats.
struct Fingerprint
{
    std::uint64_t hash = 1469598103934665603ull;
    void add (float v)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        for (int i = 0; i < 4; ++i)
        {
            hash ^= (bits >> (8 * i)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
};

// The level of `patch` in `mode`, installed as a new patch is (the voices cut,
// the filters and pitches refreshed): a three-note chord held for four
// seconds, the RMS of both sides over the last three.
double chordLevel (test::EngineHarness& h, const PresetData& patch, int mode)
{
    h.patch = patch;
    enforcePresetNoiseAmountLimit (h.patch);
    h.setPerformanceMode (mode);
    h.engine.panicPadVoices();
    h.engine.syncTambrelEngineFromPad();
    h.render (4096, 512, {});
    const auto out =
        h.render (4 * 48000, 512, {test::noteOnAt (0, 48), test::noteOnAt (0, 55), test::noteOnAt (0, 60)});
    h.render (512, 512, {{0, juce::MidiMessage::allSoundOff (1)}});
    return std::hypot (test::rmsOf (out[0], 48000), test::rmsOf (out[1], 48000));
}

double percentile (std::vector<double> v, double q)
{
    std::sort (v.begin(), v.end());
    const auto at = q * (double) (v.size() - 1);
    const auto i = (size_t) at;
    return i + 1 < v.size() ? v[i] + (at - (double) i) * (v[i + 1] - v[i]) : v[i];
}

TEST (SaverLevelSurvey, DISABLED_FactoryPresetsInCpuSaverAgainstFull)
{
    test::EngineHarness h (48000.0, 512);
    const auto presets = generateFactoryPresets();
    const auto count = (int) presets.size();

    std::vector<double> drops;
    const char* filterNames[] = {"LP", "BP", "HP"};
    int byFilter[3][3] = {}; // filter mode: presets, more than 20 dB down, more than 40 dB down
    for (int i = 0; i < count; ++i)
    {
        const auto& patch = presets[(size_t) i];
        const auto full = chordLevel (h, patch, 0);
        const auto saver = chordLevel (h, patch, 2);
        const auto drop = 20.0 * std::log10 (std::max (full, 1.0e-12) / std::max (saver, 1.0e-12));
        drops.push_back (drop);
        const auto svfMode = patch.filterModel == 0 ? juce::jlimit (0, 2, patch.filterMode) : 0;
        auto& row = byFilter[svfMode];
        ++row[0];
        row[1] += drop > 20.0;
        row[2] += drop > 40.0;
        std::printf ("%3d %-28s %s%s full %.5f saver %.5f down %.1f dB\n", i, patch.name.toRawUTF8(),
                     filterNames[svfMode], patch.filterBypass ? " (bypassed)" : "", full, saver, drop);
    }

    const auto over = [&drops] (double dB)
    { return std::count_if (drops.begin(), drops.end(), [dB] (double d) { return d > dB; }); };
    std::printf ("presets %d: CPU Saver below Full by median %.1f dB, 90th percentile %.1f dB, worst %.1f dB\n", count,
                 percentile (drops, 0.5), percentile (drops, 0.9), *std::max_element (drops.begin(), drops.end()));
    std::printf ("(level ratio saver/full: median %.1f dB, 10th percentile %.1f dB)\n", -percentile (drops, 0.5),
                 -percentile (drops, 0.9));
    std::printf ("more than 20 dB down: %ld, more than 40 dB: %ld, more than 60 dB: %ld\n", (long) over (20.0),
                 (long) over (40.0), (long) over (60.0));
    for (int f = 0; f < 3; ++f)
        std::printf ("  %s: %d presets, %d more than 20 dB down, %d more than 40 dB\n", filterNames[f], byFilter[f][0],
                     byFilter[f][1], byFilter[f][2]);
}

TEST (SaverLevelSurvey, DISABLED_PitchedSoundsFingerprint)
{
    ensureMorphBankBuilt();
    // One line per sample rate and note: two builds' outputs differ on exactly
    // the lines where their sounds do.
    for (const double sampleRate : {22050.0, 44100.0, 48000.0, 96000.0})
    {
        for (int note = 0; note <= 127; ++note)
        {
            Fingerprint harmonic, glow, aura, shapes;
            const auto pitch = 440.0 * std::exp2 ((note - 69) / 12.0);
            MorphLayerFrame frame;
            frame.flux = frame.hue = 0.7f;
            frame.mist = frame.sway = frame.tide = frame.glow = 0.4f;
            MorphLayerPatch patch;
            MorphLayerVoice voice;
            voice.currentFrequency = pitch;
            voice.sampleRate = sampleRate;
            voice.driftScaled = 0.05f;
            voice.auraFollower = voice.brightnessFollower = 1.0f;
            double phases[8] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8};
            for (int character = 0; character < 4; ++character)
            {
                patch.auraCharacter = character;
                for (int i = 0; i < 256; ++i)
                    aura.add (renderHiddenWavetableAura (frame, patch, voice, phases[0], phases[6], phases[7]));
            }
            for (int i = 0; i < 256; ++i)
            {
                harmonic.add (renderMorphHarmonicLayer (frame, patch, voice, phases[5], phases[7]));
                glow.add (renderHiddenHarmonicGlow (frame, patch, voice, phases[1], phases[7]));
            }
            for (int index = 0; index < 5; ++index)
            {
                const auto wave = makeShapedWave (index, 0.6f, 0.3f, 0.5f);
                for (int i = 0; i < 64; ++i)
                {
                    const auto phase = std::fmod (i * 2.0 * 3.14159265358979 * pitch / sampleRate, 6.283185307179586);
                    shapes.add (readShapedWave (wave, phase));
                    shapes.add (waveByType (index, phase, 0.6f, 0.3f, 0.5f));
                }
            }
            std::printf ("%6.0f Hz note %3d: harmonic %016llx glow %016llx aura %016llx shapes %016llx\n", sampleRate,
                         note, (unsigned long long) harmonic.hash, (unsigned long long) glow.hash,
                         (unsigned long long) aura.hash, (unsigned long long) shapes.hash);
        }
    }
}
} // namespace
