/*
 * Creates the Direct3D device, changes its display mode, brings it back after a loss and frames
 * the drawing of each picture. Init calls Reset, which builds the present parameters; ChangeMode
 * then either creates the device or goes through ResetWithParameters to ResetDevice, and the
 * members take the new mode only after success. Resources with device memory sit in a linked list
 * that ResetDevice walks to release and restore them. BeginFrame and EndFrame enclose the drawing
 * and the counters' statistics. Shutdown deletes the helpers in an order set by what they hold of
 * each other, the device last.
 */
#include "engine/device/W3Device.h"

#include <cstring>

#include "core/system/FloatRounding.h"
#include "core/errors/XxxException.h"
#include "engine/camera/W3Camera.h"
#include "engine/device/W3BufferPool.h"
#include "engine/device/W3DebugFont.h"
#include "engine/device/W3FrameCapture.h"
#include "engine/device/W3OverlayPainter.h"
#include "engine/device/W3QuadBatch.h"
#include "engine/device/W3SpriteBatch.h"
#include "engine/objects/W3ObjectManager.h"
#include "engine/shaders/W3MaterialStateCache.h"
#include "engine/shaders/W3ShaderLibrary.h"
#include "engine/shaders/W3ShaderManager.h"
#include "engine/texture/W3Texture.h"
#include "engine/device/W3Display.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32Windows.h"

namespace {

constexpr DWORD kMinimumDevCaps = D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_EXECUTEVIDEOMEMORY |
                                  D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
constexpr UINT kMinimumTextureSize = 1024;
constexpr DWORD kMinimumTextureStages = 2;
constexpr UINT kMinimumTextureMemory = 0xC00000;  // 12 MiB

constexpr DWORD kWindowedStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// Creation failures: out of memory, out of video memory, or the mode.
DWORD MapCreateError(HRESULT result) {
  if (result == E_OUTOFMEMORY) return XXX_E_OUTOFMEMORY;
  if (result == D3DERR_OUTOFVIDEOMEMORY) return W3_E_OUTOFVIDEOMEMORY;
  return W3_E_DISPLAYMODE;
}

// Bits in remove are cleared before those in add are set. Windows shows a changed frame only after
// a SetWindowPos with SWP_FRAMECHANGED, which ChangeMode issues after both of its calls.
void ChangeStyle(HWND window, DWORD remove, DWORD add) {
  const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
  SetWindowLongA(window, GWL_STYLE, static_cast<LONG>((style & ~remove) | add));
}

}  // namespace

CW3Device::CW3Device() = default;

CW3Device::~CW3Device() { Shutdown(); }

// ---------------------------------------------------------------------------
// Creation and modes

DWORD CW3Device::Init(CW3Display* display, SW3DisplaySettings* settings) {
  // Reset refuses to work without a display, so it is stored first.
  m_pDisplay = display;
  const DWORD result = Reset(settings);
  if (XxxFailed(result)) return result;
  m_dwAvailableTextureMem = m_pD3DDevice->GetAvailableTextureMem();
  // Every bit of kMinimumDevCaps has to be present. The caps can be tested only now, because Reset
  // reads them from the created device; on W3_E_BELOWMINIMUM that device stays until Shutdown.
  if ((m_Caps.DevCaps & kMinimumDevCaps) != kMinimumDevCaps || !(m_Caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) ||
      m_Caps.MaxTextureWidth < kMinimumTextureSize || m_Caps.MaxTextureHeight < kMinimumTextureSize ||
      m_Caps.MaxSimultaneousTextures < kMinimumTextureStages || m_dwAvailableTextureMem < kMinimumTextureMemory) {
    return W3_E_BELOWMINIMUM;
  }
  // The auxiliary objects, each owned by the device from its creation on.
  try {
    // The null tests let a later Init keep the helpers that exist. The pool is made before the
    // text renderer, which takes a vertex range when it attaches; AllocVertexRange fails while
    // there is no pool.
    if (m_pShaderManager == nullptr) {
      m_pShaderManager = new CW3ShaderManager;
      m_pShaderManager->Attach(this);
    }
    if (m_pBufferPool == nullptr) m_pBufferPool = new CW3BufferPool(this);
    if (m_pTextRenderer == nullptr) {
      m_pTextRenderer = new CW3TextRenderer;
      const DWORD attached = m_pTextRenderer->Attach(this);
      if (XxxFailed(attached)) return attached;
    }
    if (m_pQuadBatch == nullptr) {
      m_pQuadBatch = new CW3QuadBatch;
      const DWORD attached = m_pQuadBatch->Attach(this, 256);
      if (XxxFailed(attached)) return attached;
    }
    if (m_pSpriteBatch == nullptr) {
      m_pSpriteBatch = new CW3SpriteBatch;
      const DWORD initialised = m_pSpriteBatch->Init(this, 2000);
      if (XxxFailed(initialised)) return initialised;
    }
    // These three pointers are shortcuts into the counter list, which owns the counters;
    // RemoveCounter clears them.
    m_pFacesCounter = AddCounter("faces");
    m_pDPCounter = AddCounter("DP");
    m_pDrawImageCounter = AddCounter("DrawImage");
    if (m_pShaderLibrary == nullptr) {
      m_pShaderLibrary = new CW3ShaderLibrary;
      m_pShaderLibrary->Init(this);
    }
    if (m_pMaterialStateCache == nullptr) {
      m_pMaterialStateCache = new CW3MaterialStateCache;
      m_pMaterialStateCache->Attach(this);
    }
    if (m_pObjectManager == nullptr) {
      m_pObjectManager = new CW3ObjectManager;
      m_pObjectManager->Attach(this);
    }
  } catch (const CXxxException&) {
    // Any CXxxException from the block is reported as out of memory. Helpers made so far stay in
    // their members and are freed by Shutdown.
    return XXX_E_OUTOFMEMORY;
  }
  return XXX_OK;
}

// Creates the device on the first call and changes its mode on later ones. The adapter and device
// type are kept as pointers and read again by ResetDevice, so they must outlive this device.
// settings may be written to: byDepthCode changes when ChangeMode falls back to another depth
// format.
DWORD CW3Device::Reset(SW3DisplaySettings* settings) {
  if (settings == nullptr || settings->pAdapter == nullptr || settings->pDeviceType == nullptr ||
      m_pDisplay == nullptr || m_pDisplay->GetD3D() == nullptr) {
    return W3_E_INVALIDARG;
  }
  IDirect3D9* d3d = m_pDisplay->GetD3D();
  const UINT adapter = static_cast<UINT>(settings->pAdapter->nOrdinal);
  INT width = settings->nWidth;
  INT height = settings->nHeight;
  if (m_pD3DDevice == nullptr) {
    // Full screen with bit depth 0 means the current back buffer format, and before the first
    // creation there is none.
    if (settings->dwBitDepth == 0 && !settings->bWindowed) return W3_E_INVALIDARG;
    // On creation a zero width or height is taken from the window's client area. Later calls leave
    // the zero, and the parameters below then keep the present back buffer size.
    if (width == 0 || height == 0) {
      RECT client{};
      ::GetClientRect(settings->hWindow, &client);
      if (width == 0) width = client.right - client.left;
      if (height == 0) height = client.bottom - client.top;
    }
  }
  // The desktop's format is the display format of every windowed mode (also
  // when coming back from full screen, where the display ran another one).
  D3DFORMAT displayFormat = m_DisplayFormat;
  // A full-screen change of an existing device needs no query, since ChangeMode replaces
  // displayFormat with the chosen format.
  if (m_pD3DDevice == nullptr || settings->bWindowed) {
    D3DDISPLAYMODE mode{};
    const HRESULT hr = d3d->GetAdapterDisplayMode(adapter, &mode);
    if (FAILED(hr)) return W3MapD3DError(hr);
    displayFormat = mode.Format;
  }

  D3DPRESENT_PARAMETERS parameters;
  // The back buffer format and the swap effect stay zero here; ChangeMode fills them in, as they
  // depend on windowed or full-screen mode.
  std::memset(&parameters, 0, sizeof parameters);
  parameters.BackBufferWidth = width != 0 ? static_cast<UINT>(width) : m_PresentParams.BackBufferWidth;
  parameters.BackBufferHeight = height != 0 ? static_cast<UINT>(height) : m_PresentParams.BackBufferHeight;
  parameters.BackBufferCount = (settings->dwFlags & W3_DISPLAY_TWOBACKBUFFERS) ? 2 : 1;
  parameters.hDeviceWindow = settings->hWindow;
  parameters.EnableAutoDepthStencil = TRUE;
  parameters.AutoDepthStencilFormat = W3DepthFormatFromCode(settings->byDepthCode);
  parameters.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(settings->byMultiSample);
  parameters.Windowed = settings->bWindowed ? TRUE : FALSE;
  parameters.PresentationInterval =
      (settings->dwFlags & W3_DISPLAY_VSYNC) ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
  parameters.Flags = (settings->dwFlags & W3_DISPLAY_LOCKABLE) ? D3DPRESENTFLAG_LOCKABLE_BACKBUFFER : 0;

  // The screen size is noted before the change so that it can be compared afterwards.
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  const INT modeChanges = m_nModeChanges;
  // Raised before the change, because ResizeWindowed does nothing while the count is above 0 and
  // so cannot start a second reset from inside this one. The count stays raised only if the change
  // succeeded and altered the screen size.
  ++m_nModeChanges;
  const DWORD result = ChangeMode(settings, &parameters, &displayFormat);
  if (XxxFailed(result) ||
      (GetSystemMetrics(SM_CXSCREEN) == screenWidth && GetSystemMetrics(SM_CYSCREEN) == screenHeight)) {
    // A failed change changed nothing.
    m_nModeChanges = modeChanges;
  }
  if (XxxFailed(result)) return result;

  // From here on the change has succeeded, and the members are updated together. The depth code is
  // read back from settings because ChangeMode may have replaced it, and the size comes from
  // parameters, where zeros have been filled in.
  m_pD3DDevice->GetDeviceCaps(&m_Caps);
  m_PresentParams = parameters;
  m_DisplayFormat = displayFormat;
  m_pAdapter = settings->pAdapter;
  m_pDeviceType = settings->pDeviceType;
  m_dwFlags = settings->dwFlags;
  m_byDepthCode = settings->byDepthCode;
  m_byMultiSample = settings->byMultiSample;
  m_hWindow = settings->hWindow;
  m_nWidth = static_cast<INT>(parameters.BackBufferWidth);
  m_nHeight = static_cast<INT>(parameters.BackBufferHeight);
  m_dwBehaviour = settings->dwBehaviour;
  ::GetClientRect(m_hWindow, &m_ClientRect);
  return XXX_OK;
}

// Picks the format and swap effect, checks that the adapter supports them, then creates or resets
// the device and fits the window. Both branches return on failure before they set m_bWindowed.
DWORD CW3Device::ChangeMode(SW3DisplaySettings* settings, D3DPRESENT_PARAMETERS* parameters, D3DFORMAT* displayFormat) {
  IDirect3D9* d3d = m_pDisplay->GetD3D();
  const UINT adapter = static_cast<UINT>(settings->pAdapter->nOrdinal);
  const D3DDEVTYPE type = settings->pDeviceType->deviceType;
  const bool multiSampled = parameters->MultiSampleType != D3DMULTISAMPLE_NONE;
  const HWND window = settings->hWindow;

  if (settings->bWindowed) {
    parameters->BackBufferFormat = *displayFormat;
    // Direct3D 9 allows multisampling only with the discard swap effect.
    parameters->SwapEffect = multiSampled ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_COPY;
    if (m_pD3DDevice != nullptr) {
      const DWORD result = ResetWithParameters(parameters);
      if (XxxFailed(result)) return result;
    } else {
      HRESULT hr = d3d->CheckDeviceType(adapter, type, *displayFormat, *displayFormat, TRUE);
      if (FAILED(hr)) return MapCreateError(hr);
      // A depth format has to exist on the adapter and also work together with the back buffer
      // format; the two calls test one each.
      const auto depthWorks = [&](D3DFORMAT depth) {
        return SUCCEEDED(d3d->CheckDeviceFormat(adapter, type, *displayFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                                depth)) &&
               SUCCEEDED(d3d->CheckDepthStencilMatch(adapter, type, *displayFormat, *displayFormat, depth));
      };
      // Falls back to 16-bit depth and tells the caller through settings, from which Reset then
      // takes m_byDepthCode. If that does not work either, the mode is refused.
      if (!depthWorks(parameters->AutoDepthStencilFormat)) {
        settings->byDepthCode = static_cast<BYTE>(W3_DEPTH_D16);
        parameters->AutoDepthStencilFormat = D3DFMT_D16;
        if (!depthWorks(D3DFMT_D16)) return W3_E_DISPLAYMODE;
      }
      const DWORD result = CreateD3DDevice(settings, parameters);
      if (XxxFailed(result)) return result;
    }
    // The window is restyled only after the device took the mode, so a refused windowed mode
    // leaves it as it was. The style must be set before AdjustWindowRect below, which reads it to
    // work out the frame.
    if (!(settings->dwFlags & W3_DISPLAY_KEEPSTYLE)) ChangeStyle(window, WS_POPUP, kWindowedStyle);
    RECT rect{};
    if (settings->dwFlags & W3_DISPLAY_KEEPPLACE) {
      GetWindowRect(window, &rect);
      // GetWindowRect gives screen coordinates, but SetWindowPos places a child window in its
      // parent's client coordinates, so both corners are converted.
      const HWND parent = GetParent(window);
      if (parent != nullptr) {
        POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
        ScreenToClient(parent, &corners[0]);
        ScreenToClient(parent, &corners[1]);
        rect = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
      }
    } else {
      const LONG width = static_cast<LONG>(parameters->BackBufferWidth);
      const LONG height = static_cast<LONG>(parameters->BackBufferHeight);
      // Centres the client area: a width of 800 on a screen of 1920 gives left = 560.
      // AdjustWindowRect then grows the rectangle outwards by the frame and the caption.
      const LONG left = (GetSystemMetrics(SM_CXSCREEN) - width) >> 1;
      const LONG top = (GetSystemMetrics(SM_CYSCREEN) - height) >> 1;
      rect = RECT{left, top, left + width, top + height};
      AdjustWindowRect(&rect, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE);
      // A window that starts off the screen is moved, not shrunk. With a border of 3 and a client
      // width equal to a 1920 screen, -3 to 1923 becomes 0 to 1926. The right edge has to be
      // changed first, while left still holds the offset.
      if (rect.left < 0) {
        rect.right -= rect.left;
        rect.left = 0;
      }
      if (rect.top < 0) {
        rect.bottom -= rect.top;
        rect.top = 0;
      }
    }
    SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    m_bWindowed = 1;
    return XXX_OK;
  }

  const D3DFORMAT format =
      settings->dwBitDepth != 0 ? W3FormatFromBitDepth(settings->dwBitDepth) : m_PresentParams.BackBufferFormat;
  parameters->BackBufferFormat = format;
  parameters->SwapEffect = multiSampled ? D3DSWAPEFFECT_DISCARD : D3DSWAPEFFECT_FLIP;
  // The mode is checked before the device or the window is touched, so an unknown one changes
  // neither.
  if (!m_pDisplay->FindMode(static_cast<INT>(parameters->BackBufferWidth),
                            static_cast<INT>(parameters->BackBufferHeight), format) ||
      FAILED(d3d->CheckDeviceType(adapter, type, format, format, FALSE))) {
    return W3_E_DISPLAYMODE;
  }
  if (m_pD3DDevice != nullptr) {
    const DWORD result = ResetWithParameters(parameters);
    if (XxxFailed(result)) return result;
  } else {
    // For a new device the window becomes a borderless popup of the full back buffer size before
    // the device is created on it.
    if (!(settings->dwFlags & W3_DISPLAY_KEEPSTYLE)) ChangeStyle(window, kWindowedStyle, WS_POPUP);
    RECT rect{0, 0, static_cast<LONG>(parameters->BackBufferWidth), static_cast<LONG>(parameters->BackBufferHeight)};
    AdjustWindowRect(&rect, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE);
    SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    const DWORD result = CreateD3DDevice(settings, parameters);
    if (XxxFailed(result)) return result;
  }
  m_bWindowed = 0;
  *displayFormat = format;
  return XXX_OK;
}

DWORD CW3Device::CreateD3DDevice(SW3DisplaySettings* settings, D3DPRESENT_PARAMETERS* parameters) {
  // Without D3DCREATE_FPU_PRESERVE Direct3D would switch the calling thread's floating-point unit
  // to single precision, which would change the results of double arithmetic elsewhere in the
  // program.
  const HRESULT hr = m_pDisplay->GetD3D()->CreateDevice(
      static_cast<UINT>(settings->pAdapter->nOrdinal), settings->pDeviceType->deviceType, settings->hWindow,
      settings->dwBehaviour | D3DCREATE_FPU_PRESERVE, parameters, &m_pD3DDevice);
  if (FAILED(hr)) {
    // Other methods take a non-null pointer as a sign of a working device.
    m_pD3DDevice = nullptr;
    return MapCreateError(hr);
  }
  ResetDefaultStates();
  Set3DBlendStates();
  return XXX_OK;
}

// The new parameters are the current ones while the resources restore
// themselves; the caller makes them current for good when the whole change
// succeeded.
DWORD CW3Device::ResetWithParameters(D3DPRESENT_PARAMETERS* parameters) {
  const D3DPRESENT_PARAMETERS previous = m_PresentParams;
  m_PresentParams = *parameters;
  // The null argument makes ResetDevice use m_PresentParams itself. Whatever Direct3D writes into
  // it is copied out to *parameters before the previous values return.
  const DWORD result = ResetDevice(nullptr);
  *parameters = m_PresentParams;
  m_PresentParams = previous;
  return result;
}

// Releases the registered resources, resets the device and restores them; null parameters mean
// m_PresentParams. XXX_OK also comes back when the device is still lost, so it does not prove that
// drawing works again.
DWORD CW3Device::ResetDevice(D3DPRESENT_PARAMETERS* parameters) {
  if (m_pD3DDevice == nullptr || m_pAdapter == nullptr || m_pDeviceType == nullptr) return W3_E_INVALIDARG;
  D3DPRESENT_PARAMETERS* p = parameters != nullptr ? parameters : &m_PresentParams;
  if (FAILED(m_pDisplay->GetD3D()->CheckDeviceType(static_cast<UINT>(m_pAdapter->nOrdinal), m_pDeviceType->deviceType,
                                                   p->BackBufferFormat, p->BackBufferFormat, p->Windowed))) {
    return W3_E_RESETFAILED;
  }
  // Direct3D refuses a reset while default-pool resources exist. New entries are put at the head
  // of the list, so the newest goes first. After a failed reset the next attempt calls
  // ReleaseDeviceData again, so it must cope with having nothing to free, and it must not
  // unregister its object, as that would cut the walk short.
  for (CW3DeviceResource* r = m_pResources; r != nullptr; r = r->m_pNextResource) r->ReleaseDeviceData();
  const HRESULT hr = m_pD3DDevice->Reset(p);
  if (FAILED(hr)) {
    if (hr == E_OUTOFMEMORY) return XXX_E_OUTOFMEMORY;
    // Still lost: the resources stay released until a reset succeeds.
    if (hr == D3DERR_DEVICELOST || hr == D3DERR_DEVICENOTRESET) return XXX_OK;
    if (hr == D3DERR_OUTOFVIDEOMEMORY) return W3_E_OUTOFVIDEOMEMORY;
    return W3_E_RESETFAILED;
  }
  // A reset puts the render states back to Direct3D's defaults, so the engine's own defaults have
  // to be set again before resources restore themselves.
  ResetDefaultStates();
  CW3DeviceResource* tail = m_pResources;
  while (tail != nullptr && tail->m_pNextResource != nullptr) tail = tail->m_pNextResource;
  // Walks back from the tail, oldest first: with A, B and C registered in that order, the release
  // went C, B, A and the restore goes A, B, C. A resource can thus build on those registered
  // before it. The first failure ends the walk and leaves the newer ones released.
  for (CW3DeviceResource* r = tail; r != nullptr; r = r->m_pPrevResource) {
    const DWORD result = r->RestoreDeviceData();
    if (XxxFailed(result)) return result;
  }
  Set3DBlendStates();
  return XXX_OK;
}

DWORD CW3Device::ResizeWindowed(DWORD bitDepth, INT width, INT height) {
  // A mode change by Reset is under way or has altered the screen size, so this call must not
  // reset the device.
  if (m_nModeChanges > 0) return XXX_OK;
  if (m_pD3DDevice == nullptr || m_pAdapter == nullptr) return W3_E_INVALIDARG;
  if (bitDepth != 0) {
    m_DisplayFormat = W3FormatFromBitDepth(bitDepth);
  } else {
    D3DDISPLAYMODE mode{};
    const HRESULT hr = m_pDisplay->GetD3D()->GetAdapterDisplayMode(static_cast<UINT>(m_pAdapter->nOrdinal), &mode);
    if (FAILED(hr)) return W3MapD3DError(hr);
    m_DisplayFormat = mode.Format;
  }
  // In full screen only the remembered display format is updated.
  if (!m_bWindowed) return XXX_OK;
  if (width == 0 || height == 0) {
    RECT client{};
    ::GetClientRect(m_hWindow, &client);
    if (width == 0) width = client.right - client.left;
    if (height == 0) height = client.bottom - client.top;
  }
  // ResetDevice reads m_PresentParams, so the new size and format go in first and the old three
  // values are put back if it fails.
  const UINT oldWidth = m_PresentParams.BackBufferWidth;
  const UINT oldHeight = m_PresentParams.BackBufferHeight;
  const D3DFORMAT oldFormat = m_PresentParams.BackBufferFormat;
  m_PresentParams.BackBufferWidth = static_cast<UINT>(width);
  m_PresentParams.BackBufferHeight = static_cast<UINT>(height);
  m_PresentParams.BackBufferFormat = m_DisplayFormat;
  const DWORD result = ResetDevice(nullptr);
  if (XxxFailed(result)) {
    m_PresentParams.BackBufferWidth = oldWidth;
    m_PresentParams.BackBufferHeight = oldHeight;
    m_PresentParams.BackBufferFormat = oldFormat;
    return result;
  }
  m_nWidth = static_cast<INT>(m_PresentParams.BackBufferWidth);
  m_nHeight = static_cast<INT>(m_PresentParams.BackBufferHeight);
  ::GetClientRect(m_hWindow, &m_ClientRect);
  return XXX_OK;
}

// Direct3D reports D3DERR_DEVICENOTRESET once a lost device can be reset. While it is merely lost
// the error is passed on, and the caller has to ask again later.
DWORD CW3Device::CheckLost() {
  if (m_pD3DDevice == nullptr) return W3_E_INVALIDARG;
  const HRESULT hr = m_pD3DDevice->TestCooperativeLevel();
  if (SUCCEEDED(hr)) return XXX_OK;
  if (hr == D3DERR_DEVICENOTRESET) return ResetDevice(nullptr);
  return W3ResultOf(hr);
}

// An extra chain for another window, with the main one's parameters and, where width or height is
// 0, its size. It has no depth buffer of its own: drawing into it uses the device's, which must
// then be no smaller than the chain's back buffer.
DWORD CW3Device::CreateSwapChain(IDirect3DSwapChain9** swapChain, HWND window, INT width, INT height) {
  if (m_pD3DDevice == nullptr || swapChain == nullptr) return W3_E_INVALIDARG;
  D3DPRESENT_PARAMETERS parameters = m_PresentParams;
  if (width != 0) parameters.BackBufferWidth = static_cast<UINT>(width);
  if (height != 0) parameters.BackBufferHeight = static_cast<UINT>(height);
  parameters.hDeviceWindow = window;
  parameters.BackBufferFormat = m_DisplayFormat;
  parameters.EnableAutoDepthStencil = FALSE;
  const HRESULT hr = m_pD3DDevice->CreateAdditionalSwapChain(&parameters, swapChain);
  if (FAILED(hr)) {
    *swapChain = nullptr;
    return MapCreateError(hr);
  }
  return XXX_OK;
}

void CW3Device::Shutdown() {
  EndTiledScreenshot();
  m_bScreenshotRequested = 0;
  // The font gives up its own textures when it is deleted, so it goes before UnloadAllTextures.
  delete m_pDebugFont;
  m_pDebugFont = nullptr;
  // The objects go first: their materials hold textures.
  delete m_pObjectManager;
  m_pObjectManager = nullptr;
  UnloadAllTextures();
  ReleaseAll();
}

void CW3Device::ReleaseAll() {
  // Direct3D holds references to whatever is bound, so shaders, textures and buffers are unbound
  // before their owners are deleted. A lost device is left alone.
  if (m_pD3DDevice != nullptr && SUCCEEDED(m_pD3DDevice->TestCooperativeLevel())) {
    SetFvfNoShader(D3DFVF_XYZ);
    m_pD3DDevice->SetPixelShader(nullptr);
    m_pD3DDevice->SetTexture(0, nullptr);
    m_pD3DDevice->SetTexture(1, nullptr);
    m_pD3DDevice->SetStreamSource(0, nullptr, 0, 0);
    m_pD3DDevice->SetIndices(nullptr);
    CommitRenderStates();
  }
  RemoveAllCounters();
  // The material shader sets go back to the library before it goes.
  delete m_pMaterialStateCache;
  m_pMaterialStateCache = nullptr;
  delete m_pShaderLibrary;
  m_pShaderLibrary = nullptr;
  delete m_pSpriteBatch;
  m_pSpriteBatch = nullptr;
  delete m_pShaderManager;
  m_pShaderManager = nullptr;
  delete m_pTextRenderer;
  m_pTextRenderer = nullptr;
  delete m_pQuadBatch;
  m_pQuadBatch = nullptr;
  delete m_pCapture;
  m_pCapture = nullptr;
  // Deleted after the text renderer and the batches, because the text renderer holds a vertex
  // range.
  delete m_pBufferPool;
  m_pBufferPool = nullptr;
  if (m_pD3DDevice != nullptr) {
    // Releases until the count is 0, even if references are still held elsewhere. Nothing may use
    // the device or its Direct3D objects after this.
    while (m_pD3DDevice->Release() > 0) {
    }
    m_pD3DDevice = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Frames

DWORD CW3Device::BeginFrame(D3DCOLOR colour, const RECT* clearRect, IDirect3DSwapChain9* swapChain) {
  if (m_pD3DDevice == nullptr) return W3_E_INVALIDARG;
  // A device that can be reset is reset here, so the frame loop recovers from a loss by itself;
  // one that is still lost ends the call with the mapped error.
  HRESULT hr = m_pD3DDevice->TestCooperativeLevel();
  if (hr == D3DERR_DEVICENOTRESET) {
    const DWORD result = ResetDevice(nullptr);
    if (XxxFailed(result)) return result;
  } else if (FAILED(hr)) {
    return W3MapD3DError(hr);
  }
  // SetGamma only marks the ramp as changed; it reaches the device here.
  if (m_bGammaDirty) ApplyGammaRamp();
  if (m_pBufferPool != nullptr) m_pBufferPool->BeginFrame();
  // Without a swap chain the render target stays as it is. After a frame for another window, the
  // caller has to set the main back buffer again with SetRenderTarget.
  if (swapChain != nullptr) {
    IDirect3DSurface9* backBuffer = nullptr;
    hr = swapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    if (FAILED(hr)) return W3MapD3DError(hr);
    hr = m_pD3DDevice->SetRenderTarget(0, backBuffer);
    // GetBackBuffer added a reference and the device now holds its own, so this one is given back
    // even if SetRenderTarget failed.
    backBuffer->Release();
    if (FAILED(hr)) return W3MapD3DError(hr);
  }
  DWORD flags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
  // Stencil may be cleared only if the depth buffer has one; otherwise Direct3D refuses the whole
  // call. Clear below makes the same test.
  if (m_byDepthCode >= 5) flags |= D3DCLEAR_STENCIL;
  if (clearRect != nullptr) {
    const D3DRECT rect{clearRect->left, clearRect->top, clearRect->right, clearRect->bottom};
    m_pD3DDevice->Clear(1, &rect, flags, colour, 1.0f, 0);
  } else {
    m_pD3DDevice->Clear(0, nullptr, flags, colour, 1.0f, 0);
  }
  hr = m_pD3DDevice->BeginScene();
  if (FAILED(hr)) return W3MapD3DError(hr);
  ApplyTileProjection();
  BeginFrameStatistics();
  return XXX_OK;
}

DWORD CW3Device::EndFrame(const RECT* sourceRect, const RECT* destRect, IDirect3DSwapChain9* swapChain, BOOL endScene,
                          HWND destWindow) {
  if (m_pD3DDevice == nullptr) return W3_E_INVALIDARG;
  // The overlay is painted while the scene is still open, on top of everything drawn before.
  if (m_pOverlayPainter != nullptr) {
    m_pOverlayPainter->Attach(this);
    m_pOverlayPainter->Paint();
    m_pOverlayPainter->Detach();
  }
  if (endScene) m_pD3DDevice->EndScene();
  // The capture and the screenshot come before Present, because the back buffer's contents are
  // undefined after it with the discard swap effect. A failed grab returns without presenting.
  if (m_pCapture != nullptr) {
    const DWORD grabbed = m_pCapture->Grab();
    if (XxxFailed(grabbed)) return grabbed;
  }
  if (m_bScreenshotRequested != 0) TakeScreenshot();
  HRESULT hr;
  // The given swap chain is presented only together with a source rectangle; otherwise the device
  // presents its main chain.
  if (sourceRect == nullptr || swapChain == nullptr) {
    hr = m_pD3DDevice->Present(sourceRect, destRect, destWindow, nullptr);
  } else {
    // Without a destination the picture keeps its size and goes to the window's origin: a source
    // of (100, 50) to (300, 200) lands on (0, 0) to (200, 150).
    const RECT whole{0, 0, sourceRect->right - sourceRect->left, sourceRect->bottom - sourceRect->top};
    hr = swapChain->Present(sourceRect, destRect != nullptr ? destRect : &whole, destWindow, nullptr, 0);
  }
  if (hr != D3D_OK) return W3MapD3DError(hr);
  EndFrameStatistics();
  return XXX_OK;
}

DWORD CW3Device::Clear(const RECT* rect, BOOL clearColour, BOOL clearDepth, D3DCOLOR colour, float depth) {
  DWORD flags = 0;
  if (clearColour) flags |= D3DCLEAR_TARGET;
  if (clearDepth) {
    flags |= D3DCLEAR_ZBUFFER;
    if (m_byDepthCode > 4) flags |= D3DCLEAR_STENCIL;
  }
  // Asking for nothing succeeds even without a device.
  if (flags == 0) return XXX_OK;
  if (m_pD3DDevice == nullptr) return W3_E_INVALIDARG;
  HRESULT hr;
  if (rect != nullptr) {
    const D3DRECT area{rect->left, rect->top, rect->right, rect->bottom};
    hr = m_pD3DDevice->Clear(1, &area, flags, colour, depth, 0);
  } else {
    hr = m_pD3DDevice->Clear(0, nullptr, flags, colour, depth, 0);
  }
  return W3ResultOf(hr);
}

DWORD CW3Device::SetLight(DWORD index, const D3DLIGHT9* light) {
  if (m_pD3DDevice == nullptr) return W3_E_INVALIDARG;
  return W3ResultOf(m_pD3DDevice->SetLight(index, light));
}

DWORD CW3Device::LightEnable(DWORD index, BYTE on) {
  if (m_pD3DDevice == nullptr) return W3_E_INVALIDARG;
  return W3ResultOf(m_pD3DDevice->LightEnable(index, on != 0 ? TRUE : FALSE));
}

DWORD CW3Device::GetLight(DWORD index, D3DLIGHT9* light) {
  if (m_pD3DDevice == nullptr || light == nullptr) return W3_E_INVALIDARG;
  return W3ResultOf(m_pD3DDevice->GetLight(index, light));
}

// Works from the depth code, which Reset sets to the format really in use, so a fallback to 16-bit
// depth gives 0 here.
int CW3Device::GetStencilBits() const {
  switch (m_byDepthCode) {
    case W3_DEPTH_D24S8:
      return 8;
    case W3_DEPTH_D24X4S4:
      return 4;
    case W3_DEPTH_D15S1:
      return 1;
    default:
      return 0;
  }
}

// Call SetViewport first: the projection is computed for the rectangle kept in m_Viewport. The
// camera must not be null. The tile projection follows the camera's, which would otherwise
// overwrite it.
void CW3Device::SetCamera(CW3Camera* camera) {
  D3DMATRIX identity;
  std::memset(&identity, 0, sizeof identity);
  identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
  SetTransformCached(D3DTS_WORLD, &identity);
  SetTransformCached(D3DTS_VIEW, &camera->GetViewMatrix());
  const RECT viewport{static_cast<LONG>(m_Viewport.X), static_cast<LONG>(m_Viewport.Y),
                      static_cast<LONG>(m_Viewport.X + m_Viewport.Width),
                      static_cast<LONG>(m_Viewport.Y + m_Viewport.Height)};
  SetTransformCached(D3DTS_PROJECTION, &camera->GetProjectionMatrix(&viewport));
  ApplyTileProjection();
}

// Asks Direct3D and not m_Viewport. Each output may be null, and on failure none of them is
// written.
DWORD CW3Device::GetViewport(RECT* rect, float* minZ, float* maxZ) {
  if (m_pD3DDevice == nullptr) return W3_E_INVALIDARG;
  D3DVIEWPORT9 viewport{};
  const HRESULT hr = m_pD3DDevice->GetViewport(&viewport);
  if (FAILED(hr)) return W3MapD3DError(hr);
  if (rect != nullptr) {
    *rect = RECT{static_cast<LONG>(viewport.X), static_cast<LONG>(viewport.Y),
                 static_cast<LONG>(viewport.X + viewport.Width), static_cast<LONG>(viewport.Y + viewport.Height)};
  }
  if (minZ != nullptr) *minZ = viewport.MinZ;
  if (maxZ != nullptr) *maxZ = viewport.MaxZ;
  return XXX_OK;
}

// Unlike most methods here this returns the raw Direct3D result. m_Viewport keeps the new values
// even if Direct3D refuses them, and SetCamera will use them.
DWORD CW3Device::SetViewport(const RECT* rect, float minZ, float maxZ) {
  if (m_pD3DDevice == nullptr || rect == nullptr) return static_cast<DWORD>(D3DERR_INVALIDCALL);
  m_Viewport.X = static_cast<DWORD>(rect->left);
  m_Viewport.Y = static_cast<DWORD>(rect->top);
  m_Viewport.Width = static_cast<DWORD>(rect->right - rect->left);
  m_Viewport.Height = static_cast<DWORD>(rect->bottom - rect->top);
  m_Viewport.MinZ = minZ;
  m_Viewport.MaxZ = maxZ;
  return static_cast<DWORD>(m_pD3DDevice->SetViewport(&m_Viewport));
}

void CW3Device::SetGamma(float gamma) {
  if (gamma == m_fGamma) return;
  m_fGamma = gamma;
  m_bGammaDirty = 1;
}

void CW3Device::ApplyGammaRamp() {
  m_bGammaDirty = 0;
  D3DGAMMARAMP ramp;
  // The gamma value shifts a linear ramp and is no exponent. 1.0 gives the identity ramp; 1.5
  // starts at half level and stays at 65535 from entry 128 on; 0.5 stays at 0 up to entry 127.
  float x = m_fGamma - 1.0f;
  for (int i = 0; i < 256; ++i) {
    // Clamped before scaling, so the product fits a WORD.
    const float level = x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
    const WORD value = static_cast<WORD>(XxxFloatToInt(level * 65535.0f));
    ramp.red[i] = ramp.green[i] = ramp.blue[i] = value;
    x += 1.0f / 255.0f;
  }
  if (m_pD3DDevice != nullptr) m_pD3DDevice->SetGammaRamp(0, D3DSGR_CALIBRATE, &ramp);
}

void CW3Device::BeginFrameStatistics() {
  for (SW3Counter* counter = m_pCounters; counter != nullptr; counter = counter->pNext) counter->nFrameCount = 0;
  // Holds the start time during the frame; EndFrameStatistics turns the same member into the
  // frame's length. The two must therefore be called in pairs.
  m_dwFrameTick = GetTickCount();
}

void CW3Device::EndFrameStatistics() {
  // The unsigned difference stays right when the tick count wraps around.
  m_dwFrameTick = GetTickCount() - m_dwFrameTick;
  // A frame shorter than the clock's step counts as one millisecond.
  const DWORD milliseconds = m_dwFrameTick != 0 ? m_dwFrameTick : 1;
  m_fFrameRate = 1000.0f / static_cast<float>(milliseconds);
  // Half old and half new value: 60 before and 100 now give 80. The counters are smoothed in the
  // same way.
  m_fSmoothedFrameRate = (m_fSmoothedFrameRate + m_fFrameRate) * 0.5f;
  for (SW3Counter* counter = m_pCounters; counter != nullptr; counter = counter->pNext) {
    counter->nLastCount = counter->nFrameCount;
    counter->fSmoothed = (static_cast<float>(counter->nLastCount) + counter->fSmoothed) * 0.5f;
  }
}

// Appends at the tail, so the list keeps the order of creation. The device owns the counter; free
// it with RemoveCounter.
SW3Counter* CW3Device::AddCounter(const char* name) {
  auto* counter = new SW3Counter;
  counter->name = name;
  counter->nFrameCount = 0;
  counter->nLastCount = 0;
  counter->fSmoothed = 0.0f;
  counter->pDevice = this;
  counter->pNext = nullptr;
  SW3Counter* last = m_pCounters;
  while (last != nullptr && last->pNext != nullptr) last = last->pNext;
  counter->pPrev = last;
  if (last != nullptr) {
    last->pNext = counter;
  } else {
    m_pCounters = counter;
  }
  return counter;
}

void CW3Device::RemoveCounter(SW3Counter* counter) {
  if (counter == nullptr) return;
  if (counter->pPrev != nullptr) counter->pPrev->pNext = counter->pNext;
  if (counter->pNext != nullptr) counter->pNext->pPrev = counter->pPrev;
  if (m_pCounters == counter) m_pCounters = counter->pNext;
  // Clears the shortcuts too, so that none of them points to a deleted counter.
  if (m_pFacesCounter == counter) m_pFacesCounter = nullptr;
  if (m_pDPCounter == counter) m_pDPCounter = nullptr;
  if (m_pDrawImageCounter == counter) m_pDrawImageCounter = nullptr;
  delete counter;
}

void CW3Device::RemoveAllCounters() {
  while (m_pCounters != nullptr) RemoveCounter(m_pCounters);
}

// ---------------------------------------------------------------------------
// Resources and pass-throughs

void CW3Device::AddResource(CW3DeviceResource* resource) {
  // A second registration is ignored; linking an entry in twice would break the list.
  for (CW3DeviceResource* r = m_pResources; r != nullptr; r = r->m_pNextResource) {
    if (r == resource) return;
  }
  resource->m_pPrevResource = nullptr;
  // New entries go to the head, and ResetDevice relies on this newest-first order.
  resource->m_pNextResource = m_pResources;
  if (m_pResources != nullptr) m_pResources->m_pPrevResource = resource;
  m_pResources = resource;
}

// range must not be null. It is cleared first, so without a pool the caller gets a null range with
// the error.
DWORD CW3Device::AllocVertexRange(UINT size, DWORD usage, DWORD fvf, D3DPOOL pool, UINT stride,
                                  CW3VertexRange** range) {
  *range = nullptr;
  if (m_pBufferPool == nullptr) return W3_E_NODEVICEOBJECT;
  return m_pBufferPool->Allocate(size, usage, fvf, pool, stride, range);
}

// Makes the font on the first call and returns the same one afterwards. The device keeps
// ownership, so callers must not delete it, and it is gone after Shutdown.
DWORD CW3Device::GetDebugFont(CW3DebugFont** font) {
  *font = m_pDebugFont;
  if (m_pDebugFont != nullptr) return XXX_OK;
  try {
    m_pDebugFont = new CW3DebugFont;
  } catch (const CXxxException&) {
    return XXX_E_OUTOFMEMORY;
  }
  // Height mode 0 makes 20 the cell height. Starting the range at 32 keeps the control bytes 8 to
  // 13 out of the font, so that DrawText moves the pen for them without drawing a glyph.
  const DWORD result =
      m_pDebugFont->Create("Arial", 20.0f, 600, false, RECT{0, 0, 0, 0}, 32, 255, 512, this, true, 0);
  // A font that failed is not kept: the next call tries again.
  if (XxxFailed(result)) {
    delete m_pDebugFont;
    m_pDebugFont = nullptr;
    return result;
  }
  *font = m_pDebugFont;
  return result;
}

DWORD CW3Device::DrawDebugText(CW3DebugFont* font, INT subTextureIndex, INT left, INT top, const char* text,
                               D3DCOLOR colour, INT tabWidth, INT lineSpacing, const RECT* clipRect) {
  if (m_pD3DDevice == nullptr || m_pTextRenderer == nullptr) return W3_E_INVALIDARG;
  // Text for a device that is not ready is dropped and reported as success.
  if (FAILED(m_pD3DDevice->TestCooperativeLevel())) return XXX_OK;
  return m_pTextRenderer->DrawText(font, subTextureIndex, left, top, text, colour, tabWidth, lineSpacing, clipRect);
}

// A null texture clears the stage. One with no Direct3D texture for the frame gives an error and
// leaves the stage as it was.
DWORD CW3Device::SetTexture(DWORD stage, CW3Texture* texture, INT frame) {
  if (m_pD3DDevice == nullptr) return W3_E_INVALIDARG;
  IDirect3DBaseTexture9* bound = nullptr;
  if (texture != nullptr) {
    bound = texture->GetD3DTexture(frame);
    if (bound == nullptr) return W3_E_NODEVICEOBJECT;
  }
  return W3MapD3DError(m_pD3DDevice->SetTexture(stage, bound));
}

// Clearing the links lets the entry be added again and makes a second removal harmless. Resources
// call this from their destructors, so they have to be destroyed before this object.
void CW3Device::RemoveResource(CW3DeviceResource* resource) {
  if (resource->m_pPrevResource != nullptr) resource->m_pPrevResource->m_pNextResource = resource->m_pNextResource;
  if (resource->m_pNextResource != nullptr) resource->m_pNextResource->m_pPrevResource = resource->m_pPrevResource;
  if (m_pResources == resource) m_pResources = resource->m_pNextResource;
  resource->m_pPrevResource = nullptr;
  resource->m_pNextResource = nullptr;
}

// Both capabilities are needed, as ApplyGammaRamp asks for a calibrated ramp.
bool CW3Device::CanSetGamma() const {
  constexpr DWORD kGammaCaps = D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_CANCALIBRATEGAMMA;
  return (m_Caps.Caps2 & kGammaCaps) == kGammaCaps;
}

UINT CW3Device::GetAvailableTextureMem() {
  return m_pD3DDevice != nullptr ? m_pD3DDevice->GetAvailableTextureMem() : 0;
}

ULONG CW3Device::GetDeviceRefCount() {
  if (m_pD3DDevice == nullptr) return 0;
  // Direct3D has no query for the count, but Release returns what is left, which after the extra
  // AddRef is the original number.
  m_pD3DDevice->AddRef();
  return m_pD3DDevice->Release();
}

DWORD CW3Device::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                             IDirect3DSurface9** surface) {
  if (m_pD3DDevice == nullptr) return W3_E_INVALIDARG;
  return W3ResultOf(m_pD3DDevice->CreateOffscreenPlainSurface(width, height, format, pool, surface, nullptr));
}

// The surface comes with a reference that the caller must release, and do so before the next
// device reset, which fails while it is held.
DWORD CW3Device::GetBackBuffer(UINT backBuffer, IDirect3DSurface9** surface) {
  if (m_pD3DDevice == nullptr) return W3_E_INVALIDARG;
  return W3ResultOf(m_pD3DDevice->GetBackBuffer(0, backBuffer, D3DBACKBUFFER_TYPE_MONO, surface));
}

DWORD CW3Device::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
  if (m_pD3DDevice == nullptr) return W3_E_INVALIDARG;
  return W3ResultOf(m_pD3DDevice->SetRenderTarget(index, surface));
}

// ---------------------------------------------------------------------------
// Shaders

DWORD CW3Device::CreateVertexShader(CW3VertexShader** shader, const char* text, const D3DVERTEXELEMENT9* elements) {
  // The output is cleared even without a manager, so the caller is not left with an old pointer.
  // The three methods below do the same.
  if (m_pShaderManager == nullptr) {
    if (shader != nullptr) *shader = nullptr;
    return W3_E_NODEVICEOBJECT;
  }
  return m_pShaderManager->CreateVertexShader(shader, text, elements);
}

DWORD CW3Device::CreateVertexShaderFromTokens(CW3VertexShader** shader, const DWORD* tokens,
                                              const D3DVERTEXELEMENT9* elements) {
  if (m_pShaderManager == nullptr) {
    if (shader != nullptr) *shader = nullptr;
    return W3_E_NODEVICEOBJECT;
  }
  return m_pShaderManager->CreateVertexShaderFromTokens(shader, tokens, elements);
}

DWORD CW3Device::CreatePixelShader(CW3PixelShader** shader, const char* text) {
  if (m_pShaderManager == nullptr) {
    if (shader != nullptr) *shader = nullptr;
    return W3_E_NODEVICEOBJECT;
  }
  return m_pShaderManager->CreatePixelShader(shader, text);
}

DWORD CW3Device::CreatePixelShaderFromTokens(CW3PixelShader** shader, const DWORD* tokens) {
  if (m_pShaderManager == nullptr) {
    if (shader != nullptr) *shader = nullptr;
    return W3_E_NODEVICEOBJECT;
  }
  return m_pShaderManager->CreatePixelShaderFromTokens(shader, tokens);
}

// A null shader returns to the fixed-function pixel pipeline.
DWORD CW3Device::SetPixelShader(CW3PixelShader* shader) {
  if (m_pD3DDevice == nullptr) return W3_E_INVALIDARG;
  return W3ResultOf(m_pD3DDevice->SetPixelShader(shader != nullptr ? shader->GetShader() : nullptr));
}

// Sets the declaration first and the shader only if that worked. If the shader then fails, the new
// declaration stays set. Null is refused here, unlike in SetPixelShader.
DWORD CW3Device::SetVertexShaderPair(CW3VertexShader* shader) {
  if (m_pD3DDevice == nullptr || shader == nullptr) return W3_E_INVALIDARG;
  HRESULT hr = m_pD3DDevice->SetVertexDeclaration(shader->GetDeclaration());
  if (SUCCEEDED(hr)) hr = m_pD3DDevice->SetVertexShader(shader->GetShader());
  return W3ResultOf(hr);
}

DWORD CW3Device::TempUnloadAllObjects() { return ReloadObjectGroup(std::nullopt, nullptr, nullptr); }
