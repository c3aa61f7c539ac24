/*
 * Opens the engine's device and, in builds with GL, a plain OpenGL context beside it, then times
 * frames handed over as callbacks. BenchGlPrepare comes first, since it starts the system and
 * selects the backend that BenchGlOpenDevice builds its window, display and device on.
 * BenchGlFrames repeats one callback, while BenchGlAlternate runs two by turns and turns their
 * summed times into counters. Set-up failures come back as text or a result code; frame failures
 * go into the benchmark state.
 */
#include "bench/BenchGlSupport.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "core/errors/ResultCodes.h"
#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "platform/d3d9/D3D9Backend.h"

namespace {

LRESULT BenchGlIgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

// A variable set to the empty string counts as unset.
bool BenchGlSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

double BenchClockSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

#if defined(VORNA_HAVE_GL)
// The shader is returned even when it does not compile, so the caller deletes it either way and
// learns of the failure from *error, which success leaves untouched.
GLuint BenchGlCompile(GLenum kind, const char* source, std::string* error) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    char log[512] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    *error = std::string("shader: ") + log;
  }
  return shader;
}
#endif

}  // namespace

std::string BenchGlPrepare(bool waylandToo) {
  if (!BenchGlSet("DISPLAY") && !(waylandToo && BenchGlSet("WAYLAND_DISPLAY"))) return "no display (set DISPLAY)";
  if (!XxxD3DBackendBuilt(EXxxD3DBackend::OpenGL)) return "the OpenGL backend is not built in";
  static const bool initialised = [] {
    XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH);
    XxxInitMemoryControls();
    return true;
  }();
  (void)initialised;
  // Starts as Null so that the check below also refuses a choice that succeeds but settles on
  // another backend.
  EXxxD3DBackend backend = EXxxD3DBackend::Null;
  if (!XxxChooseD3DBackend("opengl", &backend) || backend != EXxxD3DBackend::OpenGL) {
    return "the OpenGL backend cannot be chosen";
  }
  return {};
}

DWORD BenchGlOpenDevice(int width, int height, bool lockable, SBenchGlDevice* pSide) {
  XxxSetD3DWindowsHidden(true);
  pSide->hWindow = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, width, height}, BenchGlIgnoreMessages);
  SW3DisplaySettings settings{};
  // From here each step runs only while result is XXX_OK, so the first failure's code reaches the
  // caller.
  DWORD result = pSide->hWindow == nullptr ? XXX_E_OUTOFMEMORY : pSide->Display.Init(TRUE);
  if (result == XXX_OK) result = pSide->Display.FillPresentParams(width, height, 32, TRUE, pSide->hWindow, &settings);
  // The flags are changed between FillPresentParams, which is handed these settings, and
  // CreateDevice, which reads them.
  settings.dwFlags &= ~W3_DISPLAY_VSYNC;
  if (lockable) settings.dwFlags |= W3_DISPLAY_LOCKABLE;
  if (result == XXX_OK) result = pSide->Display.CreateDevice(&settings, &pSide->pDevice);
  return result;
}

double BenchProcessSeconds() { return BenchClockSeconds(CLOCK_PROCESS_CPUTIME_ID); }

double BenchThreadSeconds() { return BenchClockSeconds(CLOCK_THREAD_CPUTIME_ID); }

// Both ends are inclusive: first 10 and side 4 give rows and columns 10 to 13 and 16 cells. The
// spans are indexed from the area's own first row, so side must not exceed the rows aiSpans holds.
void BenchSquareArea(CMap* map, LONG first, LONG side, CVisibleArea* area) {
  area->pMap = map;
  area->iFirstRow = first;
  area->iLastRow = first + side - 1;
  area->iFirstX = first;
  area->iLastX = first + side - 1;
  area->dwCellTotal = static_cast<DWORD>(side * side);
  for (LONG i = 0; i < side; ++i) {
    area->aiSpans[i][0] = first;
    area->aiSpans[i][1] = first + side - 1;
  }
}

DWORD BenchFinishedFrame(CW3Device* device, D3DCOLOR clear, const std::function<DWORD()>& draw) {
  DWORD result = device->BeginFrame(clear, nullptr, nullptr);
  if (XxxSucceeded(result)) result = draw();
  if (XxxSucceeded(result)) result = device->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
#if defined(VORNA_HAVE_GL)
  // Blocks until the GL commands are complete, so a caller's timing covers the drawing itself and
  // not just its queueing.
  if (XxxSucceeded(result)) glFinish();
#endif
  return result;
}

bool BenchGlFrames(benchmark::State& state, const std::function<DWORD()>& frame) {
  for (auto _ : state) {
    if (XxxFailed(frame())) {
      state.SkipWithError("a frame failed");
      return false;
    }
  }
  return true;
}

bool BenchGlAlternate(benchmark::State& state, const char* name, const std::function<void()>& plainFrame,
                      const std::function<DWORD()>& engineFrame) {
  using Clock = std::chrono::steady_clock;
  Clock::duration plainTime{};
  Clock::duration engineTime{};
  double plainCpu = 0.0;
  double engineCpu = 0.0;
  DWORD result = XXX_OK;
  for (auto _ : state) {
    const double cpuStart = BenchProcessSeconds();
    const Clock::time_point start = Clock::now();
    plainFrame();
    const Clock::time_point middle = Clock::now();
    // Read after the wall clock, so this call's cost falls in the engine's wall time and not in
    // the plain loop's.
    const double cpuMiddle = BenchProcessSeconds();
    result = engineFrame();
    engineTime += Clock::now() - middle;
    plainTime += middle - start;
    engineCpu += BenchProcessSeconds() - cpuMiddle;
    plainCpu += cpuMiddle - cpuStart;
    if (result != XXX_OK) break;
  }
  const std::string engine(name);
  if (result != XXX_OK) {
    state.SkipWithError(("the " + engine + " frame failed").c_str());
    return false;
  }
  const double frames = static_cast<double>(state.iterations());
  const double plainSeconds = std::chrono::duration<double>(plainTime).count();
  const double engineSeconds = std::chrono::duration<double>(engineTime).count();
  // Without a frame or any plain time the averages and the ratio would divide by zero, so no
  // counters are set.
  if (frames == 0.0 || plainSeconds <= 0.0) return true;
  // For example, 100 frames taking 0.5 s plain and 1 s in the engine give 5 ms, 10 ms and a ratio
  // of 2.
  state.counters["plain_ms"] = plainSeconds * 1000.0 / frames;
  state.counters[engine + "_ms"] = engineSeconds * 1000.0 / frames;
  state.counters[engine + "_over_plain"] = engineSeconds / plainSeconds;
  state.counters["plain_cpu_ms"] = plainCpu * 1000.0 / frames;
  state.counters[engine + "_cpu_ms"] = engineCpu * 1000.0 / frames;
  return true;
}

#if defined(VORNA_HAVE_GL)

GLuint BenchGlProgram(const char* vertexShader, const char* fragmentShader, std::string* error) {
  std::string why;
  const GLuint vs = BenchGlCompile(GL_VERTEX_SHADER, vertexShader, &why);
  const GLuint fs = BenchGlCompile(GL_FRAGMENT_SHADER, fragmentShader, &why);
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // An attached shader is only marked here; GL frees it once the program is deleted.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  // A compile error is preferred to the link result, because a shader that did not compile also
  // makes the link fail.
  if (!why.empty() || linked != GL_TRUE) {
    *error = why.empty() ? "the program does not link" : why;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

bool BenchGlOpenPlain(const char* title, int width, int height, const char* vertexShader, const char* fragmentShader,
                      SBenchGlPlain* pPlain) {
  // SDL applies these attributes when it creates the window and context, so they must be set
  // before both.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  pPlain->pWindow = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (pPlain->pWindow != nullptr) pPlain->Context = SDL_GL_CreateContext(pPlain->pWindow);
  // With no window the context keeps its initial null, so this one test covers both failures,
  // provided pPlain is passed in fresh.
  if (pPlain->Context == nullptr) {
    pPlain->strError = std::string("no GL 3.3 context: ") + SDL_GetError();
    return false;
  }
  SDL_GL_MakeCurrent(pPlain->pWindow, pPlain->Context);
  // The swap interval belongs to the current context, so this must follow SDL_GL_MakeCurrent, as
  // must the shader compilation.
  SDL_GL_SetSwapInterval(0);
  pPlain->uProgram = BenchGlProgram(vertexShader, fragmentShader, &pPlain->strError);
  if (pPlain->uProgram == 0) return false;
  glUseProgram(pPlain->uProgram);
  return true;
}

#endif  // VORNA_HAVE_GL
