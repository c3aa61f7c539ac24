/*
 * Keeps one device pointer and one hook; a new device is stored before the hook runs, so the hook
 * can already fetch it.
 */
#include "gamedata/tables/GameDataDevice.h"

namespace {

PFN_GAMEDATA_DEVICE s_pfnDeviceHook = nullptr;
CW3Device* s_pDevice = nullptr;

}  // namespace

void SetGameDataDeviceHook(PFN_GAMEDATA_DEVICE hook) { s_pfnDeviceHook = hook; }

void SetGameDataW3Device(CW3Device* device) {
  s_pDevice = device;
  if (s_pfnDeviceHook != nullptr) s_pfnDeviceHook(device);
}

CW3Device* GetGameDataW3Device() { return s_pDevice; }
