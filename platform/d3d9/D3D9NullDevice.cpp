// The recording backend's device: every state readable, Clear writes real
// pixels, draws are checked and recorded.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3D9NullInternal.h"

using NXxxD3DNull::CCall;
using NXxxD3DNull::Given;
using NXxxD3DNull::LoggedObjectId;

namespace {

constexpr D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

bool ValidTransform(DWORD state) {
  return state == D3DTS_VIEW || state == D3DTS_PROJECTION || (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
         (state >= 256 && state <= 511);
}

template <class T, class I>
T* Ours(I* object) {
  return object == nullptr ? nullptr : dynamic_cast<T*>(object);
}

// The object bound already when it is the one given (no cast), else Ours.
template <class T, class I>
T* OursOrBound(I* object, T* bound) {
  if (bound != nullptr && static_cast<I*>(bound) == object) return bound;
  return Ours<T>(object);
}

template <class I>
HRESULT HandOut(I* object, I** out) {
  *out = object;
  if (object == nullptr) return D3D_OK;
  object->AddRef();
  return D3D_OK;
}

// The rectangle (left, top, right, bottom) of a D3DRECT clipped to the
// viewport; false when nothing is left.
bool ClipToViewport(const D3DVIEWPORT9& viewport, const D3DRECT& rect, LONG out[4]) {
  out[0] = std::max<LONG>(rect.x1, static_cast<LONG>(viewport.X));
  out[1] = std::max<LONG>(rect.y1, static_cast<LONG>(viewport.Y));
  out[2] = std::min<LONG>(rect.x2, static_cast<LONG>(viewport.X + viewport.Width));
  out[3] = std::min<LONG>(rect.y2, static_cast<LONG>(viewport.Y + viewport.Height));
  return out[0] < out[2] && out[1] < out[3];
}

}  // namespace

IDirect3DDevice9* XxxCreateNullDevice(const SXxxD3DNullConfig& config, UINT adapter, HWND focusWindow,
                                      DWORD behaviourFlags, const D3DPRESENT_PARAMETERS& parameters) {
  return new CNullDevice(config, adapter, focusWindow, behaviourFlags, parameters);
}

CNullDevice::CNullDevice(const SXxxD3DNullConfig& config, UINT adapter, HWND focusWindow, DWORD behaviourFlags,
                         const D3DPRESENT_PARAMETERS& parameters, bool recorded, bool keepsImages)
    : m_id(NXxxD3DNull::NextObjectId()),
      m_recorded(recorded),
      m_keepsImages(keepsImages),
      m_config(config),
      m_adapter(adapter),
      m_focusWindow(focusWindow),
      m_parameters(parameters) {
  m_config.caps.AdapterOrdinal = adapter;
  BuildImplicitObjects();
  SetDefaults();
}

CNullDevice::~CNullDevice() = default;

ULONG CNullDevice::AddRef() { return ++m_refs; }

ULONG CNullDevice::Release() {
  if (m_refs == 0) {
    NXxxD3DNull::Report("release without a reference: IDirect3DDevice9 #" + std::to_string(m_id));
    return 0;
  }
  if (--m_refs > 0) return m_refs;
  Settle();
  UnbindAll();
  ReleaseImplicitObjects();
  std::vector<CNullTracked*> live;
  for (CNullTracked* object : m_objects) {
    if (object->m_refs > 0 && !object->m_owned) live.push_back(object);
  }
  std::sort(live.begin(), live.end(), [](CNullTracked* a, CNullTracked* b) { return a->m_id < b->m_id; });
  for (CNullTracked* object : live) {
    NXxxD3DNull::Report("live object at the release of IDirect3DDevice9 #" + std::to_string(m_id) + ": " +
                        object->Describe() + ", " + std::to_string(object->m_refs) + " reference(s)");
  }
  for (CNullTracked* object : m_objects) object->m_device = nullptr;
  m_objects.clear();
  delete this;
  return 0;
}

size_t CNullDevice::MemoryCopyBytes() const {
  size_t bytes = 0;
  for (const CNullTracked* object : m_objects) {
    if (const auto* surface = dynamic_cast<const CNullSurface*>(object)) {
      bytes += surface->m_image.bits.size() + surface->m_depth.size() * sizeof(float) + surface->m_stencil.size();
    } else if (const auto* vertices = dynamic_cast<const CNullVertexBuffer*>(object)) {
      bytes += vertices->m_bytes.size() + vertices->m_lockBytes.size();
    } else if (const auto* indices = dynamic_cast<const CNullIndexBuffer*>(object)) {
      bytes += indices->m_bytes.size() + indices->m_lockBytes.size();
    }
  }
  return bytes;
}

void CNullDevice::BuildImplicitObjects() {
  const bool lockable = !m_config.lockableBackBufferRequired ||
                        (m_parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
  m_swapChain = std::make_unique<CNullSwapChain>(this, m_parameters, true, m_config.rowPitchPadding, lockable);
  for (auto& buffer : m_swapChain->m_backBuffers) buffer->m_keepsImage = m_keepsImages;
  if (m_parameters.EnableAutoDepthStencil) {
    const D3DSURFACE_DESC desc{m_parameters.AutoDepthStencilFormat, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL,
                               D3DPOOL_DEFAULT, m_parameters.MultiSampleType, m_parameters.MultiSampleQuality,
                               m_parameters.BackBufferWidth, m_parameters.BackBufferHeight};
    m_autoDepth = std::make_unique<CNullSurface>(this, desc, 0, false);
    m_autoDepth->m_owned = true;
    m_autoDepth->m_refs = 0;
  }
}

void CNullDevice::ReleaseImplicitObjects() {
  m_swapChain.reset();
  m_autoDepth.reset();
}

template <class T>
void CNullDevice::Rebind(T*& slot, T* object) {
  if (slot == object) return;
  T* previous = slot;
  slot = object;
  if (object != nullptr) object->Bind();
  if (previous != nullptr) previous->Unbind();
}

void CNullDevice::UnbindAll() {
  for (auto& texture : m_textures) Rebind(texture, static_cast<CNullTexture*>(nullptr));
  for (auto& target : m_renderTargets) Rebind(target, static_cast<CNullSurface*>(nullptr));
  Rebind(m_depthStencil, static_cast<CNullSurface*>(nullptr));
  Rebind(m_vertexShader, static_cast<CNullVertexShader*>(nullptr));
  Rebind(m_pixelShader, static_cast<CNullPixelShader*>(nullptr));
  Rebind(m_declaration, static_cast<CNullDeclaration*>(nullptr));
  for (SStream& stream : m_streams) {
    Rebind(stream.buffer, static_cast<CNullVertexBuffer*>(nullptr));
    stream.offset = stream.stride = 0;
  }
  Rebind(m_indices, static_cast<CNullIndexBuffer*>(nullptr));
}

void CNullDevice::SetDefaults() {
  for (DWORD state = 0; state < XXX_D3DRS_COUNT; ++state) {
    m_renderStates[state] = XxxD3DDefaultRenderState(state, nullptr);
  }
  m_renderStates[D3DRS_ZENABLE] = m_parameters.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
  for (DWORD stage = 0; stage < XXX_D3D_TEXTURE_STAGES; ++stage) {
    for (DWORD type = 0; type < XXX_D3DTSS_COUNT; ++type) {
      m_stageStates[stage][type] = XxxD3DDefaultTextureStageState(stage, type, nullptr);
    }
  }
  for (DWORD sampler = 0; sampler < XXX_D3D_SAMPLERS; ++sampler) {
    for (DWORD type = 0; type < XXX_D3DSAMP_COUNT; ++type) {
      m_samplerStates[sampler][type] = XxxD3DDefaultSamplerState(sampler, type, nullptr);
    }
  }
  m_transforms.clear();
  m_lights.clear();
  for (UINT i = 0; i < 256; ++i) {
    const WORD value = static_cast<WORD>(i * 257);
    m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = value;
  }
  std::fill(std::begin(m_constants), std::end(m_constants), 0.0f);
  m_fvf = 0;
  m_inScene = false;
  Rebind(m_renderTargets[0], m_swapChain->m_backBuffers[0].get());
  Rebind(m_depthStencil, m_autoDepth.get());
  m_viewport = {0, 0, m_parameters.BackBufferWidth, m_parameters.BackBufferHeight, 0.0f, 1.0f};
}

// ---------------------------------------------------------------------------
// Reset and cooperative level

HRESULT CNullDevice::TestCooperativeLevel() {
  CCall call(m_recorded, "IDirect3DDevice9::TestCooperativeLevel", {});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  HRESULT result = D3D_OK;
  if (m_recorded) NXxxD3DNull::PopCooperativeLevel(&result);
  return call.Finish(result);
}

UINT CNullDevice::GetAvailableTextureMem() {
  CCall call(m_recorded, "IDirect3DDevice9::GetAvailableTextureMem", {});
  call.Finish(D3D_OK);
  return m_config.availableTextureMem;
}

HRESULT CNullDevice::GetDeviceCaps(D3DCAPS9* caps) {
  CCall call(m_recorded, "IDirect3DDevice9::GetDeviceCaps", {Given(caps)});
  if (call.Injected()) return call.InjectedResult();
  if (caps == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  *caps = m_config.caps;
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
  CCall call(m_recorded, "IDirect3DDevice9::Reset", {Given(parameters)});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  HRESULT queued = D3D_OK;
  if (m_recorded && NXxxD3DNull::PopReset(&queued) && FAILED(queued)) return call.Finish(queued);
  for (CNullTracked* object : m_objects) {
    if (object->m_refs > 0 && object->BlocksReset()) return call.Finish(D3DERR_INVALIDCALL);
  }
  if (parameters == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  D3DPRESENT_PARAMETERS completed = *parameters;
  const HRESULT valid = XxxCompleteNullPresentParameters(m_config, m_adapter, m_focusWindow, &completed);
  if (FAILED(valid)) return call.Finish(valid);
  *parameters = completed;
  XxxNullFollowFullScreen(m_config, completed);
  UnbindAll();
  ReleaseImplicitObjects();
  m_parameters = completed;
  BuildImplicitObjects();
  SetDefaults();
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                             const RGNDATA* dirtyRegion) {
  CCall call(m_recorded, "IDirect3DDevice9::Present", {Given(sourceRect), Given(destRect), Given(dirtyRegion)});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  if (m_inScene) return call.Finish(D3DERR_INVALIDCALL);
  return call.Finish(D3D_OK);
}

void CNullDevice::SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) {
  CCall call(m_recorded, "IDirect3DDevice9::SetGammaRamp", {swapChain, flags, Given(ramp)});
  Settle();
  if (swapChain != 0 || ramp == nullptr) {
    call.Finish(D3DERR_INVALIDCALL);
    return;
  }
  m_gamma = *ramp;
  call.Finish(D3D_OK);
}

void CNullDevice::GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) {
  CCall call(m_recorded, "IDirect3DDevice9::GetGammaRamp", {swapChain, Given(ramp)});
  if (swapChain != 0 || ramp == nullptr) {
    call.Finish(D3DERR_INVALIDCALL);
    return;
  }
  *ramp = m_gamma;
  call.Finish(D3D_OK);
}

// ---------------------------------------------------------------------------
// Swap chains and surfaces

HRESULT CNullDevice::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain) {
  CCall call(m_recorded, "IDirect3DDevice9::CreateAdditionalSwapChain", {Given(parameters)});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  if (parameters == nullptr || swapChain == nullptr || !parameters->Windowed) return call.Finish(D3DERR_INVALIDCALL);
  D3DPRESENT_PARAMETERS completed = *parameters;
  const HRESULT valid = XxxCompleteNullPresentParameters(m_config, m_adapter, m_focusWindow, &completed);
  if (FAILED(valid)) return call.Finish(valid);
  *parameters = completed;
  const bool lockable = !m_config.lockableBackBufferRequired ||
                        (completed.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
  auto* chain = new CNullSwapChain(this, completed, false, m_config.rowPitchPadding, lockable);
  for (auto& buffer : chain->m_backBuffers) buffer->m_keepsImage = m_keepsImages;
  *swapChain = chain;
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) {
  CCall call(m_recorded, "IDirect3DDevice9::GetSwapChain", {index});
  if (call.Injected()) return call.InjectedResult();
  if (swapChain == nullptr || index != 0) return call.Finish(D3DERR_INVALIDCALL);
  IDirect3DSwapChain9* chain = m_swapChain.get();
  return call.Finish(HandOut(chain, swapChain));
}

UINT CNullDevice::GetNumberOfSwapChains() {
  CCall call(m_recorded, "IDirect3DDevice9::GetNumberOfSwapChains", {});
  call.Finish(D3D_OK);
  return 1;
}

HRESULT CNullDevice::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                   IDirect3DSurface9** surface) {
  CCall call(m_recorded, "IDirect3DDevice9::GetBackBuffer", {swapChain, backBuffer, type});
  if (call.Injected()) return call.InjectedResult();
  if (surface == nullptr || swapChain != 0 || backBuffer >= m_swapChain->m_backBuffers.size() ||
      type != D3DBACKBUFFER_TYPE_MONO) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  IDirect3DSurface9* buffer = m_swapChain->m_backBuffers[backBuffer].get();
  return call.Finish(HandOut(buffer, surface));
}

HRESULT CNullDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                        DWORD multiSampleQuality, BOOL lockable, IDirect3DSurface9** surface,
                                        HANDLE* sharedHandle) {
  CCall call(m_recorded, "IDirect3DDevice9::CreateRenderTarget",
             {width, height, format, multiSample, multiSampleQuality, static_cast<DWORD>(lockable)});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  if (surface == nullptr || width == 0 || height == 0 || sharedHandle != nullptr ||
      FAILED(XxxNullCheckDeviceFormat(m_config, D3DUSAGE_RENDERTARGET, format)) ||
      (multiSample >= 2 && !(m_config.multiSampleMask & (1u << (multiSample - 1))))) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, multiSample,
                             multiSampleQuality, width, height};
  auto* target = new CNullSurface(this, desc, m_config.rowPitchPadding, lockable != FALSE);
  target->m_keepsImage = m_keepsImages;
  *surface = target;
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                               D3DMULTISAMPLE_TYPE multiSample, DWORD multiSampleQuality,
                                               BOOL discard, IDirect3DSurface9** surface, HANDLE* sharedHandle) {
  CCall call(m_recorded, "IDirect3DDevice9::CreateDepthStencilSurface",
             {width, height, format, multiSample, multiSampleQuality, static_cast<DWORD>(discard)});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  if (surface == nullptr || width == 0 || height == 0 || sharedHandle != nullptr ||
      FAILED(XxxNullCheckDeviceFormat(m_config, D3DUSAGE_DEPTHSTENCIL, format))) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, multiSample,
                             multiSampleQuality, width, height};
  *surface = new CNullSurface(this, desc, 0, false);
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                 IDirect3DSurface9** surface, HANDLE* sharedHandle) {
  CCall call(m_recorded, "IDirect3DDevice9::CreateOffscreenPlainSurface", {width, height, format, pool});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  if (surface == nullptr || width == 0 || height == 0 || sharedHandle != nullptr || pool == D3DPOOL_MANAGED ||
      pool > D3DPOOL_SCRATCH || XxxD3DPackedRowBytes(format, 1) == 0 ||
      (pool != D3DPOOL_SCRATCH && FAILED(XxxNullCheckDeviceFormat(m_config, 0, format)))) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
  *surface = new CNullSurface(this, desc, m_config.rowPitchPadding, true);
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) {
  CCall call(m_recorded, "IDirect3DDevice9::GetRenderTargetData",
             {LoggedObjectId(m_recorded, renderTarget), LoggedObjectId(m_recorded, destination)});
  if (call.Injected()) return call.InjectedResult();
  auto* source = Ours<CNullSurface>(renderTarget);
  auto* target = Ours<CNullSurface>(destination);
  if (source == nullptr || target == nullptr || !(source->m_desc.Usage & D3DUSAGE_RENDERTARGET) ||
      source->m_desc.MultiSampleType != D3DMULTISAMPLE_NONE || target->m_desc.Pool != D3DPOOL_SYSTEMMEM ||
      source->m_desc.Width != target->m_desc.Width || source->m_desc.Height != target->m_desc.Height ||
      source->m_desc.Format != target->m_desc.Format || source->m_locked || target->m_locked) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  const UINT rowBytes = XxxD3DPackedRowBytes(source->m_desc.Format, source->m_desc.Width);
  const BYTE* from = source->m_image.Bits();
  BYTE* to = target->m_image.Bits();
  for (UINT row = 0; row < source->m_image.rows; ++row) {
    std::memcpy(to + static_cast<size_t>(row) * target->m_image.pitch,
                from + static_cast<size_t>(row) * source->m_image.pitch, rowBytes);
  }
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  CCall call(m_recorded, "IDirect3DDevice9::SetRenderTarget", {index, LoggedObjectId(m_recorded, surface)});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  auto* target = Ours<CNullSurface>(surface);
  if (index >= m_config.caps.NumSimultaneousRTs || index >= 4 || (index == 0 && target == nullptr) ||
      (surface != nullptr && target == nullptr) ||
      (target != nullptr && !(target->m_desc.Usage & D3DUSAGE_RENDERTARGET))) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  Rebind(m_renderTargets[index], target);
  if (index == 0) m_viewport = {0, 0, target->m_desc.Width, target->m_desc.Height, 0.0f, 1.0f};
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  CCall call(m_recorded, "IDirect3DDevice9::GetRenderTarget", {index});
  if (call.Injected()) return call.InjectedResult();
  if (surface == nullptr || index >= 4) return call.Finish(D3DERR_INVALIDCALL);
  *surface = nullptr;
  if (m_renderTargets[index] == nullptr) return call.Finish(D3DERR_NOTFOUND);
  IDirect3DSurface9* target = m_renderTargets[index];
  return call.Finish(HandOut(target, surface));
}

HRESULT CNullDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  CCall call(m_recorded, "IDirect3DDevice9::SetDepthStencilSurface", {LoggedObjectId(m_recorded, surface)});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  auto* depth = Ours<CNullSurface>(surface);
  if ((surface != nullptr && depth == nullptr) || (depth != nullptr && !(depth->m_desc.Usage & D3DUSAGE_DEPTHSTENCIL))) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  Rebind(m_depthStencil, depth);
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  CCall call(m_recorded, "IDirect3DDevice9::GetDepthStencilSurface", {});
  if (call.Injected()) return call.InjectedResult();
  if (surface == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  *surface = nullptr;
  if (m_depthStencil == nullptr) return call.Finish(D3DERR_NOTFOUND);
  IDirect3DSurface9* depth = m_depthStencil;
  return call.Finish(HandOut(depth, surface));
}

// ---------------------------------------------------------------------------
// Resources

HRESULT CNullDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DTexture9** texture, HANDLE* sharedHandle) {
  CCall call(m_recorded, "IDirect3DDevice9::CreateTexture", {width, height, levels, usage, format, pool});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  UINT fullChain = 1;
  while ((width >> fullChain) > 0 || (height >> fullChain) > 0) ++fullChain;
  const bool targetUsage = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
  if (texture == nullptr || width == 0 || height == 0 || sharedHandle != nullptr || levels > fullChain ||
      pool > D3DPOOL_SCRATCH || (pool != D3DPOOL_SCRATCH && (width > m_config.caps.MaxTextureWidth ||
                                                             height > m_config.caps.MaxTextureHeight)) ||
      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) || (targetUsage && pool != D3DPOOL_DEFAULT) ||
      XxxD3DPackedRowBytes(format, 1) == 0 ||
      (pool != D3DPOOL_SCRATCH && FAILED(XxxNullCheckDeviceFormat(m_config, usage, format)))) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  *texture = new CNullTexture(this, width, height, levels == 0 ? fullChain : levels, usage, format, pool,
                              m_config.rowPitchPadding, KeepsTextureImages(pool, usage, format));
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                        IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle) {
  CCall call(m_recorded, "IDirect3DDevice9::CreateVertexBuffer", {length, usage, fvf, pool});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  if (buffer == nullptr || length == 0 || sharedHandle != nullptr || pool >= D3DPOOL_SCRATCH ||
      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  *buffer = new CNullVertexBuffer(this, "IDirect3DVertexBuffer9", length, usage, fvf, pool, KeepsBufferBytes(pool));
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                       IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) {
  CCall call(m_recorded, "IDirect3DDevice9::CreateIndexBuffer", {length, usage, format, pool});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  if (buffer == nullptr || length == 0 || sharedHandle != nullptr || pool >= D3DPOOL_SCRATCH ||
      (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  *buffer = new CNullIndexBuffer(this, "IDirect3DIndexBuffer9", length, usage, format, pool, KeepsBufferBytes(pool));
  return call.Finish(D3D_OK);
}

// ---------------------------------------------------------------------------
// Scenes and clearing

HRESULT CNullDevice::BeginScene() {
  CCall call(m_recorded, "IDirect3DDevice9::BeginScene", {});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  if (m_inScene) return call.Finish(D3DERR_INVALIDCALL);
  m_inScene = true;
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::EndScene() {
  CCall call(m_recorded, "IDirect3DDevice9::EndScene", {});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  if (!m_inScene) return call.Finish(D3DERR_INVALIDCALL);
  m_inScene = false;
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                           DWORD stencil) {
  CCall call(m_recorded, "IDirect3DDevice9::Clear", {count, Given(rects), flags, colour, XxxD3DFloatBits(z), stencil});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  CNullSurface* target = RenderTarget0();
  const bool validFlags = flags != 0 && (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == 0;
  if (!validFlags || (count != 0 && rects == nullptr) || ((flags & D3DCLEAR_TARGET) && target == nullptr) ||
      ((flags & D3DCLEAR_ZBUFFER) && m_depthStencil == nullptr) ||
      ((flags & D3DCLEAR_STENCIL) && (m_depthStencil == nullptr || !XxxD3DHasStencil(m_depthStencil->m_desc.Format))) ||
      z < 0.0f || z > 1.0f) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  const D3DRECT whole{0, 0, 0x7FFFFFFF, 0x7FFFFFFF};
  const DWORD rectCount = count == 0 ? 1 : count;
  for (DWORD i = 0; i < rectCount; ++i) {
    LONG area[4];
    if (!ClipToViewport(m_viewport, count == 0 ? whole : rects[i], area)) continue;
    FillCleared(area, flags, colour, z, stencil);
  }
  return call.Finish(D3D_OK);
}

void CNullDevice::FillCleared(const LONG area[4], DWORD flags, D3DCOLOR colour, float z, DWORD stencil) {
  CNullSurface* target = RenderTarget0();
  if ((flags & D3DCLEAR_TARGET) && target->m_image.Exists()) {
    const UINT bytes = XxxD3DFormatBitsPerPixel(target->m_desc.Format) / 8;
    const LONG right = std::min<LONG>(area[2], static_cast<LONG>(target->m_desc.Width));
    const LONG bottom = std::min<LONG>(area[3], static_cast<LONG>(target->m_desc.Height));
    for (LONG y = area[1]; y < bottom; ++y) {
      BYTE* row = target->m_image.Bits() + static_cast<size_t>(y) * target->m_image.pitch;
      for (LONG x = area[0]; x < right; ++x) {
        XxxD3DWritePixel(row + static_cast<size_t>(x) * bytes, target->m_desc.Format, colour);
      }
    }
  }
  if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) {
    const D3DSURFACE_DESC& desc = m_depthStencil->m_desc;
    const LONG right = std::min<LONG>(area[2], static_cast<LONG>(desc.Width));
    const LONG bottom = std::min<LONG>(area[3], static_cast<LONG>(desc.Height));
    for (LONG y = area[1]; y < bottom; ++y) {
      for (LONG x = area[0]; x < right; ++x) {
        const size_t at = static_cast<size_t>(y) * desc.Width + static_cast<size_t>(x);
        if (flags & D3DCLEAR_ZBUFFER) m_depthStencil->m_depth[at] = z;
        if (flags & D3DCLEAR_STENCIL) m_depthStencil->m_stencil[at] = static_cast<BYTE>(stencil);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Transforms, viewport, lights

HRESULT CNullDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  CCall call(m_recorded, "IDirect3DDevice9::SetTransform", {state, Given(matrix)});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  if (matrix == nullptr || !ValidTransform(state)) return call.Finish(D3DERR_INVALIDCALL);
  for (auto& entry : m_transforms) {
    if (entry.first == state) {
      entry.second = *matrix;
      return call.Finish(D3D_OK);
    }
  }
  m_transforms.emplace_back(state, *matrix);
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  CCall call(m_recorded, "IDirect3DDevice9::GetTransform", {state});
  if (call.Injected()) return call.InjectedResult();
  if (matrix == nullptr || !ValidTransform(state)) return call.Finish(D3DERR_INVALIDCALL);
  *matrix = kIdentity;
  for (const auto& entry : m_transforms) {
    if (entry.first == state) *matrix = entry.second;
  }
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::SetViewport(const D3DVIEWPORT9* viewport) {
  CCall call(m_recorded, "IDirect3DDevice9::SetViewport",
             viewport == nullptr
                 ? std::initializer_list<DWORD>{0}
                 : std::initializer_list<DWORD>{viewport->X, viewport->Y, viewport->Width, viewport->Height,
                                                XxxD3DFloatBits(viewport->MinZ), XxxD3DFloatBits(viewport->MaxZ)});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  const CNullSurface* target = RenderTarget0();
  if (viewport == nullptr || target == nullptr || viewport->Width == 0 || viewport->Height == 0 ||
      static_cast<ULONGLONG>(viewport->X) + viewport->Width > target->m_desc.Width ||
      static_cast<ULONGLONG>(viewport->Y) + viewport->Height > target->m_desc.Height || !(viewport->MinZ >= 0.0f) ||
      !(viewport->MaxZ <= 1.0f) || viewport->MinZ > viewport->MaxZ) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  m_viewport = *viewport;
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetViewport(D3DVIEWPORT9* viewport) {
  CCall call(m_recorded, "IDirect3DDevice9::GetViewport", {});
  if (call.Injected()) return call.InjectedResult();
  if (viewport == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  *viewport = m_viewport;
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
  CCall call(m_recorded, "IDirect3DDevice9::SetLight", {index, Given(light)});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  if (light == nullptr || index >= kMaxLights || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  for (auto& entry : m_lights) {
    if (entry.first == index) {
      entry.second.light = *light;
      return call.Finish(D3D_OK);
    }
  }
  m_lights.push_back({index, SLight{*light, false}});
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetLight(DWORD index, D3DLIGHT9* light) {
  CCall call(m_recorded, "IDirect3DDevice9::GetLight", {index});
  if (call.Injected()) return call.InjectedResult();
  if (light == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  for (const auto& entry : m_lights) {
    if (entry.first == index) {
      *light = entry.second.light;
      return call.Finish(D3D_OK);
    }
  }
  return call.Finish(D3DERR_INVALIDCALL);
}

HRESULT CNullDevice::LightEnable(DWORD index, BOOL enable) {
  CCall call(m_recorded, "IDirect3DDevice9::LightEnable", {index, static_cast<DWORD>(enable)});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  if (index >= kMaxLights) return call.Finish(D3DERR_INVALIDCALL);
  for (auto& entry : m_lights) {
    if (entry.first == index) {
      entry.second.enabled = enable != FALSE;
      return call.Finish(D3D_OK);
    }
  }
  // A light that was never set becomes the default light: white,
  // directional, shining along +z.
  D3DLIGHT9 light;
  std::memset(&light, 0, sizeof light);
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  light.Direction = {0.0f, 0.0f, 1.0f};
  m_lights.push_back({index, SLight{light, enable != FALSE}});
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetLightEnable(DWORD index, BOOL* enable) {
  CCall call(m_recorded, "IDirect3DDevice9::GetLightEnable", {index});
  if (call.Injected()) return call.InjectedResult();
  if (enable == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  for (const auto& entry : m_lights) {
    if (entry.first == index) {
      *enable = entry.second.enabled ? TRUE : FALSE;
      return call.Finish(D3D_OK);
    }
  }
  return call.Finish(D3DERR_INVALIDCALL);
}

// ---------------------------------------------------------------------------
// States and textures

HRESULT CNullDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  CCall call(m_recorded, "IDirect3DDevice9::SetRenderState", {state, value});
  if (call.Injected()) return call.InjectedResult();
  bool defined = false;
  XxxD3DDefaultRenderState(state, &defined);
  if (!defined) return call.Finish(D3DERR_INVALIDCALL);
  if (m_renderStates[state] != value) Settle();
  m_renderStates[state] = value;
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  CCall call(m_recorded, "IDirect3DDevice9::GetRenderState", {state});
  if (call.Injected()) return call.InjectedResult();
  bool defined = false;
  XxxD3DDefaultRenderState(state, &defined);
  if (!defined || value == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  *value = m_renderStates[state];
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  CCall call(m_recorded, "IDirect3DDevice9::SetTexture", {stage, LoggedObjectId(m_recorded, texture)});
  if (call.Injected()) return call.InjectedResult();
  auto* ours = stage < XXX_D3D_SAMPLERS ? OursOrBound(texture, m_textures[stage]) : Ours<CNullTexture>(texture);
  if (stage >= XXX_D3D_SAMPLERS || (texture != nullptr && ours == nullptr) ||
      (ours != nullptr && (ours->m_pool == D3DPOOL_SYSTEMMEM || ours->m_pool == D3DPOOL_SCRATCH))) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  if (m_textures[stage] != ours) Settle();
  Rebind(m_textures[stage], ours);
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
  CCall call(m_recorded, "IDirect3DDevice9::GetTexture", {stage});
  if (call.Injected()) return call.InjectedResult();
  if (texture == nullptr || stage >= XXX_D3D_SAMPLERS) return call.Finish(D3DERR_INVALIDCALL);
  IDirect3DBaseTexture9* bound = m_textures[stage];
  return call.Finish(HandOut(bound, texture));
}

HRESULT CNullDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  CCall call(m_recorded, "IDirect3DDevice9::SetTextureStageState", {stage, type, value});
  if (call.Injected()) return call.InjectedResult();
  bool defined = false;
  XxxD3DDefaultTextureStageState(stage, type, &defined);
  if (!defined) return call.Finish(D3DERR_INVALIDCALL);
  if (m_stageStates[stage][type] != value) Settle();
  m_stageStates[stage][type] = value;
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  CCall call(m_recorded, "IDirect3DDevice9::GetTextureStageState", {stage, type});
  if (call.Injected()) return call.InjectedResult();
  bool defined = false;
  XxxD3DDefaultTextureStageState(stage, type, &defined);
  if (!defined || value == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  *value = m_stageStates[stage][type];
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  CCall call(m_recorded, "IDirect3DDevice9::SetSamplerState", {sampler, type, value});
  if (call.Injected()) return call.InjectedResult();
  bool defined = false;
  XxxD3DDefaultSamplerState(sampler, type, &defined);
  if (!defined) return call.Finish(D3DERR_INVALIDCALL);
  if (m_samplerStates[sampler][type] != value) Settle();
  m_samplerStates[sampler][type] = value;
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  CCall call(m_recorded, "IDirect3DDevice9::GetSamplerState", {sampler, type});
  if (call.Injected()) return call.InjectedResult();
  bool defined = false;
  XxxD3DDefaultSamplerState(sampler, type, &defined);
  if (!defined || value == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  *value = m_samplerStates[sampler][type];
  return call.Finish(D3D_OK);
}

// ---------------------------------------------------------------------------
// Drawing

HRESULT CNullDevice::CheckDraw(D3DPRIMITIVETYPE type, UINT primitiveCount) const {
  if (!m_inScene || primitiveCount == 0 || primitiveCount > m_config.caps.MaxPrimitiveCount ||
      XxxD3DVertexCount(type, primitiveCount) == 0) {
    return D3DERR_INVALIDCALL;
  }
  if (m_vertexShader == nullptr && m_declaration == nullptr && m_fvf == 0) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

SXxxD3DDraw CNullDevice::DrawRecord(const char* method, D3DPRIMITIVETYPE type, UINT primitiveCount) const {
  SXxxD3DDraw draw{};
  draw.method = method;
  draw.type = type;
  draw.primitiveCount = primitiveCount;
  draw.fvf = m_fvf;
  draw.vertexShader = m_vertexShader != nullptr ? m_vertexShader->m_id : 0;
  draw.pixelShader = m_pixelShader != nullptr ? m_pixelShader->m_id : 0;
  draw.declaration = m_declaration != nullptr ? m_declaration->m_id : 0;
  draw.stream0 = m_streams[0].buffer != nullptr ? m_streams[0].buffer->m_id : 0;
  draw.stream0Offset = m_streams[0].offset;
  draw.stride = m_streams[0].stride;
  draw.indices = m_indices != nullptr ? m_indices->m_id : 0;
  for (DWORD stage = 0; stage < XXX_D3D_TEXTURE_STAGES; ++stage) {
    draw.textures[stage] = m_textures[stage] != nullptr ? m_textures[stage]->m_id : 0;
  }
  return draw;
}

HRESULT CNullDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  CCall call(m_recorded, "IDirect3DDevice9::DrawPrimitive", {type, startVertex, primitiveCount});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  if (FAILED(CheckDraw(type, primitiveCount))) return call.Finish(D3DERR_INVALIDCALL);
  const SStream& stream = m_streams[0];
  if (stream.buffer == nullptr || stream.buffer->m_locked || stream.stride == 0) return call.Finish(D3DERR_INVALIDCALL);
  const ULONGLONG end = stream.offset + (static_cast<ULONGLONG>(startVertex) + XxxD3DVertexCount(type, primitiveCount)) *
                                             stream.stride;
  if (end > stream.buffer->m_length) return call.Finish(D3DERR_INVALIDCALL);
  if (m_recorded && NXxxD3DNull::RecordingDraws()) {
    SXxxD3DDraw draw = DrawRecord("DrawPrimitive", type, primitiveCount);
    draw.startVertex = startVertex;
    NXxxD3DNull::RecordDraw(std::move(draw));
  }
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                          UINT numVertices, UINT startIndex, UINT primitiveCount) {
  CCall call(m_recorded, "IDirect3DDevice9::DrawIndexedPrimitive",
             {type, static_cast<DWORD>(baseVertexIndex), minVertexIndex, numVertices, startIndex, primitiveCount});
  if (call.Injected()) return call.InjectedResult();
  if (FAILED(CheckDraw(type, primitiveCount))) return call.Finish(D3DERR_INVALIDCALL);
  const SStream& stream = m_streams[0];
  if (stream.buffer == nullptr || stream.buffer->m_locked || stream.stride == 0 || m_indices == nullptr ||
      m_indices->m_locked || numVertices == 0) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  const ULONGLONG indexBytes = m_indices->m_format == D3DFMT_INDEX32 ? 4 : 2;
  const ULONGLONG indexEnd = (static_cast<ULONGLONG>(startIndex) + XxxD3DVertexCount(type, primitiveCount)) * indexBytes;
  const LONGLONG firstVertex = static_cast<LONGLONG>(baseVertexIndex) + minVertexIndex;
  const LONGLONG vertexEnd = stream.offset + (firstVertex + numVertices) * static_cast<LONGLONG>(stream.stride);
  if (indexEnd > m_indices->m_length || firstVertex < 0 ||
      vertexEnd > static_cast<LONGLONG>(stream.buffer->m_length)) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  if (m_recorded && NXxxD3DNull::RecordingDraws()) {
    SXxxD3DDraw draw = DrawRecord("DrawIndexedPrimitive", type, primitiveCount);
    draw.baseVertexIndex = baseVertexIndex;
    draw.minVertexIndex = minVertexIndex;
    draw.numVertices = numVertices;
    draw.startIndex = startIndex;
    NXxxD3DNull::RecordDraw(std::move(draw));
  }
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                     UINT stride) {
  CCall call(m_recorded, "IDirect3DDevice9::DrawPrimitiveUP", {type, primitiveCount, Given(vertexData), stride});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  if (FAILED(CheckDraw(type, primitiveCount)) || vertexData == nullptr || stride == 0) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  if (m_recorded && NXxxD3DNull::RecordingDraws()) {
    SXxxD3DDraw draw = DrawRecord("DrawPrimitiveUP", type, primitiveCount);
    const auto* bytes = static_cast<const BYTE*>(vertexData);
    draw.vertices.assign(bytes, bytes + static_cast<size_t>(XxxD3DVertexCount(type, primitiveCount)) * stride);
    draw.stride = stride;
    draw.stream0 = 0;
    draw.stream0Offset = 0;
    NXxxD3DNull::RecordDraw(std::move(draw));
  }
  // The draw leaves stream 0 and the index buffer unset.
  Rebind(m_streams[0].buffer, static_cast<CNullVertexBuffer*>(nullptr));
  m_streams[0].offset = m_streams[0].stride = 0;
  Rebind(m_indices, static_cast<CNullIndexBuffer*>(nullptr));
  return call.Finish(D3D_OK);
}

// ---------------------------------------------------------------------------
// Vertex formats, shaders and constants

HRESULT CNullDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                             IDirect3DVertexDeclaration9** declaration) {
  CCall call(m_recorded, "IDirect3DDevice9::CreateVertexDeclaration", {Given(elements)});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  if (elements == nullptr || declaration == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  std::vector<D3DVERTEXELEMENT9> copy;
  for (UINT i = 0; i <= MAXD3DDECLLENGTH; ++i) {
    copy.push_back(elements[i]);
    if (elements[i].Stream == 0xFF) {
      *declaration = new CNullDeclaration(this, std::move(copy));
      return call.Finish(D3D_OK);
    }
    if (elements[i].Type >= D3DDECLTYPE_UNUSED || elements[i].Stream >= kMaxStreams) break;
  }
  return call.Finish(D3DERR_INVALIDCALL);
}

HRESULT CNullDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
  CCall call(m_recorded, "IDirect3DDevice9::SetVertexDeclaration", {LoggedObjectId(m_recorded, declaration)});
  if (call.Injected()) return call.InjectedResult();
  auto* ours = OursOrBound(declaration, m_declaration);
  if (declaration != nullptr && ours == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  if (m_declaration != ours || (ours != nullptr && m_fvf != 0)) Settle();
  Rebind(m_declaration, ours);
  if (ours != nullptr) m_fvf = 0;
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) {
  CCall call(m_recorded, "IDirect3DDevice9::GetVertexDeclaration", {});
  if (call.Injected()) return call.InjectedResult();
  if (declaration == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  IDirect3DVertexDeclaration9* bound = m_declaration;
  return call.Finish(HandOut(bound, declaration));
}

HRESULT CNullDevice::SetFVF(DWORD fvf) {
  CCall call(m_recorded, "IDirect3DDevice9::SetFVF", {fvf});
  if (call.Injected()) return call.InjectedResult();
  if (m_fvf != fvf || (fvf != 0 && m_declaration != nullptr)) Settle();
  m_fvf = fvf;
  if (fvf != 0) Rebind(m_declaration, static_cast<CNullDeclaration*>(nullptr));
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetFVF(DWORD* fvf) {
  CCall call(m_recorded, "IDirect3DDevice9::GetFVF", {});
  if (call.Injected()) return call.InjectedResult();
  if (fvf == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  *fvf = m_fvf;
  return call.Finish(D3D_OK);
}

namespace {

// The tokens of a shader up to and including the end token, when the
// version token is of the right kind and no newer than the caps allow.
bool CopyShaderTokens(const DWORD* function, DWORD kind, DWORD capsVersion, std::vector<DWORD>* tokens) {
  constexpr size_t kMaxTokens = 1u << 20;
  if (function == nullptr || (function[0] & 0xFFFF0000u) != kind ||
      D3DSHADER_VERSION_MAJOR(function[0]) > D3DSHADER_VERSION_MAJOR(capsVersion)) {
    return false;
  }
  for (size_t i = 0; i < kMaxTokens; ++i) {
    tokens->push_back(function[i]);
    if (function[i] == D3DSIO_END) return true;
  }
  return false;
}

}  // namespace

HRESULT CNullDevice::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
  CCall call(m_recorded, "IDirect3DDevice9::CreateVertexShader", {Given(function)});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  std::vector<DWORD> tokens;
  if (shader == nullptr || !CopyShaderTokens(function, 0xFFFE0000u, m_config.caps.VertexShaderVersion, &tokens)) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  *shader = new CNullVertexShader(this, "IDirect3DVertexShader9", std::move(tokens));
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
  CCall call(m_recorded, "IDirect3DDevice9::SetVertexShader", {LoggedObjectId(m_recorded, shader)});
  if (call.Injected()) return call.InjectedResult();
  auto* ours = OursOrBound(shader, m_vertexShader);
  if (shader != nullptr && ours == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  if (m_vertexShader != ours) Settle();
  Rebind(m_vertexShader, ours);
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetVertexShader(IDirect3DVertexShader9** shader) {
  CCall call(m_recorded, "IDirect3DDevice9::GetVertexShader", {});
  if (call.Injected()) return call.InjectedResult();
  if (shader == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  IDirect3DVertexShader9* bound = m_vertexShader;
  return call.Finish(HandOut(bound, shader));
}

HRESULT CNullDevice::SetVertexShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) {
  CCall call(m_recorded, "IDirect3DDevice9::SetVertexShaderConstantF", {startRegister, Given(data), vector4fCount});
  if (call.Injected()) return call.InjectedResult();
  if (data == nullptr || startRegister > kShaderConstants || vector4fCount > kShaderConstants - startRegister) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  if (std::memcmp(m_constants + startRegister * 4, data, sizeof(float) * 4 * vector4fCount) != 0) Settle();
  std::memcpy(m_constants + startRegister * 4, data, sizeof(float) * 4 * vector4fCount);
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetVertexShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) {
  CCall call(m_recorded, "IDirect3DDevice9::GetVertexShaderConstantF", {startRegister, vector4fCount});
  if (call.Injected()) return call.InjectedResult();
  if (data == nullptr || startRegister > kShaderConstants || vector4fCount > kShaderConstants - startRegister) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  std::memcpy(data, m_constants + startRegister * 4, sizeof(float) * 4 * vector4fCount);
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
  CCall call(m_recorded, "IDirect3DDevice9::CreatePixelShader", {Given(function)});
  Settle();
  if (call.Injected()) return call.InjectedResult();
  std::vector<DWORD> tokens;
  if (shader == nullptr || !CopyShaderTokens(function, 0xFFFF0000u, m_config.caps.PixelShaderVersion, &tokens)) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  *shader = new CNullPixelShader(this, "IDirect3DPixelShader9", std::move(tokens));
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
  CCall call(m_recorded, "IDirect3DDevice9::SetPixelShader", {LoggedObjectId(m_recorded, shader)});
  if (call.Injected()) return call.InjectedResult();
  auto* ours = Ours<CNullPixelShader>(shader);
  if (shader != nullptr && ours == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  if (m_pixelShader != ours) Settle();
  Rebind(m_pixelShader, ours);
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetPixelShader(IDirect3DPixelShader9** shader) {
  CCall call(m_recorded, "IDirect3DDevice9::GetPixelShader", {});
  if (call.Injected()) return call.InjectedResult();
  if (shader == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  IDirect3DPixelShader9* bound = m_pixelShader;
  return call.Finish(HandOut(bound, shader));
}

// ---------------------------------------------------------------------------
// Streams and indices

HRESULT CNullDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offsetInBytes, UINT stride) {
  CCall call(m_recorded, "IDirect3DDevice9::SetStreamSource",
             {stream, LoggedObjectId(m_recorded, buffer), offsetInBytes, stride});
  if (call.Injected()) return call.InjectedResult();
  auto* ours = stream < kMaxStreams ? OursOrBound(buffer, m_streams[stream].buffer) : Ours<CNullVertexBuffer>(buffer);
  if (stream >= kMaxStreams || stream >= m_config.caps.MaxStreams || (buffer != nullptr && ours == nullptr) ||
      stride > m_config.caps.MaxStreamStride || (ours != nullptr && offsetInBytes > ours->m_length)) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  if (m_streams[stream].buffer != ours || m_streams[stream].offset != offsetInBytes ||
      m_streams[stream].stride != stride) {
    Settle();
  }
  Rebind(m_streams[stream].buffer, ours);
  m_streams[stream].offset = offsetInBytes;
  m_streams[stream].stride = stride;
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offsetInBytes,
                                     UINT* stride) {
  CCall call(m_recorded, "IDirect3DDevice9::GetStreamSource", {stream});
  if (call.Injected()) return call.InjectedResult();
  if (stream >= kMaxStreams || buffer == nullptr || offsetInBytes == nullptr || stride == nullptr) {
    return call.Finish(D3DERR_INVALIDCALL);
  }
  *offsetInBytes = m_streams[stream].offset;
  *stride = m_streams[stream].stride;
  IDirect3DVertexBuffer9* bound = m_streams[stream].buffer;
  return call.Finish(HandOut(bound, buffer));
}

HRESULT CNullDevice::SetIndices(IDirect3DIndexBuffer9* indices) {
  CCall call(m_recorded, "IDirect3DDevice9::SetIndices", {LoggedObjectId(m_recorded, indices)});
  if (call.Injected()) return call.InjectedResult();
  auto* ours = OursOrBound(indices, m_indices);
  if (indices != nullptr && ours == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  if (m_indices != ours) Settle();
  Rebind(m_indices, ours);
  return call.Finish(D3D_OK);
}

HRESULT CNullDevice::GetIndices(IDirect3DIndexBuffer9** indices) {
  CCall call(m_recorded, "IDirect3DDevice9::GetIndices", {});
  if (call.Injected()) return call.InjectedResult();
  if (indices == nullptr) return call.Finish(D3DERR_INVALIDCALL);
  IDirect3DIndexBuffer9* bound = m_indices;
  return call.Finish(HandOut(bound, indices));
}
