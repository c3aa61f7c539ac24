#include "editor/shell/EditorMain.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "editor/shell/AboutBox.h"
#include "editor/shell/EditorKeyBindings.h"
#include "editor/shell/EditorStartup.h"
#include "gamedata/tables/GameData.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32MessageBox.h"
#if VORNA_EDITOR_DESKTOP
#include "platform/d3d9/D3D9Backend.h"
#include "platform/wx/WxDesktop.h"
#endif

#ifndef VORNA_EDITOR_VERSION_TEXT
#define VORNA_EDITOR_VERSION_TEXT "0"
#endif

const char* EditorVersionLine() {
  static const std::string line =
      std::string(kEditorTitle) + " " + kEditorVersionText + ", project release " VORNA_EDITOR_VERSION_TEXT;
  return line.c_str();
}

int EditorMain(int argc, char** argv) {
  EditorRegisterVersionStrings();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s\n", EditorVersionLine());
      return 0;
    }
    if (std::strcmp(argv[i], "--register-file-type") == 0) {
      if (EditorRegisterShellOpen()) return 0;
      std::fprintf(stderr, "%s: the file type could not be registered\n", kEditorShortName);
      return 1;
    }
  }
  // The key bindings the settings store, then the data folder the command
  // line names (else the one beside the program).
  RegisterEditorKeyBindings();
  SetEditorDataFolderArgument(XxxGameDataFolder(argc, argv).c_str());
  // The command line as one text, each argument with a blank inside quoted.
  std::string commandLine;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    if (!commandLine.empty()) commandLine += ' ';
    const bool quote = std::strchr(argv[i], ' ') != nullptr;
    if (quote) commandLine += '"';
    commandLine += argv[i];
    if (quote) commandLine += '"';
  }
#if VORNA_EDITOR_DESKTOP
  // The views draw through OpenGL where there is a display (the recording
  // backend without one).
  XxxChooseD3DBackend(nullptr, nullptr);
  XxxStartDesktop(argc, argv);
#endif
  const int code = EditorWinMain(GetModuleHandleA(nullptr), nullptr, commandLine.c_str(), SW_SHOWNORMAL);
#if VORNA_EDITOR_DESKTOP
  XxxStopDesktop();
#endif
  return code;
}
