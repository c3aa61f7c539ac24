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

class CNullDevice;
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
// of a recorded object are logged, else 0 (nothing reads it then).
DWORD RecordedObjectId(IUnknown* object);
inline DWORD LoggedObjectId(bool recorded, IUnknown* object) {
  return !recorded || g_bCallsQuiet.load(std::memory_order_relaxed) ? 0 : RecordedObjectId(object);
}
void Report(const std::string& line);
DWORD NextObjectId();

// One logged call: the constructor logs it, Finish stores the result. The
// calls of objects that are not recorded (another backend's, which uses
// these objects for its own) are neither logged nor failed on purpose.
class CCall {
 public:
  CCall(bool recorded, const char* method, std::initializer_list<DWORD> args) {
    if (!recorded || g_bCallsQuiet.load(std::memory_order_relaxed)) {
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
  CNullTracked(CNullDevice* device, const char* kind);
  virtual ~CNullTracked();
  CNullTracked(const CNullTracked&) = delete;
  CNullTracked& operator=(const CNullTracked&) = delete;

  DWORD m_id;
  CNullDevice* m_device;  // null once the device is gone
  // Whether its calls go to the call log and take injected failures (its
  // device's choice).
  bool m_recorded;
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
  TNullObject(CNullDevice* device, const char* kind) : CNullTracked(device, kind) {}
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
  // The block, made (zeros) when it was not there.
  BYTE* Bits();
  void Release() { std::vector<BYTE>().swap(bits); }
};
// An image of the layout without its block (see SNullImage).
SNullImage XxxMakeNullImage(D3DFORMAT format, UINT width, UINT height, UINT padding);

class CNullTexture;

class CNullSurface final : public TNullObject<IDirect3DSurface9> {
 public:
  CNullSurface(CNullDevice* device, const D3DSURFACE_DESC& desc, UINT padding, bool lockable);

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
  bool TakeImage(std::vector<BYTE>* bits);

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
};

class CNullTexture final : public TNullObject<IDirect3DTexture9> {
 public:
  // keepsImages: the levels' pixels stay in memory between locks (see
  // CNullSurface::m_keepsImage).
  CNullTexture(CNullDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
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
class TNullBuffer final : public TNullObject<I> {
 public:
  // keepsBytes: the bytes stay in memory (m_bytes); else the backend's own
  // buffer holds them and a lock hands out its mapped range or a block made
  // for the lock.
  TNullBuffer(CNullDevice* device, const char* kind, UINT length, DWORD usage, DWORD format, D3DPOOL pool,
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
class TNullShader final : public TNullObject<I> {
 public:
  TNullShader(CNullDevice* device, const char* kind, std::vector<DWORD> tokens)
      : TNullObject<I>(device, kind), m_tokens(std::move(tokens)) {}
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT GetFunction(void* data, UINT* size) override;
  std::vector<DWORD> m_tokens;
};
using CNullVertexShader = TNullShader<IDirect3DVertexShader9>;
using CNullPixelShader = TNullShader<IDirect3DPixelShader9>;

class CNullDeclaration final : public TNullObject<IDirect3DVertexDeclaration9> {
 public:
  CNullDeclaration(CNullDevice* device, std::vector<D3DVERTEXELEMENT9> elements)
      : TNullObject(device, "IDirect3DVertexDeclaration9"), m_elements(std::move(elements)) {}
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
  std::vector<D3DVERTEXELEMENT9> m_elements;  // with the end element
};

class CNullSwapChain final : public TNullObject<IDirect3DSwapChain9> {
 public:
  // The device's own swap chain is owned by the device; additional ones by
  // the program.
  CNullSwapChain(CNullDevice* device, const D3DPRESENT_PARAMETERS& parameters, bool implicit, UINT padding,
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

// The device of this backend. A backend that draws for real derives from it:
// the states, bindings and checks stay here, and the derived device mirrors
// them on its own objects. Which resources keep their pixels or bytes in
// memory is the device's choice (keepsImages, KeepsTextureImages,
// KeepsBufferBytes): this backend keeps everything; one whose own objects
// hold a resource keeps only what the resource's pool promises.
class CNullDevice : public IDirect3DDevice9 {
 public:
  // recorded: the device's calls (and its objects') go to the call log, its
  // draws to the draw log, and the queued results and injected failures
  // apply to them; false for a backend that draws for real.
  // keepsImages: render targets and back buffers keep their pixels in
  // memory between locks (false for a backend whose own objects hold them).
  CNullDevice(const SXxxD3DNullConfig& config, UINT adapter, HWND focusWindow, DWORD behaviourFlags,
              const D3DPRESENT_PARAMETERS& parameters, bool recorded = true, bool keepsImages = true);
  ~CNullDevice() override;

  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                  const RGNDATA* dirtyRegion) override;
  void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override;
  void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) override;
  HRESULT SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* surface) override;  // D3D9NullCursor.cpp
  BOOL ShowCursor(BOOL show) override;

  HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain) override;
  HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) override;
  UINT GetNumberOfSwapChains() override;
  HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                        IDirect3DSurface9** surface) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                             DWORD multiSampleQuality, BOOL lockable, IDirect3DSurface9** surface,
                             HANDLE* sharedHandle) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    DWORD multiSampleQuality, BOOL discard, IDirect3DSurface9** surface,
                                    HANDLE* sharedHandle) override;
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, HANDLE* sharedHandle) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) override;
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, HANDLE* sharedHandle) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                             HANDLE* sharedHandle) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) override;

  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) override;

  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT9* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT9* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;

  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex, UINT numVertices,
                               UINT startIndex, UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride) override;

  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                  IDirect3DVertexDeclaration9** declaration) override;
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) override;
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) override;
  HRESULT SetFVF(DWORD fvf) override;
  HRESULT GetFVF(DWORD* fvf) override;
  HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
  HRESULT SetVertexShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) override;
  HRESULT GetVertexShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) override;
  HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
  HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;

  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offsetInBytes, UINT stride) override;
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offsetInBytes, UINT* stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override;
  HRESULT GetIndices(IDirect3DIndexBuffer9** indices) override;

  // Bookkeeping of the objects made by this device.
  void Track(CNullTracked* object) { m_objects.insert(object); }
  void Untrack(CNullTracked* object) { m_objects.erase(object); }
  DWORD m_id;
  bool m_recorded;
  bool m_keepsImages;
  SXxxD3DNullConfig m_config;

  // The bytes the device's objects hold in memory now (pixels, depth
  // values, buffer bytes, locks' blocks).
  size_t MemoryCopyBytes() const;

  // Whether a new texture of the pool, usage and format keeps its levels'
  // pixels in memory between locks, and a new vertex or index buffer its
  // bytes; this backend keeps everything.
  virtual bool KeepsTextureImages(D3DPOOL /*pool*/, DWORD /*usage*/, D3DFORMAT /*format*/) const { return true; }
  virtual bool KeepsBufferBytes(D3DPOOL /*pool*/) const { return true; }

  // Called before every call that changes what the draws so far read
  // (states, bindings, constants, targets, resources) or reads what they
  // drew: a backend that holds a draw back, to join it with the next one,
  // issues it here. Setters that leave a value as it is do not call it.
  virtual void Settle() {}

  // Called by a surface of this device right before a lock hands out its
  // pixels, and after an unlock; a drawing backend fetches or stores them.
  virtual void SurfaceLocking(CNullSurface* /*surface*/) {}
  virtual void SurfaceUnlocked(CNullSurface* /*surface*/) {}
  // Called after a vertex or index buffer of this device is unlocked, with
  // the range that was locked (offset and length, never 0), its bytes
  // (null when the lock handed out the backend's mapped range) and the
  // lock's flags.
  virtual void BufferUnlocked(CNullTracked* /*buffer*/, const BYTE* /*bytes*/, UINT /*offset*/, UINT /*length*/,
                              DWORD /*flags*/) {}
  // A lock of a buffer that keeps no bytes: the backend's range mapped for
  // it, or null for a block of memory; FetchBuffer fills such a block with
  // what the buffer holds (not called for D3DLOCK_DISCARD).
  virtual BYTE* MapBuffer(CNullTracked* /*buffer*/, UINT /*offset*/, UINT /*length*/, DWORD /*flags*/) {
    return nullptr;
  }
  virtual void FetchBuffer(CNullTracked* /*buffer*/, UINT /*offset*/, UINT /*length*/, BYTE* /*bytes*/) {}
  // Called while an object of this device is destroyed.
  virtual void ObjectDestroyed(CNullTracked* /*object*/) {}
  // Called when an additional swap chain of this device presents.
  virtual void SwapChainPresented(CNullSwapChain* /*swapChain*/) {}

 protected:
  // Fills one rectangle (left, top, right, bottom; clipped to the viewport,
  // not yet to the surfaces) of a Clear whose arguments were checked.
  virtual void FillCleared(const LONG area[4], DWORD flags, D3DCOLOR colour, float z, DWORD stencil);

  static constexpr UINT kMaxStreams = 16;
  static constexpr UINT kShaderConstants = 256;
  static constexpr UINT kMaxLights = 1024;

  struct SStream {
    CNullVertexBuffer* buffer = nullptr;
    UINT offset = 0;
    UINT stride = 0;
  };
  struct SLight {
    D3DLIGHT9 light;
    bool enabled;
  };

  // Replaces a binding, keeping the device's references right.
  template <class T>
  void Rebind(T*& slot, T* object);
  void UnbindAll();
  void SetDefaults();
  void BuildImplicitObjects();
  void ReleaseImplicitObjects();
  HRESULT CheckDraw(D3DPRIMITIVETYPE type, UINT primitiveCount) const;
  SXxxD3DDraw DrawRecord(const char* method, D3DPRIMITIVETYPE type, UINT primitiveCount) const;
  CNullSurface* RenderTarget0() const { return m_renderTargets[0]; }

  ULONG m_refs = 1;
  UINT m_adapter;
  HWND m_focusWindow;
  D3DPRESENT_PARAMETERS m_parameters;
  std::set<CNullTracked*> m_objects;
  std::unique_ptr<CNullSwapChain> m_swapChain;
  std::unique_ptr<CNullSurface> m_autoDepth;
  bool m_inScene = false;

  DWORD m_renderStates[XXX_D3DRS_COUNT];
  DWORD m_stageStates[XXX_D3D_TEXTURE_STAGES][XXX_D3DTSS_COUNT];
  DWORD m_samplerStates[XXX_D3D_SAMPLERS][XXX_D3DSAMP_COUNT];
  std::vector<std::pair<DWORD, D3DMATRIX>> m_transforms;
  std::vector<std::pair<DWORD, SLight>> m_lights;
  D3DVIEWPORT9 m_viewport;
  D3DGAMMARAMP m_gamma;
  BOOL m_cursorShown = FALSE;
  CNullTexture* m_textures[XXX_D3D_SAMPLERS] = {};
  CNullSurface* m_renderTargets[4] = {};
  CNullSurface* m_depthStencil = nullptr;
  CNullVertexShader* m_vertexShader = nullptr;
  CNullPixelShader* m_pixelShader = nullptr;
  CNullDeclaration* m_declaration = nullptr;
  DWORD m_fvf = 0;
  SStream m_streams[kMaxStreams];
  CNullIndexBuffer* m_indices = nullptr;
  float m_constants[kShaderConstants * 4];
};
