// The check box and the radio button: labels whose icon shows an on/off
// state that a click flips (a check box) or sets (a radio button, which
// unchecks the other radio buttons of its numbered group under the same
// parent). Keys do nothing to them.
#pragma once

#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiLabel.h"

class CGuiCheckBox;
// Clicked: (box); every sink is called.
using CGuiCheckBoxEventList = CEventSinkList<INT, CGuiCheckBox*>;
using CGuiCheckBoxEventSink = CEventSink<INT, CGuiCheckBox*>;

// The control-texture slots of the state images.
inline constexpr INT GUI_CHECK_RIGHT_OFF = 23;
inline constexpr INT GUI_CHECK_RIGHT_ON = 24;
inline constexpr INT GUI_CHECK_RIGHT_PRESSED = 25;
inline constexpr INT GUI_CHECK_LEFT_OFF = 20;
inline constexpr INT GUI_CHECK_LEFT_ON = 21;
inline constexpr INT GUI_CHECK_LEFT_PRESSED = 22;

class CGuiCheckBox : public CGuiLabel {
 public:
  // The text is also the name.
  CGuiCheckBox(const char* text, const SRect& rect, CW3Font* font = nullptr, bool checked = false);
  ~CGuiCheckBox() override;

  INT GetClassType() const override { return GUI_CLASS_CHECKBOX; }
  // A click is a left press and a release over the box, the capture held
  // in between.
  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  // Shows the state's image as the icon, then draws the label.
  INT Draw() override;

  // Through the property setter (a radio button unchecks its group); no event.
  void SetChecked(bool on);
  // When the state differs: set it and raise Clicked.
  void Check();
  void Uncheck();
  bool IsChecked() const { return m_bChecked; }
  bool IsPressedInside() const { return m_bPressedInside; }
  // The image the next drawing shows.
  CW3Texture* GetStateImage() const;

  CGuiCheckBoxEventList m_Clicked;

 protected:
  CW3Texture* m_pUncheckedImage = nullptr;
  CW3Texture* m_pPressedImage = nullptr;
  CW3Texture* m_pCheckedImage = nullptr;
  bool m_bPressedInside = false;
  bool m_bChecked = false;
  INT m_nPropChecked = -1;
};

class CGuiRadioButton : public CGuiCheckBox {
 public:
  // Group -1: no group.
  CGuiRadioButton(const char* text, const SRect& rect, CW3Font* font = nullptr, bool checked = false,
                  signed char group = -1);
  ~CGuiRadioButton() override;

  INT GetClassType() const override { return GUI_CLASS_RADIOBUTTON; }
  // Checking one of a group clears the checked flag of the group's radio
  // buttons under the same parent, without their events.
  INT SetProperty(INT index, const SGuiPropertyValue& value) override;

  signed char GetGroup() const { return m_chGroup; }

 protected:
  signed char m_chGroup = -1;
};
