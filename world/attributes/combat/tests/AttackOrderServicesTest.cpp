// The default command services hand attack orders to the Attack
// controller: an order given through the command container starts the
// attack part of the ordered entity, with no double installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "gameserver/commands/CommandContainer.h"
#include "gameserver/commands/CommandServices.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/AttackPath.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityVisibility.h"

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

namespace {

// Runs the frames in which the container hands the orders to the entities'
// queues and the queues run them.
void AttackOrderRun(CAttackTestGame& g) {
  for (int i = 0; i < 3; ++i) g.w.Server()->Think();
}

TEST(AttackOrderServicesTest, AnAggressionOrderSetsTheFireSettingTheTargetingSearchesWith) {
  CAttackTestGame g;
  const auto [archer, enemy] = AttackOrderArm(g, 641);
  SEntity* second = g.Place(TT_ARCHER, 20, 24, 1);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(CAAttack::GetFireSetting(archer), 2);
  CEntityRefArray both = AttackOrderAlone(archer);
  both.Add(NEntityRefs::ToRef(second->Id));
  g.w.Server()->GetCommandContainer()->IssueSetAggression(both, 1, 0, 0);
  AttackOrderRun(g);
  EXPECT_EQ(CAAttack::GetFireSetting(archer), 0);
  EXPECT_EQ(CAAttack::GetFireSetting(second), 0);
  EXPECT_EQ(CAAttack::GetFireSetting(enemy), 2) << "not listed";
  g.w.Server()->GetCommandContainer()->IssueSetAggression(AttackOrderAlone(archer), 1, 3, 0);
  AttackOrderRun(g);
  EXPECT_EQ(CAAttack::GetFireSetting(archer), 3);
  EXPECT_EQ(CAAttack::GetFireSetting(second), 0);
}

TEST(AttackOrderServicesTest, AnAutoCastOrderSwitchesTheWeaponOfItsIdOnAndOff) {
  CAttackTestGame g;
  g.Arm(TT_ARCHER, {g.Shell(651, 8.0f), g.Shell(652, 8.0f, 0x1 | kAttackWeaponSwitchable)});
  SEntity* archer = g.Place(TT_ARCHER, 20, 20, 1);
  ASSERT_NE(archer, nullptr);
  CWeapon* bow = CAAttack::FindWeapon(archer, 651);
  CWeapon* spell = CAAttack::FindWeapon(archer, 652);
  ASSERT_NE(spell, nullptr);
  ASSERT_EQ(spell->m_dwFlags & kAttackWeaponSwitchedOn, 0u);
  CommandContainer* container = g.w.Server()->GetCommandContainer();
  container->IssueAutoCast(AttackOrderAlone(archer), 1, 0, 0, 652, 1);
  AttackOrderRun(g);
  EXPECT_EQ(spell->m_dwFlags & kAttackWeaponSwitchedOn, kAttackWeaponSwitchedOn);
  EXPECT_EQ(bow->m_dwFlags & kAttackWeaponSwitchedOn, 0u) << "only the weapon of the id";
  // A weapon the archer lacks switches nothing.
  container->IssueAutoCast(AttackOrderAlone(archer), 1, 0, 0, 653, 0);
  AttackOrderRun(g);
  EXPECT_EQ(spell->m_dwFlags & kAttackWeaponSwitchedOn, kAttackWeaponSwitchedOn);
  container->IssueAutoCast(AttackOrderAlone(archer), 1, 0, 0, 652, 0);
  AttackOrderRun(g);
  EXPECT_EQ(spell->m_dwFlags & kAttackWeaponSwitchedOn, 0u);
}

TEST(AttackOrderServicesTest, ATargetingModeOrderSetsTheModeOfTheWeaponAtItsIndex) {
  CAttackTestGame g;
  g.Arm(TT_ARCHER, {g.Shell(661, 8.0f), g.Shell(662, 8.0f)});
  SEntity* archer = g.Place(TT_ARCHER, 20, 20, 1);
  ASSERT_NE(archer, nullptr);
  CWeapon* first = CAAttack::GetWeapon(archer, 0);
  CWeapon* second = CAAttack::GetWeapon(archer, 1);
  ASSERT_NE(second, nullptr);
  const BYTE before = first->m_ucFireSetting;
  g.w.Server()->GetCommandContainer()->IssueSetWeaponTargetingMode(AttackOrderAlone(archer), 1, 0, 0, 1, 1);
  AttackOrderRun(g);
  EXPECT_EQ(second->m_ucFireSetting, 1);
  EXPECT_EQ(first->m_ucFireSetting, before);
  // The last index, one past it and the no-weapon index change nothing.
  ICommandServices* services = GetCommandServices();
  EXPECT_TRUE(services->SetTargetingMode(archer, 1, 0, 0));
  EXPECT_EQ(second->m_ucFireSetting, 0);
  EXPECT_FALSE(services->SetTargetingMode(archer, 2, 1, 0));
  EXPECT_FALSE(services->SetTargetingMode(archer, kAttackNoWeapon, 1, 0));
  EXPECT_FALSE(services->SetTargetingMode(nullptr, 0, 1, 0));
  EXPECT_EQ(first->m_ucFireSetting, before);
  EXPECT_EQ(second->m_ucFireSetting, 0);
}

TEST(AttackOrderServicesTest, TheTypesWeaponListAnswersByIndex) {
  CAttackTestGame g;
  WeaponShell* spell = g.Shell(672, 3.0f, 0x2 | kWeaponFlagSingleCaster);
  spell->fMana = 35.0f;
  g.Arm(TT_ARCHER, {g.Shell(671, 8.0f), spell});
  const SEntityType* type = GetPlayerEntityType(TT_ARCHER, 1);
  ASSERT_NE(type, nullptr);
  ICommandServices* services = GetCommandServices();
  SCmdWeapon weapon;
  weapon.bReady = true;
  ASSERT_TRUE(services->GetTypeWeaponAt(type, 1, &weapon));
  EXPECT_EQ(weapon.dwId, 672u);
  EXPECT_EQ(weapon.dwFlags & kWeaponFlagSingleCaster, kWeaponFlagSingleCaster);
  EXPECT_FLOAT_EQ(weapon.fRange, 6.0f);
  EXPECT_EQ(weapon.fPower, 35.0f) << "a spell's power is its mana";
  EXPECT_FALSE(weapon.bReady) << "a type's weapon is no entity's weapon";
  EXPECT_FALSE(weapon.bCanFire);
  ASSERT_TRUE(services->GetTypeWeaponAt(type, 0, &weapon));
  EXPECT_EQ(weapon.dwId, 671u);
  EXPECT_FALSE(services->GetTypeWeaponAt(type, 2, &weapon)) << "one past the last";
  EXPECT_FALSE(services->GetTypeWeaponAt(type, -1, &weapon));
  EXPECT_FALSE(services->GetTypeWeaponAt(type, kAttackNoWeapon, &weapon));
  EXPECT_FALSE(services->GetTypeWeaponAt(nullptr, 0, &weapon));
  EXPECT_EQ(weapon.dwId, 671u) << "a refusal leaves the answer alone";
}

TEST(AttackOrderServicesTest, VisibilityIsTheEntityRecordsAnswer) {
  CAttackTestGame g;
  const auto [archer, enemy] = AttackOrderArm(g, 681);
  ICommandServices* services = GetCommandServices();
  EXPECT_TRUE(services->IsVisibleTo(1, enemy));
  EXPECT_FALSE(services->IsVisibleTo(1, nullptr));
  // Without the all-visible mode the enemy is in player 1's unexplored
  // land; its own player sees it.
  const LONG mode = g_lVisibilityMode;
  g_lVisibilityMode = 0;
  EXPECT_FALSE(services->IsVisibleTo(1, enemy));
  EXPECT_TRUE(services->IsVisibleTo(2, enemy));
  g_lVisibilityMode = mode;
}

// An attack order that cannot start (the archer's attack is locked) walks
// the archer towards a target it sees, and leaves it standing when the
// target is hidden from its player.
TEST(AttackOrderServicesTest, AnOrderOnAHiddenTargetDoesNotWalk) {
  for (const bool hidden : {false, true}) {
    CAttackTestGame g;
    g.Arm(TT_ARCHER, {g.Shell(691, 4.0f)});
    SEntity* archer = g.Place(TT_ARCHER, 20, 20, 1);
    SEntity* enemy = g.Place(TT_ARCHER, 60, 20, 2);
    ASSERT_NE(enemy, nullptr);
    CAAttack::StopAndLock(archer);
    const LONG mode = g_lVisibilityMode;
    if (hidden) g_lVisibilityMode = 0;
    g.w.Server()->GetCommandContainer()->IssueAttack(AttackOrderAlone(archer), 1, 0, 0, g.Target(enemy), 691);
    AttackOrderRun(g);
    const CmdBase* current = g_pACommand->GetCurrentCommand(archer);
    const bool walking = current != nullptr && current->GetType() == eCmdMove;
    EXPECT_EQ(walking, !hidden) << (hidden ? "hidden" : "seen");
    EXPECT_FALSE(CAAttack::HasTarget(archer));
    g_lVisibilityMode = mode;
  }
}

}  // namespace

namespace {

// An activate-weapon order of a ready weapon the archer does not use yet
// chooses the enemy within the weapon's range and attacks it with that
// weapon; with no enemy in range nothing starts.
TEST(AttackOrderServicesTest, AnActivateWeaponOrderAttacksTheEnemyChosenWithinRange) {
  for (const SHORT enemyX : {SHORT{24}, SHORT{90}}) {
    CAttackTestGame g;
    g.Arm(TT_ARCHER, {g.Shell(701, 8.0f), g.Shell(702, 8.0f)});
    SEntity* archer = g.Place(TT_ARCHER, 20, 20, 1);
    SEntity* enemy = g.Place(TT_ARCHER, enemyX, 20, 2);
    ASSERT_NE(enemy, nullptr);
    ICommandServices* services = GetCommandServices();
    Complexid chosen;
    const bool near = enemyX == 24;
    EXPECT_EQ(services->ChooseWeaponTarget(archer, 702, false, CAAttack::FindWeapon(archer, 702)->GetRange(), &chosen),
              near);
    EXPECT_EQ(chosen.GetEntity(), near ? enemy : nullptr);
    EXPECT_FALSE(services->ChooseWeaponTarget(archer, 703, false, 100.0f, &chosen)) << "a weapon it lacks";
    g.w.Server()->GetCommandContainer()->IssueActivateWeapon(AttackOrderAlone(archer), 1, 0, 0, 702);
    AttackOrderRun(g);
    EXPECT_EQ(CAAttack::GetTargetEntity(archer), near ? enemy : nullptr) << enemyX;
    if (near) {
      EXPECT_EQ(CAAttack::GetCurrentWeapon(archer), CAAttack::FindWeapon(archer, 702));
    }
  }
}

// The special caster's own rule looks only next to the caster (and marks
// the weapon's shell): an enemy four cells away that the range rule takes
// is no target for it.
TEST(AttackOrderServicesTest, TheSpecialCastersOwnRuleIsNotTheRangeRule) {
  CAttackTestGame g;
  const auto [archer, enemy] = AttackOrderArm(g, 711);
  ASSERT_NE(enemy, nullptr);
  ICommandServices* services = GetCommandServices();
  Complexid chosen;
  EXPECT_FALSE(g_pCAAttack->IsShellMarked(711));
  EXPECT_FALSE(services->ChooseWeaponTarget(archer, 711, true, 100.0f, &chosen));
  EXPECT_FALSE(chosen.IsValid());
  EXPECT_TRUE(g_pCAAttack->IsShellMarked(711));
  EXPECT_TRUE(services->ChooseWeaponTarget(archer, 711, false, 100.0f, &chosen));
  EXPECT_EQ(chosen.GetEntity(), enemy);
}

}  // namespace

// Two archers of player 1 armed with a short bow of the id, four cells
// apart, and an enemy archer at the cell.
struct SAttackOrderGroup {
  SEntity* first;
  SEntity* second;
  SEntity* enemy;
};
SAttackOrderGroup AttackOrderGroupOf(CAttackTestGame& g, DWORD bowId, SHORT enemyX, SHORT enemyY) {
  g.Arm(TT_ARCHER, {g.Shell(bowId, 2.0f)});
  return {g.Place(TT_ARCHER, 10, 10, 1), g.Place(TT_ARCHER, 10, 14, 1), g.Place(TT_ARCHER, enemyX, enemyY, 2)};
}

// Two archers ordered together at an enemy out of their range: the order
// plans the group's paths once, keeps each archer's, and each archer's walk
// starts on its planned route instead of a search of its own.
TEST(AttackOrderServicesTest, AGroupOrderWalksTheRoutesPlannedForTheGroup) {
  CAttackTestGame g;
  const auto [first, second, enemy] = AttackOrderGroupOf(g, 641, 40, 12);
  ASSERT_NE(enemy, nullptr);
  CEntityRefArray both = AttackOrderAlone(first);
  both.Add(NEntityRefs::ToRef(second->Id));
  g.w.Server()->GetCommandContainer()->IssueAttack(both, 1, 0, 0, g.Target(enemy), 641);
  g.w.Server()->Think();
  g.w.Server()->Think();
  CmdBase* order = g_pACommand->GetCurrentCommand(first);
  ASSERT_NE(order, nullptr);
  ASSERT_EQ(order->GetType(), eCmdAttack);
  EXPECT_EQ(order->GetEntityDataCount(), 2);
  EXPECT_EQ(order->FindEntityData(enemy), nullptr);
  for (SEntity* archer : {first, second}) {
    const CAttackPath* planned = order->FindEntityData(archer);
    ASSERT_NE(planned, nullptr);
    EXPECT_EQ(planned->m_pEntity, archer);
    ASSERT_GE(planned->GetPointCount(), 2);
    EXPECT_EQ(planned->m_bSuccess, 1);
    // The route ends by the enemy.
    const SPathPoint& end = planned->GetPoints().back();
    EXPECT_LE(std::abs(end.x - enemy->mpPos.sp.x) + std::abs(end.y - enemy->mpPos.sp.y), 4);
    // The walk took the planned points as they are.
    const CAttackPath* walked = g_pCAMove->GetMovePart(archer)->GetPath();
    EXPECT_EQ(walked->m_bReceived, 1);
    ASSERT_EQ(walked->GetPointCount(), planned->GetPointCount());
    for (LONG i = 0; i < walked->GetPointCount(); ++i) {
      EXPECT_EQ(walked->GetPoints()[i].x, planned->GetPoints()[i].x);
      EXPECT_EQ(walked->GetPoints()[i].y, planned->GetPoints()[i].y);
    }
  }
}

// A route handed with an attack is the attack's own from then on: freeing
// it (its command ends) leaves the walk that starts later on the route; a
// route made for another entity is not taken.
TEST(AttackOrderServicesTest, ARouteHandedWithAnAttackOutlivesItsOwner) {
  CAttackTestGame g;
  const auto [archer, other, enemy] = AttackOrderGroupOf(g, 642, 30, 10);
  ASSERT_NE(enemy, nullptr);
  auto route = [](SEntity* owner, SHORT fromX, SHORT toX) {
    auto path = std::make_unique<CAttackPath>(owner);
    for (SHORT x = fromX; x <= toX; ++x) {
      SPathPoint point;
      point.id = owner->mpPos.eidMap;
      point.x = x;
      point.y = 10;
      path->AppendPoint(point);
    }
    path->m_bSuccess = 1;
    return path;
  };
  const DWORD value[2] = {1, 0};
  auto handed = route(archer, 11, 28);
  ASSERT_TRUE(g_pCAAttack->StartAttack(archer, g.Target(enemy), CAAttack::FindWeapon(archer, 642), 0, 1, value,
                                       handed.get()));
  handed.reset();
  auto foreign = route(archer, 11, 20);
  ASSERT_TRUE(g_pCAAttack->StartAttack(other, g.Target(enemy), CAAttack::FindWeapon(other, 642), 0, 1, value,
                                       foreign.get()));
  g.w.Server()->Think();
  g.w.Server()->Think();
  const CAttackPath* walked = g_pCAMove->GetMovePart(archer)->GetPath();
  EXPECT_EQ(walked->m_bReceived, 1);
  ASSERT_EQ(walked->GetPointCount(), 18);
  EXPECT_EQ(walked->GetPoints().front().x, 11);
  EXPECT_EQ(walked->GetPoints().back().x, 28);
  // The other archer searched its own way.
  const CAttackPath* searched = g_pCAMove->GetMovePart(other)->GetPath();
  EXPECT_EQ(searched->m_bReceived, 0);
  EXPECT_GE(searched->GetPointCount(), 2);
}
