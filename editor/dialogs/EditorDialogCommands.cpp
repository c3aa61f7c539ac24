/*
 * Opens two modal dialogs over the editor's main window, handing each the shell's shared state to
 * work on.
 */
#include "editor/dialogs/EditorDialogCommands.h"

#include "editor/dialogs/CampaignEditorDlg.h"
#include "editor/dialogs/MinimapExportDialog.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorSettings.h"
#include "platform/mfc/MfcWnd.h"

INT_PTR ExportMinimapCommand() {
  if (g_pActiveDocument == nullptr) return IDCANCEL;
  // A reference to the shared options: the path and folder are set anew on each run, and nothing
  // else in them is reset here.
  CMinimapExportOptions& options = EditorMinimapExportOptions();
  options.scenarioPath = g_pActiveDocument->IsUntitled() ? "" : g_pActiveDocument->m_strPath.GetText();
  options.folder = g_EditorFolders.scenario;
  CMinimapExportDialog dialog(&options, CWnd::FromHandle(EditorMainWindow()));
  return dialog.DoModal();
}

void CampaignEditorCommand() {
  CCampaignEditorDlg dialog(&g_CampaignRecentFiles, CWnd::FromHandle(EditorMainWindow()));
  dialog.DoModal();
}
