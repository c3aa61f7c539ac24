// The progress bar: a filled bar that grows from the left with the value,
// an optional percentage text in its middle and an optional caption. It is
// drawn as one stretched bar image, or as a bar image with an end cap
// inside a border of a tiled middle and left and right end pieces.
#pragma once

#include "gui/GuiObject.h"

class CGuiProgressBar : public CGuiObject {
 public:
  static constexpr DWORD kDefaultTextAlign = 0x20;

  CGuiProgressBar(const char* name, const SRect& rect, INT total = 100);
  ~CGuiProgressBar() override;

  INT GetClassType() const override { return GUI_CLASS_PROGRESSBAR; }
  INT Draw() override;

  // Nothing while the total is 0; else the value clamped to 0..total is
  // stored and the percentage text becomes value x 100 / total (computed in
  // 64 bits, truncated) followed by "%".
  void SetValue(INT value);
  // Stores the total and applies the current value again.
  void SetTotal(INT total);
  void SetText(const char* text);
  void SetValueAndText(INT value, const char* text);
  void ShowPercentText(bool on) { m_bShowPercentText = on; }
  void SetFont(CW3Font* font) { m_pFont = font; }
  void SetFontColor(DWORD colour) { m_dwFontColor = colour; }
  // Where the bar's text stands, in SRect::AlignIn's flags (GUI_ALIGNIN_...;
  // 0x20, the default, is at the left edge and centred vertically).
  void SetTextAlign(DWORD flags) { m_dwTextAlign = flags; }
  DWORD GetTextAlign() const { return m_dwTextAlign; }

  INT GetValue() const { return m_nValue; }
  INT GetTotal() const { return m_nTotal; }
  const CGuiString& GetPercentText() const { return m_PercentText; }
  const CGuiString& GetText() const { return m_Text; }
  bool IsPercentTextShown() const { return m_bShowPercentText; }

 private:
  void DrawBorderedBar(float fraction, DWORD colour, INT height);

  bool m_bShowPercentText = true;
  INT m_nTotal = 0;
  INT m_nValue = 0;
  CGuiString m_PercentText;
  CGuiString m_Text;
  CW3Font* m_pFont = nullptr;
  DWORD m_dwFontColor = 0xFFFFFFFFu;
  DWORD m_dwTextAlign = kDefaultTextAlign;
  DWORD m_dwProgressColor = 0xFFFFFFFFu;
  CW3Texture* m_pProgressImage = nullptr;
  CW3Texture* m_pProgressEndImage = nullptr;
  CW3Texture* m_pLeftImage = nullptr;
  CW3Texture* m_pRightImage = nullptr;
  CW3Texture* m_pTiledBorder = nullptr;
};
