// The game session: flags of each operation, the error codes of a game
// that cannot be created, the paths, the start-parameters block, network
// save requests, the chess scenarios and the start of the sample skirmish.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/tests/SimulationTestSupport.h"
#include "chess/ChessComponent.h"
#include "core/containers/TextUtilities.h"
#include "core/errors/FatalError.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/system/Countries.h"
#include "files/Console.h"
#include "core/system/Measure.h"
#include "files/tests/PropertyArchiveBytes.h"
#include "game/gamefiles/GameControlEntry.h"
#include "game/gamefiles/GameFilePackage.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/GameControl.h"
#include "net/NetGamePeer.h"
#include "net/NetSystem.h"
#include "game/players/PlayerObserver.h"
#include "game/session/GameControlCalls.h"
#include "game/session/GameControlPreload.h"
#include "gamedata/preload/GamePreload.h"
#include "gamedata/preload/tests/FakePreloadServices.h"
#include "sound/events/SoundEventHandler.h"
#include "game/settings/GameModeParams.h"
#include "game/settings/GameSessionLink.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/ServerRules.h"
#include "world/entities/EntityTypeChecks.h"
#include "world/entities/EntityTypes.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gameserver/server/SyncRand.h"
#include "platform/win32/Win32Geo.h"
#include "world/scenario/Scenario.h"

namespace {

constexpr const char kSkirmish[] = "Scenarios\\Skirmish.scn";

// Each test of this file runs with the state that TearDown puts back: the session settings in the
// link, the step tracer and step failure, the player view, the players and their records. All of
// it lives outside the session object, so destroying a session does not reset it.
class GameControlTest : public ::testing::Test {
 protected:
  // The tracer and the step failure are static settings of CGameControl. A test that leaves one
  // set, as the step failure test does, relies on this method, since the next session to reach
  // that step would otherwise still throw.
  void TearDown() override {
    XxxGameSessionLink().SetSessionSettings(nullptr);
    CGameControl::SetStepTracer(nullptr);
    CGameControl::SetStepFailure(nullptr, 0);
    g_PlayerSession = SPlayerSessionView{};
    CPlayer::InitGame();
    ResetPlayerRecords();
  }
};

// ---------------------------------------------------------------- flags

TEST_F(GameControlTest, EachOperationSetsKeepsAndClearsItsFlags) {
  // A row gives the flags put in before the call and the exact flags expected after it. The whole
  // value is compared, so a row also fails when the operation touches a bit it should keep.
  struct SCase {
    const char* name;
    DWORD before;
    std::function<void(CGameControl&)> run;
    DWORD after;
  };
  // Starting from all bits set shows what an operation clears. Starting from few bits, as other
  // rows do, shows what it adds.
  const DWORD all = 0xFFFFFFFFu;
  // InitGame takes bit 0x1 from its first argument and 0x2 from its second. SetPaused keeps two
  // independent bits, 0x400 for a true second argument and 0x800 for false, so releasing one from
  // 0xC00 leaves the other. SetStarted trades 0x40 for 0x200 and keeps 0x80. The EndGame row
  // begins without 0x40 and 0x200 and ends at 0xFFF00003, because everything in 0x000FFFFC is
  // dropped and both InitGame bits stay.
  const SCase cases[] = {
      {"InitGame(true, false)", all, [](CGameControl& s) { s.InitGame(true, false); },
       all & ~(0x4u | 0x8u | 0x10u | 0x4000u | 0x40000u) & ~0x2u},
      {"InitGame(false, true)", 0, [](CGameControl& s) { s.InitGame(false, true); }, 0x2u},
      {"failed CreateGame", 0x4u | 0x80u, [](CGameControl& s) { s.CreateGame("", nullptr, 0, -1, nullptr); }, 0x80u},
      {"RecreateGame", 0x10u | 0x1u, [](CGameControl& s) { s.RecreateGame(); }, 0x1u | 0x4u | 0x8u},
      {"SetStarted", 0x40u | 0x80u, [](CGameControl& s) { s.SetStarted(); }, 0x80u | 0x200u},
      {"SetPaused(true, true)", 0x200u, [](CGameControl& s) { s.SetPaused(true, true); }, 0x200u | 0x400u},
      {"SetPaused(true, false)", 0x200u, [](CGameControl& s) { s.SetPaused(true, false); }, 0x200u | 0x800u},
      {"SetPaused(false, true)", 0xC00u, [](CGameControl& s) { s.SetPaused(false, true); }, 0x800u},
      {"SetPaused(false, false)", 0xC00u, [](CGameControl& s) { s.SetPaused(false, false); }, 0x400u},
      {"LeaveGame", 0x4u, [](CGameControl& s) { s.LeaveGame(false); }, 0x4u | 0x10000u},
      {"EndGame", all & ~(0x40u | 0x200u), [](CGameControl& s) { s.EndGame(); }, (all & ~0x000FFFFCu) & ~0x40u},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CGameControl session;
    session.InitGame((c.before & 1) != 0, (c.before & 2) != 0);
    // InitGame leaves flags of its own, so all bits are cleared before the wanted ones are set. In
    // the opposite order the row would start from zero. The ASSERT below stops the test if the
    // start value is wrong, since the result would then say nothing about the operation.
    session.SetFlag(all, false);
    session.SetFlag(c.before, true);
    ASSERT_EQ(session.GetFlags(), c.before);
    c.run(session);
    EXPECT_EQ(session.GetFlags(), c.after) << std::hex << session.GetFlags();
    // The session ends with this pass of the loop, so the link must let go of its settings here
    // and not wait for TearDown.
    XxxGameSessionLink().SetSessionSettings(nullptr);
  }
}

// Pausing a session also switches the process-wide g_bMeasurePaused. The pause used here has true
// as its second argument, the one that sets flag 0x400, and releasing it brings the global back to
// 0.
TEST_F(GameControlTest, PauseFollowsTheMeasureSystem) {
  CGameControl session;
  session.InitGame(true, false);
  session.SetPaused(true, true);
  EXPECT_EQ(g_bMeasurePaused, 1);
  session.SetPaused(false, true);
  EXPECT_EQ(g_bMeasurePaused, 0);
}

// ------------------------------------------------------------ CreateGame

TEST_F(GameControlTest, MissingGameFileIsReportedByWhatWasAsked) {
  struct SCase {
    int mode;
    int stage;
    DWORD code;
  };
  // The code depends on mode and stage together: mode 0 gives 0x8004A802 without a stage but
  // 0x8004A805 with stage 2. Mode -1, where the caller leaves the kind of game open, has its own
  // code 0x8004A801.
  const SCase cases[] = {{0, -1, 0x8004A802u}, {0, 2, 0x8004A805u}, {1, -1, 0x8004A803u},
                         {2, -1, 0x8004A804u}, {-1, -1, 0x8004A801u}};
  for (const SCase& c : cases) {
    // Ten times the mode plus the stage gives a different number for each row: -1, 2, 9, 19 and
    // -11.
    SCOPED_TRACE(c.mode * 10 + c.stage);
    CGameControl session;
    session.InitGame(true, false);
    // The log keeps growing over the whole process, so its length is noted first and the checks
    // look just at what the call added.
    const size_t start = XxxMainLogText().size();
    EXPECT_EQ(session.CreateGame("", nullptr, c.mode, c.stage, nullptr), c.code);
    EXPECT_EQ(session.GetFlags() & GAMECONTROL_FLAG_CREATED, 0u);
    EXPECT_EQ(session.GetFlags() & GAMECONTROL_FLAG_CAMPAIGN, 0u);
    const std::string log = XxxMainLogText().substr(start);
    // Two codes are at work. The log carries the file error 0x80048806, which is the same for all
    // rows, while the caller gets the code chosen by mode and stage. A change to one must not be
    // expected in the other.
    EXPECT_NE(log.find("ERROR: CGameControl::CreateGame failed (error: 0x80048806 \""), std::string::npos) << log;
    EXPECT_NE(log.find("\" ; game file: \"\")"), std::string::npos) << log;
    // The mapping can be asked for without a session, and it must agree with what CreateGame
    // returned for the same mode and stage.
    EXPECT_EQ(CGameControl::MissingFileCode(c.mode, c.stage), c.code);
    XxxGameSessionLink().SetSessionSettings(nullptr);
  }
}

TEST_F(GameControlTest, GameModeCompatibility) {
  struct SCase {
    int kind;
    int mode;
    bool compatible;
  };
  // Mode -1 is no wildcard here: kind 1 with mode -1 is refused. Kinds 3 and -1, which lie outside
  // 0 to 2, pass with the mode tried for them. Kinds 0, 1 and 2 pass with the equal mode, and 0
  // and 2 are refused with mode 1.
  const SCase cases[] = {{0, 0, true}, {0, 1, false}, {1, 1, true}, {2, 1, false},
                         {2, 2, true}, {1, -1, false}, {3, 0, true}, {-1, 2, true}};
  for (const SCase& c : cases)
    EXPECT_EQ(CGameControl::IsGameModeCompatible(c.kind, c.mode), c.compatible) << c.kind << " " << c.mode;
}

// ------------------------------------------------------------------ paths

class CFolderLink : public IGameSessionLink {
 public:
  // All four folders end with a slash, so what remains of a path after its folder has no leading
  // separator. The stored form then joins macro and remainder with a backslash, as
  // /opt/vorna/f.scn becomes $InstallPath$\f.scn.
  std::string GetInstallFolder() const override { return "/opt/vorna/"; }
  std::string GetDataFolder() const override { return "/opt/vorna/data/"; }
  std::string GetSaveFolder() const override { return "/home/p/save/"; }
  std::string GetProfileFolder() const override { return "/home/p/save/Profiles/Mira/"; }
};

TEST_F(GameControlTest, PathsKeepBothForms) {
  CFolderLink link;
  // The link is a local object, so the registration is taken back at the end of the test. The
  // checks between use EXPECT, which lets the test go on to that line after a mismatch.
  XxxSetGameSessionLink(&link);
  // One path is followed through its forms: as given, as stored with a folder macro, as expanded,
  // and as the name that ResolveDataPath makes of the stored form.
  struct SCase {
    const char* given;
    const char* rel;
    const char* full;
    const char* opened;
  };
  // Only the separator right after the macro is a new one, and the rest of the path keeps its
  // slashes. $DataPath$ differs from the other macros when a file is opened:
  // $DataPath$\Scenarios\c.scn resolves to Scenarios\c.scn without a folder, while a $SavePath$
  // name resolves to the full path. A path outside the known folders, a relative path and an empty
  // one pass through unchanged.
  const SCase cases[] = {
      // The profile folder lies inside the save folder: the profile wins.
      {"/home/p/save/Profiles/Mira/SavedGame/a.sav", "$ProfilePath$\\SavedGame/a.sav",
       "/home/p/save/Profiles/Mira/SavedGame/a.sav", "/home/p/save/Profiles/Mira/SavedGame/a.sav"},
      {"/home/p/save/Replay/b.rep", "$SavePath$\\Replay/b.rep", "/home/p/save/Replay/b.rep",
       "/home/p/save/Replay/b.rep"},
      {"$DataPath$\\Scenarios\\c.scn", "$DataPath$\\Scenarios\\c.scn", "/opt/vorna/data/Scenarios\\c.scn",
       "Scenarios\\c.scn"},
      {"$SavePath$\\Scenario\\d.scn", "$SavePath$\\Scenario\\d.scn", "/home/p/save/Scenario\\d.scn",
       "/home/p/save/Scenario\\d.scn"},
      {"Scenarios\\e.scn", "Scenarios\\e.scn", "Scenarios\\e.scn", "Scenarios\\e.scn"},
      {"/opt/vorna/f.scn", "$InstallPath$\\f.scn", "/opt/vorna/f.scn", "/opt/vorna/f.scn"},
      {"/elsewhere/g.scn", "/elsewhere/g.scn", "/elsewhere/g.scn", "/elsewhere/g.scn"},
      {"", "", "", ""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.given);
    CGameControl session;
    session.SetScenarioPath(c.given);
    EXPECT_STREQ(session.GetScenarioPathRel().GetText(), c.rel);
    EXPECT_STREQ(session.GetScenarioPath().GetText(), c.full);
    EXPECT_EQ(CGameControl::ResolveDataPath(c.rel), c.opened);
    // Both ways: the stored form expands to the full one.
    EXPECT_EQ(CGameControl::ExpandPathMacros(c.rel), c.full);
  }
  XxxSetGameSessionLink(nullptr);
}

TEST_F(GameControlTest, GamePathPrefersSavedGameThenCampaignThenScenario) {
  CGameControl session;
  EXPECT_STREQ(session.GetGamePath(), "");
  session.SetScenarioPath("Scenarios\\s.scn");
  EXPECT_STREQ(session.GetGamePathRel(), "Scenarios\\s.scn");
  session.SetCampaignPath("Campaign\\c.cmp");
  EXPECT_STREQ(session.GetGamePathRel(), "Campaign\\c.cmp");
  session.SetSavePath("SavedGame\\g.sav");
  EXPECT_STREQ(session.GetGamePathRel(), "SavedGame\\g.sav");
  EXPECT_STREQ(session.GetGamePath(), "SavedGame\\g.sav");
  // An empty path counts as not set. The campaign path given earlier was hidden by the saved game
  // but not erased, so it comes back as the game path.
  session.SetSavePath("");
  EXPECT_STREQ(session.GetGamePath(), "Campaign\\c.cmp");
}

// --------------------------------------------------------- leave and end

TEST_F(GameControlTest, LeavingTheLastStageCompletesTheCampaign) {
  // The campaign tree belongs to the global game data. The test builds its own tree in it and
  // empties it again at the end, so that later tests do not find these campaigns.
  CCampaignEntry& root = g_GameData.m_CampaignRoot;
  root.Clear();
  CCampaignEntry* first = root.AddStage();
  first->Index = 0;
  CCampaignEntry* last = root.AddStage();
  last->Index = 1;
  // Campaigns and stages are entries of the same type: the root's children are the campaigns and
  // their children the stages. Two stages below the campaign with index 1 make stage 1 the last
  // stage of the last campaign, which is the one combination that completes both.
  last->AddStage();
  last->AddStage();
  // The two results are separate: stageDone is about the last stage of a campaign, allDone about
  // the last campaign as well. The rows vary the stage and the force argument and keep the
  // campaign the same.
  struct SCase {
    const char* name;
    CCampaignEntry* campaign;
    int stage;
    bool force;
    bool stageDone;
    bool allDone;
  };
  const SCase cases[] = {
      {"not victorious", last, 1, false, false, false},
      {"forced, last stage, last campaign", last, 1, true, true, true},
      {"forced, earlier stage", last, 0, true, false, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    CGameControl session;
    session.InitGame(false, false);
    CPlayer::SetLocalPlayer(0);
    session.SetCampaign(c.campaign, true, c.stage);
    // A campaign game: the flag as a saved game's "Campaign" block sets it.
    session.SetFlag(GAMECONTROL_FLAG_CAMPAIGN, true);
    // Without force, leaving the last stage does not complete it, since the local player has won
    // nothing here. With force, stage 1 counts as completed and stage 0 still does not, because a
    // later stage follows.
    session.LeaveGame(c.force);
    EXPECT_EQ(session.LeftLastStage(), c.stageDone);
    EXPECT_EQ(session.LeftLastCampaign(), c.allDone);
    XxxGameSessionLink().SetSessionSettings(nullptr);
  }
  root.Clear();
}

// A session that was just initialized has no scenario or server to release. EndGame then traces
// two steps, clears the flags down to the custom-game bit that InitGame(true, false) set, and
// leaves the measure slots null.
TEST_F(GameControlTest, EndGameOfAGameNeverStartedSkipsTheReleaseSteps) {
  CGameControl session;
  session.InitGame(true, false);
  std::vector<std::string> steps;
  CGameControl::SetStepTracer([&](const char* step) { steps.emplace_back(step); });
  session.EndGame();
  EXPECT_EQ(steps, (std::vector<std::string>{"EndGame", "Release measures"}));
  EXPECT_EQ(session.GetFlags(), GAMECONTROL_FLAG_CUSTOM);
  for (int i = 0; i < CGameControl::kMeasureCount; ++i) EXPECT_EQ(session.GetMeasure(i), nullptr);
}

TEST_F(GameControlTest, FailingStepIsLoggedAtEveryGuardAndPassedOn) {
  CGameControl session;
  session.InitGame(true, false);
  // The failure is planted in a step that RecreateGame runs inside its own guard, so the exception
  // passes two guards on its way out.
  CGameControl::SetStepFailure("CPlayer::RecreateGame", 0x80048001u);
  const size_t start = XxxMainLogText().size();
  EXPECT_THROW(session.RecreateGame(), CXxxCException);
  const std::string log = XxxMainLogText().substr(start);
  // Guards log while the exception unwinds, so the inner step appears before the step that called
  // it. Comparing the two positions proves the order and also that the inner guard rethrew instead
  // of swallowing the exception.
  const size_t inner = log.find("GameControl exception: CPlayer::RecreateGame [0x80048001: ");
  const size_t outer = log.find("GameControl exception: RecreateGame [0x80048001: ");
  EXPECT_NE(inner, std::string::npos) << log;
  EXPECT_NE(outer, std::string::npos) << log;
  EXPECT_LT(inner, outer);
}

// ----------------------------------------------------- network save names

TEST_F(GameControlTest, NetworkSaveTakesOnlyBareNamesAndOneAtATime) {
  struct SCase {
    std::string name;
    bool accepted;
  };
  // The longest accepted name has 63 characters; 64 is refused. A single dot is allowed, as in
  // Evening.sav, but two dots in a row are refused anywhere, even inside a..b. Slash, backslash
  // and colon are refused too, so an accepted name cannot lead out of the folder it is put in.
  const SCase cases[] = {{"Evening", true},
                         {"Evening.sav", true},
                         {std::string(63, 'a'), true},
                         {std::string(64, 'a'), false},
                         {"", false},
                         {"..", false},
                         {"a..b", false},
                         {"..\\Config", false},
                         {"dir/name", false},
                         {"dir\\name", false},
                         {"C:name", false}};
  // Notices are kept as sender and name joined by a colon, so one string comparison checks both.
  struct CNotices : IGameControlCalls {
    void PostSaveNotice(int sender, const char* name) override { shown.push_back(std::to_string(sender) + ":" + name); }
    std::vector<std::string> shown;
  } notices;
  SetGameControlCalls(&notices);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session is needed for each name, because an accepted request stays pending and would
    // make the session refuse the next one whatever its name.
    CGameControl session;
    GUID uuid{};
    uuid.Data1 = 7;
    notices.shown.clear();
    EXPECT_EQ(session.OnNetworkSaveRequest(3, c.name.c_str(), uuid), c.accepted);
    // A refused name must leave no trace: nothing is pending and no notice is shown. An accepted
    // one is stored exactly as it was sent, with its extension if it had one.
    EXPECT_EQ(std::string(session.GetPendingSave().GetText()), c.accepted ? c.name : "");
    EXPECT_EQ(notices.shown.size(), c.accepted ? 1u : 0u);
  }
  CGameControl session;
  GUID uuid{};
  EXPECT_TRUE(session.OnNetworkSaveRequest(1, "First.sav", uuid));
  // The notice drops the extension and the pending name keeps it: First.sav is shown as First.
  EXPECT_EQ(notices.shown.back(), "1:First");
  // The second name is valid by itself and is refused because the first request is still pending.
  // The first one stays in place and is not replaced.
  EXPECT_FALSE(session.OnNetworkSaveRequest(2, "Second.sav", uuid));
  EXPECT_STREQ(session.GetPendingSave().GetText(), "First.sav");
  // The notices object is local to this test, so it is unregistered before it goes out of scope.
  SetGameControlCalls(nullptr);
}

// ----------------------------------------------------------------- chess

TEST_F(GameControlTest, ChessScenariosSwitchTheEngineOthersDoNot) {
  struct SCase {
    const char* uuid;
    bool chess;
    BYTE option;
  };
  const SCase cases[] = {{kChessScenarioUuid0, true, 0},
                         {kChessScenarioUuid1, true, 1},
                         {"e312dcae-371b-456a-8519-d03f6611735e", false, 9}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.uuid);
    GUID uuid{};
    ASSERT_TRUE(XxxParseGuid(&uuid, c.uuid));
    // The globals start with values the call has to change. Option 9 is neither chess option, and
    // the chess switch holds the opposite of what is expected. The last row shows that another
    // scenario turns the switch off but leaves the option at 9.
    g_ucChessOption = 9;
    g_bChessScenario = c.chess ? 0 : 1;
    EXPECT_EQ(CGameControl::SelectChessScenario(uuid), c.chess);
    EXPECT_EQ(g_bChessScenario, c.chess ? 1 : 0);
    EXPECT_EQ(g_ucChessOption, c.option);
  }
  g_bChessScenario = 0;
  g_ucChessOption = 0;
}

// ------------------------------------------------------------------- Init

class GameControlInitTest : public GameControlTest {
 protected:
  void SetUp() override {
    // The country is read from the environment, so the settings of the machine running the tests
    // are put aside first. The text "\x01" marks a variable that was not set, which keeps that
    // case apart from one set to an empty string.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* v = std::getenv(name);
      m_Saved.emplace_back(name, v != nullptr ? v : "\x01");
      unsetenv(name);
    }
    // The fixture owns the console for the length of a test. A console already present would be
    // overwritten by the next line, so the test stops here instead.
    ASSERT_EQ(g_pConsole, nullptr);
    g_pConsole = new CConsole();
  }
  void TearDown() override {
    delete g_pConsole;
    g_pConsole = nullptr;
    for (const auto& [name, value] : m_Saved) {
      // A variable that did not exist is removed again and not set to the marker text.
      if (value == "\x01")
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    XxxSetGeoFunctionsAvailable(true);
    // Overriding TearDown hides the one of the base fixture, so it has to be called by name for
    // the session link, tracer and players to be reset.
    GameControlTest::TearDown();
  }
  std::string Variable(const char* name) {
    const int index = g_pConsole->FindVariable(name);
    return index > 0 ? g_pConsole->GetVariableString(index) : "<none>";
  }
  std::vector<std::pair<std::string, std::string>> m_Saved;
};

// Returns the row of the first region with this flag, or -1 when no row has it. The filter
// variable stores this row number as text and not the flag itself.
int RegionIndex(DWORD flag) {
  for (int i = 0; i < XXX_REGION_COUNT; ++i)
    if (XxxGetRegionTable()[i].flag == flag) return i;
  return -1;
}

TEST_F(GameControlInitTest, CountryAndRegionComeFromTheLocale) {
  struct SCase {
    const char* variable;
    const char* value;
    bool geo;
    std::string chat;
    std::string region;
  };
  // Germany comes out the same with and without the geo functions, so both ways of finding the
  // country must agree. The unknown country code QQ falls back to the first row of the country
  // table. The locales "C" and "POSIX" name no country at all: the chat room stays empty and the
  // region is 0.
  const SCase cases[] = {
      {"LANG", "de_DE.UTF-8", true, "DEU", std::to_string(RegionIndex(XXX_REGION_EUROPE))},
      {"LANG", "de_DE.UTF-8", false, "DEU", std::to_string(RegionIndex(XXX_REGION_EUROPE))},
      {"LC_ALL", "fr_CA", true, "CAN", std::to_string(RegionIndex(XXX_REGION_AMERICA))},
      {"LANG", "xx_QQ.UTF-8", true, XxxGetCountryTable()[0].code3 != nullptr ? XxxGetCountryTable()[0].code3 : "",
       std::to_string(std::max(0, RegionIndex(XxxGetCountryTable()[0].region)))},
      {"LANG", "C", true, "", "0"},
      {"LANG", "POSIX", false, "", "0"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    // Init registers its variables in the console, so each row gets an empty one. The values read
    // afterwards can then come only from this row's locale.
    delete g_pConsole;
    g_pConsole = new CConsole();
    setenv(c.variable, c.value, 1);
    XxxSetGeoFunctionsAvailable(c.geo);
    CGameControl session;
    ASSERT_EQ(session.Init(), GAMECONTROL_OK);
    EXPECT_EQ(Variable("g_InternetChatRoom"), c.chat);
    EXPECT_EQ(Variable("g_InetCustomGameFilter_Region"), c.region);
    EXPECT_EQ(Variable("g_InetCustomGameFilter_Country"), "0");
    EXPECT_EQ(Variable("g_InetCustomGameFilter_GameType"), "-1");
    EXPECT_EQ(Variable("g_InetCustomGameFilter_Observers"), "-1");
    EXPECT_EQ(g_pXxxDefaultCountry, session.GetCountry());
    // LC_ALL takes precedence over LANG. Left in place after the third row, fr_CA would decide the
    // country of the rows that follow.
    unsetenv(c.variable);
    // The session gives up its registrations while the console it used still exists; the next pass
    // deletes that console.
    session.Release();
  }
}

TEST_F(GameControlInitTest, EntriesAreRegisteredAndSavingRefusesUntilAGameRuns) {
  CGameControl session;
  ASSERT_EQ(session.Init(), GAMECONTROL_OK);
  EXPECT_GT(g_pConsole->FindVariable("plr_RandomStartLocations"), 0);
  EXPECT_GT(g_pConsole->FindVariable("g_GameName"), 0);
  // Both save commands answer GAMECONTROL_OK although no game has been created. The answer of the
  // console therefore does not tell whether anything was saved.
  EXPECT_EQ(g_pConsole->Execute("g_SaveGame"), GAMECONTROL_OK);
  EXPECT_EQ(g_pConsole->Execute("g_SaveReplay"), GAMECONTROL_OK);
  session.Release();
}

TEST_F(GameControlInitTest, RegistrationsInOrderAndTheFirstRefusalEndsInit) {
  // The list is the order in which Init registers its entries. The check below depends on it:
  // everything before a refused entry exists and nothing after it does.
  const std::vector<std::string> order = {"g_InternetChatRoom",
                                          "g_InetCustomGameFilter_Region",
                                          "g_InetCustomGameFilter_Country",
                                          "g_InetCustomGameFilter_GameType",
                                          "g_InetCustomGameFilter_Observers",
                                          "g_SaveGame",
                                          "g_SaveReplay",
                                          "g_GameName"};
  // The list mixes variables and commands, so a name counts as registered when either lookup finds
  // it.
  auto exists = [](const std::string& name) {
    return g_pConsole->FindVariable(name.c_str()) > 0 || g_pConsole->FindCommand(name.c_str()) > 0;
  };
  // The bound leaves out the last entry, g_GameName, which is listed but never blocked. It still
  // serves as the entry that must be missing whenever an earlier one is refused.
  for (std::size_t blocked = 0; blocked + 1 < order.size(); ++blocked) {
    SCOPED_TRACE(order[blocked]);
    delete g_pConsole;
    g_pConsole = new CConsole();
    // The name taken by an entry of the other kind.
    const bool command = order[blocked].rfind("g_Save", 0) != 0;
    if (command)
      ASSERT_EQ(g_pConsole->RegisterCommand(order[blocked].c_str(), [](int, const char**, void*) -> DWORD { return 0; },
                                            nullptr, 0, nullptr),
                0u);
    else
      ASSERT_EQ(g_pConsole->RegisterVariable(order[blocked].c_str(), "", 0, nullptr, nullptr, nullptr), 0u);
    CGameControl session;
    const DWORD result = session.Init();
    EXPECT_TRUE(XxxFailed(result)) << std::hex << result;
    // The blocked name itself is skipped, since the entry planted above makes it exist in any
    // case. With g_SaveGame blocked, the five variables before it must be there, while
    // g_SaveReplay and g_GameName must not.
    for (std::size_t i = 0; i < order.size(); ++i)
      if (i != blocked) EXPECT_EQ(exists(order[i]), i < blocked) << order[i];
    // Init ended before the listener was connected.
    const size_t start = XxxMainLogText().size();
    CXxxException crash(0x80048001u);
    // The callbacks are run directly, without a real crash. A listener that was connected would
    // write its line into the log, so its absence shows that Init stopped earlier.
    XxxFatalExceptionCallbacks(crash);
    EXPECT_EQ(XxxMainLogText().find("CGameControl::OnFatalException", start), std::string::npos);
  }
  // The counterpart of the loop: with nothing blocked the listener is connected and writes its
  // line, and after Release it is silent again. Without this part the missing line above could
  // also mean that the listener never writes.
  delete g_pConsole;
  g_pConsole = new CConsole();
  CGameControl session;
  ASSERT_EQ(session.Init(), GAMECONTROL_OK);
  size_t start = XxxMainLogText().size();
  CXxxException crash(0x80048001u);
  XxxFatalExceptionCallbacks(crash);
  EXPECT_NE(XxxMainLogText().find("CGameControl::OnFatalException", start), std::string::npos);
  session.Release();
  start = XxxMainLogText().size();
  XxxFatalExceptionCallbacks(crash);
  EXPECT_EQ(XxxMainLogText().find("CGameControl::OnFatalException", start), std::string::npos);
}

// ------------------------------------------------------ start parameters

// The sample skirmish created in a fresh session (in a child process with
// the game data).
int CreateSkirmish(CGameControl& session, GameModeParams* params = nullptr) {
  // InitGame comes first, so the helper can also be used on a session that has already had a game.
  // Mode and stage are both -1, which leaves the mode to the file and names no campaign stage.
  session.InitGame(true, false);
  return static_cast<int>(session.CreateGame(kSkirmish, nullptr, -1, -1, params));
}

TEST_F(GameControlTest, StartParamsBlockTravelsToASecondSession) {
  // The body runs in a child process, so its changes to global state do not reach the other tests.
  // The parent sees nothing but the returned number, where 0 means success, so checks inside use
  // CHILD_CHECK and details go to stderr.
  const int answer = SimTestInChild([] {
    CGameControl host;
    CHILD_CHECK(CreateSkirmish(host) == static_cast<int>(GAMECONTROL_OK));
    CPlayer::Get(1)->SetName("Guest");
    CPlayer::Get(1)->SetType(kPlayerTypeHuman);
    SStartParamsBlock block;
    CHILD_CHECK(host.GetStartParamsBlock(block) == GAMECONTROL_OK);
    CHILD_CHECK(block.dwMark == 1 && block.dwSize > 13 && block.pData != nullptr);
    CHILD_CHECK((host.GetFlags() & GAMECONTROL_FLAG_BLOCKSTORED) != 0);
    // The bytes are copied into a vector of their own, so the second session reads them
    // independently of the host's block.
    const std::vector<BYTE> bytes(block.pData, block.pData + block.dwSize);
    CHILD_CHECK(bytes[0] == 0);
    // The random numbers' position and increment are shared by both sessions of this process. They
    // are noted here and zeroed before the second session reads the block, so equal values
    // afterwards must have come from the block.
    const DWORD pointer = CSyncRand::st_Global.m_dwPointer;
    const DWORD increment = CSyncRand::st_Global.m_dwIncrement;

    CGameControl peer;
    peer.InitGame(true, false);
    CSyncRand::st_Global = CSyncRand{};
    CHILD_CHECK(peer.SetStartParamsBlock(bytes.data(), static_cast<DWORD>(bytes.size())) == GAMECONTROL_OK);
    CHILD_CHECK(std::strcmp(CPlayer::Get(1)->GetName(), "Guest") == 0);
    CHILD_CHECK(CSyncRand::st_Global.m_dwPointer == pointer && CSyncRand::st_Global.m_dwIncrement == increment);
    // Masking with both flags and comparing with one checks two things at once: the block is
    // stored and the start has not begun.
    CHILD_CHECK((peer.GetFlags() & (GAMECONTROL_FLAG_BLOCKSTORED | GAMECONTROL_FLAG_STARTBEGUN)) ==
                GAMECONTROL_FLAG_BLOCKSTORED);
    // A first byte that is not 0 marks the start as begun.
    std::vector<BYTE> begun(bytes);
    begun[0] = 2;
    // The same session takes a second block on top of the first, so a stored block does not
    // prevent a new one from being read.
    CHILD_CHECK(peer.SetStartParamsBlock(begun.data(), static_cast<DWORD>(begun.size())) == GAMECONTROL_OK);
    CHILD_CHECK((peer.GetFlags() & GAMECONTROL_FLAG_STARTBEGUN) != 0);
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(GameControlTest, BadStartParamsBlocksAreRefusedAndLeaveANewGame) {
  const int answer = SimTestInChild([] {
    CGameControl host;
    CHILD_CHECK(CreateSkirmish(host) == static_cast<int>(GAMECONTROL_OK));
    SStartParamsBlock block;
    CHILD_CHECK(host.GetStartParamsBlock(block) == GAMECONTROL_OK);
    const std::vector<BYTE> good(block.pData, block.pData + block.dwSize);
    // The first compact record: its length byte, name, then the packed word.
    const std::size_t firstPacked = 1 + 1 + good[1];
    struct SCase {
      const char* name;
      std::vector<BYTE> bytes;
      DWORD code;
    };
    std::vector<SCase> cases;
    // Two kinds of damage have two codes. Data that ends too early gives 0x80048005; data that is
    // long enough but has a wrong value or bytes left over gives 0x80048811.
    cases.push_back({"empty", {}, 0x80048005u});
    cases.push_back({"flag byte only", {0}, 0x80048005u});
    cases.push_back({"one byte short", std::vector<BYTE>(good.begin(), good.end() - 1), 0x80048005u});
    std::vector<BYTE> trailing(good);
    trailing.push_back(0);
    cases.push_back({"trailing byte", trailing, 0x80048811u});
    cases.push_back({"id of another slot", [&] {
                       std::vector<BYTE> b(good);
                       // The low five bits of the packed word hold the slot number. The record of
                       // slot 0 now claims slot 5, while the upper three bits, which belong to the
                       // next field, are kept. Records must come in slot order, so this is
                       // refused.
                       b[firstPacked] = static_cast<BYTE>((b[firstPacked] & 0xE0) | 5);
                       return b;
                     }(),
                     0x80048811u});
    // The random-start byte follows the twelve compact records (a name of
    // its length byte's size, then 65 bytes of fields).
    std::size_t at = 1;
    for (int i = 0; i < 12; ++i) at += 1 + good[at] + 65;
    // The walk over the records must end on a switch that is 0 or 1. If the record size ever
    // changes, this check stops the test before it damages some other byte and blames the reader.
    CHILD_CHECK(good[at] <= 1);
    std::vector<BYTE> random(good);
    random[at] = 2;
    cases.push_back({"random start 2", random, 0x80048811u});
    for (const SCase& c : cases) {
      CGameControl peer;
      peer.InitGame(true, false);
      // The name a new game gives slot 3 is noted and then overwritten. After a refused block it
      // must be back, which shows that the session was set up anew and did not merely keep what it
      // had before the call.
      const std::string fresh = CPlayer::Get(3)->GetName();
      CPlayer::Get(3)->SetName("Kept?");
      const DWORD code = peer.SetStartParamsBlock(c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
      if (code != c.code) std::fprintf(stderr, "%s: %#x\n", c.name, static_cast<unsigned>(code));
      CHILD_CHECK(code == c.code);
      // The flags are compared as a whole, so neither the stored-block flag nor the start-begun
      // flag may survive a refusal. The stored bytes are dropped as well.
      CHILD_CHECK(peer.GetFlags() == GAMECONTROL_FLAG_CUSTOM);
      CHILD_CHECK(peer.GetStartParamsBytes().empty());
      CHILD_CHECK(fresh == CPlayer::Get(3)->GetName());
    }
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// A block written byte by byte from its layout: the flag byte, twelve
// compact records, the random-start switch, ten rule switches, the random
// numbers' start position and increment.
std::vector<BYTE> HandMadeBlock() {
  // Building the block without the writer matters: a change made to writer and reader alike would
  // still pass a round trip, but not this fixed layout.
  std::vector<BYTE> b = {0};
  // Words are stored with the lowest byte first, whatever the machine's own order: 0x12345678
  // becomes 78 56 34 12.
  auto word = [&](DWORD v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  for (DWORD id = 0; id < 12; ++id) {
    if (id == 1) {
      // The length byte counts the closing zero, so "Ada" has length 4 and an empty name has
      // length 1.
      b.insert(b.end(), {4, 'A', 'd', 'a', 0});
      // The slot number sits in the low five bits, the type from bit 5 and the team from bit 14.
      // With slot 1, type 2 and team 3 the whole word is 0x8000C841, and the reading test expects
      // a human of team 3 from it.
      word(1u | 2u << 5 | 1u << 11 | 3u << 14 | 0x80000000u);
      word(1);
    } else {
      // An empty slot: type 4.
      b.insert(b.end(), {1, 0});
      word(id | 4u << 5);
      word(0);
    }
    b.push_back(0);
    // These 56 bytes complete the fixed part of a record: two words, one byte and 56 bytes make
    // 65. Code that walks over the records counts on this size.
    b.insert(b.end(), 8 + 24 + 24, 0);
  }
  b.push_back(0);
  b.insert(b.end(), 10, 0);
  // The start position comes before the increment. The values differ so that a reader which swaps
  // them is noticed.
  word(5);
  word(3);
  return b;
}

TEST_F(GameControlTest, HandMadeStartParamsBlockReads) {
  const int answer = SimTestInChild([] {
    CGameControl peer;
    peer.InitGame(true, false);
    // The switch is set to 1 beforehand because the block holds 0. The check further down then
    // proves that the reader wrote it.
    CPlayer::SetRandomStartLocations(1);
    const std::vector<BYTE> block = HandMadeBlock();
    CHILD_CHECK(peer.SetStartParamsBlock(block.data(), static_cast<DWORD>(block.size())) == GAMECONTROL_OK);
    const CPlayer& ada = *CPlayer::Get(1);
    CHILD_CHECK(std::strcmp(ada.GetName(), "Ada") == 0);
    CHILD_CHECK(ada.GetType() == kPlayerTypeHuman && ada.GetTeam() == 3 && ada.GetNationId() == 0);
    CHILD_CHECK(ada.HasFlag(kPlayerFlagStarted) && ada.HasFlag(kPlayerFlagExisting));
    CHILD_CHECK(!CPlayer::Get(0)->IsValid());
    CHILD_CHECK(CPlayer::GetRandomStartLocations() == 0);
    CHILD_CHECK(CSyncRand::st_Global.m_dwPointer == 5 && CSyncRand::st_Global.m_dwIncrement == 3);
    CHILD_CHECK((peer.GetFlags() & GAMECONTROL_FLAG_STARTBEGUN) == 0);
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The random-start byte's place in a block: behind the flag byte and the
// twelve compact records (a name of its length byte's size, then 65 bytes).
std::size_t RandomStartAt(const std::vector<BYTE>& block) {
  // Each step skips the length byte, the name and 65 bytes of fields. In the handmade block eleven
  // empty slots take 67 bytes and Ada's takes 70, so the switch is at 1 + 737 + 70 = 808. For a
  // block that is cut short the result can lie past the end, so callers with unknown blocks have
  // to check it.
  std::size_t at = 1;
  for (int i = 0; i < 12 && at < block.size(); ++i) at += 1 + block[at] + 65;
  return at;
}

// A chess game's block carries the engine moves' delay (mark 0x43, then a
// 32-bit count of frames) between the peer's part and the rule switches:
// every peer plays the host's delay; a block without it plays 30.
TEST_F(GameControlTest, TheChessPartOfAStartBlockGivesEveryPeerTheHostsDelay) {
  const int answer = SimTestInChild([] {
    CGameControl peer;
    peer.InitGame(true, false);
    const std::vector<BYTE> plain = HandMadeBlock();
    // The place right behind the random-start switch, 809 in the handmade block, is where the
    // optional parts go.
    const std::size_t at = RandomStartAt(plain) + 1;
    const auto withPart = [&](std::vector<BYTE> part) {
      std::vector<BYTE> block = plain;
      block.insert(block.begin() + static_cast<std::ptrdiff_t>(at), part.begin(), part.end());
      return block;
    };
    struct SCase {
      const char* name;
      std::vector<BYTE> block;
      DWORD code;
      LONG delay;  // after the read (the one before it when refused)
    };
    // The order of the rows matters, since all of them use one session and one global delay. "No
    // part" must bring 45 back to 30, and the refused rows expect the 1 that the last accepted row
    // left. Counts have the lowest byte first: 0x10 0x27 is 10000, 0x11 0x27 is 10001, and four
    // times 0xFF is -1.
    const std::vector<SCase> cases = {
        {"45 frames", withPart({0x43, 45, 0, 0, 0}), GAMECONTROL_OK, 45},
        {"no part", plain, GAMECONTROL_OK, 30},
        {"the most", withPart({0x43, 0x10, 0x27, 0, 0}), GAMECONTROL_OK, 10000},
        {"one frame", withPart({0x43, 1, 0, 0, 0}), GAMECONTROL_OK, 1},
        {"one past the most", withPart({0x43, 0x11, 0x27, 0, 0}), 0x80048811u, 1},
        {"none", withPart({0x43, 0, 0, 0, 0}), 0x80048811u, 1},
        {"negative", withPart({0x43, 0xFF, 0xFF, 0xFF, 0xFF}), 0x80048811u, 1},
        // The count runs into the rule switches: the block is a byte short.
        {"the count cut", std::vector<BYTE>(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(at)),
         0x80048005u, 1},
    };
    for (SCase c : cases) {
      // The row ends inside the count: after the first 809 bytes come the mark and two of the
      // count's four bytes. The loop works on a copy of the row, so the bytes can be added here.
      if (std::string(c.name) == "the count cut") c.block.insert(c.block.end(), {0x43, 5, 0});
      const DWORD code = peer.SetStartParamsBlock(c.block.data(), static_cast<DWORD>(c.block.size()));
      // The returned numbers differ, so the parent's failure message already tells a wrong code
      // (1) from a wrong delay (2).
      if (code != c.code) {
        std::fprintf(stderr, "%s: code %08x\n", c.name, code);
        return 1;
      }
      if (g_iChessMoveDelayFrames != c.delay) {
        std::fprintf(stderr, "%s: delay %d\n", c.name, static_cast<int>(g_iChessMoveDelayFrames));
        return 2;
      }
    }
    XxxGameSessionLink().SetSessionSettings(nullptr);
    g_iChessMoveDelayFrames = kChessDefaultMoveDelay;
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The writer's side: a game made from the chess scenario (its Uuid plays
// the engine) writes the mark and the console's delay behind the
// random-start switch, a delay outside 1 to 10,000 or no console writes
// 30; the skirmish writes no chess part. A second session reads the delay.
TEST_F(GameControlTest, AChessGameWritesTheMarkAndTheDelayIntoItsStartBlock) {
  const int answer = SimTestInChild([] {
    struct SCase {
      const char* name;
      const char* scenario;
      const char* variable;  // the console's chess_MoveDelayFrames; nullptr: no console
      bool part;
      LONG delay;
    };
    // The delay column is what both machines must play, not what the console holds. Values just
    // past the limits, 10001 and 0, fall back to 30 and are not clamped to the nearest limit.
    const SCase cases[] = {
        {"chess, 45 frames", "Scenarios\\Chess.scn", "45", true, 45},
        {"chess, the most", "Scenarios\\Chess.scn", "10000", true, 10000},
        {"chess, one past the most", "Scenarios\\Chess.scn", "10001", true, 30},
        {"chess, none", "Scenarios\\Chess.scn", "0", true, 30},
        {"chess, no console", "Scenarios\\Chess.scn", nullptr, true, 30},
        {"skirmish", kSkirmish, "45", false, 30},
    };
    for (const SCase& c : cases) {
      // A row without a variable must find no console, which is why the console is made here and
      // deleted at the end of each pass. The variable is registered with "30" and then set, so the
      // row with "0" gets its 30 from the range check and not from the default.
      if (c.variable != nullptr) {
        g_pConsole = new CConsole();
        int index = 0;
        CHILD_CHECK(g_pConsole->RegisterVariable("chess_MoveDelayFrames", "30", 0, nullptr, nullptr, &index) == 0);
        CHILD_CHECK(g_pConsole->SetVariable(index, "%s", c.variable) == 0);
      }
      CGameControl host;
      host.InitGame(true, false);
      if (host.CreateGame(c.scenario, nullptr, -1, -1, nullptr) != GAMECONTROL_OK) {
        std::fprintf(stderr, "%s: not created\n", c.name);
        return 1;
      }
      SStartParamsBlock block;
      CHILD_CHECK(host.GetStartParamsBlock(block) == GAMECONTROL_OK);
      const std::vector<BYTE> bytes(block.pData, block.pData + block.dwSize);
      const std::size_t at = RandomStartAt(bytes) + 1;
      // Five bytes can be read for the skirmish too, because the rule switches and the two
      // random-number words, 18 bytes together, follow this place.
      CHILD_CHECK(at + 5 <= bytes.size());
      const std::vector<BYTE> part(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(at + 5));
      // Two bytes are enough for the largest delay: 10000 is 0x2710, written as 10 27 00 00.
      const std::vector<BYTE> expected = {0x43, static_cast<BYTE>(c.delay & 0xFF),
                                          static_cast<BYTE>((c.delay >> 8) & 0xFF), 0, 0};
      // A chess game must match all five bytes. For the skirmish a mismatch is not enough, because
      // a mark with some other count would also differ, so its first byte must not be the mark
      // either.
      if (c.part != (part == expected) || (!c.part && bytes[at] == 0x43)) {
        std::fprintf(stderr, "%s: part %02x %02x %02x %02x %02x\n", c.name, part[0], part[1], part[2], part[3],
                     part[4]);
        return 2;
      }
      if (g_iChessMoveDelayFrames != c.delay) {
        std::fprintf(stderr, "%s: host delay %d\n", c.name, static_cast<int>(g_iChessMoveDelayFrames));
        return 3;
      }
      // Another machine plays the host's delay.
      g_iChessMoveDelayFrames = 7;
      CGameControl guest;
      guest.InitGame(true, false);
      CHILD_CHECK(guest.SetStartParamsBlock(bytes.data(), static_cast<DWORD>(bytes.size())) == GAMECONTROL_OK);
      if (g_iChessMoveDelayFrames != c.delay) {
        std::fprintf(stderr, "%s: guest delay %d\n", c.name, static_cast<int>(g_iChessMoveDelayFrames));
        return 4;
      }
      delete g_pConsole;
      g_pConsole = nullptr;
    }
    XxxGameSessionLink().SetSessionSettings(nullptr);
    g_iChessMoveDelayFrames = kChessDefaultMoveDelay;
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// A game between machines puts the game peer's start table behind the
// random-start switch; a game of one machine writes the block it always
// wrote, and blocks without the table still read.
TEST_F(GameControlTest, StartBlockOfAGameBetweenMachinesCarriesThePeersTable) {
  const int answer = SimTestInChild([] {
    CGameControl host;
    CHILD_CHECK(CreateSkirmish(host) == static_cast<int>(GAMECONTROL_OK));
    // The peer is one object for the whole process, used by host and guest alike. Its table is
    // cleared to make the first block that of a game on one machine, and cleared again before the
    // guest reads.
    CNetGamePeer& peer = *CNet::GetPeer();
    peer.ClearStartTable();
    SStartParamsBlock block;
    CHILD_CHECK(host.GetStartParamsBlock(block) == GAMECONTROL_OK);
    const std::vector<BYTE> single(block.pData, block.pData + block.dwSize);
    const std::size_t at = RandomStartAt(single) + 1;
    // One machine: the rule switches follow the random-start switch.
    CHILD_CHECK(at < single.size() && single[at] <= 1);

    const GUID scenario{0xA1B2C3D4u, 0x1122, 0x3344, {1, 2, 3, 4, 5, 6, 7, 8}};
    QWORD ids[27] = {};
    ids[0] = 0x1000;
    // This id needs more than 32 bits, so a writer or reader that cuts it to one word would be
    // noticed in the guest.
    ids[1] = 0x0000000300002000ull;
    peer.SetStartTable(scenario, ids, {1u, 2u});
    CHILD_CHECK(host.GetStartParamsBlock(block) == GAMECONTROL_OK);
    const std::vector<BYTE> net(block.pData, block.pData + block.dwSize);
    // The part is a mark and two length bytes, the scenario's 16 bytes, 27 ids of 8 bytes, a count
    // and two masks: 3 + 16 + 216 + 4 + 8 = 247 bytes.
    const std::size_t part = 3 + 16 + 27 * 8 + 4 + 2 * 4;
    CHILD_CHECK(net.size() == single.size() + part);
    // The bytes before and after the table must equal those of the block without it, so the table
    // is purely inserted and moves nothing else.
    CHILD_CHECK(std::equal(single.begin(), single.begin() + static_cast<std::ptrdiff_t>(at), net.begin()));
    CHILD_CHECK(std::equal(single.begin() + static_cast<std::ptrdiff_t>(at), single.end(),
                           net.begin() + static_cast<std::ptrdiff_t>(at + part)));
    // The length leaves out the mark and itself: 247 - 3 = 244, which fits into its low byte and
    // leaves the high byte 0.
    CHILD_CHECK(net[at] == 0x4E && net[at + 1] == part - 3 && net[at + 2] == 0);
    // Samples of the contents: 0xD4 is the lowest byte of the scenario's first field, and 00 10
    // begins the first id, 0x1000.
    CHILD_CHECK(net[at + 3] == 0xD4 && net[at + 3 + 16] == 0x00 && net[at + 3 + 17] == 0x10);

    // A guest builds its game from the block and takes the table.
    peer.ClearStartTable();
    CGameControl guest;
    guest.InitGame(true, false);
    CHILD_CHECK(guest.SetStartParamsBlock(net.data(), static_cast<DWORD>(net.size())) == GAMECONTROL_OK);
    CHILD_CHECK(peer.HasStartTable());
    CHILD_CHECK(std::memcmp(&peer.GetStartScenario(), &scenario, sizeof(GUID)) == 0);
    CHILD_CHECK(peer.GetNetId(1) == ids[1] && peer.GetMachineMasks() == (std::vector<DWORD>{1u, 2u}));
    // A block of one machine forgets it.
    CHILD_CHECK(guest.SetStartParamsBlock(single.data(), static_cast<DWORD>(single.size())) == GAMECONTROL_OK);
    CHILD_CHECK(!peer.HasStartTable());

    // A damaged table fails the block as any damaged part does.
    std::vector<BYTE> shortPart(net);
    // A length of 3 instead of 244 cannot hold the table, so the value is wrong and gives
    // 0x80048811. The next block really ends after the mark, the length and one byte, and gives
    // the code for data that stops too early.
    shortPart[at + 1] = 3;
    CHILD_CHECK(guest.SetStartParamsBlock(shortPart.data(), static_cast<DWORD>(shortPart.size())) == 0x80048811u);
    std::vector<BYTE> pastEnd(net.begin(), net.begin() + static_cast<std::ptrdiff_t>(at + 3));
    pastEnd.push_back(0);
    CHILD_CHECK(guest.SetStartParamsBlock(pastEnd.data(), static_cast<DWORD>(pastEnd.size())) == 0x80048005u);
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(GameControlTest, HandMadeStartBlockWithTheTableReads) {
  const int answer = SimTestInChild([] {
    std::vector<BYTE> block = HandMadeBlock();
    // The table goes behind the random-start switch, before the ten rule
    // switches and the random numbers.
    std::vector<BYTE> part = {0x4E, 16 + 216 + 4 + 4, 0, 0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE};
    part.insert(part.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    // All 27 slots are written, used or not. Slot 1 alone gets an id, so a reader that is off by
    // one slot would find it in the wrong place.
    for (int slot = 0; slot < 27; ++slot) part.insert(part.end(), {static_cast<BYTE>(slot == 1 ? 0x42 : 0), 0, 0, 0, 0, 0, 0, 0});
    part.insert(part.end(), {1, 0, 0, 0, 2, 0, 0, 0});
    // The last 18 bytes of the handmade block are ten rule switches and two words, so counting
    // back from the end finds the place behind the random-start switch.
    block.insert(block.end() - 18, part.begin(), part.end());
    CGameControl guest;
    guest.InitGame(true, false);
    CNet::GetPeer()->ClearStartTable();
    CHILD_CHECK(guest.SetStartParamsBlock(block.data(), static_cast<DWORD>(block.size())) == GAMECONTROL_OK);
    CHILD_CHECK(std::strcmp(CPlayer::Get(1)->GetName(), "Ada") == 0);
    CHILD_CHECK(CSyncRand::st_Global.m_dwPointer == 5 && CSyncRand::st_Global.m_dwIncrement == 3);
    const CNetGamePeer& peer = *CNet::GetPeer();
    CHILD_CHECK(peer.HasStartTable());
    CHILD_CHECK(peer.GetStartScenario().Data1 == 0x12345678u && peer.GetStartScenario().Data2 == 0x9ABC &&
                peer.GetStartScenario().Data3 == 0xDEF0 && peer.GetStartScenario().Data4[0] == 1);
    CHILD_CHECK(peer.GetNetId(1) == 0x42 && peer.GetNetId(0) == 0);
    CHILD_CHECK(peer.GetMachineMasks() == std::vector<DWORD>{2u});
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The team count a created game takes from its player table, whatever the
// last game's setting was (the skirmish's two forces are two teams).
TEST_F(GameControlTest, CreatedGameCountsTheTeamsOfItsPlayers) {
  const int answer = SimTestInChild([] {
    if (g_pConsole == nullptr) CHILD_CHECK(CreateConsole(0, CONSOLE_VERSION) == 0);
    CGameSettings::RegisterConsoleVariables();
    const int numTeams = g_pConsole->FindVariable("g_NumTeams");
    CHILD_CHECK(numTeams > 0);
    // Five is a count the skirmish cannot produce. InitGame takes it from the console, and
    // CreateGame then has to replace it with 2.
    g_pConsole->SetVariable(numTeams, "%d", 5);
    CGameControl session;
    session.InitGame(true, false);
    CHILD_CHECK(session.GetGameSettings().GetNumTeams() == 5);
    CHILD_CHECK(session.CreateGame(kSkirmish, nullptr, -1, -1, nullptr) == GAMECONTROL_OK);
    // A set counts a team once however many players it has. Observers are left out because their
    // team does not count as one of the game's forces.
    std::set<LONG> teams;
    for (int id = 0; id < kPlayerNormalCount; ++id)
      if (CPlayer::Get(id)->IsValid() && CPlayer::Get(id)->GetTeam() != kTeamObservers)
        teams.insert(CPlayer::Get(id)->GetTeam());
    CHILD_CHECK(teams.size() == 2);
    CHILD_CHECK(session.GetGameSettings().GetNumTeams() == 2);
    // A hosted custom new game keeps the count for the next one.
    CHILD_CHECK(std::string(g_pConsole->GetVariableString(numTeams)) == "2");
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// A team melee keeps the team count it was given: the players' forces are
// counted only for the other game types. Three players of three forces; a
// team melee on two players becomes a melee and counts them.
TEST_F(GameControlTest, ATeamMeleeKeepsItsTeamCount) {
  const int answer = SimTestInChild([] {
    struct SCase {
      const char* scenario;
      int type;
      int typeAfter, teamsAfter;
    };
    // The given count of 5 matches neither scenario, so each result shows its source. Type 2 keeps
    // the 5, type 1 counts the three forces, and type 2 with two players turns into type 1 and
    // counts two.
    const SCase cases[] = {
        {"Scenarios\\ThreeBanks.scn", 2, 2, 5},
        {"Scenarios\\ThreeBanks.scn", 1, 1, 3},
        {"Scenarios\\Skirmish.scn", 2, 1, 2},
    };
    for (const SCase& c : cases) {
      CGameControl session;
      session.InitGame(true, false);
      // Type and count are set between InitGame and CreateGame, because CreateGame decides from
      // them whether to count the forces.
      session.GetGameSettings().SetType(c.type, true);
      session.GetGameSettings().SetNumTeams(5, true);
      const DWORD code = session.CreateGame(c.scenario, nullptr, -1, -1, nullptr);
      if (code != GAMECONTROL_OK) std::fprintf(stderr, "%s: %#x\n", c.scenario, static_cast<unsigned>(code));
      CHILD_CHECK(code == GAMECONTROL_OK);
      CHILD_CHECK(session.GetGameSettings().GetType() == c.typeAfter);
      if (session.GetGameSettings().GetNumTeams() != c.teamsAfter)
        std::fprintf(stderr, "%s type %d: %d teams\n", c.scenario, c.type, session.GetGameSettings().GetNumTeams());
      CHILD_CHECK(session.GetGameSettings().GetNumTeams() == c.teamsAfter);
    }
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// An exception of the network peer's start data while the block is stored
// or restored comes back as its code; a refused restore leaves the session
// as a new game left it.
TEST_F(GameControlTest, AFailureInsideTheBlockIsReturnedAsItsCode) {
  const int answer = SimTestInChild([] {
    // The same hook is called when a block is written and when it is read, so one failing object
    // covers both directions.
    struct CFailingPeer : IGameControlCalls {
      void SerializePeerStartData(CXxxMemStream&) override { throw CXxxException(0x80048008u); }
    } calls;
    SetGameControlCalls(&calls);
    CGameControl session;
    session.InitGame(true, false);
    SStartParamsBlock block;
    CHILD_CHECK(session.GetStartParamsBlock(block) == 0x80048008u);
    // The stored flag may be set only after the whole block has been written; a failure midway
    // must not leave it behind.
    CHILD_CHECK((session.GetFlags() & GAMECONTROL_FLAG_BLOCKSTORED) == 0);
    // The block itself is valid, so the refusal can come only from the failing hook. The name in
    // slot 1 then shows whether the session was set up as for a new game.
    const std::vector<BYTE> bytes = HandMadeBlock();
    const std::string fresh = CPlayer::Get(1)->GetName();
    CPlayer::Get(1)->SetName("Kept?");
    CHILD_CHECK(session.SetStartParamsBlock(bytes.data(), static_cast<DWORD>(bytes.size())) == 0x80048008u);
    CHILD_CHECK(session.GetFlags() == GAMECONTROL_FLAG_CUSTOM && session.GetStartParamsBytes().empty());
    CHILD_CHECK(fresh == CPlayer::Get(1)->GetName());
    SetGameControlCalls(nullptr);
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// ------------------------------------------------------------ StartGame

class CStartRecorder : public ILoadProgress {
 public:
  // The three kinds of report go into one list with a word in front, so the order between stages,
  // texts and progress points can be checked and not just the order within each kind.
  void SetStage(int stage, const char* name) override {
    lines.push_back("stage " + std::to_string(stage) + " " + name);
  }
  void SetStepText(const char* text) override { lines.push_back(std::string("text ") + text); }
  void SetProgress(int point) override { lines.push_back("progress " + std::to_string(point)); }
  std::vector<std::string> lines;
};

TEST_F(GameControlTest, SkirmishStartsThroughItsStepsInOrder) {
  const int answer = SimTestInChild([] {
    CGameControl session;
    GameModeParams params;
    CHILD_CHECK(CreateSkirmish(session, &params) == static_cast<int>(GAMECONTROL_OK));
    CHILD_CHECK((session.GetFlags() & GAMECONTROL_FLAG_CAMPAIGN) == 0);
    std::vector<std::string> steps;
    // The tracer and the progress object refer to locals of this test, so both are unregistered
    // right after StartGame, before any check can leave the function.
    CGameControl::SetStepTracer([&](const char* step) { steps.emplace_back(step); });
    CStartRecorder progress;
    g_pLoadProgress = &progress;
    const DWORD result = session.StartGame();
    g_pLoadProgress = nullptr;
    CGameControl::SetStepTracer(nullptr);
    if (result != 0) std::fprintf(stderr, "StartGame: %#x\n", static_cast<unsigned>(result));
    CHILD_CHECK(result == 0);
    // A step is traced when it is entered, so an enclosing step comes before the ones it runs:
    // "Load scenario" stands before "Create scenario" and the steps that look for the file. A new
    // step in StartGame has to be added here at its place.
    const std::vector<std::string> expectedSteps = {
        "PreStartGame", "CPlayer::PreStartGame", "Init measures", "Save config", "Open savedgame/replay file",
        "Store start params", "Reset MeasureSystem", "NGameServerGlobals::StartGame", "Create GameServer",
        "W3Entity PreStartGame", "Load scenario", "Create scenario", "Get from savedgame/replay file",
        "Get from campaign file", "Set path", "Get from game data", "Load from savedgame/replay/campaign file",
        "Release item", "Init weather", "Init players", "ui::ShowLoadGameMenu", "Init gameui", "Init network",
        "Init GameServer", "Post-GameServer player init", "Init replay control", "Init SoundEventHandler",
        "Postinit scenario", "Init StaticLightControl", "ui::PrepareGameView", "Init W3EntityControl",
        "Init Ui", "Initial GameServer frames", "Initial W3EntityControl think"};
    if (steps != expectedSteps)
      for (const std::string& s : steps) std::fprintf(stderr, "step %s\n", s.c_str());
    CHILD_CHECK(steps == expectedSteps);
    // The progress points begin again at 0 with the second stage, and both stages have the number
    // 6. A point is therefore meaningful only together with the stage line before it.
    const std::vector<std::string> expectedProgress = {
        "stage 6 Initializing", "text gc create measures", "text gc save config", "progress 0",
        "text gc start params", "progress 1", "text gc create/load scenario", "progress 2", "progress 3",
        "text gc init weather", "text gc init players", "text GameUi hud load", "progress 4",
        "text gc init network", "progress 5", "text gc init gameserver", "stage 6 Postinit", "progress 0",
        "progress 1", "text gc player post init", "text gc replay control init", "progress 2",
        "text gc sound event handler init", "text gc scenario post init", "progress 3",
        "text gc static light control", "progress 4", "text gc w3entitycontrol init", "progress 5",
        "text gc ui start game", "text End", "text gc GS 1st frame", "text gc GS 2nd frame"};
    if (progress.lines != expectedProgress)
      for (const std::string& s : progress.lines) std::fprintf(stderr, "progress line %s\n", s.c_str());
    CHILD_CHECK(progress.lines == expectedProgress);
    const char* names[] = {"GameControl", "AiThink", "W3EntityThink", "Net", "Net(Peer)", "Sound", "DebugCenter"};
    // The position in the list is the measure's index, so the order of the names is part of the
    // check. Index 1, "AiThink", is the one with flag 0x10.
    for (int i = 0; i < CGameControl::kMeasureCount; ++i) {
      CHILD_CHECK(session.GetMeasure(i) != nullptr);
      CHILD_CHECK(std::strcmp(session.GetMeasure(i)->GetName(), names[i]) == 0);
      CHILD_CHECK(session.GetMeasure(i)->GetFlags() == (i == 1 ? 0x10u : 0u));
    }
    // The network manager's groups below "Net".
    CHILD_CHECK(NetGetManagerMeasure("NetMgr") != nullptr && NetGetManagerMeasure("StagingRoom") != nullptr);
    CHILD_CHECK(g_pGameServer != nullptr && session.GetScenario() != nullptr);
    // The initial frames are run inside StartGame, so the server already stands at frame 3 when
    // the call returns, with its frame limit at the same value.
    CHILD_CHECK(g_pGameServer->m_iServerFrame == 3);
    CHILD_CHECK(g_pGameServer->m_fFrameLimit == static_cast<float>(g_pGameServer->m_iServerFrame));
    // STARTING is still set after a successful StartGame. It takes SetStarted, further down, to
    // turn it into RUNNING.
    CHILD_CHECK((session.GetFlags() & (GAMECONTROL_FLAG_STARTING | GAMECONTROL_FLAG_STARTBEGUN |
                                       GAMECONTROL_FLAG_PRESTARTED)) ==
                (GAMECONTROL_FLAG_STARTING | GAMECONTROL_FLAG_STARTBEGUN | GAMECONTROL_FLAG_PRESTARTED));
    // The record of how the game was started.
    CHILD_CHECK(params.GameMode == 0 && params.CustomGame);
    CHILD_CHECK(std::strcmp(params.GameFilePath.GetText(), kSkirmish) == 0);
    CHILD_CHECK(params.CampaignIndex == -1 && params.CampaignStageIndex == -1);
    // The twelve compact records (a name of its length byte's size, then
    // 65 bytes of fields).
    std::size_t at = 0;
    // The walk starts at 0 because this record has no flag byte in front, unlike a start block. It
    // must end exactly at the last byte. A total above 12 * 66 = 792 shows that the names take up
    // bytes too.
    for (int i = 0; i < 12 && at < params.Players.size(); ++i) at += 1 + params.Players[at] + 65;
    CHILD_CHECK(at == params.Players.size() && at > 12 * 66);
    CHILD_CHECK(std::memcmp(&params.AppVersion, &XxxGameSessionLink().GetAppInfo().version, sizeof(XxxVersion)) == 0);
    session.SetStarted();
    CHILD_CHECK((session.GetFlags() & (GAMECONTROL_FLAG_STARTING | GAMECONTROL_FLAG_RUNNING)) ==
                GAMECONTROL_FLAG_RUNNING);
    session.LeaveGame(false);
    session.EndGame();
    CHILD_CHECK(g_pGameServer == nullptr && session.GetScenario() == nullptr);
    CHILD_CHECK(session.GetMeasure(0) == nullptr && NetGetManagerMeasure("NetMgr") == nullptr);
    // Everything the start had set is gone after EndGame except the custom-game flag, the same
    // state that InitGame(true, false) gives.
    CHILD_CHECK(session.GetFlags() == GAMECONTROL_FLAG_CUSTOM);
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The started skirmish names its players as the game shows them: the local
// human after the current profile, the computer player from the scenario's
// name, its difficulty and the computer's text of the data's master table.
TEST_F(GameControlTest, TheSkirmishNamesItsPlayersFromTheProfileAndTheDataTexts) {
  const int answer = SimTestInChild([] {
    // The profile name is set before the game is made, and it is looked for in the human player's
    // slot after the start.
    g_PlayerProfile.SetName("Ada");
    CGameControl session;
    CHILD_CHECK(CreateSkirmish(session) == static_cast<int>(GAMECONTROL_OK));
    // As the main menu's "Skirmish" starts it: slot 0 is the local player's.
    CPlayer::TakeScenarioSlots();
    CHILD_CHECK(session.StartGame() == 0);
    const CPlayer* human = CPlayer::Get(0);
    const CPlayer* computer = CPlayer::Get(1);
    CHILD_CHECK(human != nullptr && computer != nullptr);
    if (std::strcmp(human->GetName(), "Ada") != 0 || std::strcmp(computer->GetName(), "Meadow Lord [Easy Computer]") != 0)
      std::fprintf(stderr, "names \"%s\", \"%s\"\n", human->GetName(), computer->GetName());
    CHILD_CHECK(std::strcmp(human->GetName(), "Ada") == 0);
    CHILD_CHECK(std::strcmp(computer->GetName(), "Meadow Lord [Easy Computer]") == 0);
    session.LeaveGame(false);
    session.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// A skirmish computer player the staging room puts in the scenario's human
// slot is one in the slot's record too once the game starts (what the
// computer player reads of its own slot), as the scenario's own computer
// player is; before the start the record holds the scenario's type.
TEST_F(GameControlTest, AComputerPlayerInTheScenariosHumanSlotIsOneInItsSlotRecord) {
  const int answer = SimTestInChild([] {
    CGameControl session;
    CHILD_CHECK(CreateSkirmish(session) == static_cast<int>(GAMECONTROL_OK));
    CPlayer::TakeScenarioSlots();
    // The type is changed after the scenario's slots were taken and before the start. The record
    // must not follow at once, as the next check shows; StartGame brings it up to date.
    CPlayer::Get(0)->SetType(kPlayerTypeSkirmishAI);
    CHILD_CHECK(g_aPlayerRecords[0].dwSlotType != kPlayerTypeSkirmishAI);
    CHILD_CHECK(session.StartGame() == 0);
    if (g_aPlayerRecords[0].dwSlotType != kPlayerTypeSkirmishAI || g_aPlayerRecords[1].dwSlotType != kPlayerTypeSkirmishAI)
      std::fprintf(stderr, "slot types %u, %u\n", static_cast<unsigned>(g_aPlayerRecords[0].dwSlotType),
                   static_cast<unsigned>(g_aPlayerRecords[1].dwSlotType));
    CHILD_CHECK(g_aPlayerRecords[0].dwSlotType == kPlayerTypeSkirmishAI);
    CHILD_CHECK(g_aPlayerRecords[1].dwSlotType == kPlayerTypeSkirmishAI);
    // Slot 2 is the counter-check: the start must not mark every record as a computer player.
    CHILD_CHECK(g_aPlayerRecords[2].dwSlotType != kPlayerTypeSkirmishAI);
    session.LeaveGame(false);
    session.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// Preload services that record every request but hand out nothing, so that
// the started game draws and sounds as it would without them.
class CRecordingOnlyPreloadServices : public CFakePreloadServices {
 public:
  CW3Texture* GetDefaultTexture() override { return nullptr; }
  CW3Object* GetDefaultObject() override { return nullptr; }
  CW3ObjectInstance* GetDefaultInstance() override { return nullptr; }
  DWORD LoadObject(CW3Object** ppObject, const char* pszName, CResourceSource* pSource, bool bDynamic,
                   CResourceSource* pParticleSource) override {
    // The base class records the request and its code is passed on, but the object is taken away
    // again. The caller therefore sees the recorded result together with a null object.
    const DWORD result = CFakePreloadServices::LoadObject(ppObject, pszName, pSource, bDynamic, pParticleSource);
    *ppObject = nullptr;
    return result;
  }
  CW3Texture* LoadTexture(const char* pszName, CResourceSource* pSource, int iLevel, bool bGui) override {
    (void)CFakePreloadServices::LoadTexture(pszName, pSource, iLevel, bGui);
    return nullptr;
  }
  se::CSample* LoadSample(const char* pszName, bool bDynamic) override {
    (void)CFakePreloadServices::LoadSample(pszName, bDynamic);
    return nullptr;
  }
  // The samples handed out are null, so there is nothing to count references on.
  void AddSampleRefs(se::CSample*, int) override {}
};

// The real start preloads while it starts the game server: the needed
// types' files each once, the load screen showing the three phases, and the
// local player's race's music and announcements in the game's sound.
TEST_F(GameControlTest, TheSkirmishStartPreloadsWhatItsTypesNameOnce) {
  const int answer = SimTestInChild([] {
    CGameControl session;
    CHILD_CHECK(CreateSkirmish(session) == static_cast<int>(GAMECONTROL_OK));
    // Both ids are cleared first, so the values found after the start must have been set by it.
    g_SoundEventHandler.m_dwMusic = 0;
    g_SoundEventHandler.m_dwCannotBuild = 0;
    CRecordingOnlyPreloadServices services;
    // The services are a local object and are unregistered as soon as StartGame returns, before
    // the session is ended.
    SetGameStartPreloadServices(&services);
    CStartRecorder progress;
    g_pLoadProgress = &progress;
    const DWORD result = session.StartGame();
    g_pLoadProgress = nullptr;
    SetGameStartPreloadServices(nullptr);
    CHILD_CHECK(result == 0);
    // The phases between the server's start and its stage "Postinit".
    const auto at = [&](const char* line) {
      return std::find(progress.lines.begin(), progress.lines.end(), line) - progress.lines.begin();
    };
    const std::ptrdiff_t server = at("text gc init gameserver");
    const std::ptrdiff_t objects = at("text Loading objects");
    const std::ptrdiff_t textures = at("text Loading textures");
    const std::ptrdiff_t finalizing = at("text Finalizing objects");
    const std::ptrdiff_t postinit = at("stage 6 Postinit");
    CHILD_CHECK(server < objects && objects < textures && textures < finalizing && finalizing < postinit);
    CHILD_CHECK(postinit < static_cast<std::ptrdiff_t>(progress.lines.size()));
    // Each file once, whatever its letter case.
    std::map<std::string, int> loads;
    for (const auto& load : services.m_ObjectLoads) {
      std::string name = load.strName;
      // Names are compared in lower case, so a file requested in two spellings counts as loaded
      // twice. The cast to unsigned char is needed because tolower is undefined for negative
      // values.
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      ++loads[name];
    }
    CHILD_CHECK(!loads.empty());
    for (const auto& entry : loads) CHILD_CHECK(entry.second == 1);
    // The race's ids, slot 0 the music and slot 13 the refused placement.
    const LONG race = CPlayer::Get(CPlayer::GetLocalPlayerId())->GetNationId();
    // The race is used as an index into the sound table below, so its range is checked before the
    // first access.
    CHILD_CHECK(race >= 0 && race < 3);
    CHILD_CHECK(g_SoundEventHandler.m_dwMusic == g_adwPreloadRaceSounds[0][race]);
    CHILD_CHECK(g_SoundEventHandler.m_dwCannotBuild == g_adwPreloadRaceSounds[13][race]);
    session.LeaveGame(false);
    session.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The report callback is a plain function pointer without a data argument, so the counter has to
// be global. It is set to 0 before the start that is measured.
int g_iTypeCheckReports = 0;
void CountTypeCheckReport(const char*) { ++g_iTypeCheckReports; }

// The real start runs the rest of the entity collection's start: the type
// checks find nothing in the sample data (no "Error(s) in Game.orc" box),
// the server rules reach the types before the players' tables copy them,
// and each player's table is its own copy.
TEST_F(GameControlTest, TheSkirmishStartChecksItsTypesAndAppliesTheServerRulesToThePlayersTables) {
  const int answer = SimTestInChild([] {
    CGameControl session;
    CHILD_CHECK(CreateSkirmish(session) == static_cast<int>(GAMECONTROL_OK));
    g_iTypeCheckReports = 0;
    const PFN_EntityTypeCheckReport kept = SetEntityTypeCheckReport(&CountTypeCheckReport);
    g_ServerRules.m_bLive = 0;
    // The rule has to be on before StartGame, because the players' tables are copied from the
    // types during the start. Switched on later it would not reach the copies checked here. It is
    // switched off again right after the call.
    g_ServerRules.m_abSwitch[ServerRules::NoCostBuild] = 1;
    const DWORD result = session.StartGame();
    g_ServerRules.m_abSwitch[ServerRules::NoCostBuild] = 0;
    SetEntityTypeCheckReport(kept);
    CHILD_CHECK(result == 0);
    CHILD_CHECK(g_iTypeCheckReports == 0);
    const int local = CPlayer::GetLocalPlayerId();
    int built = 0;
    // Type indexes run from 1 to the count inclusive. Player 255 stands for the global table, and
    // the local player's entry must be a different object.
    for (int index = 1; index <= g_wEntityTypeCount; ++index) {
      const SEntityType* global = GetPlayerEntityType(index, 255);
      const SEntityType* own = GetPlayerEntityType(index, local);
      CHILD_CHECK(global != nullptr && own != nullptr && own != global);
      // Types without a build shell have no cost to look at. The counter makes sure that at least
      // one type was checked, as the loop would otherwise pass without having compared anything.
      if (own->OnBuildShell == nullptr) continue;
      ++built;
      for (float cost : own->OnBuildShell->resources.af) CHILD_CHECK(cost == 0.0f);
    }
    CHILD_CHECK(built > 0);
    session.LeaveGame(false);
    session.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The start looks up the view variables of the observer and replay view
// ("gfx_FogShader", "g_GameSpeed") in the console it finds.
TEST_F(GameControlTest, TheStartKeepsTheViewVariables) {
  const int answer = SimTestInChild([] {
    if (g_pConsole == nullptr) CHILD_CHECK(CreateConsole(0, CONSOLE_VERSION) == 0);
    CHILD_CHECK(g_pConsole->RegisterVariable("g_GameSpeed", "1", 0, nullptr, nullptr, nullptr) == 0);
    CHILD_CHECK(g_pConsole->RegisterVariable("gfx_FogShader", "1", 0, nullptr, nullptr, nullptr) == 0);
    const int speed = g_pConsole->FindVariable("g_GameSpeed");
    // Before the start neither lookup has happened: the speed index differs from the registered
    // one and the fog reads as off, although its variable holds "1". The change seen afterwards is
    // therefore the work of StartGame.
    CHILD_CHECK(speed > 0 && GetGameSpeedVariable() != speed && !IsFogOfWarOn());
    CGameControl session;
    CHILD_CHECK(CreateSkirmish(session) == static_cast<int>(GAMECONTROL_OK));
    CHILD_CHECK(session.StartGame() == 0);
    CHILD_CHECK(GetGameSpeedVariable() == speed);
    CHILD_CHECK(IsFogOfWarOn());
    session.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// A saved game or replay of the sample skirmish written by the project's
// writers: its "GameControl" entry with a start-parameters block of the
// session, its players (two started humans when asked), an empty "Weather"
// entry and, when asked, a "GameServer" entry.
std::string WriteGameFile(const char* type, const char* name, bool twoHumans, bool serverEntry) {
  // Returns the path of the written file, or an empty string when the game, its block or the file
  // could not be made. Callers check for that and remove the file themselves.
  CGameControl host;
  if (CreateSkirmish(host) != static_cast<int>(GAMECONTROL_OK)) return std::string();
  const GUID scenarioUuid = host.GetGamePreview().GetScenarioUuid();
  // The players are arranged before the block is taken, because the block carries their records.
  // The same players go into the Players.xml entry further down, so both parts of the file agree.
  CPlayer::Get(0)->SetType(kPlayerTypeHuman);
  CPlayer::Get(0)->SetStarted(true);
  CPlayer::Get(0)->SetExisting(true);
  CPlayer::Get(1)->SetType(twoHumans ? kPlayerTypeHuman : kPlayerTypeSkirmishAI);
  CPlayer::Get(1)->SetTeam(1);
  CPlayer::Get(1)->SetStarted(true);
  CPlayer::Get(1)->SetExisting(true);
  CPlayer::SetLocalPlayer(0);
  SStartParamsBlock block;
  if (host.GetStartParamsBlock(block) != GAMECONTROL_OK) return std::string();
  SGameControlEntry control;
  control.bCustomGame = true;
  control.strScenarioName = kSkirmish;
  control.scenarioUuid = scenarioUuid;
  // The entry holds a pointer to the host's settings, not a copy, so the host must live until the
  // GameControl entry has been written.
  control.pSettings = &host.GetGameSettings();
  control.startParams.assign(block.pData, block.pData + block.dwSize);
  std::vector<SGameFilePackageEntry> entries;
  // The first argument chooses the form of the archive: true for the .xml entry and false for the
  // .bin entries, matching the names they are stored under.
  entries.push_back({"GameControl.bin", WritePropertyArchiveBytes(false, [&](IPropertyArchive& ar) {
                       XxxWriteGameControlEntry(ar, control);
                     })});
  entries.push_back({"Players.xml", WritePropertyArchiveBytes(true, [](IPropertyArchive& ar) {
                       CPlayer::Serialize(ar, false);
                     })});
  entries.push_back({"Weather.bin", WritePropertyArchiveBytes(false, [](IPropertyArchive&) {})});
  // Four arbitrary bytes are enough, since the file is meant to be refused for having this entry.
  if (serverEntry) entries.push_back({"GameServer.bin", {1, 2, 3, 4}});
  // A saved game's computer players: the entry's version 1 and no holder.
  if (std::strcmp(type, "SavedGame") == 0) entries.push_back({"AI.bin", {1, 0, 0, 0, 0}});
  GUID fileUuid{};
  fileUuid.Data1 = 0x5eed;
  const std::vector<BYTE> bytes =
      XxxBuildGameFilePackage(XxxMakeGameFileHeader(XxxGameSessionLink().GetAppInfo(), type, fileUuid), entries);
  // The process number in the name keeps test runs at the same time from writing to each other's
  // files.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vorna-session-" + std::to_string(getpid()) + "-" + name)).string();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  XxxGameSessionLink().SetSessionSettings(nullptr);
  return out.good() ? path : std::string();
}

TEST_F(GameControlTest, StartOfAGameFileThatCannotBePlayedIsRefused) {
  struct SCase {
    const char* name;
    const char* type;
    const char* file;
    bool twoHumans;
    bool serverEntry;
    const char* step;
    DWORD code;
  };
  // Both files pass CreateGame and fail in StartGame, each at its own step. A server state in a
  // replay is found at "Init network", and two humans in a single-player saved game at "Init
  // gameui".
  const SCase cases[] = {
      {"replay holding a server state", "Replay", "Server.rep", false, true, "Init network", 0x80048811u},
      {"single-player saved game of two humans", "SavedGame", "Two.sav", true, false, "Init gameui", 0x8004A811u},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row has a child process of its own, so what a failed start leaves in global state
    // cannot influence the next row.
    const int answer = SimTestInChild([&] {
      const std::string path = WriteGameFile(c.type, c.file, c.twoHumans, c.serverEntry);
      CHILD_CHECK(!path.empty());
      CGameControl session;
      session.InitGame(true, false);
      const DWORD created = session.CreateGame(path.c_str(), nullptr, -1, -1, nullptr);
      if (created != GAMECONTROL_OK) std::fprintf(stderr, "CreateGame: %#x\n", static_cast<unsigned>(created));
      CHILD_CHECK(created == GAMECONTROL_OK);
      const size_t start = XxxMainLogText().size();
      const DWORD result = session.StartGame();
      // The file is removed before the checks, because a failing check leaves the function at
      // once.
      std::remove(path.c_str());
      if (result != c.code) std::fprintf(stderr, "StartGame: %#x\n", static_cast<unsigned>(result));
      CHILD_CHECK(result == c.code);
      const std::string log = XxxMainLogText().substr(start);
      char line[128];
      // The format pads to ten characters including the prefix, which gives 0x80048811, the form
      // used by the log.
      std::snprintf(line, sizeof(line), "GameControl exception: %s [%#010x: ", c.step, static_cast<unsigned>(c.code));
      CHILD_CHECK(log.find(line) != std::string::npos);
      CHILD_CHECK(log.find("savedgame/replay: \"" + path + "\"") != std::string::npos);
      CHILD_CHECK((session.GetFlags() & GAMECONTROL_FLAG_STARTING) == 0);
      // A failed StartGame cleans up after itself: without any call to EndGame, the scenario, the
      // server and the measures are gone.
      CHILD_CHECK(session.GetScenario() == nullptr && g_pGameServer == nullptr && session.GetMeasure(0) == nullptr);
      XxxGameSessionLink().SetSessionSettings(nullptr);
      return 0;
    });
    EXPECT_EQ(answer, 0);
  }
}

// A game file asked for in a mode it cannot be played in is refused before
// anything is created; -1 takes the file's own mode.
TEST_F(GameControlTest, GameFileAskedInAnotherModeIsRefused) {
  const int answer = SimTestInChild([] {
    const std::string replay = WriteGameFile("Replay", "Mode.rep", false, false);
    const std::string saved = WriteGameFile("SavedGame", "Mode.sav", false, false);
    CHILD_CHECK(!replay.empty() && !saved.empty());
    struct SCase {
      const std::string* path;
      int mode;
      DWORD code;
      int modeAfter;
    };
    // The refused rows carry -1 as their mode afterwards, but it is not compared; the mode is
    // checked for accepted files only. Asking with -1 and asking with the file's own mode lead to
    // the same result.
    const SCase cases[] = {
        {&replay, GAMECONTROL_MODE_SAVEDGAME, 0x80048811u, -1}, {&replay, GAMECONTROL_MODE_NEWGAME, 0x80048811u, -1},
        {&saved, GAMECONTROL_MODE_REPLAY, 0x80048811u, -1},    {&replay, -1, GAMECONTROL_OK, GAMECONTROL_MODE_REPLAY},
        {&replay, GAMECONTROL_MODE_REPLAY, GAMECONTROL_OK, GAMECONTROL_MODE_REPLAY},
        {&saved, -1, GAMECONTROL_OK, GAMECONTROL_MODE_SAVEDGAME},
    };
    for (const SCase& c : cases) {
      CGameControl session;
      session.InitGame(true, false);
      const size_t start = XxxMainLogText().size();
      const DWORD result = session.CreateGame(c.path->c_str(), nullptr, c.mode, -1, nullptr);
      if (result != c.code)
        std::fprintf(stderr, "%s mode %d: %#x\n", c.path->c_str(), c.mode, static_cast<unsigned>(result));
      CHILD_CHECK(result == c.code);
      const std::string log = XxxMainLogText().substr(start);
      if (c.code != GAMECONTROL_OK) {
        CHILD_CHECK((session.GetFlags() & GAMECONTROL_FLAG_CREATED) == 0);
        // Here the logged code and the returned one are the same, 0x80048811. A missing file
        // differs: its returned code is chosen by the mode that was asked for.
        CHILD_CHECK(log.find("ERROR: CGameControl::CreateGame failed (error: 0x80048811 \"") != std::string::npos);
        CHILD_CHECK(log.find("\" ; game file: \"" + *c.path + "\")") != std::string::npos);
      } else {
        CHILD_CHECK((session.GetFlags() & GAMECONTROL_FLAG_CREATED) != 0);
        CHILD_CHECK(session.GetGameMode() == c.modeAfter);
        CHILD_CHECK(log.find("CreateGame failed") == std::string::npos);
      }
      XxxGameSessionLink().SetSessionSettings(nullptr);
    }
    std::remove(replay.c_str());
    std::remove(saved.c_str());
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(GameControlTest, CampaignStageMissingFromItsPackageIsRefused) {
  const int answer = SimTestInChild([] {
    CGameControl session;
    CHILD_CHECK(CreateSkirmish(session) == static_cast<int>(GAMECONTROL_OK));
    GUID uuid{};
    uuid.Data1 = 0xca3;
    const std::vector<BYTE> bytes = XxxBuildGameFilePackage(
        XxxMakeGameFileHeader(XxxGameSessionLink().GetAppInfo(), "Campaign", uuid),
        {{"Stage2.scn", {1, 2, 3}}});
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vorna-session-" + std::to_string(getpid()) + ".cmp")).string();
    {
      // The stream is closed at the end of this block, so all bytes are in the file before
      // StartGame opens it.
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // A stage of the campaign whose scenario the package should hold.
    session.SetCampaignPath(path.c_str());
    session.SetScenarioPath(".\\Stage1.scn");
    session.SetFlag(GAMECONTROL_FLAG_CAMPAIGN, true);
    const size_t start = XxxMainLogText().size();
    const DWORD result = session.StartGame();
    std::remove(path.c_str());
    CHILD_CHECK(result == GAMECONTROL_E_SCENARIOMISSING);
    const std::string log = XxxMainLogText().substr(start);
    // The step name proves which source was searched: with the campaign flag and path set, the
    // scenario is looked for in the package and not in the game data.
    CHILD_CHECK(log.find("GameControl exception: Get from campaign file [0x8004a802: ") != std::string::npos);
    CHILD_CHECK(log.find("campaign: \"" + path + "\")") != std::string::npos);
    CHILD_CHECK(session.GetScenario() == nullptr && session.GetMeasure(0) == nullptr);
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(GameControlTest, FailedStartEndsTheSessionAndANewStartSucceeds) {
  const int answer = SimTestInChild([] {
    CGameControl session;
    CHILD_CHECK(CreateSkirmish(session) == static_cast<int>(GAMECONTROL_OK));
    // The path is replaced after a successful creation, so the failure happens in the middle of
    // StartGame, with some steps already done.
    session.SetScenarioPath("Scenarios\\Absent.scn");
    std::vector<std::string> steps;
    CGameControl::SetStepTracer([&](const char* step) { steps.emplace_back(step); });
    const size_t start = XxxMainLogText().size();
    CHILD_CHECK(session.StartGame() == GAMECONTROL_E_SCENARIOMISSING);
    CGameControl::SetStepTracer(nullptr);
    const std::string log = XxxMainLogText().substr(start);
    CHILD_CHECK(log.find("GameControl exception: Get from game data [0x8004a802: ") != std::string::npos);
    // The error is logged by the step that looked for the file, by "Load scenario" around it, and
    // at the end by StartGame itself. The last line lists the scenario, saved game and campaign
    // paths, with empty quotes for those not set.
    CHILD_CHECK(log.find("GameControl exception: Load scenario [0x8004a802: ") != std::string::npos);
    CHILD_CHECK(log.find("ERROR: CGameControl::StartGame failed (error: 0x8004a802 \"") != std::string::npos);
    CHILD_CHECK(log.find("; scenario: \"Scenarios\\Absent.scn\" ; savedgame/replay: \"\" ; campaign: \"\")") !=
                std::string::npos);
    // Steps behind the failing one must not run; initializing the players would need the scenario
    // that was not loaded.
    CHILD_CHECK(std::find(steps.begin(), steps.end(), "Init players") == steps.end());
    CHILD_CHECK((session.GetFlags() & GAMECONTROL_FLAG_STARTING) == 0);
    CHILD_CHECK(session.GetScenario() == nullptr && g_pGameServer == nullptr);
    for (int i = 0; i < CGameControl::kMeasureCount; ++i) CHILD_CHECK(session.GetMeasure(i) == nullptr);
    // The same session object is used again without an EndGame in between, so the failed start
    // must have left it fit for a new game.
    CHILD_CHECK(CreateSkirmish(session) == static_cast<int>(GAMECONTROL_OK));
    CHILD_CHECK(session.StartGame() == 0);
    session.EndGame();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
