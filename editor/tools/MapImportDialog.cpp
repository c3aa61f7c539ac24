/*
 * Runs the modal dialog that fills an SMapImportSettings. RunMapImportDialog lists the open
 * scenario's maps, hands a request to CMapImportDialog and copies the settings back on OK. Inside,
 * Proc finds the object through the window's user data and passes commands to OnCommand. A changed
 * path goes through PathChanged, which reads the map names of that file and refills the source
 * list, and the OK button follows from that list. The controls hold the state while the dialog is
 * open; Store reads them back into the request.
 */
#include "editor/tools/MapImportDialog.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/tools/WeatherImport.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"

// Takes the names from the entries that the weather import's reader yields. A file that is read
// but has no maps counts as a failure too, and names is empty whenever false is returned for a
// valid pointer.
bool ReadScenarioMapNames(const std::string& path, std::vector<std::string>* names) {
  if (names == nullptr) return false;
  names->clear();
  std::vector<SWeatherImportEntry> maps;
  if (path.empty() || !ReadScenarioMapWeathers(path.c_str(), maps)) return false;
  for (const SWeatherImportEntry& map : maps) names->push_back(map.name);
  return !names->empty();
}

// Only a reference to the request is kept, so the request must outlive the dialog; the results are
// read from it afterwards.
CMapImportDialog::CMapImportDialog(CMapImportRequest& request, std::vector<std::string> targets, HWND parent)
    : request_(request), targets_(std::move(targets)), parent_(parent) {}

// The object's address travels as the init parameter and stays valid because the call returns only
// after the dialog has closed. A dialog that cannot be created yields a value other than IDOK,
// which the caller treats like a cancel.
INT_PTR CMapImportDialog::DoModal() {
  return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kMapImportDialog), parent_, Proc,
                         reinterpret_cast<LPARAM>(this));
}

INT_PTR CMapImportDialog::Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CMapImportDialog*>(lParam);
    // Stored before OnInitDialog, because filling the controls already sends notifications that
    // come back through this procedure.
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    self->dialog_ = dialog;
    return self->OnInitDialog();
  }
  auto* self = reinterpret_cast<CMapImportDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  // Windows sends some messages before WM_INITDIALOG, while the user data is still zero; they are
  // left to the default handling.
  if (self == nullptr || message != WM_COMMAND) return FALSE;
  return self->OnCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
}

bool CMapImportDialog::Checked(int id) const { return IsDlgButtonChecked(dialog_, id) == BST_CHECKED; }

BOOL CMapImportDialog::OnInitDialog() {
  const SMapImportSettings& settings = request_.settings;
  // The map box must be set before FillTargets, which reads it to decide whether a new map may be
  // offered.
  CheckDlgButton(dialog_, kMapImportMapBox, settings.map ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog_, kMapImportLocationsBox, settings.locations ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog_, kMapImportLightsBox, settings.lights ? BST_CHECKED : BST_UNCHECKED);
  FillTargets();
  SetDlgItemTextA(dialog_, kMapImportPath, settings.path.c_str());
  FillSources();
  CheckRadioButton(dialog_, kMapImportOverwriteRadio, kMapImportAppendRadio,
                   settings.overwrite ? kMapImportOverwriteRadio : kMapImportAppendRadio);
  CheckDlgButton(dialog_, kMapImportTriggersBox, settings.triggers ? BST_CHECKED : BST_UNCHECKED);
  EnableTriggerRadios();
  // Setting the path text above sends EN_CHANGE. Handled at that point, it would run Store and
  // overwrite the request's settings from controls that are not filled yet, such as the trigger
  // box. From here on such changes count.
  ready_ = true;
  // The request's path is loaded at opening (when it is not empty).
  PathChanged();
  return TRUE;
}

void CMapImportDialog::EnableTriggerRadios() {
  const BOOL enable = Checked(kMapImportTriggersBox) ? TRUE : FALSE;
  EnableWindow(GetDlgItem(dialog_, kMapImportOverwriteRadio), enable);
  EnableWindow(GetDlgItem(dialog_, kMapImportAppendRadio), enable);
}

void CMapImportDialog::FillTargets() {
  HWND list = GetDlgItem(dialog_, kMapImportTo);
  if (list == nullptr) return;
  const LRESULT current = SendMessageA(list, CB_GETCURSEL, 0, 0);
  // The choice is remembered by item data, not by position, since the list is rebuilt. With
  // nothing selected it is 0, which is also the data of the new-map entry: at opening that entry
  // is chosen if it is offered, else the first map.
  const LRESULT remembered = current >= 0 ? SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(current), 0) : 0;
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  for (std::size_t i = 0; i < targets_.size(); ++i) {
    const LRESULT index = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(targets_[i].c_str()));
    // The data is the map's index plus one, which leaves 0 for the new map. The index comes from
    // the reply to CB_ADDSTRING, so it also holds if the list sorts its entries.
    SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(i + 1));
  }
  // A new map is offered only when the map itself is imported and the scenario has fewer than two
  // maps.
  if (Checked(kMapImportMapBox) && targets_.size() < 2) {
    const LRESULT index = SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kMapImportNewMap));
    SendMessageA(list, CB_SETITEMDATA, static_cast<WPARAM>(index), 0);
  }
  // The entry chosen before, else the first map.
  const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
  LRESULT select = -1;
  for (LRESULT i = 0; i < count && select < 0; ++i)
    if (SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == remembered) select = i;
  for (LRESULT i = 0; i < count && select < 0; ++i)
    if (SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == 1) select = i;
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

void CMapImportDialog::FillSources() {
  HWND list = GetDlgItem(dialog_, kMapImportFrom);
  if (list == nullptr) return;
  SendMessageA(list, CB_RESETCONTENT, 0, 0);
  // An empty list is disabled and has no selection, which makes UpdateButtons disable OK.
  if (request_.sourceMaps.empty()) {
    EnableWindow(list, FALSE);
    return;
  }
  EnableWindow(list, TRUE);
  for (const std::string& name : request_.sourceMaps)
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  SendMessageA(list, CB_SETCURSEL, 0, 0);
}

void CMapImportDialog::UpdateButtons() {
  const LRESULT from = SendDlgItemMessageA(dialog_, kMapImportFrom, CB_GETCURSEL, 0, 0);
  // Without a selection this stores -1, but OK is then disabled, so that value does not leave by
  // way of OK.
  request_.settings.source = static_cast<int>(from);
  const bool ok = !request_.sourceMaps.empty() && from >= 0;
  EnableWindow(GetDlgItem(dialog_, IDOK), ok ? TRUE : FALSE);
}

void CMapImportDialog::Store() {
  SMapImportSettings& settings = request_.settings;
  char path[1024] = "";
  GetDlgItemTextA(dialog_, kMapImportPath, path, sizeof path);
  settings.path = path;
  settings.source = static_cast<int>(SendDlgItemMessageA(dialog_, kMapImportFrom, CB_GETCURSEL, 0, 0));
  const LRESULT to = SendDlgItemMessageA(dialog_, kMapImportTo, CB_GETCURSEL, 0, 0);
  // Undoes the offset given in FillTargets: data 0 becomes -1, a new map, and data 2 becomes index
  // 1, the second map. No selection gives -1 as well.
  settings.target =
      to >= 0 ? static_cast<int>(SendDlgItemMessageA(dialog_, kMapImportTo, CB_GETITEMDATA, static_cast<WPARAM>(to), 0)) - 1
              : -1;
  settings.map = Checked(kMapImportMapBox);
  settings.locations = Checked(kMapImportLocationsBox);
  settings.lights = Checked(kMapImportLightsBox);
  settings.triggers = Checked(kMapImportTriggersBox);
  settings.overwrite = Checked(kMapImportOverwriteRadio);
}

void CMapImportDialog::PathChanged() {
  char path[1024] = "";
  GetDlgItemTextA(dialog_, kMapImportPath, path, sizeof path);
  std::string lower = path;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The comparison ignores case, so retyping a path in other letters does not read the file again.
  // The path is noted before loading, so one that fails is not tried again until the text changes.
  if (lower != lastLoaded_) {
    lastLoaded_ = lower;
    // Brings the path into the settings in its original spelling, which is what the loader gets;
    // the lower-case form serves the comparison only.
    Store();
    std::vector<std::string> names;
    const bool read = request_.load ? request_.load(request_.settings.path, &names)
                                    : ReadScenarioMapNames(request_.settings.path, &names);
    // A failed read may have left some names behind; dropping them empties the source list and
    // disables OK.
    if (!read) names.clear();
    request_.sourceMaps = std::move(names);
    FillSources();
  }
  UpdateButtons();
}

bool CMapImportDialog::OnCommand(int id, int code) {
  switch (id) {
    case IDOK:
      if (code != BN_CLICKED) return false;
      // With the button disabled the command is swallowed: nothing is stored and the dialog stays
      // open.
      if (!IsWindowEnabled(GetDlgItem(dialog_, IDOK))) return true;
      Store();
      EndDialog(dialog_, IDOK);
      return true;
    case IDCANCEL:
      EndDialog(dialog_, IDCANCEL);
      return true;
    case kMapImportBrowse: {
      if (code != BN_CLICKED) return false;
      char path[1024] = "";
      GetDlgItemTextA(dialog_, kMapImportPath, path, sizeof path);
      std::string chosen;
      const bool picked = request_.browse ? request_.browse(path, &chosen)
                                          : GetEditorDocumentShell().ChooseOpenPath(path, &chosen);
      if (picked && !chosen.empty()) {
        // Setting the text sends EN_CHANGE, which already loads the path; the direct call after it
        // then finds the path unchanged and merely updates the button.
        SetDlgItemTextA(dialog_, kMapImportPath, chosen.c_str());
        PathChanged();
      }
      return true;
    }
    case kMapImportMapBox:
      if (code == BN_CLICKED) FillTargets();
      return true;
    case kMapImportTriggersBox:
      if (code == BN_CLICKED) EnableTriggerRadios();
      return true;
    case kMapImportPath:
      // EN_CHANGE arrives with each edit of the text, so a path being typed is tried at every
      // step.
      if (code == EN_KILLFOCUS || (code == EN_CHANGE && ready_)) PathChanged();
      return true;
    case kMapImportFrom:
      if (code == CBN_SELENDOK || code == CBN_SELCHANGE) UpdateButtons();
      return true;
    default:
      return false;
  }
}

bool RunMapImportDialog(CEditorView* view, SMapImportSettings& settings) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (document == nullptr) return false;
  std::vector<std::string> targets;
  // The names follow the order of the map chain, so the target index counts along that chain.
  for (CMap* map = document->GetFirstMap(); map != nullptr; map = map->m_pNextMap) targets.emplace_back(map->m_szName);
  CMapImportRequest request;
  // The dialog alters this copy even before OK, for instance when the path changes. On a cancel it
  // is dropped and the caller's settings stay as they were.
  request.settings = settings;
  CMapImportDialog dialog(request, std::move(targets), EditorMainWindow());
  if (dialog.DoModal() != IDOK) return false;
  settings = request.settings;
  return true;
}
