// What the building-base editor keeps, without its controls: a tree of
// records (item 0 a placeholder, then per building type its folders from
// the group path, the building, its four seasons and under each the four
// positions, the leaves), each leaf with its terrain kind and a grid of the
// test map's vertices (1 where the base covers the cell); the marks that
// show which leaves, seasons and buildings have cells; the leaf clipboard;
// and the building-base table made from the leaves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

class CBuildingBaseTable;
struct SEntityType;

inline constexpr int kBaseItemPlaceholder = 0;
inline constexpr int kBaseItemBuilding = 1;
inline constexpr int kBaseItemSeason = 2;
inline constexpr int kBaseItemLeaf = 3;
// A folder of the group path (a tree item without a record of its own).
inline constexpr int kBaseItemFolder = 4;
// Terrain kinds of a leaf.
inline constexpr int kBaseTerrainHorde = 0;
inline constexpr int kBaseTerrainHuman = 1;
inline constexpr int kBaseTerrainDaravezaz = 2;
// A building type left out of the list.
inline constexpr DWORD kBaseTypeNotListed = 0x00080000;
// The first type index the list looks at.
inline constexpr int kBaseFirstType = 3;

extern const char* const kBaseSeasonTexts[4];
extern const char* const kBasePositionTexts[4];

struct SBaseTreeItem {
  int kind = kBaseItemPlaceholder;
  int type = -1;
  int season = 0;
  int position = 0;
  int terrain = kBaseTerrainHuman;
  std::vector<BYTE> grid;  // leaves only: one byte per vertex of the test map
  int parent = -1;         // record index; -1 at the root
  std::string text;
  bool marked = false;
};

class BuildingBaseModel {
 public:
  // The test map's vertices: its width + 1 by its height + 1.
  BuildingBaseModel(int gridWidth, int gridHeight);

  int GridWidth() const { return width_; }
  int GridHeight() const { return height_; }
  // The placement cell the cells are offsets from (the middle of the map).
  POINT Origin() const { return {(width_ - 1) / 2, (height_ - 1) / 2}; }

  // The records for the listed building types of the array (index 0 to
  // highest), each leaf taking the table's cells and terrain.
  void Fill(const SEntityType* types, int highest, CBuildingBaseTable& table);
  static bool IsListed(const SEntityType& type);

  std::vector<SBaseTreeItem>& Items() { return items_; }
  const std::vector<SBaseTreeItem>& Items() const { return items_; }
  const SBaseTreeItem& Item(int index) const;
  // The building record above any record (-1 for none).
  int BuildingOf(int index) const;
  // The leaf of a building, season and position (-1 for none).
  int Leaf(int building, int season, int position) const;
  // The marks of the building the record belongs to.
  void UpdateMarks(int index);

  // What the tool painted: 1 where the byte is 0xFF, else 0.
  void SetLeafCells(int leaf, const BYTE* cells, int width, int height);
  void Copy(int leaf);
  void Paste(int leaf);
  void Clear(int leaf);
  // The 2 x 2 vertices of every footprint cell (x, y) of the type from the
  // origin.
  void FillFootprint(int leaf, const std::vector<POINT>& footprint);
  void SetTerrain(int leaf, int terrain);

  // The table emptied and made again from every leaf with a cell, in
  // record order, cells row by row from the origin; then the items of
  // types of the array that the panel does not list, as they were.
  void Collect(CBuildingBaseTable& table, const SEntityType* types, int highest) const;

 private:
  bool IsLeaf(int index) const { return index > 0 && index < static_cast<int>(items_.size()) && items_[index].kind == kBaseItemLeaf; }
  int FindChild(int parent, const std::string& text) const;
  int Append(SBaseTreeItem item);

  int width_;
  int height_;
  std::vector<SBaseTreeItem> items_;
  std::vector<BYTE> clipboard_;
  int clipboardTerrain_ = kBaseTerrainHuman;
};

// The text of the error box after a failed "Save".
inline constexpr char kBuildingBaseSaveError[] = "BuildingBase.xml could not be written to the data folder.";
// The table written as "BuildingBase.xml" into the folder (atomically); the
// file layer's result code, XXX_OK when written.
DWORD SaveBuildingBaseFile(const CBuildingBaseTable& table, const char* folder);
