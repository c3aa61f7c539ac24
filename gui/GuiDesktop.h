// Desktops: the full-screen root windows of the GUI. The GUI keeps a list
// of them of which one, the active desktop, is drawn each frame.
#pragma once

#include "gui/GuiWindow.h"

class CGuiDesktop : public CGuiWindow {
 public:
  // Object rectangle (0, 0, 1280, 1024), client rectangle (0, 0, 1279,
  // 1023), no frame, no background, no title bar or close button, neither
  // sizeable nor moveable, no focus; its measure at the top level.
  explicit CGuiDesktop(const char* name);
  ~CGuiDesktop() override;

  INT GetClassType() const override { return GUI_CLASS_DESKTOP; }
  // A desktop never handles keys.
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  // The background and the children, timed with its measure; no frame.
  INT Draw() override;
};

// A new desktop, appended to the GUI's list and made active; null without
// a GUI.
CGuiDesktop* GuiCreateDesktop(const char* name);
CGuiDesktop* GuiGetActiveDesktop();
// The first desktop of exactly that name made active; none: the object
// under the mouse is marked stale. The active desktop afterwards.
CGuiDesktop* GuiActivateDesktop(const char* name);
// The desktop after the active one (wrapping) made active.
CGuiDesktop* GuiActivateNextDesktop();
// With two or more desktops: the named one activated, and when it is the
// active one the next is activated and the named one leaves the list (it
// is deleted with the GUI). The active desktop afterwards.
CGuiDesktop* GuiDestroyDesktop(const char* name);
