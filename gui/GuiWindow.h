// Windows: GUI objects that hold other objects. A window draws its
// background, frame and title bar, clips its children to its client area,
// can be moved and resized with the mouse, has a close button and moves the
// keyboard focus among its children with Tab. Custom windows leave their
// mouse handling and drawing to hooks the game connects.
#pragma once

#include <functional>
#include <vector>

#include "gui/GuiObject.h"

class CGuiWindow;

// The close button embedded in every window: a left press closes it.
class CGuiWindowCloseButton : public CGuiObject {
 public:
  CGuiWindowCloseButton(CGuiWindow* window, const SRect& rect);
  INT GetClassType() const override { return GUI_CLASS_BUTTON; }
  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  // Background, frame and the icon (control texture 34) centred.
  INT Draw() override;

 private:
  CGuiWindow* m_pWindow;
};

// Scan code of the Tab key.
inline constexpr DWORD GUI_KEY_TAB = 0x0F;

class CGuiWindow : public CGuiObject {
 public:
  CGuiWindow(const char* name, INT nameLength, const SRect& rect);
  ~CGuiWindow() override;

  INT GetClassType() const override { return GUI_CLASS_WINDOW; }
  // Passes the argument to every child but the popup object.
  void ReleaseFocus(CGuiObject* object) override;
  // The close button, moving by the pickup area and sizing by the edges.
  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  // Tab and Shift+Tab move the focus among the Tab children.
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  // A change of TitleBarHeight shows or hides the close button.
  INT SetProperty(INT index, const SGuiPropertyValue& value) override;
  INT Draw() override;
  // Clamped to MinSize and MaxSize; the client rectangle, the pickup area
  // and the close button follow.
  void SetObjectRect(INT left, INT top, INT right, INT bottom) override;
  void SetDisabled(bool disabled) override;
  void SetVisible(bool visible) override;
  // The close button and every child get the transparency too.
  void SetTransparency(BYTE transparency) override;
  // The object rectangle is applied again after the load, so that it
  // follows the sizes and the title bar the layout set.
  bool LoadXmlText(const char* text) override;
  // Deletes the window.
  virtual void Close();
  // The visible children from the back to the front inside the client
  // rectangle, without the popup object.
  virtual void DrawChildren();

  const SRect& GetPickupRect() const { return m_PickupRect; }
  bool IsSizeable() const { return m_bSizeable; }
  bool IsMoveable() const { return m_bMoveable; }
  void SetSizeable(bool sizeable) { m_bSizeable = sizeable; }
  void SetMoveable(bool moveable) { m_bMoveable = moveable; }
  BYTE GetTitleBarHeight() const { return m_byTitleBarHeight; }
  const CGuiString& GetCaption() const { return m_Caption; }
  CGuiWindowCloseButton& GetCloseButton() { return m_CloseButton; }

 protected:
  CGuiWindowCloseButton m_CloseButton;
  CGuiString m_Caption;
  SRect m_PickupRect;
  bool m_bSizeable = false;
  bool m_bMoveable = false;
  BYTE m_byBorderGrab = 4;
  BYTE m_byTitleBarHeight = 20;
  INT m_nPropTitleBarHeight = -1;
};

// A window whose mouse handling and drawing the game supplies: the mouse
// hooks get every mouse event (the last hook's answer counts; with 0 the
// window's own handling runs too); the draw hooks draw instead of it.
class CGuiCustomWindow : public CGuiWindow {
 public:
  using MouseHook = std::function<INT(const SGuiMouseEvent&)>;
  using DrawHook = std::function<INT()>;

  CGuiCustomWindow(const char* name, const SRect& rect);
  ~CGuiCustomWindow() override;
  INT GetClassType() const override { return GUI_CLASS_CUSTOMWINDOW; }
  INT OnMouseEvent(const SGuiMouseEvent& event) override;
  INT Draw() override;

  std::vector<MouseHook> m_MouseHooks;
  std::vector<DrawHook> m_DrawHooks;
};
