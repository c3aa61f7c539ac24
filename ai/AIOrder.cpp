/*
 * Translates a computer player's orders into unit commands and keeps the pending orders until they
 * are done. An order is added to the pool and issued as a command that carries its identifier;
 * when the command has run, OnCommandExecuted uses that identifier to mark the order, and
 * RetireExecuted later tells the owner and frees it. Marking and retiring are separate steps, so
 * an order stays in the pool between them. The pool owns its orders and tracks whether their
 * identifiers rise, which decides how they are looked up.
 */
#include "ai/AIOrder.h"

#include <algorithm>

#include "gameserver/commands/CmdBuild.h"
#include "gameserver/commands/CmdCombat.h"
#include "gameserver/commands/CmdHarvest.h"
#include "gameserver/commands/CmdMovement.h"
#include "gameserver/commands/CommandContainer.h"
#include "gameserver/commands/CommandServices.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityRefs.h"

namespace {

// The entity id kind of an occupant a formation order aims at instead of
// its cell.
constexpr signed char kAIOrderOccupantKind = 2;

Complexid AIOrderEntityTarget(const EntityId& id) {
  Complexid target;
  target.AssignEntityId(id);
  return target;
}

Complexid AIOrderFormationTarget(const CAIOrder& order) {
  Complexid target = order.Target;
  // A target given as a cell gets its float coordinates first, so the position is complete for the
  // occupant lookup and for the command.
  if (target.kind == Complexid::KIND_MAPPOS) target.mpPos.FloatFromCell();
  if (!target.IsLiveEntity()) {
    MapPos at;
    // Without a live entity as target, an occupant of the wanted kind on that cell takes its
    // place, so the formation aims at the entity. An empty cell or another kind of occupant leaves
    // the position as the target.
    if (target.GetMapPos(&at))
      if (SEntity* occupant = GetCommandServices()->GetCellOccupant(at);
          occupant != nullptr && occupant->Id.kind == kAIOrderOccupantKind)
        target.AssignEntity(occupant);
  }
  return target;
}

}  // namespace

// The caller receives a new command that is not yet queued. The targets built in the cases are
// locals that end with the return, so a command must not hold on to the pointer it is given.
CmdBase* MakeAIOrderCommand(const CAIOrder& order, CommandControl* control, const std::function<LONG(LONG)>& random) {
  const CEntityRefArray* units = &order.Units;
  const BYTE player = order.ucGroupOwner;
  // This number is the only link from the command back to its order. Zero counts as no order in
  // OnCommandExecuted, so an order with identifier 0 is never marked.
  const DWORD uid = order.dwId;
  const DWORD flags = kCmdFlagAICommand;
  switch (order.ucKind) {
    case eAIOrderHarvest: {
      const Complexid target = AIOrderEntityTarget(order.eidSecond);
      return new CmdHarvest(control, units, player, uid, &target, 0, flags);
    }
    case eAIOrderProduce:
      return new CmdProduce(control, units, player, uid, nullptr, 0, flags, order.dwTypeUniqueId);
    case eAIOrderBuild: {
      Complexid target;
      // A live entity takes precedence; the position is used when the entity is gone or was never
      // named.
      if (order.eidEntity.IsLive())
        target.AssignEntityId(order.eidEntity);
      else
        target.AssignMapPos(order.mpPos);
      // Each call draws one number from the player's synchronised random numbers, so making the
      // command twice for one order would shift every later draw. Without a generator the variant
      // is 0.
      const LONG variant = random ? random(order.lBuildValue) : 0;
      return new CmdBuild(control, units, player, uid, &target, 0, flags, order.wEntityType, variant);
    }
    case eAIOrderSetRally: {
      Complexid target;
      target.AssignMapPos(order.mpPos);
      return new CmdSetRally(control, units, player, uid, &target, 0, flags);
    }
    case eAIOrderFormation: {
      const Complexid target = AIOrderFormationTarget(order);
      CmdFormation* formation = new CmdFormation(control, units, player, uid, &target, 0,
                                                 flags | (order.ucAttack == 0 ? kCmdFlagAttackMove : 0), order.fFacing);
      formation->m_dwAiData[0] = order.adwExtra[0];
      formation->m_dwAiData[1] = order.adwExtra[1];
      return formation;
    }
    case eAIOrderSelfKill:
      return new CmdSelfKill(control, units, player, uid, nullptr, 0, flags);
    case eAIOrderStop:
      return new CmdStop(control, units, player, uid, nullptr, 0, flags);
    case eAIOrderAggression:
      return new CmdSetAggresion(control, units, player, uid, nullptr, order.ucAggression, flags);
    case eAIOrderGarrison: {
      const Complexid target = AIOrderEntityTarget(order.eidSecond);
      return new CmdGarrison(control, units, player, uid, &target, 0, flags);
    }
    case eAIOrderUnGarrison:
      return new CmdUnGarrison(control, units, player, uid, nullptr, 0, flags);
    case eAIOrderTargetingMode:
      return new CmdSetWeaponTargetingMode(control, units, player, uid, 0, flags, order.ucMode, order.ucModeParam,
                                           order.ucWeaponId);
    case eAIOrderAttack: {
      // The first unit that still resolves supplies the weapon type for the whole group: if unit 0
      // is gone and unit 1 lives, unit 1 is asked. With no unit left the type is 0 and the command
      // is still made.
      SEntity* first = nullptr;
      for (int i = 0; i < order.Units.GetCount() && first == nullptr; ++i)
        first = NEntityRefs::ToId(order.Units[i]).Resolve();
      const DWORD weapon = first != nullptr ? GetCommandServices()->GetWeaponTypeId(first, order.iWeaponIndex) : 0;
      // This kind brings its own flags, and the AI mark is added to them.
      const DWORD attackFlags = order.dwOrderFlags | kCmdFlagAICommand;
      if (order.bHasTarget != 0)
        return new CmdActivateWeapon(control, units, player, uid, &order.Target, 0, attackFlags, weapon);
      return new CmdAttack(control, units, player, uid, &order.Target, 0, attackFlags, weapon);
    }
    default:
      return nullptr;
  }
}

// Takes the order over; null is ignored. The returned pointer stays good while the list grows,
// because the list holds pointers and not the orders themselves.
CAIOrder* CAIOrderPool::Add(std::unique_ptr<CAIOrder> order) {
  if (order == nullptr) return nullptr;
  // An equal identifier breaks the rise too: after 3 and 5, another 5 switches lookups to the
  // plain search. Later additions do not switch it back; RetireExecuted and Clear do.
  if (!m_Orders.empty() && order->dwId <= m_Orders.back()->dwId) m_bRising = false;
  m_Orders.push_back(std::move(order));
  return m_Orders.back().get();
}

CAIOrder* CAIOrderPool::Find(DWORD id) const {
  if (m_bRising) {
    // The event list: rising sequence numbers, each once.
    auto at = std::lower_bound(m_Orders.begin(), m_Orders.end(), id,
                               [](const std::unique_ptr<CAIOrder>& order, DWORD value) { return order->dwId < value; });
    // The search stops at the first identifier not below the wanted one, so equality must still be
    // checked: among 2, 5 and 9, looking for 6 stops at 9 and gives null.
    return at != m_Orders.end() && (*at)->dwId == id ? at->get() : nullptr;
  }
  for (const auto& order : m_Orders)
    if (order->dwId == id) return order.get();
  return nullptr;
}

// The order is only read here. For its execution to be noticed, it must also be in the pool under
// the same identifier.
bool CAIOrderPool::Issue(const CAIOrder& order, CommandContainer* container) {
  if (container == nullptr) return false;
  CmdBase* command = MakeAIOrderCommand(order, container->GetControl(), m_Random);
  return command != nullptr && container->Queue(command);
}

void CAIOrderPool::OnCommandExecuted(const CmdBase& command) {
  if (command.PlayerUid == 0) return;
  // Only a build command reports a place and a site; for other commands the order's fields stay as
  // they were.
  auto mark = [&command](CAIOrder& order) {
    order.ucFlags |= kAIOrderExecuted;
    if (const CmdBuild* build = dynamic_cast<const CmdBuild*>(&command)) {
      order.ucPlaceFlags = build->m_ucPlaceFlags;
      order.eidPlacedSite = build->m_eidPlacedSite;
    }
  };
  if (m_bRising) {
    // Rising identifiers are unique, so one lookup settles it, and an order already marked is left
    // alone.
    if (CAIOrder* order = Find(command.PlayerUid); order != nullptr && !order->IsExecuted()) mark(*order);
    return;
  }
  for (const auto& order : m_Orders) {
    // With repeated identifiers each command marks the first order still open: of two orders
    // numbered 7, the first command marks the earlier one and the second command the later one.
    if (order->dwId != command.PlayerUid || order->IsExecuted()) continue;
    mark(*order);
    return;
  }
}

void CAIOrderPool::RetireExecuted(const std::function<void(CAIOrder&)>& deliver) {
  std::vector<std::unique_ptr<CAIOrder>> kept;
  // Taken out first: a delivery may raise new orders.
  std::vector<std::unique_ptr<CAIOrder>> orders;
  // While the callbacks run, the pool holds only orders raised meanwhile, so Find does not see the
  // ones being sorted here. Executed orders stay alive in the local list until the function
  // returns.
  orders.swap(m_Orders);
  for (auto& order : orders) {
    if (!order->IsExecuted()) {
      kept.push_back(std::move(order));
      continue;
    }
    // The owner hears first, while the order is still whole; deliver may change it afterwards.
    if (order->IsDelivered() && order->pOwner != nullptr) order->pOwner->OnOrderDone(*order);
    if (deliver) deliver(*order);
  }
  // New orders go behind the ones kept: with 4 and 6 pending, and 5 raising 7 as it retires, the
  // list becomes 4, 6, 7.
  for (auto& raised : m_Orders) kept.push_back(std::move(raised));
  m_Orders.swap(kept);
  // Checked afresh, as retiring may have removed the pair that broke the rise: no neighbours with
  // an equal or falling identifier means halving works again.
  m_bRising = std::adjacent_find(m_Orders.begin(), m_Orders.end(), [](const auto& a, const auto& b) {
                return a->dwId >= b->dwId;
              }) == m_Orders.end();
}

void CAIOrderPool::Clear(const std::function<void(CAIOrder&)>& release) {
  std::vector<std::unique_ptr<CAIOrder>> orders;
  // The list is emptied before release runs, so an order added from within release stays in the
  // pool and is not freed with the old ones.
  orders.swap(m_Orders);
  m_bRising = true;
  if (release)
    for (auto& order : orders) release(*order);
}

SAIEntity* AIReceiverRecord(const SAIEntityHandle& handle) {
  SAIEntity* record = handle.pRecord;
  if (record == nullptr || record->pEntity == nullptr || !record->IsCurrent()) return nullptr;
  // A record can be taken over by another entity, so the unique id noted in the handle must still
  // match. The record is read to find this out, so its memory must outlive the handle.
  return record->eid.uqId == handle.dwUnique ? record : nullptr;
}
