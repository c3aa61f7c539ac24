// The scenario message window: its buttons and box from the captions, and
// the answer that goes into the trigger variable and lets the game run.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/dialogs/ScenarioMessageWindow.h"
#include "game/dialogs/tests/GameDialogTestSupport.h"
#include "gui/GuiDesktop.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gui/GuiRetiredObjects.h"
#include "triggers/ScenarioTriggers.h"
#include "triggers/TriggerTextActions.h"
#include "triggers/TriggerVariables.h"

namespace {

using gamedialog_test::GameDialogFixture;

// Exercises the scenario message window in two ways: by calling Show on a window the test owns and
// measuring the layout, and by going through the installed opener and clicking a button. In the
// second way opening sends a hold request, and the click hands an answer to the answer store,
// sends the release and retires the window. The fixture puts a recorder in place of the default
// store, and its list is static because a plain function pointer carries no state. A window still
// open at the end belongs to nobody in the test body, so TearDown takes it away.
std::vector<std::pair<LONG, float>>& Answers() {
  static std::vector<std::pair<LONG, float>> answers;
  return answers;
}
void RecordAnswer(LONG slot, float answer) { Answers().emplace_back(slot, answer); }

class ScenarioMessageTest : public GameDialogFixture {
 protected:
  void SetUp() override {
    GameDialogFixture::SetUp();
    Answers().clear();
    SetScenarioAnswerStore(&RecordAnswer);
  }
  void TearDown() override {
    // A test that never clicks, or that stops at a failed ASSERT after opening, leaves the window
    // behind. It leaves its parent before the delete, so the parent is not left holding a dead
    // child.
    if (CScenarioMessageWindow* open = GetOpenScenarioMessage()) {
      if (CGuiObject* parent = open->GetParent()) parent->RemoveChild(open);
      delete open;
    }
    // A window closed by a click is only retired. It is deleted here, before the base fixture is
    // torn down.
    GuiDeleteRetiredObjects();
    InstallScenarioMessageOpener(false);
    SetScenarioAnswerStore(nullptr);
    GameDialogFixture::TearDown();
  }
  static int VisibleButtons(CScenarioMessageWindow& box) {
    int n = 0;
    for (INT i = 0; i < 3; ++i) n += box.GetButton(i).IsVisible() ? 1 : 0;
    return n;
  }
};

TEST_F(ScenarioMessageTest, OneCaptionGivesOneWideButton) {
  CScenarioMessageWindow box;
  box.Show("Hold the bridge.", "", "Ok", nullptr, nullptr, 0, "MessageBox", 1);
  EXPECT_EQ(VisibleButtons(box), 1);
  const SRect r = box.GetButton(0).GetObjectRect();
  EXPECT_GE(r.Width(), 90);
  EXPECT_GE(r.Height(), 30);
  EXPECT_FALSE(box.IsMoveable());
}

TEST_F(ScenarioMessageTest, ThreeCaptionsFortyApartAndTheBoxCentred) {
  CScenarioMessageWindow box;
  box.Show("Which way?", "", "North", "East", "Back to the old mill", 0, "MessageBox", 1);
  ASSERT_EQ(VisibleButtons(box), 3);
  const SRect b0 = box.GetButton(0).GetObjectRect();
  const SRect b1 = box.GetButton(1).GetObjectRect();
  const SRect b2 = box.GetButton(2).GetObjectRect();
  EXPECT_EQ(b1.left - b0.right, 40);
  EXPECT_EQ(b2.left - b1.right, 40);
  const INT buttons = b2.right - b0.left;
  const INT text = box.GetTextLabel().GetObjectRect().Width();
  const SRect r = box.GetObjectRect();
  // The wider of the button row and the text decides the width, with a margin of 65 pixels on
  // either side.
  EXPECT_EQ(r.Width(), std::max(buttons, text) + 2 * 65);
  const SRect desk = GuiGetActiveDesktop()->GetClientRect();
  // The added 1 rounds an odd remainder up: a desktop 1280 wide and a box 401 wide give (879 + 1)
  // / 2 = 440.
  EXPECT_EQ(r.left, (desk.Width() - r.Width() + 1) / 2);
  EXPECT_EQ(r.top, (desk.Height() - r.Height() + 1) / 2);
}

TEST_F(ScenarioMessageTest, WideTextWidensTheBox) {
  CScenarioMessageWindow box;
  const std::string text(60, 'W');
  box.Show(text.c_str(), "", "Ok", nullptr, nullptr, 0, "MessageBox", 1);
  // Sixty wide letters outgrow the single button, so here the text decides the width; 130 is the
  // two margins of 65.
  EXPECT_EQ(box.GetObjectRect().Width(), box.GetTextLabel().GetObjectRect().Width() + 130);
}

TEST_F(ScenarioMessageTest, SecondButtonStoresOneAndReleasesTheHold) {
  RunGame(false);
  InstallScenarioMessageOpener(true);
  // An empty caption counts as no button, as a null one does elsewhere, so three entries show two
  // buttons.
  const char* buttons[3] = {"Yes", "No", ""};
  g_pfnTriggerMessageBox("Answer", "Give up the town?", buttons, 3);
  CScenarioMessageWindow* box = GetOpenScenarioMessage();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(VisibleButtons(*box), 2);
  EXPECT_TRUE(box->IsVisible());
  // The hold is requested on opening, before any answer exists; the release may follow only after
  // the click.
  EXPECT_EQ(Sent(), (std::vector<std::string>{"request 0"}));
  box->GetButton(1).Click();
  // The second button has index 1 and stores 1.0. This test gives no variable the name "Answer",
  // and the store receives slot 255.
  EXPECT_EQ(Answers(), (std::vector<std::pair<LONG, float>>{{255, 1.0f}}));
  EXPECT_EQ(Sent(), (std::vector<std::string>{"request 0", "release 0"}));
  EXPECT_EQ(GetOpenScenarioMessage(), nullptr);
  // Retiring puts off the delete, so the pointer can still be asked about here; after the next
  // call it must not be used.
  EXPECT_TRUE(GuiIsObjectRetired(box));
  GuiDeleteRetiredObjects();
}

// The trigger's own message action opens the window, and the answer goes
// through the default store into the named variable of the running
// game's trigger component.
TEST_F(ScenarioMessageTest, TheAnswerLandsInTheTriggersVariable) {
  // Null brings back the default store, which SetUp had replaced with the recorder.
  SetScenarioAnswerStore(nullptr);
  ASSERT_EQ(NGameServerGlobals::Init(), 0u);
  {
    // The inner block ends the server's life before NGameServerGlobals::Release runs.
    auto server = std::make_unique<GameServer>("GameServerMain", nullptr, 0, nullptr);
    ASSERT_NE(g_pScenarioTriggers, nullptr);
    TriggerVariableTable* variables = g_pScenarioTriggers->GetVariables();
    ASSERT_NE(variables, nullptr);
    variables->SetName(7, "Answer");
    // The variables take values only while the game time runs.
    server->m_iGameTime = 1000;
    RunGame(false);
    InstallScenarioMessageOpener(true);
    TrigActionMessageBox action;
    // Written in lower case although the variable is named "Answer": slot 7 is found all the same,
    // so the lookup ignores case.
    std::snprintf(action.m_szVariable, sizeof action.m_szVariable, "%s", "answer");
    std::snprintf(action.m_szTitle, sizeof action.m_szTitle, "%s", "Give up the town?");
    std::snprintf(action.m_aszButtons[0], sizeof action.m_aszButtons[0], "%s", "Yes");
    std::snprintf(action.m_aszButtons[1], sizeof action.m_aszButtons[1], "%s", "No");
    action.Execute();
    CScenarioMessageWindow* box = GetOpenScenarioMessage();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetUserValue(), 7);
    EXPECT_EQ(variables->GetValue(7), 0.0f);
    box->GetButton(1).Click();
    EXPECT_EQ(variables->GetValue(7), 1.0f);
    // The neighbouring slots stay at 0, which shows that the answer went to slot 7 alone.
    EXPECT_EQ(variables->GetValue(6), 0.0f);
    EXPECT_EQ(variables->GetValue(8), 0.0f);
    EXPECT_EQ(GetOpenScenarioMessage(), nullptr);
    GuiDeleteRetiredObjects();
  }
  NGameServerGlobals::Release();
}

TEST_F(ScenarioMessageTest, NeverClosesItself) {
  InstallScenarioMessageOpener(true);
  const char* buttons[3] = {"Go", nullptr, nullptr};
  g_pfnTriggerMessageBox("Answer", "Wait here.", buttons, 3);
  CScenarioMessageWindow* box = GetOpenScenarioMessage();
  ASSERT_NE(box, nullptr);
  // Five drawn frames without a click must neither hide the window nor produce an answer.
  for (int i = 0; i < 5; ++i) DrawAlone(*box);
  EXPECT_TRUE(box->IsVisible());
  EXPECT_TRUE(Answers().empty());
}

}  // namespace
