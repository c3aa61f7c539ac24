// The questions the tactics ask of a unit: what its primary weapon hits and
// how far, how it moves, its footprint radius, its cost and its type.
#include <gtest/gtest.h>

#include "ai/entities/AIUnitQueries.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/tests/AIRecordTestSupport.h"
#include "ai/tests/AITestWorld.h"

namespace {

class AIUnitQueries : public AITest {
 protected:
  CAIE* Element(CAIPlayer& player, DWORD typeId) {
    SAIEntity& record = AIBindTestRecord(player, world.SpawnOf(typeId, kAITestSlot, 7, 7));
    return AIGiveTestElement(player, record, eAIElementMover);
  }
  void Arm(DWORD typeId, WeaponShell& weapon) {
    auto& weapons = world.TypeOf(typeId).AttackShell->weapons;
    weapons.resize(1);
    weapons[0].pWeapon = &weapon;
  }
  CAITestWorld world;
};

TEST_F(AIUnitQueries, ThePrimaryWeaponsMediaAndRange) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  const struct {
    BYTE media;
    float range;
    BYTE kinds;
    bool air, ground;
    float half;
  } cases[] = {
      {kAIHitsGround | kAIHitsAir, 40.0f, kAITargetsBoth, true, true, 13.0f},
      {kAIHitsGround, 10.0f, kAITargetsGround, false, true, 5.0f},
      {kAIHitsAir, 26.0f, kAITargetsAir, true, false, 13.0f},
      {kAIHitsAir, 25.0f, kAITargetsAir, true, false, 12.5f},
      {0, 8.0f, kAITargetsNone, false, false, 4.0f},
      {0x4, 0.0f, kAITargetsNone, false, false, 0.0f},
  };
  for (const auto& k : cases) {
    WeaponShell weapon;
    weapon.cBreakMedia = k.media;
    weapon.fRange = k.range;
    Arm(12, weapon);
    CAIE* unit = Element(player, 12);
    EXPECT_EQ(GetTargetKinds(unit), k.kinds) << int(k.media);
    EXPECT_EQ(TypeTargetKinds(&world.TypeOf(12)), k.kinds);
    EXPECT_EQ(CanHitAir(unit), k.air);
    EXPECT_EQ(CanHitGround(unit), k.ground);
    EXPECT_FLOAT_EQ(GetWeaponRange(unit), k.range);
    EXPECT_FLOAT_EQ(GetHalfRangeCapped(unit), k.half) << k.range;
    EXPECT_TRUE(TypeHasWeapon(&world.TypeOf(12)));
    world.TypeOf(12).AttackShell->weapons.clear();
  }
  // Without a weapon, or without attack data.
  CAIE* unarmed = Element(player, 12);
  EXPECT_EQ(GetTargetKinds(unarmed), kAITargetsNone);
  EXPECT_FALSE(TypeHasWeapon(&world.TypeOf(12)));
  EXPECT_FLOAT_EQ(GetWeaponRange(Element(player, 15)), 0.0f);
  EXPECT_FALSE(HasDamage(unarmed));
  EXPECT_FLOAT_EQ(GetWeaponValueA(unarmed), 0.0f);
  EXPECT_EQ(GetDamageKind(unarmed), -1);
  EXPECT_EQ(GetTargetKinds(nullptr), kAITargetsNone);
}

TEST_F(AIUnitQueries, MoveClassRadiusValueAndType) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  EXPECT_EQ(GetMoveClass(Element(player, 75880018)), 2);
  EXPECT_EQ(GetMoveClass(Element(player, 12)), 1);
  EXPECT_EQ(GetMoveClass(nullptr), 1);
  // No footprint shape (the shape table is not loaded): 0.5.
  SAIEntity& hall = AIBindTestRecord(player, world.SpawnOf(98, kAITestSlot, 20, 20));
  EXPECT_FLOAT_EQ(GetRadius(&hall), 0.5f);
  EXPECT_FLOAT_EQ(GetRadius(nullptr), 0.5f);
  // The cost of the first shell that has one, its four amounts summed.
  SEntityType& type = world.TypeOf(98);
  type.OnBuildShell->resources.af[0] = 100;
  type.OnBuildShell->resources.af[1] = 50;
  type.OnBuildShell->resources.af[3] = 25;
  EXPECT_EQ(GetValue(&hall), 175u);
  type.OnProduceShell = std::make_unique<OnProduceShell>();
  type.OnProduceShell->resources.af[2] = 60;
  EXPECT_EQ(GetValue(&hall), 60u);
  type.OnProduceShell.reset();
  SAIEntity& sword = AIBindTestRecord(player, world.SpawnOf(12, kAITestSlot, 21, 21));
  EXPECT_EQ(GetValue(&sword), 0u);
  // Same type id, also across two tables.
  SAIEntity& second = AIBindTestRecord(player, world.SpawnOf(98, kAITestEnemySlot, 30, 30));
  EXPECT_TRUE(IsOfType(&hall, &second));
  EXPECT_FALSE(IsOfType(&hall, &sword));
  SEntityType copy;
  copy.etiIndex.dwUniqueId = 98;
  const SEntityType* kept = second.pEntity->pType;
  second.pEntity->pType = &copy;
  EXPECT_TRUE(IsOfType(&hall, &second));
  second.pEntity->pType = kept;
  EXPECT_FALSE(IsOfType(&hall, nullptr));
  EXPECT_EQ(GetType(&hall), &type);
  // Where it stands.
  const CellPos cell = GetCell(&hall);
  EXPECT_EQ(cell.x, hall.pEntity->mpPos.GetCell().x);
  EXPECT_EQ(GetHalfCell(&hall).x, hall.pEntity->mpPos.GetHalfCell().x);
  EXPECT_FLOAT_EQ(GetHitPoints(&hall), hall.pEntity->fHp);
  EXPECT_FALSE(IsDead(&hall));
  hall.pEntity->DeadTime = 4;
  EXPECT_TRUE(IsDead(&hall));
}

}  // namespace
