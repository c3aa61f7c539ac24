// The base of the front-end and online screens, and the screen registry.
//
// Every screen is one object for the program's life: BuildMenus makes each
// registered screen once, hidden, on the main desktop, and keeps it in its
// program-wide pointer. A screen hands over to another by hiding itself
// and showing the next one; hiding remembers the focused control, which
// RestoreFocus gives back at the next showing.
#pragma once

#include "gui/GuiWindow.h"

class CGuiButton;

inline constexpr char MENUSCREEN_VERSION_LABEL[] = "AppVersionLbl2";
inline constexpr char MENUSCREEN_VERSION_FONT[] = "GameFontNormal";
// The version label keeps this far from the screen's edges.
inline constexpr INT MENUSCREEN_VERSION_MARGIN = 8;

class CMenuScreen : public CGuiWindow {
 public:
  // A hidden window over the whole 1280 x 1024 GUI: no frame, title bar,
  // background or close button, neither sizeable nor moveable.
  explicit CMenuScreen(const char* name);
  // Leaves the registry: its program-wide pointer and a pending return to
  // it are cleared.
  ~CMenuScreen() override;

  // Takes the key (1, so that the screen's own handling is skipped) while
  // the screen is hidden, disabled or fading, or while another object that
  // lies outside the screen is modal; otherwise the window's handling (Tab
  // moves the focus among the children) and whether it took the key.
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  // Hiding remembers the focused control first (RestoreFocus); showing
  // brings the screen in front of its siblings.
  void SetVisible(bool visible) override;

  // With the focus inside the screen: remembers the focused control (false).
  // Otherwise gives the remembered control the focus again when it is
  // still one of the screen's visible, enabled controls (true); false when
  // nothing was restored.
  bool RestoreFocus();
  // "AppVersionLbl2" (made with the program's version when the screen has
  // none) in font "GameFontNormal", in the bottom left corner (true) or
  // the bottom right corner (false).
  void PlaceVersionLabel(bool left);
  // Whether the screen's keys are taken by OnKeyEvent now.
  bool IsKeyBlocked() const;
  // The control RestoreFocus would give the focus to (null: none).
  CGuiObject* GetRememberedFocus() const;

 private:
  CGuiObject* m_pRememberedFocus = nullptr;
};

// The screens' keys: Enter presses the enter button and Escape the escape
// button, each only when that button is given, shown (itself and every
// window above it) and enabled, and only for a key press that is not an
// automatic repeat. True when a button was pressed.
bool MenuPressKeyButton(const SGuiKeyEvent& event, INT down, CGuiButton* enterButton, CGuiButton* escapeButton);

// Whether the screen fade of the GUI runs (a screen takes no keys meanwhile).
bool IsMenuScreenFading();

// ---- the registry ------------------------------------------------------------

// Makes one screen (hidden; BuildMenus adds it to the main desktop).
using PFNMAKEMENUSCREEN = CMenuScreen* (*)();

// Registers a screen: BuildMenuScreens makes it when its program-wide
// pointer is null and keeps it there. A pointer registered again keeps its
// first maker.
void RegisterMenuScreen(CMenuScreen** screen, PFNMAKEMENUSCREEN make);
// Takes the screen's pointer out of the registry (not the screen).
void UnregisterMenuScreen(CMenuScreen** screen);
// Makes every registered screen whose pointer is null, hidden, as a child
// of the parent; nothing without one.
void BuildMenuScreens(CGuiObject* parent);
// The live screen of that name (null: none).
CMenuScreen* FindMenuScreen(const char* name);
// The number of live screens.
int GetMenuScreenCount();
// Deletes every registered screen that stands on no parent (with the
// screens below it); returns how many it deleted.
int DeleteParentlessMenuScreens();
