/*
 * Places a text and an optional icon inside a rectangle and draws them over the object's
 * background and frame. LayoutText is the centre of it: the constructor, the setters and most
 * property changes that affect placement end there, and it leaves positions and content size in
 * m_Layout. Draw only reads those positions, so whatever changes the text or icon has to lay out
 * again before the next frame. ApplyAlign goes the other way and fits the object's rectangle to
 * the laid-out content.
 */
#include "gui/controls/GuiLabel.h"

#include <string>

#include "engine/device/W3DeviceResults.h"
#include "engine/texture/W3Texture.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"
#include "gui/GuiTextureCache.h"

// The free space decides the offset: with 60 pixels free across, a left align gives 0, a centred
// one 30 and a right one 60. A box larger than the rectangle makes the free space negative, so it
// sticks out on the left or top, or on both sides when centred.
SPoint GuiAlignOffset(const SRect& rect, INT align, INT width, INT height) {
  const INT freeX = GuiSub(rect.Width(), width);
  const INT freeY = GuiSub(rect.Height(), height);
  switch (align) {
    case GUI_ALIGN_BOTTOMLEFT: return SPoint{0, freeY};
    case GUI_ALIGN_BOTTOM: return SPoint{freeX / 2, freeY};
    case GUI_ALIGN_BOTTOMRIGHT: return SPoint{freeX, freeY};
    case GUI_ALIGN_MIDLEFT: return SPoint{0, freeY / 2};
    case GUI_ALIGN_MIDDLE: return SPoint{freeX / 2, freeY / 2};
    case GUI_ALIGN_MIDRIGHT: return SPoint{freeX, freeY / 2};
    case GUI_ALIGN_TOP: return SPoint{freeX / 2, 0};
    case GUI_ALIGN_TOPRIGHT: return SPoint{freeX, 0};
    default: return SPoint{0, 0};
  }
}

DWORD GuiSaveFontPage(CW3Font* font, const char* path) {
  if (font == nullptr || font->GetFace() == nullptr || path == nullptr) return W3_E_INVALIDARG;
  return GuiSaveTexture(font->GetFace()->GetGlyph('a').pTexture, path);
}

CGuiLabel::CGuiLabel(const char* name, const SRect& rect, CW3Font* font, CW3Texture* icon) : CGuiObject(name, rect) {
  if (font == nullptr) font = GuiGetDefaultFont();
  m_Layout.text = GetName();
  m_Layout.textRect = rect;
  m_Layout.pIcon = icon;
  m_Layout.pFont = font;
  // The font is kept twice: LayoutText measures with m_Layout.pFont, while Draw and
  // SetBalancedText use m_pFont. Both have to change together or the text is placed for one font
  // and drawn in another.
  m_pFont = font;
  m_nPropText = RegisterProperty(&m_Layout.text, "Text", GUI_PROP_STRING);
  m_nPropIcon = RegisterProperty(&m_Layout.pIcon, "Icon", GUI_PROP_TEXTURE);
  m_nPropAlign = RegisterProperty(&m_Layout.eAlign, "Align", GUI_PROP_ALIGN);
  m_nPropIconBorder = RegisterProperty(&m_byIconBorder, "IconBorder", GUI_PROP_BYTE);
  m_nPropFont = RegisterProperty(&m_pFont, "Font", GUI_PROP_FONT);
  m_nPropFontColor = RegisterProperty(&m_dwFontColor, "FontColor", GUI_PROP_DWORD);
  RegisterProperty(&m_dwHighlightedFontColor, "HighlightedFontColor", GUI_PROP_DWORD);
  RegisterProperty(&m_dwDisabledFontColor, "DisabledFontColor", GUI_PROP_DWORD);
  RegisterProperty(&m_nTabSize, "TabSize", GUI_PROP_SDWORD);
  RegisterProperty(&m_nLineSpace, "LineSpace", GUI_PROP_SDWORD);
  RegisterProperty(&m_bFitIconSize, "FitIconSize", GUI_PROP_BOOL);
  RegisterProperty(&m_bFadeDisabled, "FadeDisabled", GUI_PROP_BOOL);
  RegisterProperty(&m_AdditionalOffset, "AdditionalOffset", GUI_PROP_POINT);
  m_eFrame = GUI_FRAME_PLAIN;
  m_byFrameSize = 0;
  m_eFocusMode = GUI_FOCUS_NOFOCUS;
  m_pBackground = nullptr;
  m_ClientRect = SRect{0, 0, rect.Width(), rect.Height()};
  // Runs before the defaults are captured, so the label has its positions from the start.
  LayoutText(m_Layout.eAlign);
  CaptureDefaults();
}

CGuiLabel::~CGuiLabel() { m_Layout.text = ""; }

void CGuiLabel::CaptureDefaults() {
  CGuiString text = m_Layout.text;
  m_Layout.text = "";
  ResetPropertyDefaults();
  m_Layout.text = text;
}

void CGuiLabel::SetObjectRect(INT left, INT top, INT right, INT bottom) {
  CGuiObject::SetObjectRect(left, top, right, bottom);
  m_ClientRect = SRect{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()};
  // LayoutText takes the rectangle's size from textRect, not its position, so parent coordinates
  // can be stored here.
  m_Layout.textRect = m_ObjectRect;
  LayoutText(m_Layout.eAlign);
}

// Properties that affect placement lay the content out again after the value is stored; the others
// go straight to the base class.
INT CGuiLabel::SetProperty(INT index, const SGuiPropertyValue& value) {
  if (index == m_nPropObjectRect) {
    CGuiObject::SetProperty(index, value);
    m_Layout.textRect = m_ObjectRect;
    LayoutText(m_Layout.eAlign);
  } else if (index == m_nPropAlign) {
    // The align is written here, not by the base class, and then handed to LayoutText, which also
    // recognises the two icon placements among the values.
    m_Layout.eAlign = static_cast<EGuiAlign>(value.anWords[0]);
    m_Layout.textRect = m_ObjectRect;
    LayoutText(value.anWords[0]);
  } else if (index == m_nPropText || index == m_nPropIcon) {
    CGuiObject::SetProperty(index, value);
    LayoutText(m_Layout.eAlign);
  } else if (index == m_nPropFont) {
    m_pFont = static_cast<CW3Font*>(value.pObject);
    m_Layout.pFont = m_pFont;
  } else {
    CGuiObject::SetProperty(index, value);
  }
  return 1;
}

bool CGuiLabel::LoadXmlText(const char* text) {
  m_Layout.text = "";
  if (!CGuiObject::LoadXmlText(text)) return false;
  LayoutText(GUI_ALIGN_ICONONLEFT);
  return true;
}

void CGuiLabel::SetFont(CW3Font* font) {
  if (font == nullptr) font = GuiGetDefaultFont();
  m_pFont = font;
  m_Layout.pFont = font;
  LayoutText(m_Layout.eAlign);
}

// Measures the text, works out the icon's box, then aligns the two as one block in textRect. Only
// one of align and icon placement changes per call; the other keeps its earlier value.
void CGuiLabel::LayoutText(INT kind) {
  if (kind == GUI_ALIGN_NOALIGN) return;
  if (kind == GUI_ALIGN_ICONONLEFT || kind == GUI_ALIGN_ICONONTOP) {
    m_Layout.eIconPlacement = static_cast<EGuiAlign>(kind);
  } else {
    m_Layout.eAlign = static_cast<EGuiAlign>(kind);
  }
  const SPoint measured = GuiMeasureText(m_Layout.pFont, m_Layout.text.GetText(), -1, m_nTabSize, 0);
  const INT tw = measured.x, th = measured.y;
  // An icon beside a text gets one pixel of room on each side, so a 16 pixel icon takes 18;
  // without a text it takes 16. A size set in the layout is used as it is.
  const INT gap = tw != 0 ? 1 : 0;
  INT iw = 0, ih = 0;
  if (CW3Texture* icon = m_Layout.pIcon) {
    iw = m_Layout.nIconWidth != 0 ? m_Layout.nIconWidth : icon->GetWidth() + 2 * gap;
    ih = m_Layout.nIconHeight != 0 ? m_Layout.nIconHeight : icon->GetHeight() + 2 * gap;
  }
  // With nothing to place, the earlier positions and content size stay as they were.
  if (iw + tw == 0 || ih + th == 0) return;
  SRect& area = m_Layout.textRect;
  // An all-zero rectangle means no size was given. It is a reference into the layout, so the size
  // filled in here stays for later calls.
  if (area.left == 0 && area.top == 0 && area.right == 0 && area.bottom == 0) area = SRect{0, 0, iw + tw, ih + th};
  const INT align = m_Layout.eAlign;
  INT boxW = 0, boxH = 0;
  if (m_Layout.eIconPlacement == GUI_ALIGN_ICONONTOP) {
    boxH = ih + th;
    // The narrower of the two is centred over the wider. A 34x34 icon box over a 20x12 text makes
    // a 34x46 block, with the text 7 pixels in and 34 down.
    if (tw < iw) {
      boxW = iw;
      const SPoint at = GuiAlignOffset(area, align, boxW, boxH);
      m_Layout.iconPos = SPoint{at.x, GuiAdd(at.y, gap)};
      m_Layout.textPos = SPoint{GuiAdd(at.x, (iw - tw) / 2), GuiAdd(at.y, ih)};
    } else {
      boxW = tw;
      const SPoint at = GuiAlignOffset(area, align, boxW, boxH);
      m_Layout.textPos = SPoint{at.x, GuiAdd(at.y, ih)};
      m_Layout.iconPos = SPoint{GuiAdd(at.x, (tw - iw) / 2), at.y};
    }
  } else {
    boxW = iw + tw;
    // Side by side, the lower one is centred on the taller. An 18x18 icon box and a 40x12 text
    // make a 58x18 block, with the text 18 pixels in and 3 down.
    if (th < ih) {
      boxH = ih;
      const SPoint at = GuiAlignOffset(area, align, boxW, boxH);
      m_Layout.iconPos = SPoint{GuiAdd(at.x, gap), at.y};
      m_Layout.textPos = SPoint{GuiAdd(at.x, iw), GuiAdd(at.y, (ih - th) / 2)};
    } else {
      boxH = th;
      const SPoint at = GuiAlignOffset(area, align, boxW, boxH);
      m_Layout.textPos = SPoint{GuiAdd(at.x, iw), at.y};
      m_Layout.iconPos = SPoint{at.x, GuiAdd(at.y, (th - ih) / 2)};
    }
  }
  m_Layout.nContentWidth = boxW;
  m_Layout.nContentHeight = boxH;
}

void CGuiLabel::ApplyAlign() {
  // Clearing the rectangle makes LayoutText size it from the content instead of aligning within
  // the old, larger area.
  m_Layout.textRect = SRect{};
  LayoutText(m_Layout.eAlign);
  const INT cw = m_Layout.nContentWidth, ch = m_Layout.nContentHeight;
  m_ClientRect = SRect{0, 0, cw, ch};
  INT left = m_ObjectRect.left, top = m_ObjectRect.top;
  switch (m_Layout.eAlign) {
    case GUI_ALIGN_BOTTOMRIGHT:
    case GUI_ALIGN_MIDRIGHT:
    case GUI_ALIGN_TOPRIGHT:
      left = GuiSub(m_ObjectRect.right, cw);
      break;
    // Centred content 60 wide in an object from 10 to 250 starts at 10 + (240 - 60) / 2 = 100. The
    // top edge moves in this case alone.
    case GUI_ALIGN_MIDDLE:
      left = GuiAdd(left, GuiSub(m_ObjectRect.Width(), cw) / 2);
      top = GuiAdd(top, GuiSub(m_ObjectRect.Height(), ch) / 2);
      break;
    default:
      break;
  }
  // Written directly, because SetObjectRect would set textRect and lay the content out once more.
  m_ObjectRect = SRect{left, top, GuiAdd(left, cw), GuiAdd(top, ch)};
}

void CGuiLabel::SetBalancedText(const char* text) {
  std::string s = text != nullptr ? text : "";
  const std::size_t feed = s.find('\n');
  if (feed != std::string::npos) {
    // Both widths are measured before the tab goes in, so the tab does not count towards them.
    const INT w1 = GuiMeasureText(m_pFont, s.c_str(), static_cast<INT>(feed), m_nTabSize, 0).x;
    const INT w2 = GuiMeasureText(m_pFont, s.c_str() + feed + 1, -1, m_nTabSize, 0).x;
    INT d = 0;
    if (w1 > w2) {
      std::string out;
      for (const char c : s) {
        out += c;
        if (c == '\n') out += '\t';
      }
      s = out;
      d = w1 - w2;
    } else {
      s.insert(s.begin(), '\t');
      d = w2 - w1;
    }
    // Half the difference goes before the shorter line: widths of 100 and 60 give a tab size of
    // -20. The label keeps this tab size for later texts.
    m_nTabSize = -(d / 2);
    m_Layout.text = s.c_str();
  } else {
    CGuiString wrapped(s.c_str());
    GuiWrapText(wrapped, m_Layout.textRect.Width(), m_pFont);
    m_Layout.text = wrapped;
  }
  LayoutText(m_Layout.eAlign);
}

// A highlighted or disabled colour of 0 means none is set and the normal one stays. Disabled wins
// over hover. The colour's own top byte is dropped for the label's transparency, so 0xFF000000 at
// 0x80 becomes 0x80000000.
DWORD CGuiLabel::GetDrawColour() {
  DWORD rgb = m_dwFontColor;
  const bool underMouse = GuiGetObjectUnderMouse() == this;
  if (underMouse && m_dwHighlightedFontColor != 0 && !IsDisabled()) rgb = m_dwHighlightedFontColor;
  if (IsDisabled() && m_dwDisabledFontColor != 0) rgb = m_dwDisabledFontColor;
  return (rgb & 0xFFFFFFu) | static_cast<DWORD>(m_byTransparency) << 24;
}

INT CGuiLabel::Draw() {
  // The transparency byte is used as alpha: 0 is invisible and 255 opaque.
  if (m_byTransparency == 0) return 1;
  if (!GuiPushClipRect(m_ObjectRect, true)) {
    // The clip rectangle is popped even when the push reports nothing to draw, which keeps the
    // stack balanced.
    GuiPopClipRect();
    return 1;
  }
  const DWORD colour = GetDrawColour();
  DrawBackground();
  DrawFrame();
  if (CW3Texture* icon = m_Layout.pIcon) {
    // The whole icon: its last row and column included.
    const INT w = icon->GetWidth(), h = icon->GetHeight();
    const INT x = GuiAdd(m_Layout.iconPos.x, m_AdditionalOffset.x);
    const INT y = GuiAdd(m_Layout.iconPos.y, m_AdditionalOffset.y);
    SRect dest{x, y, GuiAdd(x, w), GuiAdd(y, h)};
    if (m_bFitIconSize) dest = SRect{x, y, GuiAdd(x, m_ClientRect.Width()), GuiAdd(y, m_ClientRect.Height())};
    CW3Texture* image = icon;
    // Disabled takes frame 2 and hover frame 1; an icon with too few frames is drawn itself. The
    // target size comes from the icon, whichever frame is shown.
    if (IsDisabled() && icon->GetFrameCount() >= 2) {
      image = icon->GetFrame(2);
    } else if (GuiGetObjectUnderMouse() == this && icon->GetFrameCount() >= 1 &&
               m_eFocusMode != GUI_FOCUS_TRANSPARENT) {
      image = icon->GetFrame(1);
    }
    GuiDrawImage(image, &dest, nullptr, nullptr, static_cast<DWORD>(m_byTransparency) << 24 | 0xFFFFFFu, 0, 0, 1,
                 nullptr, 0);
  }
  GuiDrawText(GuiAdd(m_Layout.textPos.x, m_AdditionalOffset.x), GuiAdd(m_Layout.textPos.y, m_AdditionalOffset.y), colour,
              m_Layout.text.GetText(), m_pFont, m_nTabSize);
  GuiPopClipRect();
  return 1;
}
