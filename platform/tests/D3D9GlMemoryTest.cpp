// What the OpenGL device keeps in memory: default-pool textures, render
// targets and buffers live in GL alone (a lock hands out a block made for
// it, or the mapped range), managed textures keep the pixels their pool
// promises through resets and locks, and a block of pixels handed to a
// level is taken without a copy.
#include <cstring>
#include <vector>

#include "platform/d3d9/D3DXImage.h"
#include "platform/tests/D3D9GlFixture.h"
#include "platform/tests/ImageFileFixtures.h"

namespace {

using vorna_gl_test::D3D9GlTest;

class D3D9GlMemoryTest : public D3D9GlTest {
 protected:
  size_t MemoryBytes() const { return XxxD3DDeviceMemoryBytes(m_device); }

  // Writes a pattern (seeded) into a 32-bit level of side x side.
  static void FillLevel(IDirect3DTexture9* texture, UINT level, UINT side, BYTE seed) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(level, &locked, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < side; ++y) {
      auto* row = static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
      for (UINT i = 0; i < side * 4; ++i) row[i] = static_cast<BYTE>(y * 31 + i * 7 + seed);
    }
    ASSERT_EQ(texture->UnlockRect(level), D3D_OK);
  }

  // Whether a level holds the pattern of FillLevel, read through a lock.
  static ::testing::AssertionResult HoldsPattern(IDirect3DTexture9* texture, UINT level, UINT side, BYTE seed) {
    D3DLOCKED_RECT locked{};
    if (texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY) != D3D_OK) {
      return ::testing::AssertionFailure() << "the lock failed";
    }
    for (UINT y = 0; y < side; ++y) {
      const auto* row = static_cast<const BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch;
      for (UINT i = 0; i < side * 4; ++i) {
        if (row[i] != static_cast<BYTE>(y * 31 + i * 7 + seed)) {
          texture->UnlockRect(level);
          return ::testing::AssertionFailure() << "byte " << i << " of row " << y << " differs";
        }
      }
    }
    texture->UnlockRect(level);
    return ::testing::AssertionSuccess();
  }

  // A 2-D quad over the whole back buffer showing stage 0's texture.
  void DrawTextureOverTheFrame(IDirect3DTexture9* texture) {
    ASSERT_EQ(m_device->SetTexture(0, texture), D3D_OK);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    m_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    DrawRhwTextured(0.0f, 0.0f, 64.0f, 32.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    m_device->SetTexture(0, nullptr);
  }
};

// Textures, render targets and buffers of the default pool add nothing to
// what the device holds in memory, before and after locks, draws and
// read-backs; a managed texture adds its pixels.
TEST_F(D3D9GlMemoryTest, DefaultPoolResourcesKeepNoMemoryCopy) {
  const size_t before = MemoryBytes();
  IDirect3DTexture9* target = nullptr;
  IDirect3DTexture9* dynamic = nullptr;
  IDirect3DSurface9* surface = nullptr;
  IDirect3DVertexBuffer9* vertices = nullptr;
  IDirect3DIndexBuffer9* indices = nullptr;
  ASSERT_EQ(m_device->CreateTexture(256, 256, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
            D3D_OK);
  ASSERT_EQ(m_device->CreateTexture(256, 256, 0, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dynamic, nullptr),
            D3D_OK);
  ASSERT_EQ(m_device->CreateRenderTarget(128, 128, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &surface, nullptr),
            D3D_OK);
  ASSERT_EQ(m_device->CreateVertexBuffer(65536, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_DEFAULT, &vertices, nullptr),
            D3D_OK);
  ASSERT_EQ(m_device->CreateIndexBuffer(65536, D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices, nullptr),
            D3D_OK);
  EXPECT_EQ(MemoryBytes(), before);

  FillLevel(dynamic, 0, 256, 3);
  FillLevel(dynamic, 1, 128, 5);
  void* data = nullptr;
  ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
  std::memset(data, 0x5A, 65536);
  ASSERT_EQ(vertices->Unlock(), D3D_OK);
  ASSERT_EQ(indices->Lock(1024, 1024, &data, D3DLOCK_DISCARD), D3D_OK);
  std::memset(data, 0x11, 1024);
  ASSERT_EQ(indices->Unlock(), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, 0), D3D_OK);
  ASSERT_EQ(surface->UnlockRect(), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), D3D_OK);
  EXPECT_EQ(LockedBackBuffer(64, 32).at(0), 0x336699u);
  DrawTextureOverTheFrame(dynamic);
  EXPECT_EQ(MemoryBytes(), before);

  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(m_device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  FillLevel(managed, 0, 64, 1);
  EXPECT_EQ(MemoryBytes(), before + 64 * 64 * 4);

  managed->Release();
  indices->Release();
  vertices->Release();
  surface->Release();
  dynamic->Release();
  target->Release();
  EXPECT_EQ(MemoryBytes(), before);
}

// A lock of a default-pool texture or buffer reads back what GL holds, so
// that a read-only lock or a lock of part of it sees the bytes written
// before.
TEST_F(D3D9GlMemoryTest, DefaultPoolLocksReadWhatGlHolds) {
  IDirect3DTexture9* dynamic = nullptr;
  ASSERT_EQ(m_device->CreateTexture(32, 32, 2, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &dynamic, nullptr),
            D3D_OK);
  FillLevel(dynamic, 0, 32, 9);
  FillLevel(dynamic, 1, 16, 4);
  EXPECT_TRUE(HoldsPattern(dynamic, 0, 32, 9));
  EXPECT_TRUE(HoldsPattern(dynamic, 1, 16, 4));
  dynamic->Release();

  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(m_device->CreateVertexBuffer(4096, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &buffer, nullptr), D3D_OK);
  void* data = nullptr;
  ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
  for (UINT i = 0; i < 4096; ++i) static_cast<BYTE*>(data)[i] = static_cast<BYTE>(i * 13);
  ASSERT_EQ(buffer->Unlock(), D3D_OK);
  // Part of it rewritten: the rest stays.
  ASSERT_EQ(buffer->Lock(1000, 100, &data, D3DLOCK_NOOVERWRITE), D3D_OK);
  std::memset(data, 0xEE, 100);
  ASSERT_EQ(buffer->Unlock(), D3D_OK);
  ASSERT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
  const auto* bytes = static_cast<const BYTE*>(data);
  for (UINT i = 0; i < 4096; ++i) {
    const BYTE expected = i >= 1000 && i < 1100 ? 0xEE : static_cast<BYTE>(i * 13);
    ASSERT_EQ(bytes[i], expected) << "byte " << i;
  }
  ASSERT_EQ(buffer->Unlock(), D3D_OK);
  buffer->Release();
}

// A managed texture keeps its pixels through a reset of the device: a lock
// afterwards reads them and a draw shows them.
TEST_F(D3D9GlMemoryTest, ManagedTextureSurvivesResetAndLock) {
  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(m_device->CreateTexture(16, 16, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(managed->LockRect(0, &locked, nullptr, 0), D3D_OK);
  for (UINT y = 0; y < 16; ++y) {
    auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch);
    for (UINT x = 0; x < 16; ++x) row[x] = 0xFF20A040u;
  }
  ASSERT_EQ(managed->UnlockRect(0), D3D_OK);
  DrawTextureOverTheFrame(managed);  // GL has the texture before the reset
  D3DPRESENT_PARAMETERS p = Windowed(64, 32);
  ASSERT_EQ(m_device->Reset(&p), D3D_OK);
  ASSERT_EQ(managed->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  DWORD first = 0;
  std::memcpy(&first, locked.pBits, 4);
  EXPECT_EQ(first, 0xFF20A040u);
  ASSERT_EQ(managed->UnlockRect(0), D3D_OK);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
  DrawTextureOverTheFrame(managed);
  EXPECT_EQ(PixelAt(10, 10), 0x20A040u);
  managed->Release();
}

// A block handed to a managed level becomes its pixels without a copy:
// the device holds exactly that block, and draws show it. A block of the
// wrong size is refused and the level keeps what it held.
TEST_F(D3D9GlMemoryTest, HandedBlockBecomesTheLevel) {
  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(managed->GetSurfaceLevel(0, &level), D3D_OK);
  const size_t before = MemoryBytes();
  std::vector<BYTE> block(8 * 8 * 4);
  for (size_t i = 0; i < block.size(); i += 4) {
    const DWORD pixel = 0xFF8040C0u;
    std::memcpy(&block[i], &pixel, 4);
  }
  const BYTE* handed = block.data();
  ASSERT_TRUE(XxxD3DSurfaceTakeImage(level, &block));
  EXPECT_TRUE(block.empty());  // the level held nothing before
  EXPECT_EQ(MemoryBytes(), before + 8 * 8 * 4);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(level->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(locked.pBits, handed);
  ASSERT_EQ(level->UnlockRect(), D3D_OK);
  DrawTextureOverTheFrame(managed);
  EXPECT_EQ(PixelAt(5, 5), 0x8040C0u);

  std::vector<BYTE> wrong(8 * 8 * 4 - 1, 0);
  EXPECT_FALSE(XxxD3DSurfaceTakeImage(level, &wrong));
  EXPECT_EQ(wrong.size(), 8u * 8u * 4u - 1u);
  ASSERT_EQ(level->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  DWORD first = 0;
  std::memcpy(&first, locked.pBits, 4);
  EXPECT_EQ(first, 0xFF8040C0u);
  // A locked level takes nothing either.
  std::vector<BYTE> another(8 * 8 * 4, 0);
  EXPECT_FALSE(XxxD3DSurfaceTakeImage(level, &another));
  ASSERT_EQ(level->UnlockRect(), D3D_OK);
  level->Release();
  managed->Release();
}

// A picture with box-filtered mips loads into an OpenGL texture level for
// level as it does on the recording backend (which locks and copies).
TEST_F(D3D9GlMemoryTest, PictureLoadsAsOnTheRecordingBackend) {
  image_fixtures::Bytes pixels(16 * 16 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<BYTE>(i * 37 + 5);
  const image_fixtures::Bytes tga = image_fixtures::Tga(2, 32, 0x28, 16, 16, pixels);

  // The recording backend's texture, through its own Direct3D.
  XxxSetD3DBackend(EXxxD3DBackend::Null);
  IDirect3D9* null = Direct3DCreate9(D3D_SDK_VERSION);
  XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
  ASSERT_NE(null, nullptr);
  D3DPRESENT_PARAMETERS p = Windowed(64, 32);
  IDirect3DDevice9* recording = nullptr;
  ASSERT_EQ(null->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &recording),
            D3D_OK);
  IDirect3DTexture9* expected = nullptr;
  IDirect3DTexture9* actual = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(recording, tga.data(), static_cast<UINT>(tga.size()), D3DX_DEFAULT,
                                                D3DX_DEFAULT, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                D3DX_FILTER_BOX, 0, nullptr, nullptr, &expected),
            D3D_OK);
  const size_t before = MemoryBytes();
  ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(m_device, tga.data(), static_cast<UINT>(tga.size()), D3DX_DEFAULT,
                                                D3DX_DEFAULT, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                D3DX_FILTER_BOX, 0, nullptr, nullptr, &actual),
            D3D_OK);
  // Each level's pixels once: 16 x 16 down to 1 x 1.
  EXPECT_EQ(MemoryBytes() - before, (256u + 64u + 16u + 4u + 1u) * 4u);
  ASSERT_EQ(actual->GetLevelCount(), expected->GetLevelCount());
  for (UINT level = 0; level < expected->GetLevelCount(); ++level) {
    D3DLOCKED_RECT a{};
    D3DLOCKED_RECT e{};
    ASSERT_EQ(actual->LockRect(level, &a, nullptr, D3DLOCK_READONLY), D3D_OK);
    ASSERT_EQ(expected->LockRect(level, &e, nullptr, D3DLOCK_READONLY), D3D_OK);
    const UINT side = 16u >> level;
    for (UINT y = 0; y < side; ++y) {
      EXPECT_EQ(std::memcmp(static_cast<const BYTE*>(a.pBits) + static_cast<size_t>(y) * a.Pitch,
                            static_cast<const BYTE*>(e.pBits) + static_cast<size_t>(y) * e.Pitch, side * 4),
                0)
          << "level " << level << ", row " << y;
    }
    actual->UnlockRect(level);
    expected->UnlockRect(level);
  }
  actual->Release();
  expected->Release();
  recording->Release();
  null->Release();
}

}  // namespace
