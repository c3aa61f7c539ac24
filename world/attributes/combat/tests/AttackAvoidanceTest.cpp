// Unit avoidance asks the Attack controller for the weapon in use of a unit
// that stands locked in its attack: a unit that stands aside asks it to make
// room unless it fights in melee (then it is passed as a fixed body).
#include <gtest/gtest.h>

#include "world/areas/AreaEntityList.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"

namespace {

int g_iAttackAvoidancePassiveMoves = 0;
void AttackAvoidanceCountPassiveMove(SEntity*) { ++g_iAttackAvoidancePassiveMoves; }

class AttackAvoidanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bow = g.Shell(521, 5.0f);
    sword = g.Shell(522, 1.0f);
    g.Arm(TT_ARCHER, {bow, sword});
    // Two units of one player (no enemies), in no shared formation.
    walker = g.Place(TT_ARCHER, 10, 10, 1);
    fighter = g.Place(TT_ARCHER, 12, 10, 1);
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(fighter, nullptr);
    for (SEntity* e : {walker, fighter}) g_pCAMove->GetMovePart(e)->FormationId = 1;
    m_pfnSaved = g_pfnAreaIssuePassiveMove;
    g_pfnAreaIssuePassiveMove = &AttackAvoidanceCountPassiveMove;
    g_iAttackAvoidancePassiveMoves = 0;
  }
  void TearDown() override { g_pfnAreaIssuePassiveMove = m_pfnSaved; }

  CAttackTestGame g;
  WeaponShell* bow = nullptr;
  WeaponShell* sword = nullptr;
  SEntity* walker = nullptr;
  SEntity* fighter = nullptr;
  PFN_AREAISSUEPASSIVEMOVE m_pfnSaved = nullptr;
};

TEST_F(AttackAvoidanceTest, AFighterLockedInItsAttackMakesRoomUnlessItFightsInMelee) {
  const struct {
    const char* what;
    bool standAside;
    // The fighter's weapon in use: 0 none, 1 the bow, 2 the sword.
    int weapon;
    bool makesRoom;
  } cases[] = {
      {"a bow in use", true, 1, true},
      {"no weapon in use", true, 0, true},
      {"a sword in use", true, 2, false},
      {"a bow, the walker does not stand aside", false, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CAttackPart* part = CAAttack::GetAttackPart(fighter);
    part->m_pCurrentWeapon = c.weapon == 0 ? nullptr : part->m_apWeapons[static_cast<std::size_t>(c.weapon - 1)];
    EXPECT_EQ(CAAttack::IsCurrentWeaponMelee(fighter), c.weapon == 2);
    if (c.standAside)
      walker->dwFlags2 |= 0x8000;
    else
      walker->dwFlags2 &= ~0x8000u;
    AreaEntity* mine = AArea::GetRecord(walker);
    AreaEntity* theirs = AArea::GetRecord(fighter);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    ASSERT_EQ(mine->pOwnerArea, theirs->pOwnerArea);
    // The fighter stands locked at its goal; the walker's next position is
    // beside the fighter's own place.
    theirs->ucState = eIdleAttackLocked;
    theirs->NumStopping = 1;
    theirs->fLockedRadius = 1.25f;
    theirs->Target[0] = theirs->Position[0];
    theirs->Target[1] = theirs->Position[1];
    const Vec2 at = AArea::GetAreaPosition(fighter);
    mine->ucState = eAction;
    mine->NumStopping = 0;
    mine->fSpeedLimit = 0.5f;
    mine->fEnemyRadius = 1.0f;
    mine->Speed[0] = 0.5f;
    mine->Speed[1] = 0.0f;
    mine->Position[0] = at.x - 0.5f;
    mine->Position[1] = at.y + 0.3f;
    mine->afPush[0] = 0.0f;
    mine->afPush[1] = 0.0f;
    g_iAttackAvoidancePassiveMoves = 0;
    mine->pOwnerArea->GetUnitList(mine->ucKind).SumUnitAvoidance(*mine);
    // Asked to make room: a passive move and no push; else the walker is
    // pushed off the fighter as off a fixed body.
    EXPECT_EQ(g_iAttackAvoidancePassiveMoves, c.makesRoom ? 1 : 0);
    EXPECT_EQ(mine->afPush[0] != 0.0f || mine->afPush[1] != 0.0f, !c.makesRoom);
  }
}

}  // namespace
