// scenariotool's stored pictures: with the game data's terrain textures
// beside its "Game.orc" the preview shows the terrain's colour on land and
// the water's tint on the pond; without them (or without -data) the tool
// says so and stores the bare cells as before; -require-textures makes a
// missing texture a failure that writes nothing.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "tools/tests/ToolsTestSupport.h"
#include "world/map/MapChunk.h"
#include "world/scenario/ScenarioPackage.h"
#include "world/scenario/ScenarioPreview.h"

namespace {

// The one colour of the made terrain textures (0xRRGGBB).
constexpr DWORD kScenariotoolLand = 0x3E7325u;
// Every texture the sample tileset names.
const char* const kScenariotoolTextures[] = {"grass",      "grass_corner", "grass_edge",
                                             "grass_edge2", "sand",         "sand_edge"};

class CScenariotoolScratch {
 public:
  CScenariotoolScratch() {
    char pattern[] = "/tmp/scenariotool-preview-XXXXXX";
    const char* made = mkdtemp(pattern);
    m_Path = made != nullptr ? made : "/tmp";
  }
  ~CScenariotoolScratch() {
    std::error_code ignored;
    if (m_Path != "/tmp") std::filesystem::remove_all(m_Path, ignored);
  }
  std::string operator/(const char* name) const { return m_Path + "/" + name; }

 private:
  std::string m_Path;
};

void ScenariotoolWrite(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A data folder: the build's "Game.orc" and, unless told otherwise, the
// tileset's textures in one flat colour as "default\<name>.gtex".
void ScenariotoolMakeData(const CScenariotoolScratch& folder, bool textures) {
  std::filesystem::create_directories(folder / "data");
  std::filesystem::copy_file(std::string(VORNA_BUILD_DIR) + "/data-stage/Game.orc", folder / "data/Game.orc");
  if (!textures) return;
  std::string picture = "picture 4 4\ncolour a 3E7325\n";
  for (int row = 0; row < 4; ++row) picture += "row aaaa\n";
  ScenariotoolWrite(folder / "flat.picture.txt", picture);
  int status = -1;
  const std::string flat = folder / "data/default/flat.gtex";
  const std::string output = ToolsRunCommand(
      ToolsProgram("modeltool") + " picture '" + (folder / "flat.picture.txt") + "' '" + flat + "'", &status);
  ASSERT_EQ(status, 0) << output;
  for (const char* name : kScenariotoolTextures)
    std::filesystem::copy_file(flat, folder / "data/default/" + std::string(name) + ".gtex");
}

// A 32 x 32 map with a pond over the cells 0..7 x 0..7.
void ScenariotoolMakeDescription(const CScenariotoolScratch& folder) {
  ScenariotoolWrite(folder / "Pond.txt",
                    "name Pond\nplayers 2\nmap 32 32 1 Pond\nstart 0 20 20 1\nstart 1 26 26 1\n"
                    "water 0 0 7 7 0.0\n");
}

// The first map's preview (192 x 192 of 0x00RRGGBB), empty when the
// package cannot be read.
std::vector<DWORD> ScenariotoolPreview(const std::string& path) {
  CScenarioPreview preview;
  preview.Reset(1, nullptr, 0);
  if (preview.ScanFile(path.c_str()) != XXX_OK || preview.m_ucFailed != 0 || preview.m_Maps.empty()) return {};
  return preview.m_Maps[0].picture;
}

// Whether the pixel is the land colour as R5G6B5 keeps it.
bool ScenariotoolIsLand(DWORD pixel) {
  const DWORD stored = ((kScenariotoolLand >> 16 & 0xF8u) << 16) | ((kScenariotoolLand >> 8 & 0xFCu) << 8) |
                       (kScenariotoolLand & 0xF8u);
  return pixel == stored;
}

bool ScenariotoolIsWater(DWORD pixel) { return (pixel & 0xFFu) > ((pixel >> 8) & 0xFFu) && (pixel & 0xFFu) > (pixel >> 16); }

}  // namespace

TEST(ScenariotoolPreview, TheStoredPreviewShowsTheTerrainsColourOnLandAndTheTintOnWater) {
  CScenariotoolScratch folder;
  ASSERT_NO_FATAL_FAILURE(ScenariotoolMakeData(folder, true));
  ScenariotoolMakeDescription(folder);
  int status = -1;
  const std::string output = ToolsRunCommand(ToolsProgram("scenariotool") + " build -data '" + (folder / "data/Game.orc") +
                                                 "' -require-textures '" + (folder / "Pond.txt") + "' '" +
                                                 (folder / "Pond.scn") + "'",
                                             &status);
  ASSERT_EQ(status, 0) << output;
  EXPECT_EQ(output, "");
  const std::vector<DWORD> picture = ScenariotoolPreview(folder / "Pond.scn");
  ASSERT_EQ(picture.size(), 192u * 192u);
  int land = 0, water = 0, black = 0;
  for (DWORD pixel : picture) {
    land += ScenariotoolIsLand(pixel) ? 1 : 0;
    water += ScenariotoolIsWater(pixel) ? 1 : 0;
    black += pixel == 0 ? 1 : 0;
  }
  // The pond is a sixteenth of the map, the rest is land; nothing is black.
  EXPECT_EQ(black, 0);
  EXPECT_GT(land, 192 * 192 * 3 / 4);
  EXPECT_GT(water, 192 * 192 / 32);
  EXPECT_LT(water, 192 * 192 / 8);
  // The centre is land, the pond's middle corner water.
  EXPECT_TRUE(ScenariotoolIsLand(picture[96 * 192 + 96])) << std::hex << picture[96 * 192 + 96];
  EXPECT_TRUE(ScenariotoolIsWater(picture[20 * 192 + 20])) << std::hex << picture[20 * 192 + 20];
}

TEST(ScenariotoolPreview, WithoutTheTexturesTheToolSaysSoAndKeepsTheBareCells) {
  CScenariotoolScratch folder;
  ASSERT_NO_FATAL_FAILURE(ScenariotoolMakeData(folder, false));
  ScenariotoolMakeDescription(folder);
  // A texture file that is no texture.
  ScenariotoolWrite(folder / "data/default/sand.gtex", "GTEX00 not a texture");
  const std::string data = folder / "data";
  const struct {
    const char* pszName;
    std::string arguments;
    int status;
    std::vector<std::string> messages;
    bool written;
  } cases[] = {
      {"no textures",
       "-data '" + data + "/Game.orc'",
       0,
       {"scenariotool: cannot read the terrain texture grass.gtex: no file " + data + "/default/grass.gtex or " + data +
            "/grass.gtex\n",
        "scenariotool: cannot read the terrain texture sand.gtex: " + data +
            "/default/sand.gtex cannot be read as a texture [",
        "scenariotool: the maps' pictures show no ground\n"},
       true},
      {"no textures, required",
       "-data '" + data + "/Game.orc' -require-textures",
       1,
       {"scenariotool: cannot read the terrain texture grass.gtex: no file ",
        "scenariotool: " + (folder / "Pond.scn") + " is not written (-require-textures)\n"},
       false},
      {"no game data", "", 0, {"scenariotool: " + (folder / "Pond.txt") + ": no game data (-data): the maps' pictures show no ground\n"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    std::filesystem::remove(folder / "Pond.scn");
    int status = -1;
    const std::string output = ToolsRunCommand(ToolsProgram("scenariotool") + " build " + c.arguments + " '" +
                                                   (folder / "Pond.txt") + "' '" + (folder / "Pond.scn") + "'",
                                               &status);
    EXPECT_EQ(status, c.status) << output;
    for (const std::string& message : c.messages) EXPECT_NE(output.find(message), std::string::npos) << output;
    EXPECT_EQ(output.find("the maps' pictures show no ground") != std::string::npos, c.status == 0) << output;
    ASSERT_EQ(std::filesystem::exists(folder / "Pond.scn"), c.written);
    if (!c.written) continue;
    // As before: the land of the bare cells black, the pond tinted.
    const std::vector<DWORD> picture = ScenariotoolPreview(folder / "Pond.scn");
    ASSERT_EQ(picture.size(), 192u * 192u);
    EXPECT_EQ(picture[96 * 192 + 96], 0u);
    EXPECT_TRUE(ScenariotoolIsWater(picture[20 * 192 + 20])) << std::hex << picture[20 * 192 + 20];
  }
}

TEST(ScenariotoolPreview, OnlyThePreviewOfTheWrittenMapsTakesTheGround) {
  // The maps are written as built: the chunk stream with the textures and
  // without them differs only within one preview's bytes.
  CScenariotoolScratch with, without;
  ASSERT_NO_FATAL_FAILURE(ScenariotoolMakeData(with, true));
  ASSERT_NO_FATAL_FAILURE(ScenariotoolMakeData(without, false));
  std::vector<BYTE> entries[2];
  int index = 0;
  for (const CScenariotoolScratch* folder : {&with, &without}) {
    ScenariotoolMakeDescription(*folder);
    int status = -1;
    const std::string output =
        ToolsRunCommand(ToolsProgram("scenariotool") + " build -data '" + (*folder / "data/Game.orc") + "' '" +
                            (*folder / "Pond.txt") + "' '" + (*folder / "Pond.scn") + "'",
                        &status);
    ASSERT_EQ(status, 0) << output;
    std::vector<BYTE> bytes;
    LoadFileToBuffer((*folder / "Pond.scn").c_str(), bytes);
    ASSERT_TRUE(OpenScenarioPackage(bytes.data(), static_cast<DWORD>(bytes.size()), entries[index], nullptr, nullptr, 0));
    ++index;
  }
  ASSERT_EQ(entries[0].size(), entries[1].size());
  std::size_t first = entries[0].size(), last = 0;
  for (std::size_t i = 0; i < entries[0].size(); ++i) {
    if (entries[0][i] == entries[1][i]) continue;
    if (first > i) first = i;
    last = i;
  }
  ASSERT_LT(first, entries[0].size());
  EXPECT_LT(last - first, static_cast<std::size_t>(kMapPreviewChunkSize));
}
