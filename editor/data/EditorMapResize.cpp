// A map given a new size with its old content placed at an offset: every
// buffer of the new size is made before the map changes, then the map is
// switched over and everything with a position is moved.
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <utility>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/memory/MemoryControl.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/EditorDocument.h"
#include "world/lights/StaticLightControl.h"
#include "world/map/W3Minimap.h"
#include "world/scenario/Scenario.h"
#include "world/terrain/Terrain.h"

namespace {

int g_iAllocFailureCountdown = 0;

// One allocation of the map's parts: the one a test picked fails as the
// memory control's own failure does.
void CountAllocation() {
  if (g_iAllocFailureCountdown > 0 && --g_iAllocFailureCountdown == 0) throw CXxxException(XXX_E_OUTOFMEMORY);
}

template <typename T>
T* ResizeAlloc(std::size_t count) {
  CountAllocation();
  const std::size_t size = count * sizeof(T);
  return static_cast<T*>(
      XxxAlloc(static_cast<DWORD>(size == 0 ? 1 : size), XXX_ALLOC_ZEROFILL, "", __LINE__, nullptr, nullptr));
}

template <typename T>
void ResizeFree(T*& block) {
  XxxFree(block);
  block = nullptr;
}

// The steps after the switch-over: each runs even when an earlier one
// failed, so that the map is whole at its new size; the first failure is
// kept and raised at the end.
class CLateSteps {
 public:
  template <typename F>
  void Run(F&& step) {
    try {
      step();
    } catch (...) {
      if (!m_Failure) m_Failure = std::current_exception();
    }
  }
  void RaiseFirst() {
    if (m_Failure) std::rethrow_exception(m_Failure);
  }

 private:
  std::exception_ptr m_Failure;
};

// A standard container or object made under the same failure rule.
template <typename F>
auto ResizeMake(F&& make) {
  CountAllocation();
  try {
    return make();
  } catch (const std::bad_alloc&) {
    throw CXxxException(XXX_E_OUTOFMEMORY);
  }
}

bool Inside(LONG x, LONG y, LONG width, LONG height) { return x >= 0 && y >= 0 && x < width && y < height; }

// The map's size set for the parts that are made from it, and set back.
class CSizeScope {
 public:
  CSizeScope(CMap& map, LONG width, LONG height) : m_Map(map), m_iWidth(map.m_iWidth), m_iHeight(map.m_iHeight) {
    map.m_iWidth = width;
    map.m_iHeight = height;
  }
  ~CSizeScope() {
    m_Map.m_iWidth = m_iWidth;
    m_Map.m_iHeight = m_iHeight;
  }
  CSizeScope(const CSizeScope&) = delete;
  CSizeScope& operator=(const CSizeScope&) = delete;

 private:
  CMap& m_Map;
  LONG m_iWidth;
  LONG m_iHeight;
};

// Everything of the new size, made before the map is touched; what is not
// handed over is freed.
struct SResizeParts {
  SMapVertex* vertices = nullptr;
  SMapCellSummary* summaries = nullptr;
  SMapCellRecord* cells = nullptr;
  SCellStack* stacks = nullptr;
  float* levels = nullptr;
  SMapVertexColor* colors = nullptr;
  BYTE* cellBytes = nullptr;
  BYTE* vertexBytes = nullptr;
  std::vector<float> base, cliff, baseOffsets, baseLevels;
  std::vector<DWORD> toolA, toolB;
  std::vector<MapLight> lights;
  std::unique_ptr<CTerrain> terrain;
  std::unique_ptr<StaticLightControl> lightControl;
  std::unique_ptr<W3Minimap> minimap;

  SResizeParts() = default;
  SResizeParts(const SResizeParts&) = delete;
  SResizeParts& operator=(const SResizeParts&) = delete;
  ~SResizeParts() {
    ResizeFree(vertices);
    ResizeFree(summaries);
    ResizeFree(cells);
    ResizeFree(stacks);
    ResizeFree(levels);
    ResizeFree(colors);
    ResizeFree(cellBytes);
    ResizeFree(vertexBytes);
  }
};

}  // namespace

void SetEditorMapAllocFailure(int nth) { g_iAllocFailureCountdown = nth < 0 ? 0 : nth; }

void CEditorMap::Resize(IEditorMapDocument& document, LONG width, LONG height, LONG dx, LONG dy) {
  if (width <= 0 || height <= 0 || width > kMapMaxCells || height > kMapMaxCells) throw CXxxException(XXX_E_BADFORMAT);
  const LONG oldWidth = m_iWidth;
  const LONG oldHeight = m_iHeight;
  const LONG oldColumns = oldWidth + 1;
  const LONG columns = width + 1;
  const DWORD cellCount = static_cast<DWORD>(width * height);
  const DWORD vertexCount = static_cast<DWORD>(columns * (height + 1));

  const STextureTileSet* firstTiles = nullptr;
  const STerrain* firstTerrain = nullptr;
  document.GetFirstTerrain(*this, &firstTiles, &firstTerrain);

  // ---- everything made first: a failure leaves the map as it was.
  SResizeParts made;
  made.vertices = ResizeAlloc<SMapVertex>(vertexCount);
  made.summaries = ResizeAlloc<SMapCellSummary>(cellCount);
  made.cells = ResizeAlloc<SMapCellRecord>(cellCount);
  made.stacks = ResizeAlloc<SCellStack>(cellCount);
  made.levels = ResizeAlloc<float>(vertexCount);
  if (m_pVertexColors != nullptr) made.colors = ResizeAlloc<SMapVertexColor>(vertexCount);
  made.cellBytes = ResizeAlloc<BYTE>(cellCount);
  made.vertexBytes = ResizeAlloc<BYTE>(vertexCount);
  auto floats = [&] { return ResizeMake([&] { return std::vector<float>(vertexCount, 0.0f); }); };
  auto words = [&] { return ResizeMake([&] { return std::vector<DWORD>(vertexCount, 0); }); };
  made.base = floats();
  made.cliff = floats();
  made.baseOffsets = floats();
  made.baseLevels = floats();
  made.toolA = words();
  made.toolB = words();
  auto cellBytes = [&] { return ResizeMake([&] { return std::vector<BYTE>(cellCount, 0); }); };
  std::vector<SCliffSquare> squares = ResizeMake([&] { return std::vector<SCliffSquare>(cellCount, SCliffSquare{}); });
  // The cliff squares keep their stacks where the old map reaches.
  if (m_CliffSquares.size() == static_cast<std::size_t>(oldWidth) * static_cast<std::size_t>(oldHeight))
    ShiftCliffSquares(squares.data(), width, height, m_CliffSquares.data(), oldWidth, oldHeight, dx, dy);
  std::vector<BYTE> generalSelection = cellBytes();
  std::vector<BYTE> cliffSelection = cellBytes();
  if (m_pStoredChunks != nullptr) made.lights = ResizeMake([&] { return m_pStoredChunks->lights; });
  {
    // The parts that take their size from the map.
    CSizeScope scope(*this, width, height);
    if (m_pTerrain != nullptr)
      made.terrain = ResizeMake([&] { return std::make_unique<CTerrain>(this, firstTerrain, *m_pTerrain, dx, dy); });
    made.lightControl = ResizeMake([&] { return std::make_unique<StaticLightControl>(*this); });
    made.minimap = ResizeMake([&] {
      auto minimap = std::make_unique<W3Minimap>();
      minimap->Create(this, kMinimapSide, kMinimapSide, kMinimapLevels);
      return minimap;
    });
  }
  ResizeMake([&] {
    document.ReserveCursorCells(vertexCount);
    return 0;
  });

  // ---- the switch: nothing below allocates in this map. What the
  // editor's ties do after it (moving the entities, shifting the cliffs,
  // refreshing the view) may fail; the map's own steps still all run and
  // the first failure is raised at the end.
  CLateSteps late;
  if (CEditorDocument* undo = document.GetUndoBuffer()) {
    undo->MarkChangedWithoutUndo();
    undo->ClearUndo();
  }
  ICliffPlacement* placement = GetCliffPlacement();
  if (placement != nullptr) late.Run([&] { placement->UnregisterMap(*this); });

  m_iWidth = width;
  m_iHeight = height;
  m_dwCellCount = cellCount;
  m_dwVertexCount = vertexCount;

  // Layers: the base layer moves with the vertices, the others start empty.
  for (LONG r = 0; r <= height; ++r)
    for (LONG c = 0; c <= width; ++c) {
      const LONG oc = c - dx;
      const LONG orow = r - dy;
      SMapVertex& vertex = made.vertices[c + r * columns];
      if (oc >= 0 && orow >= 0 && oc <= oldWidth && orow <= oldHeight) {
        const LONG at = oc + orow * oldColumns;
        vertex = m_pVertices[at];
        made.base[static_cast<std::size_t>(c + r * columns)] = m_BaseHeights[static_cast<std::size_t>(at)];
      } else {
        vertex.fHeight = 0.0f;
        vertex.fHeight2 = 0.0f;
      }
    }
  m_BaseHeights.swap(made.base);
  m_CliffHeights.swap(made.cliff);
  m_BaseOffsets.swap(made.baseOffsets);
  m_BaseLevels.swap(made.baseLevels);
  m_CliffToolA.swap(made.toolA);
  m_CliffToolB.swap(made.toolB);
  m_CliffSquares.swap(squares);
  m_GeneralSelection.swap(generalSelection);
  m_CliffSelectionMask.swap(cliffSelection);
  if (m_pTerrainTool != nullptr) {
    m_pTerrainTool->iWidth = width;
    m_pTerrainTool->iHeight = height;
  }

  DestroyStaticLightControl(m_pStaticLights);
  m_pStaticLights = made.lightControl.release();
  delete m_pMinimap;
  m_pMinimap = made.minimap.release();

  // Old grids kept aside until their copy is done.
  SMapVertex* const oldVertices = std::exchange(m_pVertices, std::exchange(made.vertices, nullptr));
  SMapCellRecord* const oldCells = std::exchange(m_pCells, std::exchange(made.cells, nullptr));
  SCellStack* const oldStacks = std::exchange(m_pCellStacks, std::exchange(made.stacks, nullptr));
  made.vertices = oldVertices;
  made.stacks = oldStacks;
  std::swap(m_pCellSummaries, made.summaries);
  std::swap(m_pVertexValues, made.levels);
  m_dwVertexValueCount = vertexCount;
  std::swap(m_pVertexBytes, made.vertexBytes);

  if (made.colors != nullptr) {
    SMapVertexColor* oldColors = m_pVertexColors;
    ClearEdgeFrame(oldColors, oldColumns, oldHeight + 1, false);
    for (LONG r = 0; r <= height; ++r)
      for (LONG c = 0; c <= width; ++c) {
        const LONG oc = c - dx;
        const LONG orow = r - dy;
        made.colors[c + r * columns] = (oc >= 0 && orow >= 0 && oc <= oldWidth && orow <= oldHeight)
                                           ? oldColors[oc + orow * oldColumns]
                                           : SMapVertexColor{0, 0, 0};
      }
    std::swap(m_pVertexColors, made.colors);
  }

  FillTextureEntry(firstTiles, 255, 0);
  for (LONG r = 0; r < height; ++r)
    for (LONG c = 0; c < width; ++c) {
      SMapCellRecord& cell = m_pCells[c + r * width];
      if (Inside(c - dx, r - dy, oldWidth, oldHeight)) cell = oldCells[(c - dx) + (r - dy) * oldWidth];
      cell.pVertex = GetVertex(c, r);
    }
  made.cells = oldCells;

  if (made.terrain != nullptr) {
    delete m_pTerrain;
    m_pTerrain = made.terrain.release();
  }

  if (m_pCellBytes != nullptr) {
    for (LONG r = 0; r < height; ++r)
      for (LONG c = 0; c < width; ++c)
        if (Inside(c - dx, r - dy, oldWidth, oldHeight))
          made.cellBytes[c + r * width] = m_pCellBytes[(c - dx) + (r - dy) * oldWidth];
    std::swap(m_pCellBytes, made.cellBytes);
  }

  if (m_pStoredChunks != nullptr) {
    // Copied in order; those that leave the map are dropped.
    made.lights.clear();
    for (const MapLight& light : m_pStoredChunks->lights) {
      MapLight moved = light;
      moved.afPos[0] += static_cast<float>(dx);
      moved.afPos[2] -= static_cast<float>(dy);
      const float row = -moved.afPos[2];
      if (moved.afPos[0] < 0.0f || moved.afPos[0] >= static_cast<float>(width) || row < 0.0f ||
          row >= static_cast<float>(height))
        continue;
      made.lights.push_back(moved);  // within the copy's capacity
    }
    m_pStoredChunks->lights.swap(made.lights);
  }

  IEditorMapSite* site = GetEditorMapSite();
  if (site != nullptr) {
    late.Run([&] { site->DeselectLights(*this); });
    late.Run([&] { site->MoveEntities(*this, width, height, dx, dy); });
  }
  if (placement != nullptr) late.Run([&] { placement->ShiftMap(*this, oldWidth, oldHeight, dx, dy, made.stacks); });
  ResizeFree(made.stacks);

  late.Run([&] { RecalcAllCells(); });

  if (std::vector<SMapLocation>* locations = document.GetMapLocations()) {
    std::vector<SMapLocation>& list = *locations;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      SMapLocation& location = list[i];
      if (location.dwMapId == m_dwMapId) {
        location.iX += dx;
        location.iY += dy;
        if (!Inside(location.iX, location.iY, width, height)) continue;
      }
      if (kept != i) list[kept] = list[i];
      ++kept;
    }
    list.resize(kept);
  }
  if (SStartLocation* starts = document.GetStartLocations()) {
    for (int i = 0; i < kScenarioPlayerSlots; ++i) {
      SStartLocation& start = starts[i];
      if (start.dwMapId != m_dwMapId) continue;
      start.iX += dx;
      start.iY += dy;
      if (!Inside(start.iX, start.iY, width, height)) start.iX = -1;
    }
  }
  late.Run([&] { document.CheckStartLocations(false); });

  m_PlayRect.x0 += dx;
  m_PlayRect.x1 += dx;
  m_PlayRect.y0 += dy;
  m_PlayRect.y1 += dy;
  ClampBoundaries();

  if (placement != nullptr) late.Run([&] { placement->RegisterMap(*this); });
  late.Run([&] { ApplyEdgeFrame(); });
  late.Run([&] { UpdateVertexColors(nullptr, nullptr); });
  if (m_pTerrain != nullptr) late.Run([&] { m_pTerrain->RebuildAll(); });
  if (site != nullptr) late.Run([&] { site->RefreshView(*this); });
  late.RaiseFirst();
}
