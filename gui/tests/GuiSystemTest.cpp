// The GUI system object's life on the recording backend: its window and
// device, the built-in texture, the first desktop, failures of window
// creation, and the resolution changes.
#include <gtest/gtest.h>

#include <string>

#include "engine/device/W3Device.h"
#include "engine/device/W3Display.h"
#include "engine/texture/W3Texture.h"
#include "core/system/Measure.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiDesktop.h"
#include "gui/tests/GuiSystemFixture.h"

namespace {

using gui_test::GuiSystemFixture;

class GuiSystemTest : public GuiSystemFixture {};

TEST_F(GuiSystemTest, InitMakesTheHiddenPopupWindowOfTheGuiClass) {
  Init();
  HWND window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(g_pGui->m_bUnicode);
  EXPECT_TRUE(IsWindowUnicode(window));
  WNDCLASSA windowClass{};
  // Window class names are compared without regard to case, so this spelling has to find the GUI's
  // class.
  ASSERT_TRUE(GetClassInfoA(nullptr, "vOrna Gui", &windowClass));
  EXPECT_EQ(windowClass.style, CS_DBLCLKS);
  EXPECT_EQ(windowClass.lpfnWndProc, &GuiWindowProc);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), WS_POPUP);
  EXPECT_EQ(GetWindowLongA(window, GWL_EXSTYLE), 0);
  // Filled with ones, so that the zeros below must have come from GetWindowRect. The window has no
  // size until a resolution is set.
  RECT rect{1, 1, 1, 1};
  ASSERT_TRUE(GetWindowRect(window, &rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, 0);
  EXPECT_EQ(rect.bottom, 0);
  // The window's user data points to the GUI as long as the two belong together; it is cleared
  // when they part.
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(g_pGui));
}

TEST_F(GuiSystemTest, InitMakesTheDeviceWindowedWithTheGuisSettings) {
  Init();
  const SW3DisplaySettings& settings = g_pGui->m_Settings;
  // This is the size a new GUI starts with, before any call of GuiSetResolution.
  EXPECT_EQ(settings.nWidth, 1280);
  EXPECT_EQ(settings.nHeight, 1024);
  EXPECT_EQ(settings.dwBitDepth, 32u);
  EXPECT_EQ(settings.bWindowed, 1);
  EXPECT_EQ(settings.hWindow, Window());
  // The display's flag word 2 with bit 1 toggled and bits 3 and 4 set.
  EXPECT_EQ(settings.dwFlags, 0x18u);
  // The device was made without stencil; the settings keep the display's
  // own code for the resets.
  CW3Device* device = g_pGui->m_pDevice;
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->GetDepthCode(), GUI_CREATION_DEPTH_CODE);
  EXPECT_EQ(settings.byDepthCode, W3_DEPTH_D24S8);
  EXPECT_TRUE(device->IsWindowed());
  EXPECT_EQ(device->GetPresentParameters().BackBufferWidth, 1280u);
  EXPECT_EQ(device->GetPresentParameters().BackBufferHeight, 1024u);
  EXPECT_EQ(device->GetPresentParameters().hDeviceWindow, Window());
  EXPECT_EQ(GuiDrawTarget().pDevice, device);
}

TEST_F(GuiSystemTest, InitLoadsTheBuiltinTextureWithItsPiecesAndTheCursor) {
  Init();
  CW3Texture* builtin = g_pGui->m_pBuiltinTexture;
  ASSERT_NE(builtin, nullptr);
  EXPECT_EQ(builtin->GetWidth(), 256);
  EXPECT_EQ(builtin->GetHeight(), 256);
  // Entry 0 is the whole texture; the pieces cut from it start at 1. The drawing code's table has
  // to hold the same pointers as the GUI's own.
  EXPECT_EQ(GuiDrawTarget().apPieces[0], builtin);
  for (int n = 1; n < GUI_PIECE_COUNT; ++n) {
    CW3Texture* piece = g_pGui->m_apPieces[n];
    ASSERT_NE(piece, nullptr) << "piece " << n;
    EXPECT_EQ(GuiDrawTarget().apPieces[n], piece);
    const SGuiPieceRect& r = g_GuiPieceRects[n];
    EXPECT_EQ(piece->GetRoot(), builtin) << "piece " << n;
    EXPECT_EQ(piece->GetRootLeft(), r.x) << "piece " << n;
    EXPECT_EQ(piece->GetRootTop(), r.y) << "piece " << n;
    // The right and bottom edges lie one past the last pixel: a piece at x = 10 that is 6 wide
    // ends at 16.
    EXPECT_EQ(piece->GetRootRight(), r.x + r.width) << "piece " << n;
    EXPECT_EQ(piece->GetRootBottom(), r.y + r.height) << "piece " << n;
  }
  ASSERT_NE(g_pGui->m_pDefaultCursorTexture, nullptr);
  EXPECT_EQ(g_pGui->m_pDefaultCursorTexture->GetWidth(), 32);
}

TEST_F(GuiSystemTest, InitMakesTheActiveDesktopAndClipLevelZero) {
  Init();
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  ASSERT_NE(desktop, nullptr);
  EXPECT_STREQ(desktop->GetName().GetText(), "Gui::Desktop");
  EXPECT_EQ(desktop->GetClassType(), GUI_CLASS_DESKTOP);
  ASSERT_EQ(g_pGui->m_Desktops.size(), 1u);
  EXPECT_EQ(desktop->GetObjectRect(), (SRect{0, 0, 1280, 1024}));
  // The client rectangle ends on the last pixel, so it is one less than the object's rectangle to
  // the right and at the bottom.
  EXPECT_EQ(desktop->GetClientRect(), (SRect{0, 0, 1279, 1023}));
  // A depth of 1 means that just level 0 is in use, and that level holds the whole desktop.
  EXPECT_EQ(GuiGetClipDepth(), 1);
  EXPECT_EQ(g_pGui->m_aClipRects[0], desktop->GetObjectRect());
  EXPECT_EQ(g_pGui->m_abClipFlags[0], 1);
  // The desktop's drawing is timed under the frame's measure.
  ASSERT_NE(g_pGui->m_pPaintMeasure, nullptr);
  EXPECT_STREQ(g_pGui->m_pPaintMeasure->GetName(), "Gui::Paint");
  ASSERT_NE(desktop->GetMeasure(), nullptr);
  EXPECT_EQ(desktop->GetMeasure()->GetParent(), g_pGui->m_pPaintMeasure);
  EXPECT_EQ(g_pGui->m_pEndRenderMeasure->GetParent(), g_pGui->m_pPaintMeasure);
}

TEST_F(GuiSystemTest, ASecondInitFailsAndTheFirstGuiKeepsWorking) {
  Init();
  Gui* first = g_pGui;
  HWND window = Window();
  // The second call has to fail before it changes anything, so the pointer, the window and the
  // drawing of the first GUI are checked after it.
  EXPECT_EQ(GuiInit(true, &m_Files, nullptr, nullptr, "Other", 5, nullptr), GUI_E_ALREADYCREATED);
  EXPECT_EQ(g_pGui, first);
  EXPECT_EQ(Window(), window);
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(GuiSetResolution(640, 480, false), GUI_OK);
  // Forgets the calls made by the resolution change, so the single Present belongs to this frame.
  XxxD3DNullClearCalls();
  GuiRenderFrame();
  EXPECT_EQ(XxxD3DNullCallsOf("IDirect3DDevice9::Present").size(), 1u);
}

TEST_F(GuiSystemTest, DoneClearsTheGuiOnceAndANewOneCanBeMade) {
  Init();
  HWND window = Window();
  GuiDone();
  EXPECT_EQ(g_pGui, nullptr);
  EXPECT_FALSE(IsWindow(window));
  // A second GuiDone does nothing. The fixture counts on that, as its TearDown calls GuiDone after
  // tests that have already done so.
  GuiDone();
  EXPECT_EQ(g_pGui, nullptr);
  // The class stays registered; the next GUI makes its window of it.
  Init();
  EXPECT_TRUE(IsWindow(Window()));
}

TEST_F(GuiSystemTest, AWindowThatCannotBeMadeGivesTheFoldedErrorAndNoGui) {
  struct SCase {
    DWORD error;
    DWORD result;
  };
  // A plain error code below 0x10000 is folded into 0x80070000: 1410 is 0x582 and gives
  // 0x80070582. Zero stays zero, and values with higher bits set, such as 0x00070057, come back
  // unchanged.
  const SCase cases[] = {
      {0, 0},
      {5, 0x80070005u},
      {1410, 0x80070582u},
      {0x8007000Eu, 0x8007000Eu},
      {0x00070057u, 0x00070057u},
  };
  for (const SCase& c : cases) {
    for (bool unicode : {true, false}) {
      SCOPED_TRACE(testing::Message() << "error " << c.error << (unicode ? " wide" : " narrow"));
      // The refusal stays in force until it is lifted, so each pass ends by lifting it; otherwise
      // the Init after the loops would fail too.
      XxxSetWindowClassRefusal(true, c.error);
      EXPECT_EQ(GuiInit(unicode, &m_Files, nullptr, nullptr, "Vorna", 5, nullptr), c.result);
      EXPECT_EQ(g_pGui, nullptr);
      XxxSetWindowClassRefusal(false, 0);
    }
  }
  // Nothing was left behind: a GUI can be made afterwards.
  Init();
}

TEST_F(GuiSystemTest, ADeviceThatCannotBeMadeLeavesNoGuiAndNoWindow) {
  SXxxD3DNullConfig config = XxxD3DNullGetConfig();
  // With no Direct3D to be had, creation fails at the device, when the window has already been
  // made and has to be taken away again.
  config.available = false;
  XxxD3DNullConfigure(config);
  EXPECT_EQ(GuiInit(true, &m_Files, nullptr, nullptr, "Vorna", 5, nullptr), W3_E_NOD3D9);
  EXPECT_EQ(g_pGui, nullptr);
  // No window of the class is left: the class can be taken away.
  EXPECT_TRUE(UnregisterClassA(GUI_WINDOW_CLASS, nullptr));
  config.available = true;
  XxxD3DNullConfigure(config);
  Init();
}

TEST_F(GuiSystemTest, TheWindowTitleIsTheUtf8TitleConverted) {
  struct SCase {
    bool unicode;
    const char* title;
    int length;
    const char16_t* wide;
    const char* utf8;
  };
  // The length counts bytes, not characters: "V\xC3\xB6rna" has five letters in six bytes. It also
  // decides where the title ends, so 5 cuts "Vorna and more" to "Vorna", and 0 gives an empty
  // title.
  const SCase cases[] = {
      {true, "V\xC3\xB6rna", 6, u"V\u00F6rna", "V\xC3\xB6rna"},
      {false, "V\xC3\xB6rna", 6, u"V\u00F6rna", "V\xC3\xB6rna"},
      {true, "Vorna and more", 5, u"Vorna", "Vorna"},
      {true, "Vorna", 0, u"", ""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.utf8);
    ASSERT_EQ(GuiInit(c.unicode, &m_Files, nullptr, nullptr, c.title, c.length, nullptr), GUI_OK);
    char16_t wide[32] = {};
    GetWindowTextW(Window(), wide, 32);
    EXPECT_EQ(std::u16string(wide), std::u16string(c.wide));
    std::string utf8;
    EXPECT_TRUE(XxxGetWindowTextUtf8(Window(), &utf8));
    EXPECT_EQ(utf8, c.utf8);
    // Each pass needs the GUI gone, since GuiInit refuses to make a second one.
    GuiDone();
  }
}

TEST_F(GuiSystemTest, AnAdoptedWindowIsUsedAndLeftAlive) {
  HWND window = XxxCreateHeadlessWindow(nullptr, WS_POPUP, 0, RECT{0, 0, 10, 10}, &GuiWindowProc);
  ASSERT_NE(window, nullptr);
  // A window handed to GuiInit stays its caller's. The GUI uses it and clears its pointer from the
  // user data at the end, but does not destroy it.
  ASSERT_EQ(GuiInit(false, &m_Files, window, nullptr, "x", 1, nullptr), GUI_OK);
  EXPECT_EQ(Window(), window);
  EXPECT_EQ(g_pGui->m_Settings.hWindow, window);
  GuiDone();
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 0);
  DestroyWindow(window);
}

TEST_F(GuiSystemTest, ADetachedWindowOutlivesTheGui) {
  Init();
  HWND window = Window();
  // Detaching hands the window over to the caller: the GUI forgets the handle, so GuiDone no
  // longer destroys it and the test has to.
  GuiDetachWindow();
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(GetWindowLongPtrA(window, GWLP_USERDATA), 0);
  GuiDone();
  EXPECT_TRUE(IsWindow(window));
  DestroyWindow(window);
}

TEST_F(GuiSystemTest, WindowedResolutionResetsTheDeviceAndPlacesWindowAndDesktop) {
  Init();
  // Init has already opened the cursor's file, so only a rise above this number shows a new read.
  const int cursorOpens = m_Files.Opens(GUI_DEFAULT_CURSOR_TEXTURE);
  ASSERT_EQ(GuiSetResolution(1024, 768, false), GUI_OK);
  CW3Device* device = g_pGui->m_pDevice;
  EXPECT_EQ(device->GetPresentParameters().BackBufferWidth, 1024u);
  EXPECT_EQ(device->GetPresentParameters().BackBufferHeight, 768u);
  EXPECT_TRUE(device->IsWindowed());
  // The reset uses the display's depth code.
  EXPECT_EQ(device->GetDepthCode(), W3_DEPTH_D24S8);
  // The cached textures were read again.
  EXPECT_GT(m_Files.Opens(GUI_DEFAULT_CURSOR_TEXTURE), cursorOpens);
  EXPECT_FALSE(g_pGui->m_bControlTexturesLoaded);

  HWND window = Window();
  const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // WS_VISIBLE is masked out here and checked by itself on the next line, because the window was
  // made hidden and is shown by this call.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & ~WS_VISIBLE, style);
  EXPECT_NE(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & WS_VISIBLE, 0u);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)) & WS_EX_TOPMOST, 0u);
  // AdjustWindowRect grows the client area by the frame and moves left and top below zero. The
  // window itself sits at (0, 0), so its right and bottom equal the adjusted width and height.
  RECT adjusted{0, 0, 1024, 768};
  AdjustWindowRect(&adjusted, style, FALSE);
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(window, &rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, adjusted.right - adjusted.left);
  EXPECT_EQ(rect.bottom, adjusted.bottom - adjusted.top);
  RECT client{};
  ASSERT_TRUE(GetClientRect(window, &client));
  EXPECT_EQ(client.right, 1024);
  EXPECT_EQ(client.bottom, 768);

  CGuiDesktop* desktop = GuiGetActiveDesktop();
  EXPECT_EQ(desktop->GetObjectRect(), (SRect{0, 0, 1024, 768}));
  EXPECT_EQ(desktop->GetClientRect(), (SRect{0, 0, 1023, 767}));
  EXPECT_EQ(g_pGui->m_aClipRects[0], (SRect{0, 0, 1024, 768}));
  EXPECT_EQ(GuiGetClipDepth(), 1);
  EXPECT_FALSE(g_pGui->m_bScaleMouse);
  EXPECT_TRUE(g_pGui->m_bResolutionSet);
}

TEST_F(GuiSystemTest, FullScreenSizeTheDisplayLacksChangesNothing) {
  Init();
  ASSERT_EQ(GuiSetResolution(800, 600, false), GUI_OK);
  RECT before{};
  GetWindowRect(Window(), &before);
  const LONG styleBefore = GetWindowLongA(Window(), GWL_STYLE);
  // Cleared so that any Reset found below would come from the refused size.
  XxxD3DNullClearCalls();
  // The mode is looked up before anything is touched. Settings, device, window and desktop
  // therefore all keep the values of the 800 x 600 call.
  EXPECT_EQ(GuiSetResolution(1234, 777, true), GUI_E_MODENOTFOUND);
  EXPECT_TRUE(XxxD3DNullCallsOf("IDirect3DDevice9::Reset").empty());
  EXPECT_EQ(g_pGui->m_Settings.nWidth, 800);
  EXPECT_EQ(g_pGui->m_Settings.nHeight, 600);
  EXPECT_EQ(g_pGui->m_Settings.bWindowed, 1);
  EXPECT_EQ(g_pGui->m_pDevice->GetPresentParameters().BackBufferWidth, 800u);
  EXPECT_TRUE(g_pGui->m_pDevice->IsWindowed());
  RECT after{};
  GetWindowRect(Window(), &after);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_EQ(GetWindowLongA(Window(), GWL_STYLE), styleBefore);
  EXPECT_EQ(GuiGetActiveDesktop()->GetObjectRect(), (SRect{0, 0, 800, 600}));
  // A size the display lists is taken.
  EXPECT_EQ(GuiSetResolution(1024, 768, true), GUI_OK);
  EXPECT_FALSE(g_pGui->m_pDevice->IsWindowed());
  // Full screen drops the caption and goes back to the bare popup style that the window was
  // created with.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(Window(), GWL_STYLE)) & ~WS_VISIBLE, WS_POPUP);
  EXPECT_EQ(GuiGetActiveDesktop()->GetObjectRect(), (SRect{0, 0, 1024, 768}));
}

TEST_F(GuiSystemTest, AFailedResetIsReturnedAndLeavesWindowAndDesktop) {
  Init();
  ASSERT_EQ(GuiSetResolution(800, 600, false), GUI_OK);
  RECT before{};
  GetWindowRect(Window(), &before);
  // Makes one coming Reset fail. The entry is used up by it, so the last call of this test
  // succeeds without any cleaning up.
  XxxD3DNullQueueReset(D3DERR_INVALIDCALL);
  const DWORD result = GuiSetResolution(1024, 768, false);
  // The caller gets the engine's own code for a failed reset, not the D3DERR_INVALIDCALL that
  // caused it.
  EXPECT_EQ(result, W3_E_RESETFAILED) << std::hex << result;
  RECT after{};
  GetWindowRect(Window(), &after);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_EQ(GuiGetActiveDesktop()->GetObjectRect(), (SRect{0, 0, 800, 600}));
  // The next change goes through.
  EXPECT_EQ(GuiSetResolution(1024, 768, false), GUI_OK);
  EXPECT_EQ(GuiGetActiveDesktop()->GetObjectRect(), (SRect{0, 0, 1024, 768}));
}

TEST_F(GuiSystemTest, AScreenTooSmallForTheWindowScalesTheMouse) {
  Init();
  // A client area of 1024 x 768 does not fit on this screen. The window becomes smaller than the
  // interface, and mouse positions need scaling between the two.
  XxxSetHeadlessScreenSize(800, 600);
  ASSERT_EQ(GuiSetResolution(1024, 768, false), GUI_OK);
  RECT client{};
  ASSERT_TRUE(GetClientRect(Window(), &client));
  EXPECT_LT(client.right, 1024);
  EXPECT_TRUE(g_pGui->m_bScaleMouse);
  // The desktop keeps the interface size.
  EXPECT_EQ(GuiGetActiveDesktop()->GetObjectRect(), (SRect{0, 0, 1024, 768}));
  XxxSetHeadlessScreenSize(1920, 1080);
  // The size is the same as before, but the call still places the window anew, finds that it fits
  // and turns the scaling off.
  ASSERT_EQ(GuiSetResolution(1024, 768, false), GUI_OK);
  EXPECT_FALSE(g_pGui->m_bScaleMouse);
}

TEST_F(GuiSystemTest, DisplayModeSetsTheFlagBitsAndTheDepth) {
  Init();
  // The last two arguments each steer one flag bit: the last one bit 0, the one before it bit 1.
  ASSERT_EQ(GuiSetDisplayMode(640, 480, false, 16, 0, false, true), GUI_OK);
  EXPECT_EQ(g_pGui->m_Settings.dwFlags & 0x3u, 0x1u);
  ASSERT_EQ(GuiSetDisplayMode(640, 480, false, 24, 0, true, false), GUI_OK);
  // Going from 0x1 to 0x2 shows that the bit of an argument that is now false is cleared and not
  // left over from the earlier call.
  EXPECT_EQ(g_pGui->m_Settings.dwFlags & 0x3u, 0x2u);
  EXPECT_EQ(g_pGui->m_Settings.byDepthCode, W3_DEPTH_D24S8);
  EXPECT_EQ(g_pGui->m_pDevice->GetPresentParameters().BackBufferWidth, 640u);
}

}  // namespace
