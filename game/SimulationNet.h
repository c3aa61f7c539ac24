// The network side of a headless run that plays a LAN game: the host opens
// a room on its port and waits for its peers, the guests join it, the
// countdown runs on a stepped clock, and the room's connections go to the
// game peer at the game's start. While the game runs it stands between the
// peer and the game's message dispatcher, so that the run reports a dropped
// player and a lost host; the host's refusals of a machine's records are
// reported as they are logged.
#pragma once

#include <cstdio>
#include <string>

#include "net/NetGamePeer.h"
#include "platform/win32/Win32Types.h"

struct SSimulationOptions;

// How long the room waits (wall clock) for the peers to join or for the
// host's start; a run that gets nothing in that time fails.
inline constexpr DWORD kSimNetWaitMs = 120000;
// The room's countdown and its lock (on the room's stepped clock, ms).
inline constexpr DWORD kSimNetCountdownMs = 1000;
inline constexpr DWORD kSimNetLockMs = 500;
// The host starts the countdown once every peer has joined and the slots
// stayed unchanged for this long (stepped clock, ms): a guest's request for
// its slot comes right after its join.
inline constexpr DWORD kSimNetSettleMs = 300;

class CSimulationNet : public INetGameDispatcher {
 public:
  CSimulationNet(const SSimulationOptions& options, std::FILE* err);
  ~CSimulationNet() override;
  CSimulationNet(const CSimulationNet&) = delete;
  CSimulationNet& operator=(const CSimulationNet&) = delete;

  // The console's network variables (the drop time-out of -net-timeout)
  // and the socket: the host's port, a free one for a guest. False
  // (reported) when the socket cannot be opened.
  bool Open();
  // After the game is created from the scenario, before it starts. The
  // host opens the scenario's computer slots to the peers, opens the room,
  // waits for -net-players players, gives back the computer slots no peer
  // took and counts down. A guest joins, asks for its slot (-local) and
  // waits for the host's start, whose block must name its own scenario.
  // False (reported) when the game cannot start.
  bool SetUp();
  // The slot this machine plays.
  int LocalSlot() const;
  bool IsHost() const { return m_bHost; }
  // The game's start handed the room to the peer: the dispatcher the game
  // installed goes behind this one.
  void Attach(CNetGamePeer* peer);
  // The game between the machines can no longer go on (a guest whose host
  // is gone): reported once.
  bool HostLost() const { return m_bHostLost; }
  // At the end of the run: the host keeps its connections until every
  // guest has left or the drop time-out has passed, a guest until what it
  // sent is acknowledged, so that the last turns reach the others.
  void Linger();
  // The frame the run is at, for the dropped line.
  void SetFrame(LONG frame) { m_iFrame = frame; }

  // INetGameDispatcher: everything goes to the game's dispatcher; a drop
  // is reported first, and a lost host ends the run instead of the game.
  DWORD Apply(BYTE sender, const BYTE* record, DWORD size, bool fromReplay) override;
  bool MayChat(BYTE sender, DWORD recipient) override;
  void Reset() override;
  void BuildTurnReport(SNetTurnReport& report) override;
  void OnTurnReport(BYTE slot, const SNetTurnReport& report, DWORD roundTripMs) override;
  void OnTurnReportsDone() override;
  void OnPlayerDropped(BYTE slot) override;
  void OnHostLost(DWORD code) override;

 private:
  bool SetUpHost();
  bool SetUpGuest();
  // One pass of the room: its stepped clock one step on, the socket read.
  void Pass();
  void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));

  const SSimulationOptions& m_Options;
  std::FILE* m_pErr;
  bool m_bHost = false;
  bool m_bHostLost = false;
  LONG m_iFrame = 0;
  CNetGamePeer* m_pPeer = nullptr;
  INetGameDispatcher* m_pGame = nullptr;
  // The room's clock (ms), one step a pass.
  DWORD m_dwRoomClock = 0;
  struct SRoomEvents;
  SRoomEvents* m_pEvents = nullptr;
};

// The test hook VORNA_TEST_FORGE="<frame> <slot>": at that frame the run
// sends one move order record claiming the slot. False when the variable
// is not set or is not two numbers (a frame from 1, a slot from 0 to 11).
bool SimReadForgeHook(LONG& frame, int& slot);
// The test hook VORNA_TEST_STOP="<frame>": once the run's lines of that
// frame are out, the copy stops itself (SIGSTOP), so that a test can kill
// it exactly there however fast the games run. False when the variable is
// not set or is not a frame from 1.
bool SimReadStopHook(LONG& frame);
