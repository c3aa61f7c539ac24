// The interface's numbered texts: their English defaults, the workbook the
// data build writes from them, the language laid over them and the seven
// texts taken from other sources.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "core/system/XxxSystem.h"
#include "files/LocalizedText.h"
#include "gui/Gui.h"
#include "gui/controls/tests/GuiControlsFixture.h"
#include "ui/UiTextTable.h"
#include "ui/tests/UiTestSources.h"

namespace {

// Reads the numbered texts through the static Get, which builds the shared table on first use, and
// checks which source wins for a number. The order under test is English default, then the
// language's workbook, then the other sources for seven of the numbers. Since the table is built
// once, a test must set up its language, workbooks, system texts and GUI entries before its first
// Text call; later changes have no effect until Shutdown. Workbooks come from memory, so no test
// depends on files on disk.
constexpr LANGID kGerman = 0x0407;

// Copies by length, so the comparison covers the whole text and would not stop at a null
// character. The first call in a test also builds the table from whatever sources are set at that
// moment.
std::string Text(int number) {
  CXxxString out;
  CUiTextTable::Get(out, number);
  return std::string(out.GetText(), static_cast<size_t>(out.GetLength()));
}

// Clears the global pointer before deleting, so that it does not refer to a deleted table. With no
// table loaded it does nothing, since deleting null has no effect.
void DropSystemTexts() {
  CTextTable* table = XxxStaticSystem().localizedText;
  XxxStaticSystem().localizedText = nullptr;
  delete table;
}

// Starts each test with no table and an empty in-memory source set to English, so a test that adds
// nothing sees the plain defaults.
class UiTextTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CUiTextTable::Shutdown();
    CUiTextTable::SetLanguageSource(&m_Source, XXX_LANG_ENGLISH_US);
  }
  void TearDown() override {
    CUiTextTable::Shutdown();
    // The table keeps a pointer to this fixture's source, which is destroyed with the fixture, so
    // the pointer has to be taken back here.
    CUiTextTable::SetLanguageSource(nullptr, XXX_LANG_ENGLISH_US);
    DropSystemTexts();
  }
  // Call it before the first Text: a table that has been built does not notice a change of
  // language.
  void UseGerman() { CUiTextTable::SetLanguageSource(&m_Source, kGerman); }

  ui_test::CMemoryTextSource m_Source;
};

// 274 is the first number past the end, and -1 shows that a negative number is refused as well.
// The neighbours 95 and 97 show that the gap at 96 does not shift the numbers after it.
TEST_F(UiTextTableTest, UnusedAndOutOfRangeNumbersGiveTheEmptyText) {
  for (int number : {96, 274, 275, 100000, -1}) {
    EXPECT_EQ(Text(number), "") << number;
  }
  EXPECT_EQ(Text(95), "Group {0}");
  EXPECT_EQ(Text(97), "Contains {0} unit(s).");
}

// The numbers run from 0 to 273 without 96, which makes 274 - 1 = 273 entries. The set of keys has
// the same size, so no key occurs twice; a repeated key would make two numbers share one entry of
// the translation table.
TEST_F(UiTextTableTest, RegistersEveryNumberButNinetySixInAscendingOrderUnderUiText) {
  std::vector<int> expected;
  for (int n = 0; n < UI_TEXT_COUNT; ++n) {
    if (n != 96) expected.push_back(n);
  }
  std::vector<int> numbers;
  std::set<std::string> keys;
  for (const SUiTextDefault& entry : UiTextDefaults()) {
    numbers.push_back(entry.number);
    keys.insert(entry.key);
    EXPECT_NE(std::string(entry.text), "") << entry.number;
  }
  EXPECT_EQ(numbers, expected);
  EXPECT_EQ(keys.size(), 273u);

  // The text itself is not needed; the call builds the table, as GetInstance gives null before the
  // first Get.
  Text(0);
  const CUiTextTable* table = CUiTextTable::GetInstance();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetTranslationTable().GetCount(), 273);
  EXPECT_STREQ(table->GetTranslationTable().GetName(), "");
  for (const SUiTextDefault& entry : UiTextDefaults()) {
    const STextEntry* found = table->GetTranslationTable().Find(entry.key);
    ASSERT_NE(found, nullptr) << entry.key;
    EXPECT_STREQ(found->category, "UI Text");
    EXPECT_STREQ(found->text, entry.text);
    EXPECT_STREQ(table->GetKey(entry.number), entry.key);
  }
  EXPECT_STREQ(table->GetKey(96), "");
}

// A workbook's translation finds its number through the key, so a changed key cuts that number off
// from existing translations. The key need not resemble the text: number 242 has the key
// "Ui.Options.UnitsAndBuldings" and shows "Minimap Mode".
TEST_F(UiTextTableTest, KeysAndDefaultsAreTheInterfaceTexts) {
  const struct {
    int number;
    const char* key;
    const char* text;
  } cases[] = {
      {0, "Ui.Options.Misc", "Miscellaneous"},
      {3, "Ui.Options.StartFind", "Find (pre-select)"},
      {4, "Ui.Options.HumanUnits", "Empire Units"},
      {6, "Ui.Options.HordeUnits", "Beast Units"},
      {8, "Ui.Options.FallenUnits", "Fallen Units"},
      {12, "Ui.Options.<unassigned>", "<unassigned>"},
      {13, "Ui.Options.<n/a>", "<n/a>"},
      {44, "Ui.Options.Noformation", "No formation"},
      {45, "Ui.Options.Basicformation", "Basic formation"},
      {46, "Ui.Options.Advancedformation", "Advanced formation"},
      {74, "Ui.Invulnerable", "Invulnerable"},
      {77, "Ui.Infopanel.HP", "HP"},
      {84, "Ui.Infopanel.Supply", "Supply"},
      {88, "Ui.Mana", "Mana"},
      {92, "Ui.Infopanel.Selection", "Selection"},
      {93, "Ui.Infopanel.SuperGroup", "Super Group {0}"},
      {98, "Ui.Infopanel.building(s)", "Contains {0} building(s)."},
      {99, "Ui.Chat.Sendto", "Send to"},
      {100, "Ui.Chat.Message", "Message"},
      {101, "Ui.Load.Loading", "Loading..."},
      {102, "Ui.Load.StartingGame", "Starting Game"},
      {104, "Ui.Load.WaitingForPlayers", "Waiting for other players"},
      {110, "Ui.GameUi.Notenoughgold", "Not enough gold"},
      {119, "Ui.GameUi.Notenoughfood", "Not enough food. Unit training suspended."},
      {122, "Ui.GameUi.Invalidtarget", "Invalid target."},
      {136, "Ui.GameUi.Cantrotatetotarget", "Cant rotate to target"},
      {138, "Ui.GameUi.GameUiConfirmRestart", "Are you sure you want\n   to restart scenario?"},
      {139, "Ui.GameUi.GameUiConfirmRestartRep", "Are you sure you want\n   to restart replay?"},
      {142, "Ui.GameUi.wasvictorious", "{0} was victorious"},
      {145, "Ui.GameUi.TokensLeft", "{0}/{1} pause tokens left."},
      {175, "Ui.Tooltip.ThereisnoresurrectL", "There are {0} resurrectable (level {1}) units."},
      {180, "Ui.Tooltip.Players", "{0}'s {1}"},
      {195, "Ui.Quest.(done)", "(done)"},
      {196, "Ui.Stat.UnitScore", "Unit Score"},
      {203, "Ui.Stat.MercHired", "Merc. Hired"},
      {205, "Ui.Stat.ExpGained", "Xp Gained"},
      {216, "Ui.Stat.GemSpent", "Gem Spent"},
      {217, "Ui.Stat.GameTime", "Game Time: {0}:{1}:{2}"},
      {228, "Ui.Reason.NoResearch", "No research"},
      {242, "Ui.Options.UnitsAndBuldings", "Minimap Mode"},
      {245, "Ui.Dialog.OverwriteConfirm", "Are you sure you want to overwrite existing file?"},
      {255, "Ui.IPTooltip.BaseDamage", "Base"},
      {263, "Ui.Trig.Notice", "NOTE"},
      {268, "Ui.Trig.TimeLeft", "{0} minutes {1} seconds left"},
      {269, "Ui.Trig.SecondsLeft", "{0} seconds left"},
      {270, "Ui.Trig.CTFTeam1", "Team 1"},
      {271, "Ui.Trig.CTFTeam2", "Team 2"},
      {272, "Ui.Trig.CTFBlue", "Blue"},
      {273, "Ui.Trig.CTFRed", "Red"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Text(c.number), c.text) << c.number;
    EXPECT_STREQ(CUiTextTable::GetInstance()->GetKey(c.number), c.key) << c.number;
  }
  // Without the GUI's table the two buttons keep their defaults.
  EXPECT_EQ(Text(251), "OK");
  EXPECT_EQ(Text(252), "Load");
}

// Both groups must stay consecutive: 19 labels from 74 to 92 and 21 from 196 to 216. For example
// panel[3], "HP", is number 77, and statistics[7], "Merc. Hired", is number 203. The loop bounds
// repeat the array lengths and have to change with them.
TEST_F(UiTextTableTest, TheInfoPanelAndStatisticLabelsAreInOrder) {
  const char* panel[] = {"Invulnerable", "Armor", "Damage", "HP",   "Level", "Summoned", "Amount",
                         "Carry",        "Garrison", "Kills", "Supply", "Gold", "Wood",     "Gem",
                         "Mana",         "Xp",    "Blades", "Effects", "Selection"};
  for (int i = 0; i < 19; ++i) EXPECT_EQ(Text(74 + i), panel[i]) << 74 + i;
  const char* statistics[] = {"Unit Score",        "Building Score",     "Resource Score", "Total Score",
                              "Units Produced",    "Units Killed",       "Units Lost",     "Merc. Hired",
                              "Largest Army",      "Xp Gained",          "Building Produced",
                              "Building Destroyed", "Building Lost",     "NPC Captures",   "Researched Compl",
                              "Gold Harvested",    "Gold Spent",         "Wood Harvested", "Wood Spent",
                              "Gem Harvested",     "Gem Spent"};
  for (int i = 0; i < 21; ++i) EXPECT_EQ(Text(196 + i), statistics[i]) << 196 + i;
}

// Writes the workbook and reads it back, so a key or text lost or altered on the way through the
// XML shows up here. Keys and category are checked for 273 numbers, the text for 266 of them,
// since the seven numbers with other sources are left out of that comparison.
TEST_F(UiTextTableTest, TheWorkbookOfTheDataBuildHoldsEveryKeyWithItsDefault) {
  std::vector<char> bytes;
  UiTextWriteEnglishWorkbook(bytes);
  CTextTable workbook;
  workbook.LoadExcelXml(bytes.data(), static_cast<int>(bytes.size()), true);
  ASSERT_EQ(workbook.GetCount(), 273);
  Text(0);
  const CUiTextTable* table = CUiTextTable::GetInstance();
  for (int n = 0; n < UI_TEXT_COUNT; ++n) {
    if (n == 96) continue;
    const STextEntry* entry = workbook.Find(table->GetKey(n));
    ASSERT_NE(entry, nullptr) << n;
    EXPECT_STREQ(entry->category, "UI Text") << n;
    // The numbers of other sources show those; every other one its default.
    if (n == 250 || n == 251 || n == 252 || n >= 270) continue;
    EXPECT_EQ(std::string(entry->text.GetText()), Text(n)) << n;
  }
}

// The German workbook holds three rows, and the numbers it lacks keep their English text,
// including the line break inside 138. Markup and the unmatched {5} in 110 come through unchanged,
// because Get returns the text without formatting it.
TEST_F(UiTextTableTest, AGermanWorkbookThatLacksAKeyLeavesItsEnglishText) {
  std::vector<char> english;
  UiTextWriteEnglishWorkbook(english);
  m_Source.Put(XXX_LANG_ENGLISH_US, std::string(english.begin(), english.end()));
  m_Source.Put(kGerman, ui_test::TranslatedWorkbook({
                            {"Ui.Load.Loading", "Loading...", "Wird geladen..."},
                            {"Ui.GameUi.wasvictorious", "{0} was victorious", "{0} hat gesiegt"},
                            {"Ui.GameUi.Notenoughgold", "Not enough gold", "<b>Zu wenig Gold</b> {5}"},
                        }));
  UseGerman();
  EXPECT_EQ(Text(101), "Wird geladen...");
  // A placeholder the caller does not fill and markup stay as written.
  EXPECT_EQ(Text(142), "{0} hat gesiegt");
  EXPECT_EQ(Text(110), "<b>Zu wenig Gold</b> {5}");
  EXPECT_EQ(Text(102), "Starting Game");
  EXPECT_EQ(Text(138), "Are you sure you want\n   to restart scenario?");
  EXPECT_EQ(Text(96), "");
}

// The row for 127 exists and is marked as translated, but its translation is empty. It must not
// blank the text, while the filled row beside it still takes effect.
TEST_F(UiTextTableTest, ATranslationCellLeftEmptyKeepsTheEnglishText) {
  // No English workbook beside it to fill the gap.
  m_Source.Put(kGerman, ui_test::TranslatedWorkbook({
                            {"Ui.GameUi.GamePaused", "Game Paused", ""},
                            {"Ui.Load.Loading", "Loading...", "Wird geladen..."},
                        }));
  UseGerman();
  EXPECT_EQ(Text(127), "Game Paused");
  EXPECT_EQ(Text(101), "Wird geladen...");
}

// The load may fail at different points: no file, XML that breaks off, well-formed XML with none
// of the expected content, and bytes that are not XML. The outcome is the same in each case: the
// defaults stay and the table still has 273 entries, so a failed load neither adds nor removes
// any. The explicit length of 5 keeps the last sample whole, as it begins with a null byte.
TEST_F(UiTextTableTest, AMissingOrDamagedWorkbookLeavesTheEnglishDefaults) {
  const std::string good = ui_test::TranslatedWorkbook({{"Ui.Load.Loading", "Loading...", "Wird geladen..."}});
  const struct {
    const char* name;
    bool present;
    std::string bytes;
  } cases[] = {
      {"no workbook", false, ""},
      {"cut short", true, good.substr(0, good.size() / 2)},
      {"not a workbook", true, "<Workbook><Worksheet><Table><Row><Cell>x</Cell></Row></Table></Worksheet></Workbook>"},
      {"garbage", true, std::string("\x00\xFF<<\x01", 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this a table built earlier would answer for this case and its workbook would not be
    // read.
    CUiTextTable::Shutdown();
    ui_test::CMemoryTextSource source;
    if (c.present) source.Put(kGerman, c.bytes);
    CUiTextTable::SetLanguageSource(&source, kGerman);
    EXPECT_EQ(Text(101), "Loading...");
    EXPECT_EQ(Text(142), "{0} was victorious");
    EXPECT_EQ(CUiTextTable::GetInstance()->GetTranslationTable().GetCount(), 273);
    // The source lives for one pass, so the table built from it goes too. No text is read before
    // the next pass or TearDown sets another source.
    CUiTextTable::Shutdown();
  }
}

// Follows the table from null before the first Get to one lasting instance. Replacing the workbook
// afterwards changes neither the text nor the number of opens, so later calls do not go back to
// the source.
TEST_F(UiTextTableTest, TheTableIsBuiltOnceAtTheFirstGet) {
  m_Source.Put(kGerman, ui_test::TranslatedWorkbook({{"Ui.Load.Loading", "Loading...", "Wird geladen..."}}));
  UseGerman();
  EXPECT_EQ(CUiTextTable::GetInstance(), nullptr);
  EXPECT_EQ(Text(101), "Wird geladen...");
  CUiTextTable* first = CUiTextTable::GetInstance();
  ASSERT_NE(first, nullptr);
  const int opens = m_Source.GetOpens();
  // A later change of the language does not rebuild the table.
  m_Source.Put(kGerman, ui_test::TranslatedWorkbook({{"Ui.Load.Loading", "Loading...", "Chargement..."}}));
  EXPECT_EQ(Text(101), "Wird geladen...");
  EXPECT_EQ(CUiTextTable::GetInstance(), first);
  EXPECT_EQ(m_Source.GetOpens(), opens);
  // Get hands out the table's own text.
  CXxxString a, b;
  CUiTextTable::Get(a, 101);
  CUiTextTable::Get(b, 101);
  // Compares addresses and not characters: both strings point at the same buffer, so Get shares
  // the text instead of copying it.
  EXPECT_EQ(a.GetText(), b.GetText());
}

// The workbook also translates 250, 270 and 273, yet the system's texts and the error message win
// because they are applied after it. 270 takes "Player.Team.1.Name" and 273 takes "Color.Red",
// while 271 and 272 find no system entry and show their defaults.
TEST_F(UiTextTableTest, SystemTextsFillTheTeamAndColourNamesOverTheWorkbook) {
  m_Source.Put(kGerman, ui_test::TranslatedWorkbook({
                            {"Ui.Trig.CTFTeam1", "Team 1", "Workbook Team"},
                            {"Ui.Trig.CTFRed", "Red", "Workbook Red"},
                            {"Ui.Dialog.SavedGameNotFound", "The saved game file cannot be found", "Workbook"},
                        }));
  ui_test::CMemoryTextSource system;
  system.Put(XXX_LANG_ENGLISH_US, ui_test::TranslatedWorkbook({
                                      {"Player.Team.1.Name", "Team 1", "Mannschaft 1"},
                                      {"Color.Red", "Red", "Rot"},
                                  }));
  // Has to come before the first Text, since the system texts are copied in while the table is
  // built. TearDown deletes the table that this call leaves in the global.
  ASSERT_TRUE(XxxLoadLocalizedText(system, XXX_LANG_ENGLISH_US));
  UseGerman();
  EXPECT_EQ(Text(270), "Mannschaft 1");
  EXPECT_EQ(Text(273), "Rot");
  // Keys the system lacks give the defaults.
  EXPECT_EQ(Text(271), "Team 2");
  EXPECT_EQ(Text(272), "Blue");
  EXPECT_EQ(Text(250), XxxGetErrorText(UI_TEXT_SAVED_GAME_NOT_FOUND));
  EXPECT_NE(Text(250), "Workbook");
}

TEST_F(UiTextTableTest, WithoutSystemTextsTheTeamsKeepTheirNames) {
  // Makes sure no system table is left over, so the build has to cope with a null one.
  DropSystemTexts();
  EXPECT_EQ(Text(270), "Team 1");
  EXPECT_EQ(Text(271), "Team 2");
  EXPECT_EQ(Text(272), "Blue");
  EXPECT_EQ(Text(273), "Red");
}

// Adds a running GUI, whose own translation table supplies the two dialog buttons. Unlike the
// fixture above it starts in German, so a workbook put into the source takes effect without a
// further call.
class UiTextTableGuiTest : public gui_controls_test::GuiControlsFixture {
 protected:
  void SetUp() override {
    // The base fixture comes first here and last in TearDown, so the GUI is there for as long as a
    // text table might be built from it.
    GuiControlsFixture::SetUp();
    CUiTextTable::Shutdown();
    CUiTextTable::SetLanguageSource(&m_Source, kGerman);
  }
  void TearDown() override {
    CUiTextTable::Shutdown();
    CUiTextTable::SetLanguageSource(nullptr, XXX_LANG_ENGLISH_US);
    GuiControlsFixture::TearDown();
  }
  ui_test::CMemoryTextSource m_Source;
};

// For these two numbers the GUI's table replaces the workbook altogether. 251 takes the GUI's
// "Jawohl", and 252, which the GUI lacks, goes back to the English "Load" and not to "Workbook
// Load", although the workbook has a row for it.
TEST_F(UiTextTableGuiTest, TheDialogButtonsTakeTheGuiTranslationOverTheWorkbook) {
  m_Source.Put(kGerman, ui_test::TranslatedWorkbook({
                            {"Ui.Dialog.Okay", "OK", "Workbook OK"},
                            {"Ui.Dialog.LoadButton", "Load", "Workbook Load"},
                        }));
  STextEntry ok;
  ok.text = "OK";
  ok.translation = "Jawohl";
  ok.state = TEXT_STATE_TRANSLATED;
  // Entered under the key of a menu's button, not under "Ui.Dialog.Okay", and before the first
  // Text, because the build reads it.
  g_pGui->m_pLocalization->SetEntry("EndGameMenu1280.OkBtn.Text", ok);
  EXPECT_EQ(Text(251), "Jawohl");
  // The GUI's table lacks the key: its default.
  EXPECT_EQ(Text(252), "Load");
}

}  // namespace
