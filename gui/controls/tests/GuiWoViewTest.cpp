// The 3-D object views over the test clock: the frame loop, the frame
// offset, the cameras they draw through, the light, the dummy node and the
// depth cleared under the view, on the recording backend.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/W3AnimSet.h"
#include "engine/objects/W3GobjFile.h"
#include "engine/objects/W3ModelData.h"
#include "engine/objects/W3Object.h"
#include "gui/GuiAnimators.h"
#include "gui/GuiClassFactory.h"
#include "gui/GuiLayout.h"
#include "gui/controls/GuiWoView.h"
#include "gui/controls/tests/GuiControlFixture.h"

namespace {

using gui_control_test::GuiControlFixture;

// These names exist only in the fixture's file store, where SetUp puts bytes built by ObjectFile,
// so no data set is needed.
constexpr char kViewed[] = "Models\\Viewed.gobj";
constexpr char kPlain[] = "Models\\Plain.gobj";
// One dummy per case: the device shares an object among its loads.
constexpr const char* kDummies[] = {"Models\\Dummy0.gobj", "Models\\Dummy1.gobj", "Models\\Dummy2.gobj"};

// A camera looking along z from (0, 0, -10) whose field of view makes the
// projection's _22 equal to scale.
SW3CameraRecord CameraOfScale(float scale) {
  // The record starts zeroed, so only the values that differ from zero are set.
  SW3CameraRecord camera{};
  camera.af[2] = -10.0f;
  camera.af[5] = 1.0f;
  camera.af[7] = 1.0f;
  // The inverse of _22 = 1 / tan(fov / 2), in radians. A scale of 1 gives 90 degrees and a scale
  // of 2 about 53.13, so a test can tell from _22 alone which camera was used.
  camera.af[10] = 2.0f * std::atan(1.0f / scale);
  camera.af[11] = 1.0f;
  camera.af[12] = 100.0f;
  return camera;
}

// Builds one animation whose node moves by one unit along x per frame, while its cameras stand
// still. The projection therefore depends on the camera chosen and never on the frame.
SW3Animation Animation(LONG frames) {
  SW3Animation animation;
  SW3NodeTrack node;
  node.strName = "hand";
  for (LONG f = 0; f < frames; ++f) {
    SW3NodeKey key;
    key.vTranslation = D3DXVECTOR3(static_cast<float>(f), 0.0f, 0.0f);
    key.vScale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    key.qRotation.w = 1.0f;
    node.Keys.push_back(key);
  }
  animation.NodeTracks = {node};
  // Track 0 "cameraShape1" of scale 1, track 1 "Camera01" of scale 2.
  animation.CameraTracks = {std::vector<SW3CameraRecord>(static_cast<std::size_t>(frames), CameraOfScale(1.0f)),
                            std::vector<SW3CameraRecord>(static_cast<std::size_t>(frames), CameraOfScale(2.0f))};
  // The count and all the tracks come from the same argument, so each frame has its key and its
  // camera record.
  animation.iFrameCount = frames;
  return animation;
}

// Animation 0 of 31 frames, animation 1 of 20; with cameras, both named
// tracks and the named node "hand".
std::vector<BYTE> ObjectFile(bool cameras) {
  // The camera tracks are in the animations either way. Without cameras only their names are left
  // out, so a lookup by name finds nothing.
  CW3ModelData model;
  if (cameras) {
    CW3NamedTrack first;
    first.strName = "cameraShape1";
    // An index into the CameraTracks of the animation playing, so the order in which Animation
    // lists them decides which scale belongs to which name.
    first.iCameraTrack = 0;
    CW3NamedTrack second;
    second.strName = "Camera01";
    second.iCameraTrack = 1;
    model.m_NamedTracks = {first, second};
  }
  CW3NamedNode node;
  node.strName = "hand";
  // Refers to the single track in NodeTracks. It is also the node index that the dummy test
  // expects for "hand".
  node.iTrack = 0;
  model.m_NamedNodes = {node};
  CW3AnimSet anims;
  // The order matters: tests pick animation 0 for its 31 frames and animation 1 for its 20.
  anims.m_Animations = {Animation(31), Animation(20)};
  std::vector<BYTE> bytes;
  EXPECT_EQ(W3WriteGobj(model, anims, &bytes), 0x00048000u);
  return bytes;
}

// Runs the views on objects made in memory, which carry tracks and names but are given no meshes.
// What a view does with them shows in its counter, its transforms and its flat quads.
class GuiWoViewTest : public GuiControlFixture {
 protected:
  // The files must be in the store before a test loads by name. Each dummy gets a file of its own
  // with the same content.
  void SetUp() override {
    GuiControlFixture::SetUp();
    m_Files.Put(kViewed, ObjectFile(true));
    m_Files.Put(kPlain, ObjectFile(false));
    for (const char* dummy : kDummies) m_Files.Put(dummy, ObjectFile(false));
  }
  void TearDown() override {
    // One Release for each entry, so an object loaded twice is released twice. This happens while
    // the base fixture is still up.
    for (CW3Object* object : m_Objects) object->Release();
    m_Objects.clear();
    GuiControlFixture::TearDown();
  }
  // The reference belongs to the fixture, and a view may be destroyed or given another object
  // without touching it. Null comes back only together with a reported failure.
  CW3Object* Load(const char* name) {
    CW3Object* object = nullptr;
    EXPECT_GE(static_cast<INT>(GuiLoadObject(&object, name)), 0) << name;
    if (object != nullptr) m_Objects.push_back(object);
    return object;
  }
  static void Tick(DWORD now) {
    // Both steps are needed: the animators move only when updated, while an object set later
    // starts from the clock.
    s_dwNow = now;
    GuiUpdateAnimators(now);
  }
  // Reads the projection left by the last Draw, so it must be called before another view draws.
  D3DMATRIX Projection() {
    D3DMATRIX projection{};
    EXPECT_EQ(g_pGui->m_pDevice->GetTransformCached(D3DTS_PROJECTION, &projection), XXX_OK);
    return projection;
  }
  // The arguments of the device clears since the log was cleared: count,
  // rectangles given, flags, colour, depth bits, stencil.
  static std::vector<std::vector<DWORD>> Clears() {
    std::vector<std::vector<DWORD>> out;
    for (const SXxxD3DCall& call : XxxD3DNullCallsOf("IDirect3DDevice9::Clear")) out.push_back(call.args);
    return out;
  }

  std::vector<CW3Object*> m_Objects;
};

TEST_F(GuiWoViewTest, ThirtyOneFramesLoopThroughFramesOneToThirtyIn1033Milliseconds) {
  CGuiWoView view("Portrait", SRect{0, 0, 64, 64});
  CW3Object* object = Load(kViewed);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->GetAnimFrameCount(0), 31);
  const DWORD start = s_dwNow;
  EXPECT_EQ(view.SetWorldObject(object, 0), 0);
  // Frame 1 is there at once, before any update of the animators.
  EXPECT_EQ(view.GetFrameCounter(), 1);
  // The last frame is 31 - 1 = 30. The loop starts at 1, so frame 0 is never part of it.
  EXPECT_EQ(view.GetAnimator().GetEndValue(), 30u);
  struct SCase {
    DWORD after;
    INT frame;
  };
  // The counter is 1 + 29 x t / 1033, rounded down. At 35 ms that is 1 + 0.98, still 1; at 36 ms
  // it is 1 + 1.01, so 2. At 1032 ms it is 29, and the last frame comes exactly at 1033.
  const SCase cases[] = {
      {0, 1}, {35, 1}, {36, 2}, {516, 15}, {1032, 29}, {1033, 30},
      // One past the duration the loop starts again from frame 1.
      {1034, 1}, {1034 + 516, 15}, {1034 + 1033, 30}, {1034 + 1034, 1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.after);
    Tick(start + c.after);
    EXPECT_EQ(view.GetFrameCounter(), c.frame);
    EXPECT_EQ(view.GetCurrentFrame(), c.frame);
  }
}

TEST_F(GuiWoViewTest, SettingTheSameObjectAndAnimationAgainDoesNotRestart) {
  CGuiWoView view("Portrait", SRect{0, 0, 64, 64});
  CW3Object* object = Load(kViewed);
  const DWORD start = s_dwNow;
  view.SetWorldObject(object, 0);
  // The offset is set after the object, because setting a new object or animation clears it.
  view.SetFrameOffset(3);
  Tick(start + 516);
  ASSERT_EQ(view.GetFrameCounter(), 15);
  view.SetWorldObject(object, 0);
  EXPECT_EQ(view.GetFrameCounter(), 15);
  EXPECT_EQ(view.GetCurrentFrame(), 18) << "the offset stays too";
  // Counter 30 at 1033 ms after the first start shows that the loop kept its old starting time.
  // Had the repeated call restarted it at 516 ms, only 517 ms would have passed and the counter
  // would be 15.
  Tick(start + 1033);
  EXPECT_EQ(view.GetFrameCounter(), 30);
  // Another animation of the same object starts again at frame 1, without offset.
  view.SetWorldObject(object, 1);
  EXPECT_EQ(view.GetFrameCounter(), 1);
  EXPECT_EQ(view.GetCurrentFrame(), 1);
  // Animation 1 has 20 frames, so its loop ends at 19.
  EXPECT_EQ(view.GetAnimator().GetEndValue(), 19u);
  // SetAnimation restarts even the current animation.
  Tick(start + 1033 + 300);
  // After 300 ms the counter is 1 + 18 x 300 / 666 = 9. It must have left 1, or the check after
  // SetAnimation would pass without a restart.
  ASSERT_GT(view.GetFrameCounter(), 1);
  view.SetAnimation(1);
  EXPECT_EQ(view.GetFrameCounter(), 1);
}

TEST_F(GuiWoViewTest, AFrameOffsetWrapsAroundTheAnimationsFrameCount) {
  CGuiWoView view("Portrait", SRect{0, 0, 64, 64});
  CW3Object* object = Load(kViewed);
  ASSERT_EQ(object->GetAnimFrameCount(1), 20);
  const DWORD start = s_dwNow;
  view.SetWorldObject(object, 1);
  // The offset goes on top of the counter and wraps by the frame count: 18 + 5 = 23 gives 3.
  view.SetFrameOffset(5);
  // 1 + 18 x 629 / 666 = 18.
  Tick(start + 629);
  ASSERT_EQ(view.GetFrameCounter(), 18);
  EXPECT_EQ(view.GetCurrentFrame(), 3);
  // A new offset replaces the old one and does not add to it: 18 + 1 = 19, the last frame. The
  // next, 18 + 2 = 20, wraps to 0, a frame the loop by itself never shows.
  view.SetFrameOffset(1);
  EXPECT_EQ(view.GetCurrentFrame(), 19);
  view.SetFrameOffset(2);
  EXPECT_EQ(view.GetCurrentFrame(), 0);
  // Without an object the counter as it is.
  CGuiWoView empty("Empty", SRect{0, 0, 64, 64});
  // There is no frame count to wrap by, so the offset of 5 has no effect on the result.
  empty.SetFrameOffset(5);
  EXPECT_EQ(empty.GetCurrentFrame(), empty.GetFrameCounter());
}

TEST_F(GuiWoViewTest, AnimatedStartsAndStopsTheLoopThePropertyStoreOnlyStores) {
  CGuiWoView view("Portrait", SRect{0, 0, 64, 64});
  view.SetWorldObject(Load(kViewed), 0);
  ASSERT_TRUE(view.GetAnimator().IsRunning());
  // The setter does both: it stops the animator and stores the value that the property then reads
  // back.
  view.SetAnimated(false);
  EXPECT_FALSE(view.GetAnimator().IsRunning());
  EXPECT_STREQ(view.PropertyToTextByName("Animated").GetText(), "no");
  // Writing the property changes the stored value alone, so the loop stays stopped until
  // SetAnimated is called.
  ASSERT_TRUE(view.SetPropertyFromTextByName("Animated", "yes"));
  EXPECT_FALSE(view.GetAnimator().IsRunning());
  view.SetAnimated(true);
  EXPECT_TRUE(view.GetAnimator().IsRunning());
  // Destroying the view takes its animator out of the list.
  const int before = GuiGetAnimatorCount();
  {
    // The inner block ends this view's life before the list is counted again. An animator left in
    // the list would be updated after its view was gone.
    CGuiWoView other("Other", SRect{0, 0, 64, 64});
    other.SetWorldObject(Load(kViewed), 0);
    EXPECT_EQ(GuiGetAnimatorCount(), before + 1);
  }
  EXPECT_EQ(GuiGetAnimatorCount(), before);
  // Taking the object away stops the loop at frame 1.
  view.SetWorldObject(nullptr, 0);
  EXPECT_FALSE(view.GetAnimator().IsRunning());
  EXPECT_EQ(view.GetFrameCounter(), 1);
  EXPECT_EQ(GuiGetAnimatorCount(), before - 1);
}

TEST_F(GuiWoViewTest, BlanksAroundTheCameraNameOfALayoutAreTrimmedAndTheCameraFound) {
  const std::string layout = std::string(R"(<Screen Class="CGuiWoView" Name="Portrait" ObjectRect="10 20 74 84">)") +
                             "<Property Name=\"WoName\">Models\\Viewed.gobj</Property>"
                             "<Property Name=\"WoCameraName\"> \tCamera01  </Property></Screen>";
  // The square of 64 by 64 makes the aspect 1, so _11 and _22 must be equal.
  CGuiWoView view("Portrait", SRect{10, 20, 74, 84});
  ASSERT_TRUE(view.LoadXmlText(layout.c_str())) << GuiGetLayoutError().text.GetText();
  ASSERT_NE(view.GetWorldObject(), nullptr);
  // Loaded by the layout and not by Load, so the reference is entered here for TearDown.
  m_Objects.push_back(view.GetWorldObject());
  // The blank and tab before the name and the two blanks after it are gone from the stored
  // property, and not just skipped during the lookup.
  EXPECT_STREQ(view.GetWoCameraName().GetText(), "Camera01");
  EXPECT_EQ(view.GetFrameCounter(), 1);
  view.Draw();
  const D3DMATRIX projection = Projection();
  EXPECT_NEAR(projection._22, 2.0f, 1e-4f) << "Camera01's field of view";
  EXPECT_NEAR(projection._11, 2.0f, 1e-4f) << "aspect 1";
}

TEST_F(GuiWoViewTest, TheViewClearsDepthAndStencilInItsRectangleOnly) {
  CGuiWoView view("Portrait", SRect{10, 20, 74, 84});
  view.SetWorldObject(Load(kViewed), 0);
  // Drops everything logged while setting up, so that the single clear expected below is Draw's
  // own.
  XxxD3DNullClearCalls();
  EXPECT_EQ(view.Draw(), 1);
  const std::vector<std::vector<DWORD>> clears = Clears();
  ASSERT_EQ(clears.size(), 1u);
  // One rectangle, depth and stencil (the GUI's depth format has one), to
  // depth 1; the colour stays.
  const float one = 1.0f;
  DWORD oneBits = 0;
  // The log holds the depth as the bits of a float, so the expected value is made by copying bits
  // and not by a cast, which would give 1.
  std::memcpy(&oneBits, &one, sizeof(oneBits));
  EXPECT_EQ(clears[0], (std::vector<DWORD>{1, 1, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, oneBits, 0}));
  const D3DMATRIX projection = Projection();
  EXPECT_NEAR(projection._22, 1.0f, 1e-4f) << "cameraShape1 by default";
}

TEST_F(GuiWoViewTest, TheMaskIsDrawnFirstAsDepthOfItsClearTexelsThenAsAPictureAndTheOverlayLast) {
  CW3Texture* mask = Picture("Gui\\Mask.tga", 32, 32, 0x00000000u);
  CW3Texture* over = Picture("Gui\\Over.tga", 16, 8, 0xFFFF0000u);
  CGuiWoView view("Portrait", SRect{10, 20, 74, 84});
  // The pictures are smaller than the view of 64 by 64, so the rectangles below show that they are
  // drawn at their own size from its upper left corner and not stretched.
  ASSERT_TRUE(view.SetPropertyByName("MaskImage", mask));
  ASSERT_TRUE(view.SetPropertyByName("ImageOverObject", over));
  view.SetWorldObject(Load(kViewed), 0);
  XxxD3DNullClearCalls();
  view.Draw();
  // The render states in force at each plain quad, from the call log.
  struct SDrawn {
    DWORD texture;
    SRect dest;
    DWORD zenable, alphafunc, alpharef;
  };
  std::vector<SDrawn> drawn;
  // A state that was not set since the log was cleared reads as 0 here, because looking it up in
  // the map creates it.
  std::map<DWORD, DWORD> states;
  const std::vector<SXxxD3DDraw> draws = XxxD3DNullDraws();
  // Pairs the nth DrawPrimitiveUP call with the nth recorded draw. This holds only while all
  // recorded draws are of that kind; an object with meshes would add indexed draws and shift the
  // pairing.
  std::size_t draw = 0;
  for (const SXxxD3DCall& call : XxxD3DNullCalls()) {
    if (call.method == "IDirect3DDevice9::SetRenderState" && call.args.size() >= 2) {
      states[call.args[0]] = call.args[1];
    } else if (call.method == "IDirect3DDevice9::DrawPrimitiveUP" && draw < draws.size()) {
      const SXxxD3DDraw& d = draws[draw++];
      // Other quads, such as the background, are passed over only after the index has moved on, so
      // the pairing stays in step.
      if (d.textures[0] != IdOf(mask) && d.textures[0] != IdOf(over)) continue;
      SW3TextVertex v[4];
      // Guards the copy below: a quad must be exactly four vertices of this type.
      ASSERT_EQ(d.vertices.size(), sizeof(v));
      std::memcpy(v, d.vertices.data(), sizeof(v));
      // Vertices 0 and 2 are opposite corners. They lie half a pixel up and left of the pixel
      // edge, so adding 0.5 gives whole numbers: 9.5 becomes 10.
      drawn.push_back({d.textures[0],
                       SRect{static_cast<INT>(std::lround(v[0].x + 0.5f)), static_cast<INT>(std::lround(v[0].y + 0.5f)),
                             static_cast<INT>(std::lround(v[2].x + 0.5f)), static_cast<INT>(std::lround(v[2].y + 0.5f))},
                       states[D3DRS_ZENABLE], states[D3DRS_ALPHAFUNC], states[D3DRS_ALPHAREF]});
    }
  }
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_EQ(drawn[0].texture, IdOf(mask));
  EXPECT_EQ(drawn[0].dest, (SRect{10, 20, 42, 52}));
  EXPECT_EQ(drawn[0].zenable, static_cast<DWORD>(TRUE));
  // With the alpha test at "equal to 0", only clear texels pass, and with depth on they mark the
  // places where the object must not appear.
  EXPECT_EQ(drawn[0].alphafunc, static_cast<DWORD>(D3DCMP_EQUAL));
  EXPECT_EQ(drawn[0].alpharef, 0u);
  EXPECT_EQ(drawn[1].texture, IdOf(mask));
  EXPECT_EQ(drawn[1].dest, (SRect{10, 20, 42, 52}));
  // The second pass is the visible picture. Depth is off, so the depth laid down by the first pass
  // cannot hide it.
  EXPECT_EQ(drawn[1].zenable, static_cast<DWORD>(FALSE));
  EXPECT_EQ(drawn[1].alpharef, 8u);
  EXPECT_EQ(drawn[2].texture, IdOf(over));
  // The picture of 16 by 8 ends at 10 + 16 = 26 and 20 + 8 = 28. Coming last, it lies over the
  // object.
  EXPECT_EQ(drawn[2].dest, (SRect{10, 20, 26, 28}));
}

TEST_F(GuiWoViewTest, AViewWithoutAnObjectDrawsBackgroundAndImagesOnly) {
  CW3Texture* over = Picture("Gui\\Over.tga", 16, 8, 0xFFFF0000u);
  CGuiWoView view("Portrait", SRect{10, 20, 74, 84});
  ASSERT_TRUE(view.SetPropertyByName("ImageOverObject", over));
  XxxD3DNullClearCalls();
  view.Draw();
  EXPECT_EQ(QuadsOf(over).size(), 1u);
  // Texture 19 of the controls is the background that both views have from the start, as the
  // factory test checks.
  EXPECT_EQ(QuadsOf(GuiGetControlTexture(19)).size(), 1u);
  // Models are drawn by indexed calls, so flat quads alone mean that no object was drawn.
  for (const SXxxD3DDraw& d : XxxD3DNullDraws()) EXPECT_EQ(d.method, "DrawPrimitiveUP");
  CGuiWoViewMM menu("Menu", SRect{0, 0, 100, 80});
  XxxD3DNullClearCalls();
  menu.Draw();
  // The menu view touches neither depth nor light when it has nothing to show.
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::Clear").empty());
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::SetLight").empty());
}

TEST_F(GuiWoViewTest, TheMenuViewDrawsThroughCamera01WithItsAspectAndItsLight) {
  CGuiWoViewMM view("Menu", SRect{0, 0, 100, 80});
  // Chosen to differ from the rectangle's 100 / 80 = 1.25: with Camera01's scale of 2, _11 becomes
  // 2 / 4 = 0.5.
  ASSERT_TRUE(view.SetPropertyFromTextByName("Aspect", "4"));
  view.SetWorldObject(Load(kViewed));
  view.Draw();
  const D3DMATRIX projection = Projection();
  EXPECT_NEAR(projection._22, 2.0f, 1e-4f);
  EXPECT_NEAR(projection._11, 0.5f, 1e-4f);
  D3DLIGHT9 light{};
  // Read from the device itself, so this checks the light that really arrived and not just that a
  // call was made.
  ASSERT_EQ(g_pGui->m_pDevice->GetD3DDevice()->GetLight(0, &light), D3D_OK);
  EXPECT_EQ(light.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(light.Ambient.r, 1.0f);
  EXPECT_FLOAT_EQ(light.Diffuse.r, 0.0f);
  EXPECT_FLOAT_EQ(light.Direction.y, -1.0f);
  EXPECT_FLOAT_EQ(light.Direction.z, 1.0f);
  // The camera settings of the layout are kept but not used.
  ASSERT_TRUE(view.SetPropertyFromTextByName("WoCameraName", "cameraShape1"));
  ASSERT_TRUE(view.SetPropertyFromTextByName("Fov", "0.1"));
  view.Draw();
  // Had the stored camera name been used, cameraShape1 would have given a scale of 1.
  EXPECT_NEAR(Projection()._22, 2.0f, 1e-4f);
}

TEST_F(GuiWoViewTest, WithoutCamera01TheMenuViewPosesTheObjectAtTheCounter) {
  CGuiWoViewMM view("Menu", SRect{0, 0, 100, 80});
  // This object has camera tracks but no names for them, so the lookup of Camera01 fails and the
  // view falls back to plain posing.
  CW3Object* object = Load(kPlain);
  const DWORD start = s_dwNow;
  view.SetWorldObject(object);
  Tick(start + 516);
  ASSERT_EQ(view.GetFrameCounter(), 15);
  view.Draw();
  // The object has the counter's frame, 15, only after Draw; moving the clock alone does not pose
  // it.
  EXPECT_EQ(object->GetCurrentFrame(), 15);
}

TEST_F(GuiWoViewTest, ADummyNameOfALayoutFindsItsNodeOrLeavesTheDummyUndrawn) {
  struct SCase {
    const char* dummyName;
    INT node;
  };
  // The match is exact: a capital letter is enough to miss the node, and a miss gives -1.
  const SCase cases[] = {{"hand", 0}, {"Hand", -1}, {"foot", -1}};
  int index = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.dummyName);
    const std::string layout = std::string(R"(<Screen Class="CGuiWoViewMM" Name="Menu" ObjectRect="0 0 100 80">)") +
                               "<Property Name=\"WoName\">Models\\Viewed.gobj</Property>"
                               "<Property Name=\"DummyName\">" + c.dummyName + "</Property>"
                               "<Property Name=\"DummyObjName\">" + kDummies[index++] + "</Property></Screen>";
    CGuiWoViewMM view("Menu", SRect{0, 0, 100, 80});
    ASSERT_TRUE(view.LoadXmlText(layout.c_str())) << GuiGetLayoutError().text.GetText();
    ASSERT_NE(view.GetWorldObject(), nullptr);
    ASSERT_NE(view.GetDummyObject(), nullptr);
    // Both objects came in through the layout, so the fixture takes over one reference to each.
    m_Objects.push_back(view.GetWorldObject());
    m_Objects.push_back(view.GetDummyObject());
    EXPECT_EQ(view.GetDummyNode(), c.node);
    // The dummy plays by the clock only when it is drawn: 30 frames a second.
    s_dwNow = 200000;
    view.Draw();
    // 200000 ms at 30 frames a second are 6000 frames, and 6000 % 31 = 17. The other cases expect
    // -1, which holds only for an object never posed before; that is why each case has its own
    // dummy file.
    EXPECT_EQ(view.GetDummyObject()->GetCurrentFrame(), c.node >= 0 ? 6000 % 31 : -1) << "-1: never posed";
  }
}

TEST_F(GuiWoViewTest, TheViewsLookAndTheFactory) {
  for (const char* name : {"WoView", "WoViewMM"}) {
    SCOPED_TRACE(name);
    // The factory takes the short name, while layouts write the class with its CGui prefix. The
    // pointer owns the new window and deletes it at the end of each round.
    std::unique_ptr<CGuiObject> made(GuiCreateObject(name, "Made", SRect{5, 6, 105, 86}));
    ASSERT_NE(made, nullptr);
    auto* window = static_cast<CGuiWindow*>(made.get());
    EXPECT_EQ(window->GetTitleBarHeight(), 0);
    EXPECT_FALSE(window->IsSizeable());
    EXPECT_FALSE(window->IsMoveable());
    EXPECT_FALSE(window->GetTrackMouse());
    EXPECT_EQ(window->GetFrame(), GUI_FRAME_NOFRAME);
    EXPECT_EQ(window->GetBackgroundColor(), 0xFF000000u);
    EXPECT_EQ(window->GetBackground(), GuiGetControlTexture(19));
    const bool mm = std::string(name) == "WoViewMM";
    // The two classes measure differently: the menu view keeps its rectangle in the parent's
    // coordinates, while the portrait view counts from its own corner, so 5..105 becomes 0..100.
    const SRect expected = mm ? SRect{5, 6, 105, 86} : SRect{0, 0, 100, 80};
    EXPECT_EQ(window->GetClientRect(), expected);
    EXPECT_EQ(window->GetPickupRect(), expected);
    EXPECT_STREQ(window->PropertyToTextByName("WoCameraName").GetText(), "cameraShape1");
    // The class's own properties follow the inherited ones, so the index of its first one is the
    // base for the checks below and must be above 0.
    const INT firstOwn = window->FindPropertyIndex("Animated");
    ASSERT_GT(firstOwn, 0);
    const std::vector<std::string> order =
        mm ? std::vector<std::string>{"Animated", "NearCP", "FarCP", "Fov", "Aspect", "WoName", "WoCameraName",
                                      "DummyName", "DummyObjName"}
           : std::vector<std::string>{"Animated", "WoName", "WoCameraName", "MaskImage", "ImageOverObject"};
    // The exact count catches a property added at the end, which the comparison by name would not
    // reach.
    ASSERT_EQ(window->GetPropertyCount(), firstOwn + static_cast<INT>(order.size()));
    for (std::size_t i = 0; i < order.size(); ++i) {
      EXPECT_EQ(std::string(window->GetPropertyName(firstOwn + static_cast<INT>(i)).GetText()), order[i]);
      // A window fresh from the factory must report its own properties as default.
      EXPECT_TRUE(window->IsPropertyDefault(firstOwn + static_cast<INT>(i))) << order[i];
    }
    // The views have no frame, and the inherited property must count that as its default as well.
    EXPECT_TRUE(window->IsPropertyDefault(GUI_PROPNUM_FRAME));
  }
}

}  // namespace
