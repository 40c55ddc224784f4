/*
 * Drives an X11 window as a user would and reads its pixels back through a private Xlib
 * connection. The Display pointer is held as void* and cast back by asDisplay. Pointer events go
 * through findTarget, which walks down to the innermost child under the point, and are sent with
 * XSendEvent. keepContents sets the composited flag that capture later reads to choose between the
 * off-screen pixmap and the window itself. capture turns each pixel into an 0xAARRGGBB word
 * through the visual's colour masks.
 */
#include "X11Display.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace corvessa::host::x11
{

namespace
{
::Display* asDisplay (void* d) { return static_cast<::Display*> (d); }

// How far a colour mask's lowest bit lies from bit 0, and its width.
void maskShape (unsigned long mask, int& shift, int& bits)
{
    shift = 0;
    bits = 0;

    // A zero mask would never exit the loop below, so it yields shift 0 and bits 0. For example,
    // 0xf800 gives shift 11 and bits 5.
    if (mask == 0)
        return;

    while ((mask & 1ul) == 0)
    {
        mask >>= 1;
        ++shift;
    }

    while ((mask & 1ul) != 0)
    {
        mask >>= 1;
        ++bits;
    }
}

std::uint32_t channel (unsigned long pixel, unsigned long mask)
{
    int shift = 0, bits = 0;
    maskShape (mask, shift, bits);

    // A channel with no bits in its mask reads as 0.
    if (bits == 0)
        return 0;

    const auto value = (pixel & mask) >> shift;
    const auto maximum = (1ul << bits) - 1ul;
    // Scales the field to 0..255 with rounding. A 5-bit value of 31 gives (31*255+15)/31 = 255,
    // and 16 gives (4080+15)/31 = 132.
    return (std::uint32_t) ((value * 255ul + maximum / 2) / maximum);
}
} // namespace

// The display is null if the open fails. Each public method checks for that before using it.
Connection::Connection() : display (XOpenDisplay (nullptr)) {}

Connection::~Connection()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

int Connection::getScreenWidth() const
{
    return display != nullptr ? DisplayWidth (asDisplay (display), DefaultScreen (asDisplay (display))) : 0;
}

int Connection::getScreenHeight() const
{
    return display != nullptr ? DisplayHeight (asDisplay (display), DefaultScreen (asDisplay (display))) : 0;
}

Connection::Target Connection::findTarget (unsigned long window, int x, int y)
{
    auto* d = asDisplay (display);
    // rootX and rootY start as x and y, and are overwritten after the walk.
    Target target{window, x, y, x, y};

    // Down the window tree to the innermost child under the point.
    for (;;)
    {
        int childX = 0, childY = 0;
        Window child = 0;

        // Translating within one window keeps the point and reports the child under it. A child of
        // 0 means none, so the walk stops at the innermost window.
        if (!XTranslateCoordinates (d, target.window, target.window, target.x, target.y, &childX, &childY, &child) ||
            child == 0)
            break;

        Window ignored = 0;
        // A second translation moves the point into the child's own coordinates before descending.
        XTranslateCoordinates (d, target.window, child, target.x, target.y, &childX, &childY, &ignored);
        target.window = child;
        target.x = childX;
        target.y = childY;
    }

    Window ignored = 0;
    // Root coordinates come from the original window and point, which the loop leaves unchanged.
    XTranslateCoordinates (d, window, DefaultRootWindow (d), x, y, &target.rootX, &target.rootY, &ignored);
    return target;
}

void Connection::moveMouse (unsigned long window, int x, int y)
{
    if (display == nullptr)
        return;

    auto* d = asDisplay (display);
    const auto target = findTarget (window, x, y);

    XEvent event{};
    event.xmotion.type = MotionNotify;
    event.xmotion.display = d;
    event.xmotion.window = target.window;
    event.xmotion.root = DefaultRootWindow (d);
    event.xmotion.time = CurrentTime;
    event.xmotion.x = target.x;
    event.xmotion.y = target.y;
    event.xmotion.x_root = target.rootX;
    event.xmotion.y_root = target.rootY;
    event.xmotion.same_screen = True;
    // With propagate True, the event passes to the nearest ancestor that selects PointerMotionMask
    // when the target does not select it.
    XSendEvent (d, target.window, True, PointerMotionMask, &event);
    XFlush (d);
}

void Connection::sendButton (unsigned long window, int x, int y, bool press)
{
    // There is no display check here; its only caller, click, has already made that check.
    auto* d = asDisplay (display);
    const auto target = findTarget (window, x, y);

    XEvent event{};
    event.xbutton.type = press ? ButtonPress : ButtonRelease;
    event.xbutton.display = d;
    event.xbutton.window = target.window;
    event.xbutton.root = DefaultRootWindow (d);
    event.xbutton.time = CurrentTime;
    event.xbutton.x = target.x;
    event.xbutton.y = target.y;
    event.xbutton.x_root = target.rootX;
    event.xbutton.y_root = target.rootY;
    // Button 1 shows as released in the state before the press and as held before the release, as
    // the server reports real clicks.
    event.xbutton.state = press ? 0u : (unsigned int) Button1Mask;
    event.xbutton.button = Button1;
    event.xbutton.same_screen = True;
    XSendEvent (d, target.window, True, press ? ButtonPressMask : ButtonReleaseMask, &event);
    XFlush (d);
}

void Connection::click (unsigned long window, int x, int y)
{
    if (display == nullptr)
        return;

    // Motion comes before the press and release at the same point, as real input would.
    moveMouse (window, x, y);
    sendButton (window, x, y, true);
    sendButton (window, x, y, false);
}

void Connection::keepContents (unsigned long window)
{
    if (display == nullptr)
        return;

    auto* d = asDisplay (display);
    int eventBase = 0, errorBase = 0;
    // The minimum accepted is version 0.2, the version that provides the window pixmap naming that
    // capture uses.
    int major = 0, minor = 2;
    composited = XCompositeQueryExtension (d, &eventBase, &errorBase) && XCompositeQueryVersion (d, &major, &minor) &&
                 (major > 0 || minor >= 2);

    if (composited)
        XCompositeRedirectWindow (d, window, CompositeRedirectAutomatic);

    // Waits until the redirect has been handled, and any error from it has arrived, before
    // painting starts.
    XSync (d, False);
}

bool Connection::capture (unsigned long window, int width, int height, std::vector<std::uint32_t>& pixels)
{
    if (display == nullptr || width <= 0 || height <= 0)
        return false;

    auto* d = asDisplay (display);
    XImage* image = nullptr;

    if (composited)
    {
        // The off-screen copy, named anew each time: a resize replaces it.
        const auto contents = XCompositeNameWindowPixmap (d, window);
        image = XGetImage (d, contents, 0, 0, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
        // Freed right away, since XGetImage has already copied the pixels into the image.
        XFreePixmap (d, contents);
    }
    else
    {
        image = XGetImage (d, window, 0, 0, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    }

    if (image == nullptr)
        return false;

    // An image read from a pixmap carries no colour masks: take the window's.
    XWindowAttributes attributes{};
    XGetWindowAttributes (d, window, &attributes);
    const auto redMask = attributes.visual != nullptr ? attributes.visual->red_mask : image->red_mask;
    const auto greenMask = attributes.visual != nullptr ? attributes.visual->green_mask : image->green_mask;
    const auto blueMask = attributes.visual != nullptr ? attributes.visual->blue_mask : image->blue_mask;

    // Row-major layout: pixel (x, y) sits at index y * width + x.
    pixels.resize ((size_t) width * (size_t) height);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto pixel = XGetPixel (image, x, y);
            pixels[(size_t) y * (size_t) width + (size_t) x] = 0xff000000u | (channel (pixel, redMask) << 16) |
                                                               (channel (pixel, greenMask) << 8) |
                                                               channel (pixel, blueMask);
        }
    }

    // Frees both the XImage and its pixel data.
    XDestroyImage (image);
    return true;
}

void Connection::sync()
{
    if (display != nullptr)
        XSync (asDisplay (display), False);
}

void ignoreErrors()
{
    // The handler does nothing and returns 0, so a failing request shows up only through results
    // such as a null image.
    XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
}

} // namespace corvessa::host::x11
