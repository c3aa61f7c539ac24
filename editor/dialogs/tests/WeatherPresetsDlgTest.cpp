// The weather presets: the preset archive pinned by hand-made bytes, its
// reader's refusals, the name rule and the list file, and the dialog run
// modally on the headless records with a pump hook playing the user over
// the registry and in-memory built-in files.
#include "editor/dialogs/WeatherPresetsDlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/system/Registry.h"
#include "editor/terrain/Weather.h"
#include "editor/tools/tests/ToolSession.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Presenter.h"
#include "world/map/Map.h"

namespace edweatherpresets {

// Appends the value lowest byte first, whatever the machine's byte order: 24 becomes 18 00 00 00.
void Put32(std::vector<BYTE>& out, DWORD value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// One preset made by hand from the archive's layout: magic CF 70 FE ED,
// version 1; block 10 (header 0x31: a block, 1-byte id, 4-byte size) with
// the map's environment block 0x9017000 (header 0x3D: 4-byte id and size)
// holding the phase block 10 with leaf 10 (header 0x00: 1-byte id and
// size) = the first phase; the three end markers 0x02 and the archive's.
std::vector<BYTE> HandMadeRecord(DWORD phase) {
  std::vector<BYTE> record = {0x31, 10};
  Put32(record, 24);  // 4 + 1 + 4 + 15 bytes of the environment block ... and its end
  // After the header byte comes the block id, lowest byte first: 00 70 01 09 is 0x09017000.
  record.insert(record.end(), {0x3D, 0x00, 0x70, 0x01, 0x09});
  Put32(record, 14);
  record.insert(record.end(), {0x31, 10});
  Put32(record, 8);
  record.insert(record.end(), {0x00, 10, 4});
  Put32(record, phase);
  record.insert(record.end(), {0x02, 0x02, 0x02});
  return record;
}
// Writes one record for each phase, in order, between the 8-byte header and the archive's end
// marker. A record is 31 bytes, so two phases give 8 + 62 + 1 = 71 bytes.
std::vector<BYTE> HandMadePreset(std::vector<DWORD> phases) {
  std::vector<BYTE> bytes = {0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0};
  for (DWORD phase : phases) {
    const std::vector<BYTE> record = HandMadeRecord(phase);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  bytes.push_back(0x02);
  return bytes;
}

// The script of a modal run, shared by the fixture and the pump hook. Steps often capture a test's
// locals by reference, so the list must not be played after that test's body has ended; TearDown
// empties it.
std::vector<std::function<void()>> g_Steps;
std::size_t g_NextStep = 0;
// Plays one step for each call of the pump. The index moves on before the step's body runs, so a
// modal loop started from within a step would go on with the next one instead of repeating it.
// Calls after the last step do nothing.
void RunNextStep(void*) {
  if (g_NextStep < g_Steps.size()) g_Steps[g_NextStep++]();
}
std::vector<std::string> g_Boxes;
int g_Answer = IDYES;
// Answers each message box without showing it and records its text with its icon, so one
// comparison checks both. The four icon bits are compared as a whole because MB_ICONWARNING (0x30)
// contains the bit of MB_ICONERROR (0x10). Other icons add no suffix, which is why "Are you sure?"
// is recorded bare.
int AnswerBox(void*, HWND, LPCSTR text, LPCSTR, UINT type) {
  const UINT icon = type & 0xF0u;
  g_Boxes.push_back(std::string(text) + (icon == MB_ICONERROR ? " (error)" : icon == MB_ICONWARNING ? " (warning)" : ""));
  return g_Answer;
}
std::map<std::string, std::vector<BYTE>> g_Files;
// Stands in for the disk: the path must match a key of g_Files exactly. A path that is not there
// returns false and leaves the bytes untouched, which is how a listed preset without a file is
// played.
bool ReadFile(const char* path, std::vector<BYTE>& bytes) {
  auto it = g_Files.find(path);
  if (it == g_Files.end()) return false;
  bytes = it->second;
  return true;
}

// Asked anew at each use, because the answer changes while a script runs: once the name prompt is
// open it is the prompt, and after that the preset list's dialog again. The same Click(IDOK)
// therefore confirms the prompt or closes the dialog.
HWND Running() { return XxxRunningModalDialog(); }
// The rows come in the order of the list box, so an index from LB_GETCURSEL or LB_GETITEMDATA fits
// the result. LB_GETTEXT is given no buffer size, so a test's row must stay below 256 characters.
std::vector<std::string> Rows() {
  std::vector<std::string> rows;
  const LRESULT count = SendDlgItemMessageA(Running(), kPresetList, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    char text[256] = "";
    SendDlgItemMessageA(Running(), kPresetList, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    rows.emplace_back(text);
  }
  return rows;
}
// Searches the whole list (start index -1) for the full row text, with the "[built in] " prefix
// where there is one. A missing row fails the test but leaves just this helper, so the steps after
// it are still played.
void Choose(const std::string& row) {
  const LRESULT index =
      SendDlgItemMessageA(Running(), kPresetList, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>(row.c_str()));
  ASSERT_GE(index, 0) << row;
  SendDlgItemMessageA(Running(), kPresetList, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}
// Posted: a click that opens the name prompt returns to the loop first,
// whose pump then plays the prompt's steps.
void Click(int id) { PostMessageA(GetDlgItem(Running(), id), BM_CLICK, 0, 0); }
std::string Text(int id) {
  char text[1200] = "";
  GetDlgItemTextA(Running(), id, text, sizeof(text));
  return text;
}

// The size is asked first to make the buffer. A missing value, an empty one and a failed read all
// give an empty vector, so the tests take empty() to mean that nothing is stored under the name.
std::vector<BYTE> StoredPreset(const char* name) {
  const DWORD size = XxxRegGetSize(kWeatherPresetsPath, name);
  std::vector<BYTE> bytes(size);
  if (size == 0 || XxxRegGetBinary(kWeatherPresetsPath, name, bytes.data(), size) != 0) return {};
  return bytes;
}

class WeatherPresetsTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A fatal failure in the base SetUp returns from that function alone; without this check the
    // lines below would run on a session that was not made.
    if (HasFatalFailure()) return;
    ResetWeatherPanel();
    // The key is deleted and then made again, so each test starts with an empty preset list even
    // if an earlier run left values behind.
    ClearUserPresets();
    ASSERT_EQ(XxxRegCreateKey(kWeatherPresetsPath), 0u);
    g_Files.clear();
    g_Boxes.clear();
    g_Answer = IDYES;
    SetWeatherPresetFileReader(&ReadFile);
    XxxSetMessageBoxAnswerer(&AnswerBox, nullptr);
  }
  void TearDown() override {
    // The hook and the answerer go first, so nothing below can play a left-over step or record a
    // box. The base class's TearDown comes last, the reverse of SetUp.
    XxxSetPumpHook(nullptr, nullptr);
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    SetWeatherPresetFileReader(nullptr);
    ClearUserPresets();
    g_Steps.clear();
    ResetWeatherPanel();
    ToolSessionTest::TearDown();
  }
  static void ClearUserPresets() { XxxRegDeleteKey(kWeatherPresetsPath); }
  // Runs the dialog with the steps, the last of which closes it.
  void Run(std::vector<std::function<void()>> steps) {
    g_Steps = std::move(steps);
    // The closing click is added here, so a test's own steps must leave the preset dialog open and
    // any name prompt closed; otherwise this IDOK would go to the prompt.
    g_Steps.push_back([] { Click(IDOK); });
    g_NextStep = 0;
    XxxSetPumpHook(&RunNextStep, nullptr);
    CWeatherPresetsDlg dialog(view, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    XxxSetPumpHook(nullptr, nullptr);
    // Shows that the whole script was played. A dialog that closed early would leave steps over,
    // and the test's later checks would look at values that were not gathered.
    EXPECT_EQ(g_NextStep, g_Steps.size());
  }
  // A reference into the open map, not a copy: steps can change the weather while the dialog runs,
  // and checks see what a load wrote.
  SMapWeather& Weather() { return view->GetMap()->m_Tracks; }
  std::string Label() {
    char label[96];
    document->UndoLabel(label, sizeof(label));
    return label;
  }
};

TEST(WeatherPresetArchive, TheHandMadeRecordReadsOverTheResetWeather) {
  const std::vector<BYTE> bytes = HandMadePreset({4321});
  std::vector<SMapWeather> records;
  ASSERT_EQ(ReadWeatherPreset(bytes.data(), static_cast<DWORD>(bytes.size()), &records), XXX_OK);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].m_adwPhase[0], 4321u);
  // The record stores just the first phase, so the other fields must equal those of a freshly made
  // weather.
  const SMapWeather reset;
  EXPECT_EQ(records[0].m_adwPhase[1], reset.m_adwPhase[1]);
  EXPECT_EQ(records[0].m_Fog.GetCount(), 1u);
  EXPECT_FLOAT_EQ(records[0].m_Fog[0].fStart, reset.m_Fog[0].fStart);
}

TEST(WeatherPresetArchive, TheWriterPutsOneRecordInBlockTenThatReadsBackEqual) {
  SMapWeather weather;
  weather.m_adwPhase[2] = 99;
  weather.m_Fog[0].fStart = 42.5f;
  // The list already holds one entry in a fresh weather, so the appended one is at index 1 and the
  // count read back is 2.
  weather.m_Weather1.Append()->dwDuration = 1234;
  std::vector<BYTE> bytes;
  ASSERT_TRUE(WriteWeatherPreset(weather, &bytes));
  // Fatal, because the checks below index bytes 8 and 9 directly.
  ASSERT_GT(bytes.size(), 16u);
  // Header, then block 10 (a block with a 1-byte id), then the
  // environment block's 4-byte id; the archive's end marker last.
  const std::vector<BYTE> head(bytes.begin(), bytes.begin() + 8);
  EXPECT_EQ(head, (std::vector<BYTE>{0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0}));
  // The low two bits tell the kind of item: 1 for a block (0x31 and 0x3D both give 1), 0 for a
  // leaf such as 0x00, 2 for the end marker. The other bits are left open, so the writer may
  // choose the width of the size field.
  EXPECT_EQ(bytes[8] & 0x03, 1);
  EXPECT_EQ(bytes[9], 10);
  EXPECT_EQ(bytes.back(), 0x02);
  std::vector<SMapWeather> records;
  ASSERT_EQ(ReadWeatherPreset(bytes.data(), static_cast<DWORD>(bytes.size()), &records), XXX_OK);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].m_adwPhase[2], 99u);
  EXPECT_FLOAT_EQ(records[0].m_Fog[0].fStart, 42.5f);
  ASSERT_EQ(records[0].m_Weather1.GetCount(), 2u);
  EXPECT_EQ(records[0].m_Weather1[1].dwDuration, 1234u);
}

TEST(WeatherPresetArchive, BadArchivesAreRefusedWholeWithTheirCodes) {
  // 71 bytes. Dropping the last 6 for the cut case removes the archive's end marker, the second
  // record's three end markers and two of its four phase bytes, while the first record stays
  // complete.
  const std::vector<BYTE> good = HandMadePreset({5, 6});
  std::vector<BYTE> badMagic = good;
  badMagic[0] = 0xCE;
  const std::vector<BYTE> headerAndEnd = {0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0, 0x02};
  // The second record cut inside its phase leaf: the first must not stay.
  const std::vector<BYTE> cut(good.begin(), good.end() - 6);
  // A leaf of another id before the record is passed over.
  std::vector<BYTE> skipped = {0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0, 0x00, 11, 2, 0xAA, 0xBB};
  const std::vector<BYTE> record = HandMadeRecord(77);
  skipped.insert(skipped.end(), record.begin(), record.end());
  skipped.push_back(0x02);
  struct SCase {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD result;
    std::vector<DWORD> phases;
  };
  const SCase cases[] = {
      {"two records", good, XXX_OK, {5, 6}},
      {"seven bytes", std::vector<BYTE>(good.begin(), good.begin() + 7), XXX_E_BADFORMAT, {}},
      {"bad magic", badMagic, XXX_E_BADFORMAT, {}},
      {"header and end", headerAndEnd, XXX_OK, {}},
      {"header without end", std::vector<BYTE>(good.begin(), good.begin() + 8), XXX_E_BADFORMAT, {}},
      {"cut record", cut, XXX_E_BADFORMAT, {}},
      {"other leaf skipped", skipped, XXX_OK, {77}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with three entries so that a reader which appends, or leaves the vector alone on
    // failure, is caught: a refusal and an archive without records must both end with none.
    std::vector<SMapWeather> records(3);
    const DWORD result = ReadWeatherPreset(c.bytes.data(), static_cast<DWORD>(c.bytes.size()), &records);
    EXPECT_EQ(result == XXX_OK, c.result == XXX_OK) << std::hex << result;
    if (c.result != XXX_OK) EXPECT_LT(static_cast<LONG>(result), 0);
    ASSERT_EQ(records.size(), c.phases.size());
    for (std::size_t i = 0; i < c.phases.size(); ++i) EXPECT_EQ(records[i].m_adwPhase[0], c.phases[i]);
  }
}

TEST(WeatherPresetArchive, APresetOfTheLargestSizeIsReadAndOneByteMoreIsRefused) {
  // Header, one leaf of id 11 with a 4-byte size (header 0x30), the end.
  auto archive = [](DWORD total) {
    std::vector<BYTE> bytes = {0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0, 0x30, 11};
    // The leaf's payload is what is left after 10 bytes of header and leaf start, 4 of size and 1
    // end marker. For a total of 20 that is 5: the resize fills up to 19 bytes with zeros and the
    // end marker is the 20th.
    Put32(bytes, total - 15);
    bytes.resize(total - 1, 0);
    bytes.push_back(0x02);
    return bytes;
  };
  std::vector<SMapWeather> records;
  std::vector<BYTE> bytes = archive(kPresetMaxBytes);
  EXPECT_EQ(ReadWeatherPreset(bytes.data(), kPresetMaxBytes, &records), XXX_OK);
  // Built the same way and just as well formed, so the size alone can be the reason for the
  // refusal.
  bytes = archive(kPresetMaxBytes + 1);
  EXPECT_EQ(ReadWeatherPreset(bytes.data(), kPresetMaxBytes + 1, &records), XXX_E_BADFORMAT);
}

// A name is judged after trimming: it must not be empty, and the built-in prefix with its closing
// space may not stand anywhere in it, in upper or lower case. "[built in] " passes because
// trimming takes the space that completes the prefix.
TEST(WeatherPresetNames, TheNameRule) {
  const struct {
    std::string typed;
    bool valid;
  } cases[] = {
      {"Dusk", true},
      {"  Dusk  ", true},
      {"   ", false},
      {"", false},
      {"my [BUILT IN] dusk", false},
      {"[built in] ", true},  // trimmed, the prefix is gone
      {"[built in]", true},
      {std::string(kPresetNameMax, 'n'), true},
      {std::string(kPresetNameMax + 1, 'n'), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidPresetName(c.typed), c.valid) << "\"" << c.typed << "\"";
}

// Lines are trimmed at both ends, which also removes the "\r" of a Windows line end. Spaces inside
// a name stay ("Deep  fog"), and a last line without a newline still counts.
TEST(WeatherPresetNames, TheListFileGivesTrimmedNamesAndSkipsBlankLines) {
  const std::string text = "Clear\n    \n Rain \r\n\r\n  Deep  fog\nlast";
  EXPECT_EQ(ParseBuiltInPresetList(text.data(), text.size()),
            (std::vector<std::string>{"Clear", "Rain", "Deep  fog", "last"}));
  EXPECT_TRUE(ParseBuiltInPresetList("   ", 3).empty());
}

TEST_F(WeatherPresetsTest, TheListHoldsUserAndBuiltInPresetsSorted) {
  const std::vector<BYTE> preset = HandMadePreset({1});
  ASSERT_EQ(XxxRegSetBinary(kWeatherPresetsPath, "beta", preset.data(), static_cast<DWORD>(preset.size())), 0u);
  ASSERT_EQ(XxxRegSetBinary(kWeatherPresetsPath, "Alpha", preset.data(), static_cast<DWORD>(preset.size())), 0u);
  const std::string list = "Storm\n   \n Clear \n";
  // Just the list file is given, without the preset files it names: filling the list must not need
  // them, and no error box may appear.
  g_Files[kBuiltInPresetList].assign(list.begin(), list.end());
  std::vector<std::string> rows;
  std::vector<LRESULT> data;
  Run({[&] {
    rows = Rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      data.push_back(SendDlgItemMessageA(Running(), kPresetList, LB_GETITEMDATA, i, 0));
  }});
  // This is not plain byte order, in which "Alpha" ('A' is 0x41) would come before '[' (0x5B). The
  // item data checked next tells the two sources apart: 1 for a built-in row, 0 for a user preset.
  EXPECT_EQ(rows, (std::vector<std::string>{"[built in] Clear", "[built in] Storm", "Alpha", "beta"}));
  EXPECT_EQ(data, (std::vector<LRESULT>{1, 1, 0, 0}));
  EXPECT_TRUE(g_Boxes.empty());
}

TEST_F(WeatherPresetsTest, SavingUnderAnExistingNameOverwritesAndKeepsOneRow) {
  std::vector<std::string> rows;
  std::string offered;
  Weather().m_adwPhase[0] = 111;
  // The three steps of one save: open the prompt, type the name, confirm. They are separate
  // because the posted click has to be handled, and the prompt opened, before its edit field can
  // be filled.
  auto save = [&](const char* name) {
    return std::vector<std::function<void()>>{[] { Click(kPresetSaveButton); },
                                              [name] { SetDlgItemTextA(Running(), kPresetNameEdit, name); },
                                              [] { Click(IDOK); }};
  };
  std::vector<std::function<void()>> steps = save("Dusk");
  // Made a step of its own so that the weather changes between the two saves; set here directly,
  // it would already be 222 at the first one.
  steps.push_back([&] { Weather().m_adwPhase[0] = 222; });
  for (auto& step : save("Dusk")) steps.push_back(step);
  steps.push_back([&] { rows = Rows(); });
  Run(steps);
  EXPECT_EQ(rows, (std::vector<std::string>{"Dusk"}));
  const std::vector<BYTE> stored = StoredPreset("Dusk");
  std::vector<SMapWeather> records;
  ASSERT_EQ(ReadWeatherPreset(stored.data(), static_cast<DWORD>(stored.size()), &records), XXX_OK);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].m_adwPhase[0], 222u);
  EXPECT_TRUE(g_Boxes.empty());
}

TEST_F(WeatherPresetsTest, ABuiltInRowOffersItsNameAndSavingAddsAUserPresetBesideIt) {
  const std::string list = "Clear\n";
  g_Files[kBuiltInPresetList].assign(list.begin(), list.end());
  std::string offered;
  std::vector<std::string> rows;
  std::string selected;
  Run({[] { Choose("[built in] Clear"); }, [] { Click(kPresetSaveButton); },
       [&] {
         // The text is read before the click. Click merely posts, so the prompt is still open here
         // and closes once this step has returned to its loop.
         offered = Text(kPresetNameEdit);
         Click(IDOK);
       },
       [&] {
         rows = Rows();
         // LB_GETCURSEL gives -1 when nothing is selected; that becomes an empty string here
         // instead of a bad index.
         const LRESULT at = SendDlgItemMessageA(Running(), kPresetList, LB_GETCURSEL, 0, 0);
         selected = at >= 0 ? rows[static_cast<std::size_t>(at)] : "";
       }});
  EXPECT_EQ(offered, "Clear");
  EXPECT_EQ(rows, (std::vector<std::string>{"[built in] Clear", "Clear"}));
  EXPECT_EQ(selected, "Clear");
  EXPECT_FALSE(StoredPreset("Clear").empty());
}

TEST_F(WeatherPresetsTest, ThePromptKeepsOuterSpacesAndRefusesBadNamesStayingOpen) {
  std::vector<std::string> promptOpen;
  Run({[] { Click(kPresetSaveButton); }, [] { SetDlgItemTextA(Running(), kPresetNameEdit, "   "); },
       [] { Click(IDOK); },
       [&] {
         promptOpen.push_back(Text(kPresetNameEdit));
         SetDlgItemTextA(Running(), kPresetNameEdit, "x[BUILT IN] y");
       },
       [] { Click(IDOK); },
       [&] {
         promptOpen.push_back(Text(kPresetNameEdit));
         SetDlgItemTextA(Running(), kPresetNameEdit, "  Dusk  ");
       },
       [] { Click(IDOK); }});
  // Each text was read one step after a refused IDOK, so the prompt was still open and still held
  // what had been typed.
  EXPECT_EQ(promptOpen, (std::vector<std::string>{"   ", "x[BUILT IN] y"}));
  EXPECT_EQ(g_Boxes, (std::vector<std::string>{"Invalid name! (warning)", "Invalid name! (warning)"}));
  // Trimming serves the check alone: "  Dusk  " is accepted because "Dusk" is a good name, but it
  // is stored with its outer spaces.
  EXPECT_FALSE(StoredPreset("  Dusk  ").empty());
  EXPECT_TRUE(StoredPreset("Dusk").empty());
}

TEST_F(WeatherPresetsTest, TwoLoadsAreOneUndoStepThatRestoresTheWeatherBeforeTheFirst) {
  // One preset comes from the registry and the other from a built-in file, so the single undo step
  // is shown to span both sources.
  const std::vector<BYTE> first = HandMadePreset({1111});
  const std::vector<BYTE> second = HandMadePreset({2222});
  ASSERT_EQ(XxxRegSetBinary(kWeatherPresetsPath, "First", first.data(), static_cast<DWORD>(first.size())), 0u);
  g_Files[kBuiltInPresetList] = {'S', 'e', 'c', 'o', 'n', 'd', '\n'};
  g_Files[std::string(kBuiltInPresetFolder) + "Second"] = second;
  Weather().m_adwPhase[0] = 7;
  Weather().m_Fog[0].fStart = 3.0f;
  const std::uint32_t actions = document->actionCount;
  DWORD afterFirst = 0;
  Run({[] { Choose("First"); }, [] { Click(kPresetLoadButton); },
       [&] { afterFirst = Weather().m_adwPhase[0]; }, [] { Choose("[built in] Second"); },
       [] { Click(kPresetLoadButton); }});
  EXPECT_EQ(afterFirst, 1111u);
  EXPECT_EQ(Weather().m_adwPhase[0], 2222u);
  // The second record holds no fog, and the fog start is back at its default instead of the 3 set
  // above: a load replaces the whole weather and does not merge into it.
  EXPECT_FLOAT_EQ(Weather().m_Fog[0].fStart, SMapWeather().m_Fog[0].fStart);
  ASSERT_EQ(document->actionCount, actions + 1);
  EXPECT_EQ(Label(), "&Undo: Weather preset loading");
  // One undo passes over both loads, 2222 and 1111, and lands on the 7 and the 3 from before the
  // dialog ran.
  document->Undo();
  EXPECT_EQ(Weather().m_adwPhase[0], 7u);
  EXPECT_FLOAT_EQ(Weather().m_Fog[0].fStart, 3.0f);
  EXPECT_TRUE(g_Boxes.empty());
}

TEST_F(WeatherPresetsTest, TwoRecordsApplyInTurnAndAnArchiveWithoutRecordChangesNothing) {
  const std::vector<BYTE> two = HandMadePreset({10, 20});
  const std::vector<BYTE> none = {0xCF, 0x70, 0xFE, 0xED, 1, 0, 0, 0, 0x02};
  ASSERT_EQ(XxxRegSetBinary(kWeatherPresetsPath, "Two", two.data(), static_cast<DWORD>(two.size())), 0u);
  ASSERT_EQ(XxxRegSetBinary(kWeatherPresetsPath, "None", none.data(), static_cast<DWORD>(none.size())), 0u);
  Weather().m_adwPhase[0] = 5;
  const std::uint32_t actions = document->actionCount;
  DWORD afterNone = 0;
  Run({[] { Choose("None"); }, [] { Click(kPresetLoadButton); }, [&] { afterNone = Weather().m_adwPhase[0]; },
       [] { Choose("Two"); }, [] { Click(kPresetLoadButton); }});
  EXPECT_EQ(afterNone, 5u);
  // The records 10 and 20 are applied in order, so the last one stays. "None" is a good archive
  // with nothing in it: no box, and the 5 is kept.
  EXPECT_EQ(Weather().m_adwPhase[0], 20u);
  EXPECT_EQ(document->actionCount, actions + 1);
  EXPECT_TRUE(g_Boxes.empty());
}

TEST_F(WeatherPresetsTest, AnUnreadablePresetIsRefusedAndTheWeatherStays) {
  std::vector<BYTE> badMagic = HandMadePreset({9});
  badMagic[3] = 0xEE;
  const std::vector<BYTE> good = HandMadePreset({9, 10});
  // The first record (9) is still complete in the cut archive; the weather staying at 5 shows that
  // it is not applied on its own.
  const std::vector<BYTE> cut(good.begin(), good.end() - 6);
  ASSERT_EQ(XxxRegSetBinary(kWeatherPresetsPath, "Magic", badMagic.data(), static_cast<DWORD>(badMagic.size())), 0u);
  ASSERT_EQ(XxxRegSetBinary(kWeatherPresetsPath, "Cut", cut.data(), static_cast<DWORD>(cut.size())), 0u);
  ASSERT_EQ(XxxRegSetString(kWeatherPresetsPath, "Text", "not a preset"), 0u);
  g_Files[kBuiltInPresetList] = {'G', 'o', 'n', 'e', '\n'};
  Weather().m_adwPhase[0] = 5;
  const std::uint32_t actions = document->actionCount;
  Run({[] { Choose("Magic"); }, [] { Click(kPresetLoadButton); }, [] { Choose("Cut"); },
       [] { Click(kPresetLoadButton); }, [] { Choose("Text"); }, [] { Click(kPresetLoadButton); },
       [] { Choose("[built in] Gone"); }, [] { Click(kPresetLoadButton); }});
  // The two texts separate two failures. "Magic" and "Cut" were fetched but do not parse. "Text"
  // is a string value, not a binary one, and "Gone" is listed without a file, so neither yields
  // any bytes to parse.
  EXPECT_EQ(g_Boxes, (std::vector<std::string>{"The preset could not be read. (error)",
                                               "The preset could not be read. (error)", "Can't load! (error)",
                                               "Can't load! (error)"}));
  EXPECT_EQ(Weather().m_adwPhase[0], 5u);
  EXPECT_EQ(document->actionCount, actions);
}

TEST_F(WeatherPresetsTest, DeleteAsksRemovesUserPresetsAndRefusesBuiltInOnes) {
  const std::vector<BYTE> preset = HandMadePreset({1});
  ASSERT_EQ(XxxRegSetBinary(kWeatherPresetsPath, "Mine", preset.data(), static_cast<DWORD>(preset.size())), 0u);
  g_Files[kBuiltInPresetList] = {'C', 'l', 'e', 'a', 'r', '\n'};
  std::vector<std::string> afterNo;
  std::vector<std::string> afterYes;
  Run({[] { Choose("[built in] Clear"); }, [] { Click(kPresetDeleteButton); }, [] { Choose("Mine"); },
       [] { g_Answer = IDNO; }, [] { Click(kPresetDeleteButton); }, [&] { afterNo = Rows(); },
       [] { g_Answer = IDYES; }, [] { Click(kPresetDeleteButton); }, [&] { afterYes = Rows(); }});
  // The built-in row gets its warning without a question. The two questions are for "Mine",
  // answered no and then yes; g_Answer is changed by steps because it is read when the box comes
  // up.
  EXPECT_EQ(g_Boxes, (std::vector<std::string>{"Can't delete built in preset! (warning)", "Are you sure?",
                                               "Are you sure?"}));
  EXPECT_EQ(afterNo, (std::vector<std::string>{"[built in] Clear", "Mine"}));
  EXPECT_EQ(afterYes, (std::vector<std::string>{"[built in] Clear"}));
  EXPECT_TRUE(StoredPreset("Mine").empty());
}

TEST_F(WeatherPresetsTest, TheSampleDataOffersClearAndStormAndStormLoads) {
  // Goes back to the default reader, so this test depends on the sample data's own list and Storm
  // file. The numbers below are that file's and must change along with it.
  SetWeatherPresetFileReader(nullptr);
  std::vector<std::string> rows;
  Run({[&] { rows = Rows(); }, [] { Choose("[built in] Storm"); }, [] { Click(kPresetLoadButton); }});
  EXPECT_EQ(rows, (std::vector<std::string>{"[built in] Clear", "[built in] Storm"}));
  EXPECT_TRUE(g_Boxes.empty());
  EXPECT_EQ(Weather().m_Fog[0].bEnable, 1);
  EXPECT_FLOAT_EQ(Weather().m_Fog[0].fStart, 60.0f);
  EXPECT_EQ(Weather().m_Weather23[0].Layer2.dwCount, 900u);
  EXPECT_EQ(Weather().m_adwPhase[0], 40000u);
}

TEST_F(WeatherPresetsTest, TheRunnerOpensTheWeatherPresetsTemplate) {
  InstallWeatherPresetsDialog();
  std::string caption;
  // The runner makes its own dialog, so Run cannot be used and the closing click is written out
  // here. The caption also proves that the steps were played, since it starts empty.
  g_Steps = {[&] {
               char text[64] = "";
               GetWindowTextA(Running(), text, sizeof(text));
               caption = text;
             },
             [] { Click(IDOK); }};
  g_NextStep = 0;
  XxxSetPumpHook(&RunNextStep, nullptr);
  RunWeatherPresetsDialog(view);
  XxxSetPumpHook(nullptr, nullptr);
  // Takes the runner out again so that the installed dialog does not carry over into later tests.
  SetWeatherPresetsDialog(nullptr);
  EXPECT_EQ(caption, "Weather presets");
}

}  // namespace edweatherpresets
