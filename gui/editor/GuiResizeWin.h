// The layout editor's selection frame: a borderless, always-on-top window
// lying over the editor's primary selection. Dragging it moves the
// selected objects, dragging its edges resizes the primary one, an optional
// grid snaps both; keys reorder, reparent, resize and copy the selection.
// It draws the outline of every selected object and the coordinates of the
// primary one, and carries an inner window that edits the primary
// selection's client rectangle.
#pragma once

#include <string>

#include "gui/GuiWindow.h"

// The inner window that edits the client rectangle: a window with its own
// sizing border.
class CGuiClientRectWin : public CGuiWindow {
 public:
  CGuiClientRectWin(const char* name, const SRect& rect);
};

class CGuiResizeWin : public CGuiWindow {
 public:
  CGuiResizeWin(const char* name, const SRect& rect);
  ~CGuiResizeWin() override;

  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  INT Draw() override;
  // Moves or resizes the frame (desktop coordinates) and applies the
  // change, snapped to the grid when it is on, to the selection.
  void SetObjectRect(INT left, INT top, INT right, INT bottom) override;
  void Close() override;

  void SetTarget(CGuiObject* object);
  void Refit() { SetTarget(m_pTarget); }
  CGuiObject* GetTarget() const { return m_pTarget; }
  // Every selected object but the primary one moved by (dx, dy).
  void MoveSecondarySelections(INT dx, INT dy);
  // The grid size dialogue's answer applied: "" turns the grid off.
  void ApplyGridAnswer(const std::string& answer);

  bool IsGridOn() const { return m_bGridOn; }
  void SetGridOn(bool on) { m_bGridOn = on; }
  INT GetGridWidth() const { return m_nGridWidth; }
  INT GetGridHeight() const { return m_nGridHeight; }
  INT GetGridOffsetX() const { return m_nGridOffsetX; }
  INT GetGridOffsetY() const { return m_nGridOffsetY; }
  void SetGrid(INT width, INT height, INT offsetX, INT offsetY);
  const std::string& GetInfoText() const { return m_InfoText; }
  CGuiClientRectWin& GetClientRectWindow() { return m_ClientRectWin; }

  // The object's rectangle in desktop coordinates; all zero for none.
  static SRect GetAbsoluteRect(const CGuiObject* object);

 private:
  void UpdateInfoText(bool dragging);
  void GridDialogue();

  CGuiObject* m_pTarget = nullptr;
  bool m_bGridOn = false;
  INT m_nGridWidth = 16;
  INT m_nGridHeight = 16;
  INT m_nGridOffsetX = 0;
  INT m_nGridOffsetY = 0;
  std::string m_InfoText;
  SRect m_DragStart;
  CGuiClientRectWin m_ClientRectWin;
};
