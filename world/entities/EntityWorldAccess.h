// The entity table behind IWorldAccess: the entity side of the world-grid
// code's look-ups answered from the records of the current entity manager,
// the map side handed on to the installed map-side access (none: every map
// look-up yields none).
#pragma once

#include "world/entities/EntityManager.h"
#include "world/entities/WorldAccess.h"

// Entry n: the slot in which the entity saved from slot n was re-created
// (0: not re-created). Made by the first game-state load of a game and
// kept with its entities: what reads saved ids after the server's state
// (the computer players, the visual entities) maps them through it too.
// It says nothing about whether a load is going on (g_bLoadingGameState).
inline constexpr DWORD kLoadRemapSize = 16000;
extern DWORD* g_pLoadRemap;

// Set while a saved game's server state is read (GameServer::Serialize),
// cleared when the read ends, whether it succeeds or fails. What is made,
// attached or locked then comes back from the save and must not be done
// again: new entities get no copies of their type's triggers, locks leave
// the counts the entity's record keeps, grips stop nothing, researches
// hand out no weapon.
extern bool g_bLoadingGameState;

// The flag set for the life of the scope, as it was afterwards.
class CGameStateLoadingScope {
 public:
  CGameStateLoadingScope() : m_bKept(g_bLoadingGameState) { g_bLoadingGameState = true; }
  ~CGameStateLoadingScope() { g_bLoadingGameState = m_bKept; }
  CGameStateLoadingScope(const CGameStateLoadingScope&) = delete;
  CGameStateLoadingScope& operator=(const CGameStateLoadingScope&) = delete;

 private:
  bool m_bKept;
};

// The id becomes the complete id of the record in the remap entry's slot
// when the table exists, wId is not 0 and the entry is not 0.
void RemapEntityId(const DWORD* remap, EntityId* id);

class CEntityWorldAccess : public IWorldAccess {
 public:
  // The entity table's answers for a slot and for death, as GetSlot and
  // IsDead give them, without the virtual call: the id look-ups use them
  // when this access is the installed one (see IsEntityTableAccess).
  static SEntity* TableSlot(WORD wId) {
    if (g_pEntityTable == nullptr || wId == 0 || wId >= kEntityTableSize) return nullptr;
    return &g_pEntityTable[wId];
  }
  static bool TableIsDead(const SEntity* entity) { return entity->DeadTime != 0; }
  // The world as GetWorld answers it.
  static SWorld* TableWorld(const SEntity* entity);

  void SetMapSide(IWorldAccess* mapSide) { m_pMapSide = mapSide; }
  IWorldAccess* GetMapSide() const { return m_pMapSide; }

  SEntity* GetSlot(WORD wId) override;
  EntityId GetOwnId(const SEntity* entity) override;
  bool IsDead(const SEntity* entity) override;
  SWorld* GetWorld(const SEntity* entity) override;
  CMapGrid* GetShelterMapGrid(const SEntity* entity) override;
  MapPos GetMapPos(const SEntity* entity) override;
  CellPos GetCellPos(const SEntity* entity) override;
  Vec3 GetPos(const SEntity* entity) override;
  Vec3 GetCenterPos(const SEntity* entity) override;
  const char* GetName(const SEntity* entity) override;
  float GetValue(const SEntity* entity, EEntityValue which) override;
  void SetValue(SEntity* entity, EEntityValue which, float value) override;
  bool GetSquareBaseSize(const SEntity* entity, float* sizeX, float* sizeY) override;
  // The x size of the footprint shape of the type's square-base shell.
  bool GetSquareBaseShellSizeX(const SEntity* entity, BYTE* sizeX) override;
  // No entity of a game carries a box footprint: none.
  const SFootprintRecord* GetBoxFootprint(const SEntity* entity) override;
  // The static obstacle circle a standing entity holds in the world areas
  // (its centre and radius), none without one. The answer is a copy kept
  // per slot, valid until the next answer for the same entity.
  const SFootprintRecord* GetRoundFootprint(const SEntity* entity) override;
  float GetMoveSpeed(const SEntity* entity) override;
  void RemapLoadedId(EntityId* id) override { RemapEntityId(g_pLoadRemap, id); }

  bool GetMapGridInfo(const CMapGrid* grid, SMapGridInfo* info) override;
  bool GetPlayableRect(const CMap* map, SPlayableRect* rect) override;
  LONG GetMapCellWidth(const CMap* map) override;
  SMapCellInfo* GetMapCellInfoAt(CMap* map, LONG index) override;

 private:
  IWorldAccess* m_pMapSide = nullptr;
};

// The access the entity manager installs when nothing else is installed.
CEntityWorldAccess& GetEntityWorldAccess();
// That access, once the program's statics are made (none before).
extern IWorldAccess* const g_pEntityTableAccess;
// Whether the access is the entity table's own, whose slot, id and death
// answers may be read from the table directly.
inline bool IsEntityTableAccess(const IWorldAccess* access) {
  return access != nullptr && access == g_pEntityTableAccess;
}
// The game's map side, once the program's statics are made (none before).
extern IWorldAccess* const g_pGameMapSideAccess;
// Whether the access is the entity table's own with the game's map side
// installed, whose map grid answers come from the grid's own record.
inline bool IsEntityTableWithGameMaps(const IWorldAccess* access) {
  return IsEntityTableAccess(access) && g_pGameMapSideAccess != nullptr &&
         static_cast<const CEntityWorldAccess*>(access)->GetMapSide() == g_pGameMapSideAccess;
}

// The map side of a running game: the game-server map grids and the maps
// themselves answer (grid size, origin and map from the grid; the playable
// rectangle, in grid cells, and the cell-row width from the map).
class CGameMapSide final : public CEntityWorldAccess {
 public:
  bool GetMapGridInfo(const CMapGrid* grid, SMapGridInfo* info) override;
  bool GetPlayableRect(const CMap* map, SPlayableRect* rect) override;
  LONG GetMapCellWidth(const CMap* map) override;
  SMapCellInfo* GetMapCellInfoAt(CMap* map, LONG index) override;
};

// The game's map side, installed into the entity access by the game server
// when a game starts or is loaded and taken out when the server goes.
CGameMapSide& GetGameMapSide();
void InstallGameMapSide();
void RemoveGameMapSide();
