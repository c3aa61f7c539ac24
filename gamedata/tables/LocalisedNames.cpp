/*
 * Both batch functions reduce their records to SLocalisableRecord, a short-lived bundle of
 * borrowed text pointers and target strings, and pass it to XxxLocaliseRecord, which either copies
 * the defaults or looks them up by key. The source texts are not written here, so the pass can be
 * repeated with another table. CResourceTextSource works on the other side: it supplies a text
 * table with file contents taken from a resource source.
 */
#include "gamedata/tables/LocalisedNames.h"

#include <cstring>

#include "files/FileMemory.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/resources/ResourceSource.h"
#include "gamedata/entities/WeaponShell.h"

// Kind "WeaponShell", id 42 and field "Name" give "WeaponShell.42.Name".
CXxxString XxxLocalisedKey(const char* pszKind, DWORD dwUniqueId, const char* pszField) {
  CXxxString key;
  key.Format("%s.%u.%s", pszKind, static_cast<unsigned>(dwUniqueId), pszField);
  return key;
}

CXxxString XxxLookupLocalised(const CTextTable& table, const char* pszKind, DWORD dwUniqueId, const char* pszField,
                              const char* pszDefault) {
  const CXxxString key = XxxLocalisedKey(pszKind, dwUniqueId, pszField);
  return CXxxString(table.Lookup(key, pszDefault != nullptr ? pszDefault : ""));
}

void XxxLocaliseRecord(const CTextTable& table, const SLocalisableRecord& record) {
  const char* name = record.pszName != nullptr ? record.pszName : "";
  const char* tooltip = record.pszTooltip != nullptr ? record.pszTooltip : "";
  if (!record.bLocalise) {
    if (record.pLocalisedName != nullptr) *record.pLocalisedName = name;
    if (record.pLocalisedTooltip != nullptr) *record.pLocalisedTooltip = tooltip;
    return;
  }
  // The name is looked up even when its default is empty, so a table entry can still supply one.
  if (record.pLocalisedName != nullptr) {
    *record.pLocalisedName = XxxLookupLocalised(table, record.pszKind, record.dwUniqueId, "Name", name);
  }
  if (record.pLocalisedTooltip != nullptr && *tooltip != '\0') {
    *record.pLocalisedTooltip = XxxLookupLocalised(table, record.pszKind, record.dwUniqueId, "Tooltip", tooltip);
  }
}

void XxxLocaliseWeaponShells(const CTextTable& table, WeaponShell* const* ppShells, int iCount) {
  for (int i = 0; i < iCount; ++i) {
    WeaponShell* shell = ppShells[i];
    if (shell == nullptr) continue;
    SLocalisableRecord record;
    record.pszKind = "WeaponShell";
    record.dwUniqueId = shell->dwUniqueId;
    record.bLocalise = shell->Client.EntityCommandButton.iImageIndexNormal != 0;
    record.pszName = shell->szName;
    record.pszTooltip = shell->strTooltip;
    record.pLocalisedName = &shell->strLocalisedName;
    record.pLocalisedTooltip = &shell->strLocalisedTooltip;
    XxxLocaliseRecord(table, record);
  }
}

void XxxLocaliseEntityTypes(const CTextTable& table, SEntityType* pTypes, int iCount) {
  for (int i = 0; i < iCount; ++i) {
    SEntityType& type = pTypes[i];
    SLocalisableRecord record;
    record.pszKind = "EntityType";
    record.dwUniqueId = type.etiIndex.dwUniqueId;
    record.bLocalise = type.SelectShell != nullptr || type.cType == 8 || (type.dwFlags2 & 0x200u) != 0;
    // The default is szShowName when it has text and szName otherwise, so a type without a show
    // name still gets one.
    record.pszName = type.szShowName.IsEmpty() ? type.szName.GetText() : type.szShowName.GetText();
    record.pszTooltip = type.strTooltip;
    record.pLocalisedName = &type.strLocalisedName;
    record.pLocalisedTooltip = &type.strLocalisedTooltip;
    XxxLocaliseRecord(table, record);
  }
}

bool CResourceTextSource::Exists(const char* pszName) { return m_pSource != nullptr && m_pSource->Exists(pszName); }

// A missing source or a missing item gives null with a size of 0.
void* CResourceTextSource::Open(const char* pszName, DWORD* pdwSize) {
  *pdwSize = 0;
  SResourceData* item = m_pSource != nullptr ? m_pSource->Open(pszName) : nullptr;
  if (item == nullptr) return nullptr;
  // The result is a separate copy because the item is given back by Release before returning; its
  // size and data have to be read before that call.
  void* copy = XxxFileAlloc(static_cast<size_t>(item->size), "LocalisedNames");
  if (item->size > 0) std::memcpy(copy, item->data, static_cast<size_t>(item->size));
  *pdwSize = static_cast<DWORD>(item->size);
  item->Release();
  return copy;
}
