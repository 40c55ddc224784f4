#pragma once

#include "editor/pages/PageFrame.h"
#include "processor/MatrixTables.h"

#include <array>
#include <memory>

namespace corvessa
{

// The "Matrix" tab: the twelve modulation routes, each with a source, a
// target, a signed depth and a one-click on/off button.
//
// The target boxes list only the targets a route may use (the reserved ones
// are left out), so a framework attachment, which needs one item per choice,
// cannot bind them: the page writes them by hand and re-reads them on its
// timer. That timer runs for as long as the editor is open, shown or not, so
// a host or preset that names a reserved target is set back to "Off" at once.
// The depth knobs show no live modulation.
class MatrixPage : public PageFrame
{
public:
    // One route's controls. Route n is row n - 1.
    struct MatrixRouteRow
    {
        MatrixRouteRow (int routeNumber, juce::Colour accent);

        juce::String rowName;
        juce::Colour accentColour;
        juce::TextButton routeToggleButton;
        juce::ComboBox sourceBox;
        juce::ComboBox targetBox;
        PageKnob amountKnob;
        juce::Rectangle<int> rowArea;

        JUCE_DECLARE_NON_COPYABLE (MatrixRouteRow)
    };

    explicit MatrixPage (CorvessaAudioProcessor& processor);
    ~MatrixPage() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Writes route `route`'s (0..11) target as one change gesture; a reserved
    // target is written as "Off", and nothing is sent when the value would not
    // change.
    void setMatrixTargetParameter (int route, int target);

    // Shows every route's stored target in its box, putting reserved targets
    // back to "Off" on the way.
    void syncTargetComboBoxesFromParameters();

    MatrixRouteRow& getRow (int route) noexcept { return *routeRows[(size_t) route]; }

private:
    void configureTargetComboBox (juce::ComboBox& box);

    // Writes the target chosen in route `route`'s box.
    void applyTargetChoice (int route);

    // The route's button: a route with a depth is silenced, a silent one gets
    // the switch-on depth. Routes without a source or target are left alone.
    void switchRoute (int route);

    bool isRowActive (const MatrixRouteRow& row) const;
    void drawRouteRow (juce::Graphics& g, const MatrixRouteRow& row, int index) const;

    // The three parameters of a route, looked up once; null when missing.
    struct RouteParameters
    {
        juce::RangedAudioParameter* target = nullptr;
        juce::RangedAudioParameter* amount = nullptr;
        std::atomic<float>* sourceValue = nullptr;
        std::atomic<float>* targetValue = nullptr;
        std::atomic<float>* amountValue = nullptr;
    };

    std::array<RouteParameters, numMatrixRoutes> routeParameters;
    std::array<std::unique_ptr<MatrixRouteRow>, numMatrixRoutes> routeRows;
    PageAttachments attachments; // after the widgets it binds
    bool syncingTargets = false;
    // The item each target box last showed, as set by the sync or chosen and
    // written: a box that shows another has a choice whose change message is
    // still on its way.
    std::array<int, numMatrixRoutes> shownTargetIds{};
    // Whether each route was active when the timer last looked.
    std::array<bool, numMatrixRoutes> rowsDrawnActive{};
    juce::Rectangle<int> leftModuleArea, rightModuleArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MatrixPage)
};

} // namespace corvessa
