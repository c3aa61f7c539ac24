// The tool-tip window of the HUD: a small framed window over the bottom
// right of the screen that shows the coloured text of the command button,
// unit or resource under the pointer. A text of another size moves the
// window's left and top edges; its bottom-right corner stays.
#pragma once

#include <string>

#include "game/dialogs/HudWindows.h"
#include "game/interface/CommandTooltips.h"

class CW3Font;
class CW3Texture;

inline constexpr const char* kToolTipWindowName = "ToolTipWin";
inline constexpr SRect kToolTipWindowRect{970, 635, 1260, 800};
inline constexpr const char* kToolTipFont = "Gui\\!Font22.fnt";
inline constexpr const char* kToolTipFrame = "Gui\\Frame\\win_main_000.gtex";
// The colour of the text where it sets none of its own.
inline constexpr DWORD kToolTipTextColour = 0xFFE6D084;

// Derives from the HUD's tool-tip window so that the HUD's hooks (the
// text it was handed, the redraw requests) keep working.
class CToolTipWindow : public CHudToolTipWindow {
 public:
  CToolTipWindow();
  ~CToolTipWindow() override;

  // Shows the text and sizes the window to it (plus twice the frame's
  // border), keeping the right and bottom edges.
  void SetText(const char* text);
  const std::string& GetText() const { return m_strText; }
  INT Draw() override;
  // The window never takes the mouse: over it, the pointer is over what it
  // covers, whose tip it goes on showing.
  bool HitTest(const SPoint&) override { return false; }

  CCommandCard& GetCommandCard() { return m_Card; }
  CW3Font* GetFont() const { return m_pFont; }
  INT GetLineHeight() const { return m_iLineHeight; }
  // The frame texture's border: its left piece's width, its top piece's
  // height (0 without a frame).
  INT GetBorderWidth() const;
  INT GetBorderHeight() const;

 private:
  CCommandCard m_Card;
  std::string m_strText;
  CW3Font* m_pFont = nullptr;
  CW3Texture* m_pFrame = nullptr;
  INT m_iLineHeight = 0;
};
