// The GUI's key record and its process-wide hook lists. Every key event is
// offered to the key hooks first: the first hook that answers non-zero
// takes it and it goes no further.
#pragma once

#include "gui/GuiEventSinks.h"
#include "platform/win32/Win32Types.h"

class CGuiDesktop;
class CGuiObject;
class CXxxString;

// One keyboard event as the GUI reports it (passed by value).
struct SGuiKeyEvent {
  BYTE bCtrl = 0;
  BYTE bShift = 0;
  BYTE bAlt = 0;
  BYTE bLeftCtrl = 0;
  BYTE bLeftShift = 0;
  BYTE bLeftAlt = 0;
  BYTE bRightCtrl = 0;
  BYTE bRightShift = 0;
  BYTE bRightAlt = 0;
  // The narrow character (character messages and the Num Lock keypad).
  BYTE chCharacter = 0;
  // The virtual key; 0 for characters and mouse keys.
  DWORD dwVirtualKey = 0;
  // The character's code point (character messages only).
  DWORD dwWideChar = 0;
  // The scan code with 0x100 for extended keys, or a mouse key.
  WORD wKey = 0;
  BYTE bRepeat = 0;
};

// Mouse keys and wheel steps as key codes: 512 to 523; the window
// procedure makes the X buttons and the wheel.
inline constexpr DWORD GUI_KEY_MOUSE_FIRST = 512;
inline constexpr DWORD GUI_KEY_XBUTTON1 = 515;
inline constexpr DWORD GUI_KEY_XBUTTON2 = 516;
inline constexpr DWORD GUI_KEY_WHEEL_UP = 520;
inline constexpr DWORD GUI_KEY_WHEEL_DOWN = 521;
inline constexpr DWORD GUI_KEY_LAST = 523;

// The key hooks: (key record, down), the first non-zero answer takes the key.
using CGuiKeyHookList = CEventSinkList<INT, SGuiKeyEvent, INT>;
using CGuiKeyHook = CEventSink<INT, SGuiKeyEvent, INT>;
CGuiKeyHookList& GuiGetKeyHooks();

// The desktop changed: (old desktop, new desktop), every sink is called.
using CGuiDesktopChangedList = CEventSinkList<INT, CGuiDesktop*, CGuiDesktop*>;
using CGuiDesktopChangedSink = CEventSink<INT, CGuiDesktop*, CGuiDesktop*>;
CGuiDesktopChangedList& GuiGetDesktopChangedHooks();

// A tool tip is about to be drawn: (text, object); true from a sink means
// it drew the tip and the default one is skipped.
using CGuiToolTipHookList = CEventSinkList<BYTE, const CXxxString*, CGuiObject*>;
using CGuiToolTipHook = CEventSink<BYTE, const CXxxString*, CGuiObject*>;
CGuiToolTipHookList& GuiGetToolTipHooks();

// Routes one key event: the key hooks, then the modal object or the focus
// chain. Non-zero when a hook or an object took it.
INT GuiDispatchKeyEvent(const SGuiKeyEvent& event, INT down);
