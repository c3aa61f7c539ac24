/*
 * Holds a claim on four resource amounts and tells its owner whether the stock still covers them
 * once the requests that rank ahead have had theirs. A request that is built or copied joins the
 * player's list at once, while one read from a stream only takes in its state. CanBeServed walks
 * that list and does its sums on a local copy of the stock, so asking changes nothing.
 */
#include "ai/production/ResourceRequest.h"

#include "ai/economy/AIEconomyFacts.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"

namespace {
AI_DEFINE_CREATOR(g_ResourceRequestCreator, CResourceRequest);
}  // namespace

CResourceRequest::CResourceRequest(CAIPlayer* player, const float* amounts, float priority) : m_fPriority(priority) {
  Init(player);
  if (amounts != nullptr)
    for (int i = 0; i < kAmounts; ++i) m_afAmount[i] = amounts[i];
  List();
}

CResourceRequest::CResourceRequest(const CResourceRequest& other)
    : CAIP(other), IAIResourceReservation(other), m_nReserved(other.m_nReserved), m_fPriority(other.m_fPriority) {
  for (int i = 0; i < kAmounts; ++i) m_afAmount[i] = other.m_afAmount[i];
  List();
}

CResourceRequest::CResourceRequest(SAILoad, CXxxMemStream& stream) : CAIP(kAILoad, stream) {
  SerializeState(stream);
}

CResourceRequest::~CResourceRequest() {
  CAIP_ResMgr* manager = AIGetResMgr(m_pAIPlayer);
  if (manager == nullptr) return;
  // The list is searched first because a request read from a stream may be deleted before it was
  // ever listed.
  for (const _VElement* node = manager->GetRequests().head; node != nullptr; node = node->next)
    if (node == this) {
      manager->RemoveRequest(this);
      return;
    }
}

void CResourceRequest::List() {
  if (CAIP_ResMgr* manager = AIEnsureResMgr(m_pAIPlayer)) manager->AddRequest(this);
}

void CResourceRequest::SerializeState(CXxxMemStream& stream) {
  if (stream.IsSaving()) SerializeHandle(stream);
  for (float& amount : m_afAmount) SerializeValue(stream, amount);
  SerializeValue(stream, m_nReserved);
  SerializeValue(stream, m_fPriority);
}

bool CResourceRequest::RanksBehind(const CResourceRequest& other) const {
  if (other.m_fPriority != m_fPriority) return other.m_fPriority > m_fPriority;
  // At equal priority, id 9 ranks behind id 5. A request also ranks behind itself, which is why
  // CanBeServed skips its own node.
  return other.GetHandleId() <= GetHandleId();
}

bool CResourceRequest::CanBeServed() const {
  float left[kAmounts];
  for (int i = 0; i < kAmounts; ++i) left[i] = AIGetEconomyFacts().pfnStock(GetPlayerSlot(), i);
  if (const CAIP_ResMgr* manager = AIGetResMgr(m_pAIPlayer))
    for (const _VElement* node = manager->GetRequests().head; node != nullptr; node = node->next) {
      const auto* other = dynamic_cast<const CResourceRequest*>(node);
      if (other == nullptr || other == this || !RanksBehind(*other)) continue;
      // The remainder may go negative: with 100 in stock and 120 claimed ahead, -20 is left, and
      // even a request for 0 of that resource fails.
      for (int i = 0; i < kAmounts; ++i) left[i] -= other->m_afAmount[i];
    }
  for (int i = 0; i < kAmounts; ++i)
    if (left[i] < m_afAmount[i]) return false;
  return true;
}

_VirtualStruct* CResourceRequest::Create(CXxxMemStream& stream) { return AICreateFromStream<CResourceRequest>(stream); }
