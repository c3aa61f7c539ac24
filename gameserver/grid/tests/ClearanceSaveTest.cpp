// The clearance record of a saved game: the blocks that waited for their
// drawing come back showing the bytes they showed and wait again; a damaged
// record is refused with its code and leaves the grid as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/grid/ClearanceSave.h"
#include "gameserver/grid/tests/GridFixture.h"

namespace {

using Rows = std::vector<std::string>;

std::vector<BYTE> SaveClearance(ClearanceSet* set) {
  CXxxDArrayBase array;
  CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
  SerializeClearanceState(set, stream);
  return std::vector<BYTE>(array.items, array.items + array.count);
}

// The code of reading the bytes (0, or the exception's; 1 when bytes are
// left over).
DWORD LoadClearance(ClearanceSet* set, std::vector<BYTE> bytes) {
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  try {
    SerializeClearanceState(set, stream);
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  return stream.GetRemaining() == 0 ? 0u : 1u;
}

void PutU16(std::vector<BYTE>& out, WORD v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}
void PutU32(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
// A block's 64 bytes from rows of digits.
void PutBlock(std::vector<BYTE>& out, const Rows& rows) {
  for (const std::string& row : rows)
    for (char c : row) out.push_back(static_cast<BYTE>(c - '0'));
}

const Rows kThrees(8, "33333333");
// Clearance layer 1 (2 x 2 walkers) of open ground: the anchors of the last
// column and row reach past the edge.
const Rows kOpenTwoByTwo = {"22221100", "22221100", "22221100", "22221100",
                            "11111100", "11111100", "00000000", "00000000"};

// One cell of the open 8 x 8 grid closed on the ground and not yet flushed:
// clearance layers 0 and 1 wait, their one block showing the open ground.
TEST(ClearanceSave, TheRecordListsTheWaitingBlocksWithTheBytesTheyShow) {
  TextGrid g(Rows(8, "........"));
  g.grid->m_pClearanceSet->AdjustCounts(2, 1, 0, 1);
  std::vector<BYTE> fixture = {1, 2};  // a set, two waiting layers
  fixture.push_back(0);                // layer 0
  PutU32(fixture, 1);                  // one block
  PutU16(fixture, 0);
  PutU16(fixture, 0);
  PutBlock(fixture, kThrees);
  fixture.push_back(1);  // layer 1
  PutU32(fixture, 1);
  PutU16(fixture, 0);
  PutU16(fixture, 0);
  PutBlock(fixture, kOpenTwoByTwo);
  ASSERT_EQ(fixture.size(), kClearanceRecordFixedSize + 2 * (kClearanceLayerEntrySize + kClearanceBlockEntrySize));
  EXPECT_EQ(SaveClearance(g.grid->m_pClearanceSet), fixture);
  // Flushed, nothing waits.
  PendingGridUpdates::Flush();
  EXPECT_EQ(SaveClearance(g.grid->m_pClearanceSet), (std::vector<BYTE>{1, 0}));
  EXPECT_EQ(SaveClearance(nullptr), (std::vector<BYTE>{0}));
}

// The loaded grid's entities count the closed cell again; without the
// record the load's flush would draw it at once. With it the block shows
// the open ground until the next flush, as in the game that was saved.
TEST(ClearanceSave, ALoadedBlockShowsItsSavedBytesUntilTheNextFlush) {
  std::vector<BYTE> record;
  {
    TextGrid saved(Rows(8, "........"));
    saved.grid->m_pClearanceSet->AdjustCounts(2, 1, 0, 1);
    record = SaveClearance(saved.grid->m_pClearanceSet);
  }
  TextGrid loaded(Rows(8, "........"));
  ClearanceSet* set = loaded.grid->m_pClearanceSet;
  set->AdjustCounts(2, 1, 0, 1);
  ASSERT_EQ(LoadClearance(set, record), 0u);
  // Reading changes nothing.
  EXPECT_EQ(loaded.Clearance(0), kThrees);
  EXPECT_EQ(set->m_aLayers[0].m_DirtyBlocks.size(), 1u);
  ApplyLoadedClearanceSets();
  EXPECT_EQ(loaded.Clearance(0), kThrees);
  EXPECT_EQ(loaded.Clearance(1), kOpenTwoByTwo);
  ASSERT_EQ(set->m_DirtyLayers.size(), 2u);
  EXPECT_EQ(set->m_DirtyLayers[0], &set->m_aLayers[0]);
  EXPECT_EQ(set->m_DirtyLayers[1], &set->m_aLayers[1]);
  EXPECT_EQ(set->m_bPending, 1);
  EXPECT_EQ(SaveClearance(set), record);
  // The next flush draws the closed cell from the counts.
  PendingGridUpdates::Flush();
  EXPECT_EQ(loaded.Clearance(0),
            (Rows{"11002222", "11002222", "11112222", "11112222", "22222222", "22222222", "22222222", "22222222"}));
  EXPECT_TRUE(set->m_DirtyLayers.empty());
  // The record is used once.
  ApplyLoadedClearanceSets();
  EXPECT_TRUE(set->m_DirtyLayers.empty());
}

// A grid of 10 x 8 cells: two blocks, the second cut by the grid's edge
// after its second column.
std::vector<BYTE> CutGridRecord(BYTE layers, BYTE layer, DWORD blocks, const std::vector<WORD>& xs,
                                BYTE value = 3) {
  std::vector<BYTE> out = {1, layers};
  for (BYTE n = 0; n < layers; ++n) {
    out.push_back(layer);
    PutU32(out, blocks);
    for (WORD x : xs) {
      PutU16(out, x);
      PutU16(out, 0);
      for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) out.push_back(x == 1 && column >= 2 ? 0 : value);
    }
  }
  return out;
}

TEST(ClearanceSave, ADamagedRecordIsRefusedAndLeavesTheGridAlone) {
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD code;
  };
  std::vector<BYTE> setByteTwo = CutGridRecord(1, 0, 1, {0});
  setByteTwo[0] = 2;
  std::vector<BYTE> noSet = CutGridRecord(1, 0, 1, {0});
  noSet[0] = 0;
  std::vector<BYTE> fourLayers = {1, 4};
  std::vector<BYTE> byteFour = CutGridRecord(1, 0, 1, {0});
  byteFour[2 + 5 + 4 + 9] = 4;
  std::vector<BYTE> pastTheEdge = CutGridRecord(1, 0, 1, {1});
  pastTheEdge[2 + 5 + 4 + 2] = 1;  // column 2 of the second block: cell 10, off the grid
  std::vector<BYTE> cut = CutGridRecord(1, 0, 1, {0});
  cut.pop_back();
  std::vector<BYTE> twoLayersNamedOnce = CutGridRecord(1, 0, 1, {0});
  const std::vector<BYTE> second = CutGridRecord(1, 1, 1, {0});
  twoLayersNamedOnce[1] = 2;
  twoLayersNamedOnce.insert(twoLayersNamedOnce.end(), second.begin() + 2, second.end());
  std::vector<BYTE> oneLayerTwice = CutGridRecord(2, 0, 1, {0});
  const Case cases[] = {
      {"both blocks of layer 2", CutGridRecord(1, 2, 2, {0, 1}), 0},
      {"two layers", twoLayersNamedOnce, 0},
      {"set byte 2", setByteTwo, XXX_E_BADFORMAT},
      {"no set named for a grid that has one", noSet, XXX_E_BADFORMAT},
      {"four layers", fourLayers, XXX_E_BADFORMAT},
      {"layer 3", CutGridRecord(1, 3, 1, {0}), XXX_E_BADFORMAT},
      {"a layer named twice", oneLayerTwice, XXX_E_BADFORMAT},
      {"a layer without blocks", CutGridRecord(1, 0, 0, {}), XXX_E_BADFORMAT},
      {"more blocks than the layer has", CutGridRecord(1, 0, 3, {0, 1, 0}), XXX_E_BADFORMAT},
      {"a block named twice", CutGridRecord(1, 0, 2, {1, 1}), XXX_E_BADFORMAT},
      {"a block outside", CutGridRecord(1, 0, 1, {2}), XXX_E_BADFORMAT},
      {"a byte of 4", byteFour, XXX_E_BADFORMAT},
      {"a byte past the grid's edge", pastTheEdge, XXX_E_BADFORMAT},
      {"a cut record", cut, XXX_E_STREAMREAD},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextGrid g(Rows(8, ".........."));
    ClearanceSet* set = g.grid->m_pClearanceSet;
    const Rows before = g.Clearance(0);
    EXPECT_EQ(LoadClearance(set, c.bytes), c.code);
    if (c.code == 0) {
      DropLoadedClearanceSets();
      continue;
    }
    // Nothing was kept: the grid stays as it was.
    ApplyLoadedClearanceSets();
    EXPECT_EQ(g.Clearance(0), before);
    EXPECT_TRUE(set->m_DirtyLayers.empty());
  }
}

}  // namespace
