// The light tool in a headless editor: adding at the cursor, selecting,
// copying and moving with the manipulator, the radius drag, deleting, each
// edit one undo step, the refused undo list, and the undo block's bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/controlkit/SpinControl.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/tests/RefusingMemoryControl.h"
#include "editor/tools/LightTool.h"
#include "editor/tools/ScreenSelection.h"
#include "editor/tools/tests/ToolSession.h"
#include "engine/world/WorldRenderer.h"
#include "world/map/Map.h"

namespace {

// The colours are fixed so that later checks can tell an untouched light: diffuse 0xFF102030 and
// specular 0xFF405060. The stored words and the selection byte are not set here, so a test that
// needs a light selected calls SetLightSelected itself.
MapLight MakeLight(float x, float y, float z, float minRadius, float maxRadius) {
  MapLight light;
  light.afPos[0] = x;
  light.afPos[1] = y;
  light.afPos[2] = z;
  light.fMinRadius = minRadius;
  light.fMaxRadius = maxRadius;
  light.dwDiffuse = 0xFF102030u;
  light.dwSpecular = 0xFF405060u;
  // Runs last because derived fields such as fMaxRadiusSq come from the radii; an outer radius of
  // 4 gives 16.
  light.ComputeDerived();
  return light;
}

// The bytes the editor copies of a light: position, stored words, radii,
// colours and the selection byte.
bool SameRecord(const MapLight& a, const MapLight& b) { return std::memcmp(&a, &b, 37) == 0; }

// ChangeRadii turns one pixel of dy into 0.01 units, and a positive dy makes the radii grow: 50
// pixels with Ctrl take an inner radius of 1.0 to 1.5.
TEST(LightToolRadii, TheRadiusDragKeepsItsLimits) {
  struct Case {
    float min, max;
    int dy;
    std::uint32_t keys;
    float expectMin, expectMax;
  };
  // With both keys the step itself is cut, not each radius on its own. From 10 and 20, 4000 pixels
  // ask for +40, but the outer radius may grow by just 30 to reach 50, so the inner one stops at
  // 40. From 0.5 and 3, -100 pixels ask for -1, but the inner radius reaches 0.1 after -0.4, which
  // leaves the outer one at 2.6.
  const Case cases[] = {
      // Both keys keep the difference, also at the limits.
      {10.0f, 20.0f, 4000, kEditKeyShift | kEditKeyCtrl, 40.0f, 50.0f},
      {0.5f, 3.0f, -100, kEditKeyShift | kEditKeyCtrl, 0.1f, 2.6f},
      {1.0f, 2.0f, 50, kEditKeyShift | kEditKeyCtrl, 1.5f, 2.5f},
      // Ctrl: the inner radius, between 0.1 and the outer one.
      {1.0f, 2.0f, 50, kEditKeyCtrl, 1.5f, 2.0f},
      {1.0f, 2.0f, 500, kEditKeyCtrl, 2.0f, 2.0f},
      {1.0f, 2.0f, -500, kEditKeyCtrl, 0.1f, 2.0f},
      // Shift: the outer radius, between the inner one and 50.
      {1.0f, 2.0f, -50, kEditKeyShift, 1.0f, 1.5f},
      {1.0f, 2.0f, -500, kEditKeyShift, 1.0f, 1.0f},
      {1.0f, 2.0f, 9000, kEditKeyShift, 1.0f, 50.0f},
      // Neither: nothing.
      {1.0f, 2.0f, 300, 0, 1.0f, 2.0f},
  };
  for (const Case& c : cases) {
    // Each case starts from a new light, so a clamped result does not carry over into the next
    // row.
    MapLight light = MakeLight(1, 1, -1, c.min, c.max);
    ChangeRadii(light, c.dy, c.keys);
    EXPECT_NEAR(light.fMinRadius, c.expectMin, 1e-5f) << c.min << " " << c.max << " " << c.dy << " " << c.keys;
    EXPECT_NEAR(light.fMaxRadius, c.expectMax, 1e-5f) << c.min << " " << c.max << " " << c.dy << " " << c.keys;
  }
}

// The top byte and the second byte stay in place, and swapping twice gives the input back:
// 0x12345678 becomes 0x12785634 and then 0x12345678 again. One function therefore serves both
// directions between the colour buttons and the lights.
TEST(LightToolColours, TheTwoColourFormsExchangeTheLowAndTheThirdByte) {
  EXPECT_EQ(SwapLightColour(0x00112233u), 0x00332211u);
  EXPECT_EQ(SwapLightColour(0xAA112233u), 0xAA332211u);
  EXPECT_EQ(SwapLightColour(SwapLightColour(0x12345678u)), 0x12345678u);
}

// Fixture that puts the light tool in charge of a view whose map has an empty light list. The
// tool, its options and the map are reached by reference or pointer, so what a test changes in
// them is changed in the objects the editor code works on; SetUp and TearDown bring them to a
// known state.
class LightToolTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone. Without this check the
    // next lines would go on to use a view that may not have been set up.
    if (HasFatalFailure()) return;
    ResetLightToolOptions();
    // Recalculation is off by default here, so edits are tested without it; the test of the
    // automatic option switches it on itself.
    LightToolOptions().automaticCalculate = false;
    map = view->GetMap();
    ASSERT_NE(MapLightsOf(map), nullptr);
    // The list is emptied before the tool is selected, so indices in the tests start at 0 and the
    // tool starts with no light to show. An index of -1 means that no light is current.
    Lights().clear();
    CurrentIndex() = -1;
    SelectEditTool(kLightToolButton);
    ASSERT_EQ(g_pCurrentEditTool, &tool);
    ASSERT_EQ(g_pActiveView, view);
    ASSERT_NE(tool.Manipulator(), nullptr);
    // Needs the view and the map checked above. The point on the ground under pixel (320, 240)
    // becomes the reference near which the tests place lights that must be visible.
    ASSERT_TRUE(PickGround(POINT{320, 240}, 0.0f, &centre));
  }
  void TearDown() override {
    // A test that stops in the middle of a drag leaves the tool busy. The flags are cleared and
    // the manipulator's drag ended while the session still exists, before the base class takes it
    // down.
    tool.leftBusy = tool.rightBusy = 0;
    if (tool.Manipulator() != nullptr) tool.Manipulator()->EndDrag();
    ResetLightToolOptions();
    ToolSessionTest::TearDown();
  }
  // Hands out the live vector, whose pointer SetUp has checked. Adding or removing a light can
  // invalidate references to its elements, so tests copy a light before an edit or undo that
  // changes the count.
  std::vector<MapLight>& Lights() { return *MapLightsOf(map); }
  // The cast is not checked at run time: it relies on the view's map being a CEditorMap. The
  // reference lets tests write the index directly, past the tool.
  LONG& CurrentIndex() { return static_cast<CEditorMap*>(map)->m_lCurrentLight; }
  // The cell found is dropped and just the hit point is passed on. The lift goes straight to the
  // renderer's pick: 0 for the ground itself, 0.5 where a test wants the height at which the tool
  // puts a new light.
  bool PickGround(POINT at, float lift, D3DVECTOR* hit) {
    POINT cell{};
    const RECT viewport = view->Viewport();
    return view->GetRenderer()->PickTerrainOfMap(map, at.x, at.y, &cell, hit, &viewport, false, lift);
  }
  // Project takes the ground coordinates first and the height last, and the map row is the negated
  // world z, hence the order x, -z, y. Adding 0.5 before the cast rounds to the nearest pixel for
  // positive coordinates: 320.6 gives 321 and 320.4 gives 320. The checks are EXPECT because a
  // fatal ASSERT cannot be used in a function that returns a value.
  POINT PixelOf(const D3DXVECTOR3& world) {
    ScreenSelectionTest test;
    EXPECT_TRUE(SetupViewScreenTest(view, RECT{0, 0, 1, 1}, &test));
    float sx = 0, sy = 0;
    EXPECT_TRUE(test.Project(world.x, -world.z, world.y, &sx, &sy));
    return POINT{static_cast<LONG>(sx + 0.5f), static_cast<LONG>(sy + 0.5f)};
  }
  // Press and release on the same pixel with no move between them, so it is a click and not a
  // drag. The release carries no keys, which means that Ctrl or Shift has to take effect from the
  // press.
  void Click(POINT at, std::uint32_t keys = kEditKeyLeftButton) {
    tool.OnLButtonDownEx(view, &at, at.x, at.y, keys, false);
    tool.OnLButtonUpEx(view, &at, at.x, at.y, 0, true);
  }
  // A frame, so that the manipulator knows the camera.
  void Frame() { ASSERT_EQ(view->Render(true), XXX_OK); }
  std::string Label() const {
    char label[96];
    document->UndoLabel(label, sizeof label);
    return label;
  }
  // Two lights near the view's centre, the second current, both selected.
  void AddTwoSelected() {
    // The lights lie 6 units apart in x, so that their pixels can be told from each other and the
    // manipulator on the second does not sit on the first.
    Lights().push_back(MakeLight(centre.x - 4.0f, centre.y + 1.0f, centre.z, 0.5f, 2.0f));
    Lights().push_back(MakeLight(centre.x + 2.0f, centre.y + 1.0f, centre.z + 1.0f, 1.0f, 3.0f));
    for (MapLight& light : Lights()) SetLightSelected(light, true);
    CurrentIndex() = 1;
    // The lights were written straight into the list, so the tool has not heard of them. The
    // manipulator must be placed on the current light before the frame is drawn; tests take handle
    // positions right after this.
    tool.UpdateManipulator(map);
    Frame();
  }

  // A spinner's notice with a float value.
  void Spin(UINT message, int control, float value, int kind) {
    SWXSpinChange change{};
    // The value travels as the float's bytes, with no numeric conversion. The structure lives on
    // this stack frame, so the tool can use the pointer in lParam just for the length of the call.
    std::memcpy(&change.value, &value, sizeof(value));
    change.kind = kind;
    LRESULT result = 0;
    tool.OnCommand(message, static_cast<WPARAM>(control), reinterpret_cast<LPARAM>(&change), view, &result);
  }

  CLightTool& tool = LightTool();
  CMap* map = nullptr;
  D3DVECTOR centre{};
};

// Light 0 starts selected and current so that the test can see the click take both away from it
// and give them to the new light.
TEST_F(LightToolTest, APlainClickAddsOneLightSelectedAndCurrent) {
  Lights().push_back(MakeLight(2.0f, 1.0f, -2.0f, 0.5f, 2.0f));
  SetLightSelected(Lights()[0], true);
  CurrentIndex() = 0;
  const std::uint32_t entries = document->undoCount;
  D3DVECTOR expected{};
  // The expected place is picked before the click, with the same pixel and a lift of 0.5, which is
  // also the ground offset the new light must store.
  ASSERT_TRUE(PickGround(POINT{320, 240}, 0.5f, &expected));
  Click(POINT{320, 240});
  ASSERT_EQ(Lights().size(), 2u);
  const MapLight& added = Lights()[1];
  EXPECT_FLOAT_EQ(added.afPos[0], expected.x);
  EXPECT_FLOAT_EQ(added.afPos[1], expected.y);
  EXPECT_FLOAT_EQ(added.afPos[2], expected.z);
  // SetUp has reset the options, so the radii 0.1 and 1.0 and the white colours are the defaults
  // for a new light.
  EXPECT_FLOAT_EQ(added.fMinRadius, 0.1f);
  EXPECT_FLOAT_EQ(added.fMaxRadius, 1.0f);
  EXPECT_EQ(added.dwDiffuse, 0xFFFFFFFFu);
  EXPECT_EQ(added.dwSpecular, 0xFFFFFFFFu);
  float offset = 0.0f;
  // The second stored word holds the ground offset as the bits of a float, so it is copied out
  // rather than converted.
  std::memcpy(&offset, &added.adwStored[1], sizeof offset);
  EXPECT_FLOAT_EQ(offset, 0.5f);
  EXPECT_TRUE(IsLightSelected(added));
  EXPECT_FALSE(IsLightSelected(Lights()[0]));
  EXPECT_EQ(CurrentIndex(), 1);
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_EQ(Label(), "&Undo: Light adding");
  // A copy is needed because added refers into the vector, and the undo below removes that
  // element.
  const MapLight kept = added;

  document->Undo();
  ASSERT_EQ(Lights().size(), 1u);
  // Undoing the add leaves no current light, although light 0 was current before the click; redo
  // makes the added light current again.
  EXPECT_EQ(CurrentIndex(), -1);
  document->Redo();
  ASSERT_EQ(Lights().size(), 2u);
  EXPECT_TRUE(SameRecord(Lights()[1], kept));
  EXPECT_EQ(CurrentIndex(), 1);
}

// The plain click narrows two selected lights to one. Ctrl then takes that one out too, and since
// it was the current light, no light is current and the manipulator is hidden.
TEST_F(LightToolTest, ClickingALightSelectsItAndCtrlTogglesIt) {
  AddTwoSelected();
  const std::uint32_t entries = document->undoCount;
  // The first light is the target because the manipulator sits on the second, the current one.
  const POINT first = PixelOf(D3DXVECTOR3(Lights()[0].afPos[0], Lights()[0].afPos[1], Lights()[0].afPos[2]));
  EXPECT_EQ(tool.PickLight(view, first), 0);
  Click(first);
  EXPECT_TRUE(IsLightSelected(Lights()[0]));
  EXPECT_FALSE(IsLightSelected(Lights()[1]));
  EXPECT_EQ(CurrentIndex(), 0);
  Click(first, kEditKeyLeftButton | kEditKeyCtrl);
  EXPECT_FALSE(IsLightSelected(Lights()[0]));
  EXPECT_EQ(CurrentIndex(), -1);
  EXPECT_FALSE(tool.Manipulator()->IsShown());
  // Selecting is no edit.
  EXPECT_EQ(Lights().size(), 2u);
  EXPECT_EQ(document->undoCount, entries);
}

TEST_F(LightToolTest, AShiftDragOnTheManipulatorMovesCopiesThatOneUndoRemoves) {
  AddTwoSelected();
  const std::vector<MapLight> originals = Lights();
  const std::uint32_t entries = document->undoCount;
  // Both pixels are worked out from the handle before the press, because the handle belongs to the
  // manipulator and moves along with the drag.
  const CAxisManipulator::SHandle& handle = tool.Manipulator()->Handle(kManipulatorX);
  const POINT press = PixelOf(handle.centre);
  const POINT beyond = PixelOf(handle.centre + D3DXVECTOR3(3.0f, 0.0f, 0.0f));
  ASSERT_TRUE(tool.OnLButtonDownEx(view, &press, press.x, press.y, kEditKeyLeftButton | kEditKeyShift, false));
  EXPECT_TRUE(tool.Copying());
  // Shift is missing from the keys of this move on purpose: copying is decided at the press, so
  // letting go of Shift during the drag still gives copies.
  tool.OnMouseMoveEx(view, &beyond, beyond.x, beyond.y, beyond.x - press.x, 0, kEditKeyLeftButton, true);
  tool.OnLButtonUpEx(view, &beyond, beyond.x, beyond.y, 0, true);
  // The copies are appended in the order of their sources, so lights 0 and 1 have their copies at
  // 2 and 3.
  ASSERT_EQ(Lights().size(), 4u);
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_EQ(Label(), "&Undo: Light copying");
  // The distance is measured on the first copy instead of being expected as exactly 3, since the
  // drag runs over whole pixels. The second copy must have moved by the same amount, within float
  // rounding.
  const float moved = Lights()[2].afPos[0] - originals[0].afPos[0];
  EXPECT_GT(moved, 2.0f);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(IsLightSelected(Lights()[i])) << i;
    EXPECT_EQ(Lights()[i].afPos[0], originals[i].afPos[0]) << i;
    const MapLight& copy = Lights()[2 + i];
    EXPECT_TRUE(IsLightSelected(copy)) << i;
    EXPECT_NEAR(copy.afPos[0] - originals[i].afPos[0], moved, 1e-4f) << i;
    EXPECT_EQ(copy.afPos[1], originals[i].afPos[1]) << i;
    EXPECT_EQ(copy.afPos[2], originals[i].afPos[2]) << i;
    EXPECT_EQ(copy.fMaxRadius, originals[i].fMaxRadius) << i;
  }
  // The copy of the former current light is current.
  EXPECT_EQ(CurrentIndex(), 3);
  const std::vector<MapLight> copied = Lights();

  document->Undo();
  ASSERT_EQ(Lights().size(), 2u);
  EXPECT_EQ(Lights()[0].afPos[0], originals[0].afPos[0]);
  document->Redo();
  ASSERT_EQ(Lights().size(), 4u);
  for (int i = 2; i < 4; ++i) {
    EXPECT_EQ(Lights()[i].afPos[0], copied[i].afPos[0]) << i;
    EXPECT_TRUE(IsLightSelected(Lights()[i])) << i;
  }
  EXPECT_EQ(CurrentIndex(), 3);
}

TEST_F(LightToolTest, AMoveDragIsOneStepAndARightPressCancelsIt) {
  AddTwoSelected();
  const std::vector<MapLight> originals = Lights();
  const std::uint32_t entries = document->undoCount;
  const CAxisManipulator::SHandle& handle = tool.Manipulator()->Handle(kManipulatorX);
  const POINT press = PixelOf(handle.centre);
  const POINT beyond = PixelOf(handle.centre + D3DXVECTOR3(2.0f, 0.0f, 0.0f));
  // Cancelled by the right button: back where they were, nothing recorded.
  ASSERT_TRUE(tool.OnLButtonDownEx(view, &press, press.x, press.y, kEditKeyLeftButton, false));
  tool.OnMouseMoveEx(view, &beyond, beyond.x, beyond.y, 0, 0, kEditKeyLeftButton, true);
  // The lights follow during the drag itself, before any release, so the cancel below really has
  // something to take back.
  EXPECT_GT(Lights()[0].afPos[0], originals[0].afPos[0] + 1.0f);
  // A right press during a left drag ends it: the answer tells the caller to release the left
  // button, and the tool is no longer busy. The whole records must match again, stored words
  // included, not just the positions.
  EXPECT_EQ(tool.OnRButtonDownEx(view, &beyond, beyond.x, beyond.y, kEditKeyLeftButton, true),
            kEditRightReleaseLeft);
  EXPECT_EQ(tool.leftBusy, 0);
  EXPECT_EQ(document->undoCount, entries);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(SameRecord(Lights()[i], originals[i])) << i;
  // Kept: one step, undone and redone.
  Frame();
  // After the cancel the lights and the manipulator are back, so with a newly drawn frame the same
  // two pixels hit the same handle again.
  ASSERT_TRUE(tool.OnLButtonDownEx(view, &press, press.x, press.y, kEditKeyLeftButton, false));
  tool.OnMouseMoveEx(view, &beyond, beyond.x, beyond.y, 0, 0, kEditKeyLeftButton, true);
  tool.OnLButtonUpEx(view, &beyond, beyond.x, beyond.y, 0, true);
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_EQ(Label(), "&Undo: Light moving");
  const std::vector<MapLight> moved = Lights();
  EXPECT_NE(moved[1].afPos[0], originals[1].afPos[0]);
  document->Undo();
  // Exact equality holds because the undo puts recorded values back and does not subtract the
  // movement.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Lights()[i].afPos[0], originals[i].afPos[0]) << i;
  EXPECT_EQ(CurrentIndex(), 1);
  document->Redo();
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Lights()[i].afPos[0], moved[i].afPos[0]) << i;
}

TEST_F(LightToolTest, ARadiusDragWithShiftAndCtrlIsOneStep) {
  Lights().push_back(MakeLight(centre.x, centre.y + 1.0f, centre.z, 10.0f, 20.0f));
  SetLightSelected(Lights()[0], true);
  CurrentIndex() = 0;
  const std::uint32_t entries = document->undoCount;
  const POINT at{320, 240};
  const std::uint32_t keys = kEditKeyShift | kEditKeyCtrl;
  ASSERT_EQ(tool.OnRButtonDownEx(view, &at, at.x, at.y, keys, true), kEditRightCapture);
  // The point stays the same and the motion comes in through the vertical delta. The first 2000
  // pixels add 20 and give 30 and 40; the second would give 50 and 60, but the outer limit of 50
  // cuts the step to 10, so the drag ends at 40 and 50.
  tool.OnMouseMoveEx(view, &at, at.x, at.y, 0, 2000, keys | kEditKeyRightButton, true);
  tool.OnMouseMoveEx(view, &at, at.x, at.y, 0, 2000, keys | kEditKeyRightButton, true);
  EXPECT_FLOAT_EQ(Lights()[0].fMinRadius, 40.0f);
  EXPECT_FLOAT_EQ(Lights()[0].fMaxRadius, 50.0f);
  tool.OnRButtonUpEx(view, &at, at.x, at.y, 0, true);
  EXPECT_EQ(tool.rightBusy, 0);
  // Two moves make one entry, and its undo goes back to 10 and 20, not to the 30 and 40 in
  // between.
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_EQ(Label(), "&Undo: Light radius changing");
  document->Undo();
  EXPECT_FLOAT_EQ(Lights()[0].fMinRadius, 10.0f);
  EXPECT_FLOAT_EQ(Lights()[0].fMaxRadius, 20.0f);
}

TEST_F(LightToolTest, ARightClickThatStartsNothingSelectsTheDefaultTool) {
  // No modifier key and no drag in progress, so the tool answers that it did not handle the press.
  // Press then sends the click as window messages, after which the default tool has to be current.
  EXPECT_EQ(tool.OnRButtonDownEx(view, nullptr, 320, 240, 0, true), kEditRightNotHandled);
  Press(WM_RBUTTONDOWN, 320, 240, MK_RBUTTON);
  Press(WM_RBUTTONUP, 320, 240, 0);
  EXPECT_NE(g_pCurrentEditTool, &tool);
  EXPECT_EQ(g_pCurrentEditTool, FindTool(kDefaultToolId));
}

TEST_F(LightToolTest, DeletingRecordsTheLightsAndUndoPutsThemBackByteForByte) {
  Lights().push_back(MakeLight(3.0f, 1.0f, -3.0f, 0.5f, 2.0f));
  Lights().push_back(MakeLight(5.0f, 2.0f, -5.0f, 1.0f, 4.0f));
  Lights().push_back(MakeLight(7.0f, 3.0f, -7.0f, 2.0f, 6.0f));
  // The stored words get values that differ between the lights, so a record that came back with
  // recomputed or exchanged words would fail the byte comparison.
  Lights()[0].adwStored[0] = 0x3F800000u;
  Lights()[2].adwStored[1] = 0x40000000u;
  // The selected lights are the outer two, so the deletion has to work around a survivor in the
  // middle.
  SetLightSelected(Lights()[0], true);
  SetLightSelected(Lights()[2], true);
  CurrentIndex() = 2;
  const std::vector<MapLight> before = Lights();
  const std::uint32_t entries = document->undoCount;
  // Other keys do nothing.
  tool.OnKeyDown(view, 'D');
  EXPECT_EQ(Lights().size(), 3u);
  tool.OnKeyDown(view, kLightDeleteKey);
  ASSERT_EQ(Lights().size(), 1u);
  EXPECT_TRUE(SameRecord(Lights()[0], before[1]));
  EXPECT_EQ(CurrentIndex(), -1);
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_EQ(Label(), "&Undo: Light deleting");
  // Without a current light Delete does nothing.
  tool.OnKeyDown(view, kLightDeleteKey);
  EXPECT_EQ(document->undoCount, entries + 1);

  document->Undo();
  ASSERT_EQ(Lights().size(), 3u);
  // Put back at the end, in their old order.
  EXPECT_TRUE(SameRecord(Lights()[0], before[1]));
  // The list is now before[1], before[0], before[2]. The current index 2 points at before[2]
  // again, the light that was current when Delete was pressed.
  EXPECT_TRUE(SameRecord(Lights()[1], before[0]));
  EXPECT_TRUE(SameRecord(Lights()[2], before[2]));
  EXPECT_EQ(CurrentIndex(), 2);
  // The lights now stand at 1 and 2, while they were deleted from 0 and 2. Redo must go by the new
  // places: removing 0 and 2 from this list would leave before[0] instead of before[1].
  document->Redo();
  ASSERT_EQ(Lights().size(), 1u);
  EXPECT_TRUE(SameRecord(Lights()[0], before[1]));
  document->Undo();
  EXPECT_EQ(Lights().size(), 3u);
}

TEST_F(LightToolTest, WhenTheUndoListRefusesNoLightChanges) {
  AddTwoSelected();
  const std::vector<MapLight> before = Lights();
  const std::uint32_t entries = document->undoCount;
  {
    // The inner braces end the refusing scope before the results are checked. While it is failing,
    // a delete, a radius drag and a click are tried in turn, each of which would otherwise need an
    // undo entry.
    CRefusingMemoryScope scope;
    scope.Control().failing = true;
    tool.OnKeyDown(view, kLightDeleteKey);
    const POINT at{320, 240};
    tool.OnRButtonDownEx(view, &at, at.x, at.y, kEditKeyCtrl, true);
    EXPECT_EQ(tool.rightBusy, 0);
    // The move still arrives with the right button held, but the press was refused and no drag is
    // open, so the radii must not follow it.
    tool.OnMouseMoveEx(view, &at, at.x, at.y, 0, 300, kEditKeyCtrl | kEditKeyRightButton, true);
    tool.OnRButtonUpEx(view, &at, at.x, at.y, 0, true);
    Click(POINT{100, 400});
  }
  // The count covers the refused delete and a refused add from the click. The selection is not
  // compared, since selecting is no edit.
  ASSERT_EQ(Lights().size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Lights()[i].afPos[0], before[i].afPos[0]) << i;
    EXPECT_EQ(Lights()[i].fMinRadius, before[i].fMinRadius) << i;
  }
  EXPECT_EQ(document->undoCount, entries);
}

TEST_F(LightToolTest, TheLightsStayInsideTheMap) {
  struct Case {
    float x, z, expectX, expectZ;
  };
  const float w = static_cast<float>(map->m_iWidth), h = static_cast<float>(map->m_iHeight);
  // At the width and past it a light goes back inside; just below the
  // width it stays where it is.
  const Case cases[] = {{-1.0f, -3.0f, 0.0f, -3.0f},
                        {w, -3.0f, w - 0.01f, -3.0f},
                        {w + 0.5f, -3.0f, w - 0.01f, -3.0f},
                        {w - 0.005f, -3.0f, w - 0.005f, -3.0f},
                        {5.0f, 0.5f, 5.0f, 0.0f},
                        {5.0f, -h, 5.0f, -(h - 0.01f)},
                        {5.0f, -(h - 0.02f), 5.0f, -(h - 0.02f)}};
  for (const Case& c : cases) {
    MapLight light = MakeLight(c.x, 1.0f, c.z, 1.0f, 2.0f);
    ClampLight(light, *map);
    EXPECT_FLOAT_EQ(light.afPos[0], c.expectX) << c.x;
    EXPECT_FLOAT_EQ(light.afPos[2], c.expectZ) << c.z;
  }
  // Rebasing: no height correction, the ground offset above the terrain.
  MapLight light = MakeLight(3.5f, 7.0f, -4.5f, 1.0f, 2.0f);
  // The correction starts at 1.0, the float with these bits, so that the reset to 0 can be seen.
  light.adwStored[0] = 0x3F800000u;
  RebaseLight(light, *map);
  float correction = 1.0f, offset = 0.0f;
  std::memcpy(&correction, &light.adwStored[0], 4);
  std::memcpy(&offset, &light.adwStored[1], 4);
  EXPECT_EQ(correction, 0.0f);
  // x 3.5 and z -4.5 fall in column 3 and row 4, whose vertex gives the terrain height to
  // subtract.
  EXPECT_FLOAT_EQ(offset, 7.0f - map->GetCell(3, 4)->pVertex->fHeight);
}

// The undo block as bytes: flags, three unused, the index, the record.
TEST_F(LightToolTest, TheUndoBlockExchangesTheRecordItHolds) {
  // Flags with their unused bytes and the index take 8 bytes, so the record starts at offset 8 and
  // fills the other 72. Bytes behind the selection byte are zero, which leaves the derived fields
  // of the block empty.
  const unsigned char bytes[80] = {
      0x03, 0, 0, 0,                                        // state and current
      0x00, 0x00, 0x00, 0x00,                               // index 0
      0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x40, 0x40,       // x 10, y 3
      0x00, 0x00, 0xA0, 0xC0,                               // z -5
      0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40,       // correction 1, offset 2
      0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x40,       // radii 0.5 and 4
      0x33, 0x22, 0x11, 0xFF, 0x66, 0x55, 0x44, 0xFF,       // diffuse, specular
      0x01, 0, 0, 0,                                        // selected
  };
  SLightUndoBlock block;
  // The copy below fills the block byte by byte, so a change of layout that alters its size must
  // stop the build here.
  static_assert(sizeof block == sizeof bytes);
  std::memcpy(&block, bytes, sizeof block);
  EXPECT_EQ(block.flags, kLightBlockState | kLightBlockCurrent);
  EXPECT_EQ(block.index, 0);
  EXPECT_FLOAT_EQ(block.light.afPos[0], 10.0f);
  EXPECT_FLOAT_EQ(block.light.afPos[2], -5.0f);
  EXPECT_FLOAT_EQ(block.light.fMaxRadius, 4.0f);
  EXPECT_EQ(block.light.dwDiffuse, 0xFF112233u);
  EXPECT_TRUE(IsLightSelected(block.light));

  Lights().push_back(MakeLight(1.0f, 1.0f, -1.0f, 0.2f, 0.4f));
  const MapLight live = Lights()[0];
  // An undo step reaches the tool as a begin, its blocks and an end; the begin and the end carry
  // no data.
  ASSERT_TRUE(tool.ApplyUndoData(view, nullptr, 0, kUndoBegin));
  ASSERT_TRUE(tool.ApplyUndoData(view, &block, 0, kUndoBlock));
  ASSERT_TRUE(tool.ApplyUndoData(view, nullptr, 0, kUndoEnd));
  ASSERT_EQ(Lights().size(), 1u);
  EXPECT_EQ(std::memcmp(&Lights()[0], bytes + 8, 37), 0);
  EXPECT_EQ(CurrentIndex(), 0);
  // The call exchanges the two records: the light takes the block's bytes and the block keeps what
  // the light was. The same block can therefore be applied again for the redo.
  EXPECT_TRUE(SameRecord(block.light, live));
  // The derived fields follow the new radii.
  EXPECT_FLOAT_EQ(Lights()[0].fMaxRadiusSq, 16.0f);

  // A block whose index is past the list is refused and changes nothing.
  block.index = 5;
  // Index 5 in a list of one light must be rejected before anything is read or exchanged.
  EXPECT_FALSE(tool.ApplyUndoData(view, &block, 0, kUndoBlock));
  EXPECT_EQ(Lights().size(), 1u);
}

TEST_F(LightToolTest, ATypedPositionIsOneStepAndRebasesTheLight) {
  AddTwoSelected();
  const MapLight before = Lights()[1];
  const std::uint32_t entries = document->undoCount;
  // A value entered as text is a finished edit by itself, with no track start or end around it.
  Spin(WX_SPIN_TEXTCHANGE, kLightXSpinner, 12.5f, WX_SPIN_ENTER);
  EXPECT_FLOAT_EQ(Lights()[1].afPos[0], 12.5f);
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_EQ(Label(), "&Undo: Light attribute changing");
  float correction = 1.0f, offset = 0.0f;
  std::memcpy(&correction, &Lights()[1].adwStored[0], 4);
  std::memcpy(&offset, &Lights()[1].adwStored[1], 4);
  EXPECT_EQ(correction, 0.0f);
  // Moving in x can bring the light over other ground. The height stays, so the offset has to be
  // worked out again from the terrain at the new place, and the correction goes to 0.
  EXPECT_FLOAT_EQ(offset, Lights()[1].afPos[1] - TerrainHeightUnderLight(*map, Lights()[1]));
  // The other selected light is not the current one: untouched.
  EXPECT_EQ(Lights()[0].afPos[0], centre.x - 4.0f);
  // The manipulator follows the current light.
  EXPECT_FLOAT_EQ(tool.Manipulator()->Origin().x, 12.5f);
  // Y moves the ground offset by as much; Z is the map row.
  Spin(WX_SPIN_TEXTCHANGE, kLightYSpinner, Lights()[1].afPos[1] + 2.0f, WX_SPIN_ENTER);
  float raised = 0.0f;
  std::memcpy(&raised, &Lights()[1].adwStored[1], 4);
  // x and z have not changed, so the terrain below is the same and the whole 2.0 ends up in the
  // offset.
  EXPECT_FLOAT_EQ(raised, offset + 2.0f);
  Spin(WX_SPIN_TEXTCHANGE, kLightZSpinner, 7.0f, WX_SPIN_ENTER);
  EXPECT_FLOAT_EQ(Lights()[1].afPos[2], -7.0f);
  Spin(WX_SPIN_TEXTCHANGE, kLightMaxRadiusSpinner, 4.5f, WX_SPIN_ENTER);
  EXPECT_FLOAT_EQ(Lights()[1].fMaxRadius, 4.5f);
  // An outer radius typed for a light also becomes the default for lights added later.
  EXPECT_FLOAT_EQ(LightToolOptions().defaultMaxRadius, 4.5f);
  EXPECT_EQ(document->undoCount, entries + 4);
  // X, Y, Z and the outer radius made one entry each. After four undos all 37 bytes are compared,
  // so the stored words must have come back along with the typed fields.
  for (int i = 0; i < 4; ++i) document->Undo();
  EXPECT_TRUE(SameRecord(Lights()[1], before));
  EXPECT_EQ(CurrentIndex(), 1);
}

// The drag is open from the track start to one of two ends. Values set in between show on the
// light at once; TRACKSAME puts back 1.0 and drops the step, TRACKCHANGED keeps the last value as
// one entry.
TEST_F(LightToolTest, ASpinnerDragIsOneStepAndAnAbortedOneLeavesNothing) {
  AddTwoSelected();
  const MapLight before = Lights()[1];
  const std::uint32_t entries = document->undoCount;
  Spin(WX_SPIN_TRACKSTART, kLightMinRadiusSpinner, 0.0f, 0);
  Spin(WX_SPIN_VALUESET, kLightMinRadiusSpinner, 1.5f, 0);
  Spin(WX_SPIN_VALUESET, kLightMinRadiusSpinner, 2.0f, 0);
  EXPECT_FLOAT_EQ(Lights()[1].fMinRadius, 2.0f);
  Spin(WX_SPIN_TRACKSAME, kLightMinRadiusSpinner, 0.0f, 0);
  EXPECT_EQ(document->undoCount, entries);
  EXPECT_FLOAT_EQ(Lights()[1].fMinRadius, before.fMinRadius);
  Spin(WX_SPIN_TRACKSTART, kLightMinRadiusSpinner, 0.0f, 0);
  Spin(WX_SPIN_VALUESET, kLightMinRadiusSpinner, 1.75f, 0);
  Spin(WX_SPIN_TRACKCHANGED, kLightMinRadiusSpinner, 0.0f, 0);
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_FLOAT_EQ(Lights()[1].fMinRadius, 1.75f);
  document->Undo();
  EXPECT_FLOAT_EQ(Lights()[1].fMinRadius, before.fMinRadius);
  // Without a current light the panel edits nothing.
  CurrentIndex() = -1;
  Spin(WX_SPIN_TEXTCHANGE, kLightXSpinner, 3.0f, WX_SPIN_ENTER);
  // The undo above has already taken the count back to its starting value, so an entry made by
  // this edit would show.
  EXPECT_EQ(document->undoCount, entries);
}

TEST_F(LightToolTest, AChosenColourGoesToTheSelectedLightsThatDifferInOneStep) {
  AddTwoSelected();
  Lights().push_back(MakeLight(centre.x, centre.y + 1.0f, centre.z - 3.0f, 0.5f, 1.0f));
  // Light 0 already has the colour that will be chosen, light 1 differs and light 2 is not
  // selected, so light 1 is the one that has to change.
  Lights()[0].dwDiffuse = 0xFFFF0000u;
  // The chooser is replaced so that no dialog opens. Its 0x000000FF is in the button's byte order;
  // with the low and third bytes exchanged and a top byte of 0xFF it is 0xFFFF0000 on the light.
  SetLightColourChooser([](HWND, DWORD, DWORD* chosen) {
    *chosen = 0x000000FFu;  // red, as the colour buttons hold it
    return true;
  });
  const std::uint32_t entries = document->undoCount;
  LRESULT result = 0;
  tool.OnCommand(WM_COMMAND, kLightDiffuseButton, 0, view, &result);
  SetLightColourChooser(nullptr);
  EXPECT_EQ(Lights()[0].dwDiffuse, 0xFFFF0000u);
  EXPECT_EQ(Lights()[1].dwDiffuse, 0xFFFF0000u);
  // Not selected: kept.
  EXPECT_EQ(Lights()[2].dwDiffuse, 0xFF102030u);
  EXPECT_EQ(Lights()[1].dwSpecular, 0xFF405060u);
  EXPECT_EQ(document->undoCount, entries + 1);
  EXPECT_EQ(Label(), "&Undo: Light color changing");
  // The option keeps the colour as the button holds it, not in the byte order of the lights.
  EXPECT_EQ(LightToolOptions().defaultDiffuse, 0x000000FFu);
  document->Undo();
  EXPECT_EQ(Lights()[0].dwDiffuse, 0xFFFF0000u);
  EXPECT_EQ(Lights()[1].dwDiffuse, 0xFF102030u);
  // The same colour again changes nothing and records nothing.
  document->Redo();
  SetLightColourChooser([](HWND, DWORD, DWORD* chosen) {
    *chosen = 0x000000FFu;
    return true;
  });
  tool.OnCommand(WM_COMMAND, kLightDiffuseButton, 0, view, &result);
  SetLightColourChooser(nullptr);
  // The redo brought the count back to one more than at the start. Both selected lights now have
  // the chosen colour, so the second choice finds none that differs and opens no step.
  EXPECT_EQ(document->undoCount, entries + 1);
  // The control kit's chooser, answered headless with the colour it was
  // given: nothing changes.
  tool.OnCommand(WM_COMMAND, kLightSpecularButton, 0, view, &result);
  EXPECT_EQ(Lights()[1].dwSpecular, 0xFF405060u);
  EXPECT_EQ(document->undoCount, entries + 1);
}

TEST_F(LightToolTest, TheRubberBandAndTheSelectionCommandsPickLights) {
  AddTwoSelected();
  // Far off the view: never in the band.
  Lights().push_back(MakeLight(1.0f, 1.0f, -63.0f, 0.5f, 1.0f));
  const std::uint32_t entries = document->undoCount;
  const POINT start{2, 2}, end{637, 477};
  // The band has to start on a pixel without a light, or the press would pick that light. Shift is
  // held because a plain click on empty ground adds one.
  ASSERT_EQ(tool.PickLight(view, start), -1);
  ASSERT_TRUE(tool.OnLButtonDownEx(view, &start, start.x, start.y, kEditKeyLeftButton | kEditKeyShift, false));
  tool.OnMouseMoveEx(view, &end, end.x, end.y, 0, 0, kEditKeyLeftButton | kEditKeyShift, true);
  EXPECT_EQ(tool.RubberBand().right, end.x);
  tool.OnLButtonUpEx(view, &end, end.x, end.y, 0, true);
  EXPECT_EQ(tool.leftBusy, 0);
  EXPECT_TRUE(IsLightSelected(Lights()[0]));
  EXPECT_TRUE(IsLightSelected(Lights()[1]));
  EXPECT_FALSE(IsLightSelected(Lights()[2]));
  // The current light is the last selected one in the list: index 1 here, 2 after the selection is
  // inverted and 2 again when all are selected.
  EXPECT_EQ(CurrentIndex(), 1);
  EXPECT_EQ(Lights().size(), 3u);
  EXPECT_EQ(document->undoCount, entries);

  tool.InvertSelection(view);
  EXPECT_FALSE(IsLightSelected(Lights()[0]));
  EXPECT_TRUE(IsLightSelected(Lights()[2]));
  EXPECT_EQ(CurrentIndex(), 2);
  tool.ClearSelection(view);
  EXPECT_EQ(CurrentIndex(), -1);
  EXPECT_FALSE(tool.Manipulator()->IsShown());
  tool.SelectAll(view);
  for (const MapLight& light : Lights()) EXPECT_TRUE(IsLightSelected(light));
  EXPECT_EQ(CurrentIndex(), 2);
  EXPECT_TRUE(tool.Manipulator()->IsShown());
}

TEST_F(LightToolTest, AutomaticCalculateRecalculatesAfterEachEdit) {
  LightToolOptions().automaticCalculate = true;
  // The counter belongs to the tool and may already have run in earlier tests, so only differences
  // are checked. The click and the undo add one each, the redo with the option off adds none, and
  // the button adds the third.
  const int before = tool.Recalculations();
  Click(POINT{320, 240});
  EXPECT_EQ(tool.Recalculations(), before + 1);
  document->Undo();
  EXPECT_EQ(tool.Recalculations(), before + 2);
  LightToolOptions().automaticCalculate = false;
  document->Redo();
  EXPECT_EQ(tool.Recalculations(), before + 2);
  // "Calculate" runs in any case.
  LRESULT result = 0;
  tool.OnCommand(WM_COMMAND, kLightCalculateButton, 0, view, &result);
  EXPECT_EQ(tool.Recalculations(), before + 3);
}

}  // namespace
