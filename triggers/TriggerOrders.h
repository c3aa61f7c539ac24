// Orders the triggers give units: the same commands a player's orders
// build, queued through the game server's command container so that every
// peer runs them in the same frame. Every command carries the
// scenario-trigger flag, player uid 0 and the owner of its (first) unit.
//
// Order kinds: 0 attack at the point, 1 and 2 a formation move with attack
// move, 3 a formation move, 4 stop (and turn when a direction is given),
// 5 patrol, 6 nothing, 7 to 9 the group kinds (collected, then one order
// for all: 7 formation move, 8 the same with attack move, 9 patrol),
// 10 garrison, 11 ungarrison, 12 harvest, 13 rally point, 14 teleport,
// 15 build, 16 hold position (and turn); kinds above 16 give nothing.
#pragma once

#include "core/containers/XxxDArray.h"
#include "platform/win32/Win32Types.h"
#include "triggers/TriggerLocation.h"

#include <unordered_set>

struct SEntity;

// The units a group order collects, each once, in the order they came: the
// check for a unit already in costs the same however large the group.
class CTriggerOrderGroup {
 public:
  // False when the unit is in already.
  bool Add(const SXxxEntityRef& ref);
  const CEntityRefArray& List() const { return m_List; }

 private:
  CEntityRefArray m_List;
  std::unordered_set<ULONGLONG> m_Keys;
};

struct TriggerOrder {
  SEntity* pEntity = nullptr;
  LONG iKind = 0;
  TriggerLocation to;
  CTriggerOrderGroup* pGroup = nullptr;
  // 0: no turn.
  float fDirection = 0.0f;
};

// Steps a teleport searches for a free spot before it gives up.
inline constexpr int kTriggerTeleportSteps = 100;

void IssueTriggerOrder(const TriggerOrder& order);
// One command for the whole list for kinds 7, 8 and 9; nothing for an
// empty list or another kind.
void IssueTriggerGroupOrder(const CEntityRefArray& group, LONG kind, const TriggerLocation& from,
                            const TriggerLocation& to);
// The first entity of kind 1 or 2 of any owner inside the location.
SEntity* FindTargetInLocation(const TriggerLocation& location);

// The bodies of the order actions.
void TriggerOrderEntities(BYTE owner, LONG typeIndex, const TriggerLocation& from, LONG kind,
                          const TriggerLocation& to, float direction);
// Kinds 3, 1 and 5 become the group kinds 7, 8 and 9; at most amount
// entities (0: all) are ordered, the group order given when the amount is
// reached or the selection ends.
void TriggerOrderEntitiesAmount(BYTE owner, LONG typeIndex, const TriggerLocation& from, LONG kind,
                                const TriggerLocation& to, float direction, LONG amount);
// By category and terrain index (2: any terrain) instead of type.
void TriggerOrderEntityCategory(BYTE owner, LONG category, LONG terrain, const TriggerLocation& from, LONG kind,
                                const TriggerLocation& to, float direction);
// weapon: the index in the attack shell of the entity's type.
void TriggerAttackWithEntities(BYTE owner, LONG typeIndex, const TriggerLocation& from, LONG weapon,
                               const TriggerLocation& to);
void TriggerAttackGroundWithEntities(BYTE owner, LONG typeIndex, const TriggerLocation& from, LONG weapon,
                                     const TriggerLocation& to);
// Every player slot 0 to 11 gets one command per entity for the any-owner
// codes.
void TriggerSetAggression(BYTE owner, LONG typeIndex, const TriggerLocation& from, LONG value);
// One named unit; kinds 7, 8 and 9 are given as 3, 2 and 5.
void TriggerOrderUnit(const EntityId& unit, LONG kind, TriggerLocation to, float direction);
