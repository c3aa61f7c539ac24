/*
 * Keeps a fixed table of embedded blobs keyed by numeric type and identifier, and answers look-ups
 * from it. A find call turns the pair into a handle, and the load, size and lock calls turn that
 * handle back into the table entry. One mutex guards the table. Slots are neither moved nor given
 * back, so a handle keeps naming the same type and identifier while the process runs.
 */
#include "platform/win32/Win32Resources.h"

#include <mutex>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Kernel.h"

namespace {

struct SResource {
  WORD type;
  WORD id;
  const void* data;
  DWORD size;
};

// Fixed storage: registrations run from static initialisers, before any
// allocator may be used.
constexpr int kMaxResources = 512;

struct SResourceTable {
  std::mutex lock;
  SResource entries[kMaxResources] = {};
  int count = 0;
};

// Built on the first call, so a registration from another file's static initialiser finds a
// constructed table in whatever order the initialisers run.
SResourceTable& ResourceTable() {
  static SResourceTable table;
  return table;
}

// A handle is 1 + the entry's index, so that no handle is null.
SResource* FromHandle(void* handle) {
  auto index = reinterpret_cast<std::uintptr_t>(handle);
  SResourceTable& table = ResourceTable();
  std::lock_guard<std::mutex> guard(table.lock);
  // Valid handles run from 1 to count: with 3 entries, handle 3 is entries[2] and handle 4 is
  // refused.
  if (index == 0 || index > static_cast<std::uintptr_t>(table.count)) return nullptr;
  SResource* entry = &table.entries[index - 1];
  // An unregistered entry keeps its slot with null data, so handles found earlier fail here.
  return entry->data != nullptr ? entry : nullptr;
}

// Null or the program's own module handle.
bool ProgramModule(HMODULE module) {
  if (module == nullptr) return true;
  static const HMODULE program = GetModuleHandleA(nullptr);
  return module == program;
}

}  // namespace

bool XxxResourceBounds(const void* address, const BYTE** start, DWORD* size) {
  const auto* at = static_cast<const BYTE*>(address);
  SResourceTable& table = ResourceTable();
  std::lock_guard<std::mutex> guard(table.lock);
  for (int i = 0; i < table.count; ++i) {
    const auto* data = static_cast<const BYTE*>(table.entries[i].data);
    // The end is exclusive: a blob of 16 bytes holds the offsets 0 to 15.
    if (data == nullptr || at < data || at >= data + table.entries[i].size) continue;
    *start = data;
    *size = table.entries[i].size;
    return true;
  }
  return false;
}

void XxxRegisterResource(WORD type, WORD id, const void* data, DWORD size) {
  SResourceTable& table = ResourceTable();
  std::lock_guard<std::mutex> guard(table.lock);
  for (int i = 0; i < table.count; ++i) {
    if (table.entries[i].type == type && table.entries[i].id == id) {
      // The slot is reused, even one emptied by XxxUnregisterResource, so a handle found earlier
      // now leads to the new data.
      table.entries[i].data = data;
      table.entries[i].size = size;
      return;
    }
  }
  if (table.count == kMaxResources) return;
  table.entries[table.count++] = SResource{type, id, data, size};
}

void XxxUnregisterResource(WORD type, WORD id) {
  SResourceTable& table = ResourceTable();
  std::lock_guard<std::mutex> guard(table.lock);
  for (int i = 0; i < table.count; ++i) {
    if (table.entries[i].type == type && table.entries[i].id == id) {
      table.entries[i].data = nullptr;
      table.entries[i].size = 0;
    }
  }
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  if (!ProgramModule(module)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  if (!IS_INTRESOURCE(name) || !IS_INTRESOURCE(type)) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The check above has limited both pointers to values below 65536, so the casts to WORD lose
  // nothing.
  const auto wantedId = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(name));
  const auto wantedType = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(type));
  SResourceTable& table = ResourceTable();
  std::lock_guard<std::mutex> guard(table.lock);
  // Separates a missing identifier from a missing type; a type whose entries are all unregistered
  // counts as missing.
  bool typeSeen = false;
  for (int i = 0; i < table.count; ++i) {
    const SResource& entry = table.entries[i];
    if (entry.data == nullptr || entry.type != wantedType) continue;
    typeSeen = true;
    if (entry.id == wantedId) return reinterpret_cast<HRSRC>(static_cast<std::uintptr_t>(i + 1));
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
  if (!ProgramModule(module) || FromHandle(resource) == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // The same handle serves as HGLOBAL, which is why LockResource can decode it with FromHandle.
  return resource;
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
  SResource* entry = ProgramModule(module) ? FromHandle(resource) : nullptr;
  if (entry == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return entry->size;
}

LPVOID LockResource(HGLOBAL data) {
  SResource* entry = FromHandle(data);
  if (entry == nullptr) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // The caller gets the registered bytes themselves, not a copy.
  return const_cast<void*>(entry->data);
}
