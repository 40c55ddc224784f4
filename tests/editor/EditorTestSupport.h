#pragma once

// Shared pieces of the editor tests: a fixture with the framework's GUI
// initialised and a private HOME, snapshots of components painted over an
// opaque background, and pixel helpers for the colour checks.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <optional>

namespace corvessa::test
{

class EditorTest : public ::testing::Test
{
protected:
    EditorTest()
    {
        // Anything that touches the user folder writes below a scratch folder.
        const char* scratch = std::getenv ("CORVESSA_TEST_TMP");
        home = juce::File (scratch != nullptr
                               ? juce::String (scratch)
                               : juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName())
                   .getChildFile ("editor-home");
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName ("DejaVu Sans");
    }

    juce::ScopedJuceInitialiser_GUI gui;
    juce::File home;
};

// On a bare X server (no window manager) the framework sets window properties
// with atoms that nobody has created yet; the default Xlib handler would end
// the test on the first such error. Hosts install their own handler; so do we
// before putting a component on the desktop.
inline void tolerateXErrors()
{
    // Xlib's handler type, int (Display*, XErrorEvent*), without its macros.
    using ErrorHandler = int (*) (void*, void*);

    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<ErrorHandler (*) (ErrorHandler)> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*) { return 0; });
}

// Stands in for a component's cached image: every repaint of the component
// or of any child passes through it on its way to the window, so it collects
// the areas (in the component's coordinates) that would be painted again.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        wholeComponent = true;
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.add (area);
        return true;
    }
    void releaseResources() override {}

    void clear()
    {
        areas.clear();
        wholeComponent = false;
    }

    bool isEmpty() const { return areas.isEmpty() && !wholeComponent; }

    juce::RectangleList<int> areas;
    bool wholeComponent = false;
};

// The component and its children painted over `background`.
inline juce::Image snapshot (juce::Component& component, juce::Colour background = juce::Colours::black)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (component.getWidth(), 1), juce::jmax (component.getHeight(), 1),
                       true);
    juce::Graphics g (image);
    g.fillAll (background);
    component.paintEntireComponent (g, true);
    return image;
}

// An image drawn by `draw` over `background` (transparent by default).
inline juce::Image drawing (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                            juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);
    draw (g);
    return image;
}

// Writes `image` as a PNG for a person to look at when CORVESSA_SNAPSHOT_DIR
// names a folder; does nothing otherwise.
inline void saveForReview (const juce::Image& image, const juce::String& name)
{
    const char* folder = std::getenv ("CORVESSA_SNAPSHOT_DIR");

    if (folder == nullptr)
        return;

    const auto file = juce::File (juce::String (folder)).getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (image, stream);
}

inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

inline bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

inline juce::Colour pixelAt (const juce::Image& image, juce::Point<float> p)
{
    return image.getPixelAt (juce::roundToInt (p.x - 0.5f), juce::roundToInt (p.y - 0.5f));
}

inline juce::Point<float> onCircle (juce::Point<float> centre, float radius, float degrees)
{
    const auto a = juce::degreesToRadians (degrees);
    return {centre.x + radius * std::cos (a), centre.y + radius * std::sin (a)};
}

inline int brightness (juce::Colour c) { return juce::jmax (c.getRed(), c.getGreen(), c.getBlue()); }
inline int saturation (juce::Colour c) { return brightness (c) - juce::jmin (c.getRed(), c.getGreen(), c.getBlue()); }

inline bool isNear (juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs (actual.getRed() - expected.getRed()) <= tolerance &&
           std::abs (actual.getGreen() - expected.getGreen()) <= tolerance &&
           std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
}

inline std::string describe (juce::Colour c)
{
    return juce::String::formatted ("(%d, %d, %d, a %d)", c.getRed(), c.getGreen(), c.getBlue(), c.getAlpha())
        .toStdString();
}

// The first and last angle in [from, to] (stepping by `step` degrees) whose
// pixel on the circle satisfies `matches`, or nothing when none does.
struct AngularExtent
{
    float first, last;
};

inline std::optional<AngularExtent> extentOnCircle (const juce::Image& image, juce::Point<float> centre, float radius,
                                                    float from, float to,
                                                    const std::function<bool (juce::Colour)>& matches,
                                                    float step = 0.25f)
{
    std::optional<AngularExtent> extent;

    for (float a = from; a <= to; a += step)
    {
        if (!matches (pixelAt (image, onCircle (centre, radius, a))))
            continue;

        if (!extent)
            extent = AngularExtent{a, a};
        else
            extent->last = a;
    }

    return extent;
}

// Degrees subtended by `pixels` along a circle of `radius`.
inline float degreesFor (float pixels, float radius) { return juce::radiansToDegrees (pixels / radius); }

// A mouse event at `position` in `component`'s coordinates.
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                             0.0f, &component, &component, now, position, now, 1, false);
}

} // namespace corvessa::test
