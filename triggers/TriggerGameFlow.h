// The trigger elements that steer the game as a whole: campaign data,
// scenario results for players, the standing rules of skirmish games (the
// end-game and anti-hide watch triggers and the values they evaluate), the
// capture-the-flag start, freezing the interface, starting resources, the
// path finder switch and the map-wide entity trigger.
#pragma once

#include "triggers/elements/PlayerElements.h"

inline constexpr int kNextScenarioMapNameSize = 128;
// What MeleeResources gives every playing slot.
inline constexpr float kMeleeStartGold = 250.0f;
inline constexpr float kMeleeStartWood = 250.0f;
inline constexpr float kMeleeStartGems = 0.0f;

template <LONG Id, DWORD OwnSize>
using TriggerFlowAction = TriggerPlayerAction<Id, OwnSize>;

// An action without fields of its own.
template <LONG Id>
class TriggerPlainFlowAction : public TriggerFlowAction<Id, 0> {
 public:
  void ParseParams(ParamCursor&) override {}
};

// 34, 35: the campaign data saved to (loaded from) the campaign progress.
class TrigActionSaveCampaignData : public TriggerPlainFlowAction<34> {
 public:
  void Execute() override;
  const char* GetName() const override { return "SaveCampaignData"; }
};
class TrigActionLoadCampaignData : public TriggerPlainFlowAction<35> {
 public:
  void Execute() override;
  const char* GetName() const override { return "LoadCampaignData"; }
};

// An action with one whole number.
template <LONG Id>
class TriggerOneValueAction : public TriggerFlowAction<Id, 4> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iValue = 0;
};

// 36: on: the high-resolution path finder switch.
class TrigActionHighResolutionPathFinder : public TriggerOneValueAction<36> {
 public:
  void Execute() override;
  const char* GetName() const override { return "HighResolutionPathFinder"; }
};

// 37: count: read and kept; no limit changes.
class TrigActionSetMaxNumSelectedUnit : public TriggerOneValueAction<37> {
 public:
  void Execute() override;
  const char* GetName() const override { return "SetMaxNumSelectedUnit"; }
};

// 38: "CaptureScore:" "RecaptureScore:" "HomeRunScore:" "WinScore:"
// "PrepareTime:" s "sec" "GameTime:" s "sec" "MaxIdleDrop:" s "sec"
// "FlagTouchRadius:" r: starts the capture-the-flag rule.
class TrigActionStartCTFRule : public TriggerFlowAction<38, 32> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "StartCTFRule"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_aiValues[8] = {};
};

// 41: "Player" p result "NoEndScenarioWindow:" n "NoEndScenarioStats:" s.
class TrigActionScenarioResult : public TriggerFlowAction<41, 16> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "ScenarioResult"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iPlayer = 0;
  LONG m_iResult = 0;
  LONG m_iNoWindow = 0;
  LONG m_iNoStatistics = 0;
};

// 42: "Player" p kind.
class TrigActionEndScenario : public TriggerFlowAction<42, 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "EndScenario"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iPlayer = 0;
  LONG m_iKind = 0;
};

// 43: the quoted name of a map is read and kept; nothing opens it.
class TrigActionSetNextScenarioMap : public TriggerFlowAction<43, kNextScenarioMapNameSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override {}
  const char* GetName() const override { return "SetNextScenarioMap"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szMap[kNextScenarioMapNameSize] = {};
};

// 44: on: the interface freezes (0: thaws).
class TrigActionFreezeGame : public TriggerOneValueAction<44> {
 public:
  void Execute() override;
  const char* GetName() const override { return "FreezeGame"; }
};

// 45: adds the end-game watch trigger.
class TrigActionMeleeEndGame : public TriggerPlainFlowAction<45> {
 public:
  void Execute() override;
  const char* GetName() const override { return "MeleeEndGame"; }
};

// 46: every playing slot gets 250 gold, 250 wood and 0 gems (set).
class TrigActionMeleeResources : public TriggerPlainFlowAction<46> {
 public:
  void Execute() override;
  const char* GetName() const override { return "MeleeResources"; }
};

// 47: adds the anti-hide watch trigger and clears the 12 team states.
class TrigActionAntiHideTheFarm : public TriggerPlainFlowAction<47> {
 public:
  void Execute() override;
  const char* GetName() const override { return "AntiHideTheFarm"; }
};

// 49: map remove: the map trigger on (off) every unit and building.
class TrigActionEntitiesActionOnMap : public TriggerFlowAction<49, 8> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "EntitiesActionOnMap"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iMap = 0;
  LONG m_iRemove = 0;
};

// 39: 1.0 once the end-game rule has ended the game (the rule runs at
// every evaluation).
class TrigValueEndGame : public TriggerOwnValue<39, 0> {
 public:
  void ParseParams(ParamCursor&) override {}
  const char* GetName() const override { return "EndGame"; }
  float Evaluate() override;
  // A save keeps the last answer and runs no rule.
  float GetSavedValue() override { return m_fLast; }

 private:
  float m_fLast = 0.0f;
};

// 40: "setting" "is" d: 1.0 when the game's difficulty is d.
class TrigValueDetectedDifficulty : public TriggerOwnValue<40, 4> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "DetectedDifficulty"; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float) override {}
  float Evaluate() override;
  LONG m_iDifficulty = 0;
};

// 48: runs the anti-hide rule; always 0.0.
class TrigValueAntiHideTheFarmCond : public TriggerOwnValue<48, 0> {
 public:
  void ParseParams(ParamCursor&) override {}
  const char* GetName() const override { return "AntiHideTheFarmCond"; }
  float Evaluate() override;
  float GetSavedValue() override { return 0.0f; }
};
