// The slot test of a formation layout and the matching of members to the
// slots it found.
#include <cstring>

#include "gameserver/grid/MapGrid.h"
#include "world/attributes/formations/FormationGroup.h"
#include "world/attributes/formations/FormationLayout.h"
#include "world/attributes/movement/SquareBase.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"
#include "world/shapes/ShapeIterator.h"

namespace {

// Sizes the group arrays on the stack of both passes.
constexpr int kFormationGroupLimit = 256;
// Once a row of the first pass holds this many taken slots, its further slots are refused.
constexpr int kFormationRowLimit = 8;
// The range of the cells around a leader's footprint.
constexpr int kFormationLeaderRange = 5;
constexpr float kFormationLeaderGapStart = 99999.0f;
// A slot can open a lane only with a lateral key below this bound; without such a slot, those left
// over all share one lane.
constexpr float kFormationKeyBound = 99999.0f;
constexpr float kFormationLaneWidth = 2.0f;
constexpr float kFormationFarPoint = 1000.0f;

// Copies the chain's groups in order into the caller's array, which must hold kFormationGroupLimit
// entries. Groups past that limit are dropped.
int FormationSolveGroups(const CXxxLinkChain& chain, CFormationGroupNode** out) {
  int count = 0;
  for (auto* node = static_cast<CFormationGroupNode*>(chain.GetHead()); node != nullptr && count < kFormationGroupLimit;
       node = static_cast<CFormationGroupNode*>(node->next))
    out[count++] = node;
  return count;
}

CGridShape* FormationFootprint(const SEntity* entity) {
  if (g_pCASquareBase == nullptr || entity == nullptr) return nullptr;
  const CSquareBasePart* part = g_pCASquareBase->GetSquareBasePart(entity);
  return part != nullptr ? part->GetShape() : nullptr;
}

// A position's cell on the world's grid (its map grid's origin added).
void FormationGlobalCell(const MapPos& pos, float* x, float* y) {
  LONG cx = pos.sp.x;
  LONG cy = pos.sp.y;
  // Without a map grid the cell stays in its map's own coordinates.
  if (const CMapGrid* grid = pos.GetMapGrid()) {
    cx += grid->m_sOriginX;
    cy += grid->m_sOriginY;
  }
  *x = static_cast<float>(cx);
  *y = static_cast<float>(cy);
}

float FormationPointDistance(float ax, float ay, float bx, float by) {
  return FastSqrt(Vec2DistanceSquared(ax, ay, bx, by));
}

// Gives each point two sort keys: its distance to a far point at a right angle to v, and to one
// along v. With centre (0, 0) and v (0, 1000) these are (1000, 0) and (0, 1000), so a point at (3,
// 0) gets lateral 997 and one at (-3, 0) gets 1003. The centre must be current, as the far points
// are set from it.
void FormationSetKeys(FormationPointSet& set, const Vec2& v) {
  const float p1x = set.cx + v.y;
  const float p1y = set.cy - v.x;
  const float p2x = set.cx + v.x;
  const float p2y = set.cy + v.y;
  for (int i = 0; i < set.GetCount(); ++i) {
    SFormationPoint& point = set.At(i);
    point.lateral = FormationPointDistance(point.x, point.y, p1x, p1y);
    point.depth = FormationPointDistance(point.x, point.y, p2x, p2y);
  }
}

}  // namespace

// A full set ignores the point. Otherwise the index equals the order of adding, which lets
// MatchBlock go from a point back to its member or position.
void FormationPointSet::Add(float x, float y) {
  if (m_iCount >= kFormationRecordCount) return;
  SFormationPoint& point = m_Points[m_iCount];
  point = SFormationPoint();
  point.x = x;
  point.y = y;
  point.index = m_iCount;
  ++m_iCount;
}

// The centre is the mean and the radius the largest distance from it: (0, 0) and (4, 0) give
// centre (2, 0) and radius 2. An empty set gets zeros, not a division by zero.
void FormationPointSet::ComputeCentre() {
  cx = cy = radius = 0.0f;
  if (m_iCount == 0) return;
  float sx = 0.0f;
  float sy = 0.0f;
  for (int i = 0; i < m_iCount; ++i) {
    sx += m_Points[i].x;
    sy += m_Points[i].y;
  }
  const float n = static_cast<float>(m_iCount);
  cx = sx / n;
  cy = sy / n;
  for (int i = 0; i < m_iCount; ++i) {
    const float d = FormationPointDistance(m_Points[i].x, m_Points[i].y, cx, cy);
    if (d > radius) radius = d;
  }
}

// Reduces the facing flag to 0 or 1 but never turns it on, so a facing that was already invalid
// stays invalid.
void FormationSlotSolver::Succeed() {
  FormationGroup* owner = m_Chain.m_pOwner;
  owner->m_ucFacingValid = owner->m_ucFacingValid != 0 ? 1 : 0;
  m_Chain.m_ucFailed = 0;
  m_Chain.m_ucOk = 1;
}

void FormationSlotSolver::Fail() {
  m_Chain.m_pOwner->m_ucFacingValid = 0;
  m_Chain.m_ucFailed = 1;
  m_Chain.m_ucOk = 0;
}

// The slot must be reachable in a straight walk from the last accepted one. The position is
// changed only after that test passes.
bool FormationSlotSolver::CheckLink(SEntity* representative, const MapPos& previous, MapPos* position) {
  if (!GetFormationServices()->CanWalkStraight(representative, previous, *position)) return false;
  // The linked slot stands in the world's cells: on the world's base map at
  // level 0, its float position moved by its map's origin.
  *position = position->ToWorldMap();
  position->sp.level = 0;
  position->CellFromFloatFloor();
  return true;
}

// Tests a copy of the slot's position. The first accepted slot has no predecessor, so it skips the
// link check and keeps its stored position. previous moves on only with an accepted slot, so a
// refused one never becomes the start of the next link.
bool FormationSlotSolver::TakeSlot(SFormationSlot& slot, SEntity* representative, bool forcedOff, bool first,
                                   MapPos* previous) {
  MapPos at = slot.pos;
  at.CellFromFloatFloor();
  bool valid = !forcedOff && GetFormationServices()->CanStandAt(representative, at);
  if (valid && !first) {
    if (CheckLink(representative, *previous, &at))
      slot.pos = at;
    else
      valid = false;
  }
  slot.valid = valid ? 1 : 0;
  if (valid) *previous = slot.pos;
  return valid;
}

// With a live leader the slots are laid around it and the passes aren't tried. Otherwise the
// strict pass runs first, and the looser one starts again from the first slot if it fails.
void FormationSlotSolver::Solve(LONG n) {
  const FormationTarget& target = m_Chain.m_pOwner->GetTarget();
  if (SEntity* leader = target.target.IsLiveEntity() ? target.target.GetEntity() : nullptr) {
    SolveWithLeader(leader, n);
    return;
  }
  if (FirstPass(n) || SecondPass(n)) return;
  Fail();
}

// Fills the grid row by row and keeps groups of different buckets in separate rows. Groups of one
// bucket form a single run, tested with the first group's representative. It gives up when the
// groups or the grid run out before n slots are taken.
bool FormationSlotSolver::FirstPass(LONG n) {
  CFormationGroupNode* groups[kFormationGroupLimit];
  const int groupCount = FormationSolveGroups(m_Chain.m_Groups, groups);
  if (groupCount == 0 || n <= 0) return false;
  int g = 0;
  SEntity* representative = groups[0]->representative;
  LONG runTarget = groups[0]->count;
  LONG inRun = 0;
  LONG total = 0;
  bool first = true;
  bool pendingBreak = false;
  MapPos previous;
  for (int row = 0; row < kFormationRowCount; ++row) {
    int takenInRow = 0;
    for (int col = 0; col < kFormationSlotsPerRow; ++col) {
      // The run is full. With counts 3 and 2 in one bucket its target grows from 3 to 5 and
      // filling goes on; in different buckets a break is left pending, and g already names the
      // next group.
      if (!pendingBreak && inRun == runTarget) {
        if (g + 1 >= groupCount) return false;
        if (EntFormChain::Bucket(groups[g]->key) == EntFormChain::Bucket(groups[g + 1]->key))
          runTarget += groups[g + 1]->count;
        else
          pendingBreak = true;
        ++g;
      }
      // A pending break refuses slots until a row edge. At the last column the rest of the row is
      // given up and the next group starts on the following row; at column 0 it starts right here.
      if (pendingBreak && (col == 0 || col == kFormationSlotsPerRow - 1)) {
        pendingBreak = false;
        representative = groups[g]->representative;
        inRun = 0;
        runTarget = groups[g]->count;
        if (col != 0) break;
      }
      if (!TakeSlot(m_Chain.m_Grid[row].slots[col], representative, pendingBreak || takenInRow >= kFormationRowLimit,
                    first, &previous))
        continue;
      ++inRun;
      ++total;
      ++takenInRow;
      first = false;
      if (total == n) {
        Succeed();
        return true;
      }
      // A row with its full number of columns is left early. When inRun equals the current group's
      // count the loop stays in the row, so that the check at the top can deal with the end of the
      // run.
      if (takenInRow == m_Chain.m_iColumns && inRun != groups[g]->count) break;
    }
  }
  return false;
}

// Drops the row rules of FirstPass: no column count, no row limit and no break at an edge. The
// next group begins at the very next slot, and each group is tested with its own representative.
bool FormationSlotSolver::SecondPass(LONG n) {
  CFormationGroupNode* groups[kFormationGroupLimit];
  const int groupCount = FormationSolveGroups(m_Chain.m_Groups, groups);
  if (groupCount == 0 || n <= 0) return false;
  int g = 0;
  LONG runTarget = groups[0]->count;
  LONG inRun = 0;
  LONG total = 0;
  bool first = true;
  MapPos previous;
  for (int row = 0; row < kFormationRowCount; ++row) {
    for (int col = 0; col < kFormationSlotsPerRow; ++col) {
      if (inRun == runTarget) {
        if (g + 1 >= groupCount) return false;
        if (EntFormChain::Bucket(groups[g]->key) == EntFormChain::Bucket(groups[g + 1]->key)) {
          runTarget += groups[g + 1]->count;
        } else {
          inRun = 0;
          runTarget = groups[g + 1]->count;
        }
        ++g;
      }
      if (!TakeSlot(m_Chain.m_Grid[row].slots[col], groups[g]->representative, false, first, &previous)) continue;
      ++inRun;
      ++total;
      first = false;
      if (total == n) {
        Succeed();
        return true;
      }
    }
  }
  return false;
}

// Hands out cells around the leader's footprint, one per unit that still resolves. The first such
// unit's footprint sets up the iterator for all of them, and the iterator isn't restarted, so a
// cell refused for one member isn't offered to the next.
void FormationSlotSolver::SolveWithLeader(SEntity* leader, LONG n) {
  IFormationServices* services = GetFormationServices();
  CEntityListNode* node = m_Chain.m_Units.GetHead();
  while (node != nullptr && node->m_Id.Resolve() == nullptr) node = CEntityList::NextOf(node);
  SEntity* member = node != nullptr ? node->m_Id.Resolve() : nullptr;
  CGridShape* footprint = FormationFootprint(leader);
  LONG total = 0;
  if (member != nullptr && footprint != nullptr) {
    CMapPosShapeIterator cells;
    cells.Init(footprint, FormationFootprint(member), leader->mpPos, kFormationLeaderRange);
    const float gap = m_Chain.m_fSpacing * 0.5f;
    MapPos cell;
    while (member != nullptr && total < n && total < kFormationRowCount * kFormationSlotsPerRow &&
           cells.Next(&cell)) {
      MapPos at = cell;
      // The spacing test below compares float positions, so the cell's float position has to be
      // set first.
      at.FloatFromCell();
      at.CellFromFloatFloor();
      if (!services->CanStandAt(member, at)) continue;
      // A cell needs half the chain's spacing to each slot already placed: with spacing 4, a
      // nearest distance of 1.5 is refused and 2 is accepted. The first cell has no neighbour and
      // keeps the large start value.
      float nearest = kFormationLeaderGapStart;
      for (LONG k = 0; k < total; ++k) {
        const MapPos& placed = m_Chain.m_Grid[k / kFormationSlotsPerRow].slots[k % kFormationSlotsPerRow].pos;
        const float d = FormationPointDistance(placed.fp.x, placed.fp.y, at.fp.x, at.fp.y);
        if (d < nearest) nearest = d;
      }
      if (nearest < gap) continue;
      // Accepted slots are packed from the grid's start without gaps, which is why the loop above
      // can find them by number alone.
      SFormationSlot& slot = m_Chain.m_Grid[total / kFormationSlotsPerRow].slots[total % kFormationSlotsPerRow];
      slot.pos = at;
      slot.valid = 1;
      ++total;
      do {
        node = CEntityList::NextOf(node);
      } while (node != nullptr && node->m_Id.Resolve() == nullptr);
      member = node != nullptr ? node->m_Id.Resolve() : nullptr;
    }
  }
  if (total == n)
    Succeed();
  else
    Fail();
}

// Gives each group the next stretch of positions, so the positions must come in the order of the
// groups. With 5 positions and blocks of 3 and 4 members, the first block gets 3 and the second
// the last 2, for its first two members in unit order. A unit whose priority matches no group gets
// nothing.
int EntFormChain::AssignMembers(const MapPos* positions, int count, EntityId* members, MapPos* assigned) {
  int out = 0;
  int head = 0;
  for (auto* group = static_cast<CFormationGroupNode*>(m_Groups.GetHead()); group != nullptr;
       group = static_cast<CFormationGroupNode*>(group->next)) {
    SEntity* blockMembers[kFormationRecordCount];
    int blockCount = 0;
    for (CEntityListNode* node = m_Units.GetHead(); node != nullptr && blockCount < kFormationRecordCount;
         node = CEntityList::NextOf(node)) {
      SEntity* member = node->m_Id.Resolve();
      if (member == nullptr || PriorityOf(member) != group->key) continue;
      blockMembers[blockCount++] = member;
    }
    const int take = blockCount < count - head ? blockCount : count - head;
    if (take > 0) out += MatchBlock(blockMembers, positions + head, take, members + out, assigned + out);
    // head counts the positions used up and out the pairs written; MatchBlock may return fewer
    // pairs than it was given.
    head += take;
  }
  return out;
}

// Pairs members with slots so that their paths cross little: both sets are cut into lanes along
// the line between their centres, then matched by depth within each lane. Returns the number of
// pairs written.
int EntFormChain::MatchBlock(SEntity* const* members, const MapPos* positions, int count, EntityId* outMembers,
                             MapPos* outPositions) {
  if (count <= 0) return 0;
  if (count > kFormationRecordCount) count = kFormationRecordCount;
  FormationPointSet slots;
  FormationPointSet units;
  for (int i = 0; i < count; ++i) {
    float x = 0.0f;
    float y = 0.0f;
    FormationGlobalCell(positions[i], &x, &y);
    slots.Add(x, y);
    FormationGlobalCell(members[i]->mpPos, &x, &y);
    units.Add(x, y);
  }
  slots.ComputeCentre();
  units.ComputeCentre();
  // The direction from the slots to the members; members standing on the
  // slots' centre give it none, and every peer takes +y then.
  Vec2 v{units.cx - slots.cx, units.cy - slots.cy};
  if (v.x == 0.0f && v.y == 0.0f)
    v = {0.0f, 1.0f};
  else
    Vec2Normalize(&v);
  // Far points this distant make the distance keys rank points almost as straight lines across v
  // would.
  v.x *= kFormationFarPoint;
  v.y *= kFormationFarPoint;
  // The members spread like the slots; members without spread keep their
  // points (a lone member pairs with its one slot).
  const float scale = units.radius != 0.0f ? slots.radius / units.radius : 1.0f;
  // Lays the members over the slots. Members at x 0 and 4 have centre 2 and radius 2; for slots
  // with centre 20 and radius 6 the scale is 3, and they land at 14 and 26.
  for (int i = 0; i < units.GetCount(); ++i) {
    SFormationPoint& point = units.At(i);
    point.x = (point.x - units.cx) * scale + slots.cx;
    point.y = (point.y - units.cy) * scale + slots.cy;
  }
  // The keys are measured from the set's centre, so it must follow the moved points; otherwise the
  // two sets would use different far points.
  units.ComputeCentre();
  FormationSetKeys(slots, v);
  FormationSetKeys(units, v);

  int slotLane[kFormationRecordCount];
  int unitLane[kFormationRecordCount];
  int slotLaneSize[kFormationLaneLimit] = {};
  int unitLaneSize[kFormationLaneLimit] = {};
  for (int i = 0; i < count; ++i) slotLane[i] = unitLane[i] = -1;
  int lanes = 0;
  // Each lane opens at the smallest free lateral key and takes the slots less than the lane width
  // above it: keys 997, 998.5 and 999 give one lane with the first two and another with 999. Slots
  // left when the lane limit is reached keep lane -1 and can be had only through the fallback
  // below.
  for (int left = count; left > 0 && lanes < kFormationLaneLimit;) {
    int best = -1;
    float key = kFormationKeyBound;
    for (int i = 0; i < count; ++i)
      if (slotLane[i] < 0 && slots.At(i).lateral < key) {
        key = slots.At(i).lateral;
        best = i;
      }
    for (int i = 0; i < count; ++i)
      if (slotLane[i] < 0 && (best < 0 || slots.At(i).lateral < key + kFormationLaneWidth)) {
        slotLane[i] = lanes;
        ++slotLaneSize[lanes];
        --left;
      }
    ++lanes;
  }
  int lane = 0;
  // Members go in by rising lateral key and fill the lanes to their slot counts: with lanes of 2
  // and 3 slots, the first two get lane 0 and the next three lane 1. The last lane takes any
  // surplus.
  for (int placed = 0; placed < count; ++placed) {
    int best = -1;
    float key = kFormationKeyBound;
    for (int i = 0; i < count; ++i)
      if (unitLane[i] < 0 && (best < 0 || units.At(i).lateral < key)) {
        key = units.At(i).lateral;
        best = i;
      }
    while (lane < lanes - 1 && unitLaneSize[lane] >= slotLaneSize[lane]) ++lane;
    unitLane[best] = lane;
    ++unitLaneSize[lane];
  }
  bool slotTaken[kFormationRecordCount] = {};
  bool unitTaken[kFormationRecordCount] = {};
  int out = 0;
  for (;;) {
    // Empties the lanes from the lowest up, one pair each time round.
    int l = 0;
    while (l < lanes && unitLaneSize[l] == 0) ++l;
    if (l >= lanes) break;
    int unit = -1;
    int slot = -1;
    for (int i = 0; i < count; ++i) {
      // The smallest depth lies nearest the side the members come from. Equal depths keep the
      // lower index, so the result depends only on the input order.
      if (!unitTaken[i] && unitLane[i] == l && (unit < 0 || units.At(i).depth < units.At(unit).depth)) unit = i;
      if (!slotTaken[i] && slotLane[i] == l && (slot < 0 || slots.At(i).depth < slots.At(slot).depth)) slot = i;
    }
    // A lane without a slot left (never with equal counts): the nearest free
    // slot of any lane.
    for (int i = 0; slot < 0 && i < count; ++i)
      if (!slotTaken[i]) slot = i;
    if (unit < 0 || slot < 0) break;
    unitTaken[unit] = true;
    slotTaken[slot] = true;
    --unitLaneSize[l];
    // The pair is written from the original inputs; the moved and scaled points serve only for
    // ranking.
    outMembers[out] = members[unit]->Id;
    outPositions[out] = positions[slot];
    ++out;
  }
  return out;
}
