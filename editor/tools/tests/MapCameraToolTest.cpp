// The map camera settings: one undo step per spinner edit, undo and redo of
// the six values, an aborted edit, an edit that ends where it began, a
// typed value and a refused step.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/controlkit/SpinControl.h"
#include "core/memory/MemoryControl.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/tests/RefusingMemoryControl.h"
#include "editor/tools/MapCameraTool.h"
#include "editor/tools/tests/ToolSession.h"
#include "engine/camera/W3Camera.h"
#include "platform/win32/Win32TestInput.h"
#include "world/map/Map.h"

namespace {

// Fixture that sends spinner notices straight to the tool, without any window. Each test starts
// with the same six values in the map and the camera, and undoBefore is the mark against which
// entries are counted.
class MapCameraToolTest : public ToolSessionTest {
 protected:
  void SetUp() override {
    ToolSessionTest::SetUp();
    if (HasFatalFailure()) return;
    map = view->GetMap();
    ASSERT_NE(map, nullptr);
    // The six values all differ, so a value written to the wrong index shows up in ExpectValues.
    const float values[6] = {4.5f, 1.25f, 20.0f, 1.75f, 0.5f, 3.0f};
    std::memcpy(map->m_afCameraFactors, values, sizeof(values));
    std::memcpy(start, values, sizeof(values));
    // The values were copied straight into the map. This call carries them to the view's camera,
    // without which ExpectValues would find the two apart from the start.
    ApplyMapCameraSettings(view);
    undoBefore = document->undoCount;
  }
  // A notification of the kit's spinner to the tool; its answer.
  bool Notify(UINT message, int spinner, float value = 0.0f, LRESULT* result = nullptr) {
    // Text changes are marked as entered, other messages as set. As the float goes in by its
    // bytes, the tool reads back exactly the value given.
    SWXSpinChange change{};
    std::memcpy(&change.value, &value, sizeof(value));
    change.kind = message == WX_SPIN_TEXTCHANGE ? WX_SPIN_ENTER : WX_SPIN_SET;
    LRESULT scratch = 0;
    // The three track messages carry no data and get 0. The others get a pointer to the local
    // structure, which is valid just during the call.
    const LPARAM lParam = message == WX_SPIN_TRACKSTART || message == WX_SPIN_TRACKCHANGED || message == WX_SPIN_TRACKSAME
                              ? 0
                              : reinterpret_cast<LPARAM>(&change);
    return MapCameraTool().OnCommand(message, static_cast<WPARAM>(spinner), lParam, view,
                                     result != nullptr ? result : &scratch);
  }
  // The map and the active camera are compared together, because an edit, an undo or an abort has
  // to reach both.
  void ExpectValues(const float* values) {
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(map->m_afCameraFactors[i], values[i]);
      EXPECT_EQ(view->Camera().m_afMargins[i], values[i]);
    }
  }
  std::string UndoLabel() const {
    char text[128];
    document->UndoLabel(text, sizeof(text));
    return text;
  }

  CMap* map = nullptr;
  float start[6] = {};
  std::uint32_t undoBefore = 0;
};

// The index of a spinner follows the map's order, not the order of the ids: 1085 is 0, 1083 is 1
// and 1081 is 2. Ids in between, such as 1080 and 1082, give -1.
TEST_F(MapCameraToolTest, TheToolIsInItsRowWithTheSpinnersInTheMapsOrder) {
  EXPECT_EQ(FindTool(kMapCameraButton), &MapCameraTool());
  EXPECT_EQ(MapCameraTool().flags, kEditToolPalette);
  const int expected[6] = {1085, 1083, 1081, 1087, 1089, 1091};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(CMapCameraTool::IndexOfSpinner(expected[i]), i);
  for (int other : {1082, 1080, 1092, 0}) EXPECT_EQ(CMapCameraTool::IndexOfSpinner(other), -1);
  // Six floats of 4 bytes without padding; the undo block holds the six values and nothing more.
  EXPECT_EQ(sizeof(SMapCameraBlock), 24u);
}

TEST_F(MapCameraToolTest, ADragIsOneStepThatUndoesAllSixValuesAndRedoesTheLast) {
  // The tool answers false although it acts on the notice, so the message may still go on to
  // default handling.
  EXPECT_FALSE(Notify(WX_SPIN_TRACKSTART, 1081));
  for (float value : {22.0f, 24.0f, 26.0f}) {
    EXPECT_FALSE(Notify(WX_SPIN_VALUESET, 1081, value));
    EXPECT_EQ(map->m_afCameraFactors[2], value);
    EXPECT_EQ(view->Camera().m_afMargins[CW3Camera::kTop], value);
  }
  EXPECT_FALSE(Notify(WX_SPIN_TRACKCHANGED, 1081));
  EXPECT_EQ(document->undoCount, undoBefore + 1);
  EXPECT_EQ(UndoLabel(), "&Undo: Map camera settings changing");
  EXPECT_FALSE(document->IsRecordingUndo());

  document->Undo();
  ExpectValues(start);
  // The step holds the state at the end of the drag: redo gives 26 and does not pass through 22
  // and 24.
  document->Redo();
  float after[6];
  std::memcpy(after, start, sizeof(after));
  after[2] = 26.0f;
  ExpectValues(after);
  EXPECT_EQ(document->undoCount, undoBefore + 1);
}

TEST_F(MapCameraToolTest, AnAbortedDragAndADragBackToItsStartLeaveNoStepAndTheOldValue) {
  // Aborted: the kit sets the starting value again and ends without a change.
  Notify(WX_SPIN_TRACKSTART, 1091);
  // No notice with the starting value 3.0 follows, so the tool has to put it back itself when
  // TRACKSAME arrives.
  Notify(WX_SPIN_VALUESET, 1091, 7.0f);
  Notify(WX_SPIN_TRACKSAME, 1091);
  ExpectValues(start);
  EXPECT_EQ(document->undoCount, undoBefore);
  EXPECT_FALSE(document->IsRecordingUndo());
  // Back where it began.
  Notify(WX_SPIN_TRACKSTART, 1085);
  Notify(WX_SPIN_VALUESET, 1085, 5.0f);
  // Here the drag returns to its starting value of 4.5 by itself; ending it must still close the
  // recording without an entry.
  Notify(WX_SPIN_VALUESET, 1085, 4.5f);
  Notify(WX_SPIN_TRACKSAME, 1085);
  ExpectValues(start);
  EXPECT_EQ(document->undoCount, undoBefore);
}

TEST_F(MapCameraToolTest, ATypedValueIsOneStepOfItsOwn) {
  LRESULT result = 0;
  // No track start came before, so the tool opens and closes the step within this one notice. A
  // result of 0 accepts the value.
  EXPECT_FALSE(Notify(WX_SPIN_TEXTCHANGE, 1087, 9.5f, &result));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(map->m_afCameraFactors[3], 9.5f);
  EXPECT_EQ(document->undoCount, undoBefore + 1);
  EXPECT_FALSE(document->IsRecordingUndo());
  document->Undo();
  ExpectValues(start);
}

TEST_F(MapCameraToolTest, OtherControlsAndNoViewAreLeftAlone) {
  LRESULT result = 0;
  EXPECT_FALSE(MapCameraTool().OnCommand(WX_SPIN_TRACKSTART, 1082, 0, view, &result));
  // Without a view there is no map to edit, so even a known spinner must not open a step.
  EXPECT_FALSE(MapCameraTool().OnCommand(WX_SPIN_TRACKSTART, 1081, 0, nullptr, &result));
  EXPECT_FALSE(document->IsRecordingUndo());
  EXPECT_EQ(document->undoCount, undoBefore);
}

TEST_F(MapCameraToolTest, AStepTheDocumentRefusesChangesNothing) {
  CMemoryControl* saved = g_pMemoryControl;
  // The refusing control wraps the one in use and takes its place globally. The saved pointer goes
  // back before the checks and before the wrapper is destroyed at the end of the test.
  auto refusing = std::make_unique<CRefusingMemoryControl>(saved);
  g_pMemoryControl = refusing.get();
  refusing->failing = true;
  Notify(WX_SPIN_TRACKSTART, 1081);
  // Memory works again from here, yet the notices that follow must do nothing: the start was
  // refused, so there is no open step for 30.0 to belong to.
  refusing->failing = false;
  Notify(WX_SPIN_VALUESET, 1081, 30.0f);
  Notify(WX_SPIN_TRACKCHANGED, 1081);
  refusing->failing = true;
  LRESULT result = 0;
  const bool taken = Notify(WX_SPIN_TEXTCHANGE, 1081, 31.0f, &result);
  refusing->failing = false;
  g_pMemoryControl = saved;
  ExpectValues(start);
  EXPECT_TRUE(taken);
  EXPECT_EQ(result, 1);  // the typed value is refused
  EXPECT_EQ(document->undoCount, undoBefore);
  EXPECT_FALSE(document->IsRecordingUndo());
  // Two steps were refused, the drag's start and the typed value, and each reports it. The size is
  // asserted first because back() on an empty list is undefined.
  ASSERT_GE(session.boxes.size(), 2u);
  EXPECT_EQ(session.boxes.back().text, "Insufficient space in the Undo buffer to save this action.");
}

// The group of the page as the palette routes it: the spinner's
// notifications reach the tool with the active view.
LRESULT GroupProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The result is returned just when the tool takes the message, as with a refused typed value;
  // otherwise default handling follows. The view is asked for on each message, so the tool gets
  // the one active at that time.
  if (MapCameraTool().OnCommand(message, wParam, lParam, EditorActiveView(), &result)) return result;
  return DefWindowProcA(window, message, wParam, lParam);
}

// Adds a real edit field and spinner of the control kit under a group window, so that mouse and
// keyboard input produces the notices the base fixture writes by hand.
class MapCameraSpinnerTest : public MapCameraToolTest {
 protected:
  void SetUp() override {
    MapCameraToolTest::SetUp();
    if (HasFatalFailure()) return;
    group_ = XxxCreateHeadlessWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, RECT{700, 100, 900, 200}, GroupProc);
    ASSERT_NE(group_, nullptr);
    edit_ = CreateWindowExA(0, "Edit", "", WS_CHILD | WS_VISIBLE, 10, 10, 60, 22, group_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(1080)), GetModuleHandleA(nullptr), nullptr);
    spin_ = CreateWindowExA(0, "WXUpDownEx", "", WS_CHILD | WS_VISIBLE, 70, 10, 11, 22, group_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(1081)), GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(spin_, nullptr);
    row_.id = 1081;
    row_.decimals = 1;
    row_.minimum = 0.0f;
    row_.maximum = 100.0f;
    row_.step = 1.0f;
    row_.valueType = WX_VALUE_FLOAT;
    // The spinner reads its range, step and decimals through this pointer. The row is a member of
    // the fixture, so it outlives the window, which TearDown destroys.
    SetWindowLongPtrA(spin_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&row_));
    savedWindow_ = MapCameraTool().window;
    // The tool must know the group before the view is activated, because activation fills the
    // spinners found there with the map's values.
    MapCameraTool().window = group_;
    MapCameraTool().OnViewActivated(view, nullptr);
  }
  void TearDown() override {
    // The tool gets its former window back before the group is destroyed, so it is not left
    // holding a dead handle.
    MapCameraTool().window = savedWindow_;
    DestroyWindow(group_);
    MapCameraToolTest::TearDown();
  }
  std::string EditText() {
    char text[64] = {};
    GetWindowTextA(edit_, text, sizeof text);
    return text;
  }
  // A press on the spinner's upper half and a drag up by pixels.
  void Drag(int pixels) {
    // Screen position: group at (700, 100), spinner at (70, 10) in it and the point (5, 2) in the
    // spinner give (775, 112). For the drag the cursor moves up while the message keeps its
    // coordinates. The button stays down, so the caller decides between release and abort.
    XxxSetHeadlessCursorPos(775, 112);
    SendMessageA(spin_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 2));
    XxxSetHeadlessCursorPos(775, 112 - pixels);
    SendMessageA(spin_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(5, 2));
  }

  HWND group_ = nullptr;
  HWND edit_ = nullptr;
  HWND spin_ = nullptr;
  SWXControlBinding row_;
  HWND savedWindow_ = nullptr;
};

TEST_F(MapCameraSpinnerTest, TheSpinnerShowsTheMapAndADragThroughTheKitIsOneStep) {
  EXPECT_EQ(EditText(), "20.0");
  Drag(5);  // one step for the press, five for the drag
  SendMessageA(spin_, WM_LBUTTONUP, 0, MAKELPARAM(5, 2));
  // 20 plus one step for the press and five for the pixels, at a step of 1.0, gives 26.
  EXPECT_EQ(map->m_afCameraFactors[2], 26.0f);
  EXPECT_EQ(document->undoCount, undoBefore + 1);
  EXPECT_FALSE(document->IsRecordingUndo());
  document->Undo();
  ExpectValues(start);
  EXPECT_EQ(EditText(), "20.0");
  document->Redo();
  EXPECT_EQ(map->m_afCameraFactors[2], 26.0f);
  EXPECT_EQ(EditText(), "26.0");
}

TEST_F(MapCameraSpinnerTest, ARightPressAbortsTheDragAndLeavesNoStep) {
  Drag(3);
  EXPECT_EQ(map->m_afCameraFactors[2], 24.0f);
  // The right press comes while the left button still holds the drag, at 20 + 1 + 3 = 24. The
  // value, the text and the undo list must all return to where they were.
  SendMessageA(spin_, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 2));
  ExpectValues(start);
  EXPECT_EQ(EditText(), "20.0");
  EXPECT_EQ(document->undoCount, undoBefore);
  EXPECT_FALSE(document->IsRecordingUndo());
}

TEST_F(MapCameraSpinnerTest, AValueTypedAndEnteredIsOneStepAndTheKeysBeforeItNone) {
  SetFocus(edit_);
  // The whole text is selected so that the typed 31 replaces 20.0 instead of being inserted into
  // it. The map keeps 20 until Return ends the entry.
  SendMessageA(edit_, EM_SETSEL, 0, -1);
  ASSERT_TRUE(XxxTestType("31"));
  EXPECT_EQ(document->undoCount, undoBefore);
  EXPECT_EQ(map->m_afCameraFactors[2], 20.0f);
  ASSERT_TRUE(XxxTestKey(VK_RETURN));
  EXPECT_EQ(map->m_afCameraFactors[2], 31.0f);
  EXPECT_EQ(document->undoCount, undoBefore + 1);
  document->Undo();
  ExpectValues(start);
}

}  // namespace
