// What the OpenGL benchmarks share: opening the engine's OpenGL device in a
// hidden window of its own, and, when the OpenGL backend is built
// (VORNA_HAVE_GL), the plain OpenGL 3.3 loop's window, context and program
// that each benchmark compares the engine with.
#pragma once

#include <functional>
#include <string>

#include <benchmark/benchmark.h>

#include "engine/device/W3Device.h"
#include "world/map/VisibleArea.h"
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

// The engine's side of a benchmark: why it cannot run (empty when it can),
// its window, display and device.
struct SBenchGlDevice {
  std::string strError;
  HWND hWindow = nullptr;
  CW3Display Display;
  CW3Device* pDevice = nullptr;
};

// Opens a hidden headless window of the size, the display and the device on
// it, vsync off (lockable: the frame can be read back). XXX_OK or the first
// failure's code.
DWORD BenchGlOpenDevice(int width, int height, bool lockable, SBenchGlDevice* pSide);

// The processor time of the whole process so far, in seconds.
double BenchProcessSeconds();
// The processor time of the calling thread so far, in seconds.
double BenchThreadSeconds();

// A visible area of side x side cells of the map from (first, first), every
// row whole.
void BenchSquareArea(CMap* map, LONG first, LONG side, CVisibleArea* area);

// One frame of the engine, finished: begun with the clear colour, drawn,
// presented and (on the OpenGL backend) waited for. The first failure's
// code.
DWORD BenchFinishedFrame(CW3Device* device, D3DCOLOR clear, const std::function<DWORD()>& draw);

// Frames of the engine for each of the benchmark's iterations; a frame that
// fails ends the run with "a frame failed". True when every frame was drawn.
bool BenchGlFrames(benchmark::State& state, const std::function<DWORD()>& frame);

// A frame of the plain loop and one of the engine in turn for each of the
// benchmark's iterations, so that the load of a shared machine falls on
// both alike. Counters: plain_ms and <name>_ms (wall clock a frame),
// <name>_over_plain, plain_cpu_ms and <name>_cpu_ms (the process's
// processor time a frame). An engine frame that fails ends the run with
// "the <name> frame failed". True when every frame was drawn.
bool BenchGlAlternate(benchmark::State& state, const char* name, const std::function<void()>& plainFrame,
                      const std::function<DWORD()>& engineFrame);

#if defined(VORNA_HAVE_GL)

// The plain loop's side: why it cannot run (empty when it can), its own
// window and context, its program, vertex array and two buffers.
struct SBenchGlPlain {
  std::string strError;
  SDL_Window* pWindow = nullptr;
  SDL_GLContext Context = nullptr;
  GLuint uProgram = 0;
  GLuint uVertexArray = 0;
  GLuint uVertexBuffer = 0;
  GLuint uIndexBuffer = 0;
};

// Opens a hidden SDL window of the size with a double-buffered GL 3.3 core
// context (24-bit depth), made current, swaps not waiting, and compiles and
// links the two shaders into the program, left in use. False with the
// reason in strError.
bool BenchGlOpenPlain(const char* title, int width, int height, const char* vertexShader, const char* fragmentShader,
                      SBenchGlPlain* pPlain);

// A program of the two shaders, compiled and linked in the current
// context; 0 with the reason in *error.
GLuint BenchGlProgram(const char* vertexShader, const char* fragmentShader, std::string* error);

#endif  // VORNA_HAVE_GL
