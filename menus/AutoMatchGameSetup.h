// How a match the automatch found becomes one game: the host creates the
// game of the matched map and opens its staging room for the match's
// players, the others set up the same map and join the host's address;
// once every player is in, the host's room counts down, and the room's game
// start tells the automatch that the match is ready (no staging screen is
// shown on the way).
#pragma once

#include "gui/GuiEventSinks.h"
#include "net/lobby/AutoMatch.h"
#include "platform/win32/Win32Types.h"

class CPlayer;
class CStagingRoomMgr;

// The room's countdown of a matched game (ms), and its lock time.
inline constexpr DWORD kAutoMatchCountdownMs = 3000;
inline constexpr DWORD kAutoMatchCountdownLockMs = 1000;
// The matched map is none of the mode's maps.
inline constexpr DWORD kAutoMatchErrNoMap = 0x8004A064u;

class CAutoMatchGameSetup {
 public:
  explicit CAutoMatchGameSetup(CAutoMatch& automatch) : m_AutoMatch(automatch) {}
  ~CAutoMatchGameSetup() { Unbind(); }
  CAutoMatchGameSetup(const CAutoMatchGameSetup&) = delete;
  CAutoMatchGameSetup& operator=(const CAutoMatchGameSetup&) = delete;

  // Installs itself as the automatch's set-up.
  void Install();
  // Sets the match's game up: 0 when under way (the automatch hears the
  // outcome), else the failure.
  DWORD Start(const SAutoMatchFound& found);

  INT OnPlayerJoined(CStagingRoomMgr* mgr, CPlayer* player);
  INT OnJoinResult(CStagingRoomMgr* mgr, DWORD result);
  INT OnRoomError(CStagingRoomMgr* mgr, DWORD result, const char* text);
  INT OnGameStarts(CStagingRoomMgr* mgr);

 private:
  void Unbind();
  void Finish(DWORD result);
  CAutoMatch& m_AutoMatch;
  CStagingRoomMgr* m_pMgr = nullptr;
  int m_iPlayers = 0;
  bool m_bHost = false;
  CEventSink<INT, CStagingRoomMgr*, CPlayer*> m_JoinedSink{this, &CAutoMatchGameSetup::OnPlayerJoined};
  CEventSink<INT, CStagingRoomMgr*, DWORD> m_ResultSink{this, &CAutoMatchGameSetup::OnJoinResult};
  CEventSink<INT, CStagingRoomMgr*, DWORD, const char*> m_ErrorSink{this, &CAutoMatchGameSetup::OnRoomError};
  CEventSink<INT, CStagingRoomMgr*> m_StartsSink{this, &CAutoMatchGameSetup::OnGameStarts};
};
