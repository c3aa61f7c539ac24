#include "bench/BenchGlSupport.h"

#include <cstdlib>
#include <ctime>

#include "core/errors/ResultCodes.h"
#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "platform/d3d9/D3D9Backend.h"

namespace {

LRESULT BenchGlIgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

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
  EXxxD3DBackend backend = EXxxD3DBackend::Null;
  if (!XxxChooseD3DBackend("opengl", &backend) || backend != EXxxD3DBackend::OpenGL) {
    return "the OpenGL backend cannot be chosen";
  }
  return {};
}

DWORD BenchGlOpenDevice(int width, int height, bool lockable, HWND* window, CW3Display* display,
                        CW3Device** device) {
  XxxSetD3DWindowsHidden(true);
  *window = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, width, height}, BenchGlIgnoreMessages);
  SW3DisplaySettings settings{};
  DWORD result = *window == nullptr ? XXX_E_OUTOFMEMORY : display->Init(TRUE);
  if (result == XXX_OK) result = display->FillPresentParams(width, height, 32, TRUE, *window, &settings);
  settings.dwFlags &= ~W3_DISPLAY_VSYNC;
  if (lockable) settings.dwFlags |= W3_DISPLAY_LOCKABLE;
  if (result == XXX_OK) result = display->CreateDevice(&settings, device);
  return result;
}

double BenchProcessSeconds() { return BenchClockSeconds(CLOCK_PROCESS_CPUTIME_ID); }

double BenchThreadSeconds() { return BenchClockSeconds(CLOCK_THREAD_CPUTIME_ID); }

#if defined(VORNA_HAVE_GL)

std::string BenchGlOpenWindow(const char* title, int width, int height, SDL_Window** window,
                              SDL_GLContext* context) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  *window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (*window != nullptr) *context = SDL_GL_CreateContext(*window);
  if (*context == nullptr) return std::string("no GL 3.3 context: ") + SDL_GetError();
  SDL_GL_MakeCurrent(*window, *context);
  SDL_GL_SetSwapInterval(0);
  return {};
}

std::string BenchGlLinkProgram(const char* vertexShader, const char* fragmentShader, GLuint* program) {
  std::string error;
  const GLuint vs = BenchGlCompile(GL_VERTEX_SHADER, vertexShader, &error);
  const GLuint fs = BenchGlCompile(GL_FRAGMENT_SHADER, fragmentShader, &error);
  *program = glCreateProgram();
  glAttachShader(*program, vs);
  glAttachShader(*program, fs);
  glLinkProgram(*program);
  GLint linked = GL_FALSE;
  glGetProgramiv(*program, GL_LINK_STATUS, &linked);
  if (!error.empty()) return error;
  if (linked != GL_TRUE) return "the program does not link";
  return {};
}

#endif  // VORNA_HAVE_GL
