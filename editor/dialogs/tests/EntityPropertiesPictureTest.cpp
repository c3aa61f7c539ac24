// The entity properties dialog as the user sees it: the built editor on the
// sample scenario Cinder Ford, driven by its scripted session on the display
// (scripts/test.sh's Xvfb): the unit tool, every unit selected (units of
// players 1 and 2, so the owner row shows "Multiple" and the hit points are
// mixed), Enter in the view opens the dialog, its picture is taken and the
// dialog cancelled. The picture is compared with the reference
// editor/dialogs/tests/fixtures/EntityProperties.tga, made once (and looked
// at) with
//   VORNA_EDITOR_GOLDEN_REMAKE=1 build/test/editor_tests --gtest_filter='EntityPropertiesPicture.*'
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "VornaTestPaths.h"
#include "engine/tests/GoldenPicture.h"

namespace entity_properties_picture_test {

namespace fs = std::filesystem;

constexpr char kEntityPropertiesSession[] =
    "wait frame\n"
    "command 1354\n"  // the unit tool
    "wait frame\n"
    "command 40126\n"  // select all
    "wait frame\n"
    "key RETURN\n"
    "wait window Entity properties\n"
    "shot EntityProperties.tga\n"
    "click 2\n"
    "wait no dialog\n"
    "quit\n";

std::string EntityPropertiesReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The editor run in home/work as a user of its own (home, configuration and
// runtime folders in home); its exit status (-1 when it did not end in
// time) and its output.
int EntityPropertiesRunEditor(const fs::path& home, const fs::path& scenario, const fs::path& session,
                              std::string* output) {
  const fs::path work = home / "work";
  const fs::path log = home / "output.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    if (chdir(work.c_str()) != 0) _exit(126);
    unsetenv("WAYLAND_DISPLAY");
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "share").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (home / "Documents").c_str(), 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    setenv("VORNA_EDITOR_SESSION", session.c_str(), 1);
    const std::string program = std::string(VORNA_BUILD_DIR) + "/Editor";
    execl(program.c_str(), program.c_str(), scenario.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int result = -1;
  bool ended = false;
  for (int i = 0; i < 240 * 20 && !ended; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  *output = EntityPropertiesReadText(log);
  return result;
}

TEST(EntityPropertiesPicture, TheDialogWithUnitsOfTwoOwnersAndMixedRows) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no display (scripts/test.sh starts Xvfb)";
  const fs::path home = fs::temp_directory_path() / ("vorna-entprops-" + std::to_string(getpid()));
  fs::remove_all(home);
  for (const char* folder : {"work", "run", "config", "Documents"}) fs::create_directories(home / folder);
  // (The runtime folder is the user's alone, as the single-instance
  // listener asks.)
  fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
  const fs::path scenario = home / "work" / "CinderFord.scn";
  fs::copy_file(std::string(VORNA_BUILD_DIR) + "/data-stage/Scenarios/CinderFord.scn", scenario);
  const fs::path session = home / "EntityProperties.session";
  std::ofstream(session) << kEntityPropertiesSession;

  std::string output;
  const int status = EntityPropertiesRunEditor(home, scenario, session, &output);
  SGoldenPicture picture;
  const bool taken = GoldenReadTga((home / "work" / "EntityProperties.tga").string(), &picture);
  std::error_code error;
  fs::remove_all(home, error);
  ASSERT_EQ(status, 0) << output;
  ASSERT_TRUE(taken) << output;
  // The dialog's client area: 459 x 201 dialog units.
  EXPECT_EQ(picture.width, 689);
  EXPECT_EQ(picture.height, 327);

  const std::string reference = VornaSourcePath("/editor/dialogs/tests/fixtures/EntityProperties.tga");
  const char* remake = std::getenv("VORNA_EDITOR_GOLDEN_REMAKE");
  if (remake != nullptr && std::strcmp(remake, "1") == 0) {
    ASSERT_TRUE(GoldenWriteTga(reference, picture, true));
  } else {
    const std::string difference =
        GoldenCompare(picture, reference, std::string(VORNA_BUILD_DIR) + "/golden-kept", "EntityProperties");
    EXPECT_TRUE(difference.empty()) << difference;
  }
}

}  // namespace entity_properties_picture_test
