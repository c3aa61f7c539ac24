/*
 * Runs the in-game menu: one handler, OnButton, reads a button's user value and closes the menu,
 * opens a file dialog or hides the menu and hands over to the options dialog or a confirm box. The
 * load and save dialogs are made on request, report back through the menu's sinks and are retired
 * by their done handlers. Their pointers are null while no such dialog is open, which also keeps a
 * second one from being made.
 */
#include "game/dialogs/IngameMenu.h"

#include "files/Console.h"
#include "game/dialogs/LoadDialog.h"
#include "game/dialogs/SaveDialog.h"
#include "game/interface/UiGlobals.h"
#include "gui/GuiInteraction.h"

namespace {

// The order must match EIngameMenuButton: one index picks the name, the slot in m_pButton and the
// user value that OnButton switches on.
constexpr const char* kMenuButtonNames[INGAMEMENU_BUTTONS] = {"Resume", "Options", "Load", "Save", "Restart", "Quit"};
constexpr SRect kMenuRect{0, 0, 300, 360};
// The referees' value of the game settings' Observers.
constexpr int kObserversReferees = 3;

}  // namespace

CIngameMenu::CIngameMenu()
    : CGameDialog(CXxxString("IngameMenu"), CXxxString(INGAMEMENU_LAYOUT), INGAMEMENU_FLAGS),
      m_ButtonSink(this, &CIngameMenu::OnButton),
      m_LoadDoneSink(this, &CIngameMenu::OnLoadDialogDone),
      m_SaveDoneSink(this, &CIngameMenu::OnSaveDialogDone) {
  CGuiWindow::SetObjectRect(kMenuRect.left, kMenuRect.top, kMenuRect.right, kMenuRect.bottom);
  for (INT i = 0; i < INGAMEMENU_BUTTONS; ++i) {
    m_pButton[i] = new CGuiButton(kMenuButtonNames[i], SRect{0, 0, 10, 10});
    m_pButton[i]->SetUserValue(static_cast<DWORD>(i));
    m_pButton[i]->m_Clicked.Add(&m_ButtonSink);
    AddChild(m_pButton[i]);
  }
  EnsureLayoutLoaded();
}

CIngameMenu::~CIngameMenu() {
  // Open dialogs of the menu go with it.
  if (m_pLoadDialog != nullptr) {
    // The sinks are members of this menu, so the dialog is unhooked before it is retired and
    // cannot report to a destroyed menu.
    m_pLoadDialog->m_ResultEvent.Clear();
    RetireGameObject(m_pLoadDialog);
    m_pLoadDialog = nullptr;
  }
  if (m_pSaveDialog != nullptr) {
    m_pSaveDialog->m_ResultEvent.Clear();
    RetireGameObject(m_pSaveDialog);
    m_pSaveDialog = nullptr;
  }
}

void CIngameMenu::SetVisible(bool visible) {
  CGameDialog::SetVisible(visible);
  if (!visible) return;
  const SIngameGameFacts facts = CurrentIngameGameFacts();
  // For a local observer the Observers value decides: with 3 "Save" stays open to him, with 2 it
  // is disabled. A network game's host is not barred by the multiplayer test.
  const bool noSave = facts.iGameMode == 2 || (facts.bMultiplayer && !facts.bHost) || facts.bChess ||
                      (facts.bLocalObserver && facts.iObservers != kObserversReferees);
  m_pButton[INGAMEMENU_SAVE]->SetDisabled(noSave);
  m_pButton[INGAMEMENU_LOAD]->SetDisabled(facts.bMultiplayer || facts.bChess);
  m_pButton[INGAMEMENU_RESTART]->SetDisabled(facts.bMultiplayer);
}

void CIngameMenu::OnCancel() { SetVisible(false); }

void CIngameMenu::OnOk() { OnCancel(); }

template <class Step>
void CIngameMenu::HideHolding(Step&& step) {
  const DWORD flags = m_dwDialogFlags;
  // The flag is cleared before hiding, because the hiding would otherwise let the game run on
  // behind the next box. The flags are written back after the step, so a step must not destroy the
  // menu.
  m_dwDialogFlags = flags & ~GAMEDIALOG_HOLD_GAME;
  SetVisible(false);
  step();
  m_dwDialogFlags = flags;
}

INT CIngameMenu::OnButton(CGuiButton* button) {
  if (button == nullptr) return 0;
  switch (static_cast<INT>(button->GetUserValue())) {
    case INGAMEMENU_RESUME:
      OnCancel();
      break;
    case INGAMEMENU_OPTIONS:
      HideHolding([] { ui::globals::ShowOptionsDialog(nullptr, 0); });
      break;
    case INGAMEMENU_LOAD:
      OpenLoadDialog(nullptr);
      break;
    case INGAMEMENU_SAVE: {
      // Mode 2 is tested here as well as in SetVisible, so a direct call of the handler opens no
      // save dialog either.
      if (CurrentIngameGameFacts().iGameMode == 2 || m_pSaveDialog != nullptr) break;
      m_pSaveDialog = new CSaveDialog();
      m_pSaveDialog->m_ResultEvent.Add(&m_SaveDoneSink);
      m_pSaveDialog->SetVisible(true);
      break;
    }
    case INGAMEMENU_RESTART:
      HideHolding([] { ui::globals::ShowConfirmBox(INGAMEMENU_ACTION_RESTART, true); });
      break;
    case INGAMEMENU_QUIT:
      HideHolding([] { ui::globals::ShowConfirmBox(INGAMEMENU_ACTION_QUIT, true); });
      break;
    default:
      break;
  }
  return 1;
}

void CIngameMenu::OpenLoadDialog(CGuiObject* opener) {
  if (m_pLoadDialog != nullptr) return;
  // The opener gets the modal state back if the player leaves without a choice; the menu's own
  // button passes null.
  m_pLoadOpener = opener;
  m_pLoadDialog = new CLoadDialog();
  m_pLoadDialog->m_ResultEvent.Add(&m_LoadDoneSink);
  m_pLoadDialog->SetVisible(true);
}

INT CIngameMenu::OnLoadDialogDone(CGameDialog* dialog, const char* name) {
  if (IsVisible()) SetVisible(false);
  auto* load = static_cast<CLoadDialog*>(dialog);
  if (name != nullptr && name[0] != '\0' && load != nullptr) {
    const std::string path = load->GetFullPath();
    if (!path.empty()) {
      if (g_pConsole != nullptr) {
        const int index = g_pConsole->FindVariable("ui_LoadGameRequest");
        // The confirm box is given only an action number, so the path travels in this console
        // variable and must be set before the box is shown.
        if (index > 0) g_pConsole->SetVariableText(index, path.c_str());
      }
      ui::globals::ShowConfirmBox(INGAMEMENU_ACTION_LOAD, false);
    }
  } else if (m_pLoadOpener != nullptr) {
    GuiSetModal(m_pLoadOpener);
  }
  m_pLoadOpener = nullptr;
  if (load != nullptr) {
    load->m_ResultEvent.Clear();
    RetireGameObject(load);
  }
  if (load == m_pLoadDialog) m_pLoadDialog = nullptr;
  return 1;
}

INT CIngameMenu::OnSaveDialogDone(CGameDialog* dialog, const char*) {
  if (dialog != nullptr) {
    static_cast<CSaveDialog*>(dialog)->m_ResultEvent.Clear();
    RetireGameObject(dialog);
  }
  if (dialog == m_pSaveDialog) m_pSaveDialog = nullptr;
  return 1;
}
