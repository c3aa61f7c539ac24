// The element ids of shape shifting, digging, rolling, vertical sight, the
// goblin form, resurrection and scavenging: what each row builds, and the
// saved forms of those elements (a hand-made record of the burrowed state,
// round trips of the others, cut records).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gamedata/actions/ActionFactory.h"
#include "spells/forms/Digging.h"
#include "spells/forms/GoblinForm.h"
#include "spells/forms/ShapeShift.h"
#include "spells/damage/SpellEntity.h"
#include "spells/tests/SpellTestWorld.h"

namespace shift_dig_rows_test {

using spell_test::ChainPtr;
using spell_test::ClassId;
using spell_test::ElementPtr;
using spell_test::LoadElement;
using spell_test::Only;
using spell_test::PutDword;
using spell_test::PutFloat;
using spell_test::SaveElement;

// Index and unique id differ by 1000 in these tests, so a row that stored one in the other's field
// would be caught.
SActionRef Ref(DWORD index, DWORD uid) { return SActionRef{index, uid}; }

// Each block feeds a row its parameters in definition order and reads the fields of the element
// built. The parameter values within a block differ, so two swapped fields cannot pass.
TEST(ShiftDigRows, EachRowFillsItsElementsFieldsInOrder) {
  {
    CActionParamList p;
    p.AddReference(Ref(5, 1005));
    p.AddReference(Ref(6, 1006));
    p.AddInteger(5000);
    ChainPtr chain(BuildActionElementFromParams(10214, p));
    auto* shift = Only<CSpellAction_ShapeShift>(chain.get());
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(shift->m_Item.dwUniqueId, 1005u);
    EXPECT_EQ(shift->m_Item.dwIndex, 5u);
    EXPECT_EQ(shift->m_EnemyItem.dwUniqueId, 1006u);
    // This row has no form parameter, and the zero id left here is what makes the shift a mimicry
    // of the target.
    EXPECT_EQ(shift->m_Form.dwUniqueId, 0u);
    EXPECT_EQ(shift->m_dwDuration, 5000u);
  }
  {
    CActionParamList p;
    p.AddReference(Ref(5, 1005));
    p.AddReference(Ref(7, 1007));
    p.AddInteger(300);
    ChainPtr chain(BuildActionElementFromParams(10217, p));
    auto* shift = Only<CSpellAction_ShapeShift>(chain.get());
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(shift->m_Item.dwUniqueId, 1005u);
    // The second reference means the form in this row, where row 10214 reads it as the enemy item.
    EXPECT_EQ(shift->m_EnemyItem.dwUniqueId, 0u);
    EXPECT_EQ(shift->m_Form.dwUniqueId, 1007u);
    EXPECT_EQ(shift->m_Form.dwIndex, 7u);
    EXPECT_EQ(shift->m_dwDuration, 300u);
  }
  {
    CActionParamList p;
    p.AddReference(Ref(7, 1007));
    ChainPtr chain(BuildActionElementFromParams(10317, p));
    auto* back = Only<CSpellAction_ShapeShiftBack>(chain.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_OldForm.dwUniqueId, 1007u);
    // The row names just the old form. A shift fills in the item when it makes its own return
    // element.
    EXPECT_EQ(back->m_Item.dwUniqueId, 0u);
  }
  {
    CActionParamList p;
    p.AddInteger(200);
    p.AddInteger(900);
    p.AddInteger(500);
    ChainPtr chain(BuildActionElementFromParams(10209, p));
    auto* dig = Only<CSpellAction_WormDig>(chain.get());
    ASSERT_NE(dig, nullptr);
    EXPECT_EQ(dig->m_iTimePerCell, 200);
    EXPECT_EQ(dig->m_iLevelChangeTime, 900);
    EXPECT_EQ(dig->m_iBaseTime, 500);
  }
  {
    // Damage per hit first, the limit second; the element keeps the limit
    // first.
    CActionParamList p;
    p.AddFloat(30.0f);
    p.AddFloat(100.0f);
    ChainPtr chain(BuildActionElementFromParams(10226, p));
    auto* boulder = Only<CSpellAction_BoulderRoll>(chain.get());
    ASSERT_NE(boulder, nullptr);
    EXPECT_EQ(boulder->m_fPerHit, 30.0f);
    EXPECT_EQ(boulder->m_fLimit, 100.0f);
    // The running total of damage is no parameter and starts at zero.
    EXPECT_EQ(boulder->m_fDealt, 0.0f);
  }
  {
    CActionParamList p;
    p.AddReference(Ref(5, 1005));
    p.AddReference(Ref(6, 1006));
    ChainPtr chain(BuildActionElementFromParams(10227, p));
    auto* sight = Only<CSpellAction_VerticalSight>(chain.get());
    ASSERT_NE(sight, nullptr);
    EXPECT_EQ(sight->m_Upper, Ref(5, 1005));
    EXPECT_EQ(sight->m_Lower, Ref(6, 1006));
  }
  {
    // Limit first, factor second.
    CActionParamList p;
    p.AddReference(Ref(9, 1009));
    p.AddFloat(100.0f);
    p.AddFloat(0.5f);
    ChainPtr chain(BuildActionElementFromParams(10200, p));
    auto* resurrect = Only<CSpellAction_Resurrect>(chain.get());
    ASSERT_NE(resurrect, nullptr);
    EXPECT_EQ(resurrect->m_dwItemTypeUid, 1009u);
    EXPECT_EQ(resurrect->m_fHpLimit, 100.0f);
    EXPECT_EQ(resurrect->m_fHpFactor, 0.5f);
  }
  {
    CActionParamList p;
    p.AddFloat(25.0f);
    ChainPtr chain(BuildActionElementFromParams(10203, p));
    auto* scavenge = Only<CSpellAction_Scavenge>(chain.get());
    ASSERT_NE(scavenge, nullptr);
    EXPECT_EQ(scavenge->m_fAmount, 25.0f);
  }
  {
    CActionParamList none;
    // An empty parameter list is accepted here, and the element starts with zero values.
    ChainPtr chain(BuildActionElementFromParams(10330, none));
    auto* goblined = Only<CToggleSpellAction_BoroGoblined>(chain.get());
    ASSERT_NE(goblined, nullptr);
    EXPECT_EQ(goblined->m_dwShapeTypeUid, 0u);
    EXPECT_EQ(goblined->m_fCasterHpRatio, 0.0f);
  }
}

TEST(ShiftDigRows, TheGoblinRowKeepsTheFormsNodeAsItsChain) {
  CActionParamList formParams;
  formParams.AddReference(Ref(5, 1005));
  formParams.AddReference(Ref(6, 1006));
  CActionParamList p;
  // The inner row is built first and passed as an element parameter; the outer element keeps it as
  // m_pForms.
  p.AddElement(BuildActionElementFromParams(10229, formParams));
  p.AddReference(Ref(10, 1010));
  ChainPtr chain(BuildActionElementFromParams(10228, p));
  auto* goblin = Only<CSpellAction_BoroGoblin>(chain.get());
  ASSERT_NE(goblin, nullptr);
  EXPECT_EQ(goblin->m_dwItemTypeIndex, 10u);
  EXPECT_EQ(goblin->m_dwItemTypeUid, 1010u);
  // FindForm matches the type a form changes from. 1005 is found, while 1006, the type it changes
  // to, is not.
  const CSpellAction_BoroGoblinForm* form = goblin->FindForm(1005);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->m_dwFromTypeIndex, 5u);
  EXPECT_EQ(form->m_dwToTypeIndex, 6u);
  EXPECT_EQ(form->m_dwToTypeUid, 1006u);
  EXPECT_EQ(goblin->FindForm(1006), nullptr);
  // A copy owns a chain of its own.
  ElementPtr copy(goblin->Clone());
  auto* copied = dynamic_cast<CSpellAction_BoroGoblin*>(copy.get());
  ASSERT_NE(copied, nullptr);
  // Two separate chains matter for ownership: with a shared one, the copy and the original would
  // both hold the same forms, and the end of one would take them from the other.
  EXPECT_NE(copied->m_pForms, goblin->m_pForms);
  EXPECT_NE(copied->FindForm(1005), nullptr);
}

TEST(ShiftDigRows, TheScavengingAreaHoldsAScavengeAsItsOuterChain) {
  CActionParamList p;
  p.AddFloat(12.0f);
  ChainPtr chain(BuildActionElementFromParams(10104, p));
  auto* area = Only<CSpellEntity>(chain.get());
  ASSERT_NE(area, nullptr);
  // The parameter goes into the inner scavenge, not into the area, so the amount is read through
  // the area's m_pChain.
  auto* scavenge = Only<CSpellAction_Scavenge>(area->m_pChain);
  ASSERT_NE(scavenge, nullptr);
  EXPECT_EQ(scavenge->m_fAmount, 12.0f);
}

// ---- Saved forms

// The record of a burrowed unit with no lock and no visuals, bound for cell
// (5, 7) of no map, as the layout gives it.
std::vector<BYTE> DigingFixture() {
  // Writes the record field by field: 4 bytes class id, 4 lock flags, 8 locked entity, 8 map, 6
  // cell, 12 position and 4 visual sets of 12 bytes, 90 in all. Built without the class's own
  // Serialize, it catches a layout change that a round trip would miss.
  std::vector<BYTE> bytes;
  PutDword(bytes, ClassId("CSpellAction_WormDiging"));
  PutDword(bytes, 3);  // lock flags
  for (int i = 0; i < 8; ++i) bytes.push_back(0);  // locked entity: none
  for (int i = 0; i < 8; ++i) bytes.push_back(0);  // destination map: none
  // Three 16-bit values, low byte first: 5, 0 reads as 5 and 7, 0 as 7.
  bytes.insert(bytes.end(), {5, 0, 7, 0, 0, 0});   // cell x, y, level
  // The same place again as floats; the record keeps cell and position side by side, and the test
  // reads both.
  PutFloat(bytes, 5.0f);
  PutFloat(bytes, 7.0f);
  PutFloat(bytes, 0.0f);
  for (int set = 0; set < kDigVisualCount; ++set)
    for (int word = 0; word < 3; ++word) PutDword(bytes, 0);  // light, flags, no items
  return bytes;
}

TEST(ShiftDigForms, TheBurrowedStateReadsFromItsHandMadeRecordAndWritesItAgain) {
  const std::vector<BYTE> bytes = DigingFixture();
  ASSERT_EQ(bytes.size(), 90u);
  DWORD code = 0;
  ElementPtr loaded(LoadElement(bytes, &code));
  ASSERT_EQ(code, 0u);
  auto* diging = dynamic_cast<CSpellAction_WormDiging*>(loaded.get());
  ASSERT_NE(diging, nullptr);
  EXPECT_EQ(diging->m_Lock.m_dwFlags, 3u);
  EXPECT_EQ(diging->m_Destination.sp.x, 5);
  EXPECT_EQ(diging->m_Destination.sp.y, 7);
  EXPECT_EQ(diging->m_Destination.fp.x, 5.0f);
  EXPECT_EQ(diging->m_Destination.fp.y, 7.0f);
  for (const SVisualSet& set : diging->m_avs) EXPECT_EQ(set.GetCount(), 0);
  EXPECT_EQ(SaveElement(diging), bytes);
}

TEST(ShiftDigForms, ACutRecordIsRefusedWithTheReadCode) {
  std::vector<BYTE> bytes = DigingFixture();
  // Cut in the lock, in the destination and in the last visual set.
  for (std::size_t keep : {std::size_t{10}, std::size_t{30}, bytes.size() - 1}) {
    // 10 bytes end two bytes into the locked entity's id (4 + 4 + 2). 30 end after the cell, with
    // the position floats missing. 89 leave the last word one byte short.
    SCOPED_TRACE(keep);
    DWORD code = 0;
    ElementPtr loaded(LoadElement(std::vector<BYTE>(bytes.begin(), bytes.begin() + keep), &code));
    // A half-read element must not come out: the caller gets null and the read code, not an object
    // with some fields filled.
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(code, XXX_E_STREAMREAD);
  }
}

// Saves, loads and saves again: the same class and the same bytes.
void ExpectRoundTrip(_VirtualStruct* element, const char* name,
                     const std::function<void(_VirtualStruct*)>& check = nullptr) {
  SCOPED_TRACE(name);
  const std::vector<BYTE> bytes = SaveElement(element);
  DWORD code = 0;
  ElementPtr loaded(LoadElement(bytes, &code));
  // A failed ASSERT leaves this helper, not the test that called it, so the following round trips
  // still run.
  ASSERT_EQ(code, 0u);
  ASSERT_NE(loaded, nullptr);
  // The cast needs an action element; the class name is compared so that a record loaded as a
  // related class cannot pass.
  EXPECT_STREQ(static_cast<_TgActElement*>(loaded.get())->GetClassName(), name);
  // Saving again compares whole records, so a non-default field that is lost on loading shows even
  // when check is null.
  EXPECT_EQ(SaveElement(loaded.get()), bytes);
  if (check) check(loaded.get());
  // Every shorter record is refused without an element.
  for (std::size_t keep = 4; keep < bytes.size(); keep += 7) {
    DWORD cut = 0;
    ElementPtr partial(LoadElement(std::vector<BYTE>(bytes.begin(), bytes.begin() + keep), &cut));
    EXPECT_EQ(partial, nullptr) << keep;
    // The code may be whichever error the class reports; the exact read code is asked for in the
    // tests with hand-made records.
    EXPECT_NE(cut, 0u) << keep;
  }
}

TEST(ShiftDigForms, EverySavedFormComesBackAsItsClassWithItsFields) {
  // All three keys are filled, which neither row does, so that each has to travel through the
  // record to its own field.
  CSpellAction_ShapeShift shift(SShiftTypeKey{5, 1005}, SShiftTypeKey{6, 1006}, 5000, SShiftTypeKey{7, 1007}, nullptr,
                                nullptr);
  // A non-empty chain makes the record longer and puts the visual sets at a place that depends on
  // reading the chain completely.
  shift.m_pChain = spell_test::ChainWith(XxxNewStruct<CSpellAction_Scavenge>(0));
  shift.m_vsShift.iLightSource = 3;
  shift.m_vsReturn.dwFlags = 2;
  const std::vector<BYTE> shiftBytes = SaveElement(&shift);
  // Class id, the 84-byte image, the chain, two visual sets.
  ASSERT_GT(shiftBytes.size(), 88u);
  ExpectRoundTrip(&shift, "CSpellAction_ShapeShift", [](_VirtualStruct* e) {
    auto* s = dynamic_cast<CSpellAction_ShapeShift*>(e);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_Item.dwUniqueId, 1005u);
    EXPECT_EQ(s->m_EnemyItem.dwIndex, 6u);
    EXPECT_EQ(s->m_Form.dwUniqueId, 1007u);
    EXPECT_EQ(s->m_dwDuration, 5000u);
    EXPECT_EQ(s->m_vsShift.iLightSource, 3);
    EXPECT_EQ(s->m_vsReturn.dwFlags, 2u);
    ASSERT_NE(s->m_pChain, nullptr);
  });

  CSpellAction_ShapeShiftBack back(SShiftTypeKey{7, 1007});
  back.m_Item = SShiftTypeKey{5, 1005};
  back.m_vsReturn.iLightSource = 9;
  const std::vector<BYTE> backBytes = SaveElement(&back);
  // Class id, 52 bytes, the chain's presence word, the visual set.
  EXPECT_EQ(backBytes.size(), 4u + 52u + 4u + 12u);
  ExpectRoundTrip(&back, "CSpellAction_ShapeShiftBack", [](_VirtualStruct* e) {
    auto* b = dynamic_cast<CSpellAction_ShapeShiftBack*>(e);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_OldForm.dwUniqueId, 1007u);
    EXPECT_EQ(b->m_Item.dwUniqueId, 1005u);
    EXPECT_EQ(b->m_vsReturn.iLightSource, 9);
  });

  CSpellAction_WormDig dig(200, 900, 500);
  // One set out of four is marked, so reading the sets in another order would be noticed.
  dig.m_avs[kDigVisualOutEffect].dwFlags = 2;
  // 64 bytes: the class id, three integers and four visual sets of three words, none with items.
  EXPECT_EQ(SaveElement(&dig).size(), 4u + 12u + 4u * 12u);
  ExpectRoundTrip(&dig, "CSpellAction_WormDig", [](_VirtualStruct* e) {
    auto* d = dynamic_cast<CSpellAction_WormDig*>(e);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_iTimePerCell, 200);
    EXPECT_EQ(d->m_iLevelChangeTime, 900);
    EXPECT_EQ(d->m_iBaseTime, 500);
    EXPECT_EQ(d->m_avs[kDigVisualOutEffect].dwFlags, 2u);
  });

  CSpellAction_StartTrap trap(CSpellAction_StartTrap::kModeFire, EntityId(), nullptr);
  EXPECT_EQ(SaveElement(&trap).size(), 4u + 4u + 8u + 4u);
  ExpectRoundTrip(&trap, "CSpellAction_StartTrap", [](_VirtualStruct* e) {
    auto* t = dynamic_cast<CSpellAction_StartTrap*>(e);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->m_dwMode, CSpellAction_StartTrap::kModeFire);
  });

  // The constructor wants the limit first, the reverse of row 10226. The 60 dealt equals two hits
  // of 30, a roll saved before it reaches its limit.
  CSpellAction_BoulderRoll boulder(100.0f, 30.0f);
  boulder.m_fDealt = 60.0f;
  ExpectRoundTrip(&boulder, "CSpellAction_BoulderRoll", [](_VirtualStruct* e) {
    auto* b = dynamic_cast<CSpellAction_BoulderRoll*>(e);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_fLimit, 100.0f);
    EXPECT_EQ(b->m_fPerHit, 30.0f);
    EXPECT_EQ(b->m_fDealt, 60.0f);
  });

  CSpellAction_VerticalSight sight(Ref(5, 1005), Ref(6, 1006));
  EXPECT_EQ(SaveElement(&sight).size(), 4u + CSpellAction_VerticalSight::kRecordBytes);
  ExpectRoundTrip(&sight, "CSpellAction_VerticalSight", [](_VirtualStruct* e) {
    auto* s = dynamic_cast<CSpellAction_VerticalSight*>(e);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_Upper, Ref(5, 1005));
    EXPECT_EQ(s->m_Lower, Ref(6, 1006));
  });

  CSpellAction_BoroGoblin goblin;
  auto* form = XxxNewStruct<CSpellAction_BoroGoblinForm>(0);
  form->m_dwFromTypeUid = 1005;
  form->m_dwToTypeUid = 1006;
  // FindForm goes by unique ids, so the form's type indices can stay unset.
  goblin.m_pForms = spell_test::ChainWith(form);
  goblin.m_dwItemTypeIndex = 10;
  goblin.m_dwItemTypeUid = 1010;
  ExpectRoundTrip(&goblin, "CSpellAction_BoroGoblin", [](_VirtualStruct* e) {
    auto* g = dynamic_cast<CSpellAction_BoroGoblin*>(e);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_dwItemTypeUid, 1010u);
    ASSERT_NE(g->FindForm(1005), nullptr);
    EXPECT_EQ(g->FindForm(1005)->m_dwToTypeUid, 1006u);
  });

  CToggleSpellAction_BoroGoblined goblined;
  goblined.m_dwShapeTypeUid = 1005;
  goblined.m_dwCasterTypeIndex = 4;
  goblined.m_fCasterHpRatio = 0.5f;
  EXPECT_EQ(SaveElement(&goblined).size(), 4u + 12u + 20u);
  ExpectRoundTrip(&goblined, "CToggleSpellAction_BoroGoblined", [](_VirtualStruct* e) {
    auto* g = dynamic_cast<CToggleSpellAction_BoroGoblined*>(e);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->m_dwShapeTypeUid, 1005u);
    EXPECT_EQ(g->m_dwCasterTypeIndex, 4u);
    EXPECT_EQ(g->m_fCasterHpRatio, 0.5f);
  });

  CSpellAction_Resurrect resurrect;
  resurrect.m_dwItemTypeUid = 1009;
  resurrect.m_fHpFactor = 0.5f;
  resurrect.m_fHpLimit = 100.0f;
  EXPECT_EQ(SaveElement(&resurrect).size(), 4u + CSpellAction_Resurrect::kImageBytes);
  ExpectRoundTrip(&resurrect, "CSpellAction_Resurrect", [](_VirtualStruct* e) {
    auto* r = dynamic_cast<CSpellAction_Resurrect*>(e);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_dwItemTypeUid, 1009u);
    EXPECT_EQ(r->m_fHpFactor, 0.5f);
    EXPECT_EQ(r->m_fHpLimit, 100.0f);
  });

  CSpellAction_Scavenge scavenge;
  scavenge.m_fAmount = 25.0f;
  EXPECT_EQ(SaveElement(&scavenge).size(), 4u + CSpellAction_Scavenge::kImageBytes);
  ExpectRoundTrip(&scavenge, "CSpellAction_Scavenge", [](_VirtualStruct* e) {
    auto* s = dynamic_cast<CSpellAction_Scavenge*>(e);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_fAmount, 25.0f);
  });

  CSpellAction_BoroGoblinForm lone;
  lone.m_dwToTypeIndex = 6;
  EXPECT_EQ(SaveElement(&lone).size(), 4u + CSpellAction_BoroGoblinForm::kImageBytes);
  // Without a check function the class name and the equal bytes are the whole proof, with index 6
  // as the one value set.
  ExpectRoundTrip(&lone, "CSpellAction_BoroGoblinForm");
}

// A record of 28 bytes that claims three 8-byte ids, 24 bytes, while 8 are left. The count has to
// be compared with the rest of the record before room is made, or a corrupt count could ask for a
// huge list.
TEST(ShiftDigForms, AListCountBeyondWhatTheRecordHoldsIsRefusedBeforeAnythingIsMade) {
  std::vector<BYTE> bytes;
  PutDword(bytes, ClassId("CSpellAction_BoulderRoll"));
  PutFloat(bytes, 100.0f);
  PutFloat(bytes, 30.0f);
  PutFloat(bytes, 0.0f);
  PutDword(bytes, 3);  // three ids announced, one given
  for (int i = 0; i < 8; ++i) bytes.push_back(0);
  DWORD code = 0;
  ElementPtr loaded(LoadElement(bytes, &code));
  EXPECT_EQ(loaded, nullptr);
  EXPECT_EQ(code, XXX_E_STREAMREAD);
}

}  // namespace shift_dig_rows_test
