/*
 * Runs a row of tab buttons inside a window's client area. Attach has to come first, because the
 * other calls return early or find no tab without a window. A tab's id lives in its button's user
 * value, so an id is looked up by scanning m_Tabs and stays valid while places in the row shift.
 * Layout places the tabs from the scroll offset and measures the row; ScrollTo clamps the offset
 * and calls Layout again when it changed. A click runs SelectTab and then the event, while
 * SelectTab called from code stays silent.
 */
#include "menus/TabControl.h"

#include <cstring>

#include "game/interface/UiGlobals.h"
#include "gui/Gui.h"
#include "gui/GuiText.h"
#include "gui/GuiWindow.h"
#include "menus/MenuText.h"

CTabControl::CTabControl()
    : m_ScrollLeftBinding(this, &CTabControl::OnScrollLeft),
      m_ScrollRightBinding(this, &CTabControl::OnScrollRight),
      m_CloseBinding(this, &CTabControl::OnCloseClicked) {}

// The tab buttons may outlive this object, so their sinks must go before it does: a click arriving
// later would otherwise call into a destroyed control.
CTabControl::~CTabControl() {
  m_ScrollLeftBinding.Reconnect(nullptr);
  m_ScrollRightBinding.Reconnect(nullptr);
  m_CloseBinding.Reconnect(nullptr);
  m_TabBindings.clear();
  m_Tabs.clear();
  m_OnTabSelected.Clear();
  m_OnClose.Clear();
}

CGuiButton* CTabControl::FindButton(const char* name) {
  auto* button = dynamic_cast<CGuiButton*>(m_pWindow->FindChild(name, true));
  if (button == nullptr) {
    MenuLogWarning("tab window \"%s\" has no button \"%s\": it is not wired", m_pWindow->GetName().GetText(), name);
  }
  return button;
}

// Accepts null, so callers need not check whether the window had the button. Hiding also disables,
// and showing enables again.
void CTabControl::ShowButton(CGuiButton* button, bool shown) {
  if (button == nullptr) return;
  button->SetVisible(shown);
  button->SetDisabled(!shown);
}

void CTabControl::Attach(CGuiWindow* window, bool withScrollButtons, bool withCloseButton) {
  if (window == nullptr) return;
  m_pWindow = window;
  m_bScrolls = withScrollButtons;
  m_pClient = dynamic_cast<CGuiWindow*>(window->FindChild("Client", true));
  // A window without a usable "Client" gets a frameless one of its own size. It can be neither
  // sized nor moved, so the tabs' coordinates start at the window's corner.
  if (m_pClient == nullptr) {
    const SRect r = window->GetObjectRect();
    m_pClient = new CGuiWindow("Client", -1, SRect{0, 0, r.Width(), r.Height()});
    m_pClient->SetSizeable(false);
    m_pClient->SetMoveable(false);
    m_pClient->SetPropertyByName("Frame", static_cast<INT>(GUI_FRAME_NOFRAME));
    m_pClient->SetPropertyByName("TitleBarHeight", static_cast<BYTE>(0));
    m_pClient->SetBackground(nullptr);
    // Without frame and title bar the tabs start at the area's corner.
    m_pClient->SetClientRect(SRect{0, 0, r.Width(), r.Height()});
    window->AddChild(m_pClient);
  }
  if (withCloseButton) {
    m_pCloseButton = FindButton("Close");
    if (m_pCloseButton != nullptr) {
      m_CloseBinding.Reconnect(&m_pCloseButton->m_Clicked);
      ShowButton(m_pCloseButton, true);
    }
  }
  // Both buttons are shown here at first. Their real state is set by ScrollTo, which first runs
  // when a tab is added, since Layout returns early on an empty row.
  if (withScrollButtons) {
    m_pScrollRight = FindButton("ScrollRight");
    m_pScrollLeft = FindButton("ScrollLeft");
    if (m_pScrollRight != nullptr) m_ScrollRightBinding.Reconnect(&m_pScrollRight->m_Clicked);
    if (m_pScrollLeft != nullptr) m_ScrollLeftBinding.Reconnect(&m_pScrollLeft->m_Clicked);
    ShowButton(m_pScrollRight, true);
    ShowButton(m_pScrollLeft, true);
  }
}

INT CTabControl::AddTab(const char* text, INT length) {
  if (m_pWindow == nullptr) return 0;
  const INT id = m_nNextTabId++;
  const char* chars = text != nullptr ? text : "";
  const INT whole = static_cast<INT>(std::strlen(chars));
  // A negative length or one past the end takes the whole text, so the copy stays inside the
  // string. For "News", -1 and 9 both give 4 characters, while 2 gives "Ne". A null text counts as
  // empty.
  const CXxxString name(chars, length < 0 || length > whole ? whole : length);
  auto* tab = new CGuiButton(name.GetText(), SRect{0, 0, 100, 24});
  // The layout's colours tint the plain piece of the built-in texture.
  tab->SetBackground(g_pGui != nullptr ? g_pGui->m_apPieces[GUI_PIECE_LIGHT] : nullptr);
  tab->SetPropertyByName("BackgroundMode", static_cast<INT>(GUI_TEXTUREMODE_STRECHED));
  CXxxString layout;
  GuiReadFile(TABCONTROL_TAB_LAYOUT, layout);
  if (!layout.IsEmpty()) {
    tab->LoadXmlText(layout.GetText());
    // The layout names its object; a tab keeps the name of its text.
    tab->SetName(name.GetText());
  }
  // These properties are set after the layout was loaded, so they win over whatever the layout
  // file gives.
  tab->SetPropertyByName("FontColor", TABCONTROL_TEXT_COLOUR);
  tab->SetPropertyByName("FadeDisabled", false);
  tab->SetPropertyByName("Sensitive", true);
  // Takes the tab key, click and wheel bits out and leaves the other focus bits as they were, so
  // that clicking a tab does not move the keyboard focus to it.
  const INT focus = tab->GetFocusMode() & ~(GUI_FOCUS_TAB | GUI_FOCUS_CLICK | GUI_FOCUS_WHEEL);
  tab->SetPropertyByName("FocusMode", focus);
  // The margin grows with the desktop: 10 pixels at a width of 1280, 15 at 1920. Only the label is
  // shortened; the button's name keeps the full text for a later fit.
  const INT margin = ui::GetDesktopWidth() * 10 / 1280;
  CXxxString fitted = name;
  GuiFitText(fitted, tab->GetObjectRect().Width() - margin, tab->GetFont());
  SetMenuLabelText(tab, fitted.GetText());
  tab->SetUserValue(id);
  // The sink is held by pointer because the button's event list keeps its address, which must not
  // change when the vector grows.
  m_TabBindings.push_back(std::make_unique<CGuiButtonEventSink>(this, &CTabControl::OnTabClicked));
  tab->m_Clicked.Add(m_TabBindings.back().get());
  m_Tabs.push_back(tab);
  m_pClient->AddChild(tab);
  Layout();
  return id;
}

INT CTabControl::FindTabIndex(INT id) const {
  for (std::size_t i = 0; i < m_Tabs.size(); ++i) {
    if (m_Tabs[i]->GetUserValue() == id) return static_cast<INT>(i);
  }
  return -1;
}

CGuiButton* CTabControl::FindTab(INT id) const {
  const INT index = FindTabIndex(id);
  return index >= 0 ? m_Tabs[static_cast<std::size_t>(index)] : nullptr;
}

CGuiButton* CTabControl::FindSelectedTab() const { return FindTab(m_nSelectedTab); }

INT CTabControl::GetSelectedTab() const { return FindSelectedTab() != nullptr ? m_nSelectedTab : 0; }

INT CTabControl::GetTabIdAt(INT index) const {
  if (index < 0 || index >= GetTabCount()) return 0;
  return static_cast<INT>(m_Tabs[static_cast<std::size_t>(index)]->GetUserValue());
}

// The tab leaves the row and the client before it is deleted, so neither keeps a dangling pointer.
// Removing the selected tab selects the first one left, or id 0 when the row is empty; that path
// reaches Layout through SelectTab.
void CTabControl::RemoveTab(INT id) {
  if (m_pWindow == nullptr) return;
  const INT index = FindTabIndex(id);
  if (index < 0) return;
  CGuiButton* tab = m_Tabs[static_cast<std::size_t>(index)];
  m_Tabs.erase(m_Tabs.begin() + index);
  m_pClient->RemoveChild(tab);
  delete tab;
  if (id == m_nSelectedTab) {
    SelectTab(m_Tabs.empty() ? 0 : GetTabIdAt(0));
  } else {
    Layout();
  }
}

void CTabControl::RemoveAllTabs() {
  while (!m_Tabs.empty()) RemoveTab(GetTabIdAt(0));
}

INT CTabControl::SelectTab(INT id) {
  if (m_pWindow == nullptr) return 0;
  // Selecting the current tab again just keeps its button down: no layout, no scrolling, and the
  // id itself is returned as the previous one.
  if (id == m_nSelectedTab) {
    if (CGuiButton* tab = FindTab(id)) tab->SetPressed(true);
    return id;
  }
  if (CGuiButton* old = FindTab(m_nSelectedTab)) {
    old->SetPressed(false);
    old->SetPropertyByName("FontColor", TABCONTROL_TEXT_COLOUR);
  }
  const INT previous = m_nSelectedTab;
  m_nSelectedTab = id;
  CGuiButton* tab = FindTab(id);
  if (tab != nullptr) {
    tab->SetPressed(true);
    tab->SetPropertyByName("FontColor", TABCONTROL_TEXT_COLOUR);
    m_pClient->BringChildToTop(tab);
  }
  // Positions must be current before the test below reads the tab's rectangle.
  Layout();
  if (tab != nullptr) {
    const SRect r = tab->GetObjectRect();
    const INT cw = m_pClient->GetObjectRect().Width();
    // A client narrower than the tab plus the margin is left alone, as the tab could not be shown
    // with it. Otherwise, with a client of 400 and a tab at 350 to 450, 400 < 490 scrolls by 90
    // and the tab lands at 260 to 360, 40 from the edge, unless the row ends sooner.
    if (cw >= r.Width() + TABCONTROL_SELECT_MARGIN) {
      if (r.left - TABCONTROL_SELECT_MARGIN < 0) {
        Scroll(r.left - TABCONTROL_SELECT_MARGIN);
      } else if (cw < r.right + TABCONTROL_SELECT_MARGIN) {
        Scroll(r.right + TABCONTROL_SELECT_MARGIN - cw);
      }
    }
  }
  return previous;
}

void CTabControl::SetTabText(INT id, const char* text) {
  if (CGuiButton* tab = FindTab(id)) SetMenuLabelText(tab, text);
}

CXxxString CTabControl::GetTabText(INT id) const {
  const CGuiButton* tab = FindTab(id);
  return tab != nullptr ? tab->GetText() : CXxxString("");
}

void CTabControl::SetTabColor(INT id, DWORD colour) {
  if (CGuiButton* tab = FindTab(id)) tab->SetPropertyByName("FontColor", colour);
}

DWORD CTabControl::GetTabColor(INT id) const {
  const CGuiButton* tab = FindTab(id);
  return tab != nullptr ? tab->GetFontColor() : 0;
}

void CTabControl::ShareClientWidth() {
  const INT cw = m_pClient->GetObjectRect().Width();
  const INT count = static_cast<INT>(m_Tabs.size());
  INT whole = 0;
  for (const CGuiButton* tab : m_Tabs) whole += tab->GetObjectRect().Width();
  // Tabs that fit keep their width. Six tabs of 100 in a client of 500 need 600, so each becomes
  // 500 / 6 = 83; the next call finds 498 and changes nothing. Tabs are never widened again here.
  if (whole <= cw || count == 0) return;
  const INT width = cw / count;
  const INT margin = ui::GetDesktopWidth() * 10 / 1280;
  for (CGuiButton* tab : m_Tabs) {
    const SRect r = tab->GetObjectRect();
    tab->SetObjectRect(r.left, r.top, r.left + width, r.bottom);
    // The text is fitted again to the narrower tab, from the tab's whole name.
    CXxxString fitted = tab->GetName();
    GuiFitText(fitted, width - margin, tab->GetFont());
    SetMenuLabelText(tab, fitted.GetText());
  }
}

void CTabControl::Layout() {
  if (m_pWindow == nullptr || m_Tabs.empty()) return;
  if (!m_bScrolls) ShareClientWidth();
  INT x = -m_nScrollOffset;
  for (CGuiButton* tab : m_Tabs) {
    const SRect r = tab->GetObjectRect();
    const INT width = r.Width();
    tab->SetObjectRect(x, r.top, x + width, r.bottom);
    x += width;
  }
  // x began at minus the offset, so adding the offset back leaves the sum of the tab widths,
  // whatever the scroll position.
  m_nRowWidth = x + m_nScrollOffset;
  Scroll(0);
  if (CGuiObject* navline = m_pClient->FindChild("Navline", true)) {
    const SRect r = navline->GetObjectRect();
    navline->SetObjectRect(x, r.top, r.right, r.bottom);
  }
}

INT CTabControl::Scroll(INT delta) {
  if (m_pWindow == nullptr) return 0;
  ScrollTo(m_nScrollOffset + delta);
  return m_nScrollOffset;
}

void CTabControl::ScrollTo(INT offset) {
  if (m_pWindow == nullptr) return;
  const INT cw = m_pClient->GetObjectRect().Width();
  // Keeps the row's right end from leaving the client's right edge. With a row of 600 and a client
  // of 400, an offset of 300 becomes 200. A row of 300 gives -100, which the next line turns into
  // 0.
  if (m_nRowWidth - offset < cw) offset = m_nRowWidth - cw;
  if (offset < 0) offset = 0;
  // Layout calls back into here with the offset just stored. That value is already clamped, so the
  // second pass finds no change and the recursion ends.
  if (offset != m_nScrollOffset) {
    m_nScrollOffset = offset;
    Layout();
  }
  ShowButton(m_pScrollLeft, m_nScrollOffset != 0);
  ShowButton(m_pScrollRight, m_nRowWidth >= cw && m_nScrollOffset != m_nRowWidth - cw);
}

void CTabControl::EnableCloseButton(bool enabled) {
  if (m_pWindow != nullptr && m_pCloseButton != nullptr) m_pCloseButton->SetDisabled(!enabled);
}

void CTabControl::SetCloseToolTip(const char* text) {
  if (m_pWindow != nullptr && m_pCloseButton != nullptr) m_pCloseButton->SetToolTip(text != nullptr ? text : "");
}

INT CTabControl::OnTabClicked(CGuiButton* button) {
  const INT id = static_cast<INT>(button->GetUserValue());
  // The selection is made before the event, so a listener asking for the selected tab already gets
  // the new id.
  SelectTab(id);
  m_OnTabSelected.Broadcast<CCollectAll<INT>>(id);
  return 0;
}

INT CTabControl::OnScrollLeft(CGuiButton*) {
  Scroll(-TABCONTROL_SCROLL_STEP);
  return 0;
}

INT CTabControl::OnScrollRight(CGuiButton*) {
  Scroll(TABCONTROL_SCROLL_STEP);
  return 0;
}

INT CTabControl::OnCloseClicked(CGuiButton*) {
  m_OnClose.Broadcast<CCollectAll<INT>>();
  return 0;
}
