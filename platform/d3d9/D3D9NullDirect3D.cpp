// The recording backend's IDirect3D9: adapters, modes and format checks
// answered from the knobs, and device creation.
#include <algorithm>

#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3D9NullInternal.h"
#include "platform/win32/Win32Windows.h"

using NXxxD3DNull::CCall;
using NXxxD3DNull::Given;

namespace {

bool Contains(const std::vector<D3DFORMAT>& formats, D3DFORMAT format) {
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// None of these formats carries alpha, so D3DFMT_A8R8G8B8 is refused as a display format even
// though it can be a back buffer over D3DFMT_X8R8G8B8.
bool IsDisplayFormat(D3DFORMAT format) {
  return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 ||
         format == D3DFMT_R8G8B8;
}

// The back-buffer formats that go with a display format.
bool BackBufferFits(D3DFORMAT display, D3DFORMAT backBuffer) {
  // The match runs one way: an X8R8G8B8 display takes an A8R8G8B8 back buffer, but not the
  // reverse, and R5G6B5 goes with itself alone.
  return backBuffer == display || (display == D3DFMT_X8R8G8B8 && backBuffer == D3DFMT_A8R8G8B8) ||
         (display == D3DFMT_X1R5G5B5 && backBuffer == D3DFMT_A1R5G5B5);
}

// Looks at the mode list alone. The desktop mode is a separate field, so a caller that also
// accepts the desktop format has to compare it itself.
bool HasModeFormat(const SXxxD3DNullAdapter& adapter, D3DFORMAT format) {
  return std::any_of(adapter.modes.begin(), adapter.modes.end(),
                     [&](const D3DDISPLAYMODE& mode) { return mode.Format == format; });
}

// Guards every index into config.adapters. The helpers that take an adapter index do not repeat
// it, so it has to pass before they are called. With no adapters configured, each index fails.
bool ValidAdapter(const SXxxD3DNullConfig& config, UINT adapter) { return adapter < config.adapters.size(); }

bool MultiSampleWorks(const SXxxD3DNullConfig& config, D3DMULTISAMPLE_TYPE type) {
  if (type == D3DMULTISAMPLE_NONE) return true;
  // Non-maskable has no bit of its own here: it works as soon as the mask has any bit set.
  if (type == D3DMULTISAMPLE_NONMASKABLE) return config.multiSampleMask != 0;
  // Bit n-1 stands for n samples, so D3DMULTISAMPLE_4_SAMPLES tests 1u << 3, which is 0x8. The
  // bound of 16 keeps the shift at 15 or less, and D3DMULTISAMPLE_NONE has returned above, so the
  // count cannot go below zero.
  return type <= 16 && (config.multiSampleMask & (1u << (type - 1))) != 0;
}

// The shared IDirect3D9: adapters, modes and checks answered from its
// configuration, devices made by its factory; it logs nothing.
class CCoreDirect3D : public IDirect3D9 {
 public:
  // The configuration is copied into the object, so later changes to the caller's one do not reach
  // it.
  CCoreDirect3D(PFNXXXNULLDEVICEFACTORY factory, const SXxxD3DNullConfig& config)
      : m_id(NXxxD3DNull::NextObjectId()), m_factory(factory), m_config(config) {}
  // Virtual because Release deletes through this class, and the object may be the derived logging
  // one.
  virtual ~CCoreDirect3D() = default;

  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    if (m_refs == 0) {
      NXxxD3DNull::Report("release without a reference: IDirect3D9 #" + std::to_string(m_id));
      return 0;
    }
    // The new count is kept in a local because the member is gone once the object deletes itself.
    const ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }

  UINT GetAdapterCount() override {
    return static_cast<UINT>(Config().adapters.size());
  }

  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override {
    // One snapshot serves the whole call, so the index that was checked and the record that is
    // read come from the same configuration even when Config() is overridden to read changing
    // knobs.
    const SXxxD3DNullConfig config = Config();
    // D3DENUM_WHQL_LEVEL is tolerated but does not alter the answer; any other flag bit fails the
    // call.
    if (identifier == nullptr || !ValidAdapter(config, adapter) || (flags & ~D3DENUM_WHQL_LEVEL) != 0) {
      return D3DERR_INVALIDCALL;
    }
    *identifier = config.adapters[adapter].identifier;
    return D3D_OK;
  }

  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
    const SXxxD3DNullConfig config = Config();
    // There is no error code to return here, so a bad adapter looks the same as a format without
    // modes.
    if (!ValidAdapter(config, adapter)) return 0;
    const auto& modes = config.adapters[adapter].modes;
    return static_cast<UINT>(
        std::count_if(modes.begin(), modes.end(), [&](const D3DDISPLAYMODE& mode) { return mode.Format == format; }));
  }

  HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* displayMode) override {
    const SXxxD3DNullConfig config = Config();
    if (displayMode == nullptr || !ValidAdapter(config, adapter)) return D3DERR_INVALIDCALL;
    // The index counts matching modes only. With modes in the formats X8R8G8B8, R5G6B5, X8R8G8B8,
    // index 1 for X8R8G8B8 gives the third entry.
    UINT seen = 0;
    for (const D3DDISPLAYMODE& mode : config.adapters[adapter].modes) {
      if (mode.Format != format) continue;
      if (seen++ == index) {
        *displayMode = mode;
        return D3D_OK;
      }
    }
    // Reached when the index is at or past the number of matching modes, which is how a caller
    // stepping through them finds the end.
    return D3DERR_INVALIDCALL;
  }

  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override {
    const SXxxD3DNullConfig config = Config();
    if (displayMode == nullptr || !ValidAdapter(config, adapter)) return D3DERR_INVALIDCALL;
    *displayMode = config.adapters[adapter].desktopMode;
    return D3D_OK;
  }

  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override {
    const SXxxD3DNullConfig config = Config();
    // The adapter is tested before the device type, so a bad index gives D3DERR_INVALIDCALL even
    // for a device type other than HAL. It also has to come before the helper below, which indexes
    // the adapter unchecked.
    if (!ValidAdapter(config, adapter)) return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    return XxxNullCheckDeviceType(config, adapter, displayFormat, backBufferFormat, windowed);
  }

  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
    const SXxxD3DNullConfig config = Config();
    if (!ValidAdapter(config, adapter)) return D3DERR_INVALIDCALL;
    const SXxxD3DNullAdapter& record = config.adapters[adapter];
    // The adapter format must be a display format that this adapter really uses, either on its
    // desktop or in one of its listed modes.
    if (deviceType != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat) ||
        (adapterFormat != record.desktopMode.Format && !HasModeFormat(record, adapterFormat))) {
      return D3DERR_NOTAVAILABLE;
    }
    // Vertex and index buffers have no pixel format, so usage and checkFormat are not looked at
    // for them.
    if (resourceType == D3DRTYPE_VERTEXBUFFER || resourceType == D3DRTYPE_INDEXBUFFER) return D3D_OK;
    return XxxNullCheckDeviceFormat(config, usage, checkFormat);
  }

  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels) override {
    const SXxxD3DNullConfig config = Config();
    if (!ValidAdapter(config, adapter)) return D3DERR_INVALIDCALL;
    // Cleared before the support test so that an unsupported type reports zero levels. A bad
    // adapter returns earlier and leaves the caller's value alone.
    if (qualityLevels != nullptr) *qualityLevels = 0;
    if (deviceType != D3DDEVTYPE_HAL || !MultiSampleWorks(config, multiSampleType)) {
      return D3DERR_NOTAVAILABLE;
    }
    // This is a count of levels, so 1 means quality 0 is the only one on offer.
    if (qualityLevels != nullptr) *qualityLevels = 1;
    return D3D_OK;
  }

  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override {
    const SXxxD3DNullConfig config = Config();
    if (!ValidAdapter(config, adapter)) return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // The adapter format plays no part in the answer; the match depends on the render target and
    // depth formats.
    return XxxNullCheckDepthStencilMatch(config, renderTargetFormat, depthStencilFormat);
  }

  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) override {
    const SXxxD3DNullConfig config = Config();
    if (caps == nullptr || !ValidAdapter(config, adapter)) return D3DERR_INVALIDCALL;
    if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    *caps = config.caps;
    // All adapters share one configured caps record, so the ordinal is set for the adapter that
    // was asked about.
    caps->AdapterOrdinal = adapter;
    return D3D_OK;
  }

  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviourFlags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override {
    const SXxxD3DNullConfig config = Config();
    if (device == nullptr || parameters == nullptr || !ValidAdapter(config, adapter)) {
      return D3DERR_INVALIDCALL;
    }
    *device = nullptr;
    if (deviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    // Other behaviour flags are masked off so that the next test sees the vertex processing choice
    // alone.
    const DWORD processing = behaviourFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                               D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one of the three must be set. None leaves 0, and software with hardware gives 0x20 |
    // 0x40 = 0x60; neither equals a single flag, so both fail.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING) {
      return D3DERR_INVALIDCALL;
    }
    // Mixed processing needs the hardware transform capability just as pure hardware processing
    // does.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING &&
        !(config.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)) {
      return D3DERR_INVALIDCALL;
    }
    // The defaults are filled into a copy, so a failed call leaves the caller's parameters as they
    // were. They are written back only once the device exists.
    D3DPRESENT_PARAMETERS completed = *parameters;
    const HRESULT valid = XxxCompleteNullPresentParameters(config, adapter, focusWindow, &completed);
    if (FAILED(valid)) return valid;
    *device = m_factory(config, adapter, focusWindow, behaviourFlags, completed);
    // A factory can refuse by returning null. The parameters and the screen size are then left
    // untouched.
    if (*device == nullptr) return D3DERR_NOTAVAILABLE;
    *parameters = completed;
    // Done last, and with the completed parameters, so that a failed creation never changes the
    // screen size.
    XxxNullFollowFullScreen(config, completed);
    return D3D_OK;
  }

 protected:
  // The configuration it answers from.
  virtual SXxxD3DNullConfig Config() const { return m_config; }

 private:
  // Identifies this object in the report that Release makes.
  DWORD m_id;
  PFNXXXNULLDEVICEFACTORY m_factory;
  // Read through Config() rather than directly, so that a derived class can answer from another
  // source.
  SXxxD3DNullConfig m_config;
  // Starts at one: whoever creates the object holds the first reference and must release it.
  ULONG m_refs = 1;
};

// The recording backend's IDirect3D9: the shared one with its calls logged
// (each takes the failure injected for it first), answering from the
// recording knobs as they are at each call.
class CLoggedDirect3D final : public CCoreDirect3D {
 public:
  // The copy handed to the base is not what answers calls, because the Config() override below
  // replaces it.
  CLoggedDirect3D() : CCoreDirect3D(XxxCreateNullDevice, NXxxD3DNull::Config()) {}

  UINT GetAdapterCount() override {
    CCall call("IDirect3D9::GetAdapterCount", {});
    // A count cannot carry a failure code, so the call is logged as D3D_OK and no injected result
    // is looked up.
    call.Finish(D3D_OK);
    return CCoreDirect3D::GetAdapterCount();
  }

  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* identifier) override {
    CCall call("IDirect3D9::GetAdapterIdentifier", {adapter, flags});
    // An injected failure returns before the base method runs, so the output is not written. The
    // other methods returning HRESULT follow the same pattern.
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CCoreDirect3D::GetAdapterIdentifier(adapter, flags, identifier));
  }

  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
    CCall call("IDirect3D9::GetAdapterModeCount", {adapter, format});
    // Logged as D3D_OK even when the count is 0 because the adapter is out of range.
    call.Finish(D3D_OK);
    return CCoreDirect3D::GetAdapterModeCount(adapter, format);
  }

  HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT index, D3DDISPLAYMODE* displayMode) override {
    CCall call("IDirect3D9::EnumAdapterModes", {adapter, format, index});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CCoreDirect3D::EnumAdapterModes(adapter, format, index, displayMode));
  }

  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* displayMode) override {
    CCall call("IDirect3D9::GetAdapterDisplayMode", {adapter});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CCoreDirect3D::GetAdapterDisplayMode(adapter, displayMode));
  }

  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override {
    CCall call("IDirect3D9::CheckDeviceType",
               {adapter, deviceType, displayFormat, backBufferFormat, static_cast<DWORD>(windowed)});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CCoreDirect3D::CheckDeviceType(adapter, deviceType, displayFormat, backBufferFormat, windowed));
  }

  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
    CCall call("IDirect3D9::CheckDeviceFormat",
               {adapter, deviceType, adapterFormat, usage, resourceType, checkFormat});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(
        CCoreDirect3D::CheckDeviceFormat(adapter, deviceType, adapterFormat, usage, resourceType, checkFormat));
  }

  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE multiSampleType, DWORD* qualityLevels) override {
    CCall call("IDirect3D9::CheckDeviceMultiSampleType",
               {adapter, deviceType, surfaceFormat, static_cast<DWORD>(windowed), multiSampleType});
    // An injected failure leaves qualityLevels unwritten, whereas the base's own
    // D3DERR_NOTAVAILABLE sets it to zero.
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CCoreDirect3D::CheckDeviceMultiSampleType(adapter, deviceType, surfaceFormat, windowed,
                                                                multiSampleType, qualityLevels));
  }

  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) override {
    CCall call("IDirect3D9::CheckDepthStencilMatch",
               {adapter, deviceType, adapterFormat, renderTargetFormat, depthStencilFormat});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CCoreDirect3D::CheckDepthStencilMatch(adapter, deviceType, adapterFormat, renderTargetFormat,
                                                            depthStencilFormat));
  }

  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps) override {
    CCall call("IDirect3D9::GetDeviceCaps", {adapter, deviceType});
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(CCoreDirect3D::GetDeviceCaps(adapter, deviceType, caps));
  }

  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviourFlags,
                       D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** device) override {
    CCall call("IDirect3D9::CreateDevice",
               {adapter, deviceType, Given(focusWindow), behaviourFlags, Given(parameters)});
    // Returns before the factory is called and before *device is cleared, so the caller's pointer
    // keeps its old value.
    if (call.Injected()) return call.InjectedResult();
    return call.Finish(
        CCoreDirect3D::CreateDevice(adapter, deviceType, focusWindow, behaviourFlags, parameters, device));
  }

 protected:
  // The base methods reach their configuration through this call, so a knob changed after creation
  // affects the next query on an existing object.
  SXxxD3DNullConfig Config() const override { return NXxxD3DNull::Config(); }
};

}  // namespace

// Availability is tested only here, at creation; an object already handed out keeps answering. The
// caller owns the one reference.
IDirect3D9* XxxCreateNullDirect3D9() {
  if (!NXxxD3DNull::Config().available) return nullptr;
  return new CLoggedDirect3D;
}

// Makes the unlogged object, which keeps its own copy of the configuration and builds devices with
// the given factory.
IDirect3D9* XxxCreateNullDirect3D9With(PFNXXXNULLDEVICEFACTORY factory, const SXxxD3DNullConfig& config) {
  if (!config.available) return nullptr;
  return new CCoreDirect3D(factory, config);
}

HRESULT XxxNullCheckDeviceType(const SXxxD3DNullConfig& config, UINT adapter, D3DFORMAT displayFormat,
                               D3DFORMAT backBufferFormat, BOOL windowed) {
  // The caller must have checked the adapter index already.
  const SXxxD3DNullAdapter& record = config.adapters[adapter];
  if (!IsDisplayFormat(displayFormat)) return D3DERR_NOTAVAILABLE;
  // A window has to live with the current desktop format, while full screen can switch to any
  // listed one. On an X8R8G8B8 desktop, R5G6B5 is refused windowed but passes full screen if a
  // mode lists it.
  if (windowed ? displayFormat != record.desktopMode.Format : !HasModeFormat(record, displayFormat)) {
    return D3DERR_NOTAVAILABLE;
  }
  // D3DFMT_UNKNOWN is allowed for a window only, where it means the desktop's format; full screen
  // has to name one.
  if (!BackBufferFits(displayFormat, backBufferFormat) && !(windowed && backBufferFormat == D3DFMT_UNKNOWN)) {
    return D3DERR_NOTAVAILABLE;
  }
  return D3D_OK;
}

HRESULT XxxNullCheckDeviceFormat(const SXxxD3DNullConfig& config, DWORD usage, D3DFORMAT format) {
  // Depth is tested first, so a usage with both bits is judged as depth-stencil. Usage without
  // either bit falls through to the texture list.
  if (usage & D3DUSAGE_DEPTHSTENCIL) return Contains(config.depthFormats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
  if (usage & D3DUSAGE_RENDERTARGET) {
    return Contains(config.renderTargetFormats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
  }
  return Contains(config.textureFormats, format) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT XxxNullCheckDepthStencilMatch(const SXxxD3DNullConfig& config, D3DFORMAT renderTargetFormat,
                                      D3DFORMAT depthFormat) {
  // The depth format must be supported by itself before the pair is considered. The render target
  // format is not checked against its own list here.
  if (!Contains(config.depthFormats, depthFormat)) return D3DERR_NOTAVAILABLE;
  const auto pair = std::make_pair(renderTargetFormat, depthFormat);
  // The list names the exceptions: a pair that is absent from it matches.
  if (std::find(config.depthMismatches.begin(), config.depthMismatches.end(), pair) != config.depthMismatches.end()) {
    return D3DERR_NOTAVAILABLE;
  }
  return D3D_OK;
}

// Validates the parameters and fills the defaults in place. On failure some fields may already be
// filled, so pass a copy if the original matters, as CreateDevice does.
HRESULT XxxCompleteNullPresentParameters(const SXxxD3DNullConfig& config, UINT adapter, HWND focusWindow,
                                         D3DPRESENT_PARAMETERS* parameters) {
  D3DPRESENT_PARAMETERS& p = *parameters;
  const SXxxD3DNullAdapter& record = config.adapters[adapter];
  const HWND window = p.hDeviceWindow != nullptr ? p.hDeviceWindow : focusWindow;
  // A zeroed structure fails here because its swap effect is below D3DSWAPEFFECT_DISCARD. A back
  // buffer count of 0 passes and becomes 1 at the end, which also suits the copy effect's limit of
  // one.
  if (window == nullptr || p.BackBufferCount > D3DPRESENT_BACK_BUFFERS_MAX || p.SwapEffect < D3DSWAPEFFECT_DISCARD ||
      p.SwapEffect > D3DSWAPEFFECT_COPY || (p.SwapEffect == D3DSWAPEFFECT_COPY && p.BackBufferCount > 1)) {
    return D3DERR_INVALIDCALL;
  }
  // Multisampling is accepted only with the discard swap effect and a back buffer that is not
  // lockable.
  if (p.MultiSampleType != D3DMULTISAMPLE_NONE &&
      (p.SwapEffect != D3DSWAPEFFECT_DISCARD || (p.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) ||
       !MultiSampleWorks(config, p.MultiSampleType))) {
    return D3DERR_INVALIDCALL;
  }
  // Every requested bit must be in the caps. If they offer only D3DPRESENT_INTERVAL_ONE, a request
  // for D3DPRESENT_INTERVAL_TWO leaves 0 after the mask and fails.
  if (p.PresentationInterval != D3DPRESENT_INTERVAL_DEFAULT &&
      (p.PresentationInterval & config.caps.PresentationIntervals) != p.PresentationInterval) {
    return D3DERR_INVALIDCALL;
  }
  if (p.Windowed) {
    // A window shares the desktop's refresh rate, so it may not ask for one.
    if (p.FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
    // Each missing dimension is filled separately: 800 by 0 in a 640 by 480 client area becomes
    // 800 by 480.
    if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) {
      RECT client;
      if (!GetClientRect(window, &client)) return D3DERR_INVALIDCALL;
      if (p.BackBufferWidth == 0) p.BackBufferWidth = static_cast<UINT>(client.right - client.left);
      if (p.BackBufferHeight == 0) p.BackBufferHeight = static_cast<UINT>(client.bottom - client.top);
      // An empty client area, such as that of a minimised window, still leaves a zero, and no back
      // buffer can be made from that.
      if (p.BackBufferWidth == 0 || p.BackBufferHeight == 0) return D3DERR_INVALIDCALL;
    }
    // Resolved before the checks that follow, since the depth-stencil match needs the real
    // back-buffer format.
    if (p.BackBufferFormat == D3DFMT_UNKNOWN) p.BackBufferFormat = record.desktopMode.Format;
    if (FAILED(XxxNullCheckDeviceType(config, adapter, record.desktopMode.Format, p.BackBufferFormat, TRUE))) {
      return D3DERR_INVALIDCALL;
    }
  } else {
    // Full screen gets no size or format from the window or desktop: one listed mode must match
    // everything asked for. A refresh rate of 0 accepts any rate and stays 0 in the completed
    // parameters.
    const auto fits = [&](const D3DDISPLAYMODE& mode) {
      return mode.Width == p.BackBufferWidth && mode.Height == p.BackBufferHeight &&
             BackBufferFits(mode.Format, p.BackBufferFormat) &&
             (p.FullScreen_RefreshRateInHz == 0 || p.FullScreen_RefreshRateInHz == mode.RefreshRate);
    };
    if (std::none_of(record.modes.begin(), record.modes.end(), fits)) return D3DERR_INVALIDCALL;
  }
  // The automatic depth buffer must be both a supported depth format and a match for the back
  // buffer. Its format is ignored when the option is off.
  if (p.EnableAutoDepthStencil &&
      (FAILED(XxxNullCheckDeviceFormat(config, D3DUSAGE_DEPTHSTENCIL, p.AutoDepthStencilFormat)) ||
       FAILED(XxxNullCheckDepthStencilMatch(config, p.BackBufferFormat, p.AutoDepthStencilFormat)))) {
    return D3DERR_INVALIDCALL;
  }
  // Zero is a request for one back buffer; the caller sees the real count after a successful
  // creation.
  if (p.BackBufferCount == 0) p.BackBufferCount = 1;
  if (p.hDeviceWindow == nullptr) p.hDeviceWindow = window;
  return D3D_OK;
}

// Carries a full-screen back-buffer size over to the headless screen when the configuration asks
// for it. Windowed parameters leave the screen as it is. The sizes should be completed ones,
// already matched to a mode.
void XxxNullFollowFullScreen(const SXxxD3DNullConfig& config, const D3DPRESENT_PARAMETERS& parameters) {
  if (config.fullScreenSetsScreenSize && !parameters.Windowed) {
    XxxSetHeadlessScreenSize(static_cast<int>(parameters.BackBufferWidth),
                             static_cast<int>(parameters.BackBufferHeight));
  }
}
