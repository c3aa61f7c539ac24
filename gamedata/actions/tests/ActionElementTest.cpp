// Action-element definitions, the factory and the element and chain bases.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/objects/VirtualClassType.h"
#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/actions/ActionElement.h"
#include "gamedata/actions/ActionFactory.h"

namespace {

// Elements must be ended with Delete(), so the default deleter of unique_ptr will not do.
struct ElementDeleter {
  void operator()(_TgActElement* e) const {
    if (e != nullptr) e->Delete();
  }
};
using ElementPtr = std::unique_ptr<_TgActElement, ElementDeleter>;

// Null for a text that builds nothing, while a malformed text throws a CXxxException. The tree
// does not depend on the local builder.
ElementPtr Build(const char* text) {
  CActionTreeBuilder builder;
  return ElementPtr(builder.BuildFromText(text));
}

// Null both for a null pointer and for an element that is not a chain.
_TgActionChain* AsChain(_TgActElement* e) { return dynamic_cast<_TgActionChain*>(e); }

// The single element that a factory chain holds.
_TgActElement* Only(_TgActElement* e) {
  // The plain build wraps each element in a chain of its own, so tests unwrap it here. Null, a
  // plain element and a chain of any other length all answer null.
  _TgActionChain* chain = AsChain(e);
  if (chain == nullptr || chain->GetCount() != 1) return nullptr;
  return chain->GetElementAt(0);
}

// One letter per parameter in their order, such as "E" for a single element. An element without a
// parameter list gives an empty string.
std::string Kinds(const CActionParamList* params) {
  std::string kinds;
  for (int i = 0; params != nullptr && i < params->GetCount(); ++i) kinds += (*params)[i].cKind;
  return kinds;
}

// Rows 10050, 10098 and 10333 stand for the factory's plain build in these
// tests: the spell classes' creators of the rows are taken out for the
// whole program and put back at its end.
class CPlainRowsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Setting a creator answers the one it replaces, and null selects the plain build. The old
    // creators must be kept here, as this is the only chance to get hold of them.
    for (int i = 0; i < 3; ++i) m_apfnSaved[i] = SetActionElementCreator(kRows[i], nullptr);
  }
  // Each creator goes back to the row at the same index, so both arrays must keep the same order
  // and length.
  void TearDown() override {
    for (int i = 0; i < 3; ++i) SetActionElementCreator(kRows[i], m_apfnSaved[i]);
  }

 private:
  static constexpr int kRows[3] = {10050, 10098, 10333};
  PFN_ACTIONCREATOR m_apfnSaved[3] = {nullptr, nullptr, nullptr};
};
// Runs during static initialisation, before the tests start. GoogleTest takes ownership of the
// environment, so nothing here deletes it. The pointer exists only to make the registration
// happen.
[[maybe_unused]] ::testing::Environment* const s_pPlainRows =
    ::testing::AddGlobalTestEnvironment(new CPlainRowsEnvironment);

// The error of a build, with its text.
struct BuildError {
  // Stays 0 when the build does not throw.
  DWORD code = 0;
  std::string text;
};

// The builder comes from the caller, so a test can look at its root after a failure and go on
// using it.
BuildError ErrorOf(CActionTreeBuilder& builder, const std::string& text) {
  BuildError error;
  try {
    _TgActElement* e = builder.BuildFromText(text.c_str());
    // A build that unexpectedly succeeds still has its tree released.
    if (e != nullptr) e->Delete();
  } catch (CXxxException& e) {
    error.code = e.GetCode();
    error.text = e.text;
  }
  return error;
}

}  // namespace

// ---------------------------------------------------------------------------
// Parser and builder

TEST(ActionElementParser, EmptyChainConsumesAllElevenCharacters) {
  // The count includes the blank after the last number: one for the sign, seven digits, a blank,
  // the 0 and the closing blank make 11.
  ActionTreeNode node;
  EXPECT_EQ(ParseActionTreeText(&node, "#1000000 0 "), 11);
  EXPECT_EQ(node.iId, kActionChainId);
  EXPECT_EQ(node.Children.GetCount(), 0);
  ElementPtr chain = Build("#1000000 0 ");
  ASSERT_NE(AsChain(chain.get()), nullptr);
  EXPECT_EQ(AsChain(chain.get())->GetCount(), 0);
}

// The parser consumes one node and the white space behind it, then stops. In "#10050 0   #10050 0"
// that is 8 characters and 3 blanks, so the second node starts at 11. Blanks after the sign, tabs
// and line ends count too. A text that does not start with a node consumes 0 and leaves the id at
// 0.
TEST(ActionElementParser, ConsumedCountsStopAtTheEndOfTheNode) {
  struct Case {
    const char* text;
    int consumed;
    int id;
  } cases[] = {
      {"#1000000 0", 10, kActionChainId},
      {"#10050 0   #10050 0", 11, 10050},
      {"#10080 1 25", 11, 10080},
      {"#10080 1 25  tail", 13, 10080},
      {"# 10050\t0\n", 10, 10050},
      {"no node", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    ActionTreeNode node;
    EXPECT_EQ(ParseActionTreeText(&node, c.text), c.consumed) << c.text;
    EXPECT_EQ(node.iId, c.id) << c.text;
  }
}

TEST(ActionElementParser, ChainIgnoresWordsAndPlainNodes) {
  // Four children are announced: an element, a word, a node with its own child x, and another
  // element. The word and the node 5000 give nothing, so two elements remain in their order.
  ElementPtr tree = Build("#1000000 4 #10050 0 word #5000 1 x #10050 0");
  _TgActionChain* chain = AsChain(tree.get());
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    _TgActElement* inner = chain->GetElementAt(i);
    // Each child is itself a chain of one around its element.
    ASSERT_NE(Only(inner), nullptr);
    EXPECT_EQ(Only(inner)->GetElementId(), 10050);
  }
}

TEST(ActionElementParser, NestedChainsBuild) {
  // Two written chains plus the one the plain build adds around 10050: the element sits three
  // chains deep.
  ElementPtr tree = Build("#1000000 1 #1000000 1 #10050 0");
  _TgActionChain* outer = AsChain(tree.get());
  ASSERT_NE(outer, nullptr);
  ASSERT_EQ(outer->GetCount(), 1);
  _TgActionChain* inner = AsChain(outer->GetElementAt(0));
  ASSERT_NE(inner, nullptr);
  ASSERT_EQ(inner->GetCount(), 1);
  ASSERT_NE(Only(inner->GetElementAt(0)), nullptr);
  EXPECT_EQ(Only(inner->GetElementAt(0))->GetElementId(), 10050);
}

TEST(ActionElementParser, InnerElementBecomesTheOuterElementsParameter) {
  ElementPtr tree = Build("#10333 1 #10098 1 {17,0}");
  _TgActElement* outer = Only(tree.get());
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->GetElementId(), 10333);
  ASSERT_EQ(Kinds(outer->GetParams()), "E");
  // The parameter holds the inner build as it came from the factory, a chain of one, so it needs
  // unwrapping as well.
  _TgActElement* inner = Only((*outer->GetParams())[0].pElement);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->GetElementId(), 10098);
  // The two numbers of the word swap places: {17,0} is stored with the 0 first and the 17 second.
  EXPECT_EQ((*inner->GetParams())[0].ref, (SActionRef{0, 17}));
}

TEST(ActionElementParser, RootIsEmptyAfterABuildAndReusable) {
  // One builder serves three builds. Each must leave the root without children and marked as
  // built, or nodes of the first text would leak into the second.
  CActionTreeBuilder builder;
  ElementPtr first(builder.BuildFromText("#1000000 2 #10050 0 #10050 0"));
  EXPECT_EQ(builder.m_Root.Children.GetCount(), 0);
  EXPECT_EQ(builder.m_Root.iId, kActionBuiltNodeId);
  ElementPtr second(builder.BuildFromText("#10080 1 4"));
  ASSERT_NE(Only(second.get()), nullptr);
  EXPECT_EQ(Only(second.get())->GetElementId(), 10080);
  // No node in the text: the builder answers null and does not throw.
  EXPECT_EQ(builder.BuildFromText("plain words"), nullptr);
}

TEST(ActionElementParser, BuiltChildrenJoinTheParentChain) {
  ActionTreeNode node;
  ParseActionTreeText(&node, "#10050 0");
  _TgActionChain parent;
  // With a parent given, the result goes into that chain and the node gives up its pointer, so
  // there is a single owner.
  BuildActionTree(&node, &parent);
  EXPECT_EQ(parent.GetCount(), 1);
  EXPECT_EQ(node.pObject, nullptr);  // the chain holds it now
  EXPECT_EQ(node.iId, kActionBuiltNodeId);
}

TEST(ActionElementParser, EveryIdentifierBuildsWithItsParameterKinds) {
  // Guards the table itself: adding or removing a row means changing this number.
  ASSERT_EQ(GetActionElementInfoCount(), 218);
  for (int i = 0; i < GetActionElementInfoCount(); ++i) {
    const SActionElementInfo& info = *GetActionElementInfo(i);
    // Makes a text that fits the row from its kind letters. A row with "FI" and identifier n gives
    // "#n 2 1.5 7".
    std::string text = "#" + std::to_string(info.iId) + " " + std::to_string(std::strlen(info.pszParams));
    for (const char* p = info.pszParams; *p != 0; ++p) {
      switch (*p) {
        case 'F': text += " 1.5"; break;
        case 'I': text += " 7"; break;
        case 'R': text += " {17,3}"; break;
        case 'E': text += " #10050 0"; break;
        // Any other letter gets a text parameter of two strings and a number.
        default: text += " {\"a?b\",2,\"c\"}"; break;
      }
    }
    // The plain build: an element class may have installed its creator.
    const PFN_ACTIONCREATOR creator = SetActionElementCreator(info.iId, nullptr);
    ElementPtr built = Build(text.c_str());
    // Put back before the checks below, since an ASSERT leaves the test at once and would
    // otherwise keep the creator out for later tests.
    SetActionElementCreator(info.iId, creator);
    switch (info.eResult) {
      case kActionResultNone:
        EXPECT_EQ(built, nullptr) << text;
        break;
      case kActionResultEmptyChain:
        ASSERT_NE(AsChain(built.get()), nullptr) << text;
        // These rows give a chain without elements, which is different from the null of
        // kActionResultNone.
        EXPECT_EQ(AsChain(built.get())->GetCount(), 0) << text;
        break;
      case kActionResultElements: {
        _TgActElement* element = Only(built.get());
        ASSERT_NE(element, nullptr) << text;
        EXPECT_EQ(element->GetElementId(), info.iId);
        std::string kinds = info.pszParams;
        // A row with an operator code has that code appended as a further integer parameter,
        // beyond those written in the text.
        if (info.iOperatorCode != 0) kinds += 'I';
        EXPECT_EQ(Kinds(element->GetParams()), kinds) << text;
        break;
      }
    }
  }
}

// The position is an offset into the whole text. A missing child is reported where it was
// expected: "#10080 2 5" ends at 10. An identifier that is too large is reported at its first
// digit, an overlong word at its start. Wrong parameters are reported at the start of their node:
// "#1000000 2 " and "#10050 0 " take 11 + 9 characters, so the third node starts at 20.
TEST(ActionElementParser, MalformedTextsReportTheirPosition) {
  struct Case {
    std::string text;
    const char* position;
  } cases[] = {
      {"#10080 2 5", "character 10"},
      {"#1000000 1 #abc", "character 11"},
      {"#10080 x", "character 0"},
      {"#99999999999 0", "character 1"},
      {"#10080 1 " + std::string(128, 'w'), "character 9"},
      {"#1000000 2000 x", "character 0"},
      {"#10080 1 #10050 0", "character 0"},
      {"#21009 1 word", "character 0"},
      {"#10001 1 {1,2}", "character 0"},
      {"#1000000 2 #10050 0 #10114 1 {\"open", "character 20"},
      {"#1000000 1 #10114 1 {\"a\",5", "character 11"},
      {"#10114 1 x", "character 0"},
  };
  // Shared by all cases, so each one also proves that the failure before it left the builder
  // usable.
  CActionTreeBuilder builder;
  for (const Case& c : cases) {
    BuildError error = ErrorOf(builder, c.text);
    EXPECT_EQ(error.code, XXX_E_BADFORMAT) << c.text;
    EXPECT_NE(error.text.find(c.position), std::string::npos) << c.text << " -> " << error.text;
    // A failure must drop the parsed nodes and any object already built from them.
    EXPECT_EQ(builder.m_Root.Children.GetCount(), 0) << c.text;
    EXPECT_EQ(builder.m_Root.pObject, nullptr) << c.text;
  }
}

TEST(ActionElementParser, WordsUpTo127CharactersFit) {
  ActionTreeNode node;
  // The longest word that fits; one of 128 characters is refused in the test above.
  const std::string word(127, 'w');
  ParseActionTreeText(&node, ("#10080 1 " + word).c_str());
  ASSERT_EQ(node.Children.GetCount(), 1);
  EXPECT_EQ(std::string(node.Children[0]->szText), word);
}

TEST(ActionElementParser, NestingDepthIsBounded) {
  // A depth of 2 gives "#1000000 1 #1000000 1 #10050 0": the depth counts the written chains and
  // not the element inside.
  auto nested = [](int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "#1000000 1 ";
    return text + "#10050 0";
  };
  ElementPtr deep = Build(nested(kActionTreeMaxDepth).c_str());
  EXPECT_NE(deep, nullptr);
  CActionTreeBuilder builder;
  // One chain more than the limit is refused with an error of its own, so nesting in a text cannot
  // grow without bound.
  BuildError error = ErrorOf(builder, nested(kActionTreeMaxDepth + 1));
  EXPECT_EQ(error.code, XXX_E_BADFORMAT);
  EXPECT_NE(error.text.find("deeper"), std::string::npos);
}

TEST(ActionElementParser, FailingBuildLeavesTheParentChainAlone) {
  ActionTreeNode node;
  // The first child builds; the second fails because 10001 lacks its parameters. The error thus
  // comes when an element already exists, which must neither reach the parent nor stay in the
  // node.
  ParseActionTreeText(&node, "#1000000 2 #10050 0 #10001 0");
  _TgActionChain parent;
  EXPECT_THROW(BuildActionTree(&node, &parent), CXxxException);
  EXPECT_EQ(parent.GetCount(), 0);
  EXPECT_EQ(node.pObject, nullptr);
  EXPECT_EQ(node.Children.GetCount(), 0);
}

// ---------------------------------------------------------------------------
// Factory

TEST(ActionElementFactory, PlainBuildsKeepAndNegateTheAmount) {
  // The plain build of a negating identifier, without its class's creator.
  const PFN_ACTIONCREATOR installed = SetActionElementCreator(10004, nullptr);
  ElementPtr plus = Build("#10080 1 25");
  ElementPtr minus = Build("#10004 1 25");
  SetActionElementCreator(10004, installed);
  ASSERT_NE(Only(plus.get()), nullptr);
  ASSERT_NE(Only(minus.get()), nullptr);
  EXPECT_FLOAT_EQ((*Only(plus.get())->GetParams())[0].fValue, 25.0f);
  // Identifier 10004 negates while building: the text says 25 and the parameter holds -25.
  EXPECT_FLOAT_EQ((*Only(minus.get())->GetParams())[0].fValue, -25.0f);
}

TEST(ActionElementFactory, ReferenceWords) {
  // The struct lists the second number of the word first, so {17,3} becomes {3, 17}. A first
  // number of 9999 gives an empty reference and drops the 7. Without a comma, as in {17;3}, only
  // the first number counts. Numbers that are negative or too large for 32 bits end as 0xFFFFFFFF.
  struct Case {
    const char* word;
    SActionRef ref;
  } cases[] = {
      {"{9999,7}", {0, 0}},  {"{17,3}", {3, 17}},   {"{17", {0, 17}},      {"{17;3}", {0, 17}},
      {"abc", {0, 0}},       {"", {0, 0}},         {"{-1,2}", {2, 0xFFFFFFFFu}},
      {"{99999999999,1}", {1, 0xFFFFFFFFu}},
  };
  for (const Case& c : cases) EXPECT_EQ(ActionParseReference(c.word), c.ref) << c.word;
}

// Parsing stops at the first character that does not fit and keeps what it has; with no digits the
// result is 0, not an error. Integers wrap where references saturate: 4294967297 is 2 to the 32nd
// plus 1 and gives 1.
TEST(ActionElementFactory, NumberWords) {
  EXPECT_FLOAT_EQ(ActionParseFloat("2.5x"), 2.5f);
  EXPECT_FLOAT_EQ(ActionParseFloat("x"), 0.0f);
  struct Case {
    const char* word;
    int value;
  } cases[] = {{"42", 42}, {"-7abc", -7}, {"x1", 0}, {"", 0}, {"+3", 3}, {"4294967297", 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(ActionParseInteger(c.word, c.word + std::strlen(c.word), nullptr), c.value) << c.word;
  }
}

TEST(ActionElementFactory, GapsUnknownAndEmptyIdentifiersGiveNull) {
  // Null has two causes: 10006 has no row in the table, whereas 30000 has one that builds no
  // element.
  for (const char* text : {"#10006 0", "#99999 0", "#10314 3 a b c", "#30000 3 {1,2} 1.0 {\"t\"}"}) {
    EXPECT_EQ(Build(text), nullptr) << text;
  }
  EXPECT_EQ(FindActionElementInfo(10006), nullptr);
  ASSERT_NE(FindActionElementInfo(30000), nullptr);
}

TEST(ActionElementFactory, UnusedChildrenAreIgnored) {
  ElementPtr a = Build("#10050 0");
  // The extra word and the extra element must leave no trace: the result equals the build without
  // children.
  ElementPtr b = Build("#10050 2 a #10080 1 5");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(a->IsSameAs(*b));
}

TEST(ActionElementFactory, TextParameters) {
  // A question mark stands for a blank inside the strings. The length 26 ends behind the last
  // quote, so the closing brace is not needed.
  SActionTextParam full("{\"Fire?ball\",3,\"two?words\"}", 26);
  EXPECT_STREQ(full.strFirst, "Fire ball");
  EXPECT_EQ(full.iNumber, 3);
  EXPECT_STREQ(full.strSecond, "two words");
  SActionTextParam single("{\"only\"}", 8);
  EXPECT_STREQ(single.strFirst, "only");
  // The parts left out get defaults: 0 for the number and an empty second string.
  EXPECT_EQ(single.iNumber, 0);
  EXPECT_STREQ(single.strSecond, "");
  // A scan never leaves the word: the closing quote beyond the length is not seen.
  EXPECT_THROW(SActionTextParam("{\"abc\"", 5), CXxxException);
}

TEST(ActionElementFactory, PlainNodeWhereAnElementIsNeededGivesNoElement) {
  // Node 5 builds nothing. The outer element is still made and holds a null parameter, so code
  // that reads an element parameter has to expect null.
  ElementPtr tree = Build("#10333 1 #5 0");
  ASSERT_NE(Only(tree.get()), nullptr);
  EXPECT_EQ((*Only(tree.get())->GetParams())[0].pElement, nullptr);
}

namespace {
// Counts calls of the creator over the whole program, so a test sets it to 0 before it builds.
int s_iCreatorCalls = 0;
// TakeElement moves the element out of the list, and the new chain becomes its owner.
_TgActionChain* TakeFirstElement(const SActionElementInfo& info, CActionParamList& params) {
  ++s_iCreatorCalls;
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  chain->AddElement(params.TakeElement(0));
  // Marks the chain with the identifier, so the test can see which row the creator was called for.
  chain->dwChainKind = static_cast<DWORD>(info.iId);
  return chain;
}
}  // namespace

TEST(ActionElementFactory, RegisteredCreatorReceivesTheParameters) {
  // Null, because the environment at the top has taken out the creator of this row.
  EXPECT_EQ(SetActionElementCreator(10333, &TakeFirstElement), nullptr);
  // An identifier without a row also answers null.
  EXPECT_EQ(SetActionElementCreator(10006, &TakeFirstElement), nullptr);
  s_iCreatorCalls = 0;
  ElementPtr tree = Build("#10333 1 #10050 0");
  // Taking the creator out answers the one just set, and leaves the row as the other tests expect
  // it.
  EXPECT_EQ(SetActionElementCreator(10333, nullptr), &TakeFirstElement);
  // Only the outer node goes through the creator; the inner 10050 takes the plain build.
  EXPECT_EQ(s_iCreatorCalls, 1);
  _TgActionChain* chain = AsChain(tree.get());
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->dwChainKind, 10333u);
  ASSERT_NE(Only(chain->GetElementAt(0)), nullptr);
  EXPECT_EQ(Only(chain->GetElementAt(0))->GetElementId(), 10050);
}

// ---------------------------------------------------------------------------
// Element and chain bases

namespace {

// Writes "name:call" to a log that belongs to the test, so the order of forwarded calls can be
// compared as a list. The log and the name are held as pointers and must outlive the element.
class CCountingElement : public _TgActElement {
 public:
  explicit CCountingElement(std::vector<std::string>* log, const char* name) : m_pLog(log), m_pszName(name) {}
  void Refresh() override { Note("refresh"); }
  void CollectInfo(void*) override { Note("info"); }
  void Describe(CStringBuffer*, DWORD, SEntity*) override { Note("describe"); }
  DWORD ModifyValues(float* values) override {
    Note("modify");
    // Answers the first value, which lets a test see that the array reached the element; a null
    // array gives 0.
    return values != nullptr ? static_cast<DWORD>(values[0]) : 0;
  }

 private:
  void Note(const char* what) { m_pLog->push_back(std::string(m_pszName) + ":" + what); }
  std::vector<std::string>* m_pLog;
  const char* m_pszName;
};

// The names cover four elements, so n must not exceed 4.
_TgActionChain* ChainOf(std::vector<std::string>* log, int n) {
  static const char* const names[] = {"a", "b", "c", "d"};
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  for (int i = 0; i < n; ++i) chain->AddElement(XxxNewStruct<CCountingElement>(0, log, names[i]));
  return chain;
}

}  // namespace

TEST(ActionElementChain, ForwardingReachesTheElementsInOrder) {
  std::vector<std::string> log;
  _TgActionChain* empty = ChainOf(&log, 0);
  // Without children, forwarding does nothing and ModifyValues answers 0.
  empty->Refresh();
  empty->CollectInfo(nullptr);
  empty->Describe(nullptr, 0, nullptr);
  EXPECT_EQ(empty->ModifyValues(nullptr), 0u);
  EXPECT_TRUE(log.empty());
  DeleteActionChain(&empty);
  EXPECT_EQ(empty, nullptr);
  // The first call has set the pointer to null, and a second one must accept that.
  DeleteActionChain(&empty);

  _TgActionChain* chain = ChainOf(&log, 3);
  chain->Refresh();
  chain->CollectInfo(nullptr);
  _TgActionChain::DescribeChain(chain, nullptr, 0, nullptr);
  // The static form takes the chain as an argument and accepts null for it.
  _TgActionChain::DescribeChain(nullptr, nullptr, 0, nullptr);
  float values[2] = {9.0f, 1.0f};
  // Unlike the other calls this one reaches the first element only: the log gains "a:modify" and
  // nothing for b or c.
  EXPECT_EQ(chain->ModifyValues(values), 9u);
  EXPECT_EQ(log, (std::vector<std::string>{"a:refresh", "b:refresh", "c:refresh", "a:info", "b:info", "c:info",
                                           "a:describe", "b:describe", "c:describe", "a:modify"}));
  log.clear();
  // Positions count from 0, so 2 is the third element.
  EXPECT_EQ(chain->CallAtPosition(2, values), 9u);
  EXPECT_EQ(log, std::vector<std::string>{"c:modify"});
  // Beyond the end no element is called; the answer is 3 here, not the 9 an element would give.
  EXPECT_EQ(chain->CallAtPosition(7, values), 3u);
  EXPECT_EQ(chain->GetElementAt(3), nullptr);
  DeleteActionChain(&chain);
}

TEST(ActionElementChain, AddToListWritesAtTheCountAndRespectsTheRoom) {
  _TgActElement element;
  _TgActElement* slots[3] = {nullptr, nullptr, nullptr};
  // The count of 2 says two slots are taken and 3 is the room, so exactly one more fits.
  SActionElementList list{slots, 2, 3};
  EXPECT_EQ(element.AddToList(&list), &list);
  EXPECT_EQ(list.iCount, 3);
  EXPECT_EQ(slots[2], &element);
  // The list is full: the element is dropped silently and the count stays at 3, so nothing is
  // written past the slots.
  element.AddToList(&list);
  EXPECT_EQ(list.iCount, 3);
}

TEST(ActionElementChain, DefaultsOfTheBase) {
  _TgActElement element;
  _TgActionChain chain;
  EXPECT_EQ(element.GetVersion(), 1000u);
  EXPECT_EQ(chain.GetVersion(), 10001u);
  EXPECT_FALSE(element.CanApply(nullptr, nullptr));
  EXPECT_EQ(element.Execute(nullptr), 0u);
  EXPECT_EQ(element.FindByName("_TgActElement"), &element);
  // A chain answers what its children find, never itself.
  EXPECT_EQ(chain.FindByName("_TgActionChain"), nullptr);
  // The name must match exactly: another case, a shorter name, a longer one and an empty one all
  // fail.
  for (const char* other : {"_tgactelement", "_TgAct", "_TgActElementX", ""}) {
    EXPECT_EQ(element.FindByName(other), nullptr) << other;
  }
}

// The target starts with one element of another identifier, which must be gone afterwards.
TEST(ActionElementChain, CopyFromReplacesTheElementsWithClones) {
  ElementPtr source = Build("#1000000 2 #10080 1 5 #10050 0");
  ElementPtr target = Build("#1000000 1 #10004 1 9");
  AsChain(source.get())->dwChainKind = 6;
  AsChain(target.get())->CopyFrom(*AsChain(source.get()));
  EXPECT_TRUE(target->IsSameAs(*source));
  // Equal in content but separate objects. Both trees are freed at the end of the test, so a
  // shared element would be freed twice.
  EXPECT_NE(AsChain(target.get())->GetElementAt(0), AsChain(source.get())->GetElementAt(0));
}

TEST(ActionElementChain, TreesSaveLoadCloneAndCompare) {
  // Saved class ids depend on the sorted table, so it is sorted before anything is written.
  g_VirtualClassTypes.Sort();
  // 10013 and 12001 as the plain build makes them (their own creators are
  // set aside).
  struct SPlainBuild {
    // Taken out while the struct is initialised and put back by its destructor, so the creators
    // return even when an ASSERT leaves the test early.
    PFN_ACTIONCREATOR installed = SetActionElementCreator(10013, nullptr);
    PFN_ACTIONCREATOR installed12001 = SetActionElementCreator(12001, nullptr);
    ~SPlainBuild() {
      SetActionElementCreator(10013, installed);
      SetActionElementCreator(12001, installed12001);
    }
  } plain;
  const char* text =
      "#1000000 3 #10013 4 #10080 1 2.5 1.5 -3 300 #12001 5 {4,9} 1 2 {\"x?y\"} {\"a\",4,\"b\"} #1000000 0";
  ElementPtr tree = Build(text);
  ASSERT_NE(tree, nullptr);

  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  CVirtualClassType::SaveObject(tree.get(), writer);
  CXxxMemStream reader(CXxxMemStream::kModeReadCreate, &array);
  // Reads the array that the writer has just filled; the loaded tree is separate and has its own
  // owner.
  ElementPtr loaded(CVirtualClassType::LoadObjectAs<_TgActElement>(reader));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(reader.GetRemaining(), 0u);
  // Plain elements save their class id alone: they come back inert, and the
  // chain keeps its length.
  ASSERT_NE(AsChain(loaded.get()), nullptr);
  ASSERT_EQ(AsChain(loaded.get())->GetCount(), AsChain(tree.get())->GetCount());
  for (int i = 0; i < AsChain(loaded.get())->GetCount(); ++i) {
    const _TgActElement* child = AsChain(loaded.get())->GetElementAt(i);
    // Identifier 0 and no parameters: only the number of elements survives a save.
    EXPECT_EQ(child->GetElementId(), 0) << i;
    EXPECT_EQ(child->GetParams(), nullptr) << i;
  }

  ElementPtr copy(static_cast<_TgActElement*>(tree->Clone()));
  // Clone, in contrast to saving, keeps identifiers and parameters, so the copy compares equal.
  EXPECT_TRUE(copy->IsSameAs(*tree));
  // Differs from the first text in a single letter, the last string of 12001, so the comparison
  // has to go down into text parameters.
  ElementPtr other = Build("#1000000 3 #10013 4 #10080 1 2.5 1.5 -3 300 #12001 5 {4,9} 1 2 {\"x?y\"} {\"a\",4,\"c\"} "
                           "#1000000 0");
  EXPECT_FALSE(other->IsSameAs(*tree));
  // The 8-bit operator value is kept as written; the creators narrow it.
  EXPECT_EQ((*Only(AsChain(tree.get())->GetElementAt(0))->GetParams())[3].iValue, 300);
}

TEST(ActionElementChain, TruncatedOrCorruptSavedDataIsRefused) {
  g_VirtualClassTypes.Sort();
  ElementPtr tree = Build("#1000000 1 #10001 2 {1,2} 3");
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  CVirtualClassType::SaveObject(tree.get(), writer);
  // The count of the array is the size of the image in bytes.
  const DWORD size = static_cast<DWORD>(array.count);
  std::vector<BYTE> bytes(static_cast<const BYTE*>(array.GetItems()), static_cast<const BYTE*>(array.GetItems()) + size);
  // Starts at 1 and goes up in threes, so cuts fall within words as well as between them.
  for (DWORD cut = 1; cut < size; cut += 3) {
    CXxxMemStream reader;
    // The buffer still holds the whole image and only the stated length is shorter, so the reader
    // has to stop at that length and not at the end of the data.
    reader.Open(CXxxMemStream::kModeReadCreate, cut, bytes.data());
    EXPECT_THROW(CVirtualClassType::LoadObject(reader), CXxxException) << cut;
  }
}
