#include "world/entities/EntityWorldAccess.h"

#include <map>

#include "world/areas/AreaEntity.h"
#include "world/areas/WorldArea.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/EntityManager.h"
#include "gameserver/grid/MapGrid.h"
#include "world/map/Map.h"
#include "world/worldgrid/GameEntityGrid.h"

namespace {

// The round footprints answered: one record per slot of the entity table;
// records outside the table (none in a game) keep theirs apart.
constexpr DWORD kEwaRoundSlots = 16000;
static_assert(kEntityTableSize <= kEwaRoundSlots, "the round footprints hold one record per slot of the entity table");
SFootprintRecord g_aEwaRoundBySlot[kEwaRoundSlots] = {};
std::map<const SEntity*, SFootprintRecord> g_EwaOtherRound;

}  // namespace

DWORD* g_pLoadRemap = nullptr;
bool g_bLoadingGameState = false;

void RemapEntityId(const DWORD* remap, EntityId* id) {
  if (remap == nullptr || id == nullptr || id->wId == 0 || id->wId >= kLoadRemapSize) return;
  const DWORD slot = remap[id->wId];
  if (slot == 0 || slot >= kEntityTableSize || g_pEntityTable == nullptr) return;
  *id = g_pEntityTable[slot].Id;
}

SEntity* CEntityWorldAccess::GetSlot(WORD wId) { return TableSlot(wId); }

EntityId CEntityWorldAccess::GetOwnId(const SEntity* entity) { return entity->Id; }

// The Die data's own test joins with the Die controller.
bool CEntityWorldAccess::IsDead(const SEntity* entity) { return TableIsDead(entity); }

// In a running game: the world record of the level the entity lies on.
SWorld* CEntityWorldAccess::GetWorld(const SEntity* entity) { return TableWorld(entity); }
SWorld* CEntityWorldAccess::TableWorld(const SEntity* entity) { return GetGameEntityWorld(entity); }

CMapGrid* CEntityWorldAccess::GetShelterMapGrid(const SEntity* entity) {
  const SOnShelterData* shelter = entity->GetOnShelter();
  return shelter != nullptr ? shelter->pMapGrid : nullptr;
}

MapPos CEntityWorldAccess::GetMapPos(const SEntity* entity) { return entity->mpPos; }
CellPos CEntityWorldAccess::GetCellPos(const SEntity* entity) { return entity->spPos; }
Vec3 CEntityWorldAccess::GetPos(const SEntity* entity) { return entity->fpPos; }
Vec3 CEntityWorldAccess::GetCenterPos(const SEntity* entity) { return entity->fpCenterPos; }
const char* CEntityWorldAccess::GetName(const SEntity* entity) { return entity->strName.GetText(); }

float CEntityWorldAccess::GetValue(const SEntity* entity, EEntityValue which) {
  switch (which) {
    case EEntityValue::Hp: return entity->fHp;
    case EEntityValue::MaxHp: return entity->fMaxHp;
    case EEntityValue::Mana: return entity->fMana;
    case EEntityValue::MaxMana: return entity->fMaxMana;
  }
  return 0.0f;
}

void CEntityWorldAccess::SetValue(SEntity* entity, EEntityValue which, float value) {
  switch (which) {
    case EEntityValue::Hp: entity->SetHp(value); break;
    case EEntityValue::MaxHp: entity->fMaxHp = value; break;
    case EEntityValue::Mana: entity->fMana = value; break;
    case EEntityValue::MaxMana: entity->fMaxMana = value; break;
  }
}

// The square-base extents join with their controller; until then an entity
// has none.
bool CEntityWorldAccess::GetSquareBaseSize(const SEntity*, float*, float*) { return false; }

// A shell whose shape cannot be had (a number outside the shape table)
// answers none, as a type without the shell does.
bool CEntityWorldAccess::GetSquareBaseShellSizeX(const SEntity* entity, BYTE* sizeX) {
  const float size = ::GetSquareBaseSize(entity);
  if (!(size > 0.0f)) return false;
  *sizeX = static_cast<BYTE>(size);
  return true;
}

const SFootprintRecord* CEntityWorldAccess::GetBoxFootprint(const SEntity*) { return nullptr; }

namespace {

// A walker's round footprint is its area record: the circle the areas keep
// other walkers out of. Bodies (physics records) have none.
const AreaEntity* WalkerRecord(const SEntity* entity) {
  const auto* record = static_cast<const AreaEntity*>(entity->pAreaEntity);
  return record != nullptr && record->ucKind != kAreaRecordPhysics ? record : nullptr;
}

}  // namespace

// A building's round footprint is its area obstacle, a walker's its area
// record; an entity has at most one of the two.
const SFootprintRecord* CEntityWorldAccess::GetRoundFootprint(const SEntity* entity) {
  if (entity == nullptr) return nullptr;
  SFootprintRecord circle;
  if (const auto* obstacle = static_cast<const CAreaObstacle*>(entity->pAreaObstacle))
    circle = {obstacle->x, obstacle->y, obstacle->radius};
  else if (const AreaEntity* walker = WalkerRecord(entity))
    circle = {walker->Position[0], walker->Position[1], walker->Radius};
  else
    return nullptr;
  SFootprintRecord* record = nullptr;
  if (g_pEntityTable != nullptr && entity >= g_pEntityTable && entity < g_pEntityTable + kEntityTableSize)
    record = &g_aEwaRoundBySlot[entity - g_pEntityTable];
  else
    record = &g_EwaOtherRound[entity];
  *record = circle;
  return record;
}

float CEntityWorldAccess::GetMoveSpeed(const SEntity* entity) {
  return g_pCAMove != nullptr ? g_pCAMove->GetSpeed(entity) : 0.0f;
}

bool CEntityWorldAccess::GetMapGridInfo(const CMapGrid* grid, SMapGridInfo* info) {
  return m_pMapSide != nullptr && m_pMapSide->GetMapGridInfo(grid, info);
}
bool CEntityWorldAccess::GetPlayableRect(const CMap* map, SPlayableRect* rect) {
  return m_pMapSide != nullptr && m_pMapSide->GetPlayableRect(map, rect);
}
LONG CEntityWorldAccess::GetMapCellWidth(const CMap* map) {
  return m_pMapSide != nullptr ? m_pMapSide->GetMapCellWidth(map) : 0;
}
SMapCellInfo* CEntityWorldAccess::GetMapCellInfoAt(CMap* map, LONG index) {
  return m_pMapSide != nullptr ? m_pMapSide->GetMapCellInfoAt(map, index) : nullptr;
}

CEntityWorldAccess& GetEntityWorldAccess() {
  static CEntityWorldAccess access;
  return access;
}

IWorldAccess* const g_pEntityTableAccess = &GetEntityWorldAccess();

bool CGameMapSide::GetMapGridInfo(const CMapGrid* grid, SMapGridInfo* info) {
  if (grid == nullptr || info == nullptr) return false;
  info->width = static_cast<LONG>(grid->m_dwColumns);
  info->height = static_cast<LONG>(grid->m_dwRows);
  info->originX = grid->m_sOriginX;
  info->originY = grid->m_sOriginY;
  info->eidMap = grid->m_eidMap;
  info->pMap = grid->m_pMap;
  return true;
}

// The map keeps its playable rectangle in grid cells (twice the border in
// map cells from each edge), the unit of a map position's cell.
bool CGameMapSide::GetPlayableRect(const CMap* map, SPlayableRect* rect) {
  if (map == nullptr || rect == nullptr) return false;
  *rect = map->m_PlayRect;
  return true;
}

LONG CGameMapSide::GetMapCellWidth(const CMap* map) { return map != nullptr ? map->m_iWidth : 0; }

// The maps keep no per-cell information records of this kind: none.
SMapCellInfo* CGameMapSide::GetMapCellInfoAt(CMap*, LONG) { return nullptr; }

CGameMapSide& GetGameMapSide() {
  static CGameMapSide side;
  return side;
}

IWorldAccess* const g_pGameMapSideAccess = &GetGameMapSide();

void InstallGameMapSide() { GetEntityWorldAccess().SetMapSide(&GetGameMapSide()); }

void RemoveGameMapSide() {
  CEntityWorldAccess& access = GetEntityWorldAccess();
  if (access.GetMapSide() == &GetGameMapSide()) access.SetMapSide(nullptr);
}
