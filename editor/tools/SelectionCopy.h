// The selection copy: what lies under the general selection (the cells and,
// by the group's layer boxes, textures, custom colours, heights, cliffs,
// passability, lights and placed entities), every position relative to the
// copy in 64-bit copy coordinates of 10,000 units per cell (a cell by its
// centre, +5,000), so that it can be flipped, turned and pasted elsewhere or
// mirrored onto the same map. "&Copy" and "&Cut" put its byte form on the
// editor's clipboard as a block of kind 2 (int32 payload size, then the
// payload); "&Paste" loads it into the paste tool's buffer. The block is
// outside data: Load checks all of it before anything is kept.
//
// The byte form, little-endian and packed:
//   i32 layers; i64 corner x, i64 corner y
//   i32 n, n x (i64 x, i64 y)                         cells
//   0x1:  i32 n, n x (i64 x, i64 y, i32 c1, c1 x 8, i32 c2, c2 x 8)
//         (an 8-byte texture entry: u32 terrain id, f32 weight)
//   0x2:  i32 n, n x (i64 x, i64 y, u32 colour, u8 intensity, u8 blend,
//         6 zero bytes)
//   0x4:  i32 n, n x (i64 x, i64 y, f32 height, 4 zero bytes)
//   0x8:  i32 n, n x (i64 x, i64 y, u8 alternative look, u8 k,
//         k x u32 level handle)
//   0x10: i32 n, n x (i64 x, i64 y, u8 passability, 7 zero bytes)
//   0x40: i32 n, n x 72-byte light records (x and the negated map y
//         relative to the copy)
//   0xF80 (any): i32 m, m property bytes; i32 n, n x (40-byte unit
//         clipboard record, i64 centre x, i64 centre y)
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/terrain/CliffModel.h"
#include "editor/tools/UnitClipboard.h"
#include "platform/win32/Win32Types.h"
#include "world/map/Map.h"
#include "world/map/StaticLight.h"
#include "world/terrain/TerrainLayers.h"

class CByteBuffer;
class CEditorView;

inline constexpr std::int64_t kCopyUnitsPerCell = 10000;
inline constexpr std::int64_t kCopyCellCentre = 5000;
inline constexpr std::uint32_t kCopyLayerMask = 0xFDF;  // every layer bit; 0x20 is never set
inline constexpr std::size_t kCopyEntityRecordSize = 56;
inline constexpr int kCopyMaxTextureEntries = 4;

// Transform kinds ("Horizontal flip", "Vertical flip", "Rotate left",
// "Rotate right").
inline constexpr int kCopyFlipHorizontal = 0;
inline constexpr int kCopyFlipVertical = 1;
inline constexpr int kCopyRotateLeft = 2;
inline constexpr int kCopyRotateRight = 3;

// Type flags that turn an entity's facing with the copy (the second only
// while "Rotate facing" is set).
inline constexpr DWORD kCopyTurnFacingFlags = 0x840000;
inline constexpr DWORD kCopyTurnFacingOption = 0x100000;

struct SCopyPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;
};
struct SCopyTexture {
  SCopyPoint at;
  TerrainLayerList lists[2]{};
};
struct SCopyColour {
  SCopyPoint at;
  SMapVertexColor colour{};
};
struct SCopyHeight {
  SCopyPoint at;
  float height = 0.0f;
};
struct SCopyCliff {
  SCopyPoint at;
  SCliffSquare square{};
};
struct SCopyPassability {
  SCopyPoint at;
  BYTE value = 0;
};
struct SCopyEntity {
  SUnitClipRecord record;
  SCopyPoint centre;
};

class CSelectionBuffer {
 public:
  CSelectionBuffer() = default;
  CSelectionBuffer(const CSelectionBuffer&) = delete;
  CSelectionBuffer& operator=(const CSelectionBuffer&) = delete;

  // Fills the buffer from the map's selected cells (footprint: one byte
  // per cell) with the layers.
  void Capture(CMap* map, const BYTE* footprint, std::uint32_t layers);
  // Kind 0 to 3; nothing without a cell record.
  void Transform(int kind);
  void Write(CByteBuffer& out) const;
  // Reads the byte form at the buffer's read position, checked whole:
  // XXX_OK, or XXX_E_BADFORMAT with this buffer emptied. Texture terrains
  // and level handles must resolve; entities of a type these data lack are
  // dropped.
  DWORD Read(CByteBuffer& in);
  // The map the copy goes to and a block of the byte form.
  DWORD Load(CMap* map, const BYTE* bytes, std::size_t length);
  void Clear();
  bool Empty() const { return cells.empty(); }

  // The smallest and largest cell-record coordinates in cells (truncated
  // toward zero); the buffer must hold a cell.
  LONG MinCellX() const;
  LONG MaxCellX() const;
  LONG MinCellY() const;
  LONG MaxCellY() const;

  // The anchor moved so that the copy's first column and row land on odd
  // cells.
  void AlignAnchor(LONG* x, LONG* y) const;
  // The copy written into the buffer's map with its origin at vertex (x, y).
  void Paste(LONG x, LONG y);
  // The cells a paste at (x, y) covers marked 255 in the cell bytes (one
  // per map cell).
  void MarkFootprint(BYTE* cells, LONG x, LONG y) const;
  // MarkFootprint and the ghosts of the copied entities drawn by the view.
  void PreviewFootprint(CEditorView* view, BYTE* cells, LONG x, LONG y) const;

  CMap* map = nullptr;
  const BYTE* footprint = nullptr;
  std::vector<BYTE> pasteFootprint;
  SCopyPoint corner;
  std::uint32_t layers = 0;
  std::vector<SCopyPoint> cells;
  std::vector<SCopyTexture> textures;
  std::vector<SCopyColour> colours;
  std::vector<SCopyHeight> heights;
  std::vector<SCopyCliff> cliffs;
  std::vector<SCopyPassability> passability;
  std::vector<MapLight> lights;
  std::vector<SCopyEntity> entities;
  std::vector<BYTE> properties;

 private:
  void Recentre();
};

// A copy of the selection with the layers (the group's boxes when none are
// given); null when the layers are 0 or no cell is selected.
std::unique_ptr<CSelectionBuffer> MakeSelectionCopy(CMap* map, const BYTE* selection, std::uint32_t layers);
std::unique_ptr<CSelectionBuffer> MakeSelectionCopy(CEditorView* view, const BYTE* selection);

// "&Copy" and "&Cut" while the general selection tool is current (the map
// is left as it is either way); false when nothing was put on the
// clipboard.
bool CopySelectionToClipboard(CEditorView* view, bool cut);
// A clipboard block of kind 2 (int32 payload size, then the payload) read
// into the buffer: XXX_OK, or XXX_E_BADFORMAT with the buffer emptied when
// the size is not the block's or the payload is refused.
DWORD LoadSelectionBlock(CSelectionBuffer& buffer, CMap* map, const BYTE* block, std::size_t size);
// "&Paste": a kind 2 block loaded into the paste tool's buffer, then the
// paste tool selected. XXX_OK; XXX_E_BADFORMAT for a refused block (the
// paste tool not selected, its copy kept); no block, or one of another
// kind, is XXX_OK with nothing done.
DWORD PasteSelectionFromClipboard(CEditorView* view);
