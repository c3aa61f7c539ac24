#pragma once
// What the editor benchmarks that start the whole editor share: the
// messages pumped on a stepped clock, and the end that closes the document
// without asking, destroys the windows, takes the test answerers and the
// clock away and removes the benchmark's folder.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorStartup.h"
#include "editor/shell/EditorWindows.h"
#include "platform/win32/Win32CommonDialogs.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Time.h"

// A scratch home of its own for the benchmark (configuration, documents
// and runtime folders below the system's temporary folder, named after the
// benchmark and the process), made and named by the environment; the
// folder's path.
inline std::string StartEditorBenchHome(const char* name) {
  const std::string folder =
      (std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(folder + "/config");
  std::filesystem::create_directories(folder + "/Documents");
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("HOME", folder.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (folder + "/Documents").c_str(), 1);
  return folder;
}

// Up to three pumps of the editor's messages, the clock 33 ms on each.
inline void PumpEditorBench(DWORD& now) {
  for (int i = 0; i < 3; ++i) {
    now += 33;
    if (!EditorPumpOnce()) break;
  }
}

inline void EndEditorBench(bool started, const std::filesystem::path& folder) {
  if (started) {
    if (g_pActiveDocument != nullptr) g_pActiveDocument->QuerySaveChanges(true, false, true);
    EditorMainWndObject().Destroy();
    for (CEditorWnd* const* window = EditorWindowList(); *window != nullptr; ++window) (*window)->Destroy();
  }
  XxxSetCommonDialogAnswerer(nullptr, nullptr);
  XxxSetMessageBoxAnswerer(nullptr, nullptr);
  XxxSetTickCountSource(nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
