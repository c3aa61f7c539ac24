#include "world/attributes/garrison/OnShelter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/errors/XxxLog.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "world/attributes/control/AttributeContainer.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/EntityManager.h"
#include "world/map/Map.h"
#include "world/textmaps/TextMap.h"

CAOnShelter* g_pCAOnShelter = nullptr;

namespace {

// The index of the Area controller among a container's controllers.
constexpr int kShelterAreaControllerIndex = 2;
// The areas of a shelter's level are those of a bridge.
constexpr BYTE kShelterAreaType = 1;

std::vector<std::pair<const OnShelterShell*, const CMap*>>& ShelterInteriorMaps() {
  static std::vector<std::pair<const OnShelterShell*, const CMap*>> maps;
  return maps;
}

// The Area controller of the part's container while it still has one.
AArea* ShelterAreaController(const CAttributePart& part) {
  AttributeControl* control = part.GetAttributeControl();
  AttributeContainer* container = control != nullptr ? control->GetContainer() : nullptr;
  return container != nullptr ? dynamic_cast<AArea*>(container->GetController(kShelterAreaControllerIndex)) : nullptr;
}

// The bridge maps LoadBridgeData loaded, with the shells they were given to.
std::vector<std::pair<const OnShelterShell*, std::unique_ptr<CMap>>>& ShelterBridgeMaps() {
  static std::vector<std::pair<const OnShelterShell*, std::unique_ptr<CMap>>> maps;
  return maps;
}

// "Game Data\bridges" followed by the map name's part from its last
// backslash on, or by the whole name when it has none.
CMap* ShelterLoadBridgeMap(const char* mapName) {
  const char* slash = std::strrchr(mapName, '\\');
  if (slash != nullptr) return LoadBridgeTextMap(slash + 1);
  if (!IsPlainBridgeMapName(mapName)) {
    XxxLog("Bridge map \"%s\" refused: not a plain file name", mapName);
    return nullptr;
  }
  const std::string path = std::string("Game Data\\bridges") + mapName;
  return TextMapFormat(path.c_str(), mapName);
}

}  // namespace

bool LoadBridgeData(SEntityType& type) {
  const SquareBaseShell* base = type.SquareBaseShell.get();
  const char* mapName = base != nullptr ? base->strMapName.GetText() : nullptr;
  if (mapName == nullptr || mapName[0] == '\0') return false;
  ReleaseBridgeData(type);
  type.OnShelterShell = std::make_unique<OnShelterShell>();
  type.OnShelterShell->wType = kBridgeShelterType;
  type.OnShelterShell->cMode = 0;
  type.OnShelterShell->cFlags = kBridgeShelterFlags;
  std::unique_ptr<CMap> map(ShelterLoadBridgeMap(mapName));
  if (map == nullptr || map->m_pMapGrid == nullptr) return false;
  // The inner cells' data (the border rows and columns stay as read).
  UpdateAllEdgeMasks(map->m_pMapGrid);
  SetShelterInteriorMap(type.OnShelterShell.get(), map.get());
  ShelterBridgeMaps().emplace_back(type.OnShelterShell.get(), std::move(map));
  return true;
}

void ReleaseBridgeData(SEntityType& type) {
  const OnShelterShell* shell = type.OnShelterShell.get();
  if (shell == nullptr) return;
  auto& maps = ShelterBridgeMaps();
  const auto owned = std::find_if(maps.begin(), maps.end(), [shell](const auto& entry) { return entry.first == shell; });
  if (owned == maps.end()) return;
  SetShelterInteriorMap(shell, nullptr);
  maps.erase(owned);
}

void SetShelterInteriorMap(const OnShelterShell* shell, const CMap* map) {
  auto& maps = ShelterInteriorMaps();
  std::erase_if(maps, [shell](const auto& entry) { return entry.first == shell; });
  if (shell != nullptr && map != nullptr) maps.emplace_back(shell, map);
}

const CMap* GetShelterInteriorMap(const OnShelterShell* shell) {
  for (const auto& [key, map] : ShelterInteriorMaps())
    if (key == shell) return map;
  return nullptr;
}

CShelterData::CShelterData(SEntity* entity, AttributeControl* control, const OnShelterShell* shell)
    : CAttributePart(entity, control, shell) {
  SetIdle();
  if (shell != nullptr) {
    m_wType = shell->wType;
    m_cMode = shell->cMode;
    m_cFlags = shell->cFlags;
  }
  const CMap* interior = GetShelterInteriorMap(shell);
  if (interior == nullptr) return;
  try {
    CopyInteriorMap(*interior);
  } catch (...) {
    ReleaseLevel();
    throw;
  }
}

CShelterData::~CShelterData() { ReleaseLevel(); }

void CShelterData::CopyInteriorMap(const CMap& interior) {
  m_pMap = std::make_unique<CMap>(interior);
  CMap* map = m_pMap.get();
  map->MakeOwnGrids();
  map->m_eidOwn = m_pEntity != nullptr ? m_pEntity->Id : EntityId();
  map->m_dwFlags &= ~MAP_FLAG_OWNS_SHARED;
  if (g_pGameServer != nullptr && g_pGameServer->m_pMapControl != nullptr)
    g_pGameServer->m_pMapControl->CreateGrid(map);
  CMapGrid* grid = CreateMapGridForMap(map, map->m_iWidth, map->m_iHeight, kCreateGridFlag, 0);
  m_Layer.pShelterMap = map;
  m_Layer.pMapGrid = grid;
  grid->m_eidMap = map->m_eidOwn;
  // The three cell bytes of every cell of every layer, through the setters
  // (they only store while the grid is being filled).
  if (const CMapGrid* source = interior.m_pMapGrid) {
    const int layers = std::min<int>(source->m_ucLayerCount, grid->m_ucLayerCount);
    const LONG columns = static_cast<LONG>(std::min(source->m_dwColumns, grid->m_dwColumns));
    const LONG rows = static_cast<LONG>(std::min(source->m_dwRows, grid->m_dwRows));
    for (int layer = 0; layer < layers; ++layer)
      for (LONG y = 0; y < rows; ++y)
        for (LONG x = 0; x < columns; ++x) {
          const SMapGridCell* cell = source->GetCell(layer, x, y);
          SetCellEdgeMask(grid, x, y, cell->ucObstacle, layer);
          SetCellSlope(grid, x, y, cell->ucLevel, layer);
          SetCellCode(grid, x, y, cell->ucTerrainClass, layer);
        }
  }
  if (map->m_pCellSummaries != nullptr) map->RecalcCells(nullptr, nullptr);
  // The level joins a running game: its grid is completed at once.
  CreateMapGridForMap(map, map->m_iWidth, map->m_iHeight, 0, 0);
}

void CShelterData::ReleaseLevel() {
  if (m_pMap == nullptr) return;
  if (AArea* area = ShelterAreaController(*this)) area->RemoveMapAreas(m_pMap.get());
  // The map lets its grid go (back to the map control that made it).
  m_pMap.reset();
  m_Layer.pShelterMap = nullptr;
  m_Layer.pMapGrid = nullptr;
}

void CShelterData::LinkToParent(const SEntity* parent, const CellPos& origin) {
  if (m_pMap == nullptr) return;
  m_pParentLayer = parent != nullptr ? parent->GetOnShelter() : nullptr;
  m_eidOwn = m_pEntity->Id;
  m_eidParent = parent != nullptr ? parent->Id : EntityId();
  m_Origin = origin;
  m_pMap->m_eidOwn = m_eidOwn;
  // The grid takes the record's owner and origin.
  if (CMapGrid* grid = m_Layer.pMapGrid) {
    grid->m_eidMap = m_eidOwn;
    grid->m_sOriginX = origin.x;
    grid->m_sOriginY = origin.y;
    grid->m_sOriginZ = origin.level;
  }
}

CAOnShelter::~CAOnShelter() {
  // The parts go while the controller is whole: a level's release reaches
  // the container's Area controller.
  const std::vector<CAttributePart*> parts = CollectParts();
  for (CAttributePart* part : parts) {
    SEntity* entity = part->m_pEntity;
    if (entity != nullptr && entity->apData[ED_ONSHELTER] == &static_cast<CShelterData*>(part)->m_Layer)
      entity->apData[ED_ONSHELTER] = nullptr;
    delete part;
  }
  if (g_pCAOnShelter == this) g_pCAOnShelter = nullptr;
}

void CAOnShelter::MakeCurrent() { g_pCAOnShelter = this; }

void CAOnShelter::CreateEntityData(SEntity* entity, const SEntityType* type) {
  if (entity == nullptr || type == nullptr || !type->OnShelterShell || entity->apData[ED_ONSHELTER] != nullptr) return;
  auto* data = new CShelterData(entity, this, type->OnShelterShell.get());
  entity->apData[ED_ONSHELTER] = &data->m_Layer;
}

void CAOnShelter::OnEntityEvent(SEntity* entity, const SEntityType*) {
  const CShelterData* data = GetShelterData(entity);
  if (data == nullptr || data->m_pMap == nullptr) return;
  if (AArea* area = ShelterAreaController(*data)) area->BuildAreas(entity, data->m_pMap.get(), kShelterAreaType);
}

CAttributePart* CAOnShelter::GetPart(const SEntity* entity) const {
  const void* record = entity != nullptr ? entity->apData[ED_ONSHELTER] : nullptr;
  if (record == nullptr) return nullptr;
  // The entity points at the layer record inside its shelter data, or, for
  // a map entity, at the record the entity table keeps.
  for (CThinker* thinker = firstThinker; thinker != nullptr; thinker = thinker->GetNextInControl()) {
    auto* data = dynamic_cast<CShelterData*>(thinker);
    if (data != nullptr && data->m_pEntity == entity) return data;
  }
  return nullptr;
}

void CAOnShelter::ReleaseEntityData(SEntity* entity) {
  CShelterData* data = GetShelterData(entity);
  if (data == nullptr) return;
  entity->apData[ED_ONSHELTER] = nullptr;
  delete data;
}

void* CAOnShelter::GetEntityData(const SEntity* entity) const {
  return entity != nullptr ? entity->apData[ED_ONSHELTER] : nullptr;
}

void CAOnShelter::ReleaseAll() {
  if (g_pEntityManager == nullptr) return;
  for (;;) {
    // The walk restarts after each release: releasing changes the list.
    CShelterData* first = nullptr;
    for (CThinker* thinker = firstThinker; thinker != nullptr; thinker = thinker->GetNextInControl())
      if (auto* data = dynamic_cast<CShelterData*>(thinker); data != nullptr && data->m_pEntity != nullptr) {
        first = data;
        break;
      }
    if (first == nullptr) return;
    SEntity* entity = first->m_pEntity;
    if (GetShelterData(entity) != first || entity->Id.uqId == 0) {
      // A part its entity no longer points at: it goes alone.
      delete first;
      continue;
    }
    // Without a container the slot's release would not reach this
    // controller: the data goes first. An entity of another table only
    // loses its data.
    if (entity->pContainer == nullptr || g_pEntityManager->Lookup(entity->Id) != entity) ReleaseEntityData(entity);
    if (g_pEntityManager->Lookup(entity->Id) == entity) g_pEntityManager->ReleaseEntitySlot(entity);
  }
}
