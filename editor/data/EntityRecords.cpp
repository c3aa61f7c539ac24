/*
 * Converts entity records between SEntityRecordData and nested chunk blocks. A record holds a main
 * block with identity, place and type, followed by an override block with the values that differ
 * from the type's defaults. The list writer puts the header, type names and map entity ids before
 * the records, and weaves in records kept as raw bytes at their old places. Reading goes leaf by
 * leaf and leaves a field as it was when its leaf is absent or has another size, so the caller
 * fills in the defaults first.
 */
#include "editor/data/EntityRecords.h"

#include <cstring>

#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "world/map/MapChunkIo.h"

namespace {

// A leaf's value only when the leaf holds exactly the field.
template <typename T>
bool ReadExact(CChunkArchive& ar, T& value) {
  // A leaf of another size leaves value untouched, so callers can read straight into a field that
  // already holds its default.
  if (ar.GetPendingSize() != sizeof(T)) return false;
  ar.ReadDataTo(&value, sizeof(T));
  return true;
}

// The file stores the height second: the vector (1, 2, 3) is written as leaf 10 = 1, leaf 20 = 3,
// leaf 30 = 2.
void WriteVec(CChunkArchive& ar, DWORD id, const Vec3& v) {
  ar.BeginBlock(id);
  MapChunkWriteValue(ar, 10, v.x);
  MapChunkWriteValue(ar, 20, v.z);
  MapChunkWriteValue(ar, 30, v.y);
  ar.EndBlock();
}

bool DieResourcesDiffer(const SEntityRecordData& e) {
  for (int i = 0; i < kDieResourceCount; ++i)
    if (e.props.afDieResources[i] != e.afTypeDieResources[i]) return true;
  return false;
}

// Returns 0 for a kind that has no leaf; callers take that as "do not store the amount".
DWORD ResourceLeaf(int kind) {
  switch (kind) {
    case 0: return kOverrideResourceKind0;
    case 1: return kOverrideResourceKind1;
    case 3: return kOverrideResourceKind3;
    default: return 0;
  }
}

}  // namespace

// Decides whether a record needs an override block at all, so a field added to
// WriteEntityOverrides needs its test here too. References count even when their target is not in
// the list, in which case the block can end up empty.
bool HasEntityOverrides(const SEntityRecordData& e) {
  return e.fHp != e.fTypeHp || e.fMana != e.fTypeMana ||
         (e.bHasResource && ResourceLeaf(e.iResourceKind) != 0 && e.fResourceAmount != e.fResourceDefault) ||
         !e.references.empty() || e.cColour != -1 || e.props.dwFlags != 0 || e.props.dwValue != 0 ||
         e.props.fHeightOffset != 0.0f || DieResourcesDiffer(e);
}

// With writeAll the fields go out even at their defaults, though a resource amount still needs a
// resource and a leaf for its kind. Otherwise a reference is written only if its target is among
// ids.
void WriteEntityOverrides(CChunkArchive& ar, const EntityObjectIds& ids, const SEntityRecordData& e, bool writeAll,
                          bool skipReferences) {
  ar.BeginBlock(kEntityRecordOverrides);
  if (writeAll || e.fHp != e.fTypeHp) MapChunkWriteValue(ar, kOverrideHp, e.fHp);
  if (writeAll || e.fMana != e.fTypeMana) MapChunkWriteValue(ar, kOverrideMana, e.fMana);
  const DWORD resourceLeaf = ResourceLeaf(e.iResourceKind);
  if (e.bHasResource && resourceLeaf != 0 && (writeAll || e.fResourceAmount != e.fResourceDefault))
    MapChunkWriteValue(ar, resourceLeaf, e.fResourceAmount);
  if (!skipReferences)
    for (DWORD reference : e.references)
      if (writeAll || ids.count(reference) != 0) MapChunkWriteValue(ar, kOverrideReference, reference);
  // No colour, -1, is stored as the byte 255.
  if (writeAll || e.cColour != -1) MapChunkWriteValue(ar, kOverrideColour, static_cast<BYTE>(e.cColour));
  // The flags must come before the height offset, because the reader checks them when it meets the
  // offset and may reset the offset when it meets the flags.
  if (writeAll || e.props.dwFlags != 0) MapChunkWriteValue(ar, kOverrideFlags, e.props.dwFlags);
  if (writeAll || e.props.dwValue != 0) MapChunkWriteValue(ar, kOverrideValue, e.props.dwValue);
  if (writeAll || ((e.props.dwFlags & kEntityPropKeepsHeight) == 0 && e.props.fHeightOffset != 0.0f))
    MapChunkWriteValue(ar, kOverrideHeightOffset, e.props.fHeightOffset);
  // The die leaves share one id and are told apart by order alone, so a single changed value means
  // writing them all.
  if (writeAll || DieResourcesDiffer(e))
    for (float die : e.props.afDieResources) MapChunkWriteValue(ar, kOverrideDieResource, die);
  ar.EndBlock();
}

void ReadEntityOverrides(CChunkArchive& ar, SEntityRecordData& e, int colourCount) {
  // Lives outside the callback so that it counts the die leaves across the whole block.
  int die = 0;
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    if (MapChunkIsBlock(ar, size)) return;
    switch (id) {
      case kOverrideHp: ReadExact(ar, e.fHp); break;
      case kOverrideMana: ReadExact(ar, e.fMana); break;
      case kOverrideResourceKind0:
      case kOverrideResourceKind1:
      case kOverrideResourceKind3: {
        float amount = 0.0f;
        // The amount counts only if the leaf matches the entity's own resource kind; a leaf for
        // another kind is read and dropped.
        if (ReadExact(ar, amount) && e.bHasResource && ResourceLeaf(e.iResourceKind) == id) e.fResourceAmount = amount;
        break;
      }
      case kOverrideReference: {
        DWORD reference = 0;
        if (ReadExact(ar, reference)) e.references.push_back(reference);
        break;
      }
      case kOverrideColour: {
        BYTE colour = 0;
        // A colour outside the range becomes 255, which is -1 as a signed char: with colourCount
        // 16, 20 turns into -1 while 5 stays 5.
        if (ReadExact(ar, colour)) e.cColour = static_cast<signed char>(colour >= colourCount ? 255 : colour);
        break;
      }
      case kOverrideFlags:
        // Only types 2 and 3 that the height walk does not skip may keep the height flag; for
        // others the flag is cleared, so an offset leaf that follows is accepted.
        if (ReadExact(ar, e.props.dwFlags) && ((e.cType != 2 && e.cType != 3) || e.bSkippedByHeightWalk)) {
          e.props.dwFlags &= ~kEntityPropKeepsHeight;
          e.props.fHeightOffset = 0.0f;
        }
        break;
      case kOverrideValue: ReadExact(ar, e.props.dwValue); break;
      case kOverrideHeightOffset: {
        float offset = 0.0f;
        if (ReadExact(ar, offset) && (e.props.dwFlags & kEntityPropKeepsHeight) == 0) e.props.fHeightOffset = offset;
        break;
      }
      case kOverrideDieResource: {
        // Four die resources; a fifth leaf is passed over.
        float value = 0.0f;
        if (ReadExact(ar, value) && die < kDieResourceCount) e.props.afDieResources[die++] = value;
        break;
      }
      default: break;
    }
  });
}

void WriteEntityRecord(CChunkArchive& ar, const EntityObjectIds& ids, const SEntityRecordData& e, bool shortForm,
                       bool skipReferences) {
  ar.BeginBlock(kEntityListRecord);
  ar.BeginBlock(kEntityRecordMain);
  // The short form carries no type, ids or cell, so whoever reads it must know them already. Its
  // direction and overrides are written even at their defaults.
  if (shortForm) {
    WriteVec(ar, 60, e.position);
    MapChunkWriteValue(ar, 30, e.ucOwner);
    MapChunkWriteValue(ar, 160, e.fDirection);
    ar.EndBlock();
    WriteEntityOverrides(ar, ids, e, true, skipReferences);
    ar.EndBlock();
    return;
  }
  MapChunkWriteValue(ar, 10, e.dwTypeUniqueId);
  ar.BeginBlock(20);
  MapChunkWriteValue(ar, 10, e.id.kind);
  MapChunkWriteValue(ar, 20, e.id.wId);
  MapChunkWriteValue(ar, 30, e.id.uqId);
  ar.EndBlock();
  MapChunkWriteValue(ar, 30, e.ucOwner);
  MapChunkWriteValue(ar, 40, e.dwMapId);
  ar.BeginBlock(50);
  MapChunkWriteValue(ar, 10, e.cell.x);
  MapChunkWriteValue(ar, 20, e.cell.level);
  MapChunkWriteValue(ar, 30, e.cell.y);
  ar.EndBlock();
  WriteVec(ar, 60, e.position);
  WriteVec(ar, 70, e.centre);
  MapChunkWriteValue(ar, 80, e.dwTypeSecondId);
  if (e.bTypeHasVariations) {
    // The id takes precedence; the name serves only when the id is 0. Its size includes the
    // terminating zero, so "abc" takes 4 bytes.
    if (e.dwVariationId != 0)
      MapChunkWriteValue(ar, 90, e.dwVariationId);
    else
      ar.WriteChunk(95, e.strVariationName.c_str(), static_cast<DWORD>(e.strVariationName.size()) + 1);
  }
  if (e.fDirection != 0.0f) MapChunkWriteValue(ar, 160, e.fDirection);
  ar.EndBlock();
  if (HasEntityOverrides(e)) WriteEntityOverrides(ar, ids, e, false, false);
  ar.EndBlock();
}

void WriteEntityTypeNames(CChunkArchive& ar, const std::vector<std::string>& names) {
  ar.BeginBlock(kEntityListTypeNames);
  for (const std::string& name : names) ar.WriteChunk(10, name.c_str(), static_cast<DWORD>(name.size()) + 1);
  ar.EndBlock();
}

// Leaves mapId unchanged and returns false if no leaf 10 of the right size is found; with several,
// the last one wins.
bool ReadMapEntityReference(CChunkArchive& ar, DWORD& mapId) {
  bool given = false;
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    if (id == 10 && !MapChunkIsBlock(ar, size) && ReadExact(ar, mapId)) given = true;
  });
  return given;
}

std::vector<BYTE> WriteEntityList(DWORD header, const std::vector<std::string>& typeNames,
                                  const std::vector<DWORD>& mapIds, const std::vector<SEntityRecordData>& entities,
                                  const std::vector<SKeptEntityRecord>& keptRecords) {
  CMemoryStream stream;
  stream.OpenWrite(0x8000, 0x10000);
  CChunkArchive ar;
  ar.SetStream(&stream);
  ar.WriteHeader();
  MapChunkWriteValue(ar, kEntityListHeader, header);
  WriteEntityTypeNames(ar, typeNames);
  for (DWORD mapId : mapIds) {
    ar.BeginBlock(kEntityListMapEntity);
    MapChunkWriteValue(ar, 10, mapId);
    ar.EndBlock();
  }
  std::vector<bool> written(keptRecords.size(), false);
  // Writes the kept records that belong before the given entity, or with all set, those still
  // left. The written marks keep a record from going out twice.
  auto writeKept = [&](DWORD before, bool all) {
    for (std::size_t i = 0; i < keptRecords.size(); ++i) {
      if (written[i] || (!all && keptRecords[i].dwBeforeUqId != before)) continue;
      written[i] = true;
      const std::vector<BYTE>& bytes = keptRecords[i].bytes;
      ar.WriteChunkHeader(CHUNK_TYPE_BLOCK, kEntityListRecord, static_cast<DWORD>(bytes.size()));
      // The payload goes directly to the stream behind its header, so the kept bytes come out
      // unchanged.
      stream.Write(bytes.data(), static_cast<int>(bytes.size()));
    }
  };
  // Collected before any record is written, so that a reference to an entity later in the list is
  // also recognised.
  EntityObjectIds ids;
  for (const SEntityRecordData& e : entities) ids.insert(e.id.uqId);
  for (const SEntityRecordData& e : entities) {
    if (e.id.kind == kEntityMapKind) continue;
    // An id of 0 is passed over, since kept records with 0 name no entity and wait for the end.
    if (e.id.uqId != 0) writeKept(e.id.uqId, false);
    WriteEntityRecord(ar, ids, e, false, false);
  }
  // Also catches records whose following entity is gone or is of the map kind.
  writeKept(0, true);
  ar.Close();
  ar.SetStream(nullptr);
  // The bytes are copied out because the stream's buffer does not outlive this function.
  return std::vector<BYTE>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// Both outputs stay untouched on false, and wantedVariation is set only when a type is replaced,
// so the caller initialises it. For example, type 39 from a version 13 file becomes type 37 with
// variation 39 if type 38 does not exist; from version 14 on it stays 39.
bool ResolveRecordType(DWORD typeId, signed char idKind, DWORD fileVersion, bool hasType38, DWORD& resolved,
                       DWORD& wantedVariation) {
  if (idKind == kEntityMapKind || typeId == 0) return false;
  resolved = typeId;
  if (fileVersion < 14 && (typeId == 38 || typeId == 39) && !hasType38) {
    resolved = 37;
    wantedVariation = typeId;
  }
  return true;
}
