// The map view's frame on a recording scene: the order of its steps, the
// order markers, the hover pick's pace, the box, the paused overlay, the
// spell area and the building being placed.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "files/Console.h"
#include "game/interface/MapView.h"
#include "game/interface/MapViewScene.h"
#include "game/interface/PlacementSite.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/interface/tests/PickSelectionFake.h"
#include "game/players/Player.h"
#include "gamedata/entities/EntityType.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiRect.h"
#include "platform/win32/Win32Time.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"

namespace {

using gameui_test::GameUiFixture;

// Eight upper-case digits with leading zeros, so 0xFF becomes 000000FF. The expected lines in the
// tests are compared as whole strings and rest on this form.
std::string Hex(DWORD v) {
  char text[16];
  std::snprintf(text, sizeof(text), "%08X", v);
  return text;
}

// %g keeps six significant digits and drops trailing zeros: 1.0f gives 1, 0.4f gives 0.4 although
// the float is not exactly that, and 20/9 gives 2.22222.
std::string Num(float v) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", static_cast<double>(v));
  return text;
}

// Every call of the view's drawing, as a line.
class CRecordingScene : public IMapViewScene {
 public:
  // Not recorded, unlike the drawing calls, so a frame refused here leaves the list empty.
  bool IsReady() override { return ready; }
  void PushClip(const SRect&) override { calls.push_back("PushClip"); }
  void PopClip() override { calls.push_back("PopClip"); }
  void FillRect(const SRect&, DWORD colour) override { calls.push_back("Fill " + Hex(colour)); }
  void BeginFrame(LONG player) override { calls.push_back("BeginFrame " + std::to_string(player)); }
  void EndFrame() override { calls.push_back("EndFrame"); }
  void Clear(const SRect&, DWORD colour, float depth) override {
    calls.push_back("Clear " + Hex(colour) + " " + Num(depth));
  }
  void PrepareEntities(const CVisibleArea&, CMap*, bool fog) override {
    calls.push_back(std::string("PrepareEntities fog=") + (fog ? "1" : "0"));
    // The camera's flag is read at the moment of the call, because a test that looked after Draw()
    // could not tell whether the limits were already on when the entities were prepared. Without a
    // global view it counts as off.
    limitsAtPrepare = g_pMapView != nullptr && g_pMapView->GetCamera()->m_bLimitsEnabled;
  }
  void SecondPass() override { calls.push_back("SecondPass"); }
  void SetupWorld(CDynCamera*, CMap*, const CVisibleArea&, const SRect&, DWORD) override {
    calls.push_back("SetupWorld");
  }
  void DrawLayer(CMap*, const CVisibleArea&) override { calls.push_back("DrawLayer"); }
  void DrawFrame(const SRect& r, DWORD colour, BYTE alpha) override {
    calls.push_back("Frame " + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                    "," + std::to_string(r.bottom) + " " + Hex(colour) + " " + std::to_string(alpha));
  }
  void DrawControlTexture(int n, const SRect&, DWORD colour) override {
    calls.push_back("ControlTexture " + std::to_string(n) + " " + Hex(colour));
  }
  void SetCircleDecal(const MapPos&, float radius, DWORD colour) override {
    calls.push_back("Circle " + Num(radius) + " " + Hex(colour));
  }
  void HideRectangleDecal(DWORD colour) override { calls.push_back("HideRectangle " + Hex(colour)); }
  void DrawSpellAreaObject(const MapPos&, float scale, DWORD) override {
    calls.push_back("SpellArea " + Num(scale));
  }
  // Ground decals go to their own list and not into calls. Tests on the order of a frame don't see
  // them; the placement tests count them by colour instead.
  void DrawGroundDecal(float x, float y, float w, float h, float angle, DWORD colour) override {
    decals.push_back({x, y, w, h, angle, colour});
  }
  void SetPlacementOverlay(bool on) override { calls.push_back(std::string("Overlay ") + (on ? "1" : "0")); }
  void DrawTypeModel(const SEntityType*, int index, const Vec3& point, DWORD colour, float opacity,
                     DWORD) override {
    calls.push_back("Model " + std::to_string(index) + " " + Hex(colour) + " " + Num(opacity));
    // Kept next to the "Model" line, since the line holds no position; the ghost's height is
    // checked from here.
    modelPoints.push_back(point);
  }
  void DrawMarker(DWORD type, const Vec3&, DWORD colour, float opacity) override {
    // Entered in both lists: markers serves the tests that call UpdateMarkers() directly, calls
    // shows where the markers fall within a whole frame.
    markers.push_back("Marker " + Hex(type) + " " + Hex(colour) + " " + Num(opacity));
    calls.push_back(markers.back());
  }
  // The calls that name one of the words.
  std::vector<std::string> Named(const char* word) const {
    std::vector<std::string> out;
    // rfind with position 0 matches at the start of the line alone, so "Frame" finds the dragged
    // box but not "BeginFrame 0".
    for (const std::string& c : calls)
      if (c.rfind(word, 0) == 0) out.push_back(c);
    return out;
  }

  struct SDecal {
    float x, y, w, h, angle;
    DWORD colour;
  };
  bool ready = true;
  // Holds the value from the latest PrepareEntities call; a later frame overwrites it.
  bool limitsAtPrepare = false;
  std::vector<std::string> calls;
  std::vector<std::string> markers;
  std::vector<SDecal> decals;
  std::vector<Vec3> modelPoints;
};

// The view's questions about units, answered from lists the tests fill. One unit may stand in
// several pairs; its targets come out in the order of the list and are appended to what the
// caller's vector already holds.
class CFakeMarkerFacts : public IMapViewMarkerFacts {
 public:
  std::vector<SEntity*> GetSelectedUnits() override { return units; }
  bool IsFriendOfLocalPlayer(SEntity* unit) override { return unit->Owner == 0; }
  void GetRallyTargets(SEntity* unit, std::vector<Complexid>* out) override {
    for (const auto& r : rally)
      if (r.first == unit) out->push_back(r.second);
  }
  void GetQueuedTargets(SEntity* unit, std::vector<Complexid>* out) override {
    for (const auto& q : queued)
      if (q.first == unit) out->push_back(q.second);
  }
  // The colour has no alpha. The expected marker lines show FF0000FF for owner 0, so the opaque
  // top byte is put in by the view.
  DWORD GetUnitColour(SEntity* unit) override { return unit->Owner == 0 ? 0x000000FFu : 0x0000FF00u; }
  std::vector<SEntity*> units;
  std::vector<std::pair<SEntity*, Complexid>> rally;
  std::vector<std::pair<SEntity*, Complexid>> queued;
};

// The grid of the placement tests: free cells but the blocked ones.
class CDrawPlacementCells : public IPlacementCells {
 public:
  bool CanBuildAt(const MapPos& pos, const SEntityType*, BYTE, bool) override {
    // Counted before the bounds are looked at, so a question about a cell off the grid counts too.
    // The 150 ms test uses the number as its measure of work done.
    ++calls;
    if (pos.sp.x < 0 || pos.sp.y < 0 || pos.sp.x >= 64 || pos.sp.y >= 64) return false;
    return blocked.count({pos.sp.x, pos.sp.y}) == 0;
  }
  const CGridShape* GetFootprint(const SEntityType*) override { return footprint; }
  // A square around the position, row by row, with the centre included: an argument of 1 gives 3 x
  // 3 = 9 cells, 0 gives the cell itself. Cells off the grid are listed as well and are refused
  // later by CanBuildAt().
  void GetSearchCells(const MapPos& pos, int argument, std::vector<CellPos>* out) override {
    for (int dy = -argument; dy <= argument; ++dy)
      for (int dx = -argument; dx <= argument; ++dx)
        out->push_back(CellPos{static_cast<SHORT>(pos.sp.x + dx), static_cast<SHORT>(pos.sp.y + dy), 0});
  }
  std::set<std::pair<int, int>> blocked;
  // Borrowed from the grid shape table and not owned, so it is good just as long as that table
  // exists.
  const CGridShape* footprint = nullptr;
  int calls = 0;
};

// The clock the tests set by hand. It lies outside the fixture because the tick source is a plain
// function, which has no object to read from.
DWORD s_DrawTick = 1000;
DWORD DrawTestTick() { return s_DrawTick; }

// The view under test with its renderer, terrain pick, drawn entities and spell area replaced by
// fixed answers; the rest is the real CMapView code. The size of 640 x 480 is the one the camera
// test builds its projection for.
class CDrawTestView : public CMapView {
 public:
  CDrawTestView() : CMapView(SRect{0, 0, 640, 480}) {}
  float area = 0.0f;
  int areaCalls = 0;
  float ComputeSpellArea(std::vector<SEntity*>*, const MapPos&) override {
    ++areaCalls;
    return area;
  }

 protected:
  DWORD LoadRendererResources(CMap*) override { return 0; }
  bool PickTerrainPoint(LONG, LONG, D3DVECTOR* point) override {
    *point = terrainPoint;
    return true;
  }
  // The pick walks the drawn entities: none here, the walk noted.
  std::vector<SEntity*> GetDrawnEntities() override {
    // The log is pointed at the scene's own list, which puts the pick in sequence with the drawing
    // calls. It is null outside the stretches that want this.
    if (pickLog != nullptr) pickLog->push_back("Pick");
    return {};
  }

 public:
  // In terrain units, two cells to the unit and y running to negative z: 8, -8 is cell 16, 16.
  // MouseAt() replaces it.
  D3DVECTOR terrainPoint{8.0f, 0.0f, -8.0f};
  std::vector<std::string>* pickLog = nullptr;
};

// Puts a small world around one view: two maps, an empty entity table, a clock set by hand and the
// fakes. The process-wide pointers it replaces are saved in SetUp() and given back in TearDown(),
// so that tests run afterwards find them as they were.
class MapViewDrawTest : public GameUiFixture {
 protected:
  void SetUp() override {
    GameUiFixture::SetUp();
    CDynCamera::InitConsoleCommands();
    InitFastMathTables();
    // A table made here goes again at the end: a game started later in
    // this process (or in a child of it) makes its own with the data set's
    // shapes.
    m_bMadeShapes = g_GridShapes == nullptr;
    if (m_bMadeShapes) InitGridShapes();
    InitDistanceTable();
    // Set back before the clock is installed, since the variable keeps its value from the test
    // before. The pace tests count from 1000.
    s_DrawTick = 1000;
    XxxSetTickCountSource(&DrawTestTick);
    m_SavedTable = g_pEntityTable;
    m_SavedAccess = GetWorldAccess();
    // The trailing () value-initialises the slots, so those a test does not fill hold no leftover
    // data.
    m_Table.reset(new SEntity[kEntityTableSize]());
    g_pEntityTable = m_Table.get();
    SetWorldAccess(&m_Access);
    // The two maps get different ids. A target names its map by this id, which is how a marker's
    // target on the other map can be told from one on the shown map.
    map.m_eidOwn.kind = 0;
    map.m_eidOwn.wId = 1;
    map.m_eidOwn.uqId = 77;
    other.m_eidOwn.wId = 2;
    other.m_eidOwn.uqId = 78;
    view = std::make_unique<CDrawTestView>();
    // The view is given addresses of fixture members, so these have to outlive it; TearDown()
    // destroys the view while they still exist.
    view->SetScene(&scene);
    view->SetMarkerFacts(&facts);
    view->SetSelectionCalls(&selection);
    view->SetMap(&map, false, false);
    cells.footprint = GetGridShape(1);
    g_PlacementSite.SetCells(&cells);
    // The site is a global and would otherwise carry a search result over from the test before.
    g_PlacementSite.Reset();
  }
  void TearDown() override {
    // cells dies with the fixture while the site lives on, so the pointer has to be taken out
    // here.
    g_PlacementSite.SetCells(nullptr);
    g_PlacementSite.Reset();
    // Destroyed before the entity table and world access are changed back, so its destructor runs
    // in the same surroundings the view was used in.
    view.reset();
    SetWorldAccess(m_SavedAccess);
    g_pEntityTable = m_SavedTable;
    m_Table.reset();
    XxxSetTickCountSource(nullptr);
    if (m_bMadeShapes) FreeGridShapes();
    GameUiFixture::TearDown();
  }
  bool m_bMadeShapes = false;
  // Sets a console variable and registers it first if the name is unknown, which shows as an index
  // of 0 or less. The ASSERT leaves this helper alone on failure; the calling test goes on.
  void SetVar(const char* name, const char* value) {
    int index = g_pConsole->FindVariable(name);
    if (index <= 0) g_pConsole->RegisterVariable(name, value, 0, nullptr, nullptr, &index);
    // Looked up by name again, so that the index used below is the console's own answer whether
    // the variable was just registered or known before.
    index = g_pConsole->FindVariable(name);
    ASSERT_GT(index, 0) << name;
    g_pConsole->SetVariableText(index, value);
  }
  // Fills a slot of the table and hands out a pointer into it; slot 5 gets the unique id 905.
  // Calling it again for the same slot rewrites the same entity, as the loop over marker kinds
  // does. The type is kept by pointer and has to outlive the use of the unit.
  SEntity* Unit(WORD slot, BYTE owner, SEntityType* type) {
    SEntity& e = g_pEntityTable[slot];
    e.Id.kind = 1;
    e.Id.wId = slot;
    e.Id.uqId = 900u + slot;
    e.Owner = owner;
    e.pType = type;
    return &e;
  }
  // A map position of the shown map at a cell.
  Complexid At(CMap& on, SHORT x, SHORT y) {
    Complexid target;
    target.kind = Complexid::KIND_MAPPOS;
    target.mpPos.eidMap = on.m_eidOwn;
    target.mpPos.sp = CellPos{x, y, 0};
    target.mpPos.fp = Vec3{static_cast<float>(x), static_cast<float>(y), 0.0f};
    return target;
  }
  // The map position (cells, two to a terrain cell) in the middle of a
  // visible terrain cell of the view.
  std::pair<SHORT, SHORT> VisibleCell() {
    // The spans read below are the result of this call. The marker tests depend on it too, as they
    // call UpdateMarkers() without drawing a frame first.
    view->UpdateVisibleArea();
    const CVisibleArea& area = view->GetVisibleArea();
    const LONG row = (area.iFirstRow + area.iLastRow) / 2;
    const LONG* span = area.aiSpans[row - area.iFirstRow];
    // The sum is halved and cut to a whole number before it is doubled: a span of 12 to 19 gives
    // 15, then 31. The odd number lies in the middle of terrain cell 15, and halving it leads back
    // there.
    return {static_cast<SHORT>((span[0] + span[1]) / 2 * 2 + 1), static_cast<SHORT>(row * 2 + 1)};
  }
  // The shown map rises along x: a terrain point's height is half its x.
  void SlopeTheMap() {
    // Both loops run to and including the size, because a row of 64 cells has 65 vertices.
    for (LONG y = 0; y <= map.m_iHeight; ++y)
      for (LONG x = 0; x <= map.m_iWidth; ++x) map.GetVertex(x, y)->fHeight = 0.5f * static_cast<float>(x);
    // The heights were written straight into the vertices, so what the map derives from them has
    // to be worked out anew.
    map.RecalcCells(nullptr, nullptr);
  }
  // The mouse over the view on the terrain at the cell.
  void MouseAt(float cellX, float cellY) {
    // Cells are halved to terrain units and y turns into negative z: cell 20.2, 20.2 becomes 10.1,
    // -10.1. The pick follows at once, so that GetMouseMapPos() and the spell area find the new
    // position without a frame in between.
    view->terrainPoint = D3DVECTOR{cellX * 0.5f, 0.0f, -cellY * 0.5f};
    GuiSetObjectUnderMouse(view.get());
    ASSERT_TRUE(view->PickMapPos());
  }

  std::unique_ptr<SEntity[]> m_Table;
  SEntity* m_SavedTable = nullptr;
  IWorldAccess* m_SavedAccess = nullptr;
  CEntityWorldAccess m_Access;
  CMap map{64, 64, nullptr};
  CMap other{64, 64, nullptr};
  CRecordingScene scene;
  CFakeMarkerFacts facts;
  CPickSelectionFake selection;
  CDrawPlacementCells cells;
  std::unique_ptr<CDrawTestView> view;
};

TEST_F(MapViewDrawTest, AFrameRunsItsStepsInOrder) {
  SetVar("gfx_Fogshader", "1");
  // A selected unit with two queued targets (its markers) and the mouse
  // over the view (the hover pick of the frame).
  SEntityType type;
  SEntity* unit = Unit(5, 0, &type);
  const auto cell = VisibleCell();
  facts.units = {unit};
  // Two targets are needed, as a single queued one shows no marker. They differ by one cell, or
  // they would merge into one.
  facts.queued = {{unit, At(map, cell.first, cell.second)}, {unit, At(map, cell.first, static_cast<SHORT>(cell.second + 1))}};
  GuiSetObjectUnderMouse(view.get());
  view->pickLog = &scene.calls;
  EXPECT_EQ(view->Draw(), 1);
  view->pickLog = nullptr;
  const std::string begin = "BeginFrame " + std::to_string(CPlayer::GetLocalPlayerId());
  const std::string marker = "Marker 0CB88C9B FF0000FF 0.5";
  // The whole list is compared, so an extra or missing call fails as much as a swapped one. The
  // markers fall between the preparing of the entities and the second pass, and the pick comes
  // before the world is set up.
  const std::vector<std::string> want = {"PushClip",   "Fill FF000000", begin,        "Clear FF000000 1",
                                         "PrepareEntities fog=1", marker,   marker,       "SecondPass",
                                         "Pick",       "SetupWorld",    "DrawLayer",  "HideRectangle 9900FF8C",
                                         "EndFrame",   "PopClip"};
  EXPECT_EQ(scene.calls, want);
  // Over another object the frame picks nothing.
  GuiSetObjectUnderMouse(nullptr);
  scene.calls.clear();
  view->pickLog = &scene.calls;
  // Far beyond the 80 ms between two picks, so a missing pick can be put down to the mouse and not
  // to the pace.
  s_DrawTick += 1000;
  view->Draw();
  view->pickLog = nullptr;
  EXPECT_TRUE(scene.Named("Pick").empty());
}

TEST_F(MapViewDrawTest, TheFogOfTheEntitiesFollowsTheShaderAndTheMapFlag) {
  const struct {
    const char* shader;
    // The third case has the shader on and the map flag 0x4 set: the flag wins and the fog is off.
    DWORD mapFlags;
    const char* want;
  } cases[] = {{"1", 0, "PrepareEntities fog=1"}, {"0", 0, "PrepareEntities fog=0"}, {"1", 0x4, "PrepareEntities fog=0"}};
  for (const auto& c : cases) {
    SetVar("gfx_Fogshader", c.shader);
    map.m_dwFlags = c.mapFlags;
    scene.calls.clear();
    view->Draw();
    EXPECT_EQ(scene.Named("PrepareEntities"), std::vector<std::string>{c.want}) << c.shader << " " << c.mapFlags;
  }
}

TEST_F(MapViewDrawTest, AViewWithoutAReadyRendererDrawsNothing) {
  scene.ready = false;
  // Not even the clip is pushed, so there is nothing to undo on this way out.
  EXPECT_EQ(view->Draw(), 0);
  EXPECT_TRUE(scene.calls.empty());
  EXPECT_TRUE(scene.markers.empty());
}

TEST_F(MapViewDrawTest, TheLimitsBecomeActiveOnceTheCameraIsEstablished) {
  CDynCamera& camera = *view->GetCamera();
  ASSERT_FALSE(camera.m_bLimitsEnabled);
  // With the projection marked dirty the camera does not count as established, and the first frame
  // has to prepare its entities without limits.
  camera.m_bProjectionDirty = 1;
  view->Draw();
  EXPECT_FALSE(scene.limitsAtPrepare) << "the projection is not built yet";
  const RECT port{0, 0, 640, 480};
  // Asking for the matrices builds them and clears the dirty flags, which the ASSERT below
  // confirms before the second frame is drawn.
  camera.GetProjectionMatrix(&port);
  camera.GetViewMatrix();
  ASSERT_FALSE(camera.m_bPositionDirty || camera.m_bRotationDirty || camera.m_bProjectionDirty);
  view->Draw();
  EXPECT_TRUE(scene.limitsAtPrepare);
}

TEST_F(MapViewDrawTest, QueuedWaypointsShowHalfOpaqueMarkersAndRallyTargetsFullOnes) {
  SEntityType soldierType;
  SEntityType hallType;
  // The garrison shell is what sets the hall apart from the soldier, and its flags decide below
  // whether rally markers show.
  hallType.GarrisonShell = std::make_unique<GarrisonShell>();
  SEntity* soldier = Unit(5, 0, &soldierType);
  SEntity* hall = Unit(6, 0, &hallType);
  const auto cell = VisibleCell();
  facts.units = {soldier, hall};
  for (int i = 0; i < 3; ++i)
    facts.queued.push_back({soldier, At(map, cell.first, static_cast<SHORT>(cell.second + i - 1))});
  facts.rally.push_back({hall, At(map, static_cast<SHORT>(cell.first + 1), cell.second)});
  // With an odd middle cell such as 31, the rows 30, 31 and 32 fall into terrain rows 15, 15 and
  // 16. Both rows are checked here, since a target out of sight would silently lower the count of
  // four.
  ASSERT_TRUE(view->IsCellVisible(cell.first / 2, (cell.second + 1) / 2));
  ASSERT_TRUE(view->IsCellVisible(cell.first / 2, (cell.second - 1) / 2));
  view->UpdateMarkers();
  ASSERT_EQ(view->GetMarkers().size(), 4u);
  // The rally marker comes first although the soldier leads the selection: rally targets are gone
  // through before queued ones.
  EXPECT_EQ(scene.markers[0], "Marker 0CB88C9B FF0000FF 1");
  for (int i = 1; i < 4; ++i) EXPECT_EQ(scene.markers[i], "Marker 0CB88C9B FF0000FF 0.5");
  // A shell with flag 0x8 shows no rally markers; one queued command none.
  hallType.GarrisonShell->cFlags = 0x8;
  facts.queued.resize(1);
  // The list is built anew on each call, so the four markers from before do not remain.
  view->UpdateMarkers();
  EXPECT_TRUE(view->GetMarkers().empty());
}

TEST_F(MapViewDrawTest, AMarkerFollowsTheOrderingUnitsKindAndColour) {
  const auto cell = VisibleCell();
  // The race picks the marker, with 0CB88C9B for an unknown one. The type's own colour counts with
  // flag 0x1 alone; with 0x3 the unit's colour is used again. A unit without a type gets the
  // general marker in black.
  const struct {
    DWORD race;
    DWORD typeFlags;
    DWORD typeColour;
    bool noType;
    const char* want;
  } cases[] = {
      {0x0CB88AD2, 0, 0, false, "Marker 0485E509 FF0000FF 0.5"},
      {0x0CB88AD3, 0, 0, false, "Marker 0485E50D FF0000FF 0.5"},
      {0x12345678, 0, 0, false, "Marker 0CB88C9B FF0000FF 0.5"},
      {0x0CB88AD2, 0x1, 0x00ABCDEF, false, "Marker 0485E509 FFABCDEF 0.5"},
      {0x0CB88AD2, 0x3, 0x00ABCDEF, false, "Marker 0485E509 FF0000FF 0.5"},
      {0, 0, 0, true, "Marker 0CB88C9B FF000000 0.5"},
  };
  for (const auto& c : cases) {
    SEntityType type;
    type.dwRaceUniqueId = c.race;
    type.dwFlags = c.typeFlags;
    type.VisualObject.dwColor = c.typeColour;
    SEntity* unit = Unit(5, 0, c.noType ? nullptr : &type);
    facts.units = {unit};
    // The same target twice: that satisfies the need for more than one queued command, while the
    // equal markers merge, which leaves one line to compare.
    facts.queued = {{unit, At(map, cell.first, cell.second)}, {unit, At(map, cell.first, cell.second)}};
    // The scene goes on collecting across the cases, unlike the view's own list.
    scene.markers.clear();
    view->UpdateMarkers();
    EXPECT_EQ(scene.markers, std::vector<std::string>{c.want}) << c.race << " " << c.typeFlags;
  }
}

TEST_F(MapViewDrawTest, TwoUnitsOfOneKindOrderedToOneTargetShowOneMarker) {
  SEntityType blue;
  SEntityType red;
  // Two separate type objects with one race id. Equal markers are thus found by what they show and
  // not by the type's address, and the four commands come down to two markers.
  blue.dwRaceUniqueId = red.dwRaceUniqueId = 0x0CB88AD2;
  SEntity* a = Unit(5, 0, &blue);
  SEntity* b = Unit(7, 0, &red);
  b->Owner = 0;
  const auto cell = VisibleCell();
  const Complexid target = At(map, cell.first, cell.second);
  const Complexid second = At(map, cell.first, static_cast<SHORT>(cell.second + 1));
  facts.units = {a, b};
  facts.queued = {{a, target}, {a, second}, {b, target}, {b, second}};
  view->UpdateMarkers();
  EXPECT_EQ(view->GetMarkers().size(), 2u);
}

// A marker stands on the ground of its target: the map position halved to
// the terrain's units gives its point and the height there.
TEST_F(MapViewDrawTest, AMarkerStandsOnTheGroundAtItsTarget) {
  SlopeTheMap();
  SEntityType type;
  SEntity* unit = Unit(5, 0, &type);
  const auto cell = VisibleCell();
  facts.units = {unit};
  // Three cells on from an odd x such as 31 is 34, terrain column 17 instead of 15, so the two
  // markers stand at clearly different heights on the slope.
  const SHORT nextX = static_cast<SHORT>(cell.first + 3);
  ASSERT_TRUE(view->IsCellVisible(nextX / 2, cell.second / 2));
  facts.queued = {{unit, At(map, cell.first, cell.second)}, {unit, At(map, nextX, cell.second)}};
  view->UpdateMarkers();
  ASSERT_EQ(view->GetMarkers().size(), 2u);
  const SHORT xs[2] = {cell.first, nextX};
  for (int i = 0; i < 2; ++i) {
    const Vec3 point = view->GetMarkers()[i].vPoint;
    EXPECT_FLOAT_EQ(point.x, xs[i] * 0.5f) << i;
    EXPECT_FLOAT_EQ(point.z, -cell.second * 0.5f) << i;
    // For cell x 31 the point's x is 15.5 and the height 7.75. A height looked up with the
    // unhalved cell would come out twice as large.
    EXPECT_FLOAT_EQ(point.y, 0.5f * point.x) << i;
  }
}

TEST_F(MapViewDrawTest, TargetsOnAnotherLevelOrOutOfSightShowNoMarker) {
  SEntityType type;
  SEntity* unit = Unit(5, 0, &type);
  const auto cell = VisibleCell();
  // -1 means not found yet. It also ends both loops at the first hidden terrain cell.
  std::pair<SHORT, SHORT> hidden{-1, -1};
  for (SHORT y = 0; y < 64 && hidden.first < 0; ++y)
    for (SHORT x = 0; x < 64 && hidden.first < 0; ++x)
      if (!view->IsCellVisible(x, y)) hidden = {x, y};
  ASSERT_GE(hidden.first, 0) << "the view sees the whole map";
  SEntity* enemy = Unit(8, 1, &type);
  facts.units = {unit, enemy};
  // Every unit has two commands, so the rule about a single one can't be why nothing shows. The
  // first target has the coordinates of a visible cell and differs by its map; the enemy's targets
  // are visible and fail by their owner.
  facts.queued = {{unit, At(other, cell.first, cell.second)},
                  {unit, At(map, static_cast<SHORT>(hidden.first * 2 + 1), static_cast<SHORT>(hidden.second * 2 + 1))},
                  {enemy, At(map, cell.first, cell.second)},
                  {enemy, At(map, cell.first, cell.second)}};
  view->UpdateMarkers();
  EXPECT_TRUE(view->GetMarkers().empty());
}

TEST_F(MapViewDrawTest, TheHoverPickRunsAtMostEvery80MsAndNotOverAnotherObject) {
  GuiSetObjectUnderMouse(view.get());
  const struct {
    DWORD tick;
    DWORD lastPick;
  } steps[] = {{1000, 1000}, {1079, 1000}, {1080, 1080}, {1100, 1080}, {1160, 1160}};
  for (const auto& s : steps) {
    s_DrawTick = s.tick;
    view->Draw();
    EXPECT_EQ(view->GetLastHoverPick(), s.lastPick) << s.tick;
  }
  GuiSetObjectUnderMouse(nullptr);
  // The time is long past due, so the unchanged 1160 shows that the mouse being elsewhere holds
  // the pick back.
  s_DrawTick = 5000;
  view->Draw();
  EXPECT_EQ(view->GetLastHoverPick(), 1160u);
}

TEST_F(MapViewDrawTest, TheDraggedBoxIsFramedTwiceAndThePausedViewCovered) {
  GuiSetObjectUnderMouse(view.get());
  SGuiMouseEvent press;
  press.x = 10;
  press.y = 20;
  press.bLeftPressed = true;
  press.bLeftHeld = true;
  view->OnMouseEvent(press);
  SGuiMouseEvent drag;
  drag.x = 110;
  drag.y = 90;
  drag.bLeftHeld = true;
  // The press alone does not open the box; this second event, with the button still held and the
  // mouse moved, is the one after which the mode is checked.
  view->OnMouseEvent(drag);
  ASSERT_EQ(view->GetMode(), MAPVIEW_SELECTING);
  view->Draw();
  EXPECT_EQ(scene.Named("Frame"),
            (std::vector<std::string>{"Frame 10,20,110,90 00000000 255", "Frame 9,19,109,89 0000FF00 255"}));
  scene.calls.clear();
  // Pausing in the middle of a drag: the overlay is drawn and the box is left out.
  view->SetMode(MAPVIEW_PAUSED);
  view->Draw();
  EXPECT_EQ(scene.Named("ControlTexture"), std::vector<std::string>{"ControlTexture 19 80FFFFFF"});
  EXPECT_TRUE(scene.Named("Frame").empty());
}

TEST_F(MapViewDrawTest, AFixedRadiusDrawsTheCircleForACasterWithInterfaceFlag1) {
  MouseAt(20.0f, 20.0f);
  SMapViewSpell spell;
  spell.bHasSpellObject = true;
  spell.fFixedRadius = 4.0f;
  // This flag chooses the circle on the ground in place of the spell area object; the next test
  // leaves it unset and gets the object.
  spell.dwCasterUiFlags = 0x1;
  view->BeginSpellTargeting(spell);
  view->DrawSpellArea();
  EXPECT_EQ(scene.Named("Circle"), std::vector<std::string>{"Circle 4 9900FF8C"});
  EXPECT_TRUE(scene.Named("SpellArea").empty());
  EXPECT_FLOAT_EQ(view->GetSpellRadius(nullptr), 4.0f);
  view->EndSpellTargeting();
  EXPECT_FALSE(view->IsSpellTargeting());
  // The earlier circle of radius 4 is still in the list, so the last entry is looked at. Ending
  // the aiming hides the circle by giving it radius 0.
  EXPECT_EQ(scene.Named("Circle").back(), "Circle 0 9900FF8C");
  EXPECT_EQ(scene.Named("HideRectangle").back(), "HideRectangle 9900FF8C");
}

TEST_F(MapViewDrawTest, TheSpellAreaObjectIsScaledByTheRadius) {
  MouseAt(20.0f, 20.0f);
  SEntityType type;
  // A current unit is needed while aiming; the end of this test takes it away and the aiming
  // stops.
  selection.current = Unit(5, 0, &type);
  // The same radius of 4 gives 4 / 1.8 = 2.22222 for a round area and 4 / 2.4 = 1.66667 for a
  // line.
  const struct {
    float fixed;
    bool line;
    const char* want;
  } cases[] = {{4.0f, false, "SpellArea 2.22222"}, {4.0f, true, "SpellArea 1.66667"}};
  for (const auto& c : cases) {
    SMapViewSpell spell;
    spell.bHasSpellObject = true;
    spell.fFixedRadius = c.fixed;
    spell.bLineArea = c.line;
    view->BeginSpellTargeting(spell);
    scene.calls.clear();
    view->DrawSpellArea();
    EXPECT_EQ(scene.Named("SpellArea"), std::vector<std::string>{c.want});
    EXPECT_FALSE(view->IsSpellAreaActive()) << "nothing in the area";
  }
  // Without a current unit the aiming ends.
  selection.current = nullptr;
  view->DrawSpellArea();
  EXPECT_FALSE(view->IsSpellTargeting());
}

TEST_F(MapViewDrawTest, AComputedRadiusIsCachedPerMap) {
  MouseAt(20.0f, 20.0f);
  // With no fixed radius set the view asks ComputeSpellArea(), and the radius is twice its answer:
  // 1.5 becomes 3. The second query returns the same without another computation.
  view->area = 1.5f;
  SMapViewSpell spell;
  spell.bHasSpellObject = true;
  view->BeginSpellTargeting(spell);
  EXPECT_FLOAT_EQ(view->GetSpellRadius(nullptr), 3.0f);
  EXPECT_FLOAT_EQ(view->GetSpellRadius(nullptr), 3.0f);
  EXPECT_EQ(view->areaCalls, 1);
  std::vector<SEntity*> list;
  view->GetSpellRadius(&list);
  EXPECT_EQ(view->areaCalls, 2) << "a list is always computed";
  // Changing the map drops the cached radius, so the next query computes again.
  view->SetMap(&other, false, false);
  view->GetSpellRadius(nullptr);
  EXPECT_EQ(view->areaCalls, 3);
  view->EndSpellTargeting();
  EXPECT_FLOAT_EQ(view->GetSpellRadius(nullptr), 0.0f);
}

// The old style's switch is registered by the first placement check, not
// before (the console is made fresh for each test).
TEST_F(MapViewDrawTest, TheOldStyleSwitchIsRegisteredByTheFirstPlacementCheck) {
  // The plain fixture is used here because the placement fixture registers the switch itself in
  // its SetUp().
  ASSERT_LE(g_pConsole->FindVariable("ui_PlaceBuildingOld"), 0);
  SEntityType type;
  view->BeginPlacement(&type);
  MouseAt(20.2f, 20.2f);
  MapPos mouse;
  ASSERT_TRUE(view->GetMouseMapPos(&mouse));
  view->CheckPlacement(mouse, &type, true);
  const int index = g_pConsole->FindVariable("ui_PlaceBuildingOld");
  ASSERT_GT(index, 0);
  EXPECT_STREQ(g_pConsole->GetVariableString(index), "0");
}

// ------------------------------------------------------------ placement

class MapViewPlacementTest : public MapViewDrawTest {
 protected:
  void SetUp() override {
    MapViewDrawTest::SetUp();
    // Two models, so that the ghost has a second one to choose on variant maps.
    type.vsDefault.items.resize(2);
    view->BeginPlacement(&type);
    SetVar("ui_PlaceBuildingOld", "0");
  }
  std::vector<CRecordingScene::SDecal> Coloured(DWORD colour) const {
    std::vector<CRecordingScene::SDecal> out;
    for (const auto& d : scene.decals)
      if (d.colour == colour) out.push_back(d);
    return out;
  }
  SEntityType type;
};

TEST_F(MapViewPlacementTest, AnOccupiedSpotSnapsToTheNearestFreeCell) {
  // The blocked cells are the one under the mouse and its right neighbour. The four decals
  // expected below are the four used cells of shape 1.
  cells.blocked = {{20, 20}, {21, 20}};
  MouseAt(20.2f, 20.2f);
  view->Draw();
  EXPECT_TRUE(view->m_bPlacementValid);
  EXPECT_EQ(Coloured(kPlacementValidColour).size(), 4u);
  EXPECT_TRUE(Coloured(kPlacementInvalidColour).empty());
  // Which free cell is chosen is left open; it just may not be the blocked one.
  EXPECT_FALSE(view->m_LastPlacementPos.sp.x == 20 && view->m_LastPlacementPos.sp.y == 20);
  EXPECT_EQ(scene.Named("Model"), std::vector<std::string>{"Model 0 FF000000 0.4"});
}

TEST_F(MapViewPlacementTest, WithNoFreeCellEveryUsedCellShowsRed) {
  // Cells 10 to 31 are blocked both ways, a margin around cell 20 wide enough that the search
  // comes back empty.
  for (int y = 10; y < 32; ++y)
    for (int x = 10; x < 32; ++x) cells.blocked.insert({x, y});
  MouseAt(20.2f, 20.2f);
  view->Draw();
  EXPECT_FALSE(view->m_bPlacementValid);
  EXPECT_EQ(Coloured(kPlacementInvalidColour).size(), 4u);
  EXPECT_TRUE(Coloured(kPlacementValidColour).empty());
  EXPECT_EQ(view->m_LastPlacementPos.sp.x, 20) << "the ghost stays under the mouse";
  EXPECT_EQ(view->m_LastPlacementPos.sp.y, 20);
}

TEST_F(MapViewPlacementTest, TwoSearchesWithin150MsDoTheWorkOnce) {
  cells.blocked = {{20, 20}};
  MouseAt(20.2f, 20.2f);
  MapPos mouse;
  ASSERT_TRUE(view->GetMouseMapPos(&mouse));
  view->CheckPlacement(mouse, &type, false);
  const int first = cells.calls;
  // Exactly 150 ms after the first search the result is still reused; one millisecond later the
  // same work is done in full, hence twice the first count.
  s_DrawTick = 1150;
  view->CheckPlacement(mouse, &type, false);
  EXPECT_EQ(cells.calls, first);
  s_DrawTick = 1151;
  view->CheckPlacement(mouse, &type, false);
  EXPECT_EQ(cells.calls, 2 * first);
}

TEST_F(MapViewPlacementTest, TheSecondBuildingOfAPairShowsRedNearTheFirstSite) {
  view->m_PairedSite = At(map, 20, 20);
  view->m_pPairedType = &type;
  // The first site is at cell 20. Ten cells away is too near, twenty-one is far enough, with the
  // ground free in both cases.
  const struct {
    float x;
    bool valid;
  } cases[] = {{30.2f, false}, {41.2f, true}};
  for (const auto& c : cases) {
    scene.decals.clear();
    MouseAt(c.x, 20.2f);
    // The clock stands still between the cases, so without this a result less than 150 ms old
    // could be taken for the new position.
    g_PlacementSite.Reset();
    MapPos mouse;
    ASSERT_TRUE(view->GetMouseMapPos(&mouse));
    EXPECT_EQ(view->CheckPlacement(mouse, &type, true), c.valid) << c.x;
    EXPECT_EQ(Coloured(c.valid ? kPlacementValidColour : kPlacementInvalidColour).size(), 4u) << c.x;
  }
}

TEST_F(MapViewPlacementTest, TheOldStyleColoursOnlyInvalidCellsOverTheRectangle) {
  SetVar("ui_PlaceBuildingOld", "1");
  for (const int shape : {1, 25}) {
    cells.footprint = GetGridShape(shape);
    scene.decals.clear();
    g_PlacementSite.Reset();
    MouseAt(20.2f, 20.2f);
    MapPos mouse;
    ASSERT_TRUE(view->GetMouseMapPos(&mouse));
    // One used cell of the footprint taken, where the site stands: the
    // rectangle, then that cell alone in red.
    const CGridShape* footprint = cells.footprint;
    int used = 0;
    for (int i = 0; i < footprint->iNumCells; ++i) used += footprint->IsOwnCellInside(i) ? 1 : 0;
    // With a single used cell, "one red cell" and "all cells red" would look the same.
    ASSERT_GT(used, 1) << shape;
    cells.blocked.clear();
    // The whole grid is blocked, then the used cells around 20, 20 are freed and one of them is
    // blocked again. The site thus has one bad cell and the search no other place to snap to.
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) cells.blocked.insert({x, y});
    for (int i = 0; i < footprint->iNumCells; ++i)
      if (footprint->IsOwnCellInside(i)) cells.blocked.erase({20 + footprint->pCells[i].x, 20 + footprint->pCells[i].y});
    int firstUsed = 0;
    while (!footprint->IsOwnCellInside(firstUsed)) ++firstUsed;
    const CellPos first = footprint->pCells[firstUsed];
    cells.blocked.insert({20 + first.x, 20 + first.y});
    EXPECT_FALSE(view->CheckPlacement(mouse, &type, true)) << shape;
    ASSERT_FALSE(scene.decals.empty());
    // The rectangle has to come first, with the red cell laid over it. Shape 25 turns it by -45
    // degrees, shape 1 leaves it straight.
    EXPECT_EQ(scene.decals[0].colour, kPlacementOldStyleColour);
    EXPECT_FLOAT_EQ(scene.decals[0].angle, shape == 25 ? -45.0f : 0.0f) << shape;
    EXPECT_EQ(Coloured(kPlacementInvalidColour).size(), 1u) << shape;
    EXPECT_TRUE(Coloured(kPlacementValidColour).empty());
  }
  // The new style colours every used cell.
  SetVar("ui_PlaceBuildingOld", "0");
  cells.footprint = GetGridShape(1);
  cells.blocked.clear();
  scene.decals.clear();
  g_PlacementSite.Reset();
  MouseAt(20.2f, 20.2f);
  MapPos mouse;
  ASSERT_TRUE(view->GetMouseMapPos(&mouse));
  EXPECT_TRUE(view->CheckPlacement(mouse, &type, true));
  // Equal counts mean that no rectangle and no red cell is among the decals.
  EXPECT_EQ(Coloured(kPlacementValidColour).size(), scene.decals.size());
  EXPECT_FALSE(scene.decals.empty());
}


// The ghost stands on the ground under its centre (world units).
TEST_F(MapViewPlacementTest, TheGhostStandsOnTheGroundUnderItsCentre) {
  SlopeTheMap();
  MouseAt(20.2f, 20.2f);
  MapPos mouse;
  ASSERT_TRUE(view->GetMouseMapPos(&mouse));
  view->DrawPlacementGhost(mouse, &type, true);
  ASSERT_EQ(scene.modelPoints.size(), 1u);
  const Vec3 point = scene.modelPoints[0];
  // The mouse is at 10.1 in terrain units, but the ghost stands at the centre of its footprint,
  // hence the tolerance of 1. The height is compared with the ghost's own x, so it has to be taken
  // at that centre and not under the mouse.
  EXPECT_NEAR(point.x, 10.0f, 1.0f);
  EXPECT_NEAR(-point.z, 10.0f, 1.0f);
  EXPECT_FLOAT_EQ(point.y, 0.5f * point.x);
}

TEST_F(MapViewPlacementTest, TheGhostTakesTheSecondModelOnVariantMaps) {
  // The type's flag 0x4 is set for all three cases, and the map flags decide: 0x2 or 0x40 alone is
  // enough for model 1, and without either it stays model 0.
  type.vsDefault.dwFlags = 0x4;
  const struct {
    DWORD mapFlags;
    const char* want;
  } cases[] = {{0, "Model 0 FF000000 0.4"}, {0x2, "Model 1 FF000000 0.4"}, {0x40, "Model 1 FF000000 0.4"}};
  for (const auto& c : cases) {
    map.m_dwFlags = c.mapFlags;
    scene.calls.clear();
    MouseAt(20.2f, 20.2f);
    MapPos mouse;
    ASSERT_TRUE(view->GetMouseMapPos(&mouse));
    view->DrawPlacementGhost(mouse, &type, true);
    EXPECT_EQ(scene.Named("Model"), std::vector<std::string>{c.want}) << c.mapFlags;
  }
}

}  // namespace
