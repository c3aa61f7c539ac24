// The generals a campaign's trigger gives a Horde or a Daravezaz computer
// player and the small modules only they make: the Horde general makes a
// producing, a military, a headquarters-upgrade, a build and a rebuild
// module; the Daravezaz general a producing and a military module. None of
// these classes has a record of its own in the class table: each is saved
// under "CAITactics" or "CAITactics_Build" with its kind byte.
#pragma once

#include "ai/objects/AIChainElement.h"
#include "ai/objects/AIThink.h"
#include "ai/production/AIBuildTactic.h"
#include "ai/production/AICampaignProduce.h"

class CAIProduceQueue;

// One more Horde building of place 40 whenever the economy allows.
class CAITactics_HC1_Build : public CAITactics_Build {
 public:
  static constexpr int kBuildingEntry = 40;
  // What must be reached first: gathering places of resource kind 0, or
  // the first resource amount.
  static constexpr DWORD kLeastGatheringPlaces = 6;
  static constexpr float kLeastFirstResource = 100.0f;

  explicit CAITactics_HC1_Build(CAIPlayer* player);
  CAITactics_HC1_Build(const CAITactics_HC1_Build& other) = default;
  CAITactics_HC1_Build(SAILoad, CXxxMemStream& stream) : CAITactics_Build(kAILoad, stream) {}

  AI_DECLARE_UNREGISTERED_CLASS(CAITactics_HC1_Build, "CAITactics_HC1_Build")
  CAIClassRegistration* GetAIClassRegistration() const override {
    return CAITactics_Build::GetAIClassRegistration();
  }
  CVirtualClassType* GetClassType() const override { return CAITactics_Build::GetClassType(); }
  BYTE GetSaveKind() const override { return kAIBuildKindHC1Build; }

  void Think() override;
  // The gathering places of resource kind 0 the player's depots count
  // (groups 0 and 1).
  static DWORD CountGatheringPlaces(const CAIPlayer* player);
  // Enough gathering places or enough of the first resource.
  static bool EconomyAllows(DWORD gatheringPlaces, float firstResource) {
    return gatheringPlaces >= kLeastGatheringPlaces || firstResource >= kLeastFirstResource;
  }
};

// The Horde headquarters' second and third level, each from its time on.
class CAITactics_HC1_BuildingUpgrade : public CAITactics_Produce {
 public:
  static constexpr int kSecondLevelEntry = 49;
  static constexpr int kThirdLevelEntry = 50;
  static constexpr int kSecondLevelBuildingEntry = 31;
  static constexpr int kThirdLevelBuildingEntry = 32;

  CAITactics_HC1_BuildingUpgrade(CAIPlayer* player, DWORD secondLevelTime, DWORD thirdLevelTime);
  CAITactics_HC1_BuildingUpgrade(const CAITactics_HC1_BuildingUpgrade& other) = default;
  // The tactic part, the two words, the two times.
  CAITactics_HC1_BuildingUpgrade(SAILoad, CXxxMemStream& stream);

  AI_DECLARE_UNREGISTERED_CLASS(CAITactics_HC1_BuildingUpgrade, "CAITactics_HC1_BuildingUpgrade")
  CAIClassRegistration* GetAIClassRegistration() const override { return CAITactics::GetAIClassRegistration(); }
  CVirtualClassType* GetClassType() const override { return CAITactics::GetClassType(); }
  BYTE GetSaveKind() const override { return kAITacticsKindBuildingUpgrade; }
  void SerializeState(CXxxMemStream& stream) override;

  void Think() override;
  // Each false when a think node already aims at the level or a building
  // of that level or above stands or is ordered; else the plan is made.
  bool StartSecondLevel();
  bool StartThirdLevel();

  DWORD m_dwSecondLevelTime = 0;
  DWORD m_dwThirdLevelTime = 0;

 private:
  bool StartLevel(int planEntry, int firstAbsent, int lastAbsent);
};

// What the two generals share: the producing and the military module they
// made and the two unit queues handed to the producer (which owns them).
class CAITactics_CampaignGeneralBase : public CAITactics {
 public:
  CAITactics_CampaignGeneralBase() = default;
  CAITactics_CampaignGeneralBase(const CAITactics_CampaignGeneralBase& other) = default;
  // The tactic part and the four references.
  CAITactics_CampaignGeneralBase(SAILoad, CXxxMemStream& stream);

  CAIClassRegistration* GetAIClassRegistration() const override { return CAITactics::GetAIClassRegistration(); }
  CVirtualClassType* GetClassType() const override { return CAITactics::GetClassType(); }
  void SerializeState(CXxxMemStream& stream) override;

  CAIP* GetProduction() const { return AIObjectOf(m_hProduction); }
  CAIP* GetMilitary() const { return AIObjectOf(m_hMilitary); }
  CAIProduceQueue* GetFirstQueue() const;
  CAIProduceQueue* GetSecondQueue() const;

  CXxxObjectHandle m_hProduction;
  CXxxObjectHandle m_hMilitary;
  CXxxObjectHandle m_hFirstQueue;
  CXxxObjectHandle m_hSecondQueue;

 protected:
  // A queue of the player with the race table's places at their ratios
  // (places the table leaves empty are left out).
  CAIProduceQueue* MakeQueue(int race, const int* entries, const float* ratios, int count);
  // The producer with the queues and the two resource times, and the
  // military module after it (steps 2 and 3 of both generals; times in
  // milliseconds).
  void MakeModules(CAIProduceQueue* first, CAIProduceQueue* second, DWORD firstResourceTime, DWORD resourceWaitTime,
                   DWORD attackInterval, float armyStrength);

 private:
  void SaveLoad(CXxxMemStream& stream);
};

class CAITactics_HC1_General : public CAITactics_CampaignGeneralBase {
 public:
  // The seven values of the trigger, in seconds (the army strength a
  // count).
  CAITactics_HC1_General(CAIPlayer* player, BYTE produceStyle, DWORD firstResourceSeconds,
                         DWORD resourceWaitSeconds, DWORD attackIntervalSeconds, DWORD armyStrength,
                         DWORD secondLevelSeconds, DWORD thirdLevelSeconds);
  CAITactics_HC1_General(const CAITactics_HC1_General& other) = default;
  CAITactics_HC1_General(SAILoad, CXxxMemStream& stream) : CAITactics_CampaignGeneralBase(kAILoad, stream) {}

  AI_DECLARE_CLASS_PROTOCOL(CAITactics_HC1_General, "CAITactics_HC1_General")
  BYTE GetSaveKind() const override { return kAITacticsKindHC1General; }

  // On the first think the main base's buildings are given their bases.
  void Think() override;
};

class CAITactics_DaravezazCampaign1 : public CAITactics_CampaignGeneralBase {
 public:
  // The same seven values; the last two are not used.
  CAITactics_DaravezazCampaign1(CAIPlayer* player, BYTE produceStyle, DWORD firstResourceSeconds,
                                DWORD resourceWaitSeconds, DWORD attackIntervalSeconds, DWORD armyStrength,
                                DWORD secondLevelSeconds, DWORD thirdLevelSeconds);
  CAITactics_DaravezazCampaign1(const CAITactics_DaravezazCampaign1& other) = default;
  CAITactics_DaravezazCampaign1(SAILoad, CXxxMemStream& stream) : CAITactics_CampaignGeneralBase(kAILoad, stream) {}

  AI_DECLARE_CLASS_PROTOCOL(CAITactics_DaravezazCampaign1, "CAITactics_DaravezazCampaign1")
  BYTE GetSaveKind() const override { return kAITacticsKindDaravezazCampaign; }

  void Think() override {}
};
