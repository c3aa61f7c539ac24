/*
 * Checks how payments and credits change a player's record and what follows from them: the score,
 * the headroom counters, the statistics history, the income meter and the floating money texts.
 * The first tests work on free-standing records, so they need no server. The middle ones use the
 * global records of the server fixture, because harvested and received amounts also go to the
 * statistics object of the player's slot, or to the shared one once that is closed. The last group
 * pays at an entity as the local player and draws the resulting notes through an injected clock
 * and text sink.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gameserver/players/MoneyTycoon.h"
#include "gameserver/players/PlayerResources.h"
#include "gameserver/players/PlayerStatistics.h"
#include "gameserver/players/tests/PlayersTestSupport.h"
#include "spells/damage/DeathActions.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/entities/Entity.h"

namespace {

// Slot 2 is the slot the money note fixture makes the local player, so a payment from this record
// at an entity leaves a note. The tests before that fixture pass a null entity.
SPlayerRecord MakeResourcesPlayer(float r0, float r1, float r2, float r3) {
  SPlayerRecord player;
  player.ucSlot = 2;
  player.afResources[0] = r0;
  player.afResources[1] = r1;
  player.afResources[2] = r2;
  player.afResources[3] = r3;
  return player;
}

// A positive entry provides headroom of its kind and a negative one uses it, so -2 means two units
// used. The default id 5000 carries no extra use of kind 1, unlike the ids listed in the test of
// the counters.
SEntityType HeadroomType(signed char k0, signed char k1, signed char k2, DWORD uniqueId = 5000) {
  SEntityType type;
  type.etiIndex.dwUniqueId = uniqueId;
  type.SquareBaseShell = std::make_unique<SquareBaseShell>();
  type.SquareBaseShell->HeadRoom[0] = k0;
  type.SquareBaseShell->HeadRoom[1] = k1;
  type.SquareBaseShell->HeadRoom[2] = k2;
  return type;
}

// A cost equal to the amount held is affordable, and a negative cost never falls short. With 101
// and 60 asked of 100 and 50 both resources are short, and the lower index 0 is reported.
TEST(PlayerResourcesTest, CanAffordNamesTheFirstResourceThatFallsShort) {
  const SPlayerRecord player = MakeResourcesPlayer(100, 50, 0, 0);
  struct Case {
    float cost[4];
    bool affordable;
    BYTE index;
  } cases[] = {
      {{100, 60, 0, 0}, false, 1},
      {{100, 50, 0, 0}, true, 99},
      {{101, 60, 0, 0}, false, 0},
      {{0, 0, 0, 0.5f}, false, 3},
      {{-5, 0, 0, 0}, true, 99},
  };
  for (const Case& c : cases) {
    // 99 is no resource index, so finding it afterwards shows that a successful check leaves the
    // output alone.
    BYTE index = 99;
    EXPECT_EQ(CPlayerResources::CanAfford(player, c.cost, &index), c.affordable);
    EXPECT_EQ(index, c.index);
  }
}

TEST(PlayerResourcesTest, EntityTypeCostsAndTheUpgradeSum) {
  SPlayerRecord player = MakeResourcesPlayer(100, 50, 0, 0);
  // A type without a build or production record counts as not affordable, rather than as free, and
  // its weighted cost falls back to 1.
  SEntityType none;
  BYTE index = 9;
  EXPECT_FALSE(CPlayerResources::CanAffordEntityType(player, &none, &index));
  EXPECT_FALSE(CPlayerResources::CanAffordProduction(player, &none, &index));
  EXPECT_EQ(CPlayerResources::GetWeightedCost(&none), 1.0f);

  // Build and production costs are separate: this type has only a build cost, so the production
  // check fails although the player holds enough. The weights 0.11 and 0.1 give 11 + 1 = 12.
  SEntityType built;
  built.OnBuildShell = std::make_unique<OnBuildShell>();
  built.OnBuildShell->resources.af[0] = 100;
  built.OnBuildShell->resources.af[1] = 10;
  EXPECT_TRUE(CPlayerResources::CanAffordEntityType(player, &built, &index));
  EXPECT_FALSE(CPlayerResources::CanAffordProduction(player, &built, &index));
  EXPECT_FLOAT_EQ(CPlayerResources::GetWeightedCost(&built), 100 * 0.11f + 10 * 0.1f);

  SEntityType produced;
  produced.OnProduceShell = std::make_unique<OnProduceShell>();
  produced.OnProduceShell->resources.af[3] = 10;
  // Fails for want of a build cost, while the next check fails because the player holds 0 of
  // resource 3. Once it holds 10, the production check passes.
  EXPECT_FALSE(CPlayerResources::CanAffordEntityType(player, &produced, &index));
  EXPECT_FALSE(CPlayerResources::CanAffordProduction(player, &produced, &index));
  EXPECT_EQ(index, 3);
  player.afResources[3] = 10;
  EXPECT_TRUE(CPlayerResources::CanAffordProduction(player, &produced, &index));
  EXPECT_FLOAT_EQ(CPlayerResources::GetWeightedCost(&produced), 10 * 0.12f);
}

TEST(PlayerResourcesTest, HeadroomUsedPlusUseMayNotPassTheSmallerOfProvidedAndMaximum) {
  // Two units are asked for in each case. With 9 used, 11 passes the maximum of 10; with 8 used,
  // exactly 10 still fits. With 9 provided the lower bound is 9, so 8 used is too many and 7 used
  // just fits.
  const SEntityType usesTwo = HeadroomType(-2, 0, 0);
  struct Case {
    LONG used, provided, maximum;
    bool room;
  } cases[] = {{9, 12, 10, false}, {8, 12, 10, true}, {8, 9, 10, false}, {7, 9, 10, true}, {0, 1, 10, false}};
  for (const Case& c : cases) {
    SPlayerRecord player;
    player.aiHeadroomUsed[0] = c.used;
    player.aiHeadroomProvided[0] = c.provided;
    player.aiHeadroomMax[0] = c.maximum;
    EXPECT_EQ(CPlayerResources::HasHeadroom(player, &usesTwo), c.room) << c.used << " " << c.provided;
  }
  // Providing kinds and types without a record never lack room.
  SPlayerRecord empty;
  const SEntityType provides = HeadroomType(5, 0, 0);
  EXPECT_TRUE(CPlayerResources::HasHeadroom(empty, &provides));
  EXPECT_TRUE(CPlayerResources::HasHeadroom(empty, static_cast<const SEntityType*>(nullptr)));
  SEntityType bare;
  EXPECT_TRUE(CPlayerResources::HasHeadroom(empty, &bare));
  EXPECT_FALSE(CPlayerResources::HasHeadroomProvider(&bare));
  EXPECT_TRUE(CPlayerResources::HasHeadroomProvider(&provides));
  EXPECT_FALSE(CPlayerResources::HasHeadroomProvider(&usesTwo));
}

TEST(PlayerResourcesTest, TheLimitedTypeAlsoFailsOnceKindOneIsAtItsMaximum) {
  // The type's own entries are all 0, so the ordinary sum cannot refuse it. What refuses it is the
  // separate test of kind 1: 3 used of 4 passes, 4 of 4 does not.
  const SEntityType limited = HeadroomType(0, 0, 0, kHeadroomLimitedTypeId);
  SPlayerRecord player;
  player.aiHeadroomMax[1] = 4;
  player.aiHeadroomUsed[1] = 3;
  EXPECT_TRUE(CPlayerResources::HasHeadroom(player, &limited));
  player.aiHeadroomUsed[1] = 4;
  EXPECT_FALSE(CPlayerResources::HasHeadroom(player, &limited));
  const SEntityType other = HeadroomType(0, 0, 0);
  EXPECT_TRUE(CPlayerResources::HasHeadroom(player, &other));
}

// Some ids use more of kind 1 than their entry says: the limited type one more, three others two
// more. An entry of -2 therefore counts as 2, 3 or 4 used. Removal has to take back the same
// extra, or the counter would creep up with every entity that comes and goes.
TEST(PlayerResourcesTest, AddingAndRemovingHeadroomMovesProvidedAndUsedCounters) {
  struct Case {
    DWORD uniqueId;
    LONG extraKind1;
  } cases[] = {{5000, 0}, {kHeadroomLimitedTypeId, 1}, {62371518, 2}, {260800173, 2}, {260800181, 2}};
  for (const Case& c : cases) {
    const SEntityType type = HeadroomType(3, -2, -1, c.uniqueId);
    SPlayerRecord player;
    CPlayerResources::AddHeadroom(player, &type);
    EXPECT_EQ(player.aiHeadroomProvided[0], 3);
    EXPECT_EQ(player.aiHeadroomUsed[0], 0);
    EXPECT_EQ(player.aiHeadroomUsed[1], 2 + c.extraKind1) << c.uniqueId;
    EXPECT_EQ(player.aiHeadroomUsed[2], 1);
    CPlayerResources::RemoveHeadroom(player, &type);
    for (int kind = 0; kind < 3; ++kind) {
      EXPECT_EQ(player.aiHeadroomProvided[kind], 0);
      EXPECT_EQ(player.aiHeadroomUsed[kind], 0);
    }
  }
  SPlayerRecord player;
  const BYTE used[3] = {1, 2, 3};
  // Two additions and one subtraction leave a single share: kind 2 goes 3, 6, 3.
  CPlayerResources::AddUsedHeadroom(player, used);
  CPlayerResources::AddUsedHeadroom(player, used);
  CPlayerResources::SubtractUsedHeadroom(player, used);
  EXPECT_EQ(player.aiHeadroomUsed[0], 1);
  EXPECT_EQ(player.aiHeadroomUsed[2], 3);
}

TEST(PlayerResourcesTest, TheScoreRisesByOneAndAHalfWeightsAndFallsByOne) {
  SPlayerRecord player = MakeResourcesPlayer(0, 0, 0, 0);
  // Resource 3 weighs 0.12, so a gain of 100 adds 100 x 0.12 x 1.5 = 18 points. Spending the same
  // 100 takes off 12 and leaves 6, so a gain that is spent again still raises the score.
  CPlayerResources::AddResource(player, 3, 100, 0, nullptr);
  EXPECT_FLOAT_EQ(player.afResources[3], 100);
  EXPECT_FLOAT_EQ(player.fPoint, 18);
  const float cost[4] = {0, 0, 0, 100};
  CPlayerResources::Spend(player, cost, nullptr);
  EXPECT_FLOAT_EQ(player.afResources[3], 0);
  EXPECT_FLOAT_EQ(player.fPoint, 6);
  // Subtracting does not stop at zero: the amount becomes -100, and the score falls by 100 x 0.11
  // = 11 to -5.
  CPlayerResources::SubtractResource(player, 0, 100);
  EXPECT_FLOAT_EQ(player.afResources[0], -100);
  EXPECT_FLOAT_EQ(player.fPoint, 6 - 11);
  // Indexes outside 0 to 3 change nothing.
  CPlayerResources::AddResource(player, 4, 100, kResourceFlagHarvested, nullptr);
  CPlayerResources::AddResource(player, -1, 100, 0, nullptr);
  CPlayerResources::SubtractResource(player, 4, 1);
  CPlayerResources::SetResource(player, 7, 1);
  EXPECT_FLOAT_EQ(player.fPoint, -5);
}

class PlayerResourcesServer : public PlayersServerTest {};

TEST_F(PlayerResourcesServer, HarvestedAndReceivedAmountsFeedTheHistoryTheGatheredSumAndTheIncome) {
  SPlayerRecord& player = g_aPlayerRecords[2];
  PlayerStatistics* statistics = Player(2)->m_pStatistics;
  // An assertion that ends the test, since the meter is dereferenced further down.
  ASSERT_TRUE(player.apIncome[1]);
  CPlayerResources::AddResource(player, 1, 40, kResourceFlagHarvested, nullptr);
  CPlayerResources::AddResource(player, 1, 5, kResourceFlagReceived, nullptr);
  CPlayerResources::AddResource(player, 1, 7, 0, nullptr);
  // All three credits reach the stock, 40 + 5 + 7 = 52, but just the harvested 40 counts in the
  // totals, the gathered sum and the current income slot.
  EXPECT_FLOAT_EQ(player.afResources[1], 52);
  EXPECT_FLOAT_EQ(statistics->m_afTotals[1], 40);
  EXPECT_FLOAT_EQ(statistics->m_afReceived[1], 5);
  EXPECT_FLOAT_EQ(player.afResourceGathered[1], 40);
  EXPECT_FLOAT_EQ(player.apIncome[1]->GetSlots()[player.apIncome[1]->m_iIndex], 40);
  // A player who has won or lost keeps its gathered sum.
  player.dwFlags |= kPlayerFlagDefeated;
  // The defeated flag stops the gathered sum at 40, while the history total still rises to 50
  // because the statistics are open.
  CPlayerResources::AddResource(player, 1, 10, kResourceFlagHarvested, nullptr);
  EXPECT_FLOAT_EQ(player.afResourceGathered[1], 40);
  EXPECT_FLOAT_EQ(statistics->m_afTotals[1], 50);
  // Once closed, the updates go to the shared history.
  statistics->Close(0);
  // Both flags in one call credit the same 10 to the totals and to the received amount. The closed
  // object stays at 50.
  CPlayerResources::AddResource(player, 1, 10, kResourceFlagHarvested | kResourceFlagReceived, nullptr);
  EXPECT_FLOAT_EQ(statistics->m_afTotals[1], 50);
  EXPECT_FLOAT_EQ(g_pSharedPlayerStatistics->m_afTotals[1], 10);
  EXPECT_FLOAT_EQ(g_pSharedPlayerStatistics->m_afReceived[1], 10);
}

// The reasons the game credits resources with: a worker's delivery and a
// bounty are harvested (and received), refunds are neither, so that what
// was spent and given back cancels out of the spent figure.
TEST_F(PlayerResourcesServer, DeliveriesAndBountiesAreHarvestedAndRefundsAreNot) {
  struct SCase {
    const char* what;
    DWORD reason;
    float totals;
    float received;
  };
  const SCase cases[] = {{"delivery", kHarvestDeliverReason, 10, 10},
                         {"bounty", kDieBountyReason, 10, 10},
                         {"demolition refund", kDemolitionRefundReason, 0, 0},
                         {"cancelled production or site", 0, 0, 0}};
  for (const SCase& c : cases) {
    // The records and the history start afresh for each case, so no amounts carry over. The income
    // meters are made again after the reset, and the statistics object is overwritten in place,
    // which keeps the pointer to it valid.
    ResetPlayerRecords();
    SPlayerRecord& player = g_aPlayerRecords[3];
    player.CreateIncomeMeters();
    PlayerStatistics* statistics = Player(3)->m_pStatistics;
    *statistics = PlayerStatistics(Player(3));
    const float amounts[4] = {10, 0, 0, 0};
    CPlayerResources::Add(player, amounts, c.reason, nullptr);
    EXPECT_FLOAT_EQ(player.afResources[0], 10) << c.what;
    EXPECT_FLOAT_EQ(statistics->m_afTotals[0], c.totals) << c.what;
    EXPECT_FLOAT_EQ(statistics->m_afReceived[0], c.received) << c.what;
    EXPECT_FLOAT_EQ(player.afResourceGathered[0], c.totals) << c.what;
    // Spent is what came in less what the player has.
    statistics->Sample();
    // Series 4 holds totals plus trade balance minus the amount held. A delivery gives 10 + 0 - 10
    // = 0 spent; a refund gives 0 + 0 - 10 = -10, which offsets the earlier payment it gives back.
    EXPECT_FLOAT_EQ(statistics->m_aResourceSeries[4][0][0], c.totals - 10) << c.what;
  }
}

TEST_F(PlayerResourcesServer, SettingResourcesMovesTheScoreUnweightedAndSetsTheTotals) {
  SPlayerRecord& player = g_aPlayerRecords[0];
  PlayerStatistics* statistics = Player(0)->m_pStatistics;
  player.afResources[2] = 30;
  // Going from 30 to 50 is a rise of 20: the score gains 20 x 1.5 = 30 with no resource weight,
  // and the gathered sum gains 20. The history total becomes the new amount, 50, not the
  // difference.
  CPlayerResources::SetResource(player, 2, 50);
  EXPECT_FLOAT_EQ(player.afResources[2], 50);
  EXPECT_FLOAT_EQ(player.fPoint, 30);
  EXPECT_FLOAT_EQ(player.afResourceGathered[2], 20);
  EXPECT_FLOAT_EQ(statistics->m_afTotals[2], 50);
  // The three values go to resources 0, 1 and 3; resource 2 keeps its 50. Unlike the single call,
  // this one leaves the score at 30.
  CPlayerResources::SetResources(player, 1, 2, 4);
  EXPECT_FLOAT_EQ(player.afResources[0], 1);
  EXPECT_FLOAT_EQ(player.afResources[1], 2);
  EXPECT_FLOAT_EQ(player.afResources[2], 50);
  EXPECT_FLOAT_EQ(player.afResources[3], 4);
  EXPECT_FLOAT_EQ(statistics->m_afTotals[0], 1);
  EXPECT_FLOAT_EQ(statistics->m_afTotals[3], 4);
  EXPECT_FLOAT_EQ(player.fPoint, 30);
}

// The money notes, on an injected clock and text sink.
struct SDrawnText {
  Vec3 position;
  std::string text;
  DWORD color;
};
// Time stands still unless a test moves it, so the age of a note is exact.
DWORD g_dwNoteClock = 0;
DWORD NoteClock() { return g_dwNoteClock; }
// The context is the fixture's vector, handed over with the sink. The text is copied into a
// string, so it outlasts the call.
void CollectNoteText(const Vec3& position, const char* text, DWORD color, void* context) {
  static_cast<std::vector<SDrawnText>*>(context)->push_back({position, text, color});
}

class MoneyNotes : public ::testing::Test {
 protected:
  void SetUp() override {
    // The note list is global, so notes left by another test would upset the counts.
    g_MoneyTycoon.DeleteAll();
    g_dwNoteClock = 10000;
    g_MoneyTycoon.SetClock(&NoteClock);
    g_MoneyTycoon.SetTextSink(&CollectNoteText, &m_Drawn);
    m_Entity.pWorldPlace = &m_WorldA;
    m_Entity.fpPos = {10.0f, 20.0f, 1.0f};
    g_ucLocalPlayerSlot = 2;
  }
  // The sink must go before the fixture does, because the global object would otherwise keep a
  // pointer to the destroyed vector.
  void TearDown() override {
    g_MoneyTycoon.DeleteAll();
    g_MoneyTycoon.SetClock(nullptr);
    g_MoneyTycoon.SetTextSink(nullptr, nullptr);
    g_ucLocalPlayerSlot = kNoPlayerSlot;
  }
  std::vector<SDrawnText> m_Drawn;
  // Just the addresses of these two matter: they stand for two different worlds.
  int m_WorldA = 0;
  int m_WorldB = 0;
  SEntity m_Entity{};
};

TEST_F(MoneyNotes, ASpendOfTwoResourcesDrawsTwoTextsTheFirstTwoToTheLeft) {
  SPlayerRecord player = MakeResourcesPlayer(100, 100, 100, 100);
  const float cost[4] = {50, 0, 20, 0};
  CPlayerResources::Spend(player, cost, &m_Entity);
  // One payment makes one note with all four amounts, negated for a spend. Drawing skips the zero
  // amounts, so resources 0 and 2 give two texts.
  ASSERT_EQ(g_MoneyTycoon.GetNotes().size(), 1u);
  EXPECT_EQ(g_MoneyTycoon.GetNotes()[0].afAmounts[0], -50.0f);
  g_MoneyTycoon.Draw(&m_WorldA);
  ASSERT_EQ(m_Drawn.size(), 2u);
  EXPECT_EQ(m_Drawn[0].text, "-50");
  // Texts are 2 apart and the first starts as far to the left as there are texts: 10 - 2 = 8, then
  // 10.
  EXPECT_EQ(m_Drawn[0].position.x, 8.0f);
  EXPECT_EQ(m_Drawn[0].position.y, 20.0f);
  EXPECT_EQ(m_Drawn[0].position.z, 1.0f);
  EXPECT_EQ(m_Drawn[0].color, 0xFFFFFF00u);
  EXPECT_EQ(m_Drawn[1].text, "-20");
  EXPECT_EQ(m_Drawn[1].position.x, 10.0f);
  EXPECT_EQ(m_Drawn[1].color, 0xFF000000u);
}

TEST_F(MoneyNotes, NotesRiseFadeAndCarryTheirSignAndColour) {
  SPlayerRecord player = MakeResourcesPlayer(0, 0, 0, 0);
  const float gain[4] = {0, 7, 5, 3};
  CPlayerResources::Add(player, gain, 0, &m_Entity);
  g_dwNoteClock += 1500;
  g_MoneyTycoon.Draw(&m_WorldA);
  ASSERT_EQ(m_Drawn.size(), 3u);
  // At 1500 ms t is 0.75, so the text has moved to y = 20 - 2.25 = 17.75 and z = 1.75.
  const float t = 1500 * 0.0005f;
  EXPECT_EQ(m_Drawn[0].text, "+7");
  EXPECT_FLOAT_EQ(m_Drawn[0].position.x, 7.0f);
  EXPECT_FLOAT_EQ(m_Drawn[0].position.y, 20.0f - 3.0f * t);
  EXPECT_FLOAT_EQ(m_Drawn[0].position.z, 1.0f + t);
  // 500 ms left: alpha 0.5 x 255 = 127.
  EXPECT_EQ(m_Drawn[0].color, 0x7FBF8F4Fu);
  EXPECT_EQ(m_Drawn[2].text, "+3");
  // With three texts the row starts at 10 - 3 = 7, and the third stands at 7 + 2 x 2 = 11.
  EXPECT_FLOAT_EQ(m_Drawn[2].position.x, 11.0f);
  EXPECT_EQ(m_Drawn[2].color, 0x7F9F9FFFu);
}

TEST_F(MoneyNotes, ANoteOfAnotherWorldIsNotDrawnAndStillExpiresAfterTwoSeconds) {
  const float amounts[4] = {1, 0, 0, 0};
  g_MoneyTycoon.AddNote(amounts, &m_WorldA, m_Entity.fpPos, false);
  // An age of exactly 2000 ms still keeps the note; one more millisecond removes it. The removal
  // happens in the draw call, even one for another world.
  g_dwNoteClock += 2000;
  g_MoneyTycoon.Draw(&m_WorldB);
  EXPECT_TRUE(m_Drawn.empty());
  EXPECT_EQ(g_MoneyTycoon.GetNotes().size(), 1u);
  g_dwNoteClock += 1;
  g_MoneyTycoon.Draw(&m_WorldB);
  EXPECT_TRUE(g_MoneyTycoon.GetNotes().empty());
}

TEST_F(MoneyNotes, OnlyTheLocalPlayersPaymentsAtAnEntityMakeNotes) {
  SPlayerRecord player = MakeResourcesPlayer(100, 100, 100, 100);
  const float cost[4] = {1, 0, 0, 0};
  // The slot is the local one here, but without an entity there is no place for a note. The next
  // pair has the entity and the wrong slot, and the last call meets both conditions.
  CPlayerResources::Spend(player, cost, nullptr);
  CPlayerResources::Add(player, cost, 0, nullptr);
  player.ucSlot = 3;
  CPlayerResources::Spend(player, cost, &m_Entity);
  CPlayerResources::Add(player, cost, 0, &m_Entity);
  EXPECT_TRUE(g_MoneyTycoon.GetNotes().empty());
  player.ucSlot = 2;
  CPlayerResources::Add(player, cost, 0, &m_Entity);
  EXPECT_EQ(g_MoneyTycoon.GetNotes().size(), 1u);
}

}  // namespace
