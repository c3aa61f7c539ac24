/*
 * Turns mouse, key and program clicks into a call of OnClick, which flips a toggle button, sets
 * the flash flag and calls the Clicked sinks. An ordinary mouse click spans two events: the press
 * takes the capture, and the release counts only over the button. Draw chooses the look from the
 * flags, lends it to the label's fields for one CGuiLabel::Draw call and then puts the pictures
 * and positions back.
 */
#include "gui/controls/GuiButton.h"

#include "gui/Gui.h"
#include "gui/GuiInteraction.h"

namespace {
constexpr DWORD kVirtualKeySpace = 0x20;
constexpr DWORD kVirtualKeyEnter = 0x0D;
}  // namespace

CGuiButton::CGuiButton(const char* name, const SRect& rect, CW3Font* font, CW3Texture* icon)
    : CGuiLabel(name, rect, font, icon) {
  RegisterProperty(&m_pHighlightBackground, "HighlightBackground", GUI_PROP_TEXTURE);
  RegisterProperty(&m_pPressedBackground, "PressedBackground", GUI_PROP_TEXTURE);
  RegisterProperty(&m_pPressedTextureFrame, "PressedTextureFrame", GUI_PROP_TEXTURE);
  RegisterProperty(&m_bToggleButton, "ToggleButton", GUI_PROP_BOOL);
  RegisterProperty(&m_chSinkSize, "SinkSize", GUI_PROP_SBYTE);
  RegisterProperty(&m_bSensitive, "Sensitive", GUI_PROP_BOOL);
  m_pBackground = GuiGetControlTexture(39);
  m_eFrame = GUI_FRAME_RAISED;
  m_byFrameSize = 1;
  // The cast is needed because combining the two enum values with | gives an integer.
  m_eFocusMode = static_cast<EGuiFocusMode>(GUI_FOCUS_TAB | GUI_FOCUS_CLICK);
  m_bTrackMouse = true;
  LayoutText(GUI_ALIGN_MIDDLE);
  CaptureDefaults();
}

CGuiButton::~CGuiButton() { m_Clicked.Clear(); }

void CGuiButton::ReleaseFocus(CGuiObject* object) {
  // A press that is cut short by losing the focus must not leave the button looking sunken.
  m_bPressedInside = false;
  m_bFlash = false;
  CGuiLabel::ReleaseFocus(object);
}

void CGuiButton::OnClick(const SGuiMouseEvent&) {
  if (m_bToggleButton) m_bToggled = !m_bToggled;
  // A key or program click has no held phase; this flag gives it one pressed drawing, after which
  // Draw clears it.
  m_bFlash = true;
  m_Clicked.Broadcast<CCollectAll<INT>>(this);
}

void CGuiButton::Click() { OnClick(SGuiMouseEvent{}); }

void CGuiButton::SetPressed(bool on) {
  if (m_bToggleButton) m_bToggled = on;
}

INT CGuiButton::OnMouseEvent(const SGuiMouseEvent& event) {
  const bool inside = event.x >= 0 && event.y >= 0 && event.x <= m_ObjectRect.Width() && event.y <= m_ObjectRect.Height();
  // A sensitive button fires on the press and takes no capture, so the release does not fire
  // again. The flash flag that OnClick set is dropped at once.
  if (m_bSensitive && event.bLeftPressed != 0) {
    OnClick(event);
    m_bFlash = false;
    return 1;
  }
  // A toggle button ignores a press marked as a double click: without the capture its release does
  // nothing, so a quick second click does not flip the state back.
  if (event.bLeftPressed != 0 && (!m_bToggleButton || event.bDoubleClick == 0)) GuiSetCapture(this, false);
  if (GuiGetCapture() == this) {
    m_bPressedInside = inside;
    if (event.bLeftHeld == 0) {
      // The capture and the pressed flag are given up before OnClick, so the sinks run with the
      // mouse already free.
      GuiSetCapture(nullptr, false);
      m_bPressedInside = false;
      if (inside) OnClick(event);
    }
  }
  return CGuiLabel::OnMouseEvent(event);
}

SGuiMouseEvent CGuiButton::MouseEventOfKey(const SGuiKeyEvent& event) {
  SGuiMouseEvent mouse;
  const BYTE modifiers[9] = {event.bCtrl,      event.bShift,     event.bAlt,         event.bLeftCtrl, event.bLeftShift,
                             event.bLeftAlt,   event.bRightCtrl, event.bRightShift,  event.bRightAlt};
  // The list above must keep the order of abModifiers, since the values are copied by position.
  for (int i = 0; i < 9; ++i) mouse.abModifiers[i] = modifiers[i];
  mouse.bLeftPressed = 1;
  return mouse;
}

INT CGuiButton::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  // While the mouse holds the button down, keys are swallowed, so Space cannot add a second click.
  if (GuiGetCapture() == this) return 1;
  if (down == 0 || !IsVisible() || IsDisabled()) return 0;
  if (event.dwVirtualKey != kVirtualKeySpace && event.dwVirtualKey != kVirtualKeyEnter) return 0;
  OnClick(MouseEventOfKey(event));
  return 1;
}

INT CGuiButton::Draw() {
  if (!LooksPressed()) {
    CW3Texture* background = m_pBackground;
    // The hover picture needs an enabled button and a picture that was set; otherwise the normal
    // background stays.
    if (GuiGetObjectUnderMouse() == this && !IsDisabled() && m_pHighlightBackground != nullptr) {
      m_pBackground = m_pHighlightBackground;
    }
    CGuiLabel::Draw();
    m_pBackground = background;
    if (m_eFrame != GUI_FRAME_NOFRAME) m_eFrame = GUI_FRAME_RAISED;
    return 1;
  }
  const SPoint textPos = m_Layout.textPos, iconPos = m_Layout.iconPos;
  CW3Texture* background = m_pBackground;
  CW3Texture* textureFrame = m_pTextureFrame;
  // With sink size 1, text at 10, 5 is drawn at 11, 6. The saved positions are restored below, or
  // the text would creep further with each pressed drawing.
  m_Layout.textPos = SPoint{GuiAdd(textPos.x, m_chSinkSize), GuiAdd(textPos.y, m_chSinkSize)};
  m_Layout.iconPos = SPoint{GuiAdd(iconPos.x, m_chSinkSize), GuiAdd(iconPos.y, m_chSinkSize)};
  // A button set to have no frame keeps none in either look.
  if (m_eFrame != GUI_FRAME_NOFRAME) m_eFrame = GUI_FRAME_SUNKEN;
  if (m_pPressedBackground != nullptr) m_pBackground = m_pPressedBackground;
  if (m_pPressedTextureFrame != nullptr) m_pTextureFrame = m_pPressedTextureFrame;
  CGuiLabel::Draw();
  m_Layout.textPos = textPos;
  m_Layout.iconPos = iconPos;
  m_pBackground = background;
  m_pTextureFrame = textureFrame;
  m_bFlash = false;
  return 1;
}

void CGuiButton::SetDisabled(bool disabled) { CGuiLabel::SetDisabled(disabled); }
void CGuiButton::SetVisible(bool visible) { CGuiLabel::SetVisible(visible); }
