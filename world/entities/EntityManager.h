// The entity table: 16,000 records, the free, active and think chains, the
// per-owner lists of thinking entities, slot and unique-number handout.
#pragma once

#include "world/entities/Entity.h"

inline constexpr DWORD kEntityTableSize = 16000;
inline constexpr DWORD kEntityOwnerCount = 15;
inline constexpr BYTE kEntityOwnerNeutral = 12;

class CEntityManager {
 public:
  CEntityManager();
  CEntityManager(const CEntityManager&) = delete;
  CEntityManager& operator=(const CEntityManager&) = delete;
  ~CEntityManager();

  // Builds the table, puts slots 1 to 15,998 on the free chain and creates
  // the root entity in slot 1.
  int Init();
  void Release();
  void Reset();
  SEntity* AllocSlot();
  SEntity* NewEntity(BYTE createKind, SEntity* parent, WORD typeIndex, BYTE owner, void* area, CMap* map,
                     float direction);
  SEntity* NewEntityOf(SEntity* parent, WORD typeIndex, BYTE owner) {
    return NewEntity(1, parent, typeIndex, owner, nullptr, nullptr, 0.0f);
  }
  void SetupEntity(SEntity* entity, SEntity* parent, CMap* map);
  void ReleaseEntitySlot(SEntity* entity);
  void ClearEntity(SEntity* entity);
  SEntity* FindByScenarioId(DWORD id) const;

  // The record an id designates when its slot holds the same unique number,
  // whether alive or not; null otherwise.
  SEntity* Lookup(const EntityId& id) const;

  SEntity* GetTable() const { return m_pTable; }
  DWORD GetHighestSlot() const { return m_dwHighestSlot; }
  DWORD GetUniqueCounter() const { return m_dwUniqueCounter; }
  const SEntityChain& GetFreeChain() const { return m_FreeChain; }
  const SEntityChain& GetActiveChain() const { return m_ActiveChain; }
  const SEntityChain& GetThinkChain() const { return m_ThinkChain; }
  const SEntityChain& GetOwnerList(int owner) const { return m_aOwnerLists[owner]; }

 private:
  SEntity* m_pTable = nullptr;
  SEntityChain m_FreeChain;
  SEntityChain m_ActiveChain;
  SEntityChain m_ThinkChain;
  SEntityChain m_aOwnerLists[kEntityOwnerCount];
  SEntityLink* m_pOwnerLinks = nullptr;  // one owner-list link per record
  DWORD m_dwUniqueCounter = 0;
  DWORD m_dwHighestSlot = 0;
};

extern CEntityManager* g_pEntityManager;
extern SEntity* g_pEntityTable;
extern SEntity* g_aPlayerEntity[kEntityOwnerCount];

// Walks the think chain: the living entities of a world placement (any when
// null). The returned record may leave the chain before the next call.
class SEntityIterator {
 public:
  explicit SEntityIterator(void* worldPlace);
  SEntity* Next();

 private:
  void* m_pFilter;
  SEntityLink* m_pNext;
};

// Walks the slots from 2 up to the highest slot: every record in use of a
// world placement (any when null), dead ones included.
class SEntitySlotIterator {
 public:
  explicit SEntitySlotIterator(void* worldPlace);
  SEntity* Next();

 private:
  void* m_pFilter;
  DWORD m_dwSlot;
};
