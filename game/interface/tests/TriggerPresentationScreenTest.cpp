// The trigger presentation on the screen: the notices the triggers show
// are the trigger text windows, quests that change show their status
// window, and the end-of-scenario box hides the scenario's texts.
#include <gtest/gtest.h>

#include <string>

#include "game/dialogs/QuestWindow.h"
#include "game/interface/GameTriggerPresentation.h"
#include "game/interface/GameUi.h"
#include "game/interface/HudNoticeBoard.h"
#include "game/interface/QuestWindow.h"
#include "game/interface/TriggerTextWindows.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/players/PlayerSession.h"
#include "gui/controls/GuiTextBox.h"
#include "triggers/TriggerPresentation.h"

namespace {

using gameui_test::GameUiFixture;

class TriggerPresentationScreenTest : public GameUiFixture {
 protected:
  // Call this once at the start of a test, before any quest is created: it makes the interface,
  // and messages posted before a reader subscribes are not kept for it.
  GameTriggerPresentation& Presentation() {
    // The interface listens to the quests as when play has begun.
    MakeUi().SubscribeMessages();
    GameTriggerPresentation* presentation = GetGameTriggerPresentation();
    // ASSERT_NE returns without a value, so it cannot be used in a function that returns a
    // reference.
    EXPECT_NE(presentation, nullptr);
    return *presentation;
  }
};

TEST_F(TriggerPresentationScreenTest, NoticesShowInTheirTextWindows) {
  GameTriggerPresentation& presentation = Presentation();
  struct Case {
    int slot;
    int kind;
  };
  // A kind of -1 marks a slot without a text window; slots 4 and 7 reach the notice board and
  // nothing else.
  const Case cases[] = {{kNoticeSlotText, TRIGGERTEXT_TEXT},         {kNoticeSlotNotice, TRIGGERTEXT_MESSAGE},
                        {kNoticeSlotCountdown, TRIGGERTEXT_COUNTDOWN}, {kNoticeSlotCounter, TRIGGERTEXT_COUNTER},
                        {kNoticeSlotHint, TRIGGERTEXT_QUESTINFO},     {kNoticeSlotAnimation, TRIGGERTEXT_NARRATOR},
                        {4, -1},                                      {7, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(TriggerTextKindOfNotice(c.slot), c.kind) << c.slot;
    const std::string text = "notice " + std::to_string(c.slot);
    presentation.ShowNotice(c.slot, text, 4000, 1000);
    // The board keeps it for the headless runner either way.
    EXPECT_EQ(HudNoticeBoard::Get().GetSlot(c.slot).text, text);
    if (c.kind < 0) continue;
    // Looked up after the notice is shown, because the collection of windows may not exist until
    // something needs it.
    CTextFrameWindow* window = FindTriggerTextWindows()->FindWindow(c.kind);
    ASSERT_NE(window, nullptr) << c.slot;
    EXPECT_TRUE(window->IsVisible()) << c.slot;
    // The narrator's window wraps its text into a text box.
    if (auto* wrapped = dynamic_cast<CWrappedTextWindow*>(window)) {
      EXPECT_STREQ(wrapped->GetTextBox()->GetText('\n').GetText(), text.c_str()) << c.slot;
    } else {
      EXPECT_EQ(window->GetTextValue(), text) << c.slot;
    }
    // Clearing hides the window and does not delete it, so the pointer can still be asked for its
    // visibility.
    presentation.ClearNotice(c.slot);
    EXPECT_FALSE(window->IsVisible()) << c.slot;
  }
}

TEST_F(TriggerPresentationScreenTest, ChangedQuestsShowTheirStatusOnce) {
  GameTriggerPresentation& presentation = Presentation();
  presentation.CreateQuest("q1", "Find the well", "", 0);
  presentation.AddObjective("o1", "q1", "Walk north");
  presentation.CreateQuest("q2", "Secret", "", 0);
  // Creating quests and adding objectives posts messages too, so this update has something to read
  // and must still open no window while the quests are at state 0.
  g_pGameUi->UpdateQuestNotices();
  // Created hidden: nothing to show.
  EXPECT_TRUE(FindTriggerTextWindows() == nullptr || FindTriggerTextWindows()->GetQuestWindows().empty());
  presentation.SetQuestStatus("q1", 1);
  // The second change to q1 before the update: the quest's state and the objective each post a
  // message, yet the quest gets one window. q2 did not change and gets none.
  presentation.ModifyObjective("o1", 1, "Walk north-east");
  g_pGameUi->UpdateQuestNotices();
  ASSERT_NE(FindTriggerTextWindows(), nullptr);
  const auto& windows = FindTriggerTextWindows()->GetQuestWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0]->GetQuestKey(), "q1");
  // The messages were used up by the update before, so a repeat without new changes adds no second
  // window.
  g_pGameUi->UpdateQuestNotices();
  EXPECT_EQ(FindTriggerTextWindows()->GetQuestWindows().size(), 1u);
  // The quest window follows the quest shown.
  presentation.ShowQuest("q1");
  auto* list = dynamic_cast<CQuestWindow*>(g_pGameUi->Hud().pQuestWindow);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->GetSelectedQuest().GetText(), "q1");
  // A key that no quest has must not open a status window; the count stays at the one for q1.
  presentation.ShowQuest("nobody");
  EXPECT_EQ(FindTriggerTextWindows()->GetQuestWindows().size(), 1u);
}

TEST_F(TriggerPresentationScreenTest, EndOfScenarioBoxHidesTheTexts) {
  GameTriggerPresentation& presentation = Presentation();
  // The session is global and outlives the test, so a copy is taken before the local player is set
  // and put back at the end.
  const SPlayerSessionView saved = g_PlayerSession;
  CPlayer::SetLocalPlayer(0);
  g_GameControl.SetFlag(GAMECONTROL_FLAG_RUNNING, true);
  presentation.ShowNotice(kNoticeSlotText, "Hold on", 0, 0);
  CTextFrameWindow* window = FindTriggerTextWindows()->FindWindow(TRIGGERTEXT_TEXT);
  // The text must be showing first, or the check after the box opens would pass without anything
  // having been hidden.
  ASSERT_TRUE(window->IsVisible());
  g_pGameUi->ShowEndScenarioMessage(0, GAMEUI_RESULT_VICTORY, true);
  EXPECT_NE(g_pGameUi->GetEndScenarioBox(), nullptr);
  EXPECT_FALSE(window->IsVisible());
  // From here on the window pointer is dangling, so what remains to check is that the lookup finds
  // no collection.
  ui::globals::DeleteGameUi();
  // The windows go with the interface.
  EXPECT_EQ(FindTriggerTextWindows(), nullptr);
  g_PlayerSession = saved;
}

}  // namespace
