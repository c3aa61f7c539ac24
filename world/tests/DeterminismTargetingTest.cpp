// Automatic targeting in the determinism scenario: armed units of three
// players are placed and left alone; their targeting thinkers find enemies
// and order the attacks through the command container, every hit goes
// through the damage routine (the standard hit element, 5 to 9 drawn from
// the synchronised stream), and a scout shot at from afar by a tower runs
// away. Run twice from the same start: the same frames, the same container
// check values at every gathering and the synchronised stream at the same
// point.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameserver/server/SyncRand.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/combat/Damage.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/attributes/combat/tests/TargetingTestSupport.h"
#include "world/math/FastMath.h"

namespace {

constexpr int kTargetingRunFrames = 360;

struct STargetingRun {
  std::vector<ULONGLONG> frames;
  std::vector<ULONGLONG> checks;
  int automaticStarts = 0;
  int fallen = 0;
  bool scoutRan = false;
  DWORD syncPointer = 0;
};

STargetingRun RunTargetingScenario() {
  STargetingRun run;
  CAttackTestGame g;
  CTargetingServices services;
  auto hit = [] { return NewTestElement<_TAE_StandardHpModify>(0, 5.0f, 9.0f); };
  WeaponShell* sword = g.Shell(901, 0.75f, 0x1, hit());
  sword->cThreatType = kWeaponKindMelee;
  sword->fReloadTime = 600.0f;
  WeaponShell* bow = g.Shell(902, 6.0f, 0x1, hit());
  WeaponShell* cannon = g.Shell(903, 27.0f, 0x1, hit());
  cannon->fReloadTime = 1500.0f;
  g.Arm(TT_SOLDIER, {sword});
  g.Arm(TT_ARCHER, {bow});
  g.Arm(TT_TOWER, {cannon});
  std::vector<SEntity*> units;
  // Player 0 in the south-west, player 1 south in the middle, player 2's
  // archers north of them.
  for (SHORT i = 0; i < 3; ++i) units.push_back(g.Place(TT_SOLDIER, static_cast<SHORT>(8 + 3 * i), 14, 0));
  for (SHORT i = 0; i < 2; ++i) units.push_back(g.Place(TT_ARCHER, static_cast<SHORT>(10 + 3 * i), 10, 0));
  for (SHORT i = 0; i < 3; ++i) units.push_back(g.Place(TT_SOLDIER, static_cast<SHORT>(30 + 3 * i), 14, 1));
  for (SHORT i = 0; i < 2; ++i) units.push_back(g.Place(TT_ARCHER, static_cast<SHORT>(32 + 3 * i), 10, 1));
  for (SHORT i = 0; i < 2; ++i) units.push_back(g.Place(TT_ARCHER, static_cast<SHORT>(20 + 3 * i), 30, 2));
  // A long-reaching tower of player 2 in the north-east corner, facing
  // south.
  SEntity* tower = g.Place(TT_TOWER, 62, 62, 2);
  tower->Dir = 180.0f;
  units.push_back(tower);
  // A scout of player 0 alone in the south-east, within the tower's reach
  // but too far to strike back.
  SEntity* scout = g.Place(TT_SOLDIER, 62, 10, 0);
  scout->fHp = 200.0f;
  scout->fMaxHp = 200.0f;
  units.push_back(scout);
  for (SEntity* e : units) EXPECT_NE(e, nullptr);
  for (int frame = 0; frame < kTargetingRunFrames; ++frame) {
    g.w.Server()->Think();
    ULONGLONG sum = 0;
    for (const SEntity* e : units) {
      sum += FloatBits(e->fHp);
      sum += FloatBits(e->fpPos.x) * 3ull + FloatBits(e->fpPos.y) * 5ull;
    }
    if (g_pCAMove->GetMoveType(scout) == kDamageRunAwayMoveType) run.scoutRan = true;
    run.frames.push_back(sum);
    if ((frame + 1) % 30 == 0) run.checks.push_back(g.w.Main()->ComputeCheckValue());
  }
  run.automaticStarts = static_cast<int>(services.starts.size());
  for (const SEntity* e : units) run.fallen += e->fHp <= 0.0f || e->DeadTime != 0 ? 1 : 0;
  run.syncPointer = CSyncRand::st_Global.m_dwPointer;
  return run;
}

TEST(DeterminismTargeting, UnitsLeftAloneFightTheSameTwice) {
  const STargetingRun first = RunTargetingScenario();
  const STargetingRun second = RunTargetingScenario();
  ASSERT_EQ(first.frames.size(), static_cast<std::size_t>(kTargetingRunFrames));
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.checks, second.checks);
  EXPECT_EQ(first.automaticStarts, second.automaticStarts);
  EXPECT_EQ(first.fallen, second.fallen);
  EXPECT_EQ(first.syncPointer, second.syncPointer);
  // They found each other: attacks were ordered, fighters fell, the scout
  // ran from the tower.
  EXPECT_GT(first.automaticStarts, 5);
  EXPECT_GT(first.fallen, 0);
  EXPECT_TRUE(first.scoutRan);
  // Pinned: the last frame's sum and check value, the attack starts, the
  // fallen and the synchronised stream's position.
  EXPECT_EQ(first.frames.back(), 132148456595ull);
  EXPECT_EQ(first.checks.back(), 351394740391ull);
  EXPECT_EQ(first.automaticStarts, 156);
  EXPECT_EQ(first.fallen, 6);
  EXPECT_EQ(first.syncPointer, 11u);
}

}  // namespace
