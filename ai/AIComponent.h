// The AI's part of the game server: the message bridge through which the
// "ServerSide" component hears the server messages that become the computer
// players' notifications, the AI's message step of every frame, the
// strategy choices of the player slots, the factories of the think nodes
// that the computer players make by class name, and the AI's shutdown.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIPlayer;
class CMessage;
class CAIThink;
class ServerSide;

// The server message kinds the computer players hear, in the order they
// are subscribed, and what each becomes: the notification code, where its
// data word comes from (0 none, 1 the message's first value, 2 its second)
// and whether it goes to every computer player or to the slot in the
// message's first value. A finished product (kind 20) is read as the new
// entity, its owner as the first value and the order of the owner's
// production plan that it answers as the second.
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
// The message's entity and its two values as the route reads them (a
// finished product's as said above); zeros for a message of neither form.
void AIMessageFields(const CMessage& message, EntityId* entity, LONG* first, LONG* second);

// The component subscribes itself at the server's message control for the
// twelve kinds (its construction) and leaves them (its destruction).
void SubscribeAIMessages(ServerSide* side);
void UnsubscribeAIMessages(ServerSide* side);
// Takes every queued message of the component and hands its notification
// (a new CSvMsg_1Entity1Param of kind 1 with the message's entity, the code
// and the data word) to all computer players or to one slot's.
void ProcessAIMessages(ServerSide* side);
// Drops every message queued for the component without a notification (a
// loaded game's own re-making of the saved entities queues "created"
// messages that the saved computer players already hold); the count
// dropped.
DWORD DropQueuedAIMessages(ServerSide* side);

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
// (the node enters the player's think list itself), registered by name
// while it lives (tests put their own makers in front of the built-in
// ones this way).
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
// The maker of a think node class that the game makes by name
// (AIThinkNodeTable.cpp); null for any other name.
PFN_AINEWTHINKNODE AIFindBuiltInThinkNodeMaker(const char* className);
// A new think node of the named class: a registered factory's (the latest
// registered first), else the built-in maker's; null when none makes it.
CAIThink* AICreateThinkNode(CAIPlayer* player, const char* className);

// The game server's game time in milliseconds (0 without a game server).
DWORD AIServerGameTime();

// The expansion spots of one race: where its expansion building would stand
// next to a gold field, best first per field. The source and the gem source
// are named by entity id (each computer player finds its own record of
// them); the two values are the caller's.
struct SAISpot {
  DWORD dwIndex = 0;
  MapPos mpPos;
  EntityId eidSource;
  EntityId eidGem;
  DWORD dwFirst = 0;
  DWORD dwSecond = 0;
};
inline constexpr DWORD kAISpotLimit = 16384;
struct SAISpotTable {
  DWORD dwCount = 0;
  DWORD dwTypeIndex = 0;
  DWORD dwUniqueId = 0;
  // Room for kAISpotLimit spots once the slot-12 computer player computes
  // them; no storage before.
  std::vector<SAISpot> spots;
};

// The three races' spot tables (0 Human, 1 Horde, 2 Daravezaz): computed
// once per game by the slot-12 computer player and read by every other
// one. They belong to the AI, not to a player, so that no reader keeps a
// pointer into a player that is gone; the generation grows with every
// reset, and a view taken of an earlier generation reads as empty.
class CAISpotTables {
 public:
  static constexpr int kRaceCount = 3;
  // Empties the tables (the storage is freed) and starts a new generation.
  void Reset();
  // Empties one race's table, gives it room for kAISpotLimit spots and sets
  // its type.
  void Begin(int race, DWORD typeIndex, DWORD uniqueId);
  // Appends a spot (its index the next one); a spot past kAISpotLimit is
  // dropped with one log line, and false.
  bool Append(int race, SAISpot spot);
  const SAISpotTable* Get(int race) const { return race >= 0 && race < kRaceCount ? &m_aTables[race] : nullptr; }
  DWORD GetGeneration() const { return m_dwGeneration; }

 private:
  SAISpotTable m_aTables[kRaceCount];
  DWORD m_dwGeneration = 1;
};
extern CAISpotTables g_AISpotTables;
