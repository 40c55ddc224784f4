#pragma once

#include <array>
#include <type_traits>
#include <utility>

// The envelope graph's view of the sounding voices, read from the processor's
// envelope telemetry snapshot. The read is resolved at compile time, so the
// graph builds (and shows no voices) with a processor that does not publish
// envelope telemetry.
namespace corvessa
{

struct EnvelopeGraphVoice
{
    bool active = false, releasing = false;
    int note = -1;
    float age = 0.0f, releaseTime = 0.0f;
    std::array<float, 3> levels{}; // amp, filter, morph
};

using EnvelopeGraphVoices = std::array<EnvelopeGraphVoice, 32>;

template <typename Processor, typename = void> struct PublishesEnvelopeTelemetry : std::false_type
{
};

template <typename Processor>
struct PublishesEnvelopeTelemetry<
    Processor, std::void_t<decltype (std::declval<const Processor&>().getEnvelopeTelemetrySnapshot())>> : std::true_type
{
};

template <typename Processor> EnvelopeGraphVoices readEnvelopeGraphVoices (const Processor& processor)
{
    EnvelopeGraphVoices voices{};

    if constexpr (PublishesEnvelopeTelemetry<Processor>::value)
    {
        const auto snapshot = processor.getEnvelopeTelemetrySnapshot();

        for (size_t i = 0; i < voices.size(); ++i)
        {
            const auto& entry = snapshot.voices[i];
            voices[i] = {entry.active, entry.releasing,   entry.note,
                         entry.age,    entry.releaseTime, {entry.levels[0], entry.levels[1], entry.levels[2]}};
        }
    }

    return voices;
}

} // namespace corvessa
