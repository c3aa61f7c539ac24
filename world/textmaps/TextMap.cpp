/*
 * Turns plain-text digit grids into new CMap objects and decides which bridge names may be opened
 * at all. Control runs from LoadBridgeTextMap through the name check to TextMapFormat, which reads
 * the size line, gathers every code in memory and only then creates the map and its grid. Failures
 * answer null, and all but a null path or a file that does not open are logged. The caller owns
 * the returned map.
 */
#include "world/textmaps/TextMap.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors/XxxLog.h"
#include "gameserver/grid/WorldGrid.h"
#include "world/map/Map.h"
#include "world/math/DataTextReader.h"

namespace {

constexpr size_t kTextMapMaxBridgeName = 63;

// The first blank-separated word of a row; false when the row holds none
// or its word is longer than the row buffer allows.
bool TextMapRowWord(const std::string& line, std::string* word) {
  const size_t start = line.find_first_not_of(" \t\v\f");
  if (start == std::string::npos) return false;
  size_t end = line.find_first_of(" \t\v\f", start);
  if (end == std::string::npos) end = line.size();
  if (end - start > static_cast<size_t>(kTextMapMaxCells)) return false;
  *word = line.substr(start, end - start);
  return true;
}

// The comma must follow the width directly, so "4 2" fails, while text after the height is
// ignored. The outputs are written only on success.
bool TextMapSize(const std::string& line, LONG* width, LONG* height) {
  int w = 0;
  int h = 0;
  if (std::sscanf(line.c_str(), " %d,%d", &w, &h) != 2) return false;
  if (w < 2 || h < 2 || w > kTextMapMaxCells || h > kTextMapMaxCells) return false;
  *width = w;
  *height = h;
  return true;
}

}  // namespace

CMap* TextMapFormat(const char* path, const char* name) {
  if (path == nullptr) return nullptr;
  CDataTextReader reader;
  if (!reader.Open(path)) return nullptr;
  std::string line;
  LONG width = 0;
  LONG height = 0;
  if (!reader.ReadLine(&line) || !TextMapSize(line, &width, &height)) {
    XxxLog("Text map \"%s\": no size line of 2 to %d columns and rows", path, static_cast<int>(kTextMapMaxCells));
    return nullptr;
  }
  // Every row is read and checked before anything is made.
  std::string codes;
  // At most 255 * 255 = 65025 codes, so the product fits a LONG.
  codes.reserve(static_cast<size_t>(width * height));
  std::string word;
  for (LONG y = 0; y < height; ++y) {
    // A word longer than the width passes; only its first width characters are checked and kept.
    if (!reader.ReadLine(&line) || !TextMapRowWord(line, &word) || word.size() < static_cast<size_t>(width)) {
      XxxLog("Text map \"%s\": row %d missing, too short or too long", path, static_cast<int>(y));
      return nullptr;
    }
    for (LONG x = 0; x < width; ++x) {
      const char c = word[static_cast<size_t>(x)];
      if (c < '0' || c > '9') {
        XxxLog("Text map \"%s\": row %d holds '%c', not a digit", path, static_cast<int>(y), c);
        return nullptr;
      }
      // Codes are kept as values 0 to 9, row after row, so cell x, y is found at y * width + x
      // below.
      codes.push_back(static_cast<char>(c - '0'));
    }
  }
  reader.Close();

  // One map cell spans two by two grid cells: a 5,3 text gives a 2 by 1 map with a 4 by 2 grid.
  CMap* map = new CMap(static_cast<DWORD>(width) / 2, static_cast<DWORD>(height) / 2, nullptr);
  CMapGrid* grid = CreateMapGridForMap(map, width / 2, height / 2, kCreateGridFlag, 1);
  map->SetName(name);
  for (LONG y = 0; y < height; ++y) {
    // With an odd size this also names cells just past the grid, such as x = 4 for width 5, and
    // relies on SetCellCode storing nothing there.
    for (LONG x = 0; x < width; ++x) SetCellCode(grid, x, y, static_cast<BYTE>(codes[static_cast<size_t>(y * width + x)]), 0);
  }
  return map;
}

bool IsPlainBridgeMapName(const char* name) {
  if (name == nullptr || name[0] == '\0') return false;
  const size_t length = std::strlen(name);
  if (length > kTextMapMaxBridgeName) return false;
  // Two dots are refused anywhere, so "a..b" fails too, while single dots pass.
  if (std::strstr(name, "..") != nullptr) return false;
  return std::strpbrk(name, "\\/:") == nullptr;
}

CMap* LoadBridgeTextMap(const char* name) {
  if (!IsPlainBridgeMapName(name)) {
    XxxLog("Bridge map \"%s\" refused: not a plain file name", name != nullptr ? name : "");
    return nullptr;
  }
  const std::string path = std::string(kBridgeMapFolder) + name;
  return TextMapFormat(path.c_str(), name);
}
