/*
 * Joins a link to one of its player's listener lists and takes it out again, at the latest on
 * destruction. m_bLinked guards both directions, so repeated calls do nothing.
 */
#include "ai/objects/AIEventLink.h"

#include "ai/objects/AISave.h"
#include "ai/objects/AIThink.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"

CAIEventLink::~CAIEventLink() { Unsubscribe(); }

DWORD CAIEventLink::CopyTo(void* destination) const {
  new (destination) CAIEventLink(*this);
  return GetSize();
}

void CAIEventLink::Subscribe(int list, CAIThink* owner, PFN_AIEVENTCALLBACK callback) {
  if (m_bLinked != 0) return;
  m_pOwner = owner;
  m_nList = list;
  m_pfnCallback = callback;
  CAIPlayer* player = owner != nullptr ? owner->GetAIPlayer() : nullptr;
  // The link stays unlinked here, so a later Subscribe can still succeed.
  if (player == nullptr || list < 0 || list >= kLists) return;
  player->AddListener(list, this);
  m_bLinked = 1;
}

void CAIEventLink::Unsubscribe() {
  if (m_bLinked == 0) return;
  if (m_pOwner == nullptr) {
    m_bLinked = 0;
    return;
  }
  CAIPlayer* player = m_pOwner->GetAIPlayer();
  if (player != nullptr) player->RemoveListener(m_nList, this);
  m_pOwner = nullptr;
  m_bLinked = 0;
}

void CAIEventLink::Serialize(CXxxMemStream& stream, int list, CAIThink* owner, PFN_AIEVENTCALLBACK callback) {
  // A local copy is read into, because setting m_bLinked directly would make Subscribe return at
  // its first test.
  BYTE linked = m_bLinked;
  SerializeValue(stream, linked);
  if (stream.IsSaving()) return;
  if (linked > 1) throw CXxxException(XXX_E_BADFORMAT);
  if (linked != 0) Subscribe(list, owner, callback);
}
