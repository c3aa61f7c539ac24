#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/d3d9/D3D9Backend.h"
#include "platform/d3d9/D3D9Interfaces.h"
#include "platform/d3d9/D3D9Null.h"
#include "platform/win32/Win32Windows.h"

namespace {

// Sets the display variables for one test and puts them back afterwards.
class D3D9BackendChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Save("DISPLAY", &m_display, &m_hadDisplay);
    Save("WAYLAND_DISPLAY", &m_wayland, &m_hadWayland);
    m_screenWidth = GetSystemMetrics(SM_CXSCREEN);
    m_screenHeight = GetSystemMetrics(SM_CYSCREEN);
    // Choosing the OpenGL backend starts SDL's video, once for the whole
    // process, on the display of that moment: start it here on the run's
    // own display, before the tests name made-up ones, so that the OpenGL
    // tests after these still find it.
    XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
    XxxSetD3DBackend(EXxxD3DBackend::Null);
  }

  void TearDown() override {
    Restore("DISPLAY", m_display, m_hadDisplay);
    Restore("WAYLAND_DISPLAY", m_wayland, m_hadWayland);
    XxxSetD3DBackend(EXxxD3DBackend::Null);
    // The OpenGL backend took the screen size from the display.
    XxxSetHeadlessScreenSize(m_screenWidth, m_screenHeight);
  }

  static void SetDisplays(const char* x11, const char* wayland) {
    if (x11 != nullptr) setenv("DISPLAY", x11, 1); else unsetenv("DISPLAY");
    if (wayland != nullptr) setenv("WAYLAND_DISPLAY", wayland, 1); else unsetenv("WAYLAND_DISPLAY");
  }

 private:
  static void Save(const char* name, std::string* value, bool* had) {
    const char* current = std::getenv(name);
    *had = current != nullptr;
    if (current != nullptr) *value = current;
  }
  static void Restore(const char* name, const std::string& value, bool had) {
    if (had) setenv(name, value.c_str(), 1); else unsetenv(name);
  }

  std::string m_display, m_wayland;
  bool m_hadDisplay = false, m_hadWayland = false;
  int m_screenWidth = 0, m_screenHeight = 0;
};

// The recording backend is what a program that chooses nothing gets: its
// IDirect3D9 records calls (the OpenGL one keeps no log).
TEST_F(D3D9BackendChoiceTest, RecordingBackendIsTheDefault) {
  EXPECT_EQ(XxxGetD3DBackend(), EXxxD3DBackend::Null);
  XxxD3DNullRestoreDefaults();
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  EXPECT_EQ(d3d->GetAdapterCount(), 1u);
  d3d->Release();
  bool logged = false;
  for (const SXxxD3DCall& call : XxxD3DNullCalls()) logged = logged || call.method == "IDirect3D9::GetAdapterCount";
  EXPECT_TRUE(logged);
  XxxD3DNullRestoreDefaults();
}

struct SAutomaticCase {
  const char* x11;
  const char* wayland;
  bool display;
};

TEST_F(D3D9BackendChoiceTest, AutomaticChoiceFollowsTheDisplay) {
  const bool built = XxxD3DBackendBuilt(EXxxD3DBackend::OpenGL);
  const SAutomaticCase cases[] = {
      {nullptr, nullptr, false}, {"", "", false}, {":91", nullptr, true}, {nullptr, "wayland-0", true},
      {"", "wayland-0", true},
  };
  for (const char* choice : {static_cast<const char*>(nullptr), ""}) {
    for (const SAutomaticCase& c : cases) {
      SetDisplays(c.x11, c.wayland);
      XxxSetD3DBackend(EXxxD3DBackend::OpenGL);
      EXxxD3DBackend chosen = EXxxD3DBackend::OpenGL;
      ASSERT_TRUE(XxxChooseD3DBackend(choice, &chosen));
      const EXxxD3DBackend expected = c.display && built ? EXxxD3DBackend::OpenGL : EXxxD3DBackend::Null;
      EXPECT_EQ(chosen, expected) << (c.x11 ? c.x11 : "(unset)") << " / " << (c.wayland ? c.wayland : "(unset)");
      EXPECT_EQ(XxxGetD3DBackend(), expected);
    }
  }
}

TEST_F(D3D9BackendChoiceTest, NamedChoiceIgnoresTheDisplay) {
  SetDisplays(":91", nullptr);
  EXxxD3DBackend chosen = EXxxD3DBackend::OpenGL;
  ASSERT_TRUE(XxxChooseD3DBackend("null", &chosen));
  EXPECT_EQ(chosen, EXxxD3DBackend::Null);
  EXPECT_EQ(XxxGetD3DBackend(), EXxxD3DBackend::Null);

  SetDisplays(nullptr, nullptr);
  if (XxxD3DBackendBuilt(EXxxD3DBackend::OpenGL)) {
    ASSERT_TRUE(XxxChooseD3DBackend("opengl", &chosen));
    EXPECT_EQ(chosen, EXxxD3DBackend::OpenGL);
    EXPECT_EQ(XxxGetD3DBackend(), EXxxD3DBackend::OpenGL);
  } else {
    // Refused and unchanged in a build without it.
    EXPECT_FALSE(XxxChooseD3DBackend("opengl", &chosen));
    EXPECT_EQ(chosen, EXxxD3DBackend::Null);
    EXPECT_EQ(XxxGetD3DBackend(), EXxxD3DBackend::Null);
  }
}

TEST_F(D3D9BackendChoiceTest, UnknownNameIsRefusedAndChangesNothing) {
  SetDisplays(":91", nullptr);
  for (const EXxxD3DBackend before : {EXxxD3DBackend::Null, EXxxD3DBackend::OpenGL}) {
    for (const char* name : {"OpenGL", "gl", "null ", "direct3d"}) {
      XxxSetD3DBackend(before);
      EXxxD3DBackend chosen = before;
      EXPECT_FALSE(XxxChooseD3DBackend(name, &chosen)) << name;
      EXPECT_EQ(chosen, before) << name;
      EXPECT_EQ(XxxGetD3DBackend(), before) << name;
    }
  }
}

}  // namespace
