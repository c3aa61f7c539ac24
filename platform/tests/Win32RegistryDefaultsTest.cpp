// The machine root's defaults file under the user's own machine store.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/tests/TempFolderEnvironment.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Registry.h"

namespace {

// Each test gets a folder of its own for both the user's store and the defaults file. The defaults
// path is set before that file exists, and a test writes the content it needs.
class RegistryDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_.Start("vorna-regdef", {"XDG_CONFIG_HOME"});
    folder_ = environment_.Folder();
    setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    defaults_ = folder_ + "/MachineDefaults.reg";
    RegSetMachineDefaults(defaults_.c_str());
    // Writes to the machine root are refused unless this is on, and the first test makes one.
    RegSetMachineWritable(TRUE);
  }
  void TearDown() override {
    // Both settings live outside the fixture, so they are reset for whatever test runs next.
    RegSetMachineWritable(FALSE);
    RegSetMachineDefaults(nullptr);
    environment_.Finish();
  }

  static void Write(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
  }
  static std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // A string value of the machine root; the status in *status.
  static std::string Value(const char* path, const char* name, LSTATUS* status) {
    HKEY key = nullptr;
    *status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key);
    if (*status != ERROR_SUCCESS) return "";
    char data[64] = {};
    // One byte is held back, so the zeroed last byte still ends the text even if the stored value
    // has no terminator.
    DWORD size = sizeof(data) - 1;
    DWORD type = 0;
    *status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    // A value of another type gives empty text with a status of success, so the tests check the
    // status as well as the text.
    return *status == ERROR_SUCCESS && type == REG_SZ ? std::string(data) : std::string();
  }

  CTempFolderEnvironment environment_;
  std::string folder_;
  std::string defaults_;
};

// "Product Version" = "1.0" (REG_SZ with its terminator) under
// Software\Tessaly\Morventa, written from the store's line layout.
constexpr const char* kDefaults =
    "VornaRegistry 1\nK Software\\Tessaly\\Morventa\nV 1 =Product%20Version 312e3000\n";

TEST_F(RegistryDefaultsTest, DefaultsAreReadUnderTheUsersStore) {
  Write(defaults_, kDefaults);
  LSTATUS status = 0;
  EXPECT_EQ(Value("Software\\Tessaly\\Morventa", "Product Version", &status), "1.0");
  EXPECT_EQ(status, ERROR_SUCCESS);

  // A write goes to the user's store; the defaults file stays as it was.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Tessaly\\Morventa", 0, KEY_ALL_ACCESS, &key),
            ERROR_SUCCESS);
  const char text[] = "2.1";
  // The length 4 counts the terminator, which is why the stored hex digits looked for below end in
  // 00.
  ASSERT_EQ(RegSetValueExA(key, "Product Version", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 4),
            ERROR_SUCCESS);
  RegCloseKey(key);
  // The same name now exists in both places, and the user's value hides the default.
  EXPECT_EQ(Value("Software\\Tessaly\\Morventa", "Product Version", &status), "2.1");
  EXPECT_EQ(Read(defaults_), kDefaults);
  EXPECT_NE(Read(folder_ + "/vorna/registry/HKEY_LOCAL_MACHINE.reg").find("=Product%20Version 322e3100"),
            std::string::npos);
  // Without the defaults the user's value is still there.
  RegSetMachineDefaults(nullptr);
  EXPECT_EQ(Value("Software\\Tessaly\\Morventa", "Product Version", &status), "2.1");
}

TEST_F(RegistryDefaultsTest, ADefaultsFileThatIsNotAStoreAddsNothing) {
  // In turn: an empty file, a value cut off in the middle of its hex digits, a header with another
  // number, and bytes that are no store at all.
  const char* files[] = {"", "VornaRegistry 1\nK Software\\Tessaly\\Morventa\nV 1 =Product%20Version 312e3",
                         "VornaRegistry 2\nK Software\n", "\x01\x02garbage"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    Write(defaults_, file);
    LSTATUS status = 0;
    EXPECT_EQ(Value("Software\\Tessaly\\Morventa", "Product Version", &status), "");
    // The result is the same as with no defaults. A damaged defaults file does not turn into a
    // database error for the caller.
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
  }
  // A missing file too.
  RegSetMachineDefaults((folder_ + "/none.reg").c_str());
  LSTATUS status = 0;
  // The returned text is not needed here, only the status.
  Value("Software\\Tessaly\\Morventa", "Product Version", &status);
  EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryDefaultsTest, OtherRootsDoNotSeeTheDefaults) {
  Write(defaults_, kDefaults);
  HKEY key = nullptr;
  // The path exists in the defaults, so finding nothing here shows that they belong to the machine
  // root alone.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tessaly\\Morventa", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

}  // namespace
