// The sample data set's layouts (data/gui/**/*.xml): every picture one
// names is one the data build makes, and every progress bar keeps its
// figures legible over its bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "gui/GuiText.h"

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> SampleLayouts() {
  std::vector<std::filesystem::path> layouts;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(VORNA_SOURCE_DIR) + "/data/gui")) {
    if (entry.is_regular_file() && entry.path().extension() == ".xml") layouts.push_back(entry.path());
  }
  std::sort(layouts.begin(), layouts.end());
  return layouts;
}

// The pictures the data build makes, by their names in the data set
// (lower case, backslashes): "gui\<path>\<name>.tga" or ".gtex" from the
// picture texts of data/gui/, "<folder>\<name>.tga" and ".gtex" from those
// of data/models/<folder>/.
std::set<std::string> MadePictures() {
  std::set<std::string> names;
  const auto add = [&names](const std::filesystem::path& root, const std::string& prefix) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      // A picture text kept in parts is the folder <name>.picture.parts/.
      const std::string file = entry.path().filename().string();
      const std::string suffix = entry.is_directory() ? ".picture.parts" : ".picture.txt";
      if (!(entry.is_regular_file() || entry.is_directory()) || file.size() <= suffix.size() ||
          file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
        continue;
      std::string relative = std::filesystem::relative(entry.path(), root).string();
      relative = relative.substr(0, relative.size() - suffix.size());
      std::replace(relative.begin(), relative.end(), '/', '\\');
      const bool named = relative.size() > 5 && (Lower(relative.substr(relative.size() - 4)) == ".tga" ||
                                                 Lower(relative.substr(relative.size() - 5)) == ".gtex");
      names.insert(Lower(prefix + relative + (named ? "" : ".tga")));
    }
  };
  add(std::string(VORNA_SOURCE_DIR) + "/data/gui", "gui\\");
  add(std::string(VORNA_SOURCE_DIR) + "/data/models", "");
  return names;
}

// Every picture a sample layout names, in any property, is made by the data
// build: a layout never falls back to the built-in texture's plain pieces
// for want of its file.
TEST(SampleLayouts, EveryPictureALayoutNamesIsMadeByTheDataBuild) {
  const std::set<std::string> made = MadePictures();
  const std::regex property(R"re(<Property Name="([A-Za-z]+)">([^<]*\.(?:tga|gtex|TGA|GTEX))</Property>)re");
  int named = 0;
  for (const std::filesystem::path& layout : SampleLayouts()) {
    SCOPED_TRACE(layout.string());
    const std::string text = ReadText(layout);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), property); it != std::sregex_iterator(); ++it) {
      const std::string name = (*it)[2].str();
      EXPECT_TRUE(made.count(Lower(name)) != 0) << (*it)[1].str() << " " << name;
      ++named;
    }
  }
  EXPECT_GT(named, 20);
}

// A colour property of one object's element text ("ffc8a040"), or the
// default when the element has none.
DWORD ColourProperty(const std::string& element, const char* name, DWORD fallback) {
  const std::regex property(std::string("<Property Name=\"") + name + "\">([0-9a-fA-F]{8})</Property>");
  std::smatch match;
  if (!std::regex_search(element, match, property)) return fallback;
  return static_cast<DWORD>(std::strtoul(match[1].str().c_str(), nullptr, 16));
}

// Each progress bar of the sample layouts writes its figures in a colour
// that keeps the legible contrast with its bar's colour (both white unless
// the layout says otherwise); the bars the program colours itself (the
// statistics' player colours) are made legible by the program.
TEST(SampleLayouts, EveryProgressBarsFiguresReadOverItsBar) {
  const std::regex bar(R"re(<Object Class="ProgressBar" Name="([^"]+)"[^>]*?(/>|>([\s\S]*?)</Object>))re");
  int bars = 0;
  for (const std::filesystem::path& layout : SampleLayouts()) {
    SCOPED_TRACE(layout.string());
    const std::string text = ReadText(layout);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), bar); it != std::sregex_iterator(); ++it) {
      const std::string element = (*it)[3].str();
      const DWORD fill = ColourProperty(element, "ProgressColor", 0xFFFFFFFFu);
      const DWORD figures = ColourProperty(element, "FontColor", 0xFFFFFFFFu);
      if (layout.filename() == "PlayerRow.xml") {
        EXPECT_EQ(figures & 0xFFFFFFu, 0xFFFFFFu) << (*it)[1].str();
      } else {
        EXPECT_GE(GuiContrast(fill, figures), GUI_LEGIBLE_CONTRAST) << (*it)[1].str();
      }
      ++bars;
    }
  }
  EXPECT_GE(bars, 12);
}

}  // namespace
