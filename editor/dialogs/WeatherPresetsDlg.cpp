/*
 * Lists user presets from the registry beside built-in ones from the data files and lets the user
 * load, save or delete them. Each row's item data tells its source, 0 for user and 1 for built in,
 * and the button handlers branch on it through RowName. Loading passes the stored bytes to Apply,
 * which changes the view's map; saving goes the other way, from Serialize to a registry value. The
 * list is changed only after the registry call has succeeded, so the two stay in step.
 */
#include "editor/dialogs/WeatherPresetsDlg.h"

#include <cstring>
#include <string>

#include "core/errors/ResultCodes.h"
#include "core/system/Registry.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/terrain/Weather.h"
#include "editor/tools/WeatherImport.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Registry.h"
#include "world/map/Map.h"

namespace {

// The help button's command, which the dialogs swallow.
constexpr UINT kPresetsHelpCommand = 9;
// Counts the terminating null, so a name of kPresetNameMax (1023) characters just fits.
constexpr DWORD kPresetEnumNameBuffer = 1024;

}  // namespace

XXX_BEGIN_MESSAGE_TABLE(CPresetNameDlg, CDialog)
XXX_ON_COMMAND(kPresetsHelpCommand, OnHelp)
XXX_END_MESSAGE_TABLE()

CPresetNameDlg::CPresetNameDlg(CWnd* parent) : CDialog(kPresetNameTemplate, parent) {}

void CPresetNameDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, kPresetNameEdit, m_strName);
}

// Checks the text in the edit control itself, because m_strName still holds the prompt's initial
// value at this point. A refused name returns without calling the base class, which keeps the
// prompt open for another try.
void CPresetNameDlg::OnOK() {
  CString typed;
  if (CWnd* edit = GetDlgItem(kPresetNameEdit)) {
    const int length = GetWindowTextLengthA(edit->GetSafeHwnd());
    // One byte more than the length for the terminating null: 5 characters need 6 bytes, and an
    // empty edit still gets 1. The text is cut at its first null afterwards, since the string's
    // size includes the spare byte.
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    GetWindowTextA(edit->GetSafeHwnd(), text.data(), static_cast<int>(text.size()));
    text.resize(std::strlen(text.c_str()));
    typed = text;
  }
  if (!IsValidPresetName(typed.Str())) {
    AfxMessageBox(kPresetInvalidName, MB_ICONWARNING);
    return;
  }
  CDialog::OnOK();
}

XXX_BEGIN_MESSAGE_TABLE(CWeatherPresetsDlg, CDialog)
XXX_ON_BN_CLICKED(kPresetLoadButton, OnLoad)
XXX_ON_BN_CLICKED(kPresetSaveButton, OnSave)
XXX_ON_BN_CLICKED(kPresetDeleteButton, OnDelete)
XXX_ON_COMMAND(kPresetsHelpCommand, OnHelp)
XXX_END_MESSAGE_TABLE()

CWeatherPresetsDlg::CWeatherPresetsDlg(CEditorView* view, CWnd* parent)
    : CDialog(kWeatherPresetsTemplate, parent), m_pView(view) {}

void CWeatherPresetsDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kPresetList, m_List);
  DDX_Control(dx, kPresetSaveButton, m_Save);
  DDX_Control(dx, kPresetDeleteButton, m_Delete);
}

BOOL CWeatherPresetsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kWeatherPresetsKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    for (DWORD index = 0;; ++index) {
      char name[kPresetEnumNameBuffer] = "";
      // RegEnumValueA overwrites length with the name's real length, so the full buffer size must
      // be set again on each pass.
      DWORD length = kPresetEnumNameBuffer;
      const LSTATUS status = RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
      // A name too long for the buffer is passed over, not the end.
      if (status == static_cast<LSTATUS>(ERROR_MORE_DATA)) continue;
      if (status != ERROR_SUCCESS || name[0] == '\0') break;
      // The list is sorted, so the new row may land anywhere; the item data has to go to the index
      // AddString returns. A negative index means the row was not added.
      const int row = m_List.AddString(name);
      if (row >= 0) m_List.SetItemData(row, 0);
    }
  }
  std::vector<BYTE> list;
  if (ReadWeatherPresetFile(kBuiltInPresetList, list)) {
    for (const std::string& name :
         ParseBuiltInPresetList(reinterpret_cast<const char*>(list.data()), list.size())) {
      const int row = m_List.AddString((std::string(kBuiltInPresetPrefix) + name).c_str());
      if (row >= 0) m_List.SetItemData(row, 1);
    }
  }
  if (key != nullptr) RegCloseKey(key);
  return TRUE;
}

// The row must exist. The item data decides, not the text: "[built in] Storm" with data 1 gives
// "Storm", while a row with data 0 is returned unchanged.
CString CWeatherPresetsDlg::RowName(int row, bool* builtIn) const {
  CString text;
  m_List.GetText(row, text);
  *builtIn = m_List.GetItemData(row) == 1;
  return *builtIn ? text.Mid(kBuiltInPresetPrefixLength) : text;
}

bool CWeatherPresetsDlg::Apply(const void* data, DWORD size) {
  std::vector<SMapWeather> records;
  // The whole archive is parsed before the map is touched, so a record that fails to read leaves
  // the weather as it was.
  if (ReadWeatherPreset(data, size, &records) != XXX_OK) return false;
  if (m_pView == nullptr || m_pView->GetMap() == nullptr) return records.empty();
  for (const SMapWeather& record : records) {
    // The undo step must be taken before the first record is applied, while the maps still hold
    // their old weather. The flag is set first, so a failed recording is cancelled and not tried
    // again, and the preset is applied without one. Loading a preset of two records twice applies
    // four records but records once.
    if (!m_bUndoRecorded) {
      m_bUndoRecorded = true;
      if (RecordAllMapWeathers(m_pView, "Weather preset loading")) EndWeatherRecording();
      else CancelWeatherRecording();
    }
    ApplyWeatherToView(m_pView, record);
  }
  if (!records.empty()) RefreshWeatherView(m_pView);
  return true;
}

bool CWeatherPresetsDlg::Serialize(std::vector<BYTE>* bytes) const {
  bytes->clear();
  const CMap* map = m_pView != nullptr ? m_pView->GetMap() : nullptr;
  return map != nullptr && WriteWeatherPreset(map->m_Tracks, bytes);
}

void CWeatherPresetsDlg::OnLoad() {
  const int row = m_List.GetCurSel();
  if (row < 0) return;
  bool builtIn = false;
  const CString name = RowName(row, &builtIn);
  std::vector<BYTE> bytes;
  bool read = false;
  if (builtIn) {
    read = ReadWeatherPresetFile((std::string(kBuiltInPresetFolder) + name.Str()).c_str(), bytes);
  } else {
    const DWORD size = XxxRegGetSize(kWeatherPresetsPath, name);
    // The size is checked before the vector grows, so an oversized value is never allocated. A
    // size of 0 leaves read false and ends in the "Can't load!" box.
    if (size > 0 && size <= kPresetMaxBytes) {
      bytes.resize(size);
      read = XxxRegGetBinary(kWeatherPresetsPath, name, bytes.data(), size) == 0;
    }
  }
  if (!read || bytes.empty()) {
    AfxMessageBox(kPresetCantLoad, MB_ICONERROR);
    return;
  }
  if (!Apply(bytes.data(), static_cast<DWORD>(bytes.size()))) AfxMessageBox(kPresetUnreadable, MB_ICONERROR);
}

void CWeatherPresetsDlg::OnSave() {
  CPresetNameDlg prompt(this);
  const int selected = m_List.GetCurSel();
  if (selected >= 0) {
    bool builtIn = false;
    // The selected name is offered as the default. A built-in row gives its name without the
    // prefix, which the name check would refuse, so a built-in preset can be saved as a user
    // preset of the same name.
    prompt.m_strName = RowName(selected, &builtIn);
  }
  if (prompt.DoModal() != IDOK) return;
  const CString& name = prompt.m_strName;
  std::vector<BYTE> bytes;
  // The weather is serialized first, so a failure there leaves the registry untouched, and the key
  // must exist before its value is set.
  const bool saved = Serialize(&bytes) && XxxRegCreateKey(kWeatherPresetsPath) == 0 &&
                     XxxRegSetBinary(kWeatherPresetsPath, name, bytes.data(), static_cast<DWORD>(bytes.size())) == 0;
  if (!saved) {
    AfxMessageBox(kPresetCantSave, MB_ICONERROR);
    return;
  }
  // Saving over an existing user preset replaces its value and reuses its row. Built-in rows carry
  // the prefix, so they do not match here.
  int row = m_List.FindStringExact(-1, name);
  if (row < 0) {
    row = m_List.AddString(name);
    if (row >= 0) m_List.SetItemData(row, 0);
  }
  m_List.SetCurSel(row);
}

void CWeatherPresetsDlg::OnDelete() {
  const int row = m_List.GetCurSel();
  if (row < 0) return;
  bool builtIn = false;
  const CString name = RowName(row, &builtIn);
  if (builtIn) {
    AfxMessageBox(kPresetCantDeleteBuiltIn, MB_ICONWARNING);
    return;
  }
  if (AfxMessageBox(kPresetAreYouSure, MB_YESNO) != IDYES) return;
  if (XxxRegDeleteValue(kWeatherPresetsPath, name) == 0) m_List.DeleteString(static_cast<UINT>(row));
  else AfxMessageBox(kPresetCantDelete, MB_ICONERROR);
}

void RunWeatherPresetsDialog(CEditorView* view) {
  CWnd* main = CWnd::FromHandle(EditorMainWindow());
  // A new dialog object for each opening starts with m_bUndoRecorded false, so each opening can
  // record its own undo step.
  CWeatherPresetsDlg dialog(view, main);
  dialog.DoModal();
}

void InstallWeatherPresetsDialog() { SetWeatherPresetsDialog(&RunWeatherPresetsDialog); }
