// The texture side of the GUI's fuzz targets: a recording device and a file
// provider that holds one picture, "Gui\Pic.gtex" (32 x 32), so that the
// texture properties of GUI objects load a real texture. Made on first use
// and kept for the whole run.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/device/W3Device.h"
#include "gamedata/resources/ResourceSource.h"
#include "gui/GuiFont.h"

// A file provider that holds one file under one name.
class CFuzzOneFileSource : public CResourceSource {
 public:
  CFuzzOneFileSource(std::string name, std::vector<BYTE> bytes) : m_Name(std::move(name)), m_Bytes(std::move(bytes)) {
    m_Entry.data = m_Bytes.data();
    m_Entry.size = static_cast<int>(m_Bytes.size());
  }
  bool Exists(const char* name) override { return name != nullptr && m_Name == name; }
  SResourceData* Open(const char* name) override {
    if (!Exists(name)) return nullptr;
    ++m_Entry.references;
    return &m_Entry;
  }

 private:
  std::string m_Name;
  std::vector<BYTE> m_Bytes;
  SResourceData m_Entry;
};

// A recording device with the GUI's fonts made from DejaVu Sans (package
// fonts-dejavu-core; without it the run aborts): "sans" at size 10. Made on
// first use and kept for the whole run.
struct SFuzzGuiFont {
  CW3Device* pDevice = nullptr;
  std::unique_ptr<CFuzzOneFileSource> pSource;
  std::unique_ptr<CGuiFontManager> pFonts;
  CW3Font* pFont = nullptr;
};
SFuzzGuiFont& FuzzGuiSansFont();

struct SFuzzGuiTextures {
  CW3Device* pDevice = nullptr;
  CResourceSource* pSource = nullptr;
};
SFuzzGuiTextures& FuzzGuiTextures();

// Runs read through FuzzRunReader with a texture cache on these textures
// set as the GUI's; afterwards the cache is unset, the textures the objects
// were handed are unloaded and the recorded device calls dropped.
void FuzzRunGuiReader(const std::function<bool()>& read);
