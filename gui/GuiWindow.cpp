/*
 * Runs windows as containers: input goes to the close button, a move or size drag, or Tab, and
 * drawing runs from the background up to the children. A press on an edge or the pickup area takes
 * the mouse capture; while it lasts, movement becomes a new rectangle for SetObjectRect, which
 * enforces the size limits and carries the client area, pickup area and close button along. Mouse
 * coordinates count from the window's own corner. Close deletes the window, so nothing of it may
 * be used afterwards. Custom windows run hooks before the mouse handling and in place of the
 * drawing.
 */
#include "gui/GuiWindow.h"

#include <algorithm>
#include <string>

#include "engine/texture/W3Texture.h"
#include "gui/Gui.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiCursor.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"

namespace {

// The edges and the pickup area of the last press, shared by all windows:
// only the window holding the capture reads them.
struct SPressPlace {
  bool left = false, right = false, top = false, bottom = false, pickup = false;
  bool Edge() const { return left || right || top || bottom; }
};
SPressPlace g_Press;

// A negative length means a zero-terminated name, and a null name gives an empty string. Length 3
// of "Window" gives "Win".
std::string NameOf(const char* name, INT length) {
  if (name == nullptr) return std::string();
  return length >= 0 ? std::string(name, static_cast<std::size_t>(length)) : std::string(name);
}

// All four edges count as inside, so a rectangle from 0 to 4 holds 4 as well.
bool Inside(const SRect& r, INT x, INT y) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; }

}  // namespace

// ---- the close button ----------------------------------------------------------

CGuiWindowCloseButton::CGuiWindowCloseButton(CGuiWindow* window, const SRect& rect)
    : CGuiObject("CGuiWindow::CloseButton", rect), m_pWindow(window) {
  m_byFrameSize = 1;
  m_eFrame = GUI_FRAME_RAISED;
  SetBackground(GuiGetControlTexture(39));
}

INT CGuiWindowCloseButton::OnMouseEvent(const SGuiMouseEvent& event) {
  if (event.bLeftPressed == 0) return 1;
  m_pWindow->Close();  // the window and this button are gone afterwards
  return 1;
}

INT CGuiWindowCloseButton::Draw() {
  if (!GuiPushClipRect(GetObjectRect(), true)) {
    // The pop is due even when the push returned false, or the clip stack would be left one level
    // too deep.
    GuiPopClipRect();
    return 1;
  }
  DrawBackground();
  DrawFrame();
  if (CW3Texture* icon = GuiGetControlTexture(34)) {
    const INT w = icon->GetWidth(), h = icon->GetHeight();
    const SRect area{0, 0, GetObjectRect().Width(), GetObjectRect().Height()};
    const SPoint at = GuiAlignPosition(area, GUI_ALIGN_MIDDLE, w, h);
    const SRect dest{at.x, at.y, at.x + w, at.y + h};
    // The transparency fills the top byte above white: 128 gives 0x80FFFFFF.
    GuiDrawImage(icon, &dest, nullptr, nullptr, static_cast<DWORD>(GetTransparency()) << 24 | 0xFFFFFF, 0, 0, 1,
                 nullptr, 0);
  }
  GuiPopClipRect();
  return 1;
}

// ---- windows -----------------------------------------------------------------

CGuiWindow::CGuiWindow(const char* name, INT nameLength, const SRect& rect)
    : CGuiObject(NameOf(name, nameLength).c_str(), rect),
      m_CloseButton(this, SRect{rect.Width() - 20, 4, rect.Width() - 4, 18}),
      m_Caption(NameOf(name, nameLength).c_str()) {
  RegisterProperty(&m_bSizeable, "Sizeable", GUI_PROP_BOOL);
  RegisterProperty(&m_bMoveable, "Moveable", GUI_PROP_BOOL);
  RegisterProperty(&m_PickupRect, "PickupRect", GUI_PROP_RECT);
  m_nPropTitleBarHeight = RegisterProperty(&m_byTitleBarHeight, "TitleBarHeight", GUI_PROP_BYTE);
  RegisterProperty(&m_Caption, "Caption", GUI_PROP_STRING);
  m_MinSize = SPoint{10, 22};
  m_MaxSize = SPoint{2048, 2048};
  m_bTrackMouse = true;
  m_eFrame = GUI_FRAME_RAISED;
  m_byFrameSize = 2;
  m_eFocusMode = GUI_FOCUS_NOFOCUS;
  SetBackground(GuiGetControlTexture(39));
  const INT fs = m_byFrameSize;
  const INT w = rect.Width(), h = rect.Height();
  // A 200 by 100 window with frame 2 and title bar 20 gets the client area 3, 23, 197, 97 and the
  // pickup area 2, 2, 196, 22.
  m_ClientRect = SRect{fs + 1, m_byTitleBarHeight + fs + 1, w - 2 * fs + 1, h - 2 * fs + 1};
  m_PickupRect = SRect{fs, fs, w - 2 * fs, m_byTitleBarHeight + fs};
  ResetPropertyDefaults();
}

CGuiWindow::~CGuiWindow() = default;

void CGuiWindow::ReleaseFocus(CGuiObject* object) {
  // A copy: a child's release may change the list.
  const std::vector<CGuiObject*> children = m_FrontToBack;
  for (CGuiObject* child : children) {
    // Membership is asked again for each entry of the copy, since an earlier release may have
    // removed this child.
    if (child != m_pPopupObject && IsChild(child)) child->ReleaseFocus(object);
  }
}

INT CGuiWindow::SetProperty(INT index, const SGuiPropertyValue& value) {
  // The height is a byte, so the value is cut to one before the test and 256 counts as 0. The
  // pickup area takes up the new height at the next SetObjectRect.
  if (index == m_nPropTitleBarHeight) m_CloseButton.SetVisible(static_cast<BYTE>(value.anWords[0]) != 0);
  return CGuiObject::SetProperty(index, value);
}

void CGuiWindow::SetObjectRect(INT left, INT top, INT right, INT bottom) {
  // The sizes are computed in long long because right - left can overflow an INT. The top left
  // corner holds and the far corner gives way: with the minimum of 10 by 22, the rectangle 50, 50,
  // 55, 60 becomes 50, 50, 60, 72.
  long long width = static_cast<long long>(right) - left, height = static_cast<long long>(bottom) - top;
  width = std::min<long long>(std::max<long long>(width, m_MinSize.x), m_MaxSize.x);
  height = std::min<long long>(std::max<long long>(height, m_MinSize.y), m_MaxSize.y);
  right = GuiClampCoord(left + width);
  bottom = GuiClampCoord(top + height);
  // The change in size must be taken before the base call replaces m_ObjectRect. Adding it to the
  // client area keeps the margins on the right and at the bottom.
  const INT dw = GuiSub(right - left, m_ObjectRect.Width());
  const INT dh = GuiSub(bottom - top, m_ObjectRect.Height());
  m_ClientRect.right = GuiAdd(m_ClientRect.right, dw);
  m_ClientRect.bottom = GuiAdd(m_ClientRect.bottom, dh);
  CGuiObject::SetObjectRect(left, top, right, bottom);
  const INT w = right - left, h = bottom - top, fs = m_byFrameSize;
  // Without a title bar the whole window is the pickup area.
  m_PickupRect = m_byTitleBarHeight != 0 ? SRect{fs, fs, w - 2 * fs, m_byTitleBarHeight + fs} : SRect{0, 0, w, h};
  const SRect& button = m_CloseButton.GetObjectRect();
  m_CloseButton.SetObjectRect(w - 20, 4, w - 20 + button.Width(), 4 + button.Height());
}

void CGuiWindow::SetDisabled(bool disabled) {
  CGuiObject::SetDisabled(disabled);
  ReleaseFocus(this);
}

void CGuiWindow::SetVisible(bool visible) {
  // Setting the same state again stops here, so the children are not told to release the focus for
  // nothing.
  if (visible == IsVisible()) return;
  CGuiObject::SetVisible(visible);
  ReleaseFocus(nullptr);
}

void CGuiWindow::SetTransparency(BYTE transparency) {
  if (GetClassType() == GUI_CLASS_DESKTOP) return;
  CGuiObject::SetTransparency(transparency);
  // The button is a member and not an entry of the child list, so it needs its own call.
  m_CloseButton.SetTransparency(transparency);
  for (CGuiObject* child : m_FrontToBack) child->SetTransparency(transparency);
}

// The window must have been created with new, and a caller must not touch it after this returns.
void CGuiWindow::Close() { delete this; }

INT CGuiWindow::Draw() {
  if (!GuiPushClipRect(GetObjectRect(), true)) {
    GuiPopClipRect();
    return 1;
  }
  DrawBackground();
  DrawFrame();
  if (m_byTitleBarHeight != 0) {
    CW3Texture* bar = GuiGetControlTexture(GuiGetModal() == this ? 38 : 35);
    const DWORD colour = static_cast<DWORD>(GetTransparency()) << 24 | 0xFFFFFF;
    GuiDrawImage(bar, &m_PickupRect, nullptr, nullptr, colour, 0, 0, 1, nullptr, 0);
    if (!m_Caption.IsEmpty()) GuiDrawText(6, 4, colour, m_Caption.GetText(), GuiGetDefaultFont(), 0);
    if (m_CloseButton.IsVisible()) {
      m_CloseButton.SetTransparency(GetTransparency());
      m_CloseButton.Draw();
    }
  }
  DrawChildren();
  GuiPopClipRect();
  return 1;
}

void CGuiWindow::DrawChildren() {
  const INT count = GetChildCount();
  if (count == 0) return;
  if (GuiPushClipRect(GetClientRect(), GetClipChildren())) {
    CGuiObject* popup = GetPopupObject();
    // Index 0 is the front child; counting down paints it last, on top of the others.
    for (INT i = count - 1; i >= 0; --i) {
      CGuiObject* child = GetChildAt(i);
      if (child == nullptr || child == popup || !child->IsVisible()) continue;
      child->StartMeasure();
      child->Draw();
      // A draw that added or removed children ends this walk: the list it
      // walked is gone.
      if (GetChildCount() != count) break;
      child->StopMeasure();
    }
  }
  GuiPopClipRect();
}

INT CGuiWindow::OnMouseEvent(const SGuiMouseEvent& event) {
  const INT x = event.x, y = event.y;
  // Tested before the edges, because the button's rectangle touches the grab strips at the top and
  // right. The press may delete this window, so the answer is returned without reading a member
  // again.
  if (event.bLeftPressed != 0 && m_CloseButton.IsVisible() && Inside(m_CloseButton.GetObjectRect(), x, y)) {
    return m_CloseButton.OnMouseEvent(event);
  }
  if (!m_bMoveable && !m_bSizeable) return 0;
  const bool captured = GuiGetCapture() == this;
  // The release ends the drag; the rectangle stays where the last movement left it.
  if (captured && event.bLeftHeld == 0) {
    GuiSetCapture(nullptr, false);
    return 1;
  }
  if (captured) {
    const SRect& r = GetObjectRect();
    long long l = r.left, t = r.top, rt = r.right, b = r.bottom;
    const long long dx = event.nDx, dy = event.nDy;
    // g_Press still describes the press that began the drag, because captured events return before
    // it is written again.
    if (g_Press.Edge()) {
      if (g_Press.left) {
        if (dx > 0) l += dx;
        else if (dx < 0 && x < 0) l += x;
        // The dragged edge is stopped here, since the clamp in SetObjectRect would push the right
        // edge instead. With the right edge at 300 and a minimum width of 10, left stops at 290.
        l = std::min(l, rt - m_MinSize.x);
      }
      if (g_Press.right) {
        // Inward movement follows the delta; outward movement waits until the mouse is past the
        // edge, then puts the edge under it. For a window from 100 to 300, a move of +5 that ends
        // at x 203 sets the right edge to 303, and one that ends at x 198 changes nothing.
        if (dx < 0) rt += dx;
        else if (dx > 0 && x > rt - l) rt = l + x;
        rt = std::max(rt, l + m_MinSize.x);
      }
      if (g_Press.top) {
        if (dy > 0) t += dy;
        else if (dy < 0 && y < 0) t += y;
        t = std::min(t, b - m_MinSize.y);
      }
      if (g_Press.bottom) {
        if (dy < 0) b += dy;
        else if (dy > 0 && y > b - t) b = t + y;
        b = std::max(b, t + m_MinSize.y);
      }
      SetObjectRect(GuiClampCoord(l), GuiClampCoord(t), GuiClampCoord(rt), GuiClampCoord(b));
    } else if (g_Press.pickup) {
      // All four sides shift by the same amount, so the size is kept.
      SetObjectRect(GuiClampCoord(l + dx), GuiClampCoord(t + dy), GuiClampCoord(rt + dx), GuiClampCoord(b + dy));
    }
    return 1;
  }
  const INT g = m_byBorderGrab;
  const INT width = GetObjectRect().Width(), height = GetObjectRect().Height();
  SPressPlace place;
  // With a grab width of 4 and a window 200 wide, x up to 4 is the left edge and x from 196 on is
  // the right one. An edge rules out the pickup area, so the border strip does not move a window,
  // even one that cannot be sized.
  place.left = x <= g;
  place.right = x >= width - g;
  place.top = y <= g;
  place.bottom = y >= height - g;
  place.pickup = !place.Edge() && Inside(m_PickupRect, x, y);
  // Hovering writes this too; the write made by the press itself is the one the drag then works
  // with.
  g_Press = place;
  if (m_bSizeable && place.Edge()) {
    // The sideways shape stays for a plain left or right edge; corners are tested before the
    // single edges because they set two flags.
    INT shape = GUI_CURSOR_SIZEWE;
    if ((place.top && place.left) || (place.bottom && place.right)) {
      shape = GUI_CURSOR_SIZENWSE;
    } else if ((place.top && place.right) || (place.bottom && place.left)) {
      shape = GUI_CURSOR_SIZENESW;
    } else if (place.top || place.bottom) {
      shape = GUI_CURSOR_SIZENS;
    }
    GuiSetCursorShape(shape);
    if (event.bLeftPressed != 0) GuiSetCapture(this, false);
    return 1;
  }
  if (m_bMoveable && event.bLeftPressed != 0 && place.pickup) {
    GuiSetCapture(this, false);
    return 1;
  }
  // Takes back the sizing shape once the mouse is off the edges.
  if (m_bSizeable) GuiSetCursorShape(GUI_CURSOR_NORMAL);
  return 0;
}

INT CGuiWindow::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (down == 0 || event.wKey != GUI_KEY_TAB) return 0;
  const INT count = GetChildCount();
  // With fewer than two children there is nowhere to go, yet the key counts as handled.
  if (count < 2) return 1;
  CGuiObject* focus = GuiGetFocus();
  INT at = -1;
  for (INT i = 0; i < count; ++i) {
    if (GetChildAt(i) == focus) at = i;
  }
  if (at < 0) return 0;
  const INT step = event.bShift ? 1 : -1;
  // Adding count keeps the remainder from going negative: from child 0 of 4 without Shift, (0 - 1
  // + 4) % 4 is 3. The walk ends when it is back at the focused child, and the focus then stays.
  for (INT i = (at + step + count) % count; i != at; i = (i + step + count) % count) {
    CGuiObject* child = GetChildAt(i);
    if (child->IsVisible() && !child->IsDisabled() && child->GetFocusMode() == GUI_FOCUS_TAB) {
      GuiSetFocus(child);
      return 1;
    }
  }
  return 0;
}

// ---- custom windows --------------------------------------------------------------

CGuiCustomWindow::CGuiCustomWindow(const char* name, const SRect& rect) : CGuiWindow(name, -1, rect) {
  SetBackground(nullptr);
  m_bSizeable = false;
  m_bMoveable = false;
  m_bTrackMouse = false;
  m_byTitleBarHeight = 0;
  m_CloseButton.SetVisible(false);
  m_eFrame = GUI_FRAME_NOFRAME;
  m_byFrameSize = 1;
  // Lifts the minimum of 10 by 22 set by the base constructor, so a custom window can shrink to
  // nothing.
  m_MinSize = SPoint{0, 0};
  const INT w = rect.Width(), h = rect.Height();
  m_PickupRect = SRect{0, 0, w, h};
  m_ClientRect = SRect{0, 0, w, h};
  ResetPropertyDefaults();
}

CGuiCustomWindow::~CGuiCustomWindow() {
  m_DrawHooks.clear();
  m_MouseHooks.clear();
}

INT CGuiCustomWindow::OnMouseEvent(const SGuiMouseEvent& event) {
  INT result = 0;
  // The walk uses a copy, so a hook may add or remove hooks; such changes count from the next
  // event.
  const std::vector<MouseHook> hooks = m_MouseHooks;
  for (const MouseHook& hook : hooks) {
    // Calling an empty std::function would throw, so empty entries are skipped.
    if (hook) result = hook(event);
  }
  if (result == 0) CGuiWindow::OnMouseEvent(event);
  return result;
}

// CGuiWindow::Draw is not called, so background, title bar and children appear only if a hook
// draws them. The last hook's answer is returned, or 0 without hooks.
INT CGuiCustomWindow::Draw() {
  INT result = 0;
  const std::vector<DrawHook> hooks = m_DrawHooks;
  for (const DrawHook& hook : hooks) {
    if (hook) result = hook();
  }
  return result;
}
