// The OnBuild controller: the building sites. Every entity whose type has an
// OnBuild shell carries an OnBuild part with its build progress in percent
// (100 = built), its flags and its reservation of the ground around it
// (SiteMarks.h). The controller advances the progress of worked sites,
// completes them with their bonus, makes room on new sites, records which
// players have seen each site and answers whether a building is finished.
#pragma once

#include <array>
#include <map>
#include <vector>

#include "world/attributes/control/AttributeControl.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/attributes/building/SiteMarks.h"
#include "world/entities/EntityList.h"

class CWorldAttribute;
struct OnBuildShell;

// Flag bits of an OnBuild part.
inline constexpr BYTE kOnBuildSelfBuilding = 0x01;
inline constexpr BYTE kOnBuildOccupied = 0x02;
inline constexpr BYTE kOnBuildMade = 0x04;
inline constexpr BYTE kOnBuildWorked = 0x08;
inline constexpr BYTE kOnBuildCompleted = 0x10;
inline constexpr BYTE kOnBuildFollowsHp = 0x20;
inline constexpr float kOnBuildComplete = 100.0f;
// The work of one frame in milliseconds.
inline constexpr float kOnBuildFrameMs = 33.333332f;
// The worker type whose sites build themselves once started.
inline constexpr DWORD kOnBuildOwnTypeId = 74;
// Race ids: anyone may build and repair sites of the first; the second
// neither repairs nor is repaired.
inline constexpr DWORD kOnBuildOpenRace = 2;
inline constexpr DWORD kOnBuildNoRepairRace = 213420755;
// The game server's messages of the sites.
inline constexpr BYTE kOnBuildMsgStarted = 14;
inline constexpr BYTE kOnBuildMsgCompleted = 15;
inline constexpr BYTE kOnBuildMsgStage = 35;
inline constexpr BYTE kOnBuildMsgBlocked = 38;
// The bonus a finished building gives its owner.
inline constexpr DWORD kOnBuildBonusKind = 1;
// Players whose sight the seen masks record, and the frames between updates.
inline constexpr int kOnBuildSeenPlayers = 12;
inline constexpr LONG kOnBuildSeenInterval = 30;
inline constexpr int kOnBuildPlayerCount = 15;
// ClearSite's answers.
enum EClearSite : int { eClearSiteSent = 0, eClearSiteFree = 1, eClearSiteBlocked = 2, eClearSiteNoRoom = 3 };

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

  const OnBuildShell* GetShell() const { return static_cast<const OnBuildShell*>(m_pShell); }
  // Leaves the owner's list of unstarted sites and releases its waiters.
  ~OnBuildPart() override;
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

  bool IsComplete(const SEntity* entity) const { return IsBuilt(entity); }
  float GetProgress01(const SEntity* entity) const { return GetProgress(entity) * 0.01f; }
  float GetBuildRateSum(const SEntity* entity) const;
  float GetRepairRateSum(const SEntity* entity) const;
  float GetProgressPerFrame(const SEntity* entity) const;
  bool CanBuild(const SEntity* site, const SEntity* worker) const;
  bool CanRepair(const SEntity* site, const SEntity* worker) const;
  // Built: a repair place below the shell's limit; else a build place.
  bool NeedsWorker(const SEntity* site, const SEntity* worker) const;
  bool GetShellBonus(const SEntity* entity, float* value) const;
  DWORD GetSeenMask(const SEntity* entity) const;
  LONG GetCounter(const SEntity* entity, int index) const;
  SEntity* GetPartner(const SEntity* entity) const;
  LONG GetWorkerCount(const SEntity* entity) const;
  // The build time of the type over the owner's build factor.
  float GetCostRatio(const SEntityType* type, BYTE owner) const;
  bool CanAfford(const SEntityType* type, BYTE player) const;

  void AddWorker(SEntity* site, const SEntity* worker);
  void RemoveWorker(SEntity* site, const SEntity* worker);
  void RaiseCounter(SEntity* site, int index);
  void LowerCounter(SEntity* site, int index);
  void AddWaiter(SEntity* site, const SEntity* unit);
  void RemoveWaiter(SEntity* site, const SEntity* unit);
  void ReleaseWaiters(SEntity* site);
  void ResetProgress(SEntity* site);
  void LinkPartners(SEntity* site, SEntity* other);
  void SyncProgressToHp(SEntity* site);
  void SetBonus(OnBuildPart* part, DWORD kind, float value);
  // The cancel step: refund of an unbuilt site that cancels itself (all of
  // the cost before the first work, 0.8 of it after), the partner killed.
  void Cancel(SEntity* site, BYTE kind, DWORD value, SEntity* other);
  void PaySite(SEntity* site, BYTE player);
  // Makes room on a new site (EClearSite).
  int ClearSite(SEntity* site, SEntity* builder);
  void SendBuilder(SEntity* builder, SEntity* site);
  // Every 30th frame: the players who see a site get their seen bit.
  void UpdateSeenMasks();
  // Adds the worker's share of elapsed milliseconds; true when the site
  // completed.
  bool AddProgress(SEntity* builder, SEntity* site, float elapsedMs);
  void StopSite(OnBuildPart* part);
  bool StepSelfBuild(SEntity* site);
  bool TryOccupySite(SEntity* site);
  void PushUnitsOff(SEntity* site);
  void Think() override;
  void SerializeEntityData(SEntity* entity, CWorldStream& stream) override;

  // The owner's global build factor (1 unless set) and map bonus sums.
  float GetBuildFactor(BYTE owner) const;
  void SetBuildFactor(BYTE owner, float factor);
  float GetOwnerBonus(BYTE owner, DWORD kind) const;
  CEntityList* GetUnstartedSites(BYTE owner);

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

  void AddOwnerBonus(BYTE owner, DWORD kind, float value);

  CSiteMarks m_SiteMarks{*this};
  std::array<CEntityList, kOnBuildPlayerCount> m_Unstarted;
  std::array<float, kOnBuildPlayerCount> m_afBuildFactors;
  std::array<std::map<DWORD, float>, kOnBuildPlayerCount> m_Bonus;
  // One mask per cell of each world a site has marked, made on first use
  // (looked up only, never walked).
  std::map<const CWorldAttribute*, std::vector<DWORD>> m_Masks;
};
extern CAOnBuild* g_pCAOnBuild;

// Adds to the hit points (through SetHp) when the amount is not 0.
void OnBuildAddHp(SEntity* entity, float amount);
// Adds to the maximum hit points, lowering the hit points to it.
void OnBuildAddMaxHp(SEntity* entity, float amount);
