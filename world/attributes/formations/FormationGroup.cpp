/*
 * Keeps a set of entities moving together towards one shared target, and routes its movement and
 * path queries through a replaceable services object. Members go into one common list and are also
 * offered to a ground chain and an air chain. Setting a target settles the stop direction first,
 * stores both in the shared target object, and then has the two chains build from it. Distance
 * queries walk the common list, while a member's own goal is read from the chain records. Groups
 * register in the game server's object id table, which is how an id is turned back into a group.
 */
#include "world/attributes/formations/FormationGroup.h"

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "gameserver/pathfinder/PathFinder.h"
#include "gameserver/server/GameServer.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/math/Vectors.h"

namespace {

// Start values for the distance search. Real distances are expected between them, so a member 9999
// or more away is never picked as the nearest.
constexpr float kFormationFarthestStart = -9999.0f;
constexpr float kFormationNearestStart = 9999.0f;
// A member this near its goal counts as arrived.
constexpr float kFormationArrivedDistance = 1.5f;

IFormationServices g_FormationDefaultServices;
IFormationServices* g_pFormationServices = nullptr;

// Gives null when there is no move controller, so callers test a single pointer for both cases.
MovePart* FormationMovePart(const SEntity* entity) {
  return g_pCAMove != nullptr ? g_pCAMove->GetMovePart(entity) : nullptr;
}

}  // namespace

// Falls back to the default object, so the result is never null and callers need no check.
IFormationServices* GetFormationServices() {
  return g_pFormationServices != nullptr ? g_pFormationServices : &g_FormationDefaultServices;
}

// Null brings the defaults back. The object is only pointed to, not owned, so it must outlive its
// use here.
void SetFormationServices(IFormationServices* services) { g_pFormationServices = services; }

bool IFormationServices::CanStandAt(const SEntity* entity, const MapPos& pos) {
  return g_pPathFinder != nullptr && g_pPathFinder->CanStandAt(entity, pos);
}

bool IFormationServices::CanWalkStraight(SEntity* entity, const MapPos& from, const MapPos& to) {
  // A negative start x is refused before the path finder is asked.
  if (from.sp.x < 0 || g_pPathFinder == nullptr) return false;
  // LineFree takes a pointer to a non-const end position, so it gets a copy and the caller's
  // position stays unchanged.
  MapPos end = to;
  return g_pPathFinder->LineFree(entity, from, &end);
}

bool IFormationServices::MoveTo(SEntity* entity, const Complexid& target, BYTE kind, DWORD flags, CAttackPath* path) {
  return g_pCAMove != nullptr && g_pCAMove->MoveTo(entity, target, kind, flags, path, 0.0f, 0.0f);
}

void IFormationServices::Stop(SEntity* entity) {
  if (g_pCAMove != nullptr) g_pCAMove->Stop(entity);
}

void IFormationServices::SetStopDirection(SEntity* entity, float angle) {
  if (g_pCAMove != nullptr) g_pCAMove->SetStopDirection(entity, nullptr, angle);
}

float IFormationServices::DistanceToMoveTarget(const SEntity* entity) {
  const MovePart* part = FormationMovePart(entity);
  // Zero also stands for having no valid move target. MemberByDistance therefore treats such a
  // member as arrived when it looks for the nearest moving one.
  if (part == nullptr || part->m_pTarget == nullptr || !part->m_pTarget->target.IsValid()) return 0.0f;
  return part->m_pTarget->DistanceToTarget(entity);
}

void IFormationServices::SetFormationId(SEntity* entity, DWORD id) {
  if (g_pCAMove != nullptr) g_pCAMove->SetFormationId(entity, id);
}

FormationGroup* IFormationServices::GetFormation(const SEntity* entity) {
  return g_pCAMove != nullptr ? g_pCAMove->GetFormation(entity) : nullptr;
}

bool IFormationServices::GetFormationGoal(const SEntity* entity, MapPos* out) {
  const FormationGroup* group = GetFormation(entity);
  return group != nullptr && group->GetMemberGoal(entity, out);
}

const CAttackPath* IFormationServices::GetMovePath(const SEntity* entity) {
  const MovePart* part = FormationMovePart(entity);
  return part != nullptr ? part->GetPathIfAny() : nullptr;
}

void FormationTarget::Dump(std::string& text) const {
  CAttributeTarget::Dump(text);
  text += " fStopDir: ";
  AppendDumpFloat(text, fStopDir);
}

// Without a game server or id table the group is not registered and wantedId is ignored. A refused
// id throws before anything is registered or the target is allocated, so nothing has to be undone.
FormationGroup::FormationGroup(DWORD wantedId) : m_Members("FormationGroup"), m_Ground(this, 0), m_Air(this, 1) {
  if (g_pGameServer != nullptr && g_pGameServer->m_pObjectIdTable != nullptr) {
    CXxxObjectIdTable* table = g_pGameServer->m_pObjectIdTable;
    // A wanted id that another object holds is refused (the table would
    // hand out one id twice).
    if (wantedId != 0 && (wantedId == 0xFFFFFFFFu || table->Resolve(nullptr, wantedId).GetObject() != nullptr))
      throw CXxxException(XXX_E_BADFORMAT);
    m_pIdTable = table;
    // A wanted id is given back, not drawn: the next new id stays as it
    // was (unless the wanted one lies beyond it).
    const DWORD next = table->nextId;
    m_Handle = m_pIdTable->Register(this, nullptr, wantedId);
    // With next at 50, a wanted 60 moves it to 61, while a wanted 20 leaves it at 50. The addition
    // can't wrap to zero because 0xFFFFFFFF was refused above.
    if (wantedId != 0) table->nextId = wantedId >= next ? wantedId + 1 : next;
  }
  m_pTarget = new FormationTarget();
}

FormationGroup::~FormationGroup() {
  delete m_pTarget;
  m_pTarget = nullptr;
  // The table goes with its game server; a group that outlives it has no
  // entry left to give back.
  if (m_pIdTable != nullptr && g_pGameServer != nullptr && g_pGameServer->m_pObjectIdTable == m_pIdTable &&
      m_Handle.IsValid())
    m_pIdTable->Unregister(m_Handle);
}

void FormationGroup::AddMember(SEntity* entity) {
  if (entity == nullptr) return;
  // The list and both chains must be kept in step: distance searches read the list, goal lookups
  // read the chains.
  m_Members.AddEntity(entity);
  m_Ground.AddMember(entity);
  m_Air.AddMember(entity);
}

void FormationGroup::RemoveMember(SEntity* entity) {
  if (entity == nullptr) return;
  m_Members.RemoveEntity(entity);
  m_Ground.RemoveMember(entity);
  m_Air.RemoveMember(entity);
}

bool FormationGroup::StartMemberMove(SEntity* entity) {
  // The air chain is tried only when the ground chain returns false.
  return m_Ground.StartMemberMove(entity) || m_Air.StartMemberMove(entity);
}

// Picks the stop direction in order of preference: none when orderFlag ends up zero, then the
// caller's angle, then the direction from the members' mean centre to the goal. An empty group
// without a given angle keeps kFormationNoFacing.
bool FormationGroup::SetFormationTarget(const Complexid& target, BYTE orderFlag, DWORD flags,
                                        const float* stopDirection) {
  const int count = m_Members.GetCount();
  // A live entity as target, or a group of one, drops the order flag, and with it any stop
  // direction the caller passed.
  if (target.IsLiveEntity() || count == 1) orderFlag = 0;
  float stop = kFormationNoFacing;
  if (orderFlag == 0) {
    m_ucFacingValid = 0;
  } else if (stopDirection != nullptr) {
    stop = *stopDirection;
  } else if (count >= 2) {
    // The mean centre runs up to the first member that is gone, divided by
    // the whole count.
    Vec3 sum{0.0f, 0.0f, 0.0f};
    // Two members at x 0 and 10 have their mean at 5, so a goal at x 25 gives an x offset of 20.
    for (CEntityListNode* node = m_Members.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
      const SEntity* member = node->m_Id.Resolve();
      if (member == nullptr) break;
      sum.x += member->fpCenterPos.x;
      sum.y += member->fpCenterPos.y;
      sum.z += member->fpCenterPos.z;
    }
    const float n = static_cast<float>(count);
    const Vec3 goal = target.GetWorldPos();
    const Vec2 towards{goal.x - sum.x / n, goal.y - sum.y / n};
    stop = Vec2Angle(&towards);
  }
  // Both chains build from m_pTarget, so the target and its stop direction must be in place before
  // the Build calls.
  m_pTarget->SetTarget(&target, orderFlag, flags, nullptr);
  m_pTarget->fStopDir = stop;
  m_Ground.Build(m_pTarget);
  return m_Air.Build(m_pTarget);
}

// Measures from the head of the member list to the group's target, not to the leader's own move
// target. Zero is also returned for an empty group or a leader that no longer resolves.
float FormationGroup::LeaderDistance() const {
  const CEntityListNode* head = m_Members.GetHead();
  const SEntity* leader = head != nullptr ? head->m_Id.Resolve() : nullptr;
  if (leader == nullptr) return 0.0f;
  return Vec3Length(Vec3::Subtract(leader->fpPos, m_pTarget->target.GetWorldPos()));
}

SEntity* FormationGroup::FarthestMember() const { return MemberByDistance(true); }

SEntity* FormationGroup::NearestMovingMember() const { return MemberByDistance(false); }

// Returns null when no member qualifies. Comparisons are strict, so on a tie the earlier member in
// the list wins.
SEntity* FormationGroup::MemberByDistance(bool farthest) const {
  SEntity* best = nullptr;
  float bestDistance = farthest ? kFormationFarthestStart : kFormationNearestStart;
  IFormationServices* services = GetFormationServices();
  for (CEntityListNode* node = m_Members.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    SEntity* member = node->m_Id.Resolve();
    if (member == nullptr) continue;
    const float d = services->DistanceToMoveTarget(member);
    // With distances 1.0, 4.0 and 7.0 the farthest is 7.0 and the nearest moving is 4.0, since 1.0
    // counts as arrived. The farthest search has no such limit and can return a member at distance
    // zero.
    const bool better = farthest ? d > bestDistance : d > kFormationArrivedDistance && d < bestDistance;
    if (better) {
      bestDistance = d;
      best = member;
    }
  }
  return best;
}

void FormationGroup::Dump(std::string& text) const {
  text += "\n Formation members num: ";
  AppendDumpInt(text, m_Members.GetCount());
  text += "  Ground form num: ";
  AppendDumpInt(text, static_cast<int>(m_Ground.GetMemberCount()));
  text += " Air form num: ";
  AppendDumpInt(text, static_cast<int>(m_Air.GetMemberCount()));
  text += "\n Members:";
  for (CEntityListNode* node = m_Members.GetHead(); node != nullptr; node = CEntityList::NextOf(node)) {
    const SEntity* member = node->m_Id.Resolve();
    // The listing ends at the first member that is gone, so it can be shorter than the count
    // printed above.
    if (member == nullptr) break;
    text += "\n Member: id ";
    AppendDumpInt(text, static_cast<int>(member->Id.wId));
    text += " uid: ";
    AppendDumpInt(text, static_cast<int>(member->Id.uqId));
    text += " name: ";
    AppendDumpString(text, member->strName.GetText());
  }
}

bool FormationGroup::GetMemberGoal(const SEntity* entity, MapPos* out) const {
  if (entity == nullptr || out == nullptr) return false;
  // The ground chain is searched first, and the first record found supplies the goal. When neither
  // chain has one, out is left untouched.
  for (const EntFormChain* chain : {&m_Ground, &m_Air}) {
    const int index = chain->FindMemberRecord(entity);
    if (index < 0) continue;
    *out = chain->GetRecord(index).target;
    return true;
  }
  return false;
}

// Zero is never looked up and gives null. The cast does not check the object's type, so the id has
// to be one given to a group.
FormationGroup* FindFormationGroup(DWORD id) {
  if (id == 0 || g_pGameServer == nullptr || g_pGameServer->m_pObjectIdTable == nullptr) return nullptr;
  return static_cast<FormationGroup*>(g_pGameServer->m_pObjectIdTable->Resolve(nullptr, id).GetObject());
}
