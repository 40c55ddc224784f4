#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstring>

namespace corvessa
{

struct PadVoice;

constexpr int numTelemetryVoices = 32;
constexpr int numDisplayLevels = 5; // amp, filter, morph, brightness, aura

// What the editor's envelope graphs know of one voice. An idle voice shows
// note -1 and nothing else.
struct VoiceEnvelopeTelemetry
{
    bool active = false;
    bool gate = false;
    bool releasing = false;
    int note = -1;
    float age = 0.0f;                             // seconds since the note started
    float releaseTime = 0.0f;                     // seconds since its release began
    std::array<float, numDisplayLevels> levels{}; // each 0..1

    bool operator== (const VoiceEnvelopeTelemetry& other) const noexcept
    {
        return active == other.active && gate == other.gate && releasing == other.releasing && note == other.note &&
               age == other.age && releaseTime == other.releaseTime && levels == other.levels;
    }
    bool operator!= (const VoiceEnvelopeTelemetry& other) const noexcept { return !(*this == other); }
};

struct EnvelopeTelemetrySnapshot
{
    std::array<VoiceEnvelopeTelemetry, numTelemetryVoices> voices;
};

// LFO 1..3 positions as fractions of a cycle, 0..1.
struct LfoPhaseSnapshot
{
    std::array<float, 3> phases{};
};

// The row a voice shows: its flags, note, times and display levels while it
// sounds, the idle row once it is free.
VoiceEnvelopeTelemetry makeVoiceEnvelopeTelemetry (const PadVoice& voice) noexcept;

//==============================================================================
// The envelope telemetry as the audio thread leaves it: eleven 32-bit words
// per voice (active, gate, releasing, note, age, release time, five levels;
// floats kept as their bit patterns). Every word is an atomic on its own, so a
// reader never sees half a value, though a copy may mix two blocks. Writing
// and reading never allocate or wait.
class EnvelopeTelemetryWords
{
public:
    static constexpr int wordsPerVoice = 11;

    EnvelopeTelemetryWords() noexcept
    {
        for (int v = 0; v < numTelemetryVoices; ++v)
            store (v, VoiceEnvelopeTelemetry{});
    }

    // Writes one voice's row; the active word goes last, so a reader that sees
    // a voice come alive sees the rest of that block's row with it or after it.
    void store (int voice, const VoiceEnvelopeTelemetry& row) noexcept
    {
        auto& w = words[(size_t) voice];
        put (w[1], row.gate ? 1u : 0u);
        put (w[2], row.releasing ? 1u : 0u);
        put (w[3], (juce::uint32) row.note);
        put (w[4], bitsOf (row.age));
        put (w[5], bitsOf (row.releaseTime));
        for (size_t k = 0; k < row.levels.size(); ++k)
            put (w[6 + k], bitsOf (row.levels[k]));
        put (w[0], row.active ? 1u : 0u);
    }

    VoiceEnvelopeTelemetry load (int voice) const noexcept
    {
        const auto& w = words[(size_t) voice];
        VoiceEnvelopeTelemetry row;
        row.active = get (w[0]) != 0;
        row.gate = get (w[1]) != 0;
        row.releasing = get (w[2]) != 0;
        row.note = (int) get (w[3]);
        row.age = floatOf (get (w[4]));
        row.releaseTime = floatOf (get (w[5]));
        for (size_t k = 0; k < row.levels.size(); ++k)
            row.levels[k] = floatOf (get (w[6 + k]));
        return row;
    }

    EnvelopeTelemetrySnapshot snapshot() const noexcept
    {
        EnvelopeTelemetrySnapshot s;
        for (int v = 0; v < numTelemetryVoices; ++v)
            s.voices[(size_t) v] = load (v);
        return s;
    }

private:
    using Word = std::atomic<juce::uint32>;
    static_assert (Word::is_always_lock_free, "telemetry words must never take a lock");

    static void put (Word& w, juce::uint32 bits) noexcept { w.store (bits, std::memory_order_relaxed); }
    static juce::uint32 get (const Word& w) noexcept { return w.load (std::memory_order_relaxed); }

    static juce::uint32 bitsOf (float value) noexcept
    {
        juce::uint32 bits;
        std::memcpy (&bits, &value, sizeof bits);
        return bits;
    }

    static float floatOf (juce::uint32 bits) noexcept
    {
        float value;
        std::memcpy (&value, &bits, sizeof value);
        return value;
    }

    std::array<std::array<Word, wordsPerVoice>, numTelemetryVoices> words;
};

} // namespace corvessa
