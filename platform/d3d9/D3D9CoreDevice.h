// What the backends' devices share: the states, bindings, checks and
// bookkeeping of a Direct3D 9 device and of the objects it makes. Each
// backend's device derives from it: the recording device adds the call log
// and the draw log as a layer over every call; the OpenGL device mirrors the
// states on its own objects and draws.
#pragma once

#include "platform/d3d9/D3D9NullInternal.h"

// The shared device: the states, bindings and checks live here and log
// nothing; a derived device mirrors them on its own objects. Which resources
// keep their pixels or bytes in memory is the device's choice (keepsImages,
// KeepsTextureImages, KeepsBufferBytes): the recording device keeps
// everything; one whose own objects hold a resource keeps only what the
// resource's pool promises.
class CCoreDevice : public IDirect3DDevice9 {
 public:
  // The core itself logs nothing: the recording device is a layer over it
  // that logs the calls of the device and of the objects it makes (see
  // NewSurface and the others).
  // keepsImages: render targets and back buffers keep their pixels in
  // memory between locks (false for a backend whose own objects hold them).
  CCoreDevice(const SXxxD3DNullConfig& config, UINT adapter, HWND focusWindow, DWORD behaviourFlags,
              const D3DPRESENT_PARAMETERS& parameters, bool keepsImages);
  ~CCoreDevice() override;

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
  HRESULT SetPixelShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) override;
  HRESULT GetPixelShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) override;

  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offsetInBytes, UINT stride) override;
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offsetInBytes, UINT* stride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override;
  HRESULT GetIndices(IDirect3DIndexBuffer9** indices) override;

  // Bookkeeping of the objects made by this device.
  void Track(CNullTracked* object) { m_objects.insert(object); }
  void Untrack(CNullTracked* object) { m_objects.erase(object); }
  DWORD m_id;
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
  // The objects the device makes: the core's own, or a derived device's
  // that add to their calls (the recording device's log them).
  virtual std::unique_ptr<CNullSurface> NewSurface(const D3DSURFACE_DESC& desc, UINT padding, bool lockable);
  virtual CNullTexture* NewTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                   D3DPOOL pool, UINT padding, bool keepsImages);
  virtual CNullVertexBuffer* NewVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, bool keepsBytes);
  virtual CNullIndexBuffer* NewIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           bool keepsBytes);
  virtual CNullVertexShader* NewVertexShader(std::vector<DWORD> tokens);
  virtual CNullPixelShader* NewPixelShader(std::vector<DWORD> tokens);
  virtual CNullDeclaration* NewDeclaration(std::vector<D3DVERTEXELEMENT9> elements);
  virtual std::unique_ptr<CNullSwapChain> NewSwapChain(const D3DPRESENT_PARAMETERS& parameters, bool implicit,
                                                       UINT padding, bool lockable);

  // Called while an object of this device is destroyed.
  virtual void ObjectDestroyed(CNullTracked* /*object*/) {}
  // Called when an additional swap chain of this device presents; the
  // source rectangle is the caller's (null: the whole back buffer).
  virtual void SwapChainPresented(CNullSwapChain* /*swapChain*/, const RECT* /*sourceRect*/) {}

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

  // Makes the swap chain, back buffers and depth buffer of the device and
  // sets the states to their defaults: the derived device's constructor
  // calls it first, so that the objects are the derived device's own.
  void Initialise();

  // Replaces a binding, keeping the device's references right.
  template <class T>
  void Rebind(T*& slot, T* object);
  void UnbindAll();
  void SetDefaults();
  void BuildImplicitObjects();
  void ReleaseImplicitObjects();
  HRESULT CheckDraw(D3DPRIMITIVETYPE type, UINT primitiveCount) const;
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
  static constexpr UINT kPixelShaderConstants = 32;
  float m_pixelConstants[kPixelShaderConstants * 4] = {};
};
