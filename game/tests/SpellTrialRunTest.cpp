// The spell proving ground (Scenarios\SpellTrial.scn with data/scenarios/
// SpellTrial.script, 1,200 frames), each run in a child process of its own:
// a Battle Mage (100 mana) casts its Fire Bolt (30 mana, 12 hit points) at
// the enemy's town hall until its mana is spent and binds a swordsman for
// 6 s (hit points raised, slowed, stunned); a Fire Sage casts Sunfire,
// which needs a standing barracks of its player, only once the barracks
// its peasants build is finished, then Fire Rain on the hall and the
// swordsmen beside it; a Trial Magus casts a gift of gold to its player, a
// tribute of wood to the hall's player, a call of arrows and an ogre blast;
// a Trial Warlock casts a corrosion up to its stack limit, a dispel, a
// charm that it steals back and a grasp; two Trial Shamans shift an acolyte
// into a swordsman, burrow to another, raise a fallen one and hide in a
// goblin shape of a fourth; a Trial Priest's spells include a dimension
// gate between its place and an acolyte's; a third Trial Priest lays a
// guardian rune on an acolyte that walks up to an enemy swordsman, and
// three guardian archers stand where it was, then makes another acolyte a
// boulder that rolls through four; three Trial Adepts cast a concord
// together and two Trial Gatekeepers open a pair of cooperative gates; a
// Cinder Adept calls two guards of 12 s, and a gatekeeper's Gate Shock,
// allowed while its player has not researched Drill Training, hits them
// with its inner zone; a Trial Adept later prays for that gatekeeper, and
// the warlock ends with Ember Rain at the hall, each cast dropping an
// Ember beside it; player 0's Lore House researches Field Lore, which raises
// its peasants' hit points, and then makes a peasant that starts with the
// change. Two runs print the same output,
// which is pinned with the entities file (the mana and hit-point bit
// patterns) in game/tests/data/SpellTrial.expected; runs saved between two
// casts, while the binding holds, between two gifts, while a swordsman is grasped, while a shaman
// is burrowed and an acolyte shifted, while the rune waits, while the
// boulder rolls, while the concord lasts, while the called guards stand,
// between the
// barracks' completion and the first Fire Rain, and between the research's
// end and the peasant made after it, continued in a fresh
// process, agree with the uninterrupted one to the end.
//
// The pinned output is remade on purpose only, by one command:
//   VORNA_REPIN_SPELLTRIAL=1 build/test/game_tests --gtest_filter='SpellTrialRun.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "files/Console.h"
#include "game/SimulationRunner.h"
#include "game/players/Player.h"
#include "game/tests/SimulationTestSupport.h"

namespace spell_trial_test {

namespace fs = std::filesystem;

constexpr const char* kTrialScenario = "SpellTrial.scn";
std::string TrialScriptPath() { return VornaSourcePath("/data/scenarios/SpellTrial.script"); }
std::string TrialPinnedPath() { return VornaSourcePath("/game/tests/data/SpellTrial.expected"); }
constexpr LONG kTrialFrames = 1200;
constexpr const char* kTrialRepin = "VORNA_REPIN_SPELLTRIAL";
// The slots of the mage and of the enemy's hall.
constexpr unsigned long kMageSlot = 4;
constexpr unsigned long kHallSlot = 5;
// The Fire Sage, the swordsmen beside the hall and the one apart, and the
// barracks the peasants build.
constexpr unsigned long kSageSlot = 9;
constexpr unsigned long kFirstGroupSlot = 10;
constexpr unsigned long kLastGroupSlot = 13;
constexpr unsigned long kApartSlot = 14;
// The swordsman the mage's Binding Hex holds.
constexpr unsigned long kBoundSlot = 12;
constexpr unsigned long kBarracksSlot = 46;
// The Trial Magus and the Trial Warlock.
constexpr unsigned long kMagusSlot = 15;
constexpr unsigned long kWarlockSlot = 16;
// The shamans' corner: the shaman that burrows and raises, the acolyte it
// shifts, the acolyte it burrows to, the one that falls, the shaman that
// hides in a goblin shape of the acolyte after it, and the slot the hiding
// shaman comes back in (after the barracks and the two raised units).
constexpr unsigned long kBurrowerSlot = 17;
constexpr unsigned long kShiftedSlot = 18;
constexpr unsigned long kDugToSlot = 19;
constexpr unsigned long kFallenSlot = 20;
constexpr unsigned long kHiderSlot = 21;
constexpr unsigned long kGoblinSlot = 22;
// The priests' corner: the priest that casts, the priest whose mana it
// burns, the acolyte it sacrifices, the one that falls by itself and the
// one that steps onto the corpses; after the barracks, the unit of each
// raise, and after the shaman that comes back, the meteors of the shower
// (then the Fire Arrows of the magus's spell holder).
constexpr unsigned long kPriestSlot = 23;
constexpr unsigned long kBurntSlot = 24;
constexpr unsigned long kSacrificedSlot = 25;
constexpr unsigned long kSelfKilledSlot = 26;
constexpr unsigned long kStepperSlot = 27;
constexpr unsigned long kFirstRaisedSlot = kBarracksSlot + 1;
constexpr unsigned long kSecondRaisedSlot = kBarracksSlot + 2;
constexpr unsigned long kGateSlot = kBarracksSlot + 3;
constexpr unsigned long kGateExitSlot = kBarracksSlot + 4;
// The two guards the Cinder Adept calls, then the shaman that comes back.
constexpr unsigned long kFirstGuardSlot = kBarracksSlot + 5;
constexpr unsigned long kLastGuardSlot = kBarracksSlot + 6;
constexpr unsigned long kComeBackSlot = kBarracksSlot + 7;
constexpr unsigned long kMeteorCount = 6;
// The south-east corner: the priest that lays the guardian rune and makes
// the boulder, the acolyte that carries the rune, the boulder and the four
// acolytes in its way.
constexpr unsigned long kRunePriestSlot = 28;
constexpr unsigned long kRuneSlot = 29;
constexpr unsigned long kBoulderSlot = 30;
constexpr unsigned long kFirstInTheWaySlot = 31;
constexpr unsigned long kLastInTheWaySlot = 34;
// The west: the three adepts that cast the concord together, the first
// their leader.
constexpr unsigned long kFirstAdeptSlot = 35;
constexpr unsigned long kLastAdeptSlot = 37;
// And the two gatekeepers that open the cooperative gates.
constexpr unsigned long kFirstGatekeeperSlot = 38;
constexpr unsigned long kLastGatekeeperSlot = 39;
// The Cinder Adept that calls two guards beside the second gatekeeper; the
// guards stand from frame 458 and their 12 s of timed life end at 822.
constexpr unsigned long kCallerSlot = 40;
constexpr LONG kGuardsCalledFrame = 458;
constexpr LONG kGuardsGoneFrame = 822;
// Player 0's Lore House researches Field Lore from frame 20 (it ends in
// frame 170) and makes the peasant queued behind it in frame 621; the three
// peasants that build the barracks.
constexpr unsigned long kLoreHouseSlot = 41;
constexpr unsigned long kFirstPeasantSlot = 6;
constexpr unsigned long kLastPeasantSlot = 8;
constexpr unsigned long kMadePeasantSlot = 60;
constexpr LONG kLoreDoneFrame = 170;
constexpr LONG kPeasantMadeFrame = 621;
// The first Trial Adept's Prayer at the gatekeeper @39: its item's first
// run in frame 1,038, its second in frame 1,129.
constexpr LONG kPrayerFrame = 1038;
constexpr LONG kPrayerBackFrame = 1129;
// The Trial Warlock's two Ember Rains at the hall.
constexpr LONG kFirstEmberFrame = 1118;
// The hall's hit points at the end: three Fire Bolts of 12, two Fire Rains
// of 9 and two Ember Rains of 6 (1,500 - 36 - 18 - 12).
constexpr float kHallEndHp = 1434.0f;
// Type indices of the sample table: the peasant and the Ember.
constexpr const char* kPeasantType = "3";
constexpr const char* kEmberType = "57";
// Type indices of the sample table: the swordsman, the goblin, the acolyte
// and the shaman.
constexpr const char* kSwordsmanType = "4";
constexpr const char* kGoblinType = "31";
constexpr const char* kAcolyteType = "32";
constexpr const char* kShamanType = "33";
// The watch tower, the dimension gate's type.
constexpr const char* kWatchTowerType = "15";
// The wyvern, the wing shape's form.
constexpr const char* kWyvernType = "14";
// The cooperative gate.
constexpr const char* kCooperativeGateType = "47";
// The archer, the guardian rune's stone, and the Fire Arrow, the type of
// the meteors and of the spell holder's arrows.
constexpr const char* kArcherType = "13";
constexpr const char* kFireArrowType = "10";

// Every entities file line after the shaman that came back (the meteors,
// the guardian stones and the arrows, in the order they were made) of the
// type.
std::vector<std::vector<std::string>> TrialLaterOfType(const std::string& entities, const std::string& type) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(entities);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string word; words >> word;) row.push_back(word);
    if (row.size() > 2 && std::stoul(row[0]) > kComeBackSlot && row[2] == type) rows.push_back(row);
  }
  return rows;
}

constexpr std::size_t kXWord = 4;
constexpr std::size_t kYWord = 5;
constexpr std::size_t kZWord = 6;
constexpr std::size_t kHpWord = 7;
constexpr std::size_t kManaWord = 8;


// The Trial Magus's casts at the hall. Gift of Gold gives player 0 100 gold
// at each cast carried out (every 3 s from its first at about frame 100:
// six by frame 600, when the Tribute order ends the gifts) and nothing in
// evaluating runs. Tribute gives the target's player 50 wood in every run,
// evaluating ones included: the magus's target scan evaluates its weapons
// on the hall and on the swordsmen it sees before any order (500 wood by
// frame 60, 750 by frame 120), and from frame 600 to the Arrow Call order
// at frame 900 each cast and scan adds 50 (1,000). The Ogre Blast ordered
// at frame 1,140 at @10 finds it slain by the guardian archers: the
// magus's scans evaluate its weapons again, and the wood grows to 1,300 by
// frame 1,200.
// Arrow Call, a spell holder, makes one Fire Arrow of player 0 at the
// hall's centre at each cast (three until the blast is ordered). None
// touches the hall's hit points.
void ExpectTheMagusGifts(const std::vector<std::string>& states, const std::string& entities) {
  struct SAt {
    LONG frame;
    float gold;  // player 0's
    float wood;  // player 1's
  };
  const SAt steps[] = {
      {60, 0.0f, 500.0f},    {120, 100.0f, 750.0f}, {300, 300.0f, 750.0f},
      {600, 600.0f, 750.0f}, {660, 600.0f, 850.0f}, {900, 600.0f, 1000.0f}, {1140, 600.0f, 1000.0f},
      {1200, 600.0f, 1300.0f},
  };
  for (const SAt& at : steps) {
    SCOPED_TRACE(at.frame);
    EXPECT_EQ(SimTestStateValue(states, at.frame, 0, "gold"), at.gold);
    EXPECT_EQ(SimTestStateValue(states, at.frame, 1, "wood"), at.wood);
    // No one else gets anything.
    EXPECT_EQ(SimTestStateValue(states, at.frame, 0, "wood"), 0.0f);
    EXPECT_EQ(SimTestStateValue(states, at.frame, 1, "gold"), 0.0f);
  }
  // Gold and wood grow only: never a step back between two state lines.
  float gold = 0.0f;
  float wood = 0.0f;
  for (LONG frame = 30; frame <= kTrialFrames; frame += 30) {
    const float nextGold = SimTestStateValue(states, frame, 0, "gold");
    const float nextWood = SimTestStateValue(states, frame, 1, "wood");
    EXPECT_GE(nextGold, gold) << frame;
    EXPECT_GE(nextWood, wood) << frame;
    gold = nextGold;
    wood = nextWood;
  }
  const std::vector<std::string> magus = SimTestEntityRow(entities, kMagusSlot);
  ASSERT_GT(magus.size(), kManaWord) << entities;
  EXPECT_EQ(SimTestEntityFloat(magus, kHpWord), 80.0f);
  EXPECT_EQ(SimTestEntityFloat(magus, kManaWord), 100.0f);
  EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(entities, kHallSlot), kHpWord), kHallEndHp);
  // The arrows: the Fire Arrows made after the shaman that came back from
  // its goblin shape and after the six meteors, each of player 0, all at
  // one place, the hall's centre.
  const std::vector<std::vector<std::string>> later = TrialLaterOfType(entities, kFireArrowType);
  ASSERT_EQ(later.size(), kMeteorCount + 3) << entities;
  const std::vector<std::vector<std::string>> arrows(later.begin() + kMeteorCount, later.end());
  for (const std::vector<std::string>& arrow : arrows) {
    ASSERT_GT(arrow.size(), kYWord);
    EXPECT_EQ(arrow[3], "0");
    EXPECT_EQ(SimTestEntityFloat(arrow, kXWord), 73.0f);
    EXPECT_EQ(SimTestEntityFloat(arrow, kYWord), 65.0f);
  }
}

// How far apart two entities' lines put them (a large value when either
// is missing).
float TrialApart(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() <= kYWord || b.size() <= kYWord) return 1.0e9f;
  const float dx = SimTestEntityFloat(a, kXWord) - SimTestEntityFloat(b, kXWord);
  const float dy = SimTestEntityFloat(a, kYWord) - SimTestEntityFloat(b, kYWord);
  return std::sqrt(dx * dx + dy * dy);
}

// The shamans' corner at the end: the shifted acolyte has its own form
// again, the burrower came up beside the acolyte it dug to, the fallen
// acolyte stands with half its 80 hit points, and the hiding shaman is
// back beside the acolyte whose goblin shape it took (a new unit, whole,
// with its mana carried through the goblin), which is an acolyte again.
void ExpectTheShamansCornerAtTheEnd(const std::string& entities) {
  const std::vector<std::string> shifted = SimTestEntityRow(entities, kShiftedSlot);
  ASSERT_GT(shifted.size(), kManaWord) << entities;
  EXPECT_EQ(shifted[2], kAcolyteType);
  EXPECT_EQ(SimTestEntityFloat(shifted, kHpWord), 80.0f);
  const std::vector<std::string> burrower = SimTestEntityRow(entities, kBurrowerSlot);
  ASSERT_GT(burrower.size(), kManaWord) << entities;
  EXPECT_LT(TrialApart(burrower, SimTestEntityRow(entities, kDugToSlot)), 3.0f) << entities;
  EXPECT_GT(SimTestEntityFloat(burrower, kYWord), 110.0f) << "it left its place at cell (10, 50)";
  // The wyvern has landed and is the acolyte @19 again, whole.
  const std::vector<std::string> landed = SimTestEntityRow(entities, kDugToSlot);
  ASSERT_GT(landed.size(), kManaWord) << entities;
  EXPECT_EQ(landed[2], kAcolyteType);
  EXPECT_EQ(SimTestEntityFloat(landed, kHpWord), 80.0f);
  EXPECT_EQ(SimTestEntityFloat(landed, kZWord), 0.0f) << "on the ground";
  const std::vector<std::string> fallen = SimTestEntityRow(entities, kFallenSlot);
  ASSERT_GT(fallen.size(), kManaWord) << entities;
  EXPECT_EQ(SimTestEntityFloat(fallen, kHpWord), 40.0f);
  EXPECT_TRUE(SimTestEntityRow(entities, kHiderSlot).empty()) << "the hiding shaman's own body is gone";
  const std::vector<std::string> goblin = SimTestEntityRow(entities, kGoblinSlot);
  ASSERT_GT(goblin.size(), kManaWord) << entities;
  EXPECT_EQ(goblin[2], kAcolyteType);
  EXPECT_EQ(SimTestEntityFloat(goblin, kHpWord), 80.0f);
  const std::vector<std::string> back = SimTestEntityRow(entities, kComeBackSlot);
  ASSERT_GT(back.size(), kManaWord) << entities;
  EXPECT_EQ(back[2], kShamanType);
  EXPECT_EQ(back[3], "0");
  EXPECT_EQ(SimTestEntityFloat(back, kHpWord), 80.0f);
  EXPECT_EQ(SimTestEntityFloat(back, kManaWord), 100.0f);
  EXPECT_LT(TrialApart(back, goblin), 4.0f) << entities;
}

// The priests' corner at the end. The burnt priest kept 50 of its 100 mana
// and, from its 30 hit points after the burn, was healed by 40 (half the
// sacrificed acolyte's 80) and stung for 1 by the sacrifice's touch (69).
// Both fallen acolytes are gone: the first raise made an acolyte where the
// sacrificed one lay, the second a swordsman (its 120 hit points) where the
// other fell. The shower's six meteors, Fire Arrows of player 0, lie within
// 2 of the burnt priest's centre (spread 1), which lies within 0.5 of its
// position. The dimension gate made two watch tower sites of player 0 (a
// site starts at 1 hit point), one where the priest stood when it cast and
// one where the acolyte it aimed at stood.
void ExpectThePriestsCornerAtTheEnd(const std::string& entities) {
  const std::vector<std::string> burnt = SimTestEntityRow(entities, kBurntSlot);
  ASSERT_GT(burnt.size(), kManaWord) << entities;
  EXPECT_EQ(SimTestEntityFloat(burnt, kHpWord), 69.0f);
  EXPECT_EQ(SimTestEntityFloat(burnt, kManaWord), 50.0f);
  EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(entities, kPriestSlot), kManaWord), 100.0f);
  EXPECT_TRUE(SimTestEntityRow(entities, kSacrificedSlot).empty()) << entities;
  EXPECT_TRUE(SimTestEntityRow(entities, kSelfKilledSlot).empty()) << entities;
  const std::vector<std::string> first = SimTestEntityRow(entities, kFirstRaisedSlot);
  ASSERT_GT(first.size(), kManaWord) << entities;
  EXPECT_EQ(first[2], kAcolyteType);
  EXPECT_EQ(first[3], "0");
  EXPECT_LT(std::fabs(SimTestEntityFloat(first, kXWord) - 108.5f), 1.0f);
  EXPECT_LT(std::fabs(SimTestEntityFloat(first, kYWord) - 24.5f), 1.0f);
  const std::vector<std::string> second = SimTestEntityRow(entities, kSecondRaisedSlot);
  ASSERT_GT(second.size(), kManaWord) << entities;
  EXPECT_EQ(second[2], kSwordsmanType);
  EXPECT_EQ(second[3], "0");
  EXPECT_EQ(SimTestEntityFloat(second, kHpWord), 120.0f);
  EXPECT_LT(std::fabs(SimTestEntityFloat(second, kXWord) - 100.5f), 1.0f);
  EXPECT_LT(std::fabs(SimTestEntityFloat(second, kYWord) - 24.5f), 1.0f);
  const std::vector<std::string> priest = SimTestEntityRow(entities, kPriestSlot);
  const std::vector<std::string> stepper = SimTestEntityRow(entities, kStepperSlot);
  for (unsigned long slot : {kGateSlot, kGateExitSlot}) {
    const std::vector<std::string> site = SimTestEntityRow(entities, slot);
    ASSERT_GT(site.size(), kManaWord) << entities;
    EXPECT_EQ(site[2], kWatchTowerType) << slot;
    EXPECT_EQ(site[3], "0") << slot;
    EXPECT_EQ(SimTestEntityFloat(site, kHpWord), 1.0f) << slot;
  }
  EXPECT_LT(TrialApart(SimTestEntityRow(entities, kGateSlot), priest), 0.5f) << entities;
  EXPECT_LT(TrialApart(SimTestEntityRow(entities, kGateExitSlot), stepper), 1.0f) << entities;
  const std::vector<std::vector<std::string>> meteors = TrialLaterOfType(entities, kFireArrowType);
  ASSERT_GE(meteors.size(), kMeteorCount) << entities;
  for (std::size_t i = 0; i < kMeteorCount; ++i) {
    const std::vector<std::string>& meteor = meteors[i];
    ASSERT_GT(meteor.size(), kYWord) << meteor[0];
    EXPECT_EQ(meteor[3], "0") << meteor[0];
    EXPECT_LE(std::fabs(SimTestEntityFloat(meteor, kXWord) - SimTestEntityFloat(burnt, kXWord)), 2.5f) << meteor[0];
    EXPECT_LE(std::fabs(SimTestEntityFloat(meteor, kYWord) - SimTestEntityFloat(burnt, kYWord)), 2.5f) << meteor[0];
  }
}

// The boulder (30 hit points a touch, 100 at most) touched each of the four
// acolytes in its way once (80 to 50) and fell at the fourth touch.
void ExpectTheBoulderFellAtItsFourthTouch(const std::string& entities) {
  EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(entities, kBoulderSlot), kHpWord), 0.0f) << entities;
  for (unsigned long slot = kFirstInTheWaySlot; slot <= kLastInTheWaySlot; ++slot)
    EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(entities, slot), kHpWord), 50.0f) << slot;
}

class SpellTrialTest : public SimTestRunFixture {
 protected:
  SpellTrialTest() : SimTestRunFixture("vorna-spelltrial-") {}

  SSimulationOptions Options(const std::string& entities, LONG frames = kTrialFrames) const {
    SSimulationOptions options = FolderOptions(kTrialScenario, frames);
    options.strScriptPath = TrialScriptPath();
    options.strEntitiesPath = (m_Folder / entities).string();
    return options;
  }
  std::string Entities(const std::string& name) const { return SimTestReadText(m_Folder / name); }
  // Runs the trial to the frame (its files named by the tag and the frame)
  // and answers its entities file; a failed run fails the test and answers
  // an empty text.
  std::string EntitiesAt(const std::string& tag, LONG frame) {
    const std::string name = tag + std::to_string(frame);
    const SRun run = Run(Options(name + ".entities", frame), name);
    EXPECT_EQ(run.status, kSimExitOk) << run.errors;
    return run.status == kSimExitOk ? Entities(name + ".entities") : std::string();
  }
};

using SpellTrialRun = SpellTrialTest;

TEST_F(SpellTrialRun, TwoProcessesPrintThePinnedOutput) {
  const SRun first = Run(Options("first.entities"), "first");
  const SRun second = Run(Options("second.entities"), "second");
  ASSERT_EQ(first.status, kSimExitOk) << first.errors;
  ASSERT_EQ(second.status, kSimExitOk) << second.errors;
  EXPECT_EQ(first.out, second.out);
  const std::string entities = Entities("first.entities");
  EXPECT_EQ(entities, Entities("second.entities"));
  EXPECT_EQ(first.lines.size(), static_cast<std::size_t>(kTrialFrames / 30));
  EXPECT_EQ(first.states.size(), static_cast<std::size_t>(kTrialFrames / 30));
  EXPECT_EQ(first.errors.find("script line"), std::string::npos) << first.errors;
  EXPECT_EQ(first.errors.find("has no type"), std::string::npos) << first.errors;
  // Three Fire Bolts were paid (100, 70, 40 mana); the fourth, at 10 mana,
  // was refused by the mana check. The hall lost 12 hit points to each cast
  // (1,464; the target scans hurt no one), then 9 to each of two Fire Rains
  // (1,446) and 6 to each of two Ember Rains (1,434).
  const std::vector<std::string> mage = SimTestEntityRow(entities, kMageSlot);
  const std::vector<std::string> hall = SimTestEntityRow(entities, kHallSlot);
  ASSERT_FALSE(mage.empty()) << entities;
  ASSERT_FALSE(hall.empty()) << entities;
  EXPECT_EQ(SimTestEntityFloat(mage, kManaWord), 10.0f) << entities;
  EXPECT_EQ(SimTestEntityFloat(hall, kHpWord), kHallEndHp) << entities;
  // At frame 54 the magus, left alone, blasted the two swordsmen nearest in
  // front of it once its Ogre Blast reached them (@11 and @12, 5 each). The
  // two Fire Rains took 18 from each of the three beside the hall; the Ogre
  // Blast ordered at frame 1,140 took 5 more from @11. The swordsman the
  // Binding stunned lost its hold order to the stun's pause: released, it
  // left for the warlock before the Fire Rains with its 115 and fought the
  // guardian archers at the end (107.048). The guardian archers slew the
  // one apart, then @13 and @10.
  const float swordsmen[] = {0.0f, 92.0f, 107.048294f, 0.0f, 0.0f};
  for (unsigned long slot = kFirstGroupSlot; slot <= kApartSlot; ++slot)
    EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(entities, slot), kHpWord), swordsmen[slot - kFirstGroupSlot]) << slot;
  ExpectTheMagusGifts(first.states, entities);
  ExpectTheShamansCornerAtTheEnd(entities);
  ExpectThePriestsCornerAtTheEnd(entities);
  // The guardian archers' 20 s have run out by the end.
  const std::vector<std::vector<std::string>> stones = TrialLaterOfType(entities, kArcherType);
  ASSERT_EQ(stones.size(), 3u) << entities;
  for (const std::vector<std::string>& stone : stones) EXPECT_EQ(SimTestEntityFloat(stone, kHpWord), 0.0f) << stone[0];
  ExpectTheBoulderFellAtItsFourthTouch(entities);
  // The concord ran until the adepts' mana could not pay another run.
  for (unsigned long slot = kFirstAdeptSlot; slot <= kLastAdeptSlot; ++slot)
    EXPECT_LT(SimTestEntityFloat(SimTestEntityRow(entities, slot), kManaWord), 0.2f) << slot;
  const std::string pinnedText = first.out + "entities\n" + entities;
  SimTestCheckPinned(pinnedText, TrialPinnedPath(), kTrialRepin, "spell trial");
}

// The mana after each cast, from runs that end every 30 frames up to frame
// 240: the casts end by frame 150. The mage's target scan evaluates the
// effect tree as well, and that evaluation takes nothing: the hall loses 12
// hit points at each of the three paid casts and at nothing else.
TEST_F(SpellTrialRun, EachCastPaysThirtyManaUntilTheCheckRefuses) {
  std::vector<float> manas;
  std::vector<float> hps;
  for (LONG frames = 30; frames <= 240; frames += 30) {
    const std::string entities = EntitiesAt("at", frames);
    manas.push_back(SimTestEntityFloat(SimTestEntityRow(entities, kMageSlot), kManaWord));
    hps.push_back(SimTestEntityFloat(SimTestEntityRow(entities, kHallSlot), kHpWord));
  }
  EXPECT_EQ(manas, (std::vector<float>{100.0f, 70.0f, 70.0f, 40.0f, 10.0f, 10.0f, 10.0f, 10.0f}));
  EXPECT_EQ(hps, (std::vector<float>{1500.0f, 1488.0f, 1488.0f, 1476.0f, 1464.0f, 1464.0f, 1464.0f, 1464.0f}));
}

// The Fire Sage's Sunfire is ordered at frame 60, while the barracks is a
// site: its requirement refuses the cast and the sage stays where it
// stands. Ordered again at frame 930, once the barracks is finished (about
// frame 915), the sage walks towards the hall but stops short of its reach
// and casts nothing. Fire Rain, ordered at frame 1,000, hits the hall and
// the three swordsmen still beside it (9 hit points at each of the two
// casts paid at 100 and 60 mana); the fourth, stunned by the Binding until
// about frame 972, lost its hold order to the stun's pause and walked off
// towards the warlock once released. The guardian archers, done with the
// swordsman apart, shoot at @13 from about frame 900. The last look is at
// frame 1,110, when the warlock is ordered to its Ember Rain.
TEST_F(SpellTrialRun, SunfireWaitsForTheBarracksAndFireRainHitsTheGroup) {
  struct SAt {
    LONG frame;
    float barracksHp;  // 200: finished
    float hallHp;
    bool sageMoved;
    float sageMana;
    float firstHp;   // @10's
    float secondHp;  // @11's: the magus's first blast took 5
  };
  const SAt steps[] = {
      {900, -1.0f, 1464.0f, false, 100.0f, 120.0f, 115.0f},
      {975, 200.0f, 1464.0f, true, 100.0f, 120.0f, 115.0f},
      {1110, 200.0f, 1446.0f, true, 20.0f, 102.0f, 97.0f},
  };
  std::vector<std::string> first;
  for (const SAt& at : steps) {
    SCOPED_TRACE(at.frame);
    const std::string entities = EntitiesAt("at", at.frame);
    const std::vector<std::string> sage = SimTestEntityRow(entities, kSageSlot);
    ASSERT_GT(sage.size(), kManaWord) << entities;
    if (first.empty()) first = sage;
    const float barracks = SimTestEntityFloat(SimTestEntityRow(entities, kBarracksSlot), kHpWord);
    if (at.barracksHp < 0.0f) {
      EXPECT_GT(barracks, 1.0f) << "the site is being built";
      EXPECT_LT(barracks, 200.0f) << "and not finished";
    } else {
      EXPECT_EQ(barracks, at.barracksHp);
    }
    EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(entities, kHallSlot), kHpWord), at.hallHp);
    const bool moved = sage[kXWord] != first[kXWord] || sage[kYWord] != first[kYWord];
    if (at.frame > steps[0].frame) {
      EXPECT_EQ(moved, at.sageMoved) << entities;
    }
    EXPECT_EQ(SimTestEntityFloat(sage, kManaWord), at.sageMana);
    // At frame 900 the mage's Binding still holds the swordsman @12 (its
    // maximum 100 more, its hit points the same share of it: 115 of 120 is
    // 210.8 of 220); it has ended by frame 975, and the swordsman has left
    // the group: no Fire Rain touches it.
    EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(entities, kFirstGroupSlot), kHpWord), at.firstHp);
    EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(entities, kFirstGroupSlot + 1), kHpWord), at.secondHp);
    EXPECT_FLOAT_EQ(SimTestEntityFloat(SimTestEntityRow(entities, kBoundSlot), kHpWord),
                    at.frame == 900 ? 115.0f * 220.0f / 120.0f : 115.0f);
    const float archersTarget = SimTestEntityFloat(SimTestEntityRow(entities, kLastGroupSlot), kHpWord);
    EXPECT_LT(archersTarget, 120.0f - (at.frame > 1000 ? 18.0f : 0.0f));
    EXPECT_GT(archersTarget, 0.0f);
    // The fifth swordsman, further away, fell to the guardian archers
    // before frame 900, untouched by the Fire Rains.
    EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(entities, kApartSlot), kHpWord), 0.0f);
  }
  // Until frame 900 the sage stood where the scenario put it: the refused
  // order of frame 60 did not move it.
  ASSERT_GT(first.size(), kYWord);
  EXPECT_EQ(SimTestEntityFloat(first, kXWord), 60.5f);
  EXPECT_EQ(SimTestEntityFloat(first, kYWord), 80.5f);
}

// The shamans' corner on its way. At frame 240 the acolyte @18 is a
// swordsman (Beast Shape, 4 s from about frame 200, with the swordsman's
// 120 hit points) and the shaman @17, burrowed since its cast, has not come
// up yet. At frame 450 the shift has ended, the burrower has come up beside
// the acolyte @19, the acolyte @20 that fell at frame 300 has been raised
// with 40 of its 80 hit points, and the shaman @21 has fallen: the acolyte
// @22 is a goblin (60 hit points, its mana the shaman's share) until the
// guise ends. At frame 780 the acolyte @19, given a wyvern's shape for 3 s,
// is still a wyvern in the air, landing.
TEST_F(SpellTrialRun, TheShamansShiftBurrowRaiseAndHideInAGoblin) {
  const SRun early = Run(Options("at240.entities", 240), "at240");
  ASSERT_EQ(early.status, kSimExitOk) << early.errors;
  const std::string at240 = Entities("at240.entities");
  const std::vector<std::string> shifted = SimTestEntityRow(at240, kShiftedSlot);
  ASSERT_GT(shifted.size(), kManaWord) << at240;
  EXPECT_EQ(shifted[2], kSwordsmanType);
  EXPECT_EQ(shifted[3], "0");
  EXPECT_EQ(SimTestEntityFloat(shifted, kHpWord), 120.0f);
  const std::vector<std::string> burrower = SimTestEntityRow(at240, kBurrowerSlot);
  ASSERT_GT(burrower.size(), kYWord) << at240;
  EXPECT_EQ(SimTestEntityFloat(burrower, kXWord), 20.5f);
  EXPECT_EQ(SimTestEntityFloat(burrower, kYWord), 100.5f);
  EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(at240, kFallenSlot), kHpWord), 80.0f);

  const SRun later = Run(Options("at450.entities", 450), "at450");
  ASSERT_EQ(later.status, kSimExitOk) << later.errors;
  const std::string at450 = Entities("at450.entities");
  EXPECT_EQ(SimTestEntityRow(at450, kShiftedSlot).at(2), kAcolyteType);
  EXPECT_LT(TrialApart(SimTestEntityRow(at450, kBurrowerSlot), SimTestEntityRow(at450, kDugToSlot)), 3.0f) << at450;
  EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(at450, kFallenSlot), kHpWord), 40.0f);
  EXPECT_TRUE(SimTestEntityRow(at450, kHiderSlot).empty()) << at450;
  const std::vector<std::string> goblin = SimTestEntityRow(at450, kGoblinSlot);
  ASSERT_GT(goblin.size(), kManaWord) << at450;
  EXPECT_EQ(goblin[2], kGoblinType);
  EXPECT_EQ(SimTestEntityFloat(goblin, kHpWord), 60.0f);
  EXPECT_EQ(SimTestEntityFloat(goblin, kManaWord), 50.0f);
  EXPECT_TRUE(SimTestEntityRow(at450, kComeBackSlot).empty()) << "the shaman is not back yet";
  // Wing Shape, cast at the acolyte @19 at about frame 610 for 3 s: at frame
  // 780 the shape has ended and the wyvern, with its 150 hit points, is in
  // the air on its way down (a flier lands before it takes a ground form).
  const SRun landing = Run(Options("at780.entities", 780), "at780");
  ASSERT_EQ(landing.status, kSimExitOk) << landing.errors;
  const std::vector<std::string> wyvern = SimTestEntityRow(Entities("at780.entities"), kDugToSlot);
  ASSERT_GT(wyvern.size(), kManaWord);
  EXPECT_EQ(wyvern[2], kWyvernType);
  EXPECT_EQ(SimTestEntityFloat(wyvern, kHpWord), 150.0f);
  EXPECT_GT(SimTestEntityFloat(wyvern, kZWord), 0.5f) << "its height";
}

// The south-east corner. The rune the priest @28 laid on the acolyte @29
// waits while no enemy is near: at frame 540 the acolyte, on its way to
// the swordsman @14, still stands and no guardian is there. By frame 600
// the swordsman was within its reach: the acolyte is gone, and three
// archers of player 0 (80 hit points each) stand around the place it
// left, each between 0.5 and 2 from their common centre; the swordsman,
// not yet slain, is hit.
TEST_F(SpellTrialRun, TheGuardianRuneWaitsForAnEnemyThenStandsAsThreeArchers) {
  const SRun waiting = Run(Options("at540.entities", 540), "at540");
  ASSERT_EQ(waiting.status, kSimExitOk) << waiting.errors;
  const std::string at540 = Entities("at540.entities");
  ASSERT_FALSE(SimTestEntityRow(at540, kRuneSlot).empty()) << at540;
  EXPECT_TRUE(TrialLaterOfType(at540, kArcherType).empty()) << at540;
  EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(at540, kApartSlot), kHpWord), 120.0f);

  const SRun fired = Run(Options("at630.entities", 630), "at630");
  ASSERT_EQ(fired.status, kSimExitOk) << fired.errors;
  const std::string at630 = Entities("at630.entities");
  EXPECT_TRUE(SimTestEntityRow(at630, kRuneSlot).empty()) << at630;
  const std::vector<std::vector<std::string>> stones = TrialLaterOfType(at630, kArcherType);
  ASSERT_EQ(stones.size(), 3u) << at630;
  float x = 0.0f;
  float y = 0.0f;
  for (const std::vector<std::string>& stone : stones) {
    ASSERT_GT(stone.size(), kManaWord);
    EXPECT_EQ(stone[3], "0");
    // The three share one life link: each holds a third of its 80 hit
    // points (and of its maximum), and their runs keep the three equal.
    EXPECT_EQ(SimTestEntityFloat(stone, kHpWord), 80.0f / 3.0f);
    x += SimTestEntityFloat(stone, kXWord) / 3.0f;
    y += SimTestEntityFloat(stone, kYWord) / 3.0f;
  }
  for (const std::vector<std::string>& stone : stones) {
    const float dx = SimTestEntityFloat(stone, kXWord) - x;
    const float dy = SimTestEntityFloat(stone, kYWord) - y;
    EXPECT_GT(std::sqrt(dx * dx + dy * dy), 0.5f) << at630;
    EXPECT_LT(std::sqrt(dx * dx + dy * dy), 2.0f) << at630;
  }
  const float swordsman = SimTestEntityFloat(SimTestEntityRow(at630, kApartSlot), kHpWord);
  EXPECT_LT(swordsman, 120.0f);
  EXPECT_GT(swordsman, 0.0f);
  // The priest stayed where the scenario put it.
  EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(at630, kRunePriestSlot), kXWord), 116.5f);
}

// The boulder on its way: the priest's Boulder weapon is ready 30 s after
// the start, the boulder rolls from frame 960, and at frame 1,020 it has
// touched the first two acolytes once each (80 to 50) and still rolls
// whole, the other two untouched.
TEST_F(SpellTrialRun, TheBoulderTouchesEachUnitInItsWayOnce) {
  const SRun rolling = Run(Options("at1020.entities", 1020), "at1020");
  ASSERT_EQ(rolling.status, kSimExitOk) << rolling.errors;
  const std::string at1020 = Entities("at1020.entities");
  EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(at1020, kBoulderSlot), kHpWord), 80.0f) << at1020;
  const float hps[] = {50.0f, 50.0f, 80.0f, 80.0f};
  for (unsigned long slot = kFirstInTheWaySlot; slot <= kLastInTheWaySlot; ++slot)
    EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(at1020, slot), kHpWord), hps[slot - kFirstInTheWaySlot]) << slot;
}

// The mage's Binding Hex at the swordsman @12, cast at about frame 785: the
// Binding (6 s) adds 100 to the swordsman's maximum and keeps its share of
// hit points, so at frame 900 the 115 of 120 that the magus's blast left it
// are 210.8 of 220 (more than a swordsman's 120 could reach without a raised
// maximum); once the Binding has ended, by frame 990, it is back at 115, and
// @10, the swordsman beside the hall that no spell reached, never changed.
TEST_F(SpellTrialRun, TheBindingGivesHitPointsAndTakesThemBack) {
  const SRun bound = Run(Options("at900.entities", 900), "at900");
  ASSERT_EQ(bound.status, kSimExitOk) << bound.errors;
  const SRun freed = Run(Options("at990.entities", 990), "at990");
  ASSERT_EQ(freed.status, kSimExitOk) << freed.errors;
  const std::vector<std::string> during = SimTestEntityRow(Entities("at900.entities"), kBoundSlot);
  const std::vector<std::string> after = SimTestEntityRow(Entities("at990.entities"), kBoundSlot);
  ASSERT_GT(during.size(), kManaWord);
  ASSERT_GT(after.size(), kManaWord);
  EXPECT_FLOAT_EQ(SimTestEntityFloat(during, kHpWord), 115.0f * 220.0f / 120.0f);
  EXPECT_EQ(SimTestEntityFloat(after, kHpWord), 115.0f);
  // The stun held it in place by a pause order, which took the place of its
  // hold order: released, it walks off (towards the warlock).
  EXPECT_EQ(SimTestEntityFloat(during, kXWord), 78.5f);
  EXPECT_EQ(SimTestEntityFloat(during, kYWord), 66.5f);
  EXPECT_GT(TrialApart(during, after), 1.0f);
  EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(Entities("at900.entities"), kFirstGroupSlot), kHpWord), 120.0f);
}

// The concord in the west, ordered at frame 780: by frame 870 the three
// adepts have left their places, stand on a circle round their centre
// (each 2 to 3.5 from the mean of their places) and have paid the start
// (each caster's element pays 30 of every caster's mana: 90) and the first
// runs of 0.2 (10 left each); by frame 930 the sustained runs have spent
// the rest but what cannot pay another run, and the group has ended: the
// mana stays so to the end.
TEST_F(SpellTrialRun, ThreeAdeptsCastAConcordTogether) {
  const SRun started = Run(Options("at870.entities", 870), "at870");
  ASSERT_EQ(started.status, kSimExitOk) << started.errors;
  const std::string at870 = Entities("at870.entities");
  float x = 0.0f;
  float y = 0.0f;
  const float places[][2] = {{8.5f, 60.5f}, {12.5f, 60.5f}, {10.5f, 64.5f}};
  for (unsigned long slot = kFirstAdeptSlot; slot <= kLastAdeptSlot; ++slot) {
    const std::vector<std::string> adept = SimTestEntityRow(at870, slot);
    ASSERT_GT(adept.size(), kManaWord) << at870;
    EXPECT_EQ(SimTestEntityFloat(adept, kManaWord), 10.0f) << slot;
    const float* place = places[slot - kFirstAdeptSlot];
    EXPECT_TRUE(SimTestEntityFloat(adept, kXWord) != place[0] || SimTestEntityFloat(adept, kYWord) != place[1]) << slot;
    x += SimTestEntityFloat(adept, kXWord) / 3.0f;
    y += SimTestEntityFloat(adept, kYWord) / 3.0f;
  }
  for (unsigned long slot = kFirstAdeptSlot; slot <= kLastAdeptSlot; ++slot) {
    const std::vector<std::string> adept = SimTestEntityRow(at870, slot);
    const float dx = SimTestEntityFloat(adept, kXWord) - x;
    const float dy = SimTestEntityFloat(adept, kYWord) - y;
    EXPECT_GT(std::sqrt(dx * dx + dy * dy), 2.0f) << slot;
    EXPECT_LT(std::sqrt(dx * dx + dy * dy), 3.5f) << slot;
  }
  const SRun spent = Run(Options("at930.entities", 930), "at930");
  ASSERT_EQ(spent.status, kSimExitOk) << spent.errors;
  const SRun end = Run(Options("at1200.entities", 1200), "at1200");
  ASSERT_EQ(end.status, kSimExitOk) << end.errors;
  for (unsigned long slot = kFirstAdeptSlot; slot <= kLastAdeptSlot; ++slot) {
    const float left = SimTestEntityFloat(SimTestEntityRow(Entities("at930.entities"), slot), kManaWord);
    EXPECT_LT(left, 0.2f) << slot;
    EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(Entities("at1200.entities"), slot), kManaWord), left) << slot;
  }
}

// The gatekeepers in the west, ordered at frame 700: a group of mode 3
// pays its start where it stands, so by frame 720 both still stand at the
// scenario's places with 38 of their 100 mana (30 paid by each caster's
// element, then 0.2 a run) and a gate of player 0, whole, stands at each of
// them. The group ends when its item does (8 s); then the gates it made
// have 6 s: by frame 1,140 the pair at the gatekeepers' places has fallen.
TEST_F(SpellTrialRun, TwoGatekeepersOpenAPairOfGatesWhereTheyStand) {
  const SRun opened = Run(Options("at720.entities", 720), "at720");
  ASSERT_EQ(opened.status, kSimExitOk) << opened.errors;
  const std::string at720 = Entities("at720.entities");
  const std::vector<std::vector<std::string>> gates = TrialLaterOfType(at720, kCooperativeGateType);
  const float places[][2] = {{8.5f, 76.5f}, {16.5f, 76.5f}};
  for (unsigned long slot = kFirstGatekeeperSlot; slot <= kLastGatekeeperSlot; ++slot) {
    const std::vector<std::string> keeper = SimTestEntityRow(at720, slot);
    ASSERT_GT(keeper.size(), kManaWord) << at720;
    EXPECT_EQ(SimTestEntityFloat(keeper, kXWord), places[slot - kFirstGatekeeperSlot][0]) << slot;
    EXPECT_EQ(SimTestEntityFloat(keeper, kYWord), places[slot - kFirstGatekeeperSlot][1]) << slot;
    EXPECT_NEAR(SimTestEntityFloat(keeper, kManaWord), 38.0f, 0.01f) << slot;
    bool gateHere = false;
    for (const std::vector<std::string>& gate : gates)
      gateHere = gateHere || (gate[3] == "0" && SimTestEntityFloat(gate, kHpWord) == 600.0f && TrialApart(gate, keeper) < 2.5f);
    EXPECT_TRUE(gateHere) << slot << "\n" << at720;
  }
  const SRun ended = Run(Options("at1140.entities", 1140), "at1140");
  ASSERT_EQ(ended.status, kSimExitOk) << ended.errors;
  const std::vector<std::vector<std::string>> later = TrialLaterOfType(Entities("at1140.entities"), kCooperativeGateType);
  ASSERT_GE(later.size(), 2u);
  EXPECT_EQ(SimTestEntityFloat(later[0], kHpWord), 0.0f);
  EXPECT_EQ(SimTestEntityFloat(later[1], kHpWord), 0.0f);
}

// Sight decides which units an order may aim at. Player 0's magus sees
// the swordsmen beside the hall, so its Gift of Gold at one of them is
// taken and carried out (100 gold by frame 120). No unit of player 1 sees
// player 0's peasants far to the west, so an order of player 1 to attack
// one is refused as out of sight, and the peasant keeps its hit points.
TEST_F(SpellTrialRun, AUnitInSightMayBeAimedAtOneOutOfSightIsRefused) {
  const fs::path script = m_Folder / "sight.script";
  {
    std::ofstream file(script);
    file << "3 1 10,11,12,13,14 hold\n"
            "30 0 15 attack @13 1108\n"
            "30 1 14 attack @6\n";
  }
  SSimulationOptions options = Options("sight.entities", 120);
  options.strScriptPath = script.string();
  const SRun run = Run(options, "sight");
  ASSERT_EQ(run.status, kSimExitOk) << run.errors;
  EXPECT_EQ(run.errors.find("@13"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("script line 3: attack: target @6 (Peasant) is out of player 1's sight"), std::string::npos)
      << run.errors;
  EXPECT_EQ(SimTestStateValue(run.states, 120, 0, "gold"), 100.0f);
  EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(Entities("sight.entities"), 6), kHpWord), 40.0f);
}

// The Cinder Adept's Call Guard at the gatekeeper @39 (ordered at frame
// 450): the adept pays 30 of its 100 mana, and two swordsmen of player 0
// (120 hit points) stand beside the gatekeeper from frame 458, each with
// the timed-life item of 12 s (12,000 ms: 364 frames of 33 ms); in frame
// 822 both fall, touched before by the Gate Shock alone (24 each, from
// frame 528).
TEST_F(SpellTrialRun, TheCalledGuardsStandTwelveSeconds) {
  struct SAt {
    LONG frame;
    bool standing;
    float hp;
  };
  const SAt steps[] = {{kGuardsCalledFrame - 1, false, -1.0f},
                       {kGuardsCalledFrame, true, 120.0f},
                       {kGuardsGoneFrame - 1, true, 96.0f},
                       {kGuardsGoneFrame, true, 0.0f}};
  for (const SAt& at : steps) {
    SCOPED_TRACE(at.frame);
    const std::string entities = EntitiesAt("guards", at.frame);
    const std::vector<std::string> gatekeeper = SimTestEntityRow(entities, kLastGatekeeperSlot);
    for (unsigned long slot = kFirstGuardSlot; slot <= kLastGuardSlot; ++slot) {
      const std::vector<std::string> guard = SimTestEntityRow(entities, slot);
      if (!at.standing) {
        EXPECT_TRUE(guard.empty() || guard[2] != kSwordsmanType) << entities;
        continue;
      }
      ASSERT_GT(guard.size(), kManaWord) << entities;
      EXPECT_EQ(guard[2], kSwordsmanType) << slot;
      EXPECT_EQ(guard[3], "0") << slot;
      EXPECT_EQ(SimTestEntityFloat(guard, kHpWord), at.hp) << slot;
      EXPECT_LT(TrialApart(guard, gatekeeper), 3.0f) << slot;
    }
    const float mana = at.frame < kGuardsCalledFrame ? 100.0f : 70.0f;
    EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(entities, kCallerSlot), kManaWord), mana);
  }
}

// The gatekeeper @38's Gate Shock at the first guard (ordered at frame
// 520), an area spell with an inner zone: its requirement, that its player
// has not researched Drill Training, lets it be cast, and in frame 528 the
// units within 1 of the guard's edge (both guards and the gatekeeper @39
// beside them) take the inner zone's 30, the caster further away but
// within 4 the outer zone's 10, each at the 0.8 that its armour lets
// through; the adept further south is not touched.
TEST_F(SpellTrialRun, TheGateShockHitsItsInnerZoneHarderThanItsOuterOne) {
  const SRun before = Run(Options("shock527.entities", 527), "shock527");
  ASSERT_EQ(before.status, kSimExitOk) << before.errors;
  const SRun after = Run(Options("shock528.entities", 528), "shock528");
  ASSERT_EQ(after.status, kSimExitOk) << after.errors;
  struct SHit {
    unsigned long slot;
    float before;
    float after;
  };
  const SHit hits[] = {{kFirstGuardSlot, 120.0f, 96.0f},
                       {kLastGuardSlot, 120.0f, 96.0f},
                       {kLastGatekeeperSlot, 80.0f, 56.0f},
                       {kFirstGatekeeperSlot, 80.0f, 72.0f},
                       {kCallerSlot, 80.0f, 80.0f}};
  for (const SHit& hit : hits) {
    EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(Entities("shock527.entities"), hit.slot), kHpWord), hit.before) << hit.slot;
    EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(Entities("shock528.entities"), hit.slot), kHpWord), hit.after) << hit.slot;
  }
}

// Field Lore, researched in player 0's Lore House from frame 20 (5 s), ends
// in frame 170: its tree raises the three peasants' hit points by a quarter
// of the type's 40 (to 50) and the player's copy of the peasant type with
// them. The peasant queued behind the research is made in frame 621 with
// 50 hit points, taken from that copy.
TEST_F(SpellTrialRun, TheLoreHousesResearchChangesThePeasantsAndTheOneMadeAfterIt) {
  struct SAt {
    LONG frame;
    float peasantHp;  // each of the three builders
    float madeHp;     // the made peasant; -1: not there yet
  };
  const SAt steps[] = {{kLoreDoneFrame - 1, 40.0f, -1.0f},
                       {kLoreDoneFrame, 50.0f, -1.0f},
                       {kPeasantMadeFrame - 1, 50.0f, -1.0f},
                       {kPeasantMadeFrame, 50.0f, 50.0f}};
  for (const SAt& at : steps) {
    SCOPED_TRACE(at.frame);
    const std::string entities = EntitiesAt("lore", at.frame);
    for (unsigned long slot = kFirstPeasantSlot; slot <= kLastPeasantSlot; ++slot)
      EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(entities, slot), kHpWord), at.peasantHp) << slot;
    const std::vector<std::string> made = SimTestEntityRow(entities, kMadePeasantSlot);
    if (at.madeHp < 0.0f) {
      EXPECT_TRUE(made.empty() || made[2] != kPeasantType) << entities;
      continue;
    }
    ASSERT_GT(made.size(), kHpWord) << entities;
    EXPECT_EQ(made[2], kPeasantType);
    EXPECT_EQ(made[3], "0");
    EXPECT_EQ(SimTestEntityFloat(made, kHpWord), at.madeHp);
    // It stands beside the house that made it.
    const std::vector<std::string> house = SimTestEntityRow(entities, kLoreHouseSlot);
    ASSERT_GT(house.size(), kYWord);
    EXPECT_LT(std::fabs(SimTestEntityFloat(made, kXWord) - SimTestEntityFloat(house, kXWord)), 8.0f);
    EXPECT_LT(std::fabs(SimTestEntityFloat(made, kYWord) - SimTestEntityFloat(house, kYWord)), 8.0f);
  }
}

// The first Trial Adept's Prayer at the gatekeeper @39 (56 hit points since
// the Gate Shock): the Prayer item's first run adds 20 (frame 1,038), its
// second, 3 s later, takes them back (frame 1,129), and nothing else
// touches it. The Trial Warlock's Ember Rain at the hall from frame 1,110:
// each cast takes
// 6 hit points and drops one Ember of the hall's player beside the hall.
TEST_F(SpellTrialRun, APrayerLiftsTheGatekeeperForThreeSecondsAndEmberRainDropsEmbers) {
  struct SAt {
    LONG frame;
    float gatekeeperHp;
  };
  const SAt prayers[] = {{kPrayerFrame - 1, 56.0f},
                         {kPrayerFrame, 76.0f},
                         {kPrayerBackFrame - 1, 76.0f},
                         {kPrayerBackFrame, 56.0f}};
  for (const SAt& at : prayers) {
    SCOPED_TRACE(at.frame);
    EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(EntitiesAt("prayer", at.frame), kLastGatekeeperSlot), kHpWord),
              at.gatekeeperHp);
  }
  struct SRain {
    LONG frame;
    float hallHp;
    std::size_t embers;
  };
  const SRain rains[] = {{kFirstEmberFrame - 1, 1446.0f, 0}, {kFirstEmberFrame, 1440.0f, 1}, {kTrialFrames, kHallEndHp, 2}};
  for (const SRain& at : rains) {
    SCOPED_TRACE(at.frame);
    const std::string entities = EntitiesAt("embers", at.frame);
    const std::vector<std::string> hall = SimTestEntityRow(entities, kHallSlot);
    ASSERT_GT(hall.size(), kHpWord) << entities;
    EXPECT_EQ(SimTestEntityFloat(hall, kHpWord), at.hallHp);
    const std::vector<std::vector<std::string>> embers = TrialLaterOfType(entities, kEmberType);
    ASSERT_EQ(embers.size(), at.embers) << entities;
    for (const std::vector<std::string>& ember : embers) {
      EXPECT_EQ(ember[3], "1") << "the hall's player";
      // Within the spread of 3.5 round the centre of the 4 x 4 hall.
      EXPECT_LE(std::fabs(SimTestEntityFloat(ember, kXWord) - SimTestEntityFloat(hall, kXWord)), 5.5f);
      EXPECT_LE(std::fabs(SimTestEntityFloat(ember, kYWord) - SimTestEntityFloat(hall, kYWord)), 5.5f);
    }
    // Two casts drew two places.
    if (embers.size() == 2) {
      EXPECT_NE(embers[0][kXWord], embers[1][kXWord]);
    }
  }
}

class SpellTrialContinued : public SpellTrialTest {
 protected:
  // The frames the tests below save the trial at and continue it from.
  static constexpr LONG kSaveFrames[] = {75, 225, 300, 400, 450, 540, 600, 680, 700, 885, 900, 960, 1020};
  static std::string SaveName(LONG frame) { return "between" + std::to_string(frame) + ".sav"; }

  // The uninterrupted run, saved at every frame of kSaveFrames (a save
  // leaves the game as it is), with its saves and its entities file in a
  // folder of its own: run once in the process, by the first test that
  // needs it, and removed after the suite.
  struct SUninterrupted {
    std::filesystem::path folder;
    SRun run;
    std::string entities;
  };
  static inline SUninterrupted* s_pUninterrupted = nullptr;
  static void TearDownTestSuite() {
    if (s_pUninterrupted == nullptr) return;
    std::error_code ignored;
    std::filesystem::remove_all(s_pUninterrupted->folder, ignored);
    delete s_pUninterrupted;
    s_pUninterrupted = nullptr;
  }
  const SUninterrupted& Uninterrupted() {
    if (s_pUninterrupted == nullptr) {
      auto* shared = new SUninterrupted;
      shared->folder =
          std::filesystem::temp_directory_path() / ("vorna-spelltrial-" + std::to_string(getpid()) + "-uninterrupted");
      std::filesystem::remove_all(shared->folder);
      std::filesystem::create_directories(shared->folder);
      SSimulationOptions options = Options("whole.entities");
      options.strSaveFolder = shared->folder.string();
      options.strDumpFolder = shared->folder.string();
      options.strEntitiesPath = (shared->folder / "whole.entities").string();
      for (const LONG frame : kSaveFrames) options.extraSaves.emplace_back(frame, SaveName(frame));
      shared->run = Run(options, "whole");
      shared->entities = SimTestReadText(shared->folder / "whole.entities");
      s_pUninterrupted = shared;
    }
    return *s_pUninterrupted;
  }

  // Saved at the frame and continued in a fresh process: every state line
  // of the rest of the run, every gathering and every entity agree with the
  // uninterrupted run. Answers the two entities files.
  void ExpectContinuedAgrees(LONG saveFrame, std::string* whole, std::string* loaded) {
    ASSERT_NE(std::find(std::begin(kSaveFrames), std::end(kSaveFrames), saveFrame), std::end(kSaveFrames))
        << saveFrame << " is not among the frames the uninterrupted run saves at";
    const SUninterrupted& shared = Uninterrupted();
    const SRun& uninterrupted = shared.run;
    ASSERT_EQ(uninterrupted.status, kSimExitOk) << uninterrupted.errors;
    SSimulationOptions continued = Options("loaded.entities");
    continued.strScenario.clear();
    continued.strLoadPath = SimTestContinuedSave(shared.folder / SaveName(saveFrame)).string();
    const SRun run = Run(continued, "loaded");
    ASSERT_EQ(run.status, kSimExitOk) << run.errors;
    const std::size_t skip = static_cast<std::size_t>(saveFrame / 30);
    ASSERT_EQ(uninterrupted.states.size(), static_cast<std::size_t>(kTrialFrames / 30));
    const std::vector<std::string> tail(uninterrupted.states.begin() + static_cast<long>(skip),
                                        uninterrupted.states.end());
    EXPECT_EQ(run.states, tail);
    ASSERT_EQ(run.lines.size(), tail.size());
    *whole = shared.entities;
    *loaded = Entities("loaded.entities");
    EXPECT_EQ(SimEntityStates(*loaded), SimEntityStates(*whole));
  }
  // Saved at the frame and continued to `end` (before the trial's end) in a
  // fresh process: every entity agrees with the uninterrupted run's at
  // `end`. Answers the two entities files.
  void ExpectContinuedAgreesAt(LONG saveFrame, LONG end, std::string* whole, std::string* loaded) {
    const std::string name = std::to_string(saveFrame) + "-" + std::to_string(end);
    SSimulationOptions options = Options("whole" + name + ".entities", end);
    options.extraSaves.emplace_back(saveFrame, name + ".sav");
    const SRun uninterrupted = Run(options, "whole" + name);
    ASSERT_EQ(uninterrupted.status, kSimExitOk) << uninterrupted.errors;
    SSimulationOptions continued = Options("loaded" + name + ".entities", end);
    continued.strScenario.clear();
    continued.strLoadPath = SimTestContinuedSave(m_Folder / (name + ".sav")).string();
    const SRun run = Run(continued, "loaded" + name);
    ASSERT_EQ(run.status, kSimExitOk) << run.errors;
    *whole = Entities("whole" + name + ".entities");
    *loaded = Entities("loaded" + name + ".entities");
    EXPECT_EQ(SimEntityStates(*loaded), SimEntityStates(*whole));
  }
  // ExpectContinuedAgrees for checks of the uninterrupted run's end alone:
  // answers its entities file.
  std::string ContinuedWhole(LONG saveFrame) {
    std::string whole;
    std::string loaded;
    ExpectContinuedAgrees(saveFrame, &whole, &loaded);
    return whole;
  }
  // ExpectContinuedAgrees, and the warlock ends away from the place it held
  // its grips from (84.5, 64.5): it followed the move order of frame 700.
  void ExpectContinuedWarlockWalkedAway(LONG saveFrame) {
    const std::string whole = ContinuedWhole(saveFrame);
    const std::vector<std::string> warlock = SimTestEntityRow(whole, kWarlockSlot);
    ASSERT_GT(warlock.size(), kYWord) << whole;
    EXPECT_GT(SimTestEntityFloat(warlock, kXWord), 86.0f);
    EXPECT_LT(SimTestEntityFloat(warlock, kYWord), 60.0f);
  }
  // The mana of every entity of the type of the slot's entity in `entities`,
  // found in the other file by type (a load gives entities other slots).
  std::vector<float> ManaOfType(const std::string& entities, const std::string& byType, unsigned long slot) {
    const std::vector<std::string> model = SimTestEntityRow(entities, slot);
    std::vector<float> manas;
    if (model.size() <= kManaWord) return manas;
    std::istringstream lines(byType);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::vector<std::string> row;
      for (std::string word; words >> word;) row.push_back(word);
      if (row.size() > kManaWord && row[2] == model[2]) manas.push_back(SimTestEntityFloat(row, kManaWord));
    }
    return manas;
  }
};

// Saved between the first and the second cast, then continued in a fresh
// process: the loaded mage keeps its mana and its weapon's mana chains, the
// later casts are paid and refused as in the uninterrupted run, and both
// agree to the end (every state line, every gathering's frame and every
// entity).
TEST_F(SpellTrialContinued, SavedBetweenTwoCastsItAgreesToTheEnd) {
  std::string whole;
  std::string loaded;
  ExpectContinuedAgrees(75, &whole, &loaded);
  EXPECT_EQ(ManaOfType(whole, loaded, kMageSlot), std::vector<float>{10.0f});
}

// Saved after the barracks was finished and before the first Fire Rain:
// the loaded player's count of standing barracks keeps Sunfire allowed, and
// the sage's Fire Rains are paid as in the uninterrupted run.
TEST_F(SpellTrialContinued, SavedBetweenTheBarracksAndTheFirstFireRainItAgreesToTheEnd) {
  std::string whole;
  std::string loaded;
  ExpectContinuedAgrees(960, &whole, &loaded);
  EXPECT_EQ(ManaOfType(whole, loaded, kSageSlot), std::vector<float>{20.0f});
  EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(whole, kHallSlot), kHpWord), kHallEndHp);
}

// Saved between two gifts of gold and after the evaluating runs' wood, then
// continued: the loaded magus goes on casting at the hall on the same
// frames, so both players' resources agree to the end.
TEST_F(SpellTrialContinued, SavedBetweenTwoGiftsItAgreesToTheEnd) {
  std::string whole;
  std::string loaded;
  ExpectContinuedAgrees(450, &whole, &loaded);
  EXPECT_EQ(ManaOfType(whole, loaded, kMagusSlot), std::vector<float>{100.0f});
}

// Saved while the warlock holds the swordsman @13 in its grip (cast at
// about frame 525, 4 s), then continued: the grip ends in the loaded game on
// the same frame, the warlock's lock is released and it follows the move
// order of frame 700 as in the uninterrupted run.
TEST_F(SpellTrialContinued, SavedWhileASwordsmanIsGraspedItAgreesToTheEnd) {
  ExpectContinuedWarlockWalkedAway(540);
}

// Saved while the warlock holds the swordsman @13 in its second grip (its
// attack order grasps again at about frame 660, until about 780), then
// continued: the loaded warlock's attack and harvest orders are blocked
// again as in the uninterrupted run, so the move order of frame 700 takes
// the place of its attack and it walks north-east.
TEST_F(SpellTrialContinued, SavedInTheSecondGripItAgreesToTheEnd) {
  ExpectContinuedWarlockWalkedAway(680);
}

// Saved while the shaman @17 is burrowed and the acolyte @18 is shifted,
// then continued: the burrower comes up beside the acolyte it dug to and
// the shifted acolyte takes its own form on the same frames as in the
// uninterrupted run (every gathering and state line agree), and the goblin
// form and the raise that follow end alike.
TEST_F(SpellTrialContinued, SavedWhileOneIsBurrowedAndOneShiftedItAgreesToTheEnd) {
  const std::string whole = ContinuedWhole(225);
  ExpectTheShamansCornerAtTheEnd(whole);
}

// Saved between the two raises (the first at about frame 225, the second
// at about 365), then continued: the game's raise count comes back with the
// save, so the second raise makes the swordsman of the uninterrupted run.
TEST_F(SpellTrialContinued, SavedBetweenTwoRaisesItAgreesToTheEnd) {
  const std::string whole = ContinuedWhole(300);
  ExpectThePriestsCornerAtTheEnd(whole);
}

// Saved while the rune waits on the acolyte walking to the swordsman, then
// continued: the loaded trigger keeps its settler, so the rune's chain
// runs for the acolyte again, and the guardians stand and slay the
// swordsman on the same frames.
TEST_F(SpellTrialContinued, SavedWhileTheRuneWaitsItAgreesToTheEnd) {
  const std::string whole = ContinuedWhole(450);
  EXPECT_TRUE(SimTestEntityRow(whole, kRuneSlot).empty()) << whole;
  EXPECT_EQ(TrialLaterOfType(whole, kArcherType).size(), 3u) << whole;
}

// Saved while the three guardian archers share their life link, then
// continued: each loaded link keeps its list of the three (the first with
// the share, which divides the maxima the load takes from the type once
// more), so at frame 760 they stand at a third of their hit points as in
// the uninterrupted run, and fall with their timed life as there.
TEST_F(SpellTrialContinued, SavedWhileTheGuardiansAreLinkedItAgreesToTheEnd) {
  std::string linked;
  std::string loadedLinked;
  ExpectContinuedAgreesAt(700, 760, &linked, &loadedLinked);
  for (const std::vector<std::string>& stone : TrialLaterOfType(loadedLinked, kArcherType))
    EXPECT_EQ(SimTestEntityFloat(stone, kHpWord), 80.0f / 3.0f) << stone[0];
  const std::string whole = ContinuedWhole(700);
  const std::vector<std::vector<std::string>> stones = TrialLaterOfType(whole, kArcherType);
  ASSERT_EQ(stones.size(), 3u) << whole;
  for (const std::vector<std::string>& stone : stones) EXPECT_EQ(SimTestEntityFloat(stone, kHpWord), 0.0f) << stone[0];
}

// Saved while the boulder rolls, after its first two touches, then
// continued: the loaded boulder keeps the units it touched and its damage
// dealt, so it touches each of the other two once and falls at the
// fourth touch as in the uninterrupted run.
TEST_F(SpellTrialContinued, SavedWhileTheBoulderRollsItAgreesToTheEnd) {
  const std::string whole = ContinuedWhole(1020);
  ExpectTheBoulderFellAtItsFourthTouch(whole);
}

// Saved while the concord lasts (its start paid, its sustained runs going
// on), then continued: the loaded group goes on paying on the same frames
// and ends as in the uninterrupted run.
TEST_F(SpellTrialContinued, SavedWhileTheConcordLastsItAgreesToTheEnd) {
  const std::string whole = ContinuedWhole(885);
  for (unsigned long slot = kFirstAdeptSlot; slot <= kLastAdeptSlot; ++slot)
    EXPECT_LT(SimTestEntityFloat(SimTestEntityRow(whole, slot), kManaWord), 0.2f) << slot;
}

// Saved while the Binding holds the swordsman @12 (its maximum raised to
// 220, slowed, its commands locked, held in place by the stun's pause
// while its area record stands idle), then continued: the loaded item
// ends on the frame of the uninterrupted run and takes back exactly what it
// gave (115 again by frame 990, the slow not given twice by the load,
// every entity as in the uninterrupted run to that frame), and both runs
// agree to the end.
TEST_F(SpellTrialContinued, SavedWhileTheBindingHoldsItAgreesToTheEnd) {
  std::string whole;
  std::string loaded;
  ExpectContinuedAgreesAt(900, 990, &whole, &loaded);
  EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(whole, kBoundSlot), kHpWord), 115.0f) << whole;
  ContinuedWhole(900);
}

// Saved while the called guards stand, then continued: the loaded guards
// keep their timed-life items' start, so they fall in frame 822 as in the
// uninterrupted run (standing at 821), and both runs agree to the end.
TEST_F(SpellTrialContinued, SavedWhileTheCalledGuardsStandTheyFallOnTheSameFrame) {
  for (const LONG end : {kGuardsGoneFrame - 1, kGuardsGoneFrame}) {
    SCOPED_TRACE(end);
    std::string whole;
    std::string loaded;
    ExpectContinuedAgreesAt(600, end, &whole, &loaded);
    const float hp = end < kGuardsGoneFrame ? 96.0f : 0.0f;
    for (unsigned long slot = kFirstGuardSlot; slot <= kLastGuardSlot; ++slot) {
      EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(whole, slot), kHpWord), hp) << slot;
      EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(loaded, slot), kHpWord), hp) << slot;
    }
  }
  ContinuedWhole(600);
}

// Saved in the middle of the meteor shower (cast at about frame 545; two
// of its six meteors have fallen by frame 600), then continued: the loaded
// shower keeps its clock and drops the other four on the same frames at the
// same places (every state line and every entity agree).
TEST_F(SpellTrialContinued, SavedInTheMiddleOfTheShowerItAgreesToTheEnd) {
  const std::string whole = ContinuedWhole(600);
  ExpectThePriestsCornerAtTheEnd(whole);
}

// Saved after Field Lore has ended (frame 170) and while the peasant queued
// behind it is being made (frame 621), then continued: the player's own
// copy of the peasant type travels in the saved game, so the loaded house
// makes the peasant with the research's 50 hit points, and the rest agrees
// to the end.
TEST_F(SpellTrialContinued, SavedAfterTheResearchBeforeThePeasantIsMadeItAgreesToTheEnd) {
  std::string whole;
  std::string loaded;
  ExpectContinuedAgrees(400, &whole, &loaded);
  const std::vector<std::string> made = SimTestEntityRow(loaded, kMadePeasantSlot);
  ASSERT_GT(made.size(), kHpWord) << loaded;
  EXPECT_EQ(made[2], kPeasantType);
  EXPECT_EQ(SimTestEntityFloat(made, kHpWord), 50.0f);
  for (unsigned long slot = kFirstPeasantSlot; slot <= kLastPeasantSlot; ++slot)
    EXPECT_EQ(SimTestEntityFloat(SimTestEntityRow(loaded, slot), kHpWord), 50.0f) << slot;
}

// The program's start-up registers the random start before a run (the
// game control's registration: a tester variable with the default 1, which
// answers its default outside the tester mode). The run still starts every
// player where the scenario places it and draws nothing for it: its output
// and its entities are those of the tests' runs, whose process has no such
// registration.
TEST_F(SpellTrialRun, TheProgramsStartUpRegistrationsLeaveTheOutputAsTheTestsRunsPrintIt) {
  constexpr LONG kFrames = 90;
  const SRun plain = Run(Options("plain.entities", kFrames), "plain");
  ASSERT_EQ(plain.status, kSimExitOk) << plain.errors;
  const fs::path out = m_Folder / "registered.out";
  const SSimulationOptions options = Options("registered.entities", kFrames);
  const int answer = SimTestInChild([&] {
    if (g_pConsole == nullptr && CreateConsole(0, CONSOLE_VERSION) != 0) return 97;
    if (CPlayer::Init() != kPlayerInitOk) return 96;
    const int index = g_pConsole->FindVariable("plr_RandomStartLocations");
    if (index <= 0 || g_pConsole->GetVariableFloat(index) != 1.0f) return 95;
    std::FILE* o = std::fopen(out.c_str(), "wb");
    if (o == nullptr) return 98;
    const int status = RunSimulation(options, o, stderr);
    std::fclose(o);
    return 10 + status;
  });
  ASSERT_EQ(answer, 10 + kSimExitOk);
  EXPECT_EQ(SimTestReadText(out), plain.out);
  EXPECT_EQ(Entities("registered.entities"), Entities("plain.entities"));
}

}  // namespace spell_trial_test
