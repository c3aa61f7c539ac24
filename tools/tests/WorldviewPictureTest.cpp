// worldview on the OpenGL backend (Mesa's software renderer under a virtual
// display in CI): pixels of the skirmish's frame at points projected from
// the map's cells through the viewer's own camera, as the world renderer's
// ProjectToScreen does (view x projection x viewport): the base's ground is
// grass, its pond bluish with the sky its water reflects, and land the viewing player has never seen darker
// than land in sight; and the base's frame against its reference picture.
// Skipped without a display or the OpenGL backend.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/camera/W3Camera.h"
#include "engine/tests/GoldenPicture.h"
#include "files/tests/FilesTestSupport.h"
#include "platform/d3d9/D3DXCodecs.h"
#include "platform/d3d9/D3DXMath.h"
#include "tools/tests/ToolsTestSupport.h"
#include "tools/worldview/WorldviewOptions.h"

namespace {

constexpr int kProbeWidth = 320;
constexpr int kProbeHeight = 256;

struct SProbeShot {
  SGoldenPicture picture;
  std::string output;
};

// The frame of the options at 320 x 256, or a skip reason in output.
bool WorldviewShot(const std::string& options, const std::string& path, SProbeShot* shot) {
  int status = -1;
  // Without the leak check: Mesa's driver keeps small blocks of its own
  // (as objview's golden test notes); the recording runs check the viewer.
  shot->output = ToolsRunCommand("ASAN_OPTIONS=detect_leaks=0 " + ToolsProgram("worldview") +
                                     " -backend opengl -size 320x256 -frames 3 " + options + " -screenshot '" + path +
                                     "'",
                                 &status);
  if (status != 0) return false;
  return GoldenReadTga(path, &shot->picture) && shot->picture.width == kProbeWidth &&
         shot->picture.height == kProbeHeight;
}

// The pixel of a world point (map x, height, map y) through the named
// view's camera over a flat ground at the look point.
bool WorldviewProject(const char* view, float x, float height, float y, int* px, int* py) {
  const char* argv[] = {"worldview", "-view", view};
  SWorldviewOptions options;
  std::string why;
  if (!WorldviewParseOptions(3, argv, &options, &why)) return false;
  CW3Camera camera;
  WorldviewPlaceCamera(camera, WorldviewCameraOf(options), 0.0f);
  const RECT viewport{0, 0, kProbeWidth, kProbeHeight};
  D3DXMATRIX viewProjection = camera.GetViewProjectionMatrix(&viewport);
  const D3DXVECTOR3 world{x, height, -y};
  D3DXVECTOR4 clip;
  D3DXVec3Transform(&clip, &world, &viewProjection);
  if (clip.w <= 0.0f) return false;
  *px = static_cast<int>(kProbeWidth / 2 + clip.x / clip.w * (kProbeWidth / 2));
  *py = static_cast<int>(kProbeHeight / 2 - clip.y / clip.w * (kProbeHeight / 2));
  return *px >= 0 && *py >= 0 && *px < kProbeWidth && *py < kProbeHeight;
}

struct SRgb {
  int r, g, b;
};
SRgb PixelAt(const SGoldenPicture& picture, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 4;
  return SRgb{picture.bgra[at + 2], picture.bgra[at + 1], picture.bgra[at]};
}

class WorldviewPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr)
      GTEST_SKIP() << "no display: the OpenGL backend needs one (CI starts a virtual one)";
  }
  // Runs the viewer; skips when the backend is not in the build.
  void Shoot(const std::string& options, const std::string& name, SProbeShot* shot) {
    const bool made = WorldviewShot(options, m_Folder / name, shot);
    if (shot->output.find("is not built in") != std::string::npos) GTEST_SKIP() << "no OpenGL backend in this build";
    ASSERT_TRUE(made) << shot->output;
  }
  ScratchFolder m_Folder;
};

// Player 0's base at frame 300: the ground between the town hall and the
// watch tower is grass, green above its other channels, and the pond blue.
TEST_F(WorldviewPicture, TheBasesGroundIsGrass) {
  SProbeShot shot;
  Shoot("-frame 300 -view base", "base.tga", &shot);
  if (HasFatalFailure() || IsSkipped()) return;
  int x = 0, y = 0;
  ASSERT_TRUE(WorldviewProject("base", 18.0f, 0.0f, 16.0f, &x, &y));
  const SRgb grass = PixelAt(shot.picture, x, y);
  EXPECT_GT(grass.g, grass.r) << x << "," << y;
  EXPECT_GT(grass.g, grass.b) << x << "," << y;
  // The pond (cells 4..9 x 22..27, its surface at 0), over the middles of
  // its cells, is bluer than the grass: blue takes a larger share of its
  // colour, and more blue than red.
  long r = 0, g = 0, b = 0;
  for (int cy = 22; cy <= 27; ++cy)
    for (int cx = 4; cx <= 9; ++cx) {
      ASSERT_TRUE(WorldviewProject("base", cx + 0.5f, 0.0f, cy + 0.5f, &x, &y)) << cx << "," << cy;
      const SRgb pond = PixelAt(shot.picture, x, y);
      r += pond.r;
      g += pond.g;
      b += pond.b;
    }
  EXPECT_GT(b, r);
  EXPECT_GT(b * (grass.r + grass.g + grass.b), static_cast<long>(grass.b) * (r + g + b));
  // The water's bump map and sky reflection are loaded (every texture of the
  // frame is), and the sky they reflect makes the pond bluer than green;
  // without them it shows the ground beneath, greener than blue.
  EXPECT_EQ(shot.output.find("not loaded"), std::string::npos) << shot.output;
  EXPECT_GT(b, g);
}

// The hill in the middle at frame 300, before the armies march, has never
// been seen by player 0; at frame 1,400 its army stands on it. The same
// point of the same view is at least half again as bright in sight as
// never seen (the fog of war's soft shading keeps never-seen land at half).
TEST_F(WorldviewPicture, LandNeverSeenIsDarkerThanLandInSight) {
  SProbeShot before, during;
  Shoot("-frame 300 -view battle", "before.tga", &before);
  if (HasFatalFailure() || IsSkipped()) return;
  Shoot("-frame 1400 -view battle", "during.tga", &during);
  if (HasFatalFailure() || IsSkipped()) return;
  int x = 0, y = 0;
  ASSERT_TRUE(WorldviewProject("battle", 64.0f, 4.0f, 64.0f, &x, &y));
  const SRgb unseen = PixelAt(before.picture, x, y);
  const SRgb seen = PixelAt(during.picture, x, y);
  EXPECT_GT(2 * (seen.r + seen.g + seen.b), 3 * (unseen.r + unseen.g + unseen.b)) << x << "," << y;
  EXPECT_GT(seen.g, seen.r) << x << "," << y;
}

// The pixels of the square of half size r about (x, y) that pass the test.
template <class F>
int CountPixels(const SGoldenPicture& picture, int x, int y, int r, F&& test) {
  int count = 0;
  for (int py = std::max(0, y - r); py <= std::min(picture.height - 1, y + r); ++py)
    for (int px = std::max(0, x - r); px <= std::min(picture.width - 1, x + r); ++px)
      if (test(PixelAt(picture, px, py))) ++count;
  return count;
}

// The pure green of the selection rings and of the hit-point bars' fill,
// green above red and blue by more than 100: the grass's texture stays
// below 70.
bool IsMarkGreen(const SRgb& c) { return c.g - c.r > 100 && c.g - c.b > 100; }

// A pixel in one of the oak's leaf colours (its picture's four greens, lit
// fully by the morning sun), within a few steps.
bool IsLeafColour(const SRgb& c) {
  static const SRgb kLeaves[] = {{0x3E, 0x7A, 0x2A}, {0x2E, 0x62, 0x22}, {0x56, 0x92, 0x3A}, {0x24, 0x50, 0x1C}};
  for (const SRgb& leaf : kLeaves)
    if (std::abs(c.r - leaf.r) <= 3 && std::abs(c.g - leaf.g) <= 3 && std::abs(c.b - leaf.b) <= 3) return true;
  return false;
}

// Player 0's base at frame 300 with its units selected: the swordsman that
// stands at (26, 28) has its green ring about its feet and the fill of its
// hit-point bar over its head (and none of that green at its waist); the
// oak at (25, 6) shows its crown's leaves where the grass would be without
// it, some 3.5 above the ground.
TEST_F(WorldviewPicture, SelectedUnitsShowRingsAndBarsAndTheOakItsCrown) {
  SProbeShot shot;
  Shoot("-frame 300 -view base -select all", "marks.tga", &shot);
  if (HasFatalFailure() || IsSkipped()) return;
  int x = 0, y = 0;
  ASSERT_TRUE(WorldviewProject("base", 26.0f, 0.0f, 28.0f, &x, &y));
  EXPECT_GE(CountPixels(shot.picture, x, y, 6, IsMarkGreen), 3) << "ring about " << x << "," << y;
  ASSERT_TRUE(WorldviewProject("base", 26.0f, 1.0f, 28.0f, &x, &y));
  EXPECT_EQ(CountPixels(shot.picture, x, y, 1, IsMarkGreen), 0) << "waist at " << x << "," << y;
  ASSERT_TRUE(WorldviewProject("base", 26.0f, 3.0f, 28.0f, &x, &y));
  EXPECT_GE(CountPixels(shot.picture, x, y, 4, IsMarkGreen), 6) << "bar about " << x << "," << y;
  ASSERT_TRUE(WorldviewProject("base", 25.0f, 3.5f, 6.0f, &x, &y));
  EXPECT_GE(CountPixels(shot.picture, x, y, 3, IsLeafColour), 10) << "crown about " << x << "," << y;
  // The grass between the town hall and the watch tower has hardly a pixel
  // of the leaves' colours.
  ASSERT_TRUE(WorldviewProject("base", 18.0f, 0.0f, 20.0f, &x, &y));
  EXPECT_LE(CountPixels(shot.picture, x, y, 3, IsLeafColour), 3) << "grass about " << x << "," << y;
}

// The skirmish's reference pictures are PNG files: the ground's texture
// leaves a run-length coded TGA hardly smaller than the plain one.
bool ReadPngPicture(const std::string& path, SGoldenPicture* picture) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SXxxCodecInfo info;
  if (file.empty() || !XxxCodecInfo(file.data(), file.size(), &info)) return false;
  picture->width = info.width;
  picture->height = info.height;
  return XxxCodecDecodeBgra(file.data(), file.size(), info.width, info.height, &picture->bgra);
}

void PngChunk(std::vector<std::uint8_t>& file, const char* kind, const std::vector<std::uint8_t>& data) {
  const auto put32 = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  put32(static_cast<std::uint32_t>(data.size()));
  const std::size_t start = file.size();
  file.insert(file.end(), kind, kind + 4);
  file.insert(file.end(), data.begin(), data.end());
  put32(static_cast<std::uint32_t>(crc32(0, &file[start], static_cast<uInt>(file.size() - start))));
}

// Writes the picture as an 8-bit RGB PNG (the drawn frame is opaque).
bool WritePngPicture(const std::string& path, const SGoldenPicture& picture) {
  std::vector<std::uint8_t> rows;
  for (int y = 0; y < picture.height; ++y) {
    rows.push_back(0);
    for (int x = 0; x < picture.width; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * picture.width + x) * 4;
      rows.insert(rows.end(), {picture.bgra[at + 2], picture.bgra[at + 1], picture.bgra[at]});
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9) != Z_OK) return false;
  packed.resize(packedSize);
  std::vector<std::uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> header;
  for (int v : {picture.width, picture.height})
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<std::uint8_t>(v >> shift));
  header.insert(header.end(), {8, 2, 0, 0, 0});
  PngChunk(file, "IHDR", header);
  PngChunk(file, "IDAT", packed);
  PngChunk(file, "IEND", {});
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return static_cast<bool>(out);
}

// The overview shows the whole map, drawn in four tiles: down the middle
// column, from the top rows to the bottom ones, every pixel is land (none
// of it black, seen or not), and so is the map's top-left corner with
// player 0's base; beyond the map's sides the picture is black.
TEST_F(WorldviewPicture, TheOverviewShowsTheWholeMap) {
  SProbeShot shot;
  Shoot("-frame 300 -view overview", "overview.tga", &shot);
  if (HasFatalFailure() || IsSkipped()) return;
  const auto lit = [&](int x, int y) {
    const SRgb p = PixelAt(shot.picture, x, y);
    return p.r + p.g + p.b > 12;
  };
  int dark = 0;
  for (int y = kProbeHeight / 20; y < kProbeHeight - kProbeHeight / 20; ++y) dark += lit(kProbeWidth / 2, y) ? 0 : 1;
  EXPECT_EQ(dark, 0) << "rows of the middle column without land";
  // The map spans 128 of the 160 cells across the picture: its corners lie
  // a tenth of the width in from the sides.
  EXPECT_TRUE(lit(kProbeWidth / 10 + 4, kProbeHeight / 20)) << "the map's top-left corner";
  EXPECT_TRUE(lit(kProbeWidth - kProbeWidth / 10 - 4, kProbeHeight - kProbeHeight / 20)) << "its bottom-right";
  EXPECT_FALSE(lit(2, kProbeHeight / 2));
  EXPECT_FALSE(lit(kProbeWidth - 3, kProbeHeight / 2));
}

// The shot against its reference tools/tests/fixtures/<name>.png (a PNG:
// the ground's texture leaves a TGA's run-length coding nothing to gain),
// with the tolerance of the other golden tests; with
// VORNA_WORLDVIEW_GOLDEN_REMAKE=1 the reference is written instead.
void ExpectMatchesPngReference(const SGoldenPicture& shown, const std::string& folder, const char* name) {
  const std::string reference = ToolsSourcePath((std::string("tools/tests/fixtures/") + name + ".png").c_str());
  if (std::getenv("VORNA_WORLDVIEW_GOLDEN_REMAKE") != nullptr) {
    ASSERT_TRUE(WritePngPicture(reference, shown)) << reference;
    return;
  }
  SGoldenPicture expected;
  ASSERT_TRUE(ReadPngPicture(reference, &expected)) << reference;
  const std::string kept = folder + "/" + name + ".reference.tga";
  ASSERT_TRUE(GoldenWriteTga(kept, expected, true));
  const std::string failure = GoldenCompare(shown, kept, std::string(VORNA_BUILD_DIR) + "/golden", name);
  EXPECT_TRUE(failure.empty()) << failure << " (the reference is " << reference << ")";
}

// Player 0's base at frame 300 with its units selected, three frames drawn,
// against its reference. The reference shows the grass with the hill's
// shading, the pond, the town hall, the watch tower and the gold mine, the
// oaks with their shadows, peasants and swordsmen with green rings and their
// bars over their heads, and the land never seen black.
TEST_F(WorldviewPicture, TheBaseMatchesItsReferencePicture) {
  SProbeShot shot;
  Shoot("-frame 300 -view base -select all", "golden.tga", &shot);
  if (HasFatalFailure() || IsSkipped()) return;
  ExpectMatchesPngReference(shot.picture, m_Folder.Path(), "WorldviewBase320");
}

// Player 0's three buildings at frame 1400, once its barracks stands, seen
// at the pitch of the game's camera, against its reference: the town hall
// with its clock tower, spire and pillared porch, the barracks with its
// gabled roof behind its fenced yard, and the round watch tower with its
// battlements and conical roof, each in the owner's blue and told apart at a
// glance.
TEST_F(WorldviewPicture, TheThreeBuildingsMatchTheirReferencePicture) {
  SProbeShot shot;
  Shoot("-frame 1400 -look 18,14 -distance 44 -pitch 55", "buildings.tga", &shot);
  if (HasFatalFailure() || IsSkipped()) return;
  ExpectMatchesPngReference(shot.picture, m_Folder.Path(), "WorldviewBuildings320");
}

}  // namespace
