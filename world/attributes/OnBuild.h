// The OnBuild controller: the building sites. Every entity whose type has an
// OnBuild shell carries an OnBuild part with its build progress in percent
// (100 = built), its flags and its reservation of the ground around it
// (SiteMarks.h). This is the part's record with its save; the building work
// itself joins with the Build controller.
#pragma once

#include <map>
#include <vector>

#include "world/attributes/AttributeControl.h"
#include "world/attributes/AttributeTarget.h"
#include "world/attributes/SiteMarks.h"
#include "world/entities/EntityList.h"

class CWorldAttribute;
struct OnBuildShell;

// Flag bits of an OnBuild part.
inline constexpr BYTE kOnBuildSelfBuilding = 0x01;
inline constexpr BYTE kOnBuildMade = 0x04;
inline constexpr BYTE kOnBuildWorked = 0x08;
inline constexpr BYTE kOnBuildCompleted = 0x10;
inline constexpr float kOnBuildComplete = 100.0f;

class OnBuildPart : public CAttributePart {
 public:
  // The shell's flag byte with kOnBuildMade; progress 0; stage -1.
  OnBuildPart(SEntity* entity, AttributeControl* controller, const OnBuildShell* shell, CSiteMarks& marks);

  // The part record, then the site's own fields (the repair rate sum, the
  // first counter, the clearing flag and the seen mask are not saved).
  void SerializePart(CWorldStream& stream) override;

  DWORD StartFrame = 0;
  BYTE Flags = 0;
  float Progress = 0.0f;
  BYTE Active = 0;
  DWORD LastWorkFrame = 0;
  CEntityList Waiters{"BuildWaiter"};
  float BuildRateSum = 0.0f;
  float RepairRateSum = 0.0f;
  DWORD Clearing = 0;
  float HpBonus = 0.0f;
  DWORD ShellValues[2] = {0, 0};
  DWORD BonusKind = 0;
  float BonusValue = 0.0f;
  DWORD StageFrame = 0;
  DWORD StageStep = 0;
  LONG Stage = -1;
  LONG WorkerCount = 0;
  LONG Counters[2] = {0, 0};
  BYTE OwnType = 0;
  EntityId Partner;
  DWORD SeenMask = 0;
  // Released when the part goes.
  SiteRecord Site;
};

class CAOnBuild : public AttributeControl, private ISiteGround {
 public:
  explicit CAOnBuild(AttributeContainer* container);
  ~CAOnBuild() override;
  void MakeCurrent() override;
  void ContainerHook() override {}
  const char* GetStateName(BYTE) const override { return "CAOnBuild::NoActionStates!"; }
  // An OnBuild part for types with an OnBuild shell.
  void CreateEntityData(SEntity* entity, const SEntityType* type) override;
  void ReleaseEntityData(SEntity* entity) override;
  void* GetEntityData(const SEntity* entity) const override;
  CAttributePart* GetPart(const SEntity* entity) const override;

  OnBuildPart* GetOnBuildPart(const SEntity* entity) const { return static_cast<OnBuildPart*>(GetPart(entity)); }
  // Progress >= 100; true without a part.
  bool IsBuilt(const SEntity* entity) const;
  float GetProgress(const SEntity* entity) const;
  // A site whose building has not begun: a part with progress 0, and OnMap
  // data whose footprint is not in the map grid (no placed cell).
  bool IsSiteNotStarted(const SEntity* entity) const;

  CSiteMarks& GetSiteMarks() { return m_SiteMarks; }
  // The players' reservation bits of a cell of a world (0 outside it or
  // before any site marked it).
  DWORD GetSiteMask(const CWorldAttribute* world, LONG x, LONG y) const;

 private:
  BYTE GetOwner(const SEntity* site) override;
  bool HasOnBuildData(const SEntity* site) override;
  bool HasOnWorldData(const SEntity* site) override;
  float GetRadius(const SEntity* site) override;
  void WalkMasks(const SEntity* site, int r, const std::function<void(DWORD& mask)>& visit) override;

  CSiteMarks m_SiteMarks{*this};
  // One mask per cell of each world a site has marked, made on first use
  // (looked up only, never walked).
  std::map<const CWorldAttribute*, std::vector<DWORD>> m_Masks;
};
extern CAOnBuild* g_pCAOnBuild;
