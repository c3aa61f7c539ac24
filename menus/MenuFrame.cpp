/*
 * Runs one front-end frame in a fixed order: draw, pump messages, frame event, network, sound. It
 * also keeps the one screen to come back to, stored by a phase request and handed out once.
 */
#include "menus/MenuFrame.h"

#include "gui/Gui.h"
#include "menus/FrontEnd.h"
#include "menus/MenuScreen.h"
#include "menus/MenuText.h"
#include "net/NetSystem.h"
#include "sound/SoundInterface.h"

namespace {

CMenuScreen* g_pReturnScreen = nullptr;

}  // namespace

CFrontEndFrameList& FrontEndFrameEvent() {
  static CFrontEndFrameList list;
  return list;
}

bool RunMenuFrame(bool processInput, bool networkStep) {
  if (g_pGui == nullptr) return false;
  GuiRenderFrame();
  if (!processInput) GuiFlushInput();
  // Handling a message may take the GUI down, so the pointer is tested again before the sinks run.
  if (!GuiPumpMessages() || g_pGui == nullptr) return false;
  FrontEndFrameEvent().Broadcast<CCollectAll<INT>>();
  if (networkStep) CNet::Think(false);
  se::g_Interface.Think(nullptr);
  return true;
}

bool RequestMainPhase(int phase, CMenuScreen* returnScreen) {
  if (phase != MENU_PHASE_START_GAME && phase != MENU_PHASE_CINEMATIC) {
    MenuLogWarning("main phase %d cannot be requested by a screen", phase);
    return false;
  }
  g_pReturnScreen = returnScreen;
  ui::EndMainMenu(phase);
  return true;
}

CMenuScreen* TakeMenuReturnScreen() {
  // Reading clears the pointer: a second call gives null until another request stores a screen.
  CMenuScreen* screen = g_pReturnScreen;
  g_pReturnScreen = nullptr;
  return screen;
}

void ForgetMenuReturnScreen(const CMenuScreen* screen) {
  if (g_pReturnScreen == screen) g_pReturnScreen = nullptr;
}
