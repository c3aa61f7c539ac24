// What every spell action asks of the run's action context: its caster and
// target, whether the run carries the effect out or only estimates it, the
// target's places and the few results a spell action writes back.
#pragma once

#include "spells/context/ActionContext.h"
#include "world/math/Vectors.h"
#include "world/math/WorldIds.h"

struct SEntity;

// The target kinds whose target is an entity.
inline constexpr DWORD kTargetKindEntity = 1;
inline constexpr DWORD kTargetKindPosition = 2;
inline constexpr DWORD kTargetKindEntityToo = 4;
// The result flags that stop the running chain after the element.
inline constexpr DWORD kActionResultStopChain = kActionResultStop | kActionResultStopOther;

SEntity* GetCaster(const SActionContext* context);
// The target entity for target kinds 1 and 4; null for every other kind.
SEntity* GetTargetEntity(const SActionContext* context);
// The raw target word, whatever the target kind.
DWORD GetTargetAnchor(const SActionContext* context);
// Run mode 1; every other mode only estimates.
bool IsCarryingOut(const SActionContext* context);
// Adds 1.0 to both totals.
void CountEstimate(SActionContext* context);
bool IsTargetEntityKind1(const SActionContext* context);
bool IsTargetPositionKind(const SActionContext* context);
// The target entity's centre; (0, 0, 0) without one.
Vec3 GetTargetCenter(const SActionContext* context);
// The target entity's world placement; null without one.
void* GetTargetWorld(const SActionContext* context);
// The position of an entity as the spells take it: its own position with
// OnMap data; else the target position of its flight; else its map with the
// cell rounded from its float position (1/2046 added), level 0, and the
// float position of that cell.
MapPos GetEntityMapPos(const SEntity* entity);
// GetEntityMapPos of the target entity; an empty position without one.
MapPos GetTargetMapPos(const SActionContext* context);
// The entity the caster keeps as its parent, while it is valid.
SEntity* GetCasterParent(const SActionContext* context);
// A flying target's aim value; else the unique number of what the caster
// attacks (0 when it aims at no entity).
DWORD GetCasterAttackValue(const SActionContext* context);
void SetContextResult(SActionContext* context, BYTE value);
// The running chain stops after this element.
void StopChain(SActionContext* context);
