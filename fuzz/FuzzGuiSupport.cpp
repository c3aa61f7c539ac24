#include "fuzz/FuzzGuiSupport.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/texture/W3GtexWriter.h"
#include "engine/texture/W3Texture.h"
#include "fuzz/FuzzSupport.h"
#include "gui/GuiTextureCache.h"
#include "platform/d3d9/D3D9Null.h"

namespace {

class CPictureSource : public CResourceSource {
 public:
  explicit CPictureSource(std::vector<BYTE> bytes) : m_Bytes(std::move(bytes)) {
    m_Entry.data = m_Bytes.data();
    m_Entry.size = static_cast<int>(m_Bytes.size());
  }
  bool Exists(const char* name) override { return std::strcmp(name, "Gui\\Pic.gtex") == 0; }
  SResourceData* Open(const char* name) override {
    if (!Exists(name)) return nullptr;
    ++m_Entry.references;
    return &m_Entry;
  }

 private:
  std::vector<BYTE> m_Bytes;
  SResourceData m_Entry;
};

}  // namespace

SFuzzGuiTextures& FuzzGuiTextures() {
  static SFuzzGuiTextures textures = [] {
    SFuzzGuiTextures made;
    made.pDevice = FuzzCreateRecordingDevice();
    CW3Texture* picture = nullptr;
    std::vector<BYTE> bytes;
    if (made.pDevice->CreateTexture(&picture, 32, 32, D3DFMT_A8R8G8B8, 1) != XXX_OK ||
        W3WriteGtex(picture, &bytes) != XXX_OK) {
      std::abort();
    }
    picture->Release();
    // Kept for the whole run.
    made.pSource = new CPictureSource(std::move(bytes));
    return made;
  }();
  return textures;
}

void FuzzRunGuiReader(const std::function<bool()>& read) {
  FuzzRunReader([&] {
    SFuzzGuiTextures& textures = FuzzGuiTextures();
    bool result = false;
    {
      CGuiTextureCache cache(textures.pDevice, textures.pSource);
      GuiSetTextureCache(&cache);
      try {
        result = read();
      } catch (...) {
        GuiSetTextureCache(nullptr);
        throw;
      }
      GuiSetTextureCache(nullptr);
    }
    textures.pDevice->UnloadTextureGroup(0, nullptr, nullptr);
    XxxD3DNullClearCalls();
    return result;
  });
}
