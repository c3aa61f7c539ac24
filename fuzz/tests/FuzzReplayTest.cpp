// Replays every fuzz target on its seeds and on the inputs that once made a
// reader fail (fuzz/regressions/<target>/), under the test build's
// sanitizers. The seeds come from the writers, so each one must also be
// read without a reader failure.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "VornaTestPaths.h"
#include "fuzz/FuzzTarget.h"

namespace {

std::vector<std::string> TargetNames() {
  std::vector<std::string> names;
  for (const SFuzzTarget& target : GetFuzzTargets()) names.push_back(target.strName);
  return names;
}

SFuzzTarget FindTarget(const std::string& name) {
  for (const SFuzzTarget& target : GetFuzzTargets())
    if (target.strName == name) return target;
  return {};
}

class FuzzReplay : public ::testing::TestWithParam<std::string> {};

TEST_P(FuzzReplay, SeedsFromTheWritersAreReadBack) {
  const SFuzzTarget target = FindTarget(GetParam());
  ASSERT_NE(target.pfnEntry, nullptr);
  ASSERT_NE(target.pfnSeeds, nullptr);
  const FuzzSeeds seeds = target.pfnSeeds();
  ASSERT_FALSE(seeds.empty());
  for (std::size_t i = 0; i < seeds.size(); ++i) {
    FuzzTakeAccepted();
    EXPECT_EQ(target.pfnEntry(seeds[i].data(), seeds[i].size()), 0);
    EXPECT_TRUE(FuzzTakeAccepted()) << "seed " << i << " of " << GetParam() << " was refused by its reader";
  }
}

TEST_P(FuzzReplay, SavedRegressionsRunCleanly) {
  const SFuzzTarget target = FindTarget(GetParam());
  ASSERT_NE(target.pfnEntry, nullptr);
  const std::filesystem::path folder = std::filesystem::path(VornaSourcePath("/fuzz/regressions")) / GetParam();
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no saved regressions for " << GetParam();
  int count = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    if (!file.is_regular_file() || file.path().filename().string().front() == '.') continue;
    std::ifstream in(file.path(), std::ios::binary);
    const FuzzBytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    SCOPED_TRACE(file.path().string());
    EXPECT_EQ(target.pfnEntry(bytes.data(), bytes.size()), 0);
    ++count;
  }
  EXPECT_GT(count, 0);
}

// The targets the editor's fuzz program declares (fuzz/editor/*Fuzz.cpp,
// one `VORNA_FUZZ_TARGET(<name>)` line each), which this program does not
// link.
std::set<std::string> EditorTargetNames() {
  std::set<std::string> names;
  static const std::regex declared("^VORNA_FUZZ_TARGET\\(([a-z_0-9]+)\\)");
  for (const auto& file : std::filesystem::directory_iterator(VornaSourcePath("/fuzz/editor"))) {
    std::ifstream in(file.path());
    std::smatch match;
    for (std::string line; std::getline(in, line);)
      if (std::regex_search(line, match, declared)) names.insert(match[1].str());
  }
  return names;
}

// Every reader the fuzzing covers has its target, and every saved
// regression folder belongs to one: of this program, or of the editor's
// fuzz program (the fuzz phase replays its folders).
TEST(FuzzTargets, EveryReaderHasATargetAndEveryRegressionFolderATarget) {
  const std::vector<std::string> names = TargetNames();
  std::set<std::string> known(names.begin(), names.end());
  const std::set<std::string> own = known;
  const std::set<std::string> editor = EditorTargetNames();
  EXPECT_EQ(editor.count("editor_favourites"), 1u);
  known.insert(editor.begin(), editor.end());
  for (const char* expected : {"action_definition", "chunk_archive", "console", "image_texture", "gtex_texture", "game_orc", "gui_property_text", "map_chunk",
                               "ork_archive", "pack_archive", "property_archive", "quick_info",
                               "range_vector_cache", "scenario", "scenario_attached", "scenario_preview",
                               "scenario_texts", "special_shapes", "text_table", "virtual_class", "xml_archive"})
    EXPECT_TRUE(own.count(expected)) << expected;
  for (const auto& folder : std::filesystem::directory_iterator(VornaSourcePath("/fuzz/regressions"))) {
    if (folder.is_directory()) {
      EXPECT_TRUE(known.count(folder.path().filename().string())) << folder.path();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(TargetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
