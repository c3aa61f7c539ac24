// The small minimap picture of the editor's map dialogs: a 192 x 192 image
// of the current map that a static control of the dialog's template shows,
// drawn by the minimap renderer and, on request, post-processed to show the
// playable boundaries or where the map lies inside a map of another size.
// The picture changes only through its three operations.
#pragma once

#include "platform/mfc/MfcControls.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Types.h"

class CMap;
class CW3Image;

// The layers the minimap renderer draws, as the map dialogs choose them.
using PreviewDrawFlags = DWORD;
inline constexpr PreviewDrawFlags kPreviewObjects = 0x2;
inline constexpr PreviewDrawFlags kPreviewStartLocations = 0x4;
inline constexpr PreviewDrawFlags kPreviewBuildings = 0x8;
inline constexpr PreviewDrawFlags kPreviewUnits = 0x10;
inline constexpr PreviewDrawFlags kPreviewResources = 0x20;
inline constexpr PreviewDrawFlags kPreviewPathing = 0x40;
inline constexpr PreviewDrawFlags kPreviewTrees = 0x800;
inline constexpr PreviewDrawFlags kPreviewTerrain = 0x18481;
inline constexpr PreviewDrawFlags kPreviewStoredImage = 0x20000;
// Every layer but pathing: the old map of a resize preview.
inline constexpr PreviewDrawFlags kPreviewResizeLayers = 0x18CBF;

inline constexpr int kMinimapPreviewSide = 192;
inline constexpr int kMinimapPreviewPixelCount = kMinimapPreviewSide * kMinimapPreviewSide;
inline constexpr DWORD kMinimapPreviewNewArea = 0xFFFF0000u;

// The largest rectangle of a side x side square that keeps a map's
// proportions, centred (halves rounded down).
struct SMinimapFit {
  LONG left = 0;
  LONG top = 0;
  LONG width = 0;
  LONG height = 0;
};
SMinimapFit FitMinimap(LONG mapWidth, LONG mapHeight, LONG side = kMinimapPreviewSide);

// The map drawn whole (or its playable view) into a caller's buffer of
// width x height 32-bit pixels (X8R8G8B8, rows of width pixels) through a
// minimap of that size made for the purpose. False, with the buffer left
// as it was, when the minimap cannot be made or drawn.
bool DrawMinimapPicture(CMap& map, DWORD* pixels, LONG width, LONG height, PreviewDrawFlags flags,
                        const CW3Image* options, bool wholeMap);

class CMinimapPreview : public CStatic {
 public:
  CMinimapPreview();
  ~CMinimapPreview() override;
  CMinimapPreview(const CMinimapPreview&) = delete;
  CMinimapPreview& operator=(const CMinimapPreview&) = delete;

  // The image drawn again from the current map with the layers (options go
  // to the renderer unchanged): the whole map, or the map's own view
  // rectangle. All black without a current map.
  void DrawMap(PreviewDrawFlags flags, const CW3Image* options, bool wholeMap);
  // The saved image (kMinimapPreviewPixelCount pixels) with the cells
  // outside the margins (left, top, right, bottom, in cells) dimmed to
  // half-bright grey.
  void ShowBoundaries(const DWORD* saved, const LONG margins[4]);
  // Where the current map (W x H cells) lies inside a map of newWidth x
  // newHeight cells with its corner at (offsetX, offsetY): the new map's
  // area red, the old map drawn over it at its new place and scale.
  void ShowResize(LONG newWidth, LONG newHeight, LONG offsetX, LONG offsetY);

  // The image: 192 rows of 192 pixels 0xAARRGGBB, top row first.
  const DWORD* GetPixels() const { return m_pPixels; }
  DWORD* GetPixels() { return m_pPixels; }
  const BITMAPINFO* GetBitmapInfo() const { return reinterpret_cast<const BITMAPINFO*>(m_pInfo); }
  // The map the image shows: the one set here, else the active document's
  // current map (none without a document).
  void SetMap(CMap* map) { m_pMap = map; }
  CMap* GetCurrentMap() const;

 protected:
  void OnPaint();
  XXX_DECLARE_MESSAGE_TABLE()

 private:
  void Repaint();

  DWORD* m_pPixels = nullptr;
  int m_nPixelCount = kMinimapPreviewPixelCount;
  BYTE* m_pInfo = nullptr;  // header and three colour masks
  CMap* m_pMap = nullptr;
};
