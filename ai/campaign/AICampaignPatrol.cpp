/*
 * Moves a campaign army from waypoint to waypoint, on foot or by transporter, and sends it against
 * the enemy when no waypoint is left. Think is a state machine: Advance starts a leg, arrival
 * starts the guard clock, and StepToNextWaypoint picks the next goal, null meaning that the patrol
 * is over. The current and previous waypoints are bare pointers into the patrol's own three lists,
 * so the lists must outlive them and saves store positions instead. The walking destination exists
 * in both modes because the final attack uses it; the transport is made when first needed.
 */
#include "ai/campaign/AICampaignPatrol.h"

#include <vector>

#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyDestination.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIArmyTransporterDestination.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "gamedata/entities/EntityType.h"
#include "ai/debug/AIDebugGfx.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/strategy/AIArmyComposition.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/commands/CommandContainer.h"
#include "world/attributes/control/CommandController.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/map/Map.h"
#include "world/worldgrid/WorldGrid.h"

namespace {
AI_DEFINE_CREATOR(g_AIPatrolLocationCreator, CAITactics_Campaign_ArmyPatrol::CLocation);
const CVirtualClassCreator g_AIPatrolCreator(CAITactics_Campaign_ArmyPatrol::AIClassName(),
                                             &CAITactics_Campaign_ArmyPatrol::Create);

using CLocation = CAITactics_Campaign_ArmyPatrol::CLocation;

// One past the last slot of the entity table that may hold an entity.
DWORD PatrolSlotEnd() {
  // The manager's highest slot applies only if it manages the very table that gets scanned;
  // otherwise the full size is the bound. A highest slot of 41 gives 42, and the result can't
  // exceed the table size.
  if (g_pEntityManager != nullptr && g_pEntityManager->GetTable() == g_pEntityTable) {
    const DWORD highest = g_pEntityManager->GetHighestSlot();
    return highest < kEntityTableSize ? highest + 1 : kEntityTableSize;
  }
  return kEntityTableSize;
}

// The cast is unchecked. It relies on the lists holding nothing but waypoints, which
// AISerializePlaceChain verifies on loading and the creator of an order must ensure.
CLocation* WaypointOf(_VElement* element) { return static_cast<CLocation*>(element); }

// The debug text of the campaign army part.
std::string CampaignArmyText(const CAITactics_Campaign_Army& tactic) {
  std::vector<char> buffer(16384);
  // The qualified name pins the call to the army class's own text. A virtual call on a patrol
  // would lead back through PrintGoal to here without end.
  const int length = tactic.CAITactics_Campaign_Army::GetDebugText(buffer.data(), static_cast<int>(buffer.size()));
  return std::string(buffer.data(), static_cast<std::size_t>(length > 0 ? length : 0));
}

// The entity is of the type (the player's copy of a type or the game's).
bool IsOfType(const SEntity* entity, const SEntityType* type) {
  // Equal pointers settle the common case; the unique id then matches two different copies of one
  // type. The type must not be null, while an entity without a type matches nothing.
  return entity->pType == type ||
         (entity->pType != nullptr && entity->pType->etiIndex.dwUniqueId == type->etiIndex.dwUniqueId);
}

bool HasQueuedCommands(const SEntity* entity) {
  return entity != nullptr && g_pACommand != nullptr && g_pACommand->GetQueueLength(entity) != 0;
}

// The entity stands on a layer whose layer data carries the flag.
bool OnSkippedLayer(const SEntity& entity) {
  CWorldAttribute* world = GetEntityWorld(&entity);
  // An entity without a live world counts as not being on such a layer, so it stays a possible
  // target.
  if (world == nullptr || !IsLiveWorld(world)) return false;
  const SOnShelterData* layer = GetPlacementMapLayer(world);
  return layer != nullptr && layer->pShelterMap != nullptr &&
         (layer->pShelterMap->m_dwFlags & CAITactics_Campaign_ArmyPatrol::kSkippedLayerFlag) != 0;
}
}  // namespace

// An element is unlinked before it is appended, since it carries its own chain links. Taking from
// the head and adding at the tail keeps the order. The two chains must be different ones, or the
// loop would never end.
void AITakeChain(CAIChain& into, CAIChain& from) {
  while (_VElement* element = from.head) {
    from.Remove(element);
    into.AddTail(element);
  }
}

// Closes gaps so that the filled lists come first, and returns their number. Counts of 0, 3, 2
// with index 2 become 3, 2, 0 with index 1 and result 2. An index outside 0 to 2, such as -1, is
// left as it is.
LONG AICompactLists(CAIChain (&lists)[3], LONG* index) {
  // An index of an empty list names an empty one after the move too (the
  // last list is empty then).
  const bool namesEmpty = index != nullptr && *index >= 0 && *index < 3 && lists[*index].count == 0;
  // With counts 2, 0, 1 and index 1, the third list moves into the second place. Index 1 would
  // then name a filled list, so it is set to 2, which is now empty.
  if (namesEmpty) *index = 2;
  LONG filled = 0;
  for (LONG i = 0; i < 3; ++i) {
    if (lists[i].count == 0) continue;
    if (i != filled) {
      AITakeChain(lists[filled], lists[i]);
      // The new value is below i, so it can't match a later i and the index is moved at most once.
      if (index != nullptr && !namesEmpty && *index == i) *index = filled;
    }
    ++filled;
  }
  return filled;
}

void AISerializePlaceChain(CXxxMemStream& stream, CAIChain& chain, bool waypoints) {
  if (stream.IsSaving()) {
    chain.Save(stream);
    return;
  }
  // Loading replaces the contents, so elements already in the chain are deleted and pointers to
  // them become invalid.
  chain.DeleteAll();
  chain.Load(stream);
  for (_VElement* element = chain.head; element != nullptr; element = element->next) {
    // The stream decides which class each element has, so the type is tested here once; later code
    // casts without looking. On a misfit the chain is emptied before the throw and the caller is
    // left with no wrong element.
    const bool fits = waypoints ? dynamic_cast<CLocation*>(element) != nullptr
                                : dynamic_cast<CAILocation*>(element) != nullptr;
    if (!fits) {
      chain.DeleteAll();
      throw CXxxException(XXX_E_BADFORMAT);
    }
  }
}

// ---- The waypoint.

CLocation::CLocation(SAILoad, CXxxMemStream& stream) : CAILocation(kAILoad, stream) {
  SerializeValue(stream, m_fWaitTime);
  SerializeValue(stream, m_bWaitForReinforcement);
  // The byte is a yes-or-no value, so anything above 1 marks the record as damaged and stops the
  // load.
  if (m_bWaitForReinforcement > 1) throw CXxxException(XXX_E_BADFORMAT);
}

void CLocation::SerializeState(CXxxMemStream& stream) {
  // Only saving comes here: the load constructor reads.
  CAILocation::SerializeState(stream);
  SerializeValue(stream, m_fWaitTime);
  SerializeValue(stream, m_bWaitForReinforcement);
}

// ---- The patrol.

CAITactics_Campaign_ArmyPatrol::CAITactics_Campaign_ArmyPatrol(CAIPlayer* player, const SOrder& order)
    : CAITactics_Campaign_Army(player, order.pLocation != nullptr ? *order.pLocation : CAILocation(),
                               order.bTransported != 0 ? nullptr : order.pComposition, "PatrolArmy", order.dwFlags) {
  // Made for a transported patrol too: saving, debug drawing and Kamikaze use the pointer without
  // a null test.
  m_pDestination = AINew<CAIArmyDestination>(player, player);
  for (int i = 0; i < kListCount; ++i) {
    CAIChain* list = order.apLists[i];
    if (list == nullptr) continue;
    // This is a comparison of the whole flags value, not a bit test: with any further flag set the
    // lists are cloned. Taking leaves the caller's chains empty, cloning leaves them intact.
    if (order.dwFlags == kFlagsTakeLists)
      AITakeChain(m_aLists[i], *list);
    else
      m_aLists[i].AppendClones(*list);
  }
  m_lFixedList = order.lFixedList;
  // Must come before ChooseList, which draws an index below the list count and so needs the filled
  // lists to lie at the front.
  m_lListCount = AICompactLists(m_aLists, &m_lFixedList);
  m_bKamikazeAfterPatrol = order.bKamikazeAfterPatrol;
  m_bTransported = order.bTransported;
  Activate();
  m_lCurrentList = ChooseList();
  // An empty list gives null here, and the first think then goes straight to the kamikaze state,
  // whatever m_bKamikazeAfterPatrol says.
  m_pCurrent = WaypointOf(m_aLists[m_lCurrentList].head);
  m_dwState = kStateIdle;
}

CAITactics_Campaign_ArmyPatrol::CAITactics_Campaign_ArmyPatrol(SAILoad, CXxxMemStream& stream)
    : CAITactics_Campaign_Army(kAILoad, stream) {
  // When a constructor throws, its own destructor doesn't run, so the two objects held by bare
  // pointers must be deleted here before the error is passed on.
  try {
    m_pDestination = AINew<CAIArmyDestination>(m_pAIPlayer, kAILoad, stream);
    SaveLoad(stream);
  } catch (...) {
    if (m_pDestination != nullptr) m_pDestination->Delete();
    m_pDestination = nullptr;
    if (m_pTransport != nullptr) m_pTransport->Delete();
    m_pTransport = nullptr;
    throw;
  }
}

CAITactics_Campaign_ArmyPatrol::~CAITactics_Campaign_ArmyPatrol() {
  if (m_pTransport != nullptr) m_pTransport->Delete();
  m_pTransport = nullptr;
  // Both pointers lead into the lists and are cleared before the elements they name are deleted.
  m_pPrevious = m_pCurrent = nullptr;
  for (CAIChain& list : m_aLists) list.DeleteAll();
  if (m_pDestination != nullptr) m_pDestination->Delete();
  m_pDestination = nullptr;
}

CAIClassRegistration* CAITactics_Campaign_ArmyPatrol::GetAIClassRegistration() const {
  // The lookup runs on the first call and its result, even null, is kept for the rest of the run,
  // so the class must be registered by then.
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_Campaign_ArmyPatrol::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

_VirtualStruct* CAITactics_Campaign_ArmyPatrol::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Campaign_ArmyPatrol>(stream);
}

LONG CAITactics_Campaign_ArmyPatrol::ChooseList() {
  // A fixed index in range wins, even if its list is empty. Otherwise, with -1 and two filled
  // lists, the player's random source is asked with a bound of 2. No lists or no player gives 0,
  // which is still a valid index into m_aLists.
  if (m_lFixedList >= 0 && m_lFixedList < kListCount) return m_lFixedList;
  if (m_lListCount <= 0 || m_pAIPlayer == nullptr) return 0;
  return static_cast<LONG>(m_pAIPlayer->Random(static_cast<DWORD>(m_lListCount)));
}

bool CAITactics_Campaign_ArmyPatrol::ArmyIsEmpty() const {
  const CAIP_Army* army = GetArmy();
  return army == nullptr || army->GetMemberCount() == 0;
}

LONG CAITactics_Campaign_ArmyPatrol::GuardTimeLeft() const {
  if (m_pCurrent == nullptr) return 0;
  // A wait of 30 seconds, an arrival at 100000 and a present time of 110500 leave 19500
  // milliseconds, returned as 19.
  const float left = m_pCurrent->m_fWaitTime * 1000.0f + static_cast<float>(m_dwArrivalTime) -
                     static_cast<float>(GetTime());
  // Whole seconds are cut off, so 999 milliseconds already count as 0 and end the guard. A passed
  // deadline gives 0, not a negative number.
  return left > 0.0f ? static_cast<LONG>(left) / 1000 : 0;
}

// Gives the position that SaveLoad writes in place of the pointer. The result is -1 when there is
// no current waypoint or it isn't in the current list.
LONG CAITactics_Campaign_ArmyPatrol::CurrentWaypointIndex() const {
  if (m_pCurrent == nullptr || m_lCurrentList < 0 || m_lCurrentList >= kListCount) return -1;
  LONG index = 0;
  for (_VElement* element = m_aLists[m_lCurrentList].head; element != nullptr; element = element->next, ++index)
    if (element == m_pCurrent) return index;
  return -1;
}

// The order of the steps matters. A guard that ends in step 4 calls Advance, so step 5 can test
// the new leg in the same think, and step 6 can begin the attack at once. An arrival found in step
// 5 is first guarded on the next think.
void CAITactics_Campaign_ArmyPatrol::Think() {
  // 1. The army.
  if (ArmyIsEmpty()) {
    bool carried = false;
    if (m_pTransport != nullptr) {
      const CAIP_Army* transporters = m_pTransport->GetTransporters();
      const CAIP_Army* load = m_pTransport->GetArmy();
      // Units of a transported patrol may be held by the transport's two armies, so an empty own
      // army alone doesn't mean that they are lost.
      carried = (transporters != nullptr && transporters->GetMemberCount() != 0) ||
                (load != nullptr && load->GetMemberCount() != 0);
    }
    if (!carried) {
      // With a valid composition the patrol stays alive and waits with its empty army; without one
      // it deletes itself.
      if (m_hComposition.IsValid()) return;
      Delete();
      // The return must follow at once, since every later step uses members of the deleted object.
      return;
    }
  }
  // 2. Idle.
  if (m_dwState == kStateIdle) Advance();
  // 3. The transport.
  if (m_pTransport != nullptr) {
    if (m_pTransport->IsFinished()) m_pTransport->Escape(HomePos());
    m_pTransport->Think();
  }
  // 4. Guarding.
  if (m_dwState == kStateGuarding && m_pCurrent != nullptr) {
    const bool designated = m_pCurrent->WaitsForDesignated();
    if (designated) OrderDesignatedUnits();
    // The guard ends when its time is up or, at a waypoint that waits for designated units, as
    // soon as those are gone, whichever comes first.
    const bool finished = GuardTimeLeft() <= 0 || (designated && DesignatedUnitsGone());
    if (finished) {
      const CAIArmyComposition* composition = m_hComposition.Get();
      // The state stays at guarding while reinforcements are awaited. The time left remains 0, so
      // this test is repeated on each think until the composition is complete and together. With
      // no composition there is no wait.
      if (m_pCurrent->m_bWaitForReinforcement != 0 && composition != nullptr &&
          !composition->IsCompleteAndTogether()) {
        m_bWaitingForReinforcement = 1;
      } else {
        // The step must come first: Advance reads both the new current waypoint and the previous
        // one as the ends of the leg.
        StepToNextWaypoint();
        Advance();
        m_bWaitingForReinforcement = 0;
      }
    }
  }
  // 5. Advancing.
  if (m_dwState == kStateAdvancing) {
    bool arrived = false;
    if (m_bTransported == 0) {
      CAIP_Army* army = GetArmy();
      if (army != nullptr && army->GetMemberCount() != 0 && m_pCurrent != nullptr) {
        m_pDestination->Think();
        // The army's centre is measured, not its single members, and it must be strictly nearer
        // than the limit.
        arrived = army->xmGetCenterDistFromPos(m_pCurrent->GetCentre()) < kArrivedDistance;
      }
    } else {
      arrived = m_pTransport != nullptr && (m_pTransport->IsArmyOnPos() || m_pTransport->IsFinished());
    }
    if (arrived) {
      m_dwState = kStateGuarding;
      // GuardTimeLeft counts from this moment, so the time must be set together with the state.
      m_dwArrivalTime = GetTime();
    }
  }
  // 6. Kamikaze.
  if (m_dwState == kStateKamikaze) Kamikaze();
}

void CAITactics_Campaign_ArmyPatrol::Advance() {
  // No waypoint left means the final attack. That state is final: Advance is called from the idle
  // and guarding states, and nothing leads back to those from here.
  if (m_pCurrent == nullptr) {
    if (m_bTransported != 0) {
      // Without a transport, step 3 of Think has nothing to do and Kamikaze steers the army
      // through m_pDestination.
      if (m_pTransport != nullptr) m_pTransport->Delete();
      m_pTransport = nullptr;
    } else {
      m_pDestination->Disable();
    }
    m_dwState = kStateKamikaze;
    return;
  }
  m_dwState = kStateAdvancing;
  // The first leg has no previous waypoint and starts from the home position.
  const MapPos from = m_pPrevious != nullptr ? m_pPrevious->GetCentre() : HomePos();
  if (m_bTransported == 0) {
    m_pDestination->SetDestination(GetArmy(), from, m_pCurrent->GetCentre(), kWalkRadius);
    return;
  }
  // One transport serves all legs; Init runs when it is made, and later legs just give it a new
  // goal.
  if (m_pTransport == nullptr) {
    m_pTransport = AINew<CAIArmyTransporterDestination>(m_pAIPlayer, m_pAIPlayer);
    m_pTransport->Init(GetArmy(), nullptr);
  }
  // In a list of three waypoints the first two get kTransportModeOn and the third
  // kTransportModeLast, even if the patrol then starts another round.
  const DWORD mode = m_pCurrent->next != nullptr ? kTransportModeOn : kTransportModeLast;
  m_pTransport->SetTransport(m_pCurrent->GetCentre(), mode, nullptr);
  m_pTransport->m_fLandingRadius = kTransportRadius;
}

void CAITactics_Campaign_ArmyPatrol::StepToNextWaypoint() {
  m_pPrevious = m_pCurrent;
  m_pCurrent = m_pCurrent != nullptr ? WaypointOf(m_pCurrent->next) : nullptr;
  if (m_pCurrent != nullptr) return;
  // Leaving m_pCurrent null is the signal by which Advance switches to the kamikaze state.
  if (m_bKamikazeAfterPatrol != 0) return;
  // A new round may use another list than the last one, so m_pPrevious can point into a list other
  // than m_lCurrentList.
  m_lCurrentList = ChooseList();
  m_pCurrent = WaypointOf(m_aLists[m_lCurrentList].head);
}

// Runs on each think of such a guard. Units on another world than the waypoint's are passed over,
// and the matching ones are collected first, so that the walk along the member chain is finished
// before any order is queued.
void CAITactics_Campaign_ArmyPatrol::OrderDesignatedUnits() {
  CAIP_Army* army = GetArmy();
  const SEntityType* type = AIRaceType(m_pAIPlayer, kAIRaceHorde, kDesignatedEntry);
  if (army == nullptr || type == nullptr || m_pCurrent == nullptr) return;
  const SWorld* world = m_pCurrent->GetCentre().eidMap.GetWorld();
  std::vector<SEntity*> units;
  for (_VElement* node = army->GetElements().head; node != nullptr; node = node->next) {
    CAIE_Army* member = CAIP_Army::MemberOf(node);
    SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
    if (entity == nullptr || !IsOfType(entity, type) || entity->mpPos.eidMap.GetWorld() != world) continue;
    // A unit with commands still queued is left alone; otherwise every think would add one more
    // order for it.
    if (HasQueuedCommands(entity)) continue;
    units.push_back(entity);
  }
  for (SEntity* entity : units) {
    Complexid target;
    target.AssignEntity(entity);
    m_pAIPlayer->QueueUnitOrder(entity, target, 0, 0, 1);
  }
}

// A unit counts as gone once it is on another world and its command queue is empty. With no army,
// type, waypoint or matching unit the answer is true, which ends the guard at once.
bool CAITactics_Campaign_ArmyPatrol::DesignatedUnitsGone() const {
  const CAIP_Army* army = GetArmy();
  const SEntityType* type = AIRaceType(m_pAIPlayer, kAIRaceHorde, kDesignatedEntry);
  if (army == nullptr || type == nullptr || m_pCurrent == nullptr) return true;
  const SWorld* world = m_pCurrent->GetCentre().eidMap.GetWorld();
  for (_VElement* node = army->GetElements().head; node != nullptr; node = node->next) {
    const CAIE_Army* member = CAIP_Army::MemberOf(node);
    const SEntity* entity = member != nullptr ? member->GetEntity() : nullptr;
    if (entity == nullptr || !IsOfType(entity, type)) continue;
    if (entity->mpPos.eidMap.GetWorld() == world || HasQueuedCommands(entity)) return false;
  }
  return true;
}

SEntity* CAITactics_Campaign_ArmyPatrol::NearestEnemyUnit(const CAIP_Army& army) const {
  if (g_pEntityTable == nullptr || m_pAIPlayer == nullptr) return nullptr;
  const BYTE own = GetPlayerSlot();
  SEntity* nearest = nullptr;
  float best = 0.0f;
  const DWORD end = PatrolSlotEnd();
  // The scan starts at slot 1, so slot 0 can't be chosen. It covers the whole used table, and
  // Kamikaze runs it only when no enemy base is found.
  for (DWORD slot = 1; slot < end; ++slot) {
    SEntity& entity = g_pEntityTable[slot];
    if (entity.Id.uqId == 0 || entity.DeadTime != 0) continue;
    if (entity.Id.kind != 1 && entity.Id.kind != 2) continue;
    if (GetPlayerRelation(own, entity.Owner) != kRelationEnemy) continue;
    if (OnSkippedLayer(entity)) continue;
    const float distance = army.xmGetCenterDistFromPos(entity.mpPos);
    // The first candidate is taken whatever its distance, so the starting value of best doesn't
    // matter. At equal distances the lower slot stays.
    if (nearest == nullptr || distance < best) {
      best = distance;
      nearest = &entity;
    }
  }
  return nearest;
}

void CAITactics_Campaign_ArmyPatrol::Kamikaze() {
  // The id is cleared on each think, so PrintGoal can't show a target from an earlier one.
  m_KamikazeTarget = EntityId();
  m_pDestination->Think();
  CAIP_Army* army = GetArmy();
  if (army == nullptr) return;
  MapPos armyPos;
  army->GetMapPos(&armyPos);
  CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  float baseDistance = 0.0f;
  CAIP_BaseEnemy* base = bases != nullptr ? bases->GetNearestEnemyBase(armyPos, &baseDistance) : nullptr;
  auto mainOf = [](const CAIP_BaseEnemy* of) {
    const CAIE_BaseMember* main = of->GetMainBuilding();
    const SEntity* entity = main != nullptr ? main->GetEntity() : nullptr;
    return entity != nullptr ? entity->Id : EntityId();
  };
  // For the base already under attack just the target id is refreshed, and the running destination
  // isn't set anew on each think. The id and the resolved object must both agree, so a handle that
  // no longer leads to this base doesn't pass for it.
  if (base != nullptr && base->GetHandle().id == m_hKamikazeBase.id && base == AIObjectOf(m_hKamikazeBase)) {
    m_KamikazeTarget = mainOf(base);
    return;
  }
  MapPos target;
  bool found = false;
  if (base != nullptr) {
    m_hKamikazeBase = base->GetHandle();
    base->GetMapPos(&target);
    m_KamikazeTarget = mainOf(base);
    found = true;
  } else if (SEntity* enemy = NearestEnemyUnit(*army)) {
    // A unit can move, so unlike a base it is searched for again and its present position is set
    // on each think.
    m_KamikazeTarget = enemy->Id;
    target = enemy->mpPos;
    found = true;
  }
  // A target position without a map grid can't be walked to; the earlier destination then stays in
  // force.
  if (found && target.GetMapGrid() != nullptr) m_pDestination->SetDestination(army, armyPos, target, kWalkRadius);
}

void CAITactics_Campaign_ArmyPatrol::PrintGoal(std::string& text, int detail) const {
  if (detail > 0) {
    text += "CAITactics_Campaign_ArmyPatrol";
    text += CampaignArmyText(*this);
  }
  const CAIP_Army* army = GetArmy();
  switch (m_dwState) {
    case kStateIdle: text += "Idle"; break;
    case kStateAdvancing: {
      const float distance =
          army != nullptr && m_pCurrent != nullptr ? army->xmGetCenterDistFromPos(m_pCurrent->GetCentre()) : 0.0f;
      AIAppendDebugFormat(text, "Advancing  dist %.1f\n", static_cast<double>(distance));
      if (detail > 0) m_pDestination->GetDebugText(text);
      break;
    }
    case kStateGuarding:
      if (m_bWaitingForReinforcement != 0)
        text += "Waiting for reinforcement";
      else
        AIAppendDebugFormat(text, "GuardingWP %d", static_cast<int>(GuardTimeLeft()));
      break;
    case kStateKamikaze: {
      // The id is resolved at the time of printing, since the entity may have ceased to exist
      // after it was chosen.
      const SEntity* target = m_KamikazeTarget.uqId != 0 ? m_KamikazeTarget.Resolve() : nullptr;
      if (target != nullptr)
        AIAppendDebugFormat(text, "\nKamikaze target, %s owner %d  pos %d %d ",
                            target->pType != nullptr ? target->pType->szName.GetText() : "",
                            static_cast<int>(target->Owner), static_cast<int>(target->mpPos.sp.x),
                            static_cast<int>(target->mpPos.sp.y));
      else
        text += "\nKamikaze no target";
      break;
    }
    default: break;
  }
  if (detail > 0 && m_pTransport != nullptr) m_pTransport->GetDebugText(text);
}

int CAITactics_Campaign_ArmyPatrol::GetDebugText(char* buffer, int size) const {
  std::string text;
  PrintGoal(text, 1);
  return AICopyDebugText(text, buffer, size);
}

void CAITactics_Campaign_ArmyPatrol::DebugDraw(CAIDebugGfx* view) {
  if (view == nullptr) return;
  m_pDestination->DebugDraw(*view);
  for (int i = 0; i < kListCount; ++i)
    for (_VElement* element = m_aLists[i].head; element != nullptr; element = element->next)
      view->DrawCircle(WaypointOf(element)->GetCentre(), kMarkerRadius, kListColours[i], true);
}

// One body writes and reads, so the order of the calls is the record's layout. Pointers are stored
// as positions, which is why the lists must be handled before the current and previous waypoints.
void CAITactics_Campaign_ArmyPatrol::SaveLoad(CXxxMemStream& stream) {
  const bool loading = !stream.IsSaving();
  SerializeValue(stream, m_lCurrentList);
  SerializeValue(stream, m_lListCount);
  SerializeValue(stream, m_dwArrivalTime);
  SerializeValue(stream, m_dwState);
  SerializeValue(stream, m_bKamikazeAfterPatrol);
  SerializeValue(stream, m_bTransported);
  // These values serve as an index and a loop bound just below, so they are checked before their
  // first use.
  if (loading && (m_lCurrentList < 0 || m_lCurrentList >= kListCount || m_lListCount < 0 ||
                  m_lListCount > kListCount || m_dwState >= kStateCount || m_bKamikazeAfterPatrol > 1 ||
                  m_bTransported > 1))
    throw CXxxException(XXX_E_BADFORMAT);
  SerializeWeakReference(stream, m_hKamikazeBase);
  // The filled lists lie at the front after compaction, so the first m_lListCount chains are all
  // there is to save.
  for (LONG i = 0; i < m_lListCount; ++i) AISerializePlaceChain(stream, m_aLists[i], true);
  // When loading, this first value is meaningless and is replaced by the one read on the next
  // line.
  LONG position = CurrentWaypointIndex();
  SerializeValue(stream, position);
  if (loading) {
    m_pCurrent = nullptr;
    // -1 stands for no current waypoint. A list of three accepts positions 0 to 2.
    if (position < -1 || position >= m_aLists[m_lCurrentList].count) throw CXxxException(XXX_E_BADFORMAT);
    if (position >= 0) m_pCurrent = WaypointOf(m_aLists[m_lCurrentList].GetAt(position));
  }
  DWORD transportWord = m_pTransport != nullptr ? 1 : 0;
  SerializeValue(stream, transportWord);
  if (transportWord != 0) {
    if (loading) {
      // The word promises a transport record, so an exhausted stream is reported as a read error
      // before the object is made.
      if (stream.GetRemaining() == 0) throw CXxxException(XXX_E_STREAMREAD);
      m_pTransport = AINew<CAIArmyTransporterDestination>(m_pAIPlayer, kAILoad, stream);
    } else {
      m_pTransport->SerializeState(stream);
    }
  }
  // What a continued game reads beyond the fields above.
  SerializeValue(stream, m_lFixedList);
  SerializeValue(stream, m_bWaitingForReinforcement);
  AISerializeEntityId(stream, m_KamikazeTarget);
  LONG previous = -1;
  if (!loading && m_pPrevious != nullptr) {
    LONG index = 0;
    for (int i = 0; i < kListCount && previous < 0; ++i) {
      index = 0;
      for (_VElement* element = m_aLists[i].head; element != nullptr; element = element->next, ++index)
        if (element == m_pPrevious) {
          // List and index share one number: index 2 in list 1 gives 65538, and loading splits it
          // again into 65538 / 65536 = 1 and remainder 2. This holds for lists of up to 65536
          // waypoints.
          previous = i * 0x10000 + index;
          break;
        }
    }
  }
  SerializeValue(stream, previous);
  if (loading) {
    if (m_lFixedList < -1 || m_lFixedList >= kListCount || m_bWaitingForReinforcement > 1)
      throw CXxxException(XXX_E_BADFORMAT);
    m_pPrevious = nullptr;
    if (previous >= 0) {
      const LONG list = previous / 0x10000;
      const LONG index = previous % 0x10000;
      // The list number is tested first, because the second test already uses it as an index.
      if (list >= kListCount || index >= m_aLists[list].count) throw CXxxException(XXX_E_BADFORMAT);
      m_pPrevious = WaypointOf(m_aLists[list].GetAt(index));
    } else if (previous != -1) {
      throw CXxxException(XXX_E_BADFORMAT);
    }
  }
}

void CAITactics_Campaign_ArmyPatrol::SerializeState(CXxxMemStream& stream) {
  // Only saving comes here: the load constructor reads.
  CAITactics_Campaign_Army::SerializeState(stream);
  // The load constructor reads the army part, the destination and then the patrol's fields, so the
  // three calls must keep this order.
  m_pDestination->SerializeState(stream);
  SaveLoad(stream);
}
