// The options dialog: made on first use and kept across games, an in-game
// dialog ("Options", "Gui\Options.xml", flags 0x0F). Until its pages are
// filled it is a window with one settings page and a "Close" button that
// hides it. Its refresh counts the refreshes and the mode value is kept
// for the pages.
#pragma once

#include "game/dialogs/GameDialog.h"
#include "gui/GuiEventSinks.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"

inline constexpr char OPTIONSDIALOG_LAYOUT[] = "Gui\\Options.xml";
inline constexpr DWORD OPTIONSDIALOG_FLAGS = 0x0F;

class COptionsDialog : public CGameDialog {
 public:
  COptionsDialog();
  ~COptionsDialog() override;

  // Brings the shown values up to date with the console (nothing yet
  // beyond counting).
  void Refresh();
  // The mode value: 1 when no game starts or runs (every setting may be
  // changed), 0 otherwise.
  void SetMode(int mode) { m_nMode = mode; }
  int GetMode() const { return m_nMode; }
  // The settings page that the main menu's options screen uses.
  CGuiWindow* GetPage() { return &m_Page; }
  int GetRefreshCount() const { return m_nRefreshes; }
  CGuiButton& GetCloseButton() { return m_Close; }

 private:
  INT OnClose(CGuiButton* button);

  CGuiWindow m_Page;
  CGuiButton m_Close;
  CGuiButtonEventSink m_CloseSink;
  int m_nMode = 1;
  int m_nRefreshes = 0;
};
