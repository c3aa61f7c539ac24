/*
 * Checks the text file through which the game tells a trainer where its values lie: process,
 * executable, player slot and six addresses. The fixture points XDG_RUNTIME_DIR at a private
 * temporary folder and builds the expected name from the process id. Tests publish through
 * NoteTrainerGameStarted or PublishTrainerFile and then inspect the file on disk. A local game
 * publishes it, a network game takes it away, and an unusable folder yields none.
 */
#include "game/periphery/TrainerLink.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "game/periphery/tests/PeripheryTestSupport.h"
#include "gameserver/players/PlayerRecords.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether 4 bytes at the address lie in a private writable mapping of this process.
bool Writable(unsigned long long address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long start = 0, end = 0;
    char perms[5] = {};
    // A line starts like "1000-2000 rw-p"; four permission letters and the ending zero fill perms.
    if (std::sscanf(line.c_str(), "%llx-%llx %4s", &start, &end, perms) != 3) continue;
    // The end is exclusive and all 4 bytes must fit: in 1000-2000 (hex), 1ffc passes and 1ffd does
    // not.
    if (address >= start && address + 4 <= end) return perms[0] == 'r' && perms[1] == 'w' && perms[3] == 'p';
  }
  return false;
}

class TrainerLinkTest : public ::testing::Test {
 public:
  void SetUp() override {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    m_bHadRuntime = old != nullptr;
    m_strOldRuntime = old != nullptr ? old : "";
    chmod(m_Folder.Path().c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", m_Folder.Path().c_str(), 1);
    m_strPath = m_Folder.File("vorna-trainer-" + std::to_string(getpid()));
  }
  void TearDown() override {
    // Withdrawn while the variable still names the test's folder.
    WithdrawTrainerFile();
    if (m_bHadRuntime)
      setenv("XDG_RUNTIME_DIR", m_strOldRuntime.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  CPeripheryTempFolder m_Folder;
  std::string m_strPath;
  std::string m_strOldRuntime;
  bool m_bHadRuntime = false;
};

TEST_F(TrainerLinkTest, LocalGamePublishesAPrivateFileOfTheSixWritableValues) {
  const BYTE slot = g_ucLocalPlayerSlot;
  g_ucLocalPlayerSlot = 2;
  NoteTrainerGameStarted(false);
  // Put back before the first ASSERT, which could leave the test early and keep slot 2 for later
  // tests.
  g_ucLocalPlayerSlot = slot;
  ASSERT_EQ(TrainerFilePath(), m_strPath);
  struct stat info {};
  // lstat does not follow links, so a link at this name would fail the regular-file check.
  ASSERT_EQ(lstat(m_strPath.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(info.st_uid, geteuid());
  std::istringstream text(ReadAll(m_strPath));
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(text, line)) lines.push_back(line);
  // Four heading lines and one line for each of the six values.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "vorna-trainer 1");
  EXPECT_EQ(lines[1], "pid " + std::to_string(getpid()));
  // readlink adds no ending zero; the cleared buffer and the size less one supply it.
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
  EXPECT_EQ(lines[2], std::string("executable ") + self);
  EXPECT_EQ(lines[3], "slot 2");
  const SPlayerRecord& record = g_aPlayerRecords[2];
  // In the same order as keys. Mana is afResources[3]; index 2 is not published.
  const void* expected[6] = {&record.afResources[0],   &record.afResources[1],   &record.afResources[3],
                             &record.aiHeadroomMax[0], &record.aiHeadroomMax[1], &record.aiHeadroomMax[2]};
  const char* keys[6] = {"gold float ", "wood float ", "mana float ", "headroom-0 int32 ", "headroom-1 int32 ",
                         "headroom-2 int32 "};
  for (int i = 0; i < 6; ++i) {
    char address[32];
    std::snprintf(address, sizeof(address), "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(expected[i])));
    EXPECT_EQ(lines[static_cast<std::size_t>(4 + i)], std::string(keys[i]) + address);
    EXPECT_TRUE(Writable(reinterpret_cast<std::uintptr_t>(expected[i]))) << keys[i];
  }
  // No temporary name is left beside it.
  EXPECT_FALSE(std::filesystem::exists(m_Folder.File(".vorna-trainer-" + std::to_string(getpid()) + ".new")));
  WithdrawTrainerFile();
  EXPECT_FALSE(std::filesystem::exists(m_strPath));
  EXPECT_EQ(TrainerFilePath(), "");
}

TEST_F(TrainerLinkTest, NetworkGameWithdrawsTheFile) {
  // Publishes first, so that there is a file for the network game to remove.
  ASSERT_TRUE(PublishTrainerFile());
  NoteTrainerGameStarted(true);
  EXPECT_FALSE(std::filesystem::exists(m_strPath));
  EXPECT_EQ(TrainerFilePath(), "");
}

TEST_F(TrainerLinkTest, ALinkPlacedAtTheNameIsReplacedNotFollowed) {
  const std::string target = m_Folder.File("elsewhere");
  m_Folder.Write("elsewhere", "keep");
  std::filesystem::create_symlink(target, m_strPath);
  // The temporary name gets a link as well: writing through either one would overwrite "keep" in
  // the target.
  const std::string temporary = m_Folder.File(".vorna-trainer-" + std::to_string(getpid()) + ".new");
  std::filesystem::create_symlink(target, temporary);
  ASSERT_TRUE(PublishTrainerFile());
  EXPECT_EQ(ReadAll(target), "keep");
  struct stat info {};
  ASSERT_EQ(lstat(m_strPath.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST_F(TrainerLinkTest, UnusableRuntimeFolderMeansNoFile) {
  struct SCase {
    const char* name;
    std::function<void(TrainerLinkTest&)> arrange;
  };
  const SCase cases[] = {
      {"open to others", [](TrainerLinkTest& t) { chmod(t.m_Folder.Path().c_str(), 0755); }},
      {"relative", [](TrainerLinkTest&) { setenv("XDG_RUNTIME_DIR", "run/user", 1); }},
      {"unset", [](TrainerLinkTest&) { unsetenv("XDG_RUNTIME_DIR"); }},
      {"a link to a folder",
       [](TrainerLinkTest& t) {
         // The link leads to the private folder itself, so being a link is the only thing wrong
         // with it.
         std::filesystem::create_directory_symlink(t.m_Folder.Path(), t.m_Folder.File("link"));
         setenv("XDG_RUNTIME_DIR", t.m_Folder.File("link").c_str(), 1);
       }},
  };
  for (const SCase& c : cases) {
    // Each round starts from a usable folder, so only what arrange spoils can cause the refusal.
    setenv("XDG_RUNTIME_DIR", m_Folder.Path().c_str(), 1);
    chmod(m_Folder.Path().c_str(), 0700);
    c.arrange(*this);
    EXPECT_FALSE(PublishTrainerFile()) << c.name;
    EXPECT_EQ(TrainerFilePath(), "") << c.name;
    chmod(m_Folder.Path().c_str(), 0700);
    // Looks in the real folder, so a file written through the link would be noticed too.
    EXPECT_FALSE(std::filesystem::exists(m_strPath)) << c.name;
    // Removes the link and not the folder behind it; where a case made no link, this does nothing.
    std::filesystem::remove(m_Folder.File("link"));
  }
}

}  // namespace
