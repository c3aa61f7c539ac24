// Ordered attacks in the determinism scenario: two squads of different
// players (swordsmen who walk up to their target, archers who shoot from
// afar, and a tower) fight; every 20 frames each idle fighter is ordered
// onto the nearest living enemy. Hits take 5 to 9 hit points drawn from the
// synchronised stream. Run twice from the same start: the same frames and
// the same container check values at every gathering.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameserver/server/SyncRand.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"
#include "world/shapes/EntityDistance.h"
#include "world/math/FastMath.h"

namespace {

// Long enough for the squads to walk round the standing units that close
// their cells and fight until some fall.
constexpr int kAttackRunFrames = 390;

// A hit of 5 to 9 from the synchronised stream; hit points stop at 0.
class CAttackDetHit : public _TgActElement {
 public:
  CAttackDetHit() = default;
  CAttackDetHit(const CAttackDetHit&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CAttackDetHit, "_TgActElement")
  DWORD Execute(SActionContext* context) override {
    SEntity* target = GetContextTarget(context);
    if (target == nullptr) return 0;
    if (context->dwMode != 1) {
      context->fTotalA = 1.0f;
      return 0;
    }
    const float damage = 5.0f + static_cast<float>(CSyncRand::st_Global.Next() % 5);
    target->fHp = target->fHp > damage ? target->fHp - damage : 0.0f;
    context->fTotalA = damage;
    return 0;
  }
};

struct SAttackRun {
  // Per frame: the bit patterns of hit points and positions, summed.
  std::vector<ULONGLONG> frames;
  // The container's check value at every 30th frame.
  std::vector<ULONGLONG> checks;
  int shots = 0;
  int fallen = 0;
};

SAttackRun RunAttackScenario() {
  SAttackRun run;
  CAttackTestGame g;
  WeaponShell* sword = g.Shell(801, 0.75f, 0x1, NewTestElement<CAttackDetHit>());
  sword->cThreatType = kWeaponKindMelee;
  sword->fReloadTime = 600.0f;
  WeaponShell* bow = g.Shell(802, 6.0f, 0x1, NewTestElement<CAttackDetHit>());
  bow->fReloadTime = 1000.0f;
  bow->fLaunchTime = 200.0f;
  WeaponShell* cannon = g.Shell(803, 8.0f, 0x1, NewTestElement<CAttackDetHit>());
  cannon->fReloadTime = 1500.0f;
  g.Arm(TT_SOLDIER, {sword});
  g.Arm(TT_ARCHER, {bow});
  g.Arm(TT_TOWER, {cannon});
  std::vector<SEntity*> units;
  for (BYTE player = 1; player <= 2; ++player) {
    const SHORT x = player == 1 ? 12 : 36;
    for (SHORT i = 0; i < 3; ++i) units.push_back(g.Place(TT_SOLDIER, x, static_cast<SHORT>(20 + 4 * i), player));
    for (SHORT i = 0; i < 2; ++i)
      units.push_back(g.Place(TT_ARCHER, static_cast<SHORT>(player == 1 ? x - 4 : x + 4), static_cast<SHORT>(22 + 4 * i),
                              player));
    units.push_back(g.Place(TT_TOWER, static_cast<SHORT>(player == 1 ? x + 6 : x - 6), 24, player));
  }
  for (SEntity* e : units) EXPECT_NE(e, nullptr);
  std::vector<DWORD> lastShots(units.size(), 0);
  for (int frame = 0; frame < kAttackRunFrames; ++frame) {
    if (frame % 20 == 0) {
      for (SEntity* e : units) {
        if (e->fHp <= 0.0f || CAAttack::HasTarget(e)) continue;
        SEntity* nearest = nullptr;
        float best = 0.0f;
        for (SEntity* other : units) {
          if (other->Owner == e->Owner || other->fHp <= 0.0f) continue;
          const float d = EntityOutlineDistance(e, other, true);
          if (nearest == nullptr || d < best) {
            nearest = other;
            best = d;
          }
        }
        if (nearest != nullptr)
          g_pCAAttack->StartAttack(e, g.Target(nearest), nullptr, kAttackOrdered, 0, nullptr, nullptr);
      }
    }
    g.w.Server()->Think();
    ULONGLONG sum = 0;
    for (std::size_t i = 0; i < units.size(); ++i) {
      const SEntity* e = units[i];
      sum += FloatBits(e->fHp);
      sum += FloatBits(e->fpPos.x) * 3ull + FloatBits(e->fpPos.y) * 5ull;
      const DWORD shot = CAAttack::GetPrimaryWeapon(e)->m_dwLastShotFrame;
      if (shot != lastShots[i]) ++run.shots;
      lastShots[i] = shot;
    }
    run.frames.push_back(sum);
    if ((frame + 1) % 30 == 0) run.checks.push_back(g.w.Main()->ComputeCheckValue());
  }
  for (SEntity* e : units) run.fallen += e->fHp <= 0.0f ? 1 : 0;
  return run;
}

TEST(DeterminismAttack, SquadsFightTheSameTwice) {
  const SAttackRun first = RunAttackScenario();
  const SAttackRun second = RunAttackScenario();
  ASSERT_EQ(first.frames.size(), static_cast<std::size_t>(kAttackRunFrames));
  EXPECT_EQ(first.frames, second.frames);
  EXPECT_EQ(first.checks, second.checks);
  EXPECT_EQ(first.shots, second.shots);
  // The fight happened: shots were fired and fighters fell.
  EXPECT_GT(first.shots, 10);
  EXPECT_GT(first.fallen, 0);
  // Pinned: the last frame's sum and check value, the shots and the fallen.
  EXPECT_EQ(first.frames.back(), 112567975945ull);
  EXPECT_EQ(first.checks.back(), 293532779700ull);
  EXPECT_EQ(first.shots, 149);
  EXPECT_EQ(first.fallen, 6);
}

}  // namespace
