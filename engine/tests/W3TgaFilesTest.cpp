/*
 * Tests writing surfaces and raw pixels as TGA files, stitching tiles into one file, and the
 * CW3Image copies made from surfaces and files. Most tests put known bytes into a scratch surface
 * or a file, run one call and compare the whole output with bytes put together by hand. TgaHeader
 * gives the 18 header bytes that such an expected file starts with. The device of the fixture is
 * needed because surfaces are made through it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/W3Image.h"
#include "engine/W3TgaFiles.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "files/tests/FilesTestSupport.h"
#include "platform/d3d9/D3D9Formats.h"

namespace {

std::vector<BYTE> ReadAllBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Type 2 is an uncompressed colour picture, sizes are stored low byte first, and 0x20 in the last
// byte says that the top row comes first.
std::vector<BYTE> TgaHeader(unsigned width, unsigned height, unsigned bits) {
  return {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<BYTE>(width), static_cast<BYTE>(width >> 8),
          static_cast<BYTE>(height), static_cast<BYTE>(height >> 8), static_cast<BYTE>(bits), 0x20};
}

class W3TgaFilesTest : public W3DeviceFixture {
 protected:
  void SetUp() override {
    W3DeviceFixture::SetUp();
    OpenAndCreate();
  }
  // A scratch surface holding the bytes, row after row (of blocks for DXT).
  IDirect3DSurface9* Surface(UINT width, UINT height, D3DFORMAT format, const std::vector<BYTE>& bytes) {
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(m_pDevice->CreateOffscreenPlainSurface(width, height, format, D3DPOOL_SCRATCH, &surface), XXX_OK);
    // The caller gets the only reference and has to release it; null means that the surface was
    // not made.
    if (surface == nullptr) return nullptr;
    D3DLOCKED_RECT locked{};
    EXPECT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    // For block formats a row is a row of 4 x 4 blocks. A 2 x 2 DXT1 surface has one such row, so
    // all of its 8 bytes are copied at once.
    const UINT rows = XxxD3DRowCount(format, height);
    const std::size_t row = bytes.size() / rows;
    for (UINT y = 0; y < rows; ++y) {
      // Steps by the locked pitch in the surface but by the packed row in the source, as the
      // surface may pad its rows.
      std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, bytes.data() + y * row, row);
    }
    surface->UnlockRect();
    return surface;
  }
  ScratchFolder m_Folder;
};

TEST_F(W3TgaFilesTest, SurfacesAreWrittenByFormat) {
  struct SCase {
    const char* name;
    D3DFORMAT format;
    std::vector<BYTE> pixels;  // 2 x 1
    DWORD result;
    std::vector<BYTE> file;  // empty: no file
  } cases[] = {
      {"x8r8g8b8", D3DFMT_X8R8G8B8, {1, 2, 3, 4, 5, 6, 7, 8}, XXX_OK, {}},
      {"a8r8g8b8", D3DFMT_A8R8G8B8, {1, 2, 3, 4, 5, 6, 7, 8}, XXX_OK, {}},
      {"r8g8b8", D3DFMT_R8G8B8, {1, 2, 3, 4, 5, 6}, XXX_OK, {}},
      // White and 0x07E0 (full green): green loses its lowest bit.
      {"r5g6b5", D3DFMT_R5G6B5, {0xFF, 0xFF, 0xE0, 0x07}, XXX_OK, {}},
      {"a1r5g5b5", D3DFMT_A1R5G5B5, {0xFF, 0xFF, 0xE0, 0x07}, 0x80048002u, {}},
  };
  // An expected file left empty in the table means that no file may exist; the four formats that
  // can be written get theirs here.
  cases[0].file = TgaHeader(2, 1, 32);
  cases[0].file.insert(cases[0].file.end(), {1, 2, 3, 4, 5, 6, 7, 8});
  cases[1].file = cases[0].file;
  cases[2].file = TgaHeader(2, 1, 24);
  // The file wants blue first, so the first and third byte of each pixel change places.
  cases[2].file.insert(cases[2].file.end(), {3, 2, 1, 6, 5, 4});
  cases[3].file = TgaHeader(2, 1, 16);
  // In five bits a channel, white 0xFFFF becomes 0x7FFF. Full green goes from 63 to 31, and 31 x
  // 32 = 0x03E0, stored as 0xE0, 0x03.
  cases[3].file.insert(cases[3].file.end(), {0xFF, 0x7F, 0xE0, 0x03});
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    IDirect3DSurface9* surface = Surface(2, 1, c.format, c.pixels);
    ASSERT_NE(surface, nullptr);
    const std::string path = m_Folder / (std::string(c.name) + ".tga");
    EXPECT_EQ(W3SaveSurfaceTga(surface, path.c_str(), nullptr), c.result);
    EXPECT_EQ(std::filesystem::exists(path), !c.file.empty());
    if (!c.file.empty()) {
      EXPECT_EQ(ReadAllBytes(path), c.file);
    }
    surface->Release();
  }
}

TEST_F(W3TgaFilesTest, ARectangleOfTheSurfaceIsWrittenAndOneOutsideIsRefused) {
  std::vector<BYTE> pixels;
  for (int i = 0; i < 4 * 3; ++i) pixels.insert(pixels.end(), {static_cast<BYTE>(i), 0, 0, 0});
  IDirect3DSurface9* surface = Surface(4, 3, D3DFMT_X8R8G8B8, pixels);
  const std::string path = m_Folder / "part.tga";
  const RECT rect{1, 1, 3, 3};
  ASSERT_EQ(W3SaveSurfaceTga(surface, path.c_str(), &rect), XXX_OK);
  std::vector<BYTE> want = TgaHeader(2, 2, 32);
  // Right and bottom are exclusive, so the rectangle covers columns 1 and 2 of rows 1 and 2. With
  // four pixels a row these are 1 x 4 + 1 = 5 and 6, then 9 and 10.
  for (BYTE p : {5, 6, 9, 10}) want.insert(want.end(), {p, 0, 0, 0});
  EXPECT_EQ(ReadAllBytes(path), want);
  // The right edge 5 is past the width of 4. The call refuses the rectangle instead of cutting it
  // down, and leaves no file.
  const RECT outside{2, 0, 5, 1};
  EXPECT_EQ(W3SaveSurfaceTga(surface, (m_Folder / "outside.tga").c_str(), &outside), 0x80048002u);
  EXPECT_FALSE(std::filesystem::exists(m_Folder / "outside.tga"));
  surface->Release();
}

TEST_F(W3TgaFilesTest, TilesAreStitchedEachRowFromItsLastTile) {
  // 2 x 2 tiles of 2 x 1 pixels; every pixel of tile t is t * 16 + x.
  const std::string prefix = m_Folder / "shot";
  for (int t = 0; t < 4; ++t) {
    std::vector<BYTE> pixels;
    for (int x = 0; x < 2; ++x) pixels.insert(pixels.end(), {static_cast<BYTE>(t * 16 + x), 0, 0, 0});
    char name[32];
    std::snprintf(name, sizeof(name), "_%02d.tga", t);
    ASSERT_EQ(W3SavePixelsTga(pixels.data(), 2, 1, D3DFMT_X8R8G8B8, (prefix + name).c_str()), XXX_OK);
  }
  const std::string path = m_Folder / "big.tga";
  ASSERT_EQ(W3MergeTgaTiles(prefix.c_str(), path.c_str(), 2, 2), XXX_OK);
  std::vector<BYTE> want = TgaHeader(4, 2, 32);
  // The upper row is tile 1 (16, 17) followed by tile 0 (0, 1), the lower row tile 3 (48, 49)
  // followed by tile 2 (32, 33).
  for (BYTE p : {16, 17, 0, 1, 48, 49, 32, 33}) want.insert(want.end(), {p, 0, 0, 0});
  EXPECT_EQ(ReadAllBytes(path), want);

  std::filesystem::remove(prefix + "_03.tga");
  EXPECT_EQ(W3MergeTgaTiles(prefix.c_str(), path.c_str(), 2, 2), 0x80048806u);
  // The merged file from above was at this path, so a failed merge must not leave the old picture
  // or a part of a new one.
  EXPECT_TRUE(ReadAllBytes(path).empty());
}

TEST_F(W3TgaFilesTest, ImagesCopyWholeRowsOfBlocks) {
  IDirect3DSurface9* surface = Surface(2, 2, D3DFMT_DXT1, {1, 2, 3, 4, 5, 6, 7, 8});
  ASSERT_NE(surface, nullptr);
  CW3Image image;
  ASSERT_EQ(image.CopyFromSurface(surface), XXX_OK);
  EXPECT_TRUE(image.IsCompressed());
  // The size in pixels stays 2 although the memory holds one whole block of 4 x 4.
  EXPECT_EQ(image.m_dwWidth, 2u);
  EXPECT_EQ(image.m_dwPitch, 8u);
  EXPECT_EQ(image.m_dwSize, 8u);
  EXPECT_EQ(std::vector<BYTE>(image.m_pPixels, image.m_pPixels + 8), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7, 8}));
  surface->Release();

  surface = Surface(3, 2, D3DFMT_X8R8G8B8, std::vector<BYTE>(24, 9));
  ASSERT_EQ(image.CopyFromSurface(surface), XXX_OK);
  EXPECT_FALSE(image.IsCompressed());
  // Compared with the image's own pitch, so the test does not depend on how a row of 12 bytes is
  // padded.
  EXPECT_EQ(image.m_dwSize, image.m_dwPitch * 2);
  surface->Release();
  image.Clear();
  EXPECT_EQ(image.m_pPixels, nullptr);
  EXPECT_EQ(image.m_dwWidth, 0u);
}

TEST_F(W3TgaFilesTest, ImageFilesAreScaledIntoASurfaceOfWholeBlocks) {
  // A 3 x 2 picture of one colour read into a 6 x 5 image: 8 x 8 pixels.
  std::vector<BYTE> pixels;
  for (int i = 0; i < 6; ++i) pixels.insert(pixels.end(), {0x10, 0x20, 0x30, 0xFF});
  const std::string path = m_Folder / "small.tga";
  ASSERT_EQ(W3SavePixelsTga(pixels.data(), 3, 2, D3DFMT_A8R8G8B8, path.c_str()), XXX_OK);
  CW3Image image;
  // Both sides are rounded up to a multiple of four: 6 and 5 become 8 and 8.
  ASSERT_EQ(image.LoadFile(path.c_str(), m_pDevice, 6, 5, D3DFMT_A8R8G8B8), XXX_OK);
  EXPECT_EQ(image.m_dwWidth, 8u);
  EXPECT_EQ(image.m_dwHeight, 8u);
  EXPECT_EQ(image.m_dwFormat, static_cast<DWORD>(D3DFMT_A8R8G8B8));
  EXPECT_EQ(std::vector<BYTE>(image.m_pPixels, image.m_pPixels + 4), (std::vector<BYTE>{0x10, 0x20, 0x30, 0xFF}));
  // The last pixel lies in the part added by the rounding, so the picture has to fill the enlarged
  // surface, not just 6 x 5 of it.
  const std::size_t last = image.m_dwSize - 4;
  EXPECT_EQ(std::vector<BYTE>(image.m_pPixels + last, image.m_pPixels + last + 4),
            (std::vector<BYTE>{0x10, 0x20, 0x30, 0xFF}));
  // A file that is not there keeps the image empty.
  EXPECT_NE(image.LoadFile((m_Folder / "none.tga").c_str(), m_pDevice, 4, 4, D3DFMT_A8R8G8B8), XXX_OK);
  // A failed load leaves the size of the last good one.
  EXPECT_EQ(image.m_dwWidth, 8u);
}

}  // namespace

namespace {

TEST_F(W3TgaFilesTest, TilesThatAreNotPlainPictureFilesOfOneKindAreRefused) {
  // Two tiles of 1 x 1 pixels, 24 bits; the second changed byte by byte.
  const std::string prefix = m_Folder / "tile";
  std::vector<BYTE> tile = TgaHeader(1, 1, 24);
  tile.insert(tile.end(), {1, 2, 3});
  struct SCase {
    const char* name;
    std::size_t at;  // the byte of the second tile changed; its end when past it
    BYTE value;
    DWORD want;
  } cases[] = {
      {"the same tile", 0, 0, XXX_OK},
      {"an identification field", 0, 1, XXX_E_BADFORMAT},
      {"a colour map", 1, 1, XXX_E_BADFORMAT},
      {"run-length packets", 2, 10, XXX_E_BADFORMAT},
      {"another width", 12, 2, XXX_E_BADFORMAT},
      {"another depth", 16, 32, XXX_E_BADFORMAT},
      {"another row order", 17, 0x00, XXX_E_BADFORMAT},
      {"a pixel missing", 20, 0, XXX_E_BADFORMAT},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> second = tile;
    // The tile has 18 + 3 = 21 bytes, so index 20 is its last; this case shortens the file instead
    // of changing the byte. A row with 0 and 0 leaves the tile as it is.
    if (c.at == 20) second.pop_back();
    else if (c.at != 0 || c.value != 0) second[c.at] = c.value;
    WriteBytes(prefix + "_00.tga", tile);
    WriteBytes(prefix + "_01.tga", second);
    const std::string path = m_Folder / "merged.tga";
    EXPECT_EQ(W3MergeTgaTiles(prefix.c_str(), path.c_str(), 2, 1), c.want);
    if (c.want == XXX_OK) EXPECT_EQ(ReadAllBytes(path).size(), 18u + 6u);
  }
  // Counts whose product would not fit are refused before anything is made.
  EXPECT_EQ(W3MergeTgaTiles(prefix.c_str(), (m_Folder / "none.tga").c_str(), 0x10000, 0x10000), XXX_E_BADROOTKEY);
  EXPECT_FALSE(std::filesystem::exists(m_Folder / "none.tga"));
}

}  // namespace
