/*
 * Checks modal message boxes and free-standing box windows without a user or a screen. Modal boxes
 * end in the fixture's answerer, which keeps their texts and replies No. Box windows stay open
 * after they are created, and their layout, texts and button state are read back through
 * XxxGetBoxWindowState. The last test registers top-level windows by hand to see which of them are
 * minimised and how they come back.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/errors/XxxMessageBox.h"

namespace {

class BoxTest : public ::testing::Test {
 protected:
  static void Quiet(void*, LPCSTR) {}
  // A plain function pointer has no object, so the fixture comes in as the context that SetUp
  // registers.
  static int Answer(void* context, HWND, LPCSTR text, LPCSTR caption, UINT) {
    auto* self = static_cast<BoxTest*>(context);
    self->m_text = text;
    self->m_caption = caption;
    return IDNO;
  }
  void SetUp() override {
    XxxSetMessageBoxLogger(Quiet, nullptr);
    XxxSetMessageBoxAnswerer(Answer, this);
  }
  // The answerer holds a pointer to this fixture, so it has to be taken off before the object is
  // gone.
  void TearDown() override {
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    XxxSetMessageBoxLogger(nullptr, nullptr);
  }
  // If the window no longer exists, the check is recorded as failed and a zeroed state is
  // returned, so the caller's comparisons still run.
  static SXxxBoxWindowState State(HWND window) {
    SXxxBoxWindowState state{};
    EXPECT_TRUE(XxxGetBoxWindowState(window, &state));
    return state;
  }
  std::string m_text, m_caption;
};

}  // namespace

TEST_F(BoxTest, ModalBoxPassesUtf8TextsAsTheyAre) {
  EXPECT_EQ(XxxMessageBox(nullptr, "Fájl törölve?", "Vorna – Üzenet", MB_YESNO), IDNO);
  EXPECT_EQ(m_text, "Fájl törölve?");
  EXPECT_EQ(m_caption, "Vorna – Üzenet");
  EXPECT_EQ(XxxMessageBox(nullptr, nullptr, "c", MB_YESNO), IDNO);
  // A null text reaches the box as an empty string.
  EXPECT_EQ(m_text, "");
}

TEST_F(BoxTest, BoxWindowLayout) {
  // "Loading" is 7 x 6 x 0.75 = 31.5, rounded to 32 wide, and 13 x 0.75 = 9.75, rounded to 10
  // high. With 16 on either side that makes 64. With a button the width is at least 90 + 32 = 122,
  // and the text is centred at (122 - 32) / 2 = 45. Three lines give 29.25, so 29. An empty text
  // has no width but keeps the height of one line.
  struct SCase {
    const char* text;
    bool withClose;
    int clientWidth, clientHeight;
    RECT textRect;
  } cases[] = {
      // 7 characters of 6 pixels, 13-pixel lines, scaled by 72/96.
      {"Loading", true, 122, 84, {45, 16, 77, 26}},
      {"Loading", false, 64, 34, {16, 16, 48, 26}},
      // The widest line and the number of lines; 40 x 6 x 0.75 = 180.
      {"short\n0123456789012345678901234567890123456789\nx", true, 212, 88, {16, 16, 196, 45}},
      {"", false, 32, 34, {16, 16, 16, 26}},
  };
  for (const SCase& c : cases) {
    HWND window = XxxMessageBoxWindow(nullptr, c.text, "Please wait", c.withClose);
    ASSERT_NE(window, nullptr) << c.text;
    const SXxxBoxWindowState state = State(window);
    EXPECT_EQ(state.clientWidth, c.clientWidth) << c.text;
    EXPECT_EQ(state.clientHeight, c.clientHeight) << c.text;
    EXPECT_STREQ(state.caption, "Please wait");
    ASSERT_EQ(state.controlCount, c.withClose ? 2 : 1);
    const SXxxBoxControl& text = state.controls[0];
    EXPECT_EQ(text.id, XXX_BOX_TEXT_ID);
    EXPECT_STREQ(text.text, c.text);
    EXPECT_EQ(text.rect.left, c.textRect.left) << c.text;
    EXPECT_EQ(text.rect.top, c.textRect.top) << c.text;
    EXPECT_EQ(text.rect.right, c.textRect.right) << c.text;
    EXPECT_EQ(text.rect.bottom, c.textRect.bottom) << c.text;
    if (c.withClose) {
      const SXxxBoxControl& close = state.controls[1];
      EXPECT_EQ(close.id, XXX_BOX_CLOSE_ID);
      EXPECT_STREQ(close.text, "Close");
      // For "Loading" the button starts at (122 - 90) / 2 = 16 across and 10 + 24 = 34 down; under
      // the three-line text at 61 and 53.
      EXPECT_EQ(close.rect.left, (c.clientWidth - 90) / 2);
      EXPECT_EQ(close.rect.top, c.textRect.bottom - c.textRect.top + 24);
      EXPECT_EQ(close.rect.right - close.rect.left, 90);
      EXPECT_EQ(close.rect.bottom - close.rect.top, 25);
    }
    // The style is compared as a whole, so one bit more or less fails. It has to be read before
    // the box is closed.
    EXPECT_EQ(GetWindowLongA(window, GWL_EXSTYLE), static_cast<LONG>(WS_EX_WINDOWEDGE | WS_EX_TOPMOST | WS_EX_DLGMODALFRAME));
    XxxMessageBoxWindowClose(window);
    EXPECT_FALSE(IsWindow(window));
  }
}

TEST_F(BoxTest, MultibyteCharactersTakeOneWidthEach) {
  // Both texts have 28 characters, but the four accented letters take two bytes each, 32 bytes in
  // all. Measured by bytes the second box would be 144 wide instead of 126.
  HWND ascii = XxxMessageBoxWindow(nullptr, "Toltes folyik, kerem varjon!", "x", false);
  HWND accented = XxxMessageBoxWindow(nullptr, "Töltés folyik, kérem várjon!", "Üzenet", false);
  EXPECT_EQ(State(ascii).clientWidth, State(accented).clientWidth);
  EXPECT_STREQ(State(accented).caption, "Üzenet");
  XxxMessageBoxWindowClose(ascii);
  XxxMessageBoxWindowClose(accented);
}

TEST_F(BoxTest, CloseButtonDestroysUnlessGreyed) {
  HWND window = XxxMessageBoxWindow(nullptr, "Saving", "Vorna", true);
  ASSERT_NE(window, nullptr);
  XxxMessageBoxWindowEnableClose(window, false);
  EXPECT_FALSE(State(window).controls[1].enabled);
  // A greyed button refuses the press and the box stays open, while its text can still be changed.
  EXPECT_FALSE(XxxPressBoxButton(window, XXX_BOX_CLOSE_ID));
  EXPECT_TRUE(IsWindow(window));

  XxxMessageBoxWindowSetText(window, "Saved");
  EXPECT_STREQ(State(window).controls[0].text, "Saved");

  XxxMessageBoxWindowEnableClose(window, true);
  EXPECT_TRUE(XxxPressBoxButton(window, XXX_BOX_CLOSE_ID));
  EXPECT_FALSE(IsWindow(window));
  // Calls on a closed box do nothing.
  XxxMessageBoxWindowSetText(window, "late");
  SXxxBoxWindowState state{};
  // The handle is stale by now: setting a text is accepted quietly, and reading the state reports
  // failure.
  EXPECT_FALSE(XxxGetBoxWindowState(window, &state));
}

TEST_F(BoxTest, MinimizesOnlyTopLevelTopmostWindows) {
  auto proc = [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
  HWND game = XxxCreateMessageWindow(proc);
  HWND normal = XxxCreateMessageWindow(proc);
  HWND child = XxxCreateMessageWindow(proc);
  const RECT gameRect = {10, 20, 810, 620};
  // Each of the other two windows misses one condition: normal is not topmost, and child is
  // topmost but not top-level.
  ASSERT_TRUE(XxxRegisterTopLevelWindow(game, WS_POPUP, WS_EX_TOPMOST, gameRect, nullptr, nullptr));
  ASSERT_TRUE(XxxRegisterTopLevelWindow(normal, WS_POPUP, 0, gameRect, nullptr, nullptr));
  ASSERT_TRUE(XxxRegisterTopLevelWindow(child, WS_CHILD, WS_EX_TOPMOST, gameRect, nullptr, nullptr));
  // ShowCursor returns the count after its change, so one less is the count before. The next line
  // takes the change back.
  const int cursor = ShowCursor(TRUE) - 1;
  ShowCursor(FALSE);

  WINDOWPLACEMENT placement{};
  EXPECT_EQ(XxxMinimizeTopmostWindows(&placement), game);
  EXPECT_EQ(placement.length, sizeof(WINDOWPLACEMENT));
  // The placement is read before the window is minimised; otherwise it would hold the minimised
  // state and could not bring the window back.
  EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL)) << "the placement from before";
  EXPECT_EQ(placement.rcNormalPosition.right, 810);
  EXPECT_TRUE(IsIconic(game));
  EXPECT_FALSE(IsIconic(normal));
  EXPECT_FALSE(IsIconic(child));
  // Minimising raised the count by one, so lowering it once has to return the count noted above.
  EXPECT_EQ(ShowCursor(FALSE), cursor) << "one ShowCursor(TRUE) for the one window";  // and undone

  // Restoring the placement brings the window back.
  EXPECT_TRUE(SetWindowPlacement(game, &placement));
  EXPECT_FALSE(IsIconic(game));

  // With all three windows gone there is nothing to minimise. The result is null, yet the length
  // of the placement is still filled in.
  for (HWND window : {game, normal, child}) DestroyWindow(window);
  WINDOWPLACEMENT untouched{};
  EXPECT_EQ(XxxMinimizeTopmostWindows(&untouched), nullptr);
  EXPECT_EQ(untouched.length, sizeof(WINDOWPLACEMENT));
}
