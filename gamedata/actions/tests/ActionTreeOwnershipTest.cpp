// Action-chain references own their chains: records and shells free them,
// copies clone them, and the entity-type table builds them when it reads
// with a builder.
#include <gtest/gtest.h>

#include "core/errors/ResultCodes.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/tests/ShellTestSupport.h"

namespace {

// An element that counts its living instances, so that a test sees every
// chain (and the clone of every chain) being freed.
class CCountedElement : public _TgActElement {
 public:
  static int s_iLive;

  CCountedElement() { ++s_iLive; }
  // The destructor takes one off for each instance, so copies have to be counted too; otherwise
  // every freed clone would make the count too low.
  CCountedElement(const CCountedElement& other) : _TgActElement(other) { ++s_iLive; }
  ~CCountedElement() override { --s_iLive; }
  // The counts after copying a chain depend on this override, as nothing else can make a counted
  // clone.
  _VirtualStruct* Clone() const override { return XxxNewStruct<CCountedElement>(0, *this); }
};

int CCountedElement::s_iLive = 0;

// Returns a new chain with one counted element, so the live count equals the number of chains. The
// caller must hand the pointer to an owner.
_TgActionChain* CountedChain() {
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  chain->AddElement(XxxNewStruct<CCountedElement>(0));
  return chain;
}

class ActionTreeOwnershipTest : public ::testing::Test {
 protected:
  void SetUp() override { CCountedElement::s_iLive = 0; }
  // Runs after the locals of the test body are gone, so it also checks what their destructors
  // freed.
  void TearDown() override { EXPECT_EQ(CCountedElement::s_iLive, 0) << "a chain was not freed"; }
};

TEST_F(ActionTreeOwnershipTest, ReferenceCopiesCloneAndMovesHandOver) {
  SActionTreeRef ref;
  ref.pChain = CountedChain();
  ref.iIndex = 4;
  {
    // One chain in ref plus its clone in copy gives 2; the clone has its own address but equal
    // content.
    SActionTreeRef copy(ref);
    EXPECT_EQ(CCountedElement::s_iLive, 2);
    EXPECT_NE(copy.pChain, ref.pChain);
    EXPECT_EQ(copy.iIndex, 4);
    EXPECT_TRUE(copy.pChain->IsSameAs(*ref.pChain));

    SActionTreeRef moved(std::move(copy));
    // The move takes the pointer instead of cloning, so the source is left null and the count
    // stays 2.
    EXPECT_EQ(copy.pChain, nullptr);
    EXPECT_EQ(CCountedElement::s_iLive, 2);

    moved = ref;  // the old chain is freed, a new clone taken
    EXPECT_EQ(CCountedElement::s_iLive, 2);
    // The alias makes the next line a self-assignment, which must neither lose the chain nor leave
    // an extra one.
    const SActionTreeRef& same = moved;
    moved = same;
    EXPECT_EQ(CCountedElement::s_iLive, 2);
    moved = SActionTreeRef();
    EXPECT_EQ(moved.pChain, nullptr);
    EXPECT_EQ(CCountedElement::s_iLive, 1);
  }
  ref.ReleaseChain();
  EXPECT_EQ(ref.pChain, nullptr);
  EXPECT_EQ(ref.iIndex, 4) << "releasing the chain keeps its text";
}

TEST_F(ActionTreeOwnershipTest, WeaponCopiesCloneEveryChainAndRecordsFreeTheirs) {
  {
    WeaponShell weapon;
    weapon.Shot.pTgAC_Condition.pChain = CountedChain();
    weapon.Shot.pTgAC_TargetAction.pChain = CountedChain();
    weapon.Shot.bullets.resize(2);
    weapon.Shot.bullets[1].pTgActionChain.pChain = CountedChain();
    {
      WeaponShell copy = weapon;
      // Three chains in weapon and three clones in copy make 6; leaving the inner block frees only
      // the clones, which gives 3 again.
      EXPECT_EQ(CCountedElement::s_iLive, 6);
      EXPECT_NE(copy.Shot.pTgAC_TargetAction.pChain, weapon.Shot.pTgAC_TargetAction.pChain);
      EXPECT_NE(copy.Shot.bullets[1].pTgActionChain.pChain, weapon.Shot.bullets[1].pTgActionChain.pChain);
    }
    EXPECT_EQ(CCountedElement::s_iLive, 3);
  }
  {
    SEntityType type;
    type.pTgActionChain.pChain = CountedChain();
    type.DieShell = std::make_unique<DieShell>();
    type.DieShell->pTgAction.pChain = CountedChain();
    type.AttackShell = std::make_unique<AttackShell>();
    type.AttackShell->levelUps.resize(1);
    type.AttackShell->levelUps[0].pTgAction.pChain = CountedChain();
    std::vector<SEntityType> records;
    records.push_back(std::move(type));
    records.resize(8);  // moving the records keeps one chain each
    // The moved-from type is still in scope here, so a chain that was cloned instead of moved
    // would raise the count above 3.
    EXPECT_EQ(CCountedElement::s_iLive, 3);
  }
}

class ActionTreeReadTest : public ::testing::Test {
 protected:
  SShellFixture f;
  CActionTreeBuilder builder;

  // Reads a section of one type whose action chain has the given text.
  DWORD ReadTypeWithChain(CEntityTypeTable& table, const char* pszText) {
    const std::string data = f.Write(EArchiveForm::kBinary, [&](SShellArchive& ar) {
      IPropertyArchive& a = ar.Ar();
      a.BeginBlock(kEntityTypesSectionId, "EntityTypes");
      a.WriteInt32(1000, "iNumEntityTypes", 1);
      a.BeginBlock(5000, "EntityType");
      a.WriteString(33000, "pTgActionChain", pszText);
      a.EndBlock();
      a.EndBlock();
    });
    // Stays as it is when the first id is not the section's, so a read that never reached the
    // table is not taken for the table's result.
    DWORD result = 0xFFFFFFFFu;
    f.pTypes = &table;
    f.Read(EArchiveForm::kBinary, data, [&](SShellArchive& ar) {
      ar.pBuilder = &builder;
      if (ar.Ar().ReadNextId() == kEntityTypesSectionId) result = table.Read(ar, 0);
    });
    return result;
  }
};

TEST_F(ActionTreeReadTest, ReadingWithABuilderBuildsEachChainAndWrapsSingleElements) {
  struct Case {
    const char* pszText;
    int iElements;
  };
  // The second text is a single element and still gives a chain of 1; the third gives an existing
  // chain without elements, not a null pointer.
  for (const Case& c : {Case{"#1000000 2 #10050 0 #10050 0", 2}, Case{"#10080 1 4", 1}, Case{"#1000000 0", 0}}) {
    CEntityTypeTable table;
    ASSERT_EQ(ReadTypeWithChain(table, c.pszText), XXX_OK) << c.pszText;
    const SActionTreeRef& ref = table.Types()[3].pTgActionChain;
    ASSERT_NE(ref.pChain, nullptr) << c.pszText;
    EXPECT_EQ(ref.pChain->GetCount(), c.iElements) << c.pszText;
    EXPECT_STREQ(table.GetActionChainText(ref.iIndex), c.pszText);
  }
}

TEST_F(ActionTreeReadTest, ARejectedTextGivesAResultCodeAndNoChain) {
  CEntityTypeTable table;
  // This is the two-element text of the test above with its last part cut off. The type must keep
  // neither a chain nor a text index.
  EXPECT_EQ(ReadTypeWithChain(table, "#1000000 2 #10050 0"), XXX_E_BADFORMAT);
  const SActionTreeRef& ref = table.Types()[3].pTgActionChain;
  EXPECT_EQ(ref.pChain, nullptr);
  EXPECT_EQ(ref.iIndex, 0);
}

TEST_F(ActionTreeReadTest, WithoutTheChainFlagNothingIsBuilt) {
  // Set before the read, because the flags decide here: the builder is still handed over, yet the
  // type gets no chain and no text index.
  f.tables.m_dwLoadFlags = kLoadEntityTypes;
  CEntityTypeTable table;
  ASSERT_EQ(ReadTypeWithChain(table, "#1000000 2 #10050 0 #10050 0"), XXX_OK);
  EXPECT_EQ(table.Types()[3].pTgActionChain.pChain, nullptr);
  EXPECT_EQ(table.Types()[3].pTgActionChain.iIndex, 0);
}

}  // namespace
