// Drawing on the minimap's markers and objects layers: entity rectangles,
// image blits, clipped lines, the start-location cross, the fog and blink
// colours of unit markers, the four-neighbour smoothing of the objects
// layer, and the resource clusters built at game start.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/map/MinimapPixels.h"

struct SMinimapProjection;
struct SMinimapRect;

// A layer of width x height colour words, row after row.
struct SMinimapLayer {
  DWORD* pPixels = nullptr;
  LONG iWidth = 0;
  LONG iHeight = 0;
};

// Pixels this far off the picture are as good as any further out.
inline constexpr float kMinimapFarPixel = 1.0e6f;
// Truncation toward zero of a pixel coordinate, kept within
// -kMinimapFarPixel .. kMinimapFarPixel (0 for a NaN).
LONG MinimapTruncPixel(float value);

// The pixel rectangle of an entity marker at (x, y) cells. With the point
// flag the single pixel under the position; otherwise the footprint of
// sizeX x sizeY cells centred on it.
SMinimapRect MinimapEntityRect(const SMinimapProjection& projection, float sizeX, float sizeY, float x, float y,
                               bool point);

// Without an image every pixel of the rectangle (both ends included)
// clipped to the layer takes the colour. With one, the image is centred on
// the rectangle's first corner and each texel with alpha writes its colour,
// made opaque, multiplied by the colour.
void MinimapBlit(const SMinimapLayer& layer, const SMinimapRect& rect, const SMinimapTexels* image, DWORD color);

// Moves the end points of a segment onto the rectangle 0 .. w-1, 0 .. h-1
// along the line; false when nothing of it remains or a crossing is
// degenerate.
bool MinimapClipLine(LONG width, LONG height, LONG* x0, LONG* y0, LONG* x1, LONG* y1);
// A clipped line, one pixel per step of the longer axis.
void MinimapDrawLine(const SMinimapLayer& layer, LONG x0, LONG y0, LONG x1, LONG y1, DWORD color);

// The 10 x 10 start cross with its top-left pixel at (left, top); cells
// outside the layer are left out.
inline constexpr LONG kMinimapCrossSide = 10;
bool MinimapCrossCell(LONG row, LONG column);
void MinimapDrawStartCross(const SMinimapLayer& layer, LONG left, LONG top, DWORD color);

// The factor a unit marker's colour is multiplied by under the fog of war
// (0xFFFFFFFF leaves it; 0 skips the marker), for the visibility setting,
// whether the cell is seen now and explored, and the type's class.
inline constexpr DWORD kMinimapFogSkip = 0;
inline constexpr DWORD kMinimapFogKeep = 0xFFFFFFFFu;
inline constexpr DWORD kMinimapFogRemembered = 0xFFA0A0A0u;
inline constexpr DWORD kMinimapFogUnexplored = 0xFF808080u;
DWORD MinimapFogFactor(int visibility, bool seenNow, bool explored, BYTE type);

// The marker colour of a unit attacked `elapsed` frames ago: red in every
// odd 15-frame step of the first 60 frames when it may blink.
inline constexpr DWORD kMinimapBlinkColor = 0xFFFF0000u;
inline constexpr DWORD kMinimapBlinkFrames = 60;
DWORD MinimapBlinkColor(DWORD color, DWORD elapsed, bool mayBlink);

// Every inner pixel becomes the mean of its four neighbours, in place, row
// by row.
void MinimapSmoothLayer(const SMinimapLayer& layer);

struct SMinimapPoint {
  LONG x;
  LONG y;
  bool operator==(const SMinimapPoint&) const = default;
};

struct SMinimapCluster {
  BYTE bMarked = 0;
  LONG x0 = 0;
  LONG y0 = 0;
  LONG x1 = 0;
  LONG y1 = 0;
  std::vector<SMinimapPoint> members;
  bool Contains(LONG x, LONG y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// Two points of one cluster lie at most this squared distance apart
// through a chain of members.
inline constexpr LONG kMinimapClusterReachSq = 36;
// Groups the points into clusters in their order: each cluster takes the
// first remaining point and every point within reach of any member.
std::vector<SMinimapCluster> BuildMinimapClusters(const std::vector<SMinimapPoint>& points);
