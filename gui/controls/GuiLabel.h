// The label: a text and an optional icon placed inside the object's
// rectangle by an alignment, drawn in the label's colours over the common
// background and frame. The base of buttons, check boxes and radio buttons.
#pragma once

#include "gui/GuiObject.h"

class CW3Font;
class CW3Texture;

// The placed content of a label: its text and icon, where they go and how
// large the laid-out content is (positions relative to the label's corner).
struct SGuiTextLayout {
  CGuiString text;
  CW3Texture* pIcon = nullptr;
  SRect textRect;
  EGuiAlign eAlign = GUI_ALIGN_TOPLEFT;
  EGuiAlign eIconPlacement = GUI_ALIGN_ICONONLEFT;
  CW3Font* pFont = nullptr;
  INT nIconWidth = 0;  // 0: the icon texture's own size
  INT nIconHeight = 0;
  INT nContentWidth = 0;
  INT nContentHeight = 0;
  SPoint textPos;
  SPoint iconPos;
};

// Where a box of width x height sits in the rectangle by the alignment:
// its top-left corner's offset from the rectangle's (negative when the box
// is larger). Alignments without a position give (0, 0).
SPoint GuiAlignOffset(const SRect& rect, INT align, INT width, INT height);

// Writes the atlas texture holding the font's letter "a" (made when not
// cached yet) to the path as a picture file: the write's result;
// W3_E_INVALIDARG for no font, no path or no glyph.
DWORD GuiSaveFontPage(CW3Font* font, const char* path);

class CGuiLabel : public CGuiObject {
 public:
  // A null font is the default font; the text is the name.
  CGuiLabel(const char* name, const SRect& rect, CW3Font* font = nullptr, CW3Texture* icon = nullptr);
  ~CGuiLabel() override;

  INT GetClassType() const override { return GUI_CLASS_LABEL; }
  INT SetProperty(INT index, const SGuiPropertyValue& value) override;
  INT Draw() override;
  // The text is emptied first; a successful load lays the content out with
  // the icon on the left.
  bool LoadXmlText(const char* text) override;
  void SetObjectRect(INT left, INT top, INT right, INT bottom) override;

  // Null: the default font. Lays the content out again.
  void SetFont(CW3Font* font);
  CW3Font* GetFont() const { return m_pFont; }
  // 0 changes nothing; IconOnLeft and IconOnTop set the icon placement,
  // any other value the align; then the content is measured and placed.
  void LayoutText(INT kind);
  // Shrinks the label to its content, keeping the corner, right edge or
  // centre that its align holds.
  void ApplyAlign();
  // One or two lines, the shorter centred under or over the longer one by
  // a leading tab and a negative tab size; one line is wrapped to the text
  // rectangle's width.
  void SetBalancedText(const char* text);

  const CGuiString& GetText() const { return m_Layout.text; }
  CW3Texture* GetIcon() const { return m_Layout.pIcon; }
  INT GetAlign() const { return m_Layout.eAlign; }
  const SGuiTextLayout& GetLayout() const { return m_Layout; }
  DWORD GetFontColor() const { return m_dwFontColor; }
  INT GetTabSize() const { return m_nTabSize; }
  // The colour the text is drawn in now (hover, disabled, transparency).
  DWORD GetDrawColour();

 protected:
  // Captures the property defaults while the text is empty, then puts the
  // text back, so a text given at construction counts as changed.
  void CaptureDefaults();

  SGuiTextLayout m_Layout;
  BYTE m_byIconBorder = 1;
  CW3Font* m_pFont = nullptr;
  DWORD m_dwFontColor = 0xFFFFFFFF;
  DWORD m_dwHighlightedFontColor = 0;
  DWORD m_dwDisabledFontColor = 0x008D8D8D;
  INT m_nLineSpace = 0;
  INT m_nTabSize = -5;
  bool m_bFitIconSize = false;
  bool m_bFadeDisabled = true;
  SPoint m_AdditionalOffset;

  INT m_nPropText = -1;
  INT m_nPropIcon = -1;
  INT m_nPropAlign = -1;
  INT m_nPropIconBorder = -1;
  INT m_nPropFont = -1;
  INT m_nPropFontColor = -1;
};
