// Entity locks: the record with which a toggle or a spell action locks parts
// of an entity's behaviour and later unlocks exactly what it locked, and the
// toggle that holds such a lock while its effect lasts.
#pragma once

#include "spells/toggles/ToggleActions.h"
#include "world/math/WorldIds.h"

class CXxxMemStream;

// The lock bits.
inline constexpr DWORD kLockCommands = 0x01;
inline constexpr DWORD kLockHold = 0x02;
inline constexpr DWORD kLockSecondHold = 0x04;
inline constexpr DWORD kLockAttack = 0x08;
inline constexpr DWORD kLockWorld = 0x10;
inline constexpr DWORD kLockSecondCommands = 0x20;
inline constexpr DWORD kLockFreeze = 0x40;
inline constexpr DWORD kLockDisableAttack = 0x80;
inline constexpr DWORD kLockBlockType2 = 0x100;
inline constexpr DWORD kLockBlockType9 = 0x200;
inline constexpr DWORD kLockStop = 0x400;

// What one lock bit does to the entity's controllers and takes back. The
// default acts on the running game's controllers; tests put a recording
// one in its place.
class CEntityLockOperations {
 public:
  virtual ~CEntityLockOperations() = default;
  virtual void Lock(SEntity* entity, DWORD bit);
  virtual void Unlock(SEntity* entity, DWORD bit);
};
// The operations in use (the default ones when null is set); answers the
// previous ones.
CEntityLockOperations* SetEntityLockOperations(CEntityLockOperations* operations);

// The order in which the bits are applied; Unlock leaves out 0x400.
inline constexpr DWORD kEntityLockOrder[] = {0x20, 0x01, 0x100, 0x200, 0x02, 0x04, 0x08, 0x10, 0x40, 0x80, 0x400};

struct SEntityLockState {
  EntityId m_Entity;
  DWORD m_dwFlags = 0;

  // Stores the entity's id and the flags, then locks bit by bit in order.
  void Lock(SEntity* entity, DWORD flags);
  // When the stored id still names a live entity of the same slot and
  // unique number, unlocks by the stored flags; otherwise nothing.
  void Unlock();
  // The flags, then the id through EntityId::Serialize (12 bytes).
  void Save(CXxxMemStream& stream) const;
  void Load(CXxxMemStream& stream);
};

// An EntityId inside an element's image: its 8-byte saved form, zeros for
// an id that names no entity now, remapped on loading.
void SaveImageEntityId(CXxxMemStream& stream, const EntityId& id);
EntityId LoadImageEntityId(CXxxMemStream& stream);
// A MapPos inside an element's image: its 26-byte saved form, the map's id
// remapped on loading.
void SaveImageMapPos(CXxxMemStream& stream, const MapPos& pos);
MapPos LoadImageMapPos(CXxxMemStream& stream);

// Locks its entity by m_dwLockFlags while it is switched on.
class CToggleSpellAction_EntityModifier : public CToggleSpellAction {
 public:
  static constexpr DWORD kFieldBytes = 16;
  CToggleSpellAction_EntityModifier() = default;
  CToggleSpellAction_EntityModifier(const CToggleSpellAction_EntityModifier& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CToggleSpellAction_EntityModifier, "CToggleSpellAction_EntityModifier")
  const char* GetClassName() const override { return "CToggleSpellAction_EntityModifier"; }
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void SwitchOn(SEntity* pEntity) override;
  void SwitchOff(SEntity* pEntity) override;
  // m_dwLockFlags, then the lock record.
  void SaveFields(CXxxMemStream& stream) const override;
  void LoadFields(CXxxMemStream& stream) override;

  DWORD m_dwLockFlags = 0;
  SEntityLockState m_Lock;
};

// Sets the creators of the lock toggles' element ids.
void XxxRegisterLockBuilders();
