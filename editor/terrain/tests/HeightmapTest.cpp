// The height tools on a real editor map: the formulas of Raise/lower,
// Level, Smooth and Camera height, their record blocks, strokes and the
// selection forms, undo and redo to the exact floats, the camera mode and
// a refused action.
#include "editor/terrain/Heightmap.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/tests/RefusingMemoryControl.h"
#include "editor/terrain/EdgeTurning.h"
#include "editor/terrain/VertexColour.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/tests/ToolSession.h"
#include "world/map/Map.h"

namespace {

// Plays mouse strokes and selection commands of the height tools on a real editor map and checks
// heights, undo blocks and labels. The terrain layer is the source of the heights and a rebuild
// derives each vertex's fHeight from it, whereas camera heights sit directly in fHeight2. Tests
// fill the layer, set weights in the view's selection or play a stroke, then read the map and the
// document's newest action. Snapshots of vertices, layer, cell flags and cell averages are
// compared byte by byte, so undo and redo must restore exact values. Tools and options are shared
// between tests, which is why the fixture resets them on both sides.
struct SMapState {
  std::vector<SMapVertex> vertices;
  std::vector<float> layer;
  std::vector<BYTE> cellFlags;
  std::vector<float> averages;
};

class HeightmapTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone, so it has to be checked
    // here before view is used.
    if (HasFatalFailure()) return;
    ResetBrushOptions();
    ResetHeightOptions();
    SetEditCameraHeight(false);
    ResetHeightRebuildCount();
    map = view->GetMap();
    ASSERT_NE(map, nullptr);
    layer = TerrainLayer(map);
    ASSERT_NE(layer, nullptr);
    selection = ViewVertexSelection(view);
    ASSERT_NE(selection, nullptr);
    // The answerer takes a plain function and a context pointer, so the lambda captures nothing
    // and gets the fixture through context. It keeps the text and returns answer, which lets a
    // test run on without waiting for a dialog.
    XxxSetMessageBoxAnswerer(
        [](void* context, HWND, LPCSTR text, LPCSTR, UINT) {
          static_cast<HeightmapTest*>(context)->boxes.emplace_back(text);
          return static_cast<HeightmapTest*>(context)->answer;
        },
        this);
  }
  void TearDown() override {
    // The right press cancels a stroke that a failed test may have left open. With raiseInverse
    // on, the same press can start a lowering stroke in the raise tool, and the release on the
    // next line ends it.
    for (CHeightToolBase* tool : Tools()) tool->OnRButtonDown(view, 0, 0, 0, true);
    TerrainRaiseTool().OnRButtonUp(view, 0, 0, 0, true);
    // selection is still null when SetUp stopped before fetching it.
    if (selection != nullptr) selection->Clear(true);
    ClearBrushWeights(view, true);
    // The answerer holds a pointer to this fixture, so it must be removed before the object goes
    // away.
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    ResetBrushOptions();
    ResetHeightOptions();
    SetEditCameraHeight(false);
    ToolSessionTest::TearDown();
  }
  static std::vector<CHeightToolBase*> Tools() {
    return {&TerrainRaiseTool(), &TerrainLevelTool(), &TerrainSmoothTool(), &CameraHeightTool()};
  }
  // Vertices outnumber cells by one along each side, so a row is m_iWidth + 1 long. With a width
  // of 64, (10, 10) is 10 + 10 * 65 = 660.
  std::size_t Index(LONG x, LONG y) const { return static_cast<std::size_t>(x + y * (map->m_iWidth + 1)); }
  // The terrain layer's value set and the shown heights rebuilt.
  void SetLayer(LONG x, LONG y, float value) {
    layer[Index(x, y)] = value;
    // Writing the layer alone would leave fHeight at its old value, and many tests read fHeight.
    static_cast<CEditorMap*>(map)->RebuildHeights(true, nullptr, nullptr);
  }
  // Copies the data instead of keeping pointers, so a snapshot stays valid while the map changes
  // under it.
  SMapState State() const {
    SMapState s;
    s.vertices.assign(map->m_pVertices, map->m_pVertices + map->m_dwVertexCount);
    s.layer.assign(layer, layer + map->m_dwVertexCount);
    // Cells stop one short of the vertices on both axes and are stored row by row, so cell i in a
    // failure message is at x = i % m_iWidth, y = i / m_iWidth.
    for (LONG y = 0; y < map->m_iHeight; ++y)
      for (LONG x = 0; x < map->m_iWidth; ++x) {
        s.cellFlags.push_back(map->GetCell(x, y)->ucFlags);
        s.averages.push_back(map->GetCellSummary(x, y)->fAvgHeight);
      }
    return s;
  }
  // The loops report the first difference with its values and stop, which keeps a broken undo from
  // printing thousands of lines. Comparing bytes is stricter than comparing floats: 0.0 and -0.0
  // count as different. Both snapshots must come from maps of the same size.
  static void ExpectSame(const SMapState& a, const SMapState& b) {
    ASSERT_EQ(a.vertices.size(), b.vertices.size());
    for (std::size_t i = 0; i < a.vertices.size(); ++i)
      if (std::memcmp(&a.vertices[i], &b.vertices[i], sizeof(SMapVertex)) != 0) {
        ADD_FAILURE() << "vertex " << i << " heights " << a.vertices[i].fHeight << " " << b.vertices[i].fHeight
                      << " camera " << a.vertices[i].fHeight2 << " " << b.vertices[i].fHeight2 << " colour "
                      << a.vertices[i].dwColor << " " << b.vertices[i].dwColor;
        break;
      }
    for (std::size_t i = 0; i < a.cellFlags.size(); ++i)
      if (a.cellFlags[i] != b.cellFlags[i]) {
        ADD_FAILURE() << "cell " << i << " flags " << int(a.cellFlags[i]) << " " << int(b.cellFlags[i]);
        break;
      }
    EXPECT_EQ(std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(SMapVertex)), 0);
    EXPECT_EQ(std::memcmp(a.layer.data(), b.layer.data(), a.layer.size() * sizeof(float)), 0);
    EXPECT_EQ(a.cellFlags, b.cellFlags);
    EXPECT_EQ(std::memcmp(a.averages.data(), b.averages.data(), a.averages.size() * sizeof(float)), 0);
  }
  // A stroke: press at the first point, moves over the others, release.
  void Stroke(CHeightToolBase& tool, const std::vector<POINT>& points) {
    // points must not be empty. A failed assertion here leaves this helper but not the calling
    // test, which goes on with its own checks. A single point makes a press and a release with no
    // move between.
    ASSERT_TRUE(tool.OnLButtonDown(view, points[0].x, points[0].y, kEditKeyLeftButton));
    for (std::size_t i = 1; i < points.size(); ++i)
      tool.OnMouseMove(view, points[i].x, points[i].y, 1, 0, kEditKeyLeftButton, true);
    tool.OnLButtonUp(view, points.back().x, points.back().y, 0, true);
  }
  // Some hills so that the diagonals and averages have something to show.
  void Hills() {
    // The engine is seeded anew in each call, so calling this again gives the same hills and a
    // failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> height(-2.0f, 2.0f);
    for (DWORD i = 0; i < map->m_dwVertexCount; ++i) layer[i] = height(random);
    static_cast<CEditorMap*>(map)->RebuildHeights(true, nullptr, nullptr);
    // The map as the editor leaves it after an edit: diagonals chosen,
    // cells and vertex colours computed.
    TurnMapEdges(*map, {0, 0, map->m_iWidth - 1, map->m_iHeight - 1}, nullptr);
    // Derived data has to be up to date before a snapshot is taken. Otherwise an undo that
    // recomputes cells and colours could differ from the snapshot although the heights match.
    map->RecalcCells(nullptr, nullptr);
    map->UpdateVertexColors(nullptr, nullptr);
  }

  // These three pointers are borrowed from the open document and its view. A test that opens
  // another scenario must fetch them again.
  CMap* map = nullptr;
  float* layer = nullptr;
  BrushWeightMap* selection = nullptr;
  std::vector<std::string> boxes;
  // Returned for message boxes; a test that needs a refusal sets IDNO.
  int answer = IDOK;
};

TEST_F(HeightmapTest, TheOptionsStartAtTheirDefaultsAndTheToolsSitInTheirRows) {
  const SHeightOptions& o = HeightOptions();
  EXPECT_EQ(o.raiseStep, 1);
  EXPECT_EQ(o.raiseInverse, 1);
  EXPECT_EQ(o.onceOnly, 0);
  EXPECT_FLOAT_EQ(o.raiseHeight, 0.6f);
  EXPECT_EQ(o.autoSetHeight, 0);
  EXPECT_FLOAT_EQ(o.levelHeight, 3.0f);
  EXPECT_EQ(o.smoothLevel, 0);
  EXPECT_EQ(o.cameraLevel, 50);
  EXPECT_EQ(o.enableDepth, 1);
  const struct {
    int button;
    CEditTool* tool;
  } rows[] = {{162, &TerrainRaiseTool()}, {176, &TerrainLevelTool()}, {172, &TerrainSmoothTool()},
              {165, &CameraHeightTool()}};
  for (const auto& row : rows) {
    EXPECT_EQ(FindTool(row.button), row.tool) << row.button;
    // One flag is masked out because the tools may differ in it; the remaining bits must be equal
    // for the four of them.
    EXPECT_EQ(row.tool->flags & ~kEditToolCellChangeMoves, 0x53011u) << row.button;
  }
}

TEST_F(HeightmapTest, LevelSetsTheTargetAtFullWeightAndMovesPartWayAtLess) {
  struct SRow {
    BYTE weight;
    float start, target, expected;
  };
  // The result is start + (target - start) * weight / 255. Weight 128 from 0 toward 3 gives about
  // 1.506, and weight 2 from 1 toward -1 gives about 0.984. The expected values are written as the
  // same float arithmetic because they are compared exactly.
  const SRow rows[] = {
      {255, 0.0f, 3.0f, 3.0f},
      {128, 0.0f, 3.0f, 3.0f * 128.0f / 255.0f},
      {2, 1.0f, -1.0f, 1.0f + (-2.0f) * 2.0f / 255.0f},
      {255, 7.5f, -15.0f, -15.0f},
      {1, 4.0f, 3.0f, 4.0f},  // recorded, never changed
  };
  for (const SRow& row : rows) {
    SetLayer(10, 10, row.start);
    // The selection persists between rows, so the old weight is removed before the new one is set.
    selection->Clear(true);
    selection->Set(10, 10, row.weight);
    HeightOptions().levelHeight = row.target;
    ASSERT_TRUE(TerrainLevelTool().LevelSelection(view));
    // Both the layer and the vertex are checked: the first shows the tool's write, the second
    // shows that the rebuild followed it.
    EXPECT_EQ(layer[Index(10, 10)], row.expected) << int(row.weight);
    EXPECT_EQ(map->GetVertex(10, 10)->fHeight, row.expected) << int(row.weight);
  }
  char label[80];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Terrain selection leveling");
}

TEST_F(HeightmapTest, TheHeightBlockHoldsTheFlagTheOldValuesInRowOrderAndTheEnd) {
  SetLayer(3, 2, 1.5f);
  SetLayer(1, 3, -0.25f);
  // The points are chosen so that row order matters: (3, 2) has the larger x but the smaller y,
  // and so comes first in the block.
  selection->Set(3, 2, 255);
  selection->Set(1, 3, 1);
  ASSERT_TRUE(TerrainRaiseTool().RaiseSelection(view));
  UndoAction* action = document->newestAction;
  ASSERT_NE(action, nullptr);
  // An action can hold blocks of several owners, such as one for turned diagonals, so the search
  // goes from the newest block back to the raise tool's own.
  UndoDataBlock* block = action->newestBlock;
  while (block != nullptr && block->owner != &TerrainRaiseTool()) block = block->older;
  ASSERT_NE(block, nullptr);
  // Eight bytes of header, eight for each of the two records and eight for the end mark make 32.
  ASSERT_EQ(block->dataSize, 16 + 8 * 2);
  // A record is x and y in two bytes each, then the old height as a float, low byte first: 1.5 is
  // 0x3FC00000, written 00 00 C0 3F. The end mark has 0xFFFF in the place of x.
  const BYTE expected[32] = {0, 0, 0, 0, 0, 0, 0, 0,                    // terrain values
                             3, 0, 2, 0, 0x00, 0x00, 0xC0, 0x3F,        // (3, 2) 1.5
                             1, 0, 3, 0, 0x00, 0x00, 0x80, 0xBE,        // (1, 3) -0.25
                             0xFF, 0xFF, 0, 0, 0, 0, 0, 0};             // the end
  EXPECT_EQ(std::memcmp(block->Data(), expected, sizeof(expected)), 0);
  // The full weight vertex rises from 1.5 by the default step of 0.6. The one with weight 1 is
  // recorded too but keeps its height.
  EXPECT_FLOAT_EQ(layer[Index(3, 2)], 2.1f);
  EXPECT_EQ(layer[Index(1, 3)], -0.25f);
}

TEST_F(HeightmapTest, RaiseAndLowerStopAtTheLimits) {
  struct SRow {
    float start, step, expected;
  };
  // 14.8 + 0.6 would be 15.4 and stops at 15; -14.8 with a step of -0.6 stops at -15. The last row
  // stays inside and gets its full step.
  const SRow rows[] = {{14.8f, 0.6f, 15.0f}, {15.0f, 0.6f, 15.0f}, {-14.8f, -0.6f, -15.0f}, {14.0f, 0.6f, 14.6f}};
  for (const SRow& row : rows) {
    SetLayer(20, 20, row.start);
    selection->Clear(true);
    selection->Set(20, 20, 255);
    HeightOptions().raiseHeight = row.step;
    // The call succeeds even for the row that starts at 15 and cannot rise further.
    ASSERT_TRUE(TerrainRaiseTool().RaiseSelection(view));
    EXPECT_FLOAT_EQ(map->GetVertex(20, 20)->fHeight, row.expected) << row.start;
  }
}

TEST_F(HeightmapTest, OnceOnlyLiftsFullWeightVerticesByTheStepHoweverOftenTheBrushPasses) {
  HeightOptions().onceOnly = 1;
  HeightOptions().raiseHeight = 0.6f;
  BrushOptions().terrainSize = 3;
  SetLayer(30, 30, 1.25f);
  const float start = map->GetVertex(30, 30)->fHeight;
  std::vector<POINT> points;
  // Going back and forth between two neighbouring points applies the brush again and again over
  // (30, 30) within one stroke.
  for (int pass = 0; pass < 10; ++pass) {
    points.push_back({30, 30});
    points.push_back({31, 30});
  }
  Stroke(TerrainRaiseTool(), points);
  // The comparison is exact, so the lift must amount to a single step from the height at the start
  // of the stroke: 1.25 + 0.6, without sums of smaller parts that could round differently.
  EXPECT_EQ(map->GetVertex(30, 30)->fHeight, start + 0.6f);
  // Without the option the same stroke keeps lifting.
  HeightOptions().onceOnly = 0;
  // This stroke starts at start + 0.6 and has to gain more than 2.4, over four full steps, so it
  // passes if repeated applications add up.
  Stroke(TerrainRaiseTool(), points);
  EXPECT_GT(map->GetVertex(30, 30)->fHeight, start + 3.0f);
}

TEST_F(HeightmapTest, TheRightButtonLowersWithTheInverseOptionAndCancelsWithout) {
  BrushOptions().terrainSize = 2;
  SetLayer(12, 12, 0.0f);
  CTerrainRaiseTool& tool = TerrainRaiseTool();
  const std::uint32_t actions = document->actionCount;
  // SetUp left raiseInverse at its default of 1, so the right press starts a stroke of its own
  // with the step negated.
  EXPECT_EQ(tool.OnRButtonDown(view, 12, 12, kEditKeyRightButton, true), kEditRightCapture);
  tool.OnRButtonUp(view, 12, 12, 0, true);
  // The press applies the brush once and the release adds nothing: 0 becomes -0.6.
  EXPECT_FLOAT_EQ(map->GetVertex(12, 12)->fHeight, -0.6f);
  EXPECT_EQ(document->actionCount, actions + 1);
  char label[80];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Terrain raising/lowering");

  HeightOptions().raiseInverse = 0;
  // Taken after the lowering stroke, because that stroke stays in place and the cancel below must
  // return to this state.
  const SMapState before = State();
  ASSERT_TRUE(tool.OnLButtonDown(view, 12, 12, kEditKeyLeftButton));
  EXPECT_GT(map->GetVertex(12, 12)->fHeight, -0.6f);
  // With the option off, a right press during a left stroke takes back what the stroke did and
  // tells the caller to release the left button.
  EXPECT_EQ(tool.OnRButtonDown(view, 12, 12, kEditKeyRightButton, true), kEditRightReleaseLeft);
  ExpectSame(State(), before);
  // The cancelled stroke leaves no action behind, so the count still includes just the lowering.
  EXPECT_EQ(document->actionCount, actions + 1);
}

TEST_F(HeightmapTest, SmoothLevelZeroIsOnePassAtAnEighthOfTheWeight) {
  EXPECT_EQ(SmoothPassCount(0), 1);
  // From level 1 up the count is 1 + 8 * (level - 1), so level 3 gives 17. Levels 0 and 1 both
  // make one pass, but level 0 uses an eighth of the weight.
  const int passes[6] = {1, 1, 9, 17, 25, 33};
  for (int level = 0; level <= 5; ++level) EXPECT_EQ(SmoothPassCount(level), passes[level]) << level;
  SetLayer(40, 40, 9.0f);
  selection->Set(40, 40, 255);
  ASSERT_TRUE(TerrainSmoothTool().SmoothSelection(view));
  // One vertex of the nine holds 9 and the rest hold 0, so the mean is 1.
  const float mean = 9.0f / 9.0f;
  // An eighth of 255 in whole numbers is 31, which leaves 224 for the old value: (31 + 2016) /
  // 255, about 8.03.
  EXPECT_EQ(layer[Index(40, 40)], (mean * 31.0f + 9.0f * 224.0f) / 255.0f);
  // The neighbours had no weight and keep 0.
  EXPECT_EQ(layer[Index(41, 40)], 0.0f);
  char label[80];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Terrain selection smoothing");
}

TEST_F(HeightmapTest, SmoothUsesTheValuesFromBeforeEachPassAndStaysInTheInputsRange) {
  Hills();
  float low = layer[0], high = layer[0];
  for (DWORD i = 0; i < map->m_dwVertexCount; ++i) {
    low = std::min(low, layer[i]);
    high = std::max(high, layer[i]);
  }
  // A copy of the field smoothed once by the definition, at full weight.
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  // Sums are read from model and results go to next. Writing into the field being read would feed
  // already smoothed neighbours into later sums.
  std::vector<float> model(layer, layer + map->m_dwVertexCount);
  std::vector<float> next = model;
  // The square lies away from the map's border, so the sums here cover nine vertices.
  for (LONG y = 10; y <= 20; ++y)
    for (LONG x = 10; x <= 20; ++x) {
      float sum = 0.0f;
      int n = 0;
      for (LONG ny = y - 1; ny <= y + 1; ++ny)
        for (LONG nx = x - 1; nx <= x + 1; ++nx) {
          sum += model[static_cast<std::size_t>(nx + ny * (w + 1))];
          ++n;
        }
      const float v = model[static_cast<std::size_t>(x + y * (w + 1))];
      // The factors 255 and 0 look redundant but are part of the arithmetic at full weight. The
      // result is compared bit by bit, and leaving them out could change the last bit.
      next[static_cast<std::size_t>(x + y * (w + 1))] = (sum / static_cast<float>(n) * 255.0f + v * 0.0f) / 255.0f;
    }
  for (LONG y = 10; y <= 20; ++y)
    for (LONG x = 10; x <= 20; ++x) selection->Set(x, y, 255);
  HeightOptions().smoothLevel = 1;
  ASSERT_TRUE(TerrainSmoothTool().SmoothSelection(view));
  // Compares the whole layer, so vertices outside the selected square must also be untouched.
  EXPECT_EQ(std::memcmp(next.data(), layer, next.size() * sizeof(float)), 0);
  // The highest level makes 33 passes, which gives a drift out of the range many chances to show.
  HeightOptions().smoothLevel = 5;
  selection->Clear(true);
  // The loops include h and w because these are vertices, not cells.
  for (LONG y = 0; y <= h; ++y)
    for (LONG x = 0; x <= w; ++x) selection->Set(x, y, 255);
  ASSERT_TRUE(TerrainSmoothTool().SmoothSelection(view));
  // A smoothed height is a weighted mix of old heights, so it cannot leave their range; no
  // tolerance is allowed.
  for (DWORD i = 0; i < map->m_dwVertexCount; ++i) {
    EXPECT_GE(layer[i], low);
    EXPECT_LE(layer[i], high);
  }
}

TEST(HeightSmoothField, AFieldWiderThan512SmoothsWithRowBuffersOfItsWidthPlusTwo) {
  const LONG width = 600, height = 600;
  std::vector<float> values(static_cast<std::size_t>((width + 1) * (height + 1)));
  // Values run from 0 to 6. Rows are 601 long, so below vertex 0 lie indexes 601 and 602 with
  // values 6 and 0; together with 0 and 1 they give the corner a mean of 7 / 4 = 1.75.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i % 7);
  std::vector<BYTE> weights(values.size(), 255);
  // Exactly width + 2 floats each: a write past them is a sanitizer error.
  std::vector<float> rowA(static_cast<std::size_t>(width + 2)), rowB(static_cast<std::size_t>(width + 2));
  // The caller supplies both row buffers, so their length is the caller's duty and has to follow
  // the width of the field.
  SmoothField(values.data(), width, height, {0, 0, width, height}, weights.data(), false, rowA.data(), rowB.data());
  for (float v : values) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 6.0f);
  }
  // The corner's mean of its four.
  EXPECT_FLOAT_EQ(values[0], (0.0f + 1.0f + static_cast<float>(601 % 7) + static_cast<float>(602 % 7)) / 4.0f);
}

// On the widest map the editor opens (512 cells), smoothing the whole map's
// heights and colours runs through its per-call row buffers (a write past
// them is a sanitizer error) and stays within the inputs.
TEST_F(HeightmapTest, SmoothingTheWholeWidestMapStaysInItsBuffersAndItsRange) {
  ASSERT_EQ(EditorNewScenario(512, 512, 0, 0, 0), XXX_OK);
  // The new scenario becomes the active document. The fixture's pointers still refer to the
  // previous one, so they are fetched again for this test and for TearDown.
  document = g_pActiveDocument;
  view = document->GetView();
  map = view->GetMap();
  ASSERT_EQ(map->m_iWidth, 512);
  layer = TerrainLayer(map);
  selection = ViewVertexSelection(view);
  ASSERT_NE(layer, nullptr);
  ASSERT_NE(selection, nullptr);
  for (DWORD i = 0; i < map->m_dwVertexCount; ++i) {
    // Heights run from 0 to 6 / 4 = 1.5 and blends are 20 or 80; these are the bounds checked at
    // the end.
    layer[i] = static_cast<float>(i % 7) / 4.0f;
    map->m_pVertexColors[i].ucBlend = static_cast<BYTE>((i % 3) == 0 ? 80 : 20);
  }
  static_cast<CEditorMap*>(map)->RebuildHeights(true, nullptr, nullptr);
  for (LONG y = 0; y <= 512; ++y)
    for (LONG x = 0; x <= 512; ++x) selection->Set(x, y, 255);
  HeightOptions().smoothLevel = 1;
  ASSERT_TRUE(TerrainSmoothTool().SmoothSelection(view));
  VertexColorOptions().smoothLevel = 0;
  ASSERT_TRUE(VertexColorSmoothTool().SmoothSelection(view));
  // Fatal checks stop at the first bad vertex instead of reporting up to 513 * 513 of them.
  for (DWORD i = 0; i < map->m_dwVertexCount; ++i) {
    ASSERT_GE(layer[i], 0.0f) << i;
    ASSERT_LE(layer[i], 1.5f) << i;
    ASSERT_GE(map->m_pVertexColors[i].ucBlend, 20) << i;
    ASSERT_LE(map->m_pVertexColors[i].ucBlend, 80) << i;
  }
  // The fixture's TearDown resets the brush and height options but not the vertex colour ones, so
  // this test puts those back itself.
  selection->Clear(true);
  ResetVertexColorOptions();
}

TEST_F(HeightmapTest, EachToolsStrokeUndoesAndRedoesToTheExactFloatsDiagonalsAndCells) {
  BrushOptions().terrainSize = 4;
  HeightOptions().levelHeight = 2.0f;
  HeightOptions().smoothLevel = 2;
  const std::vector<POINT> points = {{20, 20}, {21, 20}, {22, 21}, {23, 23}};
  // Hills() rewrites the whole layer, so the tools start from the same terrain whatever the one
  // before them left.
  for (CHeightToolBase* tool : Tools()) {
    Hills();
    // A camera height of 0.5 over uneven ground gives the camera tool a distance to close; the
    // snapshot must be taken after this.
    for (DWORD i = 0; i < map->m_dwVertexCount; ++i) map->m_pVertices[i].fHeight2 = 0.5f;
    const SMapState before = State();
    const std::uint32_t actions = document->actionCount;
    SCOPED_TRACE(tool->commandId);
    Stroke(*tool, points);
    // A press, three moves and a release make one action, so a single Undo takes back the whole
    // stroke.
    EXPECT_EQ(document->actionCount, actions + 1) << tool->commandId;
    const SMapState after = State();
    document->Undo();
    {
      SCOPED_TRACE("undo");
      ExpectSame(State(), before);
    }
    document->Redo();
    {
      SCOPED_TRACE("redo");
      ExpectSame(State(), after);
    }
    // The weights gathered by the brush must be gone after the stroke, or they would carry over
    // into the next one.
    EXPECT_EQ(CountBrushWeights(view, 0, nullptr), 0) << tool->commandId;
  }
}

TEST_F(HeightmapTest, ARingOnlyApplicationRecordsItsRingChangesNothingAndRebuildsNothing) {
  // Weight 1 marks a vertex that is recorded without being changed. Here the four selected
  // vertices have that weight.
  for (LONG x = 5; x <= 8; ++x) selection->Set(x, 5, 1);
  const SMapState before = State();
  const std::uint32_t actions = document->actionCount;
  // Setting up a map may count rebuilds too, so the counter starts from zero right before the
  // call.
  ResetHeightRebuildCount();
  ASSERT_TRUE(TerrainRaiseTool().RaiseSelection(view));
  EXPECT_FALSE(TerrainRaiseTool().Changed());
  // Nothing changed, so the costly rebuild is skipped although the action itself is kept.
  EXPECT_EQ(HeightRebuildCount(), 0);
  ExpectSame(State(), before);
  // The action keeps its one block of four records (no diagonals block).
  EXPECT_EQ(document->actionCount, actions + 1);
  ASSERT_NE(document->newestAction, nullptr);
  EXPECT_EQ(document->newestAction->blockCount, 1);
  EXPECT_EQ(document->newestAction->newestBlock->dataSize, 16 + 8 * 4);
}

TEST_F(HeightmapTest, CameraModeNeedsTheMapFlagAndAFlagChangeUntickesTheBox) {
  selection->Set(8, 8, 255);
  map->GetVertex(8, 8)->fHeight2 = 0.0f;
  // The box alone is not enough: while the map lacks the flag, the tool edits the terrain and the
  // label says so.
  SetEditCameraHeight(true);
  map->m_dwFlags &= ~MAP_FLAG_CAMERA_HEIGHTMAP;
  ASSERT_TRUE(TerrainRaiseTool().RaiseSelection(view));
  EXPECT_FLOAT_EQ(layer[Index(8, 8)], 0.6f);
  EXPECT_EQ(map->GetVertex(8, 8)->fHeight2, 0.0f);
  char label[80];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Terrain selection raising/lowering");

  map->m_dwFlags |= MAP_FLAG_CAMERA_HEIGHTMAP;
  // The same call with the flag set moves fHeight2 from 0 to 0.6 and leaves the layer at the 0.6
  // it got before.
  ASSERT_TRUE(TerrainRaiseTool().RaiseSelection(view));
  EXPECT_FLOAT_EQ(layer[Index(8, 8)], 0.6f);
  EXPECT_FLOAT_EQ(map->GetVertex(8, 8)->fHeight2, 0.6f);
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Camera heightmap selection raising/lowering");
  document->Undo();
  EXPECT_EQ(map->GetVertex(8, 8)->fHeight2, 0.0f);

  // While the flag is set the box stays ticked; once it is cleared, the next update turns the mode
  // off.
  CCameraHeightTool::UpdatePaletteState(view);
  EXPECT_TRUE(IsEditCameraHeightOn());
  map->m_dwFlags &= ~MAP_FLAG_CAMERA_HEIGHTMAP;
  CCameraHeightTool::UpdatePaletteState(view);
  EXPECT_FALSE(IsEditCameraHeightOn());
  EXPECT_FALSE(IsCameraHeightEditing(map));
}

TEST_F(HeightmapTest, CameraHeightPullsTheCameraTowardTheGroundByItsLevelAndResets) {
  SetLayer(9, 9, 4.0f);
  // Camera heights are set before the second SetLayer, whose rebuild must leave fHeight2 alone for
  // the results below to hold.
  map->GetVertex(9, 9)->fHeight2 = 0.0f;
  map->GetVertex(10, 9)->fHeight2 = 0.0f;
  SetLayer(10, 9, 4.0f);
  selection->Set(9, 9, 255);
  selection->Set(10, 9, 51);
  HeightOptions().cameraLevel = 50;
  ASSERT_TRUE(CameraHeightTool().ModifySelection(view));
  // The camera moves by weight / 255 * level / 100 of its distance to the ground. Full weight at
  // level 50 closes half of 4, giving 2; weight 51 is a fifth, giving 0.4.
  EXPECT_FLOAT_EQ(map->GetVertex(9, 9)->fHeight2, 2.0f);
  EXPECT_FLOAT_EQ(map->GetVertex(10, 9)->fHeight2, (51.0f / 255.0f) * 0.5f * 4.0f);
  // The terrain is left alone; the block has no header.
  EXPECT_EQ(layer[Index(9, 9)], 4.0f);
  // Two records and the end mark make 24 bytes, against 32 for a terrain block with as many
  // records.
  EXPECT_EQ(document->newestAction->newestBlock->dataSize, 8 + 8 * 2);
  ASSERT_TRUE(CameraHeightTool().ResetCamera(view));
  EXPECT_EQ(map->GetVertex(9, 9)->fHeight2, map->GetVertex(9, 9)->fHeight);
  // The reset ignores the selection and records the whole map, one entry per vertex.
  EXPECT_EQ(document->newestAction->newestBlock->dataSize, static_cast<std::int32_t>(8 + 8 * map->m_dwVertexCount));
  char label[80];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Camera to terrain height: reset height");
  document->Undo();
  // Undo takes back the reset alone, so the height returns to the 2.0 of the earlier edit and not
  // to 0.
  EXPECT_FLOAT_EQ(map->GetVertex(9, 9)->fHeight2, 2.0f);
}

TEST_F(HeightmapTest, ARefusedActionStartsNoStrokeAndChangesNothing) {
  CMemoryControl* saved = g_pMemoryControl;
  auto control = std::make_unique<CRefusingMemoryControl>(saved);
  // The wrapper gets the real control to pass requests on to, and is told to refuse just around
  // the press, so the rest of the test is served as usual.
  g_pMemoryControl = control.get();
  answer = IDNO;
  const SMapState before = State();
  const std::uint32_t actions = document->actionCount;
  for (CHeightToolBase* tool : Tools()) {
    control->failing = true;
    const bool started = tool->OnLButtonDown(view, 15, 15, kEditKeyLeftButton);
    control->failing = false;
    EXPECT_FALSE(started) << tool->commandId;
    EXPECT_EQ(tool->leftBusy, 0) << tool->commandId;
    // The button still comes up after a refused press, and that release must not finish a stroke
    // that was never started.
    tool->OnLButtonUp(view, 15, 15, 0, true);
  }
  // Must run before control is destroyed at the end of the test, or the global would point to a
  // dead object. For that reason the checks above are not fatal ones, which would return early.
  g_pMemoryControl = saved;
  ExpectSame(State(), before);
  EXPECT_EQ(document->actionCount, actions);
  EXPECT_FALSE(document->IsRecordingUndo());
}

TEST_F(HeightmapTest, APressOffTheMapOpensNoAction) {
  const std::uint32_t actions = document->actionCount;
  for (CHeightToolBase* tool : Tools()) {
    // Vertices run from 0 to the map's width and height inclusive, so the points lie before the
    // first vertex or past the last one on a side.
    for (POINT p : {POINT{-1, -1}, POINT{65, 3}, POINT{3, 65}}) {
      // The press is accepted although no action opens, unlike a refused action, where the press
      // returns false. The release must then leave the tool idle.
      EXPECT_TRUE(tool->OnLButtonDown(view, p.x, p.y, kEditKeyLeftButton));
      EXPECT_FALSE(document->IsRecordingUndo());
      tool->OnLButtonUp(view, p.x, p.y, 0, true);
      EXPECT_EQ(tool->leftBusy, 0);
    }
  }
  EXPECT_EQ(document->actionCount, actions);
}

}  // namespace
