// The recording device: the shared device with the call log as a layer over
// every call of the device and of the objects it makes. Each call is logged with its arguments, takes the failure
// injected for it before anything else, and stores its result; draws that
// pass the checks go to the draw log as made.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d9/D3D9CoreDevice.h"
#include "platform/d3d9/D3D9Formats.h"

using NXxxD3DNull::CCall;
using NXxxD3DNull::Given;
using NXxxD3DNull::LoggedObjectId;

namespace {

// The recording device's objects: the shared objects with their calls
// logged.
class CLoggedSurface final : public CNullSurface {
 public:
  using CNullSurface::CNullSurface;

  // While calls are logged the pixels arrive through a logged lock and
  // copy, not handed over.
  bool TakeImage(std::vector<BYTE>* bits) override {
    // False leaves *bits untouched, so the caller still has its block and can go through LockRect
    // and UnlockRect, which do reach the log. The flag is read on its own with relaxed order, so
    // it must not be relied on to publish other data between threads.
    if (!NXxxD3DNull::g_bCallsQuiet.load(std::memory_order_relaxed)) return false;
    return CNullSurface::TakeImage(bits);
  }

  // The pattern of nearly every override here: a CCall takes the name and arguments, an injected
  // failure returns before the real work, and otherwise the base result passes through Finish on
  // its way out. The base method is named with its class because a plain GetDevice call would
  // dispatch back to this override and recurse without end.
  HRESULT GetDevice(IDirect3DDevice9** device) override {
    CCall call("IDirect3DSurface9::GetDevice", {m_id});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CNullSurface::GetDevice(device));
  }

  // An injected failure returns before the base class runs, so the caller's desc is left exactly
  // as it was. Code that reads it without checking the result sees its own old contents.
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override {
    CCall call("IDirect3DSurface9::GetDesc", {m_id});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CNullSurface::GetDesc(desc));
  }

  // The log tells a whole-surface lock from a partial one only by a 0 or 1 for rect; the
  // rectangle's coordinates are not kept. With an injected failure the surface is not locked and
  // *locked is not written, so no UnlockRect is owed.
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    CCall call("IDirect3DSurface9::LockRect", {m_id, Given(rect), flags});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CNullSurface::LockRect(locked, rect, flags));
  }

  // An injected failure here skips the real unlock, so a surface that was locked stays locked and
  // a further UnlockRect is needed to end the lock.
  HRESULT UnlockRect() override {
    CCall call("IDirect3DSurface9::UnlockRect", {m_id});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CNullSurface::UnlockRect());
  }
};

class CLoggedTexture final : public CNullTexture {
 public:
  using CNullTexture::CNullTexture;

  HRESULT GetDevice(IDirect3DDevice9** device) override {
    CCall call("IDirect3DTexture9::GetDevice", {m_id});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CNullTexture::GetDevice(device));
  }

  // The return value is a count, not an HRESULT, so there is no injected result to hand back and
  // the log entry gets D3D_OK. The count itself does not appear in the log.
  DWORD GetLevelCount() override {
    CCall call("IDirect3DTexture9::GetLevelCount", {m_id});
    call.Finish(D3D_OK);
    return CNullTexture::GetLevelCount();
  }

  // The texture's identifier comes first and the level second, so the entry for level 2 of object
  // 5 has the arguments (5, 2).
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
    CCall call("IDirect3DTexture9::GetLevelDesc", {m_id, level});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CNullTexture::GetLevelDesc(level, desc));
  }

  // Only the texture and level are logged. The identifier of the surface handed out is not among
  // the arguments; a test that needs it must ask for it with XxxD3DNullObjectId.
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override {
    CCall call("IDirect3DTexture9::GetSurfaceLevel", {m_id, level});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CNullTexture::GetSurfaceLevel(level, surface));
  }

  // Logged under the texture's name with the level as an extra argument, so a search for
  // "IDirect3DSurface9::LockRect" does not match this entry. The order is identifier, level, rect
  // given or not, flags.
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    CCall call("IDirect3DTexture9::LockRect", {m_id, level, Given(rect), flags});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CNullTexture::LockRect(level, locked, rect, flags));
  }

  // The level must be the one that was locked. As with surfaces, an injected failure leaves that
  // level's lock in place.
  HRESULT UnlockRect(UINT level) override {
    CCall call("IDirect3DTexture9::UnlockRect", {m_id, level});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CNullTexture::UnlockRect(level));
  }
};

template <class I>
class TLoggedBuffer final : public TNullBuffer<I> {
 public:
  using TNullBuffer<I>::TNullBuffer;

  HRESULT GetDevice(IDirect3DDevice9** device) override {
    // One template serves vertex and index buffers, so the interface part of the name is taken
    // from m_kind at run time. The string is a local declared before call, so it is destroyed
    // after it and the pointer passed to CCall stays valid for the whole call. The this-> is
    // needed because m_kind belongs to a base that depends on I.
    const std::string name = std::string(this->m_kind) + "::GetDevice";
    CCall call(name.c_str(), {this->m_id});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(TNullBuffer<I>::GetDevice(device));
  }

  // Offset and size are logged as the caller passed them, before the base class has checked or
  // interpreted them. An injected failure leaves *data unwritten, so the caller must not use the
  // pointer after a failed result.
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override {
    const std::string name = std::string(this->m_kind) + "::Lock";
    CCall call(name.c_str(), {this->m_id, offset, size, flags});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(TNullBuffer<I>::Lock(offset, size, data, flags));
  }

  // With an injected failure the base Unlock does not run, so whatever it does with the written
  // bytes has not happened either.
  HRESULT Unlock() override {
    const std::string name = std::string(this->m_kind) + "::Unlock";
    CCall call(name.c_str(), {this->m_id});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(TNullBuffer<I>::Unlock());
  }
};

template <class I>
class TLoggedShader final : public TNullShader<I> {
 public:
  using TNullShader<I>::TNullShader;

  // The same run-time naming as for buffers: the name starts with the interface string that
  // NewVertexShader or NewPixelShader gave to the constructor, so the two kinds of shader can be
  // told apart in the log and in XxxD3DNullFailCall.
  HRESULT GetDevice(IDirect3DDevice9** device) override {
    const std::string name = std::string(this->m_kind) + "::GetDevice";
    CCall call(name.c_str(), {this->m_id});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(TNullShader<I>::GetDevice(device));
  }

  // Direct3D callers usually call this twice, first with null data to learn the size and then with
  // a buffer. The second logged argument tells the two apart: 0 for the size query, 1 for the
  // copy. The size pointer and its value are not logged.
  HRESULT GetFunction(void* data, UINT* size) override {
    const std::string name = std::string(this->m_kind) + "::GetFunction";
    CCall call(name.c_str(), {this->m_id, Given(data)});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(TNullShader<I>::GetFunction(data, size));
  }
};

class CLoggedDeclaration final : public CNullDeclaration {
 public:
  using CNullDeclaration::CNullDeclaration;

  HRESULT GetDevice(IDirect3DDevice9** device) override {
    CCall call("IDirect3DVertexDeclaration9::GetDevice", {m_id});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CNullDeclaration::GetDevice(device));
  }

  // As with a shader's GetFunction, the logged 0 or 1 for elements separates a query for the count
  // from a copy of the elements. The count is not logged.
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override {
    CCall call("IDirect3DVertexDeclaration9::GetDeclaration", {m_id, Given(elements)});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CNullDeclaration::GetDeclaration(elements, count));
  }
};

class CLoggedSwapChain final : public CNullSwapChain {
 public:
  using CNullSwapChain::CNullSwapChain;

  // The destination window is passed on to the base class but left out of the log, so the five
  // logged words are the chain's identifier, three given-or-null marks and the flags.
  // IDirect3DDevice9::Present logs under its own name with only the three marks.
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const RGNDATA* dirtyRegion, DWORD flags) override {
    CCall call("IDirect3DSwapChain9::Present",
               {m_id, Given(sourceRect), Given(destRect), Given(dirtyRegion), flags});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CNullSwapChain::Present(sourceRect, destRect, destWindow, dirtyRegion, flags));
  }

  // The chain is identified by its own identifier here, while the device's GetBackBuffer logs a
  // chain index in the same position. Entries of the two methods cannot be compared argument by
  // argument.
  HRESULT GetBackBuffer(UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override {
    CCall call("IDirect3DSwapChain9::GetBackBuffer", {m_id, backBuffer, type});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CNullSwapChain::GetBackBuffer(backBuffer, type, surface));
  }

  // The parameters pointer is not logged, so a null one can show in the log only through the
  // result.
  HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) override {
    CCall call("IDirect3DSwapChain9::GetPresentParameters", {m_id});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CNullSwapChain::GetPresentParameters(parameters));
  }

  HRESULT GetDevice(IDirect3DDevice9** device) override {
    CCall call("IDirect3DSwapChain9::GetDevice", {m_id});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CNullSwapChain::GetDevice(device));
  }
};

class CNullDevice final : public CCoreDevice {
 public:
  CNullDevice(const SXxxD3DNullConfig& config, UINT adapter, HWND focusWindow, DWORD behaviourFlags,
              const D3DPRESENT_PARAMETERS& parameters)
      : CCoreDevice(config, adapter, focusWindow, behaviourFlags, parameters, /*keepsImages=*/true) {
    // Called from this constructor's body and not left to the base constructor, because while
    // CCoreDevice is being constructed virtual calls do not reach the overrides of this class.
    // Here they do, so anything made through the New... factories is a logged object. Moving the
    // call into the base would lose that.
    Initialise();
  }

  // The factories are where the logging layer gets into the objects: the shared device asks for a
  // surface, texture or buffer and receives the logged subclass. A new kind of object needs its
  // own override here, or its calls go unlogged. Surfaces and swap chains are handed over as
  // unique_ptr, so the receiver owns them; the other factories return raw pointers.
  std::unique_ptr<CNullSurface> NewSurface(const D3DSURFACE_DESC& desc, UINT padding, bool lockable) override {
    return std::make_unique<CLoggedSurface>(this, desc, padding, lockable);
  }
  CNullTexture* NewTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                           UINT padding, bool keepsImages) override {
    return new CLoggedTexture(this, width, height, levels, usage, format, pool, padding, keepsImages);
  }
  // The interface string names the buffer kind to the shared template. It must match the spelling
  // used in the "Interface::Method" call names, since log searches and injected failures go by
  // that text.
  CNullVertexBuffer* NewVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, bool keepsBytes) override {
    return new TLoggedBuffer<IDirect3DVertexBuffer9>(this, "IDirect3DVertexBuffer9", length, usage, fvf, pool,
                                                     keepsBytes);
  }
  CNullIndexBuffer* NewIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   bool keepsBytes) override {
    return new TLoggedBuffer<IDirect3DIndexBuffer9>(this, "IDirect3DIndexBuffer9", length, usage, format, pool,
                                                    keepsBytes);
  }
  // The tokens arrive by value and are moved into the shader, so the shader has its own storage
  // and does not depend on the memory the application passed to CreateVertexShader.
  CNullVertexShader* NewVertexShader(std::vector<DWORD> tokens) override {
    return new TLoggedShader<IDirect3DVertexShader9>(this, "IDirect3DVertexShader9", std::move(tokens));
  }
  CNullPixelShader* NewPixelShader(std::vector<DWORD> tokens) override {
    return new TLoggedShader<IDirect3DPixelShader9>(this, "IDirect3DPixelShader9", std::move(tokens));
  }
  CNullDeclaration* NewDeclaration(std::vector<D3DVERTEXELEMENT9> elements) override {
    return new CLoggedDeclaration(this, std::move(elements));
  }
  std::unique_ptr<CNullSwapChain> NewSwapChain(const D3DPRESENT_PARAMETERS& parameters, bool implicit, UINT padding,
                                               bool lockable) override {
    return std::make_unique<CLoggedSwapChain>(this, parameters, implicit, padding, lockable);
  }

  // The overrides from here on follow the same pattern as the objects above. The ones that differ
  // are the methods without an HRESULT result, which have no injected failure to return,
  // TestCooperativeLevel and Reset, which also draw on their queues, and the three draw calls,
  // which add to the draw log.
  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
  HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const RGNDATA* dirtyRegion) override;
  void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override;
  void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) override;
  HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain) override;
  HRESULT GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) override;
  UINT GetNumberOfSwapChains() override;
  HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) override;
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
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** buffer,
                            HANDLE* sharedHandle) override;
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
  HRESULT SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* surface) override;
  BOOL ShowCursor(BOOL show) override;

 private:
  // The draw log's record of a draw with the device's bindings now.
  SXxxD3DDraw DrawRecord(const char* method, D3DPRIMITIVETYPE type, UINT primitiveCount) const;
};

}  // namespace

// The way into this file for the rest of the backend, since the device class itself is in an
// unnamed namespace. The device comes from plain new, so a failed allocation throws and does not
// give null.
IDirect3DDevice9* XxxCreateNullDevice(const SXxxD3DNullConfig& config, UINT adapter, HWND focusWindow,
                                      DWORD behaviourFlags, const D3DPRESENT_PARAMETERS& parameters) {
  return new CNullDevice(config, adapter, focusWindow, behaviourFlags, parameters);
}

// Reads the bindings at the moment of the call, so it matters whether a caller runs it before or
// after the draw. Objects are stored as identifiers, not pointers: the record holds no references,
// keeps nothing alive, and stays meaningful after the objects are released because identifiers are
// never reused.
SXxxD3DDraw CNullDevice::DrawRecord(const char* method, D3DPRIMITIVETYPE type, UINT primitiveCount) const {
  // The empty braces set every field to zero, so fields that belong to another kind of draw read
  // 0. A DrawPrimitive record, for example, has numVertices 0 and startIndex 0. Callers fill in
  // only their own fields afterwards.
  SXxxD3DDraw draw{};
  draw.method = method;
  draw.type = type;
  draw.primitiveCount = primitiveCount;
  draw.fvf = m_fvf;
  draw.vertexShader = m_vertexShader != nullptr ? m_vertexShader->m_id : 0;
  draw.pixelShader = m_pixelShader != nullptr ? m_pixelShader->m_id : 0;
  draw.declaration = m_declaration != nullptr ? m_declaration->m_id : 0;
  // Only stream 0 is recorded; buffers bound to other streams leave no trace in the draw log and
  // have to be followed through the SetStreamSource calls.
  draw.stream0 = m_streams[0].buffer != nullptr ? m_streams[0].buffer->m_id : 0;
  draw.stream0Offset = m_streams[0].offset;
  draw.stride = m_streams[0].stride;
  draw.indices = m_indices != nullptr ? m_indices->m_id : 0;
  // Every stage gets an entry, with 0 where nothing is bound, so a stale texture left on a higher
  // stage shows up in the record.
  for (DWORD stage = 0; stage < XXX_D3D_TEXTURE_STAGES; ++stage) {
    draw.textures[stage] = m_textures[stage] != nullptr ? m_textures[stage]->m_id : 0;
  }
  return draw;
}

// Three sources can decide the answer. An injected failure comes first and leaves the queue alone;
// then the shared device gives its own answer, and a queued result takes its place.
HRESULT CNullDevice::TestCooperativeLevel() {
  CCall call("IDirect3DDevice9::TestCooperativeLevel", {});
  if (call.Injected()) return call.InjectedResult();
  HRESULT result = CCoreDevice::TestCooperativeLevel();
  // The result is passed by address so that a queued entry can overwrite the shared device's
  // answer before it is logged and returned.
  NXxxD3DNull::PopCooperativeLevel(&result);
  return call.Finish(result);
}

// The amount is returned but not logged. The entry gets D3D_OK because the method has no result
// code of its own.
UINT CNullDevice::GetAvailableTextureMem() {
  CCall call("IDirect3DDevice9::GetAvailableTextureMem", {});
  call.Finish(D3D_OK);
  return CCoreDevice::GetAvailableTextureMem();
}

// Unlike most getters this one logs whether the destination was given, so a call with null caps
// can be recognised in the log by its argument.
HRESULT CNullDevice::GetDeviceCaps(D3DCAPS9* caps) {
  CCall call("IDirect3DDevice9::GetDeviceCaps", {Given(caps)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetDeviceCaps(caps));
}

// An injected failure is taken before the queue is looked at, so it does not use up a queued
// result; the next Reset still finds it.
HRESULT CNullDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
  CCall call("IDirect3DDevice9::Reset", {Given(parameters)});
  if (call.Injected()) return call.InjectedResult();
  HRESULT queued = D3D_OK;
  // One queued entry is used per call. A failure is returned at once with the device untouched,
  // while a queued success falls through to the real reset, whose own result is then the one
  // returned. Queuing D3D_OK and then a failure therefore gives one ordinary Reset followed by one
  // that fails.
  if (NXxxD3DNull::PopReset(&queued) && FAILED(queued)) return call.Finish(queued);
  return call.Finish(CCoreDevice::Reset(parameters));
}

// The window is passed on but not logged. An injected failure returns before the shared device
// presents anything, which lets a test drive the caller's handling of a lost device.
HRESULT CNullDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                             const RGNDATA* dirtyRegion) {
  CCall call("IDirect3DDevice9::Present", {Given(sourceRect), Given(destRect), Given(dirtyRegion)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::Present(sourceRect, destRect, destWindow, dirtyRegion));
}

void CNullDevice::SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) {
  CCall call("IDirect3DDevice9::SetGammaRamp", {swapChain, flags, Given(ramp)});
  CCoreDevice::SetGammaRamp(swapChain, flags, ramp);
  // Direct3D gives this method no result, so the one in the log is worked out here: swap chain 0
  // with a ramp logs D3D_OK, swap chain 1 or a null ramp logs D3DERR_INVALIDCALL. The application
  // cannot see it. If the shared device's conditions change, this test has to change with them.
  call.Finish(swapChain != 0 || ramp == nullptr ? D3DERR_INVALIDCALL : D3D_OK);
}

// The same rule as in SetGammaRamp decides the logged result. The ramp's contents are not logged
// in either direction.
void CNullDevice::GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) {
  CCall call("IDirect3DDevice9::GetGammaRamp", {swapChain, Given(ramp)});
  CCoreDevice::GetGammaRamp(swapChain, ramp);
  call.Finish(swapChain != 0 || ramp == nullptr ? D3DERR_INVALIDCALL : D3D_OK);
}

// The parameters are logged only as given or null. Sizes and formats of the requested chain have
// to be read back through the chain's GetPresentParameters.
HRESULT CNullDevice::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain) {
  CCall call("IDirect3DDevice9::CreateAdditionalSwapChain", {Given(parameters)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::CreateAdditionalSwapChain(parameters, swapChain));
}

// The index is logged before any range check, so a request for a chain that does not exist is
// still visible with the index that was asked for.
HRESULT CNullDevice::GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) {
  CCall call("IDirect3DDevice9::GetSwapChain", {index});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetSwapChain(index, swapChain));
}

// Finish comes before the count is fetched, which is harmless to the entry because the count is
// not part of it.
UINT CNullDevice::GetNumberOfSwapChains() {
  CCall call("IDirect3DDevice9::GetNumberOfSwapChains", {});
  call.Finish(D3D_OK);
  return CCoreDevice::GetNumberOfSwapChains();
}

// The logged order is swap chain, back buffer, type. An injected failure leaves *surface
// unwritten.
HRESULT CNullDevice::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                   IDirect3DSurface9** surface) {
  CCall call("IDirect3DDevice9::GetBackBuffer", {swapChain, backBuffer, type});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetBackBuffer(swapChain, backBuffer, type, surface));
}

HRESULT CNullDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                        DWORD multiSampleQuality, BOOL lockable, IDirect3DSurface9** surface,
                                        HANDLE* sharedHandle) {
  // BOOL is a signed int, and a braced list of DWORDs does not accept a narrowing conversion from
  // a signed variable, hence the cast on lockable. The output pointer and the shared handle are
  // passed on without being logged.
  CCall call("IDirect3DDevice9::CreateRenderTarget",
             {width, height, format, multiSample, multiSampleQuality, static_cast<DWORD>(lockable)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::CreateRenderTarget(width, height, format, multiSample, multiSampleQuality, lockable,
                                                     surface, sharedHandle));
}

// Takes the same six logged positions as CreateRenderTarget, except that the last one is discard
// and not lockable.
HRESULT CNullDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                               D3DMULTISAMPLE_TYPE multiSample, DWORD multiSampleQuality, BOOL discard,
                                               IDirect3DSurface9** surface, HANDLE* sharedHandle) {
  CCall call("IDirect3DDevice9::CreateDepthStencilSurface",
             {width, height, format, multiSample, multiSampleQuality, static_cast<DWORD>(discard)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::CreateDepthStencilSurface(width, height, format, multiSample, multiSampleQuality,
                                                            discard, surface, sharedHandle));
}

// The pool is logged last, so a test can check that a surface meant for reading back was asked for
// in D3DPOOL_SYSTEMMEM.
HRESULT CNullDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                 IDirect3DSurface9** surface, HANDLE* sharedHandle) {
  CCall call("IDirect3DDevice9::CreateOffscreenPlainSurface", {width, height, format, pool});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::CreateOffscreenPlainSurface(width, height, format, pool, surface, sharedHandle));
}

// Both surfaces appear by identifier, source first and destination second. When an injected
// failure fires nothing is copied and the destination keeps its earlier pixels.
HRESULT CNullDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) {
  CCall call("IDirect3DDevice9::GetRenderTargetData",
             {LoggedObjectId(renderTarget), LoggedObjectId(destination)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetRenderTargetData(renderTarget, destination));
}

// A null surface is logged as 0, so unbinding a target reads as (index, 0). On an injected failure
// the previous target stays bound, and later draws and clears go to it.
HRESULT CNullDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  CCall call("IDirect3DDevice9::SetRenderTarget", {index, LoggedObjectId(surface)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetRenderTarget(index, surface));
}

HRESULT CNullDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  CCall call("IDirect3DDevice9::GetRenderTarget", {index});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetRenderTarget(index, surface));
}

// A logged 0 means that depth-stencil was switched off by passing null. An injected failure keeps
// the previous surface bound.
HRESULT CNullDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  CCall call("IDirect3DDevice9::SetDepthStencilSurface", {LoggedObjectId(surface)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetDepthStencilSurface(surface));
}

HRESULT CNullDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  CCall call("IDirect3DDevice9::GetDepthStencilSurface", {});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetDepthStencilSurface(surface));
}

// Levels is logged as requested. A request of 0, which in Direct3D asks for the full chain of mip
// levels, therefore appears as 0; the number actually made comes from the texture's GetLevelCount.
HRESULT CNullDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DTexture9** texture, HANDLE* sharedHandle) {
  CCall call("IDirect3DDevice9::CreateTexture", {width, height, levels, usage, format, pool});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::CreateTexture(width, height, levels, usage, format, pool, texture, sharedHandle));
}

// The vertex buffer and index buffer versions share a layout of four words: length, usage, then
// fvf here or format there, then pool.
HRESULT CNullDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                        IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle) {
  CCall call("IDirect3DDevice9::CreateVertexBuffer", {length, usage, fvf, pool});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::CreateVertexBuffer(length, usage, fvf, pool, buffer, sharedHandle));
}

HRESULT CNullDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                       IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) {
  CCall call("IDirect3DDevice9::CreateIndexBuffer", {length, usage, format, pool});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::CreateIndexBuffer(length, usage, format, pool, buffer, sharedHandle));
}

// An injected failure does not open the scene in the shared device, so the caller should not go on
// to EndScene as if it had.
HRESULT CNullDevice::BeginScene() {
  CCall call("IDirect3DDevice9::BeginScene", {});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::BeginScene());
}

// An injected failure returns before the shared device ends the scene, so a scene that was open is
// still open afterwards.
HRESULT CNullDevice::EndScene() {
  CCall call("IDirect3DDevice9::EndScene", {});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::EndScene());
}

HRESULT CNullDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) {
  // The arguments are 32-bit words, so z goes in as its bit pattern and not as a rounded number:
  // 1.0f is logged as 0x3F800000. Comparing with an expected value therefore needs XxxD3DFloatBits
  // on the test's side as well. The rectangles are shown only as count and given-or-null.
  CCall call("IDirect3DDevice9::Clear", {count, Given(rects), flags, colour, XxxD3DFloatBits(z), stencil});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::Clear(count, rects, flags, colour, z, stencil));
}

// The sixteen matrix values are not logged, only the state and whether a matrix was given. To
// check the values a test reads them back with GetTransform.
HRESULT CNullDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  CCall call("IDirect3DDevice9::SetTransform", {state, Given(matrix)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetTransform(state, matrix));
}

HRESULT CNullDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  CCall call("IDirect3DDevice9::GetTransform", {state});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetTransform(state, matrix));
}

HRESULT CNullDevice::SetViewport(const D3DVIEWPORT9* viewport) {
  // The number of logged words depends on the argument: a null viewport gives the single word 0, a
  // real one six words with the depth range as float bits. The null test has to come first because
  // the other branch reads through the pointer. Both branches spell out the list type because a
  // bare braced list cannot be an operand of the conditional operator.
  CCall call("IDirect3DDevice9::SetViewport",
             viewport == nullptr
                 ? std::initializer_list<DWORD>{0}
                 : std::initializer_list<DWORD>{viewport->X, viewport->Y, viewport->Width, viewport->Height,
                                                XxxD3DFloatBits(viewport->MinZ), XxxD3DFloatBits(viewport->MaxZ)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetViewport(viewport));
}

HRESULT CNullDevice::GetViewport(D3DVIEWPORT9* viewport) {
  CCall call("IDirect3DDevice9::GetViewport", {});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetViewport(viewport));
}

// The light's fields are not logged, so two SetLight calls with different colours on the same
// index look alike in the log.
HRESULT CNullDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
  CCall call("IDirect3DDevice9::SetLight", {index, Given(light)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetLight(index, light));
}

HRESULT CNullDevice::GetLight(DWORD index, D3DLIGHT9* light) {
  CCall call("IDirect3DDevice9::GetLight", {index});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetLight(index, light));
}

// Enable is logged as passed, so a caller that uses a nonzero value other than 1 for true shows
// that value here.
HRESULT CNullDevice::LightEnable(DWORD index, BOOL enable) {
  CCall call("IDirect3DDevice9::LightEnable", {index, static_cast<DWORD>(enable)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::LightEnable(index, enable));
}

HRESULT CNullDevice::GetLightEnable(DWORD index, BOOL* enable) {
  CCall call("IDirect3DDevice9::GetLightEnable", {index});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetLightEnable(index, enable));
}

// State and value are logged as plain numbers, a float-valued state as the bits the caller already
// packed into the DWORD. The call is logged even when it sets the value the state already has,
// which makes redundant state changes countable.
HRESULT CNullDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  CCall call("IDirect3DDevice9::SetRenderState", {state, value});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetRenderState(state, value));
}

// The log holds the state asked for but not the value returned.
HRESULT CNullDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  CCall call("IDirect3DDevice9::GetRenderState", {state});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetRenderState(state, value));
}

// The texture's identifier is logged, with 0 for clearing the stage. What ends up bound is what
// DrawRecord later puts in the draw's textures array, so the two logs can be matched by
// identifier.
HRESULT CNullDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  CCall call("IDirect3DDevice9::SetTexture", {stage, LoggedObjectId(texture)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetTexture(stage, texture));
}

HRESULT CNullDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
  CCall call("IDirect3DDevice9::GetTexture", {stage});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetTexture(stage, texture));
}

// The three words are stage, type and value; SetSamplerState uses the same layout with the sampler
// in the first place. With an injected failure the old value remains in force.
HRESULT CNullDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  CCall call("IDirect3DDevice9::SetTextureStageState", {stage, type, value});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetTextureStageState(stage, type, value));
}

HRESULT CNullDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  CCall call("IDirect3DDevice9::GetTextureStageState", {stage, type});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetTextureStageState(stage, type, value));
}

HRESULT CNullDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  CCall call("IDirect3DDevice9::SetSamplerState", {sampler, type, value});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetSamplerState(sampler, type, value));
}

HRESULT CNullDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  CCall call("IDirect3DDevice9::GetSamplerState", {sampler, type});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetSamplerState(sampler, type, value));
}

HRESULT CNullDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  CCall call("IDirect3DDevice9::DrawPrimitive", {type, startVertex, primitiveCount});
  if (call.Injected()) return call.InjectedResult();
  const HRESULT result = CCoreDevice::DrawPrimitive(type, startVertex, primitiveCount);
  // Only a draw the shared device accepted is recorded; a refused one appears in the call log with
  // its failure and nowhere else. Asking RecordingDraws first avoids building a record that would
  // be thrown away.
  if (SUCCEEDED(result) && NXxxD3DNull::RecordingDraws()) {
    SXxxD3DDraw draw = DrawRecord("DrawPrimitive", type, primitiveCount);
    // Set after DrawRecord, which knows only what the draw kinds have in common.
    draw.startVertex = startVertex;
    NXxxD3DNull::RecordDraw(std::move(draw));
  }
  return call.Finish(result);
}

HRESULT CNullDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                          UINT numVertices, UINT startIndex, UINT primitiveCount) {
  // The base index is signed, so a negative one wraps in the call log: -4 is logged as 0xFFFFFFFC.
  // The draw record keeps it as an INT and still shows -4.
  CCall call("IDirect3DDevice9::DrawIndexedPrimitive",
             {type, static_cast<DWORD>(baseVertexIndex), minVertexIndex, numVertices, startIndex, primitiveCount});
  if (call.Injected()) return call.InjectedResult();
  const HRESULT result =
      CCoreDevice::DrawIndexedPrimitive(type, baseVertexIndex, minVertexIndex, numVertices, startIndex, primitiveCount);
  // The draw leaves the bindings in place, so unlike in DrawPrimitiveUP the record can be made
  // after the draw, once it is known to have succeeded.
  if (SUCCEEDED(result) && NXxxD3DNull::RecordingDraws()) {
    SXxxD3DDraw draw = DrawRecord("DrawIndexedPrimitive", type, primitiveCount);
    draw.baseVertexIndex = baseVertexIndex;
    draw.minVertexIndex = minVertexIndex;
    draw.numVertices = numVertices;
    draw.startIndex = startIndex;
    NXxxD3DNull::RecordDraw(std::move(draw));
  }
  return call.Finish(result);
}

// The vertices come from the caller's memory and not from a bound buffer, so the record has to
// carry its own copy of them. Shaders, textures and the index buffer in the record are those bound
// before the draw.
HRESULT CNullDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData, UINT stride) {
  CCall call("IDirect3DDevice9::DrawPrimitiveUP", {type, primitiveCount, Given(vertexData), stride});
  if (call.Injected()) return call.InjectedResult();
  // The record is made before the draw, which leaves stream 0 and the index
  // buffer unset.
  const bool recording = NXxxD3DNull::RecordingDraws();
  // Not initialised here, so its numeric fields hold nothing usable unless recording is true. The
  // flag is read once and used for both steps, so a record is stored only if it was also filled
  // in.
  SXxxD3DDraw draw;
  if (recording) draw = DrawRecord("DrawPrimitiveUP", type, primitiveCount);
  const HRESULT result = CCoreDevice::DrawPrimitiveUP(type, primitiveCount, vertexData, stride);
  if (SUCCEEDED(result) && recording) {
    const auto* bytes = static_cast<const BYTE*>(vertexData);
    // Copies only after success, when the shared device has accepted the pointer and the counts. A
    // triangle list of 2 primitives has 6 vertices, so with a stride of 20 the copy is 120 bytes.
    // The cast comes before the multiplication so that the product is worked out in size_t and not
    // in 32 bits where size_t is wider.
    draw.vertices.assign(bytes, bytes + static_cast<size_t>(XxxD3DVertexCount(type, primitiveCount)) * stride);
    // Replaces what DrawRecord took from stream 0: the stride becomes the caller's, and buffer and
    // offset become 0 because stream 0 supplied nothing to this draw.
    draw.stride = stride;
    draw.stream0 = 0;
    draw.stream0Offset = 0;
    NXxxD3DNull::RecordDraw(std::move(draw));
  }
  return call.Finish(result);
}

// The elements are logged only as given or null. They can be read back from the new object through
// GetDeclaration.
HRESULT CNullDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                             IDirect3DVertexDeclaration9** declaration) {
  CCall call("IDirect3DDevice9::CreateVertexDeclaration", {Given(elements)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::CreateVertexDeclaration(elements, declaration));
}

// Logged by identifier, with 0 for null. The same identifier appears as declaration in the records
// of later draws while it stays bound.
HRESULT CNullDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
  CCall call("IDirect3DDevice9::SetVertexDeclaration", {LoggedObjectId(declaration)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetVertexDeclaration(declaration));
}

HRESULT CNullDevice::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) {
  CCall call("IDirect3DDevice9::GetVertexDeclaration", {});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetVertexDeclaration(declaration));
}

// The code is logged as passed, and the draw log takes its fvf from the device's m_fvf, so the
// record shows what the device held at the draw and not necessarily the last value a caller tried
// to set.
HRESULT CNullDevice::SetFVF(DWORD fvf) {
  CCall call("IDirect3DDevice9::SetFVF", {fvf});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetFVF(fvf));
}

HRESULT CNullDevice::GetFVF(DWORD* fvf) {
  CCall call("IDirect3DDevice9::GetFVF", {});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetFVF(fvf));
}

// The byte code is not logged. An injected failure returns before the shared device sees it and
// leaves *shader unwritten, which is how a test can make the caller fall back to another path.
HRESULT CNullDevice::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
  CCall call("IDirect3DDevice9::CreateVertexShader", {Given(function)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::CreateVertexShader(function, shader));
}

// A logged 0 means the vertex shader was unbound, and DrawRecord then reports vertexShader 0 for
// the draws that follow.
HRESULT CNullDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
  CCall call("IDirect3DDevice9::SetVertexShader", {LoggedObjectId(shader)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetVertexShader(shader));
}

HRESULT CNullDevice::GetVertexShader(IDirect3DVertexShader9** shader) {
  CCall call("IDirect3DDevice9::GetVertexShader", {});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetVertexShader(shader));
}

// The count is in vectors of four floats, so a count of 4 means that data must hold 16 floats. The
// values themselves are not logged and are read back with GetVertexShaderConstantF.
HRESULT CNullDevice::SetVertexShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) {
  CCall call("IDirect3DDevice9::SetVertexShaderConstantF", {startRegister, Given(data), vector4fCount});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetVertexShaderConstantF(startRegister, data, vector4fCount));
}

// Here the destination pointer is left out, so the entry has two words where the setter's has
// three.
HRESULT CNullDevice::GetVertexShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) {
  CCall call("IDirect3DDevice9::GetVertexShaderConstantF", {startRegister, vector4fCount});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetVertexShaderConstantF(startRegister, data, vector4fCount));
}

// Vertex and pixel constants are logged under separate names with the same layout, so a test has
// to name the kind it means.
HRESULT CNullDevice::SetPixelShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) {
  CCall call("IDirect3DDevice9::SetPixelShaderConstantF", {startRegister, Given(data), vector4fCount});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetPixelShaderConstantF(startRegister, data, vector4fCount));
}

HRESULT CNullDevice::GetPixelShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) {
  CCall call("IDirect3DDevice9::GetPixelShaderConstantF", {startRegister, vector4fCount});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetPixelShaderConstantF(startRegister, data, vector4fCount));
}

HRESULT CNullDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
  CCall call("IDirect3DDevice9::CreatePixelShader", {Given(function)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::CreatePixelShader(function, shader));
}

HRESULT CNullDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
  CCall call("IDirect3DDevice9::SetPixelShader", {LoggedObjectId(shader)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetPixelShader(shader));
}

HRESULT CNullDevice::GetPixelShader(IDirect3DPixelShader9** shader) {
  CCall call("IDirect3DDevice9::GetPixelShader", {});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetPixelShader(shader));
}

// Offset and stride are in bytes. For stream 0 they come back in the draw records as stream0Offset
// and stride, except for DrawPrimitiveUP, which gives its own stride and an offset of 0.
HRESULT CNullDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offsetInBytes, UINT stride) {
  CCall call("IDirect3DDevice9::SetStreamSource", {stream, LoggedObjectId(buffer), offsetInBytes, stride});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetStreamSource(stream, buffer, offsetInBytes, stride));
}

// Only the stream number is logged; none of the three output pointers is mentioned, and none is
// written when an injected failure fires.
HRESULT CNullDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offsetInBytes, UINT* stride) {
  CCall call("IDirect3DDevice9::GetStreamSource", {stream});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetStreamSource(stream, buffer, offsetInBytes, stride));
}

// Null is logged as 0. DrawPrimitiveUP leaves the index buffer unset, so a caller that goes back
// to indexed draws after it must set the buffer again, and that call shows up here.
HRESULT CNullDevice::SetIndices(IDirect3DIndexBuffer9* indices) {
  CCall call("IDirect3DDevice9::SetIndices", {LoggedObjectId(indices)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetIndices(indices));
}

HRESULT CNullDevice::GetIndices(IDirect3DIndexBuffer9** indices) {
  CCall call("IDirect3DDevice9::GetIndices", {});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::GetIndices(indices));
}

// The hot spot and the surface's identifier are logged before the shared device checks them, so a
// refused cursor still shows what was asked for.
HRESULT CNullDevice::SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* surface) {
  CCall call("IDirect3DDevice9::SetCursorProperties", {hotX, hotY, LoggedObjectId(surface)});
  if (call.Injected()) return call.InjectedResult();
  return call.Finish(CCoreDevice::SetCursorProperties(hotX, hotY, surface));
}

// The return value is the earlier visibility, not a result code, so the log gets D3D_OK and the
// earlier state is only returned. It has to come from the same base call that changes it, since
// afterwards the old value is gone.
BOOL CNullDevice::ShowCursor(BOOL show) {
  CCall call("IDirect3DDevice9::ShowCursor", {static_cast<DWORD>(show)});
  const BOOL previous = CCoreDevice::ShowCursor(show);
  call.Finish(D3D_OK);
  return previous;
}
