/*
 * Holds a claim on four resource amounts and works out whether the player's stock covers it once
 * the claims ahead of it are met. A new request puts itself on the resource manager's list, and
 * the destructor takes it off. The list is what lets requests see one another: each check walks it
 * afresh, so the answer changes with the stock and with other requests coming and going.
 */
#include "ai/economy/AIResourceRequest.h"

#include "ai/economy/AIEconomyFacts.h"
#include "ai/objects/AIClassRegistration.h"
#include "ai/player/AIPlayer.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"

namespace {

AI_DEFINE_CREATOR(g_AIResourceRequestCreator, CResourceRequest);

void ListRequest(CAIPlayer* player, CResourceRequest* request) {
  if (CAIP_ResMgr* manager = AIGetResMgr(player)) manager->AddRequest(request);
}

}  // namespace

CResourceRequest::CResourceRequest(CAIPlayer* player, const float amounts[4], float priority) {
  Init(player);
  // A null array makes a request for nothing, with all four amounts 0.
  for (int i = 0; i < 4; ++i) m_afAmount[i] = amounts != nullptr ? amounts[i] : 0.0f;
  m_fPriority = priority;
  ListRequest(player, this);
}

// Reads the fields in the order SerializeState writes them; the two must change together.
CResourceRequest::CResourceRequest(SAILoad, CXxxMemStream& stream) : CAIP(kAILoad, stream) {
  for (float& amount : m_afAmount) SerializeValue(stream, amount);
  SerializeValue(stream, m_nReserved);
  SerializeValue(stream, m_fPriority);
  // The resource manager lists what it reads back itself.
}

CResourceRequest::~CResourceRequest() {
  if (CAIP_ResMgr* manager = AIGetResMgr(m_pAIPlayer)) {
    // The list is searched first because a request may not be on it, for instance one just read
    // from a stream.
    for (const _VElement* node = manager->GetRequests().head; node != nullptr; node = node->next)
      if (node == this) {
        manager->RemoveRequest(this);
        break;
      }
  }
}

CAIClassRegistration* CResourceRequest::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CResourceRequest::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

void CResourceRequest::SerializeState(CXxxMemStream& stream) {
  // Does nothing on loading, where the stream constructor has already read the fields.
  if (!stream.IsSaving()) return;
  SerializeHandle(stream);
  for (float& amount : m_afAmount) SerializeValue(stream, amount);
  SerializeValue(stream, m_nReserved);
  SerializeValue(stream, m_fPriority);
}

bool CResourceRequest::CanBeServed() const {
  if (m_pAIPlayer == nullptr) return false;
  float stock[4];
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  for (int kind = 0; kind < 4; ++kind)
    stock[kind] = facts.pfnStock != nullptr ? facts.pfnStock(m_pAIPlayer->GetSlot(), kind) : 0.0f;
  const DWORD ownId = m_hSelf.id;
  if (const CAIP_ResMgr* manager = AIGetResMgr(m_pAIPlayer)) {
    for (const _VElement* node = manager->GetRequests().head; node != nullptr; node = node->next) {
      const auto* other = dynamic_cast<const CResourceRequest*>(static_cast<const CAIP*>(node));
      if (other == nullptr || other == this) continue;
      // Equal priorities fall back on the handle id, so the lower id goes first and two requests
      // don't both count on the same stock.
      const bool ahead =
          other->m_fPriority > m_fPriority || (other->m_fPriority == m_fPriority && other->m_hSelf.id <= ownId);
      if (!ahead) continue;
      // With 500 in stock and two requests for 300, the one ahead sees 500 and passes, the other
      // sees 200 and fails. The remainder may drop below 0, and then even an amount of 0 fails.
      for (int kind = 0; kind < 4; ++kind) stock[kind] -= other->m_afAmount[kind];
    }
  }
  for (int kind = 0; kind < 4; ++kind)
    if (stock[kind] < m_afAmount[kind]) return false;
  return true;
}

_VirtualStruct* CResourceRequest::Create(CXxxMemStream& stream) { return AICreateFromStream<CResourceRequest>(stream); }
