// The sound session: the real program on a display plays the sample
// skirmish from the main menu (game/tests/data/Session2.script) with SDL's
// disk audio driver, which writes what the sound device mixes into a file.
// The mixed output is silent before the menu click and has sound within a
// few passes after each thing the player does (the click, a selection, a
// move order, the barracks placed, an attack order); the sound log of the
// session (every sound that got a voice: pass, kind, id) is pinned in
// game/tests/data/Session2.sounds (a unit's answer within a few passes),
// and the game's messages and gatherings
// equal those of the same session on the null device, pinned in
// game/tests/data/Session2.expected. scripts/remake-session-pins.sh remakes
// both on purpose (the record on the null device, the sounds on disk).
// Skipped without a display of 1280 x 1024.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "StartupTestSupport.h"
#include "VornaTestPaths.h"
#include "game/tests/XDisplayProbe.h"

namespace {

// The passes of the script's events that must be heard, and how many
// passes after its own the sound may come.
struct SHeardEvent {
  const char* what;
  unsigned pass;
};
constexpr SHeardEvent kHeardEvents[] = {
    {"the menu click", 200},    {"the selection of the peasants", 238}, {"their harvest (move) order", 250},
    {"the barracks placed", 320}, {"the attack on the scout", 604},
};
constexpr unsigned kHeardWithinPasses = 4;
// A window is silent when no sample of it is farther from 0 than this (the
// sample sounds peak at several thousand).
constexpr int kSilentPeak = 64;

class SoundSessionRun : public StartupTest {
 protected:
  static bool DisplayReady() {
    CXDisplayProbe x;
    return x.Ready() && x.ScreenWidth() >= 1280 && x.ScreenHeight() >= 1024;
  }
  // The session in the folder with the audio driver and a home of its own
  // there (the session saves a game): its exit status (-1 when it did not
  // end by itself). The menu music is muted by the player's startup
  // script, so that what is heard is the events' sounds.
  int RunSession(const std::string& work, const char* driver) {
    const std::string save = work + "/home/Documents/Morventa/Save";
    std::filesystem::create_directories(save);
    StartupWriteFile(save + "/Startup.con", "Set snd_MuteMusic 1\n");
    const pid_t child = StartVornaInFolder(work, VORNA_BUILD_DIR,
                                           {{"VORNA_TEST_SESSION", VornaSourcePath("/game/tests/data/Session2.script")},
                                            {"VORNA_TEST_SESSION_OUT", "Session.txt"},
                                            {"VORNA_TEST_SESSION_SOUNDS", "Sounds.txt"},
                                            {"SDL_AUDIODRIVER", driver},
                                            {"HOME", work + "/home"},
                                            {"SDL_DISKAUDIOFILE", work + "/mix.raw"}},
                                           true);
    if (child <= 0) return -1;
    int raw = 0;
    if (waitpid(child, &raw, 0) != child || !WIFEXITED(raw)) return -1;
    return WEXITSTATUS(raw);
  }
};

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

// The "sound" lines of a sound log.
struct SStarted {
  unsigned pass = 0;
  std::string kind;
  unsigned id = 0;
};
std::vector<SStarted> StartedSounds(const std::string& text) {
  std::vector<SStarted> out;
  std::istringstream lines(text);
  std::string line, word;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    SStarted started;
    if (words >> word >> started.pass >> started.kind >> started.id && word == "sound") out.push_back(started);
  }
  return out;
}

// The record's game messages and gatherings (checksums and state lines),
// the saved game's identifier at the end of a save request (kind 4) taken
// out: it differs from run to run.
std::string GameLines(const std::string& record) {
  static const std::regex uuid("^(message [0-9]+ [0-9]+ kind 4 [0-9a-f]*)[0-9a-f]{32}$");
  std::istringstream lines(record);
  std::string line, out;
  while (std::getline(lines, line)) {
    const bool digit = !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]));
    if (digit || line.rfind("message ", 0) == 0 || line.rfind("state ", 0) == 0)
      out += std::regex_replace(line, uuid, "$1<uuid>") + "\n";
  }
  return out;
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

TEST_F(SoundSessionRun, TheSkirmishIsHeardAfterEachEventAndPlaysAsOnTheNullDevice) {
  if (!DisplayReady()) GTEST_SKIP() << "no display of 1280 x 1024 or no X libraries";
  const std::string pinnedRecord = VornaSourcePath("/game/tests/data/Session2.expected");
  const std::string pinnedSounds = VornaSourcePath("/game/tests/data/Session2.sounds");
  const char* remake = std::getenv("VORNA_REMAKE_SESSION_PINS");
  if (remake != nullptr && std::strcmp(remake, "1") == 0) {
    const std::string silent = m_folder + "/null";
    ASSERT_EQ(RunSession(silent, "dummy"), 0) << StartupReadFile(silent + "/stderr.txt");
    StartupWriteFile(pinnedRecord, GameLines(StartupReadFile(silent + "/Session.txt")));
  }
  const std::string work = m_folder + "/disk";
  ASSERT_EQ(RunSession(work, "disk"), 0) << StartupReadFile(work + "/stderr.txt");
  // The start-up named the device it opened.
  EXPECT_NE(StartupReadFile(VornaLogIn(work)).find("Sound: device SDL2 audio \"disk\", 44100 Hz 16-bit stereo"),
            std::string::npos);
  const SSoundLog log = ReadSoundLog(StartupReadFile(work + "/Sounds.txt"));
  const std::string mix = StartupReadFile(work + "/mix.raw");
  ASSERT_FALSE(log.mixed.empty());
  ASSERT_GE(mix.size() / 4, log.mixed.rbegin()->second) << "the disk file holds less than the device mixed";
  // Nothing is heard before the first event (the title screens and the
  // main menu, its music muted).
  EXPECT_LE(Peak(mix, 0, log.MixedBy(kHeardEvents[0].pass - 1)), kSilentPeak);
  for (const SHeardEvent& event : kHeardEvents) {
    SCOPED_TRACE(event.what);
    const unsigned long long first = log.MixedBy(event.pass - 1);
    const unsigned long long last = log.MixedBy(event.pass + kHeardWithinPasses);
    ASSERT_LT(first, last) << "nothing was mixed in passes " << event.pass << " to " << event.pass + kHeardWithinPasses;
    EXPECT_GT(Peak(mix, first, last), 8 * kSilentPeak);
  }
  // Sound changes nothing of the game: its messages and gatherings are those
  // of the session on the null device.
  const std::string record = GameLines(StartupReadFile(work + "/Session.txt"));
  ASSERT_FALSE(record.empty());
  if (remake != nullptr && std::strcmp(remake, "1") == 0) {
    StartupWriteFile(pinnedSounds, log.sounds);
    GTEST_SKIP() << "remade " << pinnedRecord << " and " << pinnedSounds;
  }
  EXPECT_EQ(record, StartupReadFile(pinnedRecord)) << "scripts/remake-session-pins.sh remakes the pins on purpose";
  // The sounds in their order, each in its pinned pass; a unit's answer may
  // come a few passes later or sooner, since whether the unit still speaks
  // follows the mixer's clock, not the session's.
  const std::vector<SStarted> heard = StartedSounds(log.sounds), pinned = StartedSounds(StartupReadFile(pinnedSounds));
  ASSERT_EQ(heard.size(), pinned.size()) << log.sounds << "scripts/remake-session-pins.sh remakes the pins on purpose";
  for (std::size_t i = 0; i < heard.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(heard[i].kind, pinned[i].kind);
    EXPECT_EQ(heard[i].id, pinned[i].id);
    const bool answer = pinned[i].kind == "selection" || pinned[i].kind == "movement";
    const unsigned apart = heard[i].pass > pinned[i].pass ? heard[i].pass - pinned[i].pass : pinned[i].pass - heard[i].pass;
    EXPECT_LE(apart, answer ? 2 * kHeardWithinPasses : 0u) << "pass " << heard[i].pass << ", pinned " << pinned[i].pass;
  }
}

}  // namespace
