/*
 * Drives the null Direct3D 9 backend through the ordinary interfaces and checks what it answers,
 * keeps, logs and refuses. The fixture selects the backend, makes a headless window and gathers
 * the backend's reports; a test then sets the knobs, makes a device and calls it. The knobs, the
 * call log, the draw log and the queued failures are shared by the whole process, so SetUp and
 * TearDown both restore the defaults. Order matters within a test too: caps are copied when the
 * device is made, so they must be configured before it, while the switch for recording also
 * reaches a living device.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Formats.h"
#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/d3d9/D3D9NullInternal.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Window procedure that answers 0 to every message, so the window has a size and a style for the
// device to use but no behaviour of its own.
LRESULT IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }

// Reporter given to the backend in SetUp. The context must be the vector passed along with it;
// each line is copied into a string, so the text need not outlive the call.
void CollectReport(void* context, const char* line) { static_cast<std::vector<std::string>*>(context)->push_back(line); }

// Holds one window and at most one Direct3D object and one device per test. The device and
// Direct3D pointers each stand for one reference, which TearDown gives back when they are not
// null.
class D3D9NullTest : public ::testing::Test {
 protected:
  // Defaults are restored before anything else, so that a test starts from the same knobs whatever
  // ran before it. The reporter comes before any device, so that reports from the device's whole
  // life are caught.
  void SetUp() override {
    XxxD3DNullRestoreDefaults();
    XxxD3DNullSetReporter(CollectReport, &m_reports);
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    // The size is chosen with its frame: WS_OVERLAPPEDWINDOW takes 8 across and 27 down, so 648 x
    // 522 leaves a client area of 640 x 495. WindowedSizeZeroTakesTheClientArea depends on these
    // numbers.
    m_window = XxxCreateHeadlessWindow(nullptr, WS_OVERLAPPEDWINDOW, 0, RECT{0, 0, 648, 522}, IgnoreMessages);
    ASSERT_NE(m_window, nullptr);
  }
  // Releases from the device outwards: the device, then its Direct3D object, then the window both
  // were made for. The reporter is taken away only after the device's release, which may still
  // report, and before m_reports dies with the fixture.
  void TearDown() override {
    if (m_device != nullptr) m_device->Release();
    if (m_d3d != nullptr) m_d3d->Release();
    DestroyWindow(m_window);
    XxxD3DNullSetReporter(nullptr, nullptr);
    XxxD3DNullRestoreDefaults();
  }

  // Parameters the default knobs accept, used as a base that tests change one field at a time. The
  // memset matters: fields not named here, such as the multisample type and the refresh rate, must
  // be zero for a windowed device with D3DSWAPEFFECT_COPY.
  D3DPRESENT_PARAMETERS Windowed(UINT width = 64, UINT height = 32) const {
    D3DPRESENT_PARAMETERS p;
    std::memset(&p, 0, sizeof p);
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.hDeviceWindow = m_window;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Lets tests lock the back buffer and read its pixels directly;
    // GetRenderTargetDataCopiesTheBackBuffer clears it again to take the other way.
    p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
  }

  // Makes the device from a copy of the parameters, so sizes or formats that CreateDevice fills in
  // do not reach the caller. The Direct3D object is made on the first call and used again by later
  // ones; a null one, as when the backend is switched off, gives E_FAIL.
  HRESULT Create(D3DPRESENT_PARAMETERS p) {
    if (m_d3d == nullptr) m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (m_d3d == nullptr) return E_FAIL;
    return m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE,
                               &p, &m_device);
  }
  void CreateDefault() { ASSERT_EQ(Create(Windowed()), D3D_OK); }

  HWND m_window = nullptr;
  IDirect3D9* m_d3d = nullptr;
  // A test that releases the device itself must set this to null, or TearDown would release it a
  // second time.
  IDirect3DDevice9* m_device = nullptr;
  // Lines from CollectReport in the order they came; still readable after the device is gone,
  // which the leak tests need.
  std::vector<std::string> m_reports;
};

TEST_F(D3D9NullTest, OpensOnlyWithTheSdkVersionAndWhenAvailable) {
  // The header's D3D_SDK_VERSION must be another number than 32, since the same function answers
  // that constant with an object further down.
  EXPECT_EQ(Direct3DCreate9(32), nullptr);
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  config.available = false;
  XxxD3DNullConfigure(config);
  EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
  // Availability is looked at when the object is asked for, so restoring the knobs is enough for
  // the next call to succeed.
  XxxD3DNullRestoreDefaults();
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  // A count of 0 shows that the caller held the one reference.
  EXPECT_EQ(d3d->Release(), 0u);
}

// The recording IDirect3D9 is a layer over the shared one: it logs its
// calls, takes the failures injected for them and answers from the knobs as
// they are at each call. One made with a configuration of its own answers
// from that whatever the knobs say later, and logs and fails nothing.
TEST_F(D3D9NullTest, TheRecordingDirect3DIsALoggingLayerAndAnotherKeepsItsOwnConfiguration) {
  // Two adapters here against three in the knobs later, and one by default: the adapter count
  // alone tells which configuration answered.
  SXxxD3DNullConfig own = XxxD3DNullDefaultConfig();
  own.adapters.push_back(own.adapters.front());
  IDirect3D9* recording = Direct3DCreate9(D3D_SDK_VERSION);
  IDirect3D9* core = XxxCreateNullDirect3D9With(XxxCreateNullDevice, own);
  ASSERT_NE(recording, nullptr);
  ASSERT_NE(core, nullptr);
  SXxxD3DNullConfig knobs = XxxD3DNullGetConfig();
  knobs.adapters.assign(3, knobs.adapters.front());
  // Changed after both objects exist. The recording one must follow the change, the other must
  // not.
  XxxD3DNullConfigure(knobs);
  // Per object: the adapter count, the calls logged and the result of GetDeviceCaps with a failure
  // waiting. The recording object logs 2, the count and the failed caps call, so a call that fails
  // on purpose is logged as well.
  const struct {
    IDirect3D9* d3d;
    UINT adapters;
    size_t logged;
    HRESULT caps;
  } cases[] = {
      {recording, 3u, 2u, D3DERR_NOTAVAILABLE},
      {core, 2u, 0u, D3D_OK},
  };
  for (const auto& c : cases) {
    // Cleared on each pass, or the recording object's two calls would be counted against the other
    // one, which must log 0.
    XxxD3DNullClearCalls();
    XxxD3DNullFailCall("IDirect3D9::GetDeviceCaps", 1, D3DERR_NOTAVAILABLE);
    EXPECT_EQ(c.d3d->GetAdapterCount(), c.adapters);
    D3DCAPS9 caps{};
    // Adapter 1 is valid for both objects, 3 adapters and 2, so an error here can come only from
    // the injected failure and not from the index.
    EXPECT_EQ(c.d3d->GetDeviceCaps(1, D3DDEVTYPE_HAL, &caps), c.caps);
    EXPECT_EQ(XxxD3DNullCalls().size(), c.logged);
  }
  EXPECT_EQ(core->Release(), 0u);
  EXPECT_EQ(recording->Release(), 0u);
}

// Ties the device's caps to the default knobs and holds those knobs to the least the tests expect,
// so that a change to the defaults that goes below it fails here.
TEST_F(D3D9NullTest, DefaultDeviceReportsConfiguredCapsAboveTheEngineMinimum) {
  CreateDefault();
  D3DCAPS9 caps;
  ASSERT_EQ(m_device->GetDeviceCaps(&caps), D3D_OK);
  const SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  // Compares the whole structure byte for byte, so a cap the device changed on its own would show
  // even if no line below names it.
  EXPECT_EQ(std::memcmp(&caps, &config.caps, sizeof caps), 0);
  const DWORD needed = D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_HWRASTERIZATION |
                       D3DDEVCAPS_HWTRANSFORMANDLIGHT;
  // Masked with the needed bits: further capabilities may be set, but none of these four may be
  // absent.
  EXPECT_EQ(caps.DevCaps & needed, needed);
  EXPECT_TRUE(caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP);
  EXPECT_GE(caps.MaxTextureWidth, 1024u);
  EXPECT_GE(caps.MaxTextureHeight, 1024u);
  EXPECT_GE(caps.MaxSimultaneousTextures, 2u);
  // 0xC00000 is 12 MB, 12 * 2^20 bytes. It is a lower bound, not the exact amount.
  EXPECT_GE(m_device->GetAvailableTextureMem(), 0xC00000u);
  EXPECT_EQ(caps.Caps2 & (D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_CANCALIBRATEGAMMA),
            D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_CANCALIBRATEGAMMA);
  // No pixel shaders unless a test asks for them, as on the OpenGL backend:
  // a ps_1_1 shader is refused.
  EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(0, 0));
  // A shader of two tokens, the ps_1_1 version and the end mark: the shortest there is, so the
  // refusal is about the version and not about an instruction.
  const DWORD pixelTokens[] = {0xFFFF0101u, 0x0000FFFFu};
  IDirect3DPixelShader9* pixel = nullptr;
  EXPECT_EQ(m_device->CreatePixelShader(pixelTokens, &pixel), D3DERR_INVALIDCALL);
  EXPECT_EQ(pixel, nullptr);
}

// Every kind of object the recording device makes, its implicit ones (back
// buffer, depth buffer, swap chain) and a texture's levels included, logs
// its calls under its interface's name and takes the failure injected for
// them.
TEST_F(D3D9NullTest, EveryObjectOfTheRecordingDeviceLogsItsCallsAndTakesInjectedFailures) {
  // Pixel shaders are off by default.
  SXxxD3DNullConfig config = XxxD3DNullGetConfig();
  // Set before CreateDefault, because the device copies its caps when it is made. Without it
  // CreatePixelShader below would answer D3DERR_INVALIDCALL.
  config.caps.PixelShaderVersion = D3DPS_VERSION(1, 1);
  XxxD3DNullConfigure(config);
  CreateDefault();
  // Releases what the test holds when the body ends, also when an ASSERT leaves it early. It goes
  // backwards, so a level goes before its texture and a back buffer before its chain, and all of
  // them before TearDown releases the device.
  struct SHeld {
    std::vector<IUnknown*> objects;
    ~SHeld() {
      for (auto it = objects.rbegin(); it != objects.rend(); ++it) (*it)->Release();
    }
  } held;
  // Takes over the reference that the Get or Create call just handed out. Each object passes
  // through here once, as a second time would release it twice.
  const auto keep = [&held](auto* object) {
    EXPECT_NE(object, nullptr);
    held.objects.push_back(object);
    return object;
  };
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  keep(back);
  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(m_device->GetDepthStencilSurface(&depth), D3D_OK);
  keep(depth);
  IDirect3DSwapChain9* chain = nullptr;
  ASSERT_EQ(m_device->GetSwapChain(0, &chain), D3D_OK);
  keep(chain);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(m_device->CreateTexture(4, 4, 2, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  keep(texture);
  IDirect3DSurface9* level = nullptr;
  // Level 1, not 0, so that the surface logged is one of the chain's smaller levels.
  ASSERT_EQ(texture->GetSurfaceLevel(1, &level), D3D_OK);
  keep(level);
  IDirect3DSurface9* plain = nullptr;
  ASSERT_EQ(m_device->CreateOffscreenPlainSurface(4, 4, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &plain, nullptr), D3D_OK);
  keep(plain);
  IDirect3DVertexBuffer9* vertices = nullptr;
  ASSERT_EQ(m_device->CreateVertexBuffer(64, 0, D3DFVF_XYZ, D3DPOOL_MANAGED, &vertices, nullptr), D3D_OK);
  keep(vertices);
  IDirect3DIndexBuffer9* indices = nullptr;
  ASSERT_EQ(m_device->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
  keep(indices);
  const DWORD vertexTokens[] = {0xFFFE0101u, 0x0000FFFFu};
  IDirect3DVertexShader9* vertexShader = nullptr;
  ASSERT_EQ(m_device->CreateVertexShader(vertexTokens, &vertexShader), D3D_OK);
  keep(vertexShader);
  const DWORD pixelTokens[] = {0xFFFF0101u, 0x0000FFFFu};
  IDirect3DPixelShader9* pixelShader = nullptr;
  ASSERT_EQ(m_device->CreatePixelShader(pixelTokens, &pixelShader), D3D_OK);
  keep(pixelShader);
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
  IDirect3DVertexDeclaration9* declaration = nullptr;
  ASSERT_EQ(m_device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
  keep(declaration);
  D3DPRESENT_PARAMETERS extra = Windowed(16, 16);
  IDirect3DSwapChain9* extraChain = nullptr;
  ASSERT_EQ(m_device->CreateAdditionalSwapChain(&extra, &extraChain), D3D_OK);
  keep(extraChain);
  IDirect3DSurface9* extraBack = nullptr;
  ASSERT_EQ(extraChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &extraBack), D3D_OK);
  keep(extraBack);

  // Places for the lambdas below to write to, captured by reference. Their contents are not
  // checked; the test looks at results and at the log.
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  D3DPRESENT_PARAMETERS parameters{};
  void* bytes = nullptr;
  UINT size = 0;
  UINT count = 0;
  D3DVERTEXELEMENT9 copied[2] = {};
  // One kind of object and one of its methods. The method's text must match the backend's name for
  // it exactly, as it is the key both for the injected failure and for reading the log.
  struct SCase {
    const char* what;
    const char* method;
    std::function<HRESULT()> call;
    // Ends the lock that a successful call took; nothing to do for calls that only ask. It is not
    // run after the failed call, which took no lock.
    std::function<void()> undo;  // after a call that succeeded
  };
  // Surfaces come up under one name, IDirect3DSurface9, whether they are a back buffer, a depth
  // buffer, a texture's level or a plain surface; likewise both swap chains share theirs.
  const SCase cases[] = {
      {"back buffer", "IDirect3DSurface9::GetDesc", [&] { return back->GetDesc(&desc); }, [] {}},
      {"depth buffer", "IDirect3DSurface9::GetDesc", [&] { return depth->GetDesc(&desc); }, [] {}},
      {"swap chain", "IDirect3DSwapChain9::GetPresentParameters",
       [&] { return chain->GetPresentParameters(&parameters); }, [] {}},
      {"texture", "IDirect3DTexture9::GetLevelDesc", [&] { return texture->GetLevelDesc(1, &desc); }, [] {}},
      {"texture level", "IDirect3DSurface9::LockRect", [&] { return level->LockRect(&locked, nullptr, 0); },
       [&] { level->UnlockRect(); }},
      {"plain surface", "IDirect3DSurface9::LockRect", [&] { return plain->LockRect(&locked, nullptr, 0); },
       [&] { plain->UnlockRect(); }},
      {"vertex buffer", "IDirect3DVertexBuffer9::Lock", [&] { return vertices->Lock(0, 0, &bytes, 0); },
       [&] { vertices->Unlock(); }},
      {"index buffer", "IDirect3DIndexBuffer9::Lock", [&] { return indices->Lock(0, 0, &bytes, 0); },
       [&] { indices->Unlock(); }},
      {"vertex shader", "IDirect3DVertexShader9::GetFunction",
       [&] { return vertexShader->GetFunction(nullptr, &size); }, [] {}},
      {"pixel shader", "IDirect3DPixelShader9::GetFunction", [&] { return pixelShader->GetFunction(nullptr, &size); },
       [] {}},
      {"declaration", "IDirect3DVertexDeclaration9::GetDeclaration",
       [&] {
         // Room for the one element and the end mark in copied. Set inside the lambda because it
         // runs twice and the call may write to count.
         count = 2;
         return declaration->GetDeclaration(copied, &count);
       },
       [] {}},
      {"additional swap chain", "IDirect3DSwapChain9::GetPresentParameters",
       [&] { return extraChain->GetPresentParameters(&parameters); }, [] {}},
      {"additional back buffer", "IDirect3DSurface9::GetDesc", [&] { return extraBack->GetDesc(&desc); }, [] {}},
  };
  for (const SCase& test : cases) {
    SCOPED_TRACE(test.what);
    XxxD3DNullClearCalls();
    // Fails the next call of this method only. The first call below must take it and the second
    // must go through, which proves that the failure is spent after one use.
    XxxD3DNullFailCall(test.method, 1, D3DERR_DEVICELOST);
    EXPECT_EQ(test.call(), D3DERR_DEVICELOST);
    ASSERT_EQ(test.call(), D3D_OK);
    test.undo();
    const std::vector<SXxxD3DCall> calls = XxxD3DNullCallsOf(test.method);
    // Both calls are in the log with their own results. The log was cleared at the top of the
    // pass, so rows that share a method, such as GetDesc, do not add up.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].result, D3DERR_DEVICELOST);
    EXPECT_EQ(calls[1].result, D3D_OK);
  }
}

// The device answers from the caps it was made with. The values are below what the default caps
// are tested to have, 512 against at least 1024 and 1 against at least 2, so they cannot come from
// the defaults by chance.
TEST_F(D3D9NullTest, CapsKnobIsCopiedAtCreation) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  config.caps.MaxTextureWidth = 512;
  config.caps.MaxSimultaneousTextures = 1;
  // 8 MB, below the 12 MB that the default device is checked to offer.
  config.availableTextureMem = 8u << 20;
  XxxD3DNullConfigure(config);
  CreateDefault();
  XxxD3DNullRestoreDefaults();  // later changes do not reach the device
  D3DCAPS9 caps;
  ASSERT_EQ(m_device->GetDeviceCaps(&caps), D3D_OK);
  EXPECT_EQ(caps.MaxTextureWidth, 512u);
  EXPECT_EQ(caps.MaxSimultaneousTextures, 1u);
  EXPECT_EQ(m_device->GetAvailableTextureMem(), 8u << 20);
}

// Each knob is tested from both sides: a format or sample count it allows and one it leaves out.
TEST_F(D3D9NullTest, ChecksAnswerPerKnob) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  // Replaces the whole list, so D32 is refused both as a depth surface and in a match.
  config.depthFormats = {D3DFMT_D16, D3DFMT_D24S8};
  // A pair of target format and depth format. D24S8 stays usable in general and is refused only
  // together with R5G6B5, as the two D24S8 rows show.
  config.depthMismatches = {{D3DFMT_R5G6B5, D3DFMT_D24S8}};
  // Bit n - 1 stands for n samples: 2 samples set bit 1, a mask of 2, while 4 samples would need
  // bit 3, a mask of 8.
  config.multiSampleMask = 1u << (2 - 1);
  XxxD3DNullConfigure(config);
  m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(m_d3d, nullptr);
  const D3DFORMAT desktop = D3DFMT_X8R8G8B8;
  // The calls run while the table is filled, before the first comparison, so a wrong answer in one
  // row does not keep the others from being asked.
  struct SCase {
    const char* what;
    HRESULT result;
    HRESULT expected;
  } cases[] = {
      {"D16 matches", m_d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, desktop, desktop, D3DFMT_D16), D3D_OK},
      {"D32 switched off", m_d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, desktop, desktop, D3DFMT_D32),
       D3DERR_NOTAVAILABLE},
      {"D24S8 does not match R5G6B5",
       m_d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, desktop, D3DFMT_R5G6B5, D3DFMT_D24S8), D3DERR_NOTAVAILABLE},
      {"D24S8 matches X8R8G8B8", m_d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, desktop, desktop, D3DFMT_D24S8),
       D3D_OK},
      {"D32 as depth surface",
       m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D32),
       D3DERR_NOTAVAILABLE},
      {"D16 as depth surface",
       m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16),
       D3D_OK},
      {"render-target texture",
       m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop, D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_A8R8G8B8),
       D3D_OK},
      {"DXT1 texture", m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, desktop, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1), D3D_OK},
      {"2 samples", m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, desktop, TRUE, D3DMULTISAMPLE_2_SAMPLES, nullptr),
       D3D_OK},
      {"4 samples switched off",
       m_d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, desktop, TRUE, D3DMULTISAMPLE_4_SAMPLES, nullptr),
       D3DERR_NOTAVAILABLE},
      {"windowed on the desktop format", m_d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, desktop, desktop, TRUE), D3D_OK},
      {"windowed on another format", m_d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, TRUE),
       D3DERR_NOTAVAILABLE},
      {"full screen R5G6B5", m_d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE), D3D_OK},
      {"full screen without modes", m_d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X1R5G5B5, D3DFMT_X1R5G5B5, FALSE),
       D3DERR_NOTAVAILABLE},
      {"reference device", m_d3d->CheckDeviceType(0, D3DDEVTYPE_REF, desktop, desktop, TRUE), D3DERR_NOTAVAILABLE},
      {"second adapter", m_d3d->CheckDeviceType(1, D3DDEVTYPE_HAL, desktop, desktop, TRUE), D3DERR_INVALIDCALL},
  };
  // Three kinds of answer are told apart: supported, D3DERR_NOTAVAILABLE for a valid question the
  // knobs say no to, and D3DERR_INVALIDCALL for an adapter index past the one adapter there is.
  for (const SCase& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST_F(D3D9NullTest, AdaptersAndModesComeFromTheKnobs) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  // Starts as a copy of the default adapter, so what the test does not change stays valid.
  SXxxD3DNullAdapter second = config.adapters[0];
  std::strcpy(second.identifier.Description, "Second");
  // A desktop mode that is not in the adapter's mode list below: the two are separate knobs and
  // GetAdapterDisplayMode answers from this one.
  second.desktopMode = {1280, 1024, 75, D3DFMT_R5G6B5};
  // The R5G6B5 mode stands between the two X8R8G8B8 ones on purpose, so that an index into the
  // whole list and an index among one format give different modes.
  second.modes = {{800, 600, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_R5G6B5}, {1024, 768, 85, D3DFMT_X8R8G8B8}};
  config.adapters.push_back(second);
  XxxD3DNullConfigure(config);
  m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(m_d3d, nullptr);
  ASSERT_EQ(m_d3d->GetAdapterCount(), 2u);
  D3DADAPTER_IDENTIFIER9 identifier;
  ASSERT_EQ(m_d3d->GetAdapterIdentifier(1, 0, &identifier), D3D_OK);
  EXPECT_STREQ(identifier.Description, "Second");
  EXPECT_EQ(m_d3d->GetAdapterIdentifier(2, 0, &identifier), D3DERR_INVALIDCALL);
  D3DDISPLAYMODE mode;
  ASSERT_EQ(m_d3d->GetAdapterDisplayMode(1, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 1280u);
  EXPECT_EQ(mode.Format, D3DFMT_R5G6B5);
  ASSERT_EQ(m_d3d->GetAdapterModeCount(1, D3DFMT_X8R8G8B8), 2u);
  // The index counts modes of the asked format only. Index 1 of X8R8G8B8 skips the 1024 x 768
  // R5G6B5 mode and lands on the third entry, at 85 Hz; the refresh rate tells them apart, as the
  // widths are equal.
  ASSERT_EQ(m_d3d->EnumAdapterModes(1, D3DFMT_X8R8G8B8, 1, &mode), D3D_OK);
  EXPECT_EQ(mode.Width, 1024u);
  EXPECT_EQ(mode.RefreshRate, 85u);
  // Two modes have this format, so 2 is the first index past the end.
  EXPECT_EQ(m_d3d->EnumAdapterModes(1, D3DFMT_X8R8G8B8, 2, &mode), D3DERR_INVALIDCALL);
  // A format without modes is no error: the count is 0.
  EXPECT_EQ(m_d3d->GetAdapterModeCount(1, D3DFMT_X1R5G5B5), 0u);
}

TEST_F(D3D9NullTest, CreateDeviceChecksItsParameters) {
  // A row changes the fixture's valid parameters in one respect. The change is a plain function
  // pointer, so its lambdas cannot capture.
  struct SCase {
    const char* what;
    void (*change)(D3DPRESENT_PARAMETERS&);
    HRESULT expected;
  } cases[] = {
      {"as given", [](D3DPRESENT_PARAMETERS&) {}, D3D_OK},
      {"depth format switched off", [](D3DPRESENT_PARAMETERS& p) { p.AutoDepthStencilFormat = D3DFMT_D15S1; },
       D3DERR_INVALIDCALL},
      {"four back buffers", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferCount = 4; }, D3DERR_INVALIDCALL},
      {"three back buffers", [](D3DPRESENT_PARAMETERS& p) { p.BackBufferCount = 3, p.SwapEffect = D3DSWAPEFFECT_DISCARD; },
       D3D_OK},
      {"multisampling with copy", [](D3DPRESENT_PARAMETERS& p) { p.MultiSampleType = D3DMULTISAMPLE_2_SAMPLES; },
       D3DERR_INVALIDCALL},
      {"full screen mode not listed",
       [](D3DPRESENT_PARAMETERS& p) { p.Windowed = FALSE, p.SwapEffect = D3DSWAPEFFECT_FLIP, p.BackBufferWidth = 1000; },
       D3DERR_INVALIDCALL},
      {"full screen mode listed",
       [](D3DPRESENT_PARAMETERS& p) {
         // 800 x 600 must be among the default adapter's modes. The row before, with a width of
         // 1000, uses the same swap effect and fails on the mode.
         p.Windowed = FALSE, p.SwapEffect = D3DSWAPEFFECT_FLIP, p.BackBufferWidth = 800, p.BackBufferHeight = 600;
       },
       D3D_OK},
  };
  // Each row starts from fresh parameters, so no change carries over to the next one.
  for (const SCase& c : cases) {
    D3DPRESENT_PARAMETERS p = Windowed();
    c.change(p);
    EXPECT_EQ(Create(p), c.expected) << c.what;
    // Only the accepted rows leave a device. It is released before the next row, so that m_device
    // never loses a reference and two devices never exist at once.
    if (m_device != nullptr) m_device->Release();
    m_device = nullptr;
  }
  D3DPRESENT_PARAMETERS p = Windowed();
  // The behaviour flags name no kind of vertex processing, hardware, software or mixed, and one is
  // required; the presentation parameters are the accepted ones.
  EXPECT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_FPU_PRESERVE, &p, &m_device),
            D3DERR_INVALIDCALL);
  // A refused creation leaves the pointer null, so TearDown has nothing to release.
  EXPECT_EQ(m_device, nullptr);
}

TEST_F(D3D9NullTest, WindowedSizeZeroTakesTheClientArea) {
  D3DPRESENT_PARAMETERS p = Windowed(0, 0);
  p.BackBufferFormat = D3DFMT_UNKNOWN;
  m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(m_d3d, nullptr);
  // Calls CreateDevice itself, not the fixture's Create, because the test reads what the call
  // wrote back into p and Create works on a copy.
  ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &m_device),
            D3D_OK);
  EXPECT_EQ(p.BackBufferWidth, 640u);  // 648 x 522 less the frame of WS_OVERLAPPEDWINDOW
  EXPECT_EQ(p.BackBufferHeight, 495u);
  // D3DFMT_UNKNOWN is allowed for a windowed device and becomes the desktop's format.
  EXPECT_EQ(p.BackBufferFormat, D3DFMT_X8R8G8B8);
  D3DVIEWPORT9 viewport;
  // The first viewport must cover the size that was worked out, not the 0 x 0 that was asked for.
  ASSERT_EQ(m_device->GetViewport(&viewport), D3D_OK);
  EXPECT_EQ(viewport.Width, 640u);
  EXPECT_EQ(viewport.Height, 495u);
}

// A row's pitch is its bytes plus the padding knob. The second pass, with 12, catches code that
// takes the width times the pixel size for the pitch.
TEST_F(D3D9NullTest, LockPitchesFollowTheFormat) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  for (UINT padding : {0u, 12u}) {
    config.rowPitchPadding = padding;
    XxxD3DNullConfigure(config);
    CreateDefault();
    // Pitches without padding. Plain formats: 30 texels of 2 bytes give 60. Block formats count 4
    // x 4 blocks, rounded up: 64 texels of DXT1 are 16 blocks of 8 bytes, 128, and a 2 x 2 level
    // still takes one whole block, 8 bytes for DXT1 and 16 for DXT3.
    struct SCase {
      D3DFORMAT format;
      UINT width, height, level;
      INT pitch;
    } cases[] = {
        {D3DFMT_A8R8G8B8, 64, 64, 0, 256},
        {D3DFMT_A8R8G8B8, 64, 64, 6, 4},  // the 1 x 1 level
        {D3DFMT_R5G6B5, 30, 8, 0, 60},
        {D3DFMT_DXT1, 2, 2, 0, 8},
        {D3DFMT_DXT1, 64, 64, 0, 128},
        {D3DFMT_DXT5, 64, 64, 0, 256},
        {D3DFMT_DXT3, 16, 16, 3, 16},  // 2 x 2: one block row
    };
    for (const SCase& c : cases) {
      IDirect3DTexture9* texture = nullptr;
      // A level count of 0 asks for the whole chain down to 1 x 1, which gives the 64 x 64 texture
      // its level 6.
      ASSERT_EQ(m_device->CreateTexture(c.width, c.height, 0, 0, c.format, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
      D3DLOCKED_RECT locked;
      ASSERT_EQ(texture->LockRect(c.level, &locked, nullptr, 0), D3D_OK);
      EXPECT_EQ(locked.Pitch, c.pitch + static_cast<INT>(padding)) << c.format << " level " << c.level;
      // Writes every byte of the level, padding included, so that memory smaller than the pitch
      // promises would be overrun here. Block formats have one row for four rows of texels, hence
      // the row count from the format code; the max keeps a height shifted to 0 at 1.
      std::memset(locked.pBits, 0xAB, static_cast<size_t>(locked.Pitch) * XxxD3DRowCount(c.format, std::max(1u, c.height >> c.level)));
      EXPECT_EQ(texture->UnlockRect(c.level), D3D_OK);
      texture->Release();
    }
    // The next pass makes a new device after setting its own padding.
    m_device->Release();
    m_device = nullptr;
  }
}

TEST_F(D3D9NullTest, LevelSizesHalveDownToOne) {
  CreateDefault();
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(m_device->CreateTexture(64, 16, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  // 64 halves six times before it is 1, which makes seven levels; the longer side decides.
  ASSERT_EQ(texture->GetLevelCount(), 7u);
  const UINT widths[] = {64, 32, 16, 8, 4, 2, 1};
  // The height reaches 1 at level 4 and stays there while the width goes on halving. The sizes are
  // reported in texels and not rounded up to DXT1's blocks of 4.
  const UINT heights[] = {16, 8, 4, 2, 1, 1, 1};
  for (UINT level = 0; level < 7; ++level) {
    D3DSURFACE_DESC desc;
    ASSERT_EQ(texture->GetLevelDesc(level, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, widths[level]);
    EXPECT_EQ(desc.Height, heights[level]);
    EXPECT_EQ(desc.Format, D3DFMT_DXT1);
  }
  D3DSURFACE_DESC desc;
  // The valid levels are 0 to 6, so 7 is the first one refused.
  EXPECT_EQ(texture->GetLevelDesc(7, &desc), D3DERR_INVALIDCALL);
  texture->Release();
  // One level more than the chain can have is refused, not cut down to seven.
  EXPECT_EQ(m_device->CreateTexture(64, 16, 8, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr), D3DERR_INVALIDCALL);
}

// Lock and unlock must alternate on textures and buffers alike, ranges must lie inside the
// resource, and a texture that is in the default pool and not dynamic cannot be locked.
TEST_F(D3D9NullTest, LockingALockedResourceFails) {
  CreateDefault();
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(m_device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
  // A read-only lock gets no exception while another lock is open.
  EXPECT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3DERR_INVALIDCALL);
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  // The matching unlock was the line before, so this one has no lock to end.
  EXPECT_EQ(texture->UnlockRect(0), D3DERR_INVALIDCALL);
  const RECT inner{4, 2, 8, 4};
  // The inner lock's pointer is kept and compared after its unlock with that of a lock of the
  // whole level. It is not read through, and the comparison needs the level's memory to stay in
  // place between locks.
  ASSERT_EQ(texture->LockRect(0, &locked, &inner, 0), D3D_OK);
  D3DLOCKED_RECT whole;
  ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
  ASSERT_EQ(texture->LockRect(0, &whole, nullptr, 0), D3D_OK);
  // The pointer of a rectangle is that of its upper left texel: 2 rows of 32 bytes and 4 texels of
  // 4 bytes, 80 bytes in.
  EXPECT_EQ(static_cast<BYTE*>(locked.pBits) - static_cast<BYTE*>(whole.pBits), 2 * 32 + 4 * 4);
  texture->UnlockRect(0);
  texture->Release();

  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(m_device->CreateVertexBuffer(64, D3DUSAGE_WRITEONLY, D3DFVF_XYZ, D3DPOOL_MANAGED, &buffer, nullptr), D3D_OK);
  void* data = nullptr;
  // An offset and size of 0 lock the whole buffer.
  ASSERT_EQ(buffer->Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(buffer->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(buffer->Unlock(), D3D_OK);
  EXPECT_EQ(buffer->Lock(60, 4, &data, 0), D3D_OK);  // at the end
  buffer->Unlock();
  EXPECT_EQ(buffer->Lock(60, 5, &data, 0), D3DERR_INVALIDCALL);  // one past it
  buffer->Release();

  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(m_device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  EXPECT_EQ(target->LockRect(0, &locked, nullptr, 0), D3DERR_INVALIDCALL);  // default pool, not dynamic
  target->Release();
}

// Queued answers are given out first in, first out, one for each call. When the queue is empty the
// device answers D3D_OK again, so a test scripts a whole loss and return beforehand.
TEST_F(D3D9NullTest, ScriptedCooperativeLevelsComeOutInOrder) {
  CreateDefault();
  XxxD3DNullQueueCooperativeLevel(D3DERR_DEVICELOST);
  XxxD3DNullQueueCooperativeLevel(D3DERR_DEVICELOST);
  XxxD3DNullQueueCooperativeLevel(D3DERR_DEVICENOTRESET);
  EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
}

// With the knob off, a full-screen device leaves the screen size alone; with it on, creation and a
// full-screen Reset both set it to the back buffer's size.
TEST_F(D3D9NullTest, FullScreenDevicesSetTheScreenSizeOnlyWithTheKnob) {
  struct SCase {
    bool knob;
    int widthAfterCreate, widthAfterReset;
  } cases[] = {{false, 1920, 1920}, {true, 800, 1024}};
  for (const SCase& c : cases) {
    SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
    config.fullScreenSetsScreenSize = c.knob;
    XxxD3DNullConfigure(config);
    // Set on every pass, so that both start from 1920 x 1080 and a width of 800 can only come from
    // the device.
    XxxSetHeadlessScreenSize(1920, 1080);
    D3DPRESENT_PARAMETERS p = Windowed(800, 600);
    p.Windowed = FALSE;
    p.SwapEffect = D3DSWAPEFFECT_FLIP;
    ASSERT_EQ(Create(p), D3D_OK);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.widthAfterCreate) << c.knob;
    // A windowed reset leaves the screen; a full-screen one sets it again.
    D3DPRESENT_PARAMETERS windowed = Windowed(64, 32);
    ASSERT_EQ(m_device->Reset(&windowed), D3D_OK);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.widthAfterCreate) << c.knob;
    // Another size than at creation, to tell a Reset that sets the screen again from one that
    // keeps the first size.
    p.BackBufferWidth = 1024;
    p.BackBufferHeight = 768;
    ASSERT_EQ(m_device->Reset(&p), D3D_OK);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), c.widthAfterReset) << c.knob;
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), c.knob ? 768 : 1080) << c.knob;
    m_device->Release();
    m_device = nullptr;
  }
  // The last pass leaves the screen at 1024 x 768, which later tests would otherwise see.
  XxxSetHeadlessScreenSize(1920, 1080);
}

TEST_F(D3D9NullTest, ResetFailsWhileADefaultPoolResourceLives) {
  CreateDefault();
  IDirect3DVertexBuffer9* buffer = nullptr;
  ASSERT_EQ(m_device->CreateVertexBuffer(1024, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0x42, D3DPOOL_DEFAULT, &buffer,
                                         nullptr),
            D3D_OK);
  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(m_device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr), D3D_OK);
  // Lighting is on in a fresh device, so FALSE serves as a mark: it survives a refused Reset and
  // is gone after a real one.
  ASSERT_EQ(m_device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
  D3DPRESENT_PARAMETERS p = Windowed(128, 96);
  // The vertex buffer in the default pool is what blocks this Reset. The managed texture lives
  // through both calls and does not.
  EXPECT_EQ(m_device->Reset(&p), D3DERR_INVALIDCALL);
  DWORD value = 0;
  m_device->GetRenderState(D3DRS_LIGHTING, &value);
  EXPECT_EQ(value, static_cast<DWORD>(FALSE));  // a refused Reset changes nothing
  EXPECT_EQ(buffer->Release(), 0u);
  ASSERT_EQ(m_device->Reset(&p), D3D_OK);  // managed textures survive a reset
  m_device->GetRenderState(D3DRS_LIGHTING, &value);
  // Back at the default, so a Reset that goes through restores the render states as well as the
  // size.
  EXPECT_EQ(value, static_cast<DWORD>(TRUE));
  D3DVIEWPORT9 viewport;
  m_device->GetViewport(&viewport);
  // The viewport follows the new back buffer without a call to SetViewport.
  EXPECT_EQ(viewport.Width, 128u);
  EXPECT_EQ(viewport.Height, 96u);
  managed->Release();
}

TEST_F(D3D9NullTest, ResetFailsWhileASwapChainOrABackBufferReferenceLives) {
  CreateDefault();
  D3DPRESENT_PARAMETERS extra = Windowed(32, 32);
  extra.EnableAutoDepthStencil = FALSE;
  IDirect3DSwapChain9* chain = nullptr;
  ASSERT_EQ(m_device->CreateAdditionalSwapChain(&extra, &chain), D3D_OK);
  D3DPRESENT_PARAMETERS p = Windowed();
  // Refused because of the additional chain alone; no back buffer reference has been taken yet.
  EXPECT_EQ(m_device->Reset(&p), D3DERR_INVALIDCALL);
  chain->Release();
  IDirect3DSurface9* backBuffer = nullptr;
  ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  // The chain is gone now, and the one reference to the device's back buffer is enough to refuse.
  EXPECT_EQ(m_device->Reset(&p), D3DERR_INVALIDCALL);
  backBuffer->Release();
  // With both released nothing stands in the way, so the refusals above came from those two
  // references.
  EXPECT_EQ(m_device->Reset(&p), D3D_OK);
}

// The device's own swap chain presents as the device does: refused inside a
// scene, done outside it; an additional chain presents in either case.
TEST_F(D3D9NullTest, TheImplicitSwapChainPresentsAsTheDevice) {
  CreateDefault();
  IDirect3DSwapChain9* chain = nullptr;
  // Hands out a reference to the device's own chain, given back below before the additional chain
  // is tested.
  ASSERT_EQ(m_device->GetSwapChain(0, &chain), D3D_OK);
  ASSERT_EQ(m_device->BeginScene(), D3D_OK);
  EXPECT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3DERR_INVALIDCALL);
  ASSERT_EQ(m_device->EndScene(), D3D_OK);
  EXPECT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
  chain->Release();
  D3DPRESENT_PARAMETERS extra = Windowed(32, 32);
  extra.EnableAutoDepthStencil = FALSE;
  IDirect3DSwapChain9* additional = nullptr;
  ASSERT_EQ(m_device->CreateAdditionalSwapChain(&extra, &additional), D3D_OK);
  ASSERT_EQ(m_device->BeginScene(), D3D_OK);
  // The same call that the implicit chain refused inside a scene, here on a chain of the test's
  // own.
  EXPECT_EQ(additional->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
  ASSERT_EQ(m_device->EndScene(), D3D_OK);
  additional->Release();
}

TEST_F(D3D9NullTest, QueuedResetFailureIsReturnedWithoutResetting) {
  CreateDefault();
  // Stands for a Reset that fails although nothing holds it up, such as one tried while the device
  // is still lost.
  XxxD3DNullQueueReset(D3DERR_DEVICELOST);
  // Fog is off by default, so TRUE shows whether a Reset touched the states: kept after the queued
  // failure, FALSE again after the Reset that works.
  m_device->SetRenderState(D3DRS_FOGENABLE, TRUE);
  D3DPRESENT_PARAMETERS p = Windowed();
  EXPECT_EQ(m_device->Reset(&p), D3DERR_DEVICELOST);
  DWORD value = 0;
  m_device->GetRenderState(D3DRS_FOGENABLE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(TRUE));
  EXPECT_EQ(m_device->Reset(&p), D3D_OK);
  m_device->GetRenderState(D3DRS_FOGENABLE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(FALSE));
}

TEST_F(D3D9NullTest, CallLogListsRenderStatesInOrderAndInjectedFailureFiresOnce) {
  CreateDefault();
  // Drops what making the device logged, so that the indices below count from the first
  // SetRenderState.
  XxxD3DNullClearCalls();
  // The number counts calls from here on: the first goes through, the second fails, and the third
  // and later ones go through again.
  XxxD3DNullFailCall("IDirect3DDevice9::SetRenderState", 2, D3DERR_DEVICELOST);
  EXPECT_EQ(m_device->SetRenderState(D3DRS_ZENABLE, TRUE), D3D_OK);
  EXPECT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW), D3DERR_DEVICELOST);
  EXPECT_EQ(m_device->SetRenderState(D3DRS_ALPHAREF, 8), D3D_OK);
  EXPECT_EQ(m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  // 210 is no render state, one past the last. The device refuses it by its own check, and the
  // call is still logged.
  EXPECT_EQ(m_device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(210), 0), D3DERR_INVALIDCALL);
  const std::vector<SXxxD3DCall> calls = XxxD3DNullCallsOf("IDirect3DDevice9::SetRenderState");
  ASSERT_EQ(calls.size(), 5u);
  // State and value of each call as numbers, in call order: ZENABLE is 7, CULLMODE 22 and ALPHAREF
  // 24. The failed CULLMODE call and the refused 210 keep their places.
  const DWORD expected[][2] = {{7, 1}, {22, 2}, {24, 8}, {22, 1}, {210, 0}};
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].args, (std::vector<DWORD>{expected[i][0], expected[i][1]})) << i;
  }
  // The result is printed in hexadecimal; 0x88760868 is D3DERR_DEVICELOST.
  EXPECT_EQ(calls[1].Text(), "IDirect3DDevice9::SetRenderState(22, 2) -> 0x88760868");
  DWORD cull = 0;
  m_device->GetRenderState(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_NONE));
}

// Without the call log, calls log nothing (objects included) and an
// injected failure still fires, once; logging again logs them again.
TEST_F(D3D9NullTest, AnInjectedFailureFiresWhileNothingIsLogged) {
  CreateDefault();
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  // Starts from the current knobs, not the defaults, so that recording is the one thing that
  // changes.
  SXxxD3DNullConfig config = XxxD3DNullGetConfig();
  config.record = false;
  // Reaches the device that already exists, unlike the caps, which it copied when it was made.
  XxxD3DNullConfigure(config);
  XxxD3DNullClearCalls();
  EXPECT_EQ(m_device->SetTexture(0, texture), D3D_OK);
  // Counting starts here: the call above does not count, the next one is the first and passes, the
  // one after it is the second and fails. The count must go on although nothing is logged.
  XxxD3DNullFailCall("IDirect3DDevice9::SetTexture", 2, D3DERR_DEVICELOST);
  EXPECT_EQ(m_device->SetTexture(0, texture), D3D_OK);
  EXPECT_EQ(m_device->SetTexture(0, texture), D3DERR_DEVICELOST);
  EXPECT_EQ(m_device->SetTexture(0, texture), D3D_OK);
  EXPECT_TRUE(XxxD3DNullCalls().empty());
  EXPECT_TRUE(XxxD3DNullDraws().empty());

  config.record = true;
  XxxD3DNullConfigure(config);
  EXPECT_EQ(m_device->SetTexture(1, texture), D3D_OK);
  const std::vector<SXxxD3DCall> calls = XxxD3DNullCallsOf("IDirect3DDevice9::SetTexture");
  ASSERT_EQ(calls.size(), 1u);
  // An object shows up in the log as its id, not as a pointer.
  EXPECT_EQ(calls[0].args, (std::vector<DWORD>{1, XxxD3DNullObjectId(texture)}));
  EXPECT_NE(XxxD3DNullObjectId(texture), 0u);
  // Both stages hold the texture. They are emptied first, so that the test's release is the last
  // one and the texture goes here.
  m_device->SetTexture(0, nullptr);
  m_device->SetTexture(1, nullptr);
  texture->Release();
}

// A level's pixels are made when first locked (zeros); a block handed to a
// level becomes its pixels without a copy, but only while nothing is logged
// or failed on purpose (the caller then locks and copies, as logged), and
// never for a level that cannot be locked.
TEST_F(D3D9NullTest, LevelPixelsAreMadeOnFirstUseAndTakenOnlyWhileNothingIsLogged) {
  CreateDefault();
  // Taken before the textures exist, so that the sums below see their pixels and nothing else the
  // device holds.
  const size_t before = XxxD3DDeviceMemoryBytes(m_device);
  IDirect3DTexture9* texture = nullptr;
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  ASSERT_EQ(m_device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target, nullptr),
            D3D_OK);
  // Creating two textures costs no pixel memory yet.
  EXPECT_EQ(XxxD3DDeviceMemoryBytes(m_device), before);
  IDirect3DSurface9* level = nullptr;
  IDirect3DSurface9* targetLevel = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  ASSERT_EQ(target->GetSurfaceLevel(0, &targetLevel), D3D_OK);
  // A whole level of 4 x 4 texels at 4 bytes, 64 bytes, of a value the zeroed level cannot hold by
  // itself.
  const std::vector<BYTE> pixels(4 * 4 * 4, 0xAB);
  // First byte of the level, or -1 when the lock fails, which no byte can equal. The lock is also
  // what makes the level's pixels, so the first use of this changes the memory total.
  const auto firstByte = [&level]() -> int {
    D3DLOCKED_RECT locked{};
    if (level->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK) return -1;
    const int value = static_cast<const BYTE*>(locked.pBits)[0];
    level->UnlockRect();
    return value;
  };

  // Logged: refused, the level untouched.
  std::vector<BYTE> block = pixels;
  // A refusal must leave the caller's block as it was, since the caller then locks the level and
  // copies from it.
  EXPECT_FALSE(XxxD3DSurfaceTakeImage(level, &block));
  EXPECT_EQ(block, pixels);
  EXPECT_EQ(firstByte(), 0);
  // The lock in firstByte made the 64 bytes, and the render target still has none.
  EXPECT_EQ(XxxD3DDeviceMemoryBytes(m_device), before + 4 * 4 * 4);

  SXxxD3DNullConfig config = XxxD3DNullGetConfig();
  config.record = false;
  XxxD3DNullConfigure(config);
  // A failure waiting for a lock: refused, so that the caller's lock gets it.
  XxxD3DNullFailCall("IDirect3DSurface9::LockRect", 1, D3DERR_DEVICELOST);
  // The waiting failure is for LockRect. Taking the block would skip that lock, so it is refused,
  // and the lock below must still find the failure unspent.
  EXPECT_FALSE(XxxD3DSurfaceTakeImage(level, &block));
  D3DLOCKED_RECT locked{};
  EXPECT_EQ(level->LockRect(&locked, nullptr, 0), D3DERR_DEVICELOST);
  // Nothing logged: taken, and the level holds the block itself.
  const BYTE* handed = block.data();
  EXPECT_TRUE(XxxD3DSurfaceTakeImage(level, &block));
  // The two sides change places: the caller gets back the 64 bytes the level had before.
  EXPECT_EQ(block.size(), pixels.size());  // the zeros the level held
  ASSERT_EQ(level->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  // The same address proves that the memory moved and no copy was made.
  EXPECT_EQ(locked.pBits, handed);
  // Byte 63 is the last of the level, so the block is there to its end.
  EXPECT_EQ(static_cast<const BYTE*>(locked.pBits)[63], 0xAB);
  ASSERT_EQ(level->UnlockRect(), D3D_OK);
  // A level that cannot be locked, a block of another size and no surface.
  std::vector<BYTE> other = pixels;
  // In the default pool and not dynamic, so LockRect would refuse it and taking a block is refused
  // too.
  EXPECT_FALSE(XxxD3DSurfaceTakeImage(targetLevel, &other));
  // 63 bytes no longer fit the level of 64. The null surface is then tried with the same block,
  // and neither call may change its size.
  other.pop_back();
  EXPECT_FALSE(XxxD3DSurfaceTakeImage(level, &other));
  EXPECT_FALSE(XxxD3DSurfaceTakeImage(nullptr, &other));
  EXPECT_EQ(other.size(), pixels.size() - 1);
  // The refused blocks left the level's own pixels in place.
  EXPECT_EQ(firstByte(), 0xAB);

  targetLevel->Release();
  level->Release();
  target->Release();
  texture->Release();
  // Once the textures are gone, every byte they were charged for has been given back.
  EXPECT_EQ(XxxD3DDeviceMemoryBytes(m_device), before);
}

TEST_F(D3D9NullTest, FreshDeviceHoldsTheDefaultStates) {
  CreateDefault();
  // A sample of the render states. D3DRS_POINTSIZE_MIN holds a float in a DWORD: 0x3F800000 are
  // the bits of 1.0f.
  struct SCase {
    D3DRENDERSTATETYPE state;
    DWORD value;
  } renderStates[] = {
      {D3DRS_ZENABLE, D3DZB_TRUE}, {D3DRS_CULLMODE, D3DCULL_CCW},  {D3DRS_SRCBLEND, D3DBLEND_ONE},
      {D3DRS_LIGHTING, TRUE},      {D3DRS_POINTSIZE_MIN, 0x3F800000u}, {D3DRS_COLORWRITEENABLE, 0xF},
      {D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu}, {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
  };
  for (const SCase& c : renderStates) {
    DWORD value = 0;
    ASSERT_EQ(m_device->GetRenderState(c.state, &value), D3D_OK);
    EXPECT_EQ(value, c.value) << c.state;
  }
  DWORD value = 0;
  m_device->GetTextureStageState(0, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTOP_MODULATE));
  // The default differs by stage: stage n takes texture coordinate set n, so stage 3 answers 3.
  m_device->GetTextureStageState(3, D3DTSS_TEXCOORDINDEX, &value);
  EXPECT_EQ(value, 3u);
  m_device->GetSamplerState(5, D3DSAMP_ADDRESSU, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DTADDRESS_WRAP));
  // Stages run from 0 to 7 and sampler states from 1 to 13, so 8 and 14 are the first values past
  // each range.
  EXPECT_EQ(m_device->GetTextureStageState(8, D3DTSS_COLOROP, &value), D3DERR_INVALIDCALL);
  EXPECT_EQ(m_device->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(14), &value), D3DERR_INVALIDCALL);
}

TEST_F(D3D9NullTest, ClearOfOneRectangleChangesExactlyThosePixels) {
  CreateDefault();
  // Gives every pixel a known value first, so that the loop can also check those the rectangle
  // must not touch.
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u, 1.0f, 0),
            D3D_OK);
  // Right and bottom are outside: columns 10 to 19 and rows 5 to 7, 10 * 3 = 30 pixels.
  const D3DRECT rect{10, 5, 20, 8};
  ASSERT_EQ(m_device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), D3D_OK);
  IDirect3DSurface9* backBuffer = nullptr;
  ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  int changed = 0;
  for (int y = 0; y < 32; ++y) {
    // Steps by the pitch the lock reported, not by the width, as the rows may be padded.
    const auto* row = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch);
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 10 && x < 20 && y >= 5 && y < 8;
      EXPECT_EQ(row[x], inside ? 0xFF336699u : 0xFF000000u) << x << "," << y;
      changed += inside;
    }
  }
  // Makes sure the inside branch was taken as often as the rectangle has pixels.
  EXPECT_EQ(changed, 30);
  backBuffer->UnlockRect();
  backBuffer->Release();
  // A count of 1 without an array is refused; a null pointer goes with a count of 0, the whole
  // target.
  EXPECT_EQ(m_device->Clear(1, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), D3DERR_INVALIDCALL);
}

// A clear that repeats the last one is skipped while nothing wrote the
// pixels or values since: after a lock's writes or a clear of a part to
// another value, the same clear writes every one of them again.
TEST_F(D3D9NullTest, ARepeatedClearAfterWritesOrAPartClearWritesEveryValueAgain) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  // Needed before the device exists, for the lockable depth surface in the last part: a locked
  // write is the way to change single depth values here.
  config.depthFormats.push_back(D3DFMT_D32F_LOCKABLE);
  XxxD3DNullConfigure(config);
  CreateDefault();
  IDirect3DSurface9* backBuffer = nullptr;
  ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  // Reads through a read-only lock, so that looking at a pixel does not ask to write it between
  // two clears.
  const auto pixelAt = [&](int x, int y) {
    D3DLOCKED_RECT locked;
    EXPECT_EQ(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    DWORD pixel = 0;
    std::memcpy(&pixel, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    backBuffer->UnlockRect();
    return pixel;
  };
  // The clear to be repeated. Later calls use the same colour and flags, the case in which the
  // device may skip the work.
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233u, 1.0f, 0), D3D_OK);
  D3DLOCKED_RECT locked;
  ASSERT_EQ(backBuffer->LockRect(&locked, nullptr, 0), D3D_OK);
  const DWORD written = 0xFFABCDEFu;
  // Pixel (3, 2): two rows down, three texels of 4 bytes across.
  std::memcpy(static_cast<BYTE*>(locked.pBits) + 2 * locked.Pitch + 3 * 4, &written, 4);
  backBuffer->UnlockRect();
  EXPECT_EQ(pixelAt(3, 2), written);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233u, 1.0f, 0), D3D_OK);
  // If the repeated clear were skipped despite the lock, the written pixel would still be here.
  EXPECT_EQ(pixelAt(3, 2), 0xFF112233u);
  // Covers columns 1 to 4 and rows 1 to 3, so (4, 3), the pixel tested below, is its last one.
  const D3DRECT part{1, 1, 5, 4};
  ASSERT_EQ(m_device->Clear(1, &part, D3DCLEAR_TARGET, 0xFF445566u, 1.0f, 0), D3D_OK);
  EXPECT_EQ(pixelAt(4, 3), 0xFF445566u);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF112233u, 1.0f, 0), D3D_OK);
  EXPECT_EQ(pixelAt(4, 3), 0xFF112233u);
  backBuffer->Release();

  // The depth of a lockable surface, written through a lock; the stencil
  // of the automatic one, cleared in part.
  IDirect3DSurface9* autoDepth = nullptr;
  ASSERT_EQ(m_device->GetDepthStencilSurface(&autoDepth), D3D_OK);
  // The automatic D24S8 buffer refuses locks, so the test reads the stencil from the backend's own
  // surface class. The cast relies on the recording device handing out surfaces of that class.
  auto* autoValues = static_cast<CNullSurface*>(autoDepth);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_device->Clear(1, &part, D3DCLEAR_STENCIL, 0, 1.0f, 7), D3D_OK);
  // One value per pixel, row after row, 64 to a row: 3 * 64 + 4 is pixel (4, 3), inside the part.
  EXPECT_EQ(autoValues->m_stencil[3 * 64 + 4], 7);
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0), D3D_OK);
  EXPECT_EQ(autoValues->m_stencil[3 * 64 + 4], 0);
  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(m_device->CreateDepthStencilSurface(64, 32, D3DFMT_D32F_LOCKABLE, D3DMULTISAMPLE_NONE, 0, FALSE, &depth,
                                                nullptr),
            D3D_OK);
  // Clear works on the bound depth surface, so the new one must be bound first. It has the back
  // buffer's size, 64 x 32.
  ASSERT_EQ(m_device->SetDepthStencilSurface(depth), D3D_OK);
  const auto depthAt = [&](int x, int y) {
    D3DLOCKED_RECT values;
    EXPECT_EQ(depth->LockRect(&values, nullptr, D3DLOCK_READONLY), D3D_OK);
    float z = 0;
    std::memcpy(&z, static_cast<const BYTE*>(values.pBits) + y * values.Pitch + x * 4, 4);
    depth->UnlockRect();
    return z;
  };
  // Two clear values, and 0.5 written between the clears differs from both, so a value left behind
  // cannot pass for a cleared one.
  for (const float z : {1.0f, 0.25f}) {
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, z, 0), D3D_OK);
    D3DLOCKED_RECT values;
    ASSERT_EQ(depth->LockRect(&values, nullptr, 0), D3D_OK);
    const float nearer = 0.5f;
    std::memcpy(static_cast<BYTE*>(values.pBits) + 2 * values.Pitch + 3 * 4, &nearer, 4);
    depth->UnlockRect();
    EXPECT_EQ(depthAt(3, 2), 0.5f);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, z, 0), D3D_OK);
    EXPECT_EQ(depthAt(3, 2), z) << z;
  }
  // Binds the automatic buffer again, which ends the device's hold on the test's surface before
  // its release.
  ASSERT_EQ(m_device->SetDepthStencilSurface(autoDepth), D3D_OK);
  depth->Release();
  autoDepth->Release();
}

// A clear of a rectangle of odd width in each target format the device
// can be told to accept, against the bytes of the colour written by hand: the pixels
// inside have them, those outside keep the first clear's.
TEST_F(D3D9NullTest, ClearOfARectangleWritesTheFormatsBytesInEveryTargetFormat) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  // R8G8B8 is not a target format by default; without this the row with 3 bytes per pixel could
  // not make its surface.
  config.renderTargetFormats.push_back(D3DFMT_R8G8B8);
  XxxD3DNullConfigure(config);
  CreateDefault();
  // Bytes as they lie in memory, lowest first; those past the pixel's size are filler and not
  // compared. The outside colour worked out: red 16, green 32, blue 48 become (2, 8, 6) in R5G6B5,
  // 0x1106, stored as 06 11, and (1, 2, 4, 6) in X1R5G5B5, 0x8886, stored as 86 88.
  struct SCase {
    D3DFORMAT format;
    int bytes;
    BYTE outside[4];
    BYTE inside[4];
  };
  // 0xFF102030 before, 0xFF336699 inside: R5G6B5 (6, 25, 19) is 0x3333,
  // X1R5G5B5 (1, 6, 12, 19) 0x9993.
  const SCase cases[] = {
      {D3DFMT_X8R8G8B8, 4, {0x30, 0x20, 0x10, 0xFF}, {0x99, 0x66, 0x33, 0xFF}},
      {D3DFMT_A8R8G8B8, 4, {0x30, 0x20, 0x10, 0xFF}, {0x99, 0x66, 0x33, 0xFF}},
      {D3DFMT_R8G8B8, 3, {0x30, 0x20, 0x10, 0}, {0x99, 0x66, 0x33, 0}},
      {D3DFMT_R5G6B5, 2, {0x06, 0x11, 0, 0}, {0x33, 0x33, 0, 0}},
      {D3DFMT_X1R5G5B5, 2, {0x86, 0x88, 0, 0}, {0x93, 0x99, 0, 0}},
  };
  IDirect3DSurface9* backBuffer = nullptr;
  // Keeps a reference to the first target, so that it can be bound again after the loop.
  ASSERT_EQ(m_device->GetRenderTarget(0, &backBuffer), D3D_OK);
  for (const SCase& c : cases) {
    IDirect3DSurface9* target = nullptr;
    // 13 x 6 and lockable: the pixels are read through a lock, and the odd width leaves no row
    // that fills up evenly.
    ASSERT_EQ(m_device->CreateRenderTarget(13, 6, c.format, D3DMULTISAMPLE_NONE, 0, TRUE, &target, nullptr), D3D_OK)
        << c.format;
    ASSERT_EQ(m_device->SetRenderTarget(0, target), D3D_OK);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0), D3D_OK);
    // Columns 3 to 9 and rows 1 to 3, seven pixels wide. It starts and ends at odd places, so code
    // that writes several pixels at a time must handle both edges.
    const D3DRECT rect{3, 1, 10, 4};
    ASSERT_EQ(m_device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(target->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 13; ++x) {
        const BYTE* pixel = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * c.bytes;
        const bool inside = x >= 3 && x < 10 && y >= 1 && y < 4;
        EXPECT_EQ(std::memcmp(pixel, inside ? c.inside : c.outside, c.bytes), 0) << c.format << " " << x << "," << y;
      }
    }
    target->UnlockRect();
    // The device still has it bound, so it goes when the next pass, or the line after the loop,
    // binds another target.
    target->Release();
  }
  ASSERT_EQ(m_device->SetRenderTarget(0, backBuffer), D3D_OK);
  backBuffer->Release();
}

TEST_F(D3D9NullTest, GetRenderTargetDataCopiesTheBackBuffer) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  // Padded rows show whether the copy goes row by row and respects the pitch.
  config.rowPitchPadding = 8;
  XxxD3DNullConfigure(config);
  D3DPRESENT_PARAMETERS p = Windowed();
  p.Flags = 0;  // not lockable: the copy is the way to read it
  ASSERT_EQ(Create(p), D3D_OK);
  // The first row alone. The second keeps its zeros and shows where the copy put each row.
  const D3DRECT rect{0, 0, 64, 1};
  // The top byte is 0, not FF, so the check below also shows that the unused byte of X8R8G8B8 is
  // stored and copied as given.
  ASSERT_EQ(m_device->Clear(1, &rect, D3DCLEAR_TARGET, 0x00ABCDEFu, 1.0f, 0), D3D_OK);
  IDirect3DSurface9* backBuffer = nullptr;
  ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  D3DLOCKED_RECT locked;
  // Confirms that the flag was really off, so that the copy is what gets the pixels out.
  EXPECT_EQ(backBuffer->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3DERR_INVALIDCALL);
  IDirect3DSurface9* copy = nullptr;
  ASSERT_EQ(m_device->CreateOffscreenPlainSurface(64, 32, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr), D3D_OK);
  ASSERT_EQ(m_device->GetRenderTargetData(backBuffer, copy), D3D_OK);
  ASSERT_EQ(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(locked.Pitch, 64 * 4 + 8);
  EXPECT_EQ(static_cast<const DWORD*>(locked.pBits)[63], 0x00ABCDEFu);
  // Found one pitch further, 264 bytes on and not 256; still 0, as the clear stopped after the
  // first row.
  EXPECT_EQ(reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + locked.Pitch)[0], 0u);
  copy->UnlockRect();
  IDirect3DSurface9* small = nullptr;
  ASSERT_EQ(m_device->CreateOffscreenPlainSurface(32, 32, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &small, nullptr), D3D_OK);
  // The two surfaces must have the same size: nothing is cut off or stretched to fit 32 x 32.
  EXPECT_EQ(m_device->GetRenderTargetData(backBuffer, small), D3DERR_INVALIDCALL);
  small->Release();
  copy->Release();
  backBuffer->Release();
}

TEST_F(D3D9NullTest, StatesTransformsLightsAndConstantsReadBack) {
  CreateDefault();
  // Every element that matters has a value of its own, so that swapped rows and columns would not
  // compare equal.
  D3DMATRIX matrix = {{{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 5, 6, 7, 1}}};
  ASSERT_EQ(m_device->SetTransform(D3DTS_TEXTURE5, &matrix), D3D_OK);
  D3DMATRIX read;
  ASSERT_EQ(m_device->GetTransform(D3DTS_TEXTURE5, &read), D3D_OK);
  EXPECT_EQ(std::memcmp(&read, &matrix, sizeof read), 0);
  // Never set, so it must read as the identity: 1 on the diagonal, 0 for the translation.
  ASSERT_EQ(m_device->GetTransform(D3DTS_WORLD3, &read), D3D_OK);
  EXPECT_EQ(read._11, 1.0f);
  EXPECT_EQ(read._41, 0.0f);
  // 4 names no transform: the view is 2, the projection 3 and the texture ones start at 16.
  EXPECT_EQ(m_device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(4), &matrix), D3DERR_INVALIDCALL);

  D3DLIGHT9 light;
  // A light that was never set cannot be read, and that is an error, not a light of zeros.
  EXPECT_EQ(m_device->GetLight(0, &light), D3DERR_INVALIDCALL);
  // Zeroes the fields the test does not name, as the comparison below goes over the whole
  // structure.
  std::memset(&light, 0, sizeof light);
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.5f, 0.25f, 1.0f, 1.0f};
  light.Direction = {0.0f, -1.0f, 0.0f};
  ASSERT_EQ(m_device->SetLight(0, &light), D3D_OK);
  ASSERT_EQ(m_device->LightEnable(0, TRUE), D3D_OK);
  D3DLIGHT9 back;
  ASSERT_EQ(m_device->GetLight(0, &back), D3D_OK);
  EXPECT_EQ(std::memcmp(&back, &light, sizeof back), 0);
  BOOL enabled = FALSE;
  ASSERT_EQ(m_device->GetLightEnable(0, &enabled), D3D_OK);
  EXPECT_TRUE(enabled);

  std::vector<float> constants(256 * 4);
  // Each float holds its own index, so register r holds 4r to 4r + 3. Register 255 ends with 1023.
  for (size_t i = 0; i < constants.size(); ++i) constants[i] = static_cast<float>(i);
  ASSERT_EQ(m_device->SetVertexShaderConstantF(0, constants.data(), 256), D3D_OK);
  // Registers 255 and 256 are asked for and there are 256 in all. The refusal covers the whole
  // call: had register 255 been written first, the check below would read 3.
  EXPECT_EQ(m_device->SetVertexShaderConstantF(255, constants.data(), 2), D3DERR_INVALIDCALL);
  float last[4];
  ASSERT_EQ(m_device->GetVertexShaderConstantF(255, last, 1), D3D_OK);
  EXPECT_EQ(last[3], 1023.0f);

  const D3DVIEWPORT9 viewport{8, 4, 32, 16, 0.0f, 1.0f};
  ASSERT_EQ(m_device->SetViewport(&viewport), D3D_OK);
  // 8 + 57 = 65 is one past the target's width of 64. The viewport set before must stay.
  const D3DVIEWPORT9 tooWide{8, 4, 57, 16, 0.0f, 1.0f};
  EXPECT_EQ(m_device->SetViewport(&tooWide), D3DERR_INVALIDCALL);
  D3DVIEWPORT9 current;
  m_device->GetViewport(&current);
  EXPECT_EQ(std::memcmp(&current, &viewport, sizeof current), 0);
}

TEST_F(D3D9NullTest, RenderTargetSwitchSetsTheViewportAndGetHandsOutReferences) {
  CreateDefault();
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(m_device->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                    nullptr),
            D3D_OK);
  IDirect3DSurface9* level = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &level), D3D_OK);
  // Keeps the back buffer's surface at hand, because setting another target drops it from the
  // device's slot.
  IDirect3DSurface9* screen = nullptr;
  ASSERT_EQ(m_device->GetRenderTarget(0, &screen), D3D_OK);
  ASSERT_EQ(m_device->SetRenderTarget(0, level), D3D_OK);
  D3DVIEWPORT9 viewport;
  m_device->GetViewport(&viewport);
  // The switch itself sets the viewport to the new target's size, 16 x 8, and the switch back
  // brings 64 again.
  EXPECT_EQ(viewport.Width, 16u);
  EXPECT_EQ(viewport.Height, 8u);
  EXPECT_EQ(level->Release(), 1u);  // the level shares the texture's count
  EXPECT_EQ(texture->Release(), 0u);  // still bound: it lives on
  ASSERT_EQ(m_device->SetDepthStencilSurface(nullptr), D3D_OK);
  IDirect3DSurface9* depth = nullptr;
  // With no depth buffer bound there is nothing to hand out, which has an error of its own.
  EXPECT_EQ(m_device->GetDepthStencilSurface(&depth), D3DERR_NOTFOUND);
  ASSERT_EQ(m_device->SetRenderTarget(0, screen), D3D_OK);  // the texture goes
  screen->Release();
  m_device->GetViewport(&viewport);
  EXPECT_EQ(viewport.Width, 64u);
  // Target 0 must always be set, unlike the depth surface, which was just taken away.
  EXPECT_EQ(m_device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(D3D9NullTest, DrawsAreCheckedAndRecorded) {
  CreateDefault();
  IDirect3DVertexBuffer9* vertices = nullptr;
  // Eight vertices of 16 bytes, and below 36 indices of 2 bytes, 12 triangles. The refused draws
  // each go just past one of these numbers.
  ASSERT_EQ(m_device->CreateVertexBuffer(16 * 8, D3DUSAGE_WRITEONLY, 0x42, D3DPOOL_DEFAULT, &vertices, nullptr), D3D_OK);
  IDirect3DIndexBuffer9* indices = nullptr;
  ASSERT_EQ(m_device->CreateIndexBuffer(36 * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices, nullptr),
            D3D_OK);
  ASSERT_EQ(m_device->SetStreamSource(0, vertices, 0, 16), D3D_OK);
  ASSERT_EQ(m_device->SetIndices(indices), D3D_OK);
  ASSERT_EQ(m_device->SetFVF(0x42), D3D_OK);
  EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 12), D3DERR_INVALIDCALL);  // no scene
  ASSERT_EQ(m_device->BeginScene(), D3D_OK);
  // A scene cannot be opened within another.
  EXPECT_EQ(m_device->BeginScene(), D3DERR_INVALIDCALL);
  // 12 triangles of 3 use all 36 indices; 13 would need 39. A base vertex of 1 would move the last
  // of the 8 vertices to a ninth.
  EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 12), D3D_OK);
  EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 13), D3DERR_INVALIDCALL);  // past the indices
  EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 8, 0, 12), D3DERR_INVALIDCALL);  // past the vertices
  void* data = nullptr;
  ASSERT_EQ(vertices->Lock(0, 0, &data, 0), D3D_OK);
  EXPECT_EQ(m_device->DrawPrimitive(D3DPT_LINELIST, 0, 4), D3DERR_INVALIDCALL);  // locked
  vertices->Unlock();
  // The same call as the refused one, so the open lock was what stopped it. Four lines use all 8
  // vertices.
  EXPECT_EQ(m_device->DrawPrimitive(D3DPT_LINELIST, 0, 4), D3D_OK);
  const float quad[4][8] = {};
  // A fan of 2 triangles has 4 vertices, here of 32 bytes each. The data come straight from
  // memory, not from a buffer.
  ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, 32), D3D_OK);
  ASSERT_EQ(m_device->EndScene(), D3D_OK);

  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  // Just the draws that went through are kept; the four refused ones leave no record.
  ASSERT_EQ(draws.size(), 3u);
  EXPECT_EQ(draws[0].method, "DrawIndexedPrimitive");
  EXPECT_EQ(draws[0].numVertices, 8u);
  EXPECT_EQ(draws[0].primitiveCount, 12u);
  EXPECT_EQ(draws[0].stream0, XxxD3DNullObjectId(vertices));
  EXPECT_EQ(draws[0].indices, XxxD3DNullObjectId(indices));
  EXPECT_EQ(draws[0].fvf, 0x42u);
  // The data passed to DrawPrimitiveUP are recorded in full, 128 bytes.
  EXPECT_EQ(draws[2].vertices.size(), 4u * 32u);
  // DrawPrimitiveUP leaves stream 0 and the indices unset.
  IDirect3DVertexBuffer9* stream = vertices;
  // The pointers and numbers start with other values than expected, so that the null results must
  // have been written by the calls.
  UINT offset = 1, stride = 1;
  ASSERT_EQ(m_device->GetStreamSource(0, &stream, &offset, &stride), D3D_OK);
  EXPECT_EQ(stream, nullptr);
  IDirect3DIndexBuffer9* bound = indices;
  ASSERT_EQ(m_device->GetIndices(&bound), D3D_OK);
  EXPECT_EQ(bound, nullptr);
  vertices->Release();
  indices->Release();
}

TEST_F(D3D9NullTest, ShadersAndDeclarationsKeepWhatTheyWereMadeFrom) {
  CreateDefault();
  const DWORD tokens[] = {D3DVS_VERSION(1, 1), 0x0000001Fu, 0x80000000u, 0x900F0000u, D3DSIO_END};
  IDirect3DVertexShader9* shader = nullptr;
  ASSERT_EQ(m_device->CreateVertexShader(tokens, &shader), D3D_OK);
  UINT size = 0;
  // Without a buffer the call only tells the size, in bytes: five tokens, 20.
  ASSERT_EQ(shader->GetFunction(nullptr, &size), D3D_OK);
  EXPECT_EQ(size, sizeof tokens);
  const DWORD tooNew[] = {D3DVS_VERSION(3, 0), D3DSIO_END};
  IDirect3DVertexShader9* refused = nullptr;
  // Version 3.0 is above what the default caps allow, so it is refused at creation and not at its
  // first use.
  EXPECT_EQ(m_device->CreateVertexShader(tooNew, &refused), D3DERR_INVALIDCALL);
  // A pixel shader's version token, which the vertex shader call must recognise and refuse
  // whatever follows it.
  const DWORD pixelTokens[] = {D3DPS_VERSION(1, 4), D3DSIO_END};
  EXPECT_EQ(m_device->CreateVertexShader(pixelTokens, &refused), D3DERR_INVALIDCALL);

  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* declaration = nullptr;
  ASSERT_EQ(m_device->CreateVertexDeclaration(elements, &declaration), D3D_OK);
  UINT count = 0;
  ASSERT_EQ(declaration->GetDeclaration(nullptr, &count), D3D_OK);
  // The end mark counts: two elements and the mark are 3.
  EXPECT_EQ(count, 3u);
  ASSERT_EQ(m_device->SetVertexDeclaration(declaration), D3D_OK);
  ASSERT_EQ(m_device->SetVertexShader(shader), D3D_OK);
  IDirect3DVertexShader9* bound = nullptr;
  ASSERT_EQ(m_device->GetVertexShader(&bound), D3D_OK);
  EXPECT_EQ(bound, shader);
  // Gives back the reference GetVertexShader added. The 1 that remains is the test's own; the
  // device's binding is not part of the count.
  EXPECT_EQ(bound->Release(), 1u);
  shader->Release();
  declaration->Release();
}

TEST_F(D3D9NullTest, LastDeviceReleaseReportsLiveObjects) {
  CreateDefault();
  IDirect3DVertexBuffer9* leaked = nullptr;
  // Kept past the device's release on purpose, to be the one live object in the report.
  ASSERT_EQ(m_device->CreateVertexBuffer(1024, 0, 0, D3DPOOL_DEFAULT, &leaked, nullptr), D3D_OK);
  IDirect3DTexture9* released = nullptr;
  ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &released, nullptr), D3D_OK);
  m_device->SetTexture(0, released);
  released->Release();  // bound only: not a leak
  // 0 although a buffer is still held: a leaked object does not keep the device alive.
  EXPECT_EQ(m_device->Release(), 0u);
  m_device = nullptr;
  // One report for the whole device. It names the buffer by interface and id, then its pool and
  // size.
  ASSERT_EQ(m_reports.size(), 1u);
  EXPECT_NE(m_reports[0].find("IDirect3DVertexBuffer9 #" + std::to_string(XxxD3DNullObjectId(leaked))),
            std::string::npos)
      << m_reports[0];
  EXPECT_NE(m_reports[0].find("D3DPOOL_DEFAULT, 1024 bytes"), std::string::npos);
  IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
  EXPECT_EQ(leaked->GetDevice(&device), D3DERR_INVALIDCALL);  // its device is gone
  // The object outlives its device and can still be released, without a crash and without a second
  // report.
  EXPECT_EQ(leaked->Release(), 0u);
  EXPECT_EQ(m_reports.size(), 1u);
}

TEST_F(D3D9NullTest, ReleaseOfABackBufferWithoutReferenceIsReported) {
  CreateDefault();
  IDirect3DSurface9* backBuffer = nullptr;
  ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
  // The count of references handed out falls to 0, yet the surface lives on, as its chain owns it.
  // This is the proper release and brings no report.
  EXPECT_EQ(backBuffer->Release(), 0u);
  EXPECT_TRUE(m_reports.empty());
  EXPECT_EQ(backBuffer->Release(), 0u);  // the device still owns it
  ASSERT_EQ(m_reports.size(), 1u);
  // The report must begin with this text. It names the swap chain and not a surface, because the
  // back buffer counts its references on the chain.
  EXPECT_EQ(m_reports[0].rfind("release without a reference: IDirect3DSwapChain9 #", 0), 0u) << m_reports[0];
}

TEST_F(D3D9NullTest, GammaRampStartsAsIdentityAndKeepsWhatIsSet) {
  CreateDefault();
  D3DGAMMARAMP ramp;
  m_device->GetGammaRamp(0, &ramp);
  EXPECT_EQ(ramp.red[0], 0);
  // Identity spreads 0 to 255 over 16 bits by a factor of 257: 128 becomes 32896 and 255 becomes
  // exactly 65535.
  EXPECT_EQ(ramp.green[128], 128 * 257);
  EXPECT_EQ(ramp.blue[255], 65535);
  for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = 65535;
  m_device->SetGammaRamp(0, D3DSGR_CALIBRATE, &ramp);
  D3DGAMMARAMP back;
  m_device->GetGammaRamp(0, &back);
  EXPECT_EQ(back.red[0], 65535);
  const std::vector<SXxxD3DCall> calls = XxxD3DNullCallsOf("IDirect3DDevice9::SetGammaRamp");
  ASSERT_EQ(calls.size(), 1u);
  // The logged arguments are three numbers; the 768 values of the ramp are not among them.
  EXPECT_EQ(calls[0].args, (std::vector<DWORD>{0, D3DSGR_CALIBRATE, 1}));
}

}  // namespace

namespace {

// Without recording the device still keeps its states and pixels, and an
// injected failure still fires, but neither calls nor draws are kept.
TEST_F(D3D9NullTest, WithoutRecordingNothingIsLoggedAndTheDeviceStillWorks) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  // Switched off before the device is made, so its creation is not logged either and the lists at
  // the end must be wholly empty.
  config.record = false;
  XxxD3DNullConfigure(config);
  CreateDefault();
  ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(m_device->SetFVF(0x1C4), D3D_OK);
  ASSERT_EQ(m_device->BeginScene(), D3D_OK);
  const float quad[4][7] = {};
  ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, 28), D3D_OK);
  ASSERT_EQ(m_device->EndScene(), D3D_OK);
  XxxD3DNullFailCall("IDirect3DDevice9::Present", 1, D3DERR_DEVICELOST);
  // The failure fires without a log, and the back buffer read next still holds the clear's pixels.
  EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  IDirect3DSurface9* back = nullptr;
  ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  DWORD pixel = 0;
  std::memcpy(&pixel, locked.pBits, 4);
  // The draw is accepted but leaves the pixels alone, so the colour of the clear is still there.
  EXPECT_EQ(pixel, 0xFF336699u);
  back->UnlockRect();
  back->Release();
  EXPECT_TRUE(XxxD3DNullCalls().empty());
  EXPECT_TRUE(XxxD3DNullDraws().empty());
}

}  // namespace

namespace {

// Lockable depth formats show their depth values on lock (cleared ones
// included) and take back what the lock wrote: D16_LOCKABLE as 16-bit
// fractions, D32F_LOCKABLE as floats held to [0, 1] (NaN as 0). Other depth
// formats refuse locks.
TEST_F(D3D9NullTest, LockableDepthSurfacesShowAndTakeTheirDepthValues) {
  SXxxD3DNullConfig config = XxxD3DNullDefaultConfig();
  // Neither lockable format is in the default list; without these lines both creations would be
  // refused.
  config.depthFormats.push_back(D3DFMT_D16_LOCKABLE);
  config.depthFormats.push_back(D3DFMT_D32F_LOCKABLE);
  XxxD3DNullConfigure(config);
  CreateDefault();
  IDirect3DSurface9* d16 = nullptr;
  IDirect3DSurface9* d32f = nullptr;
  IDirect3DSurface9* d24 = nullptr;
  ASSERT_EQ(m_device->CreateDepthStencilSurface(8, 4, D3DFMT_D16_LOCKABLE, D3DMULTISAMPLE_NONE, 0, FALSE, &d16, nullptr),
            D3D_OK);
  ASSERT_EQ(
      m_device->CreateDepthStencilSurface(8, 4, D3DFMT_D32F_LOCKABLE, D3DMULTISAMPLE_NONE, 0, FALSE, &d32f, nullptr),
      D3D_OK);
  ASSERT_EQ(m_device->CreateDepthStencilSurface(8, 4, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &d24, nullptr),
            D3D_OK);
  D3DLOCKED_RECT locked{};
  // D24S8 can be created and bound, but its values cannot be reached through a lock.
  EXPECT_EQ(d24->LockRect(&locked, nullptr, 0), D3DERR_INVALIDCALL);

  // The upper left 2 x 2 values. The rest keep the depth a new surface starts with, 1.0.
  const D3DRECT corner{0, 0, 2, 2};
  ASSERT_EQ(m_device->SetDepthStencilSurface(d16), D3D_OK);
  ASSERT_EQ(m_device->Clear(1, &corner, D3DCLEAR_ZBUFFER, 0, 0.25f, 0), D3D_OK);
  ASSERT_EQ(d16->LockRect(&locked, nullptr, 0), D3D_OK);
  // 8 values of 2 bytes; the padding knob is 0 by default.
  EXPECT_EQ(locked.Pitch, 16);
  WORD words[2];
  std::memcpy(words, static_cast<const BYTE*>(locked.pBits) + locked.Pitch, 4);  // (0, 1) and (1, 1)
  // 0.25 * 65535 is 16383.75, rounded to 16384 and not cut to 16383.
  EXPECT_EQ(words[0], 16384);
  EXPECT_EQ(words[1], 16384);
  std::memcpy(words, static_cast<const BYTE*>(locked.pBits) + 4, 4);  // (2, 0) and (3, 0)
  // Outside the cleared corner: depth 1.0 as a 16-bit fraction.
  EXPECT_EQ(words[0], 65535);
  words[1] = 0;
  std::memcpy(static_cast<BYTE*>(locked.pBits) + 6, &words[1], 2);  // (3, 0) := 0
  ASSERT_EQ(d16->UnlockRect(), D3D_OK);
  // A second lock shows the depth as the surface now holds it: the value written is 0 and its
  // neighbour has not moved.
  ASSERT_EQ(d16->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  std::memcpy(words, static_cast<const BYTE*>(locked.pBits) + 4, 4);
  EXPECT_EQ(words[0], 65535);
  EXPECT_EQ(words[1], 0);
  ASSERT_EQ(d16->UnlockRect(), D3D_OK);

  ASSERT_EQ(m_device->SetDepthStencilSurface(d32f), D3D_OK);
  ASSERT_EQ(m_device->Clear(1, &corner, D3DCLEAR_ZBUFFER, 0, 0.375f, 0), D3D_OK);
  // What a lock writes is held to the depth range.
  const float written[5] = {0.5f, 1.0f, 1.5f, -0.25f, std::numeric_limits<float>::quiet_NaN()};
  // What the five written values must read as: in range unchanged, 1.5 down to 1, -0.25 up to 0,
  // and NaN to 0. NaN needs a case of its own, as every comparison with it is false.
  const float kept[5] = {0.5f, 1.0f, 1.0f, 0.0f, 0.0f};
  ASSERT_EQ(d32f->LockRect(&locked, nullptr, 0), D3D_OK);
  float first[3];
  std::memcpy(first, locked.pBits, sizeof first);
  EXPECT_EQ(first[0], 0.375f);
  EXPECT_EQ(first[1], 0.375f);
  EXPECT_EQ(first[2], 1.0f);
  // Row 3 is the last of the four rows, away from the cleared corner; five of its eight values are
  // written.
  std::memcpy(static_cast<BYTE*>(locked.pBits) + 3 * locked.Pitch, written, sizeof written);
  ASSERT_EQ(d32f->UnlockRect(), D3D_OK);
  ASSERT_EQ(d32f->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  float read[5];
  std::memcpy(read, static_cast<const BYTE*>(locked.pBits) + 3 * locked.Pitch, sizeof read);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(read[i], kept[i]) << i;
  ASSERT_EQ(d32f->UnlockRect(), D3D_OK);

  // Unbinds the D32F surface, so that the device holds none of the three when they are released.
  ASSERT_EQ(m_device->SetDepthStencilSurface(nullptr), D3D_OK);
  d16->Release();
  d32f->Release();
  d24->Release();
}

}  // namespace
