/*
 * Works out which entity types a game start needs and loads the game data around that answer.
 * LoadNeededStuff drives it: Collect resets the marks, counts placements and follows produce and
 * build lists through Mark, then the load hook reads the result. Only after a load that did not
 * fail are item types registered and player types made. PreloadNeededTypes fits that hook and
 * passes the marks on through a usage object. Marks and counts are indexed by type index, where 0
 * stands for an id without a type.
 */
#include "world/entities/NeededTypes.h"

#include "core/errors/ResultCodes.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/rules/EntityEffectNames.h"
#include "world/entities/EntityItemRegistry.h"
#include "world/entities/EntityTypeChecks.h"
#include "world/entities/EntityTypePasses.h"
#include "world/entities/EntityTypeTexts.h"
#include "world/entities/EntityTypes.h"
#include "world/scenario/PlacedEntities.h"

bool CNeededTypes::IsBuildingLike(const SEntityType& type) {
  // The class test comes first: cType 1 with dwFlagsExtra 0x30 passes whatever its race, cType 3
  // fails even with race 2.
  return (type.cType == 1 || type.cType == 2) && (type.dwRaceUniqueId == 2 || (type.dwFlagsExtra & 0x10) != 0);
}

DWORD CNeededTypes::ReadScenarioPlacements(const void* data, DWORD size) {
  // Cleared before the early returns, so an empty or unreadable stream leaves zeros instead of the
  // previous scenario's counts.
  m_Placed.assign(static_cast<std::size_t>(g_wEntityTypeCount) + 1, 0);
  if (data == nullptr || size == 0) return XXX_OK;
  std::vector<DWORD> typeIds;
  const DWORD result = ListPlacedEntityTypes(data, size, typeIds);
  if (result != XXX_OK) return result;
  for (DWORD uniqueId : typeIds) {
    const WORD index = GetEntityTypeIndexByUniqueId(uniqueId);
    BYTE& count = m_Placed[index];
    // Another step would wrap the BYTE from 255 to 0 and make the type look unplaced.
    if (index != 0 && count < 255) ++count;
  }
  return XXX_OK;
}

void CNeededTypes::Mark(int typeIndex) {
  // Each type is entered once; the walk keeps its own list so that long
  // production chains need no deep recursion.
  std::vector<int> pending{typeIndex};
  while (!pending.empty()) {
    const int index = pending.back();
    pending.pop_back();
    const SEntityType* type = GetEntityType(index);
    // The mark also ends cycles: if type 5 produces 7 and 7 builds 5, the second 5 is dropped
    // here.
    if (type == nullptr || m_Marks[static_cast<std::size_t>(index)] != 0) continue;
    m_Marks[static_cast<std::size_t>(index)] = 1;
    const DWORD races[3] = {213420753u, 213420754u, 213420755u};
    for (int r = 0; r < 3; ++r)
      if (type->dwRaceUniqueId == races[r]) m_abRaces[r] = true;
    const DWORD uniqueId = type->etiIndex.dwUniqueId;
    if (uniqueId == 1266 || uniqueId == 1267 || uniqueId == 1268) m_bSpecialType = true;
    if (type->ProduceShell)
      for (const SProduceableType& product : type->ProduceShell->produceableTypes)
        pending.push_back(GetEntityTypeIndexByUniqueId(product.eti.dwUniqueId));
    if (type->BuildShell)
      for (const SBuildableType& building : type->BuildShell->buildableTypes)
        pending.push_back(GetEntityTypeIndexByUniqueId(building.eti.dwUniqueId));
  }
}

DWORD CNeededTypes::Collect(const SNeededTypesStart& start) {
  const std::size_t records = static_cast<std::size_t>(g_wEntityTypeCount) + 1;
  // Mark indexes this array without a size check of its own, so it must be sized before the first
  // call.
  m_Marks.assign(records, 0);
  m_Third.assign(records, 0);
  m_abRaces[0] = m_abRaces[1] = m_abRaces[2] = false;
  m_bSpecialType = false;
  const DWORD result = ReadScenarioPlacements(start.pScenarioStream, start.dwScenarioSize);
  for (int slot = 0; slot < 14; ++slot) {
    if (!start.abActive[slot]) continue;
    for (DWORD uniqueId : start.startUnits[slot]) Mark(GetEntityTypeIndexByUniqueId(uniqueId));
  }
  for (DWORD uniqueId : start.scenarioTypes) Mark(GetEntityTypeIndexByUniqueId(uniqueId));
  return result;
}

namespace {

SPreloadGame* g_pNeededTypesPreload = nullptr;

void LogNeededStuff(const SNeededStuffStart& start, const char* line) {
  if (start.pfnLog != nullptr) start.pfnLog(line);
}

}  // namespace

void SetNeededTypesPreload(SPreloadGame* pGame) { g_pNeededTypesPreload = pGame; }

DWORD PreloadNeededTypes(const CNeededTypes& needed) {
  SPreloadGame* game = g_pNeededTypesPreload;
  if (game == nullptr) return XXX_OK;
  CNeededTypesUsage usage(needed);
  IPreloadUsage* previous = game->pUsage;
  // The usage object lives in this call's frame, so the former pointer has to be back before the
  // return.
  game->pUsage = &usage;
  // Skips entry 0, so the preload's first element is type 1.
  SEntityType* types = g_pEntityTypes != nullptr ? g_pEntityTypes + 1 : nullptr;
  const DWORD result = g_GameData.PreloadGameResources(*game, types, g_wEntityTypeCount);
  game->pUsage = previous;
  return result;
}

DWORD CEntityCollection::LoadNeededStuff(const SNeededStuffStart& start) {
  // Cleared first, so a failed repeat load does not leave IsLoaded true.
  m_bLoaded = false;
  // The built-in trigger definitions first: the item types' bits follow them.
  EntityEffectNames::Build();
  GetEntityItemRegistry().Reset();
  (void)m_Needed.Collect(start.types);
  if (start.pScenarioTexts != nullptr && start.pTextTargets != nullptr)
    LoadScenarioTexts(*start.pScenarioTexts, *start.pTextTargets);
  LogNeededStuff(start, "     ec loadNeededStuff()");
  const DWORD result = start.pfnLoadResources != nullptr ? start.pfnLoadResources(m_Needed) : XXX_OK;
  // Only the top bit counts as failure: 0x80048001 returns here, while a result of 1 goes on and
  // ends as XXX_OK.
  if ((result & 0x80000000u) != 0) return result;
  m_bLoaded = true;
  LogNeededStuff(start, "     ec update editor entities after wo load");
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i)
    GetEntityItemRegistry().Register(g_pEntityTypes[i].EntityItemType.get());
  FinishEntityTypesAfterLoad();
  CheckGameEntityTypes();
  ApplyServerRulesToEntityTypes();
  LogNeededStuff(start, "     ec init player types");
  InitPlayerEntityTypes();
  return XXX_OK;
}
