// The editor's own tooltip: a small top-most pop-up that shows one line of
// text near the pointer after a delay, hides itself after a longer one,
// when the pointer leaves its owner, or on any click or key, and never
// takes the focus. The owner tells it which text belongs to what is under
// the pointer (owner-driven, the default), or it works from a list of tool
// windows with their texts. CToolTipListBox shows one for the item under
// the pointer.
#pragma once

#include "core/containers/XxxDArray.h"
#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcGdi.h"
#include "platform/mfc/MfcString.h"
#include "platform/mfc/MfcWnd.h"

// The delays of SetDelay and GetDelay.
inline constexpr int kToolTipInitialDelay = 3;
inline constexpr int kToolTipHideDelay = 2;

class CToolTipWnd : public CWnd {
 public:
  struct ToolItem {
    HWND window;
    CString text;
  };

  CToolTipWnd();
  ~CToolTipWnd() override;

  using CWnd::Create;
  BOOL Create(CWnd* owner);
  // point: screen coordinates, or null for the cursor.
  void ShowFor(const char* text, const POINT* point, const void* key);
  void Hide(bool forgetKey, bool onlyWhenLeft);
  void RelayEvent(const MSG* message);
  void AddTool(CWnd* window, const char* text);
  void SetDelay(int which, int milliseconds);
  int GetDelay(int which) const;
  void SetOwnerDriven(bool ownerDriven) { m_bOwnerDriven = ownerDriven ? 1 : 0; }
  bool IsOwnerDriven() const { return m_bOwnerDriven != 0; }
  bool IsShown() const { return m_bShown != 0; }
  const CString& GetText() const { return m_Text; }
  const void* GetKey() const { return m_pKey; }
  UINT_PTR GetRunningTimer() const { return m_nTimer; }
  // The picture of the tip.
  void Paint(CDC* dc);

 protected:
  void OnPaint();
  void OnTimer(UINT_PTR id);
  void OnDestroy();
  LRESULT OnMouseActivate(WPARAM, LPARAM);
  XXX_DECLARE_MESSAGE_TABLE()

 private:
  void StopTimer();
  void HideWindow();
  void ShowNow();

  CString m_ClassName;
  CWnd* m_pOwner = nullptr;
  CFont m_Font;
  UINT_PTR m_nTimer = 0;
  BYTE m_bShown = 0;
  BYTE m_bShownForKey = 0;
  BYTE m_bOwnerDriven = 1;
  int m_nInitialDelay = 0;
  int m_nHideDelay = 0;
  COLORREF m_crText = 0;
  COLORREF m_crBack = 0;
  CString m_Text;
  POINT m_Point{0, 0};
  const void* m_pKey = nullptr;
  CXxxDArray<ToolItem*> m_Tools;
};

class CToolTipListBox : public CListBox {
 public:
  BOOL PreTranslateMessage(MSG* message) override;
  // The tooltip text of an item; empty by default.
  virtual void GetItemToolTip(CString& text, int index);
  CToolTipWnd& GetToolTip() { return m_ToolTip; }

 protected:
  void PreSubclassWindow() override;
  int OnCreate(CREATESTRUCTA* create);
  void OnMouseMove(UINT flags, CPoint point);
  LRESULT OnMouseLeave(WPARAM, LPARAM);
  XXX_DECLARE_MESSAGE_TABLE()

 private:
  CToolTipWnd m_ToolTip;
};
