// The command line's switches: what each sets, what it leaves, and the
// limits of their values.
#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "StartupTestSupport.h"
#include "ai/AIBattleSimulation.h"
#include "core/system/Registry.h"
#include "game/startup/RegistrySteps.h"
#include "game/VornaMain.h"
#include "game/startup/StartupCommandLine.h"
#include "net/NetAddress.h"
#include "net/NetSystem.h"

namespace {

// Fixture for the tests below. The battle simulation flag, the rush mode flag and the password
// stream are put back by hand before the base class cleans up, so a test that ends early after
// "-mi" or a replaced input does not change the next one.
class StartupCommandLine : public StartupTest {
 protected:
  void TearDown() override {
    AISetBattleSimulationService(false);
    AISetRushMode(false);
    // The password test closes its temporary file itself, so the pointer to it must be dropped
    // here before anything could read from it again.
    SetPasswordInput(nullptr);
    StartupTest::TearDown();
  }
};

std::string Address(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof(text));
  return text;
}

// One command line and the state expected after it. A joinPort of 0 beside an address means that
// the line named no port; on rows without an address the column is not checked.
struct SNetworkCase {
  const char* line;
  bool noMutex;
  bool battleSimulation;
  bool startNetwork;
  bool hosting;
  bool skipIntro;
  const char* hostGame;
  const char* joinAddress;  // "" when not joining
  int joinPort;
};

TEST_F(StartupCommandLine, SwitchesSetTheirFlags) {
  const SNetworkCase cases[] = {
      {"-mi", true, true, false, false, false, "", "", 0},
      {"/mi", true, true, false, false, false, "", "", 0},
      {"-mix", false, false, false, false, false, "", "", 0},
      {"-mix -mi", true, true, false, false, false, "", "", 0},
      {"-host MyGame", false, false, true, true, true, "MyGame", "", 0},
      {"-hostMyGame", false, false, false, false, false, "", "", 0},
      {"-host", false, false, false, false, false, "", "", 0},
      {"-host \"My Game\"", false, false, true, true, true, "My Game", "", 0},
      {"-join 10.0.0.5", false, false, true, false, true, "", "10.0.0.5", 0},
      {"-join localhost:9000", false, false, true, false, true, "", "127.0.0.1", 9000},
      {"-join LOCALHOST", false, false, true, false, true, "", "127.0.0.1", 0},
      {"-host MyGame -join 10.0.0.5", false, false, true, true, true, "MyGame", "", 0},
      {"-join 10.0.0.5 -host MyGame", false, false, true, true, true, "MyGame", "", 0},
      {"-join", false, false, false, false, false, "", "", 0},
      {"-join 10.0.0", false, false, false, false, false, "", "", 0},
      {"-join 10.0.0.256", false, false, false, false, false, "", "", 0},
      {"-join 10.0.0.5:", false, false, false, false, false, "", "", 0},
      {"-join 10.0.0.5:65536", false, false, false, false, false, "", "", 0},
      {"-join 10.0.0.5:65535", false, false, true, false, true, "", "10.0.0.5", 65535},
      {"-join10.0.0.5", false, false, false, false, false, "", "", 0},
      {"-join example.org", false, false, false, false, false, "", "", 0},
      {"mi host join", false, false, false, false, false, "", "", 0},
      {"", false, false, false, false, false, "", "", 0},
  };
  for (const SNetworkCase& c : cases) {
    SCOPED_TRACE(c.line);
    // The rows share g_Startup and the two AI flags, so all of them are cleared before each line.
    // Otherwise the flags of the first "-mi" row would still be set when "-mix" expects them off.
    ResetStartupState();
    AISetBattleSimulationService(false);
    AISetRushMode(false);
    ProcessCommandLine(c.line);
    const SStartupCommandLine& r = g_Startup.commandLine;
    EXPECT_EQ(r.bNoMutex, c.noMutex);
    EXPECT_EQ(AIIsBattleSimulationService(), c.battleSimulation);
    // The same switch starts the rush mode of the computer players.
    EXPECT_EQ(AIIsRushMode(), c.battleSimulation);
    EXPECT_EQ(r.bStartNetwork, c.startNetwork);
    EXPECT_EQ(r.bHosting, c.hosting);
    EXPECT_EQ(r.bSkipIntro, c.skipIntro);
    EXPECT_STREQ(r.szHostGame, c.hostGame);
    // The empty string in the table stands for "not joining", so the expected validity flag is
    // derived from it instead of having a column of its own.
    EXPECT_EQ(r.bJoinAddressValid, c.joinAddress[0] != '\0');
    if (c.joinAddress[0] != '\0') {
      EXPECT_EQ(Address(r.joinAddress), c.joinAddress);
      EXPECT_EQ(SockAddrGetPort(r.joinAddress), c.joinPort);
    }
    // Remembering the profile is the state after a reset, and no line of this table holds the "lp"
    // switch that turns it off.
    EXPECT_TRUE(r.bRememberProfile);
  }
}

// Expected texts after one line. Whether a profile counts as given is not stored here; the loop
// derives it from the profile text being non-empty.
struct SValueCase {
  const char* line;
  const char* player;
  const char* password;
  const char* email;
  const char* profile;
  bool remember;
};

TEST_F(StartupCommandLine, ValuesAreCutToTheirLimits) {
  // The limits are 30 characters for name and password, 50 for the mail address and 255 for the
  // profile. Each overlong text ends in characters other than its filler, so a result cut one
  // place too late shows up as a difference. The strings are named variables because the table
  // keeps only their c_str() pointers.
  const std::string name30(30, 'n');
  const std::string name31 = name30 + "X";
  const std::string name40 = name30 + "0123456789";
  const std::string mail50(50, 'm');
  const std::string mail51 = mail50 + "X";
  const std::string profile255(255, 'p');
  const std::string player30 = "-player " + name30;
  const std::string player31 = "-player " + name31;
  const std::string player40 = "-player " + name40;
  const std::string password31 = "-ppass " + name31;
  const std::string pem50 = "-pem " + mail50;
  const std::string pem51 = "-pem " + mail51;
  const std::string lp256 = "-lp " + profile255 + "X";
  // "-playerBob" sets nothing because the name must be a word of its own, whereas "-lpOne" takes
  // its value directly behind the switch. The rows with "lp" are the ones that expect the profile
  // not to be remembered.
  const SValueCase cases[] = {
      {player30.c_str(), name30.c_str(), "", "", "", true},
      {player31.c_str(), name30.c_str(), "", "", "", true},
      {player40.c_str(), name30.c_str(), "", "", "", true},
      {password31.c_str(), "", name30.c_str(), "", "", true},
      {pem50.c_str(), "", "", mail50.c_str(), "", true},
      {pem51.c_str(), "", "", mail50.c_str(), "", true},
      {"-playerBob", "", "", "", "", true},
      {"-player", "", "", "", "", true},
      {"-lp Big Profile", "", "", "", "Big Profile", false},
      // The rest of the line belongs to "lp"; the switches in it still count.
      {"-player Bob -lp Big Profile -pem x@y", "Bob", "", "x@y", "Big Profile -pem x@y", false},
      {"-lp \"Big Profile\"", "", "", "", "Big Profile", false},
      {"-lpOne", "", "", "", "One", false},
      {lp256.c_str(), "", "", "", profile255.c_str(), false},
      {"-player Bob -ppass Secret -pem bob@example.org", "Bob", "Secret", "bob@example.org", "", true},
  };
  for (const SValueCase& c : cases) {
    // Lines with a long value are cut to 60 characters in the failure message; the full line is
    // still the one processed.
    SCOPED_TRACE(std::string(c.line).substr(0, 60));
    ResetStartupState();
    ProcessCommandLine(c.line);
    const SStartupCommandLine& r = g_Startup.commandLine;
    EXPECT_STREQ(r.szLoginName, c.player);
    EXPECT_STREQ(r.szLoginPassword, c.password);
    EXPECT_STREQ(r.szLoginEmail, c.email);
    EXPECT_STREQ(r.szProfile, c.profile);
    EXPECT_EQ(r.bProfileGiven, c.profile[0] != '\0');
    EXPECT_EQ(r.bRememberProfile, c.remember);
  }
}

TEST_F(StartupCommandLine, FolderSwitchesTakeTheRestOfTheirWord) {
  // The quotes keep the blank inside the save folder and are not part of the stored path.
  ProcessCommandLine("-piC:\\Games -pd/data/here -ps\"/my saves/\"");
  EXPECT_STREQ(g_Startup.szInstallPath, "C:\\Games");
  EXPECT_STREQ(g_Startup.szDataPath, "/data/here");
  EXPECT_STREQ(g_Startup.szSavePath, "/my saves/");
  EXPECT_TRUE(g_Startup.commandLine.bInstallPathGiven);
  EXPECT_TRUE(g_Startup.commandLine.bDataPathGiven);
  EXPECT_TRUE(g_Startup.commandLine.bSavePathGiven);

  // A folder switch with nothing behind it gives no folder; one longer than
  // the buffer keeps 1,023 characters.
  ResetStartupState();
  const std::string longFolder = "-pd" + std::string(1100, 'd');
  // The blank right after "-pi" ends its word, so it must not take the following "-pd..." as its
  // folder. The 1,100 letters then fill the data path up to its limit.
  ProcessCommandLine(("-pi " + longFolder).c_str());
  EXPECT_FALSE(g_Startup.commandLine.bInstallPathGiven);
  EXPECT_EQ(std::strlen(g_Startup.szDataPath), 1023u);
}

TEST_F(StartupCommandLine, NetPortSwitchTakesAPortOfThisRun) {
  // Zero stands for "no port given", so the usable range is 1 to 65535. Trailing letters spoil the
  // number as a whole: "12ab" gives 0, not 12. 65536 must not wrap around in the 16-bit field or
  // be cut to the largest port.
  const struct {
    const char* line;
    WORD port;
  } cases[] = {
      {"-netport 9100", 9100}, {"-netport 1", 1},     {"-netport 65535", 65535}, {"-netport 65536", 0},
      {"-netport 0", 0},       {"-netport 12ab", 0},  {"-netport", 0},           {"-netport -1", 0},
  };
  for (const auto& c : cases) {
    ResetStartupState();
    ProcessCommandLine(c.line);
    EXPECT_EQ(g_Startup.commandLine.wNetPort, c.port) << c.line;
  }
}

TEST_F(StartupCommandLine, ThePreviewToolModeTakesTheDevelopersFolders) {
  // The developer's folders have to be in the registry before the line is processed, since
  // "-ingame" fetches them at that moment. The install path does not come from there; it becomes
  // the current folder.
  ASSERT_EQ(XxxRegCreateKey(kDeveloperKey), 0u);
  ASSERT_EQ(XxxRegSetString(kDeveloperKey, "DataPath", "/dev/data/"), 0u);
  ASSERT_EQ(XxxRegSetString(kDeveloperKey, "SavePath", "/dev/save/"), 0u);
  ProcessCommandLine("-ingame");
  EXPECT_TRUE(g_Startup.commandLine.bIngameTool);
  EXPECT_STREQ(g_Startup.szInstallPath, ".");
  EXPECT_STREQ(g_Startup.szDataPath, "/dev/data/");
  EXPECT_STREQ(g_Startup.szSavePath, "/dev/save/");
  EXPECT_TRUE(g_Startup.commandLine.bInstallPathGiven && g_Startup.commandLine.bDataPathGiven &&
              g_Startup.commandLine.bSavePathGiven);

  // A folder of the command line stays.
  ResetStartupState();
  // The registry values outlive ResetStartupState, so the save path is found again here. Only the
  // folder that the line did not name is filled in.
  ProcessCommandLine("-pd/mine -ingame");
  EXPECT_STREQ(g_Startup.szDataPath, "/mine");
  EXPECT_STREQ(g_Startup.szSavePath, "/dev/save/");

  ResetStartupState();
  // The capture folder runs to the end of the line, so the blank inside it stays without quotes,
  // while the blank at the end is dropped.
  ProcessCommandLine("-vsp -capture /tmp/my captures ");
  EXPECT_TRUE(g_Startup.commandLine.bPreviewSettings);
  EXPECT_FALSE(g_Startup.commandLine.bIngameTool);
  EXPECT_STREQ(g_Startup.commandLine.szCaptureFolder, "/tmp/my captures");
}

TEST_F(StartupCommandLine, PasswordFromStandardInputAndHiddenFromTheProcessList) {
  FILE* input = std::tmpfile();
  ASSERT_NE(input, nullptr);
  // The first line has 40 digits, so the password is cut to 30 like one typed on the command line,
  // and nothing of the second line may reach it.
  std::fputs("0123456789012345678901234567890123456789\nnext line\n", input);
  // Writing left the position at the end of the file; without going back to the start the reader
  // would find no password.
  std::rewind(input);
  SetPasswordInput(input);
  // A lone "-" as the value means "read it from the input". It must not swallow the switch after
  // it, which is why the name is checked too.
  ProcessCommandLine("-ppass - -player Bob");
  EXPECT_STREQ(g_Startup.commandLine.szLoginPassword, "012345678901234567890123456789");
  EXPECT_STREQ(g_Startup.commandLine.szLoginName, "Bob");
  std::fclose(input);

  std::string words[] = {"Vorna", "-player", "Bob", "-ppass", "Secret", "-pem", "b@x"};
  char* argv[7];
  // argv needs writable characters, as HidePasswordArgument overwrites the password in place; the
  // words array owns the memory and has to outlive argv.
  for (int i = 0; i < 7; ++i) argv[i] = words[i].data();
  std::string text = StartupCommandLineText(7, argv);
  EXPECT_EQ(text, "-player Bob -ppass Secret -pem b@x");
  // The password stands in two places, the argument itself and the text already joined from it,
  // and both must be masked. The neighbouring arguments stay as they were.
  HidePasswordArgument(7, argv, text);
  EXPECT_STREQ(argv[4], "******");
  EXPECT_STREQ(argv[2], "Bob");
  EXPECT_EQ(text, "-player Bob -ppass ****** -pem b@x");
}

// "-ppass @file" takes a file of the user's own that no one else may read
// or write; any other file gives no password.
TEST_F(StartupCommandLine, PasswordFromAFileOnlyWhenOthersCannotReadIt) {
  // mkdtemp writes the final name over the X characters, so this must be an array and not a
  // pointer to a literal.
  char folderName[] = "/tmp/vorna_ppass_XXXXXX";
  ASSERT_NE(mkdtemp(folderName), nullptr);
  const std::string folder = folderName;
  // The path is longer than the 30 characters a password may have, which shows that the limit
  // applies to the password read and not to the file name.
  const std::string file = folder + "/a-long-folder-name-past-thirty-characters.txt";
  // Modes 0600 and 0400 give rights to the owner alone. The others each add a single right, group
  // read, read for everyone else and group write, and one is enough to leave the password empty.
  struct SCase {
    int mode;
    const char* password;
  } cases[] = {{0600, "riverstone"}, {0400, "riverstone"}, {0640, ""}, {0604, ""}, {0620, ""}};
  for (const SCase& c : cases) {
    FILE* out = std::fopen(file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    std::fputs("riverstone\nsecond line\n", out);
    std::fclose(out);
    ASSERT_EQ(chmod(file.c_str(), static_cast<mode_t>(c.mode)), 0);
    ResetStartupState();
    ProcessCommandLine(("-player Bob -ppass @" + file).c_str());
    EXPECT_STREQ(g_Startup.commandLine.szLoginPassword, c.password) << std::oct << c.mode;
    EXPECT_STREQ(g_Startup.commandLine.szLoginName, "Bob");
  }
  // A missing file and a link to a good one give none either.
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  const std::string link = folder + "/link";
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  for (const std::string& path : {folder + "/missing", link}) {
    ResetStartupState();
    ProcessCommandLine(("-ppass @" + path).c_str());
    EXPECT_STREQ(g_Startup.commandLine.szLoginPassword, "") << path;
  }
  std::remove(link.c_str());
  std::remove(file.c_str());
  // rmdir removes only an empty folder, so the link and the file have to go first.
  rmdir(folder.c_str());
}

TEST_F(StartupCommandLine, CommandLineTextQuotesWordsWithBlanksAndLeavesTheDataFolderOut) {
  // Both spellings of the data folder are left out, "-data" together with the word behind it and
  // "-data=/e" as one word. The empty word becomes a pair of quotes so that it is not lost from
  // the text.
  std::string words[] = {"Vorna", "-data", "/d", "-lp", "Big Profile", "", "-data=/e", "-mi"};
  char* argv[8];
  for (int i = 0; i < 8; ++i) argv[i] = words[i].data();
  EXPECT_EQ(StartupCommandLineText(8, argv), "-lp \"Big Profile\" \"\" -mi");
}

TEST_F(StartupCommandLine, VersionSwitchesEndTheProgramWithStatusZero) {
  EXPECT_EQ(ExitStatusOf([] { ProcessCommandLine("-vi"); }), 0);
  ASSERT_EQ(m_boxes.size(), 1u);
  // The version text of "vi" and "vo": the application record's name and
  // version, the program file's link time and the project's release.
  char built[64];
  ProgramBuildTime(built, sizeof(built));
  EXPECT_EQ(m_boxes[0].text, std::string("Morventa 1.0b.2762 (") + built + "), project release " VORNA_VERSION_TEXT);
  EXPECT_EQ(m_boxes[0].caption, "Morventa");
  // The low four bits of a message box type hold its set of buttons; the mask leaves out the icon
  // and other flags.
  EXPECT_EQ(m_boxes[0].type & 0xF, MB_OK);
  // Nothing behind "vi" is read: the program has ended.
  ResetStartupState();
  EXPECT_EQ(ExitStatusOf([] { ProcessCommandLine("-vi -mi"); }), 0);
  EXPECT_FALSE(g_Startup.commandLine.bNoMutex);
}

TEST_F(StartupCommandLine, TheProgramTakesTheSwitchesAndRefusesOtherWords) {
  // Checking is looser than processing: "-host" without a name passes here although it starts
  // nothing. After "-lp" even "-x" passes, because the rest of the line is the profile's name. An
  // accepted line leaves the error text empty.
  struct {
    std::vector<std::string> words;
    bool taken;
    const char* error;
  } cases[] = {
      {{"Vorna", "-mi", "-host", "My Game", "-player", "Bob"}, true, ""},
      {{"Vorna", "-lp", "any", "-x", "words"}, true, ""},
      {{"Vorna", "-hostMyGame", "-vo"}, true, ""},
      {{"Vorna", "-host"}, true, ""},
      {{"Vorna", "-data", "/d", "-join", "10.0.0.5"}, true, ""},
      {{"Vorna", "-x"}, false, "unknown or incomplete argument \"-x\""},
      {{"Vorna", "-mi", "stray"}, false, "unknown or incomplete argument \"stray\""},
      {{"Vorna", "-data"}, false, "unknown or incomplete argument \"-data\""},
  };
  for (auto& c : cases) {
    std::vector<char*> argv;
    // The pointers lead into the row's own strings, so the row is taken by non-const reference and
    // must stay alive during the check.
    for (std::string& word : c.words) argv.push_back(word.data());
    std::string error;
    EXPECT_EQ(CheckGameArguments(static_cast<int>(argv.size()), argv.data(), error), c.taken) << c.words[1];
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(StartupCommandLine, JoinAddressGetsTheGamePortWhenThePlayerProfileLoads) {
  // net_GamePort can be set only once the console exists and the network variables are registered
  // with it, in this order.
  ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
  ASSERT_EQ(NetRegisterConsoleVariables(), 0u);
  // A port named on the line wins: 9000 stays although the variable says 8871. Without one the
  // variable's value is used, and 70000, which is no valid port, ends up as 8871.
  struct {
    const char* line;
    const char* port;  // net_GamePort
    int expected;
  } cases[] = {
      {"-join 10.0.0.5", "8871", 8871},
      {"-join 10.0.0.5", "9100", 9100},
      {"-join 10.0.0.5", "70000", 8871},
      {"-join localhost:9000", "8871", 9000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    ResetStartupState();
    g_pConsole->SetVariableText(g_pConsole->FindVariable("net_GamePort"), c.port);
    ProcessCommandLine(c.line);
    // Processing the line leaves the port at 0 when none was named; loading the profile is the
    // step that fills it in, so the variable must be set before this call.
    LoadPlayerProfile();
    // "-join " is six characters long, so index 6 is the first character of the address, and an
    // "l" there marks the localhost row.
    EXPECT_EQ(Address(g_Startup.commandLine.joinAddress), c.line[6] == 'l' ? "127.0.0.1" : "10.0.0.5");
    EXPECT_EQ(SockAddrGetPort(g_Startup.commandLine.joinAddress), c.expected);
  }
}

}  // namespace
