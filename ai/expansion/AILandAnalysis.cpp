// The land analysis: every map element of the slot-12 player is cleared
// and scanned row by row; a walkable cell without a land seeds a flood of
// the path finder that numbers every cell it reaches and widens the land's
// extent. The other computer players read the slot-12 player's table and
// land maps, never copies of them.
#include "ai/expansion/AILandAnalysis.h"

#include <algorithm>
#include <vector>

#include "ai/analysis/AIPlaceSearch.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/entities/AIShelterElement.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/PathCore.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "gameserver/pathfinder/PathRequest.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"
#include "world/map/MapMarkGrid.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RingIterator.h"

namespace {

// Not owned. AnalyseLands or AIRegisterLandOwner sets it, and AIForgetLandOwner has to clear it
// before that map goes away, since the readers follow it unchecked.
const CAIP_Map* g_pLandOwner = nullptr;
bool g_bLandAnalysisOn = true;

// The cell test of the analysis flood: walkers pass moving units and stop
// at what is placed (the labelling's own).
constexpr BYTE kAnalysisFloodTest = 15;
// The ring around a position that GetLandAt reads.
constexpr int kLandRingCells = 16;

// One map element under analysis. The land pointer leads into the shelter element's own array, so
// numbers written through it are the final result. The origin turns local cells into the
// coordinates of the land's extent.
struct SAnalysisMap {
  EntityId id;
  CMapGrid* grid = nullptr;
  DWORD* land = nullptr;
  LONG width = 0;
  LONG height = 0;
  CellPos origin{};
};

// What the path finder hands back to the visitor through its user pointer. Both cached and record
// point into vectors, so neither vector may grow while a flood runs.
struct SAnalysisFlood {
  std::vector<SAnalysisMap>* maps = nullptr;
  const SAnalysisMap* cached = nullptr;
  SAILand* record = nullptr;
  DWORD number = 0;
};

// Remembers the last match, which saves the search while successive nodes lie on one grid. Null
// means a grid that isn't analysed, and its cells are passed over.
const SAnalysisMap* AnalysisMapOfGrid(SAnalysisFlood& flood, const CMapGrid* grid) {
  if (flood.cached != nullptr && flood.cached->grid == grid) return flood.cached;
  for (const SAnalysisMap& map : *flood.maps)
    if (map.grid == grid) return flood.cached = &map;
  return nullptr;
}

// The extent is stored in unsigned words but compared as signed. A coordinate of -5 is held as
// 0xFFFFFFFB and still has to sort below 3, which an unsigned comparison would get wrong.
void WidenLand(SAILand& land, LONG x, LONG y) {
  const DWORD wx = static_cast<DWORD>(x);
  const DWORD wy = static_cast<DWORD>(y);
  if (static_cast<LONG>(land.adwFar[0]) > x) land.adwFar[0] = wx;
  if (static_cast<LONG>(land.adwFar[1]) > y) land.adwFar[1] = wy;
  if (static_cast<LONG>(land.adwWords[eAILandMaxX]) < x) land.adwWords[eAILandMaxX] = wx;
  if (static_cast<LONG>(land.adwWords[eAILandMaxY]) < y) land.adwWords[eAILandMaxY] = wy;
}

void VisitLandAnalysisCell(SAnalysisFlood& flood, const SAnalysisMap& map, LONG x, LONG y) {
  if (x < 0 || y < 0 || x >= map.width || y >= map.height) return;
  DWORD& word = map.land[static_cast<std::size_t>(map.width) * y + x];
  // The number doubles as the visited mark, so a cell met twice in one flood, or the seed visited
  // again afterwards, is counted once.
  if (word == flood.number) return;
  word = flood.number;
  ++flood.record->dwCellCount;
  WidenLand(*flood.record, x + map.origin.x, y + map.origin.y);
}

void VisitAnalysisCell(void* userData, CPathCore*, CPathNode* node) {
  auto& flood = *static_cast<SAnalysisFlood*>(userData);
  // Nodes of other kinds have no cell in a land map.
  if (node->kind != kNodeCell) return;
  const SAnalysisMap* map = AnalysisMapOfGrid(flood, node->map);
  if (map != nullptr) VisitLandAnalysisCell(flood, *map, node->x, node->y);
}

// The walker the lands are walked with: the race's basic walking type, or
// the first walking class on a single cell.
struct SLandWalker {
  const SEntityType* type = nullptr;
  BYTE moveClass = 0;
  BYTE layer = 0;
  const CGridShape* shape = nullptr;
};

// Each missing piece has a fallback: no unit type gives move class 0, no shape gives grid shape 0,
// and an unknown move class gives layer 0. The shape is therefore settled before the seed tests
// use it.
SLandWalker LandWalkerOf(const CAIPlayer& player) {
  SLandWalker walker;
  walker.type = AIGetBasicUnitType(player);
  if (walker.type != nullptr)
    walker.moveClass = walker.type->MoveShell != nullptr ? walker.type->MoveShell->cMoveType
                                                         : static_cast<BYTE>(walker.type->cTerrainIndex);
  walker.shape = walker.type != nullptr ? GetEntityTypeShape(walker.type) : nullptr;
  if (walker.shape == nullptr) walker.shape = GetGridShape(0);
  const SMoveClass* cls = GetMoveClass(walker.moveClass);
  walker.layer = cls != nullptr ? cls->ucLayer : 0;
  return walker;
}

}  // namespace

// Unpacks the word table into named, signed fields. The radius is the larger half side of the
// extent, not the half diagonal: x from 10 to 31 and y from 4 to 40 give centre (20, 22) and
// radius 18, the larger of 10 and 18.
SAILandRecord AILandRecordOf(const SAILand& land) {
  SAILandRecord record;
  record.dwNumber = land.dwNumber;
  record.dwCellCount = land.dwCellCount;
  record.dwClass = land.adwWords[eAILandClass];
  record.iMinX = static_cast<LONG>(land.adwFar[0]);
  record.iMinY = static_cast<LONG>(land.adwFar[1]);
  record.iMaxX = static_cast<LONG>(land.adwWords[eAILandMaxX]);
  record.iMaxY = static_cast<LONG>(land.adwWords[eAILandMaxY]);
  // A land without cells has no meaningful extent, so centre and radius keep the record's initial
  // values.
  if (land.dwCellCount != 0) {
    record.sCentreX = static_cast<SHORT>((record.iMinX + record.iMaxX) / 2);
    record.sCentreY = static_cast<SHORT>((record.iMinY + record.iMaxY) / 2);
    record.fRadius = static_cast<float>(std::max((record.iMaxX - record.iMinX) / 2, (record.iMaxY - record.iMinY) / 2));
  }
  const DWORD seed = land.adwWords[eAILandSeedCell];
  record.mpSeed.eidMap.wId = static_cast<WORD>(land.adwWords[eAILandSeedMapSlot]);
  record.mpSeed.eidMap.uqId = land.adwWords[eAILandSeedMapUnique];
  // The seed word holds x in its low half and y in its high half: 0x0003000A is x 10, y 3.
  // AnalyseLands packs it the same way.
  record.mpSeed.sp.x = static_cast<SHORT>(seed & 0xFFFFu);
  record.mpSeed.sp.y = static_cast<SHORT>(seed >> 16);
  return record;
}

const CAIP_Map* AILandOwner() { return g_pLandOwner; }

void AIRegisterLandOwner(const CAIP_Map* map) { g_pLandOwner = map; }

void AISetLandAnalysis(bool on) { g_bLandAnalysisOn = on; }
bool AILandAnalysisOn() { return g_bLandAnalysisOn; }

void AIForgetLandOwner(const CAIP_Map* map) {
  // Compares first, so a map that was never the owner, or no longer is, can't unregister the
  // current one.
  if (g_pLandOwner == map) g_pLandOwner = nullptr;
}

// Gives 0 for a null map, for an unknown number and while no land source is available.
DWORD AILandClass(const CAIP_Map* map, DWORD land) {
  const SAILand* record = map != nullptr ? map->GetSharedLand(land) : nullptr;
  return record != nullptr ? record->adwWords[eAILandClass] : 0;
}

void CAIP_Map::AnalyseLands() {
  if (m_pAIPlayer == nullptr) return;
  // Leaving here touches nothing: an earlier table and the registered owner stay in use.
  if (m_pAIPlayer->GetPlayerKind() != kAIPlayerKindMeasures || !g_bLandAnalysisOn) return;
  // The map elements: every map entity whose shelter element has a land map.
  std::vector<SAnalysisMap> maps;
  SAIEntity* records = m_pAIPlayer->GetEntityRecords();
  IWorldAccess* access = GetWorldAccess();
  for (DWORD i = 0; records != nullptr && i < kAIEntityRecordCount; ++i) {
    SAIEntity& record = records[i];
    if (record.pEntity == nullptr) continue;
    const auto* shelter = dynamic_cast<const CAIE_Shelter*>(record.apElements[eAIElementShelter]);
    // Elements without a land map have nowhere to keep numbers and are left out, as are those
    // without a grid further down.
    if (shelter == nullptr || shelter->GetLandMap() == nullptr) continue;
    SAnalysisMap map;
    map.id = record.pEntity->Id;
    map.land = shelter->GetLandMap();
    map.width = shelter->GetWidth();
    map.height = shelter->GetDepth();
    MapPos at;
    at.FromCell(map.id, 0, 0);
    map.grid = at.GetMapGrid();
    if (access != nullptr) map.origin = access->GetCellPos(record.pEntity);
    if (map.grid != nullptr) maps.push_back(map);
  }
  // Record 0 stands for no land; the table starts empty.
  m_Lands.clear();
  // Every map is cleared before the first seed is tried. A flood can cross into another map of the
  // list, and clearing each map at its own turn would wipe the numbers it had left there.
  for (const SAnalysisMap& map : maps)
    std::fill(map.land, map.land + static_cast<std::size_t>(map.width) * map.height, 0u);
  const SLandWalker walker = LandWalkerOf(*m_pAIPlayer);
  for (const SAnalysisMap& map : maps) {
    // This list isn't emptied between runs, so the test keeps a repeated analysis from entering a
    // map twice. MarkLand walks it.
    if (std::none_of(m_LandMapIds.begin(), m_LandMapIds.end(),
                     [&](const EntityId& known) { return known.SameEntity(map.id); }))
      m_LandMapIds.push_back(map.id);
    // The two outer cells of the low sides and three of the high sides are
    // never seeds.
    for (LONG y = 2; y <= map.height - 4; ++y)
      for (LONG x = 2; x <= map.width - 4; ++x) {
        // A numbered cell already belongs to a land, so a flooded area isn't seeded again. With a
        // width of 64 the seeds run from x 2 to 60, and a side shorter than 6 cells gives none.
        if (map.land[static_cast<std::size_t>(map.width) * y + x] != 0) continue;
        const CellPos cell{static_cast<SHORT>(x), static_cast<SHORT>(y), 0};
        // The seed has to hold the walker's whole shape, not just be free itself.
        if (!CanPlaceAt(map.grid, nullptr, cell, walker.shape, walker.layer, 0, kLandPlaceTest, m_pAIPlayer->GetSlot(),
                        walker.type))
          continue;
        // The table is full: later cells keep land 0, which reads as no land.
        if (m_Lands.size() + 1 >= kLandTableSize) break;
        m_Lands.emplace_back();
        // Taken after the append, so the first land is number 1 and entry i of the table holds
        // land i + 1. The reference below stays valid because the next append comes after this
        // flood has ended.
        const DWORD number = static_cast<DWORD>(m_Lands.size());
        SAILand& land = m_Lands.back();
        land.dwNumber = number;
        land.adwWords[eAILandSeedCell] = static_cast<DWORD>(x & 0xFFFF) | (static_cast<DWORD>(y & 0xFFFF) << 16);
        land.adwWords[eAILandSeedMapSlot] = map.id.wId;
        land.adwWords[eAILandSeedMapUnique] = map.id.uqId;
        SAnalysisFlood flood;
        flood.maps = &maps;
        flood.record = &land;
        flood.number = number;
        {
          // The inner block ends the lease with the flood, so no query is held while the scan
          // looks for the next seed.
          CPFQueryLease lease;
          lease.query()->Run(PosOnGrid(map.grid, x, y), walker.moveClass, nullptr, nullptr, nullptr, nullptr,
                             &VisitAnalysisCell, &flood, kAnalysisFloodTest, 0, kNoDistance, kDefaultNodeLimit,
                             nullptr, 0, nullptr, nullptr, 2, 0, nullptr);
        }
        // The seed is the land's whatever the flood made of it.
        VisitLandAnalysisCell(flood, map, x, y);
      }
  }
  // Registered last, once the table and the land maps are complete.
  g_pLandOwner = this;
}

// Picks the map whose lands are read. Null is an ordinary answer, and the readers below turn it
// into land 0, a null record or no marking.
const CAIP_Map* CAIP_Map::GetLandSource() const {
  if (m_pAIPlayer == nullptr) return nullptr;
  // The measuring player reads its own table whatever its think count.
  if (m_pAIPlayer->GetPlayerKind() == kAIPlayerKindMeasures) return this;
  // The other players read the slot-12 player's lands once they have
  // thought (their first think is when they take them over).
  return m_pAIPlayer->GetThinkCount() >= 1 ? g_pLandOwner : nullptr;
}

const SAILand* CAIP_Map::GetSharedLand(DWORD number) const {
  const CAIP_Map* source = GetLandSource();
  return source != nullptr ? source->GetLand(number) : nullptr;
}

// Looks outward from the position and takes the first numbered cell in ring order. A position on
// an unwalkable cell, which has number 0 itself, can thus still get the land beside it. Cells
// beyond the map's edge are skipped, since the ring may reach past it.
DWORD CAIP_Map::GetLandAt(const MapPos& pos) const {
  const CAIP_Map* source = GetLandSource();
  if (source == nullptr || !pos.IsValid()) return 0;
  LONG width = 0;
  LONG depth = 0;
  const DWORD* land = source->LandMapOf(pos, &width, &depth);
  if (land == nullptr) return 0;
  CRingIterator ring;
  ring.Start(pos, kLandRingCells, 0, 1);
  CellPos cell;
  while (ring.Next(&cell)) {
    if (cell.x < 0 || cell.y < 0 || cell.x >= width || cell.y >= depth) continue;
    const DWORD word = land[static_cast<std::size_t>(width) * cell.y + cell.x];
    if (word != 0) return word;
  }
  return 0;
}

DWORD CAIP_Map::GetLandOfEntity(const SAIEntity* record) const {
  if (record == nullptr || record->pEntity == nullptr) return 0;
  const SEntity* entity = record->pEntity;
  const CGridShape* shape = AIRecordFootprintShape(record);
  const CAIP_Map* source = GetLandSource();
  // With a footprint, just the cells under the entity count, and the first numbered one decides.
  // If none has a number the answer is 0, without the wider ring search, which serves entities
  // that have no footprint.
  if (shape != nullptr && shape->pCells != nullptr && shape->iNumCells > 0 && source != nullptr) {
    LONG width = 0;
    LONG depth = 0;
    const DWORD* land = source->LandMapOf(entity->mpPos, &width, &depth);
    for (LONG i = 0; land != nullptr && i < shape->iNumCells; ++i) {
      // Shape cells are offsets from the entity's own cell and can fall off the map, hence the
      // range test before the array is read.
      const LONG x = entity->mpPos.sp.x + shape->pCells[i].x;
      const LONG y = entity->mpPos.sp.y + shape->pCells[i].y;
      if (x < 0 || y < 0 || x >= width || y >= depth) continue;
      const DWORD word = land[static_cast<std::size_t>(width) * y + x];
      if (word != 0) return word;
    }
    return 0;
  }
  return GetLandAt(entity->mpPos);
}

const SAILand* CAIP_Map::GetLandRecordOfEntity(const SAIEntity* record) const {
  return GetSharedLand(GetLandOfEntity(record));
}

void CAIP_Map::MarkLand(DWORD land) const {
  const CAIP_Map* source = GetLandSource();
  if (source == nullptr) return;
  // Goes over all known maps, not just those the land touches, so marks left by an earlier call
  // are overwritten with 0 everywhere else.
  for (const EntityId& id : source->m_LandMapIds) {
    MapPos on;
    on.eidMap = id;
    LONG width = 0;
    LONG depth = 0;
    const DWORD* words = source->LandMapOf(on, &width, &depth);
    BYTE* marks = words != nullptr ? CMapMarkGrid::Get(id, width, depth) : nullptr;
    // A map whose land words or mark grid can't be had is skipped, and the others are still
    // marked.
    if (marks == nullptr) continue;
    const std::size_t cells = static_cast<std::size_t>(width) * depth;
    // Land 0 clears all marks. Without the first test it would match every unnumbered cell and
    // mark those instead.
    for (std::size_t i = 0; i < cells; ++i) marks[i] = land != 0 && words[i] == land ? 1 : 0;
  }
}
