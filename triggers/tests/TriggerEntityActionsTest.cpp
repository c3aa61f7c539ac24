#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CmdCombat.h"
#include "gameserver/commands/CommandServices.h"
#include "gameserver/grid/CellTests.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/players/PlayerRecords.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerEntityOps.h"
#include "world/entities/EntityWorldAccess.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/elements/EntityElements.h"
#include "triggers/elements/ParamCursor.h"
#include "triggers/elements/TriggerRegistry.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "world/attributes/death/DieController.h"
#include "world/worldgrid/OnWorld.h"

namespace {

std::string SoldierId() { return std::to_string(TestTypeUniqueId(TT_SOLDIER)); }

class TriggerEntityActionsTest : public TriggerWorldTest {
 protected:
  // The entities of the owner and type the owner's list holds, living.
  static int Count(BYTE owner, WORD type) {
    int n = 0;
    SEntityOwnerIterator entities(owner);
    while (SEntity* e = entities.Next())
      if (e->wTypeIndex == type && !g_pCADie->IsDead(e)) ++n;
    return n;
  }
  template <class Action>
  static std::unique_ptr<Action> Parsed(const std::string& text) {
    auto action = std::make_unique<Action>();
    ParamCursor cursor(text.c_str());
    action->ParseParams(cursor);
    return action;
  }
  // Five soldiers of player 1 inside "GATE" and one outside it.
  void PlaceSoldiers() {
    const SHORT cells[5][2] = {{21, 21}, {23, 21}, {21, 23}, {19, 21}, {21, 19}};
    for (const auto& c : cells) {
      m_Soldiers.push_back(Place(TT_SOLDIER, 1, c[0], c[1]));
      ASSERT_NE(m_Soldiers.back(), nullptr);
    }
    m_pOutside = Place(TT_SOLDIER, 1, 50, 50);
    ASSERT_NE(m_pOutside, nullptr);
  }
  int DeadAmongSoldiers() const {
    int n = 0;
    for (SEntity* e : m_Soldiers) n += g_pCADie->IsDead(e) ? 1 : 0;
    return n;
  }

  std::vector<SEntity*> m_Soldiers;
  SEntity* m_pOutside = nullptr;
};

TEST_F(TriggerEntityActionsTest, TheLinesReadTheirPartsInOrder) {
  struct Case {
    LONG owner;
    LONG typeIndex;
    LONG amount;
    LONG size;
  };
  const std::string soldier = SoldierId();
  const std::string lines[] = {
      "OWNER: 1 TYPE: " + soldier + " AT 'GATE' AMOUNT: 4",
      "OWNER: -1 TYPE: " + soldier + " AT 'PLAIN' AMOUNT: 2",   // -1 is owner 0
      "OWNER: 255 TYPE: 99999 AT 'GATE' AMOUNT: 1",             // no such type
      "OWNER: 2 TYPE: " + soldier + " AT 'GATE' AMUONT: 7",     // misspelled key
      // Type out of place: missing, the place still read, and the amount
      // key not where it is expected.
      "OWNER: 2 AT 'GATE' TYPE: " + soldier + " AMOUNT: 3",
      "",
  };
  const Case cases[] = {
      {1, TT_SOLDIER, 4, 10}, {0, TT_SOLDIER, 2, 0}, {255, 0, 1, 10},
      {2, TT_SOLDIER, 0, 10}, {2, 0, 0, 10},         {0, 0, 0, 0},
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(lines[i]);
    auto action = Parsed<TrigActionKillEntity>(lines[i]);
    EXPECT_EQ(action->m_iOwner, cases[i].owner);
    EXPECT_EQ(action->m_iTypeIndex, cases[i].typeIndex);
    EXPECT_EQ(action->m_iAmount, cases[i].amount);
    EXPECT_EQ(action->m_Location.iRadius, cases[i].size);
  }
}

TEST_F(TriggerEntityActionsTest, TheKeywordsMakeTheirElements) {
  for (const char* keyword : {"DELETEENTITY", "CREATEENTITY", "KILLENTITY"}) {
    std::unique_ptr<TriggerElement> element(CreateTriggerElementFromKeyword(keyword));
    ASSERT_NE(element, nullptr) << keyword;
    EXPECT_EQ(element->GetTypeId(), TriggerKeywordToType(keyword));
  }
}

TEST_F(TriggerEntityActionsTest, CreateMakesTheAmountEachNearItsOwnPoint) {
  const int before = Count(1, TT_SOLDIER);
  Parsed<TrigActionCreateEntity>("OWNER: 1 TYPE: " + SoldierId() + " AT 'PLAIN' AMOUNT: 0")->Execute();
  EXPECT_EQ(Count(1, TT_SOLDIER), before);
  const DWORD draws = m_Rand.m_dwNext;
  Parsed<TrigActionCreateEntity>("OWNER: 1 TYPE: " + SoldierId() + " AT 'PLAIN' AMOUNT: 3")->Execute();
  EXPECT_EQ(Count(1, TT_SOLDIER), before + 3);
  // Two numbers for the line's own point, then two for each entity.
  EXPECT_EQ(m_Rand.m_dwNext - draws, 8u);
  // Any type creates nothing.
  Parsed<TrigActionCreateEntity>("OWNER: 1 TYPE: 0 AT 'PLAIN' AMOUNT: 3")->Execute();
  EXPECT_EQ(Count(1, TT_SOLDIER), before + 3);
}

TEST_F(TriggerEntityActionsTest, CreateForEveryPlayerSkipsTheSlotsPlayedByAnother) {
  for (int slot = 0; slot < 3; ++slot) g_aPlayerRecords[slot].dwFlags |= kTriggerFlagExisting;
  g_TriggerPlayerHooks.pfnImpersonated = [](int player) -> BYTE { return player == 2 ? 0 : static_cast<BYTE>(player); };
  TriggerLocation plain;
  ParseStartLocation("PLAIN", plain);
  EXPECT_EQ(TriggerCreateEntities(kTriggerPlayerAll, TT_SOLDIER, plain, 2), 4);
  g_TriggerPlayerHooks.pfnImpersonated = nullptr;
  EXPECT_EQ(Count(0, TT_SOLDIER), 2);
  EXPECT_EQ(Count(1, TT_SOLDIER), 2);
  EXPECT_EQ(Count(2, TT_SOLDIER), 0);
}

// A created building stands on the grid at the place found for it: its
// footprint's cells hold it, as when a loaded game makes it again.
TEST_F(TriggerEntityActionsTest, ACreatedBuildingStandsOnTheGrid) {
  for (int slot = 0; slot < 3; ++slot) g_aPlayerRecords[slot].dwFlags |= kTriggerFlagExisting;
  ASSERT_EQ(TriggerCreateEntities(1, TT_BUILDING, WholeMap(), 1), 1);
  SEntityOwnerIterator entities(1);
  SEntity* building = nullptr;
  while (SEntity* e = entities.Next())
    if (e->wTypeIndex == TT_BUILDING) building = e;
  ASSERT_NE(building, nullptr);
  const auto* onMap = static_cast<const SOnMapData*>(building->apData[ED_ONMAP]);
  ASSERT_NE(onMap, nullptr);
  ASSERT_GT(onMap->iCellCount, 0);
  for (LONG i = 0; i < onMap->iCellCount; ++i) EXPECT_EQ(onMap->ppCells[i]->pOccupant, building) << i;
}

// The building rule of the cells: room for two buildings on the whole map;
// once two stand, no cell takes another.
class RoomForTwoBuildings : public ICellTestQueries {
 public:
  bool TypePlacementRuleAllows(const SEntityType* type, const MapPos& pos, int player, bool flag) override {
    int standing = 0;
    for (BYTE owner = 0; owner < 3; ++owner) {
      SEntityOwnerIterator entities(owner);
      while (SEntity* e = entities.Next()) standing += e->wTypeIndex == TT_BUILDING ? 1 : 0;
    }
    return standing < 2 && ICellTestQueries::TypePlacementRuleAllows(type, pos, player, flag);
  }
};

TEST_F(TriggerEntityActionsTest, CreateStopsAtTheFirstBuildingWithoutAPlaceAndKeepsThoseMade) {
  RoomForTwoBuildings room;
  ICellTestQueries* previous = GetCellTestQueries();
  SetCellTestQueries(&room);
  for (int slot = 0; slot < 3; ++slot) g_aPlayerRecords[slot].dwFlags |= kTriggerFlagExisting;
  const TriggerLocation map = WholeMap();
  DWORD draws = m_Rand.m_dwNext;
  EXPECT_EQ(TriggerCreateEntities(1, TT_BUILDING, map, 4), 2);
  EXPECT_EQ(Count(1, TT_BUILDING), 2);
  // Each building tried draws its point: the fourth is never tried.
  EXPECT_EQ(m_Rand.m_dwNext - draws, 6u);
  // For every player the first slot already finds no place, and the slots
  // after it are not tried.
  draws = m_Rand.m_dwNext;
  EXPECT_EQ(TriggerCreateEntities(kTriggerPlayerAll, TT_BUILDING, map, 1), 0);
  EXPECT_EQ(m_Rand.m_dwNext - draws, 2u);
  EXPECT_EQ(Count(0, TT_BUILDING) + Count(2, TT_BUILDING), 0);
  SetCellTestQueries(previous);
}

TEST_F(TriggerEntityActionsTest, KillTakesTheAmountOrEveryMatch) {
  PlaceSoldiers();
  Parsed<TrigActionKillEntity>("OWNER: 1 TYPE: " + SoldierId() + " AT 'GATE' AMOUNT: 2")->Execute();
  EXPECT_EQ(DeadAmongSoldiers(), 2);
  Parsed<TrigActionKillEntity>("OWNER: 1 TYPE: " + SoldierId() + " AT 'GATE' AMOUNT: 0")->Execute();
  EXPECT_EQ(DeadAmongSoldiers(), 5);
  EXPECT_FALSE(g_pCADie->IsDead(m_pOutside));
}

TEST_F(TriggerEntityActionsTest, KillWithoutATypeTakesEveryEntityOfTheOwner) {
  for (const char* type : {"0", "99999"}) {
    SCOPED_TRACE(type);
    PlaceSoldiers();
    SEntity* archer = Place(TT_ARCHER, 1, 22, 22);
    SEntity* other = Place(TT_ARCHER, 2, 20, 20);
    ASSERT_NE(archer, nullptr);
    ASSERT_NE(other, nullptr);
    Parsed<TrigActionKillEntity>(std::string("OWNER: 1 TYPE: ") + type + " AT 'GATE' AMOUNT: 0")->Execute();
    EXPECT_EQ(DeadAmongSoldiers(), 5);
    EXPECT_TRUE(g_pCADie->IsDead(archer));
    EXPECT_FALSE(g_pCADie->IsDead(other));
    EXPECT_FALSE(g_pCADie->IsDead(m_pOutside));
    m_Soldiers.clear();
  }
}

TEST_F(TriggerEntityActionsTest, ProtectedEntitiesSurviveAKillButNotADelete) {
  PlaceSoldiers();
  for (SEntity* e : m_Soldiers) GetOnWorld(e)->m_dwProtection = 1;
  TriggerLocation gate;
  ParseStartLocation("GATE", gate);
  // Two tried, none died: the tries use the amount up.
  EXPECT_EQ(TriggerKillEntities(1, TT_SOLDIER, gate, 2), 2);
  EXPECT_EQ(DeadAmongSoldiers(), 0);
  Parsed<TrigActionDeleteEntity>("OWNER: 1 TYPE: " + SoldierId() + " AT 'GATE' AMOUNT: 1")->Execute();
  EXPECT_EQ(DeadAmongSoldiers(), 1);
  EXPECT_EQ(TriggerDeleteEntities(1, TT_SOLDIER, gate, 0), 5);
  EXPECT_EQ(DeadAmongSoldiers(), 5);
}

// The record of a kill line, made by hand: the action's base, the four
// numbers, then the place.
TEST_F(TriggerEntityActionsTest, TheRecordHoldsTheNumbersThenThePlace) {
  ByteWriter expected;
  expected.Byte(1).Chars("", 256);
  expected.Long(2).Long(3).Long(0).Long(4);
  expected.Long(1).Long(9).Long(77).Long(5).Long(6).Long(0).Float(5.5f).Float(6.5f).Float(0.0f).Long(10).Long(1);
  ASSERT_EQ(expected.Bytes().size() + 4, TrigActionKillEntity().GetSize());
  CXxxLinkChain chain;
  auto* read = new TrigActionKillEntity;
  chain.AddTail(read);
  const std::vector<BYTE> bytes = expected.Bytes();
  ASSERT_EQ(ReadSection(bytes, [&](CXxxMemStream& s) { read->SerializeFields(s); }), 0u);
  EXPECT_EQ(read->m_iOwner, 2);
  EXPECT_EQ(read->m_iTypeId, 3);
  EXPECT_EQ(read->m_iAmount, 4);
  EXPECT_EQ(read->m_Location.mpPos.eidMap.kind, 1);
  EXPECT_EQ(read->m_Location.mpPos.eidMap.wId, 9);
  EXPECT_EQ(read->m_Location.mpPos.eidMap.uqId, 77u);
  EXPECT_EQ(read->m_Location.mpPos.sp.x, 5);
  EXPECT_EQ(read->m_Location.mpPos.fp.y, 6.5f);
  EXPECT_EQ(read->m_Location.iRadius, 10);
  EXPECT_EQ(read->m_Location.bAnywhere, 1);
  read->m_bRestored = 1;
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { read->SerializeFields(s); }), bytes);
  // One byte short: the read fails as a short stream.
  TrigActionKillEntity shorter;
  const std::vector<BYTE> cut(bytes.begin(), bytes.end() - 1);
  EXPECT_EQ(ReadSection(cut, [&](CXxxMemStream& s) { shorter.SerializeFields(s); }), XXX_E_STREAMREAD);
}

TEST_F(TriggerEntityActionsTest, ProduceReadsItsPartsInTheirOrder) {
  const std::string soldier = SoldierId();
  const std::string building = std::to_string(TestTypeUniqueId(TT_BUILDING));
  auto inOrder = Parsed<TrigActionProduceEntityType>("OWNER: 1 TYPE: " + soldier + " AT 'GATE' IN: " + building +
                                                     " AMOUNT: 2");
  EXPECT_EQ(inOrder->m_iProducedTypeIndex, TT_SOLDIER);
  EXPECT_EQ(inOrder->m_iProducerTypeIndex, TT_BUILDING);
  EXPECT_EQ(inOrder->m_iAmount, 2);
  // "in:" before "Type:": the keys that are not where the cursor expects
  // them ("Type:", "at", "amount:") read as missing; "in:" stands where
  // the cursor then looks and is read.
  auto outOfOrder = Parsed<TrigActionProduceEntityType>("OWNER: 1 IN: " + building + " TYPE: " + soldier +
                                                        " AT 'GATE' AMOUNT: 2");
  EXPECT_EQ(outOfOrder->m_iOwner, 1);
  EXPECT_EQ(outOfOrder->m_iProducedTypeId, 0);
  EXPECT_EQ(outOfOrder->m_iProducedTypeIndex, 0);
  EXPECT_EQ(outOfOrder->m_Location.iRadius, 0);
  EXPECT_EQ(outOfOrder->m_iProducerTypeIndex, TT_BUILDING);
  EXPECT_EQ(outOfOrder->m_iAmount, 0);
}

// Command services under which every producer can produce every type.
class CAnyProducer : public ICommandServices {
 public:
  bool CanProduce(SEntity*, const SEntityType*) override { return true; }
};

TEST_F(TriggerEntityActionsTest, ProducersInThePlaceOrderTheAmountEach) {
  CAnyProducer services;
  ICommandServices* previous = SetCommandServices(&services);
  ASSERT_NE(Place(TT_BUILDING, 1, 21, 21), nullptr);
  ASSERT_NE(Place(TT_BUILDING, 1, 50, 50), nullptr);  // outside the place
  const DWORD before = w->Commands()->GetCommandCounter();
  Parsed<TrigActionProduceEntityType>("OWNER: 1 TYPE: " + SoldierId() + " AT 'GATE' IN: " +
                                      std::to_string(TestTypeUniqueId(TT_BUILDING)) + " AMOUNT: 3")
      ->Execute();
  EXPECT_EQ(w->Commands()->GetCommandCounter() - before, 3u);
  SetCommandServices(previous);
}

TEST_F(TriggerEntityActionsTest, TheUnitsInThePlaceAttackTheNamedUnit) {
  PlaceSoldiers();
  SEntity* target = Place(TT_ARCHER, 2, 40, 40);
  ASSERT_NE(target, nullptr);
  target->dwScenarioId = 500;
  const DWORD before = w->Commands()->GetCommandCounter();
  Parsed<TrigActionAttackUnit>("OWNER: 1 TYPE: " + SoldierId() + " FROM 'GATE' WEAPONID: 0 TO <500-ARCHER>")->Execute();
  const DWORD after = w->Commands()->GetCommandCounter();
  ASSERT_EQ(after - before, 5u);
  const CmdBase* command = w->Commands()->FindBySerial(after);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->GetType(), eCmdAttack);
  EXPECT_TRUE(command->m_Target.eid.SameEntity(target->Id));
  EXPECT_EQ(static_cast<const CmdAttack*>(command)->m_dwWeaponId, 0xFFFFFFFFu);
  // A unit number that names nobody: no attack.
  Parsed<TrigActionAttackUnit>("OWNER: 1 TYPE: " + SoldierId() + " FROM 'GATE' WEAPONID: 0 TO <501-NOBODY>")->Execute();
  EXPECT_EQ(w->Commands()->GetCommandCounter(), after);
}

// A place read while a saved game loads follows its map entity to the
// slot the load made it again in; read at another time it is kept as read.
TEST_F(TriggerEntityActionsTest, APlaceReadFromASavedGameFollowsItsMap) {
  ByteWriter bytes;
  bytes.Byte(0).Chars("", 256).Long(1).Long(0).Long(0).Long(2);
  bytes.Long(1).Long(9).Long(77).Long(5).Long(6).Long(0).Float(5.0f).Float(6.0f).Float(0.0f).Long(0).Long(0);
  std::vector<DWORD> remap(kLoadRemapSize, 0);
  remap[9] = w->World().MapEntity()->Id.wId;
  DWORD* previous = g_pLoadRemap;
  g_pLoadRemap = remap.data();
  for (BYTE loading : {BYTE(1), BYTE(0)}) {
    SCOPED_TRACE(int(loading));
    g_pScenarioTriggers->m_bLoading = loading;
    TrigActionKillEntity read;
    ASSERT_EQ(ReadSection(bytes.Bytes(), [&](CXxxMemStream& s) { read.SerializeFields(s); }), 0u);
    if (loading != 0)
      EXPECT_TRUE(read.m_Location.mpPos.eidMap.SameEntity(w->World().MapEntity()->Id));
    else
      EXPECT_EQ(read.m_Location.mpPos.eidMap.wId, 9);
  }
  g_pScenarioTriggers->m_bLoading = 0;
  g_pLoadRemap = previous;
}

}  // namespace
