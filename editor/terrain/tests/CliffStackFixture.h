// Cliff stacks for tests: a tileset of a few levels (rock, water, wall and
// two plain ones with the ids the cliff code looks up) bound for the squares'
// handles while the object lives, and grids of stacks written as text. A grid
// is rows separated by '/', cells by spaces; a cell lists its levels from the
// bottom up by letter ('.' an empty stack):
//   R rock  W water  L wall  S sand  M mud  P ramp
// so "R . / RW S" is a 2 x 2 grid whose cell (0, 1) holds water on rock.
// More named levels come on request, by letter, after those five:
//   D double rock  Q deep water  A alternative water  B alternative rock
//   E double wall  C 103730194  K 6611277  N 123410121 (made the inverse of O)
//   O 75881489  I 315280136  F footprint 1024  G footprint 256  H footprint 512
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/data/EditorMap.h"
#include "editor/terrain/CliffModel.h"
#include "gamedata/tables/LevelById.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/scenario/Scenario.h"

class CCliffTestLevels {
 public:
  static constexpr DWORD kSandId = 9001;
  static constexpr DWORD kMudId = 9002;

  explicit CCliffTestLevels(int extraLevels = 0, const std::string& more = "") {
    struct SDef {
      char code;
      DWORD id;
      float height;
    };
    std::vector<SDef> defs = {{'R', 170918u, 1.5f}, {'W', 237050049u, -1.0f}, {'L', 123410098u, 2.0f},
                              {'S', kSandId, 0.5f},  {'M', kMudId, 0.25f}};
    const SDef named[] = {{'D', 232880569u, 3.0f}, {'Q', 170011u, -2.0f},     {'A', 237050063u, -1.0f},
                          {'B', 75880483u, 1.5f},  {'E', 123410092u, 4.0f},   {'C', 103730194u, 1.0f},
                          {'K', 6611277u, 1.25f},  {'N', 123410121u, 0.0f},   {'O', 75881489u, 1.0f},
                          {'I', 315280136u, 1.0f},  {'F', 223690111u, 1.0f},   {'G', 137100188u, 2.0f},
                          {'H', 137100049u, 0.75f}};
    for (char c : more)
      for (const SDef& d : named)
        if (d.code == c) defs.push_back(d);
    const int count = static_cast<int>(defs.size());
    table_.SetNumLevels(count + extraLevels);
    table_.SetNumTilesets(1);
    STileset* tileset = table_.GetTileset(0);
    for (int i = 0; i < count + extraLevels; ++i) {
      SLevel* level = table_.GetLevel(i);
      level->dwId = i < count ? defs[i].id : 20000u + static_cast<DWORD>(i);
      level->fHeight = i < count ? defs[i].height : 1.0f;
      if (i < count) codes_ += defs[i].code;
      tileset->LevelReferences.Add(level);
    }
    BindCliffTileset(tileset, &table_);
  }
  ~CCliffTestLevels() { UnbindCliffTileset(); }
  CCliffTestLevels(const CCliffTestLevels&) = delete;
  CCliffTestLevels& operator=(const CCliffTestLevels&) = delete;

  CTilesetTable& Table() { return table_; }
  // The letter's level for a test to change (null for the ramp and unknown
  // letters).
  SLevel* Mutable(char code) {
    const std::size_t at = codes_.find(code);
    return at == std::string::npos ? nullptr : table_.GetLevel(static_cast<int>(at));
  }
  // Binds the tileset again (after a test changed its levels).
  void Rebind() { BindCliffTileset(Tileset(), &table_); }
  STileset* Tileset() { return table_.GetTileset(0); }
  const SLevel* Level(char code) {
    if (code == 'P') return &BuiltInRampLevel();
    const std::size_t at = codes_.find(code);
    return at == std::string::npos ? nullptr : table_.GetLevel(static_cast<int>(at));
  }
  // A square holding the letters' levels from the bottom up.
  SCliffSquare Square(const std::string& letters) {
    SCliffSquare square{};
    if (letters != ".") {
      for (char c : letters) {
        EXPECT_TRUE(square.Push(Level(c))) << "level " << c;
      }
    }
    square.flags = 0;
    return square;
  }
  // A map of the size, added to the scenario, whose squares at (ox, oy)
  // are the grid's.
  CMap* MapWith(CScenario& scenario, LONG width, LONG height, const std::string& grid, LONG ox, LONG oy) {
    auto* map = new CEditorMap(width, height, &scenario);
    scenario.AppendMap(map);
    LONG w = 0, h = 0;
    const std::vector<SCliffSquare> squares = Grid(grid, &w, &h);
    for (LONG y = 0; y < h; ++y)
      for (LONG x = 0; x < w; ++x)
        if (SCliffSquare* at = MapCliffSquare(map, ox + x, oy + y)) *at = squares[static_cast<std::size_t>(x + y * w)];
    return map;
  }
  // The grid of the text; its size in *width and *height.
  std::vector<SCliffSquare> Grid(const std::string& text, LONG* width, LONG* height) {
    std::vector<std::vector<std::string>> rows(1);
    std::string cell;
    auto endCell = [&] {
      if (!cell.empty()) rows.back().push_back(cell);
      cell.clear();
    };
    for (char c : text) {
      if (c == ' ') {
        endCell();
      } else if (c == '/') {
        endCell();
        rows.emplace_back();
      } else {
        cell += c;
      }
    }
    endCell();
    *height = static_cast<LONG>(rows.size());
    *width = static_cast<LONG>(rows[0].size());
    std::vector<SCliffSquare> squares;
    for (const auto& row : rows) {
      EXPECT_EQ(static_cast<LONG>(row.size()), *width) << "every row of a grid has the same cells";
      for (const std::string& c : row) squares.push_back(Square(c));
    }
    return squares;
  }

 private:
  CTilesetTable table_;
  std::string codes_;
};
