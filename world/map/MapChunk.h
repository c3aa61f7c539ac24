// The map block 0x9010000 of the scenario chunk stream: a map with its
// grids, cell stacks, settings and environment tracks. Grids are stored
// sparse (the non-zero elements with their coordinates) or dense, whichever
// is smaller.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

class CChunkArchive;
class CMap;
struct SMapChainOwner;

inline constexpr DWORD kMapChunk = 0x9010000;
inline constexpr DWORD kMapChunkCreate = 0x9010100;
inline constexpr DWORD kMapChunkTileset = 0x9010120;
inline constexpr DWORD kMapChunkName = 0x9010150;
inline constexpr DWORD kMapChunkHeights = 0x9010300;
inline constexpr DWORD kMapChunkEditorSparse = 0x9010310;
inline constexpr DWORD kMapChunkEditorDense = 0x9010320;
inline constexpr DWORD kMapChunkHeights2Sparse = 0x9010350;
inline constexpr DWORD kMapChunkHeights2Dense = 0x9010360;
inline constexpr DWORD kMapChunkCellValuesSparse = 0x9010370;
inline constexpr DWORD kMapChunkCellValuesDense = 0x9010380;
inline constexpr DWORD kMapChunkDiagonals = 0x9010400;
inline constexpr DWORD kMapChunkVertexColors = 0x9010601;
inline constexpr DWORD kMapChunkTerrain = 0x9010750;
inline constexpr DWORD kMapChunkStacks = 0x9010b02;
inline constexpr DWORD kMapChunkPreview = 0x9010f00;
inline constexpr DWORD kMapChunkPreviewFlags = 0x9011200;
inline constexpr DWORD kMapChunkMinimapPicture = 0x9012201;
inline constexpr DWORD kMapChunkCellBytes = 0x9011301;
inline constexpr DWORD kMapChunkMapId = 0x9012000;
inline constexpr DWORD kMapChunkLights = 0x9013001;
inline constexpr DWORD kMapChunkCellFlags = 0x9014000;
inline constexpr DWORD kMapChunkMinimapLayers = 0x9015000;
inline constexpr DWORD kMapChunkValueD = 0x9016000;
inline constexpr DWORD kMapChunkFlags = 0x9019001;
inline constexpr DWORD kMapChunkCameraName = 0x9019011;
inline constexpr DWORD kMapChunkCameraFactors = 0x9019020;
inline constexpr DWORD kMapChunkPlayableRect = 0x9019100;

inline constexpr DWORD kMapPreviewSide = 192;
inline constexpr DWORD kMapPreviewChunkSize = 4 + kMapPreviewSide * kMapPreviewSide * 2;

// One stored cell stack of block 0x9010b02 (the stack of a master cell with
// odd coordinates, standing for its 2 x 2 cells): the unique ids bottom
// first and the mark of leaf 40.
inline constexpr int kStoredStackDepth = 16;
struct SStoredCellStack {
  BYTE count = 0;
  DWORD ids[kStoredStackDepth] = {};
  bool mark = false;

  bool operator==(const SStoredCellStack& other) const;
};

// What the editor adds to the map block: the map it makes for a block, the
// items it writes after the heights chunk and reads back, and the stacks of
// block 0x9010b02 (its own cliff squares in place of the map's terrain-kind
// stacks). The game installs none; the editor's scenario files install
// theirs.
class IMapChunkExtension {
 public:
  virtual ~IMapChunkExtension() = default;
  // True when the extension keeps the map's stacks itself: block 0x9010b02's
  // stacks are then written from and read into it.
  virtual bool OwnsStacks(const CMap& /*map*/) { return false; }
  // The stack stored for the master cell (x, y).
  virtual void GetStoredStack(const CMap& /*map*/, LONG /*x*/, LONG /*y*/, SStoredCellStack* /*stack*/) {}
  // A stack read for the master cell (x, y) (every stored position is
  // given one, empty when its block holds none). Only stacks that were
  // checked whole come here: a leaf 20 of any size but 1 + 4n with n up to
  // 16, or a leaf 30 naming no earlier position, fails the read.
  virtual void PutStoredStack(CMap& /*map*/, LONG /*x*/, LONG /*y*/, const SStoredCellStack& /*stack*/) {}
  // The map for a block of the made size (a multiple of 8 each way).
  virtual CMap* CreateMap(LONG width, LONG height, SMapChainOwner* scenario) = 0;
  // Right after chunk 0x9010300 was written.
  virtual void WriteAfterHeights(CChunkArchive& ar, CMap& map) = 0;
  // Right after the heights chunk was read.
  virtual void OnHeightsRead(CMap& map) = 0;
  // An item the game's reader does not know; true when taken.
  virtual bool ReadItem(CChunkArchive& ar, CMap& map, DWORD id, DWORD size) = 0;
};
void SetMapChunkExtension(IMapChunkExtension* extension);
IMapChunkExtension* GetMapChunkExtension();

// Writes the map as one block 0x9010000.
void WriteMapChunk(CChunkArchive& ar, CMap& map);

// The preview a map's package stores, drawn afresh by a temporary minimap:
// u16 width and height, then 192 x 192 R5G6B5 pixels over the playable
// rectangle (kMapPreviewChunkSize bytes); false when its ground could not
// be drawn (a terrain texture that cannot be locked). A map whose stored
// chunks hold such a preview writes it again (a tool that draws the preview
// from a readied copy of the map gives it to the map it writes).
bool DrawMapPreviewPicture(CMap& map, std::vector<BYTE>& out);

// Reads the contents of a block 0x9010000 whose header was just read and
// returns the new map of the scenario, or null when the block holds no
// create record (the block is then passed over). Damaged data throws the
// core's exception with its result code; the partly read map is freed.
CMap* ReadMapChunk(CChunkArchive& ar, SMapChainOwner* scenario);

// ReadMapChunk with the failure as a result code: XXX_OK with *ppMap set (or
// null for a block without create record), else the failure's code.
DWORD TryReadMapChunk(CChunkArchive& ar, SMapChainOwner* scenario, CMap** ppMap);
