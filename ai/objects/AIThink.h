// The AI objects that think: a module of a computer player whose Think the
// player runs from its think-node chain when the module's timer is due,
// and the tactic, which moves in and out of that chain with Activate and
// Deactivate. Their virtual operations, in slot order, are the protocol
// every tactic, strategy, schedule and plan answers.
#pragma once

#include "ai/objects/AIP.h"
#include "ai/objects/AITimer.h"

class CAIDebugGfx;
struct SAIEntity;
struct SEntityType;

class CAIThink : public CAIP {
 public:
  CAIThink() = default;
  // A copy outside the think-node chain (active byte 0), with a handle of
  // its own.
  CAIThink(const CAIThink& other);
  // The CAIP load constructor, then SerializeThink; the timer runs on the
  // stream player's clock with the interval, last firing and delay read.
  CAIThink(SAILoad, CXxxMemStream& stream);
  // Leaves the owner's think-node chain first.
  ~CAIThink() override;

  AI_DECLARE_CLASS(CAIThink, "CAIThink")
  DWORD GetVersion() const override { return 0; }
  // The think initialisation with interval 0.
  void Init(CAIPlayer* player) override;
  // SerializeThink.
  void SerializeState(CXxxMemStream& stream) override;

  // ---- Slots of the modules, in their order.
  // One step of the module.
  virtual void Think() {}
  virtual DWORD GetGoalValue() const { return 0; }
  // The entity type the module is about to produce or build; none.
  virtual const SEntityType* GetGoalType() const { return nullptr; }
  // A goal type whose unique id is the type's.
  virtual bool IsGoalType(const SEntityType* type) const;
  // "Goal: <name>" with the goal type's name, else an empty text; the
  // length (the text cut to fit size).
  virtual int GetDebugText(char* buffer, int size) const;
  virtual void DebugDraw(CAIDebugGfx* view) {}
  // The events of the player's listener chains 0 to 6.
  virtual void OnAIMessage5(SAIEntity* record, DWORD value) {}
  virtual void OnNewArmy(CXxxObjectHandle army) {}
  virtual void OnNewBase(CXxxObjectHandle base) {}
  virtual void OnAIMessage6(DWORD a, DWORD b, DWORD c) {}
  virtual void OnAIMessage7(DWORD a, DWORD b, DWORD c) {}
  virtual void OnAIMessage8(DWORD a, DWORD b, DWORD c) {}
  virtual void OnAIMessage9(DWORD a, DWORD b, DWORD c) {}
  virtual void OnAIMessage10(DWORD a, DWORD b, DWORD c) {}
  // Whether the player's save writes the module with its think nodes.
  virtual bool IsSavedWithGame() const { return true; }

  // Attach, then: active 0, reserved words 0, think count 0, creation time
  // the player's clock, the timer with the interval.
  void InitThink(CAIPlayer* player, DWORD interval);
  // One think run: nothing unless the player's inside-think byte is 1 and
  // the timer is due; fires the timer, counts the run and calls Think in
  // the class's measure node (made under the AI's "Think" measure at the
  // first run of any object of the class). An exception of Think is
  // counted as an AI exception and thrown on.
  void RunThink();
  // Timer changes, each nothing while the player's inside-think byte is 0:
  // the delay becomes at least s seconds; the next run comes at once; the
  // next run comes ms milliseconds from now.
  void SetDelaySeconds(DWORD s);
  void ResetTimer();
  void RestartTimer(DWORD ms);
  // The handle (saving), creation time, think count, reserved word (4),
  // reserved word (2), active byte, the timer's interval, then its last
  // firing and delay.
  void SerializeThink(CXxxMemStream& stream);

  bool IsActive() const { return m_bActive != 0; }

  // The registry's creator of the class.
  static _VirtualStruct* Create(CXxxMemStream& stream);

  DWORD m_dwReserved = 0;
  DWORD m_dwCreateTime = 0;
  DWORD m_dwThinkCount = 0;
  WORD m_wReserved = 0;
  BYTE m_bActive = 0;
  CAITimer m_Timer;
};

class CAITactics : public CAIThink {
 public:
  static constexpr DWORD kDefaultInterval = 1000;

  CAITactics() = default;
  CAITactics(const CAITactics& other) = default;
  CAITactics(SAILoad, CXxxMemStream& stream) : CAIThink(kAILoad, stream) {}

  AI_DECLARE_CLASS(CAITactics, "CAITactics")
  // The think initialisation with interval 1000 ms.
  void Init(CAIPlayer* player) override;

  // Leave and enter the owner's think-node chain (CAIPlayer::RemoveThinkNode
  // and AddThinkNode): nothing when the active byte already says so.
  virtual void Deactivate();
  virtual void Activate();

  // The kind a module without a class record of its own saves under this
  // class's id (0: a plain tactic); the creator reads it first.
  virtual BYTE GetSaveKind() const { return 0; }
  // Saving under this class's id: the kind byte; then the think part.
  void SerializeState(CXxxMemStream& stream) override;

  static _VirtualStruct* Create(CXxxMemStream& stream);
};

// The kinds of tactic record: the modules saved under "CAITactics" with a
// kind byte, and those saved under "CAITactics_Build".
inline constexpr BYTE kAITacticsKindPlain = 0;
inline constexpr BYTE kAITacticsKindProduce = 1;
inline constexpr BYTE kAITacticsKindBuildingUpgrade = 2;
inline constexpr BYTE kAITacticsKindHC1General = 3;
inline constexpr BYTE kAITacticsKindDaravezazCampaign = 4;
inline constexpr BYTE kAIBuildKindPlain = 0;
inline constexpr BYTE kAIBuildKindHC1Build = 1;
// The module of a kind other than plain from the rest of its record
// (ai/campaign/AICampaignModules.cpp); an unknown kind throws 0x80048811.
_VirtualStruct* AICreateTacticsOfKind(BYTE kind, CXxxMemStream& stream);
_VirtualStruct* AICreateBuildOfKind(BYTE kind, CXxxMemStream& stream);
