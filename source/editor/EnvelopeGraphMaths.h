#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The arithmetic behind the envelope graph: where the corners of an ADSR curve
// sit for a set of times, which corner or segment the mouse is on, which value
// a drag means, and where a sounding voice rides on the curve.
//
// Time segments are not drawn in proportion to their seconds: each gets a
// width weight log1p(1.8 t) + 0.18, so a 20-second release does not squeeze a
// 5-millisecond attack out of sight, and the sustain stretch always weighs 1.15.
namespace corvessa
{

// What the mouse is on: none, or the corner (or the segment leading to it) of
// attack, decay, sustain or release.
enum class EnvelopeDragTarget
{
    none = 0,
    attack = 1,
    decay = 2,
    sustain = 3,
    release = 4
};

// The values an envelope is drawn from: three times in seconds and a level.
struct EnvelopeShape
{
    float attack = 0.25f, decay = 0.6f, sustain = 0.7f, release = 1.8f;
};

// Weight given to the sustain stretch of the plot.
constexpr float envelopeSustainWeight = 1.15f;

// The laid-out curve. A fresh record has everything 0 except the times.
struct EnvelopeGraphGeometry
{
    juce::Rectangle<float> bounds, area, labelArea;
    float attackTime = 0.25f, decayTime = 0.6f, sustainLevel = 0.7f, releaseTime = 1.8f;
    float left = 0.0f, attackX = 0.0f, decayX = 0.0f, sustainEndX = 0.0f, right = 0.0f;
    float bottom = 0.0f, top = 0.0f, sustainY = 0.0f;
    juce::Point<float> start, attackControl1, attackControl2, attackPeak;
    juce::Point<float> decayControl1, decayControl2, decayEnd, sustainEnd;
    juce::Point<float> releaseControl1, releaseControl2, releaseEnd;

    bool isEmpty() const noexcept { return bounds.getWidth() <= 0.0f || bounds.getHeight() <= 0.0f; }
};

float envelopeTimeWeight (float seconds) noexcept;
float secondsFromEnvelopeTimeWeight (float weight) noexcept;

// Lays the curve out in a component of `localBounds`: the plot inside an
// 18/15 margin with the title strip at its foot. Times below 1 ms are drawn as
// 1 ms and the level is limited to 0..1. An empty component gets only `bounds`.
EnvelopeGraphGeometry makeEnvelopeGraphGeometry (juce::Rectangle<int> localBounds, EnvelopeShape shape) noexcept;

// The cubic Bezier point at t (limited to 0..1).
juce::Point<float> cubicBezierPoint (juce::Point<float> p0, juce::Point<float> p1, juce::Point<float> p2,
                                     juce::Point<float> p3, float t) noexcept;

// A corner within 15 units (the nearest; ties to the earlier), else a segment
// within 12 units (the nearest; ties to the earlier), else none.
EnvelopeDragTarget findEnvelopeDragTarget (juce::Point<float> position, const EnvelopeGraphGeometry& geometry) noexcept;

// The value a drag of `target` from `startPosition` to `position` asks for,
// worked out against the geometry at mouse-down and limited to the
// parameter's range [lo, hi] (either order). A time handle solves for the one
// weight that puts its boundary at the mouse's share of the plot width, the
// other weights staying as they were; it stops a margin short of its
// neighbours. Sustain follows the mouse's height in the plot. No target
// gives the range's lower end.
float solveEnvelopeDrag (const EnvelopeGraphGeometry& dragStart, EnvelopeDragTarget target,
                         juce::Point<float> startPosition, juce::Point<float> position, float lo, float hi) noexcept;

// Where a sounding voice (voice slot `index`) sits on the curve: on the release
// curve by its time since release, else on the attack or decay curve by its
// age, else spread over the middle of the sustain stretch by note and slot.
juce::Point<float> envelopeVoicePosition (const EnvelopeGraphGeometry& geometry, bool releasing, float age,
                                          float releaseTime, int note, int index) noexcept;

// A voice's marker colour, spread over the hue circle by slot and note.
juce::Colour envelopeVoiceColour (int note, int index) noexcept;

// How strongly a voice's marker is drawn for its envelope level, 0.34..1.
float envelopeVoiceStrength (float level) noexcept;

} // namespace corvessa
