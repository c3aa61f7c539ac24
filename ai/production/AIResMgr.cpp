#include "ai/production/AIResMgr.h"

#include "ai/economy/AIEconomyFacts.h"
#include "ai/economy/AIHarvesterList.h"
#include "ai/objects/AIClassRegistration.h"
#include "ai/objects/AIE.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIDropOffRegister.h"
#include "ai/analysis/AITypeInfo.h"
#include "ai/economy/AIResourceElements.h"
#include "ai/objects/AIThink.h"
#include "core/objects/XxxMemStream.h"
#include "core/objects/VirtualClassType.h"
#include "gamedata/entities/EntityType.h"

namespace {
AI_DEFINE_CREATOR(g_AIResMgrCreator, CAIP_ResMgr);

}  // namespace

CAIP_ResMgr::CAIP_ResMgr(CAIPlayer* player) {
  Attach(player, false);
  MakeLists();
  GatherElements();
  m_StepTimer.Init(player, kStepInterval);
}

CAIP_ResMgr::CAIP_ResMgr(SAILoad, CXxxMemStream& stream) : CAIP(kAILoad, stream) {
  MakeLists();
  GatherElements();
  m_StepTimer.Init(m_pAIPlayer, kStepInterval);
}

void CAIP_ResMgr::GatherElements() {
  if (m_pAIPlayer == nullptr) return;
  for (SAIEntity* record = m_pAIPlayer->GetFirstBoundRecord(); record != nullptr; record = record->pBoundNext) {
    if (CAIE* depot = record->apElements[eAIElementDropOff]) m_pDepots->AddElement(depot);
    if (CAIE* gatherer = record->apElements[eAIElementHarvester]) m_pHarvesters->AddElement(gatherer);
    if (CAIE* source = record->apElements[eAIElementResourceSource]) m_pSources->AddElement(source);
  }
}

CAIP_ResMgr::~CAIP_ResMgr() {
  for (CAIP* list : {static_cast<CAIP*>(m_pDepots), static_cast<CAIP*>(m_pHarvesters), static_cast<CAIP*>(m_pSources)}) {
    if (list == nullptr) continue;
    // The members stay with their records: they only leave the list.
    while (_VElement* node = list->GetElements().head)
      list->RemoveElement(static_cast<CAIElementLink*>(node)->m_pElement);
    list->Delete();
  }
}

void CAIP_ResMgr::MakeLists() {
  m_pDepots = AINew<CAIP_DropOffRegister>(m_pAIPlayer, m_pAIPlayer);
  m_pHarvesters = AINew<CAIHarvesterList>(m_pAIPlayer, m_pAIPlayer);
  m_pSources = AINew<CAIThirdList>(m_pAIPlayer, m_pAIPlayer);
}

CAIClassRegistration* CAIP_ResMgr::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAIP_ResMgr::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

void CAIP_ResMgr::SerializeState(CXxxMemStream& stream) {
  if (stream.IsSaving()) SerializeHandle(stream);
}

CAIP* CAIP_ResMgr::GetResPlanner1() const { return m_pDepots; }
CAIP* CAIP_ResMgr::GetResPlanner2() const { return m_pHarvesters; }
CAIP* CAIP_ResMgr::GetResPlanner3() const { return m_pSources; }

bool CAIP_ResMgr::CanPayNow(const SEntityType* type, bool production) const {
  return type != nullptr && AIGetEconomyFacts().pfnCanAfford(GetPlayerSlot(), type, production);
}

float CAIP_ResMgr::GetFreeStock(int kind) const { return AIGetEconomyFacts().pfnStock(GetPlayerSlot(), kind); }

void CAIP_ResMgr::Step() {
  if (m_bPaused != 0 || m_pAIPlayer == nullptr || !m_pAIPlayer->IsThinking()) return;
  if (!m_StepTimer.Check()) return;
  if (m_pDepots != nullptr) m_pDepots->Update();
  if (m_pHarvesters != nullptr) m_pHarvesters->RecomputeHarvestStats();
}

bool CAIP_ResMgr::WantsResourceKind(LONG kind) const {
  if (m_pAIPlayer != nullptr)
    if (const CAIThink* tactic = m_pAIPlayer->FindThinkNode(kResourceTacticName)) {
      const auto* want = dynamic_cast<const IAIResourceWant*>(tactic);
      return want != nullptr && want->WantsAnyResource();
    }
  if (m_pWorkerPlan == nullptr || kind == kAIAnyKind || kind == 3) return false;
  return kind == m_ucPlanKind || (kind == 1 && m_ucPlanKind == 0);
}

DWORD CAIP_ResMgr::CountWorkersOnKind(LONG kind) const {
  DWORD count = 0;
  if (m_pHarvesters == nullptr) return 0;
  for (const _VElement* node = m_pHarvesters->GetElements().head; node != nullptr; node = node->next) {
    const auto* gatherer = dynamic_cast<const CAIE_Gatherer*>(static_cast<const CAIElementLink*>(node)->m_pElement);
    const SEntity* entity = gatherer != nullptr ? gatherer->GetEntity() : nullptr;
    if (entity == nullptr || gatherer->GetRecord() == nullptr || !gatherer->GetRecord()->IsCurrent()) continue;
    LONG gathered = -1;
    int phase = -1;
    if (gatherer->GetHarvestJob(&gathered, &phase) && gathered == kind) ++count;
  }
  return count;
}

float CAIP_ResMgr::WorkerShareOfKind(LONG kind) const {
  if (m_pHarvesters == nullptr || kind < 0 || kind >= kAIResourceKinds) return kNoWorkersShare;
  const SAIHarvestStats& stats = m_pHarvesters->GetHarvestStats();
  const DWORD total = stats.aEntries[0][2].wCount + stats.aEntries[1][2].wCount + stats.aEntries[3][2].wCount;
  if (total == 0) return kNoWorkersShare;
  return static_cast<float>(stats.aEntries[kind][2].wCount) / static_cast<float>(total) * 100.0f;
}

float CAIP_ResMgr::GetTypeTotalCost(const SEntityType* type) {
  const SResourceValues* cost = CAIP_TypeInfo::GetTypeCostRecord(type);
  if (cost == nullptr) return 0.0f;
  return cost->af[0] + cost->af[1] + cost->af[2] + cost->af[3];
}

_VirtualStruct* CAIP_ResMgr::Create(CXxxMemStream& stream) { return AICreateFromStream<CAIP_ResMgr>(stream); }

CAIP_ResMgr* AIGetResMgr(const CAIPlayer* player) {
  return player != nullptr ? dynamic_cast<CAIP_ResMgr*>(player->GetResMgr()) : nullptr;
}

CAIP_ResMgr* AIEnsureResMgr(CAIPlayer* player) {
  if (player == nullptr) return nullptr;
  if (CAIP_ResMgr* manager = AIGetResMgr(player)) return manager;
  if (player->m_pResMgr != nullptr) return nullptr;
  const CXxxMemStream* stream = player->GetCurrentArchive();
  if (stream != nullptr && !stream->IsSaving()) return nullptr;
  auto* manager = AINew<CAIP_ResMgr>(player, player);
  player->m_pResMgr = manager;
  return manager;
}
