/*
 * Parses trigger lines from their text, runs them on a small world of placed units and checks what
 * changed on the units, in the trap list and in the command counter. A unit reference such as
 * <7-GUARD> is turned into an entity id while the line is parsed, so units need their scenario
 * number first; Execute, Evaluate and Assign then work with that id. Many cases come in pairs, a
 * reference that names a living unit and one that names nobody or a unit since replaced, and the
 * second kind must leave the world as it was. The fixture writes to global player records, and
 * some tests also swap the global command services or alter entity types, which they put back
 * before their local objects die.
 */
#include "triggers/TriggerUnitActions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gameserver/commands/CmdBase.h"
#include "gameserver/commands/CommandServices.h"
#include "gameserver/players/PlayerRecords.h"
#include "spells/forms/Digging.h"
#include "spells/tests/ItemTestSupport.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerUnitOps.h"
#include "triggers/tests/TriggerPresentationTestSupport.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/sight/SightController.h"
#include "world/entities/EntityList.h"
#include "world/entities/EntityTypes.h"
#include "world/lights/StaticLightControl.h"
#include "world/lights/tests/StaticLightTestModels.h"
#include "world/map/Map.h"
#include "world/worldgrid/OnWorld.h"

namespace {

// Placed units with the numbers the editor gave them: a guard (7) and a
// scout (8) of player 1, and two gates (20, 21), buildings with a garrison.
class TriggerUnitActionsTest : public TriggerWorldTest {
 protected:
  void SetUp() override {
    TriggerWorldTest::SetUp();
    // The owner change and the unit creation below accept a player slot just when it takes part in
    // the game. The slots of the test world are marked here, while slots such as 9 and 11 stay
    // unmarked and serve as the refused owners.
    for (int slot = 0; slot < kTestPlayerCount; ++slot) g_aPlayerRecords[slot].dwFlags |= kTriggerFlagExisting;
    m_pGuard = Placed(TT_SOLDIER, 1, 21, 21, 7);
    m_pScout = Placed(TT_SOLDIER, 1, 24, 21, 8);
    m_pGateA = Placed(TT_BUILDING, 1, 41, 41, 20);
    m_pGateB = Placed(TT_BUILDING, 1, 51, 41, 21);
  }
  // Gives the unit its scenario number after it is placed, so a line that refers to the number
  // must be parsed later than this call. The check is EXPECT and not ASSERT because a fatal
  // assertion needs a function that returns void; on a failed placement the caller gets null.
  SEntity* Placed(WORD type, BYTE owner, SHORT x, SHORT y, DWORD number) {
    SEntity* unit = Place(type, owner, x, y);
    EXPECT_NE(unit, nullptr);
    if (unit != nullptr) unit->dwScenarioId = number;
    return unit;
  }
  template <class Element>
  std::unique_ptr<Element> Run(const std::string& text) {
    // The unit is looked up here and not in Execute, so the number has to be set before Run is
    // called.
    auto element = ParsedUpper<Element>(text);
    element->Execute();
    // Handed back so that a test can still read the parsed fields, as the one for the saved unit's
    // name does.
    return element;
  }
  // Tests compare two readings of this counter and take the difference as the number of commands
  // issued in between, so the value it starts from does not matter.
  DWORD Serial() const { return w->Commands()->GetCommandCounter(); }
  // The living entities of the owner and type.
  static int Count(int owner, WORD type) {
    // The conditional operator takes in the whole && test, so an entity adds 1 when the type
    // matches and DeadTime is 0, and 0 otherwise.
    int n = 0;
    SEntityOwnerIterator entities(owner);
    while (SEntity* e = entities.Next()) n += e->wTypeIndex == type && e->DeadTime == 0 ? 1 : 0;
    return n;
  }
  // Gives every player's copy of the type the weapons (before units are
  // placed); the shells live as long as the test.
  void Arm(WORD type, int weapons) {
    // Plain pointers to the shells of this call alone; m_Shells owns them and may also hold shells
    // from an earlier call.
    std::vector<WeaponShell*> shells;
    for (int i = 0; i < weapons; ++i) {
      m_Shells.push_back(std::make_unique<WeaponShell>());
      m_Shells.back()->dwUniqueId = 500 + static_cast<DWORD>(i);
      m_Shells.back()->fRange = 4.0f;
      shells.push_back(m_Shells.back().get());
    }
    for (int player = 0; player < kTestPlayerCount; ++player) {
      // Both the player's copy and the world's own type are changed, so a unit finds the same
      // weapons whichever of the two it is built from. Types without an attack shell are passed
      // over.
      for (SEntityType* t : {GetPlayerEntityType(type, player), &w->World().Type(type)}) {
        if (t == nullptr || t->AttackShell == nullptr) continue;
        // Clearing first means a type ends with exactly the number of weapons asked for, whatever
        // it had before. The copies share the same WeaponShell objects.
        t->AttackShell->weapons.clear();
        for (WeaponShell* shell : shells) t->AttackShell->weapons.emplace_back().pWeapon = shell;
      }
    }
  }

  SEntity* m_pGuard = nullptr;
  SEntity* m_pScout = nullptr;
  SEntity* m_pGateA = nullptr;
  SEntity* m_pGateB = nullptr;
  // Owns what the weapon entries of the types point to. The shells sit on the heap, so their
  // addresses hold while the deque grows.
  std::deque<std::unique_ptr<WeaponShell>> m_Shells;
};

TEST_F(TriggerUnitActionsTest, AReferenceIsFoundByTheUnitsNumber) {
  struct Case {
    const char* text;
    const SEntity* unit;
  };
  // Just the number in front of the dash counts. <7-GUARD> and <8> both find their unit, with or
  // without a name, while <GUARD> gives nothing to look up and 0 matches no unit.
  const Case cases[] = {
      {"TYPE: <7-GUARD> COLOR: 4", m_pGuard},
      {"TYPE: <8> COLOR: 4", m_pScout},
      {"TYPE: <9-NOBODY> COLOR: 4", nullptr},
      {"TYPE: <GUARD> COLOR: 4", nullptr},  // no number
      {"TYPE: <0-ZERO> COLOR: 4", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto line = ParsedUpper<TrigActionSetUnitColor>(c.text);
    if (c.unit == nullptr) {
      // A unique number of 0 is the mark of a reference that found nothing.
      EXPECT_EQ(line->m_Unit.id.uqId, 0u);
    } else {
      EXPECT_TRUE(line->m_Unit.id.SameEntity(c.unit->Id));
    }
  }
}

// Each action given a unit whose slot now holds another unit (the id's
// unique number differs): the unit of the slot is left alone.
TEST_F(TriggerUnitActionsTest, AReferenceToAUnitThatIsGoneTouchesNoOtherUnit) {
  // The lines are parsed while the guard lives, so their references really are bound to it before
  // they are aged below.
  auto colour = ParsedUpper<TrigActionSetUnitColor>("TYPE: <7-GUARD> COLOR: 5");
  auto owner = ParsedUpper<TrigActionChangeUnitOwner>("TYPE: <7-GUARD> TO: 0");
  auto morph = ParsedUpper<TrigActionUnitMorph>("TYPE: <7-GUARD> TO: 1006");
  auto trap = ParsedUpper<TrigActionAddTrapEntity>("TYPE: <7-GUARD>");
  // Here the guard is just the place for the new unit. A stale reference must therefore stop the
  // creation as well, which the archer count of player 2 shows.
  auto create = ParsedUpper<TrigActionCreateUnit>("OWNER: 2 TYPE: 1006 ON <7-GUARD> POS");
  auto vision = ParsedUpper<TrigActionVisionToEntity>("OWNER: 2 TYPE: <7-GUARD> 1");
  std::vector<ActionLine*> lines = {colour.get(), owner.get(), morph.get(), trap.get(), create.get(), vision.get()};
  for (TriggerUnitRef* ref : {&colour->m_Unit, &owner->m_Unit, &morph->m_Unit, &trap->m_Unit, &create->m_Unit,
                              &vision->m_Unit}) {
    // Without this check a line whose reference was never found would pass the test for the wrong
    // reason.
    ASSERT_TRUE(ref->id.SameEntity(m_pGuard->Id));
    // The slot number stays the same, so a lookup by slot alone would still reach the guard; the
    // unique number is what tells the two units apart.
    ref->id.uqId += 1000;
  }
  const signed char colourBefore = m_pGuard->cColorIndex;
  for (ActionLine* line : lines) line->Execute();
  // A morph or a command that was merely queued would not show yet, so the server takes a step
  // before the checks.
  w->Server()->Think();
  EXPECT_EQ(m_pGuard->cColorIndex, colourBefore);
  EXPECT_EQ(m_pGuard->Owner, 1);
  EXPECT_EQ(m_pGuard->wTypeIndex, TT_SOLDIER);
  EXPECT_FALSE(TriggerIsUnitDead(m_pGuard->Id));
  EXPECT_TRUE(GetTriggerTrapList().empty());
  EXPECT_EQ(Count(2, TT_ARCHER), 0);
  EXPECT_FALSE(g_pCASight->IsSharedWith(m_pGuard, 2));
}

TEST_F(TriggerUnitActionsTest, ARestoredLineLooksItsUnitsUpAgainBeforeItActs) {
  auto line = ParsedUpper<TrigActionSetUnitColor>("TYPE: <7-GUARD> COLOR: 6");
  // As a load leaves it: the saved id no longer names the unit, which now
  // carries the number elsewhere.
  const std::vector<BYTE> saved = WriteSection([&](CXxxMemStream& s) { line->SerializeFields(s); });
  // The number 7 moves from the guard to the scout. The saved bytes still hold the guard's id
  // together with the number 7, so the two now point to different units.
  m_pGuard->dwScenarioId = 0;
  m_pScout->dwScenarioId = 7;
  TrigActionSetUnitColor back;
  ASSERT_EQ(ReadSection(saved, [&](CXxxMemStream& s) { back.SerializeFields(s); }), 0u);
  // Reading the fields back does no lookup: both the number and the old id come out as they were
  // saved.
  EXPECT_EQ(back.m_Unit.iNumber, 7);
  EXPECT_TRUE(back.m_Unit.id.SameEntity(m_pGuard->Id));
  // With the flag set, Execute looks number 7 up anew, finds the scout, colours it and clears the
  // flag, so a later run keeps the id found now.
  back.m_bRestored = 1;
  back.Execute();
  EXPECT_EQ(back.m_bRestored, 0);
  EXPECT_TRUE(back.m_Unit.id.SameEntity(m_pScout->Id));
  EXPECT_EQ(m_pScout->cColorIndex, 6);
  EXPECT_NE(m_pGuard->cColorIndex, 6);
  // A line that is not restored keeps the id it has.
  m_pGuard->dwScenarioId = 7;
  // The numbers go back to their first owners so that the fresh line is bound to the guard, and
  // are then swapped again after the parse.
  m_pScout->dwScenarioId = 8;
  auto fresh = ParsedUpper<TrigActionSetUnitColor>("TYPE: <7-GUARD> COLOR: 3");
  m_pGuard->dwScenarioId = 0;
  m_pScout->dwScenarioId = 7;
  // By now number 7 belongs to the scout, yet the guard is coloured, because an unrestored line
  // trusts the id from its parse.
  fresh->Execute();
  EXPECT_EQ(m_pGuard->cColorIndex, 3);
}

TEST_F(TriggerUnitActionsTest, TheTrapListKeepsAUnitOnceAndATrapEmptiesIt) {
  // Four additions leave two entries: the guard's second one is a duplicate and number 9 names no
  // unit.
  Run<TrigActionAddTrapEntity>("TYPE: <7-GUARD>");
  Run<TrigActionAddTrapEntity>("TYPE: <7-GUARD>");
  Run<TrigActionAddTrapEntity>("TYPE: <8-SCOUT>");
  Run<TrigActionAddTrapEntity>("TYPE: <9-NOBODY>");
  ASSERT_EQ(GetTriggerTrapList().size(), 2u);
  // Entries keep the order in which they were added, which decides the order of the units in a
  // trap.
  EXPECT_TRUE(GetTriggerTrapList()[0].SameEntity(m_pGuard->Id));
  // A trap at a unit that is not there keeps the list.
  Run<TrigActionCreateBoulderTrap>("TYPE: <9-NOBODY>");
  EXPECT_EQ(GetTriggerTrapList().size(), 2u);
  // The trap at an existing unit uses the list up, here the guard and the scout. The list is
  // global, so units left in it would go into the next trap.
  Run<TrigActionCreatePoisonTrap>("TYPE: <20-GATE>");
  EXPECT_TRUE(GetTriggerTrapList().empty());
  Run<TrigActionAddTrapEntity>("TYPE: <8-SCOUT>");
  // The list is filled again first, since an already empty list could not show that the boulder
  // trap empties it too.
  Run<TrigActionCreateBoulderTrap>("TYPE: <21-GATE>");
  EXPECT_TRUE(GetTriggerTrapList().empty());
}

// A trap's unit holds the trap: its trap chain is one trap start of the
// trap's kind over the listed units, in the list's order; a later trap at
// the same unit takes the earlier one's place.
TEST_F(TriggerUnitActionsTest, ATrapGivesItsUnitATrapStartOverTheListedUnits) {
  Run<TrigActionAddTrapEntity>("TYPE: <8-SCOUT>");
  Run<TrigActionAddTrapEntity>("TYPE: <20-GATE>");
  Run<TrigActionCreateBoulderTrap>("TYPE: <7-GUARD>");
  EXPECT_TRUE(GetTriggerTrapList().empty());
  // Answers null when there is no chain, when the chain does not hold exactly one element and when
  // that element is of another kind, so a single null check in the test covers the three cases.
  auto startOf = [](const SEntity* holder) -> CSpellAction_StartTrap* {
    _TgActionChain* chain = GetTrapChain(holder);
    if (chain == nullptr || chain->GetCount() != 1) return nullptr;
    return dynamic_cast<CSpellAction_StartTrap*>(chain->GetElementAt(0));
  };
  // Copies the ids out in list order, so the test can compare positions and not just membership.
  auto listed = [](const CSpellAction_StartTrap* start) {
    std::vector<EntityId> ids;
    for (CEntityListNode* node = start->m_Entities.GetHead(); node != nullptr; node = CEntityList::NextOf(node))
      ids.push_back(node->m_Id);
    return ids;
  };
  const CSpellAction_StartTrap* boulder = startOf(m_pGuard);
  ASSERT_NE(boulder, nullptr);
  // The two trap kinds differ in the mode of their start: a boulder trap launches, a poison trap
  // fires.
  EXPECT_EQ(boulder->m_dwMode, CSpellAction_StartTrap::kModeLaunch);
  EXPECT_TRUE(boulder->m_Holder.SameEntity(m_pGuard->Id));
  std::vector<EntityId> ids = listed(boulder);
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_TRUE(ids[0].SameEntity(m_pScout->Id));
  EXPECT_TRUE(ids[1].SameEntity(m_pGateA->Id));
  // The chain hangs on the unit named by the trap line; a unit that is merely listed gets none.
  EXPECT_EQ(GetTrapChain(m_pScout), nullptr);
  // The boulder trap emptied the list, so the poison trap takes in the second gate alone. Had the
  // list been kept, three ids would come out below.
  Run<TrigActionAddTrapEntity>("TYPE: <21-GATE>");
  Run<TrigActionCreatePoisonTrap>("TYPE: <7-GUARD>");
  // Fetched anew because the poison trap replaced the chain; the pointer in boulder belongs to the
  // earlier one and must not be read from here on.
  const CSpellAction_StartTrap* poison = startOf(m_pGuard);
  ASSERT_NE(poison, nullptr);
  EXPECT_EQ(poison->m_dwMode, CSpellAction_StartTrap::kModeFire);
  ids = listed(poison);
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_TRUE(ids[0].SameEntity(m_pGateB->Id));
}

// Command services under which every weapon reaches every target.
class CTrapWeaponServices : public ICommandServices {
 public:
  // Says yes without writing to the SCmdWeapon, so the caller goes on with whatever it had put
  // there.
  bool FindWeapon(SEntity*, DWORD, SCmdWeapon*) override { return true; }
  bool CanInfluenceTarget(SEntity*, DWORD, const Complexid&) override { return true; }
};

// A poison trap springs when its unit attacks: each listed unit with a
// weapon is ordered to fire at the ground where it stands, once; the trap
// is spent.
TEST_F(TriggerUnitActionsTest, APoisonTrapFiresItsUnitsWhenItsUnitAttacks) {
  CTrapWeaponServices services;
  // The global services now point to a local object. The former ones are kept to be put back at
  // the end.
  ICommandServices* previous = SetCommandServices(&services);
  // Has to come before the archers are placed, as the check on the primary weapon below relies on
  // it.
  Arm(TT_ARCHER, 1);
  // The vents belong to player 2 and the trap's holder to player 1, so a trap may order units of
  // another owner.
  SEntity* left = Placed(TT_ARCHER, 2, 30, 30, 31);
  SEntity* right = Placed(TT_ARCHER, 2, 34, 30, 32);
  ASSERT_NE(CAAttack::GetPrimaryWeapon(left), nullptr);
  Run<TrigActionAddTrapEntity>("TYPE: <31-VENT>");
  Run<TrigActionAddTrapEntity>("TYPE: <32-VENT>");
  Run<TrigActionCreatePoisonTrap>("TYPE: <7-GUARD>");
  CAttackPart* guard = CAAttack::GetAttackPart(m_pGuard);
  ASSERT_NE(guard, nullptr);
  // The chain sits on the attack part of the holder, which is why starting an attack is what
  // springs it.
  ASSERT_NE(guard->m_pTrapChain, nullptr);
  Complexid aim;
  // The scout is just what the guard attacks to set the trap off; it is not among the listed
  // units.
  aim.AssignEntity(m_pScout);
  const DWORD before = Serial();
  guard->Start(aim, CAAttack::GetPrimaryWeapon(m_pGuard), 0, 0, nullptr, nullptr);
  // Two listed archers with a weapon give two commands, one for each.
  EXPECT_EQ(Serial() - before, 2u);
  // Springing the trap drops the chain, so the second Start below finds nothing to spring and the
  // difference stays at 2.
  EXPECT_EQ(guard->m_pTrapChain, nullptr);
  guard->Stop();
  guard->Start(aim, CAAttack::GetPrimaryWeapon(m_pGuard), 0, 0, nullptr, nullptr);
  EXPECT_EQ(Serial() - before, 2u);
  EXPECT_NE(right, nullptr);
  // Must happen before services goes out of scope, or the global pointer would be left on a dead
  // object.
  SetCommandServices(previous);
}

// Command services under which every producer can produce every type.
class CAnyProductServices : public ICommandServices {
 public:
  // With the permission out of the way, the number of orders depends just on the amount and on
  // whether the producer exists.
  bool CanProduce(SEntity*, const SEntityType*) override { return true; }
};

TEST_F(TriggerUnitActionsTest, ProductionOrdersFollowTheAmount) {
  CAnyProductServices services;
  ICommandServices* previous = SetCommandServices(&services);
  // The amount becomes that many single commands and not one command with a count: 3 raises the
  // counter by 3, and 0 by nothing. A producer that is not there gives no command, whatever the
  // amount.
  const std::pair<const char*, DWORD> cases[] = {
      {"<20-GATE> TYPE: 1005 AMOUNT: 3", 3},
      {"<20-GATE> TYPE: 1005 AMOUNT: 0", 0},
      {"<20-GATE> TYPE: 1005 AMOUNT: 1", 1},
      {"<99-NOBODY> TYPE: 1005 AMOUNT: 3", 0},
  };
  for (const auto& [text, orders] : cases) {
    SCOPED_TRACE(text);
    const DWORD before = Serial();
    Run<TrigActionProduceEntity>(text);
    EXPECT_EQ(Serial() - before, orders);
  }
  SetCommandServices(previous);
}

TEST_F(TriggerUnitActionsTest, AnOwnerNotInTheGameTakesNoUnit) {
  // The cases run in this order on the same guard, whose owner goes 1, 1, 1, 2, 0. The refused
  // ones come first, so they are checked against the owner it was placed with.
  const std::pair<const char*, BYTE> cases[] = {
      {"TYPE: <7-GUARD> TO: 9", 1},   // a slot that is not in the game
      {"TYPE: <7-GUARD> TO: 11", 1},  // nor this one
      {"TYPE: <7-GUARD> TO: 2", 2},
      {"TYPE: <7-GUARD> TO: 0", 0},
  };
  for (const auto& [text, owner] : cases) {
    SCOPED_TRACE(text);
    Run<TrigActionChangeUnitOwner>(text);
    EXPECT_EQ(m_pGuard->Owner, owner);
  }
}

TEST_F(TriggerUnitActionsTest, TeleportsLinkBothWaysOrOneWay) {
  // One way: the first gate leads to the second, which keeps no link.
  Run<TrigActionSet1WayTeleport>("FROM: <20-EAST> TO: <21-WEST>");
  // The link is read from the gate a unit would enter: gate A names gate B, and nothing is stored
  // on B.
  EXPECT_EQ(g_pCAOnGarrison->GetReferencedEntity(m_pGateA), m_pGateB);
  EXPECT_EQ(g_pCAOnGarrison->GetReferencedEntity(m_pGateB), nullptr);
  // Both ways.
  SEntity* north = Placed(TT_BUILDING, 2, 41, 51, 22);
  // A new pair is used for the two-way link, so the one-way link made before cannot be mistaken
  // for half of it.
  SEntity* south = Placed(TT_BUILDING, 2, 51, 51, 23);
  Run<TrigActionSet2WayTeleport>("FROM: <22-NORTH> TO: <23-SOUTH>");
  EXPECT_EQ(g_pCAOnGarrison->GetReferencedEntity(north), south);
  EXPECT_EQ(g_pCAOnGarrison->GetReferencedEntity(south), north);
  // Nothing when an end is missing or has no garrison.
  Run<TrigActionSet2WayTeleport>("FROM: <21-WEST> TO: <99-NOBODY>");
  // Gate B had no link so far. It would have one now if the line had written the end it could find
  // before noticing that the other is missing.
  EXPECT_EQ(g_pCAOnGarrison->GetReferencedEntity(m_pGateB), nullptr);
  // The guard is a soldier without a garrison, so it cannot be the start of a teleport even though
  // the other end is valid.
  Run<TrigActionSet1WayTeleport>("FROM: <7-GUARD> TO: <21-WEST>");
  EXPECT_EQ(g_pCAOnGarrison->GetReferencedEntity(m_pGateB), nullptr);
}

TEST_F(TriggerUnitActionsTest, CreatingBesideAUnitForOnePlayerOrEvery) {
  g_aPlayerRecords[0].dwFlags |= kTriggerFlagExisting;
  struct Case {
    const char* text;
    int player0, player1, player2;
  };
  // The type is given by its unique id: 1006 is the archer, 1001 exists but has index 1 and is
  // refused. Owner 254 stands for every player in the game, so one line gives an archer to each of
  // the slots 0, 1 and 2.
  const Case cases[] = {
      {"OWNER: 2 TYPE: 1001 ON <7-GUARD> POS", 0, 0, 0},  // type index 1
      {"OWNER: 2 TYPE: 7777 ON <7-GUARD> POS", 0, 0, 0},  // no such type
      {"OWNER: 2 TYPE: 1006 ON <7-GUARD> POS", 0, 0, 1},
      {"OWNER: 254 TYPE: 1006 ON <7-GUARD> POS", 1, 1, 1},
      {"OWNER: 9 TYPE: 1006 ON <7-GUARD> POS", 0, 0, 0},  // not in the game
      {"OWNER: 2 TYPE: 1006 ON <99-NOBODY> POS", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Archers from earlier cases stay in the world, so the test looks at the growth and not at the
    // totals.
    const int before[3] = {Count(0, TT_ARCHER), Count(1, TT_ARCHER), Count(2, TT_ARCHER)};
    Run<TrigActionCreateUnit>(c.text);
    EXPECT_EQ(Count(0, TT_ARCHER) - before[0], c.player0);
    EXPECT_EQ(Count(1, TT_ARCHER) - before[1], c.player1);
    EXPECT_EQ(Count(2, TT_ARCHER) - before[2], c.player2);
  }
}

TEST_F(TriggerUnitActionsTest, VisionForEveryPlayerSharesWithAllTwelveSlots) {
  Run<TrigActionVisionToEntity>("OWNER: 2 TYPE: <8-SCOUT> 1");
  EXPECT_TRUE(g_pCASight->IsSharedWith(m_pScout, 2));
  // A line for one player shares the sight with that player and leaves the other slots alone.
  EXPECT_FALSE(g_pCASight->IsSharedWith(m_pScout, 5));
  // The last number is 0 here and 1 above, and the sight is shared both times.
  Run<TrigActionVisionToEntity>("OWNER: 254 TYPE: <7-GUARD> 0");
  // Among the slots are ones that take no part in the game, such as 9 and 11. Unlike the creation
  // of units, sharing with everybody does not ask whether a slot is in use.
  for (int slot = 0; slot < kTriggerNormalSlots; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_TRUE(g_pCASight->IsSharedWith(m_pGuard, slot));
  }
}

TEST_F(TriggerUnitActionsTest, TheSecondUnitBecomesTheTargetOfTheFirstsPrimaryWeapon) {
  // Two weapons are given so that weapon id 1 in the line could name the second one; the target
  // still goes to the primary weapon.
  Arm(TT_ARCHER, 2);
  SEntity* archer = Placed(TT_ARCHER, 2, 30, 30, 30);
  ASSERT_NE(CAAttack::GetPrimaryWeapon(archer), nullptr);
  Run<TrigActionLinkEntity2>("UNIT1: <30-ARCHER> UNIT2: <7-GUARD> WEAPONID: 1");
  EXPECT_EQ(CAAttack::GetPrimaryWeapon(archer)->GetShotTargetEntity(), m_pGuard);
  // A first unit without weapons, or a second that is gone: nothing.
  Run<TrigActionLinkEntity2>("UNIT1: <30-ARCHER> UNIT2: <99-NOBODY> WEAPONID: 0");
  // A missing second unit does not clear the target either: the guard set by the first line
  // remains.
  EXPECT_EQ(CAAttack::GetPrimaryWeapon(archer)->GetShotTargetEntity(), m_pGuard);
  // Nothing is left to compare for a gate without weapons; the line just has to return.
  Run<TrigActionLinkEntity2>("UNIT1: <20-GATE> UNIT2: <30-ARCHER> WEAPONID: 0");
}

// "LINKENTITY" gives both units the life-link item over the pair; a unit
// that is gone, or one unit named twice, links nothing.
TEST_F(TriggerUnitActionsTest, LinkedUnitsShareALifeLink) {
  spell_item_test::CItemTypes items(w->World());
  // The tree type plays the item that carries the life link, so it borrows the unique id under
  // which the item is searched. The old id is kept to be put back at the end.
  const DWORD treeId = w->World().Type(TT_TREE).etiIndex.dwUniqueId;
  w->World().Type(TT_TREE).etiIndex.dwUniqueId = kListTriggerTypeUniqueId;
  // Sets the same table again now that one of its ids has changed; the end of the test repeats
  // this after the old id is back.
  SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
  items.Make(TT_TREE);
  // Having the item is not enough: it must also carry an action chain, and that chain must hold
  // the life-link action.
  auto linked = [](const SEntity* unit) {
    const _EntityTriggerElement* item = g_pCAOnTrigger->FindEntityTrigger(unit, kListTriggerTypeUniqueId);
    return item != nullptr && item->m_pActionChain != nullptr &&
           item->m_pActionChain->FindByName("CSpellAction_LifeLink") != nullptr;
  };
  Run<TrigActionLinkEntity>("UNIT1: <7-GUARD> UNIT2: <99-NOBODY>");
  Run<TrigActionLinkEntity>("UNIT1: <8-SCOUT> UNIT2: <8-SCOUT>");
  // The two refused lines are checked before the valid one runs, as afterwards both units would be
  // linked anyway.
  EXPECT_FALSE(linked(m_pGuard));
  EXPECT_FALSE(linked(m_pScout));
  Run<TrigActionLinkEntity>("UNIT1: <7-GUARD> UNIT2: <8-SCOUT>");
  EXPECT_TRUE(linked(m_pGuard));
  EXPECT_TRUE(linked(m_pScout));
  EXPECT_FALSE(linked(m_pGateA));
  w->World().Type(TT_TREE).etiIndex.dwUniqueId = treeId;
  SetGlobalEntityTypes(g_pEntityTypes, g_wEntityTypeCount);
}

// "ENTITYLIGHT" fades the lights that belong to the unit's life in from the
// present game time and out again; the steady ones stay, and a unit that
// is gone switches nothing.
TEST_F(TriggerUnitActionsTest, AUnitsFadingLightsFadeInAndOut) {
  // Just the first light comes up when the post is registered. The second, built with one more
  // argument, joins the list when the line switches it on, which is why the count goes from 1 to
  // 2.
  const SleModel lamp({SleLightDef(0, 3.0f, 4.0f, 8.0f, 0x00000010), SleLightDef(1, 3.0f, 4.0f, 8.0f, 0x00C80000, 400)});
  SEntityType& tree = w->World().Type(TT_TREE);
  tree.vsDefault.items.assign(1, SVisualItem{});
  // The tree type now points into the local lamp, so the visual item has to be cleared before the
  // test returns.
  tree.vsDefault.items[0].pObject = const_cast<CW3ObjectInstance*>(&lamp.instance);
  SEntity* post = Placed(TT_TREE, 1, 30, 30, 40);
  StaticLightControl& lights = GetStaticLightControl(*Map());
  lights.OnEntityChanged(post, true);
  ASSERT_EQ(lights.GetLights().size(), 1u);
  Run<TrigActionEntityLight>("TYPE: <99-NOBODY> 1");
  EXPECT_EQ(lights.GetLights().size(), 1u);
  Run<TrigActionEntityLight>("TYPE: <40-LAMP> 1");
  // Fatal, because the next check reads the second entry.
  ASSERT_EQ(lights.GetLights().size(), 2u);
  EXPECT_EQ(lights.GetLights()[1].dwFadeType, kStaticLightFadingIn);
  Run<TrigActionEntityLight>("TYPE: <40-LAMP> 0");
  // Switching off does not remove the light at once: both entries are still there, the first
  // untouched and the second on its way out.
  EXPECT_EQ(lights.GetLights()[0].dwFadeType, kStaticLightSteady);
  EXPECT_EQ(lights.GetLights()[1].dwFadeType, kStaticLightFadingOut);
  // The post's lights are taken out while the lamp they were made from still exists.
  lights.OnEntityRemoved(post->Id, false);
  tree.vsDefault.items.clear();
}

TEST_F(TriggerUnitActionsTest, EffectGateAndSaveUnitChangeNothing) {
  const DWORD commands = Serial();
  // A line that drew a random number would shift the numbers drawn after it, so the generator's
  // state has to stay the same too.
  const DWORD random = m_Rand.m_dwNext;
  const float hp = m_pGuard->fHp;
  const BYTE owner = m_pGuard->Owner;
  const signed char colour = m_pGuard->cColorIndex;
  Run<TrigActionPlayEffectOnEntities>("FIREBALL TYPE: <7-GUARD>");
  Run<TrigActionGate>("TYPE: <7-GUARD> 1");
  auto save = Run<TrigActionSaveUnit>("ID: \"HERO\" TYPE: <7-GUARD>");
  // The name is parsed without its quotes although running the line has no effect on the unit.
  EXPECT_STREQ(save->m_szName, "HERO");
  EXPECT_EQ(Serial(), commands);
  EXPECT_EQ(m_Rand.m_dwNext, random);
  EXPECT_EQ(m_pGuard->fHp, hp);
  EXPECT_EQ(m_pGuard->Owner, owner);
  EXPECT_EQ(m_pGuard->cColorIndex, colour);
  EXPECT_EQ(m_pGuard->wTypeIndex, TT_SOLDIER);
}

// Switched on, a unit takes the game time as its activation time (the start
// of its special world animation), and a second switch keeps the first
// time; off clears it, and any number but 0 switches on again. A number
// that names no unit changes no unit.
TEST_F(TriggerUnitActionsTest, ActivationSetsAUnitsActivationTimeOnceAndOffClearsIt) {
  auto start = [](const SEntity* unit) { return GetOnWorld(unit)->m_dwSpecialAnimStart; };
  // The start lambda reads through this pointer without a check, so a missing record must end the
  // test here.
  ASSERT_NE(GetOnWorld(m_pGuard), nullptr);
  ASSERT_EQ(start(m_pGuard), 0u);
  // The two switch-on times differ, 4200 and 5000, so the value that is found tells which of the
  // runs wrote it.
  w->Server()->m_iGameTime = 4200;
  Run<TrigActionActivateUnit>("OBJ: <7-GUARD> 1");
  EXPECT_EQ(start(m_pGuard), 4200u);
  w->Server()->m_iGameTime = 5000;
  Run<TrigActionActivateUnit>("OBJ: <7-GUARD> 1");
  EXPECT_EQ(start(m_pGuard), 4200u);
  Run<TrigActionActivateUnit>("OBJ: <9-NOBODY> 0");
  Run<TrigActionActivateUnit>("OBJ: <9-NOBODY> 1");
  EXPECT_EQ(start(m_pGuard), 4200u);
  EXPECT_EQ(start(m_pScout), 0u);
  // Switching off a unit that was never on is harmless and leaves 0.
  Run<TrigActionActivateUnit>("OBJ: <8-SCOUT> 0");
  EXPECT_EQ(start(m_pScout), 0u);
  Run<TrigActionActivateUnit>("OBJ: <7-GUARD> 0");
  EXPECT_EQ(start(m_pGuard), 0u);
  // After the off, a switch-on takes the present time again: 5000 and not the 4200 of the first
  // activation.
  Run<TrigActionActivateUnit>("OBJ: <7-GUARD> 3");
  EXPECT_EQ(start(m_pGuard), 5000u);
}

// The attribute container's OnWorld block keeps the units' records: an
// activation, a protection word and the last hit come back with a load. An
// entry that names a slot without an entity is refused with 0x80048811.
TEST_F(TriggerUnitActionsTest, AnActivationSurvivesASaveOfTheContainer) {
  w->Server()->m_iGameTime = 4200;
  Run<TrigActionActivateUnit>("OBJ: <7-GUARD> 1");
  GetOnWorld(m_pScout)->m_dwProtection = 1;
  GetOnWorld(m_pScout)->m_dwLastHitTime = 77;
  const std::vector<BYTE> saved = CAttributeTestWorld::Save(w->Main());
  // The live values are wiped after the save, so the numbers checked below can come just from the
  // load.
  Run<TrigActionActivateUnit>("OBJ: <7-GUARD> 0");
  GetOnWorld(m_pScout)->m_dwProtection = 0;
  GetOnWorld(m_pScout)->m_dwLastHitTime = 0;
  ASSERT_EQ(CAttributeTestWorld::Load(w->Main(), saved, 3), 0u);
  EXPECT_EQ(GetOnWorld(m_pGuard)->m_dwSpecialAnimStart, 4200u);
  EXPECT_EQ(GetOnWorld(m_pScout)->m_dwProtection, 1u);
  EXPECT_EQ(GetOnWorld(m_pScout)->m_dwLastHitTime, 77u);
  // Saving again gives the same bytes, so the load has lost and added nothing that the save
  // writes.
  EXPECT_EQ(CAttributeTestWorld::Save(w->Main()), saved);
  // The guard's entry (its id, then its record with the start 4200 = 0x1068
  // at bytes 10 to 13 of the record) made to name slot 0xF0F0.
  std::vector<BYTE> bad = saved;
  const BYTE start[] = {0x68, 0x10, 0, 0};
  std::size_t at = 0;
  // An entry begins with the 8 bytes of the id, slot at offset 2 and unique number at 4, and the
  // record follows. Its start time lies at 8 + 10 = 18 and ends at 22, so the bound keeps the
  // comparison inside the buffer.
  for (; at + 22 <= bad.size(); ++at) {
    EntityId id;
    std::memcpy(&id.wId, bad.data() + at + 2, 2);
    std::memcpy(&id.uqId, bad.data() + at + 4, 4);
    // The id alone could match in another place of the section, so the activation time has to fit
    // as well.
    if (id.SameEntity(m_pGuard->Id) && std::memcmp(bad.data() + at + 8 + 10, start, 4) == 0) break;
  }
  // A search that finds nothing ends past the last possible entry and fails here, before any byte
  // is changed.
  ASSERT_LT(at + 22, bad.size());
  // Both bytes of the slot number are overwritten and the unique number is left, so the entry
  // stays well formed and fails just because its slot holds no entity.
  bad[at + 2] = 0xF0;
  bad[at + 3] = 0xF0;
  EXPECT_EQ(CAttributeTestWorld::Load(w->Main(), bad, 3), XXX_E_BADFORMAT);
  EXPECT_EQ(GetOnWorld(m_pGuard)->m_dwSpecialAnimStart, 4200u);
}

// The activation's saved record (base record, two references, four numbers)
// read back whole keeps the unit and the switch; cut short by a byte it
// fails with 0x80048005 and an action chain that held it reads nothing.
TEST_F(TriggerUnitActionsTest, AnActivationRecordCutShortIsRefused) {
  auto line = ParsedUpper<TrigActionActivateUnit>("OBJ: <8-SCOUT> 1");
  const std::vector<BYTE> record = WriteSection([&](CXxxMemStream& s) { line->SerializeFields(s); });
  // GetSize counts 4 bytes more than SerializeFields writes; the two have to change together when
  // a field is added.
  ASSERT_EQ(record.size() + 4, line->GetSize());
  TrigActionActivateUnit back;
  ASSERT_EQ(ReadSection(record, [&](CXxxMemStream& s) { back.SerializeFields(s); }), 0u);
  EXPECT_EQ(back.m_Unit.iNumber, 8);
  EXPECT_TRUE(back.m_Unit.id.SameEntity(m_pScout->Id));
  EXPECT_EQ(back.m_aiValues[0], 1);
  // One byte less cuts into the last number, so the fields before it still read well and the error
  // comes at the very end.
  const std::vector<BYTE> cut(record.begin(), record.end() - 1);
  TrigActionActivateUnit partial;
  EXPECT_EQ(ReadSection(cut, [&](CXxxMemStream& s) { partial.SerializeFields(s); }), XXX_E_STREAMREAD);
  CXxxLinkChain chain;
  // The chain takes the line over from the unique_ptr, and DeleteAll frees it below.
  chain.AddTail(line.release());
  std::vector<BYTE> section = WriteSection([&](CXxxMemStream& s) { SerializeTriggerActions(chain, s); });
  chain.DeleteAll();
  section.resize(section.size() - 5);
  EXPECT_EQ(ReadSection(section, [&](CXxxMemStream& s) { SerializeTriggerActions(chain, s); }), XXX_E_STREAMREAD);
  // The chain was emptied before the read, so a count of 0 shows that no half-read line was left
  // in it.
  EXPECT_EQ(chain.GetCount(), 0);
}

TEST_F(TriggerUnitActionsTest, AGarrisonSwitchedOffHoldsNobody) {
  // The capacity is written to the player's copy and to the world's own type, so it does not
  // matter which of them the gate was built from.
  for (SEntityType* type : {GetPlayerEntityType(TT_BUILDING, 1), &w->World().Type(TT_BUILDING)})
    type->OnGarrisonShell->cNumMaxGarrisoner = 4;
  auto OnGarrisonShellCapacity = [this] { return CAOnGarrison::GetShellCapacity(m_pGateA->pType); };
  const BYTE capacity = OnGarrisonShellCapacity();
  // With a capacity of 0, on and off would read the same and the test would prove nothing.
  ASSERT_GT(capacity, 0);
  // The gate's own capacity is set apart from that of its type. Switching on gives the type's
  // capacity again, and not the 1 that held before the switch-off.
  g_pCAOnGarrison->SetCapacity(m_pGateA, 1);
  Run<TrigActionEnableGarrison>("TYPE: <20-GATE> 0");
  EXPECT_EQ(g_pCAOnGarrison->GetCapacity(m_pGateA), 0);
  Run<TrigActionEnableGarrison>("TYPE: <20-GATE> 1");
  EXPECT_EQ(g_pCAOnGarrison->GetCapacity(m_pGateA), capacity);
}

// ---- Values.

template <LONG Id>
std::pair<std::unique_ptr<ValueLine>, TriggerUnitRef*> UnitValue(std::unique_ptr<TrigValueUnit<Id>> value) {
  // ValueLine does not show the unit reference, so its address is taken while the concrete type is
  // known. Moving the unique_ptr leaves the object where it is, and the pointer stays valid.
  TriggerUnitRef* ref = &value->m_Unit;
  return {std::move(value), ref};
}

TEST_F(TriggerUnitActionsTest, UnitTestsOfAUnitThatIsGoneOrNotNamed) {
  struct Case {
    const char* what;
    std::pair<std::unique_ptr<ValueLine>, TriggerUnitRef*> value;
    float live, gone, unnamed;
  };
  // The columns are the reading for the living unit, for a reused slot and for no unit. A live
  // value of -1 means that it is not compared. Just the test for death answers 1 when the unit is
  // missing; the others answer 0.
  Case cases[] = {
      {"dead", UnitValue(ParsedUpper<TrigValueUnitIsDead>("TYPE: <7-GUARD>")), 0.0f, 1.0f, 1.0f},
      {"built", UnitValue(ParsedUpper<TrigValueUnitIsBuiltUp>("TYPE: <20-GATE>")), -1.0f, 0.0f, 0.0f},
      {"item", UnitValue(ParsedUpper<TrigValueIsItemOnEntity>("TYPE: <7-GUARD> ITEM: 1011")), 0.0f, 0.0f, 0.0f},
      {"near", UnitValue(ParsedUpper<TrigValueNumEntityNear>("OBJ: <7-GUARD> OWNER: 254 TYPE: 1005 RADIUS: 30")),
       1.0f, 0.0f, 0.0f},
      {"attribute", UnitValue(ParsedUpper<TrigValueUnitAttribute>("TYPE: <7-GUARD> 0")), -1.0f, 0.0f, 0.0f},
      {"garrisoned", UnitValue(ParsedUpper<TrigValueUnitIsGarrisoned>("IN: <20-GATE> IS TYPE: <7-GUARD>")), 0.0f,
       0.0f, 0.0f},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    ValueLine* value = c.value.first.get();
    TriggerUnitRef* ref = c.value.second;
    if (c.live >= 0.0f) EXPECT_EQ(value->Evaluate(), c.live);
    // The same slot now holds another unit.
    const TriggerUnitRef kept = *ref;
    // The reference is aged in place on the parsed value, so the same object answers first for the
    // living unit and then for the missing one.
    ref->id.uqId += 1000;
    EXPECT_EQ(value->Evaluate(), c.gone);
    // No number: no unit.
    *ref = TriggerUnitRef{};
    EXPECT_EQ(value->Evaluate(), c.unnamed);
    *ref = kept;
  }
}

TEST_F(TriggerUnitActionsTest, NearUnitsNeverCountTheUnitItself) {
  Place(TT_SOLDIER, 2, 21, 24);
  Place(TT_SOLDIER, 1, 55, 55);  // far away
  // Around the guard at (21, 21), the scout and the soldier of player 2 each stand 3 away. Owner 1
  // with radius 10 gives 1, the scout without the guard; owner 254 gives 2, and so does 251. With
  // radius 100 the soldier at (55, 55) joins and makes 3.
  const std::pair<const char*, float> cases[] = {
      {"OBJ: <7-GUARD> OWNER: 1 TYPE: 1005 RADIUS: 10", 1.0f},
      {"OBJ: <7-GUARD> OWNER: 2 TYPE: 1005 RADIUS: 10", 1.0f},
      {"OBJ: <7-GUARD> OWNER: 254 TYPE: 1005 RADIUS: 10", 2.0f},
      {"OBJ: <7-GUARD> OWNER: 251 TYPE: 1005 RADIUS: 10", 2.0f},
      {"OBJ: <7-GUARD> OWNER: 254 TYPE: 1005 RADIUS: 100", 3.0f},
      {"OBJ: <7-GUARD> OWNER: 0 TYPE: 1005 RADIUS: 100", 0.0f},
      {"OBJ: <7-GUARD> OWNER: 254 TYPE: 1008 RADIUS: 100", 2.0f},  // the gates
  };
  for (const auto& [text, count] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ParsedUpper<TrigValueNumEntityNear>(text)->Evaluate(), count);
  }
}

TEST_F(TriggerUnitActionsTest, AssigningAUnitAttribute) {
  auto& levels = w->World().Type(TT_SOLDIER).AttackShell->levelUps;
  // Two level-ups mean three levels, which is why assigning level 9 reads back as 3.
  levels.resize(2);
  levels[0].xpValue = 100.0f;
  levels[1].xpValue = 200.0f;
  // Assign writes nothing while the game time is 0, so the clock must be running for the cases
  // below.
  w->Server()->m_iGameTime = 1000;
  struct Case {
    const char* text;
    float assigned;
    bool dies;
    float reads;
  };
  // The %d is filled with the number of a new unit for each case. Hit points (kind 0) and maximum
  // hit points (kind 1) kill below 1, as 0.5 and 0.9 do; the reading given for a unit that dies is
  // not compared.
  const Case cases[] = {
      {"TYPE: <%d> 0", 0.0f, true, 0.0f},    {"TYPE: <%d> 0", 0.5f, true, 0.0f},
      {"TYPE: <%d> 1", 0.9f, true, 0.0f},    {"TYPE: <%d> 0", 30.0f, false, 30.0f},
      {"TYPE: <%d> 7", 9.0f, false, 3.0f},   // stops at the last level
      {"TYPE: <%d> 8", 4.0f, false, 4.0f},   // the death data's value as it is
      {"TYPE: <%d> 5", 70.0f, false, 0.0f},  // a kind without a value
      {"TYPE: <%d> 12", 70.0f, false, 0.0f},
  };
  DWORD number = 100;
  for (const Case& c : cases) {
    char text[64];
    std::snprintf(text, sizeof text, c.text, static_cast<int>(number));
    SCOPED_TRACE(text);
    // The units stand 4 apart in one row, from x = 8 for number 100 to x = 36 for number 107, so
    // they do not get in each other's way.
    SEntity* unit = Placed(TT_SOLDIER, 1, static_cast<SHORT>(8 + (number - 100) * 4), 50, number);
    ++number;
    ASSERT_NE(unit, nullptr);
    const float hp = unit->fHp;
    auto value = ParsedUpper<TrigValueUnitAttribute>(text);
    value->Assign(c.assigned);
    EXPECT_EQ(TriggerIsUnitDead(unit->Id), c.dies);
    if (c.dies) continue;
    EXPECT_EQ(value->Evaluate(), c.reads);
    // Kinds other than 0 must leave the hit points alone. The last character of the text is enough
    // to tell, as no other kind used here ends in 0.
    if (std::string(c.text).back() != '0') EXPECT_EQ(unit->fHp, hp);
  }
  // Before the game runs nothing is written.
  w->Server()->m_iGameTime = 0;
  // The same assignment killed a unit while the clock was running, so a living guard shows that
  // the time was what stopped it.
  ParsedUpper<TrigValueUnitAttribute>("TYPE: <7-GUARD> 0")->Assign(0.0f);
  EXPECT_FALSE(TriggerIsUnitDead(m_pGuard->Id));
}

TEST_F(TriggerUnitActionsTest, AnimationQuestAndTransmissionValues) {
  RecordingPresentation presentation;
  presentation.m_Finished["INTRO"] = true;
  auto intro = ParsedUpper<TrigValueInGameAnimIsFinished>("INTRO");
  auto other = ParsedUpper<TrigValueInGameAnimIsFinished>("OUTRO");
  // INTRO is marked as finished from the start, yet it reads 0 at 0 and 49 and turns to 1 at 50.
  // OUTRO was never marked and stays at 0.
  for (const auto& [ms, introReads] : {std::pair{0, 0.0f}, std::pair{49, 0.0f}, std::pair{50, 1.0f}}) {
    SCOPED_TRACE(ms);
    w->Server()->m_iGameTime = ms;
    EXPECT_EQ(intro->Evaluate(), introReads);
    EXPECT_EQ(other->Evaluate(), 0.0f);
  }
  presentation.m_QuestStates["FIND THE KEY"] = 2;
  const std::pair<const char*, float> quests[] = {
      {"QUESTNAME: \"FIND THE KEY\" IS 2", 1.0f},
      {"QUESTNAME: \"FIND THE KEY\" IS 1", 0.0f},
      {"QUESTNAME: \"LOST\" IS 2", 0.0f},
  };
  for (const auto& [text, reads] : quests) {
    SCOPED_TRACE(text);
    auto quest = ParsedUpper<TrigValueQuestStatus>(text);
    EXPECT_EQ(quest->Evaluate(), reads);
    // A quest's state can be read but not set through this value: the answer after Assign is the
    // one from before.
    quest->Assign(1.0f);
    EXPECT_EQ(quest->Evaluate(), reads);
  }
  // The objective reads 0 even when it is compared with 0.
  EXPECT_EQ(ParsedUpper<TrigValueObjectiveStatus>("OBJECTIVENAME: \"GATE\" IS 0")->Evaluate(), 0.0f);
  auto transmission = ParsedUpper<TrigValueTransmissionIsInProgress>("");
  // Neither the game time nor an assignment makes a transmission appear to be running.
  for (LONG ms : {0, 50, 100000}) {
    w->Server()->m_iGameTime = ms;
    transmission->Assign(1.0f);
    EXPECT_EQ(transmission->Evaluate(), 0.0f);
  }
}

}  // namespace
