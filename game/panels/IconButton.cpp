/*
 * Draws a square button by stacking cached pictures inside the button's clip rectangle. The
 * constructor loads the overlays once, and Draw combines them with the state flags on each pass.
 * The order of the layers matters: picture, hover glow, click flash, border, autocast marker and
 * last the number, each painted over the ones before. A null texture is skipped when drawing, so a
 * picture that failed to load costs just its own layer. The caption appears only when there is
 * neither an icon nor a number to show.
 */
#include "game/panels/IconButton.h"

#include <algorithm>
#include <string>

#include "engine/texture/W3Texture.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"
#include "gui/GuiTextureCache.h"
#include "platform/win32/Win32Time.h"

namespace {

// A negative loader result becomes null here, which the drawing code reads as a layer to leave
// out.
CW3Texture* LoadOverlay(const char* path) {
  CW3Texture* texture = nullptr;
  if (static_cast<INT>(GuiLoadTexture(&texture, path, 0, 6)) < 0) return nullptr;
  return texture;
}

// A picture over a rectangle; nothing for a missing picture.
void DrawPicture(CW3Texture* texture, const SRect& dest, DWORD colour) {
  if (texture == nullptr) return;
  GuiDrawImage(texture, &dest, nullptr, nullptr, colour, 0, 0, 1, nullptr, 0);
}

SRect Offset(const SRect& rect, INT dx, INT dy) {
  return SRect{GuiAdd(rect.left, dx), GuiAdd(rect.top, dy), GuiAdd(rect.right, dx), GuiAdd(rect.bottom, dy)};
}

}  // namespace

CIconButton::CIconButton(const char* name, const SRect& rect, CW3Font* font, CW3Texture* icon)
    : CGuiButton(name, rect, font, icon) {
  m_pBorderTex = LoadOverlay(ICONBUTTON_BORDER);
  m_pAutocastOffTex = LoadOverlay(ICONBUTTON_AUTOCAST_OFF);
  m_pAutocastOnTex = LoadOverlay(ICONBUTTON_AUTOCAST_ON);
  m_pClickTex = LoadOverlay(ICONBUTTON_CLICK);
  m_pHoverTex = LoadOverlay(ICONBUTTON_HOVER);
  m_pNumberTex = LoadOverlay(ICONBUTTON_NUMBER);
}

// A button without a picture shows its caption as text, centred, one pixel
// further while pressed and grey while disabled.
void CIconButton::DrawCaption() {
  const char* text = m_Layout.text.GetText();
  if (text == nullptr || text[0] == 0) return;
  CW3Font* font = m_pFont != nullptr ? m_pFont : GuiGetDefaultFont();
  const SPoint size = GuiMeasureText(font, text, -1, m_nTabSize, 0);
  // For a text wider than the client area the halved difference is negative, and max keeps the
  // start at the left edge. A text 40 wide in an area of 60 starts 10 in; one 80 wide starts at 0.
  INT x = m_ClientRect.left + std::max<INT>(0, (m_ClientRect.Width() - size.x) / 2);
  INT y = m_ClientRect.top + std::max<INT>(0, (m_ClientRect.Height() - size.y) / 2);
  const bool disabled = IsDisabled();
  if (LooksPressed() && !disabled) {
    ++x;
    ++y;
  }
  const DWORD rgb = disabled ? ICONBUTTON_DISABLED_CAPTION : GetDrawColour();
  // The colour's own top byte is masked off and the button's transparency takes its place: 0x80
  // with 0x808080 gives 0x80808080.
  GuiDrawText(GuiAdd(x, m_AdditionalOffset.x), GuiAdd(y, m_AdditionalOffset.y),
              static_cast<DWORD>(m_byTransparency) << 24 | (rgb & 0xFFFFFFu), text, font, m_nTabSize);
}

// The overlays belong to the texture cache.
CIconButton::~CIconButton() = default;

INT CIconButton::Draw() {
  // The pop runs after a failed push too, just as at the normal end, so both exits must keep it.
  if (!GuiPushClipRect(m_ObjectRect, true)) {
    GuiPopClipRect();
    return 1;
  }
  DrawBackground();
  DrawFrame();
  const DWORD colour = static_cast<DWORD>(m_byTransparency) << 24 | 0xFFFFFFu;
  const SRect button{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()};
  if (CW3Texture* icon = m_Layout.pIcon) {
    const bool disabled = IsDisabled();
    const bool pressed = LooksPressed() && !disabled;
    // Without a border picture the overlays cover the button.
    SRect border = button;
    if (m_pBorderTex != nullptr) border = SRect{0, 0, m_pBorderTex->GetWidth() - 1, m_pBorderTex->GetHeight() - 1};
    SRect picture{0, 0, icon->GetWidth(), icon->GetHeight()};
    // Centred, border and picture align within the whole button and m_AdditionalOffset has no
    // effect. Otherwise both start at the client area's corner, and only the picture takes the
    // additional offset.
    if (m_bCentered) {
      border.AlignIn(button, GUI_ALIGNIN_HCENTER | GUI_ALIGNIN_VCENTER);
      picture.AlignIn(button, GUI_ALIGNIN_HCENTER | GUI_ALIGNIN_VCENTER);
    } else {
      border = Offset(border, m_ClientRect.left, m_ClientRect.top);
      picture = Offset(picture, GuiAdd(m_ClientRect.left, m_AdditionalOffset.x),
                       GuiAdd(m_ClientRect.top, m_AdditionalOffset.y));
    }
    if (disabled) {
      // Frame 1 is the disabled look. The frame count leaves out the base picture, so a count of 1
      // already makes index 1 valid; an icon without further frames is drawn as it is.
      DrawPicture(icon->GetFrameCount() >= 1 ? icon->GetFrame(1) : icon, picture, colour);
    } else {
      // Pressed, the picture moves right and down by the button's pressed
      // offset (1 unless the button is given another, as the HUD's "Spec"
      // buttons are 2); the border stays.
      if (pressed) picture = Offset(picture, m_chSinkSize, m_chSinkSize);
      DrawPicture(icon, picture, colour);
      if (GuiGetObjectUnderMouse() == this) DrawPicture(m_pHoverTex, border, colour);
    }
    if (pressed) DrawPicture(m_pClickTex, border, colour);
    DrawPicture(m_pBorderTex, border, colour);
    if (m_bAutocast) {
      if (m_bAutocastOn) {
        if (m_pAutocastOnTex != nullptr) {
          // Adding 1 counts the base picture and keeps the divisor above zero. With 7 further
          // frames there are 8 steps: at tick 2350 the step is 23, and 23 % 8 shows frame 7.
          const DWORD frames = static_cast<DWORD>(m_pAutocastOnTex->GetFrameCount()) + 1;
          const INT frame = static_cast<INT>(GetTickCount() / ICONBUTTON_AUTOCAST_STEP_MS % frames);
          DrawPicture(GuiGetTexturePiece(m_pAutocastOnTex, frame), border, colour);
        }
      } else {
        DrawPicture(m_pAutocastOffTex, border, colour);
      }
    }
    m_bFlash = false;
  } else if (!m_bShowNumber) {
    DrawCaption();
  }
  if (m_bShowNumber) {
    // The number overwrites the layout text on each draw, so a caption set earlier does not
    // survive while m_bShowNumber is on.
    m_Layout.text = std::to_string(m_iNumber).c_str();
    const SPoint size = GuiMeasureText(m_pFont, m_Layout.text.GetText(), -1, m_nTabSize, 0);
    const INT x = m_ClientRect.left + (m_ClientRect.Width() - size.x) / 2;
    const INT y = m_ClientRect.bottom - GuiGetFontHeight(m_pFont != nullptr ? m_pFont : GuiGetDefaultFont());
    DrawPicture(m_pNumberTex, button, colour);
    GuiDrawText(GuiAdd(x, m_AdditionalOffset.x), GuiAdd(y, m_AdditionalOffset.y),
                static_cast<DWORD>(m_byTransparency) << 24 | (m_dwFontColor & 0xFFFFFFu), m_Layout.text.GetText(),
                m_pFont, m_nTabSize);
  }
  GuiPopClipRect();
  return 1;
}
