/*
 * Drives the attack as a two-state machine from Think: StartWave sets up a defending tactic whose
 * army gathers, later passes hold the wave until its conditions and the gate allow it, and Launch
 * hands the wave over and returns to the start state. The defend, drop and gate tactics are
 * reached through handles that are looked up anew each time, as any of them may have gone in
 * between. The composition, the areas and the waypoint lists stay with this tactic from wave to
 * wave and are deleted with it. SaveLoad serves both directions, so its field order is the record
 * format.
 */
#include "ai/campaign/AICampaignAttack.h"

#include "ai/analysis/AIMilitaryPower.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIString.h"
#include "ai/army/AITacticsDropAttack.h"
#include "ai/campaign/AICampaignGuard.h"
#include "ai/campaign/AICampaignPatrol.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/strategy/AIArmyComposition.h"
#include "ai/tactics/AIDimensionGate.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "world/entities/Entity.h"

namespace {
// Ties the class name to Create during static initialisation. The two lookups further down use the
// same AIClassName() string, so all three must change together.
const CVirtualClassCreator g_AIAttackArmyCreator(CAITactics_Campaign_AttackArmy::AIClassName(),
                                                 &CAITactics_Campaign_AttackArmy::Create);

// The resource worth of the army's units.
float ArmyResourceWorth(const CAIP_Army& army) {
  float worth = 0.0f;
  // Worth goes by type alone, so a damaged unit counts as much as a whole one. Nodes without a
  // member or an entity add nothing.
  for (_VElement* node = army.GetElements().head; node != nullptr; node = node->next)
    if (const CAIE_Army* member = CAIP_Army::MemberOf(node))
      if (const SEntity* entity = member->GetEntity())
        worth += CAIMilitaryPower::GetTypeResourceValue(entity->pType);
  return worth;
}
}  // namespace

// A null pointer in the order leaves its member at the default. The chains are emptied into this
// tactic, while the composition is kept by handle and deleted by the destructor.
CAITactics_Campaign_AttackArmy::CAITactics_Campaign_AttackArmy(CAIPlayer* player, const SOrder& order) {
  InitThink(player, kThinkInterval);
  if (order.pLocation != nullptr) m_Location = *order.pLocation;
  if (order.pAreas != nullptr) AITakeChain(m_Areas, *order.pAreas);
  for (int i = 0; i < kListCount; ++i)
    if (order.apLists[i] != nullptr) AITakeChain(m_aLists[i], *order.apLists[i]);
  // StartWave draws below this count and SaveLoad writes only that many lists, so the lists in use
  // must fill the first slots.
  m_lListCount = AICompactLists(m_aLists, nullptr);
  // Seconds become milliseconds, so 90 is stored as 90000. GetWaveDelayLeft reads the rest as a
  // signed number, which limits a usable delay to 2147483 seconds.
  m_dwWaveDelay = order.dwDelaySeconds * 1000;
  m_hComposition = CAIHandle<CAIArmyComposition>(order.pComposition);
  m_fResourceIncrement = order.fResourceIncrement;
  m_bDropAttack = order.bDropAttack;
  m_bTransported = order.bTransported;
  m_bDimensionGate = order.bDimensionGate;
  // The first wave waits out the full delay too, counted from creation.
  m_dwWaveStart = GetTime();
  m_dwState = kStateStartWave;
  Activate();
}

CAITactics_Campaign_AttackArmy::CAITactics_Campaign_AttackArmy(SAILoad, CXxxMemStream& stream)
    : CAITactics(kAILoad, stream) {
  // The destructor does not run for an object whose constructor throws, so the catch block has to
  // release the composition, lists and areas itself.
  try {
    m_Location.SerializeState(stream);
    SaveLoad(stream);
  } catch (...) {
    // What the record read before it broke off has no tactic to own it.
    if (CAIArmyComposition* composition = m_hComposition.Get()) composition->Delete();
    m_hComposition.Clear();
    for (CAIChain& list : m_aLists) list.DeleteAll();
    m_Areas.DeleteAll();
    throw;
  }
}

CAITactics_Campaign_AttackArmy::~CAITactics_Campaign_AttackArmy() {
  // Only what the references name in their own kinds is this tactic's: a
  // damaged save can make one name this tactic itself or another object.
  CAITactics_DimensionGate* gate = GetGate();
  CAITactics_Campaign_ArmyDropAttack* drop = GetDrop();
  CAITactics_Campaign_ArmyDefend* defend = GetDefend();
  // The handles are emptied before the first Delete, so the getters find nothing while the three
  // tactics are being torn down.
  m_hGate = m_hDrop = m_hDefend = CXxxObjectHandle();
  if (gate != nullptr) gate->Delete();
  if (drop != nullptr) drop->Delete();
  if (defend != nullptr) defend->Delete();
  // The defender was given this composition as well, so it is deleted first and the composition
  // after it.
  if (CAIArmyComposition* composition = m_hComposition.Get()) composition->Delete();
  m_hComposition.Clear();
  for (CAIChain& list : m_aLists) list.DeleteAll();
  m_Areas.DeleteAll();
}

CAIClassRegistration* CAITactics_Campaign_AttackArmy::GetAIClassRegistration() const {
  // The lookup runs once, on the first call, and its result is kept. The class must therefore be
  // registered before anyone asks.
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_Campaign_AttackArmy::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

_VirtualStruct* CAITactics_Campaign_AttackArmy::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Campaign_AttackArmy>(stream);
}

CAITactics_Campaign_ArmyDefend* CAITactics_Campaign_AttackArmy::GetDefend() const {
  // The stored handle carries no type. Wrapping it in the typed handle yields null when the object
  // is gone or is of another kind, so callers must test the result.
  return CAIHandle<CAITactics_Campaign_ArmyDefend>(m_hDefend).Get();
}

CAITactics_Campaign_ArmyDropAttack* CAITactics_Campaign_AttackArmy::GetDrop() const {
  return CAIHandle<CAITactics_Campaign_ArmyDropAttack>(m_hDrop).Get();
}

CAITactics_DimensionGate* CAITactics_Campaign_AttackArmy::GetGate() const {
  return CAIHandle<CAITactics_DimensionGate>(m_hGate).Get();
}

CAIArmyComposition* CAITactics_Campaign_AttackArmy::GetComposition() const { return m_hComposition.Get(); }

DWORD CAITactics_Campaign_AttackArmy::GetWaveDelayLeft() const {
  // The signed difference keeps working when the millisecond clock wraps. Start 10000 and delay
  // 60000 leave 40000 at time 30000; at 75000 the difference is -5000 and the result 0.
  const LONG left = static_cast<LONG>(m_dwWaveStart + m_dwWaveDelay - GetTime());
  return left > 0 ? static_cast<DWORD>(left) : 0;
}

bool CAITactics_Campaign_AttackArmy::CanLaunch() const {
  const CAIArmyComposition* composition = GetComposition();
  if (composition == nullptr) return true;
  if (composition->IsCompleteAndTogether()) return true;
  // An incomplete wave may go when there is hardly room to train the rest. With nothing pending, 4
  // free of a capacity of 200 passes; 4 free of 150 does not, as 150 is below 181.
  return m_pAIPlayer != nullptr && m_pAIPlayer->GetFreeCapacity(true) <= kMostHeadroomLeft &&
         m_pAIPlayer->GetCapacity(true) >= kLeastCapacity && AIHasNothingPending(composition);
}

void CAITactics_Campaign_AttackArmy::Think() {
  // 1. The gathering army is gone and nothing is planned: the attack ends.
  if (CAITactics_Campaign_ArmyDefend* defend = GetDefend()) {
    // An empty army alone does not end the attack: while the composition's queue has entries,
    // units can still arrive.
    const CAIArmyComposition* composition = GetComposition();
    if (composition == nullptr || composition->m_Queue.entries.empty()) {
      const CAIP_Army* army = defend->GetArmy();
      if (army == nullptr || army->GetMemberCount() == 0) {
        // No member may be touched after Delete, hence the immediate return.
        Delete();
        return;
      }
    }
  }
  // 2. and 3.
  if (m_dwState == kStateStartWave) StartWave();
  // StartWave has just set the gathering state, so a new wave goes on to the launch test in the
  // same pass.
  if (m_dwState != kStateGathering) return;
  // 4. The launch conditions, once met, hold for the wave.
  if (m_bLaunched == 0) {
    CAITactics_Campaign_ArmyDefend* defend = GetDefend();
    const CAIP_Army* army = defend != nullptr ? defend->GetArmy() : nullptr;
    if (army == nullptr || army->GetMemberCount() == 0 || GetWaveDelayLeft() != 0 || !CanLaunch() ||
        !defend->CanReleaseUnits())
      return;
    // From here on the conditions are not tested again, so losses or a changed capacity while the
    // gate prepares do not hold the wave back.
    m_bLaunched = 1;
  }
  // 5. The gate opens first.
  if (CAITactics_DimensionGate* gate = GetGate()) {
    // The gate gets its orders once per wave; the byte keeps later passes from repeating them. A
    // gate that is already prepared is used as it stands.
    if (m_bGateStarted == 0 && !gate->IsPrepared()) {
      m_bGateStarted = 1;
      // The gate area is the last place of the chosen list. An index outside the lists, such as
      // the -1 a save may hold, or an empty list leaves the area unset. The cast relies on the
      // lists holding nothing but places.
      const _VElement* last = m_lChosenList >= 0 && m_lChosenList < kListCount ? m_aLists[m_lChosenList].tail : nullptr;
      if (last != nullptr) gate->SetGateArea(static_cast<const CAILocation*>(last)->GetCentre());
      gate->SetEnterTarget(m_Location.GetCentre());
    }
    if (!gate->IsPrepared()) return;
  }
  Launch();
}

void CAITactics_Campaign_AttackArmy::StartWave() {
  m_bLaunched = 0;
  m_bGateStarted = 0;
  // Drawn once per wave, so the gate, the drop tactic and the patrol all go by the same list.
  m_lChosenList = static_cast<LONG>(m_pAIPlayer->Random(static_cast<DWORD>(m_lListCount)));
  // Launch leaves the gate handle alone, so a living gate serves the following waves and a new one
  // is made only when none is left.
  if (m_bDimensionGate != 0 && GetGate() == nullptr)
    m_hGate = AINew<CAITactics_DimensionGate>(m_pAIPlayer, m_pAIPlayer)->GetHandle();
  CAITactics_Campaign_ArmyDefend::SOrder order;
  order.pLocation = &m_Location;
  order.pComposition = GetComposition();
  // With these flags the defender can be deleted at launch while the composition lives on for the
  // next wave.
  order.dwFlags = kDefendFlags;
  order.pAreas = &m_Areas;
  auto* defend = AINew<CAITactics_Campaign_ArmyDefend>(m_pAIPlayer, m_pAIPlayer, order);
  m_hDefend = defend->GetHandle();
  if (m_bDropAttack != 0) {
    auto* drop = AINew<CAITactics_Campaign_ArmyDropAttack>(m_pAIPlayer, m_pAIPlayer);
    m_hDrop = drop->GetHandle();
    // The drop tactic learns the army and the gathering place now, but its places only in Launch.
    drop->SetArmy(defend->GetArmy(), m_Location.GetCentre());
  }
  if (CAIP_Army* army = defend->GetArmy()) {
    CAIString name(m_pAIPlayer);
    name.SetFormat(m_bDropAttack != 0 ? "%s Campaign DropAttackArmy" : "%s Campaign AttackArmy",
                   m_pAIPlayer->GetPlayerName());
    army->SetName(name.GetText());
  }
  // Must follow the creation of the defender: the first one is built with the radius given in the
  // order, those of later waves with 0.
  m_Location.SetRadius(0.0f);
  m_dwState = kStateGathering;
}

void CAITactics_Campaign_AttackArmy::Launch() {
  CAIArmyComposition* composition = GetComposition();
  if (composition != nullptr) composition->Unregister();
  CAITactics_Campaign_ArmyDefend* defend = GetDefend();
  CAIP_Army* gathered = defend != nullptr ? defend->GetArmy() : nullptr;
  if (m_bDropAttack != 0) {
    // The drop tactic flies the wave over a copy of the chosen list (the
    // next wave chooses from the lists again).
    if (CAITactics_Campaign_ArmyDropAttack* drop = GetDrop()) {
      CAIChain places;
      if (m_lChosenList >= 0 && m_lChosenList < kListCount) places.AppendClones(m_aLists[m_lChosenList]);
      drop->SetLocations(places);
      if (gathered != nullptr) gathered->m_hAux = drop->GetHandle();
    }
  } else {
    CAITactics_Campaign_ArmyPatrol::SOrder order;
    order.pLocation = &m_Location;
    order.dwFlags = kPatrolFlags;
    // All three lists are handed over, but lFixedList names the one drawn in StartWave.
    for (int i = 0; i < kListCount; ++i) order.apLists[i] = &m_aLists[i];
    order.lFixedList = m_lChosenList;
    order.bKamikazeAfterPatrol = 1;
    order.bTransported = m_bTransported;
    auto* patrol = AINew<CAITactics_Campaign_ArmyPatrol>(m_pAIPlayer, m_pAIPlayer, order);
    CAIP_Army* army = patrol->GetArmy();
    // Each unit leaves the gathering army and joins the patrol's, whose
    // aggression it takes.
    if (gathered != nullptr && army != nullptr && gathered != army) gathered->TransferUnits(army, 0.0f, 0, false);
  }
  // Must come after the transfer, because the member count decides the army's fate. In a drop
  // attack the units are still in the gathered army, so the flag stays set and the army outlives
  // the defender.
  if (defend != nullptr) {
    // The emptied gathering army is the defender's no longer; it goes with
    // it instead of staying behind as an empty army every wave.
    if (gathered != nullptr && gathered->GetMemberCount() == 0)
      defend->m_dwFlags &= ~CAITactics_Campaign_ArmyDefend::kFlagArmyNotOwned;
    defend->Delete();
  }
  // The drop tactic is let go without Delete: it is still flying the wave, and the destructor must
  // no longer find it.
  m_hDefend = m_hDrop = CXxxObjectHandle();
  // The next delay counts from this launch, not from the moment the last one ran out.
  m_dwWaveStart = GetTime();
  // The rise adds up over the waves: a target of 2000 with an increment of 500 becomes 2500, then
  // 3000.
  if (composition != nullptr) composition->SetResourceTarget(composition->m_fResourceTarget + m_fResourceIncrement);
  m_dwState = kStateStartWave;
}

void CAITactics_Campaign_AttackArmy::PrintGoal(std::string& text) const {
  const CAITactics_Campaign_ArmyDefend* defend = GetDefend();
  const CAIP_Army* army = defend != nullptr ? defend->GetArmy() : nullptr;
  if (army == nullptr) return;
  const CAIArmyComposition* composition = GetComposition();
  // Tells only whether units are missing, while the bracketed word below comes from CanLaunch. A
  // wave let go for lack of headroom shows "Completed" there and "NotCompleted" here.
  const char* compositionText =
      composition == nullptr ? "NoComposition" : (composition->HasMissingUnit() ? "NotCompleted" : "Completed");
  CellPos cell;
  army->xmGetPos(&cell);
  AIAppendDebugFormat(text, "(Num,%d) Pos %d %d, (%s)Res %.0f/%.0f %s Time %d",
                      static_cast<int>(army->GetMemberCount()), static_cast<int>(cell.x), static_cast<int>(cell.y),
                      CanLaunch() ? "Completed" : "NotCompleted", static_cast<double>(ArmyResourceWorth(*army)),
                      static_cast<double>(composition != nullptr ? composition->m_fResourceTarget : 0.0f),
                      compositionText, static_cast<int>(GetWaveDelayLeft() / 1000));
}

int CAITactics_Campaign_AttackArmy::GetDebugText(char* buffer, int size) const {
  std::string text;
  PrintGoal(text);
  return AICopyDebugText(text, buffer, size);
}

void CAITactics_Campaign_AttackArmy::SaveLoad(CXxxMemStream& stream) {
  const bool loading = !stream.IsSaving();
  SerializeValue(stream, m_dwWaveStart);
  SerializeValue(stream, m_dwWaveDelay);
  SerializeValue(stream, m_dwState);
  SerializeValue(stream, m_fResourceIncrement);
  SerializeValue(stream, m_bDropAttack);
  SerializeValue(stream, m_bTransported);
  SerializeValue(stream, m_lListCount);
  SerializeValue(stream, m_bDimensionGate);
  // Checked before the loop below, which would run past the three lists on a larger count.
  if (loading && (m_dwState > kStateGathering || m_lListCount < 0 || m_lListCount > kListCount ||
                  m_bDropAttack > 1 || m_bTransported > 1 || m_bDimensionGate > 1))
    throw CXxxException(XXX_E_BADFORMAT);
  AISerializePlaceChain(stream, m_Areas, false);
  for (LONG i = 0; i < m_lListCount; ++i) AISerializePlaceChain(stream, m_aLists[i], true);
  SerializeReference(stream, m_hDefend);
  SerializeReference(stream, m_hDrop);
  SerializeReference(stream, m_hGate);
  // The composition is written in full and not as a reference, since it belongs to this tactic.
  AISerializeCompositionInline(stream, m_hComposition);
  // What a continued wave reads beyond the fields above.
  SerializeValue(stream, m_lChosenList);
  // Saved so that a wave already cleared for launch and waiting for its gate does not start over
  // after loading.
  SerializeValue(stream, m_bLaunched);
  SerializeValue(stream, m_bGateStarted);
  if (loading && (m_lChosenList < -1 || m_lChosenList >= kListCount || m_bLaunched > 1 || m_bGateStarted > 1))
    throw CXxxException(XXX_E_BADFORMAT);
}

void CAITactics_Campaign_AttackArmy::SerializeState(CXxxMemStream& stream) {
  // Only saving comes here: the load constructor reads.
  CAITactics::SerializeState(stream);
  // The load constructor reads the base, the place and the rest in this same order; both must
  // change together.
  m_Location.SerializeState(stream);
  SaveLoad(stream);
}
