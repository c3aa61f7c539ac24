#include "gui/GuiInteraction.h"

#include <algorithm>

#include "gui/GuiObject.h"

SGuiInteraction& GuiInteraction() {
  static SGuiInteraction state;
  return state;
}

void GuiResetInteraction() { GuiInteraction() = SGuiInteraction{}; }

CGuiObject* GuiGetFocus() { return GuiInteraction().pFocus; }
void GuiSetFocus(CGuiObject* object) { GuiInteraction().pFocus = object; }
CGuiObject* GuiGetCapture() { return GuiInteraction().pCapture; }

void GuiSetCapture(CGuiObject* object, bool wrapMouse) {
  SGuiInteraction& state = GuiInteraction();
  state.pCapture = object;
  state.bCaptureWrapsMouse = wrapMouse;
}

CGuiObject* GuiGetObjectUnderMouse() { return GuiInteraction().pUnderMouse; }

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
  state.pCapture = nullptr;
  state.bUnderMouseStale = true;
  state.modalStack.push_back(object);
  if (CGuiObject* parent = object->GetParent()) parent->BringChildToTop(object);
}

void GuiEndModal(CGuiObject* object) {
  if (object == nullptr) return;
  SGuiInteraction& state = GuiInteraction();
  auto it = std::find(state.modalStack.begin(), state.modalStack.end(), object);
  if (it != state.modalStack.end()) state.modalStack.erase(it);
  if (state.pModal != object) return;
  state.bUnderMouseStale = true;
  state.pCapture = nullptr;
  state.pModal = state.modalStack.empty() ? nullptr : state.modalStack.back();
  state.pFocus = state.pModal;
}

CGuiObject* GuiGetPopup() { return GuiInteraction().pPopup; }

void GuiShowPopup(INT x, INT y, CGuiObject* popup) {
  if (popup == nullptr || popup->IsDisabled()) return;
  SGuiInteraction& state = GuiInteraction();
  GuiSetCapture(popup, false);
  popup->SetVisible(true);
  state.pPopup = popup;
  state.bPopupEntered = false;
}

void GuiClosePopup(CGuiObject* object) {
  SGuiInteraction& state = GuiInteraction();
  if (object == nullptr || state.pPopup != object) return;
  object->SetVisible(false);
  state.pPopup = nullptr;
  state.pCapture = nullptr;
  state.pUnderMouse = nullptr;
  state.bUnderMouseStale = true;
}
