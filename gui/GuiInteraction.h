// The interaction state the GUI's input routing keeps about its objects:
// the focus object, the object holding the mouse capture, the object under
// the mouse (with its stale flag), the modal object with the modal stack,
// and the open popup. One record for the process; the GUI system object
// owns its use, objects clear their own entries when they are hidden or
// destroyed.
#pragma once

#include <vector>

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
};

SGuiInteraction& GuiInteraction();
// Clears every entry (the GUI system object at start and end).
void GuiResetInteraction();

CGuiObject* GuiGetFocus();
// Focus = object, with no checks.
void GuiSetFocus(CGuiObject* object);
CGuiObject* GuiGetCapture();
void GuiSetCapture(CGuiObject* object, bool wrapMouse);
// The cached object under the mouse (recomputed by the input routing when
// stale).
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
// Opens the popup: capture, visible, the open popup (its placement on the
// screen comes with the input routing).
void GuiShowPopup(INT x, INT y, CGuiObject* popup);
// Closes the open popup when it is this object.
void GuiClosePopup(CGuiObject* object);
