#include "gui/GuiDesktop.h"

#include "files/Measure.h"
#include "gui/Gui.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiInteraction.h"

CGuiDesktop::CGuiDesktop(const char* name) : CGuiObject(name, SRect{0, 0, GUI_INITIAL_WIDTH, GUI_INITIAL_HEIGHT}) {
  SetClientRect(SRect{0, 0, GUI_INITIAL_WIDTH - 1, GUI_INITIAL_HEIGHT - 1});
  SetBackground(nullptr);
  CreateMeasure(nullptr);
}

CGuiDesktop::~CGuiDesktop() = default;

INT CGuiDesktop::OnKeyEvent(const SGuiKeyEvent&, INT) { return 0; }

INT CGuiDesktop::Draw() {
  StartMeasure();
  GuiPushClipRect(GetObjectRect(), false);
  DrawBackground();
  GuiPushClipRect(GetClientRect(), false);
  DrawChildren();
  GuiPopClipRect();
  GuiPopClipRect();
  StopMeasure();
  return 1;
}

void CGuiDesktop::DrawChildren() {
  const INT count = GetChildCount();
  if (count == 0) return;
  if (GuiPushClipRect(GetClientRect(), GetClipChildren())) {
    CGuiObject* popup = GetPopupObject();
    for (INT i = count - 1; i >= 0; --i) {
      CGuiObject* child = GetChildAt(i);
      if (child == nullptr || child == popup || !child->IsVisible()) continue;
      child->StartMeasure();
      child->Draw();
      // A draw that added or removed children leaves its measure running
      // and ends this walk: the list it walked is gone.
      if (GetChildCount() != count) break;
      child->StopMeasure();
    }
  }
  GuiPopClipRect();
}

CGuiDesktop* GuiCreateDesktop(const char* name) {
  if (g_pGui == nullptr) return nullptr;
  CGuiDesktop* desktop = new CGuiDesktop(name);
  g_pGui->m_Desktops.push_back(desktop);
  return g_pGui->SetActiveDesktop(desktop);
}

CGuiDesktop* GuiGetActiveDesktop() { return g_pGui != nullptr ? g_pGui->m_pActiveDesktop : nullptr; }
