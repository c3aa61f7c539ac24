// The map view of a started game on the OpenGL backend: the sample
// skirmish, started through the session's calls as the menu starts it,
// shows its world in the view (the frame of a view that draws nothing is
// black), and its placement overlay reaches the renderer; probes of its
// pixels show the paused overlay, the frame of a dragged box, the cells of a
// building being placed, the order markers of queued moves and the
// bounding spheres of a unit. One small
// window, in a fresh run of this test program
// (the game data and the game server are process-wide, and the software
// renderer's threads do not survive a fork of a process that drew before).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/world/EntityRenderer.h"
#include "engine/world/WorldMarks.h"
#include "engine/world/WorldRenderer.h"
#include "files/Console.h"
#include "game/interface/GameUi.h"
#include "game/interface/MapView.h"
#include "game/interface/MapViewScene.h"
#include "game/interface/Picking.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiConsole.h"
#include "game/interface/UiGlobals.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/session/tests/SessionTestSupport.h"
#include "game/tests/SimulationTestSupport.h"
#include "gamedata/entities/EntityType.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "game/panels/UnitPortrait.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/control/CommandChain.h"
#include "world/attributes/control/CommandController.h"
#include "world/map/Map.h"
#include "gui/controls/GuiButton.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiMouseEvent.h"
#include "gui/tests/GuiGlFixture.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/tests/D3D9GlFixture.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityControl.h"

namespace {

constexpr int kGameGlViewWidth = 320;
constexpr int kGameGlViewHeight = 240;

// The console with the interface's variables and the bind groups its
// start switches.
bool StartGameGlConsole() {
  if (CreateConsole(0, CONSOLE_VERSION) != 0) return false;
  CBindGroup* game = g_pConsole->CreateBindGroup("Game", nullptr);
  g_pConsole->CreateBindGroup("GameUnits", game);
  g_pConsole->CreateBindGroup("Control", game);
  for (const char* name : {"Pause", "IngameMovie", "PrefixKeys", "FindCommands"})
    g_pConsole->CreateBindGroup(name, nullptr);
  ui::InitConsoleVariables();
  CPlayer::InitGame();
  return true;
}

std::vector<std::vector<BYTE>> g_MapViewGlSent;
void MapViewGlCatchSent(BYTE, const BYTE* record, DWORD size, DWORD) {
  g_MapViewGlSent.emplace_back(record, record + size);
}

SGuiMouseEvent MapViewGlMouseAt(LONG x, LONG y) {
  SGuiMouseEvent event;
  event.x = x;
  event.y = y;
  return event;
}

// The view's point of an entity's pick sphere centre, after centring the
// view on it and drawing a frame; false when it is not drawn.
bool MapViewGlScreenPointOf(SEntity* entity, LONG* x, LONG* y) {
  g_pMapView->CenterOnEntity(entity);
  GuiRenderFrame();
  bool drawn = false;
  for (CW3Entity* visual : g_W3EntityControl.GetDrawList()) drawn = drawn || visual->GetServerEntity() == entity;
  if (!drawn) return false;
  const RECT viewport{0, 0, kGameGlViewWidth, kGameGlViewHeight};
  CDynCamera* camera = g_pMapView->GetCamera();
  const D3DXMATRIX view = camera->GetViewMatrix();
  const D3DXMATRIX projection = camera->GetProjectionMatrix(&viewport);
  D3DXMATRIX both;
  D3DXMatrixMultiply(&both, &view, &projection);
  SPickSphere spheres[kPickMaxSpheres];
  PickEntitySpheres(entity, entity->pType, spheres);
  const D3DXVECTOR3& centre = spheres[0].centre;
  D3DXVECTOR3 screen;
  D3DXVec3TransformCoord(&screen, &centre, &both);
  *x = static_cast<LONG>((screen.x + 1.0f) * 0.5f * kGameGlViewWidth);
  *y = static_cast<LONG>((1.0f - screen.y) * 0.5f * kGameGlViewHeight);
  return true;
}

SEntity* MapViewGlFirstNamed(const char* name) {
  SEntityIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    if (entity->pType != nullptr && std::strcmp(entity->pType->szName.GetText(), name) == 0) return entity;
  }
  return nullptr;
}

// A right click on the gold mine with the worker selected picks the mine
// (a neutral resource) and gives a harvest order (kind 18) at it, no move.
bool RightClickOnTheMineHarvests() {
  // The pick without the fog of the unstepped world (a neutral entity in
  // the fog is not picked while gfx_Fogshader is set).
  const int fog = g_pConsole->FindVariable("gfx_Fogshader");
  if (fog > 0) g_pConsole->SetVariableText(fog, "0");
  SEntity* mine = MapViewGlFirstNamed("Gold Mine");
  LONG x = 0, y = 0;
  if (mine == nullptr || !MapViewGlScreenPointOf(mine, &x, &y)) return false;
  g_MapViewGlSent.clear();
  CNetGamePeer::SetMessageSink(&MapViewGlCatchSent);
  SGuiMouseEvent right = MapViewGlMouseAt(x, y);
  right.bRightPressed = right.bRightHeld = 1;
  g_pMapView->OnMouseEvent(right);
  g_pMapView->OnMouseEvent(MapViewGlMouseAt(x, y));
  CNetGamePeer::SetMessageSink(nullptr);
  int harvests = 0, moves = 0;
  for (const std::vector<BYTE>& record : g_MapViewGlSent) {
    if (record.empty()) continue;
    harvests += record[0] == kNetMsgHarvest ? 1 : 0;
    moves += record[0] == kNetMsgMove ? 1 : 0;
  }
  if (harvests != 1 || moves != 0)
    std::fprintf(stderr, "right click on the mine at %ld,%ld: %d harvests, %d moves\n", static_cast<long>(x),
                 static_cast<long>(y), harvests, moves);
  return harvests == 1 && moves == 0;
}

// The hall's card shows the peasant's picture on its train button: the
// button, brought into the small view at (8, 8), draws the picture's
// backdrop at its centre, which the bare button (its picture taken away)
// does not.
bool TheHallsTrainButtonShowsThePeasantsPicture(gui_test::CGuiReadBack& readBack) {
  SEntity* hall = nullptr;
  SEntityIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    if (entity->Owner == 0 && entity->pType != nullptr && std::strcmp(entity->pType->szName.GetText(), "Town Hall") == 0)
      hall = entity;
  }
  if (hall == nullptr || g_pGameUi == nullptr) return false;
  SEntityIdGroup group;
  group.AddEntity(hall);
  g_UiCommander.SetSelection(group);
  g_pGameUi->UpdateSelectionCommands();
  CGuiButton* button = nullptr;
  for (int i = 0; i < SGameUiHud::kSpecButtons; ++i) {
    CGuiButton* trainButton = g_pGameUi->Hud().apSpecButtons[i];
    const SEntityType* type = g_pGameUi->GetSpecContent(i).pType;
    if (trainButton != nullptr && trainButton->IsVisible() && type != nullptr &&
        std::strcmp(type->szName.GetText(), "Peasant") == 0)
      button = trainButton;
  }
  if (button == nullptr || button->GetIcon() == nullptr) {
    std::fprintf(stderr, "no train button with a picture\n");
    return false;
  }
  CW3Texture* icon = button->GetIcon();
  CGuiObject* parent = button->GetParent();
  const SRect place = button->GetObjectRect();
  if (parent != nullptr) parent->RemoveChild(button);
  GuiGetActiveDesktop()->AddChild(button);
  button->SetObjectRect(8, 8, 62, 63);
  GuiRenderFrame();
  const DWORD pictured = readBack.At(35, 35) & 0xFFFFFFu;
  button->SetPropertyByName("Icon", static_cast<CW3Texture*>(nullptr));
  GuiRenderFrame();
  const DWORD bare = readBack.At(35, 35) & 0xFFFFFFu;
  button->SetPropertyByName("Icon", icon);
  GuiGetActiveDesktop()->RemoveChild(button);
  button->SetObjectRect(place.left, place.top, place.right, place.bottom);
  if (parent != nullptr) parent->AddChild(button);
  if (pictured == bare) std::fprintf(stderr, "the button's centre is %06x with and without its picture\n", pictured);
  return pictured != bare;
}

// The portrait of a selected peasant, brought into the small view, draws
// the peasant's head: pixels inside it differ from the portrait without a
// model.
bool ThePortraitOfAPeasantShowsItsHead(gui_test::CGuiReadBack& readBack) {
  auto* portrait = dynamic_cast<CUnitPortrait*>(g_pGameUi->Hud().pUnitPortrait);
  SEntity* peasant = MapViewGlFirstNamed("Peasant");
  if (portrait == nullptr || peasant == nullptr) return false;
  // The portrait draws from the server's fifth frame on.
  for (int i = 0; i < 5; ++i) g_pGameServer->Think();
  // The selection's change alone, as a click on the map makes it, gives
  // the portrait its head.
  SEntityIdGroup group;
  group.AddEntity(peasant);
  g_UiCommander.SetSelection(group);
  CW3Object* head = portrait->GetWorldObject();
  if (head == nullptr || head != UnitPortraitHeadModel(peasant->pType)) return false;
  const SRect place = portrait->GetObjectRect();
  portrait->SetObjectRect(100, 150, 196, 230);
  GuiRenderFrame();
  const std::vector<DWORD> shown = readBack.pixels;
  portrait->SetModel(nullptr, 0);
  GuiRenderFrame();
  const std::vector<DWORD> empty = readBack.pixels;
  portrait->SetModel(head, 0);
  portrait->SetObjectRect(place.left, place.top, place.right, place.bottom);
  int inside = 0;
  for (int y = 150; y < 230; ++y)
    for (int x = 100; x < 196; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * kGameGlViewWidth + static_cast<std::size_t>(x);
      inside += (shown[at] & 0xFFFFFFu) != (empty[at] & 0xFFFFFFu) ? 1 : 0;
    }
  if (inside <= 200) std::fprintf(stderr, "the portrait differs from the empty one in %d pixels\n", inside);
  return inside > 200;
}

// A left click at the screen point of player 0's first worker, drawn in the
// view, selects it (the local peer receives kind 9 with its id and its
// visual entity is marked for the ring); a right click on open ground then
// gives it a move order (kind 11).
bool ClickSelectsAWorkerAndRightClickMovesIt() {
  SEntity* worker = nullptr;
  SEntityIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    const SEntityType* type = entity->pType;
    if (entity->Owner == 0 && type != nullptr && type->SquareBaseShell != nullptr &&
        type->SquareBaseShell->iWidth == 0 && type->SelectShell != nullptr && entity->apData[ED_HARVEST] != nullptr) {
      worker = entity;
      break;
    }
  }
  LONG x = 0, y = 0;
  if (worker == nullptr || !MapViewGlScreenPointOf(worker, &x, &y)) return false;
  g_MapViewGlSent.clear();
  CNetGamePeer::SetMessageSink(&MapViewGlCatchSent);
  SGuiMouseEvent press = MapViewGlMouseAt(x, y);
  press.bLeftPressed = press.bLeftHeld = 1;
  g_pMapView->OnMouseEvent(press);
  g_pMapView->OnMouseEvent(MapViewGlMouseAt(x, y));
  const SEntityIdGroup& selection = g_UiCommander.GetSelection();
  if (selection.iCount != 1 || !selection.aIds[0].SameEntity(worker->Id)) {
    std::fprintf(stderr, "click at %ld,%ld selected %ld\n", static_cast<long>(x), static_cast<long>(y),
                 static_cast<long>(selection.iCount));
    return false;
  }
  bool selected = false;
  for (const std::vector<BYTE>& record : g_MapViewGlSent) {
    if (record.size() != 13 || record[0] != kNetMsgSelection) continue;
    const WORD slot = static_cast<WORD>(record[7] | record[8] << 8);
    selected = slot == worker->Id.wId;
  }
  const auto* visual = static_cast<const CW3Entity*>(worker->pVisual);
  if (!selected || visual == nullptr || (visual->m_SelectedBy & 1u) == 0) return false;
  // Open ground on the worker's row: a quarter of the view to the side
  // away from the edge, else an eighth (a tree in view there takes the
  // click as a harvest order instead).
  const LONG side = x > kGameGlViewWidth / 2 ? -1 : 1;
  int moves = 0;
  LONG gx = x;
  for (LONG part : {4, 8}) {
    gx = x + side * kGameGlViewWidth / part;
    g_MapViewGlSent.clear();
    SGuiMouseEvent right = MapViewGlMouseAt(gx, y);
    right.bRightPressed = right.bRightHeld = 1;
    g_pMapView->OnMouseEvent(right);
    g_pMapView->OnMouseEvent(MapViewGlMouseAt(gx, y));
    moves = 0;
    int harvests = 0;
    for (const std::vector<BYTE>& record : g_MapViewGlSent) {
      moves += !record.empty() && record[0] == kNetMsgMove ? 1 : 0;
      harvests += !record.empty() && record[0] == kNetMsgHarvest ? 1 : 0;
    }
    if (moves != 0 || harvests == 0) break;
  }
  CNetGamePeer::SetMessageSink(nullptr);
  if (moves != 1) std::fprintf(stderr, "right click at %ld,%ld: %d moves\n", static_cast<long>(gx), static_cast<long>(y), moves);
  return moves == 1;
}

// The red, green and blue of a read-back pixel.
struct SMapViewGlRgb {
  int r, g, b;
};
SMapViewGlRgb MapViewGlRgb(const gui_test::CGuiReadBack& readBack, LONG x, LONG y) {
  const DWORD p = readBack.At(static_cast<UINT>(x), static_cast<UINT>(y));
  return SMapViewGlRgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                       static_cast<int>(p & 0xFF)};
}

// Writes the last read-back picture as a PPM file when VORNA_MAP_VIEW_GL_DUMP
// names a folder (a look at what a probe saw).
void MapViewGlDump(const gui_test::CGuiReadBack& readBack, const char* name) {
  const char* folder = std::getenv("VORNA_MAP_VIEW_GL_DUMP");
  if (folder == nullptr || readBack.pixels.empty()) return;
  const std::string path = std::string(folder) + "/" + name + ".ppm";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return;
  std::fprintf(file, "P6\n%u %u\n255\n", readBack.width, readBack.height);
  for (DWORD p : readBack.pixels) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                  static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, file);
  }
  std::fclose(file);
}

// The mouse over a point of the view: the GUI's mouse record there and a
// moving record to the view.
void MapViewGlMoveMouse(LONG x, LONG y) {
  SGuiInteraction& state = GuiInteraction();
  state.lastMouse.x = static_cast<INT>(x);
  state.lastMouse.y = static_cast<INT>(y);
  state.bUnderMouseStale = true;
  SGuiMouseEvent move = MapViewGlMouseAt(x, y);
  move.nDx = 1;
  g_pMapView->OnMouseEvent(move);
}

// The paused view is covered by the lightening overlay: a pixel of the
// view's middle is brighter paused than unpaused, no channel darker.
bool ThePausedViewIsLightenedByItsOverlay(gui_test::CGuiReadBack& readBack) {
  const LONG x = kGameGlViewWidth / 2, y = kGameGlViewHeight / 2;
  for (int i = 0; i < 3; ++i) GuiRenderFrame();
  const SMapViewGlRgb plain = MapViewGlRgb(readBack, x, y);
  GuiRenderFrame();
  const SMapViewGlRgb again = MapViewGlRgb(readBack, x, y);
  g_pMapView->SetMode(MAPVIEW_PAUSED);
  GuiRenderFrame();
  MapViewGlDump(readBack, "paused");
  const SMapViewGlRgb paused = MapViewGlRgb(readBack, x, y);
  g_pMapView->SetMode(MAPVIEW_NORMAL);
  GuiRenderFrame();
  const SMapViewGlRgb after = MapViewGlRgb(readBack, x, y);
  const bool still = plain.r == again.r && plain.g == again.g && plain.b == again.b;
  const bool lighter = paused.r >= plain.r && paused.g >= plain.g && paused.b >= plain.b &&
                       paused.r + paused.g + paused.b >= plain.r + plain.g + plain.b + 60;
  const bool back = after.r == plain.r && after.g == plain.g && after.b == plain.b;
  if (!still || !lighter || !back)
    std::fprintf(stderr, "paused probe: plain %d,%d,%d again %d,%d,%d paused %d,%d,%d after %d,%d,%d\n", plain.r,
                 plain.g, plain.b, again.r, again.g, again.b, paused.r, paused.g, paused.b, after.r, after.g, after.b);
  return still && lighter && back;
}

bool MapViewGlPureGreen(const SMapViewGlRgb& c) { return c.g >= 200 && c.r <= 40 && c.b <= 40; }
bool MapViewGlBlack(const SMapViewGlRgb& c) { return c.r <= 20 && c.g <= 20 && c.b <= 20; }

// A box dragged with the left button is framed: along each side of the box
// a black line and, one pixel up and to the left, a green one (inside the
// black line on the right and bottom sides). A right click ends the box
// without a commit.
bool TheDraggedBoxIsFramedGreenInsideItsBlackEdge(gui_test::CGuiReadBack& readBack) {
  const LONG x0 = 100, y0 = 90, x1 = 220, y1 = 160;
  MapViewGlMoveMouse(x0, y0);
  SGuiMouseEvent press = MapViewGlMouseAt(x0, y0);
  press.bLeftPressed = press.bLeftHeld = 1;
  g_pMapView->OnMouseEvent(press);
  SGuiMouseEvent drag = MapViewGlMouseAt(x1, y1);
  drag.nDx = static_cast<INT>(x1 - x0);
  drag.nDy = static_cast<INT>(y1 - y0);
  drag.bLeftHeld = 1;
  g_pMapView->OnMouseEvent(drag);
  const RECT box = g_pMapView->GetDragRect();
  const bool dragging = g_pMapView->GetMode() == MAPVIEW_SELECTING && box.left == x0 && box.top == y0 &&
                        box.right == x1 && box.bottom == y1;
  GuiRenderFrame();
  MapViewGlDump(readBack, "box");
  const LONG midX = (x0 + x1) / 2, midY = (y0 + y1) / 2;
  // Left and top sides: green outside (one pixel up and left), black on the
  // box's edge; right and bottom: green one pixel inside the black edge.
  const bool left = MapViewGlPureGreen(MapViewGlRgb(readBack, x0 - 1, midY)) &&
                    MapViewGlBlack(MapViewGlRgb(readBack, x0, midY));
  const bool top = MapViewGlPureGreen(MapViewGlRgb(readBack, midX, y0 - 1)) &&
                   MapViewGlBlack(MapViewGlRgb(readBack, midX, y0));
  const bool right = MapViewGlPureGreen(MapViewGlRgb(readBack, x1 - 2, midY)) &&
                     MapViewGlBlack(MapViewGlRgb(readBack, x1 - 1, midY));
  const bool bottom = MapViewGlPureGreen(MapViewGlRgb(readBack, midX, y1 - 2)) &&
                      MapViewGlBlack(MapViewGlRgb(readBack, midX, y1 - 1));
  SGuiMouseEvent cancel = MapViewGlMouseAt(x1, y1);
  cancel.bRightPressed = cancel.bRightHeld = 1;
  g_pMapView->OnMouseEvent(cancel);
  const bool ended = g_pMapView->GetMode() == MAPVIEW_NORMAL && GuiGetCapture() != g_pMapView;
  if (!dragging || !left || !top || !right || !bottom || !ended) {
    std::fprintf(stderr, "box probe: dragging %d left %d top %d right %d bottom %d ended %d\n", dragging, left, top,
                 right, bottom, ended);
    for (LONG x = x0 - 3; x <= x0 + 2; ++x) {
      const SMapViewGlRgb c = MapViewGlRgb(readBack, x, midY);
      std::fprintf(stderr, "  left x %ld: %d,%d,%d\n", static_cast<long>(x), c.r, c.g, c.b);
    }
    for (LONG x = x1 - 3; x <= x1 + 2; ++x) {
      const SMapViewGlRgb c = MapViewGlRgb(readBack, x, midY);
      std::fprintf(stderr, "  right x %ld: %d,%d,%d\n", static_cast<long>(x), c.r, c.g, c.b);
    }
  }
  return dragging && left && top && right && bottom && ended;
}

// Counts the pixels of the view's middle that a frame changed against the
// picture before it and that are strongly green or strongly red.
void MapViewGlCountMarks(const std::vector<DWORD>& before, const gui_test::CGuiReadBack& after, int* green,
                         int* red) {
  *green = *red = 0;
  for (LONG y = kGameGlViewHeight / 8; y < kGameGlViewHeight * 7 / 8; ++y)
    for (LONG x = kGameGlViewWidth / 8; x < kGameGlViewWidth * 7 / 8; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * kGameGlViewWidth + static_cast<std::size_t>(x);
      const DWORD was = before[at];
      const SMapViewGlRgb old{static_cast<int>((was >> 16) & 0xFF), static_cast<int>((was >> 8) & 0xFF),
                              static_cast<int>(was & 0xFF)};
      const SMapViewGlRgb now = MapViewGlRgb(after, x, y);
      if (std::abs(now.r - old.r) + std::abs(now.g - old.g) + std::abs(now.b - old.b) < 40) continue;
      if (now.g > now.r + 60 && now.g > now.b + 60) ++*green;
      if (now.r > now.g + 60 && now.r > now.b + 60) ++*red;
    }
}

// A building being placed shows its footprint cells under its ghost: green
// on free ground (a valid site), red where the site is taken (over the
// town hall itself, with no free site among the search cells).
bool PlacementCellsShowGreenOnFreeGroundAndRedOnATakenSite(gui_test::CGuiReadBack& readBack) {
  SEntity* hall = nullptr;
  SEntityIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    if (entity->Owner == 0 && entity->pType != nullptr && std::strcmp(entity->pType->szName.GetText(), "Town Hall") == 0)
      hall = entity;
  }
  LONG hx = 0, hy = 0;
  if (hall == nullptr || !MapViewGlScreenPointOf(hall, &hx, &hy)) return false;
  for (int i = 0; i < 3; ++i) GuiRenderFrame();
  const std::vector<DWORD> bare = readBack.pixels;
  g_pMapView->BeginPlacement(hall->pType);
  // Over the hall: taken, and no free site near enough.
  MapViewGlMoveMouse(hx, hy);
  GuiRenderFrame();
  MapViewGlDump(readBack, "placement-taken");
  const bool takenValid = g_pMapView->m_bPlacementValid;
  int green = 0, red = 0;
  MapViewGlCountMarks(bare, readBack, &green, &red);
  const bool redShown = !takenValid && red > 40 && green == 0;
  if (!redShown)
    std::fprintf(stderr, "placement over the hall at %ld,%ld: valid %d, %d green, %d red\n", static_cast<long>(hx),
                 static_cast<long>(hy), takenValid, green, red);
  // Free ground: the first point a quarter of the view away from the hall
  // where the site is valid.
  bool freeShown = false;
  const LONG steps[2][3] = {{-kGameGlViewWidth / 4, kGameGlViewWidth / 4, 0}, {0, -kGameGlViewHeight / 5, kGameGlViewHeight / 5}};
  for (int i = 0; i < 2; ++i) {
    const LONG dx = steps[0][i];
    for (const LONG dy : steps[1]) {
      const LONG x = hx + dx, y = hy + dy;
      if (x < 40 || y < 40 || x >= kGameGlViewWidth - 40 || y >= kGameGlViewHeight - 40) continue;
      MapViewGlMoveMouse(x, y);
      GuiRenderFrame();
      if (!g_pMapView->m_bPlacementValid) continue;
      MapViewGlDump(readBack, "placement-free");
      MapViewGlCountMarks(bare, readBack, &green, &red);
      freeShown = green > 40 && red == 0;
      if (!freeShown)
        std::fprintf(stderr, "placement on free ground at %ld,%ld: %d green, %d red\n", static_cast<long>(x),
                     static_cast<long>(y), green, red);
      break;
    }
    if (freeShown) break;
  }
  if (!freeShown) std::fprintf(stderr, "no free placement shown green\n");
  g_pMapView->ClearPlacement();
  return redShown && freeShown;
}

// Records the bounding spheres the entity drawer draws.
class CMapViewGlSpheres : public IEntityDrawListener {
 public:
  void OnEntityPart(EEntityPass, const CW3Entity*, const CW3Object*) override {}
  void OnBoundingSphere(const CW3Entity* entity, const D3DXVECTOR3& centre, float radius) override {
    drawn.push_back({entity, centre, radius});
  }
  struct SDrawn {
    const CW3Entity* entity;
    D3DXVECTOR3 centre;
    float radius;
  };
  std::vector<SDrawn> drawn;
};

// With gfx_DrawBoundingSpheres on, a peasant shows the spheres it is picked
// by: its model's (more than the one fallback sphere), placed as the pick
// places them.
bool BoundingSpheresAreTheModelsPickSpheres() {
  SEntity* peasant = MapViewGlFirstNamed("Peasant");
  LONG x = 0, y = 0;
  if (peasant == nullptr || !MapViewGlScreenPointOf(peasant, &x, &y)) return false;
  CEntityRenderer* entities = g_pMapView->GetRenderer()->GetEntities();
  if (entities == nullptr) return false;
  const int index = g_pConsole->FindVariable("gfx_DrawBoundingSpheres");
  if (index <= 0) return false;
  CMapViewGlSpheres spheres;
  entities->SetListener(&spheres);
  g_pConsole->SetVariableText(index, "1");
  GuiRenderFrame();
  g_pConsole->SetVariableText(index, "0");
  entities->SetListener(nullptr);
  SPickSphere expected[kPickMaxSpheres];
  const int count = PickEntitySpheres(peasant, peasant->pType, expected);
  std::vector<CMapViewGlSpheres::SDrawn> mine;
  for (const auto& d : spheres.drawn)
    if (d.entity == peasant->pVisual) mine.push_back(d);
  bool same = static_cast<int>(mine.size()) == count && count > 1;
  for (std::size_t i = 0; same && i < mine.size(); ++i) {
    same = std::fabs(mine[i].centre.x - expected[i].centre.x) < 1e-4f &&
           std::fabs(mine[i].centre.y - expected[i].centre.y) < 1e-4f &&
           std::fabs(mine[i].centre.z - expected[i].centre.z) < 1e-4f &&
           std::fabs(mine[i].radius - expected[i].radius) < 1e-4f;
  }
  if (!same)
    std::fprintf(stderr, "bounding spheres of the peasant: %zu drawn (%zu in all), %d picked\n", mine.size(),
                 spheres.drawn.size(), count);
  return same;
}

// The view's pixel of a map position (cells) on the shown map.
bool MapViewGlPointOfPosition(const MapPos& pos, LONG* x, LONG* y) {
  CMap* map = g_pMapView->GetShownMap();
  const float height =
      map != nullptr && map->m_pVertices != nullptr ? map->GetHeightAt(pos.fp.x * 0.5f, pos.fp.y * 0.5f, 0) : 0.0f;
  const D3DXVECTOR3 point(pos.fp.x * 0.5f, height, -pos.fp.y * 0.5f);
  const RECT viewport{0, 0, kGameGlViewWidth, kGameGlViewHeight};
  CDynCamera* camera = g_pMapView->GetCamera();
  const D3DXMATRIX view = camera->GetViewMatrix();
  const D3DXMATRIX projection = camera->GetProjectionMatrix(&viewport);
  D3DXMATRIX both;
  D3DXMatrixMultiply(&both, &view, &projection);
  D3DXVECTOR3 screen;
  D3DXVec3TransformCoord(&screen, &point, &both);
  *x = static_cast<LONG>((screen.x + 1.0f) * 0.5f * kGameGlViewWidth);
  *y = static_cast<LONG>((1.0f - screen.y) * 0.5f * kGameGlViewHeight);
  return *x >= 16 && *y >= 16 && *x < kGameGlViewWidth - 16 && *y < kGameGlViewHeight - 16;
}

// A selected peasant with two queued moves shows an order marker at each
// target: about each target's point the frame with the peasant selected
// differs from the same frame with nothing selected.
bool QueuedMovesShowOrderMarkersAtTheirTargets(gui_test::CGuiReadBack& readBack) {
  SEntity* peasant = MapViewGlFirstNamed("Peasant");
  LONG px = 0, py = 0;
  if (peasant == nullptr || !MapViewGlScreenPointOf(peasant, &px, &py) || g_pACommand == nullptr) return false;
  CMap* map = g_pMapView->GetShownMap();
  SEntityIdGroup group;
  group.AddEntity(peasant);
  g_UiCommander.SetSelection(group);
  MapPos targets[2];
  const SHORT cx = peasant->spPos.x, cy = peasant->spPos.y;
  const SHORT offsets[2][2] = {{8, 0}, {-8, 4}};
  for (int i = 0; i < 2; ++i) {
    targets[i].FromCell(map->m_eidOwn, static_cast<SHORT>(cx + offsets[i][0]), static_cast<SHORT>(cy + offsets[i][1]));
    targets[i].fp = Vec3{static_cast<float>(targets[i].sp.x), static_cast<float>(targets[i].sp.y), 0.0f};
  }
  g_UiCommander.m_bQueue = 1;
  for (const MapPos& target : targets) g_UiCommander.OrderMove(Complexid(Complexid::KIND_MAPPOS, EntityId(), target), false);
  g_UiCommander.m_bQueue = 0;
  const CommandChainList* queue = nullptr;
  for (int i = 0; i < 8; ++i) {
    g_GameControl.Think();
    queue = g_pACommand->GetQueue(peasant);
    if (queue != nullptr && queue->GetCount() >= 2) break;
  }
  if (queue == nullptr || queue->GetCount() < 2) {
    std::fprintf(stderr, "the peasant's queue holds %ld commands\n", queue != nullptr ? static_cast<long>(queue->GetCount()) : -1L);
    return false;
  }
  GuiRenderFrame();
  GuiRenderFrame();
  MapViewGlDump(readBack, "markers");
  const std::vector<DWORD> marked = readBack.pixels;
  const std::size_t markers = g_pMapView->GetMarkers().size();
  g_UiCommander.SetSelection(SEntityIdGroup());
  GuiRenderFrame();
  GuiRenderFrame();
  MapViewGlDump(readBack, "no-markers");
  bool shown = markers == 2;
  for (const MapPos& target : targets) {
    LONG x = 0, y = 0;
    if (!MapViewGlPointOfPosition(target, &x, &y)) {
      std::fprintf(stderr, "target %d,%d is out of the view\n", target.sp.x, target.sp.y);
      shown = false;
      continue;
    }
    int changed = 0;
    for (LONG dy = -24; dy <= 4; ++dy)
      for (LONG dx = -12; dx <= 12; ++dx) {
        const std::size_t at = static_cast<std::size_t>(y + dy) * kGameGlViewWidth + static_cast<std::size_t>(x + dx);
        if (y + dy < 0 || y + dy >= kGameGlViewHeight || x + dx < 0 || x + dx >= kGameGlViewWidth) continue;
        changed += (marked[at] & 0xFFFFFFu) != (readBack.pixels[at] & 0xFFFFFFu) ? 1 : 0;
      }
    if (changed < 20) {
      std::fprintf(stderr, "about the target at %ld,%ld only %d pixels show a marker\n", static_cast<long>(x),
                   static_cast<long>(y), changed);
      shown = false;
    }
  }
  if (markers != 2) std::fprintf(stderr, "%zu markers listed\n", markers);
  return shown;
}

// The body of the test in the fresh run: 0 when the view shows the world.
int MapViewGameGlRun() {
  XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
  XxxSetD3DWindowsHidden(true);
  CHILD_CHECK(StartGameGlConsole());
  const char* title = "Vorna";
  if (GuiInit(true, &g_GameData.m_GuiSource, nullptr, nullptr, title, static_cast<INT>(std::strlen(title)),
              nullptr) != GUI_OK)
    return 77;
  CHILD_CHECK(GuiSetResolution(kGameGlViewWidth, kGameGlViewHeight, false) == GUI_OK);
  gui_test::CGuiReadBack readBack;
  g_pGui->m_pDevice->SetOverlayPainter(&readBack);
  ui::InstallGameControlCalls();
  CHILD_CHECK(StartSessionSkirmish(1000000));
  // The start showed the local player's start map through the view.
  CHILD_CHECK(g_pMapView != nullptr);
  CHILD_CHECK(g_pMapView->GetShownMap() != nullptr);
  CHILD_CHECK(g_pMapView->IsRendererReady());
  // The loop's entry: the game's desktop with the HUD shown.
  GuiActivateDesktop("GameUi");
  ui::globals::ShowHud();
  GuiRenderFrame();
  CHILD_CHECK(readBack.width == static_cast<UINT>(kGameGlViewWidth));
  CHILD_CHECK(readBack.height == static_cast<UINT>(kGameGlViewHeight));
  // The middle of the view (under the HUD's bars): the ground of the
  // start in more than a handful of colours, nowhere near all black.
  int black = 0;
  int total = 0;
  std::set<DWORD> colours;
  for (int y = kGameGlViewHeight / 4; y < kGameGlViewHeight * 3 / 4; y += 2) {
    for (int x = kGameGlViewWidth / 4; x < kGameGlViewWidth * 3 / 4; x += 2) {
      const DWORD pixel = readBack.At(static_cast<UINT>(x), static_cast<UINT>(y)) & 0xFFFFFFu;
      ++total;
      if (((pixel >> 16) & 0xFF) < 8 && ((pixel >> 8) & 0xFF) < 8 && (pixel & 0xFF) < 8) ++black;
      colours.insert(pixel);
    }
  }
  if (black * 4 > total || colours.size() < 16) {
    std::fprintf(stderr, "black %d of %d, %zu colours\n", black, total, colours.size());
    return 1;
  }
  CHILD_CHECK(ClickSelectsAWorkerAndRightClickMovesIt());
  CHILD_CHECK(RightClickOnTheMineHarvests());
  CHILD_CHECK(TheHallsTrainButtonShowsThePeasantsPicture(readBack));
  CHILD_CHECK(ThePortraitOfAPeasantShowsItsHead(readBack));
  // The view's placement overlay reaches the renderer's placement marks
  // over the cell-mark grid it holds: on changes nothing, off clears bit 0
  // of every cell and the state's second word.
  SCellMarkGrid grid;
  grid.width = grid.height = 2;
  grid.cells = {0x01, 0x03, 0x00, 0x81};
  grid.adwState[1] = 4;
  g_pMapView->GetRenderer()->SetCellMarkGrid(&grid);
  GameMapViewScene().SetPlacementOverlay(true);
  CHILD_CHECK(grid.cells == (std::vector<BYTE>{0x01, 0x03, 0x00, 0x81}) && grid.adwState[1] == 4);
  GameMapViewScene().SetPlacementOverlay(false);
  CHILD_CHECK(grid.cells == (std::vector<BYTE>{0x00, 0x02, 0x00, 0x80}) && grid.adwState[1] == 0);
  g_pMapView->GetRenderer()->SetCellMarkGrid(nullptr);
  CHILD_CHECK(BoundingSpheresAreTheModelsPickSpheres());
  CHILD_CHECK(ThePausedViewIsLightenedByItsOverlay(readBack));
  CHILD_CHECK(TheDraggedBoxIsFramedGreenInsideItsBlackEdge(readBack));
  CHILD_CHECK(PlacementCellsShowGreenOnFreeGroundAndRedOnATakenSite(readBack));
  CHILD_CHECK(QueuedMovesShowOrderMarkersAtTheirTargets(readBack));
  g_pGui->m_pDevice->SetOverlayPainter(nullptr);
  g_GameControl.LeaveGame(false);
  ui::globals::DeleteGameUi();
  g_GameControl.EndGame();
  ui::RemoveGameControlCalls();
  return 0;
}

constexpr const char* kMapViewGameGlChild = "VORNA_MAP_VIEW_GL_RUN";

TEST(MapViewGameGl, TheStartedSkirmishShowsItsWorldInTheView) {
  if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
  if (std::getenv(kMapViewGameGlChild) != nullptr) {
    // The fresh run: the answer is its status.
    std::fflush(nullptr);
    const bool data = XxxStartUpGameData(VORNA_BUILD_DIR "/data/", XXX_LANG_ENGLISH_US) == 0;
    const int answer = data ? MapViewGameGlRun() : 99;
    std::fflush(nullptr);
    _exit(answer);
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setenv(kMapViewGameGlChild, "1", 1);
    execl("/proc/self/exe", "game_tests", "--gtest_filter=MapViewGameGl.TheStartedSkirmishShowsItsWorldInTheView",
          static_cast<char*>(nullptr));
    _exit(122);
  }
  ASSERT_GT(child, 0);
  int raw = 0;
  ASSERT_EQ(waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw));
  const int answer = WEXITSTATUS(raw);
  if (answer == 77) GTEST_SKIP() << "no OpenGL 3.3 device on this display";
  EXPECT_EQ(answer, 0);
}

}  // namespace
