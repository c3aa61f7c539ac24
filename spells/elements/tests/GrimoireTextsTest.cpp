// The definition texts of the grimoire trial's spells (as the sample game
// data writes them) build the elements their effects need, and each text
// cut short or given a word of the wrong kind is refused with the
// definition error's code and a text that names the element and the
// parameter.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors/XxxException.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/actions/ActionFactory.h"

namespace grimoire_texts_test {

struct TreeDeleter {
  void operator()(_TgActElement* e) const {
    if (e != nullptr) e->Delete();
  }
};
using TreePtr = std::unique_ptr<_TgActElement, TreeDeleter>;

// Every class of the tree in pre-order (chains included), as one line.
std::string ClassesOf(_TgActElement* tree) {
  std::vector<_TgActElement*> buffer(64, nullptr);
  SActionElementList list;
  list.ppElements = buffer.data();
  list.iCapacity = static_cast<int>(buffer.size());
  tree->AddToList(&list);
  std::string out;
  for (int i = 0; i < list.iCount; ++i) {
    const std::string name = list.ppElements[i]->GetClassName();
    if (name == "_TgActionChain") continue;
    if (!out.empty()) out += ' ';
    out += name;
  }
  return out;
}

struct SSpellText {
  const char* spell;
  const char* text;     // the weapon's target action in the sample data
  const char* classes;  // what it builds, chains left out, in pre-order
  const char* bad;      // the text spoiled
  const char* refusal;  // the start of the refusal's text
};

constexpr SSpellText kSpells[] = {
    {"Marked Bolt", "#1000000 2 #30001 3 {401,0} 5 {1007,10} #30002 3 {402,1} 4 {9999,0}",
     "_TAE_StandardHpModify _TAE_StandardHpModify", "#1000000 2 #30001 2 {401,0} 5 #30002 3 {402,1} 4 {9999,0}",
     "element 30001 at character 11 needs 3 parameters but has 2"},
    {"Tempest Hex", "#1000000 2 #10093 5 3 12 1000 3000 {401,0} #10111 4 3 {401,0} #10043 1 2 2",
     "_TAE_AncientTempest() _TAE_StandardHpModify CSpellGasForm CSpellAction_HpChange",
     "#1000000 2 #10093 5 3 12 1000 3000 {401,0} #10111 4 3 {401,0} 2 2",
     "element 10111 at character 43: parameter 3: a word where an element is needed"},
    {"Ogre Smash", "#10030 3 -60 60 0", "_TAE_OgreBummHit", "#10030 2 -60 60",
     "element 10030 at character 0 needs 3 parameters but has 2"},
    {"Call to Arms", "#10236 2 {12,4} 0", "CSpellAction_AttackMe", "#10236 1 {12,4}",
     "element 10236 at character 0 needs 2 parameters but has 1"},
    {"Vigor", "#10098 1 {1302,92}", "CSpell_SettleItem", "#10098 1 #10043 1 2",
     "element 10098 at character 0: parameter 1: an element where a word is needed"},
    {"Renew Seal", "#10109 1 {1322,112}", "CSpell_SettleItem", "#10109 0",
     "element 10109 at character 0 needs 1 parameters but has 0"},
    {"Break Seal", "#10115 3 {1322,112} 1 1", "CSpell_SettleItem", "#10115 2 {1322,112} 1",
     "element 10115 at character 0 needs 3 parameters but has 2"},
    {"Glow", "#10114 1 {\"Glow\"}", "CSpell_SettleEffect", "#10114 0",
     "element 10114 at character 0 needs 1 parameters but has 0"},
    {"Vortex", "#10011 0", "_TAE_ManaWortexRay1", "#10011 1",
     "action definition: the text ends before child 1 of 1 of element 10011 (at character 8)"},
    {"Builder Help", "#10012 0", "_TAE_ECall_BuilderImpSummonAction", "#10012",
     "action definition: element 10012 has no child count (at character 0)"},
    {"Bless", "#1000000 3 #10055 0 #10203 1 10 #10104 1 5",
     "_TAE_Bless CSpellAction_Scavenge CSpellEntity CSpellAction_Scavenge", "#1000000 3 #10055 0 #10203 0 #10104 1 5",
     "element 10203 at character 20 needs 1 parameters but has 0"},
    {"Sight Post", "#10227 2 {1318,108} {1318,108}", "CSpellAction_VerticalSight", "#10227 1 {1318,108}",
     "element 10227 at character 0 needs 2 parameters but has 1"},
    {"Trapdoor", "#10098 1 {1307,97}", "CSpell_SettleItem", "#10098 0",
     "element 10098 at character 0 needs 1 parameters but has 0"},
    {"Brutal Tempest", "#10230 2 {1320,110} {1321,111}", "CSpellAction_BrutalTempest",
     "#10230 2 {1320,110} #10011 0", "element 10230 at character 0: parameter 2: an element where a word is needed"},
    {"Launch", "#10232 1 1", "CSpellAction_LaunchSuperWeapon", "#10232 0",
     "element 10232 at character 0 needs 1 parameters but has 0"},
    {"Beacon", "#10235 2 {1319,109} 0", "CSpellAction_BeaconDimensionGate", "#10235 1 {1319,109}",
     "element 10235 at character 0 needs 2 parameters but has 1"},
};

TEST(GrimoireTexts, EachSpellBuildsTheElementsOfItsEffect) {
  for (const SSpellText& s : kSpells) {
    SCOPED_TRACE(s.spell);
    CActionTreeBuilder builder;
    TreePtr tree(builder.BuildFromText(s.text));
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(ClassesOf(tree.get()), s.classes);
  }
}

TEST(GrimoireTexts, ASpoiledTextIsRefusedWithTheDefinitionCodeAndBuildsNothing) {
  for (const SSpellText& s : kSpells) {
    SCOPED_TRACE(s.spell);
    CActionTreeBuilder builder;
    DWORD code = 0;
    std::string text;
    _TgActElement* tree = nullptr;
    try {
      tree = builder.BuildFromText(s.bad);
    } catch (CXxxException& e) {
      code = e.GetCode();
      text = e.GetText();
    }
    EXPECT_EQ(tree, nullptr);
    if (tree != nullptr) tree->Delete();
    EXPECT_EQ(code, 0x80048811u);
    EXPECT_EQ(text.rfind(s.refusal, 0), 0u) << text;
    // The builder is whole again: the good text builds after the refusal.
    TreePtr again(builder.BuildFromText(s.text));
    EXPECT_NE(again, nullptr);
  }
}

}  // namespace grimoire_texts_test
