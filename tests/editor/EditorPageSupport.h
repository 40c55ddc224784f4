/*
 * A test fixture that builds a real processor and one editor page over it, sizes the page, sets
 * parameters in their real units and looks up the page's widgets by id.
 */
#pragma once

#include "EditorTestSupport.h"
#include "processor/PluginProcessor.h"

#include <memory>

namespace corvessa::test
{

// A page of the editor on its own, built over a processor at the page size.
template <typename PageType> class PageTest : public EditorTest
{
protected:
    PageTest() { processor = std::make_unique<CorvessaAudioProcessor>(); }
    ~PageTest() override
    {
        // The page is built over the processor, so it is destroyed first.
        page.reset();
        processor.reset();
    }

    // Must run before control(), which searches the page this creates.
    PageType& makePage()
    {
        page = std::make_unique<PageType> (*processor);
        page->setBounds (0, 0, 1180, 720);
        return *page;
    }

    void set (const char* id, float value)
    {
        auto* parameter = processor->apvts.getParameter (id);
        // convertTo0to1 turns the real value into the normalised range that host automation sends.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float raw (const char* id) const { return processor->apvts.getRawParameterValue (id)->load(); }

    template <typename Widget> Widget& control (const char* id)
    {
        auto* widget = dynamic_cast<Widget*> (page->findControl (id));
        // Marks the test failed, naming the id, when no control of that type matches.
        EXPECT_NE (widget, nullptr) << id;
        return *widget;
    }

    std::unique_ptr<CorvessaAudioProcessor> processor;
    std::unique_ptr<PageType> page;
};

} // namespace corvessa::test
