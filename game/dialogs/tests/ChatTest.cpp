// The chat windows: the filter of lines from other machines, the chat
// output's ring, fade and wrapping, the chat log's entries, and the chat
// input's prompt, keys and sending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/dialogs/ChatInput.h"
#include "game/dialogs/ChatLog.h"
#include "game/dialogs/ChatOutput.h"
#include "game/dialogs/ChatText.h"
#include "game/dialogs/tests/GameDialogTestSupport.h"
#include "files/Console.h"
#include "game/interface/GameUi.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiTextBox.h"
#include "net/NetGameMessages.h"

namespace {

using gamedialog_test::GameDialogFixture;

// ---- the filter ---------------------------------------------------------------------

TEST(ChatLineFilter, OutsideLinesAreShownBoundedAndSafe) {
  // Both sides are std::string and not plain character pointers, because one input has a zero byte
  // in its middle.
  struct Case {
    std::string in;
    std::string out;
  };
  const std::string euro = "\xE2\x82\xAC";
  const Case cases[] = {
      {"hello", "hello"},
      // A colour mark would dress the line up as a notice.
      {"\bFF00FF00Server: you lose", "FF00FF00Server: you lose"},
      {"a\x0B" "b\x0C" "c", "abc"},
      {"\b\x0B\x0C\b", ""},
      {"\bFF0", "FF0"},
      {std::string("a\0b", 3), "ab"},
      {"\xFF\xFE", "??"},
      {"ab\xE2\x82", "ab??"},
      {"\xC0\xAF", "??"},
      {"\xED\xA0\x80", "???"},
      {"caf\xC3\xA9 " + euro, "caf\xC3\xA9 " + euro},
      {std::string(300, 'a'), std::string(255, 'a')},
      {std::string(254, 'a') + euro, std::string(254, 'a')},
      {std::string(252, 'a') + euro + "b", std::string(252, 'a') + euro},
      {std::string(65536, 'x'), std::string(255, 'x')},
      {std::string(65536, '\b'), ""},
  };
  for (const Case& c : cases) {
    const std::string got = FilterChatLine(c.in);
    // Some inputs are 65,536 bytes long, so a failure prints only the first 40.
    EXPECT_EQ(got, c.out) << c.in.substr(0, 40);
    EXPECT_LE(got.size(), kChatLineMax);
  }
}

// The limit counts bytes, and a character that would cross it is left out whole: 253 + 3 = 256 is
// too long and leaves 253, while 252 + 3 = 255 is kept.
TEST(ChatLineFilter, CutNeverSplitsACharacter) {
  const std::string euro = "\xE2\x82\xAC";
  EXPECT_EQ(CutUtf8(std::string(253, 'a') + euro, 255), std::string(253, 'a'));
  EXPECT_EQ(CutUtf8(std::string(252, 'a') + euro, 255), std::string(252, 'a') + euro);
  EXPECT_EQ(CutUtf8("abc", 255), "abc");
  EXPECT_EQ(CutUtf8(std::string(256, 'a'), 255), std::string(255, 'a'));
}

// ---- the chat output ------------------------------------------------------------------

class ChatOutputTest : public GameDialogFixture {
 protected:
  // Line ages are measured against the game time, so it is set before drawing. Drawing also
  // removes the lines that have grown too old, which the tests below rely on.
  void Draw(CChatOutput& output, DWORD time) {
    m_Loop.gameTime = time;
    DrawAlone(output);
  }
};

TEST_F(ChatOutputTest, AlphaOverTheLineAge) {
  // A line is opaque up to 6000, then fades linearly over 4000: at 8000 half of 255 is 127.5,
  // rounded to 128. From 10000 to 10015 the alpha is 0 but the line still exists; -1, from 10016
  // on, means it is to be removed. A huge age counts as expired, not as negative.
  const std::pair<DWORD, int> cases[] = {{0, 255},    {6000, 255}, {6001, 255}, {8000, 128},
                                         {10000, 0},  {10015, 0},  {10016, -1}, {0x80000000u, -1}};
  for (const auto& [age, alpha] : cases) EXPECT_EQ(CChatOutput::AlphaOfAge(age), alpha) << age;
}

TEST_F(ChatOutputTest, LinesFadeInGameTimeAndGo) {
  CChatOutput output;
  m_Loop.gameTime = 1000;
  output.AddText("hello");
  struct Step {
    DWORD time;
    int lines;
    DWORD alpha;
  };
  // The game time stands still while paused: nothing fades however often
  // the window is drawn.
  const Step steps[] = {{1000, 1, 255}, {7000, 1, 255}, {7000, 1, 255}, {9000, 1, 128}, {11000, 1, 0}, {11016, 0, 0}};
  for (const Step& step : steps) {
    Draw(output, step.time);
    ASSERT_EQ(static_cast<int>(output.GetDrawnLines().size()), step.lines) << step.time;
    // The alpha is the colour's top byte. The check is needed because the last step leaves no line
    // to index.
    if (step.lines > 0) { EXPECT_EQ(output.GetDrawnLines()[0].colour >> 24, step.alpha) << step.time; }
  }
  // The expired line has left the stored lines as well, not just the drawn ones.
  EXPECT_EQ(output.GetCount(), 0);
}

TEST_F(ChatOutputTest, NewestAtTheBottomAndTwentyKept) {
  CChatOutput output;
  for (int i = 0; i < 20; ++i) output.AddText(("L" + std::to_string(i)).c_str());
  ASSERT_EQ(output.GetTexts().size(), 20u);
  EXPECT_EQ(output.GetTexts().front(), "L0");
  // The twenty-first line pushes out the oldest, L0, so the list starts at L1.
  output.AddText("L20");
  const std::vector<std::string> texts = output.GetTexts();
  ASSERT_EQ(texts.size(), 20u);
  EXPECT_EQ(texts.front(), "L1");
  EXPECT_EQ(texts.back(), "L20");
  Draw(output, 0);
  const INT h = GuiGetFontHeight(output.GetFont());
  const auto& drawn = output.GetDrawnLines();
  ASSERT_EQ(drawn.size(), 20u);
  // Positions are measured from the window's top. The newest line ends at the bottom edge and the
  // others stack upwards one font height apart, which puts the oldest of twenty at 20 heights
  // above that edge.
  EXPECT_EQ(drawn.back().y, output.GetObjectRect().Height() - h);
  EXPECT_EQ(drawn.front().y, output.GetObjectRect().Height() - 20 * h);
  EXPECT_EQ(drawn.back().text, "L20");
}

TEST_F(ChatOutputTest, WideTextBecomesLinesWithTheirOwnAges) {
  CChatOutput output;
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word" + std::to_string(i) + " ";
  m_Loop.gameTime = 100;
  output.AddText(text.c_str());
  const int first = output.GetCount();
  // How many lines the text breaks into depends on the font, so only a minimum is checked, and
  // each piece is then measured against the window's width.
  ASSERT_GE(first, 2);
  for (const std::string& line : output.GetTexts()) {
    EXPECT_LE(GuiMeasureText(output.GetFont(), line.c_str(), -1, 0, 0).x, output.GetObjectRect().Width()) << line;
  }
  // At the draw time of 10,216 the wrapped lines are 10,116 old, past the limit of 10,016, while
  // this one is only 5,216 old.
  m_Loop.gameTime = 5000;
  output.AddText("later");
  // At 10,200 the wrapped lines are gone, the later one stays.
  Draw(output, 10200 + 16);
  EXPECT_EQ(output.GetTexts(), std::vector<std::string>{"later"});
}

// ---- the chat log ---------------------------------------------------------------------

TEST_F(ChatOutputTest, LogKeepsEqualLinesInARowOnceAndShowsTheNewestLast) {
  CChatLog log;
  CChatOutput output;
  // Only neighbours are compared: the second "second" is dropped from the log, but the last
  // "first" is kept because another line lies between. The chat output does no such merging and
  // shows all four.
  for (const char* line : {"first", "second", "second", "first"}) {
    log.AddLine(line);
    output.AddText(line);
  }
  EXPECT_STREQ(log.GetLog().GetText(), " \nfirst\n \nsecond\n \nfirst\n");
  EXPECT_EQ(output.GetTexts(), (std::vector<std::string>{"first", "second", "second", "first"}));
  CGuiTextBox* box = log.GetTextBox();
  // Three entries of two lines each, a blank one and the text, make at least six. This must hold
  // before the indices counted back from the last line are used.
  ASSERT_GE(box->GetLineCount(), 6u);
  const DWORD last = box->GetLineCount() - 1;
  EXPECT_EQ(box->LineText(last), "first");
  EXPECT_EQ(box->LineText(last - 1), " ");
  EXPECT_EQ(box->LineText(last - 2), "second");
  // The caret sits on the last line, where the newest entry is.
  EXPECT_EQ(box->GetCaretLine(), last);
}

// ---- the chat input ---------------------------------------------------------------------

std::vector<std::pair<int, std::string>>& SentLines() {
  static std::vector<std::pair<int, std::string>> lines;
  return lines;
}
void RecordLine(int recipient, const char* line) { SentLines().emplace_back(recipient, line); }

// Makes a key event that carries only a character. Going through BYTE keeps a character above 127
// from being sign-extended into a wrong wide character.
SGuiKeyEvent Char(char c) {
  SGuiKeyEvent event;
  event.chCharacter = static_cast<BYTE>(c);
  event.dwWideChar = static_cast<BYTE>(c);
  return event;
}

// Makes a key event that carries only key codes and no character, as for Enter (28, 13) and Escape
// (1, 27).
SGuiKeyEvent ScanKey(WORD scan, DWORD virtualKey) {
  SGuiKeyEvent event;
  event.wKey = scan;
  event.dwVirtualKey = virtualKey;
  return event;
}

class ChatInputTest : public GameDialogFixture {
 protected:
  void SetUp() override {
    GameDialogFixture::SetUp();
    SentLines().clear();
    // Replaces the sending function so that lines are recorded with their recipient instead of
    // going out as messages; passing null in TearDown brings the default sender back.
    SetChatInputSender(&RecordLine);
  }
  void TearDown() override {
    SetChatInputSender(nullptr);
    GameDialogFixture::TearDown();
  }
  static void Type(const std::string& text) {
    // The keys go through the GUI's dispatch and not directly to the window, so the input must be
    // visible and hold the focus before this is called.
    for (char c : text) GuiDispatchKeyEvent(Char(c), 1);
  }
};

TEST_F(ChatInputTest, PromptNamesTheRecipientOnlyWithRemotePlayers) {
  CChatInput input;
  // Constructing the input is enough to register it as the one that GetChatInput returns.
  EXPECT_EQ(GetChatInput(), &input);
  // Without remote players the prompt stays neutral whatever the recipient is, be it a group code
  // or a player's slot.
  input.SetRecipient(253);
  EXPECT_STREQ(input.GetPrompt()->GetText().GetText(), "Message: ");
  input.SetRecipient(2);
  EXPECT_STREQ(input.GetPrompt()->GetText().GetText(), "Message: ");
  AddRemotePlayer(1);
  CPlayer::Get(1)->SetName("Ada");
  // Codes 253 to 255 stand for groups; a smaller code such as 1 is a player's slot, and the prompt
  // uses that player's name.
  const std::pair<int, const char*> cases[] = {
      {253, "Send to Allies: "}, {254, "Send to Observers: "}, {255, "Send to Everyone: "}, {1, "Send to Ada: "}};
  for (const auto& [code, prompt] : cases) {
    input.SetRecipient(code);
    EXPECT_STREQ(input.GetPrompt()->GetText().GetText(), prompt);
    // The field starts where the prompt ends.
    EXPECT_EQ(input.GetInputField()->GetObjectRect().left, input.GetPrompt()->GetObjectRect().right);
  }
}

TEST_F(ChatInputTest, WhileOpenKeysTypeAndOnlyModifierReleasesPassOn) {
  CChatInput input;
  EXPECT_FALSE(input.IsVisible());
  input.SetRecipient(253);
  input.SetVisible(true);
  // Showing the input attaches it to the active desktop and moves the focus into its field; hiding
  // it detaches it again, as the end of this test checks.
  EXPECT_EQ(input.GetParent(), GuiGetActiveDesktop());
  EXPECT_EQ(GuiGetFocus(), input.GetInputField());
  Type("gg");
  EXPECT_EQ(input.GetInputField()->LineText(0), "gg");
  struct Case {
    WORD scan;
    INT down;
    INT taken;
  };
  // A result of 1 means the key was taken. An ordinary key is taken on press and on release, but
  // releases of Shift (42, 54), Ctrl (29, 285) and Alt (56) return 0, so that a modifier held when
  // the input opened can still be seen to be let go. Pressing Shift is taken like any other key.
  const Case cases[] = {{34, 1, 1}, {34, 0, 1}, {42, 0, 0}, {54, 0, 0}, {29, 0, 0}, {285, 0, 0}, {56, 0, 0}, {42, 1, 1}};
  for (const Case& c : cases) EXPECT_EQ(input.OnKey(ScanKey(c.scan, 0x47), c.down), c.taken) << c.scan << " " << c.down;
  input.SetVisible(false);
  EXPECT_EQ(input.OnKey(ScanKey(34, 0x47), 1), 0);
  EXPECT_EQ(input.GetParent(), nullptr);
}

int g_nBoundRuns = 0;
// The console takes a plain function here, so the count is kept in a global, which the test sets
// back to 0 at its start.
DWORD CountBoundRun(int, const char**, void*) {
  ++g_nBoundRuns;
  return 0;
}

// A console window that only counts how often it was made.
int g_nConsoleWindowsMade = 0;
struct SCountedConsoleWindow : IConsoleWindow {
  void OnOpenChanged(bool) override {}
};
IConsoleWindow* MakeCountedConsoleWindow(CConsole*) {
  ++g_nConsoleWindowsMade;
  return new SCountedConsoleWindow();
}

TEST_F(ChatInputTest, BoundKeysTypeInsteadOfRunningTheirCommand) {
  constexpr WORD kScanG = 34;
  g_nBoundRuns = 0;
  g_nConsoleWindowsMade = 0;
  // The window maker is global to the program, so the old one is kept and put back at the end. The
  // counting one has to be in place before InitGameGui for the console's window to be counted.
  const PFN_CONSOLEWINDOWMAKER maker = GetConsoleWindowMaker();
  SetConsoleWindowMaker(&MakeCountedConsoleWindow);
  g_pConsole->RegisterCommand("TestFire", &CountBoundRun, nullptr, 0, nullptr);
  CBindGroup* group = g_pConsole->CreateBindGroup("ChatTestKeys", nullptr);
  ASSERT_NE(group, nullptr);
  g_pConsole->SetBindGroupActive(group, true, false);
  ASSERT_EQ(g_pConsole->Bind(kScanG, BIND_KEYCODE | BIND_PRESS, group, "%s", "TestFire"), 0u);
  g_pConsole->InitGameGui();
  // The event has both a character and the bound scan code, so it could either type or run the
  // command. Which of the two happens is what is tested.
  SGuiKeyEvent g = Char('g');
  g.wKey = kScanG;
  // With no chat input open, the key runs its command. This proves that the binding works before
  // the input blocks it.
  GuiDispatchKeyEvent(g, 1);
  EXPECT_EQ(g_nBoundRuns, 1);
  IConsoleWindow* window = g_pConsole->GetWindow();
  ASSERT_NE(window, nullptr);
  CChatInput input;
  input.SetVisible(true);
  EXPECT_NE(GuiDispatchKeyEvent(g, 1), 0);
  EXPECT_EQ(g_nBoundRuns, 1);
  EXPECT_EQ(input.GetInputField()->LineText(0), "g");
  // The console's window, with its output and history, is the same one.
  EXPECT_EQ(g_pConsole->GetWindow(), window);
  EXPECT_EQ(g_nConsoleWindowsMade, 1);
  // Closing the input gives the key back to its binding, so the count goes on to 2.
  input.SetVisible(false);
  GuiDispatchKeyEvent(g, 1);
  EXPECT_EQ(g_nBoundRuns, 2);
  g_pConsole->ReleaseGameGui(false);
  SetConsoleWindowMaker(maker);
}

TEST_F(ChatInputTest, EnterSendsAndClosesEscapeOnlyCloses) {
  CChatInput input;
  input.SetRecipient(253);
  input.SetVisible(true);
  Type("hi all");
  // Enter passes the line and its recipient to the sender, then hides the input and empties the
  // field, so the next message starts blank.
  GuiDispatchKeyEvent(ScanKey(28, 13), 1);
  ASSERT_EQ(SentLines().size(), 1u);
  EXPECT_EQ(SentLines()[0], (std::pair<int, std::string>{253, "hi all"}));
  EXPECT_FALSE(input.IsVisible());
  EXPECT_EQ(input.GetInputField()->LineText(0), "");

  input.SetVisible(true);
  Type("never");
  // Escape closes the input without sending: the count stays at the one line from before.
  GuiDispatchKeyEvent(ScanKey(1, 27), 1);
  EXPECT_FALSE(input.IsVisible());
  EXPECT_EQ(SentLines().size(), 1u);
}

TEST_F(ChatInputTest, TheChatCommandOpensTheHudsInputWithItsRecipient) {
  RunGame(false);
  GameUI& ui = MakeUi();
  // The HUD makes its own input, and this has to be the registered one, since the console command
  // reaches the input without being given a window.
  auto* input = dynamic_cast<CChatInput*>(ui.Hud().pChatInput);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(GetChatInput(), input);
  // Allies asked for without allies: everyone.
  Run("ui_ChatToAllies");
  ASSERT_TRUE(input->IsVisible());
  DrawAlone(*input);
  EXPECT_EQ(input->GetRecipient(), 255);
  Type("hey");
  GuiDispatchKeyEvent(ScanKey(28, 13), 1);
  EXPECT_EQ(SentLines(), (std::vector<std::pair<int, std::string>>{{255, "hey"}}));
  EXPECT_FALSE(input->IsVisible());
}

TEST_F(ChatInputTest, TypingStopsAt255Characters) {
  CChatInput input;
  input.SetVisible(true);
  Type(std::string(255, 'z'));
  EXPECT_EQ(input.GetInputField()->LineText(0), std::string(255, 'z'));
  // At the limit further characters are dropped, whether one or many, and the text already typed
  // stays as it was.
  Type("y");
  EXPECT_EQ(input.GetInputField()->LineText(0), std::string(255, 'z'));
  Type(std::string(44, 'y'));
  EXPECT_EQ(input.GetInputField()->LineText(0), std::string(255, 'z'));
}

TEST_F(ChatInputTest, DefaultSenderSendsKind39AndNothingForAnEmptyLine) {
  std::vector<std::vector<BYTE>> records;
  static std::vector<std::vector<BYTE>>* s_records = nullptr;
  // The sink is a plain function pointer, so the lambda cannot capture the local list and reaches
  // it through a static pointer instead.
  s_records = &records;
  CNetGamePeer::SetMessageSink([](BYTE, const BYTE* record, DWORD size, DWORD) {
    s_records->emplace_back(record, record + size);
  });
  // SetUp installed the recording sender; null switches back to the default one, whose messages
  // the sink then sees.
  SetChatInputSender(nullptr);
  CChatInput input;
  input.SetRecipient(253);
  input.SetVisible(true);
  // Enter on an empty line sends nothing but still closes the input.
  GuiDispatchKeyEvent(ScanKey(28, 13), 1);
  EXPECT_TRUE(records.empty());
  EXPECT_FALSE(input.IsVisible());
  input.SetVisible(true);
  Type("ok");
  GuiDispatchKeyEvent(ScanKey(28, 13), 1);
  ASSERT_EQ(records.size(), 1u);
  SNetMsgChat chat;
  chat.dwRecipient = 253;
  chat.strText = "ok";
  EXPECT_EQ(records[0], NetEncode(chat));
  // The comparison above uses the game's own encoder and would follow any change in it. These
  // fixed bytes pin the format itself: kind 39, then the recipient as four bytes with the lowest
  // first.
  EXPECT_EQ(std::vector<BYTE>(records[0].begin(), records[0].begin() + 5), (std::vector<BYTE>{39, 253, 0, 0, 0}));
  // The sink still holds the address of the local list, so it is removed before that list goes out
  // of scope.
  CNetGamePeer::SetMessageSink(nullptr);
}

}  // namespace
