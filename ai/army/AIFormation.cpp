/*
 * Keeps a small group of army members on an intrusive chain and turns the group's one target into
 * a single group move order for those members that can take it. Adding and removing a member keep
 * the chain, the count and the member's back pointer in step and raise a change counter. Issuing
 * orders compares that counter, the target and the fire state with the last order and stays silent
 * when nothing differs. Hold-fire, spacing, attack target and threat are read from the owning army
 * at the moment of the order.
 */
#include "ai/army/AIFormation.h"

#include <algorithm>
#include <vector>

#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "core/containers/XxxDArray.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"
#include "world/math/FastMath.h"
#include "world/shapes/GridShape.h"

namespace {

CAIE* FormationMemberElement(const _VElement* node) { return CAIP_Formation::MemberOf(node); }

// The cast gives null for a missing companion and for one that is no mover, so such a member
// counts as ordinary range and as not engaged in the two tests below.
const CAIE_Mover* MoverOf(const CAIE_Army* member) {
  return member != nullptr ? dynamic_cast<const CAIE_Mover*>(member->m_pCompanion) : nullptr;
}

bool ExtraRange(const CAIE_Army* member) {
  const CAIE_Mover* mover = MoverOf(member);
  return mover != nullptr && mover->IsExtraRangeType();
}

bool Engaged(const CAIE_Army* member) {
  const CAIE_Mover* mover = MoverOf(member);
  return mover != nullptr && mover->IsEngaged();
}

// Sitting in a host or a transporter.
bool Aboard(const SEntity* entity) { return entity != nullptr && IsGarrisonedEntity(entity); }

// The member's element is not ready before its ready time (a difference
// of the 32-bit clock, so a wrap keeps the order); 0 sets none.
bool Ready(const CAIE_Army* member, DWORD now) {
  return member->m_dwReadyTime == 0 || static_cast<LONG>(now - member->m_dwReadyTime) >= 0;
}

}  // namespace

// 0 stands for a standing unit as well as for a move whose target has no map position, so a caller
// cannot tell the two apart. CountArrived takes both as arrived.
float AIRemainingMoveDistance(const SEntity* entity) {
  if (entity == nullptr || g_pCAMove == nullptr || !g_pCAMove->IsMoving(entity)) return 0.0f;
  const Complexid* target = g_pCAMove->GetTarget(entity);
  MapPos at;
  if (target == nullptr || !target->GetMapPos(&at)) return 0.0f;
  return CellDistanceRaw(entity->mpPos.sp, at.sp);
}

void AISerializeComplexid(CXxxMemStream& stream, Complexid& id) {
  SerializeValue(stream, id.kind);
  AISerializeEntityId(stream, id.eid);
  AISerializeMapPosition(stream, id.mpPos);
  // The kind is tested only on loading and after all three fields are read, so the id already
  // holds the refused values when this throws.
  if (!stream.IsSaving() && id.kind > Complexid::KIND_MAPPOS) throw CXxxException(XXX_E_BADFORMAT);
}

CAIP_Formation::CAIP_Formation(CAIPlayer* player, CAIP_Army* army) : m_pArmy(army), m_Name(player) {
  Attach(player, false);
  Construct();
}

// The base reads its part of the stream first, which is why m_Name can take m_pAIPlayer here.
// Construct has to run before SaveLoad: it sets the timers up and binds the geometry, and the
// saved state then overwrites the fresh timers.
CAIP_Formation::CAIP_Formation(SAILoad, CXxxMemStream& stream, CAIP_Army* army)
    : CAIP(kAILoad, stream), m_pArmy(army), m_Name(m_pAIPlayer) {
  Construct();
  SaveLoad(stream);
}

void CAIP_Formation::Construct() {
  m_CentreTimer.Init(m_pAIPlayer, 500);
  // The geometry keeps the address of m_Members, so the formation must not move in memory while it
  // lives.
  m_Geometry.Bind(m_pAIPlayer, &m_Members, &FormationMemberElement, 500);
}

CAIP_Formation::~CAIP_Formation() {
  // Each pass unlinks the head, so the loop ends with an empty chain. The node is part of the
  // member, so it can still be read after its removal.
  while (_VElement* node = m_Members.head) {
    m_Members.Remove(node);
    if (CAIE_Army* member = MemberOf(node); member != nullptr && member->m_pFormation == this)
      member->m_pFormation = nullptr;
  }
  m_wMemberCount = 0;
}

CAIE_Army* CAIP_Formation::MemberOf(const _VElement* node) {
  // The casts hold only for nodes that are the link inside a CAIE_Army, which is what AddMember
  // puts on the chain.
  return node != nullptr ? static_cast<CAIE_Army*>(static_cast<const CAIElementLink*>(node)->m_pElement) : nullptr;
}

MapPos* CAIP_Formation::GetLeadMapPos(MapPos* out) const {
  *out = MapPos();
  if (const CAIE_Army* first = GetFirstMember(); first != nullptr && first->GetEntity() != nullptr)
    *out = first->GetEntity()->mpPos;
  return out;
}

// ---- Members.

void CAIP_Formation::AddMember(CAIE_Army* element) {
  if (element == nullptr) return;
  // A member has one formation link, so it must be off its old chain before it is appended. Adding
  // a present member again moves it to the tail, which can change the first member and with it the
  // lead position and the range class. The size limit and the range class are tested in CanAccept,
  // not here.
  if (element->m_pFormation == this)
    RemoveMember(element, nullptr);
  else
    element->LeaveFormation();
  ++m_dwChangeCount;
  m_Members.AddTail(&element->m_FormationLink);
  ++m_wMemberCount;
  element->m_pFormation = this;
}

void CAIP_Formation::RemoveMember(CAIE_Army* element, bool* emptied) {
  // Cleared before the tests, so a refused element reports false even when the formation has no
  // members.
  if (emptied != nullptr) *emptied = false;
  if (element == nullptr || element->m_pFormation != this) return;
  ++m_dwChangeCount;
  m_Members.Remove(&element->m_FormationLink);
  if (m_wMemberCount != 0) --m_wMemberCount;
  element->m_pFormation = nullptr;
  if (m_wMemberCount == 0 && emptied != nullptr) *emptied = true;
}

CAIE_Army* CAIP_Formation::GetFirstMember() const { return MemberOf(m_Members.head); }

bool CAIP_Formation::CanAccept(const CAIE_Army* element) const {
  // An empty formation takes either range class; after that the first member sets the class for
  // the rest.
  if (m_wMemberCount >= kAIFormationMaxMembers) return false;
  if (const CAIE_Army* first = GetFirstMember(); first != nullptr && ExtraRange(first) != ExtraRange(element))
    return false;
  return true;
}

DWORD CAIP_Formation::GetUnitClass() const {
  const CAIE_Army* first = GetFirstMember();
  return first != nullptr && ExtraRange(first) ? 1 : 0;
}

// Half a cell for each member, at most 5: four members give 2, ten or more give 5.
float CAIP_Formation::GetSpreadRadius() const { return std::min(0.5f * static_cast<float>(m_wMemberCount), 5.0f); }

CellPos CAIP_Formation::GetCentre() {
  // Between timer checks, and when no member has an entity, the last centre is returned unchanged.
  // The average drops its fraction: x of 10, 11 and 13 give 34 / 3 = 11. The level returned is 0.
  if (m_CentreTimer.Check() && m_wMemberCount != 0) {
    LONG sumX = 0, sumY = 0, count = 0;
    for (const _VElement* node = m_Members.head; node != nullptr; node = node->next) {
      const CAIE_Army* member = MemberOf(node);
      if (member == nullptr || member->GetEntity() == nullptr) continue;
      sumX += member->GetEntity()->mpPos.sp.x;
      sumY += member->GetEntity()->mpPos.sp.y;
      ++count;
    }
    if (count != 0) {
      m_wCentreX = static_cast<WORD>(sumX / count);
      m_wCentreY = static_cast<WORD>(sumY / count);
    }
  }
  return CellPos{static_cast<SHORT>(m_wCentreX), static_cast<SHORT>(m_wCentreY), 0};
}

float CAIP_Formation::GetDistanceFromFirst(const CAIE_Army* element) const {
  const CAIE_Army* first = GetFirstMember();
  if (first == nullptr || element == nullptr || first->GetEntity() == nullptr || element->GetEntity() == nullptr)
    return 0.0f;
  // Copies are shifted by the map origin, so the entities' own positions stay as they are.
  MapPos a = element->GetEntity()->mpPos;
  MapPos b = first->GetEntity()->mpPos;
  a.AddMapOrigin();
  b.AddMapOrigin();
  return CellDistanceRaw(a.sp, b.sp);
}

// ---- Orders.

bool CAIP_Formation::HoldsFire() const {
  if (m_pArmy == nullptr) return m_bHoldFire != 0;
  // The engaged formation of a closing army may fire whatever the holds below say, its own
  // m_bHoldFire included. For the others one hold is enough.
  if (m_pArmy->m_bClose != 0 && m_pArmy->m_pEngagedFormation == this) return false;
  return m_pArmy->IsHeldBack() || m_pArmy->m_abHalt[0] != 0 || m_pArmy->m_abHalt[1] != 0 || m_bHoldFire != 0;
}

bool CAIP_Formation::IsReadyToEngage(SAIEntity** first) const {
  if (first != nullptr) *first = nullptr;
  if (HoldsFire()) return false;
  for (const _VElement* node = m_Members.head; node != nullptr; node = node->next) {
    const CAIE_Army* member = MemberOf(node);
    if (member != nullptr && Engaged(member)) {
      if (first != nullptr) *first = member->GetRecord();
      return true;
    }
  }
  return false;
}

DWORD CAIP_Formation::CountArrived(DWORD flags, float lagLimit) const {
  // Nothing counts as arrived before an order was cached or while the formation is ready to
  // engage.
  if (m_OrderCache.dwChangeCount == 0 || IsReadyToEngage(nullptr)) return 0;
  const DWORD now = AIGameTime();
  DWORD count = 0;
  for (const _VElement* node = m_Members.head; node != nullptr; node = node->next) {
    const CAIE_Army* member = MemberOf(node);
    const SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
    if (entity == nullptr) continue;
    // A member within twice the limit has arrived: a limit of 3 accepts 6 cells.
    if (AIRemainingMoveDistance(entity) <= 2.0f * lagLimit) {
      ++count;
      continue;
    }
    // A mover whose last update is more than 2000 behind the game time is counted too, so one
    // stuck unit does not keep the group waiting.
    if (g_pCAMove != nullptr && g_pCAMove->GetLastUpdateTime(entity) + 2000u < now) ++count;
  }
  return std::min<DWORD>(count, m_wMemberCount);
}

void CAIP_Formation::SplitBySpacing(std::vector<CAIE_Army*>& nearList, std::vector<CAIE_Army*>& farList) const {
  if (m_pArmy == nullptr) return;
  const SAIArmySpacing& spacing = m_pArmy->m_Spacing;
  const DWORD now = AIGameTime();
  for (const _VElement* node = m_Members.head; node != nullptr; node = node->next) {
    CAIE_Army* member = MemberOf(node);
    const SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
    // Members not yet ready or sitting in a host go into neither list, so they get neither an
    // aggression nor an order from this split.
    if (entity == nullptr || !Ready(member, now) || Aboard(entity)) continue;
    const CGridShape* shape = AIRecordFootprintShape(member->GetRecord());
    const float half = shape != nullptr ? 0.5f * static_cast<float>(shape->ucSizeX) : 0.0f;
    // Half the footprint width is taken off the distance to the centre. With a footprint of 4, a
    // unit 12 cells away counts as 10; at a radius of 10 it is far, since equality does not pass.
    if (CellDistanceRaw(entity->mpPos.sp, spacing.mpCentre.sp) - half < spacing.fRadius)
      nearList.push_back(member);
    else
      farList.push_back(member);
  }
}

void CAIP_Formation::SetAggression(const std::vector<CAIE_Army*>& list, BYTE value) const {
  if (m_pAIPlayer == nullptr) return;
  for (CAIE_Army* member : list)
    if (member->GetCurrentAggression() != value) m_pAIPlayer->QueueAggression(member->GetEntity(), value);
}

// A spacing radius of 0 lists the members to order one by one; any other radius splits them by
// distance from the spacing centre. The list then passes the repeat test and goes out as one
// order.
DWORD CAIP_Formation::IssueOrders() {
  if (m_wMemberCount == 0) return 0;
  const BYTE holdFire = HoldsFire() ? 1 : 0;
  if (m_Target.kind == Complexid::KIND_NONE) return 0;
  CAIP_Army* army = m_pArmy;
  const float radius = army != nullptr ? army->m_Spacing.fRadius : 0.0f;
  MapPos goal;
  m_Target.GetMapPos(&goal);
  std::vector<CAIE_Army*> listed;
  bool urgent = false;
  if (radius == 0.0f) {
    const bool everyone = GetPlayerSlot() == kAIOrderAllSlot;
    const bool orderEngaged = army != nullptr && (army->m_dwArmyFlags2 & kAIArmy2OrderEngaged) != 0;
    const DWORD now = AIGameTime();
    for (const _VElement* node = m_Members.head; node != nullptr; node = node->next) {
      CAIE_Army* member = MemberOf(node);
      SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
      if (entity == nullptr) continue;
      // The anchor is released before the tests below, so a member left out of the list loses it
      // as well.
      if (g_pCAMove != nullptr) g_pCAMove->SetAnchored(entity, false);
      if (!everyone) {
        if (!Ready(member, now)) continue;
        // Engaged members are left to their fight unless the army's flag asks for them or the
        // formation holds fire.
        if (!orderEngaged && holdFire == 0 && Engaged(member)) continue;
        if (Aboard(entity)) continue;
      }
      MapPos from = entity->mpPos;
      // A moving member is measured from where it is heading. One that stands 40 cells off but
      // already walks to the goal does not make the order urgent.
      if (g_pCAMove != nullptr && g_pCAMove->IsMoving(entity))
        if (const Complexid* moving = g_pCAMove->GetTarget(entity); moving != nullptr && moving->IsValid())
          moving->GetMapPos(&from);
      if (CellDistanceRaw(from.sp, goal.sp) > kAIFormationUrgentDistance) urgent = true;
      listed.push_back(member);
    }
  } else {
    std::vector<CAIE_Army*> nearList;
    // The far members become the list to order; the near ones only have their aggression set and
    // get no move.
    SplitBySpacing(nearList, listed);
    SetAggression(nearList, kAISpacingNearAggression);
    SetAggression(listed, kAISpacingFarAggression);
  }
  // Only an unspaced, non-urgent order can be dropped as a repeat. The listed units are compared
  // by number.
  if (!urgent && radius == 0.0f && m_OrderCache.dwChangeCount != 0 && m_OrderCache.bHoldFire == holdFire &&
      m_OrderCache.dwChangeCount == m_dwChangeCount && m_OrderCache.Target.Equals(m_Target) &&
      m_OrderCache.dwListed == listed.size())
    return 0;
  // The cache is filled before the empty-list return, so an order with nobody listed is remembered
  // too. When a member becomes available, the number differs and the order goes out.
  m_bLastHoldFire = holdFire;
  m_OrderCache.bHoldFire = holdFire;
  m_OrderCache.dwChangeCount = m_dwChangeCount;
  m_OrderCache.dwFrame = m_pAIPlayer != nullptr ? m_pAIPlayer->GetFrameNumber() : 0;
  m_OrderCache.dwMemberCount = m_wMemberCount;
  m_OrderCache.Target = m_Target;
  m_OrderCache.dwListed = static_cast<DWORD>(listed.size());
  if (listed.empty() || m_pAIPlayer == nullptr) return 0;
  CEntityRefArray units;
  for (CAIE_Army* member : listed) units.Add(NEntityRefs::ToRef(member->GetEntity()->Id));
  // The army's attack target, while it has one, is what the group goes
  // for.
  Complexid target = m_Target;
  // The attack target replaces the goal in this order only; m_Target and the cache keep the
  // formation's own target.
  if (const SEntity* attacked = army != nullptr ? army->GetAttackTargetEntity() : nullptr)
    target.AssignEntity(attacked);
  const bool threat = army != nullptr && army->m_bThreatKnown != 0;
  CAIOrder* order = m_pAIPlayer->OrderMove(units, target, threat, threat ? army->m_fThreatAngle : 0.0f, holdFire,
                                           nullptr);
  if (order != nullptr && army != nullptr) {
    if (threat) order->mpPos = army->m_ThreatPos;
    order->adwExtra[0] = army->GetHandle().id;
  }
  return static_cast<DWORD>(listed.size());
}

// ---- Saving.

void CAIP_Formation::SaveLoad(CXxxMemStream& stream) {
  // One sequence serves both directions, so the order of the lines is the save format. The member
  // count is not in it, because it must match the chain, which is still empty after loading.
  WriteCheckWord(stream);
  m_Name.Serialize(stream);
  SerializeValue(stream, m_bHoldFire);
  m_CentreTimer.Serialize(stream);
  SerializeValue(stream, m_wCentreX);
  SerializeValue(stream, m_wCentreY);
  AISerializeComplexid(stream, m_Target);
  SerializeValue(stream, m_bLastHoldFire);
  SerializeValue(stream, m_dwChangeCount);
  AISerializeComplexid(stream, m_OrderCache.Target);
  SerializeValue(stream, m_OrderCache.dwChangeCount);
  SerializeValue(stream, m_OrderCache.dwFrame);
  SerializeValue(stream, m_OrderCache.dwMemberCount);
  SerializeValue(stream, m_OrderCache.dwListed);
  SerializeValue(stream, m_OrderCache.bHoldFire);
  m_Geometry.Serialize(stream);
  WriteCheckWord(stream);
}
