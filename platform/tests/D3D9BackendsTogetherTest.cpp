// A recording device and an OpenGL device in one process: each Direct3D
// object answers from its own configuration, and the recording device logs
// the same calls whichever device was made first.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/tests/D3D9GlFixture.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Both kinds of device are made from these same values, so a difference between them comes from
// the backend and not from the parameters.
D3DPRESENT_PARAMETERS TogetherWindowed(HWND window) {
  D3DPRESENT_PARAMETERS p;
  std::memset(&p, 0, sizeof p);
  p.BackBufferWidth = 64;
  p.BackBufferHeight = 32;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_COPY;
  p.Windowed = TRUE;
  p.hDeviceWindow = window;
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  // ExpectGlClearColour locks the back buffer to read a pixel, which Direct3D allows only with
  // this flag.
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  return p;
}

// Where a logged call names objects by identifier: the methods of the
// objects themselves (argument 0) and the device's bindings.
std::vector<size_t> ObjectArguments(const std::string& method) {
  // A method of neither interface, such as "IDirect3DTexture9::LockRect", belongs to an object
  // whose identifier comes first. Device methods not named below get an empty list, so their plain
  // numbers are never taken for identifiers.
  if (method.rfind("IDirect3DDevice9::", 0) != 0 && method.rfind("IDirect3D9::", 0) != 0) return {0};
  // Argument 0 is the stage or stream number here, so the object comes second.
  if (method == "IDirect3DDevice9::SetTexture" || method == "IDirect3DDevice9::SetStreamSource") return {1};
  if (method == "IDirect3DDevice9::SetIndices") return {0};
  return {};
}

// The log as text, identifiers replaced by the order in which the objects
// first appear (identifiers count on through the process).
std::vector<std::string> Normalised(const std::vector<SXxxD3DCall>& calls) {
  // Maps an identifier to its place of first appearance: 57, 58, 57 become 1, 2, 1, and a later
  // run with 91, 92, 91 gives the same text.
  std::map<DWORD, size_t> order;
  std::vector<std::string> lines;
  // Each call is copied, so the rewriting leaves the caller's log as it was.
  for (SXxxD3DCall call : calls) {
    for (const size_t at : ObjectArguments(call.method)) {
      // Zero stands for no object, as when a texture is unbound, and stays zero; the numbering
      // starts at 1 so that the two cannot be confused.
      if (at >= call.args.size() || call.args[at] == 0) continue;
      // emplace keeps the entry of an identifier already seen, so only a new one takes the next
      // number.
      const auto found = order.emplace(call.args[at], order.size() + 1).first;
      call.args[at] = static_cast<DWORD>(found->second);
    }
    lines.push_back(call.Text());
  }
  return lines;
}

// The recording side's frame: queries, a device, a texture and a vertex
// buffer filled through locks, states, two draws and a Present. Made in two
// halves so that an OpenGL device can be made between them.
class CRecordedFrame {
 public:
  explicit CRecordedFrame(HWND window) : m_window(window) {}
  // Covers a test that leaves early through an ASSERT or a skip; after an explicit Release there
  // is nothing left to do.
  ~CRecordedFrame() { Release(); }
  CRecordedFrame(const CRecordedFrame&) = delete;
  CRecordedFrame& operator=(const CRecordedFrame&) = delete;

  void Open() {
    // The backend in force when Direct3DCreate9 runs decides which kind of object it makes, so it
    // is chosen first.
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(m_d3d, nullptr);
    D3DPRESENT_PARAMETERS p = TogetherWindowed(m_window);
    ASSERT_EQ(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, m_window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &m_device),
              D3D_OK);
  }

  void Draw() {
    // A failed ASSERT in Open returns from Open alone, so the test still gets here without a
    // device.
    ASSERT_NE(m_device, nullptr);
    EXPECT_EQ(m_d3d->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER9 identifier{};
    ASSERT_EQ(m_d3d->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
    EXPECT_STREQ(identifier.Description, "Headless Display Adapter");
    D3DCAPS9 caps{};
    ASSERT_EQ(m_device->GetDeviceCaps(&caps), D3D_OK);
    EXPECT_EQ(caps.MaxTextureWidth, 4096u);
    // Formats the OpenGL backend adds are not the recording backend's.
    EXPECT_EQ(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_R3G3B2),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(m_d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                       D3DFMT_D16_LOCKABLE),
              D3DERR_NOTAVAILABLE);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(m_device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    // Kept at once, so that Release frees it even if a later ASSERT ends the frame.
    m_objects.push_back(texture);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    // Fills four rows of Pitch bytes, which makes all 16 texels opaque white.
    std::memset(locked.pBits, 0xFF, static_cast<size_t>(locked.Pitch) * 4);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    IDirect3DVertexBuffer9* vertices = nullptr;
    ASSERT_EQ(
        m_device->CreateVertexBuffer(3 * 16, D3DUSAGE_WRITEONLY, D3DFVF_XYZRHW, D3DPOOL_MANAGED, &vertices, nullptr),
        D3D_OK);
    m_objects.push_back(vertices);
    void* bytes = nullptr;
    ASSERT_EQ(vertices->Lock(0, 0, &bytes, 0), D3D_OK);
    // Each vertex is x, y, z and rhw, four floats or 16 bytes; the buffer size of 3 * 16 and the
    // stride of both draws follow from this.
    const float triangle[3][4] = {{0, 0, 0, 1}, {60, 0, 0, 1}, {0, 30, 0, 1}};
    std::memcpy(bytes, triangle, sizeof triangle);
    ASSERT_EQ(vertices->Unlock(), D3D_OK);
    ASSERT_EQ(m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030u, 1.0f, 0), D3D_OK);
    ASSERT_EQ(m_device->BeginScene(), D3D_OK);
    ASSERT_EQ(m_device->SetRenderState(D3DRS_LIGHTING, FALSE), D3D_OK);
    ASSERT_EQ(m_device->SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(m_device->SetFVF(D3DFVF_XYZRHW), D3D_OK);
    ASSERT_EQ(m_device->SetStreamSource(0, vertices, 0, 16), D3D_OK);
    ASSERT_EQ(m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    ASSERT_EQ(m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, 16), D3D_OK);
    ASSERT_EQ(m_device->EndScene(), D3D_OK);
    ASSERT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // The bindings are undone before Release drops the texture and the buffer; in the normalised
    // log these calls show object 0.
    ASSERT_EQ(m_device->SetTexture(0, nullptr), D3D_OK);
    ASSERT_EQ(m_device->SetStreamSource(0, nullptr, 0, 0), D3D_OK);
  }

  void Release() {
    // Resources go before their device, and the device before the Direct3D object that made it.
    for (IUnknown* object : m_objects) object->Release();
    m_objects.clear();
    if (m_device != nullptr) m_device->Release();
    if (m_d3d != nullptr) m_d3d->Release();
    m_device = nullptr;
    m_d3d = nullptr;
  }

 private:
  HWND m_window;
  IDirect3D9* m_d3d = nullptr;
  IDirect3DDevice9* m_device = nullptr;
  std::vector<IUnknown*> m_objects;
};

// SetUp plays the frame once with no OpenGL device of its own and keeps the log and the number of
// draws as the reference. The tests then play it again with an OpenGL device made before or
// between its halves and compare.
class D3D9BackendsTogetherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    XxxD3DNullRestoreDefaults();
    m_window = XxxCreateHeadlessWindow(nullptr, WS_OVERLAPPEDWINDOW, 0, RECT{0, 0, 200, 200},
                                       vorna_gl_test::IgnoreGlWindowMessages);
    ASSERT_NE(m_window, nullptr);
    // The frame in a process where no OpenGL device was ever made.
    CRecordedFrame frame(m_window);
    frame.Open();
    frame.Draw();
    // Released before the log is read, as in the tests, so both logs cover the same span of the
    // frame.
    frame.Release();
    m_fresh = XxxD3DNullCalls();
    m_freshDraws = XxxD3DNullDraws().size();
    // The tests look at whole logs and totals, so the reference frame must not remain in them.
    XxxD3DNullClearCalls();
  }

  void TearDown() override {
    ReleaseGl();
    if (m_window != nullptr) DestroyWindow(m_window);
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    XxxSetD3DWindowsHidden(false);
    XxxD3DNullRestoreDefaults();
    // The OpenGL backend takes the screen size from the display, so a fixed size is set again for
    // the tests that follow.
    XxxSetHeadlessScreenSize(1920, 1080);
  }

  // An OpenGL device that clears its back buffer; false (the test skips)
  // where there is no OpenGL.
  bool OpenGl() {
    if (vorna_gl_test::GlUnavailableReason() != nullptr) return false;
    XxxSetD3DWindowsHidden(true);
    m_glWindow = XxxCreateHeadlessWindow(nullptr, WS_OVERLAPPEDWINDOW, 0, RECT{0, 0, 200, 200},
                                         vorna_gl_test::IgnoreGlWindowMessages);
    XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
    m_glD3d = Direct3DCreate9(D3D_SDK_VERSION);
    // Switched back at once: the object just made stays an OpenGL one, while the next
    // Direct3DCreate9 gives a recording one again.
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    if (m_glD3d == nullptr) return false;
    D3DPRESENT_PARAMETERS p = TogetherWindowed(m_glWindow);
    if (m_glD3d->CreateDevice(0, D3DDEVTYPE_HAL, m_glWindow, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &m_glDevice) !=
        D3D_OK) {
      // Whatever was made so far stays in the members, and TearDown releases it.
      return false;
    }
    return m_glDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0) == D3D_OK;
  }

  // The OpenGL device's back buffer still holds its clear colour.
  void ExpectGlClearColour() {
    IDirect3DSurface9* back = nullptr;
    ASSERT_EQ(m_glDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    DWORD pixel = 0;
    std::memcpy(&pixel, locked.pBits, 4);
    back->UnlockRect();
    back->Release();
    // The top byte is unused in X8R8G8B8 and is masked off. The recorded frame clears to 0x102030,
    // so a clear that reached the wrong device would show here.
    EXPECT_EQ(pixel & 0x00FFFFFFu, 0x336699u);
  }

  // Clears the pointers, so TearDown may call it again after a test has done so itself.
  void ReleaseGl() {
    if (m_glDevice != nullptr) m_glDevice->Release();
    if (m_glD3d != nullptr) m_glD3d->Release();
    if (m_glWindow != nullptr) DestroyWindow(m_glWindow);
    m_glDevice = nullptr;
    m_glD3d = nullptr;
    m_glWindow = nullptr;
  }

  HWND m_window = nullptr;
  HWND m_glWindow = nullptr;
  IDirect3D9* m_glD3d = nullptr;
  IDirect3DDevice9* m_glDevice = nullptr;
  std::vector<SXxxD3DCall> m_fresh;
  size_t m_freshDraws = 0;
};

TEST_F(D3D9BackendsTogetherTest, RecordingDeviceMadeAfterAnOpenGlDeviceRecordsAsInAFreshProcess) {
  // Two empty logs would compare equal, so the reference must first prove to hold a real frame;
  // its two draws are DrawPrimitive and DrawPrimitiveUP.
  ASSERT_GT(m_fresh.size(), 20u);
  ASSERT_EQ(m_freshDraws, 2u);
  if (!OpenGl()) GTEST_SKIP() << "no display with OpenGL 3.3";
  // The OpenGL device's calls are not the recording backend's.
  EXPECT_TRUE(XxxD3DNullCalls().empty());
  CRecordedFrame frame(m_window);
  frame.Open();
  frame.Draw();
  frame.Release();
  // The raw logs would differ, as the second frame's objects have new identifiers.
  EXPECT_EQ(Normalised(XxxD3DNullCalls()), Normalised(m_fresh));
  EXPECT_EQ(XxxD3DNullDraws().size(), m_freshDraws);
  ExpectGlClearColour();
}

TEST_F(D3D9BackendsTogetherTest, OpenGlDeviceMadeBesideARecordingDeviceLeavesItsRecordingAlone) {
  CRecordedFrame frame(m_window);
  frame.Open();
  // Open has already logged calls, so the check after OpenGl is against this count and not against
  // zero.
  const size_t opened = XxxD3DNullCalls().size();
  if (!OpenGl()) GTEST_SKIP() << "no display with OpenGL 3.3";
  EXPECT_EQ(XxxD3DNullCalls().size(), opened);
  frame.Draw();
  // Both draw in turn.
  ASSERT_EQ(m_glDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
  frame.Release();
  EXPECT_EQ(Normalised(XxxD3DNullCalls()), Normalised(m_fresh));
  EXPECT_EQ(XxxD3DNullDraws().size(), m_freshDraws);
  ReleaseGl();
  // Releasing the OpenGL device must add nothing to the recording either.
  EXPECT_EQ(Normalised(XxxD3DNullCalls()), Normalised(m_fresh));
}

// The OpenGL backend's Direct3D answers from its own configuration, which
// the recording backend's knobs do not reach.
TEST_F(D3D9BackendsTogetherTest, OpenGlDirect3DKeepsItsOwnConfiguration) {
  if (!OpenGl()) GTEST_SKIP() << "no display with OpenGL 3.3";
  SXxxD3DNullConfig config = XxxD3DNullGetConfig();
  // Making the OpenGL device must have left the recording configuration at its defaults.
  EXPECT_TRUE(config.record);
  EXPECT_EQ(config.adapters.size(), 1u);
  EXPECT_EQ(config.textureFormats, XxxD3DNullDefaultConfig().textureFormats);
  // Changes a copy, which takes effect through XxxD3DNullConfigure; TearDown restores the
  // defaults.
  config.textureFormats.clear();
  config.available = false;
  XxxD3DNullConfigure(config);
  // CRecordedFrame::Draw expects the recording backend to refuse this same format, so D3D_OK shows
  // that the OpenGL side answered.
  EXPECT_EQ(m_glD3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_R3G3B2), D3D_OK);
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(m_glDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  texture->Release();
  EXPECT_TRUE(XxxD3DNullCalls().empty());
  EXPECT_TRUE(XxxD3DNullDraws().empty());
}

}  // namespace
