// The saved sections of trigger elements: the action chain, expressions
// and condition trees; their byte layouts, round trips and bad input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "triggers/elements/ConstantValues.h"
#include "triggers/elements/TriggerConditions.h"
#include "triggers/elements/TriggerLineParser.h"
#include "triggers/elements/TriggerOperators.h"
#include "triggers/elements/tests/TriggerTestSupport.h"

namespace {

// (CHECK 1) += 5, then probes 6 (param 3) and 7 (param -4).
void FillChain(CXxxLinkChain& chain) {
  ActionCondLine* line = new ActionCondLine;
  line->SetText("(CHECK 1) += 5");
  line->m_Operator = kTrigOpAdd;
  ParseTriggerExpression(line->m_Target, "(CHECK 1)");
  ParseTriggerExpression(line->m_Value, "5");
  chain.AddTail(line);
  ProbeAction* first = new ProbeAction(6);
  first->SetText("PROBE 3");
  first->m_iParam = 3;
  chain.AddTail(first);
  ProbeAction* second = new ProbeAction(7);
  second->SetText("PROBE -4");
  second->m_iParam = -4;
  chain.AddTail(second);
}

// One constant item of an expression section: type, operator, restored
// flag 1, the value field and the saved value.
void ConstantItem(ByteWriter& bytes, LONG type, BYTE op, float value) {
  // One item takes 14 bytes: 4 for the type, 1 each for operator and flag, 4 for each float. For a
  // constant the field and the saved value are the same number, so it stands twice.
  bytes.Long(type).Byte(op).Byte(1).Float(value).Float(value);
}

// The chain of FillChain typed out by hand, so that a layout change made alike in writer and
// reader still shows. The assignment line takes 4 + 4 + 1 + 256 + 18 + 18 = 301 bytes, each plain
// action 265, and the zero type that ends the chain 4: 835 in all. No count of actions is stored.
std::vector<BYTE> ChainFixture() {
  ByteWriter bytes;
  bytes.Long(1);                       // ActionCondLine
  bytes.Long(0);                       // m_Expression: empty
  bytes.Byte(7);                       // m_Operator "+"
  bytes.Chars("(CHECK 1) += 5", 256);  // m_szText
  ConstantItem(bytes, 4, 11, 1.0f);    // m_Target: CHECK 1
  bytes.Long(0);
  ConstantItem(bytes, 2, 11, 5.0f);    // m_Value: 5
  bytes.Long(0);
  // A plain action has its flag byte between type and text, 0 here because it was not restored.
  // The assignment line above has no such byte.
  bytes.Long(6).Byte(0).Chars("PROBE 3", 256).Long(3);
  bytes.Long(7).Byte(0).Chars("PROBE -4", 256).Long(-4);
  bytes.Long(0);
  return bytes.Bytes();
}

class TriggerSections : public ::testing::Test {
 protected:
  // Reading makes elements through the creators registered for their ids. Without this member the
  // records of types 6 and 7 would not come back as ProbeAction, and the casts in the tests would
  // be wrong.
  ProbeActionMakers m_Makers;
};

TEST_F(TriggerSections, ActionChainSectionLayout) {
  CXxxLinkChain chain;
  FillChain(chain);
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { SerializeTriggerActions(chain, s); }), ChainFixture());
}

TEST_F(TriggerSections, ActionChainReadsBackInOrder) {
  CXxxLinkChain chain;
  ASSERT_EQ(ReadSection(ChainFixture(), [&](CXxxMemStream& s) { SerializeTriggerActions(chain, s); }), 0u);
  ASSERT_EQ(chain.GetCount(), 3);
  ActionCondLine* line = static_cast<ActionCondLine*>(chain.GetHead());
  ASSERT_EQ(line->GetTypeId(), 1);
  EXPECT_EQ(line->m_Operator, kTrigOpAdd);
  EXPECT_STREQ(line->m_szText, "(CHECK 1) += 5");
  ASSERT_EQ(line->m_Target.GetCount(), 1);
  EXPECT_EQ(line->m_Target.GetFirst()->GetTypeId(), 4);
  EXPECT_EQ(line->m_Target.GetFirst()->m_bRestored, 1);
  EXPECT_EQ(line->m_Target.GetFirst()->m_byOperator, kTrigOpAssign);
  EXPECT_EQ(line->m_Target.Evaluate(), 1.0f);
  EXPECT_EQ(line->m_Value.Evaluate(), 5.0f);
  // The line's record holds no flag and reading leaves it at 0, unlike the constants inside the
  // line and the plain actions after it, which come back with 1.
  EXPECT_EQ(line->m_bRestored, 0);
  const LONG ids[] = {6, 7};
  const LONG params[] = {3, -4};
  const char* texts[] = {"PROBE 3", "PROBE -4"};
  int i = 0;
  for (CXxxLinkItem* link = line->next; link != nullptr; link = link->next, ++i) {
    ProbeAction* probe = static_cast<ProbeAction*>(link);
    EXPECT_EQ(probe->GetTypeId(), ids[i]);
    EXPECT_EQ(probe->m_iParam, params[i]);
    EXPECT_STREQ(probe->m_szText, texts[i]);
    EXPECT_EQ(probe->m_bRestored, 1);
  }
  // Saved again, the plain actions carry their restored byte.
  std::vector<BYTE> again = WriteSection([&](CXxxMemStream& s) { SerializeTriggerActions(chain, s); });
  std::vector<BYTE> expected = ChainFixture();
  ASSERT_EQ(again.size(), expected.size());
  // Counted back from the end: 835 - 530 - 4 = 301, where the first plain record starts. Its flag
  // lies past the type at 305, and the second record's flag 265 bytes further at 570. All other
  // bytes must equal the fixture.
  const size_t firstPlain = expected.size() - 2 * (4 + 1 + 256 + 4) - 4;
  expected[firstPlain + 4] = 1;
  expected[firstPlain + 4 + 1 + 256 + 4 + 4] = 1;
  EXPECT_EQ(again, expected);
}

// The line's own expression comes first in its record.
TEST_F(TriggerSections, AssignmentLineKeepsItsOwnExpression) {
  CXxxLinkChain chain;
  ActionCondLine* line = new ActionCondLine;
  ParseTriggerExpression(line->m_Expression, "(CHECK 7) - 2");
  chain.AddTail(line);
  const std::vector<BYTE> saved = WriteSection([&](CXxxMemStream& s) { SerializeTriggerActions(chain, s); });
  ByteWriter expected;
  expected.Long(1);
  ConstantItem(expected, 4, 11, 7.0f);
  ConstantItem(expected, 2, 8, 2.0f);
  // In order: the end of the line's own expression, the unset operator, the empty text padded to
  // 256 bytes, the empty target, the empty value and the end of the chain.
  expected.Long(0).Byte(0).Chars("", 256).Long(0).Long(0).Long(0);
  EXPECT_EQ(saved, expected.Bytes());
  CXxxLinkChain back;
  ASSERT_EQ(ReadSection(saved, [&](CXxxMemStream& s) { SerializeTriggerActions(back, s); }), 0u);
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_EQ(static_cast<ActionCondLine*>(back.GetHead())->m_Expression.Evaluate(), 5.0f);
}

// The action already there stays at the head and the three read go behind it, 1 + 3 = 4. Its flag
// stays 0, since reading marks what it creates and not what it finds.
TEST_F(TriggerSections, ReadingAppendsToTheChain) {
  CXxxLinkChain chain;
  chain.AddTail(new ProbeAction(7));
  ASSERT_EQ(ReadSection(ChainFixture(), [&](CXxxMemStream& s) { SerializeTriggerActions(chain, s); }), 0u);
  EXPECT_EQ(chain.GetCount(), 4);
  EXPECT_EQ(static_cast<ActionLine*>(chain.GetHead())->m_bRestored, 0);
}

TEST_F(TriggerSections, TextsEndWithinTheirArrays) {
  ByteWriter bytes;
  bytes.Long(6).Byte(0);
  // All 256 bytes are letters with no zero among them. The reader must end the text in the last
  // place, which leaves 255 letters; otherwise the string read below would run past the array.
  for (int i = 0; i < 256; ++i) bytes.Byte('Z');
  bytes.Long(1).Long(0);
  CXxxLinkChain chain;
  ASSERT_EQ(ReadSection(bytes.Bytes(), [&](CXxxMemStream& s) { SerializeTriggerActions(chain, s); }), 0u);
  EXPECT_EQ(std::string(static_cast<ActionLine*>(chain.GetHead())->m_szText), std::string(255, 'Z'));
}

// A failed read is all or nothing for the chain: records already read in full are dropped, and the
// action put in beforehand stays alone. A type that cannot stand in its place gives
// XXX_E_BADFORMAT, bytes that run out give XXX_E_STREAMREAD.
TEST_F(TriggerSections, BadActionChainsAreRefusedAndLeaveTheChain) {
  const std::vector<BYTE> good = ChainFixture();
  std::vector<std::pair<std::vector<BYTE>, DWORD>> cases;
  for (LONG type : {181, 182, 198, 233, -1, 2, 12, 54}) {
    ByteWriter bytes;
    // A complete record of type 6 goes first, so that the refusal comes when there is something to
    // undo. Type 2 is a constant, valid in an expression but not as an action.
    bytes.Long(6).Byte(0).Chars("", 256).Long(1).Long(type);
    cases.push_back({bytes.Bytes(), XXX_E_BADFORMAT});
  }
  {
    // An action id inside an expression.
    ByteWriter bytes;
    // The 6 falls where the first item type of the line's own expression is read. A creator is
    // registered for it, but what it makes is not a value.
    bytes.Long(1).Long(6);
    cases.push_back({bytes.Bytes(), XXX_E_BADFORMAT});
  }
  // Even a cut between two records fails, and so does the longest one of 834 bytes, because the
  // closing zero type is then missing or incomplete.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    cases.push_back({std::vector<BYTE>(good.begin(), good.begin() + static_cast<long>(cut)), XXX_E_STREAMREAD});
  }
  for (const auto& [bytes, code] : cases) {
    CXxxLinkChain chain;
    ProbeAction* kept = new ProbeAction(7);
    chain.AddTail(kept);
    EXPECT_EQ(ReadSection(bytes, [&](CXxxMemStream& s) { SerializeTriggerActions(chain, s); }), code)
        << bytes.size();
    ASSERT_EQ(chain.GetCount(), 1);
    EXPECT_EQ(chain.GetHead(), kept);
    EXPECT_EQ(kept->next, nullptr);
  }
}

// A value that notes what Assign finds.
class RestoreProbe : public ValueLine {
 public:
  void ParseParams(ParamCursor&) override {}
  const char* GetName() const override { return "RestoreProbe"; }
  LONG GetTypeId() const override { return 16; }
  void BindStorage() override { m_pStorage = &m_fOwn; }
  void Assign(float x) override {
    st_bStorageWasClear = m_pStorage == nullptr;
    st_byFlagSeen = m_bRestored;
    st_fAssigned = x;
    ValueLine::Assign(x);
  }
  float Compute(float x) override { return x; }
  float m_fOwn = 0.0f;
  // Static because the object is made in the middle of the read, when the test has no pointer to
  // it yet. The values outlive the object.
  static inline bool st_bStorageWasClear = false;
  static inline BYTE st_byFlagSeen = 0;
  static inline float st_fAssigned = 0.0f;
};

TEST(TriggerExpressionSection, RestoredValuesAreClearedAndFlaggedBeforeAssign) {
  const PFN_TRIGGERELEMENTCREATE previous =
      SetTriggerElementCreator(16, [] { return static_cast<TriggerElement*>(new RestoreProbe); });
  ByteWriter bytes;
  // The flag in the bytes is 0, yet Assign must find 1: the reader sets it and does not take it
  // over from the section. This type writes no field of its own, so the saved value is the one
  // float.
  bytes.Long(16).Byte(11).Byte(0).Float(42.5f).Long(0);
  TriggerExpression expression;
  const DWORD code = ReadSection(bytes.Bytes(), [&](CXxxMemStream& s) { expression.Serialize(s); });
  // Put back before the first ASSERT, which leaves the test when it fails and would keep the
  // probe's creator registered for type 16.
  SetTriggerElementCreator(16, previous);
  ASSERT_EQ(code, 0u);
  EXPECT_TRUE(RestoreProbe::st_bStorageWasClear);
  EXPECT_EQ(RestoreProbe::st_byFlagSeen, 1);
  EXPECT_EQ(RestoreProbe::st_fAssigned, 42.5f);
  ASSERT_EQ(expression.GetCount(), 1);
  EXPECT_EQ(expression.GetFirst()->m_bRestored, 1);
  EXPECT_EQ(expression.Evaluate(), 42.5f);
}

TEST(TriggerExpressionSection, WritingFlagsItemsWhileWritten) {
  TriggerExpression expression;
  ParseTriggerExpression(expression, "3 * (CHECK 2)");
  // One item starts at 1 and the other at 0. Both are written as 1 and end at 0, so saving clears
  // the flag and does not bring back its earlier value.
  expression.GetFirst()->m_bRestored = 1;
  ByteWriter expected;
  expected.Long(2).Byte(11).Byte(1).Float(3.0f).Float(3.0f);
  expected.Long(4).Byte(9).Byte(1).Float(2.0f).Float(2.0f);
  expected.Long(0);
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { expression.Serialize(s); }), expected.Bytes());
  for (CXxxLinkItem* link = expression.GetItems().GetHead(); link != nullptr; link = link->next) {
    EXPECT_EQ(static_cast<ValueLine*>(link)->m_bRestored, 0);
  }
}

// A root group "CONDITION" holding the line AND 1 == 1 and a nested OR
// group "INNER" with the line OR 2 > 3.
std::vector<BYTE> TreeFixture() {
  ByteWriter bytes;
  // A node opens with its logic and its kind, 1 for a group and 2 for a line. A group's text count
  // includes the closing zero: 9 letters + 1 = 10.
  bytes.Byte(16).Byte(1).Long(10).Text("CONDITION").Byte(0);
  // In front of a child stands its kind, which is repeated inside the child's own record. The two
  // must agree, or the tree is refused.
  bytes.Byte(2);
  // A line has its comparison after the kind. Its text is counted without a zero, 10 letters here,
  // and the left and right expressions follow, each with its own end mark.
  bytes.Byte(16).Byte(2).Byte(3).Long(10).Text("AND 1 == 1");
  ConstantItem(bytes, 2, 11, 1.0f);
  bytes.Long(0);
  ConstantItem(bytes, 2, 11, 1.0f);
  bytes.Long(0);
  bytes.Byte(1);
  bytes.Byte(17).Byte(1).Long(6).Text("INNER").Byte(0);
  bytes.Byte(2);
  bytes.Byte(17).Byte(2).Byte(1).Long(8).Text("OR 2 > 3");
  ConstantItem(bytes, 2, 11, 2.0f);
  bytes.Long(0);
  ConstantItem(bytes, 2, 11, 3.0f);
  bytes.Long(0);
  // The first zero ends the children of INNER, the second those of the root.
  bytes.Byte(0);
  bytes.Byte(0);
  return bytes.Bytes();
}

void FillTree(TriggerConditionTree& tree) {
  tree.GetRoot()->m_strText = "CONDITION";
  TriggerCondLine* line = new TriggerCondLine;
  ParseTriggerCondLine(*line, "AND 1 == 1");
  tree.GetRoot()->AddNode(line);
  TriggerCondGroup* group = new TriggerCondGroup;
  group->m_Logic = kTrigOpOr;
  group->m_strText = "INNER";
  TriggerCondLine* inner = new TriggerCondLine;
  ParseTriggerCondLine(*inner, "OR 2 > 3");
  group->AddNode(inner);
  tree.GetRoot()->AddNode(group);
}

TEST(TriggerTreeSection, NodeSectionLayout) {
  TriggerConditionTree tree;
  FillTree(tree);
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { tree.Serialize(s); }), TreeFixture());
}

TEST(TriggerTreeSection, TreeRestoresItsStructure) {
  TriggerConditionTree tree;
  ASSERT_EQ(ReadSection(TreeFixture(), [&](CXxxMemStream& s) { tree.Serialize(s); }), 0u);
  TriggerCondGroup* root = tree.GetRoot();
  EXPECT_STREQ(root->m_strText.GetText(), "CONDITION");
  ASSERT_EQ(root->GetChildren().GetCount(), 2);
  TriggerCondLine* line = static_cast<TriggerCondLine*>(root->GetChildren().GetHead());
  ASSERT_EQ(line->m_Kind, TriggerCondNode::kKindLine);
  EXPECT_EQ(line->m_Logic, kTrigOpAnd);
  EXPECT_EQ(line->m_Compare, kTrigOpEqual);
  EXPECT_STREQ(line->m_strText.GetText(), "AND 1 == 1");
  TriggerCondGroup* group = static_cast<TriggerCondGroup*>(line->next);
  ASSERT_EQ(group->m_Kind, TriggerCondNode::kKindGroup);
  // The parent is not among the saved bytes, so reading must set it when it adds the child.
  EXPECT_EQ(group->GetParent(), root);
  EXPECT_EQ(group->m_Logic, kTrigOpOr);
  EXPECT_STREQ(group->m_strText.GetText(), "INNER");
  ASSERT_EQ(group->GetChildren().GetCount(), 1);
  TriggerCondLine* inner = static_cast<TriggerCondLine*>(group->GetChildren().GetHead());
  EXPECT_EQ(inner->m_Compare, kTrigOpGreater);
  EXPECT_STREQ(inner->m_strText.GetText(), "OR 2 > 3");
  EXPECT_FALSE(inner->Evaluate());
  // 1 == 1 holds and INNER does not, as 2 > 3 is false. The tree still holds because INNER joins
  // by OR; with AND it would fail.
  EXPECT_TRUE(tree.Evaluate());
  // Saved again, the same bytes.
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { tree.Serialize(s); }), TreeFixture());
}

TEST(TriggerTreeSection, StringRecordKeepsTheTextUpToItsZero) {
  ByteWriter bytes;
  // The count of 6 covers AB, its zero and XYZ. All six bytes must leave the stream although the
  // text ends after two, or the X would be taken for the kind of a child.
  bytes.Byte(16).Byte(1).Long(6).Text("AB").Byte(0).Text("XYZ").Byte(0);
  TriggerConditionTree tree;
  ASSERT_EQ(ReadSection(bytes.Bytes(), [&](CXxxMemStream& s) { tree.Serialize(s); }), 0u);
  EXPECT_STREQ(tree.GetRoot()->m_strText.GetText(), "AB");
}

// A string record of n bytes: the text of n - 1 'T's and its zero.
std::vector<BYTE> RootWithText(LONG count) {
  ByteWriter bytes;
  bytes.Byte(16).Byte(1).Long(count);
  for (LONG i = 0; i + 1 < count; ++i) bytes.Byte('T');
  if (count > 0) bytes.Byte(0);
  bytes.Byte(0);
  return bytes.Bytes();
}

// Group text records and line texts up to 1,024 bytes are read; longer or
// negative counts are refused.
TEST(TriggerTreeSection, StoredTextLimits) {
  TriggerConditionTree tree;
  EXPECT_EQ(ReadSection(RootWithText(1024), [&](CXxxMemStream& s) { tree.Serialize(s); }), 0u);
  EXPECT_EQ(tree.GetRoot()->m_strText.GetLength(), 1023);
  // Read into the same tree, so the count of 0 must also clear the 1,023 letters left by the first
  // read.
  EXPECT_EQ(ReadSection(RootWithText(0), [&](CXxxMemStream& s) { tree.Serialize(s); }), 0u);
  EXPECT_EQ(tree.GetRoot()->m_strText.GetLength(), 0);
  for (LONG count : {1025, -1}) {
    TriggerConditionTree other;
    other.GetRoot()->m_strText = "KEEP";
    EXPECT_EQ(ReadSection(RootWithText(count), [&](CXxxMemStream& s) { other.Serialize(s); }), XXX_E_BADFORMAT);
    EXPECT_STREQ(other.GetRoot()->m_strText.GetText(), "KEEP");
  }
  for (LONG length : {1024, 1025, -1}) {
    ByteWriter bytes;
    bytes.Byte(16).Byte(1).Long(1).Byte(0);
    // A line's count has no zero in it, so the same limit of 1,024 lets a line keep one letter
    // more than a group. For -1 no letters are written.
    bytes.Byte(2).Byte(16).Byte(2).Byte(3).Long(length);
    for (LONG i = 0; i < length; ++i) bytes.Byte('L');
    bytes.Long(0).Long(0).Byte(0);
    TriggerConditionTree other;
    const DWORD code = ReadSection(bytes.Bytes(), [&](CXxxMemStream& s) { other.Serialize(s); });
    EXPECT_EQ(code, length == 1024 ? 0u : XXX_E_BADFORMAT) << length;
    EXPECT_EQ(other.GetRoot()->GetChildren().GetCount(), length == 1024 ? 1 : 0);
  }
  // A longer text is cut when it is saved, so that it can be read again.
  TriggerConditionTree longer;
  longer.GetRoot()->m_strText = std::string(2000, 'W').c_str();
  TriggerCondLine* line = new TriggerCondLine;
  line->m_strText = std::string(1500, 'V').c_str();
  longer.GetRoot()->AddNode(line);
  const std::vector<BYTE> saved = WriteSection([&](CXxxMemStream& s) { longer.Serialize(s); });
  TriggerConditionTree back;
  ASSERT_EQ(ReadSection(saved, [&](CXxxMemStream& s) { back.Serialize(s); }), 0u);
  // The writer keeps to both limits: 2,000 letters become 1,023 and a zero for the group, 1,500
  // become 1,024 for the line.
  EXPECT_EQ(back.GetRoot()->m_strText.GetLength(), 1023);
  EXPECT_EQ(static_cast<TriggerCondLine*>(back.GetRoot()->GetChildren().GetHead())->m_strText.GetLength(), 1024);
}

// depth groups nested in each other, the root counted.
std::vector<BYTE> NestedGroups(int depth) {
  ByteWriter bytes;
  bytes.Byte(16).Byte(1).Long(0);
  // Each nested group adds 7 bytes, the child's kind and an empty group record, and the next one
  // opens inside it. The end marks gather at the back, one per group: depth 2 gives 6 + 7 + 2 = 15
  // bytes.
  for (int i = 1; i < depth; ++i) bytes.Byte(1).Byte(16).Byte(1).Long(0);
  for (int i = 0; i < depth; ++i) bytes.Byte(0);
  return bytes.Bytes();
}

TEST(TriggerTreeSection, NestingLimit) {
  TriggerConditionTree tree;
  EXPECT_EQ(ReadSection(NestedGroups(TriggerCondGroup::kMaxSavedDepth), [&](CXxxMemStream& s) { tree.Serialize(s); }),
            0u);
  EXPECT_EQ(tree.GetRoot()->GetChildren().GetCount(), 1);
  TriggerConditionTree deeper;
  EXPECT_EQ(ReadSection(NestedGroups(TriggerCondGroup::kMaxSavedDepth + 1),
                        [&](CXxxMemStream& s) { deeper.Serialize(s); }),
            XXX_E_BADFORMAT);
  EXPECT_EQ(deeper.GetRoot()->GetChildren().GetCount(), 0);
}

TEST(TriggerTreeSection, BadTreesAreRefusedAndLeaveTheRoot) {
  const std::vector<BYTE> good = TreeFixture();
  std::vector<std::pair<std::vector<BYTE>, DWORD>> cases;
  for (BYTE kind : {3, 255}) {
    ByteWriter bytes;
    bytes.Byte(16).Byte(1).Long(0).Byte(kind).Byte(0);
    cases.push_back({bytes.Bytes(), XXX_E_BADFORMAT});
  }
  {
    // A root whose base part names a line.
    ByteWriter bytes;
    bytes.Byte(16).Byte(2).Long(0).Byte(0);
    cases.push_back({bytes.Bytes(), XXX_E_BADFORMAT});
  }
  {
    // A child listed as a group whose base part names a line.
    ByteWriter bytes;
    bytes.Byte(16).Byte(1).Long(0).Byte(1).Byte(16).Byte(2).Long(0).Byte(0).Byte(0);
    cases.push_back({bytes.Bytes(), XXX_E_BADFORMAT});
  }
  {
    // An item type without a class inside a line.
    ByteWriter bytes;
    bytes.Byte(16).Byte(1).Long(0).Byte(2).Byte(16).Byte(2).Byte(3).Long(0).Long(181);
    cases.push_back({bytes.Bytes(), XXX_E_BADFORMAT});
  }
  for (size_t cut = 0; cut < good.size(); ++cut) {
    cases.push_back({std::vector<BYTE>(good.begin(), good.begin() + static_cast<long>(cut)), XXX_E_STREAMREAD});
  }
  for (const auto& [bytes, code] : cases) {
    TriggerConditionTree tree;
    // Values that none of the sections hold. Many cases have a readable root logic and text in
    // front of the fault, so a reader that filled the root as it went along would be caught here.
    tree.GetRoot()->m_Logic = kTrigOpNand;
    tree.GetRoot()->m_strText = "KEEP";
    EXPECT_EQ(ReadSection(bytes, [&](CXxxMemStream& s) { tree.Serialize(s); }), code) << bytes.size();
    EXPECT_EQ(tree.GetRoot()->GetChildren().GetCount(), 0);
    EXPECT_EQ(tree.GetRoot()->m_Logic, kTrigOpNand);
    EXPECT_STREQ(tree.GetRoot()->m_strText.GetText(), "KEEP");
  }
}

class TriggerSaveDeterminism : public TriggerGameTest {};

// Saving reads a random value's last draw instead of drawing; after a load
// the next draw is the one the saved game would have made.
TEST_F(TriggerSaveDeterminism, RandomValueDrawsAsWithoutTheSave) {
  TriggerExpression expression;
  ParseTriggerExpression(expression, "(RNDNUMBER MIN: 0 MAX: 9)");
  // The source gives 2, a fraction of 0.2, which over the ten numbers 0 to 9 makes 2. That draw
  // moves the counter to 3, and neither the save nor the load may move it further.
  m_Rand.m_dwNext = 2;
  EXPECT_EQ(expression.Evaluate(), 2.0f);
  const std::vector<BYTE> saved = WriteSection([&](CXxxMemStream& s) { expression.Serialize(s); });
  EXPECT_EQ(m_Rand.m_dwNext, 3u);
  TriggerExpression loaded;
  ASSERT_EQ(ReadSection(saved, [&](CXxxMemStream& s) { loaded.Serialize(s); }), 0u);
  EXPECT_EQ(m_Rand.m_dwNext, 3u);
  TrigValueRndNumber* value = static_cast<TrigValueRndNumber*>(loaded.GetFirst());
  EXPECT_EQ(value->m_iLast, 2);
  EXPECT_EQ(value->m_iMax, 9);
  // Both expressions draw from the one counter: the loaded one takes 3, so the original gets 4
  // next.
  EXPECT_EQ(loaded.Evaluate(), 3.0f);
  EXPECT_EQ(expression.Evaluate(), 4.0f);
}

}  // namespace
