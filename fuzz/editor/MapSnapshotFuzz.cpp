// The whole-map snapshot's reader on unpacked contents (in memory only,
// still checked), over a 16 by 16 map in an editor world with a tileset of
// five cliff levels bound for the squares' handles. A refused content leaves
// the map as it was; an accepted one is read into the map with its rebuilds,
// and the map's own content written then is read back again.
// Seeds: the map's content with lights, heights, colours, passability and
// cliff squares; the same with one entity record; each section alone; and
// hand-made refusals (a stack of 17 levels, an unknown handle, one byte
// short, one byte more).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/EditorWorld.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/Heightmap.h"
#include "editor/terrain/Passability.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/MapSnapshot.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/editor/FuzzCliffLevels.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/map/StaticLight.h"
#include "world/scenario/Scenario.h"

namespace {

constexpr LONG kSide = 16;

// Types 1 the world, 2 the dimension, 3 a unit (unique id 37).
struct SSnapshotMap {
  std::vector<SEntityType> types = std::vector<SEntityType>(4);
  CTilesetTable table;
  CScenario scenario{false};
  CEditorWorldHolder world;
  CEditorMap* map = nullptr;
  DimensionGrid* grid = nullptr;
  SSnapshotMap() {
    const BYTE kinds[4] = {0, 5, 6, 1};
    const DWORD ids[4] = {0, 9101, 9102, 37};
    for (WORD i = 1; i <= 3; ++i) {
      types[i].etiIndex.dwUniqueId = ids[i];
      types[i].etiIndex.index = i;
      types[i].cType = kinds[i];
      types[i].fP.Hp = 100.0f;
    }
    SetGlobalEntityTypes(types.data(), 3);
    InitEditorPlayerTypeTables();
    CreateQueryMarkBuffers();
    FuzzBindFiveLevels(table, 32000u);
    map = new CEditorMap(kSide, kSide, &scenario);
    scenario.AppendMap(map);
    world.Create(false);
    grid = EditorMapGrid(map, true);
  }
  ~SSnapshotMap() {
    world.Release();
    UnbindCliffTileset();
    FreeQueryMarkBuffers();
    ReleaseEditorPlayerTypeTables();
    FreeEntityTypeHash();
    SetGlobalEntityTypes(nullptr, 0);
  }
  LevelHandle Handle(int i) { return LevelHandleOf(table.GetLevel(i)); }
};

std::vector<BYTE> Content(CMap* map, std::int32_t mask) {
  CByteBuffer out;
  WriteSnapshotSections(out, map, mask);
  return std::vector<BYTE>(out.Data(), out.Data() + out.Size());
}

// Every layer of the map given something to hold.
void Fill(SSnapshotMap& setup) {
  CEditorMap* map = setup.map;
  MapLight light;
  light.afPos[0] = 4.5f;
  light.afPos[2] = -6.5f;
  light.fMaxRadius = 2.0f;
  light.ComputeDerived();
  map->m_pStoredChunks->lights.push_back(light);
  if (float* heights = TerrainLayer(map)) heights[20] = 1.75f;
  map->m_pVertexColors[30].dwColor = 0x00102030u;
  if (BYTE* pass = PassabilityBytes(map)) pass[17] = 8;
  SCliffSquare& square = map->m_CliffSquares[5 + 5 * kSide];
  square.levelCount = 2;
  square.levels[0] = setup.Handle(0);
  square.levels[1] = setup.Handle(2);
  square.flags = kCliffSquareAltLook;
}

}  // namespace

VORNA_FUZZ_TARGET(map_snapshot) {
  SSnapshotMap setup;
  const std::vector<BYTE> before = Content(setup.map, kSnapshotAll);
  DWORD read = XXX_E_BADFORMAT;
  try {
    read = ReadSnapshotSections(data, size, setup.map, true);
  } catch (CXxxCException&) {
    std::abort();
  }
  if (read != XXX_OK) {
    if (read != XXX_E_BADFORMAT || Content(setup.map, kSnapshotAll) != before) std::abort();
    return 0;
  }
  FuzzNoteAccepted();
  const std::vector<BYTE> now = Content(setup.map, kSnapshotAll);
  if (ReadSnapshotSections(now.data(), now.size(), setup.map, false) != XXX_OK) std::abort();
  return 0;
}

VORNA_FUZZ_SEEDS(map_snapshot) {
  SSnapshotMap setup;
  if (setup.grid == nullptr) std::abort();
  FuzzSeeds seeds;
  Fill(setup);
  const std::vector<BYTE> all = Content(setup.map, kSnapshotAll);
  seeds.emplace_back(all.begin(), all.end());
  for (std::int32_t section : {kSnapshotLights, kSnapshotTerrainTextures, kSnapshotCustomColors, kSnapshotRealHeights,
                               kSnapshotPassability, kSnapshotCliffSquares}) {
    const std::vector<BYTE> one = Content(setup.map, section);
    seeds.emplace_back(one.begin(), one.end());
  }
  // One entity record behind the other sections.
  SEntity entity;
  entity.Clear();
  entity.Id.kind = 1;
  entity.Id.wId = 12;
  entity.Id.uqId = 4711;
  entity.Owner = 2;
  entity.wTypeIndex = 3;
  entity.pType = GetEntityType(3);
  entity.fpPos = {5.5f, 6.5f, 0.0f};
  entity.fHp = 40.0f;
  SEntityChange record;
  record.SetSnapshot(&entity);
  SEntityChangeBuffer bytes;
  record.Write(bytes);
  record.ReleaseStream();
  std::vector<BYTE> withEntity = Content(setup.map, kSnapshotAll & ~(kSnapshotCliffSquares | kSnapshotEntities));
  withEntity.pop_back();
  withEntity.insert(withEntity.end(), {1, 1, 0, 0, 0});
  withEntity.insert(withEntity.end(), bytes.bytes.begin(), bytes.bytes.end());
  seeds.emplace_back(withEntity.begin(), withEntity.end());
  // Refusals made from the cliff squares alone: seven present bytes, the
  // fifth section's cell count, then the cells; cell 0 first.
  std::vector<BYTE> squares = {0, 0, 0, 0, 1};
  const auto cells = static_cast<std::uint32_t>(kSide * kSide);
  for (int i = 0; i < 4; ++i) squares.push_back(static_cast<BYTE>(cells >> (8 * i)));
  std::vector<BYTE> seventeen = squares;
  seventeen.insert(seventeen.end(), {0, 17});
  seeds.emplace_back(seventeen.begin(), seventeen.end());
  std::vector<BYTE> unknown = squares;
  unknown.insert(unknown.end(), {0, 1, 0xFE, 0xFF, 0xFF, 0x7F});
  seeds.emplace_back(unknown.begin(), unknown.end());
  std::vector<BYTE> shorter = all;
  shorter.pop_back();
  seeds.emplace_back(shorter.begin(), shorter.end());
  std::vector<BYTE> longer = all;
  longer.push_back(0);
  seeds.emplace_back(longer.begin(), longer.end());
  return seeds;
}
