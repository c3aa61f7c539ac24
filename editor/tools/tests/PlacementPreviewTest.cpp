// The view's placement preview of an entity type: its cells marked green
// where the type may stand and red elsewhere, its model tinted green, or
// red and translucent, and the answer whether it may be placed; and the
// unit placing tool drawing it under the cursor with a brush of size 1.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/terrain/Texturing.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/UnitPlacing.h"
#include "editor/tools/tests/DrawnCellQuads.h"
#include "editor/tools/tests/ToolSession.h"
#include "engine/device/W3DebugShape.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3Object.h"
#include "engine/texture/W3Texture.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/WorldRenderer.h"
#include "gamedata/entities/EntityType.h"
#include "platform/d3d9/D3D9Null.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/shapes/GridShape.h"

namespace {

// Draws placement previews inside a captured frame and judges them by the calls the null Direct3D
// device recorded. The base fixture finds a type of player 1 and a cell in view; the derived one
// hooks an observer onto that type's model to read the colours and matrix in force while it draws.
// Setup runs base first and stops after a fatal failure, teardown goes the opposite way. Entity
// types, tools and brush options are shared with code outside the fixtures, so changes to them are
// put back.
class PlacementPreviewTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ResetBrushOptions();
    grid = EditorMapGrid(view->GetMap(), true);
    ASSERT_NE(grid, nullptr);
    // Takes the first type that fits. An object of 0 means none found: it keeps the loop going and
    // fails the assertion after it.
    for (WORD i = 3; i <= g_wEntityTypeCount && object == 0; ++i) {
      const SEntityType* type = GetEditorPlayerEntityType(1, i);
      if (type != nullptr && type->cType == 3 && type->cTerrainIndex == 0 &&
          (type->dwFlags & (kTypeFlagNotEdited | kTypeFlagCliffPiece | kTypeFlagMarker)) == 0)
        object = i;
    }
    ASSERT_NE(object, 0);
    // Entries 0 and 2 bound x, 1 and 3 bound y. The middle is held to 6..56, clear of the map's
    // border where placing is refused: a range of 0 to 20 gives 10, one of 0 to 8 gives 4 and is
    // raised to 6.
    const LONG* v = view->VisibleRange();
    cx = std::clamp<LONG>((v[0] + v[2]) / 2, 6, 56);
    cy = std::clamp<LONG>((v[1] + v[3]) / 2, 6, 56);
  }
  void TearDown() override {
    ResetBrushOptions();
    ToolSessionTest::TearDown();
  }
  std::vector<SXxxD3DDraw> DrawsOf(const std::function<void()>& draw) { return DrawsInFrame(draw); }
  using SQuad = SDrawnCellQuad;
  std::vector<SQuad> CellQuads(const std::vector<SXxxD3DDraw>& draws) { return DrawnCellQuads(view, draws); }

  DimensionGrid* grid = nullptr;
  WORD object = 0;
  LONG cx = 0, cy = 0;
};

// Writes down the colours an object draws with.
class CColourObserver final : public IW3DrawObserver {
 public:
  void OnNodeMatrix(int, const SW3NodeTrack&, D3DXMATRIX*, LONG) override {}
  bool OnMesh(LONG, const CW3Mesh&) override { return true; }
  void OnMeshDone(LONG, const CW3Mesh&) override {}
  // Copies the colours when the draw begins, because the preview gives the model its own back
  // before it returns. Without colours the copy keeps its older content, so hadColours has to be
  // looked at first.
  void OnBegin(CW3Object* object) override {
    ++draws;
    const SW3ObjectColors* own = object->GetColors();
    if (own != nullptr) colours = *own;
    hadColours = own != nullptr;
  }
  void OnFrame(LONG) override {}
  void OnWorldMatrix(const D3DMATRIX& matrix) override { world = matrix; }

  int draws = 0;
  bool hadColours = false;
  SW3ObjectColors colours{};
  D3DMATRIX world{};
};

class PlacementModelTest : public PlacementPreviewTest {
 protected:
  void SetUp() override {
    PlacementPreviewTest::SetUp();
    if (HasFatalFailure()) return;
    const SEntityType* type = GetEditorPlayerEntityType(1, object);
    const CW3ObjectInstance* instance = type != nullptr ? type->vsDefault.GetItem(0) : nullptr;
    model = instance != nullptr ? instance->pObject : nullptr;
    ASSERT_NE(model, nullptr);
    // Null for a model without colours of its own. The expected base is then white diffuse and
    // ambient, while specular stays zero, which a tint cannot change.
    own = model->GetColors();
    if (own != nullptr) base = *own;
    else
      for (int i = 0; i < 4; ++i) base.afDiffuse[i] = base.afAmbient[i] = 1.0f;
    model->SetObserver(&observer);
  }
  // The observer is a member of this fixture, so the model has to let go of it before the fixture
  // is destroyed. TearDown also runs after a failed SetUp, hence the null test.
  void TearDown() override {
    if (model != nullptr) model->SetObserver(nullptr);
    PlacementPreviewTest::TearDown();
  }
  // The factors multiply the base colours without a cap at 1: a green of 0.8 raised by 1.6 is
  // expected as 1.28. Alpha is compared as given, not multiplied.
  void ExpectTint(float r, float g, float b, float alpha) {
    ASSERT_TRUE(observer.hadColours);
    const float f[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(observer.colours.afDiffuse[i], base.afDiffuse[i] * f[i]) << i;
      EXPECT_FLOAT_EQ(observer.colours.afAmbient[i], base.afAmbient[i] * f[i]) << i;
      EXPECT_FLOAT_EQ(observer.colours.afSpecular[i], base.afSpecular[i] * f[i]) << i;
    }
    EXPECT_FLOAT_EQ(observer.colours.afDiffuse[3], alpha);
  }

  CW3Object* model = nullptr;
  const SW3ObjectColors* own = nullptr;
  SW3ObjectColors base{};
  CColourObserver observer;
};

TEST_F(PlacementModelTest, AFreeCellIsGreenAndTheModelDrawsOpaqueWithGreenRaised) {
  bool allowed = false;
  const std::vector<SXxxD3DDraw> draws =
      DrawsOf([&] { allowed = view->DrawEntityPlacement(float(cx), float(cy), object, 1, 0, 0.0f); });
  EXPECT_TRUE(allowed);
  const std::vector<SQuad> quads = CellQuads(draws);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].x, cx);
  EXPECT_EQ(quads[0].y, cy);
  // A faint green, with an alpha of 0x30 or 48 of 255, whereas the red of a refused cell has the
  // full 0xFF.
  EXPECT_EQ(quads[0].colour, 0x3000FF00u);
  EXPECT_GT(observer.draws, 0);
  ExpectTint(0.5f, 1.6f, 0.5f, 1.0f);
  // At the footprint's centre, z negated.
  EXPECT_FLOAT_EQ(observer.world._41, float(cx) + 0.5f);
  EXPECT_FLOAT_EQ(observer.world._43, -(float(cy) + 0.5f));
  // The model's own colours are back afterwards.
  EXPECT_EQ(model->GetColors(), own);
}

TEST_F(PlacementModelTest, AnOccupiedCellIsRedAndTheModelTranslucentWithRedRaised) {
  ASSERT_NE(EditorCreateEntity(grid, object, float(cx), float(cy), 0.0f, true, 0.0f, 1, 0, 0, nullptr), nullptr);
  bool allowed = true;
  const std::vector<SXxxD3DDraw> draws =
      DrawsOf([&] { allowed = view->DrawEntityPlacement(float(cx), float(cy), object, 1, 0, 0.0f); });
  EXPECT_FALSE(allowed);
  const std::vector<SQuad> quads = CellQuads(draws);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].colour, 0xFFFF0000u);
  EXPECT_GT(observer.draws, 0);
  ExpectTint(1.6f, 0.5f, 0.5f, 0.4f);
  EXPECT_EQ(model->GetColors(), own);
  // The cell beside it is free again.
  EXPECT_TRUE(view->DrawEntityPlacement(float(cx + 1), float(cy), object, 1, 0, 0.0f));
}

TEST_F(PlacementModelTest, AtTheMapsBorderTheCellsAreRedAndTheModelTranslucent) {
  // The camera over the map's left edge, so that its first columns show.
  view->Camera().SetGroundPosition(4.0f, 32.0f);
  // The visible range is read after this update and one rendered frame, so that it belongs to the
  // moved camera; the assertion below confirms that column 1 is in it.
  view->UpdateViewport();
  ASSERT_EQ(view->Render(true), XXX_OK);
  const LONG* v = view->VisibleRange();
  ASSERT_LE(v[0], 1);
  // Keeps away from the top and bottom borders, which leaves the left one as the reason for the
  // refusal. Column 1 itself lies on the map.
  const LONG row = std::clamp<LONG>((v[1] + v[3]) / 2, 4, 60);
  bool allowed = true;
  const std::vector<SXxxD3DDraw> draws =
      DrawsOf([&] { allowed = view->DrawEntityPlacement(1.0f, float(row), object, 1, 0, 0.0f); });
  EXPECT_FALSE(allowed);
  const std::vector<SQuad> quads = CellQuads(draws);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0].x, 1);
  EXPECT_EQ(quads[0].colour, 0xFFFF0000u);
  ExpectTint(1.6f, 0.5f, 0.5f, 0.4f);
}

TEST_F(PlacementPreviewTest, OffTheMapNothingIsDrawnAndThePlacementRefused) {
  // One case just past each side of a map of 64 by 64 cells. Cut to an integer, -0.5 and -0.01
  // would both become cell 0 and pass for inside.
  const struct {
    float x, z;
  } cases[] = {{-0.5f, 10.0f}, {10.0f, -0.01f}, {64.0f, 10.0f}, {10.0f, 64.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    bool allowed = true;
    EXPECT_TRUE(DrawsOf([&] { allowed = view->DrawEntityPlacement(c.x, c.z, object, 1, 0, 0.0f); }).empty());
    EXPECT_FALSE(allowed);
  }
  // The last cell inside is drawn.
  EXPECT_FALSE(DrawsOf([&] { view->DrawEntityPlacement(63.9f, 10.0f, object, -1, 0, 0.0f); }).empty());
}

TEST_F(PlacementModelTest, ThePlacingToolDrawsThePreviewUnderTheCursorWithBrushSizeOne) {
  CUnitPlacingTool tool;
  // Select takes the type's index plus one, since 0 means no selection.
  tool.Select(view, static_cast<DWORD>(object) + 1);
  ASSERT_TRUE(tool.Selection().HasType());
  BrushOptions().entitySize = 1;
  UnitPlacingOptions().alignment = kAlignToSquares;
  POINT cursor{320, 240};
  LONG x = -1, y = -1;
  ASSERT_TRUE(view->PickSquare(cursor.x, cursor.y, &x, &y));
  // The cursor is placed before the frame because its position decides whether the tool draws:
  // further down the same point is passed with the cursor moved away, and nothing appears.
  PutCursor(cursor.x, cursor.y);
  const std::vector<SXxxD3DDraw> draws = DrawsOf([&] { tool.GetStatusTextEx(view, &cursor, x, y); });
  EXPECT_GT(observer.draws, 0);
  const std::vector<SQuad> quads = CellQuads(draws);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_LE(std::abs(quads[0].x - x), 1);
  EXPECT_LE(std::abs(quads[0].y - y), 1);
  // Not while the cursor is off the view.
  PutCursor(-40, -40);
  observer.draws = 0;
  EXPECT_TRUE(CellQuads(DrawsOf([&] { tool.GetStatusTextEx(view, &cursor, x, y); })).empty());
  EXPECT_EQ(observer.draws, 0);
  UnitPlacingOptions() = SUnitPlacingOptions{};
}

TEST_F(PlacementPreviewTest, ATypeWithoutAModelShowsTheMarkerOfItsFootprintsKindInGreenOrRed) {
  SEntityType* type = GetEditorPlayerEntityType(1, object);
  ASSERT_NE(type, nullptr);
  // The items are copied before they are cleared and put back at the end, as the type is shared.
  // With no item there is no model to draw.
  const auto kept = type->vsDefault.items;
  type->vsDefault.items.clear();
  CW3DebugShape* box = view->GetRenderer()->GetMarkerShape(GRIDSHAPE_SQUARE);
  ASSERT_NE(box, nullptr);
  const DWORD buffer = XxxD3DNullObjectId(box->GetVertexBuffer());
  // The marker's draws and the colours they were given.
  auto markerColours = [&](float x, float z, bool expected) {
    std::vector<DWORD> colours;
    bool allowed = !expected;
    const std::vector<SXxxD3DDraw> draws =
        DrawsOf([&] { allowed = view->DrawEntityPlacement(x, z, object, 1, 0, 0.0f); });
    EXPECT_EQ(allowed, expected);
    int n = 0;
    for (const SXxxD3DDraw& draw : draws) n += draw.stream0 == buffer ? 1 : 0;
    EXPECT_EQ(n, 1);
    // Gathers the non-zero texture factors of the frame. The callers compare whole vectors, so a
    // second colour would fail too.
    for (const SXxxD3DCall& call : XxxD3DNullCallsOf("IDirect3DDevice9::SetRenderState"))
      if (call.args.size() == 2 && call.args[0] == D3DRS_TEXTUREFACTOR && call.args[1] != 0)
        colours.push_back(call.args[1]);
    return colours;
  };
  EXPECT_EQ(markerColours(float(cx), float(cy), true), std::vector<DWORD>{0xFF00FF00u});
  EXPECT_NE(EditorCreateEntity(grid, object, float(cx), float(cy), 0.0f, true, 0.0f, 1, 0, 0, nullptr), nullptr);
  EXPECT_EQ(markerColours(float(cx), float(cy), false), std::vector<DWORD>{0xFFFF0000u});
  type->vsDefault.items = kept;
}

// The minimap's preview square shows what the tools chose: the terrain
// tool's texture as one quad over the square, the entity tool's model at
// the origin under one directional light; with nothing chosen only the
// cleared square.
TEST_F(PlacementModelTest, TheMinimapPreviewsTheTerrainToolsTextureAndTheEntityToolsModel) {
  CMinimapWnd& minimap = EditorMinimap();
  ASSERT_NE(minimap.m_pPreview, nullptr);
  CTerrainTexturingTool& texturing = TerrainTexturingTool();
  CUnitPlacingTool& placing = UnitPlacingTool();
  // Puts the tools and the preview mode back when the test body ends, also when an assertion
  // returns early. This happens before TearDown, while the view still exists.
  struct SRestore {
    CTerrainTexturingTool& texturing;
    CUnitPlacingTool& placing;
    CEditorView* view;
    int terrain;
    ~SRestore() {
      EditorMinimap().SetPreviewMode(0, false);
      texturing.SetTerrainIndex(terrain);
      placing.Select(view, 0);
    }
  } restore{texturing, placing, view, texturing.TerrainIndex()};
  // The mode is set before the recorded calls are cleared, so the draws returned are those of
  // DrawPreview alone.
  auto preview = [&](int mode) {
    minimap.SetPreviewMode(mode, false);
    XxxD3DNullClearCalls();
    observer.draws = 0;
    minimap.DrawPreview(true);
    return XxxD3DNullDraws();
  };

  texturing.SetTerrainIndex(0);
  ASSERT_NE(texturing.ChosenTexture(), nullptr);
  CW3Texture* ground = view->GroundTexture(texturing.ChosenTexture());
  ASSERT_NE(ground, nullptr);
  std::vector<SXxxD3DDraw> draws = preview(1);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].textures[0], XxxD3DNullObjectId(ground->GetD3DTexture(0)));
  EXPECT_EQ(draws[0].primitiveCount, 2u);
  EXPECT_EQ(observer.draws, 0);
  texturing.SetTerrainIndex(-1);
  EXPECT_TRUE(preview(1).empty());

  // The expected model came from player 1's type, so the view is switched to that player before
  // the tool is asked for its model.
  view->Settings().player = 1;
  placing.Select(view, static_cast<DWORD>(object) + 1);
  ASSERT_EQ(placing.ChosenModel(view), model);
  draws = preview(2);
  EXPECT_FALSE(draws.empty());
  EXPECT_GT(observer.draws, 0);
  // At the origin, unscaled.
  EXPECT_FLOAT_EQ(observer.world._11, 1.0f);
  EXPECT_FLOAT_EQ(observer.world._41, 0.0f);
  EXPECT_FLOAT_EQ(observer.world._43, 0.0f);
  bool lit = false;
  for (const SXxxD3DCall& call : XxxD3DNullCallsOf("IDirect3DDevice9::LightEnable"))
    lit = lit || (call.args.size() >= 2 && call.args[0] == 0 && call.args[1] != 0);
  EXPECT_TRUE(lit);
  placing.Select(view, 0);
  EXPECT_EQ(placing.ChosenModel(view), nullptr);
  EXPECT_TRUE(preview(2).empty());
  EXPECT_EQ(observer.draws, 0);
}

}  // namespace
