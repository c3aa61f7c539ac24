// The small world of the game-server tests: a 64 x 64 map with its map
// entity, three active players (slots 0 to 2) and a handful of entity types
// made in code, with the shells later behaviour needs. Later tests place
// entities on it and run it in the determinism scenario.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityManager.h"
#include "world/map/Map.h"
#include "world/math/WorldIds.h"

class GameServer;

// The types of the test world, by index in its table.
enum ETestType : WORD {
  TT_WORLD = 1,
  TT_GROUND = 2,
  TT_PLAYER = 3,
  TT_WORKER,
  TT_SOLDIER,
  TT_ARCHER,
  TT_FLYER,
  TT_BUILDING,
  TT_TOWER,
  TT_TREE,
  TT_GOLDMINE,
  TT_COUNT_PLUS_ONE
};

inline constexpr WORD kTestTypeCount = TT_COUNT_PLUS_ONE - 1;
inline constexpr LONG kTestMapSize = 64;
inline constexpr int kTestPlayerCount = 3;

// Unique id of each test type: 1000 + its index, except the built-in ones.
DWORD TestTypeUniqueId(WORD index);
// Loads the synchronised table of the tests (25 values below 1000) and
// walks the global stream from 3 by 7; false when the table is refused.
bool LoadTestSyncTable();

// The game-wide tables, the player records, the server's globals and the
// tests' synchronised table, then a new game server; the caller deletes it
// and releases the globals.
GameServer* StartTestGameServer();

// The determinism runs' movers: each unit with a move target entity steps a
// third of a cell (two thirds of a world unit) towards its goal on each
// axis, so that some steps stay in their cell and others cross into the
// next; its area record follows its centre and changes areas where the
// centre crosses into another square.
void StepTestMoversTowardGoals(const std::vector<SEntity*>& units);

class CTestWorld {
 public:
  // Builds the types (their OnWorld centre offsets written as the game's
  // type set-up writes them, from the shape table when it is there), the
  // player records and the entity table (root, the map entity with its map
  // grid and world grid, player entities) with the given active player
  // slots, on a square map of the given side in cells.
  explicit CTestWorld(std::vector<int> activePlayers = {0, 1, 2}, LONG mapSide = kTestMapSize);
  // The same with more types: addTypes appends its own to the table (each
  // given its index and unique id) before the table is published.
  CTestWorld(std::vector<int> activePlayers, LONG mapSide,
             const std::function<void(std::vector<SEntityType>&)>& addTypes);
  CTestWorld(const CTestWorld&) = delete;
  CTestWorld& operator=(const CTestWorld&) = delete;
  ~CTestWorld();

  CEntityManager& Manager() { return m_Manager; }
  SEntity* Root() { return &m_Manager.GetTable()[1]; }
  SEntity* MapEntity() { return m_pMapEntity; }
  CMap* Map() { return m_pMap.get(); }
  SEntityType& Type(WORD index) { return m_Types[index]; }
  std::vector<SEntityType>& Types() { return m_Types; }

  // A new entity of the type for the owner at the cell of the map (not yet
  // registered in any world grid).
  SEntity* Spawn(WORD type, BYTE owner, SHORT x, SHORT y);
  // A target at the cell of the map (grid cells).
  Complexid CellTarget(SHORT x, SHORT y);

 private:
  static void LoadEntities(CEntityManager& manager, void* context);

  std::vector<SEntityType> m_Types;
  SMapChainOwner m_MapOwner;
  std::unique_ptr<CMap> m_pMap;
  SEntity* m_pMapEntity = nullptr;
  CEntityManager m_Manager;
};
