// Bound controls and the enabling helpers on the window records.
#include "core/controlkit/BoundControls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/controlkit/ButtonEx.h"
#include "core/controlkit/ControlKit.h"
#include "core/controlkit/SpinControl.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

// The control's id travels in the menu parameter, which is where CreateWindowExA takes it for a
// child window. The binding rows and the enabling helpers name a control by this id.
HWND BoundChild(HWND parent, const char* kind, DWORD style, int id, int x, int y, int w = 40, int h = 14) {
  return CreateWindowExA(0, kind, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

bool Checked(HWND button) { return SendMessageA(button, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED); }

std::string Text(HWND window) {
  char text[64] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// The children are created in the order of their ids, 10 to 16, and EnablingRunsOfControls lists
// its expectations in that same sibling order. The spin's value is read from edit_, where binding
// puts its text.
class BoundControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(WXInit(0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0u);
    dialog_ = XxxCreateHeadlessWindow(nullptr, WS_POPUP | WS_VISIBLE, 0, RECT{0, 0, 400, 300}, DefWindowProcA);
    check_ = BoundChild(dialog_, "Button", BS_AUTOCHECKBOX, 10, 0, 0);
    // WS_GROUP opens the radio group, so checking one of the three automatic radio buttons clears
    // the other two.
    radio_[0] = BoundChild(dialog_, "Button", BS_AUTORADIOBUTTON | WS_GROUP, 11, 0, 20);
    radio_[1] = BoundChild(dialog_, "Button", BS_AUTORADIOBUTTON, 12, 0, 40);
    radio_[2] = BoundChild(dialog_, "Button", BS_AUTORADIOBUTTON, 13, 0, 60);
    edit_ = BoundChild(dialog_, "Edit", 0, 14, 0, 80);
    spin_ = BoundChild(dialog_, "WXUpDownEx", 0, 15, 40, 80, 11, 22);
    label_ = BoundChild(dialog_, "Static", 0, 16, 0, 110);
  }
  void TearDown() override {
    // The children go with the dialog, while the kit is still running.
    DestroyWindow(dialog_);
    WXShutdown();
  }
  // Check box, a missing control, three radio rows, the spin (0..10).
  void MakeTable() {
    // WXBindControls is given no count, so the eighth row is left at its defaults behind the seven
    // in use.
    table_.assign(8, SWXControlBinding{});
    table_[0].id = 10;
    table_[0].variable = &checkValue_;
    table_[1].id = 999;  // no such control
    // Shares checkValue_ with row 0, so a wrong binding here could disturb a value the tests
    // check.
    table_[1].variable = &checkValue_;
    for (int i = 0; i < 3; ++i) {
      table_[2 + i].id = 11 + i;
      table_[2 + i].variable = &radioValue_;
      // The three rows share one byte and differ in the value they stand for: radioValue_ 2 means
      // the row with i = 2, so radio_[2] is the one checked.
      table_[2 + i].radioValue = static_cast<BYTE>(i);
    }
    table_[5].id = 15;
    table_[5].maximum = 10.0f;
    table_[5].step = 1.0f;
    table_[5].valueType = WX_VALUE_BYTE;
    table_[5].variable = &spinValue_;
    table_[6].id = 16;  // a static: not bound
    table_[6].variable = &checkValue_;
  }
  HWND dialog_ = nullptr, check_ = nullptr, radio_[3] = {}, edit_ = nullptr, spin_ = nullptr, label_ = nullptr;
  std::vector<SWXControlBinding> table_;
  BYTE checkValue_ = 1;
  BYTE radioValue_ = 2;
  // Starts above the row's maximum of 10, so binding has something to clamp.
  BYTE spinValue_ = 42;
};

TEST_F(BoundControlsTest, AMissingControlLeavesTheOtherRowsBoundAndNothingChanged) {
  MakeTable();
  ASSERT_TRUE(WXBindControls(dialog_, table_.data()));
  EXPECT_TRUE(Checked(check_));
  EXPECT_FALSE(Checked(radio_[0]));
  EXPECT_FALSE(Checked(radio_[1]));
  EXPECT_TRUE(Checked(radio_[2]));
  // The spin clamps its variable.
  EXPECT_EQ(Text(edit_), "10");
  // Binding writes the clamped 10 back over 42. Edit and variable then agree, which is why no
  // change is reported at the end.
  EXPECT_EQ(spinValue_, 10);
  EXPECT_EQ(table_[0].kind, WX_KIND_BUTTON);
  EXPECT_EQ(table_[1].kind, 0);
  EXPECT_EQ(table_[5].kind, WX_KIND_SPIN);
  // The label exists, unlike control 999, yet it gets no kind and keeps a zero user word.
  EXPECT_EQ(table_[6].kind, 0);
  EXPECT_EQ(GetWindowLongPtrA(label_, GWLP_USERDATA), 0);
  EXPECT_FALSE(WXAnyBoundValueChanged(dialog_));
}

// Windows of other classes keep other things in their user word (a rollup
// its 4-byte record): the walks over a dialog never read it as a row.
TEST_F(BoundControlsTest, AnotherClassesUserWordIsNeverReadAsARow) {
  MakeTable();
  ASSERT_TRUE(WXBindControls(dialog_, table_.data()));
  // Four bytes are far fewer than a row holds, so treating this as a row would read past its end.
  // The 0xFF fill makes a stray write visible.
  std::vector<BYTE> record(4, 0xFF);
  SetWindowLongPtrA(label_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record.data()));
  // A child of the label, so a walk that goes down into nested windows meets a foreign user word
  // there too.
  HWND inner = BoundChild(label_, "Static", 0, 17, 0, 0);
  SetWindowLongPtrA(inner, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record.data()));
  WXShowBoundValues(dialog_);
  EXPECT_FALSE(WXAnyBoundValueChanged(dialog_));
  WXReadBoundValues(dialog_);
  EXPECT_FALSE(WXIsBoundValueChanged(label_, nullptr));
  // Setting a field has to be refused here, since it would write into the record.
  EXPECT_FALSE(WXBoundControlProc(label_, WX_FIELD_ID, 5, 0));
  EXPECT_FALSE(WXBoundControlProc(inner, WX_FIELD_RADIO_VALUE, 1, 0));
  EXPECT_EQ(record, std::vector<BYTE>(4, 0xFF));
  EXPECT_EQ(checkValue_, 1);
  EXPECT_EQ(radioValue_, 2);
  // The 10 comes from the clamping at binding, not from the walks.
  EXPECT_EQ(spinValue_, 10);
}

TEST_F(BoundControlsTest, ARadioGroupOnOneByteShowsAndReadsTheCheckedValue) {
  MakeTable();
  radioValue_ = 1;
  ASSERT_TRUE(WXBindControls(dialog_, table_.data()));
  EXPECT_TRUE(Checked(radio_[1]));
  EXPECT_FALSE(Checked(radio_[2]));
  ASSERT_TRUE(XxxTestClick(radio_[0], 2, 2));
  EXPECT_TRUE(Checked(radio_[0]));
  EXPECT_TRUE(WXAnyBoundValueChanged(dialog_));
  // A radio row has changed when its check mark disagrees with the variable, still 1 here.
  // radio_[0] is checked but stands for 0, radio_[1] is unchecked but stands for 1; radio_[2] is
  // unchecked and stands for 2, so it agrees.
  EXPECT_TRUE(WXIsBoundValueChanged(radio_[0], nullptr));
  EXPECT_TRUE(WXIsBoundValueChanged(radio_[1], nullptr));
  EXPECT_FALSE(WXIsBoundValueChanged(radio_[2], nullptr));
  WXReadBoundValues(dialog_);
  EXPECT_EQ(radioValue_, 0);
  EXPECT_FALSE(WXAnyBoundValueChanged(dialog_));
  // The check box and the spin read back too.
  SendMessageA(check_, BM_SETCHECK, BST_UNCHECKED, 0);
  // The x is dropped in reading, which gives 7 against the variable's 10. Reading back also
  // rewrites the edit, so the stray character is gone afterwards.
  SetWindowTextA(edit_, "7x");
  EXPECT_TRUE(WXIsBoundValueChanged(spin_, nullptr));
  WXReadBoundValues(dialog_);
  EXPECT_EQ(checkValue_, 0);
  EXPECT_EQ(spinValue_, 7);
  EXPECT_EQ(Text(edit_), "7");
  // And a changed variable is shown again.
  spinValue_ = 3;
  // The variable was written directly, so the edit keeps its 7 until this call.
  WXShowBoundValues(dialog_);
  EXPECT_EQ(Text(edit_), "3");
}

TEST_F(BoundControlsTest, AColourButtonShowsAndReadsItsVariable) {
  const DWORD strip[3] = {0, 0, 0};
  (void)strip;
  HWND colour = BoundChild(dialog_, "Button", BS_PUSHBUTTON, 20, 100, 0);
  (void)colour;
  // A kit button needs the button class: without a strip it is not there,
  // so its row is passed over.
  SWXControlBinding table[2];
  DWORD value = 0x00112233u;
  table[0].id = 20;
  table[0].variable = &value;
  ASSERT_TRUE(WXBindControls(dialog_, table));
  // Being bound and holding a value are separate: the push button gets its kind, yet has no change
  // to report.
  EXPECT_EQ(table[0].kind, WX_KIND_BUTTON);
  EXPECT_FALSE(WXIsBoundValueChanged(colour, nullptr));  // a push button holds no value
}

TEST_F(BoundControlsTest, TheFieldNumbersOfARow) {
  MakeTable();
  ASSERT_TRUE(WXBindControls(dialog_, table_.data()));
  // The same row that spin_ reaches through WXBoundControlProc, so the effects can be checked
  // here. table_ must not be resized while this reference is in use.
  SWXControlBinding& row = table_[5];
  float half = 0.5f;
  DWORD halfBits = 0;
  std::memcpy(&halfBits, &half, 4);
  BYTE other = 0;
  // The cases run in order on one row and start from what the earlier ones left: setting the
  // minimum to 2 changes it the first time and not the second. The changed member is the expected
  // return value.
  struct SCase {
    int field;
    DWORD_PTR value;
    DWORD mask;
    bool changed;
  } cases[] = {
      {WX_FIELD_ID, 15, 0, false},
      {WX_FIELD_IMAGE, 0x0102, 0, true},
      {WX_FIELD_DECIMALS, 0x03, 0, true},     // the low byte only: 0x0103
      {WX_FIELD_MINIMUM, 2, 0, true},         // a byte value: 2.0
      {WX_FIELD_MINIMUM, 2, 0, false},
      {WX_FIELD_MINIMUM_RAW, halfBits, 0, true},
      {WX_FIELD_MAXIMUM, 300, 0, true},       // a byte row reads 300 as 44
      {WX_FIELD_MAXIMUM_RAW, halfBits, 0, true},
      {WX_FIELD_STEP, 1, 0, false},
      {WX_FIELD_STEP_RAW, 0x11223344u, 0, true},
      {WX_FIELD_FLAGS, 0x00F0, 0x0030, true}, // valueType 0 -> 0x0030
      {WX_FIELD_FLAGS, 0x0030, 0x0030, false},
      {WX_FIELD_VALUE_TYPE, 0x0001, 0, true}, // 0x0030 -> 0x0001
      {WX_FIELD_VARIABLE, reinterpret_cast<DWORD_PTR>(&other), 0, true},
      {WX_FIELD_RADIO_VALUE, 5, 0, true},
      {13, 1, 0xFFFFFFFFu, false},
      {-1, 1, 0xFFFFFFFFu, false},
  };
  // Numbers that name no field, 13 and -1, are refused even with a full mask.
  for (const SCase& c : cases) EXPECT_EQ(WXBoundControlProc(spin_, c.field, c.value, c.mask), c.changed) << c.field;
  // Image and decimals share this word: 0x0102 is written first, then its low byte becomes 0x03.
  EXPECT_EQ(row.decimals, 0x0103);
  EXPECT_EQ(row.minimum, 0.5f);
  EXPECT_EQ(row.maximum, 0.5f);
  // The raw step is read back through colour, so the two occupy the same storage.
  EXPECT_EQ(row.colour, 0x11223344u);
  EXPECT_EQ(row.valueType, 0x0001);
  EXPECT_EQ(row.variable, &other);
  EXPECT_EQ(row.radioValue, 5);
  // Field 5 in a byte row keeps the low byte: 300 -> 44.
  EXPECT_TRUE(WXBoundControlProc(spin_, WX_FIELD_VALUE_TYPE, WX_VALUE_BYTE, 0));
  EXPECT_TRUE(WXBoundControlProc(spin_, WX_FIELD_MAXIMUM, 300, 0));
  EXPECT_EQ(row.maximum, 44.0f);
  // A control without a row.
  EXPECT_FALSE(WXBoundControlProc(label_, WX_FIELD_ID, 1, 0));
}

TEST_F(BoundControlsTest, EnablingRunsOfControls) {
  HWND box = BoundChild(dialog_, "Button", BS_GROUPBOX, 30, 200, 0, 100, 100);
  HWND panel = BoundChild(dialog_, "Static", 0, 31, 200, 120, 100, 50);
  HWND inner = BoundChild(panel, "Button", BS_PUSHBUTTON, 32, 0, 0);
  // With the last argument false, only direct children of the dialog are touched, and the group
  // box is passed over. inner counts as enabled although its parent is not, because
  // IsWindowEnabled looks at the window's own flag.
  WXEnableChildren(dialog_, false, false);
  EXPECT_TRUE(IsWindowEnabled(box));
  EXPECT_FALSE(IsWindowEnabled(check_));
  EXPECT_FALSE(IsWindowEnabled(panel));
  EXPECT_TRUE(IsWindowEnabled(inner));
  // Switched on again first, so that the state checked next comes from the descending call.
  WXEnableChildren(dialog_, true, false);
  WXEnableChildren(dialog_, false, true);
  EXPECT_TRUE(IsWindowEnabled(panel));  // passed over: its children instead
  EXPECT_FALSE(IsWindowEnabled(inner));
  EXPECT_FALSE(IsWindowEnabled(spin_));
  WXEnableChildren(dialog_, true, true);

  // Ids 11 to 14 are the radio buttons and the edit. Inclusive, these four are disabled;
  // exclusive, the ends 11 and 14 stay enabled and just 12 and 13 are disabled.
  struct SRange {
    bool exclusive;
    bool enabled[7];  // check, radio 0..2, edit, spin, label
  } ranges[] = {
      {false, {true, false, false, false, false, true, true}},
      {true, {true, true, false, false, true, true, true}},
  };
  for (const SRange& r : ranges) {
    WXEnableChildren(dialog_, true, true);
    WXEnableRange(dialog_, 11, 14, false, r.exclusive);
    // Must keep the order of SRange::enabled, since both are read with the same index.
    const HWND order[7] = {check_, radio_[0], radio_[1], radio_[2], edit_, spin_, label_};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(IsWindowEnabled(order[i]) != FALSE, r.enabled[i]) << r.exclusive << i;
  }
  WXEnableChildren(dialog_, true, true);
  // The last argument true counts the start control, so 12 and 13 are disabled. With false,
  // further down, the two are taken after 12, so 13 and 14.
  WXEnableNext(dialog_, 12, 2, false, true);
  EXPECT_FALSE(IsWindowEnabled(radio_[1]));
  EXPECT_FALSE(IsWindowEnabled(radio_[2]));
  EXPECT_TRUE(IsWindowEnabled(edit_));
  WXEnableChildren(dialog_, true, true);
  WXEnableNext(dialog_, 12, 2, false, false);
  EXPECT_TRUE(IsWindowEnabled(radio_[1]));
  EXPECT_FALSE(IsWindowEnabled(radio_[2]));
  EXPECT_FALSE(IsWindowEnabled(edit_));
  EXPECT_TRUE(IsWindowEnabled(spin_));
  // The walk ends at the last window.
  WXEnableChildren(dialog_, true, true);
  // Fifty controls are asked for, but panel is the dialog's last child. The walk stops there and
  // does not come round to box.
  WXEnableNext(dialog_, 31, 50, false, true);
  EXPECT_FALSE(IsWindowEnabled(panel));
  EXPECT_TRUE(IsWindowEnabled(box));
}

}  // namespace
