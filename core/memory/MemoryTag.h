// Memory tags: named categories that count the bytes and blocks allocated
// under them. Tags form a tree; every count made in a tag is first made in
// its parent, so a category's figures include those of the categories below.
#pragma once

#include <array>
#include <atomic>

#include "core/memory/MemoryControl.h"
#include "core/system/BuildVariant.h"

class CMemoryTag : public CMemoryControl {
 public:
  static constexpr int kNameSize = 256;

  CMemoryTag() = default;
  CMemoryTag(CMemoryTag* parent, const char* name, bool heapOnly);

  // A tag allocates nothing: it only stands where a control is expected.
  DWORD GetSize() override;
  const char* GetClassName() override;
  void* Alloc(DWORD size, DWORD flags, const char* file, int line, CMemoryTag* tag) override;
  void Free(SXxxBlockHeader* header) override;
  DWORD BlockSize(void* block) override;

  // Zeroes the figures and links, stores the root flag and (unless root) the
  // parent, copies the name (cut to 255 characters) and appends the tag to the
  // end of the parent's child list.
  void SetName(CMemoryTag* parent, const char* name, bool root);

  // Count a request or a release of n bytes here and in every ancestor.
  void OnAlloc(LONG bytes) {
    for (CMemoryTag* tag = this; tag != nullptr; tag = tag->m_pParent) tag->Count(bytes);
  }
  void OnFree(LONG bytes) {
    for (CMemoryTag* tag = this; tag != nullptr; tag = tag->m_pParent) tag->Uncount(bytes);
  }

  // Notifications of the controls; each only passes the call up the chain.
  void OnAllocDone(void* block, DWORD size);
  void OnAllocMiss(DWORD size);
  void OnHeapAdded(DWORD size);
  void OnFreeDone(void* block);

  const char* GetName() const { return m_szName; }
  CMemoryTag* GetParent() const { return m_pParent; }
  CMemoryTag* GetFirstChild() const { return m_pFirstChild; }
  CMemoryTag* GetNextSibling() const { return m_pNextSibling; }
  bool IsRoot() const { return m_bRoot != 0; }
  bool IsHeapOnly() const { return m_bHeapOnly != 0; }

  LONG m_iTotalBytes = 0;
  LONG m_iBytesInUse = 0;
  LONG m_iPeakBytes = 0;
  LONG m_iAllocations = 0;
  LONG m_iBlocksInUse = 0;
  LONG m_iBlocksAtPeak = 0;
  char m_szName[kNameSize] = {};
  BYTE m_bRoot = 0;
  BYTE m_bHeapOnly = 0;
  CMemoryTag* m_pParent = nullptr;
  CMemoryTag* m_pFirstChild = nullptr;
  CMemoryTag* m_pNextSibling = nullptr;

 private:
  // Figures wrap as 32-bit counters do rather than overflowing. Each figure
  // is read and written as one 32-bit word of its own: the root tags are
  // counted on every allocation and release, and a wider access that spans
  // two figures would have to wait for the narrower write of the one before.
  static LONG Load(LONG& field) { return std::atomic_ref<LONG>(field).load(std::memory_order_relaxed); }
  static void Store(LONG& field, LONG value) {
    std::atomic_ref<LONG>(field).store(value, std::memory_order_relaxed);
  }
  static LONG Add(LONG a, LONG b) { return LONG(DWORD(a) + DWORD(b)); }
  void Count(LONG bytes) {
    const LONG inUse = Add(Load(m_iBytesInUse), bytes);
    const LONG blocks = Add(Load(m_iBlocksInUse), 1);
    Store(m_iTotalBytes, Add(Load(m_iTotalBytes), bytes));
    Store(m_iBytesInUse, inUse);
    Store(m_iAllocations, Add(Load(m_iAllocations), 1));
    Store(m_iBlocksInUse, blocks);
    if (inUse > Load(m_iPeakBytes)) {
      Store(m_iPeakBytes, inUse);
      Store(m_iBlocksAtPeak, blocks);
    }
  }
  void Uncount(LONG bytes) {
    Store(m_iBytesInUse, LONG(DWORD(Load(m_iBytesInUse)) - DWORD(bytes)));
    Store(m_iBlocksInUse, Add(Load(m_iBlocksInUse), -1));
  }
};

// The static tags of the core runtime. "Container" is the only root.
extern CMemoryTag g_MemoryTagContainer;
extern CMemoryTag g_MemoryTagL1Cache;
extern CMemoryTag g_MemoryTagGlobal;
extern CMemoryTag g_MemoryTagUnknown;
extern CMemoryTag g_MemoryTagDefault;
extern CMemoryTag g_MemoryTagXChess;
extern CMemoryTag g_MemoryTagGameServer;
extern CMemoryTag g_MemoryTagGameServerTemplate;
extern CMemoryTag g_MemoryTagGameServerAlloc;
extern CMemoryTag g_MemoryTagAttributeShell;
extern CMemoryTag g_MemoryTagGSAttribute;
extern CMemoryTag g_MemoryTagGSSpell;
extern CMemoryTag g_MemoryTagGSScenTrigg;
extern CMemoryTag g_MemoryTagGSCommands;
extern CMemoryTag g_MemoryTagGSEntities;
extern CMemoryTag g_MemoryTagGSMap;
extern CMemoryTag g_MemoryTagTargetingWorld;
extern CMemoryTag g_MemoryTagGSReplay;
extern CMemoryTag g_MemoryTagPathFinder;
extern CMemoryTag g_MemoryTagNodePath;
extern CMemoryTag g_MemoryTagAI;
extern CMemoryTag g_MemoryTagAIGlobal;
extern CMemoryTag g_MemoryTagAIWorld;
extern CMemoryTag g_MemoryTagAIEntity;
extern CMemoryTag g_MemoryTagAIMap;
extern CMemoryTag g_MemoryTagGameControl;
extern CMemoryTag g_MemoryTagPlayer;
extern CMemoryTag g_MemoryTagTriggerEdit;
extern CMemoryTag g_MemoryTagMap;
extern CMemoryTag g_MemoryTagScenario;
extern CMemoryTag g_MemoryTagStaticLightControl;
extern CMemoryTag g_MemoryTagW3Minimap;
// Static tags of the editor's build only (unnamed and outside the tree in
// the game's).
extern CMemoryTag g_MemoryTagVrnFc;
extern CMemoryTag g_MemoryTagConsole;
extern CMemoryTag g_MemoryTagXxx;
extern CMemoryTag g_MemoryTagW3;
extern CMemoryTag g_MemoryTagGameSpy;
extern CMemoryTag g_MemoryTagPMS;
extern CMemoryTag g_MemoryTagMeasure;

// The static tags in table order: the game's first thirty, "Container" to
// "Scenario"; the editor's build lists its 39, on to "Measure".
inline constexpr int XXX_MEMORY_TAG_TABLE_SIZE = kXxxEditorBuild ? 39 : 30;
extern const std::array<CMemoryTag*, XXX_MEMORY_TAG_TABLE_SIZE> g_apMemoryTags;

// Tags made on demand, by cleaned name and parent.
class CMemoryTagTable {
 public:
  static constexpr int kChains = 2048;
  static constexpr int kCleanSize = 1024;

  struct SNode {
    SNode* pNext;
    CMemoryTag tag;
    CMemoryTag* pParent;
    char szName[CMemoryTag::kNameSize];
  };

  // While disabled, answers parent; else the tag of the cleaned name under
  // parent, made on first use.
  CMemoryTag* GetTag(const char* name, CMemoryTag* parent, bool isTypeName);
  CMemoryTag* FindOrCreate(const char* name, CMemoryTag* parent);

  static int Hash(const char* name);
  // Cleaners write a zero-terminated text of at most size - 1 characters.
  static void CleanIdentifier(const char* text, char* out, int size);
  static void CleanClassName(const char* text, char* out, int size);

  BYTE m_bEnabled = 0;
  SNode* m_apChains[kChains] = {};
};

extern CMemoryTagTable g_MemoryTagTable;

// The hook's value after start-up: GetTag of the global table.
CMemoryTag* GetMemoryTag(const char* name, CMemoryTag* parent, bool isTypeName);
// The hook's value before start-up: answers parent unchanged.
CMemoryTag* XxxGetParentMemoryTag(const char* name, CMemoryTag* parent, bool isTypeName);
