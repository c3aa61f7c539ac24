/*
 * Checks how a campaign stage or a preset game is named, judged startable and created. The fixture
 * installs a test session link and fills the global catalogue with one small campaign, and the
 * tests then call the free functions on filled records or CreateCampaignGame on a local
 * CGameControl. Two tests that load real scenarios into g_GameControl run their bodies through
 * SimTestInChild and compare only its answer with 0. Global data, the settings pointer and the
 * player records are shared between tests, so TearDown has to put them back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/objects/XxxMemStream.h"
#include "game/gamefiles/tests/GameFileTestSupport.h"
#include "game/players/Player.h"
#include "game/players/PlayerSession.h"
#include "game/session/CampaignGames.h"
#include "game/session/GameControl.h"
#include "game/settings/GameModeParams.h"
#include "game/startup/StartupState.h"
#include "game/tests/SimulationTestSupport.h"
#include "gamedata/resources/ResourceRoot.h"
#include "gamedata/resources/tests/ResourceTestSupport.h"
#include "gamedata/tables/GameData.h"

namespace {

// The empty braces zero whatever else the struct holds, so a version differs from another only by
// the three parts given here.
XxxVersion Version(BYTE major, BYTE minor, WORD build) {
  XxxVersion v = {};
  v.m_byMajor = major;
  v.m_byMinor = minor;
  v.m_wBuild = build;
  return v;
}

class CampaignGamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // These two bound the version cases of Fill: a record written by 1.0.999 lies below the lowest
    // accepted 1.1.0, and one that asks for 1.3.0 lies above the running 1.2.100.
    link.app.version = Version(1, 2, 100);
    link.app.lowVersion = Version(1, 1, 0);
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Tests within one process reuse the name, which is why TearDown removes the folder.
    m_install = std::filesystem::temp_directory_path() / ("vorna_cg_" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_install);
    // The trailing slash belongs to the value, since the movie test expects the video path to be
    // this string with the file name appended directly.
    link.install = m_install.string() + "/";
    // The catalogue: one campaign of a scenario stage, a cinematic and an
    // interlude.
    g_GameData.m_CampaignRoot.Clear();
    CCampaignEntry* campaign = g_GameData.m_CampaignRoot.AddStage();
    campaign->SetTitle("First");
    campaign->Uuid = XxxNewGuid();
    const struct {
      int type;
      const char* title;
      const char* path;
    } stages[] = {{1, "Opening", "Scenarios\\None.scn"}, {2, "Film", "Intro.avi"}, {4, "Between", "x.scn"}};
    // The stages get indices 0 to 2 in table order. Tests rely on that: index 1 is the cinematic,
    // and index 3 is the first one past the end.
    for (const auto& s : stages) {
      CCampaignEntry* stage = campaign->AddStage();
      stage->Type = s.type;
      stage->SetTitle(s.title);
      stage->Path = s.path;
    }
    // The cinematic test points the global root at objects on its own stack; without this saved
    // pointer it would dangle once that test returns.
    m_pOldRoot = g_GameData.m_pRoot;
  }
  // Runs before the fixture's members are destroyed, so the scoped link is still installed when
  // the session settings are reset through it.
  void TearDown() override {
    g_GameData.m_pRoot = m_pOldRoot;
    g_GameData.m_CampaignRoot.Clear();
    XxxGameSessionLink().SetSessionSettings(nullptr);
    g_PlayerSession = SPlayerSessionView{};
    CPlayer::InitGame();
    ResetPlayerRecords();
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::filesystem::remove_all(m_install, ignored);
  }

  // Both versions are taken from the link, so a record filled this way passes the version check
  // and a test sees only the effect of its other values.
  void Fill(GameModeParams& p, int mode, int campaign, int stage, const char* path) const {
    p.AppVersion = link.app.version;
    p.AppLowVersion = link.app.lowVersion;
    p.GameMode = mode;
    p.CampaignIndex = campaign;
    p.CampaignStageIndex = stage;
    p.GameFilePath = path;
  }

  // A record: game mode, campaign, stage, path; version 1 an older writer,
  // 2 a record that asks for a later program.
  struct SRecord {
    int mode, campaign, stage;
    std::string path;
    int version;
  };
  // The version cases overwrite one field each and must come after the common fill, which would
  // otherwise set it back to the link's value.
  void Fill(GameModeParams& p, const SRecord& r) const {
    Fill(p, r.mode, r.campaign, r.stage, r.path.c_str());
    if (r.version == 1) p.AppVersion = Version(1, 0, 999);
    if (r.version == 2) p.AppLowVersion = Version(1, 3, 0);
  }

  // Declared before the scope that refers to it: members are destroyed in reverse order, so the
  // scope ends while the link still exists.
  CTestSessionLink link;
  CScopedSessionLink scoped{link};
  std::filesystem::path m_install;
  CResourceRoot* m_pOldRoot = nullptr;
};

TEST_F(CampaignGamesTest, GameModeNamesAndMoviePaths) {
  const struct {
    int mode;
    const char* name;
  } modes[] = {{0, "GameMode.NewGame.Name"}, {1, "GameMode.SavedGame.Name"}, {2, "GameMode.Replay.Name"},
               {3, ""}, {-1, ""}};
  // Modes on either side of the known range, 3 and -1, must give an empty name.
  for (const auto& m : modes) EXPECT_EQ(GetGameModeName(m.mode), m.name) << m.mode;
  // A name with its extension and one without must lead to the same three paths: the extension is
  // replaced, not appended to.
  for (const char* name : {"Intro.avi", "Intro"}) {
    const SMoviePaths paths = GetMoviePaths(name);
    EXPECT_EQ(paths.video, link.install + "Intro.ork");
    EXPECT_EQ(paths.sound, "Sound\\Movie\\Intro.ogg");
    EXPECT_EQ(paths.subtitles, ".\\Movie\\Intro.sub");
  }
}

TEST_F(CampaignGamesTest, PresetGameNamesAndToolTips) {
  const struct {
    const char* what;
    SRecord record;
    const char* text;
    std::string tip;
  } cases[] = {
      {"not set", {-1, -1, -1, "x", 0}, "PresetGame.Default.Name", "PresetGame.Default.Tooltip"},
      {"written by an older program", {0, 0, 0, "x", 1}, "PresetGame.Default.Name",
       "PresetGame.InvalidParams.Tooltip"},
      {"for a later program", {0, 0, 0, "x", 2}, "PresetGame.Default.Name", "PresetGame.InvalidParams.Tooltip"},
      {"replay", {2, -1, -1, "$SavePath$\\Replay\\Last.rep", 0}, "PresetGame.Replay.Name",
       "PresetGame.Replay.Tooltip Last.rep"},
      {"custom game, continue", {1, -1, -1, "$ProfilePath$\\SavedGame\\g.sav", 0}, "PresetGame.CustomGame.Name",
       "PresetGame.CustomGame.Continue.Tooltip g.sav"},
      {"custom game, play", {0, -1, -1, "Scenarios\\Skirmish.scn", 0}, "PresetGame.CustomGame.Name",
       "PresetGame.CustomGame.Play.Tooltip Skirmish.scn"},
      {"custom campaign", {0, -1, 1, "Campaign\\Own.cmp", 0}, "PresetGame.CustomCampaign.Name", ""},
      {"catalogue campaign, play", {0, 0, 1, "x", 0}, "PresetGame.Campaign.Name",
       "PresetGame.Campaign.Play.Tooltip First: Film"},
      {"catalogue campaign, continue", {1, 0, 0, "x", 0}, "PresetGame.Campaign.Name",
       "PresetGame.Campaign.Continue.Tooltip First: Opening"},
      {"finished campaign", {0, 0, 3, "x", 0}, "PresetGame.Campaign.Name",
       "PresetGame.Campaign.Completed.Tooltip First"},
  };
  // The indices choose the text. With campaign -1, stage -1 means a custom game and stage 1 a
  // custom campaign. With campaign 0, stage 1 names "First: Film", while stage 3, one past the
  // last, counts as completed and names only the campaign.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameModeParams p;
    Fill(p, c.record);
    EXPECT_EQ(GetPresetGameText(p), c.text);
    // An empty tip in the table means the subtext is not checked for that case, not that it is
    // expected to be empty.
    if (!c.tip.empty()) {
      EXPECT_EQ(GetPresetGameSubtext(p), c.tip);
    }
    // Only unset records and those with an unfit version are asserted here; for the others the
    // answer depends on files or stages, which the next test covers.
    if (c.record.version != 0 || c.record.mode == -1) {
      EXPECT_FALSE(CanStartPresetGame(p));
    }
  }
}

// The startable catalogue record has the path "x", which names no file: for a catalogue campaign
// the stage decides, and the path matters only when the campaign is -1.
TEST_F(CampaignGamesTest, CanStartPresetGameAsksForTheFileOrTheStage) {
  const std::string scenario = (m_install / "s.scn").string();
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // check reads the file.
  std::ofstream(scenario) << "not a scenario";
  const struct {
    const char* what;
    SRecord record;
    bool can;
  } cases[] = {
      {"a catalogue stage", {0, 0, 2, "x", 0}, true},
      {"a stage the campaign does not have", {0, 0, 3, "x", 0}, false},
      {"a campaign the catalogue does not have", {0, 4, 0, "x", 0}, false},
      {"a missing game file", {1, -1, -1, "Nowhere\\g.sav", 0}, false},
      {"a folder", {0, -1, -1, m_install.string(), 0}, false},
      {"a file that does not read", {0, -1, -1, scenario, 0}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameModeParams p;
    Fill(p, c.record);
    EXPECT_EQ(CanStartPresetGame(p), c.can);
  }
}

TEST_F(CampaignGamesTest, IndicesOutsideTheCatalogueCreateNothing) {
  // A bad campaign index and a bad stage index give different codes. The negative cases avoid the
  // pair -1, -1, because that asks to continue the current campaign.
  const struct {
    int campaign;
    int stage;
    DWORD code;
  } cases[] = {{1, 0, GAMECONTROL_E_STAGEMISSING},
               {-5, 0, GAMECONTROL_E_STAGEMISSING},
               {0, 3, GAMECONTROL_E_SCENARIOMISSING},
               {0, -7, GAMECONTROL_E_SCENARIOMISSING}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.campaign) + "," + std::to_string(c.stage));
    // A new session for each case, so a created flag could come only from the call under test.
    CGameControl session;
    EXPECT_EQ(session.CreateCampaignGame(c.campaign, c.stage), c.code);
    EXPECT_EQ(session.GetFlags() & GAMECONTROL_FLAG_CREATED, 0u);
  }
  // No campaign yet to continue.
  CGameControl session;
  EXPECT_EQ(session.CreateCampaignGame(-1, -1), GAMECONTROL_E_STAGEMISSING);
}

TEST_F(CampaignGamesTest, ACinematicStageNeedsItsMovieFilesAndLoadsNoScenario) {
  CTempDataFolder data;
  data.Write("", {{"Sound\\Movie\\Intro.ogg", "ogg"}});
  CResourceRoot root;
  root.SetRoot(data.DataPath().c_str());
  CTempDataFolder empty;
  empty.Write("", {{"Other.txt", ""}});
  CResourceRoot emptyRoot;
  emptyRoot.SetRoot(empty.DataPath().c_str());
  const std::filesystem::path video = m_install / "Intro.ork";
  const struct {
    const char* what;
    bool video;
    bool videoFolder;
    CResourceRoot* root;
    DWORD code;
  } cases[] = {
      {"no files", false, false, &emptyRoot, 0x80048801u},
      {"no sound", true, false, &emptyRoot, 0x80048801u},
      {"no video", false, false, &root, 0x80048801u},
      {"the video a folder", false, true, &root, 0x80048801u},
      {"both", true, false, &root, GAMECONTROL_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case left, be it a file or a folder; a path that does not exist is
    // no error.
    std::filesystem::remove_all(video);
    // An empty file is enough, as the check is for presence and not for content.
    if (c.video) std::ofstream(video) << "";
    if (c.videoFolder) std::filesystem::create_directories(video);
    g_GameData.m_pRoot = c.root;
    CGameControl session;
    EXPECT_EQ(session.CreateCampaignGame(0, 1), c.code);
    // Stage, campaign, mode and the campaign flag are set even when the files are missing; only
    // the created flag depends on success. The preview kind stays -1 in every case because a
    // cinematic loads no scenario.
    EXPECT_EQ(session.GetCurrentStage(), 1);
    EXPECT_EQ(session.GetCampaign(), 0);
    EXPECT_EQ(session.GetGameMode(), GAMECONTROL_MODE_NEWGAME);
    EXPECT_EQ(session.GetGamePreview().GetKind(), -1);
    EXPECT_NE(session.GetFlags() & GAMECONTROL_FLAG_CAMPAIGN, 0u);
    EXPECT_EQ((session.GetFlags() & GAMECONTROL_FLAG_CREATED) != 0, c.code == GAMECONTROL_OK);
  }
}

TEST_F(CampaignGamesTest, ACustomCampaignContinuesThroughCreateGame) {
  std::vector<std::string> steps;
  // The tracer holds a reference to the local vector, so it must be taken off before the vector
  // goes out of scope, and before the direct call below, whose steps would be added to the list.
  CGameControl::SetStepTracer([&](const char* step) { steps.push_back(step); });
  CGameControl session;
  // The session stands at stage 2, so continuing must ask for stage 3, the number the direct call
  // passes.
  session.SetCampaign(&session.GetCustomCampaign(), false, 2);
  session.SetCampaignPath("Campaign\\Own.cmp");
  session.SetFlag(GAMECONTROL_FLAG_CAMPAIGN, true);
  // The package is not there: the answer is CreateGame's for the next stage
  // of the same file.
  const DWORD code = session.CreateCampaignGame(-1, -1);
  CGameControl::SetStepTracer(nullptr);
  EXPECT_TRUE(XxxFailed(code));
  CGameControl direct;
  direct.InitGame(true, false);
  EXPECT_EQ(code, direct.CreateGame("Campaign\\Own.cmp", nullptr, 0, 3, nullptr));
  // An assertion rather than an expectation, since the next lines index the vector and must not
  // run on a shorter one.
  ASSERT_GE(steps.size(), 3u);
  EXPECT_EQ(steps[0], "CreateCampaignGame");
  EXPECT_EQ(steps[1], "Continue custom campaign");
  EXPECT_NE(std::find(steps.begin(), steps.end(), "Load game preview"), steps.end());
  // The stage has moved on from 2 to 3 although the creation failed.
  EXPECT_EQ(session.GetCurrentStage(), 3);
}

// The sample data's campaign, played on: its stages are the sample
// scenarios.
TEST_F(CampaignGamesTest, TheSampleCampaignContinuesStageByStage) {
  const int answer = SimTestInChild([] {
    GameModeParams params;
    CHILD_CHECK(g_GameControl.CreateCampaignGame(0, 0, &params) == GAMECONTROL_OK);
    CHILD_CHECK(g_GameControl.GetCurrentStage() == 0);
    CHILD_CHECK((g_GameControl.GetFlags() & (GAMECONTROL_FLAG_CREATED | GAMECONTROL_FLAG_CAMPAIGN)) ==
                (GAMECONTROL_FLAG_CREATED | GAMECONTROL_FLAG_CAMPAIGN));
    CHILD_CHECK(std::strstr(g_GameControl.GetScenarioPath().GetText(), "CinderFord.scn") != nullptr);
    // With -1, -1 the session goes on from its own stage, here from 0 to 1.
    CHILD_CHECK(g_GameControl.CreateCampaignGame(-1, -1, &params) == GAMECONTROL_OK);
    CHILD_CHECK(g_GameControl.GetCurrentStage() == 1);
    CHILD_CHECK(std::strstr(g_GameControl.GetScenarioPath().GetText(), "Skirmish.scn") != nullptr);
    CHILD_CHECK((g_GameControl.GetFlags() & GAMECONTROL_FLAG_INTERLUDE) == 0);
    // The same stage as an interlude.
    g_GameData.m_CampaignRoot.GetStage(0)->GetStage(1)->Type = 4;
    // Names the stage outright instead of continuing, which would move past it; the changed type
    // takes effect because the stage's entry is consulted at each creation.
    CHILD_CHECK(g_GameControl.CreateCampaignGame(0, 1, &params) == GAMECONTROL_OK);
    CHILD_CHECK((g_GameControl.GetFlags() & GAMECONTROL_FLAG_INTERLUDE) != 0);
    // Past the last stage.
    CHILD_CHECK(g_GameControl.CreateCampaignGame(-1, -1, &params) == GAMECONTROL_E_SCENARIOMISSING);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(CampaignGamesTest, APresetCustomGameTakesItsPlayersAndLocalPlayer) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(g_GameControl.InitGame(true, false) == GAMECONTROL_OK);
    CHILD_CHECK(g_GameControl.CreateGame("Scenarios\\Skirmish.scn", nullptr, -1, -1, nullptr) == GAMECONTROL_OK);
    CPlayer::Get(3)->SetName("Keeper");
    CXxxDArrayBase array;
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    // The records are written back to back in id order, and the array's bytes then become the
    // preset's player block.
    for (int id = 0; id < kPlayerNormalCount; ++id) CHILD_CHECK(!XxxFailed(CPlayer::Get(id)->SaveToStream(stream)));
    GameModeParams params;
    // The versions come from the link in force inside the child, so the preset passes the version
    // check.
    params.AppVersion = XxxGameSessionLink().GetAppInfo().version;
    params.AppLowVersion = XxxGameSessionLink().GetAppInfo().lowVersion;
    params.GameMode = 0;
    params.CustomGame = true;
    params.GameFilePath = "Scenarios\\Skirmish.scn";
    params.Players.assign(array.items, array.items + array.count);
    params.LocalPlayerId = 2;
    CHILD_CHECK(CanStartPresetGame(params));  // a scenario of the data set
    CHILD_CHECK(CreatePresetGame(params) == GAMECONTROL_OK);
    CHILD_CHECK(std::strcmp(CPlayer::Get(3)->GetName(), "Keeper") == 0);
    CHILD_CHECK(CPlayer::GetLocalPlayerId() == 2);
    // A player block cut short is refused with the stream's code.
    params.Players.resize(params.Players.size() / 2);
    // Half of the block ends before the last player's record does, so reading the players fails
    // although the scenario itself is unchanged.
    CHILD_CHECK(CreatePresetGame(params) == 0x80048005u);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
