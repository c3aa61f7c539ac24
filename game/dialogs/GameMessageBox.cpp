#include "game/dialogs/GameMessageBox.h"

#include <algorithm>
#include <cstring>

#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiFont.h"

namespace {

constexpr SRect kBoxStartRect{10, 10, 250, 150};
constexpr INT kBoxButtonWidth = 120;
constexpr INT kBoxButtonHeight = 24;
constexpr INT kBoxSpacing = 10;
constexpr INT kBoxMargin = 30;
constexpr INT kBoxTextHeight = 60;
constexpr INT kBoxMinWidth = 320;
constexpr DWORD kBoxTextColour = 0xFFFFFFFFu;
constexpr DWORD kBoxBackColour = 0xE0202830u;

}  // namespace

CGameMessageBox::CGameMessageBox(const char* name)
    : CGuiWindow(name != nullptr ? name : "", -1, kBoxStartRect),
      m_Text("Text", kBoxStartRect),
      m_Button0("Button0", kBoxStartRect),
      m_Button1("Button1", kBoxStartRect),
      m_Button2("Button2", kBoxStartRect),
      m_apButtons{&m_Button0, &m_Button1, &m_Button2},
      m_ClickSink0(this, &CGameMessageBox::OnButtonClicked),
      m_ClickSink1(this, &CGameMessageBox::OnButtonClicked),
      m_ClickSink2(this, &CGameMessageBox::OnButtonClicked) {
  m_Caption = "";
  AddChild(&m_Text);
  m_Text.SetPropertyByName("FontColor", kBoxTextColour);
  m_Text.LayoutText(GUI_ALIGN_MIDDLE);
  CGuiButtonEventSink* sinks[kButtonCount] = {&m_ClickSink0, &m_ClickSink1, &m_ClickSink2};
  for (INT i = 0; i < kButtonCount; ++i) {
    CGuiButton& button = *m_apButtons[i];
    button.m_Clicked.Add(sinks[i]);
    button.SetVisible(false);
    button.SetPropertyByName("FrameSize", static_cast<BYTE>(1));
    button.SetPropertyByName("FontColor", kBoxTextColour);
    button.LayoutText(GUI_ALIGN_MIDDLE);
    AddChild(&button);
  }
  m_CloseButton.SetVisible(false);
  SetBackgroundColor(kBoxBackColour);
  SetSizeable(false);
  SetAlwaysOnTop(true);
  SetVisible(false);
}

CGameMessageBox::~CGameMessageBox() {
  // The members are children: they leave before they are destroyed.
  for (CGuiButton* button : m_apButtons) RemoveChild(button);
  RemoveChild(&m_Text);
}

void CGameMessageBox::SetTitle(const char* title) { m_Caption = title != nullptr ? title : ""; }

std::string CGameMessageBox::GetText() const {
  const char* text = m_Text.GetText().GetText();
  return text != nullptr ? text : "";
}

void CGameMessageBox::Show(const char* text, const char* button0, const char* button1, const char* button2) {
  const char* texts[kButtonCount] = {button0, button1, button2};
  for (INT i = 0; i < kButtonCount; ++i) {
    m_abShown[i] = texts[i] != nullptr && texts[i][0] != 0;
    m_apButtons[i]->SetPropertyByName("Text", m_abShown[i] ? texts[i] : "");
    m_apButtons[i]->SetVisible(m_abShown[i]);
  }
  m_Text.SetPropertyByName("Text", text != nullptr ? text : "");
  Layout();
  SetVisible(true);
}

void CGameMessageBox::Layout() {
  INT shown = 0;
  for (bool b : m_abShown) shown += b ? 1 : 0;
  const INT buttonsWidth = shown * kBoxButtonWidth + std::max(0, shown - 1) * kBoxSpacing;
  const INT width = std::max(kBoxMinWidth, buttonsWidth + 2 * kBoxMargin);
  const INT height = GetTitleBarHeight() + kBoxTextHeight + (shown > 0 ? kBoxButtonHeight + kBoxSpacing : 0) + 2 * kBoxSpacing;
  SRect bounds{0, 0, GUI_INITIAL_WIDTH, GUI_INITIAL_HEIGHT};
  if (CGuiDesktop* desktop = GuiGetActiveDesktop()) bounds = desktop->GetObjectRect();
  const INT left = bounds.left + (bounds.Width() - width) / 2;
  const INT top = bounds.top + (bounds.Height() - height) / 2;
  SetObjectRect(left, top, left + width, top + height);
  // Children sit in the client area, below the title bar.
  const INT textTop = kBoxSpacing;
  m_Text.SetObjectRect(kBoxMargin, textTop, width - kBoxMargin, textTop + kBoxTextHeight);
  INT x = (width - buttonsWidth) / 2;
  const INT y = textTop + kBoxTextHeight + kBoxSpacing;
  for (INT i = 0; i < kButtonCount; ++i) {
    if (!m_abShown[i]) continue;
    m_apButtons[i]->SetObjectRect(x, y, x + kBoxButtonWidth, y + kBoxButtonHeight);
    x += kBoxButtonWidth + kBoxSpacing;
  }
}

void CGameMessageBox::Answer(INT index) {
  if (!HasButton(index)) return;
  m_OnAnswer.Broadcast<CCollectAll<INT>>(this, index);
}

INT CGameMessageBox::OnButtonClicked(CGuiButton* button) {
  for (INT i = 0; i < kButtonCount; ++i) {
    if (m_apButtons[i] == button) {
      Answer(i);
      return 1;
    }
  }
  return 0;
}
