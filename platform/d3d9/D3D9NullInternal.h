// The recording backend's objects and its recorder; only the backend's own
// sources include this.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/d3d9/D3D9Null.h"

class CCoreDevice;
class CNullSwapChain;

// The recorder: the knobs, the call log and the reports of the process.
namespace NXxxD3DNull {

SXxxD3DNullConfig Config();
// Whether a call can do nothing but pass (nothing logged, no failure
// queued): the recorder keeps it, every call reads it first. False until
// the recorder is made, so that the first call makes it.
extern std::atomic<bool> g_bCallsQuiet;
// Logs a call and answers the injected failure for it (D3D_OK for none).
size_t BeginCall(const char* method, std::initializer_list<DWORD> args, HRESULT* injected);
void EndCall(size_t index, HRESULT result);
bool PopCooperativeLevel(HRESULT* result);
bool PopReset(HRESULT* result);
void RecordDraw(SXxxD3DDraw draw);
// Whether draws are logged now (building a draw's record costs a string
// and, for draws from memory, a copy of the vertices).
bool RecordingDraws();
// An object's identifier for the call log: XxxD3DNullObjectId while calls
// are logged, else 0 (nothing reads it then).
DWORD RecordedObjectId(IUnknown* object);
inline DWORD LoggedObjectId(IUnknown* object) {
  return g_bCallsQuiet.load(std::memory_order_relaxed) ? 0 : RecordedObjectId(object);
}
void Report(const std::string& line);
DWORD NextObjectId();

// One logged call of the recording layer: the constructor logs it, Finish
// stores the result.
class CCall {
 public:
  CCall(const char* method, std::initializer_list<DWORD> args) {
    if (g_bCallsQuiet.load(std::memory_order_relaxed)) {
      m_index = SIZE_MAX;
      m_injected = D3D_OK;
    } else {
      m_index = BeginCall(method, args, &m_injected);
    }
  }
  bool Injected() const { return m_injected != D3D_OK; }
  HRESULT InjectedResult() const { return m_injected; }
  HRESULT Finish(HRESULT result) {
    if (m_index != SIZE_MAX) EndCall(m_index, result);
    return result;
  }

 private:
  size_t m_index;
  HRESULT m_injected;
};

inline DWORD Given(const void* pointer) { return pointer != nullptr ? 1u : 0u; }

}  // namespace NXxxD3DNull

// What every object of the backend has: its identifier, its device, its
// references from the program and from the device's bindings, and what
// blocks a Reset.
class CNullTracked {
 public:
  CNullTracked(CCoreDevice* device, const char* kind);
  virtual ~CNullTracked();
  CNullTracked(const CNullTracked&) = delete;
  CNullTracked& operator=(const CNullTracked&) = delete;

  DWORD m_id;
  CCoreDevice* m_device;  // null once the device is gone
  const char* m_kind;
  ULONG m_refs = 1;
  ULONG m_binds = 0;
  bool m_owned = false;  // lives as long as its owner (back buffers, texture levels)

  // Whether the object blocks Reset while the program holds a reference.
  virtual bool BlocksReset() const { return false; }
  virtual std::string Describe() const;
  // The object whose counts a binding changes (a texture level's texture).
  virtual CNullTracked* CountTarget() { return this; }

  ULONG AddRefTracked();
  ULONG ReleaseTracked();
  void Bind();
  void Unbind();
  void DeleteIfUnused();
};

// AddRef and Release for an interface I.
template <class I>
class TNullObject : public I, public CNullTracked {
 public:
  TNullObject(CCoreDevice* device, const char* kind) : CNullTracked(device, kind) {}
  ULONG AddRef() override { return CountTarget()->AddRefTracked(); }
  ULONG Release() override { return CountTarget()->ReleaseTracked(); }
};

// The pixels of one surface or texture level. The block is made when it is
// first needed: until then (and wherever it was let go) bits is empty and
// the pixels are zero, or held by the backend's own objects.
struct SNullImage {
  D3DFORMAT format = D3DFMT_UNKNOWN;
  UINT width = 0;
  UINT height = 0;
  UINT pitch = 0;
  UINT rows = 0;
  std::vector<BYTE> bits;

  // Whether the surface has pixels in memory at all (depth formats that
  // cannot be locked have none).
  bool Exists() const { return pitch != 0; }
  size_t Bytes() const { return static_cast<size_t>(pitch) * rows; }
  // The block, made (zeros) when it was not there. Whoever takes it may
  // write it, so the fill below is no longer known.
  BYTE* Bits();
  void Release() {
    std::vector<BYTE>().swap(bits);
    filled = false;
  }
  // Set by a clear of every pixel: each one holds the bytes of filledPixel
  // (the pitch's padding aside), so that the same clear again changes
  // nothing and is skipped.
  bool filled = false;
  BYTE filledPixel[4] = {0, 0, 0, 0};
};
// An image of the layout without its block (see SNullImage).
SNullImage XxxMakeNullImage(D3DFORMAT format, UINT width, UINT height, UINT padding);

class CNullTexture;

class CNullSurface : public TNullObject<IDirect3DSurface9> {
 public:
  CNullSurface(CCoreDevice* device, const D3DSURFACE_DESC& desc, UINT padding, bool lockable);

  HRESULT GetDevice(IDirect3DDevice9** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  bool BlocksReset() const override;
  std::string Describe() const override;
  CNullTracked* CountTarget() override;

  // Locks without logging (for the texture's own LockRect).
  HRESULT LockImage(D3DLOCKED_RECT* locked, const RECT* rect);
  HRESULT UnlockImage();
  // Takes a block of pixels in the surface's layout (its pitch and rows) as
  // its whole contents, as a lock, a copy and an unlock would, without the
  // copy; bits is left with the block the surface held. False, and nothing
  // changes, when the block does not fit or the surface cannot be locked.
  // The recording layer's surfaces refuse while calls are logged: their
  // pixels arrive through logged locks.
  virtual bool TakeImage(std::vector<BYTE>* bits);

  D3DSURFACE_DESC m_desc;
  SNullImage m_image;
  bool m_lockable;
  bool m_locked = false;
  // Whether the pixels stay in memory between locks. False where the
  // backend's own objects hold them (default-pool textures, render targets
  // and back buffers of a backend that draws for real): a lock then hands
  // out a block made for it, which the unlock lets go.
  bool m_keepsImage = true;
  // The texture or swap chain the surface belongs to: it shares their
  // reference count and lifetime.
  CNullTracked* m_container = nullptr;
  // Depth and stencil values of a depth-stencil surface.
  std::vector<float> m_depth;
  std::vector<BYTE> m_stencil;
  // Whether every depth (stencil) value is known to be the one given (the
  // float's bits), as made or as cleared last: a clear to the same value
  // is then skipped. Whoever writes the values otherwise forgets them.
  bool m_depthFilled = false;
  DWORD m_depthFilledBits = 0;
  bool m_stencilFilled = false;
  BYTE m_stencilFilledValue = 0;
  void ForgetFills() { m_image.filled = m_depthFilled = m_stencilFilled = false; }
};

class CNullTexture : public TNullObject<IDirect3DTexture9> {
 public:
  // keepsImages: the levels' pixels stay in memory between locks (see
  // CNullSurface::m_keepsImage).
  CNullTexture(CCoreDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
               D3DPOOL pool, UINT padding, bool keepsImages = true);

  HRESULT GetDevice(IDirect3DDevice9** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  DWORD GetLevelCount() override;
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;

  bool BlocksReset() const override { return m_pool == D3DPOOL_DEFAULT; }
  std::string Describe() const override;

  D3DPOOL m_pool;
  DWORD m_usage;
  std::vector<std::unique_ptr<CNullSurface>> m_levels;
};

template <class I>
class TNullBuffer : public TNullObject<I> {
 public:
  // keepsBytes: the bytes stay in memory (m_bytes); else the backend's own
  // buffer holds them and a lock hands out its mapped range or a block made
  // for the lock.
  TNullBuffer(CCoreDevice* device, const char* kind, UINT length, DWORD usage, DWORD format, D3DPOOL pool,
              bool keepsBytes = true);

  HRESULT GetDevice(IDirect3DDevice9** device) override;
  D3DRESOURCETYPE GetType() override;
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
  HRESULT Unlock() override;

  bool BlocksReset() const override { return m_pool == D3DPOOL_DEFAULT; }
  std::string Describe() const override;

  DWORD m_usage;
  DWORD m_format;  // FVF of a vertex buffer, index format of an index buffer
  D3DPOOL m_pool;
  UINT m_length;
  bool m_keepsBytes;
  std::vector<BYTE> m_bytes;  // all the bytes where kept, else empty
  bool m_locked = false;
  // The range and flags of the current lock; where the bytes are not kept,
  // the block made for it (empty while the backend's range is mapped).
  UINT m_lockOffset = 0;
  UINT m_lockSize = 0;
  DWORD m_lockFlags = 0;
  std::vector<BYTE> m_lockBytes;
  bool m_lockMapped = false;
};
using CNullVertexBuffer = TNullBuffer<IDirect3DVertexBuffer9>;
using CNullIndexBuffer = TNullBuffer<IDirect3DIndexBuffer9>;

template <class I>
class TNullShader : public TNullObject<I> {
 public:
  TNullShader(CCoreDevice* device, const char* kind, std::vector<DWORD> tokens)
      : TNullObject<I>(device, kind), m_tokens(std::move(tokens)) {}
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT GetFunction(void* data, UINT* size) override;
  std::vector<DWORD> m_tokens;
};
using CNullVertexShader = TNullShader<IDirect3DVertexShader9>;
using CNullPixelShader = TNullShader<IDirect3DPixelShader9>;

class CNullDeclaration : public TNullObject<IDirect3DVertexDeclaration9> {
 public:
  CNullDeclaration(CCoreDevice* device, std::vector<D3DVERTEXELEMENT9> elements)
      : TNullObject(device, "IDirect3DVertexDeclaration9"), m_elements(std::move(elements)) {}
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
  std::vector<D3DVERTEXELEMENT9> m_elements;  // with the end element
};

class CNullSwapChain : public TNullObject<IDirect3DSwapChain9> {
 public:
  // The device's own swap chain is owned by the device; additional ones by
  // the program.
  CNullSwapChain(CCoreDevice* device, const D3DPRESENT_PARAMETERS& parameters, bool implicit, UINT padding,
                 bool lockable);

  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const RGNDATA* dirtyRegion,
                  DWORD flags) override;
  HRESULT GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
  HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;

  bool BlocksReset() const override { return true; }
  std::string Describe() const override;

  D3DPRESENT_PARAMETERS m_parameters;
  std::vector<std::unique_ptr<CNullSurface>> m_backBuffers;
};

// Validates present parameters against the knobs and completes them (size
// from the window's client area, format from the desktop, one back buffer).
HRESULT XxxCompleteNullPresentParameters(const SXxxD3DNullConfig& config, UINT adapter, HWND focusWindow,
                                         D3DPRESENT_PARAMETERS* parameters);
// With the knob set, a full-screen device's size becomes the screen size.
void XxxNullFollowFullScreen(const SXxxD3DNullConfig& config, const D3DPRESENT_PARAMETERS& parameters);
// Checks of IDirect3D9 without logging, shared with the device.
HRESULT XxxNullCheckDeviceType(const SXxxD3DNullConfig& config, UINT adapter, D3DFORMAT displayFormat,
                               D3DFORMAT backBufferFormat, BOOL windowed);
HRESULT XxxNullCheckDeviceFormat(const SXxxD3DNullConfig& config, DWORD usage, D3DFORMAT format);
HRESULT XxxNullCheckDepthStencilMatch(const SXxxD3DNullConfig& config, D3DFORMAT renderTargetFormat,
                                      D3DFORMAT depthFormat);

IDirect3DDevice9* XxxCreateNullDevice(const SXxxD3DNullConfig& config, UINT adapter, HWND focusWindow,
                                      DWORD behaviourFlags, const D3DPRESENT_PARAMETERS& parameters);
// Makes the device of a CreateDevice whose arguments were checked; null when
// the backend cannot make one (CreateDevice answers D3DERR_NOTAVAILABLE).
using PFNXXXNULLDEVICEFACTORY = IDirect3DDevice9* (*)(const SXxxD3DNullConfig& config, UINT adapter,
                                                      HWND focusWindow, DWORD behaviourFlags,
                                                      const D3DPRESENT_PARAMETERS& parameters);
// An IDirect3D9 whose devices come from factory and whose answers come from
// its own configuration, which it keeps: neither the process's knobs nor
// the call log take part (a backend that draws for real).
IDirect3D9* XxxCreateNullDirect3D9With(PFNXXXNULLDEVICEFACTORY factory, const SXxxD3DNullConfig& config);
