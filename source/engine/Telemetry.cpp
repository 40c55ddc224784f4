#include "Telemetry.h"

#include "processor/PluginProcessor.h"

static_assert (corvessa::numTelemetryVoices == CorvessaAudioProcessor::numVoices, "one telemetry row per voice");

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
void CorvessaAudioProcessor::publishEnvelopeTelemetry()
{
    for (int v = 0; v < numVoices; ++v)
        envelopeTelemetry.store (v, corvessa::makeVoiceEnvelopeTelemetry (voices[(size_t) v]));
}

// Prepare and release cut every voice and restart the random sources while no
// block runs; the editor is told at once, or it would go on showing the last
// block's voices and random values until the host renders again.
void CorvessaAudioProcessor::publishStoppedEngineTelemetry()
{
    publishEnvelopeTelemetry();
    for (auto& value : randomSourceTelemetry)
        value.store (0.0f, std::memory_order_relaxed);
}

CorvessaAudioProcessor::EnvelopeTelemetrySnapshot CorvessaAudioProcessor::getEnvelopeTelemetrySnapshot() const
{
    return envelopeTelemetry.snapshot();
}

CorvessaAudioProcessor::LfoPhaseSnapshot CorvessaAudioProcessor::getLfoPhaseSnapshot() const
{
    LfoPhaseSnapshot snapshot;
    for (size_t k = 0; k < snapshot.phases.size(); ++k)
        snapshot.phases[k] = lfoPhaseTelemetry[k].load (std::memory_order_relaxed);
    return snapshot;
}
