// The palette registry's last row given back to its placeholder tool for a
// test, now that every row has a tool of its own; the row's tool is put
// back when the scope ends.
#pragma once

#include "editor/shell/ToolPalette.h"

class CPlaceholderRow {
 public:
  CPlaceholderRow() {
    const SToolRegistryEntry* row = EditorToolRegistry();
    while (row[1].button != 0) ++row;
    m_iButton = row->button;
    m_pOwn = FindTool(m_iButton);
    m_bMade = SetRegisteredTool(m_iButton, nullptr);
  }
  ~CPlaceholderRow() { SetRegisteredTool(m_iButton, m_pOwn); }
  CPlaceholderRow(const CPlaceholderRow&) = delete;
  CPlaceholderRow& operator=(const CPlaceholderRow&) = delete;
  // The row's button; whether its placeholder took the row.
  int Button() const { return m_iButton; }
  bool Made() const { return m_bMade; }

 private:
  int m_iButton = 0;
  CEditTool* m_pOwn = nullptr;
  bool m_bMade = false;
};
