#include "game/dialogs/OptionsDialog.h"

namespace {

constexpr SRect kOptionsRect{340, 262, 940, 762};
constexpr SRect kOptionsPageRect{10, 30, 590, 440};
constexpr SRect kOptionsCloseRect{490, 455, 590, 485};
constexpr DWORD kOptionsBackColour = 0xE0202830u;

}  // namespace

COptionsDialog::COptionsDialog()
    : CGameDialog(CXxxString("Options"), CXxxString(OPTIONSDIALOG_LAYOUT), OPTIONSDIALOG_FLAGS),
      m_Page("Page", -1, kOptionsPageRect),
      m_Close("Close", kOptionsCloseRect),
      m_CloseSink(this, &COptionsDialog::OnClose) {
  m_Caption = "Options";
  m_Page.GetCloseButton().SetVisible(false);
  m_Page.SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  AddChild(&m_Page);
  m_Close.SetPropertyByName("Text", "Close");
  m_Close.SetPropertyByName("FrameSize", static_cast<BYTE>(1));
  m_Close.m_Clicked.Add(&m_CloseSink);
  AddChild(&m_Close);
  SetBackgroundColor(kOptionsBackColour);
  CGuiWindow::SetObjectRect(kOptionsRect.left, kOptionsRect.top, kOptionsRect.right, kOptionsRect.bottom);
}

COptionsDialog::~COptionsDialog() {
  RemoveChild(&m_Close);
  RemoveChild(&m_Page);
}

void COptionsDialog::Refresh() { ++m_nRefreshes; }

INT COptionsDialog::OnClose(CGuiButton*) {
  SetVisible(false);
  return 1;
}
