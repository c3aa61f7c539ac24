// The editor's 3-D view of the sample skirmish's map at 1280 x 1024 with
// the grid on, its forced frame (the scene, the overlays, the read-outs and
// the present of its swap chain into the view's window) on the OpenGL
// backend, against the game's world frame of the same map through the
// GUI's frame as WorldFrameBench draws it, from the same camera, side by
// side in one run: every iteration draws one frame of each, each presented
// and finished (glFinish) before the next.
//
//   DISPLAY=:99 LIBGL_ALWAYS_SOFTWARE=1 build/release/bench/EditorViewFrameBench
//
// The editor runs in this process on the window records (the editor's
// build of the shared code); the game's frame is drawn by
// EditorViewFramePeer, a build of the game's code this benchmark starts and
// drives one frame at a time over a pipe (bench/EditorViewFramePeer.cpp),
// after handing it the view's camera (the game camera over the map's
// middle). The editor shows the scenario as its file places it, the game
// the skirmish played to frame 1,400.
//
// Counters: "editor_ms" and "world_ms", the milliseconds a frame of each,
// "editor_over_world", their ratio (the goal: at most 1.3), and the
// terrain's visible cells of each ("editor_cells", "world_cells"). Without a
// display, the OpenGL backend or the built data the benchmark is skipped
// with the reason.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/EditorBenchSession.h"
#include "bench/EditorViewFrameWire.h"
#include "editor/main/EditorProgramShell.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorSettings.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorStartup.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "engine/camera/W3Camera.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/WorldRenderer.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/win32/Win32CommonDialogs.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32Windows.h"

#if defined(VORNA_HAVE_GL)
#include <epoxy/gl.h>
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

DWORD g_dwNow = 100000;

int AnswerBox(void*, HWND, LPCSTR, LPCSTR, UINT type) { return (type & 0xF) == MB_YESNOCANCEL ? IDNO : IDOK; }

SXxxCommonDialogAnswer AnswerDialog(void*, EXxxCommonDialog, const OPENFILENAMEA*, const CHOOSECOLORA*) {
  return SXxxCommonDialogAnswer{};
}

void Finish() {
#if defined(VORNA_HAVE_GL)
  glFinish();
#endif
}

// The game's side: the peer program over two pipes.
class CWorldPeer {
 public:
  ~CWorldPeer() {
    if (to_ >= 0) {
      const char quit = 'q';
      (void)!write(to_, &quit, 1);
      close(to_);
    }
    if (from_ >= 0) close(from_);
    if (pid_ > 0) {
      int status = 0;
      for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(50000);
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
  }
  // Starts the peer and waits until it shows the skirmish; false with the
  // reason in error.
  bool Start() {
    // A peer that ended answers the next write with an error, not a signal.
    signal(SIGPIPE, SIG_IGN);
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return Fail("no pipes");
    pid_ = fork();
    if (pid_ < 0) return Fail("no fork");
    if (pid_ == 0) {
      dup2(down[0], 0);
      dup2(up[1], 1);
      close(down[0]);
      close(down[1]);
      close(up[0]);
      close(up[1]);
      execl(VORNA_BENCH_PEER, VORNA_BENCH_PEER, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(down[0]);
    close(up[1]);
    to_ = down[1];
    from_ = up[0];
    char answer = 0;
    if (!Read(&answer, 1) || answer != 'r') return Fail("the game's side could not show the skirmish (see above)");
    return true;
  }
  bool SetCamera(const SEditorBenchCamera& camera) {
    const char command = 'c';
    char answer = 0;
    return Write(&command, 1) && Write(&camera, sizeof(camera)) && Read(&answer, 1) && answer == 'k';
  }
  // One frame drawn and finished by the peer: its milliseconds, or a
  // negative value when it did not answer.
  double Frame() {
    const char command = 'f';
    char answer = 0;
    double figures[2] = {-1.0, 0.0};
    if (!Write(&command, 1) || !Read(&answer, 1) || answer != 'd' || !Read(figures, sizeof(figures))) return -1.0;
    visibleCells = figures[1];
    return figures[0];
  }
  // The terrain's visible cells of the last frame.
  double visibleCells = 0.0;
  std::string error;

 private:
  bool Fail(const char* why) {
    error = why;
    return false;
  }
  bool Read(void* data, std::size_t size) {
    auto* at = static_cast<char*>(data);
    while (size > 0) {
      const ssize_t got = read(from_, at, size);
      if (got <= 0) return false;
      at += got;
      size -= static_cast<std::size_t>(got);
    }
    return true;
  }
  bool Write(const void* data, std::size_t size) {
    const auto* at = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t put = write(to_, at, size);
      if (put <= 0) return false;
      at += put;
      size -= static_cast<std::size_t>(put);
    }
    return true;
  }
  pid_t pid_ = -1;
  int to_ = -1;
  int from_ = -1;
};

// The editor up in this process on the OpenGL backend (its windows hidden)
// with the sample skirmish open in a 1280 x 1024 view.
struct SEditorSide {
  std::string folder;
  std::string error;
  CEditorView* view = nullptr;
  bool started = false;

  SEditorSide() {
    folder = StartEditorBenchHome("vorna-edview-bench");
    RegSetMachineWritable(FALSE);
    EditorSettingsDefaults();
    XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
    XxxSetD3DWindowsHidden(true);
    XxxSetHeadlessScreenSize(kWidth, kHeight);
    XxxSetTickCountSource([] { return g_dwNow; });
    XxxSetMessageBoxAnswerer(AnswerBox, nullptr);
    XxxSetCommonDialogAnswerer(AnswerDialog, nullptr);
    SetEditorDataFolderArgument(VORNA_BENCH_DATA_FOLDER);
    InstallEditorProgramShell();
    const std::string skirmish = std::string(VORNA_BENCH_DATA_STAGE) + "/Scenarios/Skirmish.scn";
    if (!fs::exists(skirmish)) {
      error = "no " + skirmish + " (build vorna_data)";
      return;
    }
    g_bEditorAppActive = true;
    started = true;
    if (!EditorStartup(nullptr, "")) {
      error = "the editor did not start";
      return;
    }
    Pump();
    if (EditorOpenScenario(skirmish.c_str()) != 0 || g_pActiveDocument == nullptr ||
        (view = g_pActiveDocument->GetView()) == nullptr) {
      error = "the editor could not open " + skirmish;
      view = nullptr;
      return;
    }
    MoveWindow(view->GetWindow(), 0, 0, kWidth, kHeight, TRUE);
    view->SetStateFlags(view->StateFlags() | kViewActive);
    view->Settings().displayFlags |= kViewShowGrid;
    view->UpdateViewport();
  }
  ~SEditorSide() {
    EndEditorBench(started, folder);
  }
  static void Pump() { PumpEditorBench(g_dwNow); }
  double Frame() {
    g_dwNow += 33;
    const auto start = Clock::now();
    if (view->Render(true) != XXX_OK) return -1.0;
    Finish();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
};

void BM_EditorViewFrameAgainstWorld(benchmark::State& state) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    state.SkipWithError("no display (set DISPLAY)");
    return;
  }
  if (!XxxD3DBackendBuilt(EXxxD3DBackend::OpenGL)) {
    state.SkipWithError("the OpenGL backend is not built in");
    return;
  }
  // The game's side first: it plays the skirmish to its frame.
  CWorldPeer world;
  if (!world.Start()) {
    state.SkipWithError(world.error.c_str());
    return;
  }
  SEditorSide editor;
  if (!editor.error.empty()) {
    state.SkipWithError(editor.error.c_str());
    return;
  }
  // One frame first: the textures and programs are made on first use.
  if (editor.Frame() < 0.0) {
    state.SkipWithError("the view's frame failed");
    return;
  }
  if (!world.SetCamera(EditorBenchCameraOf(editor.view->Camera())) || world.Frame() < 0.0) {
    state.SkipWithError("the game's side stopped answering");
    return;
  }
  const RECT& viewport = editor.view->Viewport();
  double editorMs = 0.0, worldMs = 0.0;
  for (auto _ : state) {
    const double e = editor.Frame();
    const double w = world.Frame();
    if (e < 0.0 || w < 0.0) {
      state.SkipWithError("a frame failed");
      return;
    }
    editorMs += e;
    worldMs += w;
  }
  const auto frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["editor_ms"] = editorMs / frames;
  state.counters["world_ms"] = worldMs / frames;
  state.counters["editor_over_world"] = worldMs > 0.0 ? editorMs / worldMs : 0.0;
  const CWorldRenderer* renderer = editor.view->GetRenderer();
  const CTerrainRenderer* terrain = renderer != nullptr ? renderer->GetTerrain() : nullptr;
  state.counters["editor_cells"] = terrain != nullptr ? static_cast<double>(terrain->GetVisibleCellCount()) : 0.0;
  state.counters["world_cells"] = world.visibleCells;
  state.counters["viewport_width"] = static_cast<double>(viewport.right - viewport.left);
  state.counters["viewport_height"] = static_cast<double>(viewport.bottom - viewport.top);
}
BENCHMARK(BM_EditorViewFrameAgainstWorld)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
