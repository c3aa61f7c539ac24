// The command-button registry and the names of registered records.
#include "gamedata/tables/CommandButtonRegistry.h"

namespace {

// The place of a button in the tree of the type's data: "group\type\kind"
// followed by "\tail" when tail is not empty.
CXxxString MakeRegistryPath(const SEntityType& type, const char* pszKind, const char* pszTail) {
  const bool bHasTail = pszTail != nullptr && pszTail[0] != '\0';
  CXxxString path;
  path.Format("%s\\%s\\%s%s%s", type.strGroupName.GetText(), type.szShowName.GetText(), pszKind,
              bHasTail ? "\\" : "", bHasTail ? pszTail : "");
  return path;
}

}  // namespace

void CCommandButtonRegistry::RegisterEntityType(const SEntityType& type) {
  if (type.cType == kUnregisteredEntityKind) return;
  ForEachRegisteredWeapon(type, [&](const WeaponShell& weapon) {
    SCommandButtonEntry entry;
    static_cast<SEntityCommandButton&>(entry) = weapon.Client.EntityCommandButton;
    RegisterButton(type, entry, "Attack", weapon.szName);
  });
  if (type.SelectShell != nullptr) {
    SCommandButtonEntry entry;
    entry.iPosition = 0;
    entry.iImageIndexNormal = type.SelectShell->iIcon;
    entry.dwUniqueId = type.etiIndex.dwUniqueId;
    RegisterButton(type, entry, "Select", "");
  }
}

void CCommandButtonRegistry::RegisterButton(const SEntityType& type, SCommandButtonEntry button,
                                            const char* pszKind, const char* pszWeapon) {
  const bool bHasWeapon = pszWeapon != nullptr && pszWeapon[0] != '\0';
  button.strPath = MakeRegistryPath(type, pszKind, pszWeapon);
  button.strShortName.Format("%s\\%s", type.szShowName.GetText(), bHasWeapon ? pszWeapon : pszKind);
  Insert(button);
}
