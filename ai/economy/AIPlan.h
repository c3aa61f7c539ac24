// The plans of a computer player: think nodes that carry one economic goal
// to its end and then delete themselves. The building plan raises one
// building: it waits until the player can pay, checks the site, sends the
// best builders with build orders it owns, hands the placed building to a
// base, watches time-outs and lost builders, and ends complete or failed.
#pragma once

#include <vector>

#include "ai/AIOrder.h"
#include "ai/entities/AIEntityIdHeap.h"
#include "ai/objects/AIThink.h"
#include "world/math/WorldIds.h"

class CAIE_Builder;
struct SAIEntity;
struct SEntityType;

// The plan kinds of the think word the plans use.
inline constexpr WORD kAIPlanBuild = 1;
inline constexpr WORD kAIPlanProduce = 2;
// The place flags of a build order whose command placed a new site.
inline constexpr BYTE kAIBuildPlacedFlags = 0x11;

class CAIPlan : public CAIThink, public IAIOrderOwner {
 public:
  CAIPlan() = default;
  CAIPlan(const CAIPlan& other) = default;
  // The think part from the stream.
  CAIPlan(SAILoad, CXxxMemStream& stream) : CAIThink(kAILoad, stream) {}
  // The orders it gave forget it.
  ~CAIPlan() override;

  AI_DECLARE_CLASS(CAIPlan, "CAIPlan")
  bool IsCorrupt() const override { return false; }
  WORD GetPlanKind() const { return m_wReserved; }
  // The price the plan holds back from the free stock (four kinds); false
  // when it holds none. GetGoalValue answers 1 while it holds one.
  virtual bool GetReservedCost(float cost[4]) const { return false; }
  DWORD GetGoalValue() const override;
  void OnOrderDone(const CAIOrder& order) override {}

  // Reading: a kind word other than the class's throws 0x80048811.
  void CheckKind(WORD kind) const;

  static _VirtualStruct* Create(CXxxMemStream& stream);
};

// The candidates of a builder choice: ascending scores, ties kept in the
// order they came.
struct SAIBuilderCandidate {
  CAIE_Builder* pWorker = nullptr;
  float fScore = 0.0f;
};
inline constexpr DWORD kAIMaxBuildersPerThink = 12;
class CAIBuilderCandidates {
 public:
  explicit CAIBuilderCandidates(DWORD capacity)
      : m_dwCapacity(capacity < kAIMaxBuildersPerThink ? capacity : kAIMaxBuildersPerThink) {}
  // Before the first entry of a higher score (the last drops out when the
  // list is full); with no higher score, appended only while there is
  // room. Whether it was taken.
  bool Insert(CAIE_Builder* worker, float score);
  DWORD GetCount() const { return m_dwCount; }
  bool IsFull() const { return m_dwCount >= m_dwCapacity; }
  float GetLastScore() const { return m_dwCount != 0 ? m_aEntries[m_dwCount - 1].fScore : 0.0f; }
  const SAIBuilderCandidate& operator[](DWORD at) const { return m_aEntries[at]; }

 private:
  SAIBuilderCandidate m_aEntries[kAIMaxBuildersPerThink];
  DWORD m_dwCount = 0;
  DWORD m_dwCapacity;
};

// The rules of a builder choice: the building plan's (penalties by the
// surplus, same land, garrisoned workers taken) or the expansion's (fixed
// penalties, the land test when asked, garrisoned workers skipped).
struct SAIBuilderRules {
  bool bFixedPenalties = false;
  bool bLandTest = true;
  bool bSkipGarrisoned = false;
};
// The penalty of a worker that harvests the kind.
float AIBuilderPenalty(LONG harvestingKind, bool surplus, bool fixed);
// Chooses up to the list's room of the player's free builders that can
// build the type, nearest the site first.
void AIChooseBuilders(CAIPlayer* player, const SEntityType* type, const MapPos& site, const SAIBuilderRules& rules,
                      CAIBuilderCandidates& out);

class CAIPlan_Build : public CAIPlan {
 public:
  // Flags.
  static constexpr DWORD kFlagJoinBase = 0x1;
  static constexpr DWORD kFlagRegister = 0x2;
  static constexpr DWORD kFlagFetchWorkers = 0x4;
  // The time limits of the schedules' and the expansion's build steps.
  static constexpr DWORD kScheduleLimitLong = 240000;
  static constexpr DWORD kScheduleLimitShort = 120000;
  static constexpr DWORD kScheduleConstructionExtra = 220000;
  static constexpr DWORD kExpansionLimit = 480000;
  // The base of a placed building is looked for within this of the site.
  static constexpr float kBaseRange = 15.0f;

  CAIPlan_Build(CAIPlayer* player, BYTE attribute, BYTE placementMode, const MapPos& site, const SEntityType* type,
                CAIP* base, DWORD limitBefore, DWORD limitConstruction, DWORD lossLimitBefore, DWORD lossLimitAfter,
                DWORD flags, CAIP* owner);
  // See Serialize; bad fields throw as it says.
  CAIPlan_Build(SAILoad, CXxxMemStream& stream);
  CAIPlan_Build(const CAIPlan_Build&) = delete;
  // Releases the builders first.
  ~CAIPlan_Build() override;

  static const char* AIClassName() { return "CAIPlan_Build"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIPlan_Build)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  // The think part (saving), then the fields in their order: type,
  // building, the four references, site, reserved cost, attribute,
  // placement mode, flags, done, wanted builders, hiring, builders sent,
  // the four limits, start time and the two loss counts; after them the
  // building's stamp and the builders (a count and their entity ids). A
  // count past the bytes left throws 0x80048811.
  void SerializeState(CXxxMemStream& stream) override;

  void Think() override;
  bool GetReservedCost(float cost[4]) const override;
  const SEntityType* GetGoalType() const override { return m_pType; }
  // "(id) name, (slot x y) current/wanted /sent (before after)".
  int GetDebugText(char* buffer, int size) const override;
  // A build order of the plan ended: one that placed the building places
  // it for the plan; one that ended without a site lets its builder go.
  void OnOrderDone(const CAIOrder& order) override;

  // A builder of this plan was deleted.
  void OnBuilderLost();
  // The building stands: stored, given to a base, done.
  void OnBuildingPlaced(SAIEntity* building);
  DWORD GetCurrentBuilders() const;
  DWORD GetWantedBuilders();
  void SetWantedBuilders(WORD wanted) { m_wWanted = wanted; }
  LONG GetMissingBuilders();
  // Every own builder of the player whose plan is this one goes back free.
  void ReleaseBuilders();

  // The steps of the think's last step (the owners and tests drive them).
  void PlaceBuilding();
  void SendToBuilding(SAIEntity* building);

  bool HasBuilding() const { return m_hBuilding.GetRecord() != nullptr; }
  SAIEntity* GetBuilding() const { return m_hBuilding.Resolve(); }
  DWORD GetFlags() const { return m_dwFlags; }
  const float* GetCost() const { return m_afCost; }
  void SetHiring(bool on) { m_bHiring = on ? 1 : 0; }
  BYTE GetAttribute() const { return m_ucAttribute; }
  DWORD GetBuildersSent() const { return m_dwSent; }
  DWORD GetLostBefore() const { return m_dwLostBefore; }
  DWORD GetLostAfter() const { return m_dwLostAfter; }
  const std::vector<CAIEntityHandle>& GetBuilders() const { return m_Builders; }
  const MapPos& GetSite() const { return m_mpSite; }
  DWORD GetLimitBefore() const { return m_dwLimitBefore; }
  DWORD GetLimitConstruction() const { return m_dwLimitConstruction; }
  DWORD GetLossLimitBefore() const { return m_dwLossLimitBefore; }
  DWORD GetLossLimitAfter() const { return m_dwLossLimitAfter; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

 private:
  // The builder of a build order that ended without a site: released, and
  // counted as lost before placing.
  void OnOrderWithoutSite(const CAIOrder& order);
  void Complete();
  void Fail();
  bool IsTimedOut(SAIEntity* building) const;
  void SendBuilders(DWORD count, const MapPos& at, SEntity* building);
  CAIE_Builder* BuilderOf(const CAIEntityHandle& handle) const;

  DWORD m_dwStart = 0;
  DWORD m_dwLostBefore = 0;
  DWORD m_dwLostAfter = 0;
  DWORD m_dwLimitBefore = 0;
  DWORD m_dwLimitConstruction = 0;
  DWORD m_dwLossLimitBefore = 0;
  DWORD m_dwLossLimitAfter = 0;
  const SEntityType* m_pType = nullptr;
  CAIEntityHandle m_hBuilding;
  CXxxObjectHandle m_hBase;
  CXxxObjectHandle m_hFetcher;
  CXxxObjectHandle m_hOwner;
  CXxxObjectHandle m_hFourth;
  MapPos m_mpSite;
  float m_afCost[4] = {0, 0, 0, 0};
  BYTE m_ucAttribute = 0;
  BYTE m_ucPlacementMode = 0;
  DWORD m_dwFlags = 0;
  BYTE m_bDone = 0;
  WORD m_wWanted = 0;
  BYTE m_bHiring = 1;
  DWORD m_dwSent = 0;
  // The AI clock when the building was placed (its time stamp).
  DWORD m_dwPlacedAt = 0;
  std::vector<CAIEntityHandle> m_Builders;
};

// The handling of a building whose plan gave it up: it stays with its base.
void AIOnAbandonedBuilding(CAIPlayer* player, SAIEntity* building);
// The builder links the building plans answer (a lost builder counts).
void AIInstallPlanBuilderLinks();
