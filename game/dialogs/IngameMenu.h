// The in-game menu: "Resume", "Options", "Load", "Save", "Restart" and
// "Quit". It holds the game while it is open and, each time it is shown,
// disables what the running game does not allow: no "Save" in a replay,
// for a player who joined a network game, in a chess game or for an
// observer who is not a referee; no "Load" in a network or chess game; no
// "Restart" in a network game. Enter, Space and Escape close it.
#pragma once

#include "game/dialogs/GameDialog.h"
#include "game/dialogs/GameFileDialogSupport.h"
#include "gui/controls/GuiButton.h"

class CLoadDialog;
class CSaveDialog;

inline constexpr char INGAMEMENU_LAYOUT[] = "Gui\\IngameMenu.xml";
inline constexpr DWORD INGAMEMENU_FLAGS = 0x0F;

// The buttons by their user values.
enum EIngameMenuButton : INT {
  INGAMEMENU_RESUME = 0,
  INGAMEMENU_OPTIONS = 1,
  INGAMEMENU_LOAD = 2,
  INGAMEMENU_SAVE = 3,
  INGAMEMENU_RESTART = 4,
  INGAMEMENU_QUIT = 5,
  INGAMEMENU_BUTTONS = 6
};

// The console's game actions the menu asks for.
inline constexpr int INGAMEMENU_ACTION_QUIT = 0;
inline constexpr int INGAMEMENU_ACTION_RESTART = 3;
inline constexpr int INGAMEMENU_ACTION_LOAD = 8;

class CIngameMenu : public CGameDialog {
 public:
  CIngameMenu();
  ~CIngameMenu() override;

  void SetVisible(bool visible) override;
  void OnCancel() override;
  void OnOk() override;

  INT OnButton(CGuiButton* button);
  void OpenLoadDialog(CGuiObject* opener);
  INT OnLoadDialogDone(CGameDialog* dialog, const char* name);
  INT OnSaveDialogDone(CGameDialog* dialog, const char* name);

  CGuiButton* GetButton(INT index) const {
    return index >= 0 && index < INGAMEMENU_BUTTONS ? m_pButton[index] : nullptr;
  }
  CLoadDialog* GetLoadDialog() const { return m_pLoadDialog; }
  CSaveDialog* GetSaveDialog() const { return m_pSaveDialog; }

 private:
  // Hides the menu keeping the game held, runs the step, restores the flags.
  template <class Step>
  void HideHolding(Step&& step);

  CGuiButton* m_pButton[INGAMEMENU_BUTTONS] = {};
  CGuiObject* m_pLoadOpener = nullptr;
  CLoadDialog* m_pLoadDialog = nullptr;
  CSaveDialog* m_pSaveDialog = nullptr;
  CGuiButtonEventSink m_ButtonSink;
  CGameFileDialogEventSink m_LoadDoneSink;
  CGameFileDialogEventSink m_SaveDoneSink;
};
