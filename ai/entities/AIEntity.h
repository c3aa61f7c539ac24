// Binding a computer player's entity record to its entity and giving it the
// elements of the entity's roles; the references that point at a record;
// the snapshot of a chain of AI objects that a walk may shrink.
#pragma once

#include <vector>

#include "ai/entities/AIEntityIdHeap.h"
#include "ai/player/AIEntityRecord.h"
#include "core/objects/XxxObjectIdTable.h"
#include "platform/win32/Win32Types.h"

class CAIE;
class CAIPlayer;
class CAIMassObject;
class _VElement;
class _VElementChain;
struct SEntity;

// ---- References that point at a record (army memberships, build
// assignments, idle-worker entries): the common head; the kinds' own
// fields come with the plans and armies that make them.
inline constexpr BYTE kAIRefBuildAssignment = 3;
inline constexpr BYTE kAIRefIdleWorker = 8;
inline constexpr BYTE kAIRefUnitOrder = 13;

struct SAIEntityRef {
  SAIEntityRef* pNext;
  SAIEntityRef* pPrev;
  BYTE ucKind;
  DWORD dwTime;
  CAIPlayer* pAIPlayer;
  CAIEntityHandle hRecord;
};

// Appends the reference to the record's list (the list does not own it).
void AIAddReference(SAIEntity& record, SAIEntityRef* ref);
// Takes it out again; nothing for a reference of another list.
void AIRemoveReference(SAIEntity& record, SAIEntityRef* ref);
bool AIHasReferenceOfKind(const SAIEntity& record, BYTE kind);

// ---- The elements of the set-up. A factory makes the element of its kind
// for the record and entity, or answers null (its kind has not come yet,
// or no memory): the slot then stays empty and the next set-up tries
// again. The builder's is installed; the others answer null until their
// elements come.
using PFN_AIELEMENTFACTORY = CAIE* (*)(CAIPlayer& player, SAIEntity& record, SEntity* entity);
void AISetElementFactory(EAIEntityElement kind, PFN_AIELEMENTFACTORY factory);
PFN_AIELEMENTFACTORY AIGetElementFactory(EAIEntityElement kind);
// Every factory back to the installed ones.
void AIResetElementFactories();

// The set-up's reading of an entity: it carries the per-entity data of the
// controller (EEntityData), its dead time is set.
bool AIHasData(const SEntity* entity, int data);
bool AIIsDeadEntity(const SEntity* entity);
// Finished (no OnBuild data, or built) and its flag word's drop-off bit set.
bool AIIsFinishedDropOff(const SEntity* entity);

// The record steps of the computer players: a new or changed entity is
// bound and set up, an update sets it up again.
void AIInstallRecordSteps();

// ---- The snapshot of a chain of AI objects: the handle and node of every
// object in chain order, so that a walk that deletes objects of the chain
// passes the deleted ones over. It grows with the chain.
class SAIHandleSnapshot {
 public:
  // Every node's object (the node itself, an AI object) in chain order.
  void Take(const _VElementChain& chain);
  // The next object whose handle still designates it, with its node when
  // asked; null when the entries are used up.
  CAIMassObject* NextAlive(_VElement** node = nullptr);
  DWORD GetCount() const { return static_cast<DWORD>(m_Entries.size()); }

 private:
  struct SEntry {
    CXxxObjectHandle hObject;
    _VElement* pNode;
  };
  std::vector<SEntry> m_Entries;
  DWORD m_dwCursor = 0;
};

// The AI's healthy flag: cleared by a guarded record step that caught an
// exception; set again when a game's players are set up.
extern BYTE g_bAIHealthy;
