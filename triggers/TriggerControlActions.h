// The actions that start, restart, delay and stop triggers and set how
// often the trigger component thinks. Names and groups are matched without
// regard to case; a name or group that matches nothing makes the action do
// nothing.
#pragma once

#include "triggers/elements/TriggerElement.h"

// A trigger's name or group as an action keeps it: 63 characters at most.
inline constexpr int kTriggerControlNameSize = 64;

template <LONG Id, DWORD OwnSize>
class TriggerControlAction : public ActionLine {
 public:
  static constexpr LONG kTypeId = Id;
  LONG GetTypeId() const override { return Id; }
  DWORD GetSize() const override { return ActionLine::GetSize() + OwnSize; }
};

// 6: starts a copy of every enabled library trigger of the group.
class TrigActionStartTriggerGroup : public TriggerControlAction<6, kTriggerControlNameSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "StartTriggerGroup"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szGroup[kTriggerControlNameSize] = {};
};

// 7: enables the library trigger of that name in the current trigger's
// group and starts a copy of it.
class TrigActionStartTrigger : public TriggerControlAction<7, kTriggerControlNameSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "StartTrigger"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szTrigger[kTriggerControlNameSize] = {};
};

// 8: as StartTrigger, and the library trigger becomes run-once; with
// "ignore condition:" not 0 the copy starts without its conditions.
class TrigActionRunTrigger : public TriggerControlAction<8, kTriggerControlNameSize + 4> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "RunTrigger"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szTrigger[kTriggerControlNameSize] = {};
  LONG m_iIgnoreCondition = 0;
};

// 9: disables the running trigger of that name in the current group; it
// retires at its next step.
class TrigActionDestroyTrigger : public TriggerControlAction<9, kTriggerControlNameSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "DestroyTrigger"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szTrigger[kTriggerControlNameSize] = {};
};

// 10: starts a new copy of its own trigger (named when the line is read),
// asleep for one step; the actions behind it do not run.
class TrigActionRestart : public TriggerControlAction<10, kTriggerControlNameSize> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "Restart"; }
  void SerializeFields(CXxxMemStream& stream) override;
  char m_szTrigger[kTriggerControlNameSize] = {};
};

// 11: moves the actions behind it into a trigger that waits that many
// seconds of game time.
class TrigActionDelay : public TriggerControlAction<11, 4> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "Delay"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iSeconds = 0;
};

// 33: "Every:" frames between two thinks of the trigger component.
class TrigActionSetCallingRate : public TriggerControlAction<33, 4> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  void Execute() override;
  const char* GetName() const override { return "SetScenarioTriggersCallingRate"; }
  void SerializeFields(CXxxMemStream& stream) override;
  LONG m_iFrames = 0;
};
