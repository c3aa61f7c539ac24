// The editor's reader of a scenario's entity list: the input as the kept
// bytes of chunk 0x9080001 read into an editor world on one map (map
// entities, records with their override blocks, references), as another
// scenario's list whose entities are imported onto that map, and as one
// override block read into a record. Seeds: lists of the editor's writer
// with every override leaf, references and the short form.
#include <cstdint>
#include <vector>

#include "core/errors/XxxException.h"
#include "editor/data/EditorEntityList.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorMap.h"
#include "editor/data/EntityRecords.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "fuzz/FuzzTarget.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityQuery.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"
#include "world/scenario/Scenario.h"

namespace {

constexpr DWORD kFuzzMapId = 0x55;

// Types 1 the world, 2 the dimension, 3 a unit (unique id 37), 4 a building.
struct SListWorld {
  std::vector<SEntityType> types = std::vector<SEntityType>(5);
  CScenario scenario{false};
  SListWorld() {
    const BYTE kinds[5] = {0, 5, 6, 1, 2};
    const DWORD ids[5] = {0, 9101, 9102, 37, 9104};
    for (WORD i = 1; i <= 4; ++i) {
      types[i].etiIndex.dwUniqueId = ids[i];
      types[i].etiIndex.index = i;
      types[i].cType = kinds[i];
      types[i].fP.Hp = 100.0f;
    }
    SetGlobalEntityTypes(types.data(), 4);
    CreateQueryMarkBuffers();
    scenario.AppendMap(new CEditorMap(16, 16, &scenario));
    scenario.GetFirstMap()->m_dwMapId = kFuzzMapId;
  }
  ~SListWorld() {
    FreeQueryMarkBuffers();
    ReleaseEditorPlayerTypeTables();
    FreeEntityTypeHash();
    SetGlobalEntityTypes(nullptr, 0);
  }
};

bool ReadList(const std::uint8_t* data, std::size_t size) {
  SListWorld setup;
  CEditorWorldHolder holder;
  if (holder.Create(false) != 0) return false;
  CEditorEntityListIO reader(&setup.scenario, 13, 8);
  const std::vector<BYTE> bytes(data, data + size);
  const bool read = holder.GetWorld()->Load(reader, bytes) == 0;
  if (read) {
    std::vector<BYTE> again;
    holder.GetWorld()->SaveToStream(reader, again);
  }
  holder.Release();
  return read;
}

// The input as another scenario's list whose entities on its map are
// imported onto this scenario's map, which already holds its own list.
bool ImportList(const std::uint8_t* data, std::size_t size) {
  SListWorld setup;
  CEditorWorldHolder holder;
  if (holder.Create(false) != 0) return false;
  CEditorEntityListIO reader(&setup.scenario, 13, 8);
  const std::vector<BYTE> own = WriteEntityList(1, {}, {kFuzzMapId}, {});
  bool read = false;
  if (holder.GetWorld()->Load(reader, own) == 0) {
    const std::vector<BYTE> bytes(data, data + size);
    read = reader.ImportMapEntities(*holder.GetWorld(), bytes, kFuzzMapId, kFuzzMapId, 13) == 0;
  }
  holder.Release();
  return read;
}

bool ReadOverrideBlock(const std::uint8_t* data, std::size_t size) {
  CMemoryStream input;
  input.OpenRead(data, static_cast<int>(size));
  CChunkArchive ar;
  ar.SetStream(&input);
  bool read = false;
  if (!ar.ReadHeader()) {
    DWORD chunk = 0;
    while (DWORD id = ar.ReadChunkHeader(&chunk)) {
      if (id == kEntityRecordOverrides && chunk == 0 && ar.GetPendingSize() != 0) {
        SEntityRecordData record;
        record.cType = 2;
        record.bHasResource = true;
        ReadEntityOverrides(ar, record, 8);
        read = true;
      }
      ar.SkipChunk();
    }
  }
  ar.SetStream(nullptr);
  return read;
}

}  // namespace

VORNA_FUZZ_TARGET(editor_entity_list) {
  bool accepted = false;
  try {
    accepted = ReadList(data, size);
  } catch (CXxxCException&) {
  }
  try {
    accepted = ImportList(data, size) || accepted;
  } catch (CXxxCException&) {
  }
  try {
    accepted = ReadOverrideBlock(data, size) || accepted;
  } catch (CXxxCException&) {
  }
  if (accepted) FuzzNoteAccepted();
  return 0;
}

VORNA_FUZZ_SEEDS(editor_entity_list) {
  FuzzSeeds seeds;
  SEntityRecordData unit;
  unit.dwTypeUniqueId = 37;
  unit.id = {1, 3, 11};
  unit.dwMapId = kFuzzMapId;
  unit.cell = {4, 4, 0};
  unit.fHp = 40.0f;
  unit.fTypeHp = 100.0f;
  unit.bHasResource = true;
  unit.fResourceAmount = 5.0f;
  unit.references = {12};
  unit.cColour = 3;
  unit.props.dwFlags = 0x11;
  unit.props.dwValue = 9;
  unit.props.afDieResources[1] = 2.0f;
  unit.bTypeHasVariations = true;
  unit.strVariationName = "A";
  unit.fDirection = 45.0f;
  SEntityRecordData building = unit;
  building.dwTypeUniqueId = 9104;
  building.id = {1, 4, 12};
  building.cell = {8, 8, 0};
  building.props.dwFlags = 0;
  building.props.fHeightOffset = 1.5f;
  building.references = {11};
  SEntityRecordData old = unit;
  old.dwTypeUniqueId = 39;
  old.id = {1, 5, 13};
  const std::vector<BYTE> list = WriteEntityList(1, {"", "World", "Dimension", "Unit"}, {kFuzzMapId},
                                                 {unit, building, old});
  seeds.emplace_back(list.begin(), list.end());
  // The short form of one unit: main block with position, owner, direction
  // and every override leaf.
  CMemoryStream stream;
  stream.OpenWrite(0x1000, 0x1000);
  CChunkArchive ar;
  ar.SetStream(&stream);
  ar.WriteHeader();
  WriteEntityOverrides(ar, {}, unit, true, false);
  WriteEntityRecord(ar, {}, building, true, false);
  ar.Close();
  ar.SetStream(nullptr);
  seeds.emplace_back(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
  return seeds;
}
