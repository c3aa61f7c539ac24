/*
 * Runs the two guard armies as small state machines stepped by Think. Each think first tests
 * whether the army has strayed, ordering it back or setting peace, and then looks for an enemy,
 * whose position replaces the order back. Losing the target turns fight into back-home, a state in
 * which Fight returns at once, so the army takes no new target until the first step finds it close
 * enough and sets peace. The defending army measures against a fixed home and its areas, the
 * protecting one against a group whose centre is renewed at each think.
 */
#include "ai/campaign/AICampaignGuard.h"

#include <algorithm>
#include <cmath>

#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/campaign/AICampaignPatrol.h"
#include "ai/debug/AIDebugGfx.h"
#include "ai/entities/AIMoverElement.h"
#include "ai/entities/AIUnitQueries.h"
#include "ai/objects/AIE.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/strategy/AIArmyComposition.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/combat/AttackController.h"
#include "world/entities/Entity.h"
#include "world/math/FastMath.h"

namespace {
const CVirtualClassCreator g_AIDefendCreator(CAITactics_Campaign_ArmyDefend::AIClassName(),
                                             &CAITactics_Campaign_ArmyDefend::Create);
const CVirtualClassCreator g_AIProtectCreator(CAITactics_Campaign_ArmyProtectGroup::AIClassName(),
                                              &CAITactics_Campaign_ArmyProtectGroup::Create);

// Indexed by state - 1, so the order must follow the state constants: state 3 reads entry 2,
// "BackHome".
constexpr const char* kGuardStateNames[] = {"Peace", "Fight", "BackHome"};

// The base class's version is named outright: a virtual call would land in the derived
// GetDebugText, which calls PrintGoal and so comes back here without end. A length of 0 or less
// gives an empty string.
std::string GuardArmyText(const CAITactics_Campaign_Army& tactic) {
  std::vector<char> buffer(16384);
  const int length = tactic.CAITactics_Campaign_Army::GetDebugText(buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data(), static_cast<std::size_t>(length > 0 ? length : 0));
}

// Serves both directions, but only a value just read is tested: 0 or 4 in a stream throws, 1 to 3
// pass.
void ReadGuardState(CXxxMemStream& stream, DWORD& state) {
  SerializeValue(stream, state);
  if (!stream.IsSaving() && (state < AICampaignGuard::kStatePeace || state > AICampaignGuard::kStateBackHome))
    throw CXxxException(XXX_E_BADFORMAT);
}

// Visits the members that have a unit. The next link is read after the visit, so a visitor must
// not unlink the member, and it cannot stop the walk early.
template <typename F>
void ForEachMember(const CAIP_Army& army, F&& visit) {
  for (_VElement* node = army.GetElements().head; node != nullptr; node = node->next)
    if (CAIE_Army* member = CAIP_Army::MemberOf(node))
      if (SEntity* entity = member->GetEntity()) visit(*member, entity);
}

// The owned army goes with its tactic (which it no longer names as its
// order, so that it does not delete the tactic in turn).
void DeleteOwnedArmy(CAITactics_Army& tactic) {
  CAIP_Army* army = tactic.GetArmy();
  tactic.m_hArmy.Clear();
  if (army == nullptr) return;
  if (army->GetOrder() == &tactic) army->m_hOrder = CXxxObjectHandle();
  army->Delete();
}

float CellGap(const MapPos& a, const MapPos& b) { return xmCellDistance(a.GetCell(), b.GetCell()); }
}  // namespace

// ---- Shared.

std::vector<CAIE_Mover*> AICampaignGuard::KnownEnemies(const CAIPlayer* player) {
  // Without a military module the list is empty. Every mover returned has a live unit, which the
  // protecting army's Fight relies on when it uses GetEntity without a null test.
  std::vector<CAIE_Mover*> enemies;
  const CAIP_Military* military = AIGetMilitary(player);
  if (military == nullptr) return enemies;
  for (_VElement* link = military->GetElements().head; link != nullptr; link = link->next) {
    auto* mover = dynamic_cast<CAIE_Mover*>(static_cast<CAIElementLink*>(link)->m_pElement);
    if (mover != nullptr && IsLiveEnemy(player, mover)) enemies.push_back(mover);
  }
  return enemies;
}

bool AICampaignGuard::IsLiveEnemy(const CAIPlayer* player, const CAIE_Mover* enemy) {
  const SEntity* entity = enemy != nullptr ? enemy->GetEntity() : nullptr;
  if (entity == nullptr || player == nullptr || entity->Id.uqId == 0 || entity->DeadTime != 0) return false;
  return GetPlayerRelation(player->GetSlot(), entity->Owner) == kRelationEnemy;
}

// One member able to hit the target is enough, so a mixed army may be sent at an enemy that some
// of its members cannot hit. Move class 2 asks for the air test, any other class for the ground
// test. An army without members gives false.
bool AICampaignGuard::ArmyCanAttack(const CAIP_Army& army, const CAIE* enemy) {
  if (enemy == nullptr) return false;
  const bool air = GetMoveClass(enemy) == 2;
  bool can = false;
  ForEachMember(army, [&](CAIE_Army& member, SEntity*) {
    if (!can && (air ? CanHitAir(&member) : CanHitGround(&member))) can = true;
  });
  return can;
}

bool AICampaignGuard::ArmyEngaged(const CAIP_Army& army) {
  bool engaged = false;
  ForEachMember(army, [&](CAIE_Army& member, SEntity*) {
    const CAIE_Mover* mover = AIMoverOf(member.GetRecord());
    if (!engaged && mover != nullptr && mover->IsEngaged()) engaged = true;
  });
  return engaged;
}

// The attack role is set for every order, the way home included, so the role does not tell a fight
// from a return; the tactic's state does.
void AICampaignGuard::OrderArmy(CAIP_Army& army, const MapPos& pos, bool heldBack) {
  army.m_bRole = kAIArmyRoleAttack;
  army.SetTarget(pos);
  army.SetHeldBack(heldBack);
}

const char* AICampaignGuard::StateName(DWORD state) {
  return state >= kStatePeace && state <= kStateBackHome ? kGuardStateNames[state - 1] : "";
}

// ---- The defending army.

CAITactics_Campaign_ArmyDefend::CAITactics_Campaign_ArmyDefend(CAIPlayer* player, const SOrder& order)
    : CAITactics_Campaign_Army(player, order.pLocation != nullptr ? *order.pLocation : CAILocation(),
                               order.pComposition, "DefendArmy", order.dwFlags) {
  m_dwState = AICampaignGuard::kStatePeace;
  // With an empty chain IsInArea is false for every enemy, so such an army only keeps to its home.
  if (order.pAreas != nullptr) {
    if ((order.dwFlags & kFlagTakeAreas) != 0)
      AITakeChain(m_Areas, *order.pAreas);
    else
      m_Areas.AppendClones(*order.pAreas);
  }
  Activate();
}

CAITactics_Campaign_ArmyDefend::CAITactics_Campaign_ArmyDefend(SAILoad, CXxxMemStream& stream)
    : CAITactics_Campaign_Army(kAILoad, stream) {
  // These reads match SerializeState field for field, after the base class's part; a field added
  // there must be added here at the same place.
  SerializeValue(stream, m_fFightDistance);
  ReadGuardState(stream, m_dwState);
  AISerializePlaceChain(stream, m_Areas, false);
}

CAITactics_Campaign_ArmyDefend::~CAITactics_Campaign_ArmyDefend() {
  if ((m_dwFlags & kFlagArmyNotOwned) == 0) DeleteOwnedArmy(*this);
  // The areas go in both cases, cloned or taken over, so a caller that passed 0x10 must not rely
  // on them afterwards.
  m_Areas.DeleteAll();
}

CAIClassRegistration* CAITactics_Campaign_ArmyDefend::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_Campaign_ArmyDefend::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

_VirtualStruct* CAITactics_Campaign_ArmyDefend::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Campaign_ArmyDefend>(stream);
}

// GoHome runs before Fight because both may order the army and the later order wins, so a chosen
// enemy overrides the walk home. An army without members waits while the composition is still
// valid; otherwise the tactic deletes itself, and nothing may touch the object after that.
void CAITactics_Campaign_ArmyDefend::Think() {
  const CAIP_Army* army = GetArmy();
  if (IsStationary() || (army != nullptr && army->GetMemberCount() != 0)) {
    GoHome();
    Fight();
    return;
  }
  if (m_hComposition.IsValid()) return;
  Delete();
}

// Beyond the home distance the state is left alone: 8 away, a fighting army stays in fight and
// Fight may turn it round again, while one in back-home keeps walking. At less than 5, or when
// stationary or without an army, the state goes to peace.
void CAITactics_Campaign_ArmyDefend::GoHome() {
  CAIP_Army* army = GetArmy();
  if (!IsStationary() && army != nullptr && army->xmGetCenterDistFromPos(m_Location.GetCentre()) >= kHomeDistance) {
    AICampaignGuard::OrderArmy(*army, m_Location.GetCentre(), true);
    return;
  }
  m_dwState = AICampaignGuard::kStatePeace;
}

bool CAITactics_Campaign_ArmyDefend::IsInArea(const CAIE_Mover& enemy) const {
  const CAIP_Army* army = GetArmy();
  if (army == nullptr || !AICampaignGuard::IsLiveEnemy(m_pAIPlayer, &enemy) ||
      !AICampaignGuard::ArmyCanAttack(*army, &enemy))
    return false;
  // The margin widens the areas during a fight, so that an enemy at the edge does not end it at
  // once. With a unit radius of 0.5, a distance of 11.4 gives 0.9 in a fight and counts, but 10.9
  // in peace and does not.
  const float margin = m_dwState == AICampaignGuard::kStateFight ? kFightMargin : 0.0f;
  MapPos pos;
  enemy.GetMapPos(&pos);
  for (_VElement* element = m_Areas.head; element != nullptr; element = element->next) {
    auto* area = static_cast<CAILocation*>(element);
    bool reachable = false;
    // Only the reachable flag is used; the returned distance is dropped and nearness is measured
    // below.
    area->GetGroundDistance(m_pAIPlayer, pos, &reachable);
    if (!reachable) continue;
    if (enemy.xmGetDistFromAnother(*area) - margin - enemy.xmGetRadius() < kInAreaDistance) return true;
  }
  return false;
}

void CAITactics_Campaign_ArmyDefend::Fight() {
  if (m_dwState != AICampaignGuard::kStatePeace && m_dwState != AICampaignGuard::kStateFight) return;
  CAIP_Army* army = GetArmy();
  CAIE_Mover* chosen = nullptr;
  float best = kNoEnemy;
  for (CAIE_Mover* enemy : AICampaignGuard::KnownEnemies(m_pAIPlayer)) {
    if (!IsInArea(*enemy)) continue;
    // A stationary army gets no order below, so it does not matter which enemy is found: the first
    // one in an area is enough for the fight state.
    if (IsStationary()) {
      chosen = enemy;
      best = 0.0f;
      break;
    }
    const float distance = army != nullptr ? army->xmGetDistFromAnother(*enemy) : kNoEnemy;
    if (distance < best) {
      best = distance;
      chosen = enemy;
    }
  }
  if (chosen != nullptr) {
    m_fFightDistance = best;
    m_dwState = AICampaignGuard::kStateFight;
    if (!IsStationary() && army != nullptr) {
      MapPos pos;
      chosen->GetMapPos(&pos);
      // At 15 or more the army walks held back: 20 sets the flag, 14.9 clears it.
      AICampaignGuard::OrderArmy(*army, pos, m_fFightDistance >= AICampaignGuard::kHeldBackDistance);
    }
    return;
  }
  if (m_dwState == AICampaignGuard::kStateFight) m_dwState = AICampaignGuard::kStateBackHome;
}

void CAITactics_Campaign_ArmyDefend::PrintGoal(std::string& text, int detail) const {
  if (detail > 0) {
    text += "CAITactics_Campaign_ArmyDefend";
    text += GuardArmyText(*this);
  }
  if (m_dwState == AICampaignGuard::kStateFight)
    AIAppendDebugFormat(text, "Fight Dist %.0f", static_cast<double>(m_fFightDistance));
  else
    text += AICampaignGuard::StateName(m_dwState);
}

int CAITactics_Campaign_ArmyDefend::GetDebugText(char* buffer, int size) const {
  std::string text;
  PrintGoal(text, 1);
  return AICopyDebugText(text, buffer, size);
}

void CAITactics_Campaign_ArmyDefend::SerializeState(CXxxMemStream& stream) {
  // Only saving comes here: the load constructor reads.
  CAITactics_Campaign_Army::SerializeState(stream);
  SerializeValue(stream, m_fFightDistance);
  ReadGuardState(stream, m_dwState);
  AISerializePlaceChain(stream, m_Areas, false);
}

// ---- The protected group.

void SAIProtectedGroup::Add(const SEntity* entity) {
  if (entity == nullptr) return;
  // A unit already listed is skipped, so overlapping places count it once in the mean. The centre
  // and radius stay as they were until Update runs.
  for (const EntityId& id : m_Members)
    if (id.SameEntity(entity->Id)) return;
  m_Members.push_back(entity->Id);
}

void SAIProtectedGroup::Update() {
  std::vector<const SEntity*> live;
  std::vector<EntityId> kept;
  // The ids keep their order, which decides whose map the centre takes and whose target the
  // protecting army finds first.
  for (const EntityId& id : m_Members) {
    const SEntity* entity = id.Resolve();
    if (entity == nullptr || entity->DeadTime != 0) continue;
    kept.push_back(id);
    live.push_back(entity);
  }
  m_Members.swap(kept);
  // With nobody left the old centre stays and only the radius falls to 0; the protecting army
  // gives no orders for an empty group.
  if (live.empty()) {
    m_fRadius = 0.0f;
    return;
  }
  LONG sumX = 0;
  LONG sumY = 0;
  for (const SEntity* entity : live) {
    sumX += entity->mpPos.sp.x;
    sumY += entity->mpPos.sp.y;
  }
  const LONG n = static_cast<LONG>(live.size());
  // Integer division cuts the mean to a whole cell: x cells 10, 13 and 12 sum to 35 and give 11.
  // The map is that of the first live member.
  m_Centre.FromCell(live.front()->mpPos.eidMap, static_cast<SHORT>(sumX / n), static_cast<SHORT>(sumY / n));
  m_Centre.FloatFromCell();
  m_fRadius = 0.0f;
  for (const SEntity* entity : live) m_fRadius = std::max(m_fRadius, CellGap(m_Centre, entity->mpPos));
}

void SAIProtectedGroup::Serialize(CXxxMemStream& stream) {
  const DWORD count = AISerializeCount(stream, GetCount(), CAITactics_Campaign_ArmyProtectGroup::kMostMembers, 8,
                                       XXX_E_STREAMREAD);
  if (!stream.IsSaving()) m_Members.assign(count, EntityId());
  for (EntityId& id : m_Members) AISerializeEntityId(stream, id);
  AISerializeMapPosition(stream, m_Centre);
  SerializeValue(stream, m_fRadius);
  // The isfinite test catches NaN, which a plain test for a negative value would let through.
  if (!stream.IsSaving() && !(std::isfinite(m_fRadius) && m_fRadius >= 0.0f)) throw CXxxException(XXX_E_BADFORMAT);
}

// ---- The protecting army.

CAITactics_Campaign_ArmyProtectGroup::CAITactics_Campaign_ArmyProtectGroup(CAIPlayer* player, const SOrder& order)
    : CAITactics_Campaign_Army(player, order.pLocation != nullptr ? *order.pLocation : CAILocation(),
                               order.pComposition, "ProtectArmy", order.dwFlags) {
  m_fProtectRadius = order.fRadius;
  // The zero test comes before the floor, else 0 would become 5 rather than the default 10. A
  // radius of 3 becomes 5, and 12 stays.
  if (m_fProtectRadius == 0.0f) m_fProtectRadius = kDefaultProtectRadius;
  if (m_fProtectRadius < kLeastProtectRadius) m_fProtectRadius = kLeastProtectRadius;
  m_dwState = AICampaignGuard::kStatePeace;
  Activate();
  if (order.pProtectLocation != nullptr) {
    CAILocation place(*order.pProtectLocation);
    SetProtectedArea(place);
  }
}

CAITactics_Campaign_ArmyProtectGroup::CAITactics_Campaign_ArmyProtectGroup(SAILoad, CXxxMemStream& stream)
    : CAITactics_Campaign_Army(kAILoad, stream) {
  m_Group.Serialize(stream);
  SerializeValue(stream, m_fProtectRadius);
  ReadGuardState(stream, m_dwState);
  SerializeValue(stream, m_fCreationRadius);
}

CAITactics_Campaign_ArmyProtectGroup::~CAITactics_Campaign_ArmyProtectGroup() { DeleteOwnedArmy(*this); }

CAIClassRegistration* CAITactics_Campaign_ArmyProtectGroup::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_Campaign_ArmyProtectGroup::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

_VirtualStruct* CAITactics_Campaign_ArmyProtectGroup::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Campaign_ArmyProtectGroup>(stream);
}

// Adds to the group rather than replacing it, so a second call joins another place's units to the
// first; the creation radius is then that of the latest place.
void CAITactics_Campaign_ArmyProtectGroup::SetProtectedArea(CAILocation& location) {
  m_fCreationRadius = location.GetRadius();
  if (m_pAIPlayer == nullptr) return;
  location.StartQuery();
  for (SEntity* entity = location.NextInQuery(); entity != nullptr; entity = location.NextInQuery()) {
    if (entity->Id.kind != 1) continue;
    const SAIEntity* record = m_pAIPlayer->GetEntityRecord(entity);
    // The record must point back at this very unit; one that names another entity does not count
    // as knowing it.
    if (record == nullptr || record->pEntity != entity) continue;
    m_Group.Add(entity);
  }
  // Units are skipped with continue, never with a return, so a started query is always ended.
  location.EndQuery();
  m_Group.Update();
}

void CAITactics_Campaign_ArmyProtectGroup::SetProtectorArea(CAILocation& location) {
  GatherUnits(location, "ProtectArmy");
}

// Update comes first so that both steps measure from where the live members stand now. Without
// army members or a group the tactic idles but stays alive, unlike the defending one, so units
// that join later set it going again.
void CAITactics_Campaign_ArmyProtectGroup::Think() {
  m_Group.Update();
  const CAIP_Army* army = GetArmy();
  if (army == nullptr || army->GetMemberCount() == 0 || m_Group.GetCount() == 0) return;
  GoBack();
  Fight();
}

void CAITactics_Campaign_ArmyProtectGroup::GoBack() {
  CAIP_Army* army = GetArmy();
  if (army == nullptr) return;
  // With a group radius of 4, an idle army may stand less than 6 away and an engaged one less than
  // 16, so a fight near the group is not broken off too soon.
  float allowed = m_Group.m_fRadius + kBackSlack;
  if (AICampaignGuard::ArmyEngaged(*army)) allowed += kEngagedSlack;
  if (army->xmGetCenterDistFromPos(m_Group.m_Centre) < allowed) {
    m_dwState = AICampaignGuard::kStatePeace;
    return;
  }
  // The state is left alone, so during a fight the Fight step can still replace this order with a
  // target.
  AICampaignGuard::OrderArmy(*army, m_Group.m_Centre, true);
}

void CAITactics_Campaign_ArmyProtectGroup::Fight() {
  if (m_dwState != AICampaignGuard::kStatePeace && m_dwState != AICampaignGuard::kStateFight) return;
  CAIP_Army* army = GetArmy();
  if (army == nullptr) return;
  const SWorld* world = m_Group.m_Centre.eidMap.GetWorld();
  // 1. The enemy nearest to the group's centre on its world.
  const CAIE_Mover* nearestEnemy = nullptr;
  float nearestDistance = 0.0f;
  for (CAIE_Mover* enemy : AICampaignGuard::KnownEnemies(m_pAIPlayer)) {
    const SEntity* entity = enemy->GetEntity();
    // Cells of different worlds cannot be compared, so an enemy elsewhere must not pass for the
    // nearest.
    if (entity->mpPos.eidMap.GetWorld() != world) continue;
    const float distance = CellGap(m_Group.m_Centre, entity->mpPos);
    if (nearestEnemy == nullptr || distance < nearestDistance) {
      nearestEnemy = enemy;
      nearestDistance = distance;
    }
  }
  const SEntity* nearest = nearestEnemy != nullptr ? nearestEnemy->GetEntity() : nullptr;
  // 2. and 3. What the members attack and what attacks them.
  const SEntity* memberTarget = nullptr;
  const SEntity* attacker = nullptr;
  for (const EntityId& id : m_Group.m_Members) {
    const SEntity* member = id.Resolve();
    if (member == nullptr) continue;
    // Each search stops at its first living find in member order, whatever its distance.
    if (memberTarget == nullptr) {
      const SEntity* target = CAAttack::GetTargetEntity(member);
      if (target != nullptr && target->DeadTime == 0) memberTarget = target;
    }
    if (attacker == nullptr) {
      const SEntity* by = CAAttack::GetAttacker(member);
      if (by != nullptr && by->DeadTime == 0) attacker = by;
    }
  }
  // 4. The nearest enemy counts only within the protect radius.
  const bool nearestCounts = nearest != nullptr && AICampaignGuard::ArmyCanAttack(*army, nearestEnemy) &&
                             nearestDistance < m_fProtectRadius;
  if (!nearestCounts && memberTarget == nullptr && attacker == nullptr) {
    if (m_dwState == AICampaignGuard::kStateFight) m_dwState = AICampaignGuard::kStateBackHome;
    return;
  }
  // The test above leaves at least one candidate, so the target is not null. An enemy 12 away with
  // a protect radius of 10 does not count as the nearest, yet it still becomes the target if a
  // member is attacking it.
  const SEntity* target = nearestCounts ? nearest : (memberTarget != nullptr ? memberTarget : attacker);
  // The nearest enemy's distance is taken from the group's centre, the others' from the army's.
  // With a protect radius of 10 the nearest is always under 15 and never approached held back; a
  // member's target 18 from the army is.
  const float distance = nearestCounts ? nearestDistance : army->xmGetCenterDistFromPos(target->mpPos);
  AICampaignGuard::OrderArmy(*army, target->mpPos, distance >= AICampaignGuard::kHeldBackDistance);
  m_dwState = AICampaignGuard::kStateFight;
}

void CAITactics_Campaign_ArmyProtectGroup::PrintGoal(std::string& text, int detail) const {
  if (detail > 0) {
    const CAIP_Army* army = GetArmy();
    // The distance beyond the edge of the group's circle; an army inside it shows 0 rather than a
    // negative number.
    float gap = army != nullptr ? army->xmGetCenterDistFromPos(m_Group.m_Centre) - m_Group.m_fRadius : 0.0f;
    if (gap < 0.0f) gap = 0.0f;
    AIAppendDebugFormat(text,
                        "CAITactics_Campaign_ArmyProtectGroup\nProtected Num,%d Pos %d,%d,%d Rad %.0f, Dist %.1f  "
                        "CreationRadius %.1f \n",
                        static_cast<int>(m_Group.GetCount()), static_cast<int>(m_Group.m_Centre.eidMap.wId),
                        static_cast<int>(m_Group.m_Centre.sp.x), static_cast<int>(m_Group.m_Centre.sp.y),
                        static_cast<double>(m_Group.m_fRadius), static_cast<double>(gap),
                        static_cast<double>(m_fCreationRadius));
    text += GuardArmyText(*this);
  }
  text += AICampaignGuard::StateName(m_dwState);
}

int CAITactics_Campaign_ArmyProtectGroup::GetDebugText(char* buffer, int size) const {
  std::string text;
  PrintGoal(text, 1);
  return AICopyDebugText(text, buffer, size);
}

void CAITactics_Campaign_ArmyProtectGroup::DebugDraw(CAIDebugGfx* view) {
  if (view == nullptr) return;
  // Ids are resolved again here, as a unit may have gone since the last Update.
  for (const EntityId& id : m_Group.m_Members)
    if (const SEntity* member = id.Resolve()) view->DrawCircle(member->mpPos, 0.55f, 0xff0000ffu, true);
  if (const CAIP_Army* army = GetArmy())
    ForEachMember(*army, [&](CAIE_Army&, SEntity* entity) { view->DrawCircle(entity->mpPos, 0.5f, 0xffff0000u, true); });
}

void CAITactics_Campaign_ArmyProtectGroup::SerializeState(CXxxMemStream& stream) {
  // Only saving comes here: the load constructor reads.
  CAITactics_Campaign_Army::SerializeState(stream);
  // The load constructor reads these in the same order; a change made only on one side would shift
  // every value read after it.
  m_Group.Serialize(stream);
  SerializeValue(stream, m_fProtectRadius);
  ReadGuardState(stream, m_dwState);
  SerializeValue(stream, m_fCreationRadius);
}
