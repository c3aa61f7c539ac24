// Binding a computer player's entity record to its entity and giving it the
// elements of the entity's roles; the references that point at a record;
// the snapshot of a chain of AI objects that a walk may shrink.
#pragma once

#include <type_traits>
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
class CXxxMemStream;
struct SEntity;

// ---- References that point at a record (army memberships, build
// assignments, idle-worker entries, queued unit orders): the common head
// and the kinds' own fields. Every reference lives in its player's memory.
inline constexpr BYTE kAIRefBuildAssignment = 3;
inline constexpr BYTE kAIRefIdleWorker = 8;
inline constexpr BYTE kAIRefUnitOrder = 13;

struct SAIBuildAssignment;
struct SAIUnitOrderRef;

// Where a build assignment builds: the site's position and the building's
// two placement words.
struct SAIBuildSite {
  MapPos mpPos;
  WORD awPlacement[2];
};

struct SAIEntityRef {
  SAIEntityRef* pNext;
  SAIEntityRef* pPrev;
  BYTE ucKind;
  DWORD dwTime;
  CAIPlayer* pAIPlayer;
  CAIEntityHandle hRecord;
  // An object the reference owns (deleted at its release) and the number
  // its registration gave it (0 before).
  CAIP* pAttached;
  DWORD dwNumber;

  // A build assignment of the worker for the plan (kind 3), registered:
  // copies go to the worker's reference list and (through the plan links)
  // to the plan's, and the plan owns the worker's builder. The first of
  // the packed words is the low half. Null without a player or a worker.
  static SAIBuildAssignment* CreateBuildAssignment(CAIPlayer* player, SAIEntity* worker, const SAIBuildSite& order,
                                                   CAIP* plan, DWORD planEntry, DWORD packedWords, DWORD value);
  // A queued unit order of the unit (kind 13) at the target with its two
  // values and flag, registered: it joins the unit's reference list.
  static SAIUnitOrderRef* CreateUnitOrder(CAIPlayer* player, SAIEntity* unit, const Complexid& target, DWORD value1,
                                          DWORD value2, BYTE flag);
  // A reference of any other kind for the record (an idle-worker entry),
  // registered into the record's list.
  static SAIEntityRef* Create(CAIPlayer* player, SAIEntity* record, BYTE kind);
  // Gives the reference its number; a build assignment sends its copies
  // and hands its worker's builder to the plan, any other kind joins its
  // record's list.
  void Register();
  // A copy of the whole record of its kind in the player's memory (not in
  // any list); null for a kind of unknown size.
  SAIEntityRef* Clone() const;
  // The end of a build assignment: its copy leaves the worker's list while
  // the worker's handle is valid; the plan hears that it ended and its copy
  // leaves the plan's list; the attached object is deleted.
  void ReleaseBuildAssignment();
  // The bytes of a record of the kind.
  static DWORD SizeOfKind(BYTE kind);
};

struct SAIBuildAssignment : SAIEntityRef {
  SAIBuildSite Order;
  CAIP* pPlan;
  DWORD dwPlanEntry;
  WORD wValueLow;
  WORD wValueHigh;
  DWORD dwValue;
};

struct SAIUnitOrderRef : SAIEntityRef {
  Complexid Target;
  DWORD dwValue1;
  DWORD dwValue2;
  BYTE ucFlag;
};

static_assert(std::is_trivially_copyable_v<SAIBuildAssignment> && std::is_trivially_copyable_v<SAIUnitOrderRef>,
              "a reference is copied as its bytes");

// Takes the reference out of its record's list (when it is there), deletes
// its attached object and gives it back to the player's memory; a build
// assignment is ended first. Nothing for null.
void AIFreeReference(SAIEntityRef* ref);

// The record's state that its set-up does not make again, saved with the
// bound records: the shelter time (u32), then the count (u32) of the
// references of its list that are not made again from elsewhere (build
// assignments and idle-worker entries; a queued unit order comes back with
// its event) and each: u8 kind (3 or 8), u32 creation time, u32 number;
// a build assignment adds the site (its world form), its two placement
// words (u16 each), the plan as its object id (0 none), u32 plan entry, the
// two packed words (u16 each) and u32 value. Reading: a kind of another
// sort, a number 0 or above the player's last, or a count past the bytes
// left throws 0x80048811.
void AISerializeRecordState(CXxxMemStream& stream, CAIPlayer& player, SAIEntity& record);

// What a build assignment tells its plan (the build plans answer these when
// they come; until then a plan keeps no copy and hears nothing).
struct SAIPlanLinks {
  // The plan's list takes the copy (it owns it from then on).
  void (*pfnAddReference)(CAIP& plan, SAIEntityRef* copy) = nullptr;
  // The copy of that number leaves the plan's list (and is freed).
  void (*pfnRemoveReference)(CAIP& plan, DWORD number) = nullptr;
  // The assignment ends.
  void (*pfnAssignmentEnded)(CAIP& plan, const SAIBuildAssignment& assignment) = nullptr;
};
// Null puts the empty links back.
void AISetPlanLinks(const SAIPlanLinks* links);

// Appends the reference to the record's list (the list does not own it).
void AIAddReference(SAIEntity& record, SAIEntityRef* ref);
// Takes it out again; nothing for a reference of another list.
void AIRemoveReference(SAIEntity& record, SAIEntityRef* ref);
bool AIHasReferenceOfKind(const SAIEntity& record, BYTE kind);
// The first reference of the record's list of that kind; null.
SAIEntityRef* AIFindReferenceOfKind(const SAIEntity& record, BYTE kind);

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

// What the set-up hands to the player's parts: the map part queues the
// record's footprint for land labelling when a source changed, and at the
// record step that sets up a new or changed live entity; the power
// part tracks a fighting unit's world-unit element (the part keeps each
// element once). Empty until the game installs its own.
struct SAISetUpLinks {
  void (*pfnQueueFootprint)(CAIPlayer& player, SAIEntity& record) = nullptr;
  void (*pfnTrackPower)(CAIPlayer& player, CAIE& worldUnit) = nullptr;
};
// Null puts the empty links back.
void AISetSetUpLinks(const SAISetUpLinks* links);
// The game's links: the map part queues footprints, the power part tracks.
void AIInstallSetUpLinks();
// Links other than the empty ones are installed (the game's or a test's).
bool AISetUpLinksInstalled();

// The set-up's reading of an entity: it carries the per-entity data of the
// controller (EEntityData), its dead time is set.
bool AIHasData(const SEntity* entity, int data);
bool AIIsDeadEntity(const SEntity* entity);
// The set-up of the entity as it stands (a loaded game's, say) gives its
// record an element of the kind: a living entity the set-up does not leave
// alone, whose data ask for that kind.
bool AISetUpGivesElement(const SEntity* entity, EAIEntityElement kind);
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
