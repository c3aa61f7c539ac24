#include "world/entities/WorldAccess.h"

#include "gameserver/grid/MapGrid.h"
#include "world/entities/EntityWorldAccess.h"

namespace {
IWorldAccess* g_pWorldAccess = nullptr;
}  // namespace

void SetWorldAccess(IWorldAccess* access) { g_pWorldAccess = access; }
IWorldAccess* GetWorldAccess() { return g_pWorldAccess; }

void EntityValueSetClamped(SEntity* entity, float value) {
  IWorldAccess* access = GetWorldAccess();
  if (!access || !entity) return;
  const float maximum = access->GetValue(entity, EEntityValue::MaxMana);
  float mana = value > 0.0f ? value : 0.0f;
  if (mana > maximum) mana = maximum;
  access->SetValue(entity, EEntityValue::Mana, mana);
}

float GetEntityHpRatio(const SEntity* entity) {
  IWorldAccess* access = GetWorldAccess();
  if (!access || !entity) return 1.0f;
  const float maximum = access->GetValue(entity, EEntityValue::MaxHp);
  if (maximum == 0.0f) return 1.0f;
  return access->GetValue(entity, EEntityValue::Hp) / maximum;
}

CMapGrid* GetEntityMapGrid(const SEntity* entity) {
  IWorldAccess* access = GetWorldAccess();
  if (!access || !entity) return nullptr;
  if (CMapGrid* own = access->GetShelterMapGrid(entity)) return own;
  return access->GetMapPos(entity).GetMapGrid();
}

SWorld* MapGridGetWorld(const CMapGrid* grid) {
  IWorldAccess* access = GetWorldAccess();
  if (!access || !grid) return nullptr;
  // The entity table's access with the game's map side gives a grid's map
  // entity from the grid's own record: read here directly (the line walks
  // ask this twice a walk).
  if (IsEntityTableWithGameMaps(access))
    return grid->m_eidMap.GetWorld();
  SMapGridInfo info;
  if (!access->GetMapGridInfo(grid, &info)) return nullptr;
  return info.eidMap.GetWorld();
}
