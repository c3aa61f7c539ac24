#include "game/interface/WorldFrame.h"

#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/VisibleViewRegion.h"
#include "engine/world/WorldRenderer.h"
#include "files/IConsole.h"
#include "engine/texture/W3Texture.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/win32/Win32Time.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"
#include "world/visual/W3Entity.h"
#include "world/visual/W3EntityControl.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// The entity kinds a selection takes: units and heroes.
constexpr BYTE kWorldFrameUnitKind = 1;
constexpr BYTE kWorldFrameHeroKind = 8;
// The frame flags of the map view's paint: the shadow map.
constexpr DWORD kWorldFrameDrawFlags = 2;
// The walk's fog: the local player's fog of war.
constexpr int kWorldFrameWalkFog = 1;

}  // namespace

bool CWorldFrameFiles::Exists(const char* pszName) {
  for (CResourceSource* source : m_Sources)
    if (source != nullptr && source->Exists(pszName)) return true;
  return false;
}

SResourceData* CWorldFrameFiles::Open(const char* pszName) {
  for (CResourceSource* source : m_Sources) {
    SResourceData* data = source != nullptr ? source->Open(pszName) : nullptr;
    if (data != nullptr) return data;
  }
  return nullptr;
}

DWORD WorldFrameRegisterConsoleVariables() {
  IGameConsole* console = GetGameConsole();
  if (console == nullptr) return XXX_E_FAIL;
  if (console->FindVariable("gfx_Fogshader") > 0) return XXX_OK;
  int index = 0;
  const DWORD result = console->RegisterVariable("gfx_Fogshader", "1", 0, nullptr, nullptr, &index);
  return XxxFailed(result) ? result : XXX_OK;
}

CWorldFrame::CWorldFrame(CW3Device* device) : m_pDevice(device), m_pArea(std::make_unique<CVisibleArea>()) {}

CWorldFrame::~CWorldFrame() {
  if (m_pRenderer != nullptr) m_pRenderer->ReleaseResources();
  m_pRenderer.reset();
  for (auto& entry : m_GroundTextures)
    if (entry.second != nullptr) entry.second->Release();
}

DWORD CWorldFrame::Init(CResourceSource* source, SPlayerRecord* players, LONG viewingPlayer) {
  if (m_pRenderer != nullptr) {
    m_pRenderer->ReleaseResources();
    m_pRenderer.reset();
  }
  auto renderer = std::make_unique<CWorldRenderer>(m_pDevice);
  renderer->SetResourceSource(source);
  if (m_pMap != nullptr) renderer->SetMap(m_pMap);
  const DWORD result = renderer->LoadResources(players, viewingPlayer);
  if (XxxFailed(result)) {
    renderer->ReleaseResources();
    return result;
  }
  m_pRenderer = std::move(renderer);
  m_pSource = source;
  if (CTerrainRenderer* terrain = m_pRenderer->GetTerrain()) {
    terrain->SetTextureResolver([this](const STerrainTexture* texture) -> CW3Texture* {
      // The game start's preload filled it: the game data keeps it.
      if (texture->pTexture != nullptr) return texture->pTexture;
      auto found = m_GroundTextures.find(texture);
      if (found != m_GroundTextures.end()) return found->second;
      CW3Texture* loaded = nullptr;
      const char* path = texture->iTextureIndex > 0 ? g_GameData.GetTexturePath(texture->iTextureIndex) : nullptr;
      if (path != nullptr && *path != '\0' &&
          XxxFailed(m_pDevice->LoadTexture(&loaded, m_pSource, path, kWorldTextureGroup, 0, false))) {
        if (loaded != nullptr) loaded->Release();
        loaded = nullptr;
      }
      m_GroundTextures[texture] = loaded;
      return loaded;
    });
  }
  SetViewingPlayer(viewingPlayer);
  return XXX_OK;
}

void CWorldFrame::SetViewingPlayer(LONG player) {
  m_lViewingPlayer = player;
  if (m_pRenderer != nullptr) m_pRenderer->SetViewingPlayer(player);
}

bool CWorldFrame::SetLevel(LONG level) {
  const std::vector<CWorldAttribute*>& worlds = GetWorldAttributes();
  if (level < 0 || static_cast<std::size_t>(level) >= worlds.size()) return false;
  CWorldAttribute* world = worlds[static_cast<std::size_t>(level)];
  CMap* map = GetPlacementMap(world);
  if (map == nullptr) return false;
  m_lLevel = level;
  m_pMap = map;
  m_MapId = world->GetMapEntityId();
  if (m_pRenderer != nullptr) m_pRenderer->SetMap(map);
  return true;
}

std::size_t CWorldFrame::SelectUnits(bool all) {
  for (const EntityId& id : m_Selection)
    if (CW3Entity* visual = g_W3EntityControl.FindVisual(id)) visual->ClearSelectedBy(m_lViewingPlayer);
  m_Selection.clear();
  if (!all) return 0;
  SEntitySlotIterator it(nullptr);
  while (SEntity* entity = it.Next()) {
    if (entity->DeadTime != 0 || entity->pType == nullptr || entity->Owner != m_lViewingPlayer) continue;
    const BYTE kind = entity->pType->cType;
    if (kind != kWorldFrameUnitKind && kind != kWorldFrameHeroKind) continue;
    CW3Entity* visual = g_W3EntityControl.FindVisual(entity->Id);
    if (visual == nullptr) continue;
    visual->SetSelectedBy(m_lViewingPlayer);
    m_Selection.push_back(entity->Id);
  }
  return m_Selection.size();
}

void CWorldFrame::Draw(const LONG viewport[4]) {
  if (m_pRenderer == nullptr || m_pCamera == nullptr || m_pMap == nullptr || m_pDevice == nullptr) return;
  const RECT port{viewport[0], viewport[1], viewport[2], viewport[3]};
  (void)m_pDevice->SetViewport(&port, 0.0f, 1.0f);
  // The visible area and the entities in it.
  ComputeVisibleArea(m_pArea.get(), m_pMap, m_pCamera, viewport);
  const SW3ViewRegion region = ViewRegionFromVisibleArea(*m_pArea);
  g_W3EntityControl.WalkVisible(region, m_MapId, kWorldFrameWalkFog);
  g_W3EntityControl.Sort();
  if (CTerrainRenderer* terrain = m_pRenderer->GetTerrain()) terrain->SetVisibleArea(m_pArea.get());

  SWorldView view;
  if (m_pArea->dwCellTotal != 0) {
    view.x0 = static_cast<float>(m_pArea->iFirstX);
    view.y0 = static_cast<float>(m_pArea->iFirstRow);
    view.x1 = static_cast<float>(m_pArea->iLastX + 1);
    view.y1 = static_cast<float>(m_pArea->iLastRow + 1);
  }
  m_pRenderer->SetViewingPlayer(m_lViewingPlayer);
  m_pRenderer->SetCamera(m_pCamera);
  // The map's environment, every group of it brought up to the present.
  const MapEnvironmentEntry* environment = m_pMap->UpdateEnvironment(GetTickCount());
  CMapEnvironment* tracks = m_pMap->m_pScenario != nullptr ? m_pMap->m_pScenario->pEnvironment : nullptr;
  if (environment != nullptr && tracks != nullptr) tracks->UpdateAll();
  m_pRenderer->SetEnvironment(environment);
  m_pRenderer->Draw(m_lLevel, view, 0, kWorldFrameDrawFlags);
}
