// The priority that the game's pick world gives an entity on a small
// world: its type's selection precedence, lowered by 600 (to no less than
// 0) only for the one type that carries the special trigger element.
#include <gtest/gtest.h>

#include <memory>

#include "game/interface/MapView.h"
#include "game/interface/Picking.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/MovementShells.h"
#include "world/attributes/control/tests/AttributeTestWorld.h"
#include "world/entities/EntityInfo.h"
#include "world/entities/tests/EntityVisibilityTestSupport.h"

namespace {

TEST(MapViewPickFacts, TheSpecialTriggerLowersThePickPriorityOfItsType) {
  struct SCase {
    DWORD typeId;
    bool special;
    LONG precedence;
    LONG priority;
  };
  const SCase cases[] = {
      {kSpecialTriggerTypeUniqueId, true, 900, 300},
      {kSpecialTriggerTypeUniqueId, true, 500, 0},
      {kSpecialTriggerTypeUniqueId, false, 900, 900},
      {kSpecialTriggerTypeUniqueId + 1, true, 900, 900},
  };
  CAttributeTestWorld w;
  CStandInTriggers triggers;
  CInstalledStandIn<CAOnTrigger> install(g_pCAOnTrigger, &triggers);
  SEntityType& type = w.World().Type(TT_SOLDIER);
  type.SelectShell = std::make_unique<SelectShell>();
  SEntity* unit = w.Spawn(TT_SOLDIER, 4, 4);
  ASSERT_NE(unit, nullptr);
  for (const SCase& c : cases) {
    type.etiIndex.dwUniqueId = c.typeId;
    type.SelectShell->iPrecedence = c.precedence;
    CAOnTrigger::STriggerInfo element;
    element.dwObjectTypeUniqueId = c.special ? kSpecialTriggerObjectUniqueId : kSpecialTriggerObjectUniqueId + 1;
    triggers.data[unit] = {element};
    const SPickFacts* facts = GameMapViewPickWorld().GetFacts(unit);
    ASSERT_NE(facts, nullptr);
    EXPECT_EQ(facts->iPriority, c.priority) << c.typeId << " " << c.special << " " << c.precedence;
  }
}

}  // namespace
