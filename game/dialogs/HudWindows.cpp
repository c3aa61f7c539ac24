#include "game/dialogs/HudWindows.h"

#include <cstring>

namespace {

INT NameLength(const char* name) { return static_cast<INT>(std::strlen(name)); }

// The menu's two buttons: their names, places and captions.
constexpr SRect kContinueRect{50, 40, 250, 80};
constexpr SRect kQuitRect{50, 120, 250, 160};

}  // namespace

CHudWindow::CHudWindow(const char* name, const SRect& rect, bool visible)
    : CGuiWindow(name, NameLength(name), rect) {
  SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
  m_CloseButton.SetVisible(false);
  m_bMoveable = false;
  m_bSizeable = false;
  m_bVisible = visible;
}

CHudTextWindow::CHudTextWindow(const char* name, const SRect& rect, bool visible) : CHudWindow(name, rect, visible) {}

void CHudTextWindow::AddLine(const char* text) {
  if (m_Lines.size() >= kKeptLines) m_Lines.erase(m_Lines.begin());
  m_Lines.emplace_back(text != nullptr ? text : "");
}

CIngameMenu::CIngameMenu()
    : CHudWindow("IngameMenu", SRect{490, 340, 790, 540}, false),
      m_ContinueSink(this, &CIngameMenu::OnContinue),
      m_QuitSink(this, &CIngameMenu::OnQuit) {
  m_pContinue = new CGuiButton("Continue", kContinueRect);
  m_pContinue->SetPropertyByName("Text", "Continue");
  AddChild(m_pContinue);
  m_pContinue->m_Clicked.Add(&m_ContinueSink);
  m_pQuit = new CGuiButton("Quit", kQuitRect);
  m_pQuit->SetPropertyByName("Text", "Quit");
  AddChild(m_pQuit);
  m_pQuit->m_Clicked.Add(&m_QuitSink);
}

CIngameMenu::~CIngameMenu() = default;

INT CIngameMenu::OnContinue(CGuiButton*) {
  SetVisible(false);
  return 1;
}

INT CIngameMenu::OnQuit(CGuiButton* button) {
  SetVisible(false);
  m_QuitEvent.Broadcast<CCollectAll<INT>>(button);
  return 1;
}

CAlliedResourceWindow::CAlliedResourceWindow() : CHudWindow("AlliedResources", SRect{1000, 40, 1270, 200}, false) {}

CSupplyWindow::CSupplyWindow() : CHudWindow("Supply", SRect{920, 2, 1060, 26}, true) {}

CReplayControlDialog::CReplayControlDialog() : CHudWindow("ReplayControl", SRect{10, 10, 260, 70}, false) {}

CHudToolTipWindow::CHudToolTipWindow() : CHudToolTipWindow("ToolTipWindow", SRect{0, 0, 0, 0}) {}

CHudToolTipWindow::CHudToolTipWindow(const char* name, const SRect& rect) : CHudWindow(name, rect, false) {
  m_eFocusMode = GUI_FOCUS_TRANSPARENT;
}
