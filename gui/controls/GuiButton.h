// The push button and the toggle button: a label with a raised frame that
// sinks while pressed, optional pictures for hovering and pressing, and a
// Clicked event raised on release over the button, by Space or Enter, or
// by program.
#pragma once

#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiLabel.h"

class CGuiButton;
// Clicked: (button); every sink is called.
using CGuiButtonEventList = CEventSinkList<INT, CGuiButton*>;
using CGuiButtonEventSink = CEventSink<INT, CGuiButton*>;

class CGuiButton : public CGuiLabel {
 public:
  CGuiButton(const char* name, const SRect& rect, CW3Font* font = nullptr, CW3Texture* icon = nullptr);
  ~CGuiButton() override;

  INT GetClassType() const override { return GUI_CLASS_BUTTON; }
  // Clears the pressed and flash flags, then the inherited release.
  void ReleaseFocus(CGuiObject* object) override;
  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  INT Draw() override;
  void SetDisabled(bool disabled) override;
  void SetVisible(bool visible) override;

  // A toggle button inverts its state; the pressed look shows at the next
  // drawing; Clicked is raised. The record is not looked at.
  virtual void OnClick(const SGuiMouseEvent& event);
  // OnClick with an all-zero mouse record.
  void Click();
  // Only a toggle button: its state, without an event.
  void SetPressed(bool on);

  bool IsToggleButton() const { return m_bToggleButton; }
  bool IsToggled() const { return m_bToggled; }
  bool IsPressedInside() const { return m_bPressedInside; }
  bool IsFlashing() const { return m_bFlash; }
  // Whether the next drawing shows the pressed look.
  bool LooksPressed() const { return m_bPressedInside || m_bFlash || (m_bToggleButton && m_bToggled); }

  CGuiButtonEventList m_Clicked;

  // The mouse record a Space or Enter key makes: the key's modifiers, the
  // left button pressed, every other field zero.
  static SGuiMouseEvent MouseEventOfKey(const SGuiKeyEvent& event);

 protected:
  signed char m_chSinkSize = 1;
  bool m_bPressedInside = false;
  bool m_bFlash = false;
  bool m_bToggleButton = false;
  bool m_bToggled = false;
  bool m_bSensitive = false;
  CW3Texture* m_pPressedBackground = nullptr;
  CW3Texture* m_pPressedTextureFrame = nullptr;
  CW3Texture* m_pHighlightBackground = nullptr;
};
