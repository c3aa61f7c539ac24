#pragma once
// What the editor benchmarks that start the whole editor share: the
// messages pumped on a stepped clock, and the end that closes the document
// without asking, destroys the windows, takes the test answerers and the
// clock away and removes the benchmark's folder.
#include <filesystem>
#include <system_error>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorStartup.h"
#include "editor/shell/EditorWindows.h"
#include "platform/win32/Win32CommonDialogs.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Time.h"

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
