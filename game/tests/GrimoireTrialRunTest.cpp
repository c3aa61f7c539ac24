// The grimoire proving ground (Scenarios\GrimoireTrial.scn with data/
// scenarios/GrimoireTrial.script, 900 frames), each run in a child process
// of its own: five casters of player 0 (a Trial Hexer, Reaper, Shaper,
// Keeper and Tinker) cast, one after the other and each when ordered, the
// spells of the tables that the other trials do not cast, and a Blade
// Spire, a super weapon the scenario's trigger researches, uses its blade
// surge. The script reports every entity of the trial once a second, so
// the pinned output shows what each spell did. Two runs print the same
// output, pinned with the entities file in
// game/tests/data/GrimoireTrial.expected; runs saved between the casts,
// continued in a fresh process, agree with the uninterrupted one to the
// end.
//
// The pinned output is remade on purpose only, by one command:
//   VORNA_REPIN_GRIMOIRETRIAL=1 build/test/game_tests --gtest_filter='GrimoireTrialRun.*'
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "game/SimulationRunner.h"
#include "game/tests/SimulationTestSupport.h"

namespace grimoire_trial_test {

constexpr const char* kGrimoireScenario = "GrimoireTrial.scn";
std::string GrimoireScriptPath() { return VornaSourcePath("/data/scenarios/GrimoireTrial.script"); }
std::string GrimoirePinnedPath() { return VornaSourcePath("/game/tests/data/GrimoireTrial.expected"); }
constexpr LONG kGrimoireFrames = 900;
constexpr const char* kGrimoireRepin = "VORNA_REPIN_GRIMOIRETRIAL";

// What the report line of a slot at a frame says after its colon (empty
// when the output has no such line).
std::string UnitReport(const std::vector<std::string>& lines, LONG frame, unsigned long slot) {
  const std::string head = "unit " + std::to_string(frame) + " " + std::to_string(slot) + ":";
  for (const std::string& line : lines)
    if (line.rfind(head, 0) == 0) return line.substr(head.size());
  return {};
}

// A spell's visible effect: at the frame's report the slot's line holds
// the text.
struct SSeen {
  LONG frame;
  unsigned long slot;
  const char* text;
  const char* spell;
};

// The effects of the casts (each cast is ordered 15 to 30 frames before the
// report that shows it; docs/simulation.md, "The grimoire trial").
constexpr SSeen kSeen[] = {
    {90, 10, "mana 60.0", "Draining Bolt (#10005, #10004) burns the priest's mana"},
    {120, 6, "hp 76.0", "Marked Bolt: #30001 heals (the acolyte is whole), #30002 takes 4"},
    {300, 39, "hp 78.0", "Tempest Hex's gas form (#10111) runs its 2 hit points on the caster's friend"},
    {300, 7, "hp 56.0", "and spares the enemy aimed at (the tempest, #10093, acts only for target tests)"},
    {180, 7, "hp 60.0", "Share Strike (#10234) takes a quarter of the acolyte's hit points"},
    {210, 8, "hp 76.0", "Ring Blast (#10013, #10056, #10089) hits the acolyte aimed at"},
    {210, 10, "hp 74.0", "and the priest beside it"},
    {270, 9, "hp 73.0", "Circle Hex (#10099, #10108, #10113) hits a second ring"},
    {360, 6, "hp 64.0", "Depth Hex (#10233) deals its first choice"},
    {390, 8, "hp 70.0", "Seeking Hex (#10239) deals its second element"},
    {480, 5, "none", "Martyr (#10238) ends its caster, the hexer"},
    {90, 12, "none", "Slay (#10237) kills the acolyte"},
    {120, 16, "type 12 owner 1 hp 120.0", "Ogre Smash (#10030) throws the enemy swordsman in front of the reaper, the one type it never kills"},
    {210, 11, "hp 71.6", "Call to Arms (#10236) orders the reaper's own swordsman to strike it"},
    {210, 38, "fight 1", "which fights until it is told to stop"},
    {300, 12, "hp 40.0", "Raise (#10200) brings it back with half its hit points"},
    {270, 17, "none", "Demolish (#10216) pulls the Lore House down"},
    {480, 13, "none", "Doom (#10038) kills the acolyte"},
    {90, 19, "type 1025", "Unmake (#10034) morphs the acolyte into a goblin"},
    {120, 45, "type 1026 owner 1", "Conjure (#10045) makes an acolyte of the target's player"},
    {210, 22, "none", "Curse Tree (#10213) takes the oak"},
    {210, 46, "type 1026 owner 0", "and makes an acolyte of the caster's player in its place"},
    {180, 23, "items 1", "Stone Skin (#10211) gives the stone form"},
    {300, 18, "type 1026", "Mimicry (#10214) gives the shaper an acolyte's shape"},
    {360, 18, "type 1082", "which ends after 4 s"},
    {390, 18, "at 92.5 74.5", "Blink (#10046) takes the shaper to the acolyte aimed at"},
    {450, 18, "none", "Infest (#10208) puts the shaper into the acolyte"},
    {450, 23, "hp 60.0", "which carries the infestation's two items"},
    {90, 25, "items 1", "Aegis (#10098 with twelve toggles) settles its item"},
    {270, 25, "items 0", "which ends after 6 s"},
    {180, 27, "hp 90.0", "Relic (#10116) gives the item whose toggles give another (10 hit points)"},
    {300, 24, "items 2", "Renew Seal (#10109) settles a second seal on the keeper itself"},
    {390, 24, "items 0", "Break Seal (#10115, on the caster, removing) takes the seals off before they end"},
    {450, 47, "type 1007 owner 0", "Holder (#10110) makes a Fire Arrow at the acolyte aimed at"},
    {480, 29, "items 1", "Doom Mark (#10308) settles its item"},
    {570, 29, "none", "whose end kills its carrier"},
    {180, 30, "hp 60.0", "Bless: its scavenging (#10203) heals the tinker by 10, in the estimate and the cast"},
    {360, 35, "none", "Trapdoor (#10329) sinks the wyvern to its death"},
    {390, 32, "hp 615.0 mana 0.0 at 68.5 112.5 activation 0 trap 0 items 1",
     "Brutal Tempest (#10230) takes a blade of the spire and gives it the Deep Sigil"},
    {450, 32, "hp 625.0 mana 0.0 at 68.5 112.5 activation 0 trap 0 items 3",
     "Launch (#10232) fires the spire's super weapon, whose firing item it gets, in the estimate and the cast"},
    {480, 30, "items 1", "Beacon (#10235): without a beacon the tinker takes the beacon item"},
    {570, 30, "hp 80.0 mana 170.0", "Vigor (#10335, #10336) adds 20 hit points and 20 mana"},
    {360, 36, "type 1001", "Return Form (#10317) turns the acolyte into a peasant when its item ends"},
    {660, 36, "none", "Touch of Doom (#10223) kills the peasant at its first touch"},
    {570, 48, "type 213420019", "Mine Trap (#10032, #10033) lays a mine at the acolyte"},
    {690, 37, "hp 39.5", "Quake (#10061) shakes the acolyte down to half its hit points"},
    {780, 37, "none", "and ends it at its 150th run"},
    {750, 28, "none", "Eradicate (#10039) kills the acolyte"},
    {720, 32, "items 5", "the spire's Blade Surge (#10220) adds blades"},
};

class GrimoireTrialRun : public SimTestRunFixture {
 protected:
  GrimoireTrialRun() : SimTestRunFixture("vorna-grimoiretrial-") {}

  SSimulationOptions Options(const std::string& entities) const {
    SSimulationOptions options = FolderOptions(kGrimoireScenario, kGrimoireFrames);
    options.strScriptPath = GrimoireScriptPath();
    options.strEntitiesPath = (m_Folder / entities).string();
    return options;
  }
  // Every effect the run's reports from the frame on must show.
  static void ExpectTheEffects(const std::vector<std::string>& lines, LONG from) {
    for (const SSeen& seen : kSeen) {
      if (seen.frame <= from) continue;
      SCOPED_TRACE(seen.spell);
      EXPECT_NE(UnitReport(lines, seen.frame, seen.slot).find(seen.text), std::string::npos)
          << "frame " << seen.frame << " slot " << seen.slot << ": " << UnitReport(lines, seen.frame, seen.slot);
    }
  }

  // Saved at the frame and continued in a fresh process: every state and
  // report line after the save agrees with the uninterrupted run.
  void ExpectContinuedAgrees(LONG frame) {
    const SSavedRuns runs = RunTrialContinued(Options("end.entities"), frame, kGrimoireFrames);
    ASSERT_FALSE(HasFailure());
    std::vector<std::string> wholeReports;
    for (const std::string& line : runs.whole.lines)
      if (line.rfind("unit ", 0) == 0 && std::stol(line.substr(5)) > frame) wholeReports.push_back(line);
    std::vector<std::string> loadedReports;
    for (const std::string& line : runs.loaded.lines)
      if (line.rfind("unit ", 0) == 0) loadedReports.push_back(line);
    EXPECT_EQ(loadedReports, wholeReports);
    ExpectTheEffects(runs.loaded.lines, frame);
  }
};

TEST_F(GrimoireTrialRun, TwoProcessesPrintThePinnedOutput) {
  std::string entities;
  const SRun first = RunTrialTwice([&](const std::string& name) { return Options(name); }, entities);
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(first.states.size(), static_cast<std::size_t>(kGrimoireFrames / 30));
  ExpectTheEffects(first.lines, 0);
  // Demolish gives player 0 half the Lore House's cost back.
  EXPECT_EQ(SimTestStateValue(first.states, 240, 0, "gold"), 350.0f);
  EXPECT_EQ(SimTestStateValue(first.states, 270, 0, "gold"), 425.0f);
  EXPECT_EQ(SimTestStateValue(first.states, 270, 0, "wood"), 450.0f);
  // The vortex (#10011, every run: the estimate and the cast) pays the
  // owner of the Mana Well beside the acolyte 2 gems a run.
  EXPECT_EQ(SimTestStateValue(first.states, 60, 0, "gem"), 0.0f);
  EXPECT_EQ(SimTestStateValue(first.states, 90, 0, "gem"), 4.0f);
  SimTestCheckPinned(first.out + "entities\n" + entities, GrimoirePinnedPath(), kGrimoireRepin, "grimoire trial");
}

// Saved while the shaper has the acolyte's shape and the keeper's relic
// holds: the loaded shape ends, and the shaper blinks and infests, in the
// frames of the uninterrupted run.
TEST_F(GrimoireTrialRun, SavedWhileTheShaperIsMimickingItAgreesToTheEnd) { ExpectContinuedAgrees(290); }

// Saved while the doom mark waits on its carrier and the fire arrow of the
// holder stands: the loaded mark ends its carrier as in the uninterrupted
// run.
TEST_F(GrimoireTrialRun, SavedWhileTheDoomMarkWaitsItAgreesToTheEnd) { ExpectContinuedAgrees(520); }

// Saved while the quake shakes its carrier: the loaded quake keeps its run
// count and ends the acolyte on the frame of the uninterrupted run.
TEST_F(GrimoireTrialRun, SavedWhileTheQuakeShakesItAgreesToTheEnd) { ExpectContinuedAgrees(660); }

// Saved after the quake has ended its carrier, the spire's blades added.
TEST_F(GrimoireTrialRun, SavedAfterTheQuakeItAgreesToTheEnd) { ExpectContinuedAgrees(790); }

}  // namespace grimoire_trial_test
