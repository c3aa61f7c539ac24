/*
 * Checks which commands the trigger lines queue for units, and with which type, flags, units and
 * target. The fixture places five soldiers and remembers the command counter; a test gives an
 * order by parsed text or by a direct call, then NewCommands collects what was queued since the
 * last look. Most checks stop at the queued command, so the orders are not carried out unless a
 * test calls Think. A few order kinds queue nothing and act on the unit at once, and those are
 * checked on the unit itself. The duplicate check of CTriggerOrderGroup is tested at the end
 * without a world.
 */
#include "triggers/TriggerOrders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CmdCombat.h"
#include "gameserver/commands/CmdMovement.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/elements/EntityElements.h"
#include "triggers/elements/ParamCursor.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "world/entities/EntityRefs.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/movement/RotateController.h"

namespace {

// Trigger text names a unit type by its unique id and not by the type constant, so the id is
// looked up and written as digits.
std::string Id(WORD type) { return std::to_string(TestTypeUniqueId(type)); }

class TriggerOrdersTest : public TriggerWorldTest {
 protected:
  void SetUp() override {
    TriggerWorldTest::SetUp();
    // One soldier in the middle and four at two cells' distance, close enough together for the
    // place "GATE" to take in the five of them.
    const SHORT cells[5][2] = {{21, 21}, {23, 21}, {21, 23}, {19, 21}, {21, 19}};
    for (const auto& c : cells) {
      m_Units.push_back(Place(TT_SOLDIER, 1, c[0], c[1]));
      ASSERT_NE(m_Units.back(), nullptr);
    }
    // Read after the soldiers are placed, so that commands made during the placing are not counted
    // as results of a trigger.
    m_dwFirstSerial = w->Commands()->GetCommandCounter();
  }
  // The commands made since the last call, oldest first.
  std::vector<CmdBase*> NewCommands() {
    std::vector<CmdBase*> made;
    // With 10 remembered and the counter now at 15, serials 11 to 15 are looked up. A serial the
    // container no longer knows is skipped. The pointers are borrowed from the container and must
    // not be deleted.
    const DWORD last = w->Commands()->GetCommandCounter();
    for (DWORD serial = m_dwFirstSerial + 1; serial <= last; ++serial)
      if (CmdBase* command = w->Commands()->FindBySerial(serial)) made.push_back(command);
    // Moving the mark on is what makes each call return new commands only; tests also call this
    // just to discard what is there.
    m_dwFirstSerial = last;
    return made;
  }
  template <class Action>
  static std::unique_ptr<Action> Parsed(const std::string& text) {
    auto action = std::make_unique<Action>();
    ParamCursor cursor(text.c_str());
    action->ParseParams(cursor);
    return action;
  }
  // Control(3) becomes "OWNER: 1 TYPE: <id> FROM 'GATE' 3 TO 'PLAIN' DIRECTION: 0", so the
  // defaults order the five soldiers to the whole map with no turn.
  void Control(int kind, const char* to = "PLAIN", const char* direction = "0") {
    Parsed<TrigActionControlEntity>("OWNER: 1 TYPE: " + Id(TT_SOLDIER) + " FROM 'GATE' " + std::to_string(kind) +
                                    " TO '" + to + "' DIRECTION: " + direction)
        ->Execute();
  }
  // Every command carries the trigger mark, player uid 0 and its unit's owner.
  static void ExpectTriggerCommand(const CmdBase* command, BYTE owner) {
    EXPECT_TRUE(command->HasFlag(kCmdFlagScenarioTrigger));
    EXPECT_EQ(command->PlayerUid, 0u);
    EXPECT_EQ(command->m_cPlayer, owner);
  }

  std::vector<SEntity*> m_Units;
  // The newest serial already looked at; the next search begins one above it.
  DWORD m_dwFirstSerial = 0;
};

TEST_F(TriggerOrdersTest, TheKindsGiveTheirCommands) {
  struct Case {
    int kind;
    size_t commands;
    BYTE type;
    DWORD flags;  // besides the trigger mark
    int unitsEach;
  };
  // Kinds 3, 1 and 5 queue one command per soldier, and 7, 8 and 9 queue the same three orders as
  // one command for the five. Where the count is 0 the loop below has nothing to look at, so the
  // zeros after it are mere filler.
  const Case cases[] = {
      {0, 5, eCmdAttack, 0, 1},
      {1, 5, eCmdFormation, kCmdFlagAttackMove, 1},
      {2, 5, eCmdFormation, kCmdFlagAttackMove, 1},
      {3, 5, eCmdFormation, 0, 1},
      {5, 5, eCmdPatrol, kCmdFlagAttackMove, 1},
      {6, 0, 0, 0, 0},
      {7, 1, eCmdFormation, 0, 5},
      {8, 1, eCmdFormation, kCmdFlagAttackMove, 5},
      {9, 1, eCmdPatrol, kCmdFlagAttackMove, 5},
      {16, 5, eCmdHoldPosition, 0, 1},
      {17, 0, 0, 0, 0},
      {200, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Control(c.kind);
    const std::vector<CmdBase*> made = NewCommands();
    ASSERT_EQ(made.size(), c.commands);
    for (const CmdBase* command : made) {
      EXPECT_EQ(command->GetType(), c.type);
      // The trigger mark is masked out here because ExpectTriggerCommand checks it separately.
      EXPECT_EQ(command->m_dwFlags & ~kCmdFlagScenarioTrigger, c.flags);
      EXPECT_EQ(command->m_Entities.GetCount(), c.unitsEach);
      ExpectTriggerCommand(command, 1);
    }
  }
}

TEST_F(TriggerOrdersTest, EachUnitGoesToItsOwnPointOfAWholeMap) {
  // Each draw raises m_dwNext by one and a point takes two, so the difference tells how many
  // points were drawn: 14 draws for 7 points.
  const DWORD draws = m_Rand.m_dwNext;
  Control(3);
  const std::vector<CmdBase*> made = NewCommands();
  ASSERT_EQ(made.size(), 5u);
  // The line's own point of the whole map (the named place keeps its
  // point), one per unit and one for the group order.
  EXPECT_EQ(m_Rand.m_dwNext - draws, 2u * (1 + 5 + 1));
  MapPos first;
  MapPos second;
  ASSERT_TRUE(made[0]->m_Target.GetMapPos(&first));
  ASSERT_TRUE(made[1]->m_Target.GetMapPos(&second));
  EXPECT_FALSE(first.Equals(second));
}

TEST_F(TriggerOrdersTest, AnAmountSendsTheFirstUnitsAsOneGroup) {
  TriggerLocation gate;
  ParseStartLocation("GATE", gate);
  TriggerLocation plain;
  ParseStartLocation("PLAIN", plain);
  // An amount of 3 takes three of the five, 10 takes the five there are, and 0 sets no limit.
  for (const auto& [amount, units] : {std::pair{3, 3}, std::pair{10, 5}, std::pair{0, 5}}) {
    SCOPED_TRACE(amount);
    TriggerOrderEntitiesAmount(1, TT_SOLDIER, gate, 3, plain, 0.0f, amount);
    const std::vector<CmdBase*> made = NewCommands();
    // Kind 3 queues five commands when it comes without an amount, but a single one here.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->GetType(), eCmdFormation);
    EXPECT_EQ(made[0]->m_Entities.GetCount(), units);
  }
  // Kind 2 stays a move of each unit.
  TriggerOrderEntitiesAmount(1, TT_SOLDIER, gate, 2, plain, 0.0f, 2);
  // The amount still limits who goes: two soldiers with a command each.
  EXPECT_EQ(NewCommands().size(), 2u);
}

TEST_F(TriggerOrdersTest, APatrolJoinsAPatrolAlreadyUnderWay) {
  TriggerLocation plain;
  ParseStartLocation("PLAIN", plain);
  TriggerOrderUnit(m_Units[0]->Id, 5, plain, 0.0f);
  std::vector<CmdBase*> made = NewCommands();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_FALSE(made[0]->HasFlag(kCmdFlagNext));
  // The unit has no patrol until the queued command is carried out. Without this call the second
  // order would find none to join and would lack the next flag.
  w->Server()->GetCommandContainer()->Think();
  ASSERT_NE(g_pACommand->CountOfType(m_Units[0], eCmdPatrol), 0u);
  NewCommands();  // the patrol back that the first one queued
  TriggerOrderUnit(m_Units[0]->Id, 5, plain, 0.0f);
  made = NewCommands();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_TRUE(made[0]->HasFlag(kCmdFlagNext));
}

TEST_F(TriggerOrdersTest, OneUnitIsNeverGrouped) {
  TriggerLocation plain;
  ParseStartLocation("PLAIN", plain);
  // Kind 7 groups several units, but for a single one it gives a plain move with no flag besides
  // the trigger mark.
  TriggerOrderUnit(m_Units[2]->Id, 7, plain, 0.0f);
  std::vector<CmdBase*> made = NewCommands();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0]->GetType(), eCmdFormation);
  EXPECT_EQ(made[0]->m_dwFlags, kCmdFlagScenarioTrigger);
  // A unit that is gone, or an id without a unique number, gets nothing.
  EntityId gone = m_Units[2]->Id;
  // The slot still holds a living unit; only the unique number differs, so the lookup must compare
  // both.
  gone.uqId += 1000;
  TriggerOrderUnit(gone, 3, plain, 0.0f);
  TriggerOrderUnit(EntityId{}, 3, plain, 0.0f);
  EXPECT_TRUE(NewCommands().empty());
}

TEST_F(TriggerOrdersTest, AttackTakesTheFirstUnitThereOrThePoint) {
  // The shell keeps a plain pointer to the weapon, so the weapon is static to outlive the test
  // body.
  static WeaponShell weapon;
  weapon.dwUniqueId = 77;
  w->World().Type(TT_SOLDIER).AttackShell->weapons.resize(1);
  w->World().Type(TT_SOLDIER).AttackShell->weapons[0].pWeapon = &weapon;
  // Nobody in the field: its point.
  for (const auto& [index, value] : {std::pair{0, 77u}, std::pair{1, 0xFFFFFFFFu}}) {
    // WEAPONID is an index into the type's weapon list, while the command carries the weapon's
    // unique id. Index 0 gives 77; index 1 lies past the one entry and gives 0xFFFFFFFF, yet the
    // attack is still queued.
    Parsed<TrigActionAttackEntity>("OWNER: 1 TYPE: " + Id(TT_SOLDIER) + " FROM 'GATE' WEAPONID: " +
                                   std::to_string(index) + " TO 'FIELD'")
        ->Execute();
    const std::vector<CmdBase*> made = NewCommands();
    ASSERT_EQ(made.size(), 5u);
    for (const CmdBase* command : made) {
      EXPECT_EQ(command->GetType(), eCmdAttack);
      EXPECT_EQ(static_cast<const CmdAttack*>(command)->m_dwWeaponId, value);
      EXPECT_EQ(command->m_Target.kind, Complexid::KIND_MAPPOS);
      ExpectTriggerCommand(command, 1);
    }
  }
  // An enemy at the place is the target.
  SEntity* enemy = Place(TT_ARCHER, 2, 40, 40);
  ASSERT_NE(enemy, nullptr);
  TriggerLocation from;
  ParseStartLocation("GATE", from);
  // Copying "GATE" keeps its size, so that after the move to cell 40, 40 the place still has an
  // area in which the enemy can be found.
  TriggerLocation to = from;
  to.mpPos.FromCell(enemy->mpPos.eidMap, 40, 40);
  TriggerAttackWithEntities(1, TT_SOLDIER, from, 0, to);
  std::vector<CmdBase*> made = NewCommands();
  ASSERT_EQ(made.size(), 5u);
  EXPECT_EQ(made[0]->m_Target.kind, Complexid::KIND_ENTITY);
  EXPECT_TRUE(made[0]->m_Target.eid.SameEntity(enemy->Id));
  // The ground form always takes the point.
  TriggerAttackGroundWithEntities(1, TT_SOLDIER, from, 0, to);
  // The enemy still stands there, so a point as target shows that this form does not look for
  // units.
  made = NewCommands();
  ASSERT_EQ(made.size(), 5u);
  EXPECT_EQ(made[0]->m_Target.kind, Complexid::KIND_MAPPOS);
  w->World().Type(TT_SOLDIER).AttackShell->weapons.clear();
}

TEST_F(TriggerOrdersTest, AggressionForAnyOwnerIsQueuedOncePerSlot) {
  Parsed<TrigActionSetAggression>("OWNER: 254 TYPE: " + Id(TT_SOLDIER) + " FROM 'GATE' VALUE: 2")->Execute();
  std::vector<CmdBase*> made = NewCommands();
  // Five soldiers times twelve player slots are 60 commands.
  ASSERT_EQ(made.size(), 5u * 12u);
  for (size_t i = 0; i < made.size(); ++i) {
    EXPECT_EQ(made[i]->GetType(), eCdmSetAggression);
    EXPECT_EQ(made[i]->m_cParam, 2);
    // The slots run through 0 to 11 for one soldier before the next begins: command 13 is slot 1
    // again. With a definite owner, as below, there is just one command per soldier.
    EXPECT_EQ(made[i]->m_cPlayer, i % 12);
  }
  Parsed<TrigActionSetAggression>("OWNER: 1 TYPE: " + Id(TT_SOLDIER) + " FROM 'GATE' VALUE: 1")->Execute();
  made = NewCommands();
  ASSERT_EQ(made.size(), 5u);
  ExpectTriggerCommand(made[0], 1);
}

TEST_F(TriggerOrdersTest, ANamedUnitIsFoundByItsNumber) {
  // The number before the dash is matched against dwScenarioId. The name after it is not what
  // finds the unit, as none is set here.
  m_Units[3]->dwScenarioId = 1027;
  struct Case {
    const char* text;
    size_t commands;
  };
  const Case cases[] = {
      {"TYPE: <1027-GATE GUARD> 7 TO 'PLAIN' DIRECTION: 0", 1},  // kind 7 as 3
      {"TYPE: <1028-NOBODY> 3 TO 'PLAIN' DIRECTION: 0", 0},
      {"TYPE: <GUARD> 3 TO 'PLAIN' DIRECTION: 0", 0},  // no number
      {"TYPE: <1027-GATE GUARD> 6 TO 'PLAIN' DIRECTION: 0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Parsed<TrigActionControlUnit>(c.text)->Execute();
    const std::vector<CmdBase*> made = NewCommands();
    ASSERT_EQ(made.size(), c.commands);
    if (c.commands == 1) {
      EXPECT_EQ(made[0]->GetType(), eCmdFormation);
      EXPECT_EQ(made[0]->m_dwFlags, kCmdFlagScenarioTrigger);
      // The count alone would not show which soldier was ordered, so the id is compared as well.
      EXPECT_TRUE(NEntityRefs::ToId(made[0]->m_Entities[0]).SameEntity(m_Units[3]->Id));
    }
  }
  // A restored line finds its unit again by the number.
  auto line = Parsed<TrigActionControlUnit>("TYPE: <1027-GATE GUARD> 3 TO 'PLAIN'");
  // Clearing the id and setting the mark puts the line into the state it has after loading.
  // Execute must then look the unit up again, drop the mark and still give its order in the same
  // run.
  line->m_Unit = EntityId{};
  line->m_bRestored = 1;
  line->Execute();
  EXPECT_EQ(line->m_bRestored, 0);
  EXPECT_TRUE(line->m_Unit.SameEntity(m_Units[3]->Id));
  EXPECT_EQ(NewCommands().size(), 1u);
}

// The kinds that look for a host, a resource or a site at the place: a
// worker of player 1 is sent to "FIELD", where player 1's building and a
// gold mine stand.
TEST_F(TriggerOrdersTest, HostsResourcesAndSitesAreFoundAtThePlace) {
  SEntity* worker = Place(TT_WORKER, 1, 30, 30);
  SEntity* building = Place(TT_BUILDING, 1, 41, 41);
  SEntity* mine = Place(TT_GOLDMINE, 0, 44, 41);
  ASSERT_NE(worker, nullptr);
  ASSERT_NE(building, nullptr);
  ASSERT_NE(mine, nullptr);
  TriggerLocation field;
  ParseStartLocation("FIELD", field);
  TriggerLocation empty = field;
  // Has the size of "FIELD" but lies around cell 10, 50, where nothing was placed, so the kinds
  // that need a target there queue no command.
  empty.mpPos.FromCell(field.mpPos.eidMap, 10, 50);
  struct Case {
    SEntity* unit;
    int kind;
    bool atField;
    size_t commands;
    BYTE type;
    SEntity* target;
  };
  // A null target means that the target is not compared. Kinds 4 and 14 change the unit directly,
  // which is why they count 0 commands although they take effect.
  const Case cases[] = {
      {worker, 12, true, 1, eCmdHarvest, mine},
      {worker, 12, false, 0, 0, nullptr},  // no resource there
      {worker, 15, true, 1, eCmdBuild, building},
      {worker, 15, false, 0, 0, nullptr},  // no site there
      {building, 13, true, 1, eCmdSetRally, nullptr},
      {m_Units[0], 13, true, 0, 0, nullptr},  // no garrison of its own
      {m_Units[0], 11, true, 1, eCmdUnGarrison, nullptr},
      {m_Units[0], 4, true, 0, 0, nullptr},
      {m_Units[0], 16, true, 1, eCmdHoldPosition, nullptr},
      {m_Units[0], 14, true, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TriggerOrderUnit(c.unit->Id, c.kind, c.atField ? field : empty, 0.0f);
    const std::vector<CmdBase*> made = NewCommands();
    ASSERT_EQ(made.size(), c.commands);
    // The list is empty in these cases, so made[0] below must not be reached.
    if (c.commands == 0) continue;
    EXPECT_EQ(made[0]->GetType(), c.type);
    EXPECT_TRUE(made[0]->HasFlag(kCmdFlagScenarioTrigger));
    if (c.target != nullptr) EXPECT_TRUE(made[0]->m_Target.eid.SameEntity(c.target->Id));
  }
}

TEST_F(TriggerOrdersTest, ATeleportPlacesTheUnitAtOnceOrLeavesIt) {
  SEntity* unit = m_Units[1];
  const MapPos before = unit->mpPos;
  // A place that names no map: the unit stays.
  TriggerOrderUnit(unit->Id, 14, TriggerLocation{}, 0.0f);
  // An empty location must be refused before the unit is touched, since there is no map to put it
  // on.
  EXPECT_TRUE(unit->mpPos.Equals(before));
  TriggerLocation field;
  ParseStartLocation("FIELD", field);
  TriggerOrderUnit(unit->Id, 14, field, 0.0f);
  // The unit has moved although nothing was queued and Think was not called. The checks below
  // allow 4 either way, so the unit need not stand exactly on the point.
  EXPECT_TRUE(NewCommands().empty());
  EXPECT_LE(std::abs(unit->mpPos.sp.x - field.mpPos.sp.x), 4);
  EXPECT_LE(std::abs(unit->mpPos.sp.y - field.mpPos.sp.y), 4);
}

TEST_F(TriggerOrdersTest, TheCategoryFormMatchesCategoryAndTerrain) {
  // CATEGORY is compared with the kind in the unit's id. The cases below take 1 as the matching
  // category, so this has to hold first.
  ASSERT_EQ(m_Units[0]->Id.kind, 1);
  const int terrain = w->World().Type(TT_SOLDIER).cTerrainIndex;
  struct Case {
    int category;
    int terrain;
    size_t commands;
  };
  const Case cases[] = {
      {1, 2, 5},            // terrain 2: any terrain
      {1, terrain, 5},      // its own terrain
      {1, terrain + 3, 0},  // another terrain
      {2, 2, 0},            // another category
  };
  for (const Case& c : cases) {
    // Packs both numbers into one trace value: category 1 with terrain 2 shows as 102.
    SCOPED_TRACE(c.category * 100 + c.terrain);
    Parsed<TrigActionControlEntityCategory>("OWNER: 1 CATEGORY: " + std::to_string(c.category) + " TERRAINTYPE: " +
                                            std::to_string(c.terrain) + " FROM 'GATE' 3 TO 'PLAIN' DIRECTION: 0")
        ->Execute();
    EXPECT_EQ(NewCommands().size(), c.commands);
  }
}

TEST_F(TriggerOrdersTest, StopAndHoldTurnOnlyForADirection) {
  ASSERT_NE(g_pCARotate, nullptr);
  TriggerLocation plain;
  ParseStartLocation("PLAIN", plain);
  for (int kind : {4, 16}) {
    SCOPED_TRACE(kind);
    // Each kind gets a soldier of its own, so the turn given by the first cannot disturb the goal
    // read for the second.
    SEntity* unit = m_Units[kind == 4 ? 2 : 3];
    const float goal = g_pCARotate->GetGoalDirection(unit);
    TriggerOrderUnit(unit->Id, kind, plain, 0.0f);
    // Direction 0 means no turn, so the goal stays as it was. With 90 it changes at once, without
    // the queue having run.
    EXPECT_EQ(g_pCARotate->GetGoalDirection(unit), goal);
    TriggerOrderUnit(unit->Id, kind, plain, 90.0f);
    EXPECT_NE(g_pCARotate->GetGoalDirection(unit), goal);
    NewCommands();
  }
}

// A group takes each unit once (the same slot and unique number; the kind
// does not count), in the order they came, however many there are.
TEST(TriggerOrderGroupTest, EachUnitOnceInTheOrderTheyCame) {
  CTriggerOrderGroup group;
  struct Case {
    SXxxEntityRef ref;
    bool added;
  };
  // The largest slot and unique number are treated like any other pair; neither serves as a mark
  // for an empty entry.
  const Case cases[] = {
      {{1, 10, 100}, true},
      {{1, 10, 100}, false},  // the same unit again
      {{2, 10, 100}, false},  // another kind: still the same unit
      {{1, 10, 101}, true},   // the slot again with another unique number
      {{1, 11, 100}, true},   // the unique number again in another slot
      {{1, 0xFFFF, 0xFFFFFFFF}, true},
      {{1, 0xFFFF, 0xFFFFFFFF}, false},
  };
  std::vector<SXxxEntityRef> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ref.wSlot << "/" << c.ref.dwUnique);
    EXPECT_EQ(group.Add(c.ref), c.added);
    if (c.added) expected.push_back(c.ref);
  }
  // Four of the seven are taken. The count must match before the loop indexes the list.
  ASSERT_EQ(group.List().GetCount(), static_cast<int>(expected.size()));
  // Whole references are compared, so this also shows that the refused entry of kind 2 did not
  // overwrite the kind 1 stored first.
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(group.List()[static_cast<int>(i)], expected[i]);

  // Thousands of units, every one offered twice: each is in once, in order.
  CTriggerOrderGroup large;
  // Stays below 16000, so every unit has its own slot as well as its own unique number. The first
  // round must add each one and the second must refuse each one.
  constexpr int kUnits = 5000;
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < kUnits; ++i)
      EXPECT_EQ(large.Add({1, static_cast<WORD>(i % 16000), static_cast<DWORD>(i)}), round == 0);
  ASSERT_EQ(large.List().GetCount(), kUnits);
  // ASSERT ends the test at the first wrong entry, where EXPECT could report thousands of lines
  // for one shift in the order.
  for (int i = 0; i < kUnits; ++i) ASSERT_EQ(large.List()[i].dwUnique, static_cast<DWORD>(i)) << i;
}

}  // namespace
