// A control that picks a sub-range [low, high] of an integer range
// [minimum, maximum] with a least distance (the span) between the ends: two
// arrow thumbs with a bar between them, dragged with the mouse, moved with
// the arrow keys and the wheel. The variant with spin buttons binds two
// spin buttons of its dialog, one for each end.
//
// The setters change the values without calling the listeners; only the
// user's changes call them.
#pragma once

#include "core/containers/XxxDArray.h"
#include "platform/mfc/MfcControls.h"
#include "platform/mfc/MfcGdi.h"
#include "platform/mfc/MfcWnd.h"

inline constexpr char kRangeSliderClassName[] = "VrnRangeSlider";

class CVrnRangeSlider;
using PFN_RANGESLIDERLISTENER = void (*)(CVrnRangeSlider* slider, void* context);

class CVrnRangeSlider : public CWnd {
 public:
  CVrnRangeSlider();
  ~CVrnRangeSlider() override;

  void SetRange(int minimum, int maximum);
  void SetMinimum(int minimum);
  void SetMaximum(int maximum);
  void GetRange(int& minimum, int& maximum);
  void SetMinSpan(int span);
  void SetLow(int low);
  void SetHigh(int high);
  void SetValues(int low, int high);
  void SetHorizontal(bool horizontal);
  int GetMinimum() const { return m_nMinimum; }
  int GetMaximum() const { return m_nMaximum; }
  int GetMinSpan() const { return m_nMinSpan; }
  int GetLow() const { return m_nLow; }
  int GetHigh() const { return m_nHigh; }
  int GetDragMode() const { return m_nDragMode; }
  bool IsHorizontal() const { return m_bHorizontal; }

  void AddListener(PFN_RANGESLIDERLISTENER listener, void* context);
  void RemoveListeners() { m_Listeners.DestroyAll(); }

  // Calls every listener with the slider.
  virtual void OnRangeChanged();

  // The geometry of the client area: the two thumbs and the bar.
  void GetParts(CRect* lowThumb, CRect* bar, CRect* highThumb);
  // The picture of the control.
  void Paint(CDC* dc);

 protected:
  void OnPaint();
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnSetFocus(CWnd* other);
  void OnKillFocus(CWnd* other);
  UINT OnGetDlgCode();
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  XXX_DECLARE_MESSAGE_TABLE()

  // Puts the ends in order, clamps the values and keeps the span.
  void Normalize();
  // One key step: up or down, the high end alone when highOnly.
  void Step(bool up, bool highOnly);
  int ValueAt(CPoint point);

  struct SListener {
    PFN_RANGESLIDERLISTENER pfn;
    void* context;
  };
  int m_nMinimum = 0;
  int m_nMaximum = 0;
  int m_nMinSpan = 0;
  int m_nLow = 0;
  int m_nHigh = 0;
  int m_nDragMode = 0;
  int m_nAnchor = 0;
  bool m_bHorizontal = true;
  CXxxDArray<SListener> m_Listeners;
};

class CVrnRangeSliderWithSpinButtons;

// A spin button of the slider: steps one end.
class CVrnInternalRangeSliderWithSpinButtons_SpinButton : public CSpinButtonCtrl {
  XXX_DECLARE_RUNTIME_CLASS(CVrnInternalRangeSliderWithSpinButtons_SpinButton)

 public:
  CVrnRangeSliderWithSpinButtons* m_pSlider = nullptr;
  bool m_bHigh = false;

 protected:
  void OnDeltaPos(NMHDR* header, LRESULT* result);
  XXX_DECLARE_MESSAGE_TABLE()
};

class CVrnRangeSliderWithSpinButtons : public CVrnRangeSlider {
 public:
  ~CVrnRangeSliderWithSpinButtons() override;
  // Binds the two spin buttons of the slider's parent dialog; false when
  // either is missing.
  bool AttachSpinButtons(UINT lowId, UINT highId);
  void UpdateSpinButtons();
  void OnRangeChanged() override;
  CSpinButtonCtrl* GetLowSpin() const { return m_pLowSpin; }
  CSpinButtonCtrl* GetHighSpin() const { return m_pHighSpin; }
  // A step of a spin button: the new value of its end.
  void SpinStep(bool high, int position, int delta);

 private:
  CVrnInternalRangeSliderWithSpinButtons_SpinButton* m_pLowSpin = nullptr;
  CVrnInternalRangeSliderWithSpinButtons_SpinButton* m_pHighSpin = nullptr;
};
