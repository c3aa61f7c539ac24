// The desktop presenter's cost on the records' changes and on a presented
// frame, under a display (Xvfb and Mesa's software OpenGL):
//
//   DISPLAY=:38 LIBGL_ALWAYS_SOFTWARE=1 taskset -c 2-14 build/release/bench/DesktopRecordBench
//
// BM_ShownAgainstHeadless: 1,000 changes (SetWindowTextA on an edit and
// CB_SETCURSEL on a combo box of 20 items, by turns) on records the
// presenter shows as native controls, then the same 1,000 on the same
// records with the presenter's watcher taken off (the records alone, as
// without a display), each timed in turn so that the load of a shared
// machine falls on both alike; shown_over_headless is the first's time over
// the second's. The shown side ends with one pump of the toolkit (what the
// user sees drawn), counted in its time and given alone as pump_ms.
//
// BM_CanvasAgainstSdl: a cleared 1280 x 1024 frame presented through a
// wxGLCanvas (the shared 3.3 core context) against the same cleared frame
// presented in an SDL window with its own 3.3 core context, as the
// OpenGL backend presents without the presenter, in blocks of 20 frames
// by turns (the other side's window hidden); canvas_over_sdl is the
// canvas's time over SDL's.
//
// BM_DeviceCanvasAgainstSdl: the same through the OpenGL device, as the
// editor's views present: a device made while the presenter is its host
// clears an additional swap chain of 1280 x 1024 and presents it into a
// record's canvas, against a device made without the host clearing the
// same swap chain and presenting it in the SDL window the backend makes
// for it; blocks of 20 frames by turns, device_canvas_over_sdl the
// canvas's time over SDL's. Without a display the benchmarks are skipped
// with the reason.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/gl/D3D9Gl.h"
#include "platform/d3d9/gl/D3D9GlHost.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxDesktop.h"
#include "platform/wx/WxGlCanvas.h"
#include "platform/wx/WxWindows.h"

namespace {

using SClock = std::chrono::steady_clock;

bool HaveDisplay(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') {
    state.SkipWithError("no X display (DISPLAY is not set)");
    return false;
  }
  if (!XxxStartDesktop(0, nullptr)) {
    state.SkipWithError("the presenter could not open the display");
    return false;
  }
  return true;
}

void Settle(int rounds) {
  for (int round = 0; round < rounds; ++round) {
    XxxTestPumpMessages();
    XxxRunPumpWait(5);
  }
}

double Changes(HWND edit, HWND combo, int round) {
  char text[32];
  const SClock::time_point start = SClock::now();
  for (int i = 0; i < 500; ++i) {
    std::snprintf(text, sizeof text, "Value %d", round * 1000 + i);
    SetWindowTextA(edit, text);
    SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>((round + i) % 20), 0);
  }
  return std::chrono::duration<double>(SClock::now() - start).count();
}

void BM_ShownAgainstHeadless(benchmark::State& state) {
  if (!HaveDisplay(state)) return;
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProcA;
  cls.lpszClassName = "DesktopBenchPage";
  RegisterClassA(&cls);
  HWND page = CreateWindowExA(0, "DesktopBenchPage", "Properties", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100,
                              400, 300, nullptr, nullptr, nullptr, nullptr);
  HWND edit = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 200, 24, page, nullptr,
                              nullptr, nullptr);
  HWND combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 10, 50, 200, 200, page,
                               nullptr, nullptr, nullptr);
  for (int i = 0; i < 20; ++i) {
    const std::string item = "Item " + std::to_string(i);
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
  Settle(20);
  double shown = 0.0;
  double pumped = 0.0;
  double headless = 0.0;
  int round = 0;
  for (auto _ : state) {
    shown += Changes(edit, combo, round++);
    const SClock::time_point start = SClock::now();
    XxxRunPumpHook();
    pumped += std::chrono::duration<double>(SClock::now() - start).count();
    XxxSetRecordWatcher(nullptr, nullptr);
    headless += Changes(edit, combo, round++);
    XxxSetRecordWatcher(XxxWxWatchRecord, nullptr);
  }
  state.counters["shown_ms"] = shown * 1000.0 / static_cast<double>(state.iterations());
  state.counters["headless_ms"] = headless * 1000.0 / static_cast<double>(state.iterations());
  state.counters["pump_ms"] = pumped * 1000.0 / static_cast<double>(state.iterations());
  state.counters["shown_over_headless"] = headless > 0.0 ? (shown + pumped) / headless : 0.0;
  DestroyWindow(page);
  Settle(2);
  XxxStopDesktop();
}
BENCHMARK(BM_ShownAgainstHeadless)->Unit(benchmark::kMillisecond)->Iterations(30);

// OpenGL's own calls.
struct SGl {
  void (*clearColor)(float, float, float, float) = nullptr;
  void (*clear)(unsigned) = nullptr;
  void (*viewport)(int, int, int, int) = nullptr;
  void (*finish)() = nullptr;
  bool Load() {
    clearColor = reinterpret_cast<decltype(clearColor)>(SDL_GL_GetProcAddress("glClearColor"));
    clear = reinterpret_cast<decltype(clear)>(SDL_GL_GetProcAddress("glClear"));
    viewport = reinterpret_cast<decltype(viewport)>(SDL_GL_GetProcAddress("glViewport"));
    finish = reinterpret_cast<decltype(finish)>(SDL_GL_GetProcAddress("glFinish"));
    return clearColor != nullptr && clear != nullptr && viewport != nullptr && finish != nullptr;
  }
};

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;
constexpr int kBlock = 20;  // frames of one side in a row

void Clear(const SGl& gl, int frame) {
  gl.viewport(0, 0, kWidth, kHeight);
  gl.clearColor((frame & 1) != 0 ? 1.0f : 0.0f, 0.2f, 0.4f, 1.0f);
  gl.clear(0x4000 | 0x100 | 0x400);  // colour, depth and stencil
}

void BM_CanvasAgainstSdl(benchmark::State& state) {
  if (!HaveDisplay(state)) return;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("SDL's video did not start");
    XxxStopDesktop();
    return;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_Window* window = SDL_CreateWindow("plain", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
  SDL_GLContext context = window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
  SDL_GL_SetSwapInterval(0);
  // The canvas: a frame record holding one record of a class marked as an
  // OpenGL surface.
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProcA;
  cls.lpszClassName = "DesktopBenchFrame";
  RegisterClassA(&cls);
  cls.lpszClassName = "DesktopBenchView";
  RegisterClassA(&cls);
  XxxMarkGlSurfaceClass("DesktopBenchView", true);
  HWND frame = CreateWindowExA(0, "DesktopBenchFrame", "View", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                               nullptr, nullptr, nullptr);
  HWND view = CreateWindowExA(0, "DesktopBenchView", "", WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight, frame, nullptr,
                              nullptr, nullptr);
  for (int round = 0; round < 200 && !XxxWxGlMakeCurrent(view); ++round) Settle(1);
  SGl gl;
  if (context == nullptr || !XxxWxGlMakeCurrent(view) || !gl.Load()) {
    state.SkipWithError("no OpenGL 3.3 core context on the canvas or in SDL's window");
  } else {
    double canvas = 0.0;
    double plain = 0.0;
    int frameNumber = 0;
    // (The two windows fill the same screen: each side draws its block of
    // frames while the other's window is hidden, so that neither is
    // covered; the showing and hiding lies outside the times.)
    for (auto _ : state) {
      SDL_HideWindow(window);
      ShowWindow(frame, SW_SHOW);
      for (int round = 0; round < 200 && !XxxWxGlMakeCurrent(view); ++round) Settle(1);
      Settle(2);
      SClock::time_point start = SClock::now();
      for (int i = 0; i < kBlock; ++i) {
        XxxWxGlMakeCurrent(view);
        Clear(gl, frameNumber++);
        XxxWxGlSwap(view);
        gl.finish();
      }
      canvas += std::chrono::duration<double>(SClock::now() - start).count();
      ShowWindow(frame, SW_HIDE);
      SDL_ShowWindow(window);
      Settle(2);
      SDL_PumpEvents();
      start = SClock::now();
      for (int i = 0; i < kBlock; ++i) {
        SDL_GL_MakeCurrent(window, context);
        Clear(gl, frameNumber++);
        SDL_GL_SwapWindow(window);
        gl.finish();
      }
      plain += std::chrono::duration<double>(SClock::now() - start).count();
      SDL_PumpEvents();
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["canvas_ms"] = canvas * 1000.0 / frames;
    state.counters["sdl_ms"] = plain * 1000.0 / frames;
    state.counters["canvas_over_sdl"] = plain > 0.0 ? canvas / plain : 0.0;
  }
  DestroyWindow(frame);
  XxxMarkGlSurfaceClass("DesktopBenchView", false);
  if (context != nullptr) SDL_GL_DeleteContext(context);
  if (window != nullptr) SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  Settle(2);
  XxxStopDesktop();
}
BENCHMARK(BM_CanvasAgainstSdl)->Unit(benchmark::kMillisecond)->Iterations(20);

D3DPRESENT_PARAMETERS BenchPresentation(HWND window) {
  D3DPRESENT_PARAMETERS p;
  std::memset(&p, 0, sizeof p);
  p.BackBufferWidth = kWidth;
  p.BackBufferHeight = kHeight;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.Windowed = TRUE;
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  p.hDeviceWindow = window;
  return p;
}

void BM_DeviceCanvasAgainstSdl(benchmark::State& state) {
  if (!HaveDisplay(state)) return;
  XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  WNDCLASSA cls{};
  cls.lpfnWndProc = DefWindowProcA;
  cls.lpszClassName = "DesktopBenchFrame";
  RegisterClassA(&cls);
  cls.lpszClassName = "DesktopBenchView";
  RegisterClassA(&cls);
  cls.lpszClassName = "DesktopBenchSdl";
  RegisterClassA(&cls);
  XxxMarkGlSurfaceClass("DesktopBenchView", true);
  HWND frame = CreateWindowExA(0, "DesktopBenchFrame", "View", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                               nullptr, nullptr, nullptr);
  HWND view = CreateWindowExA(0, "DesktopBenchView", "", WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight, frame, nullptr,
                              nullptr, nullptr);
  for (int round = 0; round < 200 && !XxxWxGlMakeCurrent(view); ++round) Settle(1);
  // The SDL side: a device made without the host, in a window of its own
  // (its record hidden while the canvas draws).
  HWND sdlRecord = CreateWindowExA(0, "DesktopBenchSdl", "", WS_POPUP, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                   nullptr, nullptr);
  IDirect3DDevice9* hosted = nullptr;
  IDirect3DDevice9* plain = nullptr;
  IDirect3DSwapChain9* chain = nullptr;
  IDirect3DSwapChain9* sdlChain = nullptr;
  if (d3d != nullptr) {
    IXxxGlHost* host = XxxGetGlHost();
    XxxSetGlHost(nullptr);
    D3DPRESENT_PARAMETERS p = BenchPresentation(sdlRecord);
    if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, sdlRecord, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &plain) != D3D_OK) {
      plain = nullptr;
    }
    XxxSetGlHost(host);
    D3DPRESENT_PARAMETERS c = BenchPresentation(sdlRecord);
    c.EnableAutoDepthStencil = FALSE;
    if (plain != nullptr && plain->CreateAdditionalSwapChain(&c, &sdlChain) != D3D_OK) sdlChain = nullptr;
    p = BenchPresentation(frame);
    if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, frame, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &hosted) != D3D_OK) {
      hosted = nullptr;
    }
    c = BenchPresentation(view);
    c.EnableAutoDepthStencil = FALSE;
    if (hosted != nullptr && hosted->CreateAdditionalSwapChain(&c, &chain) != D3D_OK) chain = nullptr;
  }
  SGl gl;
  if (sdlChain == nullptr || chain == nullptr || !gl.Load()) {
    state.SkipWithError("no OpenGL device on the canvas or in SDL's window");
  } else {
    IDirect3DSurface9* back = nullptr;
    chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    hosted->SetRenderTarget(0, back);
    back->Release();
    sdlChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back);
    plain->SetRenderTarget(0, back);
    back->Release();
    const RECT first{0, 0, kWidth, kHeight};
    sdlChain->Present(&first, &first, nullptr, nullptr, 0);
    // The SDL window the backend made for the swap chain (not the device's
    // own, which stays hidden): hidden while the canvas draws.
    SDL_Window* chainWindow = nullptr;
    for (Uint32 id = 1; id < 256 && chainWindow == nullptr; ++id) {
      SDL_Window* found = SDL_GetWindowFromID(id);
      if (found != nullptr && id != XxxGlDeviceWindowId(plain)) chainWindow = found;
    }
    double canvas = 0.0;
    double sdl = 0.0;
    int frameNumber = 0;
    const RECT whole{0, 0, kWidth, kHeight};
    for (auto _ : state) {
      if (chainWindow != nullptr) SDL_HideWindow(chainWindow);
      ShowWindow(frame, SW_SHOW);
      Settle(2);
      SClock::time_point start = SClock::now();
      for (int i = 0; i < kBlock; ++i) {
        const D3DCOLOR colour = (frameNumber++ & 1) != 0 ? 0xFFFF3366u : 0xFF003366u;
        hosted->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
        chain->Present(&whole, &whole, nullptr, nullptr, 0);
        gl.finish();
      }
      canvas += std::chrono::duration<double>(SClock::now() - start).count();
      ShowWindow(frame, SW_HIDE);
      if (chainWindow != nullptr) SDL_ShowWindow(chainWindow);
      Settle(2);
      SDL_PumpEvents();
      start = SClock::now();
      for (int i = 0; i < kBlock; ++i) {
        const D3DCOLOR colour = (frameNumber++ & 1) != 0 ? 0xFFFF3366u : 0xFF003366u;
        plain->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0);
        sdlChain->Present(&whole, &whole, nullptr, nullptr, 0);
        gl.finish();
      }
      sdl += std::chrono::duration<double>(SClock::now() - start).count();
      SDL_PumpEvents();
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["device_canvas_ms"] = canvas * 1000.0 / frames;
    state.counters["device_sdl_ms"] = sdl * 1000.0 / frames;
    state.counters["device_canvas_over_sdl"] = sdl > 0.0 ? canvas / sdl : 0.0;
    if (chainWindow == nullptr) state.SkipWithError("the swap chain's SDL window was not found (it would cover the canvas)");
  }
  if (chain != nullptr) chain->Release();
  if (sdlChain != nullptr) sdlChain->Release();
  if (hosted != nullptr) hosted->Release();
  if (plain != nullptr) plain->Release();
  if (d3d != nullptr) d3d->Release();
  XxxSetD3DBackend(EXxxD3DBackend::Null);
  DestroyWindow(sdlRecord);
  DestroyWindow(frame);
  XxxMarkGlSurfaceClass("DesktopBenchView", false);
  Settle(2);
  XxxStopDesktop();
}
BENCHMARK(BM_DeviceCanvasAgainstSdl)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
