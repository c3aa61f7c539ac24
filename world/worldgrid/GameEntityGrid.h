// The entity-grid access of a running game: the range, cell, footprint and
// wall queries read the entity chains that the OnWorld placement keeps in
// each level's world grid, and the entity data those queries need from the
// entity records, their types and the levels' maps. A level's world is the
// world record of its world grid.
#pragma once

#include <map>

#include "world/entities/EntityQuery.h"

class CWorldAttribute;

class CGameEntityGrid final : public IEntityGridAccess {
 public:
  // The level of a world record, when it is one of the live levels.
  static CWorldAttribute* LevelOf(SWorld* world);

  bool GetWorldSize(SWorld* world, LONG* width, LONG* height) override;
  bool GetWorldRect(SWorld* world, SCellRect* rect) override;
  SCellNode* GetCellChain(SWorld* world, LONG x, LONG y) override;
  // A map cell of a level is one of its world cells: the same chains.
  SCellNode* GetBucketChain(SWorld* world, LONG x, LONG y) override;
  BYTE* GetFoundFlags(SEntity* entity) override;

  BYTE GetOwner(const SEntity* entity) override;
  const CEntityAreaBox* GetWallSegment(const SEntity* entity) override;
  bool HasMoveData(const SEntity* entity) override;
  bool HasOwnShelterMap(const SEntity* entity) override;
  Vec3 GetOriginPoint(const SEntity* entity) override;
  bool GetOnWorldPlacement(const SEntity* entity, MapPos* pos, CGridShape** shape) override;
  float GetRotation(const SEntity* entity) override;
  bool GetFootprintShell(const SEntity* entity, int footprintKind, BYTE* sizeId, LONG* width,
                         LONG* height) override;
  CGridShape* GetBaseShape(const SEntity* entity) override;
  int GetEntityTypeShape(const SEntityType* type) override;

  CMap* GetPlacementMap(SWorld* world) override;
  float GetCellAverageHeight(CMap* map, LONG x, LONG y) override;
  BYTE GetCellSlope(CMap* map, LONG index) override;
  float GetGroundHeight(SWorld* world, float x, float y) override;
  Vec3 GetViewGroundPoint(SWorld* world, BYTE player, const Vec3& point) override;
  bool IsFlaggedCell(CMapGrid* grid, LONG x, LONG y) override;

  // Clears every found flag (a new game starts with none set).
  void ClearFoundFlags();

 private:
  // One byte per slot of the entity table; records outside the table (none
  // in a game) keep theirs apart.
  static constexpr DWORD kSlots = 16000;
  BYTE m_aFoundBySlot[kSlots] = {};
  std::map<const SEntity*, BYTE> m_OtherFound;
};

CGameEntityGrid& GetGameEntityGrid();
// Installs the game's entity-grid access (the found flags cleared) and makes
// the entity table answer every entity's world: the world record of the
// level it lies on. A started and a loaded game install it.
void InstallGameEntityGrid();
// Takes it out again when it is the one installed (the server goes); from
// then on no entity has a world.
void RemoveGameEntityGrid();
bool IsGameEntityGridInstalled();
// The world of an entity while the game's access is installed (the level it
// lies on, a map entity its own level), else null.
SWorld* GetGameEntityWorld(const SEntity* entity);
