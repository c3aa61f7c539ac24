// A text box on the desktop fed through the GUI's window procedure: a
// press on its shown scroll bar's thumb gives the bar (not a child of the
// box) the capture, and the drag that follows reaches the bar relative to
// its own corner and scrolls the box.
#include <gtest/gtest.h>

#include <string>

#include "gui/GuiDesktop.h"
#include "gui/controls/GuiTextBox.h"
#include "gui/tests/GuiInputFixture.h"

namespace {

class GuiTextBoxInputTest : public gui_test::GuiInputFixture {};

TEST_F(GuiTextBoxInputTest, DraggingTheBoxsBarThroughTheInputScrollsTheBox) {
  auto* box = new CGuiTextBox("Log", SRect{20, 20, 220, 120});
  Desktop()->AddChild(box);
  std::string text;
  for (int i = 0; i < 300; ++i) text += "line\n";
  box->AddLine(text.c_str(), '\n');
  box->SetCaretPos(0, 0);
  ASSERT_TRUE(box->IsVertBarShown());
  ASSERT_EQ(box->GetVertPos(), 0);
  const INT step = box->GetLineStep();
  const INT content = static_cast<INT>(box->GetContentHeight());
  ASSERT_EQ(content, step * 301);
  CGuiScrollBar* bar = box->GetVertBar();
  const SRect r = bar->GetObjectRect();
  const INT thumb = bar->GetThumbLength();
  const INT travel = bar->GetTrackLength() - thumb;
  // Press on the thumb (8 below the bar's top) and drag 30 pixels down.
  const INT x = 20 + r.left + 7;
  MoveTo(x, 20 + r.top + 8);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, Point(x, 20 + r.top + 8));
  EXPECT_EQ(GuiGetCapture(), bar);
  Send(WM_MOUSEMOVE, MK_LBUTTON, Point(x, 20 + r.top + 38));
  const DWORD expected = static_cast<DWORD>(30.0 / travel * bar->GetMaxValue());
  EXPECT_EQ(bar->GetValue(), expected);
  EXPECT_EQ(box->GetVertPos(), static_cast<INT>(expected));
  Send(WM_LBUTTONUP, 0, Point(x, 20 + r.top + 38));
  EXPECT_EQ(GuiGetCapture(), nullptr);
  EXPECT_EQ(box->GetVertPos(), static_cast<INT>(expected));
}

}  // namespace
