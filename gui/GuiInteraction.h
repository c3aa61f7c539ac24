// The interaction state the GUI's input routing keeps about its objects:
// the focus object, the object holding the mouse capture, the object under
// the mouse (with its stale flag), the modal object with the modal stack,
// and the open popup. One record for the process; the GUI system object
// owns its use, objects clear their own entries when they are hidden or
// destroyed.
#pragma once

#include <vector>

#include "gui/GuiKeyEvents.h"
#include "gui/GuiMouseEvent.h"
#include "gui/GuiRect.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

class CGuiObject;

struct SGuiInteraction {
  CGuiObject* pFocus = nullptr;
  CGuiObject* pCapture = nullptr;
  bool bCaptureWrapsMouse = false;
  CGuiObject* pUnderMouse = nullptr;
  bool bUnderMouseStale = false;
  CGuiObject* pModal = nullptr;
  std::vector<CGuiObject*> modalStack;
  CGuiObject* pPopup = nullptr;
  bool bPopupEntered = false;

  // The input records: the last dispatched key record, the keys pressed and
  // not yet released (in the order they went down), the lParam of a key-down
  // whose character message is dropped, and the last mouse record (desktop
  // coordinates).
  SGuiKeyEvent keyState;
  std::vector<SGuiKeyEvent> heldKeys;
  LPARAM swallowedKey = 0;
  SGuiMouseEvent lastMouse;
  // When the mouse came over the object under it, and that object's cursor.
  DWORD dwHoverStart = 0;
  INT nCursorShape = 0;
  // The window the last left press raised.
  CGuiObject* pLastRaised = nullptr;
  // The desktop point minus the point relative to the last hit object.
  SPoint lastHitOffset{0, 0};
};

SGuiInteraction& GuiInteraction();
// Clears every entry (the GUI system object at start and end).
void GuiResetInteraction();

CGuiObject* GuiGetFocus();
// Focus = object, with no checks.
void GuiSetFocus(CGuiObject* object);
CGuiObject* GuiGetCapture();
// In a window the capture of the window follows (set for an object,
// released for none).
void GuiSetCapture(CGuiObject* object, bool wrapMouse);
// The object under the mouse: null without a GUI; when stale, the deepest
// visible object of the active desktop at the mouse (the active desktop
// when nothing is hit, or when a modal object exists and the hit lies
// outside it).
CGuiObject* GuiGetObjectUnderMouse();
void GuiSetObjectUnderMouse(CGuiObject* object);
// Marks the object under the mouse stale.
void GuiInvalidateMouseObject();
CGuiObject* GuiGetModal();
// Modal = focus = object, pushed on the modal stack; none ends the current one.
void GuiSetModal(CGuiObject* object);
// Removes the object's first entry from the modal stack; when it was the
// modal object the stack's new top becomes modal and focus.
void GuiEndModal(CGuiObject* object);
CGuiObject* GuiGetPopup();
// Opens the popup at (x, y) of its parent: capture, visible, the open
// popup, placed on the screen and kept inside the active desktop; a
// disabled popup is not shown.
void GuiShowPopup(INT x, INT y, CGuiObject* popup);
// Closes the open popup when it is this object: hidden, no capture, the
// active desktop under the mouse.
void GuiClosePopup(CGuiObject* object);
// Keeps a popup or tool-tip rectangle inside the bounds: moved right or
// left; the top clamped to the bounds; past the bottom it flips upwards.
void GuiFitRectInto(SRect& rect, const SRect& bounds);
