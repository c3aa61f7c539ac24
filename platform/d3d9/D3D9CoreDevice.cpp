// The shared device: every state readable, Clear writes real pixels (where
// the device keeps them), draws are checked.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3D9CoreDevice.h"

namespace {

// What GetTransform answers for a transform that was never set.
constexpr D3DMATRIX kIdentity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};

// Accepts the view, projection and texture matrices and the world matrices 256 to 511, so
// D3DTS_WORLDMATRIX(255) passes and 512 is refused. SetTransform and GetTransform share the test,
// so a state that cannot be set cannot be read either.
bool ValidTransform(DWORD state) {
  return state == D3DTS_VIEW || state == D3DTS_PROJECTION || (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) ||
         (state >= 256 && state <= 511);
}

// Fills a rectangle of a row-major plane with one value: the first row by
// doubling what it holds, the others as copies of it (block copies, which
// are far cheaper than element stores in the instrumented test build).
template <class T>
void FillPlane(T* plane, size_t stride, LONG left, LONG top, LONG right, LONG bottom, T value) {
  // An empty or inverted rectangle returns here, before the subtraction below could turn a
  // negative width into a huge size_t.
  if (left >= right || top >= bottom) return;
  const size_t count = static_cast<size_t>(right - left);
  T* first = plane + static_cast<size_t>(top) * stride + static_cast<size_t>(left);
  first[0] = value;
  for (size_t done = 1; done < count;) {
    // With a count of 10 the copies are 1, 2, 4 and then 2 elements. A copy is never longer than
    // what is already filled, so the source and destination of the memcpy do not overlap.
    const size_t n = std::min(done, count - done);
    std::memcpy(first + done, first, n * sizeof(T));
    done += n;
  }
  for (LONG y = top + 1; y < bottom; ++y) {
    std::memcpy(plane + static_cast<size_t>(y) * stride + static_cast<size_t>(left), first, count * sizeof(T));
  }
}

// Gives null for a null pointer and also for an object of another class. Callers that accept null
// as "unbind" therefore have to test the interface pointer as well, or a foreign object would
// silently empty the slot.
template <class T, class I>
T* Ours(I* object) {
  return object == nullptr ? nullptr : dynamic_cast<T*>(object);
}

// The object bound already when it is the one given (no cast), else Ours.
template <class T, class I>
T* OursOrBound(I* object, T* bound) {
  // The upcast compares interface with interface, because a base can lie at another address than
  // the full object. A null object never equals a bound one; it falls through to Ours and comes
  // back as null.
  if (bound != nullptr && static_cast<I*>(bound) == object) return bound;
  return Ours<T>(object);
}

// Gives out an interface pointer together with a reference that the caller must release. A null
// object is a success too: *out becomes null and no count changes, which is what GetTexture and
// GetIndices answer for an empty slot.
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
  // The right and bottom edges are exclusive. A viewport at X 100 with Width 200 cuts a rectangle
  // from 50 to 250 down to 100 to 250, while one from 300 to 400 becomes 300 to 300, which is
  // empty. The edges are written even when the result is false.
  out[0] = std::max<LONG>(rect.x1, static_cast<LONG>(viewport.X));
  out[1] = std::max<LONG>(rect.y1, static_cast<LONG>(viewport.Y));
  out[2] = std::min<LONG>(rect.x2, static_cast<LONG>(viewport.X + viewport.Width));
  out[3] = std::min<LONG>(rect.y2, static_cast<LONG>(viewport.Y + viewport.Height));
  return out[0] < out[2] && out[1] < out[3];
}

}  // namespace

// Only records its arguments. The swap chain, the depth buffer and the default states come from
// Initialise, which must run before the device is used: GetBackBuffer, for one, dereferences
// m_swapChain without a test.
CCoreDevice::CCoreDevice(const SXxxD3DNullConfig& config, UINT adapter, HWND focusWindow, DWORD behaviourFlags,
                         const D3DPRESENT_PARAMETERS& parameters, bool keepsImages)
    : m_id(NXxxD3DNull::NextObjectId()),
      m_keepsImages(keepsImages),
      m_config(config),
      m_adapter(adapter),
      m_focusWindow(focusWindow),
      m_parameters(parameters) {
  // This changes the device's own copy of the caps, so GetDeviceCaps names the adapter the device
  // was made for and the caller's config stays as it was.
  m_config.caps.AdapterOrdinal = adapter;
}

CCoreDevice::~CCoreDevice() = default;

// The implicit objects come first because SetDefaults binds back buffer 0 and the automatic depth
// surface.
void CCoreDevice::Initialise() {
  BuildImplicitObjects();
  SetDefaults();
}

// Ownership leaves as a unique_ptr because there are two kinds of owner: the device keeps the
// automatic depth surface in m_autoDepth, while the Create methods call release() and give the
// bare pointer to the program.
std::unique_ptr<CNullSurface> CCoreDevice::NewSurface(const D3DSURFACE_DESC& desc, UINT padding, bool lockable) {
  return std::make_unique<CNullSurface>(this, desc, padding, lockable);
}

// Returns a bare new object, which CreateTexture stores straight into the caller's pointer without
// an AddRef. The reference the program receives is thus the one the object starts with.
CNullTexture* CCoreDevice::NewTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                      D3DPOOL pool, UINT padding, bool keepsImages) {
  return new CNullTexture(this, width, height, levels, usage, format, pool, padding, keepsImages);
}

CNullVertexBuffer* CCoreDevice::NewVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, bool keepsBytes) {
  return new CNullVertexBuffer(this, "IDirect3DVertexBuffer9", length, usage, fvf, pool, keepsBytes);
}

CNullIndexBuffer* CCoreDevice::NewIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                              bool keepsBytes) {
  return new CNullIndexBuffer(this, "IDirect3DIndexBuffer9", length, usage, format, pool, keepsBytes);
}

CNullVertexShader* CCoreDevice::NewVertexShader(std::vector<DWORD> tokens) {
  return new CNullVertexShader(this, "IDirect3DVertexShader9", std::move(tokens));
}

CNullPixelShader* CCoreDevice::NewPixelShader(std::vector<DWORD> tokens) {
  return new CNullPixelShader(this, "IDirect3DPixelShader9", std::move(tokens));
}

CNullDeclaration* CCoreDevice::NewDeclaration(std::vector<D3DVERTEXELEMENT9> elements) {
  return new CNullDeclaration(this, std::move(elements));
}

// As with NewSurface, the owner differs: m_swapChain holds the implicit chain, while
// CreateAdditionalSwapChain releases its chain to the program.
std::unique_ptr<CNullSwapChain> CCoreDevice::NewSwapChain(const D3DPRESENT_PARAMETERS& parameters, bool implicit,
                                                          UINT padding, bool lockable) {
  return std::make_unique<CNullSwapChain>(this, parameters, implicit, padding, lockable);
}

ULONG CCoreDevice::AddRef() { return ++m_refs; }

ULONG CCoreDevice::Release() {
  // Keeps the unsigned count from wrapping below zero. The call is reported and nothing is freed.
  if (m_refs == 0) {
    NXxxD3DNull::Report("release without a reference: IDirect3DDevice9 #" + std::to_string(m_id));
    return 0;
  }
  if (--m_refs > 0) return m_refs;
  Settle();
  // The bindings go first, because the slots are bare pointers and some of them point at the back
  // buffer and depth surface that the next call destroys. Both steps come before the search for
  // live objects, so that it looks at what is left once the device has let go.
  UnbindAll();
  ReleaseImplicitObjects();
  std::vector<CNullTracked*> live;
  for (CNullTracked* object : m_objects) {
    // References that remain here belong to the program, which makes the object worth reporting.
    // m_owned marks what the device holds for itself, as with the automatic depth surface.
    if (object->m_refs > 0 && !object->m_owned) live.push_back(object);
  }
  // Sorting by id makes the report's order independent of the order in which m_objects keeps its
  // entries.
  std::sort(live.begin(), live.end(), [](CNullTracked* a, CNullTracked* b) { return a->m_id < b->m_id; });
  for (CNullTracked* object : live) {
    NXxxD3DNull::Report("live object at the release of IDirect3DDevice9 #" + std::to_string(m_id) + ": " +
                        object->Describe() + ", " + std::to_string(object->m_refs) + " reference(s)");
  }
  // Reported objects can outlive the device. Their back pointer is cleared before the delete, so
  // that none of them keeps the address of a freed device.
  for (CNullTracked* object : m_objects) object->m_device = nullptr;
  m_objects.clear();
  delete this;
  return 0;
}

// Adds up the memory held by the copies of surfaces, vertex buffers and index buffers; objects of
// other classes add nothing themselves. Depth takes a float and stencil a byte per element, so
// full 640 by 480 planes add 1,228,800 and 307,200 bytes.
size_t CCoreDevice::MemoryCopyBytes() const {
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

void CCoreDevice::BuildImplicitObjects() {
  // Back buffers are lockable by default. Only a config that requires the flag makes
  // D3DPRESENTFLAG_LOCKABLE_BACKBUFFER decide.
  const bool lockable = !m_config.lockableBackBufferRequired ||
                        (m_parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
  m_swapChain = NewSwapChain(m_parameters, true, m_config.rowPitchPadding, lockable);
  // NewSwapChain is not told whether images are kept, so the device's choice is passed on to the
  // buffers afterwards. CreateAdditionalSwapChain does the same for its own chain.
  for (auto& buffer : m_swapChain->m_backBuffers) buffer->m_keepsImage = m_keepsImages;
  if (m_parameters.EnableAutoDepthStencil) {
    const D3DSURFACE_DESC desc{m_parameters.AutoDepthStencilFormat, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL,
                               D3DPOOL_DEFAULT, m_parameters.MultiSampleType, m_parameters.MultiSampleQuality,
                               m_parameters.BackBufferWidth, m_parameters.BackBufferHeight};
    m_autoDepth = NewSurface(desc, 0, false);
    // The device itself is the owner and no program holds the surface yet, hence the count of
    // zero. GetDepthStencilSurface adds a reference when it hands the surface out.
    m_autoDepth->m_owned = true;
    m_autoDepth->m_refs = 0;
  }
}

// Must follow UnbindAll, as it does in Release and Reset: render target 0 and m_depthStencil are
// bare pointers that may point at these very objects and would dangle.
void CCoreDevice::ReleaseImplicitObjects() {
  m_swapChain.reset();
  m_autoDepth.reset();
}

// Changes one slot and keeps Bind and Unbind paired. The slot already holds the new object when
// Unbind runs on the old one, so the device no longer points at an object that is being let go.
// Setting the same object again touches no count.
template <class T>
void CCoreDevice::Rebind(T*& slot, T* object) {
  if (slot == object) return;
  T* previous = slot;
  slot = object;
  if (object != nullptr) object->Bind();
  if (previous != nullptr) previous->Unbind();
}

// Empties the binding slots for Release and Reset. The casts are needed because Rebind deduces T
// from both arguments, and a bare nullptr has no pointer type to deduce from.
void CCoreDevice::UnbindAll() {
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

// Brings the device to its starting state, both at creation and after a successful Reset. It binds
// only target 0 and the depth buffer and does not touch textures, shaders, streams or indices, so
// on a Reset UnbindAll has to have emptied those before.
void CCoreDevice::SetDefaults() {
  for (DWORD state = 0; state < XXX_D3DRS_COUNT; ++state) {
    m_renderStates[state] = XxxD3DDefaultRenderState(state, nullptr);
  }
  // Written after the loop because it replaces the table's value: whether the depth test starts on
  // depends on whether this device made a depth buffer.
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
  // A missing entry has a meaning of its own: GetTransform answers the identity for it, while
  // GetLight and GetLightEnable refuse the index.
  m_transforms.clear();
  m_lights.clear();
  for (UINT i = 0; i < 256; ++i) {
    // Multiplying by 257 repeats the byte in both halves of the word, which gives a straight ramp
    // over the full 16 bits: 0 stays 0, 128 becomes 32896 (0x8080) and 255 becomes 65535.
    const WORD value = static_cast<WORD>(i * 257);
    m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = value;
  }
  std::fill(std::begin(m_constants), std::end(m_constants), 0.0f);
  std::fill(std::begin(m_pixelConstants), std::end(m_pixelConstants), 0.0f);
  m_fvf = 0;
  m_inScene = false;
  Rebind(m_renderTargets[0], m_swapChain->m_backBuffers[0].get());
  // m_autoDepth is null when no automatic depth buffer was asked for, and Rebind then leaves the
  // slot empty.
  Rebind(m_depthStencil, m_autoDepth.get());
  m_viewport = {0, 0, m_parameters.BackBufferWidth, m_parameters.BackBufferHeight, 0.0f, 1.0f};
}

// ---------------------------------------------------------------------------
// Reset and cooperative level

HRESULT CCoreDevice::TestCooperativeLevel() {
  // A lost device is never reported; after settling, the answer is D3D_OK.
  Settle();
  return D3D_OK;
}

UINT CCoreDevice::GetAvailableTextureMem() {
  return m_config.availableTextureMem;
}

HRESULT CCoreDevice::GetDeviceCaps(D3DCAPS9* caps) {
  if (caps == nullptr) return D3DERR_INVALIDCALL;
  *caps = m_config.caps;
  return D3D_OK;
}

HRESULT CCoreDevice::Reset(D3DPRESENT_PARAMETERS* parameters) {
  Settle();
  // Looked at before anything is torn down, so a refused Reset keeps the bindings, parameters and
  // implicit objects. An object without references does not stand in the way, whatever its kind.
  for (CNullTracked* object : m_objects) {
    if (object->m_refs > 0 && object->BlocksReset()) return D3DERR_INVALIDCALL;
  }
  if (parameters == nullptr) return D3DERR_INVALIDCALL;
  // The values are completed on a copy, so the caller's structure is written only once they have
  // proved valid.
  D3DPRESENT_PARAMETERS completed = *parameters;
  const HRESULT valid = XxxCompleteNullPresentParameters(m_config, m_adapter, m_focusWindow, &completed);
  if (FAILED(valid)) return valid;
  *parameters = completed;
  XxxNullFollowFullScreen(m_config, completed);
  UnbindAll();
  ReleaseImplicitObjects();
  // The new parameters are stored between teardown and rebuilding because BuildImplicitObjects and
  // SetDefaults both read m_parameters, for the buffer sizes, the depth format and the viewport.
  m_parameters = completed;
  BuildImplicitObjects();
  SetDefaults();
  return D3D_OK;
}

HRESULT CCoreDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow,
                             const RGNDATA* dirtyRegion) {
  Settle();
  // A frame can be presented only outside a scene, so EndScene has to come first. The rectangles,
  // window and region are not examined.
  if (m_inScene) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

void CCoreDevice::SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) {
  Settle();
  // There is no return value to carry an error, so a null ramp or a chain other than 0 is ignored
  // and the old ramp stays.
  if (swapChain != 0 || ramp == nullptr) return;
  m_gamma = *ramp;
}

void CCoreDevice::GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) {
  if (swapChain != 0 || ramp == nullptr) return;
  *ramp = m_gamma;
}

// ---------------------------------------------------------------------------
// Swap chains and surfaces

HRESULT CCoreDevice::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** swapChain) {
  Settle();
  // Additional chains are taken for windowed parameters only; full-screen ones are refused.
  if (parameters == nullptr || swapChain == nullptr || !parameters->Windowed) return D3DERR_INVALIDCALL;
  D3DPRESENT_PARAMETERS completed = *parameters;
  const HRESULT valid = XxxCompleteNullPresentParameters(m_config, m_adapter, m_focusWindow, &completed);
  if (FAILED(valid)) return valid;
  *parameters = completed;
  const bool lockable = !m_config.lockableBackBufferRequired ||
                        (completed.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
  // The chain goes to the program and m_swapChain is left alone. That is why GetNumberOfSwapChains
  // stays at 1 and GetSwapChain knows index 0 only, however many additional chains exist.
  CNullSwapChain* chain = NewSwapChain(completed, false, m_config.rowPitchPadding, lockable).release();
  for (auto& buffer : chain->m_backBuffers) buffer->m_keepsImage = m_keepsImages;
  *swapChain = chain;
  return D3D_OK;
}

HRESULT CCoreDevice::GetSwapChain(UINT index, IDirect3DSwapChain9** swapChain) {
  if (swapChain == nullptr || index != 0) return D3DERR_INVALIDCALL;
  IDirect3DSwapChain9* chain = m_swapChain.get();
  return HandOut(chain, swapChain);
}

UINT CCoreDevice::GetNumberOfSwapChains() {
  return 1;
}

HRESULT CCoreDevice::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                   IDirect3DSurface9** surface) {
  // The index is held against the buffers the chain really has: with two of them, 0 and 1 are
  // valid and 2 is refused.
  if (surface == nullptr || swapChain != 0 || backBuffer >= m_swapChain->m_backBuffers.size() ||
      type != D3DBACKBUFFER_TYPE_MONO) {
    return D3DERR_INVALIDCALL;
  }
  IDirect3DSurface9* buffer = m_swapChain->m_backBuffers[backBuffer].get();
  return HandOut(buffer, surface);
}

HRESULT CCoreDevice::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                        DWORD multiSampleQuality, BOOL lockable, IDirect3DSurface9** surface,
                                        HANDLE* sharedHandle) {
  Settle();
  // Bit n - 1 of multiSampleMask stands for multisample type n, so four samples need bit 3, value
  // 8. Types 0 and 1 pass without a look at the mask.
  if (surface == nullptr || width == 0 || height == 0 || sharedHandle != nullptr ||
      FAILED(XxxNullCheckDeviceFormat(m_config, D3DUSAGE_RENDERTARGET, format)) ||
      (multiSample >= 2 && !(m_config.multiSampleMask & (1u << (multiSample - 1))))) {
    return D3DERR_INVALIDCALL;
  }
  const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, multiSample,
                             multiSampleQuality, width, height};
  CNullSurface* target = NewSurface(desc, m_config.rowPitchPadding, lockable != FALSE).release();
  target->m_keepsImage = m_keepsImages;
  *surface = target;
  return D3D_OK;
}

HRESULT CCoreDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                               D3DMULTISAMPLE_TYPE multiSample, DWORD multiSampleQuality,
                                               BOOL discard, IDirect3DSurface9** surface, HANDLE* sharedHandle) {
  Settle();
  if (surface == nullptr || width == 0 || height == 0 || sharedHandle != nullptr ||
      FAILED(XxxNullCheckDeviceFormat(m_config, D3DUSAGE_DEPTHSTENCIL, format))) {
    return D3DERR_INVALIDCALL;
  }
  // The surface is made with no row padding and not lockable, the same as the automatic one in
  // BuildImplicitObjects.
  const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, multiSample,
                             multiSampleQuality, width, height};
  *surface = NewSurface(desc, 0, false).release();
  return D3D_OK;
}

HRESULT CCoreDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                 IDirect3DSurface9** surface, HANDLE* sharedHandle) {
  Settle();
  // A packed row size of 0 for a single pixel refuses formats whose rows cannot be measured.
  // Scratch surfaces skip the device format check, since that pool is not bound to what the device
  // supports, but they still need a measurable row.
  if (surface == nullptr || width == 0 || height == 0 || sharedHandle != nullptr || pool == D3DPOOL_MANAGED ||
      pool > D3DPOOL_SCRATCH || XxxD3DPackedRowBytes(format, 1) == 0 ||
      (pool != D3DPOOL_SCRATCH && FAILED(XxxNullCheckDeviceFormat(m_config, 0, format)))) {
    return D3DERR_INVALIDCALL;
  }
  const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
  *surface = NewSurface(desc, m_config.rowPitchPadding, true).release();
  return D3D_OK;
}

HRESULT CCoreDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination) {
  auto* source = Ours<CNullSurface>(renderTarget);
  auto* target = Ours<CNullSurface>(destination);
  // Rows are copied as they are, with no scaling, conversion or resolve, so size and format must
  // match and the source must not be multisampled. A null or foreign surface on either side fails
  // the first two tests.
  if (source == nullptr || target == nullptr || !(source->m_desc.Usage & D3DUSAGE_RENDERTARGET) ||
      source->m_desc.MultiSampleType != D3DMULTISAMPLE_NONE || target->m_desc.Pool != D3DPOOL_SYSTEMMEM ||
      source->m_desc.Width != target->m_desc.Width || source->m_desc.Height != target->m_desc.Height ||
      source->m_desc.Format != target->m_desc.Format || source->m_locked || target->m_locked) {
    return D3DERR_INVALIDCALL;
  }
  // The two images may have different pitches, so rows are copied one by one. Just the packed
  // bytes of a row are taken and the padding behind them is left alone.
  const UINT rowBytes = XxxD3DPackedRowBytes(source->m_desc.Format, source->m_desc.Width);
  const BYTE* from = source->m_image.Bits();
  BYTE* to = target->m_image.Bits();
  for (UINT row = 0; row < source->m_image.rows; ++row) {
    std::memcpy(to + static_cast<size_t>(row) * target->m_image.pitch,
                from + static_cast<size_t>(row) * source->m_image.pitch, rowBytes);
  }
  return D3D_OK;
}

HRESULT CCoreDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  Settle();
  auto* target = Ours<CNullSurface>(surface);
  // Slot 0 must always hold a target, while slots 1 to 3 may be emptied with null. The index is
  // bounded by the caps and also by the four slots there are. A surface of another class leaves
  // target null although surface is not, and is refused instead of being taken as an unbind.
  if (index >= m_config.caps.NumSimultaneousRTs || index >= 4 || (index == 0 && target == nullptr) ||
      (surface != nullptr && target == nullptr) ||
      (target != nullptr && !(target->m_desc.Usage & D3DUSAGE_RENDERTARGET))) {
    return D3DERR_INVALIDCALL;
  }
  Rebind(m_renderTargets[index], target);
  // Target 0 resets the viewport to its full size, even when the same surface is set again. A
  // viewport of the program's own therefore has to be set after the target.
  if (index == 0) m_viewport = {0, 0, target->m_desc.Width, target->m_desc.Height, 0.0f, 1.0f};
  return D3D_OK;
}

HRESULT CCoreDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
  if (surface == nullptr || index >= 4) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  // An empty slot is an error here, with *surface already set to null, whereas GetTexture succeeds
  // with null.
  if (m_renderTargets[index] == nullptr) return D3DERR_NOTFOUND;
  IDirect3DSurface9* target = m_renderTargets[index];
  return HandOut(target, surface);
}

HRESULT CCoreDevice::SetDepthStencilSurface(IDirect3DSurface9* surface) {
  Settle();
  auto* depth = Ours<CNullSurface>(surface);
  // Null is accepted and leaves the device without a depth surface; Clear then refuses the depth
  // and stencil flags.
  if ((surface != nullptr && depth == nullptr) || (depth != nullptr && !(depth->m_desc.Usage & D3DUSAGE_DEPTHSTENCIL))) {
    return D3DERR_INVALIDCALL;
  }
  Rebind(m_depthStencil, depth);
  return D3D_OK;
}

HRESULT CCoreDevice::GetDepthStencilSurface(IDirect3DSurface9** surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (m_depthStencil == nullptr) return D3DERR_NOTFOUND;
  IDirect3DSurface9* depth = m_depthStencil;
  return HandOut(depth, surface);
}

// ---------------------------------------------------------------------------
// Resources

HRESULT CCoreDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                   IDirect3DTexture9** texture, HANDLE* sharedHandle) {
  Settle();
  // Counts the levels down to 1 by 1, going by the larger side. For 256 by 64, 256 >> 8 is still 1
  // and 256 >> 9 is 0, so the chain has 9 levels. A request for 0 levels gets them all, and a
  // request for 10 is refused.
  UINT fullChain = 1;
  while ((width >> fullChain) > 0 || (height >> fullChain) > 0) ++fullChain;
  const bool targetUsage = (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0;
  // Scratch textures are free of the size limits and the format check, but not of the row size
  // test. Dynamic textures cannot be managed, and textures used as render target or depth buffer
  // belong in the default pool.
  if (texture == nullptr || width == 0 || height == 0 || sharedHandle != nullptr || levels > fullChain ||
      pool > D3DPOOL_SCRATCH || (pool != D3DPOOL_SCRATCH && (width > m_config.caps.MaxTextureWidth ||
                                                             height > m_config.caps.MaxTextureHeight)) ||
      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) || (targetUsage && pool != D3DPOOL_DEFAULT) ||
      XxxD3DPackedRowBytes(format, 1) == 0 ||
      (pool != D3DPOOL_SCRATCH && FAILED(XxxNullCheckDeviceFormat(m_config, usage, format)))) {
    return D3DERR_INVALIDCALL;
  }
  *texture = NewTexture(width, height, levels == 0 ? fullChain : levels, usage, format, pool,
                              m_config.rowPitchPadding, KeepsTextureImages(pool, usage, format));
  return D3D_OK;
}

HRESULT CCoreDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                        IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle) {
  Settle();
  // The comparison is >= where CreateTexture has >, so a buffer cannot be made in the scratch pool
  // although a texture can.
  if (buffer == nullptr || length == 0 || sharedHandle != nullptr || pool >= D3DPOOL_SCRATCH ||
      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
    return D3DERR_INVALIDCALL;
  }
  *buffer = NewVertexBuffer(length, usage, fvf, pool, KeepsBufferBytes(pool));
  return D3D_OK;
}

HRESULT CCoreDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                       IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle) {
  Settle();
  // DrawIndexedPrimitive counts any format other than INDEX32 as two bytes an index, so a further
  // format let in here would need a change there too.
  if (buffer == nullptr || length == 0 || sharedHandle != nullptr || pool >= D3DPOOL_SCRATCH ||
      (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
      ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED)) {
    return D3DERR_INVALIDCALL;
  }
  *buffer = NewIndexBuffer(length, usage, format, pool, KeepsBufferBytes(pool));
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// Scenes and clearing

HRESULT CCoreDevice::BeginScene() {
  Settle();
  // Scenes do not nest. A second BeginScene fails and leaves the open scene open. The flag also
  // admits draws through CheckDraw and holds back Present.
  if (m_inScene) return D3DERR_INVALIDCALL;
  m_inScene = true;
  return D3D_OK;
}

HRESULT CCoreDevice::EndScene() {
  Settle();
  if (!m_inScene) return D3DERR_INVALIDCALL;
  m_inScene = false;
  return D3D_OK;
}

HRESULT CCoreDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                           DWORD stencil) {
  Settle();
  CNullSurface* target = RenderTarget0();
  // At least one known flag and no unknown bit. All the checks come before the first write, so a
  // refused Clear changes no pixel, and FillCleared can use the target and depth surface that the
  // flags name without testing them for null.
  const bool validFlags = flags != 0 && (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == 0;
  if (!validFlags || (count != 0 && rects == nullptr) || ((flags & D3DCLEAR_TARGET) && target == nullptr) ||
      ((flags & D3DCLEAR_ZBUFFER) && m_depthStencil == nullptr) ||
      ((flags & D3DCLEAR_STENCIL) && (m_depthStencil == nullptr || !XxxD3DHasStencil(m_depthStencil->m_desc.Format))) ||
      z < 0.0f || z > 1.0f) {
    return D3DERR_INVALIDCALL;
  }
  // Without rectangles the whole viewport is cleared: the far edges are the largest LONG, and
  // clipping brings them down to the viewport's.
  const D3DRECT whole{0, 0, 0x7FFFFFFF, 0x7FFFFFFF};
  const DWORD rectCount = count == 0 ? 1 : count;
  for (DWORD i = 0; i < rectCount; ++i) {
    LONG area[4];
    // A rectangle wholly outside the viewport is no error; it is skipped and the rest are still
    // cleared.
    if (!ClipToViewport(m_viewport, count == 0 ? whole : rects[i], area)) continue;
    FillCleared(area, flags, colour, z, stencil);
  }
  return D3D_OK;
}

// Writes one rectangle into the memory copies of target 0 and the depth surface. It counts on
// Clear having checked the flags and clipped the area, because left and top go into the offsets
// without a clamp of their own. A target without an image gets no colour written, yet its depth
// and stencil are still handled.
void CCoreDevice::FillCleared(const LONG area[4], DWORD flags, D3DCOLOR colour, float z, DWORD stencil) {
  CNullSurface* target = RenderTarget0();
  if ((flags & D3DCLEAR_TARGET) && target->m_image.Exists()) {
    const UINT bytes = XxxD3DFormatBitsPerPixel(target->m_desc.Format) / 8;
    const LONG right = std::min<LONG>(area[2], static_cast<LONG>(target->m_desc.Width));
    const LONG bottom = std::min<LONG>(area[3], static_cast<LONG>(target->m_desc.Height));
    // The pixel's bytes in the target's format, made once; a format whose
    // writer leaves some of them alone (it keeps what the target held) is
    // written pixel by pixel.
    BYTE pixel[4] = {0, 0, 0, 0};
    // The second buffer starts from the opposite bytes. A byte the writer skips stays 00 in one
    // and FF in the other, so the comparison fails exactly when the format leaves something alone.
    BYTE probe[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    XxxD3DWritePixel(pixel, target->m_desc.Format, colour);
    XxxD3DWritePixel(probe, target->m_desc.Format, colour);
    const bool whole = bytes >= 1 && bytes <= 4 && std::memcmp(pixel, probe, bytes) == 0;
    // Every pixel holding these bytes already (the same clear as the last,
    // nothing written since), the fill would change nothing.
    const bool unchanged = whole && target->m_image.filled && std::memcmp(target->m_image.filledPixel, pixel, bytes) == 0;
    const bool everyPixel = area[0] <= 0 && area[1] <= 0 && right >= static_cast<LONG>(target->m_desc.Width) &&
                            bottom >= static_cast<LONG>(target->m_desc.Height);
    // This holds for a partial rectangle too: when the whole image has this pixel, so has each
    // part of it.
    if (unchanged) {
    } else if (area[0] < right && area[1] < bottom && whole) {
      // The first row is filled by doubling what it holds, the others are
      // copies of it.
      const size_t rowBytes = static_cast<size_t>(right - area[0]) * bytes;
      const size_t left = static_cast<size_t>(area[0]) * bytes;
      BYTE* first = target->m_image.Bits() + static_cast<size_t>(area[1]) * target->m_image.pitch + left;
      std::memcpy(first, pixel, bytes);
      // Ten pixels of 2 bytes make a row of 20 bytes. After the first pixel the copies are 2, 4, 8
      // and 4 bytes long. Both done and rowBytes stay multiples of the pixel size, so no pixel is
      // cut in half.
      for (size_t done = bytes; done < rowBytes;) {
        const size_t n = std::min(done, rowBytes - done);
        std::memcpy(first + done, first, n);
        done += n;
      }
      for (LONG y = area[1] + 1; y < bottom; ++y) {
        std::memcpy(target->m_image.Bits() + static_cast<size_t>(y) * target->m_image.pitch + left, first, rowBytes);
      }
    } else {
      for (LONG y = area[1]; y < bottom; ++y) {
        BYTE* row = target->m_image.Bits() + static_cast<size_t>(y) * target->m_image.pitch;
        for (LONG x = area[0]; x < right; ++x) {
          XxxD3DWritePixel(row + static_cast<size_t>(x) * bytes, target->m_desc.Format, colour);
        }
      }
    }
    // Remembered only after a fill that reached every pixel with complete bytes. After a partial
    // clear, or with a format that keeps old bits, a single pixel could not describe the image,
    // and a later clear might be skipped wrongly.
    if (!unchanged && whole && everyPixel) {
      target->m_image.filled = true;
      std::memcpy(target->m_image.filledPixel, pixel, bytes);
    }
  }
  if (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) {
    const D3DSURFACE_DESC& desc = m_depthStencil->m_desc;
    // The viewport is checked against render target 0, not against the depth surface, so a smaller
    // depth surface needs this clamp to keep the fill inside its planes.
    const LONG right = std::min<LONG>(area[2], static_cast<LONG>(desc.Width));
    const LONG bottom = std::min<LONG>(area[3], static_cast<LONG>(desc.Height));
    const bool everyValue =
        area[0] <= 0 && area[1] <= 0 && right >= static_cast<LONG>(desc.Width) && bottom >= static_cast<LONG>(desc.Height);
    CNullSurface& depth = *m_depthStencil;
    if (flags & D3DCLEAR_ZBUFFER) {
      // The depth value is compared by its bits rather than as a float. Thus 0.0 and -0.0 count as
      // different and the plane is written again.
      DWORD zBits = 0;
      std::memcpy(&zBits, &z, sizeof(z));
      if (!depth.m_depthFilled || depth.m_depthFilledBits != zBits) {
        FillPlane(depth.m_depth.data(), desc.Width, area[0], area[1], right, bottom, z);
        // A partial fill clears the flag, since the plane may now hold two values. When the plane
        // already holds the value throughout, this block is skipped and the flag survives even a
        // partial clear.
        depth.m_depthFilled = everyValue;
        depth.m_depthFilledBits = zBits;
      }
    }
    if (flags & D3DCLEAR_STENCIL) {
      // The stencil plane keeps one byte an element, so 0x1FF is stored as 0xFF. Narrowing before
      // the comparison lets 0x1FF match a plane already filled with 0xFF.
      const auto value = static_cast<BYTE>(stencil);
      if (!depth.m_stencilFilled || depth.m_stencilFilledValue != value) {
        FillPlane(depth.m_stencil.data(), desc.Width, area[0], area[1], right, bottom, value);
        depth.m_stencilFilled = everyValue;
        depth.m_stencilFilledValue = value;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Transforms, viewport, lights

HRESULT CCoreDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
  Settle();
  if (matrix == nullptr || !ValidTransform(state)) return D3DERR_INVALIDCALL;
  // A list of the transforms set so far, with at most one entry for a state: an entry that is
  // found is overwritten and only a missing one is added. The search is linear, so its cost grows
  // with the number of different matrices in use.
  for (auto& entry : m_transforms) {
    if (entry.first == state) {
      entry.second = *matrix;
      return D3D_OK;
    }
  }
  m_transforms.emplace_back(state, *matrix);
  return D3D_OK;
}

HRESULT CCoreDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  if (matrix == nullptr || !ValidTransform(state)) return D3DERR_INVALIDCALL;
  *matrix = kIdentity;
  for (const auto& entry : m_transforms) {
    if (entry.first == state) *matrix = entry.second;
  }
  return D3D_OK;
}

HRESULT CCoreDevice::SetViewport(const D3DVIEWPORT9* viewport) {
  Settle();
  const CNullSurface* target = RenderTarget0();
  // The sums are made in 64 bits: an X of 4294967295 with a Width of 2 would wrap to 1 in 32 bits
  // and pass. The negated tests on MinZ and MaxZ also refuse NaN, which fails every ordered
  // comparison.
  if (viewport == nullptr || target == nullptr || viewport->Width == 0 || viewport->Height == 0 ||
      static_cast<ULONGLONG>(viewport->X) + viewport->Width > target->m_desc.Width ||
      static_cast<ULONGLONG>(viewport->Y) + viewport->Height > target->m_desc.Height || !(viewport->MinZ >= 0.0f) ||
      !(viewport->MaxZ <= 1.0f) || viewport->MinZ > viewport->MaxZ) {
    return D3DERR_INVALIDCALL;
  }
  m_viewport = *viewport;
  return D3D_OK;
}

HRESULT CCoreDevice::GetViewport(D3DVIEWPORT9* viewport) {
  if (viewport == nullptr) return D3DERR_INVALIDCALL;
  *viewport = m_viewport;
  return D3D_OK;
}

HRESULT CCoreDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
  Settle();
  if (light == nullptr || index >= kMaxLights || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL) {
    return D3DERR_INVALIDCALL;
  }
  for (auto& entry : m_lights) {
    if (entry.first == index) {
      // Only the light's values are replaced. Its enabled flag stays, so a light that is on can be
      // changed without going out.
      entry.second.light = *light;
      return D3D_OK;
    }
  }
  // A light set for the first time starts switched off and waits for LightEnable.
  m_lights.push_back({index, SLight{*light, false}});
  return D3D_OK;
}

HRESULT CCoreDevice::GetLight(DWORD index, D3DLIGHT9* light) {
  if (light == nullptr) return D3DERR_INVALIDCALL;
  for (const auto& entry : m_lights) {
    if (entry.first == index) {
      *light = entry.second.light;
      return D3D_OK;
    }
  }
  // An index that neither SetLight nor LightEnable has touched is refused instead of answered with
  // a default light.
  return D3DERR_INVALIDCALL;
}

HRESULT CCoreDevice::LightEnable(DWORD index, BOOL enable) {
  Settle();
  if (index >= kMaxLights) return D3DERR_INVALIDCALL;
  for (auto& entry : m_lights) {
    if (entry.first == index) {
      entry.second.enabled = enable != FALSE;
      return D3D_OK;
    }
  }
  // A light that was never set becomes the default light: white,
  // directional, shining along +z.
  D3DLIGHT9 light;
  std::memset(&light, 0, sizeof light);
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
  light.Direction = {0.0f, 0.0f, 1.0f};
  // The entry is added even when enable is FALSE, so after such a call GetLight and GetLightEnable
  // succeed for this index.
  m_lights.push_back({index, SLight{light, enable != FALSE}});
  return D3D_OK;
}

HRESULT CCoreDevice::GetLightEnable(DWORD index, BOOL* enable) {
  if (enable == nullptr) return D3DERR_INVALIDCALL;
  for (const auto& entry : m_lights) {
    if (entry.first == index) {
      *enable = entry.second.enabled ? TRUE : FALSE;
      return D3D_OK;
    }
  }
  return D3DERR_INVALIDCALL;
}

// ---------------------------------------------------------------------------
// States and textures

HRESULT CCoreDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  bool defined = false;
  // Called for the defined flag alone; the default value is dropped. The flag guards the array
  // below, so the test must come before m_renderStates is indexed. The stage and sampler states
  // are guarded in the same way.
  XxxD3DDefaultRenderState(state, &defined);
  if (!defined) return D3DERR_INVALIDCALL;
  // Settle runs before the store, so it still finds the old value in place, and setting a value
  // that is already there does not call it. The other setters with such a comparison follow the
  // same order.
  if (m_renderStates[state] != value) Settle();
  m_renderStates[state] = value;
  return D3D_OK;
}

HRESULT CCoreDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  bool defined = false;
  XxxD3DDefaultRenderState(state, &defined);
  if (!defined || value == nullptr) return D3DERR_INVALIDCALL;
  *value = m_renderStates[state];
  return D3D_OK;
}

HRESULT CCoreDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
  // The stage is tested before m_textures is indexed. A stage out of range takes the plain cast
  // instead, and the next test refuses the call.
  auto* ours = stage < XXX_D3D_SAMPLERS ? OursOrBound(texture, m_textures[stage]) : Ours<CNullTexture>(texture);
  // Textures in system memory or scratch memory cannot be sampled by the device, so they are
  // turned away here rather than at the draw. Null is fine and empties the stage.
  if (stage >= XXX_D3D_SAMPLERS || (texture != nullptr && ours == nullptr) ||
      (ours != nullptr && (ours->m_pool == D3DPOOL_SYSTEMMEM || ours->m_pool == D3DPOOL_SCRATCH))) {
    return D3DERR_INVALIDCALL;
  }
  if (m_textures[stage] != ours) Settle();
  Rebind(m_textures[stage], ours);
  return D3D_OK;
}

HRESULT CCoreDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) {
  if (texture == nullptr || stage >= XXX_D3D_SAMPLERS) return D3DERR_INVALIDCALL;
  IDirect3DBaseTexture9* bound = m_textures[stage];
  return HandOut(bound, texture);
}

HRESULT CCoreDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
  bool defined = false;
  // The stage and the type are judged together, and both serve as array indices below, so nothing
  // may be read or stored before this answer.
  XxxD3DDefaultTextureStageState(stage, type, &defined);
  if (!defined) return D3DERR_INVALIDCALL;
  if (m_stageStates[stage][type] != value) Settle();
  m_stageStates[stage][type] = value;
  return D3D_OK;
}

HRESULT CCoreDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
  bool defined = false;
  XxxD3DDefaultTextureStageState(stage, type, &defined);
  if (!defined || value == nullptr) return D3DERR_INVALIDCALL;
  *value = m_stageStates[stage][type];
  return D3D_OK;
}

HRESULT CCoreDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
  bool defined = false;
  XxxD3DDefaultSamplerState(sampler, type, &defined);
  if (!defined) return D3DERR_INVALIDCALL;
  if (m_samplerStates[sampler][type] != value) Settle();
  m_samplerStates[sampler][type] = value;
  return D3D_OK;
}

HRESULT CCoreDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
  bool defined = false;
  XxxD3DDefaultSamplerState(sampler, type, &defined);
  if (!defined || value == nullptr) return D3DERR_INVALIDCALL;
  *value = m_samplerStates[sampler][type];
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// Drawing

HRESULT CCoreDevice::CheckDraw(D3DPRIMITIVETYPE type, UINT primitiveCount) const {
  // What the draw calls have in common: an open scene, a primitive count from 1 up to the caps'
  // limit, and a type and count that give at least one vertex. Streams and indices are checked by
  // the callers, as DrawPrimitiveUP needs neither.
  if (!m_inScene || primitiveCount == 0 || primitiveCount > m_config.caps.MaxPrimitiveCount ||
      XxxD3DVertexCount(type, primitiveCount) == 0) {
    return D3DERR_INVALIDCALL;
  }
  // Something has to describe the vertices; a vertex shader, a declaration or an FVF code is
  // enough on its own.
  if (m_vertexShader == nullptr && m_declaration == nullptr && m_fvf == 0) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT CCoreDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
  Settle();
  if (FAILED(CheckDraw(type, primitiveCount))) return D3DERR_INVALIDCALL;
  const SStream& stream = m_streams[0];
  if (stream.buffer == nullptr || stream.buffer->m_locked || stream.stride == 0) return D3DERR_INVALIDCALL;
  // The first byte past the last vertex read. With offset 0, startVertex 10, 6 vertices and stride
  // 32 it is 16 * 32 = 512, so a buffer of 512 bytes passes and one of 511 does not. The cast
  // makes the arithmetic 64 bits wide, so large arguments do not wrap.
  const ULONGLONG end = stream.offset + (static_cast<ULONGLONG>(startVertex) + XxxD3DVertexCount(type, primitiveCount)) *
                                             stream.stride;
  if (end > stream.buffer->m_length) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT CCoreDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertexIndex, UINT minVertexIndex,
                                          UINT numVertices, UINT startIndex, UINT primitiveCount) {
  if (FAILED(CheckDraw(type, primitiveCount))) return D3DERR_INVALIDCALL;
  const SStream& stream = m_streams[0];
  if (stream.buffer == nullptr || stream.buffer->m_locked || stream.stride == 0 || m_indices == nullptr ||
      m_indices->m_locked || numVertices == 0) {
    return D3DERR_INVALIDCALL;
  }
  const ULONGLONG indexBytes = m_indices->m_format == D3DFMT_INDEX32 ? 4 : 2;
  // With startIndex 6 and 12 indices of two bytes, the draw needs (6 + 12) * 2 = 36 bytes of the
  // index buffer.
  const ULONGLONG indexEnd = (static_cast<ULONGLONG>(startIndex) + XxxD3DVertexCount(type, primitiveCount)) * indexBytes;
  // Signed, because baseVertexIndex may be negative. A base of -4 with minVertexIndex 10 starts at
  // vertex 6 and is fine; with minVertexIndex 2 it starts at -2 and is refused. The indices
  // themselves are not read, so the check rests on the vertex range the caller names.
  const LONGLONG firstVertex = static_cast<LONGLONG>(baseVertexIndex) + minVertexIndex;
  const LONGLONG vertexEnd = stream.offset + (firstVertex + numVertices) * static_cast<LONGLONG>(stream.stride);
  if (indexEnd > m_indices->m_length || firstVertex < 0 ||
      vertexEnd > static_cast<LONGLONG>(stream.buffer->m_length)) {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

HRESULT CCoreDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertexData,
                                     UINT stride) {
  Settle();
  if (FAILED(CheckDraw(type, primitiveCount)) || vertexData == nullptr || stride == 0) {
    return D3DERR_INVALIDCALL;
  }
  // The draw leaves stream 0 and the index buffer unset.
  Rebind(m_streams[0].buffer, static_cast<CNullVertexBuffer*>(nullptr));
  // With no buffer and a stride of 0, a following DrawPrimitive fails until SetStreamSource has
  // bound stream 0 again.
  m_streams[0].offset = m_streams[0].stride = 0;
  Rebind(m_indices, static_cast<CNullIndexBuffer*>(nullptr));
  return D3D_OK;
}

// ---------------------------------------------------------------------------
// Vertex formats, shaders and constants

HRESULT CCoreDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                             IDirect3DVertexDeclaration9** declaration) {
  Settle();
  if (elements == nullptr || declaration == nullptr) return D3DERR_INVALIDCALL;
  std::vector<D3DVERTEXELEMENT9> copy;
  // The length is not passed, so stream 0xFF ends the list, after at most MAXD3DDECLLENGTH
  // elements. The end is tested before the type because the end element itself carries
  // D3DDECLTYPE_UNUSED and would otherwise be refused.
  for (UINT i = 0; i <= MAXD3DDECLLENGTH; ++i) {
    copy.push_back(elements[i]);
    if (elements[i].Stream == 0xFF) {
      *declaration = NewDeclaration(std::move(copy));
      return D3D_OK;
    }
    if (elements[i].Type >= D3DDECLTYPE_UNUSED || elements[i].Stream >= kMaxStreams) break;
  }
  return D3DERR_INVALIDCALL;
}

HRESULT CCoreDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
  auto* ours = OursOrBound(declaration, m_declaration);
  if (declaration != nullptr && ours == nullptr) return D3DERR_INVALIDCALL;
  if (m_declaration != ours || (ours != nullptr && m_fvf != 0)) Settle();
  Rebind(m_declaration, ours);
  // A declaration and an FVF code displace each other: a declaration clears the code here, and
  // SetFVF with a code unbinds the declaration. A null declaration leaves the code alone, just as
  // SetFVF(0) leaves the declaration bound.
  if (ours != nullptr) m_fvf = 0;
  return D3D_OK;
}

HRESULT CCoreDevice::GetVertexDeclaration(IDirect3DVertexDeclaration9** declaration) {
  if (declaration == nullptr) return D3DERR_INVALIDCALL;
  IDirect3DVertexDeclaration9* bound = m_declaration;
  return HandOut(bound, declaration);
}

HRESULT CCoreDevice::SetFVF(DWORD fvf) {
  if (m_fvf != fvf || (fvf != 0 && m_declaration != nullptr)) Settle();
  m_fvf = fvf;
  // Zero only takes the FVF code away. Unbinding the declaration for it as well would lose a
  // layout the program set on purpose.
  if (fvf != 0) Rebind(m_declaration, static_cast<CNullDeclaration*>(nullptr));
  return D3D_OK;
}

HRESULT CCoreDevice::GetFVF(DWORD* fvf) {
  if (fvf == nullptr) return D3DERR_INVALIDCALL;
  *fvf = m_fvf;
  return D3D_OK;
}

namespace {

// The tokens of a shader up to and including the end token, when the
// version token is of the right kind and no newer than the caps allow.
bool CopyShaderTokens(const DWORD* function, DWORD kind, DWORD capsVersion, std::vector<DWORD>* tokens) {
  // The caller gives no length, so this bounds the search for the end token: after 1,048,576
  // tokens without one, the shader is refused.
  constexpr size_t kMaxTokens = 1u << 20;
  // The upper half of the version token tells the kinds apart, 0xFFFE for vertex and 0xFFFF for
  // pixel shaders. Only the major versions are compared, so caps of 2.0 admit a 2.1 shader and
  // refuse a 3.0 one.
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

HRESULT CCoreDevice::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) {
  Settle();
  std::vector<DWORD> tokens;
  if (shader == nullptr || !CopyShaderTokens(function, 0xFFFE0000u, m_config.caps.VertexShaderVersion, &tokens)) {
    return D3DERR_INVALIDCALL;
  }
  *shader = NewVertexShader(std::move(tokens));
  return D3D_OK;
}

HRESULT CCoreDevice::SetVertexShader(IDirect3DVertexShader9* shader) {
  auto* ours = OursOrBound(shader, m_vertexShader);
  if (shader != nullptr && ours == nullptr) return D3DERR_INVALIDCALL;
  if (m_vertexShader != ours) Settle();
  Rebind(m_vertexShader, ours);
  return D3D_OK;
}

HRESULT CCoreDevice::GetVertexShader(IDirect3DVertexShader9** shader) {
  if (shader == nullptr) return D3DERR_INVALIDCALL;
  IDirect3DVertexShader9* bound = m_vertexShader;
  return HandOut(bound, shader);
}

HRESULT CCoreDevice::SetVertexShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) {
  // Subtracting from the limit avoids a sum that could overflow. If the limit were 256, a start of
  // 250 would allow 6 registers and refuse 7, and a start of 256 would pass only with a count of
  // 0. The first test keeps the subtraction from going below zero.
  if (data == nullptr || startRegister > kShaderConstants || vector4fCount > kShaderConstants - startRegister) {
    return D3DERR_INVALIDCALL;
  }
  // A register is four floats, so register 10 starts at float 40. The bytes are compared first, so
  // that sending the same constants again does not call Settle.
  if (std::memcmp(m_constants + startRegister * 4, data, sizeof(float) * 4 * vector4fCount) != 0) Settle();
  std::memcpy(m_constants + startRegister * 4, data, sizeof(float) * 4 * vector4fCount);
  return D3D_OK;
}

HRESULT CCoreDevice::GetVertexShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) {
  if (data == nullptr || startRegister > kShaderConstants || vector4fCount > kShaderConstants - startRegister) {
    return D3DERR_INVALIDCALL;
  }
  std::memcpy(data, m_constants + startRegister * 4, sizeof(float) * 4 * vector4fCount);
  return D3D_OK;
}

HRESULT CCoreDevice::SetPixelShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount) {
  // The same range rule as for the vertex shader, held against the pixel shader's own limit and
  // array. The two sets of constants share nothing.
  if (data == nullptr || startRegister > kPixelShaderConstants || vector4fCount > kPixelShaderConstants - startRegister) {
    return D3DERR_INVALIDCALL;
  }
  if (std::memcmp(m_pixelConstants + startRegister * 4, data, sizeof(float) * 4 * vector4fCount) != 0) Settle();
  std::memcpy(m_pixelConstants + startRegister * 4, data, sizeof(float) * 4 * vector4fCount);
  return D3D_OK;
}

HRESULT CCoreDevice::GetPixelShaderConstantF(UINT startRegister, float* data, UINT vector4fCount) {
  if (data == nullptr || startRegister > kPixelShaderConstants || vector4fCount > kPixelShaderConstants - startRegister) {
    return D3DERR_INVALIDCALL;
  }
  std::memcpy(data, m_pixelConstants + startRegister * 4, sizeof(float) * 4 * vector4fCount);
  return D3D_OK;
}

HRESULT CCoreDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) {
  Settle();
  std::vector<DWORD> tokens;
  if (shader == nullptr || !CopyShaderTokens(function, 0xFFFF0000u, m_config.caps.PixelShaderVersion, &tokens)) {
    return D3DERR_INVALIDCALL;
  }
  *shader = NewPixelShader(std::move(tokens));
  return D3D_OK;
}

HRESULT CCoreDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
  // A null shader is valid and unbinds the current one; an object of another class also casts to
  // null and is told apart by the next test.
  auto* ours = Ours<CNullPixelShader>(shader);
  if (shader != nullptr && ours == nullptr) return D3DERR_INVALIDCALL;
  if (m_pixelShader != ours) Settle();
  Rebind(m_pixelShader, ours);
  return D3D_OK;
}

HRESULT CCoreDevice::GetPixelShader(IDirect3DPixelShader9** shader) {
  if (shader == nullptr) return D3DERR_INVALIDCALL;
  IDirect3DPixelShader9* bound = m_pixelShader;
  return HandOut(bound, shader);
}

// ---------------------------------------------------------------------------
// Streams and indices

HRESULT CCoreDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offsetInBytes, UINT stride) {
  auto* ours = stream < kMaxStreams ? OursOrBound(buffer, m_streams[stream].buffer) : Ours<CNullVertexBuffer>(buffer);
  // An offset equal to the buffer's length is accepted, as is a stride of 0. Neither can be drawn
  // from: the range check in DrawPrimitive refuses the first and its stride test the second.
  if (stream >= kMaxStreams || stream >= m_config.caps.MaxStreams || (buffer != nullptr && ours == nullptr) ||
      stride > m_config.caps.MaxStreamStride || (ours != nullptr && offsetInBytes > ours->m_length)) {
    return D3DERR_INVALIDCALL;
  }
  // A new offset or stride on the same buffer counts as a change too, although Rebind then has
  // nothing to do.
  if (m_streams[stream].buffer != ours || m_streams[stream].offset != offsetInBytes ||
      m_streams[stream].stride != stride) {
    Settle();
  }
  Rebind(m_streams[stream].buffer, ours);
  m_streams[stream].offset = offsetInBytes;
  m_streams[stream].stride = stride;
  return D3D_OK;
}

HRESULT CCoreDevice::GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offsetInBytes,
                                     UINT* stride) {
  if (stream >= kMaxStreams || buffer == nullptr || offsetInBytes == nullptr || stride == nullptr) {
    return D3DERR_INVALIDCALL;
  }
  *offsetInBytes = m_streams[stream].offset;
  *stride = m_streams[stream].stride;
  // An empty stream is answered with success and a null buffer, along with whatever offset and
  // stride were last stored for it.
  IDirect3DVertexBuffer9* bound = m_streams[stream].buffer;
  return HandOut(bound, buffer);
}

HRESULT CCoreDevice::SetIndices(IDirect3DIndexBuffer9* indices) {
  auto* ours = OursOrBound(indices, m_indices);
  if (indices != nullptr && ours == nullptr) return D3DERR_INVALIDCALL;
  if (m_indices != ours) Settle();
  Rebind(m_indices, ours);
  return D3D_OK;
}

HRESULT CCoreDevice::GetIndices(IDirect3DIndexBuffer9** indices) {
  if (indices == nullptr) return D3DERR_INVALIDCALL;
  IDirect3DIndexBuffer9* bound = m_indices;
  return HandOut(bound, indices);
}

// ---------------------------------------------------------------------------
// Hardware cursor: the surface must be an A8R8G8B8 one.

HRESULT CCoreDevice::SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* surface) {
  if (surface == nullptr) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC desc{};
  // The description comes through the interface, so the surface need not be one of this device's
  // own classes. The hot spot must lie on the image: for a 32 by 32 cursor, 0 to 31 in each
  // direction. The call only checks and keeps no reference.
  if (FAILED(surface->GetDesc(&desc)) || desc.Format != D3DFMT_A8R8G8B8 || hotX >= desc.Width ||
      hotY >= desc.Height) {
    return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

// Answers the visibility from before the call, so a caller can restore it later. Any non-zero show
// is stored as TRUE.
BOOL CCoreDevice::ShowCursor(BOOL show) {
  const BOOL previous = m_cursorShown;
  m_cursorShown = show ? TRUE : FALSE;
  return previous;
}
