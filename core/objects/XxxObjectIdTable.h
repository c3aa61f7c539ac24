// Stable 32-bit identifiers of long-lived objects, so that references between
// them are saved as identifiers and bound again on loading, in whatever order
// the objects come back.
#pragma once

#include "core/containers/XxxSimpleList.h"
#include "platform/win32/Win32Types.h"

class CMemoryControl;
class CXxxMemStream;
class CXxxObjectIdTable;

struct SXxxObjectIdEntry {
  SXxxObjectIdEntry* next;
  SXxxObjectIdEntry* prev;
  void* object;
  DWORD id;
};

class CXxxObjectHandle {
 public:
  CXxxObjectHandle() = default;
  CXxxObjectHandle(SXxxObjectIdEntry* entry, DWORD id) : entry(entry), id(id) {}

  bool HasEntry() const { return entry != nullptr; }
  // The entry is there, the id is not 0 and the entry still carries it.
  bool IsValid() const { return entry != nullptr && id != 0 && entry->id == id; }
  // The object, or null for a handle that is not valid.
  void* GetObject() const { return IsValid() ? entry->object : nullptr; }

  // Saving modes: the id of a valid handle, else 0. Reading modes: reads an
  // id and resolves it in the table.
  static void Serialize(CXxxObjectIdTable& table, CXxxMemStream& stream, CXxxObjectHandle& handle);

  SXxxObjectIdEntry* entry = nullptr;
  DWORD id = 0;
};

class CXxxObjectIdTable {
 public:
  CXxxObjectIdTable() = default;
  CXxxObjectIdTable(const CXxxObjectIdTable&) = delete;
  CXxxObjectIdTable& operator=(const CXxxObjectIdTable&) = delete;
  ~CXxxObjectIdTable();

  // Takes the next table serial, sets nextId to 1 and creates the two empty
  // lists; entries come from allocator (null: the default memory control).
  void Init(CMemoryControl* allocator);
  // Gives the object an id: wantedId when not 0, else one read from the
  // stream when a stream is given, else the next new id. With a stream, a
  // placeholder that a reference made for that id receives the object. An id
  // that is already held by another object throws 0x80048811.
  CXxxObjectHandle Register(void* object, CXxxMemStream* stream, DWORD wantedId);
  // The handle of id; while loading (stream given), an id not yet seen gets a
  // placeholder that its object fills when it registers.
  CXxxObjectHandle Resolve(CXxxMemStream* stream, DWORD id);
  // Releases the handle's entry for reuse.
  void Unregister(const CXxxObjectHandle& handle);
  // nextId and serial, four bytes each. A read nextId of 0, or one not
  // above every id held now, throws 0x80048811 and changes nothing.
  void SerializeCounters(CXxxMemStream& stream);
  // Frees every entry and the two list heads.
  void Clear();

  CXxxSimpleList* used = nullptr;
  CXxxSimpleList* free = nullptr;
  CMemoryControl* allocator = nullptr;
  DWORD nextId = 1;
  DWORD serial = 0;

 private:
  SXxxObjectIdEntry* FindUsed(DWORD id) const;
  void RequireLists() const;
};
