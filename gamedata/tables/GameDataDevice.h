// The 3-D device the game data makes the game's textures for. The game
// hands it over once its window and device exist; the function installed
// for it runs then (the graphics settings fit the device's largest texture
// size to the texture detail).
#pragma once

class CW3Device;

using PFN_GAMEDATA_DEVICE = void (*)(CW3Device* device);

// The function that runs when a device is handed over; null: none.
void SetGameDataDeviceHook(PFN_GAMEDATA_DEVICE hook);
// Keeps the device (null: none) and runs the installed function with it.
void SetGameDataW3Device(CW3Device* device);
CW3Device* GetGameDataW3Device();
