// The palette tests' start: the placeholder tools reset, no tool current,
// the key bindings registered and a headless editor with a new 32 x 32
// scenario in its view.
#pragma once

#include <gtest/gtest.h>

#include "EditorSession.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorKeyBindings.h"
#include "editor/shell/ToolPalette.h"

inline void StartPaletteTestSession(CEditorSession** session) {
  ResetPlaceholderTools();
  g_pCurrentEditTool = nullptr;
  RegisterEditorKeyBindings();
  *session = new CEditorSession;
  ASSERT_TRUE((*session)->Start());
  ASSERT_FALSE(XxxFailed(EditorNewScenario(32, 32, 0, 0, 0)));
  ASSERT_NE(EditorActiveView(), nullptr);
}
