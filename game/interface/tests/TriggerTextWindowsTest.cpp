// The trigger text windows on the recording GUI: the queue of messages,
// quest status windows shown one at a time, timing and fading by the tick
// count the test sets, scrolling, anchors, the chat log copy and the game
// server's first frames.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "core/objects/XxxMemStream.h"

#include "game/interface/QuestWindow.h"
#include "gui/GuiLayout.h"
#include "gui/controls/GuiLabel.h"
#include "game/interface/TriggerTextWindows.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "gameserver/server/GameServerGlobals.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/tests/GameServerTestSupport.h"
#include "gui/Gui.h"
#include "gui/GuiRetiredObjects.h"
#include "platform/win32/Win32Time.h"
#include "world/tests/TestWorld.h"

namespace {

using namespace gameui_test;

// The base is not zero because a start tick of 0 stands for a window that has not been drawn yet,
// and a pause tick of 0 for one that is not paused.
constexpr DWORD kTextT0 = 100000;

class TriggerTextWindowsTest : public GameUiFixture {
 protected:
  // The clock is set before the server and the interface are made, so everything starts at the
  // same tick. The frame count of 10 is past the fourth frame, which lets the first Paint draw and
  // start a window's time.
  void SetUp() override {
    GameUiFixture::SetUp();
    s_dwNow = kTextT0;
    m_pServer = StartTestGameServer();
    m_pServer->m_iFrameCount = 10;
    MakeUi();
  }
  // The trigger windows go first, then the retired objects they may have left behind, while the
  // game interface and the server still exist. The base fixture is torn down last because the rest
  // was built on top of it.
  void TearDown() override {
    DeleteTriggerTextWindows();
    GuiDeleteRetiredObjects();
    ui::globals::DeleteGameUi();
    delete m_pServer;
    NGameServerGlobals::Release();
    GameUiFixture::TearDown();
  }

  // The offset counts from the base tick and not from the last call, so a table row can go back to
  // 0.
  static void At(DWORD ms) { s_dwNow = kTextT0 + ms; }
  // One frame of the GUI: the animators (and the reaper of retired
  // windows), then the desktop with every visible window.
  static void Paint() { GuiRenderFrame(); }
  static CTriggerTextWindows& Windows() { return *GetTriggerTextWindows(); }
  // GetWindow gives null for a kind outside the table, so callers of this helper must pass 0 to 6.
  static CTextFrameWindow& Window(int kind) { return *Windows().GetWindow(kind); }
  static std::string TextOf(int kind) { return Window(kind).GetTextValue(); }
  // The quest gets one objective whose key is made from the quest's own, for example Q1.1 for Q1,
  // so objectives of different quests stay distinct.
  static QuestControl::Quest Quest(const std::string& key, const std::string& title) {
    QuestControl::Quest quest;
    quest.key = key;
    quest.title = title;
    quest.objectives.push_back({key + ".1", "Find the well", 1});
    return quest;
  }
  std::vector<std::string> ChatLog() const { return g_pGameUi->GetChatLogLines(); }

  GameServer* m_pServer = nullptr;
};

TEST_F(TriggerTextWindowsTest, TheSevenWindowsAreMadeHiddenWithTheirNamesAndAnchors) {
  const char* names[] = {"Trig_Text",   "Trig_Message",  "Trig_Countdown", "Trig_Counter",
                         "Trig_QuestInfo", "Trig_GameText", "Trig_Narrator"};
  // Both tables are indexed by kind. Anchor 0 leaves a window at its own rectangle; the others
  // place it by its text's size, as the anchor test below works out.
  const int anchors[] = {0, 7, 8, 8, 7, 1, 14};
  for (int kind = 0; kind < TRIGGERTEXT_KIND_COUNT; ++kind) {
    SCOPED_TRACE(kind);
    CTextFrameWindow* window = Windows().FindWindow(kind);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->GetName().GetText(), names[kind]);
    EXPECT_EQ(window->GetAnchor(), anchors[kind]);
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(window->GetParent(), GuiGetActiveDesktop());
  }
  EXPECT_EQ(Window(1).GetObjectRect(), (SRect{8, 220, 850, 600}));
  EXPECT_TRUE(Window(0).KeepsRunning() && Window(0).ScrollsLongTexts());
  EXPECT_TRUE(Window(1).ClickToDismiss());
  EXPECT_NE(dynamic_cast<CWrappedTextWindow*>(&Window(6)), nullptr);
  EXPECT_TRUE(Window(6).KeepsRunning() && Window(6).FadesIn());
}

TEST_F(TriggerTextWindowsTest, ASecondMessageWaitsForTheFirstsDurationAndFade) {
  Windows().Show(1, "first", 4000, 1000);
  Windows().Show(1, "second", 4000, 1000);
  // The message on screen stays at the front of the queue until it ends, so two entries mean one
  // shown and one waiting.
  ASSERT_EQ(Windows().GetQueue().size(), 2u);
  EXPECT_EQ(TextOf(1), "first");
  Paint();
  // The lifetime is 4000 + 1000 = 5000 ms and its last tick still belongs to the first message.
  // The change comes when the elapsed time is greater, at 5001.
  At(5000);
  Paint();
  EXPECT_EQ(TextOf(1), "first");
  At(5001);
  Paint();
  EXPECT_EQ(TextOf(1), "second");
  EXPECT_TRUE(Window(1).IsVisible());
  EXPECT_EQ(Windows().GetQueue().size(), 1u);
  EXPECT_EQ(ChatLog(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(TriggerTextWindowsTest, AClickAfterTheFirstSecondAndAHalfEndsAMessage) {
  struct SRow {
    DWORD clickAt;
    bool pressed;
    bool ends;
  };
  // A click counts from 1500 ms on, that tick included, and only with the button pressed: the
  // release at 3000 leaves the message alone.
  const SRow rows[] = {{1000, true, false}, {1499, true, false}, {1500, true, true},
                       {3000, false, false}, {3000, true, true}};
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.clickAt);
    // Without this the messages of the row before would still be queued, and the new first one
    // would have to wait behind them.
    Windows().Clear();
    At(0);
    Windows().Show(1, "first", 10000, 0);
    Windows().Show(1, "second", 10000, 0);
    // The message's time starts at its first draw, so this frame must come before the clock moves;
    // otherwise the click would be measured from a later start.
    Paint();
    At(row.clickAt);
    SGuiMouseEvent click = gui_controls_test::Mouse(5, 5, row.pressed, row.pressed);
    Window(1).OnMouseEvent(click);
    Paint();
    EXPECT_EQ(TextOf(1), row.ends ? "second" : "first");
  }
}

TEST_F(TriggerTextWindowsTest, APlainTextDuringAMessageShowsBesideItAndDoesNotQueue) {
  Windows().Show(1, "message", 4000, 0);
  Windows().Show(0, "plain", 4000, 0);
  EXPECT_TRUE(Window(1).IsVisible());
  EXPECT_TRUE(Window(0).IsVisible());
  // Only the message is queued. The plain text goes straight to its own window and needs no turn.
  ASSERT_EQ(Windows().GetQueue().size(), 1u);
  EXPECT_EQ(Windows().GetQueue()[0].kind, 1);
  EXPECT_EQ(TextOf(0), "plain");
}

TEST_F(TriggerTextWindowsTest, AQuestStatusHidesAMessageWhichComesBackForTheRestOfItsTime) {
  Windows().Show(1, "message", 10000, 0);
  Paint();
  At(4000);
  Windows().ShowQuestStatus(Quest("Q1", "The well"));
  EXPECT_FALSE(Window(1).IsVisible());
  ASSERT_EQ(Windows().GetQueue().size(), 1u);
  // The message had run for 4000 of its 10000 ms, so its queue entry is cut to the remaining 6000.
  EXPECT_EQ(Windows().GetQueue()[0].duration, 6000u);
  ASSERT_EQ(Windows().GetQuestWindows().size(), 1u);
  EXPECT_TRUE(Windows().GetQuestWindows()[0]->IsVisible());
  // This draw starts the quest window's own 15000 ms at tick 4000. It is still there at 19000 and
  // gone at 19001.
  Paint();
  At(4000 + 15000);
  Paint();
  EXPECT_EQ(Windows().GetQuestWindows().size(), 1u);
  At(4000 + 15001);
  Paint();
  EXPECT_TRUE(Windows().GetQuestWindows().empty());
  // The expired window has left the list but is only retired at this point, so the object still
  // exists until the next frame.
  EXPECT_EQ(GuiGetRetiredObjectCount(), 1);
  EXPECT_TRUE(Window(1).IsVisible());
  EXPECT_EQ(TextOf(1), "message");
  EXPECT_EQ(Window(1).GetLifetime(), 6000u);
  // The next frame deletes the expired window before anything is drawn.
  Paint();
  EXPECT_EQ(GuiGetRetiredObjectCount(), 0);
  // The message starts afresh at 19001 with a lifetime of 6000. It is therefore still visible at
  // 25001, the last tick of its time, and hidden at the later check.
  At(4000 + 15001 + 6000);
  Paint();
  EXPECT_TRUE(Window(1).IsVisible());
  At(4000 + 15001 + 6002);
  Paint();
  EXPECT_FALSE(Window(1).IsVisible());
  EXPECT_TRUE(Windows().GetQueue().empty());
}

TEST_F(TriggerTextWindowsTest, QuestStatusesShowOneAfterAnotherAndTheSameQuestReplaces) {
  Windows().ShowQuestStatus(Quest("Q1", "One"));
  Windows().ShowQuestStatus(Quest("Q2", "Two"));
  Windows().ShowQuestStatus(Quest("Q3", "Three"));
  // Each entry is the quest's key with a plus for a visible window or a minus for a waiting one,
  // so one comparison checks order and visibility together.
  const auto keys = [] {
    std::vector<std::string> out;
    for (CQuestStatusWindow* window : Windows().GetQuestWindows())
      out.push_back(window->GetQuestKey() + (window->IsVisible() ? "+" : "-"));
    return out;
  };
  EXPECT_EQ(keys(), (std::vector<std::string>{"Q1+", "Q2-", "Q3-"}));
  Paint();
  At(15001);
  Paint();
  EXPECT_EQ(keys(), (std::vector<std::string>{"Q2+", "Q3-"}));
  // Q2 starts at its first draw.
  Paint();
  Windows().ShowQuestStatus(Quest("Q2", "Two again"));
  // The new status for Q2 does not take the old one's place: the old window is dropped, the new
  // one joins the end, and Q3, next in line, is shown.
  EXPECT_EQ(keys(), (std::vector<std::string>{"Q3+", "Q2-"}));
  // Q3 became visible without being drawn, so its time starts with this frame at 30002. It ends
  // 15001 ms later, at 45003, and leaves Q2 to be shown.
  At(15001 + 15001);
  Paint();
  At(15001 + 15001 + 15001);
  Paint();
  EXPECT_EQ(keys(), (std::vector<std::string>{"Q2+"}));
}

TEST_F(TriggerTextWindowsTest, OpacityFollowsDurationFadeAndFadeIn) {
  struct SRow {
    int kind;
    DWORD duration, fade, at;
    int alpha;  // -1: hidden
  };
  // Kind 0 fades after its duration: with 4000 and 1000, tick 4500 gives 127 and 5000 gives 0.
  // Kind 6 fades out inside its duration, from 4000 to 5000 here, and also fades in, reaching 127
  // at 1000 and full opacity at 2000. At opacity 0 a window still counts as visible; it is hidden
  // one tick later. A duration of 0 has no end.
  const SRow rows[] = {
      {0, 0, 0, 1000000, 255},                                                    // no end
      {0, 4000, 1000, 0, 255},    {0, 4000, 1000, 4000, 255}, {0, 4000, 1000, 4500, 127},
      {0, 4000, 1000, 5000, 0},   {0, 4000, 1000, 5001, -1},
      {6, 5000, 1000, 0, 0},      {6, 5000, 1000, 1000, 127}, {6, 5000, 1000, 2000, 255},
      {6, 5000, 1000, 4500, 127}, {6, 5000, 1000, 5000, 0},   {6, 5000, 1000, 5001, -1},
  };
  for (const SRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.kind) + " at " + std::to_string(row.at));
    Windows().Clear();
    At(0);
    Windows().Show(row.kind, "text", row.duration, row.fade);
    // This frame at offset 0 fixes the start tick, so the row's time is also the elapsed time.
    Paint();
    At(row.at);
    Paint();
    if (row.alpha < 0) {
      EXPECT_FALSE(Window(row.kind).IsVisible());
    } else {
      EXPECT_TRUE(Window(row.kind).IsVisible());
      EXPECT_EQ(Window(row.kind).GetTransparency(), row.alpha);
    }
  }
}

TEST_F(TriggerTextWindowsTest, ALongPlainTextScrollsBetweenItsThirdSecondAndItsEnd) {
  std::string text;
  // Forty lines are more than the window's height holds, which is what makes the text scroll.
  for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "{\\n}";
  Windows().Show(0, text.c_str(), 13000, 2000);
  CTextFrameWindow& window = Window(0);
  ASSERT_TRUE(window.IsScrolling());
  const INT distance = window.GetScrollDistance();
  ASSERT_GT(distance, 0);
  // The lifetime is the duration plus the fade, 13000 + 2000.
  EXPECT_EQ(window.GetLifetime(), 15000u);
  struct SRow {
    DWORD elapsed;
    double share;
  };
  // The share is (elapsed - 3000) / (13000 - 3000), held between 0 and 1. At 8000 that is 5000 /
  // 10000 = 0.5, and during the fade, as at 14000, the text stays at its end.
  const SRow rows[] = {{0, 0.0}, {3000, 0.0}, {3001, 0.0001}, {8000, 0.5}, {12999, 0.9999}, {13000, 1.0}, {14000, 1.0}};
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.elapsed);
    // Adding 0.5 before the cast rounds to the nearest pixel, since the cast alone would cut the
    // fraction off.
    EXPECT_EQ(window.ScrollOffsetAt(row.elapsed), static_cast<INT>(row.share * distance + 0.5));
  }
  // A short text does not scroll.
  Windows().Show(0, "short", 13000, 2000);
  EXPECT_FALSE(Window(0).IsScrolling());
}

TEST_F(TriggerTextWindowsTest, LineMarksBecomeLineFeeds) {
  Windows().Show(5, "one{\\n}two{\\n}", 1000, 0);
  EXPECT_EQ(ChatLog().back(), "one\ntwo\n");
  // A mark without its closing brace is no mark and stays in the text as it was written.
  Windows().Show(5, "{\\n", 1000, 0);
  EXPECT_EQ(ChatLog().back(), "{\\n");
}

TEST_F(TriggerTextWindowsTest, ATutorialLogsOnlyColouredPlainTexts) {
  struct SRow {
    bool tutorial;
    int kind;
    const char* text;
    bool logged;
  };
  // In a tutorial a plain text is logged when it carries a colour mark, and a game text is not
  // logged. Outside a tutorial kinds 0 and 5 are logged, while 2, 3 and 4 are not.
  const SRow rows[] = {{false, 0, "plain", true},          {true, 0, "plain", false},
                       {true, 0, "\bFFFF0000red", true},    {true, 5, "game", false},
                       {false, 2, "countdown", false},      {false, 3, "counter", false},
                       {false, 4, "quest info", false},     {false, 5, "game", true}};
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.text);
    SetFlags(GAMECONTROL_FLAG_TUTORIAL, row.tutorial);
    // The log keeps growing from row to row, so each row is judged by the lines it adds.
    const std::size_t before = ChatLog().size();
    Windows().Show(row.kind, row.text, 1000, 0);
    EXPECT_EQ(ChatLog().size() - before, row.logged ? 1u : 0u);
  }
}

TEST_F(TriggerTextWindowsTest, NothingIsDrawnBeforeTheServersFourthFrame) {
  Windows().Show(0, "plain", 1000, 0);
  for (LONG frames : {0, 3, 4}) {
    SCOPED_TRACE(frames);
    m_pServer->m_iFrameCount = frames;
    Paint();
    EXPECT_EQ(Window(0).GetDrawCount(), frames >= 4 ? 1 : 0);
    // The start tick stays 0 while the server is too young, so the wait takes nothing from the
    // text's duration.
    EXPECT_EQ(Window(0).GetStartTick(), frames >= 4 ? kTextT0 : 0u);
  }
}

// A loaded game counts its frames from 0 again (the saved frame number
// does not count): its texts wait for its own fourth frame.
TEST_F(TriggerTextWindowsTest, ALoadedGameDrawsNothingBeforeItsOwnFourthFrame) {
  // Five frames put the saved server frame past the limit of 4. If the windows went by that number
  // instead of the frame count, the loaded game would draw at once and the loop below would fail.
  for (int i = 0; i < 5; ++i) m_pServer->Think();
  const LONG savedFrame = m_pServer->m_iServerFrame;
  ASSERT_GE(savedFrame, 5);
  SByteStream saved;
  {
    CXxxMemStream writer(CXxxMemStream::kModeWrite, &saved.array);
    m_pServer->Serialize(writer);
  }
  ReadBytes(saved.Bytes(), CXxxMemStream::kModeReadCreate, [&](CXxxMemStream& reader) {
    m_pServer->Serialize(reader);
    // No bytes may be left over: reading must take exactly what writing produced.
    EXPECT_EQ(reader.GetRemaining(), 0u);
  });
  ASSERT_EQ(m_pServer->m_iFrameCount, 0);
  ASSERT_EQ(m_pServer->m_iServerFrame, savedFrame);
  Windows().Show(0, "plain", 1000, 0);
  for (LONG frames = 0; frames <= 4; ++frames) {
    SCOPED_TRACE(frames);
    EXPECT_EQ(m_pServer->m_iFrameCount, frames);
    Paint();
    EXPECT_EQ(Window(0).GetDrawCount(), frames >= 4 ? 1 : 0);
    // Think comes after the checks and raises the frame count by one, so the round for frame 4 is
    // the first one that draws.
    m_pServer->Think();
  }
}

TEST_F(TriggerTextWindowsTest, AnInGameAnimationPausesAllButTheRunningWindows) {
  Windows().Show(1, "message", 4000, 0);
  Windows().Show(0, "plain", 4000, 0);
  Paint();
  g_pGameUi->SetAnimationRunning(true);
  At(1000);
  Paint();
  // The first frame drawn during the animation records when the pause began. The message has used
  // 1000 of its 4000 ms by then.
  EXPECT_EQ(Window(1).GetPauseTick(), kTextT0 + 1000);
  At(30000);
  Paint();
  EXPECT_FALSE(Window(0).IsVisible());  // kept running and expired
  EXPECT_TRUE(Window(1).IsVisible());
  g_pGameUi->SetAnimationRunning(false);
  At(31000);
  Paint();
  // On resuming, the start moves on by the length of the pause: 31000 - 1000 = 30000. The elapsed
  // time is 1000 again, as it was when the pause began, and the message ends after 34000.
  EXPECT_EQ(Window(1).GetStartTick(), kTextT0 + 30000);
  EXPECT_EQ(Window(1).GetPauseTick(), 0u);
  At(34001);
  Paint();
  EXPECT_FALSE(Window(1).IsVisible());
}

TEST_F(TriggerTextWindowsTest, AnchorsPlaceTheWindowAsTheTableSays) {
  const SRect rect{100, 200, 500, 400};
  struct SRow {
    int anchor;
    SRect placed;
  };
  // The window is 60 by 50 on a 1280 by 1024 desktop. Anchor 8 centres it across, (1280 - 60) / 2
  // = 610, and keeps the rectangle's top; 14 also centres it down, (1024 - 50) / 2 = 487. Anchors
  // 1, 3, 7 and 9 use the rectangle's corners, and 5, which has no placement of its own, comes out
  // like 7.
  const SRow rows[] = {{0, {100, 200, 500, 400}}, {1, {100, 350, 160, 400}}, {3, {440, 350, 500, 400}},
                       {7, {100, 200, 160, 250}}, {8, {610, 200, 670, 250}}, {9, {440, 200, 500, 250}},
                       {14, {610, 487, 670, 537}}, {5, {100, 200, 160, 250}}};
  for (const SRow& row : rows) {
    SCOPED_TRACE(row.anchor);
    EXPECT_EQ(TextFramePlacement(row.anchor, rect, 60, 50, 1280, 1024), row.placed);
  }
  // A window with an anchor takes its text's size.
  Windows().Show(5, "game text", 1000, 0);
  const SRect& placed = Window(5).GetObjectRect();
  // Kind 5 has anchor 1, so the left and bottom edges stay fixed and a larger text grows to the
  // right and upwards.
  EXPECT_EQ(placed.left, 8);
  EXPECT_EQ(placed.bottom, 710);
  EXPECT_EQ(placed.Height(), GuiMeasureText(Window(5).GetTextFont(), "game text", -1, -5, 0).y +
                                 2 * Window(5).GetFrameBorder());
  const SPoint size = GuiMeasureText(Window(5).GetTextFont(), "game text", -1, -5, 0);
  EXPECT_EQ(placed.Width(), size.x + 2 * Window(5).GetFrameBorder());
}

TEST_F(TriggerTextWindowsTest, TheCounterSitsBelowAVisibleCountdown) {
  // A duration of 0 keeps both windows on screen. The countdown must be shown first, because the
  // counter takes its place from the countdown's rectangle.
  Windows().Show(2, "10", 0, 0);
  Windows().Show(3, "3 of 5", 0, 0);
  const SRect& countdown = Window(2).GetObjectRect();
  EXPECT_EQ(Window(3).GetObjectRect().left, countdown.left);
  EXPECT_EQ(Window(3).GetObjectRect().top, countdown.bottom + 5);
}

TEST_F(TriggerTextWindowsTest, KindsOutsideTheTableAreIgnored) {
  // The valid kinds are 0 to 6, so -1 and 7 are the nearest values outside on either side.
  for (int kind : {-1, 7, 1000}) {
    Windows().Show(kind, "text", 1000, 0);
    Windows().SetWindowVisible(kind, true);
    EXPECT_EQ(Windows().GetWindow(kind), nullptr);
  }
  EXPECT_TRUE(Windows().GetQueue().empty());
  EXPECT_TRUE(ChatLog().empty());
}

TEST_F(TriggerTextWindowsTest, HideAllAndClear) {
  Windows().Show(1, "message", 0, 0);
  Windows().Show(6, "narrator", 0, 0);
  Windows().ShowQuestStatus(Quest("Q1", "One"));
  Windows().HideAll();
  for (int kind = 0; kind < TRIGGERTEXT_KIND_COUNT; ++kind) EXPECT_FALSE(Window(kind).IsVisible());
  // Hiding keeps the quest window in its list, so it can still be reached here; Clear is what
  // removes it.
  EXPECT_FALSE(Windows().GetQuestWindows()[0]->IsVisible());
  Windows().Clear();
  EXPECT_TRUE(Windows().GetQueue().empty());
  EXPECT_TRUE(Windows().GetQuestWindows().empty());
  EXPECT_EQ(Windows().FindWindow(1), nullptr);
  // Clear leaves nothing waiting for a later frame, unlike a quest window that expires by itself.
  EXPECT_EQ(GuiGetRetiredObjectCount(), 0);
  // Showing makes the window again.
  Windows().SetWindowVisible(4, true);
  EXPECT_TRUE(Window(4).IsVisible());
}

TEST_F(TriggerTextWindowsTest, HostileTextsAreWrappedAndDrawnWithinTheirWindows) {
  const std::string longWord(64 * 1024, 'x');
  std::string words;
  while (words.size() < 64 * 1024) words += "word ";
  // The cases cover an empty text, one word with no place to break, many short words, texts of
  // nothing but line marks, and colour marks cut off before their digits are complete.
  const std::string cases[] = {"",     longWord, words, "{\\n}", "{\\n}{\\n}{\\n}",
                               "\b12", "\bFF",   "a\b",  "\b\b\b\b\b\b\b\b\b"};
  for (const std::string& text : cases) {
    // The trace takes the first 12 characters, as two of the texts are 64 KB long.
    SCOPED_TRACE(text.substr(0, 12));
    for (int kind : {0, 1, 5, 6}) Windows().Show(kind, text.c_str(), 4000, 1000);
    Paint();
    // Kind 0 has anchor 0, so no text changes its rectangle, whatever its length.
    EXPECT_EQ(Window(0).GetObjectRect(), (SRect{8, 600, 300, 710}));
    for (int kind : {1, 5}) {
      SCOPED_TRACE(kind);
      const SRect& window = Window(kind).GetObjectRect();
      const SRect& control = Window(kind).GetTextControl()->GetObjectRect();
      EXPECT_LE(control.Width(), window.Width());
      EXPECT_LE(control.Height(), window.Height());
      // Wrapped: no wider than the wrap width and a character.
      EXPECT_LE(control.Width(), Window(kind).GetTextWidth() + 16);
    }
  }
}

// The sample data set's layouts and frame pictures, as the build staged
// them.
class TriggerTextSampleTest : public TriggerTextWindowsTest {
 protected:
  // The files must be in place before the base SetUp runs, because that makes the interface and
  // the windows, which read their layouts and frame pictures as they are made.
  void SetUp() override {
    const std::string stage = std::string(VORNA_BUILD_DIR) + "/data-stage/Gui/";
    for (int n = 0; n <= 8; ++n) {
      const std::string name = "Frame/DlgFrame1_00" + std::to_string(n) + ".tga";
      Stage(stage + name, "Gui\\Frame\\DlgFrame1_00" + std::to_string(n) + ".tga");
    }
    for (const char* name : {"Trig_Text", "Trig_Message", "Trig_Countdown", "Trig_Counter", "Trig_QuestInfo",
                             "Trig_GameText", "Trig_Narrator", "IngameAnim"}) {
      Stage(stage + "1280/GameUi/" + name + ".xml", std::string("Gui\\Gameui\\") + name + ".xml");
    }
    Stage(stage + "QuestStatus.xml", "Gui\\QuestStatus.xml");
    TriggerTextWindowsTest::SetUp();
  }
  void Stage(const std::string& path, const std::string& name) {
    std::ifstream in(path, std::ios::binary);
    std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed assertion leaves only this helper, so SetUp goes on to the next file and each
    // missing one is reported. The test body is then not run.
    ASSERT_FALSE(bytes.empty()) << path << " (built with the sample data set)";
    m_Files.Put(name, bytes);
  }
};

TEST_F(TriggerTextSampleTest, TheSampleLayoutsGiveEveryWindowItsFrame) {
  for (int kind = 0; kind < TRIGGERTEXT_KIND_COUNT; ++kind) {
    SCOPED_TRACE(kind);
    CTextFrameWindow& window = Window(kind);
    EXPECT_EQ(GuiGetLayoutError().dwCode, 0u);
    EXPECT_NE(window.GetTextureFrame(), nullptr);
    EXPECT_GT(window.GetFrameBorder(), 0);
    EXPECT_FALSE(window.IsVisible());
  }
  Windows().Show(5, "game text", 1000, 0);
  const SRect& placed = Window(5).GetObjectRect();
  EXPECT_EQ(placed.bottom, 710);
  // The border counts twice, above and below the text. Here it comes from the sample frame and is
  // greater than 0, as checked above.
  EXPECT_EQ(placed.Height(), GuiMeasureText(Window(5).GetTextFont(), "game text", -1, -5, 0).y +
                                 2 * Window(5).GetFrameBorder());
  QuestControl::Quest quest = Quest("Q1", "The well");
  // The second objective differs from the first in its last number, and it is what gives the
  // completed list something to show.
  quest.objectives.push_back({"Q1.2", "Bring water", 2});
  Windows().ShowQuestStatus(quest);
  CQuestStatusWindow& status = *Windows().GetQuestWindows()[0];
  EXPECT_NE(status.GetTextureFrame(), nullptr);
  // The literal is split because C is a hexadecimal digit: joined to the text, the last escape
  // would take in the first letter of the word.
  EXPECT_EQ(std::string(status.GetCompletedTitle()->GetText().GetText()), "\xEE\x80\x8E" "Completed");
  EXPECT_TRUE(status.GetCompletedList()->IsVisible());
}

}  // namespace
