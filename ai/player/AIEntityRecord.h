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
class CAIPlayer;
struct SEntity;
struct SAIEntity;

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
  BYTE aucSpare[2];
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

  // Every field zero.
  void InitRecord();
  // Nothing when the record has no entity; otherwise the record leaves the
  // chain of bound records, its elements are deleted in field order (a
  // missing one skipped) and every field becomes zero.
  void ReleaseRecord();
  bool HoldsEntity() const { return pEntity != nullptr; }
};
static_assert(std::is_trivially_copyable_v<SAIEntity>, "a block of zeros holds free records");
