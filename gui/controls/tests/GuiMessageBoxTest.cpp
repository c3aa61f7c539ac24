/*
 * Sets up a message box on the test desktop and follows it through key presses, closing by code,
 * layout and the modal loop. Setup fixes the buttons and the geometry, so the layout tests read
 * the rectangles without showing the box, while the answer tests call Show or DoModal afterwards.
 * Closing is judged from several sides at once: the stored answer, visibility, membership of the
 * desktop, the GUI's modal window and what the event sinks heard. Expected widths come from
 * measuring the text with the font in use, not from fixed pixel numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gui/GuiDesktop.h"
#include "gui/GuiInput.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiMessageBox.h"
#include "gui/controls/tests/GuiControlsFixture.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Messages.h"

namespace {

using gui_controls_test::GuiControlsFixture;
using gui_controls_test::Key;

// Stands in for the box's listener. Each call is kept with its box and code in order of arrival,
// so an answer delivered twice shows up as an extra pair.
struct SAnswers {
  std::vector<std::pair<CGuiMessageBox*, INT>> heard;
  INT OnClosed(CGuiMessageBox* box, INT code) {
    heard.emplace_back(box, code);
    return 0;
  }
};

// ButtonWidth repeats the box's own rule, the measured label but at least 50, so the layout tests
// hold for whatever width the font gives a label.
class GuiMessageBoxTest : public GuiControlsFixture {
 protected:
  // The width a button gets for the answer's text.
  static INT ButtonWidth(INT code) { return std::max(Measure(GuiMessageBoxButtonText(code)).x, 50); }
};

// Enter and Space look for yes first, Escape for the declining answer, and where no such button
// exists the first button is taken. Other keys are left unused.
TEST_F(GuiMessageBoxTest, KeysCloseTheBoxWithTheUsualAnswerOrTheFirstButton) {
  struct SCase {
    const char* name;
    INT codes[3];
    DWORD key;
    INT answer;  // 0: the key is not used and the box stays open
  };
  // The order of the buttons matters only for the fallback: with {4, 3, 0} Enter answers 3
  // although 4 stands first, while {6, 2, 0} has no yes or ok and Enter takes 6, the first.
  const SCase cases[] = {
      {"cancel only, Enter takes the first button", {2, 0, 0}, VK_RETURN, 2},
      {"yes/no, Enter", {3, 4, 0}, VK_RETURN, 3},
      {"yes/no, Space", {3, 4, 0}, VK_SPACE, 3},
      {"yes/no, Escape", {3, 4, 0}, VK_ESCAPE, 4},
      {"ok only, Escape takes the first button", {1, 0, 0}, VK_ESCAPE, 1},
      {"abort/retry/ignore, Enter", {5, 6, 7}, VK_RETURN, 5},
      {"abort/retry/ignore, Escape", {5, 6, 7}, VK_ESCAPE, 7},
      {"retry/cancel, Enter takes retry", {6, 2, 0}, VK_RETURN, 6},
      {"no before yes, Enter still yes", {4, 3, 0}, VK_RETURN, 3},
      {"ok/cancel, a letter is not used", {1, 2, 0}, 'A', 0},
      {"ok/cancel, Tab is not used", {1, 2, 0}, VK_TAB, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new box for each row, so that an answer from the row before cannot pass for this one's.
    CGuiMessageBox box;
    box.Setup("Really?", "Question", c.codes[0], c.codes[1], c.codes[2], nullptr, false);
    box.Show(nullptr);
    ASSERT_TRUE(box.IsVisible());
    // The second argument is 0 for a released key and 1 for a pressed one. The release comes first
    // here to show that it is not used and leaves the box open.
    EXPECT_EQ(box.OnKeyEvent(Key(c.key), 0), 0) << "key-up";
    EXPECT_TRUE(box.IsVisible());
    EXPECT_EQ(box.OnKeyEvent(Key(c.key), 1), c.answer != 0 ? 1 : 0);
    EXPECT_EQ(box.GetAnswer(), c.answer);
    EXPECT_EQ(box.IsVisible(), c.answer == 0);
    // Closing also takes the box off the desktop; hiding alone would not be enough.
    EXPECT_EQ(GuiGetActiveDesktop()->IsChild(&box), c.answer == 0);
  }
}

TEST_F(GuiMessageBoxTest, SetupKeepsOnlyCodesOneToSevenAndLabelsTheirButtons) {
  CGuiMessageBox box;
  // The codes lie just outside both ends of the range 1 to 7 and at zero, and each leaves its
  // button hidden with code 0.
  box.Setup("Text", "Caption", 0, 8, -1, nullptr, false);
  for (INT i = 0; i < 3; ++i) {
    EXPECT_EQ(box.GetButtonCode(i), 0);
    EXPECT_FALSE(box.GetButton(i).IsVisible());
  }
  // The same box is set up again, so buttons hidden by the first call must come back. Codes 7, 1,
  // 4 are out of order on purpose: labels follow the position given, not the code's value.
  box.Setup("Text", "Caption", 7, 1, 4, nullptr, true);
  const char* texts[3] = {"Ignore", "Ok", "No"};
  for (INT i = 0; i < 3; ++i) {
    EXPECT_TRUE(box.GetButton(i).IsVisible());
    EXPECT_EQ(std::string(box.GetButton(i).GetText().GetText()), texts[i]);
  }
  EXPECT_EQ(std::string(box.GetCaption().GetText()), "Caption");
  EXPECT_EQ(std::string(box.GetTextLabel().GetText().GetText()), "Text");
  EXPECT_TRUE(box.IsModalBox());
  EXPECT_EQ(std::string(box.GetName().GetText()), "MessageBox");
  EXPECT_FALSE(box.GetCloseButton().IsVisible());
  EXPECT_FALSE(box.IsSizeable());
  EXPECT_TRUE(box.IsAlwaysOnTop());
}

TEST_F(GuiMessageBoxTest, CloseWithACodeNoButtonCarriesChangesNothing) {
  // 4 is a valid code that this box does not carry; 8, 100 and -3 are no codes at all. Both kinds
  // must be refused alike.
  for (const INT code : {4, 8, 100, -3}) {
    SCOPED_TRACE(code);
    CGuiMessageBox box;
    box.Setup("Save?", "", GUI_MB_OK, GUI_MB_CANCEL, 0, nullptr, true);
    SAnswers answers;
    CGuiMessageBoxEventSink sink(&answers, &SAnswers::OnClosed);
    box.Show(&sink);
    ASSERT_EQ(GuiGetModal(), &box);
    // A refused close has no partial effect: the box stays modal, on the desktop and unanswered,
    // and the sink hears nothing.
    EXPECT_FALSE(box.Close(code));
    EXPECT_TRUE(box.IsVisible());
    EXPECT_EQ(GuiGetModal(), &box);
    EXPECT_TRUE(GuiGetActiveDesktop()->IsChild(&box));
    EXPECT_EQ(box.GetAnswer(), 0);
    EXPECT_TRUE(answers.heard.empty());
    // A code it carries still closes it afterwards.
    EXPECT_TRUE(box.Close(GUI_MB_CANCEL));
    EXPECT_EQ(GuiGetModal(), nullptr);
    EXPECT_EQ(answers.heard, (std::vector<std::pair<CGuiMessageBox*, INT>>{{&box, GUI_MB_CANCEL}}));
  }
}

TEST_F(GuiMessageBoxTest, ShowWithTheSameSinkTwiceAnswersItOnce) {
  CGuiMessageBox box;
  box.Setup("Quit the game?", "Quit", GUI_MB_YES, GUI_MB_NO, 0, nullptr, false);
  SAnswers answers, other;
  CGuiMessageBoxEventSink sink(&answers, &SAnswers::OnClosed);
  CGuiMessageBoxEventSink otherSink(&other, &SAnswers::OnClosed);
  box.Show(&sink);
  // Showing an open box again is allowed. The sink is already known and is not added a second
  // time, whereas the different sink below is added.
  box.Show(&sink);
  box.Show(&otherSink);
  EXPECT_EQ(GuiGetFocus(), &box.GetButton(0));
  EXPECT_EQ(GuiGetModal(), nullptr) << "not modal without the flag";
  box.GetButton(1).Click();
  EXPECT_EQ(answers.heard, (std::vector<std::pair<CGuiMessageBox*, INT>>{{&box, GUI_MB_NO}}));
  EXPECT_EQ(other.heard, answers.heard);
  EXPECT_FALSE(box.IsVisible());
  // Shown again, the box answers again.
  box.Show(&sink);
  box.GetButton(0).Click();
  // One answer from each showing makes two. A sink registered twice by the repeated Show calls
  // would give more.
  EXPECT_EQ(answers.heard.size(), 2u);
  EXPECT_EQ(answers.heard.back().second, GUI_MB_YES);
}

TEST_F(GuiMessageBoxTest, ALongTextWidensTheBoxBeyondItsButtons) {
  const std::string text(60, 'W');
  CGuiMessageBox box;
  box.Setup(text.c_str(), "Long", GUI_MB_OK, 0, 0, nullptr, false);
  const SPoint measured = Measure(text.c_str());
  const SRect& r = box.GetObjectRect();
  // The 70 is a margin of 35 on each side of the text.
  EXPECT_EQ(r.Width(), measured.x + 70);
  // Makes sure the text, not the button, decided the width checked above.
  EXPECT_GT(measured.x, ButtonWidth(GUI_MB_OK));
  // Centred on the 1280 x 1024 desktop.
  EXPECT_EQ(r.left, (1280 - r.Width()) / 2);
  EXPECT_EQ(r.top, (1024 - r.Height()) / 2);
  // The label sits in the middle of the client width.
  const SRect& label = box.GetTextLabel().GetObjectRect();
  EXPECT_EQ(label.Width(), measured.x);
  EXPECT_EQ(label.left, (box.GetClientRect().Width() - measured.x) / 2);
}

TEST_F(GuiMessageBoxTest, AShortTextWithThreeButtonsIsAsWideAsTheButtonsGapsAndMargins) {
  CGuiMessageBox box;
  box.Setup("?", "", GUI_MB_ABORT, GUI_MB_RETRY, GUI_MB_IGNORE, nullptr, false);
  INT sum = 0, tallest = 0;
  for (INT i = 0; i < 3; ++i) {
    const SRect& b = box.GetButton(i).GetObjectRect();
    EXPECT_EQ(b.Width(), ButtonWidth(GUI_MB_ABORT + i)) << i;
    EXPECT_GE(b.Height(), 20);
    sum += b.Width();
    tallest = std::max(tallest, b.Height());
  }
  const SRect& r = box.GetObjectRect();
  // Two gaps of 10 between three buttons, and a margin of 35 at either side.
  EXPECT_EQ(r.Width(), sum + 2 * 10 + 2 * 35);
  EXPECT_EQ(r.Height(), box.GetTextLabel().GetObjectRect().Height() + tallest + 70);
  EXPECT_EQ(r.left, (1280 - r.Width()) / 2);
  // The buttons share the row: gap = (client width - 70 - total) / 4.
  const INT total = sum + 20;
  // What the row leaves over is split into four shares, one before each button and one after the
  // last. With a client area as wide as the box nothing is left over, and the first button starts
  // at 35.
  const INT gap = (box.GetClientRect().Width() - 70 - total) / 4;
  INT x = 35;
  for (INT i = 0; i < 3; ++i) {
    const SRect& b = box.GetButton(i).GetObjectRect();
    EXPECT_EQ(b.left, x + gap) << i;
    EXPECT_EQ(b.top, r.Height() - 35 - tallest) << i;
    x += gap + b.Width() + 10;
  }
}

// The title bar draws the caption 6 in from the left: a caption wider than
// the text and the buttons makes the box that wide plus 6 on the right, and
// the text and the button stay centred in it.
TEST_F(GuiMessageBoxTest, ACaptionWiderThanTheTextWidensTheBoxToShowItWhole) {
  const std::string caption(40, 'W');
  CGuiMessageBox box;
  box.Setup("Short.", caption.c_str(), GUI_MB_OK, 0, 0, nullptr, false);
  const INT captionWidth = Measure(caption.c_str()).x;
  // Without this the text would set the width and the caption rule would go untested.
  ASSERT_GT(captionWidth, Measure("Short.").x + 70);
  const SRect& r = box.GetObjectRect();
  EXPECT_EQ(r.Width(), captionWidth + 12);
  EXPECT_EQ(r.left, (1280 - r.Width()) / 2);
  const SRect& label = box.GetTextLabel().GetObjectRect();
  EXPECT_EQ(label.left, (box.GetClientRect().Width() - label.Width()) / 2);
  const SRect& ok = box.GetButton(0).GetObjectRect();
  // With one button the spare width splits into two shares, so the button starts one share after
  // the margin.
  EXPECT_EQ(ok.left, 35 + (box.GetClientRect().Width() - 70 - ok.Width()) / 2);
  // A caption narrower than the text changes nothing.
  box.Setup(caption.c_str(), "W", GUI_MB_OK, 0, 0, nullptr, false);
  // The long string is now the text, so the margins of 70 apply instead of the caption's 12.
  EXPECT_EQ(box.GetObjectRect().Width(), captionWidth + 70);
}

TEST_F(GuiMessageBoxTest, OneNarrowButtonIsWidenedToFiftyAndTwentyHigh) {
  CGuiMessageBox box;
  box.Setup("", "", GUI_MB_NO, 0, 0, nullptr, false);
  const SRect& b = box.GetButton(0).GetObjectRect();
  // The minimum is only put to the test if the label itself is narrower than 50.
  ASSERT_LT(Measure("No").x, 50);
  EXPECT_EQ(b.Width(), 50);
  EXPECT_GE(b.Height(), 20);
  EXPECT_FALSE(box.GetButton(1).IsVisible());
  EXPECT_FALSE(box.GetButton(2).IsVisible());
}

// DoModal keeps the GUI drawing until the box closes: a window on the
// desktop counts the frames and, at the third, posts a key to the render
// window or clicks a button.
TEST_F(GuiMessageBoxTest, DoModalRunsFramesUntilAKeyOrAButtonClosesTheBox) {
  struct SCase {
    const char* name;
    DWORD key;     // posted at the third frame; 0: button 2 is clicked
    INT answer;
  };
  const SCase cases[] = {
      {"Enter", VK_RETURN, GUI_MB_YES},
      {"Space", VK_SPACE, GUI_MB_YES},
      {"Escape", VK_ESCAPE, GUI_MB_NO},
      {"button", 0, GUI_MB_NO},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* watcher = new CGuiCustomWindow("Watcher", SRect{0, 0, 10, 10});
    // The desktop draws its children, so the watcher's hook runs once a frame inside DoModal,
    // which does not return to the test until the box closes.
    GuiGetActiveDesktop()->AddChild(watcher);
    CGuiMessageBox box;
    box.Setup("Continue?", "", GUI_MB_YES, GUI_MB_NO, 0, nullptr, true);
    int frames = 0;
    bool modalMeanwhile = false;
    watcher->m_DrawHooks.push_back([&]() -> INT {
      ++frames;
      // Overwritten on every frame, so it ends with the last frame's reading; a frame drawn after
      // the box had closed would turn it false.
      modalMeanwhile = GuiGetModal() == &box;
      if (frames == 3) {
        if (c.key != 0) {
          // Posted rather than handed to the box, so the key has to travel through the message
          // handling that DoModal itself keeps going.
          PostMessageA(Window(), WM_KEYDOWN, c.key, 1);
        } else {
          box.GetButton(1).Click();
        }
      }
      return 1;
    });
    EXPECT_EQ(box.DoModal(), c.answer);
    EXPECT_GE(frames, 3);
    // A posted key may be handled only after one more frame has been drawn, hence the fourth.
    EXPECT_LE(frames, 4);
    EXPECT_TRUE(modalMeanwhile);
    EXPECT_EQ(GuiGetModal(), nullptr);
    EXPECT_FALSE(box.IsVisible());
    // The hook refers to this pass's local variables, so the watcher must go before they do.
    delete watcher;
    GuiProcessKeyQueue();
  }
}

TEST_F(GuiMessageBoxTest, DoModalEndsWithNoAnswerWhenTheGuiQuits) {
  CGuiMessageBox box;
  box.Setup("Wait", "", GUI_MB_OK, 0, 0, nullptr, true);
  // Asked for before the loop starts. Nothing here would press a button, so the quit request alone
  // has to end DoModal, with 0 for no answer.
  GuiRequestQuit();
  EXPECT_EQ(box.DoModal(), 0);
  EXPECT_EQ(GuiGetModal(), nullptr);
}

TEST_F(GuiMessageBoxTest, DestroyingAShownModalBoxEndsItsModalState) {
  // Made with new so that it can be destroyed while still shown and modal. Its destructor must
  // clear the modal window and leave the desktop, or both would keep a dangling pointer.
  auto* box = new CGuiMessageBox;
  box->Setup("Bye", "", GUI_MB_OK, 0, 0, nullptr, true);
  box->Show(nullptr);
  ASSERT_EQ(GuiGetModal(), box);
  delete box;
  EXPECT_EQ(GuiGetModal(), nullptr);
  EXPECT_EQ(GuiGetActiveDesktop()->GetChildCount(), 0);
}

}  // namespace
