// The skirmish tactic of a computer player that plays by itself: four build
// strategies for four situations (ground, anti-air, drop, late game), one
// of them active and handed to the production tactic and the two schedule
// runners, and the choice every second of the strategy that should be
// active.
#pragma once

#include <string>

#include "ai/objects/AIThink.h"
#include "ai/objects/AITimer.h"

class CAIStrategy;
class CAITactics_Campaign_Produce1;
class CAITactics_Schedule;

// What the choice asks of the rest of the computer player: the battle
// simulation's ratings of one more anti-air unit (air) and one more ground
// unit (ground) against the main enemy, and the team settings'
// strategy-set-by-ally flag. The rating answers false when it cannot rate
// (no enemy or no own units known, or no simulation to run); then the
// choice goes on as with no enemy units. The game's answers unless a test
// installs its own; null installs the game's.
struct SAISkirmishFacts {
  bool (*pfnRate)(CAIPlayer* player, float* ground, float* air, std::string* text) = nullptr;
  bool (*pfnStrategySetByAlly)(const CAIPlayer* player) = nullptr;
};
void AISetSkirmishFacts(const SAISkirmishFacts* facts);
const SAISkirmishFacts& AIGetSkirmishFacts();

class CAITactics_Skirmish : public CAITactics {
 public:
  static constexpr DWORD kInterval = 1000;
  static constexpr DWORD kDropCheckPeriod = 60000;
  // The slots' kinds; kAllButLate sets the first three.
  static constexpr BYTE kNone = 0;
  static constexpr BYTE kGround = 1;
  static constexpr BYTE kAntiAir = 2;
  static constexpr BYTE kDrop = 3;
  static constexpr BYTE kLateGame = 4;
  static constexpr BYTE kAllButLate = 5;
  static constexpr int kSlotCount = 4;

  // Enters the think list and makes its production tactic and its two
  // runners (think nodes of the player as well), and the neutral-occupying
  // tactic when the player's AI has one.
  explicit CAITactics_Skirmish(CAIPlayer* player);
  CAITactics_Skirmish(const CAITactics_Skirmish&) = delete;
  // The tactic part, then the fields of SerializeState.
  CAITactics_Skirmish(SAILoad, CXxxMemStream& stream);
  ~CAITactics_Skirmish() override = default;

  static const char* AIClassName() { return "CAITactics_Skirmish"; }
  DWORD CopyTo(void* destination) const override { return 0; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAITactics_Skirmish)); }
  const char* GetClassName() const override { return AIClassName(); }
  _VirtualStruct* Clone() const override { return nullptr; }
  CAIClassRegistration* GetAIClassRegistration() const override;
  CVirtualClassType* GetClassType() const override;
  // Saving: the tactic part; both ways: the active kind (0 to 4), the four
  // slots' strategies (ids; a slot naming no strategy is refused), the
  // drop byte (0 or 1), the drop check (interval 60000), then the handles
  // of the production tactic and the two runners. Every bad value throws
  // 0x80048811. A continued game goes on exactly: nothing is made anew.
  void SerializeState(CXxxMemStream& stream) override;

  // ChooseStrategy, then the active strategy's think.
  void Think() override;
  // "Drop,%d GameType,%d\n" and the last rating's text.
  int GetDebugText(char* buffer, int size) const override;

  // Kind 5 sets kinds 1, 2 and 3; a kind that is active is switched to the
  // new strategy first. Other kinds store nothing.
  void SetStrategy(CAIStrategy* strategy, BYTE kind);
  // The runners take its lists, the production tactic its mix, the
  // resource manager and the active slot the strategy, which is activated.
  void SwitchTo(CAIStrategy* strategy);
  void ChooseStrategy();

  CAIStrategy* GetSlot(BYTE kind) const { return kind >= 1 && kind <= kSlotCount ? m_apSlots[kind - 1] : nullptr; }
  CAIStrategy* GetActive() const { return m_pActive; }
  BYTE GetActiveKind() const { return m_bActiveKind; }
  BYTE GetDrop() const { return m_bDrop; }
  CAITactics_Campaign_Produce1* GetProduction() const;
  CAITactics_Schedule* GetBuildRunner() const;
  CAITactics_Schedule* GetResearchRunner() const;

  static _VirtualStruct* Create(CXxxMemStream& stream);
  static CAIThink* New(CAIPlayer* player);

  CAIStrategy* m_apSlots[kSlotCount] = {};
  CAIStrategy* m_pActive = nullptr;
  BYTE m_bActiveKind = kNone;
  CXxxObjectHandle m_hProduction;
  CXxxObjectHandle m_hBuildRunner;
  CXxxObjectHandle m_hResearchRunner;
  CAITimer m_DropCheck;
  BYTE m_bDrop = 0;
  std::string m_DebugText;

 private:
  // Switches to the slot's strategy when the kind is not active already
  // and the slot holds one; whether the kind is active afterwards.
  bool Choose(BYTE kind);
  void SerializeFields(CXxxMemStream& stream);
};

// The skirmish tactic of the player (its first one in the think list);
// none.
CAITactics_Skirmish* AIGetSkirmishTactic(const CAIPlayer* player);
