// What the program answers the document's questions with until the
// editor's own dialogs take them over: the scenario open and save dialogs
// through the common file dialogs (on a display the toolkit's own dialogs
// show them), and the scenario's trigger text through the trigger editor's
// data, which takes it apart on load and puts it together for saving.
#pragma once

#include <string>
#include <vector>

#include "editor/shell/EditorDocument.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "editor/shell/EditorTriggerFiles.h"
#include "editor/tools/EntityPick.h"
#include "editor/triggers/TriggerReferences.h"

class CEditorProgramShell : public IEditorDocumentShell {
 public:
  bool ChooseSavePath(const char* filter, const char* defaultExtension, const char* proposed,
                      std::string* chosen) override;
  bool ChooseOpenPath(const char* proposed, std::string* chosen) override;
  std::string MeleeTriggerText() override;
  void ClearTriggerEditor() override;
  DWORD TriggerLoadText(const char* text) override;
  // For the save: the stored text, with one warning when lines of
  // commands the catalogue does not hold are kept as written.
  std::string TriggerStoreText() override;
  void WarnKeptTriggerLines() override;
  std::vector<DWORD> TriggerSoundIds() override;
  // Every location the scenario's triggers name exists (the trigger
  // editor's check, with its warning); true without the trigger editor.
  bool CheckTriggerTexts(CEditorDocument& document) override;
  // The author warning of the scenario sheet.
  bool AuthorUnknownChangeLater(CEditorDocument& document) override;
};

// The trigger files' view of the trigger editor's data: the core start
// creates the data (once), the stop destroys it, and the files' texts go to
// the catalogue and the libraries.
class CEditorTriggerEditor : public IEditorTriggerEditor {
 public:
  DWORD StartCore() override;
  void StopCore() override;
  void SetFolders(const char* dataFolder, const char* settingsKey) override;
  DWORD ParseCommands(const std::string& text) override;
  DWORD ReadUserDefined(const std::string& text) override;
  DWORD ReadMelee(const std::string& text) override;
  DWORD ReadCampaign(const std::string& text) override;
  std::string UserDefinedText() override;
  std::string MeleeText() override;
  std::string CampaignText() override;
};

// What the map tools tell the trigger editor, done through the trigger
// editor's entry points: a location or camera rename (or deletion) reaches
// the scenario's, the user-defined, the melee and the campaign texts (every
// quoted reference, RenameInTriggerTexts and RenameCameraInTriggerTexts);
// the item tree's rename is the dialog's RenameLocation (the line last
// edited), and a picked location replaces the placeholder of that line
// (ReplaceUnknownLocation; the text's first placeholder when no line was
// recorded), after which the trigger editor that waits for the pick runs
// again on the line. The texts as a whole are the four, each written
// as its length, ':' and its characters; a stored text that does not read
// as four such texts is not put back. Without the data (or its dialog
// texts) nothing is renamed, the texts are empty and nothing is put back.
class CEditorTriggerReferences : public ITriggerReferences {
 public:
  void RenameQuotedLocation(const std::string& oldName, const std::string& newName) override;
  void RenameLocationInTree(const std::string& oldName, const std::string& newName) override;
  void RenameQuotedCamera(const std::string& oldName, const std::string& newName) override;
  void DeliverPickResult(const std::string& answer) override;
  std::string StoreTexts() const override;
  void RestoreTexts(const std::string& texts) override;
};
// The program's one.
CEditorTriggerReferences& EditorTriggerReferences();

// What the entity pick tool tells the trigger editor: the picked entity's
// reference (its "{ActiveItem}" marker before the closing ">") replaces the
// unit placeholder of the line the pick was asked from, and the trigger
// editor comes back on that line.
class CEditorTriggerPicks : public ITriggerTextPicks {
 public:
  void InsertPickedText(const char* text) override;
  void ResumePicks() override;
};
// The program's one.
CEditorTriggerPicks& EditorTriggerPicks();

// A filter of '|'-separated pairs ("Maps (.scn)|*.scn||") in the dialogs'
// form, pairs of zero-ended texts and a zero after the last.
std::string EditorDialogFilter(const char* filter);
// The program's shell, its trigger editor and the trigger references the
// tools tell, installed before the editor starts.
void InstallEditorProgramShell();

// What stands in for the designer's pick on the map while the trigger
// editor waits (end code 1, a location; 2, units): true with the picked
// value, the "{ActiveItem}" marker before its closing "'" or ">" (as
// "'Ford{ActiveItem}'" or "<7-Foot_Soldier at 3,4{ActiveItem}>"). Null:
// the map tools pick (the menu command makes the location tool or the
// entity pick tool current, and their pick runs the trigger editor again).
using PFNTRIGGERMAPPICK = bool (*)(int endCode, std::string* picked);
void SetTriggerMapPicker(PFNTRIGGERMAPPICK pick);
// The trigger editor's dialog run for the menu command, a pick the picker
// answers put into the triggers and the dialog run again: the last end code.
int RunEditorTriggerEditor(TriggerEditorData& data);
