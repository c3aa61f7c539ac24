// Special shapes: footprints drawn by hand as text grids in data files and
// read into the grid-shape table from record 48 on, in the order of the name
// list.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors/XxxLog.h"
#include "world/math/DataTextReader.h"
#include "world/shapes/GridShape.h"

namespace {

// The longest name whose "Bridges\<name>.dat" fits the record's name field.
constexpr size_t kMaxSpecialShapeName = sizeof(CGridShape::szName) - sizeof("Bridges\\.dat");
// Longest row token read.
constexpr size_t kMaxRowToken = 255;

// The first whitespace-separated token of a line, at most kMaxRowToken
// characters.
std::string FirstToken(const std::string& line) {
  const size_t start = line.find_first_not_of(" \t\v\f");
  if (start == std::string::npos) return std::string();
  size_t end = line.find_first_of(" \t\v\f", start);
  if (end == std::string::npos) end = line.size();
  return line.substr(start, std::min(end - start, kMaxRowToken));
}

}  // namespace

void CGridShape::LoadFromText(const char* relativeName) {
  if (!relativeName) return;
  CDataTextReader reader;
  const std::string path = std::string("Game Data\\") + relativeName;
  if (!reader.Open(path.c_str())) return;
  if (std::strlen(relativeName) >= sizeof szName) {
    XxxLog("Special shape \"%s\": name too long, skipped", relativeName);
    return;
  }
  std::snprintf(szName, sizeof szName, "%s", relativeName);

  std::string line;
  int columns = 0;
  int rows = 0;
  if (!reader.ReadLine(&line) || std::sscanf(line.c_str(), " %d,%d", &columns, &rows) != 2) {
    columns = rows = 0;
  }
  if (columns < 0 || columns > 255 || rows < 0 || rows > 255) {
    XxxLog("Special shape \"%s\": size %d,%d out of range, no cells read", relativeName, columns, rows);
    columns = rows = 0;
  }
  ucSizeX = static_cast<BYTE>(columns);
  ucSizeY = static_cast<BYTE>(rows);
  std::vector<CellPos> cells;
  for (int i = 0; i < rows && reader.ReadLine(&line); ++i) {
    const std::string token = FirstToken(line);
    const int width = std::min(columns, static_cast<int>(token.size()));
    for (int j = 0; j < width; ++j) {
      if (token[static_cast<size_t>(j)] == '1') cells.push_back({static_cast<SHORT>(j), static_cast<SHORT>(i), 0});
    }
  }
  reader.Close();
  delete[] pCells;
  iNumCells = static_cast<LONG>(cells.size());
  pCells = cells.empty() ? nullptr : new CellPos[cells.size()];
  for (size_t k = 0; k < cells.size(); ++k) pCells[k] = cells[k];
}

void LoadSpecialShapes() {
  CDataTextReader list;
  if (!list.Open("defines\\SpecShapeNames.txt")) return;
  std::string line;
  if (!list.ReadLine(&line)) return;
  (void)std::atoi(line.c_str());  // a count that the list does not follow
  while (list.ReadLine(&line)) {
    if (g_GridShapeCount >= kFirstGeneratedShape) {
      XxxLog("Special shapes: \"%s\" and the names after it pass the last special-shape record, not read",
             line.c_str());
      break;
    }
    CGridShape& shape = g_GridShapes[g_GridShapeCount];
    if (shape.iKind != GRIDSHAPE_BOX) {
      if (line.size() > kMaxSpecialShapeName) {
        XxxLog("Special shapes: name \"%s\" longer than %zu characters, skipped", line.c_str(),
               kMaxSpecialShapeName);
      } else {
        const std::string name = "Bridges\\" + line + ".dat";
        shape.LoadFromText(name.c_str());
      }
    }
    ++g_GridShapeCount;
  }
}
