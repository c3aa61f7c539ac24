/*
 * Builds the window with default controls, lets the layout change them, and keeps the choices as
 * sub-items of a root item that the list view displays. AddChoice and ClearChoices change that
 * tree and then hand the root to the view again. Ok reports the selected choice to the listeners
 * before hiding.
 */
#include "menus/SelectorDlg.h"

#include <string>

#include "menus/MenuText.h"

CSelectorDlg::CSelectorDlg() : CGuiWindow("selector", -1, SRect{720, 30, 1120, 460}) {
  SetObjectRect(720, 30, 1120, 460);
  m_pItems = new CGuiItemView("items", SRect{10, 30, 390, 370});
  m_pOk = new CGuiButton("Ok", SRect{10, 380, 170, 420});
  m_pCancel = new CGuiButton("Cancel", SRect{230, 380, 390, 420});
  AddChild(m_pItems);
  AddChild(m_pOk);
  AddChild(m_pCancel);
  m_pRoot = new CGuiItem();
  m_pItems->SetRootItem(m_pRoot);
  if (!LoadLayout(SELECTOR_LAYOUT)) MenuLogWarning("no selector layout %s", SELECTOR_LAYOUT);
  // The window keeps its own name whatever the layout calls it.
  SetName("selector");
  CGuiWindow::SetVisible(false);
  m_pOk->m_Clicked.Add(&m_OkSink);
  m_pCancel->m_Clicked.Add(&m_CancelSink);
}

CSelectorDlg::~CSelectorDlg() {
  // The view lets go of the root before the root is deleted, so it holds no pointer to a dead
  // item.
  ClearChoices();
  m_pItems->SetRootItem(nullptr);
  delete m_pRoot;
  m_pRoot = nullptr;
  m_OkSink.Reconnect(nullptr);
  m_CancelSink.Reconnect(nullptr);
  m_Selected.Clear();
}

void CSelectorDlg::SetVisible(bool visible) {
  if (visible && GetParent() != nullptr) GetParent()->BringChildToTop(this);
  CGuiWindow::SetVisible(visible);
}

void CSelectorDlg::Close() { SetVisible(false); }

CGuiItem* CSelectorDlg::AddChoice(const char* text, DWORD userData) {
  CGuiItem* item = CGuiItemView::AddItem(m_pRoot, text != nullptr ? text : "", nullptr);
  if (item != nullptr) item->SetUserData(userData);
  m_pItems->SetRootItem(m_pRoot);
  return item;
}

void CSelectorDlg::ClearChoices() {
  m_pItems->SetRootItem(nullptr);
  // Works from the last item down; the loop ends only because each pass takes one item out of the
  // root.
  while (m_pRoot->GetSubItemCount() > 0) {
    CGuiItem* item = m_pRoot->GetSubItem(m_pRoot->GetSubItemCount() - 1);
    m_pItems->DeleteItem(item);
    delete item;
  }
  m_pItems->SetRootItem(m_pRoot);
}

INT CSelectorDlg::OnOk(CGuiButton*) {
  const CGuiItem* item = m_pItems->GetSelectedItem();
  // With nothing selected the window stays open and no listener is told.
  if (item == nullptr) return 0;
  // Copies: a listener may empty the list.
  const std::string text(item->GetText().GetText(), item->GetText().GetLength());
  const DWORD data = item->GetUserData();
  // Listeners run while the window is still visible, and the text pointer they get is valid only
  // during the call.
  m_Selected.Broadcast<CCollectAll<INT>>(text.c_str(), data);
  SetVisible(false);
  return 0;
}

INT CSelectorDlg::OnCancel(CGuiButton*) {
  SetVisible(false);
  return 0;
}
