// The map view of a started game on the OpenGL backend: the sample
// skirmish, started through the session's calls as the menu starts it,
// shows its world in the view (the frame of a view that draws nothing is
// black), and its placement overlay reaches the renderer; probes of its
// pixels show the paused overlay, the frame of a dragged box, the green
// cell of a building being placed on free ground and its red cell on
// blocked ground, and the order markers of queued moves; the debug
// centre's pages draw the occupied cells under the mouse and the selected
// peasant's box; a box over the peasants beside the hall takes them alone;
// a double click and a Control-click on a peasant select the peasants in
// view; a minimap of the shown map shows its grass and pond and outlines
// the camera's footprint. One
// small window, in a fresh run of this test program (the game data and the
// game server are process-wide, and the software renderer's threads do not
// survive a fork of a process that drew before).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "core/tests/TestProcess.h"
#include "engine/camera/W3Camera.h"
#include "engine/objects/W3Object.h"
#include "engine/world/WorldMarks.h"
#include "world/attributes/control/CommandChain.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "engine/world/WorldRenderer.h"
#include "files/Console.h"
#include "files/DebugCentre.h"
#include "files/DebugGfxElement.h"
#include "game/interface/GameUiDebugView.h"
#include "gameserver/server/GameServerDebug.h"
#include "game/interface/DynCamera.h"
#include "game/interface/GameUi.h"
#include "game/interface/IngameAnimation.h"
#include "game/interface/MapView.h"
#include "game/interface/MapViewScene.h"
#include "game/interface/PlacementSite.h"
#include "game/interface/Picking.h"
#include "game/interface/UiCommander.h"
#include "game/interface/UiConsole.h"
#include "game/interface/UiGlobals.h"
#include "game/interface/ViewportWindow.h"
#include "game/interface/DynCamera.h"
#include "game/players/Player.h"
#include "game/session/GameControl.h"
#include "game/session/tests/SessionTestSupport.h"
#include "game/tests/SimulationTestSupport.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/VisualSet.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "game/panels/UnitPortrait.h"
#include "gameserver/grid/MarkerGrids.h"
#include "gameserver/server/GameServer.h"
#include "world/map/Map.h"
#include "gui/controls/GuiButton.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiTextureCache.h"
#include "gui/GuiMouseEvent.h"
#include "gui/tests/GuiGlFixture.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3DXMath.h"
#include "platform/tests/D3D9GlFixture.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/map/MinimapPixels.h"
#include "world/map/W3Minimap.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityControl.h"

namespace {

constexpr int kGameGlViewWidth = 320;
constexpr int kGameGlViewHeight = 240;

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

// The view camera's view and projection matrices in one, for the whole
// view's viewport.
D3DXMATRIX MapViewGlViewProjection() {
  const RECT viewport{0, 0, kGameGlViewWidth, kGameGlViewHeight};
  CDynCamera* camera = g_pMapView->GetCamera();
  const D3DXMATRIX view = camera->GetViewMatrix();
  const D3DXMATRIX projection = camera->GetProjectionMatrix(&viewport);
  D3DXMATRIX both;
  D3DXMatrixMultiply(&both, &view, &projection);
  return both;
}

// The view's point of the centre of an entity's first pick sphere, through
// the camera's matrices both.
void MapViewGlPointOfSphere(SEntity* entity, const D3DXMATRIX& both, LONG* x, LONG* y) {
  SPickSphere spheres[kPickMaxSpheres];
  PickEntitySpheres(entity, entity->pType, spheres);
  D3DXVECTOR3 screen;
  D3DXVec3TransformCoord(&screen, &spheres[0].centre, &both);
  *x = static_cast<LONG>((screen.x + 1.0f) * 0.5f * kGameGlViewWidth);
  *y = static_cast<LONG>((1.0f - screen.y) * 0.5f * kGameGlViewHeight);
}

// The view's point of an entity's pick sphere centre, after centring the
// view on it and drawing a frame; false when it is not drawn.
bool MapViewGlScreenPointOf(SEntity* entity, LONG* x, LONG* y) {
  g_pMapView->CenterOnEntity(entity);
  GuiRenderFrame();
  bool drawn = false;
  for (CW3Entity* visual : g_W3EntityControl.GetDrawList()) drawn = drawn || visual->GetServerEntity() == entity;
  if (!drawn) return false;
  MapViewGlPointOfSphere(entity, MapViewGlViewProjection(), x, y);
  return true;
}

SEntity* MapViewGlFirstNamed(const char* name) {
  SEntityIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    if (entity->pType != nullptr && std::strcmp(entity->pType->szName.GetText(), name) == 0) return entity;
  }
  return nullptr;
}

// A click of the button at the view's point; what it sends is in
// g_MapViewGlSent.
void MapViewGlClick(LONG x, LONG y, bool right) {
  g_MapViewGlSent.clear();
  CNetGamePeer::SetMessageSink(&MapViewGlCatchSent);
  SGuiMouseEvent press = MapViewGlMouseAt(x, y);
  if (right)
    press.bRightPressed = press.bRightHeld = 1;
  else
    press.bLeftPressed = press.bLeftHeld = 1;
  g_pMapView->OnMouseEvent(press);
  g_pMapView->OnMouseEvent(MapViewGlMouseAt(x, y));
  CNetGamePeer::SetMessageSink(nullptr);
}
void MapViewGlRightClick(LONG x, LONG y) { MapViewGlClick(x, y, true); }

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
  MapViewGlRightClick(x, y);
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

void MapViewGlStepServer(int frames);

// The first entity of the player with the type's name.
SEntity* MapViewGlFirstOf(BYTE owner, const char* name) {
  SEntityIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    if (entity->Owner == owner && entity->DeadTime == 0 && entity->pType != nullptr &&
        std::strcmp(entity->pType->szName.GetText(), name) == 0)
      return entity;
  }
  return nullptr;
}

// An enemy swordsman that walked up to player 0's swordsmen is seen through
// the fog; a right click on it with a swordsman selected gives exactly one
// attack order (kind 13) with the enemy as its target, no move.
bool ARightClickOnAnEnemyInSightAttacksIt() {
  SEntity* own = MapViewGlFirstOf(0, "Swordsman");
  SEntity* enemy = MapViewGlFirstOf(1, "Swordsman");
  if (own == nullptr || enemy == nullptr) return false;
  MapPos near = own->mpPos;
  near.FromCell(own->mpPos.eidMap, static_cast<SHORT>(own->mpPos.sp.x + 12), static_cast<SHORT>(own->mpPos.sp.y + 4));
  near.FloatFromCell();
  CAOnWorld::TeleportEntity(enemy, near);
  // The sight of the frames after it marks the enemy seen; the pick then
  // honours the fog again.
  MapViewGlStepServer(4);
  const int fog = g_pConsole->FindVariable("gfx_Fogshader");
  if (fog > 0) g_pConsole->SetVariableText(fog, "1");
  SEntityIdGroup group;
  group.AddEntity(own);
  g_UiCommander.SetSelection(group);
  LONG x = 0, y = 0;
  if (!MapViewGlScreenPointOf(enemy, &x, &y)) {
    std::fprintf(stderr, "the enemy swordsman is not drawn\n");
    return false;
  }
  MapViewGlRightClick(x, y);
  int attacks = 0, moves = 0;
  SNetMsgAttack attack;
  for (const std::vector<BYTE>& record : g_MapViewGlSent) {
    if (record.empty()) continue;
    moves += record[0] == kNetMsgMove ? 1 : 0;
    if (record[0] != kNetMsgAttack) continue;
    ++attacks;
    if (NetDecode(record.data(), static_cast<DWORD>(record.size()), attack) != 0) return false;
  }
  const bool aimed = attacks == 1 && attack.target.kind == Complexid::KIND_ENTITY && attack.target.eid.SameEntity(enemy->Id);
  if (!aimed || moves != 0)
    std::fprintf(stderr, "right click on the enemy at %ld,%ld: %d attacks, %d moves\n", static_cast<long>(x),
                 static_cast<long>(y), attacks, moves);
  return aimed && moves == 0;
}

// The local player's town hall (the last one listed).
SEntity* MapViewGlOwnHall() {
  SEntity* hall = nullptr;
  SEntityIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    if (entity->Owner == 0 && entity->pType != nullptr && std::strcmp(entity->pType->szName.GetText(), "Town Hall") == 0)
      hall = entity;
  }
  return hall;
}

// The hall's card shows the peasant's picture on its train button: the
// button, brought into the small view at (8, 8), draws the picture's
// backdrop at its centre, which the bare button (its picture taken away)
// does not.
bool TheHallsTrainButtonShowsThePeasantsPicture(gui_test::CGuiReadBack& readBack) {
  SEntity* hall = MapViewGlOwnHall();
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
  // The new model talks without a blend: held (paused) at the talk's
  // second frame the mouth stands out of the face, which the idle head
  // hides.
  portrait->SetModel(head, 0);
  portrait->Talk(3000, true);
  portrait->SetPaused(true);
  portrait->SetFrameOffset(1);
  GuiRenderFrame();
  const std::vector<DWORD> talking = readBack.pixels;
  portrait->SetPaused(false);
  portrait->SetModel(nullptr, 0);
  portrait->SetModel(head, 0);
  portrait->SetObjectRect(place.left, place.top, place.right, place.bottom);
  const auto differing = [](const std::vector<DWORD>& a, const std::vector<DWORD>& b) {
    int count = 0;
    for (int y = 150; y < 230; ++y)
      for (int x = 100; x < 196; ++x) {
        const std::size_t at = static_cast<std::size_t>(y) * kGameGlViewWidth + static_cast<std::size_t>(x);
        count += (a[at] & 0xFFFFFFu) != (b[at] & 0xFFFFFFu) ? 1 : 0;
      }
    return count;
  };
  const int inside = differing(shown, empty);
  const int mouth = differing(talking, shown);
  if (inside <= 200) std::fprintf(stderr, "the portrait differs from the empty one in %d pixels\n", inside);
  if (mouth < 4 || mouth > 200) std::fprintf(stderr, "the talking head differs from the idle one in %d pixels\n", mouth);
  return inside > 200 && mouth >= 4 && mouth <= 200;
}

DWORD g_dwFlightClock = 0;
DWORD FlightClock() { return g_dwFlightClock; }

// The sample flight over the meadow, asked for by the name a trigger
// gives: it loads from the game data, adds its 240 frames (8,000 ms) to the
// server's animation time, hides the HUD behind "IngameAnim" and hands the
// view its camera while the frames are drawn; a skip brings the HUD and the
// view back, releases the animation after the view has let go of it, and
// records it as played.
bool TheSampleFlightPlaysAndTheHudComesBack() {
  CIngameAnimationPlayer& player = IngameAnimationPlayer();
  GameUI& ui = *g_pGameUi;
  const DWORD length = g_pGameServer->m_dwAnimationLength;
  g_dwFlightClock = DynCameraGameNow();
  DynCameraSetGameClock(&FlightClock);
  player.SetPlayBegun(true);
  player.PlayIngameAnimation("Skirmish_Flight_00.gobj", false);
  CGuiObject* layout = GuiGetActiveDesktop()->FindChild(INGAMEANIM_WINDOW, true);
  bool ok = player.IsRunning() && g_pGameServer->m_dwAnimationLength == length + 8000u &&
            g_pMapView->GetMode() == MAPVIEW_PLAYING_MOVIE && !ui.Hud().pBottomBar->IsVisible() &&
            layout != nullptr && layout->IsVisible();
  // The camera's eye against the flight's key views (the map's x, height
  // and z; the camera keeps the world's z, the map's turned over): the
  // track alone places it, the camera's own step neither pulls it onto
  // the ground nor turns it.
  const auto eyeAt = [](float x, float y, float z, const char* when) {
    const D3DXVECTOR3 eye = g_pMapView->GetCamera()->GetEyePosition();
    const bool near = std::fabs(eye.x - x) < 0.5f && std::fabs(eye.y - y) < 0.5f && std::fabs(-eye.z - z) < 0.5f;
    if (!near) std::fprintf(stderr, "%s: the flight's eye is at %.2f %.2f %.2f\n", when, eye.x, eye.y, -eye.z);
    return near;
  };
  // The camera looks along the key view's direction (eye to target).
  const auto looksAt = [](float x, float y, float z, const char* when) {
    CW3Camera* camera = g_pMapView->GetCamera();
    const D3DXVECTOR3 eye = camera->GetEyePosition();
    D3DXVECTOR3 want(x - eye.x, y - eye.y, -z - eye.z);
    D3DXVec3Normalize(&want, &want);
    const D3DXVECTOR3 forward = camera->GetForward();
    const float along = forward.x * want.x + forward.y * want.y + forward.z * want.z;
    if (along < 0.999f) std::fprintf(stderr, "%s: the flight looks %.3f along its key view\n", when, along);
    return along >= 0.999f;
  };
  GuiRenderFrame();
  // Frame 0: behind player 0's hall (12, 12) in the south-west, looking
  // at the field beyond it.
  ok = ok && eyeAt(4.0f, 16.0f, 2.0f, "at the start") && looksAt(16.0f, 0.0f, 16.0f, "at the start");
  for (int i = 0; i < 8; ++i) {
    g_dwFlightClock += 500;
    GuiRenderFrame();
  }
  // 4,000 ms (frame 121): a thirtieth of the way from the key view of
  // frame 120, over the hill, to that of frame 180.
  ok = ok && player.IsRunning() && g_pMapView->GetMode() == MAPVIEW_PLAYING_MOVIE &&
       eyeAt(56.53f, 27.87f, 44.67f, "half way");
  g_dwFlightClock += 3900;
  GuiRenderFrame();
  // Frame 239, the last: over player 1's base, short of its hall (112, 112).
  ok = ok && player.IsRunning() && eyeAt(96.0f, 14.0f, 96.0f, "at the end") &&
       looksAt(112.0f, 0.0f, 112.0f, "at the end");
  player.SkipAnimation();
  GuiRenderFrame();
  DynCameraSetGameClock(nullptr);
  if (!ok) std::fprintf(stderr, "the sample flight did not play as it should\n");
  return ok && !player.IsRunning() && g_pMapView->GetMode() != MAPVIEW_PLAYING_MOVIE &&
         ui.Hud().pBottomBar->IsVisible() && !layout->IsVisible() &&
         player.HasPlayedAnimation("Skirmish_Flight_00.gobj");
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
  MapViewGlClick(x, y, false);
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
    MapViewGlRightClick(gx, y);
    moves = 0;
    int harvests = 0;
    for (const std::vector<BYTE>& record : g_MapViewGlSent) {
      moves += !record.empty() && record[0] == kNetMsgMove ? 1 : 0;
      harvests += !record.empty() && record[0] == kNetMsgHarvest ? 1 : 0;
    }
    if (moves != 0 || harvests == 0) break;
  }
  if (moves != 1) std::fprintf(stderr, "right click at %ld,%ld: %d moves\n", static_cast<long>(gx), static_cast<long>(y), moves);
  return moves == 1;
}

// The cells of the game world's marker grid that carry the placement mark.
int MapViewGlPlacementMarks() {
  SMarkerGrid* main = MainMarkerGrid();
  int marked = 0;
  if (main != nullptr)
    for (BYTE cell : main->cells) marked += (cell & kPlacementMarkBit) != 0 ? 1 : 0;
  return marked;
}

// A barracks being placed under the mouse in the middle of the view: the
// frame hands the renderer one ghost of the barracks' model in the local
// player's colour, which changes the view's pixels, and the placement test
// marks the cells it would cover on the game world's marker grid. Ending the
// placement takes the ghost and the marks away.
bool PlacingABarracksShowsItsGhostAndMarksItsCells(gui_test::CGuiReadBack& readBack) {
  const SEntityType* barracks = GetEntityTypeByUniqueId(40);
  CWorldRenderer* renderer = g_pMapView->GetRenderer();
  const CPlayer* local = CPlayer::Get(CPlayer::GetLocalPlayerId());
  if (barracks == nullptr || barracks->vsDefault.GetItem(0) == nullptr || local == nullptr) return false;
  const LONG x = kGameGlViewWidth / 2, y = kGameGlViewHeight / 2;
  SGuiInteraction& mouse = GuiInteraction();
  mouse.lastMouse = MapViewGlMouseAt(x, y);
  mouse.pUnderMouse = g_pMapView;
  mouse.bUnderMouseStale = false;
  g_pMapView->OnMouseEvent(MapViewGlMouseAt(x, y));
  GuiRenderFrame();
  const std::vector<DWORD> before = readBack.pixels;
  g_pMapView->BeginPlacement(barracks);
  GuiRenderFrame();
  const std::vector<SPlacementRecord> ghosts = renderer->GetPlacementGhosts();
  const bool active = renderer->IsPlacementActive();
  const D3DCOLOR colour = renderer->GetPlacementColour();
  const int marked = MapViewGlPlacementMarks();
  int changed = 0;
  for (std::size_t i = 0; i < before.size() && i < readBack.pixels.size(); ++i)
    changed += (before[i] & 0xFFFFFFu) != (readBack.pixels[i] & 0xFFFFFFu) ? 1 : 0;
  g_pMapView->ClearPlacement();
  const int left = MapViewGlPlacementMarks();
  GuiRenderFrame();
  const bool ended = !renderer->IsPlacementActive() && renderer->GetPlacementGhosts().empty();
  const bool ok = active && ghosts.size() == 1 && ghosts[0].model == barracks->vsDefault.GetItem(0)->pObject &&
                  colour == (local->GetColorEntry().dwColor | 0xFF000000u) && changed > 50 && marked > 0 &&
                  left == 0 && ended;
  if (!ok)
    std::fprintf(stderr, "placement: active %d, %zu ghosts, colour %08x, %d pixels changed, %d cells marked, %d left\n",
                 active ? 1 : 0, ghosts.size(), static_cast<unsigned>(colour), changed, marked, left);
  return ok;
}

// The started game's minimap images: the source installed at the start
// locks the sample's pictures by the types' image numbers (the peasant's
// white dot, the oak's crown with clear corners); a type without an image
// has nothing to lock.
bool TheMinimapImagesOfTheSampleTypesCanBeRead() {
  IMinimapImageSource* images = GetMinimapImageSource();
  const SEntityType* peasant = GetEntityTypeByUniqueId(1001);
  const SEntityType* oak = GetEntityTypeByUniqueId(1005);
  const SEntityType* hall = GetEntityTypeByUniqueId(98);
  if (images == nullptr || peasant == nullptr || oak == nullptr || hall == nullptr) return false;
  struct SProbe {
    const SEntityType* type;
    LONG width, x, y;
    DWORD texel;
  };
  const SProbe probes[] = {{peasant, 4, 1, 1, 0xFFFFFFFFu}, {oak, 4, 2, 2, 0xFF1E6419u}, {oak, 4, 0, 0, 0u}};
  bool ok = hall->iMinimapImage == 0;
  for (const SProbe& probe : probes) {
    SMinimapTexels texels;
    const LONG image = probe.type->iMinimapImage;
    if (image == 0 || !images->LockImage(image, &texels)) {
      std::fprintf(stderr, "%s: image %ld cannot be locked\n", probe.type->szName.GetText(), static_cast<long>(image));
      ok = false;
      continue;
    }
    const DWORD texel = MinimapReadTexel(texels, probe.x, probe.y);
    const bool clear = probe.texel == 0;
    if (texels.iWidth != probe.width || texels.iHeight != probe.width ||
        (clear ? (texel >> 24) != 0 : texel != probe.texel)) {
      std::fprintf(stderr, "%s: %ldx%ld, texel (%ld,%ld) %08x\n", probe.type->szName.GetText(),
                   static_cast<long>(texels.iWidth), static_cast<long>(texels.iHeight), static_cast<long>(probe.x),
                   static_cast<long>(probe.y), static_cast<unsigned>(texel));
      ok = false;
    }
    images->UnlockImage(image);
  }
  return ok;
}

// A double click on a peasant, and a Control-click, select player 0's
// peasants in view: more than the clicked one, every one of them a peasant
// in view, and every peasant of player 0 in view within the alike range
// (30 map positions) and not in the band of the view's lowest 33 pixels.
bool ADoubleClickOnAPeasantSelectsThePeasantsInView() {
  SEntity* clicked = MapViewGlFirstNamed("Peasant");
  LONG x = 0, y = 0;
  if (clicked == nullptr || !MapViewGlScreenPointOf(clicked, &x, &y)) return false;
  if (!g_pMapView->IsEntityInView(clicked)) {
    std::fprintf(stderr, "the peasant the view is centred on is not in view\n");
    return false;
  }
  std::vector<SEntity*> inView;
  SEntityIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    if (entity->Owner != 0 || entity->pType != clicked->pType) continue;
    if (std::labs(entity->spPos.x - clicked->spPos.x) > 30 || std::labs(entity->spPos.y - clicked->spPos.y) > 30)
      continue;
    if (g_pMapView->IsEntityInView(entity)) inView.push_back(entity);
  }
  bool ok = inView.size() > 1;
  if (!ok) std::fprintf(stderr, "%zu peasants in view\n", inView.size());
  const SEntityIdGroup before = g_UiCommander.GetSelection();
  for (const bool control : {false, true}) {
    g_UiCommander.SetSelection(SEntityIdGroup());
    SGuiMouseEvent press = MapViewGlMouseAt(x, y);
    press.bLeftPressed = press.bLeftHeld = 1;
    press.bDoubleClick = control ? 0 : 1;
    press.abModifiers[0] = control ? 1 : 0;
    g_pMapView->OnMouseEvent(press);
    g_pMapView->OnMouseEvent(MapViewGlMouseAt(x, y));
    const SEntityIdGroup& selection = g_UiCommander.GetSelection();
    bool hasClicked = false;
    int peasants = 0;
    for (LONG i = 0; i < selection.iCount; ++i) {
      SEntity* entity = selection.aIds[i].Resolve();
      hasClicked = hasClicked || entity == clicked;
      peasants += entity != nullptr && entity->pType == clicked->pType && entity->Owner == 0 &&
                          g_pMapView->IsEntityInView(entity)
                      ? 1
                      : 0;
    }
    // The alike pick leaves out what its box (lifted by 33 pixels) does
    // not meet: at least every peasant in view above that band.
    int above = 0;
    for (SEntity* entity : inView) {
      LONG ex = 0, ey = 0;
      MapViewGlPointOfSphere(entity, MapViewGlViewProjection(), &ex, &ey);
      above += ex > 8 && ex < kGameGlViewWidth - 8 && ey > 8 && ey < kGameGlViewHeight - 33 - 8 ? 1 : 0;
    }
    const bool good = hasClicked && peasants == selection.iCount && selection.iCount > 1 && selection.iCount >= above;
    if (!good)
      std::fprintf(stderr, "%s at %ld,%ld: %ld selected, %d peasants in view among them, clicked %d, %d well in view\n",
                   control ? "Control-click" : "double click", static_cast<long>(x), static_cast<long>(y),
                   static_cast<long>(selection.iCount), peasants, hasClicked, above);
    ok = ok && good;
  }
  g_UiCommander.SetSelection(before);
  return ok;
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

// A box dragged from (x0, y0) to (x1, y1) with the left button, still held.
void MapViewGlDragBox(LONG x0, LONG y0, LONG x1, LONG y1) {
  MapViewGlMoveMouse(x0, y0);
  SGuiMouseEvent press = MapViewGlMouseAt(x0, y0);
  press.bLeftPressed = press.bLeftHeld = 1;
  g_pMapView->OnMouseEvent(press);
  SGuiMouseEvent drag = MapViewGlMouseAt(x1, y1);
  drag.nDx = static_cast<INT>(x1 - x0);
  drag.nDy = static_cast<INT>(y1 - y0);
  drag.bLeftHeld = 1;
  g_pMapView->OnMouseEvent(drag);
}

// The view's pixel of a map position (cells) on the shown map.
bool MapViewGlPointOfPosition(const MapPos& pos, LONG* x, LONG* y) {
  CMap* map = g_pMapView->GetShownMap();
  const float height =
      map != nullptr && map->m_pVertices != nullptr ? map->GetHeightAt(pos.fp.x * 0.5f, pos.fp.y * 0.5f, 0) : 0.0f;
  const D3DXVECTOR3 point(pos.fp.x * 0.5f, height, -pos.fp.y * 0.5f);
  const D3DXMATRIX both = MapViewGlViewProjection();
  D3DXVECTOR3 screen;
  D3DXVec3TransformCoord(&screen, &point, &both);
  *x = static_cast<LONG>((screen.x + 1.0f) * 0.5f * kGameGlViewWidth);
  *y = static_cast<LONG>((1.0f - screen.y) * 0.5f * kGameGlViewHeight);
  return *x >= 16 && *y >= 16 && *x < kGameGlViewWidth - 16 && *y < kGameGlViewHeight - 16;
}

// Counts the pixels within 16 of a point that a frame made clearly greener
// or clearly redder than the picture before it (the change of green over
// red and blue, or of red over green and blue).
void MapViewGlCountMarks(const std::vector<DWORD>& before, const gui_test::CGuiReadBack& after, LONG cx, LONG cy,
                         int* green, int* red) {
  *green = *red = 0;
  for (LONG y = cy - 16; y <= cy + 16; ++y)
    for (LONG x = cx - 16; x <= cx + 16; ++x) {
      if (x < 0 || y < 0 || x >= kGameGlViewWidth || y >= kGameGlViewHeight) continue;
      const DWORD was = before[static_cast<std::size_t>(y) * kGameGlViewWidth + static_cast<std::size_t>(x)];
      const SMapViewGlRgb old{static_cast<int>((was >> 16) & 0xFF), static_cast<int>((was >> 8) & 0xFF),
                              static_cast<int>(was & 0xFF)};
      const SMapViewGlRgb now = MapViewGlRgb(after, x, y);
      const int greener = (now.g - std::max(now.r, now.b)) - (old.g - std::max(old.r, old.b));
      const int redder = (now.r - std::max(now.g, now.b)) - (old.r - std::max(old.g, old.b));
      if (greener >= 24) ++*green;
      if (redder >= 24) ++*red;
    }
}

// The ghost of the building being placed is its painted model at opacity
// 0.4 standing over its footprint cell, which then shows through it only
// faintly: the cell checks hold the type's models back from the ghosts'
// pass while they look, and give them back afterwards.
class CGhostModelsHeld {
 public:
  explicit CGhostModelsHeld(const SEntityType* type) {
    for (int i = 0; type != nullptr && i < type->vsDefault.GetCount(); ++i) {
      CW3ObjectInstance* instance = type->vsDefault.GetItem(i);
      if (instance == nullptr) continue;
      m_Held.emplace_back(instance, instance->pObject);
      instance->pObject = nullptr;
    }
  }
  ~CGhostModelsHeld() {
    for (auto& [instance, object] : m_Held) instance->pObject = object;
  }
  CGhostModelsHeld(const CGhostModelsHeld&) = delete;
  CGhostModelsHeld& operator=(const CGhostModelsHeld&) = delete;

 private:
  std::vector<std::pair<CW3ObjectInstance*, CW3Object*>> m_Held;
};

// A building being placed shows its footprint cells one frame after the
// check that coloured them: green on free ground (a valid site), and none
// once the placement ends. (The sample types' footprint is the one-cell
// shape, so a taken cell lies under the model that takes it: the red cells
// are checked on the recording scene.)
bool PlacementCellsShowGreenOnFreeGround(gui_test::CGuiReadBack& readBack) {
  SEntity* hall = MapViewGlOwnHall();
  const SEntityType* barracks = GetEntityTypeByUniqueId(40);
  LONG sx = 0, sy = 0, hx = 0, hy = 0;
  if (hall == nullptr || barracks == nullptr || !MapViewGlScreenPointOf(hall, &sx, &sy) ||
      !MapViewGlPointOfPosition(hall->mpPos, &hx, &hy))
    return false;
  for (int i = 0; i < 3; ++i) GuiRenderFrame();
  const std::vector<DWORD> bare = readBack.pixels;
  const CGhostModelsHeld held(barracks);
  g_pMapView->BeginPlacement(barracks);
  int green = 0, red = 0;
  // Free ground: a quarter of the view left of the hall.
  const LONG fx = hx - kGameGlViewWidth / 4, fy = hy;
  MapViewGlMoveMouse(fx, fy);
  GuiRenderFrame();
  GuiRenderFrame();
  const bool freeValid = g_pMapView->m_bPlacementValid;
  MapViewGlDump(readBack, "placement-free");
  MapViewGlCountMarks(bare, readBack, fx, fy, &green, &red);
  const bool freeShown = freeValid && green >= 12 && red == 0;
  if (!freeShown)
    std::fprintf(stderr, "placement on free ground at %ld,%ld: valid %d, %d green, %d red\n", static_cast<long>(fx),
                 static_cast<long>(fy), freeValid, green, red);
  g_pMapView->ClearPlacement();
  GuiRenderFrame();
  GuiRenderFrame();
  // Ended, the placement leaves no cell behind.
  MapViewGlCountMarks(bare, readBack, fx, fy, &green, &red);
  const bool gone = green == 0 && red == 0;
  if (!gone) std::fprintf(stderr, "after the placement: %d green, %d red\n", green, red);
  return freeShown && gone;
}

// Ground where nothing may be built: the game's answers, except that no cell
// within 12 of the centre may be built on (wider than the search around any
// site in it, so that no site there fits and none is found beside it).
class CBlockedPatchCells final : public IPlacementCells {
 public:
  explicit CBlockedPatchCells(const CellPos& centre) : m_Centre(centre) {}
  bool CanBuildAt(const MapPos& pos, const SEntityType* type, BYTE owner, bool fog) override {
    if (std::abs(pos.sp.x - m_Centre.x) <= kRadius && std::abs(pos.sp.y - m_Centre.y) <= kRadius) return false;
    return GamePlacementCells().CanBuildAt(pos, type, owner, fog);
  }
  const CGridShape* GetFootprint(const SEntityType* type) override { return GamePlacementCells().GetFootprint(type); }
  void GetSearchCells(const MapPos& pos, int argument, std::vector<CellPos>* out) override {
    GamePlacementCells().GetSearchCells(pos, argument, out);
  }

 private:
  static constexpr int kRadius = 12;
  CellPos m_Centre;
};

// Over blocked ground the building being placed finds no site: its ghost
// stays under the mouse and its footprint cell shows red, with no green
// about it; once the ground is free again the same spot shows green.
bool PlacementCellsShowRedOnBlockedGround(gui_test::CGuiReadBack& readBack) {
  SEntity* hall = MapViewGlOwnHall();
  const SEntityType* barracks = GetEntityTypeByUniqueId(40);
  LONG hx = 0, hy = 0;
  if (hall == nullptr || barracks == nullptr || !MapViewGlPointOfPosition(hall->mpPos, &hx, &hy)) return false;
  for (int i = 0; i < 3; ++i) GuiRenderFrame();
  const std::vector<DWORD> bare = readBack.pixels;
  // The free ground of the green probe, blocked about the cell under it.
  const LONG fx = hx - kGameGlViewWidth / 4, fy = hy;
  MapViewGlMoveMouse(fx, fy);
  MapPos under;
  if (!g_pMapView->GetMouseMapPos(&under)) {
    std::fprintf(stderr, "no map position under %ld,%ld\n", static_cast<long>(fx), static_cast<long>(fy));
    return false;
  }
  CBlockedPatchCells blocked(under.sp);
  g_PlacementSite.SetCells(&blocked);
  g_PlacementSite.Reset();
  const CGhostModelsHeld held(barracks);
  g_pMapView->BeginPlacement(barracks);
  MapViewGlMoveMouse(fx, fy);
  GuiRenderFrame();
  GuiRenderFrame();
  const bool valid = g_pMapView->m_bPlacementValid;
  MapViewGlDump(readBack, "placement-blocked");
  int green = 0, red = 0;
  MapViewGlCountMarks(bare, readBack, fx, fy, &green, &red);
  const bool redShown = !valid && red >= 12 && green == 0;
  if (!redShown)
    std::fprintf(stderr, "placement on blocked ground at %ld,%ld: valid %d, %d green, %d red\n", static_cast<long>(fx),
                 static_cast<long>(fy), valid, green, red);
  g_PlacementSite.SetCells(nullptr);
  g_PlacementSite.Reset();
  MapViewGlMoveMouse(fx, fy);
  GuiRenderFrame();
  GuiRenderFrame();
  MapViewGlCountMarks(bare, readBack, fx, fy, &green, &red);
  const bool greenAgain = g_pMapView->m_bPlacementValid && green >= 12 && red == 0;
  if (!greenAgain) std::fprintf(stderr, "the ground freed again: %d green, %d red\n", green, red);
  g_pMapView->ClearPlacement();
  GuiRenderFrame();
  GuiRenderFrame();
  return redShown && greenAgain;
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
  // Both on open grass, clear of the hall, the mine and the other peasants.
  const SHORT offsets[2][2] = {{8, 0}, {10, 8}};
  for (int i = 0; i < 2; ++i) {
    targets[i].FromCell(map->m_eidOwn, static_cast<SHORT>(cx + offsets[i][0]), static_cast<SHORT>(cy + offsets[i][1]));
    targets[i].fp = Vec3{static_cast<float>(targets[i].sp.x), static_cast<float>(targets[i].sp.y), 0.0f};
  }
  g_UiCommander.m_bQueue = 1;
  for (const MapPos& target : targets) g_UiCommander.OrderMove(Complexid(Complexid::KIND_MAPPOS, EntityId(), target), false);
  g_UiCommander.m_bQueue = 0;
  const CommandChainList* queue = nullptr;
  // The orders go out as the local peer's messages and come back with the
  // next server frames of the session's clock.
  for (int i = 0; i < 8; ++i) {
    g_llSessionTestClockNs += static_cast<LONGLONG>(g_pGameServer->m_i64FrameLength) * 1000;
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

// The server frames of the session's clock: the debug component draws its
// marks on frames divisible by 3.
void MapViewGlStepServer(int frames) {
  for (int i = 0; i < frames; ++i) {
    g_llSessionTestClockNs += static_cast<LONGLONG>(g_pGameServer->m_i64FrameLength) * 1000;
    g_GameControl.Think();
  }
}

// "dbg_Toggle" with the name (none: without one), then the debug
// control's think of the in-game loop's pass: the page it selects is shown.
void MapViewGlDebugToggle(const char* name) {
  const char* argv[] = {"dbg_Toggle", name};
  CDebugControl::ToggleCommand(name != nullptr ? 2 : 1, argv, g_pDebugControl);
  g_pDebugControl->Think();
}

// The debug centre's drawings in the running game follow the interface:
// the "Misc" page's "GroundOcc" marks the occupied cells of the grid under
// the mouse (one at the selected peasant's cell, drawn in yellow over the
// ground about its feet), and the "Shape" page's "Bounding" boxes the
// selected peasant in white. Without the interface's view the component
// knows no mouse position and marks nothing.
bool TheDebugPagesDrawWhatTheMouseAndTheSelectionShow(gui_test::CGuiReadBack& readBack) {
  SEntity* peasant = MapViewGlFirstNamed("Peasant");
  LONG px = 0, py = 0, fx = 0, fy = 0;
  if (peasant == nullptr || g_pDebugControl == nullptr || g_pGameServerDebug == nullptr ||
      !MapViewGlScreenPointOf(peasant, &px, &py) || !MapViewGlPointOfPosition(peasant->mpPos, &fx, &fy))
    return false;
  SEntityIdGroup group;
  group.AddEntity(peasant);
  g_UiCommander.SetSelection(group);
  MapViewGlMoveMouse(fx, fy);
  GuiRenderFrame();
  GuiRenderFrame();
  const std::vector<DWORD> bare = readBack.pixels;
  auto* occupancy = dynamic_cast<CDebugGfxElement*>(g_pGameServerDebug->GetSwitch("GroundOcc"));
  if (occupancy == nullptr) return false;
  InstallGameUiDebugView(false);
  MapViewGlDebugToggle("GroundOcc");
  MapViewGlStepServer(6);
  const bool blind = occupancy->enabled != 0 && occupancy->IsVisible() && occupancy->GetDrawables().empty();
  InstallGameUiDebugView(true);
  MapViewGlStepServer(6);
  // The peasant's mark: the centre of a cell it holds, in the shapes'
  // halved units.
  bool marked = false;
  for (const CDebugDrawable& d : occupancy->GetDrawables()) {
    marked = marked || (d.kind == 0 && d.colour == 0xFFFFFF00u && std::fabs(d.x - peasant->fpPos.x / 2.0f) <= 0.5f &&
                        std::fabs(d.y - peasant->fpPos.y / 2.0f) <= 0.5f);
  }
  GuiRenderFrame();
  GuiRenderFrame();
  MapViewGlDump(readBack, "ground-occupancy");
  int yellow = 0;
  for (LONG y = fy - 16; y <= fy + 16; ++y)
    for (LONG x = fx - 16; x <= fx + 16; ++x) {
      if (x < 0 || y < 0 || x >= kGameGlViewWidth || y >= kGameGlViewHeight) continue;
      const DWORD was = bare[static_cast<std::size_t>(y) * kGameGlViewWidth + static_cast<std::size_t>(x)];
      const SMapViewGlRgb now = MapViewGlRgb(readBack, x, y);
      const bool nowYellow = now.r >= 150 && now.g >= 150 && now.b <= 80;
      const bool wasYellow = ((was >> 16) & 0xFF) >= 150 && ((was >> 8) & 0xFF) >= 150 && (was & 0xFF) <= 80;
      if (nowYellow && !wasYellow) ++yellow;
    }
  // The shape page: the switch goes off, then on at the page's element.
  MapViewGlDebugToggle(nullptr);
  MapViewGlDebugToggle("Bounding");
  GuiRenderFrame();
  GuiRenderFrame();
  MapViewGlDump(readBack, "shape-bounding");
  const CDebugNode* page = g_pDebugControl->GetCurrentPage();
  int white = 0;
  for (CXxxLinkItem* item = page != nullptr ? page->GetElements().GetHead() : nullptr; item != nullptr; item = item->next) {
    const auto* bounding = dynamic_cast<const CDebugGfxElement*>(static_cast<CDebugElement*>(item));
    if (bounding == nullptr || std::strcmp(bounding->name, "Bounding") != 0) continue;
    for (const CDebugDrawable& d : bounding->GetDrawables()) {
      if (d.kind == 7 && d.colour == 0xFFFFFFFFu && std::fabs(d.x - peasant->fpPos.x / 2.0f) <= 1.0f &&
          std::fabs(d.y - peasant->fpPos.y / 2.0f) <= 1.0f)
        ++white;
    }
  }
  MapViewGlDebugToggle(nullptr);
  g_UiCommander.SetSelection(SEntityIdGroup());
  const bool drawn = blind && marked && yellow >= 6 && white == 4 && page != nullptr && std::strcmp(page->GetName(), "Shape") == 0;
  if (!drawn)
    std::fprintf(stderr, "debug pages: blind %d, marked %d, %d yellow pixels, %d white sides, page %s\n", blind, marked,
                 yellow, white, page != nullptr ? page->GetName() : "none");
  return drawn;
}

// The paused view is covered by its overlay: control texture 0x13 (a plain
// piece) in 0x80FFFFFF, half over the world. Each probed pixel then lies half
// way between its unpaused colour and the piece's one colour: the colour
// worked out from each probe (2 x paused - unpaused) is the same at every
// probe, the change is plain to see, and unpausing brings the picture back.
bool ThePausedViewIsCoveredByItsOverlay(gui_test::CGuiReadBack& readBack) {
  const LONG probes[4][2] = {{kGameGlViewWidth / 2, kGameGlViewHeight / 2},
                             {kGameGlViewWidth / 4, kGameGlViewHeight / 3},
                             {kGameGlViewWidth * 3 / 4, kGameGlViewHeight * 2 / 3},
                             {kGameGlViewWidth / 5, kGameGlViewHeight * 4 / 5}};
  for (int i = 0; i < 3; ++i) GuiRenderFrame();
  SMapViewGlRgb plain[4], again[4], paused[4], after[4];
  for (int i = 0; i < 4; ++i) plain[i] = MapViewGlRgb(readBack, probes[i][0], probes[i][1]);
  GuiRenderFrame();
  for (int i = 0; i < 4; ++i) again[i] = MapViewGlRgb(readBack, probes[i][0], probes[i][1]);
  g_pMapView->SetMode(MAPVIEW_PAUSED);
  GuiRenderFrame();
  MapViewGlDump(readBack, "paused");
  for (int i = 0; i < 4; ++i) paused[i] = MapViewGlRgb(readBack, probes[i][0], probes[i][1]);
  g_pMapView->SetMode(MAPVIEW_NORMAL);
  GuiRenderFrame();
  for (int i = 0; i < 4; ++i) after[i] = MapViewGlRgb(readBack, probes[i][0], probes[i][1]);
  bool still = true, back = true, same = true, changed = true, differ = false;
  SMapViewGlRgb cover[4];
  for (int i = 0; i < 4; ++i) {
    const auto eq = [](const SMapViewGlRgb& a, const SMapViewGlRgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
    still = still && eq(plain[i], again[i]);
    back = back && eq(plain[i], after[i]);
    cover[i] = SMapViewGlRgb{2 * paused[i].r - plain[i].r, 2 * paused[i].g - plain[i].g, 2 * paused[i].b - plain[i].b};
    same = same && std::abs(cover[i].r - cover[0].r) <= 6 && std::abs(cover[i].g - cover[0].g) <= 6 &&
           std::abs(cover[i].b - cover[0].b) <= 6;
    changed = changed && std::abs(paused[i].r - plain[i].r) + std::abs(paused[i].g - plain[i].g) +
                                 std::abs(paused[i].b - plain[i].b) >= 20;
    differ = differ || std::abs(plain[i].r - plain[0].r) + std::abs(plain[i].g - plain[0].g) +
                               std::abs(plain[i].b - plain[0].b) >= 20;
  }
  const bool ok = still && back && same && changed && differ;
  if (!ok)
    for (int i = 0; i < 4; ++i)
      std::fprintf(stderr, "paused probe %d: plain %d,%d,%d again %d,%d,%d paused %d,%d,%d after %d,%d,%d\n", i,
                   plain[i].r, plain[i].g, plain[i].b, again[i].r, again[i].g, again[i].b, paused[i].r, paused[i].g,
                   paused[i].b, after[i].r, after[i].g, after[i].b);
  return ok;
}

// A box dragged over player 0's four peasants beside the town hall takes
// the four alone. The box meets the hall's hit spheres too (they reach past
// its walls), but a building's precedence lies below the units' band.
bool ABoxOverThePeasantsBesideTheHallTakesThemAlone() {
  SEntity* hall = MapViewGlOwnHall();
  std::vector<SEntity*> peasants;
  SEntityIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    if (entity->Owner == 0 && entity->pType != nullptr && std::strcmp(entity->pType->szName.GetText(), "Peasant") == 0)
      peasants.push_back(entity);
  }
  LONG x = 0, y = 0;
  if (hall == nullptr || peasants.size() != 4 || !MapViewGlScreenPointOf(peasants[1], &x, &y)) return false;
  // The box: the peasants' points with 16 pixels round them (as a player
  // draws it, loosely).
  const D3DXMATRIX both = MapViewGlViewProjection();
  LONG x0 = kGameGlViewWidth, y0 = kGameGlViewHeight, x1 = 0, y1 = 0;
  for (SEntity* peasant : peasants) {
    LONG px = 0, py = 0;
    MapViewGlPointOfSphere(peasant, both, &px, &py);
    x0 = std::min(x0, px - 16);
    y0 = std::min(y0, py - 16);
    x1 = std::max(x1, px + 16);
    y1 = std::max(y1, py + 16);
  }
  g_UiCommander.SetSelection(SEntityIdGroup());
  MapViewGlDragBox(x0, y0, x1, y1);
  // The box's volume, as the drag left it, meets the hall.
  const bool hallInBox = g_PickVolume.m_bBoxMode && g_PickVolume.TestEntity(hall, hall->pType);
  g_pMapView->OnMouseEvent(MapViewGlMouseAt(x1, y1));
  const SEntityIdGroup& selection = g_UiCommander.GetSelection();
  int taken = 0;
  bool others = false;
  for (LONG i = 0; i < selection.iCount; ++i) {
    SEntity* entity = selection.aIds[i].Resolve();
    const bool peasant = std::find(peasants.begin(), peasants.end(), entity) != peasants.end();
    taken += peasant ? 1 : 0;
    others = others || !peasant;
  }
  const bool ok = hallInBox && taken == 4 && !others;
  if (!ok)
    std::fprintf(stderr, "box %ld,%ld-%ld,%ld: hall in the box %d, %ld selected, %d peasants among them\n",
                 static_cast<long>(x0), static_cast<long>(y0), static_cast<long>(x1), static_cast<long>(y1), hallInBox,
                 static_cast<long>(selection.iCount), taken);
  g_UiCommander.SetSelection(SEntityIdGroup());
  return ok;
}

// The local player's town hall in the started skirmish: its model's
// painted colours show where its texture's team areas do not (the cream
// plaster), and the owner's blue where they do (the roofs); the hall's and
// a peasant's models are textured.
bool TheHallShowsItsPaintAndItsOwnersColour(gui_test::CGuiReadBack& readBack) {
  SEntity* hall = MapViewGlFirstNamed("Town Hall");
  SEntity* peasant = MapViewGlFirstNamed("Peasant");
  LONG x = 0, y = 0;
  if (hall == nullptr || peasant == nullptr || !MapViewGlScreenPointOf(hall, &x, &y)) return false;
  int textured = 0;
  for (CW3Entity* visual : g_W3EntityControl.GetDrawList()) {
    const SEntity* entity = visual->GetServerEntity();
    if (entity != hall && entity != peasant) continue;
    const CW3ObjectInstance* instance = visual->m_pView != nullptr ? visual->m_pView->pAnim : nullptr;
    if (instance != nullptr && instance->pObject != nullptr && !instance->pObject->IsUntextured()) ++textured;
  }
  int cream = 0, blue = 0;
  for (LONG py = std::max<LONG>(0, y - 50); py < std::min<LONG>(kGameGlViewHeight, y + 50); ++py) {
    for (LONG px = std::max<LONG>(0, x - 60); px < std::min<LONG>(kGameGlViewWidth, x + 60); ++px) {
      const SMapViewGlRgb c = MapViewGlRgb(readBack, px, py);
      cream += c.r >= 120 && c.r > c.b + 15 && c.g > c.b + 10 && c.r - c.g < 40 ? 1 : 0;
      blue += c.b > c.r + 60 && c.b > c.g + 20 ? 1 : 0;
    }
  }
  if (textured < 2 || cream < 20 || blue < 20) {
    std::fprintf(stderr, "the hall: %d textured models, %d cream and %d blue pixels\n", textured, cream, blue);
  }
  return textured >= 2 && cream >= 20 && blue >= 20;
}

bool MapViewGlPureGreen(const SMapViewGlRgb& c) { return c.g >= 200 && c.r <= 40 && c.b <= 40; }
bool MapViewGlBlack(const SMapViewGlRgb& c) { return c.r <= 20 && c.g <= 20 && c.b <= 20; }

// A box dragged with the left button is framed: along each side of the box
// a black line and, one pixel up and to the left, a green one (inside the
// black line on the right and bottom sides). A right click ends the box
// without a commit.
bool TheDraggedBoxIsFramedGreenInsideItsBlackEdge(gui_test::CGuiReadBack& readBack) {
  const LONG x0 = 100, y0 = 90, x1 = 220, y1 = 160;
  MapViewGlDragBox(x0, y0, x1, y1);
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

// The body of the test in the fresh run: 0 when the view shows the world.
// The middle half of a frame of that size shows more than a handful of
// colours and is nowhere near all black. A refusal is printed with `when`
// (nothing when it is null).
bool MapViewGlShowsTheWorld(const gui_test::CGuiReadBack& readBack, int width, int height, const char* when) {
  if (readBack.width != static_cast<UINT>(width) || readBack.height != static_cast<UINT>(height)) {
    if (when != nullptr) std::fprintf(stderr, "%s: a frame of %u x %u\n", when, readBack.width, readBack.height);
    return false;
  }
  int black = 0;
  int total = 0;
  std::set<DWORD> colours;
  for (int y = height / 4; y < height * 3 / 4; y += 2) {
    for (int x = width / 4; x < width * 3 / 4; x += 2) {
      const DWORD pixel = readBack.At(static_cast<UINT>(x), static_cast<UINT>(y)) & 0xFFFFFFu;
      ++total;
      if (((pixel >> 16) & 0xFF) < 8 && ((pixel >> 8) & 0xFF) < 8 && (pixel & 0xFF) < 8) ++black;
      colours.insert(pixel);
    }
  }
  if (black * 4 > total || colours.size() < 16) {
    if (when != nullptr) std::fprintf(stderr, "%s: black %d of %d, %zu colours\n", when, black, total, colours.size());
    return false;
  }
  return true;
}

// The minimap's calls with the outline switched on or off and the pictures
// kept as they are once frozen, so that two frames differ by the outline.
class CMapViewGlMinimapCalls : public IViewportMinimapCalls {
 public:
  void LimitView(CMap* map, const SMinimapRect* cells) override { Base().LimitView(map, cells); }
  void RenderTerrain(CMap* map, CW3Texture* texture, LONG width, LONG height, DWORD mode) override {
    if (!frozen) Base().RenderTerrain(map, texture, width, height, mode);
  }
  void RenderShading(CMap* map, CW3Texture* texture, LONG width, LONG height, DWORD mode) override {
    if (!frozen) Base().RenderShading(map, texture, width, height, mode);
  }
  void RenderFog(CMap* map, CW3Texture* texture, DWORD flags) override {
    if (!frozen) Base().RenderFog(map, texture, flags);
  }
  void ComputeTransform(CMap* map, const SMinimapRect& cells, const SMinimapRect& pixels, float out[4][4]) override {
    Base().ComputeTransform(map, cells, pixels, out);
  }
  bool UpdateLight(CMap* map, DWORD now, SViewportLight* light) override { return Base().UpdateLight(map, now, light); }
  void DrawTerrain(CW3Texture* terrain, CW3Texture* shading, const SRect& rect, const SViewportLight* light) override {
    Base().DrawTerrain(terrain, shading, rect, light);
  }
  void DrawFog(CW3Texture* fog, const SRect& rect) override { Base().DrawFog(fog, rect); }
  void DrawOutline(CMap* map, const INT corners[8], CW3Texture* line, const SRect& rect) override {
    ++outlines;
    if (outline) Base().DrawOutline(map, corners, line, rect);
  }
  bool HasMarkerPoints(CMap* map) override { return Base().HasMarkerPoints(map); }
  void DrawMarkerPoints(CMap* map, DWORD colour, const SRect& rect) override {
    Base().DrawMarkerPoints(map, colour, rect);
  }
  void DrawSignals(CMap* map, const SMinimapRect& cells, const SRect& rect) override {
    Base().DrawSignals(map, cells, rect);
  }

  bool frozen = false;
  bool outline = false;
  int outlines = 0;

 private:
  static IViewportMinimapCalls& Base() { return DefaultViewportMinimapCalls(); }
};

// Where the minimap windows of the probes stand on the screen.
constexpr INT kMinimapGlLeft = 40, kMinimapGlTop = 20;

// A minimap window of the map over the calls on the active desktop at
// (kMinimapGlLeft, kMinimapGlTop), and its removal.
CViewportWindow* AddMinimapGlWindow(const char* name, IViewportMinimapCalls* calls, CMap* map) {
  auto* minimap = new CViewportWindow(name);
  minimap->SetMinimapCalls(calls);
  GuiGetActiveDesktop()->AddChild(minimap);
  minimap->SetObjectRect(kMinimapGlLeft, kMinimapGlTop, kMinimapGlLeft + 240, kMinimapGlTop + 200);
  minimap->SetMap(map);
  return minimap;
}
void RemoveMinimapGlWindow(CViewportWindow* minimap) {
  GuiGetActiveDesktop()->RemoveChild(minimap);
  delete minimap;
}

// A map position in cells on the screen, for a minimap window at (left,
// top): the minimap's cells (the playable rectangle halved, or the whole map
// when that lies within 4 cells of its edges) centred and scaled alike on
// both axes into the 192-pixel picture, the picture stretched over the
// 183-pixel square at (48, 9) of the window.
void MinimapGlCellToScreen(const CMap& map, INT left, INT top, float cx, float cy, float* sx, float* sy) {
  float x0 = 0, y0 = 0, x1 = static_cast<float>(map.m_iWidth), y1 = static_cast<float>(map.m_iHeight);
  const LONG px0 = map.m_PlayRect.x0 / 2, py0 = map.m_PlayRect.y0 / 2;
  const LONG px1 = map.m_PlayRect.x1 / 2, py1 = map.m_PlayRect.y1 / 2;
  if (px0 > 4 || py0 > 4 || px1 < map.m_iWidth - 4 || py1 < map.m_iHeight - 4) {
    x0 = static_cast<float>(px0), y0 = static_cast<float>(py0), x1 = static_cast<float>(px1), y1 = static_cast<float>(py1);
  }
  const float extent = map.m_iWidth > map.m_iHeight ? x1 - x0 : y1 - y0;
  const float scale = extent / 192.0f;
  const float ox = (x0 + x1) / 2.0f - scale * 96.0f, oy = (y0 + y1) / 2.0f - scale * 96.0f;
  const float stretch = 183.0f / 192.0f;
  *sx = static_cast<float>(left + 48) + stretch * (cx - ox) / scale;
  *sy = static_cast<float>(top + 9) + stretch * (cy - oy) / scale;
}

// The ground of the started skirmish's minimap is sampled from the textures
// the terrain laid on its cells: the meadow's grass texture, which the
// minimap's texture source can read, is greener than it is red and redder
// than it is blue, and so is every probed pixel of the open meadow between
// the bases, in more than one shade; the pond's cells are tinted towards
// blue; the hill in the middle is shaded by its slopes. (A ground left as
// the bare cells the stored picture was drawn from is one flat grey
// everywhere.) 0 when it does, else the child's answer.
int TheMinimapGroundShowsTheGrassAndThePond(gui_test::CGuiReadBack& readBack) {
  CMap* map = g_pMapView->GetShownMap();
  CHILD_CHECK(map != nullptr);
  const SMapCellRecord* middle = map->GetCell(64, 40);
  CHILD_CHECK(middle != nullptr && middle->wTexCount >= 1 && middle->aTex[0].pTexture != nullptr);
  IMinimapTextureSource* source = GetMinimapTextureSource();
  CHILD_CHECK(source != nullptr);
  SMinimapTexels texels;
  CHILD_CHECK(source->LockForReading(middle->aTex[0].pTexture, &texels));
  long long sum[3] = {0, 0, 0};
  for (LONG y = 0; y < texels.iHeight; ++y)
    for (LONG x = 0; x < texels.iWidth; ++x) {
      const DWORD texel = MinimapReadTexel(texels, x, y);
      for (int c = 0; c < 3; ++c) sum[c] += (texel >> (16 - 8 * c)) & 0xFF;
    }
  source->Unlock(middle->aTex[0].pTexture);
  CHILD_CHECK(texels.iWidth > 0 && texels.iHeight > 0);
  std::fprintf(stderr, "grass texture %d x %d, mean %lld, %lld, %lld\n", static_cast<int>(texels.iWidth),
               static_cast<int>(texels.iHeight), sum[0] / (texels.iWidth * texels.iHeight),
               sum[1] / (texels.iWidth * texels.iHeight), sum[2] / (texels.iWidth * texels.iHeight));
  CHILD_CHECK(sum[1] > sum[0] && sum[0] > sum[2]);

  // The whole ground at once, so that one frame shows its finest level.
  W3Minimap& pictures = map->GetMinimap();
  pictures.SetIncremental(false);
  CMapViewGlMinimapCalls calls;
  CViewportWindow* minimap = AddMinimapGlWindow("SkirmishGround", &calls, map);
  GuiRenderFrame();
  MapViewGlDump(readBack, "minimap-ground");
  RemoveMinimapGlWindow(minimap);
  pictures.SetIncremental(true);
  CHILD_CHECK(!pictures.IsScanActive());

  const auto at = [&](float cx, float cy) {
    float sx = 0, sy = 0;
    MinimapGlCellToScreen(*map, kMinimapGlLeft, kMinimapGlTop, cx, cy, &sx, &sy);
    return MapViewGlRgb(readBack, std::lround(sx), std::lround(sy));
  };
  bool ok = true;
  std::set<DWORD> shades;
  int blueSum = 0, count = 0;
  // The meadow between the bases, clear of the hill's and the woods' edges
  // and of the units: cells 40 to 88 across, 36 to 48 down.
  for (float cy = 36.5f; cy <= 48.5f; cy += 4.0f)
    for (float cx = 40.5f; cx <= 88.5f; cx += 6.0f) {
      const SMapViewGlRgb p = at(cx, cy);
      shades.insert(static_cast<DWORD>(p.r << 16 | p.g << 8 | p.b));
      blueSum += p.b;
      ++count;
      if (!(p.g > p.r && p.r > p.b)) {
        std::fprintf(stderr, "minimap ground at cell %.1f, %.1f: %d, %d, %d\n", cx, cy, p.r, p.g, p.b);
        ok = false;
      }
    }
  if (shades.size() < 2) {
    std::fprintf(stderr, "the minimap's meadow is one flat colour\n");
    ok = false;
  }
  // Lit by the shading picture: the mean brightness of 5 x 5 pixels (the
  // grass's own pattern evens out over them) is all but the same all over
  // the meadow, and differs by more than 30 between the slopes of the hill
  // in the middle (cells 6 away from its top at 64, 64).
  const auto patch = [&](float cx, float cy) {
    float sx = 0, sy = 0;
    MinimapGlCellToScreen(*map, kMinimapGlLeft, kMinimapGlTop, cx, cy, &sx, &sy);
    int sum = 0;
    for (LONG dy = -2; dy <= 2; ++dy)
      for (LONG dx = -2; dx <= 2; ++dx) {
        const SMapViewGlRgb p = MapViewGlRgb(readBack, std::lround(sx) + dx, std::lround(sy) + dy);
        sum += p.r + p.g + p.b;
      }
    return sum / 25;
  };
  std::vector<int> meadow, slopes;
  for (float cy : {38.0f, 46.0f})
    for (float cx = 40.0f; cx <= 88.0f; cx += 8.0f) meadow.push_back(patch(cx, cy));
  for (int i = 0; i < 8; ++i) {
    const float angle = static_cast<float>(i) * 3.14159265f / 4.0f;
    slopes.push_back(patch(64.0f + 6.0f * std::cos(angle), 64.0f + 6.0f * std::sin(angle)));
  }
  const auto range = [](const std::vector<int>& v) {
    return *std::max_element(v.begin(), v.end()) - *std::min_element(v.begin(), v.end());
  };
  if (range(meadow) >= 10 || range(slopes) <= 30) {
    std::fprintf(stderr, "minimap shading: the meadow's brightness varies by %d, the hill's by %d\n", range(meadow),
                 range(slopes));
    ok = false;
  }
  // The pond (cells 4 to 9 across, 22 to 27 down) in its middle.
  const SMapViewGlRgb pond = at(7.0f, 25.0f);
  if (!(pond.b > pond.g && pond.b > blueSum / count + 40)) {
    std::fprintf(stderr, "minimap pond: %d, %d, %d (the meadow's blue %d)\n", pond.r, pond.g, pond.b, blueSum / count);
    ok = false;
  }
  return ok ? 0 : 1;
}

// A minimap of the started skirmish's shown map on the screen: the outline
// of the view's camera brightens the pixels where the camera's footprint,
// worked out here from its pose, falls on the minimap, and leaves the
// middle of the footprint and the pixels beside its edges as they were.
// 0 when it does, else the child's answer.
// A map signal of kind 1 (the alert, "Gui\Signal2.gobj": a red square
// frame) put on the meadow shows on the minimap around the signal's cell
// while its animation runs.
bool TheMinimapShowsAMapSignalAtItsCell(gui_test::CGuiReadBack& readBack) {
  CMap* map = g_pMapView->GetShownMap();
  if (map == nullptr || g_pGameUi->GetSignalObject(1) == nullptr) {
    std::fprintf(stderr, "no map or no signal object\n");
    return false;
  }
  CMapViewGlMinimapCalls calls;
  CViewportWindow* minimap = AddMinimapGlWindow("SignalMinimap", &calls, map);
  GuiRenderFrame();
  const std::vector<DWORD> before = readBack.pixels;
  const LONG cellX = 64, cellY = 40;
  g_pGameUi->ShowMapSignal(1, map->MakeMapPos(2 * cellX, 2 * cellY), false);
  GuiRenderFrame();
  MapViewGlDump(readBack, "minimap-signal");
  const std::vector<DWORD> after = readBack.pixels;
  RemoveMinimapGlWindow(minimap);
  map->m_Signals.Clear();
  float sx = 0, sy = 0;
  MinimapGlCellToScreen(*map, kMinimapGlLeft, kMinimapGlTop, static_cast<float>(cellX), static_cast<float>(cellY),
                        &sx, &sy);
  // Red pixels that were not red before, near the cell and far from it.
  int near = 0, far = 0;
  for (UINT y = 0; y < readBack.height; ++y)
    for (UINT x = 0; x < readBack.width; ++x) {
      const std::size_t at = static_cast<std::size_t>(y) * readBack.width + x;
      const auto red = [](DWORD p) {
        const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF);
        return r > 150 && g < 110;
      };
      if (!red(after[at]) || red(before[at])) continue;
      const bool close = std::fabs(static_cast<float>(x) - sx) <= 20.0f && std::fabs(static_cast<float>(y) - sy) <= 20.0f;
      (close ? near : far) += 1;
    }
  if (near < 20 || far > 0)
    std::fprintf(stderr, "the signal at %.1f, %.1f: %d red pixels near it, %d elsewhere\n", sx, sy, near, far);
  return near >= 20 && far == 0;
}

int TheMinimapShowsTheCameraOutlineOverTheFootprint(gui_test::CGuiReadBack& readBack) {
  CMap* map = g_pMapView->GetShownMap();
  CDynCamera* camera = g_pMapView->GetCamera();
  CHILD_CHECK(map != nullptr && camera != nullptr);
  // The camera over the middle of the map, where its footprint lies whole
  // inside the map.
  const float wasX = camera->m_vTarget.x, wasZ = camera->m_vTarget.z;
  CHILD_CHECK(camera->SetGroundPosition(static_cast<float>(map->m_iWidth) / 2.0f,
                                        static_cast<float>(map->m_iHeight) / 2.0f) != FALSE);
  CMapViewGlMinimapCalls calls;
  CViewportWindow* minimap = AddMinimapGlWindow("SkirmishMinimap", &calls, map);
  GuiRenderFrame();
  calls.frozen = true;
  GuiRenderFrame();
  const std::vector<DWORD> before = readBack.pixels;
  calls.outline = true;
  GuiRenderFrame();
  MapViewGlDump(readBack, "minimap-outline");
  const std::vector<DWORD> after = readBack.pixels;
  RemoveMinimapGlWindow(minimap);
  CHILD_CHECK(calls.outlines >= 3);
  struct SCameraBack {
    CDynCamera* camera;
    float x, z;
    ~SCameraBack() { camera->SetGroundPosition(x, z); }
  } back{camera, wasX, wasZ};
  CHILD_CHECK(before.size() == after.size() && !after.empty());

  // The footprint: the four corner rays of the camera (the half field of
  // view widened by each side's margin and 3 degrees, across scaled by the
  // view's aspect) met with the plane at the map's average height.
  const SRect& view = g_pMapView->GetObjectRect();
  const float aspect = static_cast<float>(view.right - view.left) / static_cast<float>(view.bottom - view.top);
  const float level = (map->m_fLowestHeight + map->m_fHighestHeight) / 2.0f;
  const D3DXMATRIX& m = camera->GetViewMatrix();
  const D3DXVECTOR3 eye = camera->GetEyePosition();
  const D3DXVECTOR3 right(m._11, m._21, m._31), up(m._12, m._22, m._32), forward(m._13, m._23, m._33);
  float margins[6];
  camera->GetMargins(&margins[0], &margins[1], &margins[2], &margins[3], &margins[4], &margins[5]);
  constexpr float kRadians = 3.14159265f / 180.0f;
  const float half = camera->m_fFieldOfView * 0.5f;
  const auto spread = [&](int side) { return std::sin(std::max(half + margins[side] + 3.0f, 10.0f) * kRadians); };
  // Corners 0 to 3: bottom left, bottom right, top right, top left.
  const float across[4] = {-spread(3) * aspect, spread(1) * aspect, spread(1) * aspect, -spread(3) * aspect};
  const float upward[4] = {-spread(0), -spread(0), spread(2), spread(2)};
  const float reach = camera->m_fViewDistance / std::cos(half * kRadians);
  float cells[4][2];
  for (int i = 0; i < 4; ++i) {
    D3DXVECTOR3 ray = forward * std::cos(half * kRadians) + right * across[i] + up * upward[i];
    D3DXVec3Normalize(&ray, &ray);
    CHILD_CHECK(ray.y < 0.0f);
    const float t = (eye.y - level) / -ray.y;
    // A footprint that the camera's view distance cuts short is not the
    // case worked out here.
    CHILD_CHECK(t <= reach);
    cells[i][0] = eye.x + ray.x * t;
    cells[i][1] = -(eye.z + ray.z * t);
  }
  float screen[4][2];
  for (int i = 0; i < 4; ++i) {
    MinimapGlCellToScreen(*map, kMinimapGlLeft, kMinimapGlTop, cells[i][0], cells[i][1], &screen[i][0],
                          &screen[i][1]);
    std::fprintf(stderr, "footprint corner %d: cell %.1f, %.1f, screen %.1f, %.1f\n", i, cells[i][0], cells[i][1],
                 screen[i][0], screen[i][1]);
    // The footprint lies inside the minimap square, well clear of its edge.
    CHILD_CHECK(screen[i][0] > kMinimapGlLeft + 52 && screen[i][0] < kMinimapGlLeft + 227);
    CHILD_CHECK(screen[i][1] > kMinimapGlTop + 13 && screen[i][1] < kMinimapGlTop + 188);
  }
  const auto pixel = [&](const std::vector<DWORD>& frame, float x, float y) {
    const LONG ix = std::lround(x), iy = std::lround(y);
    return frame.at(static_cast<std::size_t>(iy) * readBack.width + static_cast<std::size_t>(ix));
  };
  const auto brightness = [](DWORD p) { return static_cast<int>((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)); };
  bool ok = true;
  for (int i = 0; i < 4; ++i) {
    const float* a = screen[i];
    const float* b = screen[(i + 1) % 4];
    const float mx = (a[0] + b[0]) / 2.0f, my = (a[1] + b[1]) / 2.0f;
    const float length = std::hypot(b[0] - a[0], b[1] - a[1]);
    CHILD_CHECK(length > 12.0f);
    const float nx = -(b[1] - a[1]) / length, ny = (b[0] - a[0]) / length;
    // Across the edge's middle: within a pixel and a half of the worked-out
    // line one pixel at least is brighter; 7 pixels away on either side
    // nothing changed (the band reaches 2 pixels to each side).
    int gain = 0;
    for (float d = -1.5f; d <= 1.5f; d += 0.5f) {
      gain = std::max(gain, brightness(pixel(after, mx + nx * d, my + ny * d)) -
                                brightness(pixel(before, mx + nx * d, my + ny * d)));
    }
    const bool besideSame = pixel(after, mx + nx * 7, my + ny * 7) == pixel(before, mx + nx * 7, my + ny * 7) &&
                            pixel(after, mx - nx * 7, my - ny * 7) == pixel(before, mx - nx * 7, my - ny * 7);
    if (gain < 40 || !besideSame) {
      std::fprintf(stderr, "outline edge %d at %.1f, %.1f: gain %d, beside %s\n", i, mx, my, gain,
                   besideSame ? "unchanged" : "changed");
      ok = false;
    }
  }
  const float cx = (screen[0][0] + screen[1][0] + screen[2][0] + screen[3][0]) / 4.0f;
  const float cy = (screen[0][1] + screen[1][1] + screen[2][1] + screen[3][1]) / 4.0f;
  if (pixel(after, cx, cy) != pixel(before, cx, cy)) {
    std::fprintf(stderr, "the footprint's middle changed\n");
    ok = false;
  }
  return ok ? 0 : 1;
}

// The fresh run's answer without an OpenGL 3.3 device: outside the codes a
// failed child check gives (1 to 250).
constexpr int kMapViewGlNoDevice = 251;

// The hall's model, as the built data gives it, carries its faces as
// collision triangles: a click through the hall's middle takes it, and a
// click beside its walls that its bounding spheres still reach does not.
bool AClickBesideTheHallsWallsMissesIt() {
  SEntity* hall = MapViewGlOwnHall();
  LONG cx = 0, cy = 0;
  if (hall == nullptr || !MapViewGlScreenPointOf(hall, &cx, &cy)) return false;
  CW3Object* model = W3EntityShownModel(hall);
  if (model == nullptr || model->GetModel().m_CollisionSets.empty() ||
      model->GetModel().m_CollisionSets.front().empty()) {
    std::fprintf(stderr, "the hall's shown model has no collision triangles\n");
    return false;
  }
  const RECT viewport{0, 0, kGameGlViewWidth, kGameGlViewHeight};
  CDynCamera* camera = g_pMapView->GetCamera();
  const D3DXMATRIX view = camera->GetViewMatrix();
  const D3DXMATRIX projection = camera->GetProjectionMatrix(&viewport);
  const D3DXMATRIX both = MapViewGlViewProjection();
  D3DXMATRIX inverse;
  if (D3DXMatrixInverse(&inverse, nullptr, &view) == nullptr) return false;
  const D3DXVECTOR3 right(inverse._11, inverse._12, inverse._13);
  SPickSphere spheres[kPickMaxSpheres];
  const int count = PickEntitySpheres(hall, hall->pType, spheres);
  const D3DXVECTOR3 foot(hall->fpCenterPos.x * 0.5f, hall->fpCenterPos.z, -hall->fpCenterPos.y * 0.5f);
  // Through the middle at 1.2 up; beside the walls (1.95 from the middle)
  // at 2.6 to the side of the screen, 2 up.
  const D3DXVECTOR3 middle = foot + D3DXVECTOR3(0.0f, 1.2f, 0.0f);
  const D3DXVECTOR3 beside = foot + right * 2.6f + D3DXVECTOR3(0.0f, 2.0f, 0.0f);
  const auto pixelOf = [&](const D3DXVECTOR3& p) {
    D3DXVECTOR3 screen;
    D3DXVec3TransformCoord(&screen, &p, &both);
    return POINT{static_cast<LONG>((screen.x + 1.0f) * 0.5f * kGameGlViewWidth),
                 static_cast<LONG>((1.0f - screen.y) * 0.5f * kGameGlViewHeight)};
  };
  const auto rayAt = [&](POINT p) { g_PickVolume.Setup(kGameGlViewWidth, kGameGlViewHeight, projection, view, RECT{p.x, p.y, p.x, p.y}); };
  rayAt(pixelOf(middle));
  const bool middleTaken = g_PickVolume.TestEntity(hall, hall->pType);
  const POINT side = pixelOf(beside);
  rayAt(side);
  bool sphereMet = false;
  for (int i = 0; i < count; ++i) sphereMet = sphereMet || g_PickVolume.TestSphere(spheres[i].centre, spheres[i].radius);
  const bool sideTaken = g_PickVolume.TestEntity(hall, hall->pType);
  // Through the map view's own pick: nothing is under the cursor beside
  // the walls, the hall is in its middle.
  MapViewGlMoveMouse(side.x, side.y);
  g_pMapView->UpdateSelection();
  const bool sideHover = g_pMapView->GetEntityUnderCursor() == hall;
  const POINT centre = pixelOf(middle);
  MapViewGlMoveMouse(centre.x, centre.y);
  g_pMapView->UpdateSelection();
  const bool middleHover = g_pMapView->GetEntityUnderCursor() == hall;
  const bool ok = middleTaken && sphereMet && !sideTaken && !sideHover && middleHover;
  if (!ok)
    std::fprintf(stderr, "hall at %ld,%ld: middle %d (hover %d), beside %ld,%ld: sphere %d, taken %d (hover %d)\n",
                 static_cast<long>(cx), static_cast<long>(cy), middleTaken, middleHover, static_cast<long>(side.x),
                 static_cast<long>(side.y), sphereMet, sideTaken, sideHover);
  return ok;
}

int MapViewGameGlRun() {
  XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
  XxxSetD3DWindowsHidden(true);
  CHILD_CHECK(StartSessionTestConsole());
  const char* title = "Vorna";
  if (GuiInit(true, &g_GameData.m_GuiSource, nullptr, nullptr, title, static_cast<INT>(std::strlen(title)),
              nullptr) != GUI_OK)
    return kMapViewGlNoDevice;
  CHILD_CHECK(GuiSetResolution(kGameGlViewWidth, kGameGlViewHeight, false) == GUI_OK);
  gui_test::CGuiReadBack readBack;
  g_pGui->m_pDevice->SetOverlayPainter(&readBack);
  ui::InstallGameControlCalls();
  // The debug centre exists before the game, as in the program: the game
  // server's debug component and the footprint part make their pages.
  CreateDebugCenter();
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
  if (!MapViewGlShowsTheWorld(readBack, kGameGlViewWidth, kGameGlViewHeight, "at the start")) return 1;
  CHILD_CHECK(ABoxOverThePeasantsBesideTheHallTakesThemAlone());
  CHILD_CHECK(AClickBesideTheHallsWallsMissesIt());
  CHILD_CHECK(ClickSelectsAWorkerAndRightClickMovesIt());
  CHILD_CHECK(ADoubleClickOnAPeasantSelectsThePeasantsInView());
  CHILD_CHECK(RightClickOnTheMineHarvests());
  CHILD_CHECK(TheHallsTrainButtonShowsThePeasantsPicture(readBack));
  CHILD_CHECK(ThePortraitOfAPeasantShowsItsHead(readBack));
  // The view's placement overlay reaches the renderer's placement marks
  // over the game world's marker grid: on changes nothing, off clears bit 0
  // of every cell and keeps the other bits.
  SMarkerGrid* marks = MainMarkerGrid();
  CHILD_CHECK(marks != nullptr && marks->cells.size() >= 4);
  const BYTE pattern[4] = {0x01, 0x03, 0x00, 0x81};
  for (int i = 0; i < 4; ++i) marks->cells[marks->cells.size() - 1 - i] = pattern[i];
  const auto last4 = [&] {
    std::vector<BYTE> out;
    for (int i = 0; i < 4; ++i) out.push_back(MainMarkerGrid()->cells[MainMarkerGrid()->cells.size() - 1 - i]);
    return out;
  };
  GameMapViewScene().SetPlacementOverlay(true);
  CHILD_CHECK(last4() == (std::vector<BYTE>{0x01, 0x03, 0x00, 0x81}));
  GameMapViewScene().SetPlacementOverlay(false);
  CHILD_CHECK(last4() == (std::vector<BYTE>{0x00, 0x02, 0x00, 0x80}));
  for (int i = 0; i < 4; ++i) MainMarkerGrid()->cells[MainMarkerGrid()->cells.size() - 1 - i] = 0;
  CHILD_CHECK(PlacingABarracksShowsItsGhostAndMarksItsCells(readBack));
  CHILD_CHECK(TheMinimapImagesOfTheSampleTypesCanBeRead());
  CHILD_CHECK(PlacementCellsShowGreenOnFreeGround(readBack));
  CHILD_CHECK(PlacementCellsShowRedOnBlockedGround(readBack));
  CHILD_CHECK(QueuedMovesShowOrderMarkersAtTheirTargets(readBack));
  CHILD_CHECK(TheDebugPagesDrawWhatTheMouseAndTheSelectionShow(readBack));
  CHILD_CHECK(ThePausedViewIsCoveredByItsOverlay(readBack));
  CHILD_CHECK(TheHallShowsItsPaintAndItsOwnersColour(readBack));
  CHILD_CHECK(TheDraggedBoxIsFramedGreenInsideItsBlackEdge(readBack));
  if (const int failed = TheMinimapGroundShowsTheGrassAndThePond(readBack)) return failed;
  if (const int failed = TheMinimapShowsTheCameraOutlineOverTheFootprint(readBack)) return failed;
  CHILD_CHECK(TheMinimapShowsAMapSignalAtItsCell(readBack));
  CHILD_CHECK(TheSampleFlightPlaysAndTheHudComesBack());
  CHILD_CHECK(ARightClickOnAnEnemyInSightAttacksIt());
  // A new resolution in the running game (the movie preview's capture
  // sets one): the world is drawn again. The window's new size reaches the
  // display server in its own time (on a loaded machine after a few frames),
  // so the frames go on until the world shows, a second at most.
  CHILD_CHECK(GuiSetResolution(kGameGlViewWidth, kGameGlViewHeight, false) == GUI_OK);
  bool shown = false;
  for (int frame = 0; frame < 50 && !shown; ++frame) {
    if (frame > 1) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    GuiRenderFrame();
    shown = frame >= 1 && MapViewGlShowsTheWorld(readBack, kGameGlViewWidth, kGameGlViewHeight, nullptr);
  }
  if (!shown && !MapViewGlShowsTheWorld(readBack, kGameGlViewWidth, kGameGlViewHeight, "after a new resolution"))
    return 1;
  g_pGui->m_pDevice->SetOverlayPainter(nullptr);
  g_GameControl.LeaveGame(false);
  ui::globals::DeleteGameUi();
  g_GameControl.EndGame();
  ui::RemoveGameControlCalls();
  ReleaseDebugCenter();
  return 0;
}

constexpr const char* kMapViewGameGlChild = "VORNA_MAP_VIEW_GL_RUN";

TEST(MapViewGameGl, TheStartedSkirmishShowsItsWorldInTheView) {
  if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
  if (std::getenv(kMapViewGameGlChild) != nullptr) {
    // The fresh run: the answer is its status.
    std::fflush(nullptr);
    const bool data = XxxStartUpGameData(VornaBuildPath("/data/").c_str(), XXX_LANG_ENGLISH_US) == 0;
    const int answer = data ? MapViewGameGlRun() : 99;
    std::fflush(nullptr);
    _exit(answer);
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setenv(kMapViewGameGlChild, "1", 1);
    DropTestShardVariables();
    execl("/proc/self/exe", "game_tests", "--gtest_filter=MapViewGameGl.TheStartedSkirmishShowsItsWorldInTheView",
          static_cast<char*>(nullptr));
    _exit(122);
  }
  ASSERT_GT(child, 0);
  int raw = 0;
  ASSERT_EQ(waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw));
  const int answer = WEXITSTATUS(raw);
  if (answer == kMapViewGlNoDevice) GTEST_SKIP() << "no OpenGL 3.3 device on this display";
  EXPECT_EQ(answer, 0);
}

}  // namespace
