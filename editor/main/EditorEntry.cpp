// The scenario editor's entry.
#include "editor/main/EditorProgramShell.h"
#include "editor/main/ScriptedEditorSession.h"
#include "editor/shell/EditorMain.h"

int main(int argc, char** argv) {
  // A test's scripted session (VORNA_EDITOR_SESSION) is read before
  // anything runs; a malformed one stops here.
  const int session = StartScriptedEditorSession();
  if (session >= 0) return session;
  InstallEditorProgramShell();
  return FinishScriptedEditorSession(EditorMain(argc, argv));
}
