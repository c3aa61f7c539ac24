/*
 * Checks how addresses, given as section and offset, are resolved to a function, source file and
 * line from a linker map. Resolve builds the request list, and Load writes its answers into the
 * same items, so results keep the order of the requests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/errors/LinkerMap.h"

#include "VornaTestPaths.h"

namespace {

std::vector<SXxxMapAddress> Resolve(const char* map, std::vector<std::pair<std::uint32_t, std::uint32_t>> where) {
  std::vector<SXxxMapAddress> items(where.size());
  for (size_t i = 0; i < where.size(); ++i) {
    // Zeroed items make an empty string or a 0 in the result mean that nothing was found.
    std::memset(&items[i], 0, sizeof(SXxxMapAddress));
    items[i].section = where[i].first;
    items[i].offset = where[i].second;
  }
  SXxxMapAddressList list{static_cast<std::uint32_t>(items.size()), items.data()};
  XxxMapFile file;
  file.Load((VornaSourcePath("/core/tests/fixtures/") + map).c_str(), list);
  return items;
}

}  // namespace

TEST(LinkerMap, ResolvesSymbolsAndLinesInOnePass) {
  // The requests are out of address order and cover two sections, so the answers must not depend
  // on sorted input.
  auto r = Resolve("Program.map", {{1, 0x100}, {1, 0x118}, {1, 0x254}, {1, 0x000}, {2, 0x20}, {1, 0x310}});
  EXPECT_STREQ(r[0].functionName, "?Run@CGame@@QAEXXZ") << "an exact hit";
  EXPECT_EQ(r[0].line, 10);
  EXPECT_EQ(r[0].lineOffset, 0x100u);
  EXPECT_STREQ(r[0].sourceFile, "c:\\src\\game\\Game.cpp");

  EXPECT_STREQ(r[1].functionName, "?Run@CGame@@QAEXXZ");
  EXPECT_EQ(r[1].line, 12);
  EXPECT_EQ(r[1].offset - r[1].lineOffset, 8u);

  EXPECT_STREQ(r[2].functionName, "?Stop@CGame@@QAEXXZ");
  EXPECT_STREQ(r[2].sourceFile, "c:\\src\\core\\Vector.inl") << "inline sources";
  EXPECT_EQ(r[2].line, 33);

  EXPECT_STREQ(r[3].functionName, "?Start@@YAXXZ") << "a symbol at the start of its section";
  EXPECT_STREQ(r[3].sourceFile, "Unknown Object");
  EXPECT_EQ(r[3].line, 1);

  EXPECT_STREQ(r[4].functionName, "?s_table@@3PAHA") << "section 1 never answers for section 2";
  EXPECT_STREQ(r[4].sourceFile, "");

  EXPECT_STREQ(r[5].functionName, "?Stop@CGame@@QAEXXZ") << "undecorated names are not taken";
}

TEST(LinkerMap, MapWithoutPublicsStillGivesLines) {
  auto r = Resolve("NoPublics.map", {{1, 0x114}});
  EXPECT_STREQ(r[0].functionName, "");
  EXPECT_EQ(r[0].line, 12);
  EXPECT_STREQ(r[0].sourceFile, "c:\\src\\game\\Game.cpp");
}

TEST(LinkerMap, MissingFileLeavesRequestsReset) {
  std::vector<SXxxMapAddress> items(1);
  std::memset(items.data(), 0, sizeof(SXxxMapAddress));
  // Old values are planted so that the test can tell a reset from untouched fields; the reset must
  // happen even though the load fails.
  std::strcpy(items[0].sourceFile, "stale");
  items[0].lineOffset = 7;
  SXxxMapAddressList list{1, items.data()};
  XxxMapFile file;
  EXPECT_EQ(file.Load("/nonexistent/Program.map", list), 0);
  EXPECT_STREQ(items[0].sourceFile, "");
  EXPECT_EQ(items[0].lineOffset, 0u);
}
