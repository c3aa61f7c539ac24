// The input side of the render window: window messages become the key and
// mouse records, which are routed to GUI objects; the keys held down are
// released on every switch of applications; keys get display names in the
// keyboard layout's language.
#pragma once

#include "core/containers/XxxString.h"
#include "gui/GuiKeyEvents.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

class CGuiObject;
class Gui;

// The render window's messages for a GUI (the window procedure without its
// default handling): answers true with the result when the message ends
// here, false when the default window procedure gets it.
bool GuiHandleWindowMessage(Gui* gui, HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Dispatches a key-up for every held key, in the order they went down;
// then no key is held and the key state is zero.
void GuiProcessKeyQueue();

// From the object under the mouse upwards, the first window or custom
// window; the active desktop when none.
CGuiObject* GuiGetWindowUnderMouse();

// The name of a key code (scan code with 0x100 for extended keys, or a
// mouse key) in UTF-8: the system's name, replaced by the built-in one
// where there is one.
CXxxString GuiGetKeyName(INT key);
// Replaces the name of the keys the built-in table knows (by the keyboard's
// language); false leaves it unchanged.
bool GuiGetBuiltInKeyName(INT key, CXxxString& name);
// "Ctrl+Alt+Shift+Key" with the modifier keys' own names; a modifier is not
// named before its own key.
CXxxString GuiGetKeyComboName(INT key, bool ctrl, bool alt, bool shift);

// The keyboard layout's language, and the code page of its input (cached
// per language; the process's page for none).
WORD GuiGetKeyboardLanguage();
UINT GuiGetInputCodePage();
// A typed character as a code point: unchanged for a unicode GUI; else its
// byte (or lead byte in bits 8 to 15 and trail byte) in the input code page,
// or the value itself when that has no character.
DWORD GuiCharToWide(DWORD character);
