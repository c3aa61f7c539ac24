// The simplest value elements: literal numbers, a synchronised random
// number, the clocks, the local player's countdown and the millisecond
// delay; and the clock and write-guard rules that every value element
// follows.
#pragma once

#include "triggers/elements/TriggerElement.h"

// The trigger time in milliseconds (0 without a trigger component).
DWORD GetTriggerTimeMs();
// The game server's game time in milliseconds (0 without a game server).
DWORD GetTriggerGameTimeMs();
// The game server's total game time in milliseconds: it runs on through
// in-game animations, is the same on every peer and is saved, so it stands
// in for a wall clock in the simulation (0 without a game server).
DWORD GetTriggerTotalTimeMs();
// Milliseconds as seconds in single precision.
float TriggerMsToSeconds(DWORD ms);
// Whether an assignment may change game state: the game time is not 0, the
// trigger component is there and not being read from a saved game, and no
// value is being restored from a saved record (a trigger copy restores its
// values outside a load; GameTime and CountdownTimer would otherwise move
// their clocks by the rounding of the saved whole seconds).
bool TriggerWriteAllowed();

// Moves the actions after the one being executed into a new trigger that
// waits the given milliseconds (seconds flag clear); installed by the
// trigger sets. Without it a delay does nothing.
using PFN_TRIGGERDELAYSPLIT = void (*)(ActionLine* executing, LONG amount, bool seconds);
extern PFN_TRIGGERDELAYSPLIT g_pfnTriggerDelaySplit;

// A value of this family: its class float is the storage BindStorage
// points at.
template <LONG Id>
class TrigConstantValue : public ValueLine {
 public:
  static constexpr LONG kTypeId = Id;
  void ParseParams(ParamCursor&) override {}
  LONG GetTypeId() const override { return Id; }
  void BindStorage() override { m_pStorage = &st_fStorage; }

 private:
  static inline float st_fStorage = 0.0f;
};

// 2: a literal number; the parameter text is the keyword, the number.
class TrigValueNumber : public TrigConstantValue<2> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "Number"; }
  DWORD GetSize() const override { return ValueLine::GetSize() + 4; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float) override {}
  float Evaluate() override { return m_fValue; }

  float m_fValue = 0.0f;
};

// 3: "min:" a "max:" b, a new synchronised random whole number from a to b
// at every evaluation.
class TrigValueRndNumber : public TrigConstantValue<3> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "RndNumber"; }
  DWORD GetSize() const override { return ValueLine::GetSize() + 12; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float) override {}
  float Evaluate() override;
  float GetSavedValue() override { return static_cast<float>(m_iLast); }

  LONG m_iMin = 0;
  LONG m_iMax = 0;
  LONG m_iLast = 0;
};

// 4: a constant given as its parameter.
class TrigValueCheck : public TrigConstantValue<4> {
 public:
  void ParseParams(ParamCursor& cursor) override;
  const char* GetName() const override { return "Check"; }
  DWORD GetSize() const override { return ValueLine::GetSize() + 4; }
  void SerializeFields(CXxxMemStream& stream) override;
  void Assign(float) override {}
  float Evaluate() override { return m_fValue; }

  float m_fValue = 0.0f;
};

// 5: an assignment of x delays the rest of the trigger's actions by x
// milliseconds; reads 0.
class TrigValueDelayms : public TrigConstantValue<5> {
 public:
  const char* GetName() const override { return "Delayms"; }
  void Assign(float x) override;
  float Evaluate() override { return 0.0f; }
};

// 12: whole seconds of trigger time; an assignment sets the trigger time.
class TrigValueGameTime : public TrigConstantValue<12> {
 public:
  const char* GetName() const override { return "GameTime"; }
  void Assign(float x) override;
  float Evaluate() override;
};

// 13: game time in seconds, with fractions.
class TrigValueGameTimeExact : public TrigConstantValue<13> {
 public:
  const char* GetName() const override { return "GameTimeExact"; }
  void Assign(float) override {}
  float Evaluate() override;
};

// 14: the total game time in seconds, with fractions (the simulation's
// stand-in for real time).
class TrigValueRealTimeExact : public TrigConstantValue<14> {
 public:
  const char* GetName() const override { return "RealTimeExact"; }
  void Assign(float) override {}
  float Evaluate() override;
};

// 15: whole seconds left on the local player's countdown (0 without one,
// negative once it has passed); an assignment of x starts a countdown of x
// seconds.
class TrigValueCountdownTimer : public ValueLine {
 public:
  static constexpr LONG kTypeId = 15;
  void ParseParams(ParamCursor&) override {}
  const char* GetName() const override { return "CountdownTimer"; }
  LONG GetTypeId() const override { return kTypeId; }
  // The local player's entry of g_fTriggerCountdown (a scratch float of the
  // class when the local player has no slot below 12).
  void BindStorage() override;
  void Assign(float x) override;
  float Compute(float deadline) override;

 private:
  static inline float st_fScratch = 0.0f;
};
