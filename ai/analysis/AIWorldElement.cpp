/*
 * Keeps one world's power grids as integer sums and answers threat queries from them. AddUnitPower
 * copies a unit's wanted values to its applied ones and adds them; RemoveUnitPower subtracts that
 * same applied copy, so the sums return exactly. Both go through ApplyPower, which changes the
 * cells and the block counters together. Blocks marked dirty wait in a list until
 * ProcessDirtyBlocks rescans them and passes the visible units with power to the power part. Apart
 * from this, CPowersInRange lists nodes per block and caches a danger value from them for one
 * think.
 */
#include "ai/analysis/AIWorldElement.h"

#include <algorithm>

#include "ai/analysis/AIPowerPart.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/entities/AIWorldUnitElement.h"
#include "ai/objects/AIPartCast.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "core/objects/Crc32.h"
#include "core/system/FloatRounding.h"
#include "files/DebugGfxElement.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityVisibility.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/RangeVector.h"
#include "world/shapes/ShapeIterator.h"
#include "world/worldgrid/OnWorld.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

// The danger of a military block by its distance from the position.
constexpr float kAIDangerNear = 20.0f;
// Also the distance a node without a block reports; since the test in DangerAt is strict, such a
// node adds nothing.
constexpr float kAIDangerFar = 40.0f;
constexpr float kAIDangerNearFactor = 60.0f;
constexpr float kAIDangerFarFactor = 10.0f;
// Reached at a force power of 14, as 0.5 * 14 + 1 = 8; stronger blocks add no more than that.
constexpr float kAIDangerMaxFactor = 8.0f;

// The debug display's markers.
constexpr DWORD kAIBlockColour = 0xff00ff00u;
constexpr DWORD kAIReachColour = 0xff0000ffu;
constexpr DWORD kAIZoneColour = 0xffff0000u;

CWorldAttribute* WorldDataOf(const SEntity* entity) {
  return entity != nullptr ? static_cast<CWorldAttribute*>(entity->apData[ED_WORLD]) : nullptr;
}

// Needs low <= high. ApplyPower passes the grid size less one as high, so it returns early on an
// empty grid.
LONG Clamp(LONG value, LONG low, LONG high) { return value < low ? low : value > high ? high : value; }

}  // namespace

// A weight of 1.5 becomes 1536 counts. Rounding happens once, here; after that the grid works on
// integers alone.
LONGLONG AIPowerCount(float weight) { return static_cast<LONGLONG>(XxxFloatToInt(weight * static_cast<float>(kAIPowerScale))); }

// A float holds 24 significant bits, so counts above 16777216 (a power of 16384) may lose their
// lowest bits. This touches only the value read, not the stored sum.
float AIPowerValue(LONGLONG count) { return static_cast<float>(count) / static_cast<float>(kAIPowerScale); }

bool SAIUnitPower::operator==(const SAIUnitPower& other) const {
  return sX == other.sX && sY == other.sY && eidWorld.kind == other.eidWorld.kind &&
         eidWorld.wId == other.eidWorld.wId && eidWorld.uqId == other.eidWorld.uqId && ucShape == other.ucShape &&
         lInner == other.lInner && lOuter == other.lOuter && Weights == other.Weights;
}

// ---- Powers in range.

CAIE_World::CPowersInRange::CNode::~CNode() { Unlist(); }

DWORD CAIE_World::CPowersInRange::CNode::CopyTo(void* destination) const { return 0; }

float CAIE_World::CPowersInRange::CNode::GetDistanceFrom(const MapPos& pos) const {
  return m_pBlock != nullptr ? m_pBlock->xmGetCenterDistFromPos(pos) : kAIDangerFar;
}

// The node remembers the chain it is in, so it can leave without knowing its block, and a second
// call does nothing. The destructor calls this so that no entry keeps a link to a dead node.
void CAIE_World::CPowersInRange::CNode::Unlist() {
  if (m_pChain == nullptr) return;
  m_pChain->Remove(this);
  m_pChain = nullptr;
}

void CAIE_World::CPowersInRange::Init(LONG width, LONG height) {
  m_lWidth = std::max<LONG>(width, 0);
  m_lHeight = std::max<LONG>(height, 0);
  // Replaces all entries. Listed nodes hold pointers to the chains inside them, so this must not
  // run while a node is listed.
  m_Entries = std::vector<SEntry>(static_cast<std::size_t>(m_lWidth) * static_cast<std::size_t>(m_lHeight));
}

CAIE_World::CPowersInRange::SEntry* CAIE_World::CPowersInRange::EntryAt(LONG blockX, LONG blockY) {
  if (blockX < 0 || blockY < 0 || blockX >= m_lWidth || blockY >= m_lHeight) return nullptr;
  // Row by row: in a grid 10 blocks wide, block (3, 2) is entry 23.
  return &m_Entries[static_cast<std::size_t>(blockY) * static_cast<std::size_t>(m_lWidth) + static_cast<std::size_t>(blockX)];
}

CAIE_World::CPowersInRange::SEntry* CAIE_World::CPowersInRange::NodesAt(const MapPos& pos) {
  const CellPos cell = pos.GetCell();
  // Negative cells lie outside: no rounding toward zero into block 0.
  if (cell.x < 0 || cell.y < 0) return nullptr;
  return EntryAt(cell.x / kAIPowerBlockCells, cell.y / kAIPowerBlockCells);
}

void CAIE_World::CPowersInRange::AddNode(LONG blockX, LONG blockY, CNode* node) {
  SEntry* entry = EntryAt(blockX, blockY);
  if (node == nullptr || entry == nullptr) return;
  // Comes after the checks, so a block outside the grid leaves the node listed where it was. It
  // must also come before m_pChain is overwritten, since Unlist needs the old chain.
  node->Unlist();
  entry->Nodes.AddTail(node);
  node->m_pChain = &entry->Nodes;
}

const CAIE_World::CPowersInRange::SDanger* CAIE_World::CPowersInRange::DangerAt(const MapPos& pos,
                                                                              const CAIPlayer* player) {
  SEntry* entry = NodesAt(pos);
  if (entry == nullptr) return nullptr;
  const DWORD stamp = player != nullptr ? player->GetThinkCount() : 0;
  // The cached value serves the whole block: distances are those from the first position asked
  // about in this think, and a node listed later in the same think counts from the next one.
  if (entry->Danger.dwStamp == stamp) return &entry->Danger;
  entry->Danger.dwStamp = stamp;
  entry->Danger.fDanger = 0.0f;
  for (_VElement* at = entry->Nodes.head; at != nullptr; at = at->next) {
    const auto* node = static_cast<const CNode*>(at);
    const float distance = node->GetDistanceFrom(pos);
    // Written as a negation so that a distance that is not a number is skipped too.
    if (!(distance < kAIDangerFar)) continue;
    // A force power of 4 gives the factor 3, which adds 180 at distance 10 and 30 at distance 30.
    // A node with no force power still has the factor 1 and adds 60 or 10.
    const float factor = std::min(0.5f * node->GetForcePower() + 1.0f, kAIDangerMaxFactor);
    entry->Danger.fDanger += distance < kAIDangerNear ? factor * kAIDangerNearFactor : factor * kAIDangerFarFactor;
  }
  return &entry->Danger;
}

// ---- The world element.

CAIE_World::CAIE_World(SAIEntity* record, SEntity* entity) {
  m_pRecord = record;
  m_pEntity = entity;
  // The grids count the cells units stand on, two to each of the World
  // data's cells (as a footprint's bounds on the map are): a power cell of
  // 2 x 2 of them covers one World data cell.
  const CWorldAttribute* world = WorldDataOf(entity);
  // World data 128 cells wide gives 256 map cells, and so 128 power cells and 32 blocks.
  const LONG width = world != nullptr ? 2 * world->GetWidth() : 0;
  const LONG height = world != nullptr ? 2 * world->GetHeight() : 0;
  m_lWidth = std::max<LONG>(width / kAIPowerCellCells, 0);
  m_lHeight = std::max<LONG>(height / kAIPowerCellCells, 0);
  m_lBlockWidth = std::max<LONG>(width / kAIPowerBlockCells, 0);
  m_lBlockHeight = std::max<LONG>(height / kAIPowerBlockCells, 0);
  m_Cells.assign(static_cast<std::size_t>(m_lWidth) * static_cast<std::size_t>(m_lHeight), SCell{0, 0, 0, 0});
  m_BlockCounts.assign(static_cast<std::size_t>(m_lBlockWidth) * static_cast<std::size_t>(m_lBlockHeight), 0);
  // Sized and ordered like the block counters, so one index finds a block in both.
  m_Blocks.resize(m_BlockCounts.size());
  for (LONG y = 0; y < m_lBlockHeight; ++y)
    for (LONG x = 0; x < m_lBlockWidth; ++x)
      m_Blocks[static_cast<std::size_t>(y * m_lBlockWidth + x)] = SDirtyBlock{x, y, 0};
  m_PowersInRange.Init(m_lBlockWidth, m_lBlockHeight);
  if (CAIP_Power* power = AIGetPowerPart(GetAIPlayer())) power->AddElement(this);
}

CAIE_World::~CAIE_World() {
  while (m_Registered.head != nullptr) {
    // The head is read anew on each pass because removal changes the list. Removal also clears the
    // unit's chain pointer and registered flag, so a unit that outlives this element does not
    // point back into it.
    auto* link = static_cast<CAIElementLink*>(m_Registered.head);
    auto* unit = static_cast<CAIE_WorldUnit*>(link->m_pElement);
    const std::size_t before = static_cast<std::size_t>(m_Registered.count);
    RemoveUnitPower(unit);
    // A link that would not leave must not hold the walk.
    if (static_cast<std::size_t>(m_Registered.count) == before) m_Registered.Remove(link);
  }
  if (m_pPart != nullptr) m_pPart->RemoveElement(this);
}

// Adding and subtracting the same copy must visit the same cells, or power would be left behind.
// The walk therefore depends only on the copy, the shape table and the grid size.
void CAIE_World::ApplyPower(const SAIUnitPower& power, int sign) {
  if (m_lWidth <= 0 || m_lHeight <= 0) return;
  // The centre is clipped to the grid: a copy read from a save is never
  // trusted as an index.
  const LONG x = Clamp(power.sX, 0, m_lWidth - 1);
  const LONG y = Clamp(power.sY, 0, m_lHeight - 1);
  // The cells of the shape table in its order, as the shape iterator walks
  // them, those outside the grid skipped.
  const CGridShape* shape = FindGridShape(power.ucShape);
  const RangeVector* vector = shape != nullptr ? shape->pRangeVector : nullptr;
  if (vector == nullptr) return;
  // Bounded by the grid's own maximum and by the table's range, so that the index into aiCount
  // stays within what the table covers.
  const LONG range = std::min<LONG>(Clamp(power.lOuter, 0, kAIPowerMaxRange), vector->iRange);
  const LONG end = vector->aiCount[range];
  const float inner = static_cast<float>(power.lInner);
  const LONGLONG ground = sign * power.Weights.llGround;
  const LONGLONG air = sign * power.Weights.llAir;
  const auto width = static_cast<unsigned long>(m_lWidth);
  const auto height = static_cast<unsigned long>(m_lHeight);
  SCell* cells = m_Cells.data();
  DWORD* counts = m_BlockCounts.data();
  const RangeCell* cell = vector->pRangeCells;
  for (LONG i = 0; i < end; ++i, ++cell) {
    // The unsigned cast turns a negative coordinate into a huge one, so a single comparison
    // rejects both sides. With x = 1 and dx = -3 the result is far above any width.
    const auto cx = static_cast<unsigned long>(x + cell->dx);
    const auto cy = static_cast<unsigned long>(y + cell->dy);
    if (cx >= width || cy >= height) continue;
    SCell& at = cells[cy * width + cx];
    // A cell gets either reach or zone power from one unit, never both. With an inner range of 5,
    // a cell at distance 4.9 counts as reach and one at exactly 5 as zone; with 0, even the centre
    // is zone.
    if (inner > cell->fDistance) {
      at.llReachGround += ground;
      at.llReachAir += air;
    } else {
      at.llZoneGround += ground;
      at.llZoneAir += air;
    }
    // Power cell (9, 5) belongs to block (2, 1). The counter rises by one for each unit and cell,
    // so two units over the same cell add 2, and it is back at 0 once both are taken out.
    DWORD& count = counts[(cy / kAIPowerCellsPerBlock) * static_cast<unsigned long>(m_lBlockWidth) + cx / kAIPowerCellsPerBlock];
    count = static_cast<DWORD>(count + sign);
  }
}

void CAIE_World::AddUnitPower(CAIE_WorldUnit* unit) {
  if (unit == nullptr) return;
  if (unit->m_bRegistered != 0) {
    // The old power may lie on another world's grid, so it is taken out of the world named in the
    // applied copy, not the wanted one.
    CAIE_World* applied = AIGetWorldElementOfMap(GetAIPlayer(), unit->m_Applied.eidWorld);
    // If the map no longer leads to an element but the link is still in this list, the power lies
    // on this grid.
    if (applied == nullptr && unit->m_GridLink.m_pChain == &m_Registered) applied = this;
    if (applied != nullptr) {
      applied->RemoveUnitPower(unit);
    } else {
      // The world it was applied on has gone with its grid.
      if (unit->m_GridLink.m_pChain != nullptr) unit->m_GridLink.m_pChain->Remove(&unit->m_GridLink);
      unit->m_GridLink.m_pChain = nullptr;
      unit->m_bRegistered = 0;
    }
  }
  unit->m_GridLink.m_pElement = unit;
  m_Registered.AddTail(&unit->m_GridLink);
  unit->m_GridLink.m_pChain = &m_Registered;
  unit->m_bRegistered = 1;
  // Must follow the removal above, which subtracts the old applied values. From here on, changes
  // to m_Wanted have no effect on the grid until the unit is added again.
  unit->m_Applied = unit->m_Wanted;
  // A unit without weight stays registered but touches no cell. RemoveUnitPower makes the same
  // test, so the block counters stay balanced.
  if (unit->m_Applied.Weights.IsZero()) return;
  ApplyPower(unit->m_Applied, 1);
}

void CAIE_World::RemoveUnitPower(CAIE_WorldUnit* unit) {
  // Only the element whose list holds the link may subtract the power; a call on another world's
  // element changes nothing.
  if (unit == nullptr || unit->m_bRegistered == 0 || unit->m_GridLink.m_pChain != &m_Registered) return;
  m_Registered.Remove(&unit->m_GridLink);
  unit->m_GridLink.m_pChain = nullptr;
  unit->m_bRegistered = 0;
  if (unit->m_Applied.Weights.IsZero()) return;
  ApplyPower(unit->m_Applied, -1);
}

const CAIE_World::SCell* CAIE_World::CellAt(LONG x, LONG y) const {
  if (x < 0 || y < 0 || x >= m_lWidth || y >= m_lHeight) return nullptr;
  return &m_Cells[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_lWidth) + static_cast<std::size_t>(x)];
}

DWORD CAIE_World::BlockCountAt(LONG x, LONG y) const {
  // A block outside the grid answers 0, the same as one without power.
  if (x < 0 || y < 0 || x >= m_lBlockWidth || y >= m_lBlockHeight) return 0;
  return m_BlockCounts[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_lBlockWidth) + static_cast<std::size_t>(x)];
}

namespace {

// Whether the cell's power of the kind is above the limit (another kind:
// never).
bool AIAboveLimit(const CAIE_World::SCell& cell, BYTE kind, bool alsoZone, float limit) {
  // The comparison is strict: power equal to the limit still passes, and with a limit of 0 any
  // positive power is too much.
  if (kind == kAIPowerGround)
    return limit < AIPowerValue(cell.llReachGround) || (alsoZone && limit < AIPowerValue(cell.llZoneGround));
  if (kind == kAIPowerAir)
    return limit < AIPowerValue(cell.llReachAir) || (alsoZone && limit < AIPowerValue(cell.llZoneAir));
  return false;
}

}  // namespace

bool CAIE_World::IsAreaBelowPower(float* lastDistance, const CellPos& cell, SHORT layer, LONG radius, BYTE kind,
                                  bool alsoZone, float limit) const {
  // Set first, so the caller reads 0 when the grid is empty or no cell is visited.
  if (lastDistance != nullptr) *lastDistance = 0.0f;
  if (m_lWidth <= 0 || m_lHeight <= 0) return true;
  // The walk is clipped to the grid, which is why the result of CellAt is used below without a
  // null test.
  const LONG clip[4] = {0, 0, m_lWidth, m_lHeight};
  CShapeIterator cells;
  // Position and radius come in map cells and are halved: a radius of 10 walks 5 power cells. The
  // cap of 30 power cells means that radii above 61 search no further.
  cells.Init(nullptr, static_cast<SHORT>(cell.x / kAIPowerCellCells), static_cast<SHORT>(cell.y / kAIPowerCellCells),
             layer, FindGridShape(kAIPowerShape), Clamp(radius / kAIPowerCellCells, 0, kAIPowerMaxRange), clip);
  CellPos at;
  while (cells.Next(&at)) {
    // Written before the test, so on a false result it holds the distance of the cell that failed.
    // Doubling turns power cells back into map cells: 3.0 becomes 6.0.
    if (lastDistance != nullptr) *lastDistance = 2.0f * cells.fDistance;
    if (AIAboveLimit(*CellAt(at.x, at.y), kind, alsoZone, limit)) return false;
  }
  return true;
}

bool CAIE_World::IsCellBelowPower(const CellPos& cell, BYTE kind, bool alsoZone, float limit) const {
  // Needed because integer division rounds toward zero: -1 / 2 is 0, and a cell outside would read
  // the edge of the grid.
  if (cell.x < 0 || cell.y < 0) return true;
  const SCell* at = CellAt(cell.x / kAIPowerCellCells, cell.y / kAIPowerCellCells);
  return at == nullptr || !AIAboveLimit(*at, kind, alsoZone, limit);
}

// Position and range are in power cells here, unlike the map cells of IsAreaBelowPower. Zone power
// is left out, and the two maxima may come from different cells.
void CAIE_World::GetMaxPower(SHORT x, SHORT y, LONG range, float* ground, float* air) const {
  LONGLONG maxGround = 0;
  LONGLONG maxAir = 0;
  if (m_lWidth > 0 && m_lHeight > 0) {
    const LONG clip[4] = {0, 0, m_lWidth, m_lHeight};
    CShapeIterator cells;
    cells.Init(nullptr, x, y, 0, FindGridShape(kAIPowerShape), Clamp(range, 0, kAIPowerMaxRange), clip);
    CellPos at;
    while (cells.Next(&at)) {
      const SCell& cell = *CellAt(at.x, at.y);
      maxGround = std::max(maxGround, cell.llReachGround);
      maxAir = std::max(maxAir, cell.llReachAir);
    }
  }
  // Converted only after the walk, so the comparisons are made on exact counts. Without a grid
  // both results are 0.
  if (ground != nullptr) *ground = AIPowerValue(maxGround);
  if (air != nullptr) *air = AIPowerValue(maxAir);
}

void CAIE_World::MarkBlockDirty(LONG blockX, LONG blockY) {
  if (blockX < 0 || blockY < 0 || blockX >= m_lBlockWidth || blockY >= m_lBlockHeight) return;
  const DWORD index = static_cast<DWORD>(blockY * m_lBlockWidth + blockX);
  SDirtyBlock& block = m_Blocks[index];
  // The flag keeps a block from being listed twice, however often it is marked before the next
  // processing.
  if (block.bPending != 0) return;
  block.bPending = 1;
  m_Pending.push_back(index);
}

void CAIE_World::ProcessDirtyBlocks() {
  // A rescan marks nothing: the list is the one of before the walk.
  for (std::size_t i = 0; i < m_Pending.size(); ++i) {
    SDirtyBlock& block = m_Blocks[m_Pending[i]];
    RescanBlock(block);
    // Cleared only after the rescan, so marking this block while it is being scanned would add
    // nothing to the list.
    block.bPending = 0;
  }
  m_Pending.clear();
}

void CAIE_World::RescanBlock(SDirtyBlock& block) {
  CAIPlayer* player = GetAIPlayer();
  CAIP_Power* power = AIGetPowerPart(player);
  CWorldAttribute* world = WorldDataOf(m_pEntity);
  if (player == nullptr || power == nullptr || world == nullptr) return;
  // Block (2, 1) covers the map cells from (16, 8) up to (24, 16).
  const LONG x0 = block.lX * kAIPowerBlockCells;
  const LONG y0 = block.lY * kAIPowerBlockCells;
  CShapeQuery* query = CShapeQuery::Begin(world, x0, y0, x0 + kAIPowerBlockCells, y0 + kAIPowerBlockCells, "CAIE_World", 0);
  if (query == nullptr) return;
  while (SEntity* entity = query->Next()) {
    SAIEntity* record = player->GetEntityRecord(entity);
    // The record must be current and belong to this very entity; otherwise its elements could
    // describe another one.
    if (record == nullptr || record->pEntity != entity || !record->IsCurrent()) continue;
    const CAIE* mover = record->apElements[eAIElementMover];
    CAIE_WorldUnit* unit = AIWorldUnitOf(record);
    if (mover == nullptr || unit == nullptr) continue;
    float ground = 0;
    float air = 0;
    GetPowerWeights(mover, &ground, &air);
    if (ground == 0.0f && air == 0.0f) continue;
    // Units the player cannot see are passed over, so a rescan brings no hidden unit to the power
    // part. It takes no power out either; it only asks for tracking.
    if (!IsEntityVisibleToPlayer(entity, player->GetSlot())) continue;
    power->TrackPower(unit);
  }
}

void CAIE_World::ShowEMPBlocks(CDebugGfxElement& element, bool showGround, bool showAir) const {
  // Markers stand at the centres, at 16 units to a block and 4 to a power cell: block (1, 0) is
  // drawn at (24, 8), cell (3, 0) at (14, 2).
  for (LONG y = 0; y < m_lBlockHeight; ++y)
    for (LONG x = 0; x < m_lBlockWidth; ++x)
      if (BlockCountAt(x, y) != 0)
        element.AddShape(this, static_cast<float>(x * 16 + 8), static_cast<float>(y * 16 + 8), 0.0f, 4.0f, kAIBlockColour);
  for (LONG y = 0; y < m_lHeight; ++y) {
    for (LONG x = 0; x < m_lWidth; ++x) {
      const SCell& cell = *CellAt(x, y);
      const float at[2] = {static_cast<float>(x * 4 + 2), static_cast<float>(y * 4 + 2)};
      if ((showAir && cell.llReachAir != 0) || (showGround && cell.llReachGround != 0))
        element.AddShape(this, at[0], at[1], 0.0f, 1.0f, kAIReachColour);
      if ((showAir && cell.llZoneAir != 0) || (showGround && cell.llZoneGround != 0))
        element.AddShape(this, at[0], at[1], 0.0f, 0.75f, kAIZoneColour);
    }
  }
}

DWORD CAIE_World::GetGridChecksum() const {
  // Field by field, little-endian: the same value on every machine.
  // The buffer is sized once and written through a pointer: the tests
  // take the checksum at every gathering of long runs.
  std::vector<BYTE> bytes(m_Cells.size() * 32 + m_BlockCounts.size() * 4);
  BYTE* at = bytes.data();
  // Writes the lowest byte first: 0x0102 in two bytes becomes 02 01.
  const auto put = [&at](unsigned long long value, int size) {
    for (int i = 0; i < size; ++i) *at++ = static_cast<BYTE>(value >> (8 * i));
  };
  for (const SCell& cell : m_Cells) {
    put(static_cast<unsigned long long>(cell.llReachGround), 8);
    put(static_cast<unsigned long long>(cell.llReachAir), 8);
    put(static_cast<unsigned long long>(cell.llZoneGround), 8);
    put(static_cast<unsigned long long>(cell.llZoneAir), 8);
  }
  for (DWORD count : m_BlockCounts) put(count, 4);
  return XxxCrc32(bytes.data(), bytes.size(), nullptr);
}

CAIE_World* AIGetWorldElementOfMap(const CAIPlayer* player, const EntityId& map) {
  if (player == nullptr) return nullptr;
  SEntity* entity = map.Resolve();
  if (entity == nullptr) return nullptr;
  const SAIEntity* record = player->GetEntityRecord(entity);
  // A record that now stands for another entity is refused, so its world element is not taken for
  // this map's.
  if (record == nullptr || record->pEntity != entity) return nullptr;
  return AIPartCast<CAIE_World>(record->apElements[eAIElementWorld]);
}

CAIE_World* AIGetWorldElement(const CAIPlayer* player, const MapPos& pos) {
  const CWorldAttribute* world = GetMapPosWorld(pos);
  return world != nullptr ? AIGetWorldElementOfMap(player, world->GetMapEntityId()) : nullptr;
}

CAIE_World* GetWorldElement(const SAIEntity* record) {
  if (record == nullptr || record->pEntity == nullptr) return nullptr;
  // Looks in the records of the player that owns this record, so the answer is that player's view
  // of the world.
  return AIGetWorldElement(record->pAIPlayer, record->pEntity->mpPos);
}

CAIE* AICreateWorldElement(CAIPlayer& player, SAIEntity& record, SEntity* entity) {
  return AINew<CAIE_World>(&player, &record, entity);
}
