// The weather import: the map list of another scenario file (hand-made
// chunk streams and the scenario writer's packages), the categories it
// copies, the one undo step of a dialog however many imports it made, and
// the import dialog itself run modally with a pump hook playing the user.
#include "editor/tools/WeatherImport.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/data/EditorMap.h"
#include "editor/terrain/Weather.h"
#include "editor/shell/EditorCommands.h"
#include "editor/tools/WeatherImportDialog.h"
#include "editor/tools/tests/ToolSession.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Presenter.h"
#include "world/map/Map.h"

namespace fs = std::filesystem;

namespace {

// Checks how another scenario's weather is read, copied by category and undone. The tests build
// from small to large: byte streams go straight to the reader, a scripted dialog calls
// ImportCallback as a user's presses would, and last the real dialog runs while a pump hook works
// its controls. Source values differ from the reset values, so what was copied can be told from
// what was left. Dialogs, remembered path and categories are globals, which the fixtures set
// before each test and clear after it.
bool WeatherReadFailed(DWORD code) { return static_cast<LONG>(code) < 0; }

// Lowest byte first, whatever the machine's own order: 300, which is 0x12C, becomes 2C 01 00 00.
void Put32(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// A chunk stream made by hand from the archive's layout: magic CF 70 FE ED,
// version 1, then one map block (header 0x3D: a block with a 4-byte id and
// its 4-byte size) holding the name leaf 0x9010150 (header 0x0C: 4-byte id,
// 1-byte size) and the weather block 0x9017000 with shadow keys: blocks of
// the 1-byte id 20 (header 0x31) holding leaf 10 (the interval) and leaf 20
// (the intensity), each with header 0x00 (1-byte id and size).
std::vector<BYTE> HandMadeStream(const char* name, int shadowKeys) {
  // Built from the inside out, because each block's size stands before its contents and must be
  // known when the header is written.
  std::vector<BYTE> keys;
  for (int k = 0; k < shadowKeys; ++k) {
    // 21 bytes a key: 6 of header, two leaves of 7 and the end marker. The 15 in the header counts
    // what follows it, 7 + 7 + 1, so the marker belongs to the block's size.
    const BYTE key[] = {0x31, 20,   15,   0,    0,    0,  // block 20, 15 bytes follow
                        0x00, 10,   4,    0x10, 0x27, 0,    0,  // interval 10000
                        0x00, 20,   4,    0,    0,    0x80, 0x3E,  // 0.25
                        0x02};
    keys.insert(keys.end(), key, key + sizeof(key));
    // Twelve bytes from the end is byte 9 of the key just added, the lowest of its interval:
    // 0x2710 is 10000 and 0x2711 is 10001. The byte wraps from key 240 on, so intervals are
    // distinct for short lists and the size stays right for long ones.
    keys[keys.size() - 12] = static_cast<BYTE>(0x10 + k);  // the intervals 10000, 10001, ...
  }
  std::vector<BYTE> env = {0x3D, 0x00, 0x70, 0x01, 0x09};
  // One more than the keys, for the end marker that is added after them.
  Put32(env, static_cast<DWORD>(keys.size() + 1));
  env.insert(env.end(), keys.begin(), keys.end());
  env.push_back(0x02);

  std::vector<BYTE> body;
  // A null name leaves the leaf out altogether, which is not the same as a leaf of length 0.
  if (name != nullptr) {
    const std::size_t length = std::strlen(name);
    // The length has one byte, so a name must be shorter than 256 characters.
    body = {0x0C, 0x50, 0x01, 0x01, 0x09, static_cast<BYTE>(length)};
    body.insert(body.end(), name, name + length);
  }
  body.insert(body.end(), env.begin(), env.end());
  body.push_back(0x02);

  std::vector<BYTE> out = {0xCF, 0x70, 0xFE, 0xED, 0x01, 0x00, 0x00, 0x00, 0x3D, 0x00, 0x00, 0x01, 0x09};
  // The body already carries its own end marker here, so the size counts it; the marker added
  // after the body closes the stream and is not counted.
  Put32(out, static_cast<DWORD>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  out.push_back(0x02);
  return out;
}

TEST(WeatherImportList, AHandMadeStreamListsItsMapWithItsWeather) {
  const std::vector<BYTE> bytes = HandMadeStream("Isle", 2);
  // The layout's sizes: 13 header bytes and 4 of the map's size, 10 of
  // the name, 9 + 2 x 21 + 1 of the weather and the two end markers.
  ASSERT_EQ(bytes.size(), 8u + 9u + 10u + 52u + 2u);
  std::vector<SWeatherImportEntry> list;
  ASSERT_EQ(ReadScenarioMapWeatherBytes(bytes.data(), static_cast<DWORD>(bytes.size()), list), XXX_OK);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Isle");
  // Two and not three: the first key read takes the place of the one a fresh track starts with.
  ASSERT_EQ(list[0].weather.m_Shadow.GetCount(), 2u);
  EXPECT_EQ(list[0].weather.m_Shadow[0].dwDuration, 10000u);
  EXPECT_EQ(list[0].weather.m_Shadow[1].dwDuration, 10001u);
  EXPECT_FLOAT_EQ(list[0].weather.m_Shadow[1].fBrightness, 0.25f);
  // The other tracks keep their reset key.
  EXPECT_EQ(list[0].weather.m_Fog.GetCount(), 1u);
  // Without a name: its number.
  const std::vector<BYTE> nameless = HandMadeStream(nullptr, 1);
  // The list still holds the entry of the call before; a size of 1 afterwards shows that the
  // reader replaces the list and does not add to it.
  ASSERT_EQ(ReadScenarioMapWeatherBytes(nameless.data(), static_cast<DWORD>(nameless.size()), list), XXX_OK);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "1. map");
}

TEST(WeatherImportList, AWeatherBlockPastTheKeyBudgetIsRefusedAndListsNothing) {
  // 13 reset keys and one more: the first key of a track fills its reset
  // key, the second takes the one left.
  const std::vector<BYTE> atLimit = HandMadeStream("Isle", 2);
  std::vector<SWeatherImportEntry> list;
  // The last argument is the budget for all tracks together: two shadow keys make 13 + 1 = 14,
  // which just fits, and three make 15.
  EXPECT_EQ(ReadScenarioMapWeatherBytes(atLimit.data(), static_cast<DWORD>(atLimit.size()), list, 14), XXX_OK);
  EXPECT_EQ(list.size(), 1u);
  const std::vector<BYTE> past = HandMadeStream("Isle", 3);
  EXPECT_EQ(ReadScenarioMapWeatherBytes(past.data(), static_cast<DWORD>(past.size()), list, 14), 0x80048811u);
  // The list held one map from the call before, so a refused file also clears what was listed.
  EXPECT_TRUE(list.empty());
}

TEST(WeatherImportList, TruncatedAndForeignBytesAreRefusedWithTheReadersCodes) {
  const std::vector<BYTE> whole = HandMadeStream("Isle", 2);
  std::vector<SWeatherImportEntry> list;
  struct SRow {
    std::size_t length;
    DWORD code;
  };
  // Cut inside the weather block, inside the name, before the last end
  // marker (the stream's own refusal), and after the version (no map).
  const SRow rows[] = {{40, XXX_E_FAIL}, {20, XXX_E_FAIL}, {whole.size() - 1, XXX_E_FAIL}, {8, XXX_E_FAIL},
                       {4, XXX_E_BADFORMAT}};
  // In the whole stream of 81 bytes the name takes bytes 17 to 26 and the weather starts at 27, so
  // 20 cuts the name and 40 the weather. Four bytes are the magic without its version, which is
  // not yet a recognised format and gets the other code.
  for (const SRow& row : rows) {
    const std::vector<BYTE> cut(whole.begin(), whole.begin() + static_cast<long>(row.length));
    EXPECT_EQ(ReadScenarioMapWeatherBytes(cut.data(), static_cast<DWORD>(cut.size()), list), row.code) << row.length;
    EXPECT_TRUE(list.empty()) << row.length;
  }
  const BYTE text[] = "not a scenario";
  EXPECT_EQ(ReadScenarioMapWeatherBytes(text, sizeof(text), list), XXX_E_BADFORMAT);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(ReadScenarioMapWeatherBytes(nullptr, 0, list), XXX_E_BADFORMAT);
  // 0 is no failure code, so the check below passes only if the reader wrote its own.
  DWORD code = 0;
  EXPECT_FALSE(ReadScenarioMapWeathers("/nonexistent/weather.scn", list, &code));
  EXPECT_TRUE(WeatherReadFailed(code));
}

TEST(WeatherImportCategories, EachFlagCopiesItsPartAndAllLeavesTheUneditedTracks) {
  // A fresh weather has one reset key in each track used here, so index 0 can be written without
  // an append.
  SMapWeather source;
  source.m_Fog[0].fStart = 5.0f;
  source.m_Weather1[0].Layer1.dwCount = 7;
  source.m_adwPhase[0] = 123;
  source.m_FlaggedColor[0].dwColor = 0x11;
  source.m_MixedGroup[0].dwColor = 0x22;
  SMapWeather target;
  // All flags start off; the one set here must bring the fog over and leave the snow count at 0
  // and the phase at its reset value.
  SWeatherCategories fog;
  fog.flags[kCategoryFog] = true;
  CopyWeatherCategories(fog, source, target);
  EXPECT_FLOAT_EQ(target.m_Fog[0].fStart, 5.0f);
  EXPECT_EQ(target.m_Weather1[0].Layer1.dwCount, 0u);
  EXPECT_EQ(target.m_adwPhase[0], 100000000u);
  SWeatherCategories all;
  all.flags[kCategoryAll] = true;
  CopyWeatherCategories(all, source, target);
  EXPECT_EQ(target.m_Weather1[0].Layer1.dwCount, 7u);
  EXPECT_EQ(target.m_adwPhase[0], 123u);
  // The source holds 0x11 and 0x22 in these two tracks. Even the flag for everything passes them
  // by, so the target keeps its reset colours.
  EXPECT_EQ(target.m_FlaggedColor[0].dwColor, 0x00F5EFE6u);
  EXPECT_EQ(target.m_MixedGroup[0].dwColor, 0u);
  // Whole tracks: the count follows the source.
  source.m_LightSet.Append()->dwDuration = 5;
  SWeatherCategories light;
  light.flags[kCategoryLight] = true;
  CopyWeatherCategories(light, source, target);
  // The target had one key and the source two; the track is taken over as a whole, not key by key
  // up to the shorter length.
  ASSERT_EQ(target.m_LightSet.GetCount(), 2u);
  EXPECT_EQ(target.m_LightSet[1].dwDuration, 5u);
}

// The scripted dialog: imports with each of the category sets in turn,
// then answers OK or Cancel.
std::vector<SWeatherCategories> g_Presses;
// False makes the script answer Cancel after its imports, when they have already changed the map.
bool g_bAnswerOk = true;
// What the last script run found in the source list, copied so that it can be checked after the
// command has returned.
std::vector<std::string> g_Listed;
// The callback has two uses: with true it reads the file at the remembered path into
// settings.sources, and with false it imports at once. The third map is chosen even if the list
// came out empty, so an unreadable file also tests a choice that names no source.
bool ScriptedDialog(CEditorView* view, SWeatherImportSettings& settings) {
  ImportCallback(view, settings, true);
  g_Listed.clear();
  for (const SWeatherImportEntry& entry : settings.sources) g_Listed.push_back(entry.name);
  for (const SWeatherCategories& press : g_Presses) {
    settings.categories = press;
    settings.from = 2;
    ImportCallback(view, settings, false);
  }
  return g_bAnswerOk;
}

std::vector<std::string> g_Reports;
// Keeps a copy of the text, so the report can be read after the caller's string is gone.
void RecordReport(const char* text) { g_Reports.push_back(text); }

class WeatherImportTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A failed ASSERT in the base SetUp merely returns from it, so without this line the set-up
    // would go on without a session.
    if (HasFatalFailure()) return;
    ResetWeatherPanel();
    SetWeatherImportDialog(&ScriptedDialog);
    SetWeatherImportErrorReport(&RecordReport);
    // Process number and test name keep tests that run side by side out of each other's files.
    folder = fs::temp_directory_path() / ("vorna-weather-import-" + std::to_string(getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same number may have left.
    fs::remove_all(folder);
    fs::create_directories(folder);
    path = (folder / "Source.scn").string();
  }
  // Puts back every global the test may have touched, since these outlive the fixture and would
  // colour the next test. The base comes last, in the reverse of the order in SetUp.
  void TearDown() override {
    SetWeatherImportDialog(nullptr);
    SetWeatherImportErrorReport(nullptr);
    WeatherImportCategories() = SWeatherCategories{};
    WeatherImportPath().clear();
    g_Presses.clear();
    g_bAnswerOk = true;
    g_Listed.clear();
    g_Reports.clear();
    ResetWeatherPanel();
    fs::remove_all(folder);
    ToolSessionTest::TearDown();
  }
  // A scenario of three maps, the second without a name, saved by the
  // scenario writer; the third has its own fog and snow.
  void WriteSource() {
    CScenario scenario(false);
    const char* names[] = {"North", "", "South"};
    for (const char* name : names) {
      // Handed to the scenario as a bare pointer; nothing here deletes it.
      auto* map = new CEditorMap(16, 16, &scenario);
      map->SetName(name);
      scenario.AppendMap(map);
    }
    SMapWeather& third = scenario.GetMap(2)->m_Tracks;
    // These values are far from the resets the tests compare with: 42 against 130 for the fog, 300
    // against 0 for the snow and 777 against 60000 for the phase.
    third.m_Fog[0].fStart = 42.0f;
    third.m_Weather1[0].Layer1.dwCount = 300;
    third.m_adwPhase[1] = 777;
    ASSERT_EQ(scenario.SaveToFile(path.c_str()), XXX_OK);
  }
  // Goes through the view on each call, so checks after an undo read the map as it is then and not
  // an earlier copy.
  SMapWeather& Weather() { return view->GetMap()->m_Tracks; }
  std::string Label() {
    char label[96];
    document->UndoLabel(label, sizeof(label));
    return label;
  }
  // A set with one flag on, so a press imports that category and no other.
  static SWeatherCategories Only(int category) {
    SWeatherCategories c;
    c.flags[category] = true;
    return c;
  }

  fs::path folder;
  std::string path;
};

TEST_F(WeatherImportTest, TheSourceListNamesMapsByNameOrNumber) {
  WriteSource();
  std::vector<SWeatherImportEntry> list;
  // Goes through the scenario writer's own package, where the tests above used bytes made by hand;
  // the reader has to understand both.
  ASSERT_TRUE(ReadScenarioMapWeathers(path.c_str(), list));
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].name, "North");
  EXPECT_EQ(list[1].name, "2. map");
  EXPECT_EQ(list[2].name, "South");
  EXPECT_FLOAT_EQ(list[2].weather.m_Fog[0].fStart, 42.0f);
  EXPECT_EQ(list[2].weather.m_Weather1[0].Layer1.dwCount, 300u);
  EXPECT_EQ(list[2].weather.m_adwPhase[1], 777u);
}

TEST_F(WeatherImportTest, TwoImportsThenOkAreOneUndoStepThatRedoRepeats) {
  WriteSource();
  WeatherImportPath() = path;
  // Each press has a single category, so both parts can be present at the end only if the second
  // import keeps what the first one brought.
  g_Presses = {Only(kCategoryFog), Only(kCategorySnow)};
  const std::uint32_t actions = document->actionCount;
  ImportWeatherCommand(view);
  EXPECT_EQ((std::vector<std::string>{"North", "2. map", "South"}), g_Listed);
  EXPECT_FLOAT_EQ(Weather().m_Fog[0].fStart, 42.0f);
  EXPECT_EQ(Weather().m_Weather1[0].Layer1.dwCount, 300u);
  // Night belongs to neither press: the source says 777 and the target keeps 60000.
  EXPECT_EQ(Weather().m_adwPhase[1], 60000u);
  ASSERT_EQ(document->actionCount, actions + 1);
  EXPECT_EQ(Label(), "&Undo: Weather importing");
  // The dialog's choices are shown again next time.
  EXPECT_TRUE(WeatherImportCategories().flags[kCategorySnow]);
  // One undo takes back both imports, since the step spans the whole dialog.
  document->Undo();
  EXPECT_FLOAT_EQ(Weather().m_Fog[0].fStart, 130.0f);
  EXPECT_EQ(Weather().m_Weather1[0].Layer1.dwCount, 0u);
  document->Redo();
  EXPECT_FLOAT_EQ(Weather().m_Fog[0].fStart, 42.0f);
  EXPECT_EQ(Weather().m_Weather1[0].Layer1.dwCount, 300u);
}

TEST_F(WeatherImportTest, CancelPutsEveryMapsWeatherBackAndLeavesNoEntry) {
  WriteSource();
  WeatherImportPath() = path;
  g_Presses = {Only(kCategoryAll)};
  g_bAnswerOk = false;
  // A value that is not the reset one: if Cancel merely reset the weather instead of restoring it,
  // this would show.
  Weather().m_Shadow[0].fBrightness = 0.75f;
  const std::uint32_t actions = document->actionCount;
  ImportWeatherCommand(view);
  EXPECT_EQ(document->actionCount, actions);
  EXPECT_FLOAT_EQ(Weather().m_Shadow[0].fBrightness, 0.75f);
  EXPECT_FLOAT_EQ(Weather().m_Fog[0].fStart, 130.0f);
  EXPECT_EQ(Weather().m_adwPhase[1], 60000u);
  // Nothing of the cancelled dialog is kept for the next one.
  EXPECT_FALSE(WeatherImportCategories().flags[kCategoryAll]);
}

TEST_F(WeatherImportTest, AFileThatCannotBeReadListsNothingReportsAndChangesNothing) {
  {
    std::ofstream out(path, std::ios::binary);
    // The stream is well formed but has 70000 keys, which is past the budget the reader applies
    // when none is given.
    const std::vector<BYTE> past = HandMadeStream("Isle", 70000);
    out.write(reinterpret_cast<const char*>(past.data()), static_cast<std::streamsize>(past.size()));
  }
  WeatherImportPath() = path;
  g_Presses = {Only(kCategoryAll)};
  // A copy by value and not a reference, or the comparison below would hold the weather against
  // itself.
  const SMapWeather before = Weather();
  ImportWeatherCommand(view);
  EXPECT_TRUE(g_Listed.empty());
  // Reported once, by the reading; the import tried afterwards with an empty list adds no second
  // report.
  ASSERT_EQ(g_Reports.size(), 1u);
  EXPECT_EQ(g_Reports[0], path);
  EXPECT_EQ(Weather().GetKeyCount(), before.GetKeyCount());
  EXPECT_FLOAT_EQ(Weather().m_Fog[0].fStart, before.m_Fog[0].fStart);
}

// The real dialog: the hook plays the user once on the running dialog.
std::function<void(HWND)> g_User;
// Tells the hook that the user has acted, and tells the test that the checks inside the dialog
// were run at all.
bool g_UserRan = false;
// The pump may call this many times, also before the dialog exists. The flag is set before the
// script starts, because messages the script sends can run the pump again and would start it a
// second time. The script has to end with OK or Cancel, or the modal loop would not return.
void PlayUser(void*) {
  HWND dialog = XxxRunningModalDialog();
  if (dialog == nullptr || g_UserRan) return;
  g_UserRan = true;
  g_User(dialog);
}

// An error from CB_GETCOUNT is negative, so the loop does not run and the result is empty. Item
// texts must fit the buffer of 128 characters.
std::vector<std::string> ComboItems(HWND dialog, int id) {
  std::vector<std::string> items;
  const LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[128] = "";
    SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.emplace_back(text);
  }
  return items;
}
// Gives CB_ERR, which is -1, when nothing is selected.
int ComboSelection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)); }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }
bool Checked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }
void Click(HWND dialog, int id) { SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0); }
// CB_SETCURSEL does not notify the parent, so the message a user's choice would cause is sent by
// hand, with the control's id in the low word and the notification in the high one.
void Choose(HWND dialog, int id, int index) {
  SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
// Setting the text makes the edit control report a change, and the dialog reacts before this
// returns; the tests read the list on the very next line.
void TypePath(HWND dialog, const std::string& text) { SetDlgItemTextA(dialog, kImportWeatherPath, text.c_str()); }
int Box(int category) { return kWeatherCategoryBoxes[category]; }

class WeatherImportDialogTest : public WeatherImportTest {
 protected:
  void SetUp() override {
    WeatherImportTest::SetUp();
    if (HasFatalFailure()) return;
    // The base fixture installed the script; null brings back the real dialog.
    SetWeatherImportDialog(nullptr);
    g_UserRan = false;
    XxxSetPumpHook(&PlayUser, nullptr);
  }
  void TearDown() override {
    // The hook goes first, so no late message can reach a script whose captured locals ended with
    // the test body.
    XxxSetPumpHook(nullptr, nullptr);
    g_User = nullptr;
    WeatherImportTest::TearDown();
  }
  std::string TargetName() { return view->GetMap()->m_szName; }
};

TEST_F(WeatherImportDialogTest, TwoImportsWithDifferentCategoriesThenOkAreOneUndoStep) {
  WriteSource();
  const std::uint32_t actions = document->actionCount;
  g_User = [&](HWND dialog) {
    char caption[64] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Import weather");
    // Nothing to import from before a file is named.
    EXPECT_FALSE(Enabled(dialog, kImportWeatherFrom));
    EXPECT_FALSE(Enabled(dialog, kImportWeatherImport));
    // The open document has one map, which is the single target and is selected from the start.
    EXPECT_EQ(ComboItems(dialog, kImportWeatherTo), std::vector<std::string>{TargetName()});
    EXPECT_EQ(ComboSelection(dialog, kImportWeatherTo), 0);
    TypePath(dialog, path);
    EXPECT_EQ(ComboItems(dialog, kImportWeatherFrom), (std::vector<std::string>{"North", "2. map", "South"}));
    EXPECT_EQ(ComboSelection(dialog, kImportWeatherFrom), 0);
    EXPECT_TRUE(Enabled(dialog, kImportWeatherImport));
    Choose(dialog, kImportWeatherFrom, 2);
    Click(dialog, Box(kCategoryFog));
    Click(dialog, kImportWeatherImport);
    EXPECT_FLOAT_EQ(Weather().m_Fog[0].fStart, 42.0f);
    EXPECT_EQ(Weather().m_Weather1[0].Layer1.dwCount, 0u);
    // Takes fog off again before snow is ticked, so the second import is snow alone and the boxes
    // remembered by OK are the last state and not the sum.
    Click(dialog, Box(kCategoryFog));
    Click(dialog, Box(kCategorySnow));
    Click(dialog, kImportWeatherImport);
    Click(dialog, IDOK);
  };
  // Returns after the dialog has closed, by which time the script has run in full.
  EditorCommandTargets().RunCommand(kImportWeatherCommand);
  // Without this a hook that never found the dialog would skip every check in the script
  // unnoticed.
  ASSERT_TRUE(g_UserRan);
  EXPECT_FLOAT_EQ(Weather().m_Fog[0].fStart, 42.0f);
  EXPECT_EQ(Weather().m_Weather1[0].Layer1.dwCount, 300u);
  // The night words were not asked for.
  EXPECT_EQ(Weather().m_adwPhase[1], 60000u);
  ASSERT_EQ(document->actionCount, actions + 1);
  EXPECT_EQ(Label(), "&Undo: Weather importing");
  // The boxes and the path as OK left them are offered next time.
  EXPECT_EQ(WeatherImportPath(), path);
  EXPECT_TRUE(WeatherImportCategories().flags[kCategorySnow]);
  EXPECT_FALSE(WeatherImportCategories().flags[kCategoryFog]);
  document->Undo();
  EXPECT_FLOAT_EQ(Weather().m_Fog[0].fStart, 130.0f);
  EXPECT_EQ(Weather().m_Weather1[0].Layer1.dwCount, 0u);
  document->Redo();
  EXPECT_FLOAT_EQ(Weather().m_Fog[0].fStart, 42.0f);
  EXPECT_EQ(Weather().m_Weather1[0].Layer1.dwCount, 300u);
}

TEST_F(WeatherImportDialogTest, AllGreysTheOtherBoxesAndCancelTakesBackItsImports) {
  WriteSource();
  WeatherImportPath() = path;
  WeatherImportCategories().flags[kCategoryFog] = true;
  const std::uint32_t actions = document->actionCount;
  g_User = [&](HWND dialog) {
    // The remembered path is read at opening.
    EXPECT_EQ(ComboItems(dialog, kImportWeatherFrom).size(), 3u);
    EXPECT_TRUE(Checked(dialog, Box(kCategoryFog)));
    EXPECT_TRUE(Enabled(dialog, Box(kCategoryFog)));
    Click(dialog, Box(kCategoryAll));
    // The box for everything is the first category, so starting one after it covers all the
    // others.
    for (int c = kCategoryAll + 1; c < kWeatherCategoryCount; ++c) EXPECT_FALSE(Enabled(dialog, Box(c))) << c;
    // Greyed boxes keep their ticks: fog stays ticked and snow is not ticked on the user's behalf.
    EXPECT_TRUE(Checked(dialog, Box(kCategoryFog)));
    EXPECT_FALSE(Checked(dialog, Box(kCategorySnow)));
    Choose(dialog, kImportWeatherFrom, 2);
    Click(dialog, kImportWeatherImport);
    // The import works on the map while the dialog is still open, which is why Cancel has
    // something to undo.
    EXPECT_EQ(Weather().m_adwPhase[1], 777u);
    Click(dialog, Box(kCategoryAll));
    for (int c = kCategoryAll + 1; c < kWeatherCategoryCount; ++c) EXPECT_TRUE(Enabled(dialog, Box(c))) << c;
    Click(dialog, IDCANCEL);
  };
  EditorCommandTargets().RunCommand(kImportWeatherCommand);
  ASSERT_TRUE(g_UserRan);
  EXPECT_EQ(document->actionCount, actions);
  EXPECT_EQ(Weather().m_adwPhase[1], 60000u);
  EXPECT_FLOAT_EQ(Weather().m_Fog[0].fStart, 130.0f);
  // Cancel keeps nothing of the dialog's choices.
  EXPECT_FALSE(WeatherImportCategories().flags[kCategoryAll]);
  // Back to what was remembered before opening, fog alone, and not to an empty set.
  EXPECT_TRUE(WeatherImportCategories().flags[kCategoryFog]);
}

TEST_F(WeatherImportDialogTest, APathThatCannotBeReadListsNothingAndTheSamePathInOtherLettersIsNotReadAgain) {
  WriteSource();
  const std::string garbage = (folder / "Garbage.scn").string();
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // dialog reads it.
  std::ofstream(garbage, std::ios::binary) << "no scenario in here";
  std::string upper = path;
  // The lambda takes an unsigned char because std::toupper is undefined for negative values, which
  // a plain char in a path could give.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  g_User = [&](HWND dialog) {
    // A path being typed names no file yet: nothing listed, nothing shown.
    TypePath(dialog, (folder / "Sou").string());
    EXPECT_FALSE(Enabled(dialog, kImportWeatherFrom));
    EXPECT_FALSE(Enabled(dialog, kImportWeatherImport));
    EXPECT_TRUE(g_Reports.empty());
    TypePath(dialog, garbage);
    EXPECT_FALSE(Enabled(dialog, kImportWeatherFrom));
    EXPECT_TRUE(ComboItems(dialog, kImportWeatherFrom).empty());
    EXPECT_FALSE(Enabled(dialog, kImportWeatherImport));
    EXPECT_EQ(g_Reports, std::vector<std::string>{garbage});
    TypePath(dialog, path);
    ASSERT_EQ(ComboItems(dialog, kImportWeatherFrom).size(), 3u);
    // The file now holds one map: read again, the list would change.
    {
      // The inner block closes the file before the path is typed again; otherwise the new contents
      // might still sit in the buffer.
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      const std::vector<BYTE> one = HandMadeStream("Isle", 1);
      out.write(reinterpret_cast<const char*>(one.data()), static_cast<std::streamsize>(one.size()));
    }
    // Three maps still listed means that the text was compared without regard to case and the file
    // left alone: another read could give one map or none.
    TypePath(dialog, upper);
    EXPECT_EQ(ComboItems(dialog, kImportWeatherFrom).size(), 3u);
    EXPECT_TRUE(Enabled(dialog, kImportWeatherImport));
    Click(dialog, IDCANCEL);
  };
  EditorCommandTargets().RunCommand(kImportWeatherCommand);
  ASSERT_TRUE(g_UserRan);
  // The garbage file accounts for the one report; neither the half-typed path nor the one in
  // capitals added another.
  EXPECT_EQ(g_Reports.size(), 1u);
}

struct SChoosingShell : IEditorDocumentShell {
  // Records the proposed path and answers from a field. An empty answer counts as a cancelled
  // prompt and returns false.
  bool ChooseOpenPath(const char* proposed, std::string* chosen) override {
    asked = proposed != nullptr ? proposed : "";
    *chosen = answer;
    return !answer.empty();
  }
  std::string asked;
  std::string answer;
};

TEST_F(WeatherImportDialogTest, TheBrowseButtonPutsTheChosenFileInThePathAndReadsIt) {
  WriteSource();
  SChoosingShell shell;
  shell.answer = path;
  SetEditorDocumentShell(&shell);
  g_User = [&](HWND dialog) {
    // Names a file that does not exist, so the three maps listed later can come only from the
    // chosen path.
    TypePath(dialog, (folder / "Other.scn").string());
    Click(dialog, kImportWeatherBrowse);
    char text[512] = "";
    GetDlgItemTextA(dialog, kImportWeatherPath, text, sizeof text);
    EXPECT_EQ(std::string(text), path);
    EXPECT_EQ(ComboItems(dialog, kImportWeatherFrom).size(), 3u);
    // OK without an import still remembers the path that was browsed to.
    Click(dialog, IDOK);
  };
  ImportWeatherCommand(view);
  // Taken out before the ASSERT, which can leave the test early, because the shell is a local and
  // must not stay installed after it.
  SetEditorDocumentShell(nullptr);
  ASSERT_TRUE(g_UserRan);
  // The prompt opens with the path that stood in the box when the button was pressed.
  EXPECT_EQ(shell.asked, (folder / "Other.scn").string());
  EXPECT_EQ(WeatherImportPath(), path);
}

}  // namespace
