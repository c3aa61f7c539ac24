/*
 * Draws one frame of a map level and prepares what that needs: layered file lookup, ground
 * textures, type models and a composed ground. Init builds the renderer and the ground textures,
 * SetLevel picks the map and SetCamera the camera; Draw returns at once while the renderer, camera
 * or map is missing. SetLevel and Init may come in either order, because each hands the map on if
 * the other has already run. Draw shares one visible area between the entity walk, the terrain and
 * the view rectangle. Entities are kept by id and looked up again at each paint.
 */
#include "game/interface/WorldFrame.h"

#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/world/TerrainRenderer.h"
#include "engine/world/VisibleViewRegion.h"
#include "engine/world/WorldMarks.h"
#include "engine/world/WorldRenderer.h"
#include "files/IConsole.h"
#include "engine/texture/W3Texture.h"
#include "engine/objects/W3Object.h"
#include "game/players/Player.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/VisualSet.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/TilesetTable.h"
#include "platform/win32/Win32Time.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"
#include "world/map/W3Minimap.h"
#include "world/terrain/Terrain.h"
#include "world/terrain/TerrainLayers.h"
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

// The search goes in list order and skips null entries, so an optional source may be left null.
bool CWorldFrameFiles::Exists(const char* pszName) {
  for (CResourceSource* source : m_Sources)
    if (source != nullptr && source->Exists(pszName)) return true;
  return false;
}

SResourceData* CWorldFrameFiles::Open(const char* pszName) {
  for (CResourceSource* source : m_Sources) {
    SResourceData* data = source != nullptr ? source->Open(pszName) : nullptr;
    // A source that yields no data does not end the search; the next one is tried for the same
    // name.
    if (data != nullptr) return data;
  }
  return nullptr;
}

CWorldGroundTextures::~CWorldGroundTextures() {
  // The minimap source is process-wide and may have been replaced since Install, so it is cleared
  // only while it still points into this object.
  if (GetMinimapTextureSource() == &m_MinimapLocks) SetMinimapTextureSource(nullptr);
  // The map also holds null entries, recorded for textures that did not load.
  for (auto& entry : m_Textures)
    if (entry.second != nullptr) entry.second->Release();
}

void CWorldGroundTextures::Install(CTerrainRenderer* terrain) {
  if (terrain == nullptr) return;
  // The resolver captures this object, so the terrain must not ask for textures once the object is
  // gone.
  terrain->SetTextureResolver([this](const STerrainTexture* texture) { return Resolve(texture); });
  SetMinimapTextureSource(&m_MinimapLocks);
}

CW3Texture* CWorldGroundTextures::Resolve(const STerrainTexture* texture) {
  // The game start's preload filled it: the game data keeps it.
  if (texture->pTexture != nullptr) return texture->pTexture;
  // A recorded null is returned as well, so a texture that failed once is not loaded again for
  // each cell that uses it.
  auto found = m_Textures.find(texture);
  if (found != m_Textures.end()) return found->second;
  CW3Texture* loaded = nullptr;
  // Indices of 0 and below name no file; the null path then skips the load and the texture is
  // recorded as null.
  const char* path = texture->iTextureIndex > 0 ? g_GameData.GetTexturePath(texture->iTextureIndex) : nullptr;
  if (m_pDevice != nullptr && path != nullptr && *path != '\0' &&
      XxxFailed(m_pDevice->LoadTexture(&loaded, m_pSource, path, kWorldTextureGroup, 0, false))) {
    // A failed load may still have set the pointer, so that reference is given back before null is
    // recorded.
    if (loaded != nullptr) loaded->Release();
    loaded = nullptr;
  }
  m_Textures[texture] = loaded;
  return loaded;
}

int WorldFrameBindTypeModels(CW3Device* device, CResourceSource* files, CResourceSource* fallback) {
  if (device == nullptr) return 0;
  int bound = 0;
  // The instance is taken by reference, so the result lands in the visual item itself. One that is
  // already set is left alone, which lets a repeated call bind only what is still empty and keeps
  // the count to new bindings.
  auto bind = [&](CW3ObjectInstance*& instance, LONG objectIndex, LONG animIndex) {
    if (instance != nullptr || objectIndex <= 0) return;
    const char* path = g_GameData.GetObjectPath(objectIndex);
    if (path == nullptr || *path == '\0') return;
    CW3Object* object = nullptr;
    if (XxxFailed(device->LoadObject(&object, files, path, true, 0, false, fallback)) || object == nullptr) return;
    instance = object->AddInstance();
    if (instance == nullptr) return;
    // The instance carries the item's animation index in its user value.
    instance->lUserValue = animIndex;
    ++bound;
  };
  for (int index = 1; index <= g_wEntityTypeCount; ++index) {
    // The loop runs one step past the player slots: that last pass asks for owner 255, the shared
    // types, after every player's own.
    for (int player = 0; player <= kPlayerSlotCount; ++player) {
      SEntityType* type = GetPlayerEntityType(index, player == kPlayerSlotCount ? 255 : player);
      if (type == nullptr) continue;
      for (SVisualSet* set : {&type->vsDefault, &type->vsSummon, &type->vsLiving, &type->vsHead}) {
        for (SVisualItem& item : set->items) {
          bind(item.pObject, item.iW3ObjectIndex, item.iAnimIndex);
          for (SVisualSubItem& sub : item.subItems) bind(sub.pObject, sub.iW3ObjectIndex, sub.iAnimIndex);
        }
      }
    }
  }
  return bound;
}

namespace {

// Whether a vertex of the terrain names a terrain in one of its two lists:
// a map read with its terrain records has them before its cells are
// composed.
bool TerrainHoldsLayers(const CTerrain& terrain) {
  // A terrain without vertices counts as naming none, so the caller goes on to fill it.
  if (terrain.m_pVertices == nullptr) return false;
  const std::size_t count = static_cast<std::size_t>(terrain.m_iColumns) * static_cast<std::size_t>(terrain.m_iRows);
  for (std::size_t i = 0; i < count; ++i)
    if (!terrain.m_pVertices[i].Ground.IsEmpty() || !terrain.m_pVertices[i].Upper.IsEmpty()) return true;
  return false;
}

}  // namespace

void WorldFramePrepareMap(CMap& map) { WorldFramePrepareMap(map, g_GameData.m_Tilesets.GetTerrain(0)); }

void WorldFramePrepareMap(CMap& map, const STerrain* ground) {
  // The vertex colours come before the early returns, so a map whose cells are already composed
  // gets them too.
  map.UpdateVertexColors(nullptr, nullptr);
  // One cell with a layer is enough to leave the whole ground as it is.
  for (DWORD i = 0; i < map.m_dwCellCount; ++i)
    if (map.m_pCells[i].wTexCount != 0) return;
  if (map.m_pTerrain == nullptr) return;
  if (!TerrainHoldsLayers(*map.m_pTerrain)) {
    if (ground == nullptr) return;
    map.m_pTerrain->FillWithTerrain(ground);
  }
  // The terrain's records must be filled by now, since the cells are composed from them; the
  // minimap restarts last so that its scan finds the finished ground.
  map.m_pTerrain->RebuildAll();
  map.m_pTerrain->FlushDirtyCells();
  map.GetMinimap().Restart();
}

DWORD WorldFrameRegisterConsoleVariables() {
  IGameConsole* console = GetGameConsole();
  if (console == nullptr) return XXX_E_FAIL;
  // An index above 0 means the variable exists; it then keeps its current value instead of being
  // set back to "1".
  if (console->FindVariable("gfx_Fogshader") > 0) return XXX_OK;
  int index = 0;
  const DWORD result = console->RegisterVariable("gfx_Fogshader", "1", 0, nullptr, nullptr, &index);
  return XxxFailed(result) ? result : XXX_OK;
}

CWorldFrame::CWorldFrame(CW3Device* device) : m_pDevice(device), m_pArea(std::make_unique<CVisibleArea>()) {}

CWorldFrame::~CWorldFrame() {
  // Members are destroyed in reverse order, which would take the ground textures before the
  // renderer. Dropping the renderer here ends the terrain's use of the resolver first.
  if (m_pRenderer != nullptr) m_pRenderer->ReleaseResources();
  m_pRenderer.reset();
}

DWORD CWorldFrame::Init(CResourceSource* source, SPlayerRecord* players, LONG viewingPlayer) {
  // The old renderer goes before the new one is tried, so after a failed Init there is none and
  // Draw does nothing.
  if (m_pRenderer != nullptr) {
    m_pRenderer->ReleaseResources();
    m_pRenderer.reset();
  }
  auto renderer = std::make_unique<CWorldRenderer>(m_pDevice);
  renderer->SetResourceSource(source);
  // A level chosen before Init is handed over here, ahead of the loading.
  if (m_pMap != nullptr) renderer->SetMap(m_pMap);
  const DWORD result = renderer->LoadResources(players, viewingPlayer);
  if (XxxFailed(result)) {
    renderer->ReleaseResources();
    return result;
  }
  m_pRenderer = std::move(renderer);
  m_pGroundTextures = std::make_unique<CWorldGroundTextures>(m_pDevice, source);
  m_pGroundTextures->Install(m_pRenderer->GetTerrain());
  SetViewingPlayer(viewingPlayer);
  return XXX_OK;
}

void CWorldFrame::SetViewingPlayer(LONG player) {
  m_lViewingPlayer = player;
  if (m_pRenderer != nullptr) m_pRenderer->SetViewingPlayer(player);
}

bool CWorldFrame::SetLevel(LONG level) {
  const std::vector<CWorldAttribute*>& worlds = GetWorldAttributes();
  // The negative test comes first because the cast would turn -1 into a huge index. With three
  // worlds, levels 0 to 2 pass.
  if (level < 0 || static_cast<std::size_t>(level) >= worlds.size()) return false;
  CWorldAttribute* world = worlds[static_cast<std::size_t>(level)];
  CMap* map = GetPlacementMap(world);
  if (map == nullptr) return false;
  // Members change only after every check has passed, so a refused level leaves the old one shown.
  m_lLevel = level;
  m_pMap = map;
  m_MapId = world->GetMapEntityId();
  if (m_pRenderer != nullptr) m_pRenderer->SetMap(map);
  return true;
}

std::size_t CWorldFrame::SelectUnits(bool all) {
  // Old marks are taken off in both modes; an entity that no longer has a visual is simply passed
  // over.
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
    // An entity without a visual cannot be marked, so it stays out of the list too and the two
    // agree.
    if (visual == nullptr) continue;
    visual->SetSelectedBy(m_lViewingPlayer);
    m_Selection.push_back(entity->Id);
  }
  return m_Selection.size();
}

std::vector<SSiegeSectorUnit> WorldFrameSiegeUnits(const std::vector<SEntity*>& selection, LONG localPlayer) {
  std::vector<SSiegeSectorUnit> units;
  for (SEntity* entity : selection) {
    if (entity == nullptr) continue;
    SSiegeSectorUnit unit;
    // A dead or typeless entity still gets an entry, marked invalid, with only its position and
    // angle filled in.
    unit.valid = entity->pType != nullptr && entity->DeadTime == 0;
    if (unit.valid) {
      const CWeapon* weapon = CAAttack::GetPrimaryWeapon(entity);
      unit.hasPrimaryWeapon = weapon != nullptr;
      if (weapon != nullptr) {
        unit.arc = weapon->GetTurningReach();
        unit.minRange = weapon->GetMinimumRange();
        unit.range = weapon->GetRange();
      }
      const OnBuildShell* build = entity->pType->OnBuildShell.get();
      unit.buildFlags = build != nullptr ? build->cFlags : 0;
      // Without the build attribute's handler every unit counts as complete.
      unit.complete = g_pCAOnBuild == nullptr || g_pCAOnBuild->IsComplete(entity);
      CWorldAttribute* world = GetEntityWorld(entity);
      unit.level = IsLiveWorld(world) ? GetPlacementMap(world) : nullptr;
      unit.relation = CPlayer::GetRelation(static_cast<int>(localPlayer), entity->Owner);
    }
    unit.x = entity->fpPos.x;
    unit.y = entity->fpPos.y;
    unit.angle = entity->Dir;
    units.push_back(unit);
  }
  return units;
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
  // The terrain keeps a plain pointer; the area is allocated once per frame object, so its address
  // stays the same from paint to paint.
  if (CTerrainRenderer* terrain = m_pRenderer->GetTerrain()) terrain->SetVisibleArea(m_pArea.get());

  SWorldView view;
  // With no visible cells the view keeps its default rectangle.
  if (m_pArea->dwCellTotal != 0) {
    view.x0 = static_cast<float>(m_pArea->iFirstX);
    view.y0 = static_cast<float>(m_pArea->iFirstRow);
    // The last column is inclusive and the view's edge is not: columns 3 to 10 give x0 = 3 and x1
    // = 11, eight cells wide.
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
  std::vector<SEntity*> selected;
  // A null from the lookup may go into this list, as WorldFrameSiegeUnits leaves it out.
  if (g_pEntityManager != nullptr)
    for (const EntityId& id : m_Selection) selected.push_back(g_pEntityManager->Lookup(id));
  // This is sent on every paint, even when empty, so a cleared selection replaces the one before.
  m_pRenderer->SetSiegeSelection(WorldFrameSiegeUnits(selected, m_lViewingPlayer));
  m_pRenderer->Draw(m_lLevel, view, 0, kWorldFrameDrawFlags);
}
