#include "editor/tools/BrushPreview.h"

#include <cstdio>
#include <cstdlib>

#include "editor/shell/ToolPalette.h"
#include "editor/shell/EditorView.h"
#include "editor/tools/BrushBase.h"
#include "platform/win32/Win32CommonControls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Windows.h"

namespace {

// The page window holding a brush's controls.
HWND BrushPage(int brushButton) {
  for (const SToolRegistryEntry* row = EditorToolRegistry(); row->button != 0; ++row)
    if (row->button == brushButton && row->tool != nullptr) return row->tool->window;
  return nullptr;
}

HWND PreviewControl() {
  HWND page = BrushPage(kTerrainBrushButton);
  return page != nullptr ? GetDlgItem(page, kBrushPreviewControl) : nullptr;
}

// A point, or a line from the previous point when the curve jumped.
void PlotCurvePoint(HDC dc, int x, int y, int previousX, int previousY, bool line) {
  if (line) {
    MoveToEx(dc, previousX, previousY, nullptr);
    LineTo(dc, x, y);
  }
  SetPixel(dc, x, y, 0x000000);
}

}  // namespace

void DrawBrushPreview(HDC dc, const RECT* client) {
  HWND control = nullptr;
  bool own = false;
  RECT r{0, 0, 0, 0};
  if (dc == nullptr) {
    control = PreviewControl();
    if (control == nullptr) return;
    dc = GetDC(control);
    own = true;
    GetClientRect(control, &r);
  } else if (client != nullptr) {
    r = *client;
  }
  if (dc == nullptr) return;
  const int width = r.right - r.left, height = r.bottom - r.top;
  HBRUSH fill = CreateSolidBrush(kBrushPreviewFill);
  FillRect(dc, &r, fill);
  DeleteObject(fill);
  HPEN pen = CreatePen(PS_SOLID, 1, kBrushPreviewPen);
  HGDIOBJ previousPen = SelectObject(dc, pen);
  const int ox = r.left, oy = r.top;
  const int m = width / 2;
  auto line = [&](int x0, int y0, int x1, int y1) {
    MoveToEx(dc, ox + x0, oy + y0, nullptr);
    LineTo(dc, ox + x1, oy + y1);
  };
  line(0, 8, width, 8);
  line(0, height - 9, width, height - 9);
  line(8, 0, 8, height);
  line(width - 9, 0, width - 9, height);
  line(m, 0, m, height);
  SelectObject(dc, previousPen);
  DeleteObject(pen);
  const int radius = width / 2 - 8;
  if (width > 15 && radius > 0) {
    HPEN black = CreatePen(PS_SOLID, 1, 0x000000);
    previousPen = SelectObject(dc, black);
    const SBrushOptions& options = BrushOptions();
    if (options.curved) {
      int previous = 0;
      for (int i = 0; i <= radius; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(radius);
        const int h = RoundBiased(BrushCurveValue(t, BrushPinch(), BrushBubble()) * static_cast<float>(radius));
        const int y = oy + height - h - 9, py = oy + height - previous - 9;
        const bool jump = i > 0 && std::abs(h - previous) > 1;
        PlotCurvePoint(dc, ox + m + i, y, ox + m + i - 1, py, jump);
        PlotCurvePoint(dc, ox + m - i, y, ox + m - i + 1, py, jump);
        previous = h;
      }
    } else {
      for (int i = 0; i <= radius; ++i) {
        const int y = oy + height - (radius - i) - 9;
        SetPixel(dc, ox + m + i, y, 0x000000);
        SetPixel(dc, ox + m - i, y, 0x000000);
      }
    }
    SelectObject(dc, previousPen);
    DeleteObject(black);
  }
  if (own) ReleaseDC(control, dc);
}

void RedrawBrushPreview() {
  if (HWND control = PreviewControl()) InvalidateRect(control, nullptr, FALSE);
}

void UpdateBrushPreviewLabels() {
  HWND page = BrushPage(kTerrainBrushButton);
  if (page == nullptr) return;
  char text[16];
  std::snprintf(text, sizeof(text), "%d", -TerrainBrushSize());
  SetDlgItemTextA(page, kBrushPreviewNegativeLabel, text);
  std::snprintf(text, sizeof(text), "%d", TerrainBrushSize());
  SetDlgItemTextA(page, kBrushPreviewPositiveLabel, text);
}

void EnablePinchBubble(bool enable) {
  HWND page = BrushPage(kTerrainBrushButton);
  if (page == nullptr) return;
  for (int id : {1827, 1118, 1119, 1828, 151, 152})
    if (HWND control = GetDlgItem(page, id)) EnableWindow(control, enable ? TRUE : FALSE);
}

void ShowBrushSpinner(int brushButton, int control, int value) {
  HWND page = BrushPage(brushButton);
  HWND spinner = page != nullptr ? GetDlgItem(page, control) : nullptr;
  if (spinner != nullptr) SendMessageA(spinner, UDM_SETPOS32, 0, value);
}

LRESULT TerrainBrushPageProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      if (!BindPaletteSheet(sheet, GetDlgCtrlID(sheet), nullptr, 0)) return -1;
      if (HWND preview = GetDlgItem(sheet, kBrushPreviewControl)) {
        RECT r{};
        GetWindowRect(preview, &r);
        POINT corner{r.left, r.top};
        ScreenToClient(sheet, &corner);
        MoveWindow(preview, corner.x - 1, corner.y - 1, r.right - r.left + 2, r.bottom - r.top + 2, FALSE);
      }
      BuildBrushProfile(false);
      EnablePinchBubble(BrushOptions().curved);
      UpdateBrushPreviewLabels();
      return 0;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item != nullptr && item->CtlID == static_cast<UINT>(kBrushPreviewControl)) {
        DrawBrushPreview(item->hDC, &item->rcItem);
        return TRUE;
      }
      break;
    }
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case 146:
          BrushOptions().curved = !BrushOptions().curved;
          EnablePinchBubble(BrushOptions().curved);
          BuildBrushProfile(true);
          return 0;
        case 157:
        case 158:
          BrushOptions().terrainType = LOWORD(wParam) == 158 ? kBrushCircle : kBrushSquare;
          if (g_pActiveView != nullptr) g_pActiveView->RefreshCursorCell();
          return 0;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(sheet, message, wParam, lParam);
}

