// The trigger editor's popup menu on the headless window records: its
// layout, the placement in the work area, and the modal tracking driven by
// the user's input played from a pump hook (clicks, the button that opened
// the menu, typed mnemonics, the submenu's timer on a clock of the test's).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/triggereditor/FpmMenu.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32TestInput.h"
#include "platform/win32/Win32Timers.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

// The steps one tracked menu is driven through. The steps run from inside Track, so the data sits
// where the plain function RunFpmStep can reach it through g_FpmScript.
struct SFpmScript {
  std::vector<std::function<void()>> steps;
  size_t next = 0;
  bool ranOut = false;
  CFpmMenu* menu = nullptr;
};
SFpmScript* g_FpmScript = nullptr;
// Stands still unless a test adds to it, which makes timer tests exact. SetUp does not reset it,
// so tests must rely on differences and not on the value 1000.
DWORD g_FpmNow = 1000;

DWORD FpmTestClock(void*) { return g_FpmNow; }

// Plays one step per call of the pump hook, which lets the menu's loop handle a step's input
// before the next step looks at the outcome.
void RunFpmStep(void*) {
  SFpmScript& script = *g_FpmScript;
  if (script.next < script.steps.size()) {
    // next moves on before the step runs, so a step that pumps messages itself would go on to the
    // following step instead of repeating this one.
    script.steps[script.next++]();
    return;
  }
  // A script that ends with the menu still open closes it, so that the
  // test fails instead of waiting for ever.
  script.ranOut = true;
  if (script.menu != nullptr && script.menu->GetWindow() != nullptr) DestroyWindow(script.menu->GetWindow());
  // Something for the menu's loop to take, so that it sees the window gone.
  PostMessageA(nullptr, WM_NULL, 0, 0);
}

// Item centres in the client area (the layout's tops: 3, then 17 or 5 per
// item).
int FpmItemY(const CFpmMenu& menu, int index) { return menu.GetItem(index).top + 8; }

// Fixes the surroundings a menu depends on: an 800 by 600 work area, a clock under the test's
// control and both mouse buttons up. These settings outlive a test, so TearDown takes them back.
class FpmMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const RECT area{0, 0, 800, 600};
    XxxSetDisplayWorkArea(&area);
    XxxSetHeadlessClock(FpmTestClock, nullptr);
    XxxSetKeyDown(VK_LBUTTON, false);
    XxxSetKeyDown(VK_RBUTTON, false);
    g_FpmScript = &script_;
  }
  // The hook and the script pointer must go before the fixture does, since script_ is a member and
  // a later pump would reach into a destroyed object.
  void TearDown() override {
    XxxSetPumpHook(nullptr, nullptr);
    XxxSetHeadlessClock(nullptr, nullptr);
    XxxSetDisplayWorkArea(nullptr);
    XxxSetKeyDown(VK_LBUTTON, false);
    XxxSetKeyDown(VK_RBUTTON, false);
    g_FpmScript = nullptr;
  }
  // Tracks the menu modally while the hook plays the steps, and returns what Track answers: the
  // chosen item's id, or 0 for no choice. Track returns only once the menu is closed, so anything
  // about the open window has to be read inside a step.
  int Run(CFpmMenu& menu, int x, int y, std::vector<std::function<void()>> steps) {
    script_.steps = std::move(steps);
    script_.next = 0;
    script_.ranOut = false;
    // Lets RunFpmStep close this menu when the steps run out.
    script_.menu = &menu;
    XxxSetPumpHook(RunFpmStep, nullptr);
    const int result = menu.Track(x, y, nullptr, true, false);
    XxxSetPumpHook(nullptr, nullptr);
    EXPECT_FALSE(script_.ranOut) << "the menu was still open after the last step";
    EXPECT_EQ(menu.GetWindow(), nullptr);
    EXPECT_EQ(menu.GetTrackingMode(), 0);
    return result;
  }
  // Builds the four-item menu several tests share. Its tops are 3, 20, 25 and 42, since an item
  // takes 17 and the separator 5. A failed ASSERT here leaves only Fill, not the test that called
  // it.
  static void Fill(CFpmMenu& menu) {
    ASSERT_TRUE(menu.Init(nullptr, -1));
    menu.AddItem(0, "&Open", 0.0f, 11, -1);
    menu.AddItem(kFpmSeparator, "", 0.0f, 0, -1);
    menu.AddItem(kFpmGrey, "&Grey one", 0.0f, 12, -1);
    menu.AddItem(0, "&Close", 0.0f, 13, -1);
  }

  SFpmScript script_;
};

// 27 is 3 above the items, 17 for the item, 5 for the separator and 2 below.
TEST_F(FpmMenuTest, OneItemAndOneSeparatorMakeAClientHeightOf27) {
  CFpmMenu menu;
  ASSERT_TRUE(menu.Init(nullptr, -1));
  menu.AddItem(0, "Item", 0.0f, 5, -1);
  menu.AddItem(kFpmSeparator, nullptr, 0.0f, 0, -1);
  RECT client{0, 0, 0, 0};
  char className[32] = "";
  LONG_PTR style = 0;
  const int result = Run(menu, 100, 100,
                         {[&] {
                            GetClientRect(menu.GetWindow(), &client);
                            GetClassNameA(menu.GetWindow(), className, sizeof className);
                            style = GetWindowLongPtrA(menu.GetWindow(), GWL_STYLE);
                            // Mode 2 goes with holding the mouse capture. The submenu test expects
                            // 1 for an open menu without it, and Run expects 0 after closing.
                            EXPECT_EQ(menu.GetTrackingMode(), 2);
                            EXPECT_EQ(GetCapture(), menu.GetWindow());
                            // Negative client coordinates lie outside the window; this click ends
                            // the tracking with 0.
                            XxxTestClick(menu.GetWindow(), -20, -20);
                          }});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(client.bottom, 27);
  EXPECT_EQ(menu.GetItem(0).top, 3);
  EXPECT_EQ(menu.GetItem(0).height, 17);
  EXPECT_EQ(menu.GetItem(1).top, 20);
  EXPECT_EQ(menu.GetItem(1).height, 5);
  EXPECT_STREQ(className, "fpmMenuClass");
  // Masked to the two bits of interest, so other style bits do not matter.
  EXPECT_EQ(static_cast<DWORD>(style) & (WS_POPUP | WS_VISIBLE), WS_POPUP | WS_VISIBLE);
  EXPECT_GT(menu.GetWidth(), 20);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(FpmMenuTest, AClickOutsideOrOnTheBorderClosesWithNoChoice) {
  struct SCase {
    int x;
    int yOffset;  // from the first item's centre
    int want;
  };
  const SCase cases[] = {
      {-5, 0, 0},   // left of the menu
      {1, 0, 0},    // on the left border
      {2, 0, 0},    // its last pixel
      {3, 0, 11},   // the first pixel inside
      {12, -9, 0},  // on the top border (y 2)
  };
  for (const SCase& c : cases) {
    CFpmMenu menu;
    Fill(menu);
    // The move makes the first item hot beforehand, so the cases expecting 0 also show that a
    // click on the border does not fall back on the hot item.
    const int result = Run(menu, 100, 100,
                           {[&] { XxxTestMouseMove(menu.GetWindow(), 12, FpmItemY(menu, 0)); },
                            [&] { XxxTestClick(menu.GetWindow(), c.x, FpmItemY(menu, 0) + c.yOffset); }});
    EXPECT_EQ(result, c.want) << c.x << "," << c.yOffset;
  }
}

TEST_F(FpmMenuTest, TheReleaseOfTheOpeningRightButtonChoosesNothingTheNextDoes) {
  CFpmMenu menu;
  Fill(menu);
  // Held down before Track starts, as when a right click opens the menu. The first release then
  // belongs to that click.
  XxxSetKeyDown(VK_RBUTTON, true);
  int afterFirstRelease = -1;
  const int result =
      Run(menu, 100, 100,
          {[&] { XxxTestMouseMove(menu.GetWindow(), 12, FpmItemY(menu, 3)); },
           [&] { XxxTestMouseUp(menu.GetWindow(), 12, FpmItemY(menu, 3), 0, XXX_INPUT_RIGHT); },
           [&] {
             // Looked at one step after the release, when the loop has had its chance to close the
             // menu. The starting value -1 would show that this step never ran.
             afterFirstRelease = menu.GetWindow() != nullptr ? 1 : 0;
             XxxTestMouseDown(menu.GetWindow(), 12, FpmItemY(menu, 3), 0, XXX_INPUT_RIGHT);
           },
           [&] { XxxTestMouseUp(menu.GetWindow(), 12, FpmItemY(menu, 3), 0, XXX_INPUT_RIGHT); }});
  EXPECT_EQ(afterFirstRelease, 1);
  EXPECT_EQ(result, 13);
}

TEST_F(FpmMenuTest, GreyItemsCanBeClickedButNotTyped) {
  CFpmMenu menu;
  Fill(menu);
  int result = Run(menu, 100, 100,
                   {[&] { XxxTestMouseMove(menu.GetWindow(), 12, FpmItemY(menu, 2)); },
                    [&] { XxxTestClick(menu.GetWindow(), 12, FpmItemY(menu, 2)); }});
  EXPECT_EQ(result, 12);
  // The hot text can still be read after the window is gone, and keeps its ampersand.
  EXPECT_EQ(menu.GetHotText(), "&Grey one");
}

TEST_F(FpmMenuTest, ACharacterChoosesTheFirstEligibleItemWithThatMnemonic) {
  struct SCase {
    const char* typed;
    int want;
  };
  // Items: "&Save" 21 (grey), "&save as" 22 (unselectable), "&Skip" 23,
  // "&second" 24, separator "&s" 25, "No mnemonic" 26, "x&" 27.
  const SCase cases[] = {{"s", 23}, {"S", 23}, {"n", 0}, {"x", 0}};
  // For "s" and "S" the grey, the unselectable and the separator item are passed over although
  // their mnemonics match, and 23 wins over 24 by coming first. "n" finds nothing because "No
  // mnemonic" has no ampersand, and "x" because nothing follows the one in "x&".
  for (const SCase& c : cases) {
    CFpmMenu menu;
    ASSERT_TRUE(menu.Init(nullptr, -1));
    menu.AddItem(kFpmGrey, "&Save", 0.0f, 21, -1);
    menu.AddItem(kFpmUnselectable, "&save as", 0.0f, 22, -1);
    menu.AddItem(kFpmSeparator, "&s", 0.0f, 25, -1);
    menu.AddItem(0, "&Skip", 0.0f, 23, -1);
    menu.AddItem(0, "&second", 0.0f, 24, -1);
    menu.AddItem(0, "No mnemonic", 0.0f, 26, -1);
    menu.AddItem(0, "x&", 0.0f, 27, -1);
    std::vector<std::function<void()>> steps = {[&] { XxxTestType(c.typed); }};
    // A character without a match leaves the menu open, so these cases need a click outside to
    // finish.
    if (c.want == 0) steps.push_back([&] { XxxTestClick(menu.GetWindow(), -9, -9); });
    EXPECT_EQ(Run(menu, 100, 100, steps), c.want) << c.typed;
  }
}

TEST_F(FpmMenuTest, AMenuThatDoesNotFitIsMovedIntoTheWorkArea) {
  struct SCase {
    int items;
    int x, y;
    int wantTop;  // -1: the point's y
  };
  // 20 items: window height 3 + 340 + 2 = 345.
  const SCase cases[] = {
      {20, 100, 255, 255},                 // ends at 600 exactly: stays
      {20, 100, 256, 600 - 200 - 343},     // one past: lifted to 57
      {30, 100, 300, 0},                   // 515 high: would go above 0
  };
  // 20 items from y 256 would end at 601, one past the work area, and are lifted to 57. 30 items
  // are 3 + 510 + 2 = 515 high, and the same sum would give 600 - 200 - 513 = -113, so the top is
  // held at 0.
  for (const SCase& c : cases) {
    CFpmMenu menu;
    ASSERT_TRUE(menu.Init(nullptr, -1));
    for (int i = 0; i < c.items; ++i) menu.AddItem(0, "Line", 0.0f, 1, -1);
    RECT placed{0, 0, 0, 0};
    Run(menu, c.x, c.y,
        {[&] {
          GetWindowRect(menu.GetWindow(), &placed);
          XxxTestClick(menu.GetWindow(), -400, -400);
        }});
    EXPECT_EQ(placed.top, c.wantTop) << c.items << " at " << c.y;
    // Only the top is adjusted; a menu that fits sideways keeps its x.
    EXPECT_EQ(placed.left, c.x);
  }
  CFpmMenu wide;
  ASSERT_TRUE(wide.Init(nullptr, -1));
  wide.AddItem(0, "A rather long line of text for the menu", 0.0f, 1, -1);
  RECT placed{0, 0, 0, 0};
  // Opened 10 pixels from the right edge, the menu is shifted left until it ends at 800 exactly.
  Run(wide, 790, 10,
      {[&] {
        GetWindowRect(wide.GetWindow(), &placed);
        XxxTestClick(wide.GetWindow(), -900, -900);
      }});
  EXPECT_EQ(placed.right, 800);
  EXPECT_EQ(placed.left, 800 - wide.GetWidth());
  // An area 60 wide has no room for the long line. Aligning the right edge would push the start
  // off the left side, so the left edge is held at 0.
  const RECT narrow{0, 0, 60, 600};
  XxxSetDisplayWorkArea(&narrow);
  Run(wide, 30, 10,
      {[&] {
        GetWindowRect(wide.GetWindow(), &placed);
        XxxTestClick(wide.GetWindow(), -900, -900);
      }});
  EXPECT_EQ(placed.left, 0);
}

TEST_F(FpmMenuTest, ASubmenuOpensOnHoverAfterItsDelayAndAClickInItIsTheChoice) {
  CFpmMenu submenu;
  ASSERT_TRUE(submenu.Init(nullptr, -1));
  submenu.AddItem(0, "First", 0.0f, 41, -1);
  submenu.AddItem(0, "Second", 0.0f, 42, -1);
  CFpmMenu menu;
  ASSERT_TRUE(menu.Init(nullptr, -1));
  menu.AddItem(0, "Plain", 0.0f, 31, -1);
  // A separator cannot carry a submenu; the refused call adds no item, which is why "More" is
  // found at position 1 below.
  EXPECT_FALSE(menu.AddSubmenu(kFpmSeparator, "No", &submenu, -1));
  ASSERT_TRUE(menu.AddSubmenu(0, "More", &submenu, -1));
  EXPECT_TRUE(submenu.IsSubmenu());
  EXPECT_EQ(submenu.GetParent(), &menu);
  // With true the number is a position, with false an item id. Position 2 is one past the end and,
  // like the unknown id 99, gives null.
  EXPECT_EQ(menu.FindItem(1, true)->submenu, &submenu);
  EXPECT_EQ(menu.FindItem(2, true), nullptr);
  EXPECT_EQ(menu.FindItem(31, false)->text, "Plain");
  EXPECT_EQ(menu.FindItem(99, false), nullptr);

  bool openBeforeDelay = true;
  POINT subOrigin{0, 0};
  POINT expected{0, 0};
  int subModeBeforeEntering = -1;
  const int result = Run(
      menu, 100, 100,
      {[&] { XxxTestMouseMove(menu.GetWindow(), 12, FpmItemY(menu, 1)); },
       [&] {
         // 399 after the hover the submenu must still be closed; the next step adds the last 1 to
         // reach 400. The posted WM_NULL wakes the loop so that it looks at the clock again.
         g_FpmNow += 399;
         PostMessageA(menu.GetWindow(), WM_NULL, 0, 0);
       },
       [&] {
         openBeforeDelay = submenu.GetWindow() != nullptr;
         g_FpmNow += 1;
         PostMessageA(menu.GetWindow(), WM_NULL, 0, 0);
       },
       [&] {
         ASSERT_NE(submenu.GetWindow(), nullptr);
         RECT rect{0, 0, 0, 0};
         GetWindowRect(submenu.GetWindow(), &rect);
         subOrigin = {rect.left, rect.top};
         // The submenu overlaps its parent by 5 pixels. Taking 3 from the item's top (20 - 3 = 17)
         // makes up for the submenu's own 3 pixels above its first item, so both items line up.
         expected = {menu.GetWidth() - 5, menu.GetItem(1).top - 3};
         ClientToScreen(menu.GetWindow(), &expected);
         // Read before the mouse enters the submenu, while the parent still does the tracking.
         subModeBeforeEntering = submenu.GetTrackingMode();
         XxxTestMouseMove(submenu.GetWindow(), 12, FpmItemY(submenu, 1));
       },
       [&] {
         // After the move into the submenu the capture has passed to it and the parent has dropped
         // to mode 1.
         EXPECT_EQ(GetCapture(), submenu.GetWindow());
         EXPECT_EQ(menu.GetTrackingMode(), 1);
         XxxTestMouseMove(submenu.GetWindow(), 12, FpmItemY(submenu, 1));
       },
       [&] { XxxTestClick(submenu.GetWindow(), 12, FpmItemY(submenu, 1)); }});
  EXPECT_FALSE(openBeforeDelay);
  EXPECT_EQ(subModeBeforeEntering, 1);
  EXPECT_EQ(subOrigin.x, expected.x);
  EXPECT_EQ(subOrigin.y, expected.y);
  // The parent's Track returns the id chosen in the submenu.
  EXPECT_EQ(result, 42);
  EXPECT_EQ(submenu.GetWindow(), nullptr);
}

TEST_F(FpmMenuTest, WithoutModalTheChoiceIsPostedToTheOwner) {
  HWND owner = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  CFpmMenu menu;
  Fill(menu);
  // Without modal Track returns at once with 0 and the window stays open, so the 0 does not mean
  // that nothing was chosen.
  EXPECT_EQ(menu.Track(100, 100, owner, false, false), 0);
  ASSERT_NE(menu.GetWindow(), nullptr);
  XxxTestMouseMove(menu.GetWindow(), 12, FpmItemY(menu, 3));
  XxxSetPumpHook(nullptr, nullptr);
  // Take the choice's WM_COMMAND before the pump hands it to the static.
  XxxTestMouseDown(menu.GetWindow(), 12, FpmItemY(menu, 3));
  // The release is built and delivered by hand, in screen coordinates, so that the test's own loop
  // below is the one to fetch the resulting messages.
  SXxxInput up;
  up.kind = EXxxInputKind::ButtonUp;
  POINT screen{12, FpmItemY(menu, 3)};
  ClientToScreen(menu.GetWindow(), &screen);
  up.screen = screen;
  XxxDeliverInput(up);
  MSG message{};
  bool posted = false;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.hwnd == owner && message.message == WM_COMMAND) {
      // As with a menu's WM_COMMAND in Win32, the id is in wParam with a high word of 0, and
      // lParam is 0.
      posted = message.wParam == 13 && message.lParam == 0;
      continue;
    }
    // The remaining messages are passed on, so that the windows still get theirs.
    DispatchMessageA(&message);
  }
  EXPECT_TRUE(posted);
  EXPECT_EQ(menu.GetWindow(), nullptr);
  DestroyWindow(owner);
}

TEST_F(FpmMenuTest, TheMenuDrawsItsFrameItemsSeparatorAndTheHotItem) {
  CFpmMenu menu;
  Fill(menu);
  std::vector<DWORD> pixels;
  int width = 0;
  int height = 0;
  Run(menu, 100, 100,
      {[&] { XxxTestMouseMove(menu.GetWindow(), 12, FpmItemY(menu, 0)); },
       [&] {
         // Taken one step after the move, so that the highlight is already drawn. If this ASSERT
         // fails only the lambda is left, without the closing click, and RunFpmStep closes the
         // menu when the steps run out.
         ASSERT_TRUE(XxxCaptureWindowPicture(menu.GetWindow(), &pixels, &width, &height));
         XxxTestClick(menu.GetWindow(), -9, -9);
       }});
  ASSERT_EQ(width, menu.GetWidth());
  ASSERT_EQ(height, 3 + 17 + 5 + 17 + 17 + 2);
  // The picture is stored row by row from the top, so pixel (5, 21) is at 21 * width + 5.
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; };
  // The mirror image of x 3, the first column inside the left border.
  const int right = width - 4;
  EXPECT_EQ(at(0, 0), 0x000000u);                                    // the frame
  EXPECT_EQ(at(1, 10), 0xFFFFFFu);                                   // the light edge on the left
  EXPECT_EQ(at(right, menu.GetItem(0).top + 2), 0x008A8Au);          // the hot item's highlight
  EXPECT_EQ(at(right, menu.GetItem(3).top + 2), 0xD6D3CEu);          // a plain item on the background
  // The separator's top is 20, so its lines lie in rows 21 and 22.
  EXPECT_EQ(at(5, menu.GetItem(1).top + 1), 0x424242u);              // the separator's dark line
  EXPECT_EQ(at(5, menu.GetItem(1).top + 2), 0xFFFFFFu);              // and its light one
}

// Calls Track directly, since no window ever opens for a script to drive.
TEST_F(FpmMenuTest, AFailedWindowMakesTrackReturn0) {
  CFpmMenu menu;
  Fill(menu);
  XxxSetWindowClassRefusal(true, 0);
  EXPECT_EQ(menu.Track(100, 100, nullptr, true, false), 0);
  // The refusal is not undone by TearDown; left on, it would reach the tests that follow.
  XxxSetWindowClassRefusal(false, 0);
  EXPECT_EQ(menu.GetWindow(), nullptr);
}

}  // namespace
