// The expansion site searches: the filters (a resource taken by an
// acceptor on its land, hostile units near, placement, land and land
// class), the safety ratio, the scores of the placement modes with the
// later spot winning a tie, and the candidate record.
#include <gtest/gtest.h>

#include "ai/expansion/AISiteSearch.h"
#include "ai/expansion/tests/AIExpansionTestWorld.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/AIPlayer.h"
#include "ai/tests/AITestWorld.h"

namespace {

class AISiteSearchTest : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    InitFastMathTables();
    InitDistanceTable();
    SAIExpansionFake::Install();
    player = &NewPlayer(kAITestSlot);
  }
  void TearDown() override {
    SAIExpansionFake::Remove();
    AITest::TearDown();
  }
  SAIExpansionFake& Fake() { return SAIExpansionFake::Get(); }
  MapPos Cell(SHORT x, SHORT y) {
    MapPos pos;
    pos.FromCell(world.MapEntity()->Id, x, y);
    return pos;
  }
  // A spot at the cell with its gold source two cells east.
  SEntity* AddSpot(SHORT x, SHORT y, bool exploited = false) {
    SEntity* gold = world.SpawnOf(15, kAITestNeutralSlot, static_cast<SHORT>(x + 2), y);
    SAIExpansionSpot spot;
    spot.mpPos = Cell(x, y);
    spot.pResource = gold;
    spot.mpResource = gold->mpPos;
    spot.bExploited = exploited;
    Fake().spots.push_back(spot);
    return gold;
  }
  CAITestWorld world;
  CAIPlayer* player = nullptr;
};

TEST_F(AISiteSearchTest, WithNoElementAnywhereEveryPositionIsSafe) {
  CAISiteSearch search(*player);
  EXPECT_TRUE(search.IsSiteSafe(CellPos{5, 5, 0}, 7.0f, 3.0f));
  // Factors of 0 are safe whatever is near.
  Fake().safety.push_back({CellPos{6, 5, 0}, true, true});
  EXPECT_TRUE(search.IsSiteSafe(CellPos{5, 5, 0}, 0.0f, 3.0f));
  EXPECT_TRUE(search.IsSiteSafe(CellPos{5, 5, 0}, 7.0f, 0.0f));
}

TEST_F(AISiteSearchTest, SafetyIsTheNearestElementOverTheNearestHostileBelowTheFactors) {
  CAISiteSearch search(*player);
  // Own element 10 away, hostile 5 away: 10 / 5 = 2 < 7 / 3.
  Fake().safety = {{CellPos{15, 5, 0}, true, false}, {CellPos{10, 5, 0}, false, true}};
  EXPECT_TRUE(search.IsSiteSafe(CellPos{5, 5, 0}, 7.0f, 3.0f));
  // Hostile 4 away: 10 / 4 = 2.5, not below 2.33.
  Fake().safety[1].cell = CellPos{9, 5, 0};
  EXPECT_FALSE(search.IsSiteSafe(CellPos{5, 5, 0}, 7.0f, 3.0f));
  // A second factor of 90,000 or more is always safe.
  EXPECT_TRUE(search.IsSiteSafe(CellPos{5, 5, 0}, 7.0f, 90000.0f));
}

TEST_F(AISiteSearchTest, AResourceWithAnAcceptorWithin20OnItsLandIsTaken) {
  CAISiteSearch search(*player);
  SEntity* gold = world.SpawnOf(15, kAITestNeutralSlot, 10, 20);
  Fake().entities = {gold};
  EXPECT_FALSE(search.IsResourceTaken(gold, 0));
  const struct {
    SHORT x;
    bool taken;
  } cases[] = {{30, true}, {31, false}, {29, true}};
  for (const auto& c : cases) {
    // At 20 cells (column 30) on land 1, at 21 not; the same distance
    // across the land border (column 32 is land 2) is not.
    SEntity* hall = world.SpawnOf(98, kAITestEnemySlot, c.x, 20);
    Fake().entities = {gold, hall};
    Fake().acceptors = {hall};
    EXPECT_EQ(search.IsResourceTaken(gold, 0), c.taken) << c.x;
  }
  SEntity* across = world.SpawnOf(98, kAITestEnemySlot, 10, 20);
  across->mpPos.sp.x = 33;
  gold->mpPos.sp.x = 20;
  Fake().entities = {gold, across};
  Fake().acceptors = {across};
  EXPECT_FALSE(search.IsResourceTaken(gold, 0));
}

TEST_F(AISiteSearchTest, HostileNearCountsLiveHostileUnitsButNotSlotTwelveOrTheRemoved) {
  CAISiteSearch search(*player);
  Fake().relations[kAITestEnemySlot][kAITestSlot] = kRelationEnemy;
  Fake().relations[12][kAITestSlot] = kRelationEnemy;
  Fake().relations[13][kAITestSlot] = kRelationEnemy;
  SEntity* enemy = world.SpawnOf(12, kAITestEnemySlot, 20, 20);
  Fake().entities = {enemy};
  EXPECT_FALSE(search.HasNoHostileNear(Cell(15, 20), kAITestSlot, false));
  EXPECT_TRUE(search.HasNoHostileNear(Cell(9, 20), kAITestSlot, false));
  Fake().removed = {enemy};
  EXPECT_TRUE(search.HasNoHostileNear(Cell(15, 20), kAITestSlot, false));
  Fake().removed.clear();
  enemy->Owner = 12;
  EXPECT_TRUE(search.HasNoHostileNear(Cell(15, 20), kAITestSlot, false));
  enemy->Owner = 13;
  EXPECT_FALSE(search.HasNoHostileNear(Cell(15, 20), kAITestSlot, false));
  EXPECT_TRUE(search.HasNoHostileNear(Cell(15, 20), kAITestSlot, true));
}

TEST_F(AISiteSearchTest, ASpotWhoseGoldIsTakenIsNeverChosen) {
  SEntity* near = AddSpot(10, 10);
  AddSpot(10, 40);
  SEntity* hall = world.SpawnOf(98, kAITestEnemySlot, 14, 12);
  Fake().entities = {near, hall};
  Fake().acceptors = {hall};
  Fake().bases = {Cell(5, 10)};
  Fake().hasLargest = true;
  Fake().largest = Cell(5, 10);
  CAISiteSearch search(*player);
  const MapPos site = search.SearchSiteFromBase(Cell(5, 10), nullptr, 1, 3, 7.0f, 3.0f, nullptr, false);
  EXPECT_EQ(site.sp.y, 40);
  // With the acceptor gone, the nearer spot wins.
  Fake().acceptors.clear();
  EXPECT_EQ(search.SearchSiteFromBase(Cell(5, 10), nullptr, 1, 3, 7.0f, 3.0f, nullptr, false).sp.y, 10);
}

TEST_F(AISiteSearchTest, ModeTwoPrefersTheSpotFarthestFromTheNearestBaseWithNegativeScores) {
  AddSpot(10, 10);
  AddSpot(10, 50);
  AddSpot(20, 30);
  Fake().bases = {Cell(10, 5)};
  CAISiteSearch search(*player);
  SAISiteCandidates record;
  const MapPos site = search.SearchSiteFromBase(Cell(10, 5), nullptr, 1, 2, 7.0f, 3.0f, &record, false);
  EXPECT_EQ(site.sp.y, 50);
  ASSERT_EQ(record.dwCount, 3u);
  for (DWORD i = 0; i < record.dwCount; ++i) EXPECT_LT(record.afScore[i], 0.0f);
  // Sorted ascending: the winner first; an unexploited spot counts half.
  EXPECT_EQ(record.amPos[0].sp.y, 50);
  EXPECT_FLOAT_EQ(record.afScore[0], -0.5f * CellDistanceLookup(0, 45));
}

TEST_F(AISiteSearchTest, EqualScoresGiveTheLaterSpotAndOtherModesScoreTheMainBase) {
  AddSpot(10, 20);
  AddSpot(10, 40);
  Fake().hasLargest = true;
  Fake().largest = Cell(10, 30);
  CAISiteSearch search(*player);
  // Mode 4 (other): 2 x distance to the main base, equal for both.
  EXPECT_EQ(search.SearchSiteFromBase(Cell(10, 30), nullptr, 1, 4, 7.0f, 3.0f, nullptr, false).sp.y, 40);
  EXPECT_EQ(search.SearchSiteAround(Cell(10, 30), 7.0f, 3.0f, 0, nullptr, 0, nullptr, 4).sp.y, 40);
  // An exploited spot's weight is 1: the first one now scores lower.
  Fake().spots[0].bExploited = true;
  EXPECT_EQ(search.SearchSiteFromBase(Cell(10, 30), nullptr, 1, 4, 7.0f, 3.0f, nullptr, false).sp.y, 20);
}

TEST_F(AISiteSearchTest, TheCandidateRecordKeepsTenSortedEntriesOfFourteenSpots) {
  for (SHORT i = 0; i < 14; ++i) AddSpot(static_cast<SHORT>(2 + 2 * i), static_cast<SHORT>(10 + (i * 7) % 30));
  Fake().bases = {Cell(2, 5)};
  Fake().hasLargest = true;
  Fake().largest = Cell(2, 5);
  CAISiteSearch search(*player);
  SAISiteCandidates record;
  record.dwCount = 7;
  search.SearchSiteFromBase(Cell(2, 5), nullptr, 1, 3, 7.0f, 3.0f, &record, false);
  ASSERT_EQ(record.dwCount, SAISiteCandidates::kMax);
  for (DWORD i = 1; i < record.dwCount; ++i) EXPECT_LE(record.afScore[i - 1], record.afScore[i]) << i;
  // The ten are the first ten spots of the list.
  for (DWORD i = 0; i < record.dwCount; ++i) EXPECT_LT(record.amPos[i].sp.x, 2 + 2 * 10) << i;
}

TEST_F(AISiteSearchTest, TheLandFlagKeepsSpotsOfTheSameOrTheOtherLand) {
  AddSpot(10, 10);
  AddSpot(50, 10);
  Fake().bases = {Cell(5, 10)};
  CAISiteSearch search(*player);
  EXPECT_EQ(search.SearchSiteFromBase(Cell(5, 10), nullptr, 1, 3, 7.0f, 3.0f, nullptr, false).sp.x, 10);
  EXPECT_EQ(search.SearchSiteFromBase(Cell(5, 10), nullptr, 0, 3, 7.0f, 3.0f, nullptr, false).sp.x, 50);
  // Refused placement, a hostile unit at the spot or an unsafe base: none.
  Fake().unplaceable = {50};
  EXPECT_FALSE(search.SearchSiteFromBase(Cell(5, 10), nullptr, 0, 3, 7.0f, 3.0f, nullptr, false).IsValid());
  Fake().unplaceable.clear();
  Fake().relations[kAITestEnemySlot][kAITestSlot] = kRelationEnemy;
  Fake().entities = {world.SpawnOf(12, kAITestEnemySlot, 52, 12)};
  EXPECT_FALSE(search.SearchSiteFromBase(Cell(5, 10), nullptr, 0, 3, 7.0f, 3.0f, nullptr, false).IsValid());
  // Ignoring enemies, only the reduced fit counts.
  EXPECT_EQ(search.SearchSiteFromBase(Cell(5, 10), nullptr, 0, 3, 7.0f, 3.0f, nullptr, true).sp.x, 50);
  Fake().entities.clear();
  Fake().safety = {{CellPos{30, 10, 0}, true, false}, {CellPos{6, 10, 0}, false, true}};
  EXPECT_FALSE(search.SearchSiteFromBase(Cell(5, 10), nullptr, 0, 3, 7.0f, 3.0f, nullptr, false).IsValid());
}

TEST_F(AISiteSearchTest, TheSearchAroundFiltersByLandClassLargestLandLandAndResource) {
  AddSpot(10, 10);
  AddSpot(50, 20);
  CAISiteSearch search(*player);
  const MapPos centre = Cell(30, 30);
  // Kind 1: lands of class 6 only.
  Fake().landClass[2] = 5;
  EXPECT_EQ(search.SearchSiteAround(centre, 7.0f, 3.0f, 1, nullptr, 0, nullptr, 3).sp.x, 10);
  Fake().landClass[1] = 4;
  EXPECT_FALSE(search.SearchSiteAround(centre, 7.0f, 3.0f, 1, nullptr, 0, nullptr, 3).IsValid());
  // Kind 2: not on the largest base's land.
  Fake().hasLargest = true;
  Fake().largest = Cell(5, 5);
  EXPECT_EQ(search.SearchSiteAround(centre, 7.0f, 3.0f, 2, nullptr, 0, nullptr, 3).sp.x, 50);
  // Kind 3: the land given.
  EXPECT_EQ(search.SearchSiteAround(centre, 7.0f, 3.0f, 3, nullptr, 1, nullptr, 3).sp.x, 10);
  // The reference position keeps only its resource.
  const MapPos reference = Fake().spots[1].mpResource;
  EXPECT_EQ(search.SearchSiteAround(centre, 7.0f, 3.0f, 0, nullptr, 0, &reference, 3).sp.x, 50);
  // Mode 2 around: minus the nearest base's distance, doubled when free.
  Fake().bases = {Cell(12, 10)};
  EXPECT_EQ(search.SearchSiteAround(centre, 7.0f, 3.0f, 0, nullptr, 0, nullptr, 2).sp.x, 50);
}

}  // namespace
