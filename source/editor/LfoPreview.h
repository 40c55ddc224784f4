#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The Lfo page's preview of one LFO cycle: the shape bent, biased and smoothed
// the way the page's knobs set it, scaled by depth, with the live phase marked.
namespace corvessa
{

constexpr int lfoPreviewPointCount = 160;

// The knob values that shape the preview, each as its parameter holds it
// (0..1; out-of-range values are limited). `shape` is 0 sine, 1 triangle,
// 2 saw, 3 stepped; anything else is limited to that range, so "no shape
// selected" (-1) previews the sine.
struct LfoPreviewShaping
{
    int shape = 0;
    float phase = 0.0f, smooth = 0.0f, bend = 0.5f, bias = 0.5f;
};

// The shaped value at phase q (taken modulo 1), -1..1, before smoothing:
// the base shape moved to 0..1, bent (bend above 0.5 pushes it towards its
// lower side, up to the fifth power; below 0.5 towards its upper side),
// then biased by up to +-0.6.
float lfoPreviewValue (const LfoPreviewShaping& shaping, float q) noexcept;

// The 160 drawn values over one cycle from the start phase: each point moves
// a share k = 1 - 0.86 smooth (at least 0.08) of the way towards its shaped
// value, starting on the shaped value at the start phase.
std::array<float, lfoPreviewPointCount> lfoPreviewCurve (const LfoPreviewShaping& shaping) noexcept;

// The unsmoothed value at the live phase: the marker shows where the LFO
// really is, which may lie off a smoothed curve.
float lfoPreviewMarkerValue (const LfoPreviewShaping& shaping, float livePhase) noexcept;

// Where a preview panel draws: its plot, the plot's centre line and the
// caption strip below it.
struct LfoPreviewLayout
{
    juce::Rectangle<float> plot;
    float centreY = 0.0f;
    juce::Rectangle<int> caption;

    // A value -1..1 at the cycle fraction t, scaled by depth (0..1).
    juce::Point<float> pointAt (float t, float value, float depth) const noexcept;
};

LfoPreviewLayout makeLfoPreviewLayout (juce::Rectangle<int> area) noexcept;

// The drawn curve's points in `layout`, depth limited to 0..1.
std::array<juce::Point<float>, lfoPreviewPointCount>
lfoPreviewPoints (const LfoPreviewLayout& layout, const LfoPreviewShaping& shaping, float depth) noexcept;

// The live marker's centre in `layout`.
juce::Point<float> lfoPreviewMarker (const LfoPreviewLayout& layout, const LfoPreviewShaping& shaping, float depth,
                                     float livePhase) noexcept;

// "LFO 1 / SINE / AMP 50%".
juce::String lfoPreviewCaption (const juce::String& label, int shape, float depth);

} // namespace corvessa
