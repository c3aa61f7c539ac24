/*
 * Asks the developer for one line of text in a small modal window. Setup fills in the texts and
 * lets Layout measure and centre the box; then either Run blocks in its own frame loop and returns
 * the answer, or ShowWithListener returns at once and the answer arrives by event. Enter, a button
 * click and Escape all end in Finish, which records the outcome, hides the box and tells the
 * listeners. Hiding the box is also what ends the loop in Run.
 */
#include "gui/editor/GuiInputBox.h"

#include <algorithm>

#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiMessageBox.h"
#include "platform/win32/Win32Input.h"

namespace {

constexpr DWORD kPromptKeyEscape = 0x1B;
constexpr DWORD kPromptTextColour = 0xFF000000u;
constexpr INT kPromptBackground = 39;
constexpr INT kEditHeight = 24;
// Only a starting value for the window and its controls; Layout works out the real rectangles.
const SRect kPromptStartRect{10, 10, 250, 150};

// UTF-8 characters of a text (continuation bytes not counted).
size_t CharCount(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Continuation bytes have the form 10xxxxxx. The two bytes C3 A9 of an accented e count once:
    // C3 masks to C0 and is counted, A9 masks to 80 and is not.
    return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
  }));
}

}  // namespace

CGuiInputBox::CGuiInputBox()
    : CGuiWindow("InputBox", -1, kPromptStartRect),
      m_Text("Text", kPromptStartRect),
      m_Edit("Edit", kPromptStartRect),
      m_Button1("Button1", kPromptStartRect),
      m_Button2("Button2", kPromptStartRect),
      m_Button3("Button3", kPromptStartRect),
      m_ClickSink1(this, &CGuiInputBox::OnButton),
      m_ClickSink2(this, &CGuiInputBox::OnButton),
      m_ClickSink3(this, &CGuiInputBox::OnButton),
      m_EnterSink(this, &CGuiInputBox::OnEditEnter),
      m_apButtons{&m_Button1, &m_Button2, &m_Button3} {
  AddChild(&m_Text);
  m_Edit.SetMultiline(false);
  m_Edit.SetVisible(true);
  m_Edit.SetDisabled(false);
  m_Edit.SetPropertyByName("FontColor", kPromptTextColour);
  m_Edit.SetBackground(GuiGetControlTexture(kPromptBackground));
  m_Edit.m_EnterPressed.Add(&m_EnterSink);
  AddChild(&m_Edit);
  CGuiButtonEventSink* sinks[3] = {&m_ClickSink1, &m_ClickSink2, &m_ClickSink3};
  for (INT i = 0; i < 3; ++i) {
    CGuiButton& button = *m_apButtons[i];
    button.m_Clicked.Add(sinks[i]);
    button.SetPropertyByName("FrameSize", static_cast<BYTE>(1));
    button.LayoutText(GUI_ALIGN_MIDDLE);
    // Buttons start hidden; Layout shows those whose kind is not 0.
    button.SetVisible(false);
    button.SetBackground(GuiGetControlTexture(kPromptBackground));
    button.SetPropertyByName("FontColor", kPromptTextColour);
    AddChild(&button);
  }
  m_Text.SetPropertyByName("FontColor", kPromptTextColour);
  SetBackground(GuiGetControlTexture(kPromptBackground));
  m_CloseButton.SetVisible(false);
  SetSizeable(false);
  SetAlwaysOnTop(true);
  SetVisible(false);
  // With no active desktop the box stays without a parent for now, and Run tries again.
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) desktop->AddChild(this);
}

CGuiInputBox::~CGuiInputBox() {
  // Modality, listeners and parent are released before the controls go, so nothing outside keeps
  // hold of a box that is often a local variable of its caller.
  GuiEndModal(this);
  m_Listeners.Clear();
  if (m_pParent != nullptr) m_pParent->RemoveChild(this);
  // The controls are members: they leave the window before it would delete
  // them.
  for (CGuiButton* button : m_apButtons) RemoveChild(button);
  RemoveChild(&m_Edit);
  RemoveChild(&m_Text);
}

INT CGuiInputBox::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (down != 0 && event.dwVirtualKey == kPromptKeyEscape) {
    // Escape is the only way to cancel; the listeners then receive an empty answer.
    Finish("", true);
    return 1;
  }
  // All other keys go on to the edit box, so typing works even when the window itself gets the
  // key.
  return m_Edit.OnKeyEvent(event, down);
}

void CGuiInputBox::Setup(const char* prompt, const char* title, const char* defaultText, const char* /*name*/,
                         INT /*flag*/) {
  // One button is shown, with the OK text; name and flag have no effect.
  m_anKinds[0] = 1;
  m_anKinds[1] = 0;
  m_anKinds[2] = 0;
  m_Button1.SetPropertyByName("Text", GuiMessageBoxButtonText(GUI_MB_OK));
  SetTitle(title);
  const std::string text = defaultText != nullptr ? defaultText : "";
  SetText(text.c_str());
  m_Edit.SetPropertyByName("FontColor", kPromptTextColour);
  Layout(prompt != nullptr ? prompt : "", text);
  // The whole default text is selected so that typing replaces it: "UnnamedDesktop2" is selected
  // from 0 to 15. This has to follow SetText, which replaces the line the positions refer to.
  m_Edit.BeginSelection(0, 0);
  m_Edit.UpdateSelection(static_cast<DWORD>(text.size()), 0);
  m_Edit.SetCaretPos(static_cast<DWORD>(text.size()), 0);
}

void CGuiInputBox::Layout(const std::string& prompt, const std::string& defaultText) {
  // The label first measures the longer text with room for the edit box
  // under it.
  const std::string& longer = CharCount(defaultText) > CharCount(prompt) ? defaultText : prompt;
  // Measuring the longer of the two texts makes the box wide enough for the default answer too;
  // the real prompt is put in at the end.
  m_Text.SetPropertyByName("Text", (longer + "\n\n ").c_str());
  m_Text.ApplyAlign();
  INT widths[3] = {};
  INT rowHeight = 0, shown = 0, total = 0;
  for (INT i = 0; i < 3; ++i) {
    CGuiButton& button = *m_apButtons[i];
    if (m_anKinds[i] == 0) {
      button.SetVisible(false);
      continue;
    }
    button.ApplyAlign();
    const SRect r = button.GetObjectRect();
    // Small buttons grow to the minimum size with their left and top edges kept.
    const INT right = r.Width() < kMinButtonWidth ? r.left + kMinButtonWidth : r.right;
    const INT bottom = r.Height() < kMinButtonHeight ? r.top + kMinButtonHeight : r.bottom;
    button.SetObjectRect(r.left, r.top, right, bottom);
    button.SetVisible(true);
    widths[i] = right - r.left;
    total += widths[i];
    rowHeight = std::max(rowHeight, bottom - r.top);
    ++shown;
  }
  const INT labelWidth = m_Text.GetObjectRect().Width();
  const INT labelHeight = m_Text.GetObjectRect().Height();
  const INT width = labelWidth + 2 * kMargin;
  const INT height = rowHeight + kExtraHeight + 2 * kMargin + labelHeight;
  SRect desk{0, 0, GUI_INITIAL_WIDTH - 1, GUI_INITIAL_HEIGHT - 1};
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) desk = desktop->GetClientRect();
  // Centres the box: on a desktop 1000 wide, a box 300 wide starts at 350.
  const INT left = (desk.Width() - width + 1) / 2;
  const INT top = (desk.Height() - height + 1) / 2;
  SetObjectRect(left, top, left + width, top + height);

  // Read only after the window has its final size, since the client area follows from it.
  const INT clientWidth = m_ClientRect.Width(), clientHeight = m_ClientRect.Height();
  const INT labelLeft = (clientWidth - labelWidth) / 2;
  const INT labelTop = (clientHeight - 2 * kMargin - kExtraHeight - labelHeight - rowHeight) / 2 + kMargin -
                       GuiGetFontHeight(m_Text.GetFont()) / 2;
  const SRect labelRect{labelLeft, labelTop, labelLeft + labelWidth, labelTop + labelHeight};
  m_Text.SetPropertyByName("ObjectRect", labelRect);
  m_Text.LayoutText(GUI_ALIGN_MIDDLE);

  // The room left over is split into equal gaps before, between and after the buttons. One button
  // 80 wide in 200 gets 60 on each side; the divisor is at least 1 even with no button shown.
  const INT spacing = (clientWidth - 2 * kMargin - total) / (shown + 1);
  const INT buttonTop = m_ObjectRect.Height() - kMargin - rowHeight;
  INT x = kMargin;
  for (INT i = 0; i < 3; ++i) {
    if (m_anKinds[i] == 0) continue;
    CGuiButton& button = *m_apButtons[i];
    const INT buttonHeight = button.GetObjectRect().Height();
    button.SetObjectRect(x + spacing, buttonTop, x + spacing + widths[i], buttonTop + buttonHeight);
    x += spacing + widths[i];
  }
  // The edit box covers the lowest 24 units of the label, the room reserved by the extra lines
  // measured above: a label from 20 to 80 puts it at 56 to 80.
  m_Edit.SetObjectRect(labelRect.left, labelRect.bottom - kEditHeight, labelRect.right, labelRect.bottom);

  // The prompt moves to the top of the label so that it stays above the edit box.
  m_Text.LayoutText(GUI_ALIGN_TOP);
  m_Text.SetPropertyByName("Text", prompt.c_str());
  m_Text.LayoutText(m_Text.GetAlign());
  m_Text.SetPropertyByName("FontColor", kPromptTextColour);
}

bool CGuiInputBox::Run(std::string& out) {
  // Both flags are cleared so that the same box can be run again.
  m_bCancelled = false;
  m_bClosed = false;
  SetVisible(true);
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) {
    if (m_pParent == nullptr) desktop->AddChild(this);
    if (m_pParent != nullptr) m_pParent->BringChildToTop(this);
  }
  GuiSetModal(this);
  GuiSetFocus(&m_Edit);
  bool quit = false;
  // Messages handled inside the loop may hide the box or take down the GUI, so both are checked
  // before every frame.
  while (IsVisible() && g_pGui != nullptr) {
    GuiRenderFrame();
    if (!GuiPumpMessages()) {
      quit = true;
      break;
    }
  }
  // Finish has already done this when the box was answered; it is repeated for the other ways out
  // of the loop.
  GuiEndModal(this);
  SetVisible(false);
  // The text is handed out even after a cancel, so the caller must go by the result. That is true
  // only when Finish ran without a cancel and the message pump did not ask to quit.
  out = GetText();
  return m_bClosed && !m_bCancelled && !quit;
}

void CGuiInputBox::ShowWithListener(CGuiInputBoxEventSink* listener) {
  if (listener != nullptr) m_Listeners.Add(listener);
  m_bCancelled = false;
  m_bClosed = false;
  SetVisible(true);
  GuiSetModal(this);
  GuiSetFocus(&m_Edit);
}

// Only the first line counts; an edit box without lines gives an empty answer.
std::string CGuiInputBox::GetText() const { return m_Edit.GetLineCount() > 0 ? m_Edit.LineText(0) : std::string(); }

void CGuiInputBox::SetText(const char* text) {
  m_Edit.Clear();
  m_Edit.AddLine(text != nullptr ? text : "", '\n');
}

INT CGuiInputBox::OnEditEnter(CGuiTextBox* /*box*/, const char* text) {
  Finish(text, false);
  return 0;
}

INT CGuiInputBox::OnButton(CGuiButton* /*button*/) {
  // Held in a local string so that the pointer stays valid while the listeners run.
  const std::string answer = GetText();
  Finish(answer.c_str(), false);
  return 0;
}

void CGuiInputBox::Finish(const char* answer, bool cancelled) {
  m_bCancelled = cancelled;
  m_bClosed = true;
  GuiEndModal(this);
  SetVisible(false);
  // Listeners come last: by then the box is hidden and no longer modal, so a listener can open
  // another window. A null answer reaches them as empty text.
  m_Listeners.Broadcast<CCollectAll<INT>>(this, answer != nullptr ? answer : "");
}
