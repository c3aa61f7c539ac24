/*
 * Puts one named shade window over the active desktop and takes it off again, and passes screen
 * fades on to FadeScreen. No pointer to the shade is kept: both functions find it by its name.
 */
#include "menus/ScreenEffects.h"

#include <vector>

#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "menus/FrontEnd.h"

namespace ui {

void ShowMenuShade() {
  CGuiDesktop* desktop = g_pGui != nullptr ? GuiGetActiveDesktop() : nullptr;
  if (desktop == nullptr) return;
  CGuiObject* shade = desktop->FindChild(MENU_SHADE_NAME, false);
  if (shade == nullptr) {
    auto* window = new CGuiWindow(MENU_SHADE_NAME, -1, SRect{0, 0, GUI_INITIAL_WIDTH, GUI_INITIAL_HEIGHT});
    window->SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
    window->SetPropertyByName("Frame", static_cast<INT>(GUI_FRAME_NOFRAME));
    window->SetSizeable(false);
    window->SetMoveable(false);
    window->SetBackground(g_pGui->m_apPieces[GUI_PIECE_LIGHT]);
    window->SetPropertyByName("BackgroundMode", static_cast<INT>(GUI_TEXTUREMODE_STRECHED));
    window->SetBackgroundColor(MENU_SHADE_COLOUR);
    desktop->AddChild(window);
    shade = window;
  }
  // Set on each call, so a shade that is already there follows the desktop's present size; the
  // size given at its making is only a start.
  const SRect area = desktop->GetObjectRect();
  shade->SetObjectRect(0, 0, area.Width(), area.Height());
  shade->SetTransparency(MENU_SHADE_TRANSPARENCY);
  shade->SetVisible(true);
  desktop->BringChildToTop(shade);
}

void HideMenuShade() {
  if (g_pGui == nullptr) return;
  // All desktops are searched, since another one may have become active after the shade was shown.
  for (CGuiDesktop* desktop : g_pGui->m_Desktops) {
    if (CGuiObject* shade = desktop->FindChild(MENU_SHADE_NAME, false)) delete shade;
  }
}

void FadeBetweenScreens(bool fadeOut, bool fadeIn, int milliseconds) { FadeScreen(fadeOut, fadeIn, milliseconds); }

}  // namespace ui
