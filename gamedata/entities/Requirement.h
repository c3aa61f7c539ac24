// The requirements of an entity type (the types that must exist before it
// can be built or produced) and the condition tree of action elements that
// checks them in a game.
//
// A type that is built keeps its requirements in its on-build shell, one
// that is produced in its on-produce shell (the on-build shell wins when a
// type has both). The shell's "needs" list is the default read from the
// game data, its run-time list the current one that a scenario may change;
// the requirement condition is kept in the shell's condition reference.
#pragma once

#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"

class _TgActElement;
class _TgActionChain;

// Requirement flags.
inline constexpr DWORD kRequireNotUnderResearch = 1;
inline constexpr DWORD kRequireNotUnderResearch2 = 2;
inline constexpr DWORD kRequireNoEntityOfType = 4;

// Element identifiers of the requirement conditions.
inline constexpr int kConditionAndId = 10064;
inline constexpr int kConditionHasEntityId = 10067;
inline constexpr int kConditionNotUnderResearchId = 10069;
inline constexpr int kConditionNotUnderResearch2Id = 21001;
inline constexpr int kConditionNotId = 21009;
inline constexpr int kConditionHasEntity2Id = 21010;

// The current and the default requirements of a type; null for a type
// without requirements.
BuildNeedList* GetRequirements(SEntityType& type);
BuildNeedList* GetDefaultRequirements(SEntityType& type);
// The place of the type's requirement condition, and its current
// requirements in *ppRequirements; null when the type has no requirements
// or the place already holds a condition (from the game data or built
// before).
SActionTreeRef* GetRequirementConditionPlace(SEntityType& type, BuildNeedList** ppRequirements);

// Requirements are equal when their flags are equal, their lists are as
// long and every entry of current is found in def by its first word (the
// order does not count).
bool RequirementsEqual(const BuildNeedList& current, const BuildNeedList& def);

// The condition of one identifier for an entity-type reference, or of one
// identifier over a condition (taken over, also on failure); the factory's
// result, null when it builds nothing.
_TgActionChain* CreateReferenceCondition(int iElementId, const SEntityTypeRef& ref);
_TgActionChain* CreateWrappedCondition(int iElementId, _TgActionChain* pInner);
// The two-condition element 10064 of both (taken over, also on failure).
_TgActionChain* CreateBothConditions(_TgActionChain* pFirst, _TgActionChain* pSecond);
