// The tab control of the framed front-end windows: attached to a window, it
// keeps a row of tab buttons (each made from "Gui\inet\Tab.xml") inside the
// window's "Client" area, scrolls the row with the window's "ScrollLeft"
// and "ScrollRight" buttons, and raises an event when a tab is clicked and
// another when the window's "Close" button is clicked. It is not a window:
// the tab buttons and a client area made here are children of the window
// and die with it.
#pragma once

#include <memory>
#include <vector>

#include "core/containers/XxxString.h"
#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"

class CGuiWindow;

inline constexpr char TABCONTROL_TAB_LAYOUT[] = "Gui\\inet\\Tab.xml";
inline constexpr DWORD TABCONTROL_TEXT_COLOUR = 0xFFE9D09Eu;
// What a click on a scroll button moves the row by.
inline constexpr INT TABCONTROL_SCROLL_STEP = 160;
// How far from the client's edges a selected tab is scrolled into view.
inline constexpr INT TABCONTROL_SELECT_MARGIN = 40;

// Tab selected: (tab id); close: (). Every sink is called.
using CTabSelectedEventList = CEventSinkList<INT, INT>;
using CTabSelectedEventSink = CEventSink<INT, INT>;
using CTabCloseEventList = CEventSinkList<INT>;
using CTabCloseEventSink = CEventSink<INT>;

class CTabControl {
 public:
  CTabControl();
  // Disconnects every binding and empties both events; the tabs and the
  // client area stay the window's.
  ~CTabControl();
  CTabControl(const CTabControl&) = delete;
  CTabControl& operator=(const CTabControl&) = delete;

  // Takes the window's "Client" (made over the whole window when it has
  // none) and wires the buttons asked for: "Close", and "ScrollLeft" with
  // "ScrollRight". A button the window lacks is skipped (logged once).
  // Every call below does nothing (0, -1, the empty text) until then.
  void Attach(CGuiWindow* window, bool withScrollButtons, bool withCloseButton);

  // A tab at the right end of the row, not selected; its id (ids count up
  // from 1 and are never reused), 0 when not attached. The text is fitted
  // to the tab's width less a margin; length -1 takes the whole text.
  INT AddTab(const char* text, INT length = -1);
  void RemoveTab(INT id);
  void RemoveAllTabs();
  // Presses the tab, gives it the text colour again, brings it to the top
  // and scrolls it into view; the previously selected id. No event.
  INT SelectTab(INT id);
  // The selected id; 0 when none or when that tab is gone.
  INT GetSelectedTab() const;
  CGuiButton* FindTab(INT id) const;
  // The tab's place in the row, -1 for an unknown id.
  INT FindTabIndex(INT id) const;
  CGuiButton* FindSelectedTab() const;
  INT GetTabCount() const { return static_cast<INT>(m_Tabs.size()); }
  // The id of the tab at a place of the row (0 outside it).
  INT GetTabIdAt(INT index) const;

  // The text as it is, laid out again.
  void SetTabText(INT id, const char* text);
  CXxxString GetTabText(INT id) const;
  void SetTabColor(INT id, DWORD colour);
  // 0 for an unknown id.
  DWORD GetTabColor(INT id) const;

  // By delta pixels; the resulting offset.
  INT Scroll(INT delta);
  // The row shifted left by the offset, kept within the row; the scroll
  // buttons shown and enabled where they can move it.
  void ScrollTo(INT offset);
  // The tabs side by side from the offset, the row's width, the scroll
  // clamped again and "Navline" moved to the row's end.
  void Layout();

  void EnableCloseButton(bool enabled);
  void SetCloseToolTip(const char* text);

  CGuiWindow* GetWindow() const { return m_pWindow; }
  CGuiWindow* GetClient() const { return m_pClient; }
  INT GetRowWidth() const { return m_nRowWidth; }
  INT GetScrollOffset() const { return m_nScrollOffset; }

  // A click on a tab selected it (also when it was selected already).
  CTabSelectedEventList m_OnTabSelected;
  // The window's close button was clicked.
  CTabCloseEventList m_OnClose;

 private:
  INT OnTabClicked(CGuiButton* button);
  INT OnScrollLeft(CGuiButton* button);
  INT OnScrollRight(CGuiButton* button);
  INT OnCloseClicked(CGuiButton* button);
  CGuiButton* FindButton(const char* name);
  void ShowButton(CGuiButton* button, bool shown);

  CGuiWindow* m_pWindow = nullptr;
  CGuiWindow* m_pClient = nullptr;
  CGuiButton* m_pCloseButton = nullptr;
  CGuiButton* m_pScrollLeft = nullptr;
  CGuiButton* m_pScrollRight = nullptr;
  // A row attached without scroll buttons cannot bring a tab into view:
  // when its tabs are wider than the client together, they share its width.
  bool m_bScrolls = false;
  void ShareClientWidth();
  INT m_nNextTabId = 1;
  INT m_nSelectedTab = 0;
  INT m_nRowWidth = 0;
  INT m_nScrollOffset = 0;
  std::vector<CGuiButton*> m_Tabs;
  std::vector<std::unique_ptr<CGuiButtonEventSink>> m_TabBindings;
  CGuiButtonEventSink m_ScrollLeftBinding;
  CGuiButtonEventSink m_ScrollRightBinding;
  CGuiButtonEventSink m_CloseBinding;
};
