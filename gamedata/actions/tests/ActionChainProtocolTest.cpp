// The protocol of action chains (running, searching, flattening, asking),
// the saved form of element trees, the spell bases, the value elements and
// the element ids of the mana and hit-point actions.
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
#include "gamedata/actions/ActionElement.h"
#include "gamedata/actions/ActionFactory.h"
#include "spells/context/ActionContext.h"
#include "spells/damage/ManaActions.h"
#include "spells/context/SpellBases.h"

namespace chain_protocol_test {

// Ends elements through their own Delete() instead of a plain delete. It takes the root type
// _VirtualStruct, so it can also hold what CVirtualClassType::LoadObject returns, which need not
// be a _TgActElement.
struct ElementDeleter {
  void operator()(_VirtualStruct* e) const {
    if (e != nullptr) e->Delete();
  }
};
using ElementPtr = std::unique_ptr<_TgActElement, ElementDeleter>;

// One log shared by every CNamedElement of the program. Nothing empties it between tests, so a
// test that reads it must clear it first.
std::vector<std::string>& RunLog() {
  static std::vector<std::string> log;
  return log;
}

// An element with a name of its own that logs its runs and answers.
class CNamedElement : public _TgActElement {
 public:
  // The defaults give an element that answers 0 and false and stays in its chain. With unlinkFrom
  // set, it removes itself from that chain during Execute.
  CNamedElement(const char* name, DWORD value = 0, bool applies = false, _TgActionChain* unlinkFrom = nullptr)
      : m_pszName(name), m_dwValue(value), m_bApplies(applies), m_pUnlinkFrom(unlinkFrom) {}
  CNamedElement(const CNamedElement&) = default;
  // The name handed to the macro is that of the base, while GetClassName answers the name of the
  // instance. A saved CNamedElement therefore comes back as a plain _TgActElement, which the save
  // tests rely on.
  XXX_DECLARE_VIRTUAL_STRUCT(CNamedElement, "_TgActElement")
  const char* GetClassName() const override { return m_pszName; }
  // Logs first, then unlinks, then answers. A run is logged under the bare name, so it cannot be
  // mistaken for an "ask " entry of CanApply.
  DWORD Execute(SActionContext*) override {
    RunLog().push_back(m_pszName);
    // Leaves the chain while it runs: the chain must have taken the next
    // link already.
    if (m_pUnlinkFrom != nullptr) m_pUnlinkFrom->m_Elements.Remove(this);
    // Still reads a member after the removal, so Remove must only unlink the element and not
    // delete it.
    return m_dwValue;
  }
  // The log entry counts how many children a chain asked before it stopped.
  bool CanApply(SEntity*, SEntity*) override {
    RunLog().push_back(std::string("ask ") + m_pszName);
    return m_bApplies;
  }
  // Only the pointer is kept, so the name must outlive the element; the tests pass string
  // literals.
  const char* m_pszName;
  DWORD m_dwValue;
  bool m_bApplies;
  // Not owned. Null for an element that stays where it is.
  _TgActionChain* m_pUnlinkFrom;
};

// A heap chain must be ended with Delete(), either directly, through an ElementPtr or by the chain
// it was added to.
_TgActionChain* NewChain() { return XxxNewStruct<_TgActionChain>(0); }

// Takes count as a number of bytes, which holds for an array filled by a CXxxMemStream but not for
// an array of larger items.
std::vector<BYTE> Bytes(const CXxxDArrayBase& array) {
  const BYTE* items = static_cast<const BYTE*>(array.GetItems());
  return std::vector<BYTE>(items, items + array.count);
}

// Takes the address of the caller's pointer because saving may replace it: a plain element gets
// wrapped in a chain. Afterwards the caller must delete through *tree, not through an older copy
// of the pointer.
std::vector<BYTE> SaveTree(_TgActElement** tree) {
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  SerializeTgActionChainPtr(tree, writer);
  return Bytes(array);
}

// Loads a tree in the mode into *tree; answers the failure's code, or 0.
DWORD LoadTree(std::vector<BYTE> bytes, _TgActElement** tree, DWORD mode = CXxxMemStream::kModeReadCreate,
               DWORD* left = nullptr) {
  // The reader works on the bytes parameter, which is this function's own copy and lives until the
  // load has ended.
  CXxxMemStream reader;
  reader.Open(mode, static_cast<DWORD>(bytes.size()), bytes.empty() ? nullptr : bytes.data());
  try {
    SerializeTgActionChainPtr(tree, reader);
  } catch (CXxxException& e) {
    // A failure returns before left is written, so a caller sees its preset value there.
    return e.GetCode();
  }
  // What the load did not consume; 0 shows that the whole image was read.
  if (left != nullptr) *left = reader.GetRemaining();
  return 0;
}

// Lowest byte first, whatever the host's order: 0x12345678 becomes 78 56 34 12.
void PutDword(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}
// Copies the bit pattern, so the float is stored as its four raw bytes and not converted to an
// integer.
void PutFloat(std::vector<BYTE>& out, float value) {
  DWORD bits = 0;
  std::memcpy(&bits, &value, 4);
  PutDword(out, bits);
}

// A class id is the index of the class in the sorted table. It can shift when a class is
// registered, so the tests look ids up here and never write them as constants. Sorting must come
// before the search.
DWORD ClassId(const char* name) {
  g_VirtualClassTypes.Sort();
  return g_VirtualClassTypes.FindIndex(name);
}

// Null for a null pointer as well as for an element that is not a chain.
_TgActionChain* AsChain(_TgActElement* e) { return dynamic_cast<_TgActionChain*>(e); }

// The tree outlives the local builder and belongs to the returned pointer. A text that yields no
// element gives a null pointer; a malformed one throws.
ElementPtr Build(const char* text) {
  CActionTreeBuilder builder;
  return ElementPtr(builder.BuildFromText(text));
}

// Answers the child of a chain of exactly one if it is a T. No chain, another count and another
// class all give null, so callers need a single check.
template <typename T>
T* OnlyAs(_TgActElement* e) {
  _TgActionChain* chain = AsChain(e);
  if (chain == nullptr || chain->GetCount() != 1) return nullptr;
  return dynamic_cast<T*>(chain->GetElementAt(0));
}

// Fills all bytes with 0xA5, so that a byte cleared or changed by a run stands out; in a zeroed
// context a clearing would go unnoticed.
SActionContext FilledContext() {
  SActionContext context;
  std::memset(&context, 0xA5, sizeof context);
  return context;
}

// ---------------------------------------------------------------------------
// Running a chain

TEST(ActionChainRun, AnEmptyChainClearsTheTotalsFlagsAndFlagByteOnly) {
  SActionContext context = FilledContext();
  // The reference copy must be taken before the run, as the loop compares byte for byte against
  // it.
  const SActionContext before = context;
  _TgActionChain chain;
  EXPECT_EQ(chain.Execute(&context), 0u);
  const BYTE* now = reinterpret_cast<const BYTE*>(&context);
  const BYTE* was = reinterpret_cast<const BYTE*>(&before);
  for (size_t i = 0; i < sizeof context; ++i) {
    // The sixteen bytes 68 to 83 must be zero and all others must still hold 0xA5. The offsets are
    // tied to the layout of SActionContext, so moving a field there means changing them here.
    if (i >= 68 && i < 84)
      EXPECT_EQ(now[i], 0) << i;
    else
      EXPECT_EQ(now[i], was[i]) << i;
  }
}

// The chain has to fetch its next link before it runs a child, since a child may unlink itself.
// Read afterwards, the link of "leaving" would no longer lead to "last".
TEST(ActionChainRun, AnswersTheLastChildAndTakesTheNextLinkFirst) {
  RunLog().clear();
  _TgActionChain* chain = NewChain();
  // The first child leaves the chain while it runs; the second still runs.
  auto* leaving = XxxNewStruct<CNamedElement>(0, "leaving", 5u, false, chain);
  chain->AddElement(leaving);
  chain->AddElement(XxxNewStruct<CNamedElement>(0, "last", 9u));
  SActionContext context = FilledContext();
  // The answer is 9, that of the last child: neither the 5 of the first nor the sum 14.
  EXPECT_EQ(chain->Execute(&context), 9u);
  EXPECT_EQ(RunLog(), (std::vector<std::string>{"leaving", "last"}));
  EXPECT_EQ(chain->GetCount(), 1);
  // No longer in the chain, so deleting the chain would not reach it; it needs its own Delete.
  leaving->Delete();
  chain->Delete();
}

// The answers work like a short-circuit "or". With {false, true, true} the second child settles
// it, so two are asked and the third is not; with no children the answer is false.
TEST(ActionChainRun, CanApplyIsTrueAsSoonAsOneChildAnswersTrue) {
  struct Case {
    std::vector<bool> answers;
    bool expected;
    // The expected number of log entries, one for each child asked.
    size_t asked;
  } cases[] = {
      {{}, false, 0},
      {{false, false}, false, 2},
      {{false, true, true}, true, 2},
      {{true, false}, true, 1},
  };
  // Three names, so a case may list at most three answers.
  static const char* const kNames[] = {"a", "b", "c"};
  for (const Case& c : cases) {
    RunLog().clear();
    _TgActionChain chain;
    for (size_t i = 0; i < c.answers.size(); ++i)
      chain.AddElement(XxxNewStruct<CNamedElement>(0, kNames[i], 0u, c.answers[i]));
    EXPECT_EQ(chain.CanApply(nullptr, nullptr), c.expected) << c.answers.size();
    EXPECT_EQ(RunLog().size(), c.asked) << c.answers.size();
  }
}

// [A; [B; C]; D]
struct SNestedTree {
  // Adding an element hands it to its chain, so outer ends up holding the entire tree; the other
  // pointers only serve for comparing.
  SNestedTree() {
    outer = NewChain();
    inner = NewChain();
    a = XxxNewStruct<CNamedElement>(0, "A");
    b = XxxNewStruct<CNamedElement>(0, "B");
    c = XxxNewStruct<CNamedElement>(0, "C");
    d = XxxNewStruct<CNamedElement>(0, "D");
    inner->AddElement(b);
    inner->AddElement(c);
    outer->AddElement(a);
    outer->AddElement(inner);
    outer->AddElement(d);
  }
  // Takes inner and the four leaves along; deleting one of them separately would free it twice.
  ~SNestedTree() { outer->Delete(); }
  _TgActionChain* outer;
  _TgActionChain* inner;
  CNamedElement *a, *b, *c, *d;
};

// A search has a side effect: g_pLastSearchedChain ends at the chain that directly holds the
// match. For "C" that is inner. For "D" the search has been through inner and must point back to
// outer, and a failed search for "E" also ends at outer.
TEST(ActionChainSearch, FindByNameLeavesTheChainThatHoldsTheElement) {
  SNestedTree tree;
  struct Case {
    const char* name;
    _TgActElement* found;
    _TgActionChain* holder;
  } cases[] = {
      {"C", tree.c, tree.inner},
      {"B", tree.b, tree.inner},
      {"A", tree.a, tree.outer},
      {"D", tree.d, tree.outer},
      {"E", nullptr, tree.outer},
  };
  for (const Case& c : cases) {
    // Reset for each case, so a value left by the previous search cannot satisfy the check.
    g_pLastSearchedChain = nullptr;
    EXPECT_EQ(tree.outer->FindByName(c.name), c.found) << c.name;
    EXPECT_EQ(g_pLastSearchedChain, c.holder) << c.name;
  }
}

TEST(ActionChainSearch, TheResearchMarkerIsFoundTwoChainsDeep) {
  ElementPtr outer(NewChain());
  _TgActionChain* middle = NewChain();
  _TgActionChain* inner = NewChain();
  auto* marker = XxxNewStruct<CResearch_StandardFinish>(0);
  // A sibling whose name is the beginning of the searched one: it stands first and must not be
  // taken for the marker.
  inner->AddElement(XxxNewStruct<CResearch>(0));
  inner->AddElement(marker);
  middle->AddElement(inner);
  AsChain(outer.get())->AddElement(XxxNewStruct<CSpellAction>(0));
  AsChain(outer.get())->AddElement(middle);
  EXPECT_EQ(outer->FindByName("CResearch_StandardFinish"), marker);
  // The innermost chain is the recorded one, not the chain on which the search was started.
  EXPECT_EQ(g_pLastSearchedChain, inner);
}

// A chain is listed before its children, and a nested chain is finished before the next sibling:
// outer, A, inner, B, C, D. That makes six entries, two chains and four leaves.
TEST(ActionChainSearch, AddToListIsPreOrder) {
  SNestedTree tree;
  _TgActElement* slots[8] = {};
  // Starts at count 0 with room for 8, two more than needed, so the room does not limit the
  // result.
  SActionElementList list{slots, 0, 8};
  tree.outer->AddToList(&list);
  ASSERT_EQ(list.iCount, 6);
  const std::vector<_TgActElement*> got(slots, slots + 6);
  EXPECT_EQ(got, (std::vector<_TgActElement*>{tree.outer, tree.a, tree.inner, tree.b, tree.c, tree.d}));
}

// ---------------------------------------------------------------------------
// Saved trees

TEST(ActionTreeSave, ANullPointerIsAZeroFlagAlone) {
  _TgActElement* tree = nullptr;
  EXPECT_EQ(SaveTree(&tree), (std::vector<BYTE>{0, 0, 0, 0}));
  _TgActElement* loaded = nullptr;
  // Preset to a value other than 0, so the check below proves that it was written.
  DWORD left = 99;
  EXPECT_EQ(LoadTree({0, 0, 0, 0}, &loaded, CXxxMemStream::kModeReadCreate, &left), 0u);
  EXPECT_EQ(loaded, nullptr);
  EXPECT_EQ(left, 0u);
}

TEST(ActionTreeSave, ASingleElementIsWrittenAsAChainOfOne) {
  // Held as a raw pointer on purpose: saving replaces it with the wrapping chain, and an
  // ElementPtr would go on holding the child alone.
  _TgActElement* tree = XxxNewStruct<CSpellAction_ManaChange>(0, -3.0f);
  const std::vector<BYTE> bytes = SaveTree(&tree);
  // EnsureChain made the owner's pointer a chain too.
  ASSERT_NE(AsChain(tree), nullptr);
  _TgActElement* loaded = nullptr;
  ASSERT_EQ(LoadTree(bytes, &loaded), 0u);
  ElementPtr owned(loaded);
  auto* action = OnlyAs<CSpellAction_ManaChange>(loaded);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->fAmount, -3.0f);
  // Deletes the chain that saving created, and with it the element.
  tree->Delete();
}

TEST(ActionTreeSave, UnregisteredClassesComeBackInertAndTheChainKeepsItsLength) {
  ElementPtr tree(NewChain());
  AsChain(tree.get())->AddElement(XxxNewStruct<CSpell>(0));
  AsChain(tree.get())->AddElement(XxxNewStruct<CSpellAction_HpChange>(0, -1.0f));
  AsChain(tree.get())->AddElement(XxxNewStruct<CResearch_StandardFinish>(0));
  AsChain(tree.get())->AddElement(XxxNewStruct<CNamedElement>(0, "Bless"));
  // The tree is a chain already, so saving leaves this copy unchanged and the ElementPtr remains
  // the owner.
  _TgActElement* raw = tree.get();
  const std::vector<BYTE> bytes = SaveTree(&raw);
  _TgActElement* loaded = nullptr;
  ASSERT_EQ(LoadTree(bytes, &loaded), 0u);
  ElementPtr owned(loaded);
  ASSERT_EQ(AsChain(loaded)->GetCount(), 4);
  // Only the hit-point change keeps its class. The other three become plain _TgActElement objects
  // at their own positions, so indices into the chain stay valid after a load.
  const char* names[] = {"_TgActElement", "CSpellAction_HpChange", "_TgActElement", "_TgActElement"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(AsChain(loaded)->GetElementAt(i)->GetClassName(), names[i]) << i;
}

TEST(ActionTreeSave, ValueElementsSaveAsTheNullIdAndLoadAsNull) {
  const std::vector<_VirtualStruct*> values = {XxxNewStruct<_VFLOAT>(0, 1.5f), XxxNewStruct<_VDWORD>(0, 7u),
                                               XxxNewStruct<_VWORD>(0, WORD{7}), XxxNewStruct<_VBYTE>(0, BYTE{7})};
  // Each size is four bytes plus the value: 4 + 4 for the float and the DWORD, 4 + 2 for the WORD,
  // 4 + 1 for the BYTE.
  const DWORD sizes[] = {8, 8, 6, 5};
  for (size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i]->GetSize(), sizes[i]) << i;
    EXPECT_STREQ(values[i]->GetClassType()->name, "_VirtualStruct") << i;
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    CVirtualClassType::SaveObject(values[i], writer);
    std::vector<BYTE> bytes = Bytes(array);
    // Lowest byte first this is 0x000F423F, or 999999, the null id. No value follows it, so the
    // contents of a value element are lost on saving.
    EXPECT_EQ(bytes, (std::vector<BYTE>{0x3F, 0x42, 0x0F, 0x00})) << i;
    CXxxMemStream reader;
    reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    // The null id is a valid image: loading answers null and does not throw.
    EXPECT_EQ(CVirtualClassType::LoadObject(reader), nullptr) << i;
    values[i]->Delete();
  }
}

// Five words lead up to the child and twenty bytes follow: three base words (12), the amount (4)
// and a reserved word (4), 40 bytes in all.
TEST(ActionTreeSave, TheHpChangeImageIsItsClassIdAndTwentyBytes) {
  _TgActElement* tree = XxxNewStruct<CSpellAction_HpChange>(0, -5.0f);
  const std::vector<BYTE> bytes = SaveTree(&tree);
  std::vector<BYTE> expected;
  PutDword(expected, 1);                                // present
  PutDword(expected, 0);                                // chain kind
  PutDword(expected, ClassId("_VElementChain"));        // the children's chain
  PutDword(expected, 1);                                // count
  PutDword(expected, ClassId("CSpellAction_HpChange"));  // the child
  for (int i = 0; i < 3; ++i) PutDword(expected, 0);    // base words
  PutFloat(expected, -5.0f);
  PutDword(expected, 0);  // reserved
  EXPECT_EQ(bytes, expected);
  tree->Delete();
}

// A chain of kind 2 made by hand from the element layouts: a mana check of
// 30, a null id, a plain CSpellAction and a hit-point change of -5.
std::vector<BYTE> HandMadeChain() {
  // Byte offsets that the failure cases patch: presence flag at 0, chain kind at 4, chain class id
  // at 8, count at 12, first child's id at 16. The whole image has 68 bytes.
  std::vector<BYTE> b;
  PutDword(b, 1);
  PutDword(b, 2);
  PutDword(b, 0x12345678);  // the children's chain class id: ignored
  PutDword(b, 4);
  PutDword(b, ClassId("CSpellAction_ManaCheck"));
  PutDword(b, 0xDEAD);  // base words: meaningless when read
  PutDword(b, 0xBEEF);
  PutDword(b, 7);
  PutFloat(b, 30.0f);
  // The null id: it uses up one of the four counted children but adds none to the loaded chain.
  PutDword(b, 999999);
  PutDword(b, ClassId("CSpellAction"));
  PutDword(b, ClassId("CSpellAction_HpChange"));
  PutDword(b, 0);
  PutDword(b, 0);
  PutDword(b, 0);
  PutFloat(b, -5.0f);
  PutDword(b, 0);
  return b;
}

TEST(ActionTreeSave, AHandMadeChainLoads) {
  _TgActElement* loaded = nullptr;
  DWORD left = 99;
  ASSERT_EQ(LoadTree(HandMadeChain(), &loaded, CXxxMemStream::kModeReadCreate, &left), 0u);
  ElementPtr owned(loaded);
  EXPECT_EQ(left, 0u);
  _TgActionChain* chain = AsChain(loaded);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(chain->dwChainKind, 2u);
  // Four children were counted in the image; the null one is dropped.
  ASSERT_EQ(chain->GetCount(), 3);
  auto* check = dynamic_cast<CSpellAction_ManaCheck*>(chain->GetElementAt(0));
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->fRequired, 30.0f);
  EXPECT_STREQ(chain->GetElementAt(1)->GetClassName(), "CSpellAction");
  auto* hp = dynamic_cast<CSpellAction_HpChange*>(chain->GetElementAt(2));
  ASSERT_NE(hp, nullptr);
  EXPECT_EQ(hp->fAmount, -5.0f);
  // Written again: the base words are zeros, the children's chain has its
  // own class id and the null id is gone.
  std::vector<BYTE> expected;
  PutDword(expected, 1);
  PutDword(expected, 2);
  PutDword(expected, ClassId("_VElementChain"));
  // The count is that of the live children, 3 and not the 4 that were read, so this image is four
  // bytes shorter than the loaded one.
  PutDword(expected, 3);
  PutDword(expected, ClassId("CSpellAction_ManaCheck"));
  for (int i = 0; i < 3; ++i) PutDword(expected, 0);
  PutFloat(expected, 30.0f);
  PutDword(expected, ClassId("CSpellAction"));
  PutDword(expected, ClassId("CSpellAction_HpChange"));
  for (int i = 0; i < 3; ++i) PutDword(expected, 0);
  PutFloat(expected, -5.0f);
  PutDword(expected, 0);
  // The loaded tree is a chain, so saving does not replace the pointer and the ElementPtr above
  // stays valid.
  EXPECT_EQ(SaveTree(&loaded), expected);
}

TEST(ActionTreeSave, BadStreamsFailWithTheirCodesAndKeepNoTree) {
  const std::vector<BYTE> good = HandMadeChain();
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD code;
  };
  std::vector<Case> cases;
  // Cuts at 1, 6, 11 and so on up to 66 of the 68 bytes. Steps of five fall inside words and also
  // on their borders, such as 16, just before the first child, and 36, between the first two
  // children.
  for (size_t cut = 1; cut < good.size(); cut += 5)
    cases.push_back({"cut", std::vector<BYTE>(good.begin(), good.begin() + static_cast<long>(cut)), XXX_E_STREAMREAD});
  std::vector<BYTE> flag = good;
  // Only 0 (null) and 1 (present) are valid flags.
  flag[0] = 2;
  cases.push_back({"flag 2", flag, XXX_E_BADFORMAT});
  std::vector<BYTE> unknown = good;
  std::memcpy(unknown.data() + 16, "\x00\x50\x00\x00", 4);  // id 20480: no class
  cases.push_back({"unknown id", unknown, XXX_E_BADFORMAT});
  std::vector<BYTE> notElement = good;
  // A registered class that is not an action element: the id is found, yet it must be refused as a
  // child.
  const DWORD chainId = ClassId("_VElementChain");
  std::memcpy(notElement.data() + 16, &chainId, 4);
  cases.push_back({"not an element", notElement, XXX_E_BADFORMAT});
  std::vector<BYTE> huge = good;
  // A count of 0x0FFFFFFF, far more children than the bytes left could hold. It must fail as a
  // short stream.
  std::memcpy(huge.data() + 12, "\xff\xff\xff\x0f", 4);
  cases.push_back({"count", huge, XXX_E_STREAMREAD});
  for (const Case& c : cases) {
    _TgActElement* loaded = nullptr;
    EXPECT_EQ(LoadTree(c.bytes, &loaded), c.code) << c.what << " " << c.bytes.size();
    EXPECT_EQ(loaded, nullptr) << c.what;
    // Reading into a held chain: a failure leaves it as it was.
    _TgActElement* held = NewChain();
    // One child makes a half-done load visible: a cleared chain would count 0, and one with
    // children appended would count more than 1.
    AsChain(held)->AddElement(XxxNewStruct<CSpellAction>(0));
    // kModeRead reads into the existing chain, where the load above had to create one.
    EXPECT_EQ(LoadTree(c.bytes, &held, CXxxMemStream::kModeRead), c.code) << c.what;
    ASSERT_NE(AsChain(held), nullptr);
    EXPECT_EQ(AsChain(held)->GetCount(), 1) << c.what;
    held->Delete();
  }
}

TEST(ActionTreeSave, TheCountIsHeldToTheBytesLeft) {
  // Children of the null id take four bytes each: n of them in 4n bytes
  // load, n + 1 in the same bytes do not.
  for (DWORD n : {0u, 1u, 5u}) {
    std::vector<BYTE> b;
    PutDword(b, 1);
    PutDword(b, 0);
    PutDword(b, 0);
    PutDword(b, n);
    for (DWORD i = 0; i < n; ++i) PutDword(b, 999999);
    _TgActElement* loaded = nullptr;
    EXPECT_EQ(LoadTree(b, &loaded), 0u) << n;
    ASSERT_NE(AsChain(loaded), nullptr);
    EXPECT_EQ(AsChain(loaded)->GetCount(), 0);
    loaded->Delete();
    // Offset 12 is the lowest byte of the count. With n = 5 it now promises 6 children, 24 bytes,
    // while 20 are there; with n = 0 it promises one child and no bytes follow.
    b[12] = static_cast<BYTE>(n + 1);
    loaded = nullptr;
    EXPECT_EQ(LoadTree(b, &loaded), XXX_E_STREAMREAD) << n;
    EXPECT_EQ(loaded, nullptr);
  }
}

// A null pointer stays null and does not become an empty chain, and a chain is not wrapped a
// second time. Only a plain element gets a new chain, of kind 0, around it.
TEST(ActionTreeSave, EnsureChainWrapsOnlyAPlainElement) {
  _TgActElement* none = nullptr;
  EnsureChain(&none);
  EXPECT_EQ(none, nullptr);
  _TgActElement* chain = NewChain();
  _TgActElement* before = chain;
  EnsureChain(&chain);
  EXPECT_EQ(chain, before);
  chain->Delete();
  auto* element = XxxNewStruct<CSpellAction>(0);
  _TgActElement* wrapped = element;
  EnsureChain(&wrapped);
  ASSERT_NE(AsChain(wrapped), nullptr);
  EXPECT_EQ(AsChain(wrapped)->dwChainKind, 0u);
  EXPECT_EQ(AsChain(wrapped)->GetElementAt(0), element);
  // The new chain owns the element, so this one Delete ends both.
  wrapped->Delete();
}

// ---------------------------------------------------------------------------
// Bases

TEST(SpellBases, BareBasesChangeNothingInTheContext) {
  CSpell spell;
  CSpellAction action;
  CResearch research;
  for (_TgActElement* e : std::initializer_list<_TgActElement*>{&spell, &action, &research}) {
    SActionContext context = FilledContext();
    const SActionContext before = context;
    e->Execute(&context);
    EXPECT_EQ(std::memcmp(&context, &before, sizeof context), 0) << e->GetClassName();
  }
  // Without trees of their own, only the CSpellAction base answers true; CSpell and CResearch
  // answer false.
  EXPECT_FALSE(spell.CanApply(nullptr, nullptr));
  EXPECT_TRUE(action.CanApply(nullptr, nullptr));
  EXPECT_FALSE(research.CanApply(nullptr, nullptr));
}

// Callers may dereference and write the answer without a null check. Both classes answer the same
// address, which lies outside the first object.
TEST(SpellBases, ASpellWithoutTreesAnswersAPlaceNoSpellOwns) {
  CSpell first;
  CSpellAction second;
  _TgActElement** place = first.GetElementParam(0);
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(*place, nullptr);
  EXPECT_EQ(second.GetElementParam(0), place);
  EXPECT_FALSE(reinterpret_cast<BYTE*>(place) >= reinterpret_cast<BYTE*>(&first) &&
               reinterpret_cast<BYTE*>(place) < reinterpret_cast<BYTE*>(&first) + sizeof first);
  // The place is shared, so it must be null again before this local object ends; otherwise a later
  // caller would find a dangling pointer there.
  CSpellAction written;
  *place = &written;  // writable
  EXPECT_EQ(*place, &written);
  *place = nullptr;
}

TEST(SpellBases, ASpellActionSavesItsClassIdOnly) {
  CSpellAction action;
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  action.Serialize(writer);
  std::vector<BYTE> bytes = Bytes(array);
  std::vector<BYTE> expected;
  PutDword(expected, ClassId("CSpellAction"));
  EXPECT_EQ(bytes, expected);
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
  // LoadObject answers the root type, which is why this pointer is not an ElementPtr.
  std::unique_ptr<_VirtualStruct, ElementDeleter> loaded(CVirtualClassType::LoadObject(reader));
  ASSERT_NE(loaded, nullptr);
  EXPECT_STREQ(loaded->GetClassName(), "CSpellAction");
  EXPECT_EQ(reader.GetRemaining(), 0u);
}

// ---------------------------------------------------------------------------
// Element ids

TEST(ManaActionIds, BuildersSetTheAmountsAndImagesHaveTheirSizes) {
  // The pair 10003 and 10004 builds the same class from the same text 10 and differs only in the
  // sign of the amount. Identifier 10043 negates too: 7 becomes -7.
  struct Case {
    const char* text;
    const char* className;
    float amount;
    // The three base words make 12, an amount adds 4, and the reserved word of the hit-point
    // change adds another 4: 12, 16 or 20.
    size_t savedAfterClassId;
  } cases[] = {
      {"#10043 1 7", "CSpellAction_HpChange", -7.0f, 20},
      {"#10003 1 10", "CSpellAction_ManaChange", 10.0f, 16},
      {"#10004 1 10", "CSpellAction_ManaChange", -10.0f, 16},
      {"#10005 1 30", "CSpellAction_ManaCheck", 30.0f, 16},
      {"#21012 0", "CSpellAction_HasMaxMana", 0.0f, 12},
  };
  for (const Case& c : cases) {
    ElementPtr tree = Build(c.text);
    ASSERT_NE(AsChain(tree.get()), nullptr) << c.text;
    ASSERT_EQ(AsChain(tree.get())->GetCount(), 1) << c.text;
    _TgActElement* element = AsChain(tree.get())->GetElementAt(0);
    EXPECT_STREQ(element->GetClassName(), c.className);
    float amount = 0.0f;
    // The casts are independent, and CSpellAction_HasMaxMana matches none of them, so its amount
    // stays 0.
    if (auto* hp = dynamic_cast<CSpellAction_HpChange*>(element)) amount = hp->fAmount;
    if (auto* mana = dynamic_cast<CSpellAction_ManaChange*>(element)) amount = mana->fAmount;
    if (auto* check = dynamic_cast<CSpellAction_ManaCheck*>(element)) amount = check->fRequired;
    EXPECT_EQ(amount, c.amount) << c.text;
    CXxxDArrayBase array;
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
    element->Serialize(writer);
    EXPECT_EQ(static_cast<size_t>(array.count), 4 + c.savedAfterClassId) << c.text;
    // Compares just the lowest byte of the class id, which is written first.
    EXPECT_EQ(static_cast<const BYTE*>(array.GetItems())[0], ClassId(c.className) & 0xFF) << c.text;
  }
}

TEST(ManaActionIds, CutImagesFailAndMakeNothing) {
  for (const char* name : {"CSpellAction_HpChange", "CSpellAction_ManaChange", "CSpellAction_ManaCheck",
                           "CSpellAction_HasMaxMana"}) {
    std::vector<BYTE> bytes;
    PutDword(bytes, ClassId(name));
    // Eleven of the twelve bytes, so the read breaks off within the third base word.
    for (int i = 0; i < 11; ++i) bytes.push_back(0);  // one short of the base words
    CXxxMemStream reader;
    reader.Open(CXxxMemStream::kModeReadCreate, static_cast<DWORD>(bytes.size()), bytes.data());
    // Stays 0 if the load does not throw, and the check below then fails.
    DWORD code = 0;
    try {
      CVirtualClassType::LoadObject(reader);
    } catch (CXxxException& e) {
      code = e.GetCode();
    }
    EXPECT_EQ(code, XXX_E_STREAMREAD) << name;
  }
}

}  // namespace chain_protocol_test
