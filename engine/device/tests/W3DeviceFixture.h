// A headless window, the recording Direct3D backend with its default knobs,
// a 1920 x 1080 screen and a settable tick clock for the tests of the
// display, the device and its state cache.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstring>

#include "engine/device/W3BufferPool.h"
#include "engine/device/W3DebugFont.h"
#include "engine/device/W3Device.h"
#include "engine/device/W3Display.h"
#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32Windows.h"
#include "platform/tests/D3D9GlFixture.h"

class W3DeviceFixture : public ::testing::Test {
 protected:
  static inline DWORD s_dwTick = 0;
  static DWORD Tick() { return s_dwTick; }
  static LRESULT IgnoreMessages(HWND, UINT, WPARAM, LPARAM) { return 0; }
  static void CollectReport(void* context, const char* line) {
    static_cast<std::vector<std::string>*>(context)->push_back(line);
  }

  void SetUp() override {
    XxxD3DNullRestoreDefaults();
    XxxD3DNullSetReporter(CollectReport, &m_reports);
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    XxxSetHeadlessScreenSize(1920, 1080);
    s_dwTick = 1000;
    XxxSetTickCountSource(Tick);
    m_hWindow = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{10, 20, 330, 260}, IgnoreMessages);
    ASSERT_NE(m_hWindow, nullptr);
  }

  void TearDown() override {
    if (m_pDevice != nullptr) {
      m_pDevice->Shutdown();
      delete m_pDevice;
    }
    m_Display.Release();
    DestroyWindow(m_hWindow);
    XxxSetTickCountSource(nullptr);
    XxxSetHeadlessScreenSize(1920, 1080);
    XxxD3DNullSetReporter(nullptr, nullptr);
    XxxD3DNullRestoreDefaults();
    EXPECT_TRUE(m_reports.empty()) << m_reports.front();
  }

  // The fixture on the OpenGL backend with hidden windows instead of the
  // recording one; without the backend or a display the test is skipped
  // and m_bGl stays false. TearDownGl undoes both.
  void SetUpGl() {
    if (const char* reason = vorna_gl_test::GlUnavailableReason()) GTEST_SKIP() << reason;
    W3DeviceFixture::SetUp();
    XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
    XxxSetD3DWindowsHidden(true);
    m_bGl = true;
  }
  void TearDownGl() {
    W3DeviceFixture::TearDown();
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    XxxSetD3DWindowsHidden(false);
    XxxSetHeadlessScreenSize(1920, 1080);
  }
  bool m_bGl = false;

  // The display opened and settings filled for a windowed 640 x 480 device.
  void OpenDisplay(BOOL stencil = TRUE, INT width = 640, INT height = 480, BOOL windowed = TRUE, DWORD bits = 32) {
    ASSERT_EQ(m_Display.Init(stencil), XXX_OK);
    ASSERT_EQ(m_Display.FillPresentParams(width, height, bits, windowed, m_hWindow, &m_Settings), XXX_OK);
  }
  DWORD Create() { return m_Display.CreateDevice(&m_Settings, &m_pDevice); }
  void OpenAndCreate() {
    OpenDisplay();
    ASSERT_EQ(Create(), XXX_OK);
  }

  static std::vector<std::string> CallTexts(const std::string& method) {
    std::vector<std::string> texts;
    for (const SXxxD3DCall& call : XxxD3DNullCallsOf(method)) texts.push_back(call.Text());
    return texts;
  }
  // The calls of every method whose name begins with prefix.
  static std::vector<SXxxD3DCall> CallsStartingWith(const std::string& prefix) {
    std::vector<SXxxD3DCall> calls;
    for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
      if (call.method.compare(0, prefix.size(), prefix) == 0) calls.push_back(call);
    }
    return calls;
  }

  // The vertices a draw of the text drawer drew, read back from its ring.
  std::vector<SW3TextVertex> TextVerticesOf(const SXxxD3DDraw& draw) {
    IDirect3DVertexBuffer9* buffer = m_pDevice->GetTextRenderer()->GetRange()->GetBuffer()->GetBuffer();
    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, 0, &data, D3DLOCK_READONLY), D3D_OK);
    std::vector<SW3TextVertex> vertices(draw.primitiveCount * 3);
    std::memcpy(vertices.data(), static_cast<const SW3TextVertex*>(data) + draw.startVertex,
                vertices.size() * sizeof(SW3TextVertex));
    buffer->Unlock();
    return vertices;
  }

  HWND m_hWindow = nullptr;
  CW3Display m_Display;
  SW3DisplaySettings m_Settings{};
  CW3Device* m_pDevice = nullptr;
  std::vector<std::string> m_reports;
};
