#include "gui/GuiDiskSource.h"

#include "files/FileMemory.h"
#include "platform/win32/Win32FileSearch.h"
#include "platform/win32/Win32Files.h"

CGuiDiskSource::CGuiDiskSource(const char* prefix) : CResourceSource(nullptr, prefix) {}

CGuiDiskSource::~CGuiDiskSource() {
  for (std::unique_ptr<SResourceData>& record : m_Records) XxxFileFree(record->data);
}

bool CGuiDiskSource::Exists(const char* name) {
  return GetFileAttributesA(Prefixed(name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

SResourceData* CGuiDiskSource::Open(const char* name) {
  HANDLE file = CreateFileA(Prefixed(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  // Files the record's size cannot hold are not read.
  if (size == INVALID_FILE_SIZE || high != 0 || size > 0x7FFFFFFFu) {
    CloseHandle(file);
    return nullptr;
  }
  BYTE* data = static_cast<BYTE*>(XxxFileAlloc(size, "GuiDiskSource"));
  DWORD read = 0;
  const BOOL ok = ReadFile(file, data, size, &read, nullptr);
  CloseHandle(file);
  if (!ok || read != size) {
    XxxFileFree(data);
    return nullptr;
  }
  // A record whose references were all given back is made anew for this
  // read (what was linked to its old contents lets go of it).
  SResourceData* record = nullptr;
  for (std::unique_ptr<SResourceData>& candidate : m_Records) {
    if (candidate->references <= 0) {
      XxxFileFree(candidate->data);
      candidate = std::make_unique<SResourceData>();
      record = candidate.get();
      break;
    }
  }
  if (record == nullptr) {
    m_Records.push_back(std::make_unique<SResourceData>());
    record = m_Records.back().get();
  }
  record->data = data;
  record->size = static_cast<int>(size);
  record->references = 1;
  return record;
}
