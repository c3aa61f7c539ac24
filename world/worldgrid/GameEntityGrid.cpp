/*
 * Answers the grid queries of a running game by turning a world record into its live level and
 * reading that level's grid and map. Where no level is found the answer is false, null or zero,
 * and out parameters stay untouched. Answers about an entity come from its own record, its type or
 * its OnWorld data. One shared instance holds the found flags; installing it clears them and makes
 * it the access the queries go through, and removing it leaves another access in place if one was
 * set since.
 */
#include "world/worldgrid/GameEntityGrid.h"

#include <cstring>

#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityManager.h"
#include "world/map/Map.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

// GetFoundFlags indexes the array by slot and checks only against the table's end, so the table
// must not outgrow these 16000 bytes.
static_assert(kEntityTableSize <= 16000, "the found flags hold one byte per slot of the entity table");

namespace {

// Not enough by itself: another access may have been set since, so IsGameEntityGridInstalled also
// compares the pointer.
bool g_bGameEntityGridInstalled = false;

}  // namespace

CWorldAttribute* CGameEntityGrid::LevelOf(SWorld* world) { return CWorldAttribute::FromWorldRecord(world); }

bool CGameEntityGrid::GetWorldSize(SWorld* world, LONG* width, LONG* height) {
  CWorldAttribute* level = LevelOf(world);
  if (level == nullptr) return false;
  *width = level->GetWidth();
  *height = level->GetHeight();
  return true;
}

// A level's cells are counted from its map's origin: its rectangle starts
// at (0, 0), as the OnWorld placement registers entities.
bool CGameEntityGrid::GetWorldRect(SWorld* world, SCellRect* rect) {
  CWorldAttribute* level = LevelOf(world);
  if (level == nullptr) return false;
  *rect = {0, 0, level->GetWidth(), level->GetHeight()};
  return true;
}

SCellNode* CGameEntityGrid::GetCellChain(SWorld* world, LONG x, LONG y) {
  CWorldAttribute* level = LevelOf(world);
  return level != nullptr ? level->GetChainHead(x, y) : nullptr;
}

SCellNode* CGameEntityGrid::GetBucketChain(SWorld* world, LONG x, LONG y) { return GetCellChain(world, x, y); }

BYTE* CGameEntityGrid::GetFoundFlags(SEntity* entity) {
  // The address decides: a record inside the table uses its slot number, so the fourth record has
  // byte 3. Another record gets a map entry, created as 0 when first asked for; map entries do not
  // move, so the pointer stays good until ClearFoundFlags.
  if (g_pEntityTable != nullptr && entity >= g_pEntityTable && entity < g_pEntityTable + kEntityTableSize)
    return &m_aFoundBySlot[entity - g_pEntityTable];
  return &m_OtherFound[entity];
}

void CGameEntityGrid::ClearFoundFlags() {
  std::memset(m_aFoundBySlot, 0, sizeof m_aFoundBySlot);
  m_OtherFound.clear();
}

BYTE CGameEntityGrid::GetOwner(const SEntity* entity) { return entity->Owner; }

// No entity of a game carries a wall-segment record yet.
const CEntityAreaBox* CGameEntityGrid::GetWallSegment(const SEntity*) { return nullptr; }

bool CGameEntityGrid::HasMoveData(const SEntity* entity) { return entity->apData[ED_MOVE] != nullptr; }

bool CGameEntityGrid::HasOwnShelterMap(const SEntity* entity) { return entity->IsShelterWorld(); }

// The shelter map of such an entity lies with its origin at the entity.
Vec3 CGameEntityGrid::GetOriginPoint(const SEntity* entity) { return entity->fpPos; }

// True means that the entity has OnWorld data, not that it has a shape: the shape handed out is
// null for an entity without a footprint.
bool CGameEntityGrid::GetOnWorldPlacement(const SEntity* entity, MapPos* pos, CGridShape** shape) {
  const COnWorldAttribute* data = GetOnWorld(entity);
  if (data == nullptr) return false;
  *pos = entity->mpPos;
  *shape = data->m_pFootprint;
  return true;
}

float CGameEntityGrid::GetRotation(const SEntity* entity) { return entity->Dir; }

bool CGameEntityGrid::GetFootprintShell(const SEntity* entity, int footprintKind, BYTE* sizeId, LONG* width,
                                        LONG* height) {
  const SEntityType* type = entity->pType;
  if (type == nullptr) return false;
  LONG id = 0;
  if (footprintKind == 1 && type->SquareBaseShell) {
    id = type->SquareBaseShell->cSizeId;
    *width = type->SquareBaseShell->iWidth;
    *height = type->SquareBaseShell->iHeight;
  } else if (footprintKind == 2 && type->OnWorldShell) {
    id = type->OnWorldShell->cSizeId;
    *width = type->OnWorldShell->iWidth;
    *height = type->OnWorldShell->iHeight;
  } else {
    return false;
  }
  *sizeId = static_cast<BYTE>(id);
  return true;
}

// No building base of a game carries a footprint of its own yet: the
// callers take shape 0.
CGridShape* CGameEntityGrid::GetBaseShape(const SEntity*) { return nullptr; }

int CGameEntityGrid::GetEntityTypeShape(const SEntityType* type) {
  return type != nullptr && type->OnWorldShell ? static_cast<int>(type->OnWorldShell->cSizeId) : -1;
}

CMap* CGameEntityGrid::GetPlacementMap(SWorld* world) {
  CWorldAttribute* level = LevelOf(world);
  // The leading colons reach the free function; the bare name would find this method, which takes
  // a world record.
  return level != nullptr ? ::GetPlacementMap(level) : nullptr;
}

float CGameEntityGrid::GetCellAverageHeight(CMap* map, LONG x, LONG y) {
  // The height comes from the cell summaries, so a map without them gives 0, like a cell off the
  // map.
  if (map == nullptr || map->m_pCellSummaries == nullptr || x < 0 || y < 0 || x >= map->m_iWidth ||
      y >= map->m_iHeight)
    return 0.0f;
  return map->GetCellSummary(x, y)->fAvgHeight;
}

BYTE CGameEntityGrid::GetCellSlope(CMap* map, LONG index) {
  // The index is flat over the whole map: one of 64 by 32 cells accepts 0 to 2047.
  if (map == nullptr || map->m_pCellSummaries == nullptr || index < 0 || index >= map->m_iWidth * map->m_iHeight)
    return 0;
  return map->m_pCellSummaries[index].ucSlope;
}

float CGameEntityGrid::GetGroundHeight(SWorld* world, float x, float y) {
  const CMap* map = GetPlacementMap(world);
  if (map == nullptr || map->m_pVertices == nullptr) return 0.0f;
  return GetMapHeightAt(map, {x, y, 0.0f});
}

// Wall points are twice the ground's units: the point halved, on the ground.
Vec3 CGameEntityGrid::GetViewGroundPoint(SWorld* world, BYTE, const Vec3& point) {
  // The given z plays no part: (20, 12) becomes (10, 6), and a ground height of 3 there gives z
  // 1.5.
  const float x = point.x * 0.5f;
  const float y = point.y * 0.5f;
  return {x, y, GetGroundHeight(world, x, y) * 0.5f};
}

// The maps carry no spreading-overlay weights: no cell is flagged.
bool CGameEntityGrid::IsFlaggedCell(CMapGrid*, LONG, LONG) { return false; }

CGameEntityGrid& GetGameEntityGrid() {
  static CGameEntityGrid grid;
  return grid;
}

void InstallGameEntityGrid() {
  GetGameEntityGrid().ClearFoundFlags();
  SetEntityGridAccess(&GetGameEntityGrid());
  g_bGameEntityGridInstalled = true;
}

void RemoveGameEntityGrid() {
  if (GetEntityGridAccess() == &GetGameEntityGrid()) SetEntityGridAccess(nullptr);
  g_bGameEntityGridInstalled = false;
}

bool IsGameEntityGridInstalled() { return g_bGameEntityGridInstalled && GetEntityGridAccess() == &GetGameEntityGrid(); }

SWorld* GetGameEntityWorld(const SEntity* entity) {
  return IsGameEntityGridInstalled() ? GetEntityLevelWorld(entity) : nullptr;
}
