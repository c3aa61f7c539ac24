// The registries that let units refer to parts of their entity type's data
// by identifier (so that saved games and replays find the record again):
// the command buttons of weapons and select shells here, the animation
// items of weapons in WeaponAnimRegistry.h. The entity-type table empties
// both before it reads its section and registers every type afterwards.
#pragma once

#include "core/containers/XxxDArray.h"
#include "core/containers/XxxHashMap.h"
#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

#include "gamedata/entities/EntityType.h"

class CW3Texture;

// Records keyed by their dwUniqueId, plus the pointers to them in the
// order of registration. A repeated identifier replaces the record and
// leaves a second pointer to the same record in the array.
template <class TRecord>
class CUniqueIdRegistry {
 public:
  CUniqueIdRegistry() = default;
  CUniqueIdRegistry(const CUniqueIdRegistry&) = delete;
  CUniqueIdRegistry& operator=(const CUniqueIdRegistry&) = delete;

  // Removes every entry and empties the pointer array.
  void Clear() {
    m_Records.DestroyAndFree();
    m_Entries.RemoveAll();
  }
  // The record of an identifier, or null.
  const TRecord* Find(DWORD dwUniqueId) const {
    auto it = m_Entries.Find(dwUniqueId);
    return it ? &it.Value() : nullptr;
  }
  // Distinct identifiers registered.
  int GetCount() const { return m_Entries.GetCount(); }
  // One pointer per registration, in order.
  const CXxxDArray<TRecord*>& GetRecords() const { return m_Records; }

 protected:
  TRecord* Insert(const TRecord& record) {
    TRecord* stored = &m_Entries.Set(record.dwUniqueId, record).Value();
    m_Records.Add(stored);
    return stored;
  }

 private:
  CXxxHashMap<DWORD, TRecord, CXxxValueKeyTraits<DWORD>> m_Entries;
  CXxxDArray<TRecord*> m_Records;
};

// Entity types of this cType register nothing in either registry.
inline constexpr BYTE kUnregisteredEntityKind = 3;

// Calls visit(weapon) for each weapon of the type's attack shell, in the
// shell's order, that may be registered (not locked).
template <class Visit>
void ForEachRegisteredWeapon(const SEntityType& type, Visit visit);

// A registered button: its position, its 1-based texture path position
// (0 = none) and its identifier, with the image the game's preload loads.
struct SCommandButtonEntry : SEntityCommandButton {
  CW3Texture* pImage = nullptr;
  CXxxString strPath;
  CXxxString strShortName;
};

template <class Visit>
void ForEachRegisteredWeapon(const SEntityType& type, Visit visit) {
  if (type.AttackShell == nullptr) return;
  for (const SAttackWeapon& entry : type.AttackShell->weapons) {
    if (entry.pWeapon != nullptr && !entry.pWeapon->IsLocked()) visit(*entry.pWeapon);
  }
}

class CCommandButtonRegistry : public CUniqueIdRegistry<SCommandButtonEntry> {
 public:
  // The buttons of the type's registered weapons ("Attack") and of its
  // select shell ("Select", under the type's own identifier); types of
  // cType 3 register nothing.
  void RegisterEntityType(const SEntityType& type);

 private:
  void RegisterButton(const SEntityType& type, SCommandButtonEntry button, const char* pszKind,
                      const char* pszWeapon);
};
