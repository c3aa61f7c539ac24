/*
 * Holds the single loaded table of error texts and connects it to the core's look-up hook. Both
 * loaders share LoadTable and differ just in where the archive bytes come from. The table pointer
 * and the hook are set together after a successful load and taken down together on release.
 */
#include "files/ErrorMessageTable.h"

#include "core/errors/ErrorMessages.h"
#include "core/errors/XxxException.h"
#include "files/TextTable.h"

const SArchiveKey g_XxxErrorMessagesFirstKey = {
    {0x45, 0x72, 0x72, 0x4D, 0x73, 0x67, 0x9A, 0x13, 0xC4, 0x5E, 0x07, 0xB2, 0x6D, 0x81, 0xF3, 0x2C}};
const SArchiveKey g_XxxErrorMessagesSecondKey = {
    {0x3B, 0xE0, 0x19, 0x74, 0xA6, 0x58, 0x0F, 0xD2, 0x61, 0x8C, 0x2E, 0x97, 0x4A, 0xF5, 0x13, 0xB8}};

namespace {

CTextTable* g_pErrorMessages = nullptr;

const char* LookUpLoadedTable(const char* key) {
  if (g_pErrorMessages == nullptr) return nullptr;
  const STextEntry* entry = g_pErrorMessages->Find(key);
  return entry != nullptr ? entry->translation.GetText() : nullptr;
}

template <typename Loader>
bool LoadTable(Loader&& load) {
  // The old table goes first, so a failed load leaves no table at all, not the previous one.
  XxxReleaseErrorMessages();
  auto* table = new CTextTable(XXX_ERROR_MESSAGES_NAME);
  try {
    load(*table);
  } catch (CXxxException&) {
    delete table;
    return false;
  }
  // Published only once loading has finished, so the look-up never sees a half-filled table.
  g_pErrorMessages = table;
  g_pfnXxxErrorTableLookup = LookUpLoadedTable;
  return true;
}

}  // namespace

bool XxxLoadErrorMessages(WORD wResourceId, LANGID langId, HMODULE module) {
  return LoadTable([&](CTextTable& table) {
    table.LoadFromResource(wResourceId, langId, g_XxxErrorMessagesFirstKey, g_XxxErrorMessagesSecondKey, module,
                           true);
  });
}

bool XxxLoadErrorMessagesFromMemory(const void* pData, DWORD dwSize, LANGID langId) {
  return LoadTable([&](CTextTable& table) {
    table.LoadFromArchiveData(pData, dwSize, langId, g_XxxErrorMessagesFirstKey, g_XxxErrorMessagesSecondKey,
                              true);
  });
}

void XxxReleaseErrorMessages() {
  // A hook installed by someone else is left alone. Ours is removed before the table it reads is
  // deleted.
  if (g_pfnXxxErrorTableLookup == LookUpLoadedTable) g_pfnXxxErrorTableLookup = nullptr;
  delete g_pErrorMessages;
  g_pErrorMessages = nullptr;
}

CTextTable* XxxGetErrorMessageTable() { return g_pErrorMessages; }
