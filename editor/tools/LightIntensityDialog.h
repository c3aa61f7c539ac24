// The "Color intensity" dialog (390): scales the diffuse and specular
// colours of the selected static lights of the view's map by two factors
// (0.02 to 255 in steps of 0.02, both 1.0 at opening). While it is open
// every change shows at once; "OK" keeps the scaled colours as one undo
// step, "Cancel" puts every colour back.
#pragma once

#include "platform/win32/Win32Types.h"

class CEditorView;

inline constexpr WORD kLightIntensityDialog = 390;
inline constexpr int kLightIntensityDiffuse = 2005;
inline constexpr int kLightIntensityDiffuseSpin = 2006;
inline constexpr int kLightIntensitySpecular = 2007;
inline constexpr int kLightIntensitySpecularSpin = 2008;
inline constexpr int kLightIntensityRefresh = 4;
inline constexpr float kLightIntensityMinimum = 0.02f;
inline constexpr float kLightIntensityMaximum = 255.0f;

// Each of the colour's four bytes times the factor, truncated toward zero
// and held to 0 .. 255.
DWORD ScaleLightColour(DWORD colour, float factor);

// Runs the dialog for the view's map (nothing without a map or lights).
void ShowLightIntensityDialog(HWND parent, CEditorView* view);
