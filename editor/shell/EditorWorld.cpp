#include "editor/shell/EditorWorld.h"

#include <cmath>
#include <ctime>
#include <new>

#include "editor/data/EditorEntityTypes.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/server/SyncRand.h"
#include "platform/win32/Win32Time.h"

CEditorWorldHolder* g_pCurrentWorldHolder = nullptr;
CEditorWorld* g_pEditorWorld = nullptr;

namespace {

int g_iEditorHolderCount = 0;

SEntity* AllocEditorTableDefault(size_t count) { return new (std::nothrow) SEntity[count]; }
PFN_EditorTableAlloc g_pfnEditorTableAlloc = &AllocEditorTableDefault;

}  // namespace

void SetEditorTableAllocator(PFN_EditorTableAlloc alloc) {
  g_pfnEditorTableAlloc = alloc != nullptr ? alloc : &AllocEditorTableDefault;
}

float NormalizeEditorFacing(float facing) {
  // Facings far below -3780 would leave a negative remainder and the range.
  float turned = std::fmod(facing + 3780.0f, 360.0f);
  if (turned < 0.0f) turned += 360.0f;
  return turned - 180.0f;
}

CEditorWorld::~CEditorWorld() { Release(); }

int CEditorWorld::Init(bool seedRandom) {
  Release();
  if (seedRandom) XxxSrand(static_cast<DWORD>(std::time(nullptr)));
  m_pTable = g_pfnEditorTableAlloc(kEntityTableSize);
  if (m_pTable == nullptr) return kEditorWorldOutOfMemory;
  m_Nodes.assign(kEntityTableSize, SSlotNode{});
  InitEditorPlayerTypeTables();
  Reset();
  if (CreateEntity(nullptr, kEditorWorldEntityType, kEditorNeutralOwner, 0, 0.0f) == nullptr) {
    Release();
    return kEditorWorldOutOfMemory;
  }
  return 0;
}

void CEditorWorld::Release() {
  if (m_pTable == nullptr) return;
  if (g_pEditorWorld == this) {
    g_pEditorWorld = nullptr;
    if (g_pEntityTable == m_pTable) g_pEntityTable = nullptr;
  }
  delete[] m_pTable;
  m_pTable = nullptr;
  m_Nodes.clear();
  m_FreeList = CXxxSimpleList();
  m_UsedList = CXxxSimpleList();
  m_Pending = SEditorPendingId();
  m_dwHighestSlot = 0;
  m_dwUniqueCounter = 0;
}

void CEditorWorld::Reset() {
  if (m_pTable == nullptr) return;
  m_FreeList = CXxxSimpleList();
  m_UsedList = CXxxSimpleList();
  for (DWORD slot = 0; slot < kEntityTableSize; ++slot) {
    m_pTable[slot].Clear();
    m_Nodes[slot] = SSlotNode{{nullptr, nullptr}, static_cast<WORD>(slot), false};
  }
  for (DWORD slot = kEditorFirstSlot; slot <= kEditorLastSlot; ++slot) m_FreeList.AddTail(&m_Nodes[slot]);
  m_Pending = SEditorPendingId();
  m_dwHighestSlot = 0;
  m_dwUniqueCounter = 0;
}

void CEditorWorld::TakeSlot(SSlotNode& node) {
  m_FreeList.Remove(&node);
  m_UsedList.AddTail(&node);
  node.used = true;
  if (node.slot > m_dwHighestSlot) m_dwHighestSlot = node.slot;
}

SEntity* CEditorWorld::AllocEntity() {
  if (m_pTable == nullptr) return nullptr;
  SSlotNode* node = nullptr;
  EntityId id;
  if (m_Pending.uqId != 0) {
    const SEditorPendingId pending = m_Pending;
    m_Pending = SEditorPendingId();
    if (pending.slot < kEditorFirstSlot || pending.slot > kEditorLastSlot) return nullptr;
    node = &m_Nodes[pending.slot];
    if (node->used) return nullptr;
    id.kind = static_cast<signed char>(pending.kind);
    id.wId = pending.slot;
    id.uqId = pending.uqId;
  } else {
    if (m_FreeList.head == nullptr) return nullptr;
    node = reinterpret_cast<SSlotNode*>(m_FreeList.head);
    id.wId = node->slot;
    id.uqId = ++m_dwUniqueCounter;
  }
  TakeSlot(*node);
  SEntity* entity = &m_pTable[node->slot];
  entity->Id = id;
  return entity;
}

SEntity* CEditorWorld::CreateEntity(SEntity* parent, WORD typeIndex, BYTE owner, BYTE variant, float facing) {
  (void)parent;
  (void)variant;
  if (m_pTable == nullptr) return nullptr;
  SEntityType* type = GetEditorPlayerEntityType(owner, typeIndex);
  if (type == nullptr) return nullptr;
  SEntity* entity = AllocEntity();
  if (entity == nullptr) return nullptr;
  entity->Owner = owner;
  entity->wTypeIndex = typeIndex;
  entity->pType = type;
  entity->Id.kind = static_cast<signed char>(type->cType);
  entity->Dir = NormalizeEditorFacing(facing);
  entity->fHp = type->fP.Hp;
  entity->fMaxHp = type->fP.MaxHp;
  entity->fMana = type->fP.Mana;
  entity->fMaxMana = type->fP.MaxMana;
  entity->cColorIndex = -1;
  entity->ucLayer = type->cTerrainIndex == 1 ? kEditorAirLayer : 0;
  entity->BoreTime = GetTickCount();
  entity->strName = type->szName;
  return entity;
}

bool CEditorWorld::IsInUse(const SEntity* entity) const {
  if (m_pTable == nullptr || entity < m_pTable || entity >= m_pTable + kEntityTableSize) return false;
  return m_Nodes[static_cast<size_t>(entity - m_pTable)].used;
}

void CEditorWorld::RemoveEntity(SEntity* entity) {
  if (!IsInUse(entity)) return;
  const WORD slot = static_cast<WORD>(entity - m_pTable);
  SSlotNode& node = m_Nodes[slot];
  if (slot == m_dwHighestSlot) {
    DWORD lower = slot;
    while (lower > 0 && !m_Nodes[--lower].used) {
    }
    m_dwHighestSlot = m_Nodes[lower].used ? lower : 0;
  }
  m_UsedList.Remove(&node);
  node.used = false;
  entity->Clear();
  m_FreeList.AddTail(&node);
}

SEntity* CEditorWorld::GetAt(DWORD slot) const {
  if (m_pTable == nullptr || slot >= kEntityTableSize || !m_Nodes[slot].used) return nullptr;
  return &m_pTable[slot];
}

SEntity* CEditorWorld::FindById(DWORD uqId) const {
  if (m_pTable == nullptr || uqId == 0) return nullptr;
  for (DWORD slot = 0; slot <= m_dwHighestSlot; ++slot)
    if (m_Nodes[slot].used && m_pTable[slot].Id.uqId == uqId) return &m_pTable[slot];
  return nullptr;
}

SEntity* CEditorWorld::FindByKey(DWORD key) const {
  if (m_pTable == nullptr || key == 0) return nullptr;
  for (DWORD slot = 0; slot <= m_dwHighestSlot; ++slot)
    if (m_Nodes[slot].used && m_pTable[slot].dwScenarioId == key) return &m_pTable[slot];
  return nullptr;
}

CEditorWorldHolder::CEditorWorldHolder() { ++g_iEditorHolderCount; }

CEditorWorldHolder::~CEditorWorldHolder() {
  Release();
  --g_iEditorHolderCount;
}

int CEditorWorldHolder::Create(bool seedRandom) {
  Release();
  m_pWorld = new (std::nothrow) CEditorWorld();
  if (m_pWorld == nullptr) return kEditorWorldOutOfMemory;
  MakeCurrent();
  const int result = m_pWorld->Init(seedRandom);
  if (result != 0) {
    Release();
    return result;
  }
  MakeCurrent();
  return 0;
}

void CEditorWorldHolder::MakeCurrent() {
  g_pCurrentWorldHolder = this;
  g_pEditorWorld = m_pWorld;
  g_pEntityTable = m_pWorld != nullptr ? m_pWorld->GetTable() : nullptr;
}

void CEditorWorldHolder::Release() {
  if (m_pWorld != nullptr) {
    m_pWorld->Release();
    delete m_pWorld;
    m_pWorld = nullptr;
  }
  if (g_pCurrentWorldHolder == this) {
    g_pCurrentWorldHolder = nullptr;
    g_pEditorWorld = nullptr;
    g_pEntityTable = nullptr;
  }
}

int GetEditorWorldHolderCount() { return g_iEditorHolderCount; }

SEntity* CEditorSlotIterator::Next() {
  if (g_pEditorWorld == nullptr || g_pEditorWorld->GetTable() == nullptr) return nullptr;
  SEntity* table = g_pEditorWorld->GetTable();
  while (m_dwSlot <= g_pEditorWorld->GetHighestSlot()) {
    const DWORD slot = m_dwSlot++;
    SEntity* e = &table[slot];
    if (e->Id.uqId == 0 || e->Id.wId >= kEntityTableSize) continue;
    if (table[e->Id.wId].Id.uqId != e->Id.uqId || e->Id.wId != slot) continue;
    if (m_pFilter == nullptr || e->pWorldPlace == m_pFilter) return e;
  }
  return nullptr;
}
