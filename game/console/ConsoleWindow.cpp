/*
 * Builds the console panel once, without a parent, and puts it on the active desktop only while
 * the console is open. The console drives it through OnOpenChanged and OnConsoleOutput; the GUI
 * drives it through sinks and a key hook that are members of the window object. An entered line
 * goes to the console's ExecuteScript, and what that prints comes back as output to the upper text
 * box. Completion and history both write into the same command line, so a flag keeps completion
 * from answering its own edits.
 */
#include "game/console/ConsoleWindow.h"

#include <string>

#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiPropertyKinds.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiLabel.h"
#include "platform/win32/Win32Keyboard.h"

namespace {

constexpr const char* kPromptText = "> ";

// The panel folds to no height at all when it is closed, and has no title
// bar (whose close button would delete it). A click does not focus it: the
// open panel is modal, so a click beside it lands on the panel itself and
// would take the keyboard from the command line.
class CConsolePanel final : public CGuiWindow {
 public:
  CConsolePanel(const SRect& rect) : CGuiWindow("Console", -1, rect) {
    m_MinSize = SPoint{0, 0};
    SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
    SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_NOFOCUS));
  }
};

IConsoleWindow* MakeConsoleWindow(CConsole* console) { return new CConsoleWindow(console); }

// Without a control texture the object keeps the background it has.
void DressControl(CGuiObject* object) {
  if (CW3Texture* texture = GuiGetControlTexture(CConsoleWindow::kControlTexture)) object->SetBackground(texture);
}

}  // namespace

void InstallConsoleWindow() { SetConsoleWindowMaker(&MakeConsoleWindow); }

CConsoleWindow::CConsoleWindow(CConsole* console)
    : m_pConsole(console),
      m_LineEntered(this, &CConsoleWindow::OnLineEntered),
      m_TextChanged(this, &CConsoleWindow::OnTextChanged),
      m_RootChanged(this, &CConsoleWindow::OnRootChanged),
      m_KeyHook(this, &CConsoleWindow::OnKey) {
  GuiGetDesktopChangedHooks().Add(&m_RootChanged);
  // Edges are inclusive: this fallback for a missing desktop is 640 by 480, so w is 640 and h is
  // 240. The output box then ends at 206, and the prompt and command line share the strip from 208
  // to 239.
  SRect screen{0, 0, 639, 479};
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) screen = desktop->GetClientRect();
  const INT w = screen.right - screen.left + 1;
  const INT h = (screen.bottom - screen.top + 1) / 2;
  m_pWindow = new CConsolePanel(SRect{0, 0, w, h});
  m_pOutput = new CGuiTextBox("Output", SRect{2, 0, w - 2, h - 34});
  m_pCommandLine = new CGuiTextBox("CmdLine", SRect{32, h - 32, w - 2, h - 1});
  m_pPrompt = new CGuiLabel("Prompt", SRect{2, h - 32, 31, h - 1});
  m_pOutput->SetPropertyByName("Multiline", static_cast<INT>(1));
  m_pOutput->SetPropertyByName("ReadOnly", static_cast<INT>(1));
  m_pCommandLine->SetPropertyByName("Multiline", static_cast<INT>(0));
  // The text boxes' default black does not show on the dark control
  // texture: their text is white, as the prompt's and the monitor's are.
  m_pOutput->SetPropertyByName("FontColor", CConsoleWindow::kTextColour);
  m_pCommandLine->SetPropertyByName("FontColor", CConsoleWindow::kTextColour);
  m_pPrompt->SetPropertyByName("Text", kPromptText);
  m_pPrompt->LayoutText(m_pPrompt->GetAlign());
  for (CGuiObject* object : {static_cast<CGuiObject*>(m_pWindow), static_cast<CGuiObject*>(m_pOutput),
                             static_cast<CGuiObject*>(m_pCommandLine), static_cast<CGuiObject*>(m_pPrompt)}) {
    DressControl(object);
  }
  m_pWindow->SetAlwaysOnTop(true);
  m_pWindow->SetTransparency(kTransparency);
  m_pWindow->AddChild(m_pOutput);
  m_pWindow->AddChild(m_pCommandLine);
  m_pWindow->AddChild(m_pPrompt);
  m_pCommandLine->m_EnterPressed.Add(&m_LineEntered);
  m_pCommandLine->m_TextChanged.Add(&m_TextChanged);
  // The panel starts folded on the line above the desktop's top edge, where the slide begins. The
  // client area is set afterwards to the full open size, which the controls' rectangles are
  // measured for.
  m_pWindow->SetPropertyByName("ObjectRect", SRect{0, -1, w, -1});
  m_pWindow->SetClientRect(SRect{0, 0, w, h});
  m_Slide.Setup(m_pWindow, SRect{0, 0, w, h}, kSlideMs, 0);
  // Each start runs the slide the opposite way from the last, so one tween serves opening and
  // closing; without repeat it stops at the end of each run.
  m_Slide.SetPingPong(true);
  m_Slide.SetRepeat(false);
  if (m_pConsole != nullptr) {
    m_pConsole->SetWindowOpen(false);
    m_pConsole->GetOutputListeners().Add(this);
  }
}

// The listener, hooks and tween let go of this object and its panel before the panel is deleted.
// The key hook is removed here too because the window can be destroyed while open.
CConsoleWindow::~CConsoleWindow() {
  if (m_pConsole != nullptr) m_pConsole->GetOutputListeners().RemoveValue(this);
  GuiGetKeyHooks().Remove(&m_KeyHook);
  GuiGetDesktopChangedHooks().Remove(&m_RootChanged);
  m_Slide.ForgetTarget();
  // The children go with the window.
  CGuiWindow* window = m_pWindow;
  // The members are cleared before the delete, so a handler called during it finds null and
  // returns.
  m_pWindow = nullptr;
  m_pOutput = m_pCommandLine = nullptr;
  m_pPrompt = nullptr;
  delete window;
}

// The start is the same for both directions, so the calls must alternate between open and closed
// to keep the slide in step. On closing, the panel leaves the desktop at once and the tween folds
// it while it has no parent.
void CConsoleWindow::OnOpenChanged(bool open) {
  m_Slide.Start();
  if (open) {
    if (CGuiDesktop* desktop = GuiGetActiveDesktop()) {
      if (m_pWindow->GetParent() == nullptr) desktop->AddChild(m_pWindow);
      desktop->BringChildToTop(m_pWindow);
    }
    m_pWindow->SetVisible(true);
    GuiSetModal(m_pWindow);
    GuiSetFocus(m_pCommandLine);
    GuiGetKeyHooks().Add(&m_KeyHook);
  } else {
    GuiGetKeyHooks().Remove(&m_KeyHook);
    // RemoveChild only detaches: the panel is still used on the next line and again at the next
    // opening.
    if (CGuiObject* parent = m_pWindow->GetParent()) parent->RemoveChild(m_pWindow);
    GuiEndModal(m_pWindow);
  }
}

void CConsoleWindow::OnConsoleOutput(const char* text) {
  if (m_pOutput != nullptr && text != nullptr) m_pOutput->AddLine(text, '\n');
}

INT CConsoleWindow::OnLineEntered(CGuiTextBox* box, const char* text) {
  if (text == nullptr || text[0] == '\0' || m_pConsole == nullptr) return 0;
  // The box's own line changes as the line runs: the text is copied first.
  const std::string line = text;
  m_pConsole->ExecuteScript(line.c_str(), nullptr, 0, true, true);
  m_History.Store(line.c_str());
  if (m_pOutput != nullptr) {
    const DWORD last = m_pOutput->GetLineCount() > 0 ? m_pOutput->GetLineCount() - 1 : 0;
    m_pOutput->SetCaretPos(static_cast<DWORD>(m_pOutput->LineText(last).size()), last);
  }
  if (m_pCommandLine != nullptr) m_pCommandLine->Clear();
  return 0;
}

// Typing "v" can give "varList" with selectFrom 1: the caret goes to column 1 and columns 1 to 7
// are selected, so the next letter replaces the suggested part. The text can also come back
// shorter, when a typed character is taken back.
INT CConsoleWindow::OnTextChanged(CGuiTextBox* box, const char* text) {
  if (m_pConsole == nullptr || text == nullptr || m_bCompleting || box == nullptr) return 0;
  const std::string typed = text;
  std::size_t selectFrom = typed.size();
  const std::string shown = ConsoleCompleteTyped(*m_pConsole, typed.c_str(), &selectFrom);
  if (shown == typed) return 0;
  // While this is set, a change reported by the box returns at once instead of starting another
  // completion.
  m_bCompleting = true;
  // On the single-line command line AddLine replaces the text, whereas on the output box it
  // appends.
  box->AddLine(shown.c_str(), '\n');
  box->SetCaretPos(static_cast<DWORD>(selectFrom), 0);
  if (selectFrom < shown.size()) {
    box->BeginSelection(static_cast<DWORD>(selectFrom), 0);
    box->UpdateSelection(static_cast<DWORD>(shown.size()), 0);
  }
  m_bCompleting = false;
  return 0;
}

// Only a panel attached to the old desktop moves. A closed one has no parent and is left alone; it
// joins whichever desktop is active when it opens.
INT CConsoleWindow::OnRootChanged(CGuiDesktop* oldRoot, CGuiDesktop* newRoot) {
  if (m_pWindow == nullptr || oldRoot == nullptr) return 0;
  CGuiObject* top = m_pWindow->GetTopParent();
  if (top != oldRoot) return 0;
  oldRoot->RemoveChild(m_pWindow);
  if (newRoot != nullptr) newRoot->AddChild(m_pWindow);
  return 0;
}

// A return of 1 takes the key. Releases and all other keys return 0, so letters and Enter still
// reach the command line.
INT CConsoleWindow::OnKey(SGuiKeyEvent event, INT down) {
  if (down == 0 || m_pConsole == nullptr || !m_pConsole->IsWindowOpen()) return 0;
  switch (event.dwVirtualKey) {
    case VK_UP: BrowseOlder(); return 1;
    case VK_DOWN: BrowseNewer(); return 1;
    case VK_PRIOR: PageUp(); return 1;
    case VK_NEXT: PageDown(); return 1;
    case VK_TAB: CompleteTab(); return 1;
    default: return 0;
  }
}

void CConsoleWindow::SetCommandText(const char* text) {
  if (m_pCommandLine == nullptr) return;
  const std::string shown = text != nullptr ? text : "";
  m_pCommandLine->AddLine(shown.c_str(), '\n');
  m_pCommandLine->SetCaretPos(static_cast<DWORD>(shown.size()), 0);
}

// A null from the history leaves the line as it is.
void CConsoleWindow::BrowseOlder() {
  if (const char* text = m_History.BrowseOlder()) SetCommandText(text);
}

void CConsoleWindow::BrowseNewer() {
  if (const char* text = m_History.BrowseNewer()) SetCommandText(text);
}

void CConsoleWindow::PageUp() {
  if (m_pOutput == nullptr) return;
  const INT page = m_pOutput->GetClientRect().bottom - m_pOutput->GetClientRect().top;
  const INT at = m_pOutput->GetVertPos() - page;
  m_pOutput->ScrollTo(at > 0 ? at : 0);
}

// The last position shows the end of the content at the bottom of the box. With content 500 and a
// page of 200 it is 300, so a step from 250 stops there instead of reaching 450; content shorter
// than a page stays at 0.
void CConsoleWindow::PageDown() {
  if (m_pOutput == nullptr) return;
  const INT page = m_pOutput->GetClientRect().bottom - m_pOutput->GetClientRect().top;
  const INT content = static_cast<INT>(m_pOutput->GetContentHeight());
  const INT last = content > page ? content - page : 0;
  const INT at = m_pOutput->GetVertPos() + page;
  m_pOutput->ScrollTo(at < last ? at : last);
}

void CConsoleWindow::CompleteTab() {
  if (m_pCommandLine == nullptr || m_pConsole == nullptr) return;
  const std::string typed = m_pCommandLine->LineText(0);
  int matches = 0;
  // The matches are printed through the console and so arrive in the output box; their count is
  // not used here.
  const std::string shown = ConsoleCompleteTab(*m_pConsole, typed.c_str(), &matches);
  SetCommandText(shown.c_str());
}
