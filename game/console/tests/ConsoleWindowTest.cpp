// The console window on the recording GUI: its layout, the slide, entered
// lines and their output, the history, completion while typing and with
// Tab, the bind group while it is open and the move to a new desktop.
// Keys go in through the GUI's key path.
#include <gtest/gtest.h>

#include <string>

#include "files/Console.h"
#include "game/console/ConsoleWindow.h"
#include "gui/Gui.h"
#include "gui/GuiAnimators.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiLabel.h"
#include "gui/tests/GuiSystemFixture.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

// Command handlers get no console, so this one prints through the global. argv[0] is the command's
// own name: "zz_Report first" prints "result of first".
DWORD PrintResult(int argc, const char** argv, void*) {
  g_pConsole->Print("result of %s", argc > 1 ? argv[1] : "nothing");
  return 0;
}
// Prints nothing, for tests that need only a registered name.
DWORD NoCommand(int, const char**, void*) { return 0; }

// Each test gets a new console whose window is built by the installed maker, as in the game. The
// tests reach the panel through the window's getters and the console through its own calls.
class ConsoleWindowTest : public gui_test::GuiSystemFixture {
 protected:
  void SetUp() override {
    GuiSystemFixture::SetUp();
    Init();
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    console = g_pConsole;
    // The maker must be installed before InitGameGui, which uses it to build the window. It also
    // makes the cast below valid.
    InstallConsoleWindow();
    ASSERT_EQ(console->InitGameGui(), 0u);
    window = static_cast<CConsoleWindow*>(console->GetWindow());
    ASSERT_NE(window, nullptr);
    const SRect& screen = GuiGetActiveDesktop()->GetClientRect();
    // The same inclusive arithmetic as in the window's constructor, so the expected rectangles
    // follow the fixture's desktop size.
    w = screen.right - screen.left + 1;
    h = (screen.bottom - screen.top + 1) / 2;
  }
  // The console shuts down while the GUI still stands, because the window's destructor uses the
  // GUI's hook lists. The null test matters since TearDown also runs after a SetUp that failed
  // before the console was made. Clearing the maker keeps it from reaching later tests.
  void TearDown() override {
    if (g_pConsole != nullptr) g_pConsole->Shutdown();
    SetConsoleWindowMaker(nullptr);
    GuiSystemFixture::TearDown();
  }
  // Sends the virtual key alone, without a character. The release is sent as well; the window's
  // hook ignores it.
  static void Key(DWORD virtualKey) {
    SGuiKeyEvent event;
    event.dwVirtualKey = virtualKey;
    GuiDispatchKeyEvent(event, 1);
    GuiDispatchKeyEvent(event, 0);
  }
  static void Type(const char* text) {
    for (const char* c = text; *c != '\0'; ++c) {
      SGuiKeyEvent event;
      // The cast goes through BYTE because char may be signed: a character above 127 would
      // otherwise be sign-extended in the wide field.
      event.chCharacter = static_cast<BYTE>(*c);
      event.dwWideChar = static_cast<BYTE>(*c);
      GuiDispatchKeyEvent(event, 1);
    }
  }
  // Sets the line without the key path, so that completion while typing does not alter it and the
  // Enter and Tab tests start from exactly this text.
  void SetCommandLine(const char* text) {
    window->GetCommandLine()->AddLine(text, '\n');
    window->GetCommandLine()->SetCaretPos(static_cast<DWORD>(std::strlen(text)), 0);
  }
  // A bar follows every line, so a search can also check where lines end: "one" and "two" read
  // "one|two|".
  std::string Output() const {
    std::string all;
    CGuiTextBox* box = window->GetOutput();
    for (DWORD i = 0; i < box->GetLineCount(); ++i) all += box->LineText(i) + "|";
    return all;
  }
  // Moves the fixture's clock by hand, so the slide's positions do not depend on real time.
  void Advance(DWORD ms) {
    s_dwNow += ms;
    GuiUpdateAnimators(s_dwNow);
  }

  CConsole* console = nullptr;
  CConsoleWindow* window = nullptr;
  INT w = 0;
  INT h = 0;
};

TEST_F(ConsoleWindowTest, TheWindowTakesTheUpperHalfWithItsThreeControls) {
  CGuiWindow* frame = window->GetWindow();
  EXPECT_STREQ(frame->GetName(), "Console");
  // The panel is folded before its first opening, yet its client area already has the open size.
  EXPECT_EQ(frame->GetObjectRect(), (SRect{0, -1, w, -1}));
  EXPECT_EQ(frame->GetClientRect(), (SRect{0, 0, w, h}));
  EXPECT_TRUE(frame->IsAlwaysOnTop());
  EXPECT_EQ(frame->GetTransparency(), CConsoleWindow::kTransparency);
  EXPECT_EQ(frame->GetParent(), nullptr);
  struct SPart {
    CGuiObject* object;
    const char* name;
    SRect rect;
  };
  const SPart parts[] = {{window->GetOutput(), "Output", {2, 0, w - 2, h - 34}},
                         {window->GetCommandLine(), "CmdLine", {32, h - 32, w - 2, h - 1}},
                         {window->GetPrompt(), "Prompt", {2, h - 32, 31, h - 1}}};
  for (const SPart& part : parts) {
    EXPECT_STREQ(part.object->GetName(), part.name);
    EXPECT_EQ(part.object->GetObjectRect(), part.rect) << part.name;
    EXPECT_EQ(part.object->GetParent(), frame) << part.name;
    EXPECT_EQ(part.object->GetBackground(), GuiGetControlTexture(CConsoleWindow::kControlTexture)) << part.name;
  }
  EXPECT_EQ(frame->GetBackground(), GuiGetControlTexture(CConsoleWindow::kControlTexture));
  EXPECT_STREQ(window->GetPrompt()->GetText().GetText(), "> ");
  // The property's text is the colour in hexadecimal, here kTextColour.
  EXPECT_STREQ(window->GetOutput()->PropertyToTextByName("FontColor").GetText(), "ffffffff");
  EXPECT_STREQ(window->GetCommandLine()->PropertyToTextByName("FontColor").GetText(), "ffffffff");
  EXPECT_FALSE(console->IsWindowOpen());
  // A second InitGameGui keeps the window.
  console->InitGameGui();
  EXPECT_EQ(console->GetWindow(), window);
}

TEST_F(ConsoleWindowTest, ToggleConsoleSlidesTheWindowInAndOutAndMovesTheGroup) {
  CBindGroup* group = console->GetConsoleBindGroup();
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(console->IsBindGroupActive(group));
  console->ExecuteScript("ToggleConsole", "", 0, true, false);
  EXPECT_TRUE(console->IsWindowOpen());
  CGuiWindow* frame = window->GetWindow();
  EXPECT_EQ(frame->GetParent(), GuiGetActiveDesktop());
  EXPECT_EQ(GuiGetModal(), frame);
  EXPECT_EQ(GuiGetFocus(), window->GetCommandLine());
  EXPECT_TRUE(console->IsBindGroupActive(group));
  // The times are steps, not totals: the checks fall at 0, 100, 200 and 250 ms. With h at 240 the
  // bottom edge is halfway at -1 + 241 / 2 = 119.5, kept as 119, which is (h - 1) / 2. The last
  // step shows that the slide stays at its end.
  struct SStep {
    DWORD ms;
    SRect rect;
  };
  // From (0, -1, w, -1) to (0, 0, w, h) in 200 ms.
  const SStep in[] = {{0, {0, -1, w, -1}}, {100, {0, 0, w, (h - 1) / 2}}, {100, {0, 0, w, h}}, {50, {0, 0, w, h}}};
  for (const SStep& step : in) {
    Advance(step.ms);
    EXPECT_EQ(frame->GetObjectRect(), step.rect) << step.ms;
  }
  EXPECT_FALSE(window->GetSlide().IsRunning());
  console->ExecuteScript("ToggleConsole", "", 0, true, false);
  EXPECT_FALSE(console->IsWindowOpen());
  EXPECT_EQ(frame->GetParent(), nullptr);
  EXPECT_NE(GuiGetModal(), frame);
  EXPECT_FALSE(console->IsBindGroupActive(group));
  // The next start runs the slide back.
  EXPECT_EQ(frame->GetObjectRect(), (SRect{0, 0, w, h}));
  // The slide back runs although the panel has already left the desktop, since the tween works on
  // the panel itself.
  Advance(200);
  EXPECT_EQ(frame->GetObjectRect(), (SRect{0, -1, w, -1}));
}

// A key opens the window through a binding in the program's locked group
// "common" and closes it through one in "Console", the group the open
// window pushes (it makes "common" inactive). The key and group word alone
// only ask what the key holds: they bind nothing.
TEST_F(ConsoleWindowTest, AKeyBoundInCommonAndInConsoleOpensAndClosesTheWindow) {
  CBindGroup* common = console->CreateBindGroup("common", nullptr);
  ASSERT_NE(common, nullptr);
  console->SetBindGroupActive(common, true, false);
  console->SetLockedBindGroup(common);
  DWORD flags = 0;
  DWORD keys[2] = {0, 0};
  ASSERT_TRUE(console->ParseKeyName("F9", &flags, keys));
  SGuiKeyEvent f9;
  // The binding is found by wKey, which ParseKeyName supplies; the window's own hook looks at
  // dwVirtualKey, which is not set here.
  f9.wKey = static_cast<WORD>(keys[0]);
  // Returns the answer to the press, which tells whether a binding took the key, and sends the
  // release so that each call is a whole keystroke.
  const auto press = [&] {
    const INT taken = GuiDispatchKeyEvent(f9, 1);
    GuiDispatchKeyEvent(f9, 0);
    return taken;
  };
  console->ExecuteScript("Bind F9 ToggleConsole", "", 0, true, false);
  EXPECT_FALSE(press());
  EXPECT_FALSE(console->IsWindowOpen());
  // One script carries both bindings, a line each.
  console->ExecuteScript("Bind F9 Common ToggleConsole\nBind F9 Console ToggleConsole", "", 0, true, false);
  EXPECT_TRUE(press());
  EXPECT_TRUE(console->IsWindowOpen());
  EXPECT_EQ(window->GetWindow()->GetParent(), GuiGetActiveDesktop());
  EXPECT_FALSE(console->IsBindGroupActive(common));
  // "common" is inactive by now, so this press can only be taken by the "Console" binding. The
  // third press then proves that closing made "common" active again.
  EXPECT_TRUE(press());
  EXPECT_FALSE(console->IsWindowOpen());
  EXPECT_TRUE(console->IsBindGroupActive(common));
  EXPECT_TRUE(press());
  EXPECT_TRUE(console->IsWindowOpen());
}

// The open window is modal: a click beside it (on what lies under it) or on
// its own frame leaves the keyboard with the command line, so typing goes on.
TEST_F(ConsoleWindowTest, AClickBesideTheOpenWindowLeavesTheFocusOnTheCommandLine) {
  console->ToggleWindow();
  ASSERT_EQ(GuiGetFocus(), window->GetCommandLine());
  const auto click = [](INT x, INT y) {
    // Mouse messages carry y in the high word and x in the low word: the point (320, 360) is
    // packed as 0x01680140.
    const LPARAM at = static_cast<LPARAM>((static_cast<DWORD>(static_cast<WORD>(y)) << 16) | static_cast<WORD>(x));
    GuiWindowProc(Window(), WM_MOUSEMOVE, 0, at);
    GuiWindowProc(Window(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    GuiWindowProc(Window(), WM_LBUTTONUP, 0, at);
  };
  // Half a panel's height below the panel's lower edge: y is 360 when h is 240.
  click(w / 2, h + h / 2);
  EXPECT_EQ(GuiGetFocus(), window->GetCommandLine());
  Type("ab");
  EXPECT_EQ(window->GetCommandLine()->LineText(0), "ab");
}

TEST_F(ConsoleWindowTest, AnEnteredLineRunsEchoedIntoTheOutputAndTheLineClears) {
  console->RegisterCommand("zz_Report", &PrintResult, nullptr, 0, nullptr);
  console->ToggleWindow();
  const std::string before = Output();
  Key(VK_RETURN);  // an empty line does nothing
  EXPECT_EQ(Output(), before);
  EXPECT_EQ(window->GetHistory().GetCount(), 0);
  SetCommandLine("zz_Report first");
  Key(VK_RETURN);
  // The echoed line comes first, marked with ">", and the command's own output follows it
  // directly.
  EXPECT_NE(Output().find(">zz_Report first|result of first|"), std::string::npos) << Output();
  EXPECT_EQ(window->GetCommandLine()->LineText(0), "");
  EXPECT_EQ(window->GetHistory().GetCount(), 1);
  // Read before the next Print adds lines, because only an entered line moves the caret to the
  // end.
  const DWORD last = window->GetOutput()->GetLineCount() - 1;
  EXPECT_EQ(window->GetOutput()->GetCaretLine(), last);
  // Printed text goes to the box, split at line feeds.
  console->Print("one\ntwo");
  EXPECT_NE(Output().find("one|two|"), std::string::npos) << Output();
}

TEST_F(ConsoleWindowTest, TheHistoryKeepsTheLast128LinesAndUpAndDownBrowseIt) {
  console->RegisterCommand("zz_Nothing", &NoCommand, nullptr, 0, nullptr);
  // The handler is called directly, which works with the window closed. 129 lines are one more
  // than the history holds, so "zz_Nothing 1" drops out and "zz_Nothing 2" is the oldest.
  for (int i = 1; i <= 129; ++i) {
    const std::string line = "zz_Nothing " + std::to_string(i);
    window->OnLineEntered(window->GetCommandLine(), line.c_str());
  }
  EXPECT_EQ(window->GetHistory().GetCount(), 128);
  EXPECT_STREQ(window->GetHistory().GetRecent(0), "zz_Nothing 129");
  EXPECT_STREQ(window->GetHistory().GetRecent(127), "zz_Nothing 2");
  console->ToggleWindow();
  Key(VK_UP);
  EXPECT_EQ(window->GetCommandLine()->LineText(0), "zz_Nothing 129");
  // "zz_Nothing 129" has 14 characters, so the caret stands at its end.
  EXPECT_EQ(window->GetCommandLine()->GetCaretColumn(), 14u);
  Key(VK_UP);
  EXPECT_EQ(window->GetCommandLine()->LineText(0), "zz_Nothing 128");
  // The first Down returns to the newest line, 129; the second steps past it.
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(window->GetCommandLine()->LineText(0), "zz_Nothing 2");  // round to the oldest
}

TEST_F(ConsoleWindowTest, TypingCompletesTheFirstOfferedNameAndABackQuoteIsTakenBack) {
  console->ToggleWindow();
  Type("v");
  CGuiTextBox* line = window->GetCommandLine();
  EXPECT_EQ(line->LineText(0), "varList");
  // A reference to the box's live selection, so it is checked before more is typed.
  const CGuiTextBox::SSelection& selection = line->GetSelection();
  EXPECT_TRUE(selection.active);
  EXPECT_EQ(selection.startColumn, 1u);
  EXPECT_EQ(selection.endColumn, 7u);
  // The next letter replaces the completed part.
  Type("a");
  // Only the beginning is compared, as "va" may be completed again to a longer name.
  EXPECT_EQ(line->LineText(0).rfind("va", 0), 0u);
  line->Clear();
  Type("`");
  EXPECT_EQ(line->LineText(0), "");
  // Only the back quote is taken back; the letters before it stay.
  Type("zz`");
  EXPECT_EQ(line->LineText(0), "zz");
}

TEST_F(ConsoleWindowTest, TabPrintsTheMatchesAndExtendsTheLine) {
  console->RegisterCommand("zz_Alpha", &NoCommand, nullptr, 0, nullptr);
  console->RegisterCommand("zz_Alps", &NoCommand, nullptr, 0, nullptr);
  console->ToggleWindow();
  // Matching ignores case. Both names share "zz_Alp", so the line grows by the "p" alone and keeps
  // the typed lower-case "a".
  SetCommandLine("zz_al");
  Key(VK_TAB);
  EXPECT_NE(Output().find("---|zz_Alpha|zz_Alps|"), std::string::npos) << Output();
  EXPECT_EQ(window->GetCommandLine()->LineText(0), "zz_alp");
  // Only one name matches now, so the line takes that name in its registered spelling, with a
  // space ready for an argument.
  SetCommandLine("zz_alph");
  Key(VK_TAB);
  EXPECT_EQ(window->GetCommandLine()->LineText(0), "zz_Alpha ");
}

TEST_F(ConsoleWindowTest, AnOpenWindowFollowsTheNewDesktopAndGoesWithReleaseGameGui) {
  console->ToggleWindow();
  CGuiWindow* frame = window->GetWindow();
  ASSERT_EQ(frame->GetParent(), GuiGetActiveDesktop());
  CGuiDesktop* first = GuiGetActiveDesktop();
  // Creating a desktop also makes it the active one, so the open panel moves without a further
  // call.
  CGuiDesktop* second = GuiCreateDesktop("Second");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(frame->GetParent(), second);
  GuiActivateDesktop(first->GetName().GetText());
  EXPECT_EQ(frame->GetParent(), first);
  console->ReleaseGameGui(false);
  // The release deletes the window and its panel, so from here on the checks ask the console and
  // the desktop and no longer use window or frame.
  EXPECT_EQ(console->GetWindow(), nullptr);
  EXPECT_FALSE(console->IsWindowOpen());
  // The panel moved back to the first desktop earlier, and no trace of it may remain on this one.
  EXPECT_EQ(second->GetChildCount(), 0);
  // Without a window the command does nothing.
  EXPECT_EQ(console->ExecuteScript("ToggleConsole", "", 0, true, false) & 0x80000000u, 0u);
  EXPECT_FALSE(console->IsWindowOpen());
}

}  // namespace
