// What the control tests share: the GUI on the recording backend with the
// DejaVu sans face as its default font, icons made of hand-made pixels
// (numbered pictures give frames), mouse and key records, counters of
// Clicked events and the quads a drawing recorded.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/device/W3DebugFont.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"
#include "gui/GuiTextureCache.h"
#include "gui/tests/GuiSystemFixture.h"
#include "gui/tests/GuiTestSupport.h"

namespace gui_controls_test {

inline const std::vector<BYTE>& ReadSans() { return GuiTestFontBytes("DejaVuSans.ttf"); }

// A quad as drawn: its texture's object identifier and its destination in
// screen pixels.
using SQuad = SRecordedQuad;

inline SGuiMouseEvent Mouse(INT x, INT y, bool pressed, bool held, bool doubleClick = false) {
  SGuiMouseEvent event;
  event.x = x;
  event.y = y;
  event.bLeftPressed = pressed ? 1 : 0;
  event.bLeftHeld = held ? 1 : 0;
  event.bDoubleClick = doubleClick ? 1 : 0;
  return event;
}

inline SGuiKeyEvent Key(DWORD virtualKey, bool repeat = false) {
  SGuiKeyEvent event;
  event.dwVirtualKey = virtualKey;
  event.bRepeat = repeat ? 1 : 0;
  return event;
}

class GuiControlsFixture : public gui_test::GuiSystemFixture {
 protected:
  void SetUp() override {
    GuiSystemFixture::SetUp();
    const std::vector<BYTE>& sans = ReadSans();
    ASSERT_GT(sans.size(), 100000u) << "fonts-dejavu-core is needed";
    m_Files.Put(GUI_DEFAULT_FONT_FILE, sans);
    m_Files.Put(GUI_TOOLTIP_FONT_FILE, sans);
    Init();
    ASSERT_NE(GuiGetDefaultFont(), nullptr);
  }
  void TearDown() override {
    for (CW3Texture* texture : m_Textures) texture->Release();
    GuiSystemFixture::TearDown();
  }

  // A width x height picture of one colour under the name; frames more
  // pictures numbered after it (the name then ends in "000.tga").
  CW3Texture* Icon(const std::string& name, int width, int height, DWORD colour = 0xFF20A040u, int frames = 0) {
    m_Files.Put(name, gui_test::MakeTga(width, height, [colour](int, int) { return colour; }));
    for (int n = 1; n <= frames; ++n) {
      char number[8];
      std::snprintf(number, sizeof(number), "%03d", n);
      const std::string frame = name.substr(0, name.size() - 7) + number + ".tga";
      const DWORD c = colour + static_cast<DWORD>(n);
      m_Files.Put(frame, gui_test::MakeTga(width, height, [c](int, int) { return c; }));
    }
    CW3Texture* texture = nullptr;
    EXPECT_GE(static_cast<INT>(GuiLoadTexture(&texture, name.c_str(), 0, 6)), 0) << name;
    if (texture != nullptr) m_Textures.push_back(texture);
    return texture;
  }

  static SPoint Measure(const char* text) { return GuiMeasureText(GuiGetDefaultFont(), text, -1, -5, 0); }

  static DWORD IdOf(CW3Texture* texture) { return RecordedTextureId(texture); }

  // The single quads drawn since the log was cleared (text batches aside).
  static std::vector<SQuad> Quads() {
    std::vector<SQuad> quads;
    for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) {
      if (IsRecordedQuad(draw)) quads.push_back(RecordedQuadOf(draw, 1.0f, 1.0f));
    }
    return quads;
  }
  // The quads of one texture.
  static std::vector<SQuad> QuadsOf(CW3Texture* texture) {
    std::vector<SQuad> out;
    for (const SQuad& quad : Quads()) {
      if (quad.texture == IdOf(texture)) out.push_back(quad);
    }
    return out;
  }

  // Draws one object inside a device frame with the clip stack at the
  // desktop's rectangle; the quad log holds only its drawing.
  static void DrawAlone(CGuiObject& object) {
    CW3Device* device = g_pGui->m_pDevice;
    ASSERT_EQ(device->BeginFrame(0, nullptr, nullptr), XXX_OK);
    GuiResetClipStack(GuiGetActiveDesktop()->GetObjectRect());
    XxxD3DNullClearCalls();
    object.Draw();
    device->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
  }

  std::vector<CW3Texture*> m_Textures;
};

}  // namespace gui_controls_test
