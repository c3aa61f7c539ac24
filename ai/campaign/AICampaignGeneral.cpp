/*
 * Creates the production and military modules of a campaign computer player and passes the
 * triggers' settings on to them. The object keeps handles rather than pointers: each forwarding
 * call resolves its module anew and does nothing when that yields null. The schedules are not made
 * in the constructor but on the first think, and a loaded object takes its module handles from the
 * stream.
 */
#include "ai/campaign/AICampaignGeneral.h"

#include "ai/campaign/AIPassiveRebuild.h"
#include "ai/objects/AIChainElement.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIBuildSchedules.h"
#include "ai/production/AICampaignProduce.h"
#include "ai/production/AISchedule.h"
#include "ai/strategy/AISchedule.h"
#include "ai/tactics/AICampaignMilitary.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"

namespace {
AI_DEFINE_CREATOR(g_AICampaignGeneralCreator, CAITactics_General_Campaign1);
}  // namespace

CAITactics_General_Campaign1::CAITactics_General_Campaign1(CAIPlayer* player) {
  InitThink(player, kInterval);
  auto* production = AINew<CAITactics_Campaign_Produce1>(player, player, nullptr, nullptr);
  // The military module is handed the production module, so production has to be made first.
  auto* military =
      AINew<CAITactics_Campaign_Military1>(player, player, production, kMilitaryInterval, kMilitaryPower);
  m_hProduction = production->GetHandle();
  m_hMilitary = military->GetHandle();
  Activate();
  player->m_hCampaignGeneral = GetHandle();
}

CAITactics_General_Campaign1::CAITactics_General_Campaign1(SAILoad, CXxxMemStream& stream)
    : CAITactics(kAILoad, stream) {
  // Read in the order SerializeState writes them; swapped, each handle would name the other
  // module.
  SerializeReference(stream, m_hProduction);
  SerializeReference(stream, m_hMilitary);
}

CAIClassRegistration* CAITactics_General_Campaign1::GetAIClassRegistration() const {
  // The lookup runs on the first call only; its result, null included, is kept for all later ones.
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_General_Campaign1::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

CAITactics_Campaign_Produce1* CAITactics_General_Campaign1::GetProduction() const {
  // The cast gives null both for a null object and for one of another class, which is what the
  // callers test.
  return dynamic_cast<CAITactics_Campaign_Produce1*>(AIObjectOf(m_hProduction));
}

CAITactics_Campaign_Military1* CAITactics_General_Campaign1::GetMilitary() const {
  return dynamic_cast<CAITactics_Campaign_Military1*>(AIObjectOf(m_hMilitary));
}

void CAITactics_General_Campaign1::Think() {
  // The think count is already this run's.
  if (m_dwThinkCount == 1) SetUp();
}

// The rebuild tactic is found or created, but the schedule tactic is made new on each call, so a
// second run would leave the player with two of them.
void CAITactics_General_Campaign1::SetUp() {
  CAIPlayer* player = m_pAIPlayer;
  if (player == nullptr) return;
  CAITactics_PassiveRebuild::FindOrCreate(player);
  auto* schedules = AINew<CAITactics_Schedule>(player, player, false);
  const DWORD start = static_cast<DWORD>(player->GetTimeValue(0, 0));
  CAISchedule* housing = nullptr;
  switch (player->GetRace()) {
    case 0:
      housing = AINew<CAISchedule_HumanHousing1>(player, player, start);
      break;
    case 1:
      housing = AINew<CAISchedule_HordeSupply1>(player, player, start);
      break;
    // Other races keep a schedule tactic without a housing schedule; returning here keeps the null
    // housing away from AddSchedule.
    default:
      return;
  }
  schedules->AddSchedule(housing);
}

void CAITactics_General_Campaign1::SetMilitaryUnitRatio(const SEntityType* type, float ratio) {
  if (CAITactics_Campaign_Produce1* production = GetProduction()) production->AddProduction(type, ratio);
}

void CAITactics_General_Campaign1::EnableProduction() {
  if (CAITactics_Campaign_Produce1* production = GetProduction()) production->Activate();
}

void CAITactics_General_Campaign1::SetAttackParameters(DWORD nextAttack, DWORD interval, float requiredPower,
                                                       float increment) {
  if (CAITactics_Campaign_Military1* military = GetMilitary())
    military->SetAttackParameters(nextAttack, interval, requiredPower, increment);
}

void CAITactics_General_Campaign1::SerializeState(CXxxMemStream& stream) {
  CAITactics::SerializeState(stream);
  SerializeReference(stream, m_hProduction);
  SerializeReference(stream, m_hMilitary);
}

_VirtualStruct* CAITactics_General_Campaign1::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_General_Campaign1>(stream);
}
