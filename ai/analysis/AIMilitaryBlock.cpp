/*
 * Keeps a group of units as one block whose place, strength and range can be asked for cheaply.
 * Members hang on a chain through a link inside each mover, so a unit sits in one block at a time,
 * and its back pointer must change together with that link. Strength and half range are kept
 * behind timers, and a change of membership makes only the range due again. Grid nodes pass
 * between an in-use list and a free list and are destroyed only with the block. A block that loses
 * its last member through RemoveMember leaves its owning list but is not deleted here.
 */
#include "ai/analysis/AIMilitaryBlock.h"

#include <vector>

#include <algorithm>

#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AIMilitary.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitQueries.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/objects/AIMassObject.h"
#include "ai/objects/AIPartCast.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "world/math/Prefetch.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/shapes/GridShape.h"
#include "world/shapes/ShapeIterator.h"

namespace {

// The Human table's entry whose type the grid's danger weighs blocks
// against.
constexpr DWORD kBlockDangerTypeUniqueId = 75881109;

CAIE* BlockMemberOf(const _VElement* node) { return static_cast<const CAIElementLink*>(node)->m_pElement; }

CAIE_Mover* BlockMoverOf(const _VElement* node) { return static_cast<CAIE_Mover*>(BlockMemberOf(node)); }

// The members in chain order, so that a walk may take members out; each
// member's entity is asked for on the way (the walks after read it).
std::vector<CAIE_Mover*> BlockMembers(const CAILinkChain& members) {
  std::vector<CAIE_Mover*> out;
  out.reserve(static_cast<std::size_t>(members.count));
  for (const _VElement* node = members.head; node != nullptr; node = node->next) {
    CAIE_Mover* unit = BlockMoverOf(node);
    if (unit != nullptr) PrefetchForRead(unit->GetEntity());
    out.push_back(unit);
  }
  return out;
}

// A missing element or entity answers 0, which compares equal to an entity whose Owner is 0.
BYTE BlockOwnerOf(const CAIE* element) {
  const SEntity* entity = element != nullptr ? element->GetEntity() : nullptr;
  return entity != nullptr ? entity->Owner : 0;
}

float BlockCellDistance(const CellPos& a, const CellPos& b) { return xmCellDistance(a, b); }

}  // namespace

// ---- Grid node

float CAIP_MilitaryEB::CGridNode::GetForcePower() const {
  // Reads the kept strength record as it stands, without checking its timer, so the answer is only
  // as fresh as the last GetStrength call on the block.
  const auto* block = static_cast<const CAIP_MilitaryEB*>(m_pBlock);
  if (block == nullptr) return 0;
  return block->m_Strength.GetPower(GetEntityTypeByUniqueId(kBlockDangerTypeUniqueId));
}

// ---- Construction

CAIP_MilitaryEB::CAIP_MilitaryEB(CAIPlayer* player, _VElementChain* list, const char* name, DWORD kindBits)
    : m_ListElement(this), m_pList(list), m_pSelf(this), m_dwKindBits(kindBits), m_Name(player) {
  // The list is only remembered during construction; the element is not appended here, so the
  // block is not yet reachable by a walk over that list.
  Init(player);
  m_StrengthTimer.Init(player, kAIBlockStrengthInterval);
  m_RangeTimer.Init(player, kAIBlockRangeInterval);
  m_Strength.Reset();
  // The centre is handed the address of this block's own chain and the function that turns a chain
  // node into its element, so the block has to stay at one address.
  m_Center.Bind(player, &m_Members, &BlockMemberOf, kAIBlockCentreInterval);
  m_Name.Set(name);
}

CAIP_MilitaryEB::~CAIP_MilitaryEB() {
  // The order matters: unregistering moves the nodes in use to the free list, so the loop below
  // then destroys every node, none of them still listed in a living world's chains.
  UnregisterGrid();
  RemoveAll();
  for (CGridNode* node : m_FreeNodes) {
    node->~CGridNode();
    AIFreeObject(node);
  }
  m_FreeNodes.clear();
  LeaveList();
}

CAIP_MilitaryEB* CAIP_MilitaryEB::OfListElement(_VElement* element) {
  // Asked of every block at every pass: the two casts settle the common
  // case by the type record's address.
  auto* link = AIPartCast<_InternalVCE>(element);
  return link != nullptr ? AIPartCast<CAIP_MilitaryEB>(link->owner) : nullptr;
}

// The list is searched before removal because m_pList is set from construction on, while the
// element may never have been appended. Clearing the pointer makes a second call return at once,
// and the military part is then told only once.
void CAIP_MilitaryEB::LeaveList() {
  if (m_pList == nullptr) return;
  for (_VElement* e = m_pList->head; e != nullptr; e = e->next)
    if (e == &m_ListElement) {
      m_pList->Remove(&m_ListElement);
      break;
    }
  m_pList = nullptr;
  // The military part's pass keeps the enemy list's blocks.
  if (CAIP_Military* military = AIGetMilitary(GetAIPlayer())) military->NoteBlockListChange();
}

// ---- Kind and membership

DWORD CAIP_MilitaryEB::GetKindBits(const CAIE* element) {
  // One bit comes from each of three groups, with the undetected test winning over the detected
  // one. A visible ground unit with move data gives 0x10 + 0x02 = 0x12; a detected hidden one
  // without move data gives 0x08 + 0x10 + 0x01 = 0x19.
  DWORD bits = 0;
  if (IsHiddenUndetected(element))
    bits |= kAIBlockHiddenUndetected;
  else if (IsHiddenDetected(element))
    bits |= kAIBlockHiddenDetected;
  bits |= GetMoveClass(element) == 2 ? kAIBlockFlying : kAIBlockGround;
  const SEntity* entity = element != nullptr ? element->GetEntity() : nullptr;
  bits |= entity != nullptr && entity->apData[ED_MOVE] != nullptr ? kAIBlockMoving : kAIBlockStatic;
  return bits;
}

// An empty block takes a unit of any owner, as long as the kind matches. The kind bits must be
// equal as a whole, so a unit that becomes hidden or detected no longer fits its old block.
bool CAIP_MilitaryEB::Accepts(const CAIE* unit) const {
  if (unit == nullptr) return false;
  if (const CAIE_Mover* first = GetFirstMember(); first != nullptr && BlockOwnerOf(unit) != BlockOwnerOf(first))
    return false;
  return GetKindBits(unit) == m_dwKindBits;
}

// Does not ask Accepts; the caller decides whether the unit fits. The strength timer is left
// alone, so a caller that needs the newcomer counted at once must force GetStrength.
void CAIP_MilitaryEB::AddMember(CAIE_Mover* unit) {
  if (unit == nullptr || unit->m_pBlock == this) return;
  // The unit has a single link, so it must come off the other chain before it is added to this
  // one. If it was the last member there, that block leaves its list as well.
  if (auto* other = dynamic_cast<CAIP_MilitaryEB*>(unit->m_pBlock)) other->RemoveMember(unit);
  unit->m_BlockLink.m_pElement = unit;
  m_Members.AddTail(&unit->m_BlockLink);
  unit->m_BlockLink.m_pChain = &m_Members;
  unit->m_pBlock = this;
  m_dwMemberCount = static_cast<DWORD>(m_Members.count);
  // Zeroing the last time makes GetLargestHalfRange take the range again instead of answering for
  // the old members.
  m_RangeTimer.m_dwLast = 0;
}

void CAIP_MilitaryEB::AddMember(SAIEntity* record) { AddMember(AIMoverOf(record)); }

// False has two meanings: the unit was not here, or members remain after it left. After true the
// block is out of its list, and whoever owns it has to dispose of it.
bool CAIP_MilitaryEB::RemoveMember(CAIE_Mover* unit) {
  if (unit == nullptr || unit->m_pBlock != this) return false;
  m_Members.Remove(&unit->m_BlockLink);
  unit->m_BlockLink.m_pChain = nullptr;
  unit->m_pBlock = nullptr;
  m_dwMemberCount = static_cast<DWORD>(m_Members.count);
  m_RangeTimer.m_dwLast = 0;
  if (m_Members.head != nullptr) return false;
  LeaveList();
  return true;
}

// Unlike RemoveMember, this leaves the emptied block in its list, which lets SaveLoad refill a
// block in place.
void CAIP_MilitaryEB::RemoveAll() {
  for (CAIE_Mover* unit : BlockMembers(m_Members)) {
    m_Members.Remove(&unit->m_BlockLink);
    unit->m_BlockLink.m_pChain = nullptr;
    unit->m_pBlock = nullptr;
  }
  m_dwMemberCount = 0;
}

void CAIP_MilitaryEB::Prune() {
  const CAIE_Mover* first = GetFirstMember();
  if (first == nullptr) {
    LeaveList();
    return;
  }
  // Owner and centre are taken once, before anyone leaves, so each member is measured against the
  // same values even if the first member itself goes. A member at exactly 9.0 stays.
  const BYTE owner = BlockOwnerOf(first);
  CellPos centre;
  xmGetPos(&centre);
  for (CAIE_Mover* unit : BlockMembers(m_Members)) {
    bool leaves = BlockOwnerOf(unit) != owner || GetKindBits(unit) != m_dwKindBits;
    if (!leaves) {
      CellPos cell;
      unit->xmGetPos(&cell);
      leaves = BlockCellDistance(centre, cell) > kAIBlockMemberReach;
    }
    if (leaves) RemoveMember(unit);
  }
  if (m_Members.head == nullptr) LeaveList();
}

CAIP_MilitaryEB* CAIP_MilitaryEB::MergeWithNearest(_VElementChain& list) {
  CAIP_MilitaryEB* best = nullptr;
  float bestDistance = 9999.0f;
  CellPos own;
  xmGetPos(&own);
  const float ownRadius = xmGetRadius();
  for (_VElement* e = list.head; e != nullptr; e = e->next) {
    CAIP_MilitaryEB* other = OfListElement(e);
    if (other == nullptr || other == this || other->m_dwKindBits != m_dwKindBits) continue;
    CellPos at;
    other->xmGetPos(&at);
    // Half of each radius is added to the distance between the centres, so wide blocks must be
    // closer to merge. Centres 5 apart with radii 2 and 4 give 5 + 1 + 2 = 8 and qualify; centres
    // 6 apart give 9 and do not. On equal distances the earlier block in the list is kept.
    const float d = BlockCellDistance(own, at) + 0.5f * ownRadius + 0.5f * other->xmGetRadius();
    if (d < kAIBlockMergeDistance && d < bestDistance) {
      bestDistance = d;
      best = other;
    }
  }
  if (best == nullptr) return nullptr;
  // The counts are forced because a kept record may date from before the latest change of members.
  // Each block is counted under its own last filter flags, so units that filter leaves out do not
  // weigh in the choice. The list walk is over by now, so the emptied block can leave the list
  // without disturbing it.
  const LONG mine = GetStrength(m_dwLastFlags, true).m_iCount;
  const LONG theirs = best->GetStrength(best->m_dwLastFlags, true).m_iCount;
  if (mine < theirs) {
    MoveMembersTo(best);
    return this;
  }
  best->MoveMembersTo(this);
  return best;
}

// Removing the last unit makes this block leave its list, which is why MergeWithNearest can hand
// the emptied block back as already unlisted.
void CAIP_MilitaryEB::MoveMembersTo(CAIP_MilitaryEB* other) {
  if (other == nullptr || other == this) return;
  for (CAIE_Mover* unit : BlockMembers(m_Members)) {
    RemoveMember(unit);
    other->AddMember(unit);
  }
}

// ---- Strength

const CAIMilitaryPower& CAIP_MilitaryEB::GetStrength(DWORD filterFlags, bool force) {
  // One record is kept, for one filter at a time. Asking with flags 0, then 0x100, then 0 again
  // builds anew at the second and third call, even within the interval. The returned reference
  // shows the new content after any later rebuild.
  if (filterFlags != m_dwLastFlags || force) {
    m_dwLastFlags = filterFlags;
    m_StrengthTimer.m_dwLast = 0;
  }
  // Built where it is kept: the record is 2.9 kB, and building reads only
  // the members, never the kept record.
  if (m_StrengthTimer.Check()) BuildStrengthRecordInto(m_Strength, filterFlags);
  return m_Strength;
}

CAIMilitaryPower CAIP_MilitaryEB::BuildStrengthRecord(DWORD filterFlags) const {
  CAIMilitaryPower power;
  BuildStrengthRecordInto(power, filterFlags);
  return power;
}

void CAIP_MilitaryEB::BuildStrengthRecordInto(CAIMilitaryPower& power, DWORD filterFlags) const {
  power.Reset();
  power.SetName(m_Name.GetText());
  // The members are taken in chain order first, their records and entities
  // asked for; then, a few members ahead of the one added, the entity's
  // attack and damage data are asked for. Adding reads, never changes, what
  // a later member answers, and the members are added in chain order.
  std::vector<const CAIE_Mover*> units;
  units.reserve(static_cast<std::size_t>(m_Members.count));
  for (const _VElement* node = m_Members.head; node != nullptr; node = node->next) {
    const CAIE_Mover* unit = BlockMoverOf(node);
    PrefetchForRead(unit->GetRecord());
    if (const SEntity* entity = unit->GetEntity()) {
      PrefetchForRead(entity);
      PrefetchForRead(&entity->apData[ED_ATTACK]);
      PrefetchForRead(&entity->apData[ED_AONDAMAGE]);
    }
    units.push_back(unit);
  }
  constexpr std::size_t kAhead = 4;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (i + kAhead < units.size())
      if (const SEntity* ahead = units[i + kAhead]->GetEntity()) {
        PrefetchForRead(ahead->apData[ED_ATTACK]);
        PrefetchForRead(ahead->apData[ED_AONDAMAGE]);
      }
    const CAIE_Mover* unit = units[i];
    // The filter runs before the weighting, so the worker flag scales only workers that IsArmyUnit
    // lets through under the same flags.
    if (unit->GetRecord() == nullptr || !IsArmyUnit(unit, filterFlags)) continue;
    const float multiplier =
        (filterFlags & kAIBlockWorkersPartly) != 0 && IsWorker(unit) ? kAIBlockWorkerShare : 1.0f;
    power.AddUnit(*unit->GetRecord(), multiplier);
  }
}

void CAIP_MilitaryEB::AddMembersToHeap(CAIEntityIdHeap& heap, DWORD filterFlags) const {
  for (const _VElement* node = m_Members.head; node != nullptr; node = node->next) {
    const CAIE_Mover* unit = BlockMoverOf(node);
    if (IsArmyUnit(unit, filterFlags)) heap.Add(unit->GetRecord(), 0);
  }
}

LONG CAIP_MilitaryEB::CountMembersOnTerrain(DWORD filterFlags, int terrainIndex) const {
  LONG count = 0;
  for (const _VElement* node = m_Members.head; node != nullptr; node = node->next) {
    // Both tests only read: the cheap terrain test goes first.
    const CAIE_Mover* unit = BlockMoverOf(node);
    if (unit == nullptr) continue;
    // The record is resolved through a handle first, so one that is no longer living is dropped
    // before its entity and type are read.
    const SAIEntity* record = CAIEntityHandle(unit->GetRecord()).Resolve();
    if (record == nullptr || record->pEntity == nullptr || record->pEntity->pType == nullptr ||
        record->pEntity->pType->cTerrainIndex != terrainIndex)
      continue;
    if (IsArmyUnit(unit, filterFlags)) ++count;
  }
  return count;
}

// ---- Grid registration

bool CAIP_MilitaryEB::WorldStillThere() const {
  // The kept pointer may outlive its world, so it is only compared with what the map id yields now
  // and never followed here.
  return m_pWorld != nullptr && AIGetWorldElementOfMap(GetAIPlayer(), m_eidWorld) == m_pWorld;
}

// A recycled node still carries the cell of its last use, so the caller sets block and cell before
// listing it. New nodes are built in memory from AIAllocObject, which is why the destructor calls
// ~CGridNode itself and then AIFreeObject.
CAIP_MilitaryEB::CGridNode* CAIP_MilitaryEB::TakeNode() {
  if (!m_FreeNodes.empty()) {
    CGridNode* node = m_FreeNodes.back();
    m_FreeNodes.pop_back();
    return node;
  }
  void* block = AIAllocObject(GetAIPlayer(), sizeof(CGridNode), "CAIE_World::CPowersInRange::CNode");
  return new (block) CGridNode(this);
}

// Clearing the world pointer at the end makes the next UpdateGridPosition register the block in
// full, even if its cell has not changed.
void CAIP_MilitaryEB::UnregisterGrid() {
  const bool listed = WorldStillThere();
  for (CGridNode* node : m_NodesInUse) {
    if (listed)
      node->Unlist();
    else
      node->m_pChain = nullptr;  // the world's chains went with it
    m_FreeNodes.push_back(node);
  }
  m_NodesInUse.clear();
  m_NodeCells.clear();
  m_pWorld = nullptr;
}

// Expects no nodes in use, since it appends to both node lists; its callers run UnregisterGrid
// first. Without a world the place is still remembered, but no node is listed.
void CAIP_MilitaryEB::Register(CAIE_World* world, const EntityId& map, const CellPos& cell) {
  m_pWorld = world;
  m_eidWorld = map;
  m_CoarseCell = cell;
  if (world == nullptr) return;
  CAIE_World::CPowersInRange& grid = world->GetPowersInRange();
  // The shape is clipped to the grid, so a block near the edge is listed at fewer cells.
  const LONG clip[4] = {0, 0, grid.GetWidth(), grid.GetHeight()};
  CShapeIterator cells;
  cells.Init(nullptr, cell.x, cell.y, cell.level, FindGridShape(kAIBlockGridShape), 0, clip);
  CellPos at;
  while (cells.Next(&at)) {
    CGridNode* node = TakeNode();
    node->m_pBlock = this;
    node->m_lX = at.x;
    node->m_lY = at.y;
    grid.AddNode(at.x, at.y, node);
    m_NodesInUse.push_back(node);
    m_NodeCells.push_back({at.x, at.y});
  }
}

// Requires a living m_pWorld, which UpdateGridPosition checks. It gathers the new cells, matches
// the nodes in use against them, then fills the gaps. If a place covering columns 4 to 6 shifts to
// 5 to 7, nodes in columns 5 and 6 stay listed, while those of column 4 are unlisted and reused
// for column 7.
void CAIP_MilitaryEB::MoveOnGrid(const CellPos& cell) {
  CAIE_World::CPowersInRange& grid = m_pWorld->GetPowersInRange();
  const LONG clip[4] = {0, 0, grid.GetWidth(), grid.GetHeight()};
  CShapeIterator cells;
  cells.Init(nullptr, cell.x, cell.y, cell.level, FindGridShape(kAIBlockGridShape), 0, clip);
  // The new place's cells, each with the node kept there (null: none yet).
  struct SPlaceCell {
    LONG x;
    LONG y;
    CGridNode* pNode;
  };
  thread_local std::vector<SPlaceCell> t_Cells;
  std::vector<SPlaceCell>& place = t_Cells;
  // The buffer keeps its memory between calls and is shared by all blocks on the thread, so the
  // cells of the previous call have to be dropped first.
  place.clear();
  CellPos at;
  // These starting bounds give a width and height of 0 when the shape yields no cell; every node
  // in use is then unlisted.
  LONG minX = 0;
  LONG minY = 0;
  LONG maxX = -1;
  LONG maxY = -1;
  while (cells.Next(&at)) {
    if (place.empty()) {
      minX = maxX = at.x;
      minY = maxY = at.y;
    }
    minX = std::min<LONG>(minX, at.x);
    maxX = std::max<LONG>(maxX, at.x);
    minY = std::min<LONG>(minY, at.y);
    maxY = std::max<LONG>(maxY, at.y);
    place.push_back({at.x, at.y, nullptr});
  }
  // The place of each cell of the new place's bounds in the list (-1:
  // none), so that each node in use finds its cell in one step.
  const LONG width = maxX - minX + 1;
  const LONG height = maxY - minY + 1;
  thread_local std::vector<int> t_Index;
  std::vector<int>& index = t_Index;
  index.assign(place.empty() ? 0 : static_cast<std::size_t>(width) * static_cast<std::size_t>(height), -1);
  // Cells are numbered row by row within the bounds: with x from 4 to 6 and y from 10 to 12, cell
  // (5, 11) gets (11 - 10) * 3 + (5 - 4) = 4. Running backwards lets the first entry win should a
  // cell appear twice.
  for (std::size_t i = place.size(); i-- > 0;)
    index[static_cast<std::size_t>((place[i].y - minY) * width + (place[i].x - minX))] = static_cast<int>(i);
  for (std::size_t n = 0; n < m_NodesInUse.size(); ++n) {
    CGridNode* node = m_NodesInUse[n];
    const SNodeCell& was = m_NodeCells[n];
    SPlaceCell* same = nullptr;
    // The bounds test must come before the look-up, because an old cell outside the new bounds
    // would index outside the table or hit another cell's slot.
    if (!place.empty() && was.x >= minX && was.x <= maxX && was.y >= minY && was.y <= maxY) {
      const int i = index[static_cast<std::size_t>((was.y - minY) * width + (was.x - minX))];
      // A cell keeps one node at most; a second node listed at the same cell falls through and is
      // unlisted.
      if (i >= 0 && place[static_cast<std::size_t>(i)].pNode == nullptr) same = &place[static_cast<std::size_t>(i)];
    }
    if (same != nullptr) {
      same->pNode = node;
    } else {
      node->Unlist();
      m_FreeNodes.push_back(node);
    }
  }
  // Both lists are refilled in the order of the new place, so that entry n of one still describes
  // entry n of the other.
  m_NodesInUse.clear();
  m_NodeCells.clear();
  for (SPlaceCell& entry : place) {
    if (entry.pNode == nullptr) {
      CGridNode* node = TakeNode();
      node->m_pBlock = this;
      node->m_lX = entry.x;
      node->m_lY = entry.y;
      grid.AddNode(entry.x, entry.y, node);
      entry.pNode = node;
    }
    m_NodesInUse.push_back(entry.pNode);
    m_NodeCells.push_back({entry.x, entry.y});
  }
  m_CoarseCell = cell;
}

void CAIP_MilitaryEB::PrefetchPlace() const {
  PrefetchForRead(&m_Center.m_Timer);
  PrefetchForRead(&m_Center.m_NearestPos);
  PrefetchForRead(&m_pWorld);
  PrefetchForRead(&m_CoarseCell);
}

void CAIP_MilitaryEB::UpdateGridPosition() {
  MapPos pos;
  GetMapPos(&pos);
  CAIE_World* world = AIGetWorldElement(GetAIPlayer(), pos);
  CellPos centre;
  xmGetPos(&centre);
  // Integer division makes the coarse cell: a centre at x = 43 lies in 43 / 8 = 5, and moving
  // anywhere between 40 and 47 leaves the grid untouched.
  const CellPos cell{static_cast<SHORT>(centre.x / kAIBlockCoarseCells), static_cast<SHORT>(centre.y / kAIBlockCoarseCells),
                     centre.level};
  if (world == m_pWorld && world != nullptr && cell.x == m_CoarseCell.x && cell.y == m_CoarseCell.y &&
      cell.level == m_CoarseCell.level)
    return;
  // MoveOnGrid unlists nodes from the world's chains, so the map id must be unchanged and still
  // lead to this world. Otherwise the full path below runs, where UnregisterGrid decides whether
  // those chains may be touched.
  if (world != nullptr && world == m_pWorld && pos.eidMap.kind == m_eidWorld.kind &&
      pos.eidMap.SameEntity(m_eidWorld) && WorldStillThere()) {
    // The same world element of the same map id, the block listed on it.
    MoveOnGrid(cell);
    return;
  }
  // Unregistering must come first: it checks the old world by the pointer and map id that Register
  // overwrites.
  UnregisterGrid();
  Register(world, pos.eidMap, cell);
}

// ---- Place

MapPos* CAIP_MilitaryEB::GetMapPos(MapPos* out) const { return m_Center.GetMapPos(out); }

CellPos* CAIP_MilitaryEB::xmGetPos(CellPos* out) const { return m_Center.xmGetPos(out); }

float CAIP_MilitaryEB::xmGetRadius() const { return m_Center.xmGetRadius(); }

// Between checks the kept value is returned, unless a membership change has zeroed the timer. A
// block without members gives 0.
float CAIP_MilitaryEB::GetLargestHalfRange() {
  if (!m_RangeTimer.Check()) return m_fHalfRange;
  float largest = 0;
  for (const _VElement* node = m_Members.head; node != nullptr; node = node->next)
    largest = std::max(largest, GetHalfRangeCapped(BlockMemberOf(node)));
  m_fHalfRange = largest;
  return m_fHalfRange;
}

// Measures to the block's rim, not its centre: 10 cells from the centre with radius 3 gives 7, and
// a unit inside the radius gives 0. A missing unit or entity also gives 0, so callers cannot tell
// that from contact.
float CAIP_MilitaryEB::GetDistanceTo(const CAIE* unit) const {
  if (unit == nullptr || unit->GetEntity() == nullptr) return 0;
  CellPos centre;
  xmGetPos(&centre);
  CellPos cell;
  unit->xmGetPos(&cell);
  return std::max(0.0f, BlockCellDistance(centre, cell) - xmGetRadius());
}

// An empty block answers true.
bool CAIP_MilitaryEB::AllFlying() const {
  for (const _VElement* node = m_Members.head; node != nullptr; node = node->next)
    if (GetMoveClass(BlockMemberOf(node)) != 2) return false;
  return true;
}

// The slowest member decides: speeds 3 and 5 give 1.5. Members without an entity are passed over,
// so kAIBlockNoSpeed can also come back from a block that has members.
float CAIP_MilitaryEB::GetMinimumHalfSpeed() const {
  float smallest = kAIBlockNoSpeed;
  for (const _VElement* node = m_Members.head; node != nullptr; node = node->next) {
    const SEntity* entity = BlockMemberOf(node)->GetEntity();
    if (entity == nullptr || g_pCAMove == nullptr) continue;
    smallest = std::min(smallest, g_pCAMove->GetSpeed(entity) * 0.5f);
  }
  return smallest;
}

// The answer is one of this player's own units, the target of the first member in chain order
// whose primary weapon is shooting at one. It is not a member doing the shooting.
SAIEntity* CAIP_MilitaryEB::GetAttackedUnit() const {
  CAIPlayer* player = GetAIPlayer();
  if (player == nullptr) return nullptr;
  for (const _VElement* node = m_Members.head; node != nullptr; node = node->next) {
    const SEntity* entity = BlockMemberOf(node)->GetEntity();
    if (entity == nullptr || entity->apData[ED_ATTACK] == nullptr) continue;
    const CWeapon* weapon = CAAttack::GetPrimaryWeapon(entity);
    SEntity* target = weapon != nullptr ? weapon->GetShotTargetEntity() : nullptr;
    if (target == nullptr || target->Owner != player->GetSlot()) continue;
    // The record counts only while it still points at this very entity.
    if (SAIEntity* record = player->GetEntityRecord(target); record != nullptr && record->pEntity == target)
      return record;
  }
  return nullptr;
}

// ---- First member

CAIE_Mover* CAIP_MilitaryEB::GetFirstMember() const {
  return m_Members.head != nullptr ? BlockMoverOf(m_Members.head) : nullptr;
}

BYTE CAIP_MilitaryEB::GetFirstOwner() const { return BlockOwnerOf(GetFirstMember()); }

DWORD CAIP_MilitaryEB::GetFirstLand() const {
  const CAIE_Mover* first = GetFirstMember();
  return first != nullptr ? first->GetLand() : 0;
}

// ---- Saving

void CAIP_MilitaryEB::SaveLoad(CXxxMemStream& stream) {
  // One sequence serves both saving and loading, so a field added or moved here changes both
  // directions and the layout of the saved data.
  WriteCheckWord(stream);
  SerializeValue(stream, m_dwKindBits);
  m_Name.Serialize(stream);
  if (stream.IsSaving()) {
    // Only the members whose unit is still there: a reader could not take
    // the others back, so that the record read and saved again is the one
    // it was read from.
    std::vector<CAIEntityHandle> kept;
    for (const _VElement* node = m_Members.head; node != nullptr; node = node->next) {
      CAIEntityHandle handle(BlockMemberOf(node)->GetRecord());
      if (handle.Resolve() != nullptr) kept.push_back(handle);
    }
    DWORD count = static_cast<DWORD>(kept.size());
    SerializeValue(stream, count);
    for (CAIEntityHandle& handle : kept) handle.Serialize(stream);
  } else {
    DWORD count = 0;
    SerializeValue(stream, count);
    // Dividing the remaining bytes keeps the test free of overflow: if they hold 5 ids, a count of
    // 6 throws. It stands before RemoveAll, so a bad count leaves the present members in place.
    if (count > stream.GetRemaining() / kAIEntityIdBytes) throw CXxxException(0x80048005u);
    RemoveAll();
    for (DWORD i = 0; i < count; ++i) {
      CAIEntityHandle handle;
      // The id is read even when it resolves to nothing, which keeps the stream in step for the
      // ids after it.
      handle.Serialize(stream);
      if (CAIE_Mover* mover = AIMoverOf(handle.Resolve())) AddMember(mover);
    }
  }
  // The timers are read after the members because AddMember zeroes the range timer; the saved
  // value then replaces that zero.
  m_StrengthTimer.Serialize(stream);
  m_RangeTimer.Serialize(stream);
  SerializeValue(stream, m_dwLastFlags);
  m_Strength.Serialize(stream);
  m_Center.Serialize(stream);
  SerializeValue(stream, m_fHalfRange);
  // Map id and cell go through copies because UnregisterGrid below still needs the old m_eidWorld
  // to find out whether the old world is there.
  EntityId map = m_eidWorld;
  AISerializeEntityId(stream, map);
  CellPos cell = m_CoarseCell;
  for (SHORT* value : {&cell.x, &cell.y, &cell.level}) {
    // The cast to WORD and back keeps the bits, so a coordinate of -1 travels as 0xFFFF and
    // returns as -1.
    WORD word = static_cast<WORD>(*value);
    SerializeValue(stream, word);
    *value = static_cast<SHORT>(word);
  }
  WriteCheckWord(stream);
  // The grid is touched only after the closing check word, so a throw earlier in the load leaves
  // the old nodes listed as they were.
  if (!stream.IsSaving()) {
    UnregisterGrid();
    CAIE_World* world = AIGetWorldElementOfMap(GetAIPlayer(), map);
    Register(world, map, cell);
  }
}
