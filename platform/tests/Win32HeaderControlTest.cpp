// The header control's order, its items dragged to other places and its
// hot item, through the headless test input.
#include "platform/win32/Win32HeaderControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

// What the parent was told, in order of arrival. This and the other globals exist because a window
// procedure has no access to the fixture; SetUp resets them.
std::vector<std::string> g_HeaderNotes;
// A nonzero answer refuses the drag; the one below refuses the drop in the same way.
LRESULT g_HeaderBeginDragAnswer = 0;
LRESULT g_HeaderEndDragAnswer = 0;
std::vector<UINT> g_HeaderHotDrawn;  // the items drawn with ODS_HOTLIGHT
DWORD g_HeaderClock = 0;

// Time stands still until a test raises g_HeaderClock.
DWORD HeaderClock(void*) { return g_HeaderClock; }

// Stands in for an application window: it records the header's notifications as short texts and
// returns the answers the test has chosen.
LRESULT HeaderParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM) {
    const auto* drawing = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if ((drawing->itemState & ODS_HOTLIGHT) != 0) g_HeaderHotDrawn.push_back(drawing->itemID);
    return TRUE;
  }
  if (message != WM_NOTIFY) return DefWindowProcA(window, message, wParam, lParam);
  const auto* note = reinterpret_cast<const NMHEADERA*>(lParam);
  switch (note->hdr.code) {
    case HDN_BEGINDRAG:
      g_HeaderNotes.push_back("begindrag " + std::to_string(note->iItem));
      return g_HeaderBeginDragAnswer;
    case HDN_ENDDRAG:
      // iOrder is the place the item would move to, reported before the move, so a refusal can
      // still stop it.
      g_HeaderNotes.push_back("enddrag " + std::to_string(note->iItem) + " " + std::to_string(note->pitem->iOrder));
      return g_HeaderEndDragAnswer;
    case HDN_ITEMCLICK: g_HeaderNotes.push_back("click " + std::to_string(note->iItem)); return 0;
    default: return 0;
  }
}

class Win32HeaderControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_HeaderNotes.clear();
    g_HeaderBeginDragAnswer = 0;
    g_HeaderEndDragAnswer = 0;
    g_HeaderHotDrawn.clear();
    // Presses one after another are apart in time, never a double click.
    g_HeaderClock = 100000;
    XxxSetHeadlessClock(HeaderClock, nullptr);
    WNDCLASSA cls{};
    cls.lpfnWndProc = HeaderParentProc;
    cls.lpszClassName = "HeaderTestParent";
    RegisterClassA(&cls);
    m_parent = CreateWindowExA(0, "HeaderTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr,
                               nullptr, nullptr);
  }
  // Destroying the parent takes its headers along. The class is unregistered afterwards, since
  // that fails while a window of it exists.
  void TearDown() override {
    DestroyWindow(m_parent);
    XxxTestPumpMessages();
    UnregisterClassA("HeaderTestParent", nullptr);
    XxxSetHeadlessClock(nullptr, nullptr);
  }
  // Items "A", "B" and "C", 50, 60 and 70 pixels wide.
  HWND MakeHeader(DWORD style, int format = HDF_LEFT | HDF_STRING) {
    HWND header = CreateWindowExA(0, "SysHeader32", "", WS_CHILD | WS_VISIBLE | style, 0, 0, 300, XXX_HEADER_HEIGHT,
                                  m_parent, nullptr, nullptr, nullptr);
    const char* texts[] = {"A", "B", "C"};
    const int widths[] = {50, 60, 70};
    for (int i = 0; i < 3; ++i) Insert(header, i, texts[i], widths[i], format);
    return header;
  }
  static void Insert(HWND header, int index, const char* text, int width, int format = HDF_LEFT | HDF_STRING) {
    HDITEMA item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.pszText = const_cast<LPSTR>(text);
    item.cxy = width;
    item.fmt = format;
    SendMessageA(header, HDM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
  }
  // Asks for the count first because the control refuses an array of another size. Element n of
  // the result is the index of the item shown at place n.
  static std::vector<int> Order(HWND header) {
    std::vector<int> order(static_cast<size_t>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)));
    SendMessageA(header, HDM_GETORDERARRAY, order.size(), reinterpret_cast<LPARAM>(order.data()));
    return order;
  }
  static std::pair<LONG, LONG> Span(HWND header, int index) {
    RECT rect{};
    SendMessageA(header, HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
    return {rect.left, rect.right};
  }
  // Presses, jumps to the target in a single move and releases there. The clock advances a second
  // beforehand so that two presses in a row don't become a double click.
  void Drag(HWND header, int fromX, int toX) {
    g_HeaderClock += 1000;
    XxxTestMouseDown(header, fromX, 10);
    XxxTestMouseMove(header, toX, 10);
    XxxTestMouseUp(header, toX, 10);
  }
  HWND m_parent = nullptr;
};

TEST_F(Win32HeaderControlTest, TheOrderLaysTheItemsOutAndFollowsInsertsAndDeletes) {
  HWND header = MakeHeader(HDS_BUTTONS);
  EXPECT_EQ(Order(header), (std::vector<int>{0, 1, 2}));
  const int order[] = {2, 0, 1};
  ASSERT_TRUE(SendMessageA(header, HDM_SETORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
  // Item 2 now comes first with its width of 70, followed by item 0 (50 wide) up to 120 and item 1
  // (60 wide) up to 180.
  EXPECT_EQ(Span(header, 2), (std::pair<LONG, LONG>{0, 70}));
  EXPECT_EQ(Span(header, 0), (std::pair<LONG, LONG>{70, 120}));
  EXPECT_EQ(Span(header, 1), (std::pair<LONG, LONG>{120, 180}));
  HDITEMA read{};
  read.mask = HDI_ORDER;
  SendMessageA(header, HDM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read));
  // Item 0 stands at place 1. The next two checks go the other way, from place to index, with -1
  // for a place past the end.
  EXPECT_EQ(read.iOrder, 1);
  EXPECT_EQ(SendMessageA(header, HDM_ORDERTOINDEX, 0, 0), 2);
  EXPECT_EQ(SendMessageA(header, HDM_ORDERTOINDEX, 3, 0), -1);
  // 95 lies between 70 and 120, the span of item 0. The item starts as -1 so that a call doing
  // nothing can't look like a hit.
  HDHITTESTINFO hit{{95, 10}, 0, -1};
  EXPECT_EQ(SendMessageA(header, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
  EXPECT_EQ(hit.flags, HHT_ONHEADER);
  // Arrays that do not name each index once are refused, the order kept.
  struct Bad {
    WPARAM count;
    std::vector<int> order;
  };
  // In turn: too few entries, too many, a duplicate, an index past the end and a negative one.
  const Bad bad[] = {{2, {0, 1}}, {4, {0, 1, 2, 3}}, {3, {0, 0, 1}}, {3, {0, 1, 3}}, {3, {-1, 0, 1}}};
  for (const Bad& b : bad) {
    // Clears the code left by the round before, which would otherwise satisfy the check below.
    SetLastError(0);
    EXPECT_FALSE(SendMessageA(header, HDM_SETORDERARRAY, b.count, reinterpret_cast<LPARAM>(b.order.data())));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(Order(header), (std::vector<int>{2, 0, 1}));
  }
  std::vector<int> shortArray(2);
  EXPECT_FALSE(SendMessageA(header, HDM_GETORDERARRAY, 2, reinterpret_cast<LPARAM>(shortArray.data())));
  // An item inserted at index 1 takes place 1; the later indexes move up.
  Insert(header, 1, "D", 40);
  // From {2, 0, 1} the old indexes from 1 up become {3, 0, 2}, then the new 1 goes in at place 1.
  EXPECT_EQ(Order(header), (std::vector<int>{3, 1, 0, 2}));
  EXPECT_EQ(Span(header, 1), (std::pair<LONG, LONG>{70, 110}));
  // One asking for a place takes it.
  HDITEMA placed{};
  placed.mask = HDI_TEXT | HDI_WIDTH | HDI_ORDER;
  placed.pszText = const_cast<LPSTR>("E");
  placed.cxy = 10;
  placed.iOrder = 0;
  EXPECT_EQ(SendMessageA(header, HDM_INSERTITEMA, 4, reinterpret_cast<LPARAM>(&placed)), 4);
  EXPECT_EQ(Order(header), (std::vector<int>{4, 3, 1, 0, 2}));
  // Deleting moves the later indexes down.
  ASSERT_TRUE(SendMessageA(header, HDM_DELETEITEM, 0, 0));
  // Taking 0 out of {4, 3, 1, 0, 2} leaves {4, 3, 1, 2}, and each index above 0 drops by one.
  EXPECT_EQ(Order(header), (std::vector<int>{3, 2, 0, 1}));
  // HDM_SETITEMA with HDI_ORDER moves an item.
  HDITEMA move{};
  move.mask = HDI_ORDER;
  move.iOrder = 3;
  // Item 3 goes from place 0 to place 3, and the others close up in front of it.
  ASSERT_TRUE(SendMessageA(header, HDM_SETITEMA, 3, reinterpret_cast<LPARAM>(&move)));
  EXPECT_EQ(Order(header), (std::vector<int>{2, 0, 1, 3}));
}

// Every case presses at 25, inside item 0. The edges are at 50, 110 and 180, so 60 is over item 1,
// 150 over item 2 and 290 past them all, which counts as the last place. Moving 3 pixels to 28
// stays a click, while 15 pixels to 40 is a drag that ends at its own place and still sends both
// notes.
TEST_F(Win32HeaderControlTest, AnItemDraggedFourPixelsMovesToThePlaceUnderTheRelease) {
  struct Case {
    const char* name;
    DWORD style;
    int toX;
    LRESULT beginAnswer;
    LRESULT endAnswer;
    std::vector<std::string> notes;
    std::vector<int> order;
  };
  const Case cases[] = {
      {"onto the last", HDS_BUTTONS | HDS_DRAGDROP, 150, 0, 0, {"begindrag 0", "enddrag 0 2"}, {1, 2, 0}},
      {"onto the middle", HDS_BUTTONS | HDS_DRAGDROP, 60, 0, 0, {"begindrag 0", "enddrag 0 1"}, {1, 0, 2}},
      {"past the right end", HDS_DRAGDROP, 290, 0, 0, {"begindrag 0", "enddrag 0 2"}, {1, 2, 0}},
      {"back onto itself", HDS_BUTTONS | HDS_DRAGDROP, 40, 0, 0, {"begindrag 0", "enddrag 0 0"}, {0, 1, 2}},
      {"three pixels: a click", HDS_BUTTONS | HDS_DRAGDROP, 28, 0, 0, {"click 0"}, {0, 1, 2}},
      {"drag refused", HDS_BUTTONS | HDS_DRAGDROP, 150, 1, 0, {"begindrag 0"}, {0, 1, 2}},
      {"drop refused", HDS_BUTTONS | HDS_DRAGDROP, 150, 0, 1, {"begindrag 0", "enddrag 0 2"}, {0, 1, 2}},
      {"without HDS_DRAGDROP", HDS_BUTTONS, 150, 0, 0, {}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND header = MakeHeader(c.style);
    g_HeaderNotes.clear();
    g_HeaderBeginDragAnswer = c.beginAnswer;
    g_HeaderEndDragAnswer = c.endAnswer;
    Drag(header, 25, c.toX);
    EXPECT_EQ(g_HeaderNotes, c.notes);
    EXPECT_EQ(Order(header), c.order);
    // The press takes the mouse capture, and it must be given up however the drag ended.
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(header);
  }
}

TEST_F(Win32HeaderControlTest, ARefusedDragIsAskedOnceAndItsPressStaysAClick) {
  HWND header = MakeHeader(HDS_BUTTONS | HDS_DRAGDROP);
  g_HeaderBeginDragAnswer = 1;
  g_HeaderClock += 1000;
  XxxTestMouseDown(header, 25, 10);
  // The moves end 10, 20 and 5 pixels from the press. A second begindrag note would show that the
  // refusal had been forgotten.
  XxxTestMouseMove(header, 35, 10);
  XxxTestMouseMove(header, 45, 10);
  XxxTestMouseMove(header, 30, 10);
  // The release at 30 is still over item 0, which is why the press can count as a click.
  XxxTestMouseUp(header, 30, 10);
  const std::vector<std::string> notes{"begindrag 0", "click 0"};
  EXPECT_EQ(g_HeaderNotes, notes);
  EXPECT_EQ(Order(header), (std::vector<int>{0, 1, 2}));
}

TEST_F(Win32HeaderControlTest, LosingTheCaptureEndsADragWithNothingMoved) {
  HWND header = MakeHeader(HDS_DRAGDROP);
  g_HeaderClock += 1000;
  XxxTestMouseDown(header, 25, 10);
  XxxTestMouseMove(header, 150, 10);
  ASSERT_EQ(g_HeaderNotes, std::vector<std::string>{"begindrag 0"});
  // Drops the capture in the middle of the drag. The release that follows must bring neither an
  // enddrag nor a click.
  ReleaseCapture();
  XxxTestMouseUp(header, 150, 10);
  EXPECT_EQ(g_HeaderNotes, std::vector<std::string>{"begindrag 0"});
  EXPECT_EQ(Order(header), (std::vector<int>{0, 1, 2}));
}

TEST_F(Win32HeaderControlTest, WithHotTrackTheItemUnderTheCursorIsDrawnHot) {
  // Owner-drawn items make the header send WM_DRAWITEM to the parent, which is how the test sees
  // which item carries the hot state.
  HWND tracking = MakeHeader(HDS_BUTTONS | HDS_HOTTRACK, HDF_OWNERDRAW);
  struct Case {
    int x;
    std::vector<UINT> hot;
  };
  const Case cases[] = {
      {25, {0}},
      {80, {1}},
      {110, {}},  // on the divider between B and C
      {150, {2}},
      {250, {}},  // right of the last item
      {25, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    XxxTestMouseMove(tracking, c.x, 10);
    // Cleared after the move, which may have caused drawing of its own; the forced repaint below
    // then records one full pass.
    g_HeaderHotDrawn.clear();
    InvalidateRect(tracking, nullptr, TRUE);
    // Paints at once instead of waiting for the message loop, so the list is complete when it is
    // compared.
    UpdateWindow(tracking);
    EXPECT_EQ(g_HeaderHotDrawn, c.hot);
  }
  // Leaving the header clears it.
  XxxTestMouseMove(m_parent, 200, 150);
  g_HeaderHotDrawn.clear();
  InvalidateRect(tracking, nullptr, TRUE);
  UpdateWindow(tracking);
  EXPECT_TRUE(g_HeaderHotDrawn.empty());
  // Without HDS_HOTTRACK no item is hot.
  DestroyWindow(tracking);
  // Same place, cursor position and owner drawing as before, so the missing style is all that can
  // keep item 0 from being hot.
  HWND plain = MakeHeader(HDS_BUTTONS, HDF_OWNERDRAW);
  XxxTestMouseMove(plain, 25, 10);
  g_HeaderHotDrawn.clear();
  InvalidateRect(plain, nullptr, TRUE);
  UpdateWindow(plain);
  EXPECT_TRUE(g_HeaderHotDrawn.empty());
}

}  // namespace
