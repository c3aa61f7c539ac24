// The localised texts of a running game: the scenario's own texts and the
// names a scenario gave its entity types and their weapons, read from the
// scenario's text table (a missing key keeps the current text).
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

class CTextTable;
class CScenario;
struct SEntityType;

// Slot kinds whose player names the scenario's texts may give.
inline constexpr BYTE kNamedPlayerSlotKindA = 3;
inline constexpr BYTE kNamedPlayerSlotKindB = 6;
inline constexpr int kNamedPlayerSlots = 12;

// Where the scenario's texts go; a null pointer is left out.
struct SScenarioTextTargets {
  CXxxString* pName = nullptr;
  CXxxString* pLoadingTitle = nullptr;
  CXxxString* pDescription = nullptr;
  CXxxString* pSuggestedPlayers = nullptr;
  // Per player slot 0 .. 11 its kind and name.
  BYTE aucSlotKinds[kNamedPlayerSlots] = {};
  CXxxString* apPlayerNames[kNamedPlayerSlots] = {};
  // The forces' names in force order.
  std::vector<CXxxString*> forceNames;
};

// "EntityType.<unique id>.Name" for a type whose shown name the scenario
// changed (it differs, ignoring case, from the data's own), with the shown
// name as the default; for every weapon the scenario renamed (a private
// copy whose name differs from its weapon shell's) "WeaponShell.<weapon
// shell id>.Name", and for a changed, non-empty tooltip ".Tooltip".
void LoadEntityTypeNames(const CTextTable& texts, SEntityType& type);

// "Scenario.Name", the loading title ("Scenario.LoadingTitle", else
// "Scenario.NameScenario.LoadingTitle"), "Scenario.Description",
// "Scenario.SuggestedPlayers"; "Scenario.Player.<slot>.Name" for the slots
// of kind 3 or 6; "Scenario.Force.<n>.Name"; then the names of every type
// of the global table.
void LoadScenarioTexts(const CTextTable& texts, SScenarioTextTargets& targets);
// The same for a loaded scenario's four texts.
void LoadScenarioTexts(const CTextTable& texts, CScenario& scenario);
