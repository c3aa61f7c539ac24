// The registry's start-up steps on a store of the test's own.
#include <string>

#include "StartupTestSupport.h"
#include "core/system/Registry.h"
#include "game/startup/RegistrySteps.h"
#include "gamedata/tables/GameData.h"

namespace {

using StartupRegistry = StartupTest;

// Gives the version as text, such as "2.1b.2762", so that a failed comparison prints something
// readable.
std::string VersionText(const XxxVersion& version) {
  char text[64] = {};
  version.Format(text, sizeof(text), true);
  return text;
}

// Reads the value back from the store, so the tests see what was written and not what g_Startup
// holds. The buffer starts as an empty text because the result of the read is not checked.
std::string StoredProductVersion() {
  char text[64] = {};
  XxxRegGetString(kMachineKey, "Product Version", text, sizeof(text));
  return text;
}

// Major and minor come from the store, while "b.2762" stays the program's own: "3.4c.17.2(d)"
// gives "3.4b.2762". The write-back keeps the stored text in full, and a missing value is written
// as "0.0".
TEST_F(StartupRegistry, ProductVersionSetsTheProgramsVersionAndIsWrittenBack) {
  struct {
    const char* stored;  // null: missing
    const char* version;
    int productMajor;
    const char* written;
  } cases[] = {
      {"2.1", "2.1b.2762", 2, "2.1"},
      {nullptr, "0.0b.2762", 0, "0.0"},
      {"1.0", "1.0b.2762", 1, "1.0"},
      {"3.4c.17.2(d)", "3.4b.2762", 3, "3.4c.17.2(d)"},
      // A text that is not a version gives a zero version; it is written
      // back as it stands.
      {"two", "0.0b.2762", 0, "two"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored != nullptr ? c.stored : "(missing)");
    // Clears what the last case left in g_Startup, so a version that was not set again would show.
    ResetStartupState();
    // The store outlives the reset, so the value is deleted too. Without this the missing case
    // would read the "2.1" of the case before it.
    XxxRegDeleteValue(kMachineKey, "Product Version");
    if (c.stored != nullptr) {
      ASSERT_EQ(XxxRegCreateKey(kMachineKey), 0u);
      ASSERT_EQ(XxxRegSetString(kMachineKey, "Product Version", c.stored), 0u);
    }
    ObtainProductVersion();
    EXPECT_EQ(VersionText(g_Startup.appInfo.version), c.version);
    EXPECT_EQ(VersionText(g_Startup.appInfo.lowVersion), c.version);
    EXPECT_EQ(g_Startup.productVersion.m_byMajor, c.productMajor);
    EXPECT_EQ(StoredProductVersion(), c.written);
  }
}

// The number 21 is not read as a version. The write-back then replaces it with the text "0.0",
// which also changes the value's type.
TEST_F(StartupRegistry, ProductVersionOfTheWrongTypeCountsAsMissing) {
  ASSERT_EQ(XxxRegCreateKey(kMachineKey), 0u);
  ASSERT_EQ(XxxRegSetDword(kMachineKey, "Product Version", 21), 0u);
  ObtainProductVersion();
  EXPECT_EQ(VersionText(g_Startup.appInfo.version), "0.0b.2762");
  EXPECT_EQ(StoredProductVersion(), "0.0");
}

TEST_F(StartupRegistry, AFailedWriteBackMarksTheProductVersion) {
  ASSERT_EQ(XxxRegCreateKey(kMachineKey), 0u);
  ASSERT_EQ(XxxRegSetString(kMachineKey, "Product Version", "2.1"), 0u);
  // This comes after the value is stored, because the test's own write needs the machine key
  // writable.
  RegSetMachineWritable(FALSE);
  ObtainProductVersion();
  // The failure shows as 255 in the major number alone: the minor number still holds the 1 of
  // "2.1".
  EXPECT_EQ(g_Startup.productVersion.m_byMajor, 255);
  EXPECT_EQ(g_Startup.productVersion.m_byMinor, 1);
  // The program's own version takes the version read.
  EXPECT_EQ(VersionText(g_Startup.appInfo.version), "2.1b.2762");
}

TEST_F(StartupRegistry, TheMachineDefaultsBesideTheProgramGiveVersionOne) {
  // The store file as the build puts it beside the program.
  RegSetMachineDefaults(VornaSourcePath("/data/MachineDefaults.reg").c_str());
  // The test has stored no version yet, so the read falls through to the defaults file. The
  // write-back then puts a value in the user's store.
  ObtainProductVersion();
  EXPECT_EQ(VersionText(g_Startup.appInfo.version), "1.0b.2762");
  EXPECT_EQ(g_Startup.productVersion.m_byMajor, 1);
  // The write went to the user's store, the defaults file is unchanged.
  EXPECT_NE(StartupReadFile(StoreFolder() + "/HKEY_LOCAL_MACHINE.reg").find("=Product%20Version 312e3000"),
            std::string::npos);
  // The whole file is compared because it belongs to the source tree, and a write to it would
  // change the data of later runs.
  EXPECT_EQ(StartupReadFile(VornaSourcePath("/data/MachineDefaults.reg")),
            "VornaRegistry 1\nK Software\\Tessaly\\Morventa\nV 1 =Product%20Version 312e3000\n");
  // The user's value wins over the default.
  ASSERT_EQ(XxxRegSetString(kMachineKey, "Product Version", "2.1"), 0u);
  // Empties g_Startup but not the store, so the next call has to read the new "2.1" again.
  ResetStartupState();
  ObtainProductVersion();
  EXPECT_EQ(VersionText(g_Startup.appInfo.version), "2.1b.2762");
}

// Each broken text goes into both the machine's and the user's file, so neither can stand in for
// the other. All five steps must then give their defaults, even where a readable line comes before
// the damage.
TEST_F(StartupRegistry, ABrokenStoreGivesTheDefaults) {
  const char* stores[] = {
      "VornaRegistry 1\nK Software\\Tessaly\\Morventa\nV 1 =Product%20Version 312e3",  // cut in a value
      "not a store at all\n",
      "VornaRegistry 1\nV 1 =Product%20Version 322e3100\n",  // a value before any key
      "",
  };
  for (const char* store : stores) {
    SCOPED_TRACE(store);
    ResetStartupState();
    std::filesystem::create_directories(StoreFolder());
    // Both files are written anew in each round, since ObtainProductVersion writes a version back
    // to the store.
    StartupWriteFile(StoreFolder() + "/HKEY_LOCAL_MACHINE.reg", store);
    StartupWriteFile(StoreFolder() + "/HKEY_CURRENT_USER.reg", store);
    ObtainProductVersion();
    ObtainLanguage();
    ObtainKestromLocale();
    ObtainKestromHostAndPort();
    ObtainDownloadUrl();
    EXPECT_EQ(VersionText(g_Startup.appInfo.version), "0.0b.2762");
    EXPECT_EQ(g_Startup.pLanguage->langId, 1033);
    EXPECT_STREQ(g_Startup.szKestromLocale, "en_US");
    EXPECT_STREQ(g_Startup.szKestromHost, "");
    EXPECT_EQ(g_Startup.wKestromPort, 0);
    EXPECT_STREQ(g_Startup.szDownloadUrl, "");
  }
}

// The user's value decides whenever it is a number, even one that is not in the table: with user
// 1049 and machine 1031 the result is 1033, not the machine's 1031. The machine's value counts
// when the user has none.
TEST_F(StartupRegistry, LanguageOfTheUserBeforeTheMachine) {
  struct {
    long user;     // -1: missing
    long machine;  // -1: missing
    LANGID expected;
  } cases[] = {
      {1031, 1036, 1031}, {-1, 1036, 1036}, {-1, -1, 1033}, {1045, -1, 1045},
      {2052, 1031, 2052}, {1049, 1031, 1033},  // Russian is not in the table: its first entry
      {0x10409, -1, 1033},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    ResetStartupState();
    ASSERT_EQ(XxxRegCreateKey(kUserKey), 0u);
    ASSERT_EQ(XxxRegCreateKey(kMachineKey), 0u);
    // Both values of the previous case are removed, as -1 below means that nothing is written.
    XxxRegDeleteValue(kUserKey, "Language");
    XxxRegDeleteValue(kMachineKey, "Language");
    if (c.user >= 0) XxxRegSetDword(kUserKey, "Language", static_cast<DWORD>(c.user));
    if (c.machine >= 0) XxxRegSetDword(kMachineKey, "Language", static_cast<DWORD>(c.machine));
    ObtainLanguage();
    ASSERT_NE(g_Startup.pLanguage, nullptr);
    EXPECT_EQ(g_Startup.pLanguage->langId, c.expected);
  }
  // A text where a number belongs counts as missing.
  ResetStartupState();
  // With no machine value left, 1033 can only come from the default. Had the text "1031" been read
  // as a number, the result would be 1031.
  XxxRegDeleteValue(kMachineKey, "Language");
  XxxRegSetString(kUserKey, "Language", "1031");
  ObtainLanguage();
  EXPECT_EQ(g_Startup.pLanguage->langId, 1033);
}

// The host ends at the first colon and the port at the next, so "a:1:2" gives "a" and 1. A port
// that is absent, empty or above 65535 becomes 0, and the host is kept.
TEST_F(StartupRegistry, AccountServiceHostPortAndLocale) {
  struct {
    const char* stored;  // null: missing
    const char* host;
    int port;
  } cases[] = {
      {"auth.example.org:29900", "auth.example.org", 29900},
      {"auth.example.org", "auth.example.org", 0},
      {"auth.example.org:", "auth.example.org", 0},
      {"auth.example.org:65535", "auth.example.org", 65535},
      {"auth.example.org:65536", "auth.example.org", 0},
      {"a:1:2", "a", 1},
      {nullptr, "", 0},
  };
  ASSERT_EQ(XxxRegCreateKey(kMachineKey), 0u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored != nullptr ? c.stored : "(missing)");
    XxxRegDeleteValue(kMachineKey, "Tessaly Kestrom host");
    if (c.stored != nullptr) XxxRegSetString(kMachineKey, "Tessaly Kestrom host", c.stored);
    // The state is not reset between cases, so the last one also shows that a missing value clears
    // the host and port of "a:1:2".
    ObtainKestromHostAndPort();
    EXPECT_STREQ(g_Startup.szKestromHost, c.host);
    EXPECT_EQ(g_Startup.wKestromPort, c.port);
  }

  ObtainKestromLocale();
  EXPECT_STREQ(g_Startup.szKestromLocale, "en_US");
  ASSERT_EQ(XxxRegCreateKey(kAccountTestKey), 0u);
  XxxRegSetString(kAccountTestKey, "Language", "de_DE");
  // The same step runs again after the value is stored: it reads the store at each call and
  // replaces the default it set before.
  ObtainKestromLocale();
  EXPECT_STREQ(g_Startup.szKestromLocale, "de_DE");

  ObtainDownloadUrl();
  EXPECT_STREQ(g_Startup.szDownloadUrl, "");
  XxxRegSetString(kMachineKey, "Download URL", "https://example.org/patch");
  ObtainDownloadUrl();
  EXPECT_STREQ(g_Startup.szDownloadUrl, "https://example.org/patch");
}

// Zero counts like a missing value, and any other number means the user has run the program. A
// first run stores 1, while a mark such as 7 is left as it is.
TEST_F(StartupRegistry, FirstRunIsMarked) {
  struct {
    long stored;  // -1: missing
    bool first;
  } cases[] = {{-1, true}, {0, true}, {1, false}, {7, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    XxxRegDeleteValue(kUserKey, "Has been run");
    if (c.stored >= 0) {
      ASSERT_EQ(XxxRegCreateKey(kUserKey), 0u);
      XxxRegSetDword(kUserKey, "Has been run", static_cast<DWORD>(c.stored));
    }
    // This call both answers and sets the mark, so it has to come before the value is read back.
    // In the missing case the test creates no key, yet the mark must be readable afterwards.
    EXPECT_EQ(IsFirstRunByUser(), c.first);
    DWORD value = 0;
    ASSERT_EQ(XxxRegGetDword(kUserKey, "Has been run", &value), 0u);
    EXPECT_EQ(value, c.first ? 1u : static_cast<DWORD>(c.stored));
    // The second start is not a first run.
    EXPECT_FALSE(IsFirstRunByUser());
  }
}

TEST_F(StartupRegistry, DeveloperPaths) {
  // Larger than the longest accepted path of 256 characters with its closing zero, so the limit
  // tested below is the function's own and not the buffer's.
  char path[300];
  ReadDeveloperPath("DataPath", path, sizeof(path));
  EXPECT_STREQ(path, "");
  ASSERT_EQ(XxxRegCreateKey(kDeveloperKey), 0u);
  XxxRegSetString(kDeveloperKey, "DataPath", "/dev/data/");
  XxxRegSetDword(kDeveloperKey, "SavePath", 5);
  ReadDeveloperPath("DataPath", path, sizeof(path));
  EXPECT_STREQ(path, "/dev/data/");
  // The buffer still holds "/dev/data/" here, so the empty result shows that a value of the wrong
  // type clears it.
  ReadDeveloperPath("SavePath", path, sizeof(path));
  EXPECT_STREQ(path, "");
  // 256 characters are read, 257 are not.
  XxxRegSetString(kDeveloperKey, "DataPath", std::string(256, 'd').c_str());
  ReadDeveloperPath("DataPath", path, sizeof(path));
  EXPECT_EQ(std::string(path), std::string(256, 'd'));
  XxxRegSetString(kDeveloperKey, "DataPath", std::string(257, 'd').c_str());
  // A path that is too long is dropped as a whole, not cut to 256 characters, and the earlier text
  // does not stay in the buffer.
  ReadDeveloperPath("DataPath", path, sizeof(path));
  EXPECT_STREQ(path, "");
}

}  // namespace
