// A LAN game's script order as the game peer's records: the units'
// selection first, then the order's own record with the order's numbers in
// their fields; the orders no record carries are refused with the reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/SimulationOrders.h"
#include "game/SimulationScript.h"
#include "net/NetGameMessages.h"
#include "world/math/WorldIds.h"

namespace {

// Unit i gets wId 700 + i and uqId 9100 + i, so three units are 700 to 702 with 9100 to 9102. The
// ids differ in both numbers, which lets a test tell from one entry that the order of the list was
// kept.
std::vector<EntityId> OrderRecordUnits(int count) {
  std::vector<EntityId> ids;
  for (int i = 0; i < count; ++i) {
    EntityId id;
    id.kind = 1;
    id.wId = static_cast<WORD>(700 + i);
    id.uqId = static_cast<DWORD>(9100 + i);
    ids.push_back(id);
  }
  return ids;
}

// The tests that use this target select at most three units, 700 to 702, so 731 and 9731 found in
// a record can only have come from the target.
Complexid OrderRecordEntityTarget() {
  Complexid target;
  target.kind = Complexid::KIND_ENTITY;
  target.eid.kind = 1;
  target.eid.wId = 731;
  target.eid.uqId = 9731;
  return target;
}

// The two coordinates differ on purpose: a record that swapped them would give 66 where 55 is
// expected.
Complexid OrderRecordCellTarget() {
  Complexid target;
  target.kind = Complexid::KIND_MAPPOS;
  target.mpPos.sp.x = 55;
  target.mpPos.sp.y = 66;
  return target;
}

// Returns false with the reason in fault. An unknown name stops before the records are built and
// leaves them untouched; its text matches none of the refusals expected below, so a misspelled
// name in a table fails the test instead of passing as a refusal.
bool OrderRecordsOf(const char* name, const SSimOrder& order, const Complexid& target, int units,
                    std::vector<std::vector<BYTE>>& records, std::string& fault) {
  const SSimOrderKind* kind = GetSimOrderKind(FindSimOrderKind(name));
  if (kind == nullptr) {
    fault = "no such kind";
    return false;
  }
  return SimOrderRecords(*kind, order, OrderRecordUnits(units), target, nullptr, 0, records, fault);
}

TEST(SimulationOrderRecords, EachOrderIsTheSelectionAndItsOwnRecord) {
  struct SCase {
    const char* name;
    // Copied in this order to the order's adwNumbers; autocast is the one case that fills both,
    // with 77 and 1.
    DWORD numbers[2];
    bool cell;
    BYTE kind;
  } cases[] = {
      {"move", {0, 0}, true, kNetMsgMove},
      {"formation", {2, 0}, true, kNetMsgMove},
      {"stop", {0, 0}, false, kNetMsgStop},
      {"hold", {0, 0}, false, kNetMsgHoldPosition},
      {"patrol", {0, 0}, true, kNetMsgPatrol},
      {"attack", {3, 0}, false, kNetMsgAttack},
      {"build", {0, 0}, true, kNetMsgBuild},
      {"produce", {0, 0}, false, kNetMsgProduce},
      {"cancelproduction", {4, 0}, false, kNetMsgCancelProduction},
      {"harvest", {0, 0}, false, kNetMsgHarvest},
      {"garrison", {0, 0}, false, kNetMsgGarrison},
      {"ungarrison", {0, 0}, true, kNetMsgUnGarrison},
      {"rally", {0, 0}, true, kNetMsgRally},
      {"selfkill", {0, 0}, false, kNetMsgSelfKill},
      {"autorepair", {1, 0}, false, kNetMsgAutoRepair},
      {"autocast", {77, 1}, false, kNetMsgAutoCast},
      {"activateweapon", {2, 0}, false, kNetMsgActivateWeapon},
      {"pickup", {0, 0}, false, kNetMsgPickUp},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    SSimOrder order;
    order.ucPlayer = 1;
    order.adwNumbers[0] = c.numbers[0];
    order.adwNumbers[1] = c.numbers[1];
    // Declared inside the loop, so that no case sees the records or the fault of the one before.
    std::vector<std::vector<BYTE>> records;
    std::string fault;
    ASSERT_TRUE(OrderRecordsOf(c.name, order, c.cell ? OrderRecordCellTarget() : OrderRecordEntityTarget(), 3,
                               records, fault))
        << fault;
    // An assertion that ends the test, because both records are indexed below.
    ASSERT_EQ(records.size(), 2u);
    SNetMsgSelection selection;
    ASSERT_EQ(NetDecode(records[0].data(), static_cast<DWORD>(records[0].size()), selection), 0u);
    ASSERT_EQ(selection.ids.size(), 3u);
    // The last of the three units: 700 + 2 and 9100 + 2.
    EXPECT_EQ(selection.ids[2].wId, 702);
    EXPECT_EQ(selection.ids[2].uqId, 9102u);
    // A record's first byte is its kind. Move and formation share one kind, so this check can't
    // tell them apart; the next test reads the formation field.
    EXPECT_EQ(records[1][0], c.kind);
    EXPECT_EQ(NetCheckRecord(records[1].data(), static_cast<DWORD>(records[1].size())), 0u);
  }
}

TEST(SimulationOrderRecords, TheNumbersAndTargetsGoIntoTheirFields) {
  SSimOrder order;
  order.ucPlayer = 1;
  // Shared by all the calls below: each successful call has to replace the records of the one
  // before, since indexes 0 and 1 are read again every time.
  std::vector<std::vector<BYTE>> records;
  std::string fault;
  order.adwNumbers[0] = 2;
  ASSERT_TRUE(OrderRecordsOf("formation", order, OrderRecordCellTarget(), 1, records, fault)) << fault;
  SNetMsgMove move;
  ASSERT_EQ(NetDecode(records[1].data(), static_cast<DWORD>(records[1].size()), move), 0u);
  EXPECT_EQ(move.iFormation, 2);
  EXPECT_EQ(move.target.kind, Complexid::KIND_MAPPOS);
  EXPECT_EQ(move.target.mpPos.sp.x, 55);
  order.adwNumbers[0] = 3;
  ASSERT_TRUE(OrderRecordsOf("attack", order, OrderRecordEntityTarget(), 1, records, fault)) << fault;
  SNetMsgAttack attack;
  ASSERT_EQ(NetDecode(records[1].data(), static_cast<DWORD>(records[1].size()), attack), 0u);
  EXPECT_EQ(attack.dwWeapon, 3u);
  EXPECT_EQ(attack.target.eid.wId, 731);
  // The number is still 3 from the attack, and harvest is accepted with it.
  ASSERT_TRUE(OrderRecordsOf("harvest", order, OrderRecordEntityTarget(), 1, records, fault)) << fault;
  SNetMsgHarvest harvest;
  ASSERT_EQ(NetDecode(records[1].data(), static_cast<DWORD>(records[1].size()), harvest), 0u);
  EXPECT_EQ(harvest.target.uqId, 9731u);
  // 15 units are a selection, 16 to 120 an active list, more none.
  order.adwNumbers[0] = 0;
  // Stop is given a default target here and an entity in the table above; both are accepted.
  ASSERT_TRUE(OrderRecordsOf("stop", order, Complexid(), 15, records, fault)) << fault;
  EXPECT_EQ(records[0][0], kNetMsgSelection);
  ASSERT_TRUE(OrderRecordsOf("stop", order, Complexid(), 16, records, fault)) << fault;
  EXPECT_EQ(records[0][0], kNetMsgActiveList);
  ASSERT_TRUE(OrderRecordsOf("stop", order, Complexid(), 120, records, fault)) << fault;
  SNetMsgActiveList active;
  ASSERT_EQ(NetDecode(records[0].data(), static_cast<DWORD>(records[0].size()), active), 0u);
  EXPECT_EQ(active.ids.size(), 120u);
  EXPECT_FALSE(OrderRecordsOf("stop", order, Complexid(), 121, records, fault));
  EXPECT_EQ(fault, "a LAN game's order goes to 1 to 120 units");
  // The call before left the records of 120 units here, so a refusal must also clear what the
  // caller passed in.
  EXPECT_TRUE(records.empty());
}

TEST(SimulationOrderRecords, OrdersNoRecordCarriesAreRefused) {
  struct SCase {
    const char* name;
    DWORD number;
    bool cell;
    // Compared as the whole text, so rewording a refusal means changing it here too.
    const char* fault;
  } cases[] = {
      {"pause", 0, false, "no record of the game peer carries it in a LAN game"},
      {"passivemove", 0, false, "no record of the game peer carries it in a LAN game"},
      {"aggression", 1, false, "no record of the game peer carries it in a LAN game"},
      {"move", 1, true, "a LAN game's move takes no number"},
      {"formation", 0, true, "a LAN game's formation is 1 or 2"},
      {"formation", 3, true, "a LAN game's formation is 1 or 2"},
      {"harvest", 0, true, "a LAN game's harvest goes to an entity, not a cell"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    SSimOrder order;
    order.ucPlayer = 1;
    order.adwNumbers[0] = c.number;
    std::vector<std::vector<BYTE>> records;
    std::string fault;
    // Expectations, not assertions: a failing case doesn't keep the later ones from running.
    EXPECT_FALSE(OrderRecordsOf(c.name, order, c.cell ? OrderRecordCellTarget() : OrderRecordEntityTarget(), 2,
                                records, fault));
    EXPECT_EQ(fault, c.fault);
    // A refused order must not leave a selection record behind without the order that belongs to
    // it.
    EXPECT_TRUE(records.empty());
  }
}

}  // namespace
