// The spells that act on their one target: the protection shield on and
// off, the aura of one caster, the life drain towards the origin; their
// rows and saved forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gamedata/actions/ActionFactory.h"
#include "spells/elements/CompositeBuilders.h"
#include "spells/damage/StandardHpModify.h"
#include "spells/area/TargetedSpells.h"
#include "spells/damage/VisualEffects.h"
#include "spells/tests/ShiftTestWorld.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/entities/EntityManager.h"

namespace targeted_spells_test {

using namespace spell_test;

// Holds the two helpers that read a unit's damage offsets back through AOnDamage, so the shield
// tests judge what reached the unit and not only what the spell says of itself.
class TargetedSpellsTest : public ShiftWorldTest {
 protected:
  static Vec3 Offset(const SEntity* e, int type) {
    Vec3 v;
    AOnDamage::GetOffset(&v, AOnDamage::GetRecord(e), type);
    return v;
  }
  // Checks types 0 to 2 and prints the type on a failure. The comparison is exact: 100, 5 and 0.25
  // have exact float forms, and a bonus taken off must leave plain zero.
  static void ExpectOffset(const SEntity* e, const Vec3& expected) {
    for (int type = 0; type < 3; ++type) {
      const Vec3 v = Offset(e, type);
      EXPECT_EQ(v.x, expected.x) << type;
      EXPECT_EQ(v.y, expected.y) << type;
      EXPECT_EQ(v.z, expected.z) << type;
    }
  }
};

// One shield object is run three times, because the on or off state lives in the spell (m_bOn) and
// not in the context.
TEST_F(TargetedSpellsTest, TheShieldGoesOnAFriendlyUnitAndComesOffTheUnitThatGotIt) {
  SEntity* caster = At(10, 10, 1);
  SEntity* friendA = At(12, 10, 1);
  SEntity* friendB = At(14, 10, 1);
  CSpell_ProtectionShield_Action shield(1.0f, 5.0f, 0.25f, SEntityTypeKey{});
  // Mode 2 is an estimate: the shield's first argument, 1.0, turns up in fTotalA while the unit's
  // offsets stay at zero. Without a mode, Context gives an acting run.
  SActionContext estimate = Context(caster, friendA, 2);
  shield.Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  ExpectOffset(friendA, Vec3{0.0f, 0.0f, 0.0f});
  SActionContext on = Context(caster, friendA);
  shield.Execute(&on);
  ExpectOffset(friendA, Vec3{100.0f, 5.0f, 0.25f});
  EXPECT_EQ(on.dwResultFlags & 0x800u, 0u);
  // The bonus covers types 0 to 2 only; type 3 must stay untouched.
  EXPECT_EQ(Offset(friendA, 3).x, 0.0f);
  // The next run names another unit: the bonus leaves the first.
  SActionContext off = Context(caster, friendB);
  // A shield that is on uses its next run to switch off, so friendB gets nothing although it is
  // the target. Flag 0x800 is set by this run and was clear after the one that switched on.
  shield.Execute(&off);
  ExpectOffset(friendA, Vec3{0.0f, 0.0f, 0.0f});
  ExpectOffset(friendB, Vec3{0.0f, 0.0f, 0.0f});
  EXPECT_NE(off.dwResultFlags & 0x800u, 0u);
  EXPECT_EQ(shield.m_bOn, 0);
}

TEST_F(TargetedSpellsTest, TheShieldDoesNothingOnAnEnemyOrANonUnitAndCountsNothing) {
  Enemies(1, 2);
  SEntity* caster = At(10, 10, 1);
  SEntity* enemy = At(12, 10, 2);
  SEntity* building = At(14, 10, 1, TT_BUILDING);
  // Kind 2 makes the building something other than a unit, so it is refused although its owner is
  // the caster's own player.
  building->Id.kind = 2;
  CSpell_ProtectionShield_Action shield(0.0f, 5.0f, 0.25f, SEntityTypeKey{});
  for (SEntity* target : {enemy, building}) {
    for (DWORD mode : {1u, 2u}) {
      SActionContext context = Context(caster, target, mode);
      shield.Execute(&context);
      EXPECT_EQ(context.fTotalA, 0.0f);
    }
    ExpectOffset(target, Vec3{0.0f, 0.0f, 0.0f});
  }
  EXPECT_EQ(shield.m_bOn, 0);
  // The changed kind is put back before the fixture is torn down.
  building->Id.kind = 1;
}

TEST_F(TargetedSpellsTest, AShieldWhoseUnitIsGoneTakesNothingOffAnother) {
  SEntity* caster = At(10, 10, 1);
  SEntity* first = At(12, 10, 1);
  SEntity* second = At(14, 10, 1);
  CSpell_ProtectionShield_Action shield(0.0f, 5.0f, 0.25f, SEntityTypeKey{});
  SActionContext on = Context(caster, first);
  shield.Execute(&on);
  // The remembered id now matches no unit, without removing one from the world. The next run must
  // still switch the shield off, and must not fall back on the target it was given.
  shield.m_Shielded.uqId += 1000;  // the unit is gone
  SActionContext off = Context(caster, second);
  shield.Execute(&off);
  ExpectOffset(second, Vec3{0.0f, 0.0f, 0.0f});
  EXPECT_EQ(shield.m_bOn, 0);
}

TEST_F(TargetedSpellsTest, TheShieldSavesItsImageAndThenTheUnitsId) {
  SEntity* caster = At(10, 10, 1);
  SEntity* unit = At(12, 10, 1);
  CSpell_ProtectionShield_Action shield(1.5f, 5.0f, 0.25f, SEntityTypeKey{2, 302});
  SActionContext on = Context(caster, unit);
  shield.Execute(&on);
  std::vector<BYTE> expected;
  PutDword(expected, ClassId("CSpell_ProtectionShield_Action"));
  // Three zero words stand between the class id and the shield's own values.
  for (int i = 0; i < 3; ++i) PutDword(expected, 0);
  PutFloat(expected, 1.5f);
  // The 100 is not a constructor argument, yet it is saved with the others.
  PutFloat(expected, 100.0f);
  PutFloat(expected, 5.0f);
  PutFloat(expected, 0.25f);
  PutDword(expected, 2);
  PutDword(expected, 302);
  PutDword(expected, 1);
  const std::vector<BYTE> bytes = SaveElement(&shield);
  // The image is 44 bytes: class id 4, zero words 12, four floats 16, type key 8, on flag 4. The
  // unit's id adds 8, which makes 52. Those last bytes are checked through m_Shielded after
  // loading.
  ASSERT_EQ(bytes.size(), expected.size() + 8);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
  DWORD code = 0;
  ElementPtr loaded(LoadElement(bytes, &code));
  ASSERT_EQ(code, 0u);
  auto* back = dynamic_cast<CSpell_ProtectionShield_Action*>(loaded.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_bOn, 1);
  EXPECT_TRUE(back->m_Shielded.SameEntity(unit->Id));
  EXPECT_EQ(back->m_fArmour, 5.0f);
  // The loaded shield takes the bonus off the unit it remembers.
  SActionContext off = Context(caster, caster);
  // The caster is the target here, so the bonus can leave the unit only by way of the saved id.
  back->Execute(&off);
  ExpectOffset(unit, Vec3{0.0f, 0.0f, 0.0f});
  // 51 bytes lose the end of the unit's id; 40 bytes lose the whole id and the on flag. Both must
  // be refused with the same code and no element.
  for (std::size_t keep : {bytes.size() - 1, expected.size() - 4}) {
    std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
    ElementPtr none(LoadElement(cut, &code));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(code, 0x80048005u) << keep;
  }
}

TEST_F(TargetedSpellsTest, AnAuraOfAnotherCasterBlocksAndTheSameCasterRenewsAndRunsTheChainAgain) {
  MakeItem(TT_TREE, 5151, nullptr);
  // Set on all the copies that Copies returns, so that a repeated aura restarts the item already
  // there.
  for (SEntityType* copy : Copies(TT_TREE)) copy->EntityItemType->SettleType = kTriggerKindRenew;
  SEntity* casterA = At(10, 10, 1);
  SEntity* casterB = At(10, 12, 1);
  SEntity* target = At(12, 10, 1);
  std::vector<SEntity*> seen;
  // The probe notes its runs in seen, so the size of seen tells how often the aura's chain ran.
  CSpell_SpellAura aura(SEntityTypeKey{TT_TREE, 5151}, XxxNewStruct<CProbe>(0, &seen));
  SActionContext estimate = Context(casterA, target, 2);
  aura.Execute(&estimate);
  EXPECT_EQ(Item(target, 5151), nullptr);
  EXPECT_TRUE(seen.empty());
  SActionContext byA = Context(casterA, target);
  aura.Execute(&byA);
  _EntityTriggerElement* item = Item(target, 5151);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->m_Creator.SameEntity(casterA->Id));
  EXPECT_EQ(seen.size(), 1u);
  SActionContext byB = Context(casterB, target);
  // The blocked caster leaves two things alone: the chain does not run again and the item keeps
  // its creator.
  aura.Execute(&byB);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_TRUE(Item(target, 5151)->m_Creator.SameEntity(casterA->Id));
  // The clock moves so that a renewal can be seen: the start time must become 3000 while the count
  // of items stays at 1.
  SetTime(3000);
  aura.Execute(&byA);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(g_pCAOnTrigger->CountEntityTriggers(target, 5151), 1);
  EXPECT_EQ(Item(target, 5151)->m_dwStartTime, 3000u);
}

TEST_F(TargetedSpellsTest, TheDrainHealsTheOriginByWhatWasDealtNeverAboveItsMaximum) {
  Enemies(1, 2);
  SEntity* caster = At(10, 10, 1);
  SEntity* target = At(12, 10, 2);
  struct Case {
    float hp;
    float after;
  };
  // The drain deals 40 and gives back half, 20. From 50 that makes 70; from 95 it would make 115
  // and stops at the maximum of 100.
  for (const Case& c : {Case{50.0f, 70.0f}, Case{95.0f, 100.0f}}) {
    caster->fMaxHp = 100.0f;
    caster->fHp = c.hp;
    // Refilled for each case, so 1000 - 40 = 960 holds both times.
    target->fMaxHp = target->fHp = 1000.0f;
    CSpellDarkElfCurseAttack drain(SEntityTypeKey{}, 40.0f, 0.5f, SEntityTypeKey{}, SEntityTypeKey{}, nullptr, nullptr);
    SActionContext run = Context(caster, target);
    drain.Execute(&run);
    EXPECT_EQ(target->fHp, 960.0f);
    EXPECT_EQ(caster->fHp, c.after) << c.hp;
  }
}

TEST_F(TargetedSpellsTest, ADrainThatDealsNothingShowsNothingAndHealsNoOne) {
  MakeItem(TT_GOLDMINE, kEffectItemUniqueId, nullptr);
  SEntity* caster = At(10, 10, 1);
  SEntity* target = At(12, 10, 2);
  // Set before the runs, so the estimate and the acting run both meet a target already marked
  // dead.
  target->DeadTime = 40;
  caster->fMaxHp = 100.0f;
  caster->fHp = 50.0f;
  CSpellDarkElfCurseAttack drain(SEntityTypeKey{}, 40.0f, 0.5f, SEntityTypeKey{}, SEntityTypeKey{}, nullptr, nullptr);
  // With empty effect lists nothing could be shown in any case, and the two Item checks at the end
  // would prove nothing.
  drain.m_vsTarget.items.resize(1);
  drain.m_vsSource.items.resize(1);
  for (DWORD mode : {1u, 2u}) {
    SActionContext run = Context(caster, target, mode);
    drain.Execute(&run);
    EXPECT_EQ(run.fTotalA, 0.0f);
  }
  EXPECT_EQ(caster->fHp, 50.0f);
  EXPECT_EQ(Item(target, kEffectItemUniqueId), nullptr);
  EXPECT_EQ(Item(caster, kEffectItemUniqueId), nullptr);
}

TEST_F(TargetedSpellsTest, TheDrainsInfoLineNeedsAttackData) {
  CSpellDarkElfCurseAttack drain(SEntityTypeKey{1, 0}, 40.0f, 0.5f, SEntityTypeKey{}, SEntityTypeKey{}, nullptr,
                                 nullptr);
  std::vector<SDamageInfoEntry> lines;
  SDamageInfoRecord record;
  record.pList = &lines;
  record.pEntity = At(10, 10, 1, TT_WORKER);
  drain.CollectInfo(&record);
  EXPECT_TRUE(lines.empty());
  // The same record and list are used again, so the single line found below comes from the soldier
  // alone.
  record.pEntity = At(12, 10, 1, TT_SOLDIER);
  drain.CollectInfo(&record);
  ASSERT_EQ(lines.size(), 1u);
  // The fixed damage of 40 is both minimum and maximum, the healing share of 0.5 does not count as
  // a bonus, and the damage type is the index of the first key.
  EXPECT_EQ(lines[0].fMin, 40.0f);
  EXPECT_EQ(lines[0].fMax, 40.0f);
  EXPECT_EQ(lines[0].fBonus, 0.0f);
  EXPECT_EQ(lines[0].dwDamageType, 1u);
}

TEST_F(TargetedSpellsTest, TheRowsBuildTheSpellsAndTheirFormsComeBack) {
  // The builders must be registered before a row can be built by its number.
  XxxRegisterCompositeBuilders();
  struct Case {
    int id;
    const char* cls;
  };
  for (const Case& c : {Case{10097, "CSpell_ProtectionShield_Action"}, Case{10103, "CSpell_SpellAura"},
                        Case{12000, "CSpellDarkElfCurseAttack"}, Case{12002, "CSpellDimensionGate"}}) {
    CActionParamList params;
    ChainPtr chain(BuildActionElementFromParams(c.id, params));
    ASSERT_NE(chain, nullptr) << c.id;
    ASSERT_EQ(chain->GetCount(), 1) << c.id;
    EXPECT_STREQ(chain->GetElementAt(0)->GetClassName(), c.cls);
  }
  std::vector<ElementPtr> spells;
  auto* aura = XxxNewStruct<CSpell_SpellAura>(0, SEntityTypeKey{4, 1004}, XxxNewStruct<CSpellAction>(0));
  spells.emplace_back(aura);
  auto* drain = XxxNewStruct<CSpellDarkElfCurseAttack>(0, SEntityTypeKey{1, 301}, 12.0f, 0.75f,
                                                       SEntityTypeKey{5, 1005}, SEntityTypeKey{6, 1006}, nullptr,
                                                       nullptr);
  // Two entries make the round trip cover a list that is not empty.
  drain->m_vsTarget.items.resize(2);
  spells.emplace_back(drain);
  spells.emplace_back(XxxNewStruct<CSpellDimensionGate>(0, SEntityTypeKey{7, 1007}, SEntityTypeKey{8, 1008}));
  for (ElementPtr& spell : spells) {
    const std::vector<BYTE> bytes = SaveElement(spell.get());
    DWORD code = 0;
    ElementPtr back(LoadElement(bytes, &code));
    ASSERT_EQ(code, 0u);
    ASSERT_NE(back, nullptr);
    // Comparing a second save with the first covers all that is written, without naming the
    // fields.
    EXPECT_EQ(SaveElement(back.get()), bytes);
    ElementPtr cut(LoadElement(std::vector<BYTE>(bytes.begin(), bytes.end() - 1), &code));
    EXPECT_EQ(cut, nullptr);
    EXPECT_EQ(code, 0x80048005u);
  }
  // Loaded into a plain pointer, so the test must call Delete itself at the end.
  auto* gate = dynamic_cast<CSpellDimensionGate*>(LoadElement(SaveElement(spells[2].get())));
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->m_Exit.dwUniqueId, 1008u);
  EXPECT_EQ(SaveElement(gate).size(), 4u + CSpellDimensionGate::kImageBytes);
  gate->Delete();
}

}  // namespace targeted_spells_test

namespace targeted_spells_test {

class DimensionGateTest : public TargetedSpellsTest {
 protected:
  // Lists the entities that are not in before. Called with an empty list it returns all of them,
  // which is how the tests take their snapshot ahead of a cast.
  std::vector<SEntity*> Made(const std::vector<SEntity*>& before) {
    std::vector<SEntity*> made;
    SEntityIterator it(nullptr);
    while (SEntity* e = it.Next())
      if (std::find(before.begin(), before.end(), e) == before.end()) made.push_back(e);
    return made;
  }
};

TEST_F(DimensionGateTest, AGateWhoseExitCannotBePlacedBuildsNeither) {
  SEntity* caster = At(10, 10, 1);
  SEntity* target = At(30, 30, 1);
  const SEntityTypeKey building{TT_BUILDING, TestTypeUniqueId(TT_BUILDING)};
  // A type without a building shell has no site anywhere.
  const SEntityTypeKey unit{TT_SOLDIER, TestTypeUniqueId(TT_SOLDIER)};
  // The second key is the exit. Both orders are tried, so a gate that could be placed must not be
  // left standing alone, whichever end fails.
  for (const CSpellDimensionGate& gate : {CSpellDimensionGate(building, unit), CSpellDimensionGate(unit, building)}) {
    // The elements of a braced list are const, so the spell is run on a copy.
    CSpellDimensionGate spell = gate;
    const std::vector<SEntity*> before = Made({});
    for (DWORD mode : {1u, 2u}) {
      SActionContext run = Context(caster, target, mode);
      spell.Execute(&run);
    }
    EXPECT_TRUE(Made(before).empty());
  }
}

TEST_F(DimensionGateTest, BothGatesAreMadeAndLeadIntoEachOther) {
  SEntity* caster = At(10, 10, 1);
  SEntity* target = At(30, 30, 1);
  const SEntityTypeKey building{TT_BUILDING, TestTypeUniqueId(TT_BUILDING)};
  CSpellDimensionGate gate(building, building);
  const std::vector<SEntity*> before = Made({});
  SActionContext run = Context(caster, target);
  gate.Execute(&run);
  const std::vector<SEntity*> made = Made(before);
  ASSERT_EQ(made.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(made[i]->wTypeIndex, TT_BUILDING);
    EXPECT_EQ(made[i]->Owner, 1);
    const GarrisonHostPart* part = g_pCAOnGarrison->GetHostPart(made[i]);
    ASSERT_NE(part, nullptr);
    // The link counts whether it is already settled or still pending. With 1 - i each gate is
    // checked against the other, so the order in which the iterator finds them does not matter.
    EXPECT_TRUE(part->m_eidPartner.SameEntity(made[1 - i]->Id) || part->m_eidPendingPartner.SameEntity(made[1 - i]->Id));
  }
}

}  // namespace targeted_spells_test
