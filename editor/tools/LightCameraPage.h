// The procedure of the palette's lights and cameras sheet (dialog 232): it
// binds the sheet's controls when the sheet is made, among them the six
// spinners of the "Map camera settings" group.
#pragma once

#include "core/controlkit/ControlBinding.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

inline constexpr int kLightCameraPage = 232;
// The spinners' range and step (whole numbers).
inline constexpr float kMapCameraMinimum = -10.0f;
inline constexpr float kMapCameraMaximum = 20.0f;
inline constexpr float kMapCameraStep = 1.0f;

LRESULT LightCameraPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
// The page's own binding rows (the map camera spinners), six of them.
const SWXControlBinding* LightCameraPageRows();
