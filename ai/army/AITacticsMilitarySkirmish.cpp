/*
 * Gathers spare units from the player's base armies into a single field army and keeps that army
 * replaced as it dies. Each think asks the player's strategic tactic whether units are wanted; if
 * so, or if there is no such tactic, the bases are walked and ready lobby armies hand over their
 * units. The field army is known only by a handle, so a destroyed one resolves to null and the
 * next ready base causes a new one to be made. The wave fields are drawn at construction and
 * saved, but the collection does not read them.
 */
#include "ai/army/AITacticsMilitarySkirmish.h"

#include "ai/analysis/AISettings.h"
#include "ai/army/AIArmy.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AIString.h"
#include "ai/army/AITacticsArmy.h"
#include "ai/army/AITacticsStrategic.h"
#include "ai/bases/AIBase.h"
#include "ai/bases/AIBaseList.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

namespace {
AI_DEFINE_CREATOR(g_AISkirmishMilitaryCreator, CAITactics_Military_Skirmish2);
}  // namespace

CAITactics_Military_Skirmish2::CAITactics_Military_Skirmish2(CAIPlayer* player)
    : CAITactics_Military(player, kThinkInterval) {
  m_WaveTimer.Init(player, kTimerInterval);
  Activate();
  if (player == nullptr || player->GetRace() != kWaveRace) return;
  m_WaveTimer.m_dwLast = player->GetClock();
  // The draw adds 0 to 6 to the base of 6, so the count lies between 6 and 12, the same upper
  // bound that loading enforces.
  m_dwWaveCount = kWaveBase + player->Random(kWaveDraw);
  const CAIP_Settings* settings = AIGetSettings(player);
  const DWORD duration = settings != nullptr ? static_cast<DWORD>(settings->ScaleTime(kDuration)) : kDuration;
  m_dwDuration1 = m_dwDuration2 = duration;
  m_bEnabled = 1;
}

CAITactics_Military_Skirmish2::CAITactics_Military_Skirmish2(SAILoad, CXxxMemStream& stream)
    : CAITactics_Military(kAILoad, stream) {
  m_WaveTimer.Init(AIStreamPlayer(stream), kTimerInterval);
  SaveLoad(stream);
}

_VirtualStruct* CAITactics_Military_Skirmish2::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_Military_Skirmish2>(stream);
}

CAIThink* CAITactics_Military_Skirmish2::New(CAIPlayer* player) {
  return AINew<CAITactics_Military_Skirmish2>(player, player);
}

CAIP_Army* CAITactics_Military_Skirmish2::GetStrategicArmy() const {
  return CAIHandle<CAIP_Army>(m_hStrategicArmy).Get();
}

void CAITactics_Military_Skirmish2::Think() {
  const CAITactics_Army_Strategic1* strategic = AIGetStrategicTactic(m_pAIPlayer);
  if (strategic == nullptr || strategic->m_bArmyWanted != 0) Collect();
}

void CAITactics_Military_Skirmish2::Collect() {
  CAIP_BaseList* bases = AIGetBaseList(m_pAIPlayer);
  if (bases == nullptr) return;
  // A copy: a new army may make bases' lists change under the walk.
  const std::vector<CAIP_Base*> own = bases->GetBases();
  for (CAIP_Base* base : own) {
    auto* army = dynamic_cast<CAIP_Army*>(base->GetLobbyArmy());
    if (army == nullptr) continue;
    auto* tactic = dynamic_cast<CAITactics_Army*>(base->GetDefenceTactic());
    if (tactic != nullptr && !tactic->CanReleaseUnits()) continue;
    // This first call has no target army and serves as a test: a field army is created only once
    // some base has units to give, so no empty one is left behind by a walk that finds nothing.
    if (!TransferIfReady(nullptr, army, kLeastUnits, kLeastPower, kUnitClasses)) continue;
    CAIP_Army* strategic = GetStrategicArmy();
    if (strategic == nullptr) strategic = CreateStrategicArmy();
    if (strategic != nullptr) TransferIfReady(strategic, army, kLeastUnits, kLeastPower, kUnitClasses);
  }
}

CAIP_Army* CAITactics_Military_Skirmish2::CreateStrategicArmy() {
  CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  if (military == nullptr) return nullptr;
  // Raised before the name is built, so the first army is "1.StrategicArmy". The counter is saved,
  // which lets the numbering go on after a load.
  ++m_dwStrategicCounter;
  CAIString name(m_pAIPlayer);
  name.SetFormat("%d.StrategicArmy", static_cast<int>(m_dwStrategicCounter));
  CAIP_Army* army = military->CreateArmy(name.GetText());
  if (army == nullptr) return nullptr;
  army->m_dwArmyFlags2 |= kAIArmy2RemoveEmpty;
  army->m_dwClearedWord = 0;
  army->m_dwArmyFlags = 2;
  army->m_dwMoveFlags = kAIMovePath;
  army->m_Home.ucKind = kAIRefLead;
  army->SetFormation(kAIFormationLoose);
  m_hStrategicArmy = army->GetHandle();
  AINew<CAITactics_Army_Strategic1>(m_pAIPlayer, m_pAIPlayer, army);
  return army;
}

void CAITactics_Military_Skirmish2::SaveLoad(CXxxMemStream& stream) {
  m_WaveTimer.Serialize(stream);
  SerializeValue(stream, m_bEnabled);
  SerializeValue(stream, m_dwWaveCount);
  // Checked only when reading, before the rest of the record is taken in.
  if (!stream.IsSaving() && m_dwWaveCount > kMostWaves) throw CXxxException(XXX_E_BADFORMAT);
  SerializeValue(stream, m_dwDuration1);
  SerializeValue(stream, m_dwDuration2);
  SerializeWeakReference(stream, m_hSpare);
  SerializeWeakReference(stream, m_hStrategicArmy);
  SerializeValue(stream, m_dwStrategicCounter);
  SerializeValue(stream, m_dwSpare);
}

void CAITactics_Military_Skirmish2::SerializeState(CXxxMemStream& stream) {
  if (stream.IsSaving()) CAITactics_Military::SerializeState(stream);
  SaveLoad(stream);
}
