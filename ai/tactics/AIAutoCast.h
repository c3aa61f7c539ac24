// The auto-cast tactic of the computer player of slot 12: every unit of
// its military unit list that is not under way gets its combat micro's
// step, the chance to cast one of its spells.
#pragma once

#include "ai/objects/AIThink.h"

struct SEntity;
struct SPlayerRecord;

class CAITactics_AutoCast : public CAITactics {
 public:
  static constexpr DWORD kInterval = 1500;
  // The slot of the one computer player that owns the tactic.
  static constexpr BYTE kOwnerSlot = 12;
  // The owners whose units are left alone: player types 6 and 3 with bit 2
  // of the flag word.
  static constexpr BYTE kSkippedKindA = 6;
  static constexpr BYTE kSkippedKindB = 3;
  static constexpr DWORD kSkippedFlag = 0x04;

  explicit CAITactics_AutoCast(CAIPlayer* player);
  CAITactics_AutoCast(const CAITactics_AutoCast& other) = default;
  CAITactics_AutoCast(SAILoad, CXxxMemStream& stream) : CAITactics(kAILoad, stream) {}

  AI_DECLARE_CLASS(CAITactics_AutoCast, "CAITactics_AutoCast")

  void Think() override;
  // The units the last think stepped (in list order; the tests read it).
  DWORD GetSteppedCount() const { return m_dwStepped; }

  // The owner's record leaves its units alone.
  static bool IsSkippedOwner(const SPlayerRecord* owner);

  static _VirtualStruct* Create(CXxxMemStream& stream);
  // The player's tactic: made only for the player of slot 12 (null for any
  // other).
  static CAIThink* New(CAIPlayer* player);

 private:
  DWORD m_dwStepped = 0;
};
