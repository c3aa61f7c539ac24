// The trigger editor's files: the command catalogue of the install folder
// and the user-defined, melee and campaign texts of the save folder, read
// once per run and written back at shutdown.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

inline constexpr char kTriggerCommandsFile[] = "commands.trig";
inline constexpr char kTriggerUserDefinedFile[] = "userdefined.trig";
inline constexpr char kTriggerMeleeFile[] = "meleetriggers.trig";
inline constexpr char kTriggerCampaignFile[] = "campaigntriggers.trig";
// Writing a trigger file: it cannot be made, or its text cannot be written.
inline constexpr DWORD kTriggerFileCreateFailed = 0x80048806u;
inline constexpr DWORD kTriggerFileWriteFailed = 0x8004880Du;

// What the trigger files ask of the trigger editor. The program installs the
// trigger editor's; tests a recorder.
class IEditorTriggerEditor {
 public:
  virtual ~IEditorTriggerEditor() = default;
  virtual DWORD StartCore() = 0;
  virtual void StopCore() = 0;
  // The data folder and the key the trigger editor keeps its settings under.
  virtual void SetFolders(const char* dataFolder, const char* settingsKey) = 0;
  // Each parse: the success code or the failure.
  virtual DWORD ParseCommands(const std::string& text) = 0;
  virtual DWORD ReadUserDefined(const std::string& text) = 0;
  virtual DWORD ReadMelee(const std::string& text) = 0;
  virtual DWORD ReadCampaign(const std::string& text) = 0;
  virtual std::string UserDefinedText() = 0;
  virtual std::string MeleeText() = 0;
  virtual std::string CampaignText() = 0;
};
// The trigger editor (null: none; nothing is read or written).
void SetEditorTriggerEditor(IEditorTriggerEditor* editor);
IEditorTriggerEditor* GetEditorTriggerEditor();

// Reads the files once per run (later calls answer the success code at
// once): the catalogue must be there (0x80048806 when it cannot be opened);
// each save-folder file that is there is read. A parse failure is returned
// and the next call tries again.
DWORD EditorLoadTriggerFiles();
// Writes each save-folder text that is not empty, each replaced in one step;
// a failure of one does not keep the others from being written (the first
// failure is returned). Stops the trigger core.
DWORD EditorSaveTriggerFiles();
// A test starts a new run.
void EditorResetTriggerFiles();
