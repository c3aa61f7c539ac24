// The passability tool: its circle, strokes that record each cell once,
// Shift taking bits off, clearing and inverting the map, the cliff-level
// assignment, and the list that chooses the bits.
#include "editor/terrain/Passability.h"

#include <cstring>
#include <vector>

#include "editor/shell/EditorSettingsArchive.h"
#include "editor/tools/BrushBase.h"
#include "editor/tools/tests/ToolSession.h"
#include "platform/win32/Win32ListControls.h"
#include "world/map/Map.h"

namespace {

// The mask and the box kept in the settings: a stored byte gives only the
// three bits of the list, any non-zero mode byte ticks the box.
TEST(PassabilitySettings, TheStoredBytesGiveTheMasksBitsAndTheBox) {
  // The expected mask is the stored number with the bits outside 0x1C taken away: 0xFF gives 0x1C,
  // while 0x03 and 0x1E3 have none of the three bits and give 0. The mode bytes 1, 2 and 255 all
  // count as ticked, so the box must not be tested against 1 alone.
  const struct {
    std::uint32_t maskByte, modeByte;
    BYTE mask;
    bool mode;
  } cases[] = {{0, 0, 0, false},       {0x04, 1, 0x04, true}, {0x1C, 0, 0x1C, false},
               {0xFF, 255, 0x1C, true}, {0x03, 2, 0, true},    {0x1E3, 0, 0x00, false}};
  for (const auto& c : cases) {
    EditorSettingsDefaults();
    EditorSetting(20, 70, passability_settings::kMask)->number = c.maskByte;
    EditorSetting(20, 70, passability_settings::kCliffLevelMode)->number = c.modeByte;
    LoadPassabilityOptionsFromSettings();
    EXPECT_EQ(PassabilityOptions().mask, c.mask) << c.maskByte;
    EXPECT_EQ(PassabilityOptions().cliffLevelMode, c.mode) << c.modeByte;
  }
  // The options outlive a test, so they and the settings go back to their defaults here; otherwise
  // the last case would still be in force for the next test.
  ResetPassabilityOptions();
  EditorSettingsDefaults();
}

TEST(PassabilitySettings, TheMaskAndTheBoxComeBackFromTheWrittenArchive) {
  EditorSettingsDefaults();
  LoadPassabilityOptionsFromSettings();
  EXPECT_EQ(PassabilityOptions().mask, 0);
  EXPECT_FALSE(PassabilityOptions().cliffLevelMode);
  PassabilityOptions().mask = kPassNotBuildable | kPassNotAir;
  PassabilityOptions().cliffLevelMode = true;
  StorePassabilityOptionsInSettings();
  // The values travel from the options into the settings and from there into the archive bytes.
  // Options and settings are both reset before the read, so the mask and the box checked at the
  // end can have come from the bytes alone.
  const std::vector<unsigned char> archive = EditorWriteSettingsArchive();
  ResetPassabilityOptions();
  EditorSettingsDefaults();
  ASSERT_TRUE(EditorReadSettingsArchive(archive.data(), archive.size()));
  LoadPassabilityOptionsFromSettings();
  EXPECT_EQ(PassabilityOptions().mask, kPassNotBuildable | kPassNotAir);
  EXPECT_TRUE(PassabilityOptions().cliffLevelMode);
  ResetPassabilityOptions();
  EditorSettingsDefaults();
}

TEST(PassabilityCircle, RadiiCoverTheirCells) {
  struct SCase {
    int r;
    LONG x, y;
    int cells;
  };
  // A radius r reaches r - 1 cells to each side. Radii 2 and 3 fill the whole 3 by 3 and 5 by 5
  // squares; radius 4 fills 7 by 7 without its four corners, 49 - 4 = 45. At (19, 19) on a 20 by
  // 20 map a 4 by 4 part of that square remains, and it holds one of the missing corners, so 15
  // cells are left.
  const SCase cases[] = {{1, 10, 10, 1}, {2, 10, 10, 9}, {4, 10, 10, 45}, {3, 10, 10, 25},
                         // Clipped at the corner of the map.
                         {2, 0, 0, 4}, {4, 19, 19, 15}};
  for (const SCase& c : cases) {
    int count = 0;
    bool corner = false;
    ForEachCircleCell(20, 20, c.x, c.y, c.r, [&](LONG cx, LONG cy) {
      ++count;
      // The offsets of 3 in both directions are the corners that radius 4 leaves out. The smaller
      // radii do not reach that far, so the check is limited to r == 4.
      if (c.r == 4 && (cx == c.x - 3 || cx == c.x + 3) && (cy == c.y - 3 || cy == c.y + 3)) corner = true;
    });
    EXPECT_EQ(count, c.cells) << "radius " << c.r << " at " << c.x;
    EXPECT_FALSE(corner);
  }
  // Different x and y show the order of the callback's arguments: (5, 6) gives 125, and swapped
  // coordinates would give 106.
  std::vector<LONG> one;
  ForEachCircleCell(20, 20, 5, 6, 1, [&](LONG cx, LONG cy) { one.push_back(cx + cy * 20); });
  EXPECT_EQ(one, (std::vector<LONG>{5 + 6 * 20}));
}

// Works on the session map's own passability bytes, all zeroed first, with brush size 2, so that
// one press covers 3 by 3 cells. Tests write starting values straight through At(), which makes no
// undo entry, and then drive the tool and compare whole copies of the bytes.
class PassabilityTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    ResetPassabilityOptions();
    map = view->GetMap();
    ASSERT_NE(map, nullptr);
    bytes = PassabilityBytes(map);
    ASSERT_NE(bytes, nullptr);
    // One byte belongs to each cell, stored row by row; At() uses the same layout and does no
    // range check.
    count = static_cast<std::size_t>(map->m_iWidth * map->m_iHeight);
    std::memset(bytes, 0, count);
    tool = &PassabilityTool();
    BrushOptions().textureSize = 2;
  }
  void TearDown() override {
    ResetPassabilityOptions();
    ResetBrushOptions();
    ToolSessionTest::TearDown();
  }
  BYTE& At(LONG x, LONG y) { return bytes[x + y * map->m_iWidth]; }
  std::vector<BYTE> Bytes() { return std::vector<BYTE>(bytes, bytes + count); }
  int Flagged(BYTE bit) {
    int n = 0;
    for (std::size_t i = 0; i < count; ++i) n += (bytes[i] & bit) != 0 ? 1 : 0;
    return n;
  }
  // Counts the blocks of the newest action that carry this tool as owner, so blocks another owner
  // adds to the same action do not disturb the number. The document must already hold an action,
  // because newestAction is followed without a test.
  std::uint32_t OwnBlockCount() {
    std::uint32_t n = 0;
    for (const UndoDataBlock* b = document->newestAction->newestBlock; b != nullptr; b = b->older)
      n += b->owner == tool ? 1 : 0;
    return n;
  }
  // Plays a whole drag: a press at the first point, one move for each further point and a release
  // at the last. The list must not be empty. The extra keys, such as Shift, are passed at all
  // three stages.
  void Stroke(const std::vector<POINT>& points, std::uint32_t keys = 0) {
    POINT at{0, 0};
    tool->OnLButtonDownEx(view, &at, points[0].x, points[0].y, kEditKeyLeftButton | keys, false);
    for (std::size_t i = 1; i < points.size(); ++i)
      tool->OnMouseMove(view, points[i].x, points[i].y, 1, 0, kEditKeyLeftButton | keys, true);
    tool->OnLButtonUp(view, points.back().x, points.back().y, keys, true);
  }

  CMap* map = nullptr;
  BYTE* bytes = nullptr;
  std::size_t count = 0;
  CPassabilityTool* tool = nullptr;
};

TEST_F(PassabilityTest, AStrokeRecordsEachCellOnceAndItsUndoRestoresTheBytes) {
  PassabilityOptions().mask = kPassNotGround;
  // 0x41 has no bit of the list, so the stroke has to add its bit beside it: 0x41 | 0x08 = 0x49.
  At(10, 10) = 0x41;
  const std::vector<BYTE> before = Bytes();
  const std::uint32_t actions = document->actionCount;
  // Back and forth over the same cells.
  Stroke({POINT{10, 10}, POINT{11, 10}, POINT{10, 10}, POINT{11, 10}});
  ASSERT_EQ(document->actionCount, actions + 1);
  char label[80];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Passability editing");
  // 9 cells at the press, the three new ones of the step to the right,
  // nothing on the way back.
  ASSERT_EQ(OwnBlockCount(), 2u);
  // A block takes 14 bytes and 12 more for each cell it records. The step to (11, 10) covers x
  // from 10 to 12, of which column 12 is new, hence three cells. The two later moves find their
  // cells already recorded and add no block.
  EXPECT_EQ(document->newestAction->newestBlock->dataSize, 14 + 12 * 3);
  EXPECT_EQ(document->newestAction->newestBlock->older->dataSize, 14 + 12 * 9);
  EXPECT_EQ(Flagged(kPassNotGround), 12);
  EXPECT_EQ(At(10, 10), 0x49);
  const std::vector<BYTE> after = Bytes();
  document->Undo();
  EXPECT_EQ(Bytes(), before);
  document->Redo();
  EXPECT_EQ(Bytes(), after);
}

// The cells a stroke recorded carry its mark only while it runs: the
// cells' flags are saved with the map, and an undone stroke leaves them
// as they were.
TEST_F(PassabilityTest, TheStrokesMarksGoAtItsEndAndAtItsCancel) {
  PassabilityOptions().mask = kPassNotGround;
  // This cell lies outside both strokes and starts with flags of its own, so a clean-up that
  // zeroed the flags of the whole map would show in the comparison.
  map->GetCell(3, 3)->ucFlags = 0x11;
  auto flags = [&] {
    std::vector<BYTE> out;
    for (LONG y = 0; y < map->m_iHeight; ++y)
      for (LONG x = 0; x < map->m_iWidth; ++x) out.push_back(map->GetCell(x, y)->ucFlags);
    return out;
  };
  const std::vector<BYTE> before = flags();
  POINT at{0, 0};
  ASSERT_TRUE(tool->OnLButtonDownEx(view, &at, 10, 10, kEditKeyLeftButton, false));
  tool->OnMouseMove(view, 12, 10, 2, 0, kEditKeyLeftButton, true);
  EXPECT_NE((map->GetCell(10, 10)->ucFlags & kCellPassabilityRecorded), 0);
  tool->OnLButtonUp(view, 12, 10, 0, true);
  EXPECT_EQ(flags(), before);
  // The flags are compared again after undo and redo, because neither may bring the marks back.
  document->Undo();
  EXPECT_EQ(flags(), before);
  document->Redo();
  EXPECT_EQ(flags(), before);
  // The second stroke ends through the right button, which has to clear the marks just as the
  // release does.
  ASSERT_TRUE(tool->OnLButtonDownEx(view, &at, 20, 20, kEditKeyLeftButton, false));
  EXPECT_NE((map->GetCell(20, 20)->ucFlags & kCellPassabilityRecorded), 0);
  EXPECT_EQ(tool->OnRButtonDown(view, 20, 20, kEditKeyRightButton, true), kEditRightReleaseLeft);
  EXPECT_EQ(flags(), before);
}

TEST_F(PassabilityTest, ShiftTakesOffOnlyTheChosenBits) {
  // Each cell starts with all three bits and 0x40. With size 1 the stroke touches (10, 10) alone:
  // there the two chosen bits go while the third and 0x40 stay, and the neighbour at (9, 10) keeps
  // its full value.
  for (LONG x = 8; x <= 12; ++x) At(x, 10) = kPassNotBuildable | kPassNotGround | kPassNotAir | 0x40;
  PassabilityOptions().mask = kPassNotGround | kPassNotAir;
  BrushOptions().textureSize = 1;
  Stroke({POINT{10, 10}}, kEditKeyShift);
  EXPECT_EQ(At(10, 10), kPassNotBuildable | 0x40);
  EXPECT_EQ(At(9, 10), kPassNotBuildable | kPassNotGround | kPassNotAir | 0x40);
}

TEST_F(PassabilityTest, ARightPressCancelsTheStroke) {
  PassabilityOptions().mask = kPassNotAir;
  const std::uint32_t actions = document->actionCount;
  POINT at{0, 0};
  ASSERT_TRUE(tool->OnLButtonDownEx(view, &at, 20, 20, kEditKeyLeftButton, false));
  tool->OnMouseMove(view, 22, 20, 2, 0, kEditKeyLeftButton, true);
  EXPECT_GT(Flagged(kPassNotAir), 0);
  EXPECT_EQ(tool->OnRButtonDown(view, 22, 20, kEditKeyRightButton, true), kEditRightReleaseLeft);
  EXPECT_EQ(Flagged(kPassNotAir), 0);
  // The action count is back at its old value, so the cancelled stroke leaves no step to undo.
  // With no stroke running, the next right press is not handled.
  EXPECT_EQ(document->actionCount, actions);
  EXPECT_EQ(tool->OnRButtonDown(view, 22, 20, kEditKeyRightButton, true), kEditRightNotHandled);
}

// The mask is left as the reset in SetUp leaves it, with no bit chosen. The press has to be
// refused before an action is opened, or an empty step would stay in the undo list.
TEST_F(PassabilityTest, AnEmptyMaskRefusesThePress) {
  const std::uint32_t actions = document->actionCount;
  POINT at{0, 0};
  EXPECT_FALSE(tool->OnLButtonDownEx(view, &at, 20, 20, kEditKeyLeftButton, false));
  EXPECT_EQ(tool->leftBusy, 0);
  EXPECT_EQ(document->actionCount, actions);
}

TEST_F(PassabilityTest, ClearAndInvertAreUndoneToEveryByte) {
  At(3, 3) = kPassNotBuildable | kPassNotGround;
  At(4, 3) = kPassNotGround | 0x80;
  PassabilityOptions().mask = kPassNotGround;
  const std::vector<BYTE> before = Bytes();
  ASSERT_TRUE(tool->ClearAll(view));
  char label[80];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Passability clearing");
  EXPECT_EQ(At(3, 3), kPassNotBuildable);
  EXPECT_EQ(At(4, 3), 0x80);
  // Clearing loses information, so its block keeps one byte for each cell and 2 more. Inverting is
  // its own reverse, which is why the block checked further down needs 2 bytes and no copy of the
  // map.
  EXPECT_EQ(document->newestAction->newestBlock->dataSize, static_cast<std::int32_t>(count + 2));
  document->Undo();
  EXPECT_EQ(Bytes(), before);
  ASSERT_TRUE(tool->InvertAll(view));
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Passability inverting");
  EXPECT_EQ(document->newestAction->newestBlock->dataSize, 2);
  EXPECT_EQ(At(3, 3), kPassNotBuildable);
  EXPECT_EQ(At(0, 0), kPassNotGround);
  // Two cells had the bit before, (3, 3) and (4, 3), and they are the ones without it after the
  // inversion.
  EXPECT_EQ(Flagged(kPassNotGround), static_cast<int>(count) - 2);
  ASSERT_TRUE(tool->InvertAll(view));
  EXPECT_EQ(Bytes(), before);
  // Two inversions are on the undo list now. Taking back the second gives the inverted map again,
  // and taking back the first gives the starting bytes.
  document->Undo();
  EXPECT_EQ(Flagged(kPassNotGround), static_cast<int>(count) - 2);
  document->Undo();
  EXPECT_EQ(Bytes(), before);
}

TEST_F(PassabilityTest, TheCliffLevelAssignmentIsOneUndoStep) {
  At(1, 1) = kPassNotAir;
  At(2, 2) = kPassNotBuildable;
  PassabilityOptions().mask = kPassNotAir;
  const std::vector<BYTE> before = Bytes();
  CPassabilityLevelHandler& handler = PassabilityLevelHandler();
  // Begin takes the chosen bit off the map: (1, 1) loses it although no Mark call names that cell,
  // while (2, 2) keeps its other bit. The Mark calls then set the bit, or take it off when the
  // last argument is true.
  handler.Begin(view, true);
  handler.Mark(view, 5, 5, false);
  handler.Mark(view, 5, 6, false);
  handler.Mark(view, 5, 6, true);
  // x = -1 lies off the map. Used unchecked in x + y * width, it would reach the last cell of row
  // 5.
  handler.Mark(view, -1, 6, false);
  char label[80];
  document->UndoLabel(label, sizeof(label));
  EXPECT_STREQ(label, "&Undo: Passability cliff level selection");
  EXPECT_EQ(At(1, 1), 0);
  EXPECT_EQ(At(2, 2), kPassNotBuildable);
  EXPECT_EQ(At(5, 5), kPassNotAir);
  EXPECT_EQ(At(5, 6), 0);
  const std::vector<BYTE> after = Bytes();
  // A single Undo takes back the clearing by Begin together with the marks, so they share one
  // action.
  document->Undo();
  EXPECT_EQ(Bytes(), before);
  document->Redo();
  EXPECT_EQ(Bytes(), after);
}

TEST_F(PassabilityTest, TheListChoosesTheBitsAndMakesTheToolCurrent) {
  tool->InitPalette();
  HWND list = tool->List();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
  char text[40] = "";
  SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_STREQ(text, "Not passable ground");
  // Another tool is made current first, so that the check at the end shows the list's command
  // brought this one back.
  SelectEditTool(kDefaultToolId);
  // LB_SETSEL changes the selection without sending LBN_SELCHANGE, so the test passes that notice
  // to the tool itself. Rows 0 and 2 are selected and row 1, the ground bit, is not.
  SendMessageA(list, LB_SETSEL, TRUE, 0);
  SendMessageA(list, LB_SETSEL, TRUE, 2);
  LRESULT result = 0;
  EXPECT_TRUE(tool->OnCommand(WM_COMMAND, MAKEWPARAM(kPassabilityList, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list),
                              view, &result));
  EXPECT_EQ(PassabilityOptions().mask, kPassNotBuildable | kPassNotAir);
  EXPECT_EQ(g_pCurrentEditTool, tool);
  SelectEditTool(kDefaultToolId);
}

}  // namespace
