/*
 * Checks how an error code becomes text: the code is turned into a key, the key is looked up in a
 * loaded message table, and a fixed sentence naming the code stands in when no table is loaded.
 * The table is shared by the whole process, so tests that load one hold a TableGuard, and tests
 * that need none release it first. Codes read from the headers at run time are compared with the
 * table, so a matching code added there without a text fails a test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "files/ErrorMessageTable.h"
#include "files/TextTable.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32MessageBox.h"

#include "VornaTestPaths.h"

namespace {

std::string Key(DWORD code) {
  char key[64];
  XxxErrorMessageKey(code, key, sizeof(key));
  return key;
}

// Every program code written in the project's own result-code header.
std::set<DWORD> DefinedCodes() {
  // The header is read as plain text, so a code counts wherever it is written, and the set folds
  // repeats. An unreadable file gives an empty set, which is why the caller checks the size before
  // it loops.
  std::ifstream in(VornaSourcePath("/core/errors/ResultCodes.h"));
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::set<DWORD> codes;
  std::regex pattern("0x8004[0-9A-Fa-f]{4}");
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    codes.insert(static_cast<DWORD>(std::stoul(it->str(), nullptr, 16)));
  }
  return codes;
}

// The network group's result codes named in the headers below the folders
// (the lobby, the chat, the rooms, the online screens and the lobby
// service, whose codes reach the player's screen).
std::set<DWORD> NetworkCodesBelow(std::initializer_list<const char*> folders) {
  std::set<DWORD> codes;
  // The class [0-7] limits the match to 0x8004A000 through 0x8004A7FF; 0x8004A811 is a game code
  // and stays out. Only capture group 1, the number, is converted later.
  std::regex pattern("constexpr DWORD [A-Za-z_0-9]+ = (0x8004[Aa][0-7][0-9A-Fa-f]{2})");
  for (const char* folder : folders)
    for (const auto& entry : std::filesystem::recursive_directory_iterator(VornaSourcePath(folder))) {
      if (entry.path().extension() != ".h") continue;
      std::ifstream in(entry.path());
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        codes.insert(static_cast<DWORD>(std::stoul((*it)[1].str(), nullptr, 16)));
    }
  return codes;
}

// The destructor also runs when a failed ASSERT returns early, so a loaded table does not reach
// the next test.
struct TableGuard {
  ~TableGuard() { XxxReleaseErrorMessages(); }
};

}  // namespace

// The number in the key is the low part of the code in decimal: 0x8004A00C gives 12 and 0x8004A811
// gives 17. A code outside the named groups, such as 0x80040005, gets a key without a group word.
TEST(ErrorMessages, KeysFollowTheGroupOfTheCode) {
  EXPECT_EQ(Key(0x80048005), "Error.General.5.Message");
  EXPECT_EQ(Key(0x80048806), "Error.File.6.Message");
  EXPECT_EQ(Key(0x80049005), "Error.Display.5.Message");
  EXPECT_EQ(Key(0x80049805), "Error.Sound.5.Message");
  EXPECT_EQ(Key(0x8004A00C), "Error.Network.12.Message");
  EXPECT_EQ(Key(0x8004A811), "Error.Game.17.Message");
  EXPECT_EQ(Key(0x80040005), "Error.5.Message");
}

TEST(ErrorMessages, WithoutTableTheTextNamesTheCode) {
  XxxReleaseErrorMessages();
  EXPECT_STREQ(XxxGetErrorText(0x80048005), "Cannot find message for error code: 0x80048005");
}

TEST(ErrorMessages, EmbeddedTableHasATextForEveryProgramCode) {
  TableGuard guard;
  ASSERT_TRUE(XxxLoadErrorMessages(XXX_ERROR_MESSAGES_RESOURCE, 0x0409));
  ASSERT_NE(XxxGetErrorMessageTable(), nullptr);
  EXPECT_STREQ(XxxGetErrorMessageTable()->GetName(), "ErrorMessages");
  EXPECT_STREQ(XxxGetErrorText(0x80048005), "A read went past the end of the data.");
  std::set<DWORD> codes = DefinedCodes();
  ASSERT_GT(codes.size(), 10u);
  for (DWORD code : codes) {
    if (code == XXX_E_LASTERROR) continue;
    EXPECT_NE(XxxGetErrorMessageTable()->Find(Key(code).c_str()), nullptr) << std::hex << code;
  }
  // A language the table lacks reads English.
  ASSERT_TRUE(XxxLoadErrorMessages(XXX_ERROR_MESSAGES_RESOURCE, 0x0407));
  EXPECT_STREQ(XxxGetErrorText(0x80048811), "The file format is not valid.");
  // The guard releases once more at the end of the scope, so a release must also work when no
  // table is held.
  XxxReleaseErrorMessages();
  EXPECT_EQ(XxxGetErrorMessageTable(), nullptr);
  EXPECT_STREQ(XxxGetErrorText(0x80048811), "Cannot find message for error code: 0x80048811");
}

TEST(ErrorMessages, EveryNetworkCodeTheOnlineScreensCanShowHasAText) {
  TableGuard guard;
  ASSERT_TRUE(XxxLoadErrorMessages(XXX_ERROR_MESSAGES_RESOURCE, 0x0409));
  const std::set<DWORD> codes = NetworkCodesBelow({"/net", "/menus", "/tools/lobbyd"});
  ASSERT_GT(codes.size(), 40u);
  for (DWORD code : codes) EXPECT_NE(XxxGetErrorMessageTable()->Find(Key(code).c_str()), nullptr) << std::hex << code;
  EXPECT_STREQ(XxxGetErrorText(0x8004A073), "The chat server ended the connection.");
}

TEST(ErrorMessages, FailedLoadKeepsNoTable) {
  TableGuard guard;
  // A good load comes first, so that the failing one has a table to drop; the old table must not
  // survive it.
  ASSERT_TRUE(XxxLoadErrorMessages(XXX_ERROR_MESSAGES_RESOURCE, 0));
  EXPECT_FALSE(XxxLoadErrorMessages(4999, 0));
  EXPECT_EQ(XxxGetErrorMessageTable(), nullptr);
  const char junk[] = "not an archive at all";
  EXPECT_FALSE(XxxLoadErrorMessagesFromMemory(junk, sizeof(junk), 0));
  EXPECT_FALSE(XxxLoadErrorMessagesFromMemory(nullptr, 0, 0));
  EXPECT_EQ(XxxGetErrorMessageTable(), nullptr);
  EXPECT_STREQ(XxxGetErrorText(0x80048005), "Cannot find message for error code: 0x80048005");
}

TEST(ErrorMessages, SystemCodesAndTheLastError) {
  // 0x80070005 wraps Win32 error 5 in an HRESULT. Looking up a text must leave the thread's last
  // error as it was, so 1234 has to outlive both lookups.
  SetLastError(1234);
  EXPECT_STREQ(XxxGetErrorText(0x80070005), "Access is denied.");
  EXPECT_STREQ(XxxGetErrorText(0x8007FFF0), "Unknown error");
  EXPECT_EQ(GetLastError(), 1234u);
  SetLastError(5);
  EXPECT_STREQ(XxxGetErrorText(XXX_E_LASTERROR), "Unknown error") << "a bare Win32 number has no table text";
  EXPECT_EQ(GetLastError(), 5u);
}

TEST(ErrorMessages, EachThreadHasItsOwnTextBuffer) {
  XxxReleaseErrorMessages();
  // This pointer is kept while another thread asks for a different text. With one shared buffer it
  // would then read "Access is denied."
  const char* mine = XxxGetErrorText(0x80048005);
  std::string other;
  std::thread([&] { other = XxxGetErrorText(0x80070005); }).join();
  EXPECT_STREQ(mine, "Cannot find message for error code: 0x80048005");
  EXPECT_EQ(other, "Access is denied.");
}

TEST(ErrorMessagesDeathTest, FatalErrorShowsTheTextAndEndsWithMinusOne) {
  TableGuard guard;
  ASSERT_TRUE(XxxLoadErrorMessages(XXX_ERROR_MESSAGES_RESOURCE, 0x0409));
  // An exit status keeps only the low 8 bits, so -1 arrives as 255.
  EXPECT_EXIT(XxxFatalError(0x80048008), ::testing::ExitedWithCode(255), "Out of memory\\.");
}

TEST(ErrorMessagesErrno, Win32ErrorsFallBackToTheCLibraryText) {
  char buffer[128];
  // Every errno that the files layer maps has the C library's text; the
  // catch-all ERROR_INVALID_FUNCTION names no single errno.
  ASSERT_NE(XxxErrnoTextOfWin32Error(ERROR_DISK_FULL, buffer, sizeof(buffer)), nullptr);
  EXPECT_STREQ(buffer, "No space left on device");
  EXPECT_EQ(XxxErrnoTextOfWin32Error(ERROR_INVALID_FUNCTION, buffer, sizeof(buffer)), nullptr);
  EXPECT_EQ(XxxErrnoTextOfWin32Error(0x1234, buffer, sizeof(buffer)), nullptr);
  EXPECT_STREQ(XxxGetErrorText(0x80071234u), "Unknown error");
  // Four bytes hold three characters and the terminator, so the text is cut to "No " and still
  // counts as found.
  char small[4];
  ASSERT_NE(XxxErrnoTextOfWin32Error(ERROR_DISK_FULL, small, sizeof(small)), nullptr);
  EXPECT_STREQ(small, "No ");
}
