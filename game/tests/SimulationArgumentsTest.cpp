/*
 * Checks how the words of a headless run's command line become an SSimulationOptions, and three
 * helpers around it: the reading of the forge hook's variable and the naming and placing of save
 * files. SSimArgv turns a list of words into the count and char pointers the parser takes, and a
 * new options object for each command line keeps one line's values out of the next. Accepted lines
 * are checked field by field, refused ones by the exact text of their error. The forge hook's test
 * also changes the process environment, which it puts back at its end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "game/SimulationNet.h"
#include "game/SimulationRunner.h"

namespace {

// The arguments as the program gets them, the program's name first.
struct SSimArgv {
  // The name goes in before any pointer is taken: an insert at the front shifts the strings and
  // may reallocate them, and a short string commonly keeps its characters inside the object
  // itself, so earlier pointers would be left pointing at the wrong place.
  explicit SSimArgv(std::vector<std::string> words) : strings(std::move(words)) {
    strings.insert(strings.begin(), "Vorna");
    // No null pointer is added after the last word, so a reader of the list must stop at Count().
    for (std::string& s : strings) pointers.push_back(s.data());
  }
  // Counts the program's name too: the words "-data" and "/d/" give 3.
  int Count() { return static_cast<int>(pointers.size()); }
  // Owns the characters that pointers refers to. It must stay unchanged once the constructor is
  // done, and a copied SSimArgv would still point into the strings of the one it was copied from.
  std::vector<std::string> strings;
  std::vector<char*> pointers;
};

TEST(SimulationArguments, TheHeadlessModeTakesItsOptions) {
  // The first extra save is asked for at frame 451, one past the last frame of 450, and the later
  // one at frame 10, so the parser must accept both a save after the last frame and saves out of
  // order.
  SSimArgv args({"-data", "/d/", "-simulate", "Sample.scn", "-frames", "450", "-script", "s.txt", "-expect", "e.txt",
                 "-save-at", "451", "a.sav", "-save-at", "10", "b.sav", "-seed", "9", "-out", "/tmp/o", "-entities", "e.list"});
  ASSERT_TRUE(IsSimulationCommandLine(args.Count(), args.pointers.data()));
  SSimulationOptions options;
  std::string error;
  // A failed ASSERT leaves the whole test at once, so no field is read from a line that was
  // refused; the streamed error then shows the parser's own message.
  ASSERT_TRUE(ParseSimulationArguments(args.Count(), args.pointers.data(), options, error)) << error;
  EXPECT_EQ(options.strScenario, "Sample.scn");
  EXPECT_EQ(options.iLastFrame, 450);
  EXPECT_EQ(options.strScriptPath, "s.txt");
  EXPECT_EQ(options.strExpectPath, "e.txt");
  EXPECT_EQ(options.dwSeed, 9u);
  EXPECT_EQ(options.strSaveFolder, "/tmp/o");
  // The one -out option fills both folders, the saves' and the dumps'.
  EXPECT_EQ(options.strDumpFolder, "/tmp/o");
  EXPECT_EQ(options.strEntitiesPath, "e.list");
  ASSERT_EQ(options.extraSaves.size(), 2u);
  // The saves keep the order of the command line and are not sorted by frame: 451 stays ahead of
  // 10.
  EXPECT_EQ(options.extraSaves[0], (std::pair<LONG, std::string>{451, "a.sav"}));
  EXPECT_EQ(options.extraSaves[1], (std::pair<LONG, std::string>{10, "b.sav"}));
  // Options absent from the long line above must stay off, so a parser that turned one on by
  // default would fail here.
  EXPECT_FALSE(options.bLocalSlotGiven);
  EXPECT_FALSE(options.bPrintStatistics);
  EXPECT_FALSE(options.bRushMode);
  SSimArgv rush({"-simulate", "S.scn", "-mi"});
  SSimulationOptions rushing;
  ASSERT_TRUE(ParseSimulationArguments(rush.Count(), rush.pointers.data(), rushing, error)) << error;
  EXPECT_TRUE(rushing.bRushMode);
  EXPECT_EQ(rushing.dwComputerSlots, 0u);
  EXPECT_FALSE(rushing.bPrintArmies);
  // Computer players for human slots, each -ai its slot (both ends of the
  // range, one twice), and the army lines.
  SSimArgv computers({"-simulate", "S.scn", "-ai", "0", "-ai", "11", "-ai", "0", "-armies"});
  SSimulationOptions played;
  ASSERT_TRUE(ParseSimulationArguments(computers.Count(), computers.pointers.data(), played, error)) << error;
  // One bit for each slot, bit n for slot n: slot 0 gives 0x001 and slot 11 gives 0x800, together
  // 0x801. The second "-ai 0" sets a bit that is already set, so a repeat neither fails nor
  // changes the mask; adding instead of or-ing would give 0x802.
  EXPECT_EQ(played.dwComputerSlots, 0x801u);
  EXPECT_TRUE(played.bPrintArmies);
  SSimArgv stats({"-simulate", "S.scn", "-stats"});
  SSimulationOptions withStats;
  ASSERT_TRUE(ParseSimulationArguments(stats.Count(), stats.pointers.data(), withStats, error)) << error;
  EXPECT_TRUE(withStats.bPrintStatistics);
  EXPECT_FALSE(withStats.bRealtime);
  EXPECT_FALSE(withStats.bPrintPlayers);
  SSimArgv players({"-simulate", "S.scn", "-players"});
  SSimulationOptions withPlayers;
  ASSERT_TRUE(ParseSimulationArguments(players.Count(), players.pointers.data(), withPlayers, error)) << error;
  EXPECT_TRUE(withPlayers.bPrintPlayers);
  // The neighbouring print option must stay off, which catches a word that sets the wrong flag or
  // more than one.
  EXPECT_FALSE(withPlayers.bPrintResources);
  SSimArgv resources({"-simulate", "S.scn", "-resources"});
  SSimulationOptions withResources;
  ASSERT_TRUE(ParseSimulationArguments(resources.Count(), resources.pointers.data(), withResources, error)) << error;
  EXPECT_TRUE(withResources.bPrintResources);
  EXPECT_FALSE(withResources.bPrintBases);
  SSimArgv bases({"-simulate", "S.scn", "-bases"});
  SSimulationOptions withBases;
  ASSERT_TRUE(ParseSimulationArguments(bases.Count(), bases.pointers.data(), withBases, error)) << error;
  EXPECT_TRUE(withBases.bPrintBases);
  EXPECT_FALSE(withBases.bPrintResources);
  // Frames paced on the wall clock (a trainer beside the run).
  SSimArgv paced({"-simulate", "S.scn", "-realtime"});
  SSimulationOptions pacing;
  ASSERT_TRUE(ParseSimulationArguments(paced.Count(), paced.pointers.data(), pacing, error)) << error;
  EXPECT_TRUE(pacing.bRealtime);
  // The sound heard on the null device and the maps' weather, each alone
  // and together; neither is on unless asked for.
  EXPECT_FALSE(pacing.bPrintSounds);
  EXPECT_FALSE(pacing.bPrintWeather);
  // The last row starts from -load and gives the two words in the other order, so neither the kind
  // of start nor the order may matter.
  for (const auto& [words, sounds, weather] :
       std::vector<std::tuple<std::vector<std::string>, bool, bool>>{
           {{"-simulate", "S.scn", "-sounds"}, true, false},
           {{"-simulate", "S.scn", "-weather"}, false, true},
           {{"-load", "a.sav", "-weather", "-sounds"}, true, true}}) {
    SSimArgv heard(words);
    SSimulationOptions hearing;
    ASSERT_TRUE(ParseSimulationArguments(heard.Count(), heard.pointers.data(), hearing, error)) << error;
    EXPECT_EQ(hearing.bPrintSounds, sounds);
    EXPECT_EQ(hearing.bPrintWeather, weather);
  }
  SSimArgv plain({"-data", "/d/"});
  // A line with only -data is not a headless run, although -data is accepted within one.
  EXPECT_FALSE(IsSimulationCommandLine(plain.Count(), plain.pointers.data()));
  // The slot the run plays, at both ends of its range.
  for (const char* slot : {"0", "11"}) {
    SSimArgv local({"-simulate", "S.scn", "-local", slot});
    SSimulationOptions played;
    ASSERT_TRUE(ParseSimulationArguments(local.Count(), local.pointers.data(), played, error)) << error;
    // Slot 0 is a real choice, so the number alone could not tell "-local 0" from no -local; this
    // flag does.
    EXPECT_TRUE(played.bLocalSlotGiven);
    EXPECT_EQ(played.iLocalSlot, std::atoi(slot));
  }
}

TEST(SimulationArguments, BadOptionsNameTheirFault) {
  struct Case {
    // A word lacking one of its values is reported as "unknown or incomplete", while a value that
    // is there but out of range gets the option's own message. So "-save-at 40" without a file
    // name reads differently from "-save-at 2 a.sav". A number must fill its whole word: "9x" is
    // refused, not read as 9.
    std::vector<std::string> words;
    // The complete message, limits included: changing a range in the parser means changing its
    // rows here.
    const char* error;
  } cases[] = {
      {{"-simulate", "S.scn", "-frames", "2"}, "-frames takes a frame from 3 to 10000000"},
      {{"-simulate", "S.scn", "-frames", "10000001"}, "-frames takes a frame from 3 to 10000000"},
      {{"-simulate", "S.scn", "-frames", "9x"}, "-frames takes a frame from 3 to 10000000"},
      {{"-simulate", "S.scn", "-seed", "-1"}, "-seed takes a number from 0 to 2147483647"},
      {{"-simulate", "S.scn", "-save-at", "2", "a.sav"},
       "-save-at takes a frame from 3 to 10000000 and a file name"},
      {{"-simulate", "S.scn", "-save-at", "40"}, "unknown or incomplete argument \"-save-at\""},
      {{"-simulate", "S.scn", "-fly"}, "unknown or incomplete argument \"-fly\""},
      {{"-simulate"}, "unknown or incomplete argument \"-simulate\""},
      {{"-simulate", "S.scn", "-load", "a.sav"}, "either -simulate <scenario> or -load <save> is needed"},
      {{"-frames", "40", "-load"}, "unknown or incomplete argument \"-load\""},
      {{"-simulate", "S.scn", "-local", "12"}, "-local takes a player slot from 0 to 11"},
      {{"-simulate", "S.scn", "-local", "-1"}, "-local takes a player slot from 0 to 11"},
      {{"-simulate", "S.scn", "-local"}, "unknown or incomplete argument \"-local\""},
      {{"-simulate", "S.scn", "-ai", "12"}, "-ai takes a player slot from 0 to 11"},
      {{"-simulate", "S.scn", "-ai", "-1"}, "-ai takes a player slot from 0 to 11"},
      {{"-simulate", "S.scn", "-ai"}, "unknown or incomplete argument \"-ai\""},
      {{"-simulate", "S.scn", "-armies", "1"}, "unknown or incomplete argument \"1\""},
      // -sounds and -weather take no value; a LAN game's copies keep the
      // machine's clock, which the run's sound would take over.
      {{"-simulate", "S.scn", "-sounds", "s.txt"}, "unknown or incomplete argument \"s.txt\""},
      {{"-simulate", "S.scn", "-weather", "0"}, "unknown or incomplete argument \"0\""},
      {{"-simulate", "S.scn", "-bases", "1"}, "unknown or incomplete argument \"1\""},
      {{"-simulate", "S.scn", "-sounds", "-net-host", "9000"}, "-sounds plays a game of this machine, not a LAN game"},
      {{"-simulate", "S.scn", "-net-join", "127.0.0.1:9000", "-sounds"},
       "-sounds plays a game of this machine, not a LAN game"},
      // -stats takes no value.
      {{"-simulate", "S.scn", "-stats", "1"}, "unknown or incomplete argument \"1\""},
      // A LAN game's options.
      {{"-simulate", "S.scn", "-net-host", "0"}, "-net-host takes a port from 1 to 65535"},
      {{"-simulate", "S.scn", "-net-host", "65536"}, "-net-host takes a port from 1 to 65535"},
      {{"-simulate", "S.scn", "-net-host"}, "unknown or incomplete argument \"-net-host\""},
      {{"-simulate", "S.scn", "-net-players", "1"}, "-net-players takes a count from 2 to 12"},
      {{"-simulate", "S.scn", "-net-players", "13"}, "-net-players takes a count from 2 to 12"},
      {{"-simulate", "S.scn", "-net-join", "127.0.0.1"},
       "-net-join takes a host's address and port (\"127.0.0.1:8871\")"},
      {{"-simulate", "S.scn", "-net-join", "host:12"},
       "-net-join takes a host's address and port (\"127.0.0.1:8871\")"},
      {{"-simulate", "S.scn", "-net-timeout", "0"}, "-net-timeout takes a time-out from 1 to 86400000 ms"},
      {{"-simulate", "S.scn", "-net-timeout", "86400001"}, "-net-timeout takes a time-out from 1 to 86400000 ms"},
      // A chess game's options: a level 2, 4, 6 or 8, a delay of 1 to
      // 10000 frames, a thread wait of 0 to 10000 ms.
      {{"-simulate", "S.scn", "-chess-level", "0"}, "-chess-level takes a level of 2, 4, 6 or 8"},
      {{"-simulate", "S.scn", "-chess-level", "3"}, "-chess-level takes a level of 2, 4, 6 or 8"},
      {{"-simulate", "S.scn", "-chess-level", "10"}, "-chess-level takes a level of 2, 4, 6 or 8"},
      {{"-simulate", "S.scn", "-chess-level"}, "unknown or incomplete argument \"-chess-level\""},
      {{"-simulate", "S.scn", "-chess-delay", "0"}, "-chess-delay takes a count of frames from 1 to 10000"},
      {{"-simulate", "S.scn", "-chess-delay", "10001"}, "-chess-delay takes a count of frames from 1 to 10000"},
      {{"-simulate", "S.scn", "-chess-slow", "-1"}, "-chess-slow takes a wait from 0 to 10000 ms"},
      {{"-simulate", "S.scn", "-chess-slow", "10001"}, "-chess-slow takes a wait from 0 to 10000 ms"},
      {{"-simulate", "S.scn", "-net-host", "9000", "-net-join", "127.0.0.1:9000"},
       "a copy either hosts (-net-host) or joins (-net-join)"},
      {{"-load", "a.sav", "-net-host", "9000"}, "a LAN game starts from a scenario (-simulate), not from a save"},
  };
  // The checks in this loop are EXPECTs, so one failing row does not hide the rows after it.
  for (Case& c : cases) {
    SSimArgv args(c.words);
    SSimulationOptions options;
    std::string error;
    EXPECT_FALSE(ParseSimulationArguments(args.Count(), args.pointers.data(), options, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
  // The limits themselves are taken.
  SSimArgv limits({"-load", "a.sav", "-frames", "10000000", "-seed", "2147483647"});
  SSimulationOptions options;
  std::string error;
  EXPECT_TRUE(ParseSimulationArguments(limits.Count(), limits.pointers.data(), options, error)) << error;
  EXPECT_EQ(options.iLastFrame, 10000000);
  EXPECT_EQ(options.dwSeed, 2147483647u);
  EXPECT_FALSE(options.IsNetGame());
  // A chess game's options at the ends of their ranges.
  struct ChessCase {
    std::vector<std::string> words;
    // A level or delay of 0 can only mean that the option was not given, since the parser refuses
    // 0 for both. For the thread wait 0 is also the lowest legal value, so "-chess-slow 0" and no
    // option at all end up the same.
    LONG level, delay, slow;
  } chess[] = {
      {{"-simulate", "S.scn", "-chess-level", "2", "-chess-delay", "1", "-chess-slow", "0"}, 2, 1, 0},
      {{"-simulate", "S.scn", "-chess-level", "8", "-chess-delay", "10000", "-chess-slow", "10000"}, 8, 10000, 10000},
      {{"-simulate", "S.scn"}, 0, 0, 0},
  };
  for (ChessCase& c : chess) {
    SSimArgv args(c.words);
    SSimulationOptions chessOptions;
    ASSERT_TRUE(ParseSimulationArguments(args.Count(), args.pointers.data(), chessOptions, error)) << error;
    EXPECT_EQ(chessOptions.iChessLevel, c.level);
    EXPECT_EQ(chessOptions.iChessDelayFrames, c.delay);
    EXPECT_EQ(chessOptions.iChessThreadDelayMs, c.slow);
  }
  // Top of each range: port 65535, 12 players and 86400000 ms, which is 24 * 60 * 60 * 1000, a
  // full day.
  SSimArgv host({"-simulate", "S.scn", "-net-host", "65535", "-net-players", "12", "-net-timeout", "86400000"});
  SSimulationOptions hosting;
  ASSERT_TRUE(ParseSimulationArguments(host.Count(), host.pointers.data(), hosting, error)) << error;
  EXPECT_EQ(hosting.iNetHostPort, 65535);
  EXPECT_EQ(hosting.iNetPlayers, 12);
  EXPECT_EQ(hosting.iNetTimeoutMs, 86400000);
  EXPECT_TRUE(hosting.IsNetGame());
  SSimArgv guest({"-simulate", "S.scn", "-net-join", "127.0.0.1:1", "-net-players", "2", "-net-timeout", "1"});
  SSimulationOptions joining;
  ASSERT_TRUE(ParseSimulationArguments(guest.Count(), guest.pointers.data(), joining, error)) << error;
  EXPECT_EQ(joining.strNetJoin, "127.0.0.1:1");
  // A joining copy has no port to host on, and -1 marks that; the port it connects to stays inside
  // strNetJoin.
  EXPECT_EQ(joining.iNetHostPort, -1);
  EXPECT_EQ(joining.iNetPlayers, 2);
  EXPECT_EQ(joining.iNetTimeoutMs, 1);
  EXPECT_TRUE(joining.IsNetGame());
}

// The forge hook's variable: a frame from 1 and a slot from 0 to 11.
TEST(SimulationArguments, TheForgeHookTakesAFrameAndASlot) {
  // For a refused text, frame and slot in the row are only fillers and are not compared. The rows
  // try both sides of the limits (frames 0 and 10000001, slot 12), a missing slot, a third number
  // and a word in place of the frame; a blank after the slot is still accepted.
  struct Case {
    const char* text;
    bool taken;
    LONG frame;
    int slot;
  } cases[] = {
      {"300 0", true, 300, 0},   {"1 11", true, 1, 11},     {"10000000 3 ", true, 10000000, 3},
      {"0 1", false, 0, 0},      {"300 12", false, 0, 0},   {"300", false, 0, 0},
      {"300 1 2", false, 0, 0},  {"x 1", false, 0, 0},      {"", false, 0, 0},
      {"10000001 1", false, 0, 0},
  };
  const char* kept = std::getenv("VORNA_TEST_FORGE");
  // Copied before the first setenv, because changing the variable may invalidate the text getenv
  // returned. After that, kept serves only to tell whether the variable was set at all.
  const std::string before = kept != nullptr ? kept : "";
  for (const Case& c : cases) {
    // The last argument, 1, makes setenv replace the value of the previous row; with 0 the first
    // text would stay for the whole loop.
    setenv("VORNA_TEST_FORGE", c.text, 1);
    LONG frame = 0;
    int slot = 0;
    EXPECT_EQ(SimReadForgeHook(frame, slot), c.taken) << c.text;
    // What the hook leaves in frame and slot after a refusal is deliberately not pinned down.
    if (!c.taken) continue;
    EXPECT_EQ(frame, c.frame) << c.text;
    EXPECT_EQ(slot, c.slot) << c.text;
  }
  // An unset variable is a case of its own, apart from one holding a bad text.
  unsetenv("VORNA_TEST_FORGE");
  LONG frame = 0;
  int slot = 0;
  EXPECT_FALSE(SimReadForgeHook(frame, slot));
  // Restores the caller's value for tests that run later in this process; if there was none, the
  // variable just stays unset. The checks above are EXPECTs, so a failure among them still reaches
  // this line.
  if (kept != nullptr) setenv("VORNA_TEST_FORGE", before.c_str(), 1);
}

}  // namespace

// The game's saved game written beside a save of the run: a final ".sav"
// gives way to ".game.sav", any other name (another ending, ".sav" inside
// or in capitals, a name that is only the ending) keeps itself whole.
TEST(SimulationArguments, TheGamesSavedGameIsNamedAfterTheRunsSave) {
  // The four characters of a final ".sav" are replaced: "at300.sav" becomes "at300" plus
  // ".game.sav". In "a.sav.b" the ".sav" is not at the end, so the new ending is added to the
  // whole name.
  const std::pair<const char*, const char*> cases[] = {
      {"at300.sav", "at300.game.sav"}, {"run", "run.game.sav"},          {"run.bin", "run.bin.game.sav"},
      {"a.sav.b", "a.sav.b.game.sav"}, {"RUN.SAV", "RUN.SAV.game.sav"}, {"sav", "sav.game.sav"},
      {"x.sav", "x.game.sav"},
  };
  for (const auto& [name, game] : cases) EXPECT_EQ(SimGameSaveName(name), game) << name;
}

// A run's files go into the -out folder, but an absolute name stands as it
// is (it was put under the folder, a path that cannot exist).
TEST(SimulationArguments, ASaveGoesIntoTheOutFolderUnlessItsNameIsAbsolute) {
  const struct {
    const char* folder;
    const char* name;
    // A slash joins folder and name only where the folder lacks one, so "out" and "out/" give the
    // same path, and with no folder the name stays as it is. A relative name with its own
    // directory, such as "sub/a.sav", still goes under the folder.
    const char* path;
  } cases[] = {
      {"", "at300.sav", "at300.sav"},           {"out", "at300.sav", "out/at300.sav"},
      {"out/", "at300.sav", "out/at300.sav"},   {"out", "sub/a.sav", "out/sub/a.sav"},
      {"out", "/tmp/a.sav", "/tmp/a.sav"},      {"", "/tmp/a.sav", "/tmp/a.sav"},
  };
  for (const auto& c : cases) EXPECT_EQ(SimSavePath(c.folder, c.name), c.path) << c.folder << " + " << c.name;
}
