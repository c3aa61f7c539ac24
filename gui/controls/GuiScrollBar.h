// The scroll bar and the value slider. A scroll bar is a track between two
// arrow buttons with a thumb: its length shows the visible share of the
// content, its position an unsigned value from 0 to a maximum (one value
// step per pixel of thumb travel when the owner makes it so). The slider is
// a horizontal bar whose value maps onto a floating range, optionally
// snapping to evenly spaced steps marked by ticks.
#pragma once

#include "gui/GuiEventSinks.h"
#include "gui/GuiObject.h"

class CGuiScrollBar;
class CGuiSlider;
// OnValueChanged: (bar, new value); every sink is called.
using CGuiScrollBarEventList = CEventSinkList<INT, CGuiScrollBar*, DWORD>;
using CGuiScrollBarEventSink = CEventSink<INT, CGuiScrollBar*, DWORD>;
// OnSliderChanged: (slider, slider value); every sink is called.
using CGuiSliderEventList = CEventSinkList<INT, CGuiSlider*, float>;
using CGuiSliderEventSink = CEventSink<INT, CGuiSlider*, float>;

// "Rounded": the nearest integer after a small bias that sends halves up;
// NaN gives 0 and values beyond 32 bits the nearest 32-bit bound.
INT GuiRoundBiased(double value);

class CGuiScrollBar : public CGuiObject {
 public:
  // The pieces, in the order of their files.
  enum EPiece : INT {
    PIECE_START_CAP = 0,
    PIECE_FILL_BEFORE,
    PIECE_GRIP,
    PIECE_FILL_AFTER,
    PIECE_END_CAP,
    PIECE_FORWARD,
    PIECE_BACK,
    PIECE_COUNT
  };
  // The pixels StepBack and StepForward move the thumb.
  static constexpr INT STEP_PIXELS = 6;
  // The shortest thumb.
  static constexpr INT MIN_THUMB = 8;

  CGuiScrollBar(const char* name, const SRect& rect, bool horizontal);
  ~CGuiScrollBar() override;

  INT GetClassType() const override { return GUI_CLASS_SCROLLBAR; }
  // Every mouse event is handled: arrow buttons step, the track pages by
  // the thumb's length, the thumb drags while the bar holds the capture (a
  // right press cancels the drag back to its start value).
  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  INT SetProperty(INT index, const SGuiPropertyValue& value) override;
  INT Draw() override;
  // Stores the rectangle and lays the bar out again.
  void SetObjectRect(INT left, INT top, INT right, INT bottom) override;

  // Nothing when the value is the current one; else the value (at most
  // MaxValue) is stored, the thumb placed and, with notify, OnValueChanged
  // raised.
  virtual void SetValue(DWORD value, bool notify);
  // The thumb moved by that many pixels (Drag).
  virtual void ScrollBy(INT pixels);
  // A thumb drag ended with the value.
  virtual void DragEnded(DWORD value);
  virtual void StepBack() { ScrollBy(-STEP_PIXELS); }
  virtual void StepForward() { ScrollBy(STEP_PIXELS); }

  // The thumb's leading edge at the pixel position, kept between the
  // buttons; the value derived from it.
  void Drag(INT position);
  // Loads the pieces of the orientation and lays the bar out.
  void SetHorizontal(bool horizontal);
  // The cross size: the grip's height (width for a vertical bar) when a
  // grip is set, else the object's.
  INT GetThickness() const;

  bool IsHorizontal() const { return m_bHorizontal; }
  DWORD GetValue() const { return m_dwValue; }
  DWORD GetMaxValue() const { return m_dwMaxValue; }
  float GetSliderSize() const { return m_fSliderSize; }
  const SRect& GetThumbRect() const { return m_ThumbRect; }
  const SRect& GetForwardRect() const { return m_ForwardRect; }
  const SRect& GetBackRect() const { return m_BackRect; }
  CW3Texture* GetPiece(INT piece) const { return m_apPieces[piece]; }
  CW3Texture* GetSliderTexture() const { return m_pSliderTexture; }
  // The track between the buttons and the thumb's length along the bar.
  INT GetTrackLength() const;
  INT GetThumbLength() const;

  CGuiScrollBarEventList m_OnValueChanged;

 protected:
  // The thumb from the value.
  void PlaceThumb();
  // The bar's far edge of the back button and near edge of the forward
  // button along the bar.
  INT TrackStart() const { return m_bHorizontal ? m_BackRect.right : m_BackRect.bottom; }
  INT ThumbStart() const { return m_bHorizontal ? m_ThumbRect.left : m_ThumbRect.top; }

  CW3Texture* m_apPieces[PIECE_COUNT] = {};
  CW3Texture* m_pSliderTexture = nullptr;
  SRect m_ForwardRect;
  SRect m_BackRect;
  SRect m_ThumbRect;
  bool m_bHorizontal = true;
  bool m_bPiecesLoaded = false;
  float m_fSliderSize = 1.0f;
  DWORD m_dwValue = 0;
  DWORD m_dwMaxValue = 0;
  INT m_nPropValue = -1;
  INT m_nPropMaxValue = -1;
  INT m_nPropSliderSize = -1;
  INT m_nPropHorizontal = -1;
};

class CGuiSlider : public CGuiScrollBar {
 public:
  CGuiSlider(const char* name, const SRect& rect);
  ~CGuiSlider() override;

  INT GetClassType() const override { return GUI_CLASS_SLIDER; }
  INT Draw() override;
  // Lays the bar out and computes the range again.
  void SetObjectRect(INT left, INT top, INT right, INT bottom) override;

  // The scroll bar's, then the slider value from the value.
  void SetValue(DWORD value, bool notify) override;
  // With steps: one step towards the sign (nothing for 0).
  void ScrollBy(INT pixels) override;
  // With steps the value snaps to the nearest step (halves up); without,
  // the value is set as a change in any case. OnSliderChanged is raised.
  void DragEnded(DWORD value) override;
  void StepBack() override;
  void StepForward() override;

  // The value clamped to the bounds, stored, and the bar's value set from it.
  void SetSliderValue(float value, bool notify);
  float GetSliderValue() const { return m_fSliderValue; }
  void SetBounds(float low, float high) {
    m_fLowBound = low;
    m_fHighBound = high;
  }
  void SetNumSteps(INT steps) { m_nNumSteps = steps; }
  INT GetNumSteps() const { return m_nNumSteps; }
  float GetLowBound() const { return m_fLowBound; }
  float GetHighBound() const { return m_fHighBound; }
  // The step the value is at (0 without steps).
  INT CurrentStep() const;
  // The step clamped to 0 .. steps - 1, then DragEnded at its value.
  void SetStep(INT step);
  // The natural thumb length: start cap, grip and end cap along the bar.
  INT NaturalThumbLength() const;
  // The x of tick i's centre.
  INT TickCentre(INT i) const;
  CW3Texture* GetValueTexture() const { return m_pValueTexture; }

  CGuiSliderEventList m_OnSliderChanged;

 private:
  // SliderSize and MaxValue from the track and the natural thumb length.
  void ComputeRange();
  void UpdateSliderValue();
  bool HasSteps() const { return m_nNumSteps >= 2; }

  CW3Texture* m_pValueTexture = nullptr;
  float m_fSliderValue = 0.0f;
  float m_fLowBound = 0.0f;
  float m_fHighBound = 1.0f;
  INT m_nNumSteps = 0;
};
