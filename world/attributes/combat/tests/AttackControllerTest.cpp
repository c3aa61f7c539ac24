// The Attack controller and the attack part: orders and their refusals, the
// states of an attack from the approach to the shot, stopping, combat time,
// the targeting thinkers' spread, experience, weapon look-ups, the weapon
// register and the hits-most mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <vector>

#include "world/attributes/combat/DamageModifiers.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/combat/tests/TargetingTestSupport.h"
#include "world/worldgrid/OnWorld.h"
#include "world/attributes/combat/tests/AttackTestSupport.h"

namespace {

// Records the values it is released with.
class CAttackTestWaiter : public CThinker {
 public:
  explicit CAttackTestWaiter(ThinkerControl* control) : CThinker(control) {}
  void OnWaitEnd(CThinker*, DWORD_PTR value) override {
    values.push_back(static_cast<DWORD>(value));
    Activate();
  }
  std::vector<DWORD> values;
};

// A level's action: notes the experience the level was reached with.
class CAttackTestNote : public _TgActElement {
 public:
  CAttackTestNote() = default;
  CAttackTestNote(const CAttackTestNote&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CAttackTestNote, "_TgActElement")
  DWORD Execute(SActionContext* context) override {
    ActionTestLog().push_back(std::to_string(CAAttack::GetExperience(GetContextTarget(context))));
    return 0;
  }
};

// A hit that reports a first total and notes the parameter and the relation
// it was run with.
class CAttackTestHitSeen : public _TgActElement {
 public:
  explicit CAttackTestHitSeen(float a) : m_fA(a) {}
  CAttackTestHitSeen(const CAttackTestHitSeen&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CAttackTestHitSeen, "_TgActElement")
  DWORD Execute(SActionContext* context) override {
    seenParameter = context->bPlayerByte;
    seenRelation = context->bRelation;
    context->fTotalA = m_fA;
    return 0;
  }
  float m_fA;
  BYTE seenParameter = 0xEE;
  BYTE seenRelation = 0xEE;
};

// Every entity sits in a garrison whose host is the given one.
class CAttackTestGarrison : public CAGarrison {
 public:
  CAttackTestGarrison(AttributeContainer* container, SEntity* host) : CAGarrison(container), m_pHost(host) {}
  SEntity* GetHost(const SEntity*) const override { return m_pHost; }
  bool IsGarrisonedIn(const SEntity*, const SEntity* host) const override { return host == nullptr || host == m_pHost; }
  SEntity* m_pHost;
};

class AttackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ActionTestLog().clear();
    bow = g.Shell(501, 5.0f);
    g.Arm(TT_ARCHER, {bow});
    archer = g.Place(TT_ARCHER, 10, 10, 1);
    enemy = g.Place(TT_SOLDIER, 13, 10, 2);
    ASSERT_NE(archer, nullptr);
    ASSERT_NE(enemy, nullptr);
    part = CAAttack::GetAttackPart(archer);
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->m_apWeapons.size(), 1u);
    g_aPlayerRecords[1].afResources[0] = 100.0f;
  }
  void TearDown() override { ActionTestLog().clear(); }
  CWeapon* Bow() { return part->m_apWeapons[0]; }
  bool Order(SEntity* target, CWeapon* weapon, BYTE mode = kAttackOrdered) {
    return g_pCAAttack->StartAttack(archer, g.Target(target), weapon, mode, 0, nullptr, nullptr);
  }

  CAttackTestGame g;
  WeaponShell* bow = nullptr;
  SEntity* archer = nullptr;
  SEntity* enemy = nullptr;
  CAttackPart* part = nullptr;
};

TEST_F(AttackTest, ATargetInRangeIsShotInTheFrameOfTheOrder) {
  g.w.SetFrame(40);
  const float hp = enemy->fHp;
  ASSERT_TRUE(Order(enemy, Bow()));
  EXPECT_EQ(part->m_ucActionState, eThinkMoving);
  EXPECT_EQ(part->GetState(), CThinker::ACTION);
  EXPECT_EQ(part->m_pCurrentWeapon, Bow());
  part->Step();
  // Approach, turn and readying passed in the same call: the shot is out.
  EXPECT_EQ(part->m_ucActionState, eThinkShoting);
  EXPECT_EQ(part->m_dwReadiedFrame, 40u);
  EXPECT_EQ(part->m_dwLastShootingFrame, 40u);
  EXPECT_EQ(enemy->fHp, hp - 7.0f);
  EXPECT_NE(Bow()->GetState(), 0);
  EXPECT_TRUE(CAAttack::IsFighting(archer));
  EXPECT_TRUE(CAAttack::IsOrderedAttack(archer));
  EXPECT_EQ(CAAttack::GetTargetEntity(archer), enemy);
}

TEST_F(AttackTest, TheSameOrderAgainKeepsTheRunningAttack) {
  ASSERT_TRUE(Order(enemy, Bow()));
  const DWORD order = part->m_dwAttackOrder;
  EXPECT_TRUE(Order(enemy, Bow()));
  EXPECT_EQ(part->m_dwAttackOrder, order);
  // Another mode is a new order.
  EXPECT_TRUE(Order(enemy, Bow(), kAttackAutomatic));
  EXPECT_EQ(part->m_dwAttackOrder, order + 1);
  // Mode 1 with an idle weapon restarts; with a busy one it is kept.
  EXPECT_EQ(Bow()->GetState(), 0);
  EXPECT_TRUE(Order(enemy, Bow(), kAttackAutomatic));
  EXPECT_EQ(part->m_dwAttackOrder, order + 2);
  Bow()->SetState(3);
  EXPECT_TRUE(Order(enemy, Bow(), kAttackAutomatic));
  EXPECT_EQ(part->m_dwAttackOrder, order + 2);
}

TEST_F(AttackTest, AWeaponChosenForTheOrderMustNotCostMoreThanOneMana) {
  const struct {
    float mana;
    bool started;
  } cases[] = {{1.5f, false}, {1.0f, true}, {0.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mana);
    part->Stop();
    bow->fMana = c.mana;
    EXPECT_EQ(Order(enemy, nullptr), c.started);
    if (c.started) {
      EXPECT_NE(part->GetAttackTarget()->flags & kAttackChosenWeapon, 0u);
    }
  }
  // A weapon given by the caller is not held to it.
  part->Stop();
  bow->fMana = 1.5f;
  EXPECT_TRUE(Order(enemy, Bow()));
}

TEST_F(AttackTest, OrdersThatAreRefused) {
  const DWORD before = g_pCAAttack->GetOrderCounter();
  // Itself, with a weapon that is not friendly.
  EXPECT_FALSE(Order(archer, Bow()));
  // No target.
  EXPECT_FALSE(g_pCAAttack->StartAttack(archer, Complexid(), Bow(), 0, 0, nullptr, nullptr));
  // A locked part; unlocked again it attacks.
  CAAttack::StopAndLock(archer);
  EXPECT_FALSE(Order(enemy, Bow()));
  CAAttack::Unlock(archer);
  // A paused entity.
  archer->PauseCount = 1;
  EXPECT_FALSE(Order(enemy, Bow()));
  archer->PauseCount = 0;
  // A dead target.
  enemy->fHp = 0.0f;
  EXPECT_FALSE(Order(enemy, Bow()));
  EXPECT_EQ(g_pCAAttack->GetOrderCounter(), before);
  enemy->fHp = 10.0f;
  EXPECT_TRUE(Order(enemy, Bow()));
  // A map position needs shell flag 0x40.
  EXPECT_FALSE(CAAttack::CanAttackTarget(archer, g.w.World().CellTarget(20, 20), Bow()));
  bow->dwFlags |= kAttackShellMapTarget;
  EXPECT_TRUE(CAAttack::CanAttackTarget(archer, g.w.World().CellTarget(20, 20), Bow()));
}

TEST_F(AttackTest, AChaseThatGetsNoNearerStopsAndSleeps) {
  SEntity* far = g.Place(TT_SOLDIER, 40, 10, 2);
  ASSERT_TRUE(Order(far, Bow()));
  // The last approach order saw the same range as now.
  part->m_fLastTargetRange = part->GetAttackTarget()->TargetRange(archer);
  part->Step();
  EXPECT_EQ(part->GetState(), CThinker::SLEEP);
  EXPECT_EQ(part->GetSleepFrames(), 30);
  EXPECT_FALSE(CAAttack::HasTarget(archer));
  EXPECT_EQ(part->m_fLastTargetRange, -1.0f);
}

TEST_F(AttackTest, TheApproachOfANearApproachWeapon) {
  // Range 4: both targets lie beyond it.
  bow->fRange = 2.0f;
  Bow()->m_fRange = 4.0f;
  Bow()->m_dwFlags |= kAttackWeaponNearApproach;
  const struct {
    SHORT x;
    float maxRange;
    bool nearBit;
  } cases[] = {{30, 9.0f, false}, {17, 4.0f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    SEntity* target = g.Place(TT_SOLDIER, c.x, 10, 2);
    ASSERT_TRUE(Order(target, Bow()));
    ASSERT_EQ(part->GetAttackTarget()->TargetRange(archer) < 10.0f, c.nearBit);
    part->Step();
    EXPECT_EQ(part->GetState(), CThinker::WAITING);
    EXPECT_EQ(g_pCAMove->GetMovePart(archer)->GetMoveTarget()->MaxRange, c.maxRange);
    EXPECT_EQ(g_pCAMove->HasMoveFlags(archer, 0x40), c.nearBit);
    EXPECT_TRUE(g_pCAMove->HasMoveFlags(archer, 0x08));
    part->Stop();
    g_pCAMove->Stop(archer);
  }
}

TEST_F(AttackTest, AGarrisonedAttackerDoesNotWalkOutAfterItsTarget) {
  SEntity* far = g.Place(TT_SOLDIER, 40, 10, 2);
  SEntity* host = g.Place(TT_SOLDIER, 10, 12, 1);
  // Ordered before it went in (a garrisoned attacker only takes targets
  // in range): its approach (two less than its range) is a move the Move
  // controller refuses to a garrisoned unit, so it waits 10 frames inside.
  ASSERT_TRUE(Order(far, Bow()));
  CAGarrison* kept = g_pCAGarrison;
  {
    CAttackTestGarrison garrison(g.w.Main(), host);
    g_pCAGarrison = &garrison;
    part->Step();
    g_pCAGarrison = kept;
  }
  EXPECT_EQ(part->GetState(), CThinker::SLEEP);
  EXPECT_EQ(part->GetSleepFrames(), 10);
  EXPECT_TRUE(g_pCAMove->IsIdle(archer));
}

TEST_F(AttackTest, AKilledTargetEndsTheAttackAndReleasesWaitersWithNine) {
  bow->Shot.pTgAC_TargetAction.pChain = AttackTestChain(NewTestElement<CAttackTestKill>());
  bow->fReloadTime = 0.0f;
  bow->fAttackTime = 0.0f;
  ASSERT_TRUE(Order(enemy, Bow()));
  CAttackTestWaiter waiter(g_pCAAttack->GetTargetingControl());
  waiter.WaitFor(part);
  part->Step();
  ASSERT_FALSE(waiter.values.empty());
  EXPECT_EQ(waiter.values.front(), kAttackTargetKilled);
  // State 4 released the attack in the same step.
  EXPECT_EQ(part->GetState(), CThinker::IDLE);
  EXPECT_FALSE(CAAttack::HasTarget(archer));
  EXPECT_EQ(part->m_pCurrentWeapon, nullptr);
}

TEST_F(AttackTest, AnUnstoppableWeaponKeepsItsAttack) {
  Bow()->m_dwFlags |= kAttackWeaponUnstoppable;
  ASSERT_TRUE(Order(enemy, Bow()));
  part->Stop();
  EXPECT_TRUE(CAAttack::HasTarget(archer));
  EXPECT_EQ(part->m_pCurrentWeapon, Bow());
  Bow()->m_dwFlags &= ~kAttackWeaponUnstoppable;
  part->Stop();
  EXPECT_FALSE(CAAttack::HasTarget(archer));
  EXPECT_EQ(part->m_pCurrentWeapon, nullptr);
}

TEST_F(AttackTest, CombatLastsSixtyFramesAfterTheLatestShot) {
  EXPECT_FALSE(CAAttack::IsInCombat(archer));
  Bow()->m_dwLastShotFrame = 100;
  const struct {
    LONG frame;
    bool combat;
  } cases[] = {{100, true}, {159, true}, {160, false}, {400, false}};
  for (const auto& c : cases) {
    g.w.SetFrame(c.frame);
    EXPECT_EQ(CAAttack::IsInCombat(archer), c.combat) << c.frame;
  }
}

TEST_F(AttackTest, TargetingThinkersOfThirtySlotsWakeInThirtyFrames) {
  TargetingControl* control = g_pCAAttack->GetTargetingControl();
  std::vector<CTargetingThinker*> thinkers;
  std::set<DWORD> slots;
  for (int i = 0; i < 30; ++i) {
    SEntity* unit = g.w.Spawn(TT_ARCHER, static_cast<SHORT>(2 + i), 30, 1);
    ASSERT_NE(unit, nullptr);
    CTargetingThinker* thinker = CAAttack::GetAttackPart(unit)->m_pTargetingThinker;
    EXPECT_EQ(thinker->m_dwInterval, 30u);
    EXPECT_EQ(thinker->GetState(), CThinker::SLEEP);
    thinkers.push_back(thinker);
    slots.insert(unit->Id.wId % 30u);
  }
  ASSERT_EQ(slots.size(), 30u);
  // Each thinker wakes once in the first 30 rounds, each in a round of its
  // own; then it sleeps its interval.
  std::set<LONG> wakeFrames;
  for (LONG frame = 2; frame < 32; ++frame) {
    g.w.SetFrame(frame);
    std::vector<DWORD> before;
    for (CTargetingThinker* t : thinkers) before.push_back(t->GetStateFrame());
    control->Run();
    int woken = 0;
    for (std::size_t i = 0; i < thinkers.size(); ++i) woken += thinkers[i]->GetStateFrame() != before[i] ? 1 : 0;
    EXPECT_LE(woken, 1) << frame;
    if (woken == 1) wakeFrames.insert(frame);
  }
  EXPECT_EQ(wakeFrames.size(), 30u);
  for (CTargetingThinker* t : thinkers) EXPECT_EQ(t->GetSleepFrames(), 30);
}

TEST_F(AttackTest, ExperienceGoesToTheLevelRuleInStepsOfFifty) {
  SEntityType* type = GetPlayerEntityType(TT_ARCHER, 1);
  ASSERT_EQ(type, archer->pType);
  type->AttackShell->levelUps.clear();
  for (float threshold : {40.0f, 90.0f, 110.0f, 1000.0f}) {
    SLevelUp entry;
    entry.xpValue = threshold;
    entry.pTgAction.pChain = AttackTestChain(NewTestElement<CAttackTestNote>());
    type->AttackShell->levelUps.push_back(std::move(entry));
  }
  CAAttack::AddExperience(archer, 120.0f);
  EXPECT_EQ(ActionTestLog(), (std::vector<std::string>{"50.000000", "100.000000", "120.000000"}));
  EXPECT_EQ(CAAttack::GetLevel(archer), 3);
  EXPECT_EQ(CAAttack::GetExperience(archer), 120.0f);
  // A negative amount counts as 0, which leaves a levelled entity as it is.
  CAAttack::AddExperience(archer, -5.0f);
  EXPECT_EQ(CAAttack::GetExperience(archer), 120.0f);
  EXPECT_EQ(CAAttack::GetLevel(archer), 3);
  type->AttackShell->levelUps.clear();
  // Without levels the amount is stored as it is.
  CAAttack::AddExperience(archer, 120.0f);
  EXPECT_EQ(CAAttack::GetExperience(archer), 120.0f);
  CAAttack::AddExperience(archer, -5.0f);
  EXPECT_EQ(CAAttack::GetExperience(archer), 0.0f);
}

TEST_F(AttackTest, WeaponIndexTwoHundredFiftyFourIsNoWeapon) {
  for (int i = 1; i < 255; ++i) ASSERT_NE(CAAttack::AddWeapon(archer, bow), nullptr);
  EXPECT_EQ(CAAttack::GetWeaponCount(archer), 255);
  EXPECT_NE(CAAttack::GetWeapon(archer, 253), nullptr);
  EXPECT_EQ(CAAttack::GetWeapon(archer, 254), nullptr);
  EXPECT_EQ(CAAttack::GetWeapon(archer, 255), nullptr);
  EXPECT_EQ(CAAttack::GetWeaponTypeId(archer, 254), -1);
  EXPECT_FALSE(CAAttack::CanWeaponFire(archer, 254));
  CAAttack::RemoveWeaponsOfShell(archer, bow);
  EXPECT_EQ(CAAttack::GetWeaponCount(archer), 0);
  EXPECT_EQ(CAAttack::GetPrimaryWeapon(archer), nullptr);
}

TEST_F(AttackTest, TheWeaponForALayerIsOneOfTheFirstTwo) {
  WeaponShell* air = g.Shell(601, 4.0f, kAttackWeaponAir);
  WeaponShell* ground = g.Shell(602, 4.0f, kAttackWeaponGround);
  CAAttack::RemoveWeaponsOfShell(archer, bow);
  CWeapon* first = CAAttack::AddWeapon(archer, air);
  CWeapon* second = CAAttack::AddWeapon(archer, air);
  CWeapon* third = CAAttack::AddWeapon(archer, ground);
  EXPECT_EQ(CAAttack::GetWeaponForKind(archer, 1), first);
  // The third weapon is never looked at.
  EXPECT_EQ(CAAttack::GetWeaponForKind(archer, 0), nullptr);
  EXPECT_EQ(CAAttack::GetWeaponForKind(archer, 2), nullptr);
  first->m_dwFlags &= ~kAttackWeaponAir;
  EXPECT_EQ(CAAttack::GetWeaponForKind(archer, 1), second);
  // Without automatic use and with a button of its own, a weapon is not
  // chosen.
  second->m_pShell->cAutoTargetType = 0;
  second->m_pShell->Client.EntityCommandButton.iImageIndexNormal = 3;
  EXPECT_EQ(CAAttack::GetWeaponForKind(archer, 1), nullptr);
  EXPECT_NE(third, nullptr);
}

TEST_F(AttackTest, TheRegisterKeepsTheWeaponsOfAShellTogether) {
  WeaponShell* a = g.Shell(701, 4.0f, 0x1 | kWeaponRegistered);
  WeaponShell* b = g.Shell(702, 4.0f, 0x1 | kWeaponRegistered);
  const std::size_t before = g_pCAAttack->GetRegister().size();
  CWeapon* a1 = CAAttack::AddWeapon(archer, a);
  CWeapon* b1 = CAAttack::AddWeapon(archer, b);
  CWeapon* a2 = CAAttack::AddWeapon(archer, a);
  CWeapon* a3 = CAAttack::AddWeapon(archer, a);
  std::vector<CWeapon*> order;
  for (CWeapon* w = g_pCAAttack->BeginRegisteredWeapons(); w != nullptr; w = g_pCAAttack->NextRegisteredWeapon())
    order.push_back(w);
  ASSERT_EQ(order.size(), before + 4);
  EXPECT_EQ(std::vector<CWeapon*>(order.end() - 4, order.end()), (std::vector<CWeapon*>{a1, a3, a2, b1}));
  CAAttack::RemoveWeaponsOfShell(archer, a);
  EXPECT_EQ(g_pCAAttack->GetRegister().size(), before + 1);
}

TEST_F(AttackTest, TheHitsMostMarkIsGameStateOfTheShell) {
  const std::vector<BYTE> unmarked = CAttributeTestWorld::Save(g.w.Main());
  SEntity* second = g.Place(TT_ARCHER, 12, 14, 1);
  // A second weapon of the shell: not the primary one, so unmarked it acts
  // on anything without asking its hit chain.
  CWeapon* other = CAAttack::AddWeapon(second, bow);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other, CAAttack::GetPrimaryWeapon(second));
  ASSERT_NE(enemy->apData[ED_ONMAP], nullptr);
  bow->Shot.pTgAC_TargetAction.pChain =
      AttackTestChain(NewTestElement<CTestResultElement>("zero", 0.0f, 0.0f, 0u, BYTE{0}));
  EXPECT_TRUE(other->CanInfluenceEntity(enemy));
  EXPECT_FALSE(g_pCAAttack->IsShellMarked(501));
  g_pCAAttack->FindTargetHittingMost(archer, Bow(), nullptr);
  EXPECT_TRUE(g_pCAAttack->IsShellMarked(501));
  // The shared shell itself is left as the data made it; every weapon of
  // it now asks its hit chain, which hits for nothing.
  EXPECT_EQ(bow->dwFlags & kWeaponHitsMost, 0u);
  EXPECT_FALSE(other->CanInfluenceEntity(enemy));
  // The set is saved with the game and read back; a game saved without it
  // loads without it.
  const std::vector<BYTE> marked = CAttributeTestWorld::Save(g.w.Main());
  g_pCAAttack->MarkShell(999);
  ASSERT_EQ(CAttributeTestWorld::Load(g.w.Main(), marked, 0), 0u);
  EXPECT_EQ(g_pCAAttack->GetMarkedShells(), (std::set<DWORD>{501}));
  ASSERT_EQ(CAttributeTestWorld::Load(g.w.Main(), unmarked, 0), 0u);
  EXPECT_TRUE(g_pCAAttack->GetMarkedShells().empty());
}

TEST_F(AttackTest, HealCountsAreSavedOnlyWhenThereAreAny) {
  const std::vector<BYTE> none = CAttributeTestWorld::Save(g.w.Main());
  CAttackPart* part = CAAttack::GetAttackPart(archer);
  ASSERT_NE(part, nullptr);
  part->m_dwHealCount = 3;
  const std::vector<BYTE> counted = CAttributeTestWorld::Save(g.w.Main());
  // Tag, count 1, the archer's id and its count.
  EXPECT_EQ(counted.size(), none.size() + 4 + 4 + 8 + 4);
  part->m_dwHealCount = 9;
  ASSERT_EQ(CAttributeTestWorld::Load(g.w.Main(), counted, 0), 0u);
  EXPECT_EQ(CAAttack::GetAttackPart(archer)->m_dwHealCount, 3u);
  ASSERT_EQ(CAttributeTestWorld::Load(g.w.Main(), none, 0), 0u);
  EXPECT_EQ(CAAttack::GetAttackPart(archer)->m_dwHealCount, 0u);
}

TEST_F(AttackTest, TheLeaveNonCombatantsFlagsAreSavedOnlyWhenOneIsSet) {
  const std::vector<BYTE> none = CAttributeTestWorld::Save(g.w.Main());
  g_pCAAttack->m_abIgnoreNonCombatants[1] = 1;
  g_pCAAttack->m_abIgnoreNonCombatants[14] = 1;
  const std::vector<BYTE> flagged = CAttributeTestWorld::Save(g.w.Main());
  // The tag and the sixteen flags, one byte a player.
  ASSERT_EQ(flagged.size(), none.size() + 4 + 16);
  const BYTE tag[4] = {0xFF, 0xFF, 0x49, 0x4E};
  const auto at = std::search(flagged.begin(), flagged.end(), std::begin(tag), std::end(tag));
  ASSERT_NE(at, flagged.end());
  const std::size_t flags = static_cast<std::size_t>(at - flagged.begin()) + 4;
  ASSERT_LE(flags + 16, flagged.size());
  const std::vector<BYTE> expected = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
  EXPECT_EQ(std::vector<BYTE>(flagged.begin() + flags, flagged.begin() + flags + 16), expected);
  // A flag other than 0 or 1 is refused, and the flags held stay.
  std::vector<BYTE> bad = flagged;
  bad[flags + 5] = 2;
  EXPECT_EQ(CAttributeTestWorld::Load(g.w.Main(), bad, 0), 0x80048811u);
  EXPECT_TRUE(g_pCAAttack->IgnoresNonCombatants(14));
  EXPECT_FALSE(g_pCAAttack->IgnoresNonCombatants(5));
  std::memset(g_pCAAttack->m_abIgnoreNonCombatants, 0, sizeof g_pCAAttack->m_abIgnoreNonCombatants);
  g_pCAAttack->m_abIgnoreNonCombatants[3] = 1;
  ASSERT_EQ(CAttributeTestWorld::Load(g.w.Main(), flagged, 0), 0u);
  EXPECT_TRUE(g_pCAAttack->IgnoresNonCombatants(1));
  EXPECT_TRUE(g_pCAAttack->IgnoresNonCombatants(14));
  EXPECT_FALSE(g_pCAAttack->IgnoresNonCombatants(3));
  // A game saved without them loads with none set.
  ASSERT_EQ(CAttributeTestWorld::Load(g.w.Main(), none, 0), 0u);
  for (BYTE player = 0; player < 16; ++player) EXPECT_FALSE(g_pCAAttack->IgnoresNonCombatants(player));
}

TEST_F(AttackTest, ANewRelationStopsTheAttacksBetweenThePlayers) {
  SEntity* third = g.Place(TT_SOLDIER, 12, 12, 0);
  SEntity* shooter = g.Place(TT_ARCHER, 14, 14, 1);
  ASSERT_TRUE(Order(enemy, Bow()));
  ASSERT_TRUE(g_pCAAttack->StartAttack(shooter, g.Target(third), nullptr, 0, 0, nullptr, nullptr));
  // Before frame 3 nothing changes.
  g.w.SetFrame(2);
  g_pCAAttack->OnRelationChanged(1, 2);
  EXPECT_TRUE(CAAttack::HasTarget(archer));
  g.w.SetFrame(10);
  g_pCAAttack->OnRelationChanged(2, 1);
  EXPECT_FALSE(CAAttack::HasTarget(archer));
  // An attack on a third player goes on.
  EXPECT_TRUE(CAAttack::HasTarget(shooter));
}

TEST_F(AttackTest, TheDumpShowsTheTargetingAndTheFight) {
  std::string idle;
  g_pCAAttack->DumpEntity(archer, idle);
  EXPECT_EQ(idle.rfind("\n Attack\n    Targeting: ", 0), 0u) << idle;
  EXPECT_NE(idle.find("m_dwLastTargetingFrame: 0 \n"), std::string::npos);
  EXPECT_EQ(idle.find("CurrentWeapon"), std::string::npos);
  ASSERT_TRUE(Order(enemy, Bow()));
  bow->szName = "Bow";
  std::string fighting;
  g_pCAAttack->DumpEntity(archer, fighting);
  EXPECT_NE(fighting.find("IsFighting(): 0    Automatic: 0\n    CurrentWeapon: Bow Range: 5"), std::string::npos)
      << fighting;
}

TEST_F(AttackTest, EntitiesWithoutAnAttackPartAnswerTheDefaults) {
  SEntity* tree = g.Place(TT_TREE, 20, 20, 12);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(CAAttack::GetAttackPart(tree), nullptr);
  EXPECT_EQ(CAAttack::AddWeapon(tree, bow), nullptr);
  EXPECT_EQ(CAAttack::GetWeaponCount(tree), 0);
  EXPECT_EQ(CAAttack::GetCurrentWeaponShellId(tree), -1);
  EXPECT_EQ(CAAttack::GetCurrentWeaponIndex(tree), -1);
  EXPECT_EQ(CAAttack::GetWeaponRange(tree, 0), 0.0f);
  EXPECT_EQ(CAAttack::GetLevel(tree), 0);
  EXPECT_EQ(CAAttack::StopAttack(tree), 0);
  EXPECT_EQ(CAAttack::WakeTargeting(tree), 0u);
  EXPECT_FALSE(CAAttack::IsInCombat(tree));
  EXPECT_EQ(CAAttack::GetAttackGroundWeaponId(tree), -1);
  CAAttack::AddExperience(tree, 10.0f);
  EXPECT_FALSE(g_pCAAttack->StartAttack(tree, g.Target(enemy), nullptr, 0, 0, nullptr, nullptr));
  // The archer's own answers.
  EXPECT_EQ(CAAttack::GetWeaponRange(archer, 0), 10.0f);
  EXPECT_EQ(CAAttack::FindWeapon(archer, 501), Bow());
  EXPECT_EQ(CAAttack::FindWeapon(archer, 0), nullptr);
  EXPECT_EQ(CAAttack::GetShellWeaponId(archer->pType, 0), 501);
  EXPECT_EQ(CAAttack::GetShellWeaponId(archer->pType, 1), -1);
}

}  // namespace

TEST_F(AttackTest, AWeaponHitCarriesItsParameterRelationAndPushAndStampsTheHitTime) {
  auto* hit = NewTestElement<CAttackTestHitSeen>(3.0f);
  enemy->afMotion[0] = 1.0f;
  enemy->afMotion[1] = 2.0f;
  const float push[2] = {0.5f, -1.5f};
  EXPECT_EQ(g_pCAAttack->ApplyWeaponHit(archer, nullptr, enemy, hit, push, 7), 3.0f);
  EXPECT_EQ(hit->seenParameter, 7);
  EXPECT_EQ(hit->seenRelation, kRelationEnemy);
  EXPECT_EQ(enemy->afMotion[0], 1.5f);
  EXPECT_EQ(enemy->afMotion[1], 0.5f);
  // Without a source the game time stamps the hit.
  EXPECT_EQ(GetOnWorld(enemy)->m_dwLastHitTime, 5000u);

  // A projectile as the source: its launch time stamps the hit; without an
  // attacker the relation is the source's owner's.
  SEntity* bolt = g.Place(TT_SOLDIER, 30, 30, 2);
  ASSERT_NE(bolt, nullptr);
  bolt->BoreTime = 1234;
  EXPECT_EQ(g_pCAAttack->ApplyWeaponHit(nullptr, bolt, enemy, hit, nullptr, 1), 3.0f);
  EXPECT_EQ(hit->seenRelation, GetPlayerRelation(2, 2));
  EXPECT_EQ(GetOnWorld(enemy)->m_dwLastHitTime, 1234u);
  // No push: the motion words stay.
  EXPECT_EQ(enemy->afMotion[0], 1.5f);
  EXPECT_EQ(enemy->afMotion[1], 0.5f);

  // A hit that did nothing leaves the hit time; the push still lands.
  hit->m_fA = 0.0f;
  bolt->BoreTime = 999;
  EXPECT_EQ(g_pCAAttack->ApplyWeaponHit(archer, bolt, enemy, hit, push, 1), 0.0f);
  EXPECT_EQ(GetOnWorld(enemy)->m_dwLastHitTime, 1234u);
  EXPECT_EQ(enemy->afMotion[0], 2.0f);
  hit->Delete();
}

TEST_F(AttackTest, AHostShootsThroughTheOccupantsItLetsShoot) {
  // The unarmed enemy stands in for a host.
  SEntity* host = enemy;
  ASSERT_EQ(CAAttack::GetWeaponCount(host), 0);
  CTargetingOccupants occupants;
  EXPECT_FALSE(CAAttack::CanShoot(host));
  EXPECT_FALSE(CAAttack::HasUsableWeapon(host));
  // An occupant the host does not let shoot gives it nothing.
  occupants.occupants[host] = {archer};
  EXPECT_FALSE(CAAttack::CanShoot(host));
  EXPECT_FALSE(CAAttack::HasUsableWeapon(host));
  occupants.shooters.insert(archer);
  EXPECT_TRUE(CAAttack::CanShoot(host));
  EXPECT_TRUE(CAAttack::HasUsableWeapon(host));
  // A paused host is busy: no usable weapon, though it can shoot.
  host->PauseCount = 1;
  EXPECT_TRUE(CAAttack::CanShoot(host));
  EXPECT_FALSE(CAAttack::HasUsableWeapon(host));
  host->PauseCount = 0;
}

namespace {

// Converting an entity to another owner ends the attacks aimed at it, points
// every other target at the entity that replaces it and kills the old one by
// force.
TEST_F(AttackTest, AConversionEndsTheAttacksOnTheEntityAndRepointsOtherTargets) {
  ASSERT_TRUE(Order(enemy, Bow()));
  ASSERT_EQ(CAAttack::GetTargetEntity(archer), enemy);
  SEntity* follower = g.Place(TT_SOLDIER, 20, 14, 2);
  ASSERT_TRUE(g_pCAMove->MoveTo(follower, g.Target(enemy), eTypeFollow, 0, nullptr, 0.0f, 2.0f));
  ASSERT_NE(g_pCAMove->GetTarget(follower), nullptr);
  ASSERT_EQ(g_pCAMove->GetTarget(follower)->GetEntity(), enemy);
  SEntity* made = g_pCADie->ConvertOwner(enemy, 3);
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made, enemy);
  EXPECT_EQ(made->Owner, 3);
  // The attacker lets go; it does not follow the entity to its new owner.
  EXPECT_FALSE(CAAttack::HasTarget(archer));
  EXPECT_EQ(CAAttack::GetTargetEntity(archer), nullptr);
  // The follower's move now aims at the new entity.
  ASSERT_NE(g_pCAMove->GetTarget(follower), nullptr);
  EXPECT_EQ(g_pCAMove->GetTarget(follower)->GetEntity(), made);
  // The old entity dies by force and is gone at the Die controller's step.
  const EntityId oldId = enemy->Id;
  EXPECT_NE(g_pCADie->GetDiePart(enemy)->m_pTarget->flags & kDieForced, 0u);
  g_pCADie->Think();
  EXPECT_FALSE(enemy->Id.SameEntity(oldId));
}

}  // namespace
