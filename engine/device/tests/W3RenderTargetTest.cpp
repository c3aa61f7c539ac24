// Render-target textures: the switch to the texture and back, the format
// check, and the texture made again after a device reset.
#include <gtest/gtest.h>

#include <vector>

#include "engine/device/W3RenderTarget.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "platform/d3d9/D3D9Formats.h"

namespace {

// Each test here makes one CW3RenderTarget on the fixture's device and watches its effect from
// outside: object ids from the null Direct3D layer, the viewport and the log of calls. Surface ids
// are read before, during and after a switch, so a restore is judged by identity. The viewport is
// checked twice, in Direct3D and in the device wrapper's own record, since the two must agree.
// SetUp opens the device before the test body, and TearDown deletes the target before the base
// fixture closes.
class W3RenderTargetTest : public W3DeviceFixture {
 protected:
  void SetUp() override {
    W3DeviceFixture::SetUp();
    OpenAndCreate();
  }
  // Deleting the target takes it off the device's resource list, so this comes before the base
  // TearDown. A test stopped early by an ASSERT still has its target freed here.
  void TearDown() override {
    delete m_pTarget;
    m_pTarget = nullptr;
    W3DeviceFixture::TearDown();
  }

  // GetRenderTarget adds a reference, which is given back once the id is read. A plain number is
  // returned, so callers can compare it later without holding the surface.
  DWORD CurrentTargetId() {
    IDirect3DSurface9* surface = nullptr;
    m_pDevice->GetD3DDevice()->GetRenderTarget(0, &surface);
    const DWORD id = XxxD3DNullObjectId(surface);
    if (surface != nullptr) surface->Release();
    return id;
  }
  // With no depth surface bound, Direct3D hands back null; the tests expect that to read as id 0.
  DWORD CurrentDepthId() {
    IDirect3DSurface9* surface = nullptr;
    m_pDevice->GetD3DDevice()->GetDepthStencilSurface(&surface);
    const DWORD id = XxxD3DNullObjectId(surface);
    if (surface != nullptr) surface->Release();
    return id;
  }
  D3DVIEWPORT9 CurrentViewport() {
    D3DVIEWPORT9 viewport{};
    m_pDevice->GetD3DDevice()->GetViewport(&viewport);
    return viewport;
  }
  // Compares addresses only and never reads through the argument.
  bool IsRegistered(CW3DeviceResource* resource) const {
    for (CW3DeviceResource* r = m_pDevice->GetFirstResource(); r != nullptr; r = r->GetNextResource()) {
      if (r == resource) return true;
    }
    return false;
  }
  static void ExpectViewport(const D3DVIEWPORT9& v, DWORD x, DWORD y, DWORD width, DWORD height, float minZ,
                             float maxZ) {
    EXPECT_EQ(v.X, x);
    EXPECT_EQ(v.Y, y);
    EXPECT_EQ(v.Width, width);
    EXPECT_EQ(v.Height, height);
    EXPECT_EQ(v.MinZ, minZ);
    EXPECT_EQ(v.MaxZ, maxZ);
  }

  CW3RenderTarget* m_pTarget = nullptr;
};

TEST_F(W3RenderTargetTest, BeginFullDrawsIntoTheTextureAndEndRestoresTheScreenExactly) {
  m_pTarget = new CW3RenderTarget;
  ASSERT_EQ(m_pTarget->Init(m_pDevice, 256, 256, D3DFMT_A8R8G8B8), XXX_OK);
  EXPECT_TRUE(IsRegistered(m_pTarget));
  const RECT screen{10, 20, 300, 200};
  // The rectangle holds edges, not a size: 300 - 10 = 290 wide and 200 - 20 = 180 high. The
  // unusual depth range shows that it is restored too, not set to 0 and 1.
  ASSERT_EQ(m_pDevice->SetViewport(&screen, 0.25f, 0.75f), static_cast<DWORD>(D3D_OK));
  const DWORD backBuffer = CurrentTargetId();
  const DWORD depth = CurrentDepthId();
  ASSERT_NE(backBuffer, 0u);
  ASSERT_NE(depth, 0u);

  // Zero for width and height means the texture's full size, here 256 by 256.
  m_pTarget->BeginFull(0, 0, true);
  EXPECT_EQ(CurrentTargetId(), XxxD3DNullObjectId(m_pTarget->GetSurface()));
  EXPECT_EQ(CurrentDepthId(), 0u);
  ExpectViewport(CurrentViewport(), 0, 0, 256, 256, 0.0f, 1.0f);
  ExpectViewport(m_pDevice->GetD3DViewport(), 0, 0, 256, 256, 0.0f, 1.0f);

  m_pTarget->End();
  EXPECT_EQ(CurrentTargetId(), backBuffer);
  EXPECT_EQ(CurrentDepthId(), depth);
  ExpectViewport(CurrentViewport(), 10, 20, 290, 180, 0.25f, 0.75f);
  ExpectViewport(m_pDevice->GetD3DViewport(), 10, 20, 290, 180, 0.25f, 0.75f);
  EXPECT_FALSE(m_pTarget->IsRemembered());
  // A second End has nothing to put back.
  XxxD3DNullClearCalls();
  m_pTarget->End();
  EXPECT_TRUE(XxxD3DNullCalls().empty());
}

TEST_F(W3RenderTargetTest, WithoutRememberEndLeavesTheTextureCurrent) {
  m_pTarget = new CW3RenderTarget;
  ASSERT_EQ(m_pTarget->Init(m_pDevice, 256, 128, D3DFMT_X8R8G8B8), XXX_OK);
  // The zero width becomes 256, while 64 is taken as given, half of the texture's height.
  m_pTarget->BeginFull(0, 64, false);
  ExpectViewport(CurrentViewport(), 0, 0, 256, 64, 0.0f, 1.0f);
  m_pTarget->End();
  EXPECT_EQ(CurrentTargetId(), XxxD3DNullObjectId(m_pTarget->GetSurface()));
  ExpectViewport(CurrentViewport(), 0, 0, 256, 64, 0.0f, 1.0f);

  // A later Begin without remember drops what an earlier one remembered.
  const RECT part{16, 8, 80, 40};
  m_pTarget->Begin(&part, true);
  EXPECT_TRUE(m_pTarget->IsRemembered());
  m_pTarget->Begin(&part, false);
  EXPECT_FALSE(m_pTarget->IsRemembered());
  // The edges 16, 8, 80, 40 give 64 by 32 at (16, 8).
  ExpectViewport(CurrentViewport(), 16, 8, 64, 32, 0.0f, 1.0f);
}

TEST_F(W3RenderTargetTest, AFormatTheAdapterRefusesGivesInvalidArgument) {
  SXxxD3DNullConfig config = XxxD3DNullGetConfig();
  // With only X8R8G8B8 allowed, the A8R8G8B8 request must stop at the format check, before a
  // texture is created.
  config.renderTargetFormats = {D3DFMT_X8R8G8B8};
  XxxD3DNullConfigure(config);
  XxxD3DNullClearCalls();
  m_pTarget = new CW3RenderTarget;
  EXPECT_EQ(m_pTarget->Init(m_pDevice, 64, 64, D3DFMT_A8R8G8B8), W3_E_INVALIDARG);
  EXPECT_EQ(m_pTarget->GetTexture(), nullptr);
  EXPECT_FALSE(IsRegistered(m_pTarget));
  const std::vector<SXxxD3DCall> checks = XxxD3DNullCallsOf("IDirect3D9::CheckDeviceFormat");
  ASSERT_EQ(checks.size(), 1u);
  const std::vector<DWORD> expected = {0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE,
                                       D3DFMT_A8R8G8B8};
  EXPECT_EQ(checks[0].args, expected);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::CreateTexture").empty());

  // Begin and End without a texture change nothing.
  const DWORD backBuffer = CurrentTargetId();
  m_pTarget->BeginFull(0, 0, true);
  m_pTarget->End();
  EXPECT_EQ(CurrentTargetId(), backBuffer);

  // A texture that cannot be made fails the same way.
  XxxD3DNullFailCall("IDirect3DDevice9::CreateTexture", 1, D3DERR_OUTOFVIDEOMEMORY);
  // This format passes the check, so the failure comes from CreateTexture itself.
  EXPECT_EQ(m_pTarget->Init(m_pDevice, 64, 64, D3DFMT_X8R8G8B8), W3_E_INVALIDARG);
  EXPECT_EQ(m_pTarget->GetTexture(), nullptr);
}

TEST_F(W3RenderTargetTest, AResetMakesANewTextureOfTheSameSizeAndFormat) {
  m_pTarget = new CW3RenderTarget;
  ASSERT_EQ(m_pTarget->Init(m_pDevice, 128, 64, D3DFMT_R5G6B5), XXX_OK);
  // Kept as an id, because a new texture could land at the old one's address.
  const DWORD before = XxxD3DNullObjectId(m_pTarget->GetTexture());
  // Remembered surfaces are given up too, or the reset would be refused.
  m_pTarget->BeginFull(0, 0, true);
  ASSERT_EQ(m_pDevice->ResizeWindowed(0, 320, 240), XXX_OK);
  ASSERT_NE(m_pTarget->GetTexture(), nullptr);
  EXPECT_NE(XxxD3DNullObjectId(m_pTarget->GetTexture()), before);
  EXPECT_FALSE(m_pTarget->IsRemembered());
  D3DSURFACE_DESC desc{};
  ASSERT_EQ(m_pTarget->GetTexture()->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 128u);
  EXPECT_EQ(desc.Height, 64u);
  EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
  EXPECT_EQ(desc.Usage, D3DUSAGE_RENDERTARGET);
  // Resources in the default pool do not survive a device reset, which is why the texture has to
  // be made again.
  EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
  EXPECT_EQ(m_pTarget->GetTexture()->GetLevelCount(), 1u);

  // Deleted here so that its leaving the list can be checked; the pointer is then cleared to keep
  // TearDown from deleting it twice.
  delete m_pTarget;
  EXPECT_FALSE(IsRegistered(m_pTarget));
  m_pTarget = nullptr;
}

}  // namespace
