#include "ai/production/AIResMgr.h"

#include "ai/economy/AIEconomyFacts.h"
#include "ai/economy/AIHarvesterList.h"
#include "ai/objects/AIClassRegistration.h"
#include "ai/objects/AIE.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "ai/production/AIDropOffRegister.h"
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
}

CAIP_ResMgr::CAIP_ResMgr(SAILoad, CXxxMemStream& stream) : CAIP(kAILoad, stream) {
  MakeLists();
  GatherElements();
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
