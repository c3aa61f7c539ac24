/*
 * Lays a blinking frame over a control and runs its whole life from Draw. The control's screen
 * rectangle is taken once, in the constructor, so the frame does not follow a control that moves
 * later. Each Draw reads the clock, closes the window when its time is over, and otherwise paints
 * only in the lit phase.
 */
#include "game/interface/ObjectFlasherWindow.h"

#include "gui/GuiClipStack.h"
#include "gui/GuiDrawing.h"
#include "gui/GuiPropertyKinds.h"

SRect CObjectFlasherWindow::ScreenRect(const CGuiObject* control) {
  SRect rect = control->GetObjectRect();
  // The topmost parent is left out of the sum. A control at left 10 in a panel at left 100 with
  // client left 5 gives 115.
  for (const CGuiObject* parent = control->GetParent(); parent != nullptr && parent->GetParent() != nullptr;
       parent = parent->GetParent()) {
    const INT x = parent->GetObjectRect().left + parent->GetClientRect().left;
    const INT y = parent->GetObjectRect().top + parent->GetClientRect().top;
    rect = SRect{rect.left + x, rect.top + y, rect.right + x, rect.bottom + y};
  }
  return rect;
}

namespace {

SRect PlaceOf(CGuiObject* control) {
  return control != nullptr ? CObjectFlasherWindow::ScreenRect(control) : SRect{};
}

}  // namespace

CObjectFlasherWindow::CObjectFlasherWindow(CGuiObject* control, DWORD lifetimeMs, PFN_NOW now)
    : CGuiLabel("ObjectFlasher", PlaceOf(control)),
      m_Timing(control != nullptr ? control->GetName().GetText() : "", PlaceOf(control).left, PlaceOf(control).top,
               PlaceOf(control).right, PlaceOf(control).bottom, lifetimeMs, now != nullptr ? now() : 0),
      m_pfnNow(now) {
  SetAlwaysOnTop(true);
  SetDisabled(true);
}

INT CObjectFlasherWindow::Draw() {
  const DWORD now = m_pfnNow != nullptr ? m_pfnNow() : 0;
  if (m_bClosed) return 0;
  if (m_Timing.IsOver(now)) {
    m_bClosed = true;
    SetVisible(false);
    return 0;
  }
  if (!m_Timing.IsLit(now)) return 0;
  const SRect& place = GetObjectRect();
  if (GuiPushClipRect(place, true)) {
    const SRect all{0, 0, place.right - place.left, place.bottom - place.top};
    // 0x60FFFFFF is split into alpha 0x60 and colour 0xFFFFFF.
    GuiDrawFrameStyle(all, GUI_FRAME_PLAIN, 1, static_cast<BYTE>(ObjectFlasher::kFrameColour >> 24),
                      ObjectFlasher::kFrameColour & 0xFFFFFFu);
  }
  GuiPopClipRect();
  return 1;
}
