// The terrain brush's profile preview of the heights page (owner-drawn
// control 153 of the "General settings" group), its size labels, and the
// page's brush controls.
#pragma once

#include <vector>

#include "core/controlkit/ControlBinding.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

inline constexpr int kBrushPreviewControl = 153;
inline constexpr int kBrushPreviewNegativeLabel = 154;
inline constexpr int kBrushPreviewPositiveLabel = 155;
// The brush controls of the pages: group 22 of the heights page (26), the
// "Brush" groups of the textures page (25) and of the entities page (231).
inline constexpr int kTerrainBrushSizeEdit = 144;
inline constexpr int kTerrainBrushSizeSpin = 145;
inline constexpr int kBrushCurvedBox = 146;
inline constexpr int kBrushSquareRadio = 157;
inline constexpr int kBrushCircleRadio = 158;
inline constexpr int kAutoTurnEdgesBox = 159;
inline constexpr int kBrushPinchEdit = 1118;
inline constexpr int kBrushPinchSpin = 1119;
inline constexpr int kBrushBubbleEdit = 151;
inline constexpr int kBrushBubbleSpin = 152;
inline constexpr int kTextureBrushGroup = 1265;
inline constexpr int kTextureBrushSizeEdit = 1266;
inline constexpr int kTextureBrushSizeSpin = 1269;
inline constexpr int kTextureTransitionEdit = 148;
inline constexpr int kTextureTransitionSpin = 149;
inline constexpr int kTextureSquareRadio = 1267;
inline constexpr int kTextureCircleRadio = 1268;
inline constexpr int kEntityBrushGroup = 17;
inline constexpr int kEntityBrushSizeEdit = 1281;
inline constexpr int kEntityBrushSizeSpin = 1282;
inline constexpr int kEntitySquareRadio = 1274;
inline constexpr int kEntityCircleRadio = 1275;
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

// The binding rows of each page's brush spinners (bound to the options) and
// of the height groups' value spinners.
std::vector<SWXControlBinding> TerrainBrushPageRows();
std::vector<SWXControlBinding> TextureBrushPageRows();
std::vector<SWXControlBinding> EntityBrushPageRows();
// The check boxes and radio buttons of the heights page from the options.
void ShowTerrainBrushPage(HWND sheet);

// The pages' procedures as far as the brushes' controls go: the binding
// at WM_INITDIALOG, the type buttons and boxes, the spinners' notices; the
// rest goes to the sheet's default.
LRESULT TerrainBrushPageProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT TextureBrushPageProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT EntityBrushPageProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam);
