// The places the triggers hand the computer player's commands: a place is
// on the map inside its map's grid, from cell 0 to the last cell.
#include <gtest/gtest.h>

#include "ai/campaign/AICampaignCommands.h"
#include "ai/campaign/tests/AICampaignTestSupport.h"
#include "world/entities/WorldAccess.h"

namespace {

class AICampaignCommands : public AICampaignTest {
 protected:
  SAILocationEntry At(SHORT x, SHORT y) {
    SAILocationEntry place;
    place.mpPos = Pos(0, 0);
    place.mpPos.sp.x = x;
    place.mpPos.sp.y = y;
    place.iRadius = 4;
    return place;
  }
  // The map grid's cells across and down.
  SMapGridInfo Grid() {
    SMapGridInfo info;
    EXPECT_TRUE(GetWorldAccess()->GetMapGridInfo(Pos(0, 0).GetMapGrid(), &info));
    return info;
  }
};

TEST_F(AICampaignCommands, APlaceIsOnTheMapFromTheFirstToTheLastCell) {
  ASSERT_NE(Pos(0, 0).GetMapGrid(), nullptr);
  const SMapGridInfo grid = Grid();
  ASSERT_GT(grid.width, 0);
  const SHORT lastX = static_cast<SHORT>(grid.width - 1);
  const SHORT lastY = static_cast<SHORT>(grid.height - 1);
  struct Case {
    SHORT x, y;
    bool on;
  } cases[] = {{0, 0, true},   {lastX, lastY, true}, {static_cast<SHORT>(lastX + 1), 0, false},
               {0, static_cast<SHORT>(lastY + 1), false}, {-1, 3, false}, {3, -1, false}, {20, 30, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(AIIsPlaceOnMap(At(c.x, c.y)), c.on);
  }
}

TEST_F(AICampaignCommands, ATaskIsOnTheMapOnlyWithAllItsPlaces) {
  SAITaskOrder task;
  task.ucKind = kAITaskProtectArmy;
  task.location = At(5, 5);
  task.protect = At(6, 6);
  task.routes[1] = {At(7, 7), At(8, 8)};
  task.defend = {At(9, 9)};
  EXPECT_TRUE(AITaskPlacesOnMap(task));
  for (SAILocationEntry* place : {&task.location, &task.protect, &task.routes[1][1], &task.defend[0]}) {
    const SAILocationEntry kept = *place;
    *place = At(static_cast<SHORT>(Grid().width), 2);
    EXPECT_FALSE(AITaskPlacesOnMap(task));
    *place = kept;
  }
  // Only a protect army's protected place counts.
  task.ucKind = kAITaskDefendArmy;
  task.protect = At(-5, 2);
  EXPECT_TRUE(AITaskPlacesOnMap(task));
}

}  // namespace
