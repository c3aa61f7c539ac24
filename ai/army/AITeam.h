// The team part of a computer player: which allied player leads the team,
// which of the leader's military blocks the player follows, and what a
// team-mate has commanded (attack, defend a signalled place, build siege
// weapons, let the warriors fly).
#pragma once

#include "ai/objects/AIP.h"
#include "ai/objects/AITimer.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIP_MilitaryEB;
class CAIPlayer;
class CXxxMemStream;

// The player kinds that lead first, the other kind that may lead, and the
// player flags: present, may lead.
inline constexpr BYTE kAITeamPreferredKindA = 2;
inline constexpr BYTE kAITeamPreferredKindB = 7;
inline constexpr BYTE kAITeamFallbackKind = 3;
inline constexpr DWORD kAITeamPresentFlag = 2;
inline constexpr DWORD kAITeamLeadFlag = 4;
inline constexpr DWORD kAITeamChoiceInterval = 3000;
// A new team block replaces the kept one only when bigger by more than
// this.
inline constexpr LONG kAITeamBlockMargin = 5;

class CAIP_Team : public CAIP {
 public:
  // A part of the player (it takes no id).
  explicit CAIP_Team(CAIPlayer* player);
  CAIP_Team(const CAIP_Team&) = delete;
  CAIP_Team& operator=(const CAIP_Team&) = delete;

  static const char* AIClassName() { return "CAIP_Team"; }
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(CAIP_Team)); }
  const char* GetClassName() const override { return AIClassName(); }
  DWORD CopyTo(void* destination) const override { return 0; }
  _VirtualStruct* Clone() const override { return nullptr; }

  // The own slot.
  LONG ChooseLeader();
  // The chosen block (chosen again when the timer is due); null.
  CAIP_MilitaryEB* GetTeamBlock();
  void ChooseTeamBlock();
  void Think() {}
  void Step() {}
  // The size figure of a block.
  static LONG BlockSize(const CAIP_MilitaryEB* block);

  // The fields, then the timer.
  void SerializeState(CXxxMemStream& stream) override;

  BYTE m_bTeamPlay = 0;
  LONG m_nLeader = 0;
  LONG m_nRole = 0;
  BYTE m_bSiege = 1;
  BYTE m_bSetAtCreation = 1;
  BYTE m_bUnset = 0;
  BYTE m_bAttackSignal = 0;
  BYTE m_bDefendSignal = 0;
  BYTE m_bCleared = 0;
  BYTE m_bWarriorsFly = 0;
  MapPos m_SignalPos;
  CXxxObjectHandle m_hTeamBlock;
  CAITimer m_ChoiceTimer;
};

CAIP_Team* AIGetTeam(const CAIPlayer* player);
