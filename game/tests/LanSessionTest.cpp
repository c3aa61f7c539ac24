// Two copies of the real program play a LAN game through the menus, each
// driven by a scripted session on the display: the host goes from the main
// menu through "Multiplayer", "LAN" and "Host" to the sample skirmish,
// opens the computer's slot and takes colour 2 in the staging room, waits
// for the guest's row and starts; the guest goes through "Multiplayer" and
// "LAN", types the host's address, joins, picks team 2 and, once the game
// shows, selects a peasant and gives it a move by mouse. The host saves the
// game from its in-game menu as "lan1", and both copies write it. Both play
// in lock step: the same gatherings frame by frame, the guest in its own
// slot.
// Skipped without a display of 1280 x 1024.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "StartupTestSupport.h"
#include "VornaTestPaths.h"
#include "core/errors/ErrorMessages.h"
#include "game/tests/LanGuestScript.h"
#include "game/tests/XDisplayProbe.h"
#include "net/NetTransport.h"

namespace {

// Escape skips each title screen. Points are window points of 1280 x 1024
// (the layouts of data/gui): the
// main menu's "Multiplayer", the multiplayer menu's "LAN", the LAN
// desktop's "Host", address box and "Join", the create-game window's
// "Skirmish" (the tenth scenario of the list) and "Create game", and in the
// staging room row 1's type box and its "Open" entry, row 0's colour box
// and its third colour, row 1's team box and its "Team 2", and "Start".
const char kLanHostMeets[] =
    "1 key Escape\n"
    "2 key Escape\n"
    "3 key Escape\n"
    "4 wait Multiplayer 2000\n"
    "5 click left 640 740\n"
    "6 wait LanBtn 600\n"
    "10 click left 640 440\n"
    "11 wait HostBtn 600\n"
    "15 click left 430 780\n"
    "16 wait CreateBtn 600\n"
    "20 click left 90 359\n"
    "25 click left 180 920\n"
    "26 wait LanStagingRoom.StartBtn 600\n"
    "40 click left 150 124\n"
    "45 click left 60 146\n"
    "50 click left 600 94\n"
    "55 click left 590 162\n"
    // The guest's row shows its boxes once the guest is in.
    "60 wait PlayerSettingsWnd1.NationCmb 30000\n"
    "90 click left 900 960\n"
    "91 wait TopBar.Menu 30000\n";

const std::string kLanHostScript = std::string(kLanHostMeets) +
    "100 shot Host.tga\n"
    // The in-game menu's "Save", the name "lan1" and Return; the saving
    // box's "OK" once the save is done, and "Resume". After the guest's
    // orders (the guest's saving box, up for a pass while it saves, takes
    // the clicks of that pass) and between two gatherings (frames 30 and
    // 60).
    "115 key F11\n"
    "116 wait Resume 300\n"
    "118 click left 640 537\n"
    "119 wait SaveGameBtn 300\n"
    "121 text lan1\n"
    "123 key Return\n"
    "124 wait SavingMessageBox.Button1 900\n"
    "125 shot Saving.tga\n"
    "125 controls\n"
    "127 click left 640 560\n"
    "128 wait Resume 300\n"
    "130 click left 640 369\n"
    "131 controls\n"
    "30000 end\n";

// The guest's way into the host's game, to its first frames.
std::string LanGuestMeets(int hostPort) {
  return LanGuestJoinLines(hostPort) +
         "30 click left 480 124\n"
         "36 click left 480 170\n"
         "40 wait TopBar.Menu 30000\n";
}

std::string LanGuestScript(int hostPort) {
  return LanGuestMeets(hostPort) +
         // A peasant of the guest's base, then a move to the left, given
         // twice: the guest's saving box, up for a pass while the host's
         // save goes on (its frame depends on how fast each copy runs),
         // takes the clicks of that pass.
         "50 click left 680 280\n"
         "56 hud\n"
         "60 click right 300 300\n"
         "64 click right 310 300\n"
         "70 shot Guest.tga\n"
         // Once the host is killed: the connection's box over the LAN
         // desktop it came from, whose "OK" (Return: the box's first
         // button has the focus), "Back" twice and the main menu's "Quit"
         // end the program.
         "71 wait MessageBox.Button1 10000000\n"
         "75 controls\n"
         "76 key Return\n"
         "77 wait HostBtn 600\n"
         "80 click left 870 780\n"
         "81 wait LanBtn 600\n"
         "84 click left 640 580\n"
         "85 wait Multiplayer 600\n"
         "88 click left 640 600\n"
         "10000000 end\n";
}

// The gatherings of the record's first game by frame: its checksum line
// and its state line.
std::map<int, std::string> LanGatherings(const std::string& record) {
  std::map<int, std::string> frames;
  std::istringstream lines(record);
  std::string line;
  bool started = false;
  while (std::getline(lines, line)) {
    if (line.rfind("game start ", 0) == 0) {
      if (started) break;
      started = true;
      continue;
    }
    if (!started || line.empty()) continue;
    const bool state = line.rfind("state ", 0) == 0;
    if (!state && !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    frames[std::atoi(line.c_str() + (state ? 6 : 0))] += line + "\n";
  }
  return frames;
}

// Each copy draws only the frames of its pictures, and a pass lasts at
// least a frame's time: the stepped clocks (and so the drop time-out) run
// no faster than the real one, whatever the other copy's start, load or
// frames cost it.
constexpr int kLanPassMs = 33;

class LanSessionRun : public StartupTest {
 protected:
  struct SCopy {
    std::string work;
    pid_t pid = 0;
  };
  // One copy with its own home, folder, script and game port.
  SCopy Start(const char* name, const std::string& script, int port, const std::string& console = "") {
    SCopy copy;
    copy.work = m_folder + "/" + name;
    const std::string home = copy.work + "/home";
    const std::string save = home + "/Documents/Morventa/Save";
    std::filesystem::create_directories(save);
    StartupWriteFile(save + "/Startup.con", "Set snd_MuteMusic 1\n" + console);
    StartupWriteFile(copy.work + "/session.txt", script);
    copy.pid = StartVornaInFolder(copy.work, VORNA_BUILD_DIR,
                                  {{"VORNA_TEST_SESSION", copy.work + "/session.txt"},
                                   {"VORNA_TEST_SESSION_OUT", "Session.txt"},
                                   {"VORNA_TEST_SESSION_DRAW", "shots"},
                                   {"VORNA_TEST_SESSION_PACE", std::to_string(kLanPassMs)},
                                   {"HOME", home}},
                                  true, {"-netport", std::to_string(port)});
    return copy;
  }
  // The host starts, and the guest once the host's room is open: a join
  // finds no room before (and gives up after its 5 s).
  void Meet(const std::string& hostScript, std::string (*guestScript)(int), const std::string& console = "") {
    const int hostPort = VornaFreeUdpPort();
    int guestPort = VornaFreeUdpPort();
    for (int i = 0; i < 8 && guestPort == hostPort; ++i) guestPort = VornaFreeUdpPort();
    ASSERT_GT(hostPort, 0);
    ASSERT_GT(guestPort, 0);
    ASSERT_NE(hostPort, guestPort);
    m_Host = Start("host", hostScript, hostPort, console);
    ASSERT_GT(m_Host.pid, 0);
    const auto opened = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (Record(m_Host).find("\nwait LanStagingRoom.StartBtn met ") == std::string::npos &&
           waitpid(m_Host.pid, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < opened)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(Record(m_Host).find("\nwait LanStagingRoom.StartBtn met "), std::string::npos)
        << Record(m_Host) << StartupReadFile(m_Host.work + "/stderr.txt");
    m_Guest = Start("guest", guestScript(hostPort), guestPort, console);
    ASSERT_GT(m_Guest.pid, 0);
  }
  static bool DisplayReady() {
    CXDisplayProbe x;
    return x.Ready() && x.ScreenWidth() >= 1280 && x.ScreenHeight() >= 1024;
  }
  static std::string Record(const SCopy& copy) { return StartupReadFile(copy.work + "/Session.txt"); }
  static void Stop(SCopy& copy) {
    if (copy.pid <= 0) return;
    kill(copy.pid, SIGKILL);
    waitpid(copy.pid, nullptr, 0);
    copy.pid = 0;
  }
  void ExpectTheGuestShowsTheLostConnectionAndQuits(bool ended);
  void TearDown() override {
    for (SCopy* copy : {&m_Host, &m_Guest}) Stop(*copy);
    StartupTest::TearDown();
  }
  SCopy m_Host;
  SCopy m_Guest;
};

// The frame both copies play to: five gatherings.
constexpr int kLanLastFrame = 150;

// The drop time-out both copies run with (ms), and how much longer than it
// a copy on a busy machine may take to notice and show it.
constexpr int kLanDropTimeoutMs = 5000;
constexpr auto kLanNoticeSlack = std::chrono::seconds(60);
const std::string kLanDropConsole = "Set net_DropTimeout " + std::to_string(kLanDropTimeoutMs) + "\n";

// Waits until the record holds the text or the copy ends, at most until
// the deadline; true when the text is there.
bool AwaitRecord(const std::string& path, pid_t pid, const std::string& text,
                 std::chrono::steady_clock::time_point deadline) {
  while (StartupReadFile(path).find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline &&
         waitpid(pid, nullptr, WNOHANG) == 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return StartupReadFile(path).find(text) != std::string::npos;
}

// The host has just been killed: the guest shows the connection's box
// within the drop time-out (and a busy machine's slack), and its "OK",
// "Back" twice and the main menu's "Quit" end the program with status 0.
// Nothing to see when a copy had ended before.
void LanSessionRun::ExpectTheGuestShowsTheLostConnectionAndQuits(bool ended) {
  if (ended || m_Guest.pid <= 0) return;
  const auto killed = std::chrono::steady_clock::now();
  const std::string guestRecord = m_Guest.work + "/Session.txt";
  const bool shown = AwaitRecord(guestRecord, m_Guest.pid, "\nwait MessageBox.Button1 met ",
                                 killed + std::chrono::milliseconds(kLanDropTimeoutMs) + kLanNoticeSlack);
  const auto noticed = std::chrono::steady_clock::now() - killed;
  ASSERT_TRUE(shown) << "no box within " << kLanDropTimeoutMs << " ms and the slack\n"
                     << Record(m_Guest) << StartupReadFile(m_Guest.work + "/stderr.txt");
  int status = -1;
  const auto ends = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (waitpid(m_Guest.pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < ends)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(WIFEXITED(status)) << Record(m_Guest) << StartupReadFile(m_Guest.work + "/stderr.txt");
  m_Guest.pid = 0;
  EXPECT_EQ(WEXITSTATUS(status), 0) << Record(m_Guest);
  const std::string record = Record(m_Guest);
  EXPECT_NE(record.find("\nsession end "), std::string::npos) << record;
  // The game has ended, and the box stands over the LAN desktop of the
  // main menu.
  EXPECT_LT(record.find("\ngame end "), record.find("\nwait MessageBox.Button1 met ")) << record;
  EXPECT_NE(record.find("\ncontrols MainMenu: MessageBox Button1 Text LanDesktop "), std::string::npos) << record;
  // The log names the loss and the box's text.
  const std::string log = StartupReadFile(m_Guest.work + "/vorna/Debug.log");
  EXPECT_NE(log.find("net: the connection to the host was lost [0x8004a034]"), std::string::npos) << log;
  EXPECT_NE(log.find(std::string("message box \"Error\": ") + XxxGetErrorText(kNetErrorLost)), std::string::npos) << log;
  std::printf("the guest showed the box %d ms after the kill\n",
              static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(noticed).count()));
}

// Two copies meet through the menus and play in lock step to frame 150;
// then the host is killed, and the guest shows the lost connection.
TEST_F(LanSessionRun, AHostAndAGuestMeetThroughTheMenusAndPlayTheSkirmishInLockStep) {
  if (!DisplayReady()) GTEST_SKIP() << "no display of 1280 x 1024 or no X libraries";
  ASSERT_NO_FATAL_FAILURE(Meet(kLanHostScript, LanGuestScript, kLanDropConsole));
  // Both play to the frame, or one ends first (a failure): at most five
  // minutes on a busy machine.
  const std::string last = "state " + std::to_string(kLanLastFrame) + ":";
  // The host's save is over once the host's script resumed the game.
  const auto reached = [&](const SCopy& copy) {
    const std::string record = Record(copy);
    return record.find(last) != std::string::npos &&
           (&copy != &m_Host || record.find("\nwait Resume met ", record.find("\nwait SavingMessageBox.Button1 met ")) !=
                                    std::string::npos);
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  bool ended = false;
  while (!(reached(m_Host) && reached(m_Guest)) && std::chrono::steady_clock::now() < deadline) {
    for (SCopy* copy : {&m_Host, &m_Guest})
      if (waitpid(copy->pid, nullptr, WNOHANG) == copy->pid) {
        copy->pid = 0;
        ended = true;
      }
    if (ended) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const std::string host = Record(m_Host);
  Stop(m_Host);
  ExpectTheGuestShowsTheLostConnectionAndQuits(ended);
  const std::string guest = Record(m_Guest);
  Stop(m_Guest);
  // Each copy's picture of the game, kept for a person to look at.
  const std::string kept = std::string(VORNA_BUILD_DIR) + "/lan-session";
  std::filesystem::create_directories(kept);
  for (const char* name : {"host/Host.tga", "guest/Guest.tga", "host/Saving.tga"}) {
    std::error_code error;
    const std::filesystem::path from = m_folder + "/" + name;
    std::filesystem::copy_file(from, kept + "/" + from.filename().string(),
                               std::filesystem::copy_options::overwrite_existing, error);
  }
  ASSERT_FALSE(ended) << "a copy ended before frame " << kLanLastFrame << "\nhost:\n"
                      << StartupReadFile(m_Host.work + "/stderr.txt") << host << "\nguest:\n"
                      << StartupReadFile(m_Guest.work + "/stderr.txt") << guest;
  ASSERT_NE(host.find(last), std::string::npos) << "the host did not reach frame " << kLanLastFrame << "\n"
                                          << host << "\nguest:\n" << guest;
  ASSERT_NE(guest.find(last), std::string::npos) << "the guest did not reach frame " << kLanLastFrame << "\n" << guest;
  // The host met the guest's row in its staging room; each copy watches
  // its own slot of the new game: the host player 0 on team 0, the guest
  // player 1 on the team it picked.
  EXPECT_NE(host.find("\nwait PlayerSettingsWnd1.NationCmb met "), std::string::npos) << host;
  EXPECT_NE(guest.find("\nwait LanStagingRoom.ChatSendBtn met "), std::string::npos) << guest;
  EXPECT_NE(host.find("\nviewer 0 team 0 mode 0\n"), std::string::npos) << host;
  EXPECT_NE(guest.find("\nviewer 1 team 1 mode 0\n"), std::string::npos) << guest;
  // The guest's click selected one of its own peasants; its selection and
  // moves (kinds 9 and 11, sent by player 1: the selection, and one or two
  // moves) were carried out on both copies in the same frame.
  EXPECT_TRUE(std::regex_search(guest, std::regex("\nhud select 1 [0-9]+\n"))) << guest;
  static const std::regex orders("\nmessage [0-9]+ 1 kind (9|11) [0-9a-f]+");
  std::vector<std::string> guestOrders, hostOrders;
  for (auto [record, found] : {std::pair{&guest, &guestOrders}, std::pair{&host, &hostOrders}})
    for (std::sregex_iterator it(record->begin(), record->end(), orders), end; it != end; ++it)
      found->push_back(it->str());
  ASSERT_GE(guestOrders.size(), 2u) << guest;
  ASSERT_LE(guestOrders.size(), 3u) << guest;
  EXPECT_NE(guestOrders[0].find(" kind 9 "), std::string::npos) << guest;
  for (std::size_t i = 1; i < guestOrders.size(); ++i)
    EXPECT_NE(guestOrders[i].find(" kind 11 "), std::string::npos) << guest;
  EXPECT_EQ(hostOrders, guestOrders) << host;
  // The host saved from its in-game menu: its box showed "OK" once the
  // save was over; the game was saved under the name on both copies, in
  // their multiplayer saved-games folders, and play went on in lock step.
  EXPECT_NE(host.find("\nwait SavingMessageBox.Button1 met "), std::string::npos) << host;
  EXPECT_TRUE(std::regex_search(host, std::regex("\ncontrols [^\n]* SavingMessageBox [^\n]*Button1[ \n]"))) << host;
  for (const SCopy* copy : {&m_Host, &m_Guest}) {
    std::vector<std::string> saves;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(copy->work + "/home"))
      if (entry.path().extension() == ".sav") saves.push_back(entry.path().string());
    ASSERT_EQ(saves.size(), 1u) << copy->work;
    EXPECT_NE(saves[0].find("/SavedGame/Multiplayer/lan1.sav"), std::string::npos) << saves[0];
    EXPECT_GT(std::filesystem::file_size(saves[0]), 0u) << saves[0];
  }
  // Frame by frame the same gatherings, from the first to the last frame.
  const std::map<int, std::string> hostFrames = LanGatherings(host), guestFrames = LanGatherings(guest);
  int compared = 0;
  for (int frame = 30; frame <= kLanLastFrame; frame += 30) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(hostFrames.count(frame), 1u) << host;
    ASSERT_EQ(guestFrames.count(frame), 1u) << guest;
    EXPECT_EQ(guestFrames.at(frame), hostFrames.at(frame));
    ++compared;
  }
  EXPECT_EQ(compared, kLanLastFrame / 30);
}

// A host that watches its chat log: the HUD's record every 20 passes from
// the start on (after a wait for its waiting box, when asked).
std::string LanHostWatching(bool waitForTheBox) {
  std::string script = std::string(kLanHostMeets);
  if (waitForTheBox) script += "95 wait WaitingPlayersBox 10000000\n";
  for (int pass = 100; pass <= 4000; pass += 20) script += std::to_string(pass) + " hud\n";
  return script + "10000000 end\n";
}

// The guest leaves through its in-game menu, past its frame 60: "Quit" and
// the question's "Yes".
std::string LanGuestWhoLeaves(int hostPort) {
  return LanGuestMeets(hostPort) +
         "140 key F11\n"
         "141 wait Resume 300\n"
         "143 click left 640 649\n"
         "144 wait QuitConfirmBox 300\n"
         "146 click left 480 556\n"
         "10000000 end\n";
}

std::string LanGuestWhoIsKilled(int hostPort) { return LanGuestMeets(hostPort) + "10000000 end\n"; }

// The host of a guest that leaves through its menu, or whose process is
// killed: the guest's slot is dropped, its "has left the game" line comes
// into the chat log within the drop time-out (a killed guest's silence
// first shows the waiting box), and the host plays on alone.
TEST_F(LanSessionRun, TheHostSeesAGuestWhoLeavesOrIsKilledLeaveAndPlaysOn) {
  if (!DisplayReady()) GTEST_SKIP() << "no display of 1280 x 1024 or no X libraries";
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "leaves");
    ASSERT_NO_FATAL_FAILURE(
        Meet(LanHostWatching(killed), killed ? LanGuestWhoIsKilled : LanGuestWhoLeaves, kLanDropConsole));
    const std::string hostRecord = m_Host.work + "/Session.txt";
    ASSERT_TRUE(AwaitRecord(m_Guest.work + "/Session.txt", m_Guest.pid, "state 60:",
                            std::chrono::steady_clock::now() + std::chrono::minutes(5)))
        << Record(m_Guest) << "\nhost:\n" << Record(m_Host);
    if (killed) Stop(m_Guest);
    const auto gone = std::chrono::steady_clock::now();
    static const std::regex left("\nhud log [^\n]*has_left_the_game\n");
    while (!std::regex_search(Record(m_Host), left) &&
           std::chrono::steady_clock::now() < gone + std::chrono::milliseconds(kLanDropTimeoutMs) + kLanNoticeSlack &&
           waitpid(m_Host.pid, nullptr, WNOHANG) == 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string record = Record(m_Host);
    ASSERT_TRUE(std::regex_search(record, left)) << record << "\nguest:\n" << Record(m_Guest);
    std::printf("the host showed the line %d ms after the guest %s\n",
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gone).count()),
                killed ? "was killed" : "quit");
    // A killed guest's silence showed the waiting box first.
    EXPECT_EQ(record.find("\nwait WaitingPlayersBox met ") != std::string::npos, killed) << record;
    // The host plays on: later gatherings come.
    const std::map<int, std::string> before = LanGatherings(record);
    ASSERT_FALSE(before.empty()) << record;
    const int next = before.rbegin()->first + 60;
    EXPECT_TRUE(AwaitRecord(hostRecord, m_Host.pid, "state " + std::to_string(next) + ":",
                            std::chrono::steady_clock::now() + std::chrono::minutes(1)))
        << Record(m_Host);
    Stop(m_Host);
    Stop(m_Guest);
    std::filesystem::remove_all(m_Host.work);
    std::filesystem::remove_all(m_Guest.work);
  }
}

}  // namespace
