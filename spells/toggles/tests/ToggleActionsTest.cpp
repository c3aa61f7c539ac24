// The attribute toggles: what each switches on and takes back, how they
// stack, the element ids that build them and their saved images.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/actions/ActionFactory.h"
#include "spells/elements/ItemElements.h"
#include "spells/toggles/ToggleActions.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/attributes/movement/MoveController.h"
#include "world/attributes/sight/SightController.h"
#include "world/attributes/sight/SightPart.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/entities/EntityWorldAccess.h"

namespace toggle_actions_test {

// Elements free themselves through their own Delete, so a plain delete from the default unique_ptr
// deleter must not be used on a tree.
struct TreeDeleter {
  void operator()(_TgActElement* e) const {
    if (e != nullptr) e->Delete();
  }
};
using TreePtr = std::unique_ptr<_TgActElement, TreeDeleter>;

// A row reads as an id, the number of words that follow, then the words: "#10304 2 100 0.5" is id
// 10304 with the two words 100 and 0.5. The returned pointer owns the whole tree, so element
// pointers taken from it last only as long as it does.
TreePtr Build(const std::string& text) {
  CActionTreeBuilder builder;
  return TreePtr(builder.BuildFromText(text.c_str()));
}

_TgActionChain* AsChain(_TgActElement* e) { return dynamic_cast<_TgActionChain*>(e); }

// An element that is not a chain gives an empty list, so a comparison with expected names fails
// instead of dereferencing null.
std::vector<std::string> Classes(_TgActElement* e) {
  std::vector<std::string> out;
  if (_TgActionChain* chain = AsChain(e))
    for (int i = 0; i < chain->GetCount(); ++i) out.push_back(chain->GetElementAt(i)->GetClassName());
  return out;
}

// The toggle a row yields: the element itself, or the one child of the
// chain the row wraps it in.
_TgActElement* Only(_TgActElement* e) {
  // A chain with no child or with several gives null, which callers check where a row might yield
  // something other than one toggle. The result is borrowed from the tree and must not be deleted
  // on its own.
  _TgActionChain* chain = AsChain(e);
  if (chain == nullptr) return e;
  return chain->GetCount() == 1 ? chain->GetElementAt(0) : nullptr;
}

// Runs the element's own Serialize into a memory array and copies the bytes out before the array
// goes out of scope. The image starts with the four bytes of the class id, which the byte
// comparisons below skip.
std::vector<BYTE> Save(_TgActElement* element) {
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  element->Serialize(writer);
  return std::vector<BYTE>(static_cast<const BYTE*>(array.GetItems()),
                           static_cast<const BYTE*>(array.GetItems()) + array.count);
}

// Loads one element; the code of the failure, XXX_OK on success.
DWORD Load(std::vector<BYTE> bytes, TreePtr* out) {
  // The bytes are a by-value parameter, so the buffer under the reader lives for the whole call.
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  try {
    // LoadObject creates the object from the class id in the image. If it throws, reset is not
    // reached and the caller's pointer keeps what it held, which is why a cut image leaves it
    // null.
    out->reset(static_cast<_TgActElement*>(CVirtualClassType::LoadObject(reader)));
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  // Bytes left over also count as a failure, so a class that reads fewer bytes than it wrote is
  // caught here even though nothing was thrown.
  return reader.GetRemaining() == 0 ? XXX_OK : 0xFFFFFFFFu;
}

// Lowest byte first: 0x01020304 is appended as 04, 03, 02, 01.
void PutDword(std::vector<BYTE>& bytes, DWORD value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}
// Copies the bit pattern, not the number, so the float is stored exactly as it lies in memory.
void PutFloat(std::vector<BYTE>& bytes, float value) {
  DWORD word = 0;
  std::memcpy(&word, &value, 4);
  PutDword(bytes, word);
}

// ---- Element ids and saved forms (no world needed)

TEST(ToggleBuilders, EachIdBuildsItsToggleWithTheWordsStored) {
  // cls is the class name expected from the row. Two ids may share a class: 10303 and 10318 both
  // build a damage resistance.
  struct Case {
    const char* text;
    const char* cls;
  };
  const Case cases[] = {
      {"#10302 3 {17,2} 1.5 2.5", "CToggleSpellAction_DamageModify"},
      {"#10303 3 {17,2} 1.5 2.5", "CToggleSpellAction_DamageResistance"},
      {"#10304 2 100 0.5", "CToggleSpellAction_HitPoint"},
      {"#10305 1 0.5", "CToggleSpellAction_AttackSpeed"},
      {"#10306 1 0.25", "CToggleSpellAction_MoveSpeed"},
      {"#10307 1 2", "CToggleSpellAction_SightRange"},
      {"#10308 0", "CToggleSpellAction_KillCarrier"},
      {"#10309 1 258", "CToggleSpellAction_MoveTerrain"},
      {"#10313 0", "CToggleSpellAction_AttackModifier"},
      {"#10316 0", "CToggleSpellAction_ShareEntityVision"},
      {"#10318 1 {17,2}", "CToggleSpellAction_DamageResistance"},
      {"#10320 4 {17,2} 1 30 0", "CToggleSpellAction_Heal"},
      {"#10322 1 5", "CToggleSpellAction_Invisibility"},
      {"#10323 0", "CToggleSpellAction_Detector"},
      {"#10335 1 50", "CToggleSpellAction_AddHp"},
      {"#10336 1 50", "CToggleSpellAction_AddMana"},
  };
  for (const Case& c : cases) {
    TreePtr tree = Build(c.text);
    // Only accepts a bare toggle as well as one wrapped in a chain, so the table need not say
    // which form a row yields.
    ASSERT_NE(Only(tree.get()), nullptr) << c.text;
    EXPECT_STREQ(Only(tree.get())->GetClassName(), c.cls) << c.text;
  }
  // In the reference {17,2} the unique id comes first and the type index second, so the index is 2
  // and the unique id 17. The words 1.5 and 2.5 become armour and impression, and the row itself
  // supplies the hit percentage: 0 here, 100 for the resistance below.
  TreePtr modify = Build("#10302 3 {17,2} 1.5 2.5");
  auto* m = static_cast<CToggleSpellAction_DamageModify*>(Only(modify.get()));
  EXPECT_EQ(m->m_dwDamageType, 2u);
  EXPECT_EQ(m->m_dwDamageTypeUid, 17u);
  EXPECT_EQ(m->m_Values.fHitPercentage, 0.0f);
  EXPECT_EQ(m->m_Values.fArmour, 1.5f);
  EXPECT_EQ(m->m_Values.fImpression, 2.5f);
  TreePtr resist = Build("#10303 3 {17,2} 1.5 2.5");
  EXPECT_EQ(static_cast<CToggleSpellAction_DamageResistance*>(Only(resist.get()))->m_Values.fHitPercentage, 100.0f);
  // The layer is a byte and keeps only the low byte of the word: 258 is 0x102, so 2 is left.
  TreePtr terrain = Build("#10309 1 258");
  EXPECT_EQ(static_cast<CToggleSpellAction_MoveTerrain*>(Only(terrain.get()))->m_bLayer, 2);
  // The word 5 ends up as 1, so the flag holds whether the word was set and not its value.
  TreePtr invisible = Build("#10322 1 5");
  EXPECT_EQ(static_cast<CToggleSpellAction_Invisibility*>(Only(invisible.get()))->m_bBreakOnAttack, 1);
  // The words are type, heal or hit, amount, and when to act. The second word, 7, is stored as 1
  // like the flag above. The last word, 0, leaves m_bOnSwitchOn clear, so the toggle acts at its
  // end.
  TreePtr heal = Build("#10320 4 {17,2} 7 30 0");
  auto* h = static_cast<CToggleSpellAction_Heal*>(Only(heal.get()));
  EXPECT_EQ(h->m_bHeal, 1);
  EXPECT_EQ(h->m_bOnSwitchOn, 0);
  EXPECT_EQ(h->m_fAmount, 30.0f);
  TreePtr hp = Build("#10304 2 100 0.5");
  auto* p = static_cast<CToggleSpellAction_HitPoint*>(Only(hp.get()));
  EXPECT_EQ(p->m_fAbsolute, 100.0f);
  EXPECT_EQ(p->m_fFraction, 0.5f);
  // The row carries no words, so the value of 1 comes from the builder or the class and not from
  // the text.
  TreePtr modifier = Build("#10313 0");
  EXPECT_EQ(static_cast<CToggleSpellAction_AttackModifier*>(Only(modifier.get()))->m_dwValue, 1u);
}

TEST(ToggleBuilders, TheNoTypeReferenceIsTypeZeroWithUniqueIdZero) {
  // The unique id 9999 marks the reference as empty. The index 5 beside it is dropped, so both
  // fields come out as 0 and not as 5 and 9999.
  TreePtr tree = Build("#10303 3 {9999,5} 1 2");
  auto* t = static_cast<CToggleSpellAction_DamageResistance*>(Only(tree.get()));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->m_dwDamageType, 0u);
  EXPECT_EQ(t->m_dwDamageTypeUid, 0u);
}

// Some rows make one toggle for every damage type that exists, others for a fixed list of types.
// The scope sets the number of types to 7 for the first kind.
TEST(ToggleBuilders, TheLoopsAndFixedTypeRowsMakeOneToggleEach) {
  DamageKindsScope kinds{7};
  TreePtr every = Build("#10319 0");
  ASSERT_EQ(Classes(every.get()), std::vector<std::string>(7, "CToggleSpellAction_DamageResistance"));
  // The toggles come in type order, so the child at index k must carry type k. This row gives no
  // armour and an impression of -100.
  for (int k = 0; k < 7; ++k) {
    auto* t = static_cast<CToggleSpellAction_DamageResistance*>(AsChain(every.get())->GetElementAt(k));
    EXPECT_EQ(t->m_dwDamageType, static_cast<DWORD>(k));
    EXPECT_EQ(t->m_Values.fArmour, 0.0f);
    EXPECT_EQ(t->m_Values.fImpression, -100.0f);
  }
  TreePtr each = Build("#10324 2 3 4");
  EXPECT_EQ(AsChain(each.get())->GetCount(), 7);
  struct Case {
    const char* text;
    std::vector<DWORD> types;
  };
  // These rows name their four types themselves and do not look at the number of types: 10326
  // still makes a toggle for type 11 although only 7 types exist here.
  for (const Case& c : {Case{"#10326 2 1 2", {4, 5, 6, 11}}, Case{"#10301 2 1 2", {0, 1, 2, 3}},
                        Case{"#10300 2 1 2", {0, 1, 2, 3}}}) {
    TreePtr tree = Build(c.text);
    ASSERT_EQ(AsChain(tree.get())->GetCount(), 4) << c.text;
    for (int i = 0; i < 4; ++i) {
      _TgActElement* e = AsChain(tree.get())->GetElementAt(i);
      // The rows differ in class, some giving damage modifiers and others resistances, so the type
      // index is read through whichever class the element really is.
      const DWORD type = dynamic_cast<CToggleSpellAction_DamageModify*>(e) != nullptr
                             ? static_cast<CToggleSpellAction_DamageModify*>(e)->m_dwDamageType
                             : static_cast<CToggleSpellAction_DamageResistance*>(e)->m_dwDamageType;
      EXPECT_EQ(type, c.types[static_cast<size_t>(i)]) << c.text;
    }
  }
  // No damage types: an empty chain.
  DamageKindsScope none{0};
  // With a count of 0 the loop makes nothing, but the builder still returns a chain, so a caller
  // can walk it without a null check.
  TreePtr empty = Build("#10319 0");
  ASSERT_NE(AsChain(empty.get()), nullptr);
  EXPECT_EQ(AsChain(empty.get())->GetCount(), 0);
}

TEST(ToggleImages, TheHitPointImageMatchesTheHandMadeBytes) {
  // The toggle is filled by hand and never switched on. The four values all differ, so two fields
  // written in the wrong order would show up.
  CToggleSpellAction_HitPoint toggle;
  toggle.m_fAbsolute = 100.0f;
  toggle.m_fFraction = 0.25f;
  toggle.m_fHpAdded = 50.0f;
  toggle.m_fMaxHpAdded = 125.0f;
  const std::vector<BYTE> bytes = Save(&toggle);
  // The class id, 12 zero base bytes, then the four floats.
  ASSERT_EQ(bytes.size(), 32u);
  const BYTE fields[] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x00, 0x00, 0xC8, 0x42, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x48, 0x42,
                         0x00, 0x00, 0xFA, 0x42};
  // The class id is left out of the comparison and later copied from the saved image. The
  // hand-made bytes therefore pin the base part and the fields, but not the id.
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 4, bytes.end()), std::vector<BYTE>(fields, fields + sizeof fields));
  // The same bytes made by hand load into the same fields.
  std::vector<BYTE> hand(bytes.begin(), bytes.begin() + 4);
  hand.insert(hand.end(), fields, fields + sizeof fields);
  TreePtr loaded;
  ASSERT_EQ(Load(hand, &loaded), XXX_OK);
  auto* h = dynamic_cast<CToggleSpellAction_HitPoint*>(loaded.get());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->m_fAbsolute, 100.0f);
  EXPECT_EQ(h->m_fFraction, 0.25f);
  EXPECT_EQ(h->m_fHpAdded, 50.0f);
  EXPECT_EQ(h->m_fMaxHpAdded, 125.0f);
}

// Pins how fields smaller than a word are laid out, since images already saved depend on it. Every
// expected image starts with the 12 zero base bytes.
TEST(ToggleImages, ByteFieldsTakeWholeWordsAndHealSharesOneWord) {
  CToggleSpellAction_Heal heal;
  heal.m_dwDamageType = 3;
  heal.m_dwDamageTypeUid = 44;
  heal.m_fAmount = 2.0f;
  heal.m_bOnSwitchOn = 1;
  heal.m_bHeal = 0;
  std::vector<BYTE> expected(12, 0);
  PutDword(expected, 3);
  PutDword(expected, 44);
  PutFloat(expected, 2.0f);
  // Both flags share this word: the lowest byte is m_bOnSwitchOn and the next one m_bHeal. Here
  // only the first is set, giving 0x00000001.
  PutDword(expected, 0x00000001);
  std::vector<BYTE> bytes = Save(&heal);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 4, bytes.end()), expected);
  heal.m_bOnSwitchOn = 0;
  heal.m_bHeal = 1;
  bytes = Save(&heal);
  // With the flags swapped, the byte at size - 4 must be 0 and the one at size - 3 must be 1. This
  // proves that the two flags do not overlap.
  EXPECT_EQ(bytes[bytes.size() - 4], 0);
  EXPECT_EQ(bytes[bytes.size() - 3], 1);

  CToggleSpellAction_Invisibility invisible;
  invisible.m_bBreakOnAttack = 1;
  invisible.m_dwTargetUid = 0x01020304;
  expected.assign(12, 0);
  // The single byte m_bBreakOnAttack takes a whole word here, so the target's unique id starts
  // four bytes later and not one.
  PutDword(expected, 1);
  PutDword(expected, 0x01020304);
  bytes = Save(&invisible);
  EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 4, bytes.end()), expected);
}

TEST(ToggleImages, EveryToggleComesBackWholeAndACutImageFails) {
  DamageKindsScope kinds{7};
  const char* texts[] = {"#10302 3 {17,2} 1.5 2.5", "#10303 3 {17,2} 1.5 2.5", "#10304 2 100 0.5", "#10305 1 0.5",
                         "#10306 1 0.25",           "#10307 1 2",              "#10308 0",         "#10309 1 3",
                         "#10313 0",                "#10316 0",                "#10320 4 {17,2} 1 30 1",
                         "#10322 1 1",              "#10323 0",                "#10335 1 50",      "#10336 1 50"};
  // Saving the loaded object again and comparing the images covers every field that is written,
  // without naming the fields of the 15 rows.
  for (const char* text : texts) {
    TreePtr tree = Build(text);
    _TgActElement* element = Only(tree.get());
    ASSERT_NE(element, nullptr) << text;
    std::vector<BYTE> bytes = Save(element);
    TreePtr loaded;
    ASSERT_EQ(Load(bytes, &loaded), XXX_OK) << text;
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetClassName(), element->GetClassName());
    EXPECT_EQ(Save(loaded.get()), bytes) << text;
    // One byte less is enough: the last read runs past the end, the stream throws, and no
    // half-read element reaches the caller.
    bytes.pop_back();
    TreePtr cut;
    EXPECT_EQ(Load(bytes, &cut), XXX_E_STREAMREAD) << text;
    EXPECT_EQ(cut, nullptr);
  }
}

// ---- On entities

class ToggleWorldTest : public ::testing::Test {
 protected:
  // Three damage types, indexes 0 to 2. Members are built in order and destroyed in reverse, so
  // this count is in force before the world is made and until after it is gone.
  DamageKindsScope kinds{3};
  CAttributeTestWorld w;

  // The arguments are hit points first, then the maximum. Both are written straight into the
  // entity, so a test can start from states such as 20 of 0.
  SEntity* Unit(float hp, float max) {
    SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4, 1);
    unit->fMaxHp = max;
    unit->fHp = hp;
    return unit;
  }
  // A trigger without an item holding the chain, attached to the unit
  // (which switches the chain on).
  _EntityTriggerElement* Attach(SEntity* unit, _TgActionChain* chain) {
    // The trigger takes over the chain, so the caller must not delete it. The returned pointer is
    // for reaching the trigger while it is attached and should not be used after the trigger is
    // removed.
    auto* trigger = new _EntityTriggerElement(nullptr, EntityId());
    trigger->m_pActionChain = chain;
    EXPECT_TRUE(g_pCAOnTrigger->AddEntityTrigger(unit, trigger, false));
    return trigger;
  }
  // The built tree as a chain (a row that yields its toggle itself is
  // wrapped, as an entity trigger's definition is).
  _TgActionChain* ChainOf(const std::string& text) {
    // release gives up the TreePtr's ownership because the chain is passed on to a trigger.
    // EnsureChain may replace the pointer with a new chain round the element, which makes the cast
    // below valid.
    _TgActElement* tree = Build(text).release();
    EnsureChain(&tree);
    return static_cast<_TgActionChain*>(tree);
  }
};

TEST_F(ToggleWorldTest, HitPointKeepsTheRatioAndTakesBackWhatItGave) {
  // The gain in maximum is the absolute part plus the fraction of the type's maximum. In the first
  // row, 50 of 100 with a gain of 100 becomes 100 of 200, so 50 hit points were added, and exactly
  // those 50 go again.
  struct Case {
    float hp, max, typeMax, absolute, fraction;
    float onHp, onMax;
    float hit;  // taken between on and off
    float offHp, offMax;
  };
  const Case cases[] = {
      {50, 100, 100, 100, 0, 100, 200, 0, 50, 100},
      // Fell below what was added: at least 1 hit point.
      {50, 100, 100, 100, 0, 100, 200, 80, 1, 100},
      // No maximum: the whole gain goes to the hit points; off, the
      // maximum of 0 caps the hit points.
      {0, 0, 100, 100, 0, 100, 100, 0, 0, 0},
      {20, 0, 100, 100, 0, 100, 100, 0, 0, 0},
      // A fraction of the type's maximum.
      {100, 100, 80, 0, 0.5f, 140, 140, 0, 100, 100},
  };
  for (const Case& c : cases) {
    SEntity* unit = Unit(c.hp, c.max);
    // The type's maximum is changed in place, so each case has to set its own. The last row shows
    // that the fraction uses it and not the unit's maximum: half of 80 gives 40, so 100 becomes
    // 140.
    const_cast<SEntityType*>(unit->pType)->fP.MaxHp = c.typeMax;
    CToggleSpellAction_HitPoint toggle;
    toggle.m_fAbsolute = c.absolute;
    toggle.m_fFraction = c.fraction;
    toggle.SwitchOn(unit);
    EXPECT_EQ(unit->fHp, c.onHp) << c.hp << "/" << c.max;
    EXPECT_EQ(unit->fMaxHp, c.onMax) << c.hp << "/" << c.max;
    // The loss is subtracted directly, without the damage code. In the second row 100 falls to 20,
    // and taking back 50 would give -30, so the unit is left at 1.
    unit->fHp -= c.hit;
    toggle.SwitchOff(unit);
    EXPECT_EQ(unit->fHp, c.offHp) << c.hp << "/" << c.max;
    EXPECT_EQ(unit->fMaxHp, c.offMax) << c.hp << "/" << c.max;
  }
}

TEST_F(ToggleWorldTest, AddHpAndAddManaRaiseTheValueBeforeTheMaximum) {
  struct Case {
    float value, max, amount, outValue, outMax;
  };
  // The value rises first and is capped by the old maximum, and only then does the maximum rise.
  // So 100 of 100 plus 50 gives 100 of 150, while 40 of 100 gives 90 of 150. A maximum of 0 means
  // the unit has no mana and gains none.
  const Case cases[] = {{100, 100, 50, 100, 150}, {40, 100, 50, 90, 150}, {0, 0, 50, 0, 0}};
  for (const Case& c : cases) {
    SEntity* unit = Unit(c.value, c.max);
    unit->fMana = c.value;
    unit->fMaxMana = c.max;
    CToggleSpellAction_AddMana mana;
    mana.m_fAmount = c.amount;
    mana.SwitchOn(unit);
    EXPECT_EQ(unit->fMana, c.outValue) << c.value << "/" << c.max;
    EXPECT_EQ(unit->fMaxMana, c.outMax) << c.value << "/" << c.max;
    // Unlike the hit point toggle, these gains are permanent: switching off leaves the raised
    // maximum in place.
    mana.SwitchOff(unit);
    EXPECT_EQ(unit->fMaxMana, c.outMax);
    // The row without a maximum is checked for mana only.
    if (c.max == 0) continue;
    CToggleSpellAction_AddHp hp;
    hp.m_fAmount = c.amount;
    hp.SwitchOn(unit);
    EXPECT_EQ(unit->fHp, c.outValue) << c.value << "/" << c.max;
    EXPECT_EQ(unit->fMaxHp, c.outMax) << c.value << "/" << c.max;
    hp.SwitchOff(unit);
    EXPECT_EQ(unit->fMaxHp, c.outMax);
  }
}

// A loaded game's entity has its values as shares of its type's maxima and
// attaches its triggers again: the gains rebuild the maxima and the values
// keep their shares, so the entity has what it was saved with (170 of 220
// mana came back as 154.5 of 200).
TEST_F(ToggleWorldTest, WhileAGameLoadsAddHpAndAddManaRaiseTheMaximaAndKeepTheShares) {
  struct Case {
    float value, max, amount, outValue, outMax;
  };
  // In the first row the share is 154.54546 / 200, about 0.7727. The maximum grows to 220, and the
  // same share of 220 is 170. Outside loading, the value would have risen by the 20 instead.
  const Case cases[] = {{154.54546f, 200, 20, 170, 220}, {64, 80, 20, 80, 100}, {0, 100, 50, 0, 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    SEntity* unit = Unit(c.value, c.max);
    unit->fMana = c.value;
    unit->fMaxMana = c.max;
    // The scope marks a game as loading until the end of the loop body, so both SwitchOn calls
    // below must stay inside it.
    CGameStateLoadingScope loading;
    CToggleSpellAction_AddMana mana;
    mana.m_fAmount = c.amount;
    mana.SwitchOn(unit);
    // The value passes through a division and a multiplication, so it is compared with a float
    // tolerance. The maximum is a plain sum and must match exactly.
    EXPECT_FLOAT_EQ(unit->fMana, c.outValue);
    EXPECT_EQ(unit->fMaxMana, c.outMax);
    CToggleSpellAction_AddHp hp;
    hp.m_fAmount = c.amount;
    hp.SwitchOn(unit);
    EXPECT_FLOAT_EQ(unit->fHp, c.outValue);
    EXPECT_EQ(unit->fMaxHp, c.outMax);
  }
  // Without mana the mana gain still does nothing.
  SEntity* plain = Unit(10, 10);
  plain->fMana = 0;
  plain->fMaxMana = 0;
  CGameStateLoadingScope loading;
  CToggleSpellAction_AddMana mana;
  mana.m_fAmount = 5;
  mana.SwitchOn(plain);
  EXPECT_EQ(plain->fMaxMana, 0.0f);
}

TEST_F(ToggleWorldTest, ResistancesOfTwoTriggersStackAndComeOffAlone) {
  SEntity* unit = Unit(100, 100);
  SOnDamageRecord* record = AOnDamage::GetRecord(unit);
  ASSERT_NE(record, nullptr);
  // Both triggers act on type 1, which is the second number of {5,1}.
  _EntityTriggerElement* first = Attach(unit, ChainOf("#10303 3 {5,1} 2 0.5"));
  _EntityTriggerElement* second = Attach(unit, ChainOf("#10303 3 {5,1} 3 0.25"));
  Vec3 offset;
  ASSERT_TRUE(AOnDamage::GetOffset(&offset, record, 1));
  // The contributions add up: hit percentage 100 + 100, armour 2 + 3, impression 0.5 + 0.25.
  // iOffsetsInUse counts the toggles that are on.
  EXPECT_EQ(offset.x, 200.0f);
  EXPECT_EQ(offset.y, 5.0f);
  EXPECT_EQ(offset.z, 0.75f);
  EXPECT_EQ(record->iOffsetsInUse, 2);
  g_pCAOnTrigger->RemoveEntityTrigger(unit, first);
  ASSERT_TRUE(AOnDamage::GetOffset(&offset, record, 1));
  // What remains is exactly the second toggle's share, so a toggle subtracts its own values and
  // does not reset the entry.
  EXPECT_EQ(offset.x, 100.0f);
  EXPECT_EQ(offset.y, 3.0f);
  EXPECT_EQ(offset.z, 0.25f);
  EXPECT_EQ(record->iOffsetsInUse, 1);
  g_pCAOnTrigger->RemoveEntityTrigger(unit, second);
  ASSERT_TRUE(AOnDamage::GetOffset(&offset, record, 1));
  EXPECT_EQ(offset.y, 0.0f);
  EXPECT_EQ(record->iOffsetsInUse, 0);
}

TEST_F(ToggleWorldTest, ADamageTypePastTheTablesSkipsTheStep) {
  SEntity* unit = Unit(100, 100);
  SOnDamageRecord* record = AOnDamage::GetRecord(unit);
  // Index 2 is the last of 3 types; 3 is one past.
  for (DWORD index : {2u, 3u}) {
    // For index 3 both SwitchOn and SwitchOff must do nothing. If only one of them skipped, the
    // count of offsets in use would end up off by one.
    CToggleSpellAction_DamageResistance toggle;
    toggle.m_dwDamageType = index;
    toggle.m_Values = {0.0f, 1.0f, 1.0f};
    toggle.SwitchOn(unit);
    EXPECT_EQ(record->iOffsetsInUse, index == 2 ? 1 : 0) << index;
    toggle.SwitchOff(unit);
    EXPECT_EQ(record->iOffsetsInUse, 0) << index;
  }
  // The table still has one entry per type, so the index past the end did not make it grow.
  EXPECT_EQ(record->Offsets.size(), 3u);
}

TEST_F(ToggleWorldTest, MoveTerrainOnItsOwnLayerChangesNothingButOffRestoresTheTypesLayer) {
  SEntity* unit = Unit(100, 100);
  ASSERT_NE(g_pCAMove->GetMovePart(unit), nullptr);
  // A freshly spawned unit is on its type's layer, so this value also stands for the layer that
  // SwitchOff returns to.
  const BYTE own = unit->ucLayer;
  CToggleSpellAction_MoveTerrain toggle;
  toggle.m_bLayer = own;
  toggle.SwitchOn(unit);
  EXPECT_EQ(unit->ucLayer, own);
  // Something else moved it meanwhile; off gives the type's layer back.
  g_pCAMove->ChangeLayer(unit, static_cast<BYTE>(own == 0 ? 1 : 0));
  // Makes sure that the layer really changed. Otherwise the last check would pass even if
  // SwitchOff did nothing.
  ASSERT_NE(unit->ucLayer, own);
  toggle.SwitchOff(unit);
  EXPECT_EQ(unit->ucLayer, own);
}

TEST_F(ToggleWorldTest, HealAtTheEndActsOnlyWhenItsTriggerIsRemoved) {
  SEntity* unit = Unit(40, 100);
  // Heal 30 of type 0 at the end (on-switch-on 0).
  _EntityTriggerElement* trigger = Attach(unit, ChainOf("#10320 4 {5,0} 1 30 0"));
  EXPECT_EQ(unit->fHp, 40.0f);
  g_pCAOnTrigger->RemoveEntityTrigger(unit, trigger);
  // The heal is added when the trigger goes: 40 + 30 = 70.
  EXPECT_EQ(unit->fHp, 70.0f);
  // On switching on, a hit of 10.
  trigger = Attach(unit, ChainOf("#10320 4 {5,0} 0 10 1"));
  // With the last word at 1 the toggle acts on attaching, and the 0 in the second place makes it a
  // hit: 70 - 10 = 60. Removing the trigger must not act a second time.
  EXPECT_EQ(unit->fHp, 60.0f);
  g_pCAOnTrigger->RemoveEntityTrigger(unit, trigger);
  EXPECT_EQ(unit->fHp, 60.0f);
}

TEST_F(ToggleWorldTest, InvisibilityCountsItsSightFlagsAndTakesThemBack) {
  SEntity* unit = Unit(100, 100);
  CSightPart* sight = CASight::GetSightPart(unit);
  ASSERT_NE(sight, nullptr);
  const DWORD before = sight->m_Flags.dwBits;
  // Two toggles on one unit share the four flag bits of 0x1E0. The sight part counts their
  // holders, so the bits stay while b is on and clear only when the last one goes.
  CToggleSpellAction_Invisibility a;
  CToggleSpellAction_Invisibility b;
  a.SwitchOn(unit);
  b.SwitchOn(unit);
  EXPECT_EQ(sight->m_Flags.dwBits & 0x1E0u, 0x1E0u);
  a.SwitchOff(unit);
  EXPECT_EQ(sight->m_Flags.dwBits & 0x1E0u, 0x1E0u);
  b.SwitchOff(unit);
  EXPECT_EQ(sight->m_Flags.dwBits, before);
  CToggleSpellAction_Detector detector;
  detector.SwitchOn(unit);
  EXPECT_NE(sight->m_Flags.dwBits & 0x4u, 0u);
  detector.SwitchOff(unit);
  EXPECT_EQ(sight->m_Flags.dwBits, before);
}

TEST_F(ToggleWorldTest, ASwitchedOnHitPointSavedAndLoadedTakesBackExactlyWhatItGave) {
  SEntity* unit = Unit(50, 100);
  CToggleSpellAction_HitPoint toggle;
  toggle.m_fAbsolute = 100.0f;
  toggle.SwitchOn(unit);
  TreePtr loaded;
  ASSERT_EQ(Load(Save(&toggle), &loaded), XXX_OK);
  // The loaded copy was never switched on itself. It can undo the gain because the image carries
  // the 50 hit points and 100 maximum that were added, so those fields have to stay in the saved
  // form.
  static_cast<CToggleSpellAction_HitPoint*>(loaded.get())->SwitchOff(unit);
  EXPECT_EQ(unit->fHp, 50.0f);
  EXPECT_EQ(unit->fMaxHp, 100.0f);
}

// Counts its runs.
class CRunProbe : public _TgActElement {
 public:
  // The counter is borrowed and must outlive the probe. Without one the probe counts nothing.
  explicit CRunProbe(int* runs = nullptr) : m_pRuns(runs) {}
  VORNA_ACTION_ELEMENT_CLASS(CRunProbe, "CRunProbe")
  DWORD Execute(SActionContext*) override {
    if (m_pRuns != nullptr) ++*m_pRuns;
    return 0;
  }
  int* m_pRuns;
};

TEST_F(ToggleWorldTest, InvisibilityBreaksOnAnotherTargetAndTheWholeTriggerGoes) {
  SEntity* carrier = Unit(100, 100);
  SEntity* first = w.Spawn(TT_SOLDIER, 6, 4, 2);
  SEntity* second = w.Spawn(TT_SOLDIER, 7, 4, 2);
  CAttackPart* attack = CAAttack::GetAttackPart(carrier);
  ASSERT_NE(attack, nullptr);
  // The target has to be set before the trigger is attached, because the invisibility remembers
  // the target's unique id when it is switched on.
  attack->m_pTarget->SetTargetEntity(first, 1, 0);
  ASSERT_EQ(CAAttack::GetTargetEntity(carrier), first);
  CSightPart* sight = CASight::GetSightPart(carrier);
  const DWORD before = sight->m_Flags.dwBits;
  SOnDamageRecord* record = AOnDamage::GetRecord(carrier);

  int runs = 0;
  // The text makes a chain of two, first an invisibility that breaks on attack and then a
  // resistance on type 1. The probe is added last, so it runs only if the invisibility lets the
  // chain go on.
  _TgActionChain* chain = ChainOf("#1000000 2 #10322 1 1 #10303 3 {5,1} 2 0.5");
  chain->AddElement(XxxNewStruct<CRunProbe>(0, &runs));
  _EntityTriggerElement* trigger = Attach(carrier, chain);
  trigger->m_iInterval = 100;
  EXPECT_EQ(record->iOffsetsInUse, 1);
  EXPECT_EQ(sight->m_Flags.dwBits & 0x1E0u, 0x1E0u);

  // Still on the target it had: nothing breaks.
  g_pCAOnTrigger->StepTriggers(carrier);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(carrier), 1);

  attack->m_pTarget->SetTargetEntity(second, 1, 0);
  // The interval is 100, so setting the fire count back to 0 makes the trigger due again for the
  // step that follows.
  trigger->m_iFireCount = 0;
  g_pCAOnTrigger->StepTriggers(carrier);
  // The rest of the chain did not run; every toggle of the trigger is off.
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(g_pCAOnTrigger->GetTriggerCount(carrier), 0);
  // The flags and the resistance go together because the break removes the whole trigger and not
  // just the invisibility. The trigger pointer must not be used from here on.
  EXPECT_EQ(sight->m_Flags.dwBits, before);
  EXPECT_EQ(record->iOffsetsInUse, 0);
}

TEST_F(ToggleWorldTest, KillCarrierKillsOnlyWhenTheEffectEnds) {
  SEntity* unit = Unit(100, 100);
  _EntityTriggerElement* trigger = Attach(unit, ChainOf("#10308 0"));
  // Attaching switches the toggle on, which must not start the death. Both states are checked here
  // and after the removal, so the test does not depend on how far the dying has got.
  EXPECT_FALSE(g_pCADie->IsDying(unit) || g_pCADie->IsDead(unit));
  g_pCAOnTrigger->RemoveEntityTrigger(unit, trigger);
  EXPECT_TRUE(g_pCADie->IsDying(unit) || g_pCADie->IsDead(unit));
}

TEST_F(ToggleWorldTest, ASwitchedOnInvisibilitySavedAndLoadedTakesBackItsFlags) {
  SEntity* unit = Unit(100, 100);
  SEntity* enemy = w.Spawn(TT_SOLDIER, 6, 4, 2);
  CAAttack::GetAttackPart(unit)->m_pTarget->SetTargetEntity(enemy, 1, 0);
  CSightPart* sight = CASight::GetSightPart(unit);
  const DWORD before = sight->m_Flags.dwBits;
  CToggleSpellAction_Invisibility toggle;
  toggle.m_bBreakOnAttack = 1;
  toggle.SwitchOn(unit);
  // SwitchOn stores the current target's unique id and not a pointer, so it can be saved and still
  // compared after loading.
  EXPECT_EQ(toggle.m_dwTargetUid, enemy->Id.uqId);
  TreePtr loaded;
  ASSERT_EQ(Load(Save(&toggle), &loaded), XXX_OK);
  auto* back = static_cast<CToggleSpellAction_Invisibility*>(loaded.get());
  EXPECT_EQ(back->m_dwTargetUid, enemy->Id.uqId);
  EXPECT_EQ(back->m_bBreakOnAttack, 1);
  // As with the hit points, the loaded copy undoes what the original switched on. The original is
  // not switched off as well, since that would take the flags back twice.
  back->SwitchOff(unit);
  EXPECT_EQ(sight->m_Flags.dwBits, before);
}

}  // namespace toggle_actions_test
