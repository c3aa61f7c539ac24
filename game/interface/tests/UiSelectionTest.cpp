// The selection, control groups and super groups of the commander in the
// sample skirmish: the order of a selection and its message 9, the current
// entry and focus subgroup, set-aside units, the double tap, commands and
// their refusals, super groups and message 10, purging and the centre.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/interface/UiEvents.h"
#include "game/interface/tests/UiCommanderTestSupport.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/control/CommandController.h"
#include "world/visual/W3Entity.h"

namespace {

using namespace uicmd_test;

// Priorities of the sample types for these tests: the town hall ties with
// the soldiers but has no weapon.
void SetPriorities() {
  // A higher value sorts earlier, so these numbers give the order soldiers, town hall, wyvern,
  // peasants, tower. The value sits on the type's interface data, so setting it through one unit
  // of a type covers its other units too: the peasants 5, 6 and 7 sort together although only one
  // was used here.
  InterfaceOf(kTownHall0)->iPrecedence = 50;
  InterfaceOf(kSwordsmen0[0])->iPrecedence = 50;
  InterfaceOf(kArchers0[0])->iPrecedence = 50;
  InterfaceOf(kWyvern0)->iPrecedence = 40;
  InterfaceOf(kPeasants0[0])->iPrecedence = 30;
  InterfaceOf(kTower0)->iPrecedence = 20;
}

// The visual entity of the slot is marked as selected by player 0.
bool RingedForPlayer0(WORD slot) {
  const auto* visual = static_cast<const CW3Entity*>(Unit(slot)->pVisual);
  // Bit 0 stands for player 0, so a mark in another bit alone gives false. A slot without a visual
  // entity also counts as not ringed.
  return visual != nullptr && (visual->m_SelectedBy & 1u) != 0;
}

// The delegate is registered with a null context, so the recorder has nowhere else to write than
// this global. It keeps kinds in order of arrival, which lets a test ask for the last event or for
// an exact sequence.
std::vector<int> g_Events;
void RecordEvent(int kind, void*, intptr_t, void*) { g_Events.push_back(kind); }

TEST(UiSelection, FifteenUnitsAreSortedByPriorityAndTheUnselectableDropped) {
  // The body reports through its return value: it returns 0 at its end, and the test compares the
  // answer with 0. The other tests of this suite follow the same pattern, so a new body must also
  // end in return 0.
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    SetPriorities();
    // What the ties rest on: the town hall has no weapon, the soldiers one.
    CHILD_CHECK(CAAttack::GetWeaponCount(Unit(kTownHall0)) == 0);
    CHILD_CHECK(CAAttack::GetWeaponCount(Unit(kSwordsmen0[0])) == 1);
    CHILD_CHECK(CAAttack::GetWeaponCount(Unit(kArchers0[0])) == 1);
    // Registered before the selection is made, as the check of the last event below needs the
    // recorder to be in place by then.
    ui::AddInterfaceEventDelegate(&RecordEvent, nullptr);
    // The oak's record here has no select record, as scenery has (its
    // shell is taken from the record, not freed: the players' copies share
    // it); the gold mine is a neutral object with a select record and
    // comes last.
    (void)const_cast<SEntityType*>(Unit(kOak)->pType)->SelectShell.release();
    // The order is mixed on purpose so that an unsorted result cannot pass. The town hall comes
    // first but must land behind slot 15, since at equal 50 a unit with a weapon goes ahead of one
    // without. Slot 7 stands after the oak but must join 5 and 6 ahead of the tower.
    const SEntityIdGroup group = Group({kTownHall0, 9, 10, 11, 12, 13, 14, 15, kWyvern0, 5, 6, kTower0, kGoldMine,
                                        kOak, 7});
    CHILD_CHECK(group.iCount == 15);
    g_UiCommander.SetSelection(group);
    const std::vector<WORD> expected = {9, 10, 11, 12, 13, 14, 15, kTownHall0, kWyvern0, 5, 6, 7, kTower0, kGoldMine};
    CHILD_CHECK(SelectionIs(expected));
    // One selection makes one message, however many units it holds. The record carries the sorted
    // list of 14 and not the 15 ids handed in, so the receiver gets the same order as the local
    // list.
    CHILD_CHECK(g_Sent.size() == 1);
    CHILD_CHECK(g_Sent[0].player == 0);
    CHILD_CHECK(g_Sent[0].record == UnitListBytes(kNetMsgSelection, expected));
    // Shown as selected; the dropped ones are not.
    for (WORD slot : expected) CHILD_CHECK((Unit(slot)->dwFlags2 & kUiFlagSelected) != 0);
    CHILD_CHECK((Unit(kOak)->dwFlags2 & kUiFlagSelected) == 0);
    // Their visual entities carry the local player's selection mark (the
    // rings); the dropped ones do not, nor does the mine, whose select
    // record has no ring.
    for (WORD slot : expected) CHILD_CHECK(RingedForPlayer0(slot) == (slot != kGoldMine));
    CHILD_CHECK(!RingedForPlayer0(kOak));
    // The test for an empty list has to come first, because back() on an empty vector is
    // undefined.
    CHILD_CHECK(!g_Events.empty() && g_Events.back() == ui::kUiEventSelectionChanged);
    // The selection replaced clears the old marks.
    g_UiCommander.SetSelection(Group({kWyvern0}));
    CHILD_CHECK((Unit(9)->dwFlags2 & kUiFlagSelected) == 0);
    CHILD_CHECK(!RingedForPlayer0(9) && RingedForPlayer0(kWyvern0));
    CHILD_CHECK(g_Sent.back().record == UnitListBytes(kNetMsgSelection, {kWyvern0}));
    g_UiCommander.ClearSelection();
    // Clearing is announced as well: the message goes out with no units in it.
    CHILD_CHECK(g_Sent.back().record == UnitListBytes(kNetMsgSelection, {}));
    CHILD_CHECK((Unit(kWyvern0)->dwFlags2 & kUiFlagSelected) == 0);
    CHILD_CHECK(!RingedForPlayer0(kWyvern0));
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiSelection, TheCurrentEntryFollowsTheFocusSubgroupAndSkipsAnIneligibleOne) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    SetPriorities();
    g_UiCommander.SetSelection(Group({9, 10, 13, 14}));
    // Without a focus the first entry is current.
    CHILD_CHECK(g_UiCommander.GetCurrent().SameEntity(IdOf(9)));
    ui::AddInterfaceEventDelegate(&RecordEvent, nullptr);
    g_Events.clear();
    // The focus is set by type, not by unit. The current entry becomes the first one of that type:
    // in 9, 10, 13, 14 that is 13, at index 2.
    CHILD_CHECK(g_UiCommander.SetFocusTypeOf(Unit(13)->pType));
    CHILD_CHECK(g_UiCommander.GetCurrent().SameEntity(IdOf(13)));
    // Comparing the whole vector also fails on a second event or on one of another kind, so a
    // change of focus must not report a changed selection.
    CHILD_CHECK(g_Events == std::vector<int>{ui::kUiEventCurrentChanged});
    CHILD_CHECK(g_UiCommander.GetCurrentIndex() == 2);
    // Kept by a group made now and selected again right after.
    g_UiCommander.CreateGroup(2);
    // No other selection lies between making the group and selecting it, and that is why the focus
    // on 13 survives here.
    g_UiCommander.SelectGroup(2);
    CHILD_CHECK(g_UiCommander.GetCurrent().SameEntity(IdOf(13)));
    // The archers refuse orders (their commands are locked): not eligible,
    // so the next subgroup becomes the focus.
    g_pACommand->LockCommands(Unit(13));
    g_pACommand->LockCommands(Unit(14));
    CHILD_CHECK(ACommand::RefusesOrders(Unit(13)));
    // Moves the clock well past the 1000 ticks in which selecting the same group again counts as a
    // second tap.
    g_dwTestTick += 5000;
    g_UiCommander.SelectGroup(2);
    // Units that refuse orders stay in the selection; they only lose the focus. The archers are
    // the last subgroup, so the search for the next one wraps round to the swordsmen at the front.
    CHILD_CHECK(SelectionIs({9, 10, 13, 14}));
    CHILD_CHECK(g_UiCommander.GetCurrent().SameEntity(IdOf(9)));
    CHILD_CHECK(g_UiCommander.GetFocusType() == UiGroupTypeOf(Unit(9)->pType));
    // No eligible unit at all: the first entry, no focus.
    g_UiCommander.SetSelection(Group({13, 14}));
    // The locks on 13 and 14 from above still hold, so this selection consists of units that
    // refuse orders and yet is accepted.
    CHILD_CHECK(g_UiCommander.GetCurrentIndex() == 0);
    CHILD_CHECK(g_UiCommander.GetFocusType().IsNone());
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiSelection, ASetAsideUnitLeavesWithoutAMessageAndReturnsInPriorityOrder) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    SetPriorities();
    g_UiCommander.SetSelection(Group({9, kWyvern0, 5, kTower0}));
    CHILD_CHECK(SelectionIs({9, kWyvern0, 5, kTower0}));
    // The count is taken after the selection's own message. Removing and adding below must leave
    // it unchanged, since setting a unit aside is a local matter.
    const std::size_t sent = g_Sent.size();
    g_UiCommander.RemoveFromSelection(IdOf(kWyvern0));
    CHILD_CHECK(SelectionIs({9, 5, kTower0}));
    CHILD_CHECK(g_UiCommander.GetSetAside().Contains(IdOf(kWyvern0)));
    CHILD_CHECK((Unit(kWyvern0)->dwFlags2 & kUiFlagSelected) == 0);
    // A unit that was never set aside is not taken in.
    g_UiCommander.AddToSelection(Unit(6));
    CHILD_CHECK(SelectionIs({9, 5, kTower0}));
    g_UiCommander.AddToSelection(Unit(kWyvern0));
    // The wyvern returns to its old place and not to the end: its priority of 40 lies between 50
    // for slot 9 and 30 for slot 5.
    CHILD_CHECK(SelectionIs({9, kWyvern0, 5, kTower0}));
    CHILD_CHECK((Unit(kWyvern0)->dwFlags2 & kUiFlagSelected) != 0);
    CHILD_CHECK(g_UiCommander.GetSetAside().iCount == 0);
    CHILD_CHECK(g_Sent.size() == sent);
    // The current entry removed: the next subgroup becomes current.
    CHILD_CHECK(g_UiCommander.GetCurrent().SameEntity(IdOf(9)));
    // Slot 9 is the only swordsman left in the list, so removing it empties the subgroup and the
    // wyvern behind it takes over.
    g_UiCommander.RemoveFromSelection(IdOf(9));
    CHILD_CHECK(g_UiCommander.GetCurrent().SameEntity(IdOf(kWyvern0)));
    CHILD_CHECK(g_Sent.size() == sent);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiSelection, ASecondTapOfAGroupWithinASecondLooksAtIt) {
  struct SCase {
    DWORD gap;
    std::size_t lookAts;
  };
  // The window is open at its upper end: 999 ticks after the first tap still count as a second
  // tap, 1000 do not. A gap of 0, two taps in the same tick, counts too.
  for (const SCase& c : {SCase{0, 1}, SCase{999, 1}, SCase{1000, 0}, SCase{1200, 0}}) {
    SCOPED_TRACE(c.gap);
    // Captures by reference because the body reads the case, unlike the bodies without a table of
    // cases.
    const int answer = SimTestInChild([&] {
      CHILD_CHECK(StartCommanderGame());
      g_UiCommander.SetSelection(Group({9, 10}));
      g_UiCommander.CreateGroup(3);
      // Selecting something else makes the next SelectGroup a first tap. That tap restores the
      // units but must not move the view, even though the group was made in the same tick.
      g_UiCommander.SetSelection(Group({kWyvern0}));
      g_UiCommander.SelectGroup(3);
      CHILD_CHECK(g_LookedAt.empty());
      CHILD_CHECK(SelectionIs({9, 10}));
      g_dwTestTick += c.gap;
      g_UiCommander.SelectGroup(3);
      CHILD_CHECK(g_LookedAt.size() == c.lookAts);
      if (c.lookAts == 1) {
        const MapPos centre = g_UiCommander.GetSelectionCentre();
        CHILD_CHECK(g_LookedAt[0].fp.x == centre.fp.x && g_LookedAt[0].fp.y == centre.fp.y);
        CHILD_CHECK(g_LookedAt[0].eidMap.SameEntity(Unit(9)->mpPos.eidMap));
      }
      return 0;
    });
    EXPECT_EQ(answer, 0);
  }
}

TEST(UiSelection, AGroupStartsWithoutItsFocusAfterAnotherSelectionAndKeepsItWhenSelectedAgain) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    SetPriorities();
    g_UiCommander.SetSelection(Group({9, 13}));
    CHILD_CHECK(g_UiCommander.SetFocusTypeOf(Unit(13)->pType));
    g_UiCommander.CreateGroup(4);
    // The group stores the focus as a type index next to its units, so the focus can outlive the
    // selection it was set in.
    CHILD_CHECK(g_UiCommander.GetGroupFocus(4) == Unit(13)->pType->etiIndex);
    g_UiCommander.SetSelection(Group({kWyvern0}));
    g_UiCommander.SelectGroup(4);
    // Coming from another selection, the group begins at its first entry, 9. The stored focus is
    // ignored this time but not erased, as the next SelectGroup shows by bringing 13 back.
    CHILD_CHECK(g_UiCommander.GetCurrent().SameEntity(IdOf(9)));
    // With 5000 ticks in between this is no double tap, so the focus returns because the group is
    // selected again and not because of the timing.
    g_dwTestTick += 5000;
    g_UiCommander.SelectGroup(4);
    CHILD_CHECK(g_UiCommander.GetCurrent().SameEntity(IdOf(13)));
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiSelection, GroupsOfUnitsTheLocalPlayerMayNotCommandAndNumbersOutOfRangeAreRefused) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    g_UiCommander.SetSelection(Group({9, 10}));
    g_UiCommander.CreateGroup(5);
    CHILD_CHECK(g_UiCommander.GetGroup(5).iCount == 2);
    // The limits: groups 0 and 9 exist, -1 and 10 do not.
    g_UiCommander.CreateGroup(0);
    g_UiCommander.CreateGroup(9);
    CHILD_CHECK(g_UiCommander.GetGroup(0).iCount == 2 && g_UiCommander.GetGroup(9).iCount == 2);
    const std::size_t sent = g_Sent.size();
    for (int n : {-1, 10, 11}) {
      g_UiCommander.CreateGroup(n);
      g_UiCommander.SelectGroup(n);
      // The refused calls must leave the last group at 9, the number of the latest CreateGroup
      // that was accepted.
      CHILD_CHECK(g_UiCommander.GetLastGroup() == 9);
    }
    // Super groups run from 0 to 3, so these are the nearest numbers outside on both sides. An
    // active super group of -1 means that none is active.
    for (int s : {-1, 4}) g_UiCommander.SelectSuperGroup(s);
    CHILD_CHECK(g_UiCommander.GetActiveSuperGroup() == -1);
    CHILD_CHECK(g_Sent.size() == sent);
    // Unit 9 passes to player 1, whose units player 0 may not command.
    Unit(9)->Owner = 1;
    // Moves away from 9 and 10 first; otherwise a SelectGroup that wrongly went through would
    // leave the same list and go unnoticed.
    g_UiCommander.SetSelection(Group({kWyvern0}));
    const std::size_t before = g_Sent.size();
    g_UiCommander.SelectGroup(5);
    // One unit that player 0 may not command refuses the whole group. Slot 10 still belongs to
    // player 0 but is not selected on its own, and no message is sent.
    CHILD_CHECK(SelectionIs({kWyvern0}));
    CHILD_CHECK(g_Sent.size() == before);
    g_UiCommander.SetSelection(Group({9, 10}));
    // SetSelection itself does not filter by owner: both units go in, the foreign one in front.
    // The restriction lies in making and selecting groups, so group 6 stays empty.
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 2);
    CHILD_CHECK(g_UiCommander.GetSelection().aIds[0].SameEntity(IdOf(9)));
    g_UiCommander.CreateGroup(6);
    CHILD_CHECK(g_UiCommander.GetGroup(6).iCount == 0);
    CHILD_CHECK(g_UiCommander.GetLastGroup() == -1);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiSelection, TheGroupCommandsNeedAnArgumentAndARunningGameThatIsNotPaused) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    g_UiCommander.SetSelection(Group({9, 10}));
    // Drops what the start of the game may have printed, so that the message looked up next comes
    // from this command.
    g_Printed.lines.clear();
    g_pConsole->Execute("g_CreateGroup");
    CHILD_CHECK(Printed("Not enough parameter given. Please specify the group id."));
    CHILD_CHECK(g_UiCommander.GetLastGroup() == -1);
    // Covers text that is no number, a number with something behind it, and the first number
    // outside the range on either side. A parser that stopped at the first wrong character would
    // take "1x" as group 1.
    for (const char* bad : {"g_CreateGroup x", "g_CreateGroup 1x", "g_CreateGroup -1", "g_CreateGroup 10"}) {
      g_pConsole->Execute("%s", bad);
      CHILD_CHECK(g_UiCommander.GetLastGroup() == -1);
    }
    g_pConsole->Execute("g_CreateGroup 7");
    CHILD_CHECK(g_UiCommander.GetGroup(7).iCount == 2);
    g_UiCommander.SetSelection(Group({kWyvern0}));
    // Paused: none of the three acts.
    g_GameControl.SetFlag(GAMECONTROL_FLAG_PAUSED_USER, true);
    g_pConsole->Execute("g_CreateGroup 8");
    g_pConsole->Execute("g_SetActiveGroup 7");
    g_pConsole->Execute("ui_SelectSuperGroup 1");
    CHILD_CHECK(g_UiCommander.GetGroup(8).iCount == 0);
    CHILD_CHECK(SelectionIs({kWyvern0}));
    CHILD_CHECK(g_UiCommander.GetActiveSuperGroup() == -1);
    // The same two commands are repeated after the pause and now act, which shows that the pause
    // alone held them back.
    g_GameControl.SetFlag(GAMECONTROL_FLAG_PAUSED_USER, false);
    g_pConsole->Execute("g_SetActiveGroup 7");
    CHILD_CHECK(SelectionIs({9, 10}));
    g_pConsole->Execute("ui_SelectSuperGroup 1");
    CHILD_CHECK(g_UiCommander.GetActiveSuperGroup() == 1);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiSelection, TheNextTypeCommandStepsTheFocusWhileTheGameIsNotPaused) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    SetPriorities();
    g_UiCommander.SetSelection(Group({9, 10, 13, 14}));
    CHILD_CHECK(g_UiCommander.GetCurrent().SameEntity(IdOf(9)));
    // Paused: the focus stays.
    g_GameControl.SetFlag(GAMECONTROL_FLAG_PAUSED_USER, true);
    g_pConsole->Execute("cmd_SelectNextType");
    CHILD_CHECK(g_UiCommander.GetCurrent().SameEntity(IdOf(9)));
    g_GameControl.SetFlag(GAMECONTROL_FLAG_PAUSED_USER, false);
    g_pConsole->Execute("cmd_SelectNextType");
    // The step goes from subgroup to subgroup and not from unit to unit, so it passes over 10.
    // With two subgroups the second step is back at 9.
    CHILD_CHECK(g_UiCommander.GetCurrent().SameEntity(IdOf(13)));
    g_pConsole->Execute("cmd_SelectNextType");
    CHILD_CHECK(g_UiCommander.GetCurrent().SameEntity(IdOf(9)));
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiSelection, ASuperGroupSendsItsActiveListWithTheLeaderInFront) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    SetPriorities();
    // Replaces the 40 from SetPriorities so that the wyvern ranks above the swordsmen and becomes
    // the leader.
    InterfaceOf(kWyvern0)->iPrecedence = 90;
    g_UiCommander.SetSelection(Group({5, 6}));
    g_UiCommander.CreateGroup(1);
    g_UiCommander.SetSelection(Group({9, kWyvern0}));
    g_UiCommander.CreateGroup(2);
    g_UiCommander.SelectSuperGroup(0);
    // An empty super group: an empty list.
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 0);
    CHILD_CHECK(g_Sent.back().record == UnitListBytes(kNetMsgActiveList, {}));
    CHILD_CHECK((Unit(9)->dwFlags2 & kUiFlagSelected) == 0);
    g_UiCommander.ToggleGroupInSuperGroup(1);
    CHILD_CHECK(g_Sent.back().record == UnitListBytes(kNetMsgActiveList, {5, 6}));
    // Only the leader is moved. The rest keep the order in which their groups were added, so slot
    // 9 with priority 50 stays behind the peasants with 30: the active list is not sorted like a
    // selection.
    g_UiCommander.ToggleGroupInSuperGroup(2);
    // The wyvern leads: it moves to the front.
    CHILD_CHECK(ActiveListIs({kWyvern0, 5, 6, 9}));
    CHILD_CHECK(g_Sent.back().record == UnitListBytes(kNetMsgActiveList, {kWyvern0, 5, 6, 9}));
    // The braced WORD values give the list a single element type, which the loop needs to deduce
    // it. The mask asks for both bits of 0x801 at once, while the later comparisons with 0 demand
    // that neither is left.
    for (WORD slot : {kWyvern0, WORD{5}, WORD{6}, WORD{9}})
      CHILD_CHECK((Unit(slot)->dwFlags2 & 0x801) == 0x801);
    CHILD_CHECK(g_UiCommander.IsSelected(IdOf(5)) && !g_UiCommander.IsSelected(IdOf(7)));
    CHILD_CHECK(g_UiCommander.IsInAnySuperGroup(Unit(9)));
    // Toggled out again.
    g_UiCommander.ToggleGroupInSuperGroup(1);
    CHILD_CHECK(g_Sent.back().record == UnitListBytes(kNetMsgActiveList, {kWyvern0, 9}));
    CHILD_CHECK((Unit(5)->dwFlags2 & 0x801) == 0);
    g_UiCommander.AddGroupToSuperGroup(1);
    // A group added again goes to the end, so 5 and 6 now stand behind 9, where before they stood
    // ahead of it.
    CHILD_CHECK(ActiveListIs({kWyvern0, 9, 5, 6}));
    g_UiCommander.RemoveFromActiveList(IdOf(9));
    CHILD_CHECK(g_Sent.back().record == UnitListBytes(kNetMsgActiveList, {kWyvern0, 5, 6}));
    CHILD_CHECK((Unit(9)->dwFlags2 & 0x801) == 0);
    // Slot 9 of group 2 has already left the active list on its own. Removing the group must cope
    // with that and take out only the wyvern.
    g_UiCommander.RemoveGroupFromSuperGroup(2);
    CHILD_CHECK(ActiveListIs({5, 6}));
    // A selection ends the super group and clears its marks.
    g_UiCommander.SetSelection(Group({10}));
    CHILD_CHECK(g_UiCommander.GetActiveSuperGroup() == -1 && g_UiCommander.GetActiveList().empty());
    CHILD_CHECK((Unit(5)->dwFlags2 & 0x801) == 0);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiSelection, PurgingDropsUnitsThatCannotBeGrouped) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    SetPriorities();
    g_UiCommander.SetSelection(Group({9, 13, 5}));
    g_UiCommander.CreateGroup(1);
    const std::size_t sent = g_Sent.size();
    // Nothing to drop: no message.
    g_UiCommander.PurgeGroups();
    CHILD_CHECK(g_Sent.size() == sent);
    InterfaceOf(13)->dwFlags |= kUiTypeNotGroupable;
    // Purging reaches the stored group and the live selection in one call, and the shortened
    // selection is sent to the peers.
    g_UiCommander.PurgeGroups();
    CHILD_CHECK(g_UiCommander.GetGroup(1).iCount == 2 && !g_UiCommander.GetGroup(1).Contains(IdOf(13)));
    CHILD_CHECK(SelectionIs({9, 5}));
    CHILD_CHECK(g_Sent.back().record == UnitListBytes(kNetMsgSelection, {9, 5}));
    CHILD_CHECK((Unit(13)->dwFlags2 & kUiFlagSelected) == 0);
    // A type that loses its interface data.
    SEntityType* peasant = const_cast<SEntityType*>(Unit(5)->pType);
    // The shell is moved out and not destroyed, so it stays alive while the type has none. It is
    // put back before the body returns.
    std::unique_ptr<SelectShell> kept = std::move(peasant->SelectShell);
    g_UiCommander.PurgeGroups();
    CHILD_CHECK(SelectionIs({9}));
    peasant->SelectShell = std::move(kept);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiSelection, TheCentreIsTheMeanOfTheMainCluster) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    // An empty selection: all zero.
    const MapPos none = g_UiCommander.GetSelectionCentre();
    CHILD_CHECK(none.fp.x == 0.0f && none.fp.y == 0.0f && none.fp.z == 0.0f && none.sp.x == 0 &&
                none.eidMap.wId == 0);
    // Three units near each other and two stragglers far apart.
    const WORD cluster[] = {9, 10, 11};
    const WORD stragglers[] = {12, 13};
    // The means come out even: (40 + 42 + 41) / 3 = 41 and (40 + 40 + 43) / 3 = 41.
    const float places[][2] = {{40.0f, 40.0f}, {42.0f, 40.0f}, {41.0f, 43.0f}};
    for (int i = 0; i < 3; ++i) {
      SEntity* e = Unit(cluster[i]);
      e->mpPos.fp.x = places[i][0];
      e->mpPos.fp.y = places[i][1];
      e->mpPos.fp.z = 1.0f;
      e->mpPos.CellFromFloatFloor();
    }
    // Far enough out to shift a plain mean of the five units to x = 233 / 5 = 46.6 and y = 243 / 5
    // = 48.6, so a centre that counted them would fail the checks.
    const float far[][2] = {{90.0f, 20.0f}, {20.0f, 100.0f}};
    for (int i = 0; i < 2; ++i) {
      SEntity* e = Unit(stragglers[i]);
      e->mpPos.fp.x = far[i][0];
      e->mpPos.fp.y = far[i][1];
      e->mpPos.CellFromFloatFloor();
    }
    g_UiCommander.SetSelection(Group({9, 10, 11, 12, 13}));
    const MapPos centre = g_UiCommander.GetSelectionCentre();
    CHILD_CHECK(centre.eidMap.SameEntity(Unit(9)->mpPos.eidMap));
    CHILD_CHECK(centre.fp.x == 41.0f);
    CHILD_CHECK(std::fabs(centre.fp.y - 41.0f) < 1e-5f);
    CHILD_CHECK(centre.fp.z == 1.0f);
    CHILD_CHECK(centre.sp.x == 41 && centre.sp.y == 41);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiSelection, TheActiveListStopsAtTheLongestListThePeersTake) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    // Ten groups of 15 new units: 150, of which the list takes 120.
    std::vector<WORD> made;
    for (int i = 0; i < 150; ++i) {
      // Spreads the units over ten rows of 15 so that no two share a position: i = 16 gives (41,
      // 61), and the last one, i = 149, gives (54, 69).
      const WORD slot = CreateOf("Swordsman", 0, static_cast<SHORT>(40 + i % 15), static_cast<SHORT>(60 + i / 15));
      CHILD_CHECK(slot != 0);
      made.push_back(slot);
    }
    for (int group = 0; group < 10; ++group) {
      SEntityIdGroup units;
      // Each group takes its own run of 15 slots: group 3 holds made[45] to made[59].
      for (int i = 0; i < 15; ++i) units.AddEntity(Unit(made[static_cast<std::size_t>(group * 15 + i)]));
      g_UiCommander.SetSelection(units);
      CHILD_CHECK(g_UiCommander.GetSelection().iCount == 15);
      g_UiCommander.CreateGroup(group);
    }
    // Must come before the additions, because AddGroupToSuperGroup names no super group and works
    // on the active one.
    g_UiCommander.SelectSuperGroup(2);
    for (int group = 0; group < 8; ++group) g_UiCommander.AddGroupToSuperGroup(group);
    // Eight groups of 15 fill the list exactly. The ninth then finds no room, and the call leaves
    // the list as it was.
    CHILD_CHECK(g_UiCommander.GetActiveList().size() == 120);
    g_UiCommander.AddGroupToSuperGroup(8);
    CHILD_CHECK(g_UiCommander.GetActiveList().size() == 120);
    // The message holds what the list holds, and a peer takes it.
    const std::vector<BYTE>& record = g_Sent.back().record;
    // The record is 5 bytes plus 8 for each unit, 965 in total. Had the ninth group slipped in, it
    // would be 120 bytes longer.
    CHILD_CHECK(record.size() == 1 + 4 + 120 * 8);
    CHILD_CHECK(NetCheckRecord(record.data(), static_cast<DWORD>(record.size())) == 0);
    // These two slots sit on either side of the limit: made[119] closes group 7, the last one
    // taken, and made[120] opens group 8. A unit that found no place must not look selected.
    CHILD_CHECK((Unit(made[120])->dwFlags2 & 0x801) == 0);
    CHILD_CHECK((Unit(made[119])->dwFlags2 & 0x801) == 0x801);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiSelection, ASecondTapOfASuperGroupWithinASecondLooksAtIt) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    g_UiCommander.SetSelection(Group({9, 10}));
    g_UiCommander.CreateGroup(1);
    g_UiCommander.SelectSuperGroup(3);
    g_UiCommander.ToggleGroupInSuperGroup(1);
    CHILD_CHECK(g_LookedAt.empty());
    // The time is measured from the SelectSuperGroup call above. Toggling a group in between does
    // not stop the next call from counting as a second tap.
    g_dwTestTick += 999;
    g_UiCommander.SelectSuperGroup(3);
    CHILD_CHECK(g_LookedAt.size() == 1);
    CHILD_CHECK(ActiveListIs({9, 10}));
    // Exactly 1000 ticks after the previous tap is too late, the same limit as for control groups.
    // The count of looks at the end covers this tap as well.
    g_dwTestTick += 1000;
    g_UiCommander.SelectSuperGroup(3);
    // Another super group in between: no look.
    g_dwTestTick += 10;
    g_UiCommander.SelectSuperGroup(0);
    g_dwTestTick += 10;
    // Only 20 ticks after the last tap of super group 3, so the timing alone would allow a look;
    // the visit to super group 0 is what prevents it.
    g_UiCommander.SelectSuperGroup(3);
    CHILD_CHECK(g_LookedAt.size() == 1);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UiSelection, ResetForgetsEverythingAndTurnsTheFogShaderOn) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    g_UiCommander.SetSelection(Group({9, 10}));
    g_UiCommander.CreateGroup(2);
    g_UiCommander.SelectSuperGroup(1);
    g_UiCommander.ToggleGroupInSuperGroup(2);
    g_UiCommander.m_bQueue = 1;
    const int fog = g_pConsole->FindVariable("gfx_Fogshader");
    // Set to 0 first, so that the 1 read afterwards can only come from Reset and not from a
    // default value.
    g_pConsole->SetVariableSilent(fog, "%d", 0);
    g_UiCommander.Reset();
    CHILD_CHECK(g_pConsole->GetVariableFloat(fog) == 1.0f);
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 0 && g_UiCommander.GetGroup(2).iCount == 0);
    CHILD_CHECK(g_UiCommander.GetActiveSuperGroup() == -1 && g_UiCommander.GetActiveList().empty());
    // The stored contents of super group 1 must be gone too, not just its place as the active one;
    // otherwise selecting it later would bring back old units.
    CHILD_CHECK(g_UiCommander.GetSuperGroup(1).empty() && g_UiCommander.GetLastGroup() == -1);
    CHILD_CHECK(g_UiCommander.GetFocusType().IsNone() && g_UiCommander.m_bQueue == 0);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
