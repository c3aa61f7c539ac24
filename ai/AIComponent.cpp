/*
 * Turns server messages into notifications for computer players and keeps the AI's shared state.
 * SubscribeAIMessages enters the component's listener at the server's message control; after that
 * each step drains the queue, looks up a route by message kind, reads the fields and sends one
 * notification to all players or to one slot. The route table drives both the subscription and the
 * lookup, so the two cannot drift apart. The rest is global: the list of think node factories, the
 * chain of live AI objects, the script choices and the spot tables, which are filled by Begin and
 * then Append.
 */
#include "ai/AIComponent.h"

#include <cstring>
#include <new>

#include "ai/AIConsole.h"
#include "ai/AIPlayerHolder.h"
#include "ai/economy/AIPlanProduce.h"
#include "ai/objects/AIClassRegistration.h"
#include "ai/objects/AIP.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxLog.h"
#include "core/errors/XxxException.h"
#include "core/memory/MemoryControl.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerComponent.h"
#include "gameserver/server/GameServerGlobals.h"

// Holds the registered ServerSide as a plain pointer, so the side has to unregister before it goes
// away.
CAIMessageControl g_AIMessageControl;

// Each kind appears once, since the lookup stops at the first match. The broadcast rows carry no
// data word; the rows for one slot take it from the first or second value.
const SAIMessageRoute g_aAIMessageRoutes[kAIMessageRouteCount] = {
    {0, 1, 0, true},   {2, 9, 0, true},   {3, 2, 0, true},   {7, 4, 0, true},
    {13, 4, 0, true},  {15, 3, 0, true},  {22, 8, 1, false}, {23, 6, 2, false},
    {18, 7, 2, false}, {20, 5, 2, false}, {24, 10, 2, false}, {8, 11, 0, true},
};

namespace {

// Constant initialisation sets the head before any constructor runs, so factories that are static
// objects in other sources can link themselves in whatever the start-up order.
constinit CAIThinkNodeFactory* g_pAIFirstThinkNodeFactory = nullptr;

// The production queue's message of a finished product.
constexpr BYTE kAIProductFinishedKind = 20;

// The finished product as its owner's computer player hears it: the new
// entity (the producer itself for a product that makes none), the owner as
// the slot and, as the second value, the order of the owner's production
// plan that the product answers. The production queue posts the producer,
// the new entity, the product's type id and the owner.
void AIProductFields(const CSvMsg& message, EntityId* entity, LONG* first, LONG* second) {
  *entity = message.m_eidSecond.wId != 0 ? message.m_eidSecond : message.m_eidFirst;
  *first = message.m_lValue2;
  *second = 0;
  // The slot comes from the message and indexes the player records, so it is checked first. For a
  // bad slot, or one without a computer player, the order number stays 0 while entity and owner
  // are still reported.
  const LONG slot = message.m_lValue2;
  if (slot < 0 || slot >= kPlayerSlotCount) return;
  const CAIPlayerHolder* holder = g_aPlayerRecords[slot].pAIHolder;
  const CAIPlayer* player = holder != nullptr ? holder->GetPlayer() : nullptr;
  if (player != nullptr)
    *second = static_cast<LONG>(
        AIProductionOrderOf(*player, message.m_eidFirst, static_cast<DWORD>(message.m_lValue1)));
}

}  // namespace

void AIMessageFields(const CMessage& message, EntityId* entity, LONG* first, LONG* second) {
  *entity = EntityId();
  *first = 0;
  *second = 0;
  // The form is told by the object's dynamic type; the kind byte is looked at only to single out
  // the finished product, whose values mean something else.
  if (const auto* two = dynamic_cast<const CSvMsg*>(&message)) {
    if (message.type == kAIProductFinishedKind) {
      AIProductFields(*two, entity, first, second);
      return;
    }
    *entity = two->m_eidFirst;
    *first = two->m_lValue1;
    *second = two->m_lValue2;
  } else if (const auto* one = dynamic_cast<const CSvMsg_1Entity1Param*>(&message)) {
    *entity = one->m_eidEntity;
    *first = one->m_lValue;
  }
}

namespace {

// A notification on the game server's memory; null when none can be had
// (the holders ignore a null notification).
CSvMsg_1Entity1Param* AINewNotification() {
  // Both kinds of allocation failure become null, so one lost notification does not break off the
  // draining of the queue.
  try {
    return new (__FILE__, __LINE__, g_pGSMemoryControl, nullptr) CSvMsg_1Entity1Param(1);
  } catch (const CXxxCException&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

const SAIMessageRoute* AIFindMessageRoute(BYTE kind) {
  for (const SAIMessageRoute& route : g_aAIMessageRoutes)
    if (route.ucKind == kind) return &route;
  return nullptr;
}

void SubscribeAIMessages(ServerSide* side) {
  if (side == nullptr || side->GetServer() == nullptr || side->GetServer()->m_pMessageControl == nullptr) return;
  for (const SAIMessageRoute& route : g_aAIMessageRoutes)
    side->m_AIListener.Subscribe(side->GetServer()->m_pMessageControl, route.ucKind);
}

void UnsubscribeAIMessages(ServerSide* side) {
  if (side == nullptr || side->GetServer() == nullptr || side->GetServer()->m_pMessageControl == nullptr) return;
  for (const SAIMessageRoute& route : g_aAIMessageRoutes)
    side->m_AIListener.Unsubscribe(side->GetServer()->m_pMessageControl, route.ucKind);
}

void ProcessAIMessages(ServerSide* side) {
  if (side == nullptr || side->GetServer() == nullptr) return;
  CMessageControl* hub = side->GetServer()->m_pMessageControl;
  if (hub == nullptr) return;
  // Runs until the queue is empty. Each message is already taken when its route is looked up, so
  // skipping an unknown kind cannot stall the loop.
  while (CMessage* message = side->m_AIListener.GetNextMessage(hub)) {
    const SAIMessageRoute* route = AIFindMessageRoute(message->type);
    if (route == nullptr) continue;
    EntityId entity;
    LONG first = 0;
    LONG second = 0;
    AIMessageFields(*message, &entity, &first, &second);
    CSvMsg_1Entity1Param* notification = AINewNotification();
    if (notification != nullptr) {
      notification->m_eidEntity = entity;
      notification->m_lValue = route->lCode;
      // For kind 23 with first value 3 and second value 40 the code is 6 and the data word 40, and
      // the notification goes to slot 3. For kind 22 the first value is both the slot and the data
      // word.
      notification->m_dwData = static_cast<DWORD>(route->ucData == 1 ? first : route->ucData == 2 ? second : 0);
    }
    // A null notification is passed on as well, so the choice of receiver does not depend on
    // whether the allocation worked.
    if (route->bToAll)
      side->Broadcast(notification);
    else
      side->SendToPlayer(first, notification, true);
  }
}

DWORD DropQueuedAIMessages(ServerSide* side) {
  if (side == nullptr || side->GetServer() == nullptr) return 0;
  CMessageControl* hub = side->GetServer()->m_pMessageControl;
  if (hub == nullptr) return 0;
  DWORD dropped = 0;
  while (side->m_AIListener.GetNextMessage(hub) != nullptr) ++dropped;
  return dropped;
}

// Counts the step even when no side is registered; ProcessAIMessages then returns at once.
void CAIMessageControl::Step() {
  ++m_dwSteps;
  ProcessAIMessages(m_pServerSide);
}

int GetStrategyChoiceCount(int race) {
  (void)race;
  return kAIStrategyChoiceCount;
}

void SetPlayerStrategyChoice(int slot, LONG value) {
  // Masking makes the index non-negative: slot 0x105 becomes 5, and slot -1 becomes 255, which the
  // next check turns away.
  const int index = slot & 0xFF;
  if (index >= kAIScriptTableSize) return;
  g_AIConsole.m_aiScripts[index] = static_cast<int>(static_cast<DWORD>(value) & 0xFFu);
}

void ResetAIExceptionCount() { g_dwAIExceptionCount = 0; }

void ReleaseAIGlobals() {
  // The loop ends because Remove takes the head off the chain. The objects are not deleted here:
  // each is unlinked and loses its owner pointer, so it no longer refers to a chain it has left.
  while (_VElement* head = g_AIObjectChain.head) {
    g_AIObjectChain.Remove(head);
    static_cast<_InternalVCE*>(head)->owner = nullptr;
  }
  CAIClassRegistration::ReleaseMeasures();
  g_AISpotTables.Reset();
}

CAISpotTables g_AISpotTables;

void CAISpotTables::Reset() {
  for (int race = 0; race < kRaceCount; ++race) {
    // Assigning a fresh table gives the vector's storage back; clearing the vector would keep its
    // capacity.
    m_aTables[race] = SAISpotTable();
  }
  ++m_dwGeneration;
}

// Refills a race's table within the current generation, so views already taken are not marked as
// outdated by this call.
void CAISpotTables::Begin(int race, DWORD typeIndex, DWORD uniqueId) {
  if (race < 0 || race >= kRaceCount) return;
  SAISpotTable& table = m_aTables[race];
  table.spots.clear();
  // With the full room reserved up front, appending up to the limit never moves the spots, and
  // pointers to them stay good until the next Begin or Reset.
  table.spots.reserve(kAISpotLimit);
  table.dwCount = 0;
  table.dwTypeIndex = typeIndex;
  table.dwUniqueId = uniqueId;
}

bool CAISpotTables::Append(int race, SAISpot spot) {
  if (race < 0 || race >= kRaceCount) return false;
  SAISpotTable& table = m_aTables[race];
  if (table.dwCount >= kAISpotLimit) {
    XxxLog("AI: the spot table of race %d is full (%u spots), a spot is dropped", race, kAISpotLimit);
    return false;
  }
  // The index is the count before the append, so it equals the spot's place in the vector: the
  // first spot gets 0 and the last possible one 16383. Whatever index the caller put in is
  // overwritten.
  spot.dwIndex = table.dwCount;
  table.spots.push_back(spot);
  table.dwCount = static_cast<DWORD>(table.spots.size());
  return true;
}

// Puts the new factory at the head of the list, which is why a later one hides an earlier one of
// the same name. Only the name's pointer is kept, so the text must outlive the factory.
CAIThinkNodeFactory::CAIThinkNodeFactory(const char* className, PFN_AINEWTHINKNODE create)
    : m_pszClassName(className), m_pfnCreate(create), m_pNext(g_pAIFirstThinkNodeFactory) {
  g_pAIFirstThinkNodeFactory = this;
}

CAIThinkNodeFactory::~CAIThinkNodeFactory() {
  // Walks the links rather than the nodes, so removing the head needs no special case and
  // factories can be destroyed in any order.
  for (CAIThinkNodeFactory** link = &g_pAIFirstThinkNodeFactory; *link != nullptr; link = &(*link)->m_pNext) {
    if (*link == this) {
      *link = m_pNext;
      return;
    }
  }
}

// The first factory with a matching name and a maker decides: if its maker returns null, that null
// is the answer and the built-in maker is not tried. A factory without a maker is passed over.
CAIThink* AICreateThinkNode(CAIPlayer* player, const char* className) {
  if (player == nullptr || className == nullptr) return nullptr;
  for (CAIThinkNodeFactory* factory = g_pAIFirstThinkNodeFactory; factory != nullptr; factory = factory->m_pNext)
    if (std::strcmp(factory->m_pszClassName, className) == 0 && factory->m_pfnCreate != nullptr)
      return factory->m_pfnCreate(player);
  const PFN_AINEWTHINKNODE create = AIFindBuiltInThinkNodeMaker(className);
  return create != nullptr ? create(player) : nullptr;
}

DWORD AIServerGameTime() {
  return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0;
}
