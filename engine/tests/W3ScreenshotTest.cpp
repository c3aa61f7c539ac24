/*
 * Runs screenshots through real device frames and reads the resulting TGA files back byte by byte.
 * A request only arms the shot; the picture is taken while the next BeginFrame and EndFrame pair
 * runs, or over one pair per tile for a tiled shot. The tests clear each frame to a known colour,
 * so a pixel in the file tells which frame it came from. The second fixture repeats the plain shot
 * on the OpenGL backend.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "engine/W3TgaFiles.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "files/tests/FilesTestSupport.h"
#include "platform/d3d9/gl/D3D9Gl.h"
#include "platform/tests/D3D9GlFixture.h"

namespace {

// A file that is missing or cannot be opened gives an empty vector, so the size checks in the
// tests have to come before any byte is indexed.
std::vector<BYTE> ReadAllBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

unsigned Word(const std::vector<BYTE>& bytes, std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); }
// Works for files of 32 bits only: four bytes a pixel after the 18 header bytes, blue first, the
// fourth byte left out. Pixel (63, 31) of a 64 wide file starts at 18 + (31 x 64 + 63) x 4 = 8206,
// and the result reads 0xRRGGBB.
unsigned Pixel(const std::vector<BYTE>& file, unsigned width, unsigned x, unsigned y) {
  const std::size_t at = 18 + (static_cast<std::size_t>(y) * width + x) * 4;
  return file[at] | (file[at + 1] << 8) | (file[at + 2] << 16);
}

class W3ScreenshotTest : public W3DeviceFixture {
 protected:
  void Open(INT width, INT height) {
    OpenDisplay(TRUE, width, height);
    // The flag has to be in the settings before Create, which makes the back buffer from them.
    m_Settings.dwFlags |= W3_DISPLAY_LOCKABLE;
    ASSERT_EQ(Create(), XXX_OK);
  }
  void Frame(D3DCOLOR colour) {
    ASSERT_EQ(m_pDevice->BeginFrame(colour, nullptr, nullptr), XXX_OK);
    ASSERT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
  }
  float ProjectionElement(int row, int column) {
    D3DMATRIX m{};
    m_pDevice->GetTransformCached(D3DTS_PROJECTION, &m);
    return m.m[row][column];
  }
  ScratchFolder m_Folder;
};

TEST_F(W3ScreenshotTest, APlainShotSavesTheBackBufferOnce) {
  Open(64, 32);
  const std::string path = m_Folder / "shot.tga";
  m_pDevice->RequestScreenshot(path.c_str());
  Frame(0x00123456);
  const std::vector<BYTE> file = ReadAllBytes(path);
  ASSERT_EQ(file.size(), 18u + 64 * 32 * 4);
  EXPECT_EQ(Word(file, 12), 64u);
  EXPECT_EQ(Word(file, 14), 32u);
  EXPECT_EQ(file[16], 32);
  EXPECT_EQ(file[17], 0x20);
  EXPECT_EQ(Pixel(file, 64, 63, 31), 0x123456u);
  std::filesystem::remove(path);
  // The file is gone and one more frame is drawn: if the request were still armed, the file would
  // come back.
  Frame(0x00123456);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(W3ScreenshotTest, ATiledShotTakesOneFramePerTileAndStitchesThem) {
  Open(1024, 768);
  const std::string path = m_Folder / "big.tga";
  ASSERT_EQ(m_pDevice->RequestTiledScreenshot(path.c_str(), nullptr, 2, 2), XXX_OK);
  // Kept now, since the folder is removed with the last tile and its name is needed for the check
  // after that.
  const std::string folder = m_pDevice->GetTileFolder();
  struct stat info {};
  // lstat does not follow a symbolic link, so a link to a folder would fail the S_ISDIR check.
  ASSERT_EQ(lstat(folder.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const D3DCOLOR colours[4] = {0x000000A0, 0x000000A1, 0x000000A2, 0x000000A3};
  for (int i = 0; i < 4; ++i) {
    // The big file must not appear before the last tile has been drawn.
    EXPECT_FALSE(std::filesystem::exists(path)) << i;
    Frame(colours[i]);
  }
  EXPECT_FALSE(m_pDevice->IsTiledScreenshotRunning());
  EXPECT_FALSE(std::filesystem::exists(folder));
  const std::vector<BYTE> file = ReadAllBytes(path);
  ASSERT_EQ(file.size(), 18u + 2048u * 1536u * 4u);
  EXPECT_EQ(Word(file, 12), 2048u);
  EXPECT_EQ(Word(file, 14), 1536u);
  // Each row of tiles runs from its last tile to its first.
  EXPECT_EQ(Pixel(file, 2048, 0, 0), 0xA1u);
  EXPECT_EQ(Pixel(file, 2048, 1023, 767), 0xA1u);
  // With two tiles across, the place in column c of row r holds frame r x 2 + 1 - c. The top right
  // is frame 0, the bottom left frame 3.
  EXPECT_EQ(Pixel(file, 2048, 1024, 0), 0xA0u);
  EXPECT_EQ(Pixel(file, 2048, 0, 768), 0xA3u);
  EXPECT_EQ(Pixel(file, 2048, 2047, 1535), 0xA2u);
}

TEST_F(W3ScreenshotTest, TileProjectionsStepAcrossTheRow) {
  Open(64, 64);
  ASSERT_EQ(m_pDevice->RequestTiledScreenshot((m_Folder / "row.tga").c_str(), nullptr, 3, 1), XXX_OK);
  std::vector<float> offsets;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
    offsets.push_back(ProjectionElement(3, 0));
    EXPECT_EQ(ProjectionElement(0, 0), 3.0f);
    EXPECT_EQ(ProjectionElement(1, 1), 1.0f);
    ASSERT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
  }
  // The tile's x is 3 x plus this offset. With -2, the range 1/3 to 1 fills the whole tile, so the
  // first frame draws the right third and the last frame the left one. This is why the tiles are
  // joined from the last to the first.
  EXPECT_EQ(offsets, (std::vector<float>{-2.0f, 0.0f, 2.0f}));
  // The kept projection is back.
  EXPECT_EQ(ProjectionElement(0, 0), 1.0f);
  EXPECT_EQ(ProjectionElement(3, 0), 0.0f);
  EXPECT_TRUE(std::filesystem::exists(m_Folder / "row.tga"));
}

TEST_F(W3ScreenshotTest, AnAbandonedShotRemovesItsTilesAndFolder) {
  Open(64, 64);
  ASSERT_EQ(m_pDevice->RequestTiledScreenshot((m_Folder / "lost.tga").c_str(), nullptr, 2, 1), XXX_OK);
  const std::string folder = m_pDevice->GetTileFolder();
  Frame(1);
  EXPECT_TRUE(std::filesystem::exists(folder + "/screenshot_00.tga"));
  XxxD3DNullFailCall("IDirect3DDevice9::GetBackBuffer", 1, D3DERR_INVALIDCALL);
  // Frame still expects XXX_OK from EndFrame: losing the shot must not fail the frame itself.
  Frame(2);
  EXPECT_FALSE(m_pDevice->IsTiledScreenshotRunning());
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_FALSE(std::filesystem::exists(m_Folder / "lost.tga"));
  EXPECT_EQ(ProjectionElement(0, 0), 1.0f);
}

TEST_F(W3ScreenshotTest, BadTileCountsAreRefused) {
  Open(64, 64);
  // 10 x 11 = 110 tiles are refused while 10 x 10 = 100 pass below; the tile files carry two
  // digits, 00 to 99.
  for (auto [across, down] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{10, 11}}) {
    EXPECT_EQ(m_pDevice->RequestTiledScreenshot((m_Folder / "x.tga").c_str(), nullptr, across, down), 0x80048002u);
  }
  EXPECT_EQ(m_pDevice->RequestTiledScreenshot((m_Folder / "x.tga").c_str(), nullptr, 10, 10), XXX_OK);
  // The accepted shot is still waiting for its first tile when the device shuts down.
  m_pDevice->Shutdown();
}

TEST_F(W3ScreenshotTest, SixteenBitPixelsAreWrittenAsTwentyFourBits) {
  Open(64, 64);
  const WORD pixels[2] = {0xF800, 0x07E0};
  const std::string path = m_Folder / "dump.tga";
  // Five bits of red become 31 x 8 = 0xF8 and six bits of green 63 x 4 = 0xFC; the low bits stay 0
  // instead of filling up to 0xFF.
  ASSERT_EQ(m_pDevice->SaveR5G6B5Tga(pixels, 2, 1, path.c_str()), XXX_OK);
  const std::vector<BYTE> file = ReadAllBytes(path);
  ASSERT_EQ(file.size(), 18u + 6u);
  EXPECT_EQ(file[16], 24);
  // Stored R8G8B8 bytes (0xF8, 0, 0) and (0, 0xFC, 0), written with the
  // first and third byte exchanged.
  EXPECT_EQ(std::vector<BYTE>(file.begin() + 18, file.end()), (std::vector<BYTE>{0, 0, 0xF8, 0, 0xFC, 0}));
}

// The plain screenshot on the OpenGL backend, whose back buffer the game
// makes without the lockable flag: the file holds the frame as it was
// drawn, top row first, whether the back buffer is the window's own or the
// backend's target copied into it. Skipped without the backend or a
// display, as the backend's own tests.
class W3ScreenshotGlTest : public W3DeviceFixture {
 protected:
  void SetUp() override { SetUpGl(); }
  void TearDown() override {
    if (!m_bGl) return;
    TearDownGl();
    // The setting outlives the device, so it is put back for the tests that follow.
    XxxGlSetWindowDrawing(true);
  }
  ScratchFolder m_Folder;
};

TEST_F(W3ScreenshotGlTest, APlainShotHoldsTheFrameAboutToBeShown) {
  for (const bool inWindow : {true, false}) {
    SCOPED_TRACE(inWindow ? "drawn in the window" : "drawn offscreen");
    XxxGlSetWindowDrawing(inWindow);
    // The back buffer of the window's size, so that it can be the window's.
    OpenDisplay(TRUE, 320, 240);
    ASSERT_EQ(m_Settings.dwFlags & W3_DISPLAY_LOCKABLE, 0u);
    ASSERT_EQ(Create(), XXX_OK);
    const std::string path = m_Folder / (inWindow ? "window.tga" : "target.tga");
    // Two frames: the second one's picture, not the first one's.
    for (const D3DCOLOR colour : {0x00102030u, 0x00C08040u}) {
      if (colour == 0x00C08040u) {
        // Without this check both passes could run through the same kind of back buffer and still
        // succeed.
        ASSERT_EQ(XxxGlBackBufferInWindow(m_pDevice->GetD3DDevice()), inWindow);
        m_pDevice->RequestScreenshot(path.c_str());
      }
      ASSERT_EQ(m_pDevice->BeginFrame(colour, nullptr, nullptr), XXX_OK);
      // A corner of another colour shows which row is the top.
      const RECT corner{0, 0, 8, 4};
      // The right and bottom edges are exclusive: (7, 3) is the last pixel inside, (8, 0) and (0,
      // 4) are outside. In a file with its rows upside down the corner would be at the bottom
      // left.
      ASSERT_EQ(m_pDevice->Clear(&corner, TRUE, FALSE, 0x0000FF00u, 1.0f), XXX_OK);
      ASSERT_EQ(m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr), XXX_OK);
    }
    const std::vector<BYTE> file = ReadAllBytes(path);
    ASSERT_EQ(file.size(), 18u + 320 * 240 * 4);
    EXPECT_EQ(file[17], 0x20);
    EXPECT_EQ(Pixel(file, 320, 0, 0), 0x00FF00u);
    EXPECT_EQ(Pixel(file, 320, 7, 3), 0x00FF00u);
    EXPECT_EQ(Pixel(file, 320, 8, 0), 0xC08040u);
    EXPECT_EQ(Pixel(file, 320, 0, 4), 0xC08040u);
    EXPECT_EQ(Pixel(file, 320, 319, 239), 0xC08040u);
    m_pDevice->Shutdown();
    delete m_pDevice;
    m_pDevice = nullptr;
    m_Display.Release();
  }
}

}  // namespace
