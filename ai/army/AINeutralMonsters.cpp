/*
 * Turns the monsters of one player into camps that guard the places where they stood.
 * AIGroupNeutralMonsters gathers the living units, lets the clustering part split them by distance
 * and makes one group tactic per cluster. From then on each group runs by its own Think: it drops
 * lost units, measures the camp from the remembered homes, picks a target and sends each monster
 * home, into a joint move towards the target, or leaves it as it is. The target and the attack
 * radius are remembered between passes, so the camp does not change its mind at once. Saving and
 * loading must handle the fields in the same order.
 */
#include "ai/army/AINeutralMonsters.h"

#include <algorithm>
#include <cmath>

#include "ai/entities/AIMoverElement.h"
#include "ai/objects/AIClassRegistration.h"
#include "ai/objects/AISave.h"
#include "ai/army/AIMassCenter.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/tactics/AIHeadroomTactic.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/movement/MoveController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityList.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityRefs.h"
#include "world/entities/EntityWorldAccess.h"

namespace {
AI_DEFINE_CREATOR(g_AINeutralGroupCreator, CAITactics_NeutralMonsterGroup);
AI_DEFINE_CREATOR(g_AINeutralGroupNodeCreator, CAITactics_NeutralMonsterGroup::CNode);

using CNode = CAITactics_NeutralMonsterGroup::CNode;

// The bytes of a saved node: class id (4), handle (8), home (28), facing
// (4); the chain's class id and count before them.
constexpr DWORD kNeutralNodeBytes = 4 + 8 + 28 + 4;
constexpr DWORD kNeutralChainHead = 4 + 4;

// Null when the handle no longer resolves and also when the record has no entity. PurgeNodes
// removes nodes for the first case only, so callers still have to check the answer.
SEntity* NeutralEntityOf(const CNode& node) {
  SAIEntity* record = node.m_hUnit.Resolve();
  return record != nullptr ? record->pEntity : nullptr;
}

// Half the straight distance of two world positions on the ground.
float HalfGroundDistance(float ax, float ay, float bx, float by) {
  const float dx = ax - bx;
  const float dy = ay - by;
  // For (0, 0) and (6, 8) this gives 5, not 10. Think measures both the spread and a monster's
  // distance from the centre this way, so the two can be subtracted.
  return 0.5f * std::sqrt(dx * dx + dy * dy);
}

// Under a move order of its own: moving, and its move target carries the
// move flag.
bool NeutralMovingUnderOrder(const SEntity* entity) {
  // Without an entity or a move controller the answer is false, and Think then treats the monster
  // as free to be ordered.
  return entity != nullptr && g_pCAMove != nullptr && g_pCAMove->IsMoving(entity) && AIIsUnitMoving(entity);
}
}  // namespace

// ---- The clustering part.

void CAIP_NeutralClusters::AddUnit(CAIE* element) {
  if (element == nullptr) return;
  SNode node;
  node.pElement = element;
  m_Nodes.push_back(std::move(node));
}

// Units are linked pairwise and a cluster follows the links, so its ends may lie farther apart
// than the radius. With radius 12 and units at 0, 10 and 20 on a line, added in that order, 0
// links to 1 and 1 to 2, and all three form one cluster. Links run only from a lower index to a
// higher one, so the order of adding matters. A unit without links becomes a cluster of its own.
void CAIP_NeutralClusters::Cluster(float radius) {
  m_Clusters.clear();
  const DWORD count = static_cast<DWORD>(m_Nodes.size());
  for (DWORD i = 0; i < count; ++i) {
    SNode& node = m_Nodes[i];
    node.Neighbours.clear();
    node.bVisited = 0;
    for (DWORD j = i + 1; j < count; ++j)
      if (node.pElement->xmGetDistFromAnother(*m_Nodes[j].pElement) < radius) node.Neighbours.push_back(j);
  }
  std::vector<DWORD> stack;
  for (DWORD i = 0; i < count; ++i) {
    if (m_Nodes[i].bVisited != 0) continue;
    std::vector<CAIE*> cluster;
    stack.assign(1, i);
    m_Nodes[i].bVisited = 1;
    // Depth first: a node is added when it is reached, its neighbours are
    // walked in their order before the next neighbour of its parent.
    cluster.push_back(m_Nodes[i].pElement);
    // Runs parallel to the stack: entry k is the next neighbour to look at for the node in stack
    // entry k. Both must be pushed and popped together.
    std::vector<std::size_t> cursor(1, 0);
    while (!stack.empty()) {
      SNode& top = m_Nodes[stack.back()];
      std::size_t& at = cursor.back();
      if (at >= top.Neighbours.size()) {
        stack.pop_back();
        cursor.pop_back();
        continue;
      }
      // The cursor advances before anything is pushed, because pushing may move the vector's
      // storage and leave the reference dangling.
      const DWORD next = top.Neighbours[at++];
      if (m_Nodes[next].bVisited != 0) continue;
      // Marked when reached, not when finished, so a node linked from several others enters
      // exactly one cluster.
      m_Nodes[next].bVisited = 1;
      cluster.push_back(m_Nodes[next].pElement);
      stack.push_back(next);
      cursor.push_back(0);
    }
    m_Clusters.push_back(std::move(cluster));
  }
}

// ---- The node.

CNode::CNode(SAILoad, CXxxMemStream& stream) {
  m_hUnit.Serialize(stream);
  AISerializeMapPosition(stream, m_HomePos);
  SerializeValue(stream, m_nHomeValue);
  // The facing is later passed to move orders, so a value that is not finite is refused here.
  if (!std::isfinite(m_nHomeValue)) throw CXxxException(XXX_E_BADFORMAT);
}

// The fields and their widths must match the load constructor and kNeutralNodeBytes, since the
// group checks its saved count against that size before it loads.
void CNode::SerializeState(CXxxMemStream& stream) {
  // Only saving comes here: the load constructor reads.
  m_hUnit.Serialize(stream);
  AISerializeMapPosition(stream, m_HomePos);
  SerializeValue(stream, m_nHomeValue);
}

// ---- The group.

CAITactics_NeutralMonsterGroup::CAITactics_NeutralMonsterGroup(CAIPlayer* player, const std::vector<CAIE*>& cluster) {
  InitThink(player, kThinkInterval);
  Activate();
  for (CAIE* element : cluster) {
    SAIEntity* record = element != nullptr ? element->GetRecord() : nullptr;
    SEntity* entity = element != nullptr ? element->GetEntity() : nullptr;
    // Elements without a record or an entity are left out, so a group can hold fewer nodes than
    // its cluster. One left with none deletes itself in its first Think.
    if (record == nullptr || entity == nullptr) continue;
    CNode* node = AINew<CNode>(player);
    node->m_hUnit.SetFrom(record);
    node->m_HomePos = entity->mpPos;
    node->m_nHomeValue = entity->Dir;
    m_Nodes.AddTail(node);
    if (CAttackPart* attack = CAAttack::GetAttackPart(entity)) attack->m_fTargetingReach = kGuardDistance;
  }
}

CAITactics_NeutralMonsterGroup::CAITactics_NeutralMonsterGroup(SAILoad, CXxxMemStream& stream)
    : CAITactics(kAILoad, stream) {
  // The chain's class id, its count, then the nodes: a count the bytes
  // left cannot hold is refused before a node is made.
  if (stream.GetRemaining() < kNeutralChainHead) throw CXxxException(XXX_E_STREAMREAD);
  // The count is peeked at, low byte first, without moving the cursor, because the chain's own
  // Load reads the same head again.
  const BYTE* at = stream.cursor + 4;
  const DWORD count = static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 | static_cast<DWORD>(at[2]) << 16 |
                      static_cast<DWORD>(at[3]) << 24;
  if (count > kMostNodes) throw CXxxException(XXX_E_BADFORMAT);
  // A count of 3 needs 3 * 44 = 132 bytes after the head. The subtraction cannot wrap, as the
  // head's 8 bytes were checked above.
  if (static_cast<unsigned long long>(count) * kNeutralNodeBytes > stream.GetRemaining() - kNeutralChainHead)
    throw CXxxException(XXX_E_STREAMREAD);
  m_Nodes.Load(stream);
  // Every other method casts the elements to CNode without a check, so a chain holding another
  // class must not get past this point.
  for (_VElement* element = m_Nodes.head; element != nullptr; element = element->next)
    if (dynamic_cast<CNode*>(element) == nullptr) {
      m_Nodes.DeleteAll();
      throw CXxxException(XXX_E_BADFORMAT);
    }
  SerializeValue(stream, m_fAttackRadius);
  SerializeValue(stream, m_dwRadiusTime);
  AISerializeEntityId(stream, m_Target);
  SerializeValue(stream, m_dwTargetTime);
  if (!std::isfinite(m_fAttackRadius)) throw CXxxException(XXX_E_BADFORMAT);
  // The target's id through the load's remap table; a slot past the table
  // names none.
  if (m_Target.wId >= kEntityTableSize)
    m_Target = EntityId();
  else if (m_Target.wId != 0)
    RemapEntityId(g_pLoadRemap, &m_Target);
}

CAIClassRegistration* CAITactics_NeutralMonsterGroup::GetAIClassRegistration() const {
  // Looked up on the first call and kept, even if the answer is null, so the class has to be
  // registered before anyone asks.
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_NeutralMonsterGroup::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

void CAITactics_NeutralMonsterGroup::SerializeState(CXxxMemStream& stream) {
  // Only saving comes here: the load constructor reads.
  CAITactics::SerializeState(stream);
  m_Nodes.Save(stream);
  SerializeValue(stream, m_fAttackRadius);
  SerializeValue(stream, m_dwRadiusTime);
  AISerializeEntityId(stream, m_Target);
  SerializeValue(stream, m_dwTargetTime);
}

void CAITactics_NeutralMonsterGroup::AddGroupUnits(CAIEntityIdHeap& heap) const {
  for (_VElement* element = m_Nodes.head; element != nullptr; element = element->next)
    if (SAIEntity* record = static_cast<CNode*>(element)->m_hUnit.Resolve()) heap.Add(record, 0);
}

void CAITactics_NeutralMonsterGroup::PurgeNodes() {
  for (_VElement* element = m_Nodes.head; element != nullptr;) {
    // Taken before the node may be deleted, since its link is gone afterwards.
    _VElement* next = element->next;
    const CNode* node = static_cast<CNode*>(element);
    if (node->m_hUnit.Resolve() == nullptr) m_Nodes.RemoveAndDelete(element);
    element = next;
  }
}

// Purging first means no null record is appended. The list is not cleared, so earlier entries of
// the caller stay.
void CAITactics_NeutralMonsterGroup::ListUnits(std::vector<SAIEntity*>& out) {
  PurgeNodes();
  for (_VElement* element = m_Nodes.head; element != nullptr; element = element->next)
    out.push_back(static_cast<CNode*>(element)->m_hUnit.Resolve());
}

// The first match in node order wins. For each monster its own current target comes first, then a
// living entity from its ListB whose current weapon has the monster in range. Either one renews
// the remembered target and its time.
SEntity* CAITactics_NeutralMonsterGroup::FindTarget() {
  const DWORD now = AIGameTime();
  for (_VElement* element = m_Nodes.head; element != nullptr; element = element->next) {
    SEntity* monster = NeutralEntityOf(*static_cast<CNode*>(element));
    if (monster == nullptr) continue;
    if (SEntity* target = CAAttack::GetTargetEntity(monster)) {
      m_Target = target->Id;
      m_dwTargetTime = now;
      return target;
    }
    for (CEntityListNode* at = monster->ListB.GetHead(); at != nullptr; at = CEntityList::NextOf(at)) {
      SEntity* attacker = at->m_Id.Resolve();
      if (attacker == nullptr || attacker->DeadTime != 0) continue;
      const CWeapon* weapon = CAAttack::GetCurrentWeapon(attacker);
      if (weapon == nullptr || !weapon->IsTargetInRange(monster)) continue;
      m_Target = attacker->Id;
      m_dwTargetTime = now;
      return attacker;
    }
  }
  // With no fresh target the last one still counts while it lives and its time has not run out.
  // One noted at 10000 is answered up to 14999 and no longer at 15000.
  if (now < m_dwTargetTime + kTargetMemory) {
    SEntity* kept = m_Target.Resolve();
    if (kept != nullptr && kept->DeadTime == 0) return kept;
  }
  return nullptr;
}

// The radius grows at once but shrinks only after kRadiusMemory. An attacker with half range 15
// gives 19; when it leaves, the computed value falls to 12 + 4 = 16, yet 19 stays in use until
// 5000 have passed since it was last confirmed. The answer is never below 16.
float CAITactics_NeutralMonsterGroup::GetAttackRadius() {
  float largest = kLeastAttackRadius;
  for (_VElement* element = m_Nodes.head; element != nullptr; element = element->next) {
    const SEntity* monster = NeutralEntityOf(*static_cast<CNode*>(element));
    if (monster == nullptr) continue;
    for (CEntityListNode* at = monster->ListB.GetHead(); at != nullptr; at = CEntityList::NextOf(at)) {
      const SEntity* attacker = at->m_Id.Resolve();
      const CWeapon* weapon = attacker != nullptr ? CAAttack::GetCurrentWeapon(attacker) : nullptr;
      if (weapon != nullptr) largest = std::max(largest, weapon->GetHalfRange());
    }
  }
  const float radius = largest + kAttackRadiusMargin;
  const DWORD now = AIGameTime();
  if (radius >= m_fAttackRadius || now >= m_dwRadiusTime + kRadiusMemory) {
    m_fAttackRadius = radius;
    m_dwRadiusTime = now;
  }
  return m_fAttackRadius;
}

// Nothing is noted about the order or its result. A monster that did not set off is simply judged
// again in the next pass.
void CAITactics_NeutralMonsterGroup::OrderHome(CNode& node, SEntity* monster) {
  CEntityRefArray units;
  units.Add(NEntityRefs::ToRef(monster->Id));
  Complexid home;
  home.SetMapPos(node.m_HomePos);
  (void)m_pAIPlayer->OrderMove(units, home, true, node.m_nHomeValue, 1, nullptr);
}

void CAITactics_NeutralMonsterGroup::Think() {
  PurgeNodes();
  if (m_Nodes.count == 0) {
    // The return also protects the averages below, which divide by the node count.
    Delete();
    return;
  }
  // The centre is the mean of the homes, not of the present positions, so the camp does not drift
  // along with monsters that chase someone.
  float cx = 0.0f;
  float cy = 0.0f;
  for (_VElement* element = m_Nodes.head; element != nullptr; element = element->next) {
    const Vec3 home = static_cast<CNode*>(element)->m_HomePos.GetWorldPos();
    cx += home.x;
    cy += home.y;
  }
  cx /= static_cast<float>(m_Nodes.count);
  cy /= static_cast<float>(m_Nodes.count);
  float spread = 0.0f;
  for (_VElement* element = m_Nodes.head; element != nullptr; element = element->next) {
    const Vec3 home = static_cast<CNode*>(element)->m_HomePos.GetWorldPos();
    spread = std::max(spread, HalfGroundDistance(home.x, home.y, cx, cy));
  }
  SEntity* target = FindTarget();
  CEntityRefArray attackers;
  for (_VElement* element = m_Nodes.head; element != nullptr; element = element->next) {
    CNode& node = *static_cast<CNode*>(element);
    SEntity* monster = NeutralEntityOf(node);
    if (monster == nullptr) continue;
    const float d = CAIP_Military::MapPosDistanceHalf(monster->mpPos, node.m_HomePos);
    const Vec3 at = monster->mpPos.GetWorldPos();
    // How far the monster stands outside the circle around the centre that holds all homes;
    // negative inside it.
    const float e = HalfGroundDistance(at.x, at.y, cx, cy) - spread;
    const CAIE_Mover* mover = AIMoverOf(node.m_hUnit.Resolve());
    const bool engaged = mover != nullptr && mover->IsEngaged();
    // A monster near home that is not engaged joins a present target straight away, even if it is
    // already moving. All others go through the checks inside.
    if (d >= kAttackHomeReach || target == nullptr || engaged) {
      if (AINeutralMovingUnderOrder(monster)) continue;
      // Too far out, a monster is called back even from a fight: with spread 5 and radius 16, one
      // at 22 from the centre has e = 17 and goes home. Without a target, an idle one goes home
      // from d = 2 but stays at d = 1.
      if (GetAttackRadius() < e || (!engaged && target == nullptr && d > kIdleHomeReach)) {
        OrderHome(node, monster);
        continue;
      }
      // What passes here has a target, is not engaged and stands still within the radius, so it
      // joins the attack although it is 4 or more from home.
      if (engaged || target == nullptr) continue;
    }
    attackers.Add(NEntityRefs::ToRef(monster->Id));
  }
  if (attackers.GetCount() == 0 || target == nullptr) return;
  // The goal is where the target stands now; later passes aim anew for the monsters they pick.
  Complexid goal;
  goal.SetMapPos(target->mpPos);
  (void)m_pAIPlayer->OrderMove(attackers, goal, false, 0.0f, 1, nullptr);
}

// ---- The neutral player's grouping.

namespace {
bool (*g_pfnNeutralMoving)(const SEntity*) = &NeutralMovingUnderOrder;
}  // namespace

bool AINeutralMovingUnderOrder(const SEntity* entity) { return g_pfnNeutralMoving(entity); }

void AISetMovingUnderOrderCheck(bool (*check)(const SEntity* entity)) {
  // The pointer is never left null, so the call through it needs no check.
  g_pfnNeutralMoving = check != nullptr ? check : &NeutralMovingUnderOrder;
}

// Existing groups are not looked for, so each call adds a new set. The clustering part can go at
// the end because the groups keep their own handles and home positions.
DWORD AIGroupNeutralMonsters(CAIPlayer* player, float radius) {
  if (player == nullptr) return 0;
  CAIP_NeutralClusters clusters(player);
  SEntitySlotIterator all(nullptr);
  while (SEntity* entity = all.Next()) {
    if (entity->Owner != player->GetSlot() || entity->Id.kind != 1 || entity->DeadTime != 0) continue;
    SAIEntity* record = player->GetEntityRecord(entity);
    if (record == nullptr || !record->IsCurrent()) continue;
    clusters.AddUnit(AIMoverOf(record));
  }
  clusters.Cluster(radius);
  DWORD made = 0;
  for (const std::vector<CAIE*>& cluster : clusters.GetClusters()) {
    (void)AINew<CAITactics_NeutralMonsterGroup>(player, player, cluster);
    ++made;
  }
  return made;
}
