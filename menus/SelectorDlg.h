// The selector: a small pick-one window with a list of items, Ok and
// Cancel. Ok with an item selected tells the Selected listeners the item's
// text and user data and hides the window; Cancel and the close button
// only hide it (the window is never deleted by them). Its layout
// "Gui\inet\Selector.xml" may move or restyle the controls; any of the
// three it lacks are the ones made here.
#pragma once

#include "gui/GuiEventSinks.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiItemView.h"

inline constexpr char SELECTOR_LAYOUT[] = "Gui\\inet\\Selector.xml";

// Selected: (item text, item user data).
using CSelectorEventList = CEventSinkList<INT, const char*, DWORD>;
using CSelectorEventSink = CEventSink<INT, const char*, DWORD>;

class CSelectorDlg : public CGuiWindow {
 public:
  CSelectorDlg();
  ~CSelectorDlg() override;
  CSelectorDlg(const CSelectorDlg&) = delete;
  CSelectorDlg& operator=(const CSelectorDlg&) = delete;

  // Showing brings the window to the top of its parent first.
  void SetVisible(bool visible) override;
  // Hides the window.
  void Close() override;

  INT OnOk(CGuiButton* button);
  INT OnCancel(CGuiButton* button);

  // A new choice at the end of the list.
  CGuiItem* AddChoice(const char* text, DWORD userData);
  // Empties the list.
  void ClearChoices();

  CGuiItemView* ItemView() const { return m_pItems; }
  CGuiButton* OkButton() const { return m_pOk; }
  CGuiButton* CancelButton() const { return m_pCancel; }
  CGuiItem& RootItem() { return *m_pRoot; }

  CSelectorEventList m_Selected;

 private:
  CGuiButton* m_pOk = nullptr;
  CGuiButtonEventSink m_OkSink{this, &CSelectorDlg::OnOk};
  CGuiButton* m_pCancel = nullptr;
  CGuiButtonEventSink m_CancelSink{this, &CSelectorDlg::OnCancel};
  CGuiItemView* m_pItems = nullptr;
  CGuiItem* m_pRoot = nullptr;
};
