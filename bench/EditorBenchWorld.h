// What the editor's entity benchmarks share: the three types their worlds
// know (1 the world, 2 the dimension, 3 a small object) with the start-up
// of the tables the entity code reads, and the game's side of their
// comparison (a manager with its map entity and the map's world grid, the
// plain creation and placing the editor is weighed against).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/worldgrid/OnWorld.h"

inline constexpr LONG kEditorBenchSide = 256;

// The types and tables, made once per program (a function-local static of
// the benchmark's own): `prefix` names the range vector cache's folder,
// `objectName` type 3, `uniqueBase` the types' unique ids (base + index).
struct SEditorBenchTypes {
  std::vector<SEntityType> types = std::vector<SEntityType>(4);
  SEditorBenchTypes(const char* prefix, const char* objectName, DWORD uniqueBase) {
    XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH);
    XxxInitMemoryControls();
    InitFastMathTables();
    InitDistanceTable();
    const std::string folder =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + std::to_string(getpid()))).string();
    SetRangeVectorCacheFolder(folder.c_str());
    InitGridShapes();
    types[1].szName = "World";
    types[1].cType = 5;
    types[2].szName = "Ground Dimension";
    types[2].cType = 6;
    types[3].szName = objectName;
    types[3].cType = 3;
    for (WORD i = 1; i < 4; ++i) {
      types[i].etiIndex.index = i;
      types[i].etiIndex.dwUniqueId = uniqueBase + i;
    }
    SetGlobalEntityTypes(types.data(), 3);
    CreateQueryMarkBuffers();
  }
};

// The game's side: a manager, its map entity and the map's world grid.
struct SGameBenchWorld {
  SMapChainOwner owner;
  std::unique_ptr<CMap> map;
  SOnShelterData shelter{};
  CEntityManager manager;
  SEntity* mapEntity = nullptr;
  CWorldAttribute* grid = nullptr;

  SGameBenchWorld() {
    map = std::make_unique<CMap>(kEditorBenchSide, kEditorBenchSide, &owner);
    owner.pFirstMap = map.get();
    SEntityInitStart start;
    start.pfnLoadEntities = [](CEntityManager& m, void* context) {
      SGameBenchWorld* side = static_cast<SGameBenchWorld*>(context);
      side->mapEntity = m.NewEntity(1, &m.GetTable()[1], 2, kEntityOwnerNeutral, nullptr, side->map.get(), 0.0f);
      side->shelter.pShelterMap = side->map.get();
      side->mapEntity->apData[ED_ONSHELTER] = &side->shelter;
      side->mapEntity->mpPos.eidMap = side->mapEntity->Id;
    };
    start.pContext = this;
    manager.Init(&start);
    grid = AWorld::CreateWorld(mapEntity, kEditorBenchSide, kEditorBenchSide);
  }
  // One object of type 3 made and placed on the cell, as the game places
  // an entity; false when the table is full.
  bool PlaceObject(SHORT x, SHORT y) {
    SEntity* e = manager.NewEntity(1, &manager.GetTable()[1], 3, 0, nullptr, map.get(), 0.0f);
    if (e == nullptr) return false;
    e->mpPos.FromCell(mapEntity->Id, x, y);
    CAOnWorld::CreateOnWorldData(e, grid);
    const float scale = static_cast<float>(kMapCellScale);
    CAOnWorld::PlaceEntity(e, {x * scale, y * scale, 0.0f}, false, grid);
    return true;
  }
};
