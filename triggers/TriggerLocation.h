// The places the trigger elements act on and the loop that selects the
// entities of an owner and a type inside one.
//
// A location is filled from its name when the trigger line is read:
// "AnyWhere" (every map), a map's name (that whole map), "STARTLOCATION" n
// (a start location) or a named location of the scenario. Its size is 0 for
// a whole map, 14 for a start location and twice a named location's radius.
#pragma once

#include <functional>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CScenario;
struct SMapChainOwner;
struct SEntity;

struct TriggerLocation {
  MapPos mpPos;
  LONG iRadius = 0;
  LONG bAnywhere = 0;
};

inline constexpr LONG kTriggerStartLocationSize = 14;
// Maps with this flag take no part in "AnyWhere".
inline constexpr DWORD kTriggerMapNotAnywhere = 0x10;
// Entities of a type with this unique id never match a type.
inline constexpr DWORD kTriggerNeverMatchingTypeId = 11111;
// An entity whose flags word has this bit shows its own type when disguised.
inline constexpr DWORD kTriggerShowOwnTypeFlag = 0x20000;

// The maps and the scenario the trigger elements look places up in (the
// game start sets them; null: no map, no named place).
void SetTriggerMaps(const SMapChainOwner* maps, const CScenario* scenario);
const SMapChainOwner* GetTriggerMaps();
const CScenario* GetTriggerScenario();

// Fills the location from a name (without regard to case); a name that
// names nothing leaves position and size as they were.
void ParseStartLocation(const char* name, TriggerLocation& location);
// A whole-map location moves to a random point of its map's playable
// rectangle drawn from the synchronised stream; true when it moved.
bool RandomPointInTriggerLocation(TriggerLocation& location);
// The centre cell ((width - 2) / 2, (height - 2) / 2) of the first map
// (the current map of the trigger scenario when it has one).
void SetToMapCentre(MapPos& position);

// The area query range of a location: size / 2 - 1, never below 0; 0 for
// a whole map.
LONG TriggerQueryRange(const TriggerLocation& location);

// The flag of an entity's flags word that has it show its real type.
inline constexpr DWORD kTriggerRealTypeShownFlag = 0x20000;

// The shown type test: index 0 or 1 matches every entity of kind 1 or 2.
// Otherwise the shown type is the entity's own, or, while it carries a
// shape-shift item and does not show its real type, the form it will shift
// back to; a shown type of unique id 11111 matches no index.
bool TriggerEntityMatchesType(const SEntity* entity, LONG typeIndex);
// The entity stands on the location's map (any map that takes part for
// "AnyWhere").
bool TriggerEntityOnLocationMap(const SEntity* entity, const TriggerLocation& location);

// How the selection loop filters the candidates before the element's step.
struct STriggerSelection {
  // The owner code as the element holds it (low byte), resolved inside.
  BYTE ucOwner = 0;
  LONG iTypeIndex = 0;
  // 0: no limit.
  LONG iAmount = 0;
  bool bTypeTest = true;
  bool bMapTest = true;
  bool bRemovedTest = true;
  bool bCategoryTest = true;
};

// The step answers whether the entity counts towards the amount.
using TriggerEntityStep = std::function<bool(SEntity*)>;

// Hands every entity of the owner and type inside the location to the
// step; answers how many counted.
LONG ForEachEntityInLocation(const STriggerSelection& selection, const TriggerLocation& location,
                             const TriggerEntityStep& step);
