// Keyboard events of the GUI and its key hook: the GUI-wide event that every
// keyboard event is offered to first. A module connects a handler; the first
// handler that answers non-zero takes the event and it goes no further.
#pragma once

#include "platform/win32/Win32Types.h"

// One keyboard event as the GUI reports it.
struct SGuiKeyEvent {
  bool bCtrl;     // a ctrl key is held
  bool bShift;    // a shift key is held
  bool bAlt;      // an alt key is held
  DWORD dwKey;    // scan code; 256 added for extended keys, 512 to 523 mouse keys and the wheel
  bool bRepeat;   // an auto-repeat event of a held key
  bool bDown;     // the key went down
};

// Mouse keys and wheel steps as key codes.
inline constexpr DWORD GUI_KEY_MOUSE_FIRST = 512;
inline constexpr DWORD GUI_KEY_LAST = 523;

// A key-hook handler: the bound object, the event and whether the key went
// down; answers non-zero when it took the event.
using PFNGUIKEYHOOK = BOOL (*)(void* object, const SGuiKeyEvent& event, bool down);

// Connects a handler to the key hook unless the same handler and object are
// connected already; disconnecting removes every such connection.
void GuiConnectKeyHook(PFNGUIKEYHOOK handler, void* object);
void GuiDisconnectKeyHook(PFNGUIKEYHOOK handler, void* object);

// Offers the event to the key-hook handlers in the order they connected and
// answers the first non-zero answer (0 when none took it).
BOOL GuiDispatchKeyEvent(const SGuiKeyEvent& event);

// The display name of a key with its modifiers ("Ctrl+Shift+Alt+Q") in the
// keyboard layout's language, cut to size - 1 characters.
void GuiGetKeyComboName(char* out, int size, DWORD key, bool ctrl, bool shift, bool alt);
