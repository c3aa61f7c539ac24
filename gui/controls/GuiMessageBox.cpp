/*
 * Shows a message with up to three buttons and reports which answer was chosen. Setup stores the
 * answer codes and texts and calls Layout, which sizes the box to its content and centres it.
 * After that, Show returns at once and answers through a sink, while DoModal runs frames until the
 * box is hidden and returns the code. Button clicks and keys both end in Close, which hides the
 * box, stores the answer and tells the sinks.
 */
#include "gui/controls/GuiMessageBox.h"

#include <algorithm>

#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"

namespace {

constexpr DWORD kBoxKeyEnter = 0x0D;
constexpr DWORD kBoxKeySpace = 0x20;
constexpr DWORD kBoxKeyEscape = 0x1B;
constexpr DWORD kTextColour = 0xFF000000u;
constexpr INT kButtonBackground = 39;

// Only a starting size; Layout replaces it for the window, the label and the buttons in use.
const SRect kStartRect{10, 10, 250, 150};
// The window's title bar draws its caption this far in from the left; the
// box keeps as much room on the right.
constexpr INT kCaptionInset = 6;

// Indexed by answer code, so the order has to follow the codes 1 to 7; entry 0 stands for no
// button.
const char* const kButtonTexts[8] = {"", "Ok", "Cancel", "Yes", "No", "Abort", "Retry", "Ignore"};

// The answers Enter and Space try, and those Escape tries, in order.
constexpr INT kAcceptCodes[3] = {GUI_MB_OK, GUI_MB_YES, GUI_MB_ABORT};
constexpr INT kRefuseCodes[3] = {GUI_MB_CANCEL, GUI_MB_NO, GUI_MB_IGNORE};

}  // namespace

const char* GuiMessageBoxButtonText(INT code) { return code >= 1 && code <= 7 ? kButtonTexts[code] : ""; }

CGuiMessageBox::CGuiMessageBox()
    : CGuiWindow("MessageBox", -1, kStartRect),
      m_Text("Text", kStartRect),
      m_Button1("Button1", kStartRect),
      m_Button2("Button2", kStartRect),
      m_Button3("Button3", kStartRect),
      m_apButtons{&m_Button1, &m_Button2, &m_Button3},
      m_ClickSink1(this, &CGuiMessageBox::OnButtonClicked),
      m_ClickSink2(this, &CGuiMessageBox::OnButtonClicked),
      m_ClickSink3(this, &CGuiMessageBox::OnButtonClicked) {
  AddChild(&m_Text);
  CGuiButtonEventSink* sinks[3] = {&m_ClickSink1, &m_ClickSink2, &m_ClickSink3};
  for (INT i = 0; i < 3; ++i) {
    CGuiButton& button = *m_apButtons[i];
    button.m_Clicked.Add(sinks[i]);
    // Buttons stay hidden until Layout finds a code in their slot.
    button.SetVisible(false);
    button.SetPropertyByName("FrameSize", static_cast<BYTE>(1));
    button.LayoutText(GUI_ALIGN_MIDDLE);
    button.SetBackground(GuiGetControlTexture(kButtonBackground));
    button.SetFont(m_Text.GetFont());
    button.SetPropertyByName("FontColor", kTextColour);
    AddChild(&button);
  }
  m_Text.SetPropertyByName("FontColor", kTextColour);
  m_CloseButton.SetVisible(false);
  SetBackground(GuiGetControlTexture(kButtonBackground));
  SetVisible(false);
  SetSizeable(false);
  SetAlwaysOnTop(true);
}

CGuiMessageBox::~CGuiMessageBox() {
  GuiEndModal(this);
  // The buttons, the label and the sinks are members: they leave the
  // window's children before the window would delete them.
  for (CGuiButton* button : m_apButtons) RemoveChild(button);
  RemoveChild(&m_Text);
}

// Unused slots hold 0, so 0 counts as carried while a slot is free.
bool CGuiMessageBox::Carries(INT code) const {
  for (const INT carried : m_anCodes) {
    if (carried == code) return true;
  }
  return false;
}

// Acts on the press and ignores the release. The first code in the tried list that the box carries
// is the answer: in a Yes and No box, Escape finds no Cancel and answers No.
INT CGuiMessageBox::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (down == 0) return 0;
  const INT* tried = nullptr;
  if (event.dwVirtualKey == kBoxKeyEnter || event.dwVirtualKey == kBoxKeySpace) {
    tried = kAcceptCodes;
  } else if (event.dwVirtualKey == kBoxKeyEscape) {
    tried = kRefuseCodes;
  } else {
    return 0;
  }
  for (INT i = 0; i < 3; ++i) {
    if (Carries(tried[i])) return Close(tried[i]) ? 1 : 0;
  }
  // No listed code is on the box, so the first slot answers: Escape closes a box with just Ok as
  // Ok.
  return Close(m_anCodes[0]) ? 1 : 0;
}

void CGuiMessageBox::Setup(const char* text, const char* caption, INT code1, INT code2, INT code3, CW3Texture* icon,
                           bool modal) {
  const INT codes[3] = {code1, code2, code3};
  for (INT i = 0; i < 3; ++i) {
    // Codes outside 1 to 7 leave the slot empty.
    m_anCodes[i] = codes[i] >= 1 && codes[i] <= 7 ? codes[i] : 0;
    if (m_anCodes[i] != 0) m_apButtons[i]->SetPropertyByName("Text", GuiMessageBoxButtonText(m_anCodes[i]));
  }
  m_Caption = caption != nullptr ? caption : "";
  m_Text.SetPropertyByName("Text", text != nullptr ? text : "");
  // Without a new icon, the label keeps the one from an earlier call.
  if (icon != nullptr) m_Text.SetPropertyByName("Icon", icon);
  m_bModal = modal;
  // Comes last, because it measures the texts, caption and icon set above.
  Layout();
}

// Sizes the buttons first, then the box around them and the label, and places the children once
// the client size is known.
void CGuiMessageBox::Layout() {
  INT total = 0, tallest = 0, visible = 0;
  for (INT i = 0; i < 3; ++i) {
    CGuiButton& button = *m_apButtons[i];
    if (m_anCodes[i] == 0) {
      button.SetVisible(false);
      continue;
    }
    // Shrinks the button to its text; the minimum sizes then widen it again where needed.
    button.ApplyAlign();
    const SRect r = button.GetObjectRect();
    const INT width = std::max(r.Width(), kMinButtonWidth);
    const INT height = std::max(r.Height(), kMinButtonHeight);
    button.SetObjectRect(r.left, r.top, r.left + width, r.top + height);
    button.SetVisible(true);
    total += width;
    if (visible > 0) total += kButtonSpacing;
    tallest = std::max(tallest, height);
    ++visible;
  }
  m_Text.ApplyAlign();
  const INT labelWidth = m_Text.GetObjectRect().Width();
  const INT labelHeight = m_Text.GetObjectRect().Height();
  const INT content = std::max(total, labelWidth);
  // A caption wider than the text and the buttons widens the box: the
  // title bar shows it whole.
  const INT caption =
      m_Caption.IsEmpty() ? 0 : GuiMeasureText(GuiGetDefaultFont(), m_Caption.GetText(), -1, 0, 0).x + 2 * kCaptionInset;
  const INT boxWidth = std::max(content + 2 * kMargin, caption);
  const INT boxHeight = labelHeight + tallest + 2 * kMargin + kExtraHeight;
  // Without an active desktop the initial screen size is used, its edges being the last pixels.
  // That is why 1 is added below: on a desk from 0 to 799, a box 300 wide starts at (799 - 300 +
  // 1) / 2 = 250.
  SRect desk{0, 0, GUI_INITIAL_WIDTH - 1, GUI_INITIAL_HEIGHT - 1};
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) desk = desktop->GetClientRect();
  const INT left = (desk.right - desk.left - boxWidth + 1) / 2;
  const INT top = (desk.bottom - desk.top - boxHeight + 1) / 2;
  SetObjectRect(left, top, left + boxWidth, top + boxHeight);

  const INT clientWidth = m_ClientRect.Width(), clientHeight = m_ClientRect.Height();
  const INT labelLeft = (clientWidth - labelWidth) / 2;
  const INT labelTop = (clientHeight - 2 * kMargin - labelHeight - tallest - kExtraHeight) / 2 + kMargin -
                       GuiGetFontHeight(m_Text.GetFont()) / 2;
  m_Text.SetObjectRect(labelLeft, labelTop, labelLeft + labelWidth, labelTop + labelHeight);
  m_Text.LayoutText(GUI_ALIGN_MIDDLE);

  // Shares the spare width before, between and after the buttons: 60 spare pixels and two buttons
  // give 20 each. The added 1 also avoids dividing by zero when no button is shown.
  const INT gap = (clientWidth - 2 * kMargin - total) / (visible + 1);
  const INT buttonTop = m_ObjectRect.Height() - kMargin - tallest;
  INT x = kMargin;
  for (INT i = 0; i < 3; ++i) {
    if (m_anCodes[i] == 0) continue;
    CGuiButton& button = *m_apButtons[i];
    const INT width = button.GetObjectRect().Width(), height = button.GetObjectRect().Height();
    button.SetObjectRect(x + gap, buttonTop, x + gap + width, buttonTop + height);
    x += gap + width + kButtonSpacing;
  }
}

void CGuiMessageBox::Present() {
  SetVisible(true);
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) {
    // A box that is already on the desktop is not added a second time.
    if (!desktop->IsChild(this)) desktop->AddChild(this);
  }
  if (m_bModal) GuiSetModal(this);
  GuiSetFocus(&m_Button1);
}

// Close ends the loop by hiding the box. If the GUI goes away or the message pump stops first, the
// answer stays 0.
INT CGuiMessageBox::DoModal() {
  m_nAnswer = 0;
  Present();
  while (IsVisible() && g_pGui != nullptr) {
    GuiRenderFrame();
    if (!GuiPumpMessages()) break;
  }
  // Needed for the exits that did not pass through Close.
  GuiEndModal(this);
  return m_nAnswer;
}

void CGuiMessageBox::Show(CGuiMessageBoxEventSink* sink) {
  if (sink != nullptr) m_OnClosed.Add(sink);
  Present();
}

// Refuses a code the box does not carry, and the box stays open. The sinks are called last, so
// they find it hidden, off the desktop and with its answer stored.
bool CGuiMessageBox::Close(INT code) {
  if (code > 7 || !Carries(code)) return false;
  GuiEndModal(this);
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) {
    if (desktop->IsChild(this)) desktop->RemoveChild(this);
  }
  SetVisible(false);
  m_nAnswer = code;
  m_OnClosed.Broadcast<CCollectAll<INT>>(this, code);
  return true;
}

// The box keeps its width until Layout runs again.
void CGuiMessageBox::SetCaption(const char* text) { m_Caption = text != nullptr ? text : ""; }

// One handler serves all three sinks; the button's address gives the slot and so the code.
INT CGuiMessageBox::OnButtonClicked(CGuiButton* button) {
  for (INT i = 0; i < 3; ++i) {
    if (m_apButtons[i] == button) Close(m_anCodes[i]);
  }
  return 0;
}
