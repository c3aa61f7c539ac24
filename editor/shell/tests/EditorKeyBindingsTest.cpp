// The editor's key-binding table and its trimming of the undo buffer.
#include <gtest/gtest.h>

#include <cstring>

#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorKeyBindings.h"
#include "editor/shell/EditorSettings.h"

namespace {

// Checks the global binding table against sample rows, and checks that dropping duplicate bindings
// trims the undo history of the active document. Rows are looked up by exact name; an unknown name
// gives null, which the caller asserts on before it reads the row. Both tests work on process-wide
// state: the first registers the table before reading it, the second changes the undo limits and
// the active document and puts them back at its end.
const SEditorKeyBinding* FindKeyBinding(const char* name) {
  for (const SEditorKeyBinding& binding : g_KeyBindings)
    if (std::strcmp(binding.name, name) == 0) return &binding;
  return nullptr;
}

TEST(EditorKeyBindings, TheTableHoldsItsDefaultsAndHeldBindings) {
  RegisterEditorKeyBindings();
  const struct {
    const char* name;
    std::uint8_t modifiers;
    std::uint32_t key;
    std::uint16_t command;
    std::uint32_t category;
    bool held;
  } cases[] = {
      {"New", kEditorModCtrl, 'N', 40000, 1, false},
      {"Close", kEditorModCtrl | kEditorModAlt, 'C', 40019, 1, false},
      {"Select none", 0, 'N', 14, 2, false},
      {"Player 11", kEditorModShift, 0xBD, 40051, 5, false},
      {"Player - neutral hostile", 0, 0xBB, 40054, 5, false},
      {"Help", 0, 0x70, 40120, 8, false},
      {"Full screen", 0, 0x7A, 40114, 3, false},
      {"^Brush resize", kEditorModShift, kEditorKeyMiddleButton, 1314, 9, true},
      {"^Zoom out", 0, kEditorKeyWheelDown, 1336, 10, true},
      {"Unit selection", 0, 0x20, 1354, 14, false},
      {"Change light color intensity", kEditorModCtrl | kEditorModAlt, 'L', 1439, 15, false},
  };
  // Current and default values are compared with the same row, because nothing has rebound a key
  // since the registration. "New" (Ctrl+N) and "Select none" (plain N) share a key and differ just
  // in their modifiers, so a binding is identified by both fields together.
  for (const auto& c : cases) {
    const SEditorKeyBinding* binding = FindKeyBinding(c.name);
    ASSERT_NE(binding, nullptr) << c.name;
    EXPECT_EQ(binding->defaultModifiers, c.modifiers) << c.name;
    EXPECT_EQ(binding->defaultKey, c.key) << c.name;
    EXPECT_EQ(binding->modifiers, c.modifiers) << c.name;
    EXPECT_EQ(binding->key, c.key) << c.name;
    EXPECT_EQ(binding->command, c.command) << c.name;
    EXPECT_EQ(binding->category, c.category) << c.name;
    EXPECT_EQ(IsHeldKeyBinding(*binding), c.held) << c.name;
  }
  EXPECT_STREQ(g_KeyBindings[0].name, "New");
  EXPECT_STREQ(g_KeyBindings[kEditorKeyBindingCount - 1].name, "Change light color intensity");
  EXPECT_STREQ(g_KeyBindingCategories[12], "Terrain texturing & cliffs");
  // The defaults share no key.
  for (std::size_t i = 0; i < kEditorKeyBindingCount; ++i)
    for (std::size_t j = i + 1; j < kEditorKeyBindingCount; ++j)
      EXPECT_FALSE(g_KeyBindings[i].key == g_KeyBindings[j].key &&
                   g_KeyBindings[i].modifiers == g_KeyBindings[j].modifiers)
          << g_KeyBindings[i].name << " and " << g_KeyBindings[j].name;
  EditorSetKeyBindingTable(nullptr, 0);
}

// Every action of one block.
class CKeyBindingsAction : public CEditAction {};

TEST(EditorKeyBindings, DroppingDuplicatesTrimsTheActiveDocumentsUndo) {
  const SUndoLimits saved = g_UndoLimits;
  // The action outlives the document, which releases its blocks.
  CKeyBindingsAction action;
  CEditorDocument document;
  // 100 is well above the five steps and the memory limit is off, so nothing is trimmed while the
  // history is built.
  g_UndoLimits.maxActions = 100;
  g_UndoLimits.limitByMemory = false;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(document.BeginUndoAction(&action, 0, false, "Step"));
    void* data = nullptr;
    ASSERT_TRUE(document.AddUndoData(&action, 4, &data, 0, false));
    document.EndUndoAction();
  }
  ASSERT_EQ(document.actionCount, 5u);
  g_UndoLimits.maxActions = 2;
  DropDuplicateKeyBindings();
  // The limit is already 2, but the document is not yet the active one, so the call leaves its
  // five actions alone.
  EXPECT_EQ(document.actionCount, 5u);
  g_pActiveDocument = &document;
  DropDuplicateKeyBindings();
  // Cleared before the document on the stack is destroyed, so that the global does not dangle.
  g_pActiveDocument = nullptr;
  EXPECT_EQ(document.actionCount, 2u);
  EXPECT_EQ(document.undoCount, 2u);
  g_UndoLimits = saved;
}

}  // namespace
