// Sound actions, transmissions with their collected settings, the variant
// pick and the saved part of the settings.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gameserver/players/PlayerRecords.h"
#include "triggers/ScenarioTrigger.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerCountValues.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerSavedLists.h"
#include "triggers/TriggerTextActions.h"
#include "triggers/TriggerTransmission.h"
#include "triggers/elements/ParamCursor.h"
#include "triggers/elements/TriggerRegistry.h"
#include "triggers/elements/tests/TriggerTestSupport.h"
#include "triggers/tests/TriggerPresentationTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// Checks how transmissions get their length, variant and collected settings, and how those
// settings are saved. The fixture sets up a table of two sounds and hooks that supply sample
// lengths and record each show. TRANSMISSION lines first store values and flags in the state of
// g_pScenarioTriggers; a perform that fits the animation mode then uses them and clears the flags.
// The state also keeps a cursor for each sound, which decides the next variant and therefore has
// to survive saving. The save tests build the bytes by hand, so the layout is checked apart from
// the writer.
std::vector<std::string> g_Shows;

// An entry reads "2 v1  2000": sound, variant, text, total length. The double space is the empty
// text most tests pass, and v-1 means that no variant was picked.
void RecordShow(const STriggerTransmissionShow& show) {
  g_Shows.push_back(std::to_string(show.iSound) + " v" + std::to_string(show.iVariant) + " " + show.text + " " +
                    std::to_string(show.iTotalMs));
}

// Every sample is as long as the number its file name holds.
DWORD NamedLength(const SSoundItem& item) { return static_cast<DWORD>(std::atoi(item.iSoundIndex.GetText())); }

class TriggerTransmissionTest : public TriggerGameTest {
 protected:
  void SetUp() override {
    TriggerGameTest::SetUp();
    m_pTable = std::make_unique<CSoundDescTable>(nullptr);
    // Sounds are numbered from 1 in the order they are added: sound 1 has one sample of 4200 ms,
    // sound 2 has three of 1000, 2000 and 3000 ms.
    AddSound({"4200"});
    AddSound({"1000", "2000", "3000"});
    SetTriggerSoundTable(m_pTable.get());
    g_pfnTriggerSampleLength = &NamedLength;
    g_pfnTriggerShowTransmission = &RecordShow;
    g_Shows.clear();
  }
  // The triggers hold only a raw pointer to the table, so it is taken from them before the table
  // is destroyed. The player hooks are emptied here for the test that replaces one.
  void TearDown() override {
    g_pfnTriggerShowTransmission = nullptr;
    g_pfnTriggerSampleLength = nullptr;
    SetTriggerSoundTable(nullptr);
    m_pTable.reset();
    g_TriggerPlayerHooks = {};
    TriggerGameTest::TearDown();
  }
  // CreateSound hands back a pointer into the table, which keeps the sound. The names are numbers
  // because NamedLength turns them into the sample length.
  void AddSound(std::initializer_list<const char*> samples) {
    SoundDesc* desc = m_pTable->CreateSound();
    for (const char* name : samples) {
      SSoundItem item;
      item.iSoundIndex = name;
      desc->AppendSound(item);
    }
  }
  void Load(const std::string& actions) {
    g_pScenarioTriggers->LoadTriggerText(
        ("TRIGGER_START \"T\"\nACTION_START\n" + actions + "ACTION_END\nTRIGGER_END\n").c_str());
  }
  ScenarioTriggerSet& Running() { return *g_pScenarioTriggers->GetRunning(); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (ScenarioTrigger* trigger : Running().GetTriggers()) names.emplace_back(trigger->GetName());
    return names;
  }
  // Executes one line directly, without a trigger, so nothing behind it can be held back. The
  // keyword ends at the first space and the cursor starts right after it. A failing ASSERT leaves
  // only this helper, not the calling test.
  static void Run(const std::string& line) {
    std::string upper = line;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string keyword = upper.substr(0, upper.find(' '));
    std::unique_ptr<ActionLine> action(CreateTriggerAction(TriggerKeywordToType(keyword.c_str())));
    ASSERT_NE(action, nullptr) << line;
    ParamCursor cursor(upper.c_str() + keyword.size());
    action->ParseParams(cursor);
    action->Execute();
  }
  // The live state and not a copy, so assigning to it replaces what the next perform uses.
  TriggerTransmissionState& State() { return g_pScenarioTriggers->m_Transmission; }

  std::unique_ptr<CSoundDescTable> m_pTable;
  RecordingPresentation shown;
};

TEST(TriggerVariantPick, FixedSequencesForFewEntriesAndTheStepAboveFour) {
  DWORD cursor = 0;
  std::vector<DWORD> picks;
  for (int i = 0; i < 5; ++i) picks.push_back(PickRandomVariant(cursor, 3));
  // With few entries the picks follow a fixed table and the cursor moves on by one, so five picks
  // leave it at 5.
  EXPECT_EQ(picks, (std::vector<DWORD>{1, 2, 1, 0, 1}));
  EXPECT_EQ(cursor, 5u);
  // The sequences wrap after 64 places.
  cursor = 63;
  EXPECT_EQ(PickRandomVariant(cursor, 2), 1u);
  EXPECT_EQ(cursor, 0u);
  cursor = 0;
  EXPECT_EQ(PickRandomVariant(cursor, 4), 3u);
  // Above four: cursor x 880951 + 1585799, then (cursor mod 32767) mod n.
  cursor = 0;
  picks.clear();
  std::vector<DWORD> cursors;
  for (int i = 0; i < 5; ++i) {
    // The cursor is stepped before it is used. From 0 it becomes 1585799; mod 32767 that is 12983,
    // and mod 7 gives 5. The next step wraps at 32 bits to 1148429448, which leaves 11632 and
    // again 5.
    picks.push_back(PickRandomVariant(cursor, 7));
    cursors.push_back(cursor);
  }
  EXPECT_EQ(picks, (std::vector<DWORD>{5, 5, 3, 2, 3}));
  EXPECT_EQ(cursors, (std::vector<DWORD>{1585799u, 1148429448u, 460886975u, 2699706256u, 852126327u}));
  // Counts of 0 and 1 have fixed answers. The pick of 1 for a single entry isn't what a
  // transmission shows: sound 1, with its one sample, is recorded as v0 below.
  EXPECT_EQ(PickRandomVariant(cursor, 0), 0u);
  EXPECT_EQ(PickRandomVariant(cursor, 1), 1u);
}

// With a duration of 0 the sample's 4200 ms count, and a collected delay of 1000 makes it 5200.
// Performing clears the flags but leaves the total readable in the state.
TEST_F(TriggerTransmissionTest, TheLengthComesFromTheSampleAndTheDelayAddsToIt) {
  SetTimes(1000, 1000);
  Load("PERFORMTRANSMISSION InGame: 0 Sound: 1 ShowUnitPortrait: 0 Text: \"\" Duration: 0 ms Last: 0 Narrator: 0\n"
       "WRITESIMPLETEXT \"AFTER\"\n");
  Running().Run();
  EXPECT_EQ(Names(), std::vector<std::string>{"T Delay: 4200 sec"});
  EXPECT_EQ(g_Shows, Calls{"1 v0  4200"});
  g_Shows.clear();
  Load("TRANSMISSIONDELAY After: 1000 ms\n"
       "PERFORMTRANSMISSION InGame: 0 Sound: 1 ShowUnitPortrait: 0 Text: \"\" Duration: 0 ms Last: 0 Narrator: 0\n"
       "WRITESIMPLETEXT \"AFTER\"\n");
  Running().Run();
  EXPECT_EQ(Names(), std::vector<std::string>{"T Delay: 5200 sec"});
  EXPECT_EQ(g_Shows, Calls{"1 v0  5200"});
  EXPECT_EQ(State().dwFlags, 0u);
  EXPECT_EQ(State().iTotalMs, 5200);
}

// Sound 2 steps through variants 1, 2, 1, 0, 1, the same sequence as a bare pick among three.
// Numbers 0, 3 and -1 lie outside the table: they are still shown, with length 0 and without a
// variant.
TEST_F(TriggerTransmissionTest, SoundsOutsideTheTableCountNothingAndVariantsStepTheirCursor) {
  for (int i = 0; i < 5; ++i) PerformTriggerTransmission(false, 2, 0, "", 0, false, false);
  for (LONG sound : {0, 3, -1}) PerformTriggerTransmission(false, sound, 0, "", 0, false, false);
  EXPECT_EQ(g_Shows, (Calls{"2 v1  2000", "2 v2  3000", "2 v1  2000", "2 v0  1000", "2 v1  2000", "0 v-1  0",
                            "3 v-1  0", "-1 v-1  0"}));
  EXPECT_EQ(State().CursorOf(2), 5u);
}

// The first argument must agree with the animation flag. A mismatch in either direction returns
// -1, shows nothing and keeps the flags, so the settings wait for a perform that fits.
TEST_F(TriggerTransmissionTest, APerformThatDoesNotFitTheAnimationKeepsTheSettings) {
  Run("TRANSMISSIONVISION at 'AnyWhere' Duration: 4 sec");
  Run("TRANSMISSIONHIGHLIGHT <0-nobody> and Owner: 1 Type: 0 in 'AnyWhere' Num: 2");
  Run("TRANSMISSIONSIGNALFROM <0-nobody> and Owner: 254 Type: 0 in 'AnyWhere' 3");
  const DWORD collected = kTransmissionVisionSet | kTransmissionHighlightSet | kTransmissionSignalSet;
  EXPECT_EQ(State().dwFlags, collected);
  EXPECT_EQ(PerformTriggerTransmission(true, 1, 0, "", 0, false, false), -1);
  EXPECT_EQ(State().dwFlags, collected);
  EXPECT_TRUE(g_Shows.empty());
  g_pScenarioTriggers->m_bIngameAnimation = 1;
  EXPECT_EQ(PerformTriggerTransmission(false, 1, 0, "", 0, false, false), -1);
  EXPECT_EQ(PerformTriggerTransmission(true, 1, 0, "", 0, false, false), 4200);
  g_pScenarioTriggers->m_bIngameAnimation = 0;
  EXPECT_EQ(State().dwFlags, 0u);
  // Only the flags are cleared; the values stay behind, so a value means something only while its
  // flag is set.
  EXPECT_EQ(State().highlight.iValue, 2);
  EXPECT_EQ(State().signal.ucOwner, 254);
  EXPECT_EQ(State().signal.iValue, 3);
}

// A second setting overwrites the first and doesn't add to it: with the duration of 100 the result
// is 100 + 300 = 400, not 1100. Zero seconds is a value that replaces the earlier 4.
TEST_F(TriggerTransmissionTest, ALaterSettingReplacesTheEarlierOne) {
  Run("TRANSMISSIONVISION at 'AnyWhere' Duration: 4 sec");
  Run("TRANSMISSIONVISION at 'STARTLOCATION 2' Duration: 0 sec");
  EXPECT_EQ(State().iVisionSeconds, 0);
  EXPECT_EQ(State().visionLocation.bAnywhere, 0);
  Run("TRANSMISSIONDELAY After: 700 ms");
  Run("TRANSMISSIONDELAY After: 300 ms");
  EXPECT_EQ(PerformTriggerTransmission(false, 0, 0, "", 100, false, false), 400);
}

TEST_F(TriggerTransmissionTest, SoundActionsHonourTheAnimationOnlyValue) {
  // Gives the script's sounds the numbers the recorder sees, each 100 higher: sound 5 is played as
  // 105. It has to live until the last line has run.
  const TriggerSoundList sounds(12);
  const std::vector<std::string> lines = {
      "PLAYSOUND 5 InGameAnim: 1",
      "PLAYSOUND 6 InGameAnim: 0",
      "PLAYSOUNDFROMOFFSET Sound: 7 From 250 ms InGameAnim: 1",
      "SETSOUNDVOLUME Sound: 8 Volume: 40 % InGameAnim: 0",
      "SETSOUNDVOLUME Sound: 8 InGameAnim: 0",
      "SETSOUNDVOLUME Sound: 8 Volume: 140 % InGameAnim: 0",
      "SETCHANNELVOLUME Channel: 3 Volume: 50 % InGameAnim: 1",
      "STOPSOUND Sound: 9 Immediately: 1 InGameAnim: 1",
      "STOPSOUND Sound: 9 Immediately: 0 InGameAnim: 1",
      "RESUMESOUND Sound: 10 InGameAnim: 1",
      "RESETSOUND Sound: 11 InGameAnim: 1",
      "RESETCHANNELVOLUME Channel: 4 InGameAnim: 1",
      "PLAYSOUNDFROMUNIT Sound: 12 From: <0-gone> InGameAnim: 0",
      "ATTACHSOUND Sound: 12 To <0-gone> InGameAnim: 0",
      "INGAMECHANNELVOLUME 1",
      "INGAMECHANNELVOLUME 0",
  };
  for (const std::string& line : lines) Run(line);
  // Playing and setting a channel's volume are skipped when marked for animations, but stopping,
  // resuming and resetting run regardless of the mark. A missing volume counts as 0 and 140 % is
  // held at 1. A stop that isn't immediate takes 300 ms, and the lines naming a unit that doesn't
  // exist record nothing.
  EXPECT_EQ(shown.m_Calls, (Calls{"play 106 0", "volume 108 0.4", "volume 108 0", "volume 108 1", "stop 109 0",
                                  "stop 109 300", "play 110 0", "volume 111 1", "channel 4 1", "animmode 1",
                                  "animmode 0"}));
  shown.m_Calls.clear();
  // The three lines skipped above now run, so it was the flag that held them back and not their
  // parameters.
  g_pScenarioTriggers->m_bIngameAnimation = 1;
  Run("PLAYSOUND 5 InGameAnim: 1");
  Run("PLAYSOUNDFROMOFFSET Sound: 7 From 250 ms InGameAnim: 1");
  Run("SETCHANNELVOLUME Channel: 3 Volume: 50 % InGameAnim: 1");
  g_pScenarioTriggers->m_bIngameAnimation = 0;
  EXPECT_EQ(shown.m_Calls, (Calls{"play 105 0", "play 107 250", "channel 3 0.5"}));
}

TEST_F(TriggerTransmissionTest, NoMessageBoxInAGameWithSeveralHumans) {
  // Static because a lambda used as a function pointer can't capture locals. The assignment below
  // resets it when the test runs again in the same process.
  static int opened = 0;
  opened = 0;
  g_pfnTriggerMessageBox = [](const char*, const char*, const char* const*, int) { ++opened; };
  Run("MESSAGEBOX VariableName: {A} Value: \"T\" B1: \"A\" B2 \"B\" B3 \"C\" B4 \"D\" B5 \"E\" B6 \"F\" B7 \"G\" "
      "B8: \"H\" B9: \"I\"");
  EXPECT_EQ(opened, 1);
  // Both slots are marked as existing and reported as human; with two such players the box stays
  // shut and the count stays at 1.
  for (int slot = 0; slot < 2; ++slot) g_aPlayerRecords[slot].dwFlags |= kTriggerFlagExisting;
  g_TriggerPlayerHooks.pfnSlotType = [](int player) -> DWORD { return player < 2 ? kPlayerTypeHuman : 3u; };
  Run("MESSAGEBOX VariableName: {A} Value: \"T\" B1: \"A\"");
  EXPECT_EQ(opened, 1);
  g_pfnTriggerMessageBox = nullptr;
}

// 65 seconds show as 1 and 05, the seconds with two digits. The first 0 does nothing because no
// line is up yet; the 0 after 65 clears slot 2 and sends an empty notice, and the -2 finds it
// already emptied.
TEST_F(TriggerTransmissionTest, TheCountdownLineIsEmptiedOnceWhenItEnds) {
  ShowTriggerCountdown(0.0f);
  ShowTriggerCountdown(65.0f);
  ShowTriggerCountdown(0.0f);
  ShowTriggerCountdown(-2.0f);
  EXPECT_EQ(shown.m_Calls, (Calls{"notice 2 2000 0 1 T266 05 T267", "clear 2", "notice 2 2000 0 "}));
}

// ---- The saved part.

void PutDword(std::vector<BYTE>& bytes, DWORD value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// 44 bytes: map kind, slot, unique number, cell x, y, level, the three
// floats, the size and the anywhere flag.
void PutLocation(std::vector<BYTE>& bytes, DWORD x, DWORD y, DWORD size) {
  // Eleven values of four bytes each. The floats can be written as integer zeros because 0.0f has
  // the same bytes.
  for (DWORD value : {0u, 0u, 0u, x, y, 0u, 0u, 0u, 0u, size, 0u}) PutDword(bytes, value);
}

// The tag, flags, vision place and seconds come first, then signal and highlight, delay, total and
// the cursor list. That makes 201 bytes without cursors and 8 more for each one.
std::vector<BYTE> HandMadePart(DWORD flags, std::vector<std::pair<DWORD, DWORD>> cursors) {
  std::vector<BYTE> bytes{kTriggerTransmissionTag};
  PutDword(bytes, flags);
  PutLocation(bytes, 7, 9, 14);
  PutDword(bytes, 12);
  // Owner 1 marks the signal and 254 the highlight, so a reader that swapped the two blocks would
  // be noticed. Their last values, 6 and 2, differ for the same reason.
  for (DWORD owner : {1u, 254u}) {
    for (DWORD value : {1u, 5u, 77u, owner, 3u}) PutDword(bytes, value);
    PutLocation(bytes, 2, 4, 0);
    PutDword(bytes, owner == 1 ? 6u : 2u);
  }
  PutDword(bytes, 1000);
  PutDword(bytes, 5200);
  PutDword(bytes, static_cast<DWORD>(cursors.size()));
  for (const auto& [sound, cursor] : cursors) {
    PutDword(bytes, sound);
    PutDword(bytes, cursor);
  }
  return bytes;
}

// A read can fail in two ways: by a returned code or by an exception, which ReadSection turns into
// a code. The thrown one goes first, because result is then still XXX_OK.
DWORD ReadPart(const std::vector<BYTE>& bytes, TriggerTransmissionState& state) {
  DWORD result = XXX_OK;
  const DWORD thrown = ReadSection(bytes, [&](CXxxMemStream& stream) { result = ReadTriggerTransmission(stream, state); });
  return thrown != 0 ? thrown : result;
}

TEST_F(TriggerTransmissionTest, TheSavedPartReadsFromItsByteLayout) {
  TriggerTransmissionState state;
  // 0x1B sets the bits 1, 2, 8 and 16 and leaves out 4, which the next test shows to be refused.
  ASSERT_EQ(ReadPart(HandMadePart(0x1B, {{2, 5}, {9, 1585799}}), state), XXX_OK);
  EXPECT_EQ(state.dwFlags, 0x1Bu);
  EXPECT_EQ(state.visionLocation.mpPos.sp.x, 7);
  EXPECT_EQ(state.visionLocation.iRadius, 14);
  EXPECT_EQ(state.iVisionSeconds, 12);
  EXPECT_EQ(state.signal.unit.wId, 5);
  EXPECT_EQ(state.signal.unit.uqId, 77u);
  EXPECT_EQ(state.signal.ucOwner, 1);
  EXPECT_EQ(state.signal.iValue, 6);
  EXPECT_EQ(state.highlight.ucOwner, 254);
  EXPECT_EQ(state.highlight.iTypeIndex, 3);
  EXPECT_EQ(state.iDelayMs, 1000);
  EXPECT_EQ(state.iTotalMs, 5200);
  EXPECT_EQ(state.CursorOf(9), 1585799u);
  // Our writer writes the same bytes.
  const std::vector<BYTE> written = WriteSection([&](CXxxMemStream& out) { WriteTriggerTransmission(out, state); });
  EXPECT_EQ(written, HandMadePart(0x1B, {{2, 5}, {9, 1585799}}));
}

TEST_F(TriggerTransmissionTest, ABadSavedPartIsRefused) {
  TriggerTransmissionState state;
  EXPECT_EQ(ReadPart(HandMadePart(0x04, {}), state), XXX_E_BADFORMAT);
  // The sounds must come in rising order without repeats: 4 twice is refused, and so is 4 followed
  // by 3.
  EXPECT_EQ(ReadPart(HandMadePart(0x01, {{4, 0}, {4, 1}}), state), XXX_E_BADFORMAT);
  EXPECT_EQ(ReadPart(HandMadePart(0x01, {{4, 0}, {3, 1}}), state), XXX_E_BADFORMAT);
  std::vector<BYTE> wrongTag = HandMadePart(0x01, {});
  wrongTag[0] = kTriggerSavedListsTag;
  EXPECT_EQ(ReadPart(wrongTag, state), XXX_E_BADFORMAT);
  std::vector<BYTE> tooMany = HandMadePart(0x01, {});
  // Without cursors the count is the last four bytes. No entries follow the raised count, so
  // getting the format error and not a read error shows that the limit is checked before any entry
  // is read.
  const size_t count = tooMany.size() - 4;
  const DWORD limit = kTriggerTransmissionCursorLimit + 1;
  for (int i = 0; i < 4; ++i) tooMany[count + i] = static_cast<BYTE>(limit >> (8 * i));
  EXPECT_EQ(ReadPart(tooMany, state), XXX_E_BADFORMAT);
  const std::vector<BYTE> whole = HandMadePart(0x01, {{4, 0}});
  // The cuts fall after the tag, inside the flags, one byte into the vision seconds (which start
  // at offset 49) and just before the last byte of the cursor entry.
  for (size_t cut : {size_t{1}, size_t{3}, size_t{50}, whole.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_EQ(ReadPart(std::vector<BYTE>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), state),
              0x80048005u);
  }
}

TEST_F(TriggerTransmissionTest, CollectedSettingsTravelInTheSavedSection) {
  Run("TRANSMISSIONVISION at 'STARTLOCATION 2' Duration: 3 sec");
  Run("TRANSMISSIONDELAY After: 800 ms");
  // Moves sound 2's cursor to 1 and uses up the first settings, so the section holds both a used
  // cursor and newly collected values.
  PerformTriggerTransmission(false, 2, 0, "", 0, false, false);
  Run("TRANSMISSIONVISION at 'STARTLOCATION 2' Duration: 6 sec");
  Run("TRANSMISSIONDELAY After: 900 ms");
  const std::vector<BYTE> section = WriteSection([](CXxxMemStream& out) { g_pScenarioTriggers->Serialize(out); });
  const TriggerTransmissionState saved = State();
  // Emptied first, so the values checked below can only come from the section.
  State() = TriggerTransmissionState{};
  ASSERT_EQ(ReadSection(section, [](CXxxMemStream& in) { g_pScenarioTriggers->Serialize(in); }), 0u);
  EXPECT_EQ(State().dwFlags, kTransmissionVisionSet | kTransmissionDelaySet);
  EXPECT_EQ(State().iVisionSeconds, 6);
  EXPECT_EQ(State().iDelayMs, 900);
  EXPECT_EQ(State().iTotalMs, saved.iTotalMs);
  EXPECT_EQ(State().cursors, saved.cursors);
  // Performed after the load as it would have been without it.
  EXPECT_EQ(PerformTriggerTransmission(false, 2, 0, "", 0, false, false), 3000 + 900);
}

}  // namespace
