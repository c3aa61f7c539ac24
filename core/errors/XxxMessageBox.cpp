/*
 * Shows boxes through the window layer without the game's GUI: a modal one, and a modeless one
 * sized to its text. The modeless box is measured, created, filled with controls and shown in that
 * order, and its later calls find the controls by their fixed ids. Minimising walks the top-level
 * windows with a callback that collects its result in a state struct.
 */
#include "core/errors/XxxMessageBox.h"

#include <algorithm>
#include <cstring>

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
  // The product is formed in 64 bits, so it cannot overflow. Rounding works on magnitudes: -7 * 1
  // / 2 gives (7 + 1) / 2 = 4, then -4.
  if (c == 0) return -1;
  long long product = static_cast<long long>(a) * b;
  long long divisor = c;
  const bool negative = (product < 0) != (divisor < 0);
  if (product < 0) product = -product;
  if (divisor < 0) divisor = -divisor;
  const long long rounded = (product + divisor / 2) / divisor;
  return static_cast<int>(negative ? -rounded : rounded);
}

// The box closes itself when its button is pressed.
LRESULT BoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  // The low 16 bits of wParam hold the control's id; the high bits carry a notification code.
  if (message == WM_COMMAND && (wParam & 0xFFFF) == static_cast<WPARAM>(XXX_BOX_CLOSE_ID)) DestroyWindow(window);
  return 0;
}

struct SMinimizeState {
  HWND last;
  WINDOWPLACEMENT placement;
};

BOOL MinimizeIfTopmost(HWND window, LPARAM parameter) {
  auto* state = reinterpret_cast<SMinimizeState*>(parameter);
  const auto style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
  if ((style & WS_CHILD) != 0 || (exStyle & WS_EX_TOPMOST) == 0) return TRUE;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(WINDOWPLACEMENT);
  // The placement has to be read before the window is minimised, or the minimised state would be
  // saved. Each match overwrites the one before, so the last window found wins.
  if (GetWindowPlacement(window, &placement)) state->placement = placement;
  ShowWindow(window, SW_MINIMIZE);
  ShowCursor(TRUE);
  state->last = window;
  return TRUE;
}

}  // namespace

int XxxMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  // Texts stay UTF-8 all the way to the box.
  return MessageBoxA(owner, text != nullptr ? text : "", caption, type);
}

HWND XxxMinimizeTopmostWindows(WINDOWPLACEMENT* placement) {
  SMinimizeState state{};
  EnumWindows(MinimizeIfTopmost, reinterpret_cast<LPARAM>(&state));
  if (placement != nullptr) {
    placement->length = sizeof(WINDOWPLACEMENT);
    if (state.last != nullptr) *placement = state.placement;
  }
  return state.last;
}

HWND XxxMessageBoxWindow(HWND owner, const char* text, const char* caption, bool withClose) {
  if (text == nullptr) text = "";
  // Measure the text: its widest line and its number of lines, in the box
  // font, scaled to points.
  SXxxBoxFontMetrics font{};
  XxxGetBoxFontMetrics(&font);
  int widest = 0;
  int lines = 0;
  // Counts lines, not line breaks: an empty text has one line, and "a\n" has two, the second
  // empty.
  for (const char* line = text;; ++lines) {
    const char* end = std::strchr(line, '\n');
    const size_t length = end != nullptr ? static_cast<size_t>(end - line) : std::strlen(line);
    widest = std::max(widest, XxxBoxTextWidth(line, length));
    if (end == nullptr) {
      ++lines;
      break;
    }
    line = end + 1;
  }
  const int lineHeight = font.ascent + font.descent + font.internalLeading + font.externalLeading;
  const int textWidth = MulDiv(widest, 72, font.logPixelsX);
  const int textHeight = MulDiv(lines * lineHeight, 72, font.logPixelsY);

  // A text 40 wide with a button gives max(40, 90) + 32 = 122, placing the text at x = 41 and the
  // button at 16. The extra height of 59 holds 24 above the text's height, the 25 of the button
  // and 10 below it.
  const int clientWidth = withClose ? std::max(textWidth, XXX_BOX_BUTTON_WIDTH) + 32 : textWidth + 32;
  const int clientHeight = withClose ? std::max(textHeight, XXX_BOX_BUTTON_HEIGHT) + 59 : textHeight + 24;
  HWND window = XxxCreateBoxWindow(owner, caption, clientWidth, clientHeight, BoxWindowProc);
  if (window == nullptr) return nullptr;
  if (!XxxAddBoxControl(window, XXX_BOX_TEXT_ID, false, text, (clientWidth - textWidth) / 2, 16, textWidth,
                        textHeight) ||
      (withClose && !XxxAddBoxControl(window, XXX_BOX_CLOSE_ID, true, "Close",
                                      (clientWidth - XXX_BOX_BUTTON_WIDTH) / 2, textHeight + 24,
                                      XXX_BOX_BUTTON_WIDTH, XXX_BOX_BUTTON_HEIGHT))) {
    DestroyWindow(window);
    return nullptr;
  }
  ShowWindow(window, SW_SHOWNORMAL);
  // Handles what is already queued for this window, without waiting, so that the box can paint
  // before the caller goes on working.
  MSG message;
  while (PeekMessageA(&message, window, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  return window;
}

void XxxMessageBoxWindowSetText(HWND window, const char* text) { XxxSetBoxControlText(window, XXX_BOX_TEXT_ID, text); }

void XxxMessageBoxWindowEnableClose(HWND window, bool enable) {
  XxxEnableBoxControl(window, XXX_BOX_CLOSE_ID, enable);
}

void XxxMessageBoxWindowClose(HWND window) { DestroyWindow(window); }
