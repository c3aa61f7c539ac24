/*
 * Keeps a computer player's record of an entity: its extra data list, its release and the
 * questions asked of it. Extra nodes move between a record's doubly linked list and the player's
 * free list, so the record needs its player both to take and to return them. Release undoes the
 * links and ownership first and zeroes the fields last. The views follow element pointers and give
 * null where a link is missing, while IsFree joins the record's own state with the installed
 * activity table.
 */
#include "ai/player/AIEntityRecord.h"

#include "ai/AIOrder.h"
#include "ai/objects/AIE.h"
#include "ai/player/AIEntityActivity.h"
#include "ai/player/AIPlayer.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"

// Deletes just the nodes on the free list, so records must give theirs back before the pool goes.
CAIExtraNodePool::~CAIExtraNodePool() {
  while (SAIExtraNode* node = m_pFree) {
    m_pFree = node->pNext;
    delete node;
  }
}

// Nodes in use equal made minus free: after two takes from a new pool and one give-back, made is
// 2, free is 1 and one node is out.
SAIExtraNode* CAIExtraNodePool::Take() {
  SAIExtraNode* node = m_pFree;
  if (node != nullptr) {
    m_pFree = node->pNext;
    --m_dwFree;
  } else {
    node = new (std::nothrow) SAIExtraNode;
    if (node == nullptr) return nullptr;
    ++m_dwMade;
  }
  *node = SAIExtraNode{};
  return node;
}

void CAIExtraNodePool::GiveBack(SAIExtraNode* node) {
  if (node == nullptr) return;
  node->pPrev = nullptr;
  node->pNext = m_pFree;
  m_pFree = node;
  ++m_dwFree;
}

void SAIEntity::InitRecord() { *this = SAIEntity{}; }

void SAIEntity::ReleaseRecord() {
  if (pEntity == nullptr) return;
  // Unlinking comes first because it needs the record's neighbours and player, which InitRecord
  // wipes at the end.
  if (bBound != 0 && pAIPlayer != nullptr) pAIPlayer->UnlinkBoundRecord(this);
  while (pExtraFirst != nullptr) FreeExtraNode(pExtraFirst);
  while (CAIOrder* clone = pInboxFirst) {
    pInboxFirst = clone->pNextInInbox;
    AIFreeEventClone(clone);
  }
  for (CAIE*& element : apElements) {
    CAIE* owned = element;
    // The slot is emptied before the delete, so code reached from Delete finds no pointer to a
    // dying element.
    element = nullptr;
    if (owned != nullptr) owned->Delete();
  }
  InitRecord();
}

SAIExtraNode* SAIEntity::AddExtraNode() {
  SAIExtraNode* node = pAIPlayer != nullptr ? pAIPlayer->GetExtraNodePool().Take() : nullptr;
  if (node == nullptr) return nullptr;
  node->pPrev = pExtraLast;
  if (pExtraLast != nullptr)
    pExtraLast->pNext = node;
  else
    pExtraFirst = node;
  pExtraLast = node;
  ++dwExtraCount;
  return node;
}

void SAIEntity::FreeExtraNode(SAIExtraNode* node) {
  if (node == nullptr || pAIPlayer == nullptr) return;
  bool inList = false;
  // The walk proves membership before any pointer changes; unlinking a node of another list would
  // damage both lists and the count. The cost grows with the list's length.
  for (SAIExtraNode* at = pExtraFirst; at != nullptr && !inList; at = at->pNext) inList = at == node;
  if (!inList) return;
  (node->pPrev != nullptr ? node->pPrev->pNext : pExtraFirst) = node->pNext;
  (node->pNext != nullptr ? node->pNext->pPrev : pExtraLast) = node->pPrev;
  --dwExtraCount;
  pAIPlayer->GetExtraNodePool().GiveBack(node);
}

BYTE SAIEntity::GetAIPlayerIndex() const { return pAIPlayer != nullptr ? pAIPlayer->GetSlot() : 0; }

bool SAIEntity::IsOwn() const {
  return pEntity != nullptr && pAIPlayer != nullptr && pEntity->Owner == pAIPlayer->GetSlot();
}

bool SAIEntity::IsCurrent() const { return pEntity != nullptr && pEntity->Id.SameEntity(eid); }

bool SAIEntity::Matches(const EntityId& id) const { return pEntity != nullptr && pEntity->Id.SameEntity(id); }

bool SAIEntity::IsHostileOwner() const {
  return pEntity != nullptr && pAIPlayer != nullptr &&
         GetPlayerRelation(pEntity->Owner, pAIPlayer->GetSlot()) == kRelationEnemy;
}

bool SAIEntity::IsOwnedBySpecial13() const { return pEntity != nullptr && pEntity->Owner == kSpecialPlayerKindB; }

CAIP* SAIEntity::GetUnitArmy() const {
  const CAIE* army = GetArmyElement();
  return army != nullptr ? army->GetUnitArmy() : nullptr;
}

CAIE* SAIEntity::GetArmyLink() const {
  const CAIE* army = GetArmyElement();
  return army != nullptr ? army->GetUnitSecondAnswer() : nullptr;
}

CAIE* SAIEntity::GetMembershipElement() const {
  const CAIE* membership = apElements[eAIElementConstruction];
  return membership != nullptr ? membership->GetBaseElement() : nullptr;
}

SWorld* SAIEntity::GetWorldData() const { return pEntity != nullptr ? pEntity->mpPos.GetWorld() : nullptr; }

// Goes from the entity to its world, to that world's map entity, and then to this same player's
// record of the map.
CAIE* SAIEntity::GetWorldView() const {
  const SWorld* world = GetWorldData();
  SEntity* map = world != nullptr ? world->eidBaseMap.Resolve() : nullptr;
  const SAIEntity* record = map != nullptr && pAIPlayer != nullptr ? pAIPlayer->GetEntityRecord(map) : nullptr;
  return record != nullptr ? record->apElements[eAIElementWorld] : nullptr;
}

bool SAIEntity::IsFree() const {
  if (dwExtraCount != 0) return false;
  // Belonging to an army does not by itself tie the unit up; only a busy army does.
  if (const CAIE* army = GetArmyElement(); army != nullptr && army->GetUnitArmy() != nullptr && army->IsArmyBusy())
    return false;
  if (const CAIE* job = GetJobElement(); job != nullptr && job->HasValidJob()) return false;
  // The activity functions take the entity without a null check of their own, so this test must
  // stay ahead of them.
  if (pEntity == nullptr) return false;
  const SAIEntityActivity& activity = AIGetEntityActivity();
  if (activity.pfnIsDead(pEntity)) return false;
  if (activity.pfnHasHarvestTarget(pEntity)) return false;
  if (activity.pfnBuildTarget(pEntity) != nullptr) return false;
  if (activity.pfnHasAttackTarget(pEntity)) return false;
  if (activity.pfnGarrisonedFlag(pEntity)) return false;
  return !activity.pfnIsGarrisonedIn(pEntity, nullptr);
}
