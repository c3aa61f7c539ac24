// Every element id of the definition texts against the factory's table:
// each builds its own elements (no plain stand-in), yields what its row
// says (nothing, an empty chain, a chain, or the element itself) and makes
// only the classes its row names; and the rows that complete the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/actions/ActionFactory.h"
#include "spells/elements/CallElements.h"
#include "spells/elements/CompositeBuilders.h"
#include "spells/elements/ItemElements.h"
#include "spells/toggles/MentalStrike.h"
#include "spells/area/MultiCaster.h"
#include "spells/items/SettleSpells.h"
#include "spells/damage/StandardHpModify.h"
#include "spells/toggles/ToggleActions.h"
#include "spells/elements/TypeElements.h"
#include "world/attributes/control/tests/ActionTestElements.h"

namespace composite_tables_test {

// Lets TreePtr free a tree through the virtual Delete() of its root, so tests can return early
// from an assertion without leaking.
struct TreeDeleter {
  void operator()(_TgActElement* e) const {
    if (e != nullptr) e->Delete();
  }
};
using TreePtr = std::unique_ptr<_TgActElement, TreeDeleter>;

// The temporary builder lives to the end of the full expression, long enough for BuildFromText;
// the tree then belongs to the TreePtr.
TreePtr Build(const std::string& text) { return TreePtr(CActionTreeBuilder().BuildFromText(text.c_str())); }

// Null stands for "not a chain" as well as for "no element", which is why tests assert on the
// built pointer first where the difference counts.
_TgActionChain* AsChain(_TgActElement* e) { return dynamic_cast<_TgActionChain*>(e); }

// A definition of the id with a word of each parameter's kind.
std::string TextFor(const SActionElementInfo& info) {
  // pszParams has one letter for each parameter, so its length is the count the text needs. A row
  // with reference, float and element letters gives "#id 3 {17,1} 1.5 #10038 0".
  std::string text = "#" + std::to_string(info.iId) + " " + std::to_string(std::strlen(info.pszParams));
  for (const char* kind = info.pszParams; *kind != 0; ++kind) {
    switch (*kind) {
      case kActionParamFloat:
        text += " 1.5";
        break;
      case kActionParamInteger:
        text += " 2";
        break;
      case kActionParamReference:
        text += " {17,1}";
        break;
      case kActionParamElement:
        // Two words but one parameter: the nested node brings its own count of 0.
        text += " #10038 0";
        break;
      default:
        text += " {\"a\",2,\"b\"}";
        break;
    }
  }
  return text;
}

// The classes of every element of the tree below its chains, in order.
void CollectClasses(_TgActElement* e, std::vector<std::string>& out) {
  // Goes down through chains only. A chain is never listed itself, and elements held in a field of
  // another element are not visited. The pointer must not be null, since a non-chain is asked for
  // its name at once.
  if (_TgActionChain* chain = AsChain(e)) {
    for (int i = 0; i < chain->GetCount(); ++i) CollectClasses(chain->GetElementAt(i), out);
    return;
  }
  // Some classes write their name with the empty argument list.
  std::string name = e->GetClassName();
  // Turns "Name()" into "Name" so that it can match the row's list. The length test keeps a bare
  // "()" as it is.
  if (name.size() > 2 && name.compare(name.size() - 2, 2, "()") == 0) name.resize(name.size() - 2);
  out.push_back(name);
}

// Compares whole words split at white space. A substring search would accept a class whose name is
// merely the beginning of a listed one.
bool Names(const char* list, const std::string& name) {
  std::istringstream words(list);
  std::string word;
  while (words >> word)
    if (word == name) return true;
  return false;
}

TEST(CompositeTables, EveryRowBuildsItsOwnClassesAndYieldsWhatItsRowSays) {
  // Some rows make one element for each damage type, 10319 for instance. With a count of 0 such a
  // row would have no classes to collect.
  DamageKindsScope kinds{7};
  // A fixed count: adding or removing a row means changing this number too.
  ASSERT_EQ(GetActionElementInfoCount(), 218);
  for (int i = 0; i < GetActionElementInfoCount(); ++i) {
    const SActionElementInfo& info = *GetActionElementInfo(i);
    const std::string text = TextFor(info);
    // Every row has its builder: taking it out answers it, putting it back
    // restores it.
    const PFN_ACTIONCREATOR creator = SetActionElementCreator(info.iId, nullptr);
    SetActionElementCreator(info.iId, creator);
    EXPECT_NE(creator, nullptr) << text;
    TreePtr built = Build(text);
    switch (info.eResult) {
      case kActionResultNone:
        EXPECT_EQ(built, nullptr) << text;
        // Inside the switch, continue goes on with the loop over the rows and so skips the checks
        // below, which need a tree with classes in it.
        continue;
      case kActionResultEmptyChain:
        ASSERT_NE(AsChain(built.get()), nullptr) << text;
        EXPECT_EQ(AsChain(built.get())->GetCount(), 0) << text;
        continue;
      default:
        break;
    }
    ASSERT_NE(built, nullptr) << text;
    // Two truths compared: the result is a bare element exactly when the id is one of those that
    // yield themselves, and a chain otherwise.
    EXPECT_EQ(AsChain(built.get()) == nullptr, ActionElementYieldsItself(info.iId)) << text;
    std::vector<std::string> classes;
    CollectClasses(built.get(), classes);
    // Without this stop an empty list would pass the loop below with nothing checked.
    ASSERT_FALSE(classes.empty()) << text;
    for (const std::string& name : classes) {
      // The element parameter's own kill element may sit in the tree.
      if (name == "_TAE_KillEntity" && std::strchr(info.pszParams, kActionParamElement) != nullptr) continue;
      EXPECT_TRUE(Names(info.pszClasses, name)) << text << ": " << name;
    }
  }
}

TEST(CompositeTables, ChainKindsOfTheRowsThatNameOne) {
  // The rows with kind 0 matter as well: they show that a kind is set by the rows that name one
  // and does not appear elsewhere.
  struct Case {
    const char* text;
    DWORD kind;
  } cases[] = {{"#10012 0", 1}, {"#10039 0", 2}, {"#10030 3 1 2 3", 7}, {"#10038 0", 0}, {"#10043 1 5", 0}};
  for (const Case& c : cases) {
    TreePtr built = Build(c.text);
    ASSERT_NE(AsChain(built.get()), nullptr) << c.text;
    EXPECT_EQ(AsChain(built.get())->dwChainKind, c.kind) << c.text;
  }
}

TEST(CompositeTables, TheUnwrappedRowsSitDirectlyInTheirParentChain) {
  // The outer count is 4, although seven nodes follow: the three "#10038 0" are parameters of
  // 10233 and not children of the chain.
  TreePtr built = Build(
      "#1000000 4 #10200 3 {17,1} 2 3 #10229 2 {17,1} {18,2} #10233 3 #10038 0 #10038 0 #10038 0 #10234 2 50 1");
  _TgActionChain* chain = AsChain(built.get());
  ASSERT_NE(chain, nullptr);
  const std::vector<std::string> expected = {"CSpellAction_Resurrect", "CSpellAction_BoroGoblinForm",
                                             "CSpellAction_TargetMapDepend", "CSpellAction_PercentDamage"};
  ASSERT_EQ(chain->GetCount(), 4);
  // A row that wrapped its element would answer "_TgActionChain" here instead of its own class.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(chain->GetElementAt(i)->GetClassName(), expected[static_cast<size_t>(i)]);
}

TEST(CompositeTables, ImmunityToEveryTypeFollowsTheDamageTypeCount) {
  // None, one and several damage types: the chain must follow the count at the time of the build.
  for (int count : {0, 1, 7}) {
    // Declared inside the loop, so each count ends before the next one begins.
    DamageKindsScope kinds{count};
    TreePtr every = Build("#10319 0");
    // Holds for a count of 0 too: the result is then an empty chain and not null.
    ASSERT_NE(AsChain(every.get()), nullptr);
    ASSERT_EQ(AsChain(every.get())->GetCount(), count);
    for (int k = 0; k < count; ++k) {
      auto* toggle = dynamic_cast<CToggleSpellAction_DamageResistance*>(AsChain(every.get())->GetElementAt(k));
      ASSERT_NE(toggle, nullptr);
      // The toggles come in the order of the type numbers, with the loop index as type and no
      // unique id.
      EXPECT_EQ(toggle->m_dwDamageType, static_cast<DWORD>(k));
      EXPECT_EQ(toggle->m_dwDamageTypeUid, 0u);
    }
    // 10050 wraps that chain once more.
    TreePtr wrapped = Build("#10050 0");
    ASSERT_NE(AsChain(wrapped.get()), nullptr);
    // The count is 1 for every damage count, even 0, where the outer chain holds one empty chain.
    ASSERT_EQ(AsChain(wrapped.get())->GetCount(), 1);
    EXPECT_TRUE(AsChain(wrapped.get())->GetElementAt(0)->IsSameAs(*every));
  }
}

TEST(CompositeTables, ExtendedSettleOfATypeIsTheFullRowWithFlags32AndNoDamageType) {
  TreePtr shortRow = Build("#10116 1 {17,3}");
  // 10102 spells out what 10116 leaves to the row: the flags 32 and a damage type with the empty
  // id 9999.
  TreePtr fullRow = Build("#10102 3 {17,3} 32 {9999,0}");
  ASSERT_NE(AsChain(shortRow.get()), nullptr);
  ASSERT_EQ(AsChain(shortRow.get())->GetCount(), 1);
  auto* settle = dynamic_cast<CSpell_ExtSettleItem*>(AsChain(shortRow.get())->GetElementAt(0));
  ASSERT_NE(settle, nullptr);
  auto* full = dynamic_cast<CSpell_ExtSettleItem*>(AsChain(fullRow.get())->GetElementAt(0));
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(settle->m_dwFlags, 32u);
  EXPECT_EQ(settle->m_Item.dwIndex, full->m_Item.dwIndex);
  EXPECT_EQ(settle->m_Item.dwUniqueId, 17u);
  // The empty key is stored as zeros in both halves; 9999 itself does not reach the element.
  EXPECT_EQ(settle->m_DamageType.dwIndex, 0u);
  EXPECT_EQ(settle->m_DamageType.dwUniqueId, 0u);
}

TEST(CompositeTables, TwoRingsRunTheInnerAndTheOuterChangeWithTheLayerByte) {
  // After {5,2} come two groups of three, an amount pair and an outer radius each: 10 20 3 and 30
  // 40 6. The final 300 is the layer word for both rings.
  TreePtr built = Build("#10089 8 {5,2} 10 20 3 30 40 6 300");
  _TgActionChain* chain = AsChain(built.get());
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->GetCount(), 2);
  // The rings meet: the outer one starts at 3, where the inner one ends, and reaches to 6.
  struct Ring {
    float from, to, minimum, maximum;
  } rings[] = {{0.0f, 3.0f, 20.0f, 10.0f}, {3.0f, 6.0f, 40.0f, 30.0f}};
  for (int i = 0; i < 2; ++i) {
    _TgActionChain* ring = AsChain(chain->GetElementAt(i));
    ASSERT_NE(ring, nullptr);
    auto* area = dynamic_cast<_TAE_MPCall_ExecECallActionInArea*>(ring->GetElementAt(0));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->fMinDistance, rings[i].from);
    EXPECT_EQ(area->fMaxDistance, rings[i].to);
    EXPECT_EQ(area->bLayerMask, 44);  // the low byte of 300
    EXPECT_EQ(area->dwFilter, 0u);
    EXPECT_EQ(area->bFrontOnly, 1);
    // Each area element holds a chain, so the change is its first child.
    auto* change = dynamic_cast<_TAE_StandardHpModify*>(AsChain(area->pElement)->GetElementAt(0));
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->m_dwDamageType, 2u);
    EXPECT_EQ(change->m_fMin, rings[i].minimum);
    EXPECT_EQ(change->m_fMax, rings[i].maximum);
  }
}

TEST(CompositeTables, FortifiedArmourChangesArmourThenImpressionOfTheFourTypesOnTheTypeOnly) {
  TreePtr built = Build("#20017 3 {17,5} 1.5 2.5");
  std::vector<std::string> classes;
  CollectClasses(built.get(), classes);
  // The type application: its chain of nine, the eight additions stored
  // in its third store element.
  _TgActionChain* application = AsChain(built.get());
  ASSERT_NE(application, nullptr);
  ASSERT_EQ(application->GetCount(), 9);
  auto* store = dynamic_cast<_TAE_StItem_Static*>(application->GetElementAt(4));
  ASSERT_NE(store, nullptr);
  auto* additions = dynamic_cast<_TgActionChain*>(store->pValue);
  ASSERT_NE(additions, nullptr);
  ASSERT_EQ(additions->GetCount(), 8);
  // The order is part of the result. The index runs over the four types twice: i = 6 gives
  // types[2], which is 6, with kind 2 and amount 2.5, while i = 2 gives the same type with kind 1
  // and 1.5.
  const DWORD types[] = {4, 5, 6, 11};
  for (int i = 0; i < 8; ++i) {
    // The expected addition is a new element, owned here and freed at the end of each round.
    TreePtr expected(BuildDamageValueAddition(types[i % 4], i < 4 ? 1 : 2, i < 4 ? 1.5f : 2.5f));
    EXPECT_TRUE(additions->GetElementAt(i)->IsSameAs(*expected)) << i;
  }
}

TEST(CompositeTables, TypeElementsWeaponSwitchesStrikeBackAndTheCooperativeRowTakeTheirWords) {
  // {17,4} gives index 4 and unique id 17. The short row leaves the item plain, without an action
  // of its own.
  TreePtr plain = Build("#11000 1 {17,4}");
  auto* item = dynamic_cast<CEntityType_SettleItem*>(AsChain(plain.get())->GetElementAt(0));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->m_dwItemIndex, 4u);
  EXPECT_EQ(item->m_dwItemUid, 17u);
  EXPECT_EQ(item->m_bCustom, 0);
  EXPECT_EQ(item->m_pAction, nullptr);

  // The longer row marks the item as custom and adds a duration, a start and an action chain.
  TreePtr custom = Build("#11001 4 {17,4} 3000 20 #10038 0");
  auto* timed = dynamic_cast<CEntityType_SettleItem*>(AsChain(custom.get())->GetElementAt(0));
  ASSERT_NE(timed, nullptr);
  EXPECT_EQ(timed->m_bCustom, 1);
  EXPECT_EQ(timed->m_dwDuration, 3000u);
  EXPECT_EQ(timed->m_dwStart, 20u);
  ASSERT_NE(timed->m_pAction, nullptr);
  // The source element still belongs to the tree above. The clone needs its own action, since both
  // owners delete theirs.
  TreePtr copy(static_cast<_TgActElement*>(timed->Clone()));
  EXPECT_NE(static_cast<CEntityType_SettleItem*>(copy.get())->m_pAction, timed->m_pAction);

  TreePtr blade = Build("#11002 3 7 8 9");
  auto* values = dynamic_cast<CEntityType_SetBlade*>(AsChain(blade.get())->GetElementAt(0));
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->m_adwValues[0], 7u);
  EXPECT_EQ(values->m_adwValues[2], 9u);

  TreePtr weapon = Build("#10077 1 259");
  // The two rows treat the same word differently: 259 is 256 + 3, and the byte field keeps 3,
  // while the double word of the next row keeps 259.
  EXPECT_EQ(dynamic_cast<_ECall_ActivateWeapon*>(AsChain(weapon.get())->GetElementAt(0))->bWeapon, 3);
  TreePtr shell = Build("#10078 1 259");
  EXPECT_EQ(dynamic_cast<_ETCall_ActivateWeapon*>(AsChain(shell.get())->GetElementAt(0))->dwWeapon, 259u);

  // Seven parameters: the mode, the value, the damage type {40,3} with index 3 and unique id 40,
  // and four texts.
  TreePtr strike = Build("#10332 7 2 0.5 {40,3} {\"\"} {\"\"} {\"\"} {\"\"}");
  auto* mental = dynamic_cast<CToggleSpellAction_MentalStrike*>(AsChain(strike.get())->GetElementAt(0));
  ASSERT_NE(mental, nullptr);
  EXPECT_EQ(mental->m_dwMode, 2u);
  EXPECT_EQ(mental->m_fValue, 0.5f);
  EXPECT_EQ(mental->m_dwDamageType, 3u);
  EXPECT_EQ(mental->m_dwDamageTypeUid, 40u);

  // A row without words: the element starts with zero mode and mana values and no casters.
  TreePtr group = Build("#10201 0");
  auto* multi = dynamic_cast<CSpellAction_MultiCaster*>(AsChain(group.get())->GetElementAt(0));
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->m_bMode, 0);
  EXPECT_EQ(multi->m_fStartMana, 0.0f);
  EXPECT_EQ(multi->m_fSustainMana, 0.0f);
  EXPECT_TRUE(multi->m_Casters.empty());
}

}  // namespace composite_tables_test
