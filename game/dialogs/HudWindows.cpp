#include "game/dialogs/HudWindows.h"

#include <cstring>

namespace {

INT NameLength(const char* name) { return static_cast<INT>(std::strlen(name)); }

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

CChatOutputWindow::CChatOutputWindow() : CHudTextWindow("ChatOutput", SRect{10, 560, 610, 760}, true) {
  // The lines lie over the map view: clicks pass through to it.
  m_eFocusMode = GUI_FOCUS_TRANSPARENT;
  SetBackground(nullptr);
  SetBackgroundColor(0);
  SetTransparency(0);
}

CChatLogWindow::CChatLogWindow() : CHudTextWindow("ChatLog", SRect{240, 200, 1040, 700}, false) {}

CQuestWindow::CQuestWindow() : CHudWindow("QuestWindow", SRect{290, 160, 990, 700}, false) {}

CAllyWindow::CAllyWindow() : CHudWindow("AllyWindow", SRect{340, 250, 940, 650}, false) {}

CAlliedResourceWindow::CAlliedResourceWindow() : CHudWindow("AlliedResources", SRect{1000, 40, 1270, 200}, false) {}

CSupplyWindow::CSupplyWindow() : CHudWindow("Supply", SRect{920, 2, 1060, 26}, true) {}

CReplayControlDialog::CReplayControlDialog() : CHudWindow("ReplayControl", SRect{10, 10, 260, 70}, false) {}

CChatInputWindow::CChatInputWindow() : CHudWindow("ChatInputBox", SRect{200, 780, 900, 804}, false) {}

CHudToolTipWindow::CHudToolTipWindow() : CHudWindow("ToolTipWindow", SRect{0, 0, 0, 0}, false) {
  m_eFocusMode = GUI_FOCUS_TRANSPARENT;
}
