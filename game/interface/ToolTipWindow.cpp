/*
 * Keeps a framed text window fitted to its text and draws it. The constructor loads the font and
 * the frame texture; SetText measures with that font and adds the frame's border, and Draw insets
 * the text by the same border, so both must go on using GetBorderWidth and GetBorderHeight.
 */
#include "game/interface/ToolTipWindow.h"

#include "engine/texture/W3Texture.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"
#include "gui/GuiText.h"
#include "gui/GuiTextureCache.h"

CToolTipWindow::CToolTipWindow() : CHudToolTipWindow(kToolTipWindowName, kToolTipWindowRect) {
  // The window takes the size of its text, however small.
  m_MinSize.x = 0;
  m_MinSize.y = 0;
  SetAlwaysOnTop(true);
  m_pFont = GuiGetFont(kToolTipFont);
  m_iLineHeight = GuiGetFontHeight(m_pFont) + 5;
  CW3Texture* frame = nullptr;
  const DWORD loaded = GuiLoadTexture(&frame, kToolTipFrame, 0, 0);
  // Without a usable texture the window simply has no frame: both borders are then 0 and the text
  // starts at the window's corner.
  if (loaded != static_cast<DWORD>(-1) && !XxxFailed(loaded) && frame != nullptr) {
    m_pFrame = frame;
    SetTextureFrame(frame);
  }
}

CToolTipWindow::~CToolTipWindow() = default;

INT CToolTipWindow::GetBorderWidth() const {
  CW3Texture* frame = GetTextureFrame();
  if (frame == nullptr || frame->EnsureLoaded() != XXX_OK || frame->GetFrameCount() == 0) return 0;
  return GuiPieceWidth(GuiGetTexturePiece(frame, 7));
}

INT CToolTipWindow::GetBorderHeight() const {
  CW3Texture* frame = GetTextureFrame();
  if (frame == nullptr || frame->EnsureLoaded() != XXX_OK || frame->GetFrameCount() == 0) return 0;
  return GuiPieceHeight(GuiGetTexturePiece(frame, 4));
}

void CToolTipWindow::SetText(const char* text) {
  m_strText = text != nullptr ? text : "";
  SetTipText(m_strText.c_str());
  const SPoint size = GuiMeasureText(m_pFont, m_strText.c_str(), -1, 0, 0);
  const SRect r = GetObjectRect();
  const INT width = size.x + 2 * GetBorderWidth();
  const INT height = size.y + 2 * GetBorderHeight();
  // With the corner at 1260, 800, a text of 200 by 44 and borders of 8, the window is 216 by 60
  // and its left top moves to 1044, 740.
  SetObjectRect(r.right - width, r.bottom - height, r.right, r.bottom);
  UpdateClientRect();
}

INT CToolTipWindow::Draw() {
  if (!GuiPushClipRect(GetObjectRect(), true)) {
    // The clip rectangle is popped even when the push reports nothing to draw, which keeps pushes
    // and pops paired.
    GuiPopClipRect();
    return 1;
  }
  DrawBackground();
  DrawFrame();
  if (!m_strText.empty()) {
    GuiDrawText(GetBorderWidth(), GetBorderHeight(), kToolTipTextColour, m_strText.c_str(), m_pFont, 0);
  }
  GuiPopClipRect();
  return 1;
}
