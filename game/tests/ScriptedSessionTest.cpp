// The scripted session's script reader and the replay's frame checksums
// (its "GSReplay.bin" entry), from hand-made texts and bytes; and the first
// scripted session of the real program on a display, heard through SDL's
// disk driver, its record, sound log and pictures pinned.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <zlib.h>

#include "StartupTestSupport.h"
#include "VornaTestPaths.h"
#include "game/tests/LanGuestScript.h"
#include "game/tests/XDisplayProbe.h"
#include "net/tests/ChatServerTestSupport.h"
#include "net/tests/LobbydAccounts.h"

#include "core/objects/VirtualClassType.h"
#include "engine/tests/GoldenPicture.h"
#include "game/session/ReplayChecksums.h"
#include "game/session/ScriptedSession.h"
#include "game/startup/StartupState.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32InstanceLock.h"

namespace {

TEST(SessionScript, EachEventBecomesItsPushesInOrder) {
  std::vector<SSessionEvent> events;
  std::string error;
  ASSERT_TRUE(ParseSessionScript("# the menu\n"
                                 "5 key Return\n"
                                 "\n"
                                 "7 click right 100 200   # harvest\r\n"
                                 "7 down left 1 2\n"
                                 "8 up left 3 4\n"
                                 "9 keydown Left Ctrl\n"
                                 "9 keyup Left Ctrl\n"
                                 "10 text session1\n"
                                 "11 shot a.tga\n"
                                 "11 hud\n"
                                 "11 controls\n"
                                 "12 move 0 32767\n"
                                 "40 end\n",
                                 events, error))
      << error;
  struct SWant {
    DWORD pass;
    SSessionEvent::EKind kind;
    int code, x, y;
  };
  const SWant want[] = {
      {5, SSessionEvent::kKeyDown, 40, 0, 0},    {5, SSessionEvent::kKeyUp, 40, 0, 0},
      {7, SSessionEvent::kMove, 3, 100, 200},    {7, SSessionEvent::kButtonDown, 3, 100, 200},
      {7, SSessionEvent::kButtonUp, 3, 100, 200}, {7, SSessionEvent::kButtonDown, 1, 1, 2},
      {8, SSessionEvent::kButtonUp, 1, 3, 4},    {9, SSessionEvent::kKeyDown, 224, 0, 0},
      {9, SSessionEvent::kKeyUp, 224, 0, 0},     {10, SSessionEvent::kText, 0, 0, 0},
      {11, SSessionEvent::kShot, 0, 0, 0},       {11, SSessionEvent::kHud, 0, 0, 0},
      {11, SSessionEvent::kControls, 0, 0, 0},   {12, SSessionEvent::kMove, 0, 0, 32767},
      {40, SSessionEvent::kEnd, 0, 0, 0},
  };
  ASSERT_EQ(events.size(), std::size(want));
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].dwPass, want[i].pass);
    EXPECT_EQ(events[i].eKind, want[i].kind);
    EXPECT_EQ(events[i].iCode, want[i].code);  // SDL scancodes: Return 40, Left Ctrl 224
    EXPECT_EQ(events[i].iX, want[i].x);
    EXPECT_EQ(events[i].iY, want[i].y);
  }
  EXPECT_EQ(events[9].strText, "session1");
  EXPECT_EQ(events[10].strText, "a.tga");
  EXPECT_EQ(events[3].iLine, 4);
}

TEST(SessionScript, ALineItCannotReadIsRefusedWithItsNumberAndNothingIsKept) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"x key Return", "line 1: no pass number \"x\""},
      {"-1 key Return", "line 1: no pass number \"-1\""},
      {"10000001 key Return", "line 1: no pass number \"10000001\""},
      {"5", "line 1: no event"},
      {"5 jump", "line 1: no event \"jump\""},
      {"5 key Nokey", "line 1: no key \"Nokey\""},
      {"5 key", "line 1: no key \"\""},
      {"5 click middle 1 2", "line 1: no button (left or right)"},
      {"5 move 1", "line 1: no point"},
      {"5 move 1 32768", "line 1: no point"},
      {"5 move 1 2 3", "line 1: words after the point"},
      {"6 key A\n5 key B", "line 2: the pass goes back"},
      {"5 text", "line 1: a text of 1 to 31 bytes"},
      {"5 text 0123456789012345678901234567890x", "line 1: a text of 1 to 31 bytes"},
      {"5 shot", "line 1: no file name"},
      {"5 end now", "line 1: \"end\" takes nothing"},
      {"5 hud now", "line 1: \"hud\" takes nothing"},
      {"5 controls now", "line 1: \"controls\" takes nothing"},
      {"5 wait", "line 1: no control to wait for"},
      {"5 wait StartBtn", "line 1: no count of passes (1 to 10000000)"},
      {"5 wait StartBtn 0", "line 1: no count of passes (1 to 10000000)"},
      {"5 wait StartBtn 10000001", "line 1: no count of passes (1 to 10000000)"},
      {"5 wait StartBtn many", "line 1: no count of passes (1 to 10000000)"},
      {"5 wait StartBtn 9 now", "line 1: words after the count"},
      {"5 pace", "line 1: no pace (0 to 1000 ms)"},
      {"5 pace 1001", "line 1: no pace (0 to 1000 ms)"},
      {"5 pace -1", "line 1: no pace (0 to 1000 ms)"},
      {"5 pace slow", "line 1: no pace (0 to 1000 ms)"},
      {"5 pace 33 now", "line 1: words after the pace"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<SSessionEvent> events(1);
    std::string error;
    EXPECT_FALSE(ParseSessionScript(c.text, events, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(events.size(), 1u);
  }
  // The limits themselves are taken.
  std::vector<SSessionEvent> events;
  std::string error;
  EXPECT_TRUE(ParseSessionScript("10000000 text 0123456789012345678901234567890\n", events, error)) << error;
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].dwPass, kSessionMaxPass);
  EXPECT_EQ(events[0].strText.size(), 31u);
}

TEST(SessionScript, AWaitNamesItsControlAndHowManyPassesItHolds) {
  std::vector<SSessionEvent> events;
  std::string error;
  ASSERT_TRUE(ParseSessionScript("5 wait LanStagingRoom.StartBtn 1\n6 wait JoinBtn 10000000  # the most\n", events, error))
      << error;
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].eKind, SSessionEvent::kWait);
  EXPECT_EQ(events[0].dwPass, 5u);
  EXPECT_EQ(events[0].strText, "LanStagingRoom.StartBtn");
  EXPECT_EQ(events[0].iCode, 1);
  EXPECT_EQ(events[1].strText, "JoinBtn");
  EXPECT_EQ(events[1].iCode, 10000000);
  EXPECT_EQ(events[1].iLine, 2);
}

TEST(SessionScript, AReadyWaitAlsoAsksThatItsControlBeEnabled) {
  std::vector<SSessionEvent> events;
  std::string error;
  ASSERT_TRUE(ParseSessionScript("5 wait Start 3\n6 ready ButtonPanel_AutoPlay.Start 300\n", events, error)) << error;
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].eKind, SSessionEvent::kWait);
  EXPECT_EQ(events[0].iX, 0);
  EXPECT_EQ(events[1].eKind, SSessionEvent::kWait);
  EXPECT_EQ(events[1].strText, "ButtonPanel_AutoPlay.Start");
  EXPECT_EQ(events[1].iCode, 300);
  EXPECT_EQ(events[1].iX, 1);
  EXPECT_FALSE(ParseSessionScript("5 ready Start\n", events, error));
  EXPECT_EQ(error, "line 1: no count of passes (1 to 10000000)");
  // The timeline asks for the enabled control: a control only shown holds
  // the events after the ready wait until it runs out.
  ASSERT_TRUE(ParseSessionScript("1 ready Start 2\n2 key Return\n", events, error)) << error;
  CSessionTimeline ready(events);
  std::vector<bool> asked;
  const auto shownOnly = [&](const std::string&, bool enabled) {
    asked.push_back(enabled);
    return !enabled;
  };
  SSessionEvent event;
  EXPECT_EQ(ready.Next(1, shownOnly, event), CSessionTimeline::kNothing);
  EXPECT_EQ(ready.Next(2, shownOnly, event), CSessionTimeline::kNothing);
  EXPECT_EQ(ready.Next(3, shownOnly, event), CSessionTimeline::kWaitMissed);
  EXPECT_EQ(asked, std::vector<bool>(3, true));
}

TEST(SessionScript, APaceTakesItsMillisecondsFromNoneToASecond) {
  std::vector<SSessionEvent> events;
  std::string error;
  ASSERT_TRUE(ParseSessionScript("5 pace 33\n6 pace 1000\n7 pace 0  # as fast as it goes\n", events, error)) << error;
  ASSERT_EQ(events.size(), 3u);
  const int want[] = {33, 1000, 0};
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].eKind, SSessionEvent::kPace);
    EXPECT_EQ(events[i].dwPass, 5u + i);
    EXPECT_EQ(events[i].iCode, want[i]);
  }
}

// A script's timeline run pass by pass with the control first shown at a
// given pass (never when 0): each step as "<step> <pass> <event's line>".
std::vector<std::string> RunTimeline(const std::string& script, DWORD shownFrom, DWORD passes) {
  std::vector<SSessionEvent> events;
  std::string error;
  EXPECT_TRUE(ParseSessionScript(script, events, error)) << error;
  CSessionTimeline timeline(std::move(events));
  std::vector<std::string> steps;
  for (DWORD pass = 0; pass < passes; ++pass) {
    std::vector<std::string> asked;
    const auto shown = [&](const std::string& name, bool enabled) {
      asked.push_back(name);
      return !enabled && shownFrom != 0 && pass >= shownFrom;
    };
    SSessionEvent event;
    for (;;) {
      const CSessionTimeline::EStep step = timeline.Next(pass, shown, event);
      if (step == CSessionTimeline::kNothing) break;
      const char* word = step == CSessionTimeline::kEvent ? "event" : step == CSessionTimeline::kWaitMet ? "met" : "missed";
      steps.push_back(std::string(word) + " " + std::to_string(event.dwPass) + " " + std::to_string(event.iLine));
      EXPECT_EQ(pass, event.dwPass);
    }
    for (const std::string& name : asked) EXPECT_EQ(name, "StartBtn");
  }
  return steps;
}

TEST(SessionTimeline, AWaitHoldsTheEventsAfterItUntilTheControlShowsAtTheLatestAtItsLimit) {
  // Line 2 waits at pass 10 for at most 5 passes; the events after it
  // keep their distances from it.
  const std::string script = "4 key A\n10 wait StartBtn 5\n10 key B\n12 key C\n30 end\n";
  const struct {
    const char* name;
    DWORD shownFrom;
    std::vector<std::string> steps;
  } cases[] = {
      {"shown before the wait", 2,
       {"event 4 1", "event 4 1", "met 10 2", "event 10 3", "event 10 3", "event 12 4", "event 12 4", "event 30 5"}},
      {"shown two passes into it", 12,
       {"event 4 1", "event 4 1", "met 12 2", "event 12 3", "event 12 3", "event 14 4", "event 14 4", "event 32 5"}},
      {"shown at its last pass", 15,
       {"event 4 1", "event 4 1", "met 15 2", "event 15 3", "event 15 3", "event 17 4", "event 17 4", "event 35 5"}},
      {"shown one pass too late", 16, {"event 4 1", "event 4 1", "missed 15 2"}},
      {"never shown", 0, {"event 4 1", "event 4 1", "missed 15 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunTimeline(script, c.shownFrom, 60), c.steps);
  }
}

TEST(SessionTimeline, TheWaitsOfAScriptAddUpAndAOneStepWaitMeetsOrMissesAtOnce) {
  std::vector<SSessionEvent> events;
  std::string error;
  ASSERT_TRUE(ParseSessionScript("2 wait StartBtn 100\n3 wait JoinBtn 1\n5 key A\n", events, error)) << error;
  CSessionTimeline timeline(std::move(events));
  // StartBtn from pass 7 (held 5), JoinBtn from pass 9 (held 1 of 1).
  std::vector<std::string> steps;
  for (DWORD pass = 0; pass < 30; ++pass) {
    const auto shown = [&](const std::string& name, bool) { return name == "StartBtn" ? pass >= 7 : pass >= 9; };
    SSessionEvent event;
    for (CSessionTimeline::EStep step; (step = timeline.Next(pass, shown, event)) != CSessionTimeline::kNothing;)
      steps.push_back(std::to_string(static_cast<int>(step)) + "@" + std::to_string(event.dwPass));
  }
  const std::vector<std::string> want = {"2@7", "2@9", "1@11", "1@11"};
  EXPECT_EQ(steps, want);
  EXPECT_EQ(timeline.Delay(), 6u);
  EXPECT_TRUE(timeline.Done());
  // Shown only at pass 10, one past the one-pass wait's limit: a miss at 9,
  // and nothing falls due after it.
  ASSERT_TRUE(ParseSessionScript("2 wait StartBtn 100\n3 wait JoinBtn 1\n5 key A\n", events, error)) << error;
  CSessionTimeline late(std::move(events));
  steps.clear();
  for (DWORD pass = 0; pass < 30; ++pass) {
    const auto shown = [&](const std::string& name, bool) { return name == "StartBtn" ? pass >= 7 : pass >= 10; };
    SSessionEvent event;
    for (CSessionTimeline::EStep step; (step = late.Next(pass, shown, event)) != CSessionTimeline::kNothing;)
      steps.push_back(std::to_string(static_cast<int>(step)) + "@" + std::to_string(event.dwPass));
  }
  const std::vector<std::string> missed = {"2@7", "3@9"};
  EXPECT_EQ(steps, missed);
  EXPECT_FALSE(late.Done());
}

// The entry's bytes as the layout gives them: per record the class
// identifier of CGSReplay::CNode, the frame and 18 words, little-endian.
std::vector<BYTE> ChecksumBytes(const std::vector<std::pair<DWORD, DWORD>>& frames, DWORD classId) {
  std::vector<BYTE> bytes;
  const auto put = [&](DWORD v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  for (const auto& [frame, first] : frames) {
    put(classId);
    put(frame);
    for (DWORD i = 0; i < 18; ++i) put(first + i);
  }
  return bytes;
}

DWORD NodeId() { return g_VirtualClassTypes.FindIndex("CGSReplay::CNode"); }

TEST(ReplayChecksums, TheEntryReadsRecordByRecordAndIsWrittenAgainTheSame) {
  ASSERT_NE(NodeId(), XXX_NULL_CLASS_ID);
  const std::vector<BYTE> bytes = ChecksumBytes({{0, 7}, {30, 0x10000}, {60, 0xFFFFFFF0u}}, NodeId());
  ASSERT_EQ(bytes.size(), 3u * 80u);
  std::vector<SReplayChecksum> records;
  ASSERT_EQ(CReplayChecksums::Read(bytes.data(), static_cast<DWORD>(bytes.size()), records), 0u);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].dwFrame, 30u);
  EXPECT_EQ(records[1].adwWords[0], 0x10000u);
  EXPECT_EQ(records[2].adwWords[17], 0x1u);  // 0xFFFFFFF0 + 17 wraps
  EXPECT_EQ(CReplayChecksums::Write(records), bytes);
  // An empty entry is no record.
  EXPECT_EQ(CReplayChecksums::Read(nullptr, 0, records), 0u);
  EXPECT_TRUE(records.empty());
}

TEST(ReplayChecksums, ABrokenEntryIsRefusedWithItsCodeAndNothingIsRead) {
  const std::vector<BYTE> good = ChecksumBytes({{30, 1}, {60, 2}}, NodeId());
  std::vector<BYTE> cut(good.begin(), good.end() - 1);
  const struct {
    const char* name;
    std::vector<BYTE> bytes;
    DWORD code;
  } cases[] = {
      {"cut in its last record", cut, kReplayChecksumsCut},
      {"only a class identifier", std::vector<BYTE>(good.begin(), good.begin() + 4), kReplayChecksumsCut},
      {"another class", ChecksumBytes({{30, 1}}, NodeId() + 1), kReplayChecksumsBad},
      {"the null class", ChecksumBytes({{30, 1}}, XXX_NULL_CLASS_ID), kReplayChecksumsBad},
      {"a frame twice", ChecksumBytes({{30, 1}, {30, 2}}, NodeId()), kReplayChecksumsBad},
      {"a frame going back", ChecksumBytes({{60, 1}, {30, 2}}, NodeId()), kReplayChecksumsBad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SReplayChecksum> records(1);
    EXPECT_EQ(CReplayChecksums::Read(c.bytes.data(), static_cast<DWORD>(c.bytes.size()), records), c.code);
    EXPECT_EQ(records.size(), 1u);
  }
}

TEST(ReplayChecksums, AnEntryHoldsAtMostItsLimitOfRecords) {
  std::vector<BYTE> bytes = ChecksumBytes({{0, 0}}, NodeId());
  const std::size_t one = bytes.size();
  bytes.resize(one * (kReplayChecksumsMaxRecords + 1));
  for (DWORD i = 1; i <= kReplayChecksumsMaxRecords; ++i) {
    std::memcpy(bytes.data() + i * one, bytes.data(), one);
    std::memcpy(bytes.data() + i * one + 4, &i, 4);
  }
  std::vector<SReplayChecksum> records;
  EXPECT_EQ(CReplayChecksums::Read(bytes.data(), static_cast<DWORD>(one * kReplayChecksumsMaxRecords), records), 0u);
  EXPECT_EQ(records.size(), kReplayChecksumsMaxRecords);
  EXPECT_EQ(CReplayChecksums::Read(bytes.data(), static_cast<DWORD>(bytes.size()), records), kReplayChecksumsBad);
  EXPECT_EQ(records.size(), kReplayChecksumsMaxRecords);
}

TEST(ReplayChecksums, ARecordWordIsItsPairsTwoWordsAdded) {
  DWORD pairs[18][2] = {};
  pairs[0][0] = 0xFFFFFFFFu;
  pairs[0][1] = 2;
  pairs[17][0] = 5;
  pairs[17][1] = 0x10;
  const SReplayChecksum record = CReplayChecksums::Of(90, pairs);
  EXPECT_EQ(record.dwFrame, 90u);
  EXPECT_EQ(record.adwWords[0], 1u);
  EXPECT_EQ(record.adwWords[1], 0u);
  EXPECT_EQ(record.adwWords[17], 0x15u);
}

// The real program with the session's script, on the display (Xvfb with
// Mesa in CI) and heard through SDL's disk audio driver (which writes what
// the sound device mixes into a file): a picture of the main menu, from
// the main menu into the skirmish, a peasant whose barracks button shows
// its tool tip (gone once the pointer leaves), B, B and the barracks'
// ghost placed, a box over three peasants and their harvest (the mine's
// tool tip, gone likewise; they stay selected once they work inside the
// mine), B, B for a second barracks refused for its gold, two peasants
// queued, the swordsmen as group 1 and their attack-move, four pictures of
// the game, the in-game menu's save and its "OK", 300 frames more of the
// game (in them a right click on player 1's scout, once the swordsmen see
// it: their attack), the menu's "Load" of the saved game (its portrait in
// front of the bar, a fifth picture), the loaded game left through "Quit",
// the main menu's "Load" of the first game's replay, from the replay's
// menu the "Load" of a damaged saved game, its box on the main menu and
// "Quit"; meanwhile a second copy that ends at once. Its record (game
// messages, viewers, pictures' cursors, gatherings) is pinned in
// game/tests/data/Session1.expected, made by the same session on the null
// device (sound changes nothing of the game), and its pictures beside it;
// its sound log (every sound that got a voice: pass, kind, id) is pinned in
// game/tests/data/Session1.sounds, and the mixed output is silent before
// the menu click and has sound within a few passes after each thing the
// player does that is answered (the menu click, a peasant's selection, the
// barracks placed, the box's selection, the harvest order, the attack on
// the scout). The session's sound device mixes in step with its passes, and
// its sounds' variants start from a fixed choice, so the log is the same on
// every run however busy the machine: a unit that still speaks (its voice
// plays for a second) gives no answer in the same passes every time. scripts/remake-session-pins.sh remakes the
// pins on purpose. Skipped without a display of 1280 x 1024.
class ScriptedSessionRun : public StartupTest {
 protected:
  // The program with the script, working in the folder (its output in
  // stdout.txt and stderr.txt there), with the player's home given (the
  // fixture's by default). Heard: on SDL's disk driver into mix.raw there,
  // its sound log in Sounds.txt; else on the null device. The menu music is
  // muted by the player's startup script, so that what is heard is the
  // events' sounds; console lines given are added to that script.
  pid_t StartSession(const std::string& work, const std::string& script, bool heard, std::string home = "",
                     std::vector<std::string> arguments = {}, const std::string& console = "") {
    if (home.empty()) home = m_folder + "/home";
    std::filesystem::create_directories(work);
    const std::string save = home + "/Documents/Morventa/Save";
    std::filesystem::create_directories(save);
    StartupWriteFile(save + "/Startup.con", "Set snd_MuteMusic 1\n" + console);
    // The scripts click the computer player's units where the scenario put
    // them: it plays without its race strategy here, and as it follows no
    // script of orders either, its units stand where they were put.
    // Only the frames of the script's pictures are drawn (the others would
    // cost the software rasteriser most of the session's time), unless the
    // test's own environment asks for every frame ("all", to watch).
    const char* draw = std::getenv("VORNA_TEST_SESSION_DRAW");
    const char* pace = std::getenv("VORNA_TEST_SESSION_PACE");
    std::vector<std::pair<std::string, std::string>> environment = {{"VORNA_TEST_SESSION", script},
                                                                     {"VORNA_TEST_SESSION_PACE", pace != nullptr ? pace : ""},
                                                                     {"VORNA_TEST_SESSION_OUT", "Session.txt"},
                                                                     {"VORNA_TEST_SESSION_DRAW", draw != nullptr && *draw != '\0' ? draw : "shots"},
                                                                     {"VORNA_TEST_RACE_TACTICS", "0"},
                                                                     {"HOME", home}};
    if (heard) {
      // The disk driver waits for nothing of its own between blocks: the
      // session's steps pace it.
      environment.insert(environment.end(), {{"VORNA_TEST_SESSION_SOUNDS", "Sounds.txt"},
                                             {"SDL_AUDIODRIVER", "disk"},
                                             {"SDL_DISKAUDIOFILE", work + "/mix.raw"},
                                             {"SDL_DISKAUDIODELAY", "0"}});
    }
    return StartVornaInFolder(work, VORNA_BUILD_DIR, environment, false, std::move(arguments));
  }
  // Plays the session started in work to its end: once the replay runs, a
  // damaged copy of the saved game goes beside it (bytes in the middle of
  // its entries turned), which the replay's in-game "Load" chooses. The
  // program's raw exit status in *raw.
  static void PlayToTheEnd(const std::string& work, const std::string& home, pid_t child, int* raw) {
    const std::string singleplayer = home + "/Documents/Morventa/Save/Profile1/SavedGame/Singleplayer/";
    const auto startedGames = [&] {
      const std::string text = StartupReadFile(work + "/Session.txt");
      std::size_t count = 0;
      for (std::size_t at = text.find("game start "); at != std::string::npos; at = text.find("game start ", at + 1)) ++count;
      return count;
    };
    // Up to ten minutes: a loaded machine plays the two games before the
    // replay slowly, and the wait ends at once when the program does.
    int tries = 0;
    for (; tries < 30000 && startedGames() < 3 && waitpid(child, nullptr, WNOHANG) == 0; ++tries) usleep(20000);
    ASSERT_EQ(startedGames(), 3u) << "the replay did not start\n" << StartupReadFile(work + "/stderr.txt");
    std::string damaged = StartupReadFile(singleplayer + "session1.sav");
    ASSERT_GT(damaged.size(), 1000u);
    for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i) damaged[i] = static_cast<char>(damaged[i] ^ 0x5A);
    StartupWriteFile(singleplayer + "Broken.sav", damaged);
    ASSERT_EQ(waitpid(child, raw, 0), child);
  }
  static bool DisplayReady() {
    CXDisplayProbe x;
    return x.Ready() && x.ScreenWidth() >= 1280 && x.ScreenHeight() >= 1024;
  }
};

TEST_F(ScriptedSessionRun, AScriptItCannotReadEndsTheProgramWithStatus2) {
  if (!DisplayReady()) GTEST_SKIP() << "no display of 1280 x 1024 or no X libraries";
  const std::string work = m_folder + "/work";
  std::filesystem::create_directories(work);
  StartupWriteFile(work + "/bad.txt", "5 key Return\n6 jump\n");
  const pid_t child = StartSession(work, work + "/bad.txt", false);
  ASSERT_GT(child, 0);
  int raw = 0;
  ASSERT_EQ(waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 2);
  EXPECT_NE(StartupReadFile(work + "/stderr.txt")
                .find("Vorna: scripted session: " + work + "/bad.txt: line 2: no event \"jump\""),
            std::string::npos)
      << StartupReadFile(work + "/stderr.txt");
  EXPECT_FALSE(std::filesystem::exists(work + "/Session.txt"));
}

// A wrong setting of the session's frames ends the program with status 2
// before the session starts, standard error naming the settings: a
// drawing word other than "shots" or "all", a pace past its 1,000 ms.
TEST_F(ScriptedSessionRun, AWrongSettingOfTheFramesEndsTheProgramWithStatus2) {
  if (!DisplayReady()) GTEST_SKIP() << "no display of 1280 x 1024 or no X libraries";
  const struct {
    const char* name;
    const char* value;
  } kWrong[] = {{"VORNA_TEST_SESSION_DRAW", "some"}, {"VORNA_TEST_SESSION_PACE", "1001"}};
  for (const auto& wrong : kWrong) {
    SCOPED_TRACE(wrong.name);
    const std::string work = m_folder + "/" + wrong.name;
    std::filesystem::create_directories(work);
    StartupWriteFile(work + "/end.txt", "5 key Return\n");
    // The child takes the drawing word from the test's own environment.
    const char* kept = std::getenv(wrong.name);
    const std::string before = kept != nullptr ? kept : "";
    setenv(wrong.name, wrong.value, 1);
    const pid_t child = StartSession(work, work + "/end.txt", false);
    if (kept != nullptr) {
      setenv(wrong.name, before.c_str(), 1);
    } else {
      unsetenv(wrong.name);
    }
    ASSERT_GT(child, 0);
    int raw = 0;
    ASSERT_EQ(waitpid(child, &raw, 0), child);
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 2) << StartupReadFile(work + "/stderr.txt");
    EXPECT_NE(StartupReadFile(work + "/stderr.txt")
                  .find("Vorna: scripted session: VORNA_TEST_SESSION_DRAW is \"shots\" or \"all\", "
                        "VORNA_TEST_SESSION_PACE 0 to 1000 ms"),
              std::string::npos)
        << StartupReadFile(work + "/stderr.txt");
    EXPECT_FALSE(std::filesystem::exists(work + "/Session.txt"));
  }
}

// A wait in the real program: the main menu's "Multiplayer" button is met
// once the title screens are over, and the events after it keep their
// distance; a control that never shows ends the program with status 4 at
// the wait's last pass, the record and standard error naming it.
TEST_F(ScriptedSessionRun, AWaitIsMetWhenTheControlShowsAndAMissEndsTheProgramWithStatus4) {
  if (!DisplayReady()) GTEST_SKIP() << "no display of 1280 x 1024 or no X libraries";
  const std::string work = m_folder + "/work";
  std::filesystem::create_directories(work);
  StartupWriteFile(work + "/wait.txt", "1 wait Multiplayer 900\n2 wait NoSuchControl 3\n");
  const pid_t child = StartSession(work, work + "/wait.txt", false);
  ASSERT_GT(child, 0);
  int raw = 0;
  ASSERT_EQ(waitpid(child, &raw, 0), child);
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 4) << StartupReadFile(work + "/stderr.txt");
  const std::string record = StartupReadFile(work + "/Session.txt");
  static const std::regex met("^session start\nwait Multiplayer met ([0-9]+)\nwait NoSuchControl missed ([0-9]+) \\(script line 2\\)\n$");
  std::smatch found;
  ASSERT_TRUE(std::regex_match(record, found, met)) << record;
  // The title screens take more than a pass; the miss comes at the
  // second wait's pass (one after the first was met) plus its 3 passes.
  EXPECT_GT(std::stoi(found[1].str()), 1);
  EXPECT_EQ(std::stoi(found[2].str()), std::stoi(found[1].str()) + 1 + 3);
  EXPECT_NE(StartupReadFile(work + "/stderr.txt")
                .find("Vorna: scripted session: line 2: no control \"NoSuchControl\" shown within 3 passes"),
            std::string::npos)
      << StartupReadFile(work + "/stderr.txt");
}

// The record with what differs between runs taken out: the saved game's
// identifier at the end of a save request (kind 4), and the pass in which
// a game ends (after the quit question the game goes once the interface's
// timed closing is over, a number of passes that follows the clock and the
// build; the frame it ends in stays), and so the pass of the session's end.
std::string StableRecord(const std::string& record) {
  static const std::regex uuid("^(message [0-9]+ [0-9]+ kind 4 [0-9a-f]*)[0-9a-f]{32}$");
  static const std::regex gameEnd("^game end [0-9]+ ([0-9]+)$");
  static const std::regex sessionEnd("^session end [0-9]+$");
  std::istringstream lines(record);
  std::string line, out;
  while (std::getline(lines, line))
    out += std::regex_replace(std::regex_replace(std::regex_replace(line, uuid, "$1<uuid>"), gameEnd, "game end <pass> $1"),
                              sessionEnd, "session end <pass>") +
           "\n";
  return out;
}

// The gatherings of each game of a record, in order: per game its frames'
// checksum and state lines.
std::vector<std::map<int, std::string>> GatheringsOfGames(const std::string& record) {
  std::vector<std::map<int, std::string>> games;
  std::istringstream lines(record);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("game start ", 0) == 0) {
      games.emplace_back();
      continue;
    }
    if (games.empty() || line.empty()) continue;
    const bool state = line.rfind("state ", 0) == 0;
    if (!state && !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    const int frame = std::atoi(line.c_str() + (state ? 6 : 0));
    games.back()[frame] += line + "\n";
  }
  return games;
}

// The sound log's "sound" lines, and its "mixed" lines as pass -> frames.
struct SSoundLog {
  std::string sounds;
  std::map<unsigned, unsigned long long> mixed;
  // The frames mixed by the end of the pass (0 before the first).
  unsigned long long MixedBy(unsigned pass) const {
    auto it = mixed.upper_bound(pass);
    return it == mixed.begin() ? 0 : std::prev(it)->second;
  }
};

SSoundLog ReadSoundLog(const std::string& text) {
  SSoundLog log;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("sound ", 0) == 0) {
      log.sounds += line + "\n";
    } else if (line.rfind("mixed ", 0) == 0) {
      unsigned pass = 0;
      unsigned long long frames = 0;
      std::istringstream words(line.substr(6));
      if (words >> pass >> frames) log.mixed[pass] = frames;
    }
  }
  return log;
}

// The largest distance from 0 of the 16-bit stereo frames [first, last).
int Peak(const std::string& mix, unsigned long long first, unsigned long long last) {
  int peak = 0;
  const unsigned long long frames = mix.size() / 4;
  for (unsigned long long f = first; f < last && f < frames; ++f) {
    for (int c = 0; c < 2; ++c) {
      const std::size_t at = static_cast<std::size_t>(f * 4 + static_cast<unsigned long long>(c) * 2);
      const int v = static_cast<short>(static_cast<unsigned char>(mix[at]) | (static_cast<unsigned char>(mix[at + 1]) << 8));
      peak = std::max(peak, std::abs(v));
    }
  }
  return peak;
}

// The script's events whose answer must be heard, the pass of each and the
// sound log's line of its answer; its sound may come a few passes later.
struct SHeardEvent {
  const char* what;
  unsigned pass;
  const char* answer;
};
const SHeardEvent kHeardEvents[] = {
    {"the menu click", 200, "sound 200 ui 6612558"},
    {"the selection of a peasant", 230, "sound 230 selection 7100600"},
    {"the barracks placed", 264, "sound 264 ui 75884282"},
    {"the selection of three peasants", 309, "sound 309 selection 7100600"},
    {"their harvest (move) order", 344, "sound 344 movement 7100800"},
    {"the attack on the scout", 734, "sound 734 movement 7100900"},
};
constexpr unsigned kHeardWithinPasses = 4;
// A stretch is silent when no sample of it is farther from 0 than this (the
// sample sounds peak at several thousand).
constexpr int kSilentPeak = 64;

// A pixel of a 32-bit TGA picture stored top row first, as 0xRRGGBB.
unsigned TgaPixel(const std::string& file, unsigned width, unsigned x, unsigned y) {
  const std::size_t at = 18 + (static_cast<std::size_t>(y) * width + x) * 4;
  return static_cast<unsigned char>(file[at]) | (static_cast<unsigned char>(file[at + 1]) << 8) |
         (static_cast<unsigned char>(file[at + 2]) << 16);
}

// The session's reference pictures are kept packed (gzip) beside its pin:
// a frame of the game is mostly textured ground, which runs do not shorten.
bool UnpackFile(const std::string& packed, const std::string& plain) {
  gzFile in = gzopen(packed.c_str(), "rb");
  if (in == nullptr) return false;
  std::string bytes;
  char buffer[1 << 16];
  int got = 0;
  while ((got = gzread(in, buffer, sizeof(buffer))) > 0) bytes.append(buffer, static_cast<std::size_t>(got));
  const bool whole = got == 0;
  gzclose(in);
  if (!whole) return false;
  StartupWriteFile(plain, bytes);
  return true;
}

bool PackFile(const std::string& plain, const std::string& packed) {
  const std::string bytes = StartupReadFile(plain);
  gzFile out = gzopen(packed.c_str(), "wb9");
  if (out == nullptr) return false;
  const bool written = gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())) == static_cast<int>(bytes.size());
  return gzclose(out) == Z_OK && written && !bytes.empty();
}

// A part of a picture of the session that its reference keeps: as drawn,
// or in blocks of 2 x 2 pixels, each block the mean of its pixels (the
// view: its textured ground packs badly, and what the pictures show of it,
// units, their marks, the box and the ghost, is larger than a block).
// Every number is even; the parts of a picture do not overlap.
struct SKeptPart {
  int left, top, width, height;
  bool blocks;
};

// The five pictures of the games the session takes (the script's "shot"
// lines) and the parts of each that are compared: the interface's (the top
// bar at (0, 0), 1280 x 34, the bottom bar at (0, 804), 1280 x 220) as
// drawn, the view's in blocks.
struct SSessionPicture {
  const char* name;
  std::vector<SKeptPart> parts;
};

const SSessionPicture kSessionPictures[] = {
    // The HUD after the start, and the peasants beside the hall.
    {"Start", {{0, 0, 1280, 34, false}, {0, 804, 1280, 220, false}, {600, 220, 360, 460, true}}},
    // The box being dragged from (760, 250) to (890, 560) over three
    // peasants.
    {"Box", {{752, 242, 146, 326, true}}},
    // The barracks ghost over its cells after B, B (in the player's colour)
    // and the peasant's card with its buttons.
    {"Ghost", {{448, 476, 400, 328, true}, {0, 804, 1280, 220, false}}},
    // The swordsmen of group 1 in the middle of the view, the resources
    // after the queued peasants and the card of the selection.
    {"Attack", {{0, 0, 1280, 34, false}, {360, 260, 560, 400, true}, {0, 804, 1280, 220, false}}},
    // The loaded game's bottom bar: the swordsmen's card and their
    // portrait in front of the bar.
    {"Loaded", {{0, 804, 1280, 220, false}}},
};

// The picture as its reference keeps it: the parts (in blocks where the
// part says so), black elsewhere.
SGoldenPicture KeptPicture(const SGoldenPicture& shot, const std::vector<SKeptPart>& parts) {
  SGoldenPicture kept = shot;
  for (std::size_t i = 0; i < kept.bgra.size(); ++i) kept.bgra[i] = i % 4 == 3 ? 255 : 0;
  const auto at = [&](int x, int y) {
    return (static_cast<std::size_t>(y) * static_cast<std::size_t>(shot.width) + static_cast<std::size_t>(x)) * 4;
  };
  for (const SKeptPart& part : parts) {
    const int step = part.blocks ? 2 : 1;
    for (int y = part.top; y < part.top + part.height; y += step) {
      for (int x = part.left; x < part.left + part.width; x += step) {
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int dy = 0; dy < step; ++dy)
            for (int dx = 0; dx < step; ++dx) sum += shot.bgra[at(x + dx, y + dy) + c];
          const int n = step * step;
          for (int dy = 0; dy < step; ++dy)
            for (int dx = 0; dx < step; ++dx) kept.bgra[at(x + dx, y + dy) + c] = static_cast<unsigned char>((sum + n / 2) / n);
        }
      }
    }
  }
  return kept;
}

SGoldenPicture PartOf(const SGoldenPicture& picture, const SKeptPart& part) {
  SGoldenPicture cut;
  cut.width = part.width;
  cut.height = part.height;
  for (int y = part.top; y < part.top + part.height; ++y) {
    const std::size_t from =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(part.left)) * 4;
    const auto row = picture.bgra.begin() + static_cast<std::ptrdiff_t>(from);
    cut.bgra.insert(cut.bgra.end(), row, row + part.width * 4);
  }
  return cut;
}

// Each picture against its reference game/tests/data/Session1.<name>.tga.gz,
// part by part, each part as every reference picture is compared
// (engine/tests/GoldenPicture.h); remaking writes the kept picture.
void ComparePictures(const std::string& work, bool remake) {
  for (const SSessionPicture& picture : kSessionPictures) {
    SCOPED_TRACE(picture.name);
    const std::string name = picture.name;
    const std::string shot = work + "/" + name + ".tga";
    const std::string reference = VornaSourcePath("/game/tests/data/Session1.") + name + ".tga.gz";
    SGoldenPicture shown;
    ASSERT_TRUE(GoldenReadTga(shot, &shown)) << shot;
    ASSERT_EQ(shown.width, 1280);
    ASSERT_EQ(shown.height, 1024);
    const SGoldenPicture kept = KeptPicture(shown, picture.parts);
    if (remake) {
      const std::string plain = work + "/" + name + ".kept.tga";
      ASSERT_TRUE(GoldenWriteTga(plain, kept, false));
      EXPECT_TRUE(PackFile(plain, reference)) << reference;
      continue;
    }
    const std::string unpacked = work + "/" + name + ".reference.tga";
    SGoldenPicture stored;
    ASSERT_TRUE(UnpackFile(reference, unpacked) && GoldenReadTga(unpacked, &stored))
        << "the reference picture " << reference << " cannot be read";
    ASSERT_EQ(stored.width, 1280) << reference;
    ASSERT_EQ(stored.height, 1024) << reference;
    for (const SKeptPart& part : picture.parts) {
      const std::string where = std::to_string(part.left) + "," + std::to_string(part.top);
      const std::string failure =
          GoldenComparePictures(PartOf(kept, part), PartOf(stored, part), reference + " at " + where,
                                std::string(VORNA_BUILD_DIR) + "/golden", "Session1." + name + "." + where);
      EXPECT_TRUE(failure.empty()) << failure;
    }
  }
}

// The front-end tour (game/tests/data/Tour.script): the main menu, the
// single-player menu, the custom game's create-game window with the
// skirmish's preview, the skirmish staging room, its "Start" through the
// load screen (its controls only: it hides once the game has loaded) into
// the game, the in-game menu, its options, the measure display's graph
// window (the console's "ShowMeasures"), its save dialog and the box of
// the saved game, the quit question, the statistics screen, the saved-game
// window listing the game saved, the replay window listing its replay, the
// campaign menu and the campaign's stage menu on its desktop, the quest
// window of the campaign's first stage's game with its quest shown, a chess
// game on the sample chess scenario with a pawn's move and the engine's
// answer, the multiplayer menu, the LAN desktop, the LAN create-game
// window and the LAN staging room of the copy's own game, alone and with
// the row of a second copy that the test starts and that joins it, reached
// by pushed events only, then "Quit" (status 0; the second copy, told that
// the room closed, ends through its own menus with status 0 too). Its record, with each
// screen's shown controls and their enabled states, is pinned in
// game/tests/data/Tour.expected; each picture is compared with
// game/tests/data/Tour.<name>.tga.gz as every reference picture is (on a
// failure the picture and a difference image are kept in the build's
// "golden" folder): whole, or over a game only the dialogs' and the graph
// window's parts, or the bars and a part of the view in blocks (black
// elsewhere; the game's textured ground packs badly). The LAN desktop is
// not pictured: another machine's game may be in its list.
// scripts/remake-session-pins.sh remakes the pins on purpose.
struct STourPicture {
  const char* name;
  std::vector<SKeptPart> parts;  // none: the whole picture
};

const std::vector<STourPicture> kTourPictures = {
    {"MainMenu", {}},
    {"SinglePlayer", {}},
    {"CustomGame", {}},
    {"Skirmish", {}},
    {"IngameMenu", {{490, 326, 300, 372, false}}},
    {"Options", {{330, 282, 620, 460, false}}},
    // The measure display's graph window over the game (the summary's
    // figures time the real work: not kept).
    {"MeasureGraph", {{10, 500, 1260, 500, false}}},
    {"SaveDialog", {{410, 292, 460, 440, false}}},
    // The box over the save dialog.
    {"Saved", {{388, 292, 504, 440, false}}},
    {"QuitQuestion", {{388, 434, 504, 156, false}}},
    {"Statistics", {}},
    {"SavedGames", {}},
    {"Replays", {}},
    {"Campaign", {}},
    {"CampaignStages", {}},
    // The quest window over the campaign stage's game.
    {"Quests", {{240, 160, 800, 540, false}}},
    // The chess game: the top bar, the two pawns in the middle of the
    // board (the engine's answer facing the player's move) in blocks, the
    // bottom bar with the selected pawn's card and the minimap.
    {"Chess", {{0, 0, 1280, 34, false}, {560, 200, 240, 360, true}, {0, 804, 1280, 220, false}}},
    {"Multiplayer", {}},
    {"LanCreateGame", {}},
    {"LanStagingRoom", {}},
    // The room with the second copy's row; the time of day that begins
    // its chat's line of the join is not kept.
    {"LanStagingRoomJoined", {{0, 0, 1280, 732, false}, {0, 732, 42, 20, false}, {94, 732, 1186, 20, false}, {0, 752, 1280, 272, false}}},
};

// Compares each picture of a tour kept in work with its reference
// game/tests/data/<tour>.<name>.tga.gz (whole, or its parts kept), or,
// remaking, writes the reference from it.
void CheckTourPictures(const std::string& work, const std::string& tour, const std::vector<STourPicture>& pictures,
                       bool remaking) {
  for (const STourPicture& picture : pictures) {
    const char* name = picture.name;
    SCOPED_TRACE(name);
    const std::string shot = work + "/" + name + ".tga";
    const std::string reference = VornaSourcePath("/game/tests/data/") + tour + "." + name + ".tga.gz";
    SGoldenPicture shown;
    ASSERT_TRUE(GoldenReadTga(shot, &shown)) << shot;
    ASSERT_EQ(shown.width, 1280);
    ASSERT_EQ(shown.height, 1024);
    if (!picture.parts.empty()) shown = KeptPicture(shown, picture.parts);
    if (remaking) {
      const std::string plain = picture.parts.empty() ? shot : work + "/" + name + ".kept.tga";
      if (!picture.parts.empty()) ASSERT_TRUE(GoldenWriteTga(plain, shown, false));
      EXPECT_TRUE(PackFile(plain, reference)) << reference;
      continue;
    }
    const std::string unpacked = work + "/" + name + ".reference.tga";
    SGoldenPicture stored;
    ASSERT_TRUE(UnpackFile(reference, unpacked) && GoldenReadTga(unpacked, &stored))
        << "the reference picture " << reference << " cannot be read";
    const std::string failure = GoldenComparePictures(shown, stored, reference, std::string(VORNA_BUILD_DIR) + "/golden",
                                                      tour + "." + name);
    EXPECT_TRUE(failure.empty()) << failure;
  }
}

// The tour's record as pinned: the pass at which the second copy's row
// showed goes by the real time the copy took to start, so it is written
// "<met>" and the passes of the waits met after it by their distance from
// it ("<met>+n").
std::string TourStableRecord(const std::string& record) {
  static const std::regex met("^wait PlayerSettingsWnd1\\.NationCmb met ([0-9]+)$");
  static const std::regex later("^(wait [^ ]+ met )([0-9]+)$");
  std::istringstream lines(record);
  std::string line, out;
  long meeting = -1;
  std::smatch match;
  while (std::getline(lines, line)) {
    if (meeting < 0 && std::regex_match(line, match, met)) {
      meeting = std::stol(match[1]);
      line = "wait PlayerSettingsWnd1.NationCmb met <met>";
    } else if (meeting >= 0 && std::regex_match(line, match, later)) {
      line = match[1].str() + "<met>+" + std::to_string(std::stol(match[2]) - meeting);
    }
    out += line + "\n";
  }
  return out;
}

// The second copy of the tour's LAN room: from the main menu through
// "Multiplayer" and "LAN", the host's address typed and "Join", into the
// room; once the host has closed it, the box of the lost connection over
// the room, its "Ok" (Return: its one button has the focus), then on the
// LAN desktop "Back" twice and the main menu's "Quit". Points as the LAN
// session tests' guest clicks them.
std::string TourGuestScript(int hostPort) {
  return LanGuestJoinLines(hostPort) +
         "22 wait MessageBox.Button2 30000\n"
         "23 controls\n"
         "24 key Return\n"
         "25 wait HostBtn 600\n"
         "28 click left 870 780\n"
         "29 wait LanBtn 600\n"
         "32 click left 640 580\n"
         "33 wait Multiplayer 600\n"
         "36 click left 640 600\n"
         "10000000 end\n";
}

// A copy the test started, killed when the test ends before it did.
struct STourCopy {
  pid_t pid = 0;
  ~STourCopy() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
};

// Waits until the file holds the text or the copy ends (it is left to be
// waited for), at most the minutes given; true when the text is there.
bool AwaitText(const std::string& path, pid_t pid, const std::string& text, int minutes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(minutes);
  const auto running = [pid] {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
  };
  while (StartupReadFile(path).find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline &&
         running())
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return StartupReadFile(path).find(text) != std::string::npos;
}

TEST_F(ScriptedSessionRun, TheFrontEndTourReachesItsScreensAsPinned) {
  if (!DisplayReady()) GTEST_SKIP() << "no display of 1280 x 1024 or no X libraries";
  const std::string pinned = VornaSourcePath("/game/tests/data/Tour.expected");
  const char* remake = std::getenv("VORNA_REMAKE_SESSION_PINS");
  const bool remaking = remake != nullptr && std::strcmp(remake, "1") == 0;
  const std::string work = m_folder + "/tour";
  // A game port of its own: the multiplayer menu opens it, and another
  // program may hold the default one; the second copy has another. The
  // player's startup script sets tester mode for the measure display's
  // commands and binds F9 to the console window (open and close).
  const int hostPort = VornaFreeUdpPort();
  int guestPort = VornaFreeUdpPort();
  for (int i = 0; i < 8 && guestPort == hostPort; ++i) guestPort = VornaFreeUdpPort();
  ASSERT_GT(hostPort, 0);
  ASSERT_GT(guestPort, 0);
  ASSERT_NE(hostPort, guestPort);
  STourCopy tour, guest;
  tour.pid = StartSession(work, VornaSourcePath("/game/tests/data/Tour.script"), false, "",
                          {"-netport", std::to_string(hostPort)},
                          "Set con_TesterMode 1\nBind F9 Common ToggleConsole\nBind F9 Console ToggleConsole\n");
  ASSERT_GT(tour.pid, 0);
  // The second copy starts once the tour's LAN room is open (a join finds
  // no room before), with its own home, folder and port, drawing only its
  // pictures (none) and at the LAN session tests' pace, as the tour is
  // while the two meet.
  const std::string guestWork = m_folder + "/tour-guest";
  ASSERT_TRUE(AwaitText(work + "/Session.txt", tour.pid, "\nwait LanStagingRoom.StartBtn met ", 5))
      << StartupReadFile(work + "/Session.txt") << StartupReadFile(work + "/stderr.txt");
  {
    const std::string home = guestWork + "/home";
    const std::string save = home + "/Documents/Morventa/Save";
    std::filesystem::create_directories(save);
    StartupWriteFile(save + "/Startup.con", "Set snd_MuteMusic 1\n");
    StartupWriteFile(guestWork + "/session.txt", TourGuestScript(hostPort));
    guest.pid = StartVornaInFolder(guestWork, VORNA_BUILD_DIR,
                                   {{"VORNA_TEST_SESSION", guestWork + "/session.txt"},
                                    {"VORNA_TEST_SESSION_OUT", "Session.txt"},
                                    {"VORNA_TEST_SESSION_DRAW", "shots"},
                                    {"VORNA_TEST_SESSION_PACE", "33"},
                                    {"HOME", home}},
                                   true, {"-netport", std::to_string(guestPort)});
    ASSERT_GT(guest.pid, 0);
  }
  // The tour ends; a second copy that ends before the tour has pictured
  // its row ends the test (the tour would wait for it).
  int raw = 0, guestRaw = 0;
  bool guestEnded = false;
  while (waitpid(tour.pid, &raw, WNOHANG) == 0) {
    if (!guestEnded && waitpid(guest.pid, &guestRaw, WNOHANG) == guest.pid) {
      guestEnded = true;
      guest.pid = 0;
      ASSERT_NE(StartupReadFile(work + "/Session.txt").find("\nshot LanStagingRoomJoined.tga "), std::string::npos)
          << "the second copy ended before it was in the room\n"
          << StartupReadFile(guestWork + "/Session.txt") << StartupReadFile(guestWork + "/stderr.txt");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  tour.pid = 0;
  ASSERT_TRUE(WIFEXITED(raw)) << StartupReadFile(work + "/stderr.txt");
  EXPECT_EQ(WEXITSTATUS(raw), 0) << StartupReadFile(work + "/stderr.txt") << "\nguest:\n"
                                 << StartupReadFile(guestWork + "/Session.txt")
                                 << StartupReadFile(guestWork + "/stderr.txt");
  // The second copy was in the room, saw it closed and ended through its
  // menus with status 0, within two minutes of the tour's end.
  const auto guestDeadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!guestEnded && std::chrono::steady_clock::now() < guestDeadline) {
    if (waitpid(guest.pid, &guestRaw, WNOHANG) == guest.pid) {
      guestEnded = true;
      guest.pid = 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(guestEnded) << StartupReadFile(guestWork + "/Session.txt") << StartupReadFile(guestWork + "/stderr.txt");
  const std::string guestRecord = StartupReadFile(guestWork + "/Session.txt");
  ASSERT_TRUE(WIFEXITED(guestRaw)) << guestRecord;
  EXPECT_EQ(WEXITSTATUS(guestRaw), 0) << guestRecord << StartupReadFile(guestWork + "/stderr.txt");
  EXPECT_NE(guestRecord.find("\ncontrols MainMenu: MessageBox Button2 "), std::string::npos) << guestRecord;
  EXPECT_LT(guestRecord.find("\nwait LanStagingRoom.ChatSendBtn met "), guestRecord.find("\nwait MessageBox.Button2 met "))
      << guestRecord;
  const std::string record = TourStableRecord(StableRecord(StartupReadFile(work + "/Session.txt")));
  if (remaking) StartupWriteFile(pinned, record);
  EXPECT_EQ(record, StartupReadFile(pinned)) << "scripts/remake-session-pins.sh remakes the pins on purpose";
  CheckTourPictures(work, "Tour", kTourPictures, remaking);
  if (remaking) GTEST_SKIP() << "remade " << pinned << " and the pictures";
}

// The online tour's pictures: whole, or, where the chat window shows its
// lines, all but the times of day that begin them (in the internet main
// menu's chat window beside the pre-menu and the players, or in its
// compact place below the other screens).
const std::vector<SKeptPart> kTourMainChat = {
    {0, 0, 1280, 188, false}, {90, 188, 1190, 292, false}, {0, 480, 1280, 544, false}};
const std::vector<SKeptPart> kTourCompactChat = {
    {0, 0, 1280, 828, false}, {90, 828, 1190, 160, false}, {0, 988, 1280, 36, false}};

const std::vector<STourPicture> kOnlineTourPictures = {
    {"Login", {}},
    {"LoginMissing", {}},
    {"PrivateChat", kTourMainChat},
    {"PreMenu", kTourMainChat},
    {"RoomPlayersPopup", kTourMainChat},
    {"OtherProfile", kTourCompactChat},
    {"Friends", kTourMainChat},
    {"Rooms", kTourCompactChat},
    {"OwnProfile", kTourCompactChat},
    {"ClanInvitation", kTourCompactChat},
    {"Clan", kTourCompactChat},
    {"ClanCreated", kTourCompactChat},
    {"GameList", kTourCompactChat},
    {"Filter", kTourCompactChat},
    {"Automatch", kTourCompactChat},
    {"AutomatchSearching", kTourCompactChat},
    {"TeamMatch", kTourCompactChat},
    {"TeamMatchSelector", kTourCompactChat},
    {"TeamMatchAccepted", kTourCompactChat},
    {"JoinedGame", kTourCompactChat},
    {"AutomatchGame", {{490, 326, 300, 372, false}}},
    {"InternetCreateGame", kTourCompactChat},
    {"InternetStagingRoom", kTourCompactChat},
    {"ExitQuestion", kTourMainChat},
};

// The online tour's record as pinned: its waits are met at passes that go
// by the real time the service and the chat server take to answer, so
// they are written without their pass, and so are the start and end of
// the matched game (which runs at the pace of the other copy too) without
// their passes and frames.
std::string OnlineTourStableRecord(const std::string& record) {
  static const std::regex met("^((wait|ready) [^ ]+ met) [0-9]+$");
  static const std::regex game("^(game (start|end)) .*$");
  std::istringstream lines(record);
  std::string line, out;
  while (std::getline(lines, line)) out += std::regex_replace(std::regex_replace(line, met, "$1"), game, "$1") + "\n";
  return out;
}

// The second player of the online tour on the chat server: a plain chat
// connection under his chat nick in the first room's channel, which says
// one private line to the tour's player once he has entered the room, and
// answers the server's pings until it is stopped.
class CTourChatter {
 public:
  ~CTourChatter() { Stop(); }
  bool Start(int port, const std::string& nick, const std::string& channel, const std::string& partner,
             const std::string& line) {
    m_iFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_iFd < 0 || connect(m_iFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return false;
    timeval wait{0, 100000};
    setsockopt(m_iFd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    if (!Send("PASS " + std::string(kChatPassword) + "\r\nNICK " + nick + "\r\nUSER wanderer 0 * :Wanderer\r\n"))
      return false;
    m_Thread = std::thread([this, nick, channel, partner, line] { Run(nick, channel, partner, line); });
    return true;
  }
  void Stop() {
    m_bStop = true;
    if (m_Thread.joinable()) m_Thread.join();
    if (m_iFd >= 0) close(m_iFd);
    m_iFd = -1;
  }
  bool InChannel() const { return m_bJoined; }
  bool Said() const { return m_bSaid; }
  // A private line to another chat nick.
  bool SayTo(const std::string& nick, const std::string& text) { return Send("PRIVMSG " + nick + " :" + text + "\r\n"); }

 private:
  bool Send(const std::string& text) {
    return send(m_iFd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
  }
  void Run(const std::string& nick, const std::string& channel, const std::string& partner, const std::string& said) {
    std::string buffer;
    char chunk[2048];
    while (!m_bStop) {
      const ssize_t got = recv(m_iFd, chunk, sizeof(chunk), 0);
      if (got == 0) return;
      if (got < 0) continue;
      buffer.append(chunk, static_cast<std::size_t>(got));
      for (std::size_t end = buffer.find("\r\n"); end != std::string::npos; end = buffer.find("\r\n")) {
        const std::string line = buffer.substr(0, end);
        buffer.erase(0, end + 2);
        if (line.rfind("PING", 0) == 0) {
          Send("PONG" + line.substr(4) + "\r\n");
        } else if (line.find(" 001 " + nick + " ") != std::string::npos) {
          Send("JOIN " + channel + "\r\n");
        } else if (line.rfind(":" + nick + "!", 0) == 0 && line.find(" JOIN ") != std::string::npos) {
          m_bJoined = true;
        } else if (!m_bSaid && line.rfind(":" + partner + "!", 0) == 0 && line.find(" JOIN ") != std::string::npos) {
          m_bSaid = Send("PRIVMSG " + partner + " :" + said + "\r\n");
        }
      }
    }
  }
  int m_iFd = -1;
  std::thread m_Thread;
  std::atomic<bool> m_bStop{false}, m_bJoined{false}, m_bSaid{false};
};

// The second player's lobby connection while the tour runs: it answers a
// team invitation of the tour's player with its acceptance, and reads (and
// drops) every other line until it is stopped.
class CTourTeamMate {
 public:
  explicit CTourTeamMate(CLobbydClient& client) : m_Client(client) {}
  ~CTourTeamMate() { Stop(); }
  void Start() {
    m_Client.SetReadTimeout(1);
    m_Thread = std::thread([this] { Run(); });
  }
  void Stop() {
    m_bStop = true;
    if (m_Thread.joinable()) m_Thread.join();
  }
  bool Accepted() const { return m_bAccepted; }

 private:
  void Run() {
    while (!m_bStop) {
      const std::string line = m_Client.Line();
      if (line.rfind("EV INVTEAM ", 0) == 0) {
        const std::size_t at = line.find("team=");
        if (at == std::string::npos) continue;
        const std::string team = line.substr(at + 5, line.find('&', at) == std::string::npos
                                                         ? std::string::npos
                                                         : line.find('&', at) - at - 5);
        m_Client.Send("TEAMACCEPT team=" + team + "\n");
      } else if (line.rfind("OK TEAMACCEPT ", 0) == 0) {
        m_bAccepted = true;
      }
    }
  }
  CLobbydClient& m_Client;
  std::thread m_Thread;
  std::atomic<bool> m_bStop{false}, m_bAccepted{false};
};

// The answer of a lobby request, past the events pushed before it.
std::string TourLobbyAsk(CLobbydClient& client, const std::string& request) {
  if (!client.Send(request + "\n")) return "<closed>";
  for (;;) {
    std::string line = client.Line();
    if (line.rfind("EV ", 0) != 0) return line;
  }
}

// A post of the clan page in the session of the token: the page's answer.
std::string TourClanPost(int port, const std::string& caFile, const std::string& token, const std::string& body) {
  CLobbydClient web(port, caFile);
  web.Send("POST /_clan.asp HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nCookie: session=" + token + "\r\n\r\n" + body);
  return web.All();
}

// The online tour (game/tests/data/TourOnline.script) against our lobby
// service and a chat server (ngircd) on loopback ports of their own, with
// a throwaway certificate and the accounts "Tourist" (the tour's player,
// profile 1) and "Wanderer" (profile 2), who is logged in to the service
// and sits in the first room's channel before the tour starts, the tour's
// player's friend already, whose clan has invited him: the login menu,
// its box for the missing e-mail address, the login into the internet
// main menu, the private tab that the second player's line opens, the
// lobby's pre-menu beside the room's chat and players, the room players
// panel's popup on the second player and his profile screen, the friends
// panel with the friend online, the rooms panel, the player's own profile
// screen, the clan screen with the invitation, after it is declined and
// after the clan is created, the custom game list and its filter, the
// automatch of one player before and while it searches, the team
// automatch, its selector of the room's players and the team once the
// second player has accepted the invitation, the listed game of a third
// player ("Ranger", profile 3, a second copy of the program) joined, the
// automatch again, which finds its match with that copy, and the matched
// game's in-game menu, the internet create-game window and the internet
// staging room of the player's own game, and the question of "Exit"; then
// through the multiplayer menu "Quit" (status 0). Its record, with each screen's shown
// controls and their enabled states, is pinned in
// game/tests/data/TourOnline.expected; the pictures are compared with
// game/tests/data/TourOnline.<name>.tga.gz as the front-end tour's are.
// Skipped without a display of 1280 x 1024, or without ngircd.
// scripts/remake-session-pins.sh remakes the pins on purpose.
TEST_F(ScriptedSessionRun, TheOnlineTourReachesItsScreensAsPinned) {
  if (!DisplayReady()) GTEST_SKIP() << "no display of 1280 x 1024 or no X libraries";
  if (NgircdProgram() == nullptr) GTEST_SKIP() << "ngircd is not installed: the online tour is skipped";
  const std::string pinned = VornaSourcePath("/game/tests/data/TourOnline.expected");
  const char* remake = std::getenv("VORNA_REMAKE_SESSION_PINS");
  const bool remaking = remake != nullptr && std::strcmp(remake, "1") == 0;
  const std::string work = m_folder + "/online";
  std::filesystem::create_directories(work + "/chat");
  CLobbydAccounts service;
  ASSERT_EQ(service.Start({"Tourist", "Wanderer", "Ranger"}), "");
  CNgircdProcess chat(work + "/chat");
  ASSERT_TRUE(chat.Start()) << LobbydFileText(work + "/chat/ngircd.log");
  const int chatPort = std::atoi(chat.Address().substr(chat.Address().rfind(':') + 1).c_str());
  // The second player: logged in to the service (the room confirms the
  // nicks of players it knows to be online) and in the room's channel.
  CLobbydClient wanderer(service.Port(), service.Folder() + "/cert.pem");
  ASSERT_TRUE(wanderer.Ok());
  wanderer.SetReadTimeout(10);
  const std::string login = wanderer.Ask("LOGIN nick=Wanderer&email=Wanderer%40example.org&pass=riverstone");
  ASSERT_EQ(login.rfind("OK LOGIN profile=2&", 0), 0u) << login;
  const std::string token = login.substr(login.find("token=") + 6, 32);
  // The two are friends: his request, answered by a session of the tour's
  // player before the tour.
  {
    CLobbydClient tourist(service.Port(), service.Folder() + "/cert.pem");
    ASSERT_TRUE(tourist.Ok());
    tourist.SetReadTimeout(10);
    ASSERT_EQ(TourLobbyAsk(tourist, "LOGIN nick=Tourist&email=Tourist%40example.org&pass=riverstone").rfind("OK LOGIN profile=1&", 0),
              0u);
    ASSERT_EQ(TourLobbyAsk(wanderer, "FREQ profile=1&text=Friends%3f"), "OK FREQ profile=1");
    const std::string accepted = TourLobbyAsk(tourist, "FACCEPT profile=2&accept=1");
    ASSERT_EQ(accepted.rfind("OK FACCEPT profile=2&accept=1&", 0), 0u) << accepted;
    ASSERT_EQ(TourLobbyAsk(tourist, "LOGOUT"), "OK LOGOUT");
  }
  // His clan, which invites the tour's player.
  const std::string created = TourClanPost(service.Port(), service.Folder() + "/cert.pem", token,
                                           "cmd=1&clanname=Hillfolk&clantag=HLF&clandesc=Folk+of+the+hills&clanmsg=");
  ASSERT_NE(created.find("\r\n\r\nend\r\n"), std::string::npos) << created;
  const std::string invited = TourClanPost(service.Port(), service.Folder() + "/cert.pem", token, "cmd=5&target=1");
  ASSERT_NE(invited.find("\r\n\r\nend\r\n"), std::string::npos) << invited;
  CTourChatter chatter;
  ASSERT_TRUE(chatter.Start(chatPort, "Wanderer`2", "#Mvt_chat", "Tourist`1", "Hello there"));
  for (int i = 0; i < 200 && !chatter.InChannel(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_TRUE(chatter.InChannel());
  // The console's script quotes the web address (its "//" would begin a
  // comment).
  const std::string console = "Set inet_LobbyServer 127.0.0.1:" + std::to_string(service.Port()) +
                              "\nSet inet_CaFile " + service.Folder() + "/cert.pem\nSet inet_WebServer \"https://127.0.0.1:" +
                              std::to_string(service.Port()) + "\"\nSet inet_ChatServer " + chat.Address() + "\n";
  const int gamePort = VornaFreeUdpPort();
  int hostPort = VornaFreeUdpPort();
  for (int i = 0; i < 8 && hostPort == gamePort; ++i) hostPort = VornaFreeUdpPort();
  ASSERT_GT(gamePort, 0);
  ASSERT_GT(hostPort, 0);
  ASSERT_NE(gamePort, hostPort);
  // The third player's copy (game/tests/data/TourOnlineHost.script), with
  // its own home, folder and port, beside the tour's copy, lists its game and waits in its staging
  // room before the tour starts, so that every screen of the tour finds it
  // there.
  STourCopy host, tour;
  const std::string hostWork = m_folder + "/online-host";
  host.pid = StartSession(hostWork, VornaSourcePath("/game/tests/data/TourOnlineHost.script"), false, hostWork + "/home",
                          {"-mi", "-netport", std::to_string(hostPort)}, console);
  ASSERT_GT(host.pid, 0);
  ASSERT_TRUE(AwaitText(hostWork + "/Session.txt", host.pid, "\nshot Opened.tga ", 3))
      << StartupReadFile(hostWork + "/Session.txt") << StartupReadFile(hostWork + "/stderr.txt");
  tour.pid = StartSession(work, VornaSourcePath("/game/tests/data/TourOnline.script"), false, "",
                          {"-netport", std::to_string(gamePort)}, console);
  ASSERT_GT(tour.pid, 0);
  CTourTeamMate mate(wanderer);
  mate.Start();
  // Once the tour's player is on the automatch screen the second time,
  // the second player's private line tells the host's copy to search a
  // match too (its script waits for the tab the line opens).
  const auto visits = [&] {
    const std::string text = StartupReadFile(work + "/Session.txt");
    std::size_t count = 0;
    for (std::size_t at = text.find("\nwait AutoPlayWaitScreen met "); at != std::string::npos;
         at = text.find("\nwait AutoPlayWaitScreen met ", at + 1))
      ++count;
    return count;
  };
  // A third player's copy that ended first ends the tour (its match and
  // game would never come): the checks below say why.
  const auto hostEnded = [&] {
    siginfo_t state{};
    return waitid(P_PID, static_cast<id_t>(host.pid), &state, WEXITED | WNOHANG | WNOWAIT) == 0 && state.si_pid != 0;
  };
  int raw = 0;
  bool told = false;
  while (waitpid(tour.pid, &raw, WNOHANG) == 0) {
    if (!told && visits() >= 2) told = chatter.SayTo("Ranger`3", "Search a match");
    if (hostEnded()) {
      kill(tour.pid, SIGKILL);
      waitpid(tour.pid, &raw, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  tour.pid = 0;
  chatter.Stop();
  mate.Stop();
  EXPECT_TRUE(told);
  EXPECT_TRUE(mate.Accepted());
  ASSERT_TRUE(WIFEXITED(raw)) << StartupReadFile(work + "/stderr.txt");
  EXPECT_EQ(WEXITSTATUS(raw), 0) << StartupReadFile(work + "/stderr.txt") << StartupReadFile(work + "/Session.txt");
  EXPECT_TRUE(chatter.Said());
  // The third player's copy still runs (its matched game left by the
  // tour's player): ended here.
  siginfo_t hostState{};
  EXPECT_EQ(waitid(P_PID, static_cast<id_t>(host.pid), &hostState, WEXITED | WNOHANG | WNOWAIT), 0);
  EXPECT_EQ(hostState.si_pid, 0) << StartupReadFile(hostWork + "/Session.txt") << StartupReadFile(hostWork + "/stderr.txt");
  const std::string record = OnlineTourStableRecord(StableRecord(StartupReadFile(work + "/Session.txt")));
  if (remaking) StartupWriteFile(pinned, record);
  EXPECT_EQ(record, StartupReadFile(pinned)) << "scripts/remake-session-pins.sh remakes the pins on purpose";
  CheckTourPictures(work, "TourOnline", kOnlineTourPictures, remaking);
  if (remaking) GTEST_SKIP() << "remade " << pinned << " and the pictures";
}

TEST_F(ScriptedSessionRun, TheSkirmishFromTheMenuSavesLoadsAndReplaysAsPinned) {
  if (!DisplayReady()) GTEST_SKIP() << "no display of 1280 x 1024 or no X libraries";
  const std::string script = VornaSourcePath("/game/tests/data/Session1.script");
  const std::string pinned = VornaSourcePath("/game/tests/data/Session1.expected");
  const std::string pinnedSounds = VornaSourcePath("/game/tests/data/Session1.sounds");
  const char* remake = std::getenv("VORNA_REMAKE_SESSION_PINS");
  const bool remaking = remake != nullptr && std::strcmp(remake, "1") == 0;
  if (remaking) {
    // The record is pinned from the session on the null device (a home of
    // its own): the session heard below must play the same.
    const std::string silent = m_folder + "/null", home = silent + "/home";
    const pid_t child = StartSession(silent, script, false, home);
    ASSERT_GT(child, 0);
    int raw = 0;
    ASSERT_NO_FATAL_FAILURE(PlayToTheEnd(silent, home, child, &raw));
    ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 1) << StartupReadFile(silent + "/stderr.txt");
    StartupWriteFile(pinned, StableRecord(StartupReadFile(silent + "/Session.txt")));
  }
  const std::string work = m_folder + "/work";
  const pid_t child = StartSession(work, script, true);
  ASSERT_GT(child, 0);
  // A second copy started while the session holds the single-instance lock
  // ends at once with status 0 and says why on standard error; the session
  // plays on.
  // The lock file names its holder once the session holds the lock (a probe
  // that took the lock itself could make the session a second start).
  int tries = 0;
  for (; tries < 3000 && XxxInstanceLockHolder(kInstanceLockName) != static_cast<DWORD>(child); ++tries) usleep(5000);
  ASSERT_LT(tries, 3000) << "the session never took the single-instance lock";
  const std::string second = m_folder + "/second";
  std::filesystem::create_directories(second);
  const pid_t secondChild = StartVornaInFolder(second, VORNA_BUILD_DIR, {}, false);
  ASSERT_GT(secondChild, 0);
  int secondRaw = 0;
  ASSERT_EQ(waitpid(secondChild, &secondRaw, 0), secondChild);
  ASSERT_TRUE(WIFEXITED(secondRaw));
  EXPECT_EQ(WEXITSTATUS(secondRaw), 0);
  EXPECT_EQ(StartupReadFile(second + "/stdout.txt"), "");
  EXPECT_NE(StartupReadFile(second + "/stderr.txt").find("Vorna: Morventa is already running (process "),
            std::string::npos)
      << StartupReadFile(second + "/stderr.txt");
  // The main menu's "Quit" ends the program; its status is the low byte of
  // the last start's code (the damaged game's 0x80048001).
  int raw = 0;
  ASSERT_NO_FATAL_FAILURE(PlayToTheEnd(work, m_folder + "/home", child, &raw));
  ASSERT_TRUE(WIFEXITED(raw)) << StartupReadFile(work + "/stderr.txt");
  EXPECT_EQ(WEXITSTATUS(raw), 1) << StartupReadFile(work + "/stderr.txt");
  const std::string record = StableRecord(StartupReadFile(work + "/Session.txt"));
  EXPECT_NE(record.find("session end <pass>"), std::string::npos) << record;
  // The damaged game did not start: the main menu showed the box with the
  // failed start's caption and the code's text, and the program went on to
  // its "Quit".
  const std::string log = StartupReadFile(VornaLogIn(work));
  EXPECT_NE(log.find("INFO: front end: message box \"The game could not be started.\": The operation failed."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Step: Shutdown"), std::string::npos);
  // What the player read, in order: the barracks button's tool tip with
  // its keys, then none once the pointer left; after B, B the barracks
  // placed at a site it may stand on; the mine's tool tip with its gold,
  // then none; the second barracks refused for its gold on the status
  // line; the three harvesters still the selection once they work in the
  // mine; the loaded game's swordsmen with their portrait in front of the
  // bottom bar.
  {
    const char* const read[] = {
        "hud tip ?FFFEFEFE?FFFEFEFEBarracks?Hotkey:__B,B",
        "hud tip -",
        "hud place Barracks valid",
        "hud tip ?FFFEFEFEGold_Mine",
        "hud tip -",
        "hud status Not_enough_gold",
        "hud select 3 5,6,7",
        "viewer 0 team 0 mode 1",
        "hud select 4 9,10,11,12",
        "hud portrait front heads\\Swordsman_Head.gobj",
    };
    std::size_t at = 0;
    for (const char* line : read) {
      at = record.find(std::string("\n") + line, at);
      ASSERT_NE(at, std::string::npos) << "no \"" << line << "\" in its place in\n" << record;
      ++at;
    }
  }
  // The right click on player 1's scout (slot 43) with the swordsmen
  // selected is an attack on it (kind 13, one target entity).
  static const std::regex attack("(^|\n)message [0-9]+ 0 kind 13 0d0100000001002b002b");
  EXPECT_TRUE(std::regex_search(record, attack)) << record;
  // Who watched each game: player 0 the skirmish (mode 0) and the loaded
  // game (mode 1); the replay (mode 2) record 15 on the observers' team 27.
  EXPECT_NE(record.find("viewer 0 team 0 mode 0\n"), std::string::npos);
  EXPECT_NE(record.find("viewer 0 team 0 mode 1\n"), std::string::npos);
  EXPECT_NE(record.find("viewer 15 team 27 mode 2\n"), std::string::npos);
  // The main menu's picture is the frame on the screen: 1280 x 1024, 32
  // bits, top row first, the menu's background colour between the title
  // and the buttons.
  const std::string shot = StartupReadFile(work + "/MainMenu.tga");
  ASSERT_EQ(shot.size(), 18u + 1280u * 1024u * 4u) << StartupReadFile(work + "/stderr.txt");
  EXPECT_EQ(static_cast<unsigned char>(shot[12]) | (static_cast<unsigned char>(shot[13]) << 8), 1280u);
  EXPECT_EQ(static_cast<unsigned char>(shot[14]) | (static_cast<unsigned char>(shot[15]) << 8), 1024u);
  EXPECT_EQ(shot[16], 32);
  EXPECT_EQ(shot[17], 0x20);
  EXPECT_EQ(TgaPixel(shot, 1280, 640, 300), 0x182838u);
  // The saved game is in the profile's single-player folder, the first
  // game's replay (left when the load ended it) in the save folder's.
  const std::string save = m_folder + "/home/Documents/Morventa/Save/";
  EXPECT_TRUE(std::filesystem::exists(save + "Profile1/SavedGame/Singleplayer/session1.sav"));
  EXPECT_TRUE(std::filesystem::exists(save + "Replay/LastReplay.rep"));
  // Four games: the skirmish, the loaded game, the replay and the damaged
  // game that never ran. The replay plays its first 300 frames in step:
  // each gathering of the first game up to there is the replay's at its
  // frame.
  const std::vector<std::map<int, std::string>> games = GatheringsOfGames(record);
  ASSERT_EQ(games.size(), 4u) << record;
  EXPECT_TRUE(games[3].empty());
  ASSERT_FALSE(games[0].empty());
  ASSERT_FALSE(games[2].empty());
  EXPECT_GE(games[2].rbegin()->first, 270) << "the replay ends before its 300th frame";
  for (const auto& [frame, lines] : games[0]) {
    if (frame > games[2].rbegin()->first) break;
    const auto found = games[2].find(frame);
    ASSERT_NE(found, games[2].end()) << "the replay has no gathering at frame " << frame;
    EXPECT_EQ(found->second, lines) << "frame " << frame;
  }
  // The first game went on 300 frames past its save; the loaded game goes
  // on from the saved frame: its gatherings come after it.
  static const std::regex saved("(^|\n)message ([0-9]+) 0 kind 4 ");
  static const std::regex firstEnd("(^|\n)game end <pass> ([0-9]+)\n");
  std::smatch savedAt, endedAt;
  ASSERT_TRUE(std::regex_search(record, savedAt, saved)) << record;
  ASSERT_TRUE(std::regex_search(record, endedAt, firstEnd)) << record;
  const int saveFrame = std::stoi(savedAt[2].str());
  EXPECT_GE(std::stoi(endedAt[2].str()), saveFrame + 300);
  ASSERT_FALSE(games[1].empty());
  EXPECT_GT(games[1].begin()->first, saveFrame);
  // The first game's last replay played headless by the program (-load of
  // a replay) runs to its last frame, every gathering compared with the
  // replay's own checksum record and equal to the first game's lines.
  {
    const std::string headless = m_folder + "/headless";
    std::filesystem::create_directories(headless);
    const pid_t player = fork();
    if (player == 0) {
      if (chdir(headless.c_str()) != 0) _exit(120);
      const int out = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      // The replayed game played its computer player as the session did.
      setenv("VORNA_TEST_RACE_TACTICS", "0", 1);
      std::string program = VornaBuildPath("/Vorna"), d = "-data", data = VornaBuildPath("/data"), l = "-load",
                  replay = save + "Replay/LastReplay.rep";
      char* argv[] = {program.data(), d.data(), data.data(), l.data(), replay.data(), nullptr};
      execv(program.c_str(), argv);
      _exit(122);
    }
    ASSERT_GT(player, 0);
    int played = 0;
    ASSERT_EQ(waitpid(player, &played, 0), player);
    const std::string lines = StartupReadFile(headless + "/stdout.txt");
    ASSERT_TRUE(WIFEXITED(played));
    EXPECT_EQ(WEXITSTATUS(played), 0) << StartupReadFile(headless + "/stderr.txt");
    // No report of a difference or an early stop ("simulate: ...").
    EXPECT_EQ(StartupReadFile(headless + "/stderr.txt").find("simulate:"), std::string::npos)
        << StartupReadFile(headless + "/stderr.txt");
    const std::vector<std::map<int, std::string>> replayed = GatheringsOfGames("game start 0 0\n" + lines);
    ASSERT_EQ(replayed.size(), 1u);
    // Every gathering of the first game before its end is in the replay's
    // record and was compared.
    std::size_t gatherings = 0;
    for (const auto& [frame, text] : games[0]) {
      if (frame >= std::stoi(endedAt[2].str())) break;
      ++gatherings;
      const auto found = replayed[0].find(frame);
      ASSERT_NE(found, replayed[0].end()) << "the headless replay has no gathering at frame " << frame;
      EXPECT_EQ(found->second, text) << "frame " << frame;
    }
    EXPECT_GE(gatherings, 10u);
    EXPECT_EQ(replayed[0].size(), gatherings);
    EXPECT_NE(lines.find("replay " + endedAt[2].str() + " frames, " + std::to_string(gatherings) + " checksums compared\n"),
              std::string::npos)
        << lines;
  }
  // What was heard. The start-up named the device it opened; the disk file
  // holds what the device mixed in every pass.
  EXPECT_NE(log.find("Sound: device SDL2 audio \"disk\", 44100 Hz 16-bit stereo"), std::string::npos) << log;
  const SSoundLog sounds = ReadSoundLog(StartupReadFile(work + "/Sounds.txt"));
  const std::string mix = StartupReadFile(work + "/mix.raw");
  ASSERT_FALSE(sounds.mixed.empty());
  ASSERT_GE(mix.size() / 4, sounds.mixed.rbegin()->second) << "the disk file holds less than the device mixed";
  // The device mixed each pass's 1/30 s (44,100 Hz, a pass 33,333 us) by
  // the pass's end, not more: its frames are those of the session's passes.
  for (const auto& [pass, frames] : sounds.mixed) {
    ASSERT_EQ(frames, (pass + 1ull) * 44100ull * 33333000ull / 1000000000ull) << "pass " << pass;
  }
  // Nothing is heard before the first event (the title screens and the
  // main menu, its music muted).
  EXPECT_LE(Peak(mix, 0, sounds.MixedBy(kHeardEvents[0].pass - 1)), kSilentPeak);
  for (const SHeardEvent& event : kHeardEvents) {
    SCOPED_TRACE(event.what);
    EXPECT_NE(("\n" + sounds.sounds).find(std::string("\n") + event.answer + "\n"), std::string::npos) << sounds.sounds;
    const unsigned long long first = sounds.MixedBy(event.pass - 1);
    const unsigned long long last = sounds.MixedBy(event.pass + kHeardWithinPasses);
    ASSERT_LT(first, last) << "nothing was mixed in passes " << event.pass << " to " << event.pass + kHeardWithinPasses;
    EXPECT_GT(Peak(mix, first, last), 8 * kSilentPeak);
  }
  ComparePictures(work, remaking);
  if (remaking) StartupWriteFile(pinnedSounds, sounds.sounds);
  // The record is the session's on the null device: sound changes nothing
  // of the game.
  EXPECT_EQ(record, StartupReadFile(pinned)) << "scripts/remake-session-pins.sh remakes the pins on purpose";
  // The sounds, in their order, each in its pass: the session's passes
  // decide what has played, so a unit that still speaks gives no answer in
  // the same passes on every run.
  EXPECT_EQ(sounds.sounds, StartupReadFile(pinnedSounds)) << "scripts/remake-session-pins.sh remakes the pins on purpose";
  if (remaking) GTEST_SKIP() << "remade " << pinned << ", " << pinnedSounds << " and the pictures";
}

}  // namespace
