// The 3-D object views with the sample models of the data set (the totem
// with its cameras "cameraShape1" and "Camera01" and its animations of 31
// and 20 frames, the crate without cameras) over the test clock, on the
// recording backend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "engine/objects/W3Object.h"
#include "gui/GuiAnimators.h"
#include "gui/GuiLayout.h"
#include "gui/controls/GuiWoView.h"
#include "gui/controls/tests/GuiControlFixture.h"

namespace {

using gui_control_test::GuiControlFixture;

// The literal holds a single backslash, the same key under which SetUp stores the file, so a name
// spelled with a slash would be a different key.
constexpr char kTotem[] = "Models\\Totem.gobj";
constexpr char kCrate[] = "Models\\Crate.gobj";

// The projection's _22 for a vertical field of view in degrees.
float ScaleOfFov(float degrees) { return 1.0f / std::tan(degrees * 3.14159265f / 360.0f); }

// Runs the views on real model files. Objects obtained by a test stay in m_Objects until TearDown,
// so a view on the test's stack is gone before its object is released.
class GuiWoViewSampleTest : public GuiControlFixture {
 protected:
  // Copies the four files from the build directory into m_Files, where the loader finds them by
  // their Models name. A missing or empty file is a fatal failure here, and gtest then skips the
  // test body but still runs TearDown.
  void SetUp() override {
    GuiControlFixture::SetUp();
    for (const char* name : {"Totem.gobj", "Totem.gtex", "Crate.gobj", "Crate.gtex"}) {
      const std::string path = std::string(VORNA_BUILD_DIR) + "/data-stage/Models/" + name;
      std::ifstream in(path, std::ios::binary);
      std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ASSERT_FALSE(bytes.empty()) << path << " (built with the sample data set)";
      m_Files.Put((std::string("Models\\") + name).c_str(), bytes);
    }
  }
  // Gives the objects back before the base fixture goes down, the reverse of the order of setting
  // up.
  void TearDown() override {
    for (CW3Object* object : m_Objects) object->Release();
    m_Objects.clear();
    GuiControlFixture::TearDown();
  }
  // Each successful call adds one entry to m_Objects and so one Release in TearDown. The caller
  // must not release the result, which is null after a failed load.
  CW3Object* Load(const char* name) {
    CW3Object* object = nullptr;
    EXPECT_GE(static_cast<INT>(GuiLoadObject(&object, name)), 0) << name;
    if (object != nullptr) m_Objects.push_back(object);
    return object;
  }
  // The clock is set before the animators run, so code that reads s_dwNow and code that is handed
  // the time agree on it.
  static void Tick(DWORD now) {
    s_dwNow = now;
    GuiUpdateAnimators(now);
  }
  static D3DMATRIX Transform(D3DTRANSFORMSTATETYPE which) {
    D3DMATRIX matrix{};
    EXPECT_EQ(g_pGui->m_pDevice->GetTransformCached(which, &matrix), XXX_OK);
    return matrix;
  }
  // Counts mesh draws since the log was last cleared. The flat pictures go out as DrawPrimitiveUP
  // and do not count, so the background never changes the number.
  static std::size_t IndexedDraws() {
    std::size_t count = 0;
    for (const SXxxD3DDraw& draw : XxxD3DNullDraws()) count += draw.method == "DrawIndexedPrimitive" ? 1 : 0;
    return count;
  }

  // One entry for each reference to release, not for each object: loads of the same file may put
  // the same pointer here more than once.
  std::vector<CW3Object*> m_Objects;
};

TEST_F(GuiWoViewSampleTest, TheTotemsTurnLoopsThroughFramesOneToThirtyIn1033MillisecondsAndIsNotRestartedBySettingItAgain) {
  CGuiWoView view("Portrait", SRect{0, 0, 64, 64});
  CW3Object* totem = Load(kTotem);
  ASSERT_NE(totem, nullptr);
  ASSERT_EQ(totem->GetAnimFrameCount(0), 31);
  // Taken before SetWorldObject, because the loop starts at the clock's time of that call and the
  // cases count from there.
  const DWORD start = s_dwNow;
  view.SetWorldObject(totem, 0);
  struct SCase {
    DWORD after;
    INT frame;
    bool setAgain;
  };
  // Between frames 1 and 30 the counter is 1 + 29 x t / 1033, rounded down: at 516 ms that is 1 +
  // 14 = 15. Frame 30 appears only at 1033 ms, and one millisecond later the loop is back at 1, so
  // a round takes 1034 ms.
  const SCase cases[] = {{0, 1, false},    {516, 15, true},         {1033, 30, false},
                         {1034, 1, false}, {1034 + 1033, 30, true}, {1034 + 1034, 1, false}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.after);
    Tick(start + c.after);
    EXPECT_EQ(view.GetFrameCounter(), c.frame);
    if (c.setAgain) {
      // A restart would put the counter back to 1, which neither of the two repeated cases (15 and
      // 30) could hide.
      EXPECT_EQ(view.SetWorldObject(totem, 0), 0);
      EXPECT_EQ(view.GetFrameCounter(), c.frame) << "the same object and animation again";
    }
  }
}

TEST_F(GuiWoViewSampleTest, AnOffsetOfFiveOnTheTwentyFramesOfTheBobShowsFrameThreeAtCounterEighteen) {
  CGuiWoView view("Portrait", SRect{0, 0, 64, 64});
  CW3Object* totem = Load(kTotem);
  ASSERT_EQ(totem->GetAnimFrameCount(1), 20);
  const DWORD start = s_dwNow;
  view.SetWorldObject(totem, 1);
  view.SetFrameOffset(5);
  // 629 ms is the first millisecond of counter 18: 1 + 18 x 629 / 666 gives 18, while 628 ms still
  // gives 17. With the offset, 18 + 5 = 23 wraps around the 20 frames to 3.
  Tick(start + 629);
  ASSERT_EQ(view.GetFrameCounter(), 18);
  EXPECT_EQ(view.GetCurrentFrame(), 3);
  // The view works out its frame without drawing, but the object takes the pose only in Draw, so
  // the object is asked afterwards.
  view.Draw();
  EXPECT_EQ(totem->GetCurrentFrame(), 3) << "the pose drawn";
}

TEST_F(GuiWoViewSampleTest, TheCameraNamedByALayoutWithBlanksAroundItIsFoundAndItsFieldOfViewUsed) {
  struct SCase {
    const char* property;  // the layout's WoCameraName property, or none
    float fov;
  };
  // The two angles give clearly different scales, about 2.414 for 45 degrees and 2.747 for 40, so
  // the tolerance of 1e-4 cannot confuse the default camera with Camera01.
  const SCase cases[] = {{"", 45.0f}, {"<Property Name=\"WoCameraName\"> \tCamera01  </Property>", 40.0f}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.property);
    const std::string layout = std::string(R"(<Screen Class="CGuiWoView" Name="Portrait" ObjectRect="10 20 74 84">)") +
                               "<Property Name=\"WoName\">Models\\Totem.gobj</Property>" + c.property + "</Screen>";
    CGuiWoView view("Portrait", SRect{10, 20, 74, 84});
    ASSERT_TRUE(view.LoadXmlText(layout.c_str())) << GuiGetLayoutError().text.GetText();
    ASSERT_NE(view.GetWorldObject(), nullptr);
    // This object was loaded by the layout and not by Load, so its reference is entered by hand
    // for TearDown to release.
    m_Objects.push_back(view.GetWorldObject());
    XxxD3DNullClearCalls();
    view.Draw();
    const D3DMATRIX projection = Transform(D3DTS_PROJECTION);
    EXPECT_NEAR(projection._22, ScaleOfFov(c.fov), 1e-4f);
    EXPECT_NEAR(projection._11, ScaleOfFov(c.fov), 1e-4f) << "aspect 1";
    EXPECT_EQ(IndexedDraws(), 2u) << "the plinth and the block";
  }
}

TEST_F(GuiWoViewSampleTest, TheMenuViewDrawsThroughCamera01WithItsAspectAndLightOrTheCrateAtTheOrigin) {
  CGuiWoViewMM view("Menu", SRect{0, 0, 100, 80});
  // The rectangle's own ratio is 100 / 80 = 1.25. A property of 2 therefore shows which of the two
  // the projection uses: _11 is 2.747 / 2 = 1.374 and not 2.198.
  ASSERT_TRUE(view.SetPropertyFromTextByName("Aspect", "2"));
  view.SetWorldObject(Load(kTotem));
  XxxD3DNullClearCalls();
  view.Draw();
  const D3DMATRIX projection = Transform(D3DTS_PROJECTION);
  EXPECT_NEAR(projection._22, ScaleOfFov(40.0f), 1e-4f);
  EXPECT_NEAR(projection._11, ScaleOfFov(40.0f) / 2.0f, 1e-4f);
  // Camera01 at frame 1 of the turn stands at (-2.8, 2, -3.5): the view
  // takes that point to the origin.
  const D3DMATRIX viewMatrix = Transform(D3DTS_VIEW);
  const float eye[3] = {-2.8f, 2.0f, -3.5f};
  for (int column = 0; column < 3; ++column) {
    // A row vector times the matrix, with w taken as 1, so the fourth row adds the translation. A
    // camera's own position must come out as zero on all three axes.
    const float moved = eye[0] * viewMatrix.m[0][column] + eye[1] * viewMatrix.m[1][column] +
                        eye[2] * viewMatrix.m[2][column] + viewMatrix.m[3][column];
    EXPECT_NEAR(moved, 0.0f, 1e-4f) << column;
  }
  const std::vector<SXxxD3DCall> lights = XxxD3DNullCallsOf("IDirect3DDevice9::SetLight");
  ASSERT_FALSE(lights.empty());
  EXPECT_EQ(lights[0].args.at(0), 0u) << "light 0";
  const std::vector<SXxxD3DCall> enables = XxxD3DNullCallsOf("IDirect3DDevice9::LightEnable");
  ASSERT_FALSE(enables.empty());
  // The arguments are the light's index and the switch: light 0, on.
  EXPECT_EQ(enables[0].args, (std::vector<DWORD>{0, 1}));
  EXPECT_EQ(IndexedDraws(), 2u);

  // The crate has no camera: it is posed at the counter and drawn once at
  // the origin.
  CGuiWoViewMM plain("Plain", SRect{0, 0, 100, 80});
  CW3Object* crate = Load(kCrate);
  plain.SetWorldObject(crate);
  XxxD3DNullClearCalls();
  plain.Draw();
  EXPECT_EQ(crate->GetCurrentFrame(), 0) << "the crate's one frame";
  EXPECT_EQ(IndexedDraws(), 2u) << "the crate's boards and lid";
  const D3DMATRIX world = Transform(D3DTS_WORLD);
  // The identity matrix means no shift, turn or scale. The transform read here is the one left in
  // force after the draw.
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      EXPECT_FLOAT_EQ(world.m[row][column], row == column ? 1.0f : 0.0f) << row << ", " << column;
    }
  }
}

TEST_F(GuiWoViewSampleTest, TheDummyFollowsTheTotemsHeadAndANameOfNoNodeLeavesItUndrawn) {
  struct SCase {
    const char* dummyName;
    INT node;
    std::size_t draws;  // the totem's two meshes, and the crate's two draws when it is drawn
  };
  // Names are compared with their case, so "Head" does not find "head". Without a node only the
  // totem's 2 draws remain; with one the crate adds its own 2, which makes 4.
  const SCase cases[] = {{"head", 0, 4}, {"Head", -1, 2}, {"block", -1, 2}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.dummyName);
    const std::string layout = std::string(R"(<Screen Class="CGuiWoViewMM" Name="Menu" ObjectRect="0 0 100 80">)") +
                               "<Property Name=\"WoName\">Models\\Totem.gobj</Property>"
                               "<Property Name=\"DummyName\">" + c.dummyName + "</Property>"
                               "<Property Name=\"DummyObjName\">Models\\Crate.gobj</Property></Screen>";
    CGuiWoViewMM view("Menu", SRect{0, 0, 100, 80});
    ASSERT_TRUE(view.LoadXmlText(layout.c_str())) << GuiGetLayoutError().text.GetText();
    ASSERT_NE(view.GetDummyObject(), nullptr);
    // The layout loaded both objects, so both references are handed to TearDown.
    m_Objects.push_back(view.GetWorldObject());
    m_Objects.push_back(view.GetDummyObject());
    EXPECT_EQ(view.GetDummyNode(), c.node);
    XxxD3DNullClearCalls();
    view.Draw();
    EXPECT_EQ(IndexedDraws(), c.draws);
  }
}

TEST_F(GuiWoViewSampleTest, TheViewsClearDepthAndStencilInTheirRectanglesOnly) {
  const float one = 1.0f;
  DWORD oneBits = 0;
  // The call log keeps arguments as DWORDs, so the depth of 1.0 is compared by its bits and not
  // converted to the integer 1.
  std::memcpy(&oneBits, &one, sizeof(oneBits));
  CGuiWoView portrait("Portrait", SRect{10, 20, 74, 84});
  portrait.SetWorldObject(Load(kTotem), 0);
  CGuiWoViewMM menu("Menu", SRect{100, 50, 200, 130});
  menu.SetWorldObject(Load(kTotem));
  struct SCase {
    CGuiWindow* view;
    std::vector<DWORD> viewport;  // x, y, width, height in force at the clear
  };
  // The viewport holds a size where SRect holds the far corner: 74 - 10 = 64 for the portrait, and
  // 200 - 100 by 130 - 50 for the menu.
  const SCase cases[] = {{&portrait, {10, 20, 64, 64}}, {&menu, {100, 50, 100, 80}}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.view->GetName().GetText());
    XxxD3DNullClearCalls();
    c.view->Draw();
    std::vector<DWORD> viewport;
    std::vector<std::vector<DWORD>> clears;
    std::vector<std::vector<DWORD>> viewports;
    // Replays the log in order and remembers the last viewport, because a clear is limited by the
    // viewport set before it. One set afterwards must not count.
    for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
      if (call.method == "IDirect3DDevice9::SetViewport" && call.args.size() >= 4) {
        viewport.assign(call.args.begin(), call.args.begin() + 4);
      } else if (call.method == "IDirect3DDevice9::Clear") {
        clears.push_back(call.args);
        viewports.push_back(viewport);
      }
    }
    // One rectangle, depth and stencil to 1, the colour kept, cut to the
    // view by the viewport.
    ASSERT_EQ(clears.size(), 1u);
    // The arguments are count, rectangles given, flags, colour, depth bits and stencil value.
    // Without the target flag the colour of 0 has no effect.
    EXPECT_EQ(clears[0], (std::vector<DWORD>{1, 1, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, oneBits, 0}));
    EXPECT_EQ(viewports[0], c.viewport);
  }
}

}  // namespace
