/*
 * Turns a computer player's script into orders that can be asked about by index and issued one at
 * a time. Reading parses the whole text, adds to the caller's fault list, and builds the order
 * object only when that list is empty. The orders are sorted by frame first, so the indices run in
 * frame order. Issuing passes one order to GiveSimOrder and logs what it reports.
 */
#include "game/SimulationAi.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/errors/XxxLog.h"
#include "game/SimulationOrders.h"
#include "game/SimulationScript.h"

namespace {

class CAIScriptOrders : public IAIScriptOrders {
 public:
  explicit CAIScriptOrders(std::vector<SSimOrder> orders) : m_Orders(std::move(orders)) {}

  std::size_t GetCount() const override { return m_Orders.size(); }
  LONG GetFrame(std::size_t index) const override { return m_Orders[index].iFrame; }
  int GetLine(std::size_t index) const override { return m_Orders[index].iLine; }
  // Appends to what slots already holds, the units first and then the target's slot.
  void GetSlots(std::size_t index, std::vector<WORD>& slots) const override {
    const SSimOrder& order = m_Orders[index];
    slots.insert(slots.end(), order.slots.begin(), order.slots.end());
    if (order.target.kind == SSimTarget::kEntity) slots.push_back(order.target.wSlot);
  }
  void Issue(std::size_t index, int player, DWORD flags, const std::function<WORD(WORD)>& slotOf) override {
    const SSimOrder& order = m_Orders[index];
    if (order.ucPlayer != player) return;
    // An order its units can no longer take (they died, the target is
    // gone) is left out, as a computer player's plan goes on without it.
    GiveSimOrder(order, slotOf, flags, [&](const char* name, const std::string& why) {
      XxxLog("AI player %d: line %d: %s: %s", player, order.iLine, name, why.c_str());
    });
  }

 private:
  std::vector<SSimOrder> m_Orders;
};

}  // namespace

std::unique_ptr<IAIScriptOrders> ReadAIScriptOrders(const std::string& text, int player,
                                                    std::vector<std::string>& faults) {
  // Parse errors do not end the reading: the orders that were understood are still checked, so one
  // pass reports both sorts of fault.
  SSimScript script = ParseSimulationScript(text);
  for (const SSimScriptError& error : script.errors)
    faults.push_back("line " + std::to_string(error.iLine) + ": " + error.strText);
  for (const SSimOrder& order : script.orders) {
    // The chain gives an order one fault at most: a save or resources line is reported as such,
    // whichever player it names.
    if (order.bSave)
      faults.push_back("line " + std::to_string(order.iLine) + ": a computer player's script does not save");
    else if (order.bResources)
      faults.push_back("line " + std::to_string(order.iLine) + ": a computer player's script gives orders only");
    else if (order.ucPlayer != player)
      faults.push_back("line " + std::to_string(order.iLine) + ": an order of player " +
                       std::to_string(order.ucPlayer) + " in player " + std::to_string(player) + "'s script");
  }
  // Entries the caller left in faults count too, so the list must come in empty or a good script
  // gives null.
  if (!faults.empty()) {
    // Each line once, in the order of the file.
    std::stable_sort(faults.begin(), faults.end(), [](const std::string& a, const std::string& b) {
      return std::atoi(a.c_str() + 5) < std::atoi(b.c_str() + 5);
    });
    return nullptr;
  }
  // By frame, then by line, as the runner gives its orders.
  std::stable_sort(script.orders.begin(), script.orders.end(),
                   [](const SSimOrder& a, const SSimOrder& b) { return a.iFrame < b.iFrame; });
  return std::make_unique<CAIScriptOrders>(std::move(script.orders));
}
