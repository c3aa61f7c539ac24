// The text, counter, hint, message box and console actions read from a
// scenario's trigger text and run by its triggers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "triggers/ScenarioTrigger.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerTextActions.h"
#include "triggers/TriggerTransmission.h"
#include "triggers/elements/ParamCursor.h"
#include "triggers/elements/TriggerRegistry.h"
#include "triggers/elements/tests/TriggerTestSupport.h"
#include "triggers/tests/TriggerPresentationTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// Runs text, counter, hint, message box and transmission actions and checks the calls they make on
// a recording presentation or on function hooks. Tests either load a whole script and run the
// running set, or have Read build one action from its parameters to look at its fields. Delays are
// seen through trigger names: the actions behind a delayed one move into a waiting trigger whose
// name carries the delay. Hooks, the animation flag and the trigger being built are global, so
// each test that sets one puts it back. The last tests check the saved byte layout of one action.
std::string TextTrigger(const std::string& name, const std::string& actions) {
  return "TRIGGER_START \"" + name + "\"\nACTION_START\n" + actions + "ACTION_END\nTRIGGER_END\n";
}

// Keys are found whatever their case. "MISSING", used below, is left out on purpose of this list,
// while Empty is present without text. The \\n in Hint is a backslash and an n in the data, not a
// line feed.
constexpr const char* kActionTextData =
    "<TEXTDATA>\n"
    ">Hail<N>Hail {Player 2}, you hold {GOLD} gold.<F>\n"
    ">Short<N>Go<F>\n"
    ">Hint<N>Build a farm\\n<F>\n"
    ">Count<N>{GOLD} left<F>\n"
    ">Empty<N><F>\n"
    ">Title<N>Choose<F>\n"
    ">Yes<N>Yes<F>\n>No<N>No<F>\n>Maybe<N>Maybe<F>\n>Four<N>Four<F>\n";

class TriggerTextActionTest : public TriggerGameTest {
 protected:
  void SetUp() override {
    TriggerGameTest::SetUp();
    m_pTriggers = g_pScenarioTriggers;
    // Record 1 is the one {Player 2} stands for, as placeholders count from 1.
    g_aPlayerRecords[1].strDisplayName = "Mira";
    TriggerVariableTable& variables = *m_pTriggers->GetVariables();
    variables.SetName(0, "{GOLD}");
    // Shown rounded, so 41.6 appears as 42.
    variables.afValues[0] = 41.6f;
  }
  void TearDown() override {
    g_aPlayerRecords[1].strDisplayName = "";
    TriggerGameTest::TearDown();
  }
  void Load(const std::string& triggers) { m_pTriggers->LoadTriggerText((triggers + kActionTextData).c_str()); }
  ScenarioTriggerSet& Running() { return *m_pTriggers->GetRunning(); }
  // The names in running order; a waiting remainder shows up here as "T Delay: 4 sec".
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (ScenarioTrigger* trigger : Running().GetTriggers()) names.emplace_back(trigger->GetName());
    return names;
  }
  // One action read from its parameters, upper-cased as the loader hands
  // them over.
  template <class T>
  std::unique_ptr<T> Read(LONG id, std::string parameters) {
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (char& c : parameters) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // T must be the class registered for id, as the cast isn't checked. An id without an action
    // gives null, which skips the parsing and is passed on to the caller.
    std::unique_ptr<T> action(static_cast<T*>(CreateTriggerAction(id)));
    ParamCursor cursor(parameters.c_str());
    if (action != nullptr) action->ParseParams(cursor);
    return action;
  }

  ScenarioTriggers* m_pTriggers = nullptr;
  RecordingPresentation shown;
};

// A simple text has a fixed 5000 ms, WRITETEXT turns its seconds into milliseconds (7 gives 7000),
// and a line without a duration shows with 0.
TEST_F(TriggerTextActionTest, PlainTextsShowForTheirTime) {
  SetTimes(1000, 1000);
  Load(TextTrigger("T", "WRITESIMPLETEXT \"HELLO THERE\"\n"
                    "WRITETEXT x: 10 y: 20 width: 300 height: 40 duration: 7 \"SEVEN\"\n"
                    "WRITETEXT \"NO DURATION\"\n"));
  Running().Run();
  EXPECT_EQ(shown.m_Calls, (Calls{"notice 5 5000 2000 HELLO THERE", "notice 5 7000 2000 SEVEN",
                                  "notice 5 0 2000 NO DURATION"}));
}

TEST_F(TriggerTextActionTest, WriteTextKeepsItsPlaceAndSize) {
  auto text = Read<TrigActionWriteText>(28, "x: 10 y: 20 width: 300 height: 40 duration: 7 \"SEVEN\"");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->m_iX, 10);
  EXPECT_EQ(text->m_iY, 20);
  EXPECT_EQ(text->m_iWidth, 300);
  EXPECT_EQ(text->m_iHeight, 40);
  EXPECT_EQ(text->m_iDuration, 7);
  EXPECT_STREQ(text->m_szShown, "SEVEN");
}

// The field has 256 bytes with its terminator: 255 characters just fit, 256 is the first length to
// be cut, and 400 is well beyond. The 254 below shows that shorter texts stay whole.
TEST_F(TriggerTextActionTest, LineTextsAreCutTo255Characters) {
  for (const std::size_t length : {std::size_t{255}, std::size_t{256}, std::size_t{400}}) {
    const std::string quoted = "\"" + std::string(length, 'A') + "\"";
    auto simple = Read<TrigActionWriteSimpleText>(21, quoted);
    auto command = Read<TrigActionExecuteConsoleCommand>(29, quoted);
    EXPECT_EQ(std::string(simple->m_szShown), std::string(255, 'A')) << length;
    EXPECT_EQ(std::string(command->m_szCommand), std::string(255, 'A')) << length;
  }
  auto shorter = Read<TrigActionWriteSimpleText>(21, "\"" + std::string(254, 'B') + "\"");
  EXPECT_EQ(std::string(shorter->m_szShown), std::string(254, 'B'));
}

// The key is resolved at loading and the placeholders at running, so 2.5 shows as 3 and not the 42
// of SetUp. A missing key still shows a notice, with an empty text.
TEST_F(TriggerTextActionTest, LanguageTextsAreLookedUpWhenReadAndExpandedWhenShown) {
  SetTimes(1000, 1000);
  Load(TextTrigger("T", "WRITELANGUAGETEXT \"HAIL\"\nWRITELANGUAGETEXT \"SHORT\"\nWRITELANGUAGETEXT \"MISSING\"\n"));
  // The variable changes after the line was read: the shown text has the
  // value at the time it is shown.
  m_pTriggers->GetVariables()->afValues[0] = 2.5f;
  Running().Run();
  EXPECT_EQ(shown.m_Calls, (Calls{"notice 5 3000 2000 Hail Mira, you hold 3 gold.", "notice 5 3000 2000 Go",
                                  "notice 5 3000 2000 "}));
}

// The data is loaded without the fixture's Load, which would append a second text block. It has to
// be loaded before Read, because the action looks its key up while parsing.
TEST_F(TriggerTextActionTest, LookedUpTextsAreCutToTheirField) {
  std::string data = std::string("TRIGGER_START \"T\"\nTRIGGER_END\n<TEXTDATA>\n>Long<N>") + std::string(9000, 'x') +
                     "<F>\n";
  m_pTriggers->LoadTriggerText(data.c_str());
  auto text = Read<TrigActionWriteLanguageText>(22, "\"LONG\"");
  EXPECT_EQ(std::string(text->m_szShown), std::string(kTriggerLookedUpTextSize - 1, 'x'));
}

// The text lasts as long as its delay, 4000 ms. Started at 1000, the rest is due at 5000: at 4900
// nothing new may show, at 5100 "AFTER" does.
TEST_F(TriggerTextActionTest, ADelayedTextHoldsBackTheActionsBehindIt) {
  SetTimes(1000, 1000);
  Load(TextTrigger("T", "WRITELANGUAGETEXTDELAYED \"SHORT\" Delay: 4 sec InGameAnim: 0\nWRITESIMPLETEXT \"AFTER\"\n"));
  Running().Run();
  EXPECT_EQ(shown.m_Calls, Calls{"notice 5 4000 2000 Go"});
  EXPECT_EQ(Names(), std::vector<std::string>{"T Delay: 4 sec"});
  SetTimes(4900, 4900);
  Running().Run();
  EXPECT_EQ(shown.m_Calls.size(), 1u);
  SetTimes(5100, 5100);
  Running().Run();
  EXPECT_EQ(shown.m_Calls, (Calls{"notice 5 4000 2000 Go", "notice 5 5000 2000 AFTER"}));
}

// Skipping the text doesn't skip the delay: the waiting trigger is still made, here even with no
// action left for it.
TEST_F(TriggerTextActionTest, ADelayedTextForAnimationsIsNotShownInNormalPlay) {
  SetTimes(1000, 1000);
  Load(TextTrigger("T", "WRITELANGUAGETEXTDELAYED \"SHORT\" Delay: 2 sec InGameAnim: 1\n"));
  Running().Run();
  EXPECT_TRUE(shown.m_Calls.empty());
  EXPECT_EQ(Names(), std::vector<std::string>{"T Delay: 2 sec"});
}

TEST_F(TriggerTextActionTest, ADelayedHintShowsItsKindAndWaits) {
  SetTimes(1000, 1000);
  Load(TextTrigger("T", "WRITELANGUAGEMESSAGEDELAYED 2 \"HINT\" Delay: 3\nWRITESIMPLETEXT \"AFTER\"\n"));
  Running().Run();
  // The hint goes to slot 1 and not slot 5. The \n that ends the Hint entry is missing from the
  // shown text. In the literal, \x8E ends before the T only because T isn't a hex digit, so take
  // care when changing what follows it.
  EXPECT_EQ(shown.m_Calls, Calls{"notice 1 15000 2000 \bFFFEFEFE\xEE\x80\x8ET263\n\bFFE6D084Build a farm"});
  EXPECT_EQ(Names(), std::vector<std::string>{"T Delay: 3 sec"});
}

// A counter whose text is empty clears slot 3 instead of showing an empty notice.
TEST_F(TriggerTextActionTest, TheCounterKeepsItsTriggersNameAndClearsWhenEmpty) {
  SetTimes(1000, 1000);
  Load(TextTrigger("Counting", "WRITELANGUAGECOUNTER \"COUNT\"\nWRITELANGUAGECOUNTER \"EMPTY\"\n"));
  Running().Run();
  EXPECT_EQ(shown.m_Calls, (Calls{"notice 3 2000 0 42 left", "clear 3"}));
  // The action takes its trigger's name from this global while it is read, so the test points it
  // at the loaded trigger and restores it before checking.
  ScenarioTrigger* const building = g_pTriggerBeingBuilt;
  ASSERT_EQ(m_pTriggers->GetLibrary()->GetCount(), 1);
  ScenarioTrigger* named = m_pTriggers->GetLibrary()->GetTriggers()[0];
  g_pTriggerBeingBuilt = named;
  auto counter = Read<TrigActionWriteLanguageCounter>(25, "\"COUNT\"");
  g_pTriggerBeingBuilt = building;
  EXPECT_STREQ(counter->m_szTrigger, named->GetName());
}

std::vector<std::string> g_MessageBoxCalls;

// The hook is a plain function pointer and can't capture anything, which is why the calls are
// gathered in a global list.
void RecordMessageBox(const char* variable, const char* title, const char* const* buttons, int count) {
  std::string line = std::string(variable) + " " + title;
  for (int i = 0; i < count; ++i) line += std::string(" ") + buttons[i];
  g_MessageBoxCalls.push_back(line);
}

// Button labels are read with or without their colon, as B1: and B2 show. The empty trigger is
// loaded only for its text data, from which the title and buttons are looked up. All nine texts
// are kept, but the box is opened with the first three.
TEST_F(TriggerTextActionTest, AMessageBoxKeepsNineButtonTextsAndOpensWithThree) {
  Load(TextTrigger("T", ""));
  auto box = Read<TrigActionMessageBox>(
      194, "VariableName: {ANSWER} Value: \"TITLE\" B1: \"YES\" B2 \"NO\" B3: \"MAYBE\" B4 \"FOUR\" B5 \"YES\" "
           "B6 \"NO\" B7 \"MAYBE\" B8: \"FOUR\" B9: \"YES\"");
  ASSERT_NE(box, nullptr);
  EXPECT_STREQ(box->m_szVariable, "{ANSWER}");
  EXPECT_STREQ(box->m_szTitle, "Choose");
  const char* expected[] = {"Yes", "No", "Maybe", "Four", "Yes", "No", "Maybe", "Four", "Yes"};
  for (int i = 0; i < kTriggerMessageBoxButtons; ++i) EXPECT_STREQ(box->m_aszButtons[i], expected[i]) << i;
  g_MessageBoxCalls.clear();
  box->Execute();
  // Without a hook Execute does nothing, so it can be called before one is set.
  EXPECT_TRUE(g_MessageBoxCalls.empty());
  g_pfnTriggerMessageBox = &RecordMessageBox;
  box->Execute();
  g_pfnTriggerMessageBox = nullptr;
  EXPECT_EQ(g_MessageBoxCalls, std::vector<std::string>{"{ANSWER} Choose Yes No Maybe"});
}

std::vector<std::string> g_Transmissions;

void RecordTransmission(const STriggerTransmissionShow& show) {
  g_Transmissions.push_back(std::to_string(show.bInGame) + " " + std::to_string(show.iSound) + " " +
                            std::to_string(show.iPortraitType) + " " + show.text + " " +
                            std::to_string(show.iTotalMs) + " " + std::to_string(show.bLast) + " " +
                            std::to_string(show.bNarrator));
}

// The transmission lasts the given 2500 ms, and that number appears in the name of the trigger
// that holds "AFTER". Nothing reaches the presentation until then.
TEST_F(TriggerTextActionTest, ATransmissionOutsideTheGameHoldsBackTheActionsBehindIt) {
  g_Transmissions.clear();
  g_pfnTriggerShowTransmission = &RecordTransmission;
  SetTimes(1000, 1000);
  Load(TextTrigger("T", "PERFORMTRANSMISSION InGame: 0 Sound: 4 ShowUnitPortrait: 0 Text: \"SHORT\" "
                        "Duration: 2500 ms Last: 1 Narrator: 1\nWRITESIMPLETEXT \"AFTER\"\n"));
  Running().Run();
  // Removed before the checks, since a failing ASSERT would leave the test with the hook still
  // set.
  g_pfnTriggerShowTransmission = nullptr;
  ASSERT_EQ(g_Transmissions.size(), 1u);
  // The portrait type stands between the two compared pieces and is left open on purpose of
  // neither check.
  EXPECT_EQ(g_Transmissions[0].substr(0, 4), "0 4 ");
  EXPECT_NE(g_Transmissions[0].find(" Go 2500 1 1"), std::string::npos);
  EXPECT_TRUE(shown.m_Calls.empty());
  EXPECT_EQ(Names(), std::vector<std::string>{"T Delay: 2500 sec"});
}

// Outside an animation the transmission is passed over without a wait, so "AFTER" shows at once.
// With the flag set the same line runs and holds the rest back, even though no show hook is set.
TEST_F(TriggerTextActionTest, AnInGameTransmissionRunsOnlyDuringAnAnimation) {
  SetTimes(1000, 1000);
  Load(TextTrigger("T", "PERFORMTRANSMISSION InGame: 1 Sound: 4 ShowUnitPortrait: 0 Text: \"SHORT\" "
                        "Duration: 2500 ms Last: 0 Narrator: 0\nWRITESIMPLETEXT \"AFTER\"\n"));
  Running().Run();
  EXPECT_EQ(shown.m_Calls, Calls{"notice 5 5000 2000 AFTER"});
  // During an animation it runs and the actions behind it wait its length.
  shown.m_Calls.clear();
  g_pScenarioTriggers->m_bIngameAnimation = 1;
  Load(TextTrigger("U", "PERFORMTRANSMISSION InGame: 1 Sound: 4 ShowUnitPortrait: 0 Text: \"SHORT\" "
                        "Duration: 2500 ms Last: 0 Narrator: 0\nWRITESIMPLETEXT \"AFTER\"\n"));
  Running().Run();
  g_pScenarioTriggers->m_bIngameAnimation = 0;
  EXPECT_TRUE(shown.m_Calls.empty());
  EXPECT_EQ(Names(), std::vector<std::string>{"U Delay: 2500 sec"});
}

// A WriteText record made by hand: restored byte, the line's text (256
// bytes), the shown text (256 bytes), x, y, width, height and duration.
TEST_F(TriggerTextActionTest, AHandMadeWriteTextRecordReads) {
  // Braces make this one byte of value 1, the restored flag; they don't set a size.
  std::vector<BYTE> bytes{1};
  // Fills the field with zeros up to size, which also ends the text. The text must be shorter than
  // size, as the copy isn't bounded.
  const auto chars = [&bytes](const std::string& text, std::size_t size) {
    std::vector<BYTE> field(size, 0);
    std::copy(text.begin(), text.end(), field.begin());
    bytes.insert(bytes.end(), field.begin(), field.end());
  };
  chars("WRITETEXT", 256);
  chars("SEVEN", 256);
  // Low byte first: 300 (0x12C) becomes 2C 01 00 00. The -7 goes through DWORD as F9 FF FF FF and
  // must come back negative.
  for (LONG value : {10, 20, 300, 40, -7})
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(static_cast<DWORD>(value) >> (8 * i)));
  std::unique_ptr<TrigActionWriteText> text(static_cast<TrigActionWriteText*>(CreateTriggerAction(28)));
  ASSERT_EQ(ReadSection(bytes, [&](CXxxMemStream& s) { text->SerializeFields(s); }), 0u);
  EXPECT_EQ(text->m_bRestored, 1);
  EXPECT_STREQ(text->m_szText, "WRITETEXT");
  EXPECT_STREQ(text->m_szShown, "SEVEN");
  EXPECT_EQ(text->m_iX, 10);
  EXPECT_EQ(text->m_iWidth, 300);
  EXPECT_EQ(text->m_iDuration, -7);
  // The whole record has 1 + 256 + 256 + 5 x 4 = 533 bytes; with one byte gone the last field, the
  // duration, can't be read.
  bytes.pop_back();
  std::unique_ptr<TrigActionWriteText> cut(static_cast<TrigActionWriteText*>(CreateTriggerAction(28)));
  EXPECT_EQ(ReadSection(bytes, [&](CXxxMemStream& s) { cut->SerializeFields(s); }), XXX_E_STREAMREAD);
}

TEST_F(TriggerTextActionTest, RecordsGoBackAndForth) {
  auto text = Read<TrigActionWriteText>(28, "x: 10 y: 20 width: 300 height: 40 duration: 7 \"SEVEN\"");
  const std::vector<BYTE> saved = WriteSection([&](CXxxMemStream& s) { text->SerializeFields(s); });
  // GetSize counts four bytes more than SerializeFields writes.
  EXPECT_EQ(saved.size() + 4, text->GetSize());
  std::unique_ptr<TrigActionWriteText> back(static_cast<TrigActionWriteText*>(CreateTriggerAction(28)));
  ASSERT_EQ(ReadSection(saved, [&](CXxxMemStream& s) { back->SerializeFields(s); }), 0u);
  EXPECT_STREQ(back->m_szShown, "SEVEN");
  EXPECT_EQ(back->m_iDuration, 7);
  EXPECT_EQ(back->m_iHeight, 40);
}

}  // namespace
