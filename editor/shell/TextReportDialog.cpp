// The text report window: its template in global memory, its two controls,
// its layout and its minimum size while the user drags a border.
#include "editor/shell/TextReportDialog.h"

#include <cstring>

#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

// Shows a long text in a modal window whose edit field and button are created at run time. Show
// builds an empty dialog template in memory and passes the object itself to DialogProc, which
// stores the pointer in the window and forwards the messages to OnInitDialog, OnSize and
// OnCommand. ComputeLayout supplies the rectangles both for creating the controls and for moving
// them. The window and control handles are valid while the dialog runs and are cleared when it is
// destroyed.
CTextReportDialog::CTextReportDialog(const char* caption, HINSTANCE instance, HWND parent, int width, int height,
                                     int minimumWidth, int minimumHeight)
    : m_hInstance(instance),
      m_hParent(parent),
      m_strCaption(caption != nullptr ? caption : kTextReportDefaultCaption),
      m_iWidth(width),
      m_iHeight(height),
      m_iMinWidth(minimumWidth),
      m_iMinHeight(minimumHeight) {}

CTextReportDialog::~CTextReportDialog() = default;

// The bottom 43 pixels are kept for the button. A client area of 400 x 300 gives a field of 0, 0,
// 400, 257 and a button of 165, 272, 235, 292, leaving 8 pixels below it.
void CTextReportDialog::ComputeLayout(int width, int height, RECT* field, RECT* button) {
  *field = {0, 0, width, height - 43};
  *button = {width / 2 - kTextReportButtonWidth / 2, height - 28, width / 2 + kTextReportButtonWidth / 2,
             height - 28 + kTextReportButtonHeight};
}

// Changes the rectangle in place during WM_SIZING. With a minimum width of 200, dragging the left
// edge to make 350..500 moves left back to 300, while dragging the right edge would move right
// instead.
void CTextReportDialog::KeepMinimumSize(WPARAM edge, RECT* r, int minimumWidth, int minimumHeight) {
  const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
  const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
  if (r->right - r->left < minimumWidth) {
    if (left)
      r->left = r->right - minimumWidth;
    else
      r->right = r->left + minimumWidth;
  }
  if (r->bottom - r->top < minimumHeight) {
    if (top)
      r->top = r->bottom - minimumHeight;
    else
      r->bottom = r->top + minimumHeight;
  }
}

// Edit controls break lines at a carriage return and line feed pair. The text is expected with
// bare line feeds, since an existing carriage return is copied and another one added.
std::string CTextReportDialog::ShownText(const std::string& text) {
  std::string shown;
  shown.reserve(text.size() + 2048);
  for (char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

void CTextReportDialog::Layout(int width, int height) { ComputeLayout(width, height, &m_rcField, &m_rcButton); }

void CTextReportDialog::OnInitDialog() {
  RECT client{};
  GetClientRect(m_hDialog, &client);
  Layout(client.right - client.left, client.bottom - client.top);
  const std::string shown = ShownText(m_strText);
  HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
  m_hField = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", kTextReportEditStyle, m_rcField.left, m_rcField.top,
                             m_rcField.right - m_rcField.left, m_rcField.bottom - m_rcField.top, m_hDialog, nullptr,
                             m_hInstance, nullptr);
  if (m_hField != nullptr) {
    SendMessageA(m_hField, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    SendMessageA(m_hField, EM_LIMITTEXT, static_cast<WPARAM>(shown.size()), 0);
    SetWindowTextA(m_hField, shown.c_str());
  }
  m_hButton = CreateWindowExA(0, "BUTTON", "Ok", kTextReportButtonStyle, m_rcButton.left, m_rcButton.top,
                              m_rcButton.right - m_rcButton.left, m_rcButton.bottom - m_rcButton.top, m_hDialog,
                              nullptr, m_hInstance, nullptr);
  if (m_hButton != nullptr) {
    SendMessageA(m_hButton, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    // Lets the keyboard close the window at once; it goes with the FALSE that DialogProc returns
    // for WM_INITDIALOG.
    SetFocus(m_hButton);
  }
}

// The first WM_SIZE can arrive before OnInitDialog has made the controls, hence the null tests.
void CTextReportDialog::OnSize(int width, int height) {
  Layout(width, height);
  if (m_hField != nullptr)
    MoveWindow(m_hField, m_rcField.left, m_rcField.top, m_rcField.right - m_rcField.left,
               m_rcField.bottom - m_rcField.top, TRUE);
  if (m_hButton != nullptr)
    MoveWindow(m_hButton, m_rcButton.left, m_rcButton.top, m_rcButton.right - m_rcButton.left,
               m_rcButton.bottom - m_rcButton.top, TRUE);
}

void CTextReportDialog::OnCommand(int /*notification*/, int id, HWND control) {
  // The button is created without an id, so it is known by its handle. IDCANCEL is what the dialog
  // manager sends for Escape and the close box.
  if (id == IDCANCEL || (control != nullptr && control == m_hButton)) EndDialog(m_hDialog, 2);
}

INT_PTR CTextReportDialog::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CTextReportDialog*>(lParam);
    // Stored before the window is moved, because MoveWindow sends messages that come back here and
    // need the object.
    SetWindowLongPtrA(dialog, GWLP_USERDATA, lParam);
    self->m_hDialog = dialog;
    SetWindowTextA(dialog, self->m_strCaption.c_str());
    // -1 asks for centring: a window 400 wide on a screen 1024 wide starts at 512 - 200 = 312.
    const int x = self->m_iX == -1 ? GetSystemMetrics(SM_CXSCREEN) / 2 - self->m_iWidth / 2 : self->m_iX;
    const int y = self->m_iY == -1 ? GetSystemMetrics(SM_CYSCREEN) / 2 - self->m_iHeight / 2 : self->m_iY;
    MoveWindow(dialog, x, y, self->m_iWidth, self->m_iHeight, FALSE);
    ShowWindow(dialog, SW_SHOW);
    self->OnInitDialog();
    // FALSE keeps the dialog manager from moving the focus that OnInitDialog has set.
    return FALSE;
  }
  auto* self = reinterpret_cast<CTextReportDialog*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
  // Messages sent before WM_INITDIALOG find no object yet.
  if (self == nullptr) return FALSE;
  switch (message) {
    case WM_SIZE:
      self->OnSize(LOWORD(lParam), HIWORD(lParam));
      return TRUE;
    case WM_SIZING:
      KeepMinimumSize(wParam, reinterpret_cast<RECT*>(lParam), self->m_iMinWidth, self->m_iMinHeight);
      // A dialog procedure's return value says that the message was handled; the message's own
      // result goes through DWLP_MSGRESULT.
      SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
      return TRUE;
    case WM_COMMAND:
      self->OnCommand(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam));
      return TRUE;
    case WM_DESTROY:
      self->m_hDialog = self->m_hField = self->m_hButton = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

// A null argument keeps the text or caption of the previous call. If the memory cannot be had, no
// window appears and the caller is not told.
void CTextReportDialog::Show(const char* text, const char* caption) {
  if (text != nullptr) m_strText = text;
  if (caption != nullptr) m_strCaption = caption;
  // The zeroed bytes matter: after the header they read as no menu, the default class and no
  // title, and the control count stays 0.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kTextReportTemplateBytes);
  if (block == nullptr) return;
  auto* dialogTemplate = static_cast<DLGTEMPLATE*>(GlobalLock(block));
  if (dialogTemplate != nullptr) {
    dialogTemplate->style = kTextReportStyle;
    DialogBoxIndirectParamA(m_hInstance, dialogTemplate, m_hParent, DialogProc, reinterpret_cast<LPARAM>(this));
    GlobalUnlock(block);
  }
  GlobalFree(block);
}
