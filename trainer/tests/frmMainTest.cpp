/*
 * Drives frmMain tick by tick against a forked child that holds known values, then reads the
 * child's memory to see what changed. A key is set in the key state, Timer picks it up, the form
 * finds the child through the trainer file in a private folder, and either the child's value
 * changes or a message box is recorded. Values must be set before the fork, since the child keeps
 * its own copy, and the file can be written only once the child's pid is known. Two tests leave
 * the form out and call the memory functions directly.
 */
#include <gtest/gtest.h>

#include <pwd.h>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Handles.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32ProcessMemory.h"
#include "trainer/frmMain.h"
#include "trainer/tests/TrainerTestSupport.h"

namespace {

using namespace trainertest;

// Members go in reverse order: the recorder gives back the message box hooks, then the child is
// killed, and the folder is removed last.
class TrainerForm : public ::testing::Test {
 public:
  // Tests that loop over cases also call this by hand, so that each case starts from the same
  // values with no key held.
  void SetUp() override {
    // The third resource is not named in the trainer file, so its 0 must stay as it is under every
    // key.
    g_Values = SGameValues{{250.0f, 100.0f, 0.0f, 40.0f}, {50, 60, 70}};
    for (UINT key = VK_NUMPAD1; key <= VK_NUMPAD6; ++key) XxxSetKeyDown(key, false);
  }
  void TearDown() override {
    for (UINT key = VK_NUMPAD1; key <= VK_NUMPAD6; ++key) XxxSetKeyDown(key, false);
  }
  // Starts the stand-in game with the values now in g_Values and publishes it.
  void StartGame() {
    // The child copies g_Values at this fork. Later writes to g_Values do not reach it, which lets
    // the tests use g_Values as the expected result.
    m_Game = std::make_unique<CStandInGame>();
    WriteFile(m_Folder.File("vorna-trainer-" + std::to_string(m_Game->Pid())), TrainerText(m_Game->Pid(), OwnExecutable()));
  }
  // One tick with the keypad digits held.
  void Tick(frmMain& form, std::initializer_list<int> digits) {
    // Digit 4 becomes VK_NUMPAD1 + 3, which is VK_NUMPAD4. The keys are let go after the tick, so
    // a key that must stay held cannot go through here.
    for (int digit : digits) XxxSetKeyDown(VK_NUMPAD1 + static_cast<UINT>(digit - 1), true);
    form.Timer();
    for (int digit : digits) XxxSetKeyDown(VK_NUMPAD1 + static_cast<UINT>(digit - 1), false);
  }

  CRuntimeFolder m_Folder;
  std::unique_ptr<CStandInGame> m_Game;
  CBoxRecorder m_Boxes;
};

TEST_F(TrainerForm, EachKeyAddsItsAmountUpToItsCeiling) {
  // Values are raw 32-bit patterns, so one table can hold the floats of keys 1 to 3 and the signed
  // integers of keys 4 to 6.
  struct SCase {
    int digit;
    std::uint32_t before;
    std::uint32_t after;
  };
  // Keys 1 to 3 add 1000 up to 1e9, keys 4 to 6 add 10 up to 200. So 195 gives 200 and not 205, a
  // value already above the ceiling such as 500 comes down to 200, and 0xFFFFFFF6, which is -10,
  // gives 0.
  const SCase cases[] = {
      {1, Bits(999999500.0f), Bits(1e9f)}, {1, Bits(1e9f), Bits(1e9f)}, {2, Bits(0.0f), Bits(1000.0f)},
      {3, Bits(250.0f), Bits(1250.0f)},    {3, 0x7F800000u, Bits(1000.0f)},  // an infinity reads as 0
      {4, 195, 200},                        {5, 200, 200},
      {6, 500, 200},                        {4, 0xFFFFFFF6u, 0},
      {5, 0x80000000u, 0x8000000Au},  // the most negative value adds without wrapping
      {6, 0x7FFFFFFFu, 200},          // the largest: the sum does not wrap below the ceiling
  };
  for (const SCase& c : cases) {
    SetUp();
    const int value = c.digit - 1;
    // Keys 1, 2 and 3 stand for resources 0, 1 and 3, skipping index 2; keys 4 to 6 stand for
    // headroom 0 to 2.
    std::uint32_t* slot = value < 3 ? reinterpret_cast<std::uint32_t*>(&g_Values.afResources[value == 2 ? 3 : value])
                                    : reinterpret_cast<std::uint32_t*>(&g_Values.aiHeadroomMax[value - 3]);
    *slot = c.before;
    const SGameValues start = g_Values;
    StartGame();
    frmMain form(Lookup(m_Folder));
    form.Load();
    Tick(form, {c.digit});
    *slot = c.after;
    // g_Values now holds the start values with the one slot set to its expected result, so
    // comparing the whole struct also catches a change to a neighbouring value.
    const SGameValues now = m_Game->Values();
    EXPECT_EQ(std::memcmp(&now, &g_Values, sizeof(now)), 0) << "key " << c.digit << " from " << std::hex << c.before;
    (void)start;
    // The file name carries the pid, so the next child gets another file; this one must go or the
    // next lookup would find both.
    std::filesystem::remove(m_Folder.File("vorna-trainer-" + std::to_string(m_Game->Pid())));
    m_Game.reset();
  }
}

TEST_F(TrainerForm, TwoKeysInOneTickChangeBothOnceAndTheCooldownFollows) {
  StartGame();
  frmMain form(Lookup(m_Folder));
  form.Load();
  Tick(form, {1, 4});
  EXPECT_EQ(form.GetCooldown(), 2);
  const SGameValues now = m_Game->Values();
  EXPECT_EQ(now.afResources[0], 1250.0f);
  EXPECT_EQ(now.aiHeadroomMax[0], 60);
  EXPECT_EQ(now.afResources[1], 100.0f);
  // 60 is also the starting value: headroom 1 was left alone, while headroom 0 rose from 50 to 60.
  EXPECT_EQ(now.aiHeadroomMax[1], 60);
  EXPECT_TRUE(g_Boxes.empty());
}

// A change sets the cooldown to 2, and the next two ticks pass without one. Nine ticks therefore
// act at 1, 4 and 7, and gold goes from 250 to 250 + 3 * 1000 = 3250.
TEST_F(TrainerForm, HeldKeyAddsOnceEveryThreeTicks) {
  StartGame();
  frmMain form(Lookup(m_Folder));
  form.Load();
  std::vector<int> readBackTicks;
  form.SetReadBack([&](int tick, int digit, const std::string& before, const std::string& after) {
    readBackTicks.push_back(tick);
    EXPECT_EQ(digit, 1);
  });
  XxxSetKeyDown(VK_NUMPAD1, true);
  for (int tick = 0; tick < 9; ++tick) form.Timer();  // 900 ms on the stepped timer
  XxxSetKeyDown(VK_NUMPAD1, false);
  EXPECT_EQ(m_Game->Values().afResources[0], 3250.0f);
  EXPECT_EQ(readBackTicks, (std::vector<int>{1, 4, 7}));
}

// The cooldown starts after a refusal too, so a held key does not raise a box on every tick.
TEST_F(TrainerForm, NoTrainerFileSaysTheGameIsNotRunningAndTheCooldownStillFollows) {
  frmMain form(Lookup(m_Folder));
  form.Load();
  Tick(form, {2});
  EXPECT_EQ(g_Boxes, std::vector<std::string>{"Please check that Morventa is running"});
  EXPECT_EQ(form.GetCooldown(), 2);
}

TEST_F(TrainerForm, AddressOutsideWritableMemoryIsNeitherReadNorWritten) {
  g_Values.afResources[0] = 250.0f;
  m_Game = std::make_unique<CStandInGame>();
  // Only the first address is bad; it points into read-only data, while the other five are
  // writable.
  const void* addresses[6] = {&g_kReadOnly[0],            &g_Values.afResources[1],   &g_Values.afResources[3],
                              &g_Values.aiHeadroomMax[0], &g_Values.aiHeadroomMax[1], &g_Values.aiHeadroomMax[2]};
  WriteFile(m_Folder.File("vorna-trainer-" + std::to_string(m_Game->Pid())),
            TrainerText(m_Game->Pid(), OwnExecutable(), addresses));
  frmMain form(Lookup(m_Folder));
  form.Load();
  Tick(form, {1, 2});
  const std::string message = "The game did not allow the change at " + Hex(&g_kReadOnly[0]) + ".";
  // One bad address refuses the whole file: key 2, whose own address is good, gives the same
  // message naming the first address, and wood stays unchanged.
  EXPECT_EQ(g_Boxes, (std::vector<std::string>{message, message}));
  const SGameValues now = m_Game->Values();
  EXPECT_EQ(std::memcmp(&now, &g_Values, sizeof(now)), 0);
}

TEST_F(TrainerForm, ReadThatFailsWritesNothing) {
  // Past the checks, a read of an unmapped page is refused by the kernel
  // and the buffer stays as it was.
  m_Game = std::make_unique<CStandInGame>();
  // Filled by hand instead of through the lookup, so that the read itself is what fails.
  modMemory::SGame game;
  game.dwProcessId = static_cast<DWORD>(m_Game->Pid());
  game.file.aAddresses[0] = 0x1000;  // the zero page is never mapped
  BYTE buffer[4] = {1, 2, 3, 4};
  modMemory::SRefusal refusal;
  EXPECT_FALSE(modMemory::ReadGameMemory(game, 0, buffer, &refusal));
  EXPECT_EQ(refusal.strMessage, "The game did not allow the change at 0x1000.");
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(buffer[3], 4);
  EXPECT_FALSE(modMemory::WriteGameMemory(game, 0, buffer, &refusal));
  EXPECT_EQ(refusal.kind, modMemory::EGameRefusal::ChangeRefused);
}

// Each refusal: its message, and no value changed.
TEST_F(TrainerForm, RefusalsGiveTheirOwnMessagesAndTouchNothing) {
  const std::string notRunning = "Please check that Morventa is running";
  struct SCase {
    const char* name;
    // Runs after the game is published and before the form exists. It may spoil the file, the
    // folder or the process, or change the lookup, and returns the message to expect.
    std::function<std::string(TrainerForm& test, modMemory::SGameLookup& lookup)> arrange;  // the message
  };
  const SCase cases[] = {
      {"a file open to others",
       [&](TrainerForm& t, modMemory::SGameLookup&) {
         chmod(t.m_Folder.File("vorna-trainer-" + std::to_string(t.m_Game->Pid())).c_str(), 0644);
         return notRunning;
       }},
      {"a symbolic link",
       [&](TrainerForm& t, modMemory::SGameLookup&) {
         const std::string name = t.m_Folder.File("vorna-trainer-" + std::to_string(t.m_Game->Pid()));
         std::filesystem::rename(name, t.m_Folder.File("real"));
         std::filesystem::create_symlink(t.m_Folder.File("real"), name);
         return notRunning;
       }},
      {"a runtime folder open to others",
       [&](TrainerForm& t, modMemory::SGameLookup&) {
         chmod(t.m_Folder.Path().c_str(), 0755);
         return notRunning;
       }},
      {"a process that is gone",
       [&](TrainerForm& t, modMemory::SGameLookup&) {
         const std::string name = t.m_Folder.File("vorna-trainer-" + std::to_string(t.m_Game->Pid()));
         const pid_t pid = t.m_Game->Pid();
         // Stop kills the child and waits for it, so not even a zombie keeps the pid, while its
         // file stays behind. Pid() is -1 from here on, which is why the loop below reads values
         // back only for a pid above 0.
         t.m_Game->Stop();
         (void)pid;
         return notRunning;
       }},
      {"a file naming another process",
       [&](TrainerForm& t, modMemory::SGameLookup&) {
         // The name still carries the child's pid while the text gives the test program's own; the
         // two must agree.
         WriteFile(t.m_Folder.File("vorna-trainer-" + std::to_string(t.m_Game->Pid())),
                   TrainerText(getpid(), OwnExecutable()));
         return notRunning;
       }},
      {"a malformed file",
       [&](TrainerForm& t, modMemory::SGameLookup&) {
         WriteFile(t.m_Folder.File("vorna-trainer-" + std::to_string(t.m_Game->Pid())), "vorna-trainer 1\n");
         return notRunning;
       }},
      {"another executable",
       [&](TrainerForm& t, modMemory::SGameLookup& lookup) {
         lookup.strExpectedExecutable = "/bin/sh";
         return "Process " + std::to_string(t.m_Game->Pid()) + " is not the game.";
       }},
      {"two live games",
       [&](TrainerForm& t, modMemory::SGameLookup&) {
         // Static, so that the second child still runs when the form looks. A local pointer would
         // kill it on return and leave a single live game.
         static std::unique_ptr<CStandInGame> second;
         second = std::make_unique<CStandInGame>();
         WriteFile(t.m_Folder.File("vorna-trainer-" + std::to_string(second->Pid())),
                   TrainerText(second->Pid(), OwnExecutable()));
         return std::string("More than one game is running.");
       }},
      {"a process of another user",
       [&](TrainerForm& t, modMemory::SGameLookup&) {
         // As root, a child that dropped to the user nobody; otherwise pid 1.
         long pid = 1;
         if (geteuid() == 0) {
           static std::unique_ptr<CStandInGame> other;
           const passwd* nobody = getpwnam("nobody");
           other = std::make_unique<CStandInGame>(nobody != nullptr ? nobody->pw_uid : 65534);
           pid = other->Pid();
         }
         // Leaves the other user's file as the only one to find; the first child runs on
         // unpublished, and its values are still compared below.
         std::filesystem::remove(t.m_Folder.File("vorna-trainer-" + std::to_string(t.m_Game->Pid())));
         WriteFile(t.m_Folder.File("vorna-trainer-" + std::to_string(pid)), TrainerText(pid, OwnExecutable()));
         return "Process " + std::to_string(pid) + " belongs to another user.";
       }},
  };
  for (const SCase& c : cases) {
    SetUp();
    // The recorder clears the boxes only when it is built, once per test, so each case has to
    // start its own list.
    g_Boxes.clear();
    StartGame();
    modMemory::SGameLookup lookup = Lookup(m_Folder);
    const std::string message = c.arrange(*this, lookup);
    frmMain form(lookup);
    form.Load();
    Tick(form, {1, 4});
    // Two keys are held in the one tick and each is refused on its own, hence the message twice.
    EXPECT_EQ(g_Boxes, (std::vector<std::string>{message, message})) << c.name;
    if (m_Game->Pid() > 0) {
      const SGameValues now = m_Game->Values();
      EXPECT_EQ(std::memcmp(&now, &g_Values, sizeof(now)), 0) << c.name;
    }
    // One case leaves the folder at 0755. Mode and contents are both reset here, so that nothing
    // carries over into the next case.
    chmod(m_Folder.Path().c_str(), 0700);
    std::filesystem::remove_all(m_Folder.Path());
    std::filesystem::create_directory(m_Folder.Path());
    // create_directory takes its mode from the umask, and a folder open to others would be
    // refused.
    chmod(m_Folder.Path().c_str(), 0700);
    m_Game.reset();
  }
}

TEST(TrainerProcessMemory, OnlyTheMemoryRightsAreGranted) {
  SetLastError(0);
  EXPECT_EQ(OpenProcess(PROCESS_ALL_ACCESS, FALSE, static_cast<DWORD>(getpid())), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // A right that is granted alone does not help beside one that is not: the whole request is
  // refused.
  EXPECT_EQ(OpenProcess(PROCESS_VM_READ | PROCESS_QUERY_INFORMATION, FALSE, static_cast<DWORD>(getpid())), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(OpenProcess(0, FALSE, static_cast<DWORD>(getpid())), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A handle for reading cannot write, and one for writing cannot read.
  std::int32_t value = 5, other = 9;
  HANDLE reader = OpenProcess(PROCESS_VM_READ, FALSE, static_cast<DWORD>(getpid()));
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(XxxProcessHandleId(reader), static_cast<DWORD>(getpid()));
  // Starts at 7 so that the 0 below shows that the refused write did set the count.
  SIZE_T done = 7;
  EXPECT_FALSE(WriteProcessMemory(reader, &value, &other, 4, &done));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(done, 0u);
  EXPECT_TRUE(ReadProcessMemory(reader, &value, &other, 4, &done));
  EXPECT_EQ(other, 5);
  EXPECT_EQ(done, 4u);
  CloseHandle(reader);
  // WriteProcessMemory needs both rights on the handle, the operation right as well as the write
  // right.
  HANDLE writer = OpenProcess(PROCESS_VM_WRITE | PROCESS_VM_OPERATION, FALSE, static_cast<DWORD>(getpid()));
  ASSERT_NE(writer, nullptr);
  EXPECT_FALSE(ReadProcessMemory(writer, &value, &other, 4, &done));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  other = 11;
  EXPECT_TRUE(WriteProcessMemory(writer, &value, &other, 4, &done));
  EXPECT_EQ(value, 11);
  // Fewer bytes than asked: the move across the end of a mapping stops there.
  EXPECT_FALSE(WriteProcessMemory(writer, reinterpret_cast<void*>(0x1000), &other, 4, &done));
  EXPECT_EQ(GetLastError(), ERROR_PARTIAL_COPY);
  CloseHandle(writer);
}

}  // namespace
