#include "game/dialogs/SaveDialog.h"

#include "core/errors/ErrorMessages.h"
#include "game/dialogs/LoadDialog.h"
#include "game/interface/UiMessages.h"
#include "game/session/GameControl.h"
#include "gui/Gui.h"
#include "gui/GuiInteraction.h"
#include "net/NetNotices.h"
#include "platform/win32/Win32FileSearch.h"

namespace {

constexpr SRect kSaveDialogRect{0, 0, 420, 400};
constexpr SRect kSaveNameBoxRect{20, 20, 400, 44};
constexpr SRect kSaveListRect{20, 52, 400, 320};
constexpr SRect kSaveDeleteRect{20, 340, 130, 370};
constexpr SRect kSaveButtonRect{150, 340, 270, 370};
constexpr SRect kSaveCloseRect{290, 340, 400, 370};

// The code a save ends with when no answer can come any more.
constexpr DWORD kSaveAbandoned = 0x80048003u;

bool IsFileItem(const CGuiItem* item) {
  const auto* entry = static_cast<const CGuiFileEntry*>(item);
  return entry != nullptr && !entry->m_bIsFolder;
}

bool IsNameBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// ---- the wait box ---------------------------------------------------------------

CSavingMessageBox::CSavingMessageBox(const char* fileName)
    : CGameMessageBox("SavingMessageBox"), m_strFileName(fileName != nullptr ? fileName : "") {
  m_hSubscription = NetSubscribeNotices(kNetNoticeSaveResult, &CSavingMessageBox::OnNotice, this);
}

CSavingMessageBox::~CSavingMessageBox() {
  if (m_hSubscription != 0) NetUnsubscribeNotices(m_hSubscription);
  m_hSubscription = 0;
  m_Queued.clear();
}

void CSavingMessageBox::OnNotice(const SNetNotice& notice, void* self) {
  auto* box = static_cast<CSavingMessageBox*>(self);
  // Only a box that asked takes an answer; the code is the second value.
  if (box->m_bSaveRequested != 0 && !box->m_bAnswered) box->m_Queued.push_back(notice.adwValues[1]);
}

void CSavingMessageBox::ShowResult(DWORD code) {
  const bool abandoned = code == kSaveAbandoned && !m_bAnswered && m_bAbandoned;
  m_bAnswered = true;
  m_dwResult = code;
  SetVisible(false);
  if ((code & 0x80000000u) != 0) {
    // A save that was never made has no code of its own to tell.
    const std::string text = abandoned ? std::string() : GameErrorText(code);
    if (!text.empty()) {
      SetMessage(CXxxString(text.c_str()), GameDialogText(251), CXxxString(""), CXxxString(""));
    } else {
      SetMessage(GameDialogText(248), GameDialogText(251), CXxxString(""), CXxxString(""));
    }
  } else {
    SetMessage(GameDialogText(247), GameDialogText(251), CXxxString(""), CXxxString(""));
  }
  // A key pressed while saving must not answer the box.
  GuiFlushInput();
  SetVisible(true);
}

INT CSavingMessageBox::Draw() {
  if (m_bSaveRequested == 0) {
    m_bSaveRequested = 1;
    const char* name = m_strFileName.GetText();
    if (name != nullptr && CGameControl::IsSafeSaveName(name) && IsBareGameFileName(name)) {
      ui::RequestNetworkSave(name);
    } else {
      m_bAbandoned = true;
      m_Queued.push_back(kSaveAbandoned);
    }
  } else if (!m_bAnswered) {
    std::vector<DWORD> queued;
    queued.swap(m_Queued);
    for (DWORD code : queued) {
      if (!m_bAnswered) ShowResult(code);
    }
    const DWORD flags = g_GameControl.GetFlags();
    if (!m_bAnswered && ((flags & GAMECONTROL_FLAG_LEAVING) != 0 || (flags & GAMECONTROL_FLAG_RUNNING) == 0)) {
      m_bAbandoned = true;
      ShowResult(kSaveAbandoned);
    }
  }
  return CGameMessageBox::Draw();
}

// ---- the dialog -----------------------------------------------------------------

CSaveDialog::CSaveDialog()
    : CGameDialog(CXxxString("SaveDialog"), CXxxString(SAVEDIALOG_LAYOUT), SAVEDIALOG_FLAGS),
      m_strExtension(".sav"),
      m_Insert(true),
      m_CloseSink(this, &CSaveDialog::OnClose),
      m_DeleteSink(this, &CSaveDialog::AskDelete),
      m_SaveSink(this, &CSaveDialog::OnSaveButton),
      m_ClickSink(this, &CSaveDialog::OnSelect),
      m_DoubleClickSink(this, &CSaveDialog::OnDoubleClick),
      m_EnterSink(this, &CSaveDialog::OnEnter),
      m_OverwriteSink(this, &CSaveDialog::OnOverwriteAnswer),
      m_DeleteAnswerSink(this, &CSaveDialog::OnDeleteAnswer),
      m_SavingSink(this, &CSaveDialog::OnSavingDone) {
  CGuiWindow::SetObjectRect(kSaveDialogRect.left, kSaveDialogRect.top, kSaveDialogRect.right, kSaveDialogRect.bottom);
  m_pNameBox = new CGuiTextBox("GameNameInputTxtbox", kSaveNameBoxRect);
  m_pNameBox->SetMultiline(false);
  m_pList = new CGuiFileList("SavedgameListItv", kSaveListRect);
  m_pDeleteButton = new CGuiButton("DeleteBtn", kSaveDeleteRect);
  m_pSaveButton = new CGuiButton("SaveGameBtn", kSaveButtonRect);
  m_pCloseButton = new CGuiButton("CloseBtn", kSaveCloseRect);
  for (CGuiObject* child : {static_cast<CGuiObject*>(m_pNameBox), static_cast<CGuiObject*>(m_pList),
                            static_cast<CGuiObject*>(m_pDeleteButton), static_cast<CGuiObject*>(m_pSaveButton),
                            static_cast<CGuiObject*>(m_pCloseButton)}) {
    AddChild(child);
  }
  m_pCloseButton->m_Clicked.Add(&m_CloseSink);
  m_pDeleteButton->m_Clicked.Add(&m_DeleteSink);
  m_pSaveButton->m_Clicked.Add(&m_SaveSink);
  m_pList->m_OnClick.Add(&m_ClickSink);
  m_pList->m_OnDoubleClick.Add(&m_DoubleClickSink);
  m_pNameBox->m_EnterPressed.Add(&m_EnterSink);
  m_Insert.Attach(m_pList);
  CSaveDialog::FillList();
}

CSaveDialog::~CSaveDialog() {
  CloseBox();
  m_ResultEvent.Clear();
}

void CSaveDialog::FillList() {
  const bool multiplayer = CurrentIngameGameFacts().bMultiplayer;
  m_strBaseFolder = SavedGamesFolder(multiplayer).c_str();
  m_Insert.SetSinglePlayer(!multiplayer);
  ListFolder();
}

void CSaveDialog::ListFolder() {
  m_pList->SetFileMask(AnyCaseMask(m_strExtension.GetText()).c_str());
  m_pList->SetRootFolders(m_strBaseFolder.GetText());
  m_Insert.Reset();
  m_pList->Refresh();
  m_pDeleteButton->SetDisabled(!IsFileItem(m_pList->GetSelectedItem()));
  m_pList->ScrollToRow(0);
  m_pNameBox->SetExcludedChars(SAVEDIALOG_REFUSED_CHARS);
}

void CSaveDialog::SetVisible(bool visible) {
  const bool showing = visible && !IsVisible();
  CGameDialog::SetVisible(visible);
  if (showing) GuiSetFocus(m_pNameBox);
}

INT CSaveDialog::Draw() {
  const std::string text = GetGameDialogBoxText(m_pNameBox);
  if (!text.empty() && IsNameBlank(text.front())) {
    std::size_t first = 0;
    while (first < text.size() && IsNameBlank(text[first])) ++first;
    SetGameDialogBoxText(m_pNameBox, text.substr(first).c_str());
  }
  m_pSaveButton->SetDisabled(GetGameDialogBoxText(m_pNameBox).empty());
  return CGuiWindow::Draw();
}

std::string CSaveDialog::ListFolderText() const {
  const std::vector<CGuiString>& folders = m_pList->GetFolders();
  return folders.empty() ? std::string(m_strBaseFolder.GetText()) : std::string(folders.front().GetText());
}

std::string CSaveDialog::RootFolderText() const {
  const std::vector<CGuiString>& roots = m_pList->GetRootFolders();
  return roots.empty() ? std::string(m_strBaseFolder.GetText()) : std::string(roots.front().GetText());
}

std::string CSaveDialog::NameWithExtension() const {
  std::string name = BackslashPath(GetGameDialogBoxText(m_pNameBox));
  while (!name.empty() && IsNameBlank(name.back())) name.pop_back();
  if (name.empty()) return "";
  if (!EndsWithNoCase(name.c_str(), m_strExtension.GetText())) name += m_strExtension.GetText();
  if (!IsBareGameFileName(name.c_str())) return "";
  return name;
}

std::string CSaveDialog::GetFullPath() const {
  const std::string name = NameWithExtension();
  if (name.empty()) return "";
  const std::string path = BackslashPath(ListFolderText() + name);
  return IsPathInsideFolder(path, RootFolderText()) ? path : "";
}

std::string CSaveDialog::GetRelativeName() const {
  const std::string full = GetFullPath();
  if (full.empty()) return "";
  const std::string root = BackslashPath(RootFolderText());
  return full.size() > root.size() ? full.substr(root.size()) : "";
}

void CSaveDialog::TrySave() {
  const std::string path = GetFullPath();
  if (path.empty()) return;
  if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    Save();
    return;
  }
  OpenBox("SaveConfirmBox", 245, 140, 141, &m_OverwriteSink);
}

void CSaveDialog::Save() {
  CloseBox();
  const std::string name = GetRelativeName();
  auto* box = new CSavingMessageBox(name.c_str());
  m_pMessageBox = box;
  box->SetMessage(GameDialogText(246), CXxxString(""), CXxxString(""), CXxxString(""));
  box->SetDialogFlags(box->GetDialogFlags() & ~GAMEDIALOG_HOLD_GAME);
  box->SetVisible(true);
  box->m_ResultEvent.Add(&m_SavingSink);
}

INT CSaveDialog::OnSavingDone(CGameMessageBox* box, INT) {
  const auto* saving = static_cast<const CSavingMessageBox*>(box);
  m_bSaveFailed = saving == nullptr || !saving->IsAnswered() || (saving->GetResult() & 0x80000000u) != 0;
  CloseBox();
  Finish(nullptr);
  return 1;
}

void CSaveDialog::Finish(const CGuiObject* sender) {
  SetVisible(false);
  const std::string name = sender == m_pCloseButton || m_bSaveFailed ? std::string() : GetRelativeName();
  m_bSaveFailed = false;
  m_ResultEvent.Broadcast<CCollectAll<INT>>(static_cast<CGameDialog*>(this), name.c_str());
}

INT CSaveDialog::OnClose(CGuiButton* button) {
  Finish(button);
  return 1;
}

INT CSaveDialog::OnSaveButton(CGuiButton*) {
  TrySave();
  return 1;
}

INT CSaveDialog::OnDoubleClick(CGuiItemView*, CGuiItem*) {
  TrySave();
  return 1;
}

INT CSaveDialog::OnEnter(CGuiTextBox*, const char* text) {
  if (text != nullptr && text[0] != '\0') TrySave();
  return 1;
}

INT CSaveDialog::OnSelect(CGuiItemView*, CGuiItem* item) {
  if (!IsFileItem(item)) {
    m_pDeleteButton->SetDisabled(true);
    return 1;
  }
  // The entry's own file name: the shown text comes from the file.
  std::string name = static_cast<const CGuiFileEntry*>(item)->m_FileName.GetText();
  if (EndsWithNoCase(name.c_str(), m_strExtension.GetText())) name.resize(name.size() - m_strExtension.GetLength());
  SetGameDialogBoxText(m_pNameBox, name.c_str());
  return 1;
}

INT CSaveDialog::OnOverwriteAnswer(CGameMessageBox*, INT index) {
  CloseBox();
  if (index == 0) Save();
  return 1;
}

INT CSaveDialog::AskDelete(CGuiButton*) {
  OpenBox("DeleteConfirmBox", 244, 140, 141, &m_DeleteAnswerSink);
  return 1;
}

INT CSaveDialog::OnDeleteAnswer(CGameMessageBox*, INT index) {
  if (index == 0) {
    const CGuiItem* item = m_pList->GetSelectedItem();
    if (IsFileItem(item)) {
      const auto* entry = static_cast<const CGuiFileEntry*>(item);
      const std::vector<CGuiString>& folders = m_pList->GetFolders();
      const auto at = static_cast<std::size_t>(entry->m_nFolderIndex);
      const std::string path = BackslashPath((at < folders.size() ? std::string(folders[at].GetText()) : std::string()) +
                                             entry->m_FileName.GetText());
      if (IsBareGameFileName(entry->m_FileName.GetText()) && IsPathInsideFolder(path, RootFolderText())) {
        DeleteFileA(path.c_str());
      }
    }
    m_Insert.Reset();
    m_pList->Refresh();
    m_pDeleteButton->SetDisabled(!IsFileItem(m_pList->GetSelectedItem()));
  }
  CloseBox();
  return 1;
}

void CSaveDialog::OpenBox(const char* name, int text, int caption0, int caption1, CGameMessageBoxEventSink* sink) {
  CloseBox();
  m_pMessageBox = new CGameMessageBox(name);
  m_pMessageBox->SetMessage(GameDialogText(text), GameDialogText(caption0),
                            caption1 >= 0 ? GameDialogText(caption1) : CXxxString(""), CXxxString(""));
  m_pMessageBox->SetDialogFlags(m_pMessageBox->GetDialogFlags() & ~GAMEDIALOG_HOLD_GAME);
  m_pMessageBox->SetVisible(true);
  m_pMessageBox->m_ResultEvent.Add(sink);
}

void CSaveDialog::CloseBox() {
  if (m_pMessageBox == nullptr) return;
  CGameMessageBox* box = m_pMessageBox;
  m_pMessageBox = nullptr;
  box->m_ResultEvent.Clear();
  RetireGameObject(box);
}
