// The weights a brush paints: one byte per map vertex (0 untouched, 1 the
// ring a tool records but leaves alone, 2 to 255 the strength), the
// falloff profile of the terrain brush, and the stamping and erasing of its
// footprint. Also the rounding every float-to-integer step of the brushes
// uses, and the table square root of the distances.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32/Win32Types.h"

class CEditorView;
class CMap;

// The nearest integer of v + 0.00048875855, a half going to the even
// neighbour.
int RoundBiased(float v);

// The square root of a squared distance through the world's table square
// root (FastSqrt of world/math/FastMath.h: 15 bits of the argument's
// mantissa kept), its table built on first use.
float BrushDistance(float squared);

// An inclusive rectangle of vertices or cells.
struct SBrushRect {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// A zero-filled block whose address is a multiple of 64, from the editor's
// allocator (its system blocks); given back with FreeAligned. A size of 0
// gives a block of 1 byte. Throws the allocator's exception (0x80048008)
// when memory runs out.
inline constexpr std::size_t kBrushAlignment = 64;
void* AllocAligned(std::size_t size);
void FreeAligned(void* block);

// Bytes in a block of AllocAligned: copied and moved as values.
class CAlignedBytes {
 public:
  CAlignedBytes() = default;
  explicit CAlignedBytes(std::size_t size);
  CAlignedBytes(const CAlignedBytes& other);
  CAlignedBytes(CAlignedBytes&& other) noexcept;
  CAlignedBytes& operator=(CAlignedBytes other) noexcept;
  ~CAlignedBytes();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  BYTE* data() { return data_; }
  const BYTE* data() const { return data_; }
  BYTE& operator[](std::size_t i) { return data_[i]; }
  BYTE operator[](std::size_t i) const { return data_[i]; }

 private:
  BYTE* data_ = nullptr;
  std::size_t size_ = 0;
};

// A byte per vertex of a map of width by height cells, row-major, in a
// block aligned to 64 bytes. It keeps
// the box of vertices written since the last clear, so that a clear visits
// only that box (or fills the whole map once when the box is larger than a
// quarter of it).
class BrushWeightMap {
 public:
  BrushWeightMap() = default;
  BrushWeightMap(LONG width, LONG height) { Resize(width, height); }

  // Cells; every byte 0.
  void Resize(LONG width, LONG height);
  LONG Width() const { return width_; }
  LONG Height() const { return height_; }
  LONG Stride() const { return width_ + 1; }
  std::size_t VertexCount() const { return bytes_.size(); }
  bool Empty() const { return bytes_.empty(); }

  BYTE* Data() { return bytes_.data(); }
  const BYTE* Data() const { return bytes_.data(); }
  BYTE At(LONG x, LONG y) const { return bytes_[static_cast<std::size_t>(y * Stride() + x)]; }
  // Writes a byte and widens the written box.
  void Set(LONG x, LONG y, BYTE value) {
    bytes_[static_cast<std::size_t>(y * Stride() + x)] = value;
    Touch({x, y, x, y});
  }
  // The box grows to hold the vertices (callers that write through Data()).
  void Touch(const SBrushRect& vertices);
  // Zeroes the written box (all: the whole map); the box is then empty.
  void Clear(bool all = false);
  // The written box; false when nothing was written since the last clear.
  bool WrittenBox(SBrushRect* box) const;
  // How the last Clear went: true when it filled the whole map.
  bool LastClearWasFull() const { return lastClearFull_; }

 private:
  CAlignedBytes bytes_;
  LONG width_ = 0;
  LONG height_ = 0;
  SBrushRect box_{0, 0, -1, -1};
  bool lastClearFull_ = false;
};

// Entry i is the weight at distance i / 255 of the radius from the centre.
struct BrushProfile {
  BYTE weights[256];
};

// Not curved: 255 - i. Curved: the raised cosine raised to 1 - bubble,
// plus pinch x ln(t) x sin(pi t), clamped to 0..1 and rounded to a byte.
void BuildBrushProfile(BrushProfile* profile, bool curved, float pinch, float bubble);
// The same curve value at t (0..1), clamped, as the preview draws it.
float BrushCurveValue(float t, float pinch, float bubble);

// The edit modes of the view's mode word the stamps depend on.
inline constexpr DWORD kBrushVertexMode = 0x1000;
inline constexpr DWORD kBrushSquareMode = 0x2000;
inline constexpr DWORD kBrushEdgeMode = 0x4000;

inline constexpr int kBrushSquare = 0;
inline constexpr int kBrushCircle = 1;

// One terrain brush stamp: the footprint of radius size (vertices) at x, y,
// in the mode (vertex mode centres it on the vertex, the others on the
// square's middle), of the type, weighted by the profile; erase takes the
// weights off again. The border ring of 1s follows.
void StampBrushWeights(BrushWeightMap& map, LONG x, LONG y, int size, DWORD mode, int type,
                       const BrushProfile& profile, bool erase);
// The ring pass over the rectangle widened by radius: a 0 with a byte of 2
// or more within radius in both directions becomes 1; a 1 without one
// becomes 0.
void UpdateBorderRing(BrushWeightMap& map, SBrushRect bounds, int radius);

// The rectangle clamped to columns 0..maxX and rows 0..maxY; false when
// nothing is left.
bool ClampBrushRect(SBrushRect* rect, LONG maxX, LONG maxY);
