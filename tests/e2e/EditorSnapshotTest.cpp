// The host tool's snapshot command: the built module's editor opened in a real
// window, switched through its pages by clicks on its tabs, and pictured.

#include "E2eSupport.h"

#include "EditorSnapshot.h"

#include <set>

namespace corvessa::e2e
{
namespace
{
// A page name kept with its loaded picture, so that failure messages can name the page.
struct Picture
{
    juce::String page;
    juce::Image image;
};

// Distinct colours in the picture, counted up to `enough`.
int countColours (const juce::Image& image, int enough)
{
    // Samples every third pixel of every third row. The row loop stops once `enough` colours are
    // found, but a row already started runs to its end, so the result can exceed `enough`. Colours
    // compare as whole ARGB words, alpha included.
    std::set<juce::uint32> colours;

    for (int y = 0; y < image.getHeight() && (int) colours.size() < enough; y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());

    return (int) colours.size();
}

bool samePicture (const juce::Image& a, const juce::Image& b)
{
    // Pictures of different sizes are never the same. Otherwise only every second pixel of every
    // second row is compared, so pictures that differ only on skipped pixels count as the same.
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); y += 2)
        for (int x = 0; x < a.getWidth(); x += 2)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// The mean brightness of tab `index` of the strip (design (41 + 138 i, 15,
// 132, 30), scaled and centred like the whole editor).
float tabBrightness (const juce::Image& image, int index)
{
    // The design is scaled by the smaller of the two ratios and centred. At 944x618: s = min (0.8,
    // 0.8005) = 0.8, left = 472 - 472 = 0, top = 309 - 308.8 = 0.2. Tab 0 then spans x 32.8 to
    // 138.4 and y 12.2 to 36.2, which the integer container widens to x 32..139 and y 12..37.
    const float s = std::min ((float) image.getWidth() / 1180.0f, (float) image.getHeight() / 772.0f);
    const float left = (float) image.getWidth() / 2.0f - 590.0f * s,
                top = (float) image.getHeight() / 2.0f - 386.0f * s;
    const auto area =
        juce::Rectangle<float> (left + (41.0f + 138.0f * (float) index) * s, top + 15.0f * s, 132.0f * s, 30.0f * s)
            .getSmallestIntegerContainer();
    float sum = 0.0f;
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x, ++count)
            sum += image.getPixelAt (x, y).getBrightness();

    // jmax keeps an empty area from dividing by zero; such an area reads as brightness 0.
    return sum / (float) juce::jmax (count, 1);
}

TEST (EditorSnapshots, PicturesEveryPageAtTwoSizes)
{
    // Both snapshot and editor-cpu open real windows, so without DISPLAY these tests are skipped,
    // not failed.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display: run the tests under xvfb-run";

    ScratchFolder scratch;
    const auto folder = scratch.file ("pictures");
    const auto run = runHostTool (
        {"snapshot", builtModule().getFullPathName(), "--out-dir", folder.getFullPathName(), "--size", "944x618"});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    // Eighteen is two sizes times nine pictures: the eight pages the tab check below indexes, plus
    // about.
    EXPECT_TRUE (run.output.contains ("18 picture(s) written")) << run.output;

    // The pictures are kept in this order, pages first and about last, and the tab check indexes
    // them by that position.
    auto names = host::getEditorPageNames();
    names.add ("about");

    // Only 944x618 was passed as --size, yet pictures at 1180x772 are expected as well.
    for (const juce::String size : {"1180x772", "944x618"})
    {
        SCOPED_TRACE (size);
        std::vector<Picture> pictures;

        for (const auto& name : names)
        {
            const auto file = folder.getChildFile (name + "-" + size + ".png");
            auto image = juce::ImageFileFormat::loadFrom (file);
            ASSERT_TRUE (image.isValid()) << file.getFullPathName();
            // Each file must have exactly the size that its name carries.
            EXPECT_EQ (juce::String (image.getWidth()) + "x" + juce::String (image.getHeight()), size);
            EXPECT_GE (countColours (image, 64), 64) << name << " looks blank";
            pictures.push_back ({name, image});
        }

        // Every picture shows something of its own, and each page's picture
        // shows its own tab as the chosen one.
        for (size_t i = 0; i < pictures.size(); ++i)
            for (size_t j = i + 1; j < pictures.size(); ++j)
                EXPECT_FALSE (samePicture (pictures[i].image, pictures[j].image))
                    << pictures[i].page << " and " << pictures[j].page;

        // The first eight pictures are taken as the pages in tab order. On page p, tab p must be
        // brighter on average than each of the other seven tabs.
        for (int page = 0; page < 8; ++page)
            for (int other = 0; other < 8; ++other)
                if (other != page)
                {
                    EXPECT_GT (tabBrightness (pictures[(size_t) page].image, page),
                               tabBrightness (pictures[(size_t) page].image, other))
                        << pictures[(size_t) page].page << ": tab " << other << " looks chosen";
                }
    }
}

TEST (EditorSnapshots, RejectsABadSize)
{
    ScratchFolder scratch;

    // None of these strings is a valid size. Each is a command-line error, exit code 2, and the
    // message must say what --size wants.
    for (const auto* size : {"wide", "1180", "10x10", "1180x772x3"})
    {
        const auto run = runHostTool ({"snapshot", builtModule().getFullPathName(), "--out-dir",
                                       scratch.file ("p").getFullPathName(), "--size", size});
        EXPECT_EQ (run.exitCode, 2) << size << "\n" << run.output;
        EXPECT_TRUE (run.output.contains ("--size wants")) << run.output;
    }
}

// The editor's CPU share per page: a benchmark, so only that it runs and
// prints a row for every page is checked, never a figure.
TEST (EditorCpu, PrintsOneRowPerPage)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "needs an X display: run the tests under xvfb-run";

    // A fifth of a second per page keeps the run short. The figures are read below only for their
    // form.
    const auto run = runHostTool ({"editor-cpu", builtModule().getFullPathName(), "--seconds", "0.2"});
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("editor 1180x772")) << run.output;

    for (const auto& page : host::getEditorPageNames())
    {
        // The row is the text after the page name at the start of a line, up to the next newline.
        // A missing row gives no figures and fails the count of three.
        const auto row = run.output.fromFirstOccurrenceOf ("\n" + page + " ", false, false)
                             .upToFirstOccurrenceOf ("\n", false, false);
        auto figures = juce::StringArray::fromTokens (row, " ", "");
        figures.removeEmptyStrings();
        EXPECT_EQ (figures.size(), 3) << page << "\n" << run.output;

        for (const auto& figure : figures)
            EXPECT_TRUE (figure.containsOnly ("0123456789.")) << page << ": " << figure;
    }

    // An unknown page name is a command-line error, exit code 2.
    const auto wrong = runHostTool ({"editor-cpu", builtModule().getFullPathName(), "--pages", "mixer"});
    EXPECT_EQ (wrong.exitCode, 2) << wrong.output;
}

} // namespace
} // namespace corvessa::e2e
