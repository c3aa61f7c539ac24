// The saved records of the world grid: an entity's 34-byte OnWorld record
// and the world attribute's saved word, read into live objects of a small
// entity table. The first byte picks the reader, the rest is its stream.
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "world/attributes/control/Controllers.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"
#include "world/worldgrid/OnWorld.h"

namespace {

enum EReader : std::uint8_t { R_ONWORLD, R_WORLD, R_COUNT };

// The table puts back the type table that was published before it.
struct STable {
  SEntityType* previousTypes = g_pEntityTypes;
  WORD previousCount = g_wEntityTypeCount;
  std::vector<SEntityType> types = std::vector<SEntityType>(4);
  CEntityManager manager;
  CWorldAttribute* world = nullptr;
  SEntity* entity = nullptr;
  STable() {
    SetGlobalEntityTypes(types.data(), 3);
    manager.Init();
    SEntity* map = manager.NewEntityOf(&manager.GetTable()[1], 2, 0);
    entity = manager.NewEntityOf(&manager.GetTable()[1], 2, 0);
    world = AWorld::CreateWorld(map, 16, 16);
    CAOnWorld::CreateOnWorldData(entity, world);
    CAOnWorld::PlaceEntity(entity, {6.0f, 6.0f, 0.0f}, false, world);
  }
  ~STable() {
    CAOnWorld::DeleteOnWorldData(entity);
    AWorld::DeleteWorld(world->GetMapEntity());
    SetGlobalEntityTypes(previousTypes, previousCount);
  }
  STable(const STable&) = delete;
  STable& operator=(const STable&) = delete;
};

bool ReadInto(STable& table, const std::uint8_t* data, std::size_t size) {
  CWorldStream stream(0, data + 1, size - 1);
  if (data[0] % R_COUNT == R_ONWORLD) {
    COnWorldAttribute* onWorld = GetOnWorld(table.entity);
    onWorld->Serialize(stream);
    // The registration is not part of the record and stays as it was.
    return onWorld->m_bInCells != 0 && stream.GetRemaining() == 0;
  }
  table.world->Serialize(stream);
  return stream.GetRemaining() == 0;
}

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  return FuzzReadWithState<STable>([&](STable& table) { return ReadInto(table, data, size); });
}

}  // namespace

VORNA_FUZZ_TARGET(world_records) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(world_records) {
  STable table;
  FuzzSeeds seeds;
  {
    COnWorldAttribute* onWorld = GetOnWorld(table.entity);
    onWorld->m_dwProtection = 1;
    onWorld->m_dwLastHitTime = 3300;
    CWorldStream out(1);
    onWorld->Serialize(out);
    seeds.push_back(FuzzWithSelector(R_ONWORLD, out.GetBuffer()));
  }
  {
    table.world->m_dwSavedWord = 5;
    CWorldStream out(1);
    table.world->Serialize(out);
    seeds.push_back(FuzzWithSelector(R_WORLD, out.GetBuffer()));
  }
  return seeds;
}
