/*
 * Keeps the building bases as one flat vector of tree records linked by parent index, and converts
 * between it and the table. Fill appends parents before their children and draws the stored
 * offsets into each leaf's grid; the editing calls change one leaf and, where cells changed,
 * recompute the marks of its building; Collect turns the grids back into offsets. A record's index
 * is its handle, so indices held outside go stale at the next Fill.
 */
#include "editor/dialogs/BuildingBaseModel.h"

#include <algorithm>

#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/BuildingBaseTable.h"

const char* const kBaseSeasonTexts[4] = {"Summer", "Fall", "Winter", "Spring"};
const char* const kBasePositionTexts[4] = {"Pos.", "Pos. X", "Pos. Y", "Pos. XY"};

namespace {

constexpr int kBuildingKind = 2;

}  // namespace

BuildingBaseModel::BuildingBaseModel(int gridWidth, int gridHeight)
    : width_(gridWidth < 1 ? 1 : gridWidth), height_(gridHeight < 1 ? 1 : gridHeight) {
  items_.push_back(SBaseTreeItem{});
}

const SBaseTreeItem& BuildingBaseModel::Item(int index) const {
  return index >= 0 && index < static_cast<int>(items_.size()) ? items_[static_cast<std::size_t>(index)] : items_[0];
}

// Fill and Collect share this test: a type that passes has leaves to collect from, one that fails
// has its table entry carried over. If the two disagreed, bases would be lost or doubled.
bool BuildingBaseModel::IsListed(const SEntityType& type) {
  const char* group = type.strGroupName.GetText();
  return group != nullptr && group[0] != '\0' && type.bShowGroupInScenarioEditor != 0 && type.cType == kBuildingKind &&
         (type.dwFlags & kBaseTypeNotListed) == 0;
}

int BuildingBaseModel::Append(SBaseTreeItem item) {
  items_.push_back(std::move(item));
  return static_cast<int>(items_.size()) - 1;
}

int BuildingBaseModel::FindChild(int parent, const std::string& text) const {
  for (std::size_t i = 1; i < items_.size(); ++i)
    if (items_[i].parent == parent && items_[i].kind == kBaseItemFolder && items_[i].text == text)
      return static_cast<int>(i);
  return -1;
}

// types needs highest + 1 entries. The old records go first, so a null array leaves just the
// placeholder; the clipboard stays and can be pasted after a refill.
void BuildingBaseModel::Fill(const SEntityType* types, int highest, CBuildingBaseTable& table) {
  items_.assign(1, SBaseTreeItem{});
  if (types == nullptr) return;
  const POINT origin = Origin();
  const std::size_t cells = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  for (int t = kBaseFirstType; t <= highest; ++t) {
    const SEntityType& type = types[t];
    if (!IsListed(type)) continue;
    const SBuildingBaseItem* stored = table.FindBuildingBase(type.etiIndex.dwUniqueId);
    // The group path, one folder per part.
    int parent = -1;
    const std::string group = type.strGroupName.GetText();
    std::size_t start = 0;
    // With A\B (size 3) the first round takes A and sets start to 2; the second finds no
    // backslash, takes B and sets start to 4, which ends the loop. FindChild looks under the
    // current parent, so types sharing a path share its folders, while equal names under different
    // parents stay apart.
    while (start <= group.size()) {
      const std::size_t end = std::min(group.find('\\', start), group.size());
      const std::string part = group.substr(start, end - start);
      int folder = FindChild(parent, part);
      if (folder < 0) {
        SBaseTreeItem item;
        item.kind = kBaseItemFolder;
        item.parent = parent;
        item.text = part;
        folder = Append(item);
      }
      parent = folder;
      start = end + 1;
    }
    SBaseTreeItem building;
    building.kind = kBaseItemBuilding;
    building.type = t;
    building.parent = parent;
    const char* name = type.szShowName.GetText();
    building.text = name != nullptr ? name : "";
    const int b = Append(building);
    for (int s = 0; s < 4; ++s) {
      SBaseTreeItem season;
      season.kind = kBaseItemSeason;
      season.type = t;
      season.season = s;
      season.parent = b;
      season.text = kBaseSeasonTexts[s];
      const int si = Append(season);
      for (int p = 0; p < 4; ++p) {
        SBaseTreeItem leaf;
        leaf.kind = kBaseItemLeaf;
        leaf.type = t;
        leaf.season = s;
        leaf.position = p;
        leaf.parent = si;
        leaf.text = kBasePositionTexts[p];
        leaf.grid.assign(cells, 0);
        if (stored != nullptr) {
          const SBuildingBaseList& list = stored->aSeasons[s].aLists[p];
          leaf.terrain = static_cast<int>(list.TerrainType);
          for (const SBuildingBaseCell& cell : list.Cells) {
            // Stored cells are signed offsets from the origin: on a grid 65 wide the origin is 32,
            // so an x of -2 lands in column 30.
            const LONG x = origin.x + cell.x;
            const LONG y = origin.y + cell.y;
            // Cells off the test map have no place in the grid.
            if (x >= 0 && y >= 0 && x < width_ && y < height_)
              leaf.grid[static_cast<std::size_t>(x + y * width_)] = 1;
          }
        }
        Append(std::move(leaf));
      }
    }
    UpdateMarks(b);
  }
}

// Climbs the parent links starting with the record itself, so a building gives its own index. A
// folder has no building above it, and the climb ends at the root with -1.
int BuildingBaseModel::BuildingOf(int index) const {
  for (int at = index; at > 0 && at < static_cast<int>(items_.size()); at = items_[static_cast<std::size_t>(at)].parent)
    if (items_[static_cast<std::size_t>(at)].kind == kBaseItemBuilding) return at;
  return -1;
}

int BuildingBaseModel::Leaf(int building, int season, int position) const {
  for (std::size_t i = 1; i < items_.size(); ++i) {
    const SBaseTreeItem& item = items_[i];
    if (item.kind == kBaseItemLeaf && item.season == season && item.position == position &&
        BuildingOf(static_cast<int>(i)) == building)
      return static_cast<int>(i);
  }
  return -1;
}

// Works from the grids up: leaf, then season, then building, each set afresh, so erasing the last
// cell also takes the mark off the levels above. A folder's index changes nothing.
void BuildingBaseModel::UpdateMarks(int index) {
  const int building = BuildingOf(index);
  if (building < 0) return;
  bool any = false;
  for (std::size_t i = 1; i < items_.size(); ++i) {
    SBaseTreeItem& season = items_[i];
    if (season.kind != kBaseItemSeason || season.parent != building) continue;
    season.marked = false;
    for (std::size_t j = 1; j < items_.size(); ++j) {
      SBaseTreeItem& leaf = items_[j];
      if (leaf.kind != kBaseItemLeaf || leaf.parent != static_cast<int>(i)) continue;
      leaf.marked = std::find(leaf.grid.begin(), leaf.grid.end(), BYTE(1)) != leaf.grid.end();
      season.marked = season.marked || leaf.marked;
    }
    any = any || season.marked;
  }
  items_[static_cast<std::size_t>(building)].marked = any;
}

// The two sides may differ in row length, so each is indexed with its own width: from a source 3
// wide into a grid 5 wide, cell (1, 2) goes from byte 7 to byte 11. Vertices the source does not
// reach stay 0, and source cells beyond the grid are dropped.
void BuildingBaseModel::SetLeafCells(int leaf, const BYTE* cells, int width, int height) {
  if (!IsLeaf(leaf) || cells == nullptr) return;
  std::vector<BYTE>& grid = items_[static_cast<std::size_t>(leaf)].grid;
  std::fill(grid.begin(), grid.end(), 0);
  for (int y = 0; y < height && y < height_; ++y)
    for (int x = 0; x < width && x < width_; ++x)
      grid[static_cast<std::size_t>(x + y * width_)] = cells[x + y * width] == 0xFF ? 1 : 0;
  UpdateMarks(leaf);
}

void BuildingBaseModel::Copy(int leaf) {
  if (!IsLeaf(leaf)) return;
  clipboard_ = items_[static_cast<std::size_t>(leaf)].grid;
  clipboardTerrain_ = items_[static_cast<std::size_t>(leaf)].terrain;
}

void BuildingBaseModel::Paste(int leaf) {
  if (!IsLeaf(leaf)) return;
  SBaseTreeItem& item = items_[static_cast<std::size_t>(leaf)];
  // Before the first copy the clipboard holds no cells.
  if (clipboard_.size() == item.grid.size())
    item.grid = clipboard_;
  else
    std::fill(item.grid.begin(), item.grid.end(), 0);
  // The terrain kind travels with the cells; before the first copy it is kBaseTerrainHuman.
  item.terrain = clipboardTerrain_;
  UpdateMarks(leaf);
}

void BuildingBaseModel::Clear(int leaf) {
  if (!IsLeaf(leaf)) return;
  std::vector<BYTE>& grid = items_[static_cast<std::size_t>(leaf)].grid;
  std::fill(grid.begin(), grid.end(), 0);
  UpdateMarks(leaf);
}

// Replaces the leaf's cells. Neighbouring footprint cells share vertices, so (0, 0) and (1, 0) set
// six bytes and not eight; parts beyond the map's edge are left out.
void BuildingBaseModel::FillFootprint(int leaf, const std::vector<POINT>& footprint) {
  if (!IsLeaf(leaf)) return;
  std::vector<BYTE>& grid = items_[static_cast<std::size_t>(leaf)].grid;
  std::fill(grid.begin(), grid.end(), 0);
  const POINT origin = Origin();
  for (const POINT& cell : footprint)
    for (LONG dy = 0; dy < 2; ++dy)
      for (LONG dx = 0; dx < 2; ++dx) {
        const LONG x = origin.x + cell.x + dx;
        const LONG y = origin.y + cell.y + dy;
        if (x >= 0 && y >= 0 && x < width_ && y < height_) grid[static_cast<std::size_t>(x + y * width_)] = 1;
      }
  UpdateMarks(leaf);
}

// Any value other than the two tested becomes kBaseTerrainHuman. Marks depend on cells alone, so
// they need no update.
void BuildingBaseModel::SetTerrain(int leaf, int terrain) {
  if (!IsLeaf(leaf)) return;
  items_[static_cast<std::size_t>(leaf)].terrain =
      terrain == kBaseTerrainHorde || terrain == kBaseTerrainDaravezaz ? terrain : kBaseTerrainHuman;
}

// leaf.type is an index into types, so the array must be the one Fill was given, in the same
// order.
void BuildingBaseModel::Collect(CBuildingBaseTable& table, const SEntityType* types, int highest) const {
  // The bases of types the panel does not list (no leaves to make them
  // again from) are kept as they were; those of ids no type has go.
  std::vector<SBuildingBaseItem> unlisted;
  for (int i = 0; types != nullptr && i < table.GetCount(); ++i) {
    const SBuildingBaseItem* item = table.GetAt(i);
    for (int t = kBaseFirstType; t <= highest; ++t)
      if (types[t].etiIndex.dwUniqueId == item->dwEntityTypeUniqueId) {
        // Copied by value, since Clear below empties the table the pointer leads into.
        if (!IsListed(types[t])) unlisted.push_back(*item);
        break;
      }
  }
  table.Clear();
  if (types == nullptr) return;
  const POINT origin = Origin();
  for (const SBaseTreeItem& leaf : items_) {
    if (leaf.kind != kBaseItemLeaf || leaf.type < 0 || leaf.type > highest) continue;
    if (std::find(leaf.grid.begin(), leaf.grid.end(), BYTE(1)) == leaf.grid.end()) continue;
    const DWORD id = types[leaf.type].etiIndex.dwUniqueId;
    // The first leaf with cells makes the building's item and its later leaves find that item
    // again, so they fill one entry.
    SBuildingBaseItem* item = table.FindBuildingBase(id);
    if (item == nullptr) item = table.Append(id);
    if (item == nullptr) continue;
    SBuildingBaseList& list = item->aSeasons[leaf.season].aLists[leaf.position];
    list.TerrainType = static_cast<DWORD>(leaf.terrain);
    list.Cells.clear();
    // Reverses the shift made in Fill: with an origin of 32, column 30 is stored as -2 and row 40
    // as 8.
    for (int r = 0; r < height_; ++r)
      for (int c = 0; c < width_; ++c)
        if (leaf.grid[static_cast<std::size_t>(c + r * width_)] == 1)
          list.Cells.push_back({static_cast<SHORT>(c - origin.x), static_cast<SHORT>(r - origin.y)});
  }
  for (const SBuildingBaseItem& kept : unlisted)
    if (SBuildingBaseItem* item = table.Append(kept.dwEntityTypeUniqueId)) *item = kept;
}

DWORD SaveBuildingBaseFile(const CBuildingBaseTable& table, const char* folder) {
  return table.SaveBuildingBases(folder);
}
