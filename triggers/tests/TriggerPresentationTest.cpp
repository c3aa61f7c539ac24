// The operations through which trigger elements reach the screen, the
// speakers and the console, against a presentation that records its calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/Console.h"
#include "files/tests/ConsoleTestSupport.h"
#include "core/errors/XxxLog.h"
#include "gameserver/players/PlayerRecords.h"
#include "gameserver/server/GameServerGlobals.h"
#include "triggers/TriggerPlayers.h"
#include "triggers/tests/TriggerPresentationTestSupport.h"
#include "triggers/tests/TriggerWorldSupport.h"

namespace {

using Calls = std::vector<std::string>;

class TriggerPresentationTest : public TriggerGameTest {
 protected:
  void SetAnimation(bool on) { g_pScenarioTriggers->m_bIngameAnimation = on ? 1 : 0; }
  RecordingPresentation shown;
  TriggerSoundList sounds{12};
};

// The third argument is a duration in seconds, so 4 is recorded as 4000 ms. Slot 5 fades for 2000
// ms and slot 0 does not fade. The second call, meant for animations only, comes while none runs
// and leaves no line, so four calls give three lines.
TEST_F(TriggerPresentationTest, TextsGoToSlotFiveOrDuringAnAnimationToSlotZero) {
  ShowTriggerText("plain", 4, false);
  ShowTriggerText("animation only", 4, true);
  SetAnimation(true);
  ShowTriggerText("in animation", 2, false);
  ShowTriggerText("animation only", 3, true);
  EXPECT_EQ(shown.m_Calls, (Calls{"notice 5 4000 2000 plain", "notice 0 2000 0 in animation",
                                  "notice 0 3000 0 animation only"}));
}

TEST_F(TriggerPresentationTest, SpeechPutsTheSpeakerInFront) {
  // Unlike ShowTriggerText, the duration here is already in milliseconds and goes through
  // unchanged: 1500 stays 1500. With a speaker, the name gets its own coloured line and the text a
  // second colour mark. An empty speaker adds neither marks nor a line break.
  ShowTriggerSpeech("We march.", 1500, false, "Mira");
  ShowTriggerSpeech("Alone.", 800, false, "");
  EXPECT_EQ(shown.m_Calls,
            (Calls{"notice 5 1500 2000 \bFFE6D084Mira\n\bFFFFFFFFWe march.", "notice 5 800 2000 Alone."}));
}

TEST_F(TriggerPresentationTest, NoticesCountersAndTheirClearing) {
  ShowTriggerNotice("Attack!", 5000);
  ShowTriggerCounter("3 left");
  // An empty counter text clears slot 3 instead of showing an empty notice there.
  ShowTriggerCounter("");
  EXPECT_EQ(shown.m_Calls, (Calls{"notice 6 5000 2000 Attack!", "notice 3 2000 0 3 left", "clear 3"}));
}

TEST_F(TriggerPresentationTest, HintsCarryTheirKindsTitle) {
  // Indexed by hint kind. The numbers are not in ascending order, so a title can't be computed
  // from its kind: kind 0 has text 264 and kind 1 has 258.
  const int titles[] = {264, 258, 263, 261, 260, 262, 259, 265};
  for (LONG kind = 0; kind < 8; ++kind) {
    shown.m_Calls.clear();
    ShowTriggerHint("Build a farm", kind);
    // GetUiText of the recording presentation answers "T" and the number, so kind 0 must give
    // "T264" after the picture. The hex escape before it ends at the T, which is no hex digit.
    const std::string expected = std::string("notice 1 15000 2000 \bFFFEFEFE\xEE\x80\x8ET") +
                                 std::to_string(titles[kind]) + "\n\bFFE6D084Build a farm";
    EXPECT_EQ(shown.m_Calls, Calls{expected}) << kind;
  }
}

TEST_F(TriggerPresentationTest, HintsDropTrailingBreaksAndShowNothingWhenEmpty) {
  // Blanks between trailing breaks go too: "Look\n \n" is shown as "Look".
  ShowTriggerHint("Look\n \n", 1);
  ShowTriggerHint(" \n\n ", 1);
  ShowTriggerHint("", 2);
  // Kinds run from 0 to 7, so 8 is the first without a title. Neither recorded line holds this
  // text.
  ShowTriggerHint("Past the titles", 8);
  EXPECT_EQ(shown.m_Calls, (Calls{"notice 1 15000 2000 \bFFFEFEFE\xEE\x80\x8ET258\n\bFFE6D084Look",
                                  "notice 1 15000 2000 "}));
}

TEST_F(TriggerPresentationTest, HudControlsByGroupAndIndex) {
  struct Case {
    LONG group;
    LONG index;
    const char* name;
    DWORD lifetime;
  };
  // Groups 0 and 1 flash for 3200 ms, groups 2 and 3 for 1200 ms. In group 3 the index does not
  // follow the number in the name: 0 is "Spec1", but 11 is "Spec12" and 13 is "Spec2".
  const Case cases[] = {
      {0, 0, "Menu", 3200},         {0, 7, "Quest", 3200},   {0, 5, "Restart", 3200},
      {1, 4, "PutSignal", 3200},    {1, 6, "CameraWheel", 3200}, {2, 3, "ATG", 1200},
      {2, 11, "Garrison", 1200},    {3, 13, "Spec2", 1200},  {3, 11, "Spec12", 1200},
      {3, 0, "Spec1", 1200},
  };
  for (const Case& c : cases) {
    shown.m_Calls.clear();
    FlashHudControl(c.group, c.index);
    EXPECT_EQ(shown.m_Calls, Calls{std::string("flash ") + c.name + " " + std::to_string(c.lifetime)})
        << c.group << " " << c.index;
  }
  shown.m_Calls.clear();
  // Groups just outside 0 to 3, on either side, must be ignored without a call.
  FlashHudControl(4, 0);
  FlashHudControl(-1, 0);
  EXPECT_TRUE(shown.m_Calls.empty());
}

TEST_F(TriggerPresentationTest, MinimapSignalKinds) {
  // Kinds 0 to 5 fold onto 0 or 1, with only 1 and 3 giving 1. Kinds 6 and 9 pass through
  // unchanged.
  const std::pair<LONG, LONG> cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 0}, {6, 6}, {9, 9}};
  for (const auto& [kind, shownKind] : cases) EXPECT_EQ(TriggerMinimapSignalKind(kind), shownKind) << kind;
}

TEST_F(TriggerPresentationTest, MinimapSignalsOnlyForTheLocalTeamAndNeverDuringAnAnimation) {
  // The local slot is a global that outlives the test, so it is put back once the signals are
  // sent.
  const BYTE previousLocal = g_ucLocalPlayerSlot;
  g_ucLocalPlayerSlot = 1;
  TriggerLocation place;
  place.mpPos.fp = {10.0f, 12.0f, 0.0f};
  TriggerSendMinimapSignal(1, 3, place);
  // Player 2 is not the local slot 1, so this sends nothing. The local, all and playing codes
  // below do reach the local player, with kind 7 kept and kind 4 turned into 0.
  TriggerSendMinimapSignal(2, 3, place);
  TriggerSendMinimapSignal(kTriggerPlayerLocal, 7, place);
  TriggerSendMinimapSignal(kTriggerPlayerAll, 0, place);
  TriggerSendMinimapSignal(kTriggerPlayerPlaying, 4, place);
  SetAnimation(true);
  TriggerSendMinimapSignal(1, 1, place);
  g_ucLocalPlayerSlot = previousLocal;
  EXPECT_EQ(shown.m_Calls, (Calls{"signal 1 10 12 0", "signal 7 10 12 0", "signal 0 10 12 0", "signal 0 10 12 0"}));
}

TEST_F(TriggerPresentationTest, SoundsRestrictedToAnimationsWaitForOne) {
  // A restricted sound outside an animation is dropped, not queued: 107 is recorded once, for the
  // call made after the animation starts. The volume change below is dropped in the same way.
  TriggerPlaySound(7, true);
  TriggerSetSoundVolume(7, 40, true);
  TriggerPlaySound(8, false);
  SetAnimation(true);
  TriggerPlaySound(7, true);
  EXPECT_EQ(shown.m_Calls, (Calls{"play 108 0", "play 107 0"}));
}

// A sound's number counts in the scenario's sound list: the sound side gets
// the entry's descriptor id, and a number that names no entry plays, stops
// and changes nothing.
TEST_F(TriggerPresentationTest, SoundNumbersNameEntriesOfTheScenariosSoundList) {
  // With 12 entries counted from 1, the numbers 0 and 13 lie just outside the list and 1 and 12
  // are its ends, which give the ids 101 and 112.
  for (const LONG number : {0L, -1L, 13L, 1L, 12L}) {
    TriggerPlaySound(number, false);
    TriggerStopSound(number, 0);
    TriggerSetSoundVolume(number, 50, false);
  }
  EXPECT_EQ(shown.m_Calls, (Calls{"play 101 0", "stop 101 0", "volume 101 0.5", "play 112 0", "stop 112 0",
                                  "volume 112 0.5"}));
}

TEST_F(TriggerPresentationTest, VolumesAreCappedAtOne) {
  // Percent becomes a factor held between 0 and 1: 50 gives 0.5, 101 already gives 1 and -20 gives
  // 0.
  const std::pair<LONG, float> cases[] = {{250, 1.0f}, {100, 1.0f}, {101, 1.0f}, {50, 0.5f}, {0, 0.0f}, {-20, 0.0f}};
  for (const auto& [percent, factor] : cases) EXPECT_FLOAT_EQ(TriggerVolumeFactor(percent), factor) << percent;
  TriggerSetSoundVolume(3, 250, false);
  // A channel number is not looked up in the sound list: channel 4 stays 4, while sound 3 becomes
  // 103.
  TriggerSetChannelVolume(4, 30, false);
  // Resetting has no call of its own in the presentation; it arrives as a volume of 1. Resuming
  // likewise arrives as a play from offset 0.
  TriggerResetSound(3);
  TriggerResetChannelVolume(4);
  TriggerStopSound(3, 500);
  TriggerResumeSound(3);
  EXPECT_EQ(shown.m_Calls, (Calls{"volume 103 1", "channel 4 0.3", "volume 103 1", "channel 4 1", "stop 103 500",
                                  "play 103 0"}));
}

TEST_F(TriggerPresentationTest, PortraitsByKind) {
  // Kind 4 refreshes the unit portrait and kind 1 opens the in-game one, both with seconds turned
  // into milliseconds. The third call differs from the second only in its last argument, and that
  // alone keeps it from making a call.
  ShowIngameUnitPortrait(4, 12, 3, false, true);
  ShowIngameUnitPortrait(1, 12, 2, true, true);
  ShowIngameUnitPortrait(1, 12, 2, true, false);
  AnimateIngameUnitPortrait(5, 2);
  EXPECT_EQ(shown.m_Calls, (Calls{"portrait 12 3000", "ingameportrait 1 12 2000 1", "animateportrait 2"}));
}

TEST_F(TriggerPresentationTest, SwitchesThatChangeNothingAndThePathFinderSwitch) {
  TriggerSetMaxSelectedUnits(3);
  TriggerSetConsoleValue("gfx_Anything", 2.0f);
  TriggerShowPicture();
  TriggerHidePicture();
  EXPECT_TRUE(shown.m_Calls.empty());
  // This switch goes to a global and not to the presentation, so the global is what is checked.
  // Switching it off last also leaves it at 0 for later tests.
  TriggerSetHighResolutionPathFinder(true);
  EXPECT_EQ(g_bHighResPathFinder, 1);
  TriggerSetHighResolutionPathFinder(false);
  EXPECT_EQ(g_bHighResPathFinder, 0);
}

TEST_F(TriggerPresentationTest, QuestCallsSurviveAThrowingQuestList) {
  // The recorder now throws an int from its quest calls. The operations have to stop it
  // themselves, and a handler for std::exception alone would not catch it.
  shown.m_bThrow = true;
  TriggerCreateQuest(std::string(5000, 'q'), "Title", "Text", 1);
  TriggerAddObjective("o", "q", "Text");
  TriggerModifyObjective("o", 2, "");
  TriggerModifyQuest("q", 2);
  // The status query throws as well, and the caller gets 0, the same answer as for a status that
  // does not match.
  EXPECT_EQ(TriggerQuestStatus("q", 0), 0);
  EXPECT_TRUE(shown.m_Calls.empty());
  shown.m_bThrow = false;
  shown.m_QuestStates["q"] = 2;
  EXPECT_EQ(TriggerQuestStatus("q", 2), 1);
  EXPECT_EQ(TriggerQuestStatus("q", 1), 0);
}

// ---- Locations -------------------------------------------------------------

class TriggerSoundPlaceTest : public TriggerWorldTest {
 protected:
  RecordingPresentation shown;
  // Nine entries cover the numbers used below: 5, 6 and 9 give the ids 105, 106 and 109.
  TriggerSoundList sounds{9};
};

TEST_F(TriggerSoundPlaceTest, ThreeDimensionalSoundsOnlyInsideThePlayableArea) {
  TriggerLocation gate;
  ParseStartLocation("Gate", gate);
  ASSERT_TRUE(gate.mpPos.IsInPlayableArea(0));
  // The sound side uses other axes at half the scale: world (21, 21) is recorded as (10.5, 0,
  // -10.5), with the world's y halved, negated and put in third place.
  const Vec3 world = gate.mpPos.GetWorldPos();
  ASSERT_FLOAT_EQ(world.x, 21.0f);
  ASSERT_FLOAT_EQ(world.y, 21.0f);
  EXPECT_TRUE(TriggerPlaySound3D(9, gate, false));
  EXPECT_TRUE(TriggerMoveSound(9, gate, false));
  TriggerLocation edge = gate;
  // The location holds its place both as a cell and as a float, so both are moved to keep them in
  // agreement. Column 2 lies outside the playable area.
  edge.mpPos.sp.x = 2;
  edge.mpPos.fp.x = 2.0f;
  EXPECT_FALSE(TriggerPlaySound3D(9, edge, false));
  EXPECT_FALSE(TriggerMoveSound(9, edge, false));
  TriggerLocation nowhere;
  EXPECT_FALSE(TriggerPlaySoundFromLocation(9, nowhere, false));
  EXPECT_EQ(shown.m_Calls, (Calls{"play3d 109 10.5 0 -10.5", "move 109 10.5 0 -10.5"}));
}

TEST_F(TriggerSoundPlaceTest, UnitsThatAreGoneGetNoSoundAndNoSignal) {
  SEntity* soldier = Place(TT_SOLDIER, 1, 21, 21);
  ASSERT_NE(soldier, nullptr);
  EntityId gone = soldier->Id;
  // Only the unique id changes and the slot number stays that of the living soldier. A lookup by
  // slot alone would find the soldier and wrongly play the sound.
  gone.uqId += 1000;
  const BYTE previousLocal = g_ucLocalPlayerSlot;
  g_ucLocalPlayerSlot = 1;
  TriggerPlaySoundFromUnit(5, soldier->Id, false);
  TriggerPlaySoundFromUnit(5, gone, false);
  TriggerAttachSound(6, soldier->Id, false);
  TriggerAttachSound(6, gone, false);
  TriggerSendMinimapSignalUnit(kTriggerPlayerLocal, 3, soldier->Id);
  TriggerSendMinimapSignalUnit(kTriggerPlayerLocal, 3, gone);
  TriggerSendMinimapSignalUnit(2, 3, soldier->Id);
  g_ucLocalPlayerSlot = previousLocal;
  const std::string slot = std::to_string(soldier->Id.wId);
  const std::string signal = "signal 1 " + RecordingPresentation::Num(soldier->mpPos.fp.x) + " " +
                             RecordingPresentation::Num(soldier->mpPos.fp.y) + " " +
                             std::to_string(soldier->mpPos.eidMap.wId);
  EXPECT_EQ(shown.m_Calls, (Calls{"playunit 105 " + slot, "attach 106 " + slot, signal}));
}

// ---- Console ----------------------------------------------------------------

TEST(TriggerConsoleLine, OnlyPrintingCommandsAreAllowed) {
  struct Case {
    const char* line;
    bool allowed;
  };
  // Case and leading blanks don't matter and arguments are allowed. The command has to match as a
  // whole word, so "CmdListX" fails, and a semicolon or line break refuses the line even when its
  // first command is allowed.
  const Case cases[] = {
      {"CmdList", true},       {"  varlist", true},         {"AliasList x", true},
      {"Exec autoexec.cfg", false}, {"SaveConfig x", false}, {"Bind F1 Exit", false},
      {"UnbindAll", false},    {"Exit", false},             {"app_SaveConfig", false},
      {"Set Cheat 1", false},  {"CmdList; Exec a", false},  {"CmdList\nExit", false},
      {"CmdListX", false},     {"", false},                 {"%n%s", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsTriggerConsoleLineAllowed(c.line), c.allowed) << c.line;
  EXPECT_FALSE(IsTriggerConsoleLineAllowed(nullptr));
}

class TriggerConsoleRun : public ConsoleTest {};

// Counts its runs through the context pointer given at registration, so the test can tell whether
// a command really ran.
DWORD CountConsoleRun(int, const char**, void* count) {
  ++*static_cast<int*>(count);
  return 0;
}

TEST_F(TriggerConsoleRun, AllowedLinesRunAsTypedAndRefusedOnesNotAtAll) {
  int exits = 0;
  // A counting "Exit" shows whether a refused line got through. It also gives CmdList a name to
  // print, which is looked for further down.
  ASSERT_EQ(console->RegisterCommand("Exit", &CountConsoleRun, &exits, 0, nullptr), 0u);
  output.lines.clear();
  g_strTriggerScenarioName = "Trial.scn";
  // A refused line is logged only the first time. Emptying the memory of earlier refusals makes
  // sure the first one here is logged.
  ForgetRefusedTriggerConsoleLines();
  // The log may already hold text from before, so only what is added after this point is searched.
  const std::size_t logStart = XxxMainLogText().size();
  EXPECT_EQ(ExecuteTriggerConsoleLine("Exit now"), CONSOLE_E_BADARG);
  EXPECT_EQ(ExecuteTriggerConsoleLine("Exit now"), CONSOLE_E_BADARG);
  g_strTriggerScenarioName.clear();
  const std::string log = XxxMainLogText().substr(logStart);
  const std::string entry = "Scenario Trial.scn: trigger console line refused: Exit now";
  ASSERT_NE(log.find(entry), std::string::npos) << log;
  // The second search starts one character past the first hit, so it finds only a repeated entry.
  EXPECT_EQ(log.find(entry, log.find(entry) + 1), std::string::npos) << log;
  // The line is refused as a whole: the allowed CmdList in front prints nothing either, as the
  // empty output shows.
  EXPECT_EQ(ExecuteTriggerConsoleLine("CmdList; Exit"), CONSOLE_E_BADARG);
  EXPECT_EQ(exits, 0);
  EXPECT_TRUE(output.lines.empty());
  // A line of nothing but blanks succeeds without running anything and is not treated as refused.
  EXPECT_EQ(ExecuteTriggerConsoleLine("   "), XXX_OK);
  EXPECT_FALSE(XxxFailed(ExecuteTriggerConsoleLine("CmdList")));
  std::string printed;
  for (const std::string& line : output.lines) printed += line;
  EXPECT_NE(printed.find("Exit"), std::string::npos);
  // A line with format marks is data: it reaches the console unchanged.
  output.lines.clear();
  EXPECT_FALSE(XxxFailed(ExecuteTriggerConsoleLine("AliasList %n%s%s")));
}

}  // namespace
