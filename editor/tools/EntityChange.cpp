/*
 * Records edits to placed entities as a list of self-inverting records, and supplies the
 * primitives that make, move, detach, save and load those entities. A tool fills a record through
 * one of the Set methods, and ReplayEntityChanges later applies each record in list order and
 * overwrites it with the state it just replaced. That swap lets one list serve undo and redo in
 * turn. Property streams belong to the record that holds them, so a setter that clears a record
 * needs its old stream released first. Every replay works on g_pEditorWorld and finds its entity
 * again by id, never by a kept pointer.
 */
#include "editor/tools/EntityChange.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "editor/data/EditorDrawModes.h"
#include "editor/data/EditorEntityList.h"
#include "editor/data/EntityRecords.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/EditAction.h"
#include "editor/tools/TerrainShapes.h"
#include "files/ChunkArchive.h"
#include "files/MemoryStream.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/EntityType.h"
#include "world/attributes/movement/EntityArea.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/shapes/EntityAreaBox.h"

namespace {

// The property stream: a chunk archive holding one entity block (a few
// dozen bytes; it grows when a block is larger).
constexpr int kPropertyStreamSize = 0x100;
constexpr int kPropertyStreamGrowth = 0x10000;
// The numbers from here on are the chunk ids of the stream. LoadEntityProperties takes id 0 as the
// end of the block, so no property may use 0, and changing a number makes streams already written
// load wrongly.
constexpr DWORD kPropertyBlock = 0x45;
constexpr DWORD kPropertyOwner = 1;
constexpr DWORD kPropertyFacing = 2;
constexpr DWORD kPropertyHp = 3;
constexpr DWORD kPropertyMana = 4;
constexpr DWORD kPropertyName = 5;
constexpr DWORD kPropertyChildren = 6;
// Each child link is its 8-byte id; no parent holds more than the table.
constexpr DWORD kChildLinkSize = 8;
// Bounds the child list on load, before a buffer of the chunk's claimed size is allocated.
constexpr DWORD kMostChildLinks = kEntityTableSize;
// A wall piece's area record: centre x, y, z, angle, length, slope (floats)
// and kind and style (bytes), little-endian.
constexpr DWORD kPropertyAreaBox = 7;
// Six floats and two bytes make 26, so kind sits at offset 24 and style at 25. The loader skips a
// chunk of any other size.
constexpr DWORD kPropertyAreaBoxSize = 6 * sizeof(float) + 2;

// The colour index (a signed byte, -1 for the owner's colour) and the
// editor properties: flags, value and height offset (u32, u32, f32), then
// the death resources (4 x f32), little-endian. Each is left out when it is
// the default, which a block without it restores.
constexpr DWORD kPropertyColour = 8;
constexpr DWORD kPropertyEditorProps = 9;
// Three 4-byte fields, the death resources, and a last float for the resource amount: with four
// resources 12 + 16 + 4 = 32 bytes. The writer and the loader must both follow this layout when a
// field is added.
constexpr DWORD kPropertyEditorPropsSize = 3 * 4 + kDieResourceCount * 4 + 4;

// Raised by ChangeMissing and never reset, so the misses of one replay are the difference between
// two readings.
int g_iChangeMisses = 0;

// The entity's editor properties as the document keeps them (null: none).
SEntityEditorProps* ChangeEditorProps(const SEntity* entity) {
  // The result points at the document's own entry, not a copy: LoadEntityProperties writes the
  // restored values straight through it.
  CEditorDocument* document = g_pActiveDocument;
  if (entity == nullptr || document == nullptr || document->entityList == nullptr) return nullptr;
  return &document->entityList->GetProps(*entity);
}

// The properties an entity has when nobody has edited them: the struct's initial values, with the
// death resources and resource amount taken from the type's shells where it has them. Saving
// compares against this and loading starts from it, so both sides must agree on it or an omitted
// chunk would come back as something else.
SEntityEditorProps ChangeDefaultProps(const SEntity* entity) {
  SEntityEditorProps props;
  const SEntityType* type = entity != nullptr ? entity->pType : nullptr;
  if (type != nullptr && type->DieShell != nullptr)
    for (int i = 0; i < kDieResourceCount; ++i) props.afDieResources[i] = type->DieShell->afGiveResource.af[i];
  if (type != nullptr && type->OnHarvestShell != nullptr) props.fResourceAmount = type->OnHarvestShell->fResourceAmount;
  return props;
}

bool ChangeSameProps(const SEntityEditorProps& a, const SEntityEditorProps& b) {
  return a.dwFlags == b.dwFlags && a.dwValue == b.dwValue && a.fHeightOffset == b.fHeightOffset &&
         std::memcmp(a.afDieResources, b.afDieResources, sizeof a.afDieResources) == 0 &&
         a.fResourceAmount == b.fResourceAmount;
}

CMap* ChangeGridMap(const DimensionGrid* grid) { return grid != nullptr ? grid->GetMap() : nullptr; }

const SEntityType* ChangeOwnersType(BYTE owner, WORD typeIndex) { return GetEditorPlayerEntityType(owner, typeIndex); }

void ChangePutU16(std::vector<BYTE>& out, WORD v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}
void ChangePutU32(std::vector<BYTE>& out, DWORD v) {
  // Lowest byte first whatever the machine's order: 0x12345678 is written as 78 56 34 12.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<BYTE>(v >> shift));
}
void ChangePutF32(std::vector<BYTE>& out, float v) {
  DWORD bits = 0;
  // Copies the float's bits without converting the value, so it reads back exactly: 1.0 is
  // 0x3F800000 and is stored as 00 00 80 3F.
  std::memcpy(&bits, &v, sizeof bits);
  ChangePutU32(out, bits);
}
DWORD ChangeGetU32(const BYTE* p) {
  // Each byte is widened to DWORD before its shift. As a plain int, a top byte of 0x80 or more
  // shifted by 24 would run into the sign bit.
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}
float ChangeGetF32(const BYTE* p) {
  const DWORD bits = ChangeGetU32(p);
  float v = 0.0f;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

CMemoryStream* ChangeNewStream() {
  CMemoryStream* stream = new CMemoryStream();
  stream->OpenWrite(kPropertyStreamSize, kPropertyStreamGrowth);
  return stream;
}

// Writes the header and one block, leaving out what equals the default unless all is set. Owner
// and facing are always written, because the loader has no type default for them and would keep
// the entity's present ones.
void ChangeWriteProperties(const SEntity* entity, bool all, CMemoryStream* stream) {
  CChunkArchive ar(stream);
  ar.WriteHeader();
  ar.BeginBlock(kPropertyBlock);
  ar.WriteChunk(kPropertyOwner, &entity->Owner, 1);
  ar.WriteChunk(kPropertyFacing, &entity->Dir, sizeof(float));
  const SEntityType* type = entity->pType;
  // An entity without a type has nothing to compare with, so its hit points and mana are always
  // written.
  if (all || type == nullptr || entity->fHp != type->fP.Hp) ar.WriteChunk(kPropertyHp, &entity->fHp, sizeof(float));
  if (all || type == nullptr || entity->fMana != type->fP.Mana)
    ar.WriteChunk(kPropertyMana, &entity->fMana, sizeof(float));
  const char* name = entity->strName;
  const char* typeName = type != nullptr ? static_cast<const char*>(type->szName) : "";
  // Null names count as empty, so strcmp gets valid strings and an unnamed entity of an unnamed
  // type writes no name.
  if (name == nullptr) name = "";
  if (typeName == nullptr) typeName = "";
  // The length includes the closing zero, so even an empty name written with all set has one byte.
  if (all || std::strcmp(name, typeName) != 0)
    ar.WriteChunk(kPropertyName, name, static_cast<DWORD>(std::strlen(name) + 1));
  const std::vector<EntityId> links =
      g_pEditorWorld != nullptr ? g_pEditorWorld->GetChildLinks(entity) : std::vector<EntityId>();
  // With all set, an empty list is written as a chunk of size 0, which the loader accepts as no
  // children.
  if (g_pEditorWorld != nullptr && (all || !links.empty())) {
    std::vector<BYTE> bytes;
    for (const EntityId& link : links) {
      bytes.push_back(static_cast<BYTE>(link.kind));
      // A filler byte that keeps the link at 8 bytes: kind at 0, slot at 2, unique number at 4.
      // Kind 2, slot 0x0105, number 7 gives 02 00 05 01 07 00 00 00.
      bytes.push_back(0);
      ChangePutU16(bytes, link.wId);
      ChangePutU32(bytes, link.uqId);
    }
    ar.WriteChunk(kPropertyChildren, bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  if (all || entity->cColorIndex != -1) ar.WriteChunk(kPropertyColour, &entity->cColorIndex, 1);
  if (const SEntityEditorProps* props = ChangeEditorProps(entity)) {
    if (all || !ChangeSameProps(*props, ChangeDefaultProps(entity))) {
      std::vector<BYTE> bytes;
      ChangePutU32(bytes, props->dwFlags);
      ChangePutU32(bytes, props->dwValue);
      ChangePutF32(bytes, props->fHeightOffset);
      for (float value : props->afDieResources) ChangePutF32(bytes, value);
      ChangePutF32(bytes, props->fResourceAmount);
      ar.WriteChunk(kPropertyEditorProps, bytes.data(), kPropertyEditorPropsSize);
    }
  }
  // The area box is written whenever the entity has one, even without all, since it has no type
  // default to fall back on.
  if (const CEntityAreaBox* box = g_pEditorWorld != nullptr ? g_pEditorWorld->GetAreaBox(entity) : nullptr) {
    std::vector<BYTE> bytes;
    for (float value : {box->fpCenter.x, box->fpCenter.y, box->fpCenter.z, box->fAngle, box->fLength, box->fSlope})
      ChangePutF32(bytes, value);
    bytes.push_back(box->ucKind);
    bytes.push_back(box->ucStyle);
    ar.WriteChunk(kPropertyAreaBox, bytes.data(), kPropertyAreaBoxSize);
  }
  ar.EndBlock();
  ar.Close();
}

// The entity with the record's unique number in the current world: the
// recorded slot when it still holds that number, else the table searched.
SEntity* ChangeFindEntity(const EntityId& id) {
  // Unique number 0 stands for no entity, so a record with a cleared id must not reach the search.
  if (g_pEditorWorld == nullptr || id.uqId == 0) return nullptr;
  SEntity* atSlot = g_pEditorWorld->GetAt(id.wId);
  if (atSlot != nullptr && atSlot->Id.uqId == id.uqId) return atSlot;
  return g_pEditorWorld->FindById(id.uqId);
}

void ChangeMissing(const SEntityChange& record) {
  // The record itself stays as it was, so the next replay tries the same change again.
  ++g_iChangeMisses;
  XxxLog("Undo: no entity with the unique number %u for a change of kind %d; the change is left out\n",
         static_cast<unsigned>(record.id.uqId), static_cast<int>(record.kind));
}

// Writes the type's ground shape at a position the entity need not have reached yet, using its
// present facing. The world must exist, which callers know once ChangeFindEntity has returned an
// entity.
void ChangeApplyShape(SEntity* entity, float x, float y, float z) {
  CMap* map = ChangeGridMap(g_pEditorWorld->GetEntityGrid(entity));
  const STerrainShape* shape = TerrainShapeOfType(entity->pType);
  if (map != nullptr && shape != nullptr)
    shape->Apply(*map, static_cast<LONG>(x), static_cast<LONG>(y), entity->Dir, z);
}

// Kind 0: the entity goes; the record keeps what makes it again.
bool ReplayCreated(SEntityChange& record) {
  SEntity* entity = ChangeFindEntity(record.id);
  if (entity == nullptr) return false;
  // The shape is cleared while the entity still has its cell, facing and type, which are what
  // locate the shape on the map.
  EditorDetachEntity(entity, nullptr);
  record.typeIndex = entity->wTypeIndex;
  record.variant = g_pEditorWorld->GetEntityVariant(entity);
  record.owner = entity->Owner;
  record.position = entity->fpPos;
  record.facing = entity->Dir;
  record.grid = g_pEditorWorld->GetEntityGrid(entity);
  // The record may still hold the stream from an earlier deletion that was replayed. It is freed
  // here, before the pointer is overwritten, or it would leak.
  record.ReleaseStream();
  // Everything needed to make the entity again must be read before RemoveEntity, after which the
  // pointer may no longer be used.
  record.stream = SaveEntityProperties(entity, false);
  g_pEditorWorld->RemoveEntity(entity);
  record.kind = kEntityChangeDeleted;
  return true;
}

// Kind 1: the entity again, with its unique number.
bool ReplayDeleted(SEntityChange& record) {
  const float z = record.position.z;
  // The recorded height is passed as the override so that the entity returns to exactly that z and
  // not to a base height worked out from the present ground. The old unique number and slot go
  // along so that other references still match.
  SEntity* entity = EditorCreateEntity(record.grid, record.typeIndex, record.position.x, record.position.y, z, true,
                                       record.facing, record.owner, record.variant, record.id.uqId, &z, record.id.wId);
  if (entity == nullptr) return false;
  // The slot can differ from the recorded one when the old slot was taken meanwhile, so the whole
  // id is read back from the new entity.
  record.id = entity->Id;
  record.typeIndex = 0;
  // The stream stays in the record after this. ReplayCreated or ReleaseEntityChanges frees it
  // later.
  record.RestoreProperties(entity);
  EditorFinishEntity(entity);
  record.kind = kEntityChangeCreated;
  return true;
}

bool ReplayMoved(SEntityChange& record) {
  SEntity* entity = ChangeFindEntity(record.id);
  if (entity == nullptr) return false;
  // Taken before the move, because it becomes the record's position and so the target of the next
  // replay.
  const Vec3 before = entity->fpPos;
  EditorDetachEntity(entity, nullptr);
  // The old shape must be gone before the new one is written: where the two overlap, clearing
  // afterwards would also wipe part of the new shape.
  ChangeApplyShape(entity, record.position.x, record.position.y, record.position.z);
  EditorMoveEntity(entity, record.position.x, record.position.y, record.position.z);
  EditorFinishEntity(entity);
  record.position = before;
  return true;
}

bool ReplayProperties(SEntityChange& record) {
  SEntity* entity = ChangeFindEntity(record.id);
  if (entity == nullptr) return false;
  // The present properties are saved before the recorded ones overwrite them. The two streams
  // change places only at the end, since the restore still reads the old one.
  CMemoryStream* now = SaveEntityProperties(entity, false);
  record.RestoreProperties(entity);
  if (entity->pType != nullptr) {
    entity->fMaxHp = entity->pType->fP.MaxHp;
    entity->fMaxMana = entity->pType->fP.MaxMana;
    // The maxima are taken from the type again, and restored values are cut to them: 120 hit
    // points under a maximum of 100 become 100.
    if (entity->fHp > entity->fMaxHp) entity->fHp = entity->fMaxHp;
    if (entity->fMana > entity->fMaxMana) entity->fMana = entity->fMaxMana;
  }
  g_pEditorWorld->SetEntityPosition(entity, entity->fpPos);
  record.ReleaseStream();
  record.stream = now;
  return true;
}

bool ReplayFacing(SEntityChange& record) {
  SEntity* entity = ChangeFindEntity(record.id);
  if (entity == nullptr) return false;
  const float now = entity->Dir;
  g_pEditorWorld->SetEntityFacing(entity, record.facing);
  record.facing = now;
  return true;
}

bool ReplayType(SEntityChange& record) {
  SEntity* entity = ChangeFindEntity(record.id);
  if (entity == nullptr) return false;
  const WORD now = entity->wTypeIndex;
  // When the world refuses the type, the record keeps its index and the replay counts as a miss.
  if (!g_pEditorWorld->SetEntityType(entity, record.typeIndex)) return false;
  record.typeIndex = now;
  return true;
}

}  // namespace

// Kind, type, variant, owner, facing and grid keep their old values, so each setter must fill the
// ones its own replay reads.
void SEntityChange::Clear() {
  id = EntityId();
  position = Vec3{};
  stream = nullptr;
}

// No type, position or properties are taken here: ReplayCreated reads them when the creation is
// undone, so edits made in between are kept too.
void SEntityChange::SetCreated(const SEntity* entity) {
  Clear();
  kind = kEntityChangeCreated;
  id = entity->Id;
  owner = entity->Owner;
  grid = g_pEditorWorld != nullptr ? g_pEditorWorld->GetEntityGrid(entity) : nullptr;
}

// Must run while the entity is still in the world, since its grid, variant, child links and area
// box are looked up there.
void SEntityChange::SetDeleted(const SEntity* entity) {
  Clear();
  kind = kEntityChangeDeleted;
  id = entity->Id;
  typeIndex = entity->wTypeIndex;
  variant = g_pEditorWorld != nullptr ? g_pEditorWorld->GetEntityVariant(entity) : 0;
  owner = entity->Owner;
  position = entity->fpPos;
  facing = entity->Dir;
  grid = g_pEditorWorld != nullptr ? g_pEditorWorld->GetEntityGrid(entity) : nullptr;
  stream = SaveEntityProperties(entity, false);
}

void SEntityChange::SetSnapshot(const SEntity* entity) {
  // Clear is not called here because it would drop the pointer to the stream that is to be reused.
  CMemoryStream* kept = stream;
  kind = kEntityChangeDeleted;
  id = entity->Id;
  typeIndex = entity->wTypeIndex;
  variant = g_pEditorWorld != nullptr ? g_pEditorWorld->GetEntityVariant(entity) : 0;
  owner = entity->Owner;
  position = entity->fpPos;
  facing = entity->Dir;
  grid = g_pEditorWorld != nullptr ? g_pEditorWorld->GetEntityGrid(entity) : nullptr;
  if (kept == nullptr) {
    stream = SaveEntityProperties(entity, true);
    return;
  }
  kept->OpenWrite(kPropertyStreamSize, kPropertyStreamGrowth);
  ChangeWriteProperties(entity, true, kept);
  stream = kept;
}

// Call it before the move: the position stored is the one the replay goes back to.
void SEntityChange::SetMoved(const SEntity* entity) {
  Clear();
  kind = kEntityChangeMoved;
  id = entity->Id;
  position = entity->fpPos;
  facing = entity->Dir;
}

void SEntityChange::SetProperties(const SEntity* entity, CMemoryStream* properties) {
  Clear();
  kind = kEntityChangeProperties;
  id = entity->Id;
  position = entity->fpPos;
  facing = entity->Dir;
  stream = properties;
}

// Call it before the properties are edited, since it saves them as they are now.
void SEntityChange::SetPropertiesNow(const SEntity* entity) {
  SetProperties(entity, SaveEntityProperties(entity, false));
}

// The earlier facing is passed in, so this can be called after the entity has turned.
void SEntityChange::SetFacing(const SEntity* entity, float earlier) {
  Clear();
  kind = kEntityChangeFacing;
  id = entity->Id;
  facing = earlier;
}

void SEntityChange::SetType(const SEntity* entity) {
  Clear();
  kind = kEntityChangeType;
  id = entity->Id;
  typeIndex = entity->wTypeIndex;
}

void SEntityChange::SetEnd() {
  kind = kEntityChangeEnd;
  stream = nullptr;
}

void SEntityChange::ReleaseStream() {
  delete stream;
  stream = nullptr;
}

void SEntityChange::RestoreProperties(SEntity* entity) const {
  if (stream != nullptr) LoadEntityProperties(entity, stream);
}

// Kind, grid, slot and the id's own kind are not part of the packed form. Whoever reads a record
// back has to supply them. The property length sits at offset 27 and the property bytes follow at
// 31.
void SEntityChange::Write(SEntityChangeBuffer& buffer) const {
  std::vector<BYTE>& out = buffer.bytes;
  ChangePutU16(out, typeIndex);
  ChangePutU32(out, static_cast<DWORD>(variant));
  out.push_back(owner);
  ChangePutU32(out, id.uqId);
  ChangePutF32(out, position.x);
  ChangePutF32(out, position.y);
  ChangePutF32(out, position.z);
  ChangePutF32(out, facing);
  const DWORD n = stream != nullptr ? static_cast<DWORD>(stream->GetSize()) : 0;
  ChangePutU32(out, n);
  if (n != 0) out.insert(out.end(), stream->GetBuffer(), stream->GetBuffer() + n);
}

DWORD SEntityChange::Read(SEntityChangeBuffer& buffer) {
  const std::size_t size = buffer.bytes.size();
  // The cursor is tested against the size first, because the unsigned subtraction would otherwise
  // wrap to a huge number and pass.
  if (buffer.cursor > size || size - buffer.cursor < kEntityChangeWrittenSize) return XXX_E_BADFORMAT;
  const BYTE* p = buffer.bytes.data() + buffer.cursor;
  const DWORD n = ChangeGetU32(p + kEntityChangeWrittenSize - 4);
  // The length is checked against what is left and not added to the cursor, so it cannot overflow.
  // With 40 bytes left and 31 fixed, n may be 9 but not 10. The second limit keeps the cast to int
  // below from turning negative. No field is changed before both checks pass.
  if (n > size - buffer.cursor - kEntityChangeWrittenSize || n > 0x7FFFFFFFu) return XXX_E_BADFORMAT;
  typeIndex = static_cast<WORD>(p[0] | p[1] << 8);
  variant = static_cast<std::int32_t>(ChangeGetU32(p + 2));
  owner = p[6];
  id.uqId = ChangeGetU32(p + 7);
  position = {ChangeGetF32(p + 11), ChangeGetF32(p + 15), ChangeGetF32(p + 19)};
  facing = ChangeGetF32(p + 23);
  if (stream == nullptr) stream = new CMemoryStream();
  stream->OpenWrite(kPropertyStreamSize, kPropertyStreamGrowth);
  if (n != 0) stream->Write(p + kEntityChangeWrittenSize, static_cast<int>(n));
  // Back to the start, since writing left the position at the end.
  stream->Seek(0, STREAM_SEEK_SET);
  buffer.cursor += kEntityChangeWrittenSize + n;
  return XXX_OK;
}

SEntityChange* InitEntityChangeBlock(void* block, std::int32_t count) {
  if (block == nullptr) return nullptr;
  SEntityChange* records = static_cast<SEntityChange*>(block);
  // Runs to count inclusive, so the block needs room for count + 1 records: 3 changes build 4.
  // Each starts as an end record, so a list filled only in part still stops after its last filled
  // record.
  for (std::int32_t i = 0; i <= count; ++i) new (&records[i]) SEntityChange();
  return records;
}

// Records run from first to last in both directions, undo and redo. A failed record does not stop
// the ones after it.
int ReplayEntityChanges(SEntityChange* records) {
  if (records == nullptr || g_pEditorWorld == nullptr) return 0;
  int replayed = 0;
  for (SEntityChange* record = records; record->kind != kEntityChangeEnd; ++record) {
    bool done = false;
    switch (record->kind) {
      case kEntityChangeCreated: done = ReplayCreated(*record); break;
      case kEntityChangeDeleted: done = ReplayDeleted(*record); break;
      case kEntityChangeMoved: done = ReplayMoved(*record); break;
      case kEntityChangeProperties: done = ReplayProperties(*record); break;
      case kEntityChangeFacing: done = ReplayFacing(*record); break;
      case kEntityChangeType: done = ReplayType(*record); break;
      default: return replayed;  // no record of ours: the list ends here
    }
    if (done)
      ++replayed;
    else
      ChangeMissing(*record);
  }
  return replayed;
}

bool ApplyEntityChanges(CEditorView* view, void* block, std::int32_t /*value*/, int mode) {
  if (block != nullptr) ReplayEntityChanges(static_cast<SEntityChange*>(block));
  // The replay has already run by now in every mode. Only the refreshing of the view waits for an
  // end mode.
  if (!IsEndMode(mode) || view == nullptr) return true;
  if (IsCancelMode(mode))
    view->RefreshCursorCell();
  else if (view->GetDocument() != nullptr)
    view->GetDocument()->RedrawViews(true);
  return true;
}

void ReleaseEntityChanges(void* block) {
  if (block == nullptr) return;
  for (SEntityChange* record = static_cast<SEntityChange*>(block); record->kind != kEntityChangeEnd; ++record) {
    // An unknown kind means the memory holds no valid record, so the walk stops before a
    // meaningless pointer is deleted.
    if (record->kind < kEntityChangeCreated || record->kind > kEntityChangeEnd) break;
    // Sets the pointer to null as well, so a second call finds nothing to delete. The block's own
    // memory is left to the caller.
    record->ReleaseStream();
  }
}

int GetEntityChangeMisses() { return g_iChangeMisses; }

DimensionGrid* EditorMapGrid(CMap* map, bool make) {
  if (map == nullptr || g_pEditorWorld == nullptr) return nullptr;
  if (map->m_eidOwn.uqId != 0) {
    SEntity* own = g_pEditorWorld->GetAt(map->m_eidOwn.wId);
    // A slot can have been given to another entity since, so the unique number has to match before
    // its grid is used.
    if (own != nullptr && own->Id.uqId == map->m_eidOwn.uqId)
      if (DimensionGrid* grid = g_pEditorWorld->GetDimensionGrid(own)) return grid;
  }
  if (!make) return nullptr;
  SEntity* made = g_pEditorWorld->CreateMapDimension(map, true);
  return made != nullptr ? g_pEditorWorld->GetDimensionGrid(made) : nullptr;
}

// Works in three steps: look up the owner's type, write its ground shape, then ask the world for
// the entity, first in its old slot and then in any. The shape comes first because the height it
// returns is the height the entity stands at.
SEntity* EditorCreateEntity(DimensionGrid* grid, WORD typeIndex, float x, float y, float z, bool create, float facing,
                            BYTE owner, std::int32_t variant, DWORD unique, const float* heightOverride, WORD slot) {
  if (g_pEditorWorld == nullptr) return nullptr;
  const SEntityType* type = ChangeOwnersType(owner, typeIndex);
  const CellPos cell = Vec3{x, y, 0.0f}.ToCell();
  if (heightOverride != nullptr) z = *heightOverride;
  CMap* map = ChangeGridMap(grid);
  if (const STerrainShape* shape = TerrainShapeOfType(type); shape != nullptr && map != nullptr) {
    z = heightOverride != nullptr ? *heightOverride : shape->BaseHeight(*map, cell.x, cell.y);
    z = shape->Apply(*map, cell.x, cell.y, facing, z);
  }
  // Tested only after the shape is written, which is how a call without create shapes the ground
  // and makes nothing.
  if (!create || type == nullptr || grid == nullptr) return nullptr;
  // Changed after the type lookup, so the type still comes from the table of the owner that was
  // passed in.
  if ((type->dwFlags & kTypeFlagNeutralObject) != 0) owner = kEditorNeutralOwner;
  SEntity* made = nullptr;
  const Vec3 position{x, y, z};
  SEditorCreationRecord record;
  record.grid = grid;
  record.cell = cell;
  record.typeIndex = typeIndex;
  record.owner = owner;
  record.worldPos = &position;
  record.out = &made;
  record.facing = facing;
  record.variant = static_cast<BYTE>(variant);
  // Two entities with one unique number would make every lookup by number ambiguous, so a number
  // in use is refused.
  if (unique != 0 && g_pEditorWorld->FindById(unique) != nullptr) return nullptr;
  // The slot it had, when still free, so that a kept id names it again.
  if (unique != 0 && slot >= kEditorFirstSlot && slot <= kEditorLastSlot && g_pEditorWorld->GetAt(slot) == nullptr) {
    g_pEditorWorld->SetPendingId({0, slot, unique});
    const bool madeThere = g_pEditorWorld->CreateEntityFromRecord(record);
    // Cleared whether or not the creation worked, or the next entity made would be offered this
    // slot and number.
    g_pEditorWorld->SetPendingId(SEditorPendingId());
    if (madeThere) return made;
  }
  // The second attempt asks for the unique number only and leaves the slot to the world.
  record.uqId = unique;
  if (!g_pEditorWorld->CreateEntityFromRecord(record)) return nullptr;
  return made;
}

void EditorFinishEntity(SEntity* /*entity*/) {
  // The ground shape is written when the entity is made or moved; nothing
  // else of an editor entity follows it on the ground yet.
}

// Uses the entity's own cell and facing, so it has to run before either changes. Types without a
// ground shape are left alone.
void EditorDetachEntity(SEntity* entity, std::vector<SEntity*>* /*list*/) {
  if (entity == nullptr || g_pEditorWorld == nullptr) return;
  CMap* map = ChangeGridMap(g_pEditorWorld->GetEntityGrid(entity));
  const STerrainShape* shape = TerrainShapeOfType(entity->pType);
  if (map != nullptr && shape != nullptr) shape->Remove(*map, entity->spPos.x, entity->spPos.y, entity->Dir);
}

bool EditorMoveEntity(SEntity* entity, float x, float y, float z) {
  if (entity == nullptr || g_pEditorWorld == nullptr) return false;
  return g_pEditorWorld->SetEntityPosition(entity, Vec3{x, y, z});
}

// The caller owns the new stream and has to delete it or hand it to a record.
CMemoryStream* SaveEntityProperties(const SEntity* entity, bool all) {
  CMemoryStream* stream = ChangeNewStream();
  ChangeWriteProperties(entity, all, stream);
  return stream;
}

// Reads the whole block into local values first and touches the entity only after the last chunk,
// so a block that fails halfway changes nothing.
bool LoadEntityProperties(SEntity* entity, CMemoryStream* stream) {
  if (entity == nullptr || stream == nullptr) return false;
  const SEntityType* type = entity->pType;
  BYTE owner = entity->Owner;
  float facing = entity->Dir;
  // Values left out of the stream mean the type's default, so reading starts from those. Owner and
  // facing start from the entity because the writer always stores them.
  float hp = type != nullptr ? type->fP.Hp : entity->fHp;
  float mana = type != nullptr ? type->fP.Mana : entity->fMana;
  CXxxString name = type != nullptr ? type->szName : entity->strName;
  signed char colour = -1;
  SEntityEditorProps* props = ChangeEditorProps(entity);
  SEntityEditorProps editorProps = ChangeDefaultProps(entity);
  // The child links are emptied first: a block without them leaves none.
  std::vector<EntityId> links;
  CEntityAreaBox area;
  bool hasArea = false;
  CMemoryStream reader;
  // A separate reader over the same bytes leaves the stream's own position alone, so one record
  // can be restored again and again.
  reader.OpenRead(stream->GetBuffer(), stream->GetSize());
  try {
    CChunkArchive ar(&reader);
    if (ar.ReadHeader()) return false;
    DWORD size = 0;
    if (ar.ReadChunkHeader(&size) != kPropertyBlock || !ar.PendingIsBlock()) return false;
    for (DWORD id = ar.ReadChunkHeader(&size); id != 0; id = ar.ReadChunkHeader(&size)) {
      switch (id) {
        case kPropertyOwner: ar.ReadDataTo(&owner, 1); break;
        case kPropertyFacing: ar.ReadDataTo(&facing, sizeof facing); break;
        case kPropertyHp: ar.ReadDataTo(&hp, sizeof hp); break;
        case kPropertyMana: ar.ReadDataTo(&mana, sizeof mana); break;
        case kPropertyName: ar.ReadString(name); break;
        case kPropertyChildren: {
          // A size of 20 fails here, as 20 % 8 leaves 4. An oversized list is refused before
          // memory is taken for it.
          if (size % kChildLinkSize != 0 || size / kChildLinkSize > kMostChildLinks) return false;
          std::vector<BYTE> bytes(size);
          if (size != 0) ar.ReadDataTo(bytes.data(), size);
          for (DWORD at = 0; at < size; at += kChildLinkSize) {
            EntityId link;
            link.kind = static_cast<decltype(link.kind)>(bytes[at]);
            link.wId = static_cast<WORD>(bytes[at + 2] | bytes[at + 3] << 8);
            link.uqId = ChangeGetU32(&bytes[at + 4]);
            links.push_back(link);
          }
          break;
        }
        case kPropertyAreaBox: {
          // A chunk of another size is skipped and not treated as damage. The entity then keeps
          // the area box it has.
          if (ar.GetPendingSize() != kPropertyAreaBoxSize) {
            ar.SkipChunk();
            break;
          }
          BYTE bytes[kPropertyAreaBoxSize];
          ar.ReadDataTo(bytes, kPropertyAreaBoxSize);
          float values[6];
          for (int i = 0; i < 6; ++i) values[i] = ChangeGetF32(&bytes[i * 4]);
          area.fpCenter = Vec3{values[0], values[1], values[2]};
          area.fAngle = values[3];
          area.fLength = values[4];
          area.fSlope = values[5];
          area.ucKind = bytes[24];
          area.ucStyle = bytes[25];
          hasArea = true;
          break;
        }
        case kPropertyColour: ar.ReadDataTo(&colour, 1); break;
        case kPropertyEditorProps: {
          if (ar.GetPendingSize() != kPropertyEditorPropsSize) {
            ar.SkipChunk();
            break;
          }
          BYTE bytes[kPropertyEditorPropsSize];
          ar.ReadDataTo(bytes, kPropertyEditorPropsSize);
          editorProps.dwFlags = ChangeGetU32(&bytes[0]);
          editorProps.dwValue = ChangeGetU32(&bytes[4]);
          editorProps.fHeightOffset = ChangeGetF32(&bytes[8]);
          for (int i = 0; i < kDieResourceCount; ++i) editorProps.afDieResources[i] = ChangeGetF32(&bytes[12 + 4 * i]);
          editorProps.fResourceAmount = ChangeGetF32(&bytes[12 + 4 * kDieResourceCount]);
          break;
        }
        // Unknown ids are passed over, so a block with further properties still loads.
        default: ar.SkipChunk(); break;
      }
    }
  } catch (const CXxxException&) {
    return false;
  }
  // A new owner takes its own table's record of the type.
  const bool ownerChanged = entity->Owner != owner;
  entity->Owner = owner;
  // Setting the same index again is not idle: the lookup now goes through the new owner's table.
  // It comes before hit points, mana and name are assigned, so the values from the stream are the
  // ones that remain.
  if (ownerChanged && g_pEditorWorld != nullptr) g_pEditorWorld->SetEntityType(entity, entity->wTypeIndex);
  entity->cColorIndex = colour;
  if (props != nullptr) *props = editorProps;
  entity->fHp = hp;
  entity->fMana = mana;
  entity->strName = name;
  if (g_pEditorWorld != nullptr) g_pEditorWorld->SetChildLinks(entity, links);
  if (hasArea && g_pEditorWorld != nullptr) {
    // A piece switched between a wall and a gate since takes the type of
    // the kind it comes back to.
    const CEntityAreaBox* now = g_pEditorWorld->GetAreaBox(entity);
    // Worked out before SetAreaBox replaces the box it compares with. A gate turning into a wall
    // counts, but a change between two kinds that are both not gates keeps the type.
    const bool switched = now != nullptr && now->ucKind != area.ucKind &&
                          (now->ucKind == kEntityAreaGate || area.ucKind == kEntityAreaGate);
    area.pWorld = static_cast<SWorld*>(entity->pWorldPlace);
    g_pEditorWorld->SetAreaBox(entity, area);
    if (switched) {
      CEntityArea piece;
      piece.style = area.ucStyle;
      piece.kind = area.ucKind;
      piece.length = area.fLength;
      const WORD index = GetEntityTypeIndexByUniqueId(piece.GetTypeId());
      // Index 0 means no such type was found, and the entity keeps the one it has.
      if (index != 0) g_pEditorWorld->SetEntityType(entity, index);
    }
  }
  // Turned last, through the world and not by writing Dir directly, and only when the facing
  // really differs.
  if (entity->Dir != facing && g_pEditorWorld != nullptr) g_pEditorWorld->SetEntityFacing(entity, facing);
  return true;
}

bool CanPlaceEntityType(DimensionGrid* grid, WORD typeIndex, const CellPos& cell, BYTE owner, float /*facing*/,
                        float* height) {
  if (g_pEditorWorld == nullptr || grid == nullptr) return false;
  const SEntityType* type = ChangeOwnersType(owner, typeIndex);
  if (type == nullptr) return false;
  // The height is filled in even when the placement is then refused, so a caller can show the
  // entity at a cell it may not take. Off the grid, or without cell summaries, the ground counts
  // as 0: a flyer with a flying height of 3 gets 3.
  if (height != nullptr) {
    CMap* map = grid->GetMap();
    float ground = 0.0f;
    if (map != nullptr && map->m_pCellSummaries != nullptr && grid->IsOnGrid(cell.x, cell.y))
      ground = PlacementHeightUnderShape(*map, cell, {CellPos{}});
    if (type->cTerrainIndex == kEditorAirLayer) ground += type->fFlyHeight;
    *height = ground;
  }
  // g_bForcePlace lifts only the type conflict check. CanPlace must agree in either case.
  return g_pEditorWorld->CanPlace(grid, cell, typeIndex, owner, nullptr) &&
         (g_bForcePlace || g_pEditorWorld->CheckTypeConflicts(grid, cell, typeIndex, owner, nullptr));
}

// The tests run from the most general exclusion to the finest category, and the first match
// decides. A 0 may also come from a category whose value was left at 0, so callers give every
// category they want a value other than 0.
int SelectByEntityCategory(const SEntity* entity, bool useEditFilter, const SEntityCategoryValues& values) {
  if (entity == nullptr || entity->pType == nullptr) return 0;
  const signed char kind = entity->Id.kind;
  if (kind < 1 || kind > 4) return 0;
  const SEntityType* type = entity->pType;
  const bool marker = (type->dwFlags & kTypeFlagMarker) != 0;
  // Flags 0x4000 alone exclude the type, while 0x804000 passes because the marker flag is set too.
  if ((type->dwFlags & kTypeFlagNotEdited) != 0 && !marker) return 0;
  if (useEditFilter && IsEntityInDrawMode(entity, kDrawNone)) return 0;
  if (kind == 1) return type->cTerrainIndex == kEditorAirLayer ? values.airUnit : values.groundUnit;
  if (kind == 2) return values.building;
  // Markers are settled before the ambient sound flag is looked at, so a marker that also has that
  // flag counts as a marker. Flags 0x840000 give markerCliffPiece.
  if (marker) return (type->dwFlags & kTypeFlagCliffPiece) != 0 ? values.markerCliffPiece : values.marker;
  return (type->dwFlags2 & kTypeFlag2AmbientSound) != 0 ? values.ambientSound : values.object;
}
