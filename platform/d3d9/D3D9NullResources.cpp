// The recording backend's resources: surfaces, textures, buffers, shaders,
// declarations and swap chains, all held in memory.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3D9CoreDevice.h"
#include "platform/d3d9/D3DXPixels.h"


namespace {

// The lockable depth formats keep their depth values in an image of the
// format as well, filled from the depth values on lock and read back into
// them on unlock: D16_LOCKABLE as depth x 65535 rounded, D32F_LOCKABLE as
// the float.
bool LockableDepth(D3DFORMAT format) { return format == D3DFMT_D16_LOCKABLE || format == D3DFMT_D32F_LOCKABLE; }

// The depth values are packed width by height while image rows lie pitch bytes apart, so the two
// are indexed separately. The clamp comes before the conversion so that the rounded value fits a
// WORD: 0.5 gives 32767.5 + 0.5 = 32768, and 1.0 gives 65535.
void DepthToImage(const std::vector<float>& depth, SNullImage* image) {
  for (UINT y = 0; y < image->height; ++y) {
    BYTE* row = image->bits.data() + static_cast<size_t>(y) * image->pitch;
    for (UINT x = 0; x < image->width; ++x) {
      const float z = std::clamp(depth[static_cast<size_t>(y) * image->width + x], 0.0f, 1.0f);
      if (image->format == D3DFMT_D16_LOCKABLE) {
        const auto value = static_cast<WORD>(z * 65535.0f + 0.5f);
        std::memcpy(row + static_cast<size_t>(x) * 2, &value, 2);
      } else {
        std::memcpy(row + static_cast<size_t>(x) * 4, &z, 4);
      }
    }
  }
}

// Reverses DepthToImage with the same indexing. D16 has only 65536 steps, so a lock and unlock
// that writes nothing can still move a value: 0.5 is stored as 32768 and comes back as about
// 0.500008.
void ImageToDepth(const SNullImage& image, std::vector<float>* depth) {
  for (UINT y = 0; y < image.height; ++y) {
    const BYTE* row = image.bits.data() + static_cast<size_t>(y) * image.pitch;
    for (UINT x = 0; x < image.width; ++x) {
      float z;
      if (image.format == D3DFMT_D16_LOCKABLE) {
        WORD value;
        std::memcpy(&value, row + static_cast<size_t>(x) * 2, 2);
        z = value / 65535.0f;
      } else {
        std::memcpy(&z, row + static_cast<size_t>(x) * 4, 4);
        // What the image holds is outside data: no NaN or range beyond [0, 1].
        z = z >= 0.0f ? std::min(z, 1.0f) : 0.0f;
      }
      (*depth)[static_cast<size_t>(y) * image.width + x] = z;
    }
  }
}

const char* PoolName(D3DPOOL pool) {
  switch (pool) {
    case D3DPOOL_DEFAULT:
      return "D3DPOOL_DEFAULT";
    case D3DPOOL_MANAGED:
      return "D3DPOOL_MANAGED";
    case D3DPOOL_SYSTEMMEM:
      return "D3DPOOL_SYSTEMMEM";
    case D3DPOOL_SCRATCH:
      return "D3DPOOL_SCRATCH";
  }
  // Reached for a value outside the four pools, so that the Describe methods still get a printable
  // text.
  return "unknown pool";
}

// Shared by the GetDevice methods. On success the caller owns one more reference to the device and
// must release it. An object without a device sets the result to null and fails.
HRESULT DeviceOf(CCoreDevice* device, IDirect3DDevice9** out) {
  if (out == nullptr) return D3DERR_INVALIDCALL;
  *out = device;
  if (device == nullptr) return D3DERR_INVALIDCALL;
  device->AddRef();
  return D3D_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// CNullTracked

CNullTracked::CNullTracked(CCoreDevice* device, const char* kind)
    : m_id(NXxxD3DNull::NextObjectId()),
      m_device(device),
      m_kind(kind) {
  if (m_device != nullptr) m_device->Track(this);
}

CNullTracked::~CNullTracked() {
  if (m_device != nullptr) {
    // The destruction is announced while the object is still tracked, and the tracking ends after
    // it. Without a device neither call is made.
    m_device->ObjectDestroyed(this);
    m_device->Untrack(this);
  }
}

std::string CNullTracked::Describe() const { return std::string(m_kind) + " #" + std::to_string(m_id); }

ULONG CNullTracked::AddRefTracked() { return ++m_refs; }

ULONG CNullTracked::ReleaseTracked() {
  // A release too many is reported and leaves the count at zero instead of taking it below.
  if (m_refs == 0) {
    NXxxD3DNull::Report("release without a reference: " + Describe());
    return 0;
  }
  // DeleteIfUnused may delete this object, so the count to return is copied to a local first and
  // no member is read afterwards.
  const ULONG refs = --m_refs;
  DeleteIfUnused();
  return refs;
}

// Binds are counted apart from references, and on the object CountTarget names. For a surface
// inside a texture or swap chain that is the container, so binding one level keeps the whole
// container alive.
void CNullTracked::Bind() { ++CountTarget()->m_binds; }

void CNullTracked::Unbind() {
  // The target is looked up before anything can be deleted. Where it is the container,
  // DeleteIfUnused may destroy it together with this surface, so that call has to stay last.
  CNullTracked* target = CountTarget();
  if (target->m_binds > 0) --target->m_binds;
  target->DeleteIfUnused();
}

void CNullTracked::DeleteIfUnused() {
  // A texture released by its last holder but still bound lives on until the last Unbind. An owned
  // object is left alone even at zero, because its owner destroys it.
  if (m_refs == 0 && m_binds == 0 && !m_owned) delete this;
}

// ---------------------------------------------------------------------------
// Images

BYTE* SNullImage::Bits() {
  // The caller gets a writable pointer, so the image stops counting as filled. The zeroed block is
  // made only when there is none yet; later calls return the block already held.
  filled = false;
  if (bits.empty() && Exists()) XxxD3DXZeroedBlock(&bits, Bytes());
  return bits.data();
}

// Sets the layout only; the pixel memory comes with the first call of Bits. The padding is extra
// bytes at the end of each row: 100 pixels of 4 bytes with a padding of 16 give a pitch of 416.
SNullImage XxxMakeNullImage(D3DFORMAT format, UINT width, UINT height, UINT padding) {
  SNullImage image;
  image.format = format;
  image.width = width;
  image.height = height;
  image.pitch = XxxD3DPackedRowBytes(format, width) + padding;
  image.rows = XxxD3DRowCount(format, height);
  return image;
}

// ---------------------------------------------------------------------------
// CNullSurface

CNullSurface::CNullSurface(CCoreDevice* device, const D3DSURFACE_DESC& desc, UINT padding, bool lockable)
    : TNullObject(device, "IDirect3DSurface9"), m_desc(desc), m_lockable(lockable) {
  // Depth surfaces work on one float and one stencil value per pixel, packed without padding,
  // instead of on an image. They start at 1.0, the farthest depth, and stencil 0.
  if (XxxD3DIsDepthFormat(desc.Format)) {
    m_depth.assign(static_cast<size_t>(desc.Width) * desc.Height, 1.0f);
    m_stencil.assign(static_cast<size_t>(desc.Width) * desc.Height, 0);
    const float farthest = 1.0f;
    // Both arrays hold a single value at this point, so they are marked as filled, with the depth
    // recorded as the bit pattern of the float.
    m_depthFilled = m_stencilFilled = true;
    std::memcpy(&m_depthFilledBits, &farthest, sizeof(farthest));
    // These two formats get an image for locking and become lockable whatever the caller passed.
    // Other depth formats get none, and LockImage depends on the image being there.
    if (LockableDepth(desc.Format)) {
      m_image = XxxMakeNullImage(desc.Format, desc.Width, desc.Height, 0);
      m_lockable = true;
    }
  } else {
    m_image = XxxMakeNullImage(desc.Format, desc.Width, desc.Height, padding);
  }
}

HRESULT CNullSurface::GetDevice(IDirect3DDevice9** device) {
  return DeviceOf(m_device, device);
}

HRESULT CNullSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (desc == nullptr) return D3DERR_INVALIDCALL;
  *desc = m_desc;
  return D3D_OK;
}

HRESULT CNullSurface::LockImage(D3DLOCKED_RECT* locked, const RECT* rect) {
  // One lock at a time: a second one is refused until UnlockImage has run, also when the two
  // rectangles do not overlap.
  if (locked == nullptr || !m_lockable || m_locked || !m_image.Exists()) return D3DERR_INVALIDCALL;
  size_t offset = 0;
  if (rect != nullptr) {
    // Right and bottom are exclusive. The signed tests come first, so that neither is negative
    // when it is cast for the comparison with the size.
    if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
        static_cast<UINT>(rect->right) > m_desc.Width || static_cast<UINT>(rect->bottom) > m_desc.Height) {
      return D3DERR_INVALIDCALL;
    }
    if (const UINT block = XxxD3DFormatBlockBytes(m_desc.Format)) {
      // Compressed formats are addressed in blocks of 4 x 4 pixels, so the corner must lie on a
      // block. With 8-byte blocks, left 8 and top 4 give one pitch plus 2 x 8 bytes.
      if (rect->left % 4 != 0 || rect->top % 4 != 0) return D3DERR_INVALIDCALL;
      offset = static_cast<size_t>(rect->top / 4) * m_image.pitch + static_cast<size_t>(rect->left / 4) * block;
    } else {
      // Here the address goes by pixels: left 3 and top 2 in a 32-bit format give two pitches plus
      // 12 bytes.
      offset = static_cast<size_t>(rect->top) * m_image.pitch +
               static_cast<size_t>(rect->left) * (XxxD3DFormatBitsPerPixel(m_desc.Format) / 8);
    }
  }
  // The pointer handed to the caller is taken here, before the device is told of the lock, so
  // SurfaceLocking must not replace the block.
  BYTE* bits = m_image.Bits();
  // What is written through the lock comes back into the values.
  ForgetFills();
  if (m_device != nullptr) m_device->SurfaceLocking(this);
  // Runs after SurfaceLocking, so that any change that call makes to the depth values is in the
  // image the caller sees.
  if (!m_depth.empty()) DepthToImage(m_depth, &m_image);
  locked->Pitch = static_cast<INT>(m_image.pitch);
  locked->pBits = bits + offset;
  m_locked = true;
  return D3D_OK;
}

HRESULT CNullSurface::UnlockImage() {
  if (!m_locked) return D3DERR_INVALIDCALL;
  m_locked = false;
  ForgetFills();
  // The values are read back before the device hears of the unlock, so that it finds them up to
  // date. The image may be dropped only after that call, since the device may still read the
  // pixels during it.
  if (!m_depth.empty()) ImageToDepth(m_image, &m_depth);
  if (m_device != nullptr) m_device->SurfaceUnlocked(this);
  if (!m_keepsImage) m_image.Release();
  return D3D_OK;
}

// Replaces the pixels by swapping blocks instead of copying them. The size must equal the image's
// byte count exactly, so packed pixels are refused by a surface with row padding. On false the
// caller's vector is unchanged, and on true its former contents are gone.
bool CNullSurface::TakeImage(std::vector<BYTE>* bits) {
  if (bits == nullptr || !m_lockable || m_locked || !m_image.Exists() || !m_depth.empty() ||
      bits->size() != m_image.Bytes()) {
    return false;
  }
  // The whole surface is replaced: nothing is fetched, but a draw held
  // back reads the pixels as they were.
  m_locked = true;
  // The surface counts as locked during this call, so LockImage would refuse a lock made from
  // inside it.
  if (m_device != nullptr) m_device->Settle();
  m_image.bits.swap(*bits);
  ForgetFills();
  m_locked = false;
  if (m_device != nullptr) m_device->SurfaceUnlocked(this);
  if (!m_keepsImage) m_image.Release();
  return true;
}

// The flags have no effect here: a read-only lock takes the same path, and its unlock is reported
// to the device like any other.
HRESULT CNullSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  return LockImage(locked, rect);
}

HRESULT CNullSurface::UnlockRect() {
  return UnlockImage();
}

bool CNullSurface::BlocksReset() const {
  if (m_container != nullptr) return false;  // the texture or swap chain decides
  return m_owned || m_desc.Pool == D3DPOOL_DEFAULT;
}

std::string CNullSurface::Describe() const {
  return CNullTracked::Describe() + " (" + PoolName(m_desc.Pool) + ", " + std::to_string(m_desc.Width) + " x " +
         std::to_string(m_desc.Height) + ")";
}

// Surfaces inside a texture or swap chain pass their count on to it; a standalone surface counts
// for itself.
CNullTracked* CNullSurface::CountTarget() {
  return m_container != nullptr ? m_container : this;
}

// ---------------------------------------------------------------------------
// CNullTexture

CNullTexture::CNullTexture(CCoreDevice* device, UINT width, UINT height, UINT levels, DWORD usage,
                           D3DFORMAT format, D3DPOOL pool, UINT padding, bool keepsImages)
    : TNullObject(device, "IDirect3DTexture9"), m_pool(pool), m_usage(usage) {
  // Only default-pool textures that are neither dynamic nor lockable
  // render targets refuse locks.
  const bool lockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC) != 0;
  // Sides halve with each level and stop at 1: a 256 x 64 texture has a level 7 of 2 x 1. The
  // count must already be resolved to at least 1, because Describe reads the first level.
  for (UINT level = 0; level < levels; ++level) {
    const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, usage, pool, D3DMULTISAMPLE_NONE, 0,
                               std::max(1u, width >> level), std::max(1u, height >> level)};
    auto surface = device->NewSurface(desc, padding, lockable);
    // The level now counts through the texture. It is owned and starts without a reference of its
    // own, so DeleteIfUnused cannot delete it while m_levels holds it.
    surface->m_container = this;
    surface->m_owned = true;
    surface->m_refs = 0;
    surface->m_keepsImage = keepsImages;
    m_levels.push_back(std::move(surface));
  }
}

HRESULT CNullTexture::GetDevice(IDirect3DDevice9** device) {
  return DeviceOf(m_device, device);
}

DWORD CNullTexture::GetLevelCount() {
  return static_cast<DWORD>(m_levels.size());
}

HRESULT CNullTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (desc == nullptr || level >= m_levels.size()) return D3DERR_INVALIDCALL;
  *desc = m_levels[level]->m_desc;
  return D3D_OK;
}

HRESULT CNullTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  if (surface == nullptr || level >= m_levels.size()) return D3DERR_INVALIDCALL;
  *surface = m_levels[level].get();
  (*surface)->AddRef();
  return D3D_OK;
}

HRESULT CNullTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (level >= m_levels.size()) return D3DERR_INVALIDCALL;
  return m_levels[level]->LockImage(locked, rect);
}

HRESULT CNullTexture::UnlockRect(UINT level) {
  if (level >= m_levels.size()) return D3DERR_INVALIDCALL;
  return m_levels[level]->UnlockImage();
}

std::string CNullTexture::Describe() const {
  const D3DSURFACE_DESC& top = m_levels.front()->m_desc;
  return CNullTracked::Describe() + " (" + PoolName(m_pool) + ", " + std::to_string(top.Width) + " x " +
         std::to_string(top.Height) + ", " + std::to_string(m_levels.size()) + " levels)";
}

// ---------------------------------------------------------------------------
// Buffers

template <class I>
TNullBuffer<I>::TNullBuffer(CCoreDevice* device, const char* kind, UINT length, DWORD usage, DWORD format,
                            D3DPOOL pool, bool keepsBytes)
    : TNullObject<I>(device, kind),
      m_usage(usage),
      m_format(format),
      m_pool(pool),
      m_length(length),
      m_keepsBytes(keepsBytes) {
  // With kept bytes the buffer has its own zeroed memory for its whole life. Otherwise it has
  // memory only during a lock, and the contents are the device's business.
  if (keepsBytes) m_bytes.assign(length, 0);
}

template <class I>
HRESULT TNullBuffer<I>::GetDevice(IDirect3DDevice9** device) {
  return DeviceOf(this->m_device, device);
}

template <class I>
D3DRESOURCETYPE TNullBuffer<I>::GetType() {
  return std::is_same_v<I, IDirect3DVertexBuffer9> ? D3DRTYPE_VERTEXBUFFER : D3DRTYPE_INDEXBUFFER;
}

template <class I>
HRESULT TNullBuffer<I>::Lock(UINT offset, UINT size, void** data, DWORD flags) {
  const size_t length = m_length;
  // The size is compared with what is left after the offset, as a sum could wrap. For 100 bytes,
  // offset 60 and size 0xFFFFFFFF are refused because only 40 remain, while offset + size would
  // come out as 59.
  if (data == nullptr || m_locked || offset > length || size > length - offset) {
    return D3DERR_INVALIDCALL;
  }
  // A draw the device holds back reads what the buffer holds now.
  if (this->m_device != nullptr) this->m_device->Settle();
  if (m_keepsBytes) {
    *data = m_bytes.data() + offset;
  } else {
    // A size of 0 means everything from the offset to the end; Unlock works out the range in the
    // same way.
    const UINT range = size == 0 ? m_length - offset : size;
    // The device is first asked for memory the caller can write directly. When it gives none, a
    // temporary block stands in for it.
    BYTE* mapped =
        this->m_device != nullptr && range > 0 ? this->m_device->MapBuffer(this, offset, range, flags) : nullptr;
    m_lockMapped = mapped != nullptr;
    if (mapped == nullptr) {
      m_lockBytes.assign(range, 0);
      // Unlock hands over the whole range, so bytes the caller leaves alone must hold their
      // present values. They are fetched for that reason, unless the caller discards the contents.
      if (this->m_device != nullptr && (flags & D3DLOCK_DISCARD) == 0 && range > 0) {
        this->m_device->FetchBuffer(this, offset, range, m_lockBytes.data());
      }
      mapped = m_lockBytes.data();
    }
    *data = mapped;
  }
  m_locked = true;
  m_lockOffset = offset;
  m_lockSize = size;
  m_lockFlags = flags;
  return D3D_OK;
}

template <class I>
HRESULT TNullBuffer<I>::Unlock() {
  if (!m_locked) return D3DERR_INVALIDCALL;
  m_locked = false;
  const UINT range = m_lockSize == 0 ? m_length - m_lockOffset : m_lockSize;
  // Null tells the device that the caller wrote into its own mapped memory and that there is
  // nothing to copy.
  const BYTE* bytes = m_keepsBytes ? m_bytes.data() + m_lockOffset : m_lockMapped ? nullptr : m_lockBytes.data();
  if (this->m_device != nullptr && range > 0) {
    this->m_device->BufferUnlocked(this, bytes, m_lockOffset, range, m_lockFlags);
  }
  m_lockMapped = false;
  // Swapping with an empty vector gives the memory back, which clear() need not do. It has to
  // follow BufferUnlocked, whose pointer may lead into this block.
  std::vector<BYTE>().swap(m_lockBytes);
  return D3D_OK;
}

template <class I>
std::string TNullBuffer<I>::Describe() const {
  return CNullTracked::Describe() + " (" + PoolName(m_pool) + ", " + std::to_string(m_length) + " bytes)";
}

// The template bodies are defined in this source file, so the two kinds of buffer are instantiated
// here for the linker.
template class TNullBuffer<IDirect3DVertexBuffer9>;
template class TNullBuffer<IDirect3DIndexBuffer9>;

// ---------------------------------------------------------------------------
// Shaders and declarations

template <class I>
HRESULT TNullShader<I>::GetDevice(IDirect3DDevice9** device) {
  return DeviceOf(this->m_device, device);
}

// Meant for two calls: with null data it gives the size in bytes, and with a buffer it copies the
// tokens. Three tokens are 12 bytes. A buffer that is too small is refused and the size left as it
// was.
template <class I>
HRESULT TNullShader<I>::GetFunction(void* data, UINT* size) {
  if (size == nullptr) return D3DERR_INVALIDCALL;
  const UINT bytes = static_cast<UINT>(m_tokens.size() * sizeof(DWORD));
  if (data == nullptr) {
    *size = bytes;
    return D3D_OK;
  }
  if (*size < bytes) return D3DERR_INVALIDCALL;
  std::memcpy(data, m_tokens.data(), bytes);
  *size = bytes;
  return D3D_OK;
}

template class TNullShader<IDirect3DVertexShader9>;
template class TNullShader<IDirect3DPixelShader9>;

HRESULT CNullDeclaration::GetDevice(IDirect3DDevice9** device) {
  return DeviceOf(m_device, device);
}

// Works like GetFunction, but counts elements, not bytes. The count is read as the room available
// only when an array is given.
HRESULT CNullDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
  if (count == nullptr) return D3DERR_INVALIDCALL;
  const UINT total = static_cast<UINT>(m_elements.size());
  if (elements != nullptr) {
    if (*count < total) return D3DERR_INVALIDCALL;
    std::copy(m_elements.begin(), m_elements.end(), elements);
  }
  *count = total;
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// CNullSwapChain

CNullSwapChain::CNullSwapChain(CCoreDevice* device, const D3DPRESENT_PARAMETERS& parameters, bool implicit,
                               UINT padding, bool lockable)
    : TNullObject(device, "IDirect3DSwapChain9"), m_parameters(parameters) {
  // The device's own chain is owned and starts without references, so that releasing it does not
  // delete it. An additional chain lives by its count.
  m_owned = implicit;
  if (implicit) m_refs = 0;
  // A back buffer count of 0 is taken as 1, so GetBackBuffer(0) has a surface to return.
  const UINT count = parameters.BackBufferCount == 0 ? 1 : parameters.BackBufferCount;
  for (UINT i = 0; i < count; ++i) {
    const D3DSURFACE_DESC desc{parameters.BackBufferFormat, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET,
                               D3DPOOL_DEFAULT, parameters.MultiSampleType, parameters.MultiSampleQuality,
                               parameters.BackBufferWidth, parameters.BackBufferHeight};
    auto surface = device->NewSurface(desc, padding, lockable);
    surface->m_container = this;
    surface->m_owned = true;
    surface->m_refs = 0;
    m_backBuffers.push_back(std::move(surface));
  }
}

HRESULT CNullSwapChain::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                                const RGNDATA* dirtyRegion, DWORD flags) {
  if (m_device == nullptr) return D3DERR_INVALIDCALL;
  // The device's own (implicit) chain presents as the device does: its
  // back buffer is the device's.
  if (m_owned) return m_device->Present(sourceRect, destRect, destWindow, dirtyRegion);
  // For an additional chain only the source rectangle is passed on; target rectangle, window,
  // dirty region and flags have no effect.
  m_device->SwapChainPresented(this, sourceRect);
  return D3D_OK;
}

HRESULT CNullSwapChain::GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) {
  if (surface == nullptr || backBuffer >= m_backBuffers.size() || type != D3DBACKBUFFER_TYPE_MONO) {
    return D3DERR_INVALIDCALL;
  }
  *surface = m_backBuffers[backBuffer].get();
  (*surface)->AddRef();
  return D3D_OK;
}

HRESULT CNullSwapChain::GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) {
  if (parameters == nullptr) return D3DERR_INVALIDCALL;
  *parameters = m_parameters;
  return D3D_OK;
}

HRESULT CNullSwapChain::GetDevice(IDirect3DDevice9** device) {
  return DeviceOf(m_device, device);
}

std::string CNullSwapChain::Describe() const {
  return CNullTracked::Describe() + " (" + std::to_string(m_parameters.BackBufferWidth) + " x " +
         std::to_string(m_parameters.BackBufferHeight) + ")";
}

// ---------------------------------------------------------------------------
// Hand-over of pixels and the memory count

bool XxxD3DSurfaceTakeImage(IDirect3DSurface9* surface, std::vector<BYTE>* bits) {
  // A surface of another implementation fails the cast and gives false, upon which the caller has
  // to copy the pixels itself.
  auto* ours = surface != nullptr ? dynamic_cast<CNullSurface*>(surface) : nullptr;
  if (ours == nullptr) return false;
  return ours->TakeImage(bits);
}

size_t XxxD3DDeviceMemoryBytes(IDirect3DDevice9* device) {
  const auto* ours = device != nullptr ? dynamic_cast<const CCoreDevice*>(device) : nullptr;
  return ours != nullptr ? ours->MemoryCopyBytes() : 0;
}
