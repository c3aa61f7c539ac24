// The cliff pieces a tile is matched against: four general shapes that fit
// any level (the tile's level gives the step and the objects) and 79 special
// patterns for the transitions between rock steps, water and walls. A tile
// is classified in a fixed order (empty, deep-water full, full, special,
// general), each piece tried in four rotations; a piece's object comes by a
// weighted chance from a level's cliff list. The tables are data arrays
// turned into pieces by one explicit builder, run after a scenario is
// created or loaded and whenever the tileset changes.
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/win32/Win32Types.h"

struct SCliffList;
struct SCliffSquare;
struct SLevel;
class CMap;
class CTilesetTable;
class CEditorView;

struct SGeneralCliffPiece {
  const char* name;
  int listIndex;
  int refX, refY;
  bool raised[4];
};

struct SSpecialCorner {
  int type;
  int countOffset;
  bool blocked;
};

struct SSpecialCliffPiece {
  int kind = 0;
  const char* name = nullptr;
  float baseOffset = 0.0f;
  float waterOffset = 0.0f;
  int refX = 0, refY = 0;
  bool water = false;
  float heights[9] = {};  // rows y = 0..2, x = 0..2
  SSpecialCorner corners[4] = {};
  DWORD typeId = 0;
  WORD typeIndex = 0;
  const SCliffList* levelList = nullptr;
  unsigned typeMask = 0;  // the corner types it asks for, OR-ed
};

// The special table as data: corner types 0 (0, 0), 1 (1, 0), 2 (0, 1),
// 3 (1, 1); blocked a mask of corners (bit k corner k), all four with
// blockAll; a level list named by its level's global and list number.
struct SSpecialPieceDefinition {
  int kind;
  const char* name;
  DWORD typeId;
  const SLevel* const* listLevel;  // null: the object is typeId
  int listIndex;
  int types[4];
  BYTE blockedMask;
  bool blockAll;
  bool water;
};
inline constexpr int kGeneralPieceCount = 4;
inline constexpr int kSpecialPieceCount = 79;
extern const SGeneralCliffPiece g_GeneralPieceDefinitions[kGeneralPieceCount];
extern const SSpecialPieceDefinition g_SpecialPieceDefinitions[kSpecialPieceCount];

// Rotations r = 0..3: the piece corner a tile corner is compared with, the
// tile corner of a piece corner, and the piece vertex (index y * 3 + x) a
// tile vertex takes its height from.
extern const int g_RotationPieceCorner[4][4];
extern const int g_RotationTileCorner[4][4];
extern const int g_RotationPieceVertex[4][9];

// What an entity type's object belongs to: the level and list it was last
// found in (the second slot for levels with flag 0x10).
struct SCliffTypeRecord {
  const SLevel* levelA = nullptr;
  const SLevel* levelB = nullptr;
  int listA = 0;
  int listB = 0;
  float angleB = 0.0f;
};

enum class ETileClass { None, Empty, DeepWaterFull, Full, Special, General };

struct STileClassification {
  ETileClass tileClass = ETileClass::None;
  const SLevel* level = nullptr;  // full, deep-water full and general tiles
  const SSpecialCliffPiece* special = nullptr;
  const SGeneralCliffPiece* general = nullptr;
  int rotation = 0;
};

class CCliffPieceTables {
 public:
  // Builds everything from the bound named levels: the type records from
  // every level of the table (null: the game data's), the wall and ramp
  // patterns, the general and the special pieces.
  void Build(CTilesetTable* levels = nullptr);
  // Binds the tileset of the active view's map and builds.
  void OnDocumentLoaded();
  void OnTilesetChanged(CEditorView* view);
  // Empties every table (the pieces point into the tileset's levels).
  void Clear();

  const std::vector<SGeneralCliffPiece>& General() const { return m_General; }
  const std::vector<SSpecialCliffPiece>& Special() const { return m_Special; }
  // The record of an entity type index, null when no list names the type.
  const SCliffTypeRecord* TypeRecord(WORD typeIndex) const;
  const SSpecialCliffPiece* FindSpecialByName(const char* name) const;

  // The tile with top-left cell (x, y), x and y even.
  const SLevel* FindFullLevel(CMap* map, LONG x, LONG y) const;
  const SLevel* IsDeepWaterFull(CMap* map, LONG x, LONG y) const;
  bool IsEmptyTile(CMap* map, LONG x, LONG y) const;
  const SSpecialCliffPiece* FindSpecialPiece(CMap* map, LONG x, LONG y, int* rotation) const;
  const SGeneralCliffPiece* FindGeneralPiece(CMap* map, LONG x, LONG y, const SLevel** level, int* rotation) const;
  // Whether the one general piece fits the tile in that rotation.
  bool GeneralPieceFits(CMap* map, LONG x, LONG y, const SGeneralCliffPiece& piece, int rotation,
                        const SLevel** level) const;
  // The tests in their order: empty, deep-water full, full, special, general.
  STileClassification ClassifyTile(CMap* map, LONG x, LONG y) const;

 private:
  std::vector<SGeneralCliffPiece> m_General;
  std::vector<SSpecialCliffPiece> m_Special;
  std::unordered_map<WORD, SCliffTypeRecord> m_TypeRecords;
};

// The editor's one set of tables.
CCliffPieceTables& CliffPieceTables();
// Builds the editor's tables (the cliff tool's document-loaded step).
void BuildPieceTables(CTilesetTable* levels = nullptr);

// A special piece made from its definition with the named levels bound now.
SSpecialCliffPiece MakeSpecialPiece(const SSpecialPieceDefinition& definition);
// The tile square of a piece corner (cx, cy) in rotation r, as (x, y) in the
// tile.
void RotatedCorner(int cx, int cy, int rotation, int* x, int* y);

// An entity type index from a cliff list: items eligible when the mask is 0
// or shares a bit with their cliff sets, items of an unknown type left out;
// weighted by fChance with the editor's generator. An empty list gives 0;
// with no eligible item the list's first item.
WORD ChooseListObject(const SCliffList* list, DWORD cliffSetMask);
WORD ChooseSpecialObject(const SSpecialCliffPiece& piece);
// Whether a candidate at an angle comes from the same level list as the
// existing object of a type with the record c, facing f.
bool SameLevelList(const SCliffTypeRecord& existing, float existingFacing, const SCliffTypeRecord& candidate,
                   float candidateAngle);
