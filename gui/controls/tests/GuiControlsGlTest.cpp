// The controls drawn by the OpenGL backend on the display of the test run:
// the pixels of a progress bar read back from the frame. Skipped without
// the backend or a display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/W3Device.h"
#include "engine/device/W3OverlayPainter.h"
#include "engine/texture/W3Texture.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiTextureCache.h"
#include "gui/controls/GuiProgressBar.h"
#include "gui/tests/GuiSystemFixture.h"
#include "platform/tests/D3D9GlFixture.h"

namespace {

using gui_test::GuiSystemFixture;

// The back buffer (RGB) at the end of the frame, before it is presented.
class CControlsReadBack : public CW3OverlayPainter {
 public:
  void Paint() override {
    pixels.clear();
    IDirect3DDevice9* device = GetDevice()->GetD3DDevice();
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* copy = nullptr;
    if (device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back) != D3D_OK) return;
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    width = desc.Width;
    height = desc.Height;
    if (device->CreateOffscreenPlainSurface(width, height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr) ==
            D3D_OK &&
        device->GetRenderTargetData(back, copy) == D3D_OK) {
      D3DLOCKED_RECT locked{};
      if (copy->LockRect(&locked, nullptr, D3DLOCK_READONLY) == D3D_OK) {
        pixels = vorna_gl_test::GlLockedRows(locked, width, height);
        copy->UnlockRect();
      }
    }
    if (copy != nullptr) copy->Release();
    back->Release();
  }
  DWORD At(UINT x, UINT y) const { return pixels.at(static_cast<size_t>(y) * width + x); }

  std::vector<DWORD> pixels;
  UINT width = 0;
  UINT height = 0;
};

class GuiControlsGlTest : public GuiSystemFixture {
 protected:
  void SetUp() override {
    if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
    GuiSystemFixture::SetUp();
    XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
    XxxSetD3DWindowsHidden(true);
    m_bGl = true;
    const DWORD result = GuiInit(true, &m_Files, nullptr, nullptr, "Vorna", 5, nullptr);
    if (result != GUI_OK) GTEST_SKIP() << "no OpenGL 3.3 device on this display: 0x" << std::hex << result;
    ASSERT_EQ(GuiSetResolution(320, 240, false), GUI_OK);
    g_pGui->m_pDevice->SetOverlayPainter(&m_ReadBack);
  }
  void TearDown() override {
    if (!m_bGl) return;
    if (g_pGui != nullptr && g_pGui->m_pDevice != nullptr) g_pGui->m_pDevice->SetOverlayPainter(nullptr);
    if (CGuiDesktop* desktop = GuiGetActiveDesktop()) {
      while (desktop->GetChildCount() > 0) delete desktop->RemoveChild(desktop->GetChildAt(0));
    }
    if (m_pWhite != nullptr) m_pWhite->Release();
    GuiDone();
    GuiSystemFixture::TearDown();
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    XxxSetD3DWindowsHidden(false);
    XxxSetHeadlessScreenSize(1920, 1080);
  }

  bool m_bGl = false;
  CW3Texture* m_pWhite = nullptr;
  CControlsReadBack m_ReadBack;
};

TEST_F(GuiControlsGlTest, ABarAtAThirdFillsTheLeftThirdInTheBarColour) {
  // A white bar image, no frame, no texts.
  m_Files.Put("Gui\\White.tga", gui_test::MakeTga(8, 8, [](int, int) { return 0xFFFFFFFFu; }));
  ASSERT_GE(static_cast<INT>(GuiLoadTexture(&m_pWhite, "Gui\\White.tga", 0, 6)), 0);
  auto* bar = new CGuiProgressBar("Progress", SRect{20, 100, 320 - 20, 140}, 3);
  ASSERT_TRUE(bar->SetPropertyByName("ProgressImage", m_pWhite));
  bar->SetPropertyFromTextByName("Frame", "NoFrame");
  bar->SetPropertyFromTextByName("ProgressColor", "ff20c040");
  bar->ShowPercentText(false);
  bar->SetValue(1);
  GuiGetActiveDesktop()->AddChild(bar);
  GuiRenderFrame();
  ASSERT_EQ(m_ReadBack.width, 320u);
  ASSERT_FALSE(m_ReadBack.pixels.empty());
  // The bar is 280 wide: a third is 93 pixels, from x 20 to 112.
  struct SProbe {
    UINT x, y;
    bool filled;
  };
  const SProbe probes[] = {{22, 120, true}, {60, 102, true}, {110, 138, true},
                           {116, 120, false}, {200, 120, false}, {60, 90, false}};
  for (const SProbe& p : probes) {
    const DWORD pixel = m_ReadBack.At(p.x, p.y);
    EXPECT_EQ(static_cast<bool>(vorna_gl_test::GlChannelsNear(pixel, 0x20C040u, 8)), p.filled)
        << "pixel " << p.x << ", " << p.y << ": " << std::hex << pixel;
  }
}

}  // namespace
