// The controls' tests: an initialised GUI of 320 x 240 on the recording
// backend with the DejaVu face as its default font, pictures put into its
// files and loaded, and the quads a draw recorded in screen pixels.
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
#include "gui/GuiFont.h"
#include "gui/GuiTextureCache.h"
#include "gui/tests/GuiSystemFixture.h"
#include "gui/tests/GuiTestSupport.h"

namespace gui_control_test {

// One plain quad: the bound texture's object identifier, the destination
// in screen pixels, the source as texture coordinates times size and the
// top-left corner's colour.
using SQuad = SRecordedQuad;

class GuiControlFixture : public gui_test::GuiSystemFixture {
 protected:
  void SetUp() override {
    GuiSystemFixture::SetUp();
    m_Files.Put(GUI_DEFAULT_FONT_FILE, GuiTestFontBytes("DejaVuSans.ttf"));
    Init();
    ASSERT_EQ(GuiSetResolution(320, 240, false), GUI_OK);
    GuiResetClipStack(SRect{0, 0, 320, 240});
    // Draws go into an open frame, as in the GUI's frame.
    ASSERT_EQ(g_pGui->m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
    m_bInFrame = true;
    XxxD3DNullClearCalls();
  }
  void TearDown() override {
    if (m_bInFrame) g_pGui->m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
    for (CW3Texture* texture : m_Loaded) texture->Release();
    m_Loaded.clear();
    GuiSystemFixture::TearDown();
  }

  // A plain picture of one colour, loaded; released after the test.
  CW3Texture* Picture(const char* name, int width, int height, DWORD colour) {
    m_Files.Put(name, gui_test::MakeTga(width, height, [colour](int, int) { return colour; }));
    CW3Texture* texture = nullptr;
    EXPECT_GE(static_cast<INT>(GuiLoadTexture(&texture, name, 0, 6)), 0) << name;
    if (texture != nullptr) m_Loaded.push_back(texture);
    return texture;
  }
  static DWORD IdOf(CW3Texture* texture) { return RecordedTextureId(texture); }

  // The plain quads drawn since the log was cleared; width and height turn
  // the texture coordinates into pixels.
  static std::vector<SQuad> Quads(float width = 1.0f, float height = 1.0f) {
    std::vector<SQuad> quads;
    for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) {
      if (IsRecordedQuad(draw)) quads.push_back(RecordedQuadOf(draw, width, height));
    }
    return quads;
  }
  static std::vector<SQuad> QuadsOf(CW3Texture* texture, float width = 1.0f, float height = 1.0f) {
    std::vector<SQuad> all = Quads(width, height);
    std::vector<SQuad> quads;
    for (const SQuad& quad : all) {
      if (quad.texture == IdOf(texture)) quads.push_back(quad);
    }
    return quads;
  }
  // Glyphs the text batches drew since the log was cleared.
  static UINT GlyphCount() {
    UINT count = 0;
    for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) {
      if (draw.method == "DrawPrimitive") count += draw.primitiveCount / 2;
    }
    return count;
  }

  std::vector<CW3Texture*> m_Loaded;
  bool m_bInFrame = false;
};

}  // namespace gui_control_test
