#include "editor/main/EditorProgramShell.h"

#include <cstring>

#include "core/errors/ResultCodes.h"
#include "editor/shell/EditorWindows.h"
#include "platform/win32/Win32CommonDialogs.h"

namespace {
namespace edprogramshell {

// The path the user chose in the request's buffer; false when cancelled.
bool Ask(bool save, const char* filter, const char* defaultExtension, const char* proposed, std::string* chosen) {
  char file[1024] = {};
  std::string initialFolder;
  if (proposed != nullptr) {
    const char* cut = std::strrchr(proposed, '/');
    const char* back = std::strrchr(proposed, '\\');
    if (back != nullptr && (cut == nullptr || back > cut)) cut = back;
    // A proposed folder (ending in a separator) opens there; a proposed
    // file is offered by name in its folder.
    if (cut != nullptr) initialFolder.assign(proposed, cut + 1);
    const char* name = cut != nullptr ? cut + 1 : proposed;
    if (std::strlen(name) < sizeof(file)) std::memcpy(file, name, std::strlen(name) + 1);
  }
  const std::string filters = EditorDialogFilter(filter);
  OPENFILENAMEA request{};
  request.lStructSize = sizeof(request);
  request.hwndOwner = EditorMainWindow();
  request.lpstrFilter = filters.c_str();
  request.nFilterIndex = 1;
  request.lpstrFile = file;
  request.nMaxFile = sizeof(file);
  request.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
  request.lpstrDefExt = defaultExtension != nullptr && defaultExtension[0] == '.' ? defaultExtension + 1 : defaultExtension;
  request.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_NOCHANGEDIR |
                  (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  const BOOL answered = save ? GetSaveFileNameA(&request) : GetOpenFileNameA(&request);
  if (!answered || file[0] == 0) return false;
  *chosen = file;
  return true;
}

}  // namespace edprogramshell
}  // namespace

std::string EditorDialogFilter(const char* filter) {
  std::string out = filter != nullptr ? filter : "";
  for (char& c : out)
    if (c == '|') c = '\0';
  // Two zeros end the list however the text ended.
  while (!out.empty() && out.back() == '\0') out.pop_back();
  if (!out.empty()) out.append(2, '\0');
  return out;
}

bool CEditorProgramShell::ChooseSavePath(const char* filter, const char* defaultExtension, const char* proposed,
                                        std::string* chosen) {
  return edprogramshell::Ask(true, filter, defaultExtension, proposed, chosen);
}

bool CEditorProgramShell::ChooseOpenPath(const char* proposed, std::string* chosen) {
  return edprogramshell::Ask(false, kEditorScenarioFilter, ".scn", proposed, chosen);
}

DWORD CEditorProgramShell::TriggerLoadText(const char* text) {
  m_strTriggers = text != nullptr ? text : "";
  return XXX_OK;
}

std::vector<DWORD> CEditorProgramShell::TriggerSoundIds() {
  // The sounds the scenario's triggers named when it was read.
  return g_pActiveDocument != nullptr ? g_pActiveDocument->m_ExtraSoundIds : std::vector<DWORD>();
}

void InstallEditorProgramShell() {
  static CEditorProgramShell shell;
  SetEditorDocumentShell(&shell);
}
