// The texture side of the GUI's fuzz targets: a recording device and a file
// provider that holds one picture, "Gui\Pic.gtex" (32 x 32), so that the
// texture properties of GUI objects load a real texture. Made on first use
// and kept for the whole run.
#pragma once

#include <functional>

#include "engine/device/W3Device.h"
#include "gamedata/resources/ResourceSource.h"

struct SFuzzGuiTextures {
  CW3Device* pDevice = nullptr;
  CResourceSource* pSource = nullptr;
};
SFuzzGuiTextures& FuzzGuiTextures();

// Runs read through FuzzRunReader with a texture cache on these textures
// set as the GUI's; afterwards the cache is unset, the textures the objects
// were handed are unloaded and the recorded device calls dropped.
void FuzzRunGuiReader(const std::function<bool()>& read);
