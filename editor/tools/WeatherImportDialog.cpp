/*
 * Runs the weather import's dialog modally on the caller's settings and returns whether it was
 * closed with "OK". RunWeatherImportDialog keeps the state on its stack and hands it over through
 * WM_INITDIALOG; the window's user data then gives it to each later command. Open fills the
 * controls from the settings, Store reads them back, and ImportCallback does the reading of files
 * and the copying of weather. A new path goes through PathChanged, which stores, reloads, refills
 * the source list and then updates the "Import" button, in that order.
 */
#include "editor/tools/WeatherImportDialog.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/controlkit/ControlKit.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/tools/WeatherImport.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"

namespace {

// The help button's command, which the dialog swallows.
constexpr int kHelpCommand = 9;

// Both pointers are borrowed and live as long as the modal call that owns this state.
struct SImportWeatherState {
  CEditorView* view = nullptr;
  SWeatherImportSettings* settings = nullptr;
  // The lower-cased path read last (empty at opening).
  std::string loaded;
  // Set once the dialog is filled: path edits before that read nothing.
  bool ready = false;
};

// Null for messages that come before WM_INITDIALOG, such as WM_SETFONT; the dialog procedure
// leaves those to the default handling.
SImportWeatherState* StateOf(HWND dialog) {
  return reinterpret_cast<SImportWeatherState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

std::string PathText(HWND dialog) {
  HWND edit = GetDlgItem(dialog, kImportWeatherPath);
  const int length = GetWindowTextLengthA(edit);
  // One extra byte takes the terminator GetWindowTextA writes: five characters need a buffer of
  // six. The resize below then drops the terminator and anything the reported length had too much.
  std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
  GetWindowTextA(edit, text.data(), static_cast<int>(text.size()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

// CB_ERR (-1) when nothing is selected, which UpdateButtons relies on.
int Selection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)); }

// "All" greys the other twelve boxes and keeps their states.
void ApplyAllRule(HWND dialog) {
  const bool all = IsDlgButtonChecked(dialog, kWeatherCategoryBoxes[kCategoryAll]) == BST_CHECKED;
  for (int c = kCategoryAll + 1; c < kWeatherCategoryCount; ++c)
    EnableWindow(GetDlgItem(dialog, kWeatherCategoryBoxes[c]), all ? FALSE : TRUE);
}

// The dialog's state into the settings: the path as typed, the two lists'
// selections and the boxes.
void Store(HWND dialog, SImportWeatherState& s) {
  SWeatherImportSettings& settings = *s.settings;
  settings.path = PathText(dialog);
  settings.from = Selection(dialog, kImportWeatherFrom);
  settings.to = Selection(dialog, kImportWeatherTo);
  // Greyed boxes are stored as well, so their checks survive while "All" is on.
  for (int c = 0; c < kWeatherCategoryCount; ++c)
    settings.categories.flags[c] = IsDlgButtonChecked(dialog, kWeatherCategoryBoxes[c]) == BST_CHECKED;
}

void FillSources(HWND dialog, const SImportWeatherState& s) {
  HWND list = GetDlgItem(dialog, kImportWeatherFrom);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  const auto& sources = s.settings->sources;
  EnableWindow(list, sources.empty() ? FALSE : TRUE);
  // An emptied list has no selection, so "From" becomes -1 and "Import" stays grey.
  if (sources.empty()) return;
  for (const SWeatherImportEntry& entry : sources)
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.name.c_str()));
  // CB_SETCURSEL sends no notice to the dialog, so UpdateButtons has to run after this.
  SendMessageA(list, CB_SETCURSEL, 0, 0);
}

void FillTargets(HWND dialog, const SImportWeatherState& s) {
  HWND list = GetDlgItem(dialog, kImportWeatherTo);
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  CEditorDocument* document = s.view != nullptr ? s.view->GetDocument() : nullptr;
  const int count = document != nullptr ? document->GetMapCount() : 0;
  for (int i = 0; i < count; ++i) {
    const CMap* map = document->GetMap(i);
    const std::string name =
        map != nullptr ? std::string(map->m_szName, strnlen(map->m_szName, sizeof(map->m_szName))) : std::string();
    // A missing map still adds an empty line, which keeps the line number equal to the map's
    // index.
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  // A remembered target beyond the open scenario's maps selects nothing; with 3 maps, an index of
  // 3 leaves "To" at -1.
  if (s.settings->to >= 0 && s.settings->to < count)
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(s.settings->to), 0);
}

// "Import" only with a source map and a target map chosen.
void UpdateButtons(HWND dialog, SImportWeatherState& s) {
  s.settings->from = Selection(dialog, kImportWeatherFrom);
  s.settings->to = Selection(dialog, kImportWeatherTo);
  const bool ready = !s.settings->sources.empty() && s.settings->from >= 0 && s.settings->to >= 0;
  EnableWindow(GetDlgItem(dialog, kImportWeatherImport), ready ? TRUE : FALSE);
}

// A path that differs from the one read last (ignoring case) is read.
void PathChanged(HWND dialog, SImportWeatherState& s) {
  std::string lower = PathText(dialog);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower != s.loaded) {
    // Remembered before the read, so a file that fails is not read again by the next notice for
    // the same path, for example when a message window takes the focus.
    s.loaded = lower;
    // The reload takes its path from the settings, so they must be stored first.
    Store(dialog, s);
    ImportCallback(s.view, *s.settings, true);
    FillSources(dialog, s);
  }
  UpdateButtons(dialog, s);
}

void Open(HWND dialog, SImportWeatherState* s) {
  // This comes first because setting the path text below sends EN_CHANGE straight back into the
  // dialog procedure, which needs the state.
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
  for (int c = 0; c < kWeatherCategoryCount; ++c)
    CheckDlgButton(dialog, kWeatherCategoryBoxes[c], s->settings->categories.flags[c] ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemTextA(dialog, kImportWeatherPath, s->settings->path.c_str());
  ApplyAllRule(dialog);
  FillSources(dialog, *s);
  FillTargets(dialog, *s);
  WXCenterWindow(dialog, nullptr);
  s->ready = true;
  // Reads the remembered path once. An empty path equals the empty "loaded" and only updates the
  // button.
  PathChanged(dialog, *s);
}

void Browse(HWND dialog, SImportWeatherState& s) {
  std::string chosen;
  const std::string proposed = PathText(dialog);
  if (!GetEditorDocumentShell().ChooseOpenPath(proposed.c_str(), &chosen) || chosen.empty()) return;
  // The EN_CHANGE from this already reads the file; the call after it then finds the path
  // unchanged.
  SetDlgItemTextA(dialog, kImportWeatherPath, chosen.c_str());
  PathChanged(dialog, s);
}

INT_PTR ImportWeatherProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    Open(dialog, reinterpret_cast<SImportWeatherState*>(lParam));
    return TRUE;
  }
  SImportWeatherState* s = StateOf(dialog);
  if (s == nullptr || message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  switch (id) {
    case IDOK:
      Store(dialog, *s);
      EndDialog(dialog, 1);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
    case kHelpCommand:
      return TRUE;
    case kImportWeatherBrowse:
      if (code == BN_CLICKED) Browse(dialog, *s);
      return TRUE;
    case kImportWeatherImport:
      // A command can be sent to the dialog even while the button is disabled, so its state is
      // checked here too.
      if (code != BN_CLICKED || !IsWindowEnabled(GetDlgItem(dialog, kImportWeatherImport))) return TRUE;
      Store(dialog, *s);
      ImportCallback(s->view, *s->settings, false);
      return TRUE;
    case kImportWeatherPath:
      if (code == EN_KILLFOCUS || (code == EN_CHANGE && s->ready)) PathChanged(dialog, *s);
      return TRUE;
    case kImportWeatherFrom:
    case kImportWeatherTo:
      if (code == CBN_SELENDOK || code == CBN_SELCHANGE) UpdateButtons(dialog, *s);
      return TRUE;
    default:
      // The box ids are defined in another source file and are no compile-time constants here, so
      // they cannot be case labels.
      if (id == kWeatherCategoryBoxes[kCategoryAll] && code == BN_CLICKED) ApplyAllRule(dialog);
      return FALSE;
  }
}

}  // namespace

bool RunWeatherImportDialog(CEditorView* view, SWeatherImportSettings& settings) {
  SImportWeatherState state;
  state.view = view;
  state.settings = &settings;
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kImportWeatherDialog),
                                         EditorMainWindow(), ImportWeatherProc, reinterpret_cast<LPARAM>(&state));
  // DialogBoxParamA gives -1 or 0 when the dialog cannot run, so only the 1 from "OK" counts.
  return result == 1;
}
