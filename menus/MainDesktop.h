// The main desktop: the desktop the main menu and the front-end screens
// stand on (the main menu's desktop, menus/FrontEnd.h).
#pragma once

class CGuiDesktop;

class CMainDesktop {
 public:
  // Makes the main desktop current, building the menus first when they are
  // not built; true when the current desktop changed or was made. False
  // without a GUI.
  static bool Activate();
  // The main desktop (null before the menus are built).
  static CGuiDesktop* Get();
};
