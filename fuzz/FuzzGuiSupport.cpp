#include "fuzz/FuzzGuiSupport.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/texture/W3GtexWriter.h"
#include "engine/texture/W3Texture.h"
#include "fuzz/FuzzSupport.h"
#include "gui/GuiTextureCache.h"
#include "platform/d3d9/D3D9Null.h"

SFuzzGuiFont& FuzzGuiSansFont() {
  static SFuzzGuiFont setup = [] {
    SFuzzGuiFont made;
    made.pDevice = FuzzCreateRecordingDevice();
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    std::vector<BYTE> face((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (face.size() < 1000) std::abort();  // fonts-dejavu-core is needed
    made.pSource = std::make_unique<CFuzzOneFileSource>("Sans.ttf", std::move(face));
    made.pFonts = std::make_unique<CGuiFontManager>(made.pDevice, made.pSource.get());
    if (!made.pFonts->CreateFont("sans", "Sans.ttf", 10, false, 0, 1, 1, nullptr)) std::abort();
    made.pFont = made.pFonts->GetFont("sans");
    return made;
  }();
  return setup;
}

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
