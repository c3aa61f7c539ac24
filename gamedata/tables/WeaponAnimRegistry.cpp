// The weapon-animation registry.
#include "gamedata/tables/WeaponAnimRegistry.h"

// Registers a copy of each weapon's visual items under two names: uItem restarts at 1 for each
// weapon while uCounter runs on through the type, so weapons with 2 and 1 items end in 1, 2, 1 and
// 1, 2, 3.
void CWeaponAnimationRegistry::RegisterEntityType(const SEntityType& type) {
  if (type.cType == kUnregisteredEntityKind || type.AttackShell == nullptr) return;
  unsigned uCounter = 0;
  ForEachRegisteredWeapon(type, [&](const WeaponShell& weapon) {
    unsigned uItem = 0;
    for (const SVisualItem& item : weapon.Client.VisualShell.items) {
      SWeaponAnimationEntry entry;
      static_cast<SVisualItem&>(entry) = item;
      entry.strPath.Format("%s\\%s\\Attack\\%s\\%u", type.strGroupName.GetText(), type.szShowName.GetText(),
                           weapon.szName.GetText(), ++uItem);
      entry.strShortName.Format("%s\\Attack\\%u", type.szShowName.GetText(), ++uCounter);
      Insert(entry);
    }
  });
}
