/*
 * Checks the cliff data model from the raw bytes of one stack up to corner types, named levels and
 * grid arithmetic. A square stores handles, not pointers, and a handle gets its meaning from the
 * tileset bound at that moment. Most tests therefore start with a CCliffTestLevels, which supplies
 * a bound tileset and builds squares from letters written bottom to top. Binding also fills global
 * level pointers, so a test that binds its own local table unbinds it before returning.
 */
#include "editor/terrain/CliffModel.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "editor/terrain/tests/CliffStackFixture.h"
#include "gamedata/tables/LevelById.h"
#include "gamedata/tables/TilesetTable.h"

namespace {

// Sixteen handles of four bytes fill offsets 0 to 63, which puts the count at 64 and the flags at
// 65. Code that copies or compares squares as raw bytes depends on these positions.
TEST(CliffSquareLayout, SixtyEightBytesWithTheCountAndFlagsAtTheirOffsets) {
  EXPECT_EQ(sizeof(SCliffSquare), 68u);
  EXPECT_EQ(offsetof(SCliffSquare, levels), 0u);
  EXPECT_EQ(offsetof(SCliffSquare, levelCount), 64u);
  EXPECT_EQ(offsetof(SCliffSquare, flags), 65u);
}

TEST(CliffSquareLayout, AHandMadeRecordReadsAsItsStack) {
  CCliffTestLevels levels;
  // Handles 1 (rock) and 2 (water), little-endian; two levels; the
  // alternative look bit.
  unsigned char bytes[68] = {};
  // Only the low byte of each handle is set, and the zeroed array supplies the rest. With a count
  // of 2 the top is slot 1, the water handle at offset 4.
  bytes[0] = 0x01;
  bytes[4] = 0x02;
  bytes[64] = 2;
  bytes[65] = 0x04;
  SCliffSquare square;
  std::memcpy(&square, bytes, sizeof(bytes));
  EXPECT_EQ(square.LevelAt(0), levels.Level('R'));
  EXPECT_EQ(square.Top(), levels.Level('W'));
  EXPECT_EQ(square.flags, kCliffSquareAltLook);
  // And the other way: a ramp pushed on rock writes 0xFFFFFFFF at offset 4.
  SCliffSquare made = levels.Square("RP");
  unsigned char out[68];
  std::memcpy(out, &made, sizeof(out));
  const unsigned char expected[8] = {0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::memcmp(out, expected, 8), 0);
  EXPECT_EQ(out[64], 2);
}

// Handle h stands for entry h - 1 of the tileset's references, which keeps 0 free for "no level".
// The ramp has a reserved handle outside that range.
TEST(CliffLevelHandles, ResolveOnlyIndicesOfTheBoundTileset) {
  CCliffTestLevels levels;  // five levels
  ASSERT_EQ(levels.Tileset()->LevelReferences.GetCount(), 5);
  for (LevelHandle h = 1; h <= 5; ++h) {
    EXPECT_EQ(ResolveLevel(h), levels.Tileset()->LevelReferences[static_cast<int>(h - 1)]) << h;
    EXPECT_EQ(LevelHandleOf(ResolveLevel(h)), h);
  }
  struct SRow {
    LevelHandle handle;
    bool resolves;
  };
  // These values surround the valid range 1 to 5. Zero would wrap around when 1 is subtracted, and
  // 0xFFFFFFFE minus 1 becomes -3 as a signed int, so an upper bound check alone would let it
  // through.
  const SRow rows[] = {{0, false}, {6, false}, {7, false}, {0x7FFFFFFFu, false}, {0xFFFFFFFEu, false}};
  for (const SRow& row : rows) EXPECT_EQ(ResolveLevel(row.handle) != nullptr, row.resolves) << row.handle;
  ASSERT_NE(ResolveLevel(kRampLevelHandle), nullptr);
  EXPECT_EQ(ResolveLevel(kRampLevelHandle)->dwId, 1u);
  EXPECT_TRUE(IsRampLevel(ResolveLevel(kRampLevelHandle)));
  EXPECT_FALSE(IsRampLevel(levels.Level('R')));
  EXPECT_FALSE(IsRampLevel(nullptr));
}

TEST(CliffLevelHandles, AnEmptyReferenceSlotAndNoTilesetResolveToNothing) {
  CCliffTestLevels levels;
  // Slot 2 belongs to handle 3. Emptying it must not shift the other handles, so handle 2 still
  // resolves.
  levels.Tileset()->LevelReferences[2] = nullptr;
  EXPECT_EQ(ResolveLevel(3), nullptr);
  EXPECT_NE(ResolveLevel(2), nullptr);
  UnbindCliffTileset();
  EXPECT_EQ(ResolveLevel(1), nullptr);
  // The ramp is built in, so its handle resolves even with no tileset bound.
  EXPECT_NE(ResolveLevel(kRampLevelHandle), nullptr);
}

// A push has to store a handle, and a level missing from the tileset's references has none. The
// refusal leaves both the count and the flags as they were, so the square is not marked changed.
TEST(CliffLevelHandles, ALevelTheTilesetDoesNotListCannotBePushed) {
  CCliffTestLevels levels;
  SLevel stranger;
  stranger.dwId = 4242;
  SCliffSquare square{};
  EXPECT_FALSE(square.Push(&stranger));
  EXPECT_FALSE(square.Push(nullptr));
  EXPECT_FALSE(square.InsertBottom(&stranger));
  EXPECT_EQ(square.levelCount, 0);
  EXPECT_EQ(square.flags, 0);
}

TEST(CliffLevelById, TheRampIsBuiltInAndTheRestComesFromTheTable) {
  CCliffTestLevels levels;
  // The comparison is by address: id 1 yields the one built-in ramp object, not an entry of the
  // table.
  EXPECT_EQ(FindLevelById(1, &levels.Table()), &BuiltInRampLevel());
  EXPECT_EQ(FindLevelById(170918u, &levels.Table()), levels.Level('R'));
  EXPECT_EQ(FindLevelById(12345u, &levels.Table()), nullptr);
  const SLevel& ramp = BuiltInRampLevel();
  EXPECT_EQ(ramp.fHeight, 0.0f);
  EXPECT_EQ(ramp.cRampDefaultLength, 8);
  EXPECT_EQ(ramp.cRampMinLength, 2);
  EXPECT_EQ(ramp.cRampMaxLength, 16);
  EXPECT_EQ(ramp.cRampStartMaxLength, 14);
}

// The base height is the sum of all levels below the top, and the total adds the top one. For
// "RSL" that is 1.5 + 0.5 = 2.0, then 2.0 + 2.0 = 4.0. A single level therefore has a base of 0.
TEST(CliffSquareStack, HeightsOfEmptyOneAndThreeLevels) {
  CCliffTestLevels levels;
  const SCliffSquare empty = levels.Square(".");
  EXPECT_EQ(empty.Top(), nullptr);
  EXPECT_EQ(empty.TotalBaseHeight(), 0.0f);
  EXPECT_EQ(empty.TotalHeight(), 0.0f);
  const SCliffSquare one = levels.Square("R");
  EXPECT_EQ(one.Top(), levels.Level('R'));
  EXPECT_EQ(one.TotalBaseHeight(), 0.0f);
  EXPECT_EQ(one.TotalHeight(), 1.5f);
  const SCliffSquare three = levels.Square("RSL");  // 1.5 + 0.5 + 2.0
  EXPECT_EQ(three.TotalBaseHeight(), 2.0f);
  EXPECT_EQ(three.TotalHeight(), 4.0f);
  int count = 0;
  EXPECT_EQ(three.TopAndCount(&count), levels.Level('L'));
  EXPECT_EQ(count, 3);
  // FromTop counts downwards, so with three levels 0 is the top and 2 the bottom. Indices on
  // either side of that range give null.
  EXPECT_EQ(three.FromTop(0), levels.Level('L'));
  EXPECT_EQ(three.FromTop(2), levels.Level('R'));
  EXPECT_EQ(three.FromTop(3), nullptr);
  EXPECT_EQ(three.FromTop(-1), nullptr);
  EXPECT_EQ(three.LevelAt(3), nullptr);
}

TEST(CliffSquareStack, PushStopsAtSixteenAndLeavesAFullSquareAsItWas) {
  CCliffTestLevels levels;
  SCliffSquare square{};
  // S and R alternate so that a refused insertion which had already shifted the slots would show
  // up in the byte comparison below.
  for (int i = 0; i < kCliffStackMax; ++i) ASSERT_TRUE(square.Push(levels.Level(i % 2 ? 'R' : 'S'))) << i;
  EXPECT_EQ(square.levelCount, 16);
  const SCliffSquare full = square;
  EXPECT_FALSE(square.Push(levels.Level('W')));
  EXPECT_FALSE(square.InsertBottom(levels.Level('W')));
  EXPECT_EQ(std::memcmp(&square, &full, sizeof(square)), 0);
}

TEST(CliffSquareStack, PopInsertRemoveAndTruncateKeepTheSlotsAboveTheCountZero) {
  CCliffTestLevels levels;
  SCliffSquare square = levels.Square("RW");
  // A flag set beforehand shows that editing adds the changed bit to the flags instead of
  // overwriting them.
  square.flags = kCliffSquareAltLook;
  ASSERT_TRUE(square.InsertBottom(levels.Level('S')));
  EXPECT_EQ(square.levelCount, 3);
  EXPECT_EQ(square.LevelAt(0), levels.Level('S'));
  EXPECT_EQ(square.LevelAt(1), levels.Level('R'));
  EXPECT_EQ(square.Top(), levels.Level('W'));
  EXPECT_EQ(square.flags, kCliffSquareAltLook | kCliffSquareChanged);
  square.RemoveBottom();
  EXPECT_EQ(square.levelCount, 2);
  EXPECT_EQ(square.LevelAt(0), levels.Level('R'));
  // Shifting the stack down leaves its old top slot behind, and that slot must be cleared. A stale
  // handle there would make equal stacks differ when compared as bytes.
  EXPECT_EQ(square.levels[2], kNoLevelHandle);
  square.Pop();
  EXPECT_EQ(square.levelCount, 1);
  EXPECT_EQ(square.levels[1], kNoLevelHandle);
  // The earlier edits already set the changed bit, so it is cleared here to show that Truncate
  // sets it by itself.
  square.flags = 0;
  square.Truncate(5);  // nothing to remove, still marked changed
  EXPECT_EQ(square.levelCount, 1);
  EXPECT_EQ(square.flags, kCliffSquareChanged);
  square.Truncate(0);
  EXPECT_EQ(square.levelCount, 0);
  EXPECT_EQ(square.levels[0], kNoLevelHandle);
  square.Pop();  // an empty square stays empty
  square.RemoveBottom();
  EXPECT_EQ(square.levelCount, 0);
}

// The count is a signed byte read from the record, so it can be too large or negative. Top must
// not index slot 99 or -4, and Push must not write at 100 or -3. With 100 the sum still covers the
// real slots, 1.5 - 1.0 = 0.5, while a negative count sums nothing.
TEST(CliffSquareStack, ACorruptCountNeverReadsBeyondTheStack) {
  CCliffTestLevels levels;
  SCliffSquare square = levels.Square("RW");
  square.levelCount = 100;  // as a damaged snapshot could bring it
  EXPECT_EQ(square.Top(), nullptr);
  EXPECT_EQ(square.LevelAt(20), nullptr);
  EXPECT_EQ(square.TotalHeight(), 0.5f);  // the two real levels only
  EXPECT_FALSE(square.Push(levels.Level('R')));
  square.levelCount = -3;
  EXPECT_EQ(square.Top(), nullptr);
  EXPECT_EQ(square.TotalHeight(), 0.0f);
  EXPECT_FALSE(square.Push(levels.Level('R')));
}

// Order matters as well as content: "WR" holds the same levels as "RW" but is a different stack.
TEST(CliffSquareStack, SameStackComparesCountAndHandlesNotFlags) {
  CCliffTestLevels levels;
  SCliffSquare a = levels.Square("RW");
  SCliffSquare b = levels.Square("RW");
  b.flags = 0x07;
  EXPECT_TRUE(a.SameStack(b));
  EXPECT_FALSE(a.SameStack(levels.Square("R")));
  EXPECT_FALSE(a.SameStack(levels.Square("WR")));
  EXPECT_TRUE(levels.Square(".").SameStack(SCliffSquare{}));
}

// A corner matches when its count equals referenceCount + countOffset and its top fits the type.
// Type 2 wants a single water level on top, so "WW" fails it and matches type 1 instead. Type 4
// accepts any rock top, even "RR", which also matches type 8. Types 0 and 3 test the count alone.
// For "RR" with offset -1 and reference 3, the count is 3 - 1 = 2 and it matches.
TEST(CliffCorners, MatchesTheTopOfTheStackByType) {
  CCliffTestLevels levels;
  ASSERT_EQ(g_pRockLevel, levels.Level('R'));
  ASSERT_EQ(g_pWaterLevel, levels.Level('W'));
  struct SRow {
    const char* stack;
    int type;
    int countOffset;
    int referenceCount;
    bool matches;
  };
  const SRow rows[] = {
      {"RW", 2, 0, 2, true},  {"WW", 2, 0, 2, false}, {"WW", 1, 0, 2, true},  {"W", 2, 0, 1, true},
      {"W", 1, 0, 1, false},  {"RR", 4, 0, 2, true},  {"R", 8, 0, 1, false},  {"RR", 8, 0, 2, true},
      {"SR", 8, 0, 2, false}, {"L", 16, 0, 1, true},  {"LL", 32, 0, 2, true}, {"SL", 32, 0, 2, false},
      {"RR", 8, -1, 3, true}, {"RR", 8, 0, 3, false}, {"S", 0, 0, 1, true},   {".", 0, 0, 0, true},
      {".", 4, 0, 0, false},  {"S", 3, 0, 1, true},
  };
  for (const SRow& row : rows)
    EXPECT_EQ(CornerMatches(levels.Square(row.stack), row.type, row.countOffset, row.referenceCount), row.matches)
        << row.stack << " type " << row.type;
}

// The arguments can come in either order. Equal types merge to themselves, while 0, unrelated
// types such as 4 and 16, and unlisted ones give 0. Merging the corners 8, 2, 2, 8 pair by pair
// gives 2 and 2, and then 2.
TEST(CliffCorners, MergeIsSymmetricWithItsTable) {
  struct SRow {
    int a, b, merged;
  };
  const SRow rows[] = {{1, 2, 2}, {1, 4, 4}, {1, 8, 1},   {2, 4, 4}, {2, 8, 2}, {4, 8, 4},
                       {16, 32, 16}, {0, 8, 0}, {4, 16, 0}, {8, 8, 8}, {0, 0, 0}, {64, 128, 0}};
  for (const SRow& row : rows) {
    EXPECT_EQ(MergeCornerTypes(row.a, row.b), row.merged) << row.a << ", " << row.b;
    EXPECT_EQ(MergeCornerTypes(row.b, row.a), row.merged) << row.b << ", " << row.a;
  }
}

// Types 2, 4 and 16 give the heights of W, R and L. Type 8 is not worked out as twice the rock
// height: without its own level it gives 0, not 3.0. Type 0 and the unlisted 64 also give 0.
TEST(CliffCorners, HeightsComeFromTheNamedLevels) {
  CCliffTestLevels levels;
  EXPECT_EQ(CornerTypeHeight(0), 0.0f);
  EXPECT_EQ(CornerTypeHeight(1), -2.0f);
  EXPECT_EQ(CornerTypeHeight(2), -1.0f);
  EXPECT_EQ(CornerTypeHeight(4), 1.5f);
  EXPECT_EQ(CornerTypeHeight(8), 0.0f);  // no double rock level in this tileset
  EXPECT_EQ(CornerTypeHeight(16), 2.0f);
  EXPECT_EQ(CornerTypeHeight(64), 0.0f);
}

// Binding completes an inverse level from its source: it adds the inverse flag, negates the height
// and exchanges cliff lists 0 and 2. With no source in the table, the level keeps its own values.
TEST(CliffNamedLevels, MissingOnesStayNullAndTheInversesNeedBoth) {
  CTilesetTable table;
  table.SetNumLevels(3);
  SLevel* source = table.GetLevel(0);
  source->dwId = 75881489u;
  source->fHeight = 1.25f;
  // List 0 gets one item and list 2 gets two, so the exchange can be seen from the counts.
  source->CliffLists[0].Items.Add(SCliffItem{});
  source->CliffLists[2].Items.Add(SCliffItem{});
  source->CliffLists[2].Items.Add(SCliffItem{});
  SLevel* inverse = table.GetLevel(1);
  inverse->dwId = 123410121u;
  // The water flag is set first to show that binding adds to the existing flags.
  inverse->dwFlags = kLevelWater;
  SLevel* lonely = table.GetLevel(2);
  lonely->dwId = 6611391u;  // the inverse of 6611277, which is missing
  lonely->fHeight = 3.0f;
  // Only the table is passed. Named levels and inverses come from it, without a tileset record.
  BindCliffTileset(nullptr, &table);
  for (const SNamedLevel& named : g_NamedLevels) EXPECT_EQ(*named.global, nullptr) << named.dwId;
  EXPECT_EQ(inverse->dwFlags, kLevelWater | kLevelInverse);
  EXPECT_EQ(inverse->fHeight, -1.25f);
  EXPECT_EQ(inverse->CliffLists[0].GetCount(), 2);  // source list 2
  EXPECT_EQ(inverse->CliffLists[2].GetCount(), 1);  // source list 0
  // The exchanged lists need their pieces turned: list 0 of an inverse by 180 degrees and list 3
  // by 90. A normal level's list 0 is not turned.
  EXPECT_EQ(CliffListAngle(inverse, 0), 180.0f);
  EXPECT_EQ(CliffListAngle(inverse, 3), 90.0f);
  EXPECT_EQ(CliffListAngle(source, 0), 0.0f);
  EXPECT_EQ(lonely->dwFlags, 0u);
  EXPECT_EQ(lonely->fHeight, 3.0f);
  // Binding again gives the same inverse, not the inverse of an inverse.
  BindCliffTileset(nullptr, &table);
  // The height is taken from the source each time. Negating the inverse's own value again would
  // give +1.25.
  EXPECT_EQ(inverse->fHeight, -1.25f);
  UnbindCliffTileset();
}

TEST(CliffNamedLevels, TheTableOfSeventeenIdsAndTheBaseLevels) {
  // The entries are checked by position, so reordering the table breaks this test even if every id
  // is still there.
  EXPECT_EQ(g_NamedLevels[5].dwId, 170011u);
  EXPECT_EQ(g_NamedLevels[5].global, &g_pDeepWaterLevel);
  EXPECT_EQ(g_NamedLevels[10].dwId, 137100358u);
  EXPECT_EQ(g_NamedLevels[12].dwId, 137100049u);
  CTilesetTable table;
  const DWORD ids[] = {170918u, 232880569u, 75880483u, 237050049u, 237050063u, 170011u, 123410098u, 123410092u};
  table.SetNumLevels(8);
  // The ids must be in place before binding, because binding looks them up to fill the global
  // pointers.
  for (int i = 0; i < 8; ++i) table.GetLevel(i)->dwId = ids[i];
  BindCliffTileset(nullptr, &table);
  struct SRow {
    const SLevel* selected;
    const SLevel* base;
    bool twice;
  };
  // This is id 170918, the one the fixture knows as R, so its row shows a base level mapping to
  // itself without doubling.
  const SLevel* other = table.GetLevel(0);
  // The rows copy the global pointers as they are now, so they have to be built after the binding
  // above.
  const SRow rows[] = {{g_pDoubleWallLevel, g_pWallLevel, true},  {g_pDoubleRockLevel, g_pRockLevel, true},
                       {g_pDeepWaterLevel, g_pWaterLevel, true},  {g_pAltWaterLevel, g_pWaterLevel, false},
                       {g_pAltRockLevel, g_pRockLevel, false},    {g_pWaterLevel, g_pWaterLevel, false},
                       {other, other, false},                     {nullptr, nullptr, false}};
  for (const SRow& row : rows) {
    // Starting from the opposite of the expected value catches a call that never writes the flag.
    bool twice = !row.twice;
    EXPECT_EQ(BaseLevelOf(row.selected, &twice), row.base);
    EXPECT_EQ(twice, row.twice);
  }
  // If the globals were null, the rows for the alternative levels would pass by comparing null
  // with null.
  EXPECT_NE(g_pDoubleWallLevel, nullptr);
  // The table is a local variable, so the globals must be cleared before it is destroyed or they
  // would dangle.
  UnbindCliffTileset();
  EXPECT_EQ(g_pRockLevel, nullptr);
}

// Masters lie on odd coordinates and tiles start on even ones, so the two grids are shifted by one
// cell. Master 1 owns cells 1 and 2, while tile 2 covers cells 2 and 3 and so touches masters 1
// and 3. Cell 0 yields -1, which is outside the map.
TEST(CliffGeometry, MastersTilesAndTheShapedArea) {
  struct SRow {
    LONG c, master, tile;
  };
  const SRow rows[] = {{0, -1, 0}, {1, 1, 0}, {2, 1, 2}, {3, 3, 2}, {4, 3, 4}};
  for (const SRow& row : rows) {
    EXPECT_EQ(CliffMasterOf(row.c), row.master) << row.c;
    EXPECT_EQ(TileOrigin(row.c), row.tile) << row.c;
  }
  // Both coordinates must be odd, so an even x is enough to rule out (2, 3).
  EXPECT_TRUE(IsCliffMaster(1, 3));
  EXPECT_FALSE(IsCliffMaster(2, 3));
  // Neighbours are two cells apart because each step crosses a whole master block. Entry 0 is
  // straight up in y, and entry 7 is the diagonal with both coordinates lower.
  EXPECT_EQ(g_CliffNeighbourOffsets[0][0], 0);
  EXPECT_EQ(g_CliffNeighbourOffsets[0][1], -2);
  EXPECT_EQ(g_CliffNeighbourOffsets[7][0], -2);
  EXPECT_EQ(g_CliffNeighbourOffsets[7][1], -2);
}

}  // namespace
