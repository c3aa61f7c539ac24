#include "platform/win32/Win32Clipboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/win32/Win32MessageBox.h"

namespace {

// Puts text on the clipboard as a program does.
bool PutText(const char* text) {
  if (!OpenClipboard(nullptr)) return false;
  EmptyClipboard();
  const size_t size = std::strlen(text) + 1;
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
  std::memcpy(block, text, size);
  const bool done = SetClipboardData(CF_TEXT, block) == block;
  CloseClipboard();
  return done;
}

std::string TakeText() {
  if (!OpenClipboard(nullptr)) return "<not opened>";
  const char* data = static_cast<const char*>(GetClipboardData(CF_TEXT));
  std::string text = data != nullptr ? data : "<none>";
  CloseClipboard();
  return text;
}

// Without a display the message boxes answer in place and the clipboard is
// the program's own store.
TEST(Win32Clipboard, HeadlessRunKeepsItsOwnStore) {
  const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY"};
  std::string saved[2];
  bool had[2];
  for (int i = 0; i < 2; ++i) {
    const char* value = std::getenv(names[i]);
    had[i] = value != nullptr;
    if (had[i]) saved[i] = value;
    unsetenv(names[i]);
  }
  EXPECT_FALSE(XxxChooseMessageBoxBackend());
  EXPECT_FALSE(XxxSystemClipboardInUse());
  ASSERT_TRUE(PutText("copied \x80 5"));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(TakeText(), "copied \x80 5");
  // While one thread has it open, another cannot open it.
  ASSERT_TRUE(OpenClipboard(nullptr));
  bool otherOpened = true;
  std::thread([&] { otherOpened = OpenClipboard(nullptr) != FALSE; }).join();
  EXPECT_FALSE(otherOpened);
  EXPECT_TRUE(EmptyClipboard());
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  for (int i = 0; i < 2; ++i) {
    if (had[i]) setenv(names[i], saved[i].c_str(), 1);
  }
}

// The system clipboard, once chosen, answers for CF_TEXT instead of the
// store (here SDL's video is not running, so it has no text to give).
TEST(Win32Clipboard, SystemClipboardReplacesTheStoreForText) {
  ASSERT_TRUE(PutText("in the store"));
  XxxUseSystemClipboard(true);
  EXPECT_TRUE(XxxSystemClipboardInUse());
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_EQ(TakeText(), "<none>");
  XxxUseSystemClipboard(false);
  EXPECT_EQ(TakeText(), "in the store");
}

TEST(Win32Clipboard, TextConvertsBetweenWindows1252AndUtf8) {
  struct Case {
    const char* ansi;
    const char* utf8;
  } both[] = {
      {"plain", "plain"},
      {"", ""},
      {"\x80", "\xE2\x82\xAC"},                   // euro sign
      {"Intel\xAE Pentium\x99", "Intel\xC2\xAE Pentium\xE2\x84\xA2"},
      {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
      {"\x9F\xFF", "\xC5\xB8\xC3\xBF"},
  };
  for (const Case& c : both) {
    EXPECT_EQ(XxxWindows1252ToUtf8(c.ansi), c.utf8) << c.ansi;
    EXPECT_EQ(XxxUtf8ToWindows1252(c.utf8), c.ansi) << c.utf8;
  }
  // Bytes without a character, characters without a byte, broken UTF-8.
  EXPECT_EQ(XxxWindows1252ToUtf8("a\x81" "b"), "a?b");
  EXPECT_EQ(XxxUtf8ToWindows1252("\xE4\xB8\xAD"), "?");         // U+4E2D
  EXPECT_EQ(XxxUtf8ToWindows1252("\xF0\x9F\x98\x80" "x"), "?x");  // U+1F600
  EXPECT_EQ(XxxUtf8ToWindows1252("a\xC3"), "a?");                 // cut at the end
  EXPECT_EQ(XxxUtf8ToWindows1252("\xA9" "b"), "?b");              // stray continuation
  EXPECT_EQ(XxxUtf8ToWindows1252("\xE2\x82" "c"), "?c");          // cut in the middle
  EXPECT_EQ(XxxUtf8ToWindows1252(nullptr), "");
}

}  // namespace
