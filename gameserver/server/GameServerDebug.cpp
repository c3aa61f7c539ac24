/*
 * Draws and prints debug aids for the running game: occupancy and bridge marks, the mouse line,
 * the selected entity and a panel of times, rates and resources. The component's Think does its
 * drawing on every third server frame, and its mouse readers share one position that is read at
 * most once per frame. The view supplies selection and mouse data, and the debug centre, monitor
 * and console are each optional. The frame panel runs on its own 100 ms clock and takes the
 * selected entity from the component through the global pointer.
 */
#include "gameserver/server/GameServerDebug.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "files/DebugMonitor.h"
#include "files/IConsole.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "platform/win32/Win32Time.h"
#include "gameserver/grid/MapGrid.h"
#include "world/attributes/control/ShapePage.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/OnWorld.h"
#include "world/textmaps/RateMeter.h"

GameServerDebug* g_pGameServerDebug = nullptr;
IGameServerDebugView* GameServerDebug::st_pView = nullptr;
IDebugPageCanvas* GameServerDebug::st_pCanvas = nullptr;
ClientFrameInfo g_clFrame;

namespace {

// The kind of the debug centre's switch elements.
constexpr BYTE kGSDebugSwitchKind = 1;
// The first two names are indexed by layer, 0 for ground and 1 for air. Think finds the switches
// by these same texts, so a name changed here must be changed there too.
const char* const kGSDebugSwitchNames[4] = {"GroundOcc", "AirOcc", "SpellSelect", "DebugGfxBridge"};
constexpr LONG kGSDebugLineRects[GameServerDebug::kTextLineCount][4] = {
    {50, 75, 1000, 1000}, {150, 700, 1000, 1000}, {1000, 300, 1000, 1000}, {1000, 30, 1000, 1000}, {50, 40, 1000, 1000}};

}  // namespace

void AppendDebugText(std::string& text, const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // vsnprintf returns the length the full text would need, not what fitted. A text of 600
  // characters therefore appends the 511 that are in the buffer, and a negative result appends
  // nothing.
  if (length > 0) text.append(buffer, static_cast<size_t>(length) < sizeof buffer ? length : sizeof buffer - 1);
}

GameServerDebug::GameServerDebug(GameServer* server) : GameServerComponent("GameServerDebug", server) {
  if (g_pDebugControl != nullptr) {
    m_pVectorPage = std::make_unique<CVectorDebugPage>(nullptr, this);
    m_pMiscNode = std::make_unique<CDebugNode>("Misc", nullptr);
    // The occupancy of the two layers: graphics elements of the page.
    for (int layer = 0; layer < 2; ++layer) {
      auto occupancy = std::make_unique<CDebugGfxElement>(kGSDebugSwitchNames[layer], m_pMiscNode.get(), false);
      // The canvas and m_pBridgeMarks keep plain pointers while m_apSwitches owns the elements.
      // Moving the unique_ptr leaves the element at its address, so the pointers stay valid until
      // the destructor.
      m_OccupancyCanvas.SetElement(layer == 0 ? kCanvasGroundOcc : kCanvasAirOcc, occupancy.get());
      m_apSwitches[layer] = std::move(occupancy);
    }
    m_apSwitches[2] = std::make_unique<CDebugElement>(kGSDebugSwitchKind, kGSDebugSwitchNames[2], m_pMiscNode.get(), true);
    m_apSwitches[2]->alwaysVisible = 1;
    auto bridge = std::make_unique<CDebugGfxElement>(kGSDebugSwitchNames[3], m_pMiscNode.get(), false);
    m_pBridgeMarks = bridge.get();
    m_apSwitches[3] = std::move(bridge);
  }
  if (g_pDebugMonitor != nullptr) {
    for (int i = 0; i < kTextLineCount; ++i) {
      const LONG* r = kGSDebugLineRects[i];
      m_aiLines[i] = g_pDebugMonitor->CreateLine(r[0], r[1], r[2], r[3]);
    }
  }
  if (IGameConsole* console = GetGameConsole()) {
    int index = -1;
    console->RegisterVariable(kShowMousePosName, "0", kShowMousePosFlags, nullptr, nullptr, &index);
    // A registration that yields no index falls back to a search by name. If that gives a negative
    // index too, PrintMousePos treats the variable as off.
    if (index < 0) index = console->FindVariable(kShowMousePosName);
    m_iShowMousePos = index;
  }
  m_pEntityPanel = std::make_unique<DebugEntityPanel>();
  g_pGameServerDebug = this;
}

GameServerDebug::~GameServerDebug() {
  m_pEntityPanel.reset();
  if (g_pDebugMonitor != nullptr)
    for (int line : m_aiLines) g_pDebugMonitor->DeleteLine(line);
  // The plain pointers go first, then the elements they point to, then the node those elements
  // were created under. Another order would leave a pointer to a destroyed object for a while.
  m_pBridgeMarks = nullptr;
  m_OccupancyCanvas = CDebugGfxCanvas();
  for (auto& element : m_apSwitches) element.reset();
  m_pMiscNode.reset();
  m_pVectorPage.reset();
  // A newer component may have published itself meanwhile, and its pointer must stay.
  if (g_pGameServerDebug == this) g_pGameServerDebug = nullptr;
}

CDebugElement* GameServerDebug::GetSwitch(const char* name) const {
  for (const auto& element : m_apSwitches)
    if (element != nullptr && std::strcmp(element->name, name) == 0) return element.get();
  return nullptr;
}

IDebugPageCanvas* GameServerDebug::OccupancyCanvas() {
  return st_pCanvas != nullptr ? st_pCanvas : &m_OccupancyCanvas;
}

bool GameServerDebug::IsSwitchOn(const char* name) const {
  const CDebugElement* element = GetSwitch(name);
  return element != nullptr && element->enabled != 0;
}

void GameServerDebug::Think() {
  m_Holder.Step();
  m_pEntityPanel->Think();
  GameServer* server = GetServer();
  if (server == nullptr || server->m_iServerFrame % 3 != 0) return;
  // Drawing resets the flag, so the next pass clears both layers before it draws again. When a
  // switch goes off, that one clearing removes the last marks; the flag then stays set and later
  // passes skip the work.
  if (!m_bOccupancyPrepared) {
    OccupancyCanvas()->Clear(kCanvasGroundOcc);
    OccupancyCanvas()->Clear(kCanvasAirOcc);
    m_bOccupancyPrepared = true;
  }
  if (IsSwitchOn("GroundOcc")) {
    DrawOccupancy(0);
    m_bOccupancyPrepared = false;
  }
  if (IsSwitchOn("AirOcc")) {
    DrawOccupancy(1);
    m_bOccupancyPrepared = false;
  }
  UpdateSelection();
  PrintMousePos();
  if (IsSwitchOn("DebugGfxBridge")) DrawBridgeGrids();
}

void GameServerDebug::DrawBridgeGrids() {
  if (m_pBridgeMarks == nullptr) return;
  // Clearing comes before the checks, so marks also vanish when the mouse leaves the map or no
  // world is found.
  m_pBridgeMarks->Clear();
  if (!m_pBridgeMarks->IsVisible()) return;
  const MapPos* mouse = GetMousePosIfValid();
  CWorldAttribute* world = mouse != nullptr ? GetMapPosWorld(*mouse) : nullptr;
  if (world == nullptr) return;
  // The world areas hold map cells: the mouse's grid cell halved.
  const CellPos cell = mouse->sp.Halved();
  // A query that began must reach End below, so the loops skip with continue and never return.
  CAreaQuery* query = CAreaQuery::Begin(world, cell.x, cell.y, FindGridShape(0), 10, nullptr, true, 1, "", 271);
  if (query == nullptr) return;
  while (SEntity* entity = query->Next()) {
    const SOnShelterData* shelter = entity->GetOnShelter();
    const CMapGrid* grid = shelter != nullptr ? shelter->pMapGrid : nullptr;
    if (grid == nullptr) continue;
    for (LONG row = 0; row < static_cast<LONG>(grid->m_dwRows); ++row) {
      for (LONG column = 0; column < static_cast<LONG>(grid->m_dwColumns); ++column) {
        const SMapGridCell* cell = grid->GetCell(0, column, row);
        if (cell == nullptr) continue;
        const DWORD colour = cell->ucTerrainClass == 0   ? 0xFF00FFFFu
                             : cell->ucTerrainClass == 1 ? 0xFF00FF00u
                             : cell->ucTerrainClass == 2 ? 0xFFFF0000u
                                                         : 0xFF000000u;
        // The entity's position serves as the grid's corner and the half centres the mark in its
        // cell: with x at 10, column 3 is marked at 13.5.
        m_pBridgeMarks->AddShape(nullptr, entity->fpPos.x + static_cast<float>(column) + 0.5f,
                                 entity->fpPos.y + static_cast<float>(row) + 0.5f, entity->fpPos.z + 1.5f,
                                 kBridgeMarkSize, colour);
      }
    }
  }
  query->End();
}

void GameServerDebug::DrawOccupancy(int layer) {
  const CMapGrid* grid = GetMouseMapGrid();
  if (grid == nullptr) return;
  IDebugPageCanvas* canvas = OccupancyCanvas();
  const int element = layer == 0 ? kCanvasGroundOcc : kCanvasAirOcc;
  canvas->Clear(element);
  for (LONG row = 0; row < static_cast<LONG>(grid->m_dwRows); ++row) {
    for (LONG column = 0; column < static_cast<LONG>(grid->m_dwColumns); ++column) {
      const SMapGridCell* cell = grid->GetCell(layer, column, row);
      if (cell == nullptr || cell->pOccupant == nullptr) continue;
      // Grid coordinates without any entity offset: column 4, row 7 is marked at 4.5, 7.5.
      const Vec3 at{static_cast<float>(column) + 0.5f, static_cast<float>(row) + 0.5f, 0.0f};
      canvas->Marker(element, at, kOccupancyMarkSize, layer == 0 ? 0xFFFFFF00u : 0xFF00FFFFu, cell->pOccupant);
    }
  }
}

void GameServerDebug::UpdateSelection() {
  EntityId current;
  // When nothing is selected the last entity stays followed, in the holder and in the panel alike.
  if (st_pView == nullptr || !st_pView->GetCurrentSelection(&current) || !current.IsValid()) return;
  m_Selection = current;
  m_Holder.Follow(current);
  m_pEntityPanel->Select(current);
}

void GameServerDebug::PrintMousePos() {
  if (st_pView != nullptr && st_pView->IsChessMode()) {
    if (const MapPos* pos = GetMousePosIfValid()) st_pView->ShowChessMove(*pos);
    return;
  }
  IGameConsole* console = GetGameConsole();
  const bool show = console != nullptr && m_iShowMousePos >= 0 && console->GetVariableFloat(m_iShowMousePos) != 0.0f;
  const int line = m_aiLines[kMouseLine];
  if (!show) {
    // The line is emptied once when the display goes off, not on every pass. The flag starts
    // false, so the first pass with the display off empties it too.
    if (!m_bMouseLineCleared) {
      m_bMouseLineCleared = true;
      ++m_dwMouseLineClears;
      if (g_pDebugMonitor != nullptr) g_pDebugMonitor->PrintLine(line, "%s", "");
    }
    return;
  }
  m_bMouseLineCleared = false;
  RefreshMousePos();
  if (!m_bMousePosKnown || !m_MousePos.IsValid() || g_pDebugMonitor == nullptr) return;
  const int land = st_pView != nullptr ? st_pView->GetLandId(m_MousePos) : 0;
  // The values start at zero, so without a view the line prints Lean 0.
  IGameServerDebugView::SCellValues cell;
  if (st_pView != nullptr) st_pView->GetMapCellValues(m_MousePos, &cell);
  const int level = cell.lean;
  g_pDebugMonitor->PrintLine(line, "Mouse, x: %d z: %d   x: %.2f z: %.2f  (LandId %d) Lean %d", m_MousePos.sp.x,
                             m_MousePos.sp.y, static_cast<double>(m_MousePos.fp.x),
                             static_cast<double>(m_MousePos.fp.y), land, level);
}

void GameServerDebug::RefreshMousePos() {
  GameServer* server = GetServer();
  const LONG frame = server != nullptr ? server->m_iServerFrame : 0;
  // The start value -1 lets frame 0 be read. Later callers in the same frame get the stored
  // position, so drawing and printing agree on one mouse cell.
  if (frame == m_iMouseFrame) return;
  m_iMouseFrame = frame;
  MapPos pos;
  m_bMousePosKnown = st_pView != nullptr && st_pView->GetMouseMapPos(&pos);
  m_MousePos = m_bMousePosKnown ? pos : MapPos();
  m_fMouseX = m_MousePos.fp.x;
  m_fMouseY = m_MousePos.fp.y;
}

Vec3 GameServerDebug::GetMouseMapPos() {
  RefreshMousePos();
  return {m_fMouseX, m_fMouseY, 0.0f};
}

const MapPos* GameServerDebug::GetMousePosIfValid() {
  RefreshMousePos();
  // The pointer leads to the member itself, whose content changes at the next frame's refresh, so
  // callers should not keep it.
  return m_bMousePosKnown && m_MousePos.IsValid() ? &m_MousePos : nullptr;
}

CMapGrid* GameServerDebug::GetMouseMapGrid() {
  const MapPos* pos = GetMousePosIfValid();
  return pos != nullptr ? pos->GetMapGrid() : nullptr;
}

const SEntity* GameServerDebug::GetSelectedEntity() { return m_Selection.Resolve(); }

void GameServerDebug::UpdateClockTexts() { g_clFrame.Think(); }

// ---- the client frame information ------------------------------------------

void ClientFrameInfo::Ini() {
  for (BYTE& flag : m_aucFlags) flag = 0;
  // Width 0 differs from a real screen width, so the next run of Think deletes the old line and
  // places a new one.
  m_iLineWidth = 0;
}

void ClientFrameInfo::Think() {
  const DWORD now = GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x50 is 96 ms,
  // still too early. m_bRan lets the first call through even if the tick count is below 100.
  if (m_bRan && now - m_dwLastRun < 100) return;
  m_bRan = true;
  m_dwLastRun = now;
  const LONG w = m_iScreenWidth;
  if (w != m_iLineWidth) {
    if (g_pDebugMonitor != nullptr && m_iLine != 0) g_pDebugMonitor->DeleteLine(m_iLine);
    // Only these two widths are shifted left. At 1024 the line starts at x 840 - 40 = 800 and y
    // 40; at 800 it starts at 656.25 - 80, cut to 576, and y 31.
    const float d = w == 800 ? 80.0f : w == 1024 ? 40.0f : 0.0f;
    const float fw = static_cast<float>(w);
    m_fLineX = 0.8203125f * fw - d;
    m_fLineY = 0.0390625f * fw;
    m_iLine = g_pDebugMonitor != nullptr
                  ? g_pDebugMonitor->CreateLine(static_cast<LONG>(m_fLineX), static_cast<LONG>(m_fLineY),
                                                static_cast<LONG>(0.2578125f * fw), static_cast<LONG>(0.546875f * fw))
                  : 0;
    m_iLineWidth = w;
  }
  std::string text;
  const SClocks& c = m_Clocks;
  // Milliseconds become minutes and the seconds left over: 125000 prints as "2: 5", padded with a
  // space and not a zero.
  if (m_aiSwitches[kTriggerAndGameTime] != 0)
    AppendDebugText(text, "Trig Time: %d:%2d\nGame Time: %d:%2d", int(c.triggerTime / 60000), int(c.triggerTime / 1000 % 60),
                   int(c.gameTime / 60000), int(c.gameTime / 1000 % 60));
  if (m_aiSwitches[kRealTime] != 0)
    AppendDebugText(text, "\nReal Time: %d:%2d", int(c.realTime / 60000), int(c.realTime / 1000 % 60));
  if (m_aiSwitches[kFrameRates] != 0)
    AppendDebugText(text, "\nFps: %d/%d/%d\n(CPU, GS,%.1f AI,%.1f)\nGS frame: %d", c.fps, c.serverRate, c.thirdRate,
                   double(c.serverShare), double(c.aiShare), g_pGameServer != nullptr ? g_pGameServer->m_iServerFrame : 0);
  if (m_aiSwitches[kResources] != 0) {
    const SPlayerRecord& p = g_aPlayerRecords[2];
    const DWORD frame = g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iServerFrame) : 0;
    // A player record may lack an income meter, and its rate then prints as 0.
    const float gold = p.apIncome[0] ? p.apIncome[0]->Average(frame, true) : 0.0f;
    const float wood = p.apIncome[1] ? p.apIncome[1]->Average(frame, true) : 0.0f;
    AppendDebugText(text,
                   "\n\nResource:  Gold Wood\nstore   :  %4.0f %4.0f\nqueued  :  %4.0f %4.0f\nusing   :  %4.0f %4.0f\n"
                   "unit\\sec:   %2.1f  %2.1f",
                   double(p.afResources[0]), double(p.afResources[1]), double(p.afQueuedResources[0]),
                   double(p.afQueuedResources[1]), double(p.afUsingResources[0]), double(p.afUsingResources[1]),
                   double(gold), double(wood));
  }
  if (m_aiSwitches[kEntityInfo] != 0 && g_pGameServerDebug != nullptr)
    AppendEntityInfoText(text, g_pGameServerDebug->GetSelection().Resolve());
  m_strText = text;
  // Passing the text through %s keeps percent signs in an entity's description from being read as
  // formats.
  if (g_pDebugMonitor != nullptr && m_iLine != 0) g_pDebugMonitor->PrintLine(m_iLine, "%s", text.c_str());
}
