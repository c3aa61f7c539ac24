/*
 * Loads what a scenario's entity types and maps need and keeps one terrain set selected for the
 * whole process. LoadScenarioResources selects the first map's set, queues requests for types and
 * then maps in one collector, runs the load and finishes the maps. The selection outlives the
 * call, so it is dropped only by choosing another set or by ReleaseScenarioResources.
 */
#include "editor/data/ScenarioResources.h"

#include <cstdio>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/ScenarioTypeSettings.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"
#include "world/shapes/GridShape.h"

namespace {

DWORD MapTilesetId(const CMap& map) { return map.m_pTileset != nullptr ? map.m_pTileset->dwUniqueId : 0; }

STilesetFolders& SelectedFolders() {
  static STilesetFolders folders;
  return folders;
}

}  // namespace

const STilesetFolders& GetSelectedTilesetFolders() { return SelectedFolders(); }

void CEditorLoadProgress::BeginPhase(const char* pszText, int iSteps) {
  // Any other phase, or a null text, clears the flag, so its steps don't advance the stage shown
  // before.
  m_bCounted = pszText != nullptr &&
               (std::strcmp(pszText, "Loading objects") == 0 || std::strcmp(pszText, "Finalizing objects") == 0);
  if (!m_bCounted || m_pMeter == nullptr) return;
  const bool bLoading = std::strcmp(pszText, "Loading objects") == 0;
  m_pMeter->BeginStage(pszText, bLoading ? kLoadingObjectsPercent : kFinalizingObjectsPercent, iSteps);
}

void CEditorLoadProgress::Step() {
  if (m_bCounted && m_pMeter != nullptr) m_pMeter->Step();
}

void RequestTypeResources(CResourceCollector& collector, SEntityType& type, bool bLoadEverything) {
  if ((type.dwFlags2 & kTypeResourcesRequested) != 0) return;
  type.dwFlags2 |= kTypeResourcesRequested;
  // A forced type loads at once, the others when first drawn.
  const bool bForce = bLoadEverything || type.bDwFlagsBit25 != 0;
  // Types past the limit take the loader's default object.
  const bool bDefaultSet = (((type.dwFlags2 >> 8) & 0xFF) | 0x20) < kTypeDefaultVisualLimit;
  // The request bit 0x2000 shifted down by 8 is the 0x20 in the test, so setting it above can't
  // change the outcome. A byte of 0x45 gives 0x65 (101) and passes; 0x80 gives 0xA0 (160) and does
  // not.
  collector.AddVisualSet(type.vsDefault, bDefaultSet, !bForce);
  collector.AddVisualSet(type.vsLiving, true, !bForce);
  if (type.iMinimapImage >= 1) {
    collector.AddTextureByIndex(type.iMinimapImage, &type.pMinimapImage, collector.GetSetup().pGuiSource, false);
  } else {
    // Clears a pointer that an earlier load may have left in the type.
    type.pMinimapImage = nullptr;
  }
  if (type.iHeadImage >= 1) {
    collector.AddTextureByIndex(type.iHeadImage, &type.pHeadImage, collector.GetSetup().pSeasonSource, false);
  } else {
    type.pHeadImage = nullptr;
  }
}

void SelectTilesetFolders(IScenarioResourceLoader& loader, DWORD dwTilesetId, SEntityType* pTypes, int iCount) {
  STilesetFolders& selected = SelectedFolders();
  // Id 0 means none, so a map without a tileset does nothing while no set is selected.
  if (dwTilesetId == selected.dwTilesetId) return;
  const char* pszName = loader.GetTilesetName(dwTilesetId);
  if (pszName == nullptr) pszName = "";
  STilesetFolders fresh;
  char buffer[512];
  fresh.astrFolders[0] = "default\\";
  std::snprintf(buffer, sizeof(buffer), "%s\\", pszName);
  fresh.astrFolders[1] = buffer;
  std::snprintf(buffer, sizeof(buffer), "%s\\default\\", "high");
  fresh.astrFolders[2] = buffer;
  std::snprintf(buffer, sizeof(buffer), "%s\\%s\\", "high", pszName);
  fresh.astrFolders[3] = buffer;
  fresh.dwTilesetId = dwTilesetId;
  // The old set must be unloaded before the assignment below overwrites its id.
  if (selected.dwTilesetId != 0) loader.UnloadTilesetTextures(selected.dwTilesetId);
  selected = fresh;
  loader.LoadTilesetTextures(selected, pTypes, iCount);
}

DWORD LoadScenarioResources(SScenarioResourceSetup& setup, SEntityType* pTypes, int iCount) {
  if (setup.pLoader == nullptr) return XXX_E_FAIL;
  IScenarioResourceLoader& loader = *setup.pLoader;
  loader.ResetLoaderState();
  // Only the first map decides the folders; later maps may use other sets without changing the
  // selection.
  if (!setup.maps.empty() && setup.maps.front() != nullptr)
    SelectTilesetFolders(loader, MapTilesetId(*setup.maps.front()), pTypes, iCount);
  CEditorLoadProgress progress(setup.pMeter);
  // Works on a copy, so the caller's setup never keeps a pointer to the local progress object.
  SPreloadCollectorSetup collectorSetup = setup.collector;
  collectorSetup.pProgress = &progress;
  CResourceCollector collector(collectorSetup);
  // Bits left by an earlier load would make RequestTypeResources skip those types, so all are
  // cleared before the first request.
  for (int i = 0; i < iCount; ++i) pTypes[i].dwFlags2 &= ~kTypeResourcesRequested;
  for (int i = 0; i < iCount; ++i) RequestTypeResources(collector, pTypes[i], setup.bLoadEverything);
  for (CMap* map : setup.maps) {
    if (map != nullptr) loader.RequestMapResources(*map, collector);
  }
  // The requests are loaded here, and a failure returns before any FinishMap call; the terrain set
  // stays selected.
  const DWORD result = collector.LoadObjects();
  if (XxxFailed(result)) return result;
  for (CMap* map : setup.maps) {
    if (map != nullptr) loader.FinishMap(*map);
  }
  return 0;
}

// With a null loader the selection is still reset, but no unload is requested.
void ReleaseScenarioResources(IScenarioResourceLoader* pLoader) {
  STilesetFolders& selected = SelectedFolders();
  if (pLoader != nullptr && selected.dwTilesetId != 0) pLoader->UnloadTilesetTextures(selected.dwTilesetId);
  selected = STilesetFolders();
}

// Turns the settings reader's CXxxException into a return code; other exception types pass through
// to the caller.
DWORD ApplyEntityTypeSettings(CEntityTypeTable& table, const void* pData, DWORD dwSize) {
  CEntityTypeScenarioSettings settings(&table, table.GetCount());
  try {
    settings.Apply(pData, dwSize);
  } catch (CXxxException& e) {
    // A short or damaged block is the game data's damage; running out of
    // memory stays what it is.
    return e.GetCode() == XXX_E_OUTOFMEMORY ? XXX_E_OUTOFMEMORY : XXX_E_BADFORMAT;
  }
  return 0;
}

// The table is static, so the returned pointer stays valid and repeated calls give the same one.
const SNeighbourOffset* InitNeighbourOffsets() {
  static constexpr SNeighbourOffset kOffsets[kNeighbourOffsetCount] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
  return kOffsets;
}

void InitEditorWorldGrid() {
  InitNeighbourOffsets();
  InitGridShapes();
}
