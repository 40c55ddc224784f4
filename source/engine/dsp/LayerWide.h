#pragma once

// The layer kernels written once for any register width: included only by
// the translation units built for one instruction set each (LayerKernelsSse2,
// LayerKernelsAvx2, LayerKernelsAvx512), which supply `Lanes`: the float and
// double batches of one register, the conversion of two double registers into
// one float register, a gather of floats by 32-bit indices, and SLEEF's 3.5-ulp sine, sine-and-cosine and exp2 of
// that width. Each lane is one voice; the lanes follow the scalar layer reads
// (MorphLayers.cpp) step for step, within a few millionths of their values.
// Everything here has internal linkage, so no function built for a wide set
// can stand in for one of the baseline's.

#include "LayerKernels.h"

#include <xsimd/xsimd.hpp>

#include <algorithm>
#include <cstdint>

namespace corvessa
{
namespace
{
template <typename Lanes> struct LayerWide
{
    using F = typename Lanes::F;
    using D = typename Lanes::D;
    using I = xsimd::batch<std::int32_t, typename F::arch_type>;
    static constexpr int floatLanes = (int) F::size;
    static constexpr int doubleLanes = (int) D::size;
    static constexpr double turn = 6.283185307179586476925286766559;
    static constexpr float silentBelow = 0.0005f; // a layer's threshold of silence

    static_assert (layerLanesMax % floatLanes == 0 && floatLanes == 2 * doubleLanes);

    static F at (const LayerLane<float>& lane, int first) noexcept { return F::load_aligned (lane.data() + first); }

    static D atDouble (const LayerLane<double>& lane, int first) noexcept
    {
        return D::load_aligned (lane.data() + first);
    }

    // The share of a partial at `cycles` a sample that may sound: 1 up to 0.48,
    // 0 from half the sample rate on, a smoothstep between (in double, as the
    // voice-by-voice form takes it).
    static D partialKeep (D cycles) noexcept
    {
        const auto c = xsimd::abs (cycles);
        const auto t = (D (0.5) - c) * D (1.0 / 0.02);
        const auto between = t * t * (D (3.0) - D (2.0) * t);
        return xsimd::select (c <= D (0.48), D (1.0), xsimd::select (c < D (0.5), between, D (0.0)));
    }

    static F clamp01 (F v) noexcept { return xsimd::min (xsimd::max (v, F (0.0f)), F (1.0f)); }

    // Lanes first..first+floatLanes-1 of v into values, as far as count.
    static void store (F v, int first, int count, float* values) noexcept
    {
        alignas (64) float lanes[F::size];
        v.store_aligned (lanes);
        for (int k = 0; k < floatLanes && first + k < count; ++k)
            values[first + k] = lanes[k];
    }

    // tanh x = (1 - 2^(-2|x| / ln 2)) / (1 + 2^(-2|x| / ln 2)) with the sign
    // of x: within 3e-7 of tanh with SLEEF's exp2.
    static F saturate (F x) noexcept
    {
        const auto t = Lanes::exp2 (F (-2.8853900817779268f) * xsimd::abs (x));
        return xsimd::copysign ((F (1.0f) - t) / (F (1.0f) + t), x);
    }

    // Angles of any size moved into -pi..pi by whole turns, in double before
    // they are narrowed to floats (the slow motion angles run to thousands of radians).
    static F withinHalfTurn (const LayerLane<double>& lane, int first) noexcept
    {
        const auto fold = [] (D angle) { return angle - D (turn) * xsimd::floor (angle * D (1.0 / turn) + D (0.5)); };
        return Lanes::toFloat (fold (D::load_aligned (lane.data() + first)),
                               fold (D::load_aligned (lane.data() + first + doubleLanes)));
    }

    // sin (a + i step) for the next i from the sine and cosine of a and of step.
    static void turnOn (F& s, F& c, F stepSine, F stepCosine) noexcept
    {
        const auto next = s * stepCosine + c * stepSine;
        c = c * stepCosine - s * stepSine;
        s = next;
    }

    static void readHarmonic (const HarmonicLanes& in, float* values) noexcept
    {
        for (int first = 0; first < in.count; first += floatLanes)
        {
            F s, c, stepSine, stepCosine, m, mc, motionSine, motionCosine;
            Lanes::sinCos (withinHalfTurn (in.start, first), s, c);
            Lanes::sinCos (withinHalfTurn (in.step, first), stepSine, stepCosine);
            Lanes::sinCos (withinHalfTurn (in.motionStart, first), m, mc);
            Lanes::sinCos (withinHalfTurn (in.motionStep, first), motionSine, motionCosine);

            // Fewer partials for high notes, but always at least two, at most ten.
            const auto countOf = [&] (int from)
            {
                const auto n =
                    xsimd::trunc (atDouble (in.partialsLimit, from) / xsimd::max (atDouble (in.pitch, from), D (30.0)));
                return xsimd::select (n < D (3.0), D (2.0), xsimd::min (n, D ((double) HarmonicLanes::maxPartials)));
            };
            const auto partials = Lanes::toFloat (countOf (first), countOf (first + doubleLanes));
            const auto cyclesLow = atDouble (in.increment, first) * D (1.0 / turn);
            const auto cyclesHigh = atDouble (in.increment, first + doubleLanes) * D (1.0 / turn);
            // The partials that reach half the sample rate fade out; the
            // weights' total stays, so the layer only loses what would alias.
            const auto fading = xsimd::any (Lanes::toFloat (cyclesLow, cyclesHigh) * partials > F (0.479f));
            const auto keepAt = [&] (double multiple)
            {
                return fading ? Lanes::toFloat (partialKeep (D (multiple) * cyclesLow),
                                                partialKeep (D (multiple) * cyclesHigh))
                              : F (1.0f);
            };

            // Each partial's weight, moved gently by its own slow motion.
            const auto depth = at (in.motionDepth, first);
            F sum (0.0f), total (0.0f);
            alignas (64) float counts[F::size];
            partials.store_aligned (counts);
            const auto most = (int) *std::max_element (counts, counts + floatLanes);
            for (int i = 0; i < most; ++i)
            {
                const auto within = F ((float) (i + 1)) <= partials;
                const auto weight = xsimd::select (within, at (in.weights[(size_t) i], first), F (0.0f));
                total += weight;
                sum += weight * keepAt (i + 1.0) * s * (F (1.0f) + m * depth);
                turnOn (s, c, stepSine, stepCosine);
                turnOn (m, mc, motionSine, motionCosine);
            }
            auto value = sum / total;

            // The blend towards a softly saturated average with two shifted sines.
            const auto blend = at (in.blend, first);
            const auto blending = blend > F (silentBelow);
            if (xsimd::any (blending))
            {
                const auto d = F (0.14f) * keepAt (1.0);
                const auto up = saturate ((d * Lanes::sin (at (in.up, first)) + value) * F (1.08f));
                const auto down = saturate ((d * Lanes::sin (at (in.down, first)) + value) * F (1.08f));
                value = xsimd::select (blending, value + ((up + value + down) / F (3.0f) - value) * blend, value);
            }

            const auto out = at (in.amount, first) * saturate (F (1.1f) * value) * at (in.level, first) *
                             at (in.follow, first) * F (0.22f);
            store (xsimd::select (total > F (0.0001f), out, F (0.0f)), first, in.count, values);
        }
    }

    // A bank position resolved to its two tables (their first index in the
    // flat bank) and the blend between them.
    struct Slice
    {
        I lower, upper;
        F blend;
    };

    static Slice slice (F position) noexcept
    {
        const auto scaled = clamp01 (position) * F (3.0f);
        const auto whole = xsimd::to_int (scaled); // scaled is 0..3: this is its floor
        const auto lower = xsimd::min (whole, I (3));
        const auto upper = xsimd::min (whole, I (2)) + I (1);
        return {lower * I (256), upper * I (256), scaled - xsimd::to_float (lower)};
    }

    // The bank at a place in cycles (any value: its fraction is read).
    static F readCycles (const float* bank, const Slice& tables, D low, D high) noexcept
    {
        const auto place = [] (D cycles, D& whole)
        {
            const auto index = (cycles - xsimd::floor (cycles)) * D (256.0);
            whole = xsimd::min (xsimd::floor (index), D (255.0));
            return index - whole;
        };
        D wholeLow, wholeHigh;
        const auto gLow = place (low, wholeLow);
        const auto gHigh = place (high, wholeHigh);
        const auto g = Lanes::toFloat (gLow, gHigh);
        const auto i = xsimd::to_int (Lanes::toFloat (wholeLow, wholeHigh));
        const auto j = (i + I (1)) & I (255);

        const auto li = Lanes::gather (bank, tables.lower + i), lj = Lanes::gather (bank, tables.lower + j);
        const auto ui = Lanes::gather (bank, tables.upper + i), uj = Lanes::gather (bank, tables.upper + j);
        const auto fromLower = li + g * (lj - li);
        const auto fromUpper = ui + g * (uj - ui);
        return fromLower + tables.blend * (fromUpper - fromLower);
    }

    // The same at a phase in radians.
    static F read (const float* bank, const Slice& tables, D low, D high) noexcept
    {
        return readCycles (bank, tables, low * D (1.0 / turn), high * D (1.0 / turn));
    }

    static void readCore (const CoreLanes& in, const LayerVoiceLanes& voices, const float* bank, float* values) noexcept
    {
        for (int first = 0; first < in.count; first += floatLanes)
        {
            const int second = first + doubleLanes;
            // The bank position wanders with the slow aura phase on top of flux, hue and mist.
            const auto sweepAngle = [&] (int from)
            {
                return atDouble (in.sweepRate, from) * atDouble (voices.auraMotion, from) +
                       D (1.5) * atDouble (voices.randomPhaseOffset, from);
            };
            const auto sweep = F (0.5f) + F (0.5f) * swaySine (sweepAngle (first), sweepAngle (second));
            const auto x = Lanes::toFloat (atDouble (voices.drift, first), atDouble (voices.drift, second));
            const auto position = clamp01 (at (in.position, first) + F (0.2f) * sweep + F (0.1f) * x);
            const auto low = atDouble (in.phase, first), high = atDouble (in.phase, second);
            auto value = read (bank, slice (position), low, high);

            // Thickened by two reads half a step ahead and behind.
            const auto thicken = at (in.thicken, first);
            const auto thickening = thicken > F (silentBelow);
            if (xsimd::any (thickening))
            {
                const auto shifted = slice (clamp01 (position + F (0.08f) * x));
                const auto offsetAt = [&] (int from) {
                    return atDouble (in.spread, from) * atDouble (voices.frequency, from) *
                           atDouble (in.radiansPerHz, from);
                };
                const auto offsetLow = offsetAt (first), offsetHigh = offsetAt (second);
                const auto ahead = read (bank, shifted, low + offsetLow, high + offsetHigh);
                const auto behind = read (bank, shifted, low - offsetLow, high - offsetHigh);
                value =
                    xsimd::select (thickening, value + ((ahead + value + behind) / F (3.0f) - value) * thicken, value);
            }

            store (at (in.amount, first) * value * at (in.level, first) * F (0.26f), first, in.count, values);
        }
    }

    static void readGranular (const GranularLanes& in, const LayerVoiceLanes& voices, const float* bank,
                              float* values) noexcept
    {
        const auto atHalves = [] (const LayerLane<double>& lane, int first, D& low, D& high)
        {
            low = D::load_aligned (lane.data() + first);
            high = D::load_aligned (lane.data() + first + doubleLanes);
        };
        // The fraction of x with its sign, as fmod (x, 1) gives it.
        const auto wrapUnit = [] (D x) { return x - xsimd::trunc (x); };
        // Where grain A and grain B read their tables, in cycles.
        const auto place = [&] (int from, D& uA, D& uB)
        {
            const auto t = atDouble (in.clock, from), size = atDouble (in.size, from);
            // How far the drift moves both grains' starts, in cycles.
            const auto offset = D (0.08) * atDouble (voices.drift, from) +
                                D (0.1) * atDouble (voices.slowDrift, from) * atDouble (in.slowDriftAmount, from);
            const auto tB = wrapUnit (t + D (0.5));
            uA = wrapUnit (t * size + atDouble (in.startA, from) + offset + D (1.0));
            uB = wrapUnit (tB * size + atDouble (in.startB, from) - offset + D (1.0));
        };
        for (int first = 0; first < in.count; first += floatLanes)
        {
            // Grain B runs half a cycle behind A: its window is A's upside down.
            F windowSine, windowCosine;
            const auto windowAngle =
                Lanes::toFloat (D (turn) * D::load_aligned (in.clock.data() + first),
                                D (turn) * D::load_aligned (in.clock.data() + first + doubleLanes));
            Lanes::sinCos (windowAngle, windowSine, windowCosine);
            const auto windowA = F (0.5f) - F (0.5f) * windowCosine;
            const auto windowB = F (0.5f) + F (0.5f) * windowCosine;
            const auto sliceA = slice (at (in.positionA, first));
            const auto sliceB = slice (at (in.positionB, first));
            const auto grains = [&] (D aLow, D aHigh, D bLow, D bHigh)
            {
                return (windowA * readCycles (bank, sliceA, aLow, aHigh) +
                        windowB * readCycles (bank, sliceB, bLow, bHigh)) *
                       F (0.92f);
            };
            D aLow, aHigh, bLow, bHigh;
            place (first, aLow, bLow);
            place (first + doubleLanes, aHigh, bHigh);
            auto value = grains (aLow, aHigh, bLow, bHigh);

            // Each grain smeared over a few neighbouring read positions.
            const auto smear = at (in.smear, first);
            const auto smearing = smear > F (silentBelow);
            if (xsimd::any (smearing))
            {
                D dLow, dHigh;
                atHalves (in.smearStep, first, dLow, dHigh);
                const auto later = grains (aLow + dLow, aHigh + dHigh, bLow + dLow, bHigh + dHigh);
                const auto earlier = grains (aLow - dLow + D (1.0), aHigh - dHigh + D (1.0), bLow - dLow + D (1.0),
                                             bHigh - dHigh + D (1.0));
                value = xsimd::select (smearing, value + ((later + value + earlier) / F (3.0f) - value) * smear, value);
            }

            const auto follow = at (in.follower, first) * at (voices.brightness, first) + F (0.16f);
            store (at (in.amount, first) * value * at (in.level, first) * follow * F (0.3f), first, in.count, values);
        }
    }

    // sin and cos of small angles: the glow's moving offsets are a few
    // hundredths of a radian as a rule (a wander of a few hundredths times a
    // sine, a fifth of a drift held to -1..1), where short series are within
    // 1e-8 and cost a fraction of a full reduction. When some lane goes
    // beyond 0.3 the register takes SLEEF's form.
    static void smallSinCos (F u, F& s, F& c) noexcept
    {
        if (xsimd::any (xsimd::abs (u) > F (0.3f)))
        {
            Lanes::sinCos (u, s, c);
            return;
        }
        const auto u2 = u * u;
        s = u * (F (1.0f) + u2 * (F (-1.6666667e-1f) + u2 * (F (8.3333333e-3f) - u2 * F (1.9841270e-4f))));
        c = F (1.0f) + u2 * (F (-0.5f) + u2 * (F (4.1666667e-2f) + u2 * (F (-1.3888889e-3f) + u2 * F (2.4801587e-5f))));
    }

    // sin (a + centre + u) from the sine and cosine of a, of the fixed centre
    // (its sine cs, cosine cc) and of a small u.
    static F sineOfSum (F sa, F ca, float cs, float cc, F su, F cu) noexcept
    {
        const auto s = sa * F (cc) + ca * F (cs);
        const auto c = ca * F (cc) - sa * F (cs);
        return s * cu + c * su;
    }

    static void readGlow (const GlowLanes& in, float* values) noexcept
    {
        for (int first = 0; first < in.count; first += floatLanes)
        {
            const auto wander = at (in.wanderDepth, first) * Lanes::sin (withinHalfTurn (in.wanderAngle, first));
            const auto drift = at (in.drift, first);

            // The partials' angles by the multiple-angle forms from one sine and cosine of p.
            F s1, c1;
            Lanes::sinCos (at (in.p, first), s1, c1);
            const auto s2 = F (2.0f) * s1 * c1, c2 = F (1.0f) - F (2.0f) * s1 * s1;
            const auto s3 = s2 * c1 + c2 * s1, c3 = c2 * c1 - s2 * s1;
            const auto s5 = s3 * c2 + c3 * s2, c5 = c3 * c2 - s3 * s2;
            const auto s7 = s5 * c2 + c5 * s2, c7 = c5 * c2 - s5 * s2;

            // Each phase offset is a fixed angle (0.12, 0.58, 1.04, 1.77) plus a small moving one.
            F su[4], cu[4];
            smallSinCos (wander, su[0], cu[0]);
            smallSinCos (F (-0.8f) * wander, su[1], cu[1]);
            smallSinCos (F (0.2f) * drift, su[2], cu[2]);
            smallSinCos (F (-0.14f) * drift, su[3], cu[3]);

            const auto w3 = (at (in.third, first) + F (0.2f) * wander) * at (in.thirdKeep, first);
            auto sum = s1 * at (in.w1, first);
            sum += sineOfSum (s2, c2, 1.197122073e-01f, 9.928086359e-01f, su[0], cu[0]) * at (in.w2, first);
            sum += sineOfSum (s3, c3, 5.480239368e-01f, 8.364626499e-01f, su[1], cu[1]) * w3;
            sum += sineOfSum (s5, c5, 8.624042272e-01f, 5.062202572e-01f, su[2], cu[2]) * at (in.w5, first);
            sum += sineOfSum (s7, c7, 9.802244728e-01f, -1.978888146e-01f, su[3], cu[3]) * at (in.w7, first);

            const auto shape = F (0.18f) + F (0.08f) * at (in.tilt, first) + F (0.06f) * at (in.glow, first);
            store (sum * at (in.amount, first) * at (in.follow, first) * shape, first, in.count, values);
        }
    }

    // The sine of a swaying angle as the one-by-one layers take it: of the
    // angle in single precision (moved into -pi..pi by whole turns first).
    static F swaySine (D low, D high) noexcept
    {
        const auto fold = [] (D angle)
        {
            angle = Lanes::roundedToFloat (angle);
            return angle - D (turn) * xsimd::floor (angle * D (1.0 / turn) + D (0.5));
        };
        return Lanes::sin (Lanes::toFloat (fold (low), fold (high)));
    }

    // A phase moved on by `step` and folded back into 0..2pi where it left it.
    static D advance (D phase, D step) noexcept
    {
        const auto next = phase + step;
        const auto outside = (next < D (0.0)) | (next >= D (turn));
        return xsimd::select (outside, next - D (turn) * xsimd::floor (next * D (1.0 / turn)), next);
    }

    static void stepNoiseLayers (NoiseLayerLanes& in, float* texture, float* air, float* airTexture) noexcept
    {
        for (int first = 0; first < in.count; first += floatLanes)
        {
            const int second = first + doubleLanes;
            const D driftLow = atDouble (in.drift, first), driftHigh = atDouble (in.drift, second);
            const D offsetLow = atDouble (in.randomPhaseOffset, first);
            const D offsetHigh = atDouble (in.randomPhaseOffset, second);
            const D motionLow = atDouble (in.textureMotion, first), motionHigh = atDouble (in.textureMotion, second);

            if (in.texture)
            {
                // A very slow low-pass and a faster band of what it leaves behind.
                const auto noise = at (in.textureNoise, first);
                auto slow = at (in.textureSlow, first);
                slow += (noise - slow) * at (in.textureSlowStep, first);
                auto band = at (in.textureBand, first);
                band += (noise - slow - band) * at (in.textureBandStep, first);
                slow.store_aligned (in.textureSlow.data() + first);
                band.store_aligned (in.textureBand.data() + first);

                // A silent lane's step is 0: its phase stands still.
                const auto phaseAt = [&] (int from, D drift)
                {
                    const auto step =
                        (atDouble (in.textureRate, from) + D (0.08) * drift) * atDouble (in.textureRadiansPerHz, from);
                    const auto phase = advance (atDouble (in.texturePhase, from), step);
                    phase.store_aligned (in.texturePhase.data() + from);
                    return phase;
                };
                const auto phaseLow = phaseAt (first, driftLow), phaseHigh = phaseAt (second, driftHigh);
                const auto swell =
                    F (0.76f) + F (0.24f) * swaySine (D (2.4) * offsetLow + phaseLow, D (2.4) * offsetHigh + phaseHigh);
                const auto value = (F (0.38f) * slow + F (0.62f) * band) * at (in.textureAmount, first) * swell *
                                   at (in.textureLevel, first);
                store (value, first, in.count, texture);
            }

            if (in.air)
            {
                const auto noise = at (in.airNoise, first);
                auto low = at (in.airFirst, first);
                low += (noise - low) * at (in.airFirstStep, first);
                auto bed = at (in.airSecond, first);
                bed += (at (in.airMix, first) * low - bed) * at (in.airSecondStep, first);
                low.store_aligned (in.airFirst.data() + first);
                bed.store_aligned (in.airSecond.data() + first);

                const auto angle = [&] (int from, D drift, D motion, D offset)
                { return D (1.3) * drift + atDouble (in.airMotionRate, from) * motion + D (3.1) * offset; };
                const auto motion =
                    F (0.74f) + F (0.26f) * swaySine (angle (first, driftLow, motionLow, offsetLow),
                                                      angle (second, driftHigh, motionHigh, offsetHigh));
                const auto follow = at (in.airFollower, first) * at (in.brightness, first) + F (0.18f);
                store (bed * at (in.airAmount, first) * motion * follow * at (in.airLevel, first), first, in.count,
                       air);
            }

            if (in.airTexture)
            {
                const auto noise = at (in.airTextureNoise, first);
                auto low = at (in.airTextureFirst, first);
                low += (noise - low) * at (in.airTextureFirstStep, first);
                auto bed = at (in.airTextureSecond, first);
                bed += (low - bed) * at (in.airTextureSecondStep, first);
                low.store_aligned (in.airTextureFirst.data() + first);
                bed.store_aligned (in.airTextureSecond.data() + first);

                const auto motion = swaySine (D (5.0) * driftLow + D (0.47) * motionLow + D (2.1) * offsetLow,
                                              D (5.0) * driftHigh + D (0.47) * motionHigh + D (2.1) * offsetHigh);
                const auto follow = at (in.airTextureFollower, first) * at (in.brightness, first) + F (0.14f);
                const auto textured = F (0.82f) * bed + F (0.18f) * at (in.slowNoise, first);
                store (at (in.airTextureAmount, first) * follow * at (in.airTextureLevel, first) * textured *
                           (F (0.72f) + F (0.28f) * motion),
                       first, in.count, airTexture);
            }
        }
    }

    // The harmonic layer's phase moves on by the voice's pitch and drift, and
    // the read's two sine series, blend shifts and follower are worked out
    // from it as the voice-by-voice step does (in double where it is).
    static void stepHarmonic (HarmonicLanes& in, const LayerVoiceLanes& voices, float* values) noexcept
    {
        for (int first = 0; first < in.count; first += floatLanes)
        {
            // The phase, the two series and the blend's shifted phases of the
            // lanes from..from+doubleLanes-1; the shifted phases are returned.
            const auto stepAt = [&] (int from, D& up)
            {
                const auto x = atDouble (voices.drift, from);
                const auto pitch = atDouble (in.pitchFactor, from) * atDouble (voices.frequency, from);
                const auto drift =
                    D (1.0) + D (0.018) * x + atDouble (in.slowDriftScale, from) * atDouble (voices.slowDrift, from);
                // A silent lane's radians per Hz are 0: its phase stands still.
                const auto increment = pitch * atDouble (in.radiansPerHz, from) * drift;
                const auto phase = advance (atDouble (in.phase, from), increment);
                phase.store_aligned (in.phase.data() + from);
                pitch.store_aligned (in.pitch.data() + from);
                increment.store_aligned (in.increment.data() + from);

                const auto motion = atDouble (voices.auraMotion, from);
                const auto partialStep = D (0.04) * x + phase, motionStep = D (0.73) + D (0.05) * motion;
                (partialStep + (D (0.18) * x + D (0.6) * atDouble (voices.variationC, from)))
                    .store_aligned (in.start.data() + from);
                partialStep.store_aligned (in.step.data() + from);
                (motionStep + (D (0.25) * motion + D (1.2) * atDouble (voices.randomPhaseOffset, from)))
                    .store_aligned (in.motionStart.data() + from);
                motionStep.store_aligned (in.motionStep.data() + from);

                // How far either side of the phase the blend's two sines are read.
                const auto shift =
                    D (0.18) * x + D (0.12) * atDouble (voices.slowDrift, from) * atDouble (in.slowDriftAmount, from);
                up = phase + shift;
                return phase - shift;
            };
            D upLow, upHigh;
            const auto downLow = stepAt (first, upLow), downHigh = stepAt (first + doubleLanes, upHigh);
            Lanes::toFloat (upLow, upHigh).store_aligned (in.up.data() + first);
            Lanes::toFloat (downLow, downHigh).store_aligned (in.down.data() + first);
            (at (in.follower, first) * at (voices.auraFollower, first) + F (0.2f))
                .store_aligned (in.follow.data() + first);
        }
        readHarmonic (in, values);
    }

    // The glow's fundamental moves on by the voice's pitch, and the partials'
    // weights, wander and drift are worked out from the settings and the
    // voice's drifts as the voice-by-voice step does; then the glow is read.
    static void stepGlow (GlowLanes& in, const LayerVoiceLanes& voices, float* values) noexcept
    {
        for (int first = 0; first < in.count; first += floatLanes)
        {
            const int second = first + doubleLanes;
            // A silent lane's radians per Hz are 0: its phase stands still.
            const auto phaseAt = [&] (int from, D& increment)
            {
                increment = atDouble (voices.frequency, from) * atDouble (in.radiansPerHz, from);
                const auto phase = advance (atDouble (in.phase, from), increment);
                phase.store_aligned (in.phase.data() + from);
                // The wander's sine is of the angle in single precision, as the one-by-one read takes it.
                Lanes::roundedToFloat (atDouble (in.wanderRate, from) * atDouble (voices.auraMotion, from) +
                                       D (1.7) * atDouble (voices.randomPhaseOffset, from))
                    .store_aligned (in.wanderAngle.data() + from);
                return phase;
            };
            D incrementLow, incrementHigh;
            const auto phaseLow = phaseAt (first, incrementLow), phaseHigh = phaseAt (second, incrementHigh);
            Lanes::toFloat (phaseLow, phaseHigh).store_aligned (in.p.data() + first);

            const auto drift = xsimd::min (
                xsimd::max (
                    at (in.driftScale, first) *
                            Lanes::toFloat (atDouble (voices.slowDrift, first), atDouble (voices.slowDrift, second)) +
                        F (0.85f) * Lanes::toFloat (atDouble (voices.drift, first), atDouble (voices.drift, second)),
                    F (-1.0f)),
                F (1.0f));
            const auto tilt = clamp01 (at (in.tiltBase, first) + F (0.08f) * drift);

            // Mostly the second and third partials: a glow an octave and a twelfth above the note.
            auto w1 = at (in.fundamental, first);
            auto w2 = F (0.24f) - F (0.06f) * tilt + F (0.04f) * at (in.flux, first);
            auto w5 = at (in.fifth, first) + F (0.06f) * tilt;
            auto w7 = at (in.seventh, first);
            auto thirdKeep = F (1.0f);

            // High notes lose the partials that reach half the sample rate.
            const auto cyclesLow = incrementLow * D (1.0 / turn), cyclesHigh = incrementHigh * D (1.0 / turn);
            const auto seventhLow = xsimd::abs (D (7.0) * cyclesLow), seventhHigh = xsimd::abs (D (7.0) * cyclesHigh);
            if (xsimd::any (seventhLow > D (0.48)) || xsimd::any (seventhHigh > D (0.48)))
            {
                const auto keepAt = [&] (double multiple) {
                    return Lanes::toFloat (partialKeep (D (multiple) * cyclesLow),
                                           partialKeep (D (multiple) * cyclesHigh));
                };
                w1 *= keepAt (1.0);
                w2 *= keepAt (2.0);
                thirdKeep = keepAt (3.0);
                w5 *= keepAt (5.0);
                w7 *= keepAt (7.0);
            }
            drift.store_aligned (in.drift.data() + first);
            tilt.store_aligned (in.tilt.data() + first);
            w1.store_aligned (in.w1.data() + first);
            w2.store_aligned (in.w2.data() + first);
            w5.store_aligned (in.w5.data() + first);
            w7.store_aligned (in.w7.data() + first);
            thirdKeep.store_aligned (in.thirdKeep.data() + first);
            (at (in.follower, first) * at (voices.auraFollower, first) + F (0.1f))
                .store_aligned (in.follow.data() + first);
        }
        readGlow (in, values);
    }

    static constexpr LayerKernels kernels (SimdLevel level) noexcept
    {
        return {level, stepHarmonic, readCore, readGranular, stepGlow, stepNoiseLayers};
    }
};
} // namespace
} // namespace corvessa
