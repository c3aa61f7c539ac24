// The custom game filter dialog: the region, game type and observers
// setting the custom game list shows games of, each with an "any" choice.
// The choices live in the console variables g_InetCustomGameFilter_Region,
// _GameType and _Observers: the dialog reads them when it opens, writes
// them on Ok and tells its Closed listeners whether the player confirmed
// (true) or cancelled (false). Its layout
// "Gui\InternetCustomGameFilterDlg.xml" may move or restyle the controls.
#pragma once

#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiComboBox.h"
#include "menus/MenuScreen.h"

inline constexpr char CUSTOMGAMEFILTER_LAYOUT[] = "Gui\\InternetCustomGameFilterDlg.xml";

// The stored values as the filter's controls take them: a region outside
// 0 to count - 1 is 0; a game type outside -1 to 2, or observers outside
// -1 to 3, is -1 ("any").
int CustomGameFilterRegion(int stored, int regionCount);
int CustomGameFilterGameType(int stored);
int CustomGameFilterObservers(int stored);
// A console variable's value as a whole number (0 for none).
int CustomGameFilterVariable(const char* name);

class CCustomGameFilterDlg : public CMenuScreen {
 public:
  CCustomGameFilterDlg();
  ~CCustomGameFilterDlg() override;
  // Enter presses "OkBtn", Escape "CancelBtn" (a press, not its repeat).
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  // Showing: at the first show the controls are found and bound; a dialog
  // not yet visible fills its combos from the variables and shows; the
  // focus goes to "OkBtn". Hiding hides.
  void SetVisible(bool visible) override;

  INT OnOk(CGuiButton* button);
  INT OnCancel(CGuiButton* button);

  CGuiButton* OkButton() const { return m_pOk; }
  CGuiButton* CancelButton() const { return m_pCancel; }
  CGuiComboBox* RegionCombo() const { return m_pRegion; }
  CGuiComboBox* GameTypeCombo() const { return m_pGameType; }
  CGuiComboBox* ObserversCombo() const { return m_pObservers; }

  // (true: closed with Ok).
  CEventSinkList<INT, bool> m_Closed;

 private:
  void Fill();
  bool m_bLoaded = false;
  CGuiButton* m_pOk = nullptr;
  CGuiButton* m_pCancel = nullptr;
  CGuiComboBox* m_pRegion = nullptr;
  CGuiComboBox* m_pGameType = nullptr;
  CGuiComboBox* m_pObservers = nullptr;
  CGuiButtonEventSink m_OkSink{this, &CCustomGameFilterDlg::OnOk};
  CGuiButtonEventSink m_CancelSink{this, &CCustomGameFilterDlg::OnCancel};
};

// The one dialog (made by BuildMenus, named "CustomGameFilterDlg").
extern CMenuScreen* g_pCustomGameFilterDlg;
void RegisterCustomGameFilterDlg();
