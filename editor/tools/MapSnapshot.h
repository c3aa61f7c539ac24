// Whole-map snapshots: the edits that change large parts of a map at once
// (a paste, a mirror, a cliff level command) keep the map as it was before
// in one packed snapshot instead of a record per changed cell; undo and
// redo swap the map with it. A snapshot holds no addresses: textures name
// their terrain by id, cliff squares their levels by handle, entities are
// their serialised change records (sorted by unique number, so that the
// bytes do not depend on the slots the world hands out) and lights their
// 72 bytes with the selected byte cleared. Ramp pieces are left out (the
// cliff rebuild lays them again from the squares), and so are the map's
// dimension entities.
//
// The unpacked content, little-endian; one present byte per section, all
// seven always written, in this order:
//   Lights            u8 present; i32 n, n x 72-byte light records
//   TerrainTextures   u8 present; i32 vertex count, per vertex
//                     i32 c1, c1 x (u32 terrain id, f32 weight),
//                     i32 c2, c2 x (u32 terrain id, f32 weight)
//   CustomColors      u8 present; vertex count x (u32 colour, u8 intensity,
//                     u8 blend, 2 zero bytes)
//   RealTerrainHeights u8 present; vertex count x f32
//   CliffSquares      u8 present; i32 cell count, per cell u8 alternative
//                     look (0 or 1), u8 k, k x u32 level handle
//   Passability       u8 present; cell count bytes
//   Entities          u8 present; i32 n, n serialised entity change records
// The whole is deflated with the core's zlib packer at its default level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32/Win32Types.h"

class CMap;
struct MapLight;
struct STerrain;

// A growable byte buffer with a read position. Every read is checked: a
// read past the end fails and leaves the position where it was.
class CByteBuffer {
 public:
  explicit CByteBuffer(std::int32_t growthStep = 65536) : growthStep_(growthStep) {}
  CByteBuffer(const CByteBuffer&) = delete;
  CByteBuffer& operator=(const CByteBuffer&) = delete;

  // Nothing when the capacity holds n bytes already; else a block of n
  // bytes with the written bytes copied over.
  void Reserve(std::int32_t n);
  void SetGrowthStep(std::int32_t step) { growthStep_ = step; }
  // Appending beyond the capacity first reserves capacity + step + n.
  void Append(const void* bytes, std::int32_t n);
  void PutU8(BYTE v) { Append(&v, 1); }
  void PutU32(std::uint32_t v);
  void PutI32(std::int32_t v) { PutU32(static_cast<std::uint32_t>(v)); }
  void PutI64(std::int64_t v);
  void PutF32(float v);

  bool Read(void* out, std::int32_t n);
  bool GetU8(BYTE* v) { return Read(v, 1); }
  bool GetU32(std::uint32_t* v);
  bool GetI32(std::int32_t* v);
  bool GetI64(std::int64_t* v);
  bool GetF32(float* v);
  // Moves the read position on by n bytes; false past the end.
  bool Skip(std::int32_t n);

  // The content deflated (Pack) or inflated again (Unpack); false, the
  // buffer as it was, when zlib fails or the packed bytes are damaged.
  bool Pack();
  bool Unpack();

  void Clear();
  void Rewind() { readPosition_ = 0; }
  const BYTE* Data() const { return data_.get(); }
  std::int32_t Size() const { return size_; }
  std::int32_t Capacity() const { return capacity_; }
  std::int32_t GrowthStep() const { return growthStep_; }
  std::int32_t ReadPosition() const { return readPosition_; }
  std::int32_t Remaining() const { return size_ - readPosition_; }
  std::int32_t UnpackedSize() const { return unpackedSize_; }

 private:
  std::unique_ptr<BYTE[]> data_;
  std::int32_t size_ = 0;
  std::int32_t capacity_ = 0;
  std::int32_t growthStep_;
  std::int32_t readPosition_ = 0;
  std::int32_t unpackedSize_ = 0;
};

// One entry of a vertex's terrain list as the buffers hold it: the terrain
// type's id (0 for none) and a finite weight. False when the bytes run out,
// the weight is not finite or no terrain type has the id.
bool GetTerrainListEntry(CByteBuffer& in, const STerrain** terrain, float* weight);

// The sections.
inline constexpr std::int32_t kSnapshotLights = 0x01;
inline constexpr std::int32_t kSnapshotTerrainTextures = 0x02;
inline constexpr std::int32_t kSnapshotCustomColors = 0x04;
inline constexpr std::int32_t kSnapshotRealHeights = 0x08;
inline constexpr std::int32_t kSnapshotCliffSquares = 0x10;
inline constexpr std::int32_t kSnapshotPassability = 0x20;
inline constexpr std::int32_t kSnapshotEntities = 0x40;
inline constexpr std::int32_t kSnapshotAll = -1;

inline constexpr std::int32_t kSnapshotReserve = 0x200000;
inline constexpr std::int32_t kSnapshotGrowth = 0x40000;
inline constexpr std::size_t kMapLightRecordSize = 72;
// The type flag of the ramp pieces the cliff rebuild lays.
inline constexpr DWORD kSnapshotRampPieceFlag = 0x200000;
inline constexpr signed char kSnapshotSkippedKind = 6;

// The 72 bytes of a light (the selected byte cleared) and back (the
// derived fields recomputed).
void PackMapLight(const MapLight& light, BYTE* out);
MapLight UnpackMapLight(const BYTE* in);
// Whether a light read from outside holds finite positions, radii and the
// two height offsets the map adds when it places the light, each within the
// limit; its height may also be where the map places it (the highest
// ground and both offsets).
inline constexpr float kMapLightValueLimit = 1.0e6f;
bool MapLightValuesFit(const MapLight& light);

class CMapSnapshot {
 public:
  CMapSnapshot();
  ~CMapSnapshot();
  CMapSnapshot(const CMapSnapshot&) = delete;
  CMapSnapshot& operator=(const CMapSnapshot&) = delete;

  // The map as it is now, packed (mask -1: every section; the cliff
  // squares and the entities are always taken together). False when the
  // map has nothing to take or zlib failed.
  bool Take(CMap* map, std::int32_t mask);
  // The map as the snapshot holds it, with the cliff rebuild and the
  // terrain's refresh after it. XXX_OK; XXX_E_BADFORMAT (the map
  // unchanged) when the content does not fit the map or is damaged.
  DWORD Restore(CMap* map);
  // The same packed bytes.
  bool Equals(const CMapSnapshot& other) const;

  std::int32_t Mask() const { return mask_; }
  const CByteBuffer& Buffer() const { return buffer_; }
  CByteBuffer& Buffer() { return buffer_; }

  // Snapshots alive now (each is freed exactly once).
  static int LiveCount();

 private:
  std::int32_t mask_ = 0;
  CByteBuffer buffer_;
};

// The unpacked content written for the map (what Take packs).
void WriteSnapshotSections(CByteBuffer& buffer, CMap* map, std::int32_t mask);
// Checks the unpacked content against the map and, with apply, reads it
// into the map (the follow-up rebuilds run by Restore). Nothing is changed
// unless the whole content is sound: XXX_OK or XXX_E_BADFORMAT.
DWORD ReadSnapshotSections(const BYTE* bytes, std::size_t size, CMap* map, bool apply);
