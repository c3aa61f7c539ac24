// The trigger editor's files.
#include "editor/shell/EditorTriggerFiles.h"

#include <fstream>
#include <iterator>

#include "core/errors/ResultCodes.h"
#include "editor/shell/EditorSettings.h"
#include "files/AtomicFile.h"

namespace {

// Not owned: nothing here deletes it, so whoever installs an editor keeps it alive until it is
// replaced or set to null.
IEditorTriggerEditor* g_pTriggerEditor = nullptr;
bool g_bTriggerFilesLoaded = false;

// The top bit marks a failure: 0x80048806 counts as failed, while a code below 0x80000000 passes
// even when it is not XXX_OK.
bool TriggerFailed(DWORD code) { return (code & 0x80000000u) != 0; }

// The whole text of the file; false when it cannot be opened.
bool ReadWholeText(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An empty file answers true with an empty text, since only a broken stream counts as a failure
  // here.
  return !in.bad();
}

DWORD WriteWholeText(const std::string& path, const std::string& text) {
  if (text.empty()) return XXX_OK;
  CAtomicFile file(path.c_str());
  CVrnFileException error;
  // TryOpen answers true when it failed, so going past this line means the stream can be written.
  if (file.TryOpen(error)) return kTriggerFileCreateFailed;
  try {
    file.GetStream()->Write(text.data(), static_cast<int>(text.size()));
    file.Commit();
  } catch (...) {
    // The temporary file is gone and the old file stays.
    return kTriggerFileWriteFailed;
  }
  return XXX_OK;
}

}  // namespace

void SetEditorTriggerEditor(IEditorTriggerEditor* editor) { g_pTriggerEditor = editor; }
IEditorTriggerEditor* GetEditorTriggerEditor() { return g_pTriggerEditor; }
void EditorResetTriggerFiles() { g_bTriggerFilesLoaded = false; }

DWORD EditorLoadTriggerFiles() {
  if (g_bTriggerFilesLoaded || g_pTriggerEditor == nullptr) return XXX_OK;
  IEditorTriggerEditor& editor = *g_pTriggerEditor;
  // The core is started before any text is parsed, and it is started again when a call follows one
  // that failed.
  if (const DWORD code = editor.StartCore(); TriggerFailed(code)) return code;
  const std::string key = std::string(kEditorRegistryKey) + "\\Trigger Editor\\Settings\\";
  editor.SetFolders(g_EditorFolders.data, key.c_str());
  std::string text;
  if (!ReadWholeText(std::string(g_EditorFolders.install) + kTriggerCommandsFile, &text)) return XXX_E_OPENFAILED;
  if (const DWORD code = editor.ParseCommands(text); TriggerFailed(code)) return code;
  const std::string save = g_EditorFolders.save;
  if (ReadWholeText(save + kTriggerUserDefinedFile, &text)) {
    if (const DWORD code = editor.ReadUserDefined(text); TriggerFailed(code)) return code;
  }
  if (ReadWholeText(save + kTriggerMeleeFile, &text)) {
    if (const DWORD code = editor.ReadMelee(text); TriggerFailed(code)) return code;
  }
  if (ReadWholeText(save + kTriggerCampaignFile, &text)) {
    if (const DWORD code = editor.ReadCampaign(text); TriggerFailed(code)) return code;
  }
  // Set only after every step has passed; an early return above leaves it false, so the next call
  // reads everything again.
  g_bTriggerFilesLoaded = true;
  return XXX_OK;
}

DWORD EditorSaveTriggerFiles() {
  if (g_pTriggerEditor == nullptr) return XXX_OK;
  IEditorTriggerEditor& editor = *g_pTriggerEditor;
  const std::string save = g_EditorFolders.save;
  DWORD result = XXX_OK;
  // All three files are written before any code is looked at. The texts are fetched from the
  // editor here, so StopCore has to stay below.
  const DWORD codes[3] = {WriteWholeText(save + kTriggerUserDefinedFile, editor.UserDefinedText()),
                          WriteWholeText(save + kTriggerMeleeFile, editor.MeleeText()),
                          WriteWholeText(save + kTriggerCampaignFile, editor.CampaignText())};
  for (DWORD code : codes)
    if (TriggerFailed(code) && !TriggerFailed(result)) result = code;
  editor.StopCore();
  return result;
}
