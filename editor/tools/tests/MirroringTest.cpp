// Mirroring: the upper half copied onto the lower one, a triangle turned
// into its neighbour, the layers of the group respected, the sheet's pages
// and words, one undo step that undo and redo swap, and nothing at all
// when the copy comes back empty.
#include "editor/tools/Mirroring.h"

#include <gtest/gtest.h>

#include <vector>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/tools/tests/SnapshotSession.h"
#include "world/terrain/Terrain.h"

namespace {

// The sheet scripted: the page and word it answers, the flag it was shown
// with.
class CScriptedMirrorSheet final : public IMirrorSheet {
 public:
  // Notes what the caller passed in and hands back the prepared answer without opening a window.
  // Page and word are written even when ok is false, so a caller that ignored the result would be
  // caught.
  bool Run(bool squareMap, std::uint32_t normal, std::uint32_t triangle, std::uint32_t rectangle, EMirrorPage* page,
           std::uint32_t* word) override {
    ++shown;
    square = squareMap;
    words[0] = normal;
    words[1] = triangle;
    words[2] = rectangle;
    *page = answerPage;
    *word = answerWord;
    return ok;
  }
  int shown = 0;
  bool square = false;
  std::uint32_t words[3] = {};
  // False plays Cancel.
  bool ok = true;
  EMirrorPage answerPage = EMirrorPage::Normal;
  std::uint32_t answerWord = 0;
};

class MirroringTest : public SnapshotSessionTest {
 protected:
  void SetUp() override {
    SnapshotSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ResetMirrorOptions();
    // The tools keep a pointer to this fixture's member, so TearDown has to take it back before
    // the fixture is destroyed.
    SetMirrorSheet(&sheet);
  }
  void TearDown() override {
    SetMirrorSheet(nullptr);
    ResetMirrorOptions();
    SnapshotSessionTest::TearDown();
  }
  // The remainder binds as (y * 7) % 11. For x 10 and y 5 that is (30 + 2) * 0.125 = 4. Multiples
  // of an eighth are exact in a float, and neighbouring rows differ, so a row copied one off is
  // noticed.
  static float Pattern(LONG x, LONG y) { return static_cast<float>(x * 3 + y * 7 % 11) * 0.125f; }
  // The cells of the triangle's squares (the mirroring's own layout).
  std::vector<BYTE> Triangle(int index) const {
    // Marks a w by w grid of cells, so it fits square maps only. Index 0 is the triangle on the
    // top edge, 1 the right, 2 the bottom and 3 the left.
    const LONG w = W();
    std::vector<BYTE> cells(static_cast<std::size_t>(w * w), 0);
    auto square = [&](LONG x, LONG y) {
      for (LONG dy = 0; dy < 2; ++dy)
        for (LONG dx = 0; dx < 2; ++dx) cells[static_cast<std::size_t>(x + dx + (y + dy) * w)] = 1;
    };
    for (LONG e = 0; e < w / 4; ++e)
      for (LONG k = 0; k <= e; ++k)
        for (LONG line : {1 + 2 * e, w - 3 - 2 * e}) {
          if (index == 0) square(line, 1 + 2 * k);
          if (index == 1) square(w - 3 - 2 * k, line);
          if (index == 2) square(line, w - 3 - 2 * k);
          if (index == 3) square(1 + 2 * k, line);
        }
    return cells;
  }
  // Switches on the one option whose address is passed and switches off the other layer options.
  // Entries with layer 0 are left as they are.
  void OnlyLayer(bool* option) {
    for (const SGeneralSelectionOption& entry : g_GeneralSelectionOptions)
      if (entry.layer != 0) *entry.option = entry.option == option;
  }

  CScriptedMirrorSheet sheet;
};

TEST_F(MirroringTest, TheUpperPairWithHorizontalCopiesTheUpperHalfOntoTheLower) {
  // Heights belong to grid points, so a row has W() + 1 of them and x runs up to W() inclusive.
  for (LONG y = 0; y <= 30; ++y)
    for (LONG x = 0; x <= W(); ++x) Height(x, y) = Pattern(x, y);
  Pass(10, 5) = 8;
  ASSERT_NE(Place(unit, 20.5f, 10.5f), nullptr);
  Settle();
  const int entities = EntityCount();
  const std::uint32_t undo = document->undoCount;
  // Taken after the map has been prepared, so undo is compared with the state just before the
  // mirroring and not with the empty map.
  const std::unique_ptr<CMapSnapshot> before = Now();
  ASSERT_TRUE(NormalMirroring(view, kMirrorUpperLeft | kMirrorUpperRight | kMirrorHorizontal));
  EXPECT_EQ(undo + 1, document->undoCount);
  // Compares interior points only; the columns 0 and W() and the row 0 are left out.
  for (LONG y = 1; y <= 30; ++y)
    for (LONG x = 1; x < W(); ++x) {
      ASSERT_FLOAT_EQ(Pattern(x, y), Height(x, y)) << "the source stays: " << x << ", " << y;
      // Point rows flip as y to H() - y, cell rows as y to H() - 1 - y. For a height of 64, point
      // row 5 lands on 59, but cell row 5 lands on 58.
      ASSERT_FLOAT_EQ(Pattern(x, y), Height(x, H() - y)) << x << ", " << y;
    }
  EXPECT_EQ(8, Pass(10, 5));
  EXPECT_EQ(8, Pass(10, H() - 6)) << "cell rows flip about the middle line";
  // The unit stands at y 10.5 in the upper half, so it gets exactly one copy below.
  EXPECT_EQ(entities + 1, EntityCount());
  const std::unique_ptr<CMapSnapshot> after = Now();

  // Undo, redo and undo again: the last step shows that redo left the entry able to undo once
  // more.
  document->Undo();
  EXPECT_TRUE(before->Equals(*Now()));
  document->Redo();
  EXPECT_TRUE(after->Equals(*Now()));
  document->Undo();
  EXPECT_TRUE(before->Equals(*Now()));
}

TEST_F(MirroringTest, OneTriangleTurnedRightFillsTheNextTriangle) {
  // Both masks come from the test's own layout, so the result is checked cell by cell against an
  // independent description of the triangles.
  const std::vector<BYTE> upper = Triangle(0), right = Triangle(1);
  for (LONG y = 0; y < H(); ++y)
    for (LONG x = 0; x < W(); ++x)
      if (upper[static_cast<std::size_t>(x + y * W())] != 0) Pass(x, y) = 16;
  ASSERT_TRUE(TriangleMirroring(view, kTriangleUpper | kTriangleRotateRight));
  int filled = 0;
  for (LONG y = 0; y < H(); ++y)
    for (LONG x = 0; x < W(); ++x) {
      const std::size_t at = static_cast<std::size_t>(x + y * W());
      // A cell of the right triangle must have the value, and a cell in neither triangle must
      // still be 0. Cells of the source triangle are not checked.
      if (right[at] != 0) {
        EXPECT_EQ(16, Pass(x, y)) << x << ", " << y;
        ++filled;
      } else if (upper[at] == 0) {
        EXPECT_EQ(0, Pass(x, y)) << "outside both triangles: " << x << ", " << y;
      }
    }
  // Guards against an empty mask, with which the loop above would pass without comparing a single
  // filled cell.
  EXPECT_GT(filled, 0);
}

TEST_F(MirroringTest, WithOnlyTexturesTheOtherLayersStay) {
  // Vertices are stored row by row with W() + 1 in a row, so point (10, 10) sits at 10 + 10 * (W()
  // + 1).
  TerrainVertex& vertex = map->m_pTerrain->m_pVertices[10 + 10 * (W() + 1)];
  ASSERT_GT(vertex.Ground.dwCount, 0u);
  vertex.Ground.aEntries[0].fWeight = 0.25f;
  Height(10, 10) = 5.0f;
  Pass(10, 10) = 4;
  // Height, pass value and a unit are placed in the upper half as well, so that their absence from
  // the lower half means they were held back.
  ASSERT_NE(Place(unit, 12.5f, 12.5f), nullptr);
  const int entities = EntityCount();
  OnlyLayer(&g_bCopyTextures);
  ASSERT_TRUE(NormalMirroring(view, kMirrorUpperLeft | kMirrorUpperRight | kMirrorHorizontal));
  // The texture weight is a vertex value and lands on row H() - 10. The pass value below belongs
  // to a cell, so its row would have been H() - 11.
  EXPECT_FLOAT_EQ(0.25f, map->m_pTerrain->m_pVertices[10 + (H() - 10) * (W() + 1)].Ground.aEntries[0].fWeight);
  EXPECT_FLOAT_EQ(0.0f, Height(10, H() - 10));
  EXPECT_EQ(0, Pass(10, H() - 11));
  EXPECT_EQ(entities, EntityCount());
}

TEST_F(MirroringTest, AnEmptyCopyDoesNothing) {
  // Gives the map something to mirror, so the refusals come from the switched-off layers and not
  // from a flat map.
  Height(10, 10) = 5.0f;
  for (const SGeneralSelectionOption& entry : g_GeneralSelectionOptions)
    if (entry.layer != 0) *entry.option = false;
  const std::uint32_t undo = document->undoCount;
  const std::unique_ptr<CMapSnapshot> before = Now();
  EXPECT_FALSE(NormalMirroring(view, kNormalMirrorDefault));
  EXPECT_FALSE(TriangleMirroring(view, kTriangleMirrorDefault));
  EXPECT_FALSE(RectangleMirroring(view, kRectangleMirrorDefault));
  EXPECT_EQ(undo, document->undoCount);
  EXPECT_TRUE(before->Equals(*Now()));
  // The one extra snapshot is the local held in before. The temporaries from Now() are gone at the
  // end of their statements, so a higher count would mean that a mirroring kept its copy.
  EXPECT_EQ(liveBefore + 1, CMapSnapshot::LiveCount()) << "only the test's own";
}

TEST_F(MirroringTest, AMirrorThatChangesNothingRecordsNothing) {
  // A flat, empty map: the lower half already is the upper one.
  const std::uint32_t undo = document->undoCount;
  // Here the layers are not switched off, yet the result is still false, because the mirrored map
  // would equal the present one.
  EXPECT_FALSE(NormalMirroring(view, kMirrorUpperLeft | kMirrorUpperRight | kMirrorHorizontal));
  EXPECT_EQ(undo, document->undoCount);
  // This test holds no snapshot of its own, so the count has to be back at its starting value.
  EXPECT_EQ(liveBefore, CMapSnapshot::LiveCount());
}

TEST_F(MirroringTest, RectangleMirroringTurnsTheStaircaseIntoTheOppositeCorner) {
  // The staircase of value 0 has its widest row at the top (row 1, from
  // column 1); turned by a half, that corner lands at the far one.
  Height(2, 2) = 2.0f;
  ASSERT_TRUE(RectangleMirroring(view, 0));
  int found = 0;
  // Searches the whole far quarter, edges included, and counts the hits: one means that the point
  // arrived, and arrived once.
  for (LONG y = H() / 2; y <= H(); ++y)
    for (LONG x = W() / 2; x <= W(); ++x)
      if (Height(x, y) == 2.0f) ++found;
  EXPECT_EQ(1, found);
  EXPECT_FLOAT_EQ(2.0f, Height(2, 2)) << "the source stays";
}

TEST_F(MirroringTest, TheSheetRunsItsActivePageAndKeepsItsWord) {
  Height(10, 10) = 5.0f;
  sheet.answerPage = EMirrorPage::Normal;
  sheet.answerWord = kMirrorUpperLeft | kMirrorUpperRight | kMirrorHorizontal;
  ShowMirrorSheet(view);
  EXPECT_EQ(1, sheet.shown);
  EXPECT_TRUE(sheet.square);
  // At the first showing the sheet is offered the stored words, which are still the defaults after
  // the reset in SetUp.
  EXPECT_EQ(kNormalMirrorDefault, sheet.words[0]);
  EXPECT_EQ(kTriangleMirrorDefault, sheet.words[1]);
  EXPECT_EQ(kRectangleMirrorDefault, sheet.words[2]);
  EXPECT_EQ(sheet.answerWord, g_NormalMirrorOptions);
  // The stored word alone would not show that the page ran; the height copied to the mirrored row
  // does.
  EXPECT_FLOAT_EQ(5.0f, Height(10, H() - 10));
  // Cancel runs nothing and keeps the words.
  const std::uint32_t undo = document->undoCount;
  // The cancelled answer carries a different word, so storing it by mistake would change
  // g_NormalMirrorOptions.
  sheet.ok = false;
  sheet.answerWord = kMirrorLowerLeft | kMirrorVertical;
  ShowMirrorSheet(view);
  EXPECT_EQ(undo, document->undoCount);
  EXPECT_EQ(kMirrorUpperLeft | kMirrorUpperRight | kMirrorHorizontal, g_NormalMirrorOptions);
  // "More mirroring..." of the group opens it.
  sheet.ok = true;
  sheet.answerPage = EMirrorPage::Rectangle;
  sheet.answerWord = 3;
  LRESULT result = 0;
  // The button's click as its parent receives it: the control id in the low word and BN_CLICKED in
  // the high word.
  GeneralSelectionTool().OnCommand(WM_COMMAND, MAKEWPARAM(kGeneralMoreMirroring, BN_CLICKED), 0, view, &result);
  // Three showings in this test: one accepted, one cancelled and one opened by the button.
  EXPECT_EQ(3, sheet.shown);
  EXPECT_EQ(3u, g_RectangleMirrorOptions);
}

TEST_F(MirroringTest, AMapThatIsNotSquareHasNoTrianglePage) {
  ASSERT_EQ(XXX_OK, EditorNewScenario(64, 48, 0, 0, 0));
  // The new scenario makes another document active, so the fixture's document and view must be
  // moved over to it.
  document = g_pActiveDocument;
  CEditorView* wide = document->GetView();
  ASSERT_NE(wide, nullptr);
  view = wide;
  ASSERT_EQ(48, wide->GetMap()->m_iHeight);
  // The scripted sheet answers with the triangle page although it was told the map is not square,
  // so the caller's own handling is tested.
  sheet.answerPage = EMirrorPage::Triangle;
  sheet.answerWord = kTriangleUpper | kTriangleRotateRight;
  ShowMirrorSheet(wide);
  EXPECT_EQ(1, sheet.shown);
  EXPECT_FALSE(sheet.square);
  // The word is not kept for a page that could not run, and the direct call below is refused as
  // well.
  EXPECT_EQ(kTriangleMirrorDefault, g_TriangleMirrorOptions);
  EXPECT_FALSE(TriangleMirroring(wide, kTriangleUpper | kTriangleRotateRight));
}

}  // namespace
