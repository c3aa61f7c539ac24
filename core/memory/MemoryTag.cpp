/*
 * Builds a tree of named memory tags and finds or creates further ones by name. SetName puts a tag
 * into its parent's child list; static tags get there during early static initialization, later
 * ones when GetTag is called on the enabled table. GetTag cleans the text, then FindOrCreate
 * hashes it to a chain and compares both parent and name, so the same name can exist under several
 * parents. Chains and child lists are changed without a lock here, so calls that may add a tag
 * must not overlap.
 */
#include "core/memory/MemoryTag.h"

#include <array>
#include <cstring>
#include <new>

#include "core/memory/MemoryControl.h"

// ---- CMemoryTag ----------------------------------------------------------

CMemoryTag::CMemoryTag(CMemoryTag* parent, const char* name, bool heapOnly) {
  SetName(parent, name, parent == nullptr);
  // SetName clears this flag, so it can only be set afterwards.
  m_bHeapOnly = heapOnly ? 1 : 0;
}

DWORD CMemoryTag::GetSize() { return DWORD(sizeof(void*)); }
const char* CMemoryTag::GetClassName() { return "CMemoryControl"; }
// If a tag is passed to XxxAlloc as the control, this null becomes an out-of-memory exception
// there.
void* CMemoryTag::Alloc(DWORD, DWORD, const char*, int, CMemoryTag*) { return nullptr; }
void CMemoryTag::Free(SXxxBlockHeader*) {}
DWORD CMemoryTag::BlockSize(void*) { return 0; }

// The tag must not hang in a tree yet, since zeroing the links would cut off its children and the
// siblings behind it. The root flag only decides whether m_pParent is stored; a non-null parent
// gets the tag in its child list either way.
void CMemoryTag::SetName(CMemoryTag* parent, const char* name, bool root) {
  m_iTotalBytes = m_iBytesInUse = m_iPeakBytes = 0;
  m_iAllocations = m_iBlocksInUse = m_iBlocksAtPeak = 0;
  std::memset(m_szName, 0, sizeof(m_szName));
  m_bHeapOnly = 0;
  m_pParent = m_pFirstChild = m_pNextSibling = nullptr;
  m_bRoot = root ? 1 : 0;
  if (!root) m_pParent = parent;
  if (name != nullptr) {
    std::size_t n = std::strlen(name);
    if (n > sizeof(m_szName) - 1) n = sizeof(m_szName) - 1;
    std::memcpy(m_szName, name, n);
  }
  if (parent != nullptr) {
    // The link variable addresses the slot to fill, either the parent's first-child field or the
    // last sibling's next field, so an empty list needs no separate case.
    CMemoryTag** link = &parent->m_pFirstChild;
    while (*link != nullptr) link = &(*link)->m_pNextSibling;
    *link = this;
  }
}

void CMemoryTag::OnAllocDone(void* block, DWORD size) {
  if (m_pParent != nullptr) m_pParent->OnAllocDone(block, size);
}
void CMemoryTag::OnAllocMiss(DWORD size) {
  if (m_pParent != nullptr) m_pParent->OnAllocMiss(size);
}
void CMemoryTag::OnHeapAdded(DWORD size) {
  if (m_pParent != nullptr) m_pParent->OnHeapAdded(size);
}
void CMemoryTag::OnFreeDone(void* block) {
  if (m_pParent != nullptr) m_pParent->OnFreeDone(block);
}

// ---- the static tags -------------------------------------------------------
// Built before any other static object, each parent before its children, so
// that tags of other modules can hang themselves under them.

#define XXX_CORE_TAG __attribute__((init_priority(101)))

// Tags of equal priority in one file are built in the order written. A parent has to come first
// because its constructor zeroes m_pFirstChild and would lose children already attached.
XXX_CORE_TAG CMemoryTag g_MemoryTagContainer(nullptr, "Container", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagL1Cache(&g_MemoryTagContainer, "L1Cache", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagGlobal(&g_MemoryTagContainer, "Global", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagUnknown(&g_MemoryTagGlobal, "Unknown", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagDefault(&g_MemoryTagGlobal, "Default", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagXChess(&g_MemoryTagGlobal, "XChess", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagGameServer(&g_MemoryTagGlobal, "GameServer", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagGameServerTemplate(&g_MemoryTagGameServer, "GameServerTemplate", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagGameServerAlloc(&g_MemoryTagGameServer, "GameServerAlloc", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagAttributeShell(&g_MemoryTagGameServer, "AttributeShell", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagGSAttribute(&g_MemoryTagGameServer, "GSAttribute", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagGSSpell(&g_MemoryTagGameServer, "GSSpell", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagGSScenTrigg(&g_MemoryTagGameServer, "GSScenTrigg", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagGSCommands(&g_MemoryTagGameServer, "GSCommands", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagGSEntities(&g_MemoryTagGameServer, "GSEntities", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagGSMap(&g_MemoryTagGameServer, "GSMap", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagTargetingWorld(&g_MemoryTagGameServer, "TargetingWorld", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagGSReplay(&g_MemoryTagGameServer, "GSReplay", true);
XXX_CORE_TAG CMemoryTag g_MemoryTagPathFinder(&g_MemoryTagGlobal, "PathFinder", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagNodePath(&g_MemoryTagPathFinder, "NodePath", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagAI(&g_MemoryTagGlobal, "AI", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagAIGlobal(&g_MemoryTagAI, "AIGlobal", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagAIWorld(&g_MemoryTagAI, "AIWorld", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagAIEntity(&g_MemoryTagAI, "AIEntity", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagAIMap(&g_MemoryTagAI, "AIMap", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagGameControl(&g_MemoryTagGlobal, "GameControl", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagPlayer(&g_MemoryTagGlobal, "Player", false);
// The parent argument, not the position in this list, sets the place in the tree: bytes counted
// here also count in GameServer, Global and Container.
XXX_CORE_TAG CMemoryTag g_MemoryTagTriggerEdit(&g_MemoryTagGameServer, "TriggerEdit", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagMap(&g_MemoryTagGlobal, "Map", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagScenario(&g_MemoryTagGlobal, "Scenario", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagStaticLightControl(&g_MemoryTagGlobal, "StaticLightControl", false);
XXX_CORE_TAG CMemoryTag g_MemoryTagW3Minimap(&g_MemoryTagGlobal, "W3Minimap", false);
// Without a parent, a count made in such a tag stays in that tag alone until SetName attaches it.
XXX_CORE_TAG CMemoryTag g_MemoryTagVrnFc;
XXX_CORE_TAG CMemoryTag g_MemoryTagConsole;
XXX_CORE_TAG CMemoryTag g_MemoryTagXxx;
XXX_CORE_TAG CMemoryTag g_MemoryTagW3;
XXX_CORE_TAG CMemoryTag g_MemoryTagGameSpy;
XXX_CORE_TAG CMemoryTag g_MemoryTagPMS;
XXX_CORE_TAG CMemoryTag g_MemoryTagMeasure;

namespace {

// The editor's build names its own static tags and hangs them under
// "Global", after the tags above.
void NameEditorMemoryTags() {
  if constexpr (kXxxEditorBuild) {
    const struct {
      CMemoryTag* tag;
      const char* name;
      bool heapOnly;
    } tags[] = {
        {&g_MemoryTagVrnFc, "VrnFc", true}, {&g_MemoryTagConsole, "Console", false},
        {&g_MemoryTagXxx, "Xxx", false},    {&g_MemoryTagW3, "W3", false},
        {&g_MemoryTagGameSpy, "GameSpy", false}, {&g_MemoryTagPMS, "PMS", true},
        {&g_MemoryTagMeasure, "Measure", false},
    };
    for (const auto& t : tags) {
      // This call resets the heap-only flag, so the assignment below has to follow it. The order
      // of the array becomes the order among the siblings.
      t.tag->SetName(&g_MemoryTagGlobal, t.name, false);
      t.tag->m_bHeapOnly = t.heapOnly ? 1 : 0;
    }
  }
}

struct SEditorMemoryTagNames {
  SEditorMemoryTagNames() { NameEditorMemoryTags(); }
};

}  // namespace

// This object exists for its constructor and has to stay below the tags: if it ran before Global
// was built, Global's constructor would erase the children added here.
XXX_CORE_TAG static const SEditorMemoryTagNames g_EditorMemoryTagNames;

namespace {

// Every static tag in table order; each build's table is the first
// XXX_MEMORY_TAG_TABLE_SIZE of them.
constexpr CMemoryTag* kStaticMemoryTags[] = {
    &g_MemoryTagContainer,   &g_MemoryTagL1Cache,        &g_MemoryTagGlobal,
    &g_MemoryTagUnknown,     &g_MemoryTagDefault,        &g_MemoryTagXChess,
    &g_MemoryTagGameServer,  &g_MemoryTagGameServerTemplate, &g_MemoryTagGameServerAlloc,
    &g_MemoryTagAttributeShell, &g_MemoryTagGSAttribute, &g_MemoryTagGSSpell,
    &g_MemoryTagGSScenTrigg, &g_MemoryTagGSCommands,     &g_MemoryTagGSEntities,
    &g_MemoryTagGSMap,       &g_MemoryTagTargetingWorld, &g_MemoryTagGSReplay,
    &g_MemoryTagPathFinder,  &g_MemoryTagNodePath,       &g_MemoryTagAI,
    &g_MemoryTagAIGlobal,    &g_MemoryTagAIWorld,        &g_MemoryTagAIEntity,
    &g_MemoryTagAIMap,       &g_MemoryTagGameControl,    &g_MemoryTagPlayer,
    &g_MemoryTagTriggerEdit, &g_MemoryTagMap,            &g_MemoryTagScenario,
    &g_MemoryTagStaticLightControl, &g_MemoryTagW3Minimap, &g_MemoryTagVrnFc,
    &g_MemoryTagConsole,     &g_MemoryTagXxx,            &g_MemoryTagW3,
    &g_MemoryTagGameSpy,     &g_MemoryTagPMS,            &g_MemoryTagMeasure,
};

// Runs at compile time, as addresses of static objects are constants. A table of 30 ends at index
// 29, Scenario, so StaticLightControl and W3Minimap are then in the tree but not in the table. A
// size above 39 would not compile.
constexpr std::array<CMemoryTag*, XXX_MEMORY_TAG_TABLE_SIZE> FirstStaticMemoryTags() {
  std::array<CMemoryTag*, XXX_MEMORY_TAG_TABLE_SIZE> table{};
  for (int i = 0; i < XXX_MEMORY_TAG_TABLE_SIZE; ++i) table[i] = kStaticMemoryTags[i];
  return table;
}

}  // namespace

constinit const std::array<CMemoryTag*, XXX_MEMORY_TAG_TABLE_SIZE> g_apMemoryTags = FirstStaticMemoryTags();

// ---- the tag table -------------------------------------------------------

constinit CMemoryTagTable g_MemoryTagTable;

CMemoryTag* XxxGetParentMemoryTag(const char*, CMemoryTag* parent, bool) { return parent; }

CMemoryTag* GetMemoryTag(const char* name, CMemoryTag* parent, bool isTypeName) {
  return g_MemoryTagTable.GetTag(name, parent, isTypeName);
}

CMemoryTag* CMemoryTagTable::GetTag(const char* name, CMemoryTag* parent, bool isTypeName) {
  if (!m_bEnabled) return parent;
  char clean[kCleanSize];
  if (isTypeName)
    CleanClassName(name, clean, kCleanSize);
  else
    CleanIdentifier(name, clean, kCleanSize);
  return FindOrCreate(clean, parent);
}

int CMemoryTagTable::Hash(const char* name) {
  if (name == nullptr) return 0;
  unsigned sum = 0;
  for (int i = 0; name[i] != '\0'; ++i) {
    // Bytes from 0x80 up count as negative whatever the platform's plain char does, for example
    // 0xE4 as -28. The unsigned sum still keeps the result between 0 and 2047.
    int c = static_cast<signed char>(name[i]);
    // For "Map" the sum is (77 + 1024) + 97 + (112 + 1024) = 2334, and 2334 % 2048 gives chain
    // 286. Reordered letters give the same sum, so the lookup must still compare the text.
    sum += unsigned(c + ((i & 1) == 0 ? 1024 : 0));
  }
  return int(sum % kChains);
}

CMemoryTag* CMemoryTagTable::FindOrCreate(const char* name, CMemoryTag* parent) {
  if (name == nullptr) name = "";
  char cut[CMemoryTag::kNameSize] = {};
  // Lookup and storage use the same text of at most 255 characters, so longer names that agree up
  // to there share one tag under the same parent. The zeroed buffer supplies the terminator that
  // strncpy omits when it cuts.
  std::strncpy(cut, name, sizeof(cut) - 1);
  int chain = Hash(cut);
  for (SNode* node = m_apChains[chain]; node != nullptr; node = node->pNext) {
    if (node->pParent == parent && std::strcmp(node->szName, cut) == 0) return &node->tag;
  }
  // The node comes straight from the system, so making a tag starts no nested request to a memory
  // control. If this throws, neither the chain nor the parent's child list has changed.
  auto* node = static_cast<SNode*>(XxxGlobalAlloc(XXX_ALLOC_ZEROFILL, sizeof(SNode)));
  // The constructor also hangs the tag under its parent, or makes it a root when parent is null.
  // The heap-only flag passes down from the parent.
  new (&node->tag) CMemoryTag(parent, cut, parent != nullptr && parent->IsHeapOnly());
  node->pParent = parent;
  std::memcpy(node->szName, cut, sizeof(cut));
  node->pNext = m_apChains[chain];
  m_apChains[chain] = node;
  return &node->tag;
}

namespace {
bool IsIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
}  // namespace

// Keeps the first run of identifier characters: "&m_pList[3]" becomes "m_pList". Null or text
// without such characters gives an empty string. The size must be at least 1, because the
// terminator is written in every case.
void CMemoryTagTable::CleanIdentifier(const char* text, char* out, int size) {
  int n = 0;
  if (text != nullptr) {
    while (*text != '\0' && !IsIdentifierChar(*text)) ++text;
    while (IsIdentifierChar(*text) && n < size - 1) out[n++] = *text++;
  }
  out[n] = '\0';
}

// Keeps what follows the last space or '<' before the first '>' or the end of the text: "class
// CArray<class Ns::CItem>" becomes "Ns_CItem". A trailing space therefore leaves an empty name,
// and commas are kept.
void CMemoryTagTable::CleanClassName(const char* text, char* out, int size) {
  int n = 0;
  if (text != nullptr) {
    for (; *text != '\0'; ++text) {
      char c = *text;
      if (c == '>') break;
      if (c == '<' || c == ' ') {
        n = 0;
        continue;
      }
      if (c == ':' && text[1] == ':') {
        ++text;
        c = '_';
      }
      // Characters that do not fit are dropped, but the scan goes on because a later space or '<'
      // can still restart the name.
      if (n < size - 1) out[n++] = c;
    }
  }
  out[n] = '\0';
}
