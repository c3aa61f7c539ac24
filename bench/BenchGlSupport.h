// What the OpenGL benchmarks share: opening the engine's OpenGL device in a
// hidden window of its own, and, when the OpenGL backend is built
// (VORNA_HAVE_GL), the plain OpenGL 3.3 loop's window, context and program
// that each benchmark compares the engine with.
#pragma once

#include <string>

#include "engine/device/W3Device.h"
#include "engine/device/W3Display.h"
#include "platform/win32/Win32Windows.h"

#if defined(VORNA_HAVE_GL)
#include <SDL.h>
#include <epoxy/gl.h>
#endif

// Why the engine's OpenGL device cannot be opened here, or empty: a display
// (DISPLAY, or WAYLAND_DISPLAY when waylandToo), the OpenGL backend built in
// and chosen. Starts the system and its memory controls the first time.
std::string BenchGlPrepare(bool waylandToo = false);

// Opens a hidden headless window of the size, the display and the device on
// it, vsync off (lockable: the frame can be read back). XXX_OK or the first
// failure's code.
DWORD BenchGlOpenDevice(int width, int height, bool lockable, HWND* window, CW3Display* display,
                        CW3Device** device);

// The processor time of the whole process so far, in seconds.
double BenchProcessSeconds();
// The processor time of the calling thread so far, in seconds.
double BenchThreadSeconds();

#if defined(VORNA_HAVE_GL)

// Opens a hidden SDL window of the size with a double-buffered GL 3.3 core
// context (24-bit depth), made current, swaps not waiting. Empty, or why not.
std::string BenchGlOpenWindow(const char* title, int width, int height, SDL_Window** window,
                              SDL_GLContext* context);

// Compiles the two shaders and links them into *program. Empty, or why not.
std::string BenchGlLinkProgram(const char* vertexShader, const char* fragmentShader, GLuint* program);

#endif  // VORNA_HAVE_GL
