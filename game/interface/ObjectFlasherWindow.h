// The blinking frame as a GUI window: a label named "ObjectFlasher" laid
// exactly over a HUD control, always on top and disabled for input, that
// draws its frame rectangle in 0x60FFFFFF while its timing (ObjectFlasher)
// is lit and hides itself once its lifetime is over; its owner deletes it
// then (IsClosed).
#pragma once

#include "game/interface/ObjectFlasher.h"
#include "gui/controls/GuiLabel.h"

class CObjectFlasherWindow : public CGuiLabel {
 public:
  using PFN_NOW = DWORD (*)();

  // Laid over the control (its place on the screen); the clock gives the
  // game time in ms.
  CObjectFlasherWindow(CGuiObject* control, DWORD lifetimeMs, PFN_NOW now);

  INT Draw() override;
  // The frame only: a label's text and background are not drawn.
  void DrawFrame() override {}
  void DrawBackground() override {}
  bool IsClosed() const { return m_bClosed; }
  const ObjectFlasher& GetTiming() const { return m_Timing; }

  // The control's rectangle on the screen (its own and its parents' places
  // added up).
  static SRect ScreenRect(const CGuiObject* control);

 private:
  ObjectFlasher m_Timing;
  PFN_NOW m_pfnNow;
  bool m_bClosed = false;
};
