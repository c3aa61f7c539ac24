// Occupants that shoot from inside their host: the hosts tell the targeting
// who sits inside and who may shoot, and an occupant allowed to finds its
// targets around the host and hits them from there.
#include <gtest/gtest.h>

#include <memory>

#include "gamedata/entities/EconomyShells.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/GarrisonTarget.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/combat/TargetScan.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/attributes/garrison/tests/GarrisonShootSupport.h"
#include "world/attributes/combat/tests/TargetingTestSupport.h"

namespace {

// Archers of player 1 may enter the buildings of player 1, which let
// archers shoot from inside (attack kinds 0x1 on both sides).
class GarrisonShootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g.w.SetFrame(100);
    bow = g.Shell(930, 8.0f);
    g.Arm(TT_ARCHER, {bow});
    GiveArchersTowerShooting(g, 4);
  }
  SEntity* Host(SHORT x, SHORT y) {
    SEntity* host = g.Place(TT_BUILDING, x, y, 1);
    if (host != nullptr && g_pCAOnBuild->GetOnBuildPart(host) != nullptr)
      g_pCAOnBuild->GetOnBuildPart(host)->Progress = 100.0f;
    return host;
  }
  // The archer walks in (admitted at once) and stays.
  bool GoIn(SEntity* archer, SEntity* host) {
    if (!g_pCAGarrison->EnterHost(archer, host, kGarrisonKindOrdinary, kGarrisonFlagAtOnce, 0, nullptr, nullptr,
                                  nullptr, 0, 0))
      return false;
    for (int i = 0; i < 5 && !g_pCAGarrison->IsGarrisonedIn(archer, host); ++i) g.w.Server()->Think();
    return g_pCAGarrison->IsGarrisonedIn(archer, host);
  }
  CTargetingThinker* Thinker(const SEntity* e) { return CAAttack::GetAttackPart(e)->m_pTargetingThinker; }

  CAttackTestGame g;
  WeaponShell* bow = nullptr;
};

TEST_F(GarrisonShootTest, TheHostsAnswerWhoSitsInsideAndWhoMayShoot) {
  SEntity* host = Host(20, 20);
  SEntity* archer = g.Place(TT_ARCHER, 23, 20, 1);
  ASSERT_TRUE(GoIn(archer, host));
  EXPECT_EQ(DamageOccupantCount(host), 1);
  EXPECT_EQ(DamageOccupant(host, 0), archer);
  EXPECT_TRUE(CanShootFromHost(archer));
  // A host that forbids it, a host whose attack kinds the occupant's do not
  // meet, a paused host and an occupant without attack power: none shoots.
  OnGarrisonShell& shell = *const_cast<OnGarrisonShell*>(g_pCAOnGarrison->GetHostPart(host)->GetShell());
  shell.dwFlags |= kHostFlagNoShooting;
  EXPECT_FALSE(CanShootFromHost(archer));
  shell.dwFlags &= ~kHostFlagNoShooting;
  shell.cAttackTypeFlags = 0x2;
  EXPECT_FALSE(CanShootFromHost(archer));
  shell.cAttackTypeFlags = 0x1;
  ++host->PauseCount;
  EXPECT_FALSE(CanShootFromHost(archer));
  --host->PauseCount;
  GarrisonShell& own = *const_cast<GarrisonShell*>(g_pCAGarrison->GetGarrisonPart(archer)->GetShell());
  own.cAttackPower = 0;
  EXPECT_FALSE(CanShootFromHost(archer));
  own.cAttackPower = 1;
  EXPECT_TRUE(CanShootFromHost(archer));
}

TEST_F(GarrisonShootTest, AnOccupantAllowedToShootTargetsAndHitsFromTheHost) {
  CTargetingServices services;
  SEntity* host = Host(20, 20);
  SEntity* archer = g.Place(TT_ARCHER, 23, 20, 1);
  ASSERT_TRUE(GoIn(archer, host));
  SEntity* enemy = g.Place(TT_SOLDIER, 26, 20, 2);
  ASSERT_NE(enemy, nullptr);
  const float hp = enemy->fHp;
  for (int i = 0; i < 90 && enemy->fHp == hp; ++i) g.w.Server()->Think();
  EXPECT_EQ(CAAttack::GetTargetEntity(archer), enemy);
  EXPECT_LT(enemy->fHp, hp);
  // It never left the host to do it.
  EXPECT_TRUE(g_pCAGarrison->IsGarrisonedIn(archer, host));
}

TEST_F(GarrisonShootTest, AnOccupantNotAllowedToShootStaysQuiet) {
  CTargetingServices services;
  SEntity* host = Host(20, 20);
  const_cast<OnGarrisonShell*>(g_pCAOnGarrison->GetHostPart(host)->GetShell())->dwFlags |= kHostFlagNoShooting;
  SEntity* archer = g.Place(TT_ARCHER, 23, 20, 1);
  ASSERT_TRUE(GoIn(archer, host));
  SEntity* enemy = g.Place(TT_SOLDIER, 26, 20, 2);
  const float hp = enemy->fHp;
  for (int i = 0; i < 90; ++i) g.w.Server()->Think();
  EXPECT_EQ(CAAttack::GetTargetEntity(archer), nullptr);
  EXPECT_EQ(enemy->fHp, hp);
  EXPECT_TRUE(services.starts.empty());
}

}  // namespace
