#include "Telemetry.h"

#include "engine/PadEngine.h"

static_assert (corvessa::numTelemetryVoices == corvessa::PadEngine::numVoices, "one telemetry row per voice");

namespace corvessa
{

VoiceEnvelopeTelemetry makeVoiceEnvelopeTelemetry (const PadVoice& voice) noexcept
{
    VoiceEnvelopeTelemetry row;
    if (!voice.active)
        return row;

    row.active = true;
    row.gate = voice.gate;
    row.releasing = voice.releasing;
    row.note = voice.note;
    row.age = (float) voice.age;
    row.releaseTime = (float) voice.releaseAge;
    row.levels = voiceDisplayLevels (voice);
    return row;
}

} // namespace corvessa

//==============================================================================
void corvessa::PadEngine::publishEnvelopeTelemetry()
{
    for (int v = 0; v < numVoices; ++v)
        envelopeTelemetry.store (v, corvessa::makeVoiceEnvelopeTelemetry (voices[(size_t) v]));
}

// Prepare and release cut every voice and restart the random sources while no
// block runs; the editor is told at once, or it would go on showing the last
// block's voices and random values until the host renders again.
void corvessa::PadEngine::publishStoppedEngineTelemetry()
{
    publishEnvelopeTelemetry();
    for (auto& value : randomSourceTelemetry)
        value.store (0.0f, std::memory_order_relaxed);
}

corvessa::EnvelopeTelemetrySnapshot corvessa::PadEngine::getEnvelopeTelemetrySnapshot() const
{
    return envelopeTelemetry.snapshot();
}

corvessa::LfoPhaseSnapshot corvessa::PadEngine::getLfoPhaseSnapshot() const
{
    LfoPhaseSnapshot snapshot;
    for (size_t k = 0; k < snapshot.phases.size(); ++k)
        snapshot.phases[k] = lfoPhaseTelemetry[k].load (std::memory_order_relaxed);
    return snapshot;
}

std::array<float, 3> corvessa::PadEngine::getRandomSourceSnapshot() const
{
    std::array<float, 3> values;
    for (size_t k = 0; k < values.size(); ++k)
        values[k] = randomSourceTelemetry[k].load (std::memory_order_relaxed);
    return values;
}

void corvessa::PadEngine::publishBlockTelemetry()
{
    publishEnvelopeTelemetry();

    for (size_t k = 0; k < 3; ++k)
    {
        const auto x = lfoPhases[k] / juce::MathConstants<double>::twoPi;
        lfoPhaseTelemetry[k].store (juce::jlimit (0.0f, 1.0f, (float) (x - std::floor (x))), std::memory_order_relaxed);
    }
}
