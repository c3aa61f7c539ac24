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
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "StartupTestSupport.h"
#include "VornaTestPaths.h"
#include "game/tests/XDisplayProbe.h"

namespace {

// Escape skips each title screen. Points are window points of 1280 x 1024
// (the layouts of data/gui): the
// main menu's "Multiplayer", the multiplayer menu's "LAN", the LAN
// desktop's "Host", address box and "Join", the create-game window's
// "Skirmish" (the tenth scenario of the list) and "Create game", and in the
// staging room row 1's type box and its "Open" entry, row 0's colour box
// and its third colour, row 1's team box and its "Team 2", and "Start".
const char kLanHostScript[] =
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
    "91 wait TopBar.Menu 30000\n"
    "100 shot Host.tga\n"
    // The in-game menu's "Save", the name "lan1" and Return; the saving
    // box's "OK" once the save is done, and "Resume". After the guest's
    // orders (the guest's saving box, up for a pass while it saves, takes
    // the clicks of that pass) and between two gatherings (frames 30 and
    // 60: the host's record shows no gathering while its saving box is up).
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

std::string LanGuestScript(int hostPort) {
  return "1 key Escape\n"
         "2 key Escape\n"
         "3 key Escape\n"
         "4 wait Multiplayer 2000\n"
         "5 click left 640 740\n"
         "6 wait LanBtn 600\n"
         "10 click left 640 440\n"
         "11 wait JoinBtn 600\n"
         "15 click left 640 693\n"
         "17 text 127.0.0.1:" +
         std::to_string(hostPort) +
         "\n"
         "20 click left 650 780\n"
         "21 wait LanStagingRoom.ChatSendBtn 3000\n"
         "30 click left 480 124\n"
         "36 click left 480 170\n"
         "40 wait TopBar.Menu 30000\n"
         // A peasant of the guest's base, then a move to the left.
         "50 click left 680 280\n"
         "56 hud\n"
         "60 click right 300 300\n"
         "70 shot Guest.tga\n"
         "30000 end\n";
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

class LanSessionRun : public StartupTest {
 protected:
  struct SCopy {
    std::string work;
    pid_t pid = 0;
  };
  // One copy with its own home, folder, script and game port.
  SCopy Start(const char* name, const std::string& script, int port) {
    SCopy copy;
    copy.work = m_folder + "/" + name;
    const std::string home = copy.work + "/home";
    const std::string save = home + "/Documents/Morventa/Save";
    std::filesystem::create_directories(save);
    StartupWriteFile(save + "/Startup.con", "Set snd_MuteMusic 1\n");
    StartupWriteFile(copy.work + "/session.txt", script);
    copy.pid = StartVornaInFolder(copy.work, VORNA_BUILD_DIR,
                                  {{"VORNA_TEST_SESSION", copy.work + "/session.txt"},
                                   {"VORNA_TEST_SESSION_OUT", "Session.txt"},
                                   {"HOME", home}},
                                  true, {"-netport", std::to_string(port)});
    return copy;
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
  void TearDown() override {
    for (SCopy* copy : {&m_Host, &m_Guest}) Stop(*copy);
    StartupTest::TearDown();
  }
  SCopy m_Host;
  SCopy m_Guest;
};

// The frame both copies play to: five gatherings.
constexpr int kLanLastFrame = 150;

TEST_F(LanSessionRun, AHostAndAGuestMeetThroughTheMenusAndPlayTheSkirmishInLockStep) {
  if (!DisplayReady()) GTEST_SKIP() << "no display of 1280 x 1024 or no X libraries";
  const int hostPort = VornaFreeUdpPort();
  int guestPort = VornaFreeUdpPort();
  for (int i = 0; i < 8 && guestPort == hostPort; ++i) guestPort = VornaFreeUdpPort();
  ASSERT_GT(hostPort, 0);
  ASSERT_GT(guestPort, 0);
  ASSERT_NE(hostPort, guestPort);
  m_Host = Start("host", kLanHostScript, hostPort);
  ASSERT_GT(m_Host.pid, 0);
  // The guest starts once the host's room is open: a join finds no room
  // before (and gives up after its 5 s).
  const auto opened = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (Record(m_Host).find("\nwait LanStagingRoom.StartBtn met ") == std::string::npos &&
         waitpid(m_Host.pid, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < opened)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_NE(Record(m_Host).find("\nwait LanStagingRoom.StartBtn met "), std::string::npos)
      << Record(m_Host) << StartupReadFile(m_Host.work + "/stderr.txt");
  m_Guest = Start("guest", LanGuestScript(hostPort), guestPort);
  ASSERT_GT(m_Guest.pid, 0);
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
  const std::string host = Record(m_Host), guest = Record(m_Guest);
  Stop(m_Host);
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
  // move (kinds 9 and 11, sent by player 1) were carried out on both
  // copies in the same frame.
  EXPECT_TRUE(std::regex_search(guest, std::regex("\nhud select 1 [0-9]+\n"))) << guest;
  static const std::regex orders("\nmessage [0-9]+ 1 kind (9|11) [0-9a-f]+");
  std::vector<std::string> guestOrders, hostOrders;
  for (auto [record, found] : {std::pair{&guest, &guestOrders}, std::pair{&host, &hostOrders}})
    for (std::sregex_iterator it(record->begin(), record->end(), orders), end; it != end; ++it)
      found->push_back(it->str());
  ASSERT_EQ(guestOrders.size(), 2u) << guest;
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

}  // namespace
