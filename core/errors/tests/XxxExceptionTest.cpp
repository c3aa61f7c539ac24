/*
 * Checks how Win32 errors become result codes, how exception objects carry a code and its text,
 * and how that text is found. The thread's last error runs through all of it: folding and
 * constructing from a code write it, the default constructor reads it, and a text lookup must
 * leave it alone. Texts come from the g_pfnXxxErrorTableLookup hook or from the system, and a code
 * known to neither gets a line that quotes it, so the expected texts depend on the hook's state.
 */
#include "core/errors/XxxException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/errors/ErrorMessages.h"
#include "platform/win32/Win32Error.h"

TEST(ResultFromWin32, FoldsAsDocumented) {
  struct Case {
    DWORD error;
    DWORD expected;
  };
  // An error with bits 16 to 28 clear is joined with 0x80070000: 1804 is 0x70C and gives
  // 0x8007070C. Zero stays zero, and 2 has a code of its own. 0x80048811 already has bit 18 set
  // and passes through. For 0x20000001 bit 29 survives the join, hence 0xA0070001.
  const Case cases[] = {
      {0, 0},
      {2, 0x80048802u},
      {5, 0x80070005u},
      {1804, 0x8007070Cu},
      {0x80048811u, 0x80048811u},
      {0x00010000u, 0x00010000u},  // bit 16 set: unchanged
      {0x10000000u, 0x10000000u},  // bit 28 set: unchanged
      {0x20000001u, 0xA0070001u},  // bit 29 is outside 16-28: folded
  };
  for (const Case& c : cases) {
    // No case expects 12345, so the check below proves that the function wrote the last error, for
    // a result of 0 too.
    SetLastError(12345);
    EXPECT_EQ(XxxResultFromWin32(c.error), c.expected) << std::hex << c.error;
    EXPECT_EQ(GetLastError(), c.expected) << std::hex << c.error;
  }
}

TEST(CXxxException, SeriousTable) {
  struct Case {
    DWORD code;
    bool serious;
  };
  // Seriousness goes by single codes and not by ranges: 0x80048007 is not serious while 0x80048008
  // is, and the same step lies between 0x8004A00B and 0x8004A00C.
  const Case cases[] = {
      {0x80048000u, false}, {0x80048005u, false}, {0x80048007u, false}, {0x80048008u, true},
      {0x8004800Fu, false}, {0x8004A005u, false}, {0x8004A00Au, false}, {0x8004A00Bu, false},
      {0x8004A00Cu, true},  {0x80070005u, true},
  };
  for (const Case& c : cases) {
    CXxxException e(c.code);
    EXPECT_EQ(e.IsSerious(), c.serious) << std::hex << c.code;
    // The same code in a CXxxCException is not serious in any of the cases, so the verdict comes
    // from CXxxException.
    CXxxCException base(c.code, nullptr);
    EXPECT_FALSE(base.IsSerious());
  }
}

TEST(CXxxException, CarriesCodeAndTextAndSetsLastError) {
  SetLastError(0);
  CXxxException e(0x80048005u);
  EXPECT_EQ(GetLastError(), 0x80048005u);
  EXPECT_EQ(e.GetCode(), 0x80048005u);
  EXPECT_STREQ(e.GetText(), "Cannot find message for error code: 0x80048005");
}

TEST(CXxxException, DefaultTakesLastError) {
  SetLastError(0x80048811u);
  CXxxException e;
  EXPECT_EQ(e.code, 0x80048811u);
  // The order of these checks matters: the code is taken at construction, but the text stays empty
  // until GetCode fills it.
  EXPECT_STREQ(e.text, "");
  EXPECT_EQ(e.GetCode(), 0x80048811u);
  EXPECT_STRNE(e.text, "");
}

TEST(CXxxException, CopiesKeepTextAndCode) {
  CXxxException e(0x80048008u);
  CXxxException copy = e;
  EXPECT_EQ(copy.code, e.code);
  EXPECT_STREQ(copy.text, e.text);
}

TEST(CXxxCException, TextOfTranslatedFaults) {
  CXxxCException av(EXCEPTION_ACCESS_VIOLATION, nullptr);
  EXPECT_STREQ(av.GetText(), "Access violation");
  CXxxCException div(EXCEPTION_INT_DIVIDE_BY_ZERO, nullptr);
  EXPECT_STREQ(div.GetText(), "Integer divide by zero");
  CXxxCException unknown(0xE06D7363u, nullptr);
  EXPECT_STREQ(unknown.GetText(), "Unknown error");
}

TEST(CXxxCException, FormatFatalMessageNamesProgram) {
  CXxxException e(0x80048005u);
  char buffer[1200];
  int n = e.FormatFatalMessage(buffer, sizeof(buffer));
  // n becomes the length of the string below, so a zero or negative result has to stop the test
  // here.
  ASSERT_GT(n, 0);
  std::string text(buffer, n);
  // The name is that of the running program; renaming the test binary changes this prefix.
  EXPECT_EQ(text.rfind("Fatal exception in core_tests: 0x80048005: ", 0), 0u) << text;
  EXPECT_NE(text.find("Cannot find message for error code: 0x80048005"), std::string::npos) << text;
}

TEST(ErrorMessages, KeysByGroup) {
  struct Case {
    DWORD code;
    const char* key;
  };
  // Each named group spans 0x800 codes, and the key carries the offset in decimal: 0x8004A811 is
  // 0x11 above 0x8004A800 and gives Game.17. 0x80040005 lies in no named group, so its key has
  // only the number.
  const Case cases[] = {
      {0x80048005u, "Error.General.5.Message"}, {0x80048806u, "Error.File.6.Message"},
      {0x80049005u, "Error.Display.5.Message"}, {0x8004A811u, "Error.Game.17.Message"},
      {0x8004A005u, "Error.Network.5.Message"}, {0x80049805u, "Error.Sound.5.Message"},
      {0x80040005u, "Error.5.Message"},
  };
  for (const Case& c : cases) {
    char key[64];
    XxxErrorMessageKey(c.code, key, sizeof(key));
    EXPECT_STREQ(key, c.key);
  }
}

TEST(ErrorMessages, LookupLeavesLastErrorAlone) {
  SetLastError(77);
  XxxGetErrorText(0x80070005u);
  EXPECT_EQ(GetLastError(), 77u);
  EXPECT_STREQ(XxxGetErrorText(0x80070005u), "Access is denied.");
}

TEST(ErrorMessages, TableLookupIsUsedWhenInstalled) {
  // The lambda captures nothing, so it converts to the plain function pointer. Null stands for a
  // key the table lacks and leads to the line that quotes the code.
  g_pfnXxxErrorTableLookup = [](const char* key) -> const char* {
    return std::strcmp(key, "Error.General.5.Message") == 0 ? "Read past the end" : nullptr;
  };
  EXPECT_STREQ(XxxGetErrorText(0x80048005u), "Read past the end");
  EXPECT_STREQ(XxxGetErrorText(0x80048006u), "Cannot find message for error code: 0x80048006");
  // The hook is global and would answer in later tests. The checks above do not stop the test when
  // they fail, so this line is still reached.
  g_pfnXxxErrorTableLookup = nullptr;
}
