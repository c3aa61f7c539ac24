// The skirmish expansion tactic of a computer player: a small state machine
// that decides whether to expand now, chooses a site, founds the base and
// reserves the cost of its main building, sends an escorted worker to build
// it, and hands a site on another land to the island expansion. Every
// decision writes its reason into a short log that the debug text shows.
#pragma once

#include <string>

#include "ai/objects/AIThink.h"
#include "world/math/WorldIds.h"

class CAIP_Army;
class CAIP_Base;
class CResourceRequest;

class CAITactics_SkirmishExpand1 : public CAITactics {
 public:
  static constexpr DWORD kInterval = 1000;
  enum EState : DWORD { kDeciding = 1, kChoosing = 2, kPreparing = 3, kConstructing = 4, kDropExpansion = 5 };

  // A new tactic of the player: in its think nodes, the random settings
  // drawn from the player's stream.
  explicit CAITactics_SkirmishExpand1(CAIPlayer* player);
  CAITactics_SkirmishExpand1(SAILoad, CXxxMemStream& stream);
  CAITactics_SkirmishExpand1(const CAITactics_SkirmishExpand1&) = delete;

  static const char* AIClassName() { return "CAITactics_SkirmishExpand1"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_SkirmishExpand1)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  // The tactic base, then the fields one by one (see docs/ai-formats.md).
  void SerializeState(CXxxMemStream& stream) override;

  void Think() override;
  int GetDebugText(char* buffer, int size) const override;

  bool DecideExpansion();
  bool ChooseExpansionSite();
  bool CreateExpansionBase();
  bool RunExpansionConstruction();
  bool CreateExpWorkerArmy();
  void AbortExpansion();

  // The pending delay becomes at least s seconds while the tactic is
  // active.
  void Wait(DWORD seconds);
  const SEntityType* ResolveBuildingType() const;
  CAIP_Base* GetBase() const;
  CResourceRequest* GetRequest() const;
  CAIP_Army* GetWorkerArmy() const;
  const std::string& GetReason() const { return m_strReason; }

  static _VirtualStruct* Create(CXxxMemStream& stream);

  static constexpr float kSiteFactor1 = 7.0f;
  static constexpr float kSiteFactor2 = 3.0f;
  static constexpr float kArrivedDistance = 5.0f;
  static constexpr float kSitePowerRadius = 15.0f;
  static constexpr DWORD kPlanLimitBefore = 480000;
  static constexpr DWORD kPlanConstructionBase = 120000;
  static constexpr DWORD kIdleLimitMs = 10000;
  static constexpr DWORD kReasonLimit = 64;

  // ---- Fields, in the order of the record.
  std::string m_strReason;
  DWORD m_dwTypeIndex = 0;
  DWORD m_dwTypeUniqueId = 0;
  BYTE m_ucTypeRace = 0;
  LONG m_lPlacementMode = 0;
  DWORD m_dwState = kDeciding;
  BYTE m_bDropExpansion = 0;
  BYTE m_bLowResource = 0;
  DWORD m_dwIdleHarvesters = 0;
  DWORD m_dwIdleSince = 0;
  DWORD m_dwDisabled = 0;
  float m_fEarlyStrength = -1.0f;
  float m_fLargeArmyStrength = 0.0f;
  float m_fSuperiorBase = 0.0f;
  float m_fMaxTimeToExpansion = 0.0f;
  BYTE m_bPaused = 0;
  float m_fEnemyValue = 0.0f;
  float m_fOwnValue = 0.0f;
  float m_fOwnStrength = 0.0f;
  float m_fPowerRatio = 0.0f;
  LONG m_alUnread[2] = {-1, -1};
  CXxxObjectHandle m_hBase;
  CXxxObjectHandle m_hRequest;
  MapPos m_mpSite;
  CXxxObjectHandle m_hWorkerArmy;
  DWORD m_dwSpare = 0;
  DWORD m_dwWorkersAssigned = 0;
  float m_fArmyDistance = 0.0f;
  float m_fSitePower = 0.0f;

 private:
  void SetReason(const char* reason) { m_strReason = reason; }
  void SetBuildingType(const SEntityType* type);
};
