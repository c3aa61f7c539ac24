/*
 * Takes a headless LAN run from an empty room to a started game by polling: each pass steps the
 * room's clock and lets the room manager think, and the manager's events set flags that the
 * waiting loops test afterwards. Open comes first, then SetUp as host or guest, then Attach, which
 * places the object in front of the dispatcher already on the peer, and Linger at the end. The
 * room counts in passes while the transport and the time limits follow the steady clock, so
 * readings of the two must not be mixed. A failed step writes its reason to the caller's stream
 * and returns false.
 */
#include "game/SimulationNet.h"

#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/errors/XxxLog.h"
#include "files/Console.h"
#include "game/SimulationRunner.h"
#include "game/SimulationScript.h"
#include "game/players/Player.h"
#include "gui/GuiEventSinks.h"
#include "net/NetSystem.h"
#include "net/NetTransport.h"
#include "net/RoomKeys.h"
#include "net/StagingRoomMgr.h"

namespace {

// The wall clock of the network (us): resends, keep-alives and the drop
// time-out run on it, never on the game's stepped clock.
QWORD SimNetWallUs() {
  return static_cast<QWORD>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// The count wraps after about 49.7 days, so callers only subtract two readings as unsigned
// numbers, which holds across the wrap: 5 - 4294967290 gives 11.
DWORD SimNetWallMs() { return static_cast<DWORD>(SimNetWallUs() / 1000); }

// The run that reports the host's refusals (one at a time).
std::FILE* g_pSimNetRefusalOut = nullptr;
// The sink is a plain function pointer without a context, so the stream has to reach it through
// the global above.
void SimNetRefusal(const char* line) {
  if (g_pSimNetRefusalOut != nullptr) std::fprintf(g_pSimNetRefusalOut, "simulate: %s\n", line);
}

void SimNetSetConsole(const char* name, const char* value) {
  if (g_pConsole == nullptr) return;
  // An unknown name is passed over without a message. The value goes through "%s" so that a
  // percent sign in it is not read as a format.
  const int index = g_pConsole->FindVariable(name);
  if (index > 0) g_pConsole->SetVariableSilent(index, "%s", value);
}

}  // namespace

// What the room told since the run's last look.
struct CSimulationNet::SRoomEvents {
  // The flags are set by the events and not cleared here, so one raised in the middle of a pass is
  // still seen when the loop tests it. The codes beside them mean something only once their flag
  // is true.
  bool bStarts = false;
  bool bResult = false;
  DWORD dwResult = 0;
  bool bLeft = false;
  DWORD dwLeft = 0;
  // Counts joins, leaves and key changes of all players. The host only looks at whether it differs
  // from the last pass, not at how large it is.
  int iChanges = 0;
  CStagingRoomMgr* pMgr = nullptr;

  INT OnStarts(CStagingRoomMgr*) {
    bStarts = true;
    return 0;
  }
  INT OnResult(CStagingRoomMgr*, DWORD code) {
    bResult = true;
    dwResult = code;
    return 0;
  }
  INT OnLeft(CStagingRoomMgr* mgr, CPlayer* player, DWORD code, const char*) {
    // This machine left (the host is gone, or it refused the start).
    if (player == mgr->Player(mgr->LocalSlot())) {
      bLeft = true;
      dwLeft = code;
    }
    ++iChanges;
    return 0;
  }
  INT OnJoined(CStagingRoomMgr*, CPlayer*) {
    ++iChanges;
    return 0;
  }
  INT OnPlayerKey(CStagingRoomMgr*, CPlayer*, int, const char*, const char*) {
    ++iChanges;
    return 0;
  }
  // The sinks hold this object's address and the room's lists get pointers to the sinks, so the
  // object must not be copied or moved once Listen has run.
  CEventSink<INT, CStagingRoomMgr*> sinkStarts{this, &SRoomEvents::OnStarts};
  CEventSink<INT, CStagingRoomMgr*, DWORD> sinkResult{this, &SRoomEvents::OnResult};
  CEventSink<INT, CStagingRoomMgr*, CPlayer*, DWORD, const char*> sinkLeft{this, &SRoomEvents::OnLeft};
  CEventSink<INT, CStagingRoomMgr*, CPlayer*> sinkJoined{this, &SRoomEvents::OnJoined};
  CEventSink<INT, CStagingRoomMgr*, CPlayer*, int, const char*, const char*> sinkPlayerKey{
      this, &SRoomEvents::OnPlayerKey};

  void Listen(CStagingRoomMgr* mgr) {
    pMgr = mgr;
    mgr->m_OnGameStarts.Add(&sinkStarts);
    mgr->m_OnResult.Add(&sinkResult);
    mgr->m_OnPlayerLeft.Add(&sinkLeft);
    mgr->m_OnPlayerJoined.Add(&sinkJoined);
    mgr->m_OnPlayerKeyChanged.Add(&sinkPlayerKey);
  }
  // The sinks leave their lists as they go (before the manager does).
};

// A port of 0 still makes a host; only a negative one makes a guest. The options are kept by
// reference and must outlive this object.
CSimulationNet::CSimulationNet(const SSimulationOptions& options, std::FILE* err)
    : m_Options(options), m_pErr(err), m_bHost(options.iNetHostPort >= 0), m_pEvents(new SRoomEvents) {
  g_pSimNetRefusalOut = err;
  CNetGamePeer::SetRefusalSink(&SimNetRefusal);
}

CSimulationNet::~CSimulationNet() {
  CNetGamePeer::SetRefusalSink(nullptr);
  g_pSimNetRefusalOut = nullptr;
  // The game's dispatcher goes back only if this one is still installed; a dispatcher set since
  // then is left alone.
  if (m_pPeer != nullptr && m_pPeer->GetDispatcher() == this) m_pPeer->SetDispatcher(m_pGame);
  // Goes while the manager still exists, because the sinks take themselves off its lists. The
  // LeaveRoom below then no longer calls into them.
  delete m_pEvents;
  // The room and its socket go with the run.
  if (CStagingRoomMgr* mgr = PeekStagingRoomMgr()) {
    if (mgr->m_pRoom != nullptr) mgr->LeaveRoom(0, 0);
    mgr->Transport().SetClock(nullptr);
    // The room's clock is a lambda that holds this object, so it is taken out before the object
    // ends.
    mgr->SetClock(nullptr);
  }
  ReleaseStagingRoomMgr();
  NetInitialize(false);
}

// Adds the line end itself, so formats come without one. It does not flush; callers whose line
// must be out at once do that.
void CSimulationNet::Report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(m_pErr, format, args);
  va_end(args);
  std::fputc('\n', m_pErr);
}

bool CSimulationNet::Open() {
  // Registration comes before the time-out is set, since SimNetSetConsole ignores a name it cannot
  // find. A time-out of 0 or less leaves the variable as it is.
  if (g_pConsole != nullptr) (void)NetRegisterConsoleVariables();
  if (m_Options.iNetTimeoutMs > 0) SimNetSetConsole("net_DropTimeout", std::to_string(m_Options.iNetTimeoutMs).c_str());
  CStagingRoomMgr* mgr = GetStagingRoomMgr();
  mgr->SetRecords(nullptr, nullptr);
  mgr->SetNetworked(true);
  mgr->SetGameKind(0);
  // The room counts down on its own stepped clock; the socket's resends and
  // time-outs run on the wall clock.
  mgr->SetClock([this] { return m_dwRoomClock; });
  // Both clocks are in place before the socket opens, so nothing is timed on another clock first.
  mgr->Transport().SetClock(&SimNetWallUs);
  const WORD port = m_bHost ? static_cast<WORD>(m_Options.iNetHostPort) : 0;
  // A transport that is already open is kept as it is. The message below shows the general start
  // error, not the value OpenTransport returned.
  if (!mgr->Transport().IsOpen() && mgr->OpenTransport(port) != 0) {
    Report("simulate: the network port %u cannot be opened [%#010x]", static_cast<unsigned>(port),
           static_cast<unsigned>(kRoomErrorStart));
    return false;
  }
  // Networking as the multiplayer menu starts it (the socket is open).
  if (NetInitialize(true) != 0) {
    Report("simulate: the network cannot be started [%#010x]", static_cast<unsigned>(kRoomErrorStart));
    return false;
  }
  // Comes last, so that an Open that failed earlier has put no sinks on the lists.
  m_pEvents->Listen(mgr);
  return true;
}

void CSimulationNet::Pass() {
  // One step counts as 1 ms, but a pass takes the sleep plus the work, so this clock normally runs
  // a little behind the wall clock: a countdown of 1000 ms needs about 1000 passes.
  m_dwRoomClock += 1;
  if (CStagingRoomMgr* mgr = PeekStagingRoomMgr()) mgr->Think();
  usleep(1000);
}

int CSimulationNet::LocalSlot() const {
  const CStagingRoomMgr* mgr = PeekStagingRoomMgr();
  return mgr != nullptr ? mgr->LocalSlot() : 0;
}

bool CSimulationNet::SetUp() { return m_bHost ? SetUpHost() : SetUpGuest(); }

bool CSimulationNet::SetUpHost() {
  CStagingRoomMgr* mgr = GetStagingRoomMgr();
  // The scenario's computer slots are open to the peers; a slot a peer
  // takes has no computer player.
  struct SComputerSlot {
    int iSlot;
    DWORD dwType;
    LONG iDifficulty;
  };
  // Type and difficulty are kept because opening the slot overwrites its type, and the slots that
  // stay free are rebuilt from this list after the wait.
  std::vector<SComputerSlot> computers;
  for (int slot = 0; slot < kPlayerNormalCount; ++slot) {
    CPlayer* p = CPlayer::Get(slot);
    if (!p->HasFlag(kPlayerFlagExisting) || !p->IsComputer()) continue;
    computers.push_back({slot, p->GetType(), p->m_iDifficulty});
    p->SetExisting(false);
    p->SetType(kPlayerTypeOpen);
  }
  const DWORD opened = mgr->OpenRoom("Headless game", m_Options.iNetPlayers, "", false, 0, nullptr);
  if (opened != 0) {
    Report("simulate: the LAN room cannot be opened [%#010x]", static_cast<unsigned>(opened));
    return false;
  }
  // Can only be tested now, since the host's slot is read from the opened room.
  if (m_Options.bLocalSlotGiven && m_Options.iLocalSlot != mgr->LocalSlot()) {
    Report("simulate: -local %d: the host plays the scenario's human slot %d", m_Options.iLocalSlot, mgr->LocalSlot());
    return false;
  }
  if (mgr->m_iMaxPlayers < m_Options.iNetPlayers) {
    Report("simulate: -net-players %d: the scenario has room for %d players", m_Options.iNetPlayers,
           mgr->m_iMaxPlayers);
    return false;
  }
  Report("simulate: the LAN room is open on port %u; waiting for %d players",
         static_cast<unsigned>(mgr->Transport().GetPort()), m_Options.iNetPlayers);
  const DWORD begun = SimNetWallMs();
  DWORD settledSince = m_dwRoomClock;
  // No count is negative, so the first pass always sees a change and the settle time starts there.
  int changes = -1;
  for (;;) {
    Pass();
    if (changes != m_pEvents->iChanges) {
      changes = m_pEvents->iChanges;
      settledSince = m_dwRoomClock;
    }
    // Each change restarts the settle time: a join at room clock 500 and a slot change at 520 let
    // the loop end at 820 at the earliest. The player count alone would start the game before a
    // guest's slot request had been handled.
    if (mgr->CountPlayers() >= m_Options.iNetPlayers && m_dwRoomClock - settledSince >= kSimNetSettleMs) break;
    if (SimNetWallMs() - begun > kSimNetWaitMs) {
      Report("simulate: %d of %d players joined within %u s", mgr->CountPlayers(), m_Options.iNetPlayers,
             static_cast<unsigned>(kSimNetWaitMs / 1000));
      return false;
    }
  }
  // The computer slots no peer took are computer players again, on every
  // machine.
  for (const SComputerSlot& c : computers) {
    CPlayer* p = mgr->Player(c.iSlot);
    // The slot was emptied before the room opened, so a player that exists here is a peer who took
    // it.
    if (p->HasFlag(kPlayerFlagExisting)) continue;
    // The type goes in the low byte and the difficulty in the next one: type 2 with difficulty 1
    // gives 0x102, sent as "258".
    mgr->SendPlayerKey(p, RoomKeys::kType, "%ld",
                       static_cast<long>((c.dwType & 0xFFu) | ((static_cast<DWORD>(c.iDifficulty) & 0xFFu) << 8)));
  }
  for (int slot = 0; slot < kPlayerNormalCount; ++slot) {
    const CPlayer* p = mgr->Player(slot);
    if (p->HasFlag(kPlayerFlagExisting) && !p->IsComputer() && p->GetLocation() == kPlayerRemote)
      Report("simulate: player \"%s\" plays slot %d", p->GetName(), slot);
  }
  const DWORD counting = mgr->StartCountdown(kSimNetCountdownMs, kSimNetLockMs);
  if (counting != 0) {
    Report("simulate: the countdown cannot start [%#010x]", static_cast<unsigned>(counting));
    return false;
  }
  // The countdown gets a time limit of its own; the time spent waiting for players does not count
  // against it.
  const DWORD counted = SimNetWallMs();
  while (!m_pEvents->bStarts) {
    Pass();
    if (SimNetWallMs() - counted > kSimNetWaitMs) {
      Report("simulate: the countdown did not end");
      return false;
    }
  }
  return true;
}

bool CSimulationNet::SetUpGuest() {
  CStagingRoomMgr* mgr = GetStagingRoomMgr();
  // A return of 0 only means that the request went out. The host's answer arrives later as a
  // result event, during a pass.
  const DWORD joined = mgr->JoinRoom(m_Options.strNetJoin.c_str(), nullptr);
  if (joined != 0) {
    Report("simulate: -net-join %s: no room can be joined there [%#010x]", m_Options.strNetJoin.c_str(),
           static_cast<unsigned>(joined));
    return false;
  }
  const DWORD begun = SimNetWallMs();
  bool asked = false;
  for (;;) {
    Pass();
    // Tested before bLeft, so when one pass brings both, the code of the refusal is the one
    // reported.
    if (m_pEvents->bResult && XxxFailed(m_pEvents->dwResult)) {
      Report("simulate: the host at %s did not take this copy [%#010x]", m_Options.strNetJoin.c_str(),
             static_cast<unsigned>(m_pEvents->dwResult));
      return false;
    }
    if (m_pEvents->bLeft) {
      if (m_pEvents->dwLeft == kRoomErrorLost)
        Report("simulate: the connection to the host was lost [%#010x]", static_cast<unsigned>(kRoomErrorLost));
      else if (m_pEvents->dwLeft == kRoomErrorNoGameFile)
        Report("simulate: the host's game is not the scenario of -simulate [%#010x]",
               static_cast<unsigned>(m_pEvents->dwLeft));
      else
        Report("simulate: this copy left the host's room [%#010x]", static_cast<unsigned>(m_pEvents->dwLeft));
      // Set here without OnHostLost, because the loss has just been reported; a later OnHostLost
      // then stays silent.
      m_bHostLost = m_pEvents->dwLeft == kRoomErrorLost;
      return false;
    }
    // Joined: the slot of -local is asked for once.
    if (m_pEvents->bResult && !asked && m_Options.bLocalSlotGiven && mgr->LocalSlot() != m_Options.iLocalSlot) {
      mgr->SendPlayerKey(mgr->Player(mgr->LocalSlot()), RoomKeys::kSlot, "%d", m_Options.iLocalSlot);
      asked = true;
    }
    if (m_pEvents->bStarts) break;
    if (SimNetWallMs() - begun > kSimNetWaitMs) {
      Report("simulate: the host at %s did not start within %u s", m_Options.strNetJoin.c_str(),
             static_cast<unsigned>(kSimNetWaitMs / 1000));
      return false;
    }
  }
  // The answer to the slot request is not waited for as such; what counts is the slot held when
  // the game starts.
  if (m_Options.bLocalSlotGiven && mgr->LocalSlot() != m_Options.iLocalSlot) {
    Report("simulate: -local %d: the host gave this copy slot %d (the slot asked for is not open)",
           m_Options.iLocalSlot, mgr->LocalSlot());
    return false;
  }
  Report("simulate: joined %s from port %u as slot %d", m_Options.strNetJoin.c_str(),
         static_cast<unsigned>(mgr->Transport().GetPort()), mgr->LocalSlot());
  return true;
}

void CSimulationNet::Attach(CNetGamePeer* peer) {
  m_pPeer = peer;
  // The old dispatcher is read before it is replaced. A second Attach to the same peer would store
  // this object as its own target, and every forwarded call would then recurse without end.
  m_pGame = peer->GetDispatcher();
  peer->SetDispatcher(this);
}

void CSimulationNet::Linger() {
  CStagingRoomMgr* mgr = PeekStagingRoomMgr();
  if (mgr == nullptr || m_pPeer == nullptr || !m_pPeer->IsNetworked()) return;
  CNetTransport& transport = mgr->Transport();
  const DWORD begun = SimNetWallMs();
  // One second more than the drop time-out, so a silent guest can be dropped by the peer before
  // the loop gives up: 5000 ms gives 6000.
  const DWORD limit = net_DropTimeout() + 1000;
  while (SimNetWallMs() - begun < limit) {
    transport.Flush();
    mgr->Think();
    // Asked again after Think, which may have ended the networking.
    if (!m_pPeer->IsNetworked()) return;
    if (m_bHost && m_pPeer->CountLiveGuests() == 0) return;
    if (!m_bHost) {
      bool delivered = true;
      // One connection with unacknowledged data is enough to go on waiting; with no connections
      // left the guest returns at once.
      for (DWORD connection : transport.Connections()) delivered = delivered && transport.InFlight(connection) == 0;
      if (delivered) return;
    }
    usleep(1000);
  }
}

DWORD CSimulationNet::Apply(BYTE sender, const BYTE* record, DWORD size, bool fromReplay) {
  // The peer may have had no dispatcher when Attach ran, so each forward tests for null. Apply
  // then answers 0 and MayChat allows the chat.
  return m_pGame != nullptr ? m_pGame->Apply(sender, record, size, fromReplay) : 0;
}
bool CSimulationNet::MayChat(BYTE sender, DWORD recipient) {
  return m_pGame == nullptr || m_pGame->MayChat(sender, recipient);
}
void CSimulationNet::Reset() {
  if (m_pGame != nullptr) m_pGame->Reset();
}
void CSimulationNet::BuildTurnReport(SNetTurnReport& report) {
  if (m_pGame != nullptr) m_pGame->BuildTurnReport(report);
}
void CSimulationNet::OnTurnReport(BYTE slot, const SNetTurnReport& report, DWORD roundTripMs) {
  if (m_pGame != nullptr) m_pGame->OnTurnReport(slot, report, roundTripMs);
}
void CSimulationNet::OnTurnReportsDone() {
  if (m_pGame != nullptr) m_pGame->OnTurnReportsDone();
}

void CSimulationNet::OnPlayerDropped(BYTE slot) {
  Report("simulate: frame %d: slot %u dropped [%#010x]", static_cast<int>(m_iFrame), static_cast<unsigned>(slot),
         static_cast<unsigned>(kNetErrorLost));
  // Flushed so that the line is out before the game deals with the drop.
  std::fflush(m_pErr);
  if (m_pGame != nullptr) m_pGame->OnPlayerDropped(slot);
}

void CSimulationNet::OnHostLost(DWORD code) {
  // The run ends here (the game's own answer, leaving the game for the main
  // menu, is the window's).
  if (m_bHostLost) return;
  m_bHostLost = true;
  Report("simulate: the connection to the host was lost [%#010x]", static_cast<unsigned>(code));
  std::fflush(m_pErr);
}

bool SimReadStopHook(LONG& frame) {
  const char* text = std::getenv("VORNA_TEST_STOP");
  if (text == nullptr) return false;
  char* end = nullptr;
  const long f = std::strtol(text, &end, 10);
  // Text without a number leaves end at its start and is refused. Blanks after the number are
  // accepted, so "12 " passes and "12x" does not; frame is written only on success.
  if (end == text || f < 1 || f > kSimMaxFrame) return false;
  while (*end == ' ') ++end;
  if (*end != '\0') return false;
  frame = static_cast<LONG>(f);
  return true;
}

bool SimReadForgeHook(LONG& frame, int& slot) {
  const char* text = std::getenv("VORNA_TEST_FORGE");
  if (text == nullptr) return false;
  char* end = nullptr;
  const long f = std::strtol(text, &end, 10);
  if (end == text || f < 1 || f > kSimMaxFrame) return false;
  const char* rest = end;
  // strtol skips the blank between the numbers itself: "120 3" gives frame 120 and slot 3, while
  // "120" alone stops here. Neither output is written until both numbers have passed.
  const long s = std::strtol(rest, &end, 10);
  if (end == rest || s < 0 || s > 11) return false;
  while (*end == ' ') ++end;
  if (*end != '\0') return false;
  frame = static_cast<LONG>(f);
  slot = static_cast<int>(s);
  return true;
}
