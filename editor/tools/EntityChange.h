// Entity change records: every edit that makes, removes, moves, turns or
// re-configures placed entities keeps a list of these in one undo block,
// ended by a record of kind kEntityChangeEnd. ApplyEntityChanges replays a
// list for undo, redo and cancel alike: each record does the inverse of what
// it describes and is rewritten into the inverse of that, so the next
// replay undoes the replay. Entities are found by their unique number only,
// and one made again by a replay takes its old unique number back, so that
// triggers and parents that name it still find it.
//
// Also here: the editor's entity primitives that the tools and the replay
// share (making an entity with its ground shape, finishing it, detaching its
// ground shape before it moves or goes, moving it, saving and restoring its
// properties) and the category rule of the entity tools.
//
// In an undo block the records are this struct (sizeof each, built in
// place); where a record leaves the editor's memory it takes its packed
// little-endian form (Write/Read):
//   u16 type index, u32 visual variant, u8 owner, u32 unique number,
//   3 x f32 position, f32 facing, u32 n, n bytes of the property stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CEditorView;
class CEditorWorld;
class CMemoryStream;
class DimensionGrid;
struct SEntity;
struct SEntityType;

// Record kinds and what a replay does with them.
inline constexpr signed char kEntityChangeCreated = 0;     // removes it: becomes kDeleted
inline constexpr signed char kEntityChangeDeleted = 1;     // makes it again: becomes kCreated
inline constexpr signed char kEntityChangeMoved = 2;       // moves it back
inline constexpr signed char kEntityChangeProperties = 3;  // swaps its properties
inline constexpr signed char kEntityChangeFacing = 4;      // swaps its facing
inline constexpr signed char kEntityChangeType = 5;        // swaps its type
inline constexpr signed char kEntityChangeEnd = 6;

// The packed form without its property bytes.
inline constexpr std::size_t kEntityChangeWrittenSize = 2 + 4 + 1 + 4 + 12 + 4 + 4;
static_assert(kEntityChangeWrittenSize == 31, "the packed record's fixed part");

// The flags of the category rule.
inline constexpr DWORD kTypeFlagNotEdited = 0x4000;
inline constexpr DWORD kTypeFlagCliffPiece = 0x40000;
inline constexpr DWORD kTypeFlagNeutralObject = 0x400000;
inline constexpr DWORD kTypeFlagMarker = 0x800000;
inline constexpr DWORD kTypeFlag2AmbientSound = 0x400;
inline constexpr DWORD kTypeFlagTurnable = 0x100000;

// A growable byte buffer with a read cursor.
struct SEntityChangeBuffer {
  std::vector<BYTE> bytes;
  std::size_t cursor = 0;
};

struct SEntityChange {
  WORD typeIndex = 0;
  std::int32_t variant = 0;
  BYTE owner = 0;
  EntityId id;
  Vec3 position{};
  float facing = 0.0f;
  // The entity's saved properties (owned), or null.
  CMemoryStream* stream = nullptr;
  signed char kind = kEntityChangeEnd;
  // The grid the entity stands on (an entity made again goes back there).
  DimensionGrid* grid = nullptr;

  // Id, position and stream cleared (the stream is not freed).
  void Clear();
  void SetCreated(const SEntity* entity);
  // Type, variant, owner, position, facing and a new stream of the
  // entity's overridden properties.
  void SetDeleted(const SEntity* entity);
  // As SetDeleted, with every property value, reusing the record's stream.
  void SetSnapshot(const SEntity* entity);
  void SetMoved(const SEntity* entity);
  // Takes over the stream.
  void SetProperties(const SEntity* entity, CMemoryStream* properties);
  void SetPropertiesNow(const SEntity* entity);
  // The facing it had before.
  void SetFacing(const SEntity* entity, float earlier);
  void SetType(const SEntity* entity);
  void SetEnd();
  void ReleaseStream();
  // The record's stream restored into the entity (nothing without one).
  void RestoreProperties(SEntity* entity) const;

  // Appends the packed form.
  void Write(SEntityChangeBuffer& buffer) const;
  // Reads the packed form at the cursor: XXX_OK, or XXX_E_BADFORMAT with
  // the record and the cursor left as they were when the bytes end before
  // the record does. The stream is made when there is none, filled and
  // rewound.
  DWORD Read(SEntityChangeBuffer& buffer);
};
static_assert(std::is_trivially_copyable<SEntityChange>::value, "undo blocks are copied byte for byte");

// The size of a block of count records and the end record.
inline constexpr std::int32_t EntityChangeBlockSize(std::int32_t count) {
  return static_cast<std::int32_t>((count + 1) * sizeof(SEntityChange));
}
// Records made in the block's memory (each an end record).
SEntityChange* InitEntityChangeBlock(void* block, std::int32_t count);

// Replays the records up to the end record: each inverts itself. A record
// whose entity is not found is skipped (and logged). The number replayed.
int ReplayEntityChanges(SEntityChange* records);
// The undo replay of the entity tools: the block's records; at the end of
// an undo or redo the document's views redrawn, at the end of a cancel the
// view's cursor cell picked again. True.
bool ApplyEntityChanges(CEditorView* view, void* block, std::int32_t value, int mode);
// Frees the stream of every record up to the end record.
void ReleaseEntityChanges(void* block);
// The number of records skipped because their entity was gone.
int GetEntityChangeMisses();

// The grid of the map's own dimension; with make, made when the map has
// none yet (a new scenario's map gets one when something first stands on
// it). Null without a map or world.
class CMap;
DimensionGrid* EditorMapGrid(CMap* map, bool make);

// The entity primitives.
//
// Makes an entity of the owner's type at the position on the grid: a type
// with a ground shape stands at the override height when one is given,
// else at the shape's base height, and the shape is written first; without
// create only the shape is written (null). A neutral object goes to the
// neutral owner. The unique number is the one to take (0: a new one). Null
// when the world refuses (the footprint leaves the margin, no free slot, the
// unique number taken). An entity made again asks for its old slot, which
// it gets when the slot is still free.
SEntity* EditorCreateEntity(DimensionGrid* grid, WORD typeIndex, float x, float y, float z, bool create, float facing,
                            BYTE owner, std::int32_t variant, DWORD unique, const float* heightOverride,
                            WORD slot = 0);
// Once made or moved: the entity's ground effects put in place.
void EditorFinishEntity(SEntity* entity);
// Before it moves or goes: its ground shape cleared under it. Entities it
// brings along (none yet) are added to the list when one is given.
void EditorDetachEntity(SEntity* entity, std::vector<SEntity*>* list);
// The cell, the float position and the centre.
bool EditorMoveEntity(SEntity* entity, float x, float y, float z);
// A new stream with the entity's property block (every value with all,
// else those that differ from its type's).
CMemoryStream* SaveEntityProperties(const SEntity* entity, bool all);
// The stream's property block restored into the entity; false (the entity
// unchanged) for a damaged block.
bool LoadEntityProperties(SEntity* entity, CMemoryStream* stream);
// Whether the owner's type may stand at the cell (the world's placement
// check); the height it would stand at (flyers at their flying height
// above the ground).
bool CanPlaceEntityType(DimensionGrid* grid, WORD typeIndex, const CellPos& cell, BYTE owner, float facing,
                        float* height);

// The values of the category rule.
struct SEntityCategoryValues {
  int building = 0;
  int groundUnit = 0;
  int airUnit = 0;
  int object = 0;
  int markerCliffPiece = 0;
  int marker = 0;
  int ambientSound = 0;
};
// The value of the entity's category, 0 when it is excluded: kinds 1 to 4
// only; never a type with flag 0x4000 unless it has 0x800000 too; with the
// edit filter, never one the view does not draw.
int SelectByEntityCategory(const SEntity* entity, bool useEditFilter, const SEntityCategoryValues& values);
