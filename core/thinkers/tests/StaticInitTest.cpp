/*
 * Checks that the program's globals are usable before main and cost no memory to build. A snapshot
 * taken by a dynamic initialiser records what other globals looked like at that time. The
 * allocation tests build the same kinds of object in raw storage by placement new, inside a
 * CountingScope that counts requests to the memory control and to the system. The rest checks the
 * memory tag tree and the frame-time and version rules.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "core/memory/MemoryControl.h"
#include "core/memory/MemoryTag.h"
#include "core/thinkers/StaticInit.h"
#include "core/containers/XxxString.h"
#include "gamedata/tables/GameData.h"
#include "platform/win32/Win32Memory.h"
#include "world/visual/W3EntityControl.h"

namespace {

// What a dynamic initialiser of this file saw: it runs before main, in an
// order C++ does not fix relative to the files that define the globals.
struct SBeforeMain {
  SBeforeMain()
      : soundHubName(g_SoundMessageControl.GetName()),
        soundHubReceivers(g_SoundMessageControl.GetReceivers().GetCount()),
        scenarioParent(g_MemoryTagScenario.GetParent()),
        emptyTextShared(CXxxString().IsSharedEmpty()) {}
  const char* soundHubName;
  int soundHubReceivers;
  CMemoryTag* scenarioParent;
  bool emptyTextShared;
};
SBeforeMain g_beforeMain;

// Counts every request that reaches a memory control or the system.
int g_requests = 0;
// Returning false lets the request go ahead, so the hook only counts.
bool CountSystemRequest(SIZE_T) {
  ++g_requests;
  return false;
}
class CCountingControl : public CGlobalMemoryControl {
 public:
  void* Alloc(DWORD size, DWORD flags, const char* file, int line, CMemoryTag* tag) override {
    ++g_requests;
    return CGlobalMemoryControl::Alloc(size, flags, file, line, tag);
  }
};

class CountingScope {
 public:
  // The member control is built before this body runs, so whatever its construction requests is
  // wiped by the reset of g_requests. The old control is saved before it is replaced.
  CountingScope() : saved(g_pMemoryControl) {
    g_requests = 0;
    g_pMemoryControl = &control;
    GlobalAllocSetRefusalHook(CountSystemRequest);
  }
  // The globals are put back before the member control is destroyed, so nothing can reach it
  // afterwards.
  ~CountingScope() {
    GlobalAllocSetRefusalHook(nullptr);
    g_pMemoryControl = saved;
  }
  CCountingControl control;
  CMemoryControl* saved;
};

// A global of this kind needs no dynamic initialisation at all.
constinit CMessageControl g_probeHub("Probe");

TEST(StaticInitTest, GlobalsAreReadyBeforeAnyDynamicInitialiser) {
  EXPECT_STREQ(g_beforeMain.soundHubName, "SoundMessageControl");
  EXPECT_EQ(g_beforeMain.soundHubReceivers, 0);
  EXPECT_EQ(g_beforeMain.scenarioParent, &g_MemoryTagGlobal);
  EXPECT_TRUE(g_beforeMain.emptyTextShared);
  EXPECT_STREQ(g_probeHub.GetName(), "Probe");
}

// Guards the tests below: their expected 0 would mean nothing if either route, XxxAlloc or plain
// new, went uncounted.
TEST(StaticInitTest, CountingCatchesEveryKindOfRequest) {
  CountingScope scope;
  void* guarded = XxxAlloc(16, 0, "", __LINE__, nullptr, nullptr);
  EXPECT_GE(g_requests, 1);
  // The second route is measured against this figure, since the first may raise the count by more
  // than one.
  const int afterGuarded = g_requests;
  auto* plain = new int(3);
  EXPECT_GT(g_requests, afterGuarded);
  delete plain;
  XxxFree(guarded);
}

TEST(StaticInitTest, InitialisersOfTheExistingGlobalsAllocateNothing) {
  // Storage on the stack with placement new runs only the constructors, so any request counted
  // comes from them and not from making room for the objects.
  alignas(CMessageControl) unsigned char hubStorage[sizeof(CMessageControl)];
  alignas(CMemoryTag) unsigned char rootStorage[sizeof(CMemoryTag)];
  alignas(CMemoryTag) unsigned char tagStorage[sizeof(CMemoryTag)];
  alignas(CXxxString) unsigned char textStorage[sizeof(CXxxString)];
  CountingScope scope;
  auto* hub = new (hubStorage) CMessageControl("SoundMessageControl");
  auto* root = new (rootStorage) CMemoryTag(nullptr, "Container", false);
  auto* tag = new (tagStorage) CMemoryTag(root, "StaticLightControl", false);
  auto* text = new (textStorage) CXxxString();
  EXPECT_EQ(g_requests, 0);
  EXPECT_TRUE(text->IsSharedEmpty());
  EXPECT_EQ(root->GetFirstChild(), tag);
  text->~CXxxString();
  hub->~CMessageControl();
  // Repeated after the destructors of the string and the hub, which must make no request either.
  EXPECT_EQ(g_requests, 0);
}

// The game data object is a global of the same kind: built empty, with no
// table storage until start-up reads "Game.orc".
TEST(StaticInitTest, GameDataIsBuiltWithoutAllocating) {
  // Static storage keeps the object off the stack; the constructor still runs only at the
  // placement new below.
  alignas(CGameData) static unsigned char storage[sizeof(CGameData)];
  CGameData* data = nullptr;
  {
    // The scope ends before the accessors and the destructor run, so only the constructor is
    // measured.
    CountingScope scope;
    data = new (storage) CGameData();
    EXPECT_EQ(g_requests, 0);
  }
  EXPECT_EQ(data->GetEntityTypes(), nullptr);
  EXPECT_EQ(data->m_pRoot, nullptr);
  EXPECT_EQ(data->m_DynamicVisualSets.GetCount(), 0);
  data->~CGameData();
}

// The visual entities' control and its drawing-order sorter are globals of
// the same kind: their room comes with the first level.
TEST(StaticInitTest, VisualEntityControlIsBuiltWithoutAllocating) {
  alignas(W3EntityControl) static unsigned char storage[sizeof(W3EntityControl)];
  W3EntityControl* control = nullptr;
  {
    CountingScope scope;
    control = new (storage) W3EntityControl();
    EXPECT_EQ(g_requests, 0);
  }
  EXPECT_EQ(control->GetSorter().GetCount(), 0u);
  control->~W3EntityControl();
  alignas(W3EntitySorter) static unsigned char sorterStorage[sizeof(W3EntitySorter)];
  // A fresh scope starts again at 0, so requests made since the first one closed do not count
  // against the sorter.
  CountingScope scope;
  auto* sorter = new (sorterStorage) W3EntitySorter();
  EXPECT_EQ(g_requests, 0);
  sorter->~W3EntitySorter();
}

TEST(StaticInitTest, StaticTagsHangUnderTheirParentsInTableOrder) {
  EXPECT_STREQ(g_apMemoryTags[0]->GetName(), "Container");
  EXPECT_STREQ(g_apMemoryTags[XXX_MEMORY_TAG_TABLE_SIZE - 1]->GetName(), "Scenario");
  EXPECT_EQ(g_apMemoryTags[0]->GetParent(), nullptr);
  for (int i = 1; i < XXX_MEMORY_TAG_TABLE_SIZE; ++i) {
    CMemoryTag* tag = g_apMemoryTags[i];
    CMemoryTag* parent = tag->GetParent();
    ASSERT_NE(parent, nullptr) << tag->GetName();
    bool parentEarlier = false;
    // A parent always stands earlier in the table. As only entry 0 has no parent, this also rules
    // out cycles and makes the whole table one tree under entry 0.
    for (int j = 0; j < i; ++j) parentEarlier |= g_apMemoryTags[j] == parent;
    EXPECT_TRUE(parentEarlier) << tag->GetName();
    bool listed = false;
    // The link must hold in both directions: the tag names its parent, and the parent's child list
    // contains the tag.
    for (CMemoryTag* child = parent->GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
      listed |= child == tag;
    }
    EXPECT_TRUE(listed) << tag->GetName();
  }
  for (CMemoryTag* tag : {&g_MemoryTagStaticLightControl, &g_MemoryTagW3Minimap}) {
    EXPECT_EQ(tag->GetParent(), &g_MemoryTagGlobal) << tag->GetName();
  }
}

TEST(StaticInitTest, GameTimeFromFrames) {
  // 2 frames are 66.67 and give 67, so the result is rounded and not cut. At 90000 frames
  // neighbouring floats lie 0.25 apart, and the product 2999999.89 already becomes 3000000 in
  // single precision.
  const std::pair<LONG, LONG> cases[] = {{0, 0}, {1, 33}, {2, 67}, {3, 100}, {30, 1000}, {-3, -100}, {90000, 3000000}};
  for (const auto& [frames, ms] : cases) EXPECT_EQ(XxxGameTimeFromFrames(frames), ms) << frames;
}

TEST(StaticInitTest, GameVersionComparison) {
  struct Case {
    DWORD highA, lowA, highB, lowB;
    bool older;
  };
  // 0x00010005 and 0x00010009 share the upper half 1, so neither is older. With high words 4 and 5
  // the low words play no part, even 0xFFFFFFFF against 0.
  const Case cases[] = {
      {5, 0x00010005, 5, 0x00010009, false},
      {5, 0x00010009, 5, 0x00010005, false},
      {5, 0x00010009, 5, 0x00020000, true},
      {5, 0x00020000, 5, 0x00010009, false},
      {4, 0xFFFFFFFF, 5, 0, true},
      {5, 0, 4, 0xFFFFFFFF, false},
      {5, 0x00010000, 5, 0x00010000, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(XxxIsGameVersionOlder(c.highA, c.lowA, c.highB, c.lowB), c.older)
        << std::hex << c.highA << ":" << c.lowA << " vs " << c.highB << ":" << c.lowB;
  }
}

}  // namespace
