// What the GUI object tests share: a concrete object of any class
// identifier, and a recording device with an in-memory file provider, the
// GUI's draw target and texture cache set on it, textures made from
// hand-made pixels and the quads a draw recorded.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/device/W3Device.h"
#include "engine/texture/tests/W3TextureFixture.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiObject.h"
#include "gui/GuiTextureCache.h"

// The bytes of a face of fonts-dejavu-core ("DejaVuSans.ttf"), read once
// per process in one piece (empty when it cannot be read): most GUI
// fixtures put one into their files, and reading its 700 KB anew byte by
// byte took most of a short test's time.
inline const std::vector<BYTE>& GuiTestFontBytes(const std::string& file) {
  static std::map<std::string, std::vector<BYTE>> faces;
  auto found = faces.find(file);
  if (found != faces.end()) return found->second;
  std::vector<BYTE>& bytes = faces[file];
  std::ifstream in("/usr/share/fonts/truetype/dejavu/" + file, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
  if (size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) bytes.clear();
  }
  return bytes;
}

class CTestGuiObject : public CGuiObject {
 public:
  CTestGuiObject(const char* name, const SRect& rect, INT classType = GUI_CLASS_OBJECT)
      : CGuiObject(name, rect), m_nClassType(classType) {}
  INT GetClassType() const override { return m_nClassType; }

 private:
  INT m_nClassType;
};

// One quad as the device drew it: its texture, its destination in screen
// pixels, its source in the bound texture's pixels and its colour.
struct SRecordedQuad {
  DWORD texture = 0;
  SRect dest;
  SRect source;
  DWORD colour = 0;
};

// The recording device's identifier of the texture (of its root for a
// sub-texture); 0 for none.
inline DWORD RecordedTextureId(CW3Texture* texture) {
  if (texture == nullptr) return 0;
  CW3Texture* root = texture->GetRoot() != nullptr ? texture->GetRoot() : texture;
  return XxxD3DNullObjectId(root->GetD3DTexture(0));
}

// Whether the draw is one plain quad (DrawQuad2D), not a text batch.
inline bool IsRecordedQuad(const SXxxD3DDraw& draw) {
  return draw.method == "DrawPrimitiveUP" && draw.vertices.size() == 4 * sizeof(SW3TextVertex);
}

// The quad of such a draw; its texture coordinates times width and height
// give the source.
inline SRecordedQuad RecordedQuadOf(const SXxxD3DDraw& draw, float width, float height) {
  SW3TextVertex v[4];
  std::memcpy(v, draw.vertices.data(), sizeof(v));
  SRecordedQuad quad;
  quad.texture = draw.textures[0];
  quad.dest = SRect{static_cast<INT>(std::lround(v[0].x + 0.5f)), static_cast<INT>(std::lround(v[0].y + 0.5f)),
                    static_cast<INT>(std::lround(v[2].x + 0.5f)), static_cast<INT>(std::lround(v[2].y + 0.5f))};
  quad.source = SRect{static_cast<INT>(std::lround(v[0].u * width)), static_cast<INT>(std::lround(v[0].v * height)),
                      static_cast<INT>(std::lround(v[2].u * width)), static_cast<INT>(std::lround(v[2].v * height))};
  quad.colour = v[0].diffuse;
  return quad;
}

class GuiDeviceFixture : public W3TextureFixture {
 protected:
  void SetUp() override {
    W3TextureFixture::SetUp();
    GuiResetInteraction();
    m_pCache = new CGuiTextureCache(m_pDevice, &m_Source);
    GuiSetTextureCache(m_pCache);
    SGuiDrawTarget& target = GuiDrawTarget();
    target = SGuiDrawTarget{};
    target.pDevice = m_pDevice;
    ASSERT_EQ(m_pDevice->CreateTexture(&m_pLight, 2, 2, D3DFMT_A8R8G8B8, 1), XXX_OK);
    ASSERT_EQ(m_pDevice->CreateTexture(&m_pShade, 2, 2, D3DFMT_A8R8G8B8, 1), XXX_OK);
    target.apPieces[GUI_PIECE_LIGHT] = m_pLight;
    target.apPieces[GUI_PIECE_SHADE] = m_pShade;
    ASSERT_EQ(m_pDevice->BeginFrame(0, nullptr, nullptr), XXX_OK);
    XxxD3DNullClearCalls();
  }
  void TearDown() override {
    m_pDevice->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
    GuiSetTextureCache(nullptr);
    delete m_pCache;
    GuiDrawTarget() = SGuiDrawTarget{};
    GuiResetInteraction();
    m_pLight->Release();
    m_pShade->Release();
    W3TextureFixture::TearDown();
  }

  // An A8R8G8B8 picture of the given size whose pixel (x, y) is
  // pixel(x, y) as 0xAARRGGBB, put into the provider under name.
  void PutPicture(const std::string& name, DWORD width, DWORD height,
                  const std::function<DWORD(DWORD, DWORD)>& pixel) {
    SGtexLevel level{width, height, width * 4, {}};
    for (DWORD y = 0; y < height; ++y) {
      for (DWORD x = 0; x < width; ++x) {
        const DWORD c = pixel(x, y);
        for (int i = 0; i < 4; ++i) level.data.push_back(static_cast<BYTE>(c >> (8 * i)));
      }
    }
    m_Source.Put(name, MakeGtex(D3DFMT_A8R8G8B8, 1, width, height, {level}));
  }
  void PutPlain(const std::string& name, DWORD width, DWORD height) {
    PutPicture(name, width, height, [](DWORD, DWORD) { return 0xFF808080u; });
  }
  CW3Texture* Load(const std::string& name) {
    CW3Texture* texture = nullptr;
    EXPECT_GE(static_cast<INT>(GuiLoadTexture(&texture, name.c_str(), 0, 6)), 0) << name;
    return texture;
  }
  static DWORD IdOf(CW3Texture* texture) { return RecordedTextureId(texture); }

  // The quads drawn since the log was cleared.
  static std::vector<SRecordedQuad> Quads() {
    std::vector<SRecordedQuad> quads;
    for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) {
      if (IsRecordedQuad(draw)) quads.push_back(RecordedQuadOf(draw, BoundWidth(draw), BoundHeight(draw)));
    }
    return quads;
  }

  // Sizes of bound textures, by identifier, that Quads turns coordinates
  // into pixels with.
  static inline std::vector<std::pair<DWORD, SPoint>> s_BoundSizes;
  static void NoteSize(CW3Texture* texture) {
    s_BoundSizes.push_back({IdOf(texture), SPoint{texture->GetWidth(), texture->GetHeight()}});
  }
  static float BoundWidth(const SXxxD3DDraw& draw) {
    for (const auto& [id, size] : s_BoundSizes) {
      if (id == draw.textures[0]) return static_cast<float>(size.x);
    }
    return 1.0f;
  }
  static float BoundHeight(const SXxxD3DDraw& draw) {
    for (const auto& [id, size] : s_BoundSizes) {
      if (id == draw.textures[0]) return static_cast<float>(size.y);
    }
    return 1.0f;
  }

  CGuiTextureCache* m_pCache = nullptr;
  CW3Texture* m_pLight = nullptr;
  CW3Texture* m_pShade = nullptr;
};
