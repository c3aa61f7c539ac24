#include "editor/terrain/WallRampPatterns.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "editor/terrain/CliffModel.h"
#include "gamedata/tables/LevelById.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/map/Map.h"

CPatternTable g_WallPatterns;
CPatternTable g_RampPatterns;

// clang-format off
const SPatternDefinition g_PatternDefinitions[kPatternDefinitionCount] = {
    {true, "Varfal2 sarok #1", 4, 4, 3, {{0x075B16C0, 1, 1}, {0x075B16BC, 1, 3}, {0x075B16BE, 3, 3}},
     ". V V * / . V V V / . V V V / . . . ."},
    {true, "Varfal2 sarok #2", 4, 4, 3, {{0x075B16C0, 1, 1}, {0x075B16C2, 1, 3}, {0x075B16C4, 3, 3}},
     ". V V * / . V V V / . V V V / . . . V"},
    {true, "Varfal2 sarok #2 mirror ", 4, 4, 3, {{0x075B16BE, 3, 1}, {0x075B16BA, 1, 3}, {0x075B16BC, 3, 3}},
     "* V V . / V V V . / V V V . / V . . ."},
    {true, "Varfal4 sarok #1", 4, 4, 3, {{0x075B16A6, 1, 1}, {0x075B16A8, 1, 3}, {0x075B16A4, 3, 3}},
     ". V2 V2 * / . V2 V2 V2 / . V2 V2 V2 / . . . ."},
    {true, "Varfal4 sarok #2", 4, 4, 3, {{0x075B16A6, 1, 1}, {0x075B16A8, 1, 3}, {0x075B16AA, 3, 3}},
     ". V2 V2 * / . V2 V2 V2 / . V2 V2 V2 / . . . V2"},
    {true, "Varfal4 sarok #2 mirror ", 4, 4, 3, {{0x075B16A4, 3, 1}, {0x075B16A0, 1, 3}, {0x075B16A2, 3, 3}},
     "* V2 V2 . / V2 V2 V2 . / V2 V2 V2 . / V2 . . ."},
    {false, "sziklarampabal", 2, 4, 1, {{0x0DE17935, 1, 2}}, "R . / R . / R . / S S"},
    {false, "sziklarampajobb", 2, 4, 1, {{0x0DE17936, 1, 2}}, ". R / . R / . R / S S"},
    {false, "sziklarampabalcsapott", 2, 4, 1, {{0x00FF4CA8, 1, 2}}, "R . / R . / R . / R S"},
    {false, "sziklarampajobbcsapott", 2, 4, 1, {{0x01023410, 1, 2}}, ". R / . R / . R / S R"},
    {false, "sziklarampabalegyenes", 2, 6, 1, {{0x0022AB48, 1, 3}}, "R . / R . / R . / R . / R . / S ."},
    {false, "sziklarampajobbegyenes", 2, 6, 1, {{0x00CE5C70, 1, 3}}, ". R / . R / . R / . R / . R / . S"},
    {false, "cvrrampabal", 2, 2, 1, {{0x062ECC22, 1, 0}}, "R . / C C"},
    {false, "cvrrampajobb", 2, 2, 1, {{0x062ECC24, 1, 0}}, ". R / C C"},
    {false, "cvrrampabalcsapott", 2, 2, 1, {{0x026AE58E, 1, 0}}, "R . / R C"},
    {false, "cvrrampajobbcsapott", 2, 2, 1, {{0x026AE58C, 1, 0}}, ". R / C R"},
    {false, "cvrrampabalegyenes", 2, 2, 1, {{0x026AE592, 1, 0}}, "R . / C ."},
    {false, "cvrrampajobbegyenes", 2, 2, 1, {{0x026AE595, 1, 0}}, ". R / . C"},
    {false, "topartbal", 2, 2, 1, {{0x0002986F, 1, 1}}, "R . / T T"},
    {false, "topartjobb", 2, 2, 1, {{0x00029871, 1, 1}}, ". R / T T"},
    {false, "topartbalB", 2, 2, 1, {{0x12CACACF, 1, 1}}, "R . / R T"},
    {false, "topartjobbB", 2, 2, 1, {{0x12CACAD1, 1, 1}}, ". R / T R"},
    {false, "topartbalC", 2, 2, 1, {{0x12CACAD3, 1, 1}}, "R . / T ."},
    {false, "topartjobbC", 2, 2, 1, {{0x12CACAD5, 1, 1}}, ". R / . T"},
    {false, "mocsarbal", 2, 2, 1, {{0x0002986F, 1, 1}}, "R . / M M"},
    {false, "mocsarjobb", 2, 2, 1, {{0x00029871, 1, 1}}, ". R / M M"},
    {false, "mocsarbalB", 2, 2, 1, {{0x12CACACF, 1, 1}}, "R . / R M"},
    {false, "mocsarjobbB", 2, 2, 1, {{0x12CACAD1, 1, 1}}, ". R / M R"},
    {false, "mocsarbalC", 2, 2, 1, {{0x12CACAD3, 1, 1}}, "R . / M ."},
    {false, "mocsarjobbC", 2, 2, 1, {{0x12CACAD5, 1, 1}}, ". R / . M"},
    {false, "Varfal2_RampaBal", 2, 4, 1, {{0x075B16C6, 1, 2}}, "R . / R . / R . / V V"},
    {false, "Varfal2_RampaJobb", 2, 4, 1, {{0x075B16C8, 1, 2}}, ". R / . R / . R / V V"},
    {false, "canyon2rampabal", 2, 2, 1, {{0x12CACA89, 1, 0}}, "R . / K K"},
    {false, "canyon2rampajobb", 2, 2, 1, {{0x12CACA8B, 1, 0}}, ". R / K K"},
    {false, "canyon2rampabalcsapott", 2, 2, 1, {{0x12CACA89, 1, 0}}, "R . / R K"},
    {false, "canyon2rampajobbcsapott", 2, 2, 1, {{0x12CACA8B, 1, 0}}, ". R / K R"},
    {false, "canyon2rampabalegyenes", 2, 2, 1, {{0x12CACA89, 1, 0}}, "R . / K ."},
    {false, "canyon2rampajobbegyenes", 2, 2, 1, {{0x12CACA8B, 1, 0}}, ". R / . K"},
    {false, "Icecavern2m_RampaBal", 2, 2, 1, {{0x12CACB1C, 1, 0}}, "R . / I I"},
    {false, "Icecavern2m_RampaJobb", 2, 2, 1, {{0x12CACB1E, 1, 0}}, ". R / I I"},
};
// clang-format on

const SLevel* PatternLetterLevel(char letter) {
  switch (letter) {
    case 'R': return &BuiltInRampLevel();
    case 'S': return g_pRockLevel;          // 0x00029BA6
    case 'C': return g_pWallRampLevelA;     // 0x062ECC12
    case 'T': return g_pWaterLevel;         // 0x0E2118C1
    case 'M': return g_pSecondWaterLevel;   // 0x075B1656
    case 'V': return g_pWallLevel;          // 0x075B16B2
    case 'K': return g_pWallRampLevelB;     // 0x0064E14D
    case 'I': return g_pWallRampLevelC;     // 0x12CACB08
    default: return nullptr;
  }
}

// ---------------------------------------------------------------- builder

void CPatternBuilder::BeginPattern(DWORD uniqueId, int width, int height, const char* name, float x, float y) {
  SPiecePattern pattern;
  pattern.name = name;
  pattern.width = width;
  pattern.height = height;
  pattern.rotation = 0.0f;
  pattern.placements.push_back({uniqueId, x, y});
  m_pTable->push_back(std::move(pattern));
  m_iCurrent = static_cast<int>(m_pTable->size()) - 1;
  m_iRow = 0;
  m_iColumn = 0;
}

void CPatternBuilder::AddPlacement(DWORD uniqueId, float x, float y) {
  if (m_iCurrent >= 0) (*m_pTable)[static_cast<std::size_t>(m_iCurrent)].placements.push_back({uniqueId, x, y});
}

void CPatternBuilder::PutCell(const SLevel* level, int kind) {
  if (m_iCurrent < 0) return;
  SPiecePattern& pattern = (*m_pTable)[static_cast<std::size_t>(m_iCurrent)];
  if (m_iRow < kPatternMaxSize && m_iColumn < kPatternMaxSize)
    pattern.cells[m_iRow * kPatternMaxSize + m_iColumn] = {level, kind};
  if (++m_iColumn >= pattern.width) {
    m_iColumn = 0;
    ++m_iRow;
  }
}

void CPatternBuilder::AddCell(const SLevel* level) { PutCell(level, level != nullptr ? kPatternCellStep : kPatternCellFlat); }

void CPatternBuilder::AddAnyCell() { PutCell(nullptr, kPatternAnyCell); }

void CPatternBuilder::AddDoubleCell(const SLevel* level) {
  PutCell(level, level != nullptr ? kPatternCellDouble : kPatternCellFlat);
}

void CPatternBuilder::AddRotations() {
  if (m_iCurrent < 0) return;
  for (int turn = 0; turn < 3; ++turn) {
    SPiecePattern turned = RotatePattern90((*m_pTable)[static_cast<std::size_t>(m_iCurrent)]);
    m_pTable->push_back(std::move(turned));
    m_iCurrent = static_cast<int>(m_pTable->size()) - 1;
  }
}

SPiecePattern RotatePattern90(const SPiecePattern& p) {
  SPiecePattern q;
  q.name = p.name;
  q.width = p.height;
  q.height = p.width;
  q.rotation = p.rotation + 90.0f;
  const int c = p.width / 2;
  for (const SPatternPlacement& placement : p.placements)
    q.placements.push_back({placement.uniqueId, placement.y, static_cast<float>(2 * c) - placement.x});
  for (int y = 0; y < p.height && y < kPatternMaxSize; ++y)
    for (int x = 0; x < p.width && x < kPatternMaxSize; ++x)
      q.cells[(p.width - 1 - x) * kPatternMaxSize + y] = p.Cell(x, y);
  return q;
}

void ClearPatternTable(CPatternTable& table) { table.clear(); }

namespace {

void BuildDefinition(CPatternBuilder& builder, const SPatternDefinition& d) {
  builder.BeginPattern(d.placements[0].uniqueId, d.width, d.height, d.name, d.placements[0].x, d.placements[0].y);
  for (int i = 1; i < d.placementCount; ++i) builder.AddPlacement(d.placements[i].uniqueId, d.placements[i].x, d.placements[i].y);
  const char* at = d.cells;
  while (*at != '\0') {
    if (*at == ' ' || *at == '/') {
      ++at;
      continue;
    }
    const char letter = *at++;
    const bool twice = *at == '2';
    if (twice) ++at;
    if (letter == '.') {
      builder.AddCell(nullptr);
    } else if (letter == '*') {
      builder.AddAnyCell();
    } else if (twice) {
      builder.AddDoubleCell(PatternLetterLevel(letter));
    } else {
      builder.AddCell(PatternLetterLevel(letter));
    }
  }
  builder.AddRotations();
}

}  // namespace

void BuildWallAndRampPatterns() {
  ClearPatternTable(g_WallPatterns);
  ClearPatternTable(g_RampPatterns);
  CPatternBuilder walls(g_WallPatterns);
  CPatternBuilder ramps(g_RampPatterns);
  for (const SPatternDefinition& d : g_PatternDefinitions) BuildDefinition(d.wall ? walls : ramps, d);
}

// ---------------------------------------------------------------- matching

int MatchPattern(const SPiecePattern& pattern, CMap* map, LONG x, LONG y) {
  const SCliffSquare* squares = MapCliffSquares(map);
  if (squares == nullptr) return 0;
  const LONG width = map->m_iWidth, height = map->m_iHeight;
  int b = kPatternAnyCell;
  for (int row = 0; row < pattern.height; ++row)
    for (int column = 0; column < pattern.width; ++column) {
      const LONG cx = x + column, cy = y + row;
      if (cx < 0 || cy < 0 || cx >= width || cy >= height) return 0;
      const SPatternCell& cell = pattern.Cell(column, row);
      const SCliffSquare& square = squares[cx + cy * width];
      if (cell.level != nullptr) {
        if (square.Top() != cell.level) return 0;
        if (cell.kind == kPatternCellDouble && square.FromTop(1) != cell.level) return 0;
      }
      if (cell.kind == kPatternAnyCell) continue;
      if (b == kPatternAnyCell) {
        b = square.levelCount - cell.kind;
      } else if (square.levelCount != b + cell.kind) {
        return 0;
      }
    }
  return b + 1;
}

const SPiecePattern* FindPiece(CMap* map, const CPatternTable& table, LONG x, LONG y, float* baseHeight) {
  for (const SPiecePattern& pattern : table) {
    const int fit = MatchPattern(pattern, map, x, y);
    if (fit == 0) continue;
    if (baseHeight != nullptr) {
      const SCliffSquare* square = MapCliffSquare(map, x, y);
      float sum = 0.0f;
      for (int i = 0; square != nullptr && i < fit - 1 && i < square->levelCount; ++i)
        if (const SLevel* level = square->LevelAt(i)) sum += level->fHeight;
      *baseHeight = sum;
    }
    return &pattern;
  }
  return nullptr;
}

CPatternScan::CPatternScan(CMap* map, const CPatternTable& table) : m_pMap(map), m_Table(table) {
  const SCliffSquare* squares = MapCliffSquares(map);
  if (squares == nullptr) return;
  m_iWidth = map->m_iWidth;
  m_iHeight = map->m_iHeight;
  std::vector<LevelHandle> named;
  for (const SPiecePattern& pattern : table) {
    std::vector<int> levels;
    for (int row = 0; row < pattern.height; ++row)
      for (int column = 0; column < pattern.width; ++column)
        if (const SLevel* level = pattern.Cell(column, row).level) {
          const LevelHandle h = LevelHandleOf(level);
          auto at = std::find(named.begin(), named.end(), h);
          if (at == named.end()) at = named.insert(named.end(), h);
          const int index = static_cast<int>(at - named.begin());
          if (std::find(levels.begin(), levels.end(), index) == levels.end()) levels.push_back(index);
        }
    m_PatternLevels.push_back(levels);
  }
  m_bFiltered = true;
  // How many cells each named level tops, in one pass over the squares.
  const std::size_t cells = static_cast<std::size_t>(m_iWidth) * static_cast<std::size_t>(m_iHeight);
  std::vector<int> totals(named.size(), 0);
  if (!named.empty())
    for (std::size_t i = 0; i < cells; ++i) {
      const SCliffSquare& square = squares[i];
      const LevelHandle top = square.HandleAt(square.levelCount - 1);
      if (top == kNoLevelHandle) continue;
      for (std::size_t k = 0; k < named.size(); ++k)
        if (top == named[k]) {
          ++totals[k];
          break;
        }
    }
  // The rarest level first; a pattern naming a level no cell tops is out.
  std::vector<bool> needed(named.size(), false);
  for (std::size_t p = 0; p < m_PatternLevels.size(); ++p) {
    std::vector<int>& levels = m_PatternLevels[p];
    std::stable_sort(levels.begin(), levels.end(), [&](int a, int b) { return totals[static_cast<std::size_t>(a)] < totals[static_cast<std::size_t>(b)]; });
    const bool out = !levels.empty() && totals[static_cast<std::size_t>(levels.front())] == 0;
    if (out) continue;
    m_Live.push_back(p);
    for (int level : levels) needed[static_cast<std::size_t>(level)] = true;
  }
  // Prefix sums only for the levels a live pattern names: the others are
  // never counted.
  const LONG s = m_iWidth + 1;
  m_Sums.assign(named.size(), {});
  for (std::size_t k = 0; k < named.size(); ++k) {
    if (!needed[k]) continue;
    std::vector<int>& sums = m_Sums[k];
    sums.assign(static_cast<std::size_t>(s) * static_cast<std::size_t>(m_iHeight + 1), 0);
    for (LONG y = 0; y < m_iHeight; ++y)
      for (LONG x = 0; x < m_iWidth; ++x) {
        const std::size_t i = static_cast<std::size_t>(x + y * m_iWidth);
        const LevelHandle top = squares[i].HandleAt(squares[i].levelCount - 1);
        const int marked = top != kNoLevelHandle && top == named[k] ? 1 : 0;
        sums[static_cast<std::size_t>((x + 1) + (y + 1) * s)] = marked + sums[static_cast<std::size_t>(x + (y + 1) * s)] +
                                                                sums[static_cast<std::size_t>((x + 1) + y * s)] -
                                                                sums[static_cast<std::size_t>(x + y * s)];
      }
  }
}

int CPatternScan::Count(int level, LONG x0, LONG y0, LONG x1, LONG y1) const {
  const LONG s = m_iWidth + 1;
  x0 = std::clamp<LONG>(x0, 0, m_iWidth), y0 = std::clamp<LONG>(y0, 0, m_iHeight);
  x1 = std::clamp<LONG>(x1, 0, m_iWidth), y1 = std::clamp<LONG>(y1, 0, m_iHeight);
  const std::vector<int>& sums = m_Sums[static_cast<std::size_t>(level)];
  return sums[static_cast<std::size_t>(x1 + y1 * s)] - sums[static_cast<std::size_t>(x0 + y1 * s)] -
         sums[static_cast<std::size_t>(x1 + y0 * s)] + sums[static_cast<std::size_t>(x0 + y0 * s)];
}

const SPiecePattern* CPatternScan::FindPiece(LONG x, LONG y, float* baseHeight) const {
  if (m_bFiltered) {
    bool possible = false;
    for (const std::size_t p : m_Live) {
      if (possible) break;
      bool all = true;
      for (int level : m_PatternLevels[p])
        if (Count(level, x, y, x + m_Table[p].width, y + m_Table[p].height) == 0) {
          all = false;
          break;
        }
      possible = all;
    }
    if (!possible) return nullptr;
  }
  return ::FindPiece(m_pMap, m_Table, x, y, baseHeight);
}
