// The minimap picture control: its fixed image, the fitting of a map into
// it, the renderer's drawing, the boundary dimming and the resize preview.
#include "editor/dialogs/MinimapPreview.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/memory/MemoryControl.h"
#include "core/system/FloatRounding.h"
#include "editor/shell/EditorDocument.h"
#include "platform/d3d9/D3D9Types.h"
#include "platform/mfc/MfcGdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/map/W3Minimap.h"

namespace {

// Keeps a 192 x 192 picture in memory, which DrawMap, ShowBoundaries and ShowResize change and
// OnPaint stretches over the control. Both DrawMap and ShowResize draw the map through
// DrawMinimapPicture, while ShowBoundaries dims pixels that are already drawn. FitMinimap gives
// the rectangle a map covers inside a square, and the last two operations use it to find the map's
// pixels. Each operation ends in Repaint, so the window follows the buffer.
constexpr DWORD kInfoSize = sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD);

void* Allocate(DWORD size) { return XxxAlloc(size, 0, __FILE__, __LINE__, nullptr, nullptr); }

}  // namespace

SMinimapFit FitMinimap(LONG mapWidth, LONG mapHeight, LONG side) {
  SMinimapFit fit;
  fit.width = side;
  fit.height = side;
  // A size of 0 or less skips the divisions and gets the full square.
  if (mapWidth > 0 && mapHeight > 0) {
    // The longer side fills the square and the other is scaled, rounded down. A 128 x 64 map in a
    // side of 192 gets height 192 * 64 / 128 = 96 and top 48. A map more than 192 times as wide as
    // high would get height 0 there.
    if (mapHeight < mapWidth) fit.height = side * mapHeight / mapWidth;
    else if (mapWidth < mapHeight) fit.width = side * mapWidth / mapHeight;
  }
  fit.left = (side - fit.width) / 2;
  fit.top = (side - fit.height) / 2;
  return fit;
}

bool DrawMinimapPicture(CMap& map, DWORD* pixels, LONG width, LONG height, PreviewDrawFlags flags,
                        const CW3Image* options, bool wholeMap) {
  if (pixels == nullptr || width <= 0 || height <= 0) return false;
  W3Minimap minimap;
  if (minimap.Create(&map, width, height, 1) != XXX_OK) return false;
  // No progressive drawing: one update gives the whole picture.
  minimap.SetCoarseToFine(false);
  minimap.SetIncremental(false);
  minimap.Invalidate();
  SMinimapRect view{};
  // Null goes in for wholeMap and also when the map gives no playable rectangle.
  minimap.SetViewRect(!wholeMap && W3Minimap::PlayableViewRect(map, &view) ? &view : nullptr);
  // The row pitch is in bytes, 4 for each pixel: 768 for a width of 192.
  return minimap.Update(pixels, width, height, width * 4, D3DFMT_X8R8G8B8, flags, options) == XXX_OK;
}

XXX_BEGIN_MESSAGE_TABLE(CMinimapPreview, CStatic)
XXX_ON_WM_PAINT()
XXX_END_MESSAGE_TABLE()

CMinimapPreview::CMinimapPreview() {
  m_pPixels = static_cast<DWORD*>(Allocate(static_cast<DWORD>(kMinimapPreviewPixelCount * sizeof(DWORD))));
  m_pInfo = static_cast<BYTE*>(Allocate(kInfoSize));
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = kMinimapPreviewSide;
  // A negative height makes the bitmap top-down, so row 0 of m_pPixels is the top row.
  header.biHeight = -kMinimapPreviewSide;
  header.biPlanes = 1;
  header.biBitCount = 32;
  // With BI_BITFIELDS, GDI reads three colour masks right behind the header, which is why
  // kInfoSize has room for three more DWORDs.
  header.biCompression = BI_BITFIELDS;
  const DWORD masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  std::memcpy(m_pInfo, &header, sizeof header);
  std::memcpy(m_pInfo + sizeof header, masks, sizeof masks);
}

CMinimapPreview::~CMinimapPreview() {
  // Both buffers came from XxxAlloc and belong to this object, hence the deleted copy operations.
  XxxFree(m_pPixels);
  XxxFree(m_pInfo);
}

CMap* CMinimapPreview::GetCurrentMap() const {
  if (m_pMap != nullptr) return m_pMap;
  return g_pActiveDocument != nullptr ? g_pActiveDocument->GetCurrentMap() : nullptr;
}

void CMinimapPreview::Repaint() {
  // The picture may be drawn before the control has a window; the new pixels then show at its
  // first paint.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CMinimapPreview::OnPaint() {
  CPaintDC dc(this);
  RECT client{};
  GetClientRect(&client);
  // The whole square is scaled to the client area, so a control that is not square distorts the
  // picture.
  StretchDIBits(dc.GetSafeHdc(), 0, 0, client.right - client.left, client.bottom - client.top, 0, 0,
                kMinimapPreviewSide, kMinimapPreviewSide, m_pPixels, GetBitmapInfo(), DIB_RGB_COLORS, SRCCOPY);
}

void CMinimapPreview::DrawMap(PreviewDrawFlags flags, const CW3Image* options, bool wholeMap) {
  // DrawMinimapPicture leaves the buffer alone when it fails, so clearing first gives black and
  // not the previous picture.
  std::fill(m_pPixels, m_pPixels + m_nPixelCount, 0u);
  if (CMap* map = GetCurrentMap())
    DrawMinimapPicture(*map, m_pPixels, kMinimapPreviewSide, kMinimapPreviewSide, flags, options, wholeMap);
  Repaint();
}

void CMinimapPreview::ShowBoundaries(const DWORD* saved, const LONG margins[4]) {
  // Starting from the saved image keeps repeated calls from halving the brightness again and
  // again. With a null saved, the dimming works on the pixels as they stand.
  if (saved != nullptr) std::memcpy(m_pPixels, saved, static_cast<size_t>(m_nPixelCount) * sizeof(DWORD));
  CMap* map = GetCurrentMap();
  if (map == nullptr || margins == nullptr) {
    Repaint();
    return;
  }
  const LONG w = map->m_iWidth;
  const LONG h = map->m_iHeight;
  if (w <= 0 || h <= 0) {
    Repaint();
    return;
  }
  SMinimapProjection projection{};
  BuildMinimapProjection(map, SMinimapRect{0, 0, w, h}, SMinimapRect{0, 0, kMinimapPreviewSide, kMinimapPreviewSide},
                         &projection);
  const LONG keptLeft = margins[0];
  const LONG keptTop = margins[1];
  // Both ends of the kept range are inclusive. For w = 100 with a left margin of 4 and a right
  // margin of 6, columns 4 to 93 stay bright.
  const LONG keptRight = w - 1 - margins[2];
  const LONG keptBottom = h - 1 - margins[3];
  // The loops below visit just the map's own rectangle, so the bars beside it are not touched.
  const SMinimapFit fit = FitMinimap(w, h);
  // The cell of each column and row, worked out once.
  std::vector<LONG> columns(static_cast<size_t>(fit.width));
  // A pixel of the map's last column or row can round to the cell past the
  // edge; it shows the edge cell.
  for (LONG x = 0; x < fit.width; ++x)
    columns[static_cast<size_t>(x)] = std::clamp<LONG>(
        XxxFloatToInt(projection.Sx() * static_cast<float>(fit.left + x) + projection.Ox()), 0, w - 1);
  for (LONG y = fit.top; y < fit.top + fit.height; ++y) {
    const LONG row =
        std::clamp<LONG>(XxxFloatToInt(projection.Sy() * static_cast<float>(y) + projection.Oy()), 0, h - 1);
    const bool rowKept = row >= keptTop && row <= keptBottom;
    DWORD* line = m_pPixels + y * kMinimapPreviewSide + fit.left;
    for (LONG x = 0; x < fit.width; ++x) {
      const LONG column = columns[static_cast<size_t>(x)];
      if (rowKept && column >= keptLeft && column <= keptRight) continue;
      const DWORD pixel = line[x];
      // One shift more than the channel's position halves it, and the 7-bit mask drops the bit
      // that comes in from the channel above. 0xFF804020 gives 0x40, 0x20 and 0x10; the largest
      // makes the grey 0xFF404040.
      const DWORD red = (pixel >> 17) & 0x7Fu;
      const DWORD green = (pixel >> 9) & 0x7Fu;
      const DWORD blue = (pixel >> 1) & 0x7Fu;
      const DWORD grey = std::max(red, std::max(green, blue));
      line[x] = 0xFF000000u | grey << 16 | grey << 8 | grey;
    }
  }
  Repaint();
}

void CMinimapPreview::ShowResize(LONG newWidth, LONG newHeight, LONG offsetX, LONG offsetY) {
  std::fill(m_pPixels, m_pPixels + m_nPixelCount, 0u);
  CMap* map = GetCurrentMap();
  if (map == nullptr || newWidth <= 0 || newHeight <= 0) {
    Repaint();
    return;
  }
  const LONG w = map->m_iWidth;
  const LONG h = map->m_iHeight;
  // The first old column and row still inside the new map. With offsetX = -10, the ten columns 0
  // to 9 fall off and cx is 10.
  const LONG cx = std::max<LONG>(0, -offsetX);
  const LONG cy = std::max<LONG>(0, -offsetY);
  // The number of old columns that remain. For w = 100, newWidth = 64 and offsetX = -10 it is
  // min(74, 100) - 10 = 64. Zero or less means no overlap, and just the red area shows.
  const LONG kw = std::min(newWidth - offsetX, w) - cx;
  const LONG kh = std::min(newHeight - offsetY, h) - cy;
  const SMinimapFit area = FitMinimap(newWidth, newHeight);
  for (LONG y = area.top; y < area.top + area.height; ++y)
    std::fill(m_pPixels + y * kMinimapPreviewSide + area.left,
              m_pPixels + y * kMinimapPreviewSide + area.left + area.width, kMinimapPreviewNewArea);
  if (kw > 0 && kh > 0 && w > 0 && h > 0) {
    // Draws the old map at the new map's scale so that the copy below is pixel for pixel. A
    // 64-cell map in a 128-cell one gets 64 * 192 / 128 = 96; when shrinking, the side can exceed
    // 192.
    const LONG side = std::max(w, h) * kMinimapPreviewSide / std::max(newWidth, newHeight);
    if (side > 0) {
      std::vector<DWORD> old(static_cast<size_t>(side) * static_cast<size_t>(side), 0u);
      if (DrawMinimapPicture(*map, old.data(), side, side, kPreviewResizeLayers, nullptr, true)) {
        const SMinimapFit source = FitMinimap(w, h, side);
        const LONG sourceLeft = source.width * cx / w + source.left;
        const LONG sourceTop = source.height * cy / h + source.top;
        // A new width of 128 and an offset of 32 put the left edge 32 * 192 / 128 = 48 pixels into
        // the area. A negative offset is clamped to the area's edge, as sourceLeft already skips
        // the lost cells.
        const LONG left = std::max(area.left, area.left + offsetX * area.width / newWidth);
        const LONG top = std::max(area.top, area.top + offsetY * area.height / newHeight);
        const LONG right = std::min(area.left + area.width, left + area.width * kw / newWidth);
        const LONG bottom = std::min(area.top + area.height, top + area.height * kh / newHeight);
        for (LONG y = top; y < bottom; ++y) {
          const LONG sy = sourceTop + (y - top);
          // The edges are rounded separately, so the target may reach past the old picture; those
          // pixels stay red.
          if (sy < 0 || sy >= side) break;
          for (LONG x = left; x < right; ++x) {
            const LONG sx = sourceLeft + (x - left);
            if (sx < 0 || sx >= side) break;
            m_pPixels[y * kMinimapPreviewSide + x] = old[static_cast<size_t>(sy * side + sx)];
          }
        }
      }
    }
  }
  Repaint();
}
