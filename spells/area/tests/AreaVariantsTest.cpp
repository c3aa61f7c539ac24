// The area spells with selection rules of their own: the sacrifice's pool,
// one raised skeleton a cast and the game's alternation, the mana burn,
// the gas form's capacity, the resurrection's corpses; their rows and saved
// forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EconomyShells.h"
#include "spells/area/AreaVariants.h"
#include "spells/elements/CompositeBuilders.h"
#include "spells/tests/ShiftTestWorld.h"
#include "world/attributes/death/DiePart.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/entities/EntityManager.h"

namespace area_variants_test {

using namespace spell_test;

// Spells here are built and executed directly on entities placed by hand. Flags set on a type's
// shell are shared by that type's entities, so the fixture records which types it changed and
// clears them again.
class AreaVariantsTest : public ShiftWorldTest {
 protected:
  // The flag sits on the type and not on a corpse, so removing entities would not undo it. It is
  // cleared before the base TearDown, while the types are still reached through w.
  void TearDown() override {
    for (WORD type : m_Resurrectable)
      if (w.World().Type(type).DieShell != nullptr) w.World().Type(type).DieShell->cFlags &= ~kDieShellResurrectable;
    ShiftWorldTest::TearDown();
  }
  // The type must have a DieShell, which is written to without a check here. Recording the type is
  // what lets TearDown take the flag back.
  void Resurrectable(WORD type) {
    w.World().Type(type).DieShell->cFlags |= kDieShellResurrectable;
    m_Resurrectable.push_back(type);
  }
  // A corpse of the type at the point.
  SEntity* Corpse(float x, float y, WORD type = TT_SOLDIER) {
    // The corpse belongs to player 2 and is dead by its fields alone: nothing kills it, so Dying
    // stays false until a spell takes it. The raise test relies on that to tell used corpses from
    // fresh ones.
    SEntity* e = At(x, y, 2, type);
    e->DeadTime = 40;
    e->fHp = 0.0f;
    return e;
  }
  // Finds new entities as the difference between the world now and an earlier snapshot, compared
  // by pointer. Take the snapshot just before the cast, or entities made in between are counted as
  // the spell's.
  std::vector<SEntity*> Made(const std::vector<SEntity*>& before) {
    std::vector<SEntity*> made;
    SEntityIterator it(nullptr);
    while (SEntity* e = it.Next())
      if (std::find(before.begin(), before.end(), e) == before.end()) made.push_back(e);
    return made;
  }
  // With an empty snapshot nothing is excluded, so the result is all that the iterator yields.
  std::vector<SEntity*> All() { return Made({}); }

  std::vector<WORD> m_Resurrectable;
};

TEST_F(AreaVariantsTest, ASacrificeHealsItsHitPointsTimesTheFactorNearestFirst) {
  SEntity* caster = At(10, 10, 1);
  SEntity* victim = At(20, 20, 1);
  // The pool is the victim's 200 hit points times the factor 0.5, so 100 points are shared out.
  victim->fMaxHp = victim->fHp = 200.0f;
  SEntity* near = At(21, 20, 1);
  SEntity* far = At(23, 20, 1);
  SEntity* farther = At(24, 20, 1);
  // Nearest of all at 0.5, but already at its maximum. Were it to use up any of the pool, far
  // would end below 60.
  SEntity* whole = At(20.5f, 20, 1);
  for (SEntity* e : {near, far, farther, whole}) e->fMaxHp = 100.0f;
  near->fHp = 50.0f;     // takes 50
  far->fHp = 10.0f;      // takes the 50 left
  farther->fHp = 10.0f;  // nothing is left
  whole->fHp = 100.0f;
  MakeItem(TT_TREE, 4242, nullptr);
  CSpell_Sacrifice spell(SActionRef{}, 6.0f, nullptr, 0.5f, SEntityTypeKey{TT_TREE, 4242});
  // Mode 2 only estimates: the total rises by one for the victim while near keeps its 50 hit
  // points. The real run below then starts from unchanged values.
  SActionContext estimate = Context(caster, victim, 2);
  spell.Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_EQ(near->fHp, 50.0f);
  SActionContext run = Context(caster, victim);
  spell.Execute(&run);
  EXPECT_EQ(near->fHp, 100.0f);
  EXPECT_EQ(far->fHp, 60.0f);
  EXPECT_EQ(farther->fHp, 10.0f);
  EXPECT_EQ(whole->fHp, 100.0f);
  EXPECT_TRUE(Dying(victim));
  // The victim receives the item of the spell's key although the same cast sets it dying.
  EXPECT_NE(Item(victim, 4242), nullptr);
}

TEST_F(AreaVariantsTest, NoSacrificeOfAnotherOwnersOrADeadOrAMarkedUnit) {
  SEntity* caster = At(10, 10, 1);
  SEntity* wounded = At(21, 20, 1);
  // One hit point, one unit from the victim and well inside the radius of 6, so healing from a
  // wrongly accepted victim would show.
  wounded->fHp = 1.0f;
  struct Case {
    BYTE owner;
    DWORD dead;
    DWORD flags;
  };
  // Each case breaks a single condition and leaves the other two valid: owner 2 instead of 1, a
  // DeadTime of 40, or the refusing flag. A failure therefore points to one check.
  for (const Case& c : {Case{2, 0, 0}, Case{1, 40, 0}, Case{1, 0, kSacrificeRefusedFlag}}) {
    SEntity* victim = At(20, 20, c.owner);
    victim->DeadTime = c.dead;
    victim->dwFlags2 = c.flags;
    CSpell_Sacrifice spell(SActionRef{}, 6.0f, nullptr, 0.5f, SEntityTypeKey{});
    SActionContext run = Context(caster, victim);
    spell.Execute(&run);
    EXPECT_EQ(wounded->fHp, 1.0f) << int{c.owner} << " " << c.dead << " " << c.flags;
    EXPECT_FALSE(Dying(victim));
  }
}

TEST_F(AreaVariantsTest, ARaiseTakesOneCorpseACastAndTheGameAlternatesTheTypes) {
  Resurrectable(TT_SOLDIER);
  SEntity* caster = At(10, 10, 1);
  // The three corpses lie within a unit of one another, so a spell that took its neighbours too
  // would make more than one skeleton in a cast.
  const std::vector<SEntity*> corpses{Corpse(20, 20), Corpse(20.5f, 20), Corpse(20, 20.5f)};
  CSpellRaiseSkeleton spell(SActionRef{}, SEntityTypeKey{TT_ARCHER, TestTypeUniqueId(TT_ARCHER)},
                            SEntityTypeKey{TT_WORKER, TestTypeUniqueId(TT_WORKER)}, 2.5f);
  // The choice of type follows this counter on the server and not a field of the spell: at 0 the
  // first type is raised, at 1 the second. The expected order below holds only from a count of 0.
  ASSERT_EQ(w.Server()->m_dwRaiseCounter, 0u);
  std::vector<WORD> raised;
  for (int cast = 0; cast < 2; ++cast) {
    // Taken anew for each cast, so the skeleton of the first cast is not counted in the second.
    const std::vector<SEntity*> before = All();
    SEntity* aim = nullptr;
    // A corpse already used is dying, so the second cast aims at the next one in the list.
    for (SEntity* corpse : corpses)
      if (aim == nullptr && !Dying(corpse)) aim = corpse;
    ASSERT_NE(aim, nullptr);
    SActionContext run = Context(caster, aim);
    spell.Execute(&run);
    const std::vector<SEntity*> made = Made(before);
    ASSERT_EQ(made.size(), 1u) << cast;
    EXPECT_EQ(made[0]->Owner, 1);
    EXPECT_EQ(made[0]->ucCreateKind, kRaisedCreateKind);
    raised.push_back(made[0]->wTypeIndex);
  }
  EXPECT_EQ(raised, (std::vector<WORD>{TT_ARCHER, TT_WORKER}));
  EXPECT_EQ(w.Server()->m_dwRaiseCounter, 2u);
}

TEST_F(AreaVariantsTest, AFirstTypeOfIndexZeroRemovesTheCorpseAndRaisesNothing) {
  Resurrectable(TT_SOLDIER);
  SEntity* caster = At(10, 10, 1);
  SEntity* corpse = Corpse(20, 20);
  // The empty first key has type index 0. The count is 0, so this cast picks that key; nothing is
  // made, yet the counter still steps to 1.
  CSpellRaiseSkeleton spell(SActionRef{}, SEntityTypeKey{}, SEntityTypeKey{TT_ARCHER, 0}, 0.0f);
  const std::vector<SEntity*> before = All();
  SActionContext run = Context(caster, corpse);
  spell.Execute(&run);
  EXPECT_TRUE(Made(before).empty());
  EXPECT_EQ(w.Server()->m_dwRaiseCounter, 1u);
}

TEST_F(AreaVariantsTest, TheManaBurnBurnsUpToItsMaximumAndDamagesByTheBurnt) {
  SEntity* caster = At(10, 10, 1);
  SEntity* target = At(12, 10, 2);
  struct Case {
    float mana;
    float maxBurn;
    float hp;
    float manaAfter;
    float hpAfter;
    bool dies;
  };
  // Burnt is the smaller of mana and maximum, and damage is twice that. 30 mana with a maximum of
  // 50 burns 30 and takes 60 of 100 hit points; a maximum of 10 burns 10 and takes 20. The deadly
  // case comes last because the target is reused and would stay dying.
  for (const Case& c : {Case{30, 50, 100, 0, 40, false}, Case{30, 10, 100, 20, 80, false},
                        Case{30, 50, 60, 0, 0, true}}) {
    target->fMaxMana = 50.0f;
    target->fMana = c.mana;
    target->fMaxHp = 100.0f;
    target->fHp = c.hp;
    CSpellManaBurn spell(SActionRef{}, c.maxBurn, 2.0f, nullptr, nullptr);
    SActionContext run = Context(caster, target);
    spell.Execute(&run);
    EXPECT_EQ(target->fMana, c.manaAfter) << c.mana << " " << c.maxBurn;
    EXPECT_EQ(target->fHp, c.hpAfter) << c.mana << " " << c.maxBurn;
    EXPECT_EQ(Dying(target), c.dies);
  }
}

TEST_F(AreaVariantsTest, AManaBurnOnATargetWithoutManaIsRefusedAndCountsNothing) {
  SEntity* caster = At(10, 10, 1);
  SEntity* target = At(12, 10, 2);
  target->fMana = 0.0f;
  target->fHp = 50.0f;
  CSpellManaBurn spell(SActionRef{}, 50.0f, 2.0f, nullptr, nullptr);
  // This context serves both casts. The refused one leaves its total at 0, so the 2 after the
  // second cast comes from that cast alone.
  SActionContext estimate = Context(caster, target, 2);
  spell.Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 0.0f);
  // With mana the hook counts and the cast counts its accepted target.
  target->fMaxMana = target->fMana = 10.0f;
  spell.Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 2.0f);
  EXPECT_EQ(target->fMana, 10.0f);
}

TEST_F(AreaVariantsTest, TheGasFormAdmitsUpToItsCapacity) {
  w.World().Type(TT_WORKER).GarrisonShell = std::make_unique<GarrisonShell>();
  SEntity* caster = At(10, 10, 1, TT_WORKER);
  std::vector<SEntity*> units;
  // Sizes are added up in call order against the capacity of 4: 1, then 3, then 4. The last unit
  // would make 5 and is refused.
  for (DWORD size : {1u, 2u, 1u, 1u}) {
    SEntity* unit = At(20.0f + static_cast<float>(units.size()), 20, 1, TT_WORKER);
    g_pCAGarrison->SetShellValue(unit, size);
    units.push_back(unit);
  }
  CSpellGasForm spell(6.0f, SActionRef{}, nullptr, 4);
  ASSERT_TRUE(spell.BeginSelection(nullptr));
  std::vector<bool> admitted;
  for (SEntity* unit : units) admitted.push_back(spell.AcceptEntity(nullptr, unit));
  EXPECT_EQ(admitted, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(spell.m_dwUsed, 4u);
  // A new cast starts empty.
  ASSERT_TRUE(spell.BeginSelection(nullptr));
  EXPECT_TRUE(spell.AcceptEntity(nullptr, units[3]));
  (void)caster;
  // The shell was given to the shared type, so it is taken off again for the tests that follow.
  w.World().Type(TT_WORKER).GarrisonShell.reset();
}

TEST_F(AreaVariantsTest, TheRowsBuildTheVariantsWithTheirSelectionSettings) {
  // The builders must be registered before a row can be turned into an element.
  XxxRegisterCompositeBuilders();
  struct Case {
    int id;
    const char* cls;
    BYTE area;
    BYTE relation;
    DWORD flags;
  };
  for (const Case& c : {Case{10047, "CSpellResurrection", 2, 2, 0x1}, Case{10101, "CSpell_Sacrifice", 2, 2, 0x4},
                        Case{10105, "CSpellRaiseSkeleton", 2, 5, 0x1}, Case{10111, "CSpellGasForm", 2, 2, 0x8},
                        Case{12001, "CSpellManaBurn", 1, 5, 0}}) {
    // No parameters are given, so the filter values checked below come from the row and its
    // builder.
    CActionParamList params;
    ChainPtr chain(BuildActionElementFromParams(c.id, params));
    ASSERT_NE(chain, nullptr) << c.id;
    ASSERT_EQ(chain->GetCount(), 1) << c.id;
    auto* spell = dynamic_cast<CSpellEntity*>(chain->GetElementAt(0));
    ASSERT_NE(spell, nullptr) << c.id;
    EXPECT_STREQ(spell->GetClassName(), c.cls);
    EXPECT_EQ(spell->m_Filter.bAreaKind, c.area) << c.id;
    EXPECT_EQ(spell->m_Filter.bRelationMode, c.relation) << c.id;
    EXPECT_EQ(spell->m_Filter.dwFlags, c.flags) << c.id;
  }
}

// The sacrifice's record made by hand: the spell entity's record, then the
// factor and the item key.
TEST_F(AreaVariantsTest, TheSacrificeRecordReadsFromBytesMadeByHand) {
  std::vector<BYTE> bytes;
  PutDword(bytes, ClassId("CSpell_Sacrifice"));
  PutDword(bytes, 0);       // handle id: a new one
  PutDword(bytes, 1);       // damage type index
  PutDword(bytes, 301);     // its unique id
  PutDword(bytes, 0x4);     // filter flags
  PutFloat(bytes, 6.0f);    // radius
  // Two byte-wide modes share this DWORD. Both are 2, so the record does not show which byte is
  // which.
  PutDword(bytes, 0x0202);  // area mode 2, relation 2
  PutDword(bytes, 0);       // reserved
  PutDword(bytes, 0);       // count limit
  PutFloat(bytes, 0.0f);    // inner radius
  PutFloat(bytes, 0.0f);    // rectangle
  PutFloat(bytes, 0.0f);
  PutDword(bytes, 0);       // no outer chain
  PutDword(bytes, 0);       // no inner chain
  PutFloat(bytes, 0.5f);    // factor
  PutDword(bytes, 9);       // item
  PutDword(bytes, 4242);
  DWORD code = 0;
  ElementPtr loaded(LoadElement(bytes, &code));
  ASSERT_EQ(code, 0u);
  auto* spell = dynamic_cast<CSpell_Sacrifice*>(loaded.get());
  ASSERT_NE(spell, nullptr);
  EXPECT_EQ(spell->m_fFactor, 0.5f);
  EXPECT_EQ(spell->m_Item.dwIndex, 9u);
  EXPECT_EQ(spell->m_Item.dwUniqueId, 4242u);
  EXPECT_EQ(spell->m_Filter.fRadius, 6.0f);
  EXPECT_EQ(spell->m_Filter.bAreaKind, 2);
  // The filter keeps the damage type's unique id from the record, 301, and not its index 1.
  EXPECT_EQ(spell->m_Filter.dwKindWord, 301u);
  // Sizes are compared instead of bytes because the loaded spell has a handle id of its own.
  EXPECT_EQ(SaveElement(spell).size(), bytes.size());
  // Cut anywhere in its own fields: the code of a short record, nothing made.
  for (std::size_t keep : {bytes.size() - 1, bytes.size() - 8, bytes.size() - 12}) {
    std::vector<BYTE> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
    ElementPtr none(LoadElement(cut, &code));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(code, 0x80048005u) << keep;
  }
}

TEST_F(AreaVariantsTest, EveryVariantComesBackWithItsFieldsAndTheManaBurnWithoutVisuals) {
  std::vector<ElementPtr> spells;
  spells.emplace_back(XxxNewStruct<CSpellResurrection>(0, 0.5f, 0.25f, SActionRef{3, 1003}, 2u));
  spells.emplace_back(XxxNewStruct<CSpellRaiseSkeleton>(0, SActionRef{1, 2}, SEntityTypeKey{4, 1004},
                                                        SEntityTypeKey{5, 1005}, 7.5f));
  auto* burn = XxxNewStruct<CSpellManaBurn>(0, SActionRef{2, 302}, 40.0f, 1.5f, nullptr, nullptr);
  // Gives the burn one visual, which the saved record leaves out. Without it the count of 0 after
  // loading would prove nothing.
  burn->m_vsBurnt.items.resize(1);
  spells.emplace_back(burn);
  spells.emplace_back(XxxNewStruct<CSpellGasForm>(0, 5.0f, SActionRef{}, nullptr, 6u));
  for (ElementPtr& spell : spells) {
    const std::vector<BYTE> bytes = SaveElement(spell.get());
    DWORD code = 0;
    ElementPtr back(LoadElement(bytes, &code));
    ASSERT_EQ(code, 0u) << static_cast<CSpell*>(spell.get())->GetClassName();
    ASSERT_NE(back, nullptr);
    // The same record but for the handle id, which the loaded spell takes
    // anew while the first one holds it.
    std::vector<BYTE> again = SaveElement(back.get());
    ASSERT_EQ(again.size(), bytes.size());
    // Bytes 4 to 7 hold the handle id, right after the class id. Copying the first record's id
    // over lets the rest be compared byte for byte.
    std::copy(bytes.begin() + 4, bytes.begin() + 8, again.begin() + 4);
    EXPECT_EQ(again, bytes) << static_cast<CSpell*>(spell.get())->GetClassName();
  }
  // Loaded here as a bare pointer without an ElementPtr, so the test itself must call Delete.
  auto* raise = dynamic_cast<CSpellRaiseSkeleton*>(LoadElement(SaveElement(spells[1].get())));
  ASSERT_NE(raise, nullptr);
  EXPECT_EQ(raise->m_Second.dwUniqueId, 1005u);
  EXPECT_EQ(raise->m_fLifetime, 7.5f);
  raise->Delete();
  auto* loadedBurn = dynamic_cast<CSpellManaBurn*>(LoadElement(SaveElement(burn)));
  ASSERT_NE(loadedBurn, nullptr);
  EXPECT_EQ(loadedBurn->m_vsBurnt.GetCount(), 0);
  EXPECT_EQ(loadedBurn->m_fMaxBurn, 40.0f);
  loadedBurn->Delete();
}

}  // namespace area_variants_test
