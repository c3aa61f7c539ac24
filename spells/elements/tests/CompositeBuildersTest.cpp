// What the general, condition and damage-with-source element ids build from
// definition texts, and the saved form of the two killing elements.
#include <gtest/gtest.h>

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
#include "spells/context/ActionContext.h"
#include "spells/elements/CallElements.h"
#include "spells/elements/CompositeBuilders.h"
#include "spells/elements/Conditions.h"
#include "spells/elements/ItemElements.h"
#include "spells/researches/Researches.h"
#include "spells/damage/StandardHpModify.h"

namespace composite_builders_test {

// Ends a tree through the elements' own Delete() and not through the delete operator.
// std::unique_ptr skips its deleter for a null pointer, so a TreePtr holding null, which is what
// the ids that yield nothing give, ends without a call.
struct TreeDeleter {
  void operator()(_TgActElement* e) const {
    if (e != nullptr) e->Delete();
  }
};
using TreePtr = std::unique_ptr<_TgActElement, TreeDeleter>;

// The builder is a local that is gone when Build returns, while the tree lives on in the TreePtr,
// which owns it alone. The result may be null, so callers assert before they look inside.
TreePtr Build(const std::string& text) {
  CActionTreeBuilder builder;
  return TreePtr(builder.BuildFromText(text.c_str()));
}

// Answers null both for null input and for an element that is no chain, so the helpers below can
// pass on whatever a lookup gave them.
_TgActionChain* AsChain(_TgActElement* e) { return dynamic_cast<_TgActionChain*>(e); }

// The class names of a chain's children, in order.
std::vector<std::string> Classes(_TgActElement* e) {
  // Looks one level deep: a nested chain shows up as "_TgActionChain" and its children are not
  // listed. Null or a non-chain gives an empty list, so a comparison with expected names fails
  // instead of crashing.
  std::vector<std::string> out;
  if (_TgActionChain* chain = AsChain(e))
    for (int i = 0; i < chain->GetCount(); ++i) out.push_back(chain->GetElementAt(i)->GetClassName());
  return out;
}

// The only child of a chain of one (null otherwise).
_TgActElement* Only(_TgActElement* e) {
  // Since null goes in and comes out, calls can be nested: Only(Only(x)) peels two wrapping chains
  // and ends in null if either of them has zero or several children.
  _TgActionChain* chain = AsChain(e);
  return chain != nullptr && chain->GetCount() == 1 ? chain->GetElementAt(0) : nullptr;
}

TEST(CompositeBuilders, ARequirementTextBuildsTheConditionPairWithTheCountProgram) {
  // A node is "#id count" followed by that many parameters, and a nested node counts as one
  // parameter however many words it has. So "#10064 2" owns the whole of "#10066 2 {37,5} 3" and
  // the whole of "#10067 1 {37,5}".
  TreePtr tree = Build("#1000000 1 #10064 2 #10066 2 {37,5} 3 #10067 1 {37,5}");
  ASSERT_NE(tree, nullptr);
  // The inner Only peels the chain of 1000000 and the outer one the chain that 10064 puts around
  // its pair.
  auto* pair = dynamic_cast<_TAE_CompareCondition*>(Only(Only(tree.get())));
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->dwCombination, kCombineAnd);
  // The order matters as much as the names: later elements read the items that earlier ones
  // stored, as the checks on items 8 and 12 below show.
  const std::vector<std::string> program = {"_TAE_StItem_VsItem",  "_TAE_pPlayerByIx",    "_TAE_StItem_VsItem",
                                            "_TAE_StpItem_VsItem", "_TAE_StpItem_VsItem", "_TAE_CC_Value_Direct"};
  EXPECT_EQ(Classes(pair->pLeft), program);
  _TgActionChain* left = AsChain(pair->pLeft);
  ASSERT_NE(left, nullptr);
  auto* caster = static_cast<_TAE_StItem_VsItem*>(left->GetElementAt(0));
  EXPECT_EQ(caster->dwItem, 8u);
  EXPECT_EQ(caster->dwSource, 4u);
  auto* player = static_cast<_TAE_pPlayerByIx*>(left->GetElementAt(1));
  // The first element has 8 as its item. The player lookup names 8 with the indirect flag, so it
  // takes the content of that item and not player number 8.
  EXPECT_EQ(player->dwPlayer, 8u | kActionItemIndirect);
  EXPECT_EQ(static_cast<_TAE_StItem_VsItem*>(left->GetElementAt(2))->iAddend, static_cast<LONG>(kPlayerViewDataOffset));
  EXPECT_EQ(static_cast<_TAE_StpItem_VsItem*>(left->GetElementAt(3))->iAddend,
            static_cast<LONG>(kPlayerDataCountsOffset));
  // Type index 5 (the second number), count 0: 30 x 5 bytes in.
  EXPECT_EQ(static_cast<_TAE_StpItem_VsItem*>(left->GetElementAt(4))->iAddend, 150);
  // The last element ends the program: it compares what item 12 holds, again by the indirect flag,
  // and has 80 as its result item.
  auto* compare = static_cast<_TAE_CC_Value_Direct*>(left->GetElementAt(5));
  EXPECT_EQ(compare->dwComparison, kCompareGreaterOrEqual);
  EXPECT_EQ(compare->dwLeft, 12u | kActionItemIndirect);
  EXPECT_EQ(compare->dwResult, 80u);
  EXPECT_EQ(compare->dwKind, kValueKindWord);
  ASSERT_NE(dynamic_cast<_VWORD*>(compare->pValue), nullptr);
  // The 3 is the last word of "#10066 2 {37,5} 3". With the greater-or-equal comparison the
  // condition asks for at least three.
  EXPECT_EQ(static_cast<_VWORD*>(compare->pValue)->tValue, 3);
  // 10067: the owned-type condition over the counters, type {5, 37}.
  auto* right = dynamic_cast<CConditionHasEntity*>(Only(pair->pRight));
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->bSearchLive, 0);
  EXPECT_EQ(right->bBuiltOnly, 0);
  // The text gives the unique id first and the index second, so {37,5} ends up as dwValue 5 and
  // dwUniqueId 37.
  EXPECT_EQ(right->Type.dwValue, 5u);
  EXPECT_EQ(right->Type.dwUniqueId, 37u);
  // 10065 joins with or, 10063 with its own number.
  TreePtr orTree = Build("#10065 2 #10058 0 #10058 0");
  auto* orPair = dynamic_cast<_TAE_CompareCondition*>(Only(orTree.get()));
  ASSERT_NE(orPair, nullptr);
  EXPECT_EQ(orPair->dwCombination, kCombineOr);
  // Three parameters: two condition nodes without words of their own, then the integer 12, which
  // becomes the combination unchanged.
  TreePtr general = Build("#10063 3 #10058 0 #10058 0 12");
  EXPECT_EQ(static_cast<_TAE_CompareCondition*>(Only(general.get()))->dwCombination, 12u);
}

TEST(CompositeBuilders, KeysWithTheEmptyIdAreEmptyWhateverTheirIndex) {
  // 9999 empties the whole key, so the index 5 beside it is dropped. A missing index reads as 0
  // and keeps the id 37. A word without braces, or braces with nothing before the comma, gives an
  // empty key.
  struct Case {
    const char* word;
    DWORD index;
    DWORD uniqueId;
  } cases[] = {{"{9999,5}", 0, 0}, {"{37,5}", 5, 37}, {"{37}", 0, 37}, {"x", 0, 0}, {"{,5}", 0, 0}};
  for (const Case& c : cases) {
    // 10034 takes a single reference and keeps both halves in its element, which makes the result
    // of the key parser directly visible.
    TreePtr tree = Build(std::string("#10034 1 ") + c.word);
    auto* morph = dynamic_cast<_TAE_ECall_MorphToType*>(Only(tree.get()));
    // An empty key does not stop the build: the morph element is made for all five words and just
    // carries zeros.
    ASSERT_NE(morph, nullptr) << c.word;
    EXPECT_EQ(morph->dwIndex, c.index) << c.word;
    EXPECT_EQ(morph->dwUniqueId, c.uniqueId) << c.word;
  }
}

TEST(CompositeBuilders, HitPointRowsSetTheirAmountsModesAndHitVisuals) {
  // The visual key is split over two fields: {77,9} puts its index 9 in the visual type and its
  // unique id 77 in the show field. With {9999,9} both are 0. 30001 and 30002 take the same words
  // and differ in the mode, 2 against 1.
  struct Case {
    const char* text;
    float minimum;
    float maximum;
    BYTE mode;
    DWORD visualType;
    DWORD showVisual;
  } cases[] = {
      {"#10001 2 {1,3} 7.5", 7.5f, 7.5f, 1, 0, 0},
      // A range: its own minimum and maximum; the last three words are
      // read and left unused.
      {"#10002 6 {1,3} 4.5 12 8 3 2", 4.5f, 12.0f, 1, 0, 0},
      {"#10044 2 {1,2} 4", 4.0f, 4.0f, 2, 0, 0},
      {"#30001 3 {1,2} 6 {77,9}", 6.0f, 6.0f, 2, 9, 77},
      {"#30002 3 {1,2} 6 {77,9}", 6.0f, 6.0f, 1, 9, 77},
      {"#30002 3 {1,2} 6 {9999,9}", 6.0f, 6.0f, 1, 0, 0},
  };
  for (const Case& c : cases) {
    TreePtr tree = Build(c.text);
    auto* hp = dynamic_cast<_TAE_StandardHpModify*>(Only(tree.get()));
    ASSERT_NE(hp, nullptr) << c.text;
    // The amounts are compared exactly. That works because 7.5, 4.5, 12, 4 and 6 have exact float
    // forms; a new case with 0.1 would have to be written as 0.1f.
    EXPECT_EQ(hp->m_fMin, c.minimum) << c.text;
    EXPECT_EQ(hp->m_fMax, c.maximum) << c.text;
    EXPECT_EQ(hp->m_bMode, c.mode) << c.text;
    EXPECT_EQ(hp->m_dwHitVisualType, c.visualType) << c.text;
    EXPECT_EQ(hp->m_dwShowHitVisual, c.showVisual) << c.text;
  }
}

TEST(CompositeBuilders, IdsThatYieldNothingStillReadTheirParametersSoTheSiblingParses) {
  // The rows cover integers, floats, references and a text triple, so that each kind of word is
  // read by some row that builds nothing.
  const char* nothing[] = {
      "#10017 5 1 2 1.5 2.5 3.5",
      "#10018 5 1 2 1.5 2.5 3.5",
      "#10036 2 1 2",
      "#10037 2 1 2",
      "#10049 3 {1,2} 3 1.5",
      "#10051 7 {1,2} 1.5 2.5 3.5 4 5 6",
      "#10060 0",
      "#10062 0",
      "#10081 2 1.5 2",
      "#10082 2 1.5 2",
      "#10083 1 4",
      "#30000 3 {1,2} 1.5 {\"text\",4,\"key\"}",
  };
  for (const char* node : nothing) {
    // On its own such an id gives null and not an empty chain, which is a different answer.
    TreePtr alone = Build(node);
    EXPECT_EQ(alone, nullptr) << node;
    // The sibling shows whether the words were used up. "#10017 5 1 2 1.5 2.5 3.5" must take all
    // five words after its count, or the parser would not stand at "#10038" when it looks for the
    // second child.
    TreePtr tree = Build(std::string("#1000000 2 ") + node + " #10038 0");
    ASSERT_NE(tree, nullptr) << node;
    // Only() also proves that the null result left no slot behind: of the two children in the text
    // just the chain with the kill element remains.
    EXPECT_EQ(Classes(Only(tree.get())), std::vector<std::string>{"_TAE_KillEntity"}) << node;
  }
}

TEST(CompositeBuilders, NestedAndOptionalChildrenGiveTheRowsShapes) {
  // 10007: a chain whose only child is a chain.
  TreePtr rain = Build("#10007 0");
  // Only() takes the inner element out and AsChain shows that this is itself a chain; a row giving
  // one flat chain would fail here.
  EXPECT_NE(AsChain(Only(rain.get())), nullptr);
  // 10070 with a nested p3 that yields nothing: exactly two children.
  TreePtr finish = Build("#10070 4 {1,1} {2,2} {3,3} #10060 0");
  // The research element lies directly in the chain, while the second child has a chain of its own
  // around it.
  EXPECT_EQ(Classes(finish.get()), (std::vector<std::string>{"CResearch_StandardFinish", "_TgActionChain"}));
  TreePtr withExtra = Build("#10070 4 {1,1} {2,2} {3,3} #10038 0");
  // The same text with a third parameter that does build something: its chain is appended, making
  // three children.
  EXPECT_EQ(AsChain(withExtra.get())->GetCount(), 3);
  // 10059: the run on every entity and the type application.
  _TgActElement* produce = AsChain(finish.get())->GetElementAt(1);
  ASSERT_EQ(AsChain(produce)->GetCount(), 2);
  EXPECT_EQ(Classes(AsChain(produce)->GetElementAt(0)), std::vector<std::string>{"_TAE_ECall_ERA_OnAPEByT"});
  // This nine-element program is the type application. Row 10076 at the end of this test gives the
  // same number of elements without a chain around them.
  EXPECT_EQ(Classes(AsChain(produce)->GetElementAt(1)).size(), 9u);
  // 10071: two children, or three with the upgrade level (20020's chain)
  // first.
  TreePtr plain = Build("#10071 5 {4,6} 1 2.5 3.5 0");
  EXPECT_EQ(AsChain(plain.get())->GetCount(), 2);
  TreePtr level = Build("#10071 5 {4,6} 1 2.5 3.5 1");
  ASSERT_EQ(AsChain(level.get())->GetCount(), 3);
  // The upgrade element comes in its own chain of one, so the first child has to be unwrapped
  // before the cast.
  _TgActElement* first = Only(AsChain(level.get())->GetElementAt(0));
  ASSERT_NE(first, nullptr);
  auto* upgrade = dynamic_cast<CResearch_IncreaseUpgradeLevel*>(first);
  ASSERT_NE(upgrade, nullptr);
  EXPECT_EQ(upgrade->m_dwMode, 1u);
  EXPECT_EQ(upgrade->GetTypeUniqueId(), 4u);
  // 10072 with p2 300 uses the low byte: 44.0.
  TreePtr bytes = Build("#10072 3 {4,6} 1 300");
  auto* onEntities = dynamic_cast<_TAE_ECall_ERA_OnAPEByT*>(Only(AsChain(bytes.get())->GetElementAt(0)));
  ASSERT_NE(onEntities, nullptr);
  // From {4,6} the index 6 picks the type whose entities are visited.
  EXPECT_EQ(onEntities->dwTypeIndex, 6u);
  auto* research = dynamic_cast<CResearch_ModifyWeaponStandardDamage*>(Only(onEntities->pElement));
  ASSERT_NE(research, nullptr);
  EXPECT_EQ(research->m_iWeapon, 1);
  // 300 is 256 + 44, so the low byte is 44, and that byte is then stored as a float.
  EXPECT_EQ(research->m_fRange, 44.0f);
  EXPECT_EQ(research->m_fA, 0.0f);
  // 10076 answers the type application itself.
  TreePtr armour = Build("#10076 3 {4,6} {0,2} 1.5");
  EXPECT_EQ(Classes(armour.get()).size(), 9u);
  EXPECT_EQ(Classes(armour.get()).back(), "_TAE_ExecAction_ECall");
}

TEST(CompositeBuilders, AreaRowsPassTheirValuesInTheFieldOrder) {
  // The text order is element, minimum, maximum, layer mask, filter, front flag, while the fields
  // here put the filter before the mask. In the second row 7, 4 and 0 all differ, so a swap of any
  // two would show. 10013 and 10056 take the same four parameters; the row itself decides the
  // front flag.
  struct Case {
    const char* text;
    float minimum;
    float maximum;
    DWORD filter;
    BYTE layerMask;
    BYTE frontOnly;
  } cases[] = {
      {"#10052 6 #10038 0 0.5 3 7 1 1", 0.5f, 3.0f, 1, 7, 1},
      {"#10052 6 #10038 0 0.5 3 7 4 0", 0.5f, 3.0f, 4, 7, 0},
      {"#10013 4 #10038 0 1 2 3", 1.0f, 2.0f, 0, 3, 0},
      {"#10056 4 #10038 0 1 2 3", 1.0f, 2.0f, 0, 3, 1},
  };
  for (const Case& c : cases) {
    TreePtr tree = Build(c.text);
    auto* area = dynamic_cast<_TAE_MPCall_ExecECallActionInArea*>(Only(tree.get()));
    ASSERT_NE(area, nullptr) << c.text;
    EXPECT_EQ(area->fMinDistance, c.minimum) << c.text;
    EXPECT_EQ(area->fMaxDistance, c.maximum) << c.text;
    EXPECT_EQ(area->dwFilter, c.filter) << c.text;
    EXPECT_EQ(area->bLayerMask, c.layerMask) << c.text;
    EXPECT_EQ(area->bFrontOnly, c.frontOnly) << c.text;
    // The area element holds the chain built from "#10038 0", not the bare kill element.
    EXPECT_EQ(Classes(area->pElement), std::vector<std::string>{"_TAE_KillEntity"}) << c.text;
  }
}

TEST(CompositeBuilders, TheKillingElementsSaveSixteenBytesAndComeBackWithTheirVictim) {
  TreePtr kill = Build("#10038 0");
  TreePtr eradicate = Build("#10039 0");
  // The kind is kept on the chain around the element, not in the element, so it is read before
  // Only() unwraps it.
  EXPECT_EQ(AsChain(kill.get())->dwChainKind, 0u);
  EXPECT_EQ(AsChain(eradicate.get())->dwChainKind, 2u);
  // With neither of its two pointers given, the kill element refuses and the eradicating one
  // agrees.
  EXPECT_FALSE(Only(kill.get())->CanApply(nullptr, nullptr));
  EXPECT_TRUE(Only(eradicate.get())->CanApply(nullptr, nullptr));
  // These pointers are borrowed from the two trees above, which stay the owners through the loop.
  for (_TgActElement* element : {Only(kill.get()), Only(eradicate.get())}) {
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    element->Serialize(writer);
    // Four bytes of class id come before the record. With a record of 16 bytes that makes 20: id
    // at 0, base at 4 to 15, victim at 16 to 19.
    ASSERT_EQ(array.count, 4 + kKillEntityRecordSize) << element->GetClassName();
    std::vector<BYTE> bytes(static_cast<const BYTE*>(array.GetItems()),
                            static_cast<const BYTE*>(array.GetItems()) + array.count);
    // A hand-made victim operand 0x0C after the 12 zero base bytes.
    bytes[16] = 0x0C;
    CXxxMemStream reader;
    reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    // LoadObject picks the class from the leading id, so the same code loads both elements.
    TreePtr loaded(static_cast<_TgActElement*>(CVirtualClassType::LoadObject(reader)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetClassName(), element->GetClassName());
    // Each class declares its own dwVictim, so the loaded class has to be known before the field
    // can be read.
    const DWORD victim = dynamic_cast<_TAE_KillEntity*>(loaded.get()) != nullptr
                             ? static_cast<_TAE_KillEntity*>(loaded.get())->dwVictim
                             : static_cast<_TAE_EradicateEntity*>(loaded.get())->dwVictim;
    EXPECT_EQ(victim, 0x0Cu);
    // Nothing left over means that loading takes exactly as many bytes as saving wrote.
    EXPECT_EQ(reader.GetRemaining(), 0u);
    // One byte short of the record.
    bytes.pop_back();
    CXxxMemStream cut;
    cut.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    // Stays 0 if nothing is thrown, so a load that accepts the 19 bytes fails the comparison
    // below.
    DWORD code = 0;
    try {
      CVirtualClassType::LoadObject(cut);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, XXX_E_STREAMREAD) << element->GetClassName();
  }
}

TEST(CompositeBuilders, UnregisteredElementsSaveAsInertElements) {
  // Built alone, 10066 gives the chain with the six-element count program directly.
  TreePtr tree = Build("#10066 2 {37,5} 3");
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  _TgActElement* root = tree.get();
  // The function takes the address of the pointer because it serves both ways: a writing stream
  // saves what the pointer names, a reading one fills it in.
  SerializeTgActionChainPtr(&root, writer);
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(array.count),
              const_cast<BYTE*>(static_cast<const BYTE*>(array.GetItems())));
  _TgActElement* loaded = nullptr;
  SerializeTgActionChainPtr(&loaded, reader);
  // Takes ownership before the assertion, so that an early return still frees the loaded chain.
  TreePtr owner(loaded);
  ASSERT_NE(loaded, nullptr);
  // The number of children survives and their classes do not: six elements come back, each as the
  // base class.
  EXPECT_EQ(Classes(loaded), std::vector<std::string>(6, "_TgActElement"));
}

TEST(CompositeBuilders, BuiltTreesCloneDeeply) {
  // Nesting decides who owns the last words: 10035 takes {0,1}, 1 and 2.5, so the closing "0 0"
  // are the fourth and fifth parameters of 10016.
  TreePtr tree = Build("#1000000 2 #10064 2 #10066 2 {37,5} 3 #10067 1 {37,5} #10016 5 {3,2} 1 #10035 3 {0,1} 1 2.5 0 0");
  TreePtr copy(static_cast<_TgActElement*>(tree->Clone()));
  // Equality goes by content, so it holds although the two trees share no nodes; the pointer check
  // below covers that half.
  EXPECT_TRUE(copy->IsSameAs(*tree));
  auto* original = static_cast<_TAE_CompareCondition*>(Only(AsChain(tree.get())->GetElementAt(0)));
  auto* cloned = static_cast<_TAE_CompareCondition*>(Only(AsChain(copy.get())->GetElementAt(0)));
  // A shared child would be deleted twice, once by each TreePtr.
  EXPECT_NE(original->pLeft, cloned->pLeft);
  EXPECT_EQ(Classes(original->pLeft), Classes(cloned->pLeft));
  // The store at index 4 carries a whole chain as its value. A deep clone has to follow this
  // pointer too, not just the children of chains.
  auto* stored = static_cast<_TAE_StItem_Static*>(AsChain(AsChain(copy.get())->GetElementAt(1))->GetElementAt(4));
  EXPECT_EQ(stored->bMode, 3);
  EXPECT_EQ(Classes(static_cast<_TgActElement*>(stored->pValue)),
            (std::vector<std::string>{"_TAE_StItem_VsItem", "_TAE_StpItem_VsItem", "_TAE_Operate_Value_Direct"}));
}

}  // namespace composite_builders_test
