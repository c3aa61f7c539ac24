/*
 * A picture resource is found, decoded to BGRA and copied pixel by pixel into a new DIB section,
 * with colours replaced on the way when a map is given. Both public loaders end in LoadPicture;
 * the plain one passes an empty map. The bitmap returned belongs to the caller.
 */
#include "platform/win32/Win32Bitmaps.h"

#include <cstring>
#include <vector>

#include "platform/d3d9/D3DXCodecs.h"
#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Resources.h"

namespace {

// The largest picture a resource may hold, on each side.
constexpr int kMaxBitmapResourceSide = 8192;

HBITMAP LoadPicture(HINSTANCE instance, LPCSTR name, const COLORMAP* map, int count) {
  HRSRC found = FindResourceA(instance, name, RT_BITMAP);
  if (found == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(LoadResource(instance, found)));
  const DWORD size = SizeofResource(instance, found);
  SXxxCodecInfo info;
  std::vector<std::uint8_t> bgra;
  // The tests run in this order because each relies on the one before. The side limit comes before
  // decoding and bounds the decoded picture to 8192 x 8192 x 4 = 268435456 bytes.
  if (bytes == nullptr || !XxxCodecInfo(bytes, size, &info) || info.width <= 0 || info.height <= 0 ||
      info.width > kMaxBitmapResourceSide || info.height > kMaxBitmapResourceSide ||
      !XxxCodecDecodeBgra(bytes, size, info.width, info.height, &bgra)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  BITMAPINFO header{};
  header.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  header.bmiHeader.biWidth = info.width;
  // A negative height puts the top row first, the order in which the decoded pixels are copied.
  // Rows of 32-bit pixels need no padding, so one running index covers the whole picture.
  header.bmiHeader.biHeight = -info.height;
  header.bmiHeader.biPlanes = 1;
  header.bmiHeader.biBitCount = 32;
  header.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &header, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr) return nullptr;
  auto* out = static_cast<BYTE*>(bits);
  const size_t pixels = static_cast<size_t>(info.width) * static_cast<size_t>(info.height);
  for (size_t i = 0; i < pixels; ++i) {
    BYTE* p = out + i * 4;
    p[0] = bgra[i * 4 + 0];
    p[1] = bgra[i * 4 + 1];
    p[2] = bgra[i * 4 + 2];
    p[3] = 0;
    const COLORREF colour = RGB(p[2], p[1], p[0]);
    for (int m = 0; m < count; ++m) {
      if (map[m].from == colour) {
        p[0] = GetBValue(map[m].to);
        p[1] = GetGValue(map[m].to);
        p[2] = GetRValue(map[m].to);
        // The first matching entry wins and the new colour is not looked up again, so a map of A
        // to B and B to A swaps the two.
        break;
      }
    }
  }
  return bitmap;
}

}  // namespace

HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name) { return LoadPicture(instance, name, nullptr, 0); }

HBITMAP CreateMappedBitmap(HINSTANCE instance, INT_PTR bitmapId, UINT /*flags*/, const COLORMAP* map, int count) {
  // The id must fit in a WORD, or the cast below would pick another resource.
  if (count < 0 || (count > 0 && map == nullptr) || bitmapId < 0 || bitmapId > 0xFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadPicture(instance, MAKEINTRESOURCEA(static_cast<WORD>(bitmapId)), map, count);
}
