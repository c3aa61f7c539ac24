// The unit clipboard's reader, as paste runs it on the clipboard's kind 1
// block: the input's first four bytes are the header's record count (little
// endian), the rest the block. The game data are three types (unique ids
// 37, 38, 39). A refused block leaves nothing to paste; an accepted one
// keeps only known types, every record's slice inside the property bytes,
// finite values inside the limit, and each slice is read into an entity as
// the placing would (a damaged property block is refused and changes it
// not). Seeds: a block the copy wrote for two entities, the same with the
// second record's length one byte past the property bytes, and one with a
// type the data lack.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/UnitClipboard.h"
#include "files/MemoryStream.h"
#include "fuzz/FuzzTarget.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypeHash.h"
#include "world/entities/EntityTypes.h"

namespace {

struct SClipTypes {
  std::vector<SEntityType> types = std::vector<SEntityType>(4);
  SClipTypes() {
    for (WORD i = 1; i <= 3; ++i) {
      types[i].etiIndex.dwUniqueId = 36u + i;
      types[i].etiIndex.index = i;
      types[i].cType = 1;
      types[i].fP.Hp = 100.0f;
      types[i].szName = "Clip type";
    }
    SetGlobalEntityTypes(types.data(), 3);
    InitEditorPlayerTypeTables();
  }
  ~SClipTypes() {
    ReleaseEditorPlayerTypeTables();
    FreeEntityTypeHash();
    SetGlobalEntityTypes(nullptr, 0);
  }
};

std::unique_ptr<SEntity> ClipEntity(WORD type, float x, float hp) {
  auto entity = std::make_unique<SEntity>();
  entity->Clear();
  entity->Id.kind = 1;
  entity->Id.wId = 12;
  entity->Id.uqId = 90 + type;
  entity->Owner = 2;
  entity->wTypeIndex = type;
  entity->pType = GetEntityType(type);
  entity->fpPos = {x, 7.0f, 0.5f};
  entity->Dir = 45.0f;
  entity->fHp = hp;
  entity->strName = "Scout";
  return entity;
}

// The block as the copy writes it, the count in front.
FuzzBytes ClipInput(const std::vector<SUnitClipRecord>& records, const std::vector<BYTE>& properties) {
  FuzzBytes input(4 + records.size() * kUnitClipRecordSize);
  const auto count = static_cast<std::uint32_t>(records.size());
  for (int i = 0; i < 4; ++i) input[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(count >> (8 * i));
  for (std::size_t i = 0; i < records.size(); ++i) PackUnitClipRecord(records[i], input.data() + 4 + i * kUnitClipRecordSize);
  input.insert(input.end(), properties.begin(), properties.end());
  return input;
}

}  // namespace

VORNA_FUZZ_TARGET(unit_clipboard) {
  if (size < 4) return 0;
  SClipTypes setup;
  const std::uint32_t count = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                              static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
  std::vector<SUnitClipRecord> kept(1);
  std::vector<BYTE> properties(1);
  const DWORD read = ReadUnitClipboardBlock(data + 4, size - 4, count, &kept, &properties);
  if (read != XXX_OK) {
    if (read != XXX_E_BADFORMAT || !kept.empty() || !properties.empty()) std::abort();
    return 0;
  }
  FuzzNoteAccepted();
  if (kept.size() > count || properties.size() != size - 4 - static_cast<std::size_t>(count) * kUnitClipRecordSize)
    std::abort();
  for (const SUnitClipRecord& record : kept) {
    if (record.typeIndex < 1 || record.typeIndex > 3 || record.owner >= kEditorPlayerTableCount) std::abort();
    if (record.offset > properties.size() || record.length > properties.size() - record.offset) std::abort();
    for (float v : {record.position.x, record.position.y, record.position.z, record.facing})
      if (!std::isfinite(v) || std::fabs(v) > kUnitClipCoordinateLimit) std::abort();
    std::unique_ptr<SEntity> entity = ClipEntity(record.typeIndex, 1.0f, 17.0f);
    CMemoryStream slice;
    slice.OpenRead(properties.data() + record.offset, static_cast<int>(record.length));
    if (!LoadEntityProperties(entity.get(), &slice) && (entity->fHp != 17.0f || entity->Owner != 2)) std::abort();
  }
  return 0;
}

VORNA_FUZZ_SEEDS(unit_clipboard) {
  SClipTypes setup;
  FuzzSeeds seeds;
  std::unique_ptr<SEntity> first = ClipEntity(1, 3.0f, 40.0f);
  std::unique_ptr<SEntity> second = ClipEntity(2, 5.0f, 60.0f);
  std::vector<SUnitClipRecord> records(2);
  std::vector<BYTE> properties;
  WriteUnitClipboardRecord(&records[0], first.get(), &properties);
  WriteUnitClipboardRecord(&records[1], second.get(), &properties);
  seeds.push_back(ClipInput(records, properties));
  std::vector<SUnitClipRecord> broken = records;
  ++broken[1].length;
  seeds.push_back(ClipInput(broken, properties));
  std::vector<SUnitClipRecord> unknown = records;
  unknown[0].typeUniqueId = 4711;
  seeds.push_back(ClipInput(unknown, properties));
  return seeds;
}
