/*
 * Builds the HUD's small windows on one base constructor that takes away title bar, close button,
 * moving and sizing, so the derived windows add little beyond a name and a rectangle.
 */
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


CReplayControlDialog::CReplayControlDialog() : CHudWindow("ReplayControl", SRect{10, 10, 260, 70}, false) {}

CHudToolTipWindow::CHudToolTipWindow() : CHudToolTipWindow("ToolTipWindow", SRect{0, 0, 0, 0}) {}

CHudToolTipWindow::CHudToolTipWindow(const char* name, const SRect& rect) : CHudWindow(name, rect, false) {
  m_eFocusMode = GUI_FOCUS_TRANSPARENT;
}
