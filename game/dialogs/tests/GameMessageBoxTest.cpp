// The game's message box: which buttons its captions show and what they
// report, its width and height, how its text is cut, and that keys and
// bad layouts do not break it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/dialogs/GameMessageBox.h"
#include "game/dialogs/tests/GameDialogTestSupport.h"
#include "gui/GuiFont.h"
#include "gui/GuiInput.h"
#include "gui/GuiText.h"

namespace {

using gamedialog_test::GameDialogFixture;

// A box of 400 x 160 with the text at 10, the line at 70 (6 high) and the
// buttons 100 wide with gaps of 10.
constexpr char kBoxLayout[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Dialog Class="CGuiWindow" Name="Box" ObjectRect="0 0 400 160">
  <Property Name="TitleBarHeight">0</Property>
  <Children>
    <Object Class="Label" Name="Message" ObjectRect="10 10 +380 +40"/>
    <Object Class="Label" Name="BottomLine" ObjectRect="10 70 +380 +6"/>
    <Object Class="Button" Name="Button0" ObjectRect="10 100 +100 +30"/>
    <Object Class="Button" Name="Button1" ObjectRect="120 100 +100 +30"/>
    <Object Class="Button" Name="Button2" ObjectRect="230 100 +100 +30"/>
  </Children>
</Dialog>
)";

// What a box's handlers receive: "<handler>:<index>".
struct Results {
  // One list for all handlers, so it also records the order in which they were called.
  std::vector<std::string> seen;
  struct Handler {
    Results* results;
    std::string name;
    CGameMessageBox* box = nullptr;
    // Compares the sender with the box the handler expects, so a wrong sender spoils the text:
    // "h:0" becomes "h:stranger:0". A handler whose box is left null would report every real box
    // as a stranger.
    INT On(CGameMessageBox* from, INT index) {
      results->seen.push_back(name + (from == box ? ":" : ":stranger:") + std::to_string(index));
      return 0;
    }
  };
};

class GameMessageBoxTest : public GameDialogFixture {
 protected:
  // The layout has to be in place before a test body makes its first box.
  void SetUp() override {
    GameDialogFixture::SetUp();
    PutLayout(kBoxLayout);
  }
  void PutLayout(const char* text) { m_Files.Put(GAMEMESSAGEBOX_LAYOUT, std::vector<BYTE>(text, text + std::strlen(text))); }
  // Uses the default font, as the fitting below does, so expected widths follow the font instead
  // of being fixed numbers.
  static INT Width(const char* text) { return GuiMeasureText(GuiGetDefaultFont(), text, -1, -5, 0).x; }
};

// One caption takes the middle button and two take the outer ones, but the reported index counts
// captions, not places: "No" sits on button 2 and answers 1. A caption that measures no pixels
// counts as absent. With no captions the line is hidden too and the box ends at 73, which is 70 +
// 6 / 2, instead of 160.
TEST_F(GameMessageBoxTest, CaptionsChooseTheButtonsAndTheirIndexes) {
  struct Case {
    std::vector<const char*> captions;
    std::vector<bool> shown;
    std::vector<std::string> texts;     // of the shown buttons, left to right
    std::vector<std::string> answers;   // clicking each shown button, left to right
    INT height;
    bool line;
  };
  // "\x08" "FF00FF00": a colour mark alone, which measures no pixels.
  const Case cases[] = {
      {{"", "", ""}, {false, false, false}, {}, {}, 73, false},
      {{"OK", "", ""}, {false, true, false}, {"OK"}, {"h:0"}, 160, true},
      {{"Yes", "No", ""}, {true, false, true}, {"Yes", "No"}, {"h:0", "h:1"}, 160, true},
      {{"Yes", "No", "\x08" "FF00FF00"}, {true, false, true}, {"Yes", "No"}, {"h:0", "h:1"}, 160, true},
      {{"One", "Two", "Three"}, {true, true, true}, {"One", "Two", "Three"}, {"h:0", "h:1", "h:2"}, 160, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.captions[0]) + "/" + c.captions[1] + "/" + c.captions[2]);
    CGameMessageBox box("AskBox");
    Results results;
    Results::Handler handler{&results, "h", &box};
    CGameMessageBoxEventSink sink(&handler, &Results::Handler::On);
    box.m_ResultEvent.Add(&sink);
    box.SetMessage("Are you sure?", c.captions[0], c.captions[1], c.captions[2]);
    box.SetVisible(true);
    std::vector<std::string> texts;
    for (INT i = 0; i < CGameMessageBox::kButtonCount; ++i) {
      EXPECT_EQ(box.HasButton(i), c.shown[i]) << i;
      // Hidden buttons are skipped, so the texts and answers line up with the shown buttons from
      // left to right.
      if (!box.HasButton(i)) continue;
      texts.emplace_back(box.GetButton(i).GetText().GetText());
      box.GetButton(i).Click();
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(results.seen, c.answers);
    EXPECT_EQ(box.GetObjectRect().Height(), c.height);
    EXPECT_EQ(box.FindChild("BottomLine", true)->IsVisible(), c.line);
    EXPECT_EQ(box.GetText(), "Are you sure?");
  }
}

// SetMessage alone settles the sizes; the box is not shown here. All buttons share one width,
// taken from the widest caption but with at least 100 for the text.
TEST_F(GameMessageBoxTest, WidthFollowsTheWidestCaption) {
  const char* longCaption = "A caption far wider than a button";
  const INT wide = Width(longCaption);
  // Guards the table: a caption of 100 or less would make the last two rows expect the same as the
  // first.
  ASSERT_GT(wide, 100);
  struct Case {
    const char* captions[3];
    INT buttonText;  // B
  };
  const Case cases[] = {{{"Yes", "No", ""}, 100}, {{"Yes", longCaption, ""}, wide}, {{longCaption, "", ""}, wide}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.captions[1]);
    CGameMessageBox box("WideBox");
    box.SetMessage("Text", c.captions[0], c.captions[1], c.captions[2]);
    const INT button = c.buttonText + GAMEMESSAGEBOX_BUTTON_PADDING;
    // Counts three buttons and two gaps of 10 however many are shown. With B = 100 and padding 12
    // a button is 112 wide, so the content is 3 * 112 + 20 = 356.
    const INT content = 3 * button + 2 * 10;
    // The margin: the text's left edge plus the box's client left edge.
    const INT margin = 10 + box.GetClientRect().left;
    EXPECT_EQ(box.GetObjectRect().Width(), content + 2 * margin);
    EXPECT_EQ(box.GetMessageLabel().GetObjectRect(), (SRect{10, 10, 10 + content, 50}));
    for (INT i = 0; i < CGameMessageBox::kButtonCount; ++i) {
      // The hidden buttons are placed as well. With buttons of 112 the lefts are 10, 132 and 254.
      const INT left = 10 + i * (button + 10);
      EXPECT_EQ(box.GetButton(i).GetObjectRect(), (SRect{left, 100, left + button, 130})) << i;
    }
    // The line follows the change of the box's width.
    EXPECT_EQ(box.FindChild("BottomLine", true)->GetObjectRect(), (SRect{10, 70, 390 + content + 2 * margin - 400, 76}));
  }
}

// A picture of two frames is the one kind that adds caps, one frame's width of 16 on each side.
// One, three or no frames add nothing.
TEST_F(GameMessageBoxTest, AThreePartButtonPictureAddsItsCaps) {
  struct Case {
    int frames;
    INT cap;
  };
  for (const Case& c : {Case{2, 2 * 16}, Case{1, 0}, Case{3, 0}, Case{0, 0}}) {
    SCOPED_TRACE(c.frames);
    CW3Texture* picture = Icon("Gui\\cap" + std::to_string(c.frames) + "_000.tga", 16, 30, 0xFF808080u, c.frames);
    ASSERT_NE(picture, nullptr);
    CGameMessageBox box("CapBox");
    // Set before SetMessage, which computes the widths. It goes on button 0 alone, yet button 1 is
    // measured below, because the caps widen all the buttons alike.
    box.GetButton(0).SetBackground(picture);
    box.SetMessage("Text", "Yes", "No", "");
    // B = max(100 - cap, caption widths); every button B + cap + 12 wide.
    const INT text = std::max({100 - c.cap, Width("Yes"), Width("No")});
    // The caps come out of the minimum before they are added back. While the captions measure less
    // than 68, two frames give 68 + 32 + 12 = 112, the same as 100 + 0 + 12 without caps.
    EXPECT_EQ(box.GetButton(1).GetObjectRect().Width(), text + c.cap + 12);
  }
}

TEST_F(GameMessageBoxTest, ATextTooWideIsCutNeverWrapped) {
  const std::string longLine = "This line of the message is much too long for a box of this width, by far";
  // 356 is the content width with short captions. A line that fitted would leave the cutting
  // untested.
  ASSERT_GT(Width(longLine.c_str()), 356);
  // Cuts one line with the GUI's own fitting function, so the table checks that the box cuts to
  // 356 pixels and not how the cut is made.
  auto fitted = [](std::string text) {
    CXxxString s(text.c_str());
    GuiFitText(s, 356, GuiGetDefaultFont());
    return std::string(s.GetText());
  };
  struct Case {
    const char* what;
    std::string message;
    std::string shown;
  };
  // Each line is cut on its own and the break between them is kept, so a long first line does not
  // cost the second one its text.
  const Case cases[] = {
      {"fits", "Short", "Short"},
      {"fits on two lines", "Short\nAnd short", "Short\nAnd short"},
      {"one long line", longLine, fitted(longLine)},
      {"long first part", longLine + "\nShort", fitted(longLine) + "\nShort"},
      {"long second part", "Short\n" + longLine, "Short\n" + fitted(longLine)},
      {"both long", longLine + "\n" + longLine, fitted(longLine) + "\n" + fitted(longLine)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CGameMessageBox box("CutBox");
    box.SetMessage(c.message.c_str(), "Yes", "No", "");
    // GetText returns the text as cut, not the message that was passed in.
    EXPECT_EQ(box.GetText(), c.shown);
  }
  // The cut lines end in an ellipsis and fit.
  EXPECT_EQ(fitted(longLine).substr(fitted(longLine).size() - 3), "...");
  // The expected texts come from the same function that the cut relies on, so its result is
  // checked here on its own.
  EXPECT_LE(Width(fitted(longLine).c_str()), 356);
}

// The keys that confirm or cancel a plain dialog are answered with 1 here, so they go no further,
// but they neither close the box nor report a choice. The user has to click a button.
TEST_F(GameMessageBoxTest, KeysDoNothingOnAnOpenBox) {
  CGameMessageBox box("KeyBox");
  Results results;
  Results::Handler handler{&results, "h", &box};
  CGameMessageBoxEventSink sink(&handler, &Results::Handler::On);
  box.m_ResultEvent.Add(&sink);
  box.SetMessage("Really?", "Yes", "No", "");
  box.SetVisible(true);
  // The dispatcher sends keys to the modal object, so without this the loop would not be testing
  // the box.
  ASSERT_EQ(GuiGetModal(), &box);
  for (DWORD key : {27u, 13u, 32u}) {
    SGuiKeyEvent event;
    event.dwVirtualKey = key;
    EXPECT_EQ(GuiDispatchKeyEvent(event, 1), 1) << key;
    EXPECT_TRUE(box.IsVisible()) << key;
  }
  EXPECT_TRUE(results.seen.empty());
}

// Handlers are called in the order they were added, and each hears the click. The first click
// comes before the box is shown, so reporting does not depend on visibility. A handler that wants
// the box gone has to hide it itself.
TEST_F(GameMessageBoxTest, EveryHandlerHearsAClickInOrder) {
  CGameMessageBox box("TwoHandlers");
  Results results;
  Results::Handler first{&results, "first", &box};
  Results::Handler second{&results, "second", &box};
  CGameMessageBoxEventSink sink1(&first, &Results::Handler::On);
  CGameMessageBoxEventSink sink2(&second, &Results::Handler::On);
  box.m_ResultEvent.Add(&sink1);
  box.m_ResultEvent.Add(&sink2);
  box.SetMessage("Pick", "A", "B", "C");
  box.GetButton(1).Click();
  EXPECT_EQ(results.seen, (std::vector<std::string>{"first:1", "second:1"}));
  // The box never hides itself.
  box.SetVisible(true);
  box.GetButton(2).Click();
  EXPECT_TRUE(box.IsVisible());
}

// The first box is destroyed while shown, which has to release the game. With buttons of 112 the
// width is 356 plus the margins, and the top is (1024 - 160) / 2 = 432.
TEST_F(GameMessageBoxTest, TheBoxHoldsTheGameUnlessItsUserSaysNo) {
  RunGame(false);
  {
    CGameMessageBox box("QuitConfirmBox");
    EXPECT_EQ(box.GetDialogFlags(), 0x1Fu);
    EXPECT_STREQ(box.GetLayoutFile().GetText(), "Gui\\GameMessageBox.xml");
    EXPECT_STREQ(box.GetName().GetText(), "QuitConfirmBox");
    EXPECT_NE(g_pConsole->FindBindGroup("QuitConfirmBox"), nullptr);
    box.SetMessage("Quit?", "Yes", "No", "");
    box.SetVisible(true);
    EXPECT_EQ(box.GetParent(), GuiGetActiveDesktop());
    // Centred on the 1280 x 1024 desktop.
    const INT width = 3 * 112 + 2 * 10 + 2 * (10 + box.GetClientRect().left);
    EXPECT_EQ(box.GetObjectRect(), (SRect{(1280 - width) / 2, 432, (1280 - width) / 2 + width, 592}));
  }
  EXPECT_EQ(Sent(), (std::vector<std::string>{"request 0", "release 0"}));
  // Drops the first box's messages so that the last check speaks for the second box alone.
  Sent().clear();
  CGameMessageBox box("SaveConfirmBox");
  // The hold flag is taken away after construction but before the show, which is when the request
  // would be sent.
  box.SetDialogFlags(box.GetDialogFlags() & ~GAMEDIALOG_HOLD_GAME);
  box.SetMessage("Overwrite?", "Yes", "No", "");
  box.SetVisible(true);
  box.SetVisible(false);
  EXPECT_TRUE(Sent().empty());
}

// Three captions put all three buttons to use, so any button the layout broke or replaced would
// show up as a missing answer.
TEST_F(GameMessageBoxTest, BadLayoutsLeaveTheCodeMadeControlsWorking) {
  const std::vector<std::pair<const char*, std::string>> layouts = {
      {"unreadable", ""},
      {"not a layout", "Box"},
      {"lacks a button",
       "<Dialog Class=\"CGuiWindow\" Name=\"Box\" ObjectRect=\"0 0 400 160\"><Children>"
       "<Object Class=\"Button\" Name=\"Button0\" ObjectRect=\"10 100 +100 +30\"/></Children></Dialog>"},
      {"misnames a button",
       "<Dialog Class=\"CGuiWindow\" Name=\"Box\"><Children>"
       "<Object Class=\"Button\" Name=\"Button 1\" ObjectRect=\"10 100 +100 +30\"/></Children></Dialog>"},
      {"names a button twice",
       "<Dialog Class=\"CGuiWindow\" Name=\"Box\"><Children>"
       "<Object Class=\"Button\" Name=\"Button2\" ObjectRect=\"10 100 +100 +30\"/>"
       "<Object Class=\"Button\" Name=\"Button2\" ObjectRect=\"50 100 +100 +30\"/></Children></Dialog>"},
      {"gives a button another class",
       "<Dialog Class=\"CGuiWindow\" Name=\"Box\"><Children>"
       "<Object Class=\"Label\" Name=\"Button1\"/></Children></Dialog>"},
  };
  for (const auto& [what, text] : layouts) {
    SCOPED_TRACE(what);
    // Each row stores its text under the box's fixed layout path, so it has to happen before the
    // box is made.
    m_Files.Put(GAMEMESSAGEBOX_LAYOUT, std::vector<BYTE>(text.begin(), text.end()));
    CGameMessageBox box("BadLayoutBox");
    Results results;
    Results::Handler handler{&results, "h", &box};
    CGameMessageBoxEventSink sink(&handler, &Results::Handler::On);
    box.m_ResultEvent.Add(&sink);
    box.SetMessage("Still works", "A", "B", "C");
    box.SetVisible(true);
    EXPECT_TRUE(box.IsVisible());
    EXPECT_STREQ(box.GetName().GetText(), "BadLayoutBox");
    for (INT i = 0; i < CGameMessageBox::kButtonCount; ++i) {
      // Compares addresses: the child found by name must be the box's own button and not another
      // one made from the layout.
      EXPECT_EQ(box.FindChild(("Button" + std::to_string(i)).c_str(), false), &box.GetButton(i));
      box.GetButton(i).Click();
    }
    EXPECT_EQ(results.seen, (std::vector<std::string>{"h:0", "h:1", "h:2"}));
    EXPECT_EQ(box.GetText(), "Still works");
  }
}

}  // namespace
