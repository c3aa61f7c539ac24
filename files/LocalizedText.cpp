#include "files/LocalizedText.h"

#include "core/errors/XxxException.h"
#include "core/system/XxxSystem.h"
#include "files/TextTable.h"

namespace {

const char* LookUpLocalizedText(const CTextTable* table, const char* key, const char* defaultText) {
  return table->Lookup(key, defaultText);
}

void FreeLocalizedTextTable(CTextTable* table) {
  table->Release();
  delete table;
}

}  // namespace

bool XxxLoadLocalizedText(CTextResourceSource& source, LANGID langId) {
  CXxxSystem& system = *g_pXxxSystem;
  g_pfnXxxLocalizedTextLookup = &LookUpLocalizedText;
  g_pfnXxxLocalizedTextFree = &FreeLocalizedTextTable;
  XxxFreeLocalizedText(system);
  try {
    system.localizedText = new CTextTable("LocalizedText");
    system.localizedText->Load(source, langId, true);
    return true;
  } catch (CXxxCException&) {
    XxxFreeLocalizedText(system);
    return false;
  }
}
