/*
 * Copies the selected part of a map into layers of records, turns or mirrors them, stores them as
 * bytes and lays them down again at an anchor cell. Positions are relative to an origin near the
 * middle of the selection, so a turn about zero keeps the layers aligned. Capture reads the map,
 * Write and Read carry the records through a byte block, and Paste changes the map the buffer
 * points to. The layer bits decide which sections take part in each step. The clipboard functions
 * at the end join these steps and hand the result to the paste tool.
 */
#include "editor/tools/SelectionCopy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/errors/ResultCodes.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorClipboard.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWorld.h"
#include "editor/terrain/CliffObjects.h"
#include "editor/terrain/CliffPieces.h"
#include "editor/terrain/CliffPlacing.h"
#include "editor/terrain/Heightmap.h"
#include "editor/terrain/Passability.h"
#include "editor/terrain/TileShaping.h"
#include "editor/tools/EntityChange.h"
#include "editor/tools/GeneralSelection.h"
#include "editor/tools/MapSnapshot.h"
#include "editor/tools/SelectionPaste.h"
#include "files/MemoryStream.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/terrain/Terrain.h"

namespace {

constexpr std::int64_t kUnits = kCopyUnitsPerCell;
// The largest copy coordinate a read record may hold: far beyond any map
// (512 cells), small enough that no sum or product of the paste overflows.
constexpr std::int64_t kCoordinateLimit = std::int64_t{1} << 40;

// Integer division truncating toward zero (as C++ does), kept as a name.
std::int64_t Div(std::int64_t a, std::int64_t b) { return a / b; }

// Coordinates off the map count as unselected, so VertexTouched can ask for the cells at x - 1 and
// y - 1 along the map's edge without a check of its own.
bool Selected(const BYTE* footprint, LONG width, LONG height, LONG x, LONG y) {
  return x >= 0 && y >= 0 && x < width && y < height && footprint[x + y * width] != 0;
}

// A vertex is taken when one of the four cells around it is selected: a single cell takes 4
// vertices, a block of 3 x 2 cells takes 4 x 3 = 12.
bool VertexTouched(const BYTE* footprint, LONG width, LONG height, LONG x, LONG y) {
  return Selected(footprint, width, height, x - 1, y - 1) || Selected(footprint, width, height, x, y - 1) ||
         Selected(footprint, width, height, x - 1, y) || Selected(footprint, width, height, x, y);
}

// The entities are gathered into a list before the caller acts on them, so Paste can remove them
// without disturbing the walk over the slots. Without a world or a grid for the map the list is
// empty.
std::vector<SEntity*> EntitiesOfMap(CMap* map) {
  std::vector<SEntity*> out;
  DimensionGrid* grid = g_pEditorWorld != nullptr ? EditorMapGrid(map, false) : nullptr;
  if (grid == nullptr) return out;
  const DWORD highest = g_pEditorWorld->GetHighestSlot();
  for (DWORD slot = kEditorFirstSlot; slot <= highest; ++slot) {
    SEntity* entity = g_pEditorWorld->GetAt(slot);
    if (entity != nullptr && g_pEditorWorld->IsInUse(entity) && entity->Id.kind != kSnapshotSkippedKind &&
        g_pEditorWorld->GetEntityGrid(entity) == grid)
      out.push_back(entity);
  }
  return out;
}

// The cells an entity stands on: the cells the map's grid holds it in (its
// anchor and each offset of its shape), else its own cell.
std::vector<CellPos> EntityCells(const DimensionGrid* grid, SEntity* entity) {
  std::vector<CellPos> cells;
  const CellPos* anchor = grid != nullptr ? grid->GetAnchor(entity) : nullptr;
  const std::vector<CellPos>* offsets = grid != nullptr ? grid->GetOffsets(entity) : nullptr;
  if (anchor == nullptr || offsets == nullptr || offsets->empty()) {
    cells.push_back(entity->spPos);
    return cells;
  }
  for (const CellPos& offset : *offsets)
    cells.push_back({static_cast<SHORT>(anchor->x + offset.x), static_cast<SHORT>(anchor->y + offset.y)});
  return cells;
}

// The one cliff piece in the cell takes the copied piece's type when both
// belong to the same level list (at the copied facing).
void KeepPieceVariation(CMap* map, LONG x, LONG y, WORD typeIndex, float facing) {
  SEntity* existing = nullptr;
  // With no piece or several pieces in the cell there is no single one to compare, and a piece
  // that already has the copied type needs no change.
  if (CountCliffObjects(map, x, y, &existing) != 1 || existing == nullptr || existing->wTypeIndex == typeIndex) return;
  const SCliffTypeRecord* now = CliffPieceTables().TypeRecord(existing->wTypeIndex);
  const SCliffTypeRecord* copied = CliffPieceTables().TypeRecord(typeIndex);
  // Only the standing piece is asked for its first level here, because Paste calls this for copied
  // types that already passed IsCliffPieceType.
  if (now == nullptr || copied == nullptr || now->levelA == nullptr) return;
  if (SameLevelList(*now, existing->Dir, *copied, facing)) ChangeCliffObjectType(map, existing, typeIndex);
}

// A cliff piece: a type that a cliff level's lists name (its cliff record
// has a first level).
bool IsCliffPieceType(WORD typeIndex) {
  const SCliffTypeRecord* record = CliffPieceTables().TypeRecord(typeIndex);
  return record != nullptr && record->levelA != nullptr;
}

bool TakesEntity(const SEntity* entity, std::uint32_t layers) {
  const SEntityType* type = entity->pType;
  if (type == nullptr) return false;
  // Cliff pieces follow the cliff layer before the entity categories are asked, so they are taken
  // even when the other entity layers are off.
  if ((layers & kCopyCliffs) != 0 && IsCliffPieceType(entity->wTypeIndex)) return true;
  SEntityCategoryValues values;
  values.building = (layers & kCopyBuildings) != 0;
  values.groundUnit = (layers & kCopyGroundUnits) != 0;
  values.airUnit = (layers & kCopyAirUnits) != 0;
  values.object = (layers & kCopyObjects) != 0;
  values.ambientSound = (layers & kCopyAmbientSounds) != 0;
  values.marker = 1;
  values.markerCliffPiece = 1;
  return SelectByEntityCategory(entity, true, values) != 0;
}

// Turns about the copy's origin, with y growing down the map. The point (2, 1) becomes (2, -1),
// (-2, 1), (1, -2) and (-1, 2) in the order of the cases. The two rotations undo each other.
void TurnPoint(SCopyPoint& p, int kind) {
  const std::int64_t x = p.x, y = p.y;
  switch (kind) {
    case kCopyFlipHorizontal: p = {x, -y}; break;
    case kCopyFlipVertical: p = {-x, y}; break;
    case kCopyRotateLeft: p = {y, -x}; break;
    case kCopyRotateRight: p = {-y, x}; break;
    default: break;
  }
}

// The result may leave the range of one full turn: 300 turned left gives 390. Paste and
// PreviewFootprint bring it back into range when they use it.
float TurnFacing(float f, int kind) {
  switch (kind) {
    case kCopyFlipHorizontal: return 180.0f - f;
    case kCopyFlipVertical: return 360.0f - f;
    case kCopyRotateLeft: return f + 90.0f;
    case kCopyRotateRight: return f - 90.0f;
    default: return f;
  }
}

void PutPoint(CByteBuffer& out, const SCopyPoint& p) {
  out.PutI64(p.x);
  out.PutI64(p.y);
}

// The limit is checked on both axes here, so the later sums with an anchor stay within 64 bits. On
// false the point may already hold the refused numbers, and Read then clears the buffer.
bool GetPoint(CByteBuffer& in, SCopyPoint* p) {
  if (!in.GetI64(&p->x) || !in.GetI64(&p->y)) return false;
  return p->x >= -kCoordinateLimit && p->x <= kCoordinateLimit && p->y >= -kCoordinateLimit &&
         p->y <= kCoordinateLimit;
}

void PutList(CByteBuffer& out, const TerrainLayerList& list) {
  const DWORD count = list.Count();
  out.PutI32(static_cast<std::int32_t>(count));
  for (DWORD i = 0; i < count; ++i) {
    out.PutU32(list.aEntries[i].pTerrain != nullptr ? list.aEntries[i].pTerrain->dwId : 0);
    out.PutF32(list.aEntries[i].fWeight);
  }
}

bool GetList(CByteBuffer& in, TerrainLayerList* list) {
  std::int32_t count = 0;
  // The count is checked before the loop because it becomes the index into the list's entries.
  if (!in.GetI32(&count) || count < 0 || count > kCopyMaxTextureEntries) return false;
  *list = TerrainLayerList{};
  list->dwCount = static_cast<DWORD>(count);
  for (std::int32_t i = 0; i < count; ++i) {
    if (!GetTerrainListEntry(in, &list->aEntries[i].pTerrain, &list->aEntries[i].fWeight)) return false;
  }
  return true;
}

// A record count that must fit the bytes left (each record at least
// minimum bytes).
bool GetCount(CByteBuffer& in, std::int32_t minimum, std::int32_t* n) {
  if (!in.GetI32(n) || *n < 0) return false;
  // The product is taken in 64 bits so that a large count cannot wrap. A count of 1000 with a
  // minimum of 24 needs 24000 bytes left, otherwise it is refused before the caller sizes a vector
  // by it.
  return static_cast<std::int64_t>(*n) * minimum <= in.Remaining();
}

bool CopyValueFits(float v) { return std::isfinite(v) && std::fabs(v) <= kUnitClipCoordinateLimit; }

}  // namespace

// ------------------------------------------------------------ capture

void CSelectionBuffer::Clear() {
  // The map pointer is left alone, and so is the mask pasteFootprint. Entities and properties have
  // to go together, since an entity record holds an offset into the property bytes.
  footprint = nullptr;
  corner = {};
  layers = 0;
  cells.clear();
  textures.clear();
  colours.clear();
  heights.clear();
  cliffs.clear();
  passability.clear();
  lights.clear();
  entities.clear();
  properties.clear();
}

// The selection is borrowed, not copied: footprint points at the caller's bytes, which must hold
// one byte per map cell, row by row. Cell layers take the selected cells, vertex layers the
// vertices touching them, and an entity is taken only when it stands wholly inside.
void CSelectionBuffer::Capture(CMap* source, const BYTE* selection, std::uint32_t copyLayers) {
  Clear();
  map = source;
  footprint = selection;
  layers = copyLayers;
  if (map == nullptr || selection == nullptr) return;
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x)
      if (selection[x + y * w] != 0) cells.push_back({x * kUnits + kCopyCellCentre, y * kUnits + kCopyCellCentre});
  if (cells.empty()) return;
  // The origin is the mean of the cell centres cut down to a whole cell. Cells 3, 4 and 5 have
  // centres 3.5, 4.5 and 5.5, so the mean 4.5 gives origin 4 and the cells become -0.5, 0.5 and
  // 1.5. A whole-cell origin keeps vertices on whole numbers and cell centres on halves.
  std::int64_t sumX = 0, sumY = 0;
  for (const SCopyPoint& c : cells) {
    sumX += c.x;
    sumY += c.y;
  }
  const auto n = static_cast<std::int64_t>(cells.size());
  const std::int64_t ox = Div(Div(sumX, n), kUnits) * kUnits;
  const std::int64_t oy = Div(Div(sumY, n), kUnits) * kUnits;
  for (SCopyPoint& c : cells) {
    c.x -= ox;
    c.y -= oy;
  }
  Recentre();
  const TerrainVertex* records = nullptr;
  // The vertex records are used only when their grid has one more column and row than the map has
  // cells, because v below is an index into a grid of exactly that width.
  if (CTerrain* terrain = map->m_pTerrain;
      terrain != nullptr && terrain->m_pVertices != nullptr && terrain->m_iColumns == w + 1 && terrain->m_iRows == h + 1)
    records = terrain->m_pVertices;
  const float* realHeights = TerrainLayer(map);
  for (LONG y = 0; y <= h; ++y)
    for (LONG x = 0; x <= w; ++x) {
      if (!VertexTouched(selection, w, h, x, y)) continue;
      const SCopyPoint at{x * kUnits - ox, y * kUnits - oy};
      const LONG v = x + y * (w + 1);
      if ((layers & kCopyTextures) != 0 && records != nullptr)
        textures.push_back({at, {records[v].Ground, records[v].Upper}});
      // Colours within four vertices of the map's edge are not copied, and Paste leaves the same
      // border alone.
      if ((layers & kCopyCustomColors) != 0 && map->m_pVertexColors != nullptr && x >= 4 && x <= w - 4 && y >= 4 &&
          y <= h - 4)
        colours.push_back({at, map->m_pVertexColors[v]});
      if ((layers & kCopyHeights) != 0 && realHeights != nullptr) heights.push_back({at, realHeights[v]});
    }
  const SCliffSquare* squares = MapCliffSquares(map);
  const BYTE* pass = PassabilityBytes(map);
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      if (selection[x + y * w] == 0) continue;
      const SCopyPoint at{x * kUnits + kCopyCellCentre - ox, y * kUnits + kCopyCellCentre - oy};
      if ((layers & kCopyCliffs) != 0 && squares != nullptr) cliffs.push_back({at, squares[x + y * w]});
      if ((layers & kCopyPassability) != 0 && pass != nullptr) passability.push_back({at, pass[x + y * w]});
    }
  // A stored light keeps the map's y as a negative z. The copy holds it as a positive y relative
  // to the origin, so that lights turn like the other points, and Paste negates it again.
  if ((layers & kCopyLights) != 0 && map->m_pStoredChunks != nullptr)
    for (const MapLight& light : map->m_pStoredChunks->lights) {
      const auto cx = static_cast<LONG>(light.afPos[0]);
      const auto cy = static_cast<LONG>(-light.afPos[2]);
      if (!Selected(selection, w, h, cx, cy)) continue;
      MapLight copy = light;
      copy.afPos[0] = light.afPos[0] - static_cast<float>(ox / kUnits);
      copy.afPos[2] = -light.afPos[2] - static_cast<float>(oy / kUnits);
      copy.dwSpare &= ~0xFFu;
      lights.push_back(copy);
    }
  if ((layers & kCopyAnyEntity) != 0)
    for (SEntity* entity : EntitiesOfMap(map)) {
      const DimensionGrid* grid = EditorMapGrid(map, false);
      if (!TakesEntity(entity, layers)) continue;
      bool inside = true;
      // One cell outside the selection is enough to leave the entity out. Paste is stricter about
      // what it removes: there, one touched cell is enough.
      for (const CellPos& cell : EntityCells(grid, entity)) inside = inside && Selected(selection, w, h, cell.x, cell.y);
      if (!inside) continue;
      SCopyEntity copy;
      // The call is given the shared property buffer along with the record, whose offset and
      // length later select this entity's part of it.
      WriteUnitClipboardRecord(&copy.record, entity, &properties);
      copy.centre = {static_cast<std::int64_t>(static_cast<double>(entity->fpCenterPos.x) * kUnits) - ox,
                     static_cast<std::int64_t>(static_cast<double>(entity->fpCenterPos.y) * kUnits) - oy};
      entities.push_back(copy);
    }
}

// Moves no record; it only finds the least x and the least y of the cells. The two may come from
// different cells: centres (-0.5, 1.5) and (1.5, -0.5) give the corner (-0.5, -0.5), which need
// not be a copied cell.
void CSelectionBuffer::Recentre() {
  if (cells.empty()) {
    corner = {};
    return;
  }
  corner = cells.front();
  for (const SCopyPoint& c : cells) {
    corner.x = std::min(corner.x, c.x);
    corner.y = std::min(corner.y, c.y);
  }
}

// Each layer turns about the same origin, so the records stay aligned with each other. Only
// positions and some facings change; heights, cliff levels and passability values are kept. An
// empty copy or an unknown kind is ignored.
void CSelectionBuffer::Transform(int kind) {
  if (cells.empty() || kind < kCopyFlipHorizontal || kind > kCopyRotateRight) return;
  for (SCopyPoint& c : cells) TurnPoint(c, kind);
  for (SCopyTexture& r : textures) TurnPoint(r.at, kind);
  for (SCopyColour& r : colours) TurnPoint(r.at, kind);
  for (SCopyHeight& r : heights) TurnPoint(r.at, kind);
  for (SCopyCliff& r : cliffs) TurnPoint(r.at, kind);
  for (SCopyPassability& r : passability) TurnPoint(r.at, kind);
  for (MapLight& light : lights) {
    // Lights hold their position as floats in cells, so it goes through whole copy units and back
    // to share TurnPoint with the other layers.
    SCopyPoint p{static_cast<std::int64_t>(static_cast<double>(light.afPos[0]) * kUnits),
                 static_cast<std::int64_t>(static_cast<double>(light.afPos[2]) * kUnits)};
    TurnPoint(p, kind);
    light.afPos[0] = static_cast<float>(static_cast<double>(p.x) * 0.0001);
    light.afPos[2] = static_cast<float>(static_cast<double>(p.y) * 0.0001);
  }
  for (SCopyEntity& e : entities) {
    TurnPoint(e.centre, kind);
    // The type is looked up by its unique id rather than by the index in the record. Types with
    // neither facing flag keep their facing, and those with only the optional flag turn when
    // g_bRotateFacing is on.
    const SEntityType* type = GetEntityType(GetEntityTypeIndexByUniqueId(e.record.typeUniqueId));
    const DWORD flags = type != nullptr ? type->dwFlags : 0;
    if ((flags & kCopyTurnFacingFlags) != 0 || ((flags & kCopyTurnFacingOption) != 0 && g_bRotateFacing))
      e.record.facing = TurnFacing(e.record.facing, kind);
  }
  // A turn can make another cell the leftmost or topmost, so the corner is found again.
  Recentre();
}

// This and the three methods below need at least one cell, since they start from the first one.
// The result is cut toward zero: a least centre of -1.5 cells gives -1, and 2.5 gives 2.
LONG CSelectionBuffer::MinCellX() const {
  std::int64_t v = cells.front().x;
  for (const SCopyPoint& c : cells) v = std::min(v, c.x);
  return static_cast<LONG>(Div(v, kUnits));
}
LONG CSelectionBuffer::MaxCellX() const {
  std::int64_t v = cells.front().x;
  for (const SCopyPoint& c : cells) v = std::max(v, c.x);
  return static_cast<LONG>(Div(v, kUnits));
}
LONG CSelectionBuffer::MinCellY() const {
  std::int64_t v = cells.front().y;
  for (const SCopyPoint& c : cells) v = std::min(v, c.y);
  return static_cast<LONG>(Div(v, kUnits));
}
LONG CSelectionBuffer::MaxCellY() const {
  std::int64_t v = cells.front().y;
  for (const SCopyPoint& c : cells) v = std::max(v, c.y);
  return static_cast<LONG>(Div(v, kUnits));
}

// ------------------------------------------------------------ byte form

void CSelectionBuffer::Write(CByteBuffer& out) const {
  // The estimate only sets how much is reserved at the start. The cap keeps it within the buffer's
  // 32-bit size.
  const std::int64_t estimate = (static_cast<std::int64_t>(cells.size()) + 4096) * 16 +
                                static_cast<std::int64_t>(lights.size() * 3 + textures.size() * 5 + passability.size() +
                                                          heights.size() + colours.size()) * 24 +
                                static_cast<std::int64_t>(entities.size()) * 56 +
                                static_cast<std::int64_t>(cliffs.size()) * 88;
  out.Reserve(static_cast<std::int32_t>(std::min<std::int64_t>(estimate, 0x40000000)));
  out.SetGrowthStep(65536);
  // The layer word comes first because it tells Read which sections follow. The sections have no
  // marks of their own, so their order and record layouts here must match Read exactly.
  out.PutI32(static_cast<std::int32_t>(layers));
  PutPoint(out, corner);
  out.PutI32(static_cast<std::int32_t>(cells.size()));
  for (const SCopyPoint& c : cells) PutPoint(out, c);
  if ((layers & kCopyTextures) != 0) {
    out.PutI32(static_cast<std::int32_t>(textures.size()));
    for (const SCopyTexture& r : textures) {
      PutPoint(out, r.at);
      PutList(out, r.lists[0]);
      PutList(out, r.lists[1]);
    }
  }
  if ((layers & kCopyCustomColors) != 0) {
    out.PutI32(static_cast<std::int32_t>(colours.size()));
    for (const SCopyColour& r : colours) {
      PutPoint(out, r.at);
      out.PutU32(r.colour.dwColor);
      out.PutU8(r.colour.ucIntensity);
      out.PutU8(r.colour.ucBlend);
      const BYTE zero[6] = {};
      out.Append(zero, 6);
    }
  }
  if ((layers & kCopyHeights) != 0) {
    out.PutI32(static_cast<std::int32_t>(heights.size()));
    for (const SCopyHeight& r : heights) {
      PutPoint(out, r.at);
      out.PutF32(r.height);
      out.PutU32(0);
    }
  }
  if ((layers & kCopyCliffs) != 0) {
    out.PutI32(static_cast<std::int32_t>(cliffs.size()));
    for (const SCopyCliff& r : cliffs) {
      PutPoint(out, r.at);
      // The count is limited to the stack's size, which bounds the loop over the levels and is
      // also the largest count Read accepts. Of the square's flags only the alternative look is
      // stored.
      const int k = std::clamp<int>(r.square.levelCount, 0, kCliffStackMax);
      out.PutU8((r.square.flags & kCliffSquareAltLook) != 0 ? 1 : 0);
      out.PutU8(static_cast<BYTE>(k));
      for (int i = 0; i < k; ++i) out.PutU32(r.square.levels[i]);
    }
  }
  if ((layers & kCopyPassability) != 0) {
    out.PutI32(static_cast<std::int32_t>(passability.size()));
    for (const SCopyPassability& r : passability) {
      PutPoint(out, r.at);
      out.PutU32(r.value);
      out.PutU32(0);
    }
  }
  if ((layers & kCopyLights) != 0) {
    out.PutI32(static_cast<std::int32_t>(lights.size()));
    BYTE record[kMapLightRecordSize];
    for (const MapLight& light : lights) {
      PackMapLight(light, record);
      out.Append(record, static_cast<std::int32_t>(kMapLightRecordSize));
    }
  }
  if ((layers & kCopyAnyEntity) != 0) {
    // The property bytes go before the entity records, so that Read knows their length when it
    // checks a record's offset and length.
    out.PutI32(static_cast<std::int32_t>(properties.size()));
    out.Append(properties.data(), static_cast<std::int32_t>(properties.size()));
    out.PutI32(static_cast<std::int32_t>(entities.size()));
    BYTE record[kUnitClipRecordSize];
    for (const SCopyEntity& e : entities) {
      PackUnitClipRecord(e.record, record);
      out.Append(record, static_cast<std::int32_t>(kUnitClipRecordSize));
      PutPoint(out, e.centre);
    }
  }
}

// Replaces the whole copy or leaves it empty: a section that does not fit ends in refuse, which
// drops the records read so far. The target map is kept either way, so the buffer still belongs to
// the same map after a refusal.
DWORD CSelectionBuffer::Read(CByteBuffer& in) {
  CMap* target = map;
  Clear();
  map = target;
  auto refuse = [this, target]() {
    Clear();
    map = target;
    return XXX_E_BADFORMAT;
  };
  std::int32_t layerWord = 0;
  if (!in.GetI32(&layerWord)) return refuse();
  const auto bits = static_cast<std::uint32_t>(layerWord);
  // An unknown layer bit would announce a section of unknown layout, and what follows it could not
  // be found.
  if ((bits & ~kCopyLayerMask) != 0) return refuse();
  layers = bits;
  if (!GetPoint(in, &corner)) return refuse();
  std::int32_t n = 0;
  if (!GetCount(in, 16, &n)) return refuse();
  cells.resize(static_cast<std::size_t>(n));
  for (SCopyPoint& c : cells)
    if (!GetPoint(in, &c)) return refuse();
  if ((layers & kCopyTextures) != 0) {
    // The minimum is the smallest record: 16 bytes for the point and 4 for the count of each of
    // the two lists, which may be empty. The cliff section's 18 is likewise the point and two
    // single bytes.
    if (!GetCount(in, 24, &n)) return refuse();
    textures.resize(static_cast<std::size_t>(n));
    for (SCopyTexture& r : textures)
      if (!GetPoint(in, &r.at) || !GetList(in, &r.lists[0]) || !GetList(in, &r.lists[1])) return refuse();
  }
  if ((layers & kCopyCustomColors) != 0) {
    if (!GetCount(in, 24, &n)) return refuse();
    colours.resize(static_cast<std::size_t>(n));
    for (SCopyColour& r : colours) {
      BYTE tail[6];
      if (!GetPoint(in, &r.at) || !in.GetU32(&r.colour.dwColor) || !in.GetU8(&r.colour.ucIntensity) ||
          !in.GetU8(&r.colour.ucBlend) || !in.Read(tail, 6))
        return refuse();
    }
  }
  if ((layers & kCopyHeights) != 0) {
    if (!GetCount(in, 24, &n)) return refuse();
    heights.resize(static_cast<std::size_t>(n));
    for (SCopyHeight& r : heights) {
      std::uint32_t pad = 0;
      // The finite test is needed beside the limit, because a comparison with NaN is false and
      // would let it pass.
      if (!GetPoint(in, &r.at) || !in.GetF32(&r.height) || !in.GetU32(&pad) || !std::isfinite(r.height) ||
          std::fabs(r.height) > kMapMaxHeight)
        return refuse();
    }
  }
  if ((layers & kCopyCliffs) != 0) {
    if (!GetCount(in, 18, &n)) return refuse();
    cliffs.resize(static_cast<std::size_t>(n));
    for (SCopyCliff& r : cliffs) {
      BYTE look = 0, k = 0;
      if (!GetPoint(in, &r.at) || !in.GetU8(&look) || look > 1 || !in.GetU8(&k) || k > kCliffStackMax)
        return refuse();
      r.square = SCliffSquare{};
      r.square.levelCount = static_cast<std::int8_t>(k);
      for (int i = 0; i < k; ++i) {
        std::uint32_t handle = 0;
        // A level handle must resolve in the data now loaded. One unknown handle refuses the whole
        // block, whereas an unknown entity type further down only loses that entity.
        if (!in.GetU32(&handle) || ResolveLevel(handle) == nullptr) return refuse();
        r.square.levels[i] = handle;
      }
      r.square.flags = static_cast<BYTE>((look != 0 ? kCliffSquareAltLook : 0) | kCliffSquareChanged);
    }
  }
  if ((layers & kCopyPassability) != 0) {
    if (!GetCount(in, 24, &n)) return refuse();
    passability.resize(static_cast<std::size_t>(n));
    for (SCopyPassability& r : passability) {
      std::uint32_t value = 0, pad = 0;
      if (!GetPoint(in, &r.at) || !in.GetU32(&value) || !in.GetU32(&pad) || value > 0xFF) return refuse();
      r.value = static_cast<BYTE>(value);
    }
  }
  if ((layers & kCopyLights) != 0) {
    if (!GetCount(in, static_cast<std::int32_t>(kMapLightRecordSize), &n)) return refuse();
    lights.reserve(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
      BYTE record[kMapLightRecordSize];
      // The result is not checked because GetCount has already made sure that n whole records are
      // left.
      in.Read(record, static_cast<std::int32_t>(kMapLightRecordSize));
      const MapLight light = UnpackMapLight(record);
      if (!MapLightValuesFit(light)) return refuse();
      lights.push_back(light);
    }
  }
  if ((layers & kCopyAnyEntity) != 0) {
    std::int32_t m = 0;
    if (!GetCount(in, 1, &m)) return refuse();
    properties.resize(static_cast<std::size_t>(m));
    in.Read(properties.data(), m);
    if (!GetCount(in, static_cast<std::int32_t>(kCopyEntityRecordSize), &n)) return refuse();
    for (std::int32_t i = 0; i < n; ++i) {
      BYTE record[kUnitClipRecordSize];
      in.Read(record, static_cast<std::int32_t>(kUnitClipRecordSize));
      SCopyEntity e;
      e.record = UnpackUnitClipRecord(record);
      if (!GetPoint(in, &e.centre)) return refuse();
      const SUnitClipRecord& r = e.record;
      // The offset is tested first so that the subtraction cannot wrap. With 100 property bytes,
      // an offset of 90 and a length of 20 are refused, since only 10 bytes remain.
      if (r.offset > properties.size() || r.length > properties.size() - r.offset) return refuse();
      if (r.owner >= kEditorPlayerTableCount) return refuse();
      if (!CopyValueFits(r.position.x) || !CopyValueFits(r.position.y) || !CopyValueFits(r.position.z) ||
          !CopyValueFits(r.facing))
        return refuse();
      const WORD index = GetEntityTypeIndexByUniqueId(r.typeUniqueId);
      const SEntityType* global = GetEntityType(index);
      if (index == 0 || global == nullptr || global->etiIndex.dwUniqueId == 0 ||
          GetEditorPlayerEntityType(r.owner, index) == nullptr)
        continue;  // a type these data lack
      // The index is set from the unique id, because the numbering of the types may differ from
      // that of the data the copy was made with.
      e.record.typeIndex = index;
      entities.push_back(e);
    }
  }
  // Bytes left over mean the block does not have the layout its layer word announced.
  if (in.Remaining() != 0) return refuse();
  return XXX_OK;
}

DWORD CSelectionBuffer::Load(CMap* target, const BYTE* bytes, std::size_t length) {
  map = target;
  footprint = nullptr;
  // The upper limit keeps the length plus the 65536 bytes reserved beyond it within a signed
  // 32-bit number.
  if ((bytes == nullptr && length != 0) || length > 0x3FFFFFFF) {
    Clear();
    return XXX_E_BADFORMAT;
  }
  CByteBuffer in;
  in.Reserve(static_cast<std::int32_t>(length) + 65536);
  in.Append(bytes, static_cast<std::int32_t>(length));
  return Read(in);
}

// ------------------------------------------------------------ paste

void CSelectionBuffer::AlignAnchor(LONG* x, LONG* y) const {
  // Moves the anchor by at most one cell so that the copy's corner lands on an odd column and an
  // odd row. With the corner at -0.5, anchor 11 puts it in cell 10, so the anchor becomes 12 and
  // the corner cell 11; anchor 10 gives cell 9 and stays.
  const std::int64_t cx = Div(*x * kUnits + corner.x - kCopyCellCentre, kUnits);
  const std::int64_t cy = Div(*y * kUnits + corner.y - kCopyCellCentre, kUnits);
  if (cx % 2 == 0) ++*x;
  if (cy % 2 == 0) ++*y;
}

// Only adds marks: bytes of other cells keep their value, so the caller has to pass a zeroed mask
// of the map's size to see this copy alone. Cells that fall off the map are dropped.
void CSelectionBuffer::MarkFootprint(BYTE* out, LONG x, LONG y) const {
  if (map == nullptr || out == nullptr) return;
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  for (const SCopyPoint& c : cells) {
    const std::int64_t cx = Div(x * kUnits + c.x - kCopyCellCentre, kUnits);
    const std::int64_t cy = Div(y * kUnits + c.y - kCopyCellCentre, kUnits);
    if (cx >= 0 && cy >= 0 && cx < w && cy < h) out[cx + cy * w] = 255;
  }
}

void CSelectionBuffer::PreviewFootprint(CEditorView* view, BYTE* out, LONG x, LONG y) const {
  MarkFootprint(out, x, y);
  if (view == nullptr) return;
  // Ghosts of the copied entities where the paste would make them (cliff
  // pieces come from the cliff rebuild instead).
  const std::int64_t ax = x * kUnits, ay = y * kUnits;
  for (const SCopyEntity& e : entities) {
    const SEntityType* type = GetEntityType(e.record.typeIndex);
    if (type == nullptr || IsCliffPieceType(e.record.typeIndex)) continue;
    const float cx = static_cast<float>(static_cast<double>(ax + e.centre.x) * 0.0001);
    const float cy = static_cast<float>(static_cast<double>(ay + e.centre.y) * 0.0001);
    // The half cell is taken off as in Paste's first placing, and the facing is brought into range
    // by the same formula.
    view->DrawEntityPlacement(cx - 0.5f, cy - 0.5f, e.record.typeIndex, e.record.owner, e.record.variant,
                              std::fmod(e.record.facing + 3780.0f, 360.0f) - 180.0f);
  }
}

void CSelectionBuffer::Paste(LONG x, LONG y) {
  // The mask of pasted cells is built before the layers, since the light and entity steps use it
  // to find what must go. Cliffs come before entities because the piece variations are applied to
  // pieces the cliff rebuild has laid. Records that fall off the map are skipped and the rest is
  // still pasted.
  if (map == nullptr || map->m_iWidth <= 0 || map->m_iHeight <= 0) return;
  const LONG w = map->m_iWidth, h = map->m_iHeight;
  pasteFootprint.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  MarkFootprint(pasteFootprint.data(), x, y);
  footprint = pasteFootprint.data();
  const std::int64_t ax = x * kUnits, ay = y * kUnits;
  auto vertexOf = [&](const SCopyPoint& p, LONG* vx, LONG* vy) {
    const std::int64_t px = Div(ax + p.x, kUnits), py = Div(ay + p.y, kUnits);
    // Vertices may lie on the far edge: a map 64 cells wide has vertices 0 to 64. The cell version
    // below stops at 63.
    if (px < 0 || py < 0 || px > w || py > h) return false;
    *vx = static_cast<LONG>(px);
    *vy = static_cast<LONG>(py);
    return true;
  };
  auto cellOf = [&](const SCopyPoint& p, LONG* cx, LONG* cy) {
    const std::int64_t px = Div(ax + p.x - kCopyCellCentre, kUnits), py = Div(ay + p.y - kCopyCellCentre, kUnits);
    if (px < 0 || py < 0 || px >= w || py >= h) return false;
    *cx = static_cast<LONG>(px);
    *cy = static_cast<LONG>(py);
    return true;
  };
  LONG vx = 0, vy = 0;
  if ((layers & kCopyTextures) != 0 && map->m_pTerrain != nullptr && map->m_pTerrain->m_pVertices != nullptr &&
      map->m_pTerrain->m_iColumns == w + 1 && map->m_pTerrain->m_iRows == h + 1) {
    for (const SCopyTexture& r : textures)
      if (vertexOf(r.at, &vx, &vy)) {
        TerrainVertex& record = map->m_pTerrain->m_pVertices[vx + vy * (w + 1)];
        record.Ground = r.lists[0];
        record.Upper = r.lists[1];
      }
    // The records are written straight into the terrain, so it is rebuilt once after the last of
    // them.
    map->m_pTerrain->RebuildAll();
  }
  if ((layers & kCopyCustomColors) != 0 && map->m_pVertexColors != nullptr)
    for (const SCopyColour& r : colours)
      if (vertexOf(r.at, &vx, &vy) && vx >= 4 && vx <= w - 4 && vy >= 4 && vy <= h - 4)
        map->m_pVertexColors[vx + vy * (w + 1)] = r.colour;
  if (float* realHeights = (layers & kCopyHeights) != 0 ? TerrainLayer(map) : nullptr)
    for (const SCopyHeight& r : heights)
      if (vertexOf(r.at, &vx, &vy)) realHeights[vx + vy * (w + 1)] = r.height;
  if (SCliffSquare* squares = (layers & kCopyCliffs) != 0 ? MapCliffSquares(map) : nullptr) {
    // Only the tiles whose marks came from levels lose them: water the map
    // was given without a cliff level (a flooded cell of the scenario's
    // description) stays, as the snapshot does not hold it.
    ClearTileMarks(map, ETileMarkScope::TilesWithLevels);
    // This covers the whole map and therefore runs before the copy: afterwards it would also mask
    // the flags just set on the pasted squares.
    for (LONG i = 0; i < w * h; ++i) squares[i].flags &= kCliffSquareKeptFlags;
    for (const SCopyCliff& r : cliffs)
      if (cellOf(r.at, &vx, &vy)) {
        SCliffSquare& square = squares[vx + vy * w];
        square = r.square;
        square.flags = static_cast<BYTE>(square.flags | kCliffSquarePlaced | kCliffSquareChanged);
      }
    PropagateAndRebuild(map);
  }
  if (BYTE* pass = (layers & kCopyPassability) != 0 ? PassabilityBytes(map) : nullptr)
    for (const SCopyPassability& r : passability)
      if (cellOf(r.at, &vx, &vy)) pass[vx + vy * w] = r.value;
  if ((layers & kCopyLights) != 0 && map->m_pStoredChunks != nullptr) {
    std::vector<MapLight>& list = map->m_pStoredChunks->lights;
    // Walks from the back so that erasing a light does not shift the ones still to be tested.
    for (std::size_t i = list.size(); i-- > 0;)
      if (Selected(footprint, w, h, static_cast<LONG>(list[i].afPos[0]), static_cast<LONG>(-list[i].afPos[2])))
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    for (const MapLight& light : lights) {
      const float px = static_cast<float>(x) + light.afPos[0];
      const float py = static_cast<float>(y) + light.afPos[2];
      const auto cx = static_cast<LONG>(px), cy = static_cast<LONG>(py);
      // The negative test is made on the float, because -0.4 cut to a whole number is 0 and would
      // pass for the first cell.
      if (px < 0.0f || py < 0.0f || cx >= w || cy >= h) continue;
      MapLight placed = light;
      placed.afPos[0] = px;
      placed.afPos[2] = -py;
      // The light has a new position, so its derived values are computed again before it is
      // stored.
      placed.ComputeDerived();
      list.push_back(placed);
    }
  }
  if ((layers & kCopyAnyEntity) != 0 && g_pEditorWorld != nullptr) {
    // Whatever stands on a pasted cell goes, a building that only reaches
    // into the area as well as one whose position lies inside it.
    const DimensionGrid* standing = EditorMapGrid(map, false);
    for (SEntity* entity : EntitiesOfMap(map)) {
      // The copied layers play no part here: with one entity layer on, units on the area go even
      // if only buildings were copied. Kinds outside 1 to 4 and types marked as not edited stay.
      if (entity->Id.kind < 1 || entity->Id.kind > 4 || entity->pType == nullptr ||
          (entity->pType->dwFlags & kTypeFlagNotEdited) != 0)
        continue;
      bool touched = false;
      for (const CellPos& cell : EntityCells(standing, entity))
        touched = touched || Selected(footprint, w, h, cell.x, cell.y);
      if (!touched) continue;
      EditorDetachEntity(entity, nullptr);
      g_pEditorWorld->RemoveEntity(entity);
    }
    // The new entities are made after the removal, so the loop above cannot take them for old
    // ones.
    DimensionGrid* grid = EditorMapGrid(map, true);
    for (const SCopyEntity& e : entities) {
      const SEntityType* type = GetEntityType(e.record.typeIndex);
      if (type == nullptr) continue;
      const float cx = static_cast<float>(static_cast<double>(ax + e.centre.x) * 0.0001);
      const float cy = static_cast<float>(static_cast<double>(ay + e.centre.y) * 0.0001);
      // Made at its centre first: the world then tells the half footprint
      // by which the position lies before the centre.
      const auto col = static_cast<LONG>(std::lround(cx - 0.5f + 0.00048876f));
      const auto row = static_cast<LONG>(std::lround(cy - 0.5f + 0.00048876f));
      // Entities keep two cells away from the map's edge: with a width of 64 the columns 2 to 61
      // are allowed.
      if (col < 2 || col > w - 3 || row < 2 || row > h - 3) continue;
      if (IsCliffPieceType(e.record.typeIndex)) {
        // The cliff rebuild laid its own piece there; "Keep cliff
        // variations" gives it the copied piece's type when both come from
        // the same level list.
        if (g_bKeepCliffVariations) KeepPieceVariation(map, col, row, e.record.typeIndex, e.record.facing);
        continue;
      }
      // Brings the facing into -180 up to but not including 180. Since 3780 is ten and a half
      // turns, 270 gives 4050, a remainder of 90 and the result -90. The large addend keeps the
      // remainder positive for negative facings too.
      const float facing = std::fmod(e.record.facing + 3780.0f, 360.0f) - 180.0f;
      SEntity* made = EditorCreateEntity(grid, e.record.typeIndex, cx - 0.5f, cy - 0.5f, e.record.position.z, true,
                                         facing, e.record.owner, e.record.variant, 0, nullptr);
      if (made == nullptr) continue;
      // An entity whose centre lies half a cell from its position already stands right. One with a
      // centre of 10.5 and a half size of 1.5 is moved to 9.0.
      const float hx = made->fpCenterPos.x - made->fpPos.x, hy = made->fpCenterPos.y - made->fpPos.y;
      if (hx != 0.5f || hy != 0.5f) EditorMoveEntity(made, cx - hx, cy - hy, made->fpPos.z);
      CMemoryStream slice;
      slice.OpenRead(properties.data() + e.record.offset, static_cast<int>(e.record.length));
      LoadEntityProperties(made, &slice);
      // Set again after the properties are loaded, so that the copied and possibly turned facing
      // has the last word.
      g_pEditorWorld->SetEntityFacing(made, facing);
      EditorFinishEntity(made);
    }
  }
  // Runs for each paste that gets this far, whichever layers it had, because more than one of the
  // steps above can change the ground.
  RebuildVertexHeights(map);
  map->UpdateVertexColors(nullptr, nullptr);
  // The pointer is meant only for the steps above. The mask itself stays in pasteFootprint and is
  // filled afresh by the next paste.
  footprint = nullptr;
}

// ------------------------------------------------------------ commands

std::unique_ptr<CSelectionBuffer> MakeSelectionCopy(CMap* map, const BYTE* selection, std::uint32_t layers) {
  // A null result means there is nothing to copy: no map, no selection bytes, no layer or not one
  // selected cell. Callers have to test for it.
  if (map == nullptr || selection == nullptr || layers == 0) return nullptr;
  const std::size_t count = static_cast<std::size_t>(map->m_iWidth) * static_cast<std::size_t>(map->m_iHeight);
  if (std::none_of(selection, selection + count, [](BYTE b) { return b != 0; })) return nullptr;
  auto copy = std::make_unique<CSelectionBuffer>();
  copy->Capture(map, selection, layers);
  // The copy may outlive the caller's selection bytes, so it must not keep pointing at them.
  copy->footprint = nullptr;
  return copy;
}

std::unique_ptr<CSelectionBuffer> MakeSelectionCopy(CEditorView* view, const BYTE* selection) {
  return MakeSelectionCopy(view != nullptr ? view->GetMap() : nullptr, selection, GeneralCopyLayers());
}

// Puts the selection on the editor clipboard as a length of four bytes followed by the copy's byte
// form. False means that nothing was selected or that the clipboard gave no block. The cut flag
// has no effect here.
bool CopySelectionToClipboard(CEditorView* view, bool /*cut*/) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  std::unique_ptr<CSelectionBuffer> copy = MakeSelectionCopy(view, GeneralSelectionBytes(map));
  if (copy == nullptr) return false;
  CByteBuffer bytes(65536);
  copy->Write(bytes);
  SEditorClipRecord* block =
      EditorClipboardBeginWrite(static_cast<std::size_t>(bytes.Size()) + 4, kEditorClipTerrainSelection, 1);
  if (block == nullptr) return false;
  BYTE* out = block->Data();
  const auto size = static_cast<std::uint32_t>(bytes.Size());
  // The length is stored lowest byte first, whatever the machine's own order: 300 becomes 44, 1,
  // 0, 0.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(size >> (8 * i));
  std::memcpy(out + 4, bytes.Data(), static_cast<std::size_t>(bytes.Size()));
  EditorClipboardEnd();
  return true;
}

// The stored length must equal the block's size without its four length bytes, so a block that was
// cut short or padded is refused before its contents are read. The buffer is then empty but bound
// to the given map.
DWORD LoadSelectionBlock(CSelectionBuffer& buffer, CMap* map, const BYTE* block, std::size_t size) {
  std::uint32_t length = 0;
  if (block != nullptr && size >= 4)
    length = static_cast<std::uint32_t>(block[0]) | static_cast<std::uint32_t>(block[1]) << 8 |
             static_cast<std::uint32_t>(block[2]) << 16 | static_cast<std::uint32_t>(block[3]) << 24;
  if (block == nullptr || size < 4 || length != size - 4) {
    buffer.Clear();
    buffer.map = map;
    return XXX_E_BADFORMAT;
  }
  return buffer.Load(map, block + 4, length);
}

// An empty clipboard or a record of another kind is no error: the result is XXX_OK and the paste
// tool is not selected. Nothing is pasted yet; a good block is loaded into the tool's buffer and
// the tool is made active.
DWORD PasteSelectionFromClipboard(CEditorView* view) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  std::size_t size = 0;
  SEditorClipRecord* record = map != nullptr ? EditorClipboardBeginRead(&size) : nullptr;
  if (record == nullptr) return XXX_OK;
  if (record->kind != kEditorClipTerrainSelection) {
    EditorClipboardEnd();
    return XXX_OK;
  }
  const BYTE* data = record->Data();
  // Read into a scratch buffer first: a refused block leaves the paste
  // tool's copy as it was.
  CSelectionBuffer scratch;
  const DWORD result = LoadSelectionBlock(scratch, map, data, size);
  // The block is parsed a second time, now into the tool's buffer. Both passes read the
  // clipboard's own memory, so they must come before EditorClipboardEnd.
  if (result == XXX_OK) LoadSelectionBlock(SelectionPasteTool().buffer, map, data, size);
  EditorClipboardEnd();
  if (result == XXX_OK) SelectionPasteTool().Select();
  return result;
}
