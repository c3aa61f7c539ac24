// The entity selection model on units made in memory: the counts of the
// entity filter list, the filters a unit must pass, the player filter's
// effect on the type filter, and the slots and types it leaves out.
#include "editor/dialogs/EntitySelectionModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "world/entities/Entity.h"

namespace edselectionmodel {

constexpr int kTypes = 8;
constexpr int kArcher = 5;
constexpr int kTower = 6;
constexpr int kWall = 7;

std::string TypeName(int type) {
  switch (type) {
    case kArcher: return "Archer";
    case kTower: return "Tower";
    case kWall: return "Wall";
    default: return "Type " + std::to_string(type);
  }
}

class EntitySelectionModelTest : public ::testing::Test {
 protected:
  SEntity* Unit(BYTE owner, int type) {
    entities.push_back(std::make_unique<SEntity>());
    SEntity* entity = entities.back().get();
    entity->Owner = owner;
    entity->wTypeIndex = static_cast<WORD>(type);
    return entity;
  }
  // Listed on the current map.
  void List(BYTE owner, int type) { model.Units().push_back({Unit(owner, type), 0.0f, nullptr}); }
  // Selected on another map.
  void Elsewhere(BYTE owner, int type) { others.push_back(Unit(owner, type)); }
  void Recount() {
    model.Recount([this](const std::function<void(const SEntity&)>& visit) {
      for (const SEntity* entity : others) visit(*entity);
    });
  }
  std::vector<std::string> EntityList(const std::vector<int>* chosen = nullptr) {
    std::vector<std::string> texts;
    for (const SEntityFilterItem& item : model.FillEntityFilter(chosen, TypeName))
      texts.push_back(item.text + (item.selected ? "" : " (off)"));
    return texts;
  }

  std::vector<std::unique_ptr<SEntity>> entities;
  std::vector<const SEntity*> others;
  EntitySelectionModel model{kTypes};
};

TEST_F(EntitySelectionModelTest, TheEntityListCountsTheOtherMapsInParenthesesOnlyWhenThereAreAny) {
  List(1, kArcher);
  List(1, kArcher);
  Elsewhere(1, kArcher);
  List(2, kTower);
  List(2, kTower);
  // A tower elsewhere of a player without a listed unit: no slot of the list.
  Elsewhere(3, kWall);
  Recount();
  EXPECT_EQ(model.Slot(1).counters[kArcher].current, 2);
  EXPECT_EQ(model.Slot(1).counters[kArcher].other, 1);
  EXPECT_TRUE(model.Slot(2).present);
  EXPECT_FALSE(model.Slot(3).present);
  const std::vector<SPlayerFilterItem> players = model.FillPlayerFilter(-1);
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(players[0].slot, 1);
  EXPECT_EQ(players[1].slot, 2);
  EXPECT_EQ(EntityList(), (std::vector<std::string>{"Archer: 2 (3)", "Tower: 2"}));
  EXPECT_EQ(model.PassingUnits().size(), 4u);
}

TEST_F(EntitySelectionModelTest, NoUnitPassesWhenEveryTypeIsFilteredOut) {
  List(1, kArcher);
  List(2, kTower);
  Recount();
  model.FillPlayerFilter(-1);
  const std::vector<int> none;
  EXPECT_EQ(EntityList(&none), (std::vector<std::string>{"Archer: 1 (off)", "Tower: 1 (off)"}));
  EXPECT_TRUE(model.PassingUnits().empty());
  model.SetEntityFilter(kTower, true);
  ASSERT_EQ(model.PassingUnits().size(), 1u);
  EXPECT_EQ(model.PassingUnits()[0]->entity->wTypeIndex, kTower);
}

TEST_F(EntitySelectionModelTest, DeselectingAPlayerDropsItsTypesAndUnitsAndResetsTheOthersToAll) {
  List(1, kArcher);
  List(2, kTower);
  List(2, kArcher);
  Recount();
  model.FillPlayerFilter(-1);
  EntityList();
  model.SetEntityFilter(kArcher, false);
  ASSERT_EQ(model.PassingUnits().size(), 1u);
  model.SetPlayerFilter(1, true);
  model.SetPlayerFilter(2, false);
  EXPECT_EQ(EntityList(), (std::vector<std::string>{"Archer: 1"}));
  ASSERT_EQ(model.PassingUnits().size(), 1u);
  EXPECT_EQ(model.PassingUnits()[0]->entity->Owner, 1);
  // The deselected slot keeps no filter flag.
  EXPECT_EQ(model.Slot(2).counters[kTower].filter, 0);
  EXPECT_EQ(model.Slot(2).counters[kArcher].filter, 0);
  // One player alone, as an owner change leaves it.
  EXPECT_EQ(model.FillPlayerFilter(2).size(), 2u);
  EXPECT_FALSE(model.Slot(1).playerFilter);
  EXPECT_TRUE(model.Slot(2).playerFilter);
  EXPECT_EQ(EntityList(), (std::vector<std::string>{"Archer: 1", "Tower: 1"}));
}

TEST_F(EntitySelectionModelTest, SlotsAndTypesBeyondTheTablesAreNotCounted) {
  // Slot 13 and the highest type index count; slot 14 and one type past do not.
  List(13, kTypes);
  List(14, kArcher);
  List(1, kTypes + 1);
  Elsewhere(14, kArcher);
  Elsewhere(13, kTypes + 1);
  Recount();
  EXPECT_TRUE(model.Slot(13).present);
  EXPECT_EQ(model.Slot(13).counters[kTypes].current, 1);
  EXPECT_FALSE(model.Slot(1).present);
  model.FillPlayerFilter(-1);
  EXPECT_EQ(EntityList(), (std::vector<std::string>{"Type 8: 1"}));
  EXPECT_EQ(model.PassingUnits().size(), 1u);
}

}  // namespace edselectionmodel
