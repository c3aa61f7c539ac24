// The common look of GUI objects: background, frame and client rectangle.
#include "engine/texture/W3Texture.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiObject.h"

namespace {

void DrawBackgroundPiece(CW3Texture* texture, const SRect& dest, const SRect* source, DWORD colour) {
  GuiDrawImage(texture, &dest, source, nullptr, colour, 0, 0, 1, nullptr, 0);
}

}  // namespace

void CGuiObject::DrawBackground() {
  CW3Texture* texture = m_pBackground;
  if (texture == nullptr) return;
  DWORD colour = m_dwBackgroundColor;
  // A colour with no red, green or blue counts as unset and becomes plain white. This also clears
  // its top byte, so the next line fills in the object's transparency.
  if ((colour & 0xFFFFFF) == 0) colour = 0xFFFFFF;
  // A nonzero top byte is kept as the colour's own alpha. Otherwise transparency 128 turns
  // 0xFF0000 into 0x80FF0000.
  if (colour <= 0xFFFFFF) colour |= static_cast<DWORD>(m_byTransparency) << 24;
  DrawBackgroundPieces(texture, colour);
}

void CGuiObject::DrawBackgroundPieces(CW3Texture* texture, DWORD colour) {
  const INT f = m_byFrameSize;
  const INT width = m_ObjectRect.Width();
  const INT height = m_ObjectRect.Height();
  const bool piece = texture->GetParent() != nullptr;
  if (m_eBackgroundMode == GUI_TEXTUREMODE_ONLYONCE) {
    const INT w = texture->GetWidth(), h = texture->GetHeight();
    const SRect whole{0, 0, w, h};
    DrawBackgroundPiece(texture, SRect{f, f, GuiAdd(f, w), GuiAdd(f, h)}, piece ? nullptr : &whole, colour);
    return;
  }
  // Three-part bar: the texture itself is the left end, pieces 1 and 2 the middle and right. The
  // frame size isn't applied here.
  if (texture->GetFrameCount() == 2) {
    CW3Texture* middle = GuiGetTexturePiece(texture, 1);
    CW3Texture* right = GuiGetTexturePiece(texture, 2);
    const INT w0 = GuiPieceWidth(texture), h0 = GuiPieceHeight(texture);
    const INT w2 = GuiPieceWidth(right), h2 = GuiPieceHeight(right);
    DrawBackgroundPiece(texture, SRect{0, 0, w0, h0}, nullptr, colour);
    // With width 200 and a right piece 10 wide, the fill's right edge is 191 and the right piece
    // starts at 190, so that piece is drawn last.
    const SRect fill{w0, 0, GuiAdd(GuiSub(width, w2), 1), GuiPieceHeight(middle)};
    DrawBackgroundPiece(middle, fill, m_eBackgroundMode == GUI_TEXTUREMODE_STRECHED ? nullptr : &fill, colour);
    DrawBackgroundPiece(right, SRect{GuiSub(width, w2), 0, width, h2}, nullptr, colour);
    return;
  }
  const SRect dest{f, f, GuiSub(width, f), GuiSub(height, f)};
  // A texture that has a parent is stretched even in tiled mode.
  const bool stretch = m_eBackgroundMode == GUI_TEXTUREMODE_STRECHED || piece;
  DrawBackgroundPiece(texture, dest, stretch ? nullptr : &dest, colour);
}

void CGuiObject::DrawFrame() {
  const SRect all{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()};
  // A frame texture takes precedence; the frame style and frame colour are then ignored.
  if (m_pTextureFrame != nullptr) {
    GuiDrawTexturedFrame(all, m_pTextureFrame, static_cast<DWORD>(m_byTransparency) << 24 | 0xFFFFFF);
  } else if (m_eFrame != GUI_FRAME_NOFRAME && m_byFrameSize > 0) {
    GuiDrawFrameStyle(all, m_eFrame, m_byFrameSize, m_byTransparency, m_dwFrameColor);
  }
}

void CGuiObject::UpdateClientRect() {
  // Overwrites any earlier client rectangle. Without a usable frame texture the full size stays,
  // even when a frame style is set.
  m_ClientRect = SRect{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()};
  CW3Texture* frame = m_pTextureFrame;
  if (frame == nullptr || frame->EnsureLoaded() != XXX_OK || frame->GetFrameCount() == 0) return;
  // Pieces 7, 4, 5 and 6 are the left, top, right and bottom edges. At width 100, side pieces 4
  // wide give left 4 and right 96.
  m_ClientRect.left = GuiAdd(m_ClientRect.left, GuiPieceWidth(GuiGetTexturePiece(frame, 7)));
  m_ClientRect.top = GuiAdd(m_ClientRect.top, GuiPieceHeight(GuiGetTexturePiece(frame, 4)));
  m_ClientRect.right = GuiSub(m_ClientRect.right, GuiPieceWidth(GuiGetTexturePiece(frame, 5)));
  m_ClientRect.bottom = GuiSub(m_ClientRect.bottom, GuiPieceHeight(GuiGetTexturePiece(frame, 6)));
}
