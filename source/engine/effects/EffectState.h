#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace corvessa
{

// Gives a line `size` samples. A line already that long keeps its memory and
// its contents (a prepare at the same size allocates nothing; the reset that
// follows empties it).
inline void resizeZeroed (std::vector<float>& line, std::size_t size)
{
    if (line.size() != size)
        line.assign (size, 0.0f);
}

// Per-instance state of the effect stages. Buffers are sized in prepare and
// only emptied in release; nothing here allocates on the audio thread.

struct EnsembleState
{
    std::vector<float> bufferL, bufferR;
    int writeIndex = 0;
    double phaseA = 0.0, phaseB = 0.0;
    double extra = 0.0;
    float smoothedRate = 0.11f, smoothedDepth = 0.58f, smoothedSpread = 0.72f;
    float smoothedMix = 0.0f;
    std::array<float, 8> state{};
};

struct DimensionState
{
    std::vector<float> bufferA, bufferB;
    int writeIndex = 0;
    double phaseA = 0.0, phaseB = 0.0;
    float smoothedRate = 0.18f, smoothedDepth = 0.44f, smoothedSpread = 0.72f, smoothedTone = 0.62f;
    float smoothedMix = 0.0f;
    std::array<float, 8> state{};
};

struct SparkleGlowState
{
    float sparkleAmount = 0.22f, sparkleColor = 0.62f, sparkleMotion = 0.28f;
    float glowAmount = 0.28f, glowWarmth = 0.6f, glowBloom = 0.38f;
    float sparkleMix = 0.0f, glowMix = 0.0f; // smoothed mixes
    double phaseA = 0.0, phaseB = 0.0;
    std::array<float, 16> state{};
};

struct DelayState
{
    bool wasOn = false; // the delay ran in the previous block
    double wowPhase = 0.0;
    double glideSamples =
        0.0; // the delay time gliding towards the set one; 0 after a reset, so the next block starts on it
    double glideSamplesB = 0.0; // line B's time (the type's share of it), gliding alongside
    float glideWow = 0.0f;      // the wow depth in samples, gliding alongside
    float glidePingPong = 0.0f; // share of the input routed as Ping Pong routes it (0..1), gliding alongside
    float glideSpread = 0.0f;   // the input spread, gliding alongside
    float glideCross = 0.0f;    // the cross-feedback between the lines, gliding alongside
    // The type's drive, feedback scale and ceiling, output width and level, gliding alongside.
    float glideDrive = 0.0f, glideFeedbackScale = 0.0f, glideFeedbackCeiling = 0.0f;
    float glideWidth = 0.0f, glideLevel = 0.0f;
    // The wet level the output uses, gliding towards the block's; the stage runs
    // on while it is audible, so a jump of the mix or a switch-off fades the echoes.
    float glideWet = 0.0f;
    // A stage skipped at a mix near 0 keeps its lines. The first values pushed
    // when it runs again would jump from the last ones pushed before it, and that
    // seam would click one echo later, so they move over from the held ones.
    std::array<float, 2> lastPushed{}; // the value last pushed into each line
    std::array<float, 2> resumeFrom{}; // the held values the pushes move over from
    float resumeProgress = 1.0f;       // 0 when a resume starts, 1 once the pushes are the line's own
    bool skipped = false;              // the stage was skipped since it last ran
    std::array<float, 16> state{};
};

// The reverb stage's own pre-delay lines and band limit. The Ultra Saver
// substitute keeps its two states in `lowPass`.
struct PreReverbState
{
    std::vector<float> bufferL, bufferR;
    int writeIndex = 0;
    double modulationPhase = 0.0;
    std::array<float, 2> highPass{}, lowPass{};
    bool fullReverbRan = false; // the full reverb ran in the previous block
    bool preStageRan = false;   // its pre-delay ran in the previous block

    // A change of type moves over instead of jumping. The pre-delay cross-fades
    // from the tap of the type it leaves to the tap of the one it goes to (a
    // further change waits for the fade to end); fadeToType is -1 after a reset,
    // so the next block starts on its type.
    int fadeFromType = 0, fadeToType = -1;
    double fadeProgress = 1.0; // 1: no fade running
    // The wet level and the tail's shaping run at the type's value plus an offset
    // that dies away with `glideRemaining` (1 at the change, 0 once arrived).
    int glideType = -1;
    double glideRemaining = 0.0;
    float wetOffset = 0.0f, sideGainOffset = 0.0f, plateShareOffset = 0.0f;
    float lastWet = 0.0f;   // the wet level of the last sample blended
    float wetTarget = 0.0f; // the wet level the glide heads for
    // Set by the reset of a reverb switched off: its next start fades in.
    bool startsFromSilence = false;
};

} // namespace corvessa
