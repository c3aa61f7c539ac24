/*
 * Decodes small image files built in memory and checks the resulting textures, surfaces and error
 * codes of the D3DX-style image functions, running on the null Direct3D backend. The device tests
 * share a fixture that makes a window, a Direct3D object and a device; its helpers load a file
 * through D3DXCreateTextureFromFileInMemoryEx and turn a level or surface into a tightly packed
 * array of A8R8G8B8 pixels to compare. Wrong input must give the expected error and leave the
 * output texture pointer null. JPEG and PNG files whose exact bytes matter are written by hand
 * further down, so that one marker, run or length can be altered at a time. The last tests call
 * the scaler and the zeroed-block helper directly and need no device.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/d3d9/D3DXImage.h"
#include "platform/d3d9/D3DXPixels.h"
#include "platform/tests/ImageFileFixtures.h"
#include "platform/win32/Win32Windows.h"

namespace {

using image_fixtures::Bytes;
namespace fx = image_fixtures;

LRESULT IgnoreImageMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

struct SPixels {
  UINT width = 0;
  UINT height = 0;
  // Packed without padding, so pixel (x, y) is at y * width + x whatever pitch the surface had.
  std::vector<DWORD> argb;  // rows from the top
  // No range check: x and y must lie inside width and height, and an empty SPixels has no valid
  // position.
  DWORD At(UINT x, UINT y) const { return argb[y * width + x]; }
};

// The cast keeps the low eight bits, so shifting is enough to pick a channel: for 0x80FF4020 these
// four give 0x80, 0xFF, 0x40 and 0x20.
BYTE Alpha(DWORD c) { return static_cast<BYTE>(c >> 24); }
BYTE Red(DWORD c) { return static_cast<BYTE>(c >> 16); }
BYTE Green(DWORD c) { return static_cast<BYTE>(c >> 8); }
BYTE Blue(DWORD c) { return static_cast<BYTE>(c); }

class D3DXImageTest : public ::testing::Test {
 protected:
  // A failed ASSERT here ends SetUp and GoogleTest skips the test body but still runs TearDown,
  // which is why the device and Direct3D pointers start as null and are tested there.
  void SetUp() override {
    XxxD3DNullRestoreDefaults();
    // The backend is chosen before Direct3DCreate9, so that the object and the device made from it
    // below belong to the null backend.
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    m_window = XxxCreateHeadlessWindow(nullptr, WS_OVERLAPPEDWINDOW, 0, RECT{0, 0, 320, 240}, IgnoreImageMessages);
    ASSERT_NE(m_window, nullptr);
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(m_d3d, nullptr);
    D3DPRESENT_PARAMETERS p;
    // Every field not set below stays zero, so there is no automatic depth buffer, no
    // multisampling and no special presentation flag.
    std::memset(&p, 0, sizeof p);
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 64;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.hDeviceWindow = m_window;
    p.Windowed = TRUE;
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &m_device),
              D3D_OK);
  }
  // Releases in the reverse order of creation: the device, then the Direct3D object, then the
  // window the device was created on.
  void TearDown() override {
    if (m_device != nullptr) m_device->Release();
    if (m_d3d != nullptr) m_d3d->Release();
    DestroyWindow(m_window);
    XxxD3DNullRestoreDefaults();
  }

  // The caller owns the returned reference and must release it. The scratch pool is used because
  // Direct3D 9 does not tie it to the formats a device supports, which lets the tests make
  // surfaces such as R3G3B2 or R8G8B8. A failure is recorded and the pointer is handed back, so
  // callers check it.
  IDirect3DSurface9* Surface(UINT width, UINT height, D3DFORMAT format) {
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(m_device->CreateOffscreenPlainSurface(width, height, format, D3DPOOL_SCRATCH, &surface, nullptr),
              D3D_OK);
    return surface;
  }

  // The surface's pixels converted to A8R8G8B8 by D3DX itself.
  SPixels Read(IDirect3DSurface9* surface) {
    // The copy has the same size as the source, so the conversion below maps pixel to pixel and no
    // scaling can blur the comparison.
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    IDirect3DSurface9* argb = Surface(desc.Width, desc.Height, D3DFMT_A8R8G8B8);
    SPixels pixels;
    // With no surface to convert into, the result is an empty picture of 0 x 0; comparing its
    // pixels with an expected list then fails without reading out of range.
    if (argb == nullptr) return pixels;
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(argb, nullptr, nullptr, surface, nullptr, nullptr, D3DX_FILTER_NONE, 0),
              D3D_OK);
    pixels = ReadArgb(argb);
    argb->Release();
    return pixels;
  }

  // Copies the rows as they lie in memory with no conversion, so the surface must have 32 bits per
  // pixel. Other formats go through Read, which converts first and then calls this.
  SPixels ReadArgb(IDirect3DSurface9* surface) {
    D3DSURFACE_DESC desc{};
    surface->GetDesc(&desc);
    SPixels pixels;
    pixels.width = desc.Width;
    pixels.height = desc.Height;
    D3DLOCKED_RECT locked{};
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros can be used only in functions that
    // return void.
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < desc.Height; ++y) {
      // Rows are found by the pitch, which may be larger than width * 4; running on from the end
      // of one row would pick up padding as pixels.
      const auto* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
      pixels.argb.insert(pixels.argb.end(), row, row + desc.Width);
    }
    surface->UnlockRect();
    return pixels;
  }

  // The surface must have 32 bits per pixel and be at least as large as the picture, since the
  // sizes are not compared. The ASSERT on the lock leaves this helper only; the test that called
  // it goes on.
  void WriteArgb(IDirect3DSurface9* surface, const SPixels& pixels) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < pixels.height; ++y) {
      std::memcpy(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch, &pixels.argb[y * pixels.width],
                  pixels.width * 4);
    }
    surface->UnlockRect();
  }

  // Takes sizes in units of storage, not pixels: for a DXT format a row is a row of 4 x 4 blocks.
  // An 8 x 8 DXT1 surface is read with rowBytes 16 (two blocks of 8 bytes) and rows 2. Padding up
  // to the pitch is left out.
  std::vector<BYTE> RawBytes(IDirect3DSurface9* surface, UINT rowBytes, UINT rows) {
    D3DLOCKED_RECT locked{};
    std::vector<BYTE> bytes;
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < rows; ++y) {
      const BYTE* row = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch;
      bytes.insert(bytes.end(), row, row + rowBytes);
    }
    surface->UnlockRect();
    return bytes;
  }

  // The defaults ask for one level, the file's own format and no mip filter. D3DX_DEFAULT rounds
  // each side up to a power of two, and D3DX_FILTER_NONE copies the picture into the top left
  // corner without stretching it. Passing 0 levels asks for the full chain. On success the caller
  // owns the texture.
  HRESULT Load(const Bytes& file, IDirect3DTexture9** texture, D3DXIMAGE_INFO* info, UINT levels = 1,
               D3DFORMAT format = D3DFMT_UNKNOWN, DWORD mipFilter = D3DX_FILTER_NONE) {
    return D3DXCreateTextureFromFileInMemoryEx(m_device, file.data(), static_cast<UINT>(file.size()), D3DX_DEFAULT,
                                               D3DX_DEFAULT, levels, 0, format, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                               mipFilter, 0, info, nullptr, texture);
  }

  SPixels Level(IDirect3DTexture9* texture, UINT level) {
    IDirect3DSurface9* surface = nullptr;
    EXPECT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
    SPixels pixels = Read(surface);
    // GetSurfaceLevel added a reference, which has to be given back here or the texture would
    // outlive its own Release in the test.
    surface->Release();
    return pixels;
  }

  // Looks at level 0, whose format the other levels of a texture share.
  D3DFORMAT FormatOf(IDirect3DTexture9* texture) {
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(0, &desc);
    return desc.Format;
  }

  HWND m_window = nullptr;
  IDirect3D9* m_d3d = nullptr;
  IDirect3DDevice9* m_device = nullptr;
};

// ---------------------------------------------------------------------------
// Decoding

struct SDecodeCase {
  const char* name;
  Bytes file;
  D3DXIMAGE_FILEFORMAT kind;
  // What the file is described as, compared with D3DXIMAGE_INFO. It is separate from the texture's
  // format because the two may differ: a colour-mapped TGA is described as P8 but becomes an
  // A8R8G8B8 texture.
  D3DFORMAT fileFormat;
  D3DFORMAT textureFormat;
  // The size of the texture and not of the file: a picture 3 pixels wide is listed with a width of
  // 4.
  UINT width, height;
  std::vector<DWORD> expected;  // ARGB, rows from the top
};

// Pixels of the TGA cases, rows from the top: red, green / blue, white (2 x 2).
const std::vector<DWORD> kQuad = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};

// In the TGA cases the first three arguments are the image type (1 colour-mapped, 2 true colour, 3
// grey, 10 run-length true colour), the bits per pixel and the descriptor, whose low four bits
// count the alpha bits and whose 0x20 bit means top row first. Thus 0x28 is 8 alpha bits,
// top-down. Pixel data is listed in stored order, the expected colours from the top.
std::vector<SDecodeCase> DecodeCases() {
  std::vector<SDecodeCase> cases;
  // 32-bit: bottom row stored first unless descriptor bit 5 is set; B, G, R, A.
  cases.push_back({"tga32 bottom-up",
                   fx::Tga(2, 32, 0x08, 2, 2, {255, 0, 0, 255, 255, 255, 255, 128, 0, 0, 255, 255, 0, 255, 0, 0}),
                   D3DXIFF_TGA, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 2, 2,
                   {0xFFFF0000u, 0x0000FF00u, 0xFF0000FFu, 0x80FFFFFFu}});
  // The same picture as the case above with its rows stored the other way round, so both must give
  // the same pixels. The second pixel, bytes 0, 255, 0, 0, is green with alpha 0 and must keep its
  // green: 0x0000FF00.
  cases.push_back({"tga32 top-down",
                   fx::Tga(2, 32, 0x28, 2, 2, {0, 0, 255, 255, 0, 255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 128}),
                   D3DXIFF_TGA, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 2, 2,
                   {0xFFFF0000u, 0x0000FF00u, 0xFF0000FFu, 0x80FFFFFFu}});
  cases.push_back({"tga24 top-down", fx::Tga(2, 24, 0x20, 2, 2, {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}),
                   D3DXIFF_TGA, D3DFMT_R8G8B8, D3DFMT_R8G8B8, 2, 2, kQuad});
  // 16-bit A1R5G5B5 little-endian: red 0x7C00, green 0x03E0, blue 0x001F.
  cases.push_back({"tga16 with attribute bit",
                   fx::Tga(2, 16, 0x21, 2, 2, {0x00, 0xFC, 0xE0, 0x03, 0x1F, 0x80, 0xFF, 0xFF}), D3DXIFF_TGA,
                   D3DFMT_A1R5G5B5, D3DFMT_A1R5G5B5, 2, 2, {0xFFFF0000u, 0x0000FF00u, 0xFF0000FFu, 0xFFFFFFFFu}});
  // Bit 15 is clear in all four values, yet the pixels read as opaque, because a format without
  // alpha converts to alpha 255. In the case above, with one attribute bit, the same clear bit
  // makes green transparent: 0x03E0 gives 0x0000FF00 while 0xFC00 gives opaque red.
  cases.push_back({"tga16 without attribute bits",
                   fx::Tga(2, 16, 0x20, 2, 2, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xFF, 0x7F}), D3DXIFF_TGA,
                   D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, 2, 2, kQuad});
  // One grey byte fills all three colours with alpha 255, so 64 becomes 0xFF404040.
  cases.push_back({"tga8 grey", fx::Tga(3, 8, 0x20, 2, 2, {0, 64, 128, 255}), D3DXIFF_TGA, D3DFMT_L8, D3DFMT_L8,
                   2, 2, {0xFF000000u, 0xFF404040u, 0xFF808080u, 0xFFFFFFFFu}});
  // Colour map of 4 entries of 24 bits, first index 0; P8 has no texture,
  // so the texture is A8R8G8B8.
  cases.push_back({"tga8 colour-mapped",
                   fx::Tga(1, 8, 0x20, 2, 2, {0, 1, 2, 3}, 24, {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}),
                   D3DXIFF_TGA, D3DFMT_P8, D3DFMT_A8R8G8B8, 2, 2, kQuad});
  // Run-length: a repeat packet of 3 red pixels crossing the row end, then
  // a raw packet of 1 (bottom-up: the bottom row is stored first).
  cases.push_back({"tga24 rle bottom-up", fx::Tga(10, 24, 0x00, 2, 2, {0x82, 0, 0, 255, 0x00, 255, 0, 0}),
                   D3DXIFF_TGA, D3DFMT_R8G8B8, D3DFMT_R8G8B8, 2, 2,
                   {0xFFFF0000u, 0xFF0000FFu, 0xFFFF0000u, 0xFFFF0000u}});
  // Byte 0x82 has the high bit set for a repeat and 2 + 1 = 3 pixels in its low bits; 0x00 is a
  // raw packet of one. The stored order is red, red, red, blue. Top-down, blue ends the bottom
  // row; in the bottom-up case above, the same bytes put it at the end of the top row.
  cases.push_back({"tga24 rle top-down", fx::Tga(10, 24, 0x20, 2, 2, {0x82, 0, 0, 255, 0x00, 255, 0, 0}),
                   D3DXIFF_TGA, D3DFMT_R8G8B8, D3DFMT_R8G8B8, 2, 2,
                   {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFF0000FFu}});
  // 0x81 repeats 0xFC00, opaque red, twice; 0x01 announces two raw pixels, 0x801F and 0x7FFF. The
  // last is white with its attribute bit clear, hence 0x00FFFFFF.
  cases.push_back({"tga16 rle", fx::Tga(10, 16, 0x21, 2, 2, {0x81, 0x00, 0xFC, 0x01, 0x1F, 0x80, 0xFF, 0x7F}),
                   D3DXIFF_TGA, D3DFMT_A1R5G5B5, D3DFMT_A1R5G5B5, 2, 2,
                   {0xFFFF0000u, 0xFFFF0000u, 0xFF0000FFu, 0x00FFFFFFu}});
  // The id field lies between the header and the pixel data, so a reader that did not skip it
  // would take its bytes for packets. The one packet repeats B, G, R, A = 1, 2, 3, 4 for all four
  // pixels, which reads as 0x04030201.
  cases.push_back({"tga32 rle with id field",
                   fx::Tga(10, 32, 0x28, 2, 2, {0x83, 1, 2, 3, 4}, 0, {}, 0, 5), D3DXIFF_TGA, D3DFMT_A8R8G8B8,
                   D3DFMT_A8R8G8B8, 2, 2, {0x04030201u, 0x04030201u, 0x04030201u, 0x04030201u}});
  // 3 x 2: the texture is 4 x 2 with the last column black (the format has
  // no alpha).
  cases.push_back({"bmp24 padded rows", fx::Bmp24(3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90}),
                   D3DXIFF_BMP, D3DFMT_R8G8B8, D3DFMT_R8G8B8, 4, 2,
                   {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF000000u, 0xFF0A141Eu, 0xFF28323Cu, 0xFF46505Au,
                    0xFF000000u}});
  // PNG stores R, G, B, A, unlike the B, G, R, A of TGA and DDS; unequal colours and alphas show
  // up any swapped channel.
  cases.push_back({"png rgba", fx::Png(2, 2, {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 255, 255, 255, 255, 128}),
                   D3DXIFF_PNG, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 2, 2,
                   {0xFFFF0000u, 0x0000FF00u, 0xFF0000FFu, 0x80FFFFFFu}});
  // The header's level count is 0 here, and the test below still expects the file to be described
  // as having one level.
  cases.push_back({"dds a8r8g8b8",
                   fx::Dds(2, 2, 0, fx::DdsArgb32(),
                           {{0, 0, 255, 255, 0, 255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 128}}),
                   D3DXIFF_DDS, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 2, 2,
                   {0xFFFF0000u, 0x0000FF00u, 0xFF0000FFu, 0x80FFFFFFu}});
  return cases;
}

TEST_F(D3DXImageTest, FilesDecodeToTheirPixelsAndFormats) {
  for (const SDecodeCase& test : DecodeCases()) {
    // Names the case in each failure message, since all cases run through the same lines.
    SCOPED_TRACE(test.name);
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    // Stops the whole test when a load fails, because the checks below call through the texture
    // pointer.
    ASSERT_EQ(Load(test.file, &texture, &info), D3D_OK);
    EXPECT_EQ(info.ImageFileFormat, test.kind);
    EXPECT_EQ(info.Format, test.fileFormat);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(info.MipLevels, 1u);
    EXPECT_EQ(FormatOf(texture), test.textureFormat);
    const SPixels pixels = Level(texture, 0);
    EXPECT_EQ(pixels.width, test.width);
    EXPECT_EQ(pixels.height, test.height);
    EXPECT_EQ(pixels.argb, test.expected);
    texture->Release();
  }
}

TEST_F(D3DXImageTest, SixteenBitTgaKeepsItsStoredValues) {
  // Little-endian words 0x9234, 0x4321, 0x7FFF and 0x8000. The last two have full colour with a
  // clear top bit and no colour with a set one, so losing or forcing the attribute bit changes the
  // bytes.
  const Bytes data = {0x34, 0x92, 0x21, 0x43, 0xFF, 0x7F, 0x00, 0x80};
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(Load(fx::Tga(2, 16, 0x21, 2, 2, data), &texture, nullptr), D3D_OK);
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  // Compares the stored bytes themselves, two pixels of two bytes per row, and not converted
  // colours, which might hide a changed bit.
  EXPECT_EQ(RawBytes(level, 4, 2), (std::vector<BYTE>{0x34, 0x92, 0x21, 0x43, 0xFF, 0x7F, 0x00, 0x80}));
  level->Release();
  texture->Release();
}

TEST_F(D3DXImageTest, JpegDecodesCloseToItsColour) {
  Bytes rgb;
  // One flat colour over the picture, so that JPEG's loss comes down to rounding and the colour
  // conversion; the tolerance of 3 below covers that.
  for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {200, 100, 50});
  IDirect3DTexture9* texture = nullptr;
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(Load(fx::Jpeg(16, 16, rgb), &texture, &info), D3D_OK);
  EXPECT_EQ(info.ImageFileFormat, D3DXIFF_JPG);
  EXPECT_EQ(info.Format, D3DFMT_X8R8G8B8);
  EXPECT_EQ(FormatOf(texture), D3DFMT_X8R8G8B8);
  const SPixels pixels = Level(texture, 0);
  for (DWORD c : pixels.argb) {
    EXPECT_NEAR(Red(c), 200, 3);
    EXPECT_NEAR(Green(c), 100, 3);
    EXPECT_NEAR(Blue(c), 50, 3);
    // JPEG has no alpha and the X8R8G8B8 texture leaves that byte unused, so converting it must
    // give exactly 255.
    EXPECT_EQ(Alpha(c), 255);
  }
  texture->Release();
}

// DXT files of 8 x 8 with all four levels, each level one solid colour.
struct SDdsCase {
  const char* fourCC;
  D3DFORMAT format;
  // Makes one 4 x 4 block of a solid colour; the caller repeats it to fill a level.
  Bytes (*block)(unsigned colour565, int level);
  // The alpha expected after decoding, as 8 bits, not the value given to the block maker.
  BYTE alpha;
};

Bytes Dxt1Block(unsigned colour, int) { return fx::Dxt1Solid(colour); }
// DXT3 stores 4 bits of alpha per pixel, widened by repeating them: 0xA becomes 0xAA, which is the
// value in the table below.
Bytes Dxt3Block(unsigned colour, int) { return fx::Dxt3Solid(colour, 0xA); }
// DXT5 stores its alpha end points as 8 bits, so 0x60 comes back unchanged.
Bytes Dxt5Block(unsigned colour, int) { return fx::Dxt5Solid(colour, 0x60); }

TEST_F(D3DXImageTest, DdsLevelsComeFromTheFile) {
  // Each level has its own colour: red, green, blue, white. If lower levels were computed from
  // level 0 they would all be red, so a level that did not come from the file shows at once.
  const unsigned colours[4] = {0xF800, 0x07E0, 0x001F, 0xFFFF};
  const DWORD argb[4] = {0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFFFFu};
  const SDdsCase cases[] = {{"DXT1", D3DFMT_DXT1, Dxt1Block, 0xFF},
                            {"DXT3", D3DFMT_DXT3, Dxt3Block, 0xAA},
                            {"DXT5", D3DFMT_DXT5, Dxt5Block, 0x60}};
  for (const SDdsCase& test : cases) {
    SCOPED_TRACE(test.fourCC);
    std::vector<Bytes> levels;
    for (int level = 0; level < 4; ++level) {
      // The 8 x 8 level needs 2 x 2 blocks; levels of 4 x 4, 2 x 2 and 1 x 1 take one whole block
      // each, as DXT has no smaller unit.
      levels.push_back(fx::Repeat(test.block(colours[level], level), level == 0 ? 4 : 1));
    }
    const Bytes file = fx::Dds(8, 8, 4, fx::DdsFourCC(test.fourCC), levels);
    IDirect3DTexture9* texture = nullptr;
    D3DXIMAGE_INFO info{};
    // A box filter is asked for on purpose: the levels held in the file must still win over
    // filtered ones.
    ASSERT_EQ(Load(file, &texture, &info, D3DX_FROM_FILE, D3DFMT_UNKNOWN, D3DX_FILTER_BOX), D3D_OK);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
    EXPECT_EQ(info.Format, test.format);
    EXPECT_EQ(info.MipLevels, 4u);
    ASSERT_EQ(texture->GetLevelCount(), 4u);
    EXPECT_EQ(FormatOf(texture), test.format);
    for (UINT level = 0; level < 4; ++level) {
      SCOPED_TRACE(level);
      // The blocks are copied as they are.
      IDirect3DSurface9* surface = nullptr;
      ASSERT_EQ(texture->GetSurfaceLevel(level, &surface), D3D_OK);
      // Level 0 is read as two block rows, the others as one. For DXT1 that is 32 / 2 = 16 bytes
      // twice, then 8 bytes once.
      EXPECT_EQ(RawBytes(surface, static_cast<UINT>(levels[level].size()) / (level == 0 ? 2 : 1), level == 0 ? 2 : 1),
                levels[level]);
      surface->Release();
      const SPixels pixels = Level(texture, level);
      EXPECT_EQ(pixels.width, 8u >> level);
      // The table of colours has no alpha byte, so each format's own alpha is put in here.
      for (DWORD c : pixels.argb) EXPECT_EQ(c, (static_cast<DWORD>(test.alpha) << 24) | argb[level]);
    }
    texture->Release();
  }
}

TEST_F(D3DXImageTest, A640By480ImageGivesA1024By512Texture) {
  Bytes data(640 * 480 * 3, 0x40);
  // Rows are stored bottom first, so byte 0 is the blue of pixel (0, 479) and the last stored
  // pixel is (639, 0). Marking both finds a flipped picture as well as swapped channels.
  data[0] = 1;                       // bottom-left pixel's blue
  data[(480 * 640 - 1) * 3 + 2] = 2;  // top-right pixel's red (bottom-up rows)
  IDirect3DTexture9* texture = nullptr;
  D3DXIMAGE_INFO info{};
  // A8R8G8B8 is asked for so that the area beyond the picture can be seen as transparent; without
  // alpha it would read as opaque black.
  ASSERT_EQ(Load(fx::Tga(2, 24, 0x00, 640, 480, data), &texture, &info, 1, D3DFMT_A8R8G8B8), D3D_OK);
  // The description keeps the file's size, while the texture below has each side rounded up to a
  // power of two: 640 to 1024 and 480 to 512.
  EXPECT_EQ(info.Width, 640u);
  EXPECT_EQ(info.Height, 480u);
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 1024u);
  EXPECT_EQ(desc.Height, 512u);
  const SPixels pixels = Level(texture, 0);
  EXPECT_EQ(pixels.At(0, 479), 0xFF404001u);
  EXPECT_EQ(pixels.At(639, 0), 0xFF024040u);
  EXPECT_EQ(pixels.At(100, 100), 0xFF404040u);
  // Outside the image: transparent black.
  EXPECT_EQ(pixels.At(640, 0), 0u);
  // The three positions checked here are the first column past the picture, the far corner of the
  // texture and the first row below the picture.
  EXPECT_EQ(pixels.At(1023, 511), 0u);
  EXPECT_EQ(pixels.At(0, 480), 0u);
  texture->Release();
}

TEST_F(D3DXImageTest, BoxMipsOfACheckerboardAreGrey) {
  Bytes grey;
  for (int y = 0; y < 8; ++y) {
    // The pixel is black where x + y is even, so every 2 x 2 square holds two black and two white
    // pixels.
    for (int x = 0; x < 8; ++x) grey.push_back((x + y) % 2 == 0 ? 0 : 255);
  }
  IDirect3DTexture9* texture = nullptr;
  // Level count 0 asks for the full chain: 8, 4, 2 and 1, four levels.
  ASSERT_EQ(Load(fx::Tga(3, 8, 0x20, 8, 8, grey), &texture, nullptr, 0, D3DFMT_A8R8G8B8, D3DX_FILTER_BOX), D3D_OK);
  ASSERT_EQ(texture->GetLevelCount(), 4u);
  EXPECT_EQ(Level(texture, 0).At(1, 0), 0xFFFFFFFFu);
  for (UINT level = 1; level < 4; ++level) {
    SCOPED_TRACE(level);
    const SPixels pixels = Level(texture, level);
    ASSERT_EQ(pixels.width, 8u >> level);
    for (DWORD c : pixels.argb) {
      EXPECT_EQ(Alpha(c), 255);
      // Two pixels of 0 and two of 255 have the mean 127.5, so level 1 is 127 or 128 depending on
      // rounding, and the levels below average equal values. The tolerance of 1 accepts either.
      EXPECT_NEAR(Red(c), 128, 1);
      EXPECT_EQ(Red(c), Green(c));
      EXPECT_EQ(Red(c), Blue(c));
    }
  }
  texture->Release();
}

TEST_F(D3DXImageTest, MipFilterNoneLeavesLowerLevelsAsCreated) {
  IDirect3DTexture9* texture = nullptr;
  // The full chain is asked for but the mip filter is left at its default of none. White pixels
  // are used so that a level 1 made by filtering would be white and could not be taken for the
  // untouched zeros.
  ASSERT_EQ(Load(fx::Tga(3, 8, 0x20, 2, 2, {255, 255, 255, 255}), &texture, nullptr, 0, D3DFMT_A8R8G8B8), D3D_OK);
  ASSERT_EQ(texture->GetLevelCount(), 2u);
  EXPECT_EQ(Level(texture, 0).At(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Level(texture, 1).At(0, 0), 0u);
  texture->Release();
}

TEST_F(D3DXImageTest, MoreLevelsThanTheSidesAllowGiveTheFullChain) {
  // A 16 x 16 picture has five levels (16 to 1); 5 is the limit, 6 and 8 one
  // and more past it.
  const Bytes white(16 * 16, 255);
  // A request above the limit is cut to the full chain and is not an error, so all three values
  // must give the same five levels.
  for (const UINT asked : {5u, 6u, 8u}) {
    SCOPED_TRACE(asked);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Load(fx::Tga(3, 8, 0x20, 16, 16, white), &texture, nullptr, asked, D3DFMT_A8R8G8B8, D3DX_FILTER_BOX),
              D3D_OK);
    ASSERT_EQ(texture->GetLevelCount(), 5u);
    EXPECT_EQ(Level(texture, 4).width, 1u);
    EXPECT_EQ(Level(texture, 4).At(0, 0), 0xFFFFFFFFu);
    texture->Release();
  }
  // A 4 x 16 picture: the longer side decides.
  IDirect3DTexture9* texture = nullptr;
  // The levels go 4 x 16, 2 x 8, 1 x 4, 1 x 2, 1 x 1: the short side stays at 1 while the long one
  // goes on halving, which makes five.
  ASSERT_EQ(Load(fx::Tga(3, 8, 0x20, 4, 16, Bytes(4 * 16, 255)), &texture, nullptr, 8, D3DFMT_A8R8G8B8,
                 D3DX_FILTER_BOX),
            D3D_OK);
  EXPECT_EQ(texture->GetLevelCount(), 5u);
  texture->Release();
}

// ---------------------------------------------------------------------------
// Bad input

TEST_F(D3DXImageTest, SidesAreCheckedAtTheLimit) {
  D3DXIMAGE_INFO info{};
  // The data is complete, one grey byte for each of the 16384 pixels, and likewise in the file one
  // pixel wider, so the side length is the sole reason for a refusal.
  const Bytes atLimit = fx::Tga(3, 8, 0x20, 16384, 1, Bytes(16384, 7));
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(atLimit.data(), static_cast<UINT>(atLimit.size()), &info), D3D_OK);
  EXPECT_EQ(info.Width, 16384u);
  const Bytes past = fx::Tga(3, 8, 0x20, 16385, 1, Bytes(16385, 7));
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(past.data(), static_cast<UINT>(past.size()), &info),
            D3DXERR_INVALIDDATA);
  // 16384 rows are 4096 rows of blocks, one DXT1 block of 8 bytes each. The next size, 16385,
  // needs 4097 because a part of a block takes a whole one.
  const Bytes ddsAt = fx::Dds(4, 16384, 0, fx::DdsFourCC("DXT1"), {Bytes(8 * 4096, 0)});
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(ddsAt.data(), static_cast<UINT>(ddsAt.size()), &info), D3D_OK);
  const Bytes ddsPast = fx::Dds(4, 16385, 0, fx::DdsFourCC("DXT1"), {Bytes(8 * 4097, 0)});
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(ddsPast.data(), static_cast<UINT>(ddsPast.size()), &info),
            D3DXERR_INVALIDDATA);
  // A header that claims a huge image over a few bytes is refused before
  // anything of that size is allocated.
  const Bytes claims = fx::Tga(10, 32, 0x20, 16384, 16384, {0xFF, 1, 2, 3, 4});
  IDirect3DTexture9* texture = nullptr;
  // The claimed size is 16384 * 16384 * 4 bytes, 1 GiB, over five bytes of data: a repeat packet
  // of 128 pixels.
  EXPECT_EQ(Load(claims, &texture, nullptr), D3DXERR_INVALIDDATA);
  EXPECT_EQ(texture, nullptr);
}

TEST_F(D3DXImageTest, TruncatedFilesAreInvalidData) {
  Bytes rgba(8 * 8 * 4);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<BYTE>(i * 7);
  Bytes rgb(8 * 8 * 3, 99);
  struct SCut {
    const char* name;
    Bytes file;
    // The number of bytes kept from the front of the file, smaller than its size.
    size_t keep;
  };
  // A TGA header is 18 bytes, so keeping 17 cuts the header itself, and size - 1 lacks one byte of
  // the last pixel.
  const Bytes tga = fx::Tga(2, 24, 0x20, 2, 2, Bytes(12, 5));
  // Two repeat packets of four bytes each. Removing one byte cuts the second packet's colour;
  // removing four removes that packet from its first byte, leaving two of the four pixels
  // undescribed.
  const Bytes rle = fx::Tga(10, 24, 0x20, 2, 2, {0x81, 1, 2, 3, 0x81, 4, 5, 6});
  // The map has two entries of three bytes after the 18-byte header, so keeping 18 + 3 ends the
  // file after the first entry.
  const Bytes mapped = fx::Tga(1, 8, 0x20, 2, 2, {0, 1, 0, 1}, 24, {0, 0, 255, 0, 255, 0});
  const Bytes bmp = fx::Bmp24(3, 2, Bytes(18, 1));
  const Bytes png = fx::Png(8, 8, rgba);
  const Bytes jpeg = fx::Jpeg(8, 8, rgb);
  // An 8 x 8 DXT5 level is four blocks of 16 bytes and the smaller three are one block each. The
  // load below asks for one level, and a file lacking the last byte of its last level must still
  // be refused.
  const Bytes dds = fx::Dds(8, 8, 4, fx::DdsFourCC("DXT5"),
                            {Bytes(64, 1), Bytes(16, 2), Bytes(16, 3), Bytes(16, 4)});
  const SCut cuts[] = {
      {"tga pixel data", tga, tga.size() - 1},        {"tga header", tga, 17},
      {"tga rle packet", rle, rle.size() - 1},        {"tga rle header byte", rle, rle.size() - 4},
      {"tga colour map", mapped, 18 + 3},             {"bmp rows", bmp, bmp.size() - 1},
      {"bmp header", bmp, 20},                        {"png data", png, png.size() / 2},
      {"jpeg scan", jpeg, jpeg.size() - 2},           {"jpeg header", jpeg, 40},
      {"dds last level", dds, dds.size() - 1},        {"dds header", dds, 100},
  };
  for (const SCut& cut : cuts) {
    SCOPED_TRACE(cut.name);
    // Makes sure that something really is cut off, and keeps the iterator sum below inside the
    // file.
    ASSERT_LT(cut.keep, cut.file.size());
    const Bytes part(cut.file.begin(), cut.file.begin() + static_cast<std::ptrdiff_t>(cut.keep));
    // Any value in the out pointer: it must come back null.
    static BYTE s_notATexture;
    // Starts as a non-null address that is never read through, so the null check after the call
    // proves that the function itself cleared the pointer.
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(&s_notATexture);
    EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, part.data(), static_cast<UINT>(part.size()),
                                                  D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                  D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr, &texture),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
    // The whole file loads.
    ASSERT_EQ(Load(cut.file, &texture, nullptr), D3D_OK);
    // Loading the uncut file first shows that the error above came from the cut and not from a
    // fixture the loader refuses anyway.
    texture->Release();
  }
  IDirect3DTexture9* texture = nullptr;
  // A size of 0 with a valid data pointer: an empty file gets the same error and the same null
  // output as a cut one.
  EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, tga.data(), 0, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0,
                                                D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE,
                                                0, nullptr, nullptr, &texture),
            D3DXERR_INVALIDDATA);
  EXPECT_EQ(texture, nullptr);
}

TEST_F(D3DXImageTest, DamagedFilesAreInvalidData) {
  // headerBad: the header alone is refused; else only reading the pixels.
  struct SDamaged {
    const char* name;
    Bytes file;
    // True when asking for the description fails too; false when the header reads well and the
    // fault shows up only on decoding. Cases that leave it out get true.
    bool headerBad = true;
  };
  // Each file breaks one rule. The colour map has entries 0 and 1 while the pixel asks for 2; the
  // run 0x82 covers three pixels of a picture of two; a 4 x 4 picture has the levels 4, 2 and 1,
  // so a count of four is one too many.
  const SDamaged cases[] = {
      {"tga image type 5", fx::Tga(5, 24, 0x20, 1, 1, {1, 2, 3})},
      {"tga 12 bits", fx::Tga(2, 12, 0x20, 1, 1, {1, 2})},
      {"tga zero width", fx::Tga(2, 24, 0x20, 0, 1, {})},
      {"tga colour index past the map", fx::Tga(1, 8, 0x20, 1, 1, {2}, 24, {1, 2, 3, 4, 5, 6}), false},
      {"tga rle run past the last pixel", fx::Tga(10, 24, 0x20, 2, 1, {0x82, 1, 2, 3}), false},
      {"dds unknown four-character code", fx::Dds(4, 4, 0, fx::DdsFourCC("ATI2"), {Bytes(16, 0)})},
      {"dds more levels than the chain", fx::Dds(4, 4, 4, fx::DdsFourCC("DXT1"), {Bytes(8, 0), Bytes(8, 0),
                                                                                 Bytes(8, 0), Bytes(8, 0)})},
      {"dds cube map", fx::Dds(4, 4, 0, fx::DdsFourCC("DXT1"), {Bytes(48, 0)}, 0x200 | 0xFC00)},
      {"png whose image data claims more than the file holds", [] {
         Bytes png = fx::Png(4, 4, Bytes(64, 9));
         // The end is moved back by one because the string literal carries a terminating zero that
         // the file does not have after the chunk type.
         const auto idat = std::search(png.begin(), png.end(), std::begin("IDAT"), std::end("IDAT") - 1);
         // A PNG chunk starts with its four-byte length, so the length lies four bytes in front of
         // the type just found.
         const std::ptrdiff_t at = idat - png.begin() - 4;
         png[at] = 0x40;  // a length of 1 GB and more
         return png;
       }(), false},
      {"png with a broken chunk", [] {
         Bytes png = fx::Png(4, 4, Bytes(64, 9));
         // Offset 12 is the signature's 8 bytes plus the 4 bytes of the first chunk's length, so
         // this turns IHDR into an unknown type.
         png[12] = 'X';  // the header chunk's type
         return png;
       }()},
  };
  for (const SDamaged& test : cases) {
    SCOPED_TRACE(test.name);
    D3DXIMAGE_INFO info{};
    // Both questions are put to every file: the description may succeed or not as the table says,
    // but creating the texture must fail each time.
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(test.file.data(), static_cast<UINT>(test.file.size()), &info),
              test.headerBad ? D3DXERR_INVALIDDATA : D3D_OK);
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(Load(test.file, &texture, nullptr), D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
  }
}

// ---------------------------------------------------------------------------
// Surfaces

TEST_F(D3DXImageTest, LosslessFormatsRoundTripThroughA8R8G8B8) {
  const D3DFORMAT formats[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8,   D3DFMT_R5G6B5,
                               D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4,
                               D3DFMT_A8R3G3B2, D3DFMT_R3G3B2,   D3DFMT_A8,       D3DFMT_L8,
                               D3DFMT_A8L8};
  SPixels source;
  source.width = 16;
  source.height = 4;
  // The product wraps at 32 bits and the factor is odd, so the 64 pixels are all different, with
  // their bits spread over the four channels.
  for (UINT i = 0; i < 64; ++i) source.argb.push_back(0x9E3779B9u * (i + 1));
  for (D3DFORMAT format : formats) {
    SCOPED_TRACE(format);
    // The path is argb, first, middle, second: reduce to the format, widen, reduce again. The
    // first step may lose bits, but widening and reducing again must not change what is stored.
    IDirect3DSurface9* argb = Surface(16, 4, D3DFMT_A8R8G8B8);
    IDirect3DSurface9* first = Surface(16, 4, format);
    IDirect3DSurface9* middle = Surface(16, 4, D3DFMT_A8R8G8B8);
    IDirect3DSurface9* second = Surface(16, 4, format);
    ASSERT_TRUE(argb && first && middle && second);
    WriteArgb(argb, source);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(first, nullptr, nullptr, argb, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(middle, nullptr, nullptr, first, nullptr, nullptr, D3DX_FILTER_NONE, 0),
              D3D_OK);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(second, nullptr, nullptr, middle, nullptr, nullptr, D3DX_FILTER_NONE, 0),
              D3D_OK);
    // Bytes in a row of 16 pixels: 48 at three bytes each, 16 at one, 64 at four, and 32 for the
    // remaining formats of two. A format added to the list must fall into the right branch, or
    // part of each row goes unchecked.
    const UINT bytes = format == D3DFMT_R8G8B8 ? 48 : (format == D3DFMT_A8 || format == D3DFMT_L8 ||
                                                         format == D3DFMT_R3G3B2)
                                                          ? 16
                                                          : (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8)
                                                                ? 64
                                                                : 32;
    // Raw bytes are compared, so unused bits, such as those of X8R8G8B8, must also be written the
    // same way both times.
    EXPECT_EQ(RawBytes(first, bytes, 4), RawBytes(second, bytes, 4));
    // For A8R8G8B8 itself no step reduces anything, so the original pixels must be back.
    if (format == D3DFMT_A8R8G8B8) {
      EXPECT_EQ(ReadArgb(middle).argb, source.argb);
    }
    for (IDirect3DSurface9* s : {argb, first, middle, second}) s->Release();
  }
}

TEST_F(D3DXImageTest, EveryPairOfFormatsConverts) {
  // Black and white, opaque: exact in every one of these formats, so that
  // any pair must give them back unchanged.
  const D3DFORMAT formats[] = {D3DFMT_R8G8B8,   D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                               D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R3G3B2,   D3DFMT_A8R3G3B2, D3DFMT_X4R4G4B4,
                               D3DFMT_DXT1,     D3DFMT_DXT2,     D3DFMT_DXT3,     D3DFMT_DXT4,    D3DFMT_DXT5};
  SPixels checker;
  checker.width = checker.height = 8;
  // i / 8 is the row and i has the parity of the column, so colours alternate both ways: pixel 0
  // is black, pixel 1 white and pixel 8, the start of the next row, white.
  for (UINT i = 0; i < 64; ++i) checker.argb.push_back(((i / 8 + i) % 2) != 0 ? 0xFFFFFFFFu : 0xFF000000u);
  IDirect3DSurface9* source = Surface(8, 8, D3DFMT_A8R8G8B8);
  ASSERT_NE(source, nullptr);
  WriteArgb(source, checker);
  // The source is converted to the first format once and then to each second format, including the
  // same one. Each DXT block holds two colours, which fit its two end points, so even the
  // compressed formats must be exact.
  for (D3DFORMAT from : formats) {
    IDirect3DSurface9* first = Surface(8, 8, from);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(first, nullptr, nullptr, source, nullptr, nullptr, D3DX_FILTER_NONE, 0),
              D3D_OK);
    for (D3DFORMAT to : formats) {
      SCOPED_TRACE(testing::Message() << from << " to " << to);
      IDirect3DSurface9* second = Surface(8, 8, to);
      ASSERT_NE(second, nullptr);
      EXPECT_EQ(D3DXLoadSurfaceFromSurface(second, nullptr, nullptr, first, nullptr, nullptr, D3DX_FILTER_NONE, 0),
                D3D_OK);
      EXPECT_EQ(Read(second).argb, checker.argb);
      second->Release();
    }
    first->Release();
  }
  source->Release();
}

TEST_F(D3DXImageTest, R5G6B5ToA8R8G8B8KeepsTheHighBits) {
  // Widening repeats a channel's high bits in the low ones. 0x8410 has red 16, green 32 and blue
  // 16: 16 << 3 | 16 >> 2 is 0x84 and 32 << 2 | 32 >> 4 is 0x82. 0x0821 has 1 in each channel,
  // whose high bits are zero, so it gives 8, 4 and 8.
  const struct {
    WORD packed;
    DWORD argb;
  } cases[] = {{0xF800, 0xFFFF0000u}, {0x07E0, 0xFF00FF00u}, {0x001F, 0xFF0000FFu},
               {0x8410, 0xFF848284u}, {0x0000, 0xFF000000u}, {0x0821, 0xFF080408u}};
  IDirect3DSurface9* source = Surface(6, 1, D3DFMT_R5G6B5);
  IDirect3DSurface9* target = Surface(6, 1, D3DFMT_A8R8G8B8);
  ASSERT_TRUE(source && target);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(source->LockRect(&locked, nullptr, 0), D3D_OK);
  // The surface is a single row, so the pitch plays no part in finding the pixels.
  for (int i = 0; i < 6; ++i) static_cast<WORD*>(locked.pBits)[i] = cases[i].packed;
  source->UnlockRect();
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(target, nullptr, nullptr, source, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
  const SPixels pixels = ReadArgb(target);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(pixels.argb[i], cases[i].argb) << std::hex << cases[i].packed;
  source->Release();
  target->Release();
}

TEST_F(D3DXImageTest, ImageIntoARectangleOfADxt3Surface) {
  // 30 is not a multiple of 4, so the last column and row of blocks lie half inside the rectangle
  // and half outside it.
  SPixels image;
  image.width = image.height = 30;
  for (UINT y = 0; y < 30; ++y) {
    for (UINT x = 0; x < 30; ++x) {
      // Colours change along rows only, so each block's colours lie on a
      // line as DXT's do; alpha changes both ways.
      const DWORD a = (x + y) * 4, r = x * 8, g = x * 4, b = 255 - x * 8;
      // All values stay within a byte: at x = y = 29, alpha and red are 232, green is 116 and blue
      // is 23, so no channel spills into its neighbour when shifted.
      image.argb.push_back((a << 24) | (r << 16) | (g << 8) | b);
    }
  }
  IDirect3DSurface9* source = Surface(30, 30, D3DFMT_A8R8G8B8);
  IDirect3DSurface9* dxt = Surface(32, 32, D3DFMT_DXT3);
  ASSERT_TRUE(source && dxt);
  WriteArgb(source, image);
  const RECT rect{0, 0, 30, 30};
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(dxt, nullptr, &rect, source, nullptr, nullptr, D3DX_FILTER_NONE, 0), D3D_OK);
  const SPixels back = Read(dxt);
  ASSERT_EQ(back.width, 32u);
  for (UINT y = 0; y < 32; ++y) {
    for (UINT x = 0; x < 32; ++x) {
      const DWORD c = back.At(x, y);
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      // Widening four bits to eight multiplies by 17, so each decoded alpha must be a multiple of
      // 17.
      EXPECT_EQ(Alpha(c) % 17, 0);  // 4-bit alpha
      if (x >= 30 || y >= 30) {
        // Columns 30 and 31 share their blocks with columns 28 and 29, so writing those blocks
        // must not spread the picture's alpha over the edge.
        EXPECT_EQ(Alpha(c), 0);  // outside the rectangle
        continue;
      }
      const DWORD want = image.At(x, y);
      // The BYTE values are widened to int before subtracting, so the difference can be negative
      // and abs is right. Neighbouring 4-bit alphas are 17 apart, so the nearest one is at most 8
      // away.
      EXPECT_LE(std::abs(Alpha(c) - Alpha(want)), 8);
      EXPECT_LE(std::abs(Red(c) - Red(want)), 8);
      EXPECT_LE(std::abs(Green(c) - Green(want)), 8);
      EXPECT_LE(std::abs(Blue(c) - Blue(want)), 8);
    }
  }
  source->Release();
  dxt->Release();
}

TEST_F(D3DXImageTest, SolidBlocksSurviveDxt1) {
  const struct {
    DWORD argb;
    // Zero for colours that R5G6B5 holds exactly: 0xFF840884 is red 16, green 2, blue 16 after
    // reduction and widens back to itself. The other two lie between steps; steps of a 5-bit
    // channel are 8 or 9 apart, so 4 allows the nearest one.
    int tolerance;
  } cases[] = {{0xFFFF0000u, 0}, {0xFF00FF00u, 0}, {0xFF0000FFu, 0}, {0xFFFFFFFFu, 0},
               {0xFF000000u, 0}, {0xFF840884u, 0}, {0xFF123456u, 4}, {0xFF7F7F7Fu, 4}};
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << test.argb);
    SPixels block;
    block.width = block.height = 4;
    block.argb.assign(16, test.argb);
    IDirect3DSurface9* source = Surface(4, 4, D3DFMT_A8R8G8B8);
    IDirect3DSurface9* dxt = Surface(4, 4, D3DFMT_DXT1);
    ASSERT_TRUE(source && dxt);
    WriteArgb(source, block);
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(dxt, nullptr, nullptr, source, nullptr, nullptr, D3DX_FILTER_NONE, 0),
              D3D_OK);
    for (DWORD c : Read(dxt).argb) {
      EXPECT_EQ(Alpha(c), 255);
      EXPECT_LE(std::abs(Red(c) - Red(test.argb)), test.tolerance);
      EXPECT_LE(std::abs(Green(c) - Green(test.argb)), test.tolerance);
      EXPECT_LE(std::abs(Blue(c) - Blue(test.argb)), test.tolerance);
    }
    source->Release();
    dxt->Release();
  }
}

TEST_F(D3DXImageTest, RectanglesOutsideTheirSurfacesAreRefused) {
  IDirect3DSurface9* source = Surface(4, 4, D3DFMT_A8R8G8B8);
  IDirect3DSurface9* target = Surface(4, 4, D3DFMT_A8R8G8B8);
  ASSERT_TRUE(source && target);
  SPixels white;
  white.width = white.height = 4;
  white.argb.assign(16, 0xFFFFFFFFu);
  WriteArgb(source, white);
  // In order: one column past the right edge, a negative left side, an empty rectangle whose left
  // equals its right, and one whose corners are swapped. Each is tried as the target's rectangle
  // and then as the source's.
  const RECT bad[] = {{0, 0, 5, 4}, {-1, 0, 2, 2}, {2, 2, 2, 3}, {3, 3, 1, 1}};
  for (const RECT& rect : bad) {
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(target, nullptr, &rect, source, nullptr, nullptr, D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXLoadSurfaceFromSurface(target, nullptr, nullptr, source, nullptr, &rect, D3DX_FILTER_NONE, 0),
              D3DERR_INVALIDCALL);
  }
  // Nothing was written, and neither surface stays locked.
  EXPECT_EQ(ReadArgb(target).argb, std::vector<DWORD>(16, 0u));
  // The right and bottom sides are exclusive, so this covers pixels 1 and 2 both ways: (1, 1)
  // becomes white while (0, 0) and (3, 3) keep their zeros.
  const RECT inside{1, 1, 3, 3};
  EXPECT_EQ(D3DXLoadSurfaceFromSurface(target, nullptr, &inside, source, nullptr, nullptr, D3DX_FILTER_NONE, 0),
            D3D_OK);
  const SPixels after = ReadArgb(target);
  EXPECT_EQ(after.At(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(after.At(0, 0), 0u);
  EXPECT_EQ(after.At(3, 3), 0u);
  source->Release();
  target->Release();
}

// ---------------------------------------------------------------------------
// Files on disk

class D3DXImageFileTest : public D3DXImageTest {
 protected:
  void SetUp() override {
    D3DXImageTest::SetUp();
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    m_folder = std::filesystem::temp_directory_path() / ("d3dx-image-" + std::to_string(getpid()));
    std::filesystem::create_directories(m_folder / "Pictures");
  }
  void TearDown() override {
    // The folder goes before the base class tears down, the reverse of the order in SetUp.
    std::filesystem::remove_all(m_folder);
    D3DXImageTest::TearDown();
  }
  // The name is relative to the test's folder and its parent folder must exist; SetUp makes
  // "Pictures". The stream is closed when the function returns, so the file is complete before a
  // test opens it.
  void Write(const char* name, const Bytes& bytes) {
    std::ofstream out(m_folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::filesystem::path m_folder;
};

TEST_F(D3DXImageFileTest, LinearScalingBlendsNeighbours) {
  // Black left column, white right column.
  Write("Pictures/Edge.TGA", fx::Tga(3, 8, 0x20, 2, 2, {0, 255, 0, 255}));
  // The file was written as Pictures/Edge.TGA, while this name has backslashes and other letter
  // case. The load works only if the path is looked up in the Windows manner.
  const std::string name = m_folder.string() + "\\pictures\\edge.tga";
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3DXGetImageInfoFromFileA(name.c_str(), &info), D3D_OK);
  EXPECT_EQ(info.Width, 2u);
  EXPECT_EQ(info.Format, D3DFMT_L8);
  IDirect3DSurface9* target = Surface(4, 4, D3DFMT_A8R8G8B8);
  ASSERT_NE(target, nullptr);
  D3DXIMAGE_INFO loaded{};
  // Two columns become four. A linear filter that lines up pixel centres puts the middle columns a
  // quarter and three quarters of the way, near 64 and 191; the checks below ask for the rising
  // order and for the two to add up to about 255.
  ASSERT_EQ(D3DXLoadSurfaceFromFileA(target, nullptr, nullptr, name.c_str(), nullptr, D3DX_FILTER_LINEAR, 0, &loaded),
            D3D_OK);
  EXPECT_EQ(loaded.Height, 2u);
  const SPixels pixels = ReadArgb(target);
  for (UINT y = 0; y < 4; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(Red(pixels.At(0, y)), 0);
    EXPECT_EQ(Red(pixels.At(3, y)), 255);
    EXPECT_GT(Red(pixels.At(1, y)), 0);
    EXPECT_LT(Red(pixels.At(1, y)), Red(pixels.At(2, y)));
    EXPECT_LT(Red(pixels.At(2, y)), 255);
    EXPECT_NEAR(Red(pixels.At(1, y)) + Red(pixels.At(2, y)), 255, 1);
  }
  target->Release();
}

TEST_F(D3DXImageFileTest, MissingAndDamagedFiles) {
  D3DXIMAGE_INFO info{};
  const std::string missing = m_folder.string() + "\\Pictures\\None.tga";
  EXPECT_EQ(D3DXGetImageInfoFromFileA(missing.c_str(), &info), D3DERR_NOTFOUND);
  IDirect3DSurface9* target = Surface(4, 4, D3DFMT_A8R8G8B8);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(D3DXLoadSurfaceFromFileA(target, nullptr, nullptr, missing.c_str(), nullptr, D3DX_FILTER_LINEAR, 0, nullptr),
            D3DERR_NOTFOUND);
  // 4 x 4 pixels of four bytes need 64 bytes and the file has 10. The error must differ from that
  // of a missing file, which is D3DERR_NOTFOUND.
  Write("Pictures/Cut.tga", fx::Tga(2, 32, 0x20, 4, 4, Bytes(10, 1)));
  const std::string cut = m_folder.string() + "/Pictures/Cut.tga";
  EXPECT_EQ(D3DXGetImageInfoFromFileA(cut.c_str(), &info), D3DXERR_INVALIDDATA);
  EXPECT_EQ(D3DXLoadSurfaceFromFileA(target, nullptr, nullptr, cut.c_str(), nullptr, D3DX_FILTER_LINEAR, 0, nullptr),
            D3DXERR_INVALIDDATA);
  target->Release();
}

}  // namespace

namespace {

// The offset of the first byte after a JPEG file's start-of-scan header.
std::size_t JpegScanData(const Bytes& jpeg) {
  for (std::size_t at = 2; at + 3 < jpeg.size(); ++at) {
    // The two bytes after the marker are the header's length, high byte first, and count
    // themselves. With the marker at 100 and a length of 8, the scan data starts at 100 + 2 + 8 =
    // 110.
    if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xDA) return at + 2 + ((jpeg[at + 2] << 8) | jpeg[at + 3]);
  }
  // Offset 0 can never be scan data, so it stands for a file without a scan; the caller asserts
  // that the result is greater.
  return 0;
}

// A PNG of one grey 8-bit IHDR and an IDAT of idatBytes zeros, byte by byte
// (the header alone is read for its description).
Bytes PngHeaderOnly(unsigned width, unsigned height, unsigned idatBytes) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // PNG numbers are stored high byte first: 13 is written as 0, 0, 0, 13.
  auto be32 = [&out](unsigned v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<BYTE>(v >> shift));
  };
  // The length of the IHDR data: four bytes of width, four of height and the five written after
  // them.
  be32(13);
  for (char c : {'I', 'H', 'D', 'R'}) out.push_back(static_cast<BYTE>(c));
  be32(width);
  be32(height);
  for (BYTE b : {8, 0, 0, 0, 0}) out.push_back(b);  // depth 8, grey, deflate, filter 0, not interlaced
  be32(0);                                          // CRC (not checked)
  be32(idatBytes);
  for (char c : {'I', 'D', 'A', 'T'}) out.push_back(static_cast<BYTE>(c));
  // Zeros are no valid compressed stream, so these files suit questions about the header and not
  // decoding.
  out.insert(out.end(), idatBytes, 0);
  // This zero is the image data's CRC and the next one is the length of the empty IEND chunk,
  // whose own CRC ends the file.
  be32(0);
  be32(0);
  for (char c : {'I', 'E', 'N', 'D'}) out.push_back(static_cast<BYTE>(c));
  be32(0);
  return out;
}

TEST_F(D3DXImageTest, AJpegScanThatEndsEarlyIsInvalidDataNotZeros) {
  Bytes rgb(64 * 64 * 3);
  // A busy pattern and not a flat colour, so that the scan is long and half of it lacks many
  // blocks.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<BYTE>((i * 37) ^ (i >> 5));
  for (int quality : {100, 50}) {
    SCOPED_TRACE(quality);
    const Bytes whole = fx::Jpeg(64, 64, rgb, quality);
    const std::size_t scan = JpegScanData(whole);
    ASSERT_GT(scan, 0u);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Load(whole, &texture, nullptr), D3D_OK);
    texture->Release();
    // Half the scan, then the end marker.
    Bytes half(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(scan + (whole.size() - 2 - scan) / 2));
    // Only entropy-coded bytes are halved, the two bytes of the old end marker being left out of
    // the count. Appending the marker again makes a file that is whole in form but short of
    // blocks.
    half.push_back(0xFF);
    half.push_back(0xD9);
    D3DXIMAGE_INFO info{};
    // Asking for the description alone must already fail, so a caller that checks a file first
    // does not accept one whose texture cannot be made.
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(half.data(), static_cast<UINT>(half.size()), &info),
              D3DXERR_INVALIDDATA);
    texture = nullptr;
    EXPECT_EQ(Load(half, &texture, nullptr), D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
    // Another marker in the middle of the scan ends it as well.
    Bytes marked = whole;
    // Inside a scan, 0xFF followed by anything but a stuffed 0x00 or a restart marker ends the
    // coded data. These two bytes are written over existing ones, so the file keeps its length.
    marked[scan + (whole.size() - scan) / 2] = 0xFF;
    marked[scan + (whole.size() - scan) / 2 + 1] = 0xFE;
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(marked.data(), static_cast<UINT>(marked.size()), &info),
              D3DXERR_INVALIDDATA);
  }
}

// A grey JPEG one block (8 rows) high and `blocks` blocks wide, written from
// its byte layout: every coefficient quantised by 64; DC table 0 codes "00"
// a difference of 0 and "01" category 1 (one bit follows: "1" is +1);
// AC table 0 codes "0" the end of the block, "10" run 0 size 1 (one bit
// follows), "110" a run of 8 to 15 empty blocks (three bits follow) and
// "1110" a run of 16 to 31 (four bits follow). Scan data is given as
// bits; each stretch of them is padded with ones to a whole byte.
class CHandJpeg {
 public:
  // Writes all headers up to the first scan, so the calls that follow must be Scan, then Bits or
  // Raw, and End last. The picture is blocks * 8 pixels wide and 8 high, with one component that
  // is not subsampled.
  CHandJpeg(bool progressive, unsigned blocks, unsigned restartInterval) {
    Raw({0xFF, 0xD8});
    // Quantisation table 0 with 8-bit entries: the length 0x43 is 67, two for itself, one for the
    // table number and 64 entries.
    Raw({0xFF, 0xDB, 0x00, 0x43, 0x00});
    m_out.insert(m_out.end(), 64, 0x40);
    const unsigned width = blocks * 8;
    // The frame header, 0xC2 for progressive and 0xC0 for baseline: 8 bits per sample, height 8,
    // then the width with its high byte first.
    Raw({0xFF, static_cast<BYTE>(progressive ? 0xC2 : 0xC0), 0x00, 0x0B, 0x08, 0x00, 0x08,
         static_cast<BYTE>(width >> 8), static_cast<BYTE>(width), 0x01, 0x01, 0x11, 0x00});
    // The sixteen numbers count the codes of 1 to 16 bits. Two codes of two bits are handed out in
    // order, "00" for value 0 and "01" for value 1.
    Raw({0xFF, 0xC4, 0x00, 0x15, 0x00, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01});
    // One code each of 1, 2, 3 and 4 bits gives "0", "10", "110" and "1110", for the values 0x00,
    // 0x01, 0x30 and 0x40. The last two are runs of empty blocks, which exist only in progressive
    // scans.
    Raw({0xFF, 0xC4, 0x00, 0x17, 0x10, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0x30, 0x40});
    // An interval of 0 means no restarts, and the segment is left out entirely.
    if (restartInterval != 0) {
      Raw({0xFF, 0xDD, 0x00, 0x04, static_cast<BYTE>(restartInterval >> 8), static_cast<BYTE>(restartInterval)});
    }
  }
  // A scan header of the one component for coefficients ss to se.
  CHandJpeg& Scan(BYTE ss, BYTE se) {
    Raw({0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, ss, se, 0x00});
    return *this;
  }
  // Pads with ones, as JPEG asks at the end of a scan and before a marker. "0110000" becomes
  // "01100001", the byte 0x61. Because each call ends on a whole byte, bits split over two calls
  // are not the same as bits given in one.
  CHandJpeg& Bits(const std::string& bits) {
    std::string padded = bits;
    while (padded.size() % 8 != 0) padded += '1';
    for (std::size_t at = 0; at < padded.size(); at += 8) {
      const auto byte = static_cast<BYTE>(std::stoul(padded.substr(at, 8), nullptr, 2));
      m_out.push_back(byte);
      // A 0xFF in the coded data is followed by a stuffed zero, or a decoder would take it and the
      // next byte for a marker.
      if (byte == 0xFF) m_out.push_back(0x00);
    }
    return *this;
  }
  // Appends without padding or stuffing, which is what markers and headers need: the 0xFF here
  // must stay a marker.
  CHandJpeg& Raw(std::initializer_list<BYTE> bytes) {
    m_out.insert(m_out.end(), bytes);
    return *this;
  }
  // Adds the end marker to a copy, so the object itself is unchanged and could be continued.
  Bytes End() {
    Bytes out = m_out;
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
  }

 private:
  Bytes m_out;
};

std::string Repeat(const std::string& bits, unsigned times) {
  std::string out;
  for (unsigned i = 0; i < times; ++i) out += bits;
  return out;
}

// Grey level of a loaded picture's pixel (the picture is grey: red alone).
BYTE GreyAt(const SPixels& pixels, UINT x) { return Red(pixels.At(x, 0)); }

TEST_F(D3DXImageTest, RestartIntervalsResetTheDcPredictionAndAMissingRestartIsInvalidData) {
  // Four blocks, a restart every two: the DC differences +1, 0 | 0, +1 give
  // DC 1, 1 | 0, 1 (the restart starts the prediction again from 0), that
  // is grey 136, 136, 128, 136.
  const std::string firstTwo = "011" "0" "00" "0";
  // Each block is a DC code followed by "0" for no AC coefficients. "011" is category 1 with the
  // bit 1, a difference of +1; after dequantising, 1 * 64 / 8 adds 8 to the middle grey 128.
  const std::string lastTwo = "00" "0" "011" "0";
  // Holds the headers and the scan header. Each file below starts from a copy, so the bits of one
  // case never reach the next.
  CHandJpeg head(false, 4, 2);
  head.Scan(0, 63);
  const Bytes whole = CHandJpeg(head).Bits(firstTwo).Raw({0xFF, 0xD0}).Bits(lastTwo).End();
  IDirect3DTexture9* texture = nullptr;
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(Load(whole, &texture, &info), D3D_OK);
  EXPECT_EQ(info.Width, 32u);
  EXPECT_EQ(info.Height, 8u);
  const SPixels pixels = Level(texture, 0);
  texture->Release();
  for (UINT x = 0; x < 32; ++x) {
    SCOPED_TRACE(x);
    // Block 2 is the first after the restart. Were the prediction carried over from block 1, its
    // difference of 0 would give 136 and not 128.
    EXPECT_EQ(GreyAt(pixels, x), x / 8 == 2 ? 128 : 136);
    EXPECT_EQ(pixels.At(x, 7), pixels.At(x, 0));
  }

  struct SCase {
    const char* what;
    Bytes file;
  };
  // Each file departs from the good one in one place: the marker missing, data ending at it or one
  // block after it, or the marker coming after a number of blocks other than the interval says.
  const SCase bad[] = {
      {"the restart marker left out", CHandJpeg(head).Bits(firstTwo + lastTwo).End()},
      {"the scan ends at the restart", CHandJpeg(head).Bits(firstTwo).Raw({0xFF, 0xD0}).End()},
      {"the scan ends one block after the restart",
       CHandJpeg(head).Bits(firstTwo).Raw({0xFF, 0xD0}).Bits("000").End()},
      {"a restart after three blocks where the interval is two",
       CHandJpeg(head).Bits(firstTwo + "000").Raw({0xFF, 0xD0}).Bits("0110").End()},
      {"the restart interval is three", [&] {
         CHandJpeg three(false, 4, 3);
         return three.Scan(0, 63).Bits(firstTwo).Raw({0xFF, 0xD0}).Bits(lastTwo).End();
       }()},
  };
  for (const SCase& test : bad) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(test.file.data(), static_cast<UINT>(test.file.size()), &info),
              D3DXERR_INVALIDDATA);
    texture = nullptr;
    EXPECT_EQ(Load(test.file, &texture, nullptr), D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
  }
}

TEST_F(D3DXImageTest, ProgressiveJpegLaterScansAreDecodedAndATruncatedOneIsInvalidData) {
  // Sixteen blocks. The DC scan: +1 then 15 differences of 0 (DC 1
  // everywhere, grey 136). The first AC scan (coefficients 1 to 5): blocks
  // 0 to 7 have coefficient 1 = +1 (brighter left than right), blocks 8 to
  // 15 are a run of 8 empty blocks. The second (6 to 63): a run of 16.
  const std::string dc = "011" + Repeat("00", 15);
  const std::string ac = Repeat("10" "1" "0", 8) + "110" "000";
  // "1110" followed by four zero bits is 16 + 0 blocks, so one code covers the whole second AC
  // scan.
  const std::string rest = "1110" "0000";
  const auto file = [&](const std::string& acBits, bool restScan) {
    CHandJpeg jpeg(true, 16, 0);
    // The DC scan comes first, as progressive JPEG requires before any AC scan of the component;
    // the AC bits are the part the cases vary.
    jpeg.Scan(0, 0).Bits(dc).Scan(1, 5).Bits(acBits);
    if (restScan) jpeg.Scan(6, 63).Bits(rest);
    return jpeg.End();
  };
  const Bytes whole = file(ac, true);
  IDirect3DTexture9* texture = nullptr;
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(Load(whole, &texture, &info), D3D_OK);
  EXPECT_EQ(info.Width, 128u);
  const SPixels pixels = Level(texture, 0);
  texture->Release();
  for (UINT block = 0; block < 16; ++block) {
    SCOPED_TRACE(block);
    // The first and the last column of the block. Coefficient 1 is half a cosine wave across the
    // block, so it pushes these two by the same amount in opposite directions.
    const int left = GreyAt(pixels, block * 8), right = GreyAt(pixels, block * 8 + 7);
    if (block < 8) {
      // 64 / 4 / sqrt(2) x cos(pi / 16) = 11.1 either side of 136.
      EXPECT_NEAR(left, 147, 1);
      EXPECT_NEAR(right, 125, 1);
    } else {
      EXPECT_EQ(left, 136);
      EXPECT_EQ(right, 136);
    }
  }

  struct SCase {
    const char* what;
    Bytes file;
  };
  // Sixteen blocks must be accounted for. "1010" describes one block, so four of them leave twelve
  // out, eight leave eight out, and seven with a run of eight reach fifteen.
  const SCase bad[] = {
      // Half of the first AC scan's blocks, then the next scan.
      {"an AC scan cut in half", file(Repeat("1010", 4), true)},
      {"an AC scan cut in half at the end of the file", file(Repeat("1010", 4), false)},
      {"an AC scan without its run of empty blocks", file(Repeat("1010", 8), true)},
      {"an AC scan whose run leaves the last block out", file(Repeat("1010", 7) + "110" "000", true)},
  };
  for (const SCase& test : bad) {
    SCOPED_TRACE(test.what);
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(test.file.data(), static_cast<UINT>(test.file.size()), &info),
              D3DXERR_INVALIDDATA);
    texture = nullptr;
    EXPECT_EQ(Load(test.file, &texture, nullptr), D3DXERR_INVALIDDATA);
    EXPECT_EQ(texture, nullptr);
  }
}

TEST_F(D3DXImageTest, HeadersThatClaimMoreThanTheirBytesCanHoldAreRefusedBeforeDecoding) {
  D3DXIMAGE_INFO info{};
  // A small JPEG whose frame claims 16384 x 16384: its scan holds 64 blocks,
  // the claim needs four million.
  Bytes jpeg = fx::Jpeg(64, 64, Bytes(64 * 64 * 3, 90));
  for (std::size_t at = 2; at + 8 < jpeg.size(); ++at) {
    // 0xC0 marks a baseline frame. After the marker come two bytes of length and one of sample
    // precision, so the height is at offsets 5 and 6 and the width at 7 and 8.
    if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) {
      // High byte 0x40 and low byte 0x00 make 0x4000, that is 16384, for both sides; the rest of
      // the file is left as it was.
      jpeg[at + 5] = jpeg[at + 7] = 0x40;
      jpeg[at + 6] = jpeg[at + 8] = 0x00;
      break;
    }
  }
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(jpeg.data(), static_cast<UINT>(jpeg.size()), &info),
            D3DXERR_INVALIDDATA);
  // PNG: the rows of 2 x (width + 1) bytes against at most about 1032 times
  // the compressed bytes (16 + what the file holds).
  const Bytes atBound = PngHeaderOnly(8770, 2, 0);
  // Two rows of 8770 + 1 bytes are 17542 and are accepted; one more pixel of width makes 17544,
  // which is refused. The pair pins the limit to within two bytes.
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(atBound.data(), static_cast<UINT>(atBound.size()), &info), D3D_OK);
  EXPECT_EQ(info.Width, 8770u);
  const Bytes pastBound = PngHeaderOnly(8771, 2, 0);
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(pastBound.data(), static_cast<UINT>(pastBound.size()), &info),
            D3DXERR_INVALIDDATA);
  // About 268 million bytes of rows over 200 compressed ones, far past what that ratio allows.
  const Bytes claims = PngHeaderOnly(16384, 16384, 200);
  EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(claims.data(), static_cast<UINT>(claims.size()), &info),
            D3DXERR_INVALIDDATA);
}

TEST_F(D3DXImageTest, PicturesLargerThanTheDeviceTakesAreRefusedBeforeDecoding) {
  D3DCAPS9 caps{};
  ASSERT_EQ(m_device->GetDeviceCaps(&caps), D3D_OK);
  // The limit is taken from the device and not written down here, so the test follows whatever the
  // null backend reports.
  const UINT side = caps.MaxTextureWidth;
  const Bytes at = fx::Tga(3, 8, 0x20, side, 1, Bytes(side, 7));
  const Bytes past = fx::Tga(3, 8, 0x20, side + 1, 1, Bytes(side + 1, 7));
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(Load(at, &texture, nullptr), D3D_OK);
  texture->Release();
  // Forgets the calls made so far, among them those of the load that succeeded; otherwise the
  // check for no CreateTexture call below would count them.
  XxxD3DNullClearCalls();
  texture = nullptr;
  EXPECT_EQ(Load(past, &texture, nullptr), D3DXERR_INVALIDDATA);
  EXPECT_EQ(texture, nullptr);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::CreateTexture").empty());

  // Into a small surface as well: the header decides.
  IDirect3DSurface9* surface = Surface(64, 64, D3DFMT_A8R8G8B8);
  ASSERT_NE(surface, nullptr);
  // A picture exactly at the limit still loads into a 64 x 64 surface, scaled down, so the refusal
  // that follows is about the picture's own side and not about the target's size.
  EXPECT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, at.data(), static_cast<UINT>(at.size()),
                                            nullptr, D3DX_FILTER_LINEAR, 0, nullptr),
            D3D_OK);
  EXPECT_EQ(D3DXLoadSurfaceFromFileInMemory(surface, nullptr, nullptr, past.data(), static_cast<UINT>(past.size()),
                                            nullptr, D3DX_FILTER_LINEAR, 0, nullptr),
            D3DXERR_INVALIDDATA);
  surface->Release();
}

}  // namespace

namespace {

// Box mips made in memory are those the general box filter makes from the
// level above, byte for byte, for chains that halve exactly, that end in a
// side of 1, and for pictures whose levels do not halve.
TEST_F(D3DXImageTest, BoxMipsMadeInMemoryEqualTheGeneralBoxFilter) {
  struct SCase {
    UINT width, height;
    // D3DX_DEFAULT rounds a side up to a power of two, while D3DX_DEFAULT_NONPOW2 keeps it. That
    // is how 5 x 3 stays and gives the levels 5 x 3, 2 x 1 and 1 x 1.
    UINT side;  // D3DX_DEFAULT or D3DX_DEFAULT_NONPOW2
  } cases[] = {{16, 4, D3DX_DEFAULT}, {4, 16, D3DX_DEFAULT}, {5, 3, D3DX_DEFAULT_NONPOW2}, {1, 8, D3DX_DEFAULT}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    Bytes bgra(static_cast<size_t>(c.width) * c.height * 4);
    unsigned x = 77;
    for (BYTE& b : bgra) {
      // A simple generator with a fixed start, so each run sees the same pixels. The top byte is
      // taken because the low bits of such a sequence repeat after few steps.
      x = x * 1103515245u + 12345u;
      b = static_cast<BYTE>(x >> 24);
    }
    const Bytes file = fx::Tga(2, 32, 0x28, c.width, c.height, bgra);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, file.data(), static_cast<UINT>(file.size()), c.side,
                                                  c.side, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                  D3DX_FILTER_BOX, 0, nullptr, nullptr, &texture),
              D3D_OK);
    // Makes sure that at least two levels were generated, one of them made from a level that was
    // itself filtered.
    ASSERT_GT(texture->GetLevelCount(), 2u);
    for (UINT level = 1; level < texture->GetLevelCount(); ++level) {
      SCOPED_TRACE(level);
      IDirect3DSurface9* above = nullptr;
      IDirect3DSurface9* here = nullptr;
      ASSERT_EQ(texture->GetSurfaceLevel(level - 1, &above), D3D_OK);
      ASSERT_EQ(texture->GetSurfaceLevel(level, &here), D3D_OK);
      D3DSURFACE_DESC desc{};
      here->GetDesc(&desc);
      IDirect3DSurface9* general = Surface(desc.Width, desc.Height, D3DFMT_A8R8G8B8);
      // The reference is scaled from the texture's own level above and not from level 0, since
      // rounding at each step would make the two differ.
      ASSERT_EQ(D3DXLoadSurfaceFromSurface(general, nullptr, nullptr, above, nullptr, nullptr, D3DX_FILTER_BOX, 0),
                D3D_OK);
      EXPECT_EQ(Read(here).argb, Read(general).argb);
      general->Release();
      here->Release();
      above->Release();
    }
    texture->Release();
  }
}

}  // namespace

namespace {

// The box filter where each side is kept or exactly halved gives the mean
// of the pixels each target pixel covers, rounded to the nearest (halves
// up), as it does for sides that do not halve.
TEST(D3DXBoxScaleTest, KeptAndHalvedSidesGiveTheRoundedMean) {
  // The cases cover both sides halved, one side kept at 1, one side kept at 3 while the other
  // halves, and 5 x 3 to 2 x 1, where neither halves.
  struct SCase {
    UINT width, height, toWidth, toHeight;
  } cases[] = {{4, 4, 2, 2}, {6, 1, 3, 1}, {1, 6, 1, 3}, {3, 4, 3, 2}, {4, 3, 2, 3}, {5, 3, 2, 1}, {2, 2, 1, 1}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " to " << c.toWidth << " x " << c.toHeight);
    SXxxRgbaImage source;
    source.width = c.width;
    source.height = c.height;
    unsigned x = 31;
    for (UINT i = 0; i < c.width * c.height * 4; ++i) {
      x = x * 1103515245u + 12345u;
      source.pixels.push_back(static_cast<BYTE>(x >> 24));
    }
    const SXxxRgbaImage scaled = XxxD3DXScale(source, c.toWidth, c.toHeight, D3DX_FILTER_BOX);
    ASSERT_EQ(scaled.width, c.toWidth);
    ASSERT_EQ(scaled.height, c.toHeight);
    for (UINT ty = 0; ty < c.toHeight; ++ty) {
      for (UINT tx = 0; tx < c.toWidth; ++tx) {
        // The source columns covered by a target column, the end exclusive. From 5 to 2, column 0
        // covers 0 and 1 and column 1 covers 2 to 4; a kept side covers exactly one. The max keeps
        // the range from being empty.
        const UINT x0 = tx * c.width / c.toWidth, x1 = std::max(x0 + 1, (tx + 1) * c.width / c.toWidth);
        const UINT y0 = ty * c.height / c.toHeight, y1 = std::max(y0 + 1, (ty + 1) * c.height / c.toHeight);
        const UINT count = (x1 - x0) * (y1 - y0);
        for (UINT channel = 0; channel < 4; ++channel) {
          UINT sum = 0;
          for (UINT sy = y0; sy < y1; ++sy) {
            for (UINT sx = x0; sx < x1; ++sx) sum += source.At(sx, sy)[channel];
          }
          // Adding half the count before the whole division rounds to the nearest. Nine pixels
          // with the sum 40 give (40 + 4) / 9 = 4, and four with the sum 2 give 1.
          EXPECT_EQ(scaled.At(tx, ty)[channel], (sum + count / 2) / count) << tx << ", " << ty << " channel " << channel;
        }
      }
    }
  }
  // A large picture halved both ways (done in bands of rows): the rounded
  // mean on rows across the bands' edges and spread over the picture.
  {
    SXxxRgbaImage large;
    large.width = large.height = 4096;
    // 64 MiB of pixels, four bytes each.
    large.pixels.resize(static_cast<size_t>(4096) * 4096 * 4);
    unsigned x = 5;
    for (BYTE& b : large.pixels) {
      x = x * 1103515245u + 12345u;
      b = static_cast<BYTE>(x >> 24);
    }
    const SXxxRgbaImage half = XxxD3DXScale(large, 2048, 2048, D3DX_FILTER_BOX);
    ASSERT_EQ(half.pixels.size(), static_cast<size_t>(2048) * 2048 * 4);
    // Pairs of rows on either side of multiples of 512, with the first and the last row; the loop
    // below adds every 97th row, which spreads the checks without reading the whole picture.
    std::vector<UINT> rows = {0, 511, 512, 1023, 1024, 1535, 1536, 2047};
    for (UINT y = 7; y < 2048; y += 97) rows.push_back(y);
    for (const UINT y : rows) {
      for (UINT tx = 0; tx < 2048; ++tx) {
        for (UINT channel = 0; channel < 4; ++channel) {
          const UINT sum = large.At(tx * 2, y * 2)[channel] + large.At(tx * 2 + 1, y * 2)[channel] +
                           large.At(tx * 2, y * 2 + 1)[channel] + large.At(tx * 2 + 1, y * 2 + 1)[channel];
          // ASSERT here and not EXPECT: a wrong scaler could fail at hundreds of thousands of
          // values, and the first one is enough.
          ASSERT_EQ(half.At(tx, y)[channel], (sum + 2) / 4) << tx << ", " << y << " channel " << channel;
        }
      }
    }
  }
  // Halves round up: 0, 1, 1, 0 give 1; 0, 0, 0, 1 give 0.
  SXxxRgbaImage pair{2, 2, {0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0}};
  const SXxxRgbaImage mean = XxxD3DXScale(pair, 1, 1, D3DX_FILTER_BOX);
  // Channel 0 has the sum 2, so (2 + 2) / 4 = 1; channel 1 has the sum 1, so (1 + 2) / 4 = 0.
  EXPECT_EQ(mean.At(0, 0)[0], 1);
  EXPECT_EQ(mean.At(0, 0)[1], 0);
}

// A zeroed block is zeros of the size asked for, whatever the vector held
// before, small or large (large ones come in large pages).
TEST(D3DXZeroedBlockTest, HoldsZerosOfTheSizeAskedFor) {
  constexpr size_t kMiB = 1u << 20;
  // An empty block, a single byte, one byte under 8 MiB, 8 MiB exactly, and a large size that is
  // no multiple of a page.
  for (const size_t bytes : {size_t{0}, size_t{1}, 8 * kMiB - 1, 8 * kMiB, 128 * kMiB + 3}) {
    SCOPED_TRACE(bytes);
    // The vector starts with 4096 bytes of 0x7F, so old content that survives is seen both when
    // the block shrinks, as for one byte, and when it grows.
    std::vector<BYTE> block(4096, 0x7F);
    XxxD3DXZeroedBlock(&block, bytes);
    ASSERT_EQ(block.size(), bytes);
    // A step just under 4096 touches each full 4 KiB stretch at least once, at a shifting place,
    // without testing every byte. The last byte is checked separately because the steps may miss
    // it.
    for (size_t at = 0; at < bytes; at += 4093) ASSERT_EQ(block[at], 0) << at;
    if (bytes > 0) EXPECT_EQ(block[bytes - 1], 0);
  }
}

}  // namespace
