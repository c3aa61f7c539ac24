/*
 * Lists the saved games, and replays if asked, and turns the player's choice into a checked path.
 * A click stores the entry's folder and file name; the load button, a double click and Enter all
 * go through Load, which checks that the file exists, and then Finish, which hides the dialog and
 * broadcasts the name. Listeners call GetFullPath during that broadcast, so the choice must still
 * be in place then. Deleting takes a question box first, and both the question and the not-found
 * notice use the single m_pMessageBox.
 */
#include "game/dialogs/LoadDialog.h"

#include "game/dialogs/SaveReplayDialog.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/GameControl.h"
#include "gui/GuiInteraction.h"
#include "platform/win32/Win32FileSearch.h"

namespace {

// Where the code-made children sit until the layout places them.
constexpr SRect kLoadDialogRect{0, 0, 420, 400};
constexpr SRect kLoadNameBoxRect{20, 20, 400, 44};
constexpr SRect kLoadListRect{20, 52, 400, 320};
constexpr SRect kLoadDeleteRect{20, 340, 130, 370};
constexpr SRect kLoadButtonRect{150, 340, 270, 370};
constexpr SRect kLoadCloseRect{290, 340, 400, 370};
constexpr SRect kLoadUnreadableRect{20, 322, 400, 338};
// The note's colour: a warm yellow that reads on the dialog's dark blue.
constexpr DWORD kUnreadableColour = 0xFFF0C060u;

constexpr char kSaveExtension[] = ".sav";
constexpr char kReplayExtension[] = ".rep";
constexpr DWORD kSavedGameNotFound = 0x8004A803u;
constexpr char kSavedGameNotFoundText[] = "The saved game file cannot be found";

// The cast relies on the list holding only CGuiFileEntry items. Null and folders count as no file.
bool IsFileEntry(const CGuiItem* item) {
  const auto* entry = static_cast<const CGuiFileEntry*>(item);
  return entry != nullptr && !entry->m_bIsFolder;
}

}  // namespace

std::string SavedGamesFolder(bool multiplayer) {
  std::string folder = g_PlayerProfile.GetFolder();
  // The separator is added only where it is missing: "C:\P1" and "C:\P1\" both give
  // "C:\P1\SavedGame\Singleplayer\". An empty profile folder leaves a relative path.
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  folder += multiplayer ? "SavedGame\\Multiplayer\\" : "SavedGame\\Singleplayer\\";
  return folder;
}

void SetGameDialogBoxText(CGuiTextBox* box, const char* text) {
  if (box == nullptr) return;
  box->Clear();
  if (text != nullptr && text[0] != '\0') box->AddLine(text, '\n');
}

std::string GetGameDialogBoxText(const CGuiTextBox* box) {
  if (box == nullptr) return "";
  const CGuiString text = box->GetText('\n');
  return text.GetText() != nullptr ? text.GetText() : "";
}

CLoadDialog::CLoadDialog(bool withReplays)
    : CGameDialog(CXxxString("LoadDialog"), CXxxString(LOADDIALOG_LAYOUT), LOADDIALOG_FLAGS),
      m_bWithReplays(withReplays),
      m_Insert(true),
      m_CloseSink(this, &CLoadDialog::OnClose),
      m_DeleteSink(this, &CLoadDialog::AskDelete),
      m_LoadSink(this, &CLoadDialog::OnLoadButton),
      m_ClickSink(this, &CLoadDialog::OnSelect),
      m_DoubleClickSink(this, &CLoadDialog::OnDoubleClick),
      m_EnterSink(this, &CLoadDialog::OnEnter),
      m_DeleteAnswerSink(this, &CLoadDialog::OnDeleteAnswer),
      m_NotFoundSink(this, &CLoadDialog::OnNotFoundAnswer) {
  CGuiWindow::SetObjectRect(kLoadDialogRect.left, kLoadDialogRect.top, kLoadDialogRect.right, kLoadDialogRect.bottom);
  m_pNameBox = new CGuiTextBox("GameNameInputTxtbox", kLoadNameBoxRect);
  m_pNameBox->SetMultiline(false);
  m_pList = new CGuiFileList("SavedgameListItv", kLoadListRect);
  m_pDeleteButton = new CGuiButton("DeleteBtn", kLoadDeleteRect);
  m_pLoadButton = new CGuiButton("LoadGameBtn", kLoadButtonRect);
  m_pCloseButton = new CGuiButton("CloseBtn", kLoadCloseRect);
  m_pUnreadableLabel = new CGuiLabel("UnreadableLbl", kLoadUnreadableRect);
  m_pUnreadableLabel->SetPropertyByName("FontColor", kUnreadableColour);
  for (CGuiObject* child : {static_cast<CGuiObject*>(m_pNameBox), static_cast<CGuiObject*>(m_pList),
                            static_cast<CGuiObject*>(m_pDeleteButton), static_cast<CGuiObject*>(m_pLoadButton),
                            static_cast<CGuiObject*>(m_pCloseButton), static_cast<CGuiObject*>(m_pUnreadableLabel)}) {
    AddChild(child);
  }
  m_pCloseButton->m_Clicked.Add(&m_CloseSink);
  m_pDeleteButton->m_Clicked.Add(&m_DeleteSink);
  m_pLoadButton->m_Clicked.Add(&m_LoadSink);
  m_pList->m_OnClick.Add(&m_ClickSink);
  m_pList->m_OnDoubleClick.Add(&m_DoubleClickSink);
  m_pNameBox->m_EnterPressed.Add(&m_EnterSink);
  // The insert must be attached before FillList, which refreshes the list and then asks the insert
  // for the files left out.
  m_Insert.Attach(m_pList);
  // Called from a constructor, this runs CLoadDialog's own FillList even when a derived class
  // overrides it.
  FillList();
}

CLoadDialog::~CLoadDialog() {
  // The box reports to sinks inside this dialog, so it is unhooked and retired before they are
  // destroyed.
  CloseBox();
  m_ResultEvent.Clear();
}

void CLoadDialog::FillList() {
  // With replays the single-player folder is used whatever game is running.
  const bool multiplayer = !m_bWithReplays && CurrentIngameGameFacts().bMultiplayer;
  m_strFolder = SavedGamesFolder(multiplayer).c_str();
  m_Insert.SetSinglePlayer(!multiplayer);
  m_Insert.Reset();
  if (m_bWithReplays) {
    // Two roots: the saved games first, then the replays ('*' parts them).
    m_pList->SetFileMask((AnyCaseMask(kSaveExtension) + "," + AnyCaseMask(kReplayExtension)).c_str());
    m_pList->SetRootFolders((std::string(m_strFolder.GetText()) + "*" + ReplayFolder()).c_str());
  } else {
    m_pList->SetFileMask(AnyCaseMask(kSaveExtension).c_str());
    m_pList->SetRootFolders(m_strFolder.GetText());
  }
  RefreshList();
  // The stored choice belongs to the old listing; left in place, ChosenFile would go on returning
  // it.
  m_strChosenFolder.clear();
  m_strChosenName.clear();
  UpdateDeleteButton();
  m_pList->ScrollToRow(0);
  m_pNameBox->SetVisible(false);
}

void CLoadDialog::SetVisible(bool visible) {
  // Taken before the base call changes the visibility, so that showing an already visible dialog
  // does not move the focus again.
  const bool showing = visible && !IsVisible();
  CGameDialog::SetVisible(visible);
  // The layout, read at the first showing, starts the note's label afresh.
  if (showing) ShowUnreadableNote();
  if (showing) GuiSetFocus(m_pNameBox);
}

INT CLoadDialog::Draw() {
  // Worked out at each draw, so the button follows the selection even when it changed without
  // OnSelect.
  UpdateDeleteButton();
  return CGuiWindow::Draw();
}

void CLoadDialog::RefreshList() {
  m_Insert.Reset();
  m_pList->Refresh();
  // Read only after the refresh, which is what finds the unreadable files.
  m_strUnreadableNote = UnreadableGameFilesText(m_Insert.GetUnreadable());
  ShowUnreadableNote();
}

void CLoadDialog::ShowUnreadableNote() {
  m_pUnreadableLabel->SetPropertyByName("Text", m_strUnreadableNote.c_str());
  m_pUnreadableLabel->SetVisible(!m_strUnreadableNote.empty());
}

void CLoadDialog::UpdateDeleteButton() { m_pDeleteButton->SetDisabled(!IsFileEntry(m_pList->GetSelectedItem())); }

INT CLoadDialog::OnClose(CGuiButton* button) {
  Finish(button);
  return 1;
}

INT CLoadDialog::OnLoadButton(CGuiButton* button) {
  Load(button);
  return 1;
}

INT CLoadDialog::OnDoubleClick(CGuiItemView*, CGuiItem*) {
  Load(m_pLoadButton);
  return 1;
}

INT CLoadDialog::OnEnter(CGuiTextBox*, const char*) {
  Load(m_pLoadButton);
  return 1;
}

INT CLoadDialog::OnSelect(CGuiItemView*, CGuiItem* item) {
  if (!IsFileEntry(item)) {
    m_pDeleteButton->SetDisabled(true);
    return 1;
  }
  const auto* entry = static_cast<const CGuiFileEntry*>(item);
  const std::vector<CGuiString>& folders = m_pList->GetFolders();
  // A negative index would become a huge unsigned value, so the one size test covers both ends of
  // the range.
  const auto index = static_cast<std::size_t>(entry->m_nFolderIndex);
  m_strChosenFolder = index < folders.size() ? folders[index].GetText() : "";
  m_strChosenName = entry->m_FileName.GetText();
  SetGameDialogBoxText(m_pNameBox, entry->GetText().GetText());
  return 1;
}

bool CLoadDialog::ChosenFile(std::string& folder, std::string& name) const {
  // The last clicked file goes before the list's selection. On false neither output has been
  // written.
  if (!m_strChosenName.empty()) {
    folder = m_strChosenFolder;
    name = m_strChosenName;
    return true;
  }
  // No clicked item: the selected file entry.
  const CGuiItem* item = m_pList->GetSelectedItem();
  if (!IsFileEntry(item)) return false;
  const auto* entry = static_cast<const CGuiFileEntry*>(item);
  const std::vector<CGuiString>& folders = m_pList->GetFolders();
  const auto index = static_cast<std::size_t>(entry->m_nFolderIndex);
  folder = index < folders.size() ? folders[index].GetText() : "";
  name = entry->m_FileName.GetText();
  return true;
}

std::string CLoadDialog::WithExtension(std::string name) const {
  // A replay name counts as complete only where replays are listed: "a.rep" stays as it is there,
  // but becomes "a.rep.sav" in the dialog without them.
  const bool listed = EndsWithNoCase(name.c_str(), kSaveExtension) ||
                      (m_bWithReplays && EndsWithNoCase(name.c_str(), kReplayExtension));
  if (!listed) name += kSaveExtension;
  return name;
}

std::string CLoadDialog::RootOf(const std::string& path) const {
  const std::vector<CGuiString>& roots = m_pList->GetRootFolders();
  // Before the list has roots the dialog's own folder stands in for them; otherwise the first root
  // that contains the path wins.
  if (roots.empty()) return IsPathInsideFolder(path, m_strFolder.GetText()) ? m_strFolder.GetText() : "";
  for (const CGuiString& root : roots) {
    if (IsPathInsideFolder(path, root.GetText())) return root.GetText();
  }
  return "";
}

std::string CLoadDialog::GetFullPath() const {
  std::string folder;
  std::string name;
  if (!ChosenFile(folder, name)) return "";
  name = WithExtension(name);
  // The name must be a bare file name before it is joined to the folder, and the joined path must
  // then lie under a listed root. Failing either gives the empty string, which callers take as no
  // choice.
  if (!IsBareGameFileName(name.c_str())) return "";
  const std::string path = BackslashPath(folder + name);
  if (RootOf(path).empty()) return "";
  return path;
}

void CLoadDialog::Load(const CGuiObject* sender) {
  const std::string path = GetFullPath();
  // No choice, a missing file and a directory all end in the same notice, and the dialog stays
  // open behind it. The file system is not asked about an empty path.
  const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    OpenBox("SaveNotFoundBox", 250, 251, -1, &m_NotFoundSink);
    // Text 250 is the error table's; without it the notice keeps its own.
    const std::string text = GameErrorText(kSavedGameNotFound);
    m_pMessageBox->SetMessage(CXxxString(text.empty() ? kSavedGameNotFoundText : text.c_str()),
                              GameDialogText(251), CXxxString(""), CXxxString(""));
    return;
  }
  Finish(sender);
}

void CLoadDialog::Finish(const CGuiObject* sender) {
  SetVisible(false);
  std::string name;
  // The close button leaves the name empty, which tells the listeners that nothing was chosen.
  if (sender != m_pCloseButton) {
    std::string folder;
    std::string file;
    const std::string path = GetFullPath();
    if (ChosenFile(folder, file) && !path.empty()) {
      const std::vector<CGuiString>& roots = m_pList->GetRootFolders();
      const std::string root = roots.empty() ? std::string() : RootOf(path);
      // The name is made relative to its root: with root "C:\S\" and folder "C:\S\Old\", file
      // "a.sav" is reported as "Old\a.sav". The size test keeps substr from throwing when the
      // folder is shorter than the root.
      if (folder.size() >= root.size()) name = folder.substr(root.size());
      name = BackslashPath(name + WithExtension(file));
    }
  }
  // This must stay the last step, since a listener may retire the dialog while handling it.
  m_ResultEvent.Broadcast<CCollectAll<INT>>(static_cast<CGameDialog*>(this), name.c_str());
}

INT CLoadDialog::AskDelete(CGuiButton*) {
  OpenBox("LoadDeleteConfirmBox", 244, 140, 141, &m_DeleteAnswerSink);
  return 1;
}

INT CLoadDialog::OnDeleteAnswer(CGameMessageBox*, INT index) {
  // Only the first button, index 0, confirms the deletion; any other answer just closes the box.
  if (index == 0) {
    // The selected entry's own file, inside the listed folder.
    const CGuiItem* item = m_pList->GetSelectedItem();
    if (IsFileEntry(item)) {
      const auto* entry = static_cast<const CGuiFileEntry*>(item);
      const std::vector<CGuiString>& folders = m_pList->GetFolders();
      const auto at = static_cast<std::size_t>(entry->m_nFolderIndex);
      const std::string path = BackslashPath((at < folders.size() ? std::string(folders[at].GetText()) : std::string()) +
                                             entry->m_FileName.GetText());
      // The roots are tested for emptiness here because RootOf would otherwise fall back to
      // m_strFolder; nothing is deleted without a listed root.
      if (IsBareGameFileName(entry->m_FileName.GetText()) && !m_pList->GetRootFolders().empty() &&
          !RootOf(path).empty()) {
        DeleteFileA(path.c_str());
      }
    }
    // The list is read again whether or not a file was deleted, and the stored choice is dropped
    // so that a deleted file cannot be loaded next.
    RefreshList();
    m_strChosenFolder.clear();
    m_strChosenName.clear();
    UpdateDeleteButton();
  }
  CloseBox();
  return 1;
}

INT CLoadDialog::OnNotFoundAnswer(CGameMessageBox*, INT) {
  CloseBox();
  return 1;
}

void CLoadDialog::OpenBox(const char* name, int text, int caption0, int caption1, CGameMessageBoxEventSink* sink) {
  CloseBox();
  m_pMessageBox = new CGameMessageBox(name);
  // A negative caption1 gives an empty second caption, as for the notice with its single answer.
  m_pMessageBox->SetMessage(GameDialogText(text), GameDialogText(caption0),
                            caption1 >= 0 ? GameDialogText(caption1) : CXxxString(""), CXxxString(""));
  // Cleared before the box is shown, so that it does not hold the game, just as the dialog itself
  // does not.
  m_pMessageBox->SetDialogFlags(m_pMessageBox->GetDialogFlags() & ~GAMEDIALOG_HOLD_GAME);
  m_pMessageBox->SetVisible(true);
  m_pMessageBox->m_ResultEvent.Add(sink);
}

void CLoadDialog::CloseBox() {
  if (m_pMessageBox == nullptr) return;
  CGameMessageBox* box = m_pMessageBox;
  // The member is reset before the box is retired, so GetMessageBox does not return a box on its
  // way out.
  m_pMessageBox = nullptr;
  box->m_ResultEvent.Clear();
  RetireGameObject(box);
}
