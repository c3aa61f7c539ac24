/*
 * Checks how files on disk turn into a game-file record, and which modes, team limits and failure
 * codes come out of it. Most tests write scenarios, saved games, replays or campaigns into a
 * temporary folder tree, pass a path to the fixture's Load, and compare the returned code, the
 * record and the three missing flags. Saved games and replays are built in memory from a recipe,
 * which fills the shared player table, writes it into the package and then resets it. The record
 * and the session link belong to the fixture, so a second load in a test starts from what the
 * first one left. Several tests rely on that to show that a failed load clears the record.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/VrnFileException.h"
#include "game/gamefiles/CampaignFile.h"
#include "game/gamefiles/GameControlEntry.h"
#include "game/gamefiles/GameFile.h"
#include "game/gamefiles/GameFileArchive.h"
#include "game/gamefiles/GameFilePackage.h"
#include "game/gamefiles/tests/GameFileTestSupport.h"
#include "game/players/tests/PlayerTestSupport.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/scenario/Scenario.h"
#include "world/scenario/ScenarioPackage.h"
#include "world/scenario/tests/ScenarioChunkBytes.h"

namespace {

const GUID kEditorUuid = TestGuid("{6A1B0C2D-0000-4000-8000-000000000002}");
// Not among the applications that SetUp gives the link, so files written under it are refused with
// XXX_E_BADFORMAT.
const GUID kOtherAppUuid = TestGuid("{6A1B0C2D-0000-4000-8000-000000000003}");
const GUID kScenarioUuid = TestGuid("{0B5E0000-1111-4222-8333-444455556666}");
// Differs from kScenarioUuid in the last four digits only, so a comparison that stops early would
// take the two for the same scenario.
const GUID kOtherUuid = TestGuid("{0B5E0000-1111-4222-8333-444455550000}");
const GUID kSavedUuid = TestGuid("{5A7E0000-1111-4222-8333-444455556666}");

XxxVersion V(const char* text) {
  // Value-initialised first, so a part that the text leaves out, such as the fourth of "1.0.2762",
  // does not begin with an indeterminate value.
  XxxVersion version{};
  version.Parse(text);
  return version;
}

// A GUID has no padding between its fields (4 + 2 + 2 + 8 bytes), so comparing the raw bytes
// compares exactly its value.
bool SameGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

// The player set-up leaf of a scenario, made by hand: one player block (10)
// per slot with its slot type (leaf 25, u32).
std::vector<BYTE> PlayerSetupOf(const std::vector<DWORD>& types) {
  using namespace scenario_bytes;
  std::vector<ChunkBytes> items;
  for (DWORD type : types) items.push_back(ChunkBlock(10, {ChunkValue<DWORD>(25, type)}));
  return ChunkStream(items);
}

// The options restrict the modes only together with fixes; with fixes false a load leaves all
// modes allowed, whatever the options say. Without slot types the player set-up stays untouched,
// and such a scenario loads with a player count of 0 and a team limit of 0.
std::vector<BYTE> ScenarioBytes(const GUID& id, bool fixes = false, DWORD options = kScenarioAllOptions,
                                const std::vector<DWORD>& slotTypes = {}) {
  CScenario scenario(false);
  if (!slotTypes.empty()) scenario.m_PlayerSetup = PlayerSetupOf(slotTypes);
  // This text comes back as text 2 of a loaded record; the preview test compares it there.
  scenario.m_strAuthor = "Hills of the north";
  scenario.m_ScenarioId = id;
  scenario.m_ucUseScenarioSettings = fixes ? 1 : 0;
  scenario.m_dwSelectableOptions = options;
  return BuildScenarioPackage(scenario);
}

// The fields of a record compared with a cleared one.
void ExpectCleared(const CGameFile& f) {
  // In a cleared record the kind, the game type, the speed and the stage index are -1, because 0
  // is a real value for them: a scenario file has kind 0. Sizes and counts go back to 0.
  EXPECT_EQ(f.GetKind(), -1);
  EXPECT_EQ(f.GetSettings().GetType(), -1);
  EXPECT_EQ(f.GetSettings().GetSpeed(), -1);
  EXPECT_STREQ(f.GetSettings().GetGameName(), "");
  EXPECT_EQ(f.GetPlayerCount(), 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f.GetText(i).GetLength(), 0) << i;
  EXPECT_EQ(f.GetScenarioSize(), 0u);
  EXPECT_TRUE(SameGuid(f.GetScenarioUuid(), GUID{}));
  EXPECT_TRUE(SameGuid(f.GetPreview().m_ScenarioId, GUID{}));
  EXPECT_EQ(f.GetPreview().m_iWantPictures, 0);
  EXPECT_FALSE(f.IsScenarioFromGameFile());
  EXPECT_FALSE(f.IsScenarioFromCampaign());
  // Cleared means unrestricted: without scenario information the four observer modes and the three
  // visibility modes are allowed, not forbidden.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(f.IsObserversAllowed(i)) << i;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(f.IsVisibilityAllowed(i)) << i;
  EXPECT_EQ(f.GetMaxTeams(), 0);
  EXPECT_EQ(f.GetGameFilePath().GetLength(), 0);
  EXPECT_EQ(f.GetGameFileSize(), 0u);
  EXPECT_TRUE(SameGuid(f.GetGameFileUuid(), GUID{}));
  EXPECT_FALSE(f.IsCampaign());
  EXPECT_EQ(f.GetCampaignPath().GetLength(), 0);
  EXPECT_EQ(f.GetCampaignSize(), 0u);
  EXPECT_TRUE(SameGuid(f.GetCampaignUuid(), GUID{}));
  EXPECT_EQ(f.GetStageIndex(), -1);
  EXPECT_EQ(f.GetCampaignEntry(), nullptr);
  for (bool present : f.GetStagePresence()) EXPECT_FALSE(present);
  EXPECT_FALSE(f.GetSearch());
  EXPECT_FALSE(f.HasScenarioInfo());
}

// What goes into a saved game or replay made by GameFileBytes. The defaults give a complete saved
// game of the Hills scenario without a campaign, so a test changes just the part it is about. The
// scenario file itself is not written; a test that expects the load to succeed has to put it on
// disk.
struct SGameFileRecipe {
  const char* type = "SavedGame";
  GUID uuid = kSavedUuid;
  std::string scenarioPath = "$InstallPath$\\Scenario\\Hills.scn";
  GUID scenarioUuid = kScenarioUuid;
  // An empty path also means that the control entry is written with bCampaign false.
  std::string campaignPath;
  GUID campaignUuid = {};
  // Null takes the link's own application. Otherwise the recipe just points to it, so the object
  // must live until GameFileBytes returns.
  const CXxxAppInfo* pApp = nullptr;
  bool withControl = true;
  bool withPlayers = true;
};

// Fixture with a temporary tree, a session link that points into it, and the record under test.
// The members' order matters: link is built before scoped and destroyed after it, and SetUp fills
// link only once scoped has been made from it.
class GameFileTest : public PlayerTableTest {
 protected:
  void SetUp() override {
    PlayerTableTest::SetUp();
    // The tests append relative names straight to these folder texts, as in link.install +
    // "Scenario/Hills.scn", so each has to end with a separator.
    link.install = tree.Folder("install");
    link.data = tree.Folder("data");
    link.save = tree.Folder("save");
    link.profile = tree.Folder("profile");
    // The header checks measure files against these values: a file may ask for at most version
    // 1.0.2762, must itself be at least 1.0.2500, and must carry the checksum 0x1234.
    link.app.Set("Vorna", "Vorna", kTestAppUuid, V("1.0.2762"), V("1.0.2500"), 0x1234);
    link.editor.Set("Editor", "Editor", kEditorUuid, V("1.0.2762"), V("1.0.2500"), 0x1234);
    // Name, speed and type all differ from those of a cleared record ("", -1, -1), so reading them
    // back proves that they came from the file.
    settings.SetGameName("Saved evening", true);
    settings.SetSpeed(3, true);
    settings.SetType(1, true);
  }

  // Builds the package in the order of its data: join the players, write the entries from the
  // settings and the player table, then reset the table. The joined records are six, but a load
  // counts three players, since the neutral and vision records are left out. It can be called
  // repeatedly in one test because it ends with the reset.
  std::vector<BYTE> GameFileBytes(const SGameFileRecipe& recipe) {
    Join(0, kPlayerTypeHuman, 0);
    Join(1, kPlayerTypeSkirmishAI, 1);
    Join(2, kPlayerTypeSkirmishAI, 1);
    // As every game starts them: the two neutral players and the
    // observers' vision record, none of them a player of the game.
    for (const int id : {kPlayerNeutralPassive, kPlayerNeutralHostile, kPlayerObserverVision})
      Join(id, kPlayerTypeCampaignAI, id);
    std::vector<SGameFilePackageEntry> entries;
    // Leaving out this entry or Players.xml still gives a well-formed package; loading it then
    // ends with kGameFileEntryMissing instead of XXX_E_BADFORMAT.
    if (recipe.withControl) {
      SGameControlEntry control;
      control.bCustomGame = true;
      control.strScenarioName = recipe.scenarioPath.c_str();
      control.scenarioUuid = recipe.scenarioUuid;
      // Points to the fixture's settings, so what counts is their state when the entry is written
      // below, not when the recipe was made.
      control.pSettings = &settings;
      control.startParams = {1, 2, 3};
      control.bCampaign = !recipe.campaignPath.empty();
      control.ucCampaignIndex = 0;
      control.strCampaignPathRel = recipe.campaignPath.c_str();
      control.campaignUuid = recipe.campaignUuid;
      control.ucStageIndex = 1;
      // The first argument of WriteArchiveBytes picks the form of the entry: false for the .bin
      // entry here, true for the .xml one below.
      entries.push_back({"GameControl.bin", WriteArchiveBytes(false, [&](IPropertyArchive& ar) {
                           XxxWriteGameControlEntry(ar, control);
                         })});
    }
    if (recipe.withPlayers)
      entries.push_back({"Players.xml", WriteArchiveBytes(true, [](IPropertyArchive& ar) { CPlayer::Serialize(ar, true); })});
    const std::vector<BYTE> bytes = XxxBuildGameFilePackage(
        XxxMakeGameFileHeader(recipe.pApp != nullptr ? *recipe.pApp : link.app, recipe.type, recipe.uuid), entries);
    // Has to follow the writing of Players.xml, which takes its data from the shared player table
    // and not from a copy held here.
    CPlayer::InitGame();
    return bytes;
  }

  // Calls the record's Load with defaults for what a test does not care about: no expected Uuid,
  // the kind taken from the extension (-1), no search, no stage and no campaign. Mind the order:
  // here search comes before stage, in CGameFile::Load after it.
  DWORD Load(const std::string& path, const GUID* expected = nullptr, int kind = -1, bool search = false,
             int stage = -1, CCampaignEntry* campaign = nullptr, bool campaignRequired = false) {
    // Set to true beforehand, so a false flag after the call proves that Load wrote it.
    scenarioMissing = gameFileMissing = campaignMissing = true;
    return file.Load(path.c_str(), expected, kind, stage, search, campaign, &scenarioMissing, &gameFileMissing,
                     &campaignMissing, campaignRequired);
  }

  CTempTree tree;
  CTestSessionLink link;
  CScopedSessionLink scoped{link};
  CGameSettings settings;
  CGameFile file;
  bool scenarioMissing = false, gameFileMissing = false, campaignMissing = false;
};

// The limit is half the players rounded down, but at least 2 from three players on, and 0 below
// three. So 9 gives 4, 3 gives 2 where plain halving would give 1, and 2 gives 0.
TEST(GameFileRulesTest, MaximumTeamsFollowThePlayerCount) {
  const std::pair<int, int> cases[] = {{0, 0}, {2, 0}, {3, 2}, {5, 2}, {6, 3}, {8, 4}, {9, 4}, {12, 6}};
  for (const auto& [players, teams] : cases) EXPECT_EQ(XxxMaxTeamsOfPlayers(players), teams) << players;
}

// The flags hold two independent groups, observers and visibility. A group without a set bit
// allows all its modes; as soon as one of its bits is set, just the modes with set bits remain. So
// 0x02 leaves only MapExplored but all observers, 0x20 leaves only OnDefeat but all visibility
// modes, and 0x1C restricts both groups at once.
TEST(GameFileRulesTest, RestrictionFlagsGiveTheAllowedModes) {
  struct Case {
    DWORD flags;
    bool observers[4];   // None, OnDefeat, Full, Referees
    bool visibility[3];  // HideTerrain, MapExplored, AlwaysVisible
  };
  const Case cases[] = {
      {0x02, {true, true, true, true}, {false, true, false}},
      {0x20, {false, true, false, false}, {true, true, true}},
      {0x00, {true, true, true, true}, {true, true, true}},
      {0x41, {true, false, false, false}, {false, false, true}},
      {0x1C, {false, false, true, true}, {true, false, false}},
  };
  for (const Case& c : cases) {
    // These have no starting values, so the function must write all seven elements, the forbidden
    // modes as well as the allowed ones.
    bool observers[4], visibility[3];
    XxxAllowedModesOfFlags(c.flags, observers, visibility);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(observers[i], c.observers[i]) << c.flags << " observers " << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(visibility[i], c.visibility[i]) << c.flags << " visibility " << i;
  }
}

// The extension is matched without regard to case, and a given kind must agree with it. A dot in a
// folder name does not count as an extension. "Game.sav" is never written, yet the answer with
// kind 2 is XXX_E_BADFORMAT and not a missing file, which shows that the check comes before the
// file is opened.
TEST_F(GameFileTest, ExtensionsAndKindsDecideBeforeAnythingIsRead) {
  const std::string folder = tree.Folder("maps");
  const std::vector<BYTE> scenario = ScenarioBytes(kScenarioUuid);
  WriteFileBytes(folder + "Upper.SCN", scenario);
  WriteFileBytes(folder + "Mixed.Scn", scenario);
  struct Case {
    std::string path;
    int kind;
    bool campaignRequired;
    DWORD result;
  };
  const Case cases[] = {
      {folder + "Upper.SCN", -1, false, kGameFileLoaded},
      {folder + "Mixed.Scn", 0, false, kGameFileLoaded},
      {"", -1, false, XXX_E_OPENFAILED},
      {folder + "Upper", -1, false, XXX_E_BADFORMAT},
      {folder + "Upper.txt", -1, false, XXX_E_BADFORMAT},
      {folder + "Upper.", -1, false, XXX_E_BADFORMAT},
      {tree.Folder("dot.folder") + "Upper", -1, false, XXX_E_BADFORMAT},
      {folder + "Upper.SCN", 1, false, XXX_E_BADFORMAT},
      {folder + "Game.sav", 2, false, XXX_E_BADFORMAT},
      {folder + "Upper.SCN", 0, true, XXX_E_BADFORMAT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load(c.path, nullptr, c.kind, false, -1, nullptr, c.campaignRequired), c.result) << c.path;
    // The first two cases load successfully, so the first failing one finds a filled record and
    // must clear it.
    if (c.result != kGameFileLoaded) ExpectCleared(file);
  }
}

TEST_F(GameFileTest, ScenarioGivesItsPreviewTitleSizeAndUuid) {
  const std::string path = link.install + "Scenario/Hills.scn";
  const std::vector<BYTE> bytes = ScenarioBytes(kScenarioUuid);
  WriteFileBytes(path, bytes);
  ASSERT_EQ(Load(path, &kScenarioUuid), kGameFileLoaded);
  EXPECT_EQ(file.GetKind(), 0);
  EXPECT_FALSE(file.IsCampaign());
  EXPECT_STREQ(file.GetText(2).GetText(), "Hills of the north");
  // Only the install folder is replaced by its placeholder; the rest of the path stays as it was
  // passed, including the forward slash.
  EXPECT_STREQ(file.GetText(3).GetText(), "$InstallPath$\\Scenario/Hills.scn");
  EXPECT_EQ(file.GetScenarioSize(), bytes.size());
  EXPECT_TRUE(SameGuid(file.GetScenarioUuid(), kScenarioUuid));
  EXPECT_FALSE(scenarioMissing);
  // Another expected Uuid: the scenario is not the one asked for.
  EXPECT_EQ(Load(path, &kOtherUuid), kGameFileScenarioMissing);
  // The file exists and can be read, but a scenario with the wrong Uuid counts as missing, and the
  // data of the earlier good load is gone.
  EXPECT_TRUE(scenarioMissing);
  ExpectCleared(file);
}

// The same options 0x20 appear with and without fixed settings: with them only OnDefeat remains,
// without them nothing is restricted.
TEST_F(GameFileTest, RestrictionsOfAScenarioThatFixesItsSettings) {
  const std::string path = link.install + "Scenario/Fixed.scn";
  struct Case {
    bool fixes;
    DWORD options;
    bool observers[4];
    bool visibility[3];
  };
  const Case cases[] = {
      {true, 0x02, {true, true, true, true}, {false, true, false}},
      {true, 0x20, {false, true, false, false}, {true, true, true}},
      {false, 0x20, {true, true, true, true}, {true, true, true}},
  };
  for (const Case& c : cases) {
    // Each case overwrites the same path, so a load has to read the file again and may not keep
    // the earlier result.
    WriteFileBytes(path, ScenarioBytes(kScenarioUuid, c.fixes, c.options));
    ASSERT_EQ(Load(path), kGameFileLoaded);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(file.IsObserversAllowed(i), c.observers[i]) << c.options << " " << i;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(file.IsVisibilityAllowed(i), c.visibility[i]) << c.options << " " << i;
    // ScenarioBytes got no slot types here, so there are no players to make teams of, whatever the
    // restrictions are.
    EXPECT_EQ(file.GetMaxTeams(), 0);
  }
}

// Not every slot counts as a player: types 2, 3, 6 and 7 do, while 0, 1, 4 and 5 do not. {2, 3, 0,
// 3, 1, 3, 3} has seven slots but five players, hence two teams; {2, 3, 0, 0, 4, 5} has two
// players and so no teams.
TEST_F(GameFileTest, MaximumTeamsOfAScenarioFile) {
  const std::string path = link.install + "Scenario/Teams.scn";
  struct Case {
    std::vector<DWORD> types;
    int players;
    int teams;
  };
  const Case cases[] = {
      {{2, 3, 3, 3, 6, 6, 7, 3}, 8, 4},
      {{2, 3, 0, 3, 1, 3, 3}, 5, 2},
      {{2, 3, 3}, 3, 2},
      {{2, 3, 0, 0, 4, 5}, 2, 0},
      {{}, 0, 0},
  };
  for (const Case& c : cases) {
    WriteFileBytes(path, ScenarioBytes(kScenarioUuid, false, kScenarioAllOptions, c.types));
    ASSERT_EQ(Load(path), kGameFileLoaded);
    EXPECT_EQ(file.GetScenarioPlayerCount(), c.players) << c.types.size();
    EXPECT_EQ(file.GetMaxTeams(), c.teams) << c.types.size();
  }
}

// Validate changes the settings it is called on to what the loaded record permits. The type is set
// back to 2 before each further call, because the call before may have changed it.
TEST_F(GameFileTest, ValidateAdaptsTheSettingsToTheScenario) {
  link.dwFlags = kGameSessionCustomGame;
  CScopedSettingsConsole console;
  CGameSettings session;
  link.SetSessionSettings(&session);
  const std::string path = link.install + "Scenario/Fixed.scn";
  // Observers: only referees (bit 4); visibility: only map explored.
  WriteFileBytes(path, ScenarioBytes(kScenarioUuid, true, 0x12));
  ASSERT_EQ(Load(path), kGameFileLoaded);
  session.SetType(2, true);
  session.SetObservers(0, true);
  session.SetVisibility(0, true);
  // Deliberately not the expected "3", so the comparison after Validate shows that the new value
  // was written to the console too.
  SetConsoleText("g_Observers", "1");
  session.Validate(&file);
  // 0x12 is 0x10 (referees) plus 0x02 (map explored). Observers 0 and visibility 0 are therefore
  // forbidden and move to the single allowed modes 3 and 1, and the scenario's fixed settings turn
  // type 2 into 0.
  EXPECT_EQ(session.GetType(), 0);
  EXPECT_EQ(session.GetObservers(), 3);
  EXPECT_EQ(session.GetVisibility(), 1);
  EXPECT_EQ(ConsoleText("g_Observers"), "3");
  EXPECT_EQ(ConsoleText("g_Visibility"), "1");
  // A scenario that fixes nothing: a team melee of fewer than three
  // players becomes a melee.
  WriteFileBytes(path, ScenarioBytes(kScenarioUuid));
  ASSERT_EQ(Load(path), kGameFileLoaded);
  session.SetType(2, true);
  session.Validate(&file);
  // This scenario has no slot types, so its team limit is 0 and type 2 cannot stay.
  EXPECT_EQ(session.GetType(), 1);
  // Six players make three teams: the team melee stays.
  WriteFileBytes(path, ScenarioBytes(kScenarioUuid, false, kScenarioAllOptions, {2, 3, 3, 3, 3, 3}));
  ASSERT_EQ(Load(path), kGameFileLoaded);
  session.SetType(2, true);
  session.Validate(&file);
  EXPECT_EQ(session.GetType(), 2);
  session.SetType(2, true);
  // Without a record there is no team limit to apply, so type 2 stays.
  session.Validate(nullptr);
  EXPECT_EQ(session.GetType(), 2);
  // link outlives the local session, so its pointer must be taken back before session is
  // destroyed.
  link.SetSessionSettings(nullptr);
}

TEST_F(GameFileTest, SavedGameGivesItsControlEntrySettingsAndPlayers) {
  // Loading a saved game also looks up the scenario it names; without this file the result would
  // be kGameFileScenarioMissing.
  WriteFileBytes(link.install + "Scenario/Hills.scn", ScenarioBytes(kScenarioUuid));
  const std::vector<BYTE> bytes = GameFileBytes({});
  const std::string path = link.profile + "SavedGame/Game.sav";
  WriteFileBytes(path, bytes);
  ASSERT_EQ(Load("$ProfilePath$\\SavedGame\\Game.sav", &kSavedUuid, 1), kGameFileLoaded);
  EXPECT_EQ(file.GetKind(), 1);
  EXPECT_STREQ(file.GetGameFilePath().GetText(), "$ProfilePath$\\SavedGame\\Game.sav");
  EXPECT_EQ(file.GetGameFileSize(), bytes.size());
  EXPECT_TRUE(SameGuid(file.GetGameFileUuid(), kSavedUuid));
  EXPECT_STREQ(file.GetText(3).GetText(), "$InstallPath$\\Scenario\\Hills.scn");
  EXPECT_STREQ(file.GetSettings().GetGameName(), "Saved evening");
  EXPECT_EQ(file.GetSettings().GetSpeed(), 3);
  // Players 0 to 2 count; the three neutral and vision records written with them do not.
  EXPECT_EQ(file.GetPlayerCount(), 3);
  EXPECT_FALSE(file.IsCampaign());
  // Load cleared all three flags, even the one for the campaign, which this saved game does not
  // have.
  EXPECT_FALSE(scenarioMissing || gameFileMissing || campaignMissing);
}

// With the search flag the file is found in a subfolder, and the record then holds the path where
// it was found, not the one asked for. Without the flag the same call gives kGameFileNotFound and
// clears the record filled just before.
TEST_F(GameFileTest, MovedSavedGameIsFoundAgainOnlyWithTheSearchFlag) {
  WriteFileBytes(link.install + "Scenario/Hills.scn", ScenarioBytes(kScenarioUuid));
  WriteFileBytes(link.profile + "SavedGame/Old/Game.sav", GameFileBytes({}));
  ASSERT_EQ(Load("$ProfilePath$\\SavedGame\\Game.sav", &kSavedUuid, 1, true), kGameFileLoaded);
  EXPECT_STREQ(file.GetGameFilePath().GetText(), "$ProfilePath$\\SavedGame\\Old\\Game.sav");
  EXPECT_TRUE(file.GetSearch());
  EXPECT_FALSE(gameFileMissing);
  EXPECT_EQ(Load("$ProfilePath$\\SavedGame\\Game.sav", &kSavedUuid, 1, false), kGameFileNotFound);
  EXPECT_TRUE(gameFileMissing);
  ExpectCleared(file);
}

// A file that is there but has another Uuid gets a code of its own kind: saved game, replay or
// campaign. That differs from kGameFileNotFound, the answer when nothing lies at the path. The
// search flag changes nothing here, since no file in the tree carries the expected Uuid.
TEST_F(GameFileTest, FileWithAnotherUuidIsMissingByItsKind) {
  WriteFileBytes(link.install + "Scenario/Hills.scn", ScenarioBytes(kScenarioUuid));
  SGameFileRecipe replay;
  replay.type = "Replay";
  WriteFileBytes(link.profile + "SavedGame/Game.sav", GameFileBytes({}));
  WriteFileBytes(link.save + "Replay/Game.rep", GameFileBytes(replay));
  for (bool search : {false, true}) {
    EXPECT_EQ(Load("$ProfilePath$\\SavedGame\\Game.sav", &kOtherUuid, -1, search), kGameFileSavedGameMissing);
    EXPECT_TRUE(gameFileMissing);
    EXPECT_EQ(Load("$SavePath$\\Replay\\Game.rep", &kOtherUuid, -1, search), kGameFileReplayMissing);
    EXPECT_TRUE(gameFileMissing);
  }
  CCampaignEntry root;
  root.SetTitle("Short");
  CCampaignFile package;
  package.Open((link.install + "Campaign/Short.cmp").c_str(), false);
  ASSERT_EQ(package.WriteCatalogue(0, root, link.app), XXX_OK);
  CCampaignEntry read;
  EXPECT_EQ(Load("$InstallPath$\\Campaign\\Short.cmp", &kOtherUuid, -1, true, -1, &read), kGameFileCampaignMissing);
  EXPECT_TRUE(campaignMissing);
}

// The saved game names Map.scn, which does not exist. Map{12}.scn and Map{3}.scn both fit the name
// loosely, so the Uuid decides between them, and the record takes the path of the match.
TEST_F(GameFileTest, RenamedScenarioIsFoundByTheLooseMatchWhenItsUuidIsTheExpectedOne) {
  WriteFileBytes(link.install + "Scenario/More/Map{12}.scn", ScenarioBytes(kScenarioUuid));
  WriteFileBytes(link.save + "Scenario/Map{3}.scn", ScenarioBytes(kOtherUuid));
  SGameFileRecipe recipe;
  recipe.scenarioPath = "$InstallPath$\\Scenario\\Map.scn";
  WriteFileBytes(link.profile + "SavedGame/Game.sav", GameFileBytes(recipe));
  ASSERT_EQ(Load("$ProfilePath$\\SavedGame\\Game.sav"), kGameFileLoaded);
  EXPECT_STREQ(file.GetText(3).GetText(), "$InstallPath$\\Scenario\\More\\Map{12}.scn");
  // Now neither candidate has the wanted Uuid. A fitting name alone is not enough, and only the
  // scenario is reported missing, because the saved game itself was read.
  recipe.scenarioUuid = TestGuid("{0B5E0000-1111-4222-8333-444455557777}");
  WriteFileBytes(link.profile + "SavedGame/Game.sav", GameFileBytes(recipe));
  EXPECT_EQ(Load("$ProfilePath$\\SavedGame\\Game.sav"), kGameFileScenarioMissing);
  EXPECT_TRUE(scenarioMissing);
  EXPECT_FALSE(gameFileMissing);
}

// The user's scenarios by name: a damaged file of the name is passed over
// and named with the reader's code; a good one later in the search wins.
TEST_F(GameFileTest, AUsersDamagedScenarioIsNamedWithItsCode) {
  WriteFileBytes(link.save + "Scenario/Broken.scn", std::vector<BYTE>{'n', 'o', 't', ' ', 'a', ' ', 'p', 'k'});
  CGameFile::SUserScenarioDamage damage;
  // A leftover value, so that the call is seen to replace it.
  damage.strPath = "left from before";
  EXPECT_EQ(CGameFile::FindUserScenario("Broken.scn", &damage), "");
  EXPECT_NE(damage.strPath.find("Broken.scn"), std::string::npos) << damage.strPath;
  // (Not a package at all: the reader's general failure.)
  EXPECT_EQ(damage.dwCode, XXX_E_FAIL);
  EXPECT_EQ(CGameFile::FindUserScenario("Nowhere.scn", &damage), "");
  // No file of this name exists, damaged or not, so the damage named by the call before must be
  // wiped.
  EXPECT_EQ(damage.strPath, "");
  WriteFileBytes(link.install + "Scenario/Broken.scn", ScenarioBytes(kScenarioUuid));
  const std::string found = CGameFile::FindUserScenario("Broken.scn", &damage);
  EXPECT_NE(found.find("Broken.scn"), std::string::npos);
  // The damaged file still lies in the save folder, but once a good one is found no damage is
  // reported.
  EXPECT_EQ(damage.strPath, "");
}

TEST_F(GameFileTest, StoredScenarioPathsThatLeaveTheirFolderAreSearchedByName) {
  WriteFileBytes(link.install + "Scenario/Hills.scn", ScenarioBytes(kScenarioUuid));
  const std::string outside = tree.Folder("outside");
  // A complete scenario with the expected Uuid, so that its refusal below can come only from its
  // place and extension, not from its content.
  WriteFileBytes(outside + "Hills.txt", ScenarioBytes(kScenarioUuid));
  // A folder with the name of a scenario file: the path exists, but there is no file to open.
  std::filesystem::create_directories(outside + "Hills.scn");
  const std::string cases[] = {
      "..\\..\\..\\Hills.scn",
      "$InstallPath$\\..\\outside\\Hills.scn",
      outside + "Hills.scn",  // a folder
  };
  for (const std::string& stored : cases) {
    SGameFileRecipe recipe;
    recipe.scenarioPath = stored;
    WriteFileBytes(link.profile + "SavedGame/Game.sav", GameFileBytes(recipe));
    ASSERT_EQ(Load("$ProfilePath$\\SavedGame\\Game.sav"), kGameFileLoaded) << stored;
    // The record shows the file found by name in the install folder, not the path stored in the
    // saved game.
    EXPECT_STREQ(file.GetText(3).GetText(), "$InstallPath$\\Scenario\\Hills.scn") << stored;
  }
  // An absolute path to a file of another extension is not opened either.
  SGameFileRecipe recipe;
  recipe.scenarioPath = outside + "Hills.txt";
  WriteFileBytes(link.profile + "SavedGame/Game.sav", GameFileBytes(recipe));
  EXPECT_EQ(Load("$ProfilePath$\\SavedGame\\Game.sav"), kGameFileScenarioMissing);
}

TEST_F(GameFileTest, HeaderChecksOfSavedGamesAndReplays) {
  WriteFileBytes(link.install + "Scenario/Hills.scn", ScenarioBytes(kScenarioUuid));
  struct Case {
    const char* label;
    GUID uuid;
    const char* version;
    const char* lowVersion;
    DWORD checksum;
    DWORD result;
  };
  const Case cases[] = {
      {"same", kTestAppUuid, "1.0.2762", "1.0.2500", 0x1234, kGameFileLoaded},
      {"editor", kEditorUuid, "1.0.2762", "1.0.2500", 0x1234, kGameFileLoaded},
      {"low above version", kTestAppUuid, "1.0.2800", "1.0.2763", 0x1234, kGameFileTooNew},
      {"low at version", kTestAppUuid, "1.0.2800", "1.0.2762", 0x1234, kGameFileLoaded},
      {"revision is compared", kTestAppUuid, "1.0.2800", "1.0.2762.1", 0x1234, kGameFileTooNew},
      {"older than low", kTestAppUuid, "1.0.2499", "1.0.2000", 0x1234, kGameFileTooOld},
      {"at low", kTestAppUuid, "1.0.2500", "1.0.2000", 0x1234, kGameFileLoaded},
      {"letter takes no part", kTestAppUuid, "1.0b.2500", "1.0.2000", 0x1234, kGameFileLoaded},
      {"other data", kTestAppUuid, "1.0.2762", "1.0.2500", 0x1235, kGameFileOtherData},
      {"other application", kOtherAppUuid, "1.0.2762", "1.0.2500", 0x1234, XXX_E_BADFORMAT},
  };
  for (const Case& c : cases) {
    CXxxAppInfo app;
    app.Set("Writer", "Writer", c.uuid, V(c.version), V(c.lowVersion), c.checksum);
    SGameFileRecipe recipe;
    recipe.type = "Replay";
    recipe.pApp = &app;
    WriteFileBytes(link.save + "Replay/Checked.rep", GameFileBytes(recipe));
    EXPECT_EQ(Load("$SavePath$\\Replay\\Checked.rep"), c.result) << c.label;
  }
  // Unknown header type.
  SGameFileRecipe odd;
  // Everything else in the package is in order, so the refusal comes from the header type alone,
  // although the extension is that of a replay.
  odd.type = "Picture";
  WriteFileBytes(link.save + "Replay/Odd.rep", GameFileBytes(odd));
  EXPECT_EQ(Load("$SavePath$\\Replay\\Odd.rep"), XXX_E_BADFORMAT);
  // A campaign is never version-checked, but its application is.
  CCampaignEntry root;
  for (const Case& c : cases) {
    CXxxAppInfo app;
    app.Set("Writer", "Writer", c.uuid, V(c.version), V(c.lowVersion), c.checksum);
    CCampaignFile package;
    const std::string path = link.install + "Campaign/Checked.cmp";
    // Each case starts without a file, so nothing written for the previous application can remain
    // in the package.
    std::filesystem::remove(path);
    package.Open(path.c_str(), false);
    ASSERT_EQ(package.WriteCatalogue(0, root, app), XXX_OK);
    CCampaignEntry read;
    // The same cases as above, but the version and checksum rows must now load; only the unknown
    // application is refused.
    EXPECT_EQ(Load(path, nullptr, -1, false, -1, &read), SameGuid(c.uuid, kOtherAppUuid) ? XXX_E_BADFORMAT : kGameFileLoaded)
        << c.label;
  }
}

// Two kinds of failure are kept apart: bytes that are no package give XXX_E_BADFORMAT, while a
// readable package without one of its two required entries gives kGameFileEntryMissing.
TEST_F(GameFileTest, BrokenPackagesAndMissingEntriesLeaveTheRecordCleared) {
  WriteFileBytes(link.install + "Scenario/Hills.scn", ScenarioBytes(kScenarioUuid));
  const std::vector<BYTE> good = GameFileBytes({});
  SGameFileRecipe noControl;
  noControl.withControl = false;
  SGameFileRecipe noPlayers;
  noPlayers.withPlayers = false;
  struct Case {
    const char* label;
    std::vector<BYTE> bytes;
    DWORD result;
  };
  // As long as the good file, so the content is what gets it refused, not the size.
  std::vector<BYTE> garbage(good.size(), 0x5A);
  std::vector<BYTE> shortFile(good.begin(), good.begin() + 10);
  std::vector<BYTE> cut(good.begin(), good.end() - 40);
  const Case cases[] = {
      {"garbage", garbage, XXX_E_BADFORMAT},
      {"shorter than a header", shortFile, XXX_E_BADFORMAT},
      {"empty", {}, XXX_E_BADFORMAT},
      {"no GameControl", GameFileBytes(noControl), kGameFileEntryMissing},
      {"no Players", GameFileBytes(noPlayers), kGameFileEntryMissing},
  };
  for (const Case& c : cases) {
    // A good load first, so that clearing shows.
    WriteFileBytes(link.profile + "SavedGame/Game.sav", good);
    ASSERT_EQ(Load("$ProfilePath$\\SavedGame\\Game.sav"), kGameFileLoaded);
    WriteFileBytes(link.profile + "SavedGame/Game.sav", c.bytes);
    EXPECT_EQ(Load("$ProfilePath$\\SavedGame\\Game.sav"), c.result) << c.label;
    ExpectCleared(file);
  }
  WriteFileBytes(link.profile + "SavedGame/Game.sav", cut);
  // The exact code is left open for a file that lost its last 40 bytes. Read as a signed number, a
  // code with the top bit set is negative, so this asks only for some failure.
  EXPECT_LT(static_cast<LONG>(Load("$ProfilePath$\\SavedGame\\Game.sav")), 0);
  ExpectCleared(file);
}

// A name may have 63 characters, which with the closing zero fill 64: 59 letters plus ".bin" fit,
// 60 plus ".bin" do not. The package also contains an entry under the shortened 63-character name,
// so a lookup that cut the long name would find that one and fail the test.
TEST_F(GameFileTest, EntryNamesThatDoNotFitTheBufferCountAsMissing) {
  const std::string fits(59, 'a');   // "a...a.bin": 63 characters
  const std::string over(60, 'b');   // "b...b.bin": 64 characters
  const std::string cut = over + ".bi";  // what a cut buffer would hold
  const std::vector<BYTE> value = WriteArchiveBytes(false, [](IPropertyArchive& ar) { ar.WriteInt32(1, "V", 5); });
  const std::vector<BYTE> bytes = XxxBuildGameFilePackage(
      XxxMakeGameFileHeader(link.app, "SavedGame", kSavedUuid),
      {{fits + ".bin", value}, {over + ".bin", value}, {cut, value}, {std::string(59, 'c') + ".dat", {1}}, {std::string(60, 'd') + ".dat", {2}}});
  CGameFileArchive archive;
  archive.ReadArchiveHeaderFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), "Names.sav");
  EXPECT_NE(archive.OpenEntry(fits.c_str(), true), nullptr);
  // With true as the second argument a missing entry gives null; with false, as below, it throws
  // kGameFileEntryMissing.
  EXPECT_EQ(archive.OpenEntry(over.c_str(), true), nullptr);
  // Stays 0 if nothing is thrown, and the comparison below then fails.
  DWORD code = 0;
  try {
    archive.OpenEntry(over.c_str(), false);
  } catch (CXxxException& e) {
    code = e.GetCode();
  }
  EXPECT_EQ(code, kGameFileEntryMissing);
  EXPECT_NE(archive.OpenBinaryEntry((std::string(59, 'c') + ".dat").c_str(), true), nullptr);
  EXPECT_EQ(archive.OpenBinaryEntry((std::string(60, 'd') + ".dat").c_str(), true), nullptr);
  EXPECT_FALSE(archive.Exists(over.c_str()));
  EXPECT_TRUE(archive.Exists(fits.c_str()));
}

// Entries ending in .xml and .bin are found by their bare name, as "Weather" and "GSReplay" are;
// Notes.txt needs its full name.
TEST_F(GameFileTest, PackageServesItsEntriesAsResources) {
  const std::vector<BYTE> bytes = XxxBuildGameFilePackage(
      XxxMakeGameFileHeader(link.app, "Replay", kSavedUuid),
      {{"Weather.xml", {'w'}}, {"Notes.txt", {'n', 'o'}}, {"GSReplay.bin", {1, 2, 3}}});
  CGameFileArchive archive;
  archive.ReadArchiveHeaderFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()), "Res.rep");
  // The kind comes from the header type "Replay", since the archive is read from memory and no
  // file is opened.
  EXPECT_EQ(archive.GetKind(), 2);
  EXPECT_TRUE(archive.Exists("Weather"));
  EXPECT_TRUE(archive.Exists("Notes.txt"));
  EXPECT_TRUE(archive.Exists("GSReplay"));
  EXPECT_FALSE(archive.Exists("Notes"));
  SResourceData* data = archive.Open("GSReplay");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::vector<BYTE>(data->data, data->data + data->size), (std::vector<BYTE>{1, 2, 3}));
  data = archive.Open("Notes.txt");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->size, 2);
  // An unknown resource name gives null and no exception.
  EXPECT_EQ(archive.Open("Missing"), nullptr);
  // Closing puts the archive back to its empty state: no entries, kind -1 and size 0. The resource
  // pointers obtained above are not used after this.
  archive.Close();
  EXPECT_FALSE(archive.Exists("Weather"));
  EXPECT_EQ(archive.GetKind(), -1);
  EXPECT_EQ(archive.GetFileSize(), 0u);
}

}  // namespace
