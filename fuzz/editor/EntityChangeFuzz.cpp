// Entity change records in their packed form, as the whole-map snapshot
// reads them back: the input is read record by record until it ends or a
// record is refused. A refused record leaves the cursor and the record as
// they were; an accepted one written again gives the same bytes, and its
// property stream is read into an entity without a world (a damaged block
// is refused and changes nothing).
// Seeds: a written record of each kind, two back to back, one cut short,
// and a properties record whose stream holds a parent's child links and a
// wall piece's area record.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/errors/ResultCodes.h"
#include "editor/tools/EntityChange.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "fuzz/FuzzTarget.h"
#include "world/entities/Entity.h"

namespace {

std::unique_ptr<SEntity> SampleEntity() {
  auto entity = std::make_unique<SEntity>();
  entity->Clear();
  entity->Id.kind = 1;
  entity->Id.wId = 12;
  entity->Id.uqId = 4711;
  entity->Owner = 3;
  entity->wTypeIndex = 9;
  entity->fpPos = {20.5f, 31.0f, 2.25f};
  entity->Dir = -45.0f;
  entity->fHp = 17.0f;
  entity->fMana = 3.0f;
  entity->strName = "Watch tower";
  return entity;
}

}  // namespace

VORNA_FUZZ_TARGET(entity_change) {
  SEntityChangeBuffer buffer;
  buffer.bytes.assign(data, data + size);
  while (buffer.cursor < buffer.bytes.size()) {
    SEntityChange record;
    record.owner = 0xEE;
    const std::size_t cursor = buffer.cursor;
    if (record.Read(buffer) != XXX_OK) {
      if (buffer.cursor != cursor || record.stream != nullptr || record.owner != 0xEE) std::abort();
      break;
    }
    FuzzNoteAccepted();
    SEntityChangeBuffer again;
    record.Write(again);
    if (again.bytes.size() != buffer.cursor - cursor ||
        std::memcmp(again.bytes.data(), buffer.bytes.data() + cursor, again.bytes.size()) != 0)
      std::abort();
    if (record.stream == nullptr || record.stream->Tell() != 0) std::abort();
    std::unique_ptr<SEntity> entity = SampleEntity();
    if (!LoadEntityProperties(entity.get(), record.stream)) {
      if (entity->fHp != 17.0f || entity->Owner != 3 || entity->Dir != -45.0f) std::abort();
    }
    record.ReleaseStream();
  }
  return 0;
}

VORNA_FUZZ_SEEDS(entity_change) {
  FuzzSeeds seeds;
  std::unique_ptr<SEntity> entity = SampleEntity();
  SEntityChange kinds[8];
  kinds[0].SetCreated(entity.get());
  kinds[1].SetDeleted(entity.get());
  kinds[2].SetMoved(entity.get());
  kinds[3].SetPropertiesNow(entity.get());
  kinds[4].SetFacing(entity.get(), 90.0f);
  kinds[5].SetType(entity.get());
  kinds[6].SetSnapshot(entity.get());
  kinds[7].SetEnd();
  SEntityChangeBuffer both;
  for (SEntityChange& record : kinds) {
    SEntityChangeBuffer one;
    record.Write(one);
    record.Write(both);
    seeds.push_back(one.bytes);
  }
  seeds.push_back(both.bytes);
  FuzzBytes cut = seeds[1];
  cut.resize(cut.size() - 1);
  seeds.push_back(cut);
  for (SEntityChange& record : kinds) record.ReleaseStream();
  // The property block (0x45) with leaf 6, two child links of 8 bytes
  // (kind, 0, slot u16, unique number u32), and leaf 7, an area record
  // (six floats, kind and style): read without a world, both are parsed
  // and left alone.
  auto* leaves = new CMemoryStream();
  leaves->OpenWrite(0x100, 0x10000);
  {
    CChunkArchive ar(leaves);
    ar.WriteHeader();
    ar.BeginBlock(0x45);
    const BYTE children[16] = {1, 0, 12, 0, 0x67, 0x12, 0, 0, 1, 0, 13, 0, 0x68, 0x12, 0, 0};
    ar.WriteChunk(6, children, sizeof children);
    BYTE area[26] = {};
    area[3] = 0x3F;  // the centre's x 0.5
    area[24] = 1;
    area[25] = 2;
    ar.WriteChunk(7, area, sizeof area);
    ar.EndBlock();
    ar.Close();
  }
  SEntityChange withLeaves;
  withLeaves.SetProperties(entity.get(), leaves);
  SEntityChangeBuffer leavesRecord;
  withLeaves.Write(leavesRecord);
  seeds.push_back(leavesRecord.bytes);
  withLeaves.ReleaseStream();
  return seeds;
}
