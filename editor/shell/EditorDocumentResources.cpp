// The graphics of the open scenario: every entity type's visual sets and
// pictures loaded through the 3-D device the view draws with, as the game
// loads them before a game starts, so that the view shows the scenario's
// units and buildings with their models.
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/data/ScenarioResources.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWorldSetup.h"
#include "gamedata/preload/PreloadDevice.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"

namespace {

// The engine's part of the loading. The view's renderer reads the terrain
// set's textures, the water and the sky itself when it shows a map; what is
// left here is naming the terrain set.
class CEditorDeviceResourceLoader final : public IScenarioResourceLoader {
 public:
  const char* GetTilesetName(DWORD dwTilesetId) override {
    for (int i = 0; i < g_GameData.m_TilesetCount && g_GameData.m_pTilesets != nullptr; ++i) {
      const STileset& tileset = g_GameData.m_pTilesets[i];
      if (tileset.dwId == dwTilesetId) return tileset.pszName.GetText();
    }
    return nullptr;
  }
  void LoadTilesetTextures(const STilesetFolders&, SEntityType*, int) override {}
  void UnloadTilesetTextures(DWORD) override {}
  void RequestMapResources(CMap&, CResourceCollector&) override {}
  void FinishMap(CMap&) override {}
};

CEditorDeviceResourceLoader& DeviceLoader() {
  static CEditorDeviceResourceLoader loader;
  return loader;
}

}  // namespace

IScenarioResourceLoader* EditorScenarioResourceLoader() { return &DeviceLoader(); }

DWORD EditorLoadTypeResources(SScenarioResourceSetup& setup) {
  const int count = g_pEntityTypes != nullptr ? g_wEntityTypeCount : 0;
  // The limit of the types that take the default object reads the byte of
  // the second flag word that the variant mark lies in: a mark the editor
  // put there itself must not send every type with a variant list past
  // it, so the loading sees the word as the game data gave it.
  std::vector<int> marked;
  for (int index = 1; index <= count; ++index) {
    if (EditorSetupAddedVariantMark(index) && (g_pEntityTypes[index].dwFlags2 & kEditorVariantFlag2) != 0) {
      g_pEntityTypes[index].dwFlags2 &= ~kEditorVariantFlag2;
      marked.push_back(index);
    }
  }
  // (Record 0 of the global table is no type.)
  const DWORD code = count > 0 ? LoadScenarioResources(setup, g_pEntityTypes + 1, count) : XXX_OK;
  for (int index : marked) g_pEntityTypes[index].dwFlags2 |= kEditorVariantFlag2;
  if (XxxFailed(code)) return code;
  // The players' records were copied from the global ones when the world
  // was made: they take the graphics too.
  RefreshEditorPlayerTypeGraphics();
  return XXX_OK;
}

DWORD EditorLoadScenarioResources(CEditorDocument& document) {
  CW3Device* device = CEditorView::Device();
  // Without a device (no display) nothing is drawn, so nothing is loaded.
  if (device == nullptr || g_pEntityTypes == nullptr || g_wEntityTypeCount == 0) return XXX_OK;
  // The season's folders are where the types' objects are read from.
  if (!g_GameData.SetSeason(document.m_dwSeason) && g_GameData.m_CurrentSeasonId == 0)
    (void)g_GameData.SetSeason(g_GameData.m_Seasons.GetDefaultSeasonId());
  CDevicePreloadServices services(device, nullptr, nullptr, nullptr, g_GameData.m_pRoot);
  SScenarioResourceSetup setup;
  for (int i = 0; i < document.GetMapCount(); ++i) setup.maps.push_back(document.GetMap(i));
  setup.pLoader = &DeviceLoader();
  setup.pMeter = &document.meter;
  setup.collector.pServices = &services;
  setup.collector.pTables = &g_GameData;
  setup.collector.pSeasonSource = &g_GameData.m_SeasonSource;
  setup.collector.pGuiSource = &g_GameData.m_GuiSource;
  setup.collector.pParticleSource = &g_GameData.m_ParticleSource;
  setup.collector.iWorldLevel = g_GameData.m_TextureLevels[0];
  setup.collector.iGuiLevel = g_GameData.m_TextureLevels[2];
  return EditorLoadTypeResources(setup);
}
