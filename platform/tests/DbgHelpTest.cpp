#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dbghelp/DbgHelpSymbols.h"
#include "platform/dbghelp/ElfImage.h"
#include "platform/win32/Win32Error.h"

TEST(DbgHelp, UnDecorateSymbolName) {
  struct SCase {
    const char* name;
    DWORD flags;
    const char* expected;
  } cases[] = {
      {"_ZN4Game5Spell4CastEi", UNDNAME_COMPLETE, "Game::Spell::Cast(int)"},
      {"_ZN4Game5Spell4CastEi", UNDNAME_NAME_ONLY, "Game::Spell::Cast"},
      {"_ZNK3MapclEii", UNDNAME_NAME_ONLY, "Map::operator()"},
      {"_ZN1AIiE1fEPFviE", UNDNAME_NAME_ONLY, "A<int>::f"},
      {"main", UNDNAME_NAME_ONLY, "main"},  // not mangled: as it stands
  };
  for (const SCase& c : cases) {
    char output[256];
    EXPECT_GT(UnDecorateSymbolName(c.name, output, sizeof(output), c.flags), 0u) << c.name;
    EXPECT_STREQ(output, c.expected) << c.name;
  }
  char small[5];
  EXPECT_EQ(UnDecorateSymbolName("_ZN4Game5Spell4CastEi", small, sizeof(small), 0), 4u);
  EXPECT_STREQ(small, "Game");
  EXPECT_EQ(UnDecorateSymbolName(nullptr, small, sizeof(small), 0), 0u);
}

TEST(DbgHelp, LookUpsNeedTheHandlerAndARecord) {
  SymCleanup(nullptr);
  char storage[sizeof(SYMBOL_INFO) + 64] = {};
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
  symbol->MaxNameLen = 64;
  SetLastError(0);
  EXPECT_FALSE(SymFromAddr(nullptr, reinterpret_cast<DWORD64>(&SymInitialize), nullptr, symbol));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  ASSERT_TRUE(SymInitialize(nullptr, nullptr, TRUE));
  DWORD64 displacement = 1;
  EXPECT_TRUE(SymFromAddr(nullptr, reinterpret_cast<DWORD64>(&SymInitialize), &displacement, symbol));
  EXPECT_STREQ(symbol->Name, "SymInitialize(void*, char const*, int)");
  EXPECT_EQ(displacement, 0u);
  EXPECT_FALSE(SymFromAddr(nullptr, 0x10, nullptr, symbol));
  EXPECT_EQ(GetLastError(), XXX_ERROR_SYMBOL_NOT_FOUND);
  symbol->MaxNameLen = 0;
  EXPECT_FALSE(SymFromAddr(nullptr, reinterpret_cast<DWORD64>(&SymInitialize), nullptr, symbol));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SymCleanup(nullptr);
}

TEST(ElfImage, ReadsTheProgramsSectionsAndFunctions) {
  std::vector<SXxxImageSection> sections;
  ASSERT_TRUE(XxxReadImageSections("/proc/self/exe", sections));
  const SXxxImageSection* text = nullptr;
  for (const SXxxImageSection& section : sections) {
    if (section.name == ".text") text = &section;
  }
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->code);
  EXPECT_GE(text->number, 1u);

  char path[1024];
  DWORD64 bias = 0;
  const auto address = reinterpret_cast<DWORD64>(&XxxReadImageSections);
  ASSERT_TRUE(XxxModuleOfAddress(address, path, sizeof(path), &bias));
  DWORD number = 0;
  DWORD64 offset = 0;
  ASSERT_TRUE(XxxImageLogicalAddress(sections, address - bias, &number, &offset));
  EXPECT_EQ(number, text->number);
  EXPECT_EQ(offset, address - bias - text->address);

  std::vector<SXxxImageSymbol> functions;
  ASSERT_TRUE(XxxReadImageFunctions("/proc/self/exe", functions));
  bool found = false;
  for (const SXxxImageSymbol& function : functions) {
    found = found || (function.address == address - bias && function.section == text->number);
  }
  EXPECT_TRUE(found);
}

TEST(ElfImage, RejectsWhatIsNoProgram) {
  const std::string path = ::testing::TempDir() + "not-a-program";
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("\x7f" "ELF but far too short", file);
  std::fclose(file);
  std::vector<SXxxImageSection> sections;
  std::string error;
  EXPECT_FALSE(XxxReadImageSections(path.c_str(), sections, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(XxxReadImageSections("/nonexistent/program", sections, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  std::remove(path.c_str());
  EXPECT_EQ(XxxLinkerMapPath("/opt/vorna/Vorna"), "/opt/vorna/Vorna.map");
  EXPECT_EQ(XxxLinkerMapPath("/opt/v.1/Vorna.exe"), "/opt/v.1/Vorna.map");
}

namespace {

// Bytes this process has read from files so far.
unsigned long long BytesRead() {
  FILE* file = std::fopen("/proc/self/io", "r");
  if (file == nullptr) return 0;
  unsigned long long bytes = 0;
  if (std::fscanf(file, "rchar: %llu", &bytes) != 1) bytes = 0;
  std::fclose(file);
  return bytes;
}

}  // namespace

TEST(ElfImage, SectionsAreReadFromTheHeadersAlone) {
  // The crash report reads the sections when the program starts: a program
  // of many megabytes must not be read whole for them.
  FILE* program = std::fopen("/proc/self/exe", "rb");
  ASSERT_NE(program, nullptr);
  std::fseek(program, 0, SEEK_END);
  const long size = std::ftell(program);
  std::fclose(program);
  ASSERT_GT(size, 4 * 1024 * 1024) << "the test needs a large program";
  std::vector<SXxxImageSection> sections;
  const unsigned long long before = BytesRead();
  ASSERT_NE(before, 0u) << "no read accounting in /proc/self/io";
  ASSERT_TRUE(XxxReadImageSections("/proc/self/exe", sections));
  const unsigned long long read = BytesRead() - before;
  EXPECT_LT(read, 256u * 1024u) << "of " << size;
  EXPECT_GT(sections.size(), 5u);
}
