/*
 * Feeds hand-made mouse events to a map view and checks the modes, picks, map commands, camera
 * moves and measures that result. Events enter through Send; the test view answers the terrain,
 * bridge and drawn-entity questions from its public fields, and the pick world supplies facts for
 * the units. Results are read from the selection fake, which logs its calls as text, and from the
 * lists filled by the view's events. A test changes those fields between events to alter what lies
 * under the mouse, and an event without button flags serves as the release. The double-click block
 * and g_pMapView are shared beyond a single view, so the order of making and resetting views
 * matters.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/system/Measure.h"
#include "files/Console.h"
#include "game/interface/MapView.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/interface/tests/PickSelectionFake.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiMouseEvent.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/math/DataTextReader.h"
#include "world/textmaps/TextMap.h"

namespace {

using gameui_test::GameUiFixture;

// The view with the renderer, the terrain and the drawn entities given by
// the test.
class CTestMapView : public CMapView {
 public:
  CTestMapView() : CMapView(SRect{0, 0, 640, 480}) {}
  // Zero means success. A test sets a failure code here to make the first SetMap throw.
  DWORD loadResult = 0;
  int loads = 0;
  bool terrainHit = true;
  // In the renderer's space, where a unit is two map positions and z runs against the map's y: (3,
  // 1, -4) is map position x = 6, y = 8.
  D3DVECTOR terrainPoint{3.0f, 1.0f, -4.0f};
  std::vector<SEntity*> drawn;
  SEntity* bridge = nullptr;
  D3DVECTOR bridgePoint{0.0f, 0.0f, 0.0f};

 protected:
  DWORD LoadRendererResources(CMap*) override {
    ++loads;
    return loadResult;
  }
  // The point is written only on a hit, so a miss leaves the caller's value as it was.
  bool PickTerrainPoint(LONG, LONG, D3DVECTOR* point) override {
    if (!terrainHit) return false;
    *point = terrainPoint;
    return true;
  }
  bool PickBridgePoint(LONG, LONG, SEntity** bridgeOut, D3DVECTOR* point) override {
    if (bridge == nullptr) return false;
    *bridgeOut = bridge;
    *point = bridgePoint;
    return true;
  }
  std::vector<SEntity*> GetDrawnEntities() override { return drawn; }
};

// Entities with given facts; every one is met by the pick volume.
class CViewFixtureWorld : public IPickWorld {
 public:
  CViewFixtureWorld() : IPickWorld(true) {}
  // An entity that was not made by Add has no facts and gets null. The returned pointer stays good
  // while more units are added, since std::map does not move its nodes.
  const SPickFacts* GetFacts(SEntity* entity) override {
    auto it = facts_.find(entity);
    return it == facts_.end() ? nullptr : &it->second;
  }
  bool TestHit(SEntity*) override { return true; }
  SEntity* Add(BYTE owner, DWORD group, float height) {
    entities_.push_back(std::make_unique<SEntity>());
    SEntity* e = entities_.back().get();
    // Ids count from 1 in the order of adding, so "SetSelection 1 2 3" in a log names the first
    // three units added.
    e->Id.wId = static_cast<WORD>(entities_.size());
    e->Id.uqId = 500u + static_cast<DWORD>(entities_.size());
    SPickFacts f;
    f.bSelectableNow = true;
    f.iClass = 2;
    // Owner 0 stands for the local player here; any other owner is neither friendly nor local.
    f.bFriendly = owner == 0;
    f.bLocalPlayers = owner == 0;
    f.ucOwner = owner;
    f.dwGroupKind = group;
    f.fHeight = height;
    facts_[e] = f;
    return e;
  }
  std::vector<std::unique_ptr<SEntity>> entities_;
  std::map<SEntity*, SPickFacts> facts_;
};

// Bits for the flags argument of Mouse, to be combined with |. Press and held are separate because
// a drag continues with held alone.
constexpr unsigned kLeftPress = 1;
constexpr unsigned kLeftHeld = 2;
constexpr unsigned kRightPress = 4;
constexpr unsigned kMiddlePress = 8;
constexpr unsigned kMiddleHeld = 16;
constexpr unsigned kDouble = 32;
constexpr unsigned kCtrl = 64;
constexpr unsigned kShift = 128;

SGuiMouseEvent Mouse(int x, int y, unsigned flags, int dx = 0, int dy = 0) {
  SGuiMouseEvent e;
  e.x = x;
  e.y = y;
  e.nDx = dx;
  e.nDy = dy;
  e.bLeftPressed = (flags & kLeftPress) != 0;
  // A press implies held for the left and middle buttons, so a test passes one flag for the first
  // event. The right button has no held flag of its own and counts as held only in its press
  // event.
  e.bLeftHeld = (flags & (kLeftHeld | kLeftPress)) != 0;
  e.bRightPressed = (flags & kRightPress) != 0;
  e.bRightHeld = e.bRightPressed;
  e.bMiddlePressed = (flags & kMiddlePress) != 0;
  e.bMiddleHeld = (flags & (kMiddleHeld | kMiddlePress)) != 0;
  e.bDoubleClick = (flags & kDouble) != 0;
  e.abModifiers[0] = (flags & kCtrl) != 0;
  e.abModifiers[1] = (flags & kShift) != 0;
  return e;
}

class MapViewTest : public GameUiFixture {
 protected:
  void SetUp() override {
    GameUiFixture::SetUp();
    CDynCamera::InitConsoleCommands();
    // The block is static and outlives any view. It is cleared here and again in TearDown so that
    // a marking in one test cannot swallow a double click in the next.
    CMapView::SetDoubleClickBlock(false);
    view = std::make_unique<CTestMapView>();
    view->SetPickWorld(&world);
    // The group that a Control and Shift box is expected to join, seen later as "CreateGroup 2".
    selection.lastGroup = 2;
    view->SetSelectionCalls(&selection);
    view->m_MapCommandEvent.push_back([this](SEntity* entity, const MapPos& pos) {
      commands.push_back({entity, pos});
    });
    view->m_CancelEvent.push_back([this] { ++cancels; });
  }
  void TearDown() override {
    // The view goes first, while the base fixture is still set up and the world and selection it
    // points to still exist.
    view.reset();
    CMapView::SetDoubleClickBlock(false);
    GameUiFixture::TearDown();
  }
  // Every event must be answered with 1, also in the modes that ignore the mouse.
  void Send(const SGuiMouseEvent& event) { EXPECT_EQ(view->OnMouseEvent(event), 1); }
  // The position that a click in the targeting mode hands on.
  MapPos ClickedPosition() {
    // Counting from the size before the click proves that this click gave exactly one command,
    // even when earlier rows have already filled the list. With no command at all, an empty
    // position comes back instead of a read past the end.
    view->SetMode(MAPVIEW_MARKING_TARGET);
    const std::size_t before = commands.size();
    Send(Mouse(1, 1, kLeftPress));
    Send(Mouse(1, 1, 0));
    EXPECT_EQ(commands.size(), before + 1);
    return commands.empty() ? MapPos() : commands.back().second;
  }
  bool Captured() const { return GuiGetCapture() == view.get(); }
  // Three own units of group 7 and one of group 8, drawn.
  void DrawUnits() {
    // Heights 0, 1 and 2 make units[2] the highest, which is the one a hover pick takes. The
    // fourth unit has id 4 and another group, so it shows whether a selection went by group.
    for (int i = 0; i < 3; ++i) units.push_back(world.Add(0, 7, static_cast<float>(i)));
    units.push_back(world.Add(0, 8, 0.0f));
    view->drawn = units;
  }

  CViewFixtureWorld world;
  CPickSelectionFake selection;
  std::unique_ptr<CTestMapView> view;
  std::vector<SEntity*> units;
  std::vector<std::pair<SEntity*, MapPos>> commands;
  int cancels = 0;
};

TEST_F(MapViewTest, IgnoringModesChangeNothingNotEvenTheMousePosition) {
  DrawUnits();
  for (int mode : {MAPVIEW_PLAYING_MOVIE, MAPVIEW_PAUSED, MAPVIEW_DISABLED}) {
    view->SetMode(MAPVIEW_NORMAL);
    // A hover in the normal mode leaves a known position, (10, 12), which the ignored events at
    // (200, 150) must not replace.
    Send(Mouse(10, 12, 0));
    view->SetMode(mode);
    for (unsigned flags : {kLeftPress, kRightPress, kMiddlePress, kLeftPress | kDouble}) {
      Send(Mouse(200, 150, flags, 5, 5));
      EXPECT_EQ(view->GetMode(), mode);
      EXPECT_EQ(view->GetMousePosition().x, 10);
      EXPECT_EQ(view->GetMousePosition().y, 12);
      EXPECT_FALSE(Captured());
    }
    EXPECT_TRUE(selection.calls.empty());
    EXPECT_TRUE(commands.empty());
  }
  EXPECT_STREQ(MapViewModeName(MAPVIEW_PAUSED), "Paused");
  EXPECT_STREQ(MapViewModeName(MAPVIEW_PLACING_WALL), "Placing Wall");
}

TEST_F(MapViewTest, ABoxIsDraggedAndCommitted) {
  DrawUnits();
  Send(Mouse(100, 90, kLeftPress));
  EXPECT_EQ(view->GetMode(), MAPVIEW_SELECTING);
  EXPECT_TRUE(Captured());
  // The drag goes left and far below the view. The corners are sorted, so x = 20 becomes the left
  // edge although the press was at 100, and y = 700 is cut to the view's height.
  Send(Mouse(20, 700, kLeftHeld, -80, 610));
  const RECT drag = view->GetDragRect();
  EXPECT_EQ(drag.left, 20);
  EXPECT_EQ(drag.top, 90);
  EXPECT_EQ(drag.right, 100);
  EXPECT_EQ(drag.bottom, 480);  // clipped to the view
  ASSERT_EQ(view->GetPickedList().size(), 4u);
  // Picked units carry the mark only while the box is open; the commit takes it off again.
  EXPECT_NE(units[0]->dwFlags2 & kEntityPickedMark, 0u);
  Send(Mouse(20, 700, 0));
  EXPECT_EQ(view->GetMode(), MAPVIEW_NORMAL);
  EXPECT_FALSE(Captured());
  EXPECT_EQ(selection.calls, std::vector<std::string>{"SetSelection 1 2 3 4"});
  EXPECT_EQ(units[0]->dwFlags2 & kEntityPickedMark, 0u);
}

TEST_F(MapViewTest, ControlShiftBoxBecomesTheControlGroup) {
  DrawUnits();
  Send(Mouse(10, 10, kLeftPress | kCtrl | kShift));
  EXPECT_EQ(view->GetMode(), MAPVIEW_SELECTING);  // not the alike path
  Send(Mouse(200, 200, kLeftHeld | kCtrl | kShift));
  Send(Mouse(200, 200, kCtrl | kShift));
  // The selection has to be set before the group is created from it, so the order of the two calls
  // is checked too.
  EXPECT_EQ(selection.calls, (std::vector<std::string>{"SetSelection 1 2 3 4", "CreateGroup 2"}));
}

TEST_F(MapViewTest, RightClickWhileDraggingEndsTheBoxWithoutCommitting) {
  DrawUnits();
  Send(Mouse(10, 10, kLeftPress));
  Send(Mouse(200, 200, kLeftHeld));
  // The left button is still held when the right one goes down. The right click is used up by
  // ending the box: it gives no map command, and the later left release finds nothing to commit.
  Send(Mouse(200, 200, kLeftHeld | kRightPress));
  EXPECT_EQ(view->GetMode(), MAPVIEW_NORMAL);
  EXPECT_FALSE(Captured());
  Send(Mouse(200, 200, 0));
  EXPECT_TRUE(selection.calls.empty());
  EXPECT_TRUE(commands.empty());
}

TEST_F(MapViewTest, StartingABoxClearsTheSelectionWhenAsked) {
  struct SRow {
    const char* value;
    unsigned flags;
    bool cleared;
  };
  // With the setting on, a plain press clears the selection at once, while Shift keeps it because
  // the box is to add to it. With the setting off, nothing is cleared.
  const SRow rows[] = {{"1", kLeftPress, true}, {"1", kLeftPress | kShift, false}, {"0", kLeftPress, false}};
  for (const SRow& row : rows) {
    SetSilent("ui_ClearOnStartSelect", row.value);
    selection.calls.clear();
    // No release is sent, so the row before left the view in the selecting mode; each row has to
    // start from the normal one.
    view->SetMode(MAPVIEW_NORMAL);
    Send(Mouse(5, 5, row.flags));
    EXPECT_EQ(view->GetMode(), MAPVIEW_SELECTING);
    EXPECT_EQ(selection.calls == std::vector<std::string>{"ClearSelection"}, row.cleared) << row.value << row.flags;
  }
}

TEST_F(MapViewTest, DoubleClickAndControlClickSelectTheAlikeUnits) {
  DrawUnits();
  // The hover pick takes the highest unit: units[2], of group 7.
  Send(Mouse(50, 50, kLeftPress | kDouble));
  // Unit 4 is drawn as well but belongs to group 8, so it is left out.
  EXPECT_EQ(selection.calls, std::vector<std::string>{"SetSelection 1 2 3"});
  // The selection is made on the press itself. Were a box started too, its release would replace
  // the alike units with whatever lay under the box.
  EXPECT_NE(view->GetMode(), MAPVIEW_SELECTING);
  selection.calls.clear();
  Send(Mouse(50, 50, kLeftPress | kCtrl));
  EXPECT_EQ(selection.calls, std::vector<std::string>{"SetSelection 1 2 3"});
}

// With a map shown, the alike units are those whose terrain cell (half the
// map position) lies in the visible rectangle: at its last column and row
// they count, one terrain cell past either they do not.
TEST_F(MapViewTest, AlikeUnitsAreTheOnesOnTheVisibleTerrainCells) {
  CMap map(64, 64, nullptr);
  view->SetMap(&map, false, false);
  // Read after SetMap, so that the rectangle belongs to the shown map.
  const CVisibleArea& area = view->GetVisibleArea();
  const LONG lastX = area.iLastX, lastY = area.iLastRow;
  // Two map positions to a terrain cell: a rectangle compared unhalved
  // would leave out every unit here.
  ASSERT_GT(lastX, 2);
  // Above 2, the smallest position used, 2 * last - 2, is larger than last itself: for 3 it is 4.
  // That is what makes an unhalved comparison fail.
  ASSERT_GT(lastY, 2);
  ASSERT_LT(lastX, 62);
  ASSERT_LT(lastY, 62);
  const struct {
    LONG x, y;  // map positions
    float height;
  } rows[] = {
      {2 * lastX - 2, 2 * lastY - 2, 3.0f},  // clicked (the highest): cell (lastX-1, lastY-1)
      {2 * lastX + 1, 2 * lastY + 1, 0.0f},  // cell (lastX, lastY): in view
      {2 * lastX + 2, 2 * lastY - 2, 0.0f},  // cell lastX+1: out
      {2 * lastX - 2, 2 * lastY + 2, 0.0f},  // row lastY+1: out
  };
  // Traced with lastX = 10: the positions 18, 21 and 22 halve to the cells 9, 10 and 11, so the
  // odd 21 still counts as the last column and 22 is the first one out. Only the first two units
  // remain.
  for (const auto& row : rows) {
    SEntity* unit = world.Add(0, 7, row.height);
    unit->spPos = CellPos{static_cast<SHORT>(row.x), static_cast<SHORT>(row.y), 0};
    units.push_back(unit);
  }
  view->drawn = units;
  Send(Mouse(50, 50, kLeftPress | kDouble));
  EXPECT_EQ(selection.calls, std::vector<std::string>{"SetSelection 1 2"});
  selection.calls.clear();
  Send(Mouse(50, 50, kLeftPress | kCtrl));
  EXPECT_EQ(selection.calls, std::vector<std::string>{"SetSelection 1 2"});
}

TEST_F(MapViewTest, ADoubleClickCompletingAMarkingDoesNotSelect) {
  DrawUnits();
  CMap map(64, 64, nullptr);
  view->SetMap(&map, false, false);
  view->SetMode(MAPVIEW_MARKING_TARGET);
  // The marking is completed on the press, and that press also sets the block for the click that
  // may follow.
  Send(Mouse(50, 50, kLeftPress));
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_TRUE(CMapView::GetDoubleClickBlock());
  // The interface ends the marking; the second click of the double click
  // comes in the normal mode.
  view->SetMode(MAPVIEW_NORMAL);
  Send(Mouse(50, 50, kLeftPress | kDouble));
  EXPECT_TRUE(selection.calls.empty());
  // The blocked double click is treated as a plain press and starts a box. It uses up the block,
  // so a later double click selects again.
  EXPECT_EQ(view->GetMode(), MAPVIEW_SELECTING);
  EXPECT_FALSE(CMapView::GetDoubleClickBlock());
}

TEST_F(MapViewTest, MarkingFiresTheMapCommandAndRightClickCancels) {
  DrawUnits();
  view->SetMap(new CMap(64, 64, nullptr), false, false);
  view->SetMode(MAPVIEW_MARKING_TARGET);
  Send(Mouse(50, 50, kLeftPress));
  ASSERT_EQ(commands.size(), 1u);
  // The command carries both the unit under the mouse and the ground position behind it.
  EXPECT_EQ(commands[0].first, units[2]);
  EXPECT_EQ(commands[0].second.fp.x, 6.0f);
  EXPECT_EQ(commands[0].second.fp.y, 8.0f);
  Send(Mouse(50, 50, kRightPress));
  // Cancelling goes through its own event; the right click must not also arrive as a map command.
  EXPECT_EQ(cancels, 1);
  // Without a map position under the mouse nothing is marked.
  view->terrainHit = false;
  Send(Mouse(50, 50, kLeftPress));
  // Units are still drawn under the mouse here, so while marking an entity alone is not enough:
  // without ground there is no command.
  EXPECT_EQ(commands.size(), 1u);
  delete view->GetShownMap();
}

TEST_F(MapViewTest, RightClickInTheNormalModeIsAMapCommand) {
  view->SetMap(new CMap(64, 64, nullptr), false, false);
  Send(Mouse(50, 50, kRightPress));
  ASSERT_EQ(commands.size(), 1u);
  // No units are drawn, so the command names no entity and carries the ground position alone.
  EXPECT_EQ(commands[0].first, nullptr);
  // Nothing under the mouse and no ground: no command.
  view->terrainHit = false;
  Send(Mouse(50, 50, kRightPress));
  EXPECT_EQ(commands.size(), 1u);
  delete view->GetShownMap();
}

TEST_F(MapViewTest, MiddleDragPansTheCameraAndStopsATimedMove) {
  CDynCamera* camera = view->GetCamera();
  camera->MoveTo(30.0f, 30.0f, 1000);
  // Makes sure the timed move really runs, otherwise the check that the drag stops it would prove
  // nothing.
  ASSERT_TRUE(camera->IsTimedMoveRunning());
  Send(Mouse(100, 100, kMiddlePress));
  EXPECT_TRUE(Captured());
  EXPECT_TRUE(GuiInteraction().bCaptureWrapsMouse);
  Send(Mouse(110, 96, kMiddleHeld, 10, -4));
  EXPECT_TRUE(view->IsCameraMovedByUser());
  EXPECT_FALSE(camera->IsTimedMoveRunning());
  // The factor is 0.04, so the mouse step (10, -4) gives a pending move of -0.4 in x and 0.16 in
  // z: the camera moves against the mouse in x, as if the ground were pulled along.
  const float f = 1.0f * 0.04f;  // ui_MapScrollSpeed x ui_CameraPanFactor
  EXPECT_FLOAT_EQ(camera->m_fPendingX, -10.0f * f);
  EXPECT_FLOAT_EQ(camera->m_fPendingZ, 4.0f * f);
  Send(Mouse(110, 96, 0));
  EXPECT_FALSE(Captured());
}

TEST_F(MapViewTest, SetMapLoadsOnceKeepsAndRestoresCameraPositions) {
  std::vector<CMap*> shown;
  view->m_MapShownEvent.push_back([&](CMap* map) { shown.push_back(map); });
  CMap first(128, 128, nullptr);
  first.SetPlayableRect({10, 10, 118, 118});
  CMap second(128, 128, nullptr);
  second.SetPlayableRect({10, 10, 118, 118});
  second.m_fCameraStartX = 40.0f;
  second.m_fCameraStartY = 20.0f;
  view->SetMap(nullptr, true, true);
  // A null map loads nothing, and it is not reported as shown either: the list checked at the end
  // starts with the first map.
  EXPECT_EQ(view->loads, 0);
  view->SetMap(&first, true, true);
  EXPECT_EQ(view->loads, 1);
  EXPECT_TRUE(view->IsRendererReady());
  CDynCamera* camera = view->GetCamera();
  // The playable rectangle from 10 to 118 is 5 to 59 in terrain units. The camera's limits lie
  // inside it: 15 is 10 in from the low edge in x, and 53 is 6 in from the high edge in z.
  EXPECT_EQ(camera->m_vTargetMin.x, 15.0f);
  EXPECT_EQ(camera->m_vTargetMax.z, 53.0f);
  camera->SetGroundPosition(33.0f, 44.0f);
  view->SetMap(&second, true, true);
  // The renderer's resources are loaded for the first map only; a change of map reuses them.
  EXPECT_EQ(view->loads, 1);
  // On leaving, the first map takes over the camera's place as its new start position, while the
  // camera goes to the start position of the second.
  EXPECT_EQ(first.m_fCameraStartX, 33.0f);
  EXPECT_EQ(first.m_fCameraStartY, 44.0f);
  EXPECT_EQ(camera->m_vTarget.x, 40.0f);
  EXPECT_EQ(camera->m_vTarget.z, 20.0f);
  // Without restoreCamera the camera stays; without saveCamera the map keeps
  // what it had.
  view->SetMap(&first, false, false);
  EXPECT_EQ(second.m_fCameraStartX, 40.0f);
  EXPECT_EQ(camera->m_vTarget.x, 40.0f);
  EXPECT_EQ(shown, (std::vector<CMap*>{&first, &second, &first}));
  EXPECT_EQ(view->GetShownMap(), &first);
}

TEST_F(MapViewTest, AMapWithFlag0x10SetsNoLimits) {
  CMap map(128, 128, nullptr);
  map.m_dwFlags = MAP_FLAG_NOT_SELECTABLE;
  view->SetMap(&map, false, false);
  // The limit stays at 999, far past the 64 terrain units of this map.
  EXPECT_EQ(view->GetCamera()->m_vTargetMax.x, 999.0f);
}

TEST_F(MapViewTest, AFailedFirstLoadThrowsAndKeepsNoRenderer) {
  view->loadResult = 0x80048001u;
  CMap map(64, 64, nullptr);
  // Caught by hand rather than with EXPECT_THROW so that the message can be compared. FAIL ends
  // the test if SetMap returns normally.
  try {
    view->SetMap(&map, false, false);
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "MAPVIEW (ERROR): Cannot initialize W3Main");
  }
  // After the failure no half-made renderer may stay behind for later calls to use.
  EXPECT_EQ(view->GetRenderer(), nullptr);
  EXPECT_FALSE(view->IsRendererReady());
}

TEST_F(MapViewTest, MapPositionUnderTheMouse) {
  CMap map(64, 64, nullptr);
  view->SetMap(&map, false, false);
  view->terrainPoint = D3DVECTOR{3.25f, 1.0f, -4.5f};
  ASSERT_TRUE(view->PickMapPos());
  // The pick itself succeeds, but no mouse event has reached the view yet.
  MapPos pos = view->GetMouseMapPos();  // the mouse is not over the view: empty
  EXPECT_FALSE(pos.eidMap.IsValid());
  EXPECT_EQ(pos.fp.x, 0.0f);
  Send(Mouse(1, 1, 0));
  view->terrainHit = false;
  EXPECT_FALSE(view->PickMapPos());
  view->terrainHit = true;
  ASSERT_TRUE(view->PickMapPos());
  // Taken through the command of a click, which carries the position.
  view->SetMode(MAPVIEW_MARKING_TARGET);
  Send(Mouse(1, 1, kLeftPress));
  ASSERT_EQ(commands.size(), 1u);
  // 3.25 x 2 = 6.5 and 4.5 x 2 = 9, with the sign of z turned.
  EXPECT_EQ(commands[0].second.fp.x, 6.5f);
  EXPECT_EQ(commands[0].second.fp.y, 9.0f);
  EXPECT_EQ(commands[0].second.sp.x, 7);  // the rounding bias lifts the half
  EXPECT_EQ(commands[0].second.sp.y, 9);
}

// The files the data-file reader serves to the bridge test.
bool BridgeTextFile(const char* path, std::string* bytes) {
  // Any other path is refused, so the bridge can load only from this text. Its first line gives
  // the width and height, followed by six rows of eight cells.
  if (std::string(path) != "Game Data\\bridges\\Span") return false;
  // 8 x 6 world-unit cells (a 4 x 3 map): open (0), blocked (1) and ramp
  // (2) cells.
  *bytes = " 8,6\n22000022\n22000022\n00010000\n00000000\n22000022\n22000022\n";
  return true;
}

TEST_F(MapViewTest, APositionOverABridgeIsTakenOnTheBridgesOwnMap) {
  CMap map(64, 64, nullptr);
  view->SetMap(&map, false, false);
  SetDataFileLoader(&BridgeTextFile);
  std::unique_ptr<CMap> level(LoadBridgeTextMap("Span"));
  // The loader is taken out as soon as the level is read, so no later read in the process reaches
  // the test's function.
  SetDataFileLoader(nullptr);
  ASSERT_NE(level, nullptr);
  ASSERT_NE(level->m_pMapGrid, nullptr);
  // The level gets the same id as the bridge entity made below; a position on the bridge names its
  // map by that id.
  level->m_eidOwn.wId = 7;
  level->m_eidOwn.uqId = 907;
  SOnShelterData shelter{level.get(), level->m_pMapGrid, EntityId{}, EntityId{}};
  SEntity bridge;
  bridge.Id = level->m_eidOwn;
  bridge.apData[ED_ONSHELTER] = &shelter;
  bridge.fpCenterPos = Vec3{40.0f, 20.0f, 0.0f};
  view->bridge = &bridge;
  view->terrainPoint = D3DVECTOR{3.25f, 1.0f, -4.5f};
  // The mouse has to be over the view before a position is taken.
  Send(Mouse(1, 1, 0));
  struct SRow {
    const char* what;
    float hitX, hitZ;
    bool onBridge;
    float x, y;
    SHORT cellX, cellY;
  };
  // x = (hit x + 2) x 2 - 40, y = (1.5 - hit z) x 2 - 20; the level's grid
  // has 8 x 6 cells.
  const SRow rows[] = {
      {"an open cell", 19.25f, -9.75f, true, 2.5f, 2.5f, 3, 3},
      {"a blocked cell", 19.5f, -9.5f, true, 3.0f, 2.0f, 3, 2},
      {"the last column", 21.625f, -10.0f, true, 7.25f, 3.0f, 7, 3},
      {"the last row", 19.5f, -11.0f, true, 3.0f, 5.0f, 3, 5},
      {"a ramp cell", 18.5f, -9.0f, false, 0, 0, 0, 0},
      {"one column past", 22.0f, -10.0f, false, 0, 0, 0, 0},
      {"one row past", 19.5f, -11.5f, false, 0, 0, 0, 0},
      {"left of the bridge", 17.5f, -10.0f, false, 0, 0, 0, 0},
  };
  // The first row traced: x = (19.25 + 2) x 2 - 40 = 2.5 and y = (1.5 + 9.75) x 2 - 20 = 2.5,
  // which round up to cell (3, 3). A blocked cell still counts as on the bridge, a ramp cell does
  // not. One column past gives x = 8, one row past y = 6 and the left miss x = -1, all outside the
  // grid.
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.what);
    view->bridgePoint = D3DVECTOR{row.hitX, 2.0f, row.hitZ};
    const MapPos pos = ClickedPosition();
    if (!row.onBridge) {
      // The shown map's terrain under the mouse.
      EXPECT_EQ(pos.fp.x, 6.5f);
      EXPECT_EQ(pos.fp.y, 9.0f);
      continue;
    }
    EXPECT_TRUE(pos.eidMap.SameEntity(bridge.Id));
    EXPECT_EQ(pos.fp.x, row.x);
    EXPECT_EQ(pos.fp.y, row.y);
    // The height is the hit point's y, since the renderer's y axis points up.
    EXPECT_EQ(pos.fp.z, 2.0f);
    EXPECT_EQ(pos.sp.x, row.cellX);
    EXPECT_EQ(pos.sp.y, row.cellY);
  }
  // Hidden bridges are passed over; a bridge without a level of its own
  // is no place either.
  view->bridgePoint = D3DVECTOR{19.25f, 2.0f, -9.75f};
  SetSilent("ui_HideBridges", "1");
  EXPECT_EQ(ClickedPosition().fp.x, 6.5f);
  SetSilent("ui_HideBridges", "0");
  EXPECT_EQ(ClickedPosition().fp.x, 2.5f);
  // The entity is still hit, but without shelter data it has no level to place the position on, so
  // the terrain is used again.
  bridge.apData[ED_ONSHELTER] = nullptr;
  EXPECT_EQ(ClickedPosition().fp.x, 6.5f);
  // The bridge is local to this test while the view lives on until TearDown, so the view must not
  // keep its address.
  view->bridge = nullptr;
}

TEST_F(MapViewTest, AnEntityOnAnotherLevelIsNotInView) {
  CMap map(64, 64, nullptr);
  view->SetMap(&map, false, false);
  auto entity = std::make_unique<SEntity>();
  // The entity was never placed on the shown map. Null is accepted as well and answers false.
  EXPECT_FALSE(view->IsEntityInView(entity.get()));
  EXPECT_FALSE(view->IsEntityInView(nullptr));
}

TEST_F(MapViewTest, MeasureNodesHangUnderTheGivenNode) {
  CMeasure root("Gui", nullptr, 0);
  view->CreateMeasures(nullptr);
  // Without a parent node no measures are made, and asking for one gives null.
  EXPECT_EQ(view->GetMeasure(CMapView::kMeasureW3Main), nullptr);
  view->CreateMeasures(&root);
  view->CreateMeasures(&root);  // made again, not twice
  const char* names[] = {"W3Main", "UpdateSelection", "EntitiesInFrustum", "PlaceBuilding", "GetMapPos",
                         "W3EntityControlInit"};
  // The parent of each node by index, -1 being the root. EntitiesInFrustum hangs under
  // UpdateSelection, the others under W3Main.
  const int parents[] = {-1, CMapView::kMeasureW3Main, CMapView::kMeasureUpdateSelection, CMapView::kMeasureW3Main,
                         CMapView::kMeasureW3Main, CMapView::kMeasureW3Main};
  for (int i = 0; i < CMapView::kMeasureCount; ++i) {
    CMeasure* node = view->GetMeasure(i);
    ASSERT_NE(node, nullptr) << i;
    EXPECT_STREQ(node->GetName(), names[i]);
    EXPECT_EQ(node->GetParent(), parents[i] < 0 ? static_cast<CXxxTreeNode*>(&root)
                                                : static_cast<CXxxTreeNode*>(view->GetMeasure(parents[i])));
  }
  // Only W3Main hangs directly under the root; a second set from the repeated call would make this
  // 2.
  EXPECT_EQ(root.GetChildren().GetCount(), 1);
  // A pick is timed.
  Send(Mouse(5, 5, kRightPress));
  EXPECT_GT(view->GetMeasure(CMapView::kMeasureUpdateSelection)->GetTotalCalls(), 0.0f);
  // The view removes its nodes from the tree when it goes. It has to go before root, which ends
  // with this test and so earlier than TearDown.
  view.reset();
  EXPECT_EQ(root.GetChildren().GetCount(), 0);
}

TEST_F(MapViewTest, TheHudMakesTheViewFirst) {
  // The fixture's own view is released first, so that g_pMapView can be compared with the one the
  // HUD makes.
  view.reset();
  GameUI& ui = MakeUi();
  auto* made = dynamic_cast<CMapView*>(ui.Hud().pMapView);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(g_pMapView, made);
  EXPECT_STREQ(made->GetName(), "Mapview");
  EXPECT_EQ(made->GetMode(), MAPVIEW_NORMAL);
  EXPECT_EQ(made->GetCamera()->m_fDistance, 26.0f);
  EXPECT_EQ(made->GetCamera()->m_fFieldOfView, 32.0f);
  EXPECT_EQ(made->GetCamera()->m_fFarPlane, 150.0f);
}

TEST_F(MapViewTest, CameraCommandsWorkOnlyWhileAViewExists) {
  auto type = [&](const char* line) {
    // Old output is dropped before each command, so a line printed earlier cannot satisfy the next
    // check.
    m_Output.lines.clear();
    g_pConsole->ExecuteScript(line, "", 0, true, false);
  };
  view.reset();
  type("cam_GetAngle");
  EXPECT_FALSE(m_Output.Printed("cam_GetAngle: RotX="));
  view = std::make_unique<CTestMapView>();
  // The view enters itself in g_pMapView when it is made and clears it when it goes; without one
  // the command prints no angle.
  EXPECT_EQ(g_pMapView, view.get());
  type("cam_GetAngle");
  EXPECT_TRUE(m_Output.Printed("cam_GetAngle: RotX=55.000000 RotY=0.000000 Dist=26.000000"));
  view.reset();
  EXPECT_EQ(g_pMapView, nullptr);
  type("cam_GetAngle");
  EXPECT_FALSE(m_Output.Printed("cam_GetAngle: RotX="));
}

}  // namespace
