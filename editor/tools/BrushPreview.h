// The terrain brush's profile preview of the heights page (owner-drawn
// control 153 of the "General settings" group), its size labels, and the
// page's brush controls.
#pragma once

#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

inline constexpr int kBrushPreviewControl = 153;
inline constexpr int kBrushPreviewNegativeLabel = 154;
inline constexpr int kBrushPreviewPositiveLabel = 155;
inline constexpr COLORREF kBrushPreviewFill = 0xF7FFFF;
inline constexpr COLORREF kBrushPreviewPen = 0xC0C0C0;

// Draws the preview into the rectangle of a device context (null: the
// preview control's own, when there is one).
void DrawBrushPreview(HDC dc, const RECT* client = nullptr);
// The preview control repainted.
void RedrawBrushPreview();
// Labels 154 and 155: minus and plus the brush size.
void UpdateBrushPreviewLabels();
// Pinch and bubble controls enabled or not.
void EnablePinchBubble(bool enable);
// The up-down of a brush's page shows the value.
void ShowBrushSpinner(int brushButton, int control, int value);

// The heights page's procedure as far as the terrain brush's controls go;
// the rest goes to the sheet's default.
LRESULT TerrainBrushPageProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam);
