/*
 * Copies names and ids out of the global game data and the scenario into plain lists, which the
 * trigger line converter and the argument menus read through one shared instance. Scenario() picks
 * the source of the maps, cameras and start locations at every call, and a list without its source
 * comes back empty. InstallEditorTriggerLists hands the instance to both users and
 * UninstallEditorTriggerLists takes it back; the menus are reached only while g_pTriggerEditorData
 * exists.
 */
#include "editor/main/EditorTriggerLists.h"

#include <cstring>

#include "editor/shell/EditorDocument.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "gamedata/sounds/SoundDesc.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/tables/GameData.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

CScenario* CEditorTriggerLists::Scenario() const {
  // A scenario given by SetScenario wins over the active document; with neither the result is
  // null, which the callers test before use.
  return m_pScenario != nullptr ? m_pScenario : static_cast<CScenario*>(g_pActiveDocument);
}

std::vector<std::string> CEditorTriggerLists::ColorNames() {
  std::vector<std::string> names;
  if (g_GameData.m_pColorItems == nullptr) return names;
  for (int i = 0; i < g_GameData.GetPlayerColorCount(); ++i) {
    const SColorItem& item = g_GameData.m_pColorItems[i];
    names.emplace_back(item.pszName, strnlen(item.pszName, sizeof item.pszName));
  }
  return names;
}

std::vector<std::string> CEditorTriggerLists::MapNames() {
  std::vector<std::string> names;
  CScenario* scenario = Scenario();
  if (scenario == nullptr) return names;
  for (int i = 0; i < scenario->GetMapCount(); ++i) {
    const CMap* map = scenario->GetMap(i);
    // A null map is skipped and leaves no gap: with maps 0 and 2 present and 1 null, map 2 is
    // named at index 1.
    if (map != nullptr) names.emplace_back(map->m_szName, strnlen(map->m_szName, sizeof map->m_szName));
  }
  return names;
}

std::vector<std::string> CEditorTriggerLists::CameraNames() {
  std::vector<std::string> names;
  CScenario* scenario = Scenario();
  if (scenario == nullptr) return names;
  for (const SScenarioCamera& camera : scenario->m_Cameras) names.emplace_back(camera.strName.GetText());
  return names;
}

bool CEditorTriggerLists::IsStartLocationSet(int slot) {
  CScenario* scenario = Scenario();
  if (scenario == nullptr || slot < 0 || slot >= kScenarioPlayerSlots || slot >= kTriggerMenuStartLocations)
    return false;
  return scenario->m_aStartLocations[slot].iX != -1;
}

std::string CEditorTriggerLists::StartGroupNames() {
  TriggerEditorData* data = g_pTriggerEditorData;
  return data != nullptr ? std::string(data->GetStartGroupNames().GetText(), data->GetStartGroupNames().GetLength())
                         : std::string();
}

// The reference is to m_Types, which the next call clears and fills again, so a caller that needs
// the entries longer must copy them.
const std::vector<STriggerListedType>& CEditorTriggerLists::EntityTypes() {
  // Every type with a name, as the entity selector writes it.
  m_Types.clear();
  // The global table holds its count + 1 records (index 0 included).
  for (int i = 0; g_pEntityTypes != nullptr && i <= static_cast<int>(g_wEntityTypeCount); ++i) {
    const SEntityType& type = g_pEntityTypes[i];
    if (type.szShowName.IsEmpty()) continue;
    m_Types.push_back({type.etiIndex.dwUniqueId, type.strGroupName.GetText(), type.szShowName.GetText()});
  }
  return m_Types;
}

const std::vector<STriggerListedSound>& CEditorTriggerLists::Sounds() {
  m_Sounds.clear();
  CSoundDescTable* table = GetScenarioSoundTable();
  for (int i = 0; table != nullptr && i < table->GetCount(); ++i) {
    const SoundDesc* sound = table->GetByIndex(i);
    if (sound == nullptr) continue;
    m_Sounds.push_back({sound->dwUniqueId, sound->pszGroup.GetText(), sound->pszName.GetText()});
  }
  return m_Sounds;
}

bool CEditorTriggerLists::FindLiveEntityTypeName(DWORD /*id*/, std::string* /*typeName*/) {
  // The references keep the type name they were written with.
  return false;
}

CEditorTriggerLists& EditorTriggerLists() {
  static CEditorTriggerLists lists;
  return lists;
}

void InstallEditorTriggerLists() {
  SetTriggerValueLists(&EditorTriggerLists());
  // Data created after this call gets no sources from it; installing again reaches it.
  if (TriggerEditorData* data = g_pTriggerEditorData) data->GetArgumentMenus().SetSources(&EditorTriggerLists());
}

void UninstallEditorTriggerLists() {
  if (TriggerEditorData* data = g_pTriggerEditorData) data->GetArgumentMenus().SetSources(nullptr);
  // The converter's lists are cleared only while they are still this instance, so lists another
  // caller set stay in place.
  if (GetTriggerValueLists() == &EditorTriggerLists()) SetTriggerValueLists(nullptr);
}
