/*
 * Serves battle simulations to one local client at a time, driven by repeated calls of
 * SpecAIServerPipe. Poll moves socket bytes into m_Inbox, AnswerHeld feeds them to m_Reader, and
 * Answer replies at once or hands the request to the service player's tactic. A simulation
 * outlasts the call that starts it: the tactic is given m_abReply and m_dwReplyLength, and a later
 * Poll sees the end and sends the result. Requests that arrived behind it wait in m_Inbox. Closing
 * the client also resets the inbox and the reader, so nothing carries over to the next one.
 */
#include "ai/service/AIBattleService.h"

#include <csignal>
#include <memory>

#include "ai/AIBattleSimulation.h"
#include "ai/AIPlayerHolder.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/XxxLog.h"
#include "gameserver/players/PlayerRecords.h"
#include "platform/posix/PosixLocalSocket.h"
#include "platform/win32/Win32ProcessSignals.h"

namespace {

// The slot whose computer player runs the simulations.
constexpr int kServiceSlot = 12;
// How long a reply may wait for a client that does not read.
constexpr int kReplyTimeoutMs = 10000;
// Reads of one serving step (the rest waits for the next step).
constexpr int kReadsPerPoll = 32;
constexpr std::size_t kReadChunk = 16384;

SAIBattleServiceFacts g_BattleServiceFacts;

CAIPlayer* ServicePlayer() {
  const SAIBattleServiceFacts& facts = AIGetBattleServiceFacts();
  if (facts.pfnPlayer != nullptr) return facts.pfnPlayer();
  // Without an installed hook the player comes from the slot's holder; null means that no player
  // can run a simulation.
  CAIPlayerHolder* holder = g_aPlayerRecords[kServiceSlot].pAIHolder;
  return holder != nullptr ? holder->GetPlayer() : nullptr;
}

void RunExitCommand() {
  const SAIBattleServiceFacts& facts = AIGetBattleServiceFacts();
  if (facts.pfnExit != nullptr) {
    facts.pfnExit();
    return;
  }
  // The program ends as it does for a stop the system asks of it: the exit
  // command would ask first, and nobody sits at this copy to answer.
  XxxNoteStopSignal(SIGTERM);
}

}  // namespace

void AISetBattleServiceFacts(const SAIBattleServiceFacts* facts) {
  // The facts are copied, so the caller's struct may go afterwards; null puts back the defaults.
  g_BattleServiceFacts = facts != nullptr ? *facts : SAIBattleServiceFacts();
}

const SAIBattleServiceFacts& AIGetBattleServiceFacts() { return g_BattleServiceFacts; }

CAIBattleService::~CAIBattleService() { Close(); }

bool CAIBattleService::Open() {
  const std::string folder = XxxPrivateRuntimeFolder();
  if (folder.empty()) {
    XxxLog("AI battle service: no private runtime folder; the service stays off");
    return false;
  }
  return OpenAt(folder + "/" + kAIBattleServiceSocketName);
}

bool CAIBattleService::OpenAt(const std::string& path) {
  // An earlier listener and client go first, and the members are set only on success, so a failure
  // leaves the service closed.
  Close();
  int listener = -1;
  const EXxxLocalResult result = XxxListenLocal(path, &listener);
  if (result != eXxxLocalOk) {
    XxxLog("AI battle service: the socket %s cannot be made (%d); the service stays off", path.c_str(),
           static_cast<int>(result));
    return false;
  }
  m_iListener = listener;
  m_Path = path;
  return true;
}

void CAIBattleService::Close() {
  CloseClient();
  if (m_iListener >= 0) XxxCloseLocal(m_iListener, m_Path);
  m_iListener = -1;
  m_Path.clear();
}

void CAIBattleService::CloseClient() {
  if (m_iClient >= 0) XxxCloseLocal(m_iClient);
  m_iClient = -1;
  m_Inbox.clear();
  // A fresh reader drops a half-read request, which would otherwise run into the next client's
  // first bytes.
  m_Reader = CAIBattleRequestReader();
  m_bClientEnded = false;
}

void CAIBattleService::Adopt(int connection, uid_t peerUser) {
  if (connection < 0) return;
  // The connection is owned from here on: a foreign one is closed without disturbing the current
  // client, an accepted one replaces it.
  if (peerUser != XxxLocalUser()) {
    ++m_dwRefused;
    XxxCloseLocal(connection);
    return;
  }
  CloseClient();
  m_iClient = connection;
}

void CAIBattleService::Poll() {
  if (m_bExit) return;
  if (m_bSimulating) {
    // Either sign ends the wait: a reply length has been written, or the simulation is no longer
    // marked as running.
    if (m_dwReplyLength == 0 && AIIsBattleSimulationRunning()) return;
    FinishSimulation();
  }
  AcceptClients();
  if (m_iClient >= 0) ReadClient();
}

void CAIBattleService::AcceptClients() {
  // One client at a time; the others wait in the listener's queue. Clients
  // of another user are closed as they come.
  while (m_iListener >= 0 && m_iClient < 0) {
    int connection = -1;
    uid_t peer = 0;
    if (XxxAcceptLocal(m_iListener, &connection, &peer) != eXxxLocalOk) return;
    Adopt(connection, peer);
  }
}

void CAIBattleService::ReadClient() {
  BYTE chunk[kReadChunk];
  // The size is tested before each read, so the inbox can pass the limit by less than one chunk.
  // From empty, four full chunks of 16384 bytes reach 65536 and stop the reading.
  for (int i = 0; i < kReadsPerPoll && !m_bClientEnded && m_Inbox.size() < kAIBattleRequestLimit; ++i) {
    std::size_t got = 0;
    const EXxxLocalResult result = XxxReceiveLocal(m_iClient, chunk, sizeof(chunk), &got);
    if (result == eXxxLocalWouldBlock) break;
    if (result == eXxxLocalClosed) {
      m_bClientEnded = true;
      break;
    }
    if (result != eXxxLocalOk) {
      CloseClient();
      return;
    }
    m_Inbox.insert(m_Inbox.end(), chunk, chunk + got);
  }
  // When a simulation has just started, m_bClientEnded stays set and the closing is left to a
  // later step, so the client can still get its reply.
  if (!AnswerHeld()) return;
  if (m_bClientEnded) {
    // What the client left unfinished is a bad request of its own.
    if (m_Reader.End() == eAIBattleReadError) ReplyError(m_Reader.GetError());
    CloseClient();
  }
}

bool CAIBattleService::AnswerHeld() {
  // The client is tested on every round because a failed send inside Answer closes it and empties
  // the inbox.
  while (m_iClient >= 0 && !m_Inbox.empty()) {
    std::size_t used = 0;
    const EAIBattleReadState state = m_Reader.Feed(m_Inbox.data(), m_Inbox.size(), &used);
    // Erased before answering, as Answer may clear the inbox through CloseClient. When more bytes
    // are needed, Feed has taken everything and the inbox is empty.
    m_Inbox.erase(m_Inbox.begin(), m_Inbox.begin() + static_cast<std::ptrdiff_t>(used));
    if (state == eAIBattleReadMore) break;
    if (state == eAIBattleReadError) {
      // After a bad count the stream's requests cannot be told apart any
      // more: the client is answered and closed.
      ReplyError(m_Reader.GetError());
      CloseClient();
      return false;
    }
    Answer(m_Reader.Take());
    // Later requests stay in the inbox, so replies keep the order of the requests.
    if (m_bSimulating || m_bExit) return false;
  }
  return m_iClient >= 0;
}

void CAIBattleService::Answer(const SAIBattleRequest& request) {
  if (request.lCode == kAIBattleCodeExit) {
    // Set before the exit hook runs, so Poll and SpecAIServerPipe do nothing more and the closed
    // socket is not opened again.
    m_bExit = true;
    Close();
    RunExitCommand();
    return;
  }
  if (request.lCode != kAIBattleCodeSimulate) {
    // An empty reply puts no byte on the socket; the client stays connected.
    Reply(nullptr, 0);
    return;
  }
  const EAIBattleError error = AICheckBattleTypes(request, AIGetBattleServiceFacts().pfnTypeCheck);
  if (error != eAIBattleNoError) {
    ReplyError(error);
    return;
  }
  StartSimulation(request);
}

void CAIBattleService::StartSimulation(const SAIBattleRequest& request) {
  CAIPlayer* player = ServicePlayer();
  if (player == nullptr) {
    XxxLog("AI battle service: no computer player runs the simulations; the request gets an empty reply");
    Reply(nullptr, 0);
    return;
  }
  // A simulation tactic the player already has is used again; one is made only when none is found.
  auto* tactic = dynamic_cast<CAITactics_SimulateBattle*>(player->FindThinkNode(CAITactics_SimulateBattle::AIClassName()));
  if (tactic == nullptr) tactic = AINew<CAITactics_SimulateBattle>(player, player);
  // Must be zero before the run, since Poll takes any other value as a finished reply.
  m_dwReplyLength = 0;
  tactic->Setup(request, m_abReply, &m_dwReplyLength);
  m_bSimulating = true;
  AISetBattleSimulationRunning(true);
}

void CAIBattleService::FinishSimulation() {
  m_bSimulating = false;
  // Kept in a local so that the member is zero again before AnswerHeld can start the next
  // simulation.
  const DWORD length = m_dwReplyLength;
  m_dwReplyLength = 0;
  // A run that ended without a reply (its player went) answers nothing.
  if (length != 0) Reply(m_abReply, length);
  if (m_iClient >= 0) AnswerHeld();
}

void CAIBattleService::Reply(const BYTE* data, std::size_t size) {
  if (m_iClient < 0 || size == 0) return;
  // A client that does not take its reply within the timeout is dropped, so it cannot hold up the
  // service for longer.
  if (XxxSendLocal(m_iClient, data, size, kReplyTimeoutMs) != eXxxLocalOk) CloseClient();
}

void CAIBattleService::ReplyError(EAIBattleError error) {
  BYTE reply[kAIBattleErrorReplyBytes];
  AIWriteBattleErrorReply(error, reply);
  Reply(reply, sizeof(reply));
}

CAIBattleService& AIGetBattleService() {
  // Never deleted, so the reference stays valid during the program's shutdown; the exit request
  // closes the socket itself.
  static CAIBattleService* const s_pService = new CAIBattleService();
  return *s_pService;
}

namespace {
bool g_bServiceOpenTried = false;
bool g_bNotOneMachineLogged = false;
}  // namespace

void SpecAIServerPipe() {
  if (!AIIsBattleSimulationService()) return;
  const SAIBattleServiceFacts& facts = AIGetBattleServiceFacts();
  // Without an installed answer the game counts as shared and the service stays off.
  if (facts.pfnIsOneMachine == nullptr || !facts.pfnIsOneMachine()) {
    if (!g_bNotOneMachineLogged) XxxLog("AI battle service: off in a game that other machines share");
    g_bNotOneMachineLogged = true;
    return;
  }
  CAIBattleService& service = AIGetBattleService();
  if (service.IsExitRequested()) return;
  // Opening is tried once per run, so a socket that cannot be made is not retried and logged at
  // each call.
  if (!service.IsListening() && !g_bServiceOpenTried) {
    g_bServiceOpenTried = true;
    service.Open();
  }
  service.Poll();
}
