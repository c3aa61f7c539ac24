// The player's shown frame drawn by the OpenGL backend: the sub-texture of
// the clip's rectangle, stretched over a 128 x 128 target with the engine's
// 2-D quad, shows the frame's colour and nothing of the texture around the
// rectangle. Skipped without the backend or a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/device/tests/W3DeviceFixture.h"
#include "engine/texture/W3Texture.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/divx/DivxMediaLib.h"
#include "platform/tests/D3D9GlFixture.h"
#include "sound/video/VideoPlayer.h"

namespace {

// Plays a scripted clip from the fake library but draws it through the OpenGL backend into a
// hidden 128 x 128 window. The backend is selected before OpenDisplay and Create, which need it
// for the device.
class VideoPlayerGlTest : public W3DeviceFixture {
 protected:
  static inline LONGLONG s_llNanoseconds = 0;
  static LONGLONG Counter() { return s_llNanoseconds; }

  void SetUp() override {
    if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
    W3DeviceFixture::SetUp();
    XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
    XxxSetD3DWindowsHidden(true);
    m_bGl = true;
    XxxSetDivxBackend(EXxxDivxBackend::Fake);
    XxxDivxFakeRestoreDefaults();
    s_llNanoseconds = 1000000000;
    XxxSetPerformanceCounterSource(&Counter);
    OpenDisplay(TRUE, 128, 128);
    ASSERT_EQ(Create(), XXX_OK);
  }
  void TearDown() override {
    if (!m_bGl) return;
    // The player's textures belong to the device, so the player is closed before the base fixture
    // takes the device down.
    m_Player.Close();
    XxxSetPerformanceCounterSource(nullptr);
    XxxDivxFakeRestoreDefaults();
    XxxSetDivxBackend(EXxxDivxBackend::Real);
    W3DeviceFixture::TearDown();
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    XxxSetD3DWindowsHidden(false);
    XxxSetHeadlessScreenSize(1920, 1080);
  }

  // Set once SetUp has got past its skip. Googletest calls TearDown even when SetUp skips, and
  // TearDown then finds false here and has nothing to undo.
  bool m_bGl = false;
  se::CVideoPlayer m_Player;
};

TEST_F(VideoPlayerGlTest, ShownFrameFillsTheTargetWithItsColourOnly) {
  SXxxDivxFakeScript script;
  script.dwWidth = 40;
  script.dwHeight = 24;
  script.colours = {0x0030A0E0u};
  XxxDivxFakeSetScript(script);
  ASSERT_EQ(m_Player.Open("Movies\\Intro.avi", m_pDevice, nullptr, nullptr), XXX_OK);
  m_Player.Restart();
  ASSERT_EQ(m_Player.DecodeFrame(), XXX_OK);
  // 40 ms is past the 33.3 ms of the first frame, so the clip advances and the decoded frame 0 is
  // shown.
  s_llNanoseconds += 40000000;
  BYTE newFrame = 0;
  CW3Texture* shown = m_Player.Update(&newFrame);
  ASSERT_EQ(newFrame, 1);
  ASSERT_NE(shown, nullptr);
  // The texture around the clip's rectangle turns magenta: none of it may
  // show.
  CW3Texture* root = shown->GetParent();
  SW3TextureLock lock;
  ASSERT_EQ(root->LockLevel(0, false, &lock, nullptr), XXX_OK);
  // The 64 x 64 corner contains the 40 x 24 rectangle and the texels right of it and below it,
  // which are the ones that filtering at the rectangle's edge could blend in.
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      if (x < 40 && y < 24) continue;
      const DWORD magenta = 0xFFFF00FFu;
      std::memcpy(static_cast<BYTE*>(lock.pBits) + static_cast<size_t>(y) * lock.nPitch + x * 4, &magenta, 4);
    }
  }
  ASSERT_EQ(root->UnlockRect(0), XXX_OK);

  ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
  const RECT dest{0, 0, 128, 128};
  ASSERT_EQ(m_pDevice->DrawQuad2D(shown, &dest, nullptr, nullptr, 0xFFFFFFFFu, 0, 0, 0), XXX_OK);
  // The pixels are read after the draw and before EndFrame, while the picture is still in the back
  // buffer.
  const std::vector<DWORD> pixels = vorna_gl_test::GlBackBufferCorner(m_pDevice->GetD3DDevice(), 128, 128, 128, 128);
  m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
  ASSERT_EQ(pixels.size(), 128u * 128u);
  int wrong = 0;
  for (size_t i = 0; i < pixels.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      // Channels are compared one by one and alpha is left out. A tolerance of 2 still catches
      // bleeding: red is 48 here and 255 in magenta, so a share of two percent already moves it by
      // 4.
      const int got = static_cast<int>((pixels[i] >> (8 * c)) & 0xFFu);
      const int want = static_cast<int>((0x0030A0E0u >> (8 * c)) & 0xFFu);
      if (std::abs(got - want) > 2) {
        // Reports the first five wrong channels in detail and only counts the others.
        if (++wrong <= 5) ADD_FAILURE() << "pixel " << i % 128 << "," << i / 128 << " is " << std::hex << pixels[i];
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
