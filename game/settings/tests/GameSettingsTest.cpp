/*
 * Tests the ranges, archive forms, console mirroring and defaults of CGameSettings. The fixture
 * installs a console and a session link and makes one record, session, the session's own; records
 * made inside a test are strangers to the link. Comparing the two shows which effects belong to
 * the session's record alone: writing "g_" variables and setting the player table's team count.
 * Tests steer the conditions through the link's fields and read the results back from the console,
 * from CPlayer and from the getters.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/gamefiles/tests/GameFileTestSupport.h"
#include "game/players/Player.h"
#include "game/settings/GameSettings.h"

namespace {

// The members are built in the order they are declared, so the link exists before scoped takes it,
// and all of them exist before SetUp uses the console and registers session with the link.
class GameSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The ten variables are reset before each test, so that texts stored by one test do not become
    // the defaults read by another.
    for (const char* name : {"g_GameName", "g_GameDesc", "g_PrivateGame", "g_Type", "g_NumTeams", "g_Speed",
                             "g_Observers", "g_Visibility", "g_FullSharedUnitControl", "g_LockTeams"})
      g_pConsole->ResetVariable(g_pConsole->FindVariable(name));
    link.SetSessionSettings(&session);
  }
  // The team count is static in CPlayer and outlives the fixture. It is put back to 15, the
  // highest count SetNumTeams accepts.
  void TearDown() override { CPlayer::SetTeamGroupCount(15); }

  CScopedSettingsConsole console;
  CTestSessionLink link;
  CScopedSessionLink scoped{link};
  CGameSettings session;
};

TEST_F(GameSettingsTest, SettersCorrectValuesOutsideTheirRangesAtAndPastTheLimits) {
  struct Case {
    // Pointers to the setter and getter let one loop cover the five numeric options, which share
    // the same signatures.
    void (CGameSettings::*set)(int, bool);
    int (CGameSettings::*get)() const;
    int value;
    int stored;
  };
  // A value outside its range is not clamped to the nearest limit but replaced by a fixed one: 16
  // teams become 2, not 15, and speed 5 becomes 2, not 4. The rows sit on the limits and one step
  // past them, where a wrong comparison would show.
  const Case cases[] = {
      {&CGameSettings::SetNumTeams, &CGameSettings::GetNumTeams, 15, 15},
      {&CGameSettings::SetNumTeams, &CGameSettings::GetNumTeams, 16, 2},
      {&CGameSettings::SetNumTeams, &CGameSettings::GetNumTeams, 1, 2},
      {&CGameSettings::SetNumTeams, &CGameSettings::GetNumTeams, 3, 3},
      {&CGameSettings::SetSpeed, &CGameSettings::GetSpeed, -1, 2},
      {&CGameSettings::SetSpeed, &CGameSettings::GetSpeed, 0, 0},
      {&CGameSettings::SetSpeed, &CGameSettings::GetSpeed, 4, 4},
      {&CGameSettings::SetSpeed, &CGameSettings::GetSpeed, 5, 2},
      {&CGameSettings::SetObservers, &CGameSettings::GetObservers, 3, 3},
      {&CGameSettings::SetObservers, &CGameSettings::GetObservers, 4, 1},
      {&CGameSettings::SetObservers, &CGameSettings::GetObservers, -1, 1},
      {&CGameSettings::SetVisibility, &CGameSettings::GetVisibility, 2, 2},
      {&CGameSettings::SetVisibility, &CGameSettings::GetVisibility, 3, 0},
      {&CGameSettings::SetType, &CGameSettings::GetType, 2, 2},
      {&CGameSettings::SetType, &CGameSettings::GetType, 3, 0},
      {&CGameSettings::SetType, &CGameSettings::GetType, -1, 0},
  };
  for (const Case& c : cases) {
    // A new record for each row keeps a value stored by an earlier row from hiding a setter that
    // did nothing.
    CGameSettings settings;
    (settings.*c.set)(c.value, true);
    EXPECT_EQ((settings.*c.get)(), c.stored) << c.value;
  }
  CGameSettings settings;
  // 256 characters is kGameNameLength, and the buffer has one more place for the terminator. A
  // name of exactly that length is kept whole; one of 300 is cut to its first 256.
  settings.SetGameName(std::string(256, 'a').c_str());
  EXPECT_EQ(std::string(settings.GetGameName()), std::string(256, 'a'));
  settings.SetGameName(std::string(300, 'b').c_str());
  EXPECT_EQ(std::string(settings.GetGameName()), std::string(256, 'b'));
}

TEST_F(GameSettingsTest, ReadCorrectsItsSignedBytesAndKeepsUnsetValuesWhenTheArchiveLacksThem) {
  for (bool xml : {false, true}) {
    // Written value by value, as another program could have.
    const std::vector<BYTE> bytes = WriteArchiveBytes(xml, [](IPropertyArchive& ar) {
      // The out-of-range values go straight into the archive, past the setters, so the corrections
      // seen below must come from Read. Id 777 is unknown and stands before 1000, which must still
      // be read.
      ar.WriteString(100, "GameName", std::string(300, 'n').c_str());
      ar.WriteInt8(400, "Type", 3);
      ar.WriteInt8(450, "NumTeams", 16);
      ar.WriteInt8(600, "Observers", -1);
      ar.WriteInt8(700, "Visibility", 3);
      ar.WriteInt32(777, "Unknown", 5);
      ar.WriteInt8(1000, "Difficulty", 9);
    });
    CGameSettings settings;
    settings.SetSpeed(4, true);
    ReadArchiveBytes(bytes, xml, [&](IPropertyArchive& ar) { settings.Read(ar); });
    EXPECT_EQ(std::string(settings.GetGameName()), std::string(256, 'n'));
    EXPECT_EQ(settings.GetType(), 0);
    EXPECT_EQ(settings.GetNumTeams(), 2);
    EXPECT_EQ(settings.GetObservers(), 1);
    EXPECT_EQ(settings.GetVisibility(), 0);
    // Read clears the record first, so the speed 4 set above is gone. With no id for it in the
    // archive it stays at the unset -1, which is not corrected to 2.
    EXPECT_EQ(settings.GetSpeed(), -1);
    // Difficulty has no range check, so 9 is kept as it came.
    EXPECT_EQ(settings.GetDifficulty(), 9);
  }
}

TEST_F(GameSettingsTest, SerializedRecordReadsBackInBothForms) {
  CGameSettings written;
  // The numbers lie inside their ranges, so Read has nothing to correct and a difference can only
  // come from writing or reading.
  written.SetGameName("Evening", true);
  written.SetGameDesc("Two against two", true);
  written.SetPrivateGame(true, true);
  written.SetType(2, true);
  written.SetNumTeams(4, true);
  written.SetSpeed(3, true);
  written.SetObservers(2, true);
  written.SetVisibility(1, true);
  written.SetFullSharedUnitControl(true, true);
  written.SetLockTeams(true, true);
  written.SetDifficulty(1);
  for (bool xml : {false, true}) {
    const std::vector<BYTE> bytes = WriteArchiveBytes(xml, [&](IPropertyArchive& ar) { written.Serialize(ar); });
    CGameSettings read;
    ReadArchiveBytes(bytes, xml, [&](IPropertyArchive& ar) { read.Read(ar); });
    EXPECT_STREQ(read.GetGameName(), "Evening");
    EXPECT_STREQ(read.GetGameDesc().GetText(), "Two against two");
    EXPECT_TRUE(read.IsPrivateGame());
    EXPECT_EQ(read.GetType(), 2);
    EXPECT_EQ(read.GetNumTeams(), 4);
    EXPECT_EQ(read.GetSpeed(), 3);
    EXPECT_EQ(read.GetObservers(), 2);
    EXPECT_EQ(read.GetVisibility(), 1);
    EXPECT_TRUE(read.IsFullSharedUnitControl());
    EXPECT_TRUE(read.IsLockTeams());
    EXPECT_EQ(read.GetDifficulty(), 1);
  }
}

// Follows the static team count through each way a record can change. It starts at 9, a value that
// no record here sets, so an unwanted update by the stranger record would be noticed.
TEST_F(GameSettingsTest, PlayerTableTeamCountFollowsOnlyTheSessionsRecord) {
  CPlayer::SetTeamGroupCount(9);
  CGameSettings other;
  other.SetNumTeams(4);
  EXPECT_EQ(CPlayer::GetTeamGroupCount(), 9);
  // bNoMirror holds back only the console variable; the team count is still updated.
  session.SetNumTeams(4, true);
  EXPECT_EQ(CPlayer::GetTeamGroupCount(), 4);
  session.SetNumTeams(15, true);
  EXPECT_EQ(CPlayer::GetTeamGroupCount(), 15);
  // The corrected value is passed on, not the argument: 16 is stored as 2, and the table gets 2.
  session.SetNumTeams(16, true);
  EXPECT_EQ(CPlayer::GetTeamGroupCount(), 2);
  CGameSettings source;
  // Setting 6 on source leaves the count alone. It changes only when CopyFrom brings the value
  // into the session's record.
  source.SetNumTeams(6);
  session.CopyFrom(source);
  EXPECT_EQ(CPlayer::GetTeamGroupCount(), 6);
  const std::vector<BYTE> bytes = WriteArchiveBytes(false, [](IPropertyArchive& ar) { ar.WriteInt8(450, "NumTeams", 7); });
  // Read updates the count too, here to 7.
  ReadArchiveBytes(bytes, false, [&](IPropertyArchive& ar) { session.Read(ar); });
  EXPECT_EQ(CPlayer::GetTeamGroupCount(), 7);
}

// Mirroring needs three things: the record is the session's, the game is a custom game, and there
// is no staging room or this machine hosts it. Type needs game mode 0 as well, while speed does
// not ask for the mode.
TEST_F(GameSettingsTest, OnlyTheSessionsRecordOfAHostedCustomGameMirrors) {
  struct Case {
    bool custom;
    int staging;  // 0 none, 1 hosted here, 2 joined
    int mode;
    bool sessionRecord;
    bool typeMirrors;
    bool speedMirrors;
  };
  // Read by rows: {true, 0, 1, true} is a custom game without a staging room in mode 1, so g_Speed
  // becomes "4" while g_Type stays "1". With staging 2, a joined room, neither is written.
  const Case cases[] = {
      {true, 0, 0, true, true, true},    {true, 1, 0, true, true, true},    {true, 2, 0, true, false, false},
      {true, 0, 1, true, false, true},   {true, 1, 1, true, false, true},   {true, 2, 1, true, false, false},
      {false, 0, 0, true, false, false}, {false, 1, 1, true, false, false}, {true, 0, 0, false, false, false},
      {true, 1, 1, false, false, false},
  };
  for (const Case& c : cases) {
    // Both variables start from values other than those set below, so an unchanged text proves
    // that nothing was written. The session's record still holds type 2 from the first row, so the
    // second row also shows that setting an equal value mirrors again.
    SetConsoleText("g_Type", "1");
    SetConsoleText("g_Speed", "2");
    link.dwFlags = c.custom ? kGameSessionCustomGame : 0;
    link.bStagingRoom = c.staging != 0;
    link.bHost = c.staging == 1;
    link.iGameMode = c.mode;
    CGameSettings other;
    CGameSettings& record = c.sessionRecord ? session : other;
    record.SetType(2);
    record.SetSpeed(4);
    const std::string where = std::to_string(c.custom) + "/" + std::to_string(c.staging) + "/" +
                              std::to_string(c.mode) + "/" + std::to_string(c.sessionRecord);
    EXPECT_EQ(ConsoleText("g_Type"), c.typeMirrors ? "2" : "1") << where;
    EXPECT_EQ(ConsoleText("g_Speed"), c.speedMirrors ? "4" : "2") << where;
    // IsMirrored does not look at the game mode, so it is true in the mode 1 rows although the
    // type is not mirrored there.
    EXPECT_EQ(record.IsMirrored(), c.sessionRecord && c.custom && c.staging != 2) << where;
    // Asked not to mirror, nothing is written.
    record.SetSpeed(0, true);
    EXPECT_EQ(ConsoleText("g_Speed"), c.speedMirrors ? "4" : "2") << where;
  }
}

TEST_F(GameSettingsTest, LockTeamsDoesNotMirrorInATeamMeleeAndTextsMirrorAsTheyAre) {
  link.dwFlags = kGameSessionCustomGame;
  SetConsoleText("g_LockTeams", "1");
  // Type 2 is the team melee. The type has to be set before the lock, because SetLockTeams looks
  // at the type the record holds at that moment.
  session.SetType(2);
  session.SetLockTeams(false);
  EXPECT_EQ(ConsoleText("g_LockTeams"), "1");
  // With type 1 the same call reaches the variable, so "1" becomes "0".
  session.SetType(1);
  session.SetLockTeams(false);
  EXPECT_EQ(ConsoleText("g_LockTeams"), "0");
  session.SetGameName("Night battle");
  session.SetGameDesc("Anyone");
  EXPECT_EQ(ConsoleText("g_GameName"), "Night battle");
  EXPECT_EQ(ConsoleText("g_GameDesc"), "Anyone");
}

TEST_F(GameSettingsTest, ResetDefaultsTakesTheCustomGameVariablesOrTheFixedCampaignValues) {
  // The fractions show the rounding to the nearest whole number: "3.5" teams give 4 and speed
  // "0.4" gives 0.
  SetConsoleText("g_Type", "2");
  SetConsoleText("g_Observers", "3");
  SetConsoleText("g_NumTeams", "3.5");
  SetConsoleText("g_Speed", "0.4");
  SetConsoleText("g_Visibility", "2");
  SetConsoleText("g_FullSharedUnitControl", "1");
  SetConsoleText("g_LockTeams", "0");
  struct Case {
    DWORD flags;
    bool multiplayer;
    int type, numTeams, speed, observers, visibility;
    bool shared, lock;
  };
  // The first two rows differ only in multiplayer: type 2 and observers 3 are taken as they are
  // there, but become 1 and 2 in a single-player game. The last two rows are no custom games, so
  // their values are fixed and the variables set above have no effect.
  const Case cases[] = {
      {kGameSessionCustomGame, false, 1, 4, 0, 2, 2, true, false},
      {kGameSessionCustomGame, true, 2, 4, 0, 3, 2, true, false},
      {0, false, 1, 2, 3, 0, 1, false, true},
      {kGameSessionCampaign, false, 0, 2, 2, 0, 0, false, true},
  };
  for (const Case& c : cases) {
    link.dwFlags = c.flags;
    link.bMultiplayer = c.multiplayer;
    // Name and difficulty are set beforehand to show that ResetDefaults leaves them alone.
    session.SetGameName("kept", true);
    session.SetDifficulty(2);
    session.ResetDefaults(nullptr);
    EXPECT_EQ(session.GetType(), c.type) << c.flags << c.multiplayer;
    EXPECT_EQ(session.GetNumTeams(), c.numTeams) << c.flags;
    EXPECT_EQ(session.GetSpeed(), c.speed) << c.flags;
    EXPECT_EQ(session.GetObservers(), c.observers) << c.flags;
    EXPECT_EQ(session.GetVisibility(), c.visibility) << c.flags;
    EXPECT_EQ(session.IsFullSharedUnitControl(), c.shared) << c.flags;
    EXPECT_EQ(session.IsLockTeams(), c.lock) << c.flags;
    EXPECT_STREQ(session.GetGameName(), "kept");
    EXPECT_EQ(session.GetDifficulty(), 2);
    EXPECT_EQ(CPlayer::GetTeamGroupCount(), c.numTeams);
  }
  // The values were stored without mirroring.
  EXPECT_EQ(ConsoleText("g_Type"), "2");
  EXPECT_EQ(ConsoleText("g_Observers"), "3");
}

TEST_F(GameSettingsTest, ResetDefaultsCorrectsVariablesOutsideTheirRanges) {
  link.dwFlags = kGameSessionCustomGame;
  // Multiplayer is on because a single-player game replaces some types and observer values, as the
  // test before shows, which could hide the range correction.
  link.bMultiplayer = true;
  SetConsoleText("g_Type", "7");
  // 1e30 is far beyond what an int can hold and still has to end as 1, the same correction as for
  // any other bad observers value.
  SetConsoleText("g_Observers", "1e30");
  SetConsoleText("g_NumTeams", "16");
  SetConsoleText("g_Speed", "-3");
  SetConsoleText("g_Visibility", "9");
  session.ResetDefaults(nullptr);
  EXPECT_EQ(session.GetType(), 0);
  EXPECT_EQ(session.GetObservers(), 1);
  EXPECT_EQ(session.GetNumTeams(), 2);
  EXPECT_EQ(session.GetSpeed(), 2);
  EXPECT_EQ(session.GetVisibility(), 0);
}

TEST_F(GameSettingsTest, DisplayNameKeys) {
  // Speed and difficulty keys count from 1 while the values count from 0, so speed 4 has key 5.
  // Difficulty has keys for 0 to 2 only.
  EXPECT_EQ(CGameSettings::GetSpeedKey(0), "GameSettings.Speed.1.Name");
  EXPECT_EQ(CGameSettings::GetSpeedKey(4), "GameSettings.Speed.5.Name");
  EXPECT_EQ(CGameSettings::GetDifficultyKey(2), "GameSettings.Difficulty.3.Name");
  EXPECT_EQ(CGameSettings::GetDifficultyKey(3), "");
  EXPECT_EQ(CGameSettings::GetDifficultyKey(-1), "");
  EXPECT_STREQ(CGameSettings::GetGameTypeKey(0), "GameSettings.Type.USS.Name");
  EXPECT_STREQ(CGameSettings::GetGameTypeKey(3), "");
  EXPECT_STREQ(CGameSettings::GetObserversKey(3), "GameSettings.Observers.Referees.Name");
  EXPECT_STREQ(CGameSettings::GetObserversKey(4), "");
  EXPECT_STREQ(CGameSettings::GetVisibilityKey(2), "GameSettings.Visibility.AlwaysVisible.Name");
  EXPECT_STREQ(CGameSettings::GetVisibilityKey(-1), "");
  // Without a text table the name is the key.
  EXPECT_EQ(CGameSettings::GetSpeedName(1), "GameSettings.Speed.2.Name");
  // An unknown value has an empty key, and its name is then empty as well.
  EXPECT_EQ(CGameSettings::GetObserversName(9), "");
}

}  // namespace
