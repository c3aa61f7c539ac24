// The about box: its texts looked up in the version block by their own
// resource wording, and the notice's font for the time the box is open.
#include "editor/shell/AboutBox.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/controlkit/ControlKit.h"
#include "core/objects/XxxVersion.h"
#include "editor/dialogs/EditorDialogCommands.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorMain.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/OptionsDialog.h"
#include "editor/tools/MapImport.h"
#include "editor/tools/PropertyChanges.h"
#include "editor/tools/StartLocations.h"
#include "editor/tools/TerrainReplace.h"
#include "editor/tools/WeatherImport.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Process.h"
#include "platform/win32/Win32SystemInfo.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Each control's own text in the dialog template is the name of the version entry it shows. The
// loop reads that name, appends it to kAboutVersionPath, looks the path up and replaces the text
// with the value found. A control whose entry is missing keeps its template text, and so do all
// three when the block can't be read.
void ShowVersionTexts(HWND dialog) {
  char program[260] = "";
  GetModuleFileNameA(nullptr, program, sizeof program);
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(program, &handle);
  if (size == 0) return;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoA(program, handle, size, block.data())) return;
  for (int id = kAboutDescription; id <= kAboutCopyright; ++id) {
    char name[128] = "";
    GetDlgItemTextA(dialog, id, name, sizeof name);
    const std::string path = std::string(kAboutVersionPath) + name;
    void* value = nullptr;
    UINT length = 0;
    // The value points into the block's own buffer, so block has to outlive the loop that uses it.
    if (!VerQueryValueA(block.data(), path.c_str(), &value, &length) || value == nullptr) continue;
    // For the version control the entry only has to exist; its text comes from kEditorVersionText,
    // parsed and formatted anew. If either step fails, the control stays as it was.
    if (id != kAboutVersion) {
      SetDlgItemTextA(dialog, id, static_cast<const char*>(value));
      continue;
    }
    XxxVersion version{};
    char text[64] = "";
    if (version.Parse(kEditorVersionText) && version.Format(text, sizeof text, true) >= 0)
      SetDlgItemTextA(dialog, id, text);
  }
}

INT_PTR AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG: {
      WXCenterWindow(dialog, nullptr);
      HDC dc = GetDC(dialog);
      // Without a device context the standard logical resolution stands in, so the font height can
      // still be worked out.
      const int perInch = dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : XXX_GDI_LOGICAL_PIXELS;
      if (dc != nullptr) ReleaseDC(dialog, dc);
      HFONT font = CreateFontA(AboutNoticeFontHeight(perInch), 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
      // The dialog's user slot carries the font from here to WM_DESTROY, which deletes it. A null
      // font is stored too and skipped there.
      SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(font));
      if (font != nullptr) SendDlgItemMessageA(dialog, kAboutNotice, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
      ShowVersionTexts(dialog);
      // TRUE lets the dialog manager give the focus to the default control.
      return TRUE;
    }
    case WM_COMMAND:
      // Escape and the close button arrive as IDCANCEL, so this one test covers each way of
      // closing the box.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY: {
      auto font = reinterpret_cast<HFONT>(GetWindowLongPtrA(dialog, DWLP_USER));
      if (font != nullptr) {
        // The notice still exists while its parent handles WM_DESTROY, so it is put back to the
        // system font before the one it was using is deleted.
        SendDlgItemMessageA(dialog, kAboutNotice, WM_SETFONT, 0, 0);
        DeleteObject(font);
      }
      SetWindowLongPtrA(dialog, DWLP_USER, 0);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

int AboutNoticeFontHeight(int pixelsPerInch) {
  // A point is 1/72 inch. At 96 pixels per inch 7 * 96 / 72 = 9.33 gives -9, at 120 it is 11.67
  // and gives -12. The minus sign makes CreateFontA take the number as character height rather
  // than cell height.
  return -static_cast<int>(std::lround(kAboutNoticePoints * pixelsPerInch / 72.0));
}

void EditorRegisterVersionStrings() {
  XxxSetProgramVersionStrings({{"FileDescription", kEditorTitle},
                               {"FileVersion", kEditorVersionText},
                               {"LegalCopyright", "Copyright (C) Duskmere. All rights reserved."}});
}

void ShowAboutBox(HWND parent) {
  DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kAboutBoxDialog), parent, AboutProc, 0);
}

// The tests run one after the other without an else, and a command that matches none of them does
// nothing. The view may be null here, as HasStartLocation's own test shows.
void IEditorCommandTargets::RunCommand(UINT command) {
  if (command == 40008) ShowAboutBox(EditorMainWindow());
  if (command == 40023) ShowOptionsDialog(EditorMainWindow());
  if (command == kTerrainStatisticCommand) TerrainReplaceTool().Run(g_pActiveView);
  if (command == kGoToStartLocationCommand) GoToStartLocation(g_pActiveView);
  if (command == kDeleteStartLocationCommand) DeleteStartLocation(g_pActiveView);
  if (command == kMapPropertiesCommand) MapPropertiesAction().Run(g_pActiveView);
  if (command == kPlayerPropertiesCommand) PlayerPropertiesAction().Run(g_pActiveView);
  if (command == kScenarioPropertiesCommand) ScenarioPropertiesAction().Run(g_pActiveView, false);
  if (command == kSoundEditorCommand) SoundEditorAction().Run(g_pActiveView);
  if (command == kImportMapCommand) ImportMapCommand(g_pActiveView);
  if (command == kImportWeatherCommand) ImportWeatherCommand(g_pActiveView);
  if (command == kExportMinimapCommand) ExportMinimapCommand();
  if (command == kCampaignEditorCommand) CampaignEditorCommand();
}

bool IEditorCommandTargets::HasStartLocation(int player) {
  CEditorView* view = g_pActiveView;
  if (view == nullptr || view->GetDocument() == nullptr || player < 0 || player >= kScenarioPlayerSlots) return false;
  // An iX of -1 marks a slot without a start location; iY plays no part in the test. The player
  // number is checked against the slot count before it indexes the array.
  return view->GetDocument()->m_aStartLocations[player].iX != -1;
}
