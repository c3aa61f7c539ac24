/*
 * Runs the campaign editor dialog around one working copy, the stage tree. Load fills the tree
 * from an archive and keeps that archive for its stage files; Write builds a catalogue from the
 * tree and saves it through the archive. The edit fields show the selected record and write
 * changes straight into it. Changes are found by comparing the tree's snapshot with the one taken
 * at the last new, load or save, and ConfirmDiscard asks before a changed campaign is dropped. The
 * recent paths are copied in at construction and handed back to the shell's store on destruction.
 */
#include "editor/dialogs/CampaignEditorDlg.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include <utility>

#include "core/errors/ErrorMessages.h"
#include "core/errors/XxxException.h"
#include "editor/data/EditorScenarioFile.h"
#include "editor/dialogs/ScenarioFileDialog.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "files/AtomicFile.h"
#include "files/FileUtils.h"
#include "game/gamefiles/CampaignFile.h"
#include "gamedata/tables/CampaignCatalogue.h"
#include "platform/mfc/MfcFileDialog.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32TreeView.h"
#include "platform/win32/Win32Windows.h"

namespace {

// The general settings' backup count (tag 120 of block 30).
int BackupCount() {
  const SSettingValue* value = EditorSetting(30, 120);
  return value != nullptr ? static_cast<int>(value->number) : 1;
}

bool IsRelative(const std::string& path) {
  if (path.empty()) return true;
  if (path[0] == '\\' || path[0] == '/') return false;
  return !(path.size() > 1 && path[1] == ':');
}

std::string FileNamePart(const std::string& path) {
  const size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? path : path.substr(at + 1);
}

}  // namespace

XXX_BEGIN_MESSAGE_TABLE(CCampaignEditorDlg, CDialog)
XXX_ON_COMMAND(kCampaignNew, OnNew)
XXX_ON_COMMAND(kCampaignOpen, OnOpen)
XXX_ON_COMMAND(kCampaignSave, OnSave)
XXX_ON_COMMAND(kCampaignSaveAs, OnSaveAs)
XXX_ON_COMMAND(kCampaignClose, OnClose)
XXX_ON_COMMAND_RANGE(kCampaignRecentFirst, kCampaignRecentLast, OnRecent)
XXX_ON_BN_CLICKED(kCampaignBrowse, OnBrowse)
XXX_ON_CONTROL(EN_CHANGE, kCampaignSubtitle, OnSubtitleChange)
XXX_ON_CONTROL(EN_CHANGE, kCampaignFile, OnFileChange)
XXX_ON_CONTROL(EN_CHANGE, kCampaignDescription, OnDescriptionChange)
XXX_ON_MESSAGE(WM_INITMENU, OnInitMenuMessage)
XXX_ON_NOTIFY(TVN_SELCHANGEDA, kCampaignTree, OnTreeSelChanged)
XXX_END_MESSAGE_TABLE()

CCampaignEditorDlg::CCampaignEditorDlg(EditorRecentList* recent, CWnd* parent)
    : CDialog(kCampaignEditorDialog, parent), m_pShellRecent(recent) {
  // The store's slots have a fixed size: strnlen stops at the slot's end even if no null is found
  // there. The pointer is kept, so the store has to outlive the dialog, whose destructor writes to
  // it.
  if (recent != nullptr)
    for (int i = 0; i < kCampaignRecentCount; ++i)
      if ((*recent)[i][0] != 0) m_Recent.emplace_back((*recent)[i], strnlen((*recent)[i], kEditorPathSize));
  m_Tree.SetStageMenuHandler([](void* self, CPoint point) { static_cast<CCampaignEditorDlg*>(self)->StageMenu(point); },
                             this);
}

CCampaignEditorDlg::~CCampaignEditorDlg() {
  if (m_pShellRecent != nullptr) {
    // A path the shell's store cannot hold whole is left out rather than
    // cut into the name of another file.
    int slot = 0;
    for (const std::string& path : m_Recent) {
      if (slot >= kCampaignRecentCount) break;
      // The terminating null needs a byte as well, so the longest path that fits has
      // kEditorPathSize - 1 characters. A skipped path does not use up a slot, which leaves no gap
      // in the stored list.
      if (path.size() >= kEditorPathSize) continue;
      std::memcpy((*m_pShellRecent)[slot], path.c_str(), path.size() + 1);
      ++slot;
    }
    for (; slot < kCampaignRecentCount; ++slot) (*m_pShellRecent)[slot][0] = 0;
  }
  if (m_hAccelerators != nullptr) DestroyAcceleratorTable(m_hAccelerators);
  // The bar went with the dialog's window.
  if (m_MenuBar.GetSafeHmenu() != nullptr && !IsMenu(m_MenuBar.GetSafeHmenu())) m_MenuBar.Detach();
}

void CCampaignEditorDlg::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kCampaignTree, m_Tree);
  DDX_Control(dx, kCampaignSubtitle, m_Subtitle);
  DDX_Control(dx, kCampaignFile, m_File);
  DDX_Control(dx, kCampaignDescription, m_Description);
}

BOOL CCampaignEditorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_MenuBar.CreateMenu();
  m_hFilePopup = CreatePopupMenu();
  AppendMenuA(m_MenuBar, MF_POPUP, reinterpret_cast<UINT_PTR>(m_hFilePopup), "&File");
  RebuildFileMenu();
  SetMenu(m_hWnd, m_MenuBar);
  m_hAccelerators = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kCampaignEditorAccelerators));
  UpdateTitle();
  // Reopens the latest campaign. If that fails, Load has shown the error and dropped the path, and
  // the dialog starts with a new campaign.
  if (m_Recent.empty() || !Load(m_Recent.front(), true)) New();
  return TRUE;
}

// Shortcuts come first, so they work while an edit has the focus; a message the accelerator table
// used must not be dispatched again.
BOOL CCampaignEditorDlg::PreTranslateMessage(MSG* message) {
  if (m_hAccelerators != nullptr && m_hWnd != nullptr && TranslateAcceleratorA(m_hWnd, m_hAccelerators, message))
    return TRUE;
  if (message->message == WM_KEYDOWN && (message->wParam == VK_RETURN || message->wParam == VK_ESCAPE)) {
    // Enter and Escape belong to the focused control (the label edit, the
    // description), never to the dialog's buttons.
    TranslateMessage(message);
    DispatchMessageA(message);
    return TRUE;
  }
  return CDialog::PreTranslateMessage(message);
}

void CCampaignEditorDlg::OnOK() {}

// The window's close box arrives here as IDCANCEL, so it asks about changes just as the menu's
// Close does.
void CCampaignEditorDlg::OnCancel() {
  if (ConfirmDiscard()) EndDialog(IDCANCEL);
}

void CCampaignEditorDlg::OnClose() {
  if (ConfirmDiscard()) EndDialog(IDOK);
}

void CCampaignEditorDlg::ShowError(const std::string& text) {
  MessageBoxA(m_hWnd, text.c_str(), kCampaignEditorTitle, MB_OK | MB_ICONERROR);
}

std::string CCampaignEditorDlg::EditText(const CEdit& edit) const {
  CString text;
  edit.GetWindowText(text);
  return text.GetString();
}

void CCampaignEditorDlg::UpdateTitle() {
  if (m_hWnd == nullptr) return;
  const std::string title =
      std::string(kCampaignEditorTitle) + " - " + (m_strPath.empty() ? kCampaignUntitled : m_strPath.c_str());
  SetWindowText(title.c_str());
}

void CCampaignEditorDlg::RebuildFileMenu() {
  if (m_hFilePopup == nullptr) return;
  while (GetMenuItemCount(m_hFilePopup) > 0) RemoveMenu(m_hFilePopup, 0, MF_BYPOSITION);
  AppendMenuA(m_hFilePopup, MF_STRING, kCampaignNew, "&New\tCtrl+N");
  AppendMenuA(m_hFilePopup, MF_STRING, kCampaignOpen, "&Open\tCtrl+O");
  AppendMenuA(m_hFilePopup, MF_STRING, kCampaignSave, "&Save\tCtrl+S");
  AppendMenuA(m_hFilePopup, MF_STRING, kCampaignSaveAs, "Save &as\tCtrl+Shift+S");
  if (!m_Recent.empty()) {
    AppendMenuA(m_hFilePopup, MF_SEPARATOR, 0, nullptr);
    for (size_t i = 0; i < m_Recent.size() && i < static_cast<size_t>(kCampaignRecentCount); ++i) {
      const std::string text = "&" + std::to_string(i + 1) + " " + m_Recent[i];
      // OnRecent gets the index back by subtracting kCampaignRecentFirst, which relies on that
      // constant being kCampaignClose + 1.
      AppendMenuA(m_hFilePopup, MF_STRING, kCampaignClose + 1 + i, text.c_str());
    }
  }
  AppendMenuA(m_hFilePopup, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(m_hFilePopup, MF_STRING, kCampaignClose, "&Close campaign editor\tAlt+F4");
}

// Sent before a menu opens, so the list shows the current recent paths without Load or Write
// touching the menu. The handle test leaves out the stage menu, which this dialog also owns while
// it is up.
LRESULT CCampaignEditorDlg::OnInitMenuMessage(WPARAM wParam, LPARAM) {
  if (reinterpret_cast<HMENU>(wParam) == m_MenuBar.GetSafeHmenu()) RebuildFileMenu();
  return 0;
}

// Moves the path to the front. An old entry is removed first, whatever its case, so reopening a
// listed path pushes no other out; a new path in a full list drops the last one.
void CCampaignEditorDlg::AddRecent(std::string path) {
  for (auto it = m_Recent.begin(); it != m_Recent.end(); ++it)
    if (strcasecmp(it->c_str(), path.c_str()) == 0) {
      m_Recent.erase(it);
      break;
    }
  if (m_Recent.size() >= static_cast<size_t>(kCampaignRecentCount)) m_Recent.resize(kCampaignRecentCount - 1);
  m_Recent.insert(m_Recent.begin(), std::move(path));
}

// Compares contents and keeps no flag, so a change typed back to the old text counts as
// unmodified.
bool CCampaignEditorDlg::IsModified() const { return m_Tree.GetSafeHwnd() != nullptr && m_Tree.Snapshot() != m_strSaved; }

// True means the caller may go on. Yes passes on the result of Save, so a failed write or a
// cancelled file dialog also stops the caller, and the edits stay in the tree.
bool CCampaignEditorDlg::ConfirmDiscard() {
  if (!IsModified()) return true;
  const int answer = MessageBoxA(m_hWnd, kCampaignSaveChanges, kCampaignEditorTitle, MB_YESNOCANCEL | MB_ICONQUESTION);
  if (answer == IDYES) return Save();
  return answer == IDNO;
}

void CCampaignEditorDlg::New() {
  m_Tree.ClearStages();
  HTREEITEM top = m_Tree.InsertStage(kCampaignUnnamedStage, TVI_ROOT, TVI_LAST);
  m_Tree.SelectItem(top);
  RefreshFields();
  m_strPath.clear();
  UpdateTitle();
  m_strSaved = m_Tree.Snapshot();
}

// Answering No discards nothing yet: the campaign stays in place until Load succeeds, so
// cancelling the file dialog keeps it.
void CCampaignEditorDlg::OnOpen() {
  if (!ConfirmDiscard()) return;
  CFileDialog files(TRUE, kCampaignExtension, m_strPath.c_str(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kCampaignFilter,
                    this);
  if (files.DoModal() == IDOK) Load(files.GetPathName().GetString(), false);
}

void CCampaignEditorDlg::OnRecent(UINT id) {
  const size_t index = id - kCampaignRecentFirst;
  if (index >= m_Recent.size() || !ConfirmDiscard()) return;
  const std::string path = m_Recent[index];
  Load(path, true);
}

// path is taken by value because OnInitDialog passes an entry of m_Recent, and both the failure
// branch and AddRecent change that list.
bool CCampaignEditorDlg::Load(std::string path, bool fromRecent) {
  // Reads into locals, so a failed load leaves the open campaign, its archive and the tree as they
  // were.
  auto archive = std::make_unique<CCampaignFile>();
  CCampaignEntry root;
  std::string failure;
  try {
    archive->Open(path.c_str(), true);
    const DWORD code = archive->ReadCatalogue(root);
    if (static_cast<LONG>(code) < 0) {
      char number[16];
      std::snprintf(number, sizeof number, "0x%08X", static_cast<unsigned>(code));
      failure = std::string(XxxGetErrorText(code)) + " (" + number + ")";
    }
  } catch (CXxxException& error) {
    failure = error.GetText();
  }
  if (!failure.empty()) {
    ShowError("Error at loading " + path + ".\n" + failure);
    if (fromRecent)
      for (auto it = m_Recent.begin(); it != m_Recent.end(); ++it)
        if (strcasecmp(it->c_str(), path.c_str()) == 0) {
          m_Recent.erase(it);
          break;
        }
    return false;
  }
  m_pArchive = std::move(archive);
  m_Tree.ClearStages();
  HTREEITEM top = m_Tree.Fill(root);
  m_Tree.SelectItem(top);
  RefreshFields();
  m_strPath = path;
  UpdateTitle();
  AddRecent(path);
  m_strSaved = m_Tree.Snapshot();
  return true;
}

bool CCampaignEditorDlg::Save() { return m_strPath.empty() ? SaveAs() : Write(m_strPath); }

bool CCampaignEditorDlg::SaveAs() {
  CFileDialog files(FALSE, kCampaignExtension, m_strPath.c_str(), OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                    kCampaignFilter, this);
  if (files.DoModal() != IDOK) return false;
  return Write(files.GetPathName().GetString());
}

bool CCampaignEditorDlg::Write(const std::string& path) {
  CCampaignEntry root;
  m_Tree.BuildCatalogue(root);
  try {
    if (m_pArchive == nullptr) {
      m_pArchive = std::make_unique<CCampaignFile>();
      m_pArchive->Open(path.c_str(), false);
    }
    m_pArchive->SyncStageFiles(root);
    // Makes a save under another name go to the new file, and gives a path to an archive that
    // OnBrowse opened with an empty one.
    m_pArchive->SetPath(path.c_str());
    const DWORD code = m_pArchive->WriteCatalogue(BackupCount(), root, EditorFileAppInfo());
    if (static_cast<LONG>(code) < 0) {
      ShowError("Error at saving " + path + ".\n" + XxxGetErrorText(code));
      return false;
    }
  } catch (CXxxException& error) {
    ShowError("Error at saving " + path + ".\n" + error.GetText());
    return false;
  }
  // Reached after a successful write, so a failed one leaves the path, the title and the modified
  // state alone. path can be m_strPath itself when Save calls, and assigning it to itself does no
  // harm.
  m_strPath = path;
  UpdateTitle();
  AddRecent(path);
  m_strSaved = m_Tree.Snapshot();
  return true;
}

void CCampaignEditorDlg::RefreshFields() {
  if (m_hWnd == nullptr) return;
  // SetWindowText makes an edit send EN_CHANGE. Without the flag the handlers would store what is
  // shown, and blanking the file field for the top item would blank that record's file.
  m_bRefreshing = true;
  HTREEITEM item = m_Tree.GetSelectedItem();
  CampaignStageRecord* record = m_Tree.GetRecord(item);
  auto enable = [this](int id, bool on) { ::EnableWindow(::GetDlgItem(m_hWnd, id), on ? TRUE : FALSE); };
  if (record == nullptr) {
    for (CEdit* edit : {&m_Subtitle, &m_File, &m_Description}) {
      edit->SetWindowText("");
      edit->EnableWindow(FALSE);
    }
    for (int id : {kCampaignSubtitleLabel, kCampaignFileLabel, kCampaignDescriptionLabel, kCampaignBrowse}) enable(id, false);
  } else {
    // An item with a parent is a stage and has a file; the top item is the campaign and has a
    // description. The field that does not apply is shown empty, while the record keeps its value.
    const bool stage = m_Tree.GetParentItem(item) != nullptr;
    enable(kCampaignSubtitleLabel, true);
    m_Subtitle.EnableWindow(TRUE);
    m_Subtitle.SetWindowText(record->subtitle);
    enable(kCampaignFileLabel, stage);
    enable(kCampaignBrowse, stage);
    m_File.EnableWindow(stage ? TRUE : FALSE);
    m_File.SetWindowText(stage ? record->file.GetString() : "");
    enable(kCampaignDescriptionLabel, !stage);
    m_Description.EnableWindow(stage ? FALSE : TRUE);
    m_Description.SetWindowText(stage ? "" : record->description.GetString());
  }
  m_bRefreshing = false;
}

void CCampaignEditorDlg::OnTreeSelChanged(NMHDR*, LRESULT* result) {
  *result = 0;
  RefreshFields();
}

// Typing goes into the selected record at once, so the tree's snapshot shows it and no apply step
// is needed. The same holds for the two handlers below.
void CCampaignEditorDlg::OnSubtitleChange() {
  if (m_bRefreshing) return;
  if (CampaignStageRecord* record = m_Tree.GetRecord(m_Tree.GetSelectedItem())) record->subtitle = EditText(m_Subtitle).c_str();
}

void CCampaignEditorDlg::OnFileChange() {
  if (m_bRefreshing) return;
  if (CampaignStageRecord* record = m_Tree.GetRecord(m_Tree.GetSelectedItem())) record->file = EditText(m_File).c_str();
}

void CCampaignEditorDlg::OnDescriptionChange() {
  if (m_bRefreshing) return;
  if (CampaignStageRecord* record = m_Tree.GetRecord(m_Tree.GetSelectedItem()))
    record->description = EditText(m_Description).c_str();
}

void CCampaignEditorDlg::StageMenu(CPoint point) {
  HTREEITEM item = m_Tree.GetSelectedItem();
  CampaignStageRecord* record = m_Tree.GetRecord(item);
  if (record == nullptr) return;
  const bool stage = m_Tree.GetParentItem(item) != nullptr;
  const bool exportable = !record->file.IsEmpty() && m_pArchive != nullptr && m_pArchive->Exists(record->file.GetString());
  CMenu menu;
  menu.CreatePopupMenu();
  // The top item takes sub stages and cannot be deleted; a stage takes siblings and no sub stages.
  // Edits made here therefore keep one root and two levels.
  menu.AppendMenu(MF_STRING | (stage ? 0u : MF_GRAYED), kStageAdd, "&Add stage");
  menu.AppendMenu(MF_STRING | (stage ? MF_GRAYED : 0u), kStageAddSub, "&Add sub stage");
  menu.AppendMenu(MF_STRING, kStageRename, "&Rename stage");
  menu.AppendMenu(MF_STRING | (stage ? 0u : MF_GRAYED), kStageDelete, "&Delete stage");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(MF_STRING | (exportable ? 0u : MF_GRAYED), kStageExport, "&Export file");
  POINT at = point;
  ::ClientToScreen(m_Tree.GetSafeHwnd(), &at);
  // TPM_RETURNCMD gives the chosen id back instead of sending WM_COMMAND; 0 for a dismissed menu
  // falls to the default case.
  const UINT command = static_cast<UINT>(menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, this));
  switch (command) {
    case kStageAdd:
      m_Tree.InsertStage(kCampaignUnnamedStage, m_Tree.GetParentItem(item), item);
      m_Tree.Invalidate();
      break;
    case kStageAddSub:
      m_Tree.InsertStage(kCampaignUnnamedStage, item, TVI_LAST);
      m_Tree.Expand(item, TVE_EXPAND);
      m_Tree.Invalidate();
      break;
    case kStageRename:
      // A tree view edits a label only while it has the focus.
      m_Tree.SetFocus();
      m_Tree.EditLabel(item);
      break;
    case kStageDelete:
      m_Tree.DeleteStage(item);
      m_Tree.Invalidate();
      break;
    case kStageExport:
      ExportFile(item);
      break;
    default:
      break;
  }
}

void CCampaignEditorDlg::ExportFile(HTREEITEM item) {
  CampaignStageRecord* record = m_Tree.GetRecord(item);
  if (record == nullptr || m_pArchive == nullptr) return;
  CScenarioFileDialog files;
  files.Prepare();
  if (!files.RunScenarioFileDialog(false, record->file.GetString())) return;
  std::vector<BYTE> bytes;
  try {
    // Read in full before the target is opened, so a failed read leaves the chosen file untouched.
    if (!m_pArchive->ReadData(record->file.GetString(), bytes)) return;
  } catch (CXxxException&) {
    return;
  }
  const std::string& chosen = files.GetPath();
  try {
    CAtomicFile file(chosen.c_str());
    file.Open();
    if (!bytes.empty()) file.GetStream()->Write(bytes.data(), static_cast<int>(bytes.size()));
    file.Commit();
  } catch (CXxxException& error) {
    ShowError("Error at saving " + chosen + ".\n" + error.GetText());
  }
}

void CCampaignEditorDlg::OnBrowse() {
  std::string path = EditText(m_File);
  if (IsRelative(path)) path = GetPathDirectory(m_strPath.c_str()) + path;
  CScenarioFileDialog files;
  files.Prepare();
  if (!files.RunScenarioFileDialog(true, path.c_str())) return;
  const std::string chosen = files.GetPath();
  const std::string chosenFolder = GetPathDirectory(chosen.c_str());
  const std::string campaignFolder = GetPathDirectory(m_strPath.c_str());
  // Folders are compared without regard to case. A file from the campaign's own folder is not
  // added to the archive here; one from elsewhere is, after a message to the user.
  if (!(chosenFolder.size() == campaignFolder.size() && strcasecmp(chosenFolder.c_str(), campaignFolder.c_str()) == 0)) {
    MessageBoxA(m_hWnd, kCampaignOtherFolderText, kCampaignEditorTitle, MB_OK);
    try {
      if (m_pArchive == nullptr) {
        m_pArchive = std::make_unique<CCampaignFile>();
        m_pArchive->Open("", false);
      }
      m_pArchive->AddStageFile(chosen.c_str());
    } catch (CXxxException& error) {
      ShowError(error.GetText());
    }
  }
  // m_bRefreshing is off here, so the EN_CHANGE this raises takes the bare name into the record
  // through OnFileChange.
  m_File.SetWindowText(FileNamePart(chosen).c_str());
}
