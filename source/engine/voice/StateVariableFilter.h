#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace corvessa
{

// Two-pole state-variable filter in the topology-preserving (trapezoidal)
// form: low-pass, band-pass or high-pass at 12 dB per octave, well behaved
// under fast cutoff sweeps. One channel, no allocation, processed inline.
//
// Coefficients: g = tan(pi fc / sr) is the integrators' gain, r2 = 1 / Q the
// damping and h = 1 / (1 + r2 g + g^2) solves the zero-delay feedback loop.
// They depend only on cutoff, resonance and sample rate, so a new cutoff and
// resonance may also be stored now and turned into coefficients later
// (`deferCutoffAndResonance`, `bringUpToDate`), which gives the same filter as
// setting them at once.
class StateVariableFilter
{
public:
    using Type = juce::dsp::StateVariableTPTFilterType;

    StateVariableFilter() noexcept { updateCoefficients(); }

    // Takes the sample rate, clears the state and recomputes the coefficients.
    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        jassert (spec.sampleRate > 0.0);
        sampleRate = spec.sampleRate;
        reset();
        updateCoefficients();
    }

    // Clears the two integrators; the settings stay.
    void reset() noexcept { s1 = s2 = 0.0f; }

    void setType (Type newType) noexcept { type = newType; }
    Type getType() const noexcept { return type; }

    // Cutoff in Hz, above 0 and below half the sample rate.
    void setCutoffFrequency (float hz) noexcept
    {
        cutoff = hz;
        updateCoefficients();
    }

    // Resonance above 0; 1 / sqrt(2) gives the flat two-pole response.
    void setResonance (float q) noexcept
    {
        resonance = q;
        updateCoefficients();
    }

    // Both at once, with one tan; nothing is recomputed when neither changed
    // and no deferred change is waiting.
    void setCutoffAndResonance (float hz, float q) noexcept
    {
        if (pending || hz != cutoff || q != resonance)
        {
            cutoff = hz;
            resonance = q;
            updateCoefficients();
        }
    }

    // Stores a new cutoff and resonance; the coefficients follow at the next
    // bringUpToDate (or any setter or prepare).
    void deferCutoffAndResonance (float hz, float q) noexcept
    {
        if (hz != cutoff || q != resonance)
        {
            cutoff = hz;
            resonance = q;
            pending = true;
        }
    }

    // Must run before processing when a change may have been deferred.
    void bringUpToDate() noexcept
    {
        if (pending)
            updateCoefficients();
    }

    bool hasDeferredChange() const noexcept { return pending; }

    // The working values, for code that runs several filters side by side in
    // lanes: the coefficients (after bringUpToDate) and the two integrators.
    struct Working
    {
        float g, r2, h, s1, s2;
    };
    Working getWorking() const noexcept { return {g, r2, h, s1, s2}; }
    void setIntegrators (float newS1, float newS2) noexcept
    {
        s1 = newS1;
        s2 = newS2;
    }

    // A cutoff and resonance with their coefficients already worked out
    // elsewhere (g = tan (pi hz / sr), r2 = 1 / q, h = 1 / (1 + r2 g + g^2)).
    void setCutoffAndResonanceWorked (float hz, float q, float newG, float newR2, float newH) noexcept
    {
        cutoff = hz;
        resonance = q;
        g = newG;
        r2 = newR2;
        h = newH;
        pending = false;
    }
    float getCutoffFrequency() const noexcept { return cutoff; }
    float getResonance() const noexcept { return resonance; }

    float processSample (float x) noexcept
    {
        // The high-pass output solves the loop through both integrators; each
        // integrator then adds its input twice over (trapezoidal rule).
        const auto high = h * (x - s1 * (g + r2) - s2);
        const auto band = high * g + s1;
        s1 = high * g + band;
        const auto low = band * g + s2;
        s2 = band * g + low;

        switch (type)
        {
            case Type::bandpass:
                return band;
            case Type::highpass:
                return high;
            case Type::lowpass:
            default:
                return low;
        }
    }

private:
    void updateCoefficients() noexcept
    {
        // Worked in double and rounded once, as float coefficients.
        g = (float) std::tan (juce::MathConstants<double>::pi * cutoff / sampleRate);
        r2 = (float) (1.0 / resonance);
        h = (float) (1.0 / (1.0 + r2 * g + g * g));
        pending = false;
    }

    float g = 0.0f, h = 0.0f, r2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;
    double sampleRate = 44100.0;
    float cutoff = 1000.0f;
    float resonance = (float) (1.0 / std::sqrt (2.0));
    Type type = Type::lowpass;
    bool pending = false;
};

} // namespace corvessa
