/*
 * Writes a map into a chunk archive as one block of numbered items, and reads such a block back
 * into a new map. WriteMapChunk emits the items in an order the reader relies on: the create
 * record first, since items before it are passed over, then heights before the second heights and
 * the diagonals, which are both rebuilt from them. ReadMapChunk drives an SMapReader, which makes
 * the map from the create record, dispatches the later items by id and fills in missing ones in
 * Finish. Grids choose between a sparse and a dense form by size. One extension pointer, shared by
 * both directions, can take over the cell stacks, make the map object and handle item ids unknown
 * here.
 */
#include "world/map/MapChunk.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/system/BuildVariant.h"
#include "core/system/FloatRounding.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/ChunkArchive.h"
#include "files/FileMemory.h"
#include "files/MemoryStream.h"
#include "files/Stream.h"
#include "world/map/Map.h"
#include "world/map/MapChunkIo.h"
#include "world/map/MapGameData.h"
#include "world/map/W3Minimap.h"
#include "world/terrain/Terrain.h"

namespace {

// Layout used here: width at byte 0, height at 4, a 16-bit offset of the name at 12, and the name
// from byte 16. The 31 name bytes end at byte 46, so byte 47 stays zero and ends the name.
constexpr DWORD kCreateRecordSize = 48;
// A block's header byte, a one-byte id, its 4-byte size and its end marker.
constexpr DWORD kMapLightSmallestBlock = 7;

// The byte helpers fix the order as low byte first, whatever the host's order: 0x1234 is stored as
// 34 12.
void PutU16(std::vector<BYTE>& out, WORD v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}
void PutU32(std::vector<BYTE>& out, DWORD v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void PutF32(std::vector<BYTE>& out, float v) {
  DWORD bits;
  std::memcpy(&bits, &v, 4);
  PutU32(out, bits);
}
WORD GetU16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
// Each byte is widened to an unsigned 32-bit value before its shift, as shifting a promoted int by
// 24 could run into the sign bit.
DWORD GetU32(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}
float GetF32(const BYTE* p) {
  const DWORD bits = GetU32(p);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

void WriteLeaf(CChunkArchive& ar, DWORD id, const std::vector<BYTE>& bytes) {
  ar.WriteChunk(id, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// A block kept as its stored body (its items and end marker).
void WriteRawBlock(CChunkArchive& ar, DWORD id, const std::vector<BYTE>& body) {
  // The body already ends with its own end marker, so the header is given the full size at once
  // and no EndBlock follows. Calling EndBlock here would close the enclosing block instead.
  ar.WriteChunkHeader(CHUNK_TYPE_BLOCK, id, static_cast<DWORD>(body.size()));
  ar.GetStream()->Write(body.data(), static_cast<int>(body.size()));
}

// The pending bytes of the item just announced (a leaf's payload or a closed
// block's body).
std::vector<BYTE> ReadPending(CChunkArchive& ar) {
  // The archive allocates the buffer and this function must free it with XxxFileFree; callers get
  // a copy that they own.
  void* data = nullptr;
  const DWORD size = ar.ReadAllocatedData(&data);
  std::vector<BYTE> bytes(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size);
  XxxFileFree(data);
  return bytes;
}

// Walks the items of a stored block body; the visitor reads from the archive
// it is given.
template <typename F>
bool WalkStoredBlock(const std::vector<BYTE>& body, F&& visit) {
  // An empty body has no items to walk, and false lets the caller tell that apart from a block
  // whose items were visited.
  if (body.empty()) return false;
  CMemoryStream stream;
  stream.OpenRead(body.data(), static_cast<int>(body.size()));
  CChunkArchive inner(&stream);
  MapChunkForEachChild(inner, [&](DWORD id, DWORD size) { visit(inner, id, size); });
  inner.SetStream(nullptr);
  return true;
}

// One grid of 32-bit elements, sparse or dense by the writer's rule.
// Element (x, y) for x in 0..cols-1, y in 0..rows-1; isSet tells the
// elements that count as non-zero.
template <typename Value, typename IsSet>
void WriteGrid(CChunkArchive& ar, DWORD sparseId, DWORD denseId, LONG cols, LONG rows, Value value, IsSet isSet,
               bool always) {
  // Writer and readers must agree on the element count, because for some ids only the leaf's size
  // tells a dense grid from a sparse one.
  const DWORD count = static_cast<DWORD>(cols * rows);
  DWORD n = 0;
  for (LONG y = 0; y < rows; ++y)
    for (LONG x = 0; x < cols; ++x)
      if (isSet(x, y)) ++n;
  // An all-zero grid gets no leaf at all unless always is set, so a reader must supply the default
  // for a missing grid. With always set and nothing to list, the sparse branch writes an empty
  // leaf.
  if (n == 0 && !always) return;
  std::vector<BYTE> out;
  // A sparse record takes 8 bytes and a dense element 4, so sparse wins below half full. A 9 x 9
  // grid has 81 elements, 324 bytes dense: 40 set elements go sparse in 320 bytes, 41 would need
  // 328 and go dense. A sparse leaf is therefore strictly shorter than a dense one, which the
  // height reader depends on.
  if (8 * n < 4 * count) {
    out.reserve(8 * n);
    for (LONG y = 0; y < rows; ++y)
      for (LONG x = 0; x < cols; ++x)
        if (isSet(x, y)) {
          PutU16(out, static_cast<WORD>(x));
          PutU16(out, static_cast<WORD>(y));
          PutF32(out, value(x, y));
        }
    WriteLeaf(ar, sparseId, out);
  } else {
    out.reserve(4 * count);
    // Dense elements carry no coordinates, so they must go out row by row with x running fastest;
    // the readers work out the index from that order.
    for (LONG y = 0; y < rows; ++y)
      for (LONG x = 0; x < cols; ++x) PutF32(out, value(x, y));
    WriteLeaf(ar, denseId, out);
  }
}

// Sparse 8-byte records: (x, y, value) for each whole record in the leaf.
template <typename Set>
void ForEachSparse(const std::vector<BYTE>& leaf, Set set) {
  // An incomplete record at the end is dropped: a leaf of 20 bytes gives two records and its last
  // 4 bytes are ignored. Coordinates are passed on unchecked, so each visitor must test them
  // against the map before it stores anything.
  for (std::size_t i = 0; i + 8 <= leaf.size(); i += 8) set(GetU16(&leaf[i]), GetU16(&leaf[i + 2]), GetF32(&leaf[i + 4]));
}

// Scales to whole thousandths, converts to an integer and scales back: 2.5 becomes 2500 and then
// 2.5 again. The scaled value must fit the integer, which is why heights pass CheckHeight when
// they are read.
float RoundThousandth(float h) {
  const float v = h * 1000.0f;
  return static_cast<float>(XxxFloatToInt(v)) * 0.001f;
}

// Two stacks are the same when the file would hold the same data for both: count, kinds in order,
// and the mark. The other flag bits are left out of the test because they are not stored with a
// stack.
bool SameStack(const SCellStack& a, const SCellStack& b) {
  if (a.ucCount != b.ucCount || (a.ucFlags & MAP_STACK_MARK) != (b.ucFlags & MAP_STACK_MARK)) return false;
  const int n = a.ucCount > kMapStackDepth ? kMapStackDepth : a.ucCount;
  for (int i = 0; i < n; ++i)
    if (a.apKinds[i] != b.apKinds[i]) return false;
  return true;
}

}  // namespace

// Only the ids within the count take part, so leftover values in unused slots do not make equal
// stacks differ. The clamp keeps a count above the depth from reading past the array.
bool SStoredCellStack::operator==(const SStoredCellStack& other) const {
  if (count != other.count || mark != other.mark) return false;
  const int n = count > kStoredStackDepth ? kStoredStackDepth : count;
  return std::equal(ids, ids + n, other.ids);
}

namespace {

void WriteStoredStack(CChunkArchive& ar, const SStoredCellStack& stack) {
  std::vector<BYTE> out;
  const int n = stack.count > kStoredStackDepth ? kStoredStackDepth : stack.count;
  // The count written is the clamped one, so the leaf is exactly 1 + 4n bytes long: three ids take
  // 13 bytes. The strict check in ReadExtensionStack refuses any other length.
  out.push_back(static_cast<BYTE>(n));
  for (int i = 0; i < n; ++i) PutU32(out, stack.ids[i]);
  WriteLeaf(ar, 20, out);
  // The mark is stored by the presence of leaf 40, and an unmarked stack has no such leaf.
  if (stack.mark) MapChunkWriteValue(ar, 40, static_cast<BYTE>(1));
}

// The stacks an extension gives: the same form, each compared with the
// stacks stored before it.
void WriteExtensionStacks(CChunkArchive& ar, const CMap& map, IMapChunkExtension& extension) {
  const LONG W = map.m_iWidth, H = map.m_iHeight;
  std::vector<std::pair<LONG, SStoredCellStack>> stored;
  // One stack stands for the 2 x 2 cells starting at (x, y), and the map's outer ring of cells has
  // none. On an 8 x 8 map x and y take 1, 3 and 5, so nine stacks cover cells 1 to 6 in both
  // directions.
  for (LONG y = 1; y < H - 2; y += 2)
    for (LONG x = 1; x < W - 2; x += 2) {
      SStoredCellStack stack;
      extension.GetStoredStack(map, x, y, &stack);
      // A block is written for every position, even when the stack is empty. It carries no
      // coordinates; the reader finds the position by counting blocks, so a skipped one would
      // shift all the stacks after it.
      ar.BeginBlock(30);
      if (stack.count != 0) {
        // The search takes the first equal stack, and the first of a group of equal ones is always
        // written in full. A reference therefore names a stack with its own data, never another
        // reference.
        const auto same = std::find_if(stored.begin(), stored.end(), [&](const auto& s) { return s.second == stack; });
        if (same != stored.end())
          MapChunkWriteValue(ar, 30, static_cast<DWORD>(same->first));
        else
          WriteStoredStack(ar, stack);
      }
      // Recorded under its cell index, which is the value a later reference stores. Empty stacks
      // are recorded too but never matched, as only stacks with a count search the list.
      stored.emplace_back(map.GetCellIndex(x, y), stack);
      ar.EndBlock();
    }
}

void WriteStacks(CChunkArchive& ar, const CMap& map, IMapChunkExtension* extension) {
  ar.BeginBlock(kMapChunkStacks);
  const LONG W = map.m_iWidth, H = map.m_iHeight;
  const DWORD count = map.m_dwVertexCount;
  // The vertex values are written only when the array covers every vertex, because the grid reads
  // all (W + 1) x (H + 1) of them.
  if (map.m_pVertexValues != nullptr && map.m_dwVertexValueCount >= count)
    WriteGrid(
        ar, 10, 20, W + 1, H + 1, [&](LONG x, LONG y) { return map.m_pVertexValues[x + y * (W + 1)]; },
        [&](LONG x, LONG y) { return map.m_pVertexValues[x + y * (W + 1)] != 0.0f; }, false);
  if (extension != nullptr && extension->OwnsStacks(map)) {
    WriteExtensionStacks(ar, map, *extension);
    // This path returns early, so it has to close the stacks block itself.
    ar.EndBlock();
    return;
  }
  std::vector<LONG> stored;
  for (LONG y = 1; y < H - 2; y += 2)
    for (LONG x = 1; x < W - 2; x += 2) {
      const LONG index = map.GetCellIndex(x, y);
      const SCellStack& stack = map.m_pCellStacks[index];
      ar.BeginBlock(30);
      if (stack.ucCount != 0) {
        // -1 means no match; it cannot be mistaken for a cell index, as those start at 0.
        LONG same = -1;
        for (LONG earlier : stored)
          if (SameStack(map.m_pCellStacks[earlier], stack)) {
            same = earlier;
            break;
          }
        if (same >= 0) {
          MapChunkWriteValue(ar, 30, static_cast<DWORD>(same));
        } else {
          const int n = stack.ucCount > kMapStackDepth ? kMapStackDepth : stack.ucCount;
          std::vector<BYTE> out;
          out.push_back(static_cast<BYTE>(n));
          // Kinds are stored by unique id rather than by pointer, so that a reader can look them
          // up again. An empty slot is stored as id 0 and keeps its place in the list.
          for (int i = 0; i < n; ++i) PutU32(out, stack.apKinds[i] != nullptr ? stack.apKinds[i]->dwUniqueId : 0);
          WriteLeaf(ar, 20, out);
          if ((stack.ucFlags & MAP_STACK_MARK) != 0) MapChunkWriteValue(ar, 40, static_cast<BYTE>(1));
        }
      }
      stored.push_back(index);
      ar.EndBlock();
    }
  ar.EndBlock();
}

// The map's placed lights: the count, then one block per light.
void WriteMapLights(CChunkArchive& ar, const std::vector<MapLight>& lights) {
  ar.BeginBlock(kMapChunkLights);
  // The count comes before the light blocks so that ReadLights can reserve room; the number of
  // lights read back is still the number of blocks 20.
  MapChunkWriteValue(ar, 10, static_cast<DWORD>(lights.size()));
  for (const MapLight& light : lights) {
    ar.BeginBlock(20);
    // The position is a block nested in the light's block. Ids count within their own block, so
    // 10, 20 and 30 here are the axes, and 20 and 30 in the outer block are the radii.
    ar.BeginBlock(10);
    MapChunkWriteValue(ar, 10, light.afPos[0]);
    MapChunkWriteValue(ar, 20, light.afPos[1]);
    MapChunkWriteValue(ar, 30, light.afPos[2]);
    ar.EndBlock();
    MapChunkWriteValue(ar, 20, light.fMinRadius);
    MapChunkWriteValue(ar, 30, light.fMaxRadius);
    MapChunkWriteValue(ar, 40, light.dwDiffuse);
    MapChunkWriteValue(ar, 50, light.dwSpecular);
    MapChunkWriteValue(ar, 61, light.adwStored[0]);
    MapChunkWriteValue(ar, 62, light.adwStored[1]);
    ar.EndBlock();
  }
  ar.EndBlock();
}

void WriteBlankPicture(CChunkArchive& ar, DWORD id) {
  std::vector<BYTE> out(kMapPreviewChunkSize, 0);
  // Width and height are 16-bit values, low byte first. The side of 192 fits in one byte, so
  // setting bytes 0 and 2 is enough and the high bytes stay zero.
  out[0] = static_cast<BYTE>(kMapPreviewSide);
  out[2] = static_cast<BYTE>(kMapPreviewSide);
  WriteLeaf(ar, id, out);
}

void WriteBlankMinimapLayers(CChunkArchive& ar) {
  ar.BeginBlock(kMapChunkMinimapLayers);
  MapChunkWriteValue(ar, 10, static_cast<WORD>(kMapPreviewSide));
  MapChunkWriteValue(ar, 20, static_cast<WORD>(kMapPreviewSide));
  const std::vector<BYTE> picture(kMapPreviewSide * kMapPreviewSide * 2, 0);
  WriteLeaf(ar, 30, picture);
  WriteLeaf(ar, 40, picture);
  ar.EndBlock();
}

// A stored picture of the map (192 x 192 pixels, rows of 384 bytes) drawn
// by a temporary minimap over the view (null: the whole map) in one go;
// false when its ground could not be drawn (a terrain texture that cannot
// be locked) and no stored picture stands in for it.
bool DrawStoredPicture(CMap& map, const SMinimapRect* view, DWORD format, DWORD flags, BYTE* pixels) {
  W3Minimap minimap;
  minimap.Create(&map, kMapPreviewSide, kMapPreviewSide, kMinimapLevels);
  // The temporary minimap is drawn once and thrown away, so progressive refinement and incremental
  // drawing are turned off: the single Update below has to yield the finished picture.
  minimap.SetCoarseToFine(false);
  minimap.SetIncremental(false);
  minimap.SetViewRect(view);
  const LONG side = static_cast<LONG>(kMapPreviewSide);
  if (minimap.Update(pixels, side, side, 2 * side, format, flags, nullptr) != XXX_OK) return false;
  const bool storedUsed = (flags & MINIMAP_STORED) != 0 && map.m_MinimapPicture.IsComplete();
  // Success of Update alone does not prove that the ground was drawn. If terrain was asked for, no
  // stored picture was used and the scan is still active, the ground is unfinished and the caller
  // must fall back.
  return storedUsed || (flags & MINIMAP_TERRAIN) == 0 || !minimap.IsScanActive();
}

// The preview picture: u16 width and height, then the picture in R5G6B5
// over the playable rectangle in cells.
bool DrawPreviewPicture(CMap& map, std::vector<BYTE>& out) {
  // Clearing the whole buffer first matters because the caller passes in one it has used for other
  // items. The pixels start at byte 4, after the two 16-bit sizes.
  out.assign(kMapPreviewChunkSize, 0);
  out[0] = static_cast<BYTE>(kMapPreviewSide);
  out[2] = static_cast<BYTE>(kMapPreviewSide);
  const SMinimapRect view = {map.m_PlayRect.x0 / kMapCellScale, map.m_PlayRect.y0 / kMapCellScale, map.m_PlayRect.x1 / kMapCellScale,
                             map.m_PlayRect.y1 / kMapCellScale};
  // Saving must not move the environment's time line, so the preview is
  // lit without the environment's light set.
  DWORD flags = map.m_dwPreviewRenderFlags & ~MINIMAP_ENVIRONMENT;
  // A complete stored picture is preferred as the source, and it lets the preview succeed even
  // where the terrain cannot be drawn.
  if (map.m_MinimapPicture.IsComplete()) flags |= MINIMAP_STORED;
  return DrawStoredPicture(map, &view, 23, flags, out.data() + 4);
}

// The minimap layers block drawn afresh: the ground in A1R5G5B5 (render
// flags 1), the shading in R5G6B5 (render flags 0x1000).
bool WriteDrawnMinimapLayers(CChunkArchive& ar, CMap& map) {
  std::vector<BYTE> ground(kMapPreviewSide * kMapPreviewSide * 2), shading(ground.size());
  // Both pictures are drawn before the block is begun. If either fails, nothing has reached the
  // archive and the caller can still write a fallback block under the same id.
  if (!DrawStoredPicture(map, nullptr, 25, MINIMAP_TERRAIN, ground.data())) return false;
  if (!DrawStoredPicture(map, nullptr, 23, MINIMAP_SHADING, shading.data())) return false;
  ar.BeginBlock(kMapChunkMinimapLayers);
  MapChunkWriteValue(ar, 10, static_cast<WORD>(kMapPreviewSide));
  MapChunkWriteValue(ar, 20, static_cast<WORD>(kMapPreviewSide));
  WriteLeaf(ar, 30, ground);
  WriteLeaf(ar, 40, shading);
  ar.EndBlock();
  return true;
}

}  // namespace

bool DrawMapPreviewPicture(CMap& map, std::vector<BYTE>& out) { return DrawPreviewPicture(map, out); }

namespace {

// The cells written with a map hold only the two mixed ground layers and no
// overrides: the terrain composes them so while the map is written.
struct SMapSaveMode {
  CTerrain* terrain;
  // The constructor and destructor pair the two calls, so save mode ends on every way out of the
  // scope, an exception included. Copying is disabled because a copy would leave save mode a
  // second time. A null terrain is allowed and does nothing.
  explicit SMapSaveMode(CTerrain* t) : terrain(t) {
    if (terrain != nullptr) terrain->EnterSaveMode();
  }
  ~SMapSaveMode() {
    if (terrain != nullptr) terrain->LeaveSaveMode();
  }
  SMapSaveMode(const SMapSaveMode&) = delete;
  SMapSaveMode& operator=(const SMapSaveMode&) = delete;
};

}  // namespace

namespace {
// A plain pointer that this code never deletes; whoever registers an extension must keep it alive
// while maps are written or read, or set null first. Null means that the built-in handling is
// used.
IMapChunkExtension* g_pMapChunkExtension = nullptr;
}  // namespace

void SetMapChunkExtension(IMapChunkExtension* extension) { g_pMapChunkExtension = extension; }
IMapChunkExtension* GetMapChunkExtension() { return g_pMapChunkExtension; }

// The map is not const: the diagonal pass reworks the cell flags while it runs. The whole write
// happens in the terrain's save mode, entered before the first cell is looked at.
void WriteMapChunk(CChunkArchive& ar, CMap& map) {
  const SMapSaveMode saveMode(map.m_pTerrain);
  const LONG W = map.m_iWidth, H = map.m_iHeight;
  const LONG VW = W + 1;
  ar.BeginBlock(kMapChunk);
  BYTE create[kCreateRecordSize] = {};
  std::memcpy(create, &W, 4);
  std::memcpy(create + 4, &H, 4);
  // The name's offset, low byte first: the name starts at byte 16 of the record. ReadCreate
  // follows this offset instead of assuming it.
  create[12] = 16;
  std::memcpy(create + 16, map.m_szName, 31);
  ar.WriteChunk(kMapChunkCreate, create, sizeof(create));
  MapChunkWriteValue(ar, kMapChunkTileset, map.m_pTileset != nullptr ? map.m_pTileset->dwUniqueId : 0u);
  // The create record cuts the name at 31 characters; this separate item holds the name up to its
  // terminator, and since the reader meets it later, it replaces the shorter one.
  const std::size_t nameLength = strnlen(map.m_szName, sizeof(map.m_szName) - 1);
  std::vector<BYTE> name(map.m_szName, map.m_szName + nameLength);
  name.push_back(0);
  WriteLeaf(ar, kMapChunkName, name);

  auto vertex = [&](LONG x, LONG y) { return map.m_pVertices + x + y * VW; };
  std::vector<BYTE> out;
  {
    // Heights: one id, the reader tells the forms apart by size.
    WriteGrid(
        ar, kMapChunkHeights, kMapChunkHeights, VW, H + 1, [&](LONG x, LONG y) { return vertex(x, y)->fHeight; },
        [&](LONG x, LONG y) { return vertex(x, y)->fHeight != 0.0f; }, false);
  }
  // Items the extension writes here come back to it through the default case of ReadItem, by which
  // time the heights have been read.
  if (g_pMapChunkExtension != nullptr) g_pMapChunkExtension->WriteAfterHeights(ar, map);
  if ((map.m_dwFlags & MAP_FLAG_CAMERA_HEIGHTMAP) != 0) {
    DWORD n = 0;
    for (DWORD i = 0; i < map.m_dwVertexCount; ++i)
      if (map.m_pVertices[i].fHeight2 != map.m_pVertices[i].fHeight) ++n;
    // When no second height differs, a single record for vertex (0, 0) is written. The reader
    // first copies all heights into the second heights and then applies the records, so this one
    // sets the value the vertex already has and the leaf only shows that second heights exist.
    if (n == 0) {
      out.clear();
      PutU16(out, 0);
      PutU16(out, 0);
      PutF32(out, map.m_pVertices[0].fHeight2);
      WriteLeaf(ar, kMapChunkHeights2Sparse, out);
    } else {
      WriteGrid(
          ar, kMapChunkHeights2Sparse, kMapChunkHeights2Dense, VW, H + 1,
          [&](LONG x, LONG y) { return vertex(x, y)->fHeight2; },
          [&](LONG x, LONG y) { return vertex(x, y)->fHeight2 != vertex(x, y)->fHeight; }, false);
    }
  }
  WriteGrid(
      ar, kMapChunkCellValuesSparse, kMapChunkCellValuesDense, W, H,
      [&](LONG x, LONG y) { return map.GetCell(x, y)->fValue; },
      [&](LONG x, LONG y) { return map.GetCell(x, y)->fValue != 0.0f; }, false);

  // Diagonals: only the cells that differ from the automatic choice.
  for (DWORD i = 0; i < map.m_dwCellCount; ++i) {
    // Saves the diagonal bit (bit 0) in the copy bit (bit 1), as ChooseDiagonals is about to
    // overwrite it. The old copy must be cleared first, or a stale 1 would survive the OR.
    BYTE& flags = map.m_pCells[i].ucFlags;
    flags = static_cast<BYTE>((flags & ~MAP_CELL_DIAGONAL_COPY) | ((flags & MAP_CELL_DIAGONAL) << 1));
  }
  map.ChooseDiagonals(nullptr, nullptr);
  out.clear();
  for (LONG y = 0; y < H; ++y)
    for (LONG x = 0; x < W; ++x) {
      BYTE& flags = map.GetCell(x, y)->ucFlags;
      // Compares the saved bit with the automatic choice. A cell saved as 1 whose automatic choice
      // is 0 is listed and flipped back to 1; a cell where they agree is already right. After the
      // loop the map has its own diagonals again, and the reader gets them by flipping the listed
      // cells.
      if (((flags >> 1) & 1) != (flags & MAP_CELL_DIAGONAL)) {
        flags ^= MAP_CELL_DIAGONAL;
        PutU16(out, static_cast<WORD>(x));
        PutU16(out, static_cast<WORD>(y));
      }
    }
  if (!out.empty()) WriteLeaf(ar, kMapChunkDiagonals, out);

  // Vertex colours.
  out.clear();
  {
    DWORD n = 0;
    for (DWORD i = 0; map.m_pVertexColors != nullptr && i < map.m_dwVertexCount; ++i)
      if (map.m_pVertexColors[i].ucBlend != 0) ++n;
    // Without any blended vertex one all-zero record is written. It is shorter than any dense
    // leaf, so the reader clears all colours and then sets vertex (0, 0) to zero again.
    if (n == 0) {
      // Ten bytes are one sparse record: x, y, a 4-byte colour, intensity and blend.
      out.assign(10, 0);
    } else if (10 * n < 6 * map.m_dwVertexCount) {
      for (LONG y = 0; y <= H; ++y)
        for (LONG x = 0; x <= W; ++x) {
          const SMapVertexColor& c = map.m_pVertexColors[x + y * VW];
          // A blend of 0 counts as uncoloured, so in the sparse form the colour and intensity of
          // such a vertex are not kept.
          if (c.ucBlend == 0) continue;
          PutU16(out, static_cast<WORD>(x));
          PutU16(out, static_cast<WORD>(y));
          PutU32(out, c.dwColor);
          out.push_back(c.ucIntensity);
          out.push_back(c.ucBlend);
        }
    } else {
      // The dense form drops the coordinates and takes 6 bytes a vertex, so it is used from 60
      // percent upwards. With 81 vertices it takes 486 bytes: 48 coloured ones still go sparse
      // with 480, 49 would need 490.
      for (DWORD i = 0; i < map.m_dwVertexCount; ++i) {
        PutU32(out, map.m_pVertexColors[i].dwColor);
        out.push_back(map.m_pVertexColors[i].ucIntensity);
        out.push_back(map.m_pVertexColors[i].ucBlend);
      }
    }
    WriteLeaf(ar, kMapChunkVertexColors, out);
  }

  SMapStoredChunks* stored = map.m_pStoredChunks;
  if (map.m_pTerrain != nullptr) map.m_pTerrain->WriteChunk(ar);
  WriteStacks(ar, map, g_pMapChunkExtension);
  // The preview the map was read with is written again; a map without one
  // gets it drawn by a temporary minimap, or a blank one where the ground
  // cannot be drawn (no terrain texture can be locked here).
  if (stored != nullptr && stored->preview.size() == kMapPreviewChunkSize)
    WriteLeaf(ar, kMapChunkPreview, stored->preview);
  else if (DrawPreviewPicture(map, out))
    WriteLeaf(ar, kMapChunkPreview, out);
  else
    WriteBlankPicture(ar, kMapChunkPreview);
  MapChunkWriteValue(ar, kMapChunkPreviewFlags, map.m_dwPreviewRenderFlags);
  const CW3Image& picture = map.m_MinimapPicture;
  if (picture.IsComplete()) {
    ar.BeginBlock(kMapChunkMinimapPicture);
    MapChunkWriteValue(ar, 10, picture.m_dwWidth);
    MapChunkWriteValue(ar, 20, picture.m_dwHeight);
    MapChunkWriteValue(ar, 30, picture.m_dwPitch);
    MapChunkWriteValue(ar, 40, picture.m_dwFormat);
    ar.WriteChunk(50, picture.m_pPixels, picture.m_dwSize);
    ar.EndBlock();
  }
  // A map without cell bytes gets a leaf of zeros. This also sizes the buffer to one byte per
  // cell, which the cell flags loop further down relies on; a resize in between would break it.
  out.assign(map.m_dwCellCount, 0);
  if (map.m_pCellBytes != nullptr) std::memcpy(out.data(), map.m_pCellBytes, map.m_dwCellCount);
  WriteLeaf(ar, kMapChunkCellBytes, out);
  MapChunkWriteValue(ar, kMapChunkMapId, map.m_dwMapId);
  if (stored != nullptr && !stored->lights.empty()) WriteMapLights(ar, stored->lights);
  // Has to come after the diagonal pass, so that the flags hold the map's real diagonals and not
  // the automatic ones.
  for (DWORD i = 0; i < map.m_dwCellCount; ++i) out[i] = map.m_pCells[i].ucFlags;
  WriteLeaf(ar, kMapChunkCellFlags, out);
  // The minimap layers are drawn afresh; where the ground cannot be drawn
  // the layers the map was read with are written again, else blank ones.
  if (!WriteDrawnMinimapLayers(ar, map)) {
    if (stored != nullptr && !stored->minimapLayers.empty())
      WriteRawBlock(ar, kMapChunkMinimapLayers, stored->minimapLayers);
    else
      WriteBlankMinimapLayers(ar);
  }
  MapChunkWriteValue(ar, kMapChunkValueD, map.m_dwStoredValueD);
  map.m_Tracks.Write(ar);
  MapChunkWriteValue(ar, kMapChunkFlags, map.m_dwFlags);
  std::vector<BYTE> camera(map.m_strCameraName.GetText(),
                           map.m_strCameraName.GetText() + map.m_strCameraName.GetLength());
  camera.push_back(0);
  WriteLeaf(ar, kMapChunkCameraName, camera);
  ar.WriteChunk(kMapChunkCameraFactors, map.m_afCameraFactors, sizeof(map.m_afCameraFactors));
  ar.BeginBlock(kMapChunkPlayableRect);
  // The file holds whole cells, so a scale of 2 drops an odd half: a bound of 5 half-cells is
  // written as 2.
  MapChunkWriteValue(ar, 10, map.m_PlayRect.x0 / kMapCellScale);
  MapChunkWriteValue(ar, 20, map.m_PlayRect.y0 / kMapCellScale);
  MapChunkWriteValue(ar, 30, map.m_PlayRect.x1 / kMapCellScale);
  MapChunkWriteValue(ar, 40, map.m_PlayRect.y1 / kMapCellScale);
  ar.EndBlock();
  ar.EndBlock();
}

namespace {

// The state of one map block being read.
struct SMapReader {
  CChunkArchive& ar;
  SMapChainOwner* scenario;
  std::unique_ptr<CMap> map;
  // The scenario's totals, or the reader's own for a map read alone.
  SMapReadTotals ownTotals;
  // Binds to this object's own totals when there is no scenario, so a reader must stay where it
  // was built; a moved one would still refer to the old object. The member also has to be declared
  // after the two it is initialised from.
  SMapReadTotals& totals = scenario != nullptr ? scenario->readTotals : ownTotals;
  LONG fileW = 0;
  LONG fileH = 0;
  bool heightsRead = false;
  bool diagonalsRead = false;
  bool terrainRead = false;

  void ReadCreate() {
    BYTE record[kCreateRecordSize] = {};
    ar.ReadDataTo(record, sizeof(record));
    LONG w, h;
    std::memcpy(&w, record, 4);
    std::memcpy(&h, record + 4, 4);
    // The upper bound also keeps the rounding and the casts below within range.
    if (w <= 0 || h <= 0 || w > kMapMaxCells || h > kMapMaxCells) throw CVrnException(XXX_E_BADFORMAT);
    // Sides are rounded up to a multiple of 8: 65 becomes 72 and 64 stays 64. The file's own size
    // is kept in fileW and fileH, because the stored grids have rows of that length.
    const LONG madeW = (w + 7) & ~7, madeH = (h + 7) & ~7;
    // The scenario's limits are checked before the map is made.
    const DWORD cells = static_cast<DWORD>(madeW * madeH);
    if (totals.dwMaps >= kScenarioMaxMaps || totals.dwCells > kScenarioMaxMapCells - cells)
      throw CVrnException(XXX_E_BADFORMAT);
    fileW = w;
    fileH = h;
    // The reader owns the map from here on, also one made by the extension, and deletes it if a
    // later item throws.
    map.reset(g_pMapChunkExtension != nullptr ? g_pMapChunkExtension->CreateMap(madeW, madeH, scenario)
                                              : new CMap(madeW, madeH, scenario));
    ++totals.dwMaps;
    totals.dwCells += cells;
    WORD offset = GetU16(record + 12);
    char name[32] = {};
    // The offset comes from the file, so the copy is limited to what is left of the record: offset
    // 16 gives 31 bytes, offset 40 gives 8, and 48 or more leaves the name empty.
    if (offset < kCreateRecordSize) std::memcpy(name, record + offset, std::min<std::size_t>(31, kCreateRecordSize - offset));
    name[31] = 0;
    map->SetName(name);
    map->SetTileset(nullptr);
  }

  // A height the file gives: a value that is not finite, or beyond what the
  // loaded map keeps (whole thousandths in 32 bits), is damage, not terrain.
  // The game keeps heights in whole thousandths; the editor keeps them as
  // stored, so that a load and a save change no height.
  static float KeptHeight(float v) {
    if constexpr (kXxxEditorBuild) return v;
    return RoundThousandth(v);
  }

  static float CheckHeight(float v) {
    // The test is written as a negated range because every comparison with NaN is false. Asking
    // whether the value lies below or above the limits instead would let NaN pass.
    if (!(v >= -kMapMaxHeight && v <= kMapMaxHeight)) throw CVrnException(XXX_E_BADFORMAT);
    return v;
  }

  void ReadHeights() {
    std::vector<BYTE> leaf = ReadPending(ar);
    CMap& m = *map;
    const std::size_t fileVerts = static_cast<std::size_t>(fileW + 1) * (fileH + 1);
    // Size alone picks the form. A 64 x 64 file has 65 x 65 = 4225 vertices, so 16900 bytes or
    // more is dense and anything shorter is a list of records over a zeroed map.
    if (leaf.size() < fileVerts * 4) {
      std::memset(m.m_pVertices, 0, m.m_dwVertexCount * sizeof(SMapVertex));
      ForEachSparse(leaf, [&](WORD x, WORD y, float v) {
        if (x <= m.m_iWidth && y <= m.m_iHeight) m.GetVertex(x, y)->fHeight = CheckHeight(v);
      });
    } else {
      // Walks the made map but indexes the leaf with the file's row length of fileW + 1. With a
      // file 65 cells wide and a map of 72, columns 0 to 65 come from the leaf and 66 to 72 are
      // set to zero.
      for (LONG y = 0; y <= m.m_iHeight; ++y)
        for (LONG x = 0; x <= m.m_iWidth; ++x)
          m.GetVertex(x, y)->fHeight =
              x <= fileW && y <= fileH ? CheckHeight(GetF32(&leaf[4 * (static_cast<std::size_t>(y) * (fileW + 1) + x)]))
                                       : 0.0f;
    }
    heightsRead = true;
    // The editor computes a read map's normals once, when the map is readied
    // for editing (its cell flags read and its static lights computed).
    if constexpr (kXxxEditorBuild)
      m.RecalcCellSummaries(nullptr, nullptr);
    else
      m.RecalcCells(nullptr, nullptr);
    if (g_pMapChunkExtension != nullptr) g_pMapChunkExtension->OnHeightsRead(m);
  }

  // Dense values in index order into the start of an array of count slots.
  template <typename Set>
  void ReadDense(DWORD count, Set set) {
    std::vector<BYTE> leaf = ReadPending(ar);
    // A short leaf fills only the first elements and a long one is cut at count; the rest of the
    // array keeps its values.
    const std::size_t n = std::min<std::size_t>(leaf.size() / 4, count);
    for (std::size_t i = 0; i < n; ++i) set(i, GetF32(&leaf[4 * i]));
  }

  void ReadDiagonals() {
    std::vector<BYTE> leaf = ReadPending(ar);
    CMap& m = *map;
    // An all-zero height grid is not written, so a missing one means flat ground. The heights must
    // be zeroed before ChooseDiagonals, which would otherwise work from unset values.
    if (!heightsRead)
      for (DWORD i = 0; i < m.m_dwVertexCount; ++i) m.m_pVertices[i].fHeight = 0.0f;
    m.ChooseDiagonals(nullptr, nullptr);
    for (std::size_t i = 0; i + 4 <= leaf.size(); i += 4) {
      const WORD x = GetU16(&leaf[i]), y = GetU16(&leaf[i + 2]);
      // The leaf lists exceptions to the automatic choice, so each record flips a bit instead of
      // setting it. This gives the right diagonal only if the choice is made from the same heights
      // as at writing.
      if (x < m.m_iWidth && y < m.m_iHeight) m.GetCell(x, y)->ucFlags ^= MAP_CELL_DIAGONAL;
    }
    diagonalsRead = true;
  }

  void ReadVertexColors() {
    std::vector<BYTE> leaf = ReadPending(ar);
    CMap& m = *map;
    if (m.m_pVertexColors == nullptr) return;
    const std::size_t fileVerts = static_cast<std::size_t>(fileW + 1) * (fileH + 1);
    // As with the heights, a leaf too short for 6 bytes per file vertex is taken as sparse 10-byte
    // records.
    if (leaf.size() < fileVerts * 6) {
      std::memset(m.m_pVertexColors, 0, m.m_dwVertexCount * sizeof(SMapVertexColor));
      for (std::size_t i = 0; i + 10 <= leaf.size(); i += 10) {
        const WORD x = GetU16(&leaf[i]), y = GetU16(&leaf[i + 2]);
        if (x > m.m_iWidth || y > m.m_iHeight) continue;
        m.m_pVertexColors[x + y * (m.m_iWidth + 1)] = {GetU32(&leaf[i + 4]), leaf[i + 8], leaf[i + 9]};
      }
    } else {
      for (LONG y = 0; y <= m.m_iHeight; ++y)
        for (LONG x = 0; x <= m.m_iWidth; ++x) {
          SMapVertexColor& c = m.m_pVertexColors[x + y * (m.m_iWidth + 1)];
          if (x <= fileW && y <= fileH) {
            const BYTE* p = &leaf[6 * (static_cast<std::size_t>(y) * (fileW + 1) + x)];
            c = {GetU32(p), p[4], p[5]};
          } else {
            c = {0, 0, 0};
          }
        }
    }
  }

  void ReadStacks() {
    CMap& m = *map;
    const LONG W = m.m_iWidth, H = m.m_iHeight;
    // The position of the next stored stack. It starts at the first position the writer visits and
    // moves on only when a block 30 has been read, so other items in between do not disturb it.
    LONG x = 1, y = 1;
    IMapGameData* data = GetMapGameData();
    IMapChunkExtension* extension =
        g_pMapChunkExtension != nullptr && g_pMapChunkExtension->OwnsStacks(m) ? g_pMapChunkExtension : nullptr;
    std::vector<std::pair<DWORD, SStoredCellStack>> stored;
    MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
      if (id == 10) {
        std::vector<BYTE> leaf = ReadPending(ar);
        ForEachSparse(leaf, [&](WORD vx, WORD vy, float v) {
          if (vx <= W && vy <= H) m.m_pVertexValues[vx + vy * (W + 1)] = v;
        });
        return;
      }
      if (id == 20) {
        ReadDense(m.m_dwVertexValueCount, [&](std::size_t i, float v) { m.m_pVertexValues[i] = v; });
        return;
      }
      if (id != 30 || !MapChunkIsBlock(ar, size)) return;
      if (y >= H - 2 || x >= W - 2) {
        // More stored stacks than the map has positions: passed over.
        return;
      }
      if (extension != nullptr) {
        ReadExtensionStack(x, y, *extension, stored);
      } else {
        ReadMapStack(x, y, data);
      }
      // Repeats the writer's loop: on a map 8 wide x goes 1, 3, 5, and the next step to 7 reaches
      // W - 2 = 6 or more, so it wraps to 1 and y grows by 2.
      x += 2;
      if (x >= W - 2) {
        x = 1;
        y += 2;
      }
    });
  }

  // Position (ex, ey) of a stored stack before (x, y): the source a leaf 30
  // may name.
  bool IsEarlierStoredPosition(DWORD earlier, LONG x, LONG y) const {
    const CMap& m = *map;
    const LONG W = m.m_iWidth, H = m.m_iHeight;
    const LONG ex = static_cast<LONG>(earlier % static_cast<DWORD>(W));
    const LONG ey = static_cast<LONG>(earlier / static_cast<DWORD>(W));
    return earlier < m.m_dwCellCount && (ex & 1) == 1 && (ey & 1) == 1 && ex < W - 2 && ey < H - 2 &&
           (ey < y || (ey == y && ex < x));
  }

  // One block 30 for an extension that keeps the stacks: checked whole (a
  // leaf 20 of 1 + 4n bytes, n at most 16; a leaf 30 of 4 bytes naming an
  // earlier position; a leaf 40 of 1 byte), else the read fails.
  void ReadExtensionStack(LONG x, LONG y, IMapChunkExtension& extension,
                          std::vector<std::pair<DWORD, SStoredCellStack>>& stored) {
    SStoredCellStack stack;
    MapChunkForEachChild(ar, [&](DWORD child, DWORD childSize) {
      if (child == 20) {
        const std::vector<BYTE> leaf = ReadPending(ar);
        if (leaf.empty() || leaf[0] > kStoredStackDepth || leaf.size() != 1 + 4 * static_cast<std::size_t>(leaf[0]))
          throw CVrnException(XXX_E_BADFORMAT);
        stack.count = leaf[0];
        for (std::size_t i = 0; i < leaf[0]; ++i) stack.ids[i] = GetU32(&leaf[1 + 4 * i]);
      } else if (child == 30) {
        if (childSize != 4) throw CVrnException(XXX_E_BADFORMAT);
        // The starting value lies beyond any cell index, so if the read leaves it untouched the
        // position check rejects it.
        DWORD earlier = 0xFFFFFFFFu;
        MapChunkReadValue(ar, earlier);
        if (!IsEarlierStoredPosition(earlier, x, y)) throw CVrnException(XXX_E_BADFORMAT);
        const auto source = std::find_if(stored.begin(), stored.end(), [&](const auto& s) { return s.first == earlier; });
        if (source == stored.end()) throw CVrnException(XXX_E_BADFORMAT);
        stack = source->second;
      } else if (child == 40) {
        if (childSize != 1) throw CVrnException(XXX_E_BADFORMAT);
        stack.mark = true;
      }
    });
    // Stored even when the block held nothing, so that every position read so far can be found.
    // Ids are handed to the extension as read, with no lookup.
    stored.emplace_back(static_cast<DWORD>(map->GetCellIndex(x, y)), stack);
    extension.PutStoredStack(*map, x, y, stack);
  }

  void ReadMapStack(LONG x, LONG y, IMapGameData* data) {
    CMap& m = *map;
    const LONG W = m.m_iWidth, H = m.m_iHeight;
    const LONG index = m.GetCellIndex(x, y);
    SCellStack& stack = m.m_pCellStacks[index];
    MapChunkForEachChild(ar, [&](DWORD child, DWORD) {
      if (child == 20) {
        std::vector<BYTE> leaf = ReadPending(ar);
        if (leaf.empty()) return;
        // The count is the least of what the leaf claims, what a stack can hold and what the bytes
        // supply: a 10-byte leaf claiming 3 ids gives (10 - 1) / 4 = 2.
        const std::size_t n = std::min<std::size_t>({leaf[0], kMapStackDepth, (leaf.size() - 1) / 4});
        stack.ucCount = 0;
        for (std::size_t i = 0; i < n; ++i) {
          const STerrainKind* kind = data != nullptr ? data->FindTerrainKind(GetU32(&leaf[1 + 4 * i])) : nullptr;
          // Unknown ids are left out and the later kinds close the gap. Ids 5, 9, 7 with 9 unknown
          // give a stack of two kinds, so the stored count cannot be taken over as it is.
          if (kind != nullptr) stack.apKinds[stack.ucCount++] = kind;
        }
        stack.ucFlags |= MAP_STACK_LOADED;
      } else if (child == 30) {
        DWORD earlier = 0xFFFFFFFFu;
        MapChunkReadValue(ar, earlier);
        // Only a position stored before this one may be named.
        const LONG ex = static_cast<LONG>(earlier % static_cast<DWORD>(W));
        const LONG ey = static_cast<LONG>(earlier / static_cast<DWORD>(W));
        const bool valid = earlier < m.m_dwCellCount && (ex & 1) == 1 && (ey & 1) == 1 && ex < W - 2 &&
                           ey < H - 2 && (ey < y || (ey == y && ex < x));
        if (!valid) throw CVrnException(XXX_E_BADFORMAT);
        // The source cell was filled when its own block was read, so kinds, count and mark can be
        // copied from the map itself.
        const SCellStack& source = m.m_pCellStacks[earlier];
        stack = source;
        stack.ucFlags = static_cast<BYTE>((stack.ucFlags & ~MAP_STACK_MARK) | (source.ucFlags & MAP_STACK_MARK) |
                                          MAP_STACK_LOADED);
      } else if (child == 40) {
        // The byte is read but its value is not used; the leaf being there is what sets the mark.
        BYTE flag = 0;
        MapChunkReadValue(ar, flag);
        stack.ucFlags |= MAP_STACK_MARK;
      }
    });
    // Done after all items of the block, so the three neighbours get the finished stack. The file
    // stores only the upper-left cell of each 2 x 2 group.
    m.m_pCellStacks[m.GetCellIndex(x + 1, y)] = stack;
    m.m_pCellStacks[m.GetCellIndex(x, y + 1)] = stack;
    m.m_pCellStacks[m.GetCellIndex(x + 1, y + 1)] = stack;
  }

  void ReadMinimapPicture() {
    DWORD values[4] = {0, 0, 0, 0};
    std::vector<BYTE> pixels;
    MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
      // The id gives the slot: 10 is the width, 20 the height, 30 the pitch and 40 the format, so
      // id 30 goes to 30 / 10 - 1 = 2. Missing ones stay 0.
      if (id >= 10 && id <= 40 && id % 10 == 0 && !MapChunkIsBlock(ar, size)) MapChunkReadValue(ar, values[id / 10 - 1]);
      if (id == 50 && !MapChunkIsBlock(ar, size)) pixels = ReadPending(ar);
    });
    // The pixel bytes must hold the rows the description names (or, for a
    // compressed picture, the stated size); a compressed picture's rows are
    // rows of 4 x 4 blocks.
    CW3Image described;
    described.m_dwFormat = values[3];
    // A compressed picture 64 high has (64 + 3) / 4 = 16 rows of blocks. The sums use 64 bits
    // because a pitch times a height from the file can exceed 32.
    const unsigned long long rows = described.IsCompressed() ? (values[1] + 3ull) / 4 : values[1];
    const unsigned long long rowsBytes = static_cast<unsigned long long>(values[2]) * rows;
    // A picture that does not fit its description is left out without failing the read; the map
    // simply has no stored picture.
    if (pixels.empty() || (rowsBytes != pixels.size() && values[2] != pixels.size())) return;
    map->m_MinimapPicture.Set(values[0], values[1], values[2], values[3], pixels.data(),
                              static_cast<DWORD>(pixels.size()));
  }

  // The minimap layers are kept when both pictures fill their leaves. Each
  // picture of the minimap's own size goes to the map's minimap (the ground
  // in A1R5G5B5, the shading in R5G6B5); one of another size, or whose leaf
  // is short of its rows, is left out, and the minimap renders it instead.
  void ReadMinimapLayers(std::vector<BYTE> body) {
    DWORD width = 0, height = 0, ground = 0, shading = 0;
    std::vector<BYTE> groundPixels, shadingPixels;
    const bool walked = WalkStoredBlock(body, [&](CChunkArchive& inner, DWORD id, DWORD size) {
      WORD v = 0;
      const bool leaf = !MapChunkIsBlock(inner, size);
      // Read through a 16-bit variable to match the width these values are written with, then
      // widened.
      if (id == 10) MapChunkReadValue(inner, v), width = v;
      if (id == 20) MapChunkReadValue(inner, v), height = v;
      if (id == 30) ground = size;
      if (id == 40) shading = size;
      if (id == 30 && leaf) groundPixels = ReadPending(inner);
      if (id == 40 && leaf) shadingPixels = ReadPending(inner);
    });
    if (!walked) return;
    const LONG w = static_cast<LONG>(width), h = static_cast<LONG>(height);
    if (width == kMinimapSide && height == kMinimapSide) {
      W3Minimap& minimap = map->GetMinimap();
      minimap.LoadStoredGround(groundPixels.data(), w, h, 2 * w, static_cast<DWORD>(groundPixels.size()), 25);
      minimap.LoadStoredShading(shadingPixels.data(), w, h, 2 * w, static_cast<DWORD>(shadingPixels.size()), 23);
    }
    // Two bytes a pixel, so 192 x 192 needs 73728 bytes in each leaf. The untouched body is kept
    // as well, since WriteMapChunk writes it again when the ground cannot be drawn.
    const DWORD bytes = width * height * 2;
    if (bytes != 0 && ground == bytes && shading == bytes && map->m_pStoredChunks != nullptr)
      map->m_pStoredChunks->minimapLayers = std::move(body);
  }

  // The rectangle is stored in cells and kept in half-cells (cells in the
  // editor's build); a bound outside the map is damage (and doubling it
  // could overflow).
  void ReadPlayableRect() {
    LONG v[4] = {0, 0, 0, 0};
    MapChunkForEachChild(ar, [&](DWORD id, DWORD) {
      if (id >= 10 && id <= 40 && id % 10 == 0) MapChunkReadValue(ar, v[id / 10 - 1]);
    });
    const LONG limits[4] = {map->m_iWidth, map->m_iHeight, map->m_iWidth, map->m_iHeight};
    // Checked before the scaling below, and a missing bound passes as 0. An unusable bound fails
    // the whole read instead of being clamped.
    for (int i = 0; i < 4; ++i)
      if (v[i] < 0 || v[i] > limits[i]) throw CVrnException(XXX_E_BADFORMAT);
    constexpr LONG s = kMapCellScale;
    map->SetPlayableRect({s * v[0], s * v[1], s * v[2], s * v[3]});
  }

  // The placed lights. The stored count reserves room, but never more than
  // the block's bytes can hold (each light is a block of at least the
  // smallest block's size); a later light list replaces an earlier one.
  void ReadLights(std::vector<MapLight>& lights) {
    lights.clear();
    // An upper limit for the reservation: with 700 bytes pending at most 100 lights fit, so a
    // count of a billion still reserves only 100.
    const DWORD room = ar.GetPendingSize() / kMapLightSmallestBlock;
    MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
      if (id == 10 && !MapChunkIsBlock(ar, size)) {
        DWORD count = 0;
        MapChunkReadValue(ar, count);
        lights.reserve(std::min(count, room));
        return;
      }
      if (id != 20 || !MapChunkIsBlock(ar, size)) return;
      // The reference stays valid while the light's items are read, because nothing is added to
      // the list until this block has been walked.
      MapLight& light = lights.emplace_back();
      MapChunkForEachChild(ar, [&](DWORD child, DWORD childSize) {
        const bool block = MapChunkIsBlock(ar, childSize);
        if (child == 10) {
          if (!block) return;
          MapChunkForEachChild(ar, [&](DWORD axis, DWORD axisSize) {
            if (axis >= 10 && axis <= 30 && axis % 10 == 0 && !MapChunkIsBlock(ar, axisSize))
              MapChunkReadValue(ar, light.afPos[axis / 10 - 1]);
          });
          return;
        }
        if (block) return;
        switch (child) {
          case 20: MapChunkReadValue(ar, light.fMinRadius); break;
          case 30: MapChunkReadValue(ar, light.fMaxRadius); break;
          case 40: MapChunkReadValue(ar, light.dwDiffuse); break;
          case 50: MapChunkReadValue(ar, light.dwSpecular); break;
          case 61: MapChunkReadValue(ar, light.adwStored[0]); break;
          case 62: MapChunkReadValue(ar, light.adwStored[1]); break;
          default: break;
        }
      });
    });
  }

  // A closed block's body, or nothing for a leaf or an unclosed block.
  std::vector<BYTE> ReadBlockBody(DWORD size) {
    // For a leaf the empty result makes ReadMinimapLayers stop at once, since WalkStoredBlock
    // reports an empty body.
    if (!MapChunkIsBlock(ar, size)) return {};
    return ReadPending(ar);
  }

  // Called only once the map exists. Items may be missing, so cases that need an earlier one
  // either check for it or leave the work to Finish.
  void ReadItem(DWORD id, DWORD size) {
    CMap& m = *map;
    SMapStoredChunks* stored = m.m_pStoredChunks;
    switch (id) {
      case kMapChunkTileset: {
        DWORD unique = 0;
        MapChunkReadValue(ar, unique);
        IMapGameData* data = GetMapGameData();
        m.SetTileset(data != nullptr ? data->FindTileset(unique) : nullptr);
        break;
      }
      case kMapChunkName: {
        char name[33] = {};
        // One byte more than can be read stays zero, so a name that fills all 32 bytes is still
        // terminated.
        ar.ReadDataTo(name, 32);
        m.SetName(name);
        break;
      }
      case kMapChunkHeights:
        // Only the first height leaf counts. A later one would change the ground under diagonals
        // that were already chosen from it.
        if (!heightsRead) ReadHeights();
        break;
      case kMapChunkHeights2Sparse: {
        std::vector<BYTE> leaf = ReadPending(ar);
        // Vertices not listed take their first height, so this item must follow the heights. It is
        // passed through KeptHeight here because the first heights themselves are not rounded
        // until Finish.
        for (DWORD i = 0; i < m.m_dwVertexCount; ++i) m.m_pVertices[i].fHeight2 = KeptHeight(m.m_pVertices[i].fHeight);
        ForEachSparse(leaf, [&](WORD x, WORD y, float v) {
          if (x <= m.m_iWidth && y <= m.m_iHeight) m.GetVertex(x, y)->fHeight2 = KeptHeight(CheckHeight(v));
        });
        break;
      }
      case kMapChunkHeights2Dense:
        ReadDense(m.m_dwVertexCount, [&](std::size_t i, float v) { m.m_pVertices[i].fHeight2 = CheckHeight(v); });
        break;
      case kMapChunkCellValuesSparse: {
        std::vector<BYTE> leaf = ReadPending(ar);
        ForEachSparse(leaf, [&](WORD x, WORD y, float v) {
          if (x < m.m_iWidth && y < m.m_iHeight) m.GetCell(x, y)->fValue = v;
        });
        break;
      }
      case kMapChunkCellValuesDense:
        ReadDense(m.m_dwCellCount, [&](std::size_t i, float v) { m.m_pCells[i].fValue = v; });
        break;
      case kMapChunkDiagonals:
        if (!diagonalsRead) ReadDiagonals();
        break;
      case kMapChunkVertexColors: ReadVertexColors(); break;
      case kMapChunkTerrain:
        if (m.m_pTerrain != nullptr && !MapChunkIsBlock(ar, size)) {
          // The terrain is given the file's size in vertices, not the made map's, since its data
          // was stored for that size.
          m.m_pTerrain->ReadChunk(ar, fileW + 1, fileH + 1);
          terrainRead = true;
        }
        break;
      case kMapChunkPreview:
        // Only a preview of the exact size is kept, the same condition WriteMapChunk tests before
        // it writes the preview again.
        if (stored != nullptr && size == kMapPreviewChunkSize) stored->preview = ReadPending(ar);
        break;
      case kMapChunkStacks:
        if (MapChunkIsBlock(ar, size)) ReadStacks();
        break;
      case kMapChunkPreviewFlags: MapChunkReadValue(ar, m.m_dwPreviewRenderFlags); break;
      case kMapChunkMapId: MapChunkReadValue(ar, m.m_dwMapId); break;
      case kMapChunkValueD: MapChunkReadValue(ar, m.m_dwStoredValueD); break;
      case kMapChunkFlags: MapChunkReadValue(ar, m.m_dwFlags); break;
      case kMapChunkCameraFactors: MapChunkReadValue(ar, m.m_afCameraFactors); break;
      case kMapChunkCellBytes:
        if (m.m_pCellBytes != nullptr) ar.ReadDataTo(m.m_pCellBytes, m.m_dwCellCount);
        break;
      case kMapChunkCellFlags: {
        std::vector<BYTE> leaf = ReadPending(ar);
        const std::size_t n = std::min<std::size_t>(leaf.size(), m.m_dwCellCount);
        // Replaces the whole flag byte of each cell, diagonal bits included. The writer puts this
        // leaf after the diagonals, and it holds the same final diagonals.
        for (std::size_t i = 0; i < n; ++i) m.m_pCells[i].ucFlags = leaf[i];
        break;
      }
      case kMapChunkCameraName:
        if (!MapChunkIsBlock(ar, size)) ar.ReadString(m.m_strCameraName);
        break;
      case kMapChunkMinimapPicture:
        if (MapChunkIsBlock(ar, size)) ReadMinimapPicture();
        break;
      case kMapChunkMinimapLayers:
        if (scenario != nullptr && scenario->bSkipStoredMinimapLayers != 0) break;
        ReadMinimapLayers(ReadBlockBody(size));
        break;
      case kMapChunkEnvironment:
        if (MapChunkIsBlock(ar, size)) {
          // The limit covers all maps of the scenario. This map's keys join the totals only in
          // Finish, so those already read are added here. At or over the limit keysLeft is 0, as
          // the plain subtraction would wrap round to a huge number.
          const DWORD held = totals.dwEnvKeys + m.m_Tracks.GetKeyCount();
          DWORD keysLeft = held < kScenarioMaxEnvKeys ? kScenarioMaxEnvKeys - held : 0;
          m.m_Tracks.Read(ar, &keysLeft);
        }
        break;
      case kMapChunkLights:
        if (stored != nullptr && MapChunkIsBlock(ar, size)) ReadLights(stored->lights);
        break;
      case kMapChunkPlayableRect:
        if (MapChunkIsBlock(ar, size)) ReadPlayableRect();
        break;
      default:
        if (g_pMapChunkExtension != nullptr) g_pMapChunkExtension->ReadItem(ar, m, id, size);
        break;
    }
  }

  void Finish() {
    CMap& m = *map;
    totals.dwEnvKeys += m.m_Tracks.GetKeyCount();
    // If the diagonals were read without heights, ReadDiagonals has zeroed the heights already.
    if (!heightsRead && !diagonalsRead)
      for (DWORD i = 0; i < m.m_dwVertexCount; ++i) m.m_pVertices[i].fHeight = 0.0f;
    // Rounding waits until here so that the diagonals listed in the file are applied to a choice
    // made from the heights as stored.
    for (DWORD i = 0; i < m.m_dwVertexCount; ++i) m.m_pVertices[i].fHeight = KeptHeight(m.m_pVertices[i].fHeight);
    // No diagonals leaf means that every cell had the automatic choice when the map was written,
    // so making that choice restores them.
    if (!diagonalsRead) m.ChooseDiagonals(nullptr, nullptr);
    // A map without weights takes them from its cell records.
    if (!terrainRead && m.m_pTerrain != nullptr) m.m_pTerrain->BuildFromCells();
  }
};

}  // namespace

CMap* ReadMapChunk(CChunkArchive& ar, SMapChainOwner* scenario) {
  // Without a scenario the reader counts in its own zeroed totals, so the limits then apply to
  // this map alone.
  SMapReader reader{ar, scenario, nullptr, {}};
  MapChunkForEachChild(ar, [&](DWORD id, DWORD size) {
    if (id == kMapChunkCreate) {
      // Only the first create record makes a map; a second would throw away everything read so
      // far, so it is ignored.
      if (reader.map == nullptr && !MapChunkIsBlock(ar, size)) reader.ReadCreate();
      return;
    }
    if (reader.map != nullptr) reader.ReadItem(id, size);
  });
  // A block without a create record is not an error here: the result is null and nothing is
  // thrown.
  if (reader.map == nullptr) return nullptr;
  reader.Finish();
  // Ownership passes to the caller, who must delete the map. Up to this point an exception frees
  // it through the reader.
  return reader.map.release();
}

// XXX_OK does not promise a map: a block without a create record gives XXX_OK with *ppMap null, so
// callers have to test the pointer as well.
DWORD TryReadMapChunk(CChunkArchive& ar, SMapChainOwner* scenario, CMap** ppMap) {
  *ppMap = nullptr;
  try {
    *ppMap = ReadMapChunk(ar, scenario);
    return XXX_OK;
  } catch (CXxxException& e) {
    return e.GetCode();
  }
}
