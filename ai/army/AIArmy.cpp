/*
 * Keeps an army of a computer player: the chain of its units, its formations, its supply armies,
 * its target and order, and its save record. Members enter through AddMember or TransferUnits, and
 * the geometry, leader, counting and power methods walk the same chain, m_Elements. Supply armies
 * are armies of the same class, tied to their parent by a handle on one side and a reference list
 * on the other. SaveLoad and SaveLoadThink run the same sequence of calls for saving and loading,
 * so the order of those calls is the save format. During a load AddMember also notes each saved
 * member by position, and the later parts of the record name members by that position.
 */
#include "ai/army/AIArmy.h"

#include <algorithm>
#include <clocale>
#include <locale.h>
#include <cstdio>
#include <vector>

#include "ai/analysis/AIMilitaryBlock.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitQueries.h"
#include "ai/entities/AIUnitTests.h"
#include "ai/objects/AICachedCast.h"
#include "ai/objects/AIPReference.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/pathfinder/PlasmaPos.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"
#include "world/math/Vectors.h"
#include "world/shapes/GridShape.h"

namespace {

AI_DEFINE_CREATOR(g_AIArmyCreator, CAIP_Army);

CAIE* MemberElement(const _VElement* node) { return CAIP_Army::MemberOf(node); }


// Move class 2 counts as flying here; the leader choice and AllFlying both rest on this test.
bool IsFlyingMember(const CAIE* element) { return GetMoveClass(element) == 2; }

// A unit can move when its entity carries move data; a null element or one without an entity
// answers false.
bool CanMoveMember(const CAIE* element) {
  const SEntity* entity = element != nullptr ? element->GetEntity() : nullptr;
  return entity != nullptr && entity->apData[ED_MOVE] != nullptr;
}

// The unit class that takes aggression 4 under the recall flag: units that
// do not fight.
bool IsRecallClass(const CAIE_Army* member) {
  // The companion, when there is one, stands for the unit in class tests; without one the member
  // element is tested itself. CountClass, TransferUnits and GetPowerRecord choose the same way.
  const CAIE* unit = member->m_pCompanion != nullptr ? member->m_pCompanion : member;
  return !IsFightingUnit(unit);
}

// Brings an angle into 0 up to but not including 360 by whole turns: -45 becomes 315, 405 becomes
// 45, and 360 becomes 0.
float NormaliseDegrees(float angle) {
  while (angle < 0.0f) angle += 360.0f;
  while (angle >= 360.0f) angle -= 360.0f;
  return angle;
}

}  // namespace

CAIClassRegistration* CAIP_Army::GetAIClassRegistration() const {
  // The lookup by class name runs on the first call and its result is shared by all armies from
  // then on.
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAIP_Army::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

// A row's place is its formation kind, so the rows must keep the order of the kind constants. The
// names are padded to nine characters, as is the "Unknown  " of FormationName.
const SAIFormationKind kAIFormationTable[kAIFormationKinds] = {
    {"Disabled ", false, 1000, 999.0f, 999.0f, 0},
    {"Loose    ", false, 1000, 12.0f, 12.0f, 12000},
    {"Tight    ", false, 500, 8.0f, 3.0f, 7000},
    {"SafeLoose", true, 1000, 12.0f, 12.0f, 12000},
    {"SafeTight", true, 250, 8.0f, 3.0f, 7000},
};

// Construct takes the player for the timers and the centre from m_pAIPlayer, so Attach has to run
// before it.
CAIP_Army::CAIP_Army(CAIPlayer* player, const char* name)
    : m_Tracked(player), m_RegElement2(this), m_Name(player), m_NearEnemies(player) {
  Attach(player, false);
  Construct(name);
}

// The base class reads its part of the stream first, which is why m_Name and m_NearEnemies can
// already use m_pAIPlayer. Construct gets no name, since SaveLoad reads the saved one, and it runs
// first so that the saved timers and settings replace its defaults.
CAIP_Army::CAIP_Army(SAILoad, CXxxMemStream& stream)
    : CAIP(kAILoad, stream),
      m_Tracked(AIRequireStreamPlayer(stream)),
      m_RegElement2(this),
      m_Name(m_pAIPlayer),
      m_NearEnemies(m_pAIPlayer) {
  Construct(nullptr);
  // An exception that leaves a constructor skips this class's destructor, so the links that
  // members and formations already hold to this object have to be undone here before it is passed
  // on.
  try {
    SaveLoad(stream);
  } catch (...) {
    // A refused record: the formations and members read so far leave (no
    // order), the supply list read so far goes.
    DeleteFormations();
    ReleaseMembers();
    m_SupplyArmyList.DeleteAll();
    throw;
  }
}

// Cuts the members loose without going through LeaveArmy, for a load that failed half way. The
// back pointers of a member and its mover are cleared only if the member names this army, so one
// that belongs elsewhere keeps its army.
void CAIP_Army::ReleaseMembers() {
  // The head is read afresh in each round because RemoveElement takes the node out of the chain;
  // the member is looked up before that, while the node is still linked.
  while (_VElement* node = m_Elements.head) {
    CAIE_Army* member = MemberOf(node);
    RemoveElement(static_cast<CAIElementLink*>(node)->m_pElement);
    if (member != nullptr && member->m_pArmy == this) {
      member->m_pArmy = nullptr;
      if (auto* mover = dynamic_cast<CAIE_Mover*>(member->m_pCompanion)) mover->m_pArmy = nullptr;
    }
  }
}

// The set-up shared by both constructors. A null name leaves m_Name as it is, and a null player is
// accepted.
void CAIP_Army::Construct(const char* name) {
  CAIPlayer* player = m_pAIPlayer;
  // The centre is bound to the live member chain and reads it through MemberElement, so it needs
  // no list of its own.
  m_Center.Bind(player, &m_Elements, &MemberElement, 500);
  m_Power.Reset();
  if (name != nullptr) m_Name.Set(name);
  m_Timer10000.Init(player, 10000);
  m_Timer8000.Init(player, 8000);
  // A self-driven player gets the shorter interval of 2000; the other modes, and no player, get
  // 3000.
  m_TimerMode.Init(player, player != nullptr && player->GetMode() == kAIModeSelfDriven ? 2000 : 3000);
  m_PowerTimer.Init(player, 500);
  m_Timer1000.Init(player, 1000);
  m_Timer20000.Init(player, 20000);
  m_ArmyTimer.Init(player, 1000);
  m_CombatTimer.Init(player, kAIArmyCombatInterval);
  m_ReplanTimer.Init(player, kAIArmyReplanInterval);
  m_FormationTimer.Init(player, kAIArmyFormationInterval);
  m_MergeTimer.Init(player, kAIArmyMergeInterval);
  m_afProgress[kAIProgressWaitLimit] = kAIArmyWaitLimit;
  m_bAggression = kAIArmyDefaultAggression;
  m_bCreated = 1;
}

// Formations go first, while their members are still linked. Then the army leaves its chain, the
// members leave the army, the parent drops its reference, and the supply list and the order go
// last.
CAIP_Army::~CAIP_Army() {
  DeleteFormations();
  if (m_pArmyChain != nullptr) {
    m_pArmyChain->Remove(&m_RegElement2);
    m_pArmyChain = nullptr;
  }
  // The loop ends because each round takes the head out: a foreign or unknown element by
  // RemoveElement, an own member by LeaveArmy, which therefore has to unlink the member from this
  // chain.
  while (_VElement* node = m_Elements.head) {
    CAIE_Army* member = MemberOf(node);
    if (member == nullptr || member->m_pArmy != this) {
      RemoveElement(static_cast<CAIElementLink*>(node)->m_pElement);
      continue;
    }
    member->LeaveArmy();
  }
  // The cast gives null when the parent is gone or is no army, and then there is no list to clean.
  if (CAIP_Army* parent = dynamic_cast<CAIP_Army*>(AIObjectOf(m_hParent)))
    CAIPReference::Remove(parent->m_SupplyArmyList, this);
  m_SupplyArmyList.DeleteAll();
  // A damaged save's order reference can name the army itself.
  CAIP* order = AIObjectOf(m_hOrder);
  // The handle is emptied before Delete, so code that runs during the deletion finds no order on
  // this army.
  m_hOrder = CXxxObjectHandle();
  if (order != nullptr && order != this) order->Delete();
}

void CAIP_Army::OnMemberLeft(CAIE_Army* member) {
  if (member != nullptr) member->LeaveFormation();
}

// A formation that is not in the list is left alone, not deleted. The engaged pointer and the
// surround points are cleared before Delete, as they would otherwise point at freed memory; the
// points themselves keep their position and radius.
void CAIP_Army::RemoveFormation(CAIP_Formation* formation) {
  auto at = std::find(m_Formations.begin(), m_Formations.end(), formation);
  if (at == m_Formations.end()) return;
  m_Formations.erase(at);
  if (m_pEngagedFormation == formation) m_pEngagedFormation = nullptr;
  for (SAISurroundPoint& point : m_SurroundPoints)
    if (point.pFormation == formation) point.pFormation = nullptr;
  formation->Delete();
}

// Each formation is out of the list before its Delete runs. The surround points are dropped as a
// whole, unlike in RemoveFormation, since no formation is left for them to name.
void CAIP_Army::DeleteFormations() {
  while (!m_Formations.empty()) {
    CAIP_Formation* formation = m_Formations.back();
    m_Formations.pop_back();
    formation->Delete();
  }
  m_pEngagedFormation = nullptr;
  m_SurroundPoints.clear();
}

// The result is null for a null node and for an element that is no army element, so code that
// walks the chain has to test it.
CAIE_Army* CAIP_Army::MemberOf(const _VElement* node) {
  if (node == nullptr) return nullptr;
  return AICachedCast<CAIE_Army>(static_cast<const CAIElementLink*>(node)->m_pElement);
}

CAIP_Military* CAIP_Army::GetManager() const { return AIGetMilitary(m_pAIPlayer); }

// ---- Geometry.

MapPos* CAIP_Army::GetLeadMapPos(MapPos* out) const { return m_Center.GetMapPos(out); }
MapPos* CAIP_Army::GetMapPos(MapPos* out) const { return m_Center.GetMapPos(out); }
CellPos* CAIP_Army::xmGetPos(CellPos* out) const { return m_Center.xmGetPos(out); }
float CAIP_Army::xmGetRadius() const { return m_Center.xmGetRadius(); }

// ---- Settings.

void CAIP_Army::SetFormation(BYTE kind) {
  // An unknown kind is stored, but the safe-move flag and the interval keep their last values.
  // Going from SafeTight to Loose clears the flag and raises the interval from 250 to 1000.
  m_nFormation = kind;
  if (kind >= kAIFormationKinds) return;
  const SAIFormationKind& row = kAIFormationTable[kind];
  if (row.bSafe)
    m_dwMoveFlags |= kAIMoveSafe;
  else
    m_dwMoveFlags &= ~kAIMoveSafe;
  m_dwFormationInterval = row.dwInterval;
  m_ArmyTimer.m_dwInterval = row.dwInterval;
}

// The wider group starts at four members: three still take fSpacingFew, four take fSpacingMany. An
// unknown kind has a spacing of 0.
float CAIP_Army::Spacing(BYTE kind, DWORD members) {
  if (kind >= kAIFormationKinds) return 0.0f;
  return members > 3 ? kAIFormationTable[kind].fSpacingMany : kAIFormationTable[kind].fSpacingFew;
}

DWORD CAIP_Army::GatherLimit(BYTE kind) { return kind < kAIFormationKinds ? kAIFormationTable[kind].dwGatherLimit : 0; }

const char* CAIP_Army::FormationName(BYTE kind) {
  return kind < kAIFormationKinds ? kAIFormationTable[kind].pszName : "Unknown  ";
}

// The locked flag turns the whole call into nothing, the stored value included. Otherwise the
// value is stored, and a command is queued just for members whose current aggression differs, so a
// repeated call adds no needless commands.
void CAIP_Army::SetAggression(BYTE value) {
  if ((m_dwArmyFlags2 & kAIArmy2AggressionLocked) != 0) return;
  m_bAggression = value;
  for (_VElement* node = m_Elements.head; node != nullptr; node = node->next) {
    CAIE_Army* member = MemberOf(node);
    if (member == nullptr) continue;
    // The condition covers both tests before the choice is made. With the recall flag set and a
    // value of 0, a unit that does not fight gets kAIArmyDefaultAggression while the fighting ones
    // get 0.
    const BYTE wanted =
        (m_dwArmyFlags2 & kAIArmy2RecallAggression) != 0 && IsRecallClass(member) ? kAIArmyDefaultAggression : value;
    if (member->GetCurrentAggression() != wanted && m_pAIPlayer != nullptr)
      m_pAIPlayer->QueueAggression(member->GetEntity(), wanted);
  }
}

// Turns the target into a plain position. Emptying the object handle matters for a supply army,
// because GetFollowedParent reads the parent from it; the ordered words start again from 0.
void CAIP_Army::SetTarget(const MapPos& pos) {
  m_Target.hObject = CXxxObjectHandle();
  m_Target.mpPos = pos;
  m_Target.ucKind = kAIRefPosition;
  m_dwOrderedChanges = 0;
  m_dwOrderedWord = 0;
}

// The army owns its order: a different order, or null, deletes the previous one, while setting the
// same order again leaves it alive.
void CAIP_Army::SetOrder(CAIP* order) {
  if (CAIP* previous = AIObjectOf(m_hOrder); previous != nullptr && previous != order) previous->Delete();
  m_hOrder = order != nullptr ? order->GetHandle() : CXxxObjectHandle();
}

// The position in the reference stays as it was. The leading :: picks the free function, since the
// class's own GetHandle would hide it.
void CAIP_Army::FollowObject(SAIArmyRef& ref, const CAIMassObject* object, BYTE kind) {
  ref.hObject = ::GetHandle(object);
  ref.ucKind = kind;
}

void CAIP_Army::SetHeldBack(bool on) {
  if (on)
    m_dwArmyFlags |= kAIArmyHeldBack;
  else
    m_dwArmyFlags &= ~kAIArmyHeldBack;
}

void CAIP_Army::SetRecallAggression(bool on) {
  if (on)
    m_dwArmyFlags2 |= kAIArmy2RecallAggression;
  else
    m_dwArmyFlags2 &= ~kAIArmy2RecallAggression;
}

// An aggression of 0 is enough to forbid engaging, which is how CreateSupplyArmy keeps its armies
// out of fights.
bool CAIP_Army::MayEngage() const {
  return !IsHeldBack() && m_abHalt[0] == 0 && m_abHalt[1] == 0 && m_bAggression != 0;
}

// The object followed comes from the target and not from m_hParent, so SetTarget ends the
// following while the parent link stays.
CAIP* CAIP_Army::GetFollowedParent() const { return m_bRole == kAIArmyRoleSupply ? AIObjectOf(m_Target.hObject) : nullptr; }

// ---- Members.

void CAIP_Army::AddMember(SAIEntity* record) {
  // The list is set just while SaveLoad reads the members; at other times a record joins through
  // JoinArmy, or is ignored when it has no army element.
  if (m_pLoadedMembers != nullptr) {
    // A saved member: it joins when its record still holds its unit, one
    // that died and has not left the game yet among them.
    CAIE_Army* element = AIMoverOfLoadedMember(record) != nullptr ? AIArmyElementOf(record, true) : nullptr;
    // A null is stored too, so that an entry's place equals its place in the saved chain. The
    // aggression bytes and the formation indexes are matched by that place.
    m_pLoadedMembers->push_back(element);
    if (element != nullptr) element->JoinLoaded(this, 0);
    return;
  }
  if (CAIE_Army* element = AIArmyElementOf(record, true)) element->JoinArmy(this);
}

// Moves members that pass the filters to the other army and returns their number. The distance
// counts only if it is above 0 and the other army has members. A filter of 0 takes every class,
// and with a null army the members are counted but not moved.
DWORD CAIP_Army::TransferUnits(CAIP_Army* other, float maxDistance, DWORD classFilter, bool skipReserved) {
  bool eachMember = false;
  if (maxDistance > 0.0f && other != nullptr && other->GetMemberCount() != 0) {
    // A cheap first test of army against army; when it passes, each member is still measured by
    // itself below.
    if (xmGetDistFromAnother(*other) > maxDistance) return 0;
    eachMember = true;
  }
  // The members are collected first because JoinArmy changes the chain that this loop walks.
  std::vector<CAIE_Army*> moving;
  for (_VElement* node = m_Elements.head; node != nullptr; node = node->next) {
    CAIE_Army* member = MemberOf(node);
    if (member == nullptr) continue;
    if (eachMember && other->xmGetDistFromAnother(*member) > maxDistance) continue;
    const CAIE* unit = member->m_pCompanion != nullptr ? member->m_pCompanion : member;
    if (classFilter != 0 && !IsArmyUnit(unit, classFilter)) continue;
    if (skipReserved && member->GetRecord() != nullptr && member->GetRecord()->ucMarked != 0) continue;
    moving.push_back(member);
  }
  if (other != nullptr)
    for (CAIE_Army* member : moving) member->JoinArmy(other);
  return static_cast<DWORD>(moving.size());
}

CAIE_Army* CAIP_Army::FirstMember() const { return MemberOf(m_Elements.head); }

namespace {

// The leaders' class of an army: its ground members when it has any, else
// its flying ones, and the largest footprint among them (one walk).
struct SAILeaderClass {
  explicit SAILeaderClass(const CAILinkChain& elements);
  bool Holds(const CAIE_Army* member) const;
  bool bGround = false;
  LONG lLargest = -1;
};

SAILeaderClass::SAILeaderClass(const CAILinkChain& elements) {
  // The start of -1 lies below the 0 given to a member without a footprint shape, so such a member
  // still registers.
  LONG largestOf[2] = {-1, -1};  // [flying]
  for (_VElement* node = elements.head; node != nullptr; node = node->next) {
    CAIE_Army* member = CAIP_Army::MemberOf(node);
    if (member == nullptr || !CanMoveMember(member)) continue;
    const bool flying = IsFlyingMember(member);
    if (!flying) bGround = true;
    const CGridShape* shape = AIRecordFootprintShape(member->GetRecord());
    const LONG size = shape != nullptr ? shape->iNumCells : 0;
    if (size > largestOf[flying ? 1 : 0]) largestOf[flying ? 1 : 0] = size;
  }
  // One movable ground member is enough to rule out the flying ones. With a flyer of 9 cells and
  // ground units of 1 and 4, the value is 4 and just the 4-cell ground units can lead. Without
  // movable members it stays -1.
  lLargest = largestOf[bGround ? 0 : 1];
}

bool SAILeaderClass::Holds(const CAIE_Army* member) const {
  // Equality rejects here: a flyer when the class is ground, or a ground unit when the class is
  // flying.
  if (member == nullptr || !CanMoveMember(member) || IsFlyingMember(member) == bGround) return false;
  const CGridShape* shape = AIRecordFootprintShape(member->GetRecord());
  return (shape != nullptr ? shape->iNumCells : 0) == lLargest;
}

}  // namespace

// Has to agree with GetLeader returning a member, so a change to the class or distance test
// belongs in both.
bool CAIP_Army::HasLeader() const {
  // GetLeader takes the first member of the class within kAIArmyFar (or at
  // an unordered distance) and keeps one from there on.
  const SAILeaderClass leaders(m_Elements);
  MapPos centre;
  GetMapPos(&centre);
  const SAIMassTarget at(centre);
  for (_VElement* node = m_Elements.head; node != nullptr; node = node->next) {
    CAIE_Army* member = MemberOf(node);
    if (!leaders.Holds(member)) continue;
    if (!(member->xmGetDistFromPos(at) > kAIArmyFar)) return true;
  }
  return false;
}

CAIE_Army* CAIP_Army::GetLeader() const {
  // The nearest member of the leaders' class within kAIArmyFar; of equal
  // distances the last one walked.
  const SAILeaderClass leaders(m_Elements);
  MapPos centre;
  GetMapPos(&centre);
  const SAIMassTarget at(centre);
  CAIE_Army* leader = nullptr;
  float best = kAIArmyFar;
  for (_VElement* node = m_Elements.head; node != nullptr; node = node->next) {
    CAIE_Army* member = MemberOf(node);
    if (!leaders.Holds(member)) continue;
    const float distance = member->xmGetDistFromPos(at);
    // The negated comparison lets equal distances through: with 5, 3 and 3 the third member leads.
    // It is also true when either side is not a number, so such a distance is accepted and the
    // next member of the class replaces it.
    if (!(distance > best)) {
      best = distance;
      leader = member;
    }
  }
  return leader;
}

// Looks up the member whose record the centre names as nearest. If the centre names none, or one
// that is not in the chain, the first member stands in; an empty army gives null.
CAIE_Army* CAIP_Army::GetRepresentative() const {
  if (const SAIEntity* nearest = m_Center.GetNearest())
    for (_VElement* node = m_Elements.head; node != nullptr; node = node->next)
      if (CAIE_Army* member = MemberOf(node); member != nullptr && member->GetRecord() == nearest) return member;
  return FirstMember();
}

DWORD CAIP_Army::CountClass(DWORD filter) const {
  DWORD count = 0;
  for (_VElement* node = m_Elements.head; node != nullptr; node = node->next)
    if (CAIE_Army* member = MemberOf(node))
      if (IsArmyUnit(member->m_pCompanion != nullptr ? member->m_pCompanion : member, filter)) ++count;
  return count;
}

// An army without members answers true, so a caller for whom that matters has to test the count as
// well.
bool CAIP_Army::AllFlying() const {
  for (_VElement* node = m_Elements.head; node != nullptr; node = node->next)
    if (CAIE_Army* member = MemberOf(node); member != nullptr && !IsFlyingMember(member)) return false;
  return true;
}

// Averages the footprint's X size. A member without a shape adds 0 but still counts in the
// divisor: sizes 2, 2 and none give about 1.33.
float CAIP_Army::AverageSize() const {
  DWORD count = 0;
  float sum = 0.0f;
  for (_VElement* node = m_Elements.head; node != nullptr; node = node->next) {
    CAIE_Army* member = MemberOf(node);
    if (member == nullptr) continue;
    ++count;
    const CGridShape* shape = AIRecordFootprintShape(member->GetRecord());
    sum += shape != nullptr ? static_cast<float>(shape->ucSizeX) : 0.0f;
  }
  return count != 0 ? sum / static_cast<float>(count) : 0.0f;
}

// A null type counts every unit. Supply armies are added by recursion, and the test against this
// stops an army that lists itself from calling itself without end.
DWORD CAIP_Army::CountUnits(const SEntityType* type) const {
  DWORD count = 0;
  for (_VElement* node = m_Elements.head; node != nullptr; node = node->next) {
    CAIE_Army* member = MemberOf(node);
    const SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
    if (entity == nullptr) continue;
    if (type == nullptr || entity->pType == type) ++count;
  }
  for (_VElement* node = m_SupplyArmyList.head; node != nullptr; node = node->next)
    if (auto* supply = dynamic_cast<CAIP_Army*>(static_cast<CAIPReference*>(node)->GetTarget()))
      if (supply != this) count += supply->CountUnits(type);
  return count;
}

// A whole percentage, supply armies included. Multiplying before the integer division keeps the
// fraction until the end: 1 of 3 units gives 33. An army without units gives 0.
DWORD CAIP_Army::TypeShare(const SEntityType* type) const {
  const DWORD all = CountUnits(nullptr);
  return all != 0 ? 100 * CountUnits(type) / all : 0;
}

// ---- Power.

const CAIMilitaryPower& CAIP_Army::GetPowerRecord(DWORD filter, bool force) {
  // One record is kept for one filter, so another filter forces a new sum and restarts the timer.
  // The returned reference is to that shared record, and a later call with another filter
  // overwrites what it shows.
  if (filter != m_dwPowerFilter) {
    m_dwPowerFilter = filter;
    m_PowerTimer.m_dwLast = 0;
    m_PowerTimer.m_dwDelay = 0;
    force = true;
  }
  // Check stands before force so that it runs on a forced call too; in the other order force would
  // skip it.
  if (m_PowerTimer.Check() || force) {
    m_Power.Reset();
    for (_VElement* node = m_Elements.head; node != nullptr; node = node->next) {
      CAIE_Army* member = MemberOf(node);
      if (member == nullptr || member->GetRecord() == nullptr) continue;
      if (IsArmyUnit(member->m_pCompanion != nullptr ? member->m_pCompanion : member, filter))
        m_Power.AddUnit(*member->GetRecord(), 1.0f);
    }
  }
  return m_Power;
}

float CAIP_Army::GetPower(DWORD filter, bool force) { return GetPowerRecord(filter, force).m_fValue; }

// ---- Supply armies.

CAIP_Army* CAIP_Army::CreateSupplyArmy() {
  // The number goes up before the army is made, so a failed creation uses up its number and later
  // names stay distinct.
  ++m_dwSupplyCount;
  CAIString name(m_pAIPlayer);
  name.SetFormat(" %s  %lu.SupplyArmy", GetName(), static_cast<unsigned long>(m_dwSupplyCount));
  CAIP_Military* manager = GetManager();
  CAIP_Army* army = manager != nullptr ? manager->CreateArmy(name.GetText())
                                       : AINew<CAIP_Army>(m_pAIPlayer, m_pAIPlayer, name.GetText());
  if (army == nullptr) return nullptr;
  army->m_dwArmyFlags2 |= kAIArmy2RemoveEmpty;
  army->m_bRole = kAIArmyRoleSupply;
  army->m_Home.ucKind = kAIRefLead;
  FollowObject(army->m_Target, this, kAIRefObject);
  army->m_dwClearedWord = 0;
  army->m_dwArmyFlags = 6;
  // Set before SetFormation, which changes the safe bit inside this word; the other way round this
  // assignment would overwrite its result.
  army->m_dwMoveFlags = 3;
  army->SetFormation(kAIFormationSafeLoose);
  army->SetDebugColour(0xFF00FFFFu);
  army->SetAggression(0);
  // Both directions are linked: the parent's list finds the supply army, and the handle lets the
  // supply army's destructor remove itself from that list.
  army->m_hParent = GetHandle();
  CAIPReference::Add(m_pAIPlayer, m_SupplyArmyList, army);
  return army;
}

// Returns the first supply army within kAISupplyReuseDistance, not the nearest, and makes one if
// none is close enough. The record serves just for its position and does not join here. Without an
// entity the distance is taken from a default position.
CAIP_Army* CAIP_Army::FindOrCreateSupplyArmy(SAIEntity* record) {
  MapPos at;
  if (record != nullptr && record->pEntity != nullptr) at = record->pEntity->mpPos;
  bool stale = false;
  for (_VElement* node = m_SupplyArmyList.head; node != nullptr; node = node->next) {
    auto* supply = dynamic_cast<CAIP_Army*>(static_cast<CAIPReference*>(node)->GetTarget());
    if (supply == nullptr) {
      // A supply army that died is passed over and purged below.
      stale = true;
      continue;
    }
    if (supply->xmGetDistFromPos(at) < kAISupplyReuseDistance) {
      if (stale) CAIPReference::Purge(m_SupplyArmyList);
      return supply;
    }
  }
  // Dead references are purged after the walk, or just before the early return, because purging
  // changes the list being walked.
  if (stale) CAIPReference::Purge(m_SupplyArmyList);
  return CreateSupplyArmy();
}

// ---- Approach points.

void CAIP_Army::SetApproach(const SAIApproachTarget& target) {
  MapPos pos;
  pos.eidMap = target.eidMap;
  pos.sp = target.spCell;
  pos.fp.x = target.fX;
  pos.fp.y = target.fY;
  pos.fp.z = target.fZ;
  // Exactly one formation needs just the target itself. Any other number, none included, goes on
  // to the full set of five candidates.
  if (GetFormationCount() == 1) {
    m_ApproachTarget = target;
    m_aApproach[0].mpPos = pos;
    m_aApproach[0].fAngle = target.fFacing;
    m_aApproach[0].fScore = 0;
    m_dwApproachValid = 1;
    return;
  }
  // Compares the map and the cell, not the facing or the position within the cell, so a change of
  // those alone keeps candidates already worked out. A set of one does not count as worked out.
  const bool same = m_ApproachTarget.eidMap.wId == target.eidMap.wId && m_ApproachTarget.eidMap.uqId == target.eidMap.uqId &&
                    m_ApproachTarget.spCell.x == target.spCell.x && m_ApproachTarget.spCell.y == target.spCell.y &&
                    m_ApproachTarget.spCell.level == target.spCell.level;
  if (m_dwApproachValid >= 2 && same) return;
  m_ApproachTarget = target;
  // The time spent is the measure node's (it never decides anything).
  CAIMeasureScope measure(eAIMeasureTarget);
  m_aApproach[0].mpPos = pos;
  m_aApproach[0].fAngle = target.fFacing;
  m_aApproach[0].fScore = 0;
  static constexpr float kOffsets[4] = {-45.0f, 45.0f, 135.0f, 225.0f};
  // Four directions around the facing, a quarter turn apart: a facing of 30 gives 345, 75, 165 and
  // 255. A lower score is better, and 360 loses to any cell, since a cell scores at most 180. The
  // target position stays in place if no cell is found.
  for (int i = 0; i < 4; ++i) {
    m_aApproach[i + 1].fAngle = NormaliseDegrees(target.fFacing + kOffsets[i]);
    m_aApproach[i + 1].fScore = 360.0f;
    m_aApproach[i + 1].mpPos = pos;
  }
  if (CPlasmaPos* query = CPlasmaPos::Init(__FILE__, __LINE__)) {
    try {
      query->Start(15, pos, nullptr, nullptr, 2, 0, 0, 16.0f, 1, nullptr);
      MapPos cell;
      while (query->Next(&cell)) {
        // The copy with the map origin added serves just for the test for even coordinates; the
        // direction, the score and the stored point use the cell as the query gave it.
        MapPos absolute = cell;
        absolute.AddMapOrigin();
        if ((absolute.sp.x & 1) != 0 || (absolute.sp.y & 1) != 0) continue;
        const Vec2 towards{static_cast<float>(cell.sp.x - pos.sp.x), static_cast<float>(cell.sp.y - pos.sp.y)};
        const float angle = NormaliseDegrees(Vec2Angle(&towards));
        const float distance = CellDistanceRaw(cell.sp, pos.sp);
        for (int i = 1; i < kAIApproachCandidates; ++i) {
          // Takes the shorter way round: a cell at 350 against a candidate at 10 gives 340, which
          // becomes 20.
          float delta = NormaliseDegrees(angle - m_aApproach[i].fAngle);
          if (delta > 180.0f) delta = 360.0f - delta;
          // One unit of distance makes up for three degrees, so farther cells are favoured: 20
          // degrees off at distance 10 scores -10, while an exact direction at distance 5 scores
          // -15 and wins. On a tie the earlier cell stays.
          const float score = delta - 3.0f * distance;
          if (score < m_aApproach[i].fScore) {
            m_aApproach[i].fScore = score;
            m_aApproach[i].mpPos = cell;
          }
        }
      }
    } catch (...) {
      // The query has to be released on both ways out, so a failure releases it here before the
      // exception goes on.
      CPlasmaPos::Release(query);
      throw;
    }
    CPlasmaPos::Release(query);
  }
  m_dwApproachValid = kAIApproachCandidates;
}

// An index past the valid candidates falls back to the first one, which SetApproach fills with the
// target itself.
MapPos CAIP_Army::GetApproachPoint(DWORD i) const {
  return i < m_dwApproachValid ? m_aApproach[i].mpPos : m_aApproach[0].mpPos;
}

// ---- Debug line.

void CAIP_Army::GetDebugText(std::string& text, bool enabled) const {
  if (!enabled) return;
  char line[512];
  CellPos cell = m_Target.mpPos.sp;
  // The C locale's decimal point, whatever the process set.
  locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  // uselocale changes the calling thread alone. If the locale could not be made, the text is
  // printed with the one in force.
  locale_t previous = c != static_cast<locale_t>(0) ? uselocale(c) : static_cast<locale_t>(0);
  std::snprintf(line, sizeof line,
                "Target %d %d\nArmy. Order. %s %lu  ordering %d arrived,%d %.1f Wait(%.1f/%.1f) Lag(%.1f/%.1f)\n",
                static_cast<int>(cell.x), static_cast<int>(cell.y), FormationName(m_nFormation),
                static_cast<unsigned long>(m_ArmyTimer.m_dwInterval), static_cast<int>(m_bOrdering),
                static_cast<int>(m_bArrived), static_cast<double>(m_afProgress[0]), static_cast<double>(m_afProgress[1]),
                static_cast<double>(m_afProgress[2]), static_cast<double>(m_afProgress[4]),
                static_cast<double>(m_afProgress[3]));
  // The previous locale goes back before the free, because a locale still in use must not be
  // freed.
  if (c != static_cast<locale_t>(0)) {
    uselocale(previous);
    freelocale(c);
  }
  text += line;
}

// ---- Saving.

void AISerializeArmyRef(CXxxMemStream& stream, SAIArmyRef& ref) {
  WriteCheckWord(stream);
  AISerializeMapPosition(stream, ref.mpPos);
  SerializeValue(stream, ref.ucKind);
  SerializeWeakReference(stream, ref.hObject);
  WriteCheckWord(stream);
}

// Does nothing on a load, which goes through the loading constructor instead. The handle is
// written ahead of the record.
void CAIP_Army::SerializeState(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    SerializeHandle(stream);
    SaveLoad(stream);
  }
}

// Serves both directions, so a field added, dropped or moved here changes the format of existing
// saves.
void CAIP_Army::SaveLoad(CXxxMemStream& stream) {
  const bool loading = !stream.IsSaving();
  std::vector<CAIE_Army*> loaded;
  if (loading) m_pLoadedMembers = &loaded;
  try {
    SerializeMembers(stream);
  } catch (...) {
    // The pointer names a local vector, so it is cleared on failure as well as on success; left
    // set, AddMember would write into a vector that no longer exists.
    m_pLoadedMembers = nullptr;
    throw;
  }
  m_pLoadedMembers = nullptr;
  m_Name.Serialize(stream);
  SerializeValue(stream, m_nFormation);
  AISerializeMapPosition(stream, m_Spacing.mpCentre);
  SerializeValue(stream, m_Spacing.fRadius);
  SerializeValue(stream, m_dwFormationInterval);
  SerializeValue(stream, m_bAggression);
  SerializeValue(stream, m_bMoveSaved);
  AISerializeArmyRef(stream, m_Home);
  AISerializeArmyRef(stream, m_Target);
  SerializeValue(stream, m_dwArmyFlags);
  SerializeValue(stream, m_dwClearedWord);
  SerializeValue(stream, m_bRole);
  SerializeValue(stream, m_dwSupplyCount);
  SerializeValue(stream, m_dwArmyFlags2);
  SerializeWeakReference(stream, m_hOrder);
  SerializeWeakReference(stream, m_hAux);
  SerializeWeakReference(stream, m_hParent);
  CAIPReference::SerializeList(stream, m_SupplyArmyList);
  WriteCheckWord(stream);
  // The tail: what the record's list leaves out and later decisions read.
  WriteCheckWord(stream);
  // Loaded members that did not come back are in the list as null, so its size still has to equal
  // the saved count; a difference refuses the record.
  DWORD count = static_cast<DWORD>(m_Elements.count);
  SerializeValue(stream, count);
  if (loading && count != loaded.size()) throw CXxxException(XXX_E_BADFORMAT);
  if (!loading) {
    for (_VElement* node = m_Elements.head; node != nullptr; node = node->next) {
      CAIE_Army* member = MemberOf(node);
      // An element that is no army member still writes a byte, which keeps the number of bytes
      // equal to the count above.
      BYTE own = member != nullptr ? member->GetOwnAggression() : 0;
      SerializeValue(stream, own);
    }
  } else {
    for (CAIE_Army* member : loaded) {
      BYTE own = 0;
      // The byte is read for a missing member too, else every later value would be read from the
      // wrong place.
      SerializeValue(stream, own);
      if (member != nullptr) member->m_ucOwnAggression = own;
    }
  }
  SerializeValue(stream, m_dwMemberChanges);
  SerializeValue(stream, m_dwOrderedChanges);
  SerializeValue(stream, m_dwOrderedWord);
  for (float& value : m_afProgress) SerializeValue(stream, value);
  SerializeValue(stream, m_abHalt[0]);
  SerializeValue(stream, m_abHalt[1]);
  SerializeValue(stream, m_bCreated);
  SerializeValue(stream, m_bOrdering);
  SerializeValue(stream, m_bArrived);
  SerializeValue(stream, m_dwMoveFlags);
  SerializeValue(stream, m_dwDebugFlags);
  SerializeValue(stream, m_dwDebugColour);
  for (CAITimer* timer : {&m_Timer20000, &m_Timer10000, &m_Timer8000, &m_Timer1000, &m_TimerMode, &m_ArmyTimer})
    timer->Serialize(stream);
  m_Center.Serialize(stream);
  SerializeValue(stream, m_dwPowerFilter);
  m_PowerTimer.Serialize(stream);
  m_Power.Serialize(stream);
  // The approach record: the target's seven words, the valid count and
  // the five candidates.
  SerializeValue(stream, m_ApproachTarget.ucOwner);
  AISerializeEntityId(stream, m_ApproachTarget.eidMap);
  // The cell passes through unsigned copies: a level of -1 travels as 65535 and comes back as -1.
  // When saving, the copy back changes nothing.
  WORD words[3] = {static_cast<WORD>(m_ApproachTarget.spCell.x), static_cast<WORD>(m_ApproachTarget.spCell.y),
                   static_cast<WORD>(m_ApproachTarget.spCell.level)};
  for (WORD& word : words) SerializeValue(stream, word);
  m_ApproachTarget.spCell.x = static_cast<SHORT>(words[0]);
  m_ApproachTarget.spCell.y = static_cast<SHORT>(words[1]);
  m_ApproachTarget.spCell.level = static_cast<SHORT>(words[2]);
  for (float* value : {&m_ApproachTarget.fX, &m_ApproachTarget.fY, &m_ApproachTarget.fZ, &m_ApproachTarget.fFacing})
    SerializeValue(stream, *value);
  SerializeValue(stream, m_dwApproachValid);
  // GetApproachPoint trusts this number as the bound of m_aApproach, so a larger one would let it
  // read past the five candidates.
  if (loading && m_dwApproachValid > kAIApproachCandidates) throw CXxxException(XXX_E_BADFORMAT);
  for (SAIApproachCandidate& candidate : m_aApproach) {
    SerializeValue(stream, candidate.fAngle);
    SerializeValue(stream, candidate.fScore);
    AISerializeMapPosition(stream, candidate.mpPos);
  }
  // Only the number is stored at this point; SaveLoadThink handles the formations themselves and
  // receives the number as an argument.
  DWORD formations = GetFormationCount();
  SerializeValue(stream, formations);
  m_Tracked.Serialize(stream);
  WriteCheckWord(stream);
  SaveLoadThink(stream, formations, loaded);
}

namespace {

// The index of the formation in the chain; -1 for none.
LONG FormationIndex(const std::vector<CAIP_Formation*>& formations, const CAIP_Formation* formation) {
  for (std::size_t i = 0; i < formations.size(); ++i)
    if (formations[i] == formation) return static_cast<LONG>(i);
  return -1;
}

// A formation pointer saved as its index (-1: none); an index past the
// chain throws the format code.
void SerializeFormationIndex(CXxxMemStream& stream, const std::vector<CAIP_Formation*>& formations,
                             CAIP_Formation*& formation) {
  // When loading, this first value is overwritten by the read. With three formations the accepted
  // indexes are -1 to 2; with none, just -1.
  LONG index = FormationIndex(formations, formation);
  SerializeValue(stream, index);
  if (stream.IsSaving()) return;
  if (index < -1 || index >= static_cast<LONG>(formations.size())) throw CXxxException(XXX_E_BADFORMAT);
  formation = index >= 0 ? formations[static_cast<std::size_t>(index)] : nullptr;
}

}  // namespace

// Formations come before the engaged formation and the surround points, because those are saved as
// indexes into m_Formations and can be resolved just when it is filled.
void CAIP_Army::SaveLoadThink(CXxxMemStream& stream, DWORD formations, const std::vector<CAIE_Army*>& loaded) {
  const bool loading = !stream.IsSaving();
  WriteCheckWord(stream);
  for (CAITimer* timer : {&m_CombatTimer, &m_ReplanTimer, &m_FormationTimer, &m_MergeTimer}) timer->Serialize(stream);
  SerializeValue(stream, m_dwLastRegroupTime);
  // The path.
  DWORD nodes = AISerializeCount(stream, static_cast<DWORD>(m_Path.size()), kAIArmyPathLimit, kAIMapPositionBytes);
  if (loading) m_Path.assign(nodes, MapPos());
  for (MapPos& node : m_Path) AISerializeMapPosition(stream, node);
  AISerializeMapPosition(stream, m_PathStart);
  AISerializeMapPosition(stream, m_PathGoal);
  SerializeValue(stream, m_bHasPath);
  SerializeValue(stream, m_dwLastPlanTime);
  SerializeValue(stream, m_bSafePlanned);
  SerializeValue(stream, m_bGoalReached);
  SerializeValue(stream, m_dwPathMargin);
  AISerializeMapPosition(stream, m_NearPoint);
  AISerializeMapPosition(stream, m_FarPoint);
  AISerializeMapPosition(stream, m_PathPos);
  SerializeValue(stream, m_bEndReached);
  // The nearest enemy block.
  SerializeValue(stream, m_fThreatDist);
  AISerializeMapPosition(stream, m_ThreatPos);
  SerializeValue(stream, m_bThreatKnown);
  SerializeValue(stream, m_fThreatAngle);
  SerializeWeakReference(stream, m_hHealTemple);
  SerializeValue(stream, m_bChasing);
  WriteCheckWord(stream);
  // The formations: each its handle and record, then its members as
  // indexes into the member chain.
  // Read, the indexes name the saved members in order (null: one that did
  // not come back).
  std::vector<CAIE_Army*> members = loaded;
  if (!loading)
    for (_VElement* node = m_Elements.head; node != nullptr; node = node->next) members.push_back(MemberOf(node));
  if (loading) {
    if (formations > kAIArmyFormationLimit) throw CXxxException(XXX_E_BADFORMAT);
    for (DWORD f = 0; f < formations; ++f) {
      auto* formation = AINew<CAIP_Formation>(m_pAIPlayer, kAILoad, stream, this);
      // The formation enters the list before its members are read, so if a later read throws, the
      // loading constructor's DeleteFormations still finds it.
      m_Formations.push_back(formation);
      DWORD count = AISerializeCount(stream, 0, kAIFormationMaxMembers, 4);
      for (DWORD i = 0; i < count; ++i) {
        DWORD index = 0;
        SerializeValue(stream, index);
        if (index >= members.size()) throw CXxxException(XXX_E_BADFORMAT);
        CAIE_Army* member = members[index];
        // The index has already been read, so leaving out a member that did not come back does not
        // disturb the rest.
        if (member == nullptr) continue;
        // A member has a single formation link and can be in one chain at a time, so a record that
        // puts it in two formations is refused.
        if (member->m_pFormation != nullptr) throw CXxxException(XXX_E_BADFORMAT);
        // The chain, the count and the member's back pointer have to change together.
        formation->m_Members.AddTail(&member->m_FormationLink);
        ++formation->m_wMemberCount;
        member->m_pFormation = formation;
      }
    }
  } else {
    for (CAIP_Formation* formation : m_Formations) {
      formation->SerializeHandle(stream);
      formation->SaveLoad(stream);
      DWORD count = AISerializeCount(stream, formation->GetMemberCount(), kAIFormationMaxMembers, 4);
      (void)count;
      for (_VElement* node = formation->m_Members.head; node != nullptr; node = node->next) {
        // The index is the place in the army's chain. A formation member missing from that chain
        // would be written as the size of the list, which loading refuses.
        DWORD index = static_cast<DWORD>(
            std::find(members.begin(), members.end(), CAIP_Formation::MemberOf(node)) - members.begin());
        SerializeValue(stream, index);
      }
    }
  }
  SerializeFormationIndex(stream, m_Formations, m_pEngagedFormation);
  // The close combat.
  m_hNearEnemy.Serialize(stream);
  SerializeValue(stream, m_fNearEnemyDist);
  SerializeValue(stream, m_bClose);
  SerializeValue(stream, m_bCloseTarget);
  m_hCloseTarget.Serialize(stream);
  SerializeValue(stream, m_fCloseTargetDist);
  AISerializeMapPosition(stream, m_CloseTargetPos);
  SerializeValue(stream, m_fCloseRange);
  AISerializeMapPosition(stream, m_TargetDist.mpPos);
  SerializeValue(stream, m_TargetDist.dwFlags);
  SerializeValue(stream, m_TargetDist.fDirection);
  DWORD points = AISerializeCount(stream, static_cast<DWORD>(m_SurroundPoints.size()), kAIArmyFormationLimit,
                                  kAIMapPositionBytes + 8);
  // The points are sized before the loop so that reading fills them in place; when saving, the
  // same loop writes those that exist.
  if (loading) m_SurroundPoints.assign(points, SAISurroundPoint());
  for (SAISurroundPoint& point : m_SurroundPoints) {
    AISerializeMapPosition(stream, point.mpPos);
    SerializeValue(stream, point.fRadius);
    SerializeFormationIndex(stream, m_Formations, point.pFormation);
  }
  WriteCheckWord(stream);
  // A formation none of whose members came back goes.
  if (loading)
    for (std::size_t i = m_Formations.size(); i-- > 0;)
      if (m_Formations[i]->GetMemberCount() == 0) RemoveFormation(m_Formations[i]);
}
