// The wall and ramp tables: their size and order, sample definitions read
// back from the built patterns, the matcher on small stack grids and the
// 90-degree turn of cells and placements.
#include "editor/terrain/WallRampPatterns.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "editor/data/EditorMap.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/tests/CliffStackFixture.h"
#include "world/scenario/Scenario.h"

namespace {

class WallRampPatternsTest : public ::testing::Test {
 protected:
  WallRampPatternsTest() : levels(0, "C") {}
  ~WallRampPatternsTest() override {
    ClearPatternTable(g_WallPatterns);
    ClearPatternTable(g_RampPatterns);
  }

  // A map of the size whose squares at (ox, oy) are the grid's.
  CMap* MapWith(LONG width, LONG height, const std::string& grid, LONG ox = 0, LONG oy = 0) {
    return levels.MapWith(scenario, width, height, grid, ox, oy);
  }

  // The pattern "R . / S S" with one placement at (1, 0).
  static SPiecePattern RampOnRock() {
    CPatternTable table;
    CPatternBuilder builder(table);
    builder.BeginPattern(77, 2, 2, "test", 1.0f, 0.0f);
    builder.AddCell(&BuiltInRampLevel());
    builder.AddCell(nullptr);
    builder.AddCell(g_pRockLevel);
    builder.AddCell(g_pRockLevel);
    return table[0];
  }

  // The cells as the definitions write them: letters by level id.
  static std::string CellsText(const SPiecePattern& p) {
    const std::map<DWORD, std::string> letters = {{1u, "R"},          {0x00029BA6u, "S"}, {0x062ECC12u, "C"},
                                                  {0x0E2118C1u, "T"}, {0x075B1656u, "M"}, {0x075B16B2u, "V"},
                                                  {0x0064E14Du, "K"}, {0x12CACB08u, "I"}};
    std::string text;
    for (int y = 0; y < p.height; ++y) {
      if (y > 0) text += " / ";
      for (int x = 0; x < p.width; ++x) {
        if (x > 0) text += " ";
        const SPatternCell& c = p.Cell(x, y);
        if (c.kind == kPatternAnyCell) {
          text += "*";
        } else if (c.level == nullptr) {
          text += c.kind == kPatternCellFlat ? "." : "?";
        } else {
          const auto found = letters.find(c.level->dwId);
          text += found != letters.end() ? found->second : "?";
          if (c.kind == kPatternCellDouble) text += "2";
        }
      }
    }
    return text;
  }

  CCliffTestLevels levels;
  CScenario scenario{false};
};

TEST_F(WallRampPatternsTest, TablesHoldEveryDefinitionFollowedByItsThreeTurns) {
  BuildWallAndRampPatterns();
  ASSERT_EQ(g_WallPatterns.size(), 24u);
  ASSERT_EQ(g_RampPatterns.size(), 136u);
  std::set<std::string> names;
  for (const CPatternTable* table : {&g_WallPatterns, &g_RampPatterns})
    for (std::size_t i = 0; i < table->size(); i += 4) {
      const SPiecePattern& first = (*table)[i];
      EXPECT_TRUE(names.insert(first.name).second) << "name twice: " << first.name;
      for (std::size_t t = 0; t < 4; ++t) {
        EXPECT_STREQ((*table)[i + t].name, first.name);
        EXPECT_EQ((*table)[i + t].rotation, 90.0f * static_cast<float>(t)) << first.name;
      }
    }
  EXPECT_EQ(names.size(), 40u);
  // Building again starts afresh.
  BuildWallAndRampPatterns();
  EXPECT_EQ(g_WallPatterns.size(), 24u);
  EXPECT_EQ(g_RampPatterns.size(), 136u);
}

TEST_F(WallRampPatternsTest, SampleDefinitionsReadBackAsWritten) {
  // The wall and ramp levels of every letter present, so that no cell falls
  // back to a plain count cell.
  CCliffTestLevels all(0, "CKI");
  all.Mutable('M')->dwId = 0x075B1656u;  // the mud stands in for the second water level
  all.Rebind();
  BuildWallAndRampPatterns();
  struct SRow {
    int definition;  // 1-based, in table order
    const char* name;
    int width, height;
    std::vector<SPatternPlacement> placements;
    const char* cells;
  };
  const SRow rows[] = {
      {1, "Varfal2 sarok #1", 4, 4, {{0x075B16C0, 1, 1}, {0x075B16BC, 1, 3}, {0x075B16BE, 3, 3}},
       ". V V * / . V V V / . V V V / . . . ."},
      {3, "Varfal2 sarok #2 mirror ", 4, 4, {{0x075B16BE, 3, 1}, {0x075B16BA, 1, 3}, {0x075B16BC, 3, 3}},
       "* V V . / V V V . / V V V . / V . . ."},
      {5, "Varfal4 sarok #2", 4, 4, {{0x075B16A6, 1, 1}, {0x075B16A8, 1, 3}, {0x075B16AA, 3, 3}},
       ". V2 V2 * / . V2 V2 V2 / . V2 V2 V2 / . . . V2"},
      {7, "sziklarampabal", 2, 4, {{0x0DE17935, 1, 2}}, "R . / R . / R . / S S"},
      {12, "sziklarampajobbegyenes", 2, 6, {{0x00CE5C70, 1, 3}}, ". R / . R / . R / . R / . R / . S"},
      {16, "cvrrampajobbcsapott", 2, 2, {{0x026AE58C, 1, 0}}, ". R / C R"},
      {22, "topartjobbB", 2, 2, {{0x12CACAD1, 1, 1}}, ". R / T R"},
      {29, "mocsarbalC", 2, 2, {{0x12CACAD3, 1, 1}}, "R . / M ."},
      {32, "Varfal2_RampaJobb", 2, 4, {{0x075B16C8, 1, 2}}, ". R / . R / . R / V V"},
      {37, "canyon2rampabalegyenes", 2, 2, {{0x12CACA89, 1, 0}}, "R . / K ."},
      {40, "Icecavern2m_RampaJobb", 2, 2, {{0x12CACB1E, 1, 0}}, ". R / I I"},
  };
  for (const SRow& row : rows) {
    const bool wall = row.definition <= 6;
    const CPatternTable& table = wall ? g_WallPatterns : g_RampPatterns;
    const std::size_t at = static_cast<std::size_t>(4 * (wall ? row.definition - 1 : row.definition - 7));
    ASSERT_LT(at, table.size());
    const SPiecePattern& p = table[at];
    EXPECT_STREQ(p.name, row.name) << row.definition;
    EXPECT_EQ(p.width, row.width) << row.name;
    EXPECT_EQ(p.height, row.height) << row.name;
    ASSERT_EQ(p.placements.size(), row.placements.size()) << row.name;
    for (std::size_t i = 0; i < row.placements.size(); ++i) {
      EXPECT_EQ(p.placements[i].uniqueId, row.placements[i].uniqueId) << row.name << " " << i;
      EXPECT_EQ(p.placements[i].x, row.placements[i].x) << row.name << " " << i;
      EXPECT_EQ(p.placements[i].y, row.placements[i].y) << row.name << " " << i;
    }
    EXPECT_EQ(CellsText(p), row.cells) << row.name;
  }
}

TEST_F(WallRampPatternsTest, ALevelMissingFromTheTilesetLeavesCellsThatOnlyCountLevels) {
  BuildWallAndRampPatterns();  // the test tileset has no 0x12CACB08
  const SPiecePattern& ice = g_RampPatterns[4 * 32];
  ASSERT_STREQ(ice.name, "Icecavern2m_RampaBal");
  EXPECT_EQ(CellsText(ice), "R . / . .");
  EXPECT_EQ(ice.Cell(0, 1).kind, kPatternCellFlat);
  CMap* map = MapWith(6, 6, "SP S / SW R", 2, 2);
  EXPECT_EQ(MatchPattern(ice, map, 2, 2), 0);  // lower left has one level too many
  CMap* flat = MapWith(6, 6, "SP S / W R", 2, 2);
  EXPECT_EQ(MatchPattern(ice, flat, 2, 2), 2);
}

TEST_F(WallRampPatternsTest, RampOnRockFitsWhereTheCountsAndTopsAgree) {
  const SPiecePattern pattern = RampOnRock();
  struct SCase {
    const char* grid;
    int expected;  // base count + 1, or 0
  } cases[] = {
      {"RP R / RR RR", 2},      // b = 1
      {"P . / R R", 1},         // b = 0 over bare ground
      {"RP R / RR RRR", 0},     // lower right has one level too many
      {"RP RR / RR RR", 0},     // upper right not one level fewer
      {"RR R / RR RR", 0},      // no ramp on top
      {"RP R / RW RR", 0},      // lower left's top is not rock
      {"SP S / SR SR", 2},      // lower levels are not compared
  };
  for (const SCase& c : cases) {
    CMap* map = MapWith(6, 6, c.grid, 2, 3);
    EXPECT_EQ(MatchPattern(pattern, map, 2, 3), c.expected) << c.grid;
  }
}

TEST_F(WallRampPatternsTest, FindPieceGivesTheBaseHeightOfTheLowestLevels) {
  CPatternTable table{RampOnRock()};
  CMap* map = MapWith(6, 6, "SRP SR / SRR SRR", 1, 1);
  float base = -1.0f;
  ASSERT_EQ(FindPiece(map, table, 1, 1, &base), &table[0]);
  EXPECT_FLOAT_EQ(base, 0.5f + 1.5f);  // sand and rock under the ramp
  EXPECT_EQ(FindPiece(map, table, 0, 1, &base), nullptr);
}

TEST_F(WallRampPatternsTest, APatternFitsOnlyWhenAllItsCellsAreOnTheMap) {
  const SPiecePattern pattern = RampOnRock();
  CMap* map = MapWith(4, 4, "RP R / RR RR", 2, 2);
  EXPECT_EQ(MatchPattern(pattern, map, 2, 2), 2);
  EXPECT_EQ(MatchPattern(pattern, map, 3, 2), 0);  // x + 1 off the map
  EXPECT_EQ(MatchPattern(pattern, map, 2, 3), 0);  // y + 1 off the map
  EXPECT_EQ(MatchPattern(pattern, map, -1, 0), 0);
  // An any cell off the map fails the match too.
  CPatternTable table;
  CPatternBuilder builder(table);
  builder.BeginPattern(1, 2, 2, "any", 0, 0);
  builder.AddCell(&BuiltInRampLevel());
  builder.AddAnyCell();
  builder.AddCell(g_pRockLevel);
  builder.AddAnyCell();
  CMap* corner = MapWith(4, 4, "RP / RR", 3, 2);
  EXPECT_EQ(MatchPattern(table[0], corner, 3, 2), 0);
  CMap* inside = MapWith(4, 4, "RP SSS / RR .", 2, 2);
  EXPECT_EQ(MatchPattern(table[0], inside, 2, 2), 2);
}

TEST_F(WallRampPatternsTest, TurningMovesCellsAndPlacements) {
  const SPiecePattern pattern = RampOnRock();
  const SPiecePattern once = RotatePattern90(pattern);
  EXPECT_EQ(CellsText(once), ". S / R S");
  ASSERT_EQ(once.placements.size(), 1u);
  EXPECT_EQ(once.placements[0].x, 0.0f);
  EXPECT_EQ(once.placements[0].y, 1.0f);
  EXPECT_EQ(once.rotation, 90.0f);
  // A 2 x 4 pattern turns into a 4 x 2 one; four turns give the pattern back.
  BuildWallAndRampPatterns();
  const SPiecePattern& tall = g_RampPatterns[0];
  const SPiecePattern& wide = g_RampPatterns[1];
  EXPECT_EQ(wide.width, 4);
  EXPECT_EQ(wide.height, 2);
  EXPECT_EQ(CellsText(wide), ". . . S / R R R S");
  EXPECT_EQ(wide.placements[0].x, 2.0f);
  EXPECT_EQ(wide.placements[0].y, 1.0f);
  const SPiecePattern back = RotatePattern90(g_RampPatterns[3]);
  EXPECT_EQ(CellsText(back), CellsText(tall));
  EXPECT_EQ(back.placements[0].x, tall.placements[0].x);
  EXPECT_EQ(back.placements[0].y, tall.placements[0].y);
  EXPECT_EQ(back.rotation, 360.0f);
}

TEST_F(WallRampPatternsTest, ADoubleCellNeedsTwoLevelsOfItsLevel) {
  CPatternTable table;
  CPatternBuilder builder(table);
  builder.BeginPattern(1, 2, 2, "double", 0, 0);
  builder.AddDoubleCell(g_pWallLevel);
  builder.AddCell(nullptr);
  builder.AddCell(nullptr);
  builder.AddCell(nullptr);
  struct SCase {
    const char* grid;
    int expected;
  } cases[] = {{"LL . / . .", 1}, {"L . / . .", 0}, {"RL . / . .", 0}, {"RLL R / R R", 2}, {"LL R / . .", 0}};
  for (const SCase& c : cases) {
    CMap* map = MapWith(4, 4, c.grid);
    EXPECT_EQ(MatchPattern(table[0], map, 0, 0), c.expected) << c.grid;
  }
}

TEST_F(WallRampPatternsTest, TheEarlierDefinitionWinsAtACell) {
  BuildWallAndRampPatterns();
  // "R . / R . / R . / S S" and its straight kin: the ramp column on the
  // left over rock, lower at the right.
  CMap* map = MapWith(8, 8, "RP R / RP R / RP R / RR RR", 2, 2);
  float base = 0.0f;
  const SPiecePattern* found = FindPiece(map, g_RampPatterns, 2, 2, &base);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->name, "sziklarampabal");
  EXPECT_EQ(found->rotation, 0.0f);
  EXPECT_FLOAT_EQ(base, 1.5f);
  // The same shape turned once is found as the first turn.
  CMap* turned = MapWith(8, 8, "R R R RR / RP RP RP RR", 2, 2);
  found = FindPiece(turned, g_RampPatterns, 2, 2, &base);
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->name, "sziklarampabal");
  EXPECT_EQ(found->rotation, 90.0f);
}

TEST_F(WallRampPatternsTest, AMapScanFindsWhatTheTableFindsAtEveryTile) {
  BuildWallAndRampPatterns();
  CMap* map = MapWith(12, 12, "RP R / RP R / RP R / RR RR", 2, 2);
  CMap* turned = MapWith(12, 12, "R R R RR / RP RP RP RR", 5, 6);
  for (CMap* m : {map, turned}) {
    const CPatternScan scan(m, g_RampPatterns);
    int found = 0;
    for (LONG y = 0; y < 12; ++y)
      for (LONG x = 0; x < 12; ++x) {
        float a = -1.0f, b = -1.0f;
        const SPiecePattern* plain = FindPiece(m, g_RampPatterns, x, y, &a);
        EXPECT_EQ(plain, scan.FindPiece(x, y, &b)) << x << "," << y;
        if (plain != nullptr) {
          ++found;
          EXPECT_FLOAT_EQ(a, b);
        }
      }
    EXPECT_GT(found, 0);
  }
  // Without a ramp on the map no ramp pattern is tried.
  CMap* flat = MapWith(12, 12, "R R / R R", 2, 2);
  const CPatternScan scan(flat, g_RampPatterns);
  EXPECT_EQ(nullptr, scan.FindPiece(2, 2, nullptr));
}

}  // namespace
