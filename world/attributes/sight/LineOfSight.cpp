#include "world/attributes/sight/LineOfSight.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "core/system/FloatRounding.h"
#include "world/map/WorldRenderGlobals.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/sight/SightController.h"
#include "world/attributes/sight/SightPart.h"
#include "world/entities/Entity.h"
#include "world/map/Map.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/worldgrid/WorldGrid.h"

// ------------------------------------------------------------ ray table

namespace {

struct SSightTable {
  bool built = false;
  const RangeVector* pSource = nullptr;
  // The shape table the source belongs to (a new table may reuse the
  // address of the old one's range vector).
  DWORD dwGeneration = 0;
  SSightOctant aOctants[kSightOctantCount];
  std::vector<LONG> aPathStart[kSightOctantCount];
  std::vector<BYTE> aPathReach[kSightOctantCount];
  std::vector<LONG> aPathOffsets[kSightOctantCount];
};

SSightTable& SightTable() {
  static SSightTable table;
  return table;
}

}  // namespace

const SSightOctant* GetSightOctants() {
  SSightTable& table = SightTable();
  const CGridShape* single = FindGridShape(0);
  const RangeVector* rv = single != nullptr ? single->pRangeVector : nullptr;
  if (rv == nullptr) return nullptr;
  // The shape table may be made again (tests): the table follows it.
  if (table.built && table.pSource == rv && table.dwGeneration == GetGridShapeGeneration()) return table.aOctants;
  for (int k = 0; k < kSightOctantCount; ++k) {
    const RangeOctant& source = rv->aOctant[k];
    SSightOctant& octant = table.aOctants[k];
    octant.pEntries = source.pEntries;
    // The octant's own cells come first, sorted by rounded distance; the
    // cells only its paths use follow them.
    const LONG own = source.aiCount[rv->iRange];
    octant.iTotal = own;
    for (int r = 0; r < 31; ++r) {
      LONG count = 0;
      while (count < own && XxxFloatToInt(source.pEntries[count].fDistance) <= r) ++count;
      octant.aiCount[r] = r <= rv->iRange ? count : own;
    }
    LONG reach = 0;
    LONG counted = 0;
    for (int r = 0; r < 31; ++r) {
      for (; counted < octant.aiCount[r]; ++counted)
        reach = std::max({reach, static_cast<LONG>(std::abs(source.pEntries[counted].dx)),
                          static_cast<LONG>(std::abs(source.pEntries[counted].dy))});
      octant.aiReach[r] = reach;
    }
    // Each own entry's path as window offsets, so that a ray test reads
    // its cells without going through the entries.
    std::vector<LONG>& starts = table.aPathStart[k];
    std::vector<BYTE>& reaches = table.aPathReach[k];
    std::vector<LONG>& offsets = table.aPathOffsets[k];
    starts.assign(static_cast<std::size_t>(std::max<LONG>(own, 0)), 0);
    reaches.assign(starts.size(), 0);
    offsets.clear();
    for (LONG i = 0; i < own; ++i) {
      const RangeLine& entry = source.pEntries[i];
      starts[static_cast<std::size_t>(i)] = static_cast<LONG>(offsets.size());
      LONG reach = 0;
      for (LONG o = 0; o < entry.n; ++o) {
        const RangeLine* cell = SightPathCell(octant, entry, o);
        reach = std::max({reach, static_cast<LONG>(std::abs(cell->dx)), static_cast<LONG>(std::abs(cell->dy))});
        offsets.push_back(cell->dy * kSightWindowSide + cell->dx);
      }
      reaches[static_cast<std::size_t>(i)] = static_cast<BYTE>(std::min<LONG>(reach, 255));
    }
    octant.pPathStart = starts.data();
    octant.pPathReach = reaches.data();
    octant.pPathOffsets = offsets.data();
  }
  table.pSource = rv;
  table.dwGeneration = GetGridShapeGeneration();
  table.built = true;
  return table.aOctants;
}

const RangeLine* SightPathCell(const SSightOctant& octant, const RangeLine& entry, LONG o) {
  // The stored lines run from the cell back towards the eye.
  const LONG index = entry.pIndices[entry.n - 1 - o];
  return &octant.pEntries[index];
}

// ------------------------------------------------------------ layers

LONG SSightLayers::Width() const { return pGrid != nullptr ? static_cast<LONG>(pGrid->m_dwWidth) : 0; }
LONG SSightLayers::Height() const { return pGrid != nullptr ? static_cast<LONG>(pGrid->m_dwHeight) : 0; }

float SSightLayers::TerrainHeight(LONG x, LONG y) const {
  if (pMap == nullptr || pMap->m_pCellSummaries == nullptr || x < 0 || y < 0 || x >= pMap->m_iWidth ||
      y >= pMap->m_iHeight)
    return 0.0f;
  return pMap->GetCellSummary(x, y)->fAvgHeight;
}

namespace {

// The shelter's map and its grid (the shelter's own, else the map's).
SSightLayers SightShelterLayers(const SOnShelterData* shelter) {
  SSightLayers layers;
  if (shelter == nullptr) return layers;
  layers.pMap = shelter->pShelterMap;
  layers.pGrid = shelter->pMapGrid != nullptr ? shelter->pMapGrid
                                              : (layers.pMap != nullptr ? layers.pMap->m_pMapGrid : nullptr);
  return layers;
}

}  // namespace

SSightLayers GetSightLayers(CWorldAttribute* world) {
  const SOnShelterData* shelter = world != nullptr ? GetPlacementMapLayer(world) : nullptr;
  SSightLayers layers = SightShelterLayers(shelter);
  if (shelter != nullptr) layers.pWorld = world;
  return layers;
}

SSightLayers GetEntitySightLayers(const SEntity* levelEntity) {
  return SightShelterLayers(levelEntity != nullptr ? levelEntity->GetOnShelter() : nullptr);
}

namespace {

LONG SightCellOf(float worldCoordinate) { return XxxFloatToIntDown(worldCoordinate / 2.0f); }

bool SightHasSquareBase(const SEntity* e) { return e->apData[ED_SQUAREBASE] != nullptr; }

// Whether the standing entity can block the seer's rays at all (a mover of
// another owner or a blocking building), whatever the rays' heights.
bool SightMayBlockRay(const SEntity* standing, const SEntity* seer) {
  if (standing == seer) return false;
  const bool mover = standing->pAreaEntity != nullptr && standing->Owner != seer->Owner;
  const bool building = standing->Id.kind == 3 && standing->pType != nullptr &&
                        (standing->pType->dwFlags & kSightTypeFlagNoBlock) == 0 && SightHasSquareBase(standing);
  return mover || building;
}

// The heights between which a blocking entity stops rays.
void SightBlockSpan(const SEntity* standing, float* bottom, float* top) {
  *bottom = standing->fpCenterPos.z - 0.3f;
  *top = standing->GetOnShelter() == nullptr && standing->fHp != 0.0f ? standing->fpCenterPos.z + kSightTallHeight
                                                                       : standing->fpCenterPos.z;
}

// The cells around the eye of the marker being marked, read once per
// marking: each cell's terrain height and the head of its entity chain (a
// cell outside the layers: no height and no chain, so that it never blocks,
// as the ray test skips such cells). A marking reads each cell many times
// (every ray through it), and these reads went to the map's and the world
// grid's large arrays; the window answers them from a small one. Marking
// changes only views and fog, never heights or chains, so the window stays
// exact for the whole walk. One window serves every marker (markings never
// nest); it is opened at the start of a marking and emptied at its end, and
// each cell is filled when the marking first reads it (a marking whose
// octants the cache covers reads few of them).
// Besides its height, a cell keeps what a marking asks of its entities:
// whether one raises a target there and whether one carries a level (the
// target's questions), and, for the rays, the span of its one blocker (an
// empty span without one) or, with several, that its chain is to be
// walked.
struct SSightWindowCell {
  float fHeight;
  float fBlockBottom;
  float fBlockTop;
  BYTE ucRaises;
  BYTE ucCarrier;
  BYTE ucManyBlockers;
  SCellNode* pHead;
  // The marking that filled the cell; another one fills it again when it
  // first reads it.
  DWORD dwStamp;
};

struct SSightWindow {
  const CSightMarker* pMarker = nullptr;
  // The square reaches this far from the eye; -1 when empty.
  LONG range = -1;
  LONG eyeX = 0;
  LONG eyeY = 0;
  // Each marking has its own stamp; a cell is filled on its first read.
  DWORD dwStamp = 0;
  SSightLayers layers;
  // The map's cell summaries (the terrain heights) and its size.
  const SMapCellSummary* pSummaries = nullptr;
  LONG mapWidth = 0;
  LONG mapHeight = 0;
  const SEntity* pSeer = nullptr;
  SSightWindowCell cells[kSightWindowSide * kSightWindowSide] = {};

  SSightWindowCell* Centre() { return &cells[kSightMaxRange * kSightWindowSide + kSightMaxRange]; }
  // The cell at the offset from the eye, filled for this marking.
  const SSightWindowCell& At(LONG offset) {
    SSightWindowCell& cell = Centre()[offset];
    if (cell.dwStamp != dwStamp) Fill(cell, offset);
    return cell;
  }
  // The cell, or null when it lies outside the square.
  const SSightWindowCell* Find(LONG x, LONG y) {
    const LONG dx = x - eyeX;
    const LONG dy = y - eyeY;
    if (dx < -range || dx > range || dy < -range || dy > range) return nullptr;
    return &At(dy * kSightWindowSide + dx);
  }
  void Fill(SSightWindowCell& cell, LONG offset) {
    const LONG dy = (offset + kSightMaxRange * kSightWindowSide + kSightMaxRange) / kSightWindowSide - kSightMaxRange;
    const LONG dx = offset - dy * kSightWindowSide;
    const LONG x = eyeX + dx;
    const LONG y = eyeY + dy;
    cell.dwStamp = dwStamp;
    cell.fBlockBottom = std::numeric_limits<float>::infinity();
    cell.fBlockTop = -std::numeric_limits<float>::infinity();
    cell.ucRaises = 0;
    cell.ucCarrier = 0;
    cell.ucManyBlockers = 0;
    cell.pHead = nullptr;
    if (!layers.IsInside(x, y)) {
      cell.fHeight = -std::numeric_limits<float>::infinity();
      return;
    }
    // The terrain height as SSightLayers::TerrainHeight reads it.
    cell.fHeight = pSummaries != nullptr && x < mapWidth && y < mapHeight
                       ? pSummaries[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * mapWidth].fAvgHeight
                       : 0.0f;
    if (layers.pWorld == nullptr) return;
    cell.pHead = layers.pWorld->GetChainHead(x, y);
    if (cell.pHead != nullptr) FillEntities(cell);
  }
  // What the entities standing in the cell tell (most cells have none, and
  // the fill above stays small without this).
  __attribute__((noinline)) void FillEntities(SSightWindowCell& cell) const {
    int blockers = 0;
    for (SCellNode* node = cell.pHead; node != nullptr; node = node->pNext) {
      const SEntity* standing = node->pEntity;
      // The seer neither raises, carries nor blocks for itself.
      if (standing == nullptr || standing == pSeer) continue;
      // The questions of SightRaisesTarget, IsShelterWorld and
      // SightMayBlockRay, each entity's fields read once.
      const bool otherOwner = standing->Owner != pSeer->Owner;
      const bool mover = standing->pAreaEntity != nullptr;
      const SOnShelterData* shelter = standing->GetOnShelter();
      const bool building = standing->Id.kind == 3 && standing->pType != nullptr &&
                            (standing->pType->dwFlags & kSightTypeFlagNoBlock) == 0 && SightHasSquareBase(standing);
      if (!mover && otherOwner && building && shelter == nullptr) cell.ucRaises = 1;
      if (shelter != nullptr && standing->IsShelterWorld()) cell.ucCarrier = 1;
      if (((mover && otherOwner) || building) && ++blockers == 1)
        SightBlockSpan(standing, &cell.fBlockBottom, &cell.fBlockTop);
    }
    cell.ucManyBlockers = blockers > 1 ? 1 : 0;
  }
};

SSightWindow& SightWindow() {
  static SSightWindow window;
  return window;
}

// Opens the window for a marking; a new stamp leaves every cell to be
// filled again on its first read.
void SightOpenWindow(SSightWindow& window, const CSightMarker* marker, const SEntity* seer, const SSightLayers& layers,
                     LONG eyeX, LONG eyeY, LONG range) {
  window.pMarker = marker;
  window.eyeX = eyeX;
  window.eyeY = eyeY;
  window.range = std::clamp<LONG>(range, 0, kSightMaxRange);
  window.layers = layers;
  window.pSummaries = layers.pMap != nullptr ? layers.pMap->m_pCellSummaries : nullptr;
  window.mapWidth = layers.pMap != nullptr ? layers.pMap->m_iWidth : 0;
  window.mapHeight = layers.pMap != nullptr ? layers.pMap->m_iHeight : 0;
  window.pSeer = seer;
  if (++window.dwStamp == 0) {
    for (SSightWindowCell& cell : window.cells) cell.dwStamp = 0;
    window.dwStamp = 1;
  }
}

}  // namespace

// ------------------------------------------------------------ cell sets

CSightCellSet::CSightCellSet(const SSightLayers& setLayers, LONG setRange) : layers(setLayers), range(setRange) {
  const SSightOctant* octants = GetSightOctants();
  std::size_t words = 0;
  for (int k = 0; k < kSightOctantCount; ++k) {
    aSeen.aStart[k] = words;
    aDetected.aStart[k] = words;
    const LONG cells = octants != nullptr ? octants[k].aiCount[std::clamp<LONG>(setRange, 0, 30)] : 0;
    words += (static_cast<std::size_t>(cells) + 31) / 32;
  }
  aSeen.aStart[kSightOctantCount] = words;
  aDetected.aStart[kSightOctantCount] = words;
  aSeen.words.assign(words, 0);
  aDetected.words.assign(words, 0);
}

void CSightCellSet::Set(SSightOctantBits& bits, int octant, LONG index) {
  const std::size_t word = static_cast<std::size_t>(index) / 32;
  if (index < 0 || word >= bits.Size(octant)) return;
  bits.Data(octant)[word] |= 1u << (static_cast<DWORD>(index) % 32);
  empty = 0;
}

bool CSightCellSet::Test(const SSightOctantBits& bits, int octant, LONG index) {
  return index >= 0 && (bits.Word(octant, static_cast<std::size_t>(index) / 32) &
                        (1u << (static_cast<DWORD>(index) % 32))) != 0;
}

void CSightCellSet::Clear() {
  std::fill(aSeen.words.begin(), aSeen.words.end(), 0u);
  std::fill(aDetected.words.begin(), aDetected.words.end(), 0u);
  empty = 1;
}

// ------------------------------------------------------------ blockers

bool SightRaisesTarget(const SEntity* standing, const SEntity* seer) {
  return standing->pAreaEntity == nullptr && standing->Owner != seer->Owner && standing->Id.kind == 3 &&
         standing->pType != nullptr && (standing->pType->dwFlags & kSightTypeFlagNoBlock) == 0 &&
         SightHasSquareBase(standing) && standing->GetOnShelter() == nullptr;
}

bool SightBlocksRay(const SEntity* standing, const SEntity* seer, float lower, float higher) {
  if (!SightMayBlockRay(standing, seer)) return false;
  float bottom = 0.0f;
  float top = 0.0f;
  SightBlockSpan(standing, &bottom, &top);
  return top > lower && bottom < higher;
}

// ------------------------------------------------------------ the marker

CSightMarker::CSightMarker(SEntity* entity, BYTE levelFlag) : m_ucLevel(levelFlag), m_pEntity(entity) {
  const CSightPart* part = CASight::GetSightPart(entity);
  m_ucDetector = part != nullptr && (part->m_Flags.dwBits & kSightFlagDetector) != 0 ? 1 : 0;
  m_ucNoHeightTest = ComputeNoHeightTest() ? 1 : 0;
}

CSightMarker::~CSightMarker() { SightRelease(); }

bool CSightMarker::ComputeNoHeightTest() const {
  if (m_ucLevel != 0 || m_pEntity == nullptr || m_pEntity->ucLayer == 1) return true;
  const SEntityType* type = m_pEntity->pType;
  return type != nullptr && type->SightShell != nullptr && (type->SightShell->dwFlags & kSightFlagNoHeightTest) != 0;
}

const SSightViews& CSightMarker::ViewsFor(const SSightLayers& layers) {
  if (m_Views.pGrid == layers.pGrid) return m_Views;
  m_Views.Reset();
  m_Views.pGrid = layers.pGrid;
  const CSightPart* part = CASight::GetSightPart(m_pEntity);
  if (part == nullptr || !layers.IsValid()) return m_Views;
  m_Views.pFog = GetLocalFogGrid(layers.pMap);
  for (int i = 0; i < kSightGroupCount && part->m_aucGroups[i] != kSightGroupFree; ++i) {
    CPlayerVisibilityLayer* view = layers.pGrid->GetOwnPlayerView(part->m_aucGroups[i]);
    if (view == nullptr) continue;
    m_Views.apViews[m_Views.count] = view;
    m_Views.aucPlayers[m_Views.count] = part->m_aucGroups[i];
    ++m_Views.count;
  }
  return m_Views;
}

void CSightMarker::SightMarkCell(const SSightLayers& layers, LONG x, LONG y, bool detector) {
  const SSightViews& views = ViewsFor(layers);
  for (int i = 0; i < views.count; ++i) {
    CPlayerVisibilityLayer* view = views.apViews[i];
    SVisibilityCell* cell = view->GetCell(static_cast<DWORD>(x), static_cast<DWORD>(y));
    if (cell == nullptr) continue;
    if (detector) {
      const BYTE count = cell->GetDetectorCount();
      // The count has 7 bits: one that would pass them withdraws the
      // update like a full visible count.
      if (count + 1 >= kVisibilityDetectorMask) m_ucOverflow = 1;
      if (count < kVisibilityDetectorMask)
        cell->ucFlags = static_cast<BYTE>((cell->ucFlags & kVisibilityExploredBefore) | (count + 1));
      continue;
    }
    if (cell->ucLitCount == 0) {
      SightFirstSeen(views, i, cell, x, y);
      // The level counts as explored by the player from its first seen cell.
      if (layers.pMap != nullptr && views.aucPlayers[i] < 32) layers.pMap->m_dwExploredMask |= 1u << views.aucPlayers[i];
    }
    if (g_lVisibilityMode != kVisibilityModeAllVisible) SightCountUp(cell);
  }
}

void CSightMarker::SightCountUp(SVisibilityCell* cell) {
  if (cell->ucLitCount >= 254) m_ucOverflow = 1;
  if (cell->ucLitCount < 255) ++cell->ucLitCount;
}

void CSightMarker::SightFirstSeen(const SSightViews& views, int i, SVisibilityCell* cell, LONG x, LONG y) {
  CPlayerVisibilityLayer* view = views.apViews[i];
  const bool explored = view->IsExplored(x, y);
  if (!explored) view->SetExplored(x, y);
  CPlayerVisibilityLayer::MarkSeen(cell, explored ? 1 : 0);
  if (views.pFog != nullptr && views.aucPlayers[i] == g_ucLocalPlayerSlot) views.pFog->Reveal(x, y);
}

void CSightMarker::SightLastUnseen(const SSightViews& views, int i, SVisibilityCell* cell, LONG x, LONG y) {
  if (views.pFog != nullptr && views.aucPlayers[i] == g_ucLocalPlayerSlot) views.pFog->Hide(x, y);
  CPlayerVisibilityLayer::MarkUnseen(cell);
}

namespace {

// Visits the first n cells of the octant table around the eye that lie
// inside the grid, view after view: the views are apart, and each meets
// its cells in the table's order as one cell after another would.
template <typename Visit>
void SightWalkFastCells(const SSightViews& views, LONG eyeX, LONG eyeY, const SSightOctant& table, LONG n,
                        Visit&& visit) {
  for (int i = 0; i < views.count; ++i) {
    const CPlayerVisibilityLayer* view = views.apViews[i];
    const DWORD width = view->m_dwWidth;
    const DWORD height = view->m_dwHeight;
    for (LONG c = 0; c < n; ++c) {
      const LONG x = eyeX + table.pEntries[c].dx;
      const LONG y = eyeY + table.pEntries[c].dy;
      if (static_cast<DWORD>(x) >= width || static_cast<DWORD>(y) >= height) continue;
      visit(i, view->m_pCells + static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x), x, y);
    }
  }
}

// Visits the entries [begin, end) of octant k that the sets hold marked,
// set after set in index order a word of bits at a time: visit(set, x, y,
// seen, detected), with the set's shift. Detected bits count only for a
// detector; sets that accept refuses are passed over.
template <typename Accept, typename Visit>
void SightForEachSlowMark(const std::vector<std::unique_ptr<CSightCellSet>>& sets, const SSightOctant& octant, int k,
                          LONG begin, LONG end, bool detector, LONG eyeX, LONG eyeY, Accept&& accept, Visit&& visit) {
  if (begin >= end) return;
  for (const std::unique_ptr<CSightCellSet>& set : sets) {
    if (set->empty != 0 || !accept(*set)) continue;
    const std::size_t lastWord = static_cast<std::size_t>(end - 1) / 32;
    for (std::size_t word = static_cast<std::size_t>(begin) / 32; word <= lastWord; ++word) {
      const DWORD seenWord = set->aSeen.Word(k, word);
      const DWORD detectedWord = detector ? set->aDetected.Word(k, word) : 0u;
      DWORD marked = seenWord | detectedWord;
      const LONG first = static_cast<LONG>(word * 32);
      if (begin > first) marked &= ~0u << (begin - first);
      if (end - first < 32) marked &= (1u << (end - first)) - 1u;
      while (marked != 0) {
        const int bit = __builtin_ctz(marked);
        marked &= marked - 1u;
        const LONG i = first + bit;
        visit(*set, eyeX + octant.pEntries[i].dx + set->shiftX, eyeY + octant.pEntries[i].dy + set->shiftY,
              ((seenWord >> bit) & 1u) != 0, ((detectedWord >> bit) & 1u) != 0);
      }
    }
  }
}

// An entry of an octant in a view whose rows are a given number of cells
// long: its offset from the eye's cell and its steps from the eye.
struct SSightViewEntry {
  LONG offset;
  signed char dx;
  signed char dy;
};

// The entries of the octants for views of the width (made again for
// another width or table).
const std::vector<SSightViewEntry>* SightViewEntries(const SSightOctant* octants, DWORD width) {
  static DWORD cachedWidth = 0;
  static const RangeLine* cachedEntries[kSightOctantCount] = {};
  static std::vector<SSightViewEntry> entries[kSightOctantCount];
  bool same = cachedWidth == width;
  for (int k = 0; k < kSightOctantCount && same; ++k) same = cachedEntries[k] == octants[k].pEntries;
  if (same) return entries;
  for (int k = 0; k < kSightOctantCount; ++k) {
    entries[k].clear();
    for (LONG i = 0; i < octants[k].iTotal; ++i) {
      const RangeLine& entry = octants[k].pEntries[i];
      entries[k].push_back({static_cast<LONG>(entry.dy) * static_cast<LONG>(width) + entry.dx, entry.dx, entry.dy});
    }
    // Whole words of 32 (the eye's cell stands in for the missing ones).
    while (entries[k].size() % 32 != 0) entries[k].push_back({0, 0, 0});
    cachedEntries[k] = octants[k].pEntries;
  }
  cachedWidth = width;
  return entries;
}

// The entries [w * 32, w * 32 + 32) below n as a word of bits.
DWORD SightWordBelow(std::size_t w, LONG n) {
  const LONG first = static_cast<LONG>(w * 32);
  if (n <= first) return 0u;
  if (n - first >= 32) return ~0u;
  return (1u << (n - first)) - 1u;
}

}  // namespace

void CSightMarker::SightMarkFastCells(const SSightOctant& table, LONG n) {
  const SSightViews& views = ViewsFor(m_Layers);
  const bool counting = g_lVisibilityMode != kVisibilityModeAllVisible;
  SightWalkFastCells(views, m_sEyeX, m_sEyeY, table, n, [&](int i, SVisibilityCell* cell, LONG x, LONG y) {
    if (cell->ucLitCount == 0) SightFirstSeen(views, i, cell, x, y);
    if (counting) SightCountUp(cell);
  });
}

void CSightMarker::SightUnmarkFastCells(const SSightOctant& table, LONG n) {
  const SSightViews& views = ViewsFor(m_Layers);
  const bool counting = g_lVisibilityMode != kVisibilityModeAllVisible;
  SightWalkFastCells(views, m_sEyeX, m_sEyeY, table, n, [&](int i, SVisibilityCell* cell, LONG x, LONG y) {
    if (counting && cell->ucLitCount > 0) --cell->ucLitCount;
    if (cell->ucLitCount == 0) SightLastUnseen(views, i, cell, x, y);
  });
  if (m_ucDetector != 0) SightDetectFastCells(table, n, false);
}

void CSightMarker::SightDetectFastCells(const SSightOctant& table, LONG n, bool mark) {
  for (LONG c = 0; c < n; ++c) {
    const LONG x = m_sEyeX + table.pEntries[c].dx;
    const LONG y = m_sEyeY + table.pEntries[c].dy;
    if (!m_Layers.IsInside(x, y)) continue;
    if (mark)
      SightMarkCell(m_Layers, x, y, true);
    else
      SightUnmarkCell(m_Layers, x, y, true);
  }
}

void CSightMarker::SightUnmarkCell(const SSightLayers& layers, LONG x, LONG y, bool detector) {
  const SSightViews& views = ViewsFor(layers);
  for (int i = 0; i < views.count; ++i) {
    SVisibilityCell* cell = views.apViews[i]->GetCell(static_cast<DWORD>(x), static_cast<DWORD>(y));
    if (cell == nullptr) continue;
    if (detector) {
      const BYTE count = cell->GetDetectorCount();
      if (count > 0) cell->ucFlags = static_cast<BYTE>((cell->ucFlags & kVisibilityExploredBefore) | (count - 1));
      continue;
    }
    if (g_lVisibilityMode != kVisibilityModeAllVisible && cell->ucLitCount > 0) --cell->ucLitCount;
    if (cell->ucLitCount == 0) SightLastUnseen(views, i, cell, x, y);
  }
}

bool CSightMarker::AreLayersAlive(const CSightCellSet& set) const {
  if (set.eidCarrier.wId != 0) {
    const SEntity* carrier = set.eidCarrier.Resolve();
    return carrier != nullptr && GetEntitySightLayers(carrier) == set.layers;
  }
  return IsLiveWorld(set.layers.pWorld) && GetSightLayers(set.layers.pWorld) == set.layers;
}

void CSightMarker::SightUnmarkAll() {
  m_Views.Reset();
  const SSightOctant* octants = GetSightOctants();
  if (octants == nullptr) return;
  // Marks on a level that is gone went with it.
  const bool ownAlive = m_Layers.IsValid() && IsLiveWorld(m_pWorld) && GetSightLayers(m_pWorld) == m_Layers;
  if (!ownAlive) {
    std::fill(std::begin(m_alFastRange), std::end(m_alFastRange), 0);
    m_Layers = SSightLayers();
  }
  const LONG range = std::clamp<LONG>(m_lRange, 0, kSightMaxRange);
  for (int k = 0; k < kSightOctantCount; ++k) {
    const SSightOctant& octant = octants[k];
    const LONG fast = m_alFastRange[k];
    if (fast > 0) {
      SightUnmarkFastCells(octant, octant.aiCount[fast]);
      m_alFastRange[k] = 0;
    }
    if (fast == range && fast != 0) continue;
    SightForEachSlowMark(
        m_Sets, octant, k, std::max<LONG>(m_alSlowStart[k], 0), octant.aiCount[range], m_ucDetector != 0, m_sEyeX,
        m_sEyeY, [&](const CSightCellSet& set) { return AreLayersAlive(set); },
        [&](const CSightCellSet& set, LONG x, LONG y, bool seen, bool detected) {
          if (seen) SightUnmarkCell(set.layers, x, y, false);
          if (detected) SightUnmarkCell(set.layers, x, y, true);
        });
  }
  for (const std::unique_ptr<CSightCellSet>& set : m_Sets) set->Clear();
  m_Views.Reset();
}

void CSightMarker::SightMarkFoundCells(bool ownSeen) {
  m_Views.Reset();
  const SSightOctant* octants = GetSightOctants();
  if (octants == nullptr || !m_Layers.IsValid() || m_Sets.empty()) return;
  // Without them, nothing else is marked.
  if (!ownSeen && m_ucDetector == 0 && m_Sets.size() == 1) return;
  const CSightCellSet* own = m_Sets.front().get();
  const LONG range = std::clamp<LONG>(m_lRange, 0, kSightMaxRange);
  for (int k = 0; k < kSightOctantCount; ++k) {
    const SSightOctant& octant = octants[k];
    const LONG fast = m_alFastRange[k];
    if (fast > 0) {
      if (ownSeen) SightMarkFastCells(octant, octant.aiCount[fast]);
      if (m_ucDetector != 0) SightDetectFastCells(octant, octant.aiCount[fast], true);
    }
    if (fast == range && fast != 0) continue;
    SightForEachSlowMark(
        m_Sets, octant, k, std::max<LONG>(m_alSlowStart[k], 0), octant.aiCount[range], m_ucDetector != 0, m_sEyeX,
        m_sEyeY, [](const CSightCellSet&) { return true; },
        [&](const CSightCellSet& set, LONG x, LONG y, bool seen, bool detected) {
          if (seen && (ownSeen || &set != own)) SightMarkCell(set.layers, x, y, false);
          if (detected) SightMarkCell(set.layers, x, y, true);
        });
  }
}

bool CSightMarker::CanRemarkInPlace(const CWorldAttribute* world, const SSightLayers& layers, LONG range) const {
  if (g_lVisibilityMode == kVisibilityModeAllVisible || range != m_lRange || m_ucDetector != 0) return false;
  if (world != m_pWorld || !(layers == m_Layers) || !layers.IsValid() || !IsLiveWorld(world)) return false;
  if (m_Sets.size() != 1 || !(m_Sets.front()->layers == layers)) return false;
  for (int k = 0; k < kSightOctantCount; ++k)
    if (m_Sets.front()->aSeen.Size(k) > kSightOctantWords) return false;
  // Without marks to mark over, the update marks as a first one.
  if (m_Sets.front()->empty != 0 &&
      std::all_of(std::begin(m_alFastRange), std::end(m_alFastRange), [](LONG fast) { return fast == 0; }))
    return false;
  const CSightPart* part = CASight::GetSightPart(m_pEntity);
  if (part == nullptr || (part->m_Flags.dwBits & kSightFlagDetector) != 0) return false;
  // The same cell as the last marking, inside the level.
  const LONG eyeX = SightCellOf(m_pEntity->fpCenterPos.x);
  const LONG eyeY = SightCellOf(m_pEntity->fpCenterPos.y);
  return eyeX == m_sEyeX && eyeY == m_sEyeY && layers.IsInside(eyeX, eyeY);
}

void CSightMarker::SightRemarkOwnCells(const LONG* fastBefore, const DWORD (*seenBefore)[kSightOctantWords]) {
  const SSightOctant* octants = GetSightOctants();
  if (octants == nullptr) return;
  const CSightCellSet& own = *m_Sets.front();
  const LONG range = std::clamp<LONG>(m_lRange, 0, kSightMaxRange);
  const LONG eyeX = m_sEyeX;
  const LONG eyeY = m_sEyeY;
  const SSightViews& views = ViewsFor(m_Layers);
  for (int i = 0; i < views.count; ++i) {
    CPlayerVisibilityLayer* view = views.apViews[i];
    const LONG width = static_cast<LONG>(view->m_dwWidth);
    const LONG height = static_cast<LONG>(view->m_dwHeight);
    if (eyeX >= width || eyeY >= height) continue;
    const std::vector<SSightViewEntry>* entries = SightViewEntries(octants, view->m_dwWidth);
    SVisibilityCell* eye = view->m_pCells + static_cast<std::size_t>(eyeY) * static_cast<std::size_t>(width) +
                           static_cast<std::size_t>(eyeX);
    // The last marks are withdrawn in the order SightUnmarkAll withdraws
    // them, then the new ones made in the order of marking. A cell that
    // both hold and whose count is 2 to 254 would come back to where it
    // stands through the two: it is kept as it is. (Cells outside the view
    // are kept too: there is nothing to mark.)
    DWORD toMark[kSightOctantCount][kSightOctantWords] = {};
    for (int k = 0; k < kSightOctantCount; ++k) {
      const SSightOctant& octant = octants[k];
      const SSightViewEntry* entry = entries[k].data();
      const LONG n = octant.aiCount[range];
      const LONG oldFast = fastBefore[k] > 0 ? octant.aiCount[fastBefore[k]] : 0;
      const LONG newFast = m_alFastRange[k] > 0 ? octant.aiCount[m_alFastRange[k]] : 0;
      const std::size_t words = std::min<std::size_t>((static_cast<std::size_t>(n) + 31) / 32, kSightOctantWords);
      const LONG reach = octant.aiReach[range];
      const bool inside = eyeX - reach >= 0 && eyeY - reach >= 0 && eyeX + reach < width && eyeY + reach < height;
      for (std::size_t w = 0; w < words; ++w) {
        const DWORD before = SightWordBelow(w, oldFast) | seenBefore[k][w];
        const DWORD after = SightWordBelow(w, newFast) | own.aSeen.Word(k, w);
        const SSightViewEntry* wordEntries = entry + w * 32;
        DWORD keep = 0;
        DWORD both = before & after;
        if (inside && both != 0 && static_cast<LONG>(w * 32 + 32) <= n) {
          // Every cell of the word lies in the view: the counts of all 32
          // are read in turn (no bit to find first), those of both kept.
          for (int bit = 0; bit < 32; ++bit)
            keep |= static_cast<DWORD>(static_cast<BYTE>(eye[wordEntries[bit].offset].ucLitCount - 2) <= 252) << bit;
          keep &= both;
          both = 0;
        }
        while (both != 0) {
          const int bit = __builtin_ctz(both);
          both &= both - 1u;
          const SSightViewEntry& e = wordEntries[bit];
          if (!inside && (static_cast<DWORD>(eyeX + e.dx) >= static_cast<DWORD>(width) ||
                          static_cast<DWORD>(eyeY + e.dy) >= static_cast<DWORD>(height))) {
            keep |= 1u << bit;
            continue;
          }
          const BYTE count = eye[e.offset].ucLitCount;
          if (static_cast<BYTE>(count - 2) <= 252) keep |= 1u << bit;
        }
        DWORD unmark = before & ~keep;
        while (unmark != 0) {
          const int bit = __builtin_ctz(unmark);
          unmark &= unmark - 1u;
          const SSightViewEntry& e = wordEntries[bit];
          const LONG x = eyeX + e.dx;
          const LONG y = eyeY + e.dy;
          if (static_cast<DWORD>(x) >= static_cast<DWORD>(width) || static_cast<DWORD>(y) >= static_cast<DWORD>(height))
            continue;
          SVisibilityCell* cell = eye + e.offset;
          if (cell->ucLitCount > 0) --cell->ucLitCount;
          if (cell->ucLitCount == 0) SightLastUnseen(views, i, cell, x, y);
        }
        toMark[k][w] = after & ~keep;
      }
    }
    for (int k = 0; k < kSightOctantCount; ++k) {
      const SSightViewEntry* entry = entries[k].data();
      for (std::size_t w = 0; w < kSightOctantWords; ++w) {
        DWORD mark = toMark[k][w];
        while (mark != 0) {
          const int bit = __builtin_ctz(mark);
          mark &= mark - 1u;
          const SSightViewEntry& e = entry[w * 32 + static_cast<std::size_t>(bit)];
          const LONG x = eyeX + e.dx;
          const LONG y = eyeY + e.dy;
          if (static_cast<DWORD>(x) >= static_cast<DWORD>(width) || static_cast<DWORD>(y) >= static_cast<DWORD>(height))
            continue;
          SVisibilityCell* cell = eye + e.offset;
          if (cell->ucLitCount == 0) SightFirstSeen(views, i, cell, x, y);
          SightCountUp(cell);
        }
      }
    }
  }
}

void CSightMarker::SightRelease() {
  SightUnmarkAll();
  m_Sets.clear();
}

LONG SightSavedMarksBegin(const SSightOctant& octant, LONG range, LONG fast) {
  range = std::clamp<LONG>(range, 0, kSightMaxRange);
  if (fast <= 0) return 0;
  // A fast range as far as the range leaves nothing past it.
  if (fast >= range) return octant.aiCount[range];
  return octant.aiCount[fast];
}

SSightSavedMarks CSightMarker::SaveMarks() const {
  SSightSavedMarks saved;
  saved.eyeX = m_sEyeX;
  saved.eyeY = m_sEyeY;
  const LONG range = std::clamp<LONG>(m_lRange, 0, kSightMaxRange);
  saved.range = static_cast<BYTE>(range);
  for (int k = 0; k < kSightOctantCount; ++k)
    saved.fast[k] = static_cast<BYTE>(std::clamp<LONG>(m_alFastRange[k], 0, range));
  const SSightOctant* octants = GetSightOctants();
  if (octants == nullptr || m_Sets.empty() || !m_Layers.IsValid() || !(m_Sets.front()->layers == m_Layers))
    return saved;
  const auto marksOf = [&](const CSightCellSet& set, std::vector<SSightSavedMark>& marks) {
    for (int k = 0; k < kSightOctantCount; ++k) {
      const LONG end = octants[k].aiCount[range];
      for (LONG i = SightSavedMarksBegin(octants[k], range, saved.fast[k]); i < end; ++i) {
        BYTE bits = 0;
        if (CSightCellSet::Test(set.aSeen, k, i)) bits |= kSightSavedSeen;
        if (CSightCellSet::Test(set.aDetected, k, i)) bits |= kSightSavedDetected;
        if (bits != 0) marks.push_back({static_cast<BYTE>(k), bits, static_cast<WORD>(i)});
      }
    }
  };
  const CSightCellSet& own = *m_Sets.front();
  if (own.empty == 0) marksOf(own, saved.marks);
  for (std::size_t i = 1; i < m_Sets.size(); ++i) {
    const CSightCellSet& set = *m_Sets[i];
    if (set.empty != 0 || set.eidCarrier.wId == 0) continue;
    SSightSavedCarried carried;
    carried.carrier = set.eidCarrier;
    carried.shiftX = static_cast<SHORT>(std::clamp<LONG>(set.shiftX, -32768, 32767));
    carried.shiftY = static_cast<SHORT>(std::clamp<LONG>(set.shiftY, -32768, 32767));
    marksOf(set, carried.marks);
    if (!carried.marks.empty()) saved.carried.push_back(std::move(carried));
  }
  return saved;
}

void CSightMarker::RestoreMarks(const SSightSavedMarks& saved) {
  SightUnmarkAll();
  m_Sets.clear();
  m_ucOverflow = 0;
  const LONG range = std::clamp<LONG>(saved.range, 0, kSightMaxRange);
  m_lRange = range;
  m_sEyeX = saved.eyeX;
  m_sEyeY = saved.eyeY;
  std::fill(std::begin(m_alFastRange), std::end(m_alFastRange), 0);
  std::fill(std::begin(m_alSlowStart), std::end(m_alSlowStart), 0);
  const CSightPart* part = CASight::GetSightPart(m_pEntity);
  m_ucDetector = part != nullptr && (part->m_Flags.dwBits & kSightFlagDetector) != 0 ? 1 : 0;
  CWorldAttribute* world = GetEntityWorld(m_pEntity);
  if (m_ucLevel != 0 && world != nullptr) world = AWorld::NextLevelOfOtherKind(world);
  const SSightLayers layers = world != nullptr ? GetSightLayers(world) : SSightLayers();
  const SSightOctant* octants = GetSightOctants();
  if (world == nullptr || !layers.IsValid() || octants == nullptr) return;
  m_pWorld = world;
  m_Layers = layers;
  m_ucNoHeightTest = ComputeNoHeightTest() ? 1 : 0;
  m_Sets.push_back(std::make_unique<CSightCellSet>(layers, range));
  for (int k = 0; k < kSightOctantCount; ++k) {
    const LONG fast = std::clamp<LONG>(saved.fast[k], 0, range);
    m_alFastRange[k] = fast;
    if (fast > 0 && fast < range) m_alSlowStart[k] = octants[k].aiCount[fast];
  }
  const auto setMarks = [&](CSightCellSet& set, const std::vector<SSightSavedMark>& marks) {
    for (const SSightSavedMark& mark : marks) {
      if (mark.octant >= kSightOctantCount) continue;
      const int k = mark.octant;
      const LONG index = mark.index;
      if (index < SightSavedMarksBegin(octants[k], range, m_alFastRange[k]) || index >= octants[k].aiCount[range])
        continue;
      if ((mark.bits & kSightSavedSeen) != 0) set.Set(set.aSeen, k, index);
      if ((mark.bits & kSightSavedDetected) != 0) set.Set(set.aDetected, k, index);
    }
  };
  setMarks(*m_Sets.front(), saved.marks);
  // The carried levels: a carrier that is gone, or that carries no level
  // other than the marker's own any more, gets no marks.
  for (const SSightSavedCarried& carried : saved.carried) {
    SEntity* carrier = carried.carrier.Resolve();
    if (carrier == nullptr || carrier == m_pEntity || !carrier->IsShelterWorld()) continue;
    const SSightLayers levels = GetEntitySightLayers(carrier);
    if (!levels.IsValid() || levels == m_Layers) continue;
    CSightCellSet* set = FindOrAddSet(levels);
    set->eidCarrier = carrier->Id;
    set->shiftX = carried.shiftX;
    set->shiftY = carried.shiftY;
    setMarks(*set, carried.marks);
  }
  SightMarkFoundCells(true);
  if (m_ucOverflow != 0) SightUnmarkAll();
}

void CSightMarker::SightUpdate() {
  const LONG base = m_ucLevel != 0 ? g_pCASight->GetSecondRange(m_pEntity) : g_pCASight->GetSightRange(m_pEntity);
  const CSightPart* part = CASight::GetSightPart(m_pEntity);
  const LONG bonus = part != nullptr ? XxxFloatToIntDown(part->m_fRangeBonus) : 0;
  const LONG range = std::clamp<LONG>(base + bonus, 0, kSightMaxRange);
  CWorldAttribute* world = GetEntityWorld(m_pEntity);
  if (m_ucLevel != 0 && world != nullptr) world = AWorld::NextLevelOfOtherKind(world);
  const SSightLayers layers = world != nullptr ? GetSightLayers(world) : SSightLayers();
  // Marking again from the cell of the last marking, the last marks stay
  // until the new ones are known (kept aside here), and only the cells
  // whose marks change are written; otherwise they are withdrawn first.
  const bool inPlace = CanRemarkInPlace(world, layers, range);
  LONG fastBefore[kSightOctantCount] = {};
  DWORD seenBefore[kSightOctantCount][kSightOctantWords] = {};
  if (inPlace) {
    CSightCellSet& own = *m_Sets.front();
    for (int k = 0; k < kSightOctantCount; ++k) {
      fastBefore[k] = m_alFastRange[k];
      std::copy_n(own.aSeen.Data(k), own.aSeen.Size(k), seenBefore[k]);
    }
    own.Clear();
  } else {
    SightUnmarkAll();
  }
  const LONG previous = m_lRange;
  m_lRange = range;
  if (world == nullptr || !layers.IsValid()) return;
  if (m_lRange != previous || m_Sets.empty() || !(m_Sets.front()->layers == layers)) {
    m_Sets.clear();
    m_Sets.push_back(std::make_unique<CSightCellSet>(layers, m_lRange));
  }
  m_pWorld = world;
  m_Layers = layers;
  m_ucNoHeightTest = ComputeNoHeightTest() ? 1 : 0;
  SightFindVisibleCells();
  if (inPlace) SightRemarkOwnCells(fastBefore, seenBefore);
  SightMarkFoundCells(!inPlace);
  // Carried levels this update did not reach go.
  for (std::size_t i = m_Sets.size(); i-- > 1;)
    if (m_Sets[i]->empty != 0) m_Sets.erase(m_Sets.begin() + static_cast<std::ptrdiff_t>(i));
  if (m_ucOverflow != 0) SightUnmarkAll();
}

CSightCellSet* CSightMarker::FindOrAddSet(const SSightLayers& layers) {
  for (const std::unique_ptr<CSightCellSet>& set : m_Sets)
    if (set->layers == layers) return set.get();
  m_Sets.push_back(std::make_unique<CSightCellSet>(layers, m_lRange));
  return m_Sets.back().get();
}

bool CSightMarker::SightHeightTest(LONG x, LONG y, float lower, float higher) const {
  if (m_Layers.TerrainHeight(x, y) > higher) return false;
  CWorldAttribute* world = m_Layers.pWorld;
  if (world == nullptr) return true;
  return SightChainClear(world->GetChainHead(x, y), lower, higher);
}

bool CSightMarker::SightChainClear(SCellNode* head, float lower, float higher) const {
  for (SCellNode* node = head; node != nullptr; node = node->pNext)
    if (node->pEntity != nullptr && SightBlocksRay(node->pEntity, m_pEntity, lower, higher)) return false;
  return true;
}

// The last cell of a path is the target cell itself: its terrain is tested
// like every other cell's, but what stands in it does not hide it (an enemy
// unit would otherwise hide the very cell it stands in, and could never be
// seen by a seer on the ground); it still hides the cells behind it.
// The ray's heights across path cell o are eye + o m and eye + (o + 1) m,
// each worked out from o: a walk that starts further out (a cached start)
// meets the same heights in the cells it tests as a walk from the eye, so
// that skipping cells known to be clear never hides more.
bool CSightMarker::SightRayTest(const Vec3& target, const RangeLine& entry, const SSightOctant& octant, LONG start) {
  const LONG n = entry.n;
  if (n <= 0) return true;
  float m = (target.z - m_vEye.z) / static_cast<float>(n);
  if (m < 0.0f) m = m * 0.8f;
  const float eye = m_vEye.z;
  LONG o = std::max<LONG>(start - 1, 1);
  // Through the window when this marking filled it and the whole path
  // lies in it: the same cells, heights and chains in the same order.
  SSightWindow& window = SightWindow();
  const std::ptrdiff_t index = &entry - octant.pEntries;
  if (window.pMarker == this && window.range >= 0 && octant.pPathStart != nullptr && index >= 0 &&
      index < octant.iTotal && octant.pPathReach[index] <= window.range) {
    const LONG* path = octant.pPathOffsets + octant.pPathStart[index];
    for (; o < n; ++o) {
      const float h = eye + static_cast<float>(o) * m;
      const float next = eye + static_cast<float>(o + 1) * m;
      const float lower = std::min(h, next);
      const float higher = std::max(h, next);
      const SSightWindowCell& cell = window.At(path[o]);
      if (cell.fHeight > higher) return false;
      if (o == n - 1) break;
      if (cell.ucManyBlockers != 0) {
        if (!SightChainClear(cell.pHead, lower, higher)) return false;
      } else if (cell.fBlockTop > lower && cell.fBlockBottom < higher) {
        return false;
      }
    }
    return true;
  }
  for (; o < n; ++o) {
    const float h = eye + static_cast<float>(o) * m;
    const float next = eye + static_cast<float>(o + 1) * m;
    const float lower = std::min(h, next);
    const float higher = std::max(h, next);
    const RangeLine* cell = SightPathCell(octant, entry, o);
    m_sTestX = static_cast<SHORT>(m_sEyeX + cell->dx);
    m_sTestY = static_cast<SHORT>(m_sEyeY + cell->dy);
    if (!m_Layers.IsInside(m_sTestX, m_sTestY)) continue;
    if (o == n - 1) {
      if (m_Layers.TerrainHeight(m_sTestX, m_sTestY) > higher) return false;
    } else if (!SightHeightTest(m_sTestX, m_sTestY, lower, higher)) {
      return false;
    }
  }
  return true;
}

void CSightMarker::MarkCarriedLevels(int octant, LONG index, LONG x, LONG y, const RangeLine& entry, LONG start,
                                     bool* stillVisible, LONG* lastIndex, float* lastHeight) {
  CWorldAttribute* world = m_Layers.pWorld;
  if (world == nullptr) return;
  const SSightOctant& table = GetSightOctants()[octant];
  for (SCellNode* node = world->GetChainHead(x, y); node != nullptr; node = node->pNext) {
    SEntity* carrier = node->pEntity;
    if (carrier == nullptr || carrier == m_pEntity || !carrier->IsShelterWorld()) continue;
    const SSightLayers carried = GetEntitySightLayers(carrier);
    if (!carried.IsValid() || carried == m_Layers) continue;
    // The carrier's centre cell stands for the carried level's centre; the
    // shift is kept in the level's set so that unmarking finds the cells
    // that were marked.
    CSightCellSet* set = FindOrAddSet(carried);
    set->eidCarrier = carrier->Id;
    if (set->empty != 0) {
      set->shiftX = carried.Width() / 2 - SightCellOf(carrier->fpCenterPos.x);
      set->shiftY = carried.Height() / 2 - SightCellOf(carrier->fpCenterPos.y);
    }
    const LONG px = x + set->shiftX;
    const LONG py = y + set->shiftY;
    if (!carried.IsInside(px, py)) continue;
    const float height = carried.TerrainHeight(px, py);
    if (*stillVisible) {
      *stillVisible = false;
      *lastIndex = index - 1;
      *lastHeight = height;
    }
    const Vec3 target{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, height};
    if (m_ucNoHeightTest != 0 || SightRayTest(target, entry, table, start)) set->Set(set->aSeen, octant, index);
    if (m_ucDetector != 0) set->Set(set->aDetected, octant, index);
  }
}

void CSightMarker::SightFindVisibleCells() {
  m_ucOverflow = 0;
  m_Views.Reset();
  std::fill(std::begin(m_alFastRange), std::end(m_alFastRange), 0);
  std::fill(std::begin(m_alSlowStart), std::end(m_alSlowStart), 0);
  const CSightPart* part = CASight::GetSightPart(m_pEntity);
  m_ucDetector = part != nullptr && (part->m_Flags.dwBits & kSightFlagDetector) != 0 ? 1 : 0;
  const SSightOctant* octants = GetSightOctants();
  if (octants == nullptr) return;
  const LONG eyeX = SightCellOf(m_pEntity->fpCenterPos.x);
  const LONG eyeY = SightCellOf(m_pEntity->fpCenterPos.y);
  if (!m_Layers.IsInside(eyeX, eyeY)) return;
  m_sEyeX = static_cast<SHORT>(eyeX);
  m_sEyeY = static_cast<SHORT>(eyeY);
  const float eyeHeight = part != nullptr ? part->m_fHeightFactor : 1.5f;
  m_vEye = {m_pEntity->fpCenterPos.x / 2.0f, m_pEntity->fpCenterPos.y / 2.0f, m_pEntity->fpCenterPos.z + eyeHeight};
  DWORD* cacheWord = m_Layers.pGrid->GetSightCacheWord(eyeX, eyeY);
  const DWORD cache = cacheWord != nullptr ? *cacheWord : 0;
  const LONG range = m_lRange;
  CSightCellSet* own = m_Sets.front().get();
  // The window lives for this walk alone (a marker without height tests
  // reads each cell once and needs none).
  SSightWindow& window = SightWindow();
  struct SSightWindowScope {
    SSightWindow& w;
    ~SSightWindowScope() {
      w.range = -1;
      w.pMarker = nullptr;
    }
  } windowScope{window};
  if (m_ucNoHeightTest == 0) SightOpenWindow(window, this, m_pEntity, m_Layers, eyeX, eyeY, range);
  for (int k = 0; k < kSightOctantCount; ++k) {
    const SSightOctant& table = octants[k];
    LONG u = static_cast<LONG>((cache >> (4 * k)) & 0xF);
    if (u != 0) u += 3;
    if (range < u || m_ucNoHeightTest != 0) u = range;
    LONG i = 0;
    if (u > 0) {
      m_alFastRange[k] = u;
      if (u != range) i = table.aiCount[u];
    }
    if (u != 0 && u == range) continue;
    m_alSlowStart[k] = i;
    bool stillVisible = true;
    LONG lastIndex = i;
    float lastHeight = -9999.0f;
    // The own set was made for this range: its bits hold every entry.
    DWORD* const seenBits =
        own->aSeen.Size(k) * 32 >= static_cast<std::size_t>(table.aiCount[range]) ? own->aSeen.Data(k) : nullptr;
    for (LONG index = i; index < table.aiCount[range]; ++index) {
      const RangeLine& entry = table.pEntries[index];
      const LONG x = eyeX + entry.dx;
      const LONG y = eyeY + entry.dy;
      if (!m_Layers.IsInside(x, y)) {
        if (stillVisible) {
          lastIndex = index - 1;
          stillVisible = false;
        }
        continue;
      }
      // One walk over the cell's entities: the first building of another
      // owner raises the target, and a carrier of a level is noted.
      // (The window has both answers when the marking filled it.)
      Vec3 target{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f, 0.0f};
      bool raised = false;
      bool carrierHere = false;
      if (const SSightWindowCell* windowCell = window.Find(x, y)) {
        target.z = windowCell->fHeight;
        if (windowCell->ucRaises != 0) target.z += kSightTallHeight;
        carrierHere = windowCell->ucCarrier != 0;
      } else {
        target.z = m_Layers.TerrainHeight(x, y);
        if (m_Layers.pWorld != nullptr)
          for (SCellNode* node = m_Layers.pWorld->GetChainHead(x, y); node != nullptr; node = node->pNext) {
            const SEntity* standing = node->pEntity;
            if (standing == nullptr) continue;
            if (!raised && SightRaisesTarget(standing, m_pEntity)) {
              target.z += kSightTallHeight;
              raised = true;
            }
            if (standing != m_pEntity && standing->IsShelterWorld()) carrierHere = true;
          }
      }
      const bool visible = m_ucNoHeightTest != 0 || SightRayTest(target, entry, table, u);
      if (visible && seenBits != nullptr) {
        seenBits[static_cast<DWORD>(index) / 32] |= 1u << (static_cast<DWORD>(index) % 32);
        own->empty = 0;
      } else if (visible) {
        own->Set(own->aSeen, k, index);
      } else if (stillVisible) {
        stillVisible = false;
        lastIndex = index - 1;
        lastHeight = target.z;
      }
      if (m_ucDetector != 0) own->Set(own->aDetected, k, index);
      if (carrierHere) MarkCarriedLevels(k, index, x, y, entry, u, &stillVisible, &lastIndex, &lastHeight);
    }
    // The cache: how far from this cell everything was seen.
    if (m_pEntity->ucLayer != 0 || m_ucNoHeightTest != 0 || cacheWord == nullptr || !(m_vEye.z > lastHeight))
      continue;
    if (stillVisible) lastIndex = table.aiCount[range] - 1;
    if (lastIndex < 0) continue;
    const LONG d = XxxFloatToIntDown(table.pEntries[lastIndex].fDistance);
    const LONG known = u != 0 ? u : 3;
    if (known < d) {
      const DWORD nibble = static_cast<DWORD>(std::min<LONG>(d, 18) - 3);
      *cacheWord = (*cacheWord & ~(0xFu << (4 * k))) | (nibble << (4 * k));
    }
  }
}

CLocalFogGrid* StartLocalFogGrid(CMap* map, const CMapGrid* grid, int player) {
  if (map == nullptr) return nullptr;
  CLocalFogGrid* fog = CreateLocalFogGrid(map, map->m_iWidth, map->m_iHeight);
  const CPlayerVisibilityLayer* view = grid != nullptr ? grid->GetOwnPlayerView(player) : nullptr;
  if (view == nullptr) return fog;
  for (DWORD y = 0; y < view->m_dwHeight; ++y)
    for (DWORD x = 0; x < view->m_dwWidth; ++x)
      if (view->GetCell(x, y)->ucLitCount != 0) fog->Reveal(static_cast<LONG>(x), static_cast<LONG>(y));
  return fog;
}

void StopLocalFogGrid() { ReleaseLocalFogGrid(); }
