/*
 * Builds, copies and releases a map level, and answers queries about its chain, camera limits, fog
 * and terrain stacks. Ground grids may be shared between a map and its copies, while terrain,
 * signals, tracks and vertex values belong to one map; FreesSharedParts decides who frees the
 * shared part. CopyAll shares the grids and MakeOwnGrids later splits them off, so a field added
 * to either group must be handled in copying and in release. Fog queries read the player's view in
 * the map grid and may end a finished fade there.
 */
#include "world/map/Map.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/system/FloatRounding.h"
#include "core/memory/MemoryControl.h"
#include "core/errors/ResultCodes.h"
#include "core/thinkers/Thinker.h"
#include "core/errors/XxxException.h"
#include "engine/camera/W3Camera.h"
#include "world/map/WorldRenderGlobals.h"
#include "gameserver/grid/MapGrid.h"
#include "world/entities/EntityManager.h"
#include "world/map/MapGameData.h"
#include "world/map/W3Minimap.h"
#include "world/terrain/Terrain.h"

namespace {

// Blocks come back zero-filled and no constructor runs, so T must be a plain type for which all
// zero bytes is a valid start. A count of 0 still asks for one byte.
template <typename T>
T* MapAlloc(std::size_t count) {
  const std::size_t size = count * sizeof(T);
  return static_cast<T*>(
      XxxAlloc(static_cast<DWORD>(size == 0 ? 1 : size), XXX_ALLOC_ZEROFILL, "", __LINE__, nullptr, nullptr));
}

// Takes the pointer by reference and nulls it, so releasing the same member again cannot free the
// block twice.
template <typename T>
void MapFree(T*& block) {
  XxxFree(block);
  block = nullptr;
}

// Not owned here and may stay null; SetTileset then has no default to fall back on.
IMapGameData* g_pMapGameData = nullptr;

}  // namespace

void SetMapGameData(IMapGameData* data) { g_pMapGameData = data; }
IMapGameData* GetMapGameData() { return g_pMapGameData; }

// ---------------------------------------------------------------- signals

SMapSignal* CMapSignalList::Add(CW3Object* object, LONG x, LONG y, DWORD startTime) {
  // With the free chain empty, Reserve(1) makes exactly one node, so the head taken next is not
  // null.
  if (m_pFreeHead == nullptr) Reserve(1);
  SMapSignal* node = m_pFreeHead;
  m_pFreeHead = node->pNext;
  --m_dwFreeCount;
  *node = {nullptr, m_pActiveTail, object, x, y, startTime};
  // New nodes go to the tail, which keeps the active chain in the order of adding.
  if (m_pActiveTail != nullptr)
    m_pActiveTail->pNext = node;
  else
    m_pActiveHead = node;
  m_pActiveTail = node;
  ++m_dwActiveCount;
  m_bCleared = 0;
  return node;
}

// The node must be active in this list, as nothing checks it. Its pNext names the free chain
// afterwards, so a caller walking the active chain has to read the successor before the call.
void CMapSignalList::Expire(SMapSignal* node) {
  if (node->pPrev != nullptr)
    node->pPrev->pNext = node->pNext;
  else
    m_pActiveHead = node->pNext;
  if (node->pNext != nullptr)
    node->pNext->pPrev = node->pPrev;
  else
    m_pActiveTail = node->pPrev;
  --m_dwActiveCount;
  node->pPrev = nullptr;
  node->pNext = m_pFreeHead;
  m_pFreeHead = node;
  ++m_dwFreeCount;
}

void CMapSignalList::Clear() {
  while (m_pActiveHead != nullptr) Expire(m_pActiveHead);
  // Set last and reset by Add, so the mark holds only until the next signal is added.
  m_bCleared = 1;
}

// Clear first moves the active nodes to the free chain, so one loop frees both. The list is left
// empty but usable: a later Add reserves a node again.
void CMapSignalList::Destroy() {
  Clear();
  while (m_pFreeHead != nullptr) {
    SMapSignal* next = m_pFreeHead->pNext;
    XxxFree(m_pFreeHead);
    m_pFreeHead = next;
  }
  m_dwFreeCount = 0;
}

// Tops the free chain up to count rather than adding count nodes: with 3 free, Reserve(15) makes
// 12.
void CMapSignalList::Reserve(DWORD count) {
  while (m_dwFreeCount < count) {
    SMapSignal* node = MapAlloc<SMapSignal>(1);
    node->pNext = m_pFreeHead;
    m_pFreeHead = node;
    ++m_dwFreeCount;
  }
}

// Copies the signals into nodes of this list; the object pointers are taken over as they are. The
// other list must be a different one, since Clear would empty the source before it is read.
void CMapSignalList::AssignFrom(const CMapSignalList& other) {
  Clear();
  m_dwCount = other.m_dwCount;
  for (const SMapSignal* node = other.m_pActiveHead; node != nullptr; node = node->pNext)
    Add(node->pObject, node->iCellX, node->iCellY, node->dwStartTime);
  // Has to follow the loop, because Add resets the mark.
  m_bCleared = other.m_bCleared;
  // The additions above draw on the free nodes, so the reserve is topped up only now.
  Reserve(other.m_dwFreeCount);
}

// ---------------------------------------------------------------- life

namespace {
// The most maps a chain walk visits.
constexpr int kMapMaxChainWalk = 4096;
}  // namespace

// The size is checked before any allocation, which also keeps the products below small: 512 x 512
// cells need 513 x 513 = 263169 vertices. The map records its chain owner, but nothing here links
// it into the owner's chain.
CMap::CMap(LONG width, LONG height, SMapChainOwner* scenario) {
  if (width <= 0 || height <= 0 || width > kMapMaxCells || height > kMapMaxCells)
    throw CVrnException(XXX_E_BADFORMAT);
  m_iWidth = width;
  m_iHeight = height;
  // The destructor does not run for an object whose constructor throws, so the handler below must
  // release whatever was already made.
  try {
    m_Signals.Reserve(15);
    m_dwVertexValueCount = static_cast<DWORD>((width + 1) * (height + 1));
    m_pVertexValues = MapAlloc<float>(m_dwVertexValueCount);
    m_dwCellCount = static_cast<DWORD>(width * height);
    m_pScenario = scenario;
    m_ucBorder = 2;
    // In the map's own position units: half cells in the game, cells in
    // the editor.
    SetPlayableRect({kMapCellScale * m_ucBorder, kMapCellScale * m_ucBorder, kMapCellScale * (width - m_ucBorder),
                     kMapCellScale * (height - m_ucBorder)});
    // Needs the size and the cell count set above, and sets m_dwVertexCount, which the colour and
    // byte arrays below are sized by.
    AllocGrids();
    // A map without a chain owner leaves these parts null; MakeOwnGrids keeps them null when it
    // copies.
    if (scenario != nullptr) {
      m_pVertexColors = MapAlloc<SMapVertexColor>(m_dwVertexCount);
      m_dwPreviewRenderFlags = kMapPreviewRenderFlags;
      m_pCellBytes = MapAlloc<BYTE>(m_dwCellCount);
      m_pVertexBytes = MapAlloc<BYTE>(m_dwVertexCount);
      m_pStoredChunks = new SMapStoredChunks();
    }
    m_pTerrain = new CTerrain(this);
  } catch (...) {
    FreeSharedParts();
    ReleaseOwnParts();
    throw;
  }
}

// CopyAll first releases what this map holds, so it relies on the member initialisers having
// nulled the pointers. The copy takes over the chain pointers, yet no map of the chain points to
// it.
CMap::CMap(const CMap& other) { CopyAll(other); }

CMap::~CMap() {
  if (FreesSharedParts()) FreeSharedParts();
  ReleaseOwnParts();
}

bool CMap::FreesSharedParts() const {
  // The editor's maps share nothing: each releases all it holds.
  if constexpr (kXxxEditorBuild) return true;
  // Without an entity table the map's own entity cannot be looked up, and the map counts as the
  // owner.
  if (g_pEntityManager == nullptr || g_pEntityManager->GetTable() == nullptr) return true;
  if (m_bOwnsGrids || (m_dwFlags & MAP_FLAG_OWNS_SHARED) != 0) return true;
  // Otherwise the entity decides: a map whose entity is a shelter world, or is no longer found,
  // leaves the shared parts alone.
  const SEntity* own = g_pEntityManager->Lookup(m_eidOwn);
  return own != nullptr && !own->IsShelterWorld();
}

// These are the same eight parts that MakeOwnGrids duplicates and CopyAll shares; a new shared
// part has to be added in all three places.
void CMap::FreeSharedParts() {
  FreeGrids();
  MapFree(m_pVertexColors);
  MapFree(m_pCellBytes);
  MapFree(m_pVertexBytes);
  delete m_pStoredChunks;
  m_pStoredChunks = nullptr;
}

void CMap::ReleaseOwnParts() {
  delete m_pMinimap;
  m_pMinimap = nullptr;
  delete m_pTerrain;
  m_pTerrain = nullptr;
  DestroyStaticLightControl(m_pStaticLights);
  // The grid is told to let go of the map instead of being deleted here.
  if (m_pMapGrid != nullptr) m_pMapGrid->ReleaseFromMap();
  m_pMapGrid = nullptr;
  MapFree(m_pVertexValues);
  m_dwVertexValueCount = 0;
  m_strCameraName.MakeEmpty();
  m_Tracks.Destroy();
  m_MinimapPicture.Free();
  m_Signals.Destroy();
}

// Expects ReleaseOwnParts to have run and the size and grid fields to be set already, since the
// new terrain is built from this map. Minimap and static lights are not copied; they are made on
// demand.
void CMap::CopyOwnParts(const CMap& other) {
  m_Signals.AssignFrom(other.m_Signals);
  m_Tracks = other.m_Tracks;
  m_MinimapPicture = other.m_MinimapPicture;
  m_strCameraName = other.m_strCameraName;
  m_dwVertexValueCount = other.m_dwVertexValueCount;
  // The array is made even when the other map has none, so the values then start at zero.
  m_pVertexValues = MapAlloc<float>(m_dwVertexValueCount);
  if (other.m_pVertexValues != nullptr && m_dwVertexValueCount != 0)
    std::memcpy(m_pVertexValues, other.m_pVertexValues, m_dwVertexValueCount * sizeof(float));
  // A terrain of its own, set up afresh for the copy's cells.
  m_pTerrain = new CTerrain(this);
}

W3Minimap& CMap::GetMinimap() {
  if (m_pMinimap == nullptr) {
    // The pointer is stored only after Create returns. If Create throws, the half-made minimap is
    // deleted and the next call tries again.
    auto minimap = std::make_unique<W3Minimap>();
    minimap->Create(this, kMinimapSide, kMinimapSide, kMinimapLevels);
    m_pMinimap = minimap.release();
  }
  return *m_pMinimap;
}

// Compares addresses, so a copy that merely carries the same chain owner is not a member.
bool CMap::IsInItsChain() const {
  if (m_pScenario == nullptr) return false;
  // Bounded, so that a damaged chain that loops cannot hold the walk.
  int steps = 0;
  for (const CMap* m = m_pScenario->pFirstMap; m != nullptr && steps < kMapMaxChainWalk; m = m->m_pNextMap, ++steps) {
    if (m == this) return true;
  }
  return false;
}

void CMap::CopyFrom(const CMap& other) {
  // Copying onto itself would release the map's own parts before they were read.
  if (this == &other) return;
  // A map of a chain keeps its place in it and gets ground arrays of its
  // own: two maps of one chain never share them.
  const bool bChainMember = IsInItsChain();
  // Saved before CopyAll, which overwrites both pointers; without restoring them the maps after
  // this one would drop out of the chain.
  CMap* const pOwnNext = m_pNextMap;
  SMapChainOwner* const pOwnChain = m_pScenario;
  CopyAll(other);
  if (!bChainMember) return;
  m_pNextMap = pOwnNext;
  m_pScenario = pOwnChain;
  // CopyAll has cleared m_bOwnsGrids, so this really makes new arrays and does not return early.
  MakeOwnGrids();
}

void CMap::CopyAll(const CMap& other) {
  // What this map held goes first; shared parts only when it owned them and
  // the other map does not use the same ones.
  if (m_pVertices != other.m_pVertices && FreesSharedParts()) FreeSharedParts();
  // Cleared only after FreesSharedParts has read it. That check also uses this map's old flags and
  // entity, so it must precede the assignments below.
  m_bOwnsGrids = false;
  ReleaseOwnParts();
  m_dwFlags = other.m_dwFlags;
  m_bChanged = other.m_bChanged;
  m_dwMapId = other.m_dwMapId;
  m_iMapIndex = other.m_iMapIndex;
  m_eidSecond = other.m_eidSecond;
  m_eidOwn = other.m_eidOwn;
  std::memcpy(m_asReserved, other.m_asReserved, sizeof(m_asReserved));
  m_ucBorder = other.m_ucBorder;
  std::memcpy(m_aiReserved, other.m_aiReserved, sizeof(m_aiReserved));
  m_PlayRect = other.m_PlayRect;
  m_PlayRect2 = other.m_PlayRect2;
  m_iWidth = other.m_iWidth;
  m_iHeight = other.m_iHeight;
  m_pWorld = other.m_pWorld;
  m_dwVertexCount = other.m_dwVertexCount;
  m_dwCellCount = other.m_dwCellCount;
  m_fCameraStartX = other.m_fCameraStartX;
  m_fCameraStartY = other.m_fCameraStartY;
  m_dwExploredMask = other.m_dwExploredMask;
  // The marks are copied as a vector, while the linked map remains the same object for both.
  m_LinkGrid = other.m_LinkGrid;
  m_pCellSummaries = other.m_pCellSummaries;
  m_pVertices = other.m_pVertices;
  m_pCells = other.m_pCells;
  m_pVertexColors = other.m_pVertexColors;
  m_dwTilesetColor = other.m_dwTilesetColor;
  m_pVertexBytes = other.m_pVertexBytes;
  m_fLowestHeight = other.m_fLowestHeight;
  m_fHighestHeight = other.m_fHighestHeight;
  m_pNextMap = other.m_pNextMap;
  m_pScenario = other.m_pScenario;
  std::memcpy(m_szName, other.m_szName, sizeof(m_szName));
  m_pTileset = other.m_pTileset;
  m_dwPreviewRenderFlags = other.m_dwPreviewRenderFlags;
  m_pCellBytes = other.m_pCellBytes;
  m_dwStoredValueD = other.m_dwStoredValueD;
  std::memcpy(m_afCameraFactors, other.m_afCameraFactors, sizeof(m_afCameraFactors));
  m_pCellStacks = other.m_pCellStacks;
  m_pStoredChunks = other.m_pStoredChunks;
  // The game-server grid belongs to one map only: a copy gets its own later.
  m_pMapGrid = nullptr;
  // Comes last because the new terrain must find the copied size and grids in place.
  CopyOwnParts(other);
}

// Overwrites the grid pointers without freeing them, so earlier grids must be released or handed
// over first. Width, height and m_dwCellCount must already be set.
void CMap::AllocGrids() {
  m_pCellSummaries = MapAlloc<SMapCellSummary>(m_dwCellCount);
  m_pCells = MapAlloc<SMapCellRecord>(m_dwCellCount);
  m_dwVertexCount = static_cast<DWORD>((m_iWidth + 1) * (m_iHeight + 1));
  m_pVertices = MapAlloc<SMapVertex>(m_dwVertexCount);
  // Links each cell to its corner (x, y). Vertex rows are one longer than cell rows: with width 4,
  // cell (1, 2) has index 9 but its vertex has index 1 + 2 * 5 = 11.
  for (LONG y = 0; y < m_iHeight; ++y)
    for (LONG x = 0; x < m_iWidth; ++x) GetCell(x, y)->pVertex = GetVertex(x, y);
  m_pCellStacks = MapAlloc<SCellStack>(m_dwCellCount);
  // Equal counts keep the existing values; this is the case when the constructor calls.
  if (m_dwVertexValueCount != m_dwVertexCount) {
    MapFree(m_pVertexValues);
    m_pVertexValues = MapAlloc<float>(m_dwVertexCount);
    m_dwVertexValueCount = m_dwVertexCount;
  }
}

void CMap::MakeOwnGrids() {
  if (m_bOwnsGrids) return;
  const DWORD vertexCount = static_cast<DWORD>((m_iWidth + 1) * (m_iHeight + 1));
  // Everything is made before anything changes: a failed allocation leaves
  // the map sharing what it shared.
  struct SOwnGridsParts {
    SMapCellSummary* summaries = nullptr;
    SMapVertex* vertices = nullptr;
    SMapCellRecord* cells = nullptr;
    SCellStack* stacks = nullptr;
    SMapVertexColor* colors = nullptr;
    BYTE* cellBytes = nullptr;
    BYTE* vertexBytes = nullptr;
    SMapStoredChunks* chunks = nullptr;
    // If a later allocation throws, this frees the copies made so far. After success the exchanges
    // below have nulled the pointers and nothing is left to free.
    ~SOwnGridsParts() {
      MapFree(summaries);
      MapFree(vertices);
      MapFree(cells);
      MapFree(stacks);
      MapFree(colors);
      MapFree(cellBytes);
      MapFree(vertexBytes);
      delete chunks;
    }
  } made;
  // A null source yields a zeroed block, which is why the optional parts below are tested before
  // the call.
  auto copyOf = [](auto* source, DWORD count) {
    using T = std::remove_pointer_t<decltype(source)>;
    T* copy = MapAlloc<T>(count);
    if (source != nullptr && count != 0) std::memcpy(copy, source, count * sizeof(T));
    return copy;
  };
  made.summaries = copyOf(m_pCellSummaries, m_dwCellCount);
  // A map without a corner grid gets one of zeroed corners.
  made.vertices = copyOf(m_pVertices, vertexCount);
  made.cells = copyOf(m_pCells, m_dwCellCount);
  made.stacks = copyOf(m_pCellStacks, m_dwCellCount);
  if (m_pVertexColors != nullptr) made.colors = copyOf(m_pVertexColors, vertexCount);
  if (m_pCellBytes != nullptr) made.cellBytes = copyOf(m_pCellBytes, m_dwCellCount);
  if (m_pVertexBytes != nullptr) made.vertexBytes = copyOf(m_pVertexBytes, vertexCount);
  if (m_pStoredChunks != nullptr) made.chunks = new SMapStoredChunks(*m_pStoredChunks);
  // From here on only pointers and plain values change, so nothing can fail halfway. The old
  // arrays are dropped without being freed, as they belong to another map.
  m_pCellSummaries = std::exchange(made.summaries, nullptr);
  m_pVertices = std::exchange(made.vertices, nullptr);
  m_pCells = std::exchange(made.cells, nullptr);
  m_pCellStacks = std::exchange(made.stacks, nullptr);
  m_pVertexColors = std::exchange(made.colors, nullptr);
  m_pCellBytes = std::exchange(made.cellBytes, nullptr);
  m_pVertexBytes = std::exchange(made.vertexBytes, nullptr);
  m_pStoredChunks = std::exchange(made.chunks, nullptr);
  m_dwVertexCount = vertexCount;
  // The copied cells still name the shared corners.
  for (LONG y = 0; y < m_iHeight; ++y)
    for (LONG x = 0; x < m_iWidth; ++x) GetCell(x, y)->pVertex = GetVertex(x, y);
  m_bOwnsGrids = true;
}

// The cells hold pointers into the vertices, so both go together. Size and counts stay, which lets
// AllocGrids follow directly.
void CMap::FreeGrids() {
  MapFree(m_pVertices);
  MapFree(m_pCellSummaries);
  MapFree(m_pCells);
  MapFree(m_pCellStacks);
}

// Null asks for the default tileset. If there is none either, the map has no tileset but keeps its
// last colour.
void CMap::SetTileset(const STilesetRecord* record) {
  if (record == nullptr && g_pMapGameData != nullptr) record = g_pMapGameData->GetDefaultTileset();
  m_pTileset = record;
  // The top byte is forced to full: 0x00123456 becomes 0xFF123456.
  if (record != nullptr) m_dwTilesetColor = record->dwColor | 0xFF000000u;
}

void CMap::SetName(const char* name) {
  // Clearing the whole buffer guarantees the terminator, since strncpy writes none when it copies
  // the full 31 characters. The name must not point into this buffer.
  std::memset(m_szName, 0, sizeof(m_szName));
  if (name != nullptr) std::strncpy(m_szName, name, sizeof(m_szName) - 1);
}

void CMap::SetPlayableRect(const SPlayableRect& rect) {
  m_PlayRect = rect;
  m_PlayRect2 = rect;
}

// ---------------------------------------------------------------- chain

CMap* CMap::GetNextMap() const {
  // The chain is read as a ring: in A, B, C the map after C is A. A chain of one map gives null.
  if (m_pNextMap != nullptr) return m_pNextMap;
  CMap* first = m_pScenario != nullptr ? m_pScenario->pFirstMap : nullptr;
  return first == this ? nullptr : first;
}

// Unlike GetNextMap this does not return null: a map without a chain, or alone in it, gets itself.
// In A, B, C no map points to A, so the walk falls back to the last one, C.
CMap* CMap::GetPrevMap() const {
  CMap* first = m_pScenario != nullptr ? m_pScenario->pFirstMap : nullptr;
  if (first == nullptr) return const_cast<CMap*>(this);
  CMap* prev = nullptr;
  CMap* last = first;
  for (CMap* m = first; m != nullptr; m = m->m_pNextMap) {
    if (m->m_pNextMap == this) prev = m;
    last = m;
  }
  return prev != nullptr ? prev : last;
}

CMap* CMap::GetNextSelectableMap() const {
  const CMap* m = this;
  for (;;) {
    m = m->GetNextMap();
    // Coming back to the start ends the search, so the map has to stand in its chain. Its own flag
    // is not looked at: if A is the only selectable map, asking A gives null.
    if (m == nullptr || m == this) return nullptr;
    if ((m->m_dwFlags & MAP_FLAG_NOT_SELECTABLE) == 0) return const_cast<CMap*>(m);
  }
}

CMap* CMap::GetPrevSelectableMap() const {
  const CMap* m = this;
  for (;;) {
    m = m->GetPrevMap();
    if (m == nullptr || m == this) return nullptr;
    if ((m->m_dwFlags & MAP_FLAG_NOT_SELECTABLE) == 0) return const_cast<CMap*>(m);
  }
}

int CMap::CountSelectableMaps() const {
  int count = 0;
  // Without a chain owner the count starts at this map and follows its own links.
  const CMap* first = m_pScenario != nullptr ? m_pScenario->pFirstMap : this;
  for (const CMap* m = first; m != nullptr; m = m->m_pNextMap)
    if ((m->m_dwFlags & MAP_FLAG_NOT_SELECTABLE) == 0) ++count;
  return count;
}

int CMap::GetLinkMarkSum(LONG x, LONG y) const {
  if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight) return 0;
  // Marks lie per vertex, one more per row than cells. With width 4, cell (1, 2) has row 5 and at
  // 11, and reads marks 11, 12, 16 and 17, so at least 18 are needed.
  const std::size_t row = static_cast<std::size_t>(m_iWidth) + 1;
  const std::size_t at = static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * row;
  if (m_LinkGrid.marks.size() < at + row + 2) return 0;
  const BYTE* m = m_LinkGrid.marks.data();
  return m[at] + m[at + 1] + m[at + row] + m[at + row + 1];
}

SWorld* CMap::GetWorld() const { return m_eidOwn.IsLive() ? m_eidOwn.GetWorld() : nullptr; }

MapPos CMap::MakeMapPos(LONG x, LONG y) const {
  MapPos pos;
  pos.eidMap = m_eidOwn;
  pos.sp.x = static_cast<SHORT>(x);
  pos.sp.y = static_cast<SHORT>(y);
  // Only the height lookup is halved and clamped; the position keeps the values passed in. At
  // width 64, x = 200 reads vertex column 64, the last one, while sp.x stays 200.
  LONG vx = XxxFloatToInt(static_cast<float>(x) * 0.5f);
  LONG vy = XxxFloatToInt(static_cast<float>(y) * 0.5f);
  vx = vx < 0 ? 0 : (vx > m_iWidth ? m_iWidth : vx);
  vy = vy < 0 ? 0 : (vy > m_iHeight ? m_iHeight : vy);
  const float height = m_pVertices != nullptr ? GetVertex(vx, vy)->fHeight : 0.0f;
  pos.sp.level = static_cast<SHORT>(XxxFloatToInt(height));
  pos.fp = {static_cast<float>(x), static_cast<float>(y), height};
  return pos;
}

void CMap::WriteCameraLimits(CW3Camera* camera) const {
  // In the game, a map 64 cells wide with border 2 has x0 = 4 and x1 = 124, giving limits 12 and
  // 52. At 20 cells the pair is 12 and 8, which crosses, and both become 10.
  float minX = static_cast<float>(m_PlayRect.x0 / kMapCellScale + 10);
  float maxX = static_cast<float>(m_PlayRect.x1 / kMapCellScale - 10);
  float minY = static_cast<float>(m_PlayRect.y0 / kMapCellScale + 6);
  float maxY = static_cast<float>(m_PlayRect.y1 / kMapCellScale - 6);
  if (minX > maxX) minX = maxX = (minX + maxX) * 0.5f;
  if (minY > maxY) minY = maxY = (minY + maxY) * 0.5f;
  camera->m_vTargetMin.x = minX;
  camera->m_vTargetMax.x = maxX;
  // The map's y axis is the camera's z axis.
  camera->m_vTargetMin.z = minY;
  camera->m_vTargetMax.z = maxY;
}

void CMap::ClampCamera(CW3Camera* camera) const {
  // The tests differ from those in SetCameraLimits: a free camera is left alone here, while the
  // lock and the map's selectable flag are not considered.
  if (camera == nullptr || camera->m_bFree != 0) return;
  WriteCameraLimits(camera);
}

void CMap::SetCameraLimits(CW3Camera* camera) const {
  if (camera == nullptr || (m_dwFlags & MAP_FLAG_NOT_SELECTABLE) != 0 || camera->m_bLocked != 0) return;
  WriteCameraLimits(camera);
}

// ---------------------------------------------------------------- fog shade

namespace {

// The fog category of a cell for a player and the fading factor l; 0 when
// the map has no view for the player.
int FogCategory(const CMap& map, LONG x, LONG y, int player, float* fade) {
  *fade = 0.0f;
  CPlayerVisibilityLayer* view = map.m_pMapGrid != nullptr ? map.m_pMapGrid->GetPlayerView(player) : nullptr;
  SVisibilityCell* cell = view != nullptr ? view->GetCell(static_cast<DWORD>(x), static_cast<DWORD>(y)) : nullptr;
  if (cell == nullptr) return 0;
  BYTE age = 0;
  if (cell->ucStamp != 0) {
    // Age of the fade in frames, modulo a byte: at frame 110 a stamp of 101 gives 110 - 101 + 1 =
    // 10. Stamp 0 means no fade is running.
    age = static_cast<BYTE>(XxxGetGameServerFrame() % 255 - cell->ucStamp + 1);
    if (age >= 40) {
      // The finished fade is erased in the cell itself, so even this query writes. A stamp left
      // standing would give a small age again once the frame counter wraps, and the fade would
      // replay.
      cell->ucStamp = 0;
      age = 0;
    }
  }
  *fade = static_cast<float>(age) * 0.025f;
  // Lit cells are 3 when steady and 5 or 6 while fading in, with flag 0x80 choosing 6. Unlit ones
  // are 1 when unexplored, 2 when explored and 7 while fading out.
  if (cell->ucLitCount != 0) {
    if (age == 0) return 3;
    return (cell->ucFlags & 0x80) != 0 ? 6 : 5;
  }
  if (!view->IsExplored(static_cast<DWORD>(x), static_cast<DWORD>(y))) return 1;
  return age == 0 ? 2 : 7;
}

// The fades start at the steady values: 6 rises from the value of 2 towards 1, 5 from that of 1,
// and 7 falls from 1 to that of 2. At age 20, l is 0.5 and category 6 gives 0.8, or 0.7 for an
// image outside shading mode 1.
float FogValue(int category, float l, bool image) {
  const bool soft = g_iShadingMode == 1;
  switch (category) {
    case 1: return soft ? 0.5f : 0.0f;
    case 2: return soft ? 0.6f : (image ? 0.4f : 0.6f);
    case 3: return 1.0f;
    case 5: return soft ? (l + 1.0f) * 0.5f : l;
    case 6: return soft || !image ? 0.4f * l + 0.6f : 0.6f * l + 0.4f;
    case 7: return soft || !image ? 1.0f - 0.4f * l : 1.0f - 0.6f * l;
    default: return 0.0f;
  }
}

BYTE ShadeByte(float value) {
  const float scaled = value * 255.0f;
  // Written as a negated test so that a NaN also ends as 0. The cast below truncates: 0.5 becomes
  // 127.
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? 255 : static_cast<BYTE>(scaled);
}

// A cell outside the playable rectangle (kept per kMapCellScale).
bool OutsidePlayRect(const SPlayableRect& r, LONG x, LONG y) {
  // The far edges count as inside. In the game, a 64-cell map with border 2 has x1 = 124, so
  // columns 2 to 62 are inside and 63 is not.
  const LONG sx = kMapCellScale * x, sy = kMapCellScale * y;
  return sx < r.x0 || sy < r.y0 || sx > r.x1 || sy > r.y1;
}

}  // namespace

BYTE CMap::GetFogShade(LONG x, LONG y, int player) const {
  // An empty map has no cell to clamp to; the clamp below would produce -1.
  if (m_iWidth <= 0 || m_iHeight <= 0) return 0;
  x = x < 0 ? 0 : (x > m_iWidth - 1 ? m_iWidth - 1 : x);
  y = y < 0 ? 0 : (y > m_iHeight - 1 ? m_iHeight - 1 : y);
  if (OutsidePlayRect(m_PlayRect, x, y)) return 0;
  float l = 0.0f;
  const int category = FogCategory(*this, x, y, player, &l);
  return ShadeByte(FogValue(category, l, false));
}

void CMap::FillFogShadeImage(const SMapCellRect& sourceRect, BYTE* buffer, LONG pitch, LONG rows, int player,
                             const SMapCellRect& destRect) const {
  // The far edges are exclusive here, so column x1 and row y1 are not sampled. Of destRect only
  // the size matters; writing starts at the buffer's first byte.
  const LONG dstW = destRect.x1 - destRect.x0;
  const LONG dstH = destRect.y1 - destRect.y0;
  const LONG srcW = sourceRect.x1 - sourceRect.x0;
  const LONG srcH = sourceRect.y1 - sourceRect.y0;
  if (buffer == nullptr || dstW <= 0 || dstH <= 0 || pitch < dstW || rows < dstH) return;
  for (LONG dy = 0; dy < dstH; ++dy) {
    BYTE* row = buffer + static_cast<std::ptrdiff_t>(dy) * pitch;
    // Picks the nearest lower source cell, widened so the product cannot overflow. With 64 cells
    // on 192 pixels, pixel 100 reads cell 100 * 64 / 192 = 33.
    const LONG y = sourceRect.y0 + static_cast<LONG>(static_cast<long long>(dy) * srcH / dstH);
    for (LONG dx = 0; dx < dstW; ++dx) {
      const LONG x = sourceRect.x0 + static_cast<LONG>(static_cast<long long>(dx) * srcW / dstW);
      // Cells off the map are black here, where GetFogShade would clamp to the nearest cell.
      if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight) {
        row[dx] = 0;
      } else if (OutsidePlayRect(m_PlayRect, x, y)) {
        row[dx] = g_iShadingMode != 0 ? 51 : 0;
      } else {
        float l = 0.0f;
        const int category = FogCategory(*this, x, y, player, &l);
        row[dx] = ShadeByte(FogValue(category, l, true));
      }
    }
  }
}

// ---------------------------------------------------------------- stacks

const SCellStack* CMap::GetStack(LONG x, LONG y) const {
  // The bounds test lives here, so the kind queries below accept any coordinates.
  if (m_pCellStacks == nullptr || x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight) return nullptr;
  return &m_pCellStacks[GetCellIndex(x, y)];
}

namespace {

bool IsKind(const STerrainKind* kind, DWORD id) { return kind != nullptr && kind->dwUniqueId == id; }

}  // namespace

bool CMap::IsTopKindA(LONG x, LONG y) const {
  const SCellStack* s = GetStack(x, y);
  if (s == nullptr || s->ucCount == 0) return false;
  // A count beyond the array is capped: 20 entries give top index 15.
  const int top = (s->ucCount > kMapStackDepth ? kMapStackDepth : s->ucCount) - 1;
  if (IsKind(s->apKinds[top], kMapTerrainKindA)) return true;
  // A single B on top counts as well, but B on B does not. Written bottom to top, A B and B B A
  // give true, B B gives false.
  return IsKind(s->apKinds[top], kMapTerrainKindB) && (top == 0 || !IsKind(s->apKinds[top - 1], kMapTerrainKindB));
}

bool CMap::IsDoubleKindB(LONG x, LONG y) const {
  const SCellStack* s = GetStack(x, y);
  if (s == nullptr || s->ucCount < 2) return false;
  const int top = (s->ucCount > kMapStackDepth ? kMapStackDepth : s->ucCount) - 1;
  return IsKind(s->apKinds[top], kMapTerrainKindB) && IsKind(s->apKinds[top - 1], kMapTerrainKindB);
}

// Also true for cells outside the map or without a stack, since both tests are false there.
bool CMap::IsPlainGround(LONG x, LONG y) const { return !IsTopKindA(x, y) && !IsDoubleKindB(x, y); }

bool CMap::IsNotDoubleKindB(LONG x, LONG y) const { return !IsDoubleKindB(x, y); }
