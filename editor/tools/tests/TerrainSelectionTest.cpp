/*
 * Drives the terrain selection tool through strokes, whole-map commands and the cliff level mode,
 * and compares the selection's bytes before and after each change. The selection is a map of one
 * byte per vertex, from 0 for not selected to 255 for fully selected, shared by the tool and the
 * view. Most checks copy it, act, and then use the document's undo and redo to see the same bytes
 * return. The fixture also scripts the message box answer and can swap in an allocator that
 * refuses memory, to follow the paths where no undo data can be stored. Options, active brush and
 * allocator are global, so TearDown puts them back for the next test.
 */
#include "editor/tools/TerrainSelection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "editor/tools/BrushAreas.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/tests/ToolSession.h"
#include "platform/win32/Win32MessageBox.h"
#include "world/map/Map.h"

namespace {

// Refuses the allocations from the nth one on (0: none).
class CCountdownControl final : public CMemoryControl {
 public:
  // The wrapped control is borrowed, not owned. It must stay alive as long as this one is
  // installed.
  explicit CCountdownControl(CMemoryControl* inner) : inner_(inner) {}
  void* Alloc(DWORD size, DWORD flags, const char* file, int line, CMemoryTag* tag) override {
    // While refuseFrom is 0 the first test fails and nothing is counted. With refuseFrom = 2 the
    // first request makes seen 1 and passes, the second makes it 2 and is refused, and so is every
    // later one.
    if (refuseFrom > 0 && ++seen >= refuseFrom) return nullptr;
    return inner_->Alloc(size, flags, file, line, tag);
  }
  // Passed on without any counting, so blocks handed out earlier can still be released while new
  // requests are refused.
  void Free(SXxxBlockHeader* header) override { inner_->Free(header); }
  DWORD BlockSize(void* block) override { return inner_->BlockSize(block); }
  int refuseFrom = 0;
  int seen = 0;

 private:
  CMemoryControl* inner_;
};

// Starts each test with default brush and tool options and an empty selection, and answers message
// boxes from a field instead of showing them.
class TerrainSelectionTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ResetBrushOptions();
    TerrainSelectTool().ResetOptions();
    selection = TerrainSelection(view);
    ASSERT_NE(selection, nullptr);
    selection->Clear(true);
    // The lambda captures nothing, so the fixture comes in through the context pointer. The call
    // counts the boxes shown and returns whatever answer the test has set.
    XxxSetMessageBoxAnswerer(
        [](void* context, HWND, LPCSTR, LPCSTR, UINT) {
          auto* self = static_cast<TerrainSelectionTest*>(context);
          ++self->boxes;
          return self->answer;
        },
        this);
  }
  void TearDown() override {
    // Reached with the control still installed when a test ends before StopRefusing. The real
    // allocator must be back before the clean-up below runs.
    if (control_ != nullptr) g_pMemoryControl = saved_;
    // A right press takes back a stroke that a test left open. It comes before the selection is
    // cleared, so that the stroke's old bytes are not put back afterwards.
    TerrainSelectTool().OnRButtonDown(view, 0, 0, 0, true);
    TerrainSelectTool().leftBusy = 0;
    TerrainSelectTool().ResetOptions();
    if (selection != nullptr) selection->Clear(true);
    ClearBrushWeights(view, true);
    SetActiveEditBrush(nullptr);
    // The answerer holds a pointer to this fixture and must not outlive it.
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    ToolSessionTest::TearDown();
  }
  std::vector<BYTE> Bytes() const { return {selection->Data(), selection->Data() + selection->VertexCount()}; }
  void Fill(BYTE value) {
    std::memset(selection->Data(), value, selection->VertexCount());
    selection->Touch({0, 0, selection->Width(), selection->Height()});
  }
  // Takes effect at once, so the test's next engine allocation is already counted. The returned
  // pointer allows the limit to be changed while the control is installed, and is valid until
  // StopRefusing.
  CCountdownControl* RefuseFrom(int nth) {
    saved_ = g_pMemoryControl;
    control_ = std::make_unique<CCountdownControl>(saved_);
    control_->refuseFrom = nth;
    g_pMemoryControl = control_.get();
    return control_.get();
  }
  void StopRefusing() {
    // The global pointer is restored before the control is destroyed; the other way round it would
    // point at freed memory for a moment.
    g_pMemoryControl = saved_;
    control_.reset();
  }
  // A stroke from vertex a to b (one move).
  void Stroke(POINT a, POINT b, std::uint32_t keys = 0) {
    // Starts as false, so the check after the call shows that BeginStroke set it. The null point
    // is enough here because brush strokes go by the vertex coordinates.
    bool taken = false;
    EXPECT_TRUE(TerrainSelectTool().BeginStroke(view, nullptr, a.x, a.y, keys, &taken));
    EXPECT_TRUE(taken);
    TerrainSelectTool().OnMouseMove(view, b.x, b.y, b.x - a.x, b.y - a.y, keys | kEditKeyLeftButton, true);
    TerrainSelectTool().OnLButtonUp(view, b.x, b.y, keys, true);
  }

  BrushWeightMap* selection = nullptr;
  // The default is to refuse going on without undo. A test that wants the change made anyway sets
  // IDYES.
  int answer = IDNO;
  int boxes = 0;
  CMemoryControl* saved_ = nullptr;
  std::unique_ptr<CCountdownControl> control_;
};

TEST_F(TerrainSelectionTest, InvertTurnsPartlySelectedVerticesIntoZero) {
  // Inverting is not 255 minus the value: 128 becomes 0, not 127, and even 1 becomes 0. Vertices
  // at exactly 0 are the ones that turn into 255.
  const BYTE before[] = {0, 1, 2, 128, 254, 255};
  const BYTE after[] = {255, 0, 0, 0, 0, 0};
  for (int i = 0; i < 6; ++i) selection->Set(10 + i, 10, before[i]);
  const std::vector<BYTE> old = Bytes();
  TerrainSelectTool().InvertSelection(view);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(selection->At(10 + i, 10), after[i]) << int(before[i]);
  // A vertex the test never set was 0, so it is selected now. The command covers the whole map,
  // not just the touched part.
  EXPECT_EQ(selection->At(0, 0), 255);
  document->Undo();
  EXPECT_EQ(Bytes(), old);
}

TEST_F(TerrainSelectionTest, SelectAllInvertAndClearAreOneUndoStepEachUnderTheirNames) {
  struct SRow {
    void (CTerrainSelectTool::*command)(CEditorView*);
    const char* label;
    BYTE everywhere;
  };
  // The order matters, since each command starts from what the row before left after its redo.
  // Select all gives 255 everywhere, inverting turns that into 0, and clearing then meets an empty
  // selection yet must still record a step.
  const SRow rows[] = {{&CTerrainSelectTool::SelectAll, "&Undo: Terrain select all", 255},
                       {&CTerrainSelectTool::InvertSelection, "&Undo: Terrain invert selection", 0},
                       {&CTerrainSelectTool::ClearSelection, "&Undo: Terrain clear selection", 0}};
  selection->Set(3, 4, 90);
  for (const SRow& row : rows) {
    const std::vector<BYTE> old = Bytes();
    const auto actions = document->actionCount;
    (TerrainSelectTool().*row.command)(view);
    EXPECT_EQ(document->actionCount, actions + 1) << row.label;
    char label[128];
    document->UndoLabel(label, sizeof(label));
    EXPECT_STREQ(label, row.label);
    EXPECT_EQ(selection->At(7, 7), row.everywhere) << row.label;
    // Kept before the undo, so that the redo can be compared with the command's own result over
    // every vertex, not just the one sampled.
    const std::vector<BYTE> made = Bytes();
    document->Undo();
    EXPECT_EQ(Bytes(), old) << row.label;
    document->Redo();
    EXPECT_EQ(Bytes(), made) << row.label;
  }
}

TEST_F(TerrainSelectionTest, APlainStrokeReplacesTheSelectionAndItsUndoBringsItBackByteForByte) {
  BrushOptions().terrainSize = 3;
  selection->Set(2, 2, 255);   // far from the brush: cleared by the plain press
  selection->Set(30, 30, 77);  // under the brush
  const std::vector<BYTE> old = Bytes();
  const auto actions = document->actionCount;
  Stroke({30, 30}, {32, 30});
  // The clearing done by the plain press and the painting of both press and move share one action,
  // so a single undo brings back the far vertex too.
  EXPECT_EQ(document->actionCount, actions + 1);
  EXPECT_EQ(selection->At(2, 2), 0);
  EXPECT_EQ(selection->At(30, 30), 255);
  EXPECT_GT(selection->At(32, 30), 0);
  const std::vector<BYTE> made = Bytes();
  document->Undo();
  EXPECT_EQ(Bytes(), old);
  document->Redo();
  EXPECT_EQ(Bytes(), made);
}

// With either key the press does not clear first, which the fully selected vertex at (2, 2) shows
// by staying at 255. Both strokes start and end on one vertex, so their move has a distance of 0.
TEST_F(TerrainSelectionTest, CtrlAddsAndAltTakesAway) {
  BrushOptions().terrainSize = 2;
  selection->Set(2, 2, 255);
  Stroke({20, 20}, {20, 20}, kEditKeyCtrl);
  EXPECT_EQ(selection->At(2, 2), 255);
  EXPECT_EQ(selection->At(20, 20), 255);
  Stroke({20, 20}, {20, 20}, kEditKeyAlt);
  EXPECT_EQ(selection->At(2, 2), 255);
  EXPECT_EQ(selection->At(20, 20), 0);
}

TEST_F(TerrainSelectionTest, ARightPressDuringAStrokeTakesBackEverythingItPainted) {
  BrushOptions().terrainSize = 3;
  selection->Set(5, 5, 200);
  const std::vector<BYTE> old = Bytes();
  const auto actions = document->actionCount;
  bool taken = false;
  ASSERT_TRUE(TerrainSelectTool().BeginStroke(view, nullptr, 20, 20, 0, &taken));
  TerrainSelectTool().OnMouseMove(view, 24, 20, 4, 0, kEditKeyLeftButton, true);
  // Makes sure the stroke did paint. Without this, equal bytes after the right press would prove
  // nothing.
  ASSERT_NE(Bytes(), old);
  EXPECT_EQ(TerrainSelectTool().OnRButtonDown(view, 24, 20, 0, true), kEditRightReleaseLeft);
  EXPECT_EQ(TerrainSelectTool().leftBusy, 0);
  EXPECT_EQ(Bytes(), old);
  EXPECT_EQ(document->actionCount, actions);
  // With the stroke gone, the same press is no longer the tool's to handle.
  EXPECT_EQ(TerrainSelectTool().OnRButtonDown(view, 24, 20, 0, true), kEditRightNotHandled);
}

// The press is still taken and the tool stays busy until the release, but with no vertex under it
// there is nothing to record, so no undo action is open in between.
TEST_F(TerrainSelectionTest, APressOffTheMapOpensNoAction) {
  bool taken = false;
  EXPECT_TRUE(TerrainSelectTool().BeginStroke(view, nullptr, -1, -1, 0, &taken));
  EXPECT_TRUE(taken);
  EXPECT_EQ(TerrainSelectTool().leftBusy, 1);
  EXPECT_FALSE(document->IsRecordingUndo());
  TerrainSelectTool().OnLButtonUp(view, -1, -1, 0, true);
  EXPECT_EQ(TerrainSelectTool().leftBusy, 0);
}

TEST_F(TerrainSelectionTest, GoingOnWithoutUndoChangesTheSelectionAndRecordsNothing) {
  // Yes to the question means carrying on without undo: the selection changes, yet the action
  // count must stay the same.
  answer = IDYES;
  const auto actions = document->actionCount;
  RefuseFrom(1);
  TerrainSelectTool().SelectAll(view);
  StopRefusing();
  EXPECT_GT(boxes, 0);
  EXPECT_EQ(selection->At(9, 9), 255);
  EXPECT_EQ(document->actionCount, actions);
}

TEST_F(TerrainSelectionTest, ARefusedCommandChangesNothing) {
  // With No as the answer the commands must stop before touching a byte, and must not leave a
  // half-open action behind.
  answer = IDNO;
  selection->Set(9, 9, 40);
  const std::vector<BYTE> old = Bytes();
  RefuseFrom(1);
  TerrainSelectTool().InvertSelection(view);
  TerrainSelectTool().ClearSelection(view);
  StopRefusing();
  EXPECT_EQ(Bytes(), old);
  EXPECT_FALSE(document->IsRecordingUndo());
}

TEST_F(TerrainSelectionTest, AStrokeWhoseBlockIsRefusedPaintsNothingAndLeavesNoAction) {
  BrushOptions().terrainSize = 3;
  selection->Set(5, 5, 200);
  const std::vector<BYTE> old = Bytes();
  const auto actions = document->actionCount;
  bool taken = false;
  // The action opens; its first block is refused (no question for a stroke).
  CCountdownControl* control = RefuseFrom(0);
  control->seen = 0;
  // Installed with 0, the control has counted nothing yet. From here the first allocation, for the
  // action, succeeds and the second, for its block, fails.
  control->refuseFrom = 2;
  TerrainSelectTool().BeginStroke(view, nullptr, 20, 20, 0, &taken);
  // The move and the release still arrive after the failed press. Neither may paint or open an
  // action of its own.
  TerrainSelectTool().OnMouseMove(view, 23, 20, 3, 0, kEditKeyLeftButton, true);
  TerrainSelectTool().OnLButtonUp(view, 23, 20, 0, true);
  StopRefusing();
  EXPECT_EQ(Bytes(), old);
  EXPECT_EQ(document->actionCount, actions);
  EXPECT_FALSE(document->IsRecordingUndo());
}

TEST_F(TerrainSelectionTest, TheCliffLevelModeSelectsTheCornersOfTheRegionAsOneStep) {
  g_bTerrainCliffLevelSelect = true;
  // Activate looks at the mode flag and sets the brush from it, so it is called again after each
  // change of the flag. In cliff level mode no brush is active.
  TerrainSelectTool().Activate(view, true);
  EXPECT_EQ(ActiveEditBrush(), nullptr);
  selection->Set(4, 4, 9);
  const std::vector<BYTE> old = Bytes();
  const auto actions = document->actionCount;
  // Starts as true, so the later check shows that the call itself cleared it.
  bool taken = true;
  const POINT at{320, 240};
  // The whole selection is made by the press alone. It returns false and does not mark the tool
  // busy, since no drag or release is to follow.
  EXPECT_FALSE(TerrainSelectTool().BeginStroke(view, &at, 0, 0, 0, &taken));
  EXPECT_FALSE(taken);
  EXPECT_EQ(TerrainSelectTool().leftBusy, 0);
  // A new map without levels is one region: every vertex is a corner of it.
  EXPECT_EQ(selection->At(0, 0), 255);
  EXPECT_EQ(selection->At(4, 4), 255);
  // Width and height are themselves valid vertex coordinates, so this is the last corner of the
  // map.
  EXPECT_EQ(selection->At(selection->Width(), selection->Height()), 255);
  EXPECT_EQ(document->actionCount, actions + 1);
  char label[128];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Terrain cliff level selection");
  document->Undo();
  EXPECT_EQ(Bytes(), old);
  g_bTerrainCliffLevelSelect = false;
  TerrainSelectTool().Activate(view, true);
  EXPECT_EQ(ActiveEditBrush(), &TerrainBrush());
}

TEST_F(TerrainSelectionTest, TheHandlerClearsOnlyWhenAskedAndMarksFourCorners) {
  CTerrainCliffLevelHandler& handler = TerrainSelectTool().CliffLevelHandler();
  selection->Set(1, 1, 50);
  handler.Begin(view, false);
  EXPECT_EQ(selection->At(1, 1), 50);
  // Marking cell (10, 12) selects the vertices (10, 12), (11, 12), (10, 13) and (11, 13). Column
  // 12 lies outside and stays 0.
  handler.Mark(view, 10, 12, false);
  for (const POINT p : {POINT{10, 12}, POINT{11, 12}, POINT{10, 13}, POINT{11, 13}}) EXPECT_EQ(selection->At(p.x, p.y), 255);
  EXPECT_EQ(selection->At(12, 12), 0);
  handler.Mark(view, 10, 12, false);  // repeated: the same
  // True deselects instead. Cell (11, 12) shares the vertices (11, 12) and (11, 13) with the cell
  // marked before, so these go to 0 while (10, 12) keeps its 255.
  handler.Mark(view, 11, 12, true);
  EXPECT_EQ(selection->At(10, 12), 255);
  EXPECT_EQ(selection->At(11, 12), 0);
  EXPECT_EQ(selection->At(12, 13), 0);
  handler.Begin(view, true);
  EXPECT_EQ(selection->At(1, 1), 0);
  EXPECT_EQ(selection->At(10, 12), 0);
}

TEST_F(TerrainSelectionTest, TheCheckBoxCommandSwitchesTheActiveBrush) {
  LRESULT result = 0;
  // Without a view the command is declined even for the right control, and with a view it is
  // declined for another control's number.
  EXPECT_FALSE(TerrainSelectTool().OnCommand(WM_COMMAND, MAKEWPARAM(kTerrainCliffLevelCheck, BN_CLICKED), 0, nullptr,
                                             &result));
  EXPECT_FALSE(TerrainSelectTool().OnCommand(WM_COMMAND, MAKEWPARAM(223, BN_CLICKED), 0, view, &result));
  g_bTerrainCliffLevelSelect = true;
  g_pCurrentEditTool = &TerrainSelectTool();
  EXPECT_TRUE(TerrainSelectTool().OnCommand(WM_COMMAND, MAKEWPARAM(kTerrainCliffLevelCheck, BN_CLICKED), 0, view,
                                            &result));
  EXPECT_EQ(ActiveEditBrush(), nullptr);
  // Deactivating leaves no brush active either.
  TerrainSelectTool().Activate(view, false);
  EXPECT_EQ(ActiveEditBrush(), nullptr);
}

// Undo data is read as raw bytes, so the record's layout is fixed: x and y as two bytes each, low
// byte first, then the value and a last byte. Here 0x0102 is stored as 02 01.
TEST(TerrainSelectionRecord, SixPackedBytesLittleEndian) {
  const STerrainSelectionRecord record{0x0102, 0x0304, 0xAB, 0};
  unsigned char bytes[6];
  std::memcpy(bytes, &record, sizeof(bytes));
  const unsigned char expected[6] = {0x02, 0x01, 0x04, 0x03, 0xAB, 0x00};
  EXPECT_EQ(std::memcmp(bytes, expected, 6), 0);
  // The terminator reads as x = 0xFFFF.
  const unsigned char end[6] = {0xFF, 0xFF, 0, 0, 0, 0};
  STerrainSelectionRecord terminator;
  std::memcpy(&terminator, end, sizeof(end));
  EXPECT_EQ(terminator.x, kTerrainSelectionEnd);
}

}  // namespace
