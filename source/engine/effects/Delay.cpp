#include "Delay.h"

#include <cmath>

namespace corvessa
{

namespace
{
// Stereo, Tape, Ping Pong, Diffuse, Dub, Cloud. Tape and Dub darken and drive
// their repeats; Diffuse and Cloud smear them across the lines and wander in time.
constexpr std::array<DelayType, numDelayTypes> delayTypes{{
    {0.97f, 1.0f, 0.62f, 0.0f, 0.1f, 20.0f, 20000.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f},
    {0.995f, 0.96f, 0.70f, 0.04f, 0.04f, 55.0f, 7200.0f, 1.35f, 0.0022f, 0.18f, 0.92f, 0.98f},
    {1.0f, 1.0f, 0.68f, 1.0f, 0.0f, 30.0f, 16000.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f},
    {0.82f, 0.93f, 0.70f, 0.36f, 0.06f, 70.0f, 8500.0f, 1.12f, 0.0013f, 0.11f, 1.18f, 0.98f},
    {0.75f, 1.08f, 0.78f, 0.22f, 0.08f, 140.0f, 4200.0f, 1.65f, 0.0006f, 0.08f, 0.92f, 0.94f},
    {0.93f, 1.0f, 0.76f, 0.46f, 0.05f, 80.0f, 12500.0f, 1.16f, 0.0065f, 0.07f, 1.28f, 1.02f},
}};

// A change of delay time glides over roughly 50 ms instead of jumping: the read
// position sweeps (a brief tape-like pitch bend) rather than skipping.
constexpr double delayGlideHz = 3.0;

// After the stage was skipped with echoes in its lines, the pushes move over
// from the held ones for this long.
constexpr double resumeSeconds = 0.005;

constexpr size_t highPassA = 0, highPassB = 1, lowPassA = 2, lowPassB = 3; // slots in DelayState::state
} // namespace

const DelayType& getDelayType (int typeIndex) noexcept
{
    return delayTypes[(size_t) juce::jlimit (0, numDelayTypes - 1, typeIndex)];
}

int getEffectDelayCapacity (double sampleRate) noexcept
{
    auto deepestWow = 0.0f;
    for (const auto& type : delayTypes)
        deepestWow = juce::jmax (deepestWow, type.wowDepthSeconds);

    const auto longest = std::ceil (juce::jmax (sampleRate, 1.0) * (double) (maxDelayTime + deepestWow)) + 2.0;
    return juce::jmax (maxEffectDelaySamples, (int) longest);
}

DelaySettings makeDelaySettings (const PresetData& pad, const EffectFrame& frame, double sampleRate) noexcept
{
    namespace E = EffectTarget;
    const auto& m = frame.modulation;

    DelaySettings s;
    s.type = getDelayType (pad.delayType);
    s.delaySamples = (double) modulateDelayTime (pad.delayTime, m[E::delayTime]) * sampleRate;
    s.feedbackSetting = modulateSetting (pad.delayFeedback, m[E::delayFeedback]);
    s.feedback = juce::jlimit (0.0f, s.type.feedbackCeiling, s.feedbackSetting * s.type.feedbackScale);
    s.highPass = onePoleCoefficient (s.type.highPassHz, sampleRate);
    s.lowPass = onePoleCoefficient (s.type.lowPassHz, sampleRate);
    s.wowAmplitude = (float) (sampleRate * s.type.wowDepthSeconds);
    s.wowIncrement = juce::MathConstants<double>::twoPi * s.type.wowRateHz / juce::jmax (sampleRate, 1.0);
    s.pingPongInput = pad.delayType == DelayTypeIndex::pingPong;
    s.wet = frame.delayWet;
    s.glide = onePoleCoefficient (delayGlideHz, sampleRate);
    s.resumeStep = (float) (1.0 / juce::jmax (1.0, std::ceil (resumeSeconds * sampleRate)));
    return s;
}

namespace
{
// Skipped at a mix near 0 after running, the lines still hold their echoes:
// the pushes move over from the last ones. Lines that have not run since a
// reset hold nothing (the glide's time is 0 until their first block) and
// start at once.
void beginResumeAfterSkip (DelayState& state, const DelaySettings& settings) noexcept
{
    if (!state.skipped)
        return;

    state.skipped = false;
    if (state.glideSamples > 0.0 && settings.resumeStep < 1.0f)
    {
        state.resumeFrom = state.lastPushed;
        state.resumeProgress = 0.0f;
    }
}

// Where a block's glides head: line A's and line B's times, the share of the
// input routed as Ping Pong routes it. A change of type moves line B's share
// of the time and the wow depth: they glide with the time, so a type change
// while echoes ring sweeps instead of clicking. Into or out of Ping Pong the
// input moves between the lines and the echoes cross over fully or hardly at
// all, and each type spreads the input by its own share: the routing glides
// too, or the jump written into a line would click one echo later.
struct DelayTargets
{
    double samplesA, samplesB;
    float pingPongShare;
};

DelayTargets makeDelayTargets (const DelaySettings& settings) noexcept
{
    return {settings.delaySamples, (double) settings.type.timeRatio * settings.delaySamples,
            settings.pingPongInput ? 1.0f : 0.0f};
}

// Lines starting afresh (their glide time 0 after a reset) begin on every setting.
void startGlidesOnSettings (DelayState& state, const DelaySettings& settings, const DelayTargets& targets) noexcept
{
    if (state.glideSamples > 0.0)
        return;

    const auto& type = settings.type;
    state.glideSamples = targets.samplesA;
    state.glideSamplesB = targets.samplesB;
    state.glideWow = settings.wowAmplitude;
    state.glidePingPong = targets.pingPongShare;
    state.glideSpread = type.inputSpread;
    state.glideCross = type.crossFeedback;
    state.glideDrive = type.drive;
    state.glideFeedbackScale = type.feedbackScale;
    state.glideFeedbackCeiling = type.feedbackCeiling;
    state.glideWidth = type.width;
    state.glideLevel = type.level;
    state.glideWet = settings.wet;
}

// The rest of a type's character glides too: a jump in the drive or the
// feedback would be written into the lines and click one echo later, one in
// the output's width or level clicks at once. These are the values a sample
// uses; while nothing glides they are the block's own.
struct DelayVoicing
{
    float drive, feedback, width, level;
    float outputGain, driveDivisor;
    bool characterGliding, wetGliding;
};

DelayVoicing startVoicing (const DelayState& state, const DelaySettings& settings) noexcept
{
    const auto& type = settings.type;
    DelayVoicing v;
    v.drive = type.drive;
    v.feedback = settings.feedback;
    v.width = type.width;
    v.level = type.level;
    v.outputGain = v.level * state.glideWet;
    v.driveDivisor = juce::jmax (v.drive, 1.0f);
    v.wetGliding = state.glideWet != settings.wet;
    v.characterGliding = state.glideDrive != type.drive || state.glideFeedbackScale != type.feedbackScale ||
                         state.glideFeedbackCeiling != type.feedbackCeiling || state.glideWidth != type.width ||
                         state.glideLevel != type.level;
    return v;
}

// One sample's step of both lines' times and of the wow depth; returns how far
// the wow moves the read positions at this sample, in samples.
inline float stepTimesAndWow (DelayState& state, const DelaySettings& settings, const DelayTargets& targets) noexcept
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    state.glideSamples += (targets.samplesA - state.glideSamples) * settings.glide;
    state.glideSamplesB += (targets.samplesB - state.glideSamplesB) * settings.glide;
    if (glideStep (state.glideWow, settings.wowAmplitude, settings.glide, 1.0e-4f))
        state.glideWow = settings.wowAmplitude; // arrived: a type without wow skips the sine again

    // Types without wow skip the sine: it would only be scaled to zero. The
    // library's sine stays: the wow sweeps the read position over hundreds of
    // samples, where the fast sine's error would be heard on bright material.
    const auto wow = state.glideWow != 0.0f ? (float) std::sin (state.wowPhase) * state.glideWow : 0.0f;
    state.wowPhase += settings.wowIncrement;
    if (state.wowPhase >= twoPi)
        state.wowPhase -= twoPi;
    return wow;
}

// One sample's step of the type's drive, feedback, width and level towards the new type's.
inline void stepCharacter (DelayState& state, const DelaySettings& settings, DelayVoicing& v) noexcept
{
    const auto& type = settings.type;
    const auto glide = settings.glide;
    // Every value takes its step (no short cut); all arrive together.
    const bool driveArrived = glideStep (state.glideDrive, type.drive, glide, 1.0e-4f);
    const bool scaleArrived = glideStep (state.glideFeedbackScale, type.feedbackScale, glide, 1.0e-4f);
    const bool ceilingArrived = glideStep (state.glideFeedbackCeiling, type.feedbackCeiling, glide, 1.0e-4f);
    const bool widthArrived = glideStep (state.glideWidth, type.width, glide, 1.0e-4f);
    const bool levelArrived = glideStep (state.glideLevel, type.level, glide, 1.0e-4f);
    if (driveArrived && scaleArrived && ceilingArrived && widthArrived && levelArrived)
    {
        // arrived: the type's own values from here on
        state.glideDrive = type.drive;
        state.glideFeedbackScale = type.feedbackScale;
        state.glideFeedbackCeiling = type.feedbackCeiling;
        state.glideWidth = type.width;
        state.glideLevel = type.level;
        v.characterGliding = false;
        v.drive = type.drive;
        v.feedback = settings.feedback;
        v.width = type.width;
        v.level = type.level;
    }
    else
    {
        v.drive = state.glideDrive;
        v.feedback =
            juce::jlimit (0.0f, state.glideFeedbackCeiling, settings.feedbackSetting * state.glideFeedbackScale);
        v.width = state.glideWidth;
        v.level = state.glideLevel;
    }
    v.driveDivisor = juce::jmax (v.drive, 1.0f);
    v.outputGain = v.level * state.glideWet;
}

// A jump of the mix, or the fade-out of a delay switched off, moves the
// echoes' level over instead of stepping it.
inline void stepWetLevel (DelayState& state, const DelaySettings& settings, DelayVoicing& v) noexcept
{
    if (glideStep (state.glideWet, settings.wet, settings.glide, 1.0e-5f))
    {
        state.glideWet = settings.wet; // arrived: the set level from here on
        v.wetGliding = false;
    }
    v.outputGain = v.level * state.glideWet;
}

// Cross-feeds the two echoes, then band-limits each line's feedback path; the
// band-limited echoes are left in the state's low-pass slots.
inline void filterFeedback (DelayState& state, const DelaySettings& settings, float yA, float yB) noexcept
{
    const auto p = settings.type.crossFeedback;
    auto& f = state.state;
    auto cross = p;
    if (state.glideCross != p)
    {
        if (glideStep (state.glideCross, p, settings.glide, 1.0e-4f))
            state.glideCross = p; // arrived
        cross = state.glideCross;
    }
    const auto fA = (1.0f - cross) * yA + cross * yB;
    const auto fB = (1.0f - cross) * yB + cross * yA;
    f[highPassA] += (fA - f[highPassA]) * settings.highPass;
    f[lowPassA] += ((fA - f[highPassA]) - f[lowPassA]) * settings.lowPass;
    f[highPassB] += (fB - f[highPassB]) * settings.highPass;
    f[lowPassB] += ((fB - f[highPassB]) - f[lowPassB]) * settings.lowPass;
}

// What each line hears of the dry input at this sample, as the type routes it
// (or on the way between two types' routings).
inline std::array<float, 2> routeInput (DelayState& state, const DelaySettings& settings, const DelayTargets& targets,
                                        float inL, float inR) noexcept
{
    const auto spread = settings.type.inputSpread;
    if (state.glidePingPong == targets.pingPongShare && state.glideSpread == spread)
        return {settings.pingPongInput ? (inL + inR) * 0.5f : inL + spread * inR,
                settings.pingPongInput ? 0.0f : inR + spread * inL};

    // Both take their step (no short cut).
    const bool pingPongArrived = glideStep (state.glidePingPong, targets.pingPongShare, settings.glide, 1.0e-4f);
    const bool spreadArrived = glideStep (state.glideSpread, spread, settings.glide, 1.0e-5f);
    if (pingPongArrived && spreadArrived)
    {
        state.glidePingPong = targets.pingPongShare; // arrived: the type's own routing from the next sample
        state.glideSpread = spread;
    }

    const auto own = 1.0f - state.glidePingPong;
    return {own * (inL + state.glideSpread * inR) + state.glidePingPong * (inL + inR) * 0.5f,
            own * (inR + state.glideSpread * inL)};
}

// The values pushed into the lines: the band-limited echoes fed back over the
// input through the soft clipper, moved over from the held values while a
// resume runs.
template <typename Math>
inline std::array<float, 2> feedbackPushes (DelayState& state, const DelaySettings& settings, const DelayVoicing& v,
                                            const std::array<float, 2>& input) noexcept
{
    const auto& f = state.state;
    auto pushA = Math::tanh ((f[lowPassA] * v.feedback + input[0]) * v.drive) / v.driveDivisor;
    auto pushB = Math::tanh ((f[lowPassB] * v.feedback + input[1]) * v.drive) / v.driveDivisor;
    if (state.resumeProgress < 1.0f)
    {
        state.resumeProgress = juce::jmin (1.0f, state.resumeProgress + settings.resumeStep);
        pushA = state.resumeFrom[0] + (pushA - state.resumeFrom[0]) * state.resumeProgress;
        pushB = state.resumeFrom[1] + (pushB - state.resumeFrom[1]) * state.resumeProgress;
    }
    return {pushA, pushB};
}
} // namespace

void processDelayBlock (std::array<EffectDelayLine, 2>& lines, DelayState& state, const DelaySettings& settings,
                        float* left, float* right, int numSamples) noexcept
{
    // Each read stays inside its line, one sample short of its end.
    const auto longestA = (float) (lines[0].getMaximumDelayInSamples() - 1);
    const auto longestB = (float) (lines[1].getMaximumDelayInSamples() - 1);
    const auto targets = makeDelayTargets (settings);

    beginResumeAfterSkip (state, settings);
    startGlidesOnSettings (state, settings, targets);
    auto v = startVoicing (state, settings);
    auto pushed = state.lastPushed;

    withEffectArithmetic (
        [&] (auto math)
        {
            using Math = decltype (math);
            for (int n = 0; n < numSamples; ++n)
            {
                const auto wow = stepTimesAndWow (state, settings, targets);
                const auto yA = lines[0].popSample (0, juce::jlimit (1.0f, longestA, (float) state.glideSamples + wow));
                const auto yB =
                    lines[1].popSample (0, juce::jlimit (1.0f, longestB, (float) state.glideSamplesB - 0.73f * wow));

                if (v.characterGliding)
                    stepCharacter (state, settings, v);
                if (v.wetGliding)
                    stepWetLevel (state, settings, v);
                filterFeedback (state, settings, yA, yB);

                const auto inL = left[n];
                const auto inR = right != nullptr ? right[n] : inL;
                pushed = feedbackPushes<Math> (state, settings, v, routeInput (state, settings, targets, inL, inR));
                lines[0].pushSample (0, pushed[0]);
                lines[1].pushSample (0, pushed[1]);

                const auto mid = (yA + yB) * 0.5f;
                const auto side = (yA - yB) * 0.5f * v.width;
                left[n] = inL + (mid + side) * v.outputGain;
                if (right != nullptr)
                    right[n] = inR + (mid - side) * v.outputGain;
            }
        });
    state.lastPushed = pushed;
}

void DelayStage::prepare (double newSampleRate, int maxBlock)
{
    sampleRate = newSampleRate;

    // Only channel 0 of each line is used, whatever the output layout.
    for (auto& line : lines)
    {
        line.setMaximumDelayInSamples (getEffectDelayCapacity (sampleRate));
        line.prepare ({sampleRate, (juce::uint32) juce::jmax (1, maxBlock), 1});
    }
    prepared = true;
}

void DelayStage::clearLines() noexcept
{
    for (auto& line : lines)
        line.reset();

    state.wowPhase = 0.0;
    state.glideSamples = 0.0;
    state.glideSamplesB = 0.0;
    state.glideWow = 0.0f;
    state.glideWet = 0.0f;
    state.lastPushed.fill (0.0f);
    state.resumeProgress = 1.0f;
    state.skipped = false;
    state.state.fill (0.0f);
}

void DelayStage::reset() noexcept
{
    clearLines();
    state.wasOn = false;
}

void DelayStage::process (juce::AudioBuffer<float>& buffer, const EffectFrame& frame, const PresetData& patch) noexcept
{
    // A delay switched off (or dropped by a saver mode) starts from silence when it returns.
    // Switched off, it first runs on while its echoes fade out; a saver mode drops it at once.
    const auto audible = isSounding();
    const auto runs = frame.delayOn || (frame.rules.richEffects && state.wasOn && audible);
    if (!runs && state.wasOn)
        clearLines();
    state.wasOn = runs;

    if (!runs)
        return;

    if (!(frame.delayWet > 0.001f || audible))
    {
        state.skipped = true; // on at a mix near 0: the lines keep their echoes
        return;
    }

    // Before the first prepare the lines hold no channels to read: the signal passes.
    if (!prepared || buffer.getNumChannels() <= 0)
        return;

    auto settings = makeDelaySettings (patch, frame, sampleRate);
    if (!frame.delayOn)
        settings.wet = 0.0f; // switched off: the echoes fade out, then the lines are cleared
    processDelayBlock (lines, state, settings, buffer.getWritePointer (0),
                       buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr, buffer.getNumSamples());
}

} // namespace corvessa
