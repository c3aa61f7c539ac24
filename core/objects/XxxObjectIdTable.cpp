/*
 * Hands out ids for objects and turns ids read from a stream back into handles. Entries in use sit
 * on one list and released ones on another, and Register takes from the second before it
 * allocates. A handle pairs an entry pointer with an id, and Unregister zeroes the entry's id,
 * which makes old handles to it invalid. Init has to run before Register, and handles must not be
 * used after Clear, as they point into freed entries.
 */
#include "core/objects/XxxObjectIdTable.h"

#include <new>

#include "core/memory/MemoryControl.h"
#include "core/errors/ResultCodes.h"
#include "core/memory/XxxContainerAlloc.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

namespace {
// Allocation lines of the list heads and of the entries.
constexpr int kListAllocLine = 53;
constexpr int kEntryAllocLine = 61;

// The process-wide counter of tables.
DWORD g_dwObjectIdTableSerial = 0;

void* AllocFrom(CMemoryControl* allocator, std::size_t size, int line) {
  CMemoryControl* control = allocator != nullptr ? allocator : g_pMemoryControl;
  void* block = XxxAlloc(static_cast<DWORD>(size), XXX_ALLOC_ZEROFILL, "", line, control,
                         XxxContainerTag(false));
  if (block == nullptr) throw CXxxException(XXX_E_OUTOFMEMORY);
  return block;
}
}  // namespace

CXxxObjectIdTable::~CXxxObjectIdTable() { Clear(); }

void CXxxObjectIdTable::Init(CMemoryControl* newAllocator) {
  Clear();
  allocator = newAllocator;
  serial = ++g_dwObjectIdTableSerial;
  nextId = 1;
  void* usedBlock = AllocFrom(allocator, sizeof(CXxxSimpleList), kListAllocLine);
  used = new (usedBlock) CXxxSimpleList();
  try {
    free = new (AllocFrom(allocator, sizeof(CXxxSimpleList), kListAllocLine)) CXxxSimpleList();
  } catch (...) {
    XxxFree(used, FALSE);
    used = nullptr;
    throw;
  }
}

void CXxxObjectIdTable::RequireLists() const {
  if (used == nullptr || free == nullptr) throw CXxxException(XXX_E_FAIL);
}

SXxxObjectIdEntry* CXxxObjectIdTable::FindUsed(DWORD id) const {
  for (auto* node = used->head; node != nullptr; node = node->next) {
    // The links are the first members of an entry, so the address of a node is also the address of
    // its entry.
    auto* entry = reinterpret_cast<SXxxObjectIdEntry*>(node);
    if (entry->id == id) return entry;
  }
  return nullptr;
}

CXxxObjectHandle CXxxObjectIdTable::Register(void* object, CXxxMemStream* stream, DWORD wantedId) {
  RequireLists();
  // The counter moves on each call, even when the id comes from the caller or the stream: a new id
  // 1 followed by a wanted 7 leaves nextId at 3.
  DWORD id = nextId++;
  if (wantedId != 0) {
    id = wantedId;
  } else if (stream != nullptr) {
    id = XxxReadDword(*stream);
  }
  if (stream != nullptr) {
    SXxxObjectIdEntry* entry = FindUsed(id);
    if (entry != nullptr) {
      // Only a placeholder may receive an object; two objects with one id are
      // corrupt data.
      if (entry->object != nullptr) throw CXxxException(XXX_E_BADFORMAT);
      entry->object = object;
      return CXxxObjectHandle(entry, id);
    }
  }
  SXxxObjectIdEntry* entry = reinterpret_cast<SXxxObjectIdEntry*>(free->head);
  if (entry != nullptr) {
    // The links live inside the entry, so it has to leave one list before it joins the other.
    free->Remove(entry);
  } else {
    entry = static_cast<SXxxObjectIdEntry*>(AllocFrom(allocator, sizeof(SXxxObjectIdEntry), kEntryAllocLine));
  }
  used->AddTail(entry);
  entry->object = object;
  entry->id = id;
  return CXxxObjectHandle(entry, id);
}

CXxxObjectHandle CXxxObjectIdTable::Resolve(CXxxMemStream* stream, DWORD id) {
  if (id == 0) return CXxxObjectHandle();
  RequireLists();
  SXxxObjectIdEntry* entry = FindUsed(id);
  if (entry != nullptr) return CXxxObjectHandle(entry, id);
  if (stream == nullptr) return CXxxObjectHandle();
  // The null stream keeps Register from reading a second id. The null object marks the entry as a
  // placeholder, which a later Register with a stream can fill.
  return Register(nullptr, nullptr, id);
}

void CXxxObjectIdTable::Unregister(const CXxxObjectHandle& handle) {
  // A stale handle is ignored, so releasing the same handle twice does not put its entry on the
  // free list twice.
  if (handle.id == 0 || !handle.IsValid() || used == nullptr) return;
  SXxxObjectIdEntry* entry = handle.entry;
  entry->object = nullptr;
  entry->id = 0;
  used->Remove(entry);
  free->AddTail(entry);
}

void CXxxObjectIdTable::SerializeCounters(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    XxxWriteDword(stream, nextId);
    XxxWriteDword(stream, serial);
  } else {
    // Both values go to locals first, so a short read or a refused value leaves the table as it
    // was.
    const DWORD next = XxxReadDword(stream);
    const DWORD readSerial = XxxReadDword(stream);
    // New ids are drawn from nextId on: 0 is no id, and an id held now must
    // lie below it, or a new object would take it a second time.
    if (next == 0) throw CXxxException(XXX_E_BADFORMAT);
    if (used != nullptr)
      for (auto* node = used->head; node != nullptr; node = node->next)
        if (reinterpret_cast<SXxxObjectIdEntry*>(node)->id >= next) throw CXxxException(XXX_E_BADFORMAT);
    nextId = next;
    serial = readSerial;
  }
}

void CXxxObjectIdTable::Clear() {
  if (used != nullptr) {
    used->DeleteAll();
    // The head was built by placement new in a block from XxxAlloc, so it goes back through
    // XxxFree and not through delete.
    XxxFree(used, FALSE);
    used = nullptr;
  }
  if (free != nullptr) {
    free->DeleteAll();
    XxxFree(free, FALSE);
    free = nullptr;
  }
}

void CXxxObjectHandle::Serialize(CXxxObjectIdTable& table, CXxxMemStream& stream, CXxxObjectHandle& handle) {
  if (stream.IsSaving()) {
    XxxWriteDword(stream, handle.IsValid() ? handle.id : 0);
  } else {
    handle = table.Resolve(&stream, XxxReadDword(stream));
  }
}
