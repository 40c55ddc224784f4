#pragma once

#include "editor/EnvelopeGraph.h"
#include "editor/PageKnob.h"
#include "editor/pages/PageFrame.h"

#include <array>

namespace corvessa
{

// The "Env" tab: the amp, filter (brightness) and morph (aura) envelopes, each
// an envelope graph beside its knobs. The graphs write their own parameters;
// the page's 20 Hz timer polls the knobs' modulation and repaints the graphs
// so that their voice dots follow the sounding voices.
class EnvPage : public PageFrame
{
public:
    static constexpr int numGraphs = 3;
    static constexpr int numKnobs = 19;

    explicit EnvPage (CorvessaAudioProcessor& processor);
    ~EnvPage() override;

    void timerCallback() override;
    void paint (juce::Graphics& g) override;

    // The module panels behind the graphs and knobs.
    void paintModules (juce::Graphics& g);
    void resized() override;

    // Graphs 0 amp, 1 filter, 2 morph; knobs in the page's table order.
    EnvelopeGraph& getGraph (int index) { return *graphs[(size_t) index]; }
    PageKnob& getKnob (int index) { return knobs[(size_t) index]; }
    static juce::String getKnobParameterId (int index);

    juce::Rectangle<int> getModuleArea (int index) const { return moduleAreas[(size_t) index]; }

private:
    EnvelopeGraph ampGraph, filterGraph, morphGraph;
    std::array<EnvelopeGraph*, numGraphs> graphs{&ampGraph, &filterGraph, &morphGraph};
    std::array<PageKnob, numKnobs> knobs;
    PageAttachments attachments; // after the widgets it binds
    std::array<juce::Rectangle<int>, numGraphs> moduleAreas;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvPage)
};

} // namespace corvessa
