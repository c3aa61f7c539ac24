/*
 * Checks typed registry reads and writes that name their key by a full path starting with the
 * root. Each test points XDG_CONFIG_HOME at a new temporary folder and creates the common key
 * there, so the user's own settings stay out of play. Most calls return 0 for success or an error
 * code, and the tests pair each stored type with readers of the right and the wrong type. Machine
 * keys depend on a process-wide write switch, which has to be off again after each test.
 */
#include "core/system/Registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors/ResultCodes.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Registry.h"

namespace {

constexpr const char* kKey = "HKEY_CURRENT_USER\\Software\\Vorna";

class XxxRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text is copied into old_ because the setenv below may invalidate this pointer. hadOld_
    // keeps an unset variable apart from an empty one, so that TearDown restores the right state.
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    char pattern[] = "/tmp/vorna-xreg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    // This must come before the key is created, or the key would land in the user's real
    // configuration.
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    ASSERT_EQ(XxxRegCreateKey(kKey), 0u);
  }
  void TearDown() override {
    // Repeated here because a failed ASSERT can leave a test while the switch is still on.
    RegSetMachineWritable(FALSE);
    EXPECT_EQ(std::system(("rm -rf '" + folder_ + "'").c_str()), 0);
    if (hadOld_) {
      setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
  }
  std::string folder_, old_;
  bool hadOld_ = false;
};

// The root has to match as a whole name, in any case: the short form and a valid name with an
// extra letter are both refused. A good root with a missing key gives a different error, since
// writing a value does not create its key.
TEST_F(XxxRegistryTest, RootNamesAreCheckedBeforeAnythingOpens) {
  struct Case {
    const char* path;
    DWORD expected;
  } cases[] = {
      {"HKEY_CURRENT_USER\\Software\\Vorna", 0},
      {"hkey_current_user\\SOFTWARE\\vorna", 0},
      {"HKCU\\Software\\Vorna", XXX_E_BADROOTKEY},
      {"HKEY_CURRENT_USERX\\Software\\Vorna", XXX_E_BADROOTKEY},
      {"HKEY_CURRENT_USER_AND_A_VERY_LONG_TAIL\\Software", XXX_E_BADROOTKEY},
      {"", XXX_E_BADROOTKEY},
      {nullptr, XXX_E_BADROOTKEY},
      {"HKEY_CURRENT_USER\\Software\\Missing", XXX_E_FILENOTFOUND},
  };
  for (const Case& c : cases) {
    DWORD value = 0;
    EXPECT_EQ(XxxRegSetDword(c.path, "n", 5), c.expected) << (c.path ? c.path : "null");
    if (c.expected != 0) {
      // Read before the next registry call, which could replace the last error.
      EXPECT_EQ(GetLastError(), c.expected);
    }
    EXPECT_EQ(XxxRegGetDword(c.path, "n", &value), c.expected);
  }
}

TEST_F(XxxRegistryTest, TypedValuesReadBackAndWrongTypesAreRefused) {
  ASSERT_EQ(XxxRegSetString(kKey, "Name", "Player One"), 0u);
  ASSERT_EQ(XxxRegSetDword(kKey, "Count", 42), 0u);
  const BYTE blob[] = {1, 2, 3};
  ASSERT_EQ(XxxRegSetBinary(kKey, "Blob", blob, sizeof(blob)), 0u);

  // The size of a string includes its terminator: "Player One" has 10 characters, so 11. A missing
  // value has size 0 and no error code.
  EXPECT_EQ(XxxRegGetValueSize(kKey, "Name"), 11u);
  EXPECT_EQ(XxxRegGetSize(kKey, "Blob"), 3u);
  EXPECT_EQ(XxxRegGetSize(kKey, "Nothing"), 0u);

  char text[32] = "junk";
  EXPECT_EQ(XxxRegGetString(kKey, "Name", text, sizeof(text)), 0u);
  EXPECT_STREQ(text, "Player One");
  // Junk is put back so that the empty text below proves that a refused read clears the buffer.
  std::strcpy(text, "junk");
  EXPECT_EQ(XxxRegGetString(kKey, "Count", text, sizeof(text)), XXX_E_WIN32_INVALIDDATATYPE);
  EXPECT_STREQ(text, "");
  // The caller's size bounds the read: never more than its buffer.
  char small[4] = "abc";
  // The value needs 11 bytes and gets 4. It is refused as a whole, not cut short, and the old
  // "abc" is cleared.
  EXPECT_EQ(XxxRegGetString(kKey, "Name", small, sizeof(small)), 0x80048004u);
  EXPECT_STREQ(small, "");

  DWORD number = 0;
  EXPECT_EQ(XxxRegGetDword(kKey, "Count", &number), 0u);
  EXPECT_EQ(number, 42u);
  EXPECT_EQ(XxxRegGetDword(kKey, "Name", &number), XXX_E_WIN32_INVALIDDATATYPE);
  EXPECT_EQ(XxxRegGetDword(kKey, "Blob", &number), XXX_E_WIN32_INVALIDDATATYPE);
  EXPECT_EQ(XxxRegGetDword(kKey, "Nothing", &number), XXX_E_FILENOTFOUND);

  BYTE read[8] = {};
  EXPECT_EQ(XxxRegGetBinary(kKey, "Blob", read, sizeof(read)), 0u);
  EXPECT_EQ(std::memcmp(read, blob, 3), 0);
  // Three bytes do not fit into two, which gives the same code as a string that is too long.
  EXPECT_EQ(XxxRegGetBinary(kKey, "Blob", read, 2), 0x80048004u);
  EXPECT_EQ(XxxRegGetBinary(kKey, "Count", read, sizeof(read)), XXX_E_WIN32_INVALIDDATATYPE);

  EXPECT_EQ(XxxRegDeleteValue(kKey, "Count"), 0u);
  EXPECT_EQ(XxxRegDeleteValue(kKey, "Count"), XXX_E_FILENOTFOUND);
}

// Bools are stored as the text "true" or "false". The whole text must match, so a longer text that
// merely begins with "true" is refused.
TEST_F(XxxRegistryTest, BoolsAreTrueOrFalseInAnyCase) {
  struct Case {
    const char* stored;
    DWORD expected;
    bool value;
  } cases[] = {
      {"true", 0, true},   {"TRUE", 0, true},  {"False", 0, false},
      {"yes", XXX_E_WIN32_INVALIDDATATYPE, false},
      {"", XXX_E_WIN32_INVALIDDATATYPE, false},
      {"true and a long tail", XXX_E_WIN32_INVALIDDATATYPE, false},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(XxxRegSetString(kKey, "Flag", c.stored), 0u);
    // Starting from the opposite value makes the check fail if the call succeeds without writing
    // its result.
    bool value = !c.value;
    EXPECT_EQ(XxxRegGetBool(kKey, "Flag", &value), c.expected) << c.stored;
    if (c.expected == 0) {
      EXPECT_EQ(value, c.value) << c.stored;
    }
  }
  ASSERT_EQ(XxxRegSetBool(kKey, "Flag", false), 0u);
  char text[8];
  ASSERT_EQ(XxxRegGetString(kKey, "Flag", text, sizeof(text)), 0u);
  EXPECT_STREQ(text, "false");
  // Writing a number replaces the stored text together with its type, and a 1 is not taken as
  // true.
  ASSERT_EQ(XxxRegSetDword(kKey, "Flag", 1), 0u);
  bool value = false;
  EXPECT_EQ(XxxRegGetBool(kKey, "Flag", &value), XXX_E_WIN32_INVALIDDATATYPE);
}

TEST_F(XxxRegistryTest, MachineKeysReadWithoutWriteAccess) {
  // The key and value have to be made while the switch is on; afterwards reading still works, but
  // setting, deleting and creating are denied.
  RegSetMachineWritable(TRUE);
  ASSERT_EQ(XxxRegCreateKey("HKEY_LOCAL_MACHINE\\Software\\Vorna"), 0u);
  ASSERT_EQ(XxxRegSetString("HKEY_LOCAL_MACHINE\\Software\\Vorna", "Path", "C:\\Games"), 0u);
  RegSetMachineWritable(FALSE);

  char text[32];
  EXPECT_EQ(XxxRegGetString("HKEY_LOCAL_MACHINE\\Software\\Vorna", "Path", text, sizeof(text)), 0u);
  EXPECT_STREQ(text, "C:\\Games");
  EXPECT_EQ(XxxRegSetString("HKEY_LOCAL_MACHINE\\Software\\Vorna", "Path", "x"),
            XXX_E_WIN32_ACCESSDENIED);
  EXPECT_EQ(XxxRegDeleteValue("HKEY_LOCAL_MACHINE\\Software\\Vorna", "Path"),
            XXX_E_WIN32_ACCESSDENIED);
  EXPECT_EQ(XxxRegCreateKey("HKEY_LOCAL_MACHINE\\Software\\Other"), XXX_E_WIN32_ACCESSDENIED);
}

TEST_F(XxxRegistryTest, KeysAreCreatedAndDeleted) {
  EXPECT_EQ(XxxRegCreateKey("HKEY_CURRENT_USER\\Software\\Vorna\\Sub"), 0u);
  EXPECT_EQ(XxxRegSetDword("HKEY_CURRENT_USER\\Software\\Vorna\\Sub", "n", 1), 0u);
  EXPECT_EQ(XxxRegDeleteKey("HKEY_CURRENT_USER\\Software\\Vorna\\Sub"), 0u);
  EXPECT_EQ(XxxRegDeleteKey("HKEY_CURRENT_USER\\Software\\Vorna\\Sub"), XXX_E_FILENOTFOUND);
  // The deleted key stays gone: setting a value reports it missing and does not bring it back.
  EXPECT_EQ(XxxRegSetDword("HKEY_CURRENT_USER\\Software\\Vorna\\Sub", "n", 1), XXX_E_FILENOTFOUND);
}

}  // namespace
