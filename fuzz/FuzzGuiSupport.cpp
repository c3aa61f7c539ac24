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
    made.pSource = new CFuzzOneFileSource("Gui\\Pic.gtex", std::move(bytes));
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
