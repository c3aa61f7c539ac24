#include "world/entities/EntityManager.h"

CEntityManager* g_pEntityManager = nullptr;
SEntity* g_pEntityTable = nullptr;
SEntity* g_aPlayerEntity[kEntityOwnerCount] = {};

void SEntityChain::AddTail(SEntityLink* link) {
  link->pNext = nullptr;
  link->pPrev = pTail;
  if (pTail != nullptr)
    pTail->pNext = link;
  else
    pHead = link;
  pTail = link;
  ++dwCount;
}

void SEntityChain::Remove(SEntityLink* link) {
  if (link->pPrev != nullptr)
    link->pPrev->pNext = link->pNext;
  else if (pHead == link)
    pHead = link->pNext;
  else
    return;  // not on this chain
  if (link->pNext != nullptr)
    link->pNext->pPrev = link->pPrev;
  else
    pTail = link->pPrev;
  link->pNext = link->pPrev = nullptr;
  --dwCount;
}

void SEntity::SetHp(float value) {
  // The Die data's record of the change and the garrison ejection join here
  // when their controllers are in place.
  fHp = value < fMaxHp ? value : fMaxHp;
}

void SEntity::SetMana(float value) {
  if (value < 0.0f) value = 0.0f;
  fMana = value > fMaxMana ? fMaxMana : value;
}

void SEntity::AddHp(float change) {
  if (change != 0.0f) SetHp(fHp + change);
}

bool SEntity::IsShelterWorld() const {
  const SOnShelterData* shelter = GetOnShelter();
  return shelter != nullptr && shelter->pMapGrid != nullptr && apData[ED_WORLD] == nullptr;
}

void SEntity::Clear() {
  *this = SEntity();
  ChainLink.pEntity = this;
  ThinkLink.pEntity = this;
}

CEntityManager::CEntityManager() { g_pEntityManager = this; }

CEntityManager::~CEntityManager() {
  Release();
  if (g_pEntityManager == this) g_pEntityManager = nullptr;
}

int CEntityManager::Init() {
  m_dwUniqueCounter = 0;
  if (m_pTable == nullptr) {
    m_pTable = new SEntity[kEntityTableSize]();
    m_pOwnerLinks = new SEntityLink[kEntityTableSize]();
  }
  g_pEntityTable = m_pTable;
  Reset();
  // The root entity: the first free slot is 1, so it is its own parent.
  NewEntity(1, &m_pTable[1], 1, kEntityOwnerNeutral, nullptr, nullptr, 0.0f);
  return 0;
}

void CEntityManager::Release() {
  if (m_pTable != nullptr) {
    for (DWORD i = 0; i < kEntityTableSize; ++i) m_pTable[i].strName.MakeEmpty();
  }
  delete[] m_pTable;
  delete[] m_pOwnerLinks;
  if (g_pEntityTable == m_pTable) g_pEntityTable = nullptr;
  m_pTable = nullptr;
  m_pOwnerLinks = nullptr;
  m_FreeChain.Clear();
  m_ActiveChain.Clear();
  m_ThinkChain.Clear();
  for (SEntityChain& list : m_aOwnerLists) list.Clear();
  for (SEntity*& player : g_aPlayerEntity) player = nullptr;
}

void CEntityManager::Reset() {
  m_FreeChain.Clear();
  m_ActiveChain.Clear();
  m_ThinkChain.Clear();
  for (SEntityChain& list : m_aOwnerLists) list.Clear();
  m_dwHighestSlot = 0;
  if (m_pTable == nullptr) return;
  for (DWORD slot = 1; slot < kEntityTableSize - 1; ++slot) {
    SEntity& e = m_pTable[slot];
    e.ChainLink = {nullptr, nullptr, &e};
    e.ThinkLink = {nullptr, nullptr, &e};
    m_pOwnerLinks[slot] = {nullptr, nullptr, &e};
    e.bInThinkChain = 0;
    m_FreeChain.AddTail(&e.ChainLink);
    e.Id = EntityId();
    for (int data : {ED_MOVE, ED_ATTACK, ED_BUILD, ED_ONBUILD, ED_ENTITYAI, ED_GARRISON, ED_ONGARRISON, ED_PRODUCE,
                     ED_ONPRODUCE, ED_SELFDESTRUCT, ED_ONSHELTER, ED_SQUAREBASE, ED_WORLDMOVE, ED_SIGHT, ED_TRACK,
                     ED_HARVEST, ED_ONGATHER})
      e.apData[data] = nullptr;
  }
}

SEntity* CEntityManager::AllocSlot() {
  SEntityLink* link = m_FreeChain.pHead;
  if (link == nullptr) return nullptr;
  SEntity* e = link->pEntity;
  m_FreeChain.Remove(link);
  e->Id.uqId = ++m_dwUniqueCounter;
  e->Id.wId = static_cast<WORD>(e - m_pTable);
  m_ActiveChain.AddTail(link);
  if (e->Id.wId > m_dwHighestSlot) m_dwHighestSlot = e->Id.wId;
  return e;
}

SEntity* CEntityManager::NewEntity(BYTE createKind, SEntity* parent, WORD typeIndex, BYTE owner, void* area,
                                   CMap* map, float direction) {
  SEntity* e = AllocSlot();
  if (e == nullptr) return nullptr;
  e->pEntityArea = area;
  e->ucCreateKind = createKind;
  e->wTypeIndex = typeIndex;
  e->Dir = direction;
  e->Owner = owner;
  SetupEntity(e, parent, map);
  return e;
}

void CEntityManager::SetupEntity(SEntity* entity, SEntity* parent, CMap* map) {
  // The type-derived fields (class, hit points, mana, flags, controller data)
  // are filled from the owner's entity-type table once it exists; until then
  // the record keeps them zero.
  entity->cColorIndex = -1;
  entity->LastId = entity->Id;
  entity->afMotion[0] = entity->afMotion[1] = entity->afMotion[3] = entity->afMotion[4] = 0.0f;
  entity->pContainer = parent != nullptr ? parent->pContainer : nullptr;
  entity->ucQueryMarks = 0;
  const BYTE kind = static_cast<BYTE>(entity->Id.kind);
  const bool thinks = kind == 1 || kind == 2 || entity->apData[ED_ONGARRISON] != nullptr ||
                      entity->apData[ED_ONGATHER] != nullptr || entity->apData[ED_ONBUILD] != nullptr ||
                      entity->IsShelterWorld();
  if (thinks && entity->bInThinkChain == 0) {
    m_ThinkChain.AddTail(&entity->ThinkLink);
    if (entity->Owner < kEntityOwnerCount) m_aOwnerLists[entity->Owner].AddTail(&m_pOwnerLinks[entity->Id.wId]);
    entity->bInThinkChain = 1;
  }
}

void CEntityManager::ClearEntity(SEntity* entity) {
  if (entity->bInThinkChain != 0) {
    m_ThinkChain.Remove(&entity->ThinkLink);
    if (entity->Owner < kEntityOwnerCount) m_aOwnerLists[entity->Owner].Remove(&m_pOwnerLinks[entity->Id.wId]);
  }
  entity->Clear();
}

void CEntityManager::ReleaseEntitySlot(SEntity* entity) {
  const DWORD slot = entity->Id.wId;
  if (slot == m_dwHighestSlot) {
    DWORD lower = slot;
    while (lower > 0 && m_pTable[--lower].Id.wId == 0) {
    }
    m_dwHighestSlot = m_pTable[lower].Id.wId != 0 ? lower : 0;
  }
  m_ActiveChain.Remove(&entity->ChainLink);
  ClearEntity(entity);
  entity->Id = EntityId();
  m_FreeChain.AddTail(&entity->ChainLink);
}

SEntity* CEntityManager::FindByScenarioId(DWORD id) const {
  if (m_pTable == nullptr) return nullptr;
  for (DWORD slot = 1; slot <= m_dwHighestSlot; ++slot)
    if (m_pTable[slot].Id.uqId != 0 && m_pTable[slot].dwScenarioId == id) return &m_pTable[slot];
  return nullptr;
}

SEntity* CEntityManager::Lookup(const EntityId& id) const {
  if (m_pTable == nullptr || id.wId == 0 || id.wId >= kEntityTableSize || id.uqId == 0) return nullptr;
  SEntity* e = &m_pTable[id.wId];
  return e->Id.uqId == id.uqId ? e : nullptr;
}

SEntityIterator::SEntityIterator(void* worldPlace)
    : m_pFilter(worldPlace),
      m_pNext(g_pEntityManager != nullptr ? g_pEntityManager->GetThinkChain().pHead : nullptr) {}

SEntity* SEntityIterator::Next() {
  while (m_pNext != nullptr) {
    SEntity* e = m_pNext->pEntity;
    m_pNext = m_pNext->pNext;
    if ((m_pFilter == nullptr || e->pWorldPlace == m_pFilter) && e->DeadTime == 0) return e;
  }
  return nullptr;
}

SEntitySlotIterator::SEntitySlotIterator(void* worldPlace) : m_pFilter(worldPlace), m_dwSlot(2) {}

SEntity* SEntitySlotIterator::Next() {
  if (g_pEntityManager == nullptr || g_pEntityManager->GetTable() == nullptr) return nullptr;
  SEntity* table = g_pEntityManager->GetTable();
  while (m_dwSlot <= g_pEntityManager->GetHighestSlot()) {
    SEntity* e = &table[m_dwSlot++];
    if (e->Id.uqId != 0 && e->Id.wId == m_dwSlot - 1 && (m_pFilter == nullptr || e->pWorldPlace == m_pFilter))
      return e;
  }
  return nullptr;
}
