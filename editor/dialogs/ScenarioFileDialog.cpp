/*
 * Runs the system's Open or Save dialog with a child panel that describes the selected scenario.
 * Run passes the object to HookProcedure, which stores it in the user data of the panel, the
 * preview and the frame, where the static procedures find it again. A new selection or folder goes
 * to FileChanged, which loads m_Info and refills the panel. Picking a map or clicking the picture
 * changes just m_nCurrentMap and repaints. Each paint composes the picture anew from m_Info and
 * m_nCurrentMap.
 */
#include "editor/dialogs/ScenarioFileDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/dialogs/MinimapPreview.h"
#include "editor/dialogs/ScenarioPaths.h"
#include "editor/shell/EditorDocument.h"
#include "files/FileUtils.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Room for a path the user picks; a longer one is asked again with the size
// the dialog answers.
constexpr size_t kPathRoom = 32768;

// Null for a window that HookProcedure has not tagged yet, so callers must fall back to default
// handling; WM_SETFONT, for one, reaches a dialog before WM_INITDIALOG.
CHookFileDialog* ObjectOf(HWND window) {
  return reinterpret_cast<CHookFileDialog*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

}  // namespace

// ---------------------------------------------------------------------------
// CHookFileDialog

bool CHookFileDialog::Run(bool open, HINSTANCE instance, UINT templateId, int previewId, const char* initialPath,
                          const char* defaultExtension, const char* filter, HWND owner) {
  // Clears what an earlier run left, so that one object can run again and a cancelled run leaves
  // GetPath empty.
  m_hFrame = nullptr;
  m_hChild = nullptr;
  m_pfnFrameProc = nullptr;
  m_pfnPreviewProc = nullptr;
  m_bFirstSelectionSeen = false;
  m_nPreviewId = previewId;
  m_strPath.clear();
  m_strInitialFolder.clear();
  m_strInitialName.clear();
  if (initialPath != nullptr && *initialPath != 0) {
    const std::string folder = GetPathDirectory(initialPath);
    // Without a folder the whole string is the offered name, and the null lpstrInitialDir below
    // leaves the starting folder to the system.
    m_strInitialName = folder.empty() ? std::string(initialPath) : GetPathFileName(initialPath);
    // The folder without its closing separator, as the dialog shows it.
    m_strInitialFolder = folder;
    // The size test keeps a lone "\", which would otherwise become empty and count as no folder at
    // all.
    if (m_strInitialFolder.size() > 1 && (m_strInitialFolder.back() == '\\' || m_strInitialFolder.back() == '/'))
      m_strInitialFolder.pop_back();
  }
  // The system reads the offered name from this buffer and writes the chosen path back into it, so
  // it needs room for the longer of the two.
  m_Buffer.assign(std::max(kPathRoom, m_strInitialName.size() + 1), '\0');
  // The terminator is not copied; it comes from the zero fill above, which leaves at least one
  // byte after the name.
  std::memcpy(m_Buffer.data(), m_strInitialName.c_str(), m_strInitialName.size());

  // "a|b|c|d||" becomes the system's pairs closed by two zeros.
  std::string pairs = filter != nullptr ? filter : "";
  // From here on the string has zeros inside, so it must be handed over as a raw buffer and not
  // copied by C string functions. The two zeros appended below end the list even when the filter
  // is null.
  std::replace(pairs.begin(), pairs.end(), '|', '\0');
  pairs.push_back('\0');
  pairs.push_back('\0');

  OPENFILENAMEA request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = owner;
  request.hInstance = instance;
  request.lpstrFilter = pairs.c_str();
  request.lpstrFile = m_Buffer.data();
  request.nMaxFile = static_cast<DWORD>(m_Buffer.size());
  request.lpstrInitialDir = m_strInitialFolder.empty() ? nullptr : m_strInitialFolder.c_str();
  request.lpstrDefExt = defaultExtension;
  // Comes back to HookProcedure with WM_INITDIALOG, the only message that carries the request.
  request.lCustData = reinterpret_cast<LPARAM>(this);
  request.lpfnHook = HookProcedure;
  request.lpTemplateName = MAKEINTRESOURCEA(static_cast<WORD>(templateId));
  // OFN_EXPLORER makes the template a child of the system's dialog and delivers its events as
  // WM_NOTIFY. A dialog with a hook can be resized only when OFN_ENABLESIZING is given, and Sizing
  // depends on that.
  request.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATE | OFN_HIDEREADONLY | OFN_ENABLESIZING |
                  (open ? OFN_FILEMUSTEXIST : OFN_OVERWRITEPROMPT);
  const BOOL chosen = open ? GetOpenFileNameA(&request) : GetSaveFileNameA(&request);
  // Both windows are gone once the call returns; null handles make AskFilePath, RefreshPanel and
  // UpdateMapPart return early.
  m_hFrame = nullptr;
  m_hChild = nullptr;
  if (!chosen) return false;
  m_strPath.assign(m_Buffer.data(), strnlen(m_Buffer.data(), m_Buffer.size()));
  return true;
}

// CDM_GETFILEPATH answers the size needed with its terminator, or a negative number on failure. A
// path needing 400 bytes does not fit the first 260, so the buffer grows to 400 and the second
// round takes it. If the answer has grown again by then, the result is false.
bool CHookFileDialog::AskFilePath(std::string* path) const {
  if (m_hFrame == nullptr) return false;
  std::vector<char> buffer(MAX_PATH);
  for (int round = 0; round < 2; ++round) {
    const LRESULT needed = SendMessageA(m_hFrame, CDM_GETFILEPATH, static_cast<WPARAM>(buffer.size()),
                                        reinterpret_cast<LPARAM>(buffer.data()));
    if (needed <= 0) return false;
    if (static_cast<size_t>(needed) <= buffer.size()) {
      path->assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
      return true;
    }
    buffer.assign(static_cast<size_t>(needed), '\0');
  }
  return false;
}

UINT_PTR CHookFileDialog::HookProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* request = reinterpret_cast<const OPENFILENAMEA*>(lParam);
    auto* self = reinterpret_cast<CHookFileDialog*>(request->lCustData);
    // The hook receives the panel's handle; the system's own dialog is its parent, and it is the
    // parent that answers CDM_GETFILEPATH and gets WM_SIZING.
    self->m_hFrame = GetParent(dialog);
    self->m_hChild = dialog;
    SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    if (HWND preview = GetDlgItem(dialog, self->m_nPreviewId)) {
      // The pointer goes in before the window procedure is swapped, because PreviewProcedure looks
      // its object up there. The frame below follows the same order.
      SetWindowLongPtrA(preview, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->m_pfnPreviewProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(preview, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CHookFileDialog::PreviewProcedure)));
    }
    if (self->m_hFrame != nullptr) {
      SetWindowLongPtrA(self->m_hFrame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      self->m_pfnFrameProc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(self->m_hFrame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CHookFileDialog::FrameProcedure)));
    }
    self->Initialised();
    return TRUE;
  }
  CHookFileDialog* self = ObjectOf(dialog);
  if (self == nullptr) return FALSE;
  if (message == WM_NOTIFY) {
    const auto* note = reinterpret_cast<const OFNOTIFYA*>(lParam);
    if (note->hdr.code == CDN_FILEOK) {
      if (!self->FileOk()) {
        // For CDN_FILEOK the system reads the answer from DWLP_MSGRESULT; nonzero together with a
        // TRUE return keeps the dialog open.
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, 1);
        return TRUE;
      }
      return FALSE;
    }
    if (note->hdr.code == CDN_SELCHANGE || note->hdr.code == CDN_FOLDERCHANGE) {
      // Whichever of the two notifications comes first triggers this, once in a run and before
      // FileChanged fills the panel.
      if (!self->m_bFirstSelectionSeen) {
        self->m_bFirstSelectionSeen = true;
        self->FirstSelection();
      }
      std::string path;
      // A null path tells the object that nothing usable is selected, so that the panel is emptied
      // instead of showing the previous file.
      if (self->AskFilePath(&path)) self->FileChanged(path.c_str());
      else self->FileChanged(nullptr);
      InvalidateRect(dialog, nullptr, TRUE);
    }
    return FALSE;
  }
  if (message == WM_COMMAND) return self->Command(HIWORD(wParam), wParam, lParam) ? TRUE : FALSE;
  return FALSE;
}

// Takes painting and left clicks over completely, so the control's own drawing for them does not
// run; other messages go on to its former procedure.
LRESULT CHookFileDialog::PreviewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CHookFileDialog* self = ObjectOf(window);
  if (self == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  if (message == WM_PAINT) {
    PAINTSTRUCT paint{};
    // BeginPaint also validates the window; without it Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(window, &paint);
    self->PaintPreview(window, dc);
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_LBUTTONDOWN) {
    self->PreviewClicked();
    return 0;
  }
  return self->m_pfnPreviewProc != nullptr ? CallWindowProcA(self->m_pfnPreviewProc, window, message, wParam, lParam)
                                           : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CHookFileDialog::FrameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CHookFileDialog* self = ObjectOf(window);
  if (self == nullptr) return DefWindowProcA(window, message, wParam, lParam);
  // Runs before the former procedure, which therefore already sees the corrected rectangle.
  if (message == WM_SIZING) self->Sizing(wParam, reinterpret_cast<RECT*>(lParam));
  return self->m_pfnFrameProc != nullptr ? CallWindowProcA(self->m_pfnFrameProc, window, message, wParam, lParam)
                                         : DefWindowProcA(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// The preview picture

bool ComposeScenarioPreview(const CScenarioInfo& info, int map, DWORD faceColour, DWORD* out) {
  // Filled before the checks, so each false return leaves a plain picture and a smaller image gets
  // its border.
  std::fill(out, out + kMinimapPreviewPixelCount, faceColour);
  if (info.failed || map < 0 || map >= static_cast<int>(info.maps.size())) return false;
  const SScenarioInfoMap& entry = info.maps[static_cast<size_t>(map)];
  if (entry.pixels.size() != static_cast<size_t>(kMinimapPreviewPixelCount)) return false;
  // Sizes outside 0 to 192 are cut to that range, which keeps the loops within both arrays
  // whatever the file says.
  const LONG width = std::clamp<LONG>(entry.imageWidth, 0, kMinimapPreviewSide);
  const LONG height = std::clamp<LONG>(entry.imageHeight, 0, kMinimapPreviewSide);
  const bool full = width >= kMinimapPreviewSide && height >= kMinimapPreviewSide;
  const LONG left = full ? 0 : (kMinimapPreviewSide - width) / 2;
  const LONG top = full ? 0 : (kMinimapPreviewSide - height) / 2;
  // Source rows are 192 pixels apart even for a smaller image, which sits in the upper left corner
  // of its array. An image of 128 x 96 is moved to left 32, top 48.
  for (LONG y = 0; y < height; ++y)
    for (LONG x = 0; x < width; ++x)
      out[(top + y) * kMinimapPreviewSide + left + x] = entry.pixels[static_cast<size_t>(y * kMinimapPreviewSide + x)];
  return true;
}

// ---------------------------------------------------------------------------
// CScenarioFileDialog

CScenarioFileDialog::CScenarioFileDialog() { m_Info.Reset(false); }

CScenarioFileDialog::~CScenarioFileDialog() {
  // m_pBits points into the bitmap's memory and goes with it, so it is not freed separately.
  if (m_hBitmap != nullptr) DeleteObject(m_hBitmap);
}

bool CScenarioFileDialog::Prepare() {
  m_nCurrentMap = 0;
  m_Info.Reset(false);
  // The bitmap is made once and reused by later runs; only the map and the summary start afresh.
  if (m_hBitmap != nullptr) return true;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kMinimapPreviewSide;
  // A negative height stores the top row first, the row order ComposeScenarioPreview writes.
  info.bmiHeader.biHeight = -kMinimapPreviewSide;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  m_hBitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Stays null when the bitmap could not be made; PaintPreview then composes in a buffer of its
  // own.
  m_pBits = static_cast<DWORD*>(bits);
  return m_hBitmap != nullptr;
}

bool CScenarioFileDialog::RunScenarioFileDialog(bool open, const char* initialPath) {
  const std::string trimmed = StripScenarioExtension(initialPath != nullptr ? initialPath : "");
  // The + 1 skips the dot, as lpstrDefExt takes an extension without it.
  return Run(open, GetModuleHandleA(nullptr), kScenarioFileTemplate, kScenarioFilePreview,
             trimmed.empty() ? nullptr : trimmed.c_str(), kScenarioExtension + 1, kScenarioFileFilter, EditorMainWindow());
}

void CScenarioFileDialog::FileChanged(const char* path) {
  m_nCurrentMap = 0;
  // Load keeps the image setting of the last Reset, so this true is what makes it read pictures.
  m_Info.Reset(true);
  if (path != nullptr && *path != 0) {
    // The path may lack its extension when the name was typed: "island" is tried as it stands
    // first, then with the scenario extension added. If both fail, m_Info stays failed and the
    // panel is blanked.
    if (!m_Info.Load(path) && !EndsWithNoCase(path, kScenarioExtension))
      m_Info.Load((std::string(path) + kScenarioExtension).c_str());
  }
  RefreshPanel();
}

int CScenarioFileDialog::SelectedMapData() const {
  HWND list = GetDlgItem(GetChild(), kScenarioFileMapList);
  const LRESULT index = SendMessageA(list, CB_GETCURSEL, 0, 0);
  // CB_GETCURSEL answers -1 when nothing is selected.
  if (index < 0) return -1;
  return static_cast<int>(SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// Compares item data, which is an index into m_Info.maps, and not list positions, since a combo
// box that sorts would order the names differently. Without a match the selection stays as it was.
void CScenarioFileDialog::SelectMapData(int data) {
  HWND list = GetDlgItem(GetChild(), kScenarioFileMapList);
  const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i)
    if (static_cast<int>(SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == data) {
      SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return;
    }
}

void CScenarioFileDialog::RefreshPanel() {
  HWND child = GetChild();
  // There is no panel before WM_INITDIALOG or after the run.
  if (child == nullptr) return;
  HWND list = GetDlgItem(child, kScenarioFileMapList);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  if (m_Info.failed) {
    EnableWindow(list, FALSE);
    for (int id : {kScenarioFileName, kScenarioFileDescription, kScenarioFilePlayers, kScenarioFileAuthor})
      SetDlgItemTextA(child, id, "");
  } else {
    for (size_t i = 0; i < m_Info.maps.size(); ++i) {
      const LRESULT index = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_Info.maps[i].name.c_str()));
      // CB_ADDSTRING answers the position the name got, which may differ from i; the item data
      // ties the entry to its map.
      if (index >= 0) SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(i));
    }
    // With a single map there is nothing to choose, so the list shows it but stays disabled.
    EnableWindow(list, m_Info.maps.size() > 1 ? TRUE : FALSE);
    // Matches the m_nCurrentMap of 0 that FileChanged set. CB_SETCURSEL sends no notification, so
    // Command does not run and UpdateMapPart has to be called below.
    SelectMapData(0);
    SetDlgItemTextA(child, kScenarioFileName, m_Info.name.c_str());
    SetDlgItemTextA(child, kScenarioFileDescription, m_Info.description.c_str());
    SetDlgItemTextA(child, kScenarioFilePlayers, m_Info.suggestedPlayers.c_str());
    SetDlgItemTextA(child, kScenarioFileAuthor, m_Info.author.c_str());
  }
  UpdateMapPart();
}

void CScenarioFileDialog::UpdateMapPart() {
  HWND child = GetChild();
  if (child == nullptr) return;
  // Only marks the preview as dirty; the WM_PAINT that follows reaches PaintPreview, which reads
  // the new m_nCurrentMap.
  InvalidateRect(GetDlgItem(child, kScenarioFilePreview), nullptr, TRUE);
  // Stays empty for a failed summary or an index without a map, which clears the old size.
  char text[64] = "";
  if (!m_Info.failed && m_nCurrentMap >= 0 && m_nCurrentMap < static_cast<int>(m_Info.maps.size())) {
    const SScenarioInfoMap& map = m_Info.maps[static_cast<size_t>(m_nCurrentMap)];
    std::snprintf(text, sizeof text, "size: %ldx%ld", static_cast<long>(map.width), static_cast<long>(map.height));
  }
  SetDlgItemTextA(child, kScenarioFileMapSize, text);
}

void CScenarioFileDialog::PaintPreview(HWND window, HDC dc) {
  RECT client{};
  GetClientRect(window, &client);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // The picture's pixels are 0x00RRGGBB; the face colour is 0x00BBGGRR.
  const DWORD faceRgb = ((face & 0xFFu) << 16) | (face & 0xFF00u) | ((face >> 16) & 0xFFu);
  std::vector<DWORD> scratch;
  DWORD* picture = m_pBits;
  if (picture == nullptr) {
    scratch.resize(static_cast<size_t>(kMinimapPreviewPixelCount));
    picture = scratch.data();
  }
  // False has two causes: a failed summary gets the text, while a readable scenario whose map has
  // no image shows the bare face colour.
  if (!ComposeScenarioPreview(m_Info, m_nCurrentMap, faceRgb, picture)) {
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    if (m_Info.failed) DrawTextA(dc, kScenarioNoPreview, -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kMinimapPreviewSide;
  info.bmiHeader.biHeight = -kMinimapPreviewSide;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // Covers any part of the control beyond the 192 x 192 picture, which is drawn unscaled at the
  // upper left.
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  StretchDIBits(dc, 0, 0, kMinimapPreviewSide, kMinimapPreviewSide, 0, 0, kMinimapPreviewSide, kMinimapPreviewSide,
                picture, &info, DIB_RGB_COLORS, SRCCOPY);
}

void CScenarioFileDialog::FirstSelection() {
  HWND frame = GetFrame();
  if (frame == nullptr) return;
  RECT place{};
  GetWindowRect(frame, &place);
  // Sets the width to exactly 530, so a wider frame shrinks too, and keeps the height. SWP_NOMOVE
  // makes the two zeros for the position irrelevant.
  SetWindowPos(frame, nullptr, 0, 0, kScenarioFileMinWidth, place.bottom - place.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CScenarioFileDialog::Sizing(WPARAM edge, RECT* rect) {
  if (rect == nullptr || rect->right - rect->left >= kScenarioFileMinWidth) return;
  // The edge being dragged gives way and the opposite one stays put. Dragging the left edge to 300
  // with the right at 700 gives a width of 400, so left is set back to 170. Other edges, top and
  // bottom included, adjust the right side.
  if (edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT) rect->left = rect->right - kScenarioFileMinWidth;
  else rect->right = rect->left + kScenarioFileMinWidth;
}

void CScenarioFileDialog::PreviewClicked() {
  // Steps through the maps in a circle: with three maps 0, 1, 2 and then 0 again. No selection
  // counts as -1 and leads to 0, as does an empty list of maps.
  int next = SelectedMapData() + 1;
  if (next < 0 || next >= static_cast<int>(m_Info.maps.size())) next = 0;
  m_nCurrentMap = next;
  SelectMapData(next);
  UpdateMapPart();
}

bool CScenarioFileDialog::Command(WORD code, WPARAM wParam, LPARAM) {
  // Only a confirmed pick in the map list is handled; HookProcedure reports the rest to the system
  // as not handled.
  if (code != CBN_SELENDOK || LOWORD(wParam) != kScenarioFileMapList) return false;
  const int data = SelectedMapData();
  // An answer of -1 or one beyond the maps falls back to map 0.
  m_nCurrentMap = data >= 0 && data < static_cast<int>(m_Info.maps.size()) ? data : 0;
  UpdateMapPart();
  return true;
}
