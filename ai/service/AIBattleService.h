// The battle-simulation service: a copy of the game started with the
// multiple-instance switch, in a game of one machine, listens on the
// private local socket "ai-battle-service" of the user's runtime folder and
// answers one client at a time. A client of another user is closed at
// once. Every request is checked before it touches the game; a simulation
// runs as the service player's simulation tactic while the game control
// runs server frames back to back, and its 64-byte reply is written when
// it ends. The service is polled on the main thread by the game control's
// think; it never blocks for a client.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "ai/service/AIBattleRequest.h"
#include "ai/service/AISimulateBattle.h"

class CAIPlayer;

inline constexpr const char* kAIBattleServiceSocketName = "ai-battle-service";

// What the service asks of the game (the game's answers when installed, a
// test's when set; without them the service opens nothing).
struct SAIBattleServiceFacts {
  // No peer shares the game (a headless run or a single-player session).
  bool (*pfnIsOneMachine)() = nullptr;
  // Ends the program (by default as a stop the system asks of it does).
  void (*pfnExit)() = nullptr;
  // The computer player whose simulation tactic runs the battles (slot
  // 12's when null).
  CAIPlayer* (*pfnPlayer)() = nullptr;
  // The type check of the entries (the side tables of slots 1 and 2 when
  // null).
  PFN_AIBATTLETYPECHECK pfnTypeCheck = nullptr;
};
void AISetBattleServiceFacts(const SAIBattleServiceFacts* facts);
const SAIBattleServiceFacts& AIGetBattleServiceFacts();

class CAIBattleService {
 public:
  CAIBattleService() = default;
  CAIBattleService(const CAIBattleService&) = delete;
  CAIBattleService& operator=(const CAIBattleService&) = delete;
  ~CAIBattleService();

  // Listens at "ai-battle-service" in the private runtime folder, or at
  // the path given; false (logged) when the socket cannot be made.
  bool Open();
  bool OpenAt(const std::string& path);
  // Closes the client and the listener (the socket file goes).
  void Close();
  // One serving step: a finished simulation's reply is written; a waiting
  // client is taken (or closed when of another user); the client's bytes
  // are read and its requests answered, until a simulation starts or no
  // byte is left.
  void Poll();
  // Serves a connected socket (a socket pair in the tests) as if it had
  // been accepted from a peer of that user id.
  void Adopt(int connection, uid_t peerUser);

  bool IsListening() const { return m_iListener >= 0; }
  bool HasClient() const { return m_iClient >= 0; }
  bool IsSimulating() const { return m_bSimulating; }
  bool IsExitRequested() const { return m_bExit; }
  const std::string& GetPath() const { return m_Path; }
  // Clients closed for their user id so far.
  DWORD GetRefusedCount() const { return m_dwRefused; }

 private:
  void AcceptClients();
  void ReadClient();
  // Answers the requests held; false once the client is to be left alone
  // for now (a simulation runs, the client is gone, the program ends).
  bool AnswerHeld();
  void Answer(const SAIBattleRequest& request);
  void StartSimulation(const SAIBattleRequest& request);
  void FinishSimulation();
  void Reply(const BYTE* data, std::size_t size);
  void ReplyError(EAIBattleError error);
  void CloseClient();

  int m_iListener = -1;
  std::string m_Path;
  int m_iClient = -1;
  CAIBattleRequestReader m_Reader;
  // Bytes read from the client and not yet fed to the reader.
  std::vector<BYTE> m_Inbox;
  bool m_bClientEnded = false;
  bool m_bSimulating = false;
  bool m_bExit = false;
  DWORD m_dwRefused = 0;
  BYTE m_abReply[kAIBattleReplyBytes] = {};
  DWORD m_dwReplyLength = 0;
};

// The program's service (made at its first use).
CAIBattleService& AIGetBattleService();
