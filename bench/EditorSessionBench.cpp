// The editor opening a scenario as a user starts it, headless: the editor
// started in this process on the window records with the recording 3-D
// device (nothing drawn on a screen; the frame's work up to the device's
// calls is all there), a home and configuration folder of its own and an
// injected clock that steps 33 ms a frame.
//
//   build/release/EditorSessionBench
//
// BM_CinderFordSession opens the sample scenario Cinder Ford (the data
// stage's "Scenarios/CinderFord.scn") through EditorOpenScenario and draws
// the argument's count of forced view frames; it reports the open (with its
// first frame) and the mean frame in milliseconds.
//
// The rest run on a 256 x 256 scenario with 2,000 placed entities, written
// by the scenario description's builder and the landed SaveScenarioPackage
// from a description the benchmark makes:
//   BM_OpenAgainstGame   EditorOpenScenario (package, chunks, world,
//                        resources, the first forced frame) against the
//                        game's CScenario::LoadFromFile of the same file and
//                        a world renderer made for its first map drawing its
//                        first frame; goal at most 2 times.
//   BM_SaveAgainstLanded CEditorDocument::Save of the opened scenario
//                        against SaveScenarioPackage of the same document;
//                        goal at most 1.5 times.
//   BM_FrameAgainstWorld the view's forced frame against the world frame's
//                        steps (visible area, entity walk, environment,
//                        the renderer's draw, between the device's begin and
//                        end) on the same map, renderer and camera; goal at
//                        most 1.3 times.
// Each draws one of each in turn and reports both and their ratio, so that
// a loaded machine weighs on both alike. A start that fails (the built data
// folder missing) skips with its reason.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/EditorBenchSession.h"
#include "editor/data/EditorScenarioFile.h"
#include "editor/main/EditorProgramShell.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorSettings.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorStartup.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "engine/camera/W3Camera.h"
#include "engine/device/W3Device.h"
#include "engine/world/VisibleViewRegion.h"
#include "engine/world/WorldDrawTypes.h"
#include "engine/world/WorldRenderer.h"
#include "game/interface/WorldFrame.h"
#include "gamedata/tables/GameData.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/win32/Win32CommonDialogs.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Registry.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"
#include "world/map/VisibleArea.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioDescription.h"
#include "world/scenario/ScenarioPackage.h"
#include "world/visual/W3EntityControl.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSide = 256;
constexpr int kEntities = 2000;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// The description of the large scenario: two players, one map, the
// entities in a grid of 50 columns and 40 rows, their types taken in turn
// from the sample's units and buildings.
std::string LargeDescription() {
  std::string text =
      "name Bench\nauthor Vorna team\ndescription Generated.\nplayers 2\nmap 256 256 1 Meadow\n"
      "hill 64 64 20 3.0\nhill 180 150 30 4.0\nwater 100 200 140 220 0.0\n"
      "start 0 10 10 1\nstart 1 240 240 1\nplayer 0 2 100 0\nplayer 1 3 100 1 Bench\nforce 0 0\nforce 1 1\n";
  static const int kTypes[] = {12, 22, 1013, 1014, 1018};
  for (int i = 0; i < kEntities; ++i) {
    const int x = 8 + (i % 50) * 5;
    const int y = 6 + (i / 50) * 6;
    text += "unit " + std::to_string(kTypes[i % 5]) + " " + std::to_string(i % 2) + " " + std::to_string(x) + " " +
            std::to_string(y) + " " + std::to_string((i * 37) % 360) + "\n";
  }
  text += "quickname 1033 Bench\n";
  return text;
}

int AnswerBox(void*, HWND, LPCSTR, LPCSTR, UINT type) { return (type & 0xF) == MB_YESNOCANCEL ? IDNO : IDOK; }

std::string g_strSaveAnswer;

SXxxCommonDialogAnswer AnswerDialog(void*, EXxxCommonDialog kind, const OPENFILENAMEA*, const CHOOSECOLORA*) {
  SXxxCommonDialogAnswer answer;
  answer.chosen = kind == EXxxCommonDialog::Save && !g_strSaveAnswer.empty();
  answer.path = g_strSaveAnswer;
  return answer;
}

DWORD g_dwNow = 100000;

// The editor up once for the whole run, and the files the benchmarks use.
struct SEditorRun {
  std::string folder;
  std::string cinderFord;
  std::string large;
  std::string editorSaved;
  std::string landedSaved;
  std::string error;

  SEditorRun() {
    folder = StartEditorBenchHome("vorna-edsession-bench");
    unsetenv("DISPLAY");
    RegSetMachineWritable(FALSE);
    EditorSettingsDefaults();
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    XxxSetHeadlessScreenSize(1280, 1024);
    XxxSetTickCountSource([] { return g_dwNow; });
    XxxSetMessageBoxAnswerer(AnswerBox, nullptr);
    XxxSetCommonDialogAnswerer(AnswerDialog, nullptr);
    SetEditorScenarioBackups(0);
    SetEditorDataFolderArgument(VORNA_BENCH_DATA_FOLDER);
    // The program's own answers to the documents' questions (the file
    // dialogs, the trigger text), as the editor's entry installs them.
    InstallEditorProgramShell();
    cinderFord = std::string(VORNA_BENCH_DATA_STAGE) + "/Scenarios/CinderFord.scn";
    large = folder + "/Large.scn";
    editorSaved = folder + "/EditorSaved.scn";
    landedSaved = folder + "/LandedSaved.scn";
    if (!fs::exists(cinderFord)) {
      error = "no " + cinderFord + " (build vorna_data)";
      return;
    }
    {
      CScenario scenario(false);
      std::string problem;
      if (!BuildScenarioFromDescription(LargeDescription().c_str(), scenario, &problem)) {
        error = "the large scenario's description: " + problem;
        return;
      }
      SaveScenarioPackage(scenario, large.c_str());
    }
    g_bEditorAppActive = true;
    if (!EditorStartup(nullptr, "")) {
      error = "the editor did not start";
      return;
    }
    Pump();
  }
  ~SEditorRun() {
    EndEditorBench(error.empty() || EditorMainWindow() != nullptr, folder);
  }
  static void Pump() { PumpEditorBench(g_dwNow); }
  // Opens the file: the view, or null. The open draws the new view's first
  // forced frames itself; one is drawn here only when it drew none.
  static CEditorView* Open(const std::string& path) {
    if (EditorOpenScenario(path.c_str()) != 0 || g_pActiveDocument == nullptr) return nullptr;
    CEditorView* view = g_pActiveDocument->GetView();
    if (view == nullptr) return nullptr;
    view->SetStateFlags(view->StateFlags() | kViewActive);
    if (view->FullFrames() != 0) return view;
    g_dwNow += 33;
    return view->Render(true) == XXX_OK ? view : nullptr;
  }
};

// Made by the first benchmark, ended by main before the program's exit:
// the editor's own function-level objects (made as it opens scenarios)
// would otherwise go before its teardown runs.
SEditorRun* g_pRun = nullptr;

SEditorRun& Run() {
  if (g_pRun == nullptr) g_pRun = new SEditorRun;
  return *g_pRun;
}

// The game's way to the first frame of a scenario's map: the scenario's
// reader, then a world renderer over the game data's files for its first
// map with the ground textures, one frame through the device.
bool GameOpen(const std::string& path, CW3Device* device, CW3Camera& camera) {
  CScenario scenario(false);
  if (XxxFailed(scenario.LoadFromFile(path.c_str(), nullptr, 1033)) || scenario.GetMapCount() == 0) return false;
  CMap* map = scenario.GetMap(0);
  CWorldRenderer renderer(device);
  CWorldFrameFiles files({&g_GameData.m_SeasonSource, g_GameData.m_pRoot});
  renderer.SetResourceSource(&files);
  renderer.SetMap(map);
  if (XxxFailed(renderer.LoadResources(nullptr, 0))) return false;
  CWorldGroundTextures ground(device, &files);
  ground.Install(renderer.GetTerrain());
  WorldFramePrepareMap(*map);
  if (scenario.pEnvironment != nullptr && !scenario.pEnvironment->IsReady()) scenario.pEnvironment->SetupAfterLoad(map);
  camera.SetGroundPosition(static_cast<float>(map->m_iWidth) * 0.5f, static_cast<float>(map->m_iHeight) * 0.5f);
  if (XxxFailed(device->BeginFrame(0xFF000000u, nullptr, nullptr))) return false;
  const RECT port{0, 0, 1024, 768};
  (void)device->SetViewport(&port, 0.0f, 1.0f);
  CVisibleArea area;
  const LONG viewport[4] = {0, 0, 1024, 768};
  ComputeVisibleArea(&area, map, &camera, viewport);
  if (CTerrainRenderer* terrain = renderer.GetTerrain()) terrain->SetVisibleArea(&area);
  SWorldView view;
  if (area.dwCellTotal != 0) {
    view.x0 = static_cast<float>(area.iFirstX);
    view.y0 = static_cast<float>(area.iFirstRow);
    view.x1 = static_cast<float>(area.iLastX + 1);
    view.y1 = static_cast<float>(area.iLastRow + 1);
  }
  renderer.SetCamera(&camera);
  renderer.SetEnvironment(map->UpdateEnvironment(GetTickCount()));
  renderer.Draw(0, view, 0, 0);
  device->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
  if (CTerrainRenderer* terrain = renderer.GetTerrain()) terrain->SetVisibleArea(nullptr);
  renderer.ReleaseResources();
  return true;
}

// The world frame's steps on the view's renderer, map and camera, into the
// view's swap chain and viewport (the recording device clears and presents
// the same surface as the view's frame does).
void WorldFrame(CEditorView& view, CVisibleArea& area) {
  CWorldRenderer* renderer = view.GetRenderer();
  CMap* map = view.GetMap();
  CW3Device* device = renderer->GetDevice();
  RECT client{};
  GetClientRect(view.GetWindow(), &client);
  const RECT& viewport = view.Viewport();
  if (XxxFailed(device->BeginFrame(0xFF000000u, nullptr, view.GetSwapChain()))) return;
  (void)device->SetViewport(&viewport, 0.0f, 1.0f);
  const LONG port[4] = {viewport.left, viewport.top, viewport.right, viewport.bottom};
  ComputeVisibleArea(&area, map, &view.Camera(), port);
  g_W3EntityControl.WalkVisible(ViewRegionFromVisibleArea(area), map->m_eidOwn, 0);
  g_W3EntityControl.Sort();
  if (CTerrainRenderer* terrain = renderer->GetTerrain()) terrain->SetVisibleArea(&area);
  SWorldView shown;
  if (area.dwCellTotal != 0) {
    shown.x0 = static_cast<float>(area.iFirstX);
    shown.y0 = static_cast<float>(area.iFirstRow);
    shown.x1 = static_cast<float>(area.iLastX + 1);
    shown.y1 = static_cast<float>(area.iLastRow + 1);
  }
  renderer->SetCamera(&view.Camera());
  const MapEnvironmentEntry* environment = map->UpdateEnvironment(GetTickCount());
  CMapEnvironment* tracks = map->m_pScenario != nullptr ? map->m_pScenario->pEnvironment : nullptr;
  if (environment != nullptr && tracks != nullptr) tracks->UpdateAll();
  renderer->SetEnvironment(environment);
  renderer->Draw(0, shown, 0, 0);
  RECT source = viewport;
  RECT dest{0, 0, client.right - client.left, client.bottom - client.top};
  device->EndFrame(&source, &dest, view.GetSwapChain(), TRUE, view.GetWindow());
}

void BM_CinderFordSession(benchmark::State& state) {
  SEditorRun& run = Run();
  if (!run.error.empty()) {
    state.SkipWithError(run.error.c_str());
    return;
  }
  const int frames = static_cast<int>(state.range(0));
  double open = 0.0, frame = 0.0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    CEditorView* view = SEditorRun::Open(run.cinderFord);
    const Clock::time_point opened = Clock::now();
    if (view == nullptr) {
      state.SkipWithError("Cinder Ford did not open");
      return;
    }
    for (int i = 0; i < frames; ++i) {
      g_dwNow += 33;
      benchmark::DoNotOptimize(view->Render(true));
    }
    open += Milliseconds(start, opened);
    frame += Milliseconds(opened, Clock::now());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["open_ms"] = open / n;
  state.counters["frame_ms"] = frame / n / frames;
}
BENCHMARK(BM_CinderFordSession)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenAgainstGame(benchmark::State& state) {
  SEditorRun& run = Run();
  if (!run.error.empty()) {
    state.SkipWithError(run.error.c_str());
    return;
  }
  double editor = 0.0, game = 0.0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    CEditorView* view = SEditorRun::Open(run.large);
    const Clock::time_point opened = Clock::now();
    if (view == nullptr) {
      state.SkipWithError("the large scenario did not open in the editor");
      return;
    }
    CW3Camera camera = view->Camera();
    const Clock::time_point gameStart = Clock::now();
    if (!GameOpen(run.large, view->GetRenderer()->GetDevice(), camera)) {
      state.SkipWithError("the large scenario did not open in the game's reader");
      return;
    }
    const Clock::time_point gameDone = Clock::now();
    editor += Milliseconds(start, opened);
    game += Milliseconds(gameStart, gameDone);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["editor_ms"] = editor / n;
  state.counters["game_ms"] = game / n;
  state.counters["ratio"] = game > 0.0 ? editor / game : 0.0;
}
BENCHMARK(BM_OpenAgainstGame)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveAgainstLanded(benchmark::State& state) {
  SEditorRun& run = Run();
  if (!run.error.empty()) {
    state.SkipWithError(run.error.c_str());
    return;
  }
  if (SEditorRun::Open(run.large) == nullptr) {
    state.SkipWithError("the large scenario did not open in the editor");
    return;
  }
  // The document's own file from now on, so that each save is a plain one.
  // The player check offers the scenario's own settings for a scenario
  // whose players own more than a main base: answered Yes.
  g_strSaveAnswer = run.editorSaved;
  if (!g_pActiveDocument->Save(true)) {
    state.SkipWithError("the editor's save as failed");
    return;
  }
  double editor = 0.0, landed = 0.0;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    const bool saved = g_pActiveDocument->Save(false);
    const Clock::time_point middle = Clock::now();
    SaveScenarioPackage(*g_pActiveDocument, run.landedSaved.c_str());
    const Clock::time_point end = Clock::now();
    if (!saved) {
      state.SkipWithError("the editor's save failed");
      return;
    }
    editor += Milliseconds(start, middle);
    landed += Milliseconds(middle, end);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["editor_ms"] = editor / n;
  state.counters["landed_ms"] = landed / n;
  state.counters["ratio"] = landed > 0.0 ? editor / landed : 0.0;
}
BENCHMARK(BM_SaveAgainstLanded)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FrameAgainstWorld(benchmark::State& state) {
  SEditorRun& run = Run();
  if (!run.error.empty()) {
    state.SkipWithError(run.error.c_str());
    return;
  }
  CEditorView* view = SEditorRun::Open(run.large);
  if (view == nullptr || view->GetRenderer() == nullptr || view->GetMap() == nullptr) {
    state.SkipWithError("the large scenario did not open in the editor");
    return;
  }
  CVisibleArea area;
  double editor = 0.0, world = 0.0;
  for (auto _ : state) {
    g_dwNow += 33;
    const Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(view->Render(true));
    const Clock::time_point middle = Clock::now();
    WorldFrame(*view, area);
    const Clock::time_point end = Clock::now();
    editor += Milliseconds(start, middle);
    world += Milliseconds(middle, end);
  }
  if (CTerrainRenderer* terrain = view->GetRenderer()->GetTerrain()) terrain->SetVisibleArea(nullptr);
  const double n = static_cast<double>(state.iterations());
  state.counters["editor_ms"] = editor / n;
  state.counters["world_ms"] = world / n;
  state.counters["ratio"] = world > 0.0 ? editor / world : 0.0;
}
BENCHMARK(BM_FrameAgainstWorld)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete g_pRun;
  g_pRun = nullptr;
  return 0;
}
