// The orders of a computer player and their translation into unit
// commands: each order becomes one command that carries the order's
// identifier, the command's execution marks the order, and the player
// retires its executed orders later.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ai/player/AIEntityRecord.h"
#include "core/containers/XxxDArray.h"
#include "platform/win32/Win32Types.h"
#include "world/math/WorldIds.h"

class CAIPlayer;
class CmdBase;
class CommandContainer;
class CXxxMemStream;
class CommandControl;
struct CAIOrder;

// The kinds of orders.
enum EAIOrderKind : BYTE {
  eAIOrderHarvest = 1,
  eAIOrderProduce = 2,
  eAIOrderBuild = 3,
  eAIOrderNone = 4,
  eAIOrderSetRally = 5,
  eAIOrderFormation = 6,
  eAIOrderSelfKill = 7,
  eAIOrderStop = 8,
  eAIOrderAggression = 9,
  eAIOrderGarrison = 10,
  eAIOrderUnGarrison = 11,
  eAIOrderTargetingMode = 12,
  eAIOrderAttack = 13,
};
// The facing of a group order that has none.
inline constexpr float kAINoFacing = -999.0f;
// The executed mark of an order's flag byte.
inline constexpr BYTE kAIOrderExecuted = 0x1;

// The AI object that gave an order and hears when it is done.
class IAIOrderOwner {
 public:
  virtual ~IAIOrderOwner() = default;
  virtual void OnOrderDone(const CAIOrder& order) = 0;
};

struct CAIOrder {
  BYTE ucKind = 0;
  DWORD dwId = 0;
  BYTE ucFlags = 0;
  IAIOrderOwner* pOwner = nullptr;
  // The unit group: its entities and its owner (the command's player).
  CEntityRefArray Units;
  BYTE ucGroupOwner = 0;
  // The entity of the second AI object (harvest, garrison).
  EntityId eidSecond;
  MapPos mpPos;
  Complexid Target;
  // Build: the entity the order names, the type index and the value the
  // variant number is drawn with; produce: the type's unique id.
  EntityId eidEntity;
  WORD wEntityType = 0;
  DWORD dwTypeUniqueId = 0;
  LONG lBuildValue = 0;
  // Formation: attack byte, facing and the two values the command keeps.
  BYTE ucAttack = 0;
  float fFacing = -999.0f;
  DWORD adwExtra[2] = {0, 0};
  BYTE ucAggression = 0;
  BYTE ucMode = 0;
  BYTE ucModeParam = 0;
  BYTE ucWeaponId = 0;
  // Attack: the weapon index of the group's weapon, the order's flags and
  // whether it names a target.
  int iWeaponIndex = 0;
  DWORD dwOrderFlags = 0;
  BYTE bHasTarget = 0;
  // What a build command reports back.
  BYTE ucPlaceFlags = 0;
  EntityId eidPlacedSite;
  // ---- The event: dwId is the raising player's event sequence number;
  // the AI clock at raising (of a clone: at sending), the raising player,
  // the receiving records (the second for harvest and garrison) and the
  // next clone of the receiver's inbox.
  DWORD dwCreated = 0;
  CAIPlayer* pAIPlayer = nullptr;
  SAIEntityHandle Receiver = {nullptr, 0};
  SAIEntityHandle Receiver2 = {nullptr, 0};
  CAIOrder* pNextInInbox = nullptr;
  // The unit order's reference in its unit's reference list (kind 13; the
  // event owns it, a clone never does).
  struct SAIEntityRef* pReference = nullptr;

  // The memory tag of the inbox clones.
  static const char* AIClassName() { return "CAIOrder"; }
  bool IsExecuted() const { return (ucFlags & kAIOrderExecuted) != 0; }
  // Every kind but the group order is handed to its receivers when done.
  bool IsDelivered() const {
    return ucKind >= eAIOrderHarvest && ucKind <= eAIOrderAttack && ucKind != eAIOrderFormation;
  }
  bool HasSecondReceiver() const { return ucKind == eAIOrderHarvest || ucKind == eAIOrderGarrison; }
};

// The receiver's record while the handle still names its entity; null.
SAIEntity* AIReceiverRecord(const SAIEntityHandle& handle);

// A copy of the event for a receiver's inbox, in the memory of the event's
// player (the current AI player's without one): not done, owning nothing,
// made at the clock. Throws 0x80048008 when no memory can be had.
CAIOrder* AINewEventClone(const CAIOrder& event, DWORD clock);
// Gives a clone back to the memory it came from; nothing for null.
void AIFreeEventClone(CAIOrder* clone);

// The command an order turns into (not queued), or null for a kind that
// makes none. random draws the variant number of a build order.
CmdBase* MakeAIOrderCommand(const CAIOrder& order, CommandControl* control, const std::function<LONG(LONG)>& random);

// A computer player's pending orders.
class CAIOrderPool {
 public:
  // random: the player's synchronised random numbers (range in, value out).
  explicit CAIOrderPool(std::function<LONG(LONG)> random = {}) : m_Random(std::move(random)) {}

  CAIOrder* Add(std::unique_ptr<CAIOrder> order);
  CAIOrder* Find(DWORD id) const;
  size_t GetCount() const { return m_Orders.size(); }
  // Builds the order's command and queues it; false when none was made or
  // the container refused it.
  bool Issue(const CAIOrder& order, CommandContainer* container);
  // A command of this player ran: the order with its identifier is marked
  // executed; a build order takes the command's place flags and site.
  void OnCommandExecuted(const CmdBase& command);
  // Frees every executed order; the owner of each, but a formation's, is
  // told first, and then deliver (when given) has the order.
  void RetireExecuted(const std::function<void(CAIOrder&)>& deliver = {});
  // The orders, oldest first.
  CAIOrder* GetAt(size_t index) const { return m_Orders[index].get(); }
  // Frees every order (release runs for each first when given).
  void Clear(const std::function<void(CAIOrder&)>& release = {});

 private:
  std::vector<std::unique_ptr<CAIOrder>> m_Orders;
  std::function<LONG(LONG)> m_Random;
  // The identifiers rise in the list (the player's event list): looked up
  // by halving.
  bool m_bRising = true;
};
