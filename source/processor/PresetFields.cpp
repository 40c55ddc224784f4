#include "PresetFields.h"

#include "ParameterTable.h"

#include <cmath>

namespace corvessa
{

namespace
{
constexpr PresetField textField (const char* key, juce::String PresetData::*member)
{
    PresetField f{key, PresetFieldKind::text, PresetFieldRule::plain};
    f.text = member;
    return f;
}

constexpr PresetField seedField (const char* key, juce::int64 PresetData::*member)
{
    PresetField f{key, PresetFieldKind::seed, PresetFieldRule::plain};
    f.seed = member;
    return f;
}

constexpr PresetField realField (const char* key, float PresetData::*member)
{
    PresetField f{key, PresetFieldKind::real, PresetFieldRule::plain};
    f.real = member;
    return f;
}

constexpr PresetField integerField (const char* key, int PresetData::*member,
                                    PresetFieldRule rule = PresetFieldRule::plain)
{
    PresetField f{key, PresetFieldKind::integer, rule};
    f.integer = member;
    return f;
}

constexpr PresetField booleanField (const char* key, bool PresetData::*member,
                                    PresetFieldRule rule = PresetFieldRule::plain)
{
    PresetField f{key, PresetFieldKind::boolean, rule};
    f.boolean = member;
    return f;
}

constexpr PresetField routeIntegerField (const char* key, std::array<int, numMatrixRoutes> PresetData::*member,
                                         int route)
{
    PresetField f{key, PresetFieldKind::integer, PresetFieldRule::route};
    f.integerRoute = member;
    f.route = route;
    return f;
}

constexpr PresetField routeAmountField (const char* key, int route)
{
    PresetField f{key, PresetFieldKind::real, PresetFieldRule::route};
    f.realRoute = &PresetData::matrixAmount;
    f.route = route;
    return f;
}

// The key is the member's own name, so a key and its field cannot drift apart.
#define CORVESSA_TEXT(m) textField (#m, &PresetData::m)
#define CORVESSA_REAL(m) realField (#m, &PresetData::m)
#define CORVESSA_INT(m) integerField (#m, &PresetData::m)
#define CORVESSA_BOOL(m) booleanField (#m, &PresetData::m)
#define CORVESSA_ROUTE(n)                                                                                              \
    routeIntegerField ("matrix" #n "Source", &PresetData::matrixSource, n - 1),                                        \
        routeIntegerField ("matrix" #n "Target", &PresetData::matrixTarget, n - 1),                                    \
        routeAmountField ("matrix" #n "Amount", n - 1)

constexpr std::array<PresetField, numPresetFields> presetFields{{
    CORVESSA_TEXT (name),
    CORVESSA_TEXT (category),
    CORVESSA_REAL (halvane),
    CORVESSA_REAL (drift),
    CORVESSA_REAL (tone),
    CORVESSA_REAL (motion),
    CORVESSA_REAL (depth),
    CORVESSA_REAL (width),
    CORVESSA_REAL (space),
    CORVESSA_REAL (air),
    CORVESSA_REAL (warmth),
    CORVESSA_INT (morphMode),
    CORVESSA_BOOL (infinite),
    CORVESSA_BOOL (breathe),
    CORVESSA_BOOL (chorus),
    CORVESSA_BOOL (ensemble),
    CORVESSA_BOOL (dimension),
    CORVESSA_BOOL (reverb),
    CORVESSA_BOOL (sparkleGlowEnabled),
    CORVESSA_REAL (chorusAmount),
    CORVESSA_REAL (ensembleAmount),
    CORVESSA_REAL (ensembleRate),
    CORVESSA_REAL (ensembleDepth),
    CORVESSA_REAL (ensembleSpread),
    CORVESSA_REAL (ensembleMix),
    CORVESSA_REAL (dimensionAmount),
    CORVESSA_REAL (dimensionRate),
    CORVESSA_REAL (dimensionDepth),
    CORVESSA_REAL (dimensionSpread),
    CORVESSA_REAL (dimensionTone),
    CORVESSA_REAL (dimensionMix),
    CORVESSA_REAL (reverbAmount),
    CORVESSA_REAL (sparkleAmount),
    CORVESSA_REAL (glowAmount),
    CORVESSA_REAL (sparkleColor),
    CORVESSA_REAL (sparkleMotion),
    CORVESSA_REAL (sparkleMix),
    CORVESSA_REAL (glowWarmth),
    CORVESSA_REAL (glowBloom),
    CORVESSA_REAL (glowMix),
    seedField ("seed", &PresetData::seed),
    CORVESSA_INT (waveType),
    CORVESSA_INT (osc2WaveType),
    CORVESSA_INT (osc1Coarse),
    CORVESSA_INT (osc2Coarse),
    CORVESSA_REAL (pulseWidth),
    CORVESSA_BOOL (pwmEnabled),
    CORVESSA_REAL (osc1Fine),
    CORVESSA_REAL (osc2Fine),
    CORVESSA_REAL (oscMix),
    CORVESSA_REAL (gain),
    CORVESSA_BOOL (softClipEnabled),
    CORVESSA_REAL (attack),
    CORVESSA_REAL (decay),
    CORVESSA_REAL (sustain),
    CORVESSA_REAL (release),
    CORVESSA_REAL (velocityToAmp),
    CORVESSA_REAL (velocityToFilter),
    CORVESSA_REAL (cutoff),
    CORVESSA_REAL (resonance),
    CORVESSA_REAL (filterEnvAmount),
    CORVESSA_REAL (filterDrive),
    CORVESSA_REAL (filterKeyTrack),
    CORVESSA_BOOL (filterBypass),
    CORVESSA_INT (filterMode),
    CORVESSA_INT (filterModel),
    CORVESSA_INT (filterSlope),
    CORVESSA_REAL (glideTime),
    CORVESSA_REAL (whiteNoiseMix),
    CORVESSA_REAL (pinkNoiseMix),
    CORVESSA_REAL (noiseColor),
    CORVESSA_REAL (noiseFilterCutoff),
    CORVESSA_INT (unisonVoices),
    CORVESSA_REAL (unisonSpread),
    CORVESSA_REAL (unisonPhaseWidth),
    CORVESSA_BOOL (unisonRandomPhaseEnabled),
    CORVESSA_REAL (chorusRate),
    CORVESSA_REAL (chorusDepth),
    CORVESSA_REAL (chorusMix),
    CORVESSA_BOOL (delayEnabled),
    CORVESSA_INT (delayType),
    CORVESSA_REAL (delayTime),
    CORVESSA_REAL (delayFeedback),
    CORVESSA_REAL (delayMix),
    CORVESSA_INT (reverbType),
    CORVESSA_REAL (reverbSize),
    CORVESSA_REAL (reverbDamp),
    CORVESSA_REAL (reverbMix),
    CORVESSA_REAL (lfo1Rate),
    CORVESSA_REAL (lfo1Depth),
    CORVESSA_REAL (lfo1Phase),
    CORVESSA_REAL (lfo1Smooth),
    CORVESSA_REAL (lfo1Bend),
    CORVESSA_REAL (lfo1Bias),
    integerField ("lfo1Target", &PresetData::lfo1Target, PresetFieldRule::legacyZero),
    booleanField ("lfo2Enabled", &PresetData::lfo2Enabled, PresetFieldRule::legacyAlwaysOn),
    CORVESSA_REAL (lfo2Rate),
    CORVESSA_REAL (lfo2Depth),
    CORVESSA_REAL (lfo2Phase),
    CORVESSA_REAL (lfo2Smooth),
    CORVESSA_REAL (lfo2Bend),
    CORVESSA_REAL (lfo2Bias),
    integerField ("lfo2Target", &PresetData::lfo2Target, PresetFieldRule::legacyZero),
    CORVESSA_ROUTE (1),
    CORVESSA_ROUTE (2),
    CORVESSA_ROUTE (3),
    CORVESSA_ROUTE (4),
    CORVESSA_ROUTE (5),
    CORVESSA_ROUTE (6),
    CORVESSA_ROUTE (7),
    CORVESSA_ROUTE (8),
    CORVESSA_ROUTE (9),
    CORVESSA_ROUTE (10),
    CORVESSA_ROUTE (11),
    CORVESSA_ROUTE (12),
    CORVESSA_INT (auraCharacter),
    CORVESSA_REAL (auraAmount),
    CORVESSA_REAL (auraMorph),
    CORVESSA_REAL (auraRate),
    CORVESSA_REAL (harmonicGlowAmount),
    CORVESSA_REAL (harmonicTilt),
    CORVESSA_REAL (airTextureAmount),
    CORVESSA_REAL (airTextureColor),
    CORVESSA_REAL (env2Amount),
    CORVESSA_REAL (env2Rate),
    CORVESSA_REAL (env3Amount),
    CORVESSA_REAL (env3Rate),
    CORVESSA_REAL (env2Attack),
    CORVESSA_REAL (env2Decay),
    CORVESSA_REAL (env2Sustain),
    CORVESSA_REAL (env2Release),
    CORVESSA_REAL (env3Attack),
    CORVESSA_REAL (env3Decay),
    CORVESSA_REAL (env3Sustain),
    CORVESSA_REAL (env3Release),
    CORVESSA_REAL (internalMotion1),
    CORVESSA_REAL (internalMotion2),
    CORVESSA_REAL (internalMotion3),
    CORVESSA_REAL (slowDriftAmount),
    CORVESSA_REAL (voiceVariation),
    CORVESSA_INT (lfo1Shape),
    CORVESSA_INT (lfo2Shape),
    CORVESSA_REAL (lfo3Rate),
    CORVESSA_REAL (lfo3Depth),
    CORVESSA_REAL (lfo3Phase),
    CORVESSA_REAL (lfo3Smooth),
    CORVESSA_REAL (lfo3Bend),
    CORVESSA_REAL (lfo3Bias),
    CORVESSA_INT (lfo3Shape),
    CORVESSA_INT (engine1Mode),
    CORVESSA_INT (engine2Mode),
    CORVESSA_INT (engine3Mode),
    CORVESSA_REAL (engine1Mix),
    CORVESSA_REAL (engine2Mix),
    CORVESSA_REAL (engine3Mix),
    CORVESSA_REAL (rnd1Rate),
    CORVESSA_REAL (rnd2Rate),
    CORVESSA_REAL (rnd3Rate),
    CORVESSA_REAL (rnd1Depth),
    CORVESSA_REAL (rnd2Depth),
    CORVESSA_REAL (rnd3Depth),
    CORVESSA_REAL (rnd1Smooth),
    CORVESSA_REAL (rnd2Smooth),
    CORVESSA_REAL (rnd3Smooth),
    CORVESSA_REAL (rnd1Bias),
    CORVESSA_REAL (rnd2Bias),
    CORVESSA_REAL (rnd3Bias),
    CORVESSA_INT (filter1Mode),
    CORVESSA_INT (filter2Mode),
    CORVESSA_INT (filter3Mode),
}};

#undef CORVESSA_TEXT
#undef CORVESSA_REAL
#undef CORVESSA_INT
#undef CORVESSA_BOOL
#undef CORVESSA_ROUTE
} // namespace

const std::array<PresetField, numPresetFields>& getPresetFields() { return presetFields; }

const PresetField* findPresetField (juce::StringRef key) noexcept
{
    for (const auto& field : presetFields)
        if (key == juce::StringRef (field.key))
            return &field;

    return nullptr;
}

float getPresetFieldParameterValue (const PresetData& preset, const PresetField& field) noexcept
{
    switch (field.kind)
    {
        case PresetFieldKind::real:
            return field.realIn (preset);
        case PresetFieldKind::integer:
            return (float) field.integerIn (preset);
        case PresetFieldKind::boolean:
            return field.booleanIn (preset) ? 1.0f : 0.0f;
        case PresetFieldKind::text:
        case PresetFieldKind::seed:
            break;
    }

    return 0.0f;
}

void storePresetFieldParameterValue (PresetData& preset, const PresetField& field, float realValue,
                                     const ParameterBounds& bounds) noexcept
{
    // The legacy fields drive nothing; the running patch holds fixed values.
    if (field.rule == PresetFieldRule::legacyZero)
    {
        field.integerIn (preset) = 0;
        return;
    }

    if (field.rule == PresetFieldRule::legacyAlwaysOn)
    {
        field.booleanIn (preset) = true;
        return;
    }

    // A host or a broken automation lane can push NaN or infinity into a
    // parameter; the sound engine must never see it.
    const auto value = std::isfinite (realValue) ? realValue : bounds.defaultValue;

    switch (field.kind)
    {
        case PresetFieldKind::real:
            field.realIn (preset) = field.rule == PresetFieldRule::route ? juce::jlimit (-1.0f, 1.0f, value) : value;
            break;

        case PresetFieldKind::integer:
            // Choice indices and integer steps; the range keeps a unison count
            // of 0.4 at one copy and a route target inside the target table.
            field.integerIn (preset) = juce::jlimit ((int) std::ceil (bounds.minimum),
                                                     (int) std::floor (bounds.maximum), roundHalfEven (value));
            break;

        case PresetFieldKind::boolean:
            field.booleanIn (preset) = value >= 0.5f;
            break;

        case PresetFieldKind::text:
        case PresetFieldKind::seed:
            break;
    }
}

} // namespace corvessa
