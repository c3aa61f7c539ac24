/*
 * Keeps a list of 3-D objects with one entry per counted use, so an object entered twice is
 * released twice. Uses come in by adoption or by loading another holder's objects again, and
 * ReleaseAll gives them back together. W3InstallObjectSource separately fills the global source
 * that loads go through.
 */
#include "world/visual/W3ObjectUses.h"

#include <algorithm>

#include "core/errors/ResultCodes.h"
#include "engine/device/W3Device.h"
#include "engine/objects/W3Object.h"
#include "gamedata/tables/GameData.h"
#include "world/visual/W3Entity.h"

void W3ObjectUses::Adopt(CW3Object* object) {
  if (object != nullptr) m_Objects.push_back(object);
}

void W3ObjectUses::AddUsesOf(const W3ObjectUses& other) {
  for (CW3Object* object : other.m_Objects) {
    CW3Device* device = object->GetDevice();
    if (device == nullptr) continue;
    // The table holds the object under its name and group: loading it again
    // finds it and counts one more use.
    CW3Object* again = nullptr;
    const DWORD result = device->LoadObject(&again, object->GetMainProvider(), object->GetName(),
                                            object->GetLoadTextures(), object->GetGroup(), false,
                                            object->GetFallbackProvider());
    if (XxxFailed(result) || again == nullptr) continue;
    // Another object now answers to that name, so the use just gained is given back instead of
    // being kept for the wrong object.
    if (again != object) {
      again->Release();
      continue;
    }
    m_Objects.push_back(again);
  }
}

void W3ObjectUses::ReleaseAll() {
  std::vector<CW3Object*> objects;
  // Emptying the member before the first Release means that a call coming back into this holder
  // finds no use to give back twice.
  objects.swap(m_Objects);
  for (CW3Object* object : objects) object->Release();
}

bool W3ObjectUses::Holds(const CW3Object* object) const {
  return std::find(m_Objects.begin(), m_Objects.end(), object) != m_Objects.end();
}

void W3InstallObjectSource(CW3Device* device) {
  g_W3ObjectSource.pDevice = device;
  CResourceSource* const locations[4] = {&g_GameData.m_SeasonSource, &g_GameData.m_GuiSource,
                                         &g_GameData.m_ParticleSource, &g_GameData.m_LanguageSource};
  for (int i = 0; i < 4; ++i) g_W3ObjectSource.apLocations[i] = device != nullptr ? locations[i] : nullptr;
}
