// A computer player's record of one entity slot: one for each of the
// 16,000 slots of the entity table, in one array of the player, indexed by
// the slot. A free record is all zeros. The record owns the elements that
// the entity's roles give it; binding it to its entity and setting up its
// elements come with the element set-up, its queries with the entity
// views.
#pragma once

#include <type_traits>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIE;
class CAIP;
class CAIPlayer;
struct CAIOrder;
struct SEntity;
struct SAIEntity;
struct SWorld;

// A node of a record's extra data: taken from its player's pool of nodes
// and given back to it. The values belong to the tactics that add them.
struct SAIExtraNode {
  SAIExtraNode* pNext;
  SAIExtraNode* pPrev;
  DWORD dwKind;
  DWORD adwValues[3];
};

// A computer player's pool of extra data nodes: nodes given back are kept
// for the next taker; all of them go with the pool (one per player, so that
// one player's release never touches another's nodes).
class CAIExtraNodePool {
 public:
  CAIExtraNodePool() = default;
  CAIExtraNodePool(const CAIExtraNodePool&) = delete;
  CAIExtraNodePool& operator=(const CAIExtraNodePool&) = delete;
  ~CAIExtraNodePool();
  // A zeroed node; null when no memory can be had.
  SAIExtraNode* Take();
  void GiveBack(SAIExtraNode* node);
  DWORD GetFreeCount() const { return m_dwFree; }
  DWORD GetMadeCount() const { return m_dwMade; }

 private:
  SAIExtraNode* m_pFree = nullptr;
  DWORD m_dwFree = 0;
  DWORD m_dwMade = 0;
};

// The weak handle of a record: valid while the unique number still equals
// that of the bound entity.
struct SAIEntityHandle {
  SAIEntity* pRecord;
  DWORD dwUnique;
};

// The head of the chain of references that point at the entity (three
// words).
struct SAIEntityRefChain {
  void* pFirst;
  void* pLast;
  DWORD dwCount;
};

// The element kinds, in the order of the record's element pointers.
enum EAIEntityElement : int {
  eAIElementDropOff = 0,
  eAIElementHarvester,
  eAIElementResourceSource,
  eAIElementProducer,
  eAIElementBuilder,
  eAIElementConstruction,
  eAIElementMover,
  eAIElementShelter,
  eAIElementWorld,
  eAIElementWorldUnit,
  kAIEntityElementCount
};

struct SAIEntity {
  BYTE ucState;
  BYTE ucOwner;
  // Set while the element chain of a part that marks its elements holds
  // one of the record's elements.
  BYTE ucMarked;
  // Set while an air transport has taken the unit for its transporters.
  BYTE ucReserved;
  EntityId eid;
  SEntity* pEntity;
  SAIEntityHandle hSelf;
  CAIPlayer* pAIPlayer;
  CAIE* apElements[kAIEntityElementCount];
  SAIEntityRefChain References;
  // The player's chain of bound records, in binding order.
  SAIEntity* pBoundPrev;
  SAIEntity* pBoundNext;
  BYTE bBound;
  // The extra data nodes (from the player's pool) and the inbox of clones
  // of the events this record receives, oldest first.
  SAIExtraNode* pExtraFirst;
  SAIExtraNode* pExtraLast;
  DWORD dwExtraCount;
  CAIOrder* pInboxFirst;
  DWORD dwInboxCount;
  // The AI clock when the player sent the worker into a shelter; 0 while
  // it is not sent.
  DWORD dwShelterTime;

  // Every field zero.
  void InitRecord();
  // Nothing when the record has no entity; otherwise the record leaves the
  // chain of bound records, its extra nodes go back to the player's pool,
  // the clones in its inbox are freed, its elements are deleted in field
  // order (a missing one skipped) and every field becomes zero.
  void ReleaseRecord();
  bool HoldsEntity() const { return pEntity != nullptr; }

  // ---- Binding and the element set-up (ai/entities/AIEntity.cpp). Each
  // runs inside the AI's guard: an exception is counted, clears the AI's
  // healthy flag and goes on to the caller.
  // Nothing when the record holds that entity (slot and unique number);
  // otherwise the record lets its old entity go, takes the entity, its id,
  // owner and player, a self handle of its unique number and an empty
  // reference list, and joins the player's chain of bound records.
  void Bind(CAIPlayer* player, SEntity* entity);
  // The record leaves the chain of bound records with its elements.
  void Unbind();
  // Makes the elements the entity's roles need now and deletes those it no
  // longer needs (all of them for a dead entity); nothing for a record not
  // bound to a live entity.
  void SetUpElements();

  // ---- Extra data.
  // A node from the player's pool appended to the list; null without a
  // player or memory.
  SAIExtraNode* AddExtraNode();
  // Takes the node out of the list and gives it back (nothing for a node
  // of another record's list).
  void FreeExtraNode(SAIExtraNode* node);
  SAIExtraNode* FirstExtraNode() const { return pExtraFirst; }

  // ---- Identity.
  BYTE GetAIPlayerIndex() const;
  // The entity's owner is the player.
  bool IsOwn() const;
  // The record's entity still has the slot and unique number the record
  // remembers (false after the slot was given to a new entity).
  bool IsCurrent() const;
  // The record's entity has the slot and unique number of the id.
  bool Matches(const EntityId& id) const;
  bool IsHostileOwner() const;
  bool IsOwnedBySpecial13() const;

  // ---- Views through the elements: the army element (the mover's slot),
  // the membership element (the construction's slot), the job element (the
  // builder's slot) and the world view (the world element of the record of
  // the entity's world's map entity).
  CAIE* GetArmyElement() const { return apElements[eAIElementMover]; }
  CAIE* GetJobElement() const { return apElements[eAIElementBuilder]; }
  CAIP* GetUnitArmy() const;
  CAIE* GetArmyLink() const;
  CAIE* GetMembershipElement() const;
  CAIE* GetWorldView() const;
  SWorld* GetWorldData() const;

  // Whether the entity can be given a new job: no extra data, no busy
  // army, no job, alive, no harvest, build or attack target, not marked
  // garrisoned and inside no host.
  bool IsFree() const;
};
static_assert(std::is_trivially_copyable_v<SAIEntity>, "a block of zeros holds free records");
