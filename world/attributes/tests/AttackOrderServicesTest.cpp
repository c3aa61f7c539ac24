// The default command services hand attack orders to the Attack
// controller: an order given through the command container starts the
// attack part of the ordered entity, with no double installed.
#include <gtest/gtest.h>

#include "gameserver/commands/CommandContainer.h"
#include "gameserver/commands/CommandServices.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/AttackPart.h"
#include "world/attributes/CommandController.h"
#include "world/attributes/DieController.h"
#include "world/attributes/tests/AttackTestSupport.h"
#include "world/entities/EntityRefs.h"

namespace {

CEntityRefArray AttackOrderAlone(const SEntity* entity) {
  CEntityRefArray ids;
  ids.Add(NEntityRefs::ToRef(entity->Id));
  return ids;
}

// An archer of player 1 armed with a bow of the id, and an enemy archer
// four cells away.
struct SAttackOrderPair {
  SEntity* archer;
  SEntity* enemy;
};
SAttackOrderPair AttackOrderArm(CAttackTestGame& g, DWORD bowId) {
  g.Arm(TT_ARCHER, {g.Shell(bowId, 8.0f)});
  return {g.Place(TT_ARCHER, 20, 20, 1), g.Place(TT_ARCHER, 24, 20, 2)};
}

TEST(AttackOrderServicesTest, AnAttackOrderOnAnEnemyStartsTheOrderedAttack) {
  CAttackTestGame g;
  const auto [archer, enemy] = AttackOrderArm(g, 631);
  ASSERT_NE(enemy, nullptr);
  ASSERT_EQ(CAAttack::GetTargetEntity(archer), nullptr);
  g.w.Server()->GetCommandContainer()->IssueAttack(AttackOrderAlone(archer), 1, 0, 0, g.Target(enemy), 631);
  // The command container queues the order, the entity's command chain
  // starts it in the next frame.
  g.w.Server()->Think();
  g.w.Server()->Think();
  ASSERT_NE(g_pACommand->GetCurrentCommand(archer), nullptr);
  EXPECT_EQ(g_pACommand->GetCurrentCommand(archer)->GetType(), eCmdAttack);
  EXPECT_EQ(CAAttack::GetTargetEntity(archer), enemy);
  EXPECT_TRUE(CAAttack::IsOrderedAttack(archer));
  EXPECT_EQ(CAAttack::GetCurrentWeapon(archer), CAAttack::FindWeapon(archer, 631));
  const AttackTarget* target = CAAttack::GetAttackPart(archer)->GetAttackTarget();
  // The attack ends the command when it stops; its value words are the
  // ordering player and the order's number.
  EXPECT_EQ(target->flags & 1u, 1u);
  EXPECT_EQ(target->value[0], 1u);
  EXPECT_EQ(GetCommandServices()->GetPresentWeaponId(archer), 631u);
  // A stop order ends the ordered attack (the targeting may take the
  // enemy up again on its own).
  g.w.Server()->GetCommandContainer()->IssueStop(AttackOrderAlone(archer), 1, 0, 0);
  g.w.Server()->Think();
  g.w.Server()->Think();
  EXPECT_FALSE(CAAttack::IsOrderedAttack(archer));
}

TEST(AttackOrderServicesTest, TheServicesAnswerTheEntitysWeaponsAndRefuseOthers) {
  CAttackTestGame g;
  const auto [archer, enemy] = AttackOrderArm(g, 632);
  ASSERT_NE(enemy, nullptr);
  ICommandServices* services = GetCommandServices();
  SCmdWeapon weapon;
  ASSERT_TRUE(services->FindWeapon(archer, 632, &weapon));
  EXPECT_EQ(weapon.dwId, 632u);
  EXPECT_TRUE(weapon.bCanFire);
  EXPECT_FLOAT_EQ(weapon.fRange, CAAttack::FindWeapon(archer, 632)->GetRange());
  // Id 0 is the entity's weapon for any target.
  EXPECT_TRUE(services->FindWeapon(archer, 0, &weapon));
  EXPECT_FALSE(services->FindWeapon(archer, 633, &weapon));
  EXPECT_EQ(services->GetWeaponTypeId(archer, 0), 632u);
  EXPECT_EQ(services->GetWeaponTypeId(archer, 1), 0u);
  EXPECT_EQ(services->GetPresentWeaponId(archer), 0u);
  // A weapon the entity lacks starts nothing; the weapon it has does.
  EXPECT_FALSE(services->StartAttack(archer, g.Target(enemy), 633, 0, 1, 1, 7, nullptr));
  EXPECT_FALSE(services->HasAttackTarget(archer));
  EXPECT_TRUE(services->StartAttack(archer, g.Target(enemy), 632, 0, 1, 1, 7, nullptr));
  EXPECT_TRUE(services->HasAttackTarget(archer));
  EXPECT_EQ(CAAttack::GetAttackPart(archer)->GetAttackTarget()->value[1], 7u);
  services->ClearAttackTarget(archer);
  EXPECT_FALSE(services->HasAttackTarget(archer));
}

}  // namespace

namespace {

TEST(AttackOrderServicesTest, ReadinessTheTargetTestAndASelfKillReachTheControllers) {
  CAttackTestGame g;
  const auto [archer, enemy] = AttackOrderArm(g, 633);
  ASSERT_NE(enemy, nullptr);
  ICommandServices* services = GetCommandServices();
  EXPECT_EQ(services->IsWeaponIndexReady(archer, 0), CAAttack::GetWeapon(archer, 0)->IsReady());
  EXPECT_FALSE(services->IsWeaponIndexReady(archer, 1)) << "no second weapon";
  EXPECT_FALSE(services->IsWeaponIndexReady(archer, -1));
  EXPECT_TRUE(services->CanInfluenceTarget(archer, 633, g.Target(enemy)));
  EXPECT_FALSE(services->CanInfluenceTarget(archer, 634, g.Target(enemy))) << "a weapon it lacks";
  // A self-kill order kills through the Die controller.
  ASSERT_FALSE(g_pCADie->IsDying(enemy));
  CEntityRefArray ids;
  ids.Add(NEntityRefs::ToRef(enemy->Id));
  g.w.Server()->GetCommandContainer()->IssueSelfKill(ids, 2, 1, DWORD{0});
  for (int i = 0; i < 3 && !g_pCADie->IsDying(enemy); ++i) g.w.Server()->Think();
  EXPECT_TRUE(g_pCADie->IsDying(enemy));
}

}  // namespace
