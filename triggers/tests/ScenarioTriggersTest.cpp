/*
 * Feeds trigger texts to the trigger component of a running game server and checks what comes out:
 * the library of loaded triggers, the running copies, the log written by the test actions and the
 * saved bytes. LoadTriggerText fills the library and starts copies of the enabled triggers outside
 * template groups; Think on the component, or Run on the running set, then steps those copies.
 * Some tests also execute a single action by hand on behalf of a chosen trigger. Game time, player
 * slot and countdowns must be set before the Think that reads them, and a counting function stands
 * in for the countdown display.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gameserver/rules/CaptureTheFlag.h"
#include "gameserver/server/GameServer.h"
#include "triggers/TriggerControlActions.h"
#include "triggers/tests/ScenarioTriggersTestSupport.h"

namespace {

// Globals, because the display hook is a plain function pointer and cannot carry a fixture. SetUp
// clears the count but not the last value, so the value means something only after a show has been
// counted.
int g_iCountdownShows = 0;
LONG g_iLastCountdown = 0;
// The cast drops the fraction, so 89.9 seconds would be recorded as 89.
void CountShows(float seconds) {
  ++g_iCountdownShows;
  g_iLastCountdown = static_cast<LONG>(seconds);
}

class TriggerComponent : public ScenarioTriggerTest {
 protected:
  // The base fixture comes first because it sets up the server and m_pTriggers; the hook is put in
  // after that, so the count starts from zero for the test itself.
  void SetUp() override {
    ScenarioTriggerTest::SetUp();
    g_iCountdownShows = 0;
    g_pfnShowTriggerCountdown = &CountShows;
  }
  // The hook goes before the base teardown, so nothing that runs there can reach the counter, and
  // the next fixture does not inherit it.
  void TearDown() override {
    g_pfnShowTriggerCountdown = nullptr;
    ScenarioTriggerTest::TearDown();
  }
  std::vector<std::string> Groups(const ScenarioTriggerSet& set) {
    std::vector<std::string> groups;
    for (ScenarioTrigger* trigger : set.GetTriggers()) groups.emplace_back(trigger->GetGroup());
    return groups;
  }
  // Reads one action line and executes it as an action of current.
  void Execute(const std::string& line, ScenarioTrigger* current) {
    // The keyword ends at the first space; a line without one, such as RESTART, is a keyword as a
    // whole. It then has the line's full length, and the size test below avoids a substr past the
    // end, which would throw. STARTTRIGGER "T2" splits into STARTTRIGGER and "T2" with its quotes.
    const std::string keyword = line.substr(0, line.find(' '));
    std::unique_ptr<ActionLine> action(CreateTriggerAction(TriggerKeywordToType(keyword.c_str())));
    // In a helper a failed ASSERT returns from the helper alone; the calling test goes on.
    ASSERT_NE(action, nullptr) << line;
    const std::string parameters = keyword.size() < line.size() ? line.substr(keyword.size() + 1) : std::string();
    ParamCursor cursor(parameters.c_str());
    action->ParseParams(cursor);
    // Actions look up their group through g_pCurrentTrigger, so the chosen trigger is put there
    // just for the call and the former value is restored. Null is a legal choice for actions that
    // do not need a group from it.
    ScenarioTrigger* const outer = g_pCurrentTrigger;
    g_pCurrentTrigger = current;
    action->Execute();
    g_pCurrentTrigger = outer;
  }
  ScenarioTrigger* InLibrary(const char* name, const char* group) { return Library().Find(name, group); }
};


// The group is glued straight behind the closing quote of the name, so callers pass it with its
// leading space: " G" gives TRIGGER_START "T" G, and an empty string gives a header without a
// group. The body must end with a line feed or the end keyword would join its last line.
std::string Trigger(const std::string& name, const std::string& group, const std::string& body) {
  return Block(name, group, body) + "TRIGGER_END\n";
}
std::string Disabled(const std::string& name, const std::string& group, const std::string& body) {
  return "DISABLEDTRIGGER_START \"" + name + "\"" + group + "\n" + body + "DISABLEDTRIGGER_END\n";
}
// Each line in the argument needs its own line feed, the last one included.
std::string Actions(const std::string& lines) { return "ACTION_START\n" + lines + "ACTION_END\n"; }

// ---- The trigger text -------------------------------------------------------

TEST_F(TriggerComponent, GroupsFromHeaderLinesAndRootFolders) {
  // A trigger takes its group from its header line, or from the EDITORLINE before the folder it
  // lies in; after FOLDER_END that group no longer applies, so AFTER has none. Keywords are read
  // in either case and names are stored in upper case. The disabled trigger reaches the library
  // but gets no running copy.
  m_pTriggers->LoadTriggerText(
      "TRIGGER_START \"FREE\" HEADERGROUP\nTRIGGER_END\n"
      "EDITORLINE Folder Group\n"
      "folder_start scenariotriggers\n"
      "trigger_start \"in one\"\ntrigger_end\n"
      "disabledtrigger_start \"in two\"\ndisabledtrigger_end\n"
      "FOLDER_END SCENARIOTRIGGERS\n"
      "TRIGGER_START \"AFTER\"\nTRIGGER_END\n");
  EXPECT_EQ(Names(Library()), (std::vector<std::string>{"FREE", "IN ONE", "IN TWO", "AFTER"}));
  EXPECT_EQ(Groups(Library()), (std::vector<std::string>{"HEADERGROUP", "FOLDER GROUP", "FOLDER GROUP", ""}));
  EXPECT_EQ(Library().GetTriggers()[2]->m_bDisabled, 1);
  EXPECT_EQ(Names(Running()), (std::vector<std::string>{"FREE", "IN ONE", "AFTER"}));
  EXPECT_EQ(Groups(Running()), (std::vector<std::string>{"HEADERGROUP", "FOLDER GROUP", ""}));
}

// Neither trigger starts by itself: TPL sits in a group that begins with an asterisk, the other
// one is disabled.
TEST_F(TriggerComponent, TemplatesAndLowerCaseTriggersStartByName) {
  m_pTriggers->LoadTriggerText((Trigger("TPL", " *T", Actions("WRITESIMPLETEXT 1\n")) +
                                "disabledtrigger_start \"late one\"\naction_start\nwritesimpletext 2\naction_end\n"
                                "disabledtrigger_end\n")
                                   .c_str());
  EXPECT_EQ(Names(Library()), (std::vector<std::string>{"TPL", "LATE ONE"}));
  EXPECT_EQ(Running().GetCount(), 0);
  ScenarioTrigger* starter = new ScenarioTrigger(&Library());
  Execute("STARTTRIGGER \"Late One\"", starter);
  // The search looks in the group of the current trigger. The starter had no group when it found
  // LATE ONE, and must be moved to *T before it can find TPL.
  starter->SetGroup("*T");
  Execute("STARTTRIGGER \"tpl\"", starter);
  EXPECT_EQ(Names(Running()), (std::vector<std::string>{"LATE ONE", "TPL"}));
  // The copies run in the order they were started, not in the order of the text, hence 2 before 1.
  Running().Run();
  EXPECT_EQ(g_TriggerRunLog, (std::vector<LONG>{2, 1}));
}

TEST_F(TriggerComponent, TextDataIsKeptAsWrittenAndUpperCased) {
  m_pTriggers->LoadTriggerText("TRIGGER_START \"A\"\nTRIGGER_END\n<TEXTDATA>\nKey: Some Text\n");
  EXPECT_EQ(m_pTriggers->m_Text, "<TEXTDATA>\nKey: Some Text\n");
  EXPECT_EQ(m_pTriggers->m_TextUpper, "<TEXTDATA>\nKEY: SOME TEXT\n");
  // A second load without the data part must empty the kept text, or the data of the former
  // scenario would stay behind.
  m_pTriggers->LoadTriggerText("TRIGGER_START \"A\"\nTRIGGER_END\n");
  EXPECT_EQ(m_pTriggers->m_Text, "");
}

// Triggers named "unnamed", in whatever case, get a number so that they stay distinct. The double
// quote in the expected names is part of the name, followed by a counter that starts at 0 and runs
// on from trigger to trigger.
TEST_F(TriggerComponent, UnnamedTriggersAreNumberedAcrossTheText) {
  m_pTriggers->LoadTriggerText((Trigger("unnamed", "", "") + Trigger("Unnamed", "", "")).c_str());
  EXPECT_EQ(Names(Library()), (std::vector<std::string>{"UNNAMED\"0", "UNNAMED\"1"}));
}

// Every load replaces the library, so each case sees just its own triggers. With an unclosed name
// the line feed is taken into the name, which is why "A\n" is expected there.
TEST_F(TriggerComponent, BrokenTextsLoadWhatTheyCan) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> library;
  } cases[] = {
      {"a trigger without its end is the last one", Trigger("A", "", "") + "TRIGGER_START \"B\"\nACTION_START\n",
       {"A", "B"}},
      {"an end before any start", "TRIGGER_END\n" + Trigger("A", "", ""), {"A"}},
      {"a last line without a line feed", "TRIGGER_START \"A\"\nTRIGGER_END", {"A"}},
      {"an unclosed name", "TRIGGER_START \"A\nTRIGGER_END\n", {"A\n"}},
      {"no text", "", {}},
  };
  for (const Case& c : cases) {
    m_pTriggers->LoadTriggerText(c.text.c_str());
    EXPECT_EQ(Names(Library()), c.library) << c.name;
  }
  m_pTriggers->LoadTriggerText(nullptr);
  EXPECT_EQ(Library().GetCount(), 0);
}

// A second argument of 1 selects folder "01" within the ingame animations and its trigger START01.
// The triggers of the map initialisation come along; OUTSIDE and folder "02" do not.
TEST_F(TriggerComponent, PreviewOfAnAnimationLoadsItsFolderAndTheMapInitialisation) {
  const std::string text =
      "FOLDER_START MAP INITIALIZATION\n" + Trigger("INIT", "", "") + "FOLDER_END MAP INITIALIZATION\n" +
      Trigger("OUTSIDE", "", "") + "FOLDER_START INGAME ANIMATIONS\nFOLDER_START \"01\"\n" +
      Trigger("START01", " SOMEGROUP", std::string(kNeverHolds) + Actions("WRITESIMPLETEXT 1\n")) +
      Trigger("OTHER01", "", "") + "FOLDER_END \"01\"\nFOLDER_START \"02\"\n" + Trigger("OTHER02", "", "") +
      "FOLDER_END \"02\"\nFOLDER_END INGAME ANIMATIONS\n";
  m_pTriggers->LoadTriggerText(text.c_str(), 1);
  EXPECT_EQ(Names(Library()), (std::vector<std::string>{"INIT", "START01", "OTHER01"}));
  ScenarioTrigger* start = InLibrary("START01", nullptr);
  ASSERT_NE(start, nullptr);
  // The start trigger has to fire at once in a preview, so its group and conditions are dropped:
  // Evaluate is true although the text holds a condition that fails. Its action stays.
  EXPECT_STREQ(start->GetGroup(), "");
  EXPECT_TRUE(start->m_Conditions.Evaluate());
  EXPECT_EQ(start->m_Actions.GetCount(), 1);
  // Folder 02 has no start trigger, folder 03 does not exist.
  for (LONG missing : {2, 3}) {
    m_pTriggers->LoadTriggerText(text.c_str(), missing);
    EXPECT_EQ(Library().GetCount(), 0) << missing;
    EXPECT_EQ(Running().GetCount(), 0) << missing;
  }
  // A trigger with the right name outside the animation folders does not count.
  m_pTriggers->LoadTriggerText(Trigger("START01", "", "").c_str(), 1);
  EXPECT_EQ(Library().GetCount(), 0);
}

// ---- The component ----------------------------------------------------------

TEST_F(TriggerComponent, TheCallingRateSetsTheSleep) {
  // The rate is cut to its low byte first and to at most 30 after that: 45 gives 30, 256 gives 0
  // and 257 gives 1. Capping first would give 30 for the last two as well.
  struct Case {
    LONG rate;
    BYTE frames;
  } cases[] = {{30, 30}, {45, 30}, {1, 1}, {256, 0}, {257, 1}};
  for (const Case& c : cases) {
    // The case before left the component asleep; waking it makes sure that the SLEEP checked below
    // comes from this Think.
    m_pTriggers->Activate();
    m_pTriggers->SetCallingRate(c.rate);
    m_pTriggers->Think();
    EXPECT_EQ(m_pTriggers->GetState(), CThinker::SLEEP) << c.rate;
    EXPECT_EQ(m_pTriggers->GetSleepFrames(), c.frames) << c.rate;
  }
}

// The animation has a length of 2000 and the trigger time is frozen at 1000. At 4000 the animation
// still counts as running and the rate set by hand is kept; at 4033 the Think ends it, clears the
// flags on component and server, and puts the rate back to 30.
TEST_F(TriggerComponent, TheTriggerTimeStandsStillDuringAnAnimation) {
  SetGameTime(1000);
  m_pTriggers->Think();
  EXPECT_EQ(m_pTriggers->m_dwTriggerTime, 1000u);
  m_pServer->StartIngameAnimation(true);
  m_pTriggers->m_bIngameAnimation = 1;
  m_pServer->m_dwAnimationLength = 2000;
  m_pTriggers->SetCallingRate(5);
  SetGameTime(4000);
  m_pTriggers->Think();
  EXPECT_EQ(m_pTriggers->m_dwTriggerTime, 1000u);
  EXPECT_EQ(m_pTriggers->m_bIngameAnimation, 1);
  EXPECT_EQ(m_pTriggers->m_iCallingRate, 5);
  SetGameTime(4033);
  m_pTriggers->Think();
  EXPECT_EQ(m_pTriggers->m_bIngameAnimation, 0);
  EXPECT_EQ(m_pServer->m_bIngameAnimation, 0);
  EXPECT_EQ(m_pServer->m_dwAnimationLength, 0u);
  EXPECT_EQ(m_pTriggers->m_iCallingRate, 30);
  EXPECT_EQ(m_pTriggers->GetSleepFrames(), 30);
  // The Think that ended the animation is followed by an ordinary one, which moves the trigger
  // time from 1000 straight to 4033.
  m_pTriggers->Think();
  EXPECT_EQ(m_pTriggers->m_dwTriggerTime, 4033u);
}

TEST_F(TriggerComponent, ALoadReplacesTheRunningTriggersAndShowsTheCountdownOnce) {
  m_pTriggers->LoadTriggerText(Trigger("SAVED", "", kNeverHolds).c_str());
  m_pTriggers->SetCallingRate(12);
  g_fTriggerCountdown[0] = 100.0f;
  const std::vector<BYTE> bytes = WriteSection([&](CXxxMemStream& s) { m_pTriggers->Serialize(s); });
  // Trigger, rate and countdown are all changed between saving and loading, so the values checked
  // afterwards can come only from the bytes.
  m_pTriggers->LoadTriggerText(Trigger("STARTED", "", kNeverHolds).c_str());
  m_pTriggers->SetCallingRate(30);
  g_fTriggerCountdown[0] = 0.0f;
  ASSERT_EQ(ReadSection(bytes, [&](CXxxMemStream& s) { m_pTriggers->Serialize(s); }), 0u);
  EXPECT_EQ(Names(Running()), std::vector<std::string>{"SAVED"});
  EXPECT_EQ(m_pTriggers->m_iCallingRate, 12);
  EXPECT_EQ(g_fTriggerCountdown[0], 100.0f);
  EXPECT_EQ(m_pTriggers->m_bLoading, 0);
  g_ucLocalPlayerSlot = 0;
  // The countdown is stored as a game time in seconds: 100 at a game time of 10 leaves 90, and one
  // second later 89.
  SetGameTime(10000);
  m_pTriggers->Think();
  EXPECT_EQ(g_iCountdownShows, 1);
  EXPECT_EQ(g_iLastCountdown, 90);
  SetGameTime(11000);
  m_pTriggers->Think();
  EXPECT_EQ(g_iCountdownShows, 2);
  EXPECT_EQ(g_iLastCountdown, 89);
  // The slot is a global that outlives the test, so it is put back by hand.
  g_ucLocalPlayerSlot = kNoPlayerSlot;
}

// A trigger of the first think after a load that sets the countdown: the
// countdown is shown before the triggers run and again with the new time.
TEST_F(TriggerComponent, ACountdownTheFirstThinkAfterALoadSetsIsShownToo) {
  g_ucLocalPlayerSlot = 0;
  m_pTriggers->LoadTriggerText(Trigger("SAVED", "", Actions("(COUNTDOWNTIMER) = 40\n")).c_str());
  g_fTriggerCountdown[0] = 100.0f;
  const std::vector<BYTE> bytes = WriteSection([&](CXxxMemStream& s) { m_pTriggers->Serialize(s); });
  ASSERT_EQ(ReadSection(bytes, [&](CXxxMemStream& s) { m_pTriggers->Serialize(s); }), 0u);
  // At 10 seconds the loaded value shows 100 - 10 = 90; then the trigger sets 40 and that is shown
  // as the second and last value.
  SetGameTime(10000);
  m_pTriggers->Think();
  EXPECT_EQ(g_iCountdownShows, 2);
  EXPECT_EQ(g_iLastCountdown, 40);
  g_ucLocalPlayerSlot = kNoPlayerSlot;
}

// The capture-the-flag rule shows its own countdown: while it is on the
// component shows none, neither after its triggers nor in the first think
// after a load.
TEST_F(TriggerComponent, WhileTheFlagRuleIsOnTheCountdownIsNotShown) {
  ASSERT_NE(m_pServer->m_pCaptureTheFlag, nullptr);
  g_ucLocalPlayerSlot = 0;
  g_fTriggerCountdown[0] = 100.0f;
  // One show before the rule is switched on proves that the hook is reached with these settings,
  // so a count that stays at 1 afterwards is the work of the rule.
  SetGameTime(10000);
  m_pTriggers->Think();
  EXPECT_EQ(g_iCountdownShows, 1);
  EXPECT_EQ(g_iLastCountdown, 90);
  SCTFStartParams params;
  params.iPrepareTime = 30;
  params.iGameTime = 600;
  m_pServer->m_pCaptureTheFlag->SwitchOn(params);
  SetGameTime(11000);
  m_pTriggers->Think();
  const std::vector<BYTE> bytes = WriteSection([&](CXxxMemStream& s) { m_pTriggers->Serialize(s); });
  ASSERT_EQ(ReadSection(bytes, [&](CXxxMemStream& s) { m_pTriggers->Serialize(s); }), 0u);
  SetGameTime(12000);
  m_pTriggers->Think();
  EXPECT_EQ(g_iCountdownShows, 1);
  g_ucLocalPlayerSlot = kNoPlayerSlot;
}

// Pins the saved layout, in both directions: the component must write exactly these bytes and must
// read them back into a trigger that runs. Any change of field order or width fails here.
TEST_F(TriggerComponent, TheSectionOfOneTriggerByteForByte) {
  m_pTriggers->LoadTriggerText(Trigger("T", "", Actions("WRITESIMPLETEXT 7\n")).c_str());
  // Single values at index 1 of one array and at the end of the other show a shifted or shortened
  // array, which all zeros would hide.
  m_pTriggers->m_aTeamCountdown[1] = 2;
  g_fTriggerCountdown[11] = 1.5f;
  ByteWriter fixture;
  fixture.Long(30).Byte(0).Byte(2);
  for (int i = 2; i < 12; ++i) fixture.Byte(0);
  for (int i = 0; i < 11; ++i) fixture.Float(0.0f);
  fixture.Float(1.5f);
  fixture.Byte(1);                                    // a trigger
  fixture.Byte(0).Byte(0);                            // disabled, run once
  // Text lengths include the closing zero: "T" is saved as 2, and the empty group as 1.
  fixture.Long(2).Text("T").Byte(0);                  // name
  fixture.Long(1).Byte(0);                            // group
  fixture.Byte(16).Byte(1).Long(1).Byte(0).Byte(0);   // the root group, no children
  fixture.Long(21).Byte(1).Chars("WRITESIMPLETEXT 7", 256).Long(7);
  fixture.Long(0);                                    // the end of the actions
  fixture.Byte(0);                                    // the end of the set
  fixture.Long(0);                                    // the variable table: reserved
  // A slot takes 4 + 4 + 4 + 4 + 1 + 4 + 1 = 22 bytes. With the reserved 4 before it and 16 teams
  // of 8 bytes after it the table has 4 + 5610 + 128 = 5742 bytes, the size the cut test counts
  // with.
  for (int slot = 0; slot < 255; ++slot)              // AI word, values, two empty names
    fixture.Long(0).Float(0.0f).Float(0.0f).Long(1).Byte(0).Long(1).Byte(0);
  for (int team = 0; team < 16; ++team) fixture.Long(0).Long(0);
  fixture.Long(0);                                    // no campaign data items
  fixture.Byte(0).Byte(CThinker::ACTION);             // the component awake
  EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { m_pTriggers->Serialize(s); }), fixture.Bytes());
  // The running trigger and the team value are removed first, so the checks below depend on what
  // is read.
  Running().DeleteAll();
  m_pTriggers->m_aTeamCountdown[1] = 0;
  ASSERT_EQ(ReadSection(fixture.Bytes(), [&](CXxxMemStream& s) { m_pTriggers->Serialize(s); }), 0u);
  EXPECT_EQ(m_pTriggers->m_aTeamCountdown[1], 2);
  ASSERT_EQ(Names(Running()), std::vector<std::string>{"T"});
  Running().Run();
  EXPECT_EQ(g_TriggerRunLog, std::vector<LONG>{7});
}

TEST_F(TriggerComponent, ACutSectionFailsTheLoad) {
  m_pTriggers->LoadTriggerText((Trigger("A", "", kNeverHolds) + Trigger("B", "", kNeverHolds)).c_str());
  const std::vector<BYTE> bytes = WriteSection([&](CXxxMemStream& s) { m_pTriggers->Serialize(s); });
  // The last two bytes are the component's sleep, the four before them the
  // item count, and the variable table (5,742 bytes) comes before that; the
  // last cut lies in the second trigger.
  const size_t table = 5742;
  // The cuts hit, in turn, the calling rate, the countdowns, the sleep bytes, the item count, the
  // team part of the variable table and the closing zero of the second trigger's actions. Their
  // order matters: the check after the loop looks at what the last one left.
  for (size_t cut : {size_t{2}, size_t{30}, bytes.size() - 1, bytes.size() - 4, bytes.size() - 6 - 100,
                     bytes.size() - 6 - table - 4}) {
    const std::vector<BYTE> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    EXPECT_EQ(ReadSection(part, [&](CXxxMemStream& s) { m_pTriggers->Serialize(s); }), XXX_E_STREAMREAD) << cut;
    // The loading flag must be cleared on the failing path too.
    EXPECT_EQ(m_pTriggers->m_bLoading, 0) << cut;
  }
  // The last cut lies in the second trigger: the first one stays.
  EXPECT_EQ(Names(Running()), std::vector<std::string>{"A"});
}

// A sleeping component keeps the frames it has left across a save; a state
// or a count out of range is refused and nothing is kept.
TEST_F(TriggerComponent, TheSleepLeftIsSavedAndABadOneRefused) {
  m_pTriggers->Sleep(12);
  std::vector<BYTE> bytes = WriteSection([&](CXxxMemStream& s) { m_pTriggers->Serialize(s); });
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[bytes.size() - 2], 12);
  EXPECT_EQ(bytes[bytes.size() - 1], CThinker::SLEEP);
  m_pTriggers->Activate();
  ASSERT_EQ(ReadSection(bytes, [&](CXxxMemStream& s) { m_pTriggers->Serialize(s); }), 0u);
  EXPECT_EQ(m_pTriggers->GetState(), CThinker::SLEEP);
  EXPECT_EQ(m_pTriggers->GetSleepFrames(), 12);
  // One bad value per case: 31 frames is one more than the longest sleep of 30, and 4 is no valid
  // state. The 12 frames of the good read must survive both.
  const struct {
    BYTE frames, state;
  } bad[] = {{31, CThinker::SLEEP}, {0, 4}};
  for (const auto& c : bad) {
    bytes[bytes.size() - 2] = c.frames;
    bytes[bytes.size() - 1] = c.state;
    EXPECT_EQ(ReadSection(bytes, [&](CXxxMemStream& s) { m_pTriggers->Serialize(s); }), XXX_E_BADFORMAT);
    EXPECT_EQ(m_pTriggers->m_bLoading, 0);
    EXPECT_EQ(m_pTriggers->GetSleepFrames(), 12);
  }
}

// The exception still leaves Think, but only after the server flag is set and the pointers to the
// running action and trigger are back to null; otherwise they would point at work that was broken
// off.
TEST_F(TriggerComponent, ACrashWhileSteppingSetsTheServerFlag) {
  m_pTriggers->LoadTriggerText(Trigger("BOOM", "", Actions("WRITELANGUAGETEXT\n")).c_str());
  m_pServer->m_bCrashHandled = 0;
  EXPECT_THROW(m_pTriggers->Think(), CXxxCException);
  EXPECT_EQ(m_pServer->m_bCrashHandled, 1);
  EXPECT_EQ(g_pExecutingTriggerAction, nullptr);
  EXPECT_EQ(g_pCurrentTrigger, nullptr);
}

// ---- The control actions ----------------------------------------------------

TEST_F(TriggerComponent, StartTriggerStartsTheOneOfTheCurrentGroup) {
  // Both disabled triggers are called T, so the group of the starter S decides. Starting also
  // enables the library trigger it copies, which the last two checks tell apart.
  m_pTriggers->LoadTriggerText((Disabled("T", " A", Actions("WRITESIMPLETEXT 1\n")) +
                                Disabled("T", " B", Actions("WRITESIMPLETEXT 2\n")) +
                                Trigger("S", " A", Actions("STARTTRIGGER \"T\"\n")))
                                   .c_str());
  // The starter is the last trigger: its copy steps in the next walk.
  Running().Run();
  Running().Run();
  EXPECT_EQ(g_TriggerRunLog, std::vector<LONG>{1});
  EXPECT_EQ(InLibrary("T", "A")->m_bDisabled, 0);
  EXPECT_EQ(InLibrary("T", "B")->m_bDisabled, 1);
}

TEST_F(TriggerComponent, StartTriggerGroupStartsTheEnabledTriggersOfTheGroup) {
  m_pTriggers->LoadTriggerText((Disabled("T1", " G", Actions("WRITESIMPLETEXT 1\n")) +
                                Disabled("T2", " G", Actions("WRITESIMPLETEXT 2\n")) +
                                Trigger("OTHER", " H", Actions("WRITESIMPLETEXT 3\n")))
                                   .c_str());
  // Removes the copy of OTHER that the load started, so the counts below come from the actions
  // alone.
  Running().DeleteAll();
  Execute("STARTTRIGGERGROUP G", nullptr);
  EXPECT_EQ(Running().GetCount(), 0);
  ScenarioTriggerSet scratch("Scratch", nullptr);
  ScenarioTrigger* inGroup = new ScenarioTrigger(&scratch);
  inGroup->SetGroup("G");
  // This start enables T2 in the library, so the next group start takes it along while T1 stays
  // out: one copy from each action gives T2 twice.
  Execute("STARTTRIGGER \"T2\"", inGroup);
  Execute("STARTTRIGGERGROUP G", nullptr);
  EXPECT_EQ(Names(Running()), (std::vector<std::string>{"T2", "T2"}));
  Execute("STARTTRIGGERGROUP H", nullptr);
  EXPECT_EQ(Running().GetCount(), 3);
}

TEST_F(TriggerComponent, RunTriggerIgnoresTheConditionsOnceAndLeavesItRunOnce) {
  m_pTriggers->LoadTriggerText(Disabled("F", "", std::string(kNeverHolds) + Actions("WRITESIMPLETEXT 5\n")).c_str());
  Execute("RUNTRIGGER \"F\" IGNORE CONDITION: 1", nullptr);
  // The library trigger itself is marked run once and enabled, and later copies inherit that.
  // Ignoring the conditions is not kept: it holds for the one copy made by this action.
  ScenarioTrigger* prototype = InLibrary("F", "");
  EXPECT_EQ(prototype->m_bRunOnce, 1);
  EXPECT_EQ(prototype->m_bDisabled, 0);
  Running().Run();
  EXPECT_EQ(g_TriggerRunLog, std::vector<LONG>{5});
  EXPECT_EQ(Running().GetCount(), 0);
  // A later start copies a run-once trigger: its conditions fail once and
  // it retires.
  Execute("STARTTRIGGER \"F\"", nullptr);
  ASSERT_EQ(Running().GetCount(), 1);
  EXPECT_EQ(Running().GetTriggers()[0]->m_bRunOnce, 1);
  Running().Run();
  EXPECT_EQ(Running().GetCount(), 0);
  EXPECT_EQ(g_TriggerRunLog, std::vector<LONG>{5});
  // Without ignoring, the run-once copy keeps its conditions.
  Execute("RUNTRIGGER \"F\" IGNORE CONDITION: 0", nullptr);
  Running().Run();
  EXPECT_EQ(g_TriggerRunLog, std::vector<LONG>{5});
}

TEST_F(TriggerComponent, DestroyTrigger) {
  m_pTriggers->LoadTriggerText((Trigger("WAITER", "", kNeverHolds) +
                                Trigger("D", "", Actions("DESTROYTRIGGER \"D\"\nDESTROYTRIGGER \"WAITER\"\nWRITESIMPLETEXT 3\n")))
                                   .c_str());
  Running().Run();
  // The current trigger finishes its run; the waiter is disabled and goes
  // at its next step.
  EXPECT_EQ(g_TriggerRunLog, std::vector<LONG>{3});
  EXPECT_EQ(Names(Running()), std::vector<std::string>{"WAITER"});
  Running().Run();
  EXPECT_EQ(Running().GetCount(), 0);
  // Destroying disables the running copy and leaves the library trigger as it was, so it could be
  // started again.
  EXPECT_EQ(InLibrary("WAITER", "")->m_bDisabled, 0);
}

// RESTART ends the run where it stands, so 2 is never logged. The trigger is not removed but
// sleeps, and fires once in each later walk.
TEST_F(TriggerComponent, RestartFiresAgainAtTheNextThink) {
  m_pTriggers->LoadTriggerText(Trigger("R", " G", Actions("WRITESIMPLETEXT 1\nRESTART\nWRITESIMPLETEXT 2\n")).c_str());
  Running().Run();
  EXPECT_EQ(g_TriggerRunLog, std::vector<LONG>{1});
  ASSERT_EQ(Running().GetCount(), 1);
  EXPECT_EQ(Running().GetTriggers()[0]->GetState(), CThinker::SLEEP);
  Running().Run();
  Running().Run();
  EXPECT_EQ(g_TriggerRunLog, (std::vector<LONG>{1, 1, 1}));
}

// A delay moves the remaining actions into a new trigger named after the old one. Even with 0
// seconds that one waits for the next walk, so it takes two runs to log 1 and 2.
TEST_F(TriggerComponent, DelayZeroRunsTheRestAtTheFirstStep) {
  SetGameTime(1000);
  m_pTriggers->LoadTriggerText(Trigger("Z", "", Actions("WRITESIMPLETEXT 1\nDELAY 0\nWRITESIMPLETEXT 2\n")).c_str());
  Running().Run();
  EXPECT_EQ(Names(Running()), std::vector<std::string>{"Z Delay: 0 sec"});
  Running().Run();
  EXPECT_EQ(g_TriggerRunLog, (std::vector<LONG>{1, 2}));
}

TEST_F(TriggerComponent, DelaymsSplitsInMilliseconds) {
  SetGameTime(1000);
  m_pTriggers->LoadTriggerText(
      Trigger("M", " G", Actions("WRITESIMPLETEXT 1\n(DELAYMS) = 500\nWRITESIMPLETEXT 2\n")).c_str());
  Running().Run();
  EXPECT_EQ(Names(Running()), std::vector<std::string>{"M Delay: 500 sec"});
  // Started at 1000, the delay is over at 1500: 1467 is too early, 1533 is late enough.
  SetGameTime(1467);
  Running().Run();
  EXPECT_EQ(g_TriggerRunLog, std::vector<LONG>{1});
  SetGameTime(1533);
  Running().Run();
  EXPECT_EQ(g_TriggerRunLog, (std::vector<LONG>{1, 2}));
}

TEST_F(TriggerComponent, EveryOneEvaluatesEveryServerFrame) {
  for (LONG rate : {30, 1}) {
    m_pTriggers->LoadTriggerText(Trigger("C", "", Actions("SETSCENARIOTRIGGERSCALLINGRATE Every: " +
                                                          std::to_string(rate) + "\n")).c_str());
    m_pTriggers->Activate();
    g_iCountdownShows = 0;
    // The trigger sets the rate in the first frame and the sleep after it already uses it. With 30
    // the component sleeps through the other four frames and shows the countdown once; with 1 it
    // is back in every frame, five times.
    for (int frame = 0; frame < 5; ++frame) m_pServer->Think();
    EXPECT_EQ(m_pTriggers->m_iCallingRate, rate);
    EXPECT_EQ(g_iCountdownShows, rate == 1 ? 5 : 1) << rate;
  }
}

TEST_F(TriggerComponent, NamesAreCutAt63Characters) {
  const std::string longName(70, 'N');
  std::unique_ptr<ActionLine> start(CreateTriggerAction(7));
  const std::string quoted = "\"" + longName + "\"";
  ParamCursor cursor(quoted.c_str());
  start->ParseParams(cursor);
  EXPECT_EQ(std::string(static_cast<TrigActionStartTrigger*>(start.get())->m_szTrigger), longName.substr(0, 63));
  ScenarioTrigger* builder = new ScenarioTrigger(&Library());
  builder->SetName(longName.c_str());
  // RESTART has no parameters: it takes the name from the trigger being built, here the one
  // created just above, and cuts it at the same length.
  std::unique_ptr<ActionLine> restart(CreateTriggerAction(10));
  ParamCursor none("");
  restart->ParseParams(none);
  EXPECT_EQ(std::strlen(static_cast<TrigActionRestart*>(restart.get())->m_szTrigger), 63u);
}

TEST_F(TriggerComponent, ControlActionRecordsRoundTrip) {
  for (const char* line : {"STARTTRIGGERGROUP G", "STARTTRIGGER \"T\"", "RUNTRIGGER \"T\" IGNORE CONDITION: 1",
                           "DESTROYTRIGGER \"T\"", "RESTART", "DELAY 4", "SETSCENARIOTRIGGERSCALLINGRATE EVERY: 9"}) {
    const std::string keyword = std::string(line).substr(0, std::string(line).find(' '));
    std::unique_ptr<ActionLine> action(CreateTriggerAction(TriggerKeywordToType(keyword.c_str())));
    ASSERT_NE(action, nullptr) << line;
    const char* space = std::strchr(line, ' ');
    ParamCursor cursor(space != nullptr ? space + 1 : "");
    action->ParseParams(cursor);
    const std::vector<BYTE> bytes = WriteSection([&](CXxxMemStream& s) { action->SerializeFields(s); });
    // The size also counts the 4 bytes of the type id, which stands before the fields in a saved
    // section and is not written by SerializeFields.
    EXPECT_EQ(bytes.size() + 4, action->GetSize()) << line;
    std::unique_ptr<ActionLine> copy(CreateTriggerAction(action->GetTypeId()));
    ASSERT_EQ(ReadSection(bytes, [&](CXxxMemStream& s) { copy->SerializeFields(s); }), 0u);
    // Writing the copy again and comparing bytes covers each saved field without naming it.
    EXPECT_EQ(WriteSection([&](CXxxMemStream& s) { copy->SerializeFields(s); }), bytes) << line;
  }
}

}  // namespace
