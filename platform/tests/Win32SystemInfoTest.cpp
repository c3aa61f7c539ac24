#include "platform/win32/Win32SystemInfo.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Process.h"

namespace {

TEST(Win32SystemInfoTest, TheSystemIsASupportedOneOfTheNtFamily) {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info - 1;
  EXPECT_FALSE(GetVersionExA(&info));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_GE(info.dwMajorVersion, 5u);
  const UINT before = SetErrorMode(SEM_FAILCRITICALERRORS);
  EXPECT_EQ(SetErrorMode(before), SEM_FAILCRITICALERRORS);
}

TEST(Win32SystemInfoTest, NewGuidsDifferAndPrivateFormatsKeepTheirNumber) {
  GUID a{}, b{};
  ASSERT_EQ(CoCreateGuid(&a), S_OK);
  ASSERT_EQ(CoCreateGuid(&b), S_OK);
  EXPECT_NE(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
  const UINT objects = RegisterClipboardFormatA("Vorna Editor Objects");
  EXPECT_GE(objects, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormatA("VORNA EDITOR OBJECTS"), objects);
  EXPECT_NE(RegisterClipboardFormatA("Vorna Editor Triggers"), objects);
  EXPECT_EQ(RegisterClipboardFormatA(""), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Win32SystemInfoTest, TheProgramsVersionStringsAreFoundByTheirPath) {
  XxxSetProgramVersionStrings({{"FileDescription", "Scenario editor"}, {"ProductVersion", "1.0"}});
  char own[4096] = "";
  ASSERT_GT(GetModuleFileNameA(nullptr, own, sizeof own), 0u);
  DWORD handle = 7;
  const DWORD size = GetFileVersionInfoSizeA(own, &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  std::string block(size, '\0');
  EXPECT_FALSE(GetFileVersionInfoA(own, 0, size - 1, block.data()));
  ASSERT_TRUE(GetFileVersionInfoA(own, 0, size, block.data()));
  struct Case {
    const char* path;
    const char* value;  // null: not found
  };
  const Case cases[] = {{"\\StringFileInfo\\040904b0\\ProductVersion", "1.0"},
                        {"\\StringFileInfo\\040904b0\\FileDescription", "Scenario editor"},
                        {"\\StringFileInfo\\040904B0\\productversion", "1.0"},
                        {"\\StringFileInfo\\040904b0\\Comments", nullptr},
                        {"\\StringFileInfo\\04070000\\ProductVersion", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    void* value = nullptr;
    UINT length = 0;
    EXPECT_EQ(VerQueryValueA(block.data(), c.path, &value, &length), c.value != nullptr ? TRUE : FALSE);
    if (c.value != nullptr) {
      EXPECT_STREQ(static_cast<const char*>(value), c.value);
      EXPECT_EQ(length, std::strlen(c.value) + 1);
    }
  }
  // Another file has no record; a block that is none gives nothing.
  EXPECT_EQ(GetFileVersionInfoSizeA("/bin/sh", &handle), 0u);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  char other[32] = "not a version block";
  void* value = nullptr;
  UINT length = 0;
  EXPECT_FALSE(VerQueryValueA(other, "\\StringFileInfo\\040904b0\\ProductVersion", &value, &length));
  XxxSetProgramVersionStrings({});
  EXPECT_EQ(GetFileVersionInfoSizeA(own, &handle), 0u);
}

TEST(Win32SystemInfoTest, OpenHandsAnExistingFileToTheDesktopsOpener) {
  char folder[] = "/tmp/vorna-shell-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  // A stand-in opener that writes its arguments down.
  const std::string opener = dir + "/xdg-open";
  {
    std::ofstream script(opener);
    script << "#!/bin/sh\nprintf '%s|' \"$@\" > \"" << dir << "/seen.tmp\"\nmv \"" << dir << "/seen.tmp\" \"" << dir
           << "/seen\"\n";
  }
  chmod(opener.c_str(), 0755);
  const std::string document = dir + "/My Map; rm -rf x.scn";
  std::ofstream(document) << "map";
  const char* path = std::getenv("PATH");
  const std::string oldPath = path != nullptr ? path : "";
  setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
  EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", document.c_str(), nullptr, nullptr, 1)), 32);
  std::string seen;
  for (int i = 0; i < 200 && seen.empty(); ++i) {
    std::ifstream file(dir + "/seen");
    std::getline(file, seen);
    if (seen.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  setenv("PATH", oldPath.c_str(), 1);
  // One argument, as given: no shell took the name apart.
  EXPECT_EQ(seen, document + "|");
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", (dir + "/missing.scn").c_str(), nullptr, nullptr, 1)),
            SE_ERR_FNF);
  EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "print", document.c_str(), nullptr, nullptr, 1)),
            SE_ERR_NOASSOC);
  // A web address: an encrypted one or this computer's, as one argument.
  setenv("PATH", (dir + ":" + oldPath).c_str(), 1);
  for (const char* address : {"https://stats.example.org/rank?a=1&b=2;echo$(id)", "http://127.0.0.1:7400/rank"}) {
    std::remove((dir + "/seen").c_str());
    EXPECT_GT(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", address, nullptr, nullptr, 1)), 32) << address;
    seen.clear();
    for (int i = 0; i < 200 && seen.empty(); ++i) {
      std::ifstream file(dir + "/seen");
      std::getline(file, seen);
      if (seen.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(seen, std::string(address) + "|");
  }
  std::remove((dir + "/seen").c_str());
  for (const char* refused : {"http://stats.example.org/", "file:///etc/passwd", "ftp://x.org/", "https://",
                              "javascript://x", "https://a b", "https://a\tb", "http://127.0.0.10/"}) {
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", refused, nullptr, nullptr, 1)),
              SE_ERR_ACCESSDENIED)
        << refused;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::ifstream(dir + "/seen").good());
  setenv("PATH", oldPath.c_str(), 1);
  std::remove(document.c_str());
  std::remove((dir + "/seen").c_str());
  std::remove(opener.c_str());
  rmdir(folder);
}

}  // namespace
