// Weapons: timing, ranges, the tests before firing and acting on a target,
// the shot cycle with its payment, the damage values and the saved record.
#include <gtest/gtest.h>

#include "gameserver/players/PlayerRecords.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "gamedata/tables/GameDataUtil.h"
#include "gamedata/entities/WeaponShell.h"
#include "spells/damage/StandardHpModify.h"
#include "world/attributes/combat/DamageModifiers.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/production/ProduceController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/combat/tests/TargetingTestSupport.h"
#include "world/entities/EntityTypes.h"
#include "core/thinkers/Thinker.h"
#include "world/entities/EntityWorldAccess.h"
#include "world/map/Map.h"
#include "world/math/WorldIds.h"
#include "world/math/WorldStream.h"

namespace {

// An element of a chosen class name that reports a first total.
class CWeaponTestNamed : public _TgActElement {
 public:
  // The name and the total are free to choose, so one class can pose as any element the weapon
  // recognises by its class name.
  CWeaponTestNamed(const char* name, float a) : m_strName(name), m_fA(a) {}
  CWeaponTestNamed(const CWeaponTestNamed&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CWeaponTestNamed, "_TgActElement")
  const char* GetClassName() const override { return m_strName.c_str(); }
  // Writes only the first total and returns 0. A total of 0.0 reads as a failed condition, which
  // is how the super weapon test below gets its refusal.
  DWORD Execute(SActionContext* context) override {
    context->fTotalA = m_fA;
    return 0;
  }
  // GetClassName hands out a pointer into this string, so the pointer is good for as long as the
  // element lives and the string is left unchanged.
  std::string m_strName;
  float m_fA;
};

// Throws an exception that is not the core's.
class CWeaponTestStdThrow : public _TgActElement {
 public:
  CWeaponTestStdThrow() = default;
  CWeaponTestStdThrow(const CWeaponTestStdThrow&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CWeaponTestStdThrow, "_TgActElement")
  DWORD Execute(SActionContext*) override { throw std::runtime_error("weapon test"); }
};

// An area call: its inner chain is its elements.
class CWeaponTestAreaCall : public _TgActionChain {
 public:
  CWeaponTestAreaCall() = default;
  CWeaponTestAreaCall(const CWeaponTestAreaCall&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CWeaponTestAreaCall, "_TgActionChain")
  const char* GetClassName() const override { return kAreaCallClass; }
};

// An element of a chosen class name whose first parameter names an entity
// type by its unique id.
class CWeaponTestNamesType : public _TgActElement {
 public:
  // The base constructor takes the parameter list, and it runs before m_strName exists. The list
  // therefore comes from a static function that touches no member.
  CWeaponTestNamesType(const char* name, DWORD uniqueId)
      : _TgActElement(0, WeaponTestReference(uniqueId)), m_strName(name) {}
  CWeaponTestNamesType(const CWeaponTestNamesType&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CWeaponTestNamesType, "_TgActElement")
  const char* GetClassName() const override { return m_strName.c_str(); }
  // Reports success through the result byte and leaves the totals untouched. The tests that use
  // this class look at the type it names, not at the outcome of a run.
  DWORD Execute(SActionContext* context) override {
    context->bResultByte = 1;
    return 0;
  }
  static CActionParamList* WeaponTestReference(DWORD uniqueId) {
    auto* params = XxxNewStruct<CActionParamList>(0);
    // The reference carries the unique id in its second field and 0 in the first, so the type has
    // to be found by its unique id.
    params->AddReference(SActionRef{0, uniqueId});
    return params;
  }
  std::string m_strName;
};

// Builds a chain from elements in the order given. A chain made here is usually hung into a shell;
// one that stays outside a shell is deleted by its test with DeleteActionChain.
_TgActionChain* WeaponTestChain(std::initializer_list<_TgActElement*> elements) {
  auto* chain = XxxNewStruct<_TgActionChain>(0);
  for (_TgActElement* e : elements) chain->AddElement(e);
  return chain;
}

// The lookup hook is a plain function pointer and cannot capture fixture state, so the host id it
// answers with sits in a global. Zero is the resting value, set again before and after each test.
DWORD g_dwWeaponTestHostId = 0;
DWORD WeaponTestHostLookup(const SEntity*) { return g_dwWeaponTestHostId; }

// Shared scene: an archer of player 1, a victim of player 2 and one shell with round numbers.
// Tests change the shell, often after the weapon is built, and rely on the weapon reading it
// through the pointer. The player records, the shot statistics and the action log are global, so
// SetUp puts the values the tests count on back in place.
class WeaponTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ActionTestLog().clear();
    CWeapon::ResetShotStatistics();
    archer = w.Spawn(TT_SOLDIER, 4, 4, 1);
    victim = w.Spawn(TT_SOLDIER, 8, 4, 2);
    part = CAAttack::GetAttackPart(archer);
    ASSERT_NE(part, nullptr);
    // The victim stands on the map.
    ASSERT_EQ(victim->apData[ED_ONMAP], nullptr);
    // The assertion before this makes sure no footprint is already there that the assignment would
    // drop.
    victim->apData[ED_ONMAP] = NewMapFootprint(nullptr);
    // The weapon works with twice the shell's range, so 5.0 here becomes a range of 10.0.
    shell.fRange = 5.0f;
    // These times give the round limits used below. The shot leaves 200 ms after the cycle starts,
    // and the weapon is ready again 1000 - 200 = 800 ms after the shot.
    shell.fReloadTime = 1000.0f;
    shell.fAttackTime = 800.0f;
    shell.fLaunchTime = 200.0f;
    shell.cBreakMedia = 0x03;
    shell.cThreatType = 1;
    shell.fShotAngle = 180.0f;
    // One shot costs 10 of the first resource. The owner starts with 100, so the balance shows how
    // often a shot was paid: 90 is once, 80 is twice.
    shell.resources.af[0] = 10.0f;
    // With this flag the hit chain runs in the firing call itself, so a test can read its effect
    // at once without any bullet in flight.
    shell.dwFlags = kWeaponInstantHit;
    shell.Shot.pTgAC_TargetAction.pChain =
        WeaponTestChain({NewTestElement<CTestResultElement>("hit", 5.0f, 0.0f, 0u, BYTE{0})});
    g_aPlayerRecords[1].afResources[0] = 100.0f;
    // The hook is global. The previous one is kept so that TearDown can put it back for whatever
    // runs next.
    previousLookup = SetWeaponGarrisonTargetLookup(WeaponTestHostLookup);
    g_dwWeaponTestHostId = 0;
  }
  void TearDown() override {
    SetWeaponGarrisonTargetLookup(previousLookup);
    g_dwWeaponTestHostId = 0;
    ActionTestLog().clear();
  }
  void SetTime(LONG ms) { w.Server()->m_iGameTime = ms; }
  // Wraps an entity as the kind of target the weapon takes; the same type can also hold a bare map
  // position, as the aim point test uses.
  Complexid Target(SEntity* e) {
    Complexid c;
    c.AssignEntity(e);
    return c;
  }

  CAttributeTestWorld w;
  SEntity* archer = nullptr;
  SEntity* victim = nullptr;
  CAttackPart* part = nullptr;
  // Weapons keep a pointer to this shell. They are locals of the test bodies, so they are gone
  // before the fixture and the shell are.
  WeaponShell shell;
  PFN_WeaponGarrisonTargetId previousLookup = nullptr;
};

// Both ranges are doubled: 5.0 gives 10.0 and 1.0 gives 2.0. The first link byte takes the
// targeting flags and the second the threat type, while the third stays 0. The last constructor
// argument ends up as the fire setting.
TEST_F(WeaponTest, ConstructionTakesTheShellsValues) {
  shell.fMinRange = 1.0f;
  shell.Targeting.cFlags = 0x24;
  CWeapon weapon(archer, &shell, 3);
  EXPECT_EQ(weapon.GetRange(), 10.0f);
  EXPECT_EQ(weapon.GetMinimumRange(), 2.0f);
  EXPECT_EQ(weapon.m_dwFlags & kWeaponShortRange, 0u);
  EXPECT_EQ(weapon.m_ucPercent, 100);
  EXPECT_EQ(weapon.m_ucFireSetting, 3);
  EXPECT_EQ(weapon.m_Link.abBytes[0], 0x24);
  EXPECT_EQ(weapon.m_Link.abBytes[1], 1);
  EXPECT_EQ(weapon.m_Link.abBytes[2], 0);
  EXPECT_TRUE(weapon.IsSpellWeapon());
  EXPECT_EQ(weapon.GetState(), 0);
  // Below 3.0 the weapon is a short-range one.
  shell.fRange = 1.4f;
  // 1.4 doubles to 2.8, under the 3.0 line; the limit applies to the doubled range and not to the
  // shell's own value.
  CWeapon shortWeapon(archer, &shell, 0);
  EXPECT_NE(shortWeapon.m_dwFlags & kWeaponShortRange, 0u);
}

// The bit is set and cleared on the shell after the weapon was built, and the answer changes each
// time, so the weapon must not keep its own copy of it.
TEST_F(WeaponTest, TheAlwaysReadyBitFollowsTheShell) {
  CWeapon weapon(archer, &shell, 0);
  weapon.StartCycle();
  weapon.m_fLastShotTime = 0.0f;
  SetTime(100);
  EXPECT_FALSE(weapon.IsReady());  // 100 is not past 0 + (1000 - 200)
  shell.dwFlags |= kWeaponAlwaysReady;
  EXPECT_TRUE(weapon.IsReady());
  shell.dwFlags &= ~kWeaponAlwaysReady;
  SetTime(801);
  EXPECT_TRUE(weapon.IsReady());
}

// The finite cases follow 1000 / (1 + modifier): 0.0 gives 1000 and 1.0 gives 500. At -1.0 that
// would divide by zero and below it the time would turn negative, so both are answered with 9999,
// in effect a weapon that does not fire again.
TEST_F(WeaponTest, AnAttackSpeedOfMinusOneStopsTheWeapon) {
  struct Case {
    float modifier;
    float reload;
    float interval;
  };
  const Case cases[] = {{-1.0f, 9999.0f, 9999.0f}, {-2.0f, 9999.0f, 9999.0f}, {0.0f, 1000.0f, 1000.0f},
                        {1.0f, 500.0f, 500.0f}};
  for (const Case& c : cases) {
    // The modifier goes onto the part before the weapon is built and its cycle started, so each
    // case begins with its own speed instead of one left from the case before.
    part->m_fAttackSpeed = c.modifier;
    CWeapon weapon(archer, &shell, 0);
    weapon.StartCycle();
    EXPECT_EQ(weapon.GetReloadTime(), c.reload) << c.modifier;
    EXPECT_EQ(weapon.GetShotInterval(), c.interval) << c.modifier;
  }
  part->m_fAttackSpeed = -1.0f;
  // This weapon has not started a cycle, so the 9999 does not depend on StartCycle having run.
  CWeapon weapon(archer, &shell, 0);
  EXPECT_EQ(weapon.GetBaseInterval(), 9999.0f);
}

// The shell's 20.0 would double to 40.0, and a ranged weapon keeps that. For a melee weapon whose
// holder can move, the reach is 1.5 whatever the shell says, and the half range follows from it:
// 0.75.
TEST_F(WeaponTest, AMovingMeleeWeaponReachesOnePointFive) {
  // The rule depends on the holder having a move part. Without this check a holder that cannot
  // move would make the test fail for the wrong reason.
  ASSERT_NE(g_pCAMove->GetMovePart(archer), nullptr);
  shell.fRange = 20.0f;
  shell.cThreatType = kWeaponKindMelee;
  CWeapon melee(archer, &shell, 0);
  EXPECT_TRUE(melee.IsMovingMelee());
  EXPECT_EQ(melee.GetRange(), 1.5f);
  EXPECT_EQ(melee.GetHalfRange(), 0.75f);
  shell.cThreatType = 1;
  CWeapon ranged(archer, &shell, 0);
  EXPECT_EQ(ranged.GetRange(), 40.0f);
}

// Four is taken off after doubling: 5.0 gives 10 - 4 = 6, and 1.5 gives 3 - 4 = -1, which is held
// at 0. Host 28 shows that the neighbouring id has no effect, and 0 is no host at all. With the
// shell's reload time at zero, the attack time of 1000 serves as the reload, and host 29 doubles
// it to 2000.
TEST_F(WeaponTest, TheShortHostTakesFourOffTheRangeAndDoublesTheBaseReload) {
  shell.fReloadTime = 0.0f;
  shell.fAttackTime = 1000.0f;
  struct Case {
    DWORD host;
    float shellRange;
    float range;
    float reload;
  };
  const Case cases[] = {{29, 5.0f, 6.0f, 2000.0f}, {29, 1.5f, 0.0f, 2000.0f}, {28, 5.0f, 10.0f, 1000.0f},
                        {0, 1.5f, 3.0f, 1000.0f}};
  for (const Case& c : cases) {
    g_dwWeaponTestHostId = c.host;
    shell.fRange = c.shellRange;
    CWeapon weapon(archer, &shell, 0);
    weapon.StartCycle();
    EXPECT_EQ(weapon.GetRange(), c.range) << c.host << " " << c.shellRange;
    EXPECT_EQ(weapon.GetReloadTime(), c.reload) << c.host;
  }
}

// Either shell charge field being non-zero is enough to make the charge count. Then 0.5 refuses
// and exactly 1.0 fires; with both fields at 0 the weapon's charge is not looked at.
TEST_F(WeaponTest, ChargeBelowOneFiresOnlyWithoutShellCharges) {
  struct Case {
    float charge;
    float after;
    float weaponCharge;
    bool fires;
  };
  const Case cases[] = {{0.0f, 0.0f, 0.5f, true},
                        {0.5f, 0.0f, 0.5f, false},
                        {0.0f, 2.0f, 0.5f, false},
                        {1.0f, 3.0f, 1.0f, true}};
  for (const Case& c : cases) {
    shell.fNumBullet = c.charge;
    shell.fNumMaxBullet = c.after;
    CWeapon weapon(archer, &shell, 0);
    // Set after construction, so the case's value replaces whatever charge the constructor gave
    // the weapon.
    weapon.m_fCharge = c.weaponCharge;
    EXPECT_EQ(weapon.CanFire(), c.fires) << c.charge << " " << c.after;
  }
}

TEST_F(WeaponTest, TheRangedFireBlockStopsOnlyWeaponsAboveThree) {
  part->m_iRangedFireBlock = 1;
  shell.fRange = 1.5f;  // 3.0
  CWeapon close(archer, &shell, 0);
  EXPECT_TRUE(close.CanFire());
  shell.fRange = 1.51f;
  CWeapon far(archer, &shell, 0);
  EXPECT_FALSE(far.CanFire());
  part->m_iRangedFireBlock = 0;
  EXPECT_TRUE(far.CanFire());
}

// The cost is compared inclusively: 9.5 is short of 10, exactly 10 is enough. Each refusal is
// lifted before the next one is tried, so every answer has a single cause.
TEST_F(WeaponTest, FiringNeedsTheCostAndBlockedAndFailingConditionsRefuse) {
  CWeapon weapon(archer, &shell, 0);
  g_aPlayerRecords[1].afResources[0] = 9.5f;
  EXPECT_FALSE(weapon.CanFire());
  g_aPlayerRecords[1].afResources[0] = 10.0f;
  EXPECT_TRUE(weapon.CanFire());
  weapon.m_dwFlags |= kWeaponBlocked;
  EXPECT_FALSE(weapon.CanFire());
  weapon.m_dwFlags &= ~kWeaponBlocked;
  // Both totals and the result byte are zero, which makes the condition fail. The player still has
  // the 10 the shot costs, so the refusal can only come from this chain.
  shell.Shot.pTgAC_Condition.pChain =
      WeaponTestChain({NewTestElement<CTestResultElement>("cond", 0.0f, 0.0f, 0u, BYTE{0})});
  EXPECT_FALSE(weapon.CanFire());
  EXPECT_TRUE(weapon.ConditionFails());
}

// Follows one full cycle. Started at 1000, the shot is due at 1000 + 200 = 1200 and the weapon is
// ready again at 1200 + 800 = 2000. One millisecond before each limit the state must not move, and
// at the limit it must.
TEST_F(WeaponTest, TheCycleRunsThroughItsStatesAndPaysOnce) {
  part->m_pPrimaryWeapon = nullptr;
  CWeapon weapon(archer, &shell, 0);
  const Complexid target = Target(victim);
  weapon.ResetShot(&target, 7, 8);
  // Setting a target runs the hit chain once to find its pressure, which can leave an entry in the
  // log. Clearing it here keeps the later check to what the cycle itself ran.
  ActionTestLog().clear();
  SetTime(1000);
  weapon.StartCycle();
  EXPECT_EQ(weapon.GetState(), 1);
  SetTime(1199);
  weapon.Think();
  EXPECT_EQ(weapon.GetState(), 1);
  SetTime(1200);
  // One call passes through two states: the wind-up ends and the shot goes off in the same Think,
  // so state 2 is not seen from outside.
  weapon.Think();  // 1 -> 2 -> fire -> 3
  EXPECT_EQ(weapon.GetState(), 3);
  EXPECT_EQ(weapon.m_ucFired, 1);
  EXPECT_EQ(g_aPlayerRecords[1].afResources[0], 90.0f);
  EXPECT_EQ(weapon.m_fLastShotTime, 1200.0f);
  EXPECT_EQ(ActionTestLog(), (std::vector<std::string>{"hit"}));
  // Exact counts are possible because SetUp resets the statistics. Both kinds of tally for player
  // 1 against the victim's type rise by one with the shot.
  EXPECT_EQ(CWeapon::GetShotStatistic(1, 0, victim->pType->cType, 1), 1u);
  EXPECT_EQ(CWeapon::GetShotStatistic(1, 1, victim->pType->cType, 1), 1u);
  SetTime(1999);
  weapon.Think();
  EXPECT_EQ(weapon.GetState(), 3);
  SetTime(2000);
  // The frame is changed before the closing Think, so 42 can only have been recorded by the end of
  // the cycle.
  w.SetFrame(42);
  weapon.Think();
  EXPECT_EQ(weapon.GetState(), 0);
  EXPECT_EQ(weapon.m_dwCycleEndFrame, 42u);
  EXPECT_EQ(weapon.m_fCycleStartTime, 0.0f);
}

// With 5 of the 10 needed, the shot is refused at the moment of firing. The weapon goes straight
// from 2 to 0 instead of staying in 2, the balance stays at 5 and no chain runs.
TEST_F(WeaponTest, ARefusedShotReturnsToReadyWithoutCost) {
  CWeapon weapon(archer, &shell, 0);
  const Complexid target = Target(victim);
  weapon.ResetShot(&target, 0, 0);
  g_aPlayerRecords[1].afResources[0] = 5.0f;
  ActionTestLog().clear();
  weapon.StartCycle();
  // Skips the wind-up, so that the next Think is the one that tries to fire.
  weapon.SetState(2);
  weapon.Think();
  EXPECT_EQ(weapon.GetState(), 0);
  EXPECT_EQ(weapon.m_ucFired, 0);
  EXPECT_EQ(g_aPlayerRecords[1].afResources[0], 5.0f);
  EXPECT_TRUE(ActionTestLog().empty());
}

// The payment is tied to the chains that run: one for the self action and one for the shot, 100 -
// 10 - 10 = 80. The log also fixes the order, the self action before the hit.
TEST_F(WeaponTest, ASelfActionChainPaysTheCostTwice) {
  shell.Shot.pTgAC_SelfAction.pChain =
      WeaponTestChain({NewTestElement<CTestResultElement>("self", 0.0f, 0.0f, 0u, BYTE{0})});
  CWeapon weapon(archer, &shell, 0);
  const Complexid target = Target(victim);
  weapon.ResetShot(&target, 0, 0);
  ActionTestLog().clear();
  EXPECT_TRUE(weapon.Fire());
  EXPECT_EQ(g_aPlayerRecords[1].afResources[0], 80.0f);
  EXPECT_EQ(ActionTestLog(), (std::vector<std::string>{"self", "hit"}));
}

// The mark makes Fire try the hit chain on the target before the shot. The element throws, and
// Fire has to turn that into a plain refusal: false, nothing paid, no charge built up, and the
// server told that a crash was handled.
TEST_F(WeaponTest, AFailingInfluenceTestRefusesTheShotWithoutCost) {
  shell.dwFlags |= kWeaponHitsMost;
  shell.Shot.pTgAC_TargetAction.pChain = WeaponTestChain({NewTestElement<CWeaponTestStdThrow>()});
  CWeapon weapon(archer, &shell, 0);
  weapon.SetHitsMost(true);
  const Complexid target = Target(victim);
  // The target is written straight into the link. ResetShot would run the throwing chain itself,
  // ahead of the call under test.
  weapon.m_Link.target = target;
  // Cleared first, so the 1 read at the end comes from Fire.
  w.Server()->m_bCrashHandled = 0;
  EXPECT_FALSE(weapon.Fire());
  EXPECT_EQ(g_aPlayerRecords[1].afResources[0], 100.0f);
  EXPECT_EQ(weapon.m_fCharge, 0.0f);
  EXPECT_EQ(w.Server()->m_bCrashHandled, 1);
}

// Two weapons share one shell, and marking one may change neither the shell nor the other weapon.
// The mark has its place in the weapon's own flags, which is also why it can be saved with the
// record.
TEST_F(WeaponTest, TheHitsMostMarkIsTheWeaponsOwn) {
  CWeapon marked(archer, &shell, 0);
  CWeapon other(archer, &shell, 1);
  marked.SetHitsMost(true);
  EXPECT_EQ(shell.dwFlags & kWeaponHitsMost, 0u);
  EXPECT_EQ(other.m_dwFlags & kWeaponHitsMost, 0u);
  // Not the primary weapon, no mark: the test passes without a run.
  EXPECT_TRUE(other.CanInfluenceEntity(victim));
  // The mark makes the weapon ask its hit chain.
  shell.Shot.pTgAC_TargetAction.pChain =
      WeaponTestChain({NewTestElement<CTestResultElement>("zero", 0.0f, 0.0f, 0u, BYTE{0})});
  // A run that yields only zeros counts as no influence, so the marked weapon refuses a target
  // that the unmarked one accepted untested.
  EXPECT_FALSE(marked.CanInfluenceEntity(victim));
  // The mark survives the record.
  CWorldStream out(1);
  marked.Serialize(out);
  // Built without the mark, so the bit found after reading can only come from the record.
  CWeapon loaded(archer, &shell, 2);
  CWorldStream in(0, out.GetBuffer().data(), out.GetBuffer().size());
  loaded.Serialize(in);
  EXPECT_NE(loaded.m_dwFlags & kWeaponHitsMost, 0u);
}

// The two questions read the same mask differently. For layer 2, HitsLayer wants bit 1 << 2 =
// 0x04, while aiming and influence accept 0x01 or 0x02 and refuse 0x04. An empty mask is refused
// by all of them.
TEST_F(WeaponTest, LayerMasksOfATargetInLayerTwo) {
  part->m_pPrimaryWeapon = nullptr;
  victim->ucLayer = 2;
  const Complexid target = Target(victim);
  struct Case {
    BYTE media;
    bool aims;
    bool hitsLayer;
  };
  const Case cases[] = {{0x01, true, false}, {0x02, true, false}, {0x04, false, true}, {0x00, false, false}};
  for (const Case& c : cases) {
    shell.cBreakMedia = c.media;
    // The flags are replaced as a whole, so that this weapon does test its target instead of
    // passing without a run. The hit chain yields 5.0, so a refusal comes from the mask.
    shell.dwFlags = kWeaponTestPrimary | kWeaponInstantHit;
    CWeapon weapon(archer, &shell, 0);
    EXPECT_EQ(weapon.CanAimAt(target), c.aims) << int(c.media);
    EXPECT_EQ(weapon.CanInfluenceEntity(victim), c.aims) << int(c.media);
    EXPECT_EQ(weapon.HitsLayer(victim), c.hitsLayer) << int(c.media);
  }
}

// The limit is the largest difference between the holder's direction and the direction to the
// point, and it is exclusive: 0 and 29 degrees pass, exactly 30 does not.
TEST_F(WeaponTest, TheTurnLimitBoundsTheAngle) {
  shell.fShotAngle = 30.0f;
  CWeapon weapon(archer, &shell, 0);
  const Vec3 c = archer->fpCenterPos;
  archer->Dir = 0.0f;
  Vec2 ahead{0.0f, 1.0f};
  // The angle of the +y direction is asked from the math code instead of being written as a
  // number, so the test does not depend on where angle zero points.
  const float aheadAngle = Vec2Angle(&ahead);
  archer->Dir = aheadAngle;
  EXPECT_TRUE(weapon.IsWithinTurnLimit(Vec3{c.x, c.y + 10.0f, c.z}));
  archer->Dir = aheadAngle + 30.0f;  // exactly at the limit: refused
  EXPECT_FALSE(weapon.IsWithinTurnLimit(Vec3{c.x, c.y + 10.0f, c.z}));
  archer->Dir = aheadAngle + 29.0f;
  EXPECT_TRUE(weapon.IsWithinTurnLimit(Vec3{c.x, c.y + 10.0f, c.z}));
}

// The values come from the hit point element in the chain: the mean of 10 and 20 is 15, and over a
// reload of 500 ms that is 15 / 0.5 = 30 per second.
TEST_F(WeaponTest, DamageValuesDirectAndThroughAnAreaCall) {
  shell.fReloadTime = 500.0f;
  shell.fAttackTime = 0.0f;
  shell.Shot.pTgAC_TargetAction.pChain = WeaponTestChain({NewTestElement<_TAE_StandardHpModify>(2u, 10.0f, 20.0f)});
  CWeapon direct(archer, &shell, 0);
  direct.StartCycle();
  LONG kind = 0;
  float minimum = 0, maximum = 0, average = 0, perSecond = 0, factor = 0;
  ASSERT_TRUE(direct.GetDamageValues(&kind, &minimum, &maximum, &average, &perSecond, &factor));
  EXPECT_EQ(kind, 2);
  EXPECT_EQ(minimum, 10.0f);
  EXPECT_EQ(maximum, 20.0f);
  EXPECT_EQ(average, 15.0f);
  EXPECT_EQ(perSecond, 30.0f);
  EXPECT_EQ(factor, 1.0f);
  // Each output is optional; a null pointer skips that value and does not change the answer.
  EXPECT_TRUE(direct.GetDamageValues(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));

  auto* call = XxxNewStruct<CWeaponTestAreaCall>(0);
  // The damaging element sits one level down, inside the area call. The values must still be found
  // there, and the factor of 2.0 in place of 1.0 tells the caller that they came through an area
  // call.
  call->AddElement(NewTestElement<_TAE_StandardHpModify>(1u, 4.0f, 4.0f));
  shell.Shot.pTgAC_TargetAction.pChain = WeaponTestChain({call});
  CWeapon area(archer, &shell, 0);
  ASSERT_TRUE(area.GetDamageValues(&kind, &minimum, nullptr, nullptr, nullptr, &factor));
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(minimum, 4.0f);
  EXPECT_EQ(factor, 2.0f);

  shell.Shot.pTgAC_TargetAction.pChain =
      WeaponTestChain({NewTestElement<CTestResultElement>("plain", 1.0f, 0.0f, 0u, BYTE{0})});
  CWeapon none(archer, &shell, 0);
  // A chain without a hit point element has no damage values, even though its element reports a
  // total of 1.0.
  EXPECT_FALSE(none.GetDamageValues(&kind, nullptr, nullptr, nullptr, nullptr, &factor));
}

// Both chains fail with the same total of 0.0, and only the class name differs. The block
// therefore hangs on the name of the condition together with its failure, not on any failing
// condition.
TEST_F(WeaponTest, TheSuperWeaponConditionBlocksOnlyWhenItFails) {
  shell.Shot.pTgAC_Condition.pChain = WeaponTestChain({NewTestElement<CWeaponTestNamed>("CCondition_SuperWeapon", 0.0f)});
  CWeapon weapon(archer, &shell, 0);
  EXPECT_TRUE(weapon.IsSuperWeaponBlocked());
  shell.Shot.pTgAC_Condition.pChain = WeaponTestChain({NewTestElement<CWeaponTestNamed>("COther", 0.0f)});
  EXPECT_FALSE(weapon.IsSuperWeaponBlocked());
}

// The record of a weapon, byte by byte.
std::vector<BYTE> WeaponRecordFixture() {
  // Written by hand and not by the weapon, so that a change to the saved layout shows up as a test
  // failure. Values are little-endian and follow each other without gaps, apart from the two
  // padding bytes written out. Two later tests depend on this: one cuts the record at every
  // length, the other overwrites fields by their byte offset.
  std::vector<BYTE> b;
  auto u8 = [&](BYTE v) { b.push_back(v); };
  auto u16 = [&](WORD v) {
    u8(static_cast<BYTE>(v));
    u8(static_cast<BYTE>(v >> 8));
  };
  auto u32 = [&](DWORD v) {
    u16(static_cast<WORD>(v));
    u16(static_cast<WORD>(v >> 16));
  };
  auto f32 = [&](float f) {
    DWORD v;
    // Copies the bits of the float unchanged; a cast to DWORD would convert the number and lose
    // the fraction.
    std::memcpy(&v, &f, 4);
    u32(v);
  };
  u32(77);             // shell id, ignored
  u8(3);               // cycle state
  f32(0.5f);           // speed modifier
  f32(1200.0f);        // last shot time
  u32(36);             // last shot frame
  u32(40);             // cycle end frame
  f32(900.0f);         // cycle start time
  u32(7);              // shot values
  u32(8);
  for (int i = 0; i < 26; ++i) u8(0);  // target position: no map, cell 0, (0,0,0)
  u16(0);              // its padding
  u32(0x1008);         // flags
  u8(90);              // percent
  u8(2);               // fire setting
  u8(1);               // kind
  u8(3);               // layer flags
  u8(5);               // byte 22
  f32(10.0f);          // range
  f32(2.0f);           // minimum range
  u8(1);               // pending
  u8(1);               // fired
  // The two bytes differ, so a swapped order would be noticed: 0x34 is stored first, then 0x12.
  u16(0x1234);         // shell word
  u32(35);             // launch frame
  u32(0);              // reserved
  f32(2.0f);           // charge
  f32(45.0f);          // turn limit
  u32(666);            // recover time
  u32(533);            // base reload
  u32(133);            // wind-up
  for (int i = 0; i < 8; ++i) u8(0);  // target id: none
  u8(4);               // link bytes
  u8(1);
  u8(0);
  f32(1.0f);           // aim offset
  f32(2.0f);
  f32(3.0f);
  f32(0.0f);           // pressure
  f32(6.0f);
  f32(0.0f);
  f32(0.0f);
  for (int i = 0; i < 37; ++i) u8(0);  // link target: none
  u32(0);              // bullets: word, fire points, counters, last
  u32(1);
  u32(2);
  u32(3);
  u32(4);
  return b;
}

TEST_F(WeaponTest, TheRecordReadsFromItsBytesAndWritesThemBack) {
  const std::vector<BYTE> bytes = WeaponRecordFixture();
  // Adds up to 206 bytes, field group by field group. It guards the fixture itself, before any
  // mismatch is blamed on the weapon.
  ASSERT_EQ(bytes.size(), 4u + 1 + 4 * 5 + 8 + 28 + 4 + 5 + 8 + 2 + 2 + 8 + 20 + 8 + 31 + 37 + 20);
  CWeapon weapon(archer, &shell, 0);
  CWorldStream in(0, bytes.data(), bytes.size());
  weapon.Serialize(in);
  // Nothing may be left over; a field that is read too short would show here even if the values
  // checked below happened to fit.
  EXPECT_EQ(in.GetRemaining(), 0u);
  EXPECT_EQ(weapon.GetState(), 3);
  EXPECT_EQ(weapon.m_fSpeedModifier, 0.5f);
  EXPECT_EQ(weapon.m_dwLastShotFrame, 36u);
  EXPECT_EQ(weapon.m_adwShotValues[1], 8u);
  EXPECT_EQ(weapon.m_dwFlags, 0x1008u);
  EXPECT_EQ(weapon.m_ucPercent, 90);
  EXPECT_EQ(weapon.m_wShellWord, 0x1234);
  EXPECT_EQ(weapon.m_fTurnLimit, 45.0f);
  EXPECT_EQ(weapon.m_dwWindUp, 133u);
  EXPECT_EQ(weapon.m_Link.abBytes[0], 4);
  EXPECT_EQ(weapon.m_Link.afValues[2], 3.0f);
  EXPECT_EQ(weapon.m_Link.afPressure[1], 6.0f);
  EXPECT_EQ(weapon.m_Bullets.adwShotCounters[1], 3u);
  EXPECT_EQ(weapon.m_Bullets.dwLastCounter, 4u);
  // Reading ignores the stored shell id, but writing puts in the id of the weapon's own shell. It
  // has to be 77 for the output to match the fixture byte for byte.
  shell.dwUniqueId = 77;
  CWorldStream out(1);
  weapon.Serialize(out);
  EXPECT_EQ(out.GetBuffer(), bytes);
}

// Tries each length from 0 to 205 bytes, so the cut falls once at every position inside and
// between fields. The code stays 0 when nothing is thrown, which makes a silently accepted short
// record fail.
TEST_F(WeaponTest, EveryCutOfTheRecordIsRefused) {
  const std::vector<BYTE> bytes = WeaponRecordFixture();
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    // A fresh weapon for each cut, because a read that breaks off may have filled some of the
    // fields already.
    CWeapon weapon(archer, &shell, 0);
    CWorldStream in(0, bytes.data(), n);
    DWORD code = 0;
    try {
      weapon.Serialize(in);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, 0x80048005u) << n;
  }
}

// Read from a game's save, the cycle's end and the launch may not lie after
// the save's frame and the recovery time stays within the frame range (each
// at its limit and one past: 0x80048811).
TEST_F(WeaponTest, FramesAndTheRecoveryTimeOfALoadedRecordAreInRange) {
  // Frame 50 lies after the fixture's own cycle end (40) and launch (35), so the fields a case
  // leaves alone stay in range and cannot cause the refusal.
  w.SetFrame(50);
  const std::vector<BYTE> fixture = WeaponRecordFixture();
  const DWORD now = XxxGetGameServerFrame();
  const struct {
    const char* name;
    // Byte offset of the field in the record. The cycle end is at 4 + 1 + 3 * 4 = 17: after the
    // shell id, the state, the speed modifier, the last shot time and the last shot frame.
    std::size_t at;
    DWORD value;
    DWORD code;
  } cases[] = {
      {"cycle end at the save's frame", 17, now, 0},
      {"cycle end one after it", 17, now + 1, XXX_E_BADFORMAT},
      {"launch at the save's frame", 82, now, 0},
      {"launch one after it", 82, now + 1, XXX_E_BADFORMAT},
      {"recovery time at the limit", 98, kSavedFrameSpanLimit, 0},
      {"recovery time one past", 98, kSavedFrameSpanLimit + 1, XXX_E_BADFORMAT},
  };
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  DWORD* const before = g_pLoadRemap;
  // Puts the load in the setting of a game being restored, with an empty remap table. The table is
  // a local, so the global pointer must be set back before the test returns.
  g_pLoadRemap = remap.data();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> bytes = fixture;
    // Overwrites one field in the record's byte order, low byte first: 50 becomes 0x32, 0, 0, 0.
    for (int i = 0; i < 4; ++i) bytes[c.at + static_cast<std::size_t>(i)] = static_cast<BYTE>(c.value >> (8 * i));
    CWeapon weapon(archer, &shell, 0);
    CWorldStream in(3, bytes.data(), bytes.size());
    DWORD code = 0;
    try {
      weapon.Serialize(in);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, c.code);
  }
  g_pLoadRemap = before;
}

// The hit chain's second total, 4.0, is the pressure a weapon puts on its target. Targeting adds
// it to the entity and lists the shooter there; changing or clearing the target has to take back
// exactly what was added.
TEST_F(WeaponTest, TheLinkMovesThePressureAndLeavesAStaleTargetAlone) {
  shell.Shot.pTgAC_TargetAction.pChain =
      WeaponTestChain({NewTestElement<CTestResultElement>("press", 0.0f, 4.0f, 0u, BYTE{0})});
  SEntity* other = w.Spawn(TT_SOLDIER, 12, 4, 2);
  CWeapon weapon(archer, &shell, 0);
  // The victim's starting value is kept, so the checks measure the change and do not assume that
  // it begins at 0.
  const float before = victim->afMotion[3];
  Complexid first = Target(victim);
  weapon.ResetShot(&first, 0, 0);
  EXPECT_EQ(weapon.m_Link.afPressure[1], 4.0f);  // ranged: index 1
  EXPECT_EQ(victim->afMotion[3], before + 4.0f);
  EXPECT_TRUE(victim->ListB.Contains(archer));
  Complexid second = Target(other);
  weapon.ResetShot(&second, 0, 0);
  // Moving to the second target first undoes the first one: its pressure falls back by 4.0 and the
  // archer leaves its list.
  EXPECT_EQ(victim->afMotion[3], before);
  EXPECT_FALSE(victim->ListB.Contains(archer));
  EXPECT_EQ(other->afMotion[3], 4.0f);
  EXPECT_TRUE(other->ListB.Contains(archer));
  // A link whose target went stale changes nothing on re-targeting.
  weapon.m_Link.target.eid.uqId ^= 0x5A5A;
  // The altered id no longer matches the entity. Taking 4.0 from it now could hit an unrelated
  // entity that has taken its place, so its value must stay as it is while the new target still
  // gets its pressure.
  const float otherBefore = other->afMotion[3];
  weapon.ResetShot(&first, 0, 0);
  EXPECT_EQ(other->afMotion[3], otherBefore);
  EXPECT_EQ(victim->afMotion[3], before + 4.0f);
  // Clearing gives the pressure back without any new target.
  weapon.ClearShot();
  EXPECT_EQ(victim->afMotion[3], before);
}

}  // namespace

namespace {

// The same chain is run in two ways, told apart by the argument after the chain. With 2 it reports
// the 6.0 and changes nothing; with 1 it also applies it, 50 - 6 = 44. Minimum and maximum are
// equal, so no draw blurs the numbers.
TEST_F(WeaponTest, TheHitPointElementActsOnlyInAnActingRun) {
  auto* element = NewTestElement<_TAE_StandardHpModify>(0u, 6.0f, 6.0f);
  _TgActionChain* chain = WeaponTestChain({element});
  victim->fMaxHp = 50.0f;
  victim->fHp = 50.0f;
  // The victim's owner is the archer's enemy: the amount comes back as it
  // is (damage to others comes back negated).
  const BYTE relation = g_aPlayerRecords[1].aucRelations[2];
  // The relation decides the sign of the returned amount. It lies in a global record, so the old
  // value is kept and put back at the end.
  g_aPlayerRecords[1].aucRelations[2] = kRelationEnemy;
  SActionChainResult result;
  RunActionChain(&result, archer, victim, kActionKindHit, chain, 2, 0, 0, 0, 0, nullptr, nullptr);
  EXPECT_EQ(result.fA, 6.0f);
  EXPECT_EQ(victim->fHp, 50.0f);
  RunActionChain(&result, archer, victim, kActionKindHit, chain, 1, 0, 0, 0, 0, nullptr, nullptr);
  EXPECT_EQ(result.fA, 6.0f);
  EXPECT_EQ(victim->fHp, 44.0f);
  // In this mode the element gives hit points instead of taking them: 44 + 6 = 50, which is also
  // the maximum.
  element->m_bMode = 2;
  RunActionChain(&result, archer, victim, kActionKindHit, chain, 1, 0, 0, 0, 0, nullptr, nullptr);
  EXPECT_EQ(victim->fHp, 50.0f);
  g_aPlayerRecords[1].aucRelations[2] = relation;
  // This chain was not given to a shell, so the test deletes it itself.
  DeleteActionChain(&chain);
}

TEST_F(WeaponTest, TheDrawnAmountStaysBetweenTheMinimumAndTheMaximum) {
  // The draws come from the synchronised random table; without it the test could not say anything
  // about the spread.
  ASSERT_TRUE(CSyncRand::st_Global.HasTable());
  _TAE_StandardHpModify element(0u, 10.0f, 20.0f);
  // Each starts at the opposite end of the range, so the first draw moves both. Draws of 13 and 17
  // end as low 13 and high 17; thirty equal draws would leave low equal to high and fail.
  float low = 20.0f;
  float high = 10.0f;
  for (int i = 0; i < 30; ++i) {
    element.Refresh();
    EXPECT_GE(element.m_fAmount, 10.0f);
    EXPECT_LE(element.m_fAmount, 20.0f);
    low = std::min(low, element.m_fAmount);
    high = std::max(high, element.m_fAmount);
  }
  EXPECT_LT(low, high);  // drawn, not fixed
  const float before = element.m_fAmount;
  // Scaling reaches the amount already drawn as well as the limits and the mean, and it makes no
  // new draw: 10, 20 and 15 become 5, 10 and 7.5.
  element.ScaleAmounts(0.5f);
  EXPECT_EQ(element.m_fMin, 5.0f);
  EXPECT_EQ(element.m_fMax, 10.0f);
  EXPECT_EQ(element.m_fMean, 7.5f);
  EXPECT_EQ(element.m_fAmount, before * 0.5f);
}

}  // namespace

namespace {

// The constructor creates the bullets in advance and keeps them marked as waiting in its own list.
// Fire clears the mark, hands the set over to the world and fills the list again, so the weapon
// holds a full set before and after each shot.
TEST_F(WeaponTest, BulletsWaitHiddenAndEveryShotLaunchesTheWholeSet) {
  shell.dwFlags = 0;  // a projectile weapon
  for (int i = 0; i < 2; ++i) {
    SBulletItem item;
    item.etiBulletType.index = TT_SOLDIER;
    item.etiBulletType.dwUniqueId = 900 + i;
    shell.Shot.bullets.push_back(item);
  }
  w.Server()->m_iTotalGameTime = 5000;
  w.SetFrame(17);
  std::vector<SEntity*> first;
  // An id and not a pointer, because it is used after the weapon, and with it the waiting bullet,
  // is gone.
  EntityId waitingId;
  {
    CWeapon weapon(archer, &shell, 0);
    ASSERT_EQ(weapon.m_Bullets.Bullets.GetCount(), 2);
    // The entities are collected before the shot, since firing takes them off this list.
    for (CEntityListNode* n = weapon.m_Bullets.Bullets.GetHead(); n != nullptr; n = CEntityList::NextOf(n))
      first.push_back(n->m_Id.Resolve());
    for (SEntity* bullet : first) {
      ASSERT_NE(bullet, nullptr);
      EXPECT_NE(bullet->dwFlags2 & kBulletWaiting, 0u);
      EXPECT_EQ(bullet->Owner, archer->Owner);
    }
    const Complexid target = Target(victim);
    weapon.ResetShot(&target, 0, 0);
    ASSERT_TRUE(weapon.Fire());
    EXPECT_EQ(weapon.m_dwLaunchFrame, 17u);
    for (SEntity* bullet : first) {
      EXPECT_EQ(bullet->dwFlags2 & kBulletWaiting, 0u);
      EXPECT_TRUE(bullet->LastId.SameEntity(archer->Id));
      EXPECT_EQ(bullet->BoreTime, 5000u);
      EXPECT_FALSE(weapon.m_Bullets.Bullets.Contains(bullet));
    }
    // A new set waits.
    ASSERT_EQ(weapon.m_Bullets.Bullets.GetCount(), 2);
    // The head of the refilled list is a new bullet that waits again, not one of those just
    // launched.
    SEntity* next = weapon.m_Bullets.Bullets.GetHead()->m_Id.Resolve();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->dwFlags2 & kBulletWaiting, 0u);
    waitingId = next->Id;
  }
  // The weapon's end removes the waiting set, not the launched bullets.
  EXPECT_FALSE(waitingId.IsLive());
  EXPECT_TRUE(first[0]->Id.IsLive());
}

}  // namespace

TEST_F(WeaponTest, TheSimulationGuardDisablesEveryWeapon) {
  CWeapon weapon(archer, &shell, 0);
  ASSERT_TRUE(weapon.CanFire());
  // The guard is a global that no fixture code resets. The one check that can end the test early
  // comes before it is raised, so it is lowered again on every way out.
  g_bProduceSimulationGuard = true;
  EXPECT_TRUE(weapon.IsDisabled());
  EXPECT_FALSE(weapon.CanFire());
  g_bProduceSimulationGuard = false;
  EXPECT_FALSE(weapon.IsDisabled());
}

// The condition names a type by its unique id, while the player's states are stored by type index,
// so the weapon has to translate one into the other before it can look the state up.
TEST_F(WeaponTest, AConditionOnATypeTheOwnerMayNotHaveDisablesTheWeapon) {
  const DWORD uid = victim->pType->etiIndex.dwUniqueId;
  const WORD index = GetEntityTypeIndexByUniqueId(uid);
  ASSERT_NE(index, 0);
  shell.Shot.pTgAC_Condition.pChain =
      WeaponTestChain({NewTestElement<CWeaponTestNamesType>("CConditionHasEntity", uid)});
  CWeapon weapon(archer, &shell, 0);
  std::vector<DWORD>& states = g_aPlayerRecords[1].adwTypeState;
  // One entry more than the index, which makes the looked-up entry the last one in the list.
  states.assign(static_cast<std::size_t>(index) + 1, 0u);
  // Only state 2 disables; another player's state does not count.
  for (const DWORD state : {0u, 1u, 3u}) {
    states[index] = state;
    EXPECT_FALSE(weapon.IsDisabled()) << state;
  }
  g_aPlayerRecords[2].adwTypeState.assign(static_cast<std::size_t>(index) + 1, 2u);
  EXPECT_FALSE(weapon.IsDisabled());
  states[index] = 2;
  EXPECT_TRUE(weapon.IsDisabled());
  EXPECT_FALSE(weapon.CanFire());
}

// Being allowed to shoot matters only inside a host: hosted and not listed refuses, hosted and
// listed fires, and without a host the weapon fires although the list is empty again.
TEST_F(WeaponTest, AGarrisonedHolderFiresOnlyWhenItsHostLetsItShoot) {
  CWeapon weapon(archer, &shell, 0);
  CTargetingGarrison garrison;
  CTargetingOccupants occupants;
  garrison.hosts[archer] = victim;
  occupants.occupants[victim] = {archer};
  EXPECT_FALSE(weapon.CanFire());
  occupants.shooters.insert(archer);
  EXPECT_TRUE(weapon.CanFire());
  garrison.hosts.clear();
  occupants.shooters.clear();
  EXPECT_TRUE(weapon.CanFire());
}

// Cells 2 to 6 are included whole, so the upper edge lies at 7.0 and is itself outside. The victim
// stands at cell 8 and its x is pulled to just under 7.0, while y, already inside, and the height
// stay as they were.
TEST_F(WeaponTest, TheAimPointStaysOnThePlayableRectangle) {
  InstallGameMapSide();
  CMap* map = w.World().Map();
  const SPlayableRect saved = map->m_PlayRect;
  CWeapon weapon(archer, &shell, 0);
  Vec3 inside;
  // Taken with the full rectangle in place, as the unclamped point to compare with.
  ASSERT_TRUE(weapon.GetAimPoint(Target(victim), &inside));
  // Cells 2 to 6 of one world unit each: x runs from 2.0 to just short of 7.0.
  map->SetPlayableRect({2, 2, 6, 6});
  Vec3 aim;
  ASSERT_TRUE(weapon.GetAimPoint(Target(victim), &aim));
  EXPECT_LT(aim.x, 7.0f);
  EXPECT_GT(aim.x, 6.999f);
  EXPECT_EQ(aim.y, inside.y);
  EXPECT_EQ(aim.z, inside.z);
  MapPos where = victim->mpPos;
  where.fp.x = -3.0f;
  where.fp.y = 40.0f;
  Complexid spot;
  // A target that is a bare position is held to the rectangle too: -3 rises to the lower edge 2.0,
  // and 40 falls to just under 7.0.
  spot.AssignMapPos(where);
  ASSERT_TRUE(weapon.GetAimPoint(spot, &aim));
  EXPECT_EQ(aim.x, 2.0f);
  EXPECT_LT(aim.y, 7.0f);
  map->SetPlayableRect(saved);
  // With the old rectangle back, the aim returns to the first point. The clamp works on the answer
  // and moves neither the victim nor its stored position.
  ASSERT_TRUE(weapon.GetAimPoint(Target(victim), &aim));
  EXPECT_EQ(aim.x, inside.x);
  RemoveGameMapSide();
}

// A weapon that morphs its holder (by its flag or by a morph in its hit
// chain) does not fire while the holder carries an item; the trigger
// record an item left behind when it ended does not count.
TEST_F(WeaponTest, AMorphingWeaponWaitsWhileItsHolderCarriesAnItem) {
  SEntityType& item = w.World().Type(TT_TREE);
  // Giving the tree type item data is what makes it usable as an item here.
  item.EntityItemType = std::make_unique<EntityItemType>();
  ASSERT_NE(g_pCAOnTrigger, nullptr);
  // The flag case has to come first. The second case hangs a morph into the shell's hit chain, and
  // that chain would otherwise disable the weapon whatever the flag says.
  for (const bool byFlag : {true, false}) {
    SCOPED_TRACE(byFlag);
    shell.dwFlags = byFlag ? shell.dwFlags | kWeaponMorphs : shell.dwFlags & ~kWeaponMorphs;
    if (!byFlag)
      shell.Shot.pTgAC_TargetAction.pChain =
          WeaponTestChain({NewTestElement<CWeaponTestNamesType>("_TAE_ECall_MorphToType", 0)});
    CWeapon weapon(archer, &shell, 0);
    EXPECT_FALSE(weapon.IsDisabled());
    _EntityTriggerElement* carried = g_pCAOnTrigger->AddItemTrigger(archer, &item, archer->Id, nullptr, nullptr);
    ASSERT_NE(carried, nullptr);
    EXPECT_TRUE(weapon.IsDisabled());
    g_pCAOnTrigger->RemoveEntityTrigger(archer, carried);
    // The count of live triggers is back to 0, and this is what the weapon has to go by.
    ASSERT_EQ(g_pCAOnTrigger->GetTriggerCount(archer), 0);
    EXPECT_FALSE(weapon.IsDisabled());
  }
  shell.dwFlags &= ~kWeaponMorphs;
}

// The rule needs three things together: a spell weapon, a settling element in its hit chain and
// the item that this element names. The weapon is built once, and each step changes the shell or
// the holder under it.
TEST_F(WeaponTest, ASpellThatSettlesAnItemNeedsItsHolderToCarryIt) {
  SEntityType& item = w.World().Type(TT_TREE);
  item.EntityItemType = std::make_unique<EntityItemType>();
  const DWORD uid = item.etiIndex.dwUniqueId;
  shell.Shot.pTgAC_TargetAction.pChain =
      WeaponTestChain({NewTestElement<CWeaponTestNamesType>("CSpell_SettleItem", uid)});
  CWeapon weapon(archer, &shell, 0);
  // Not a spell weapon: the item does not matter.
  EXPECT_FALSE(weapon.IsDisabled());
  shell.Targeting.cFlags |= kWeaponSpell;
  EXPECT_TRUE(weapon.IsDisabled());
  ASSERT_NE(g_pCAOnTrigger, nullptr);
  ASSERT_NE(g_pCAOnTrigger->AddItemTrigger(archer, &item, archer->Id, nullptr, nullptr), nullptr);
  EXPECT_FALSE(weapon.IsDisabled());
  // Another item does not stand in for it.
  shell.Shot.pTgAC_TargetAction.pChain =
      WeaponTestChain({NewTestElement<CWeaponTestNamesType>("CSpell_SettleItem", victim->pType->etiIndex.dwUniqueId)});
  // The archer still carries the first item. The chain now names the soldier type, so the ids no
  // longer match and the weapon is disabled again.
  EXPECT_TRUE(weapon.IsDisabled());
}
