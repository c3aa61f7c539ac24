// The spells over a selection of entities: the context accessors, the
// casts of CSpellEntity (count limit, inner zone, corpses, estimates, a
// released element), the tempest and the quake, the saved forms and the
// rows that build them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "gamedata/actions/ActionFactory.h"
#include "spells/damage/SpellEntity.h"
#include "spells/area/AreaRuleSpells.h"
#include "gamedata/entities/EconomyShells.h"
#include "world/entities/EntityTypePasses.h"
#include "spells/damage/ManaActions.h"
#include "spells/damage/StandardHpModify.h"
#include "spells/tests/SpellTestWorld.h"
#include "world/attributes/control/Controllers.h"
#include "world/worldgrid/WorldGrid.h"
#include "gamedata/entities/CombatShells.h"
#include "world/attributes/combat/SelfDestruct.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/entities/EntityManager.h"
#include "world/shapes/EntityDistance.h"

namespace spell_entity_test {

using spell_test::ChainWith;
using spell_test::ClassId;
using spell_test::CProbe;
using spell_test::LoadElement;
using spell_test::PutDword;
using spell_test::PutFloat;
using spell_test::SaveElement;

using spell_test::ChainPtr;
using spell_test::ElementPtr;
using spell_test::Only;
using SpellPtr = std::unique_ptr<CSpellEntity, spell_test::Deleter>;

// In the filter the first word of a ref becomes dwDamageKind and the second dwKindWord, so a spell
// built with this ref carries all ones as its damage kind and 0 as its kind word.
SActionRef NoDamage() { return SActionRef{0xFFFFFFFFu, 0}; }

class SpellEntityTest : public spell_test::SpellWorldTest {
 protected:
  // A circle spell of radius 20 over every owner whose outer chain is a
  // probe noting its targets.
  SpellPtr Circle(std::vector<SEntity*>* seen, DWORD flags = 0, DWORD limit = 0) {
    // The probe ends up as element 0 of m_pChain and notes targets through the raw pointer it is
    // given, so the vector has to outlive the spell. Relation mode 5 lets the caster itself
    // through, which the counts in the tests below rely on.
    return SpellPtr(XxxNewStruct<CSpellEntity>(0, kSpellAreaCircle, BYTE{5}, 20.0f, NoDamage(),
                                               XxxNewStruct<CProbe>(0, seen), flags, limit));
  }
};

TEST_F(SpellEntityTest, TheTargetEntityIsThereForTargetKindsOneAndFourOnly) {
  SEntity* caster = At(10, 10, 1);
  SEntity* target = At(12, 10);
  // Only GetTargetEntity looks at the kind. The anchor handle and the caster have to come back the
  // same for all six kinds, even where the target entity is withheld.
  for (DWORD kind : {0u, 1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(kind);
    const SActionContext context = Context(caster, target, 1, kind);
    EXPECT_EQ(GetTargetEntity(&context), kind == 1 || kind == 4 ? target : nullptr);
    EXPECT_EQ(GetTargetAnchor(&context), ActionEntityHandle(target));
    EXPECT_EQ(GetCaster(&context), caster);
  }
  // Mode 1 is the one that carries the action out; the estimates in this suite use mode 2, which
  // must not count as carrying out.
  for (DWORD mode : {0u, 1u, 2u, 3u}) {
    const SActionContext context = Context(caster, target, mode);
    EXPECT_EQ(IsCarryingOut(&context), mode == 1) << mode;
  }
  SActionContext context = Context(caster, target);
  // A fresh context has no result flags, so the exact value shows that stopping sets both bits,
  // 0x100 and 0x200, and no others.
  StopChain(&context);
  EXPECT_EQ(context.dwResultFlags, 0x300u);
  // Each call adds 1 to both totals, so two calls give 2.0 in each. Callers that want one count
  // for a whole cast must call it once.
  CountEstimate(&context);
  CountEstimate(&context);
  EXPECT_EQ(context.fTotalA, 2.0f);
  EXPECT_EQ(context.fTotalB, 2.0f);
  // No Attack target, no flight: no aim value.
  EXPECT_EQ(GetCasterAttackValue(&context), 0u);
}

TEST_F(SpellEntityTest, AUnitWithoutMapDataHasItsFloatPositionRoundedAfterTheBias) {
  SEntity* caster = At(10, 10, 1);
  SEntity* target = At(12, 10);
  // The rounding below is the path for a unit without map data, so that state is asserted before
  // any position is written.
  ASSERT_EQ(target->apData[ED_ONMAP], nullptr);
  struct Case {
    float x, y;
    SHORT cellX, cellY;
  } cases[] = {
      {5.4990f, 7.5f, 5, 8},    // 7.5 rounds up only through the bias
      {6.4996f, 3.2f, 7, 3},    // 6.4996 + 1/2046 passes the half
      {6.4994f, 3.7f, 6, 4},
  };
  // With the bias of 1/2046, about 0.00049, 6.4996 becomes 6.50009 and goes to cell 7, while
  // 6.4994 becomes 6.49989 and stays in cell 6. 5.4990 reaches only 5.49949 and gives 5.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    target->fpPos = {c.x, c.y, 1.25f};
    // A level of 2 in the stored cell must not show up in the result: the cell is made from the
    // float position, and its level is 0.
    target->spPos.level = 2;
    const SActionContext context = Context(caster, target);
    const MapPos pos = GetTargetMapPos(&context);
    EXPECT_EQ(pos.sp.x, c.cellX);
    EXPECT_EQ(pos.sp.y, c.cellY);
    EXPECT_EQ(pos.sp.level, 0);
    // The float part of the result is the rounded cell again, not the unit's exact position, so
    // 6.4996 comes back as 7.0.
    EXPECT_EQ(pos.fp.x, static_cast<float>(c.cellX));
    EXPECT_EQ(pos.fp.y, static_cast<float>(c.cellY));
    EXPECT_TRUE(pos.eidMap.SameEntity(target->mpPos.eidMap));
  }
}

TEST_F(SpellEntityTest, TheCountLimitStopsAtTheFirstEntitiesTheSelectionYields) {
  SEntity* caster = At(20, 20, 1);
  At(22, 20);
  At(20, 23);
  At(25, 25);
  std::vector<SEntity*> all;
  SActionContext context = Context(caster, caster);
  // The run without a limit fixes the order in which the selection yields its entities. The
  // limited runs are compared with prefixes of this list, so no order is written down by hand.
  Circle(&all)->Execute(&context);
  ASSERT_EQ(all.size(), 4u);  // the caster stands in its own circle
  // 0 means no limit, 4 equals the number of entities present and 5 exceeds it. The last two must
  // give the full list just as 0 does.
  for (DWORD limit : {0u, 1u, 2u, 4u, 5u}) {
    SCOPED_TRACE(limit);
    std::vector<SEntity*> seen;
    // The context is made anew for each cast, because a cast writes totals and result flags into
    // it.
    context = Context(caster, caster);
    Circle(&seen, 0, limit)->Execute(&context);
    const std::size_t expected = limit == 0 ? all.size() : std::min<std::size_t>(limit, all.size());
    // The vectors are compared in order, so a limit of 2 has to give the first two entities of the
    // full run and not just some two of them.
    EXPECT_EQ(seen, std::vector<SEntity*>(all.begin(), all.begin() + static_cast<long>(expected)));
  }
}

TEST_F(SpellEntityTest, AnEntityExactlyAtTheInnerRadiusGetsTheOuterChain) {
  SEntity* caster = At(20, 20, 1);
  SEntity* near = At(21.0f, 20.0f);
  SEntity* edge = At(26.0f, 20.0f);
  SEntity* far = At(30.0f, 20.0f);
  std::vector<SEntity*> outer, inner;
  SpellPtr spell = Circle(&outer);
  spell->m_pInnerChain = ChainWith(XxxNewStruct<CProbe>(0, &inner));
  // The radius is measured with the distance function instead of being written as 6, so that the
  // edge entity lies exactly on it and the comparison at equality is what gets tested.
  spell->m_fInnerRadius = EntityDistanceToPoint(edge, 20.0f, 20.0f);
  // Without this check a distance function that gave the same value for both entities would make
  // the split below meaningless.
  ASSERT_GT(spell->m_fInnerRadius, EntityDistanceToPoint(near, 20.0f, 20.0f));
  SActionContext context = Context(caster, caster);
  spell->Execute(&context);
  // The inner zone is strictly nearer than the radius: the caster at its centre and the near unit
  // fall inside. Each entity gets one chain only, so these two are missing from the outer list.
  EXPECT_EQ(inner, (std::vector<SEntity*>{caster, near}));
  EXPECT_EQ(outer, (std::vector<SEntity*>{edge, far}));
}

TEST_F(SpellEntityTest, OnlyTheDeadFlagSelectsCorpsesAndItSelectsNothingElse) {
  SEntity* caster = At(20, 20, 1);
  SEntity* living = At(22, 20);
  SEntity* corpse = At(24, 20);
  // A DeadTime other than zero is what makes the unit a corpse for the selection; the entity
  // itself stays in the world.
  corpse->DeadTime = 500;
  std::vector<SEntity*> seen;
  SActionContext context = Context(caster, caster);
  Circle(&seen, kSpellTargetDead)->Execute(&context);
  // The flag replaces the usual choice and does not widen it: the living unit and the caster are
  // in the same circle and are still left out.
  EXPECT_EQ(seen, (std::vector<SEntity*>{corpse}));
  // The probe appends, and the next spell notes into the same vector, so it has to be emptied
  // between the casts.
  seen.clear();
  context = Context(caster, caster);
  Circle(&seen)->Execute(&context);
  EXPECT_EQ(seen, (std::vector<SEntity*>{caster, living}));
}

TEST_F(SpellEntityTest, AnEstimateOfFiveHitsCountsOnceAndRunsNothing) {
  SEntity* caster = At(20, 20, 1);
  // The four units stand at x = 22, 24, 26 and 28, at most 8 away from the caster and well inside
  // the radius of 20. With the caster that makes five hits.
  for (int i = 0; i < 4; ++i) At(22.0f + 2.0f * static_cast<float>(i), 20.0f);
  std::vector<SEntity*> seen;
  SActionContext context = Context(caster, caster, 2);
  Circle(&seen)->Execute(&context);
  // In mode 2 the selection is still searched, but the chain is not run on what it finds, so the
  // probe sees nobody.
  EXPECT_TRUE(seen.empty());
  // The count is per cast and not per target: five hits add 1.0 to each total.
  EXPECT_EQ(context.fTotalA, 1.0f);
  EXPECT_EQ(context.fTotalB, 1.0f);
  // Nobody in the circle: nothing is counted.
  SEntity* alone = w.Spawn(TT_SOLDIER, 60, 60, 1);
  context = Context(alone, alone, 2);
  Circle(&seen)->Execute(&context);
  EXPECT_EQ(context.fTotalA, 0.0f);
  // No caster: no cast at all.
  context = Context(nullptr, caster, 2);
  Circle(&seen)->Execute(&context);
  EXPECT_EQ(context.fTotalA, 0.0f);
}

TEST_F(SpellEntityTest, ACastWhoseElementIsReleasedStopsTheChainAndTheSelection) {
  SEntity* caster = At(20, 20, 1);
  At(22, 20);
  At(24, 20);
  std::vector<SEntity*> seen;
  SpellPtr spell = Circle(&seen);
  // The rest of the test depends on the spell noticing that its handle has gone stale, which means
  // something only if the handle was valid at the start.
  ASSERT_TRUE(spell->GetHandle().IsValid());
  auto* probe = static_cast<CProbe*>(spell->m_pChain->GetElementAt(0));
  CSpellEntity* raw = spell.get();
  // The hook runs inside the chain, for the first target, and takes the spell's id out of the
  // table. The object itself stays alive in the unique_ptr, so the test can still look at it after
  // the cast.
  probe->m_OnRun = [this, raw](SActionContext*) { w.Server()->m_pObjectIdTable->Unregister(raw->GetHandle()); };
  SActionContext context = Context(caster, caster);
  spell->Execute(&context);
  // Three entities are in the circle, counting the caster. One noted target shows that the handle
  // is checked again after the chain ran and before the next entity is taken.
  EXPECT_EQ(seen.size(), 1u);
  // Both stop bits are set, as StopChain sets them, so elements that follow in an enclosing chain
  // can see that the cast broke off.
  EXPECT_EQ(context.dwResultFlags & 0x300u, 0x300u);
  EXPECT_TRUE(spell->IsHandleStale());
}

TEST_F(SpellEntityTest, CopiesHaveHandlesOfTheirOwnAndTheSameSettings) {
  std::vector<SEntity*> seen;
  SpellPtr spell = Circle(&seen, 0x1008, 3);
  spell->m_fInnerRadius = 1.5f;
  spell->m_fRectA = 2.0f;
  spell->m_fRectB = 3.0f;
  // The reserved word gets a value other than zero so that the copy's 0 further down shows it is
  // left out of copying.
  spell->m_dwReserved = 7;
  SpellPtr copy(static_cast<CSpellEntity*>(spell->Clone()));
  EXPECT_NE(copy->GetHandle().id, spell->GetHandle().id);
  EXPECT_TRUE(copy->GetHandle().IsValid());
  // The filter is compared as raw bytes, so a field added to it is covered here without a new
  // line, and its padding bytes must match too.
  EXPECT_EQ(std::memcmp(&copy->m_Filter, &spell->m_Filter, sizeof spell->m_Filter), 0);
  EXPECT_EQ(copy->m_dwCountLimit, 3u);
  EXPECT_EQ(copy->m_fInnerRadius, 1.5f);
  EXPECT_EQ(copy->m_fRectB, 3.0f);
  EXPECT_EQ(copy->m_dwReserved, 0u);
  // The copy has a chain object of its own with the same number of elements; sharing one would tie
  // the copy to the original's lifetime.
  EXPECT_NE(copy->m_pChain, spell->m_pChain);
  EXPECT_EQ(copy->m_pChain->GetCount(), 1);
  // Found by its own name, else in its chains.
  EXPECT_EQ(copy->FindByName("CSpellEntity"), copy.get());
  EXPECT_EQ(copy->FindByName("CProbe"), copy->m_pChain->GetElementAt(0));
  // A name that neither the spell nor its chains hold gives null.
  EXPECT_EQ(copy->FindByName("CSpellAction_Kill"), nullptr);
  // The id is kept by value because the copy is gone when it is looked up. Resolving to null then
  // shows that destroying a spell frees its id.
  const DWORD id = copy->GetHandle().id;
  copy.reset();
  EXPECT_EQ(w.Server()->m_pObjectIdTable->Resolve(nullptr, id).GetObject(), nullptr);
}

TEST_F(SpellEntityTest, CollectTargetsAddsEachEntityOnceAndRaisesTheRadius) {
  SEntity* caster = At(20, 20, 1);
  SEntity* a = At(22, 20);
  SEntity* b = At(24, 20);
  std::vector<SEntity*> storage(8, nullptr);
  SActionEntityList list;
  list.ppEntities = storage.data();
  list.iCapacity = 8;
  // The list starts with one entity that also stands in the circle, as if an earlier element had
  // collected it.
  list.ppEntities[list.iCount++] = a;
  float radius = 5.0f;
  const float position[3] = {20.0f, 20.0f, 0.0f};
  // The last argument is the target entity. With one present the map pointer may be null, unlike
  // in the ground point test that follows.
  Circle(nullptr)->CollectTargets(&list, &radius, nullptr, position, caster, caster);
  // The entry that was there keeps its first place and is not added twice; the caster and the
  // other unit are appended behind it.
  EXPECT_EQ(std::vector<SEntity*>(storage.begin(), storage.begin() + list.iCount),
            (std::vector<SEntity*>{a, caster, b}));
  // The radius is raised to the larger value, from 5 to the spell's 20.
  EXPECT_EQ(radius, 20.0f);
}

// An estimate aimed at a point on the ground (no target entity) searches
// the circle in the world of the point's map; without a map there is
// nothing to search around.
TEST_F(SpellEntityTest, CollectTargetsAtAGroundPointSearchesTheMapOfThePoint) {
  SEntity* caster = At(20, 20, 1);
  SEntity* near = At(26, 20);
  SEntity* edge = At(30, 20);
  At(60, 20);
  // Around x = 25 with radius 6 the units at 20 and 30 are 5 away and the one at 26 is 1 away, so
  // all three are found. The one at 60 is 35 away and must stay out.
  SpellPtr spell(XxxNewStruct<CSpellEntity>(0, kSpellAreaCircle, BYTE{5}, 6.0f, NoDamage(),
                                            XxxNewStruct<CProbe>(0, nullptr), DWORD{0}, DWORD{0}));
  const float position[3] = {25.0f, 20.0f, 0.0f};
  for (CMap* map : {w.World().Map(), static_cast<CMap*>(nullptr)}) {
    SCOPED_TRACE(map != nullptr);
    std::vector<SEntity*> storage(8, nullptr);
    SActionEntityList list;
    list.ppEntities = storage.data();
    list.iCapacity = 8;
    float radius = 0.0f;
    spell->CollectTargets(&list, &radius, map, position, caster, nullptr);
    std::vector<SEntity*> found(storage.begin(), storage.begin() + list.iCount);
    // Both lists are sorted by pointer because the order of collecting is no part of this test.
    std::sort(found.begin(), found.end());
    std::vector<SEntity*> expected;
    if (map != nullptr) expected = {caster, near, edge};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    // The radius is raised from 0 to 6 in both passes, even when the missing map leaves the list
    // empty.
    EXPECT_EQ(radius, 6.0f);
  }
}

TEST_F(SpellEntityTest, TheTempestSplitsItsDamageOverPulsesRoundedUp) {
  struct Case {
    float duration, interval;
    DWORD pulses;
  } cases[] = {{10, 3, 4}, {9, 3, 3}, {1, 3, 1}, {10, 0, 1}, {10, -2, 1}, {7.5f, 2.5f, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration / c.interval);
    EXPECT_EQ(_TAE_AncientTempest::PulseCount(c.duration, c.interval), c.pulses);
  }
  // The arguments are radius, whole damage, interval and duration. 10 / 3 rounds up to 4 pulses,
  // and the damage of 12 over 4 pulses is the 3.0 expected as both minimum and maximum of the hit.
  _TAE_AncientTempest tempest(6.0f, 12.0f, 3.0f, 10.0f, SActionRef{2, 88});
  EXPECT_EQ(tempest.m_dwPulseCount, 4u);
  EXPECT_EQ(tempest.m_Filter.bAreaKind, kSpellAreaCircle);
  EXPECT_EQ(tempest.m_Filter.bRelationMode, 5);
  EXPECT_EQ(tempest.m_Filter.dwKindWord, 88u);
  auto* hit = dynamic_cast<_TAE_StandardHpModify*>(tempest.m_pChain->GetElementAt(0));
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->m_fMin, 3.0f);
  EXPECT_EQ(hit->m_fMax, 3.0f);
  EXPECT_EQ(hit->m_dwDamageType, 2u);
  // A tempest cannot be cloned: the call gives null, and code that copies chains has to reckon
  // with that.
  EXPECT_EQ(tempest.Clone(), nullptr);
  // Saved, it is a plain CSpellEntity.
  const std::vector<BYTE> bytes = SaveElement(&tempest);
  ASSERT_GE(bytes.size(), 4u);
  DWORD id;
  // A saved element begins with its class id, so the first four bytes tell which class a load will
  // make.
  std::memcpy(&id, bytes.data(), 4);
  EXPECT_EQ(id, ClassId("CSpellEntity"));
  ElementPtr loaded(LoadElement(bytes));
  auto* plain = dynamic_cast<CSpellEntity*>(loaded.get());
  ASSERT_NE(plain, nullptr);
  // The cast above would also accept a class derived from CSpellEntity; the class name settles
  // that the loaded object is the plain one.
  EXPECT_STREQ(plain->GetClassName(), "CSpellEntity");
  EXPECT_EQ(plain->m_Filter.fRadius, 6.0f);
}

TEST_F(SpellEntityTest, TheQuakeEndsItsCarrierAtItsHundredFiftiethRun) {
  SEntity* caster = At(20, 20, 1);
  SEntity* carrier = At(22, 20, 1);
  _TAE_EarthQuake quake;
  // The loop makes runs 1 to 149, each with a fresh context. The carrier must still live after the
  // last of them, which pins the end to run 150 and not one earlier.
  for (int run = 1; run < 150; ++run) {
    SActionContext context = Context(caster, carrier);
    quake.Execute(&context);
  }
  EXPECT_FALSE(Dying(carrier));
  SActionContext context = Context(caster, carrier);
  quake.Execute(&context);
  EXPECT_TRUE(Dying(carrier));
  // The closing run is counted as well, so the counter stands at 150 and not at 149.
  EXPECT_EQ(quake.m_dwRuns, 150u);
}

// A chain of kind 0 holding the saved child (a quake loads as itself only
// as a chain's child).
std::vector<BYTE> QuakeHolder(const std::vector<BYTE>& child) {
  // The order is the outer class id, the chain kind, the class id of the element list, the number
  // of children and then the child's own bytes.
  std::vector<BYTE> b;
  PutDword(b, ClassId("_TgActionChain"));
  PutDword(b, 0);
  PutDword(b, ClassId("_VElementChain"));
  PutDword(b, 1);
  b.insert(b.end(), child.begin(), child.end());
  return b;
}

// The one child of a loaded holder chain.
_TgActElement* HeldChild(const ElementPtr& loaded) {
  auto* chain = dynamic_cast<_TgActionChain*>(loaded.get());
  // A wrong class or any number of children other than one gives null. The pointer returned
  // belongs to the loaded chain and is good only while that chain lives.
  return chain != nullptr && chain->GetCount() == 1 ? chain->GetElementAt(0) : nullptr;
}

TEST_F(SpellEntityTest, AQuakeSavedWhileItShakesComesBackWithItsRunsAndEndsItsCarrierOnTime) {
  SEntity* caster = At(20, 20, 1);
  SEntity* carrier = At(22, 20, 1);
  _TAE_EarthQuake quake;
  // Setting the counter puts the quake one run before its end without running it 149 times.
  quake.m_dwRuns = 149;
  const std::vector<BYTE> bytes = SaveElement(&quake);
  // A stand-in chain: its kind the mark and the runs, then the two chains.
  ASSERT_GE(bytes.size(), 16u);
  DWORD head[4];
  std::memcpy(head, bytes.data(), sizeof head);
  EXPECT_EQ(head[0], ClassId("_TgActionChain"));
  // Mark and runs share one word. The runs take the low 16 bits, and 0xFFFF is the largest value
  // tried in the table of hand-made images.
  EXPECT_EQ(head[1], kQuakeStandInMark | 149u);
  EXPECT_EQ(head[2], ClassId("_VElementChain"));
  EXPECT_EQ(head[3], 2u);
  ElementPtr loaded(LoadElement(QuakeHolder(bytes)));
  auto* back = dynamic_cast<_TAE_EarthQuake*>(HeldChild(loaded));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->m_dwRuns, 149u);
  ASSERT_NE(back->m_pUnitChain, nullptr);
  ASSERT_NE(back->m_pBuildingChain, nullptr);
  EXPECT_TRUE(back->m_pUnitChain->IsSameAs(*quake.m_pUnitChain));
  EXPECT_TRUE(back->m_pBuildingChain->IsSameAs(*quake.m_pBuildingChain));
  // Saving the loaded quake again must give the same bytes, so nothing is lost or added over
  // repeated saves.
  EXPECT_EQ(SaveElement(back), bytes);
  SActionContext context = Context(caster, carrier);
  // This is run 149 + 1 = 150. A counter restarted by the load would let the carrier live on here.
  back->Execute(&context);
  EXPECT_TRUE(Dying(carrier));
}

// This is a plain TEST without the world fixture, since it only builds bytes and loads them.
TEST(QuakeStandIn, HandMadeStandInsLoadAsQuakesOrAreRefusedWithTheFormatCode) {
  struct Case {
    const char* what;
    DWORD kind;
    int plainChildren;
    DWORD cut;  // bytes cut off the end
    DWORD code;
    bool quake;
    DWORD runs;
  };
  const Case cases[] = {
      {"no chains", kQuakeStandInMark | 7u, 0, 0, 0, true, 7},
      {"two chains", kQuakeStandInMark | 0xFFFFu, 2, 0, 0, true, 0xFFFF},
      {"three children", kQuakeStandInMark | 3u, 3, 0, 0x80048811u, false, 0},
      {"cut in a child", kQuakeStandInMark | 3u, 2, 1, 0x80048005u, false, 0},
      {"another mark", 0x12340005u, 1, 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> child;
    PutDword(child, ClassId("_TgActionChain"));
    PutDword(child, c.kind);
    PutDword(child, ClassId("_VElementChain"));
    PutDword(child, static_cast<DWORD>(c.plainChildren));
    // Each plain child is nothing but its class id of four bytes, so the image ends with the id of
    // the last child.
    for (int i = 0; i < c.plainChildren; ++i) PutDword(child, ClassId("_TgActElement"));
    std::vector<BYTE> bytes = QuakeHolder(child);
    // The child lies at the very end of its holder, so taking one byte off the whole leaves three
    // of the four bytes of the last child's id.
    bytes.resize(bytes.size() - c.cut);
    DWORD code = 0;
    ElementPtr loaded(LoadElement(bytes, &code));
    EXPECT_EQ(code, c.code);
    if (c.code != 0) {
      // A refused image must not hand back a part of itself: the pointer is null whenever the code
      // is set.
      EXPECT_EQ(loaded, nullptr);
      continue;
    }
    _TgActElement* held = HeldChild(loaded);
    ASSERT_NE(held, nullptr);
    auto* quake = dynamic_cast<_TAE_EarthQuake*>(held);
    EXPECT_EQ(quake != nullptr, c.quake);
    if (quake == nullptr) {
      auto* chain = dynamic_cast<_TgActionChain*>(held);
      ASSERT_NE(chain, nullptr);
      // With another mark the word is an ordinary chain kind. The element loads as a plain chain
      // and keeps 0x12340005 unchanged.
      EXPECT_EQ(chain->dwChainKind, c.kind);
      continue;
    }
    EXPECT_EQ(quake->m_dwRuns, c.runs);
    // The children fill the unit chain first and the building chain second. With none of them both
    // pointers stay null, and the load still succeeds.
    EXPECT_EQ(quake->m_pUnitChain != nullptr, c.plainChildren >= 1);
    EXPECT_EQ(quake->m_pBuildingChain != nullptr, c.plainChildren >= 2);
  }
}

// The spell of the hand-made image below.
std::vector<BYTE> SpellImage(DWORD handleId) {
  // The image has 14 words of four bytes, 56 bytes in all. The cuts in the refusal test count on
  // these offsets, so a changed layout needs new cuts there.
  std::vector<BYTE> b;
  PutDword(b, ClassId("CSpellEntity"));
  PutDword(b, handleId);
  PutDword(b, 2);        // damage type index
  PutDword(b, 77);       // damage type unique id
  PutDword(b, 0x1008);   // filter flags
  PutFloat(b, 6.5f);     // radius
  b.insert(b.end(), {2, 1, 0, 0});  // area mode, relation, padding
  PutDword(b, 0);        // reserved
  PutDword(b, 3);        // count limit
  PutFloat(b, 1.5f);     // inner radius
  PutFloat(b, 2.0f);     // rectangle
  PutFloat(b, 3.0f);
  PutDword(b, 0);        // no outer chain
  PutDword(b, 0);        // no inner chain
  return b;
}

TEST_F(SpellEntityTest, TheSavedSpellIsItsHandleFilterFiveWordsAndTwoChains) {
  // The spell is given no outer chain and never gets an inner one, which is why both chain flags
  // at the end of the image are 0.
  SpellPtr spell(XxxNewStruct<CSpellEntity>(0, kSpellAreaCircle, BYTE{1}, 6.5f, SActionRef{2, 77}, nullptr,
                                            DWORD{0x1008}, DWORD{3}));
  spell->m_fInnerRadius = 1.5f;
  spell->m_fRectA = 2.0f;
  spell->m_fRectB = 3.0f;
  EXPECT_EQ(SaveElement(spell.get()), SpellImage(spell->GetHandle().id));

  // A stored id that is free is taken again; one that another object holds
  // gives a new handle.
  for (bool held : {false, true}) {
    SCOPED_TRACE(held);
    // The first pass asks for an id that nothing in this test has taken. The second asks for the
    // id of the spell above, which is still alive and registered.
    const DWORD wanted = held ? spell->GetHandle().id : 4000;
    // The code starts at 1, so the 0 expected after the load shows that a successful load writes
    // it.
    DWORD code = 1;
    ElementPtr loaded(LoadElement(SpellImage(wanted), &code));
    EXPECT_EQ(code, 0u);
    auto* back = dynamic_cast<CSpellEntity*>(loaded.get());
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->GetHandle().IsValid());
    // The stored id comes back only when it was free. In either case the handle is valid, so a
    // loaded spell can be found but not always under its old id.
    EXPECT_EQ(back->GetHandle().id == wanted, !held);
    EXPECT_EQ(back->m_Filter.dwFlags, 0x1008u);
    EXPECT_EQ(back->m_Filter.bRelationMode, 1);
    EXPECT_EQ(back->m_dwCountLimit, 3u);
    EXPECT_EQ(back->m_fInnerRadius, 1.5f);
    EXPECT_EQ(back->m_fRectA, 2.0f);
    EXPECT_EQ(back->m_pChain, nullptr);
  }
}

TEST_F(SpellEntityTest, ACutSpellImageOrChainFlagIsRefused) {
  const std::vector<BYTE> whole = SpellImage(4001);
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"cut in the fixed part", std::vector<BYTE>(whole.begin(), whole.begin() + 30), 0x80048005u},
      {"cut before the inner chain flag", std::vector<BYTE>(whole.begin(), whole.end() - 4), 0x80048005u},
      {"a chain flag of 2", [&] {
         // Both chain flags are replaced, the outer one by 2. The image has its full length, so it
         // is refused for the value and gets a different code from the cut ones.
         std::vector<BYTE> b(whole.begin(), whole.end() - 8);
         PutDword(b, 2);
         PutDword(b, 0);
         return b;
       }(), 0x80048811u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DWORD code = 0;
    EXPECT_EQ(LoadElement(c.bytes, &code), nullptr);
    EXPECT_EQ(code, c.code);
  }
  // Nothing of a refused load holds an id.
  EXPECT_EQ(w.Server()->m_pObjectIdTable->Resolve(nullptr, 4001).GetObject(), nullptr);
}

TEST_F(SpellEntityTest, ASummonSavesItsTypeCountAndLifetimeAndRoundsTheLifetime) {
  CSpell_SummonEntity summon(SActionRef{5, 1005}, 3, 2.5f);
  std::vector<BYTE> expected;
  // After the class id come three zero words, then the type index, its unique id, the count and
  // the lifetime in seconds as a float.
  PutDword(expected, ClassId("CSpell_SummonEntity"));
  PutDword(expected, 0);
  PutDword(expected, 0);
  PutDword(expected, 0);
  PutDword(expected, 5);
  PutDword(expected, 1005);
  PutDword(expected, 3);
  PutFloat(expected, 2.5f);
  EXPECT_EQ(SaveElement(&summon), expected);
  ElementPtr loaded(LoadElement(expected));
  auto* back = dynamic_cast<CSpell_SummonEntity*>(loaded.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Type.dwUniqueId, 1005u);
  EXPECT_EQ(back->dwCount, 3u);
  DWORD code = 0;
  // One missing byte falls into the lifetime, the last field, and is enough to refuse the whole
  // element.
  EXPECT_EQ(LoadElement(std::vector<BYTE>(expected.begin(), expected.end() - 1), &code), nullptr);
  EXPECT_EQ(code, 0x80048005u);
  struct Case {
    float seconds;
    DWORD ms;
  } cases[] = {{2.5f, 2500}, {0.0015f, 2}, {0.001f, 1}, {0.0f, 0}, {30.0f, 30000}};
  for (const Case& c : cases) EXPECT_EQ(CSpell_SummonEntity::LifetimeMs(c.seconds), c.ms) << c.seconds;
}

// ---- the rows

using spell_test::Only;


TEST_F(SpellEntityTest, TheInnerZoneRowChoosesTheLayerFromTheLowByteOfItsLastValue) {
  struct Case {
    int p7;
    DWORD flags;
  } cases[] = {{1, 8}, {2, 16}, {3, 0}, {0, 0}, {0x102, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p7);
    CActionParamList params;
    params.AddReference(SActionRef{1, 42});
    // The order is inner maximum, inner minimum, inner radius, outer maximum, outer minimum and
    // outer radius. Each maximum comes before its minimum, so 20 and 10 become a hit of 10 to 20.
    for (float v : {20.0f, 10.0f, 2.0f, 8.0f, 4.0f, 6.0f}) params.AddFloat(v);
    params.AddInteger(c.p7);
    ChainPtr chain(BuildActionElementFromParams(10088, params));
    auto* spell = Only<CSpellEntity>(chain.get());
    ASSERT_NE(spell, nullptr);
    EXPECT_EQ(spell->m_Filter.dwFlags, c.flags);
    EXPECT_EQ(spell->m_Filter.bAreaKind, kSpellAreaCircle);
    EXPECT_EQ(spell->m_Filter.bRelationMode, 5);
    EXPECT_EQ(spell->m_Filter.fRadius, 6.0f);
    EXPECT_EQ(spell->m_fInnerRadius, 2.0f);
    auto* inner = Only<_TAE_StandardHpModify>(spell->m_pInnerChain);
    auto* outer = Only<_TAE_StandardHpModify>(spell->m_pChain);
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(inner->m_fMin, 10.0f);
    EXPECT_EQ(inner->m_fMax, 20.0f);
    EXPECT_EQ(outer->m_fMin, 4.0f);
    EXPECT_EQ(outer->m_fMax, 8.0f);
  }
}

TEST_F(SpellEntityTest, TheRectangleRowTakesItsRelationLayerAndRadiusFromItsFlags) {
  struct Case {
    int p0, p1, p2, p3;
    BYTE relation;
    DWORD flags;
  } cases[] = {
      {0, 1, 0, 0, 1, 0}, {0, 0, 1, 1, 1, 0}, {1, 0, 1, 0, 2, 8}, {1, 1, 0, 1, 5, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p0 << c.p1 << c.p2 << c.p3);
    CActionParamList params;
    for (int v : {c.p0, c.p1, c.p2, c.p3}) params.AddInteger(v);
    params.AddFloat(3.0f);
    params.AddFloat(4.0f);
    params.AddReference(SActionRef{1, 42});
    params.AddElement(XxxNewStruct<CProbe>(0));
    ChainPtr chain(BuildActionElementFromParams(10113, params));
    auto* spell = Only<CSpellEntity>(chain.get());
    ASSERT_NE(spell, nullptr);
    EXPECT_EQ(spell->m_Filter.bRelationMode, c.relation);
    EXPECT_EQ(spell->m_Filter.dwFlags, c.flags);
    // The search radius is half the diagonal of the rectangle: the sides 3 and 4 have a diagonal
    // of 5, so 2.5 reaches the corners.
    EXPECT_NEAR(spell->m_Filter.fRadius, 2.5f, 0.01f);
    EXPECT_EQ(spell->m_fRectA, 3.0f);
    EXPECT_EQ(spell->m_fRectB, 4.0f);
    ASSERT_NE(spell->m_pChain, nullptr);
    EXPECT_NE(Only<CProbe>(spell->m_pChain), nullptr);
  }
}

TEST_F(SpellEntityTest, ThePlainAreaRowsPassTheirValuesAndOnlyTheSecondHasALimit) {
  for (int id : {10099, 10108}) {
    SCOPED_TRACE(id);
    CActionParamList params;
    params.AddInteger(3);
    params.AddInteger(1);
    params.AddFloat(7.0f);
    params.AddReference(SActionRef{2, 9});
    params.AddElement(XxxNewStruct<CProbe>(0));
    params.AddInteger(0x2000);
    // Both rows get the same seven values. Row 10099 leaves this last one unused, so its limit
    // stays 0, which means unlimited.
    params.AddInteger(6);
    ChainPtr chain(BuildActionElementFromParams(id, params));
    auto* spell = Only<CSpellEntity>(chain.get());
    ASSERT_NE(spell, nullptr);
    EXPECT_EQ(spell->m_Filter.bAreaKind, 3);
    EXPECT_EQ(spell->m_Filter.bRelationMode, 1);
    EXPECT_EQ(spell->m_Filter.fRadius, 7.0f);
    EXPECT_EQ(spell->m_Filter.dwDamageKind, 2u);
    EXPECT_EQ(spell->m_Filter.dwKindWord, 9u);
    EXPECT_EQ(spell->m_Filter.dwFlags, 0x2000u);
    EXPECT_EQ(spell->m_dwCountLimit, id == 10108 ? 6u : 0u);
  }
  CActionParamList params;
  // The values are radius, damage, interval and duration, in the order of the constructor: 9 / 3
  // gives the 3 pulses.
  for (float v : {5.0f, 30.0f, 3.0f, 9.0f}) params.AddFloat(v);
  params.AddReference(SActionRef{1, 4});
  ChainPtr chain(BuildActionElementFromParams(10093, params));
  auto* tempest = Only<_TAE_AncientTempest>(chain.get());
  ASSERT_NE(tempest, nullptr);
  EXPECT_EQ(tempest->m_dwPulseCount, 3u);
}

}  // namespace spell_entity_test

namespace spell_entity_test {

TEST_F(SpellEntityTest, ASummonMakesItsEntitiesOnTheFirstFreeCellsAroundTheTarget) {
  SEntity* caster = At(20, 20, 1);
  SEntity* target = At(24, 20, 1);
  // The entities present are noted before both casts, so anything the estimate made would raise
  // the number found below above 3.
  std::vector<SEntity*> before;
  SEntityIterator all(nullptr);
  while (SEntity* e = all.Next()) before.push_back(e);
  CSpell_SummonEntity summon(SActionRef{TT_WORKER, TestTypeUniqueId(TT_WORKER)}, 3, 2.0f);
  SActionContext estimate = Context(caster, target, 2);
  summon.Execute(&estimate);
  // The estimate counts the cast once, not once for each of the three entities it would make.
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  SActionContext context = Context(caster, target);
  summon.Execute(&context);
  std::vector<SEntity*> made;
  SEntityIterator after(nullptr);
  while (SEntity* e = after.Next())
    if (std::find(before.begin(), before.end(), e) == before.end()) made.push_back(e);
  ASSERT_EQ(made.size(), 3u);
  for (SEntity* e : made) {
    EXPECT_EQ(e->Owner, 1);
    EXPECT_EQ(e->wTypeIndex, TT_WORKER);
  }
  // The first three cells of the spreading search from the target's cell
  // (the test world's spawned units hold no cells of the map grid).
  CPlasmaPos* wave = CPlasmaPos::Init(__FILE__, __LINE__);
  // The same search is started again from the target's cell, so the expected cells come from the
  // search itself and not from fixed coordinates.
  wave->Start(0, GetEntityMapPos(target), nullptr, nullptr, 0, 0, 15, 24.0f, 1, nullptr);
  // The made entities are walked in iterator order and matched with the cells one by one, so the
  // first entity has to stand on the first free cell.
  for (SEntity* e : made) {
    MapPos cell;
    ASSERT_TRUE(wave->Next(&cell));
    EXPECT_EQ(e->spPos.x, cell.sp.x);
    EXPECT_EQ(e->spPos.y, cell.sp.y);
  }
  CPlasmaPos::Release(wave);
}

}  // namespace spell_entity_test

namespace spell_entity_test {

TEST_F(SpellEntityTest, TheQuakeSparesFliersTheWeakAndTheDead) {
  CWorldAttribute* world = GetEntityWorld(w.World().MapEntity());
  ASSERT_NE(world, nullptr);
  // The quake finds its victims through the world grid, so each entity needs its on-world data and
  // a place in a grid cell.
  auto place = [&](SEntity* e) {
    CAOnWorld::CreateOnWorldData(e, world);
    CAOnWorld::PlaceEntity(e, e->fpPos, false, world);
    return e;
  };
  // Everything in the world-grid cell of the carrier (two map cells a
  // side); the caster stands apart.
  SEntity* caster = place(At(40, 40, 1));
  SEntity* carrier = place(At(20.0f, 20.0f, 1));
  SEntity* strong = place(At(21.0f, 20.0f, 2));
  SEntity* weak = place(At(20.0f, 21.0f, 2));
  // One point below half of the maximum is spared, while the unit below with exactly half is hit:
  // the bound belongs to the units that are struck.
  weak->fHp = weak->fMaxHp * 0.5f - 1.0f;
  SEntity* half = place(At(21.0f, 21.0f, 2));
  half->fHp = half->fMaxHp * 0.5f;
  SEntity* flier = place(At(20.5f, 20.5f, 2, TT_FLYER));
  SEntity* tower = place(At(20.0f, 20.0f, 2, TT_TOWER));
  // Buildings have a lower bound than units. The tower at 0.2 of its maximum is struck and the
  // ruin at 0.19 is spared.
  tower->fHp = tower->fMaxHp * 0.2f;
  SEntity* ruin = place(At(21.0f, 20.0f, 2, TT_TOWER));
  ruin->fHp = ruin->fMaxHp * 0.19f;
  SEntity* corpse = place(At(21.5f, 20.5f, 2));
  corpse->DeadTime = 40;
  // The terrain index belongs to the type and not to the one flier, so it is set back to 0 right
  // after the cast.
  w.World().Type(TT_FLYER).cTerrainIndex = 1;
  std::vector<SEntity*> units, buildings;
  _TAE_EarthQuake quake;
  // The quake comes with chains of its own. They are deleted before the probes take their places,
  // or nothing would point to them any more.
  quake.m_pUnitChain->Delete();
  quake.m_pBuildingChain->Delete();
  quake.m_pUnitChain = XxxNewStruct<CProbe>(0, &units);
  quake.m_pBuildingChain = XxxNewStruct<CProbe>(0, &buildings);
  SActionContext context = Context(caster, carrier);
  quake.Execute(&context);
  w.World().Type(TT_FLYER).cTerrainIndex = 0;
  std::sort(units.begin(), units.end());
  // The carrier is struck by its own quake, being a healthy unit in the cell, so it belongs in the
  // expected list.
  std::vector<SEntity*> expectedUnits{carrier, strong, half};
  std::sort(expectedUnits.begin(), expectedUnits.end());
  EXPECT_EQ(units, expectedUnits);
  EXPECT_EQ(buildings, (std::vector<SEntity*>{tower}));
  (void)flier;
  (void)ruin;
  (void)corpse;
}

}  // namespace spell_entity_test

namespace spell_entity_test {

TEST_F(SpellEntityTest, AFlyingTargetGivesTheAimValueAndItsTargetPosition) {
  SEntityType& flyer = w.World().Type(TT_FLYER);
  // The shell is put on the type before the missile is made, so that the missile has the part
  // fetched below.
  flyer.SelfDestructShell = std::make_unique<SelfDestructShell>();
  SEntity* caster = At(10, 10, 1);
  SEntity* missile = At(12, 10, 1, TT_FLYER);
  SelfDestructPart* part = g_pCASelfDestruct != nullptr ? g_pCASelfDestruct->GetSelfDestructPart(missile) : nullptr;
  ASSERT_NE(part, nullptr);
  part->ShooterValue = 0xC0FFEEu;
  // The whole position is copied from the caster first to get a valid map, and then its cell is
  // replaced. 30, 31 matches neither the caster's cell nor the missile's 12, 10, so the result can
  // only come from the part.
  part->TargetPos = GetEntityMapPos(caster);
  part->TargetPos.sp = {30, 31, 0};
  SActionContext context = Context(caster, missile);
  EXPECT_EQ(GetCasterAttackValue(&context), 0xC0FFEEu);
  const MapPos pos = GetTargetMapPos(&context);
  EXPECT_EQ(pos.sp.x, 30);
  EXPECT_EQ(pos.sp.y, 31);
  // Without a target entity (kind 2) the caster's Attack data answers: it
  // aims at nothing.
  context = Context(caster, missile, 1, 2);
  EXPECT_EQ(GetCasterAttackValue(&context), 0u);
}

}  // namespace spell_entity_test

namespace spell_entity_test {

// An item's spell is the "CSpellOgreBumm" element of its action chain when
// the chain holds one, else its "CSpellEntity" element (inner chains are
// searched too), else none.
TEST_F(SpellEntityTest, AnItemsSpellIsItsOgreBlastElseItsSpellEntity) {
  const struct {
    const char* elements;  // e: spell entity, b: blast, p: another element, [: an inner chain from here
    DWORD expected;
  } cases[] = {
      {"", kItemSpellNone},     {"p", kItemSpellNone},       {"e", kItemSpellEntity},
      {"b", kItemSpellBlast},   {"eb", kItemSpellBlast},     {"be", kItemSpellBlast},
      {"p[pe", kItemSpellEntity}, {"e[b", kItemSpellBlast},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.elements);
    EntityItemType item;
    item.pAction.pChain = XxxNewStruct<_TgActionChain>(0);
    item.pAction.iIndex = 1;
    item.dwRunTime3 = 7;  // a stale value: replaced
    _TgActionChain* into = item.pAction.pChain;
    _TgActElement* entity = nullptr;
    _TgActElement* blast = nullptr;
    for (const char* at = c.elements; *at != '\0'; ++at) {
      // There is no way back out: everything after the bracket goes into the inner chain.
      if (*at == '[') {
        auto* inner = XxxNewStruct<_TgActionChain>(0);
        into->AddElement(inner);
        into = inner;
      } else if (*at == 'e') {
        // The pointer is released to the chain and only remembered here, so that the element found
        // can be compared by identity.
        into->AddElement(entity = Circle(nullptr).release());
      } else if (*at == 'b') {
        into->AddElement(blast = XxxNewStruct<CSpellOgreBumm>(0));
      } else {
        into->AddElement(XxxNewStruct<CProbe>(0, nullptr));
      }
    }
    FindItemSpell(item);
    EXPECT_EQ(item.dwRunTime3, c.expected);
    EXPECT_EQ(GetItemSpell(item), c.expected == kItemSpellEntity ? entity
                                  : c.expected == kItemSpellBlast ? blast
                                                                  : nullptr);
  }
  // Without an action chain there is no spell.
  EntityItemType bare;
  // A mark left from before must not survive: with no chain to search, it is reset to none.
  bare.dwRunTime3 = kItemSpellEntity;
  FindItemSpell(bare);
  EXPECT_EQ(bare.dwRunTime3, kItemSpellNone);
  EXPECT_EQ(GetItemSpell(bare), nullptr);
}

// A player's copy of an item holds a copy of its chain: the copy's spell is
// the element of its own chain, and stays there when the original goes.
TEST_F(SpellEntityTest, ACopiedItemFindsTheSpellOfItsOwnChain) {
  // The item lives on the heap so that it can be destroyed while the copy stays.
  auto item = std::make_unique<EntityItemType>();
  item->pAction.pChain = XxxNewStruct<_TgActionChain>(0);
  item->pAction.iIndex = 1;
  item->pAction.pChain->AddElement(Circle(nullptr).release());
  item->pAction.pChain->AddElement(XxxNewStruct<CSpellOgreBumm>(0));
  // Only the original is searched. The copy gets no search of its own and has to answer from what
  // copying gave it.
  FindItemSpell(*item);
  const EntityItemType copy(*item);
  ASSERT_NE(copy.pAction.pChain, item->pAction.pChain);
  EXPECT_EQ(GetItemSpell(*item), item->pAction.pChain->GetElementAt(1));
  EXPECT_EQ(GetItemSpell(copy), copy.pAction.pChain->GetElementAt(1));
  item.reset();
  ASSERT_NE(GetItemSpell(copy), nullptr);
  // Reading the class name goes through the element itself, so this also shows that the copy's
  // element lives on after the original chain is gone.
  EXPECT_STREQ(GetItemSpell(copy)->GetClassName(), "CSpellOgreBumm");
}

}  // namespace spell_entity_test
