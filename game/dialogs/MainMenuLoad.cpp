/*
 * Opens the load dialog from the main menu and starts what the player picks. One shared object
 * holds the dialog and the caller's create function; when the dialog reports a choice, its path
 * goes to that function, and success ends the main menu while failure leaves a pending message
 * box.
 */
#include "game/dialogs/MainMenuLoad.h"

#include <string>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "game/dialogs/GameFileDialogSupport.h"
#include "game/dialogs/LoadDialog.h"
#include "game/dialogs/SaveReplayDialog.h"
#include "game/phases/MainPhases.h"
#include "menus/FrontEnd.h"
#include "platform/win32/Win32FileSearch.h"

namespace {

// A file with the extension directly in the folder.
bool FolderHolds(const std::string& folder, const char* extension) {
  WIN32_FIND_DATAA data{};
  const HANDLE search = FindFirstFileA((folder + "*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    // A directory named like a save, such as "old.sav", does not count. The search stops at the
    // first match.
    found = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && EndsWithNoCase(data.cFileName, extension);
  } while (!found && FindNextFileA(search, &data) != 0);
  FindClose(search);
  return found;
}

class CMainMenuLoad {
 public:
  CMainMenuLoad() : m_DoneSink(this, &CMainMenuLoad::OnDone) {}

  void Open(MainMenuCreateGame create) {
    // While a dialog is open a further call is ignored, and its create function is dropped with
    // it.
    if (m_pDialog != nullptr) return;
    m_Create = std::move(create);
    m_pDialog = new CLoadDialog(true);
    m_pDialog->m_ResultEvent.Add(&m_DoneSink);
    m_pDialog->SetVisible(true);
  }
  bool IsOpen() const { return m_pDialog != nullptr; }
  void Close() {
    if (m_pDialog == nullptr) return;
    CLoadDialog* dialog = m_pDialog;
    m_pDialog = nullptr;
    dialog->m_ResultEvent.Clear();
    RetireGameObject(dialog);
  }

 private:
  INT OnDone(CGameDialog* dialog, const char* name) {
    auto* load = static_cast<CLoadDialog*>(dialog);
    // The path is taken before Close retires the dialog it comes from. An empty path means the
    // player left without a usable choice, and the main menu stays.
    const std::string path = (name != nullptr && name[0] != '\0' && load != nullptr) ? load->GetFullPath() : "";
    if (load == m_pDialog) Close();
    if (path.empty()) return 1;
    // Without a create function the choice is reported as a failed load.
    const DWORD result = m_Create ? m_Create(path.c_str()) : XXX_E_FAIL;
    if (!XxxFailed(result)) {
      ui::EndMainMenu(FRONTEND_PHASE_START);
      return 1;
    }
    // The error texts of unknown codes share one buffer: the text is copied
    // before the caption's is made.
    const std::string text = XxxGetErrorText(result);
    ui::SetPendingMessageBox(text.c_str(), XxxGetErrorText(MAINPHASE_E_LOADFAILED));
    return 1;
  }

  CLoadDialog* m_pDialog = nullptr;
  MainMenuCreateGame m_Create;
  CGameFileDialogEventSink m_DoneSink;
};

CMainMenuLoad& MainMenuLoad() {
  // Made at the first call and kept until the program ends, so all the functions below share one
  // dialog.
  static CMainMenuLoad load;
  return load;
}

}  // namespace

bool HasMainMenuGameFiles() {
  return FolderHolds(SavedGamesFolder(false), ".sav") || FolderHolds(ReplayFolder(), ".rep");
}

void OpenMainMenuLoadDialog(MainMenuCreateGame create) { MainMenuLoad().Open(std::move(create)); }

bool IsMainMenuLoadDialogOpen() { return MainMenuLoad().IsOpen(); }

void CloseMainMenuLoadDialog() { MainMenuLoad().Close(); }
