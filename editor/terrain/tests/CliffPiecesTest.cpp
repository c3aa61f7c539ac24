// The cliff piece tables: their size and sample rows, the rotations, the
// classification of tiles in its order, the weighted choice of a piece's
// object and the entity types' level lists.
#include "editor/terrain/CliffPieces.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorMap.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/WallRampPatterns.h"
#include "editor/terrain/tests/CliffStackFixture.h"
#include "gameserver/server/SyncRand.h"
#include "world/entities/EntityTypes.h"
#include "world/scenario/Scenario.h"

namespace {

// Entity types 1 .. n with the given unique ids as the global table for one
// test; the table before comes back after it.
class CTestEntityTypes {
 public:
  explicit CTestEntityTypes(const std::vector<DWORD>& ids)
      : m_pOld(g_pEntityTypes), m_wOld(g_wEntityTypeCount), m_Types(ids.size() + 1) {
    for (std::size_t i = 0; i < ids.size(); ++i) m_Types[i + 1].etiIndex.dwUniqueId = ids[i];
    SetGlobalEntityTypes(m_Types.data(), static_cast<WORD>(ids.size()));
  }
  ~CTestEntityTypes() {
    FreeEntityTypeHash();
    SetGlobalEntityTypes(m_pOld, m_wOld);
  }
  SEntityType& operator[](int i) { return m_Types[static_cast<std::size_t>(i)]; }

 private:
  SEntityType* m_pOld;
  WORD m_wOld;
  std::vector<SEntityType> m_Types;
};

void AddItem(SCliffList& list, DWORD uniqueId, float chance, DWORD sets = 0) {
  SCliffItem item;
  item.fChance = chance;
  item.Eti.dwUniqueId = uniqueId;
  item.dwCliffSetFlags = sets;
  list.Items.Add(item);
}

class CliffPiecesTest : public ::testing::Test {
 protected:
  explicit CliffPiecesTest(const std::string& more = "DQA") : levels(0, more) { BuildPieceTables(&levels.Table()); }
  ~CliffPiecesTest() override { CliffPieceTables().Clear(); }

  // An 8 x 8 map whose tile at (2, 2) has the corners of the 2 x 2 grid.
  CMap* TileMap(const std::string& grid) {
    auto* map = new CEditorMap(8, 8, &scenario);
    scenario.AppendMap(map);
    LONG w = 0, h = 0;
    const std::vector<SCliffSquare> squares = levels.Grid(grid, &w, &h);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x) *MapCliffSquare(map, 2 + x, 2 + y) = squares[static_cast<std::size_t>(x + y * w)];
    return map;
  }

  const CCliffPieceTables& Tables() { return CliffPieceTables(); }

  CCliffTestLevels levels;
  CScenario scenario{false};
};

class CliffPiecesWithoutDeepWaterTest : public CliffPiecesTest {
 protected:
  CliffPiecesWithoutDeepWaterTest() : CliffPiecesTest("DA") {}
};

TEST_F(CliffPiecesTest, TablesHoldFourGeneralAndSeventyNineSpecialPieces) {
  ASSERT_EQ(Tables().General().size(), 4u);
  ASSERT_EQ(Tables().Special().size(), 79u);
  const char* general[] = {"kulso", "belso", "egyenes", "atlos"};
  const int lists[] = {0, 2, 1, 3};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(Tables().General()[static_cast<std::size_t>(i)].name, general[i]);
    EXPECT_EQ(Tables().General()[static_cast<std::size_t>(i)].listIndex, lists[i]);
  }
  std::map<std::string, int> names;
  for (const SSpecialCliffPiece& piece : Tables().Special()) ++names[piece.name];
  EXPECT_EQ(names.size(), 78u);
  for (const auto& [name, count] : names) EXPECT_EQ(count, name == "szikla4-2m-C" ? 2 : 1) << name;
  // The two "szikla4-2m-C" rows are the same piece.
  EXPECT_EQ(std::memcmp(Tables().Special()[2].corners, Tables().Special()[3].corners, sizeof(SSpecialCorner) * 4), 0);
  EXPECT_EQ(Tables().Special()[3].typeId, 170125u);
}

TEST_F(CliffPiecesTest, SampleSpecialRowsReadBackAsWritten) {
  struct SRow {
    int row;  // 1-based
    int kind;
    const char* name;
    DWORD typeId;
    const SLevel* listLevel;
    int list;
    int types[4];
    bool blocked[4];
    bool water;
  };
  const SLevel* doubleRock = levels.Level('D');
  const SLevel* deepWater = levels.Level('Q');
  const SLevel* altWater = levels.Level('A');
  const SRow rows[] = {
      {1, 0, "szikla4-2m-A", 11081544u, nullptr, 0, {0, 0, 4, 8}, {false, false, true, true}, false},
      {4, 0, "szikla4-2m-C", 170125u, nullptr, 0, {4, 0, 8, 8}, {true, false, true, true}, false},
      {13, 1, "szikla4-kulso", 0, doubleRock, 2, {0, 8, 8, 8}, {false, true, true, true}, false},
      {18, 2, "vizmely-atlos", 0, deepWater, 3, {1, 0, 0, 1}, {true, true, true, true}, true},
      {23, 7, "varfal2-special2", 123410104u, nullptr, 0, {0, 32, 16, 16}, {false, true, true, true}, false},
      {25, 3, "toalso-belso", 0, altWater, 0, {2, 2, 2, 1}, {true, true, true, true}, true},
      {31, 4, "mto-J", 170063u, nullptr, 0, {2, 1, 2, 0}, {true, true, true, true}, true},
      {43, 5, "toszikla-kulsoD", 21824832u, nullptr, 0, {2, 0, 0, 8}, {true, true, true, true}, true},
      {50, 5, "toszikla-D", 17592304u, nullptr, 0, {8, 2, 4, 8}, {true, true, false, true}, true},
      {62, 6, "tosziklamely-I", 170144u, nullptr, 0, {2, 1, 0, 8}, {true, true, true, true}, true},
      {76, 6, "tosziklamely-V", 11930608u, nullptr, 0, {8, 0, 1, 8}, {true, false, true, true}, true},
      {79, 6, "tosziklamely-Y", 12676200u, nullptr, 0, {8, 1, 4, 8}, {true, true, false, true}, true},
  };
  for (const SRow& row : rows) {
    const SSpecialCliffPiece& p = Tables().Special()[static_cast<std::size_t>(row.row - 1)];
    EXPECT_EQ(p.kind, row.kind) << row.row;
    EXPECT_STREQ(p.name, row.name) << row.row;
    EXPECT_EQ(p.typeId, row.typeId) << row.name;
    EXPECT_EQ(p.levelList, row.listLevel != nullptr ? &row.listLevel->CliffLists[row.list] : nullptr) << row.name;
    EXPECT_EQ(p.water, row.water) << row.name;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(p.corners[k].type, row.types[k]) << row.name << " corner " << k;
      EXPECT_EQ(p.corners[k].blocked, row.blocked[k]) << row.name << " corner " << k;
    }
  }
}

TEST_F(CliffPiecesTest, APieceTakesItsReferenceOffsetsHeightsAndBaseFromItsKind) {
  // "szikla4-egyenes": kind 1, corners 0, 0, 8, 8: the reference is the
  // first double-rock corner after (0, 0), the bare corners two lower.
  const SSpecialCliffPiece* p = Tables().FindSpecialByName("szikla4-egyenes");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->refX, 0);
  EXPECT_EQ(p->refY, 1);
  EXPECT_EQ(p->corners[0].countOffset, -2);
  EXPECT_EQ(p->corners[3].countOffset, 0);
  EXPECT_FLOAT_EQ(p->baseOffset, -1.5f);  // minus the rock step
  const float expected[9] = {-1.5f, -1.5f, -1.5f, -1.5f, -1.5f, -1.5f, 1.5f, 1.5f, 1.5f};
  for (int i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(p->heights[i], expected[i]) << i;
  // "toszikla-atlos": kind 5, corners 8, 2, 2, 8: the reference stays at
  // (0, 0)'s first successor of the type, (1, 1); water sits 2.5 lower.
  const SSpecialCliffPiece* t = Tables().FindSpecialByName("toszikla-atlos");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->refX, 1);
  EXPECT_EQ(t->refY, 1);
  EXPECT_EQ(t->corners[1].countOffset, -1);
  EXPECT_FLOAT_EQ(t->waterOffset, -2.5f);
  // Centre: merge(merge(8, 2), merge(2, 8)) = 2, the water step, less rock.
  EXPECT_FLOAT_EQ(t->heights[4], -1.0f - 1.5f);
  // Kind 3 keeps no base offset, kind 4 has one.
  EXPECT_FLOAT_EQ(Tables().FindSpecialByName("toalso-egyenes")->baseOffset, 0.0f);
  EXPECT_FLOAT_EQ(Tables().FindSpecialByName("mto-F")->baseOffset, 1.0f);
  // A bare corner stands two levels lower ("mto-F" corner 3).
  EXPECT_EQ(Tables().FindSpecialByName("mto-F")->corners[3].countOffset, -2);
  // "varfal4-belso" with only one reference corner at (1, 1).
  const SSpecialCliffPiece* w = Tables().FindSpecialByName("varfal4-belso");
  EXPECT_EQ(w->refX, 1);
  EXPECT_EQ(w->refY, 1);
  EXPECT_TRUE(w->corners[3].blocked);
  EXPECT_FALSE(w->corners[0].blocked);
}

TEST_F(CliffPiecesTest, RotationsMapCornersVerticesAndTheReference) {
  // Tile corners (0, 0), (1, 0), (0, 1), (1, 1) take these piece corners.
  const int pieceCorners[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
  for (int r = 0; r < 4; ++r)
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(g_RotationPieceCorner[r][p], pieceCorners[r][p]) << r << " " << p;
      EXPECT_EQ(g_RotationTileCorner[r][g_RotationPieceCorner[r][p]], p) << r << " " << p;
      // The corner vertices turn with the corners.
      const int vertex = (p & 1) * 2 + (p >> 1) * 6;
      const int k = pieceCorners[r][p];
      EXPECT_EQ(g_RotationPieceVertex[r][vertex], (k & 1) * 2 + (k >> 1) * 6) << r << " " << p;
    }
  for (int rx = 0; rx < 2; ++rx)
    for (int ry = 0; ry < 2; ++ry) {
      const int expected[4][2] = {{rx, ry}, {1 - ry, rx}, {1 - rx, 1 - ry}, {ry, 1 - rx}};
      for (int r = 0; r < 4; ++r) {
        int x = -1, y = -1;
        RotatedCorner(rx, ry, r, &x, &y);
        EXPECT_EQ(x, expected[r][0]) << rx << ry << " r " << r;
        EXPECT_EQ(y, expected[r][1]) << rx << ry << " r " << r;
      }
    }
  // The centre stays, edge midpoints go round: in rotation 1 the tile's top
  // middle takes the piece's left middle.
  for (int r = 0; r < 4; ++r) EXPECT_EQ(g_RotationPieceVertex[r][4], 4);
  EXPECT_EQ(g_RotationPieceVertex[1][1], 3);
}

TEST_F(CliffPiecesTest, TilesAreClassifiedInTheirOrder) {
  struct SCase {
    const char* grid;
    ETileClass expected;
    const char* piece;  // special or general name
    int rotation;
  } cases[] = {
      {". . / . .", ETileClass::Empty, nullptr, 0},
      {"R R / R R", ETileClass::Full, nullptr, 0},
      {"WW WW / WW WW", ETileClass::DeepWaterFull, nullptr, 0},  // also full, but deep water first
      {"RW RW / RW RW", ETileClass::Full, nullptr, 0},
      {". . / RR RR", ETileClass::Special, "szikla4-egyenes", 0},
      {"RR . / RR .", ETileClass::Special, "szikla4-egyenes", 1},
      {". . / . R", ETileClass::General, "kulso", 0},
      {"R . / . .", ETileClass::General, "kulso", 2},
      {". R / R R", ETileClass::General, "belso", 0},
      {"R . / . R", ETileClass::General, "atlos", 0},
      {"S . / S .", ETileClass::General, "egyenes", 1},
      {"R S / . .", ETileClass::None, nullptr, 0},  // two raised corners at different levels
      {"RR . / . .", ETileClass::Special, "szikla4-belso", 2},
      {"RRR . / . .", ETileClass::None, nullptr, 0},  // three levels above its neighbours
  };
  for (const SCase& c : cases) {
    CMap* map = TileMap(c.grid);
    const STileClassification got = Tables().ClassifyTile(map, 2, 2);
    EXPECT_EQ(got.tileClass, c.expected) << c.grid;
    if (c.expected == ETileClass::Special) {
      ASSERT_NE(got.special, nullptr) << c.grid;
      EXPECT_STREQ(got.special->name, c.piece) << c.grid;
    }
    if (c.expected == ETileClass::General) {
      ASSERT_NE(got.general, nullptr) << c.grid;
      EXPECT_STREQ(got.general->name, c.piece) << c.grid;
    }
    if (c.piece != nullptr) EXPECT_EQ(got.rotation, c.rotation) << c.grid;
  }
  CMap* full = TileMap("SR SR / SR SR");
  EXPECT_EQ(Tables().ClassifyTile(full, 2, 2).level, levels.Level('R'));
  CMap* deep = TileMap("WW WW / WW WW");
  EXPECT_EQ(Tables().ClassifyTile(deep, 2, 2).level, levels.Level('Q'));
  CMap* general = TileMap(". . / M M");
  EXPECT_EQ(Tables().ClassifyTile(general, 2, 2).level, levels.Level('M'));
}

TEST_F(CliffPiecesTest, ARampAtTheReferenceOrAtCornerZeroFitsNoGeneralPiece) {
  // The raised corner's top is the ramp: "kulso" fails in rotation 0, and
  // no other rotation has a raised reference.
  CMap* ramp = TileMap(". . / . P");
  const SLevel* level = nullptr;
  int rotation = -1;
  EXPECT_EQ(Tables().FindGeneralPiece(ramp, 2, 2, &level, &rotation), nullptr);
  EXPECT_FALSE(Tables().GeneralPieceFits(ramp, 2, 2, Tables().General()[0], 0, &level));
  // Corner 0's top is the ramp: nothing at all, though "belso" fits by
  // itself.
  CMap* corner = TileMap("P RR / RR RR");
  EXPECT_TRUE(Tables().GeneralPieceFits(corner, 2, 2, Tables().General()[1], 0, &level));
  EXPECT_EQ(Tables().FindGeneralPiece(corner, 2, 2, &level, &rotation), nullptr);
  EXPECT_EQ(Tables().ClassifyTile(corner, 2, 2).tileClass, ETileClass::None);
  CMap* plain = TileMap("R . / . .");
  EXPECT_NE(Tables().FindGeneralPiece(plain, 2, 2, &level, &rotation), nullptr);
}

TEST_F(CliffPiecesTest, AtlosTakesTheFarCornerAsItsReference) {
  const SGeneralCliffPiece& atlos = Tables().General()[3];
  ASSERT_STREQ(atlos.name, "atlos");
  EXPECT_EQ(atlos.refX, 1);
  EXPECT_EQ(atlos.refY, 1);
  // The level comes from (1, 1): corner 0 has the same level at the same
  // count, the lower corners are not compared by level.
  CMap* map = TileMap("SM R / W SM");
  const SLevel* level = nullptr;
  int rotation = -1;
  const SGeneralCliffPiece* found = Tables().FindGeneralPiece(map, 2, 2, &level, &rotation);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->name, "atlos");
  EXPECT_EQ(rotation, 0);
  EXPECT_EQ(level, levels.Level('M'));
}

TEST_F(CliffPiecesWithoutDeepWaterTest, ATilesetWithoutTheDeepWaterLevelSkipsTheSpecialFullClass) {
  ASSERT_EQ(g_pDeepWaterLevel, nullptr);
  EXPECT_EQ(Tables().Special().size(), 79u);
  EXPECT_EQ(Tables().FindSpecialByName("vizmely-egyenes")->levelList, nullptr);
  EXPECT_EQ(ChooseSpecialObject(*Tables().FindSpecialByName("vizmely-egyenes")), 0);
  CMap* map = TileMap("WW WW / WW WW");
  const STileClassification c = Tables().ClassifyTile(map, 2, 2);
  EXPECT_EQ(c.tileClass, ETileClass::Full);
  EXPECT_EQ(c.level, levels.Level('W'));
}

TEST(CliffPieceObjects, AListOfOneItemAlwaysYieldsIt) {
  CTestEntityTypes types({500u, 501u});
  SCliffList list;
  AddItem(list, 501u, 0.0f, 0x4);
  XxxSrand(7);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(ChooseListObject(&list, 0x1), 2);
  SCliffList empty;
  EXPECT_EQ(ChooseListObject(&empty, 0), 0);
  EXPECT_EQ(ChooseListObject(nullptr, 0), 0);
}

TEST(CliffPieceObjects, TheChoiceIsWeightedByChance) {
  CTestEntityTypes types({500u, 501u});
  SCliffList list;
  AddItem(list, 500u, 1.0f);
  AddItem(list, 501u, 3.0f);
  XxxSrand(12345);
  int counts[3] = {};
  for (int i = 0; i < 4000; ++i) ++counts[ChooseListObject(&list, 0)];
  EXPECT_EQ(counts[0], 0);
  EXPECT_GT(counts[2], 2800);
  EXPECT_LT(counts[2], 3200);
  EXPECT_EQ(counts[1] + counts[2], 4000);
}

TEST(CliffPieceObjects, TheMaskFiltersItemsAndFallsBackToTheFirst) {
  CTestEntityTypes types({500u, 501u, 502u});
  SCliffList list;
  AddItem(list, 500u, 1.0f, 0x1);
  AddItem(list, 501u, 1.0f, 0x2);
  AddItem(list, 502u, 1.0f, 0x6);
  XxxSrand(99);
  int counts[4] = {};
  for (int i = 0; i < 400; ++i) ++counts[ChooseListObject(&list, 0x4)];
  EXPECT_EQ(counts[1] + counts[2], 0);
  EXPECT_EQ(counts[3], 400);
  // No item shares the mask: the first item, eligible or not.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ChooseListObject(&list, 0x8), 1);
}

TEST(CliffPieceObjects, AnItemOfAnUnknownTypeIsNeverChosen) {
  CTestEntityTypes types({500u});
  SCliffList list;
  AddItem(list, 500u, 1.0f);
  AddItem(list, 777u, 100.0f);  // no such type
  XxxSrand(3);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(ChooseListObject(&list, 0), 1);
  SCliffList unknown;
  AddItem(unknown, 777u, 1.0f);
  AddItem(unknown, 778u, 1.0f);
  EXPECT_EQ(ChooseListObject(&unknown, 0), 0);
}

TEST_F(CliffPiecesTest, TheBuildFindsPieceTypesAndTheLevelListsOfEveryType) {
  CTestEntityTypes types({170119u, 600u, 601u, 602u});
  types[4].dwTypeFlags = 0x200000;  // a ramp piece: never a list's
  SLevel* rock = levels.Mutable('R');
  SLevel* water = levels.Mutable('W');
  AddItem(rock->CliffLists[2], 600u, 1.0f);
  AddItem(rock->CliffLists[1], 602u, 1.0f);
  AddItem(water->CliffLists[3], 601u, 1.0f);
  AddItem(water->CliffLists[0], 600u, 1.0f);
  water->dwFlags |= kLevelSecondBackRef;
  BuildPieceTables(&levels.Table());
  EXPECT_EQ(Tables().FindSpecialByName("szikla4-2m-B")->typeIndex, 1);
  EXPECT_EQ(Tables().FindSpecialByName("szikla4-2m-A")->typeIndex, 0);  // not in the data
  EXPECT_EQ(ChooseSpecialObject(*Tables().FindSpecialByName("szikla4-2m-B")), 1);
  const SCliffTypeRecord* both = Tables().TypeRecord(2);
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->levelA, rock);
  EXPECT_EQ(both->listA, 2);
  EXPECT_EQ(both->levelB, water);
  EXPECT_EQ(both->listB, 0);
  const SCliffTypeRecord* second = Tables().TypeRecord(3);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->levelA, nullptr);
  EXPECT_EQ(second->listB, 3);
  EXPECT_EQ(Tables().TypeRecord(4), nullptr);
  // Same list and facing; another facing; the second slot with its angle.
  EXPECT_TRUE(SameLevelList(*both, 90.0f, *both, 90.0f));
  EXPECT_TRUE(SameLevelList(*both, 90.0f, *both, 450.0f));
  EXPECT_FALSE(SameLevelList(*both, 90.0f, *second, 90.0f));
  EXPECT_TRUE(SameLevelList(*second, 90.0f, *second, 90.0f));
  // Rebuilt from a changed tileset, the records follow it.
  rock->CliffLists[2].Items.DestroyAll();
  water->CliffLists[0].Items.DestroyAll();
  BuildPieceTables(&levels.Table());
  EXPECT_EQ(Tables().TypeRecord(2), nullptr);
}

}  // namespace
