/*
 * Turns the GUI's images, frames and grids into quads on the engine device. The shapes are split
 * into rectangles that all pass through GuiDrawImage, which fills in defaults, adds the origin and
 * picks the device call. Device, origin and built-in pieces come from one shared draw target,
 * which has to be filled before anything appears. Coordinates given to these functions are
 * therefore relative to the current origin.
 */
#include "gui/GuiDrawing.h"

#include "engine/device/W3Device.h"
#include "engine/texture/W3Texture.h"
#include "gui/GuiPropertyKinds.h"
#include "gui/GuiRect.h"

SGuiDrawTarget& GuiDrawTarget() {
  // Built on the first call and shared by every caller; the returned reference is how the target
  // gets filled and its origin moved.
  static SGuiDrawTarget target;
  return target;
}

CW3Texture* GuiGetTexturePiece(CW3Texture* texture, INT n) {
  if (texture == nullptr || n < 0) return nullptr;
  if (n == 0) return texture;
  // The frame count covers the further frames only, so n may equal it: a count of 8 allows pieces
  // 1 to 8.
  if (texture->GetFrameCount() < n) return nullptr;
  return texture->GetFrame(n);
}

INT GuiPieceWidth(CW3Texture* piece) { return piece != nullptr ? piece->GetWidth() : 0; }
INT GuiPieceHeight(CW3Texture* piece) { return piece != nullptr ? piece->GetHeight() : 0; }

DWORD GuiDrawImage(CW3Texture* texture, const SRect* dest, const SRect* source, const DWORD* cornerColours,
                   DWORD colour, DWORD valueA, DWORD valueB, DWORD flags, CW3PixelShader* shader,
                   DWORD shaderValue) {
  SGuiDrawTarget& target = GuiDrawTarget();
  if (target.pDevice == nullptr || dest == nullptr) return W3_E_INVALIDARG;
  // The light piece can be null as well; the quad then goes to the device with neither texture nor
  // source rectangle.
  if (texture == nullptr) texture = target.apPieces[GUI_PIECE_LIGHT];
  // Colour 0 can't be used to draw something invisible, so callers that want full transparency
  // must skip the call.
  if (colour == 0) colour = 0xFFFFFFFFu;
  RECT whole{};
  RECT from{};
  if (source != nullptr) {
    from = RECT{source->left, source->top, source->right, source->bottom};
  } else if (texture != nullptr) {
    whole = RECT{0, 0, texture->GetWidth(), texture->GetHeight()};
    from = whole;
  }
  const RECT to{GuiAdd(dest->left, target.nOriginX), GuiAdd(dest->top, target.nOriginY),
                GuiAdd(dest->right, target.nOriginX), GuiAdd(dest->bottom, target.nOriginY)};
  // Flags 5 become 4 here, while flags 1 stay as they are.
  if (flags & 4) flags &= ~1u;
  const RECT* fromPtr = texture != nullptr ? &from : nullptr;
  // Only the low byte of valueB survives: 0x1FF becomes 0xFF.
  const BYTE mask = static_cast<BYTE>(valueB);
  // The shader is tested first, so corner colours given along with one are ignored.
  if (shader != nullptr) {
    return target.pDevice->DrawQuad2DShaded(texture, &to, fromPtr, nullptr, colour, valueA, mask, flags, shader,
                                            shaderValue);
  }
  if (cornerColours != nullptr) {
    const D3DCOLOR corners[4] = {cornerColours[0], cornerColours[1], cornerColours[2], cornerColours[3]};
    return target.pDevice->DrawQuad2DCorners(texture, &to, fromPtr, nullptr, corners, valueA, mask, flags);
  }
  return target.pDevice->DrawQuad2D(texture, &to, fromPtr, nullptr, colour, valueA, mask, flags);
}

DWORD GuiDrawTexture(CW3Texture* texture, const SRect& dest) {
  return GuiDrawImage(texture, &dest, nullptr, nullptr, 0xFFFFFFFFu, 0, 0, 1, nullptr, 0);
}

void GuiDrawFrameStyle(const SRect& rect, INT style, INT size, BYTE alpha, DWORD colour) {
  // Alpha 0 with a black colour would pack to 0, which GuiDrawImage turns into opaque white.
  if (alpha == 0) return;
  SGuiDrawTarget& target = GuiDrawTarget();
  CW3Texture* light = target.apPieces[GUI_PIECE_LIGHT];
  CW3Texture* shade = target.apPieces[GUI_PIECE_SHADE];
  // The colour's own top byte is replaced by alpha: alpha 0x80 with 0xFF112233 gives 0x80112233.
  const DWORD c = static_cast<DWORD>(alpha) << 24 | (colour & 0xFFFFFF);
  const INT l = rect.left, t = rect.top, r = rect.right, b = rect.bottom, s = size;
  const auto band = [&](CW3Texture* piece, INT x0, INT y0, INT x1, INT y1) {
    const SRect d{x0, y0, x1, y1};
    GuiDrawImage(piece, &d, nullptr, nullptr, c, 0, 0, 1, nullptr, 0);
  };
  if (style == GUI_FRAME_EIGHTMARK) {
    const long long w = static_cast<long long>(r) - l, h = static_cast<long long>(b) - t;
    // Moves from mark to mark, clockwise from the top-left corner: two right, two down, two left,
    // one up. Each side is split into two halves, the second rounded up, so an odd length still
    // ends on the far corner. With width 101 and size 10 the steps are 45 and 46, which puts the
    // corner mark at x = 91 and its right side at 101. The sums are 64-bit and are clamped only
    // when a mark is drawn.
    const long long steps[7][2] = {{(w - s) / 2, 0},  {(w - s + 1) / 2, 0}, {0, (h - s) / 2}, {0, (h - s + 1) / 2},
                                   {-(w - s) / 2, 0}, {-(w - s + 1) / 2, 0}, {0, -(h - s) / 2}};
    long long x = l, y = t;
    band(light, l, t, GuiAdd(l, s), GuiAdd(t, s));
    for (const auto& step : steps) {
      x += step[0];
      y += step[1];
      const INT cx = GuiClampCoord(x), cy = GuiClampCoord(y);
      band(light, cx, cy, GuiAdd(cx, s), GuiAdd(cy, s));
    }
    return;
  }
  // Sunken swaps in the dark piece at the top and left, raised at the bottom and right; other
  // styles use the light piece all round.
  CW3Texture* topLeft = style == GUI_FRAME_SUNKEN ? shade : light;
  CW3Texture* bottomRight = style == GUI_FRAME_RAISED ? shade : light;
  band(topLeft, l, t, r, GuiAdd(t, s));
  band(topLeft, l, GuiAdd(t, s), GuiAdd(l, s), GuiSub(b, s));
  band(bottomRight, l, GuiSub(b, s), GuiSub(r, s), b);
  // Spans the full height and is drawn last, so the top-right corner shows this band's piece.
  band(bottomRight, GuiSub(r, s), t, r, b);
}

void GuiDrawTexturedFrame(const SRect& rect, CW3Texture* texture, DWORD colour) {
  // GuiDrawImage would replace a null texture with the light piece; missing pieces are skipped
  // below for the same reason.
  if (texture == nullptr) return;
  CW3Texture* piece[9];
  for (INT i = 0; i < 9; ++i) piece[i] = GuiGetTexturePiece(texture, i);
  const auto w = [&](INT i) { return GuiPieceWidth(piece[i]); };
  const auto h = [&](INT i) { return GuiPieceHeight(piece[i]); };
  const INT l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  // The margins come from the edge pieces, not the corners: 7 and 5 give left and right, 4 and 6
  // top and bottom. In a 100 x 60 rectangle at the origin, with side pieces 8 wide and top and
  // bottom pieces 6 high, the centre runs from (8, 6) to (92, 54). A missing edge counts as size
  // 0, so the centre reaches that side.
  const SRect places[9] = {
      {l, t, GuiAdd(l, w(0)), GuiAdd(t, h(0))},                                  // 0 top-left
      {GuiSub(r, w(1)), t, r, GuiAdd(t, h(1))},                                  // 1 top-right
      {GuiSub(r, w(2)), GuiSub(b, h(2)), r, b},                                  // 2 bottom-right
      {l, GuiSub(b, h(3)), GuiAdd(l, w(3)), b},                                  // 3 bottom-left
      {GuiAdd(l, w(7)), t, GuiSub(r, w(5)), GuiAdd(t, h(4))},                    // 4 top edge
      {GuiSub(r, w(5)), GuiAdd(t, h(4)), r, GuiSub(b, h(6))},                    // 5 right edge
      {GuiAdd(l, w(7)), GuiSub(b, h(6)), GuiSub(r, w(5)), b},                    // 6 bottom edge
      {l, GuiAdd(t, h(4)), GuiAdd(l, w(7)), GuiSub(b, h(6))},                    // 7 left edge
      {GuiAdd(l, w(7)), GuiAdd(t, h(4)), GuiSub(r, w(5)), GuiSub(b, h(6))},      // 8 centre
  };
  // Corners follow the edges so that a corner larger than the margins covers the ends of the
  // edges; the centre comes last.
  for (INT i : {4, 5, 6, 7, 0, 1, 2, 3, 8}) {
    if (piece[i] != nullptr) GuiDrawImage(piece[i], &places[i], nullptr, nullptr, colour, 0, 0, 1, nullptr, 0);
  }
}

void GuiDrawGrid(INT left, INT top, INT right, INT bottom, DWORD colour, INT lineSize, INT lineCount, INT step,
                 INT columnCount, const INT* columnWidths) {
  if (lineCount <= 0) return;
  CW3Texture* light = GuiDrawTarget().apPieces[GUI_PIECE_LIGHT];
  const auto band = [&](INT x0, INT y0, INT x1, INT y1) {
    const SRect d{x0, y0, x1, y1};
    GuiDrawImage(light, &d, nullptr, nullptr, colour, 0, 0, 1, nullptr, 0);
  };
  const long long height = static_cast<long long>(bottom) - top;
  const long long width = static_cast<long long>(right) - left;
  band(left, top, right, GuiAdd(top, lineSize));
  // A step of zero or less would never reach the end of the loop.
  if (step > 0) {
    // The whole line has to fit: height 100, step 25 and lineSize 1 give lines at 25, 50 and 75,
    // but none at 100.
    for (long long y = step; y + lineSize <= height; y += step) {
      const INT at = GuiClampCoord(top + y);
      band(left, at, right, GuiAdd(at, lineSize));
    }
  }
  band(left, top, GuiAdd(left, lineSize), bottom);
  if (columnWidths != nullptr) {
    long long x = 0;
    if (columnCount > 0) {
      for (INT i = 0; i < columnCount; ++i) {
        // Widths add up, so {30, 40} puts lines at 30 and 70. These lines are not checked against
        // the grid's width, and the array must hold columnCount entries.
        x += columnWidths[i];
        const INT at = GuiClampCoord(left + x);
        band(at, top, GuiAdd(at, lineSize), bottom);
      }
    } else if (columnWidths[0] > 0) {
      // Here columnCount is zero or less, yet the array still needs its first entry, which serves
      // as a fixed spacing.
      for (x = columnWidths[0]; x + lineSize <= width; x += columnWidths[0]) {
        const INT at = GuiClampCoord(left + x);
        band(at, top, GuiAdd(at, lineSize), bottom);
      }
    }
  }
  band(GuiSub(right, lineSize), top, right, bottom);
}

SPoint GuiAlignPosition(const SRect& rect, INT align, INT width, INT height) {
  // Free space on each axis, halved for the centred cases: a box 30 wide in a rectangle 100 wide
  // leaves 70, so its centred offset is 35. A box wider than the rectangle gives a negative
  // offset, such as -15 for 130 in 100, and sticks out on both sides.
  const INT fx = GuiClampCoord(static_cast<long long>(rect.right) - rect.left - width);
  const INT fy = GuiClampCoord(static_cast<long long>(rect.bottom) - rect.top - height);
  switch (align) {
    case GUI_ALIGN_BOTTOMLEFT: return SPoint{0, fy};
    case GUI_ALIGN_BOTTOM: return SPoint{fx / 2, fy};
    case GUI_ALIGN_BOTTOMRIGHT: return SPoint{fx, fy};
    case GUI_ALIGN_MIDLEFT: return SPoint{0, fy / 2};
    case GUI_ALIGN_MIDDLE: return SPoint{fx / 2, fy / 2};
    case GUI_ALIGN_MIDRIGHT: return SPoint{fx, fy / 2};
    case GUI_ALIGN_TOP: return SPoint{fx / 2, 0};
    case GUI_ALIGN_TOPRIGHT: return SPoint{fx, 0};
    // Top-left and any value not listed above end up here.
    default: return SPoint{0, 0};
  }
}
