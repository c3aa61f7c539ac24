/*
 * Keeps parallel arrays in Gui for origin, visible rectangle and clip flag, one entry per level,
 * with the top at m_nClipDepth - 1. A push derives its level from the one below, and a pop
 * restores the origin and, for a clipping level, the viewport. GuiResetClipStack must run first,
 * since a push at depth 0 is refused.
 */
#include "gui/GuiClipStack.h"

#include <algorithm>

#include "engine/device/W3Device.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"

namespace {

// Pushes refused for want of levels, undone by their pops first.
int g_nClipOverflow = 0;

void SetViewport(const SRect& rect) {
  if (g_pGui == nullptr || g_pGui->m_pDevice == nullptr) return;
  const RECT viewport{rect.left, rect.top, rect.right, rect.bottom};
  g_pGui->m_pDevice->SetViewport(&viewport, 0.0f, 1.0f);
}

void SetOrigin(const SPoint& origin) {
  GuiDrawTarget().nOriginX = origin.x;
  GuiDrawTarget().nOriginY = origin.y;
}

}  // namespace

bool GuiPushClipRect(const SRect& rect, bool clip) {
  Gui* gui = g_pGui;
  if (gui == nullptr || gui->m_nClipDepth < 1) return false;
  if (gui->m_nClipDepth >= GUI_CLIP_LEVELS) {
    ++g_nClipOverflow;
    return false;
  }
  const int level = gui->m_nClipDepth++;
  const SPoint& parentOrigin = gui->m_aClipOrigins[level - 1];
  SRect screen = rect;
  screen.Offset(parentOrigin.x, parentOrigin.y);
  // The origin is taken before clipping, so a partly hidden object keeps its layout. With parent
  // origin and clip corner (100, 50), a rectangle with left -10 gets origin x 90 but a visible
  // left edge of 100.
  gui->m_aClipOrigins[level] = SPoint{screen.left, screen.top};
  SetOrigin(gui->m_aClipOrigins[level]);
  gui->m_abClipFlags[level] = clip ? 1 : 0;
  if (clip) {
    const SRect& parent = gui->m_aClipRects[level - 1];
    screen.left = std::max(screen.left, parent.left);
    screen.top = std::max(screen.top, parent.top);
    screen.right = std::min(screen.right, parent.right);
    screen.bottom = std::min(screen.bottom, parent.bottom);
  }
  gui->m_aClipRects[level] = screen;
  if (screen.right <= screen.left || screen.bottom <= screen.top) {
    // The level stays pushed for its matching pop; the cleared flag keeps a pop back to it from
    // setting an empty viewport.
    gui->m_abClipFlags[level] = 0;
    return false;
  }
  if (clip) SetViewport(screen);
  return true;
}

void GuiPopClipRect() {
  Gui* gui = g_pGui;
  if (gui == nullptr) return;
  if (g_nClipOverflow > 0) {
    --g_nClipOverflow;
    return;
  }
  if (gui->m_nClipDepth > 1) --gui->m_nClipDepth;
  if (gui->m_nClipDepth < 1) return;
  const int top = gui->m_nClipDepth - 1;
  SetOrigin(gui->m_aClipOrigins[top]);
  if (gui->m_abClipFlags[top] != 0) SetViewport(gui->m_aClipRects[top]);
}

void GuiResetViewport() {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  if (desktop != nullptr) SetViewport(desktop->GetObjectRect());
}

void GuiResetClipStack(const SRect& rect) {
  Gui* gui = g_pGui;
  if (gui == nullptr) return;
  // A leftover count would swallow the first pops of the new stack.
  g_nClipOverflow = 0;
  gui->m_nClipDepth = 1;
  gui->m_aClipRects[0] = rect;
  gui->m_aClipOrigins[0] = SPoint{rect.left, rect.top};
  gui->m_abClipFlags[0] = 1;
  SetOrigin(gui->m_aClipOrigins[0]);
}

int GuiGetClipDepth() { return g_pGui != nullptr ? g_pGui->m_nClipDepth : 0; }
