/*
 * Turns the stacks of levels on a tile's four corner squares into a piece, a rotation and the
 * entity type index to place there. Build fills the tables from the constant arrays and the named
 * levels bound at that moment, so binding has to come first, as in both document handlers. A tile
 * query copies what it needs of the corners into one record with ReadTile, and the matching
 * helpers work on that record, so ClassifyTile runs all its tests on a single read of the map.
 * Results point into the piece vectors and the tileset's levels and must not be kept across the
 * next Build or Clear. ChooseListObject and SameLevelList serve the step after matching: picking
 * an object and comparing it with one that already stands.
 */
#include "editor/terrain/CliffPieces.h"

#include <cmath>
#include <cstring>

#include "editor/shell/EditorView.h"
#include "editor/terrain/CliffModel.h"
#include "editor/terrain/WallRampPatterns.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/TilesetTable.h"
#include "gameserver/server/SyncRand.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"

// The reference corner of each row must be one of its raised corners: GeneralFits takes n from it,
// and a lower corner would have to hold n and n - 1 levels at once. The rows raise one, three, two
// adjacent and two opposite corners, so a tile fits at most one of the shapes.
const SGeneralCliffPiece g_GeneralPieceDefinitions[kGeneralPieceCount] = {
    {"kulso", 0, 1, 1, {false, false, false, true}},
    {"belso", 2, 1, 0, {false, true, true, true}},
    {"egyenes", 1, 0, 1, {false, false, true, true}},
    {"atlos", 3, 1, 1, {true, false, false, true}},
};

// clang-format off
const SSpecialPieceDefinition g_SpecialPieceDefinitions[kSpecialPieceCount] = {
    {0, "szikla4-2m-A", 11081544u, nullptr, 0, {0, 0, 4, 8}, 0x00, false, false},
    {0, "szikla4-2m-B", 170119u, nullptr, 0, {0, 0, 8, 4}, 0x00, false, false},
    {0, "szikla4-2m-C", 170125u, nullptr, 0, {4, 0, 8, 8}, 0x00, false, false},
    {0, "szikla4-2m-C", 170125u, nullptr, 0, {4, 0, 8, 8}, 0x00, false, false},
    {0, "szikla4-2m-D", 170139u, nullptr, 0, {0, 4, 8, 8}, 0x00, false, false},
    {0, "szikla4-2m-E", 170135u, nullptr, 0, {0, 4, 4, 8}, 0x00, false, false},
    {0, "szikla4-2m-F", 170129u, nullptr, 0, {4, 0, 0, 8}, 0x00, false, false},
    {0, "szikla4-2m-G", 170166u, nullptr, 0, {4, 0, 4, 8}, 0x00, false, false},
    {0, "szikla4-2m-H", 170164u, nullptr, 0, {0, 4, 8, 4}, 0x00, false, false},
    {0, "szikla4-2m-I", 170162u, nullptr, 0, {8, 0, 4, 8}, 0x00, false, false},
    {1, "szikla4-egyenes", 0, &g_pDoubleRockLevel, 1, {0, 0, 8, 8}, 0x00, false, false},
    {1, "szikla4-belso", 0, &g_pDoubleRockLevel, 0, {0, 0, 0, 8}, 0x00, false, false},
    {1, "szikla4-kulso", 0, &g_pDoubleRockLevel, 2, {0, 8, 8, 8}, 0x00, false, false},
    {1, "szikla4-atlos", 0, &g_pDoubleRockLevel, 3, {8, 0, 0, 8}, 0x00, false, false},
    {2, "vizmely-egyenes", 0, &g_pDeepWaterLevel, 1, {0, 0, 1, 1}, 0x00, true, true},
    {2, "vizmely-belso", 0, &g_pDeepWaterLevel, 0, {0, 0, 0, 1}, 0x00, true, true},
    {2, "vizmely-kulso", 0, &g_pDeepWaterLevel, 2, {0, 1, 1, 1}, 0x00, true, true},
    {2, "vizmely-atlos", 0, &g_pDeepWaterLevel, 3, {1, 0, 0, 1}, 0x00, true, true},
    {8, "varfal4-egyenes", 123410074u, nullptr, 0, {0, 0, 32, 32}, 0x00, false, false},
    {8, "varfal4-belso", 123410078u, nullptr, 0, {0, 0, 0, 32}, 0x00, false, false},
    {8, "varfal4-kulso", 123410076u, nullptr, 0, {0, 32, 32, 32}, 0x00, false, false},
    {7, "varfal2-special1", 123410102u, nullptr, 0, {0, 0, 32, 16}, 0x00, false, false},
    {7, "varfal2-special2", 123410104u, nullptr, 0, {0, 32, 16, 16}, 0x00, false, false},
    {3, "toalso-egyenes", 0, &g_pAltWaterLevel, 1, {2, 2, 1, 1}, 0x00, true, true},
    {3, "toalso-belso", 0, &g_pAltWaterLevel, 0, {2, 2, 2, 1}, 0x00, true, true},
    {3, "toalso-kulso", 0, &g_pAltWaterLevel, 2, {2, 1, 1, 1}, 0x00, true, true},
    {3, "toalso-atlos", 0, &g_pAltWaterLevel, 3, {1, 2, 2, 1}, 0x00, true, true},
    {4, "mto-F", 170141u, nullptr, 0, {2, 1, 1, 0}, 0x00, true, true},
    {4, "mto-C", 170117u, nullptr, 0, {1, 2, 0, 0}, 0x00, true, true},
    {4, "mto-B", 170115u, nullptr, 0, {2, 1, 0, 0}, 0x00, true, true},
    {4, "mto-J", 170063u, nullptr, 0, {2, 1, 2, 0}, 0x00, true, true},
    {4, "mto-E", 170123u, nullptr, 0, {0, 1, 2, 0}, 0x00, true, true},
    {4, "mto-H", 170133u, nullptr, 0, {1, 1, 0, 2}, 0x00, true, true},
    {4, "mto-G", 170137u, nullptr, 0, {1, 1, 2, 0}, 0x00, true, true},
    {4, "mto-D", 170121u, nullptr, 0, {1, 2, 2, 0}, 0x00, true, true},
    {4, "mto-I", 170131u, nullptr, 0, {1, 2, 0, 2}, 0x00, true, true},
    {5, "toszikla-egyenes", 170156u, nullptr, 0, {2, 2, 8, 8}, 0x00, true, true},
    {5, "toszikla-kulso", 170158u, nullptr, 0, {2, 8, 8, 8}, 0x00, true, true},
    {5, "toszikla-belso", 170160u, nullptr, 0, {2, 2, 2, 8}, 0x00, true, true},
    {5, "toszikla-atlos", 170154u, nullptr, 0, {8, 2, 2, 8}, 0x00, true, true},
    {5, "toszikla-egyenesB", 170152u, nullptr, 0, {0, 2, 8, 8}, 0x00, true, true},
    {5, "toszikla-egyenesC", 170150u, nullptr, 0, {2, 0, 8, 8}, 0x00, true, true},
    {5, "toszikla-kulsoD", 21824832u, nullptr, 0, {2, 0, 0, 8}, 0x00, true, true},
    {5, "toszikla-kulsoE", 170148u, nullptr, 0, {0, 2, 2, 8}, 0x00, true, true},
    {5, "toszikla-kulsoC", 11980088u, nullptr, 0, {2, 2, 0, 8}, 0x00, true, true},
    {5, "toszikla-kulsoB", 170127u, nullptr, 0, {2, 2, 8, 0}, 0x00, true, true},
    {5, "toszikla-A", 14470528u, nullptr, 0, {0, 8, 0, 2}, 0x00, true, true},
    {5, "toszikla-B", 13804552u, nullptr, 0, {0, 2, 0, 8}, 0x00, true, true},
    {5, "toszikla-C", 11485896u, nullptr, 0, {8, 2, 0, 8}, 0x0B, false, true},
    {5, "toszikla-D", 17592304u, nullptr, 0, {8, 2, 4, 8}, 0x0B, false, true},
    {6, "tosziklamely-B", 11724872u, nullptr, 0, {1, 2, 8, 8}, 0x00, true, true},
    {6, "tosziklamely-A", 11722768u, nullptr, 0, {2, 1, 8, 8}, 0x00, true, true},
    {6, "tosziklamely-egy", 170007u, nullptr, 0, {1, 1, 8, 8}, 0x00, true, true},
    {6, "tosziklamely-kulso", 170197u, nullptr, 0, {1, 8, 8, 8}, 0x00, true, true},
    {6, "tosziklamely-belso", 170009u, nullptr, 0, {1, 1, 1, 8}, 0x00, true, true},
    {6, "tosziklamely-atlos", 11989216u, nullptr, 0, {8, 1, 1, 8}, 0x00, true, true},
    {6, "tosziklamely-G", 170051u, nullptr, 0, {1, 1, 8, 2}, 0x00, true, true},
    {6, "tosziklamely-H", 170059u, nullptr, 0, {1, 1, 2, 8}, 0x00, true, true},
    {6, "tosziklamely-M", 170109u, nullptr, 0, {8, 1, 2, 8}, 0x00, true, true},
    {6, "tosziklamely-L", 170091u, nullptr, 0, {2, 1, 8, 0}, 0x00, true, true},
    {6, "tosziklamely-J", 170077u, nullptr, 0, {1, 2, 8, 0}, 0x00, true, true},
    {6, "tosziklamely-I", 170144u, nullptr, 0, {2, 1, 0, 8}, 0x00, true, true},
    {6, "tosziklamely-K", 170112u, nullptr, 0, {1, 2, 0, 8}, 0x00, true, true},
    {6, "tosziklamely-N", 170107u, nullptr, 0, {0, 2, 1, 8}, 0x00, true, true},
    {6, "tosziklamely-P", 170105u, nullptr, 0, {1, 0, 0, 8}, 0x00, true, true},
    {6, "tosziklamely-C", 170044u, nullptr, 0, {0, 1, 8, 8}, 0x00, true, true},
    {6, "tosziklamely-D", 170047u, nullptr, 0, {1, 0, 8, 8}, 0x00, true, true},
    {6, "tosziklamely-S", 170093u, nullptr, 0, {2, 1, 1, 8}, 0x00, true, true},
    {6, "tosziklamely-R", 170099u, nullptr, 0, {1, 2, 2, 8}, 0x00, true, true},
    {6, "tosziklamely-Q", 170101u, nullptr, 0, {0, 1, 1, 8}, 0x00, true, true},
    {6, "tosziklamely-O", 170103u, nullptr, 0, {0, 1, 2, 8}, 0x00, true, true},
    {6, "tosziklamely-F", 170055u, nullptr, 0, {1, 1, 8, 0}, 0x00, true, true},
    {6, "tosziklamely-E", 170042u, nullptr, 0, {1, 1, 0, 8}, 0x00, true, true},
    {6, "tosziklamely-T", 14346136u, nullptr, 0, {0, 1, 0, 8}, 0x00, true, true},
    {6, "tosziklamely-U", 13846936u, nullptr, 0, {0, 8, 0, 1}, 0x00, true, true},
    {6, "tosziklamely-V", 11930608u, nullptr, 0, {8, 0, 1, 8}, 0x0D, false, true},
    {6, "tosziklamely-W", 11926624u, nullptr, 0, {2, 2, 1, 8}, 0x00, true, true},
    {6, "tosziklamely-X", 15101544u, nullptr, 0, {2, 2, 8, 1}, 0x00, true, true},
    {6, "tosziklamely-Y", 12676200u, nullptr, 0, {8, 1, 4, 8}, 0x0B, false, true},
};
// clang-format on

const int g_RotationPieceCorner[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};
// Row by row the inverse of g_RotationPieceCorner, and the two must stay so. In rotation 1 piece
// corner 0 lands on tile corner 1, and tile corner 1 is compared with piece corner 0.
const int g_RotationTileCorner[4][4] = {{0, 1, 2, 3}, {1, 3, 0, 2}, {3, 2, 1, 0}, {2, 0, 3, 1}};
// Agrees with the corner tables, the corners being vertices 0, 2, 6 and 8: in rotation 1 tile
// vertex 0 reads piece vertex 6, which is corner 2. The centre, vertex 4, stays in place in every
// row.
const int g_RotationPieceVertex[4][9] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8}, {6, 3, 0, 7, 4, 1, 8, 5, 2}, {8, 7, 6, 5, 4, 3, 2, 1, 0}, {2, 5, 8, 1, 4, 7, 0, 3, 6}};

namespace {

// Entity types whose objects never count as a level list's.
constexpr DWORD kTypeFlagFootprintPiece = 0x40000;
// Build skips a type with any of these three flags, so TypeRecord gives null for it even when a
// level's list names it.
constexpr DWORD kTypeFlagSpecialObject = 0x800000;
constexpr DWORD kTypeFlagRampPiece = 0x200000;

// The corner rule of a special kind: the reference type, the types one
// level lower and the types blocked by the rule.
struct SKindRule {
  // Corners of the reference type have the tile's reference count. A -1 in the other two fields is
  // an unused slot, which equals no corner type in the piece table.
  int reference;
  int lower[2];
  int blocked[2];
};
// Indexed by the kind of a piece definition, so the order of the rows is part of the piece table's
// meaning.
constexpr SKindRule kKindRules[9] = {
    {kCornerDoubleRock, {kCornerRock, -1}, {kCornerDoubleRock, kCornerRock}},
    {kCornerDoubleRock, {-1, -1}, {kCornerDoubleRock, -1}},
    {kCornerDeepWater, {-1, -1}, {-1, -1}},
    {kCornerDeepWater, {kCornerWater, -1}, {-1, -1}},
    {kCornerDeepWater, {kCornerWater, -1}, {-1, -1}},
    {kCornerDoubleRock, {kCornerWater, kCornerRock}, {-1, -1}},
    {kCornerDeepWater, {kCornerWater, kCornerRock}, {-1, -1}},
    {kCornerDoubleWall, {kCornerWall, -1}, {kCornerDoubleWall, kCornerWall}},
    {kCornerDoubleWall, {-1, -1}, {kCornerDoubleWall, -1}},
};

// A named level that the tileset does not bind is null and adds no height.
float LevelHeight(const SLevel* level) { return level != nullptr ? level->fHeight : 0.0f; }

// The base value of a kind: minus its base level's step.
float KindBase(int kind) {
  // Kinds 5 and 6 both join water to rock but start from different levels: 5 from the rock step, 6
  // from the water step.
  switch (kind) {
    case 0: case 1: case 5: return -LevelHeight(g_pRockLevel);
    case 2: case 3: case 4: case 6: return -LevelHeight(g_pWaterLevel);
    case 7: case 8: return -LevelHeight(g_pWallLevel);
    default: return 0.0f;
  }
}

// The tile's four corners read once: their squares, counts, tops and the
// corner types (1, 2, 4, 8, 16, 32 as bits) their tops satisfy.
struct STileCorners {
  // Corner k is the square at (k & 1, k >> 1) of the tile. The squares are borrowed from the map,
  // and top is null where the count is 0.
  const SCliffSquare* e[4];
  int count[4];
  const SLevel* top[4];
  unsigned types[4];
};

// A tile needs its right and lower neighbour squares too, so x = width - 1 is already refused. On
// false the record is left unfilled, and callers must test the result before reading it.
bool ReadTile(CMap* map, LONG x, LONG y, STileCorners* t) {
  const SCliffSquare* squares = MapCliffSquares(map);
  if (squares == nullptr || x < 0 || y < 0 || x + 1 >= map->m_iWidth || y + 1 >= map->m_iHeight) return false;
  const LONG w = map->m_iWidth;
  t->e[0] = &squares[x + y * w];
  t->e[1] = t->e[0] + 1;
  t->e[2] = t->e[0] + w;
  t->e[3] = t->e[2] + 1;
  for (int k = 0; k < 4; ++k) {
    const SCliffSquare& square = *t->e[k];
    const int n = square.levelCount;
    t->count[k] = n;
    const SLevel* top = n > 0 ? square.LevelAt(n - 1) : nullptr;
    const SLevel* below = n > 1 ? square.LevelAt(n - 2) : nullptr;
    t->top[k] = top;
    unsigned types = 0;
    // An unbound named level is null as well, so without this test an empty corner would pass for
    // water, rock or wall.
    if (top != nullptr) {
      // Deep water replaces the plain water bit, while double rock and double wall keep the single
      // bit too. A corner with two rock steps can therefore still serve as the lower rock corner
      // beside a stack of three, with the level count telling the two apart.
      if (top == g_pWaterLevel) types |= below == g_pWaterLevel ? kCornerDeepWater : kCornerWater;
      if (top == g_pRockLevel) types |= below == g_pRockLevel ? kCornerRock | kCornerDoubleRock : kCornerRock;
      if (top == g_pWallLevel) types |= below == g_pWallLevel ? kCornerWall | kCornerDoubleWall : kCornerWall;
    }
    t->types[k] = types;
  }
  return true;
}

// CornerMatches on a read corner, for the types the pieces use.
bool Matches(const STileCorners& t, int k, int type, int countOffset, int referenceCount) {
  // The count is tested even for kCornerAny: such a corner may carry any top, but its height is
  // fixed. With a reference count of 3 and an offset of -2 it must hold exactly one level.
  if (t.count[k] != referenceCount + countOffset) return false;
  return type == kCornerAny || (t.types[k] & static_cast<unsigned>(type)) != 0;
}

// Lists store unique ids, which are looked up on each call. The callers take index 0 as an unknown
// type.
WORD TypeIndexOfItem(const SCliffItem& item) { return GetEntityTypeIndexByUniqueId(item.Eti.dwUniqueId); }

}  // namespace

void RotatedCorner(int cx, int cy, int rotation, int* x, int* y) {
  // The mask lets any rotation number in, so 5 acts as 1. Corner (0, 0) in rotation 1 gives tile
  // corner 1, which is (1, 0).
  const int tile = g_RotationTileCorner[rotation & 3][cx + 2 * cy];
  *x = tile & 1;
  *y = tile >> 1;
}

// Reads the named levels as they are bound now, for the heights and for the list pointer, so a
// piece made before a tileset change is stale. typeIndex stays 0 here and is filled in by Build.
SSpecialCliffPiece MakeSpecialPiece(const SSpecialPieceDefinition& d) {
  SSpecialCliffPiece piece;
  piece.kind = d.kind;
  piece.name = d.name;
  piece.typeId = d.typeId;
  piece.water = d.water;
  const SKindRule& rule = kKindRules[d.kind >= 0 && d.kind < 9 ? d.kind : 0];
  for (int k = 0; k < 4; ++k) {
    SSpecialCorner& corner = piece.corners[k];
    const int type = d.types[k];
    corner.type = type;
    piece.typeMask |= static_cast<unsigned>(type);
    corner.blocked = d.blockAll || (d.blockedMask & (1u << k)) != 0;
    // The count offsets follow from the kind's rule. For a kind 0 piece with corners any, any,
    // rock and double rock they are -2, -2, -1 and 0, and the reference becomes corner (1, 1).
    if (type == rule.reference) {
      corner.countOffset = 0;
      // Corner (0, 0) is also the starting value, so a later corner of the reference type replaces
      // it. Either one serves, because all corners of that type share the offset 0.
      if (piece.refX == 0 && piece.refY == 0) {
        piece.refX = k & 1;
        piece.refY = k >> 1;
      }
    } else if (type == rule.lower[0] || type == rule.lower[1]) {
      // A type that no branch here names keeps offset 0. Double rock in kind 6 is such a case: it
      // must hold as many levels as the deep water corner.
      corner.countOffset = -1;
    } else if (type == kCornerAny) {
      corner.countOffset = -2;
    }
    // Adds to the definition's own mask and never clears a corner blocked there.
    if (type == rule.blocked[0] || type == rule.blocked[1]) corner.blocked = true;
  }
  const float b = KindBase(d.kind);
  // Kind 3 reports no base offset, yet its vertex heights below still include the base value b.
  piece.baseOffset = d.kind == 3 ? 0.0f : b;
  const int t0 = d.types[0], t1 = d.types[1], t2 = d.types[2], t3 = d.types[3];
  const int m02 = MergeCornerTypes(t0, t2), m13 = MergeCornerTypes(t1, t3);
  // The 3 by 3 vertices in rows: corners keep their own type, edge midpoints merge their two
  // corners, and the centre merges the left and right midpoints.
  const int types[9] = {t0, MergeCornerTypes(t0, t1), t1, m02, MergeCornerTypes(m02, m13), m13,
                        t2, MergeCornerTypes(t2, t3), t3};
  for (int i = 0; i < 9; ++i) piece.heights[i] = CornerTypeHeight(types[i]) + b;
  if (d.kind == 5) piece.waterOffset = -2.5f;
  // Needs both the pointer to the global and the level it holds. If the level is unbound the list
  // stays null, and Build treats the piece like one that has its own type id.
  if (d.listLevel != nullptr && *d.listLevel != nullptr && d.listIndex >= 0 && d.listIndex < LEVEL_CLIFF_LISTS)
    piece.levelList = &(*d.listLevel)->CliffLists[d.listIndex];
  return piece;
}

// ---------------------------------------------------------------- building

void CCliffPieceTables::Build(CTilesetTable* levels) {
  CTilesetTable* table = levels != nullptr ? levels : &g_GameData.m_Tilesets;
  // The type records from every level's lists; later levels win.
  m_TypeRecords.clear();
  // Goes through the levels in table order, and a type listed again overwrites the slot.
  // Reordering the levels can change which level an existing object is taken to belong to.
  for (int i = 0; i < table->GetNumLevels(); ++i) {
    const SLevel* level = table->GetLevel(i);
    for (int j = 0; j < LEVEL_CLIFF_LISTS; ++j) {
      const SCliffList& list = level->CliffLists[j];
      for (int k = 0; k < list.GetCount(); ++k) {
        const WORD index = TypeIndexOfItem(list.Items[k]);
        const SEntityType* type = index != 0 ? GetEntityType(index) : nullptr;
        if (type == nullptr) continue;
        if ((type->dwTypeFlags & (kTypeFlagFootprintPiece | kTypeFlagSpecialObject | kTypeFlagRampPiece)) != 0) continue;
        // The record is created here, after the tests above, so a rejected type gets no entry at
        // all.
        SCliffTypeRecord& record = m_TypeRecords[index];
        // The flag decides the slot, so one type can hold a record in both. Only the second slot
        // carries an angle, the turn by which that level's list differs.
        if ((level->dwFlags & kLevelSecondBackRef) != 0) {
          record.levelB = level;
          record.listB = j;
          record.angleB = CliffListAngle(level, j);
        } else {
          record.levelA = level;
          record.listA = j;
        }
      }
    }
  }
  BuildWallAndRampPatterns();
  m_General.assign(g_GeneralPieceDefinitions, g_GeneralPieceDefinitions + kGeneralPieceCount);
  // Refilling the vector invalidates every piece pointer handed out earlier, including those in a
  // stored STileClassification.
  m_Special.clear();
  m_Special.reserve(kSpecialPieceCount);
  for (const SSpecialPieceDefinition& d : g_SpecialPieceDefinitions) m_Special.push_back(MakeSpecialPiece(d));
  for (SSpecialCliffPiece& piece : m_Special)
    if (piece.levelList == nullptr) piece.typeIndex = GetEntityTypeIndexByUniqueId(piece.typeId);
}

// Binding comes first because Build copies list pointers and heights out of the bound levels.
void CCliffPieceTables::OnDocumentLoaded() {
  BindCliffTilesetOfMap(g_pActiveView != nullptr ? g_pActiveView->GetMap() : nullptr);
  Build();
}

void CCliffPieceTables::OnTilesetChanged(CEditorView* view) {
  // Without a view the levels bound earlier stay in force and the tables are rebuilt from them.
  if (view != nullptr) BindCliffTilesetOfMap(view->GetMap());
  Build();
}

// The bound levels are left alone, so tiles can still be classified as empty, full or deep water,
// but no special or general piece is found until the next Build. The pattern tables are globals,
// not members, and are emptied with the rest.
void CCliffPieceTables::Clear() {
  m_General.clear();
  m_Special.clear();
  m_TypeRecords.clear();
  ClearPatternTable(g_WallPatterns);
  ClearPatternTable(g_RampPatterns);
}

const SCliffTypeRecord* CCliffPieceTables::TypeRecord(WORD typeIndex) const {
  const auto found = m_TypeRecords.find(typeIndex);
  return found != m_TypeRecords.end() ? &found->second : nullptr;
}

// Compares whole names, case included, and returns the first match in table order; a null name
// finds nothing.
const SSpecialCliffPiece* CCliffPieceTables::FindSpecialByName(const char* name) const {
  for (const SSpecialCliffPiece& piece : m_Special)
    if (name != nullptr && std::strcmp(piece.name, name) == 0) return &piece;
  return nullptr;
}

// Made on the first call and empty until Build has run.
CCliffPieceTables& CliffPieceTables() {
  static CCliffPieceTables tables;
  return tables;
}

void BuildPieceTables(CTilesetTable* levels) { CliffPieceTables().Build(levels); }

// ---------------------------------------------------------------- matching

namespace {

bool EmptyOf(const STileCorners& t) { return t.count[0] == 0 && t.count[1] == 0 && t.count[2] == 0 && t.count[3] == 0; }

// Compares counts and tops, not the levels beneath. Rock over water and rock over rock make a full
// rock tile as long as the counts agree.
const SLevel* FullOf(const STileCorners& t) {
  const int n = t.count[0];
  if (n < 1 || t.top[0] == nullptr) return nullptr;
  for (int k = 1; k < 4; ++k)
    if (t.count[k] != n || t.top[k] != t.top[0]) return nullptr;
  return t.top[0];
}

// Each corner must hold as many levels as corner 0 and end in two water levels. With no deep water
// level bound this gives null, and ClassifyTile then finds such a tile full of plain water.
const SLevel* DeepWaterOf(const STileCorners& t) {
  if (g_pDeepWaterLevel == nullptr) return nullptr;
  for (int k = 0; k < 4; ++k)
    if (!Matches(t, k, kCornerDeepWater, 0, t.count[0])) return nullptr;
  return g_pDeepWaterLevel;
}

// The first piece in table order wins, then its lowest rotation, so the order of
// g_SpecialPieceDefinitions decides where two patterns fit one tile.
const SSpecialCliffPiece* SpecialOf(const std::vector<SSpecialCliffPiece>& pieces, const STileCorners& t,
                                    int* rotation) {
  // Every piece has a corner of its kind's reference type; a tile whose
  // tops satisfy no such type fits none.
  const unsigned present = t.types[0] | t.types[1] | t.types[2] | t.types[3];
  if (present == 0) return nullptr;
  for (const SSpecialCliffPiece& piece : pieces) {
    // A type no corner satisfies fails the piece in every rotation.
    if ((piece.typeMask & ~present) != 0) continue;
    for (int r = 0; r < 4; ++r) {
      // The count at the tile corner where the piece's reference corner lands. For reference (1,
      // 1) in rotation 1 that is tile corner 2, and the offsets of all four corners are measured
      // from it.
      const int n = t.count[g_RotationTileCorner[r][piece.refX + 2 * piece.refY]];
      bool fits = true;
      for (int p = 0; p < 4 && fits; ++p) {
        const SSpecialCorner& corner = piece.corners[g_RotationPieceCorner[r][p]];
        fits = Matches(t, p, corner.type, corner.countOffset, n);
      }
      if (fits) {
        if (rotation != nullptr) *rotation = r;
        return &piece;
      }
    }
  }
  return nullptr;
}

// Raised corners must share the reference's count and top; the others must be exactly one level
// lower, whatever their top is. Counts 1, 1, 2, 2 with the same top on the last two fit "egyenes"
// in rotation 0. The level is written on success only.
bool GeneralFits(const STileCorners& t, const SGeneralCliffPiece& piece, int r, const SLevel** level) {
  r &= 3;
  const int ref = g_RotationTileCorner[r][piece.refX + 2 * piece.refY];
  const SLevel* top = t.top[ref];
  const int n = t.count[ref];
  // An empty reference corner has no top, so past this line n is at least 1.
  if (top == nullptr || IsRampLevel(top)) return false;
  for (int p = 0; p < 4; ++p) {
    if (piece.raised[g_RotationPieceCorner[r][p]]) {
      if (t.count[p] != n || t.top[p] != top) return false;
    } else if (t.count[p] != (n < 1 ? 0 : n - 1)) {
      return false;
    }
  }
  if (level != nullptr) *level = top;
  return true;
}

const SGeneralCliffPiece* GeneralOf(const std::vector<SGeneralCliffPiece>& pieces, const STileCorners& t,
                                    const SLevel** level, int* rotation) {
  // Tests tile corner 0 whatever its role in the piece, so a ramp there rules out every general
  // piece.
  if (IsRampLevel(t.top[0])) return nullptr;
  // Two opposite corners look the same after half a turn, so "atlos" fits in r and r + 2 and the
  // lower rotation is returned.
  for (const SGeneralCliffPiece& piece : pieces)
    for (int r = 0; r < 4; ++r)
      if (GeneralFits(t, piece, r, level)) {
        if (rotation != nullptr) *rotation = r;
        return &piece;
      }
  return nullptr;
}

}  // namespace

// False also covers a tile that cannot be read, so it does not prove that levels are present.
bool CCliffPieceTables::IsEmptyTile(CMap* map, LONG x, LONG y) const {
  STileCorners t;
  return ReadTile(map, x, y, &t) && EmptyOf(t);
}

const SLevel* CCliffPieceTables::FindFullLevel(CMap* map, LONG x, LONG y) const {
  STileCorners t;
  return ReadTile(map, x, y, &t) ? FullOf(t) : nullptr;
}

const SLevel* CCliffPieceTables::IsDeepWaterFull(CMap* map, LONG x, LONG y) const {
  STileCorners t;
  return ReadTile(map, x, y, &t) ? DeepWaterOf(t) : nullptr;
}

const SSpecialCliffPiece* CCliffPieceTables::FindSpecialPiece(CMap* map, LONG x, LONG y, int* rotation) const {
  STileCorners t;
  return ReadTile(map, x, y, &t) ? SpecialOf(m_Special, t, rotation) : nullptr;
}

// Asks about one piece and one rotation, and leaves out the ramp test on tile corner 0 that
// FindGeneralPiece makes.
bool CCliffPieceTables::GeneralPieceFits(CMap* map, LONG x, LONG y, const SGeneralCliffPiece& piece, int r,
                                         const SLevel** level) const {
  STileCorners t;
  return ReadTile(map, x, y, &t) && GeneralFits(t, piece, r, level);
}

const SGeneralCliffPiece* CCliffPieceTables::FindGeneralPiece(CMap* map, LONG x, LONG y, const SLevel** level,
                                                              int* rotation) const {
  STileCorners t;
  return ReadTile(map, x, y, &t) ? GeneralOf(m_General, t, level, rotation) : nullptr;
}

// The order matters because the tests overlap. Two corners with one water level beside two with
// two levels fit the general "egyenes" as well as a special piece, and a uniform deep water tile
// is also a full one. An unreadable tile keeps the class None.
STileClassification CCliffPieceTables::ClassifyTile(CMap* map, LONG x, LONG y) const {
  STileClassification c;
  STileCorners t;
  if (!ReadTile(map, x, y, &t)) return c;
  if (EmptyOf(t)) {
    c.tileClass = ETileClass::Empty;
  } else if (const SLevel* deep = DeepWaterOf(t)) {
    c.tileClass = ETileClass::DeepWaterFull;
    c.level = deep;
  } else if (const SLevel* full = FullOf(t)) {
    c.tileClass = ETileClass::Full;
    c.level = full;
  } else if (const SSpecialCliffPiece* special = SpecialOf(m_Special, t, &c.rotation)) {
    c.tileClass = ETileClass::Special;
    c.special = special;
  } else if (const SGeneralCliffPiece* general = GeneralOf(m_General, t, &c.level, &c.rotation)) {
    c.tileClass = ETileClass::General;
    c.general = general;
  } else {
    c.rotation = 0;
  }
  return c;
}

// ---------------------------------------------------------------- objects

WORD ChooseListObject(const SCliffList* list, DWORD mask) {
  if (list == nullptr || list->GetCount() == 0) return 0;
  const int count = list->GetCount();
  // A single item is returned without looking at the mask or its chance, and without drawing a
  // random number.
  if (count < 2) return TypeIndexOfItem(list->Items[0]);
  auto eligible = [mask](const SCliffItem& item) {
    return (mask == 0 || (mask & item.dwCliffSetFlags) != 0) && TypeIndexOfItem(item) != 0;
  };
  // Chances are relative weights and need not add up to 1, since the draw is scaled by the sum of
  // the eligible ones.
  float sum = 0.0f;
  for (int i = 0; i < count; ++i)
    if (eligible(list->Items[i])) sum += list->Items[i].fChance;
  // With eligible chances 1 and 3 the sum is 4, and a draw of 16384 gives about 2. That is not
  // below 1 but is below 4, so the second item is taken.
  const float u = static_cast<float>(XxxRand()) * sum / 32767.0f;
  float running = 0.0f;
  for (int i = 0; i < count; ++i) {
    const SCliffItem& item = list->Items[i];
    if (!eligible(item)) continue;
    running += item.fChance;
    // The strict comparison keeps an item of chance 0 from being picked, even when the draw is 0.
    if (u < running) return TypeIndexOfItem(item);
  }
  return TypeIndexOfItem(list->Items[0]);
}

WORD ChooseSpecialObject(const SSpecialCliffPiece& piece) {
  // The mask 0 makes every list item of a known type eligible.
  return piece.levelList == nullptr ? piece.typeIndex : ChooseListObject(piece.levelList, 0);
}

bool SameLevelList(const SCliffTypeRecord& c, float f, const SCliffTypeRecord& d, float candidateAngle) {
  // 3780 is ten full turns plus 180, so angles from -3780 up land in the range from -180 to just
  // under 180. Both 270 and -90 become -90, which lets equal directions compare equal.
  const float a = std::fmod(candidateAngle + 3780.0f, 360.0f) - 180.0f;
  if (c.levelA == d.levelA && c.listA == d.listA && a == std::fmod(f + 3780.0f, 360.0f) - 180.0f) return true;
  // In the second slot the existing object's facing is first turned by its list's angle: a facing
  // of 90 with angleB 180 matches a candidate at 270. The null test keeps two types that both lack
  // a second slot from matching here.
  return c.levelB != nullptr && c.levelB == d.levelB && c.listB == d.listB &&
         a == std::fmod(f + c.angleB + 3780.0f, 360.0f) - 180.0f;
}
