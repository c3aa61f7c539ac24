// The check of the player slots before a scenario is saved: players of the
// type None that own something, players without a start location (which
// can be generated from their entities), and, for a scenario without its
// own scenario settings, that every playable player owns one main base and
// nothing else. The report dialog (1273) shows what was found. The entity
// walks here also serve the tools and the view.
#pragma once

#include "platform/win32/Win32Types.h"

class CEditorDocument;
class SEntitySlotIterator;
struct SEntity;
struct SStartLocation;

inline constexpr WORD kPlayerReportDialog = 1273;
inline constexpr int kPlayerReportText = 1621;
inline constexpr int kPlayerReportSecondButton = 1619;

inline constexpr int kPlayerCheckSlots = 14;
// The neutral passive and neutral hostile slots, passed over.
inline constexpr BYTE kNeutralPassiveSlot = 12;
inline constexpr BYTE kNeutralHostileSlot = 13;
inline constexpr DWORD kPlayerTypeNoneKind = 4;
// The type index of a main base.
inline constexpr DWORD kMainBaseTypeIndex = 1268;
// Type flags: cliff pieces of the two kinds.
inline constexpr DWORD kPlacedEntityExcludedFlag = 0x4000u;
inline constexpr DWORD kCountedEntityExcludedFlag = 0x40000u;

inline constexpr char kPlayerNoneOwnsText[] = "' has units or buildings, but its type is set to None.";
inline constexpr char kPlayerNoneStartText[] =
    "' has start location, but its type is set to None. (Has no units or buildings: possibly a useless start "
    "location.)";
inline constexpr char kPlayerNoStartText[] = "' has no start location!";
inline constexpr char kPlayerInvalidCaption[] = "Invalid player settings";
inline constexpr char kPlayerChangeNowButton[] = "Change now";
inline constexpr char kPlayerCantGenerateText[] =
    "\n\nCan't generate start locations for the player(s) listed above.\nYou should place manually, or remove the "
    "player(s) in player properties.";
inline constexpr char kPlayerScenarioModeText[] =
    "In non use scenario mode each playable players must have one nation main base entity and nothing "
    "else.\nChange scenario to use scenario settings?";

// The next entity of the table whose identifier kind is 1 to 4 and whose
// type lacks flag 0x4000; with skipHidden, entities of a category the view
// does not draw are passed over too. Null at the end.
SEntity* NextPlacedEntity(SEntitySlotIterator& iterator, bool skipHidden);
// The same, also passing over types with flag 0x40000.
SEntity* NextCountedEntity(SEntitySlotIterator& iterator, bool skipHidden);
// The entity's cell and the map it stands on, as a start location.
SStartLocation GetEntityStartLocation(const SEntity& entity);
// Whether the type index is one of the start buildings.
bool IsStartBuildingTypeIndex(DWORD typeIndex);

// Gives every slot (not neutral, type not None, no start location) a start
// location from its entities: a start building first, else the first
// building, else the first entity it owns. The document is marked modified
// and the view redrawn.
void GenerateStartLocations(CEditorDocument& document);

// What the check does to fix the settings, outside the shell: the players'
// property sheet and the switch to the scenario's own settings, each an
// undoable property change. The defaults send the player properties command
// and set the document's flag.
class IPlayerCheckActions {
 public:
  virtual ~IPlayerCheckActions() = default;
  virtual void EditPlayerProperties(CEditorDocument& document);
  virtual void UseScenarioSettings(CEditorDocument& document);
};
// Null: the defaults.
void SetPlayerCheckActions(IPlayerCheckActions* actions);

// The check; true when the settings are valid (nothing reported and the
// scenario-mode check passed).
bool CheckPlayerSettings(HWND parent, CEditorDocument& document);
