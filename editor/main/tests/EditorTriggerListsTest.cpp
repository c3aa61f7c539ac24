// The program's trigger value lists over a scenario and entity types of the
// test's own: what the argument menus and the line converter are offered,
// and their installation with the trigger editor's data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/main/EditorProgramShell.h"
#include "editor/main/EditorTriggerLists.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

// Stands in for the popup menu and records the item texts a menu would show. The fixture builds a
// small scenario and a table of entity types and hands both to the program's lists by pointer. One
// test reads the lists directly; the other starts the trigger editor's core, which installs them,
// and looks at them through the argument menus and this tracker. Each call replaces the recorded
// texts, so they must be compared before the next menu is shown.
class CListsTracker : public ITriggerMenuTracker {
 public:
  int Track(CFpmMenu& menu, int, int, std::string*) override {
    shown.clear();
    for (int i = 0; i < menu.GetItemCount(); ++i) shown.push_back(menu.GetItem(i).text);
    return 0;
  }
  std::vector<std::string> shown;
};

class EditorTriggerListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DestroyTriggerEditorData();
    auto* north = new CMap(8, 8, &scenario_);
    std::snprintf(north->m_szName, sizeof north->m_szName, "North");
    scenario_.AppendMap(north);
    auto* cave = new CMap(8, 8, &scenario_);
    std::snprintf(cave->m_szName, sizeof cave->m_szName, "Cave");
    scenario_.AppendMap(cave);
    scenario_.m_aStartLocations[1].iX = 4;
    // Zero is a valid coordinate: slot 13 counts as set with iX 0, while the untouched slots 0 and
    // 14 do not.
    scenario_.m_aStartLocations[13].iX = 0;
    SScenarioCamera camera;
    camera.strName = "Intro";
    scenario_.m_Cameras.push_back(camera);
    // Records 0 and 2 keep their defaults and have no name, so the list has to skip them.
    types_.resize(4);
    types_[1].szShowName = "Foot Soldier";
    types_[1].strGroupName = "Human\\Units";
    types_[1].etiIndex.dwUniqueId = 12;
    types_[3].szShowName = "Wolf";
    types_[3].etiIndex.dwUniqueId = 30;
    // The second argument is the highest index, not the count: there are four records, 3 is
    // passed, and record 3 ("Wolf") is listed.
    SetGlobalEntityTypes(types_.data(), 3);
    EditorTriggerLists().SetScenario(&scenario_);
  }
  void TearDown() override {
    triggerEditor_.StopCore();
    // The lists and the type table hold pointers into this fixture, so both are cleared before its
    // members go.
    EditorTriggerLists().SetScenario(nullptr);
    SetGlobalEntityTypes(nullptr, 0);
  }

  CScenario scenario_{false};
  std::vector<SEntityType> types_;
  CEditorTriggerEditor triggerEditor_;
};

TEST_F(EditorTriggerListsTest, TheListsAreTheOpenScenariosAndTheGameDatas) {
  CEditorTriggerLists& lists = EditorTriggerLists();
  EXPECT_EQ(lists.MapNames(), (std::vector<std::string>{"North", "Cave"}));
  EXPECT_EQ(lists.CameraNames(), (std::vector<std::string>{"Intro"}));
  EXPECT_FALSE(lists.IsStartLocationSet(0));
  EXPECT_TRUE(lists.IsStartLocationSet(1));
  EXPECT_TRUE(lists.IsStartLocationSet(13));
  EXPECT_FALSE(lists.IsStartLocationSet(14));
  // An index below the first slot is answered with false.
  EXPECT_FALSE(lists.IsStartLocationSet(-1));
  const std::vector<STriggerListedType>& types = lists.EntityTypes();
  ASSERT_EQ(types.size(), 2u);  // the nameless ones left out
  EXPECT_EQ(types[0].uniqueId, 12u);
  EXPECT_EQ(types[0].folder, "Human\\Units");
  EXPECT_EQ(types[0].name, "Foot Soldier");
  EXPECT_EQ(types[1].name, "Wolf");
  // The name is changed in the record itself; the next EntityTypes call must show it, so the names
  // may not be kept from the first call.
  types_[3].szShowName = "Grey Wolf";
  EXPECT_EQ(lists.EntityTypes()[1].name, "Grey Wolf");
}

TEST_F(EditorTriggerListsTest, TheTriggerEditorsStartInstallsThemForTheConverterAndTheMenus) {
  ASSERT_EQ(triggerEditor_.StartCore(), XXX_OK);
  // The cast makes both sides the same interface pointer type for the comparison.
  EXPECT_EQ(GetTriggerValueLists(), static_cast<ITriggerValueLists*>(&EditorTriggerLists()));
  TriggerArgumentMenus& menus = g_pTriggerEditorData->GetArgumentMenus();
  // One name a line; the newline at the end adds no empty item to the menu.
  g_pTriggerEditorData->GetStartGroupNames() = "Common\nAttack\n";
  CListsTracker tracker;
  menus.SetTracker(&tracker);
  menus.ShowMenu(menus.CreateMenu("MLOCATION"), 0, 0, nullptr);
  // Start locations are numbered from 1 in the menu, so slot 1 shows as 'StartLocation2' and slot
  // 13 as 'StartLocation14'. Slots that aren't set are left out.
  EXPECT_EQ(tracker.shown, (std::vector<std::string>{"'UnknownLocation'", "'AnyWhere'", "'StartLocation2'",
                                                     "'StartLocation14'", "'North'", "'Cave'"}));
  menus.ShowMenu(menus.CreateMenu("MWORLDS"), 0, 0, nullptr);
  // The same maps appear here in capitals and double quotes, unlike in the location menu.
  EXPECT_EQ(tracker.shown, (std::vector<std::string>{"\"NORTH\"", "\"CAVE\""}));
  menus.ShowMenu(menus.CreateMenu("MSTARTTRIGGERGROUP"), 0, 0, nullptr);
  EXPECT_EQ(tracker.shown, (std::vector<std::string>{"Common", "Attack"}));
  triggerEditor_.StopCore();
  // Stopping the core takes the lists out again.
  EXPECT_EQ(GetTriggerValueLists(), nullptr);
}

}  // namespace
