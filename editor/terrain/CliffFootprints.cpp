/*
 * Turns a table of text templates into footprints that say which cliff levels must lie around an
 * entity, and uses them to test and place such entities. BuildFootprints parses each template,
 * turns it into four rotations and attaches it to entity types by unique id. FitFootprint picks
 * the rotation from the facing and compares it with the map's cliff squares, first the normal
 * footprint and then the inverse one. CreateFootprintEntity records the footprint on the map,
 * clears the cliff objects from its marked cells and makes the entity. The level heights are read
 * while building, so the tileset levels must be set before that.
 */
#include "editor/terrain/CliffFootprints.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "editor/data/EditorMap.h"
#include "editor/terrain/CliffBrush.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/CliffObjects.h"
#include "editor/tools/EntityChange.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypes.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/map/Map.h"

namespace {

// Where a template's height offset comes from.
enum class EFootprintHeight { Zero, Level128, Level512, MinusRock };

// One template as written for rotation 0. The offsets hold, for each rotation, the step from the
// entity's cell to the template's first cell; they are listed and not derived by turning. Unused
// entries in types are 0 and are skipped.
struct SFootprintDefinition {
  const char* name;
  int width;
  int height;
  EFootprintHeight heightOffset;
  bool inverse;
  int heightX, heightY;
  int offsets[4][2];
  // Rows from row 0 separated by '/', cells by spaces: a corner type, '*'
  // for a clearing cell, "xN" for N cells alike.
  const char* rows;
  DWORD types[4];
};

// In "64 64*x4 64" a row of six cells has its four middle ones marked for clearing. The first
// template adds up to five rows of 6 plus two more such rows, 42 cells for its 6 x 7 size.
const SFootprintDefinition kFootprintDefinitions[] = {
    {"Neutral/Cave/Feljaro", 6, 7, EFootprintHeight::Zero, false, 1, 5, {{-1, -5}, {-5, -3}, {-3, 0}, {0, -1}},
     "64x6 / 64x6 / 64x6 / 64x6 / 64x6 / 64 64*x4 64 / 0 0*x4 0", {41759440, 75880969, 75881047, 75885213}},
    {"Neutral/Cave/Feljaro INVERSE", 6, 7, EFootprintHeight::Level128, true, 1, 1, {{-1, 0}, {0, -3}, {-3, -5}, {-5, -1}},
     "0 0*x4 0 / 128 128*x4 128 / 128x6 / 128x6 / 128x6 / 128x6 / 128x6", {41759440, 75880969, 75881047, 75885213}},
    {"Neutral/catacomb/areaway", 10, 5, EFootprintHeight::Zero, false, 1, 3, {{-3, -4}, {-4, -6}, {-6, 0}, {0, -3}},
     "256x10 / 256x10 / 256x10 / 256 256*x8 256 / 0 0*x8 0", {137100025}},
    {"Neutral/catacomb/areaway INVERSE", 10, 5, EFootprintHeight::Level512, true, 1, 1, {{-3, -1}, {-1, -6}, {-6, -3}, {-3, -3}},
     "0 0*x8 0 / 512 512*x8 512 / 512x10 / 512x10 / 512x10", {137100025}},
    {"Neutral/catacomb/Catacomb entrance", 10, 5, EFootprintHeight::MinusRock, false, 1, 3, {{-3, -2}, {-2, -3}, {-3, 1}, {1, -3}},
     "8x10 / 8x10 / 8x10 / 8 8*x8 8 / 0 0*x8 0", {163790833}},
    {"Dwarf big door", 8, 3, EFootprintHeight::Zero, false, 1, 1, {{-4, -2}, {-2, -4}, {-4, -1}, {-1, -4}},
     "1024x8 / 1024 1024*x6 1024 / 0 0*x6 0", {283440033}},
    {"Cellar door", 8, 5, EFootprintHeight::Zero, false, 1, 3, {{-4, -4}, {-4, -4}, {-4, -1}, {-1, -4}},
     "256x8 / 256x8 / 256x8 / 256 256*x6 256 / 0 0*x6 0", {75885524}},
    {"Cellar door inverse", 8, 5, EFootprintHeight::Level512, true, 1, 1, {{-4, -1}, {-1, -4}, {-4, -4}, {-4, -4}},
     "0 0*x6 0 / 512 512*x6 512 / 512x8 / 512x8 / 512x8", {75885524}},
    {"Creek_Start_szikla2", 6, 3, EFootprintHeight::Zero, false, 1, 1, {{-3, -2}, {-2, -3}, {-3, -1}, {-1, -3}},
     "4x6 / 4 4*x4 4 / 0 0*x4 0", {123410027}},
    {"Creek_Start_szikla4", 6, 3, EFootprintHeight::MinusRock, false, 1, 1, {{-3, -2}, {-2, -3}, {-3, -1}, {-1, -3}},
     "8x6 / 8 8*x4 8 / 0 0*x4 0", {123410029}},
    {"Creek_River", 6, 3, EFootprintHeight::Zero, true, 1, 1, {{-1, 2}, {2, -1}, {-1, -1}, {-1, -1}},
     "0 0*x4 0 / 2 2*x4 2 / 2x6", {123410021}},
};

struct SAttachedFootprints {
  const SCliffFootprint* footprint = nullptr;
  const SCliffFootprint* inverse = nullptr;
};

// Owns the footprints. They are held by pointer so that their addresses stay the same while the
// list grows: g_Attached points at them, and FootprintOfShapes recognises one by the address of
// its shapes.
std::vector<std::unique_ptr<SCliffFootprint>> g_Footprints;
std::unordered_map<DWORD, SAttachedFootprints> g_Attached;

// A level that is not set counts as height 0, so its templates are still built, without an offset.
float FootprintLevelHeight(const SLevel* level) { return level != nullptr ? level->fHeight : 0.0f; }

float FootprintHeightOffsetOf(EFootprintHeight kind) {
  switch (kind) {
    case EFootprintHeight::Level128: return FootprintLevelHeight(g_pFootprintLevel128);
    case EFootprintHeight::Level512: return FootprintLevelHeight(g_pFootprintLevel512);
    case EFootprintHeight::MinusRock: return -FootprintLevelHeight(g_pRockLevel);
    case EFootprintHeight::Zero: break;
  }
  return 0.0f;
}

// The cells of rotation 0 from the rows text; false when it does not give
// exactly width x height cells.
bool ParseFootprintRows(const char* text, SFootprintRotation* r) {
  r->cells.clear();
  const char* p = text;
  while (*p != '\0') {
    // The slash is skipped like a space, so only the total number of cells is checked at the end,
    // not the length of each row.
    if (*p == ' ' || *p == '/') {
      ++p;
      continue;
    }
    char* end = nullptr;
    const long type = std::strtol(p, &end, 10);
    p = end;
    SFootprintCell cell;
    cell.cornerType = static_cast<int>(type);
    cell.levelClass = FootprintCellClass(cell.cornerType);
    // The star has to come before the repeat count, as in "0*x4", because the number is read
    // first, then the star, then the count.
    if (*p == '*') {
      cell.clearObjects = true;
      ++p;
    }
    long repeat = 1;
    if (*p == 'x') repeat = std::strtol(p + 1, &end, 10), p = end;
    for (long i = 0; i < repeat; ++i) r->cells.push_back(cell);
  }
  return r->cells.size() == static_cast<std::size_t>(r->width * r->height);
}

// Turns a cell by r quarter turns, where w and h are the size before turning. In a 6 x 3 template
// the cell (0, 2) goes to (2, 5), (5, 0) and (0, 0) for r = 1, 2 and 3, where r = 1 and 3 lie in a
// 3 x 6 one.
void TurnFootprintPoint(LONG w, LONG h, int r, LONG x, LONG y, LONG* ox, LONG* oy) {
  switch (r & 3) {
    case 1: *ox = y, *oy = w - 1 - x; break;
    case 2: *ox = w - 1 - x, *oy = h - 1 - y; break;
    case 3: *ox = h - 1 - y, *oy = x; break;
    default: *ox = x, *oy = y; break;
  }
}

// Copies the offset as well, so the rotation's offsets must be filled in before this is called.
void MakeFootprintShape(const SFootprintRotation& r, SCliffShapeQuadrant* shape) {
  shape->iOffsetX = r.offsetX;
  shape->iOffsetY = r.offsetY;
  shape->iWidth = r.width;
  shape->iHeight = r.height;
  shape->claimed.assign(r.cells.size(), 0);
  for (std::size_t i = 0; i < r.cells.size(); ++i) shape->claimed[i] = r.cells[i].clearObjects ? 1 : 0;
}

}  // namespace

int FootprintCellClass(int cornerType) {
  switch (cornerType) {
    case 1:
    case 8: return 2;
    case 2:
    case 4:
    case 64:
    case 128:
    case 256:
    case 512:
    case 1024: return 1;
    default: return 0;
  }
}

// Fills the size, the cells and the reference and height points, but not the offsets; the caller
// sets those. The result must be a different object from r0, since the cells are overwritten while
// r0 is read.
void TurnFootprintRotation(const SFootprintRotation& r0, int r, SFootprintRotation* out) {
  const LONG w = r0.width, h = r0.height;
  const bool swap = (r & 1) != 0;
  out->width = swap ? h : w;
  out->height = swap ? w : h;
  out->cells.assign(r0.cells.size(), SFootprintCell());
  for (LONG y = 0; y < h; ++y)
    for (LONG x = 0; x < w; ++x) {
      LONG tx = 0, ty = 0;
      TurnFootprintPoint(w, h, r, x, y, &tx, &ty);
      out->cells[static_cast<std::size_t>(tx + ty * out->width)] = r0.Cell(x, y);
    }
  TurnFootprintPoint(w, h, r, r0.refX, r0.refY, &out->refX, &out->refY);
  TurnFootprintPoint(w, h, r, r0.heightX, r0.heightY, &out->heightX, &out->heightY);
}

// The attachments hold plain pointers into the footprints, so both go together. Pointers handed
// out earlier by the Find and FootprintOf functions end here too.
void ClearFootprints() {
  g_Footprints.clear();
  g_Attached.clear();
}

void BuildFootprints() {
  ClearFootprints();
  for (const SFootprintDefinition& d : kFootprintDefinitions) {
    auto footprint = std::make_unique<SCliffFootprint>();
    footprint->name = d.name;
    footprint->heightOffset = FootprintHeightOffsetOf(d.heightOffset);
    footprint->inverse = d.inverse;
    SFootprintRotation& r0 = footprint->rotations[0];
    r0.width = d.width;
    r0.height = d.height;
    r0.heightX = d.heightX;
    r0.heightY = d.heightY;
    // A template whose text does not match its size is dropped whole, and its types stay
    // unattached.
    if (!ParseFootprintRows(d.rows, &r0)) continue;
    // The first cell of type 0 becomes the reference whose level count the others are compared
    // with. In "4x6 / 4 4*x4 4 / 0 0*x4 0" it is cell 12, giving column 0 of row 2. This must come
    // before the turning, which carries the point along.
    for (LONG i = 0; i < r0.width * r0.height; ++i)
      if (r0.cells[static_cast<std::size_t>(i)].cornerType == 0) {
        r0.refX = i % r0.width;
        r0.refY = i / r0.width;
        break;
      }
    for (int r = 1; r < 4; ++r) TurnFootprintRotation(r0, r, &footprint->rotations[r]);
    for (int r = 0; r < 4; ++r) {
      footprint->rotations[r].offsetX = d.offsets[r][0];
      footprint->rotations[r].offsetY = d.offsets[r][1];
      MakeFootprintShape(footprint->rotations[r], &footprint->shapes.aQuadrants[r]);
    }
    // The plain pointer stays valid after the move below, which hands over ownership without
    // moving the footprint itself.
    for (DWORD id : d.types)
      if (id != 0) AttachFootprint(id, footprint.get());
    g_Footprints.push_back(std::move(footprint));
  }
}

// A type holds one normal and one inverse footprint, and attaching another of the same kind
// replaces it. The cellar door's type uses both slots.
void AttachFootprint(DWORD typeUniqueId, const SCliffFootprint* footprint) {
  if (footprint == nullptr) return;
  SAttachedFootprints& attached = g_Attached[typeUniqueId];
  (footprint->inverse ? attached.inverse : attached.footprint) = footprint;
}

const std::vector<std::unique_ptr<SCliffFootprint>>& Footprints() { return g_Footprints; }

const SCliffFootprint* FindFootprint(const std::string& name) {
  for (const auto& footprint : g_Footprints)
    if (footprint->name == name) return footprint.get();
  return nullptr;
}

const SCliffFootprint* FootprintOfType(DWORD typeUniqueId, bool inverse) {
  const auto it = g_Attached.find(typeUniqueId);
  if (it == g_Attached.end()) return nullptr;
  return inverse ? it->second.inverse : it->second.footprint;
}

const SCliffFootprint* FootprintOfShapes(const SCliffShapeTable* shapes) {
  for (const auto& footprint : g_Footprints)
    if (&footprint->shapes == shapes) return footprint.get();
  return nullptr;
}

// Tests one rotation with the entity at (x, y). The height is written only when the footprint
// fits, and the pointer may be null.
bool FootprintFits(CMap* map, LONG x, LONG y, const SCliffFootprint& footprint, int r, float* height,
                   bool checkOccupancy) {
  if (map == nullptr || r < 0 || r > 3) return false;
  const SFootprintRotation& R = footprint.rotations[r];
  const LONG x0 = x + R.offsetX, y0 = y + R.offsetY;
  // The template must keep two cells away from each border of the map: on a map 64 wide, a
  // template of width 6 can start at column 2 to 56.
  if (x0 < 2 || y0 < 2 || x0 + R.width > map->m_iWidth - 2 || y0 + R.height > map->m_iHeight - 2) return false;
  const SCliffSquare* ref = MapCliffSquare(map, x0 + R.refX, y0 + R.refY);
  if (ref == nullptr) return false;
  const int c = ref->levelCount;
  const bool oddX = (x0 & 1) != 0, oddY = (y0 & 1) != 0;
  bool parity = false;
  // Lines the template up with the 2 x 2 cliff blocks, which start at odd cells. One line of type
  // 0 cells lies along an edge of the template, and the rest is a whole number of blocks. When
  // that line comes first, the template starts on an even cell in that direction: the normal 6 x 7
  // one at r = 2 has its zero row on top, so y0 is even and the six rows after it start odd.
  if (!footprint.inverse)
    parity = r == 2 ? (oddX && !oddY) : r == 3 ? (!oddX && oddY) : (oddX && oddY);
  else
    parity = r == 0 ? (oddX && !oddY) : r == 1 ? (!oddX && oddY) : (oddX && oddY);
  if (!parity) return false;
  const auto* editorMap = dynamic_cast<CEditorMap*>(map);
  const CCliffFootprintGrid* grid = editorMap != nullptr ? editorMap->m_pFootprints.get() : nullptr;
  for (LONG i = 0; i < R.height; ++i)
    for (LONG j = 0; j < R.width; ++j) {
      const SFootprintCell& cell = R.Cell(j, i);
      const SCliffSquare* square = MapCliffSquare(map, x0 + j, y0 + i);
      if (square == nullptr || !CornerMatches(*square, cell.cornerType, cell.levelClass, c)) return false;
      // Only the clearing cells must be free of another footprint; the remaining cells may overlap
      // one. Without a footprint grid the test is left out.
      if (checkOccupancy && cell.clearObjects && grid != nullptr && grid->GetMark(x0 + j, y0 + i) != nullptr)
        return false;
    }
  if (height != nullptr) {
    const SCliffSquare* at = MapCliffSquare(map, x0 + R.heightX, y0 + R.heightY);
    *height = (at != nullptr ? at->TotalBaseHeight() : 0.0f) + footprint.heightOffset;
  }
  return true;
}

// The normal footprint wins when both fit. On failure height and inverse keep the values the
// caller gave them, which CreateFootprintEntity relies on for its defaults.
bool FitFootprint(CMap* map, LONG x, LONG y, DWORD typeUniqueId, float facing, float* height, bool* inverse,
                  bool checkOccupancy) {
  const int r = FacingQuadrant(facing);
  if (const SCliffFootprint* normal = FootprintOfType(typeUniqueId, false))
    if (FootprintFits(map, x, y, *normal, r, height, checkOccupancy)) {
      if (inverse != nullptr) *inverse = false;
      return true;
    }
  if (const SCliffFootprint* other = FootprintOfType(typeUniqueId, true))
    if (FootprintFits(map, x, y, *other, r, height, checkOccupancy)) {
      if (inverse != nullptr) *inverse = true;
      return true;
    }
  return false;
}

SEntity* CreateFootprintEntity(CMap* map, LONG x, LONG y, WORD typeIndex, float facing) {
  auto* editorMap = dynamic_cast<CEditorMap*>(map);
  const SEntityType* type = GetEntityType(typeIndex);
  if (editorMap == nullptr || type == nullptr || editorMap->m_pFootprints == nullptr) return nullptr;
  const DWORD id = type->etiIndex.dwUniqueId;
  float height = 0.0f;
  bool inverse = false;
  // The caller checked the placement; a type without a fitting footprint
  // is made on the normal one, as it stands.
  if (!FitFootprint(map, x, y, id, facing, &height, &inverse, true)) inverse = FootprintOfType(id, false) == nullptr;
  const SCliffFootprint* footprint = FootprintOfType(id, inverse);
  // A type with no footprint at all leaves here, before anything on the map has changed.
  if (footprint == nullptr) return nullptr;
  const int r = FacingQuadrant(facing);
  // The record goes in without an entity and gets its pointer at the end. If the entity cannot be
  // made, the record is removed again, so that its cells do not stay occupied.
  CliffFootprint* record = editorMap->m_pFootprints->Add(x, y, nullptr, &footprint->shapes, r);
  const SFootprintRotation& R = footprint->rotations[r];
  std::vector<SEntity*> objects;
  for (LONG i = 0; i < R.height; ++i)
    for (LONG j = 0; j < R.width; ++j) {
      // Cliff objects are removed only from the clearing cells, where the entity takes their
      // place; those on the template's other cells stay.
      if (!R.Cell(j, i).clearObjects) continue;
      CellCliffObjects(map, x + R.offsetX + j, y + R.offsetY + i, &objects);
      for (SEntity* object : objects) RemoveCliffObject(map, object);
    }
  SEntity* entity = EditorCreateEntity(EditorMapGrid(map, true), typeIndex, static_cast<float>(x),
                                       static_cast<float>(y), height, true, facing, 12, 0, 0, &height);
  // Without a record the entity is still made and returned, just not linked to a footprint.
  if (record != nullptr) {
    if (entity == nullptr)
      editorMap->m_pFootprints->Remove(*editorMap, record);
    else
      record->pEntity = entity;
  }
  return entity;
}
