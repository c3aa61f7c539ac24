// The unit clipboard: placed entities travel through the editor's clipboard
// as a block of kind 1, count records of 40 bytes followed by the property
// bytes, the property block of each entity (written with every value) back
// to back. A record, little-endian and packed:
//   0  u16 type index (rewritten on paste from the unique id)
//   2  u16 unused
//   4  u32 type unique id
//   8  3 x f32 position x, y, z
//   20 u8  owner, 3 bytes unused
//   24 u32 visual variant
//   28 f32 facing
//   32 u32 offset of the property block within the property bytes
//   36 u32 length of the property block
// The block is outside data whoever wrote it: the reader checks it all
// before anything is made (ReadUnitClipboardBlock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class DimensionGrid;
struct SEntity;
struct SEntityChange;

inline constexpr std::size_t kUnitClipRecordSize = 40;
// The largest coordinate a record may carry (any map fits well inside).
inline constexpr float kUnitClipCoordinateLimit = 8192.0f;

struct SUnitClipRecord {
  WORD typeIndex = 0;
  DWORD typeUniqueId = 0;
  Vec3 position{};
  BYTE owner = 0;
  std::int32_t variant = 0;
  float facing = 0.0f;
  DWORD offset = 0;
  DWORD length = 0;
};

void PackUnitClipRecord(const SUnitClipRecord& record, BYTE* out);
SUnitClipRecord UnpackUnitClipRecord(const BYTE* in);

// The record of the entity; its property block (every value) appended to
// the property bytes, the record's offset its start.
void WriteUnitClipboardRecord(SUnitClipRecord* record, const SEntity* entity, std::vector<BYTE>* properties);

// Reads a kind 1 block of count records: count x 40 bytes must fit, every
// record's offset + length must lie within the property bytes behind them,
// its owner must be a player slot and its position and facing finite and
// inside the coordinate limit. A record whose type unique id the game data
// lack (or whose owner's table lacks) is dropped; the others are kept with
// their type index rewritten, and the property bytes copied whole so that
// their offsets stay valid. XXX_E_BADFORMAT (kept and properties emptied)
// when any check fails, else XXX_OK.
DWORD ReadUnitClipboardBlock(const BYTE* data, std::size_t size, std::uint32_t count,
                             std::vector<SUnitClipRecord>* kept, std::vector<BYTE>* properties);

// Where each record moved by (dx, dy) squares would stand (at the height of
// the ground under it); false when any of them may not stand there.
bool ClipRecordsFit(DimensionGrid* grid, const std::vector<SUnitClipRecord>& records, float dx, float dy,
                    std::vector<Vec3>* places);
// Makes the records' entities at the places with their property blocks
// (from the property bytes), each recorded as created when changes are
// given; the number made.
int PlaceClipRecords(DimensionGrid* grid, const std::vector<SUnitClipRecord>& records,
                     const std::vector<BYTE>& properties, const std::vector<Vec3>& places, SEntityChange* changes);
