// The GUI's 2-D drawing calls on the engine device: images, plain frames and
// frames of nine texture pieces, drawn relative to the current origin.
// The clip stack that moves the origin and the built-in texture's pieces
// belong to the GUI system object, which fills the draw target below.
#pragma once

#include "platform/win32/Win32Types.h"

class CW3Device;
class CW3Texture;
class CW3PixelShader;
struct SRect;
struct SPoint;

// Pieces of the built-in interface texture: 0 the texture, 1 to 49 pieces.
inline constexpr INT GUI_PIECE_COUNT = 50;
inline constexpr INT GUI_PIECE_LIGHT = 18;  // plain light piece, solid colours
inline constexpr INT GUI_PIECE_SHADE = 19;  // dark bevel sides and screen fade

struct SGuiDrawTarget {
  CW3Device* pDevice = nullptr;
  INT nOriginX = 0;  // screen position of the current clip level
  INT nOriginY = 0;
  CW3Texture* apPieces[GUI_PIECE_COUNT] = {};
};
SGuiDrawTarget& GuiDrawTarget();

// One textured quad: a null texture is the light piece, colour 0 opaque
// white, a null source the whole texture; the destination moves by the
// origin; flag bit 2 clears bit 0. With corner colours (four: top-left,
// top-right, bottom-right, bottom-left) those colour the corners; with a
// pixel shader the device's shaded quad is drawn (the plain quad on a
// device without pixel shaders).
DWORD GuiDrawImage(CW3Texture* texture, const SRect* dest, const SRect* source, const DWORD* cornerColours,
                   DWORD colour, DWORD valueA, DWORD valueB, DWORD flags, CW3PixelShader* shader,
                   DWORD shaderValue);
// The whole texture (the light piece when null) in opaque white.
DWORD GuiDrawTexture(CW3Texture* texture, const SRect& dest);
// A frame of an EGuiFrame style, size s, alpha and colour.
void GuiDrawFrameStyle(const SRect& rect, INT style, INT size, BYTE alpha, DWORD colour);
// A frame of the texture and its up to eight pieces.
void GuiDrawTexturedFrame(const SRect& rect, CW3Texture* texture, DWORD colour);
// The texture's piece n: 0 the texture itself, 1 and more its further
// frames; null when it has none.
CW3Texture* GuiGetTexturePiece(CW3Texture* texture, INT n);
// Width and height of a piece; 0 for none or one that cannot be loaded.
INT GuiPieceWidth(CW3Texture* piece);
INT GuiPieceHeight(CW3Texture* piece);
// The ruler grid: nothing unless lineCount is positive. Light-piece bands
// of lineSize in the colour: along the top, then every step pixels down
// while they fit, at the left, after each column width (the widths in turn
// when columnCount is positive, else the first width repeated while it
// fits) and at the right.
void GuiDrawGrid(INT left, INT top, INT right, INT bottom, DWORD colour, INT lineSize, INT lineCount, INT step,
                 INT columnCount, const INT* columnWidths);
// Where a box of width x height sits inside the rectangle by the EGuiAlign
// value (offsets from its top-left corner).
SPoint GuiAlignPosition(const SRect& rect, INT align, INT width, INT height);
