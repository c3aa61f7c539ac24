// The bar between the trigger editor's two trees: dragged with the left
// button (a moving outline on the parent while it is dragged), it moves
// on release, lays the panes beside it out again and stores its share of
// the parent's width ("SplitterPos", in percent). It stands vertically
// (panes left and right) or lies horizontally (panes above and below).
#pragma once

#include "platform/mfc/MfcGdi.h"
#include "platform/mfc/MfcWnd.h"

class CSplitterBar : public CWnd {
  XXX_DECLARE_RUNTIME_CLASS(CSplitterBar)
  XXX_DECLARE_MESSAGE_TABLE()

 public:
  CSplitterBar();
  ~CSplitterBar() override;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id, BOOL horizontal = FALSE);
  // The bar on the first pane's far edge, the panes laid out, the range
  // from the first pane's near edge to the second's far edge.
  void AttachPanes(CWnd* first, CWnd* second);
  // In the parent's client coordinates.
  void SetRange(int minimum, int maximum);
  int GetMinimum() const { return m_Minimum; }
  int GetMaximum() const { return m_Maximum; }
  bool IsDragging() const { return m_Dragging != 0; }
  // While a tree drags an item the bar shows the trees' no-drop cursor.
  static void SetTreeDragging(bool dragging);

  // The drag outline in the parent's client coordinates (for tests: empty
  // before the first drag).
  const RECT& GetLastOutline() const { return m_LastOutline; }

 protected:
  int OnCreate(CREATESTRUCTA* create);
  LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
  void OnPaint();
  LRESULT OnSetCursor(WPARAM wParam, LPARAM lParam);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);

 private:
  // Point: the bar's client coordinates.
  void DrawOutline(CPoint point, bool first);
  void LayoutPanes();

  RECT m_StartRect{0, 0, 0, 0};
  RECT m_LastOutline{0, 0, 0, 0};
  RECT m_Outline{0, 0, 0, 0};
  int m_Dragging = 0;
  CWnd* m_pFirstPane = nullptr;
  CWnd* m_pSecondPane = nullptr;
  int m_Minimum = 0;
  int m_Maximum = 0;
  int m_Horizontal = 0;
};

inline constexpr WORD kTreeNoDropCursor = 316;
