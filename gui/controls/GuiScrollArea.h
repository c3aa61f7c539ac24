// The scrollable view of a control whose content may be larger than the
// control: a horizontal and a vertical scroll bar shown when needed (or
// always, or never), the owner's client rectangle narrowed by the bars that
// show, the bars' ranges kept in step with the content size and the scroll
// positions, and the bars' value changes turned back into positions. A
// control embeds it as a second base and draws its content in the view.
#pragma once

#include "gui/controls/GuiScrollBar.h"

class CGuiScrollArea {
 public:
  // The bar thickness before the bars' own is known.
  static constexpr INT DEFAULT_THICKNESS = 16;
  // The pixels one wheel step scrolls.
  static constexpr INT WHEEL_STEP = 40;

  // The view is the owner's client rectangle, held by reference.
  CGuiScrollArea(const char* ownerName, SRect& view);
  CGuiScrollArea(const CGuiScrollArea&) = delete;
  CGuiScrollArea& operator=(const CGuiScrollArea&) = delete;
  virtual ~CGuiScrollArea();

  // Only while the bar is shown: the position, then UpdateScrollBars.
  virtual void SetHorzPos(INT x);
  virtual void SetVertPos(INT y);
  // The view and the full rectangle become the rectangle; the bars are
  // placed along the bar rectangle (the rectangle when none).
  virtual void SetRect(const SRect& rect, const SRect* barRect = nullptr);

  // The bars shown by their modes and the view's overflow, the view
  // narrowed by them and their ranges and values set.
  void UpdateScrollBars();
  // The wheel scrolls; a left press on a shown bar goes to it. Whether the
  // area took the event.
  bool RouteMouse(const SGuiMouseEvent& event);
  void DrawBars();
  void SetBarsTransparency(BYTE alpha);

  // The owner registers the mode properties on itself.
  void RegisterHScrollBarMode(CGuiObject* owner);
  void RegisterVScrollBarMode(CGuiObject* owner);

  INT GetHorzPos() const { return m_nHorzPos; }
  INT GetVertPos() const { return m_nVertPos; }
  DWORD GetContentWidth() const { return m_dwContentWidth; }
  DWORD GetContentHeight() const { return m_dwContentHeight; }
  void SetContentSize(DWORD width, DWORD height) {
    m_dwContentWidth = width;
    m_dwContentHeight = height;
  }
  // The bar's mode (EGuiScrollBarMode).
  INT GetHorzMode() const { return m_eHorzMode; }
  INT GetVertMode() const { return m_eVertMode; }
  void SetHorzMode(INT mode) { m_eHorzMode = mode; }
  void SetVertMode(INT mode) { m_eVertMode = mode; }
  bool IsHorzBarShown() const { return m_bHorzShown; }
  bool IsVertBarShown() const { return m_bVertShown; }
  CGuiScrollBar* GetHorzBar() const { return m_pHorzBar; }
  CGuiScrollBar* GetVertBar() const { return m_pVertBar; }
  const SRect& GetView() const { return m_View; }
  const SRect& GetFullRect() const { return m_FullRect; }

 protected:
  INT m_nHorzPos = 0;
  DWORD m_dwContentWidth = 0;
  INT m_nVertPos = 0;
  DWORD m_dwContentHeight = 0;
  INT m_nPropHScrollBarMode = -1;
  INT m_nPropVScrollBarMode = -1;
  INT m_eVertMode = GUI_SCROLLBAR_AUTO;
  INT m_eHorzMode = GUI_SCROLLBAR_AUTO;
  CGuiScrollBar* m_pVertBar = nullptr;
  CGuiScrollBar* m_pHorzBar = nullptr;
  SRect& m_View;
  SRect m_FullRect;

 private:
  INT OnVertValue(CGuiScrollBar* bar, DWORD value);
  INT OnHorzValue(CGuiScrollBar* bar, DWORD value);
  // Shown by the mode and the overflow (Auto), or always / never.
  static bool ShownByMode(INT mode, INT overflow);
  void SetBarRight(CGuiScrollBar* bar, INT right);
  void SetBarBottom(CGuiScrollBar* bar, INT bottom);
  INT VertOverflow() const;
  INT HorzOverflow() const;

  CGuiScrollBarEventSink m_VertSink;
  BYTE m_byVertThickness = DEFAULT_THICKNESS;
  CGuiScrollBarEventSink m_HorzSink;
  BYTE m_byHorzThickness = DEFAULT_THICKNESS;
  bool m_bVertShown = false;
  bool m_bHorzShown = false;
};
