// The front end's message box on the recording GUI with the sample data's
// "Gui\MenuMessageBox.xml": its buttons by result id, the result binding
// of a modal run, its keys, and the answer the platform's answerer gives a
// box nobody can see.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/GuiInteraction.h"
#include "gui/GuiRetiredObjects.h"
#include "gui/controls/GuiLabel.h"
#include "menus/MenuFrame.h"
#include "menus/MenuMessageBox.h"
#include "menus/tests/MenuTestSupport.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32MessageBox.h"

namespace {

// One call of the answerer. The texts are copied into strings, as the call hands over plain
// pointers.
struct SAsked {
  std::string text;
  std::string caption;
  UINT type = 0;
};

// Stands in for the platform's message box: it notes what is asked and answers with m_nAnswer. The
// two result sinks write to separate lists, so a test can tell which binding was called.
class MenuMessageBoxTest : public menus_test::MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    m_Files.Put(MENUMESSAGEBOX_LAYOUT, menus_test::SourceBytes("data/gui/MenuMessageBox.xml"));
    // The fixture passes itself as the context, so TearDown must remove the answerer before the
    // fixture is gone.
    XxxSetMessageBoxAnswerer(&Answer, this);
  }
  void TearDown() override {
    XxxSetMessageBoxAnswerer(nullptr, nullptr);
    MenuFixture::TearDown();
  }

  // It is static because it is installed as a plain function pointer; the context leads back to
  // the fixture. An answer of 0 leaves the choice to the box's default.
  static int Answer(void* context, HWND, LPCSTR text, LPCSTR caption, UINT type) {
    auto* test = static_cast<MenuMessageBoxTest*>(context);
    test->m_Asked.push_back({text, caption, type});
    return test->m_nAnswer;
  }
  INT OnResult(CMenuMessageBox* box, INT id) {
    m_Results.push_back(id);
    m_pAnswered = box;
    return 0;
  }
  INT OnOtherResult(CMenuMessageBox*, INT id) {
    m_OtherResults.push_back(id);
    return 0;
  }
  // The shown buttons' captions by their places.
  static std::vector<std::string> Captions(CMenuMessageBox& box) {
    std::vector<std::string> captions;
    // A hidden button counts as "-", whatever caption it may still hold from an earlier Show.
    for (INT i = 0; i < CMenuMessageBox::kButtonCount; ++i)
      captions.push_back(box.GetButton(i)->IsVisible() ? box.GetButton(i)->GetText().GetText() : "-");
    return captions;
  }

  int m_nAnswer = 0;
  std::vector<SAsked> m_Asked;
  std::vector<INT> m_Results;
  std::vector<INT> m_OtherResults;
  CMenuMessageBox* m_pAnswered = nullptr;
  CMenuMessageBoxEventSink m_ResultSink{this, &MenuMessageBoxTest::OnResult};
  CMenuMessageBoxEventSink m_OtherSink{this, &MenuMessageBoxTest::OnOtherResult};
};

// The places depend on how many known ids are given: one takes the middle, two take the ends,
// three take all in order. Unknown ids drop out first, so 8, 1, -1 counts as the one button 1 and
// puts Ok in the middle.
TEST_F(MenuMessageBoxTest, TheIdsNameTheButtonsAndTheirCaptions) {
  struct SCase {
    const char* name;
    INT ids[3];
    std::vector<std::string> captions;
    std::vector<INT> placed;
  };
  const SCase cases[] = {
      {"one button sits in the middle", {1, 0, 0}, {"-", "Ok", "-"}, {0, 1, 0}},
      {"two at the ends", {3, 4, 0}, {"Yes", "-", "No"}, {3, 0, 4}},
      {"three in order", {5, 6, 7}, {"Abort", "Retry", "Ignore"}, {5, 6, 7}},
      {"Cancel", {2, 0, 0}, {"-", "Cancel", "-"}, {0, 2, 0}},
      {"an unknown id gives no button", {8, 1, -1}, {"-", "Ok", "-"}, {0, 1, 0}},
      {"no button", {0, 0, 0}, {"-", "-", "-"}, {0, 0, 0}},
  };
  CMenuMessageBox box;
  EXPECT_TRUE(box.Create());
  // The same box is shown again for every case, so buttons and captions left over from the case
  // before would be noticed.
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    box.Show("The game could not be created.", "Create game", c.ids[0], c.ids[1], c.ids[2]);
    EXPECT_EQ(Captions(box), c.captions);
    for (INT i = 0; i < 3; ++i) EXPECT_EQ(box.GetButtonId(i), c.placed[static_cast<size_t>(i)]) << i;
    EXPECT_TRUE(box.IsOpen());
    EXPECT_STREQ(box.GetName().GetText(), "MessageBox");
    EXPECT_STREQ(box.GetCaptionLabel()->GetText().GetText(), "Create game");
    EXPECT_STREQ(box.GetTextLabel()->GetText().GetText(), "The game could not be created.");
    // Shown on the active desktop, centred; not modal without Run.
    EXPECT_EQ(box.GetParent(), GuiGetActiveDesktop());
    // The box is 500 wide on a desktop of 1280, which puts its left edge at 390.
    EXPECT_EQ(box.GetObjectRect().left, (1280 - 500) / 2);
    EXPECT_EQ(GuiGetModal(), nullptr);
    box.Close(0);
  }
  // The box is a local variable; it is taken off the desktop before it ends, or the desktop would
  // keep a pointer to it.
  GuiGetActiveDesktop()->RemoveChild(&box);
}

TEST_F(MenuMessageBoxTest, RunHandsThePressedIdToTheOneResultBindingAndClosesTheBox) {
  // This box is made with new, so that the test can destroy it and look at the sink afterwards.
  auto* box = new CMenuMessageBox();
  box->Create();
  box->Show("Leave the room?", "", MENUMB_YES, MENUMB_NO, 0, "Question");
  box->Run(&m_OtherSink);
  // A second run replaces the binding.
  box->Run(&m_ResultSink);
  EXPECT_EQ(GuiGetModal(), box);
  EXPECT_STREQ(box->GetName().GetText(), "Question");
  box->FindButtonOfId(MENUMB_NO)->Click();
  EXPECT_EQ(m_Results, (std::vector<INT>{MENUMB_NO}));
  EXPECT_TRUE(m_OtherResults.empty());
  EXPECT_EQ(m_pAnswered, box);
  EXPECT_FALSE(box->IsOpen());
  EXPECT_EQ(GuiGetModal(), nullptr);
  // A closed box cannot be closed again; the headless answer was dropped.
  EXPECT_FALSE(box->Close(MENUMB_YES));
  // An answer left over from either run would come at this frame; the one result and the empty
  // list of questions show that it does not.
  ASSERT_TRUE(RunMenuFrame());
  EXPECT_EQ(m_Results.size(), 1u);
  EXPECT_TRUE(m_Asked.empty());
  // Destroyed, it lets its bindings go.
  delete box;
  EXPECT_EQ(m_ResultSink.GetList(), nullptr);
}

// The box's ids become one of the platform's button sets, and the platform's answer becomes an id
// again. The platform's Yes/No set begins with Yes, so a box whose first button is No asks with
// the second button as the default. IDOK is no answer to Yes and No and gives the first button.
// Cancel alone fits no set, so nobody is asked.
TEST_F(MenuMessageBoxTest, NobodySeesTheBoxSoTheAnswererAnswersItAtTheNextFrame) {
  struct SCase {
    const char* name;
    INT ids[3];
    int answer;  // the platform's id; 0 takes the default
    bool asked;
    UINT type;
    INT result;
  };
  const SCase cases[] = {
      {"Ok", {1, 0, 0}, 0, true, MB_OK, MENUMB_OK},
      {"Ok and Cancel, Cancel chosen", {1, 2, 0}, IDCANCEL, true, MB_OKCANCEL, MENUMB_CANCEL},
      {"Yes and No, No chosen", {3, 4, 0}, IDNO, true, MB_YESNO, MENUMB_NO},
      {"No first is the default", {4, 3, 0}, 0, true, MB_YESNO | MB_DEFBUTTON2, MENUMB_NO},
      {"Yes, No and Cancel", {3, 4, 2}, IDYES, true, MB_YESNOCANCEL, MENUMB_YES},
      {"Abort, Retry and Ignore", {5, 6, 7}, IDRETRY, true, MB_ABORTRETRYIGNORE, MENUMB_RETRY},
      {"Retry and Cancel", {6, 2, 0}, IDCANCEL, true, MB_RETRYCANCEL, MENUMB_CANCEL},
      {"an answer that is no button: the default", {3, 4, 0}, IDOK, true, MB_YESNO, MENUMB_YES},
      {"Cancel alone: its first button, nobody asked", {2, 0, 0}, IDOK, false, 0, MENUMB_CANCEL},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_Asked.clear();
    m_Results.clear();
    m_nAnswer = c.answer;
    CMenuMessageBox box;
    box.Create();
    box.Show("Connection lost", "Network", c.ids[0], c.ids[1], c.ids[2]);
    box.Run(&m_ResultSink);
    // Run itself gives no result; it comes at the next frame, after the caller has had time to
    // finish its own work.
    EXPECT_TRUE(m_Results.empty());
    ASSERT_TRUE(RunMenuFrame());
    EXPECT_EQ(m_Results, (std::vector<INT>{c.result}));
    if (c.asked) {
      ASSERT_EQ(m_Asked.size(), 1u);
      EXPECT_EQ(m_Asked[0].type, c.type);
      EXPECT_EQ(m_Asked[0].text, "Connection lost");
      EXPECT_EQ(m_Asked[0].caption, "Network");
    } else {
      EXPECT_TRUE(m_Asked.empty());
    }
    EXPECT_FALSE(box.IsOpen());
    // A second frame must not answer the closed box again.
    ASSERT_TRUE(RunMenuFrame());
    EXPECT_EQ(m_Results.size(), 1u);
    if (box.GetParent() != nullptr) box.GetParent()->RemoveChild(&box);
  }
}

// With no button there is nothing to answer, so the frame leaves the box open and modal work can
// go on behind it. The owner ends it with Close, and the id given there reaches the binding like a
// pressed button's.
TEST_F(MenuMessageBoxTest, ABoxWithoutButtonsWaitsForItsOwner) {
  CMenuMessageBox box;
  box.Create();
  box.Show("Joining the game...", "Join", 0);
  box.Run(&m_ResultSink);
  ASSERT_TRUE(RunMenuFrame());
  EXPECT_TRUE(box.IsOpen());
  EXPECT_TRUE(m_Asked.empty());
  EXPECT_TRUE(box.Close(MENUMB_CANCEL));
  EXPECT_EQ(m_Results, (std::vector<INT>{MENUMB_CANCEL}));
  GuiGetActiveDesktop()->RemoveChild(&box);
}

TEST_F(MenuMessageBoxTest, ABoxOnTheDesktopGoesAwayAfterItsAnswer) {
  // The count is taken before the box is made, to show at the end that nothing stays on the
  // desktop.
  const INT before = GuiGetActiveDesktop()->GetChildCount();
  m_nAnswer = IDYES;
  // The caller gets the box's event list and not the box. The reference holds only as long as the
  // box does, so the sink is added at once.
  CMenuMessageBoxEventList& result = CMenuMessageBox::ShowOnDesktop("Leave the clan?", "", MENUMB_YES, MENUMB_NO);
  result.Add(&m_ResultSink);
  ASSERT_NE(m_ResultSink.GetList(), nullptr);
  CGuiObject* shown = GuiGetActiveDesktop()->FindChild("MessageBox", false);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(GuiGetModal(), shown);
  ASSERT_TRUE(RunMenuFrame());
  EXPECT_EQ(m_Results, (std::vector<INT>{MENUMB_YES}));
  // After its answer the box is retired but not yet deleted, so the pointer still names it here.
  EXPECT_TRUE(GuiIsObjectRetired(shown));
  // The next frame deletes it; its event lets the sink go.
  ASSERT_TRUE(RunMenuFrame());
  EXPECT_EQ(GuiGetActiveDesktop()->FindChild("MessageBox", false), nullptr);
  EXPECT_EQ(GuiGetActiveDesktop()->GetChildCount(), before);
  EXPECT_EQ(m_ResultSink.GetList(), nullptr);
}

// Enter takes the first button. Escape takes Cancel or No if the box has one, or else the only
// button; Abort, Retry and Ignore offer neither, so the box stays open. A held key, which arrives
// as a repeat, presses nothing.
TEST_F(MenuMessageBoxTest, EnterPressesTheFirstButtonAndEscapeTheCancellingOne) {
  struct SCase {
    const char* name;
    INT ids[3];
    DWORD key;
    bool repeat;
    INT result;  // 0: still open
  };
  const SCase cases[] = {
      {"Enter", {3, 4, 0}, VK_RETURN, false, MENUMB_YES},
      {"Escape: No", {3, 4, 0}, VK_ESCAPE, false, MENUMB_NO},
      {"Escape: Cancel", {1, 2, 0}, VK_ESCAPE, false, MENUMB_CANCEL},
      {"Escape: the only button", {1, 0, 0}, VK_ESCAPE, false, MENUMB_OK},
      {"Escape: nothing to cancel", {5, 6, 7}, VK_ESCAPE, false, 0},
      {"held Enter", {1, 2, 0}, VK_RETURN, true, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_Results.clear();
    CMenuMessageBox box;
    box.Create();
    box.Show("Text", "Caption", c.ids[0], c.ids[1], c.ids[2]);
    box.Run(&m_ResultSink);
    box.OnKeyEvent(gui_controls_test::Key(c.key, c.repeat), 1);
    EXPECT_EQ(m_Results.empty() ? 0 : m_Results[0], c.result);
    EXPECT_EQ(box.IsOpen(), c.result == 0);
    // This closes the boxes that their key left open; the result was checked before, so the 0 does
    // not disturb it.
    box.Close(0);
    if (box.GetParent() != nullptr) box.GetParent()->RemoveChild(&box);
  }
}

TEST_F(MenuMessageBoxTest, WithoutItsLayoutTheBoxStillWorks) {
  // The broken XML replaces the layout that SetUp put there, so Create fails, but the box must
  // still show, wrap its text and give a result.
  m_Files.Put(MENUMESSAGEBOX_LAYOUT, {'<', 'x'});
  CMenuMessageBox box;
  EXPECT_FALSE(box.Create());
  box.Show("A long text that the box has to wrap into the width of its text label, over more than one line.",
           "Caption", MENUMB_OK);
  // The text passed in holds no line break, so one found here comes from the wrapping.
  EXPECT_NE(std::string(box.GetTextLabel()->GetText().GetText()).find('\n'), std::string::npos);
  box.Run(&m_ResultSink);
  box.FindButtonOfId(MENUMB_OK)->Click();
  EXPECT_EQ(m_Results, (std::vector<INT>{MENUMB_OK}));
  GuiGetActiveDesktop()->RemoveChild(&box);
}

}  // namespace
