/*
 * Turns the 32-bit handles stored in cliff squares into levels of the bound tileset, and builds
 * the stack edits, height sums and corner tests on that. A bind has to come first: it sets the
 * tileset that ResolveLevel and LevelHandleOf index, fills the named level globals that the corner
 * and base level functions compare against, and remakes the inverse levels with their angles. All
 * of this is shared file state, so a square's handles mean something different once another
 * tileset is bound. The squares themselves belong to the editor map and are reached through
 * MapCliffSquares, which checks their size against the map.
 */
#include "editor/terrain/CliffModel.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

#include "editor/data/EditorMap.h"
#include "world/map/MapGameData.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/LevelById.h"
#include "gamedata/tables/TilesetTable.h"

namespace {

const STileset* g_pBoundCliffTileset = nullptr;

// The list angles of the levels made inverse.
struct SInverseAngles {
  float angles[LEVEL_CLIFF_LISTS] = {};
  float pieceHeight = 0.0f;
};
// Keyed by level address, so the entries hold just as long as the levels they were made from; each
// bind and unbind clears them.
std::map<const SLevel*, SInverseAngles>& InverseAngles() {
  static std::map<const SLevel*, SInverseAngles> angles;
  return angles;
}

}  // namespace

const SLevel* g_pRockLevel = nullptr;
const SLevel* g_pDoubleRockLevel = nullptr;
const SLevel* g_pAltRockLevel = nullptr;
const SLevel* g_pWaterLevel = nullptr;
const SLevel* g_pAltWaterLevel = nullptr;
const SLevel* g_pDeepWaterLevel = nullptr;
const SLevel* g_pSecondWaterLevel = nullptr;
const SLevel* g_pWallLevel = nullptr;
const SLevel* g_pDoubleWallLevel = nullptr;
const SLevel* g_pFootprintLevel64 = nullptr;
const SLevel* g_pFootprintLevel128 = nullptr;
const SLevel* g_pFootprintLevel256 = nullptr;
const SLevel* g_pFootprintLevel512 = nullptr;
const SLevel* g_pFootprintLevel1024 = nullptr;
const SLevel* g_pWallRampLevelA = nullptr;
const SLevel* g_pWallRampLevelB = nullptr;
const SLevel* g_pWallRampLevelC = nullptr;

// Bind and unbind both walk this table, so a global listed here is both filled and reset; one left
// out would stay null and match no corner.
const SNamedLevel g_NamedLevels[17] = {
    {&g_pRockLevel, 170918u},          {&g_pDoubleRockLevel, 232880569u},   {&g_pAltRockLevel, 75880483u},
    {&g_pWaterLevel, 237050049u},      {&g_pAltWaterLevel, 237050063u},     {&g_pDeepWaterLevel, 170011u},
    {&g_pSecondWaterLevel, 123410006u}, {&g_pWallLevel, 123410098u},        {&g_pDoubleWallLevel, 123410092u},
    {&g_pFootprintLevel64, 145550169u}, {&g_pFootprintLevel128, 137100358u}, {&g_pFootprintLevel256, 137100188u},
    {&g_pFootprintLevel512, 137100049u}, {&g_pFootprintLevel1024, 223690111u}, {&g_pWallRampLevelA, 103730194u},
    {&g_pWallRampLevelB, 6611277u},    {&g_pWallRampLevelC, 315280136u},
};

const DWORD g_InverseLevelIds[2][2] = {{123410121u, 75881489u}, {6611391u, 6611277u}};

const int g_CliffNeighbourOffsets[8][2] = {{0, -2}, {2, -2}, {2, 0}, {2, 2}, {0, 2}, {-2, 2}, {-2, 0}, {-2, -2}};

// ---------------------------------------------------------------- handles

void BindCliffTileset(const STileset* tileset, CTilesetTable* levels) {
  // The old angles go before MakeInverseOf writes new ones. Binding again is harmless to the
  // inverse levels: their values are taken from the source, and no source is itself an inverse
  // here, so the sign does not flip back.
  g_pBoundCliffTileset = tileset;
  InverseAngles().clear();
  for (const SNamedLevel& named : g_NamedLevels) *named.global = FindLevelById(named.dwId, levels);
  for (const auto& pair : g_InverseLevelIds) {
    SLevel* inverse = FindLevelById(pair[0], levels);
    const SLevel* source = FindLevelById(pair[1], levels);
    // A missing level leaves its definition out.
    if (inverse != nullptr && source != nullptr && inverse != source) MakeInverseOf(*inverse, *source);
  }
}

const STileset* BoundCliffTileset() { return g_pBoundCliffTileset; }

void BindCliffTilesetOfMap(const CMap* map) {
  // A map without a known tileset still binds null, so that handles do not go on resolving through
  // the tileset of the map before. The named levels are looked up even then, unlike in
  // UnbindCliffTileset.
  const STileset* tileset = nullptr;
  if (map != nullptr && map->m_pTileset != nullptr) tileset = g_GameData.m_Tilesets.FindTileset(map->m_pTileset->dwUniqueId);
  BindCliffTileset(tileset);
}

void UnbindCliffTileset() {
  g_pBoundCliffTileset = nullptr;
  InverseAngles().clear();
  for (const SNamedLevel& named : g_NamedLevels) *named.global = nullptr;
}

const SLevel* ResolveLevel(LevelHandle handle) {
  if (handle == kNoLevelHandle) return nullptr;
  // Tested before the tileset and the range: the ramp resolves with nothing bound, and its handle
  // would fail the range test below.
  if (handle == kRampLevelHandle) return &BuiltInRampLevel();
  const STileset* tileset = g_pBoundCliffTileset;
  if (tileset == nullptr) return nullptr;
  const int count = tileset->LevelReferences.GetCount();
  // Handles count from 1. With 5 references, 1 to 5 are valid and read slots 0 to 4; 6 gives null.
  if (handle > static_cast<LevelHandle>(count)) return nullptr;
  return tileset->LevelReferences[static_cast<int>(handle - 1)];
}

LevelHandle LevelHandleOf(const SLevel* level) {
  if (level == nullptr) return kNoLevelHandle;
  if (level == &BuiltInRampLevel()) return kRampLevelHandle;
  const STileset* tileset = g_pBoundCliffTileset;
  if (tileset == nullptr) return kNoLevelHandle;
  // The first matching slot wins, so a level listed twice gets one handle, and SameStack can
  // compare handles alone. A level in slot 2 gets handle 3.
  for (int i = 0; i < tileset->LevelReferences.GetCount(); ++i)
    if (tileset->LevelReferences[i] == level) return static_cast<LevelHandle>(i + 1);
  return kNoLevelHandle;
}

// ---------------------------------------------------------------- squares

const SLevel* SCliffSquare::LevelAt(int i) const { return ResolveLevel(HandleAt(i)); }

const SLevel* SCliffSquare::TopAndCount(int* count) const {
  if (count != nullptr) *count = levelCount;
  return Top();
}

const SLevel* SCliffSquare::FromTop(int i) const {
  if (i < 0 || i >= levelCount) return nullptr;
  // In a stack of 3, i = 0 reads index 2 and i = 2 reads the bottom, index 0.
  return LevelAt(levelCount - 1 - i);
}

bool SCliffSquare::Push(const SLevel* level) { return PushHandle(LevelHandleOf(level)); }

bool SCliffSquare::PushHandle(LevelHandle handle) {
  // A negative count is refused because it would index before the array. The handle itself is not
  // checked against the tileset; one that does not resolve is stored as it is.
  if (handle == kNoLevelHandle || levelCount < 0 || IsFull()) return false;
  levels[levelCount++] = handle;
  flags |= kCliffSquareChanged;
  return true;
}

void SCliffSquare::Pop() {
  // The freed slot is zeroed to keep every slot from levelCount up at 0. The changed bit is set
  // even when the stack was already empty.
  if (levelCount > 0) levels[--levelCount] = kNoLevelHandle;
  flags |= kCliffSquareChanged;
}

// A negative n empties the stack; an n at or above the count removes nothing but still sets the
// changed bit.
void SCliffSquare::Truncate(int n) {
  while (levelCount > 0 && levelCount > n) levels[--levelCount] = kNoLevelHandle;
  flags |= kCliffSquareChanged;
}

bool SCliffSquare::InsertBottom(const SLevel* level) {
  const LevelHandle handle = LevelHandleOf(level);
  if (handle == kNoLevelHandle || levelCount < 0 || IsFull()) return false;
  // The ranges overlap, hence memmove. The full test above leaves at most 15 handles to move, so
  // the last one lands in slot 15 at the furthest.
  std::memmove(&levels[1], &levels[0], sizeof(LevelHandle) * static_cast<std::size_t>(levelCount));
  levels[0] = handle;
  ++levelCount;
  flags |= kCliffSquareChanged;
  return true;
}

void SCliffSquare::RemoveBottom() {
  if (levelCount > 0) {
    // Moving the rest down leaves the old top twice; the next line clears the upper copy.
    std::memmove(&levels[0], &levels[1], sizeof(LevelHandle) * static_cast<std::size_t>(levelCount - 1));
    levels[--levelCount] = kNoLevelHandle;
  }
  flags |= kCliffSquareChanged;
}

// Levels of height 2, 2 and 4 give 4 here and 8 from TotalHeight. A handle that does not resolve
// adds nothing, and an inverse level with a negative height lowers the sum.
float SCliffSquare::TotalBaseHeight() const {
  float sum = 0.0f;
  for (int i = 0; i + 1 < levelCount; ++i)
    if (const SLevel* level = LevelAt(i)) sum += level->fHeight;
  return sum;
}

float SCliffSquare::TotalHeight() const {
  float sum = 0.0f;
  for (int i = 0; i < levelCount; ++i)
    if (const SLevel* level = LevelAt(i)) sum += level->fHeight;
  return sum;
}

// Works on the raw handles, so it needs no bound tileset. The second bound keeps a count above 16
// from reading past the array.
bool SCliffSquare::SameStack(const SCliffSquare& other) const {
  if (levelCount != other.levelCount) return false;
  for (int i = 0; i < levelCount && i < kCliffStackMax; ++i)
    if (levels[i] != other.levels[i]) return false;
  return true;
}

SCliffSquare* MapCliffSquares(CMap* map) {
  auto* editorMap = dynamic_cast<CEditorMap*>(map);
  if (editorMap == nullptr || editorMap->m_iWidth <= 0 || editorMap->m_iHeight <= 0) return nullptr;
  const std::size_t cells = static_cast<std::size_t>(editorMap->m_iWidth) * static_cast<std::size_t>(editorMap->m_iHeight);
  // Callers index with x + y * width without further checks, so an array that does not match the
  // map's present size is withheld. The cast also turns a null map into null.
  if (editorMap->m_CliffSquares.size() != cells) return nullptr;
  return editorMap->m_CliffSquares.data();
}

SCliffSquare* MapCliffSquare(CMap* map, LONG x, LONG y) {
  SCliffSquare* squares = MapCliffSquares(map);
  // The null test must stay first: squares being present is what proves that map can be
  // dereferenced.
  if (squares == nullptr || x < 0 || y < 0 || x >= map->m_iWidth || y >= map->m_iHeight) return nullptr;
  return &squares[x + y * map->m_iWidth];
}

// ---------------------------------------------------------------- geometry

bool IsShapedTile(const CMap* map, LONG x, LONG y) {
  // On a map 64 cells wide, x runs from 2 to 61.
  return map != nullptr && x >= 2 && x < map->m_iWidth - 2 && y >= 2 && y < map->m_iHeight - 2;
}

void ShiftCliffSquares(SCliffSquare* squares, LONG width, LONG height, const SCliffSquare* old, LONG oldWidth,
                       LONG oldHeight, LONG dx, LONG dy) {
  if (squares == nullptr || width <= 0 || height <= 0) return;
  if (old != nullptr && oldWidth > 0 && oldHeight > 0)
    for (LONG y = 1; y < height - 1; ++y)
      for (LONG x = 1; x < width - 1; ++x) {
        // With dx = 2 and dy = 0, new cell (5, 3) takes old cell (3, 3). The old squares must be a
        // separate array, since an in-place shift would read cells already overwritten.
        const LONG ox = x - dx, oy = y - dy;
        if (ox >= 0 && ox < oldWidth && oy >= 0 && oy < oldHeight) squares[x + y * width] = old[ox + oy * oldWidth];
      }
  // Covers the outer ring and the cells with no old square too, so no placed or changed bit
  // outlives the resize.
  for (LONG i = 0; i < width * height; ++i) squares[i].flags &= kCliffSquareKeptFlags;
}

void CopyMasterToSiblings(CMap* map, LONG x, LONG y) {
  const SCliffSquare* master = MapCliffSquare(map, x, y);
  if (master == nullptr) return;
  // The flags are copied along with the stack, so a placed master makes placed siblings. Master
  // (3, 5) writes (4, 5), (3, 6) and (4, 6).
  const SCliffSquare copy = *master;
  for (const auto& at : {std::pair<LONG, LONG>{x + 1, y}, {x, y + 1}, {x + 1, y + 1}})
    if (SCliffSquare* sibling = MapCliffSquare(map, at.first, at.second)) *sibling = copy;
}

// ---------------------------------------------------------------- levels

void MakeInverseOf(SLevel& d, const SLevel& s) {
  d.dwFlags |= kLevelInverse;
  d.fHeight = -s.fHeight;
  // D's lists 0-3 come from S's lists 2, 1, 0 and 3.
  constexpr int kSourceList[4] = {2, 1, 0, 3};
  constexpr float kAngle[4] = {180.0f, 180.0f, 180.0f, 90.0f};
  // Having an entry here is what marks a level as made inverse for the two lookups below. A source
  // of height 2 gives a piece height of -2; any list past index 3 keeps angle 0.
  SInverseAngles& angles = InverseAngles()[&d];
  angles.pieceHeight = -s.fHeight;
  for (int j = 0; j < 4; ++j) {
    d.CliffLists[j].CopyFrom(s.CliffLists[kSourceList[j]]);
    angles.angles[j] = kAngle[j];
  }
}

float CliffListAngle(const SLevel* level, int list) {
  if (level == nullptr || list < 0 || list >= LEVEL_CLIFF_LISTS) return 0.0f;
  const auto& angles = InverseAngles();
  // Uses find rather than the index operator, so that asking about an ordinary level does not add
  // an entry for it.
  const auto found = angles.find(level);
  return found != angles.end() ? found->second.angles[list] : 0.0f;
}

float CliffPieceHeight(const SLevel* level) {
  if (level == nullptr) return 0.0f;
  const auto& angles = InverseAngles();
  const auto found = angles.find(level);
  return found != angles.end() ? found->second.pieceHeight : 0.0f;
}

bool IsRampLevel(const SLevel* level) { return level != nullptr && level->dwId == kRampLevelId; }

const SLevel* BaseLevelOf(const SLevel* selected, bool* twice) {
  bool two = false;
  const SLevel* base = selected;
  // A named level that was not found is null, so without this test a null selection would match it
  // and could come back as a double level.
  if (selected != nullptr) {
    if (selected == g_pDoubleWallLevel) {
      base = g_pWallLevel;
      two = true;
    } else if (selected == g_pDoubleRockLevel) {
      base = g_pRockLevel;
      two = true;
    } else if (selected == g_pDeepWaterLevel) {
      base = g_pWaterLevel;
      two = true;
    } else if (selected == g_pAltWaterLevel) {
      base = g_pWaterLevel;
    } else if (selected == g_pAltRockLevel) {
      base = g_pRockLevel;
    }
  }
  if (twice != nullptr) *twice = two;
  return base;
}

// ---------------------------------------------------------------- corners

float CornerTypeHeight(int type) {
  // Deep water has a fixed height; the other listed types take theirs from the bound named level,
  // or 0 when it is missing. The footprint types 64 to 1024 fall to the default.
  const SLevel* level = nullptr;
  switch (type) {
    case kCornerDeepWater: return -2.0f;
    case kCornerWater: level = g_pWaterLevel; break;
    case kCornerRock: level = g_pRockLevel; break;
    case kCornerDoubleRock: level = g_pDoubleRockLevel; break;
    case kCornerWall: level = g_pWallLevel; break;
    case kCornerDoubleWall: level = g_pDoubleWallLevel; break;
    default: return 0.0f;
  }
  return level != nullptr ? level->fHeight : 0.0f;
}

int MergeCornerTypes(int a, int b) {
  if (a == b) return a;
  // The table lists each pair with the lower type first, so the order of the arguments does not
  // matter: 8 and 2 become (2, 8) and give 2.
  if (a > b) std::swap(a, b);
  struct SMerge {
    int low, high, result;
  };
  static constexpr SMerge kMerges[] = {{1, 2, 2}, {1, 4, 4}, {1, 8, 1}, {2, 4, 4},
                                       {2, 8, 2}, {4, 8, 4}, {16, 32, 16}};
  for (const SMerge& m : kMerges)
    if (m.low == a && m.high == b) return m.result;
  // Pairs not in the table, such as rock with wall (4, 16) or any type with 0, merge to 0, which
  // is kCornerAny.
  return 0;
}

bool CornerMatches(const SCliffSquare& square, int type, int countOffset, int referenceCount) {
  // The count decides first, whatever the type: with a reference count of 3 and an offset of 1,
  // the square must hold exactly 4 levels.
  if (square.levelCount != referenceCount + countOffset) return false;
  const SLevel* top = square.Top();
  const SLevel* below = square.FromTop(1);
  // Each named case tests top for null because a named level can be null as well, and an empty
  // square would then match it. Other types, kCornerAny among them, pass on the count alone.
  switch (type) {
    case kCornerDeepWater: return top != nullptr && top == g_pWaterLevel && below == g_pWaterLevel;
    case kCornerWater:
      // Exactly one water level on top: rock then water passes, while water on water is left to
      // kCornerDeepWater. Rock and wall make no such distinction, so their single types also
      // accept a double stack.
      return top != nullptr && top == g_pWaterLevel && (square.levelCount == 1 || below != g_pWaterLevel);
    case kCornerRock: return top != nullptr && top == g_pRockLevel;
    case kCornerDoubleRock: return top != nullptr && top == g_pRockLevel && below == g_pRockLevel;
    case kCornerWall: return top != nullptr && top == g_pWallLevel;
    case kCornerDoubleWall: return top != nullptr && top == g_pWallLevel && below == g_pWallLevel;
    case 64: return top != nullptr && top == g_pFootprintLevel64;
    case 128: return top != nullptr && top == g_pFootprintLevel128;
    case 256: return top != nullptr && top == g_pFootprintLevel256;
    case 512: return top != nullptr && top == g_pFootprintLevel512;
    case 1024: return top != nullptr && top == g_pFootprintLevel1024;
    default: return true;
  }
}
