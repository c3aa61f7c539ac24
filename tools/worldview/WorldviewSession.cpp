/*
 * Brings up the whole chain needed to draw the sample skirmish, from console and game data through
 * GUI, simulation and visual entities to the world frame, and takes it down again. Start runs the
 * stages in order, each leaning on the ones before, and returns at the first failure; flags and
 * pointers record how far it came, and the destructor undoes what they show. Step advances the
 * simulation and then lets the visual side follow, both while Start plays to the wanted frame and
 * when a caller runs the game on. Drawing happens apart from that, in a hook on the session's
 * window that draws m_pFrame through one camera or one per tile.
 */
#include "tools/worldview/WorldviewSession.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/world/W3Config.h"
#include "files/Console.h"
#include "files/XxxLanguage.h"
#include "game/SimulationRunner.h"
#include "game/SimulationScript.h"
#include "game/interface/WorldFrame.h"
#include "gamedata/preload/PreloadDevice.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/TilesetTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "engine/objects/W3Object.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/VisualSet.h"
#include "gui/Gui.h"
#include "world/entities/EntityTypes.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiWindow.h"
#include "world/map/Map.h"
#include "world/terrain/Terrain.h"
#include "world/visual/W3EntityControl.h"

namespace {

// One name creates, activates and destroys the desktop, so the three calls must keep sharing it.
constexpr const char* kWorldviewDesktop = "WorldView";

}  // namespace

// The tool's name is kept as a pointer, not copied, so the string must outlive the session.
CWorldviewSession::CWorldviewSession(const char* pszTool, std::string scriptPath)
    : m_pszTool(pszTool), m_strScript(std::move(scriptPath)) {}

// The order matters. The desktop goes first because its window's hook draws through m_pFrame. The
// game goes before the run options and preload services it was given pointers to, and before the
// sink it was handed. Bound objects are released while the GUI, which the device came from, is
// still up.
CWorldviewSession::~CWorldviewSession() {
  if (m_bDesktop) GuiDestroyDesktop(kWorldviewDesktop);
  m_pFrame.reset();
  if (m_bVisuals) g_W3EntityControl.EndGame();
  m_pGame.reset();
  m_pRun.reset();
  m_pPreload.reset();
  for (CW3Object* object : m_BoundObjects) m_pDevice->ReleaseObject(object);
  m_BoundObjects.clear();
  m_pFiles.reset();
  if (m_pSink != nullptr) std::fclose(m_pSink);
  GuiDone();
  if (m_bGameData) g_GameData.Shutdown();
  if (m_bConsole && g_pConsole != nullptr) g_pConsole->Shutdown();
}

// Answers 1 so that Start can print and leave in one return statement. An empty name also drops
// the space before it.
int CWorldviewSession::Failed(const char* pszWhat, const std::string& name, DWORD code) const {
  std::fprintf(stderr, "%s: %s%s%s [%#010x: %s]\n", m_pszTool, pszWhat, name.empty() ? "" : " ", name.c_str(),
               static_cast<unsigned>(code), XxxGetErrorText(code));
  return 1;
}

LONG CWorldviewSession::ScriptEnd(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const SSimScript script = ParseSimulationScript(text);
  // The search starts from the first frame, so a script without orders, or with orders at frames 1
  // and 2 only, ends at 3. Taking the maximum means the orders need not be sorted, and -1 is left
  // to mean an unreadable file.
  LONG end = kWorldviewFirstFrame;
  for (const SSimOrder& order : script.orders) end = std::max(end, order.iFrame);
  return end;
}

// Leaves cleanup to the destructor on every failure, so a session whose Start failed needs only to
// be destroyed.
int CWorldviewSession::Start(const SWorldviewOptions& options) {
  if (!XxxChooseD3DBackend(options.strBackend.empty() ? nullptr : options.strBackend.c_str(), &m_Backend)) {
    std::fprintf(stderr, "%s: the backend \"%s\" is not built in\n", m_pszTool, options.strBackend.c_str());
    return 1;
  }
  XxxSetD3DBackend(m_Backend);
  // The script is read before anything heavy is started, so a wrong path or a frame past its end
  // is reported early.
  const LONG scriptEnd = ScriptEnd(m_strScript);
  if (scriptEnd < 0) return Failed("cannot read the script", m_strScript, XXX_E_OPENFAILED);
  if (options.nFrame > scriptEnd) {
    return Failed(("frame " + std::to_string(options.nFrame) + " is beyond the script's end, frame").c_str(),
                  std::to_string(scriptEnd), XXX_E_READPASTEND);
  }

  DWORD result = CreateConsole(0, CONSOLE_VERSION);
  if (XxxFailed(result)) return Failed("cannot create the console", "", result);
  m_bConsole = true;
  result = g_W3Config.Init();
  if (XxxFailed(result)) return Failed("cannot set up the engine's settings", "", result);
  // The folder is passed on with a closing slash: "data" becomes "data/" and "data/" stays. The
  // test for empty must come first, since back() may not be called on an empty string.
  const std::string folder = options.strData.empty() ? XxxGameDataFolder(0, nullptr)
                             : options.strData.back() == '/' ? options.strData
                                                              : options.strData + '/';
  // Set before the start-up call, unlike m_bConsole, so the destructor shuts the game data down
  // even when starting it fails.
  m_bGameData = true;
  result = XxxStartUpGameData(folder.c_str(), XXX_LANG_ENGLISH_US);
  // Any result but 0 ends the start here, where the neighbouring calls go by XxxFailed.
  if (result != 0) return Failed("cannot start the game data of", folder, result);
  // The season's folders of the world's textures (the data set's default
  // season).
  (void)g_GameData.SetSeason(g_GameData.m_Seasons.GetDefaultSeasonId());

  // The GUI: its window and the device with its stencil, and a back buffer
  // the screenshot can read.
  result = GuiInit(true, &g_GameData.m_GuiSource, nullptr, nullptr, m_pszTool, static_cast<INT>(std::strlen(m_pszTool)),
                   nullptr);
  if (XxxFailed(result)) return Failed("cannot start the GUI", "", result);
  // The flag goes in before the resolution is set, and the device pointer is taken only after
  // both.
  g_pGui->m_Settings.dwFlags |= W3_DISPLAY_LOCKABLE;
  result = GuiSetResolution(options.iWidth, options.iHeight, false);
  if (XxxFailed(result)) return Failed("cannot set the resolution", "", result);
  m_pDevice = g_pGui->m_pDevice;
  m_iWidth = options.iWidth;
  m_iHeight = options.iHeight;

  // The game, played to the frame; the visual side follows each frame.
  m_pRun = std::make_unique<SSimulationOptions>();
  SSimulationOptions& run = *m_pRun;
  run.strScenario = kWorldviewScenario;
  run.strScriptPath = m_strScript;
  // With -run the game must last through the drawn frames too. For a script ending at 500, frame
  // 400 and 300 drawn frames give 700 with -run and 500 without.
  run.iLastFrame = std::max<LONG>(scriptEnd, options.bRun ? options.nFrame + options.nFrames : options.nFrame);
  // The game's start preloads what its entity types and maps name through
  // the device, as the game's own start does.
  m_pPreload = std::make_unique<CDevicePreloadServices>(m_pDevice, nullptr, nullptr, nullptr);
  run.pPreloadServices = m_pPreload.get();
  // The simulation's ordinary output is discarded; its other stream is stderr.
  m_pSink = std::fopen("/dev/null", "w");
  m_pGame = std::make_unique<CSimulation>(run, m_pSink, stderr);
  if (!m_pGame->Start()) return Failed("cannot start the game", kWorldviewScenario, XXX_E_FAIL);
  g_ucLocalPlayerSlot = static_cast<BYTE>(options.nPlayer);
  g_ucLocalVisionSlot = static_cast<BYTE>(options.nPlayer);
  // The world's files: the season's textures, then the data folder's own.
  m_pFiles = std::make_unique<CWorldFrameFiles>(
      std::vector<CResourceSource*>{&g_GameData.m_SeasonSource, g_GameData.m_pRoot});
  // The entity types' models, before their visual entities are made.
  for (int index = 1; index <= g_wEntityTypeCount; ++index) {
    // The extra pass past the last slot asks for player 255 instead, so the types held under that
    // number are bound as well.
    for (int player = 0; player <= kPlayerSlotCount; ++player) {
      SEntityType* type = GetPlayerEntityType(index, player == kPlayerSlotCount ? 255 : player);
      if (type == nullptr) continue;
      for (SVisualSet* set : {&type->vsDefault, &type->vsSummon, &type->vsLiving, &type->vsHead}) BindVisualSet(*set);
    }
  }
  g_W3EntityControl.SetDevice(m_pDevice);
  g_W3EntityControl.PreStartGame();
  // From here on the destructor calls EndGame.
  m_bVisuals = true;
  g_W3EntityControl.Init(nullptr, nullptr);
  // One think before any step lets the visual side take in the game's starting state. The loop
  // that follows also stops at the run's end, where Step does nothing and the frame would no
  // longer advance.
  g_W3EntityControl.Think();
  while (m_pGame->GetFrame() < options.nFrame && !m_pGame->AtEnd()) Step();

  // The world frame over the first level: the world's files are the
  // season's textures, then the data folder's own.
  (void)WorldFrameRegisterConsoleVariables();
  m_pFrame = std::make_unique<CWorldFrame>(m_pDevice);
  // A level must be set before Init and before GetMap is dereferenced below.
  if (!m_pFrame->SetLevel(0)) return Failed("no map to show in", kWorldviewScenario, XXX_E_FAIL);
  result = m_pFrame->Init(m_pFiles.get(), g_aPlayerRecords, options.nPlayer);
  if (XxxFailed(result)) return Failed("cannot load the world's resources", "", result);
  // The shown map made ready for drawing as the game's start makes it.
  WorldFramePrepareMap(*m_pFrame->GetMap());
  const SWorldviewCamera place = WorldviewCameraOf(options);
  CMap* map = m_pFrame->GetMap();
  // This one height serves the main camera and every tile camera. Separate heights would put the
  // tiles at different scales where they meet.
  const float ground = map->GetHeightAt(place.fLookX, place.fLookY, 0);
  WorldviewPlaceCamera(m_Camera, place, ground);
  m_pFrame->SetCamera(&m_Camera);
  m_pFrame->SelectUnits(options.bSelectAll);
  // A view drawn in tiles has a camera for each, all at the height of the
  // point the view looks at, so that the tiles meet on the ground.
  m_TileCameras.clear();
  m_iTiles = WorldviewTilesOf(options);
  if (m_iTiles > 1) {
    const float aspect = static_cast<float>(m_iWidth) / static_cast<float>(m_iHeight);
    // Sized once and then left alone: the world frame is handed pointers to these elements, and a
    // later resize could move them.
    m_TileCameras.resize(static_cast<std::size_t>(m_iTiles * m_iTiles));
    for (int row = 0; row < m_iTiles; ++row) {
      for (int column = 0; column < m_iTiles; ++column) {
        WorldviewPlaceCamera(m_TileCameras[static_cast<std::size_t>(row * m_iTiles + column)],
                             WorldviewTileCamera(column, row, m_iTiles, aspect, static_cast<float>(map->m_iWidth),
                                                 static_cast<float>(map->m_iHeight), m_Camera.m_fFieldOfView),
                             ground);
      }
    }
  }

  // A window over the whole desktop whose draw hook draws the frame (tile
  // by tile when the view has tiles).
  auto* view = new CGuiCustomWindow(kWorldviewDesktop, SRect{0, 0, m_iWidth - 1, m_iHeight - 1});
  // The hook captures the session itself, so the window must not draw after the session is gone.
  view->m_DrawHooks.push_back([this]() -> INT {
    if (m_TileCameras.empty()) {
      // Right and bottom are one past the last pixel here, while the window's rectangle ends on
      // it: 1280 against 1279 for a picture 1280 wide.
      const LONG viewport[4] = {0, 0, m_iWidth, m_iHeight};
      m_pFrame->Draw(viewport);
      return 1;
    }
    for (int row = 0; row < m_iTiles; ++row) {
      for (int column = 0; column < m_iTiles; ++column) {
        int rect[4];
        WorldviewTileRect(column, row, m_iTiles, m_iWidth, m_iHeight, rect);
        const LONG viewport[4] = {rect[0], rect[1], rect[2], rect[3]};
        // The camera is switched before each tile and not put back, so after a tiled draw the
        // world frame still points at the last tile's camera.
        m_pFrame->SetCamera(&m_TileCameras[static_cast<std::size_t>(row * m_iTiles + column)]);
        m_pFrame->Draw(viewport);
      }
    }
    return 1;
  });
  CGuiDesktop* desktop = GuiCreateDesktop(kWorldviewDesktop);
  // Set as soon as the desktop exists, so that the destructor removes it along with the hook's
  // window.
  m_bDesktop = true;
  desktop->AddChild(view);
  GuiActivateDesktop(kWorldviewDesktop);
  return 0;
}

void CWorldviewSession::BindVisualSet(SVisualSet& set) {
  auto bind = [this](CW3ObjectInstance*& instance, LONG objectIndex, LONG animIndex) {
    // An instance already there is kept, which makes a second call on the same set harmless and
    // avoids loading twice. An index of 0 or less means the item has no object.
    if (instance != nullptr || objectIndex <= 0) return;
    const char* path = g_GameData.GetObjectPath(objectIndex);
    if (path == nullptr || *path == '\0') return;
    CW3Object* object = nullptr;
    // A failed load is passed over without a message; the item stays unbound and the start goes
    // on.
    if (XxxFailed(m_pDevice->LoadObject(&object, m_pFiles.get(), path, true, 0, false, g_GameData.m_pRoot)) ||
        object == nullptr) {
      return;
    }
    // Recorded before the instance is made, so the object is released even if AddInstance gives
    // none. Each successful load has one entry here and one release in the destructor.
    m_BoundObjects.push_back(object);
    // The instance is a reference to the item's own pointer, so this fills in the visual set
    // itself.
    instance = object->AddInstance();
    if (instance != nullptr) instance->lUserValue = animIndex;
  };
  for (SVisualItem& item : set.items) {
    bind(item.pObject, item.iW3ObjectIndex, item.iAnimIndex);
    for (SVisualSubItem& sub : item.subItems) bind(sub.pObject, sub.iW3ObjectIndex, sub.iAnimIndex);
  }
}

void CWorldviewSession::Step() {
  if (m_pGame == nullptr || m_pGame->AtEnd()) return;
  m_pGame->Step();
  // The think comes after the game's step so that the visual side sees the new frame, not the one
  // before.
  g_W3EntityControl.Think();
}

// Reads 0 until Start has created the simulation.
LONG CWorldviewSession::GetServerFrame() const { return m_pGame != nullptr ? m_pGame->GetFrame() : 0; }
