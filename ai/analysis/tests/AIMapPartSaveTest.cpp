// The map part's saved state: the lands, the pending cells, the land maps
// of the labelled maps, the player's views and the slot-12 player's spot
// tables, against bytes laid out by hand, read back to the same bytes, and
// the refusals with their codes and what a refusal leaves.
#include <gtest/gtest.h>

#include <vector>

#include "ai/AIComponent.h"
#include "ai/analysis/AIMapPart.h"
#include "ai/entities/AIShelterElement.h"
#include "ai/objects/AISave.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/tests/AITestWorld.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/grid/tests/GridFixture.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityWorldAccess.h"

namespace {

struct SAISaveGridTables {
  SAISaveGridTables() { EnsureGridTables(); }
};

// Little-endian bytes by hand.
struct SAIBytes {
  std::vector<BYTE> bytes;
  void U8(BYTE v) { bytes.push_back(v); }
  void U16(WORD v) {
    for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
  }
  void U32(DWORD v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
  }
  void Id(const EntityId& id) {
    U8(id.kind);
    U8(0);
    U16(id.wId);
    U32(id.uqId);
  }
};

class AIMapPartSave : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    InstallGameMapSide();
    player = &NewPlayer(CAIP_Map::kSpotSlot);
    map = AIEnsureMapPart(player);
    SEntity* mapEntity = world.MapEntity();
    record = player->GetEntityRecord(mapEntity);
    ASSERT_NE(record, nullptr);
    record->Bind(player, mapEntity);
    shelter = static_cast<CAIE_Shelter*>(AICreateShelterElement(*player, *record, mapEntity));
    record->apElements[eAIElementShelter] = shelter;
    ASSERT_NE(shelter->GetLandMap(), nullptr);
    width = shelter->GetWidth();
    depth = shelter->GetDepth();
  }
  void TearDown() override {
    if (record != nullptr) {
      record->apElements[eAIElementShelter] = nullptr;
      if (shelter != nullptr) shelter->Delete();
      record->ReleaseRecord();
    }
    g_AISpotTables.Reset();
    RemoveGameMapSide();
    AITest::TearDown();
  }
  MapPos Cell(LONG x, LONG y) {
    MapPos pos;
    pos.FromCell(world.MapEntity()->Id, static_cast<SHORT>(x), static_cast<SHORT>(y));
    return pos;
  }
  DWORD& Word(LONG x, LONG y) { return shelter->GetLandMap()[static_cast<std::size_t>(width) * y + x]; }
  std::vector<BYTE> Written() {
    CXxxDArrayBase array;
    {
      CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
      AIResetCheckWords(stream);
      CAIP_Map::SerializeTail(stream, player);
    }
    const BYTE* items = array.GetItems();
    return items != nullptr ? std::vector<BYTE>(items, items + array.GetCount()) : std::vector<BYTE>();
  }
  DWORD Read(std::vector<BYTE> bytes) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    try {
      CAIP_Map::SerializeTail(stream, player);
    } catch (CXxxCException& e) {
      return e.GetCode();
    }
    return 0;
  }
  // Two lands labelled on either side of a wall (column 20).
  void Label() {
    CMapGrid* grid = Cell(0, 0).GetMapGrid();
    for (LONG y = 0; y < depth; ++y)
      for (int layer = 0; layer < 2; ++layer) SetCellCode(grid, 20, y, 2, layer);
    PendingGridUpdates::Flush();
    map->LabelLandFrom(Cell(5, 30));
    map->LabelLandFrom(Cell(40, 30));
    ASSERT_EQ(map->GetLandCount(), 2u);
  }
  // The bytes of two lands (by hand), no pending cell, the map's land map
  // with the given words, the views and the empty tables of slot 12.
  std::vector<BYTE> Fixture(const std::vector<DWORD>& words, DWORD count1, DWORD count2) {
    SAIBytes b;
    b.U8(1);     // crossed the old path
    b.U32(77);   // the last query's frame stamp
    b.U32(2);
    for (DWORD number : {1u, 2u}) {
      b.U32(number);
      b.U32(number == 1 ? count1 : count2);
      b.U32(9999);
      b.U32(9999);
      for (int i = 0; i < 6; ++i) b.U32(0);
    }
    b.U32(0);  // pending cells
    b.U32(1);  // land maps
    b.Id(world.MapEntity()->Id);
    b.U32(static_cast<DWORD>(width));
    b.U32(static_cast<DWORD>(depth));
    for (DWORD word : words) b.U32(word);
    for (int i = 0; i < 9; ++i) b.U32(0);  // the views
    b.U8(1);                                // the tables
    for (int i = 0; i < 9; ++i) b.U32(0);
    b.U8(0);  // no field object
    return b.bytes;
  }
  std::vector<DWORD> Words() const {
    return std::vector<DWORD>(shelter->GetLandMap(), shelter->GetLandMap() + static_cast<std::size_t>(width) * depth);
  }

  SAISaveGridTables tables;
  CAITestWorld world;
  CAIPlayer* player = nullptr;
  CAIP_Map* map = nullptr;
  SAIEntity* record = nullptr;
  CAIE_Shelter* shelter = nullptr;
  LONG width = 0;
  LONG depth = 0;
};

TEST_F(AIMapPartSave, TheStateIsLaidOutAsWrittenByHandAndReadsBackToTheSameBytes) {
  // Nothing labelled: empty lists, empty views and tables.
  SAIBytes empty;
  empty.U8(0);
  empty.U32(0);
  for (int i = 0; i < 3; ++i) empty.U32(0);
  for (int i = 0; i < 9; ++i) empty.U32(0);
  empty.U8(1);
  for (int i = 0; i < 9; ++i) empty.U32(0);
  empty.U8(0);
  EXPECT_EQ(Written(), empty.bytes);
  Label();
  map->GetPathState().bCrossedOldPath = 1;
  map->GetPathState().dwFrameStamp = 77;
  map->GetPathState().dwTimerCalls = 3;
  const std::vector<DWORD> words = Words();
  const std::vector<BYTE> bytes = Fixture(words, map->GetLand(1)->dwCellCount, map->GetLand(2)->dwCellCount);
  EXPECT_EQ(Written(), bytes);
  // Read into a part whose land map and path state were lost: they come
  // back (the query timer is statistics, not saved).
  for (LONG i = 0; i < width * depth; ++i) shelter->GetLandMap()[i] = 0;
  map->GetPathState() = SAIPathQueryState{};
  ASSERT_EQ(Read(bytes), 0u);
  EXPECT_EQ(map->GetPathState().bCrossedOldPath, 1);
  EXPECT_EQ(map->GetPathState().dwFrameStamp, 77u);
  EXPECT_EQ(map->GetPathState().dwTimerCalls, 0u);
  EXPECT_EQ(Words(), words);
  EXPECT_EQ(map->GetLandCount(), 2u);
  EXPECT_EQ(Written(), bytes);
  // The land-map look-up reads the loaded numbers.
  EXPECT_EQ(map->GetLandMapWord(Cell(5, 30)), 1u);
}

TEST_F(AIMapPartSave, PendingCellsSpotsAndViewsComeBackAsTheyWere) {
  map->QueueLandCell(Cell(3, 4));
  map->QueueLandCell(Cell(9, 9));
  g_AISpotTables.Begin(0, 7, 98);
  SAISpot spot;
  spot.mpPos = Cell(12, 14);
  spot.eidSource = world.MapEntity()->Id;
  spot.dwFirst = 5;
  spot.dwSecond = 6;
  ASSERT_TRUE(g_AISpotTables.Append(0, spot));
  ASSERT_TRUE(g_AISpotTables.Append(0, spot));
  map->InitExpansionSpots(std::vector<SAIExpansionField>{});
  // That computed the tables again (no fields): set them up once more
  // and take the views.
  g_AISpotTables.Begin(0, 7, 98);
  ASSERT_TRUE(g_AISpotTables.Append(0, spot));
  ASSERT_TRUE(g_AISpotTables.Append(0, spot));
  CAISpotView& view = const_cast<CAISpotView&>(map->GetSpotView(0));
  view.Take(0);
  const std::vector<BYTE> bytes = Written();
  // Lost, then read back.
  g_AISpotTables.Reset();
  map->ProcessPendingLandCells();
  ASSERT_EQ(map->GetPendingLandCellCount(), 0);
  ASSERT_EQ(Read(bytes), 0u);
  EXPECT_EQ(map->GetPendingLandCellCount(), 2);
  const SAISpotTable* table = g_AISpotTables.Get(0);
  ASSERT_EQ(table->dwCount, 2u);
  EXPECT_EQ(table->dwUniqueId, 98u);
  EXPECT_EQ(table->dwTypeIndex, 7u);
  EXPECT_TRUE(table->spots[1].mpPos.Equals(Cell(12, 14)));
  EXPECT_EQ(table->spots[1].dwIndex, 1u);
  EXPECT_EQ(table->spots[1].dwSecond, 6u);
  EXPECT_EQ(map->GetSpotView(0).GetCount(), 2u);
  EXPECT_EQ(map->GetSpotView(0).GetUniqueId(), 98u);
  EXPECT_EQ(Written(), bytes);
}

TEST_F(AIMapPartSave, DamageIsRefusedWithItsCodeAndLeavesThePartAsItWas) {
  Label();
  const std::vector<DWORD> words = Words();
  const DWORD c1 = map->GetLand(1)->dwCellCount;
  const DWORD c2 = map->GetLand(2)->dwCellCount;
  const std::vector<BYTE> good = Fixture(words, c1, c2);
  ASSERT_EQ(Read(good), 0u);
  // Offsets by hand: the land count, land 2's number, the pending count,
  // the land map count, width, the first word, the views, the tables byte
  // and the first table's spot count.
  const std::size_t crossedByte = 0;
  const std::size_t landCount = 5;
  const std::size_t land2Number = landCount + 4 + 40;
  const std::size_t pendingCount = landCount + 4 + 80;
  const std::size_t mapCount = pendingCount + 4;
  const std::size_t mapWidth = mapCount + 4 + 8;
  const std::size_t firstWord = mapWidth + 8;
  const std::size_t views = firstWord + 4 * words.size();
  const std::size_t tablesByte = views + 36;
  const std::size_t spotCount = tablesByte + 1 + 8;
  auto put = [&good](std::size_t where, DWORD value) {
    std::vector<BYTE> bytes = good;
    for (int i = 0; i < 4; ++i) bytes[where + i] = static_cast<BYTE>(value >> (8 * i));
    return bytes;
  };
  // The land-map count at its limit with one byte fewer than its 64
  // smallest entries take.
  std::vector<BYTE> mapsAtLimit = put(mapCount, CAIP_Map::kSavedLandMapLimit);
  mapsAtLimit.resize(mapCount + 4 + CAIP_Map::kSavedLandMapLimit * 16 - 1);
  std::vector<BYTE> badByte = good;
  badByte[tablesByte] = 2;
  std::vector<BYTE> badCrossed = good;
  badCrossed[crossedByte] = 2;
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"ends in the path state", std::vector<BYTE>(good.begin(), good.begin() + 3), XXX_E_STREAMREAD},
      {"a crossed flag of 2", badCrossed, XXX_E_BADFORMAT},
      {"ends in the lands", std::vector<BYTE>(good.begin(), good.begin() + 50), XXX_E_STREAMREAD},
      {"ends in the words", std::vector<BYTE>(good.begin(), good.begin() + firstWord + 8), XXX_E_STREAMREAD},
      {"ends before the tables", std::vector<BYTE>(good.begin(), good.begin() + tablesByte), XXX_E_STREAMREAD},
      {"lands at the limit", put(landCount, CAIP_Map::kSavedLandLimit), XXX_E_STREAMREAD},
      {"lands past the limit", put(landCount, CAIP_Map::kSavedLandLimit + 1), XXX_E_BADFORMAT},
      {"land numbered as another", put(land2Number, 1), XXX_E_BADFORMAT},
      {"pending cells at the limit", put(pendingCount, CAIP_Map::kSavedPendingLimit), XXX_E_STREAMREAD},
      {"pending cells past the limit", put(pendingCount, CAIP_Map::kSavedPendingLimit + 1), XXX_E_BADFORMAT},
      {"land maps at the limit", mapsAtLimit, XXX_E_STREAMREAD},
      {"land maps past the limit", put(mapCount, CAIP_Map::kSavedLandMapLimit + 1), XXX_E_BADFORMAT},
      {"a land map of another width", put(mapWidth, static_cast<DWORD>(width - 1)), XXX_E_BADFORMAT},
      {"a land map past the bytes", put(mapWidth, 0x10000), XXX_E_STREAMREAD},
      {"a word past the land count", put(firstWord, 3), XXX_E_BADFORMAT},
      {"a view past the spot limit", put(views, kAISpotLimit + 1), XXX_E_BADFORMAT},
      {"a tables byte of 2", badByte, XXX_E_BADFORMAT},
      {"spots at the limit", put(spotCount, kAISpotLimit), XXX_E_STREAMREAD},
      {"spots past the limit", put(spotCount, kAISpotLimit + 1), XXX_E_BADFORMAT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Read(c.bytes), c.code);
    // Nothing taken: the lands, the words and the tables as they were.
    EXPECT_EQ(map->GetLandCount(), 2u);
    EXPECT_EQ(map->GetLand(1)->dwCellCount, c1);
    EXPECT_EQ(Words(), words);
    EXPECT_EQ(map->GetPathState().bCrossedOldPath, 1);
    EXPECT_EQ(Written(), good);
  }
  // A view at the limit is taken.
  EXPECT_EQ(Read(put(views, kAISpotLimit)), 0u);
  // The tables byte is slot 12's alone.
  CAIPlayer& other = NewPlayer(1);
  player = &other;
  EXPECT_EQ(Read(good), XXX_E_BADFORMAT);
}

}  // namespace
