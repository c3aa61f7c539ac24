/*
 * Holds an on/off state and shows it by choosing the label's icon before each drawing. A change
 * goes through the Checked property, where a radio button also clears its group; mouse clicks,
 * Check and Uncheck then call the Clicked sinks, while SetChecked stays silent. A mouse click
 * needs the capture from the press to the release.
 */
#include "gui/controls/GuiCheckBox.h"

#include "gui/Gui.h"
#include "gui/GuiInteraction.h"

CGuiCheckBox::CGuiCheckBox(const char* text, const SRect& rect, CW3Font* font, bool checked)
    : CGuiLabel(text, rect, font, nullptr), m_bChecked(checked) {
  m_pUncheckedImage = GuiGetControlTexture(GUI_CHECK_RIGHT_OFF);
  m_pCheckedImage = GuiGetControlTexture(GUI_CHECK_RIGHT_ON);
  m_pPressedImage = GuiGetControlTexture(GUI_CHECK_RIGHT_PRESSED);
  m_dwFontColor = 0xFFE6D084;
  m_eFrame = GUI_FRAME_NOFRAME;
  m_pBackground = nullptr;
  m_nPropChecked = RegisterProperty(&m_bChecked, "Checked", GUI_PROP_BOOL);
  // The icon must be in place before LayoutText, which arranges the label with it.
  m_Layout.pIcon = m_pUncheckedImage;
  LayoutText(m_Layout.eAlign);
  CaptureDefaults();
}

CGuiCheckBox::~CGuiCheckBox() { m_Clicked.Clear(); }

void CGuiCheckBox::SetChecked(bool on) { SetPropertyByIndex(m_nPropChecked, on); }

void CGuiCheckBox::Check() {
  if (m_bChecked) return;
  SetPropertyByIndex(m_nPropChecked, true);
  m_Clicked.Broadcast<CCollectAll<INT>>(this);
}

void CGuiCheckBox::Uncheck() {
  if (!m_bChecked) return;
  // The state is set before the broadcast, so a sink that asks IsChecked gets the new value.
  SetPropertyByIndex(m_nPropChecked, false);
  m_Clicked.Broadcast<CCollectAll<INT>>(this);
}

INT CGuiCheckBox::OnMouseEvent(const SGuiMouseEvent& event) {
  if (event.bLeftPressed != 0) GuiSetCapture(this, false);
  // Without the capture the event changes nothing, but it still counts as handled.
  if (GuiGetCapture() != this) return 1;
  m_bPressedInside = event.x >= 0 && event.y >= 0 && event.x <= m_ObjectRect.Width() && event.y <= m_ObjectRect.Height();
  if (event.bLeftHeld != 0) return 1;
  // A release outside the box keeps the state and raises no event.
  if (m_bPressedInside) {
    // A click cannot switch a radio button off; one that is already on stays on and raises Clicked
    // again.
    const bool state = GetClassType() == GUI_CLASS_RADIOBUTTON ? true : !m_bChecked;
    SetPropertyByIndex(m_nPropChecked, state);
    m_Clicked.Broadcast<CCollectAll<INT>>(this);
  }
  // Cleared only after the broadcast, so during it the box still holds the capture and reports
  // being pressed.
  m_bPressedInside = false;
  GuiSetCapture(nullptr, false);
  return 1;
}

CW3Texture* CGuiCheckBox::GetStateImage() const {
  // While held down, a checked box shows its pressed image and an unchecked one keeps the off
  // image.
  if (m_bPressedInside) return m_bChecked ? m_pPressedImage : m_pUncheckedImage;
  return m_bChecked ? m_pCheckedImage : m_pUncheckedImage;
}

INT CGuiCheckBox::Draw() {
  m_Layout.pIcon = GetStateImage();
  return CGuiLabel::Draw();
}

CGuiRadioButton::CGuiRadioButton(const char* text, const SRect& rect, CW3Font* font, bool checked,
                                 signed char group)
    : CGuiCheckBox(text, rect, font, checked), m_chGroup(group) {
  m_pUncheckedImage = GuiGetControlTexture(GUI_CHECK_LEFT_OFF);
  m_pCheckedImage = GuiGetControlTexture(GUI_CHECK_LEFT_ON);
  m_pPressedImage = GuiGetControlTexture(GUI_CHECK_LEFT_PRESSED);
  RegisterProperty(&m_chGroup, "GroupID", GUI_PROP_SBYTE);
  // The base constructor laid the label out with the other image set, so the icon and the layout
  // are done again here.
  m_Layout.pIcon = m_pUncheckedImage;
  LayoutText(m_Layout.eAlign);
  SetPropertyByIndex(m_nPropAlign, GUI_ALIGN_MIDLEFT);
  SetPropertyByIndex(m_nPropAlign, GUI_ALIGN_ICONONLEFT);
  CaptureDefaults();
}

CGuiRadioButton::~CGuiRadioButton() = default;

INT CGuiRadioButton::SetProperty(INT index, const SGuiPropertyValue& value) {
  if (index != m_nPropChecked) return CGuiCheckBox::SetProperty(index, value);
  const bool on = value.anWords[0] != 0;
  // Group -1, a missing parent or switching off skips the loop, so a group may end up with no
  // button on.
  if (on && m_chGroup != -1 && m_pParent != nullptr) {
    for (INT i = 0; i < m_pParent->GetChildCount(); ++i) {
      CGuiObject* child = m_pParent->GetChildAt(i);
      if (child == nullptr || child->GetClassType() != GUI_CLASS_RADIOBUTTON) continue;
      auto* radio = dynamic_cast<CGuiRadioButton*>(child);
      // This button is in the loop too and gets cleared, so its own state must be set after it.
      // With A on and B being checked in group 2, both are cleared and then B is set; a button of
      // group 3 is left alone.
      if (radio != nullptr && radio->m_chGroup == m_chGroup) radio->m_bChecked = false;
    }
  }
  m_bChecked = on;
  return 1;
}
