/*
 * Gives the front-end screens their common window behaviour and keeps the registry that makes,
 * finds and deletes them. Registrations pair the address of a screen pointer with a maker;
 * BuildMenuScreens calls the maker where the pointer is null and stores the result there. A
 * separate live list follows construction and destruction, so name lookup also finds screens that
 * were never registered. A screen's destructor clears what still points to it in the registry and
 * in the pending return.
 */
#include "menus/MenuScreen.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "game/startup/StartupState.h"
#include "gui/Gui.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiLabel.h"
#include "menus/MenuFrame.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

struct SScreenRegistration {
  // Also the identity of the registration. It is dereferenced on later builds and deletions, so
  // the pointer variable must live as long as it is registered.
  CMenuScreen** ppScreen;
  PFNMAKEMENUSCREEN pfnMake;
};

struct SScreenRegistry {
  std::vector<SScreenRegistration> registrations;
  std::vector<CMenuScreen*> live;
};

SScreenRegistry& Registry() {
  // Built on first use, so a screen can register during static initialisation whatever the order
  // of the source files.
  static SScreenRegistry registry;
  return registry;
}

// Whether the object is the root or lies below it; only pointers are
// compared, so a control that was deleted meanwhile is simply not found.
bool Holds(const CGuiObject* root, const CGuiObject* object) {
  if (root == object) return true;
  for (INT i = 0; i < root->GetChildCount(); ++i) {
    if (Holds(root->GetChildAt(i), object)) return true;
  }
  return false;
}

// A control can be visible itself while a parent hides it, so the whole chain is walked.
bool IsShown(const CGuiObject* object) {
  for (const CGuiObject* o = object; o != nullptr; o = o->GetParent()) {
    if (!o->IsVisible()) return false;
  }
  return true;
}

}  // namespace

CMenuScreen::CMenuScreen(const char* name) : CGuiWindow(name, -1, SRect{0, 0, GUI_INITIAL_WIDTH, GUI_INITIAL_HEIGHT}) {
  SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  m_eFrame = GUI_FRAME_NOFRAME;
  m_byFrameSize = 0;
  SetBackground(nullptr);
  SetSizeable(false);
  SetMoveable(false);
  SetClientRect(SRect{0, 0, GUI_INITIAL_WIDTH, GUI_INITIAL_HEIGHT});
  CGuiWindow::SetVisible(false);
  Registry().live.push_back(this);
}

CMenuScreen::~CMenuScreen() {
  SScreenRegistry& registry = Registry();
  registry.live.erase(std::remove(registry.live.begin(), registry.live.end(), this), registry.live.end());
  for (SScreenRegistration& r : registry.registrations) {
    // Clearing the pointer lets a later BuildMenuScreens make the screen anew, and lets
    // DeleteParentlessMenuScreens finish its loop.
    if (*r.ppScreen == this) *r.ppScreen = nullptr;
  }
  ForgetMenuReturnScreen(this);
}

bool IsMenuScreenFading() { return g_pGui != nullptr && g_pGui->m_FadeAnimator.IsActive(); }

bool CMenuScreen::IsKeyBlocked() const {
  if (!IsVisible() || IsDisabled() || IsMenuScreenFading()) return true;
  CGuiObject* modal = GuiGetModal();
  // A modal object inside the screen, or the screen itself, does not block its keys.
  return modal != nullptr && !Holds(this, modal);
}

INT CMenuScreen::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (IsKeyBlocked()) return 1;
  return CGuiWindow::OnKeyEvent(event, down);
}

void CMenuScreen::SetVisible(bool visible) {
  if (!visible && IsVisible()) {
    CGuiObject* focus = GuiGetFocus();
    // Looked up before the base call, so hiding cannot lose the focus first. Focus on the screen
    // itself is not remembered, and an older remembered control then stays.
    if (focus != nullptr && focus != this && Holds(this, focus)) m_pRememberedFocus = focus;
  }
  CGuiWindow::SetVisible(visible);
  if (visible && m_pParent != nullptr) m_pParent->BringChildToTop(this);
}

CGuiObject* CMenuScreen::GetRememberedFocus() const {
  // A control deleted since is no longer below the screen.
  return m_pRememberedFocus != nullptr && Holds(this, m_pRememberedFocus) ? m_pRememberedFocus : nullptr;
}

bool CMenuScreen::RestoreFocus() {
  CGuiObject* focus = GuiGetFocus();
  if (focus != nullptr && focus != this && Holds(this, focus)) {
    m_pRememberedFocus = focus;
    return false;
  }
  CGuiObject* remembered = GetRememberedFocus();
  // The check includes the screen itself, so this must be called after the screen is shown; on a
  // hidden screen nothing is restored.
  if (remembered == nullptr || !IsShown(remembered) || remembered->IsDisabled()) return false;
  GuiSetFocus(remembered);
  return true;
}

void CMenuScreen::PlaceVersionLabel(bool left) {
  // Searched by name first, so a label from a layout or an earlier call is reused and only moved.
  auto* label = dynamic_cast<CGuiLabel*>(FindChild(MENUSCREEN_VERSION_LABEL, true));
  if (label == nullptr) {
    label = new CGuiLabel(MENUSCREEN_VERSION_LABEL, SRect{0, 0, 200, 20});
    char version[48] = {};
    g_Startup.appInfo.version.Format(version, sizeof(version), true);
    label->SetPropertyByName("Text", version);
    AddChild(label);
  }
  label->SetFont(GuiGetFont(MENUSCREEN_VERSION_FONT));
  label->SetPropertyByName("Align", static_cast<INT>(GUI_ALIGN_TOPLEFT));
  label->ApplyAlign();
  const SRect r = label->GetObjectRect();
  const SRect area = label->GetParent()->GetClientRect();
  // In a 1280 x 1024 area a 200 x 20 label goes to x 8 on the left or 1280 - 200 - 8 = 1072 on the
  // right, with y at 996.
  const INT x = left ? MENUSCREEN_VERSION_MARGIN : area.Width() - r.Width() - MENUSCREEN_VERSION_MARGIN;
  const INT y = area.Height() - r.Height() - MENUSCREEN_VERSION_MARGIN;
  label->SetObjectRect(x, y, x + r.Width(), y + r.Height());
}

bool MenuPressKeyButton(const SGuiKeyEvent& event, INT down, CGuiButton* enterButton, CGuiButton* escapeButton) {
  // Ignoring repeats keeps a held Enter from also pressing a button on whatever opens next.
  if (down == 0 || event.bRepeat != 0) return false;
  CGuiButton* button = nullptr;
  if (event.dwVirtualKey == VK_RETURN) {
    button = enterButton;
  } else if (event.dwVirtualKey == VK_ESCAPE) {
    button = escapeButton;
  }
  if (button == nullptr || !IsShown(button) || button->IsDisabled()) return false;
  button->Click();
  return true;
}

void RegisterMenuScreen(CMenuScreen** screen, PFNMAKEMENUSCREEN make) {
  if (screen == nullptr || make == nullptr) return;
  SScreenRegistry& registry = Registry();
  for (const SScreenRegistration& r : registry.registrations) {
    if (r.ppScreen == screen) return;
  }
  registry.registrations.push_back({screen, make});
}

void UnregisterMenuScreen(CMenuScreen** screen) {
  auto& list = Registry().registrations;
  list.erase(std::remove_if(list.begin(), list.end(), [screen](const SScreenRegistration& r) { return r.ppScreen == screen; }),
             list.end());
}

void BuildMenuScreens(CGuiObject* parent) {
  if (parent == nullptr) return;
  // A copy: a maker may register further screens.
  const std::vector<SScreenRegistration> registrations = Registry().registrations;
  for (const SScreenRegistration& r : registrations) {
    // An existing screen is kept, so calling this again only fills the gaps.
    if (*r.ppScreen != nullptr) continue;
    CMenuScreen* screen = r.pfnMake();
    if (screen == nullptr) continue;
    // Hidden before it gets a parent, so a maker that returns a visible screen does not make it
    // appear on the desktop.
    screen->SetVisible(false);
    parent->AddChild(screen);
    *r.ppScreen = screen;
  }
}

CMenuScreen* FindMenuScreen(const char* name) {
  if (name == nullptr) return nullptr;
  for (CMenuScreen* screen : Registry().live) {
    // Case matters, and of two screens with one name the one constructed first is found.
    if (std::strcmp(screen->GetName().GetText(), name) == 0) return screen;
  }
  return nullptr;
}

int GetMenuScreenCount() { return static_cast<int>(Registry().live.size()); }

int DeleteParentlessMenuScreens() {
  int deleted = 0;
  // Only the registered screens, which their makers made on the heap. Each
  // deletion may take other screens with it and clears their pointers:
  // look again after each.
  for (;;) {
    // The search starts over after each deletion, since a deleted screen may have taken registered
    // children with it. It ends because the destructor nulls the pointer just followed.
    CMenuScreen* root = nullptr;
    for (const SScreenRegistration& r : Registry().registrations)
      if (*r.ppScreen != nullptr && (*r.ppScreen)->GetParent() == nullptr) {
        root = *r.ppScreen;
        break;
      }
    if (root == nullptr) return deleted;
    delete root;
    ++deleted;
  }
}
