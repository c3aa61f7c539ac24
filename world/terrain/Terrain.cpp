/*
 * Holds the ground of a map as a grid of vertices, one more than the cells in each direction,
 * whose layer lists and overlay weights decide what the cells show. The vertices are filled with
 * one terrain, imported from the map's cells or pasted from another terrain; ReSetup then resolves
 * the terrain types and picks the cell variants. RebuildAll makes the terrain ready to compose,
 * and from then on Think advances the spread and recomposes changed cells. The resolved types,
 * override vertices and drawing switches are shared by all live terrains.
 */
#include "world/terrain/Terrain.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/memory/MemoryControl.h"
#include "files/IConsole.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"
#include "world/terrain/FootprintPool.h"
#include "world/terrain/TerrainShared.h"

STerrainGameState g_TerrainGameState;

namespace {

constexpr DWORD kNoBaseDrawFlags = 0x100;

// One sequence for all terrains, so a repeatable result needs SeedTerrainRandom before the first
// draw.
DWORD g_dwTerrainSeed = 1;
PFNTERRAINRANDOM g_pfnTerrainRandom = nullptr;
CTilesetTable* g_pTerrainTypeTable = nullptr;

template <typename T>
T* TerrainAlloc(std::size_t count) {
  // An empty request still asks for one byte. The memory comes zero-filled, and the vertices and
  // byte maps start out from that state.
  const std::size_t size = count * sizeof(T);
  return static_cast<T*>(
      XxxAlloc(static_cast<DWORD>(size == 0 ? 1 : size), XXX_ALLOC_ZEROFILL, __FILE__, __LINE__, nullptr, nullptr));
}

template <typename T>
void TerrainFree(T*& block) {
  if (block != nullptr) XxxFree(block);
  // Nulling the pointer lets Release run more than once without freeing a block twice.
  block = nullptr;
}

DWORD NoBaseDrawChanged(int argc, const char** argv, void*) {
  // The new value is the third argument; any number other than 0 switches the base drawing off.
  if (argc >= 3 && argv[2] != nullptr) CTerrain::SetNoBaseDraw(std::atof(argv[2]) != 0.0);
  return 1;
}

void RegisterNoBaseDraw() {
  IGameConsole* console = GetGameConsole();
  // Runs for each terrain constructed, so a variable that already exists is left alone, together
  // with its value.
  if (console == nullptr || console->FindVariable("NoBaseDraw") > 0) return;
  int index = 0;
  console->RegisterVariable("NoBaseDraw", "0", kNoBaseDrawFlags, &NoBaseDrawChanged, nullptr, &index);
}

// gfx_Fogshader reads 0: the fog of war is not drawn. A console without the
// variable draws it.
bool FogShaderOff() {
  IGameConsole* console = GetGameConsole();
  if (console == nullptr) return false;
  const int index = console->FindVariable("gfx_Fogshader");
  // An index of 0 or below counts as not found, and the fog is then drawn.
  return index > 0 && console->GetVariableFloat(index) == 0.0f;
}

}  // namespace

STerrainShared g_TerrainShared;

// ---------------------------------------------------------------- helpers

int TerrainRandom() {
  // The mask keeps an installed generator in 0 to 32767 as well, which ChooseCellVariants relies
  // on when it divides by 32768.
  if (g_pfnTerrainRandom != nullptr) return g_pfnTerrainRandom() & 0x7FFF;
  // The multiplication wraps at 32 bits on purpose, and the result is bits 16 to 30. From seed 1
  // the state becomes 2745024, which gives 41.
  g_dwTerrainSeed = g_dwTerrainSeed * 214013u + 2531011u;
  return static_cast<int>((g_dwTerrainSeed >> 16) & 0x7FFFu);
}

PFNTERRAINRANDOM SetTerrainRandom(PFNTERRAINRANDOM generator) {
  // The previous generator is returned so that a caller can put it back; null selects the built-in
  // sequence.
  const PFNTERRAINRANDOM before = g_pfnTerrainRandom;
  g_pfnTerrainRandom = generator;
  return before;
}

void SeedTerrainRandom(DWORD seed) { g_dwTerrainSeed = seed; }

CTilesetTable* SetTerrainTypeTable(CTilesetTable* table) {
  CTilesetTable* const before = g_pTerrainTypeTable;
  g_pTerrainTypeTable = table;
  return before;
}

const STerrain* FindTerrainType(DWORD dwId) {
  // An installed table replaces the one from the game data completely; there is no fallback for
  // ids it lacks.
  CTilesetTable* table = g_pTerrainTypeTable != nullptr ? g_pTerrainTypeTable : &g_GameData.m_Tilesets;
  return table->FindTerrain(dwId);
}

float TerrainSpreadRadius(int index) {
  // The radii do not rise throughout: index 19 gives 9.6 and index 20 gives 8.1, so the table
  // cannot be searched as a sorted one. An index outside it returns -1.
  static constexpr float kRadii[kTerrainSpreadRadii] = {0.1f, 0.6f, 1.1f, 1.6f, 2.1f, 2.6f, 3.1f, 3.6f, 4.1f,
                                                        4.6f, 5.1f, 5.6f, 6.1f, 6.6f, 7.1f, 7.6f, 8.1f, 8.6f,
                                                        9.1f, 9.6f, 8.1f, 8.6f, 9.1f, 9.6f, 10.1f, 10.6f};
  return index >= 0 && index < kTerrainSpreadRadii ? kRadii[index] : -1.0f;
}

const STerrainTexture* TerrainFirstBorderItem(const STerrain* terrain, int mask) {
  if (terrain == nullptr || mask < 1 || mask > TERRAIN_BORDER_LISTS) return nullptr;
  // Masks count from 1 and lists from 0: mask 12 reads BorderTextures[11].
  const SBorderTextureList& list = terrain->BorderTextures[mask - 1];
  return list.GetCount() > 0 ? &list.Items[0].Texture : nullptr;
}

const STerrainTexture* TerrainTextureKey(const STerrain* terrain) {
  if (terrain == nullptr) return nullptr;
  const STerrainTexture* key = nullptr;
  // Two terrains borrow the first texture of a border list of the variant terrain. If that terrain
  // is unresolved or the list is empty, the terrain's own texture is used.
  if (terrain->dwId == kTerrainIdSlot2) key = TerrainFirstBorderItem(g_TerrainShared.pVariantTerrain, 12);
  if (terrain->dwId == kTerrainIdSlot4) key = TerrainFirstBorderItem(g_TerrainShared.pVariantTerrain, 13);
  return key != nullptr ? key : &terrain->Texture;
}

// ---------------------------------------------------------------- life

CTerrain::CTerrain(CMap* map) : m_pMap(map) {
  m_bRecomposeAll = 1;
  // Vertices sit on the cell corners, so a map of 64 x 48 cells has 65 x 49 of them.
  m_iColumns = map->m_iWidth + 1;
  m_iRows = map->m_iHeight + 1;
  const std::size_t cells = static_cast<std::size_t>(map->m_iWidth) * map->m_iHeight;
  // The destructor does not run for a constructor that throws, so blocks already allocated have to
  // be released here.
  try {
    m_pVertices = TerrainAlloc<TerrainVertex>(static_cast<std::size_t>(m_iColumns) * m_iRows);
    m_pDirty = TerrainAlloc<BYTE>(cells);
    m_pVariants = TerrainAlloc<BYTE>(cells);
  } catch (...) {
    Release();
    throw;
  }
  // Registered only after the allocations succeeded; SetNoBaseDraw reaches every terrain through
  // this list.
  g_TerrainShared.live.push_back(this);
  RegisterNoBaseDraw();
  // The update rectangle holds cell indices, both ends included: with m_iColumns vertices the last
  // cell is m_iColumns - 2.
  m_iUpdateX1 = m_iColumns - 2;
  m_iUpdateY1 = m_iRows - 2;
  m_dwState = TERRAIN_STATE_CONSTRUCTED;
}

// Builds a terrain for a map by filling it first and then laying the source over it, shifted by
// (dx, dy). Vertices that the source does not reach keep the fill.
CTerrain::CTerrain(CMap* map, const STerrain* fill, const CTerrain& source, LONG dx, LONG dy) : CTerrain(map) {
  FillWithTerrain(fill);
  m_dwState = TERRAIN_STATE_FILLING;
  PasteVertices(source, 0, 0, source.m_iColumns, source.m_iRows, dx, dy);
  // The fill has already run ReSetup once. The second run clears the spread lists after the paste
  // and draws new cell variants.
  ReSetup();
}

CTerrain::~CTerrain() { Release(); }

FootprintPool& CTerrain::GetFootprints() {
  // Created on first use, so a terrain on which nobody leaves footprints does not pay for the
  // pool.
  if (m_pFootprints == nullptr) m_pFootprints = std::make_unique<FootprintPool>(m_pMap->m_iWidth, m_pMap->m_iHeight);
  return *m_pFootprints;
}

// Called by the destructor and by a constructor that failed halfway, so each step must cope with
// blocks that were not allocated and a terrain that was not registered.
void CTerrain::Release() {
  TerrainFree(m_pVertices);
  TerrainFree(m_pDirty);
  TerrainFree(m_pVariants);
  m_dwState = TERRAIN_STATE_NONE;
  m_pMap = nullptr;
  auto& live = g_TerrainShared.live;
  // SetNoBaseDraw writes through the pointers in this list, so a released terrain must not stay in
  // it.
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  m_DirtyList.clear();
  m_DirtyList.shrink_to_fit();
  for (auto& list : m_aSpread) {
    list.clear();
    list.shrink_to_fit();
  }
  m_iColumns = m_iRows = 0;
}

// ---------------------------------------------------------------- shared

const TerrainVertex* CTerrain::GetGroundOverride() { return &g_TerrainShared.groundOverride; }
const TerrainVertex* CTerrain::GetUpperOverride() { return &g_TerrainShared.upperOverride; }

const STerrain* CTerrain::GetFixedTerrain(int slot) {
  return slot >= 0 && slot < kTerrainSlots ? g_TerrainShared.apFixed[slot] : nullptr;
}

const STerrain* CTerrain::GetBaseTerrain(int index) {
  return index >= 0 && index < kTerrainBuildingBaseTerrains ? g_TerrainShared.apBaseTerrains[index] : nullptr;
}

void CTerrain::SetNoBaseDraw(bool on) {
  // An unchanged value returns early, because a change makes every live terrain recompose all of
  // its cells.
  if (on == (g_TerrainShared.bNoBaseDraw != 0)) return;
  g_TerrainShared.bNoBaseDraw = on ? 1 : 0;
  for (CTerrain* terrain : g_TerrainShared.live) terrain->m_bRecomposeAll = 1;
}

bool CTerrain::GetNoBaseDraw() { return g_TerrainShared.bNoBaseDraw != 0; }

int CTerrain::CountLiveTerrains() { return static_cast<int>(g_TerrainShared.live.size()); }

// Looks up the terrain types by id and writes them to the shared state, so the call affects all
// terrains. The upper slot depends on the tileset of this map; without a map or tileset it takes
// the ordinary id.
void CTerrain::ResolveFixedTerrains() {
  STerrainShared& s = g_TerrainShared;
  const STilesetRecord* tileset = m_pMap != nullptr ? m_pMap->m_pTileset : nullptr;
  const DWORD upper =
      tileset != nullptr && tileset->dwUniqueId == kTerrainTilesetUpperWinterSet ? kTerrainIdUpperWinterSet : kTerrainIdUpper;
  const DWORD ids[kTerrainSlots] = {kTerrainIdGround, upper, kTerrainIdSlot2, kTerrainIdSlot3, kTerrainIdSlot4,
                                    kTerrainIdSlot5};
  for (int slot = 0; slot < kTerrainSlots; ++slot) {
    s.apFixed[slot] = FindTerrainType(ids[slot]);
    s.aFixedLists[slot] = {};
    // A ready list with one terrain at full weight. GetSlotList returns its address instead of
    // building a list for each query.
    s.aFixedLists[slot].aEntries[0] = {s.apFixed[slot], 1.0f};
    s.aFixedLists[slot].dwCount = 1;
  }
  s.emptyList = {};
  static constexpr DWORD kBaseIds[kTerrainBuildingBaseTerrains] = {kTerrainIdSlot3, kTerrainIdSlot4, kTerrainIdSlot5,
                                                                   kTerrainIdVariants, kTerrainIdSlot2};
  for (int i = 0; i < kTerrainBuildingBaseTerrains; ++i) s.apBaseTerrains[i] = FindTerrainType(kBaseIds[i]);
  s.pVariantTerrain = FindTerrainType(kTerrainIdVariants);
  // Each override vertex is emptied first and then gets one layer: the ground one in Ground, the
  // upper one in Upper.
  s.groundOverride = {};
  s.groundOverride.Ground.aEntries[0] = {FindTerrainType(kTerrainIdGroundOverride), 1.0f};
  s.groundOverride.Ground.dwCount = 1;
  s.upperOverride = {};
  s.upperOverride.Upper.aEntries[0] = {FindTerrainType(kTerrainIdUpper), 1.0f};
  s.upperOverride.Upper.dwCount = 1;
}

// ---------------------------------------------------------------- set-up

void CTerrain::ClearVertexRecords() {
  std::memset(static_cast<void*>(m_pVertices), 0, sizeof(TerrainVertex) * m_iColumns * m_iRows);
}

void CTerrain::ReSetup() {
  // Must come before ChooseCellVariants, which reads the variant terrain resolved here.
  ResolveFixedTerrains();
  ResetSpread();
  ChooseCellVariants();
  m_dwState = TERRAIN_STATE_READY;
}

void CTerrain::FillWithTerrain(const STerrain* terrain) {
  ClearVertexRecords();
  if (terrain != nullptr) {
    // Slot 0 goes into the ground list, and any other terrain into the upper list. With a null
    // terrain the vertices simply stay empty.
    const bool ground = TerrainSlotOf(terrain) == 0;
    for (LONG i = 0; i < m_iColumns * m_iRows; ++i) {
      TerrainLayerList& list = ground ? m_pVertices[i].Ground : m_pVertices[i].Upper;
      list.aEntries[0] = {terrain, 1.0f};
      list.dwCount = 1;
    }
  }
  m_bRecomposeAll = 1;
  m_dwState = TERRAIN_STATE_FILLING;
  ReSetup();
}

void CTerrain::BuildFromCells() {
  // Works once, straight after construction; a terrain that is already filled is left as it is.
  if (m_dwState != TERRAIN_STATE_CONSTRUCTED) return;
  ResolveFixedTerrains();
  SetUpdateRect(0, 0, m_iColumns - 2, m_iRows - 2);
  ImportFromCells();
  m_dwState = TERRAIN_STATE_FILLING;
  m_bRecomposeAll = 1;
  ReSetup();
}

void CTerrain::SetUpdateRect(LONG x0, LONG y0, LONG x1, LONG y1) {
  // Clamps to the existing cells, both ends included. A rectangle fully outside ends up with its
  // end before its start, and loops over it do nothing.
  m_iUpdateX0 = std::max<LONG>(x0, 0);
  m_iUpdateY0 = std::max<LONG>(y0, 0);
  m_iUpdateX1 = std::min<LONG>(x1, m_iColumns - 2);
  m_iUpdateY1 = std::min<LONG>(y1, m_iRows - 2);
}

void CTerrain::SetUpdateRectFromBytes(const BYTE* vertexBytes) {
  // Starts inverted, so the first marked vertex sets all four sides, and x1 stays at -1 if no byte
  // is above 1.
  LONG x0 = m_iColumns, y0 = m_iRows, x1 = -1, y1 = -1;
  for (LONG y = 0; y < m_iRows; ++y)
    for (LONG x = 0; x < m_iColumns; ++x)
      if (vertexBytes[x + y * m_iColumns] > 1) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) {
    // Nothing marked: an empty rectangle.
    m_iUpdateX0 = m_iUpdateY0 = 0;
    m_iUpdateX1 = m_iUpdateY1 = -1;
    return;
  }
  // A vertex v is a corner of cells v - 1 and v, so the low sides move out by one: marked vertices
  // 5 to 7 give cells 4 to 7.
  SetUpdateRect(x0 - 1, y0 - 1, x1, y1);
}

void CTerrain::ImportFromCells() {
  if (m_pMap == nullptr || m_pMap->m_pCells == nullptr) return;
  // Corners run clockwise from the cell's own vertex; aCorner and the bits of ucBorderList use the
  // same order.
  const LONG offsets[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (LONG y = m_iUpdateY0; y <= m_iUpdateY1; ++y)
    for (LONG x = m_iUpdateX0; x <= m_iUpdateX1; ++x) {
      if (!IsCellInside(x, y)) continue;
      SMapCellRecord* cell = m_pMap->GetCell(x, y);
      const int count = std::min<int>(cell->wTexCount, 4);
      for (int e = 0; e < count; ++e) {
        const STerrainTexture* texture = cell->aTex[e].pTexture;
        // A border texture covers just the corners whose bit is set, so the loop below zeroes the
        // others. It changes the map's cell record itself, not a copy.
        if (texture == nullptr || texture->ucBorderList == 0) continue;
        for (int c = 0; c < 4; ++c)
          if ((texture->ucBorderList & (1 << c)) == 0) cell->aTex[e].aCorner[c][0] = 0;
      }
      for (int c = 0; c < 4; ++c) {
        TerrainVertex* vertex = GetVertex(x + offsets[c][0], y + offsets[c][1]);
        float remaining = 1.0f;
        // The last texture lies on top, so the walk goes downwards and each layer gets its part of
        // what those above leave free. With 102 on top (0.4) and 255 below, the shares are 0.4 and
        // 0.6.
        for (int e = count - 1; e >= 0; --e) {
          const STerrainTexture* texture = cell->aTex[e].pTexture;
          const STerrain* terrain = texture != nullptr ? texture->pTerrain : nullptr;
          const float share = static_cast<float>(cell->aTex[e].aCorner[c][0]) / 255.0f * remaining;
          remaining -= share;
          const int slot = TerrainSlotOf(terrain);
          // Skipped after its share was subtracted: a terrain of another slot is not imported
          // here, but it still covers what lies under it.
          if (share <= kTerrainMinWeight || slot < 0 || slot > 1) continue;
          TerrainLayerList& list = slot == 0 ? vertex->Ground : vertex->Upper;
          // Up to four cells meet in a vertex, so the same terrain can arrive here several times.
          list.AddMax(terrain, share);
          // An upper layer drops the ground collected so far; ground from lower layers or from
          // cells visited later can still be added.
          if (slot == 1) vertex->Ground.Clear();
        }
      }
    }
  // Weights are normalised after all cells are read, since neighbouring cells add to the same
  // vertex.
  for (LONG i = 0; i < m_iColumns * m_iRows; ++i) {
    m_pVertices[i].Ground.Normalise(-1, 0.0f);
    m_pVertices[i].Upper.Normalise(-1, 0.0f);
  }
}

void CTerrain::PasteVertices(const CTerrain& source, LONG x0, LONG y0, LONG x1, LONG y1, LONG dx, LONG dy) {
  x0 = std::max<LONG>(x0, 0);
  y0 = std::max<LONG>(y0, 0);
  // The rectangle is cut to the source, with x1 and y1 exclusive; the target side is checked for
  // each vertex below.
  x1 = std::min(x1, source.m_iColumns);
  y1 = std::min(y1, source.m_iRows);
  for (LONG y = y0; y < y1; ++y)
    for (LONG x = x0; x < x1; ++x) {
      TerrainVertex* target = GetVertex(x + dx, y + dy);
      if (target == nullptr) continue;
      const TerrainVertex* from = source.GetVertex(x, y);
      // Copied field by field so that the target's pOverride stays as it was.
      target->Ground = from->Ground;
      target->Upper = from->Upper;
      std::memcpy(target->afOverlay, from->afOverlay, sizeof(target->afOverlay));
      target->bBorder = from->bBorder;
      target->bSpreadLock = from->bSpreadLock;
      target->ucViewers = from->ucViewers;
      target->ucFlags = from->ucFlags;
      target->ucHiddenFlags = from->ucHiddenFlags;
      TerrainVertex::MarkNeighboursDirty(this, x + dx, y + dy);
    }
}

void CTerrain::ResetSpread() {
  for (auto& list : m_aSpread) list.clear();
  m_dwSpreadCountdown = 0;
  m_bDiagonal = 0;
}

// Picks a variant for each cell by chance, leaving out those of the neighbours already chosen, so
// that the same picture does not repeat side by side.
void CTerrain::ChooseCellVariants() {
  const STerrain* variants = g_TerrainShared.pVariantTerrain;
  if (variants == nullptr || m_pVariants == nullptr) return;
  const SBorderTextureList& list = variants->BorderTextures[11];
  const int count = list.GetCount();
  const LONG W = CellWidth(), H = CellHeight();
  for (LONG y = 0; y < H; ++y)
    for (LONG x = 0; x < W; ++x) {
      int excluded[4];
      int nExcluded = 0;
      // Cells are visited row by row, so just the left neighbour and the three in the row before
      // already have their variant.
      const LONG near[4][2] = {{x - 1, y}, {x - 1, y - 1}, {x, y - 1}, {x + 1, y - 1}};
      for (const auto& n : near)
        if (IsCellInside(n[0], n[1])) excluded[nExcluded++] = m_pVariants[n[0] + n[1] * W];
      auto isExcluded = [&](int i) { return std::find(excluded, excluded + nExcluded, i) != excluded + nExcluded; };
      float sum = 0.0f;
      for (int i = 0; i < count; ++i)
        if (!isExcluded(i)) sum += list.Items[i].fChance;
      // The factor 1 / 32768 keeps r below the sum. With chances 1, 1 and 2 and variant 1 excluded
      // the sum is 3; a draw of 16384 gives r = 1.5, and the running sum passes it at variant 2.
      const float r = static_cast<float>(TerrainRandom()) * (1.0f / 32768.0f) * sum;
      // Stays 0 if the list is empty or the neighbours exclude every variant.
      BYTE chosen = 0;
      float running = 0.0f;
      // The variant is stored in a byte, so indices from 256 on cannot be chosen.
      for (int i = 0; i < count && i < 256; ++i) {
        if (isExcluded(i)) continue;
        running += list.Items[i].fChance;
        if (running > r) {
          chosen = static_cast<BYTE>(i);
          break;
        }
      }
      m_pVariants[x + y * W] = chosen;
    }
}

// ---------------------------------------------------------------- vertices

TerrainVertex* CTerrain::GetVertex(LONG x, LONG y) {
  return IsVertexInside(x, y) && m_pVertices != nullptr ? &m_pVertices[x + y * m_iColumns] : nullptr;
}

const TerrainVertex* CTerrain::GetVertex(LONG x, LONG y) const {
  return IsVertexInside(x, y) && m_pVertices != nullptr ? &m_pVertices[x + y * m_iColumns] : nullptr;
}

// Gives the layers of one slot, taken from the override vertex if there is one. The pointer leads
// into a vertex or the shared lists, so it must not be freed or kept across a change.
const TerrainLayerList* CTerrain::GetSlotList(const TerrainVertex* vertex, int slot) const {
  const STerrainShared& s = g_TerrainShared;
  const bool honoured = s.bIgnoreOverrides == 0;
  // Override vertices have none of their own: the walk ends there.
  for (int hops = 0; honoured && vertex->pOverride != nullptr && hops < 4; ++hops) vertex = vertex->pOverride;
  switch (slot) {
    case 0: return &vertex->Ground;
    // A border vertex shows the fixed upper terrain at full weight instead of its own list, unless
    // overrides are ignored.
    case 1: return vertex->bBorder != 0 && honoured ? &s.aFixedLists[1] : &vertex->Upper;
    case 2:
    case 3:
    case 4:
    case 5: return vertex->afOverlay[slot - 2] > kTerrainPresentWeight ? &s.aFixedLists[slot] : &s.emptyList;
    default: return &s.emptyList;
  }
}

float CTerrain::GetSlotWeight(const TerrainVertex* vertex, int slot) const {
  const STerrainShared& s = g_TerrainShared;
  if (slot < 2 || slot > 5) return 0.0f;
  if (vertex->pOverride != nullptr && s.bIgnoreOverrides == 0) return 0.0f;
  // With no viewer there are no partial weights, just shown or not by a flag bit: flags 19 have
  // bits 0, 1 and 4 set, so slot 4 gives 1 and slot 3 gives 0.
  if (vertex->ucViewers == 0) {
    const BYTE flags = s.bNoBaseDraw != 0 || s.bReduced != 0 ? 3 : (m_bLiveView != 0 ? vertex->ucFlags : vertex->ucHiddenFlags);
    return (flags >> slot) & 1 ? 1.0f : 0.0f;
  }
  const float w = vertex->afOverlay[slot - 2];
  // Written as a negated comparison so that a NaN also counts as absent.
  if (!(w > kTerrainPresentWeight)) return 0.0f;
  return w >= 1.0f ? 1.0f : w;
}

bool CTerrain::UpdatePresenceFlags(TerrainVertex* vertex) const {
  // Bits 0 and 1 stand for the ground and upper slots and are always set; bits 2 to 5 follow the
  // overlay weights. An overridden vertex sets all bits.
  BYTE flags = 3;
  if (vertex->pOverride != nullptr && g_TerrainShared.bIgnoreOverrides == 0) {
    flags = 255;
  } else {
    for (int slot = 2; slot <= 5; ++slot)
      if (vertex->afOverlay[slot - 2] > kTerrainPresentWeight) flags = static_cast<BYTE>(flags | (1 << slot));
  }
  const bool changed = flags != vertex->ucFlags;
  vertex->ucFlags = flags;
  return changed;
}

BYTE CTerrain::GetShownFlags(const TerrainVertex* vertex) const {
  const STerrainShared& s = g_TerrainShared;
  if (s.bNoBaseDraw != 0 || s.bReduced != 0) return 3;
  // A vertex that somebody sees, or any vertex in the live view, shows its present flags; the
  // others show the state stored when a cell was last hidden.
  return vertex->ucViewers > 0 || m_bLiveView != 0 ? vertex->ucFlags : vertex->ucHiddenFlags;
}

// Marks a vertex that has upper terrain while at least one of its eight neighbours has none.
// Neighbours outside the grid do not count, so the map's edge alone makes no border.
void CTerrain::UpdateBorderFlag(LONG x, LONG y) {
  TerrainVertex* vertex = GetVertex(x, y);
  if (vertex == nullptr || vertex->pOverride != nullptr) return;
  if (vertex->Upper.IsEmpty()) {
    vertex->bBorder = 0;
    return;
  }
  static constexpr LONG kAround[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
  vertex->bBorder = 0;
  for (const auto& d : kAround) {
    const TerrainVertex* n = GetVertex(x + d[0], y + d[1]);
    if (n != nullptr && n->Upper.IsEmpty()) {
      vertex->bBorder = 1;
      return;
    }
  }
}

void CTerrain::OnCellRevealed(LONG x, LONG y) {
  if (!IsCellInside(x, y)) return;
  const LONG corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
  for (const auto& c : corners) {
    TerrainVertex* vertex = GetVertex(c[0], c[1]);
    // Counts the revealed cells around the vertex, of which there are at most four.
    if (vertex->ucViewers < 4) ++vertex->ucViewers;
    TerrainVertex::MarkNeighboursDirty(this, c[0], c[1]);
  }
}

void CTerrain::OnCellHidden(LONG x, LONG y) {
  if (!IsCellInside(x, y)) return;
  const LONG corners[4][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
  for (const auto& c : corners) {
    TerrainVertex* vertex = GetVertex(c[0], c[1]);
    if (vertex->ucViewers > 0) --vertex->ucViewers;
    // Remembers the flags at the moment of hiding, so later changes do not show. While other
    // viewers remain the copy is not read, and the next hiding refreshes it.
    vertex->ucHiddenFlags = vertex->ucFlags;
  }
}

// ---------------------------------------------------------------- dirty cells

void CTerrain::MarkCellDirty(LONG x, LONG y) {
  // Nothing is listed while a full recomposition is pending, since that one covers every cell.
  if (m_bRecomposeAll != 0 || !IsCellInside(x, y)) return;
  BYTE& dirty = m_pDirty[x + y * CellWidth()];
  // The byte keeps a cell from entering the list twice.
  if (dirty != 0) return;
  dirty = 1;
  m_DirtyList.push_back({static_cast<WORD>(x), static_cast<WORD>(y)});
}

void CTerrain::VertexChanged(LONG x, LONG y) {
  TerrainVertex* vertex = GetVertex(x, y);
  if (vertex == nullptr) return;
  // The flags are brought up to date before the four cells around the vertex are marked. Cells
  // beyond the map's edge are dropped by MarkCellDirty.
  UpdatePresenceFlags(vertex);
  MarkCellDirty(x, y);
  MarkCellDirty(x - 1, y);
  MarkCellDirty(x, y - 1);
  MarkCellDirty(x - 1, y - 1);
}

void CTerrain::FlushDirtyCells() {
  // Before that state the list and the full-recompose mark are kept, so the work is done at a
  // later call.
  if (m_dwState < TERRAIN_STATE_COMPOSING) return;
  if (m_bRecomposeAll != 0) {
    for (LONG x = 0; x < CellWidth(); ++x)
      for (LONG y = 0; y < CellHeight(); ++y) ComposeCell(x, y, 1);
  } else {
    // Indexed with the size read anew each time, so the loop stays valid even if the list grows
    // while cells are composed.
    for (std::size_t i = 0; i < m_DirtyList.size(); ++i) ComposeCell(m_DirtyList[i].x, m_DirtyList[i].y, 1);
  }
  m_DirtyList.clear();
  m_bRecomposeAll = 0;
}

// Brings a set-up terrain to its finished look. The objects in the cells are evaluated first, then
// the border flags, and then the spread runs to its end, so that cells are composed once from the
// final vertices.
void CTerrain::RebuildAll() {
  if (m_dwState < TERRAIN_STATE_READY) return;
  for (LONG x = 0; x < CellWidth(); ++x)
    for (LONG y = 0; y < CellHeight(); ++y) EvaluateCellObjects(x, y);
  for (LONG y = 0; y < m_iRows; ++y)
    for (LONG x = 0; x < m_iColumns; ++x) UpdateBorderFlag(x, y);
  // Each working step advances both waves by one ring; a wave ends within
  // the grid's span, the bound only guards against a fault.
  const LONG bound = 6 * (2 * (m_iColumns + m_iRows) + 8);
  for (LONG i = 0; i < bound && !(m_aSpread[0].empty() && m_aSpread[2].empty()); ++i) SpreadStep();
  // Has to be set before the flush, which does nothing in a lower state.
  m_dwState = TERRAIN_STATE_COMPOSING;
  FlushDirtyCells();
}

void CTerrain::SetLiveView(bool live) {
  m_bLiveView = live ? 1 : 0;
  m_bRecomposeAll = 1;
}

void CTerrain::Think() {
  if (m_pMap == nullptr) return;
  const bool live = FogShaderOff() || (m_pMap->m_dwFlags & MAP_FLAG_HIDE_FOGSHADER) != 0 ||
                    g_TerrainGameState.iVisibility == kTerrainVisibilityAll;
  // Acts on a change alone, because SetLiveView makes the whole terrain recompose.
  if (live != (m_bLiveView != 0)) SetLiveView(live);
  // The spread goes first, so cells it changes are composed in the same call.
  SpreadStep();
  FlushDirtyCells();
}

// Ignores override vertices and reduces the shown flags to ground and upper, then recomposes at
// once. Both switches are shared by all terrains, yet just this one is recomposed.
void CTerrain::EnterSaveMode() {
  g_TerrainShared.bReduced = 1;
  g_TerrainShared.bIgnoreOverrides = 1;
  m_bRecomposeAll = 1;
  FlushDirtyCells();
}

// Must follow EnterSaveMode. The switches are not counted, so one call ends the mode however often
// it was entered.
void CTerrain::LeaveSaveMode() {
  g_TerrainShared.bReduced = 0;
  g_TerrainShared.bIgnoreOverrides = 0;
  m_bRecomposeAll = 1;
  FlushDirtyCells();
}
