/*
 * Works out one goal for each member it can place on a layer, and later starts members towards
 * those goals. Build sends everyone to one point, or has Layout group and sort the units, derive
 * columns and spacing, place a grid and collect the slots marked valid; these are paired with
 * members and stored in m_Records. The steps pass their results on through chain fields such as
 * m_Groups, m_iRows, m_fSpacing and m_Grid, so their order matters. StartMemberMove looks a member
 * up in the records, and the first start plans the paths for the whole layer.
 */
#include "world/attributes/formations/FormationLayout.h"

#include <cmath>

#include "core/system/FloatRounding.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/FootprintShells.h"
#include "gamedata/entities/MovementShells.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/formations/FormationGroup.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"

namespace {

// The entity's second flag word: it stands aside for others.
constexpr DWORD kFormationStandAsideFlag = 0x8000;
constexpr float kFormationColumnRound = 0.4995112f;
// Compared with squared distances, so a member 1000 or more units from the destination never
// becomes the nearest one.
constexpr float kFormationNearestBound = 999999.0f;
constexpr float kFormationSpacingLimit = 1.6f;
constexpr float kFormationSpacingFactor = 1.8f;
constexpr int kFormationAnchorTries = 51;
// Storage indices of a row's slots from one end to the other. Slot j lies StepOffset(j) steps from
// the anchor, so the offsets here run +4, +3, +2, +1, 0, -1 down to -5. The table must change
// together with StepOffset or kFormationSlotsPerRow.
constexpr int kFormationCentreNumber[kFormationSlotsPerRow] = {8, 6, 4, 2, 0, 1, 3, 5, 7, 9};

float FormationGroundRadius(const SEntity* entity) {
  const SEntityType* type = entity != nullptr ? entity->pType : nullptr;
  return type != nullptr && type->SquareBaseShell ? type->SquareBaseShell->fGroundRadius : 0.0f;
}

// Flyers count twice their air radius, everything else its plain ground radius; without a type or
// base shell the entity adds nothing to the spacing.
float FormationLayoutRadius(const SEntity* entity) {
  const SEntityType* type = entity != nullptr ? entity->pType : nullptr;
  if (type == nullptr || !type->SquareBaseShell) return 0.0f;
  return entity->ucLayer == 1 ? 2.0f * type->SquareBaseShell->fAirRadius : type->SquareBaseShell->fGroundRadius;
}

// |sin| and |cos| of the facing from the tables, at the facing + 180.
void FormationFacingTerms(float facing, float* s, float* c) {
  LONG index = XxxFloatToInt((facing + 180.0f) * kAngleStepsPerDegree);
  // kFormationNoFacing gives a negative index, so the clamp is what keeps the lookup inside the
  // tables.
  if (index < 0) index = 0;
  if (index > kAngleSteps) index = kAngleSteps;
  *s = std::fabs(g_SinTable[index]);
  *c = std::fabs(g_CosTable[index]);
}

}  // namespace

EntFormChain::EntFormChain(FormationGroup* owner, LONG layer)
    : m_pOwner(owner), m_iLayer(layer), m_Units("FormationUnit") {
  for (SFormationMemberRecord& record : m_Records) record.path.Reset();
}

EntFormChain::~EntFormChain() {
  ClearGroups();
  m_Units.Clear();
}

void EntFormChain::ClearGroups() { m_Groups.DeleteAll(); }

// Tests the layer the entity has at the time of the call. The count follows the unit list only
// until the next Build, which sets it to the number of records filled.
void EntFormChain::AddMember(SEntity* entity) {
  if (entity == nullptr || static_cast<LONG>(entity->ucLayer) != m_iLayer) return;
  m_Units.AddEntity(entity);
  m_iMemberCount = m_Units.GetCount();
}

void EntFormChain::RemoveMember(SEntity* entity) {
  if (entity == nullptr || static_cast<LONG>(entity->ucLayer) != m_iLayer) return;
  m_Units.RemoveEntity(entity);
  m_iMemberCount = m_Units.GetCount();
}

int EntFormChain::FindMemberRecord(const SEntity* entity) const {
  if (entity == nullptr || m_iMemberCount <= 0) return -1;
  // The unit list may hold more entities than there are records, so the count is capped before it
  // indexes m_Records.
  const LONG count = m_iMemberCount < kFormationRecordCount ? m_iMemberCount : kFormationRecordCount;
  for (LONG i = 0; i < count; ++i)
    if (m_Records[i].member.SameEntity(entity->Id)) return static_cast<int>(i);
  return -1;
}

void EntFormChain::FillRecord(int index, const EntityId& member, const MapPos& target) {
  SFormationMemberRecord& record = m_Records[index];
  record.member = member;
  record.target = target;
  // Drops the path of an earlier order, which led to another goal.
  record.path.Reset();
}

bool EntFormChain::Build(FormationTarget* target) {
  m_ucFailed = 0;
  m_Units.RemoveDead();
  const LONG n = m_Units.GetCount();
  if (n == 0 || target == nullptr) {
    m_iMemberCount = 0;
    return false;
  }
  m_ucMoveKind = 1;
  m_fFacing = target->fStopDir;
  // Overwrites the whole word, so the started bit of an earlier order goes too.
  m_dwOrderFlags = (target->flags & 1) != 0 ? kFormationOrderFlagTarget : 0;
  m_ucLayoutFlag = target->type;
  MapPos destination;
  target->GetTargetMapPos(&destination);

  int filled = 0;
  // Gives all units the same goal. Units past the 150th get no record, and StartMemberMove then
  // refuses them.
  auto everyoneTo = [&](const MapPos& goal) {
    filled = 0;
    for (CEntityListNode* node = m_Units.GetHead(); node != nullptr && filled < kFormationRecordCount;
         node = CEntityList::NextOf(node))
      FillRecord(filled++, node->m_Id, goal);
    m_iMemberCount = filled;
  };

  if (m_iLayer == 1) {
    // The air layout works on the world's base map.
    if (const CMapGrid* grid = destination.GetMapGrid()) {
      // Shifts the cells by the grid's origin while eidMap still names the old map; only then is
      // the map replaced by the base map and the float position derived from the new cells.
      destination.sp.x = static_cast<SHORT>(destination.sp.x + grid->m_sOriginX);
      destination.sp.y = static_cast<SHORT>(destination.sp.y + grid->m_sOriginY);
    }
    if (const SWorld* world = destination.eidMap.GetWorld()) destination.eidMap = world->eidBaseMap;
    destination.sp.level = 0;
    destination.FloatFromCell();
    // Flyers sent at a live entity get no grid, whatever the layout flag says; ground members
    // still go on to the flag test below.
    if (target->target.IsLiveEntity()) {
      everyoneTo(destination);
      return filled > 0;
    }
  }
  if (m_ucLayoutFlag == 0) {
    everyoneTo(destination);
    return filled > 0;
  }

  static_assert(kFormationRecordCount >= 1);
  MapPos positions[kFormationRecordCount];
  const LONG wanted = n < kFormationRecordCount ? n : kFormationRecordCount;
  const int placed = Layout(destination, wanted, positions);
  EntityId members[kFormationRecordCount];
  MapPos goals[kFormationRecordCount];
  int assigned = 0;
  if (placed > 0) {
    assigned = AssignMembers(positions, placed, members, goals);
  } else {
    // Without a single slot the members still get the plain destination, so the order is carried
    // out unformed. The facing byte belongs to the group, so both layers see it cleared.
    m_pOwner->m_ucFacingValid = 0;
    m_ucFailed = 1;
    m_ucOk = 0;
    for (CEntityListNode* node = m_Units.GetHead(); node != nullptr && assigned < kFormationRecordCount;
         node = CEntityList::NextOf(node)) {
      members[assigned] = node->m_Id;
      goals[assigned++] = destination;
    }
  }
  ClearGroups();
  filled = 0;
  // Skips members that are no longer live and closes the gaps, so the records stay contiguous from
  // index 0.
  for (int i = 0; i < assigned; ++i)
    if (members[i].IsLive()) FillRecord(filled++, members[i], goals[i]);
  m_iMemberCount = filled;
  return filled > 0;
}

BYTE EntFormChain::PriorityOf(const SEntity* entity) {
  const SEntityType* type = entity != nullptr ? entity->pType : nullptr;
  return type != nullptr && type->MoveShell ? type->MoveShell->cFormationPriority : 0;
}

// Up to three members fit one row of three; larger groups form a near-square block. Ten members
// give 3.16 + 0.4995 = 3.66, so 4 columns, while four give 2.4995, so 2.
LONG EntFormChain::ColumnsFor(LONG memberCount) {
  if (memberCount <= 3) return 3;
  // The constant alone makes the rounding go up: no further bias is added
  // (9 members give 3 columns, not 4).
  return static_cast<LONG>(std::lrintf(FastSqrt(static_cast<float>(memberCount)) + kFormationColumnRound));
}

LONG EntFormChain::ComputeColumns() const { return ColumnsFor(m_Units.GetCount()); }

// Priorities of one ten share a bucket (10 and 14 give 1, 21 gives 2).
LONG EntFormChain::Bucket(BYTE key) { return XxxFloatToIntDown(static_cast<float>(key) * 0.1f); }

// Keeps the groups in ascending key order by inserting each new key before the first larger one:
// members with keys 5, 2, 5 give key 2 with one member, then key 5 with two. It adds to m_Groups
// without emptying it, so the chain must be empty beforehand.
void EntFormChain::BuildGroups() {
  for (CEntityListNode* node = m_Units.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    SEntity* member = node->m_Id.Resolve();
    if (member == nullptr) continue;
    const BYTE key = PriorityOf(member);
    CFormationGroupNode* group = static_cast<CFormationGroupNode*>(m_Groups.GetHead());
    for (; group != nullptr; group = static_cast<CFormationGroupNode*>(group->next)) {
      if (group->key == key) {
        ++group->count;
        // On the ground the member with the largest radius represents the group, the later one on
        // a tie; in the air it is simply the last member met.
        if (FormationGroundRadius(member) >= FormationGroundRadius(group->representative) || member->ucLayer == 1)
          group->representative = member;
        break;
      }
      if (group->key > key) {
        CFormationGroupNode* fresh = new CFormationGroupNode();
        fresh->key = key;
        fresh->count = 1;
        fresh->representative = member;
        m_Groups.InsertBefore(group, fresh);
        break;
      }
    }
    if (group == nullptr) {
      CFormationGroupNode* fresh = new CFormationGroupNode();
      fresh->key = key;
      fresh->count = 1;
      fresh->representative = member;
      m_Groups.AddTail(fresh);
    }
  }
}

// Rebuilds the unit list in group order, keeping the old order inside each group. BuildGroups must
// have run first: an id whose priority has no group is not put back, so without groups the list
// would end up empty.
void EntFormChain::SortBySameUnit() {
  CEntityList same("SameUnit");
  for (CEntityListNode* node = m_Units.GetHead(); node != nullptr; node = CEntityList::NextOf(node))
    same.AddId(node->m_Id);
  m_Units.Clear();
  for (auto* group = static_cast<CFormationGroupNode*>(m_Groups.GetHead()); group != nullptr;
       group = static_cast<CFormationGroupNode*>(group->next))
    for (CEntityListNode* node = same.GetHead(); node != nullptr; node = CEntityList::NextOf(node))
      if (PriorityOf(node->m_Id.Resolve()) == group->key) m_Units.AddId(node->m_Id);
}

// Moves the position along the depth axis by StepOffset(k) spacings. With facing 0 and spacing 2,
// step 1 adds 2 to y and step 2 subtracts 2. An angle outside -180 to 180, such as
// kFormationNoFacing, leaves the position unchanged.
void EntFormChain::OffsetAlongFacing(MapPos* pos, int k) const {
  const float theta = m_fGridFacing;
  float s = 0.0f;
  float c = 0.0f;
  FormationFacingTerms(theta, &s, &c);
  const float d = static_cast<float>(StepOffset(k)) * m_fSpacing;
  // FormationFacingTerms drops the signs, so each quadrant puts them back; in all four the move is
  // d times (-sin, -cos) of the angle.
  if (theta >= 90.0f && theta <= 180.0f) {
    pos->fp.x -= s * d;
    pos->fp.y += c * d;
  } else if (theta >= -180.0f && theta < -90.0f) {
    pos->fp.x += s * d;
    pos->fp.y += c * d;
  } else if (theta >= -90.0f && theta < 0.0f) {
    pos->fp.x += s * d;
    pos->fp.y -= c * d;
  } else if (theta >= 0.0f && theta < 90.0f) {
    pos->fp.x -= s * d;
    pos->fp.y -= c * d;
  }
}

// At right angles to OffsetAlongFacing in every quadrant: with facing 0 a step of 2 gives dx 2, dy
// 0. Which hand of the formation a positive d goes to differs between quadrants.
void EntFormChain::LateralOffset(float d, float* dx, float* dy) const {
  const float theta = m_fGridFacing;
  float s = 0.0f;
  float c = 0.0f;
  FormationFacingTerms(theta, &s, &c);
  *dx = 0.0f;
  *dy = 0.0f;
  if (theta >= 90.0f && theta <= 180.0f) {
    *dx = c * d;
    *dy = s * d;
  } else if (theta >= -180.0f && theta < -90.0f) {
    *dx = -(c * d);
    *dy = s * d;
  } else if (theta >= -90.0f && theta < 0.0f) {
    *dx = -(c * d);
    *dy = -(s * d);
  } else if (theta >= 0.0f && theta < 90.0f) {
    *dx = c * d;
    *dy = -(s * d);
  }
}

// Slot 0 lies on the anchor and the others alternate around it: with spacing 2, slots 0 to 4 sit
// at 0, -2, +2, -4, +4. All start as not valid, which also wipes the marks of an earlier solve.
void EntFormChain::BuildRowSlots(int row) {
  SFormationRow& r = m_Grid[row];
  for (int j = 0; j < kFormationSlotsPerRow; ++j) {
    SFormationSlot& slot = r.slots[j];
    slot.pos = MapPos();
    slot.pos.eidMap = r.anchor.eidMap;
    slot.pos.sp.level = r.anchor.sp.level;
    slot.pos.fp.z = r.anchor.fp.z;
    float dx = 0.0f;
    float dy = 0.0f;
    LateralOffset(static_cast<float>(StepOffset(j)) * m_fSpacing, &dx, &dy);
    slot.pos.fp.x = r.anchor.fp.x + dx;
    slot.pos.fp.y = r.anchor.fp.y + dy;
    slot.valid = 0;
    slot.pos.CellFromFloatFloor();
  }
}

// Anchors arrive in step order 0, -1, +1, -2, +2 and leave sorted along the depth axis. With 5
// rows the old indices become 3, 1, 0, 2, 4, that is offsets -2 to +2; rows 6, 8 and so on follow
// as +3, +4. The rest become empty positions. With one row the step order stays.
void EntFormChain::OrderRows(LONG rows) {
  if (rows <= 1) return;
  if (rows > kFormationRowCount) rows = kFormationRowCount;
  MapPos old[kFormationRowCount];
  for (int r = 0; r < kFormationRowCount; ++r) old[r] = m_Grid[r].anchor;
  int next = 0;
  const int highestOdd = (rows - 1) % 2 == 1 ? static_cast<int>(rows - 1) : static_cast<int>(rows - 2);
  for (int r = highestOdd; r >= 1; r -= 2) m_Grid[next++].anchor = old[r];
  for (int r = 0; r < rows; r += 2) m_Grid[next++].anchor = old[r];
  for (int r = static_cast<int>(rows); r < kFormationRowCount; ++r)
    if (r % 2 == 0) m_Grid[next++].anchor = old[r];
  while (next < kFormationRowCount) m_Grid[next++].anchor = MapPos();
}

// Averages lateral numbers, since storage indices alternate between the sides. Valid slots 0, 2
// and 4 have numbers 4, 3 and 2, mean 3, which is slot 2. The division drops any fraction.
int EntFormChain::PickCentreSlot() const {
  int sum = 0;
  int valid = 0;
  for (int number = 0; number < kFormationSlotsPerRow; ++number) {
    if (m_Grid[0].slots[kFormationCentreNumber[number]].valid != 0) {
      sum += number;
      ++valid;
    }
  }
  return kFormationCentreNumber[sum / (valid > 0 ? valid : 1)];
}

int EntFormChain::Layout(const MapPos& destination, LONG n, MapPos* out) {
  try {
    BuildGroups();
    SortBySameUnit();
    m_iColumns = ComputeColumns();
    SEntity* nearest = nullptr;
    float best = kFormationNearestBound;
    for (CEntityListNode* node = m_Units.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
      SEntity* member = node->m_Id.Resolve();
      if (member == nullptr) continue;
      const float d = Vec2DistanceSquared(member->fpPos.x, member->fpPos.y, destination.fp.x, destination.fp.y);
      if (d < best) {
        best = d;
        nearest = member;
      }
    }
    m_iRows = 0;
    float radius = 0.0f;
    for (auto* group = static_cast<CFormationGroupNode*>(m_Groups.GetHead()); group != nullptr;
         group = static_cast<CFormationGroupNode*>(group->next)) {
      // Rounds up per group, because groups do not share rows in this count: groups of 4 and 2
      // with 3 columns need 2 + 1 = 3 rows.
      m_iRows += (group->count + m_iColumns - 1) / m_iColumns;
      const float r = FormationLayoutRadius(group->representative);
      if (r > radius) radius = r;
    }
    // The widest representative sets one spacing for the whole grid. A radius of 0.5 gives 0.9,
    // and the cap holds the spacing to 1.6 x 1.8 = 2.88.
    if (radius > kFormationSpacingLimit) radius = kFormationSpacingLimit;
    m_fSpacing = radius * kFormationSpacingFactor;
    m_fGridFacing = m_fFacing;
    PlaceGrid(destination, nearest, n);
    if (m_ucFailed != 0) return 0;
    const int count = CollectSlots(n);
    for (int i = 0; i < count; ++i) {
      out[i] = m_Results[i];
      out[i].CellFromFloatFloor();
    }
    return count;
  } catch (...) {
    // Only marks the exception on the server, if there is one; it still travels on to the caller.
    if (g_pGameServer != nullptr) g_pGameServer->m_bCrashHandled = 1;
    throw;
  }
}

// Rebuilds the grid from nothing, so it can run twice in one layout. Rows must be ordered before
// their slots are built, as the slots are placed from the final anchors.
void EntFormChain::BuildGridAndSolve(const MapPos& anchor, LONG n) {
  for (int r = 0; r < kFormationRowCount; ++r) {
    m_Grid[r].anchor = anchor;
    OffsetAlongFacing(&m_Grid[r].anchor, r);
    m_Grid[r].anchor.CellFromFloatFloor();
  }
  OrderRows(m_iRows);
  for (int r = 0; r < kFormationRowCount; ++r) BuildRowSlots(r);
  FormationSlotSolver(*this).Solve(n);
}

void EntFormChain::PlaceGrid(const MapPos& destination, SEntity* nearest, LONG n) {
  m_Destination = destination;
  m_Destination.CellFromFloatFloor();
  IFormationServices* services = GetFormationServices();
  MapPos anchor = m_Destination;
  // Searches along the depth axis for a spot where the nearest member can stand. The 51 tries
  // cover steps 0 to 49, offsets -25 to +24 spacings; if none passes, the anchor stays at the
  // destination.
  for (int attempt = 0; attempt < kFormationAnchorTries; ++attempt) {
    // The first step is tried twice.
    const int k = attempt == 0 ? 0 : attempt - 1;
    MapPos candidate = m_Destination;
    OffsetAlongFacing(&candidate, k);
    candidate.CellFromFloatFloor();
    if (services->CanStandAt(nearest, candidate)) {
      anchor = candidate;
      break;
    }
  }
  BuildGridAndSolve(anchor, n);
  // OrderRows has moved the chosen anchor away from index 0 when there are several rows (to index
  // 2 of 5, for instance), so its row is found again by map and cell.
  int anchorRow = 0;
  for (int r = 0; r < kFormationRowCount; ++r) {
    const MapPos& a = m_Grid[r].anchor;
    if (a.eidMap.SameEntity(anchor.eidMap) && a.sp.x == anchor.sp.x && a.sp.y == anchor.sp.y) {
      anchorRow = r;
      break;
    }
  }
  const MapPos rowAnchor = m_Grid[anchorRow].anchor;
  // Must be a copy: BuildGridAndSolve takes its anchor by reference and overwrites m_Grid while
  // still reading it.
  const MapPos centre = m_Grid[anchorRow].slots[PickCentreSlot()].pos;
  // When blocked slots push the taken ones to one side, the grid is laid once more around their
  // middle. This happens at most once; the new centre is not tested again.
  if (!(centre.eidMap.SameEntity(rowAnchor.eidMap) && centre.sp.x == rowAnchor.sp.x && centre.sp.y == rowAnchor.sp.y))
    BuildGridAndSolve(centre, n);
}

// Takes valid slots row by row in storage order, so within a row those nearest the anchor come
// first. Callers keep n within kFormationRecordCount, the size of m_Results.
int EntFormChain::CollectSlots(LONG n) {
  int count = 0;
  for (int r = 0; r < kFormationRowCount && count < n; ++r)
    for (int j = 0; j < kFormationSlotsPerRow && count < n; ++j)
      if (m_Grid[r].slots[j].valid != 0) m_Results[count++] = m_Grid[r].slots[j].pos;
  return count;
}

bool EntFormChain::StartMemberMove(SEntity* entity) {
  if (entity == nullptr || static_cast<LONG>(entity->ucLayer) != m_iLayer) return false;
  const int index = FindMemberRecord(entity);
  if (index < 0) return false;
  IFormationServices* services = GetFormationServices();
  const FormationTarget& target = m_pOwner->GetTarget();
  // A member cannot walk to itself, so the target of the order stops and reports no start.
  if (target.target.kind == Complexid::KIND_ENTITY && target.target.eid.SameEntity(entity->Id)) {
    services->Stop(entity);
    return false;
  }
  const DWORD frame = XxxGetGameServerFrame();
  // The first member to start plans for the whole layer; the frame kept here stops later starts
  // from planning again.
  if (m_dwStartFrame == 0) {
    if (m_pOwner->m_ucFacingValid != 0) m_dwOrderFlags |= kFormationOrderFlagStarted;
    m_dwStartFrame = frame;
    PlanGroupPaths();
  }
  SFormationMemberRecord& record = m_Records[index];
  const bool toEntity = target.target.IsLiveEntity();
  Complexid moveTarget;
  if (toEntity)
    moveTarget = target.target;
  else
    moveTarget.AssignMapPos(record.target);
  // The prepared path is handed over only in the frame it was planned; a member that starts later
  // passes none.
  CAttackPath* path = m_dwStartFrame == frame ? &record.path : nullptr;
  if (services->MoveTo(entity, moveTarget, m_ucMoveKind, m_dwOrderFlags | 1, path)) {
    if (m_ucLayoutFlag != 0) services->SetStopDirection(entity, m_fFacing);
    return true;
  }
  if (!toEntity) services->Stop(entity);
  return false;
}

void EntFormChain::PlanGroupPaths() {
  if (m_iMemberCount <= 0) return;
  const FormationTarget& target = m_pOwner->GetTarget();
  SEntity* leader = target.target.IsLiveEntity() ? target.target.GetEntity() : nullptr;
  IFormationServices* services = GetFormationServices();
  SEntity* members[kFormationRecordCount];
  MapPos goals[kFormationRecordCount];
  CAttackPath* paths[kFormationRecordCount];
  LONG count = 0;
  const LONG records = m_iMemberCount < kFormationRecordCount ? m_iMemberCount : kFormationRecordCount;
  for (LONG i = 0; i < records; ++i) {
    SFormationMemberRecord& record = m_Records[i];
    SEntity* member = record.member.Resolve();
    if (member == nullptr) continue;
    // The leader is the target itself: its record takes its present position, and it gets no path,
    // formation id or flag change here.
    if (member == leader) {
      record.target = leader->mpPos;
      continue;
    }
    // An entity held by two records enters the query once, with the goal of the first.
    bool listed = false;
    for (LONG j = 0; j < count && !listed; ++j) listed = members[j] == member;
    if (listed) continue;
    services->SetFormationId(member, m_pOwner->GetId());
    // Sets or clears the bit, so an order without the target flag also undoes what an earlier
    // order left on the member.
    if ((m_dwOrderFlags & kFormationOrderFlagTarget) != 0)
      member->dwFlags2 |= kFormationStandAsideFlag;
    else
      member->dwFlags2 &= ~kFormationStandAsideFlag;
    record.path.Reset();
    record.path.m_pEntity = member;
    record.path.m_cidTarget.AssignMapPos(record.target);
    members[count] = member;
    goals[count] = record.target;
    // Points into m_Records, so the query writes its result where StartMemberMove picks it up.
    paths[count] = &record.path;
    ++count;
  }
  MapPos shared;
  target.GetTargetMapPos(&shared);
  services->RunGroupPaths(members, count, goals, paths, leader, shared);
}
