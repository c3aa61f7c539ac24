// What the HUD's picture panels (command buttons, hero panels, idle
// buttons, the super weapon strip) ask of the HUD around them: whether it
// holds the game, pressing a command-card button, moving the map view to a
// unit, what the map view shows, a type's icon, the command card's tool
// tips and hotkeys, and the super weapons the game server charges. The HUD
// installs its own answers; the defaults below work without one (the view
// is moved through the interface's look-at, nothing is pressed or held).
// Also the selection helpers the panels share.
#pragma once

#include <string>
#include <vector>

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"
#include "world/entities/EntityRefs.h"
#include "world/math/WorldIds.h"

class CW3Texture;
class CWeapon;
struct SEntity;
struct SEntityType;

// A weapon of the Attack controller's charge list (a super weapon of a
// unit): the weapon, its super weapon kind and its charge time in
// milliseconds.
struct SPanelChargeWeapon {
  CWeapon* pWeapon = nullptr;
  LONG iKind = 0;
  DWORD dwChargeTime = 0;
};

// A super weapon that was launched and is under way: the object, its
// owner, its count value, the time it has run and its delay, its icon and
// the text of its tool tip (null: none).
struct SPanelLaunchedWeapon {
  const void* pObject = nullptr;
  BYTE ucOwner = 0;
  LONG iCount = 0;
  DWORD dwElapsed = 0;
  float fDelaySeconds = 0.0f;
  CW3Texture* pIcon = nullptr;
  const CXxxString* pToolTipText = nullptr;
};

class IPanelHud {
 public:
  virtual ~IPanelHud() = default;
  // The HUD holds the game (its hold flag).
  virtual bool IsHeld();
  // The game runs one of the special scenarios.
  virtual bool IsSpecialScenario();
  // The game control's state flags.
  virtual DWORD GameStateFlags();
  // Presses the command-card button of the number as a click would.
  virtual void PressCommandButton(LONG number);
  // Moves the map view to the entity.
  virtual void FocusEntity(SEntity* entity);
  // The local player's selection, its current entry, and a new one.
  virtual const SEntityIdGroup& GetSelection();
  virtual int GetCurrentIndex();
  virtual void SetSelection(const SEntityIdGroup& group);
  // The orders of the right click: automatic casting of a weapon shell,
  // automatic repair (1 on, 0 off).
  virtual void OrderAutoCast(DWORD weaponTypeId, DWORD on);
  virtual void OrderAutoRepair(BYTE on);
  // The local player's command right over the owner's units (0: none).
  virtual int UiRelation(BYTE owner);
  // A produced type without a limit record (the producer's list-only flag
  // then disables it).
  virtual bool HasLimitRecord(const SEntityType* type);
  // The entity is held in the game server's reserve.
  virtual bool IsInReserve(SEntity* entity);
  // The map view shows the entity now.
  virtual bool IsEntityInView(SEntity* entity);
  // The icon texture of the type's interface data (null: none).
  virtual CW3Texture* GetTypeIcon(const SEntityType* type);
  // The icon of a weapon's shell (null: none).
  virtual CW3Texture* GetWeaponIcon(const CWeapon* weapon);
  // The command card's tool tips: an ability (autocast 0 off, 1 on,
  // 2 mixed), a building, a production; and a unit's own tool tip.
  virtual std::string BuildAbilityToolTip(SEntity* entity, CWeapon* weapon, bool enoughMana, int autocast);
  virtual std::string BuildBuildToolTip(SEntity* entity, const SEntityType* type);
  virtual std::string BuildProduceToolTip(SEntity* entity, const SEntityType* type);
  virtual std::string BuildUnitToolTip(SEntity* entity);
  // The name of the command card's bind group, and the display name of the
  // key bound to the command in a group (empty: none).
  virtual std::string CommandCardGroupName();
  virtual std::string GetCommandKey(const char* group, const char* command);
  // The super weapons of the game server: the launched ones, and the
  // Attack controller's charge list.
  virtual std::vector<SPanelLaunchedWeapon> GetLaunchedWeapons();
  virtual std::vector<SPanelChargeWeapon> GetChargeWeapons();
};

// The installed answers (the defaults when none is installed).
IPanelHud& PanelHud();
// Null puts the defaults back.
void SetPanelHud(IPanelHud* hud);

// The game control's flags that hide the panels: a player or a window
// pause.
inline constexpr DWORD kPanelPauseFlags = 0x400 | 0x800;
// The type flag of a hero.
inline constexpr DWORD kPanelHeroTypeFlag = 0x10;
// The most units a selection holds.
inline constexpr LONG kPanelGroupSize = 15;

namespace panels {

// The player whose vision the local player sees.
BYTE VisionPlayer();
// The entity type as its owner has it (the owner's own version).
const SEntityType* OwnerType(const SEntity* entity);
// The current selection; the group made the selection.
const SEntityIdGroup& Selection();
void Select(const SEntityIdGroup& group);
// The active subgroup: the selection's entries from the current one
// onward while they share its subgroup key (live entities only).
std::vector<SEntity*> ActiveSubgroup();
// The key of a type's subgroup.
DWORD SubgroupKey(const SEntityType* type);
// The settable tick clock and the game server's frame and time.
DWORD Ticks();
LONG ServerFrame();
LONG GameTime();
// A console variable's value (its default while it is not registered).
float ConsoleValue(const char* name, float fallback);
// A text of the interface's table.
std::string UiText(int number);
// A name made fit for the console: letters, digits and '_' kept, any other
// character '_'.
std::string ValidConsoleName(const char* name);

}  // namespace panels
