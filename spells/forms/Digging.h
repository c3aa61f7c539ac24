// Digging, traps, rolling boulders and sight on the levels above and below:
// a unit burrows and comes up at a destination (possibly on another level),
// a trap launches or fires its prepared units, a boulder hurts what it
// rolls into, and a standing unit keeps a sight entity on the level above
// and one on the level below.
//
// Saved forms after the class id (no base words):
//  - CSpellAction_WormDig: the three times (4 bytes each), the four visual
//    sets;
//  - CSpellAction_WormDiging: the lock record (flags, then the id's 8
//    bytes), the destination (entity id 8 bytes, cell x, y and level 2
//    bytes each, float position 12 bytes), the four visual sets;
//  - CSpellAction_StartTrap: mode (4 bytes), holder (8), the trap entities
//    (count, then 8 bytes per id);
//  - CSpellAction_BoulderRoll: limit, damage per hit, damage dealt (floats),
//    the entities hit (count, then 8 bytes per id);
//  - CSpellAction_VerticalSight: the two type keys (index and unique id),
//    the two sight entities (8 bytes each).
#pragma once

#include "gamedata/entities/VisualSet.h"
#include "spells/toggles/EntityLocks.h"
#include "spells/context/SpellBases.h"
#include "spells/toggles/ToggleActions.h"
#include "world/entities/EntityList.h"
#include "world/math/WorldIds.h"

struct SActionTextParam;

// The items of a dig: the digging item, the item that shows the dig's
// visuals, and the reserved item whose lifetime grows by the travel time.
inline constexpr DWORD kDiggingItemUid = 312450604;
inline constexpr DWORD kDigEffectItemUid = 223620073;
inline constexpr DWORD kDigReservedItemUid = 17726080;
// Spell failure reasons of a dig: no other level, no free destination.
inline constexpr DWORD kSpellFailureNoLevel = 2;
inline constexpr DWORD kSpellFailureNoDestination = 3;
// The server message that tells the owner a dig is not possible.
inline constexpr BYTE kDigImpossibleMessage = 29;
// How long a visual set without an animation is shown, and the fewest
// milliseconds a digging item lives.
inline constexpr DWORD kDigDefaultShowMs = 50;
inline constexpr DWORD kDigShortestLifetime = 100;
// The lock of a burrowed unit and its resistance offset for every damage
// type.
inline constexpr DWORD kDigLockFlags = 3;
inline constexpr float kDigImmunity = -999.0f;
// The visual sets of a dig, in order.
enum EDigVisual { kDigVisualIn, kDigVisualOut, kDigVisualInEffect, kDigVisualOutEffect, kDigVisualCount };

// The level above (first link) and below (second link) of an entity's
// level; null when the level names none or the named one is gone.
SEntity* GetUpperLevel(const SEntity* entity);
SEntity* GetLowerLevel(const SEntity* entity);

class CSpellAction_WormDig : public CSpellAction {
 public:
  CSpellAction_WormDig() = default;
  CSpellAction_WormDig(LONG timePerCell, LONG levelChangeTime, LONG baseTime)
      : m_iTimePerCell(timePerCell), m_iLevelChangeTime(levelChangeTime), m_iBaseTime(baseTime) {}
  CSpellAction_WormDig(const CSpellAction_WormDig& other);
  CSpellAction_WormDig& operator=(const CSpellAction_WormDig&) = delete;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_WormDig, "CSpellAction_WormDig")
  const char* GetClassName() const override { return "CSpellAction_WormDig"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void Apply(SActionContext* pContext) override;
  SVisualSet* GetVisualSetParam(int index) override;

  // The travel time of a dig over the cell distance, without the level
  // change: base + time per cell x distance / 2, the fraction dropped.
  LONG TravelTime(float distance) const;

  LONG m_iTimePerCell = 0;
  LONG m_iLevelChangeTime = 0;
  LONG m_iBaseTime = 0;
  SVisualSet m_avs[kDigVisualCount];
};

class CSpellAction_WormDiging : public CToggleSpellAction {
 public:
  CSpellAction_WormDiging() = default;
  CSpellAction_WormDiging(const CSpellAction_WormDiging& other);
  CSpellAction_WormDiging& operator=(const CSpellAction_WormDiging&) = delete;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_WormDiging, "CSpellAction_WormDiging")
  const char* GetClassName() const override { return "CSpellAction_WormDiging"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  // Going under: locked, immune, the dig-in shown.
  void SwitchOn(SEntity* pEntity) override;
  // While the digging item runs: off the map.
  void Apply(SActionContext* pContext) override;
  // Coming up at the first free cell around the destination, or dying.
  void SwitchOff(SEntity* pEntity) override;
  SVisualSet* GetVisualSetParam(int index) override;

  SVisualSet m_avs[kDigVisualCount];
  SEntityLockState m_Lock;
  MapPos m_Destination;
};

// The chain of the digging item: one CSpellAction_WormDiging for the
// destination with copies of the four visual sets.
_TgActionChain* BuildDiggingChain(const MapPos& destination, const SVisualSet (&sets)[kDigVisualCount]);

class CSpellAction_StartTrap : public CSpellAction {
 public:
  static constexpr DWORD kModeLaunch = 1;
  static constexpr DWORD kModeFire = 2;
  CSpellAction_StartTrap() = default;
  CSpellAction_StartTrap(DWORD mode, const EntityId& holder, const CEntityList* entities);
  CSpellAction_StartTrap(const CSpellAction_StartTrap& other);
  CSpellAction_StartTrap& operator=(const CSpellAction_StartTrap&) = delete;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_StartTrap, "CSpellAction_StartTrap")
  const char* GetClassName() const override { return "CSpellAction_StartTrap"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void Apply(SActionContext* pContext) override;

  DWORD m_dwMode = 0;
  EntityId m_Holder;
  CEntityList m_Entities;
  CEntityListNode* m_pCurrent = nullptr;
};

// The chain of a trap: one CSpellAction_StartTrap over the list.
_TgActionChain* BuildTrapChain(DWORD mode, const EntityId& holder, const CEntityList* entities);
// The trap setting: the holder's trap chain (in its Attack data) becomes a
// new BuildTrapChain of the mode, the holder and the listed entities; the
// old chain goes. Nothing for a holder without Attack data.
void SetTrap(SEntity* holder, const CEntityList* entities, DWORD mode);
// The holder's trap chain; none without a trap or Attack data.
_TgActionChain* GetTrapChain(const SEntity* holder);

class CSpellAction_BoulderRoll : public CSpellAction {
 public:
  CSpellAction_BoulderRoll() = default;
  CSpellAction_BoulderRoll(float limit, float perHit) : m_fLimit(limit), m_fPerHit(perHit) {}
  CSpellAction_BoulderRoll(const CSpellAction_BoulderRoll& other);
  CSpellAction_BoulderRoll& operator=(const CSpellAction_BoulderRoll&) = delete;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_BoulderRoll, "CSpellAction_BoulderRoll")
  const char* GetClassName() const override { return "CSpellAction_BoulderRoll"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  // The caster is the boulder.
  void Apply(SActionContext* pContext) override;

  float m_fLimit = 0.0f;
  float m_fPerHit = 0.0f;
  float m_fDealt = 0.0f;
  CEntityList m_Hit;
  CEntityListNode* m_pCurrent = nullptr;
};

class CSpellAction_VerticalSight : public CSpellAction {
 public:
  static constexpr DWORD kRecordBytes = 32;
  // Sight entities are made with this creation kind.
  static constexpr BYTE kSightCreateKind = 4;
  CSpellAction_VerticalSight() = default;
  CSpellAction_VerticalSight(const SActionRef& upper, const SActionRef& lower) : m_Upper(upper), m_Lower(lower) {}
  CSpellAction_VerticalSight(const CSpellAction_VerticalSight& other) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CSpellAction_VerticalSight, "CSpellAction_VerticalSight")
  const char* GetClassName() const override { return "CSpellAction_VerticalSight"; }
  void Serialize(CXxxMemStream& stream) override;
  static _VirtualStruct* Create(CXxxMemStream& stream);
  void Apply(SActionContext* pContext) override;

  SActionRef m_Upper;
  SActionRef m_Lower;
  EntityId m_UpperSight;
  EntityId m_LowerSight;
};

// Sets the creators of the element ids 10209, 10226 and 10227.
void XxxRegisterDiggingBuilders();
