// The standard research, the spell bases and the deep copy of a spell
// action's body.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/objects/VirtualClassType.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "spells/context/SpellBases.h"
#include "world/attributes/control/ActionChain.h"
#include "world/attributes/production/Research.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityTypes.h"

namespace {

// Records what the standard research hands on.
class CTestStandardResearch : public CStandardResearch {
 public:
  explicit CTestStandardResearch(const SEntityTypeRef& type) : CStandardResearch(type) {}
  CTestStandardResearch(const CTestStandardResearch&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CTestStandardResearch, "_TgActElement")
  void ApplyToEntity(SEntity* entity) override { entities.push_back(entity); }
  void ApplyToType(SEntityType* type) override { types.push_back(type); }
  // Both lists grow in call order and are not cleared between runs, so a second Execute on the
  // same object would append to the first run's records. A test that runs the research for another
  // player therefore makes a new object.
  std::vector<SEntity*> entities;
  std::vector<SEntityType*> types;
};

// A spell action that owns two element trees and one visual set.
class CTestOwningSpellAction : public CSpellAction {
 public:
  CTestOwningSpellAction() = default;
  // The member-by-member copy takes over the raw element pointers, so a fresh copy and its source
  // hold the same trees. Until CopyElementBody has put clones in their place, destroying both
  // would delete each tree twice.
  CTestOwningSpellAction(const CTestOwningSpellAction&) = default;
  ~CTestOwningSpellAction() override {
    for (_TgActElement* element : m_apElements)
      if (element != nullptr) element->Delete();
  }
  XXX_DECLARE_VIRTUAL_STRUCT(CTestOwningSpellAction, "_TgActElement")
  _TgActElement** GetElementParam(int index) override { return &m_apElements[index]; }
  // The index is ignored because there is one visual set; a second one would need an array, as the
  // elements have.
  SVisualSet* GetVisualSetParam(int index) override { return &m_VisualSet; }
  // The size must match the element count passed to CopyElementBody. GetElementParam does not
  // check its index, so only 0 and 1 are valid.
  _TgActElement* m_apElements[2] = {nullptr, nullptr};
  SVisualSet m_VisualSet;
  float m_fValue = 0.0f;
};

// The players' own type tables go after the world that points at them.
struct ResearchPlayerTypesGuard {
  ~ResearchPlayerTypesGuard() { ReleasePlayerEntityTypes(); }
};

class ResearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The per-player type records are set up before the first spawn, since the world points at
    // them.
    InitPlayerEntityTypes();
    builder = w.Spawn(TT_BUILDING, 10, 10, 1);
    mine1 = w.Spawn(TT_SOLDIER, 4, 4, 1);
    theirs = w.Spawn(TT_SOLDIER, 6, 4, 2);
    w.Spawn(TT_ARCHER, 8, 4, 1);  // another type
    mine2 = w.Spawn(TT_SOLDIER, 12, 4, 1);
    mine2->DeadTime = 66;  // dead records count too
  }

  // Builds a context in which the caster is its own target; fields not set here stay zero. The
  // caster decides whose entities a research reaches, so passing another player's building
  // switches sides.
  SActionContext ContextOf(SEntity* caster) {
    SActionContext context{};
    context.dwCaster = ActionEntityHandle(caster);
    context.dwTarget = context.dwCaster;
    context.dwKind = 1;
    context.dwMode = 1;
    return context;
  }

  // Must stay declared before w: members are destroyed in reverse order, so the world goes first
  // and the type tables after it.
  ResearchPlayerTypesGuard guard;
  CAttributeTestWorld w;
  SEntity* builder = nullptr;
  SEntity* mine1 = nullptr;
  SEntity* mine2 = nullptr;
  SEntity* theirs = nullptr;
};

TEST_F(ResearchTest, OnlyTheResearchingPlayersEntitiesAndTypeRecordArePassedOn) {
  CTestStandardResearch research(SEntityTypeRef{TT_SOLDIER, TestTypeUniqueId(TT_SOLDIER)});
  SActionContext context = ContextOf(builder);
  research.Execute(&context);
  // The comparison is also one of order: mine1 was spawned before mine2. Of the five spawned
  // entities, the building and the archer fail on type and theirs fails on owner, which leaves
  // two.
  EXPECT_EQ(research.entities, (std::vector<SEntity*>{mine1, mine2}));
  ASSERT_EQ(research.types.size(), 1u);
  EXPECT_EQ(research.types[0], GetPlayerEntityType(TT_SOLDIER, 1));
  // The change must reach player 1's own record and not the shared one, or the other players'
  // soldiers would be researched too.
  EXPECT_NE(research.types[0], GetEntityType(TT_SOLDIER));
  EXPECT_EQ(research.types[0]->ucOwner, 1);
  // The same research run by player 2's building.
  CTestStandardResearch other(SEntityTypeRef{TT_SOLDIER, TestTypeUniqueId(TT_SOLDIER)});
  SActionContext theirContext = ContextOf(w.Spawn(TT_BUILDING, 20, 20, 2));
  other.Execute(&theirContext);
  EXPECT_EQ(other.entities, (std::vector<SEntity*>{theirs}));
  ASSERT_EQ(other.types.size(), 1u);
  EXPECT_EQ(other.types[0], GetPlayerEntityType(TT_SOLDIER, 2));
}

TEST_F(ResearchTest, UniqueIdZeroOrNoCasterTouchesNothing) {
  // The type index is a valid one, so the zero unique id alone has to stop the research.
  CTestStandardResearch none(SEntityTypeRef{TT_SOLDIER, 0});
  SActionContext context = ContextOf(builder);
  none.Execute(&context);
  EXPECT_TRUE(none.entities.empty());
  EXPECT_TRUE(none.types.empty());
  // Here the type reference is complete, so only the zeroed context, with no caster handle, can be
  // the reason that nothing is recorded.
  CTestStandardResearch noCaster(SEntityTypeRef{TT_SOLDIER, TestTypeUniqueId(TT_SOLDIER)});
  SActionContext empty{};
  noCaster.Execute(&empty);
  EXPECT_TRUE(noCaster.entities.empty());
  EXPECT_TRUE(noCaster.types.empty());
}

TEST_F(ResearchTest, AResearchRunsThroughTheRunnerAndIsFoundByName) {
  _TgActionChain tree;
  auto* research = NewTestElement<CTestStandardResearch>(SEntityTypeRef{TT_SOLDIER, TestTypeUniqueId(TT_SOLDIER)});
  tree.AddElement(research);
  tree.AddElement(NewTestElement<CResearch_StandardFinish>());
  SActionChainResult result;
  RunActionChain(&result, builder, builder, 1, &tree, 1, 0, 0, 0, 0, nullptr, nullptr);
  // The two are mine1 and mine2, the same result as calling Execute directly.
  EXPECT_EQ(research->entities.size(), 2u);
  EXPECT_EQ(result.fA, 0.0f);
  // The qualified call bypasses virtual dispatch, so the lookup of _TgActElement itself is tested.
  // Index 1 is the finish element, added second.
  EXPECT_NE(tree.GetElementAt(1)->_TgActElement::FindByName("CResearch_StandardFinish"), nullptr);
  // The test subclass still answers the name of the class it derives from.
  EXPECT_STREQ(research->GetClassName(), "CStandardResearch");
}

TEST(SpellBasesTest, BareBasesChangeNothingAndAnswerTheirNames) {
  CSpell spell;
  CSpellAction action;
  CResearch research;
  SActionContext context{};
  // Nonzero values make a base that resets the context show up; in an all-zero context a reset
  // would go unnoticed.
  context.fTotalA = 2.0f;
  context.dwResultFlags = 0x4;
  const SActionContext before = context;
  spell.Execute(&context);
  action.Execute(&context);
  research.Execute(&context);
  EXPECT_EQ(std::memcmp(&context, &before, sizeof context), 0);
  EXPECT_FALSE(spell.CanApply(nullptr, nullptr));
  EXPECT_TRUE(action.CanApply(nullptr, nullptr));
  EXPECT_STREQ(spell.GetClassName(), "CSpell");
  EXPECT_STREQ(action.GetClassName(), "CSpellAction");
  EXPECT_STREQ(research.GetClassName(), "CResearch");
  // The accessors of a spell without parameters answer a writable place of
  // nobody's.
  _TgActElement** place = spell.GetElementParam(0);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(*place, nullptr);
  EXPECT_NE(action.GetVisualSetParam(0), nullptr);
  EXPECT_NE(spell.GetTextParam(0), nullptr);
}

TEST(SpellBasesTest, ASpellActionSavesItsClassAndLoadsAgain) {
  CSpellAction action;
  CXxxDArrayBase array;
  CXxxMemStream out(CXxxMemStream::kModeWrite, &array);
  action.Serialize(out);
  // The later load reads exactly these bytes, so a wrong size ends the test here.
  ASSERT_EQ(array.count, 4u);
  CXxxMemStream in;
  in.Open(CXxxMemStream::kModeReadCreate, array.count, array.items);
  _VirtualStruct* loaded = CVirtualClassType::LoadObjectStrict(in);
  ASSERT_NE(loaded, nullptr);
  EXPECT_STREQ(loaded->GetClassName(), "CSpellAction");
  // The name alone would not prove the type of the object made, so the cast checks that as well.
  EXPECT_NE(dynamic_cast<CSpellAction*>(loaded), nullptr);
  loaded->Delete();
}

TEST(CopyElementBodyTest, ElementTreesAreClonedAndEmptyOnesStayEmpty) {
  CTestOwningSpellAction source;
  // Only slot 0 is filled; slot 1 stays null to cover the empty case.
  source.m_apElements[0] = NewTestElement<CTestResultElement>("owned", 1.0f, 0.0f, 0, 0);
  source.m_VisualSet.dwFlags = 2;
  source.m_VisualSet.ResizeItems(2, false);
  source.m_fValue = 3.5f;
  auto* copy = static_cast<CTestOwningSpellAction*>(source.Clone());
  // The counts are two element slots and one visual set, as the class holds them.
  CopyElementBody(source, *copy, 2, 1);
  EXPECT_EQ(copy->m_fValue, 3.5f);
  ASSERT_NE(copy->m_apElements[0], nullptr);
  // Different pointers with an equal name, checked next, show a clone instead of a shared tree.
  EXPECT_NE(copy->m_apElements[0], source.m_apElements[0]);
  EXPECT_EQ(static_cast<CTestResultElement*>(copy->m_apElements[0])->m_strName, "owned");
  EXPECT_EQ(copy->m_apElements[1], nullptr);
  EXPECT_EQ(copy->m_VisualSet.dwFlags, 2u);
  EXPECT_EQ(copy->m_VisualSet.GetCount(), 2);
  // Each owns its own trees: both can go.
  copy->Delete();
}

}  // namespace
