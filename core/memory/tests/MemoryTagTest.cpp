/*
 * Checks the memory tags, a tree of named counters that allocations are booked in, and the table
 * that finds or creates tags by name. What is booked on a tag is also booked on its ancestors, so
 * many tests take a snapshot before a request and compare it with the figures afterwards. The
 * static tags are shared by the whole process and can hold amounts from elsewhere, hence the
 * differences. While the table is disabled, a look-up creates nothing and answers the given
 * parent. Tags made by the table stay after a test, so the tests using it must also hold when
 * repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/memory/BlockMemoryControl.h"
#include "core/memory/HeapMemoryControl.h"
#include "core/memory/MemoryControl.h"
#include "core/memory/MemoryTag.h"
#include "core/memory/tests/MemoryTestControls.h"

namespace {

// The six figures of a tag, for before/after comparisons.
struct Figures {
  LONG total, inUse, peak, allocations, blocksInUse, blocksAtPeak;
  // Copies the values, so later calls on the tag leave the snapshot as it was.
  explicit Figures(const CMemoryTag& t)
      : total(t.m_iTotalBytes), inUse(t.m_iBytesInUse), peak(t.m_iPeakBytes), allocations(t.m_iAllocations),
        blocksInUse(t.m_iBlocksInUse), blocksAtPeak(t.m_iBlocksAtPeak) {}
};

// Follows the sibling links from the first child, which gives the names in the order in which the
// children were added.
std::vector<std::string> ChildNames(const CMemoryTag& parent) {
  std::vector<std::string> names;
  for (CMemoryTag* child = parent.GetFirstChild(); child != nullptr; child = child->GetNextSibling())
    names.emplace_back(child->GetName());
  return names;
}

// Enables the global tag table for one test and disables it again.
struct EnabledTable {
  EnabledTable() { g_MemoryTagTable.m_bEnabled = 1; }
  // Runs even when a failed ASSERT leaves the test early. Other tests count on a disabled table,
  // and NullTagCountsAsUnknown checks for it.
  ~EnabledTable() { g_MemoryTagTable.m_bEnabled = 0; }
};

// Counting through a heap control and a block control of the test's own.
class TaggedControls : public CTestMemoryControls {
 protected:
  // What one small block adds to a tag: the stride of class (size + 8) / 8. For 100 bytes that is
  // 108 / 8 = 13, with slots of 112 bytes and a header on top. Use it only for sizes that the
  // classes cover, which end at 2655.
  LONG StrideFor(DWORD size) const {
    return LONG(blocks->GetClass((size + DWORD(XXX_GUARD_SIZE)) / 8).m_dwStride);
  }
};

}  // namespace

TEST(MemoryTagTest, StaticTagsFormTheCoreTree) {
  struct Case {
    CMemoryTag* tag;
    const char* name;
    CMemoryTag* parent;
    bool heapOnly;
  } cases[] = {
      {&g_MemoryTagContainer, "Container", nullptr, false},
      {&g_MemoryTagL1Cache, "L1Cache", &g_MemoryTagContainer, false},
      {&g_MemoryTagGlobal, "Global", &g_MemoryTagContainer, false},
      {&g_MemoryTagUnknown, "Unknown", &g_MemoryTagGlobal, false},
      {&g_MemoryTagDefault, "Default", &g_MemoryTagGlobal, false},
      {&g_MemoryTagXChess, "XChess", &g_MemoryTagGlobal, false},
      {&g_MemoryTagGameServer, "GameServer", &g_MemoryTagGlobal, false},
      {&g_MemoryTagGameServerTemplate, "GameServerTemplate", &g_MemoryTagGameServer, false},
      {&g_MemoryTagGameServerAlloc, "GameServerAlloc", &g_MemoryTagGameServer, false},
      {&g_MemoryTagAttributeShell, "AttributeShell", &g_MemoryTagGameServer, false},
      {&g_MemoryTagGSAttribute, "GSAttribute", &g_MemoryTagGameServer, false},
      {&g_MemoryTagGSSpell, "GSSpell", &g_MemoryTagGameServer, false},
      {&g_MemoryTagGSScenTrigg, "GSScenTrigg", &g_MemoryTagGameServer, false},
      {&g_MemoryTagGSCommands, "GSCommands", &g_MemoryTagGameServer, false},
      {&g_MemoryTagGSEntities, "GSEntities", &g_MemoryTagGameServer, false},
      {&g_MemoryTagGSMap, "GSMap", &g_MemoryTagGameServer, false},
      {&g_MemoryTagTargetingWorld, "TargetingWorld", &g_MemoryTagGameServer, false},
      {&g_MemoryTagGSReplay, "GSReplay", &g_MemoryTagGameServer, true},
      {&g_MemoryTagPathFinder, "PathFinder", &g_MemoryTagGlobal, false},
      {&g_MemoryTagNodePath, "NodePath", &g_MemoryTagPathFinder, false},
      {&g_MemoryTagAI, "AI", &g_MemoryTagGlobal, false},
      {&g_MemoryTagAIGlobal, "AIGlobal", &g_MemoryTagAI, false},
      {&g_MemoryTagAIWorld, "AIWorld", &g_MemoryTagAI, false},
      {&g_MemoryTagAIEntity, "AIEntity", &g_MemoryTagAI, false},
      {&g_MemoryTagAIMap, "AIMap", &g_MemoryTagAI, false},
      {&g_MemoryTagGameControl, "GameControl", &g_MemoryTagGlobal, false},
      {&g_MemoryTagPlayer, "Player", &g_MemoryTagGlobal, false},
      {&g_MemoryTagTriggerEdit, "TriggerEdit", &g_MemoryTagGameServer, false},
      {&g_MemoryTagMap, "Map", &g_MemoryTagGlobal, false},
      {&g_MemoryTagScenario, "Scenario", &g_MemoryTagGlobal, false},
      {&g_MemoryTagStaticLightControl, "StaticLightControl", &g_MemoryTagGlobal, false},
      {&g_MemoryTagW3Minimap, "W3Minimap", &g_MemoryTagGlobal, false},
  };
  for (int i = 0; i < int(std::size(cases)); ++i) {
    const Case& c = cases[i];
    EXPECT_STREQ(c.tag->GetName(), c.name);
    EXPECT_EQ(c.tag->GetParent(), c.parent) << c.name;
    EXPECT_EQ(c.tag->IsRoot(), c.parent == nullptr) << c.name;
    EXPECT_EQ(c.tag->IsHeapOnly(), c.heapOnly) << c.name;
    EXPECT_STREQ(c.tag->GetClassName(), "CMemoryControl") << c.name;
    // The global table holds the first thirty, in this order.
    if (i < XXX_MEMORY_TAG_TABLE_SIZE) {
      // The last two of the 32 rows, StaticLightControl and W3Minimap, lie beyond the table and
      // are checked only as tags.
      EXPECT_EQ(g_apMemoryTags[i], c.tag) << c.name;
    }
  }
  // Children in order of creation; other modules may add theirs behind.
  std::vector<std::string> expected = {"GameServerTemplate", "GameServerAlloc", "AttributeShell", "GSAttribute",
                                       "GSSpell",           "GSScenTrigg",     "GSCommands",     "GSEntities",
                                       "GSMap",             "TargetingWorld",  "GSReplay",       "TriggerEdit"};
  // TriggerEdit comes last although its parent is GameServer, because it is created after the
  // PathFinder and AI tags.
  std::vector<std::string> children = ChildNames(g_MemoryTagGameServer);
  // Has to stop the test on failure, since the next line would step past the end of a shorter
  // list.
  ASSERT_GE(children.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(children.begin(), children.begin() + expected.size()), expected);
  EXPECT_EQ(ChildNames(g_MemoryTagContainer), (std::vector<std::string>{"L1Cache", "Global"}));
}

TEST(MemoryTagTest, TagAllocatesNothing) {
  CMemoryTag tag(nullptr, "Plain", false);
  // A tag can be called like a memory control but only counts, so even a valid request gets null.
  EXPECT_EQ(tag.Alloc(16, XXX_ALLOC_ZEROFILL, "", 1, nullptr), nullptr);
  EXPECT_EQ(tag.BlockSize(nullptr), 0u);
  EXPECT_EQ(tag.GetSize(), DWORD(sizeof(void*)));
}

TEST(MemoryTagTest, SetNameRules) {
  // A null name is accepted and reads back as an empty one.
  CMemoryTag root(nullptr, nullptr, false);
  EXPECT_STREQ(root.GetName(), "");
  EXPECT_TRUE(root.IsRoot());

  CMemoryTag first(&root, "First", true);
  CMemoryTag second(&root, "Second", false);
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"First", "Second"}));
  EXPECT_FALSE(first.IsRoot());
  EXPECT_TRUE(first.IsHeapOnly());

  // SetName with the root flag keeps no parent, but still hangs the tag under it.
  CMemoryTag third;
  third.SetName(&root, "Third", true);
  EXPECT_EQ(third.GetParent(), nullptr);
  EXPECT_TRUE(third.IsRoot());
  EXPECT_EQ(ChildNames(root).back(), "Third");

  // Renaming zeroes the figures; a long name is cut to 255 characters.
  second.OnAlloc(40);
  std::string longName(300, 'x');
  second.SetName(nullptr, longName.c_str(), true);
  EXPECT_EQ(std::string(second.GetName()), std::string(255, 'x'));
  // The 40 bytes booked before the renaming must be gone, otherwise the new name would inherit
  // them.
  EXPECT_EQ(second.m_iBytesInUse, 0);
  EXPECT_EQ(second.m_iAllocations, 0);
  EXPECT_EQ(second.GetParent(), nullptr);
}

TEST(MemoryTagTest, CountsAndPeak) {
  CMemoryTag root(nullptr, "Root", false);
  CMemoryTag tag(&root, "Leaf", false);
  struct Step {
    bool alloc;
    LONG bytes;
    // Expected after the step. In the fifth step 15 bytes in one block only equal the old peak, so
    // blocksAtPeak stays at 2; the sixth reaches 16 and sets a new peak with two blocks.
    LONG inUse, peak, blocksInUse, blocksAtPeak;
  } steps[] = {
      {true, 10, 10, 10, 1, 1},
      {true, 5, 15, 15, 2, 2},
      {false, 5, 10, 15, 1, 2},
      {false, 10, 0, 15, 0, 2},
      {true, 15, 15, 15, 1, 2},  // a tie does not move the peak
      {true, 1, 16, 16, 2, 2},
  };
  // Both only rise, because a free takes nothing off them: the steps end at 31 bytes in 4
  // allocations.
  LONG total = 0, allocations = 0;
  for (const Step& s : steps) {
    if (s.alloc) {
      tag.OnAlloc(s.bytes);
      total += s.bytes;
      ++allocations;
    } else {
      tag.OnFree(s.bytes);
    }
    // The root has no other child and nothing is booked on it directly, so it must show the same
    // figures as the leaf.
    for (const CMemoryTag* t : {&tag, &root}) {
      Figures f(*t);
      EXPECT_EQ(f.inUse, s.inUse) << t->GetName();
      EXPECT_EQ(f.peak, s.peak) << t->GetName();
      EXPECT_EQ(f.blocksInUse, s.blocksInUse) << t->GetName();
      EXPECT_EQ(f.blocksAtPeak, s.blocksAtPeak) << t->GetName();
      EXPECT_EQ(f.total, total) << t->GetName();
      EXPECT_EQ(f.allocations, allocations) << t->GetName();
    }
  }
}

TEST(MemoryTagTest, PeakOfParentFollowsItsOwnSum) {
  // A parent's peak is the peak of the sum of its children, not the sum of
  // their peaks.
  CMemoryTag root(nullptr, "Root", false);
  CMemoryTag a(&root, "A", false), b(&root, "B", false);
  a.OnAlloc(100);
  a.OnFree(100);
  b.OnAlloc(60);
  EXPECT_EQ(a.m_iPeakBytes, 100);
  EXPECT_EQ(b.m_iPeakBytes, 60);
  // The sum went to 100, back to 0 and then to 60. Adding up the peaks of the children would give
  // 160.
  EXPECT_EQ(root.m_iPeakBytes, 100);
  EXPECT_EQ(root.m_iBytesInUse, 60);
}

TEST_F(TaggedControls, ReplayAllocationRaisesItsAncestorsOnly) {
  // The tag itself and its parents up to the root, each of which must rise by the same amount.
  CMemoryTag* raised[] = {&g_MemoryTagGSReplay, &g_MemoryTagGameServer, &g_MemoryTagGlobal,
                          &g_MemoryTagContainer};
  // None of these is an ancestor of GSReplay. Default is left out because the first request in the
  // loop counts there.
  CMemoryTag* untouched[] = {&g_MemoryTagL1Cache, &g_MemoryTagUnknown, &g_MemoryTagAI, &g_MemoryTagGSMap};
  // A small block (counted as its class's stride) and a large one, which the
  // heap-only flag sends to the heap control (counted as its rounded size).
  struct Case {
    DWORD size;
    // 100 counts as a 112-byte slot plus its header. 5000 counts as 5000 + 8 + 8 = 5016, which is
    // a multiple of 8 already.
    LONG counted;
  } cases[] = {{100, StrideFor(100)}, {5000, LONG((5000 + XXX_GUARD_SIZE + 8 + 7) / 8 * 8)}};
  for (const Case& c : cases) {
    // Open the class's page first: a page is counted in "L1Cache".
    XxxFree(XxxAlloc(c.size, XXX_ALLOC_ZEROFILL, "", 1, blocks, &g_MemoryTagDefault));
    // The snapshots must follow the request above. A page opened after them would raise L1Cache,
    // and also Container above it by more than the block itself.
    std::vector<Figures> before, beforeUntouched;
    for (CMemoryTag* t : raised) before.emplace_back(*t);
    for (CMemoryTag* t : untouched) beforeUntouched.emplace_back(*t);
    void* block = XxxAlloc(c.size, XXX_ALLOC_ZEROFILL, "", 1, blocks, &g_MemoryTagGSReplay);
    for (std::size_t i = 0; i < std::size(raised); ++i) {
      EXPECT_EQ(raised[i]->m_iBytesInUse - before[i].inUse, c.counted) << raised[i]->GetName() << " " << c.size;
      EXPECT_EQ(raised[i]->m_iBlocksInUse - before[i].blocksInUse, 1) << raised[i]->GetName();
    }
    for (std::size_t i = 0; i < std::size(untouched); ++i) {
      EXPECT_EQ(untouched[i]->m_iBytesInUse, beforeUntouched[i].inUse) << untouched[i]->GetName();
      EXPECT_EQ(untouched[i]->m_iAllocations, beforeUntouched[i].allocations) << untouched[i]->GetName();
    }
    XxxFree(block);
    // In use goes back; the running totals keep the request.
    for (std::size_t i = 0; i < std::size(raised); ++i) {
      EXPECT_EQ(raised[i]->m_iBytesInUse, before[i].inUse) << raised[i]->GetName();
      EXPECT_EQ(raised[i]->m_iBlocksInUse, before[i].blocksInUse) << raised[i]->GetName();
      // A free does not lower the total, so the full amount of this one request is still visible
      // after the block has gone back.
      EXPECT_EQ(raised[i]->m_iTotalBytes - before[i].total, c.counted) << raised[i]->GetName();
      EXPECT_EQ(raised[i]->m_iAllocations - before[i].allocations, 1) << raised[i]->GetName();
    }
  }
}

TEST_F(TaggedControls, NullTagCountsAsUnknown) {
  // Heap control (rounded request) and block control (stride).
  struct Case {
    CMemoryControl* control;
    DWORD size;
    // Both start from 13 + 8 = 21 bytes. The heap control rounds them to 24; the block control
    // takes class 2, whose slot is also 24 bytes, and counts the header as well.
    LONG counted;
  } cases[] = {{heap, 13, 24}, {blocks, 13, StrideFor(13)}};  // 13 + 8 guard bytes
  for (const Case& c : cases) {
    // Global can be compared even if the block control opens a page, because L1Cache hangs beside
    // Global and not below it.
    Figures unknown(g_MemoryTagUnknown), global(g_MemoryTagGlobal), defaults(g_MemoryTagDefault);
    void* block = XxxAlloc(c.size, XXX_ALLOC_ZEROFILL, "", 1, c.control, nullptr);
    EXPECT_EQ(g_MemoryTagUnknown.m_iBytesInUse - unknown.inUse, c.counted);
    EXPECT_EQ(g_MemoryTagGlobal.m_iBytesInUse - global.inUse, c.counted);
    // Default must gain nothing. The allocation count is compared because it would show a request
    // even after its free.
    EXPECT_EQ(g_MemoryTagDefault.m_iAllocations, defaults.allocations);
    XxxFree(block);
    EXPECT_EQ(g_MemoryTagUnknown.m_iBytesInUse, unknown.inUse);
    EXPECT_EQ(g_MemoryTagUnknown.m_iBlocksInUse, unknown.blocksInUse);
  }
  // With the table disabled, the look-up of a null parent answers null.
  ASSERT_EQ(g_MemoryTagTable.m_bEnabled, 0);
  EXPECT_EQ(GetMemoryTag("Anything", nullptr, false), nullptr);
  // The parent itself comes back, so a caller still has a tag to count in.
  EXPECT_EQ(GetMemoryTag("Anything", &g_MemoryTagAI, true), &g_MemoryTagAI);
}

TEST(MemoryTagTableTest, Hash) {
  struct Case {
    const char* name;
    // Characters at even positions, counted from 0, add their value plus 1024, those at odd
    // positions their value alone, and the sum is taken modulo 2048. ABC gives 65 + 1024 + 66 + 67
    // + 1024 = 2246 and so chain 198.
    int chain;
  } cases[] = {
      {"", 0},
      {"A", 65 + 1024},
      {"AB", 65 + 1024 + 66},
      {"ABC", (65 + 1024 + 66 + 67 + 1024) % 2048},
      {"\xFF", -1 + 1024},        // characters count as signed
      {"a\xFF", 97 + 1024 - 1},  // odd positions add the character alone
  };
  for (const Case& c : cases) EXPECT_EQ(CMemoryTagTable::Hash(c.name), c.chain) << c.name;
  // Null lands in the same chain as a name without characters and is not read.
  EXPECT_EQ(CMemoryTagTable::Hash(nullptr), 0);
}

TEST(MemoryTagTableTest, Cleaners) {
  struct Case {
    const char* text;
    // Chooses the cleaner: true for CleanClassName, false for CleanIdentifier.
    bool typeName;
    // An identifier begins at the first name character and ends before the next other one, so
    // **pGame->m_Map gives pGame. A class name loses a leading class or struct, and a double colon
    // becomes one underscore while a single one stays. Of a template only the arguments remain, so
    // the hash map row gives CUnit,int.
    const char* clean;
  } cases[] = {
      {"Units", false, "Units"},
      {"  m_apUnits[4]", false, "m_apUnits"},
      {"**pGame->m_Map", false, "pGame"},
      {"Vec3 position", false, "Vec3"},
      {"-+*", false, ""},
      {"", false, ""},
      {"CUnit", true, "CUnit"},
      {"class CUnit", true, "CUnit"},
      {"struct Game::SCell", true, "Game_SCell"},
      {"A::B::C", true, "A_B_C"},
      {"a:b", true, "a:b"},
      {"CXxxDArray<CUnit>", true, "CUnit"},
      {"class CXxxHashMap<class CUnit,int>", true, "CUnit,int"},
      {"CFoo>tail", true, "CFoo"},
      {"", true, ""},
  };
  for (const Case& c : cases) {
    char out[CMemoryTagTable::kCleanSize];
    if (c.typeName)
      CMemoryTagTable::CleanClassName(c.text, out, sizeof(out));
    else
      CMemoryTagTable::CleanIdentifier(c.text, out, sizeof(out));
    EXPECT_STREQ(out, c.clean) << c.text;
  }
  // The output never runs past its buffer.
  char small[4];
  // Four bytes hold three characters and the terminator, so the rest of the name is dropped.
  CMemoryTagTable::CleanIdentifier("abcdefgh", small, sizeof(small));
  EXPECT_STREQ(small, "abc");
  // The double colon takes up one place in the output, so A_B fills the buffer exactly.
  CMemoryTagTable::CleanClassName("A::B::C::D", small, sizeof(small));
  EXPECT_STREQ(small, "A_B");
}

TEST(MemoryTagTableTest, FindOrCreateRules) {
  EnabledTable enabled;
  // (An earlier run of this test in the same process made the tag already.)
  const std::vector<std::string> before = ChildNames(g_MemoryTagGameServer);
  // On a repeated run CUnit exists already, and other children may have been added behind it, so
  // the check for the newest child applies only to a new tag.
  const bool fresh = std::find(before.begin(), before.end(), "CUnit") == before.end();
  // The last argument marks a type name, so the word class is removed before the look-up.
  CMemoryTag* unit = GetMemoryTag("class CUnit", &g_MemoryTagGameServer, true);
  ASSERT_NE(unit, nullptr);
  EXPECT_STREQ(unit->GetName(), "CUnit");
  EXPECT_EQ(unit->GetParent(), &g_MemoryTagGameServer);
  // A new tag is its parent's newest child; a tag is never made twice.
  const std::vector<std::string> after = ChildNames(g_MemoryTagGameServer);
  if (fresh) EXPECT_EQ(after.back(), "CUnit");
  EXPECT_EQ(std::count(after.begin(), after.end(), "CUnit"), 1);

  struct Case {
    const char* name;
    // A tag is identified by its cleaned name together with its parent. Different spellings that
    // clean to CUnit meet in one tag, while another parent or another case gives a separate one.
    CMemoryTag* parent;
    bool typeName;
    bool same;  // the same tag as unit
  } cases[] = {
      {"CUnit", &g_MemoryTagGameServer, true, true},
      {"struct CUnit", &g_MemoryTagGameServer, true, true},
      {"  CUnit ", &g_MemoryTagGameServer, false, true},
      {"CUnit", &g_MemoryTagAI, true, false},  // another parent
      {"CUNIT", &g_MemoryTagGameServer, true, false},  // case counts
      {"CUnit", nullptr, true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetMemoryTag(c.name, c.parent, c.typeName) == unit, c.same) << c.name;

  // Tags made under a heap-only parent are heap-only; a null parent makes a root.
  EXPECT_TRUE(GetMemoryTag("Frames", &g_MemoryTagGSReplay, false)->IsHeapOnly());
  // The same name under another parent is a second tag, and it takes its flag from GSMap.
  EXPECT_FALSE(GetMemoryTag("Frames", &g_MemoryTagGSMap, false)->IsHeapOnly());
  EXPECT_TRUE(GetMemoryTag("Loose", nullptr, false)->IsRoot());

  // A name longer than the tag's field is cut, and finds the same tag again.
  std::string longName(400, 'q');
  CMemoryTag* cut = GetMemoryTag(longName.c_str(), &g_MemoryTagMap, false);
  EXPECT_EQ(std::string(cut->GetName()), std::string(255, 'q'));
  // If the full 400 characters were compared with the stored 255, they would never match and each
  // look-up would add another tag.
  EXPECT_EQ(GetMemoryTag(longName.c_str(), &g_MemoryTagMap, false), cut);

  // The newest node heads its chain.
  CMemoryTag* late = g_MemoryTagTable.FindOrCreate("A", &g_MemoryTagPlayer);
  // The chain for A is 65 + 1024 = 1089. Looking only at its head works as long as no other name
  // has been added to that chain since.
  EXPECT_EQ(&g_MemoryTagTable.m_apChains[CMemoryTagTable::Hash("A")]->tag, late);
}

TEST_F(TaggedControls, TableTagCountsUpToItsStaticParent) {
  EnabledTable enabled;
  // CPath hangs under NodePath, which hangs under PathFinder, so the amount has to climb two
  // levels from a tag made at run time into the static tree.
  CMemoryTag* tag = GetMemoryTag("CPath", &g_MemoryTagNodePath, true);
  Figures pathFinder(g_MemoryTagPathFinder);
  void* block = XxxAlloc(40, XXX_ALLOC_ZEROFILL, "", 1, blocks, tag);
  // No snapshot is needed for this tag: the block is freed below, so its bytes in use start at 0
  // on a repeated run too. 40 + 8 bytes select class 6, a 56-byte slot plus its header.
  EXPECT_EQ(tag->m_iBytesInUse, StrideFor(40));
  EXPECT_EQ(g_MemoryTagPathFinder.m_iBytesInUse - pathFinder.inUse, StrideFor(40));
  XxxFree(block);
  EXPECT_EQ(tag->m_iBytesInUse, 0);
  EXPECT_EQ(g_MemoryTagPathFinder.m_iBytesInUse, pathFinder.inUse);
}
