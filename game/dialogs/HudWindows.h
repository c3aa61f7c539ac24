// The small in-game windows the HUD makes at the start of a game: the
// replay control's stand-in and the tool-tip window. Each is a window of its own class and name that the HUD
// shows, hides and places; their layouts come from the HUD's layout file. The chat, quest, ally, allied-resource
// and supply windows and the in-game menu have files of their own.
#pragma once

#include <string>
#include <vector>

#include "game/dialogs/AllyWindow.h"
#include "game/dialogs/AlliedResourceWindow.h"
#include "game/dialogs/ChatInput.h"
#include "game/dialogs/ChatLog.h"
#include "game/dialogs/ChatOutput.h"
#include "game/dialogs/QuestWindow.h"
#include "game/dialogs/SupplyWindow.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"

class CGuiLabel;

// A window of the HUD: no title bar, no close button, not moveable.
class CHudWindow : public CGuiWindow {
 public:
  CHudWindow(const char* name, const SRect& rect, bool visible);
};

// Lines of text, the newest last; at most kKeptLines are kept.
class CHudTextWindow : public CHudWindow {
 public:
  static constexpr std::size_t kKeptLines = 256;
  CHudTextWindow(const char* name, const SRect& rect, bool visible);
  void AddLine(const char* text);
  void ClearLines() { m_Lines.clear(); }
  const std::vector<std::string>& GetLines() const { return m_Lines; }

 private:
  std::vector<std::string> m_Lines;
};


// Stands where the replay control dialog (CReplayControlDlg) goes.
class CReplayControlDialog : public CHudWindow {
 public:
  CReplayControlDialog();
};

// The tool tip of the object under the mouse, as the interface hands it.
class CHudToolTipWindow : public CHudWindow {
 public:
  CHudToolTipWindow();
  CHudToolTipWindow(const char* name, const SRect& rect);
  void SetTipText(const char* text) { m_strText = text != nullptr ? text : ""; }
  const std::string& GetTipText() const { return m_strText; }
  // Counts the requests to draw the tip again.
  void Redraw() { ++m_nRedraws; }
  int GetRedrawCount() const { return m_nRedraws; }

 private:
  std::string m_strText;
  int m_nRedraws = 0;
};
