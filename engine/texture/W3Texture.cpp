/*
 * Manages a texture that is created in memory, read from a provider's file, or a rectangle of
 * another texture. Load notes the source and reads it at once or leaves that to EnsureLoaded,
 * which queries, locks and conversions call first. LoadNow opens the entry, LoadFromMemory picks
 * the GTEX or the D3DX reader, and Finish adjusts the format and registers the texture with the
 * device. Unload gives the Direct3D texture back and undoes the links. A reload takes the same
 * path with m_bReloading set, which keeps the name and the numbered frames.
 */
#include "engine/texture/W3Texture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/errors/XxxLog.h"
#include "core/memory/MemoryControl.h"
#include "engine/device/W3Device.h"
#include "engine/texture/W3TextureTable.h"
#include "gamedata/resources/ResourceSource.h"
#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3DXMath.h"

bool W3IsDxtFormat(D3DFORMAT format) {
  return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
         format == D3DFMT_DXT5;
}

// Sub-textures pass false for linkResource, as they own no Direct3D resource; m_bLinked remembers
// this for the destructor.
CW3Texture::CW3Texture(CW3Device* device, bool linkResource) : m_pDevice(device) {
  if (linkResource && device != nullptr) {
    device->AddResource(this);
    m_bLinked = 1;
  }
  m_SourceLink.SetOwner(this, SourceChanged);
}

CW3Texture::~CW3Texture() {
  if (m_bLinked != 0) m_pDevice->RemoveResource(this);
  m_bLinked = 0;
  Unload(true);
  m_SourceLink.Detach();
}

void CW3Texture::SourceChanged(void* owner, CW3FileEntry*, CResourceSource* provider) {
  static_cast<CW3Texture*>(owner)->OnSourceChanged(provider);
}

// Has to run after each change of m_pD3DTexture. Without a texture the description is all zero, so
// no size of an earlier one is left behind.
void CW3Texture::ReadLevelDesc() {
  m_LevelDesc = D3DSURFACE_DESC{};
  if (m_pD3DTexture != nullptr) m_pD3DTexture->GetLevelDesc(0, &m_LevelDesc);
}

// ---------------------------------------------------------------------------
// Creation and loading

DWORD CW3Texture::Create(UINT width, UINT height, D3DFORMAT format, UINT levels) {
  // A texture takes one source: a second Create or Load on the same object is refused, except for
  // a Load made by a reload.
  if (m_nSourceKind != W3_TEXTURE_NONE) return W3_E_TEXTUREHASSOURCE;
  IDirect3DDevice9* d3d = m_pDevice != nullptr ? m_pDevice->GetD3DDevice() : nullptr;
  if (d3d == nullptr) return W3_E_TEXTURESOURCE;
  const HRESULT hr = D3DXCreateTexture(d3d, width, height, levels, 0, format, D3DPOOL_MANAGED, &m_pD3DTexture);
  if (FAILED(hr)) {
    m_pD3DTexture = nullptr;
    return W3MapD3DError(hr);
  }
  m_nSourceKind = W3_TEXTURE_CREATED;
  // Keeps the number asked for, where 0 means a full chain; the number really made goes into
  // m_ImageInfo below.
  m_nLevels = static_cast<INT>(levels);
  ReadLevelDesc();
  // A texture made in memory describes itself.
  m_ImageInfo = D3DXIMAGE_INFO{};
  m_ImageInfo.Width = m_LevelDesc.Width;
  m_ImageInfo.Height = m_LevelDesc.Height;
  m_ImageInfo.Depth = 1;
  m_ImageInfo.MipLevels = m_pD3DTexture->GetLevelCount();
  m_ImageInfo.Format = m_LevelDesc.Format;
  m_ImageInfo.ResourceType = D3DRTYPE_TEXTURE;
  return Finish();
}

DWORD CW3Texture::Load(const char* name, CResourceSource* provider, INT group, INT levels, bool deferred) {
  if (m_nSourceKind != W3_TEXTURE_NONE && m_bReloading == 0) return W3_E_TEXTUREHASSOURCE;
  if (provider == nullptr || name == nullptr || !provider->Exists(name)) return W3_E_TEXTUREFILE;
  m_bDeferred = deferred ? 1 : 0;
  m_pProvider = provider;
  m_nGroup = group;
  m_bLoaded = 0;
  m_bLoadFailed = 0;
  m_nSourceKind = W3_TEXTURE_FILE;
  m_nLevels = levels;
  // A reload passes the text of m_Name itself as name, so assigning it would copy a string from
  // its own buffer.
  if (m_bReloading == 0) m_Name = name;
  // A deferred load has only checked that the name exists. Errors in the file come out at the
  // first use, through EnsureLoaded.
  return deferred ? XXX_OK : LoadNow();
}

DWORD CW3Texture::LoadFromRecord(const BYTE* record) {
  if (record == nullptr) return W3_E_TEXTURESOURCE;
  DWORD total = 0;
  std::memcpy(&total, record, 4);
  // The first four bytes hold the size of the whole record and byte 20 the length of its header,
  // which must be at least 21 to contain that byte. With a total of 121 and a header of 21, the
  // picture is the 100 bytes from offset 21. No buffer size is passed in, so the caller must hold
  // as many bytes as the record claims.
  const DWORD header = record[20];
  if (header < 21 || total <= header) return W3_E_TEXTURESOURCE;
  return LoadFromData(record + header, total - header);
}

DWORD CW3Texture::LoadFromData(const void* data, UINT size) {
  if (data == nullptr || size == 0) return W3_E_TEXTURESOURCE;
  if (m_nSourceKind != W3_TEXTURE_NONE) return W3_E_TEXTUREHASSOURCE;
  const DWORD result = LoadFromMemory(data, size, static_cast<UINT>(m_nLevels));
  if (result != XXX_OK) return result;
  // Set only after success, so an object whose data was refused can still take another source.
  m_nSourceKind = W3_TEXTURE_FILE;
  // Nothing to read again later: the texture counts as loaded.
  m_bLoaded = 1;
  m_bLoadFailed = 0;
  return Finish();
}

DWORD CW3Texture::LoadFromMemory(const void* data, UINT size, UINT levels) {
  // The old texture goes first, because ReadGtex refuses to run while one is held.
  if (m_pD3DTexture != nullptr) {
    m_pD3DTexture->Release();
    m_pD3DTexture = nullptr;
  }
  if (data != nullptr && size >= 6 && std::memcmp(data, "GTEX00", 6) == 0) return ReadGtex(data, size, levels);
  IDirect3DDevice9* d3d = m_pDevice != nullptr ? m_pDevice->GetD3DDevice() : nullptr;
  if (d3d == nullptr) return W3_E_TEXTURESOURCE;
  // Nothing is stretched: D3DX_DEFAULT rounds the sides up to powers of two and the filter leaves
  // the pixels alone. A 100 x 60 picture lies in the corner of a 128 x 64 texture, while
  // m_ImageInfo keeps 100 x 60, the size that GetWidth and GetHeight report.
  const HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(
      d3d, data, size, D3DX_DEFAULT, D3DX_DEFAULT, levels, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
      levels == 1 ? D3DX_FILTER_NONE : D3DX_FILTER_BOX, 0, &m_ImageInfo, nullptr, &m_pD3DTexture);
  if (FAILED(hr)) {
    m_pD3DTexture = nullptr;
    return W3MapD3DError(hr);
  }
  return XXX_OK;
}

namespace {

// Copied rather than read through a pointer, since words in the file start at offsets such as 6
// that are not aligned.
DWORD ReadWord(const BYTE* p) {
  DWORD v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

// 6 bytes of magic, 4 of format, 4 of level count and 28 of image description.
constexpr UINT kGtexHeaderBytes = 42;
constexpr UINT kGtexLevelHeaderBytes = 12;
// A side of 16384 halves down to 1 in 15 levels, so 16 does not cut a chain short. It is also the
// size of the array in ReadGtex, which the level count must not exceed.
constexpr DWORD kGtexMaxLevels = 16;
constexpr DWORD kGtexMaxSide = 16384;

}  // namespace

namespace {

// One level of a GTEX image as the file describes it, checked.
struct SGtexLevelSpan {
  DWORD width, height;
  std::size_t storedPitch;  // bytes from one stored row (of pixels or blocks) to the next
  UINT rows;                // stored rows of pixels or blocks
  const BYTE* data;
};

}  // namespace

DWORD CW3Texture::ReadGtex(const void* data, UINT size, UINT maxLevels) {
  const BYTE* bytes = static_cast<const BYTE*>(data);
  if (bytes == nullptr || size < 6 || std::memcmp(bytes, "GTEX00", 6) != 0) return XXX_E_BADFORMAT;
  if (size < kGtexHeaderBytes || m_pD3DTexture != nullptr) return XXX_E_BADFORMAT;
  IDirect3DDevice9* d3d = m_pDevice != nullptr ? m_pDevice->GetD3DDevice() : nullptr;
  if (d3d == nullptr) return W3_E_TEXTURESOURCE;
  const D3DFORMAT format = static_cast<D3DFORMAT>(ReadWord(bytes + 6));
  DWORD count = ReadWord(bytes + 10);
  if (count == 0 || count > kGtexMaxLevels) return XXX_E_BADFORMAT;
  // Limits how many levels are read, with 0 for no limit. Levels after the limit are neither
  // checked nor used.
  if (maxLevels != 0 && maxLevels < count) count = maxLevels;
  D3DXIMAGE_INFO info{};
  // The description is copied straight from the file, so the structure must be exactly its seven
  // words.
  static_assert(sizeof(info) == 28);
  std::memcpy(&info, bytes + 14, sizeof(info));
  const bool dxt = W3IsDxtFormat(format);

  // Every level that is read is checked against the bytes present and the
  // sizes the texture's own chain gives before anything is allocated: a
  // pitch below the packed row, a level that is not half the one above (or
  // 1), a chain longer than level 0 allows, or data beyond the end refuse
  // the file.
  SGtexLevelSpan levels[kGtexMaxLevels];
  std::size_t at = kGtexHeaderBytes;
  for (DWORD i = 0; i < count; ++i) {
    // The subtraction cannot wrap: at starts at the header size, already checked against size, and
    // grows only by amounts found to fit in what is left.
    if (size - at < kGtexLevelHeaderBytes) return XXX_E_BADFORMAT;
    SGtexLevelSpan& level = levels[i];
    level.width = ReadWord(bytes + at);
    level.height = ReadWord(bytes + at + 4);
    const DWORD sizeWord = ReadWord(bytes + at + 8);
    at += kGtexLevelHeaderBytes;
    if (level.width == 0 || level.height == 0 || level.width > kGtexMaxSide || level.height > kGtexMaxSide) {
      return XXX_E_BADFORMAT;
    }
    if (i > 0 && (level.width != std::max<DWORD>(levels[i - 1].width >> 1, 1) ||
                  level.height != std::max<DWORD>(levels[i - 1].height >> 1, 1))) {
      return XXX_E_BADFORMAT;
    }
    // Halving stops at 1, so without this line a 1 x 1 level could be followed by more of the same
    // size and still pass the check above.
    if (i > 0 && levels[i - 1].width == 1 && levels[i - 1].height == 1) return XXX_E_BADFORMAT;
    const std::size_t rowBytes = XxxD3DPackedRowBytes(format, level.width);
    if (rowBytes == 0) return XXX_E_BADFORMAT;
    level.rows = XxxD3DRowCount(format, level.height);
    if (dxt) {
      // The size word of a block level is its data: whole rows of blocks.
      if (sizeWord != rowBytes * level.rows) return XXX_E_BADFORMAT;
      level.storedPitch = rowBytes;
    } else {
      if (sizeWord < rowBytes) return XXX_E_BADFORMAT;
      // Outside the block formats the size word is the distance between rows, which may be larger
      // than the packed row.
      level.storedPitch = sizeWord;
    }
    // Taken in 64 bits, since a large pitch from the file times the rows could wrap in 32 and slip
    // past the comparison with the bytes left.
    const unsigned long long n = static_cast<unsigned long long>(level.storedPitch) * level.rows;
    if (n > size - at) return XXX_E_BADFORMAT;
    level.data = bytes + at;
    at += static_cast<std::size_t>(n);
  }

  // Levels larger than the engine's or the device's maximum are left out
  // while a smaller one follows; the one that starts the texture must fit
  // the device.
  const D3DCAPS9& caps = m_pDevice->GetCaps();
  const DWORD maxSide = m_pDevice->m_dwMaxTextureSize;
  DWORD first = 0;
  // For a chain of 4096, 2048 and 1024 with a maximum of 2048, first becomes 1 and a texture of
  // two levels is made. The loop stops at the last level even if that is too large, so the
  // device's limits are checked once more below.
  while (first + 1 < count &&
         (levels[first].width > maxSide || levels[first].height > maxSide ||
          !XxxD3DFitsTextureCaps(caps, levels[first].width, levels[first].height))) {
    ++first;
  }
  if (!XxxD3DFitsTextureCaps(caps, levels[first].width, levels[first].height)) return XXX_E_BADFORMAT;

  IDirect3DTexture9* texture = nullptr;
  HRESULT hr = d3d->CreateTexture(levels[first].width, levels[first].height, count - first, 0, format,
                                  D3DPOOL_MANAGED, &texture, nullptr);
  if (FAILED(hr)) return W3MapD3DError(hr);
  // From here until the members are set, the new texture belongs to this function alone, and each
  // failure has to give it back.
  auto fail = [&](DWORD result) {
    texture->Release();
    return result;
  };
  if (texture->GetLevelCount() != count - first) return fail(XXX_E_BADFORMAT);
  for (DWORD i = first; i < count; ++i) {
    const SGtexLevelSpan& level = levels[i];
    // Level numbers of the file move down by the ones left out: with first = 1, the file's level 1
    // fills level 0.
    const UINT j = i - first;
    D3DSURFACE_DESC desc{};
    hr = texture->GetLevelDesc(j, &desc);
    if (FAILED(hr)) return fail(W3MapD3DError(hr));
    D3DLOCKED_RECT locked{};
    hr = texture->LockRect(j, &locked, nullptr, 0);
    if (FAILED(hr)) return fail(W3MapD3DError(hr));
    // Row by row, with the smaller of the stored and the locked pitch: the
    // file's layout need not match the device's.
    const UINT rows = std::min(level.rows, XxxD3DRowCount(format, desc.Height));
    const std::size_t rowBytes = std::min<std::size_t>(
        std::min<std::size_t>(level.storedPitch, static_cast<std::size_t>(locked.Pitch)),
        XxxD3DPackedRowBytes(format, desc.Width));
    BYTE* target = static_cast<BYTE*>(locked.pBits);
    // Each row is limited by the stored pitch, the locked pitch and the packed row, so the copy
    // neither reads into the next stored row nor writes past the locked one.
    for (UINT row = 0; row < rows && rowBytes != 0; ++row) {
      std::memcpy(target + static_cast<std::size_t>(row) * locked.Pitch, level.data + row * level.storedPitch,
                  rowBytes);
    }
    hr = texture->UnlockRect(j);
    if (FAILED(hr)) return fail(W3MapD3DError(hr));
  }
  // The members change only once all levels are filled. m_ImageInfo is the description from the
  // file, so its size can be larger than level 0 when large levels were left out.
  m_pD3DTexture = texture;
  m_ImageInfo = info;
  return XXX_OK;
}

void CW3Texture::ComputeNameFlags() {
  const char* name = m_Name.GetText();
  const int length = m_Name.GetLength();
  const char* dot = std::strrchr(name, '.');
  const int dotAt = dot != nullptr ? static_cast<int>(dot - name) : -1;
  // "walk000.tga" has its dot at 7 and "000" at 4 to 6, so it starts a numbered series. A dot
  // nearer the front than position 3 has no room for the digits.
  m_bNumbered = dotAt >= 3 && std::memcmp(name + dotAt - 3, "000", 3) == 0 ? 1 : 0;
  int start = 0;
  for (int i = 0; i < length; ++i) {
    if (name[i] == '\\' || name[i] == '/') start = i + 1;
  }
  // A dot in a folder's name does not end the file name: for "a.b/tex_1bit" the dot is at 1 and
  // the file starts at 4, so the whole rest is searched for the mark.
  const int end = dotAt >= start ? dotAt : length;
  const std::string file(name + start, static_cast<std::size_t>(end - start));
  m_bOneBitAlpha = file.find("_1bit") != std::string::npos ? 1 : 0;
}

DWORD CW3Texture::LoadNow() {
  // Assumes failure until the end, so that each early return leaves the flag set. EnsureLoaded
  // then answers W3_E_TEXTUREUNUSABLE instead of opening the file again at each use.
  m_bLoadFailed = 1;
  CW3FileEntry* entry = m_pProvider != nullptr ? m_pProvider->Open(m_Name.GetText()) : nullptr;
  if (entry == nullptr) return W3_E_TEXTUREFILE;
  // Attached before the data is decoded, so the link is in place even if decoding fails.
  m_SourceLink.Attach(entry);
  DWORD result = LoadFromMemory(entry->data, entry->size > 0 ? static_cast<UINT>(entry->size) : 0,
                                static_cast<UINT>(m_nLevels));
  // The bytes stay with the provider's cache, which frees them.
  entry->Release();
  if (result != XXX_OK) {
    XxxLog("Texture \"%s\" not loaded [%#010x]", m_Name.GetText(), static_cast<unsigned>(result));
    return result;
  }

  ComputeNameFlags();
  if (m_bNumbered != 0) {
    if (m_bReloading != 0) {
      // Unload leaves the frames in place during a reload, so they are read again here instead of
      // being looked up and referenced a second time.
      for (CW3Texture* frame : m_Frames) frame->OnSourceChanged(m_pProvider);
    } else {
      const char* name = m_Name.GetText();
      const char* dot = std::strrchr(name, '.');
      const std::string prefix(name, static_cast<std::size_t>(dot - name) - 3);
      // For "walk000.tga" this asks for walk001.tga, walk002.tga and so on. The first missing or
      // failing number ends the series, so frames after a gap are not found. The first picture
      // itself is not counted in m_nFrameCount.
      for (int n = 1;; ++n) {
        char number[16];
        std::snprintf(number, sizeof(number), "%03d", n);
        const std::string frameName = prefix + number + dot;
        if (!m_pProvider->Exists(frameName.c_str())) break;
        CW3Texture* frame = nullptr;
        if (m_pDevice->LoadTexture(&frame, m_pProvider, frameName.c_str(), m_nGroup, m_nLevels, false) != XXX_OK) {
          break;
        }
        // The reference LoadTexture hands out is the one this texture holds.
        m_Frames.push_back(frame);
        m_nFrameCount = static_cast<INT>(m_Frames.size());
      }
    }
  }
  result = Finish();
  if (result != XXX_OK) return result;
  m_bLoaded = 1;
  m_bLoadFailed = 0;
  return XXX_OK;
}

namespace {

DWORD ConvertTexture(CW3Device* device, IDirect3DTexture9** texture, D3DFORMAT format) {
  IDirect3DTexture9* old = *texture;
  D3DSURFACE_DESC desc{};
  HRESULT hr = old->GetLevelDesc(0, &desc);
  if (FAILED(hr)) return W3MapD3DError(hr);
  // Returns with success and the same texture, so a conversion to the present format costs
  // nothing.
  if (desc.Format == format) return XXX_OK;
  UINT width = desc.Width;
  UINT height = desc.Height;
  // Block formats need sides that are multiples of four: a 6 x 5 texture becomes 8 x 8. The or of
  // both sides has one of its low two bits set as soon as either side is not a multiple.
  const bool roundUp = W3IsDxtFormat(format) && !W3IsDxtFormat(desc.Format) && ((width | height) & 3) != 0;
  if (roundUp) {
    width = (width + 3) & ~3u;
    height = (height + 3) & ~3u;
  }
  const DWORD levels = old->GetLevelCount();
  IDirect3DTexture9* created = nullptr;
  hr = D3DXCreateTexture(device->GetD3DDevice(), width, height, levels, 0, format, D3DPOOL_MANAGED, &created);
  if (FAILED(hr)) return W3MapD3DError(hr);
  for (DWORD level = 0; level < levels && SUCCEEDED(hr); ++level) {
    IDirect3DSurface9* from = nullptr;
    IDirect3DSurface9* to = nullptr;
    hr = old->GetSurfaceLevel(level, &from);
    if (SUCCEEDED(hr)) hr = created->GetSurfaceLevel(level, &to);
    if (SUCCEEDED(hr)) {
      // Rounded up: the old level keeps its own size in the top-left corner.
      D3DSURFACE_DESC oldLevel{};
      old->GetLevelDesc(level, &oldLevel);
      const RECT rect{0, 0, static_cast<LONG>(oldLevel.Width), static_cast<LONG>(oldLevel.Height)};
      // Given a target rectangle of the old level's size, the copy keeps its scale; without it the
      // source would have to fill the enlarged level.
      hr = D3DXLoadSurfaceFromSurface(to, nullptr, roundUp ? &rect : nullptr, from, nullptr, nullptr,
                                      D3DX_FILTER_NONE, 0);
    }
    if (to != nullptr) to->Release();
    if (from != nullptr) from->Release();
  }
  if (FAILED(hr)) {
    created->Release();
    return W3MapD3DError(hr);
  }
  // The old texture is given up only when every level has been copied, so a failure leaves the
  // caller's texture as it was. After success, pointers taken earlier from GetD3DTexture no longer
  // name the texture in use.
  old->Release();
  *texture = created;
  return XXX_OK;
}

}  // namespace

DWORD CW3Texture::ConvertFormat(D3DFORMAT format) {
  const DWORD result = EnsureLoaded();
  if (result != XXX_OK) return result;
  if (m_pD3DTexture == nullptr) return W3_E_TEXTURESOURCE;
  const DWORD converted = ConvertTexture(m_pDevice, &m_pD3DTexture, format);
  // m_LevelDesc follows the new format and a rounded size, while m_ImageInfo still describes the
  // source picture.
  ReadLevelDesc();
  return converted;
}

DWORD CW3Texture::Finish() {
  ReadLevelDesc();
  // A texture made by Create keeps the format that was asked for; only those read from data are
  // converted.
  if (m_nSourceKind != W3_TEXTURE_CREATED && m_pD3DTexture != nullptr) {
    DWORD result = XXX_OK;
    // Done before the compression is chosen, so such a picture counts as one without alpha and
    // ends as DXT1 when compression is on.
    if (m_LevelDesc.Format == D3DFMT_A1R5G5B5) result = ConvertTexture(m_pDevice, &m_pD3DTexture, D3DFMT_X1R5G5B5);
    ReadLevelDesc();
    if (result == XXX_OK && m_pDevice->m_bCompressTextures != 0) {
      switch (m_LevelDesc.Format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
          // DXT3 stores an alpha value for each pixel, at twice the size of DXT1, which serves the
          // formats without alpha below.
          result = ConvertTexture(m_pDevice, &m_pD3DTexture, D3DFMT_DXT3);
          break;
        case D3DFMT_R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
          result = ConvertTexture(m_pDevice, &m_pD3DTexture, D3DFMT_DXT1);
          break;
        default:
          break;
      }
      ReadLevelDesc();
    }
    if (result != XXX_OK) return result;
  }
  // The flag keeps a texture from being linked twice, which would tie the unnamed list into a
  // loop. Textures from Create go to the head of that list; those from files go into the table by
  // group and name.
  if (m_bRegistered == 0) {
    if (m_nSourceKind == W3_TEXTURE_CREATED) {
      m_pNextUnnamed = m_pDevice->m_pUnnamedTextures;
      m_pPrevUnnamed = nullptr;
      if (m_pNextUnnamed != nullptr) m_pNextUnnamed->m_pPrevUnnamed = this;
      m_pDevice->m_pUnnamedTextures = this;
    } else if (m_nSourceKind == W3_TEXTURE_FILE && m_bReloading == 0) {
      m_pDevice->TextureTable().Insert(m_nGroup, m_Name, this);
    }
    m_bRegistered = 1;
  }
  return XXX_OK;
}

DWORD CW3Texture::EnsureLoaded() {
  // Created textures and sub-textures have nothing to read and pass as loaded. Success therefore
  // does not promise a Direct3D texture, and callers that need one test m_pD3DTexture themselves.
  if (m_nSourceKind != W3_TEXTURE_FILE || m_bLoaded != 0) return XXX_OK;
  if (m_bLoadFailed != 0) return W3_E_TEXTUREUNUSABLE;
  return LoadNow();
}

DWORD CW3Texture::Reload() {
  if (m_nSourceKind != W3_TEXTURE_FILE) return W3_E_TEXTURESOURCE;
  m_bReloading = 1;
  Unload(true);
  // Unusable until the load below says otherwise (the file may be gone).
  m_bLoaded = 0;
  m_bLoadFailed = 1;
  // Always deferred, so the result tells only whether the provider still has the name. When it has
  // not, Load returns before it clears m_bLoadFailed, and the texture stays unusable.
  const DWORD result = Load(m_Name.GetText(), m_pProvider, m_nGroup, m_nLevels, true);
  m_bReloading = 0;
  return result;
}

void CW3Texture::OnSourceChanged(CResourceSource* provider) {
  if (m_nSourceKind != W3_TEXTURE_FILE) return;
  // Has to stay set over both Unload and Load: it lets Load accept an object that already has a
  // source, and keeps the frames and the table entry during Unload.
  m_bReloading = 1;
  Unload(true);
  m_bLoaded = 0;
  m_bLoadFailed = 1;
  // Reads from the provider that reported the change, at once or at the next use as the texture
  // was loaded before. The result is dropped; callers see a failure at the next use.
  Load(m_Name.GetText(), provider, m_nGroup, m_nLevels, m_bDeferred != 0);
  m_bReloading = 0;
}

// ---------------------------------------------------------------------------
// Queries

INT CW3Texture::GetWidth() { return EnsureLoaded() == XXX_OK ? static_cast<INT>(m_ImageInfo.Width) : 0; }
INT CW3Texture::GetHeight() { return EnsureLoaded() == XXX_OK ? static_cast<INT>(m_ImageInfo.Height) : 0; }
INT CW3Texture::GetFrameCount() { return EnsureLoaded() == XXX_OK ? m_nFrameCount : 0; }
bool CW3Texture::IsOneBitAlpha() { return EnsureLoaded() == XXX_OK && m_bOneBitAlpha != 0; }

IDirect3DTexture9* CW3Texture::GetD3DTexture(INT frame) {
  if (EnsureLoaded() != XXX_OK) return nullptr;
  // Frame 0 is the picture itself, and 1 to m_nFrameCount are the numbered files after it. No
  // reference is added for the caller. A sub-texture has no Direct3D texture of its own and gives
  // null.
  if (frame == 0) return m_pD3DTexture;
  if (frame >= 1 && frame <= m_nFrameCount) return m_Frames[static_cast<std::size_t>(frame - 1)]->GetD3DTexture(0);
  return nullptr;
}

DWORD CW3Texture::GetSubTexture(const RECT& rect, CW3Texture** sub) {
  if (sub == nullptr) return W3_E_TEXTURESOURCE;
  *sub = nullptr;
  const DWORD result = EnsureLoaded();
  if (result != XXX_OK) return result;
  // A rectangle outside the picture would read outside the root's pixels.
  if (rect.left < 0 || rect.top < 0 || rect.right <= rect.left || rect.bottom <= rect.top ||
      rect.right > static_cast<LONG>(m_ImageInfo.Width) || rect.bottom > static_cast<LONG>(m_ImageInfo.Height)) {
    return W3_E_TEXTURESOURCE;
  }
  for (CW3Texture* existing : m_SubTextures) {
    // The same rectangle asked for twice gives one shared object with one more reference.
    const RECT& r = existing->m_SubRect;
    if (r.left == rect.left && r.top == rect.top && r.right == rect.right && r.bottom == rect.bottom) {
      existing->AddRef();
      *sub = existing;
      return XXX_OK;
    }
  }
  CW3Texture* made = new CW3Texture(m_pDevice, false);
  made->m_nSourceKind = W3_TEXTURE_SUB;
  made->m_pParent = this;
  made->m_SubRect = rect;
  made->m_LevelDesc = m_LevelDesc;
  made->m_ImageInfo = m_ImageInfo;
  made->m_LevelDesc.Width = made->m_ImageInfo.Width = static_cast<UINT>(rect.right - rect.left);
  made->m_LevelDesc.Height = made->m_ImageInfo.Height = static_cast<UINT>(rect.bottom - rect.top);
  // Rectangles are relative to the parent, so the offsets are added up to the texture that owns
  // the pixels: (10, 20) inside a rectangle at (100, 50) lies at (110, 70) in the root.
  LONG x = rect.left;
  LONG y = rect.top;
  CW3Texture* root = this;
  while (root->m_nSourceKind == W3_TEXTURE_SUB) {
    x += root->m_SubRect.left;
    y += root->m_SubRect.top;
    root = root->m_pParent;
  }
  made->m_pRoot = root;
  made->m_nRootX = x;
  made->m_nRootY = y;
  made->m_nRootRight = x + (rect.right - rect.left);
  made->m_nRootBottom = y + (rect.bottom - rect.top);
  // The new sub-texture holds one reference on the root and one on the parent, two on the same
  // object when the parent is the root. Unload gives both back. The entry in m_SubTextures is not
  // counted; the sub-texture removes it itself.
  root->AddRef();
  AddRef();
  m_SubTextures.push_back(made);
  *sub = made;
  return XXX_OK;
}

// ---------------------------------------------------------------------------
// Locks

DWORD CW3Texture::LockRect(bool readOnly, SW3TextureLock* lock, const RECT* rect) {
  return LockLevel(0, readOnly, lock, rect);
}

DWORD CW3Texture::LockLevel(UINT level, bool readOnly, SW3TextureLock* lock, const RECT* rect) {
  if (lock == nullptr) return W3_E_TEXTURESOURCE;
  const DWORD result = EnsureLoaded();
  if (result != XXX_OK) return result;
  if (m_pD3DTexture == nullptr) return W3_E_TEXTURESOURCE;
  D3DSURFACE_DESC desc{};
  HRESULT hr = m_pD3DTexture->GetLevelDesc(level, &desc);
  if (FAILED(hr)) return W3MapD3DError(hr);
  // One flag and one m_LockedRect serve all levels. While a lock is held, a further call hands out
  // the stored pitch and bits, so unlock a level before locking another.
  if (m_bLocked == 0) {
    hr = m_pD3DTexture->LockRect(level, &m_LockedRect, rect, readOnly ? D3DLOCK_READONLY : 0);
    if (FAILED(hr)) return W3MapD3DError(hr);
    m_bLocked = 1;
  }
  // The size is that of the whole level even if rect locks a part; pBits then points to the corner
  // of that part.
  lock->nWidth = static_cast<INT>(desc.Width);
  lock->nHeight = static_cast<INT>(desc.Height);
  lock->nPitch = m_LockedRect.Pitch;
  lock->pBits = m_LockedRect.pBits;
  lock->format = desc.Format;
  lock->dwBitsPerPixel = W3BitsPerPixel(desc.Format);
  return XXX_OK;
}

DWORD CW3Texture::UnlockRect(UINT level) {
  // Unlocking without a lock counts as success, also after Unload has dropped the texture and
  // cleared the flag.
  if (m_bLocked == 0 || m_pD3DTexture == nullptr) return XXX_OK;
  const HRESULT hr = m_pD3DTexture->UnlockRect(level);
  if (FAILED(hr)) return W3MapD3DError(hr);
  m_bLocked = 0;
  return XXX_OK;
}

// ---------------------------------------------------------------------------
// Alpha masks

DWORD CW3Texture::CopyAlpha(bool bits, BYTE threshold, BYTE** out) {
  if (out == nullptr) return W3_E_TEXTURESOURCE;
  *out = nullptr;
  // A sub-texture has no pixels, so its root is read at the offset found when it was made.
  CW3Texture* source = m_nSourceKind == W3_TEXTURE_SUB ? m_pRoot : this;
  if (source == nullptr) return W3_E_TEXTURESOURCE;
  DWORD result = source->EnsureLoaded();
  if (result != XXX_OK) return result;
  if (source->m_pD3DTexture == nullptr) return W3_E_TEXTURESOURCE;
  LONG x0 = 0, y0 = 0, width = static_cast<LONG>(m_ImageInfo.Width), height = static_cast<LONG>(m_ImageInfo.Height);
  if (m_nSourceKind == W3_TEXTURE_SUB) {
    x0 = m_nRootX;
    y0 = m_nRootY;
    width = m_nRootRight - m_nRootX;
    height = m_nRootBottom - m_nRootY;
  }
  const D3DSURFACE_DESC& level = source->m_LevelDesc;
  // The picture's size can be larger than level 0, for instance when ReadGtex left out large
  // levels, and would then reach past the pixels.
  if (width <= 0 || height <= 0 || x0 + width > static_cast<LONG>(level.Width) ||
      y0 + height > static_cast<LONG>(level.Height)) {
    return W3_E_TEXTURESOURCE;
  }
  IDirect3DSurface9* scratch = nullptr;
  // Direct3D converts level 0 into a plain copy of four bytes a pixel, so the loop below can find
  // alpha in byte 3 whatever the texture's format, blocks included.
  result = m_pDevice->CreateOffscreenPlainSurface(level.Width, level.Height, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH,
                                                  &scratch);
  if (result != XXX_OK) return result;
  IDirect3DSurface9* level0 = nullptr;
  HRESULT hr = source->m_pD3DTexture->GetSurfaceLevel(0, &level0);
  if (SUCCEEDED(hr)) hr = D3DXLoadSurfaceFromSurface(scratch, nullptr, nullptr, level0, nullptr, nullptr,
                                                     D3DX_FILTER_NONE, 0);
  if (level0 != nullptr) level0->Release();
  D3DLOCKED_RECT locked{};
  if (SUCCEEDED(hr)) hr = scratch->LockRect(&locked, nullptr, D3DLOCK_READONLY);
  if (FAILED(hr)) {
    scratch->Release();
    return W3MapD3DError(hr);
  }
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h = static_cast<std::size_t>(height);
  const std::size_t bytes = bits ? h * ((w + 7) / 8) : w * h;
  // Zero-filled because the mask loop only sets bits and never clears one. On success the block
  // passes to the caller.
  BYTE* block = static_cast<BYTE*>(XxxAlloc(static_cast<DWORD>(bytes), XXX_ALLOC_ZEROFILL, __FILE__, __LINE__,
                                            nullptr, nullptr));
  for (std::size_t y = 0; y < h; ++y) {
    const BYTE* row = static_cast<const BYTE*>(locked.pBits) + (y0 + y) * static_cast<std::size_t>(locked.Pitch);
    for (std::size_t x = 0; x < w; ++x) {
      const BYTE alpha = row[(x0 + x) * 4 + 3];
      if (!bits) {
        block[y * w + x] = alpha;
      } else if (alpha > threshold) {
        // Bits run on from row to row without padding, lowest bit first: pixel (2, 1) of a mask 10
        // wide is bit 12, which is bit 4 of byte 1.
        const std::size_t bit = y * w + x;
        block[bit / 8] = static_cast<BYTE>(block[bit / 8] | (1u << (bit % 8)));
      }
    }
  }
  scratch->UnlockRect();
  scratch->Release();
  *out = block;
  return XXX_OK;
}

DWORD CW3Texture::BuildHitMask(BYTE threshold, BYTE** mask) { return CopyAlpha(true, threshold, mask); }
DWORD CW3Texture::GetAlphaBytes(BYTE** bytes) { return CopyAlpha(false, 0, bytes); }

DWORD CW3Texture::MakeNormalMap() {
  // Also loads the texture, and gives the loops below four bytes a pixel whatever the format was.
  DWORD result = ConvertFormat(D3DFMT_X8R8G8B8);
  if (result != XXX_OK) return result;
  const DWORD levels = m_pD3DTexture->GetLevelCount();
  for (DWORD level = 0; level < levels; ++level) {
    D3DSURFACE_DESC desc{};
    HRESULT hr = m_pD3DTexture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(hr)) hr = m_pD3DTexture->LockRect(level, &locked, nullptr, 0);
    if (FAILED(hr)) return W3MapD3DError(hr);
    const UINT w = desc.Width;
    const UINT h = desc.Height;
    // The heights first: every pixel is rewritten below.
    std::vector<BYTE> heights(static_cast<std::size_t>(w) * h);
    for (UINT y = 0; y < h; ++y) {
      const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch;
      // The height is the first byte of each pixel, which is blue; the other channels play no
      // part.
      for (UINT x = 0; x < w; ++x) heights[static_cast<std::size_t>(y) * w + x] = row[4 * x];
    }
    auto height = [&](UINT x, UINT y) { return static_cast<float>(heights[static_cast<std::size_t>(y) * w + x]); };
    auto toByte = [](float v) {
      // Maps -1 to 1 onto 0 to 255 and cuts the fraction off: 0 gives 127 and 1 gives 255.
      const float scaled = (v + 1.0f) * 0.5f * 255.0f;
      return static_cast<BYTE>(scaled < 0.0f ? 0.0f : scaled > 255.0f ? 255.0f : scaled);
    };
    for (UINT y = 0; y < h; ++y) {
      BYTE* row = static_cast<BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch;
      for (UINT x = 0; x < w; ++x) {
        // Neighbours wrap round the edges, so the map can be tiled. Adding w before taking 1 off
        // keeps the unsigned sum from wrapping at x = 0: with w = 256 it gives 255.
        const float left = height((x + w - 1) % w, y);
        const float right = height((x + 1) % w, y);
        const float upper = height(x, (y + h - 1) % h);
        const float lower = height(x, (y + 1) % h);
        D3DXVECTOR3 normal;
        // With 0 on the left and 255 on the right, x and y are both 1, which becomes 0.7071 and is
        // stored as 217. A flat area gives (0, 1, 0), stored as 127, 255, 127.
        normal.x = (right - left) / 255.0f;
        normal.y = 1.0f;
        normal.z = (upper - lower) / 255.0f;
        D3DXVec3Normalize(&normal, &normal);
        row[4 * x] = toByte(normal.z);
        row[4 * x + 1] = toByte(normal.y);
        row[4 * x + 2] = toByte(normal.x);
        row[4 * x + 3] = 0;
      }
    }
    hr = m_pD3DTexture->UnlockRect(level);
    if (FAILED(hr)) return W3MapD3DError(hr);
  }
  return ConvertFormat(D3DFMT_R5G6B5);
}

// ---------------------------------------------------------------------------
// References and unloading

void CW3Texture::Unload(bool keepReferences) {
  if (m_pD3DTexture != nullptr) {
    m_pD3DTexture->Release();
    m_pD3DTexture = nullptr;
  }
  m_bLocked = 0;
  if (m_bReloading == 0) {
    std::vector<CW3Texture*> frames;
    // The frames move into a local list, so m_Frames is already empty while they are released, and
    // a second Unload from the destructor finds nothing to give back.
    frames.swap(m_Frames);
    m_nFrameCount = 0;
    if (!keepReferences) {
      for (CW3Texture* frame : frames) frame->Release();
    }
  }
  if (m_pParent != nullptr) {
    auto& siblings = m_pParent->m_SubTextures;
    // Has to come before the releases below, since siblings is a member of the parent, which may
    // be deleted when its last reference goes.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    CW3Texture* parent = m_pParent;
    CW3Texture* root = m_pRoot;
    m_pParent = nullptr;
    m_pRoot = nullptr;
    if (!keepReferences) {
      parent->Release();
      if (root != nullptr) root->Release();
    }
  }
  if (m_pDevice != nullptr) {
    // A texture is in the unnamed list if it is the head or has one before it; others must not
    // touch the links.
    if (m_pDevice->m_pUnnamedTextures == this || m_pPrevUnnamed != nullptr) {
      if (m_pPrevUnnamed != nullptr) m_pPrevUnnamed->m_pNextUnnamed = m_pNextUnnamed;
      else m_pDevice->m_pUnnamedTextures = m_pNextUnnamed;
      if (m_pNextUnnamed != nullptr) m_pNextUnnamed->m_pPrevUnnamed = m_pPrevUnnamed;
      m_pNextUnnamed = m_pPrevUnnamed = nullptr;
    }
    if (m_nSourceKind == W3_TEXTURE_FILE && m_bReloading == 0) {
      m_pDevice->TextureTable().RemoveTexture(m_nGroup, m_Name, this);
    }
  }
  m_bRegistered = 0;
}

DWORD CW3Texture::Release() {
  // Takes a count of 0 as the last reference too. The object is gone when this returns, and the
  // result does not tell whether it is, as it is XXX_OK both ways.
  if (m_nRefCount <= 1) {
    m_nRefCount = 0;
    Unload(false);
    delete this;
    return XXX_OK;
  }
  --m_nRefCount;
  return XXX_OK;
}

void CW3Texture::Destroy() {
  m_nRefCount = 0;
  // Keeps the references on frames, parent and root, unlike Release. When the device destroys
  // whole groups, those textures are destroyed on their own turn, and releasing them here could
  // reach deleted ones.
  Unload(true);
  delete this;
}
