// The blade and weapon spell actions: blade stores filled and emptied, blades
// picked up, the tempest's store, super-weapon launches, dimension-gate
// beacons and the call for an attacker; their rows and saved images.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "gamedata/actions/ActionFactory.h"
#include "gamedata/entities/CombatShells.h"
#include "gameserver/rules/SuperWeapons.h"
#include "spells/items/BladeActions.h"
#include "spells/items/ItemGiving.h"
#include "spells/context/SpellFailureRecord.h"
#include "spells/tests/ItemTestSupport.h"
#include "spells/tests/SpellTestWorld.h"
#include "world/attributes/building/OnBuild.h"

namespace blade_actions_test {

using spell_item_test::Carried;
using spell_item_test::CItemTypes;
using namespace spell_test;

// Common ground for the tests below: two item types, and a caster of player 1 at (10, 10). Towers
// with blades are added by the tests that need them.
class BladeActionsTest : public SpellWorldTest {
 protected:
  void SetUp() override {
    SpellWorldTest::SetUp();
    first = items.Make(TT_GOLDMINE);
    second = items.Make(TT_WORKER);
    caster = At(10, 10, 1, casterType);
  }

  // A built tower of the owner whose super weapon has the kind, blades and
  // limit.
  SEntity* Store(BYTE owner, LONG kind, LONG blades, LONG limit, float x = 20, float y = 20) {
    SEntity* tower = At(x, y, owner, TT_TOWER);
    // Completion is set by hand. The tempest test places a tower without this step to get one that
    // must not serve as a source.
    g_pCAOnBuild->GetOnBuildPart(tower)->Progress = kOnBuildComplete;
    SSuperWeaponParams params;
    params.iWeaponTypeIndex = TT_TOWER;
    params.iWeaponTypeId = static_cast<LONG>(TestTypeUniqueId(TT_TOWER));
    params.iKind = kind;
    params.iInitialCharges = blades;
    params.iMaxCharges = limit;
    params.iChargeTime = 1000;
    // Only the latest super weapon is remembered, so a test that calls Store twice loses its hold
    // on the first one.
    weapon = w.Server()->m_pSuperWeaponControl->Add(owner, params);
    return tower;
  }
  // Returns -1 for an entity without a store, which keeps that case apart from an empty store with
  // 0 blades.
  static LONG Blades(const SEntity* e) {
    const SSuperWeaponBuildingCharges* store = GetBladeStore(e);
    return store != nullptr ? store->iCharges : -1;
  }
  // Serves as a fingerprint of the server's commands. Tests compare it before and after a run,
  // which shows whether something was ordered but not what.
  ULONGLONG ServerOrders() { return w.Server()->GetCommandContainer()->GetGSCrc(); }

  CItemTypes items{w.World()};
  SEntityTypeKey first;
  SEntityTypeKey second;
  SEntity* caster = nullptr;
  // SetUp reads this when it places the caster, so a derived fixture has to change it before
  // calling BladeActionsTest::SetUp.
  WORD casterType = TT_SOLDIER;
  CSuperWeapon* weapon = nullptr;
};

// The four cases cover both ends and the middle: 9 + 3 is held at the limit of 10, 2 + 3 gives 5,
// 2 - 3 is held at 0 and 9 - 3 gives 6.
TEST_F(BladeActionsTest, IncreaseBladeStaysWithinTheStoreAndMovesItsItems) {
  struct Case {
    bool decrease;
    LONG start;
    LONG amount;
    LONG expected;
  };
  SEntity* tower = Store(1, 2, 0, 10);
  SSuperWeaponBuildingCharges* store = GetBladeStore(tower);
  ASSERT_NE(store, nullptr);
  for (const Case& c : {Case{false, 9, 3, 10}, Case{false, 2, 3, 5}, Case{true, 2, 3, 0}, Case{true, 9, 3, 6}}) {
    store->iCharges = c.start;
    // The condition does the work: it removes one item per pass until neither kind is left. An
    // increase leaves two of the first item and one of the second, so a single removal would let
    // one case leak into the next.
    while (RemoveCarriedItem(tower, first.dwUniqueId) || RemoveCarriedItem(tower, second.dwUniqueId)) {
    }
    // The decrease takes away a first item the store carries.
    g_pCAOnTrigger->AddItemTriggerFor(tower, first.dwUniqueId, nullptr);
    CSpellAction_IncreaseBlade action(c.amount, c.decrease, first, second);
    // The last argument of Context is the mode: 2 makes an estimate and 1 a carrying-out run. The
    // estimate goes first, so the start values can still be checked after it.
    SActionContext estimate = Context(tower, tower, 2);
    action.Execute(&estimate);
    EXPECT_EQ(Blades(tower), c.start);
    EXPECT_EQ(Carried(tower, second), 0);
    SActionContext run = Context(tower, tower, 1);
    action.Execute(&run);
    EXPECT_EQ(Blades(tower), c.expected) << c.start << " " << c.decrease;
    // The tower starts each case with one first item. An increase adds another, making 2, and a
    // decrease takes that one away, making 0. The second item is given in both directions.
    EXPECT_EQ(Carried(tower, first), c.decrease ? 0 : 2);
    EXPECT_EQ(Carried(tower, second), 1);
    // This action adds nothing to the total in either mode, unlike the pick-up, whose estimate
    // counts 1.
    EXPECT_EQ(estimate.fTotalA + run.fTotalA, 0.0f);
  }
  // A caster without a store gets nothing.
  CSpellAction_IncreaseBlade action(3, false, first, second);
  // The caster belongs to the same player as the tower, so this also shows that the player's store
  // does not stand in for one of the caster's own.
  SActionContext run = Context(caster, caster, 1);
  action.Execute(&run);
  EXPECT_EQ(Carried(caster, second), 0);
}

TEST_F(BladeActionsTest, PickUpBladeNeedsAStoreOfItsKindAndAPickerWithoutTheBlade) {
  SEntity* tower = Store(1, 2, 3, 10);
  // The store is of kind 2 and still holds 3 blades, so the kind alone makes this attempt fail.
  CSpellAction_PickUpBlade wrongKind(first, 1, false);
  SActionContext run = Context(caster, tower, 1);
  wrongKind.Execute(&run);
  EXPECT_EQ(Blades(tower), 3);
  EXPECT_EQ(Carried(caster, first), 0);

  CSpellAction_PickUpBlade pickUp(first, 2, false);
  SActionContext estimate = Context(caster, tower, 2);
  pickUp.Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_EQ(Blades(tower), 3);
  // One blade moves: the store goes from 3 to 2 and the caster from 0 items to 1. The repeat below
  // must leave both numbers as they are, although blades remain.
  pickUp.Execute(&run);
  EXPECT_EQ(Blades(tower), 2);
  EXPECT_EQ(Carried(caster, first), 1);
  // Carrying the blade already: nothing more.
  pickUp.Execute(&run);
  EXPECT_EQ(Blades(tower), 2);
  EXPECT_EQ(Carried(caster, first), 1);
}

// With the flag set, the roles in the context are reversed: the tower casts and the soldier is the
// target that receives the blade.
TEST_F(BladeActionsTest, PickerIsTargetSwapsOnlyForThePickerType) {
  SEntity* tower = Store(1, 2, 3, 10);
  CSpellAction_PickUpBlade pickUp(first, 2, true);
  // A target of another type: nothing, although it could pick.
  SActionContext run = Context(tower, caster, 1);
  pickUp.Execute(&run);
  EXPECT_EQ(Blades(tower), 3);
  EXPECT_EQ(Carried(caster, first), 0);
  // The soldier type borrows the picker's unique id for a single run, which makes the same entity
  // a valid picker. The id is put back before the checks, so later lookups meet the type's own id
  // again.
  const DWORD saved = w.World().Type(TT_SOLDIER).etiIndex.dwUniqueId;
  w.World().Type(TT_SOLDIER).etiIndex.dwUniqueId = kBladePickerTypeUniqueId;
  pickUp.Execute(&run);
  w.World().Type(TT_SOLDIER).etiIndex.dwUniqueId = saved;
  EXPECT_EQ(Blades(tower), 2);
  EXPECT_EQ(Carried(caster, first), 1);
  EXPECT_EQ(Carried(tower, first), 0);
}

TEST_F(BladeActionsTest, BrutalTempestTakesFromTheFirstBuiltStoreOfKindOne) {
  // This tower belongs to the same player but is never completed. It must be passed over as a
  // source and must end without the second item.
  SEntity* unbuilt = At(30, 30, 1, TT_TOWER);
  SEntity* tower = Store(1, kBrutalTempestBladeKind, 4, 10);
  g_pCAOnTrigger->AddItemTriggerFor(tower, first.dwUniqueId, nullptr);
  ASSERT_EQ(FindBladeSource(1, kBrutalTempestBladeKind), tower);
  CSpellAction_BrutalTempest tempest(first, second);
  // The caster is both caster and target and has no store itself, so the action has to find the
  // tower through the caster's player.
  SActionContext estimate = Context(caster, caster, 2);
  tempest.Execute(&estimate);
  EXPECT_EQ(Blades(tower), 4);
  SActionContext run = Context(caster, caster, 1);
  tempest.Execute(&run);
  EXPECT_EQ(Blades(tower), 3);
  EXPECT_EQ(Carried(tower, first), 0);
  EXPECT_EQ(Carried(tower, second), 1);
  // The replacement item sits on the tower but names the caster as its creator, so the source of
  // the effect is the one who cast the tempest.
  EXPECT_EQ(g_pCAOnTrigger->FindEntityTrigger(tower, second.dwUniqueId)->m_Creator.uqId, caster->Id.uqId);
  EXPECT_EQ(Carried(unbuilt, second), 0);
  // Another player's caster finds no store.
  SEntity* other = At(12, 10, 2);
  SActionContext theirs = Context(other, other, 1);
  tempest.Execute(&theirs);
  // The store still holds the 3 blades left by the first player's run, so a caster of player 2
  // cannot draw on it.
  EXPECT_EQ(Blades(tower), 3);
}

// The store is complete and holds 4 blades, which leaves its kind of 2 as the only reason to turn
// it down.
TEST_F(BladeActionsTest, AStoreOfAnotherKindIsNoTempestSource) {
  Store(1, 2, 4, 10);
  EXPECT_EQ(FindBladeSource(1, kBrutalTempestBladeKind), nullptr);
}

TEST_F(BladeActionsTest, LaunchSuperWeaponFiresInEveryMode) {
  // Two charges are needed because the loop fires once in each mode: 2 to 1 in the estimate, then
  // 1 to 0 in the carrying-out run.
  Store(1, 5, 2, 4);
  ASSERT_NE(weapon, nullptr);
  CSpellAction_LaunchSuperWeapon launch(5);
  // Unlike the blade actions above, the launch spends its charge in mode 2 as well, so an estimate
  // of this action is not free of effects.
  for (DWORD mode : {2u, 1u}) {
    const LONG before = weapon->GetCharges();
    SActionContext context = Context(caster, caster, mode);
    launch.Execute(&context);
    EXPECT_EQ(weapon->GetCharges(), before - 1) << mode;
    EXPECT_TRUE(weapon->GetTargetId().SameEntity(caster->Id));
    // The expected number is worked out from the same context that the launch used, so the check
    // follows the caster's attack value and not a fixed figure.
    EXPECT_EQ(weapon->GetTargetNumber(), static_cast<LONG>(GetCasterAttackValue(&context)));
  }
  // Another id: no weapon.
  CSpellAction_LaunchSuperWeapon none(6);
  SActionContext context = Context(caster, caster, 1);
  none.Execute(&context);
  EXPECT_EQ(weapon->GetCharges(), 0);
}

// The first cast leaves the item on its caster, which makes that entity the beacon. A cast by
// another entity of the same player finds it, clears the item and sends an order.
TEST_F(BladeActionsTest, TwoCastersPairThroughTheBeacon) {
  SEntity* second_caster = At(14, 10, 1);
  CSpellAction_BeaconDimensionGate gate(first, 3);
  SActionContext estimate = Context(caster, caster, 2);
  gate.Execute(&estimate);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_EQ(Carried(caster, first), 0);

  SActionContext byFirst = Context(caster, caster, 1);
  gate.Execute(&byFirst);
  EXPECT_EQ(Carried(caster, first), 1);
  EXPECT_EQ(FindBeacon(1, first.dwUniqueId), caster);

  // Taken after the first cast, so a changed value can come only from the second one, in which the
  // pair is made.
  const ULONGLONG before = ServerOrders();
  SActionContext bySecond = Context(second_caster, second_caster, 1);
  gate.Execute(&bySecond);
  EXPECT_EQ(Carried(caster, first), 0);
  EXPECT_EQ(Carried(second_caster, first), 0);
  EXPECT_NE(ServerOrders(), before);
}

// Pairing needs two different entities. When the beacon itself casts again, its item goes from 1
// back to 0 and the server's commands stay as they were.
TEST_F(BladeActionsTest, TheBeaconCastingAgainOnlyLosesItsItem) {
  CSpellAction_BeaconDimensionGate gate(first, 3);
  SActionContext run = Context(caster, caster, 1);
  gate.Execute(&run);
  ASSERT_EQ(Carried(caster, first), 1);
  const ULONGLONG before = ServerOrders();
  gate.Execute(&run);
  EXPECT_EQ(Carried(caster, first), 0);
  EXPECT_EQ(ServerOrders(), before);
}

// Adds a weapon to the soldier type so that soldiers can answer the call, and makes the caster an
// archer so that it is no candidate itself.
class AttackMeTest : public BladeActionsTest {
 protected:
  void SetUp() override {
    shell.fRange = 8.0f;
    shell.fReloadTime = 1000.0f;
    w.World().Type(TT_SOLDIER).AttackShell->weapons.emplace_back().pWeapon = &shell;
    // The caster is of another type than the attackers.
    casterType = TT_ARCHER;
    // This call places the caster, so casterType has to be set by now.
    BladeActionsTest::SetUp();
    attackerType = {TT_SOLDIER, w.World().Type(TT_SOLDIER).etiIndex.dwUniqueId};
    // The failure record is global. Without the reset, a reason left by an earlier test could
    // spoil the check for kSpellFailureNone.
    ClearSpellFailureRecord();
  }
  void TearDown() override {
    BladeActionsTest::TearDown();
    // The type's weapon list holds a pointer to the fixture's own shell, which would dangle once
    // the fixture is destroyed.
    w.World().Type(TT_SOLDIER).AttackShell->weapons.clear();
  }
  WeaponShell shell;
  SEntityTypeKey attackerType;
};

// The soldier at (12, 10) has the right type and stands 2 away, within the weapon's range of 8, so
// its owner alone rules it out. The reason is recorded even though this is just an estimate.
TEST_F(AttackMeTest, WithoutAnAttackerTheFailureIsRecorded) {
  // The only soldier near is another player's.
  At(12, 10, 2);
  CSpellAction_AttackMe call(attackerType, 0);
  SActionContext context = Context(caster, caster, 2);
  call.Execute(&context);
  EXPECT_EQ(g_SpellFailureRecord.dwReason, kSpellFailureNoAttacker);
  EXPECT_EQ(GetResultByte(&context), 0);
  EXPECT_EQ(context.fTotalA, 0.0f);
}

TEST_F(AttackMeTest, AnAttackerCountsInAnEstimateAndIsOrderedWhenCarryingOut) {
  SEntity* attacker = At(12, 10, 1);
  CSpellAction_AttackMe call(attackerType, 0);
  ASSERT_EQ(call.FindAttacker(caster), attacker);
  SActionContext estimate = Context(caster, caster, 2);
  call.Execute(&estimate);
  // The result byte is 1 in both modes, but the totals grow only in the estimate. The carrying-out
  // run shows its effect through the changed server commands.
  EXPECT_EQ(GetResultByte(&estimate), 1);
  EXPECT_EQ(estimate.fTotalA, 1.0f);
  EXPECT_EQ(estimate.fTotalB, 1.0f);
  EXPECT_EQ(g_SpellFailureRecord.dwReason, kSpellFailureNone);
  const ULONGLONG before = ServerOrders();
  SActionContext run = Context(caster, caster, 1);
  call.Execute(&run);
  EXPECT_EQ(GetResultByte(&run), 1);
  EXPECT_EQ(run.fTotalA, 0.0f);
  EXPECT_NE(ServerOrders(), before);
  // Out of its weapon's reach (range query of 9): not found.
  attacker->fpPos = {30.0f, 10.0f, 0.0f};
  attacker->fpCenterPos = attacker->fpPos;
  // The assignments above write only the attacker's own fields, so the grid is told of the move
  // separately. The attacker is now 20 away from the caster instead of 2.
  grid.Put(attacker);
  EXPECT_EQ(call.FindAttacker(caster), nullptr);
}

// ---- rows and saved images

TEST_F(BladeActionsTest, TheRowsBuildTheActionsWithTheirFields) {
  // The four numbers all differ, so a builder that swapped index and unique id, or the first and
  // the second reference, would fail the checks.
  SActionRef a;
  a.dwValue = 7;
  a.dwUniqueId = 70;
  SActionRef b;
  b.dwValue = 8;
  b.dwUniqueId = 80;
  {
    CActionParamList params;
    params.AddInteger(3);
    params.AddInteger(1);
    params.AddReference(a);
    params.AddReference(b);
    ChainPtr chain(BuildActionElementFromParams(10220, params));
    auto* action = Only<CSpellAction_IncreaseBlade>(chain.get());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->m_iAmount, 3);
    EXPECT_EQ(action->m_bDecrease, 1);
    EXPECT_EQ(action->m_FirstItem.dwUniqueId, 70u);
    EXPECT_EQ(action->m_SecondItem.dwIndex, 8u);
  }
  {
    // Kind, item, flag in the definition; item, kind, flag in the fields.
    CActionParamList params;
    params.AddInteger(4);
    params.AddReference(a);
    params.AddInteger(1);
    ChainPtr chain(BuildActionElementFromParams(10231, params));
    auto* action = Only<CSpellAction_PickUpBlade>(chain.get());
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->m_BladeItem.dwUniqueId, 70u);
    EXPECT_EQ(action->m_iBladeKind, 4);
    EXPECT_EQ(action->m_dwPickerIsTarget, 1u);
  }
  struct Row {
    int id;
    const char* name;
  };
  // For these rows only the class name is checked. Their fields are covered by the round trip
  // below, though not the order in which a row fills them.
  for (const Row& row : {Row{10230, "CSpellAction_BrutalTempest"}, Row{10232, "CSpellAction_LaunchSuperWeapon"},
                         Row{10235, "CSpellAction_BeaconDimensionGate"}, Row{10236, "CSpellAction_AttackMe"}}) {
    CActionParamList params;
    params.AddReference(a);
    params.AddInteger(2);
    // The parameter lists differ by row: 10232 takes one integer and 10230 two references, so both
    // build their own. The list made above, a reference and an integer, serves 10235 and 10236.
    if (row.id == 10232) {
      CActionParamList one;
      one.AddInteger(2);
      ChainPtr chain(BuildActionElementFromParams(row.id, one));
      ASSERT_NE(chain, nullptr);
      EXPECT_STREQ(chain->GetElementAt(0)->GetClassName(), row.name);
      continue;
    }
    if (row.id == 10230) {
      CActionParamList two;
      two.AddReference(a);
      two.AddReference(b);
      ChainPtr chain(BuildActionElementFromParams(row.id, two));
      ASSERT_NE(chain, nullptr);
      EXPECT_STREQ(chain->GetElementAt(0)->GetClassName(), row.name);
      continue;
    }
    ChainPtr chain(BuildActionElementFromParams(row.id, params));
    ASSERT_NE(chain, nullptr);
    EXPECT_STREQ(chain->GetElementAt(0)->GetClassName(), row.name) << row.id;
  }
}

TEST_F(BladeActionsTest, EveryImageRoundTripsAndACutOneFails) {
  std::vector<ElementPtr> actions;
  // The amount of -3 makes the round trip cover a negative number as well; the keys use a
  // different pair of values in every element.
  actions.emplace_back(XxxNewStruct<CSpellAction_IncreaseBlade>(0, -3, true, SEntityTypeKey{1, 11}, SEntityTypeKey{2, 22}));
  actions.emplace_back(XxxNewStruct<CSpellAction_PickUpBlade>(0, SEntityTypeKey{3, 33}, 7, true));
  actions.emplace_back(XxxNewStruct<CSpellAction_BrutalTempest>(0, SEntityTypeKey{4, 44}, SEntityTypeKey{5, 55}));
  actions.emplace_back(XxxNewStruct<CSpellAction_LaunchSuperWeapon>(0, 9));
  actions.emplace_back(XxxNewStruct<CSpellAction_BeaconDimensionGate>(0, SEntityTypeKey{6, 66}, 2u));
  actions.emplace_back(XxxNewStruct<CSpellAction_AttackMe>(0, SEntityTypeKey{7, 77}, 1u));
  // These sizes are matched to the actions by position, so a new action needs its size at the same
  // place in this list.
  const DWORD sizes[] = {CSpellAction_IncreaseBlade::kImageBytes, CSpellAction_PickUpBlade::kImageBytes,
                         CSpellAction_BrutalTempest::kImageBytes, CSpellAction_LaunchSuperWeapon::kImageBytes,
                         CSpellAction_BeaconDimensionGate::kImageBytes, CSpellAction_AttackMe::kImageBytes};
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const std::vector<BYTE> bytes = SaveElement(actions[i].get());
    // The 4 extra bytes are the class id, which comes before the image and is not part of
    // kImageBytes.
    ASSERT_EQ(bytes.size(), 4u + sizes[i]) << actions[i]->GetClassName();
    ElementPtr loaded(LoadElement(bytes));
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->GetClassName(), actions[i]->GetClassName());
    // Saving the loaded copy again compares every saved field at once, without naming them class
    // by class.
    EXPECT_EQ(SaveElement(loaded.get()), bytes);
    // Dropping just the last byte is the tightest case: the class id and nearly all fields are
    // there, yet loading must give no object and report a read error.
    std::vector<BYTE> cut(bytes.begin(), bytes.end() - 1);
    DWORD code = 0;
    EXPECT_EQ(LoadElement(cut, &code), nullptr);
    EXPECT_EQ(code, XXX_E_STREAMREAD);
  }
}

TEST_F(BladeActionsTest, ThePickUpImageIsTheItemTheKindAndTheFlag) {
  // Made by hand: class id, three zero base words, index, unique id, kind,
  // flag.
  std::vector<BYTE> bytes;
  PutDword(bytes, ClassId("CSpellAction_PickUpBlade"));
  // The base words are given a non-zero pattern on purpose. If the loader kept them, they would
  // turn up again in the image that is saved below.
  for (int i = 0; i < 3; ++i) PutDword(bytes, 0xA5A5A5A5u);
  PutDword(bytes, 12);
  PutDword(bytes, 312450879);
  // All bits set checks that the kind is read as a signed number: it has to come back as -1.
  PutDword(bytes, 0xFFFFFFFFu);
  PutDword(bytes, 1);
  ElementPtr loaded(LoadElement(bytes));
  auto* action = dynamic_cast<CSpellAction_PickUpBlade*>(loaded.get());
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->m_BladeItem.dwIndex, 12u);
  EXPECT_EQ(action->m_BladeItem.dwUniqueId, 312450879u);
  EXPECT_EQ(action->m_iBladeKind, -1);
  EXPECT_EQ(action->m_dwPickerIsTarget, 1u);
  // Written back, the base words are zeros.
  std::vector<BYTE> again = SaveElement(action);
  // Clears bytes 4 to 15 of the expected image, the three base words after the 4-byte class id.
  // All other bytes must come back unchanged.
  std::memset(bytes.data() + 4, 0, 12);
  EXPECT_EQ(again, bytes);
}

}  // namespace blade_actions_test
