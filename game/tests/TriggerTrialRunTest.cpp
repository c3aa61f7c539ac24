// The trigger proving ground (Scenarios\TriggerTrial.scn with data/
// scenarios/TriggerTrial.script, 1,050 frames), each run in a child process
// of its own: the scenario's triggers fire on the game time, start a
// disabled trigger by name, wait in a delay trigger, draw random numbers in
// a condition, run a trigger ignoring its condition, restart, destroy a
// trigger and change the calling rate; they show texts with a player's
// name put in and give a quest whose objective a later trigger marks done.
// Two runs print the same output, which is pinned in game/tests/data/
// TriggerTrial.expected; a run saved while the delay trigger waits, the
// restarted trigger sleeps and the quest is open, continued in a fresh
// process, agrees with the uninterrupted one to the end, its notice and
// quest lines too. Placed units named by their numbers are acted on
// before and after a save, a group of units stored at one place is placed
// at another, a research is granted and a weapon switched off and on; a run
// saved between the storing and the placing agrees to the end. Its counting
// triggers fire when swordsmen enter a place, when a finished tower stands,
// on visibility and activity counts, and assign amounts that create and
// order units; a run saved while the swordsmen walk fires the arrival in the
// same think. Player 1 is a campaign computer player whose pending AI lists
// are collected at 24 s and handed to its tasks at 26 s; the trigger line
// carries their checksum, so a run saved between the two hands the same
// lists. Scenario and campaign variables, trigger teams, a relation and a
// player's gems are set at 2 s, a counter shows, and a trigger that waits
// for the quest to be done reads the numbers of a chat line of the script
// into two variables and gives a hint; the trigger line carries a checksum
// of the variables and teams, and a run saved between the two agrees.
// An in-game animation (the sample flight, its length read from its file)
// holds the trigger time while it plays, and a run saved meanwhile agrees;
// a barracks site of player 0 goes to player 1 while unfinished, and a run
// saved after that agrees. The peasant left without its site is ordered to
// build a long wall of three segments, paid three times the wall's cost; a
// run saved while it walks to the wall agrees to the end. A vision marker
// for every player at player 1's hall shows the hall to player 0 for its
// 3 s and not after; a run saved while the markers stand agrees.
//
// The pinned output is remade on purpose only, by one command:
//   VORNA_REPIN_TRIGGERTRIAL=1 build/test/game_tests --gtest_filter='TriggerTrialRun.*'
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "game/SimulationRunner.h"
#include "game/players/Player.h"
#include "game/tests/SimulationTestSupport.h"
#include "triggers/TriggerPlayers.h"

namespace trigger_trial_test {

constexpr const char* kTrialScenario = "TriggerTrial.scn";
std::string TrialScriptPath() { return VornaSourcePath("/data/scenarios/TriggerTrial.script"); }
std::string TrialPinnedPath() { return VornaSourcePath("/game/tests/data/TriggerTrial.expected"); }
constexpr LONG kTrialFrames = 1050;
constexpr const char* kTrialRepin = "VORNA_REPIN_TRIGGERTRIAL";

class TriggerTrialTest : public SimTestRunFixture {
 protected:
  TriggerTrialTest() : SimTestRunFixture("vorna-triggertrial-") {}

  SSimulationOptions Options(LONG frames = kTrialFrames) const {
    SSimulationOptions options = FolderOptions(kTrialScenario, frames);
    options.strScriptPath = TrialScriptPath();
    return options;
  }
  // The trigger lines of an output.
  static std::vector<std::string> TriggerLines(const std::string& out) {
    std::vector<std::string> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("triggers ", 0) == 0) found.push_back(line);
    return found;
  }
  // The notice and quest lines of an output.
  static std::vector<std::string> ShownLines(const std::string& out) {
    std::vector<std::string> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("notice ", 0) == 0 || line.rfind("quest ", 0) == 0) found.push_back(line);
    return found;
  }
  // The state lines of an output.
  static std::vector<std::string> StateLines(const std::string& out) {
    std::vector<std::string> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("state ", 0) == 0) found.push_back(line);
    return found;
  }
  // The view lines of an output (what only this machine showed).
  static std::vector<std::string> ViewLines(const std::string& out) {
    std::vector<std::string> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("view ", 0) == 0) found.push_back(line);
    return found;
  }
  // The gathering lines of an output (the checksum pairs).
  static std::vector<std::string> GatheringLines(const std::string& out) {
    std::vector<std::string> found;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line[0] >= '0' && line[0] <= '9') found.push_back(line);
    return found;
  }
  static std::vector<std::string> TransmissionLines(const std::string& out) {
    std::vector<std::string> found;
    for (const std::string& line : ViewLines(out))
      if (line.find(" transmission ") != std::string::npos) found.push_back(line);
    return found;
  }
  // The words of a trigger line: its running count, trigger time and rate.
  struct STriggerState {
    int running = -1;
    unsigned time = 0;
    int rate = -1;
  };
  // The AI checksum word of a trigger line.
  static std::string AiWord(const std::string& line) {
    const std::size_t at = line.find(" ai ");
    return at == std::string::npos ? std::string() : line.substr(at + 4);
  }
  // The 18 pairs of a gathering line.
  static std::vector<unsigned long long> PairsOf(const std::string& line) {
    std::vector<unsigned long long> pairs;
    std::istringstream words(line.substr(line.find(' ') + 1));
    for (std::string word; words >> word;) pairs.push_back(std::stoull(word, nullptr, 16));
    return pairs;
  }
  // A continued run's gathering lines against the uninterrupted run's from
  // the gathering after the save on: every pair grows by the same amount
  // from one gathering to the next (the random pair too: every draw agrees),
  // but the three order sums, whose entity ids a load renews, which only grow
  // in the same gatherings (docs/simulation.md).
  static void ExpectGatheringsGrowAlike(const std::string& whole, const std::string& loaded, std::size_t skip) {
    const std::vector<std::string> all = GatheringLines(whole);
    const std::vector<std::string> mine = GatheringLines(loaded);
    ASSERT_EQ(mine.size() + skip, all.size());
    for (std::size_t i = 1; i < mine.size(); ++i) {
      const std::vector<unsigned long long> a0 = PairsOf(all[skip + i - 1]), a1 = PairsOf(all[skip + i]);
      const std::vector<unsigned long long> b0 = PairsOf(mine[i - 1]), b1 = PairsOf(mine[i]);
      ASSERT_EQ(a1.size(), 18u) << all[skip + i];
      ASSERT_EQ(b1.size(), 18u) << mine[i];
      for (std::size_t pair = 0; pair < 18; ++pair) {
        const unsigned long long wholeGrowth = a1[pair] - a0[pair];
        const unsigned long long loadedGrowth = b1[pair] - b0[pair];
        if (pair == 4 || pair == 5 || pair == 6)
          EXPECT_EQ(wholeGrowth == 0, loadedGrowth == 0) << mine[i] << " pair " << pair;
        else
          EXPECT_EQ(wholeGrowth, loadedGrowth) << mine[i] << " pair " << pair;
      }
    }
  }
  // A run continued from the save at the frame against the uninterrupted
  // one: the state, trigger, notice and quest lines after the save alike,
  // and every gathering's growth.
  static void ExpectTheRestAgrees(const SRun& whole, const SRun& loaded, LONG saveFrame) {
    const std::size_t skip = static_cast<std::size_t>(saveFrame / 30);
    ASSERT_GE(whole.states.size(), skip);
    EXPECT_EQ(loaded.states, std::vector<std::string>(whole.states.begin() + static_cast<long>(skip), whole.states.end()));
    const std::vector<std::string> triggers = TriggerLines(whole.out);
    ASSERT_GE(triggers.size(), skip);
    EXPECT_EQ(TriggerLines(loaded.out), std::vector<std::string>(triggers.begin() + static_cast<long>(skip), triggers.end()));
    std::vector<std::string> later;
    for (const std::string& line : ShownLines(whole.out))
      if (std::atoi(line.c_str() + line.find(' ') + 1) > saveFrame) later.push_back(line);
    EXPECT_EQ(ShownLines(loaded.out), later);
    ExpectGatheringsGrowAlike(whole.out, loaded.out, skip);
  }
  static STriggerState StateOf(const std::string& line) {
    STriggerState state;
    int frame = 0;
    std::sscanf(line.c_str(), "triggers %d: running %d time %u rate %d", &frame, &state.running, &state.time,
                &state.rate);
    return state;
  }
};

using TriggerTrialRun = TriggerTrialTest;

TEST_F(TriggerTrialRun, TwoProcessesPrintThePinnedOutput) {
  const SRun first = Run(Options(), "first");
  const SRun second = Run(Options(), "second");
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.states.size(), static_cast<std::size_t>(kTrialFrames / 30));
  const std::vector<std::string> triggers = TriggerLines(first.out);
  ASSERT_EQ(triggers.size(), static_cast<std::size_t>(kTrialFrames / 30));
  // Before 2 s "Opening", "Closing", "Census" and "Beacon" wait at the
  // default rate;
  // "Opening" then starts "Roller" and "Flight" and leaves its delay
  // trigger (six running, seven while "Quicken" runs by name); once "Roller" draws 4 or
  // more, "Quicken" sets a rate of 10; the delay ends at 7 s (its trigger
  // leaves the running set); after 20 s "Closing" has destroyed "Roller" and
  // started the seven unit triggers, "Census" the four counting ones at
  // 21 s, which run at the default rate again until the last of them,
  // "Relief", acts at 28 s; "Frontier" leaves its melee end-game watch.
  EXPECT_EQ(StateOf(triggers[0]).running, 4) << triggers[0];
  EXPECT_EQ(StateOf(triggers[0]).rate, 30) << triggers[0];
  bool quickened = false;
  bool delayEnded = false;
  for (const std::string& line : triggers) {
    const STriggerState state = StateOf(line);
    if (state.time > 2100 && state.time < 6900) {
      EXPECT_GE(state.running, 6) << line;
      EXPECT_LE(state.running, 7) << line;
    }
    quickened = quickened || state.rate == 10;
    delayEnded = delayEnded || (state.time >= 7000 && state.time < 20000 && state.running == 4);
    if (state.time > 20100) {
      // From 28 s "Seizure" waits for the barracks site beside "Beacon";
      // once both acted, the melee end-game watch that "Frontier" installed
      // and the two sight watches "Beacon" starts one after the other are
      // left, and from 33 s the watch alone.
      EXPECT_GE(state.running, 1) << line;
      EXPECT_LE(state.running, state.time < 28000 ? 15 : state.time < 30000 ? 3 : state.time < 33000 ? 2 : 1) << line;
      // The roller's last draw in the think of "Closing" may still run
      // "Quicken" after it; "Muster" sets the rate of 30 again at 21 s.
      if (state.time > 21100) {
        EXPECT_EQ(state.rate, 30) << line;
      }
    }
  }
  EXPECT_TRUE(quickened);
  EXPECT_TRUE(delayEnded);
  // "Flight" plays the sample flight at 9 s: its 240 frames (8,000 ms, read
  // from the animation's file in the game data) and the second after them
  // hold the trigger time, which then takes up the game time again.
  std::size_t firstHeld = 0;
  while (firstHeld < triggers.size() && StateOf(triggers[firstHeld]).time < 9000) ++firstHeld;
  ASSERT_LT(firstHeld, triggers.size());
  const unsigned held = StateOf(triggers[firstHeld]).time;
  std::size_t heldLines = 0;
  while (firstHeld + heldLines < triggers.size() && StateOf(triggers[firstHeld + heldLines]).time == held) ++heldLines;
  // 9 s of held time in lines every 30 frames (1 s): the think after 9 s
  // and the nine after it.
  EXPECT_EQ(heldLines, 10u) << triggers[firstHeld];
  ASSERT_LT(firstHeld + heldLines, triggers.size());
  EXPECT_GT(StateOf(triggers[firstHeld + heldLines]).time, held + 9000u) << triggers[firstHeld + heldLines];
  // "Opening" greets player slot 1 by its name, shows its counter with the
  // value it set and opens the quest at the gathering after 2 s, and its transmission speaks for the swordsman
  // after the 5 s wait; "Closing" marks its objective done after 20 s,
  // which completes the quest; "Census" heard "Press on" in the message
  // box. The counting triggers: player 1's
  // swordsmen are counted over the three visibility values and on the
  // move at 23 s, player 0's watch tower at "Yard" is finished once
  // "Handover" gave it at 24 s, and two swordsmen reach "Road" at 27 s.
  // "Parley", once the quest is done, reads player 0's chat line of frame
  // 800 into two variables, shows them and gives a hint. "Beacon" gives
  // every player a marker of 3 s at player 1's hall at 29 s (frame 900):
  // player 0 sees the hall from the think after it and no longer once the
  // markers ended (frame 990) and the sight followed.
  EXPECT_EQ(ShownLines(first.out), (std::vector<std::string>{
                                        "notice 90 5: Welcome, Trial Keeper. Watch the field.",
                                        "notice 90 3: Ledger: 3",
                                        "quest 90 created WATCH 0",
                                        "quest 90 objective HOLD 0",
                                        "quest 90 state WATCH 1",
                                        "notice 240 5: Swordsman / Riders at the ford!",
                                        "notice 630 5: The field held, Trial Keeper.",
                                        "quest 630 changed HOLD 2",
                                        "quest 630 state WATCH 2",
                                        "notice 660 5: The keeper presses on.",
                                        "notice 660 5: Five swordsmen stand on the meadow.",
                                        "notice 720 5: The swordsmen are on the move.",
                                        "notice 750 5: The watch tower at the yard stands.",
                                        "notice 780 5: The swordsmen reached the road.",
                                        "notice 840 5: Terms heard: 12 and 5.",
                                        "notice 840 1: [quest]HINT / The keeper keeps the terms.",
                                        "notice 930 5: The keeper takes the barracks site.",
                                        "notice 930 5: The keeper's hall is in sight.",
                                        "notice 1020 5: The keeper's hall is out of sight again.",
                                    }));
  // The variables' word: "Opening" sets its counters at 2 s, the message
  // box's answer lands in "Choice" at frame 120, "Command" sets its six at
  // 26 s and the chat line of frame 800 gives "Parley" its two numbers in
  // the think after it; the word stands still in between.
  std::string word;
  std::vector<int> changes;
  for (const std::string& line : triggers) {
    const std::size_t at = line.find(" vars ");
    ASSERT_NE(at, std::string::npos) << line;
    if (line.substr(at + 6, 8) != word) changes.push_back(std::atoi(line.c_str() + 9));
    word = line.substr(at + 6, 8);
  }
  EXPECT_EQ(changes, (std::vector<int>{30, 90, 150, 810, 840}));
  // Each player has one placed unit from the start. "Muster" gives player
  // 1 seven units and a watch tower at 21 s, which "Handover" hands to
  // player 0 at 24 s; "Levy" gives player 0 two peasants for the 2.9
  // assigned at 23 s. "Relief" places the stored sentry again, hands player
  // 0's lookout to player 1 and makes an archer at the sentry at 28 s.
  const std::vector<std::string> states = StateLines(first.out);
  ASSERT_EQ(states.size(), static_cast<std::size_t>(kTrialFrames / 30));
  EXPECT_NE(states[20].find("player 1 units 1 buildings 1 "), std::string::npos) << states[20];
  // "Opening" sets player 0's gems at 2 s; the melee resources replace
  // them at 25 s. The muster fights the levy's peasants beside it: one has
  // fallen by 27 s.
  EXPECT_NE(states[2].find("player 0 units 1 buildings 1 gold 0.0 wood 0.0 stone 0.0 gem 20.0;"), std::string::npos)
      << states[2];
  EXPECT_NE(states[25].find("player 0 units 7 buildings 2 gold 250.0 wood 250.0 stone 0.0 gem 0.0;"),
            std::string::npos)
      << states[25];
  EXPECT_NE(states[26].find("player 0 units 6 buildings 2 gold 250.0 wood 250.0 stone 0.0 gem 0.0;"),
            std::string::npos)
      << states[26];
  EXPECT_NE(states[21].find("player 0 units 5 buildings 1 "), std::string::npos) << states[21];
  EXPECT_NE(states[21].find("player 1 units 8 buildings 2 "), std::string::npos) << states[21];
  EXPECT_NE(states[22].find("player 0 units 5 buildings 1 "), std::string::npos) << states[22];
  EXPECT_NE(states[23].find("player 0 units 7 buildings 1 "), std::string::npos) << states[23];
  EXPECT_NE(states[24].find("player 0 units 7 buildings 2 "), std::string::npos) << states[24];
  EXPECT_NE(states[24].find("player 1 units 8 buildings 1 "), std::string::npos) << states[24];
  EXPECT_NE(states[28].find("player 1 units 11 buildings 1 "), std::string::npos) << states[28];
  SimTestCheckPinned(first.out, TrialPinnedPath(), kTrialRepin, "trigger trial");
}

// Saved at frame 150, while "OPENING Delay: 5 sec" waits, the restarted
// "Roller" sleeps, the quest "WATCH" is open and the transmission's
// settings are collected but not performed, and continued in a fresh
// process: every state, trigger, notice and quest line of the rest agrees
// with the uninterrupted run (the objective that "Closing" changes is known
// only from the saved quest list), and so does the transmission.
TEST_F(TriggerTrialRun, SavedWhileTheDelayWaitsItAgreesToTheEnd) {
  constexpr LONG kSaveFrame = 150;
  const SSavedRuns runs = RunSavedAndContinued(Options(), kSaveFrame, "between.sav");
  ASSERT_FALSE(HasFailure());
  const SRun& uninterrupted = runs.whole;
  const SRun& run = runs.loaded;
  const std::size_t skip = static_cast<std::size_t>(kSaveFrame / 30);
  ASSERT_EQ(uninterrupted.states.size(), static_cast<std::size_t>(kTrialFrames / 30));
  EXPECT_EQ(run.states,
            std::vector<std::string>(uninterrupted.states.begin() + static_cast<long>(skip), uninterrupted.states.end()));
  const std::vector<std::string> whole = TriggerLines(uninterrupted.out);
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(kTrialFrames / 30));
  // The delay trigger waits beside "Roller", "Closing", "Census", "Beacon"
  // and "Flight" (and "Quicken" while it runs by name).
  EXPECT_GE(StateOf(whole[skip - 1]).running, 6) << whole[skip - 1];
  EXPECT_LE(StateOf(whole[skip - 1]).running, 7) << whole[skip - 1];
  // Every trigger line agrees, the trigger time too: the component's
  // remaining sleep is part of its saved section.
  EXPECT_EQ(TriggerLines(run.out), std::vector<std::string>(whole.begin() + static_cast<long>(skip), whole.end()));
  const std::vector<std::string> shown = ShownLines(uninterrupted.out);
  ASSERT_EQ(shown.size(), 19u);
  EXPECT_EQ(shown[4], "quest 90 state WATCH 1");
  EXPECT_EQ(ShownLines(run.out), std::vector<std::string>(shown.begin() + 5, shown.end()));
  // The transmission collected its vision, signal, highlight and extra
  // delay before the save and performs after it: the loaded run shows it
  // as the uninterrupted one does, the 5,400 ms of its sound's file (read
  // by a run without a sound device) and the 500 ms delay.
  const std::vector<std::string> transmission = {"view 240 transmission 1 5900 Riders at the ford!"};
  EXPECT_EQ(TransmissionLines(uninterrupted.out), transmission);
  EXPECT_EQ(TransmissionLines(run.out), transmission);
  // "Tally", started after the load, counts over the whole map: each
  // evaluation draws a point of it in both runs alike, and the one peasant
  // it sends towards "Road" is the same one.
  ExpectGatheringsGrowAlike(uninterrupted.out, run.out, skip);
}

// Saved at frame 780, after "Handover" made player 1's watch tower again for
// player 0 and before "Reshape" morphs player 0's archers (whom "Barrage"
// then sends to attack the ground at "Ford"), while the
// swordsmen march in formation and the peasants patrol; after "Sentinels"
// stored the group "POST", switched the sword off and acted on the named
// units, and before "Relief" places the group, switches the sword on and
// acts on them again: the continued run agrees with the uninterrupted one
// to the end (the made-again tower keeps its slot and id through the load's
// remap, the group travels in the trigger component's section, and the
// loaded lines find their units again by number).
TEST_F(TriggerTrialRun, SavedBetweenTheOwnerChangeAndTheMorphItAgreesToTheEnd) {
  constexpr LONG kSaveFrame = 780;
  const SSavedRuns runs = RunSavedAndContinued(Options(), kSaveFrame, "handover.sav");
  ASSERT_FALSE(HasFailure());
  const SRun& uninterrupted = runs.whole;
  const SRun& run = runs.loaded;
  const std::size_t skip = static_cast<std::size_t>(kSaveFrame / 30);
  ASSERT_EQ(uninterrupted.states.size(), static_cast<std::size_t>(kTrialFrames / 30));
  EXPECT_EQ(run.states,
            std::vector<std::string>(uninterrupted.states.begin() + static_cast<long>(skip), uninterrupted.states.end()));
  const std::vector<std::string> whole = TriggerLines(uninterrupted.out);
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(kTrialFrames / 30));
  // "Reshape", "Relief", "Command", "Parley", "Barrage", "Seizure" and
  // "Beacon" wait, and since 25 s the end-game watch and "Frontier"'s delay
  // trigger (the map stays narrowed until 27 s, after the save).
  EXPECT_EQ(StateOf(whole[skip - 1]).running, 9) << whole[skip - 1];
  EXPECT_NE(uninterrupted.states[28].find("player 1 units 11 "), std::string::npos) << uninterrupted.states[28];
  // The AI lists are pending at the save ("Campaign" at 24 s) and taken by
  // the tasks after it ("Command" at 26 s): the checksum moves at both.
  EXPECT_NE(AiWord(whole[skip - 3]), AiWord(whole[skip - 1])) << whole[skip - 1];
  EXPECT_NE(AiWord(whole[skip - 1]), AiWord(whole[skip + 1])) << whole[skip + 1];
  EXPECT_EQ(TriggerLines(run.out), std::vector<std::string>(whole.begin() + static_cast<long>(skip), whole.end()));
  // The chat line comes after the save: the loaded run's "Parley" reads the
  // same numbers, and the variables' word (in the trigger lines above)
  // agrees before and after it.
  const std::vector<std::string> shown = ShownLines(uninterrupted.out);
  std::vector<std::string> later;
  for (const std::string& line : shown)
    if (std::atoi(line.c_str() + line.find(' ') + 1) > kSaveFrame) later.push_back(line);
  ASSERT_FALSE(later.empty());
  EXPECT_EQ(later[0], "notice 840 5: Terms heard: 12 and 5.");
  EXPECT_EQ(ShownLines(run.out), later);
}

// Saved at frame 690, while player 1's swordsmen walk from "Camp" towards
// "Ford" over "Road" and the counting triggers wait, and continued in a fresh process:
// "Arrival" fires in the same think as in the uninterrupted run, and every
// later state, trigger and notice line agrees.
TEST_F(TriggerTrialRun, SavedWhileTheSwordsmenWalkTheArrivalFiresInTheSameThink) {
  constexpr LONG kSaveFrame = 690;
  const SSavedRuns runs = RunSavedAndContinued(Options(), kSaveFrame, "walking.sav");
  ASSERT_FALSE(HasFailure());
  const SRun& uninterrupted = runs.whole;
  const SRun& run = runs.loaded;
  const std::vector<std::string> shown = ShownLines(uninterrupted.out);
  std::vector<std::string> later;
  for (const std::string& line : shown)
    if (std::atoi(line.c_str() + line.find(' ') + 1) > kSaveFrame) later.push_back(line);
  const std::string arrival = "The swordsmen reached the road.";
  bool arrived = false;
  for (const std::string& line : later) arrived = arrived || line.find(arrival) != std::string::npos;
  ASSERT_TRUE(arrived) << "the swordsmen reach the ford after the save";
  EXPECT_EQ(ShownLines(run.out), later);
  const std::size_t skip = static_cast<std::size_t>(kSaveFrame / 30);
  EXPECT_EQ(run.states,
            std::vector<std::string>(uninterrupted.states.begin() + static_cast<long>(skip), uninterrupted.states.end()));
  const std::vector<std::string> whole = TriggerLines(uninterrupted.out);
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(kTrialFrames / 30));
  EXPECT_EQ(TriggerLines(run.out), std::vector<std::string>(whole.begin() + static_cast<long>(skip), whole.end()));
  // The peasant "Tally" sent at frame 660 walks on alike.
  ExpectGatheringsGrowAlike(uninterrupted.out, run.out, skip);
}

// Saved at frame 390, while the sample flight that "Flight" played at 9 s
// runs (its 240 frames, read from the animation's file in the game data,
// hold the trigger time for 8 s and the 1 s after them), and continued in a
// fresh process: the trigger time stands still to the same frame and goes
// on alike, and every state, trigger and notice line of the rest agrees.
TEST_F(TriggerTrialRun, SavedWhileTheFlightPlaysItAgreesToTheEnd) {
  constexpr LONG kSaveFrame = 390;
  const SSavedRuns runs = RunSavedAndContinued(Options(), kSaveFrame, "flight.sav");
  ASSERT_FALSE(HasFailure());
  const SRun& uninterrupted = runs.whole;
  const SRun& run = runs.loaded;
  const std::size_t skip = static_cast<std::size_t>(kSaveFrame / 30);
  const std::vector<std::string> whole = TriggerLines(uninterrupted.out);
  ASSERT_EQ(whole.size(), static_cast<std::size_t>(kTrialFrames / 30));
  // The time the flight holds, from the think it was asked for on.
  const unsigned held = StateOf(whole[skip - 1]).time;
  EXPECT_GE(held, 9000u);
  EXPECT_EQ(StateOf(whole[skip]).time, held) << whole[skip];
  ExpectTheRestAgrees(uninterrupted, run, kSaveFrame);
}

// The markers of an entities file: the records standing on the point of
// "Keep" (cell 48, 48: position 97, 97), by owner.
static std::vector<std::string> MarkerOwners(const std::string& entities) {
  std::vector<std::string> owners;
  std::istringstream lines(entities);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    if (SimTestEntityFloat(row, kSimTestXWord) == 97.0f && SimTestEntityFloat(row, kSimTestYWord) == 97.0f)
      owners.push_back(row[3]);
  }
  return owners;
}

// Saved at frame 960, after "Seizure" handed player 0's barracks site at
// "Field" to player 1 in place, while the site is still unfinished, and
// while the vision markers "Beacon" made at frame 900 stand (one for each
// player, at player 1's hall), and continued in a fresh process: the site
// stays player 1's unfinished barracks, the markers end in the same think
// (the hall leaves player 0's sight alike) and every later state and
// trigger line agrees.
TEST_F(TriggerTrialRun, SavedWhileTheSeizedSiteIsUnfinishedItAgreesToTheEnd) {
  constexpr LONG kSaveFrame = 960;
  SSimulationOptions standing = Options(kSaveFrame);
  standing.strEntitiesPath = (m_Folder / "standing.entities").string();
  ASSERT_EQ(Run(standing, "standing").status, kSimExitOk);
  EXPECT_EQ(MarkerOwners(SimTestReadText(standing.strEntitiesPath)), (std::vector<std::string>{"0", "1"}));
  SSimulationOptions options = Options();
  options.strEntitiesPath = (m_Folder / "end.entities").string();
  const SSavedRuns runs = RunSavedAndContinued(options, kSaveFrame, "site.sav");
  ASSERT_FALSE(HasFailure());
  // The loaded run wrote the end's entities last: no marker is left.
  EXPECT_EQ(MarkerOwners(SimTestReadText(options.strEntitiesPath)), std::vector<std::string>{});
  EXPECT_NE(runs.loaded.out.find("notice 1020 5: The keeper's hall is out of sight again."), std::string::npos);
  const SRun& uninterrupted = runs.whole;
  const SRun& run = runs.loaded;
  const std::size_t skip = static_cast<std::size_t>(kSaveFrame / 30);
  ASSERT_EQ(uninterrupted.states.size(), static_cast<std::size_t>(kTrialFrames / 30));
  // Player 0 paid the site (150 gold, 100 wood of the melee's 250 each) and
  // player 1 holds it from the seizure to the end.
  for (std::size_t i = skip - 2; i < uninterrupted.states.size(); ++i) {
    EXPECT_NE(uninterrupted.states[i].find("gold 100.0 wood 150.0 "), std::string::npos) << uninterrupted.states[i];
    EXPECT_NE(uninterrupted.states[i].find("player 1 units 11 buildings 2 "), std::string::npos)
        << uninterrupted.states[i];
  }
  ExpectTheRestAgrees(uninterrupted, run, kSaveFrame);
}

// At frame 960 the peasant whose barracks site was seized (slot 28, idle at
// "Field") is ordered to build a long wall of length 10 turned 90 degrees
// at 13,53: three segments of the wall's 10 stone each, so player 0's 40
// stone (set at 930) becomes 10 and the site is one more building. Saved at
// 990, while the peasant walks to the site, and continued in a fresh
// process: every later line agrees, and so does every entity at the end,
// the wall's site that the peasant began after the save included.
TEST_F(TriggerTrialRun, SavedWhileThePeasantWalksToTheWallItAgreesToTheEnd) {
  constexpr LONG kOrderFrame = 960;
  constexpr LONG kSaveFrame = 990;
  constexpr unsigned long kBuilderSlot = 28;
  const std::string wallEntities = (m_Folder / "atsave.entities").string();
  SSimulationOptions atSave = Options(kSaveFrame);
  atSave.strEntitiesPath = wallEntities;
  const SRun walking = Run(atSave, "atsave");
  ASSERT_EQ(walking.status, kSimExitOk) << walking.errors;
  const std::string inWalk = SimTestReadText(wallEntities);
  SSimulationOptions whole = Options();
  whole.strEntitiesPath = (m_Folder / "whole.entities").string();
  SSimulationOptions continued = whole;
  continued.strEntitiesPath = (m_Folder / "loaded.entities").string();
  whole.extraSaves.emplace_back(kSaveFrame, "wall.sav");
  continued.strScenario.clear();
  continued.strLoadPath = SimTestContinuedSave(m_Folder / "wall.sav").string();
  const SRun uninterrupted = Run(whole, "whole");
  ASSERT_EQ(uninterrupted.status, kSimExitOk) << uninterrupted.errors;
  const SRun run = Run(continued, "loaded");
  ASSERT_EQ(run.status, kSimExitOk) << run.errors;
  const std::vector<std::string>& states = uninterrupted.states;
  // Paid in the order's frame: 30 stone, the cost of one segment three
  // times; the site counts as a building from then on.
  EXPECT_EQ(SimTestStateValue(states, kOrderFrame, 0, "stone"), 40.0f);
  EXPECT_EQ(SimTestStateValue(states, kOrderFrame, 0, "buildings"), 2.0f);
  for (LONG frame = kSaveFrame; frame <= kTrialFrames; frame += 30) {
    EXPECT_EQ(SimTestStateValue(states, frame, 0, "stone"), 10.0f) << frame;
    EXPECT_EQ(SimTestStateValue(states, frame, 0, "buildings"), 3.0f) << frame;
    EXPECT_EQ(SimTestStateValue(states, frame, 0, "gold"), 100.0f) << frame;
  }
  // At the save the peasant is on its way (more than 3 units short of the
  // site's centre) and the site is untouched (1 hit point); at the end the
  // peasant builds on it.
  const std::string ended = SimTestReadText(m_Folder / "whole.entities");
  const std::vector<std::string> builderThen = SimTestEntityRow(inWalk, kBuilderSlot);
  const std::vector<std::string> builderAtEnd = SimTestEntityRow(ended, kBuilderSlot);
  ASSERT_FALSE(builderThen.empty());
  ASSERT_FALSE(builderAtEnd.empty());
  EXPECT_LT(SimTestEntityFloat(builderThen, kSimTestYWord), 50.0f);
  EXPECT_GT(SimTestEntityFloat(builderAtEnd, kSimTestYWord), SimTestEntityFloat(builderThen, kSimTestYWord));
  std::vector<std::string> siteThen;
  std::vector<std::string> siteAtEnd;
  std::istringstream rows(inWalk);
  for (std::string line; std::getline(rows, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    if (row.size() > kSimTestYWord && SimTestEntityFloat(row, kSimTestXWord) == 13.0f &&
        SimTestEntityFloat(row, kSimTestYWord) == 53.0f)
      siteThen = row;
  }
  ASSERT_FALSE(siteThen.empty()) << "no wall site at 13,53";
  EXPECT_EQ(SimTestEntityFloat(siteThen, kSimTestHpWord), 1.0f);
  siteAtEnd = SimTestEntityRow(ended, std::stoul(siteThen[0]));
  ASSERT_FALSE(siteAtEnd.empty());
  EXPECT_EQ(siteAtEnd[2], siteThen[2]) << "the site keeps its type";
  EXPECT_GT(SimTestEntityFloat(siteAtEnd, kSimTestHpWord), 1.0f);
  ExpectTheRestAgrees(uninterrupted, run, kSaveFrame);
  EXPECT_EQ(SimEntityStates(SimTestReadText(m_Folder / "loaded.entities")), SimEntityStates(ended));
}

// A process whose player table had set the triggers' player hooks before
// the run (the game program's start does, the test program's does not)
// prints what a process without them prints: the run's session takes the
// slots itself, slot 0 a human player, so the transmission of frame 240
// gives that player its vision marker in both.
TEST_F(TriggerTrialRun, ThePlayerTablesHooksDoNotReachTheRun) {
  const SRun plain = Run(Options(270), "plain");
  const STriggerPlayerHooks kept = g_TriggerPlayerHooks;
  InstallPlayerTriggerHooks();
  const bool installed = g_TriggerPlayerHooks.pfnSlotType != nullptr;
  const SRun hooked = Run(Options(270), "hooked");
  g_TriggerPlayerHooks = kept;
  ASSERT_TRUE(installed);
  ASSERT_EQ(plain.status, kSimExitOk) << plain.errors;
  ASSERT_EQ(hooked.status, kSimExitOk) << hooked.errors;
  EXPECT_EQ(hooked.out, plain.out);
}

// The trial played as slot 0 and as slot 1: what only one machine shows
// (the camera, the selection) follows the slot, everything else (every
// gathering, state, trigger and notice line, the message box and its
// answer, the transmission) is the same, so no action that changes only
// one machine's view reached the simulation.
TEST_F(TriggerTrialRun, PlayedAsEitherSlotOnlyTheLocalViewDiffers) {
  SSimulationOptions asFirst = Options();
  asFirst.iLocalSlot = 0;
  asFirst.bLocalSlotGiven = true;
  SSimulationOptions asSecond = asFirst;
  asSecond.iLocalSlot = 1;
  const SRun first = Run(asFirst, "slot0");
  const SRun second = Run(asSecond, "slot1");
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  ASSERT_EQ(GatheringLines(first.out).size(), static_cast<std::size_t>(kTrialFrames / 30));
  EXPECT_EQ(GatheringLines(first.out), GatheringLines(second.out));
  EXPECT_EQ(first.states, second.states);
  EXPECT_EQ(TriggerLines(first.out), TriggerLines(second.out));
  EXPECT_EQ(ShownLines(first.out), ShownLines(second.out));
  // Every machine: "CAMERALOCK 0", the move to a random point of the map
  // (the same point everywhere), the focus on player 1's sentry, the
  // message box, its answer and the transmission. Slot 0's machine also
  // moves its camera for "MOVECAMERA" for player 0 and selects player 0's
  // lookout; slot 1's moves (breakable, so unlocked first) and zooms for
  // player 1 and sends the lookout to the peers as player 0's selection.
  const std::string box = "view 90 messagebox Hold the field or press on? | Hold | Press on";
  const std::string answer = "view 150 answer 2";
  const std::string transmission = "view 240 transmission 1 5900 Riders at the ford!";
  EXPECT_EQ(ViewLines(first.out),
            (std::vector<std::string>{"view 90 camera move 12 12 0", "view 90 camera lock 0",
                                      "view 90 camera move 32 35 0", "view 90 select 1", "view 90 camera focus", box,
                                      answer, transmission}));
  EXPECT_EQ(ViewLines(second.out),
            (std::vector<std::string>{"view 90 camera lock 0", "view 90 camera move 81 41 1500",
                                      "view 90 camera zoom 30.00 200", "view 90 camera lock 0",
                                      "view 90 camera move 32 35 0", "view 90 select 1 for 0",
                                      "view 90 camera focus", box, answer, transmission}));
}

}  // namespace trigger_trial_test
