// The Direct3D 9 objects the 3D engine calls: reference-counted interfaces
// with the interface's method names, argument order and results. Backends
// implement them; callers see only these classes. Every object starts with
// one reference; Get... calls that hand out an object add one.
#pragma once

#include "platform/d3d9/D3D9Types.h"

// Declared ahead because the resources below hand out their device while the device's methods take
// those resources; a pointer needs no full definition.
struct IDirect3DDevice9;

// Has the two counting methods only. There is no QueryInterface, so code that holds a base pointer
// cannot ask the object for another interface.
struct IUnknown {
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  // Protected, so that delete on an IUnknown pointer does not compile and its holder lets go with
  // Release. Being virtual, it makes the destructors of the interfaces below virtual too.
  virtual ~IUnknown() = default;
};

// Base of what has a resource type: surfaces, textures and buffers. Swap chains, shaders and
// declarations derive from IUnknown directly and have no GetType.
struct IDirect3DResource9 : IUnknown {
  // The device comes with a reference of its own, which the caller has to release.
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  virtual D3DRESOURCETYPE GetType() = 0;
};

struct IDirect3DSurface9 : IDirect3DResource9 {
  // Fills the caller's structure; unlike the Get... calls that return an object, it leaves nothing
  // to release.
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
  // rect null: the whole surface. A surface that is locked already cannot be
  // locked again.
  virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  // The pointer from LockRect must not be used after this. A drawing backend may store the pixels
  // at this point (see CCoreDevice::SurfaceUnlocked), so later writes could be lost.
  virtual HRESULT UnlockRect() = 0;
};

// The type SetTexture and GetTexture work with; IDirect3DTexture9 is the only interface here that
// derives from it.
struct IDirect3DBaseTexture9 : IDirect3DResource9 {
  // Levels are numbered from 0: a full chain of a 256 x 64 texture has 9 levels, 0 to 8.
  virtual DWORD GetLevelCount() = 0;
};

struct IDirect3DTexture9 : IDirect3DBaseTexture9 {
  virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
  // The level's surface shares the texture's reference count.
  virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
  // Step from row to row by the returned pitch, not by the width. In the DXT formats a row is a
  // line of 4 x 4 blocks, so a level 64 pixels high has 16 rows.
  virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  // Takes the same level as the matching LockRect.
  virtual HRESULT UnlockRect(UINT level) = 0;
};

struct IDirect3DVertexBuffer9 : IDirect3DResource9 {
  // size 0: from offset to the end.
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  // A backend hears of the written range here (CCoreDevice::BufferUnlocked), with the real length
  // in place of a size of 0: offset 200 and size 0 in a buffer of 1000 bytes arrive as 200 and
  // 800.
  virtual HRESULT Unlock() = 0;
};

struct IDirect3DIndexBuffer9 : IDirect3DResource9 {
  // Offset and size count bytes, not indices: with 16-bit indices, index 100 starts at byte 200.
  virtual HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) = 0;
  virtual HRESULT Unlock() = 0;
};

struct IDirect3DSwapChain9 : IUnknown {
  // Takes flags that the device's own Present lacks.
  virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const RGNDATA* dirtyRegion,
                          DWORD flags) = 0;
  virtual HRESULT GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) = 0;
  virtual HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) = 0;
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
};

struct IDirect3DVertexShader9 : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  // data null: *size receives the size in bytes of the tokens.
  virtual HRESULT GetFunction(void* data, UINT* size) = 0;
};

struct IDirect3DPixelShader9 : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  // Called twice as a rule: first with data null to learn the size in bytes, then with a block of
  // that size.
  virtual HRESULT GetFunction(void* data, UINT* size) = 0;
};

struct IDirect3DVertexDeclaration9 : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  // elements null: *count receives the number of elements with the end one.
  virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) = 0;
};

// CCoreDevice implements these methods with override, so a signature changed here has to change
// there as well. Most setters only record a state or binding that later draws read.
struct IDirect3DDevice9 : IUnknown {
  // Reset and cooperative level.
  virtual HRESULT TestCooperativeLevel() = 0;
  // The answer is in bytes in a 32-bit number, so it cannot express 4 GB or more.
  virtual UINT GetAvailableTextureMem() = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS9* caps) = 0;
  // Puts the states back to their defaults (see D3D9Formats.h), so the caller has to set its own
  // again afterwards.
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
  virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                          const RGNDATA* dirtyRegion) = 0;
  // Returns nothing, so a caller cannot learn from the call whether the ramp was taken.
  virtual void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) = 0;
  virtual void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) = 0;
  // The hardware cursor: an A8R8G8B8 surface with its hot spot; ShowCursor
  // answers the previous state.
  virtual HRESULT SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* surface) = 0;
  virtual BOOL ShowCursor(BOOL show) = 0;

  // Swap chains and surfaces.
  virtual HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain) = 0;
  virtual HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) = 0;
  virtual UINT GetNumberOfSwapChains() = 0;
  virtual HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                IDirect3DSurface9** surface) = 0;
  virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                     DWORD multiSampleQuality, BOOL lockable, IDirect3DSurface9** surface,
                                     HANDLE* sharedHandle) = 0;
  virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multiSample, DWORD multiSampleQuality,
                                            BOOL discard, IDirect3DSurface9** surface, HANDLE* sharedHandle) = 0;
  virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DSurface9** surface, HANDLE* sharedHandle) = 0;
  // The way to read a target that cannot be locked: its pixels are copied to a system memory
  // surface of the same size and format, which can.
  virtual HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) = 0;
  // In Direct3D 9 a new target 0 also resets the viewport to the whole target, so a smaller
  // viewport has to be set after this call.
  virtual HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) = 0;
  virtual HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) = 0;
  // Null leaves the device without a depth buffer.
  virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
  virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) = 0;

  // Resources.
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, HANDLE* sharedHandle) = 0;
  virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle) = 0;
  // The format, D3DFMT_INDEX16 or D3DFMT_INDEX32, fixes the size of an index here; the draw calls
  // do not name it again.
  virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) = 0;

  // Scenes and clearing.
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // With count 0 and rects null the whole viewport is cleared. Rectangles are clipped to the
  // viewport, so nothing outside it changes.
  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                        DWORD stencil) = 0;

  // Transforms, viewport, lights.
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT9* viewport) = 0;
  virtual HRESULT SetLight(DWORD index, const D3DLIGHT9* light) = 0;
  virtual HRESULT GetLight(DWORD index, D3DLIGHT9* light) = 0;
  virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
  virtual HRESULT GetLightEnable(DWORD index, BOOL* enable) = 0;

  // States and textures.
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  // Null empties the stage. The device keeps a reference to a bound texture, so one that its owner
  // has released lives on until it is unbound.
  virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) = 0;
  virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;
  virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
  virtual HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) = 0;

  // Drawing.
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
  // baseVertexIndex is added to each index and may be negative: with 100, index 5 reads vertex
  // 105. minVertexIndex and numVertices bound the indices before that addition. startIndex counts
  // indices: 3 listed triangles from 6 read indices 6 to 14.
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                       UINT numVertices, UINT startIndex, UINT primitiveCount) = 0;
  // Afterwards stream 0 and the index buffer are unset.
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                  UINT stride) = 0;

  // Vertex formats, shaders and constants.
  virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                          IDirect3DVertexDeclaration9** declaration) = 0;
  virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) = 0;
  virtual HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) = 0;
  // An FVF code and a declaration both describe the vertex layout, and the one set last counts.
  virtual HRESULT SetFVF(DWORD fvf) = 0;
  virtual HRESULT GetFVF(DWORD* fvf) = 0;
  virtual HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) = 0;
  // Null goes back to the fixed-function vertex pipeline.
  virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
  virtual HRESULT GetVertexShader(IDirect3DVertexShader9** shader) = 0;
  // Counts registers of four floats: start 10 and count 4 fill c10 to c13 and read 16 floats from
  // data.
  virtual HRESULT SetVertexShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) = 0;
  virtual HRESULT GetVertexShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) = 0;
  virtual HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) = 0;
  virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
  virtual HRESULT GetPixelShader(IDirect3DPixelShader9** shader) = 0;
  // The pixel shaders' float constants c0-c31 (D3DERR_INVALIDCALL past them).
  virtual HRESULT SetPixelShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) = 0;
  // Start 30 with count 2 just fits; count 3 would reach past c31.
  virtual HRESULT GetPixelShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) = 0;

  // Streams and indices.
  virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offsetInBytes, UINT stride) = 0;
  virtual HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offsetInBytes,
                                  UINT* stride) = 0;
  // Indexed draws read the buffer set here, so it has to be bound before them.
  virtual HRESULT SetIndices(IDirect3DIndexBuffer9* indices) = 0;
  virtual HRESULT GetIndices(IDirect3DIndexBuffer9** indices) = 0;
};

// Answers questions about adapters, modes and formats before any device exists, and then makes the
// device.
struct IDirect3D9 : IUnknown {
  virtual UINT GetAdapterCount() = 0;
  virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) = 0;
  virtual UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
  // mode runs from 0 to one less than GetAdapterModeCount gives for the same adapter and format.
  virtual HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* displayMode) = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) = 0;
  virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT displayFormat,
                                  D3DFORMAT backBufferFormat, BOOL windowed) = 0;
  virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                    D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
  // Quality values for the chosen type run from 0 to one less than *qualityLevels.
  virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat,
                                             BOOL windowed, D3DMULTISAMPLE_TYPE multiSampleType,
                                             DWORD* qualityLevels) = 0;
  virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                         D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
  virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) = 0;
  // The parameters are not const, as Direct3D may write the values it settled on back into them.
  virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviourFlags,
                               D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) = 0;
};

// Opens Direct3D 9 through the backend chosen at start-up. Null when the SDK
// version is not D3D_SDK_VERSION or the backend has no Direct3D.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);
