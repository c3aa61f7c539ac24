// The controllers' answers that the selection and the right click read,
// on the units of the sample skirmish: orders refused, attack now,
// distance, invulnerability, shelters, hosts, and the current type of the
// selection.
#include <gtest/gtest.h>

#include "game/interface/tests/UiCommanderTestSupport.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/OnDamage.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/garrison/OnShelter.h"
#include "world/attributes/movement/MoveController.h"

namespace {

using namespace uicmd_test;

TEST(UnitAnswers, OrdersAreRefusedWhileLockedOrPinnedAndWithoutCommandData) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    CHILD_CHECK(ACommand::RefusesOrders(nullptr));
    CHILD_CHECK(!ACommand::RefusesOrders(Unit(9)));
    // The oak, a selectable object, has command data of its own.
    CHILD_CHECK(!ACommand::RefusesOrders(Unit(kOak)));
    g_pACommand->LockCommands(Unit(9));
    CHILD_CHECK(ACommand::RefusesOrders(Unit(9)));
    CHILD_CHECK(!CAAttack::CanAttackNow(Unit(9)));
    g_pACommand->UnlockCommands(Unit(9));
    CHILD_CHECK(!ACommand::RefusesOrders(Unit(9)));
    g_pCAMove->Pin(Unit(10));
    CHILD_CHECK(ACommand::RefusesOrders(Unit(10)));
    g_pCAMove->Unpin(Unit(10));
    CHILD_CHECK(!ACommand::RefusesOrders(Unit(10)));
    // The penalty of the priority follows.
    g_pACommand->LockCommands(Unit(11));
    CHILD_CHECK(UiUnitPenalty(Unit(11)) == 1 && UiUnitPenalty(Unit(12)) == 0);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UnitAnswers, AttackDistanceAndInvulnerability) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    // An archer can attack now; the town hall has no weapon and no one in it.
    CHILD_CHECK(CAAttack::CanAttackNow(Unit(13)));
    CHILD_CHECK(!CAAttack::CanAttackNow(Unit(kTownHall0)));
    CHILD_CHECK(!CAAttack::CanAttackNow(nullptr));
    CHILD_CHECK(CAAttack::GetDistanceToTarget(Unit(13), EntityTarget(13)) == 0.0f);
    Complexid at;
    MapPos pos = Unit(13)->mpPos;
    pos.fp.x += 3.0f;
    pos.fp.y += 4.0f;
    at.AssignMapPos(pos);
    CHILD_CHECK(CAAttack::GetDistanceToTarget(Unit(13), at) == 5.0f);
    CHILD_CHECK(CAAttack::GetDistanceToTarget(Unit(13), Complexid()) == 0.0f);
    CHILD_CHECK(!CAAttack::CanTarget(Unit(kTownHall0), EntityTarget(kSwordsman1), nullptr));
    SEntityType* type = const_cast<SEntityType*>(Unit(kTownHall0)->pType);
    CHILD_CHECK(!AOnDamage::IsInvulnerable(Unit(kTownHall0)));
    const float factor = type->fDamageFactor;
    type->fDamageFactor = 0.0f;
    CHILD_CHECK(AOnDamage::IsInvulnerable(Unit(kTownHall0)));
    type->fDamageFactor = factor;
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UnitAnswers, HostsSheltersAndSelectability) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    SEntity* hall = Unit(kTownHall0);
    g_pCAOnGarrison->SetCapacity(hall, 0);
    CHILD_CHECK(!g_pCAOnGarrison->HasHostField(hall));
    g_pCAOnGarrison->SetCapacity(hall, 3);
    CHILD_CHECK(g_pCAOnGarrison->HasHostField(hall));
    // A unit is no host, no shelter.
    CHILD_CHECK(!g_pCAOnGarrison->HasHostField(Unit(9)) && !g_pCAOnGarrison->HasFlag(Unit(9), 0xFFFFFFFFu));
    // The town hall shelters (its shelter type is 1); a unit does not.
    CHILD_CHECK(!g_pCAOnShelter->IsShelter(Unit(9)) && g_pCAOnShelter->IsShelter(hall));
    CHILD_CHECK(!g_pCAOnShelter->IsShelter(nullptr));
    CHILD_CHECK(IsEntitySelectable(Unit(9)) && IsEntitySelectable(Unit(kOak)) && !IsEntitySelectable(nullptr));
    CHILD_CHECK(!IsEntitySetAside(Unit(9)) && !IsEntitySetAside(nullptr));
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST(UnitAnswers, TheCurrentTypeIsTheLocalPlayersTypeOfTheCurrentUnit) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCommanderGame());
    CHILD_CHECK(g_UiCommander.GetCurrentType() == nullptr && g_UiCommander.IndexOfCurrentType() == 0);
    g_UiCommander.SetSelection(Group({9, 13, 14}));
    CHILD_CHECK(g_UiCommander.SetFocusTypeOf(Unit(13)->pType));
    const SEntityType* current = g_UiCommander.GetCurrentType();
    CHILD_CHECK(current != nullptr && current->etiIndex.dwUniqueId == Unit(13)->pType->etiIndex.dwUniqueId);
    CHILD_CHECK(g_UiCommander.IndexOfCurrentType() == 1);
    CHILD_CHECK(g_UiCommander.IsSelected(IdOf(14)) && !g_UiCommander.IsSelected(IdOf(15)));
    g_UiCommander.CreateGroup(4);
    CHILD_CHECK(g_UiCommander.IsInAnyGroup(Unit(14)) && !g_UiCommander.IsInAnyGroup(Unit(15)));
    CHILD_CHECK(!g_UiCommander.IsInAnySuperGroup(Unit(14)));
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
