// What the program answers the document's questions with until the
// editor's own dialogs take them over: the scenario open and save dialogs
// through the common file dialogs (on a display the toolkit's own dialogs
// show them), and the scenario's trigger text through the trigger editor's
// data, which takes it apart on load and puts it together for saving.
#pragma once

#include <string>
#include <vector>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorTriggerFiles.h"

class CEditorProgramShell : public IEditorDocumentShell {
 public:
  bool ChooseSavePath(const char* filter, const char* defaultExtension, const char* proposed,
                      std::string* chosen) override;
  bool ChooseOpenPath(const char* proposed, std::string* chosen) override;
  std::string MeleeTriggerText() override;
  void ClearTriggerEditor() override;
  DWORD TriggerLoadText(const char* text) override;
  std::string TriggerStoreText() override;
  std::vector<DWORD> TriggerSoundIds() override;
};

// The trigger files' view of the trigger editor's data: the core start
// creates the data (once), the stop destroys it, and the files' texts go to
// the catalogue and the libraries.
class CEditorTriggerEditor : public IEditorTriggerEditor {
 public:
  DWORD StartCore() override;
  void StopCore() override;
  void SetFolders(const char* /*dataFolder*/, const char* /*settingsKey*/) override {}
  DWORD ParseCommands(const std::string& text) override;
  DWORD ReadUserDefined(const std::string& text) override;
  DWORD ReadMelee(const std::string& text) override;
  DWORD ReadCampaign(const std::string& text) override;
  std::string UserDefinedText() override;
  std::string MeleeText() override;
  std::string CampaignText() override;
};

// A filter of '|'-separated pairs ("Maps (.scn)|*.scn||") in the dialogs'
// form, pairs of zero-ended texts and a zero after the last.
std::string EditorDialogFilter(const char* filter);
// The program's shell and its trigger editor, installed before the editor
// starts.
void InstallEditorProgramShell();
