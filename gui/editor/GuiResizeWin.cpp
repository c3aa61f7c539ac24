/*
 * Puts a frame over the object being edited and turns mouse and key input into changes of that
 * object. SetTarget fits the frame to the object in desktop coordinates; SetObjectRect goes the
 * other way, from a new frame rectangle to the object's own, which counts from its parent's client
 * area. OnMouseEvent tells the start and end of a drag by the mouse capture and keeps the starting
 * rectangle for taking the drag back, the axis lock and the info text. The editor's selection is
 * shared state: its first entry is treated as the primary object, and the others follow its moves.
 */
#include "gui/editor/GuiResizeWin.h"

#include <cstdlib>

#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiFont.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiLabel.h"
#include "gui/editor/GuiEditor.h"
#include "gui/editor/GuiInputBox.h"
#include "engine/texture/W3Texture.h"

namespace {

constexpr INT kFrameBackground = 18;
constexpr INT kFrameBorder = 8;
constexpr INT kClientBorder = 6;
constexpr DWORD kGridColour = 0x4F00FF00u;
// The primary and secondary colours leave the top byte zero because Draw ors 0x30 into it for the
// fill: 0xFF5555 is filled as 0x30FF5555.
constexpr DWORD kPrimaryColour = 0xFF5555u;
constexpr DWORD kSecondaryColour = 0xCCCC33u;
constexpr DWORD kClientColour = 0x55FF55u;
constexpr DWORD kInfoColour = 0xFFFFFFFFu;
constexpr DWORD kVkDelete = 0x2E;

// The sum of the rectangle origins and client origins of every ancestor:
// what turns the object's rectangle into desktop coordinates.
SPoint AncestorOrigin(const CGuiObject* object) {
  SPoint origin;
  // Starts at the parent, since the object's own rectangle already counts from the parent's client
  // corner. A single ancestor at left 100 with client left 4 adds 104 to x.
  for (const CGuiObject* a = object != nullptr ? object->GetParent() : nullptr; a != nullptr; a = a->GetParent()) {
    origin.x = GuiAdd(origin.x, GuiAdd(a->GetObjectRect().left, a->GetClientRect().left));
    origin.y = GuiAdd(origin.y, GuiAdd(a->GetObjectRect().top, a->GetClientRect().top));
  }
  return origin;
}

// The leading decimal number of the text (0 when there is none); held to
// the range a grid or a size takes.
INT LeadingNumber(const char* text, INT low, INT high) {
  const long long value = std::strtoll(text, nullptr, 10);
  // Zero passes even when low is above it, which lets ApplyGridAnswer tell a missing number from
  // one too small: with low 1, "abc" gives 0 and "-5" gives 1.
  return value < low ? (value == 0 ? 0 : low) : value > high ? high : static_cast<INT>(value);
}

}  // namespace

CGuiClientRectWin::CGuiClientRectWin(const char* name, const SRect& rect) : CGuiWindow(name, -1, rect) {
  m_byBorderGrab = kClientBorder;
}

CGuiResizeWin::CGuiResizeWin(const char* name, const SRect& rect)
    : CGuiWindow(name, -1, rect), m_ClientRectWin("SetClientRect", SRect{0, 0, rect.Width(), rect.Height()}) {
  SetAlwaysOnTop(true);
  SetBackground(GuiGetControlTexture(kFrameBackground));
  m_CloseButton.SetVisible(false);
  m_MinSize = SPoint{8, 8};
  m_byBorderGrab = kFrameBorder;
  m_PickupRect = SRect{0, 0, rect.Width(), rect.Height()};
  m_ClientRectWin.SetBackground(GuiGetControlTexture(kFrameBackground));
  m_ClientRectWin.SetVisible(false);
  m_ClientRectWin.SetTransparency(100);
  m_ClientRectWin.SetPropertyFromTextByName("Sizeable", "1");
  m_ClientRectWin.SetPropertyFromTextByName("Moveable", "1");
  m_ClientRectWin.SetPropertyFromTextByName("TitleBarHeight", "0");
  m_ClientRectWin.SetPropertyFromTextByName("MinSize", "8 8");
  m_ClientRectWin.SetPropertyFromTextByName("Frame", "4");
  m_ClientRectWin.SetPropertyByName("PickupRect", SRect{0, 0, rect.Width(), rect.Height()});
  AddChild(&m_ClientRectWin);
}

// The inner window is a member and is destroyed before the base class part, so it leaves the child
// list first.
CGuiResizeWin::~CGuiResizeWin() { RemoveChild(&m_ClientRectWin); }

SRect CGuiResizeWin::GetAbsoluteRect(const CGuiObject* object) {
  if (object == nullptr) return SRect{};
  SRect r = object->GetObjectRect();
  const SPoint origin = AncestorOrigin(object);
  r.Offset(origin.x, origin.y);
  return r;
}

void CGuiResizeWin::SetGrid(INT width, INT height, INT offsetX, INT offsetY) {
  // Both sizes are divisors in the snapping and in Draw, so they must not fall below 1.
  m_nGridWidth = width > 0 ? width : 1;
  m_nGridHeight = height > 0 ? height : 1;
  m_nGridOffsetX = offsetX;
  m_nGridOffsetY = offsetY;
}

void CGuiResizeWin::SetTarget(CGuiObject* object) {
  m_pTarget = object;
  if (object == nullptr) {
    SetVisible(false);
    CGuiWindow::SetObjectRect(0, 0, 0, 0);
    m_InfoText.clear();
    return;
  }
  const SRect r = GetAbsoluteRect(object);
  // The base class version is named on purpose: this class's override would snap the rectangle and
  // write it back to the object.
  CGuiWindow::SetObjectRect(r.left, r.top, r.right, r.bottom);
  SetVisible(true);
  m_PickupRect = SRect{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()};
  if (m_ClientRectWin.IsVisible()) {
    const SRect& c = object->GetClientRect();
    m_ClientRectWin.SetObjectRect(c.left, c.top, c.right, c.bottom);
  }
  UpdateInfoText(GuiGetCapture() == this);
}

void CGuiResizeWin::UpdateInfoText(bool dragging) {
  if (m_pTarget == nullptr) {
    m_InfoText.clear();
    return;
  }
  const SRect& r = m_pTarget->GetObjectRect();
  const SRect a = GetAbsoluteRect(m_pTarget);
  std::string text;
  // During a drag a first line gives the distance from the drag start. An object moved 15 to the
  // right, now at 115 20, reads "15 0" above "115 20 (100x50)".
  if (dragging) {
    text = std::to_string(m_ObjectRect.left - m_DragStart.left) + " " +
           std::to_string(m_ObjectRect.top - m_DragStart.top) + "\n";
  }
  text += std::to_string(r.left) + " " + std::to_string(r.top) + " (" + std::to_string(a.Width()) + "x" +
          std::to_string(a.Height()) + ")";
  m_InfoText = text;
}

// The frame itself takes the rectangle unsnapped and only the object gets the snapped one, so with
// the grid on the two can differ during a drag.
void CGuiResizeWin::SetObjectRect(INT l, INT t, INT r, INT b) {
  const INT w = GuiSub(r, l), h = GuiSub(b, t);
  long long nl = l, nt = t, nr = r, nb = b;
  if (m_bGridOn) {
    const long long gw = m_nGridWidth, gh = m_nGridHeight, ox = m_nGridOffsetX, oy = m_nGridOffsetY;
    // An unchanged size means a move: the corner the frame held before this call is snapped and
    // the size added again. With cells of 16 and no offset, left 35 and width 65 give 32 and 97.
    if (w == m_ObjectRect.Width() && h == m_ObjectRect.Height()) {
      const long long left = m_ObjectRect.left, top = m_ObjectRect.top;
      nl = left - left % gw + ox;
      nt = top - top % gh + oy;
      nr = nl + w;
      nb = nt + h;
    } else {
      // A resize snaps the edges. Right and bottom are measured from the snapped left and top, so
      // the size is a whole number of cells: left 35 and right 100 with cells of 16 give 32 and
      // 96.
      nl = l - l % gw + ox;
      nt = t - t % gh + oy;
      nr = r - ((r - (l - l % gw)) % gw) + ox;
      nb = b - ((b - (t - t % gh)) % gh) + oy;
    }
  }
  if (g_pGuiEditor != nullptr) g_pGuiEditor->RefreshViews();
  CGuiWindow::SetObjectRect(l, t, r, b);
  m_ClientRect = SRect{0, 0, w, h};
  m_PickupRect = SRect{0, 0, w, h};
  CGuiObject* target = m_pTarget;
  if (target == nullptr) return;
  const SPoint origin = AncestorOrigin(target);
  nl -= origin.x, nr -= origin.x, nt -= origin.y, nb -= origin.y;
  // Shift holds a drag to the axis with the larger movement. From left 100, a move of 4 across and
  // 30 down puts left back to 100 and shifts right by the same -4, keeping the width; right must
  // be adjusted before left is overwritten.
  if (GuiInteraction().keyState.bShift != 0 && GuiGetCapture() == this) {
    const long long movedX = std::llabs(static_cast<long long>(m_ObjectRect.left) - m_DragStart.left);
    const long long movedY = std::llabs(static_cast<long long>(m_ObjectRect.top) - m_DragStart.top);
    if (movedX < movedY) {
      const long long back = static_cast<long long>(m_DragStart.left) - origin.x;
      nr += back - nl;
      nl = back;
    } else {
      const long long back = static_cast<long long>(m_DragStart.top) - origin.y;
      nb += back - nt;
      nt = back;
    }
  }
  // Taken before the object moves, as the difference would be gone afterwards. Only left and top
  // count, so a resize that keeps the left top corner leaves the other selected objects in place.
  const INT dx = GuiClampCoord(nl - target->GetObjectRect().left);
  const INT dy = GuiClampCoord(nt - target->GetObjectRect().top);
  target->SetObjectRect(GuiClampCoord(nl), GuiClampCoord(nt), GuiClampCoord(nr), GuiClampCoord(nb));
  MoveSecondarySelections(dx, dy);
  UpdateInfoText(GuiGetCapture() == this);
}

void CGuiResizeWin::MoveSecondarySelections(INT dx, INT dy) {
  if (g_pGuiEditor == nullptr) return;
  const std::vector<CGuiObject*>& selection = g_pGuiEditor->GetSelection();
  for (size_t i = 1; i < selection.size(); ++i) {
    const SRect& r = selection[i]->GetObjectRect();
    selection[i]->SetObjectRect(GuiAdd(r.left, dx), GuiAdd(r.top, dy), GuiAdd(r.right, dx), GuiAdd(r.bottom, dy));
  }
}

INT CGuiResizeWin::OnMouseEvent(const SGuiMouseEvent& event) {
  if (m_ClientRectWin.IsVisible() && m_pTarget != nullptr) {
    // While the inner frame is shown, its rectangle is the object's client rectangle and is copied
    // over on every mouse event. Events inside it are then offered to it in its own coordinates.
    m_pTarget->SetClientRect(m_ClientRectWin.GetObjectRect());
    const SRect& inner = m_ClientRectWin.GetObjectRect();
    if (inner.Contains(event.x, event.y)) {
      SGuiMouseEvent moved = event;
      moved.x = GuiSub(event.x, inner.left);
      moved.y = GuiSub(event.y, inner.top);
      if (m_ClientRectWin.OnMouseEvent(moved) != 0) return 1;
    }
  }
  if (g_pGuiEditor != nullptr && g_pGuiEditor->OnMouse(this, event)) return 1;
  const bool shift = event.abModifiers[1] != 0;
  if (event.bLeftPressed != 0 && event.bDoubleClick != 0) {
    const bool innerVisible = m_ClientRectWin.IsVisible();
    // Both frames are hidden during the hit test, so that it finds the object under the mouse and
    // not the frame covering it.
    SetVisible(false);
    m_ClientRectWin.SetVisible(false);
    const SPoint p{GuiAdd(event.x, m_ObjectRect.left), GuiAdd(event.y, m_ObjectRect.top)};
    CGuiDesktop* desktop = GuiGetActiveDesktop();
    CGuiObject* hit = desktop != nullptr ? desktop->ChildFromPoint(p) : nullptr;
    if (g_pGuiEditor != nullptr) g_pGuiEditor->Select(hit, shift);
    m_ClientRectWin.SetVisible(innerVisible);
    SetVisible(true);
    if (g_pGuiEditor != nullptr) g_pGuiEditor->ActivateWindow(this);
    return 1;
  }
  if (event.bMiddlePressed != 0 && event.bDoubleClick != 0) {
    const SRect a = GetAbsoluteRect(m_pTarget);
    // Shifts the grid so that its lines meet the object's edges: left 37 with cells of 16 gives an
    // offset of 5. Shift takes the right edge instead.
    m_nGridOffsetX = (shift ? a.right : a.left) % m_nGridWidth;
    m_nGridOffsetY = a.top % m_nGridHeight;
    return 1;
  }
  SGuiMouseEvent handed = event;
  // A middle press takes a running drag back: the frame returns to its starting rectangle and the
  // selection is shifted by the difference, -30 for a drag from left 100 to 130.
  if (event.bMiddlePressed != 0 && GuiGetCapture() == this) {
    const INT dx = GuiSub(m_DragStart.left, m_ObjectRect.left);
    const INT dy = GuiSub(m_DragStart.top, m_ObjectRect.top);
    CGuiWindow::SetObjectRect(m_DragStart.left, m_DragStart.top, m_DragStart.right, m_DragStart.bottom);
    m_PickupRect = SRect{0, 0, m_ObjectRect.Width(), m_ObjectRect.Height()};
    if (m_pTarget != nullptr) {
      const SRect& r = m_pTarget->GetObjectRect();
      m_pTarget->SetObjectRect(GuiAdd(r.left, dx), GuiAdd(r.top, dy), GuiAdd(r.right, dx), GuiAdd(r.bottom, dy));
    }
    MoveSecondarySelections(dx, dy);
    if (g_pGuiEditor != nullptr) g_pGuiEditor->RefreshViews();
    // Changed in the copy only, so that the base class handler below sees the left button as
    // released.
    handed.bLeftHeld = 0;
  }
  // The base class handler may take or give up the capture, so comparing before and after it finds
  // the start and end of a drag. The change is reported once at the end, not for each step.
  const bool before = GuiGetCapture() == this;
  const INT result = CGuiWindow::OnMouseEvent(handed);
  const bool after = GuiGetCapture() == this;
  if (!before && after) m_DragStart = m_ObjectRect;
  if (before && !after) {
    UpdateInfoText(false);
    if (g_pGuiEditor != nullptr) g_pGuiEditor->OnChanged();
  }
  return result;
}

void CGuiResizeWin::ApplyGridAnswer(const std::string& answer) {
  if (answer.empty()) {
    m_bGridOn = false;
    return;
  }
  constexpr INT kMaxGrid = 4096;
  // "16" sets square cells and "16 8" sets width and height; a first number that is missing or 0
  // leaves the grid as it was. Setting sizes does not turn the grid on.
  const INT w = LeadingNumber(answer.c_str(), 1, kMaxGrid);
  if (w == 0) return;
  INT h = w;
  const size_t space = answer.find(' ');
  if (space != std::string::npos) {
    const INT second = LeadingNumber(answer.c_str() + space + 1, 1, kMaxGrid);
    if (second != 0) h = second;
  }
  m_nGridWidth = w;
  m_nGridHeight = h;
}

void CGuiResizeWin::GridDialogue() {
  CGuiInputBox box;
  const std::string offered = std::to_string(m_nGridWidth) + " " + std::to_string(m_nGridHeight);
  box.Setup("Enter value!", "Enter Grid Size", offered.c_str(), "InputBox", 1);
  std::string answer;
  // After Esc or a quit the text must not be applied, since an empty one would turn the grid off.
  if (box.Run(answer)) ApplyGridAnswer(answer);
  if (g_pGuiEditor != nullptr) g_pGuiEditor->ActivateWindow(this);
}

INT CGuiResizeWin::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (down == 0) return 0;
  CGuiEditor* editor = g_pGuiEditor;
  CGuiObject* target = m_pTarget;
  CGuiObject* parent = target != nullptr ? target->GetParent() : nullptr;
  // This switch goes by character, so b and B differ; the one below goes by virtual key. One
  // key-down runs through both and counts as handled even if neither matches.
  switch (event.chCharacter) {
    case 'B':
      if (parent != nullptr) {
        parent->SendChildToBack(target);
        if (editor != nullptr) editor->Select(target, true);
        if (editor != nullptr) editor->OnChanged();
      }
      break;
    case 'b':
      if (parent != nullptr) {
        parent->BringChildToTop(target);
        if (editor != nullptr) editor->Select(target, true);
        // Raising the object can put it above the frame, so the frame is raised after it.
        if (m_pParent != nullptr) m_pParent->BringChildToTop(this);
        if (editor != nullptr) editor->OnChanged();
      }
      break;
    case 'p':
      // Moves the object up to its grandparent. Adding the old parent's rectangle and client
      // corner keeps its place on the desktop: left 10 in a parent at 100 with client left 4
      // becomes 114.
      if (parent != nullptr && parent->GetParent() != nullptr) {
        CGuiObject* grand = parent->GetParent();
        parent->RemoveChild(target);
        grand->AddChild(target);
        const SRect& r = target->GetObjectRect();
        const INT dx = GuiAdd(parent->GetObjectRect().left, parent->GetClientRect().left);
        const INT dy = GuiAdd(parent->GetObjectRect().top, parent->GetClientRect().top);
        target->SetObjectRect(GuiAdd(r.left, dx), GuiAdd(r.top, dy), GuiAdd(r.right, dx), GuiAdd(r.bottom, dy));
        if (editor != nullptr) editor->Select(target, true);
        if (editor != nullptr) editor->OnChanged();
      }
      break;
    case 'g':
      m_bGridOn = !m_bGridOn;
      break;
    case 'G':
      GridDialogue();
      break;
    case 's':
      if (target != nullptr && target->GetBackground() != nullptr) {
        const SRect& r = target->GetObjectRect();
        target->SetObjectRect(r.left, r.top, GuiAdd(r.left, GuiPieceWidth(target->GetBackground())),
                              GuiAdd(r.top, GuiPieceHeight(target->GetBackground())));
        if (editor != nullptr) editor->RefreshViews();
      }
      break;
    case 'S':
      // The class test has to come first because static_cast checks nothing; a button is handled
      // through its label part.
      if (target != nullptr &&
          (target->GetClassType() == GUI_CLASS_LABEL || target->GetClassType() == GUI_CLASS_BUTTON)) {
        auto* label = static_cast<CGuiLabel*>(target);
        if (event.bAlt != 0) {
          label->ApplyAlign();
          if (editor != nullptr) editor->RefreshViews();
        } else if (label->GetIcon() != nullptr) {
          const SRect& r = target->GetObjectRect();
          target->SetObjectRect(r.left, r.top, GuiAdd(r.left, GuiPieceWidth(label->GetIcon())),
                                GuiAdd(r.top, GuiPieceHeight(label->GetIcon())));
          if (editor != nullptr) editor->RefreshViews();
        }
      }
      break;
    default:
      break;
  }
  const bool ctrl = event.bCtrl != 0;
  switch (event.dwVirtualKey) {
    case kVkDelete:
      if (editor != nullptr) editor->DeleteSelected();
      break;
    case 'C':
      if (target == nullptr) break;
      if (ctrl) {
        if (editor != nullptr) editor->Copy();
      } else {
        m_ClientRectWin.SetVisible(!m_ClientRectWin.IsVisible());
        // Read anew on each toggle because SetTarget skips the inner frame while it is hidden.
        const SRect& c = target->GetClientRect();
        m_ClientRectWin.SetObjectRect(c.left, c.top, c.right, c.bottom);
      }
      break;
    case 'R':
      if (ctrl && target != nullptr && editor != nullptr) {
        CGuiInputBox box;
        box.Setup("Enter object's new name:", "Rename", target->GetName().GetText(), "InputBox", 1);
        std::string answer;
        if (box.Run(answer)) {
          editor->Rename(target, answer.c_str());
          editor->RefreshViews();
        }
      }
      break;
    case 'V':
      if (ctrl && editor != nullptr) editor->Paste("");
      break;
    default:
      break;
  }
  return 1;
}

INT CGuiResizeWin::Draw() {
  if (m_bGridOn) {
    // The added one covers the partly visible row at the bottom: offset 0 and cell height 16 give
    // 1023 / 16 + 1 = 64.
    const INT rows = (1023 - m_nGridOffsetY) / m_nGridHeight + 1;
    // The frame draws in its parent's (the desktop's) coordinates.
    GuiDrawGrid(m_nGridOffsetX, m_nGridOffsetY, 1279, 1023, kGridColour, 1, rows, m_nGridHeight, 0, nullptr);
  }
  // Holding Ctrl leaves the grid but drops the frames and the info text, which uncovers the
  // objects. The calls below rely on the editor being present from here on.
  if (GuiInteraction().keyState.bCtrl != 0 || g_pGuiEditor == nullptr) return 1;
  const std::vector<CGuiObject*>& selection = g_pGuiEditor->GetSelection();
  for (size_t i = 0; i < selection.size(); ++i) {
    const SRect r = GetAbsoluteRect(selection[i]);
    const DWORD colour = i == 0 ? kPrimaryColour : kSecondaryColour;
    GuiDrawImage(nullptr, &r, nullptr, nullptr, 0x30000000u | colour, 0, 0, 0, nullptr, 0);
    GuiDrawFrameStyle(r, GUI_FRAME_PLAIN, 1, 255, colour);
    GuiDrawFrameStyle(r, GUI_FRAME_EIGHTMARK, m_byBorderGrab, 255, colour);
    if (i == 0) GuiDrawText(r.left + 10, r.top + 10, kInfoColour, m_InfoText.c_str(), GuiGetDefaultFont(), 0);
  }
  if (m_ClientRectWin.IsVisible()) {
    // While the inner frame is dragged, its rectangle reaches the object at each draw, without
    // waiting for this window's OnMouseEvent.
    if (GuiGetCapture() == &m_ClientRectWin && m_pTarget != nullptr) {
      m_pTarget->SetClientRect(m_ClientRectWin.GetObjectRect());
      g_pGuiEditor->RefreshViews();
    }
    if (GuiPushClipRect(m_ObjectRect, true)) {
      m_ClientRectWin.Draw();
      GuiDrawFrameStyle(m_ClientRectWin.GetObjectRect(), GUI_FRAME_EIGHTMARK, kClientBorder, 255, kClientColour);
    }
    GuiPopClipRect();
  }
  return 1;
}

void CGuiResizeWin::Close() {
  if (g_pGuiEditor != nullptr) g_pGuiEditor->Show(false);
}
