#pragma once

#include <cstdint>
#include <vector>

// A connection of our own to the X server, for working a window the way a
// person does and reading its pixels back. Kept apart from the framework's
// headers: Xlib's macros clash with its names.
namespace corvessa::host::x11
{

class Connection
{
public:
    Connection(); // to the display named by $DISPLAY
    ~Connection();

    Connection (const Connection&) = delete;
    Connection& operator= (const Connection&) = delete;

    bool isOpen() const noexcept { return display != nullptr; }

    // The size of the default screen in pixels: a window must lie wholly on
    // it for its pixels to be read.
    int getScreenWidth() const;
    int getScreenHeight() const;

    // Pointer events at (x, y) of `window`'s coordinates, delivered to the
    // innermost window under that point, as the server delivers them.
    void moveMouse (unsigned long window, int x, int y);
    void click (unsigned long window, int x, int y);

    // Has the server keep the window's contents (and its children's) off
    // screen, so that they can be read even while other windows cover it:
    // tests running beside each other share one server. Call it once the
    // window exists, before it is painted; without the server's compositing
    // extension, the pixels are read from the screen.
    void keepContents (unsigned long window);

    // The window's pixels in the area (0, 0, width, height), as 0xAARRGGBB
    // words row by row with alpha 255. False when they cannot be read.
    bool capture (unsigned long window, int width, int height, std::vector<std::uint32_t>& pixels);

    // Waits until the server has handled everything sent so far.
    void sync();

private:
    void sendButton (unsigned long window, int x, int y, bool press);

    struct Target
    {
        unsigned long window;
        int x, y, rootX, rootY;
    };
    Target findTarget (unsigned long window, int x, int y);

    void* display = nullptr;
    bool composited = false;
};

// A bare X server has no window manager, and the framework sets properties
// with atoms nobody has created yet; Xlib's default handler would end the
// process on the first such error. Errors are ignored from here on.
void ignoreErrors();

} // namespace corvessa::host::x11
