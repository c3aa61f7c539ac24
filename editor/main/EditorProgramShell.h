// What the program answers the document's questions with until the
// editor's own dialogs and trigger editor take them over: the scenario
// open and save dialogs through the common file dialogs (on a display the
// toolkit's own dialogs show them), and the scenario's trigger text and
// sounds kept as they were read, so that a scenario opened and saved keeps
// its triggers.
#pragma once

#include <string>
#include <vector>

#include "editor/shell/EditorDocument.h"

class CEditorProgramShell : public IEditorDocumentShell {
 public:
  bool ChooseSavePath(const char* filter, const char* defaultExtension, const char* proposed,
                      std::string* chosen) override;
  bool ChooseOpenPath(const char* proposed, std::string* chosen) override;
  void ClearTriggerEditor() override { m_strTriggers.clear(); }
  DWORD TriggerLoadText(const char* text) override;
  std::string TriggerStoreText() override { return m_strTriggers; }
  std::vector<DWORD> TriggerSoundIds() override;

 private:
  std::string m_strTriggers;
};

// A filter of '|'-separated pairs ("Maps (.scn)|*.scn||") in the dialogs'
// form, pairs of zero-ended texts and a zero after the last.
std::string EditorDialogFilter(const char* filter);
// The program's shell, installed before the editor starts.
void InstallEditorProgramShell();
