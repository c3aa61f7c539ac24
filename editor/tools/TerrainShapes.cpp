/*
 * Builds a fixed table of ground shapes and writes or clears their cliff marks in the map's cells.
 * Table turns each row of ShapeRows into a shape with four rotated grids on first use, and
 * BuildTerrainShapeTable then links the shapes to entity types by unique id. TerrainShapeOfType
 * looks that link up, and Apply and Remove use the grid that matches the entity's facing. The
 * links are raw pointers into the table, which therefore must not be resized or rebuilt once it
 * exists.
 */
#include "editor/tools/TerrainShapes.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "gamedata/entities/EntityType.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"

namespace {

constexpr BYTE A = kShapeMarkA;
constexpr BYTE B = kShapeMarkB;

// A shape's row: its name, size, mode, the special type, the footprint of
// turn 0 (empty: none), its heights (empty: none) and its types.
struct SShapeRow {
  // Just the pointer is carried over into the finished shape, which outlives the row, so names
  // must be string literals or other static text.
  const char* name;
  int width;
  int height;
  int mode;
  DWORD special;
  std::vector<BYTE> footprint;
  std::vector<float> heights;
  std::vector<DWORD> types;
};

std::vector<BYTE> Filled(int count, BYTE value) { return std::vector<BYTE>(static_cast<size_t>(count), value); }

// 6 x 6 with the inner 4 x 4 marked.
std::vector<BYTE> CaveFootprint() {
  std::vector<BYTE> rows(36, 0);
  for (int y = 1; y <= 4; ++y)
    for (int x = 1; x <= 4; ++x) rows[static_cast<size_t>(y * 6 + x)] = A;
  return rows;
}

// Marks cells 2 to 5 of row 4 in an 8 x 8 grid, indices 36 - 2 = 34 to 37. In the matching
// heights, that row of cells lies between corner rows 4 and 5, where the ground drops from 1 to
// -1.2 in the middle.
std::vector<BYTE> DescentFootprint() {
  std::vector<BYTE> rows(64, 0);
  for (int x = 2; x <= 5; ++x) rows[static_cast<size_t>(4 * 8 + x)] = A;
  return rows;
}

// An 8 x 8 shape has 9 x 9 corners, so this needs exactly 81 values, row by row; with fewer,
// BuildRotations would leave the turned height grids empty.
const std::vector<float> kDescentHeights = {
    0, 0,    0,     0,     0,    0,     0,    0,   0,  //
    0, 0,    0.1f,  0.15f, 0.15f, 0.15f, 0.1f, 0,   0,  //
    0, 0.1f, 0.2f,  0.3f,  0.35f, 0.3f,  0.2f, 0.1f, 0,  //
    0, 0.1f, 0.4f,  0.6f,  0.7f,  0.6f,  0.4f, 0.1f, 0,  //
    0, 0.2f, 0.7f,  0.9f,  1,     0.9f,  0.7f, 0.2f, 0,  //
    0, 0,    -0.9f, -1.15f, -1.2f, -1.15f, -0.9f, 0, 0,  //
    0, 0,    -0.5f, -0.75f, -0.8f, -0.75f, -0.5f, 0, 0,  //
    0, 0,    -0.1f, -0.25f, -0.3f, -0.25f, -0.1f, 0, 0,  //
    0, 0,    0,     0,     0,    0,     0,    0,   0,
};

// 5 x 5 corners for 4 x 4 cells: the two outer columns fall by 0.25 per row from 1 to 0, while the
// three inner columns stay level at 0.
const std::vector<float> kCreekDescendHeights = {
    1,     0, 0, 0, 1,      //
    0.75f, 0, 0, 0, 0.75f,  //
    0.5f,  0, 0, 0, 0.5f,   //
    0.25f, 0, 0, 0, 0.25f,  //
    0,     0, 0, 0, 0,
};

// Gives the 12 cells of a shape 2 wide and 6 high: an empty first row, then five rows with the
// same left and right value.
std::vector<BYTE> RampColumn(BYTE left, BYTE right) {
  std::vector<BYTE> rows = {0, 0};
  for (int i = 0; i < 5; ++i) {
    rows.push_back(left);
    rows.push_back(right);
  }
  return rows;
}

// The list comes to 48 rows: 6 single ones, 18 wall pieces, 6 + 5 + 5 + 2 ramps and 6 cave ramps.
// That matches kTerrainShapeCount, which has to move along when a row is added or dropped.
std::vector<SShapeRow> ShapeRows() {
  std::vector<SShapeRow> rows;
  rows.push_back({"Sziklalejaro", 8, 8, 1, 0, DescentFootprint(), kDescentHeights, {237050296}});
  rows.push_back({"Cave_EntranceBig", 6, 6, 1, 0, CaveFootprint(), {}, {6610195}});
  // The special type makes AllowsFootprint look at the map's flags for this shape; rows with 0
  // there skip that test.
  rows.push_back({"Hole", 6, 6, 1, kHoleTypeId, CaveFootprint(), {}, {kHoleTypeId}});
  rows.push_back({"Creek general", 4, 4, 0, 0, Filled(16, A), std::vector<float>(25, 0.0f),
                  {123410023, 123410019, 123410025, 123410017, 123410033}});
  rows.push_back({"Creek linear descend", 4, 4, 0, 0, Filled(16, A), kCreekDescendHeights, {123410031}});
  // No heights are given, yet the mode is still relative, so BaseHeight returns the ground height
  // for it as for the other creek rows.
  rows.push_back({"Creek start szikla", 4, 2, 0, 0, Filled(8, A), {}, {123410027, 123410029}});
  // The two wall styles' pieces share their footprints.
  struct SWallPiece {
    const char* suffix;
    std::vector<BYTE> footprint;
  };
  // Each footprint is 2 x 2, row by row: B, B, B, A means a first row of B B and a second row of B
  // A.
  const SWallPiece pieces[] = {
      {"egyenes", {0, 0, B, B}},        {"ferde01", {B, B, B, A}},        {"ferde02", {0, 0, 0, B}},
      {"kanyar_a_01", {B, B, A, A}},    {"kanyar_a_02", {B, B, B, B}},    {"kanyar_a_03", {B, B, B, A}},
      {"kanyar01", {B, B, A, B}},       {"kanyar02", {B, B, B, A}},       {"kanyar03", {B, A, B, A}},
  };
  static const char* const kWall2Names[] = {"Varfal2_egyenes",     "Varfal2_ferde01",     "Varfal2_ferde02",
                                            "Varfal2_kanyar_a_01", "Varfal2_kanyar_a_02", "Varfal2_kanyar_a_03",
                                            "Varfal2_kanyar01",    "Varfal2_kanyar02",    "Varfal2_kanyar03"};
  static const char* const kWall4Names[] = {"Varfal4_egyenes",     "Varfal4_ferde01",     "Varfal4_ferde02",
                                            "Varfal4_kanyar_a_01", "Varfal4_kanyar_a_02", "Varfal4_kanyar_a_03",
                                            "Varfal4_kanyar01",    "Varfal4_kanyar02",    "Varfal4_kanyar03"};
  // Names, footprints and ids are matched by index alone, so the order must stay the same in all
  // of these arrays. The ids are not in rising order, and sorting them would attach pieces to the
  // wrong types.
  const DWORD wall2Types[] = {123410102, 123410104, 123410100, 123410106, 123410108,
                              123410110, 123410112, 123410114, 123410116};
  const DWORD wall4Types[] = {123410074, 123410076, 123410078, 123410080, 123410082,
                              123410084, 123410086, 123410088, 123410090};
  for (int i = 0; i < 9; ++i) rows.push_back({kWall2Names[i], 2, 2, 2, 0, pieces[i].footprint, {}, {wall2Types[i]}});
  for (int i = 0; i < 9; ++i) rows.push_back({kWall4Names[i], 2, 2, 2, 0, pieces[i].footprint, {}, {wall4Types[i]}});
  const char* const toRamps[] = {"ToRampaBal", "ToRampaJobb", "ToRampaBalB", "ToRampaJobbB", "ToRampaBalC", "ToRampaJobbC"};
  const DWORD toRampTypes[] = {170095, 170097, 315280079, 315280081, 315280083, 315280085};
  for (int i = 0; i < 6; ++i) rows.push_back({toRamps[i], 2, 2, 2, 0, Filled(4, A), {}, {toRampTypes[i]}});
  const char* const leftRamps[] = {"Szikla2RampaBal", "Szikla2RampaBalB", "Varfal2 RampaBal", "IceCaveRampaBal",
                                   "CanyonRampaBal"};
  const DWORD leftRampTypes[] = {232880437, 16731304, 123410118, 315280156, 315280009};
  // Of the four rows of two cells, the first two are empty, the third marks the left cell and the
  // last marks both. The right ramps below mirror the third row.
  for (int i = 0; i < 5; ++i) rows.push_back({leftRamps[i], 2, 4, 2, 0, {0, 0, 0, 0, A, 0, A, A}, {}, {leftRampTypes[i]}});
  const char* const rightRamps[] = {"Szikla2RampaJobb", "Szikla2RampaJobbB", "Varfal2 RampaJobb", "IceCaveRampaJobb",
                                    "CanyonRampaJobb"};
  const DWORD rightRampTypes[] = {232880438, 16921616, 123410120, 315280158, 315280011};
  for (int i = 0; i < 5; ++i)
    rows.push_back({rightRamps[i], 2, 4, 2, 0, {0, 0, 0, 0, 0, A, A, A}, {}, {rightRampTypes[i]}});
  rows.push_back({"Szikla2RampaBalC", 2, 6, 2, 0, RampColumn(A, 0), {}, {2272072}});
  rows.push_back({"Szikla2RampaJobbC", 2, 6, 2, 0, RampColumn(0, A), {}, {13524080}});
  const char* const caveRamps[] = {"CaveRampaBal",  "CaveRampaJobb",  "CaveRampaBalB",
                                   "CaveRampaJobbB", "CaveRampaBalC", "CaveRampaJobbC"};
  const DWORD caveRampTypes[] = {103730210, 103730212, 40560014, 40560012, 40560018, 40560021};
  for (int i = 0; i < 6; ++i)
    rows.push_back({caveRamps[i], 2, 4, 2, 0, {0, 0, 0, 0, A, A, A, A}, {}, {caveRampTypes[i]}});
  return rows;
}

// types[i] holds the ids for shapes[i]; the two lists are filled together and must keep equal
// length and order.
struct SShapeTable {
  std::vector<STerrainShape> shapes;
  std::vector<std::vector<DWORD>> types;
};

const SShapeTable& Table() {
  // The initialiser runs once, on the first call, and later calls return the same object. That
  // fixed address is what lets attachments hold pointers to its shapes.
  static const SShapeTable table = [] {
    SShapeTable built;
    const std::vector<SShapeRow> rows = ShapeRows();
    built.shapes.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      STerrainShape& shape = built.shapes[i];
      // Init has to come first because the appends below check their limits against the size it
      // sets, and the rotations can be built just after both grids are filled.
      shape.Init(rows[i].name, rows[i].width, rows[i].height, rows[i].mode, rows[i].special);
      for (BYTE value : rows[i].footprint) shape.AddFootprint(value);
      for (float value : rows[i].heights) shape.AddHeight(value);
      shape.BuildRotations();
      built.types.push_back(rows[i].types);
    }
    return built;
  }();
  return table;
}

// Attached shapes by the type's unique id.
std::unordered_map<DWORD, const STerrainShape*>& Attached() {
  static std::unordered_map<DWORD, const STerrainShape*> attached;
  return attached;
}

// Turns a grid of w x h values: turn 1 takes (x, y) to (y, w - 1 - x) in a
// grid h wide, turn 2 to (w - 1 - x, h - 1 - y), turn 3 to (h - 1 - y, x).
template <typename T>
void TurnGrid(const std::vector<T>& source, int w, int h, int turn, std::vector<T>& target) {
  // Expects turns 1 to 3, since the last branch takes anything that is not 1 or 2 as turn 3. The
  // target must be a different vector from the source. For a grid 2 wide and 4 high, turn 1 takes
  // (0, 2) to (2, 1) in a grid 4 wide, so index 4 moves to index 6.
  target.assign(source.size(), T());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int tx = x, ty = y, tw = w;
      if (turn == 1) {
        tx = y;
        ty = w - 1 - x;
        tw = h;
      } else if (turn == 2) {
        tx = w - 1 - x;
        ty = h - 1 - y;
      } else {
        tx = h - 1 - y;
        ty = x;
        tw = h;
      }
      target[static_cast<size_t>(ty * tw + tx)] = source[static_cast<size_t>(y * w + x)];
    }
}

}  // namespace

void STerrainShape::Init(const char* shapeName, int width, int height, int mode, DWORD special) {
  name = shapeName;
  heightMode = mode;
  specialType = special;
  for (int r = 0; r < 4; ++r) {
    const bool swapped = (r & 1) != 0;
    // Starting from a fresh rotation drops old grids, so a shape can be initialised again without
    // its appends running into a full grid.
    rotations[r] = STerrainShapeRotation();
    rotations[r].width = swapped ? height : width;
    rotations[r].height = swapped ? width : height;
  }
}

void STerrainShape::AddFootprint(BYTE value) {
  STerrainShapeRotation& base = rotations[0];
  const size_t full = static_cast<size_t>(base.width * base.height);
  // Values past the grid's size are dropped without notice: a 2 x 2 shape takes four and ignores a
  // fifth.
  if (base.footprint.size() >= full) return;
  base.footprint.push_back(value);
}

void STerrainShape::AddHeight(float value) {
  STerrainShapeRotation& base = rotations[0];
  const size_t full = static_cast<size_t>((base.width + 1) * (base.height + 1));
  if (base.heights.size() >= full) return;
  base.heights.push_back(value);
}

void STerrainShape::BuildRotations() {
  const STerrainShapeRotation& base = rotations[0];
  // A partly filled grid is not turned. The width test matters for a shape of size zero, whose
  // empty footprint would otherwise count as complete; heights need no such test, as even a 0 x 0
  // shape has one corner.
  const bool hasFootprint = base.footprint.size() == static_cast<size_t>(base.width * base.height) && base.width > 0;
  const bool hasHeights = base.heights.size() == static_cast<size_t>((base.width + 1) * (base.height + 1));
  for (int r = 1; r < 4; ++r) {
    rotations[r].footprint.clear();
    rotations[r].heights.clear();
    if (hasFootprint) TurnGrid(base.footprint, base.width, base.height, r, rotations[r].footprint);
    if (hasHeights) TurnGrid(base.heights, base.width + 1, base.height + 1, r, rotations[r].heights);
  }
}

int STerrainShape::GetRotation(float facing) {
  // The remainder keeps the sign of the dividend, hence the correction below: -90 becomes 270 and
  // gives turn 3. Rounding comes before the wrap, so 359.6 becomes 360, then 0, and gives turn 0
  // rather than 3.
  long degrees = std::lround(static_cast<double>(facing) + 0.00048876);
  degrees %= 360;
  if (degrees < 0) degrees += 360;
  if (degrees < 90) return 0;
  if (degrees < 180) return 1;
  if (degrees < 270) return 2;
  return 3;
}

float STerrainShape::BaseHeight(const CMap& map, LONG x, LONG y) const {
  if (heightMode != kShapeRelativeHeights) return 0.0f;
  // Corners run up to and including the map's width and height, unlike the cells in Apply and
  // Remove. A position off the map gives 0 instead of reading past the vertices.
  if (x < 0 || y < 0 || x > map.m_iWidth || y > map.m_iHeight || map.m_pVertices == nullptr) return 0.0f;
  return map.GetVertex(x, y)->fHeight;
}

bool STerrainShape::AllowsFootprint(const CMap& map) const {
  if (rotations[0].footprint.empty()) return false;
  if (specialType == 0) return true;
  return (map.m_dwFlags & kShapeNoHoleMapFlags) == 0;
}

float STerrainShape::Apply(CMap& map, LONG x, LONG y, float facing, float z) const {
  const STerrainShapeRotation& turn = rotations[GetRotation(facing)];
  // The turned footprint is indexed without a size check, so a shape must have a complete turn 0
  // and have gone through BuildRotations before it gets here.
  if (AllowsFootprint(map) && map.m_pCells != nullptr) {
    for (int i = 0; i < turn.height; ++i)
      for (int j = 0; j < turn.width; ++j) {
        const LONG cx = x + j, cy = y + i;
        if (cx < 0 || cy < 0 || cx >= map.m_iWidth || cy >= map.m_iHeight) continue;
        BYTE& flags = map.GetCell(cx, cy)->ucFlags;
        // Both marks are cleared even where the footprint is 0, so the newest shape decides every
        // cell it covers on the map. The other bits of the flag byte stay as they were.
        flags = static_cast<BYTE>(flags & ~kShapeMarks);
        flags = static_cast<BYTE>(flags | (turn.footprint[static_cast<size_t>(i * turn.width + j)] & kShapeMarks));
      }
  }
  // The height passes through unchanged, and no vertex is written here; this call affects cell
  // marks alone.
  return z;
}

// Needs the same cell and facing as the Apply call it undoes, or it clears marks in other cells.
// It takes away the shape's own bits and does not bring back marks that Apply overwrote.
void STerrainShape::Remove(CMap& map, LONG x, LONG y, float facing) const {
  const STerrainShapeRotation& turn = rotations[GetRotation(facing)];
  if (!AllowsFootprint(map) || map.m_pCells == nullptr) return;
  for (int i = 0; i < turn.height; ++i)
    for (int j = 0; j < turn.width; ++j) {
      const LONG cx = x + j, cy = y + i;
      if (cx < 0 || cy < 0 || cx >= map.m_iWidth || cy >= map.m_iHeight) continue;
      const BYTE bits = turn.footprint[static_cast<size_t>(i * turn.width + j)] & kShapeMarks;
      if (bits != 0) map.GetCell(cx, cy)->ucFlags = static_cast<BYTE>(map.GetCell(cx, cy)->ucFlags & ~bits);
    }
}

const std::vector<STerrainShape>& TerrainShapes() { return Table().shapes; }

const std::vector<std::vector<DWORD>>& TerrainShapeTypeIds() { return Table().types; }

// Compares whole names with case, and returns null for a null name or one the table lacks. The
// pointer leads into the table and must not be freed.
const STerrainShape* FindTerrainShape(const char* name) {
  for (const STerrainShape& shape : TerrainShapes())
    if (name != nullptr && std::strcmp(shape.name, name) == 0) return &shape;
  return nullptr;
}

bool AttachTerrainShape(const STerrainShape* shape, DWORD typeUniqueId) {
  // Index 0 stands for an id without a type, so entity types have to be loaded before shapes are
  // attached.
  if (shape == nullptr || GetEntityTypeIndexByUniqueId(typeUniqueId) == 0) return false;
  // The pointer is stored, not a copy of the shape, so the shape must outlive the attachment.
  // Attaching to an id a second time replaces the earlier shape.
  Attached()[typeUniqueId] = shape;
  return true;
}

// Counts successful attachments, not shapes: the creek row with five ids adds up to 5, and ids
// without a type add nothing.
int BuildTerrainShapeTable() {
  int attached = 0;
  const std::vector<STerrainShape>& shapes = TerrainShapes();
  for (size_t i = 0; i < shapes.size(); ++i)
    for (DWORD id : TerrainShapeTypeIds()[i])
      if (AttachTerrainShape(&shapes[i], id)) ++attached;
  return attached;
}

const STerrainShape* TerrainShapeOfType(const SEntityType* type) {
  // The lookup goes by unique id, so different type objects with the same id find the same shape.
  // Before anything is attached, the answer is null.
  if (type == nullptr || Attached().empty()) return nullptr;
  auto found = Attached().find(type->etiIndex.dwUniqueId);
  return found != Attached().end() ? found->second : nullptr;
}

// Drops the links and keeps the shape table, so shape pointers stay valid and
// BuildTerrainShapeTable can attach them again.
void ClearTerrainShapeAttachments() { Attached().clear(); }
