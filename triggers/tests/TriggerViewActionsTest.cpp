// The camera, selection and countdown actions that change only what one
// machine shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerTransmission.h"
#include "triggers/TriggerViewActions.h"
#include "triggers/elements/TriggerRegistry.h"
#include "triggers/tests/TriggerPresentationTestSupport.h"
#include "triggers/tests/TriggerWorldSupport.h"
#include "world/entities/EntityTypes.h"
#include "world/scenario/Scenario.h"

namespace {

// Holds one line for each hook call, in call order. The tests compare it whole, so an extra,
// missing or reordered call fails them. InstallRecordingHooks empties it for each test.
std::vector<std::string> g_View;

std::string Pos(const MapPos& pos) { return std::to_string(pos.sp.x) + "," + std::to_string(pos.sp.y); }

void InstallRecordingHooks() {
  g_View.clear();
  g_TriggerCameraHooks.pfnMoveTo = [](const MapPos& pos, DWORD time) {
    g_View.push_back("move " + Pos(pos) + " " + std::to_string(time));
  };
  g_TriggerCameraHooks.pfnSetLock = [](bool locked) { g_View.push_back(locked ? "lock 1" : "lock 0"); };
  g_TriggerCameraHooks.pfnZoom = [](float zoom, DWORD time, bool breakable) {
    // The cast lets 30.0f read as "30", where to_string on the float itself would give
    // "30.000000". The bool prints as 1 or 0.
    g_View.push_back("zoom " + std::to_string(static_cast<int>(zoom)) + " " + std::to_string(time) + " " +
                     std::to_string(breakable));
  };
  g_TriggerCameraHooks.pfnFieldOfView = [](float fov, DWORD time, bool breakable) {
    g_View.push_back("fov " + std::to_string(static_cast<int>(fov)) + " " + std::to_string(time) + " " +
                     std::to_string(breakable));
  };
  g_TriggerCameraHooks.pfnSetIdle = [](bool on) { g_View.push_back(on ? "idle 1" : "idle 0"); };
  g_TriggerCameraHooks.pfnReset = [] { g_View.push_back("reset"); };
  g_TriggerCameraHooks.pfnSetToCamera = [](const SScenarioCamera& camera, DWORD time) {
    g_View.push_back(std::string("camera ") + camera.strName.GetText() + " " + std::to_string(time));
  };
  g_TriggerCameraHooks.pfnFollow = [](const SEntityIdGroup& group, DWORD time) {
    g_View.push_back("follow " + std::to_string(group.iCount) + " " + std::to_string(time));
  };
  g_TriggerCameraHooks.pfnStopFollow = [] { g_View.push_back("stopfollow"); };
  g_TriggerCameraHooks.pfnFocus = [](const EntityId& id) { g_View.push_back("focus " + std::to_string(id.wId)); };
  g_TriggerViewSelectionHooks.pfnSelectLocal = [](const SEntityIdGroup& group) {
    g_View.push_back("select " + std::to_string(group.iCount));
  };
  g_TriggerViewSelectionHooks.pfnSendSelection = [](BYTE player, const SEntityIdGroup& group) {
    g_View.push_back("send " + std::to_string(player) + " " + std::to_string(group.iCount));
  };
}

class TriggerViewActionsTest : public TriggerWorldTest {
 protected:
  // The base fixture comes first because the type table is taken from the world it builds. The
  // local slot becomes 0, so a line for player 0 is local in each test that doesn't change it.
  void SetUp() override {
    TriggerWorldTest::SetUp();
    SetGlobalEntityTypes(w->World().Types().data(), kTestTypeCount);
    m_ucLocal = g_ucLocalPlayerSlot;
    g_ucLocalPlayerSlot = 0;
    SScenarioCamera tower;
    tower.strName = "Tower";
    // The base fixture gives its map the id 2, so this camera stands on the map the tests use.
    tower.dwMapId = 2;
    m_pScenario->m_Cameras.push_back(tower);
    InstallRecordingHooks();
  }
  // The hooks and the local slot are globals that outlive the fixture. They go back here so that
  // later tests in the same process don't write to this log or run under another slot.
  void TearDown() override {
    g_TriggerCameraHooks = {};
    g_TriggerViewSelectionHooks = {};
    g_TriggerPlayerHooks = {};
    g_ucLocalPlayerSlot = m_ucLocal;
    TriggerWorldTest::TearDown();
  }
  // Reads the line as the trigger text reaches its element and runs it.
  static void Run(const std::string& line) {
    // Quoted names are raised too, so 'Gate' reaches the lookup as 'GATE'. The cast to unsigned
    // char is needed because toupper is undefined for negative char values.
    std::string upper = line;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string keyword = upper.substr(0, upper.find(' '));
    std::unique_ptr<ActionLine> action(CreateTriggerAction(TriggerKeywordToType(keyword.c_str())));
    // A failed assertion leaves only Run, not the calling test. The line is printed to show which
    // keyword had no action.
    ASSERT_NE(action, nullptr) << line;
    // The cursor starts just behind the keyword, at the space before the parameters.
    ParamCursor cursor(upper.c_str() + keyword.size());
    action->ParseParams(cursor);
    action->Execute();
  }
  // Trigger text names a type by its unique id, not by its index in the type table.
  static std::string Soldier() { return std::to_string(TestTypeUniqueId(TT_SOLDIER)); }

  BYTE m_ucLocal = 0;
};

// Any other text number gives "?", which would show up in the compared string.
std::string EnglishUiText(int number) {
  return number == kTriggerUiTextMinutes ? "minutes" : number == kTriggerUiTextSeconds ? "seconds" : "?";
}

TEST(TriggerCountdownText, MinutesAndSecondsReadAsTheHudShowsThem) {
  struct Case {
    float seconds;
    const char* text;
  };
  for (const Case& c : {Case{59.6f, "59 seconds"}, Case{60.0f, "1 minutes 00 seconds"},
                        Case{125.4f, "2 minutes 05 seconds"}, Case{9.0f, "9 seconds"}, Case{0.0f, ""},
                        Case{-3.0f, ""}, Case{3600.0f, "60 minutes 00 seconds"}}) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(MakeTriggerCountdownText(c.seconds, &EnglishUiText), c.text);
  }
}

// 125.4 splits into 2 and 05 around the two unit words, which the recorder shows as T266 and T267.
// The call with zero still ends in a notice, but one with no text.
TEST(TriggerCountdownText, TheLineGoesOnTheCountdownSlotAndZeroEmptiesIt) {
  RecordingPresentation shown;
  ShowTriggerCountdownLine(125.4f);
  ShowTriggerCountdownLine(0.0f);
  EXPECT_EQ(shown.m_Calls, (std::vector<std::string>{"notice 2 2000 0 2 T266 05 T267", "clear 2",
                                                     "notice 2 2000 0 "}));
}

// With slot 1 local, code 3 is local only through the hook, which maps it to 1. Code 0xFE is the
// 254 that trigger lines write. 0xFD is the one high code in the table that is not local.
TEST_F(TriggerViewActionsTest, OnlyTheAddressedPlayerOrEveryPlayerCountsAsLocal) {
  g_ucLocalPlayerSlot = 1;
  // Slot 3 plays as player 1.
  g_TriggerPlayerHooks.pfnImpersonated = [](int player) -> BYTE { return player == 3 ? 1 : static_cast<BYTE>(player); };
  struct Case {
    int code;
    bool local;
  };
  for (const Case& c : {Case{1, true}, Case{0, false}, Case{2, false}, Case{3, true}, Case{0xFF, true},
                        Case{0xFE, true}, Case{0xFB, true}, Case{0xFD, false}}) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(IsTriggerPlayerLocal(static_cast<BYTE>(c.code)), c.local);
  }
}

// The first run happens while slot 0 is local and must log nothing. Then a move with a time sets
// the lock first: Breakable 0 locks and Breakable 1 unlocks. A move with time 0 leaves the lock
// alone.
TEST_F(TriggerViewActionsTest, ACameraMovesOnlyOnTheAddressedMachine) {
  Run("MOVECAMERA for Player 1 To 'Gate' Time: 2000 ms Breakable: 0");
  EXPECT_TRUE(g_View.empty());
  g_ucLocalPlayerSlot = 1;
  Run("MOVECAMERA for Player 1 To 'Gate' Time: 2000 ms Breakable: 0");
  Run("MOVECAMERA for Player 1 To 'Gate' Time: 500 ms Breakable: 1");
  Run("MOVECAMERA for Player 1 To 'Gate' Time: 0 ms Breakable: 0");
  Run("MOVECAMERA for Player 254 To 'Gate' Time: 0 ms Breakable: 0");
  EXPECT_EQ(g_View, (std::vector<std::string>{"lock 1", "move 21,21 2000", "lock 0", "move 21,21 500",
                                             "move 21,21 0", "move 21,21 0"}));
}

// 'Plain' is the name of the map itself, so the place is the whole map and two runs must log
// different positions. 'Gate' gives its fixed cell 21,21.
TEST_F(TriggerViewActionsTest, AWholeMapMoveGoesToANewPointEachRun) {
  Run("MOVECAMERATOPOSITION 'Plain' Time: 0 ms");
  Run("MOVECAMERATOPOSITION 'Plain' Time: 0 ms");
  ASSERT_EQ(g_View.size(), 2u);
  EXPECT_NE(g_View[0], g_View[1]);
  g_View.clear();
  // A time locks the camera against the player.
  Run("MOVECAMERATOPOSITION 'Gate' Time: 300 ms");
  EXPECT_EQ(g_View, (std::vector<std::string>{"lock 1", "move 21,21 300"}));
}

// Each line runs once for the local player 0 and once for player 1. The expected log has each
// result a single time, so the second round must add nothing.
TEST_F(TriggerViewActionsTest, TheOtherCameraOperationsAskTheSameQuestion) {
  const std::vector<std::string> lines = {
      "ZOOMCAMERA for Player 0 To 30 Time: 100 ms Breakable: 1",
      "SETCAMERAFOV for Player 0 Fov: 45 Time: 200 ms Breakable: 0",
      "SETCAMERAIDLE for Player 0 Idle: 1",
      "RESETCAMERA for Player 0 to Default",
      "SETCAMERA for Player 0 To \"tower\" Duration: 1500",
      "SETCAMERA for Player 0 To \"Nowhere\" Duration: 1500",
  };
  for (const std::string& line : lines) Run(line);
  // Taken by value because the line is edited: the 8 characters of "Player 0" give way to the
  // other player.
  for (std::string line : lines) {
    line.replace(line.find("Player 0"), 8, "Player 1");
    Run(line);
  }
  // These three lines name no player, so they act without the question of who is local.
  Run("CAMERALOCK 1");
  Run("CAMERALOCK 0");
  Run("DISABLEFOLLOWCAMERA");
  // "TOWER" finds the camera despite its case, and the hook gets the camera's own spelling.
  // "Nowhere" matches no camera and leaves no entry.
  EXPECT_EQ(g_View, (std::vector<std::string>{"zoom 30 100 1", "fov 45 200 0", "idle 1", "reset", "camera Tower 1500",
                                             "lock 1", "lock 0", "stopfollow"}));
}

TEST_F(TriggerViewActionsTest, SelectionsAndFollowsTakeTheFirstFifteen) {
  // The 17 soldiers fill x 18 to 23 and y 18 to 20, all inside 'Gate' with its centre at 21,21 and
  // radius 5. That is two more than the fifteen a group takes.
  for (SHORT i = 0; i < 17; ++i) ASSERT_NE(Place(TT_SOLDIER, 1, static_cast<SHORT>(18 + i % 6), static_cast<SHORT>(18 + i / 6)), nullptr);
  ASSERT_NE(Place(TT_SOLDIER, 0, 21, 21), nullptr);
  // Player 1 plays on another machine: one message there, nothing here.
  Run("SELECTUNIT for Player 1 Type: " + Soldier() + " at 'Gate'");
  Run("SELECTUNIT for Player 0 Type: " + Soldier() + " at 'Gate'");
  Run("SELECTUNIT for Player 254 Type: " + Soldier() + " at 'Gate'");
  // The line for player 254 adds nothing, neither a local selection nor a message.
  EXPECT_EQ(g_View, (std::vector<std::string>{"send 1 15", "select 1"}));
  g_View.clear();
  // Owner says whose units are followed, not whose machine shows it: player 0 is local, yet player
  // 1's soldiers are followed. Nobody stands in 'Field', so the second line must not even change
  // the lock.
  Run("CAMERAFOLLOWSENTITY Owner: 1 Type: " + Soldier() + " in 'Gate' Time: 4000 ms Breakable: 1");
  Run("CAMERAFOLLOWSENTITY Owner: 254 Type: " + Soldier() + " in 'Field' Time: 4000 ms Breakable: 1");
  ASSERT_EQ(g_View.size(), 2u);
  EXPECT_EQ(g_View[0], "lock 0");
  EXPECT_EQ(g_View[1], "follow 15 4000");
  g_View.clear();
  Run("CAMERAFOLLOWSENTITY Owner: 0 Type: " + Soldier() + " in 'Gate' Time: 0 ms Breakable: 0");
  ASSERT_EQ(g_View.size(), 1u);
  // A follow with time 0 becomes a single focus without a lock. Only the start is compared because
  // the rest is the entity's id.
  EXPECT_EQ(g_View[0].substr(0, 6), "focus ");
}

TEST_F(TriggerViewActionsTest, AFollowedUnitMustStillExist) {
  SEntity* soldier = Place(TT_SOLDIER, 1, 21, 21);
  ASSERT_NE(soldier, nullptr);
  TrigActionCameraFollowsUnit follow;
  follow.m_Unit.id = soldier->Id;
  follow.m_iTime = 3000;
  follow.Execute();
  EXPECT_EQ(g_View, (std::vector<std::string>{"lock 1", "follow 1 3000"}));
  g_View.clear();
  // Only the unique part of the id changes, so it names an entity that no longer exists. Execute
  // must then stop before it touches the lock.
  follow.m_Unit.id.uqId += 1000;
  follow.Execute();
  EXPECT_TRUE(g_View.empty());
}

TEST_F(TriggerViewActionsTest, SignalsOfADeadUnitComeFromTheUnitsOfItsOwnerAndType) {
  RecordingPresentation shown;
  for (int slot = 0; slot < 3; ++slot) g_aPlayerRecords[slot].dwFlags |= kTriggerFlagExisting;
  // Slot 2 plays as player 0, the local player.
  g_TriggerPlayerHooks.pfnImpersonated = [](int player) -> BYTE { return player == 2 ? 0 : static_cast<BYTE>(player); };
  for (SHORT x : {20, 21, 22}) ASSERT_NE(Place(TT_SOLDIER, 0, x, 21), nullptr);
  SEntity* other = Place(TT_SOLDIER, 1, 21, 22);
  ASSERT_NE(other, nullptr);
  TriggerTransmissionState& state = GetTriggerTransmissionState();
  // Each call starts from a fresh state with one signal set and returns how many presentation
  // calls the transmission made. The signal flag must be used up by then, or the same signal could
  // be shown again.
  auto signal = [&](BYTE owner, const EntityId& unit) {
    state = TriggerTransmissionState{};
    state.dwFlags = kTransmissionSignalSet;
    state.signal.unit = unit;
    state.signal.ucOwner = owner;
    state.signal.iTypeIndex = TT_SOLDIER;
    state.signal.location = At(21, 21, 10);
    state.signal.iValue = 2;
    shown.m_Calls.clear();
    PerformTriggerTransmission(false, 0, 0, "", 100, false, false);
    EXPECT_EQ(state.dwFlags, 0u);
    return shown.m_Calls.size();
  };
  // With an id that matches no entity, the signal's owner, type and place decide which units show
  // it.
  EntityId gone = other->Id;
  gone.uqId += 1000;
  // The local player's three soldiers, each once.
  EXPECT_EQ(signal(0, gone), 3u);
  // Player 1's signals are for player 1's machine.
  EXPECT_EQ(signal(1, gone), 0u);
  // Any owner: once for each slot playing for itself (slots 0 and 1; slot
  // 2 plays as 0), and this machine shows player 0's: all four soldiers.
  EXPECT_EQ(signal(254, gone), 4u);
  // A unit that lives signals from itself alone.
  EXPECT_EQ(signal(254, other->Id), 1u);
  // The transmission state is shared by the whole process, so no signal may be left in it for the
  // next test.
  state = TriggerTransmissionState{};
  for (int slot = 0; slot < 3; ++slot) g_aPlayerRecords[slot].dwFlags &= ~kTriggerFlagExisting;
}

}  // namespace
