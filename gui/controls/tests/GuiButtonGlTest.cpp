// A button drawn by the OpenGL backend on the display of the test run, its
// pixels read back from the frame: the normal look, the pressed look one
// frame after a click (the pressed picture and the icon moved by the sink
// size) and the normal look again on the next frame. Skipped without the
// backend or a display.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "engine/device/W3Device.h"
#include "engine/device/W3OverlayPainter.h"
#include "engine/texture/W3Texture.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiTextureCache.h"
#include "gui/controls/GuiButton.h"
#include "gui/tests/GuiSystemFixture.h"
#include "platform/tests/D3D9GlFixture.h"

namespace {

using gui_test::GuiSystemFixture;

// The back buffer's pixels (RGB) at the end of each frame.
class CButtonReadBack : public CW3OverlayPainter {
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
  DWORD At(INT x, INT y) const { return pixels.at(static_cast<size_t>(y) * width + static_cast<size_t>(x)); }

  std::vector<DWORD> pixels;
  UINT width = 0;
  UINT height = 0;
};

constexpr DWORD kNormal = 0xFF2040C0u;
constexpr DWORD kPressed = 0xFFC02020u;
constexpr DWORD kIcon = 0xFFE0E040u;

class GuiButtonGlTest : public GuiSystemFixture {
 protected:
  void SetUp() override {
    if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
    GuiSystemFixture::SetUp();
    XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
    XxxSetD3DWindowsHidden(true);
    m_bGl = true;
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::vector<BYTE> face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(face.empty());
    m_Files.Put(GUI_DEFAULT_FONT_FILE, face);
    m_Files.Put(GUI_TOOLTIP_FONT_FILE, face);
    for (const auto& [name, colour] : {std::pair{"Gui\\Normal.tga", kNormal}, std::pair{"Gui\\Pressed.tga", kPressed},
                                        std::pair{"Gui\\Icon.tga", kIcon}}) {
      const DWORD c = colour;
      m_Files.Put(name, gui_test::MakeTga(16, 16, [c](int, int) { return c; }));
    }
    const DWORD result = GuiInit(true, &m_Files, nullptr, nullptr, "Vorna", 5, nullptr);
    if (result != GUI_OK) GTEST_SKIP() << "no OpenGL 3.3 device on this display: 0x" << std::hex << result;
    ASSERT_EQ(GuiSetResolution(320, 240, false), GUI_OK);
    g_pGui->m_pDevice->SetOverlayPainter(&m_ReadBack);
  }
  void TearDown() override {
    if (!m_bGl) return;
    if (g_pGui != nullptr && g_pGui->m_pDevice != nullptr) g_pGui->m_pDevice->SetOverlayPainter(nullptr);
    for (CW3Texture* texture : m_Textures) texture->Release();
    GuiDone();
    GuiSystemFixture::TearDown();
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    XxxSetD3DWindowsHidden(false);
    XxxSetHeadlessScreenSize(1920, 1080);
  }
  CW3Texture* Load(const char* name) {
    CW3Texture* texture = nullptr;
    EXPECT_GE(static_cast<INT>(GuiLoadTexture(&texture, name, 0, 6)), 0) << name;
    if (texture != nullptr) m_Textures.push_back(texture);
    return texture;
  }

  bool m_bGl = false;
  CButtonReadBack m_ReadBack;
  std::vector<CW3Texture*> m_Textures;
};

TEST_F(GuiButtonGlTest, AClickShowsThePressedLookForOneFrame) {
  CW3Texture* icon = Load("Gui\\Icon.tga");
  auto* button = new CGuiButton("OK", SRect{40, 40, 200, 100}, nullptr, icon);
  button->SetBackground(Load("Gui\\Normal.tga"));
  button->SetPropertyByName("PressedBackground", Load("Gui\\Pressed.tga"));
  button->SetPropertyByName("SinkSize", 3);
  GuiGetActiveDesktop()->AddChild(button);
  const SPoint at = button->GetLayout().iconPos;
  const INT iconX = 40 + at.x, iconY = 40 + at.y;
  struct SLook {
    bool click;
    DWORD inside, iconCorner, movedIconCorner;
  } const looks[] = {
      {false, kNormal, kIcon, kIcon},
      {true, kPressed, kPressed, kIcon},
      {false, kNormal, kIcon, kIcon},
  };
  for (const SLook& look : looks) {
    SCOPED_TRACE(look.click);
    if (look.click) button->Click();
    GuiRenderFrame();
    ASSERT_EQ(m_ReadBack.pixels.size(), 320u * 240u);
    EXPECT_TRUE(vorna_gl_test::GlChannelsNear(m_ReadBack.At(46, 46), look.inside & 0xFFFFFF, 2));
    EXPECT_TRUE(vorna_gl_test::GlChannelsNear(m_ReadBack.At(iconX, iconY), look.iconCorner & 0xFFFFFF, 2));
    EXPECT_TRUE(
        vorna_gl_test::GlChannelsNear(m_ReadBack.At(iconX + 3, iconY + 3), look.movedIconCorner & 0xFFFFFF, 2));
  }
}

}  // namespace
