// Localised names of the game data: each record that the interface shows
// gets a run-time copy of its name and tooltip, filled from a translation
// table keyed "<kind>.<dwUniqueId>.Name" / ".Tooltip", with the record's
// own text as the default.
#pragma once

#include "core/containers/XxxString.h"
#include "files/TextTable.h"

class CResourceSource;
struct SEntityType;
struct WeaponShell;

// "<kind>.<id>.<field>", the identifier written as an unsigned decimal.
CXxxString XxxLocalisedKey(const char* pszKind, DWORD dwUniqueId, const char* pszField);
// The table's text of the key, or the default when the table lacks it.
CXxxString XxxLookupLocalised(const CTextTable& table, const char* pszKind, DWORD dwUniqueId, const char* pszField,
                              const char* pszDefault);

// One record to localise.
struct SLocalisableRecord {
  const char* pszKind = "";
  DWORD dwUniqueId = 0;
  bool bLocalise = false;            // false: the defaults are copied unchanged
  const char* pszName = "";          // the default name
  const char* pszTooltip = "";       // the default tooltip
  CXxxString* pLocalisedName = nullptr;     // null: the name is not localised
  CXxxString* pLocalisedTooltip = nullptr;  // null: the tooltip is not localised
};

// A localised record gets the look-up of its name key and, when its
// tooltip is not empty, of its tooltip key (an empty tooltip leaves the
// copy untouched); any other record gets its defaults copied.
void XxxLocaliseRecord(const CTextTable& table, const SLocalisableRecord& record);

// The weapon shells: those whose command button has an image are
// localised under "WeaponShell." keys.
void XxxLocaliseWeaponShells(const CTextTable& table, WeaponShell* const* ppShells, int iCount);
// The entity types: a type with a select shell, of cType 8, or with bit
// 0x200 in dwFlags2 is localised under "EntityType." keys.
void XxxLocaliseEntityTypes(const CTextTable& table, SEntityType* pTypes, int iCount);

// The files of a resource source as the source of a text table.
class CResourceTextSource : public CTextResourceSource {
 public:
  explicit CResourceTextSource(CResourceSource* pSource) : m_pSource(pSource) {}
  bool Exists(const char* pszName) override;
  void* Open(const char* pszName, DWORD* pdwSize) override;

 private:
  CResourceSource* m_pSource;
};
