// The cliff squares in the editor's scenario files: the stack block of a map
// read from bytes laid out by hand (levels by id bottom first, a stack named
// again by the index of an earlier one, the alternative look as the mark),
// the refusals of damaged stacks, and the squares saved and loaded back.
#include "editor/terrain/CliffSquareStacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/data/EditorMap.h"
#include "editor/data/EditorScenarioFile.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/tests/CliffStackFixture.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "world/map/MapChunk.h"
#include "world/scenario/Scenario.h"

namespace {

void PutU32(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// Leaf 20: the count, then the ids.
std::vector<BYTE> Ids(std::initializer_list<DWORD> ids) {
  std::vector<BYTE> out{static_cast<BYTE>(ids.size())};
  for (DWORD id : ids) PutU32(out, id);
  return out;
}

// The leaves of one stored stack's block 30.
using SLeaves = std::vector<std::pair<DWORD, std::vector<BYTE>>>;

// A stream of the header and one 8 x 8 map whose stack block holds the given
// blocks 30 in storing order ((1, 1), (3, 1), (5, 1), (1, 3), ...).
std::vector<BYTE> MapWithStacks(const std::vector<SLeaves>& stacks) {
  CMemoryStream stream;
  stream.OpenWrite(0x1000, 0x1000);
  CChunkArchive ar;
  ar.SetStream(&stream);
  ar.WriteHeader();
  const DWORD words[4] = {0, 0, 23, 25};
  ar.WriteChunk(kScenarioChunkHeader, words, sizeof(words));
  ar.BeginBlock(kMapChunk);
  BYTE create[48] = {8, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 'C', 0};
  ar.WriteChunk(kMapChunkCreate, create, sizeof(create));
  ar.BeginBlock(kMapChunkStacks);
  for (const SLeaves& leaves : stacks) {
    ar.BeginBlock(30);
    for (const auto& [id, bytes] : leaves) ar.WriteChunk(id, bytes.data(), static_cast<DWORD>(bytes.size()));
    ar.EndBlock();
  }
  ar.EndBlock();
  ar.EndBlock();
  ar.Close();
  ar.SetStream(nullptr);
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

class CliffSquareStacksTest : public ::testing::Test {
 protected:
  // The stack of a square as its levels' letters ('.' empty) and '*' for
  // the alternative look.
  std::string Letters(const SCliffSquare* square) {
    if (square == nullptr) return "?";
    std::string out;
    for (int i = 0; i < square->levelCount; ++i) {
      const SLevel* level = square->LevelAt(i);
      char code = '?';
      for (char c : std::string("RWLSMP"))
        if (level != nullptr && level == levels.Level(c)) code = c;
      out += code;
    }
    if (out.empty()) out = ".";
    if ((square->flags & kCliffSquareAltLook) != 0) out += '*';
    return out;
  }
  DWORD Id(char code) { return levels.Level(code)->dwId; }

  CCliffTestLevels levels;
};

TEST_F(CliffSquareStacksTest, AHandMadeStackBlockGivesEachMasterAndItsSiblingsTheirStacks) {
  const std::vector<BYTE> bytes = MapWithStacks({
      {{20, Ids({Id('R'), Id('W')})}, {40, {1}}},  // (1, 1): water on rock, alternative look
      {{30, {9, 0, 0, 0}}},                         // (3, 1): the stack of cell 9, (1, 1)
      {},                                           // (5, 1): empty
      {{20, Ids({1})}},                             // (1, 3): the ramp
      {{20, Ids({Id('S'), 77777, Id('M')})}},       // (3, 3): a level the tileset lacks is left out
      {{20, Ids({})}},                              // (5, 3): a count of 0 is an empty stack
  });
  CScenario scenario(false);
  ASSERT_EQ(LoadEditorScenarioStream(scenario, bytes.data(), static_cast<DWORD>(bytes.size())), XXX_OK);
  CMap* map = scenario.GetFirstMap();
  ASSERT_NE(map, nullptr);
  const struct {
    LONG x, y;
    const char* stack;
  } rows[] = {{1, 1, "RW*"}, {2, 2, "RW*"}, {3, 1, "RW*"}, {4, 2, "RW*"}, {5, 1, "."}, {1, 3, "P"},
              {2, 4, "P"},   {3, 3, "SM"},  {4, 4, "SM"},  {5, 3, "."},   {0, 0, "."}, {1, 5, "."}};
  for (const auto& row : rows) EXPECT_EQ(Letters(MapCliffSquare(map, row.x, row.y)), row.stack) << row.x << ", " << row.y;
  // Read squares carry no working marks.
  EXPECT_EQ(MapCliffSquare(map, 1, 1)->flags, kCliffSquareAltLook);
  EXPECT_EQ(MapCliffSquare(map, 3, 3)->flags, 0);
}

TEST_F(CliffSquareStacksTest, SixteenLevelsAreReadAndSeventeenRefused) {
  std::vector<BYTE> sixteen{16};
  for (int i = 0; i < 16; ++i) PutU32(sixteen, Id(i % 2 == 0 ? 'R' : 'S'));
  const std::vector<BYTE> bytes = MapWithStacks({{{20, sixteen}}});
  CScenario scenario(false);
  ASSERT_EQ(LoadEditorScenarioStream(scenario, bytes.data(), static_cast<DWORD>(bytes.size())), XXX_OK);
  EXPECT_EQ(MapCliffSquare(scenario.GetFirstMap(), 2, 2)->levelCount, 16);

  std::vector<BYTE> seventeen = sixteen;
  seventeen[0] = 17;
  PutU32(seventeen, Id('R'));
  const std::vector<BYTE> refused = MapWithStacks({{{20, seventeen}}});
  CScenario failed(false);
  EXPECT_EQ(LoadEditorScenarioStream(failed, refused.data(), static_cast<DWORD>(refused.size())), XXX_E_BADFORMAT);
  EXPECT_EQ(failed.GetMapCount(), 0);
}

TEST_F(CliffSquareStacksTest, DamagedStacksFailTheReadAndLeaveNoMaps) {
  std::vector<BYTE> truncated = Ids({Id('R'), Id('W')});
  truncated.pop_back();
  std::vector<BYTE> longer = Ids({Id('R')});
  longer.push_back(0);
  const struct {
    const char* what;
    std::vector<SLeaves> stacks;
  } cases[] = {
      {"ids cut short", {{{20, truncated}}}},
      {"a byte past the ids", {{{20, longer}}}},
      {"no count", {{{20, {}}}}},
      {"the position itself", {{}, {{30, {11, 0, 0, 0}}}}},
      {"a later position", {{{20, Ids({Id('R')})}}, {{30, {11, 0, 0, 0}}}}},
      {"an even cell", {{{20, Ids({Id('R')})}}, {{30, {10, 0, 0, 0}}}}},
      {"past the map", {{{20, Ids({Id('R')})}}, {{30, {0, 1, 0, 0}}}}},
      {"an index of 3 bytes", {{{20, Ids({Id('R')})}}, {{30, {9, 0, 0}}}}},
      {"a mark of 2 bytes", {{{20, Ids({Id('R')})}, {40, {1, 0}}}}},
  };
  for (const auto& c : cases) {
    const std::vector<BYTE> bytes = MapWithStacks(c.stacks);
    CScenario scenario(false);
    EXPECT_EQ(LoadEditorScenarioStream(scenario, bytes.data(), static_cast<DWORD>(bytes.size())), XXX_E_BADFORMAT)
        << c.what;
    EXPECT_EQ(scenario.GetMapCount(), 0) << c.what;
  }
}

TEST_F(CliffSquareStacksTest, SavedSquaresLoadBackWithTheirLevelsAndLookButNotTheirWorkingMarks) {
  CScenario scenario(false);
  auto* map = new CEditorMap(16, 16, &scenario);
  map->m_dwMapId = 1;
  scenario.AppendMap(map);
  const struct {
    LONG x, y;
    const char* letters;
    BYTE flags;
  } placed[] = {{1, 1, "RRW", kCliffSquareChanged | kCliffSquareAltLook},
                {5, 3, "RRW", kCliffSquarePlaced},
                {3, 7, "LP", 0},
                {11, 11, "M", kCliffSquareAltLook}};
  for (const auto& p : placed) {
    SCliffSquare square = levels.Square(p.letters);
    square.flags = p.flags;
    *MapCliffSquare(map, p.x, p.y) = square;
    CopyMasterToSiblings(map, p.x, p.y);
  }
  ASSERT_EQ(SaveEditorScenarioStream(scenario), XXX_OK);

  CScenario loaded(false);
  ASSERT_EQ(LoadEditorScenarioStream(loaded, scenario.GetSavedData(), scenario.GetSavedSize()), XXX_OK);
  CMap* back = loaded.GetFirstMap();
  ASSERT_NE(back, nullptr);
  for (LONG y = 0; y < 16; ++y)
    for (LONG x = 0; x < 16; ++x) {
      const SCliffSquare* before = MapCliffSquare(map, x, y);
      const SCliffSquare* after = MapCliffSquare(back, x, y);
      ASSERT_NE(after, nullptr);
      EXPECT_TRUE(after->SameStack(*before)) << x << ", " << y;
      EXPECT_EQ(after->flags, before->flags & kCliffSquareAltLook) << x << ", " << y;
    }
  EXPECT_EQ(Letters(MapCliffSquare(back, 6, 4)), "RRW");
  EXPECT_EQ(Letters(MapCliffSquare(back, 12, 12)), "M*");
}

TEST_F(CliffSquareStacksTest, AnEqualStackIsStoredAsTheIndexOfTheFirst) {
  const STileset* tileset = levels.Tileset();
  SCliffSquare a = levels.Square("RW");
  SCliffSquare b = levels.Square("RW");
  b.flags = kCliffSquareChanged;
  EXPECT_EQ(StoredStackOfSquare(a, tileset), StoredStackOfSquare(b, tileset));
  b.flags = kCliffSquareAltLook;
  EXPECT_FALSE(StoredStackOfSquare(a, tileset) == StoredStackOfSquare(b, tileset));

  // Written: the stack block of the map, its second and third stored stacks
  // naming the first by its cell index 17 ((1, 1) of a 16-wide map).
  CScenario scenario(false);
  auto* map = new CEditorMap(16, 16, &scenario);
  scenario.AppendMap(map);
  for (LONG x : {1, 3, 7}) {
    *MapCliffSquare(map, x, 1) = levels.Square("RW");
    CopyMasterToSiblings(map, x, 1);
  }
  ASSERT_EQ(SaveEditorScenarioStream(scenario), XXX_OK);
  const std::vector<BYTE> saved(scenario.GetSavedData(), scenario.GetSavedData() + scenario.GetSavedSize());
  // The leaf 30 payloads in the stream: 17 twice.
  int named = 0;
  const BYTE index[4] = {17, 0, 0, 0};
  for (std::size_t i = 0; i + 4 <= saved.size(); ++i)
    if (std::memcmp(&saved[i], index, 4) == 0) ++named;
  EXPECT_GE(named, 2);
  CScenario loaded(false);
  ASSERT_EQ(LoadEditorScenarioStream(loaded, saved.data(), static_cast<DWORD>(saved.size())), XXX_OK);
  for (LONG x : {1, 4, 7, 8}) EXPECT_EQ(Letters(MapCliffSquare(loaded.GetFirstMap(), x, 2)), "RW") << x;
  EXPECT_EQ(Letters(MapCliffSquare(loaded.GetFirstMap(), 5, 1)), ".");
}

TEST_F(CliffSquareStacksTest, HandlesAndIdsOfATileset) {
  const STileset* tileset = levels.Tileset();
  EXPECT_EQ(LevelIdInTileset(tileset, 1), 170918u);
  EXPECT_EQ(LevelIdInTileset(tileset, kRampLevelHandle), kRampLevelId);
  EXPECT_EQ(LevelIdInTileset(tileset, 0), 0u);
  EXPECT_EQ(LevelIdInTileset(tileset, 6), 0u);
  EXPECT_EQ(LevelIdInTileset(nullptr, 1), 0u);
  EXPECT_EQ(LevelHandleInTileset(tileset, CCliffTestLevels::kMudId), 5u);
  EXPECT_EQ(LevelHandleInTileset(tileset, kRampLevelId), kRampLevelHandle);
  EXPECT_EQ(LevelHandleInTileset(tileset, 0), kNoLevelHandle);
  EXPECT_EQ(LevelHandleInTileset(tileset, 77777), kNoLevelHandle);
  // A handle a square holds that names no level is not stored.
  SCliffSquare square = levels.Square("RW");
  square.levels[1] = 40;
  const SStoredCellStack stored = StoredStackOfSquare(square, tileset);
  ASSERT_EQ(stored.count, 1);
  EXPECT_EQ(stored.ids[0], 170918u);
}

}  // namespace
