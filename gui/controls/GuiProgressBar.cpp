/*
 * Stores a clamped value with its percentage text ready made, and works out the filled fraction
 * afresh on each draw. Draw goes from back to front inside one clip rectangle: background, bar,
 * border pieces if there are any, frame, then the texts. Whether m_pTiledBorder is set decides
 * between the plain bar and the bordered one, and without a progress image neither is drawn.
 */
#include "gui/controls/GuiProgressBar.h"

#include <cstdint>

#include "engine/texture/W3Texture.h"
#include "gui/Gui.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiText.h"

namespace {

// Built-in control texture of the bar: a plain white piece.
constexpr INT PROGRESS_BAR_PIECE = 18;

void DrawBarImage(CW3Texture* texture, const SRect& dest, const SRect* source, DWORD colour) {
  GuiDrawImage(texture, &dest, source, nullptr, colour, 0, 0, 1, nullptr, 0);
}

}  // namespace

CGuiProgressBar::CGuiProgressBar(const char* name, const SRect& rect, INT total)
    : CGuiObject(name, rect), m_nTotal(total) {
  m_eFrame = GUI_FRAME_PLAIN;
  m_pProgressImage = GuiGetControlTexture(PROGRESS_BAR_PIECE);
  RegisterProperty(&m_nTotal, "Total", GUI_PROP_SDWORD);
  RegisterProperty(&m_nValue, "Value", GUI_PROP_SDWORD);
  RegisterProperty(&m_pProgressImage, "ProgressImage", GUI_PROP_TEXTURE);
  RegisterProperty(&m_pProgressEndImage, "ProgressEndImage", GUI_PROP_TEXTURE);
  RegisterProperty(&m_pLeftImage, "LeftImage", GUI_PROP_TEXTURE);
  RegisterProperty(&m_pRightImage, "RightImage", GUI_PROP_TEXTURE);
  RegisterProperty(&m_pTiledBorder, "TiledBorder", GUI_PROP_TEXTURE);
  RegisterProperty(&m_pFont, "Font", GUI_PROP_FONT);
  RegisterProperty(&m_dwFontColor, "FontColor", GUI_PROP_DWORD);
  RegisterProperty(&m_dwProgressColor, "ProgressColor", GUI_PROP_DWORD);
  ResetPropertyDefaults();
}

CGuiProgressBar::~CGuiProgressBar() = default;

void CGuiProgressBar::SetValue(INT value) {
  // With no total there is nothing to divide by, so the new value is dropped and the old
  // percentage text stays.
  if (m_nTotal == 0) return;
  if (value > m_nTotal) value = m_nTotal;
  if (value < 0) value = 0;
  m_nValue = value;
  // Byte counts of large downloads overflow value x 100 in 32 bits.
  const std::int64_t percent = static_cast<std::int64_t>(value) * 100 / m_nTotal;
  // The text is built by appending, so it has to be emptied first. A value of 50 with a total of
  // 200 gives "25%", and 1 of 3 gives "33%".
  m_PercentText.MakeEmpty();
  m_PercentText.AppendInt(static_cast<int>(percent));
  m_PercentText.Append("%", 1);
}

// A smaller total can lower the value for good: value 80 with a new total of 50 becomes 50 and
// "100%", and raising the total again does not bring 80 back.
void CGuiProgressBar::SetTotal(INT total) {
  m_nTotal = total;
  SetValue(m_nValue);
}

void CGuiProgressBar::SetText(const char* text) { m_Text = text != nullptr ? text : ""; }

void CGuiProgressBar::SetValueAndText(INT value, const char* text) {
  SetValue(value);
  SetText(text);
}

INT CGuiProgressBar::Draw() {
  // The pop is needed even when the push returns false, to keep the clip stack balanced;
  // DrawBorderedBar follows the same rule.
  if (!GuiPushClipRect(GetObjectRect(), true)) {
    GuiPopClipRect();
    return 1;
  }
  // The object's transparency replaces the top byte of the colour: 0xFF3366CC with transparency
  // 0x80 gives 0x803366CC.
  const DWORD colour = (m_dwProgressColor & 0xFFFFFFu) | static_cast<DWORD>(m_byTransparency) << 24;
  const float fraction =
      m_nTotal != 0 ? static_cast<float>(m_nValue) / static_cast<float>(m_nTotal) : 0.0f;
  const INT width = m_ObjectRect.Width();
  const INT height = m_ObjectRect.Height();
  DrawBackground();
  if (m_pProgressImage != nullptr && m_pTiledBorder == nullptr) {
    // Source and destination are cut by the same fraction, so the image is uncovered rather than
    // squeezed. At 0.25 an image 128 wide gives 32 columns, drawn 50 wide in a client width of
    // 200.
    const SRect source{0, 0, static_cast<INT>(fraction * static_cast<float>(m_pProgressImage->GetWidth())),
                       m_pProgressImage->GetHeight()};
    const SRect dest{m_ClientRect.left, 0,
                     GuiAdd(m_ClientRect.left, static_cast<INT>(fraction * static_cast<float>(m_ClientRect.Width()))),
                     height};
    DrawBarImage(m_pProgressImage, dest, &source, colour);
  } else if (m_pProgressImage != nullptr) {
    // The bar comes first so that the border pieces lie over it. In a control 200 wide with end
    // pieces of 8, the middle spans 8 to 192.
    DrawBorderedBar(fraction, colour, height);
    const INT leftWidth = GuiPieceWidth(m_pLeftImage);
    const INT rightWidth = GuiPieceWidth(m_pRightImage);
    DrawBarImage(m_pTiledBorder, SRect{leftWidth, 0, GuiSub(width, rightWidth), height}, nullptr, 0xFFFFFFFFu);
    if (m_pLeftImage != nullptr) DrawBarImage(m_pLeftImage, SRect{0, 0, leftWidth, height}, nullptr, 0xFFFFFFFFu);
    if (m_pRightImage != nullptr) {
      DrawBarImage(m_pRightImage, SRect{GuiSub(width, rightWidth), 0, width, height}, nullptr, 0xFFFFFFFFu);
    }
  }
  DrawFrame();
  const SRect all{0, 0, width, height};
  if (m_bShowPercentText) {
    GuiDrawTextInRect(all, GUI_ALIGNIN_HCENTER | GUI_ALIGNIN_VCENTER, m_dwFontColor, m_PercentText, m_pFont);
  }
  if (m_Text.GetLength() > 0) {
    GuiDrawTextInRect(all, m_dwTextAlign, m_dwFontColor, m_Text, m_pFont);
  }
  GuiPopClipRect();
  return 1;
}

void CGuiProgressBar::DrawBorderedBar(float fraction, DWORD colour, INT height) {
  if (GuiPushClipRect(m_ClientRect, true)) {
    // The end cap lies inside the filled length, not after it: a client width of 200 at 0.5 with a
    // cap of 10 puts the bar at 0 to 90 and the cap at 90 to 100.
    const INT t = static_cast<INT>(fraction * static_cast<float>(m_ClientRect.Width()));
    const INT e = GuiPieceWidth(m_pProgressEndImage);
    if (m_pProgressEndImage != nullptr) DrawBarImage(m_pProgressEndImage, SRect{t - e, 0, t, height}, nullptr, colour);
    DrawBarImage(m_pProgressImage, SRect{0, 0, t - e, height}, nullptr, colour);
  }
  GuiPopClipRect();
}
