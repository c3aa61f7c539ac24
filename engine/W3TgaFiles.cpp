/*
 * Writes uncompressed TGA files marked as top row first, and joins tiles into one picture.
 * W3SaveSurfaceTga and W3SavePixelsTga pass rows through ConvertRow and hand them to WriteTga;
 * W3WriteTgaFile hands over its pixels as they come. W3MergeTgaTiles reads back what
 * W3SaveSurfaceTga wrote, so the header made by MakeHeader is a contract between the two.
 */
#include "engine/W3TgaFiles.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "platform/win32/Win32Files.h"

namespace {

// Bytes per written pixel; 0 for a format that is not written.
UINT TgaBytesPerPixel(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_R8G8B8:
      return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 4;
    case D3DFMT_R5G6B5:
      return 2;
    default:
      return 0;
  }
}
UINT SourceBytesPerPixel(D3DFORMAT format) { return TgaBytesPerPixel(format); }

// The default case copies 4 bytes a pixel, so a format of another size needs a case here as well
// as in TgaBytesPerPixel.
void ConvertRow(D3DFORMAT format, const BYTE* from, UINT width, BYTE* to) {
  switch (format) {
    case D3DFMT_R8G8B8:
      for (UINT x = 0; x < width; ++x) {
        to[3 * x] = from[3 * x + 2];
        to[3 * x + 1] = from[3 * x + 1];
        to[3 * x + 2] = from[3 * x];
      }
      break;
    case D3DFMT_R5G6B5:
      for (UINT x = 0; x < width; ++x) {
        const unsigned p = from[2 * x] | (from[2 * x + 1] << 8);
        // A 16-bit TGA pixel has 5 bits a colour. Red and green move down one bit and green loses
        // its lowest, blue stays: pure green 0x07E0 becomes 0x03E0, white 0xFFFF becomes 0x7FFF.
        const unsigned q = ((p >> 1) & 0x7FE0u) | (p & 0x1Fu);
        to[2 * x] = static_cast<BYTE>(q);
        to[2 * x + 1] = static_cast<BYTE>(q >> 8);
      }
      break;
    default:
      std::memcpy(to, from, static_cast<std::size_t>(width) * 4);
      break;
  }
}

void MakeHeader(BYTE header[18], UINT width, UINT height, UINT bits) {
  std::memset(header, 0, 18);
  // Type 2 is uncompressed true colour. Sizes are stored low byte first, 640 as 0x80 0x02, and
  // 0x20 in the last byte says that the top row comes first.
  header[2] = 2;
  header[12] = static_cast<BYTE>(width);
  header[13] = static_cast<BYTE>(width >> 8);
  header[14] = static_cast<BYTE>(height);
  header[15] = static_cast<BYTE>(height >> 8);
  header[16] = static_cast<BYTE>(bits);
  header[17] = 0x20;
}

bool WriteAll(HANDLE file, const void* data, std::size_t size) {
  DWORD written = 0;
  // A short write counts as a failure, and so does a size over 32 bits, which the cast cuts and
  // the comparison then catches.
  return WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) != FALSE && written == size;
}

bool ReadAll(HANDLE file, void* data, std::size_t size) {
  DWORD read = 0;
  return ReadFile(file, data, static_cast<DWORD>(size), &read, nullptr) != FALSE && read == size;
}

// Header, pixels, close.
DWORD WriteTga(const char* fileName, UINT width, UINT height, UINT bits, const void* pixels, std::size_t size,
               bool exclusive = false) {
  // With exclusive set, an existing file makes the call fail instead of being overwritten;
  // TakeScreenshot writes its tiles that way.
  HANDLE file = CreateFileA(fileName, GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, exclusive ? CREATE_NEW : CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return W3_E_FILEWRITE;
  BYTE header[18];
  MakeHeader(header, width, height, bits);
  const bool written = WriteAll(file, header, sizeof(header)) && WriteAll(file, pixels, size);
  const bool closed = CloseHandle(file) != FALSE;
  return written && closed ? XXX_OK : W3_E_FILEWRITE;
}

}  // namespace

DWORD W3SaveSurfaceTga(IDirect3DSurface9* surface, const char* fileName, const RECT* rect, bool exclusive) {
  if (surface == nullptr || fileName == nullptr) return XXX_E_BADROOTKEY;
  D3DSURFACE_DESC desc{};
  if (FAILED(surface->GetDesc(&desc))) return XXX_E_BADROOTKEY;
  const UINT bpp = TgaBytesPerPixel(desc.Format);
  if (bpp == 0) return XXX_E_BADROOTKEY;
  RECT area{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
  if (rect != nullptr) {
    // A rectangle that is empty or reaches outside the surface is refused, not clipped.
    if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
        rect->right > area.right || rect->bottom > area.bottom) {
      return XXX_E_BADROOTKEY;
    }
    area = *rect;
  }
  const UINT width = static_cast<UINT>(area.right - area.left);
  const UINT height = static_cast<UINT>(area.bottom - area.top);
  D3DLOCKED_RECT locked{};
  const HRESULT hr = surface->LockRect(&locked, nullptr, D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK);
  if (FAILED(hr)) return hr == D3DERR_DEVICELOST ? 0x80049000u : 0x80049002u;
  std::vector<BYTE> pixels(static_cast<std::size_t>(width) * height * bpp);
  for (UINT y = 0; y < height; ++y) {
    // Skips whole pitches down and pixels across: left 10, top 5, pitch 4096 and 4 bytes a pixel
    // start at 5 x 4096 + 40 = 20520. The pitch may be wider than a row, while pixels is packed.
    const BYTE* row = static_cast<const BYTE*>(locked.pBits) +
                      static_cast<std::size_t>(area.top + y) * static_cast<std::size_t>(locked.Pitch) +
                      static_cast<std::size_t>(area.left) * SourceBytesPerPixel(desc.Format);
    ConvertRow(desc.Format, row, width, pixels.data() + static_cast<std::size_t>(y) * width * bpp);
  }
  surface->UnlockRect();
  return WriteTga(fileName, width, height, bpp * 8, pixels.data(), pixels.size(), exclusive);
}

DWORD W3SavePixelsTga(const void* pixels, UINT width, UINT height, D3DFORMAT format, const char* fileName) {
  const UINT bpp = TgaBytesPerPixel(format);
  if (pixels == nullptr || fileName == nullptr || bpp == 0) return XXX_E_BADROOTKEY;
  std::vector<BYTE> converted(static_cast<std::size_t>(width) * height * bpp);
  for (UINT y = 0; y < height; ++y) {
    // Source rows lie packed, without a pitch, so one offset serves both buffers.
    const std::size_t at = static_cast<std::size_t>(y) * width * bpp;
    ConvertRow(format, static_cast<const BYTE*>(pixels) + at, width, converted.data() + at);
  }
  return WriteTga(fileName, width, height, bpp * 8, converted.data(), converted.size());
}

DWORD W3WriteTgaFile(const char* fileName, UINT width, UINT height, UINT bits, const void* pixels) {
  // The pixels are not converted: the caller gives packed rows, top row first, in file byte order,
  // 16-bit ones as 5-5-5.
  if (fileName == nullptr || pixels == nullptr || (bits != 16 && bits != 24 && bits != 32)) return XXX_E_BADROOTKEY;
  return WriteTga(fileName, width, height, bits, pixels, static_cast<std::size_t>(width) * height * (bits / 8));
}

// Joins the tiles into fileName. All stay open at once, because one row of the result takes a row
// from each tile of a tile row; each handle just reads on, header first, then row by row, with no
// seeking.
DWORD W3MergeTgaTiles(const char* prefix, const char* fileName, INT across, INT down) {
  // Two digits number at most 100 tiles; testing each factor first keeps the product from
  // overflowing.
  if (prefix == nullptr || fileName == nullptr || across <= 0 || down <= 0 || across > 100 || down > 100 ||
      across * down > 100) {
    return XXX_E_BADROOTKEY;
  }
  HANDLE out = CreateFileA(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return W3_E_FILEWRITE;
  const int count = across * down;
  std::vector<HANDLE> tiles;
  // Every return from here on goes through this, or handles stay open. A failed close turns
  // success into a write error but leaves an earlier error as it is.
  auto finish = [&](DWORD result) {
    for (HANDLE tile : tiles) CloseHandle(tile);
    const bool closed = CloseHandle(out) != FALSE;
    return result == XXX_OK && !closed ? W3_E_FILEWRITE : result;
  };
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "_%02d.tga", i);
    HANDLE tile = CreateFileA((std::string(prefix) + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (tile == INVALID_HANDLE_VALUE) return finish(XXX_E_OPENFAILED);
    tiles.push_back(tile);
  }
  BYTE first[18];
  for (int i = 0; i < count; ++i) {
    BYTE header[18];
    if (!ReadAll(tiles[static_cast<std::size_t>(i)], header, sizeof(header))) return finish(XXX_E_BADFORMAT);
    // Tiles are what W3SaveSurfaceTga writes: uncompressed true colour with
    // no identification field and no colour map, all of one size, depth and
    // row order; anything else would be copied as pixels it is not.
    if (header[0] != 0 || header[1] != 0 || header[2] != 2) return finish(XXX_E_BADFORMAT);
    if (i == 0) {
      std::memcpy(first, header, sizeof(first));
    } else if (std::memcmp(header + 12, first + 12, 6) != 0) {
      return finish(XXX_E_BADFORMAT);
    }
  }
  const UINT width = first[12] | (first[13] << 8);
  const UINT height = first[14] | (first[15] << 8);
  const UINT bits = first[16];
  // The header has 16 bits for each size: four tiles of 16384 across are 65536, one too many.
  if (width * across > 0xFFFF || height * down > 0xFFFF || (bits != 16 && bits != 24 && bits != 32)) {
    return finish(XXX_E_BADFORMAT);
  }
  BYTE header[18];
  std::memcpy(header, first, sizeof(header));
  const UINT totalWidth = width * static_cast<UINT>(across);
  const UINT totalHeight = height * static_cast<UINT>(down);
  header[12] = static_cast<BYTE>(totalWidth);
  header[13] = static_cast<BYTE>(totalWidth >> 8);
  header[14] = static_cast<BYTE>(totalHeight);
  header[15] = static_cast<BYTE>(totalHeight >> 8);
  if (!WriteAll(out, header, sizeof(header))) return finish(W3_E_FILEWRITE);
  std::vector<BYTE> row(static_cast<std::size_t>(width) * (bits / 8));
  for (int r = 0; r < down; ++r) {
    for (UINT y = 0; y < height; ++y) {
      // The shot takes its tiles from right to left, so each row is put together from the highest
      // number down: with three across, the second tile row reads 5, 4, 3.
      for (int t = r * across + across - 1; t >= r * across; --t) {
        if (!ReadAll(tiles[static_cast<std::size_t>(t)], row.data(), row.size())) return finish(XXX_E_BADFORMAT);
        if (!WriteAll(out, row.data(), row.size())) return finish(W3_E_FILEWRITE);
      }
    }
  }
  return finish(XXX_OK);
}
