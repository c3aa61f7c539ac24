/*
 * Implements the root windows and the functions that create, select and retire them by name. A new
 * desktop enters two lists of the GUI object: m_Desktops, which the name search and the cycling
 * use, and m_AllDesktops, which still holds it after it is retired. Every change of the active
 * desktop goes through Gui::SetActiveDesktop.
 */
#include "gui/GuiDesktop.h"

#include <algorithm>
#include <cstring>

#include "core/system/Measure.h"
#include "gui/Gui.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiInteraction.h"

CGuiDesktop::CGuiDesktop(const char* name)
    : CGuiWindow(name, -1, SRect{0, 0, GUI_INITIAL_WIDTH, GUI_INITIAL_HEIGHT}) {
  m_eFrame = GUI_FRAME_NOFRAME;
  m_bSizeable = false;
  m_bMoveable = false;
  m_eFocusMode = GUI_FOCUS_NOFOCUS;
  // A desktop has no title bar: its close button would delete it.
  m_byTitleBarHeight = 0;
  m_CloseButton.SetVisible(false);
  // Screens wider or taller than a window may be.
  m_MaxSize = SPoint{0x7FFF, 0x7FFF};
  m_PickupRect = SRect{0, 0, GUI_INITIAL_WIDTH, GUI_INITIAL_HEIGHT};
  SetClientRect(SRect{0, 0, GUI_INITIAL_WIDTH - 1, GUI_INITIAL_HEIGHT - 1});
  SetBackground(nullptr);
  ResetPropertyDefaults();
  CreateMeasure(nullptr);
}

CGuiDesktop::~CGuiDesktop() = default;

INT CGuiDesktop::OnKeyEvent(const SGuiKeyEvent&, INT) { return 0; }

INT CGuiDesktop::Draw() {
  StartMeasure();
  GuiPushClipRect(GetObjectRect(), false);
  DrawBackground();
  // The client clip is nested inside the object clip, so the background may fill the whole desktop
  // while children are held to the client area. Each push needs its own pop before StopMeasure.
  GuiPushClipRect(GetClientRect(), false);
  DrawChildren();
  GuiPopClipRect();
  GuiPopClipRect();
  StopMeasure();
  return 1;
}

CGuiDesktop* GuiCreateDesktop(const char* name) {
  if (g_pGui == nullptr) return nullptr;
  CGuiDesktop* desktop = new CGuiDesktop(name);
  g_pGui->m_Desktops.push_back(desktop);
  g_pGui->m_AllDesktops.push_back(desktop);
  return g_pGui->SetActiveDesktop(desktop);
}

CGuiDesktop* GuiActivateDesktop(const char* name) {
  Gui* gui = g_pGui;
  if (gui == nullptr) return nullptr;
  if (name != nullptr) {
    for (CGuiDesktop* desktop : gui->m_Desktops) {
      if (std::strcmp(desktop->GetName().GetText(), name) == 0) return gui->SetActiveDesktop(desktop);
    }
  }
  // Reached for a null name or one that matches no listed desktop; the active desktop stays as it
  // was.
  GuiInvalidateMouseObject();
  return gui->m_pActiveDesktop;
}

CGuiDesktop* GuiActivateNextDesktop() {
  Gui* gui = g_pGui;
  if (gui == nullptr || gui->m_Desktops.empty()) return nullptr;
  std::size_t at = 0;
  for (std::size_t i = 0; i < gui->m_Desktops.size(); ++i) {
    // The index after the active desktop is wrapped below: with three desktops and the last one
    // active, 3 % 3 = 0. An active desktop that is not in the list leaves 0, the first one.
    if (gui->m_Desktops[i] == gui->m_pActiveDesktop) at = i + 1;
  }
  CGuiDesktop* next = gui->m_Desktops[at % gui->m_Desktops.size()];
  gui->SetActiveDesktop(next);
  GuiInvalidateMouseObject();
  return next;
}

CGuiDesktop* GuiDestroyDesktop(const char* name) {
  Gui* gui = g_pGui;
  if (gui == nullptr) return nullptr;
  // The last listed desktop cannot be retired, so the cycling always has another one to go to.
  if (gui->m_Desktops.size() < 2) return gui->m_pActiveDesktop;
  if (name == nullptr) return gui->m_pActiveDesktop;
  GuiActivateDesktop(name);
  CGuiDesktop* active = gui->m_pActiveDesktop;
  // An unknown name left another desktop active, so the name is compared again before anything is
  // removed.
  if (active != nullptr && std::strcmp(active->GetName().GetText(), name) == 0) {
    // The next desktop has to be chosen first, since it is found from the active one's place in
    // the list.
    GuiActivateNextDesktop();
    // Kept in the list of every desktop: deleted with the GUI.
    gui->m_Desktops.erase(std::find(gui->m_Desktops.begin(), gui->m_Desktops.end(), active));
  }
  return gui->m_pActiveDesktop;
}

CGuiDesktop* GuiGetActiveDesktop() { return g_pGui != nullptr ? g_pGui->m_pActiveDesktop : nullptr; }
