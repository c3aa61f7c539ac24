// The font store on the recording device: DejaVu faces from the system's
// fonts-dejavu-core package in the in-memory provider (under the built-in
// fonts' names too), the store set as the GUI's, and readers of atlas
// texels and of the quads a text batch drew.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/device/W3Device.h"
#include "engine/device/W3QuadBatch.h"
#include "engine/texture/W3Texture.h"
#include "gui/GuiFont.h"
#include "gui/tests/GuiTestSupport.h"

namespace gui_font_test {

inline constexpr char kDejaVuFolder[] = "/usr/share/fonts/truetype/dejavu/";
inline constexpr char kSans[] = "Fonts\\DejaVuSans.ttf";
inline constexpr char kMono[] = "Fonts\\DejaVuSansMono.ttf";
inline constexpr char kSerif[] = "Fonts\\DejaVuSerif.ttf";

inline const std::vector<BYTE>& ReadSystemFont(const char* file) { return GuiTestFontBytes(file); }

// One quad of a text batch: destination and source in pixels, colour and
// the texture's object identifier.
struct SBatchQuad {
  SRect dest;
  SRect source;
  DWORD colour = 0;
  DWORD texture = 0;
};

class GuiFontFixture : public GuiDeviceFixture {
 protected:
  void SetUp() override {
    GuiDeviceFixture::SetUp();
    m_Sans = ReadSystemFont("DejaVuSans.ttf");
    m_Mono = ReadSystemFont("DejaVuSansMono.ttf");
    ASSERT_GT(m_Sans.size(), 100000u) << "fonts-dejavu-core is needed";
    ASSERT_GT(m_Mono.size(), 100000u);
    m_Source.Put(kSans, m_Sans);
    m_Source.Put(kMono, m_Mono);
    m_Source.Put(kSerif, ReadSystemFont("DejaVuSerif.ttf"));
    m_Source.Put(GUI_DEFAULT_FONT_FILE, m_Sans);
    m_Source.Put(GUI_TOOLTIP_FONT_FILE, m_Sans);
    m_pFonts = new CGuiFontManager(m_pDevice, &m_Source);
    GuiSetFontManager(m_pFonts);
  }
  void TearDown() override {
    GuiSetFontManager(nullptr);
    delete m_pFonts;
    GuiDeviceFixture::TearDown();
  }

  // The 16-bit texels of an atlas, row by row.
  static std::vector<WORD> Texels(CW3Texture* atlas) {
    std::vector<WORD> texels;
    SW3TextureLock lock;
    if (XxxFailed(atlas->LockRect(true, &lock, nullptr))) return texels;
    for (INT y = 0; y < lock.nHeight; ++y) {
      const WORD* row = reinterpret_cast<const WORD*>(static_cast<const BYTE*>(lock.pBits) + y * lock.nPitch);
      texels.insert(texels.end(), row, row + lock.nWidth);
    }
    atlas->UnlockRect(0);
    return texels;
  }

  // The quads the device's quad batch drew since the log was cleared.
  std::vector<SBatchQuad> BatchQuads() {
    std::vector<SBatchQuad> quads;
    CW3QuadBatch* batch = m_pDevice->GetQuadBatch();
    if (batch == nullptr) return quads;
    IDirect3DVertexBuffer9* buffer = batch->GetRange()->GetBuffer()->GetBuffer();
    void* data = nullptr;
    if (buffer->Lock(0, 0, &data, D3DLOCK_READONLY) != D3D_OK) return quads;
    for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) {
      if (draw.method != "DrawPrimitive") continue;
      const SW3TextVertex* v = static_cast<const SW3TextVertex*>(data) + draw.startVertex;
      for (UINT q = 0; q < draw.primitiveCount / 2; ++q, v += 6) {
        SBatchQuad quad;
        quad.dest = SRect{static_cast<INT>(std::lround(v[0].x + 0.5f)), static_cast<INT>(std::lround(v[0].y + 0.5f)),
                          static_cast<INT>(std::lround(v[2].x + 0.5f)), static_cast<INT>(std::lround(v[2].y + 0.5f))};
        quad.source = SRect{static_cast<INT>(std::lround(v[0].u * GUI_ATLAS_SIZE)),
                            static_cast<INT>(std::lround(v[0].v * GUI_ATLAS_SIZE)),
                            static_cast<INT>(std::lround(v[2].u * GUI_ATLAS_SIZE)),
                            static_cast<INT>(std::lround(v[2].v * GUI_ATLAS_SIZE))};
        quad.colour = v[0].diffuse;
        quad.texture = draw.textures[0];
        quads.push_back(quad);
      }
    }
    buffer->Unlock();
    return quads;
  }

  std::vector<BYTE> m_Sans;
  std::vector<BYTE> m_Mono;
  CGuiFontManager* m_pFonts = nullptr;
};

}  // namespace gui_font_test
