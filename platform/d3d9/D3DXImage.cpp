/*
 * Turns picture files, from disk or memory, into Direct3D 9 textures and surfaces, and copies
 * between surfaces with scaling. A picture's header is read and checked against the device before
 * its pixels are decoded. Pixels then either go into a surface byte for byte, when format and size
 * match and no colour key is set, or are unpacked to RGBA, keyed, scaled and packed into the
 * surface's format. Texture loading adds the mip levels, from the file where it has them and
 * otherwise from the level above. Small holder classes release references and locks on each early
 * return.
 */
#include "platform/d3d9/D3DXImage.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/d3d9/D3DXImageFiles.h"
#include "platform/d3d9/D3DXPixels.h"
#include "platform/win32/Win32Files.h"

namespace {

// Image files larger than this are not read.
constexpr std::streamoff kMaxImageFileBytes = 256 * 1024 * 1024;

// Gives value itself when it is a power of two already: 300 becomes 512, 256 stays 256 and 0
// becomes 1. The value may be at most 2^31, the largest power a UINT holds.
UINT NextPowerOfTwo(UINT value) {
  UINT result = 1;
  while (result < value) result <<= 1;
  return result;
}

RECT WholeRect(UINT width, UINT height) {
  return RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
}

// Right and bottom are exclusive, so right may equal width, while an empty rectangle is refused.
// The signed tests come first, which keeps the casts from seeing negative numbers.
bool RectInside(const RECT& rect, UINT width, UINT height) {
  return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
         static_cast<UINT>(rect.right) <= width && static_cast<UINT>(rect.bottom) <= height;
}

// A locked surface, unlocked when it goes.
class CSurfaceLock {
 public:
  // Locks the whole surface. Callers must check Result before they use Rows, because after a
  // failure there are no pixels to point to.
  CSurfaceLock(IDirect3DSurface9* surface, DWORD flags) : m_surface(surface) {
    m_result = surface->GetDesc(&m_desc);
    if (SUCCEEDED(m_result)) m_result = surface->LockRect(&m_locked, nullptr, flags);
    m_isLocked = SUCCEEDED(m_result);
  }
  ~CSurfaceLock() { Unlock(); }
  // A copy would unlock the same surface a second time.
  CSurfaceLock(const CSurfaceLock&) = delete;
  CSurfaceLock& operator=(const CSurfaceLock&) = delete;

  HRESULT Result() const { return m_result; }
  const D3DSURFACE_DESC& Desc() const { return m_desc; }
  // The rows point into the locked memory and are valid only until Unlock.
  SXxxPixelRows Rows() const {
    return SXxxPixelRows{m_desc.Format, m_desc.Width, m_desc.Height, static_cast<UINT>(m_locked.Pitch),
                         static_cast<BYTE*>(m_locked.pBits)};
  }
  // The flag is cleared first, so the destructor does not unlock again even when UnlockRect fails.
  // Callers that wrote pixels call this themselves to get the result, which the destructor drops.
  HRESULT Unlock() {
    if (!m_isLocked) return D3D_OK;
    m_isLocked = false;
    return m_surface->UnlockRect();
  }

 private:
  // Held without a reference of its own: the caller must keep the surface alive longer than the
  // lock.
  IDirect3DSurface9* m_surface;
  D3DSURFACE_DESC m_desc{};
  D3DLOCKED_RECT m_locked{};
  HRESULT m_result = D3D_OK;
  bool m_isLocked = false;
};

// Writes image, scaled to destRect with filter, into the surface.
HRESULT LoadSurfaceFromImage(IDirect3DSurface9* dest, const RECT* destRect, SXxxRgbaImage image, DWORD filter,
                             D3DCOLOR colorKey) {
  D3DSURFACE_DESC desc{};
  HRESULT result = dest->GetDesc(&desc);
  if (FAILED(result)) return result;
  // Pixels of the surface outside this rectangle are not a target of the write; without a
  // rectangle the whole surface is.
  const RECT rect = destRect != nullptr ? *destRect : WholeRect(desc.Width, desc.Height);
  if (!RectInside(rect, desc.Width, desc.Height) || !XxxD3DXKnowsFormat(desc.Format)) return D3DERR_INVALIDCALL;
  // The key has to be applied before scaling, since a filter mixes neighbouring pixels and the
  // blended colours would no longer equal the key.
  XxxD3DXApplyColourKey(&image, colorKey);
  const SXxxRgbaImage scaled = XxxD3DXScale(image, static_cast<UINT>(rect.right - rect.left),
                                            static_cast<UINT>(rect.bottom - rect.top), filter);
  CSurfaceLock lock(dest, 0);
  if (FAILED(lock.Result())) return lock.Result();
  // On failure the lock's destructor unlocks the surface.
  if (!XxxD3DXPack(lock.Rows(), rect, scaled)) return D3DERR_INVALIDCALL;
  return lock.Unlock();
}

// The pixels of srcRect (null: all) of one level of a file.
HRESULT UnpackLevel(const SXxxImageLevel& level, const RECT* srcRect, SXxxRgbaImage* image) {
  const RECT rect = srcRect != nullptr ? *srcRect : WholeRect(level.width, level.height);
  if (!RectInside(rect, level.width, level.height)) return D3DERR_INVALIDCALL;
  // The row description has a writable pointer because packing uses it too. The cast relies on
  // unpacking only reading from it.
  SXxxPixelRows rows{level.format, level.width, level.height, level.pitch,
                     const_cast<BYTE*>(level.bits.data())};
  return XxxD3DXUnpack(rows, rect, image) ? D3D_OK : D3DXERR_INVALIDDATA;
}

// Copies rows into a surface of the same format and size as they are.
HRESULT CopyRowsRaw(IDirect3DSurface9* dest, D3DFORMAT format, UINT width, UINT height, UINT pitch,
                    const BYTE* bits) {
  // Format and size are not compared with the surface here; the callers must have made sure that
  // they match.
  CSurfaceLock lock(dest, 0);
  if (FAILED(lock.Result())) return lock.Result();
  const SXxxPixelRows rows = lock.Rows();
  const UINT rowBytes = XxxD3DPackedRowBytes(format, width);
  const UINT rowCount = XxxD3DRowCount(format, height);
  // Each side steps by its own pitch and only the packed bytes are copied, so row padding may
  // differ. Compressed formats count rows of blocks: 16 pixel rows are 4 rows here.
  for (UINT row = 0; row < rowCount; ++row) {
    std::memcpy(rows.bits + static_cast<size_t>(row) * rows.pitch, bits + static_cast<size_t>(row) * pitch, rowBytes);
  }
  return lock.Unlock();
}

// Copies a file's level into a surface of the same format and size as it is.
HRESULT CopyLevelRaw(IDirect3DSurface9* dest, const SXxxImageLevel& level) {
  return CopyRowsRaw(dest, level.format, level.width, level.height, level.pitch, level.bits.data());
}

// Fills one texture level from a file's level: as it is when format and size
// match and nothing is keyed, else through unpacking and scaling.
HRESULT FillLevel(IDirect3DSurface9* surface, const SXxxImageLevel& level, DWORD filter, D3DCOLOR colorKey) {
  D3DSURFACE_DESC desc{};
  HRESULT result = surface->GetDesc(&desc);
  if (FAILED(result)) return result;
  // A colour key of 0 means no keying. The direct copy also keeps compressed blocks exactly as the
  // file stores them, without decoding and encoding them again.
  if (desc.Format == level.format && desc.Width == level.width && desc.Height == level.height && colorKey == 0) {
    return CopyLevelRaw(surface, level);
  }
  SXxxRgbaImage image;
  result = UnpackLevel(level, nullptr, &image);
  if (FAILED(result)) return result;
  return LoadSurfaceFromImage(surface, nullptr, std::move(image), filter, colorKey);
}

bool ReadWholeFile(LPCSTR name, std::string* bytes) {
  std::string path;
  if (name == nullptr || !XxxResolvePath(name, &path)) return false;
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  // A failed tellg gives -1 and is refused here too. A file of exactly the limit is still read.
  if (size < 0 || size > kMaxImageFileBytes) return false;
  file.seekg(0, std::ios::beg);
  bytes->assign(static_cast<size_t>(size), '\0');
  // A read that comes up short sets the stream's fail state and so returns false. An empty file
  // gives true with no bytes, and rejecting it is left to the image reader.
  return static_cast<bool>(file.read(bytes->data(), size));
}

// Paletted pictures are given the format with alpha as well, whether or not their format counts as
// having alpha.
D3DFORMAT FallbackFormat(D3DFORMAT fileFormat) {
  return XxxD3DXFormatHasAlpha(fileFormat) || fileFormat == D3DFMT_P8 ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

// Owns one reference and releases it when it goes, so a failed load leaves no texture behind. Out
// is for an empty holder, as writing over a held pointer would lose its reference.
class CTextureHolder {
 public:
  ~CTextureHolder() {
    if (m_texture != nullptr) m_texture->Release();
  }
  IDirect3DTexture9** Out() { return &m_texture; }
  IDirect3DTexture9* Get() const { return m_texture; }
  // Passes the reference to the caller and leaves the holder empty, so the destructor does
  // nothing.
  IDirect3DTexture9* Take() {
    IDirect3DTexture9* texture = m_texture;
    m_texture = nullptr;
    return texture;
  }

 private:
  IDirect3DTexture9* m_texture = nullptr;
};

// The same ownership as CTextureHolder for one surface, with Reset added so that a holder can move
// on from level to level.
class CSurfaceHolder {
 public:
  ~CSurfaceHolder() {
    if (m_surface != nullptr) m_surface->Release();
  }
  IDirect3DSurface9** Out() { return &m_surface; }
  IDirect3DSurface9* Get() const { return m_surface; }
  IDirect3DSurface9* Take() {
    IDirect3DSurface9* surface = m_surface;
    m_surface = nullptr;
    return surface;
  }
  // Holds surface (its reference) in place of what it held.
  void Reset(IDirect3DSurface9* surface) {
    if (m_surface != nullptr) m_surface->Release();
    m_surface = surface;
  }

 private:
  IDirect3DSurface9* m_surface = nullptr;
};

// Whether a picture of the description fits the device's largest texture;
// one that does not is refused before anything is decoded.
bool FitsDevice(IDirect3DDevice9* device, const D3DXIMAGE_INFO& info) {
  // When the limits cannot be asked for, the picture is let through, and creating the texture
  // decides.
  D3DCAPS9 caps{};
  if (device == nullptr || FAILED(device->GetDeviceCaps(&caps))) return true;
  return XxxD3DFitsTextureCaps(caps, info.Width, info.Height);
}

}  // namespace

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
  if (device == nullptr || texture == nullptr) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // A side left open becomes 256 pixels, and an open level count becomes 0, which asks
  // CreateTexture for the full mip chain.
  if (width == D3DX_DEFAULT || width == 0) width = 256;
  if (height == D3DX_DEFAULT || height == 0) height = 256;
  if (levels == D3DX_DEFAULT) levels = 0;
  if (format == D3DFMT_UNKNOWN) format = D3DFMT_A8R8G8B8;
  return device->CreateTexture(width, height, levels, usage, format, pool, texture, nullptr);
}

HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID data, UINT size, D3DXIMAGE_INFO* info) {
  if (data == nullptr || info == nullptr) return D3DERR_INVALIDCALL;
  return XxxD3DXReadImageInfo(static_cast<const BYTE*>(data), size, info);
}

HRESULT D3DXGetImageInfoFromFileA(LPCSTR file, D3DXIMAGE_INFO* info) {
  if (file == nullptr || info == nullptr) return D3DERR_INVALIDCALL;
  std::string bytes;
  // A missing file, an unreadable one and one over the size limit all give the same error.
  if (!ReadWholeFile(file, &bytes)) return D3DERR_NOTFOUND;
  return XxxD3DXReadImageInfo(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), info);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, LPCVOID data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture9** texture) {
  // Cleared before anything else, so the caller finds null after each failure.
  if (texture != nullptr) *texture = nullptr;
  // Palettes are not filled in, so a call that asks for one is refused rather than left with unset
  // entries.
  if (device == nullptr || data == nullptr || texture == nullptr || palette != nullptr) return D3DERR_INVALIDCALL;
  const BYTE* bytes = static_cast<const BYTE*>(data);

  // The header decides the texture before any pixel is decoded.
  D3DXIMAGE_INFO info{};
  HRESULT result = XxxD3DXReadImageInfo(bytes, size, &info);
  if (FAILED(result)) return result;
  if (!FitsDevice(device, info)) return D3DXERR_INVALIDDATA;
  // An open side is rounded up to a power of two, so a 300 x 200 picture gets a 512 x 256 texture
  // and is scaled to it. D3DX_DEFAULT_NONPOW2 keeps the picture's own size.
  if (width == D3DX_DEFAULT || width == 0) width = NextPowerOfTwo(info.Width);
  if (width == D3DX_DEFAULT_NONPOW2) width = info.Width;
  if (height == D3DX_DEFAULT || height == 0) height = NextPowerOfTwo(info.Height);
  if (height == D3DX_DEFAULT_NONPOW2) height = info.Height;
  if (mipLevels == D3DX_DEFAULT) mipLevels = 0;
  if (mipLevels == D3DX_FROM_FILE) mipLevels = info.MipLevels;
  // More levels than the texture's sides allow are the full chain, as the
  // texture requirements are corrected before the texture is made (the
  // device itself refuses such a count).
  UINT chain = 1;
  // Counts the halvings of the longer side down to 1: for 256 x 64 that is 8, which makes 9
  // levels. A mipLevels of 0 passes the limit unchanged and means the full chain.
  for (UINT side = std::max(width, height); side > 1; side /= 2) ++chain;
  if (mipLevels > chain) mipLevels = chain;
  if (filter == D3DX_DEFAULT) filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
  if (mipFilter == D3DX_DEFAULT) mipFilter = D3DX_FILTER_BOX;

  CTextureHolder created;
  if (format == D3DFMT_UNKNOWN || format == static_cast<D3DFORMAT>(D3DX_DEFAULT)) {
    // Without a format from the caller the file's own is tried first, then a plain 32-bit one if
    // the device refuses it. A format the caller named is not replaced.
    result = device->CreateTexture(width, height, mipLevels, usage, info.Format, pool, created.Out(), nullptr);
    if (FAILED(result)) {
      result = device->CreateTexture(width, height, mipLevels, usage, FallbackFormat(info.Format), pool,
                                     created.Out(), nullptr);
    }
  } else {
    result = device->CreateTexture(width, height, mipLevels, usage, format, pool, created.Out(), nullptr);
  }
  if (FAILED(result)) return result;
  IDirect3DTexture9* target = created.Get();
  // Asked of the texture, because mipLevels may be 0 here and only the device knows how many
  // levels it made.
  const UINT levelCount = target->GetLevelCount();

  SXxxImageFile image;
  result = XxxD3DXReadImageFile(bytes, size, levelCount, true, &image);
  if (FAILED(result)) return result;

  // Box mips of a picture in A8R8G8B8 are made from the level above as it
  // is in memory rather than read back from the texture, one level at a
  // time. The box filter treats the four channels alike, so the level's
  // bytes are scaled in their A8R8G8B8 order. A level's block goes to its
  // surface once the next level is made from it: handed over where the
  // surface takes it, else copied; so a large picture's pixels are not
  // copied nor held twice.
  const bool boxInMemory = (mipFilter & 0xFF) == D3DX_FILTER_BOX && colorKey == 0;
  // Holds the pixels of the latest level as long as aboveInMemory is set. They must reach
  // aboveSurface before they are replaced, or that level would stay without its picture.
  SXxxRgbaImage above;
  bool aboveInMemory = false;
  CSurfaceHolder aboveSurface;  // the level whose pixels above holds, not yet given them
  const auto deliverAbove = [&]() -> HRESULT {
    if (!aboveInMemory) return D3D_OK;
    // Cleared before the hand-over, so that a level is delivered once only. After a successful
    // take the vector no longer holds the level's pixels and must not be scaled from.
    aboveInMemory = false;
    IDirect3DSurface9* surface = aboveSurface.Get();
    if (XxxD3DSurfaceTakeImage(surface, &above.pixels)) return D3D_OK;
    return CopyRowsRaw(surface, D3DFMT_A8R8G8B8, above.width, above.height, above.width * 4, above.pixels.data());
  };
  for (UINT level = 0; level < levelCount; ++level) {
    CSurfaceHolder surface;
    result = target->GetSurfaceLevel(level, surface.Out());
    if (FAILED(result)) return result;
    D3DSURFACE_DESC desc{};
    result = surface.Get()->GetDesc(&desc);
    if (FAILED(result)) return result;
    // A level the file holds at this level's size comes from the file; the
    // others are made from the level above.
    const bool fromFile =
        level < image.levels.size() && (level == 0 || (image.levels[level].width == desc.Width &&
                                                       image.levels[level].height == desc.Height));
    if (fromFile) {
      // A level still waiting is delivered first, since the next lines may put this level's pixels
      // in its place.
      result = deliverAbove();
      if (FAILED(result)) return result;
      SXxxImageLevel& file = image.levels[level];
      // The block can stand for the level as it is only with the same format and size and with
      // rows packed without gaps, as scaling and hand-over assume width x 4 bytes a row.
      const bool keep = boxInMemory && desc.Format == D3DFMT_A8R8G8B8 && file.width == desc.Width &&
                        file.height == desc.Height && file.format == desc.Format && file.pitch == file.width * 4;
      if (keep) {
        above = SXxxRgbaImage{file.width, file.height, std::move(file.bits)};
        aboveInMemory = true;
        // The surface's reference moves from the loop's holder to aboveSurface, so it outlives
        // this pass of the loop.
        aboveSurface.Reset(surface.Take());
      } else {
        result = FillLevel(surface.Get(), file, filter, colorKey);
      }
    } else if (aboveInMemory) {
      // The smaller level is made before the larger one is delivered, because delivery may swap
      // the pixels away. After a 256 x 256 level, the 128 x 128 one is scaled first, then the
      // large block goes out and the small one waits in its place.
      SXxxRgbaImage next = XxxD3DXScale(above, desc.Width, desc.Height, D3DX_FILTER_BOX);
      result = deliverAbove();
      if (FAILED(result)) return result;
      above = std::move(next);
      aboveInMemory = true;
      // From here on this level is the one waiting, and the next pass or the call after the loop
      // delivers it.
      aboveSurface.Reset(surface.Take());
    } else if ((mipFilter & 0xFF) != D3DX_FILTER_NONE) {
      // The other cases read the level above back from the texture, so it must be finished by now.
      // With D3DX_FILTER_NONE the level is not written at all.
      CSurfaceHolder source;
      result = target->GetSurfaceLevel(level - 1, source.Out());
      if (SUCCEEDED(result)) {
        // The colour key is 0 because the level above was keyed when it was filled.
        result = D3DXLoadSurfaceFromSurface(surface.Get(), nullptr, nullptr, source.Get(), nullptr, nullptr,
                                            mipFilter, 0);
      }
    }
    if (FAILED(result)) return result;
  }
  // The last level made in memory has no successor to trigger its delivery, so it is delivered
  // here.
  result = deliverAbove();
  if (FAILED(result)) return result;
  // The caller's outputs are set only after the last step that can fail.
  if (srcInfo != nullptr) *srcInfo = image.info;
  *texture = created.Take();
  return D3D_OK;
}

HRESULT D3DXLoadSurfaceFromFileInMemory(IDirect3DSurface9* destSurface, const PALETTEENTRY* destPalette,
                                        const RECT* destRect, LPCVOID srcData, UINT srcDataSize,
                                        const RECT* srcRect, DWORD filter, D3DCOLOR colorKey,
                                        D3DXIMAGE_INFO* srcInfo) {
  // A target palette is not supported and is refused.
  if (destSurface == nullptr || srcData == nullptr || destPalette != nullptr) return D3DERR_INVALIDCALL;
  // The header first: a picture larger than the surface's device takes is
  // refused before it is decoded.
  D3DXIMAGE_INFO info{};
  HRESULT result = XxxD3DXReadImageInfo(static_cast<const BYTE*>(srcData), srcDataSize, &info);
  if (FAILED(result)) return result;
  // GetDevice adds a reference, which is released as soon as the limits are checked. A surface
  // that names no device skips the check.
  IDirect3DDevice9* device = nullptr;
  if (SUCCEEDED(destSurface->GetDevice(&device)) && device != nullptr) {
    const bool fits = FitsDevice(device, info);
    device->Release();
    if (!fits) return D3DXERR_INVALIDDATA;
  }
  SXxxImageFile image;
  // Only the top level is asked for, as one surface takes one picture.
  result = XxxD3DXReadImageFile(static_cast<const BYTE*>(srcData), srcDataSize, 1, true, &image);
  if (FAILED(result)) return result;
  SXxxRgbaImage pixels;
  // The source rectangle is in the picture's own pixels; what it cuts out is then scaled to the
  // target rectangle.
  result = UnpackLevel(image.levels[0], srcRect, &pixels);
  if (FAILED(result)) return result;
  if (filter == D3DX_DEFAULT) filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
  result = LoadSurfaceFromImage(destSurface, destRect, std::move(pixels), filter, colorKey);
  if (SUCCEEDED(result) && srcInfo != nullptr) *srcInfo = image.info;
  return result;
}

HRESULT D3DXLoadSurfaceFromFileA(IDirect3DSurface9* destSurface, const PALETTEENTRY* destPalette,
                                 const RECT* destRect, LPCSTR srcFile, const RECT* srcRect, DWORD filter,
                                 D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo) {
  if (destSurface == nullptr || srcFile == nullptr) return D3DERR_INVALIDCALL;
  std::string bytes;
  if (!ReadWholeFile(srcFile, &bytes)) return D3DERR_NOTFOUND;
  // The cast cannot cut the size, since ReadWholeFile refuses files above 256 MB. Target palettes
  // are refused in the function called here.
  return D3DXLoadSurfaceFromFileInMemory(destSurface, destPalette, destRect, bytes.data(),
                                         static_cast<UINT>(bytes.size()), srcRect, filter, colorKey, srcInfo);
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* destSurface, const PALETTEENTRY* destPalette,
                                   const RECT* destRect, IDirect3DSurface9* srcSurface,
                                   const PALETTEENTRY* srcPalette, const RECT* srcRect, DWORD filter,
                                   D3DCOLOR colorKey) {
  if (destSurface == nullptr || srcSurface == nullptr || destPalette != nullptr || srcPalette != nullptr) {
    return D3DERR_INVALIDCALL;
  }
  // An open filter becomes triangle with dithering, as in the loaders above.
  if (filter == D3DX_DEFAULT) filter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_DITHER;
  SXxxRgbaImage pixels;
  {
    // The inner block ends the source's lock before the target is locked. Source and target may
    // therefore be the same surface, which would refuse a second lock, and overlapping rectangles
    // do no harm because the pixels are a copy by then.
    CSurfaceLock lock(srcSurface, D3DLOCK_READONLY);
    if (FAILED(lock.Result())) return lock.Result();
    const RECT rect = srcRect != nullptr ? *srcRect : WholeRect(lock.Desc().Width, lock.Desc().Height);
    if (!RectInside(rect, lock.Desc().Width, lock.Desc().Height) || !XxxD3DXUnpack(lock.Rows(), rect, &pixels)) {
      return D3DERR_INVALIDCALL;
    }
    // Unlocked by hand so that a failure stops the copy before the target is touched.
    const HRESULT unlocked = lock.Unlock();
    if (FAILED(unlocked)) return unlocked;
  }
  return LoadSurfaceFromImage(destSurface, destRect, std::move(pixels), filter, colorKey);
}
