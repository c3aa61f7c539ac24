// The trigger bodies that give players vision of a place and count the
// living entities of a player: the vision marker (an entity of the marker
// type that sees for its player and ends itself after a time) and the
// counts of the live entity values.
#pragma once

#include "gamedata/actions/ActionElement.h"
#include "platform/win32/Win32Types.h"
#include "triggers/TriggerLocation.h"

class _EntityTriggerElement;
struct SEntity;

// The unique id of the vision marker's entity type.
inline constexpr DWORD kVisionMarkerTypeUniqueId = 11111;
// The sight range a marker gets when half the place's size is 0 or more
// than this.
inline constexpr LONG kVisionMarkerMaxRange = 28;

// Half the size (rounded toward zero); 0 or more than 28 gives 28.
LONG TriggerVisionRange(LONG size);

// Gives the player (every existing slot 0 to 11 for 0xFE and 0xFB) a
// marker at a new random point of the location for duration ms; a single
// player without an existing record gets nothing. Answers how many markers
// were made (none without the marker type).
int TriggerGiveVision(BYTE code, TriggerLocation location, DWORD duration);

// The entities of the player (any owner for 0xFE and 0xFB) in the whole
// entity table that match the type, are completely built and have not
// died.
float TriggerCountLiveEntities(BYTE code, LONG typeIndex);
// The living entities of exactly the player whose entity kind is the
// category and whose type's terrain class is the terrain (any for 2);
// 0 for the every-player codes.
float TriggerCountLiveCategory(BYTE code, LONG category, LONG terrain);

// A loaded game gives a marker's own trigger (no definition, counted
// firings) its script again: the script is not a saved class and comes
// back empty. Answers whether the trigger was the marker's.
bool RestoreVisionMarkerScript(const SEntity* marker, _EntityTriggerElement* trigger);

// The marker's script: once its trigger's interval has passed since the
// trigger started, the marker ends (a forced death).
class CVisionMarkerScript : public _TgActElement {
 public:
  CVisionMarkerScript() = default;
  CVisionMarkerScript(const CVisionMarkerScript&) = default;
  XXX_DECLARE_VIRTUAL_STRUCT(CVisionMarkerScript, "_TgActElement")
  DWORD Execute(SActionContext* context) override;
};
