// The loop of main phases driven through its seam: a recording double
// answers the session, the front end, the in-game interface, the device
// and the profile, and keeps every call in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/phases/MainPhases.h"
#include "game/session/GameControl.h"

namespace {

// Eight upper-case digits, padded with zeros, so 0x80048003 gives "80048003". The expected strings
// in the tests are spelled the same way, and the buffer has room for the digits and the
// terminator.
std::string Hex(DWORD code) {
  char text[16];
  std::snprintf(text, sizeof(text), "%08X", static_cast<unsigned>(code));
  return text;
}

// An override writes its call to the log, answers from a scripted field, or does both. Plain
// queries such as GetSessionFlags leave no entry, so a test cannot see when they were asked. A few
// overrides also change the scripted state, which lets one run pass through several phases.
class CRecordingCalls : public IMainPhaseCalls {
 public:
  // Arguments follow the name in parentheses without spaces, and a bool prints as 0 or 1.
  // Expectations are compared as whole strings, so any change of format here must be made in the
  // tests too.
  std::vector<std::string> log;
  // Scripted answers.
  std::deque<DWORD> startResults;  // empty: success (0)
  // Each EnterGameUi takes one entry. The fallback of 1 ends the run, so a script that is too
  // short stops instead of looping.
  std::deque<int> uiPhases;        // EnterGameUi; empty: 1
  std::deque<int> menuPhases;      // RunMainMenuLoop; empty: 1
  // The number of menu runs that still report a changed display mode. These are used up before
  // menuPhases is consulted.
  int displayModeChanges = 0;
  bool endGameMenuQuits = false;
  // The double itself touches only the restart bit. The campaign, tutorial and other bits keep
  // their scripted values even after EndGame, so a later phase still sees them.
  DWORD flags = 0;
  bool leftLastStage = false;
  bool leftLastCampaign = false;
  int campaign = 0;
  int stage = -1;
  // Indexed by stage number, and its size marks the end of the campaign: with {1, 1} the stages 0
  // and 1 exist, and stage 2 answers -1.
  std::vector<int> stageKinds;
  // Stages for which CreateCampaignGame returns an error and leaves the current stage as it was.
  std::set<int> failingStages;
  std::set<int> reachedStages;
  DWORD createGameResult = 0;
  bool chess = false;
  // The skip-statistics-screen flag, cleared as it is taken.
  bool skipStatistics = false;

  // Matches whole entries, arguments included: "ShowCursor" alone counts nothing, while
  // "ShowCursor(1)" does.
  int Count(const std::string& call) const { return static_cast<int>(std::count(log.begin(), log.end(), call)); }

  void InitLoadGameMenu() override { log.push_back("InitLoadGameMenu"); }
  void HideLoadGameMenu() override { log.push_back("HideLoadGameMenu"); }
  // Leaves no log entry; a test checks the field afterwards to learn that the flag was taken.
  bool TakeSkipStatistics() override {
    const bool skip = skipStatistics;
    skipStatistics = false;
    return skip;
  }
  bool ShowEndGameMenu() override {
    log.push_back("ShowEndGameMenu");
    return endGameMenuQuits;
  }
  void FadeScreen(bool fade, bool up, int ms) override {
    log.push_back("FadeScreen(" + std::to_string(fade) + "," + std::to_string(up) + "," + std::to_string(ms) + ")");
  }
  void ShowPleaseWait() override { log.push_back("ShowPleaseWait"); }
  void HidePleaseWait() override { log.push_back("HidePleaseWait"); }
  void ShowScreenMovie(const char* movie, int minimumMs, bool grain, bool logo) override {
    log.push_back("ShowScreenMovie(" + std::string(movie) + "," + std::to_string(minimumMs) + "," +
                  std::to_string(grain) + "," + std::to_string(logo) + ")");
  }
  void SetPendingMessageBox(const char* text, const char* caption) override {
    log.push_back("PendingBox(" + std::string(text) + "|" + caption + ")");
  }
  void SetNextMenuScreen(int screen) override { log.push_back("NextMenuScreen(" + std::to_string(screen) + ")"); }
  // With displayModeChanges at 2, the first two calls set changed and return 0, and the third
  // clears it and takes a menu phase. The changed runs leave menuPhases alone, so a scripted phase
  // is not lost to them.
  int RunMainMenuLoop(bool& changed) override {
    log.push_back("RunMainMenuLoop");
    changed = displayModeChanges > 0;
    if (changed) {
      --displayModeChanges;
      return 0;
    }
    return Next(menuPhases, 1);
  }
  void ApplyDisplayModeChange() override { log.push_back("ApplyDisplayModeChange"); }
  void FlushInput() override { log.push_back("FlushInput"); }
  void ShowCursor(bool show) override { log.push_back("ShowCursor(" + std::to_string(show) + ")"); }
  void UnloadIngameGuiTextures() override { log.push_back("UnloadIngameGuiTextures"); }
  void LoadMenuCursor() override { log.push_back("LoadMenuCursor"); }
  DWORD StartGame() override {
    log.push_back("StartGame");
    return Next(startResults, 0u);
  }
  void SetStarted() override { log.push_back("SetStarted"); }
  void LeaveGame(int kind) override { log.push_back("LeaveGame(" + std::to_string(kind) + ")"); }
  void EndGame() override {
    log.push_back("EndGame");
    // Clearing the bit here makes the order matter: a restart has to call RecreateGame after
    // EndGame, or the next start would not see the flag.
    flags &= ~GAMECONTROL_FLAG_RESTART;
  }
  void RecreateGame() override {
    log.push_back("RecreateGame");
    flags |= GAMECONTROL_FLAG_RESTART;
  }
  // Succeeds every time; a failing load is scripted through createGameResult instead.
  DWORD InitGame(bool custom, bool tutorial) override {
    log.push_back("InitGame(" + std::to_string(custom) + "," + std::to_string(tutorial) + ")");
    return 0;
  }
  DWORD CreateGame(const char* name) override {
    log.push_back("CreateGame(" + std::string(name) + ")");
    return createGameResult;
  }
  DWORD CreateCampaignGame(int c, int s) override {
    log.push_back("CreateCampaignGame(" + std::to_string(c) + "," + std::to_string(s) + ")");
    // The attempt is already logged at this point, so failed stages show up too. The current stage
    // stays unchanged, so a caller that skips ahead must count on from the stage it tried, not ask
    // GetCurrentStage again.
    if (failingStages.count(s) != 0) return 0x80048123u;
    stage = s;
    return 0;
  }
  DWORD GetSessionFlags() override { return flags; }
  bool LeftLastStage() override { return leftLastStage; }
  bool LeftLastCampaign() override { return leftLastCampaign; }
  int GetCampaign() override { return campaign; }
  int GetCurrentStage() override { return stage; }
  // Answers -1 both before the first stage and past the last one, so the initial stage of -1 is
  // harmless to ask about.
  int GetStageKind(int s) override {
    return s >= 0 && s < static_cast<int>(stageKinds.size()) ? stageKinds[static_cast<size_t>(s)] : -1;
  }
  std::string GetStageMovie(int s) override { return "Movie" + std::to_string(s); }
  bool IsChessScenario() override { return chess; }
  int EnterGameUi() override {
    log.push_back("EnterGameUi");
    return Next(uiPhases, 1);
  }
  void DeleteGameUi() override { log.push_back("DeleteGameUi"); }
  void RecordStage(int c, int s) override {
    log.push_back("RecordStage(" + std::to_string(c) + "," + std::to_string(s) + ")");
  }
  // The campaign number is ignored, so reachedStages holds for whichever campaign is asked about.
  bool ProfileReachedStage(int, int s) override { return reachedStages.count(s) != 0; }
  void TempUnloadAllObjects() override { log.push_back("TempUnloadAllObjects"); }
  void DeleteGameObjects() override { log.push_back("DeleteGameObjects"); }
  void LoadAllObjects() override { log.push_back("LoadAllObjects"); }
  void UnloadGameTextures() override { log.push_back("UnloadGameTextures"); }
  void SetSoundLoading(bool loading) override { log.push_back("SoundLoading(" + std::to_string(loading) + ")"); }
  std::string GetLoadGameRequestName() override {
    log.push_back("GetLoadGameRequestName");
    return "Saved.sav";
  }
  // Puts the code into the text, so a pending box in the log shows which error it was made from.
  std::string ErrorText(DWORD code) override { return "text of " + Hex(code); }
  void Log(const char* line) override { log.push_back(std::string("Log: ") + line); }

 private:
  // T is deduced from both arguments, so the fallback must have exactly the element type of the
  // queue or the call does not compile.
  template <class T>
  static T Next(std::deque<T>& queue, T otherwise) {
    if (queue.empty()) return otherwise;
    // Copied before the pop, because front() returns a reference that pop_front() would leave
    // dangling.
    const T value = queue.front();
    queue.pop_front();
    return value;
  }
};

// Whether the calls appear in the log in this order (others may lie between).
::testing::AssertionResult InOrder(const std::vector<std::string>& log, const std::vector<std::string>& calls) {
  // The position moves only forward, so one pass over the log is enough. An empty list of calls
  // succeeds.
  size_t at = 0;
  for (const std::string& call : calls) {
    while (at < log.size() && log[at] != call) ++at;
    if (at == log.size()) {
      // The whole log goes into the failure message, since the missing call alone would not show
      // which path the loop took.
      std::string all;
      for (const std::string& line : log) all += "\n  " + line;
      return ::testing::AssertionFailure() << "missing or out of order: " << call << "\nlog:" << all;
    }
    // Steps past the match, so a call listed twice needs two entries. Looking for A, A in the log
    // A, B, A leaves the position at 1 and then at 3; in the log A, B the second A fails.
    ++at;
  }
  return ::testing::AssertionSuccess();
}

// The log up to (not including) the first occurrence of the call; the
// whole log without it.
std::vector<std::string> Before(const std::vector<std::string>& log, const std::string& call) {
  return std::vector<std::string>(log.begin(), std::find(log.begin(), log.end(), call));
}

// One run of the loop: the phase it begins with, the scripted answers, the calls that must come in
// order and those that must not come.
struct SRow {
  const char* name;
  // May be null when the defaults of the double will do; the loop over the rows tests it before
  // calling.
  std::function<void(CRecordingCalls&)> setup;
  int first;
  std::vector<std::string> inOrder;
  // Empty means the whole log is searched. The whole log is also searched if the named call never
  // came.
  std::string until;  // the absent calls are looked for before this call
  // Compared as whole entries, so "FadeScreen(1,0,-1)" rules out that fade only and not the one
  // with other arguments.
  std::vector<std::string> absent;
};

// The number that opens most row names is the phase passed in, and the rest tells the outcome. The
// exit code is not checked here; another test covers it.
TEST(MainPhases, TransitionsCarryOutEachPhaseCode) {
  // The error of the start is the text of the box, and the second code supplies its caption.
  const std::string failed = "PendingBox(text of 80048003|text of 8004A80C)";
  const std::vector<SRow> rows = {
      {"2, the start fails: 4 with the pending box",
       [](CRecordingCalls& c) { c.startResults = {GAMECONTROL_E_NOTAVAILABLE}; },
       2,
       {"InitLoadGameMenu", "TempUnloadAllObjects", "SoundLoading(1)", "StartGame", "DeleteGameObjects",
        "UnloadGameTextures", "LoadAllObjects", "SoundLoading(0)", "FadeScreen(1,1,-1)", "HidePleaseWait", failed,
        "NextMenuScreen(0)", "FlushInput",
        "ShowCursor(1)", "RunMainMenuLoop"},
       "",
       {"HideLoadGameMenu", "SetStarted", "EnterGameUi", "EndGame", "ShowPleaseWait"}},
      {"2, the game ran: the interface's code",
       [](CRecordingCalls& c) { c.uiPhases = {4}; },
       2,
       {"StartGame", "HideLoadGameMenu", "SoundLoading(0)", "SetStarted", "EnterGameUi", "LeaveGame(0)",
        "DeleteGameUi", "ShowEndGameMenu", "ShowPleaseWait", "EndGame", "DeleteGameObjects", "LoadAllObjects",
        "UnloadIngameGuiTextures", "UnloadGameTextures", "LoadMenuCursor", "FadeScreen(1,1,-1)", "HidePleaseWait",
        "RunMainMenuLoop"},
       "",
       {"FadeScreen(1,0,-1)"}},
      {"2, the end-game screen answers true: 1",
       [](CRecordingCalls& c) {
         // The interface asks for 4, but the end-game screen overrules it. The run then ends
         // without EndGame or the menu, though the objects are still deleted and the screen still
         // fades up.
         c.uiPhases = {4};
         c.endGameMenuQuits = true;
       },
       2,
       {"EnterGameUi", "ShowEndGameMenu", "ShowPleaseWait", "DeleteGameObjects", "FadeScreen(1,1,-1)"},
       "",
       {"EndGame", "RunMainMenuLoop"}},
      {"2 after an interlude stage fades down first",
       [](CRecordingCalls& c) {
         // Code 1 ends the run after this game, which keeps the menu out of the log. The fade down
         // comes from the flag: the row for an ordinary game lists the same fade as absent.
         c.uiPhases = {1};
         c.flags = GAMECONTROL_FLAG_INTERLUDE;
       },
       2,
       {"DeleteGameUi", "FadeScreen(1,0,-1)", "ShowPleaseWait"},
       "",
       {"EndGame", "ShowEndGameMenu"}},
      {"3 becomes 2 without the fade-up or the loss of group 1",
       [](CRecordingCalls& c) { c.uiPhases = {3, 1}; },
       2,
       {"EnterGameUi", "LeaveGame(0)", "ShowPleaseWait", "EndGame", "UnloadIngameGuiTextures", "LoadMenuCursor",
        "RecreateGame", "InitLoadGameMenu", "StartGame", "EnterGameUi"},
       "RecreateGame",
       {"ShowEndGameMenu", "DeleteGameObjects", "LoadAllObjects", "UnloadGameTextures", "FadeScreen(1,1,-1)",
        "HidePleaseWait", "RunMainMenuLoop"}},
      {"7 from the interface loads in the same pass",
       [](CRecordingCalls& c) {
         // The 7 ends the first game and the 1 ends the loaded one. The absent calls are looked
         // for only before InitGame, because the end of the second game may make some of them
         // legitimately.
         c.uiPhases = {7, 1};
         c.flags = GAMECONTROL_FLAG_CUSTOM;
       },
       2,
       {"EnterGameUi", "EndGame", "DeleteGameObjects", "InitGame(1,0)", "GetLoadGameRequestName",
        "CreateGame(Saved.sav)", "InitLoadGameMenu", "StartGame"},
       "InitGame(1,0)",
       {"ShowEndGameMenu", "FadeScreen(1,1,-1)", "HidePleaseWait", "RunMainMenuLoop"}},
      {"7 from the interface, the load fails: 4",
       [](CRecordingCalls& c) {
         // No second interface phase is needed: CreateGame fails, so the loaded game never starts
         // and the run goes to the menu.
         c.uiPhases = {7};
         c.createGameResult = 0x80048806u;
       },
       2,
       {"ShowPleaseWait", "EndGame", "CreateGame(Saved.sav)", "FadeScreen(1,1,-1)", "HidePleaseWait",
        "PendingBox(text of 80048806|text of 8004A809)", "RunMainMenuLoop"},
       "",
       {}},
      {"7 from the menu leads back to the menu",
       nullptr,
       7,
       {"GetLoadGameRequestName", "NextMenuScreen(0)", "RunMainMenuLoop"},
       "",
       {"InitGame(0,0)", "CreateGame(Saved.sav)", "StartGame"}},
      {"5 after the last stage: 4 on the campaign screen",
       [](CRecordingCalls& c) {
         // A fifth kind is scripted so that stage 4 does exist. Only leftLastStage can then keep
         // it from being created, which shows that the flag wins over a further stage.
         c.flags = GAMECONTROL_FLAG_CAMPAIGN;
         c.stage = 3;
         c.stageKinds = {1, 1, 1, 1, 1};
         c.leftLastStage = true;
       },
       5,
       {"NextMenuScreen(2)", "ShowCursor(1)", "RunMainMenuLoop"},
       "",
       {"CreateCampaignGame(0,4)"}},
      {"5 without a further stage: 4",
       [](CRecordingCalls& c) {
         // Stage 1 is the last of two kinds, so stage 2 answers -1 and the menu opens on its
         // ordinary screen, as leftLastStage is not set.
         c.flags = GAMECONTROL_FLAG_CAMPAIGN;
         c.stage = 1;
         c.stageKinds = {1, 1};
       },
       5,
       {"NextMenuScreen(0)", "RunMainMenuLoop"},
       "",
       {"CreateCampaignGame(0,2)"}},
      {"5 creates the next stage: 2",
       [](CRecordingCalls& c) {
         c.flags = GAMECONTROL_FLAG_CAMPAIGN;
         c.stage = 0;
         c.stageKinds = {1, 1};
       },
       5,
       {"CreateCampaignGame(0,1)", "StartGame"},
       "",
       {"RunMainMenuLoop"}},
      {"5 records and skips a stage that cannot be created",
       [](CRecordingCalls& c) {
         // From stage 0 the loop tries 1, which fails and is recorded, then tries 2, which
         // succeeds and is started.
         c.flags = GAMECONTROL_FLAG_CAMPAIGN;
         c.stage = 0;
         c.stageKinds = {1, 1, 1};
         c.failingStages = {1};
       },
       5,
       {"CreateCampaignGame(0,1)", "RecordStage(0,1)", "CreateCampaignGame(0,2)", "StartGame"},
       "",
       {"RunMainMenuLoop"}},
      {"5 to a cinematic: 6, the movie next pass, then 4",
       [](CRecordingCalls& c) {
         // Creating stage 1 succeeds and makes it the current stage, so the next pass plays
         // Movie1. No stage 2 exists, so the campaign then ends in the menu without a StartGame.
         c.flags = GAMECONTROL_FLAG_CAMPAIGN;
         c.stage = 0;
         c.stageKinds = {1, GAMECONTROL_STAGE_CINEMATIC};
       },
       5,
       {"CreateCampaignGame(0,1)", "ShowScreenMovie(Movie1,0,1,0)", "RecordStage(0,1)", "LeaveGame(1)", "EndGame",
        "RunMainMenuLoop"},
       "",
       {"StartGame"}},
      {"6 continues the campaign with 5",
       [](CRecordingCalls& c) {
         // Begins with the cinematic already current. EndGame in the double leaves stage at 1,
         // which is how the following phase 5 arrives at stage 2.
         c.flags = GAMECONTROL_FLAG_CAMPAIGN;
         c.stage = 1;
         c.stageKinds = {1, GAMECONTROL_STAGE_CINEMATIC, 1};
       },
       6,
       {"ShowScreenMovie(Movie1,0,1,0)", "RecordStage(0,1)", "LeaveGame(1)", "EndGame", "CreateCampaignGame(0,2)",
        "StartGame"},
       "",
       {"RunMainMenuLoop"}},
      {"6 when the profile reached the next stage: 4",
       [](CRecordingCalls& c) {
         // The same campaign as in the row above; only the reached stage 2 differs, and it alone
         // turns the way from stage 2 to the menu.
         c.flags = GAMECONTROL_FLAG_CAMPAIGN;
         c.stage = 1;
         c.stageKinds = {1, GAMECONTROL_STAGE_CINEMATIC, 1};
         c.reachedStages = {2};
       },
       6,
       {"ShowScreenMovie(Movie1,0,1,0)", "EndGame", "RunMainMenuLoop"},
       "",
       {"CreateCampaignGame(0,2)"}},
      {"6 whose stage cannot be created in the second half: recorded, then 5",
       [](CRecordingCalls& c) {
         // Stage 1 is a cinematic that cannot be created, so it is recorded without its movie and
         // the search goes on to stage 2.
         c.flags = GAMECONTROL_FLAG_CAMPAIGN;
         c.stage = 0;
         c.stageKinds = {1, GAMECONTROL_STAGE_CINEMATIC, 1};
         c.failingStages = {1};
       },
       5,
       {"CreateCampaignGame(0,1)", "RecordStage(0,1)", "CreateCampaignGame(0,2)", "StartGame"},
       "",
       {"ShowScreenMovie(Movie1,0,1,0)"}},
      {"4 runs the menu until it has no display-mode change",
       [](CRecordingCalls& c) { c.displayModeChanges = 2; },
       4,
       {"RunMainMenuLoop", "ApplyDisplayModeChange", "RunMainMenuLoop", "ApplyDisplayModeChange",
        "RunMainMenuLoop"},
       "",
       {}},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh double for each row, so neither the log nor used-up answers carry over.
    CRecordingCalls calls;
    if (row.setup) row.setup(calls);
    DWORD exitCode = MAINPHASE_EXIT_NONE;
    RunMainPhases(calls, row.first, exitCode);
    EXPECT_TRUE(InOrder(calls.log, row.inOrder));
    // Some calls are wrong only before a certain point. In the restart row the objects must not be
    // deleted before RecreateGame, but may be once the second game ends.
    const std::vector<std::string> part = row.until.empty() ? calls.log : Before(calls.log, row.until);
    for (const std::string& absent : row.absent) {
      EXPECT_EQ(std::count(part.begin(), part.end(), absent), 0) << absent;
    }
  }
}

TEST(MainPhases, ARestartKeepsTheObjectsLoadedForTheNextStart) {
  CRecordingCalls calls;
  // The first game asks for a restart and the second ends the run, which gives the two starts
  // counted below.
  calls.uiPhases = {3, 1};
  DWORD exitCode = MAINPHASE_EXIT_NONE;
  RunMainPhases(calls, kPhaseStartGame, exitCode);
  EXPECT_EQ(calls.Count("StartGame"), 2);
  // Only the first start unloads the device's objects.
  EXPECT_EQ(calls.Count("TempUnloadAllObjects"), 1);
}

// Each case leaves the interface with 4, the code after which a skirmish does show the screen, so
// a count of 0 comes from the flag, chess or skip setting alone.
TEST(MainPhases, TutorialsChessAndASkippingResultNeverShowTheEndGameScreen) {
  struct SCase {
    const char* name;
    DWORD flags;
    bool chess;
    bool skip;
    int shown;
  };
  const SCase cases[] = {
      {"a skirmish", 0, false, false, 1},
      {"a tutorial", GAMECONTROL_FLAG_TUTORIAL, false, false, 0},
      {"a chess scenario", 0, true, false, 0},
      {"a result that skips the screen", 0, false, true, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CRecordingCalls calls;
    calls.flags = c.flags;
    calls.chess = c.chess;
    calls.skipStatistics = c.skip;
    calls.uiPhases = {4};
    DWORD exitCode = MAINPHASE_EXIT_NONE;
    RunMainPhases(calls, kPhaseStartGame, exitCode);
    EXPECT_EQ(calls.Count("ShowEndGameMenu"), c.shown);
    // The flag is taken whether or not the screen shows.
    EXPECT_FALSE(calls.skipStatistics);
  }
  // Nor do the codes 1, 3 and 7 of the interface.
  for (const int code : {1, 3, 7}) {
    SCOPED_TRACE(code);
    CRecordingCalls calls;
    // The trailing 1 ends the restarted game after code 3. Code 1 never reaches it, and code 7
    // does not either, because the load is made to fail.
    calls.uiPhases = {code, 1};
    calls.createGameResult = 0x80048806u;
    DWORD exitCode = MAINPHASE_EXIT_NONE;
    RunMainPhases(calls, kPhaseStartGame, exitCode);
    EXPECT_EQ(calls.Count("ShowEndGameMenu"), 0);
  }
}

// The campaign has one stage and begins at stage 0, so no case has a next stage to create and all
// three go to the menu. Only the screen and the cursor differ.
TEST(MainPhases, TheMenuOpensOnCreditsAfterTheLastCampaignWithoutTheCursor) {
  struct SCase {
    const char* name;
    bool lastStage;
    bool lastCampaign;
    std::string screen;
    // The expected number of ShowCursor(1) calls: 0 when the menu opens on screen 1, otherwise 1.
    int cursor;
  };
  const SCase cases[] = {
      {"the last stage of the last campaign", true, true, "NextMenuScreen(1)", 0},
      {"the last stage of another campaign", true, false, "NextMenuScreen(2)", 1},
      {"a stage before the last", false, false, "NextMenuScreen(0)", 1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CRecordingCalls calls;
    calls.flags = GAMECONTROL_FLAG_CAMPAIGN;
    calls.stage = 0;
    calls.stageKinds = {1};
    calls.leftLastStage = c.lastStage;
    calls.leftLastCampaign = c.lastCampaign;
    DWORD exitCode = MAINPHASE_EXIT_NONE;
    RunMainPhases(calls, kPhaseContinueCampaign, exitCode);
    EXPECT_TRUE(InOrder(calls.log, {c.screen, "FlushInput", "RunMainMenuLoop"}));
    EXPECT_EQ(calls.Count("ShowCursor(1)"), c.cursor);
  }
}

// The last case runs as follows: start 0 succeeds, the interface answers 4, the menu answers 2,
// the second start fails with 0x80048806, and the menu answers 1. The later failure replaces the
// earlier success.
TEST(MainPhases, TheExitCodeKeepsTheLastStartsResult) {
  struct SCase {
    const char* name;
    std::deque<DWORD> starts;
    std::deque<int> menu;
    DWORD exitCode;
  };
  const SCase cases[] = {
      {"no start", {}, {1}, MAINPHASE_EXIT_NONE},
      {"a start that failed", {0x80048003u}, {1}, 0x80048003u},
      {"a failed start, then one that ran", {0x80048003u, 0x48000u}, {2, 1}, 0x48000u},
      {"a start that ran, then one that failed", {0u, 0x80048806u}, {2, 1}, 0x80048806u},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CRecordingCalls calls;
    calls.startResults = c.starts;
    calls.menuPhases = c.menu;
    // Two entries of 4 lead each game that runs back to the menu. The fallback of 1 would end the
    // run before the menu could ask for a second start.
    calls.uiPhases = {4, 4};
    DWORD exitCode = MAINPHASE_EXIT_NONE;
    // The case without results begins in the menu, so StartGame is not called and the initial exit
    // code must come back untouched.
    RunMainPhases(calls, c.starts.empty() ? kPhaseReturnToMainMenu : kPhaseStartGame, exitCode);
    EXPECT_EQ(exitCode, c.exitCode);
  }
}

TEST(MainPhases, APhaseOutsideOneToSevenReturnsToTheMenuOnceAndLogsIt) {
  // 0 and 8 lie directly beside the valid range, while -1 and 1000 cover a negative and a distant
  // value.
  for (const int code : {-1, 0, 8, 1000}) {
    SCOPED_TRACE(code);
    // From the in-game interface ...
    CRecordingCalls fromGame;
    // Only the game's answer is scripted. The menu falls back to 1, so its single run ends the
    // loop.
    fromGame.uiPhases = {code};
    DWORD exitCode = MAINPHASE_EXIT_NONE;
    RunMainPhases(fromGame, kPhaseStartGame, exitCode);
    EXPECT_EQ(fromGame.Count("RunMainMenuLoop"), 1);
    EXPECT_EQ(fromGame.Count("Log: MAIN: (WARNING) unknown main phase " + std::to_string(code) +
                             ": back to the main menu"),
              1);
    // ... and from the menu itself, which is then asked again.
    CRecordingCalls fromMenu;
    // The first menu run returns the unknown code and the second returns 1, hence two runs.
    // Without the 1 the fallback would give the same end.
    fromMenu.menuPhases = {code, 1};
    RunMainPhases(fromMenu, kPhaseReturnToMainMenu, exitCode);
    EXPECT_EQ(fromMenu.Count("RunMainMenuLoop"), 2);
    // An unknown code must not be taken for a request to start a game.
    EXPECT_EQ(fromMenu.Count("StartGame"), 0);
  }
}

}  // namespace
