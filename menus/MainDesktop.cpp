/*
 * Makes the main menu's desktop the active one, building the menus first if it does not exist yet.
 */
#include "menus/MainDesktop.h"

#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "menus/FrontEnd.h"

bool CMainDesktop::Activate() {
  if (g_pGui == nullptr) return false;
  // Read before the build, so a switch made during BuildMenus still counts as a change.
  CGuiDesktop* before = GuiGetActiveDesktop();
  const bool made = ui::GetMainMenuDesktop() == nullptr;
  if (made) BuildMenus();
  CGuiDesktop* desktop = ui::GetMainMenuDesktop();
  if (desktop == nullptr) return false;
  if (GuiGetActiveDesktop() != desktop) g_pGui->SetActiveDesktop(desktop);
  return made || before != desktop;
}

CGuiDesktop* CMainDesktop::Get() { return ui::GetMainMenuDesktop(); }
