// The control kit shown by the presenter under a display: a dialog with two
// rollup panels in a drag frame, a spin field and a colour button. Real
// clicks collapse a rollup, step the spin and open the colour chooser, whose
// OK gives the button its new colour; the window's picture on the screen
// matches the reference picture (platform/wx/tests/fixtures/, made once and
// looked at; VORNA_EDITOR_GOLDEN_REMAKE=1 writes it again instead of
// comparing).
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/timer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "core/controlkit/BoundControls.h"
#include "core/controlkit/ButtonEx.h"
#include "core/controlkit/ColorChooser.h"
#include "core/controlkit/ControlBinding.h"
#include "core/controlkit/ControlKit.h"
#include "core/controlkit/Rollup.h"
#include "core/controlkit/SpinControl.h"
#include "core/controlkit/tests/KitTestBitmaps.h"
#include "core/memory/MemoryControl.h"
#include "core/system/XxxSystem.h"
#include "engine/tests/GoldenPicture.h"
#include "platform/tests/DialogTemplateBytes.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32GdiDraw.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Resources.h"
#include "platform/win32/Win32Time.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"
#include "platform/wx/WxDesktop.h"
#include "platform/wx/WxTestInput.h"
#include "platform/wx/WxWindows.h"
#include "platform/wx/tests/DesktopTestSupport.h"

namespace {

constexpr WORD kKitDisplayStrip = 30401;
constexpr int kKitFrame = 4000, kKitUpperBox = 4101, kKitUpperCheck = 4102, kKitLowerBox = 4201;
constexpr int kKitLowerCheck = 4202, kKitEdit = 4301;
constexpr int kKitUpperTitle = 3001, kKitLowerTitle = 3002, kKitSpin = 3003, kKitSwatch = 3004;
constexpr const char* kKitColumnClass = "KitDisplayColumn";

// What the dialog heard.
struct SKitDisplayNotices {
  std::vector<LPARAM> rollups;  // 0x9144: 1 collapsed, 0 expanded
  std::vector<float> spinValues;
  DWORD picked = 0xFFFFFFFFu;
};
SKitDisplayNotices* g_kitDisplay = nullptr;

// The column the rollups stand in: answers the drag frame and hears the
// rollups' changes.
LRESULT KitDisplayColumnProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WX_KIT_DRAGGABLE) return 1;
  if (message == WX_ROLLUP_CHANGED && g_kitDisplay != nullptr) g_kitDisplay->rollups.push_back(lParam);
  if (message == WM_ERASEBKGND) {
    RECT client{};
    GetClientRect(window, &client);
    HBRUSH face = GetSysColorBrush(COLOR_3DFACE);
    FillRect(reinterpret_cast<HDC>(wParam), &client, face);
    return 1;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND KitDisplayChild(HWND parent, const char* kind, const char* text, DWORD style, int id, int x, int y, int w,
                     int h) {
  return CreateWindowExA(0, kind, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr), nullptr);
}

// The dialog's rows: the two title buttons, the spin (0 to 10, step 1) and
// the colour button.
struct SKitDisplayRows {
  SWXControlBinding rows[5];
  BYTE upperState = 1, lowerState = 1;
  BYTE spinValue = 3;
  DWORD colour = 0x00204080u;
};
SKitDisplayRows* g_kitDisplayRows = nullptr;

INT_PTR KitDisplayDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    WXCenterWindow(dialog, nullptr);  // (on the screen: the dialog has no owner)
    HWND frame = KitDisplayChild(dialog, "WXDragWndFrame", "", WS_CLIPCHILDREN, kKitFrame, 8, 8, 172, 200);
    HWND column = KitDisplayChild(frame, kKitColumnClass, "", 0, 0, 0, 0, 172, 260);
    KitDisplayChild(column, "Button", "", BS_GROUPBOX, kKitUpperBox, 4, 4, 162, 120);
    KitDisplayChild(column, "WXButtonEx", "Terrain", 0, kKitUpperTitle, 6, 4, 150, 18);
    KitDisplayChild(column, "Button", "Show grid", BS_AUTOCHECKBOX, kKitUpperCheck, 14, 34, 130, 18);
    KitDisplayChild(column, "Button", "", BS_GROUPBOX, kKitLowerBox, 4, 130, 162, 100);
    KitDisplayChild(column, "WXButtonEx", "Objects", 0, kKitLowerTitle, 6, 130, 150, 18);
    KitDisplayChild(column, "Button", "Snap", BS_AUTOCHECKBOX, kKitLowerCheck, 14, 160, 130, 18);
    KitDisplayChild(dialog, "Edit", "", WS_BORDER, kKitEdit, 192, 12, 48, 22);
    KitDisplayChild(dialog, "WXUpDownEx", "", 0, kKitSpin, 240, 12, 11, 22);
    KitDisplayChild(dialog, "WXButtonEx", "", 0, kKitSwatch, 192, 48, 59, 24);
    SWXControlBinding* rows = g_kitDisplayRows->rows;
    rows[0].id = kKitUpperTitle;
    rows[0].decimals = 0xFFFF;  // no image: a text button
    rows[0].valueType = WX_BUTTON_ROLLUP | WX_BUTTON_FLAT | WX_BUTTON_CENTRED;
    rows[0].variable = &g_kitDisplayRows->upperState;
    rows[1] = rows[0];
    rows[1].id = kKitLowerTitle;
    rows[1].variable = &g_kitDisplayRows->lowerState;
    rows[2].id = kKitSpin;
    rows[2].minimum = 0.0f;
    rows[2].maximum = 10.0f;
    rows[2].step = 1.0f;
    rows[2].valueType = WX_VALUE_BYTE;
    rows[2].variable = &g_kitDisplayRows->spinValue;
    rows[3].id = kKitSwatch;
    rows[3].decimals = 0xFFFF;
    rows[3].valueType = WX_BUTTON_COLOUR;
    rows[3].variable = &g_kitDisplayRows->colour;
    return WXBindControls(dialog, rows) ? TRUE : FALSE;
  }
  if (message == WM_COMMAND && LOWORD(wParam) == kKitSwatch && HIWORD(wParam) == BN_CLICKED) {
    const DWORD picked = WXPickButtonColor(dialog, GetDlgItem(dialog, kKitSwatch));
    if (g_kitDisplay != nullptr) g_kitDisplay->picked = picked;
    return TRUE;
  }
  if (message == WX_SPIN_VALUESET && g_kitDisplay != nullptr) {
    const auto* change = reinterpret_cast<const SWXSpinChange*>(lParam);
    g_kitDisplay->spinValues.push_back(static_cast<float>(change->value & 0xFF));
    return TRUE;
  }
  return FALSE;
}

// A button strip of one 16 x 16 image (the button class is registered
// only with a strip).
std::vector<BYTE> KitDisplayStrip() {
  std::vector<DWORD> colours(16 * 16, RGB(255, 0, 255));
  for (int i = 4; i < 12; ++i) colours[static_cast<size_t>(i * 16 + i)] = RGB(0, 0, 0);
  return KitTestBmp(16, 16, colours.data());
}

// Once the colour chooser runs, chooses a colour in it and clicks its OK;
// looked for by a timer, which runs inside the chooser's modal loop.
class CKitChooserAnswer : public wxTimer {
 public:
  CKitChooserAnswer() { Start(20); }
  void Notify() override {
    if (++m_nLooks >= 500) Stop();
    HWND dialog = GetActiveWindow();
    if (dialog == nullptr || GetDlgItem(dialog, 1001) == nullptr || GetDlgItem(dialog, 1030) == nullptr) return;
    Stop();
    m_bSeen = true;
    WXSetDialogColor(dialog, 200, 40, 10);
    XxxDesktopSettle(2);
    m_bClicked = XxxDesktopClick(GetDlgItem(dialog, IDOK), 20, 8);
  }
  bool m_bSeen = false;
  bool m_bClicked = false;

 private:
  int m_nLooks = 0;
};

class DesktopControlKitTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The kit runs on the core: its system object (the timer thread) and
    // memory controls, started once for the program.
    static bool started = false;
    if (!started && XxxTestHasDisplay()) {
      started = XxxInitSystem(nullptr, XXX_LIBRARY_VERSION_LOW, XXX_LIBRARY_VERSION_HIGH) == 0;
      if (started) XxxInitMemoryControls();
    }
  }
  void SetUp() override {
    XXX_SKIP_WITHOUT_DISPLAY();
    ASSERT_TRUE(XxxStartDesktop(0, nullptr));
    static const std::vector<BYTE> strip = KitDisplayStrip();
    XxxRegisterResource(RT_BITMAP_ID, kKitDisplayStrip, strip.data(), static_cast<DWORD>(strip.size()));
    ASSERT_EQ(WXInit(0, 0, 0, 0, kKitDisplayStrip, 1, 16, 16, nullptr), 0u);
    WNDCLASSA cls{};
    cls.lpfnWndProc = KitDisplayColumnProc;
    cls.lpszClassName = kKitColumnClass;
    RegisterClassA(&cls);  // (already there when another test made it)
    g_kitDisplay = &m_Notices;
    g_kitDisplayRows = &m_Rows;
    CTemplateBytes t;
    t.Dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_CLIPCHILDREN).Dword(0).Word(0);
    t.Word(0).Word(0).Word(176).Word(133).Word(0).Word(0).Text("Control kit");
    const std::vector<BYTE> bytes = t.Bytes();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    m_hDialog = CreateDialogIndirectParamA(nullptr, static_cast<const DLGTEMPLATE*>(GlobalLock(block)), nullptr,
                                           KitDisplayDialogProc, 0);
    GlobalFree(block);
    ASSERT_NE(m_hDialog, nullptr);
    XxxDesktopSettle(20);
  }
  void TearDown() override {
    if (m_hDialog != nullptr && IsWindow(m_hDialog)) DestroyWindow(m_hDialog);
    XxxDesktopSettle(2);
    g_kitDisplay = nullptr;
    g_kitDisplayRows = nullptr;
    WXShutdown();
    XxxStopDesktop();
  }

  // The controls stand in the dialog, the frame's column or a rollup.
  HWND Item(int id) const { return FindIn(m_hDialog, id); }
  static HWND FindIn(HWND parent, int id) {
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      if (GetDlgCtrlID(child) == id) return child;
      if (HWND found = FindIn(child, id)) return found;
    }
    return nullptr;
  }
  static int TopIn(HWND window, HWND parent) {
    RECT rect{};
    GetWindowRect(window, &rect);
    POINT corner{rect.left, rect.top};
    ScreenToClient(parent, &corner);
    return corner.y;
  }
  bool SettleUntilCollapsed(HWND rollup) {
    for (int round = 0; round < 200; ++round) {
      XxxDesktopSettle(1);
      RECT rect{};
      GetWindowRect(rollup, &rect);
      if (SendMessageA(rollup, WX_ROLLUP_ISEXPANDED, 0, 0) == 0 && rect.bottom - rect.top == WX_ROLLUP_TITLE_HEIGHT &&
          IsWindowEnabled(GetParent(rollup)))
        return true;
    }
    return false;
  }

  HWND m_hDialog = nullptr;
  SKitDisplayNotices m_Notices;
  SKitDisplayRows m_Rows;
};

TEST_F(DesktopControlKitTest, RealClicksCollapseARollupStepTheSpinAndPickAColour) {
  // Each title button made its rollup (which takes the button's
  // identifier) from the group box before it and the controls after it.
  HWND upper = GetParent(Item(kKitUpperBox));
  HWND lower = GetParent(Item(kKitLowerBox));
  HWND column = GetParent(GetParent(Item(kKitUpperBox)));
  HWND upperTitle = GetDlgItem(upper, kKitUpperTitle);
  ASSERT_NE(upperTitle, nullptr);
  EXPECT_EQ(GetParent(Item(kKitUpperCheck)), upper);
  EXPECT_EQ(GetParent(Item(kKitLowerCheck)), lower);
  EXPECT_EQ(GetParent(lower), column);
  EXPECT_EQ(GetParent(column), Item(kKitFrame));
  ASSERT_NE(XxxWxWindowOf(m_hDialog), nullptr);
  EXPECT_EQ(GetWindowTextLengthA(Item(kKitEdit)), 1);
  const int lowerTop = TopIn(lower, column);

  // A click on the upper panel's title collapses it in its animation on
  // the timer thread; the panel below comes up by 120 - 21.
  ASSERT_TRUE(XxxDesktopClick(upperTitle, 60, 8));
  ASSERT_TRUE(SettleUntilCollapsed(upper));
  EXPECT_EQ(m_Notices.rollups, std::vector<LPARAM>{1});
  EXPECT_EQ(m_Rows.upperState, 0);
  EXPECT_EQ(TopIn(lower, column), lowerTop - (120 - WX_ROLLUP_TITLE_HEIGHT));

  // A click on the spin's upper half steps it once, 3 to 4 (the tick count
  // held meanwhile, so that a slow machine's long press does not repeat).
  XxxSetTickCountSource([] { return DWORD{100000}; });
  ASSERT_TRUE(XxxDesktopClick(Item(kKitSpin), 5, 4));
  XxxDesktopSettle(5);
  XxxSetTickCountSource(nullptr);
  char text[16] = {};
  GetWindowTextA(Item(kKitEdit), text, sizeof text);
  EXPECT_STREQ(text, "4");
  EXPECT_EQ(m_Notices.spinValues, std::vector<float>{4.0f});

  // A click on the colour button opens the chooser; its OK gives the
  // button the colour chosen there.
  CKitChooserAnswer answer;
  ASSERT_TRUE(XxxDesktopClick(Item(kKitSwatch), 20, 10));
  for (int round = 0; round < 200 && m_Notices.picked == 0xFFFFFFFFu; ++round) XxxDesktopSettle(1);
  EXPECT_TRUE(answer.m_bSeen);
  EXPECT_TRUE(answer.m_bClicked);
  EXPECT_EQ(m_Notices.picked, 0x000A28C8u);
  HWND swatch = Item(kKitSwatch);
  EXPECT_EQ(reinterpret_cast<SWXControlBinding*>(GetWindowLongPtrA(swatch, GWLP_USERDATA))->colour, 0x000A28C8u);
  WXReadBoundValues(m_hDialog);
  EXPECT_EQ(m_Rows.colour, 0x000A28C8u);
  EXPECT_EQ(m_Rows.spinValue, 4);

  // The dialog as the screen shows it now.
  XxxDesktopSettle(10);
  const std::string shot = std::string(VORNA_BUILD_DIR) + "/desktop-kit." + std::to_string(getpid()) + ".tga";
  ASSERT_TRUE(XxxDesktopScreenshot(m_hDialog, shot.c_str()));
  SGoldenPicture shown;
  ASSERT_TRUE(GoldenReadTga(shot, &shown));
  std::remove(shot.c_str());
  RECT client{};
  GetClientRect(m_hDialog, &client);
  ASSERT_EQ(shown.width, client.right);
  ASSERT_EQ(shown.height, client.bottom);
  const std::string reference = std::string(VORNA_SOURCE_DIR) + "/platform/wx/tests/fixtures/DesktopControlKit.tga";
  const char* remake = std::getenv("VORNA_EDITOR_GOLDEN_REMAKE");
  if (remake != nullptr && std::string(remake) == "1") {
    ASSERT_TRUE(GoldenWriteTga(reference, shown, true));
    GTEST_SKIP() << "the reference picture was written: " << reference;
  }
  const std::string failure =
      GoldenCompare(shown, reference, std::string(VORNA_BUILD_DIR) + "/golden", "DesktopControlKit");
  EXPECT_TRUE(failure.empty()) << failure;
}

}  // namespace
