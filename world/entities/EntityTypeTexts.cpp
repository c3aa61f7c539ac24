/*
 * Looks up texts by keys built from unique ids, slot numbers and force numbers, passing the
 * current text as the default so that a missing key changes nothing. The scenario's own texts are
 * overwritten in place through a set of target pointers. Names of types and weapons go to separate
 * localised fields, which leaves the texts that decide whether a name was changed as they were.
 * The type names are done last, over the global table, so that table must be set beforehand.
 */
#include "world/entities/EntityTypeTexts.h"

#include <cctype>
#include <string>

#include "files/TextTable.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypes.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPreview.h"

namespace {

bool SameTextNoCase(const CXxxString& a, const CXxxString& b) {
  if (a.GetLength() != b.GetLength()) return false;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes above 127 could give.
  for (int i = 0; i < a.GetLength(); ++i)
    if (std::tolower(static_cast<unsigned char>(a.GetText()[i])) !=
        std::tolower(static_cast<unsigned char>(b.GetText()[i])))
      return false;
  return true;
}

bool SameText(const CXxxString& a, const CXxxString& b) {
  return a.GetLength() == b.GetLength() && std::string(a.GetText()) == std::string(b.GetText());
}

void LookUp(const CTextTable& texts, const std::string& key, CXxxString* target) {
  if (target != nullptr) *target = texts.Lookup(key.c_str(), target->GetText());
}

}  // namespace

void LoadEntityTypeNames(const CTextTable& texts, SEntityType& type) {
  if (!SameTextNoCase(type.szShowName, type.strShowNameCopy)) {
    const std::string key = "EntityType." + std::to_string(type.etiIndex.dwUniqueId) + ".Name";
    type.strLocalisedName = texts.Lookup(key.c_str(), type.szShowName.GetText());
  }
  if (!type.AttackShell) return;
  for (SAttackWeapon& entry : type.AttackShell->weapons) {
    WeaponShell* weapon = entry.pWeapon;
    // The override's base is the shell the entry's weapon came from. If both are the same shell,
    // there is no private copy and so no scenario text to look up.
    const WeaponShell* shell = entry.pOverride != nullptr ? entry.pOverride->pBase : nullptr;
    if (weapon == nullptr || shell == nullptr || weapon == shell) continue;
    // The key uses the base shell's id, not that of the private copy.
    const std::string prefix = "WeaponShell." + std::to_string(shell->dwUniqueId);
    if (!SameText(weapon->szName, shell->szName))
      weapon->strLocalisedName = texts.Lookup((prefix + ".Name").c_str(), weapon->szName.GetText());
    if (!weapon->strTooltip.IsEmpty() && !SameText(weapon->strTooltip, shell->strTooltip))
      weapon->strLocalisedTooltip = texts.Lookup((prefix + ".Tooltip").c_str(), weapon->strTooltip.GetText());
  }
}

void LoadScenarioTexts(const CTextTable& texts, SScenarioTextTargets& targets) {
  LookUp(texts, "Scenario.Name", targets.pName);
  if (targets.pLoadingTitle != nullptr)
    *targets.pLoadingTitle = LookupScenarioLoadingTitle(texts, targets.pLoadingTitle->GetText());
  LookUp(texts, "Scenario.Description", targets.pDescription);
  LookUp(texts, "Scenario.SuggestedPlayers", targets.pSuggestedPlayers);
  for (int slot = 0; slot < kNamedPlayerSlots; ++slot) {
    const BYTE kind = targets.aucSlotKinds[slot];
    if (kind == kNamedPlayerSlotKindA || kind == kNamedPlayerSlotKindB)
      LookUp(texts, "Scenario.Player." + std::to_string(slot) + ".Name", targets.apPlayerNames[slot]);
  }
  for (std::size_t force = 0; force < targets.forceNames.size(); ++force)
    LookUp(texts, "Scenario.Force." + std::to_string(force) + ".Name", targets.forceNames[force]);
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i)
    if (SEntityType* type = GetEntityType(i)) LoadEntityTypeNames(texts, *type);
}

// Slot kinds, player names and forces stay at their empty defaults here, so those lookups are
// skipped, while the type names are still loaded.
void LoadScenarioTexts(const CTextTable& texts, CScenario& scenario) {
  SScenarioTextTargets targets;
  targets.pName = &scenario.m_strName;
  targets.pLoadingTitle = &scenario.m_strLoadingTitle;
  targets.pDescription = &scenario.m_strDescription;
  targets.pSuggestedPlayers = &scenario.m_strSuggestedPlayers;
  LoadScenarioTexts(texts, targets);
}
