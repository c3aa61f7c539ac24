// worldview: shows the sample skirmish of a data folder as the game draws
// it, played with its script to a chosen frame.
//   worldview [-data <folder>] [-frame <n>] [-run] [-player <n>] [-select all|none]
//             [-view base|battle|overview | -look <x>,<y> [-distance <d>] [-pitch <degrees>] [-yaw <degrees>]]
//             [-size <width>x<height>] [-backend null|opengl] [-screenshot <file.tga>] [-frames <n>] [-draws]
// It starts the game data, plays "Skirmish.scn" with data/scenarios/
// Skirmish.script to the frame (3 to the script's last order), creates the
// GUI (its window and device) at the size, attaches the visual side to the
// device and draws the world frame in a window over the whole desktop for
// the given number of GUI frames: the world stands still there unless -run
// lets the game go on a server frame per GUI frame. The viewing player's
// units are selected with "-select all". The last frame is saved as the
// screenshot when one is asked for; -draws prints the recording backend's
// draw calls of the last frame by pass code. It ends with 0, prints the text
// of the failure's code and ends with 1, or ends with 2 after the usage for
// a wrong option.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "engine/camera/W3Camera.h"
#include "engine/device/W3Device.h"
#include "engine/world/EntityRenderer.h"
#include "engine/world/WorldRenderer.h"
#include "files/Console.h"
#include "files/ErrorMessageTable.h"
#include "files/FileUtils.h"
#include "files/XxxLanguage.h"
#include "game/SimulationRunner.h"
#include "game/SimulationScript.h"
#include "game/interface/WorldFrame.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/TilesetTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiWindow.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Time.h"
#include "engine/world/W3Config.h"
#include "tools/objview/ViewerCommon.h"
#include "tools/worldview/WorldviewOptions.h"
#include "world/map/Map.h"
#include "world/terrain/Terrain.h"
#include "world/visual/W3EntityControl.h"

#ifndef VORNA_WORLDVIEW_SCRIPT
#define VORNA_WORLDVIEW_SCRIPT "data/scenarios/Skirmish.script"
#endif

namespace {

constexpr const char* kWorldviewScenario = "Skirmish.scn";

int WorldviewFailed(const char* pszWhat, const std::string& name, DWORD code) {
  std::fprintf(stderr, "worldview: %s%s%s [%#010x: %s]\n", pszWhat, name.empty() ? "" : " ", name.c_str(),
               static_cast<unsigned>(code), XxxGetErrorText(code));
  return 1;
}

// The draws of each pass of the frame on the recording backend: the pass
// code and flags, and how many draw calls the backend had recorded when
// the pass began.
class CWorldviewPasses : public IWorldPassListener {
 public:
  void OnPass(int code, DWORD flags) override {
    if (!m_bOn) return;
    m_Starts.push_back({code, flags, XxxD3DNullDraws().size()});
  }
  void Begin(bool on) {
    m_bOn = on;
    m_Starts.clear();
  }
  // "pass <code>.<flags>: <draws>" per pass in order, then the total.
  void Print() const {
    const std::size_t total = XxxD3DNullDraws().size();
    for (std::size_t i = 0; i < m_Starts.size(); ++i) {
      const std::size_t end = i + 1 < m_Starts.size() ? m_Starts[i + 1].draws : total;
      std::printf("pass %d.%u: %zu draws\n", m_Starts[i].code, static_cast<unsigned>(m_Starts[i].flags),
                  end - m_Starts[i].draws);
    }
    std::printf("draws: %zu\n", total);
  }

 private:
  struct SStart {
    int code;
    DWORD flags;
    std::size_t draws;
  };
  std::vector<SStart> m_Starts;
  bool m_bOn = false;
};

// The frame of the script's last order (its end); -1 when it cannot be
// read.
LONG WorldviewScriptEnd(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const SSimScript script = ParseSimulationScript(text);
  LONG end = kWorldviewFirstFrame;
  for (const SSimOrder& order : script.orders) end = std::max(end, order.iFrame);
  return end;
}

// The file's last write time; the least time when there is none.
std::filesystem::file_time_type WorldviewFileTime(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_time_type time = std::filesystem::last_write_time(path, error);
  return error ? std::filesystem::file_time_type::min() : time;
}

// The shown map made ready for drawing as the game's start would: the
// vertex colours from its colour records, and, for a map of the scenario
// builder (no cell holds a ground texture: the builder writes heights and
// water, no terrain), its ground covered with the first terrain of the
// data set's tileset.
void WorldviewPrepareMap(CMap& map) {
  map.UpdateVertexColors(nullptr, nullptr);
  for (DWORD i = 0; i < map.m_dwCellCount; ++i)
    if (map.m_pCells[i].wTexCount != 0) return;
  const STerrain* ground = g_GameData.m_Tilesets.GetTerrain(0);
  if (ground == nullptr || map.m_pTerrain == nullptr) return;
  map.m_pTerrain->FillWithTerrain(ground);
  map.m_pTerrain->RebuildAll();
  map.m_pTerrain->FlushDirtyCells();
}

// The camera of the options over the map.
void WorldviewPlaceCamera(CW3Camera& camera, const SWorldviewOptions& options, const CMap& map) {
  const SWorldviewCamera place = WorldviewCameraOf(options);
  camera.m_bLimitsEnabled = FALSE;
  const float ground = map.GetHeightAt(place.fLookX, place.fLookY, 0);
  camera.SetPosition(place.fLookX, ground, place.fLookY);
  camera.SetAngles(place.fPitch, place.fYaw);
  camera.SetDistance(place.fDistance);
  camera.SetClipPlanes(1.0f, place.fDistance * 4.0f + 200.0f);
}

int WorldviewRun(const SWorldviewOptions& options) {
  EXxxD3DBackend backend = EXxxD3DBackend::Null;
  if (!XxxChooseD3DBackend(options.strBackend.empty() ? nullptr : options.strBackend.c_str(), &backend)) {
    std::fprintf(stderr, "worldview: the backend \"%s\" is not built in\n", options.strBackend.c_str());
    return 1;
  }
  XxxSetD3DBackend(backend);
  const LONG scriptEnd = WorldviewScriptEnd(VORNA_WORLDVIEW_SCRIPT);
  if (scriptEnd < 0) return WorldviewFailed("cannot read the script", VORNA_WORLDVIEW_SCRIPT, XXX_E_OPENFAILED);
  if (options.nFrame > scriptEnd) {
    return WorldviewFailed(("frame " + std::to_string(options.nFrame) + " is beyond the script's end, frame").c_str(),
                           std::to_string(scriptEnd), XXX_E_READPASTEND);
  }

  DWORD result = CreateConsole(0, CONSOLE_VERSION);
  if (XxxFailed(result)) return WorldviewFailed("cannot create the console", "", result);
  result = g_W3Config.Init();
  if (XxxFailed(result)) return WorldviewFailed("cannot set up the engine's settings", "", result);
  const std::string folder = options.strData.empty() ? XxxGameDataFolder(0, nullptr)
                             : options.strData.back() == '/' ? options.strData
                                                              : options.strData + '/';
  result = XxxStartUpGameData(folder.c_str(), XXX_LANG_ENGLISH_US);
  if (result != 0) return WorldviewFailed("cannot start the game data of", folder, result);

  // The season's folders of the world's textures (the data set's default
  // season).
  (void)g_GameData.SetSeason(g_GameData.m_Seasons.GetDefaultSeasonId());

  // The GUI: its window and the device with its stencil.
  const char* title = "worldview";
  result = GuiInit(true, &g_GameData.m_GuiSource, nullptr, nullptr, title, static_cast<INT>(std::strlen(title)),
                   nullptr);
  if (XxxFailed(result)) return WorldviewFailed("cannot start the GUI", "", result);
  // A back buffer the screenshot can read.
  g_pGui->m_Settings.dwFlags |= W3_DISPLAY_LOCKABLE;
  result = GuiSetResolution(options.iWidth, options.iHeight, false);
  if (XxxFailed(result)) return WorldviewFailed("cannot set the resolution", "", result);
  CW3Device* device = g_pGui->m_pDevice;
  // The screenshot is saved without a result: the file's time tells.
  const std::string shotPath = options.strScreenshot.empty() ? "" : XxxHostPath(options.strScreenshot.c_str());
  const std::filesystem::file_time_type shotBefore = WorldviewFileTime(shotPath);

  // The game, played to the frame.
  SSimulationOptions run;
  run.strScenario = kWorldviewScenario;
  run.strScriptPath = VORNA_WORLDVIEW_SCRIPT;
  run.iLastFrame = std::max<LONG>(scriptEnd, options.bRun ? options.nFrame + options.nFrames : options.nFrame);
  std::FILE* sink = std::fopen("/dev/null", "w");
  int status = 0;
  {
    CSimulation game(run, sink, stderr);
    if (!game.Start()) {
      std::fclose(sink);
      return WorldviewFailed("cannot start the game", kWorldviewScenario, XXX_E_FAIL);
    }
    g_ucLocalPlayerSlot = static_cast<BYTE>(options.nPlayer);
    g_ucLocalVisionSlot = static_cast<BYTE>(options.nPlayer);
    g_W3EntityControl.SetDevice(device);
    g_W3EntityControl.PreStartGame();
    g_W3EntityControl.Init(nullptr, nullptr);
    g_W3EntityControl.Think();
    while (game.GetFrame() < options.nFrame && !game.AtEnd()) {
      game.Step();
      g_W3EntityControl.Think();
    }

    (void)WorldFrameRegisterConsoleVariables();
    CWorldFrame frame(device);
    CW3Camera camera;
    CWorldviewPasses passes;
    // The world's files: the season's textures, then the data folder's own.
    CWorldFrameFiles files({&g_GameData.m_SeasonSource, g_GameData.m_pRoot});
    if (!frame.SetLevel(0)) {
      status = WorldviewFailed("no map to show in", kWorldviewScenario, XXX_E_FAIL);
    } else {
      result = frame.Init(&files, g_aPlayerRecords, options.nPlayer);
      if (XxxFailed(result)) status = WorldviewFailed("cannot load the world's resources", "", result);
    }
    if (status == 0) {
      WorldviewPrepareMap(*frame.GetMap());
      WorldviewPlaceCamera(camera, options, *frame.GetMap());
      frame.SetCamera(&camera);
      frame.SelectUnits(options.bSelectAll);
      frame.GetRenderer()->SetPassListener(&passes);
      auto* view = new CGuiCustomWindow("WorldView", SRect{0, 0, options.iWidth - 1, options.iHeight - 1});
      view->m_DrawHooks.push_back([&frame, &options]() -> INT {
        const LONG viewport[4] = {0, 0, options.iWidth, options.iHeight};
        frame.Draw(viewport);
        return 1;
      });
      CGuiDesktop* desktop = GuiCreateDesktop("WorldView");
      desktop->AddChild(view);
      GuiActivateDesktop("WorldView");
      for (long n = 0; n < options.nFrames; ++n) {
        const bool last = n + 1 == options.nFrames;
        if (options.bRun && n > 0 && !game.AtEnd()) {
          game.Step();
          g_W3EntityControl.Think();
        }
        if (!GuiPumpMessages()) break;
        const bool record = last && options.bDraws && backend == EXxxD3DBackend::Null;
        if (backend == EXxxD3DBackend::Null) XxxD3DNullClearCalls();
        passes.Begin(record);
        if (last && !options.strScreenshot.empty()) device->RequestScreenshot(options.strScreenshot.c_str());
        GuiRenderFrame();
        if (record) passes.Print();
        // A window on the screen shows about 60 frames a second.
        if (!last && backend == EXxxD3DBackend::OpenGL) Sleep(16);
      }
      if (backend == EXxxD3DBackend::Null) XxxD3DNullClearCalls();
      frame.GetRenderer()->SetPassListener(nullptr);

      std::printf("worldview: frame %ld, player %ld, %zu selected, %u visible cells, %u entities drawn\n",
                  static_cast<long>(game.GetFrame()), options.nPlayer, frame.GetSelection().size(),
                  static_cast<unsigned>(frame.GetArea().dwCellTotal),
                  static_cast<unsigned>(frame.GetRenderer()->GetEntities() != nullptr
                                            ? frame.GetRenderer()->GetEntities()->GetEntityCount()
                                            : 0));
      GuiDestroyDesktop("WorldView");
    }
    g_W3EntityControl.EndGame();
  }
  std::fclose(sink);
  if (status == 0 && !options.strScreenshot.empty() && WorldviewFileTime(shotPath) == shotBefore)
    status = WorldviewFailed("cannot save the screenshot", options.strScreenshot, kViewerShotNotSaved);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  SWorldviewOptions options;
  std::string why;
  if (!WorldviewParseOptions(argc, argv, &options, &why)) {
    std::fprintf(stderr, "worldview: %s\n%s", why.c_str(), WorldviewUsageText());
    return 2;
  }
  if (XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH) != 0) {
    std::fprintf(stderr, "worldview: the system object could not be initialised\n");
    return 1;
  }
  XxxInitMemoryControls();
  XxxLoadErrorMessages(XXX_ERROR_MESSAGES_RESOURCE, 0);
  int status = 1;
  try {
    status = WorldviewRun(options);
  } catch (CXxxCException& e) {
    std::fprintf(stderr, "worldview: failed [%#010x: %s]\n", static_cast<unsigned>(e.GetCode()), e.GetText());
    status = 1;
  }
  GuiDone();
  g_GameData.Shutdown();
  if (g_pConsole != nullptr) g_pConsole->Shutdown();
  CViewerSession::PrintLog("worldview");
  XxxReleaseErrorMessages();
  return status;
}
