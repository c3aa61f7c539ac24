/*
 * Keeps one process-wide record of the focus, capture, hovered, modal and popup objects, and
 * changes the entries that depend on each other together. The object under the mouse is cached:
 * starting or ending a modal object marks it stale, and the next query searches the active desktop
 * again. Modal objects stack, so ending the top one hands modal state and focus to the one below.
 * An open popup takes the capture and is placed in desktop coordinates. The record holds plain
 * pointers and deletes none of them.
 */
#include "gui/GuiInteraction.h"

#include <algorithm>

#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiObject.h"
#include "gui/controls/GuiPopupMenu.h"
#include "platform/win32/Win32Input.h"

// Built on the first call, so it is ready even for code that runs during static initialisation.
SGuiInteraction& GuiInteraction() {
  static SGuiInteraction state;
  return state;
}

void GuiResetInteraction() { GuiInteraction() = SGuiInteraction{}; }

namespace {

// The GUI runs in a window (not full screen).
bool Windowed() { return g_pGui != nullptr && g_pGui->m_Settings.bWindowed != 0; }

}  // namespace

CGuiObject* GuiGetFocus() { return GuiInteraction().pFocus; }
void GuiSetFocus(CGuiObject* object) { GuiInteraction().pFocus = object; }
CGuiObject* GuiGetCapture() { return GuiInteraction().pCapture; }

void GuiSetCapture(CGuiObject* object, bool wrapMouse) {
  SGuiInteraction& state = GuiInteraction();
  // The record changes first because ReleaseCapture notifies the window before it returns; a
  // handler reading the record then sees the new holder.
  state.pCapture = object;
  state.bCaptureWrapsMouse = wrapMouse;
  if (Windowed() && g_pGui->m_hWindow != nullptr) {
    if (object != nullptr) {
      SetCapture(g_pGui->m_hWindow);
    } else {
      ReleaseCapture();
    }
  }
}

CGuiObject* GuiGetObjectUnderMouse() {
  if (g_pGui == nullptr) return nullptr;
  SGuiInteraction& state = GuiInteraction();
  if (!state.bUnderMouseStale) return state.pUnderMouse;
  CGuiDesktop* desktop = g_pGui->m_pActiveDesktop;
  CGuiObject* hit = nullptr;
  if (desktop != nullptr) hit = desktop->ChildFromPoint(SPoint{state.lastMouse.x, state.lastMouse.y});
  // The modal object itself needs its own test, since IsDescendantOf is false for the object asked
  // about itself.
  if (hit == nullptr ||
      (state.pModal != nullptr && hit != state.pModal && !hit->IsDescendantOf(state.pModal))) {
    hit = desktop;
  }
  state.pUnderMouse = hit;
  state.bUnderMouseStale = false;
  return hit;
}

void GuiSetObjectUnderMouse(CGuiObject* object) {
  SGuiInteraction& state = GuiInteraction();
  state.pUnderMouse = object;
  state.bUnderMouseStale = false;
}

void GuiInvalidateMouseObject() { GuiInteraction().bUnderMouseStale = true; }
CGuiObject* GuiGetModal() { return GuiInteraction().pModal; }

void GuiSetModal(CGuiObject* object) {
  SGuiInteraction& state = GuiInteraction();
  if (object == state.pModal) return;
  if (object == nullptr) {
    GuiEndModal(state.pModal);
    return;
  }
  state.pModal = object;
  state.pFocus = object;
  GuiSetCapture(nullptr, false);
  state.bUnderMouseStale = true;
  // An object already deeper in the stack gets a second entry, so the stack can hold duplicates.
  state.modalStack.push_back(object);
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) {
    if (desktop->IsChild(object)) desktop->BringChildToTop(object);
  } else if (CGuiObject* parent = object->GetParent()) {
    parent->BringChildToTop(object);
  }
}

// An object below the top just leaves the stack. With the stack A, B, A and A modal, the first
// call leaves B, A with A still modal; the second leaves B, which becomes modal and focus.
void GuiEndModal(CGuiObject* object) {
  if (object == nullptr) return;
  SGuiInteraction& state = GuiInteraction();
  auto it = std::find(state.modalStack.begin(), state.modalStack.end(), object);
  if (it != state.modalStack.end()) state.modalStack.erase(it);
  if (state.pModal != object) return;
  state.bUnderMouseStale = true;
  state.pCapture = nullptr;
  state.bCaptureWrapsMouse = false;
  state.pModal = state.modalStack.empty() ? nullptr : state.modalStack.back();
  state.pFocus = state.pModal;
}

CGuiObject* GuiGetPopup() { return GuiInteraction().pPopup; }

// In bounds 0 to 1000 wide and 800 high, 950 to 1100 across becomes 850 to 1000, and 700 to 900
// down flips to 500 to 700.
void GuiFitRectInto(SRect& r, const SRect& bounds) {
  const INT width = r.Width();
  if (r.left < bounds.left) {
    r.left = bounds.left;
    r.right = GuiAdd(bounds.left, width);
  }
  if (r.right > bounds.right) {
    r.right = bounds.right;
    r.left = GuiSub(bounds.right, width);
  }
  if (r.top < bounds.top) {
    r.top = bounds.top;
    // Cut here, a rectangle too tall for the bounds no longer reaches the flip below, which would
    // put its bottom at the top edge.
    r.bottom = std::min(r.bottom, bounds.bottom);
  }
  if (r.bottom > bounds.bottom) {
    const INT height = r.Height();
    const INT oldTop = r.top;
    r.bottom = oldTop;
    r.top = std::max(GuiSub(oldTop, height), bounds.top);
  }
}

void GuiShowPopup(INT x, INT y, CGuiObject* popup) {
  if (popup == nullptr) return;
  // A popup menu is told first (its owner may fill it now) and sized to
  // its items.
  if (auto* menu = dynamic_cast<CGuiPopupMenu*>(popup)) {
    menu->NotifyOpen();
    menu->MeasureMenu();
  }
  if (popup->IsDisabled()) return;
  SGuiInteraction& state = GuiInteraction();
  GuiSetCapture(popup, false);
  popup->SetVisible(true);
  state.pPopup = popup;
  state.bPopupEntered = false;
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  if (desktop == nullptr) return;
  // Where the popup lies on the screen: its own corner, its parent's, and
  // for every further ancestor the corner of its client area.
  const SRect& own = popup->GetObjectRect();
  INT left = GuiAdd(x, own.left);
  INT top = GuiAdd(y, own.top);
  if (CGuiObject* parent = popup->GetParent()) {
    left = GuiAdd(left, parent->GetObjectRect().left);
    top = GuiAdd(top, parent->GetObjectRect().top);
    for (CGuiObject* a = parent->GetParent(); a != nullptr; a = a->GetParent()) {
      left = GuiAdd(left, GuiAdd(a->GetObjectRect().left, a->GetClientRect().left));
      top = GuiAdd(top, GuiAdd(a->GetObjectRect().top, a->GetClientRect().top));
    }
  }
  SRect screen{left, top, GuiAdd(left, own.Width()), GuiAdd(top, own.Height())};
  GuiFitRectInto(screen, desktop->GetObjectRect());
  // The offset turns the popup's own coordinates into desktop ones: an own left of 10 shown at 410
  // gives 400. The stored rectangle therefore keeps its corner and takes only the fitted size.
  g_pGui->m_PopupOffset = SPoint{GuiSub(screen.left, own.left), GuiSub(screen.top, own.top)};
  popup->SetObjectRect(own.left, own.top, GuiAdd(own.left, screen.Width()), GuiAdd(own.top, screen.Height()));
}

void GuiClosePopup(CGuiObject* object) {
  SGuiInteraction& state = GuiInteraction();
  if (object == nullptr || state.pPopup != object) return;
  // The popup is still the recorded one while it is hidden and notified.
  object->SetVisible(false);
  if (auto* menu = dynamic_cast<CGuiPopupMenu*>(object)) menu->NotifyClose();
  state.pPopup = nullptr;
  GuiSetCapture(nullptr, false);
  state.pUnderMouse = GuiGetActiveDesktop();
  state.bUnderMouseStale = state.pUnderMouse == nullptr;
}
