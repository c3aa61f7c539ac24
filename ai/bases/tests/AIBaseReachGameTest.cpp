// A base's reach lists on a running test game: the game's path query from
// the main building meets the armed units within its radius, each listed
// by the power kinds its weapon gives it; the sums, the nearest unit and
// the smallest distance read them; a unit's power and distance come from
// its army element.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/bases/AIBasePlacement.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/EntityType.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"

namespace {

constexpr BYTE kReachPlayer = 1;

class AIBaseReachGame : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFastMathTables();
    // Ground weapons for the soldiers, air weapons for the archers.
    WeaponShell* ground =
        game.Shell(611, 3.0f, 0x1, XxxNewStruct<_TAE_StandardHpModify>(0, 2u, 6.0f, 10.0f, BYTE{1}));
    ground->cBreakMedia = 0x01;
    WeaponShell* air = game.Shell(612, 3.0f, 0x1, XxxNewStruct<_TAE_StandardHpModify>(0, 2u, 6.0f, 10.0f, BYTE{1}));
    air->cBreakMedia = 0x02;
    game.Arm(TT_SOLDIER, {ground});
    game.Arm(TT_ARCHER, {air});
    player = std::make_unique<CAIPlayer>(kReachPlayer, nullptr, nullptr);
    player->m_bThinking = 1;
    player->m_dwClock = 1000;
    bases = AIGetBaseList(player.get());
    ASSERT_NE(bases, nullptr);
    AISetBaseFacts(nullptr);
  }
  void TearDown() override {
    for (SEntity* entity : bound) player->GetEntityRecord(entity)->Unbind();
    player.reset();
  }
  SAIEntity& Record(SEntity* entity) {
    SAIEntity* record = player->GetEntityRecord(entity);
    record->Bind(player.get(), entity);
    record->SetUpElements();
    bound.push_back(entity);
    return *record;
  }
  SEntity* Unit(WORD type, SHORT x, SHORT y) {
    SEntity* entity = game.Place(type, x, y, kReachPlayer);
    EXPECT_NE(entity, nullptr);
    if (entity != nullptr) Record(entity);
    return entity;
  }

  CAttackTestGame game;
  std::unique_ptr<CAIPlayer> player;
  CAIP_BaseList* bases = nullptr;
  std::vector<SEntity*> bound;
};

TEST_F(AIBaseReachGame, AUnitsPowerKindsFollowItsWeaponAndItsDistanceIsItsArmyElements) {
  const SAIBaseFacts& facts = AIGetBaseFacts();
  SAIEntity& soldier = Record(game.Place(TT_SOLDIER, 10, 10, kReachPlayer));
  SAIEntity& archer = Record(game.Place(TT_ARCHER, 14, 10, kReachPlayer));
  SAIEntity& worker = Record(game.Place(TT_WORKER, 18, 10, kReachPlayer));
  ASSERT_NE(soldier.GetArmyElement(), nullptr);
  EXPECT_GT(facts.pfnUnitPower(&soldier, 0), 0.0f);
  EXPECT_FLOAT_EQ(facts.pfnUnitPower(&soldier, 1), facts.pfnUnitPower(&soldier, 0));
  EXPECT_EQ(facts.pfnUnitPower(&soldier, 2), 0.0f);
  EXPECT_EQ(facts.pfnUnitPower(&soldier, 3), 0.0f);
  EXPECT_GT(facts.pfnUnitPower(&archer, 2), 0.0f);
  EXPECT_EQ(facts.pfnUnitPower(&archer, 1), 0.0f);
  // No weapon, no kind, no record: none.
  for (int kind = 0; kind < kAIReachKinds; ++kind) EXPECT_EQ(facts.pfnUnitPower(&worker, kind), 0.0f) << kind;
  EXPECT_EQ(facts.pfnUnitPower(&soldier, 4), 0.0f);
  EXPECT_EQ(facts.pfnUnitPower(nullptr, 0), 0.0f);
  // The four at once are the four one by one.
  for (const SAIEntity* unit : {&soldier, &archer, &worker}) {
    float all[kAIReachKinds] = {-1.0f, -1.0f, -1.0f, -1.0f};
    facts.pfnUnitPowers(unit, all);
    for (int kind = 0; kind < kAIReachKinds; ++kind) EXPECT_FLOAT_EQ(all[kind], facts.pfnUnitPower(unit, kind));
  }
  MapPos at = archer.pEntity->mpPos;
  EXPECT_FLOAT_EQ(facts.pfnUnitDistance(&soldier, at), soldier.GetArmyElement()->xmGetDistFromPos(at));
  EXPECT_GT(facts.pfnUnitDistance(&soldier, at), 0.0f);
}

TEST_F(AIBaseReachGame, TheReachListsHoldTheArmedUnitsThePathQueryMeetsByTheirKinds) {
  SEntity* hall = game.Place(TT_BUILDING, 20, 20, kReachPlayer);
  ASSERT_NE(hall, nullptr);
  SAIEntity& hallRecord = Record(hall);
  CAIE_Building* element = bases->RegisterBuilding(&hallRecord, false);
  ASSERT_NE(element, nullptr);
  // The hall's type (its player's) is a main building.
  auto* hallType = const_cast<SEntityType*>(hall->pType);
  hallType->dwFlags |= kAIMainBuildingFlag;
  CAIP_Base* base = bases->CreateBase("B", hall->mpPos, 0);
  base->AddMember(element->GetMember());
  ASSERT_NE(base->GetMainBuilding(), nullptr);
  SEntity* near = Unit(TT_SOLDIER, 24, 20);
  SEntity* nearer = Unit(TT_SOLDIER, 22, 22);
  SEntity* archer = Unit(TT_ARCHER, 20, 26);
  SEntity* worker = Unit(TT_WORKER, 21, 20);
  SEntity* far = Unit(TT_SOLDIER, 20, 120);
  const auto listed = [&](int kind, const SEntity* entity) {
    for (const SAIEntity* unit : base->GetReachList(kind))
      if (unit->pEntity == entity) return true;
    return false;
  };
  EXPECT_GT(base->SumPower(0), 0.0f);
  EXPECT_EQ(base->GetReachRefreshCount(), 1u);
  for (const SEntity* unit : {near, nearer, archer}) EXPECT_TRUE(listed(0, unit));
  EXPECT_TRUE(listed(1, near));
  EXPECT_FALSE(listed(1, archer));
  EXPECT_TRUE(listed(2, archer));
  EXPECT_FALSE(listed(2, near));
  EXPECT_FALSE(listed(0, worker));
  EXPECT_FALSE(listed(0, far));
  EXPECT_TRUE(base->GetReachList(3).empty());
  EXPECT_EQ(base->NearestUnit(1)->pEntity, nearer);
  EXPECT_EQ(base->NearestUnit(2)->pEntity, archer);
  EXPECT_EQ(base->NearestUnit(3), nullptr);
  EXPECT_LT(base->MinDistance(hall->mpPos, 0), 9999.0f);
  EXPECT_FLOAT_EQ(base->MinDistance(hall->mpPos, 3), 9999.0f);
  // Asked again within 60 s: the same lists, made once.
  EXPECT_EQ(base->GetReachRefreshCount(), 1u);
  hallType->dwFlags &= ~kAIMainBuildingFlag;
}

}  // namespace
