// The small questions the interface, the AI, spells and the controllers ask
// about entities: relations to the local viewer, selection by the local
// player, garrisons, resource flags, select priorities, entity triggers and
// positions. g_EntityInfo answers them from its arguments and globals only.
#pragma once

#include "platform/win32/Win32Types.h"
#include "world/attributes/control/Controllers.h"
#include "world/math/WorldIds.h"

struct SEntity;
struct SEntityType;
class CWorldAttribute;

// The resource kind that stands for any kind.
inline constexpr LONG kAnyResourceKind = 99;
// The resource kinds a type accepts: bits 3 to 6 of its dwFlags.
inline constexpr DWORD kTypeResourceFlags = 0x78;
// A priority within this distance of another counts as near it.
inline constexpr LONG kPriorityNearRange = 300;
// The type whose entities carry the special trigger, the unique id of the
// trigger's object type, and how far the trigger lowers their priority.
inline constexpr DWORD kSpecialTriggerTypeUniqueId = 75880018;
inline constexpr DWORD kSpecialTriggerObjectUniqueId = 214310011;
inline constexpr LONG kSpecialTriggerPriorityDrop = 600;
// The definition id of the timed triggers that GetTimedTriggerSpan looks
// for when the game names none of its own.
inline constexpr DWORD kTimedTriggerDefinitionId = 260800220;
// An entity died recently for this long after its Die data's time stamp
// (game milliseconds).
inline constexpr DWORD kRecentDeathMs = 100;
// The resource kind of the hosts in which garrisoned entities stay
// selectable.
inline constexpr LONG kSelectableHostResourceKind = 3;
// Entity classes from this one on are never selected.
inline constexpr BYTE kFirstUnselectableClass = 4;

// What the answers read of the AI's map analysis: how many lands the map
// has and the land of an entity slot. Installed by the analysis; without one
// every entity stands on land 0.
class IMapLandAnalysis {
 public:
  virtual ~IMapLandAnalysis() = default;
  virtual int GetLandCount() const = 0;
  virtual int GetLandOfSlot(WORD slot) const = 0;
};
void SetMapLandAnalysis(IMapLandAnalysis* analysis);
IMapLandAnalysis* GetMapLandAnalysis();

// The definition id of the game's timed-trigger definition (0: none, then
// kTimedTriggerDefinitionId is looked for alone).
extern DWORD g_dwTimedTriggerDefinitionId;

class CEntityInfo {
 public:
  // Visibility.
  bool IsFullyConcealing(const SEntity* entity) const;

  // Relations to the local viewer (0 friendly, 1 neutral, 2 hostile).
  // 0 for a null or stale entity; 2 for the viewer's own entities and for
  // friendly or hostile owners; 1 for neutral ones.
  LONG GetRelationToViewer(const SEntity* entity) const;
  bool IsEnemyOfViewer(const SEntity* entity) const;
  // True for no owner (null), the viewer's own slot and friendly owners.
  bool IsFriendOfViewer(const BYTE* owner) const;

  // Selection by the local player, and garrisons.
  bool IsSelectable(SEntity* entity) const;
  bool IsSelectableOnLayer(SEntity* entity, const CWorldAttribute* layer) const;
  bool IsGarrisoned(const SEntity* entity) const;
  bool IsGarrisonedInHost(const SEntity* entity, const SEntity* host) const;
  bool IsEnteringGarrison(const SEntity* entity) const;
  bool IsGoingToHost(const SEntity* entity, const SEntity* host) const;
  bool IsGarrisonIdle(const SEntity* entity) const;
  bool GetGarrisonedFlag(const SEntity* entity) const;
  // The two interface switches of the selection rule: console variables the
  // interface registers (0: not bound, which reads as clear). While the
  // first is set, or the second is clear, the local player's marked owners
  // need not be seen to be selected.
  void BindSelectionSwitches(int firstVariable, int secondVariable);

  // Resource flags (n is a resource kind, or 99 for any).
  bool TypeHasFlag(const SEntityType* type, LONG kind) const;
  bool HasFlag(const SEntity* entity, LONG kind) const;

  // Select priorities.
  LONG GetSelectPriority(const SEntity* entity) const;
  bool IsPriorityNear(const SEntity* entity, LONG value) const;
  bool HaveSimilarPriority(const SEntity* a, const SEntity* b) const;
  bool IsPriorityAbove(const SEntity* entity, LONG value) const;
  bool HasSpecialTrigger(const SEntity* entity) const;

  // Entity triggers.
  LONG GetFirstTriggerValue(const SEntity* entity) const;
  _EntityTriggerElement* FindEntityTrigger(const SEntity* entity, DWORD definitionId) const;
  // The start and end (start + duration) of the entity's timed trigger;
  // false without one that has a duration.
  bool GetTimedTriggerSpan(const SEntity* entity, DWORD* start, DWORD* end) const;
  bool DiedRecently(const SEntity* entity) const;

  // Positions and maps.
  int GetLandId(const SEntity* entity) const;
  // The height stored for the position's cell in its map; 0 for a negative
  // cell or without a map.
  float GetTerrainHeightAt(const MapPos& pos) const;
  // The half point is (x / 2, y / 2); the map position gets the world's map,
  // the floats (x / 2, y / 2, value) and the cell (rounded x and y less the
  // type's OnWorld offsets, each at least 0).
  void MapPosFromPoint(float x, float y, float value, const CWorldAttribute* world, const SEntityType* type,
                       MapPos* pos, Vec2* half) const;

 private:
  bool SelectionSwitchSet(int variable) const;

  int m_iFirstSwitch = 0;
  int m_iSecondSwitch = 0;
};
extern CEntityInfo g_EntityInfo;

// Whether a death at deadTime counts as recent against the Die data's time
// stamp: before the stamp, or less than 100 ms after it.
bool IsRecentDeath(DWORD deadTime, DWORD stamp);

// False while the entity's OnBuild part has not reached 100 %; else HasFlag.
bool CanReceiveResource(const SEntity* entity, LONG kind);
// The entity's OnGather data is harvestable with an amount above 0, and the
// kind is 99 or its resource kind.
bool HasResourceOfKind(const SEntity* entity, LONG kind);

// Walks an entity's triggers in order of attachment.
class SEntityTriggerIterator {
 public:
  explicit SEntityTriggerIterator(const SEntity* entity) : m_pEntity(entity) {}
  // The first or next trigger's definition id and value; false at the end.
  bool First(DWORD* definitionId, LONG* value);
  bool Next(DWORD* definitionId, LONG* value);
  // The name of the current trigger; empty text when there is none.
  const char* GetName() const;

 private:
  bool Fetch(DWORD* definitionId, LONG* value);

  const SEntity* m_pEntity;
  int m_iIndex = -1;
  CAOnTrigger::STriggerInfo m_Current;
  bool m_bValid = false;
};
