// The in-game keys: the hierarchy of bind groups the game's keys live in,
// the fixed unit commands, the commands made from the game data for every
// entity type that shows buttons on the command card, their names, and the
// switching of the play groups when a game begins and ends.
//
// Key bindings must exist for every entity type, not only for those of the
// running game, so a private table of all types is loaded at start-up and
// kept until shutdown; the registrations and the options dialog's hotkey
// pages read it (the hotkey catalogue below).
#pragma once

#include <memory>
#include <string>

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

class CEntityTypeTable;
class IGameDataSection;
struct SEntity;
struct SEntityType;
struct WeaponShell;

namespace ui {

// The weapon type ids fixed in code: the two weapons that turn a unit back
// into its normal form, and the weapon that lets a unit leak through.
inline constexpr DWORD kWeaponNormalForm = 6610672;
inline constexpr DWORD kWeaponNormalFormAlt = 6612316;
inline constexpr DWORD kWeaponLeakThrough = 260800130;
// The entity type class of a research.
inline constexpr BYTE kEntityClassResearch = 8;
// The race whose types get no find command.
inline constexpr DWORD kRaceWithoutFindCommands = 2;

// The nine groups in the order they are created (a parent of null: top
// level).
struct SHotkeyGroupRow {
  const char* name;
  const char* parent;
};
inline constexpr SHotkeyGroupRow kHotkeyGroups[] = {
    {"IngameMovie", nullptr}, {"PrefixKeys", nullptr},  {"BuildCommands", nullptr},
    {"FindCommands", nullptr}, {"Game", nullptr},        {"SpecCommands", "Game"},
    {"BasicCommands", "Game"}, {"Control", "Game"},      {"Pause", nullptr},
};

// The unit commands in the order they are registered, with their codes.
struct SUnitCommandRow {
  const char* name;
  int code;
};
inline constexpr SUnitCommandRow kUnitCommands[] = {
    {"cmd_BackToWork", 15}, {"cmd_Stop", 13},        {"cmd_SetRally", 6},   {"cmd_Ungarrison", 11},
    {"cmd_Garrison", 5},    {"cmd_DropTo", 10},      {"cmd_GarrisonTo", 8}, {"cmd_Cancel", 14},
    {"cmd_Repair", 3},      {"cmd_Harvest", 7},      {"cmd_Attack", 1},     {"cmd_Patrol", 4},
    {"cmd_HoldPos", 12},    {"cmd_Move", 2},         {"cmd_ForceAttack", 9}, {"cmd_NormalForm", 102},
    {"cmd_LeakThrough", 103},
};
inline constexpr int kUnitCommandNormalForm = 102;
inline constexpr int kUnitCommandLeakThrough = 103;
inline constexpr int kUnitCommandSetRally = 6;

// The seven in-game commands that keys may run only while a game is played.
inline constexpr const char* kIngameCommands[] = {"Restart",  "Quit", "Exit", "Pause", "ui_ShowIngameMenu",
                                                  "ui_FocusLastMessage", "g_SpecEntityCmd"};

// Creates the nine groups (a start-up step).
void InitHotkeyHierarchy();

// The registrations, in the order ui::InitConsoleVariables calls them.
void RegisterBuildCommands();
void RegisterUnitCommands();
void RegisterGroupCommands();
void RegisterFindCommands();

// Command names: of a weapon of a type's attack list; of the build, train
// or research command of a type (empty for a type that is neither built nor
// produced); of the find command of a type.
void GetCommandName(const WeaponShell* weapon, CXxxString* out, const SEntityType* type);
void GetProductionCommandName(const SEntityType* type, CXxxString* out);
void GetFindCommandName(const SEntityType* type, CXxxString* out);
// The console's valid form of a name (the name itself without a console).
CXxxString ValidName(const char* name);
std::string ValidText(const char* name);

// A weapon's key flag (it shows a button on the command card), and the
// can-be-built and can-be-produced-by-key flags of the two shells.
bool WeaponHasKey(const WeaponShell* weapon);
bool CanBuildByKey(const SEntityType* type);
bool CanProduceByKey(const SEntityType* type);
// The id a weapon's command hands to its handler: its second id when it
// has one, else its weapon type id.
DWORD WeaponCommandId(const WeaponShell* weapon);
// The type can be selected (its selection data shows a group).
bool IsSelectableType(const SEntityType& type);
// The type has keys of its own (its special-command group is made).
bool HasHotkeyCommands(const SEntityType& type, CEntityTypeTable& table);
// The type is T or a level of T (T's level chain walked both ways).
bool IsSameFamily(const SEntityType& type, const SEntityType& family);

// Play begins / the interface leaves the game.
void EnableIngameCommands();
void DisableIngameCommands();
void DeactivateIngameBindGroups();

// The private table of all entity types (the hotkey catalogue).
// Load: from the game data, holding the synchronised random numbers still
// while it loads; 0 or the game data's failure code (no table then).
DWORD LoadHotkeyEntityTypes();
// Exchanges the private table with the game data's current one (call it
// twice around a walk).
void SwapHotkeyEntityTypes();
void ReleaseHotkeyEntityTypes();
// The private table (null when none is loaded).
CEntityTypeTable* GetHotkeyEntityTypes();
// Takes a table made elsewhere as the private table (the one before is
// released).
void AdoptHotkeyEntityTypes(std::unique_ptr<IGameDataSection> table);
// Set while the private table loads or is released.
bool IsHotkeyTableLoading();

// The change callback of ui_BuildCommand.
DWORD OnBuildCommandChanged(int argc, const char** argv, void* data);

// The command handlers (arguments ignored; the user data is the code, the
// weapon id, the type or the unique id).
DWORD OnUnitCommand(int argc, const char** argv, void* data);
DWORD OnAttackCommand(int argc, const char** argv, void* data);
DWORD OnBuildItemCommand(int argc, const char** argv, void* data);
DWORD OnProduceCommand(int argc, const char** argv, void* data);
DWORD OnFindCommand(int argc, const char** argv, void* data);

// The unit can be given a rally point (it trains units that move, or it
// is a standing host with room).
bool CanHaveRallyPoint(const SEntity* unit);

}  // namespace ui
