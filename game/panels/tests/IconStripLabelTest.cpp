// The icon strip label: its row of pictures and the tool tip of the cell
// under the mouse.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/panels/IconStripLabel.h"
#include "game/panels/tests/PanelTestSupport.h"

namespace {

using panel_test::PanelFixture;

// The position is relative to the label: in the tool tip test x = 0 hits the first cell of a label
// that starts at 200.
SGuiMouseEvent MouseAt(INT x, INT y) {
  SGuiMouseEvent event;
  event.x = x;
  event.y = y;
  return event;
}

class IconStripLabelTest : public PanelFixture {
 protected:
  // A label of 100 x 20 at (200, 300) without frame: its cells are 100
  // wide... unless the client area says otherwise.
  std::unique_ptr<CIconStripLabel> MakeStrip(const SRect& rect) {
    auto strip = std::make_unique<CIconStripLabel>("Strip", rect);
    strip->SetPropertyByName("Text", "");
    GuiGetActiveDesktop()->AddChild(strip.get());
    return strip;
  }
  // Puts a 16 by 16 picture and names it, so the log tells the items apart from the label's own
  // "other" quads.
  CW3Texture* Item(const char* name) {
    const std::string path = std::string("Gui\\Ikons\\") + name + ".tga";
    PutPicture(path, 16, 16);
    return Picture(path, name);
  }
};

TEST_F(IconStripLabelTest, PicturesFillCellsLeftToRightClippedAtTheEdge) {
  auto strip = MakeStrip(SRect{200, 300, 300, 320});
  // The client area sets the size of one cell, here 30 by 20, and the pictures are stretched to
  // it.
  strip->SetClientRect(SRect{0, 0, 30, 20});
  strip->AddItem(Item("b"), "B");
  // InsertItem puts its item at the front, so "a" comes before the "b" added earlier.
  strip->InsertItem(Item("a"), "A");
  // An item without a picture draws nothing but keeps its cell: "d" is the fourth item and starts
  // at 200 + 3 * 30 = 290.
  strip->AddItem(nullptr, "gap");
  strip->AddItem(Item("d"), "D");
  strip->AddItem(Item("e"), "E");  // 120 to 150: past the label's right edge
  DrawAlone(*strip);
  std::vector<std::string> log = DrawLog();
  // The label's own background and frame come first.
  std::vector<std::string> pictures;
  for (const std::string& quad : log) {
    if (quad.rfind("other", 0) != 0) pictures.push_back(quad);
  }
  EXPECT_EQ(pictures, (std::vector<std::string>{"a 200,300,230,320", "b 230,300,260,320", "d 290,300,320,320",
                                                "e 320,300,350,320"}));
  // The drawing stays inside the label: the device clips what lies beyond.
  EXPECT_EQ(GuiGetClipDepth(), 1);
}

TEST_F(IconStripLabelTest, ToolTipFollowsTheCellUnderTheMouse) {
  auto strip = MakeStrip(SRect{200, 300, 300, 320});
  strip->SetClientRect(SRect{0, 0, 25, 20});
  strip->AddItem(Item("a"), "A");
  strip->AddItem(nullptr, "no picture");
  strip->AddItem(Item("c"), "C");
  struct Case {
    INT x;
    const char* tip;
  };
  // With cells 25 wide, 24 is in cell 0, 25 in cell 1 and 74 in cell 2; 75 would be cell 3, which
  // has no item. -1 needs care, since -1 / 25 is 0 in C++ and would name the first cell.
  const Case cases[] = {{0, "A"}, {24, "A"}, {25, "no picture"}, {49, "no picture"}, {50, "C"}, {74, "C"}, {75, ""},
                        {99, ""}, {-1, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    // One label serves all rows, so the step from 74 to 75 also shows that an old tool tip is
    // cleared.
    strip->OnMouseEvent(MouseAt(c.x, 5));
    EXPECT_STREQ(strip->GetToolTip().GetText(), c.tip);
  }
}

TEST_F(IconStripLabelTest, AnEmptyClientAreaHasNoCells) {
  auto strip = MakeStrip(SRect{200, 300, 300, 320});
  // The cell width is 0 here, so the label must not divide by it to find the cell.
  strip->SetClientRect(SRect{0, 0, 0, 20});
  strip->AddItem(Item("a"), "A");
  strip->OnMouseEvent(MouseAt(10, 5));
  EXPECT_STREQ(strip->GetToolTip().GetText(), "");
}

TEST_F(IconStripLabelTest, ClearLeavesNoTextPictureOrToolTip) {
  auto strip = MakeStrip(SRect{200, 300, 300, 320});
  strip->SetClientRect(SRect{0, 0, 25, 20});
  strip->SetPropertyByName("Text", "Effects");
  // Lays the caption out first, so that Clear has finished text to remove and not just a string.
  strip->LayoutText(strip->GetAlign());
  strip->AddItem(Item("a"), "A");
  strip->OnMouseEvent(MouseAt(3, 3));
  ASSERT_STREQ(strip->GetToolTip().GetText(), "A");
  strip->Clear();
  EXPECT_STREQ(strip->GetText().GetText(), "");
  EXPECT_TRUE(strip->GetItems().empty());
  EXPECT_STREQ(strip->GetToolTip().GetText(), "");
  DrawAlone(*strip);
  for (const std::string& quad : DrawLog()) EXPECT_EQ(quad.rfind("other", 0), 0u) << quad;
  EXPECT_EQ(TextBatches(), 0);
  // The mouse goes back to where "A" was, to show that the item itself is gone and not only its
  // tip.
  strip->OnMouseEvent(MouseAt(3, 3));
  EXPECT_STREQ(strip->GetToolTip().GetText(), "");
}

}  // namespace
