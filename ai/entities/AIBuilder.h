// The builder element of a worker: whether it may build a type now, its
// current job, whether it is busy or idle, the construction site it works
// on and the AI object (a build plan) that assigned it.
#pragma once

#include "ai/entities/AIEntityIdHeap.h"
#include "ai/objects/AIE.h"
#include "core/objects/XxxObjectIdTable.h"

class CAIP;
struct SEntityType;

// What the builder tells the object that owns it and the site it works on:
// the build plans and construction elements answer these when they come
// (until then nothing happens).
struct SAIBuilderLinks {
  // The site's construction element counts one builder more or less.
  void (*pfnChangeSiteBuilders)(SAIEntity& site, LONG change) = nullptr;
  // The owner lost a builder (it counts the loss); its busy flag is cleared
  // first when clearBusy.
  void (*pfnOwnerLostBuilder)(CAIP& owner, bool clearBusy) = nullptr;
  // The owner's abort flag.
  bool (*pfnOwnerAborted)(const CAIP& owner) = nullptr;
  // The worker goes back to the player's pool of idle workers.
  void (*pfnGiveBackWorker)(CAIPlayer& player, SAIEntity& worker) = nullptr;
};
// Null puts the links back that answer nothing but the give-back (the
// player's ReturnToIdlePool).
void AISetBuilderLinks(const SAIBuilderLinks* links);

class CAIE_Builder : public CAIE {
 public:
  CAIE_Builder(SAIEntity* record, SEntity* entity);
  CAIE_Builder(const CAIE_Builder&) = delete;
  CAIE_Builder& operator=(const CAIE_Builder&) = delete;
  // With a valid owner: its busy flag is cleared when the record is no
  // longer bound or the owner aborted, and it is told it lost a builder;
  // then the site link is cleared.
  ~CAIE_Builder() override;

  static const char* AIClassName() { return "CAIE_Builder"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIE_Builder)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }

  // False while blocked; else whether the worker's build data list the
  // type.
  bool CanBuild(const SEntityType* type) const;
  // CanBuild, and the requirement chain of the type's build data holds for
  // the worker (evaluated in mode 2; a type without a chain passes).
  bool CanStartBuild(const SEntityType* type) const;
  // The worker's current build job (its build target), or null.
  SEntity* GetCurrentJob() const;
  // A current job, or a build assignment waiting in the record's list.
  bool IsBusy() const;
  // Not busy, not blocked and the record's state byte 0.
  bool IsIdle() const;
  bool HasValidJob() const override { return GetCurrentJob() != nullptr; }
  bool IsBuildLocked() const override { return m_bBlocked != 0; }

  // The site link, raising the site's builder count; ClearSite lowers it
  // again while the link is valid.
  void SetSite(SAIEntity* site);
  void ClearSite();
  // While the owner lives: the current job's site becomes the site (none
  // without a job).
  void SyncSite();
  void SetOwner(const CAIP* owner);
  void ClearOwner() { m_hOwner = CXxxObjectHandle(); }
  CAIP* GetOwner() const;
  // Clears both links; with giveBack the worker returns to the idle pool.
  // (The object's own Release, which deletes it, stays as it is.)
  using CAIE::Release;
  void Release(bool giveBack);

  void SetBlocked(bool on) { m_bBlocked = on ? 1 : 0; }
  bool IsBlocked() const { return m_bBlocked != 0; }
  const CAIEntityHandle& GetSite() const { return m_hSite; }
  const CXxxObjectHandle& GetOwnerHandle() const { return m_hOwner; }
  DWORD GetSpare() const { return m_dwSpare; }
  // The blocked flag (a byte, 0 or 1), the site as its entity id and the
  // owner as its id: what the set-up, which makes the element again on
  // loading, cannot know. Reading into no builder (null) drops the values.
  // A blocked byte above 1 throws 0x80048811.
  static void SerializeLinks(CXxxMemStream& stream, CAIE_Builder* builder);

 private:
  BYTE m_bBlocked = 0;
  CAIEntityHandle m_hSite;
  CXxxObjectHandle m_hOwner;
  DWORD m_dwSpare = 0;
};

// The factory of the set-up.
CAIE* AICreateBuilderElement(CAIPlayer& player, SAIEntity& record, SEntity* entity);
