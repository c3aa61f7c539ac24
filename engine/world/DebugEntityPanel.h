// The panel of the game server's debug component that shows the debug text
// of one selected entity in a line of the on-screen debug monitor. Made
// switched off; while switched on, each think refreshes the line. The
// console command "ToggleDebugEntity" flips the switch.
#pragma once

#include "platform/win32/Win32Types.h"

struct EntityId;

class DebugEntityPanel {
 public:
  static constexpr const char* kToggleCommand = "ToggleDebugEntity";
  static constexpr LONG kLineRect[4] = {50, 130, 1100, 950};
  static constexpr const char* kNoEntityText = "No valid entity selected!";

  // No selection, a new monitor line (when a debug monitor exists), the
  // switch off, and the toggle command registered with the console (when a
  // console exists and the name is free).
  DebugEntityPanel();
  // Removes the toggle command when this panel registered it, and deletes
  // the line.
  ~DebugEntityPanel();
  DebugEntityPanel(const DebugEntityPanel&) = delete;
  DebugEntityPanel& operator=(const DebugEntityPanel&) = delete;

  // The entity the line follows: its slot and the slot's unique number.
  void Select(const EntityId& id);
  // Flips the switch and blanks the line.
  void Toggle();
  // Refreshes the line while switched on.
  void Think();
  // "Entity: " and the entity's debug text while the selection still names
  // the entity in its slot; else "No valid entity selected!".
  void Refresh();

  int GetLine() const { return m_iLine; }
  bool IsEnabled() const { return m_bEnabled != 0; }
  bool HasRegisteredCommand() const { return m_bRegistered; }

 private:
  static DWORD OnToggleCommand(int argc, const char** argv, void* userData);

  WORD m_wSlot = 0;
  DWORD m_dwHandle = 0;
  int m_iLine = 0;
  BYTE m_bEnabled = 0;
  bool m_bRegistered = false;
};
