// The editor's 3-D view on the headless window records and the recording
// device: its frame, the routing of mouse and keys to a recording tool, the
// camera modes and per-map records, the overlays' draws and the minimap.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editor/data/EditorDrawModes.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/tests/EditorSession.h"
#include "editor/tools/EditAction.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/StartLocations.h"
#include "engine/device/W3DebugShape.h"
#include "engine/world/WorldRenderer.h"
#include "game/players/Player.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/ColorTable.h"
#include "world/entities/EntityTypes.h"
#include "engine/device/W3Device.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"

namespace {

// A tool that writes down every call it gets.
class CRecordingViewTool final : public CEditTool {
 public:
  // One call as the tool received it. Where a handler has no cell or no named inside argument, a
  // fixed value stands in: "capture" and "leave" carry 0, 0, false, and "ldown" carries true.
  struct SCall {
    std::string name;
    int x, y;
    bool inside;
  };
  bool OnMouseMoveEx(CEditorView*, const POINT*, int x, int y, int, int, std::uint32_t, bool inside) override {
    calls.push_back({"move", x, y, inside});
    return false;
  }
  bool OnLButtonDownEx(CEditorView*, const POINT*, int x, int y, std::uint32_t, bool) override {
    calls.push_back({"ldown", x, y, true});
    return acceptLeft;
  }
  void OnLButtonUpEx(CEditorView*, const POINT*, int x, int y, std::uint32_t, bool inside) override {
    calls.push_back({"lup", x, y, inside});
  }
  std::int32_t OnRButtonDownEx(CEditorView*, const POINT*, int x, int y, std::uint32_t, bool inside) override {
    calls.push_back({"rdown", x, y, inside});
    return rightAnswer;
  }
  void OnCaptureChanged(CEditorView*) override { calls.push_back({"capture", 0, 0, false}); }
  bool OnMouseLeave(CEditorView*) override {
    calls.push_back({"leave", 0, 0, false});
    return true;
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const SCall& call : calls) n += call.name == name ? 1 : 0;
    return n;
  }
  std::vector<SCall> calls;
  // False makes the tool refuse a left press, which must then start no drag.
  bool acceptLeft = true;
  // What the tool answers to a right press; kEditRightNotHandled passes the click on to the
  // palette.
  std::int32_t rightAnswer = kEditRightHandled;
};

// It notes the button asked for and leaves g_pCurrentEditTool alone, so the recording tool stays
// current after a selection and a test can go on sending it input.
class CRecordingPalette final : public IEditorViewPalette {
 public:
  bool SelectTool(int buttonId, CEditorView*) override {
    selected.push_back(buttonId);
    return true;
  }
  std::vector<int> selected;
};

// Each test gets a started session, a new 64 x 64 map and an active 640 x 480 view that has drawn
// one frame. The tool is not current until a test makes it so.
class EditorViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    screenWidth_ = GetSystemMetrics(SM_CXSCREEN);
    screenHeight_ = GetSystemMetrics(SM_CYSCREEN);
    // The size is set before the session starts because the back buffer follows it; the viewport
    // and cursor-wrap numbers of the tests rest on 1920 x 1080.
    XxxSetHeadlessScreenSize(1920, 1080);
    SetEditorViewPalette(&palette);
    // A failed assertion here leaves SetUp and skips the test's body, but TearDown still runs,
    // possibly with view still null.
    ASSERT_TRUE(session.Start());
    ASSERT_EQ(EditorNewScenario(64, 64, 0, 0, 0), XXX_OK);
    ASSERT_NE(g_pActiveDocument, nullptr);
    view = g_pActiveDocument->GetView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetWindow(), nullptr);
    MoveWindow(view->GetWindow(), 0, 0, 640, 480, TRUE);
    view->SetStateFlags(view->StateFlags() | kViewActive);
    // The first frame is drawn here, so what it sets up is not counted in a test that clears the
    // recorded calls and draws again.
    ASSERT_EQ(view->Render(true), XXX_OK);
  }
  void TearDown() override {
    // The current tool may be the fixture's own member, so the pointer is cleared before the
    // session stops and the fixture goes. The drag flags, pick lock and mouse hook are globals too
    // and would reach the next test.
    g_pCurrentEditTool = nullptr;
    g_bLeftDrag = g_bRightDrag = false;
    g_pPickLock = nullptr;
    g_pViewMouseHook = nullptr;
    session.Stop();
    SetEditorViewPalette(nullptr);
    XxxSetHeadlessScreenSize(screenWidth_, screenHeight_);
  }
  // The cursor at a client point of the view.
  void PutCursor(int x, int y) {
    POINT at{x, y};
    // The headless cursor is kept in screen coordinates. A client point outside the window, such
    // as x = -40, is converted the same way and lands beside the view.
    ClientToScreen(view->GetWindow(), &at);
    XxxSetHeadlessCursorPos(at.x, at.y);
  }
  static int CountCalls(const char* method) { return static_cast<int>(XxxD3DNullCallsOf(method).size()); }
  // The recorded draws of the overlay vertex formats.
  static std::vector<SXxxD3DDraw> OverlayDraws() {
    // The world's own draws are left out by two tests: the overlays come through DrawPrimitiveUP,
    // and in one of the two overlay formats. The recorded order is kept, which the order test
    // relies on.
    std::vector<SXxxD3DDraw> draws;
    for (const SXxxD3DDraw& draw : XxxD3DNullDraws())
      if (draw.method == "DrawPrimitiveUP" && (draw.fvf == kViewOverlayFvf || draw.fvf == kViewScreenFvf))
        draws.push_back(draw);
    return draws;
  }
  static std::vector<SViewOverlayVertex> Vertices(const SXxxD3DDraw& draw) {
    // The recorder keeps the vertices as raw bytes, so they are copied into typed ones. The caller
    // must first make sure that the draw uses kViewOverlayFvf, because bytes of another format
    // would be read as the wrong fields.
    std::vector<SViewOverlayVertex> out(draw.vertices.size() / sizeof(SViewOverlayVertex));
    if (!out.empty()) std::memcpy(out.data(), draw.vertices.data(), out.size() * sizeof(SViewOverlayVertex));
    return out;
  }

  CEditorSession session;
  CRecordingPalette palette;
  CRecordingViewTool tool;
  CEditorView* view = nullptr;
  int screenWidth_ = 0, screenHeight_ = 0;
};

// ---------------------------------------------------------------------------
// The frame

TEST_F(EditorViewTest, TheViewportIsTheClientCentredInTheBackBuffer) {
  const RECT& port = view->Viewport();
  // Half of what the client leaves free: (1920 - 640) / 2 = 640 and (1080 - 480) / 2 = 300. The
  // right and bottom edges add the client's size, 640 + 640 = 1280 and 300 + 480 = 780.
  EXPECT_EQ(port.left, 640);
  EXPECT_EQ(port.top, 300);
  EXPECT_EQ(port.right, 1280);
  EXPECT_EQ(port.bottom, 780);
  // An odd difference halves downwards.
  MoveWindow(view->GetWindow(), 0, 0, 641, 481, TRUE);
  // (1920 - 641) / 2 is 639.5 and gives 639; (1080 - 481) / 2 is 299.5 and gives 299. The right
  // edge is 639 + 641 = 1280.
  EXPECT_EQ(view->Viewport().left, 639);
  EXPECT_EQ(view->Viewport().top, 299);
  EXPECT_EQ(view->Viewport().right, 1280);
}

TEST_F(EditorViewTest, AnUnforcedFramePresentsTheLastOneWithoutDrawing) {
  // SetUp has drawn a frame already, so there is one to present again. The recorded calls are
  // cleared so that the counts below belong to this Render alone.
  XxxD3DNullClearCalls();
  EXPECT_EQ(view->Render(false), XXX_OK);
  EXPECT_EQ(CountCalls("IDirect3DSwapChain9::Present"), 1);
  EXPECT_EQ(CountCalls("IDirect3DDevice9::BeginScene"), 0);
  EXPECT_TRUE(XxxD3DNullDraws().empty());
  // A forced one draws and presents.
  XxxD3DNullClearCalls();
  EXPECT_EQ(view->Render(true), XXX_OK);
  EXPECT_EQ(CountCalls("IDirect3DDevice9::BeginScene"), 1);
  EXPECT_EQ(CountCalls("IDirect3DSwapChain9::Present"), 1);
}

TEST_F(EditorViewTest, AViewThatIsNotActiveDrawsButWritesNoReadOuts) {
  // The status fields outlive a frame, and SetUp's active frame may have written them. They are
  // emptied first, so a text found later must come from the frames of this test.
  SetStatusField(kViewFieldAngle, nullptr);
  SetStatusField(kViewFieldPolygons, nullptr);
  view->SetStateFlags(view->StateFlags() & ~kViewActive);
  XxxD3DNullClearCalls();
  EXPECT_EQ(view->Render(true), XXX_OK);
  EXPECT_EQ(CountCalls("IDirect3DDevice9::BeginScene"), 1);
  EXPECT_EQ(StatusFieldText(kViewFieldAngle), "");
  view->SetStateFlags(view->StateFlags() | kViewActive);
  EXPECT_EQ(view->Render(true), XXX_OK);
  int degrees = 0, minutes = 0;
  // The expected text is built from the same pitch the view reads out, so the test does not depend
  // on the camera's starting angle.
  EditorDegreesMinutes(view->Camera().m_fPitch, &degrees, &minutes);
  EXPECT_EQ(StatusFieldText(kViewFieldAngle), "camera angle: " + std::to_string(degrees) + "\xB0" +
                                                  std::to_string(minutes) + "'");
  // rfind with position 0 tests the beginning of the text; the number after it depends on the
  // scene and is left open.
  EXPECT_EQ(StatusFieldText(kViewFieldPolygons).rfind("Polygons: ", 0), 0u);
  EXPECT_EQ(StatusFieldText(kViewFieldZoom).rfind("zoom factor: ", 0), 0u);
}

TEST_F(EditorViewTest, ALostDeviceIsResetBeforeDrawingAndAFailedResetEndsTheFrame) {
  // The queued answer is given to the next cooperative-level query, and clearing the recorded
  // calls does not remove it: the single Reset below shows that it was still there.
  XxxD3DNullQueueCooperativeLevel(D3DERR_DEVICELOST);
  XxxD3DNullClearCalls();
  EXPECT_EQ(view->Render(true), XXX_OK);
  EXPECT_EQ(CountCalls("IDirect3DDevice9::Reset"), 1);
  EXPECT_EQ(CountCalls("IDirect3DDevice9::BeginScene"), 1);

  XxxD3DNullQueueCooperativeLevel(D3DERR_DEVICELOST);
  // This time the reset is made to fail as well, so Render must return the failure before it
  // begins a scene.
  XxxD3DNullQueueReset(D3DERR_INVALIDCALL);
  XxxD3DNullClearCalls();
  EXPECT_TRUE(XxxFailed(view->Render(true)));
  EXPECT_EQ(CountCalls("IDirect3DDevice9::BeginScene"), 0);
}

// ---------------------------------------------------------------------------
// The overlays

TEST_F(EditorViewTest, TheSquareGridDrawsBandsEveryFourthRowAndColumnOfTheirWidths) {
  // Square mode draws the grid as line strips, with wider bands laid over it as triangle lists.
  // The bands are told apart by their width: 0.15 across a row and 0.1 across a column.
  view->Settings().modeWord = kViewSquareMode;
  view->Settings().displayFlags = kViewShowGrid;
  XxxD3DNullClearCalls();
  ASSERT_EQ(view->Render(true), XXX_OK);
  const LONG* range = view->VisibleRange();
  int rowBands = 0, columnBands = 0, strips = 0;
  for (const SXxxD3DDraw& draw : OverlayDraws()) {
    if (draw.type == D3DPT_LINESTRIP) ++strips;
    if (draw.type != D3DPT_TRIANGLELIST || draw.fvf != kViewOverlayFvf) continue;
    const std::vector<SViewOverlayVertex> v = Vertices(draw);
    // Six vertices are the two triangles of one quad. The first quad of each draw is enough to
    // tell its direction and its line.
    ASSERT_GE(v.size(), 6u);
    // Along a row the quad spans z; along a column it spans x.
    const float dz = std::fabs(v[0].z - v[2].z);
    const float dx = std::fabs(v[0].x - v[1].x);
    if (std::fabs(dz - 0.15f) < 1e-4f) {
      ++rowBands;
      // World z is the negated map row, so the middle of the band is negated back. Edges at z =
      // -8.075 and -7.925 have their middle at -8, which is row 8, and 8 % 4 is 0.
      EXPECT_EQ(static_cast<LONG>(std::lround(-(v[0].z + v[2].z) * 0.5f)) % 4, 0);
    } else if (std::fabs(dx - 0.1f) < 1e-4f) {
      ++columnBands;
      // World x is the map column with its sign unchanged, so the middle of the two edges is the
      // column itself: 11.95 and 12.05 give 12, a multiple of 4.
      EXPECT_EQ(static_cast<LONG>(std::lround((v[0].x + v[1].x) * 0.5f)) % 4, 0);
    }
  }
  EXPECT_GT(rowBands, 0);
  EXPECT_GT(columnBands, 0);
  EXPECT_GT(strips, 0);
  EXPECT_GE(range[2], range[0]);
}

TEST_F(EditorViewTest, VertexModeDrawsMarksAndEdgeModeADiagonalPerCell) {
  view->Settings().displayFlags = kViewShowGrid;
  // In vertex mode the grid is marks in screen coordinates, drawn as triangle fans, and no line
  // strip may be left over from the square grid.
  view->Settings().modeWord = kViewVertexMode;
  XxxD3DNullClearCalls();
  ASSERT_EQ(view->Render(true), XXX_OK);
  int fans = 0, lines = 0;
  for (const SXxxD3DDraw& draw : OverlayDraws()) {
    if (draw.type == D3DPT_TRIANGLEFAN && draw.fvf == kViewScreenFvf) ++fans;
    if (draw.type == D3DPT_LINESTRIP) ++lines;
  }
  EXPECT_GT(fans, 0);
  EXPECT_EQ(lines, 0);

  view->Settings().modeWord = kViewEdgeMode;
  XxxD3DNullClearCalls();
  ASSERT_EQ(view->Render(true), XXX_OK);
  const LONG* r = view->VisibleRange();
  // The visible range holds first and last cells, both included, and may reach past the map. Hence
  // the + 1 and the clamping to 0 and 64: columns -2 to 30 would count as min(31, 64) - max(-2, 0)
  // = 31.
  const LONG columns = std::min<LONG>(r[2] + 1, 64) - std::max<LONG>(r[0], 0);
  const LONG rows = std::min<LONG>(r[3] + 1, 64) - std::max<LONG>(r[1], 0);
  bool diagonals = false;
  // The diagonals are expected in one single draw with one line for each visible cell, so its
  // primitive count identifies it among the other line lists.
  for (const SXxxD3DDraw& draw : OverlayDraws())
    if (draw.type == D3DPT_LINELIST && draw.fvf == kViewOverlayFvf &&
        draw.primitiveCount == static_cast<UINT>(columns * rows))
      diagonals = true;
  EXPECT_TRUE(diagonals);
}

TEST_F(EditorViewTest, ACellOfSlopeTwentyIsYellowInBuildabilityModesOneAndThreeOnly) {
  CMap* map = view->GetMap();
  ASSERT_NE(map, nullptr);
  // Cells are one unit wide, so a rise of tan(20 degrees), about 0.364, across one cell is a slope
  // of 20 degrees. Raising both vertices of column 33 tilts cell (32, 32) along x as a plane.
  const float rise = std::tan(20.0f * 3.14159265f / 180.0f);
  map->GetVertex(33, 32)->fHeight = rise;
  map->GetVertex(33, 33)->fHeight = rise;
  // The grid is switched off, leaving fewer line lists from which the marks must be picked.
  view->Settings().displayFlags = 0;
  const struct {
    DWORD mode;
    bool yellow;
  } cases[] = {{1, true}, {2, false}, {3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    view->Settings().buildabilityMode = c.mode;
    XxxD3DNullClearCalls();
    ASSERT_EQ(view->Render(true), XXX_OK);
    int yellow = 0, red = 0;
    for (const SXxxD3DDraw& draw : OverlayDraws()) {
      if (draw.type != D3DPT_LINELIST || draw.fvf != kViewOverlayFvf) continue;
      const std::vector<SViewOverlayVertex> v = Vertices(draw);
      // A cell's mark is a list of six lines, twelve vertices; line lists of other lengths belong
      // to other overlays and are passed over.
      if (v.size() != 12) continue;
      yellow += v[0].diffuse == 0xFFE0E000u ? 1 : 0;
      red += v[0].diffuse == 0xFFE00000u ? 1 : 0;
    }
    EXPECT_EQ(yellow > 0, c.yellow);
    // Twenty degrees must not count as the steeper, red kind in any of the three modes.
    EXPECT_EQ(red, 0);
  }
}

TEST_F(EditorViewTest, TheOverlaysDrawInTheirOrderWithLightingAndDepthWritesOff) {
  view->Settings().modeWord = kViewSquareMode;
  view->Settings().displayFlags = kViewShowGrid | kViewShowTextureLayers;
  view->Settings().buildabilityMode = 3;
  CMap* map = view->GetMap();
  // The rise of 1.0 over a cell one unit wide gives the buildability overlay something to mark; on
  // the flat new map there would be no mark to place in the order.
  map->GetVertex(33, 32)->fHeight = 1.0f;  // (slope 45: red)
  XxxD3DNullClearCalls();
  ASSERT_EQ(view->Render(true), XXX_OK);
  const std::vector<SXxxD3DDraw> draws = OverlayDraws();
  ASSERT_FALSE(draws.empty());
  // The grid first, the buildability marks after it, the axis cross last.
  EXPECT_TRUE(draws.front().type == D3DPT_LINESTRIP || draws.front().type == D3DPT_TRIANGLELIST);
  // lastGrid moves on to the last strip or triangle list, while firstMark stops at the first line
  // list in the overlay format. The whole grid therefore lies before the marks when lastGrid is
  // the smaller.
  std::size_t lastGrid = 0, firstMark = draws.size();
  for (std::size_t i = 0; i < draws.size(); ++i) {
    if (draws[i].type == D3DPT_LINESTRIP || draws[i].type == D3DPT_TRIANGLELIST) lastGrid = i;
    if (draws[i].type == D3DPT_LINELIST && draws[i].fvf == kViewOverlayFvf && firstMark == draws.size())
      firstMark = i;
  }
  EXPECT_LT(lastGrid, firstMark);
  EXPECT_EQ(draws.back().fvf, kViewScreenFvf);
  EXPECT_EQ(draws.back().type, D3DPT_LINELIST);
  EXPECT_EQ(draws.back().primitiveCount, 7u);  // the axis letters
  // Afterwards lighting and depth writes are on again.
  CW3Device* device = CEditorView::Device();
  DWORD lighting = 0, zwrite = 0;
  // The states are read from the device's cache, which must agree with what the overlays put back;
  // the next world draw depends on both being on.
  device->GetRenderStateCached(D3DRS_LIGHTING, &lighting);
  device->GetRenderStateCached(D3DRS_ZWRITEENABLE, &zwrite);
  EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
  EXPECT_EQ(zwrite, static_cast<DWORD>(TRUE));
}

// A type of the kind (1 unit, 3 object) that walks on the ground.
WORD GroundTypeOfKind(BYTE kind) {
  // The first type that fits is taken, so which one it is depends on the loaded data. 0 means that
  // none was found, and the caller has to check for it.
  for (WORD i = 3; i <= g_wEntityTypeCount; ++i) {
    const SEntityType* type = GetEditorPlayerEntityType(1, i);
    if (type != nullptr && type->cType == kind && type->cTerrainIndex == 0 &&
        (type->dwFlags & (kTypeFlagNotEdited | kTypeFlagCliffPiece | kTypeFlagMarker | kAlwaysDrawnTypeFlags)) == 0)
      return i;
  }
  return 0;
}

TEST_F(EditorViewTest, TheSquareDrawModeOutlinesTheCellsOfItsCategoryInMagenta) {
  DimensionGrid* grid = EditorMapGrid(view->GetMap(), true);
  ASSERT_NE(grid, nullptr);
  const WORD object = GroundTypeOfKind(3), unit = GroundTypeOfKind(1);
  ASSERT_TRUE(object != 0 && unit != 0);
  // The object and the unit stand four columns apart in the same row, so a mark at x = 30 or x =
  // 34 tells which of them was outlined.
  ASSERT_NE(EditorCreateEntity(grid, object, 30.0f, 31.0f, 0.0f, true, 0.0f, 1, 0, 0, nullptr), nullptr);
  ASSERT_NE(EditorCreateEntity(grid, unit, 34.0f, 31.0f, 0.0f, true, 0.0f, 1, 0, 0, nullptr), nullptr);
  view->Settings().displayFlags = 0;
  view->Settings().buildabilityMode = 0;
  // The draw mode is a global that outlives the test, so its value is kept to be put back.
  const EntityDrawMode kept = g_DrawModeObjects;
  // The magenta cell marks of a frame, by their first corner.
  auto magentaCells = [&] {
    XxxD3DNullClearCalls();
    EXPECT_EQ(view->Render(true), XXX_OK);
    std::vector<std::pair<float, float>> cells;
    for (const SXxxD3DDraw& draw : OverlayDraws()) {
      if (draw.type != D3DPT_LINELIST || draw.fvf != kViewOverlayFvf) continue;
      const std::vector<SViewOverlayVertex> v = Vertices(draw);
      // The mark's first corner is the cell itself once z is negated back into a map row: (30,
      // -31) becomes cell (30, 31).
      if (v.size() == 12 && v[0].diffuse == 0xFFFF00FFu) cells.emplace_back(v[0].x, -v[0].z);
    }
    return cells;
  };
  EXPECT_TRUE(magentaCells().empty());
  g_DrawModeObjects = kDrawSquare;
  const std::vector<std::pair<float, float>> cells = magentaCells();
  // The mode goes back before the assertions, since a failing ASSERT leaves the test at once and
  // would pass the square mode on to later tests.
  g_DrawModeObjects = kept;
  // The object's cell only: the unit's category is drawn normally.
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].first, 30.0f);
  EXPECT_EQ(cells[0].second, 31.0f);
  EXPECT_TRUE(magentaCells().empty());
}

TEST_F(EditorViewTest, StartLocationsShowWhileTheToolIsCurrentOrTheyAreAlwaysShown) {
  CEditorDocument* document = g_pActiveDocument;
  CMap* map = view->GetMap();
  // Of the three places only this one may be drawn: column 64 is the first outside a map whose
  // columns run from 0 to 63, and slot 5 names another map's id.
  document->m_aStartLocations[3] = {30, 31, map->m_dwMapId};
  document->m_aStartLocations[4] = {64, 31, map->m_dwMapId};  // outside the map
  document->m_aStartLocations[5] = {20, 20, map->m_dwMapId + 1};  // on another map
  SSettingValue* always = EditorSetting(20, 80, 130);
  ASSERT_NE(always, nullptr);
  const std::uint32_t kept = always->number;
  CW3DebugShape* marker = view->GetRenderer()->GetMarkerShape(0);
  ASSERT_NE(marker, nullptr);
  // Marker draws are recognised by the vertex buffer bound to stream 0, because the shape itself
  // is not named in the recorded draws.
  const DWORD buffer = XxxD3DNullObjectId(marker->GetVertexBuffer());
  // The marker draws of a frame and the colours they were drawn in.
  auto markers = [&](std::vector<DWORD>* colours) {
    XxxD3DNullClearCalls();
    EXPECT_EQ(view->Render(true), XXX_OK);
    int n = 0;
    for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) n += draw.stream0 == buffer ? 1 : 0;
    // The marker's colour reaches the device as the texture factor. Settings of 0 are skipped,
    // which leaves the colours of the markers.
    for (const SXxxD3DCall& call : XxxD3DNullCallsOf("IDirect3DDevice9::SetRenderState"))
      if (call.args.size() == 2 && call.args[0] == D3DRS_TEXTUREFACTOR && call.args[1] != 0)
        colours->push_back(call.args[1]);
    return n;
  };
  std::vector<DWORD> colours;
  always->number = 0;
  EXPECT_EQ(markers(&colours), 0);
  always->number = 1;
  colours.clear();
  EXPECT_EQ(markers(&colours), 1);
  ASSERT_EQ(colours.size(), 1u);
  // Slot 3 is drawn in the colour of player 3, with the alpha byte forced to opaque.
  EXPECT_EQ(colours[0], CPlayer::s_aTable[3].GetColorEntry().dwColor | 0xFF000000u);
  // The start-location tool current shows them as well.
  always->number = 0;
  CRecordingViewTool startTool;
  // The view goes by the current tool's command id, so any tool that carries this id counts as the
  // start-location tool.
  startTool.commandId = kStartLocationButton;
  g_pCurrentEditTool = &startTool;
  colours.clear();
  EXPECT_EQ(markers(&colours), 1);
  // startTool is local to this test, so the pointer is cleared before it goes out of scope.
  g_pCurrentEditTool = nullptr;
  always->number = kept;
  // The emptied slots keep the document free of places that belong to this test.
  for (int slot : {3, 4, 5}) document->m_aStartLocations[slot] = SStartLocation();
}

// ---------------------------------------------------------------------------
// Input

TEST_F(EditorViewTest, ADragWrapsTheCursorAtTheScreenEdgeAndTheNextDeltaStartsThere) {
  g_pCurrentEditTool = &tool;
  tool.flags = kEditToolPalette;
  g_bLeftDrag = true;
  // The drag comes from x = 5 to the left edge, x = 0. The cursor is then moved to 1919, the last
  // column of a screen 1920 wide, so that the drag can go on.
  g_ptLastCursor = POINT{5, 500};
  XxxSetHeadlessCursorPos(0, 500);
  view->OnMouseMove(kEditKeyLeftButton, false);
  POINT cursor{};
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 1919);
  // The last position moves along with the wrap. The next delta is then 1916 - 1919 = -3; without
  // this the jump across the screen would count as movement.
  EXPECT_EQ(g_ptLastCursor.x, 1919);
  XxxSetHeadlessCursorPos(1916, 500);
  view->OnMouseMove(kEditKeyLeftButton, false);
  EXPECT_EQ(view->MouseDelta().x, -3);
  // Without a drag the edge is no wrap.
  g_bLeftDrag = false;
  // The same edge position without a drag has to leave the cursor where it is.
  XxxSetHeadlessCursorPos(0, 500);
  view->OnMouseMove(0, false);
  GetCursorPos(&cursor);
  EXPECT_EQ(cursor.x, 0);
}

TEST_F(EditorViewTest, ACellToolKeepsTheLastCellOutsideAndPicksAgainInside) {
  g_pCurrentEditTool = &tool;
  // With kEditToolCellInput the tool receives map cells in x and y, not pixels. The first cell is
  // kept as the value to compare with, because it depends on the camera.
  tool.flags = kEditToolPalette | kEditToolCellInput;
  PutCursor(320, 240);
  view->OnMouseMove(0, true);
  ASSERT_EQ(tool.calls.size(), 1u);
  const int x = tool.calls[0].x, y = tool.calls[0].y;
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
  EXPECT_TRUE(tool.calls[0].inside);
  // Forty pixels left of the client there is no cell to pick, so the tool gets the last one again,
  // with inside false to tell the difference.
  PutCursor(-40, 240);
  view->OnMouseMove(0, false);
  ASSERT_EQ(tool.calls.size(), 2u);
  EXPECT_EQ(tool.calls[1].x, x);
  EXPECT_EQ(tool.calls[1].y, y);
  EXPECT_FALSE(tool.calls[1].inside);
  // Back where the first pick hit the map (a point higher up may show sky
  // with the camera an earlier test left).
  PutCursor(320, 240);
  view->OnMouseMove(0, false);
  ASSERT_EQ(tool.calls.size(), 3u);
  EXPECT_EQ(tool.calls[2].x, x);
  EXPECT_EQ(tool.calls[2].y, y);
  EXPECT_TRUE(tool.calls[2].inside);
}

TEST_F(EditorViewTest, ARepickingToolHearsOfAMoveWithinTheSameCellOnceUnlessForced) {
  g_pCurrentEditTool = &tool;
  // kEditToolCellChangeMoves is the flag under test: with it the tool hears of a move when the
  // cell under the cursor changes, or when the call is forced.
  tool.flags = kEditToolPalette | kEditToolCellInput | kEditToolCellChangeMoves;
  // Two neighbouring points of one cell, looked for near the viewport's
  // middle (the camera an earlier test left may put a cell edge at any one
  // point).
  POINT a{300, 220};
  bool found = false;
  for (int k = 0; k < 40 && !found; ++k) {
    POINT p{300 + 3 * k, 220 + 2 * k};
    // PickCell replaces the client point by the cell it hits, so it works on copies and p keeps
    // the pixels that PutCursor needs. The neighbour is one pixel further in both directions.
    POINT pc = p, qc{p.x + 1, p.y + 1};
    if (view->PickCell(&pc) && view->PickCell(&qc) && pc.x == qc.x && pc.y == qc.y) {
      a = p;
      found = true;
    }
  }
  ASSERT_TRUE(found);
  // The search may have left entries behind; the counts below start from none.
  tool.calls.clear();
  PutCursor(a.x, a.y);
  view->OnMouseMove(0, false);
  PutCursor(a.x + 1, a.y + 1);
  view->OnMouseMove(0, false);
  // Two moves, one pixel apart in one cell, make one call. The forced one after them brings the
  // count to 2, although the cell is still the same.
  EXPECT_EQ(tool.Count("move"), 1);
  view->OnMouseMove(0, true);
  EXPECT_EQ(tool.Count("move"), 2);
}

TEST_F(EditorViewTest, ARightClickTheToolDoesNotTakeSelectsTheDefaultTool) {
  g_pCurrentEditTool = &tool;
  tool.rightAnswer = kEditRightNotHandled;
  PutCursor(100, 100);
  palette.selected.clear();
  // SendMessageA returns after the window has handled the message, so the results can be checked
  // on the next line.
  SendMessageA(view->GetWindow(), WM_RBUTTONDOWN, 0, MAKELPARAM(100, 100));
  EXPECT_EQ(tool.Count("rdown"), 1);
  ASSERT_EQ(palette.selected.size(), 1u);
  EXPECT_EQ(palette.selected[0], kEditorDefaultTool);
  // A handled click selects nothing.
  tool.rightAnswer = kEditRightHandled;
  SendMessageA(view->GetWindow(), WM_RBUTTONDOWN, 0, MAKELPARAM(100, 100));
  // The count is still the one from the first click, because kEditRightHandled ends the matter at
  // the tool.
  EXPECT_EQ(palette.selected.size(), 1u);
}

TEST_F(EditorViewTest, ReleasingTheLeftButtonUnderCaptureReachesTheToolOnceThroughTheCaptureChange) {
  g_pCurrentEditTool = &tool;
  PutCursor(100, 100);
  SendMessageA(view->GetWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  EXPECT_TRUE(g_bLeftDrag);
  // An accepted press starts the drag and takes the mouse capture, so the release reaches this
  // window even if the cursor has left it.
  EXPECT_EQ(GetCapture(), view->GetWindow());
  SendMessageA(view->GetWindow(), WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
  // Messages still waiting after the release are worked off first. The release and the loss of the
  // capture both end the drag, and the tool may hear "lup" once in all.
  session.RunUntilIdle(1);
  EXPECT_FALSE(g_bLeftDrag);
  EXPECT_EQ(tool.Count("lup"), 1);
  EXPECT_EQ(tool.Count("capture"), 1);
  // A second release without a drag reaches nothing.
  SendMessageA(view->GetWindow(), WM_LBUTTONUP, 0, MAKELPARAM(100, 100));
  EXPECT_EQ(tool.Count("lup"), 1);
  // A press the tool refuses starts no drag.
  tool.acceptLeft = false;
  SendMessageA(view->GetWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  EXPECT_FALSE(g_bLeftDrag);
  // A refused press must not take the capture either, or the other windows would get no mouse
  // input.
  EXPECT_NE(GetCapture(), view->GetWindow());
}

TEST_F(EditorViewTest, WithoutAToolMovesAndLeftPressesAreIgnoredAndARightPressSelectsTheDefault) {
  g_pCurrentEditTool = nullptr;
  palette.selected.clear();
  PutCursor(100, 100);
  // Even a forced move must do nothing without a tool to give it to.
  view->OnMouseMove(0, true);
  SendMessageA(view->GetWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
  EXPECT_FALSE(g_bLeftDrag);
  EXPECT_TRUE(palette.selected.empty());
  SendMessageA(view->GetWindow(), WM_RBUTTONDOWN, 0, MAKELPARAM(100, 100));
  ASSERT_EQ(palette.selected.size(), 1u);
  EXPECT_EQ(palette.selected[0], kEditorDefaultTool);
}

TEST_F(EditorViewTest, SetOptionTogglesAndReplacesTheModeBits) {
  view->Settings().displayFlags = 0;
  // Option 0 flips the grid flag and answers with the state before the call: 0 when the grid was
  // off, then 1 when it was on.
  EXPECT_EQ(view->SetOption(0, 0, 0), 0u);
  EXPECT_EQ(view->Settings().displayFlags, kViewShowGrid);
  EXPECT_EQ(view->SetOption(0, 0, 0), 1u);
  EXPECT_EQ(view->Settings().displayFlags, 0u);
  EXPECT_EQ(view->SetOption(1, 0, 3), 3u);
  EXPECT_EQ(view->Settings().buildabilityMode, 3u);
  // A tool that works in square mode only: the switch to vertex mode
  // brings back the default tool.
  g_pCurrentEditTool = &tool;
  tool.flags = kEditToolPalette | kEditToolSquareMode;
  view->Settings().modeWord = kViewSquareMode;
  palette.selected.clear();
  // The mask limits the change to the edit-mode bits, and the answer is the old value of those
  // bits. Setting the mode that is already there keeps the tool.
  EXPECT_EQ(view->SetOption(4, kViewEditModeMask, kViewSquareMode), static_cast<DWORD>(kViewSquareMode));
  EXPECT_TRUE(palette.selected.empty());
  EXPECT_EQ(view->SetOption(4, kViewEditModeMask, kViewVertexMode), static_cast<DWORD>(kViewSquareMode));
  EXPECT_EQ(view->Settings().modeWord & kViewEditModeMask, static_cast<DWORD>(kViewVertexMode));
  ASSERT_EQ(palette.selected.size(), 1u);
  EXPECT_EQ(palette.selected[0], kEditorDefaultTool);
  // Option 5 also answers with the value it replaces: 0 at first, then the 7 just stored.
  EXPECT_EQ(view->SetOption(5, 0, 7), 0u);
  EXPECT_EQ(view->SetOption(5, 0, 2), 7u);
  EXPECT_EQ(view->SetOption(9, 0, 42), 42u);
}

// ---------------------------------------------------------------------------
// The camera

TEST(EditorViewReadOut, DegreesAndMinutesAreNeverCarried) {
  // Degrees are rounded down and the rest becomes rounded minutes. So -12.25 is -13 degrees and
  // 0.75 * 60 = 45 minutes, and 10.999 is 10 degrees and 59.94, shown as 60 and not carried to 11
  // degrees.
  const struct {
    float value;
    int degrees, minutes;
  } cases[] = {{55.5f, 55, 30}, {-12.25f, -13, 45}, {10.99f, 10, 59}, {10.999f, 10, 60}, {0.0f, 0, 0}, {32.0f, 32, 0}};
  for (const auto& c : cases) {
    // Starting from -1 shows a value that was not written at all, which 0 would hide in the case
    // of 0.0.
    int degrees = -1, minutes = -1;
    EditorDegreesMinutes(c.value, &degrees, &minutes);
    EXPECT_EQ(degrees, c.degrees) << c.value;
    EXPECT_EQ(minutes, c.minutes) << c.value;
  }
}

TEST_F(EditorViewTest, GameFreeGameFreeReturnsTheFreeCameraAndTheGameCameraAlwaysStartsTheSame) {
  view->SetCameraMode(true, false);
  // Both modes work on this one camera object, so the reference stays good through the switches
  // and each check reads the values of the mode just chosen.
  CW3Camera& camera = view->Camera();
  camera.SetAngles(40.0f, 25.0f);
  camera.SetDistance(60.0f);
  camera.SetFieldOfView(50.0f);
  view->SetCameraMode(false, true);
  // The game camera starts from fixed values: pitch 55, yaw 0, distance 26 and field of view 32.
  // None of the free camera's settings may show through.
  EXPECT_EQ(camera.m_fPitch, 55.0f);
  EXPECT_EQ(camera.m_fYaw, 0.0f);
  EXPECT_EQ(camera.m_fDistance, 26.0f);
  EXPECT_EQ(camera.m_fFieldOfView, 32.0f);
  view->SetCameraMode(true, true);
  EXPECT_EQ(camera.m_fPitch, 40.0f);
  EXPECT_EQ(camera.m_fYaw, 25.0f);
  EXPECT_EQ(camera.m_fDistance, 60.0f);
  EXPECT_EQ(camera.m_fFieldOfView, 50.0f);
  // The second round checks that returning to the free camera did not use up or change what was
  // stored for it.
  view->SetCameraMode(false, true);
  EXPECT_EQ(camera.m_fPitch, 55.0f);
  EXPECT_EQ(camera.m_fDistance, 26.0f);
  view->SetCameraMode(true, true);
  EXPECT_EQ(camera.m_fPitch, 40.0f);
  EXPECT_EQ(camera.m_fYaw, 25.0f);
  EXPECT_EQ(camera.m_fDistance, 60.0f);
  EXPECT_EQ(camera.m_fFieldOfView, 50.0f);
}

TEST_F(EditorViewTest, APlayableAreaNarrowerThanTwentyCellsGivesTheGameCameraOneX) {
  CMap* map = view->GetMap();
  const SPlayableRect saved = map->m_PlayRect;
  // The game camera keeps 10 cells from the left and right borders and 6 from the top and bottom.
  // Here 20 + 10 = 30 lies beyond 38 - 10 = 28, so x falls back to the middle, (20 + 38) / 2 = 29.
  // Along z there is room: 10 + 6 = 16 to 50 - 6 = 44.
  map->SetPlayableRect({20, 10, 38, 50});  // 18 cells wide
  view->SetCameraMode(false, false);
  EXPECT_EQ(view->Camera().m_vTargetMin.x, 29.0f);
  EXPECT_EQ(view->Camera().m_vTargetMax.x, 29.0f);
  EXPECT_EQ(view->Camera().m_vTargetMin.z, 16.0f);
  EXPECT_EQ(view->Camera().m_vTargetMax.z, 44.0f);
  map->SetPlayableRect({20, 10, 40, 50});  // 20 cells: still one x
  view->SetCameraMode(false, false);
  // At exactly 20 cells the two limits meet: 20 + 10 = 30 and 40 - 10 = 30.
  EXPECT_EQ(view->Camera().m_vTargetMax.x, 30.0f);
  map->SetPlayableRect({20, 10, 41, 50});  // 21 cells: a range of one cell
  view->SetCameraMode(false, false);
  // One cell more opens the range: 20 + 10 = 30 to 41 - 10 = 31.
  EXPECT_EQ(view->Camera().m_vTargetMin.x, 30.0f);
  EXPECT_EQ(view->Camera().m_vTargetMax.x, 31.0f);
  map->SetPlayableRect(saved);
  view->SetCameraMode(true, false);
  // The free camera is held by the map's own size, 64, and not by the playable area.
  EXPECT_EQ(view->Camera().m_vTargetMax.x, 64.0f);
}

// Three more maps join the document's own in the view. Record 0 is the document's map and records
// 1 to 3 are maps_[0] to maps_[2], so a record's index is one higher than the index in maps_.
class EditorViewMapsTest : public EditorViewTest {
 protected:
  void SetUp() override {
    EditorViewTest::SetUp();
    // An ASSERT that fails in the base SetUp returns from that function alone, so it has to be
    // asked for here before view is used.
    if (HasFatalFailure()) return;
    for (LONG side : {LONG{128}, LONG{128}, LONG{96}}) {
      maps_.push_back(new CMap(side, side, nullptr));
      maps_.back()->AllocGrids();
      // The index -1 appends the record, which keeps the records in the order of maps_.
      view->AddMapRecord(-1, maps_.back());
    }
  }
  void TearDown() override {
    // The view lets go of the test's maps before they go.
    while (view != nullptr && view->CameraRecords().size() > 1) view->DeleteMap(1, nullptr);
    // The document's map is selected again if the view shows another, because the maps are deleted
    // on the next line and the view must not hold one of them.
    if (view != nullptr && view->GetMap() != g_pActiveDocument->GetMap(0)) view->SelectMap(0, false, true, false);
    for (CMap* map : maps_) delete map;
    if (SSettingValue* same = EditorSetting(40, 10, 7)) same->number = 0;
    // The base comes last: it stops the session, and the view and the settings used above belong
    // to it.
    EditorViewTest::TearDown();
  }
  std::vector<CMap*> maps_;
};

TEST_F(EditorViewMapsTest, TheSameCameraIsSharedBetweenMapsOfTheSameSizeOnly) {
  ASSERT_EQ(view->CameraRecords().size(), 4u);
  if (SSettingValue* same = EditorSetting(40, 10, 7)) same->number = 1;
  ASSERT_TRUE(view->SelectMap(1, true, false, true));
  EXPECT_EQ(view->GetMap(), maps_[0]);
  view->SetCameraPosition(20.0f, 0.0f, 30.0f);
  ASSERT_TRUE(view->SelectMap(2, true, false, true));
  EXPECT_EQ(view->GetMap(), maps_[1]);
  // Both maps are 128 x 128 and the option is on, so the position set on the first is carried over
  // to the second.
  EXPECT_EQ(view->Camera().m_vTarget.x, 20.0f);
  EXPECT_EQ(view->Camera().m_vTarget.z, 30.0f);
  // To the 96 x 96 map: its own position (its middle).
  ASSERT_TRUE(view->SelectMap(3, true, false, true));
  EXPECT_EQ(view->Camera().m_vTarget.x, 48.0f);
  EXPECT_EQ(view->Camera().m_vTarget.z, 48.0f);
  // Without the option the second 128 map keeps its own.
  if (SSettingValue* same = EditorSetting(40, 10, 7)) same->number = 0;
  ASSERT_TRUE(view->SelectMap(1, true, false, true));
  view->SetCameraPosition(10.0f, 0.0f, 10.0f);
  ASSERT_TRUE(view->SelectMap(2, true, false, true));
  // With the option off, the 10 set on the first map stays there. The 20 is what the second map
  // got on its earlier visit and kept in its own record.
  EXPECT_EQ(view->Camera().m_vTarget.x, 20.0f);
}

TEST_F(EditorViewMapsTest, AnIndexWithoutARecordIsRefused) {
  CMap* shown = view->GetMap();
  // Four records make 0 to 3 the valid indices. The two just outside them are refused and must
  // leave the shown map as it is.
  EXPECT_FALSE(view->SelectMap(4, true, false, true));
  EXPECT_FALSE(view->SelectMap(-1, true, false, true));
  EXPECT_EQ(view->GetMap(), shown);
  EXPECT_TRUE(view->SelectMap(3, true, false, true));
  EXPECT_EQ(view->GetMap(), maps_[2]);
}

// Switching to a map brings its whole environment up to the present, as
// the frame does, not the light set alone: the renderer holds the map's
// fog, ambient and entity lights even when no frame follows the switch
// (the view without a client area here, whose frames draw nothing).
TEST_F(EditorViewMapsTest, SwitchingToAMapUpdatesEveryGroupOfItsEnvironmentAsTheFrameDoes) {
  CMapEnvironment* environment = g_pActiveDocument->pEnvironment;
  ASSERT_NE(environment, nullptr);
  ASSERT_TRUE(environment->IsReady());
  CMap* documentMap = g_pActiveDocument->GetMap(0);
  ASSERT_TRUE(view->SelectMap(1, true, false, false));
  ASSERT_EQ(view->GetMap(), maps_[0]);
  // Without a client area Render draws nothing, so whatever is brought up to date after the switch
  // comes from the switch itself.
  MoveWindow(view->GetWindow(), 0, 0, 0, 0, TRUE);
  // Every group waiting on the document map's entry, then back to it.
  environment->SelectMap(documentMap, GetTickCount());
  MapEnvironmentEntry* entry = environment->GetCurrentEntry();
  ASSERT_NE(entry, nullptr);
  // Each group is marked as waiting by hand, so a bit found clear later has been worked off since
  // this line.
  entry->dwDirty = kEnvGroupsAll;
  const unsigned frames = view->FullFrames();
  ASSERT_TRUE(view->SelectMap(0, true, false, false));
  // The unchanged count proves that no full frame ran and did the work in place of SelectMap.
  EXPECT_EQ(view->FullFrames(), frames);
  ASSERT_EQ(view->GetMap(), documentMap);
  ASSERT_EQ(environment->GetCurrentEntry(), entry);
  // The bits are copied now, because the entry is marked again below for the comparison with a
  // frame.
  const DWORD afterSwitch = entry->dwDirty;
  EXPECT_EQ(afterSwitch & (kEnvGroupShadow | kEnvGroupFog | kEnvGroupAmbient | kEnvGroupLightSet), 0u);
  // What a frame of the same map leaves waiting.
  MoveWindow(view->GetWindow(), 0, 0, 640, 480, TRUE);
  entry->dwDirty = kEnvGroupsAll;
  ASSERT_EQ(view->Render(true), XXX_OK);
  EXPECT_GT(view->FullFrames(), frames);
  // Groups that stay waiting after a frame may stay waiting after a switch too; the two remainders
  // have to be the same bits.
  EXPECT_EQ(afterSwitch, entry->dwDirty);
}

TEST_F(EditorViewMapsTest, DeletingTheFirstMapSelectsTheNewFirstAndAnyOtherTheOneBefore) {
  CMap* first = g_pActiveDocument->GetMap(0);
  ASSERT_TRUE(view->SelectMap(2, true, false, false));
  // Record 2 is the one shown, so its deletion moves the view to record 1, which is maps_[0].
  view->DeleteMap(2, nullptr);
  EXPECT_EQ(view->GetMap(), maps_[0]);
  ASSERT_EQ(view->CameraRecords().size(), 3u);
  // The first record (the document's map, which this test keeps): its
  // deletion shows the new first.
  ASSERT_TRUE(view->SelectMap(0, true, false, false));
  // A copy is needed because DeleteMap changes the list; before[1] is the record that has to move
  // up to the first place.
  std::vector<SViewCameraRecord> before = view->CameraRecords();
  view->DeleteMap(0, nullptr);
  EXPECT_EQ(view->GetMap(), before[1].map);
  EXPECT_EQ(view->FindMapRecord(first), -1);
  // Back to the document's map for the teardown.
  view->AddMapRecord(0, first);
  ASSERT_TRUE(view->SelectMap(0, false, true, false));
}

// ---------------------------------------------------------------------------
// The minimap

TEST_F(EditorViewTest, AMinimapClickOutsideTheDrawnAreaDoesNothingAndADragClampsAtTheEdge) {
  CMinimapWnd& minimap = EditorMinimap();
  ASSERT_NE(minimap.m_hWnd, nullptr);
  ASSERT_GT(minimap.m_nSide, 40);
  const int side = minimap.m_nSide;
  // The drawn area is made 40 pixels narrower than the square. It lies centred, which leaves a
  // margin of 20 on each side: x = 5 is in the margin, and x = 30 is 10 pixels inside.
  minimap.m_nDrawnWidth = side - 40;
  minimap.m_nDrawnHeight = side;
  const float x = view->Camera().m_vTarget.x;
  SendMessageA(minimap.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, side / 2));
  EXPECT_FALSE(minimap.m_bDragging);
  EXPECT_EQ(view->Camera().m_vTarget.x, x);
  // Inside: the camera goes there; a drag past the edge stops at it.
  SendMessageA(minimap.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, side / 2));
  EXPECT_TRUE(minimap.m_bDragging);
  EXPECT_LT(view->Camera().m_vTarget.x, 10.0f);
  XxxSetHeadlessCursorPos(5, 5);
  // The move ends 80 pixels beyond the square. The drag goes on and the position is held at the
  // right edge, so the camera ends near x = 64, the width of the map.
  SendMessageA(minimap.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(side + 80, side / 2));
  EXPECT_GT(view->Camera().m_vTarget.x, 63.0f);
  EXPECT_LE(view->Camera().m_vTarget.x, 64.0f);
  SendMessageA(minimap.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(side + 80, side / 2));
  EXPECT_FALSE(minimap.m_bDragging);
  // The minimap is shared by the tests, so its drawn size is set back to the full square.
  minimap.m_nDrawnWidth = minimap.m_nDrawnHeight = side;
}

TEST_F(EditorViewTest, TheShownPreviewAskedForWithToggleSwitchesBackToTheMap) {
  CMinimapWnd& minimap = EditorMinimap();
  ASSERT_NE(minimap.m_pPreview, nullptr);
  minimap.SetPreviewMode(1, true);
  EXPECT_EQ(minimap.m_nPreviewMode, 1);
  // Asking for another preview changes to it even with toggle set; asking for the one already
  // shown leads back to 0, the map.
  minimap.SetPreviewMode(2, true);
  EXPECT_EQ(minimap.m_nPreviewMode, 2);
  minimap.SetPreviewMode(2, true);
  EXPECT_EQ(minimap.m_nPreviewMode, 0);
}

TEST_F(EditorViewTest, AFullMinimapRefreshAskedForDuringThePreviewIsMadeWhenTheMapComesBack) {
  CMinimapWnd& minimap = EditorMinimap();
  ASSERT_NE(minimap.m_pPreview, nullptr);
  CMap* map = view->GetMap();
  ASSERT_NE(map, nullptr);
  // A full update first, so that the pixels copied below show the map as it is before the change.
  minimap.Update(view, true);
  ASSERT_NE(minimap.m_pPixels, nullptr);
  const std::size_t count = static_cast<std::size_t>(minimap.m_nSide) * minimap.m_nSide;
  const std::vector<DWORD> before(minimap.m_pPixels, minimap.m_pPixels + count);
  // The ground changes while the preview is shown (a stroke or an undo asks
  // for a full refresh then): every cell loses its textures.
  minimap.SetPreviewMode(1, false);
  std::vector<WORD> counts;
  for (LONG y = 0; y < map->m_iHeight; ++y)
    for (LONG x = 0; x < map->m_iWidth; ++x) {
      // The counts are kept row by row and put back by the same loops, so the running index at
      // finds each cell's own value.
      counts.push_back(map->GetCell(x, y)->wTexCount);
      map->GetCell(x, y)->wTexCount = 0;
    }
  // The preview is showing, so this request cannot be drawn yet; it has to be remembered until
  // SetPreviewMode(0, false) brings the map back.
  minimap.Update(view, true);
  minimap.SetPreviewMode(0, false);
  const std::vector<DWORD> after(minimap.m_pPixels, minimap.m_pPixels + count);
  std::size_t at = 0;
  for (LONG y = 0; y < map->m_iHeight; ++y)
    for (LONG x = 0; x < map->m_iWidth; ++x) map->GetCell(x, y)->wTexCount = counts[at++];
  // The cells have their textures back by now, so a failure here leaves the map whole. Different
  // pixels show that the postponed refresh was made, and the flag shows that it is no longer owed.
  EXPECT_NE(after, before);
  EXPECT_FALSE(minimap.m_bFullPending);
  minimap.Update(view, true);
}

TEST_F(EditorViewTest, TheTerrainButtonCoversFiveBitsAndShowsCheckedWhenAnyIsSet) {
  CMinimapWnd& minimap = EditorMinimap();
  const DWORD terrain = MinimapButtonBits(1024);
  int bits = 0;
  // b & (b - 1) clears the lowest set bit, so the loop runs once for each set bit: 0b1010 becomes
  // 0b1000 and then 0, a count of 2.
  for (DWORD b = terrain; b != 0; b &= b - 1) ++bits;
  EXPECT_EQ(bits, 5);
  SSettingValue* flags = EditorSetting(10, 190);
  ASSERT_NE(flags, nullptr);
  const std::uint32_t saved = flags->number;
  // A single bit of the five is enough for the button to show as checked.
  flags->number = 0x80;  // one of the terrain's bits
  minimap.UpdateControls();
  EXPECT_EQ(IsDlgButtonChecked(minimap.m_hWnd, 1024), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(minimap.m_hWnd, 1019), static_cast<UINT>(BST_UNCHECKED));
  // The buttons back into the flags: the whole of each checked button.
  minimap.TakeButtonFlags();
  // Reading the buttons back widens the flags: the 0x80 from above turns into all five bits,
  // because a checked button stands for its whole group.
  EXPECT_EQ(flags->number, terrain);
  flags->number = saved;
  minimap.UpdateControls();
}

}  // namespace

namespace {

TEST(EditorViewCellMarks, TheListIsReservedAtStartAndFreedAtShutdown) {
  // The session is made here and not by a fixture, because the list has to be looked at after Stop
  // as well.
  CEditorSession session;
  ASSERT_TRUE(session.Start());
  // Room for 0x40000 marks, 262144, is set aside at the start while the list itself is still
  // empty.
  EXPECT_GE(ViewCellMarks().capacity(), 0x40000u);
  EXPECT_TRUE(ViewCellMarks().empty());
  session.Stop();
  // Clearing a vector leaves its capacity as it was, so a capacity of 0 shows that the memory
  // itself was given back.
  EXPECT_EQ(ViewCellMarks().capacity(), 0u);
}

}  // namespace
