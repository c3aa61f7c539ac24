// A new game's slots from its scenario's player settings: the definitions
// and types read from the scenario's block, the single-player game's slots
// taken from them, and the owners of the scenario's placed entities
// following the players' start locations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "game/players/tests/PlayerTestSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioDescription.h"

namespace {

class PlayerScenarioSlotsTest : public PlayerTableTest {
 protected:
  // The player-setup block of a scenario made from its description.
  static std::vector<BYTE> SetupBlockOf(const std::string& players) {
    CScenario scenario(false);
    std::string error;
    const std::string text = "map 64 64 0 V\n" + players;
    EXPECT_TRUE(BuildScenarioFromDescription(text.c_str(), scenario, &error)) << error;
    return scenario.m_PlayerSetup;
  }
};

// Slot 0 human, slot 1 a computer named Lord Ash with colour 5, slot 2 a
// second human, slot 3 a scenario computer allied to slot 0.
const char* const kFourSlots =
    "player 0 2 -1 2\nplayer 1 3 -1 5 Lord Ash\nplayer 2 2 -1 -1\nplayer 3 6 -1 -1 Keeper\n"
    "force 0 1\nforce 1 0\nforce 2 2\nforce 3 1\nrandomstart 1 0\n";

TEST_F(PlayerScenarioSlotsTest, ReadingGivesEachSlotItsDefinitionAndType) {
  ASSERT_EQ(CPlayer::ReadScenarioSetup(SetupBlockOf(kFourSlots)), XXX_OK);
  const DWORD types[] = {kPlayerTypeHuman, kPlayerTypeSkirmishAI, kPlayerTypeHuman, kPlayerTypeCampaignAI,
                         kPlayerTypeInvalid};
  for (int id = 0; id < 5; ++id) {
    EXPECT_EQ(P(id).GetType(), types[id]) << id;
    EXPECT_EQ(g_aPlayerRecords[id].setup.dwType, types[id]) << id;
  }
  EXPECT_STREQ(g_aPlayerRecords[1].setup.szName, "Lord Ash");
  EXPECT_EQ(g_aPlayerRecords[1].setup.iColor, 5);
  EXPECT_EQ(g_aPlayerRecords[3].setup.iForce, 1);
  EXPECT_EQ(g_aPlayerRecords[1].setup.ucFirstFlag, 0);
  EXPECT_EQ(g_aPlayerRecords[0].setup.ucFirstFlag, 1);
  // The world's own players take part in every game.
  EXPECT_EQ(P(kPlayerNeutralPassive).GetType(), kPlayerTypeCampaignAI);
  EXPECT_EQ(P(kPlayerNeutralHostile).GetType(), kPlayerTypeCampaignAI);
}

TEST_F(PlayerScenarioSlotsTest, ASinglePlayerGameTakesTheScenariosSlots) {
  ASSERT_EQ(CPlayer::ReadScenarioSetup(SetupBlockOf(kFourSlots)), XXX_OK);
  CPlayer::CreateGame();
  CPlayer::TakeScenarioSlots();

  EXPECT_EQ(CPlayer::GetLocalPlayerId(), 0);
  struct SSlot {
    int id;
    DWORD type;
    bool existing;
    LONG team;
  };
  // The second human slot has nobody to play it in a single-player game.
  const SSlot slots[] = {{0, kPlayerTypeHuman, true, 1},      {1, kPlayerTypeSkirmishAI, true, 0},
                         {2, kPlayerTypeOpen, false, 2},      {3, kPlayerTypeCampaignAI, true, 1},
                         {4, kPlayerTypeInvalid, false, -1},  {12, kPlayerTypeCampaignAI, true, -1},
                         {13, kPlayerTypeCampaignAI, true, -1}};
  for (const SSlot& s : slots) {
    EXPECT_EQ(P(s.id).GetType(), s.type) << s.id;
    EXPECT_EQ(P(s.id).HasFlag(kPlayerFlagExisting), s.existing) << s.id;
    if (s.team >= 0) EXPECT_EQ(P(s.id).GetTeam(), s.team) << s.id;
  }
  EXPECT_STREQ(P(1).GetName(), "Lord Ash");
  EXPECT_EQ(P(1).GetColorId(), 5);
  EXPECT_EQ(P(0).GetColorId(), 2);
  EXPECT_EQ(CPlayer::GetMaxNumNormalPlayers(), 4);

  // The start makes them players of the game with their relations.
  const bool locations[kPlayerStartClasses] = {true, true, true, true};
  ASSERT_EQ(CPlayer::BuildPlayerList(nullptr, locations), XXX_OK);
  EXPECT_TRUE(P(1).HasFlag(kPlayerFlagStarted));
  EXPECT_TRUE(P(1).IsComputer());
  EXPECT_EQ(CPlayer::GetRelation(0, 1), kRelationEnemy);
  EXPECT_EQ(CPlayer::GetRelation(0, 3), kRelationAlly);
  EXPECT_EQ(CPlayer::GetRelation(1, 3), kRelationEnemy);
}

TEST_F(PlayerScenarioSlotsTest, ADamagedBlockChangesNoSlot) {
  ASSERT_EQ(CPlayer::ReadScenarioSetup(SetupBlockOf(kFourSlots)), XXX_OK);
  std::vector<BYTE> other = SetupBlockOf("player 0 3 -1 -1 Other\nplayer 5 3 -1 -1 Fifth\n");
  std::vector<BYTE> wrongMagic = other;
  wrongMagic[0] ^= 0xFF;
  std::vector<BYTE> cut(other.begin(), other.end() - 6);
  struct SCase {
    const char* what;
    const std::vector<BYTE>* block;
    DWORD expected;
  };
  for (const SCase& c : {SCase{"wrong magic", &wrongMagic, XXX_E_BADFORMAT}, SCase{"cut", &cut, 0x80048001u}}) {
    EXPECT_EQ(CPlayer::ReadScenarioSetup(*c.block), c.expected) << c.what;
    EXPECT_EQ(P(0).GetType(), kPlayerTypeHuman) << c.what;
    EXPECT_EQ(P(5).GetType(), kPlayerTypeInvalid) << c.what;
    EXPECT_STREQ(g_aPlayerRecords[1].setup.szName, "Lord Ash") << c.what;
    EXPECT_EQ(g_aPlayerRecords[5].setup.dwType, kPlayerTypeInvalid) << c.what;
  }
  // A scenario without a block leaves every slot without a definition.
  ASSERT_EQ(CPlayer::ReadScenarioSetup({}), XXX_OK);
  EXPECT_EQ(P(1).GetType(), kPlayerTypeInvalid);
  EXPECT_EQ(g_aPlayerRecords[1].setup.szName[0], '\0');
}

// A saved game's start reads only the names and the slots' scenario types of
// the block: the records carry the types a new game of the scenario gave
// them (also where the game then played a human slot by a computer player),
// and the players, their types and definitions stay as the saved game's
// entry made them. A damaged block changes nothing.
TEST_F(PlayerScenarioSlotsTest, ASavedGameReadsTheSlotsNamesAndScenarioTypes) {
  ASSERT_EQ(CPlayer::ReadScenarioSetup(SetupBlockOf(kFourSlots)), XXX_OK);
  const DWORD types[] = {kPlayerTypeHuman, kPlayerTypeSkirmishAI, kPlayerTypeHuman, kPlayerTypeCampaignAI,
                         kPlayerTypeInvalid};
  for (int id = 0; id < 5; ++id) EXPECT_EQ(g_aPlayerRecords[id].dwSlotType, types[id]) << id;
  // The loaded players: slot 0 a computer player now, the records without
  // the scenario's types, as a saved game's players entry leaves them.
  P(0).SetType(kPlayerTypeSkirmishAI);
  for (int id = 0; id < 5; ++id) g_aPlayerRecords[id].dwSlotType = kPlayerTypeInvalid;
  g_aPlayerRecords[1].strDisplayName = "kept";
  std::vector<BYTE> block = SetupBlockOf(kFourSlots);
  std::vector<BYTE> cut(block.begin(), block.end() - 6);
  EXPECT_EQ(CPlayer::ReadScenarioNames(cut), 0x80048001u);
  for (int id = 0; id < 5; ++id) EXPECT_EQ(g_aPlayerRecords[id].dwSlotType, kPlayerTypeInvalid) << id;
  EXPECT_STREQ(g_aPlayerRecords[1].strDisplayName.GetText(), "kept");
  ASSERT_EQ(CPlayer::ReadScenarioNames(block), XXX_OK);
  for (int id = 0; id < 5; ++id) EXPECT_EQ(g_aPlayerRecords[id].dwSlotType, types[id]) << id;
  EXPECT_STREQ(g_aPlayerRecords[1].strDisplayName.GetText(), "Lord Ash");
  EXPECT_EQ(P(0).GetType(), kPlayerTypeSkirmishAI);
  EXPECT_EQ(P(3).GetType(), kPlayerTypeCampaignAI);
  EXPECT_STREQ(g_aPlayerRecords[1].setup.szName, "Lord Ash");
}

// Whatever the draw, the location the local player's view opens on is the
// one whose placed entities the local player owns; a location nobody took
// has its entities owned by none.
TEST_F(PlayerScenarioSlotsTest, PlacedEntitiesFollowTheStartLocations) {
  struct SCase {
    const char* what;
    const char* random;
    std::vector<DWORD> draws;
    LONG expected[2];
  };
  const SCase cases[] = {
      {"kept", "randomstart 0 0\nrandomstart 1 0\n", {}, {0, 1}},
      {"drawn in place", "", {0, 0, 0, 0}, {0, 1}},
      {"drawn swapped", "", {0, 1, 0, 0}, {1, 0}},
      {"drawn apart", "", {0, 2, 0, 1}, {2, 1}},
      {"one kept", "randomstart 1 0\n", {0, 1}, {2, 1}},
  };
  for (const SCase& c : cases) {
    CPlayer::InitGame();
    const std::string players = std::string("player 0 2 -1 -1\nplayer 1 3 -1 -1 Rival\nplayer 2 0 -1 -1\n"
                                            "force 1 1\n") +
                                c.random;
    ASSERT_EQ(CPlayer::ReadScenarioSetup(SetupBlockOf(players)), XXX_OK) << c.what;
    CPlayer::CreateGame();
    CPlayer::TakeScenarioSlots();
    const bool locations[kPlayerStartClasses] = {true, true, true};
    std::size_t next = 0;
    CPlayer::AssignRandomStartLocations(locations, [&](DWORD range) {
      const DWORD draw = next < c.draws.size() ? c.draws[next] : 0;
      ++next;
      return draw < range ? draw : 0;
    });
    CPlayer::RebuildIdFromScenarioId();
    EXPECT_EQ(next, c.draws.size()) << c.what;
    for (int id : {0, 1}) {
      EXPECT_EQ(CPlayer::GetScenarioIdOf(id), c.expected[id]) << c.what << " player " << id;
      EXPECT_EQ(TranslateScenarioSlot(static_cast<BYTE>(CPlayer::GetScenarioIdOf(id))), id) << c.what;
    }
    for (BYTE scn = 0; scn < 3; ++scn)
      if (scn != c.expected[0] && scn != c.expected[1])
        EXPECT_EQ(TranslateScenarioSlot(scn), kNoPlayerSlot) << c.what << " location " << int(scn);
    EXPECT_EQ(TranslateScenarioSlot(kPlayerNeutralPassive), kPlayerNeutralPassive) << c.what;
  }
}

}  // namespace
