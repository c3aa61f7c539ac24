// A chain of entity ids kept inside entities and the entity manager. It may
// hold stale ids (of entities released since); each operation says whether
// it skips or drops them.
#pragma once

#include "core/containers/XxxLinkChain.h"
#include "world/math/WorldIds.h"

struct SEntity;
class CWorldStream;

class CEntityListNode : public CXxxLinkItem {
 public:
  explicit CEntityListNode(const EntityId& id) : m_Id(id) {}
  EntityId m_Id;
};

class CEntityList {
 public:
  explicit CEntityList(const char* name = nullptr);
  CEntityList(const CEntityList&) = delete;
  CEntityList& operator=(const CEntityList&) = delete;
  ~CEntityList() { Clear(); }

  void Clear();
  void AddId(const EntityId& id);
  void AddEntity(const SEntity* entity);
  // Appends the entity's id when no node holds it, then drops stale nodes.
  void AddUnique(const SEntity* entity);
  // Deletes the first node holding the id (slot and unique number).
  void RemoveId(const EntityId& id);
  void RemoveEntity(const SEntity* entity);
  bool Contains(const SEntity* entity) const;
  // Nodes, stale ones included.
  int GetCount() const { return m_Chain.GetCount(); }
  void RemoveStale();
  void RemoveDead();
  // The entity of a valid node nearest to (farthest from) the point in x
  // and y; with take, its node is deleted. Null when there is none.
  SEntity* FindNearest(float x, float y, bool take);
  SEntity* FindFarthest(float x, float y, bool take);
  // Writes the count of valid ids and those ids (stale ones are left out);
  // reading appends every read and remapped id. A count that the bytes left
  // cannot hold throws CXxxException 0x80048005 before anything is added.
  void Serialize(CWorldStream& stream);
  // Empties this list and takes the other's ids in order, up to its first
  // id that is not valid.
  void CopyFrom(const CEntityList& other);

  CEntityListNode* GetHead() const { return static_cast<CEntityListNode*>(m_Chain.GetHead()); }
  static CEntityListNode* NextOf(const CEntityListNode* node) { return static_cast<CEntityListNode*>(node->next); }

 private:
  SEntity* FindExtreme(float x, float y, bool take, bool farthest);

  CXxxLinkChain m_Chain;
  DWORD m_dwExtra = 0;
};
