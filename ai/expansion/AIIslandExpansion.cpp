/*
 * Carries builders to a site on another land and files a building plan there. StartIslandExpansion
 * stores the site and type and opens an empty worker army; after that Think drives everything,
 * moving on by at most one phase per call. The transport is a plain record: Think writes the cargo
 * and destination into it, and the functions behind g_pTransportSteps read it and report back
 * through its phase. Workers are owned through the army handle alone, so each way out has to pass
 * through ReleaseIslandWorkers, the destructor included.
 */
#include "ai/expansion/AIIslandExpansion.h"

#include <cstdio>
#include <vector>

#include "ai/army/AIArmy.h"
#include "ai/analysis/AIRaceTables.h"
#include "ai/army/AIArmyElement.h"
#include "ai/army/AIMilitary.h"
#include "ai/expansion/AIExpansionFacts.h"
#include "ai/expansion/AIExpansionTactic.h"
#include "ai/objects/AIClassRegistration.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"

namespace {

AI_DEFINE_CREATOR(g_AIIslandExpCreator, CAITactics_IslandExp2);

constexpr char kDropExpWorker[] = "DropExpWorker";

// The empty table keeps g_pTransportSteps non-null, so callers test just the function pointers in
// it.
const SAIIslandTransportSteps g_NoTransportSteps;
const SAIIslandTransportSteps* g_pTransportSteps = &g_NoTransportSteps;

}  // namespace

// Keeps the pointer, not a copy, so the table must outlive its use here. Null puts the empty table
// back.
void AISetIslandTransportSteps(const SAIIslandTransportSteps* steps) {
  g_pTransportSteps = steps != nullptr ? steps : &g_NoTransportSteps;
}

CAITactics_IslandExp2::CAITactics_IslandExp2(CAIPlayer* player) {
  InitThink(player, kInterval);
  Activate();
}

CAITactics_IslandExp2::CAITactics_IslandExp2(SAILoad, CXxxMemStream& stream) : CAITactics(kAILoad, stream) {
  SerializeState(stream);
}

// An exception that left a destructor would end the program, so a failing release is swallowed.
CAITactics_IslandExp2::~CAITactics_IslandExp2() {
  try {
    ReleaseIslandWorkers();
  } catch (...) {
  }
}

CAIClassRegistration* CAITactics_IslandExp2::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_IslandExp2::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

void CAITactics_IslandExp2::SerializeState(CXxxMemStream& stream) {
  const bool loading = !stream.IsSaving();
  // On loading, the base part belongs to the CAITactics load constructor, which runs before this
  // call, so it is handled here for saving alone.
  if (!loading) CAITactics::SerializeState(stream);
  SerializeReference(stream, m_hWorkerArmy);
  SerializeValue(stream, m_dwPhase);
  // Think compares the phase with known values, so a stored 4 or more is refused here.
  if (loading && m_dwPhase > kBuilding) throw CXxxException(XXX_E_BADFORMAT);
  AISerializeMapPos(stream, m_mpSite);
  SerializeValue(stream, m_bReturnOnly);
  SerializeEntityType(stream, m_pBuildingType);
  SerializeValue(stream, m_Transport.bPresent);
  SerializeValue(stream, m_Transport.dwPhase);
  SerializeReference(stream, m_Transport.hCargo);
  AISerializeMapPos(stream, m_Transport.mpDestination);
  SerializeValue(stream, m_Transport.dwOrderKind);
  SerializeValue(stream, m_Transport.fRadius);
  SerializeValue(stream, m_Transport.bReturning);
  if (loading && (m_bReturnOnly > 1 || m_Transport.bPresent > 1 || m_Transport.bReturning > 1))
    throw CXxxException(XXX_E_BADFORMAT);
}

_VirtualStruct* CAITactics_IslandExp2::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_IslandExp2>(stream);
}

CAIP_Army* CAITactics_IslandExp2::GetWorkerArmy() const { return CAIHandle<CAIP_Army>(m_hWorkerArmy).Get(); }

void CAITactics_IslandExp2::StartIslandExpansion(const MapPos& site, const SEntityType* type) {
  // A transport of an earlier start goes; the new one starts empty.
  m_Transport = SAIIslandTransport();
  m_mpSite = site;
  m_pBuildingType = type;
  // Must come before the new handle is stored, or an earlier army would lose its last reference
  // here and stay undeleted.
  ReleaseIslandWorkers();
  if (CAIP_Military* military = AIGetMilitary(m_pAIPlayer)) {
    CAIP_Army* army = military->CreateArmy(kDropExpWorker);
    // Reserved for the trip: the army holds its units back from the rest.
    if (army != nullptr) army->SetHeldBack(true);
    m_hWorkerArmy = army != nullptr ? army->GetHandle() : CXxxObjectHandle();
  }
  m_Transport.bPresent = 1;
  m_dwPhase = kGathering;
}

bool CAITactics_IslandExp2::GatherIslandWorkers() {
  CAIPlayer& player = *m_pAIPlayer;
  CAIP_Army* army = GetWorkerArmy();
  if (army == nullptr) return false;
  const DWORD count = player.GetRace() == kAIRaceDaravezaz ? 1 : 2;
  const SAIExpansionWorld& world = AIGetExpansionWorld();
  std::vector<SAIEntity*> workers;
  if (world.pfnPickBuilders != nullptr) world.pfnPickBuilders(player, m_pBuildingType, m_mpSite, count, workers);
  // All or nothing: with one builder found and two wanted, nobody joins, the phase stays at
  // gathering and the next think tries again.
  if (workers.size() < count) return false;
  for (SAIEntity* worker : workers)
    if (worker == nullptr) return false;
  for (SAIEntity* worker : workers)
    if (CAIE_Army* element = AIArmyElementOf(worker, true)) element->JoinArmy(army);
  return true;
}

void CAITactics_IslandExp2::ReleaseIslandWorkers() {
  CAIP_Army* army = GetWorkerArmy();
  // The handle is emptied before the army is deleted, so a second call, such as the destructor's
  // after a finished trip, finds nothing to do.
  m_hWorkerArmy = CXxxObjectHandle();
  if (army == nullptr) return;
  // The units go back to the military part, which finds them armies.
  if (CAIP_Military* military = AIGetMilitary(m_pAIPlayer)) military->DeleteArmy(army);
}

void CAITactics_IslandExp2::Think() {
  if (m_pAIPlayer == nullptr) return;
  CAIPlayer& player = *m_pAIPlayer;
  const bool carries =
      m_Transport.bPresent != 0 && g_pTransportSteps->pfnCarries != nullptr && g_pTransportSteps->pfnCarries(player, m_Transport);
  const CAIP_Army* army = GetWorkerArmy();
  // An empty army is normal while gathering, so the loss test starts one phase later. It also
  // needs a transport that carries nothing.
  if (m_dwPhase > kGathering && (army == nullptr || army->GetMemberCount() == 0) && !carries) {
    Delete();
    return;
  }
  bool finish = false;
  if (m_dwPhase == kGathering) {
    if (GatherIslandWorkers()) {
      m_Transport.hCargo = m_hWorkerArmy;
      m_Transport.mpDestination = m_mpSite;
      m_Transport.dwOrderKind = kOrderKind;
      m_Transport.fRadius = kOrderRadius;
      m_dwPhase = kTransporting;
    }
  } else if (m_dwPhase == kTransporting) {
    // The step function sets this phase. With the empty table it stays 0 and the tactic goes on
    // waiting.
    if (m_Transport.dwPhase == SAIIslandTransport::kUnloaded) {
      if (m_bReturnOnly != 0)
        finish = true;
      else
        m_dwPhase = kBuilding;
    }
  } else if (m_dwPhase == kBuilding) {
    // The loss test above has already run in this call, so the army emptied here isn't taken for
    // lost workers. The plan receives the site and type, not the army.
    ReleaseIslandWorkers();
    player.NewBuildPlan(1, 0, m_mpSite, m_pBuildingType, nullptr, CAITactics_SkirmishExpand1::kPlanLimitBefore,
                        AIExpansionConstructionLimit(m_pBuildingType), 2, 2, 3, nullptr);
    finish = true;
  }
  if (finish) {
    // The transport goes back to the largest base and the tactic ends.
    const SAIExpansionWorld& world = AIGetExpansionWorld();
    MapPos home;
    // With no largest base known, the destination stays at the site.
    if (world.pfnLargestBase != nullptr && world.pfnLargestBase(player, &home)) m_Transport.mpDestination = home;
    m_Transport.bReturning = 1;
    // One last step lets the transport see the return flag and the new destination before the
    // tactic, which holds the record, is deleted.
    if (g_pTransportSteps->pfnStep != nullptr) g_pTransportSteps->pfnStep(player, m_Transport);
    Delete();
    return;
  }
  // Runs after the phase change, so a cargo set by gathering reaches the transport in the same
  // think.
  if (m_Transport.bPresent != 0 && g_pTransportSteps->pfnStep != nullptr) g_pTransportSteps->pfnStep(player, m_Transport);
}

int CAITactics_IslandExp2::GetDebugText(char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  const CAIP_Army* army = GetWorkerArmy();
  const int written = std::snprintf(buffer, static_cast<std::size_t>(size), "%d",
                                    army != nullptr ? static_cast<int>(army->GetMemberCount()) : 0);
  // snprintf returns the untruncated length: 12 members in a buffer of 2 write "1" and return 2,
  // which is cut to 1.
  return written < size ? written : size - 1;
}
