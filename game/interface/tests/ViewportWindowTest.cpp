// The minimap window: its hit test, the primary and secondary buttons and
// their swap, the layout and transform against hand-computed values, the
// refresh of the pictures at most every 500 ms, the fog flags, the cover of
// a disabled minimap, the light of the environment, and the order of what
// it asks of the map's minimap (recorded).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/system/Measure.h"
#include "engine/texture/W3Texture.h"
#include "game/interface/MapView.h"
#include "game/interface/ViewportWindow.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "gui/Gui.h"
#include "platform/win32/Win32Time.h"
#include "world/map/Map.h"

namespace {

using namespace gameui_test;
using gui_controls_test::Mouse;
using gui_controls_test::SQuad;

// The clock of the tests: Tick stands in for the system's tick count, so a test sets g_dwTick and
// then draws to decide whether a refresh is due.
DWORD g_dwTick = 0;
DWORD Tick() { return g_dwTick; }

// The hook and the tick source are plain function pointers that carry no object, so what they
// record or read lies in globals, which SetUp puts back before each test.
std::vector<CMap*> g_ShowMapRequests;
void RecordShowMap(CMap* map) { g_ShowMapRequests.push_back(map); }

// The '#' flag writes the 0x in front of lower-case digits, and a zero comes out as a bare "0"
// without it. The expected strings below follow that form.
std::string Hex(DWORD v) {
  char text[16];
  std::snprintf(text, sizeof(text), "%#x", v);
  return text;
}
std::string RectText(const SRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}
// Written in the same order as an SRect, so cells and pixels read alike in the recorded calls.
std::string RectText(const SMinimapRect& r) { return RectText(SRect{r.x0, r.y0, r.x1, r.y1}); }

// Records what the window asks of the minimap; the transform is the map's
// own.
class CMinimapRecorder : public IViewportMinimapCalls {
 public:
  // A null rectangle means no limit and is recorded as "all".
  void LimitView(CMap*, const SMinimapRect* cells) override {
    calls.push_back("LimitView " + (cells != nullptr ? RectText(*cells) : std::string("all")));
  }
  // A missing texture adds " none" to the text, so an expected "Terrain 192x192 0x1" also checks
  // that the window handed over a texture.
  void RenderTerrain(CMap*, CW3Texture* texture, LONG w, LONG h, DWORD mode) override {
    calls.push_back("Terrain " + std::to_string(w) + "x" + std::to_string(h) + " " + Hex(mode) +
                    (texture != nullptr ? "" : " none"));
  }
  void RenderShading(CMap*, CW3Texture*, LONG w, LONG h, DWORD mode) override {
    calls.push_back("Shading " + std::to_string(w) + "x" + std::to_string(h) + " " + Hex(mode));
  }
  void RenderFog(CMap*, CW3Texture*, DWORD flags) override { calls.push_back("Fog " + Hex(flags)); }
  // Besides being recorded, this call is passed on, because the window turns mouse pixels into
  // cells with the result. An empty answer here would make the expected map positions meaningless.
  void ComputeTransform(CMap* map, const SMinimapRect& cells, const SMinimapRect& pixels, float out[4][4]) override {
    calls.push_back("Transform " + RectText(cells) + " " + RectText(pixels));
    DefaultViewportMinimapCalls().ComputeTransform(map, cells, pixels, out);
  }
  // Without light the result is false and *out stays untouched; the window then has to draw the
  // terrain with a null light, which DrawTerrain records as "plain".
  bool UpdateLight(CMap*, DWORD now, SViewportLight* out) override {
    calls.push_back("Light " + std::to_string(now));
    if (!hasLight) return false;
    *out = light;
    return true;
  }
  // Only the diffuse colour of the light goes into the text; the other two colours are checked in
  // the test of ViewportLightFromEnvironment.
  void DrawTerrain(CW3Texture*, CW3Texture* shading, const SRect& rect, const SViewportLight* l) override {
    calls.push_back("DrawTerrain " + RectText(rect) + (l != nullptr ? " lit " + Hex(l->dwDiffuse) : " plain") +
                    (shading != nullptr ? " shaded" : ""));
  }
  void DrawFog(CW3Texture*, const SRect& rect) override { calls.push_back("DrawFog " + RectText(rect)); }
  // The eight corner values are copied and kept out of the text, so that a test can compare them
  // one by one with a footprint it gets from the camera.
  void DrawOutline(CMap*, const INT* c, CW3Texture* line, const SRect& rect) override {
    calls.push_back("Outline " + RectText(rect) + (line != nullptr ? " line" : ""));
    for (int i = 0; i < 8; ++i) corners[i] = c[i];
  }
  bool HasMarkerPoints(CMap*) override { return markers; }
  void DrawMarkerPoints(CMap*, DWORD colour, const SRect& rect) override {
    calls.push_back("Markers " + Hex(colour) + " " + RectText(rect));
  }
  void DrawSignals(CMap*, const SMinimapRect& cells, const SRect& rect) override {
    calls.push_back("Signals " + RectText(cells) + " " + RectText(rect));
  }

  // The prefix has to stand at the very start of a call: "Terrain" does not count "DrawTerrain",
  // nor "Fog" count "DrawFog". Rendering a picture and drawing it are therefore counted apart.
  int Count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& call : calls) n += call.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  std::vector<std::string> calls;
  INT corners[8] = {};
  bool hasLight = false;
  SViewportLight light;
  bool markers = false;
};

// A map view that shows maps without the world renderer.
class CShowingMapView : public CMapView {
 public:
  // The same 1280 by 1024 rectangle is used again as the viewport when the outline test computes
  // the expected footprint.
  CShowingMapView() : CMapView(SRect{0, 0, 1280, 1024}) {}

 protected:
  // Nothing is loaded, and 0 lets SetMap go on to show the map, as the tests assert through
  // GetShownMap.
  DWORD LoadRendererResources(CMap*) override { return 0; }
};

class ViewportWindowTest : public GameUiFixture {
 protected:
  // The clock stands at 0 and the hook is in place before the window is made, so no test depends
  // on the real time. The map has 64 by 64 cells, which is 128 half cells a side in a playable
  // rectangle.
  void SetUp() override {
    GameUiFixture::SetUp();
    g_dwTick = 0;
    XxxSetTickCountSource(&Tick);
    g_ShowMapRequests.clear();
    CViewportWindow::SetShowMapHook(&RecordShowMap);
    m_pMap = std::make_unique<CMap>(64, 64, nullptr);
    m_pWindow = std::make_unique<CViewportWindow>("Minimap");
    m_pWindow->SetMinimapCalls(&m_Calls);
  }
  // The window goes first: it works with the map and with m_Calls, and m_Calls is declared after
  // it and would otherwise be destroyed before it. The hook and the tick source are taken back so
  // that they do not reach into the next test.
  void TearDown() override {
    m_pWindow.reset();
    m_pMap.reset();
    CViewportWindow::SetShowMapHook(nullptr);
    XxxSetTickCountSource(nullptr);
    GameUiFixture::TearDown();
  }

  std::vector<MapPos> Moves() const { return m_Moves; }
  // Adds one handler to each event. A second call in the same test would add them again and record
  // each position twice.
  void Listen() {
    m_pWindow->m_MoveEvent.push_back([this](const MapPos& pos) { m_Moves.push_back(pos); });
    m_pWindow->m_CommandEvent.push_back([this](const MapPos& pos) { m_Commands.push_back(pos); });
  }
  // Pressed marks the event in which a button goes down, held the state while it stays down. A
  // press sets both, a drag only held, a release neither.
  static SGuiMouseEvent Button(INT x, INT y, bool leftPressed, bool leftHeld, bool rightPressed = false,
                               bool rightHeld = false) {
    SGuiMouseEvent event = Mouse(x, y, leftPressed, leftHeld);
    event.bRightPressed = rightPressed ? 1 : 0;
    event.bRightHeld = rightHeld ? 1 : 0;
    return event;
  }

  std::unique_ptr<CMap> m_pMap;
  std::unique_ptr<CViewportWindow> m_pWindow;
  CMinimapRecorder m_Calls;
  std::vector<MapPos> m_Moves;
  std::vector<MapPos> m_Commands;
};

TEST_F(ViewportWindowTest, CreatedWithItsTexturesAreaAndFogFlags) {
  CViewportWindow& window = *m_pWindow;
  EXPECT_EQ(window.GetMinimapArea(), (SRect{48, 9, 231, 192}));
  ASSERT_NE(window.GetNamedArea("ViewPort"), nullptr);
  EXPECT_EQ(*window.GetNamedArea("ViewPort"), (SRect{48, 9, 231, 192}));
  EXPECT_EQ(window.GetNamedArea("Other"), nullptr);
  EXPECT_EQ(window.GetFogFlags(), 0x18CBFu);
  EXPECT_TRUE(window.IsAlwaysOnTop());
  // The one-pixel rectangle is what the window has without a map; SetMap(nullptr) brings it back
  // in the layout test. The transform is the identity until a map is set.
  EXPECT_EQ(window.GetDrawRect(), (SRect{1, 1, 2, 2}));
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) EXPECT_EQ(window.GetTransform()[i][j], i == j ? 1.0f : 0.0f);
  }
  const std::pair<CW3Texture*, D3DFORMAT> textures[] = {{window.GetTerrainTexture(), D3DFMT_A1R5G5B5},
                                                        {window.GetShadingTexture(), D3DFMT_R5G6B5},
                                                        {window.GetFogTexture(), D3DFMT_A4R4G4B4}};
  for (const auto& [texture, format] : textures) {
    ASSERT_NE(texture, nullptr);
    SW3TextureLock lock;
    // Each texture is 256 by 256, larger than the 192 by 192 picture rendered into it, and each
    // has its own pixel format. The asserts come before the reads because a failed lock leaves
    // nothing to compare.
    ASSERT_EQ(texture->LockLevel(0, true, &lock, nullptr), XXX_OK);
    EXPECT_EQ(lock.format, format);
    EXPECT_EQ(lock.nWidth, 256);
    EXPECT_EQ(lock.nHeight, 256);
    texture->UnlockRect(0);
  }
}

TEST_F(ViewportWindowTest, OnlyTheMinimapSquareOfAWindowWithABackgroundIsHit) {
  CViewportWindow& window = *m_pWindow;
  CW3Texture* background = Icon("Gui\\mm_back.tga", 8, 8);
  window.SetBackground(background);
  struct SRow {
    INT x, y;
    bool hit;
  };
  // Both edges belong to the square: 231 and 192 are still hit, 232 and 193 are not. So the hit
  // area reaches one pixel past the 183 pixels that a half-open rectangle from 48 to 231 covers.
  const SRow rows[] = {{48, 9, true},    {231, 192, true}, {140, 100, true}, {47, 100, false},
                       {232, 100, false}, {140, 8, false},  {140, 193, false}, {0, 0, false}};
  for (const SRow& row : rows) EXPECT_EQ(window.HitTest(SPoint{row.x, row.y}), row.hit) << row.x << "," << row.y;
  // Without a background the window is hit nowhere, not even inside the square.
  window.SetBackground(nullptr);
  for (const SRow& row : rows) EXPECT_FALSE(window.HitTest(SPoint{row.x, row.y})) << row.x << "," << row.y;
}

TEST_F(ViewportWindowTest, TheLayoutOfTheWholeMapAndOfAPlayableRectangle) {
  struct SRow {
    const char* name;
    SPlayableRect play;
    const char* limit;
    const char* cells;
    const char* shown;
  };
  // Playable rectangles in half cells: 4 cells inside every edge is still
  // the whole map, 5 inside one edge limits it.
  const SRow rows[] = {
      {"no rectangle", {0, 0, 0, 0}, "LimitView all", "0,0,64,64", "0,0,64,64"},
      {"the whole map", {0, 0, 128, 128}, "LimitView all", "0,0,64,64", "0,0,64,64"},
      {"4 cells inside", {8, 8, 120, 120}, "LimitView all", "0,0,64,64", "0,0,64,64"},
      // 56 cells across, centred on 32.5: from 4.5 (rounded up) to 60.5.
      {"5 cells inside", {10, 8, 120, 120}, "LimitView 5,4,60,60", "5,4,60,60", "5,4,61,60"},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.name);
    m_pMap->m_PlayRect = row.play;
    // Dropping the earlier calls makes the first five entries those of this SetMap, which renders
    // the pictures at once instead of waiting for a draw. Their order is limit, terrain, shading,
    // transform, fog.
    m_Calls.calls.clear();
    m_pWindow->SetMap(m_pMap.get());
    EXPECT_EQ(m_pWindow->GetDrawRect(), (SRect{48, 9, 231, 192}));
    // Guards the indexing below: a shorter list ends the test here instead of being read past its
    // end.
    ASSERT_GE(m_Calls.calls.size(), 5u);
    EXPECT_EQ(m_Calls.calls[0], row.limit);
    EXPECT_EQ(m_Calls.calls[1], "Terrain 192x192 0x1");
    EXPECT_EQ(m_Calls.calls[2], "Shading 192x192 0x1000");
    // The transform is asked for in pixels counted from the corner of the draw rectangle: 231 - 48
    // = 183 across and 192 - 9 = 183 down. It takes the limited cells, while the signals take the
    // wider cells shown.
    EXPECT_EQ(m_Calls.calls[3], std::string("Transform ") + row.cells + " 0,0,183,183");
    EXPECT_EQ(m_Calls.calls[4], "Fog 0x1c83a");
    // The signals are drawn over the cells the picture shows.
    m_Calls.calls.clear();
    DrawAlone(*m_pWindow);
    EXPECT_EQ(m_Calls.Count(std::string("Signals ") + row.shown + " 48,9,231,192"), 1);
  }
  // The transform of the 5-cell rectangle, by hand: the map is square, so
  // the rectangle's height (56 cells) goes over the 183 pixels, centred on
  // its middle (32.5, 32).
  const float s = 56.0f / 183.0f;
  EXPECT_FLOAT_EQ(m_pWindow->GetTransform()[0][0], s);
  EXPECT_FLOAT_EQ(m_pWindow->GetTransform()[1][1], s);
  // s x 91.5 is 28 cells, half of the 56, so pixel 0 lies at cell 32.5 - 28 = 4.5 across and 32 -
  // 28 = 4 down.
  EXPECT_FLOAT_EQ(m_pWindow->GetTransform()[3][0], 32.5f - s * 91.5f);
  EXPECT_FLOAT_EQ(m_pWindow->GetTransform()[3][1], 32.0f - s * 91.5f);
  m_pWindow->SetMap(nullptr);
  EXPECT_EQ(m_pWindow->GetDrawRect(), (SRect{1, 1, 2, 2}));
  // A moved window keeps its layout in window pixels.
  m_pWindow->SetMap(m_pMap.get());
  // The draw rectangle is relative to the window's own corner, so moving the window to 100, 100
  // leaves it as it was.
  m_pWindow->SetObjectRect(100, 100, 340, 300);
  EXPECT_EQ(m_pWindow->GetDrawRect(), (SRect{48, 9, 231, 192}));
}

TEST_F(ViewportWindowTest, ThePrimaryButtonMovesAndDragsPastTheEdgeClampToTheBorder) {
  m_pMap->m_PlayRect = {0, 0, 128, 128};
  m_pWindow->SetMap(m_pMap.get());
  Listen();
  // The whole 64-cell map over 183 pixels: cell = pixel x 64 / 183.
  EXPECT_EQ(m_pWindow->OnMouseEvent(Button(48 + 91, 9 + 30, true, true)), 1);
  EXPECT_EQ(GuiGetCapture(), m_pWindow.get());
  struct SRow {
    INT x, y;
    SHORT cx, cy;  // in half cells, as map positions hold them
  };
  // Cells are rounded down and then doubled into half cells. Pixel 182 gives 182 x 64 / 183 =
  // 63.7, so cell 63 and 126; pixel 100 gives 34.97, so 34 and 68; pixels 3 and 2 give 1.05 and
  // 0.7, so 2 and 0. Positions outside the square end at cell 63 or cell 0.
  const SRow drags[] = {{48 + 182, 9 + 182, 126, 126}, {400, 9 + 100, 126, 68}, {-40, -40, 0, 0},
                        {48 + 3, 9 + 2, 2, 0}};
  // Held without pressed is a drag. The capture taken by the press keeps these events coming to
  // the window, even at 400 or -40.
  for (const SRow& row : drags) EXPECT_EQ(m_pWindow->OnMouseEvent(Button(row.x, row.y, false, true)), 1);
  ASSERT_EQ(m_Moves.size(), 1 + std::size(drags));
  EXPECT_EQ(m_Moves[0].sp.x, 62);  // 91 x 64 / 183 = 31.8
  EXPECT_EQ(m_Moves[0].sp.y, 20);  // 30 x 64 / 183 = 10.5
  EXPECT_EQ(m_Moves[0].fp.x, 62.0f);
  for (std::size_t i = 0; i < std::size(drags); ++i) {
    EXPECT_EQ(m_Moves[i + 1].sp.x, drags[i].cx) << i;
    EXPECT_EQ(m_Moves[i + 1].sp.y, drags[i].cy) << i;
  }
  // The release lets the capture go and reports nothing.
  EXPECT_EQ(m_pWindow->OnMouseEvent(Button(100, 100, false, false)), 0);
  EXPECT_EQ(GuiGetCapture(), nullptr);
  // A held button alone starts nothing: once the capture is gone, a new press is needed before
  // positions are reported again.
  EXPECT_EQ(m_pWindow->OnMouseEvent(Button(100, 100, false, true)), 0);
  EXPECT_EQ(m_Moves.size(), 1 + std::size(drags));
  EXPECT_TRUE(m_Commands.empty());
  // The press asked the map view to show the minimap's map once.
  EXPECT_EQ(g_ShowMapRequests, std::vector<CMap*>{m_pMap.get()});
}

TEST_F(ViewportWindowTest, TheSecondaryButtonGivesOneCommandAndSwapExchangesThem) {
  m_pWindow->SetMap(m_pMap.get());
  Listen();
  // A secondary press reports a command for the cell under it, here 91 x 64 / 183 = 31.8 and so 62
  // in half cells, but takes no capture and asks for no map to be shown.
  EXPECT_EQ(m_pWindow->OnMouseEvent(Button(48 + 91, 9 + 91, false, false, true, true)), 1);
  ASSERT_EQ(m_Commands.size(), 1u);
  EXPECT_EQ(m_Commands[0].sp.x, 62);
  EXPECT_TRUE(m_Moves.empty());
  EXPECT_EQ(GuiGetCapture(), nullptr);
  EXPECT_TRUE(g_ShowMapRequests.empty());

  m_pWindow->SetSwapButtons(true);
  // The left button is the secondary one now.
  EXPECT_EQ(m_pWindow->OnMouseEvent(Button(48, 9, true, true)), 1);
  EXPECT_EQ(m_Commands.size(), 2u);
  EXPECT_EQ(GuiGetCapture(), nullptr);
  // And the right one primary: a press moves and takes the capture.
  EXPECT_EQ(m_pWindow->OnMouseEvent(Button(48, 9, false, false, true, true)), 1);
  EXPECT_EQ(m_Moves.size(), 1u);
  EXPECT_EQ(GuiGetCapture(), m_pWindow.get());
  // The left button is still held here, but it is the secondary one after the swap. The capture
  // follows the right button, which is up, so it is let go.
  EXPECT_EQ(m_pWindow->OnMouseEvent(Button(60, 9, false, true, false, false)), 0);
  EXPECT_EQ(GuiGetCapture(), nullptr);
}

TEST_F(ViewportWindowTest, ADoubleClickMovesAsAPress) {
  m_pWindow->SetMap(m_pMap.get());
  Listen();
  // The event is pressed but not held, so the move has to come from the press itself and must be
  // reported once, not twice.
  SGuiMouseEvent doubleClick = Mouse(48 + 10, 9 + 10, true, false, true);
  EXPECT_EQ(m_pWindow->OnMouseEvent(doubleClick), 1);
  EXPECT_EQ(m_Moves.size(), 1u);
}

TEST_F(ViewportWindowTest, ThePicturesAreRenderedAtMostEvery500Milliseconds) {
  m_pWindow->SetMap(m_pMap.get());
  m_Calls.calls.clear();
  struct SRow {
    DWORD tick;
    bool refresh;
  };
  // More than 500 ms have to pass since the last refresh, which SetMap made at tick 0. So 500 is
  // too early and 501 refreshes; counted from 501, 1001 is again exactly 500 and too early, and
  // 1002 refreshes. A second draw at 1002 renders nothing.
  const SRow rows[] = {{100, false}, {500, false}, {501, true}, {700, false}, {1001, false},
                       {1002, true}, {1002, false}, {5000, true}, {5001, false}};
  for (const SRow& row : rows) {
    g_dwTick = row.tick;
    const int before = m_Calls.Count("Terrain");
    DrawAlone(*m_pWindow);
    EXPECT_EQ(m_Calls.Count("Terrain") - before, row.refresh ? 1 : 0) << row.tick;
  }
  EXPECT_EQ(m_Calls.Count("Shading"), 3);
  EXPECT_EQ(m_Calls.Count("Fog"), 3);
  // The pictures are drawn in each of the nine passes, whether or not they were rendered anew.
  EXPECT_EQ(m_Calls.Count("DrawTerrain"), static_cast<int>(std::size(rows)));
  EXPECT_EQ(m_pWindow->GetLastRefresh(), 5000u);
}

TEST_F(ViewportWindowTest, OneDrawAsksForItsPartsInOrder) {
  m_pWindow->SetMap(m_pMap.get());
  m_Calls.calls.clear();
  m_Calls.hasLight = true;
  m_Calls.light = SViewportLight{0x00333333u, 0xFF7FFFFFu, 0xFF80FF80u};
  m_Calls.markers = true;
  // Game time and tick differ on purpose: the light has to be asked for with 4321, while the tick
  // of 2000 only makes the refresh due.
  m_Loop.gameTime = 4321;
  g_dwTick = 2000;
  DrawAlone(*m_pWindow);
  const std::vector<std::string> expected{
      "Terrain 192x192 0x1", "Shading 192x192 0x1000",    "Fog 0x1c83a",
      "Light 4321",          "DrawTerrain 48,9,231,192 lit 0xff7fffff shaded", "DrawFog 48,9,231,192",
      "Signals 0,0,64,64 48,9,231,192", "Markers 0xffff0000 48,9,231,192"};
  EXPECT_EQ(m_Calls.calls, expected);
  // Without light the plain picture, without marker points none.
  m_Calls.calls.clear();
  // The tick has not moved, so this draw renders no pictures. With no light the shading texture is
  // left out as well, hence no " shaded" in the expected call.
  m_Calls.hasLight = false;
  m_Calls.markers = false;
  DrawAlone(*m_pWindow);
  EXPECT_EQ(m_Calls.calls,
            (std::vector<std::string>{"Light 4321", "DrawTerrain 48,9,231,192 plain", "DrawFog 48,9,231,192",
                                      "Signals 0,0,64,64 48,9,231,192"}));
}

TEST_F(ViewportWindowTest, TheFogFlagsFollowTheFogOfWarSwitchAndTheMap) {
  struct SRow {
    const char* fogShader;
    DWORD mapFlags;
    const char* call;
  };
  // The rows differ in one bit, 0x4000. It is set only when the console variable is on and the map
  // does not hide the fog shader; the cave flag does not change it.
  const SRow rows[] = {{"1", 0, "Fog 0x1c83a"},
                       {"0", 0, "Fog 0x1883a"},
                       {"1", MAP_FLAG_HIDE_FOGSHADER, "Fog 0x1883a"},
                       {"1", MAP_FLAG_CAVE, "Fog 0x1c83a"}};
  for (const SRow& row : rows) {
    SetSilent("gfx_Fogshader", row.fogShader);
    m_pMap->m_dwFlags = row.mapFlags;
    m_Calls.calls.clear();
    m_pWindow->SetMap(m_pMap.get());
    // The fog is the last picture SetMap renders, so the last call is the one to look at.
    EXPECT_EQ(m_Calls.calls.back(), row.call) << row.fogShader << " " << row.mapFlags;
  }
  // Other tests expect 0x1c83a, which needs this variable on.
  SetSilent("gfx_Fogshader", "1");
}

TEST_F(ViewportWindowTest, ADisabledMinimapIsCoveredAndKeepsItsFog) {
  m_pWindow->SetMap(m_pMap.get());
  m_pWindow->SetDisabled(true);
  m_Calls.calls.clear();
  // 1000 ms after SetMap a refresh is due. It still renders the terrain, but leaves the fog
  // picture out while the window is disabled.
  g_dwTick = 1000;
  DrawAlone(*m_pWindow);
  EXPECT_EQ(m_Calls.Count("Terrain"), 1);
  EXPECT_EQ(m_Calls.Count("Fog"), 0);
  // The cover: control texture 0x13 over the minimap square, half seen.
  const auto covers = [] {
    std::vector<SQuad> found;
    for (const SQuad& quad : Quads()) {
      if (quad.colour == 0x80FFFFFFu) found.push_back(quad);
    }
    return found;
  };
  const std::vector<SQuad> cover = covers();
  ASSERT_EQ(cover.size(), 1u);
  EXPECT_EQ(cover[0].texture, IdOf(GuiGetControlTexture(0x13)));
  EXPECT_EQ(cover[0].dest, (SRect{48, 9, 231, 192}));
  m_pWindow->SetDisabled(false);
  DrawAlone(*m_pWindow);
  EXPECT_TRUE(covers().empty());
  // Enabling the window does not render the fog by itself. The last refresh was at 1000, so the
  // fog picture returns only with the next one due, at 2000.
  EXPECT_EQ(m_Calls.Count("Fog"), 0);
  g_dwTick = 2000;
  DrawAlone(*m_pWindow);
  EXPECT_EQ(m_Calls.Count("Fog"), 1);
}

TEST_F(ViewportWindowTest, TheLightOfTheEnvironmentAsColours) {
  struct SRow {
    float ambient[4];
    float diffuse[4];
    float direction[3];
    SViewportLight light;
  };
  // A channel is multiplied by 255, cut to a whole number and clamped: 0.2 gives 0x33, 0.5 gives
  // 0x7F, 2 gives 0xFF, -1 gives 0. Ambient keeps its own alpha, diffuse gets 0xFF, and a diffuse
  // of all zeros becomes white. A direction is negated around 0x80: -1 gives 0xFF, 0 gives 0x80, 1
  // gives 0x01.
  const SRow rows[] = {
      {{0.2f, 0.2f, 0.2f, 0.0f}, {0, 0, 0, 0}, {0, -1, 0}, {0x00333333u, 0xFFFFFFFFu, 0xFF80FF80u}},
      {{1, 1, 1, 1}, {0.5f, 1.0f, 2.0f, 1.0f}, {1, 0, -1}, {0xFFFFFFFFu, 0xFF7FFFFFu, 0xFF0180FFu}},
      {{-1, 0, 0, 0}, {0, 0, 0.2f, 0}, {0, 0, 0}, {0x00000000u, 0xFF000033u, 0xFF808080u}},
  };
  for (const SRow& row : rows) {
    EXPECT_EQ(ViewportLightFromEnvironment(row.ambient, row.diffuse, row.direction), row.light);
  }
}

TEST_F(ViewportWindowTest, MeasuresNestUnderTheGuiNode) {
  CMeasure root("Gui", nullptr, 0);
  m_pWindow->CreateMeasures(&root);
  ASSERT_NE(m_pWindow->GetPaintMeasure(), nullptr);
  ASSERT_NE(m_pWindow->GetRenderMeasure(), nullptr);
  // The root lives on this test's stack and the window lasts until TearDown, so the window drops
  // its measures while the root still exists.
  m_pWindow->CreateMeasures(nullptr);
  EXPECT_EQ(m_pWindow->GetPaintMeasure(), nullptr);
}

TEST_F(ViewportWindowTest, TheOutlineOfTheCameraOnTheMapTheViewShows) {
  m_Files.Put("gui\\other\\line.tga", gui_test::MakeTga(8, 2, [](int, int) { return 0xFFFFFFFFu; }));
  // The line texture is looked up when a window is made. The file has to be there first, so the
  // window from SetUp is replaced, and the new one needs the recorder set again.
  m_pWindow = std::make_unique<CViewportWindow>("Minimap");
  m_pWindow->SetMinimapCalls(&m_Calls);
  ASSERT_NE(m_pWindow->GetLineTexture(), nullptr);
  // The average of 2 and 10 is 6, the height given to GetGroundCorners below.
  m_pMap->m_fLowestHeight = 2.0f;
  m_pMap->m_fHighestHeight = 10.0f;
  m_pWindow->SetMap(m_pMap.get());
  auto view = std::make_unique<CShowingMapView>();
  view->SetMap(m_pMap.get(), false, false);
  ASSERT_EQ(view->GetShownMap(), m_pMap.get());
  ASSERT_NE(view->GetCamera(), nullptr);
  // A press on the minimap of the shown map asks for no other map.
  Listen();
  m_pWindow->OnMouseEvent(Button(60, 60, true, true));
  EXPECT_TRUE(g_ShowMapRequests.empty());
  m_Calls.calls.clear();
  m_Calls.markers = true;
  DrawAlone(*m_pWindow);
  // The tick is still 0, so no picture is rendered and the list starts with the light. The outline
  // comes after the fog and before the signals.
  const std::vector<std::string> expected{"Light 0", "DrawTerrain 48,9,231,192 plain", "DrawFog 48,9,231,192",
                                          "Outline 48,9,231,192 line", "Signals 0,0,64,64 48,9,231,192",
                                          "Markers 0xffff0000 48,9,231,192"};
  EXPECT_EQ(m_Calls.calls, expected);
  // The footprint on the plane at the map's average height, for the view's
  // rectangle.
  INT footprint[8] = {};
  const RECT viewport{0, 0, 1280, 1024};
  view->GetCamera()->GetGroundCorners(footprint, &viewport, 6.0f, 6.0f);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(m_Calls.corners[i], footprint[i]) << i;
  view.reset();
}

TEST_F(ViewportWindowTest, APressOnTheMinimapOfAnotherLevelAsksToShowIt) {
  CMap other(64, 64, nullptr);
  auto view = std::make_unique<CShowingMapView>();
  view->SetMap(m_pMap.get(), false, false);
  // The window is not handed the view, so the test first makes sure that this view is the one
  // behind the global pointer.
  ASSERT_EQ(g_pMapView, view.get());
  // This map lives on the test's stack while the window lasts until TearDown, so the window has to
  // be given another map or none before the test ends.
  m_pWindow->SetMap(&other);
  Listen();
  // Held or secondary: no request; the primary press: one, for its level.
  m_pWindow->OnMouseEvent(Button(60, 60, false, false, true, true));
  m_pWindow->OnMouseEvent(Button(60, 60, false, true));
  EXPECT_TRUE(g_ShowMapRequests.empty());
  m_pWindow->OnMouseEvent(Button(60, 60, true, true));
  EXPECT_EQ(g_ShowMapRequests, std::vector<CMap*>{&other});
  m_pWindow->OnMouseEvent(Button(60, 60, false, false));
  m_pWindow->SetMap(m_pMap.get());
  // The window now has the map that the view shows, so this press adds no request to the one
  // already recorded.
  m_pWindow->OnMouseEvent(Button(60, 60, true, true));
  EXPECT_EQ(g_ShowMapRequests.size(), 1u);
  m_pWindow->SetMap(nullptr);
  view.reset();
}

TEST_F(ViewportWindowTest, TheMapsOwnMinimapMakesThePicturesIntoTheTextures) {
  // The default calls: the map's minimap renders into the textures' corner.
  m_pWindow->SetMinimapCalls(nullptr);
  m_pMap->AllocGrids();
  // In half cells, so the view rectangle below is 5 to 59 cells both ways.
  m_pMap->m_PlayRect = {10, 10, 118, 118};
  m_pWindow->SetMap(m_pMap.get());
  W3Minimap& minimap = m_pMap->GetMinimap();
  EXPECT_EQ(minimap.GetWidth(), 192);
  EXPECT_EQ(minimap.GetHeight(), 192);
  EXPECT_EQ(minimap.GetViewRect(), (SMinimapRect{5, 5, 59, 59}));
  // The transform is the one the map computes for the draw rectangle.
  SMinimapProjection projection;
  // The same function with the same cells and pixels gives the same floats, which is why the
  // values are compared exactly.
  BuildMinimapProjection(m_pMap.get(), SMinimapRect{5, 5, 59, 59}, SMinimapRect{0, 0, 183, 183}, &projection);
  EXPECT_EQ(m_pWindow->GetTransform()[0][0], projection.Sx());
  EXPECT_EQ(m_pWindow->GetTransform()[3][1], projection.Oy());
  g_dwTick = 1000;
  DrawAlone(*m_pWindow);
  EXPECT_EQ(m_pWindow->GetLastRefresh(), 1000u);
  // Drawn: the terrain and the fog picture over the draw rectangle.
  int pictures = 0;
  for (const SQuad& quad : Quads()) {
    if (quad.dest == SRect{48, 9, 231, 192}) ++pictures;
  }
  EXPECT_EQ(pictures, 2);
}

}  // namespace
