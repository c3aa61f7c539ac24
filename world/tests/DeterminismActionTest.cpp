// The determinism scenario of the action chains: soldiers of three players
// hit each other every third frame through a chain of test elements (the
// damage passes the attacker's damage modify table, the attacker gains
// experience and levels, whose actions heal it, and a hit that brings the
// target to 0 kills it), and at frame 30 player 1 researches a stronger
// blow for its soldiers. Run twice from the same start, and once continued
// from the state saved at frame 45.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gameserver/server/GameServer.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/DamageModifiers.h"
#include "world/attributes/production/Research.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/math/FastMath.h"

namespace {

constexpr int kActionSoldiersPerPlayer = 3;
constexpr int kActionSoldiers = kActionSoldiersPerPlayer * kTestPlayerCount;
constexpr int kActionFrames = 90;
constexpr int kActionResearchFrame = 30;
constexpr int kActionSaveFrame = 45;
constexpr DWORD kActionDamageKind = 1;

// A hit: 4 to 10 damage by the caller's word, through the attacker's
// table; half of it becomes the attacker's experience; the target is to be
// killed at 0 hit points.
class CActionDetHit : public _TgActElement {
 public:
  CActionDetHit() = default;
  CActionDetHit(const CActionDetHit&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CActionDetHit, "_TgActElement")
  DWORD Execute(SActionContext* context) override {
    SEntity* attacker = GetContextCaster(context);
    SEntity* target = GetContextTarget(context);
    if (attacker == nullptr || target == nullptr) return 0;
    float damage = 4.0f + static_cast<float>(context->dwWord % 7);
    if (CAttackPart* part = CAAttack::GetAttackPart(attacker)) part->m_DamageModify.Apply(kActionDamageKind, damage);
    target->AddHp(-damage);
    context->fTotalA = damage;
    if (target->fHp <= 0.0f) context->dwResultFlags |= kActionResultKill;
    ApplyExperienceStep(attacker, damage * 0.5f);
    return 0;
  }
};

// A level's action: the unit heals 10.
class CActionDetHeal : public _TgActElement {
 public:
  CActionDetHeal() = default;
  CActionDetHeal(const CActionDetHeal&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CActionDetHeal, "_TgActElement")
  DWORD Execute(SActionContext* context) override {
    if (SEntity* unit = GetContextTarget(context)) unit->AddHp(10.0f);
    return 0;
  }
};

// The research: every soldier of the player adds 2 and half again to its
// blows; the player's soldier type gains 20 maximum hit points.
class CActionDetResearch : public CStandardResearch {
 public:
  explicit CActionDetResearch(const SEntityTypeRef& type) : CStandardResearch(type) {}
  CActionDetResearch(const CActionDetResearch&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CActionDetResearch, "_TgActElement")
  void ApplyToEntity(SEntity* entity) override {
    if (CAttackPart* part = CAAttack::GetAttackPart(entity))
      part->m_DamageModify.Add(kActionDamageKind, 0.0f, 2.0f, 0.5f);
  }
  void ApplyToType(SEntityType* type) override { type->fP.MaxHp += 20.0f; }
};

struct SActionSave {
  int frame = 0;
  LONG serverFrame = 0;
  DWORD randPointer = 0;
  DWORD randIncrement = 0;
  bool researched = false;
  std::vector<bool> alive;
  std::vector<float> hp;
  std::vector<float> experience;
  std::vector<LONG> level;
};

struct SActionRun {
  // Per frame: the hit points, experience and levels of the living
  // soldiers (bit patterns summed).
  std::vector<ULONGLONG> frames;
  int kills = 0;
  int levels = 0;
  float damage = 0.0f;
};

struct ActionPlayerTypesGuard {
  ~ActionPlayerTypesGuard() { ReleasePlayerEntityTypes(); }
};

SActionRun RunActionScenario(SActionSave* save, const SActionSave* resume) {
  SActionRun run;
  DamageKindsScope kinds(3);
  ActionPlayerTypesGuard guard;
  CAttributeTestWorld w;
  // Three levels, each healing the unit.
  for (float threshold : {20.0f, 60.0f, 120.0f}) {
    SLevelUp entry;
    entry.xpValue = threshold;
    entry.pTgAction.pChain = XxxNewStruct<_TgActionChain>(0);
    entry.pTgAction.pChain->AddElement(NewTestElement<CActionDetHeal>());
    w.World().Type(TT_SOLDIER).AttackShell->levelUps.push_back(std::move(entry));
  }
  InitPlayerEntityTypes();
  std::vector<SEntity*> soldiers;
  for (int i = 0; i < kActionSoldiers; ++i) {
    const BYTE owner = static_cast<BYTE>(i % kTestPlayerCount);
    soldiers.push_back(w.Spawn(TT_SOLDIER, static_cast<SHORT>(8 + 4 * i), 20, owner));
  }
  std::vector<EntityId> ids;
  for (SEntity* e : soldiers) ids.push_back(e->Id);
  _TgActionChain hit;
  hit.AddElement(NewTestElement<CActionDetHit>());
  _TgActionChain research;
  research.AddElement(
      NewTestElement<CActionDetResearch>(SEntityTypeRef{TT_SOLDIER, TestTypeUniqueId(TT_SOLDIER)}));
  const auto Live = [&](int i) { return ids[static_cast<std::size_t>(i)].Resolve(); };
  const auto Research = [&] {
    for (int i = 0; i < kActionSoldiers; ++i) {
      if (SEntity* e = Live(i); e != nullptr && e->Owner == 1) {
        SActionChainResult result;
        RunActionChain(&result, e, e, kActionKindHit, &research, 1, 0, 0, 0, 0, nullptr, nullptr);
        return true;
      }
    }
    return false;
  };

  int first = 0;
  bool researched = false;
  if (resume != nullptr) {
    first = resume->frame;
    w.SetFrame(resume->serverFrame);
    CSyncRand::st_Global.m_dwPointer = resume->randPointer;
    CSyncRand::st_Global.m_dwIncrement = resume->randIncrement;
    // The research lives on in the player's type table and the parts.
    if (resume->researched) researched = Research();
    for (int i = 0; i < kActionSoldiers; ++i) {
      SEntity* e = soldiers[static_cast<std::size_t>(i)];
      if (!resume->alive[static_cast<std::size_t>(i)]) {
        g_pCADie->Kill(e, 0, 0, nullptr, 255);
        continue;
      }
      e->fHp = resume->hp[static_cast<std::size_t>(i)];
      CAttackPart* part = CAAttack::GetAttackPart(e);
      part->m_fExperience = resume->experience[static_cast<std::size_t>(i)];
      part->m_iLevel = resume->level[static_cast<std::size_t>(i)];
    }
    g_pCADie->Think();
  }
  for (int frame = first; frame < kActionFrames; ++frame) {
    if (save != nullptr && frame == kActionSaveFrame) {
      save->frame = frame;
      save->serverFrame = w.Server()->m_iServerFrame;
      save->randPointer = CSyncRand::st_Global.m_dwPointer;
      save->randIncrement = CSyncRand::st_Global.m_dwIncrement;
      save->researched = researched;
      for (int i = 0; i < kActionSoldiers; ++i) {
        SEntity* e = Live(i);
        save->alive.push_back(e != nullptr && e->DeadTime == 0);
        save->hp.push_back(e != nullptr ? e->fHp : 0.0f);
        const CAttackPart* part = CAAttack::GetAttackPart(e);
        save->experience.push_back(part != nullptr ? part->m_fExperience : 0.0f);
        save->level.push_back(part != nullptr ? part->m_iLevel : 0);
      }
    }
    if (frame == kActionResearchFrame) researched = Research();
    if (frame % 3 == 0) {
      for (int i = 0; i < kActionSoldiers; ++i) {
        SEntity* attacker = Live(i);
        if (attacker == nullptr || attacker->DeadTime != 0) continue;
        std::vector<SEntity*> targets;
        for (int j = 0; j < kActionSoldiers; ++j) {
          SEntity* e = Live(j);
          if (e != nullptr && e->DeadTime == 0 && e->Owner != attacker->Owner) targets.push_back(e);
        }
        if (targets.empty()) continue;
        SEntity* target = targets[CSyncRand::st_Global.Next() % targets.size()];
        const DWORD word = CSyncRand::st_Global.Next();
        const LONG levelBefore = CAAttack::GetAttackPart(attacker)->m_iLevel;
        SActionChainResult result;
        RunActionChain(&result, attacker, target, kActionKindHit, &hit, 1, attacker->Owner, 0, 0, word, nullptr,
                       nullptr);
        run.damage += result.fA;
        run.kills += (result.dwFlags & kActionResultKill) != 0 ? 1 : 0;
        run.levels += CAAttack::GetAttackPart(attacker)->m_iLevel - levelBefore;
      }
    }
    w.Server()->Think();
    SSum64 sum;
    for (int i = 0; i < kActionSoldiers; ++i) {
      const SEntity* e = Live(i);
      if (e == nullptr) continue;
      const CAttackPart* part = CAAttack::GetAttackPart(e);
      sum.AddUInt32(FloatBits(e->fHp));
      sum.AddUInt32(FloatBits(part->m_fExperience));
      sum.AddInt32(part->m_iLevel);
    }
    run.frames.push_back(sum.Get());
  }
  EXPECT_EQ(g_iActionContextDepth, 0);
  return run;
}

TEST(DeterminismAction, HitsAndAResearchRunTheSameTwiceAndContinueFromASave) {
  SActionSave save;
  const SActionRun firstRun = RunActionScenario(&save, nullptr);
  const SActionRun secondRun = RunActionScenario(nullptr, nullptr);
  ASSERT_EQ(firstRun.frames.size(), static_cast<std::size_t>(kActionFrames));
  EXPECT_EQ(firstRun.frames, secondRun.frames);
  EXPECT_EQ(firstRun.kills, secondRun.kills);
  EXPECT_EQ(firstRun.levels, secondRun.levels);
  EXPECT_GT(firstRun.kills, 0);
  EXPECT_GT(firstRun.levels, 0);
  ASSERT_EQ(save.frame, kActionSaveFrame);
  EXPECT_TRUE(save.researched);
  const SActionRun resumed = RunActionScenario(nullptr, &save);
  ASSERT_EQ(resumed.frames.size(), static_cast<std::size_t>(kActionFrames - kActionSaveFrame));
  for (std::size_t i = 0; i < resumed.frames.size(); ++i) {
    SCOPED_TRACE(kActionSaveFrame + i);
    EXPECT_EQ(resumed.frames[i], firstRun.frames[kActionSaveFrame + i]);
  }
  // Pinned: a change of the runner, the modifiers or the levels moves it.
  // A kill takes effect at the Die controller's step, so an entity killed
  // earlier in a frame can still be hit by later attackers of that frame.
  EXPECT_EQ(firstRun.frames.back(), 2213412865ull);
  EXPECT_EQ(firstRun.kills, 10);
  EXPECT_EQ(firstRun.levels, 10);
  EXPECT_EQ(firstRun.damage, 840.5f);
}

}  // namespace
