/*
 * Drives the AI's console entries through their registered handlers and checks what they change in
 * the script table, the land display and the base plan. The fixture swaps the global console for a
 * fresh one and registers the entries there; Run then splits a line into words and calls the
 * handler directly. The handlers read process-wide state: the player records, the frame source,
 * the selection hook and the many-machines check. Tests set these before a run, and what they
 * install must be undone afterwards so that nothing leaks into the next test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/AIConsole.h"
#include "ai/AIPlayerHolder.h"
#include "files/Console.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

// The frame number the commands see; it keeps its value from one test to the next.
LONG g_lConsoleTestFrame = 0;
LONG ConsoleTestFrame() { return g_lConsoleTestFrame; }

// A console of the test's own, with the AI's entries registered.
class AIConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The earlier console is kept aside, not shut down, and put back by TearDown.
    m_pSaved = g_pConsole;
    g_pConsole = nullptr;
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    g_AIConsole.ResetScripts();
    g_AIConsole.Ini();
    AISetServerFrameSource(&ConsoleTestFrame);
  }
  void TearDown() override {
    AISetServerFrameSource(nullptr);
    AISetSelectedEntityHook(nullptr);
    g_AIConsole.ResetScripts();
    delete g_aPlayerRecords[12].pAIHolder;
    g_aPlayerRecords[12].pAIHolder = nullptr;
    // The test's console must be shut down before the pointer is restored, or the call would hit
    // the saved one.
    g_pConsole->Shutdown();
    g_pConsole = m_pSaved;
  }
  // Runs the command's handler with the line's words (developer-only
  // commands are closed to typed lines outside developer mode).
  static DWORD Run(const char* line) {
    std::vector<std::string> words;
    std::string word;
    for (const char* p = line;; ++p) {
      // The terminating zero counts as a separator too, so the last word is stored before the loop
      // ends; runs of spaces give no empty words.
      if (*p == ' ' || *p == 0) {
        if (!word.empty()) words.push_back(word);
        word.clear();
        if (*p == 0) break;
      } else {
        word += *p;
      }
    }
    // Filled once the word list is complete: these pointers lead into its strings, and a growing
    // vector could move them.
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    void* user = nullptr;
    PFNCONSOLECOMMAND handler = g_pConsole->GetCommandHandler(g_pConsole->FindCommand(argv[0]), &user);
    EXPECT_NE(handler, nullptr) << line;
    // A command without a handler gives 1, which differs from the 0 that the commands answer.
    return handler != nullptr ? handler(static_cast<int>(argv.size()), argv.data(), user) : 1u;
  }
  CConsole* m_pSaved = nullptr;
};

}  // namespace

TEST_F(AIConsoleTest, NineEntriesInOrderWithTheirFlags) {
  struct Entry {
    const char* name;
    bool command;
    DWORD flags;
  };
  const std::vector<Entry> entries = {
      {"ai_ShowLandUnderCursor", true, 0x80},     {"ai_ClearLandShow", true, 0x80},
      {"ai_TempBasePlan", true, 0x80},            {"ai_SetPlayerScript", true, 0},
      {"ai_ListScripts", true, 0},                {"ai_ShowSelectedPlayerBrain", false, 0x80},
      {"ai_ShowSelectedArmyInfo", false, 0x80},   {"ai_ShowSelectedBaseInfo", false, 0x80},
      {"ai_ShowSelectedBaseInfo2", false, 0x80},
  };
  int previous = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const int index = e.command ? g_pConsole->FindCommand(e.name) : g_pConsole->FindVariable(e.name);
    ASSERT_GT(index, 0) << e.name;
    EXPECT_GT(index, previous) << e.name << " comes after the entry before it";
    previous = index;
    if (e.command) {
      EXPECT_EQ(g_pConsole->GetCommandFlags(index) & 0xFF, e.flags) << e.name;
    } else {
      EXPECT_EQ(g_pConsole->GetVariableFlags(index) & 0xFF, e.flags) << e.name;
      EXPECT_STREQ(g_pConsole->GetVariableDefault(index), "0") << e.name;
      // The five commands come first, so entry 5 matches variable 0 and entry 8 matches variable
      // 3.
      EXPECT_EQ(g_AIConsole.m_aiVariables[i - 5], index) << e.name;
    }
  }
}

// Values are clamped to 0..5 (9 becomes 5, -2 becomes 0), while a bad player, a missing value or
// trailing letters as in "3x" leave the table alone. A case with player -1 expects no slot to
// change.
TEST_F(AIConsoleTest, SetPlayerScriptClampsAndIgnoresWhatItCannotUse) {
  struct Case {
    const char* line;
    int player;
    int expected;
  };
  const std::vector<Case> cases = {
      {"ai_SetPlayerScript 3 9", 3, 5},    {"ai_SetPlayerScript 3 -2", 3, 0},  {"ai_SetPlayerScript 3 4", 3, 4},
      {"ai_SetPlayerScript 3 5", 3, 5},    {"ai_SetPlayerScript 3 6", 3, 5},   {"ai_SetPlayerScript 0 2", 0, 2},
      {"ai_SetPlayerScript 27 1", 27, 1},  {"ai_SetPlayerScript 4", 4, -1},    {"ai_SetPlayerScript 28 3", -1, -1},
      {"ai_SetPlayerScript -1 3", -1, -1}, {"ai_SetPlayerScript x 3", -1, -1}, {"ai_SetPlayerScript 2 3x", -1, -1},
  };
  for (const Case& c : cases) {
    g_AIConsole.ResetScripts();
    // -1 lies outside the clamped range, so even a written 0 shows up as a change.
    for (int i = 0; i < kAIScriptTableSize; ++i) g_AIConsole.m_aiScripts[i] = -1;
    Run(c.line);
    for (int i = 0; i < kAIScriptTableSize; ++i) {
      EXPECT_EQ(g_AIConsole.GetScript(i), i == c.player ? c.expected : -1) << c.line << " player " << i;
    }
  }
}

TEST_F(AIConsoleTest, SetPlayerScriptChangesNothingInAGameOfSeveralMachines) {
  // Static, so that the lambda can read it without a capture.
  static bool s_bMany = true;
  AISetManyMachinesCheck([] { return s_bMany; });
  g_AIConsole.ResetScripts();
  Run("ai_SetPlayerScript 2 4");
  EXPECT_EQ(g_AIConsole.GetScript(2), 0);
  s_bMany = false;
  Run("ai_SetPlayerScript 2 4");
  EXPECT_EQ(g_AIConsole.GetScript(2), 4);
  AISetManyMachinesCheck(nullptr);
  Run("ai_SetPlayerScript 2 9");
  EXPECT_EQ(g_AIConsole.GetScript(2), 5);
  g_AIConsole.ResetScripts();
}

TEST_F(AIConsoleTest, LandCommandsActFromFrameSixOnPlayerTwelve) {
  for (const char* command : {"ai_ShowLandUnderCursor", "ai_ClearLandShow"}) {
    delete g_aPlayerRecords[12].pAIHolder;
    // A new holder starts with its land display on, and the command turns it off, so the second
    // command needs a fresh one.
    g_aPlayerRecords[12].pAIHolder = new CAIPlayerHolder(12, nullptr);
    // Player 11 is the control: its display must stay on. TearDown frees just record 12, so this
    // holder is deleted in the loop.
    g_aPlayerRecords[11].pAIHolder = new CAIPlayerHolder(11, nullptr);
    for (LONG frame : {0, 1, 5}) {
      g_lConsoleTestFrame = frame;
      Run(command);
      EXPECT_TRUE(g_aPlayerRecords[12].pAIHolder->IsLandDisplayOn()) << command << " in frame " << frame;
    }
    g_lConsoleTestFrame = 6;
    Run(command);
    EXPECT_FALSE(g_aPlayerRecords[12].pAIHolder->IsLandDisplayOn()) << command;
    EXPECT_TRUE(g_aPlayerRecords[11].pAIHolder->IsLandDisplayOn()) << command;
    delete g_aPlayerRecords[11].pAIHolder;
    g_aPlayerRecords[11].pAIHolder = nullptr;
  }
  // Without a computer player in record 12 nothing happens.
  delete g_aPlayerRecords[12].pAIHolder;
  g_aPlayerRecords[12].pAIHolder = nullptr;
  // The frame is still 6 here, so the command gets past the frame limit and really meets the empty
  // record.
  Run("ai_ShowLandUnderCursor");
}

TEST_F(AIConsoleTest, TempBasePlanNeedsALiveSelectedEntity) {
  // The plan is global, so it is cleared first; otherwise a plan set earlier would fail the
  // checks.
  g_AITempBasePlan = {};
  Run("ai_TempBasePlan");  // no hook: nothing selected
  EXPECT_FALSE(g_AITempBasePlan.bSet);
  AISetSelectedEntityHook([](EntityId*) { return false; });
  Run("ai_TempBasePlan");
  EXPECT_FALSE(g_AITempBasePlan.bSet);
  // A selected entity that is not in its slot any more.
  AISetSelectedEntityHook([](EntityId* entity) {
    entity->wId = 77;
    entity->uqId = 12345;
    return true;
  });
  // The hook reports a selection this time, but slot 77 holds no entity with that unique number,
  // so the plan stays unset.
  Run("ai_TempBasePlan");
  EXPECT_FALSE(g_AITempBasePlan.bSet);
}

// The answer is 0 even when a command finds nothing to act on, as here with no selection and no
// player in record 12.
TEST_F(AIConsoleTest, EveryCommandAnswersZero) {
  for (const char* line : {"ai_ListScripts", "ai_ListScripts 1 2", "ai_SetPlayerScript 1 1", "ai_TempBasePlan",
                           "ai_ShowLandUnderCursor", "ai_ClearLandShow"}) {
    EXPECT_EQ(Run(line), 0u) << line;
  }
}
