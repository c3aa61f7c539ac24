// The scenario triggers change and read the players through the table.
#include <gtest/gtest.h>

#include <memory>

#include "game/players/tests/PlayerTestSupport.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/elements/ParamCursor.h"
#include "triggers/elements/PlayerElements.h"

namespace {

// Runs trigger elements, parsed from their text parameters, against the fresh player table and
// checks what they change or read there. The helper builds an element, feeds it the parameters
// through a cursor and hands over its ownership, so a test can execute or evaluate it in one
// expression. The last test calls the campaign hook directly.
template <class T>
std::unique_ptr<T> HookedLine(const char* parameters) {
  auto element = std::make_unique<T>();
  ParamCursor cursor(parameters);
  element->ParseParams(cursor);
  return element;
}

TEST_F(PlayerTableTest, TriggerRelationsGoThroughTheTableAndItsLists) {
  Join(0, kPlayerTypeHuman, 0);
  Join(1, kPlayerTypeHuman, 1);
  // Both directions start as enemies, so the ally results below can only come from the trigger,
  // which names one direction yet must change both.
  CPlayer::SetRelation(0, 1, kRelationEnemy, false, false);
  CPlayer::SetRelation(1, 0, kRelationEnemy, false, false);
  HookedLine<TrigActionSetPlayerRelation>("PLAYER 0 TO PLAYER 1 IS 0")->Execute();
  EXPECT_EQ(CPlayer::GetRelation(0, 1), kRelationAlly);
  EXPECT_EQ(CPlayer::GetRelation(1, 0), kRelationAlly);
  const SPlayerRelations* relations = CPlayer::GetRelations(0);
  ASSERT_NE(relations, nullptr);
  bool listed = false;
  for (DWORD i = 0; i < relations->allies.dwCount; ++i) listed = listed || relations->allies.aucIds[i] == 1;
  EXPECT_TRUE(listed);
}

TEST_F(PlayerTableTest, TriggerCodesFollowImpersonationAndColoursTheTable) {
  Join(0, kPlayerTypeHuman, 0);
  Join(3, kPlayerTypeHuman, 0);
  EXPECT_EQ(ResolveTriggerOwner(3), 3);
  P(3).SetImpersonated(0);
  EXPECT_EQ(ResolveTriggerOwner(3), 0);
  // Code 254 must reach both joined players, while slot 1, which never joined, keeps another
  // colour.
  HookedLine<TrigActionSetPlayerColor>("PLAYER 254 COLOR: 5")->Execute();
  EXPECT_EQ(P(0).GetColorId(), 5);
  EXPECT_EQ(P(3).GetColorId(), 5);
  EXPECT_NE(P(1).GetColorId(), 5);
}

TEST_F(PlayerTableTest, SlotUseReadsTheTypeAndTheDifficulty) {
  Join(2, kPlayerTypeSkirmishAI, 0);
  P(2).m_iDifficulty = 3;
  // The stored difficulty 3 must match 4 in the parameters, not 3.
  EXPECT_EQ(HookedLine<TrigValuePlayerSlotUse>("NR: 2 USEDBY 2 AIDIFFICULTY 4")->Evaluate(), 1.0f);
  EXPECT_EQ(HookedLine<TrigValuePlayerSlotUse>("NR: 2 USEDBY 2 AIDIFFICULTY 3")->Evaluate(), 0.0f);
  EXPECT_EQ(HookedLine<TrigValuePlayerSlotUse>("NR: 2 USEDBY 1 AIDIFFICULTY 0")->Evaluate(), 0.0f);
}

TEST_F(PlayerTableTest, TheCampaignGameFlagReachesTheTriggers) {
  ASSERT_NE(g_pfnTriggerIsCampaignGame, nullptr);
  EXPECT_FALSE(g_pfnTriggerIsCampaignGame());
  g_PlayerSession.dwFlags |= kSessionCampaignGame;
  EXPECT_TRUE(g_pfnTriggerIsCampaignGame());
}

}  // namespace
