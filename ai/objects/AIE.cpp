/*
 * Ties an element's lifetime to its owner module and answers questions about its entity. A
 * constructed element is only queued in its owner's chain; RunNewElementStep later unlinks it and
 * calls Init. Each link records the chain it is in, and both destructors rely on that pointer, so
 * it must change together with the chain. The entity queries fall back to neutral values when the
 * record, player or entity is missing.
 */
#include "ai/objects/AIE.h"

#include "ai/objects/AIP.h"
#include "ai/player/AIPlayer.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/shapes/EntityDistance.h"
#include "world/worldgrid/OnWorld.h"

namespace {
// The radius of an element whose entity has no world data.
constexpr float kAIElementDefaultRadius = 0.5f;
}  // namespace

// Carries over only the payload; the new link is in no chain.
DWORD CAIElementLink::CopyTo(void* destination) const {
  new (destination) CAIElementLink(m_pElement);
  return GetSize();
}

DWORD CAIElementOwner::CNode::CopyTo(void* destination) const {
  new (destination) CNode(m_pOwner);
  return GetSize();
}

// The player is used again in the destructor, so it must outlive the owner.
CAIElementOwner::CAIElementOwner(CAIPlayer* player) : m_pPlayer(player), m_Node(this) {
  if (m_pPlayer != nullptr) m_pPlayer->GetElementOwners().AddTail(&m_Node);
}

CAIElementOwner::~CAIElementOwner() {
  while (_VElement* head = m_NewElements.head) {
    // Clearing the pointer keeps a surviving element's destructor from removing its link from a
    // chain that no longer exists.
    static_cast<CAIElementLink*>(head)->m_pChain = nullptr;
    m_NewElements.Remove(head);
  }
  if (m_pPlayer == nullptr) return;
  // The player's walk goes on behind this owner.
  if (m_pPlayer->m_pElementOwnerCursor == &m_Node) m_pPlayer->m_pElementOwnerCursor = m_Node.next;
  m_pPlayer->GetElementOwners().Remove(&m_Node);
}

void CAIElementOwner::AddNewElement(CAIE* element) {
  // A link fits in one chain at a time, so a second add is ignored.
  if (element == nullptr || element->m_OwnerLink.m_pChain != nullptr) return;
  m_NewElements.AddTail(&element->m_OwnerLink);
  element->m_OwnerLink.m_pChain = &m_NewElements;
}

void CAIElementOwner::RunNewElementStep() {
  // The head is read afresh on each pass, so elements that an Init adds to this owner are run in
  // the same step.
  while (_VElement* head = m_NewElements.head) {
    auto* link = static_cast<CAIElementLink*>(head);
    m_NewElements.Remove(link);
    link->m_pChain = nullptr;
    // Nothing touches the link after this call, so Init may even delete its element.
    link->m_pElement->Init();
  }
}

CAIE::CAIE(CAIElementOwner* owner) : m_pOwnerModule(owner), m_OwnerLink(this), m_PartLink(this) {
  // Derived constructors have not run yet; queuing instead of calling Init here lets the derived
  // Init be reached later.
  if (owner != nullptr) owner->AddNewElement(this);
}

CAIE::~CAIE() {
  if (m_pPart != nullptr) m_pPart->RemoveElement(this);
  if (m_OwnerLink.m_pChain != nullptr) {
    m_OwnerLink.m_pChain->Remove(&m_OwnerLink);
    m_OwnerLink.m_pChain = nullptr;
  }
}

DWORD CAIE::CopyTo(void* destination) const {
  // An element is made by its entity record, never copied.
  new (destination) CAIE(nullptr);
  return GetSize();
}

MapPos* CAIE::GetMapPos(MapPos* out) const {
  *out = m_pEntity != nullptr ? m_pEntity->mpPos : MapPos();
  return out;
}

CellPos* CAIE::xmGetPos(CellPos* out) const {
  *out = m_pEntity != nullptr ? m_pEntity->spPos : CellPos();
  return out;
}

float CAIE::xmGetRadius() const {
  if (m_pEntity == nullptr || GetOnWorld(m_pEntity) == nullptr) return kAIElementDefaultRadius;
  return GetEntityHalfSize(m_pEntity);
}

CAIPlayer* CAIE::GetAIPlayer() const { return m_pRecord != nullptr ? m_pRecord->pAIPlayer : nullptr; }

BYTE CAIE::GetOwnIndex() const {
  const CAIPlayer* player = GetAIPlayer();
  return player != nullptr ? player->GetSlot() : 0;
}

BYTE CAIE::GetOwnerIndex() const { return m_pEntity != nullptr ? m_pEntity->Owner : 0; }

bool CAIE::IsOwn() const {
  // Both null tests are needed: the two index getters fall back to 0, so an element with neither
  // entity nor player would otherwise count as own.
  return m_pEntity != nullptr && GetAIPlayer() != nullptr && GetOwnerIndex() == GetOwnIndex();
}

DWORD CAIE::GetLand() const {
  // The map part's land map comes with the land analysis.
  return m_pEntity != nullptr ? GetLandId(nullptr) : 0;
}

BYTE CAIE::GetMapLayer() const { return m_pEntity != nullptr ? m_pEntity->ucLayer : 0; }

bool CAIE::IsGone() const { return m_pRecord == nullptr || !m_pRecord->IsCurrent() || !m_pEntity->Id.IsLive(); }

bool CAIE::IsFriend() const {
  return m_pEntity != nullptr && GetAIPlayer() != nullptr &&
         GetPlayerRelation(GetOwnerIndex(), GetOwnIndex()) == kRelationAlly;
}

bool CAIE::IsEnemy() const {
  return m_pEntity != nullptr && GetAIPlayer() != nullptr &&
         GetPlayerRelation(GetOwnerIndex(), GetOwnIndex()) == kRelationEnemy;
}

bool CAIE::IsOwnedByNeutral12() const { return m_pEntity != nullptr && GetOwnerIndex() == kSpecialPlayerKindA; }

void CAIE::Detach() {
  // Runs first, while m_pPart is still set for the derived class to use.
  OnDetach();
  if (m_pPart != nullptr) m_pPart->RemoveElement(this);
}
