#include "editor/shell/EditorMain.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors/ResultCodes.h"
#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "editor/data/EditorPlayers.h"
#include "editor/data/EditorRegistrations.h"
#include "editor/shell/EditorKeyBindings.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorWorldSetup.h"
#include "files/ErrorMessageTable.h"
#include "files/XxxLanguage.h"
#include "gamedata/tables/GameData.h"

#ifndef VORNA_EDITOR_VERSION_TEXT
#define VORNA_EDITOR_VERSION_TEXT "0"
#endif

const char* EditorVersionLine() {
  static const std::string line =
      std::string(kEditorTitle) + " " + kEditorVersionText + ", project release " VORNA_EDITOR_VERSION_TEXT;
  return line.c_str();
}

int EditorMain(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s\n", EditorVersionLine());
      return 0;
    }
  }
  XxxInitMemoryControls(kEditorFirstHeapSize, kEditorHeapGrowthSize);
  if (XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH) != 0) {
    std::fprintf(stderr, "%s: the system object could not be initialised\n", kEditorShortName);
    return 1;
  }
  // The texts of the result codes, for the messages below.
  if (!XxxLoadErrorMessages(XXX_ERROR_MESSAGES_RESOURCE, 0))
    std::fprintf(stderr, "%s: the error-message table could not be loaded\n", kEditorShortName);
  // The settings: the key bindings they store first, then the folders (the
  // data folder the command line names, else the one beside the program).
  RegisterEditorKeyBindings();
  std::string named;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i)
    if (XxxDataFolderArgument(argc, argv, i, &named) != 0) break;
  EditorLoadSettings(named.empty() ? nullptr : named.c_str());
  InitEditorGameDataServices();
  const std::string folder = XxxGameDataFolder(argc, argv);
  DWORD result = XxxStartUpGameData(folder.c_str(), XXX_LANG_ENGLISH_US);
  if (result == 0) result = g_GameData.LoadEntityTypes(false);
  if (result != 0) {
    std::fprintf(stderr, "%s: the game data of %s could not be loaded (0x%08X)\n", kEditorShortName, folder.c_str(),
                 static_cast<unsigned>(result));
    XxxReleaseErrorMessages();
    return 1;
  }
  result = static_cast<DWORD>(EditorSetupWorld());
  if (result == 0) InitPlayerTable();
  FreeGlobalTypes();
  g_GameData.Shutdown();
  EditorSaveSettings();
  XxxReleaseErrorMessages();
  if (result != 0) {
    std::fprintf(stderr, "%s: the entity types could not be prepared (0x%08X)\n", kEditorShortName,
                 static_cast<unsigned>(result));
    return 1;
  }
  return 0;
}
