// The mover element's start over units whose Attack data the game's own
// Attack controller made: an own unit of an extra-range type reaches its
// primary weapon's range plus 4; other types, other players' units and a
// unit without Attack data keep theirs.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "ai/entities/AIMoverElement.h"
#include "ai/entities/tests/AIServerWorldTest.h"
#include "ai/objects/tests/AITestSupport.h"
#include "ai/player/AIPlayer.h"
#include "ai/tests/AITestWorld.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/tests/TestWorld.h"

namespace {

class AIMoverExtraRange : public AIServerWorldTest {
 protected:
  void BeforeWorldEnds() override {
    for (SEntityType* type : m_Armed) type->AttackShell->weapons.clear();
  }
  // The type's primary weapon reaches that far.
  void Arm(DWORD typeId, float range) {
    SEntityType& type = m_pWorld->TypeOf(typeId);
    ASSERT_NE(type.AttackShell, nullptr);
    if (std::find(m_Armed.begin(), m_Armed.end(), &type) == m_Armed.end()) m_Armed.push_back(&type);
    auto& weapon = m_Weapons.emplace_back(std::make_unique<WeaponShell>());
    weapon->cBreakMedia = 1;
    weapon->fRange = range;
    type.AttackShell->weapons.resize(1);
    type.AttackShell->weapons[0].pWeapon = weapon.get();
  }
  // A unit of the type and owner with the player's mover element; its
  // Attack data as the controller made it.
  CAttackPart* Mover(CAIPlayer& player, DWORD typeId, BYTE owner) {
    SEntity* entity = m_pWorld->SpawnOf(typeId, owner, m_sNextX, 20);
    m_sNextX = static_cast<SHORT>(m_sNextX + 4);
    EXPECT_NE(entity, nullptr);
    if (entity == nullptr) return nullptr;
    SAIEntity& record = *player.GetEntityRecord(entity);
    record.Bind(&player, entity);
    record.apElements[eAIElementMover] = AICreateMoverElement(player, record, entity);
    return CAAttack::GetAttackPart(entity);
  }

  std::vector<std::unique_ptr<WeaponShell>> m_Weapons;
  // The fixture types armed by the test (they start without weapons).
  std::vector<SEntityType*> m_Armed;
  SHORT m_sNextX = 8;
};

TEST_F(AIMoverExtraRange, AnOwnExtraRangeUnitReachesItsPrimaryRangePlusFour) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  const struct {
    DWORD typeId;
    float range;
    BYTE owner;
    float extra;
  } cases[] = {
      // The extra-range types of the three races, each with its own range.
      {30, 7.0f, kAITestSlot, 11.0f},
      {64, 12.5f, kAITestSlot, 16.5f},
      {80, 3.0f, kAITestSlot, 7.0f},
      // Another type, or another player's unit: nothing.
      {12, 6.0f, kAITestSlot, 0.0f},
      {30, 7.0f, kAITestEnemySlot, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typeId);
    Arm(c.typeId, c.range);
    CAttackPart* attack = Mover(player, c.typeId, c.owner);
    ASSERT_NE(attack, nullptr);
    EXPECT_FLOAT_EQ(attack->m_fAIExtraRange, c.extra);
    // Only the own unit is watched.
    EXPECT_EQ(attack->m_dwAIWatchers, c.owner == kAITestSlot ? 1u : 0u);
  }
}

TEST_F(AIMoverExtraRange, AnExtraRangeUnitWithoutAttackDataHasNoneToChange) {
  CAIPlayer& player = NewPlayer(kAITestSlot);
  // The worker type carries no attack shell: no Attack data is made.
  SEntityType& worker = m_pWorld->TypeOf(15);
  ASSERT_EQ(worker.AttackShell, nullptr);
  EXPECT_EQ(Mover(player, 15, kAITestSlot), nullptr);
  // An own extra-range unit whose record is set up twice is watched once.
  Arm(30, 5.0f);
  CAttackPart* attack = Mover(player, 30, kAITestSlot);
  ASSERT_NE(attack, nullptr);
  SEntity* entity = attack->m_pEntity;
  ASSERT_NE(entity, nullptr);
  SAIEntity& record = *player.GetEntityRecord(entity);
  record.apElements[eAIElementMover]->Delete();
  record.apElements[eAIElementMover] = AICreateMoverElement(player, record, entity);
  EXPECT_EQ(attack->m_dwAIWatchers, 1u);
  EXPECT_FLOAT_EQ(attack->m_fAIExtraRange, 9.0f);
}

}  // namespace
