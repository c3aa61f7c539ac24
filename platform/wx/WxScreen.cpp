/*
 * Copies a rectangle of the X root window into a pixel vector, over a display connection that is
 * opened and closed within the call.
 */
#include "platform/wx/WxScreen.h"

// (Compiled alone: Xlib's macros would rename words of the other sources.)
#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool XxxWxReadScreen(int x, int y, int width, int height, std::vector<DWORD>* pixels) {
  // The product is taken in 64 bits, so that two large ints cannot overflow before the comparison.
  if (pixels == nullptr || width <= 0 || height <= 0 || static_cast<long long>(width) * height > 16777216LL) {
    return false;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  const int screenWidth = DisplayWidth(display, DefaultScreen(display));
  const int screenHeight = DisplayHeight(display, DefaultScreen(display));
  bool read = false;
  // XGetImage raises an X error for an area that leaves the root window, and Xlib's default
  // handler then ends the process.
  if (x >= 0 && y >= 0 && x + width <= screenWidth && y + height <= screenHeight) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image != nullptr) {
      // Resized only once the image is there: a failed read leaves the caller's vector as it was.
      pixels->resize(static_cast<size_t>(width) * static_cast<size_t>(height));
      for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
          (*pixels)[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column)] =
              static_cast<DWORD>(XGetPixel(image, column, row) & 0xFFFFFFul);
        }
      }
      XDestroyImage(image);
      read = true;
    }
  }
  XCloseDisplay(display);
  return read;
}
