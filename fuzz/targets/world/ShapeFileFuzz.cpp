// The special-shape files of the data folder: the name list
// "defines\SpecShapeNames.txt" and the grids "Game Data\Bridges\<name>.dat"
// it names, read into the shape table and finalised as the world-grid
// set-up does. An input holds the files one after another, each ended by a
// zero byte: first the name list, then the shape files in the order the
// reader asks for them.
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "world/math/DataTextReader.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/tests/FakeWorld.h"

namespace {

std::vector<std::string> g_Files;
std::size_t g_NextShapeFile = 0;

bool LoadFromInput(const char* relativePath, std::string* bytes) {
  const std::string path = relativePath;
  if (path == "defines\\SpecShapeNames.txt") {
    if (g_Files.empty()) return false;
    *bytes = g_Files[0];
    return true;
  }
  if (path.rfind("Game Data\\Bridges\\", 0) != 0) return false;
  const std::size_t index = ++g_NextShapeFile;
  if (index >= g_Files.size()) return false;
  *bytes = g_Files[index];
  return true;
}

// The table once per process; each input then reads the special shapes
// anew over empty records.
void EnsureTable() {
  static const bool built = [] {
    CFuzzScratchFolder folder;
    EnsureFastMathTables();
    SetRangeVectorCacheFolder(folder.Path("cache").c_str());
    SetDataFileLoader([](const char*, std::string*) { return false; });
    InitGridShapes();
    SetRangeVectorCacheFolder("");
    return true;
  }();
  (void)built;
}

void ClearSpecialShapes() {
  for (int n = kFirstSpecialShape; n < kFirstPrebuiltBox; ++n) {
    CGridShape& shape = *GetGridShape(n);
    delete[] shape.pCells;
    shape.pCells = nullptr;
    shape.iNumCells = 0;
    shape.szName[0] = '\0';
    shape.ucSizeX = shape.ucSizeY = 0;
  }
  g_GridShapeCount = kFirstSpecialShape;
}

bool Read(const std::uint8_t* data, std::size_t size) {
  EnsureTable();
  g_Files.clear();
  g_NextShapeFile = 0;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      g_Files.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  g_Files.push_back(current);
  ClearSpecialShapes();
  SetDataFileLoader(&LoadFromInput);
  LoadSpecialShapes();
  for (int n = kFirstSpecialShape; n < kFirstPrebuiltBox; ++n) GetGridShape(n)->Finalise();
  SetDataFileLoader(nullptr);
  if (g_GridShapeCount < kFirstGeneratedShape) g_GridShapeCount = kFirstGeneratedShape;
  return GetGridShape(kFirstSpecialShape)->iNumCells > 0;
}

FuzzBytes Files(const std::vector<std::string>& files) {
  FuzzBytes bytes;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i != 0) bytes.push_back(0);
    bytes.insert(bytes.end(), files[i].begin(), files[i].end());
  }
  return bytes;
}

}  // namespace

VORNA_FUZZ_TARGET(special_shapes) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(special_shapes) {
  return {Files({"3\r\nbridgeA\r\n\r\nbridgeB\nlong\n", " 2,3\n10\n01 trailing\n11\n", " 2,1\n1\n",
                 " 12,4\n111111111111\n100000000001\r\n100000000001\n111111111111\n"})};
}
