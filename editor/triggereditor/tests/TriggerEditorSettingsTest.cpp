// The trigger editor's remembered settings on a registry store of the
// test's own: the values as stored, their sized reads and the placement's
// fall-backs and clamping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "editor/data/EditorRegistrations.h"
#include "editor/triggereditor/TriggerEditorSettings.h"
#include "platform/tests/TempFolderEnvironment.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Registry.h"

namespace {

// Points both folder variables into a temporary folder before each test, so that stored values
// come from the test itself. The settings key is static and is reset on both sides of a test,
// since a test may change it.
class TriggerEditorSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_.Start("vorna-trgset", {"XDG_CONFIG_HOME", "HOME"});
    setenv("XDG_CONFIG_HOME", (environment_.Folder() + "/config").c_str(), 1);
    setenv("HOME", environment_.Folder().c_str(), 1);
    TriggerEditorSettings::ResetSettingsKey();
  }
  void TearDown() override {
    TriggerEditorSettings::ResetSettingsKey();
    environment_.Finish();
  }
  // A raw value under a key of the current user.
  static void Put(const char* keyPath, const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, keyPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              LSTATUS(ERROR_SUCCESS));
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), LSTATUS(ERROR_SUCCESS));
    RegCloseKey(key);
  }
  // Gives the stored type and bytes without the settings' own checks, and false where the key or
  // the value is missing. A value over 512 bytes also gives false, as it doesn't fit the buffer.
  static bool Raw(const char* keyPath, const char* name, DWORD* type, std::string* bytes) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    char buffer[512];
    DWORD size = sizeof buffer;
    const bool ok = RegQueryValueExA(key, name, nullptr, type, reinterpret_cast<LPBYTE>(buffer), &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    // Takes the size the query returned, so zeros inside or at the end of the value are kept.
    if (ok) bytes->assign(buffer, size);
    return ok;
  }
  // Sets only place and size. The splitter and the size type keep what STriggerEditorPlacement
  // starts with, which for the splitter is 50 percent.
  static STriggerEditorPlacement Defaults() {
    STriggerEditorPlacement placement;
    placement.x = 40;
    placement.y = 30;
    placement.width = 600;
    placement.height = 400;
    return placement;
  }
  // Leaves a 600 by 400 window room to move as far as 424, 340.
  static constexpr RECT kWorkArea{0, 0, 1024, 740};

  CTempFolderEnvironment environment_;
};

TEST_F(TriggerEditorSettingsTest, WithoutKeysEveryReadFailsAndThePlacementIsTheTemplates) {
  const char* names[] = {kTriggerEditorDlgPosX,     kTriggerEditorDlgPosY,       kTriggerEditorDlgSizeX,
                         kTriggerEditorDlgSizeY,    kTriggerEditorDlgSizeType,   kTriggerEditorSplitterPos};
  for (const char* name : names) {
    // A marker value: a failed read returns 1 and must leave the caller's variable as it was.
    DWORD value = 0xABCD;
    EXPECT_EQ(TriggerEditorSettings::ReadDword(name, &value), 1) << name;
    EXPECT_EQ(value, 0xABCDu) << name;
  }
  EXPECT_EQ(TriggerEditorSettings::ReadCurrentScenarioFile(), "");
  const STriggerEditorPlacement placement = ReadTriggerEditorPlacement(Defaults(), kWorkArea);
  EXPECT_EQ(placement.x, 40);
  EXPECT_EQ(placement.y, 30);
  EXPECT_EQ(placement.width, 600);
  EXPECT_EQ(placement.height, 400);
  EXPECT_EQ(placement.splitterPercent, 50);
}

TEST_F(TriggerEditorSettingsTest, ValuesLiveUnderTheKeyCurrentAtTheTime) {
  EXPECT_EQ(TriggerEditorSettings::GetSettingsKey(), std::string(kTriggerEditorSettingsKey));
  ASSERT_EQ(TriggerEditorSettings::WriteDword("DlgSizeX", 321), 0);
  // Takes the program's key and appends the trigger editor's own part to it, closing backslash
  // included.
  TriggerEditorSettings::SetSettingsKey("Software\\Duskmere\\Morventa Scenario Editor");
  EXPECT_EQ(TriggerEditorSettings::GetSettingsKey(),
            "Software\\Duskmere\\Morventa Scenario Editor\\Trigger Editor\\Settings\\");
  DWORD value = 0;
  // The value written above belongs to the earlier key, so the same name isn't found under the new
  // one.
  EXPECT_EQ(TriggerEditorSettings::ReadDword("DlgSizeX", &value), 1);
  ASSERT_EQ(TriggerEditorSettings::WriteDword("DlgSizeX", 654), 0);
  ASSERT_EQ(TriggerEditorSettings::ReadDword("DlgSizeX", &value), 0);
  EXPECT_EQ(value, 654u);
  DWORD type = 0;
  std::string bytes;
  // The first key still holds its own number after the second write: 321 is 0x141, stored low byte
  // first as 41 01 00 00. The length is passed because the literal contains zeros.
  ASSERT_TRUE(Raw(kTriggerEditorSettingsKey, "DlgSizeX", &type, &bytes));
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(bytes, std::string("\x41\x01\x00\x00", 4));
}

TEST_F(TriggerEditorSettingsTest, AMoveToY15StoresMinus5AndReadsBackAs15) {
  // The stored y is 20 less than the one given, so 15 becomes -5, and reading adds the 20 again.
  // The registry holds it as an unsigned number, so it has to be taken as signed on the way back.
  StoreTriggerEditorMove(100, 15);
  DWORD value = 0;
  ASSERT_EQ(TriggerEditorSettings::ReadDword("DlgPosY", &value), 0);
  EXPECT_EQ(static_cast<int>(value), -5);
  ASSERT_EQ(TriggerEditorSettings::ReadDword("DlgPosX", &value), 0);
  EXPECT_EQ(value, 100u);
  // The size type comes first, then width and height.
  StoreTriggerEditorSize(2, 500, 300);
  StoreTriggerEditorSplitter(33);
  const STriggerEditorPlacement placement = ReadTriggerEditorPlacement(Defaults(), kWorkArea);
  EXPECT_EQ(placement.x, 100);
  EXPECT_EQ(placement.y, 15);
  EXPECT_EQ(placement.width, 500);
  EXPECT_EQ(placement.height, 300);
  EXPECT_EQ(placement.sizeType, 2);
  EXPECT_EQ(placement.splitterPercent, 33);
}

TEST_F(TriggerEditorSettingsTest, OutOfRangeValuesKeepTheirDefaults) {
  struct SCase {
    const char* name;
    DWORD stored;
    bool kept;  // the stored value is taken
  };
  // A width is taken from 1 to 32767 and a splitter position from 0 to 100, both ends included.
  // 0xFFFFFFFF is refused for both. A refused value falls back to its default and isn't moved to
  // the nearest allowed one.
  const SCase cases[] = {
      {"DlgSizeX", 0, false},          {"DlgSizeX", 0xFFFFFFFFu, false}, {"DlgSizeX", 1, true},
      {"DlgSizeX", 32767, true},       {"DlgSizeX", 32768, false},       {"SplitterPos", 0, true},
      {"SplitterPos", 100, true},      {"SplitterPos", 101, false},      {"SplitterPos", 0xFFFFFFFFu, false},
  };
  // Large enough that fitting the window into the work area can't shrink a width of 32767 and hide
  // the range check.
  const RECT huge{0, 0, 40000, 40000};
  for (const SCase& c : cases) {
    ASSERT_EQ(TriggerEditorSettings::WriteDword(c.name, c.stored), 0);
    const STriggerEditorPlacement placement = ReadTriggerEditorPlacement(Defaults(), huge);
    const int got = std::string(c.name) == "DlgSizeX" ? placement.width : placement.splitterPercent;
    const int fallback = std::string(c.name) == "DlgSizeX" ? 600 : 50;
    EXPECT_EQ(got, c.kept ? static_cast<int>(c.stored) : fallback) << c.name << " " << c.stored;
  }
}

TEST_F(TriggerEditorSettingsTest, AValueOfAnotherTypeOrSizeIsNotRead) {
  // Three mismatches: a wrong type with two bytes, the right type with eight bytes, and a string.
  // Each read fails and leaves the 77 in place.
  const char twoBytes[2] = {7, 0};
  Put(kTriggerEditorSettingsKey, "DlgPosX", REG_BINARY, twoBytes, 2);
  const char eightBytes[8] = {9, 0, 0, 0, 0, 0, 0, 0};
  Put(kTriggerEditorSettingsKey, "DlgPosY", REG_DWORD, eightBytes, 8);
  Put(kTriggerEditorSettingsKey, "SplitterPos", REG_SZ, "40", 2);
  DWORD value = 77;
  EXPECT_EQ(TriggerEditorSettings::ReadDword("DlgPosX", &value), 1);
  EXPECT_EQ(TriggerEditorSettings::ReadDword("DlgPosY", &value), 1);
  EXPECT_EQ(TriggerEditorSettings::ReadDword("SplitterPos", &value), 1);
  EXPECT_EQ(value, 77u);
}

TEST_F(TriggerEditorSettingsTest, AStoredPlaceOutsideTheWorkAreaOpensInsideIt) {
  struct SCase {
    int x, y, width, height;
    int wantX, wantY, wantWidth, wantHeight;
  };
  // The furthest corner is the area less the window: 1024 - 600 = 424 and 740 - 400 = 340. In the
  // last row the size is cut to the area first, which leaves 0, 0 as the only place.
  const SCase cases[] = {
      {-300, -900, 600, 400, 0, 0, 600, 400},      // above and left
      {5000, 5000, 600, 400, 424, 340, 600, 400},  // beyond the far corner
      {424, 340, 600, 400, 424, 340, 600, 400},    // flush with it
      {425, 341, 600, 400, 424, 340, 600, 400},    // one past
      {10, 10, 3000, 2000, 0, 0, 1024, 740},       // larger than the area
  };
  for (const SCase& c : cases) {
    StoreTriggerEditorMove(c.x, c.y);
    StoreTriggerEditorSize(0, c.width, c.height);
    const STriggerEditorPlacement placement = ReadTriggerEditorPlacement(Defaults(), kWorkArea);
    EXPECT_EQ(placement.x, c.wantX) << c.x;
    EXPECT_EQ(placement.y, c.wantY) << c.y;
    EXPECT_EQ(placement.width, c.wantWidth) << c.width;
    EXPECT_EQ(placement.height, c.wantHeight) << c.height;
  }
  // A work area that doesn't begin at zero: the place is held to its own left and top edges. The
  // 3000 by 2000 of the last case is still stored here.
  const RECT shifted{100, 50, 900, 650};
  StoreTriggerEditorMove(0, 0);
  const STriggerEditorPlacement placement = ReadTriggerEditorPlacement(Defaults(), shifted);
  EXPECT_EQ(placement.x, 100);
  EXPECT_EQ(placement.y, 50);
}

TEST_F(TriggerEditorSettingsTest, TheScenarioFileIsWrittenWithoutItsZeroAndReadBackWhole) {
  ASSERT_EQ(TriggerEditorSettings::WriteCurrentScenarioFile("C:\\Maps\\Ford.scn"), 0);
  DWORD type = 0;
  std::string bytes;
  ASSERT_TRUE(Raw(kTriggerEditorFilesKey, "Current Scenario File", &type, &bytes));
  EXPECT_EQ(type, REG_SZ);
  // The stored bytes end with the last letter, so a reader can't rely on a closing zero and must
  // go by the size.
  EXPECT_EQ(bytes, "C:\\Maps\\Ford.scn");
  EXPECT_EQ(TriggerEditorSettings::ReadCurrentScenarioFile(), "C:\\Maps\\Ford.scn");
  // Stored by hand with its zero and trailing bytes after it.
  Put("Software\\Other", "Current Scenario File", REG_SZ, "a.scn\0junk", 10);
  EXPECT_EQ(TriggerEditorSettings::ReadCurrentScenarioFile("Software\\Other"), "a.scn");
  // The same name stored as binary is not taken, and neither this nor a missing key is told apart
  // from an empty path.
  Put("Software\\Other", "Current Scenario File", REG_BINARY, "b.scn", 5);
  EXPECT_EQ(TriggerEditorSettings::ReadCurrentScenarioFile("Software\\Other"), "");
  EXPECT_EQ(TriggerEditorSettings::ReadCurrentScenarioFile("Software\\Missing"), "");
}

TEST_F(TriggerEditorSettingsTest, PathsAreKeptUpTo255Bytes) {
  const std::string at(255, 'p');
  const std::string past(256, 'q');
  ASSERT_EQ(TriggerEditorSettings::WriteCurrentScenarioFile(at.c_str()), 0);
  EXPECT_EQ(TriggerEditorSettings::ReadCurrentScenarioFile(), at);
  // Planted directly, so that the reader meets a path one byte over its limit. It returns the
  // first 255 bytes instead of failing.
  Put(kTriggerEditorFilesKey, "Current Scenario File", REG_SZ, past.data(), 256);
  EXPECT_EQ(TriggerEditorSettings::ReadCurrentScenarioFile(), std::string(255, 'q'));
}

}  // namespace
