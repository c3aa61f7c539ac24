// The AI's part of the game server: the message bridge through which the
// "ServerSide" component hears the server messages that become the computer
// players' notifications, the AI's message step of every frame, the
// strategy choices of the player slots, the factories of the think nodes
// that the computer players make by class name, and the AI's shutdown.
#pragma once

#include "platform/win32/Win32Types.h"

class CAIPlayer;
class CAIThink;
class ServerSide;

// The server message kinds the computer players hear, in the order they
// are subscribed, and what each becomes: the notification code, where its
// data word comes from (0 none, 1 the message's first value, 2 its second)
// and whether it goes to every computer player or to the slot in the
// message's first value.
struct SAIMessageRoute {
  BYTE ucKind;
  LONG lCode;
  BYTE ucData;
  bool bToAll;
};
inline constexpr int kAIMessageRouteCount = 12;
extern const SAIMessageRoute g_aAIMessageRoutes[kAIMessageRouteCount];
// The route of a server message kind; null for a kind the AI does not hear.
const SAIMessageRoute* AIFindMessageRoute(BYTE kind);

// The component subscribes itself at the server's message control for the
// twelve kinds (its construction) and leaves them (its destruction).
void SubscribeAIMessages(ServerSide* side);
void UnsubscribeAIMessages(ServerSide* side);
// Takes every queued message of the component and hands its notification
// (a new CSvMsg_1Entity1Param of kind 1 with the message's entity, the code
// and the data word) to all computer players or to one slot's.
void ProcessAIMessages(ServerSide* side);

// The AI's message control: the game server's "ServerSide" registers with
// it; its step, once a server frame, processes the AI's messages.
class CAIMessageControl {
 public:
  void Register(ServerSide* side) { m_pServerSide = side; }
  void Unregister(ServerSide* side) {
    if (m_pServerSide == side) m_pServerSide = nullptr;
  }
  void Step();

  ServerSide* m_pServerSide = nullptr;
  DWORD m_dwSteps = 0;
};
extern CAIMessageControl g_AIMessageControl;

// The strategy choices a race's players may pick from.
inline constexpr int kAIStrategyChoiceCount = 6;
int GetStrategyChoiceCount(int race);
// The low byte of value into the choice table at the low byte of slot
// (nothing for an index past the table).
void SetPlayerStrategyChoice(int slot, LONG value);
void ResetAIExceptionCount();
// The AI's shutdown when the game server's globals are released: the chain
// of live AI objects is cleared and the class records' measure nodes are
// deleted.
void ReleaseAIGlobals();

// A factory that makes a new think node of a class for a computer player
// (the node enters the player's think list itself); the classes register
// theirs by name.
using PFN_AINEWTHINKNODE = CAIThink* (*)(CAIPlayer* player);
class CAIThinkNodeFactory {
 public:
  CAIThinkNodeFactory(const char* className, PFN_AINEWTHINKNODE create);
  CAIThinkNodeFactory(const CAIThinkNodeFactory&) = delete;
  CAIThinkNodeFactory& operator=(const CAIThinkNodeFactory&) = delete;
  ~CAIThinkNodeFactory();

  const char* m_pszClassName;
  PFN_AINEWTHINKNODE m_pfnCreate;
  CAIThinkNodeFactory* m_pNext = nullptr;
};
// A new think node of the named class; null when no factory makes it.
CAIThink* AICreateThinkNode(CAIPlayer* player, const char* className);

// The game server's game time in milliseconds (0 without a game server).
DWORD AIServerGameTime();
