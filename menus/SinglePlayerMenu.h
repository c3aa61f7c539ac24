// The single-player menu: the hub of single-player play on the main
// desktop. Six buttons: the remembered game of the profile ("QuickPlay"),
// the campaigns ("Campaign"), a custom game ("CustomGame"), a saved game
// ("LoadSavedGame"), a replay ("ViewReplay") and back to the main menu
// ("Back"). Its layout "Gui\SinglePlayerMenu1280.xml" is loaded at the
// first showing; without it the buttons keep the places made here.
#pragma once

#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"
#include "menus/MenuMessageBox.h"
#include "menus/MenuScreen.h"

inline constexpr char SINGLEPLAYERMENU_LAYOUT[] = "Gui\\SinglePlayerMenu1280.xml";

class CSinglePlayerMenu : public CMenuScreen {
 public:
  CSinglePlayerMenu();
  ~CSinglePlayerMenu() override;

  // Escape (not an automatic repeat) presses "Back".
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  // Showing: the main desktop, the layout (once), "QuickPlay" enabled when
  // the profile's remembered game can be started, the fade, the focus
  // (remembered, else "QuickPlay", else "Campaign"), networking off. A
  // failure of the network's start is thrown as CXxxException.
  void SetVisible(bool visible) override;

  INT OnQuickPlay(CGuiButton* button);
  INT OnCampaign(CGuiButton* button);
  INT OnCustomGame(CGuiButton* button);
  INT OnLoadSavedGame(CGuiButton* button);
  INT OnViewReplay(CGuiButton* button);
  INT OnBack(CGuiButton* button);
  INT OnMessageBoxClosed(CMenuMessageBox* box, INT result);

  // What the tests read.
  CGuiButton* GetButton(int index) const { return m_apButtons[index]; }
  CMenuMessageBox& GetMessageBox() { return m_MessageBox; }
  bool IsBuilt() const { return m_bBuilt; }

  static constexpr int kButtonCount = 6;
  // The buttons' names, in the order of the buttons.
  static const char* const kButtonNames[kButtonCount];

 private:
  void Build();
  // The single-player create-game window for the request.
  void OpenCreateGame(int kind);

  bool m_bBuilt = false;
  CGuiButton* m_apButtons[kButtonCount] = {};
  CMenuMessageBox m_MessageBox;
  CGuiButtonEventSink m_QuickPlaySink{this, &CSinglePlayerMenu::OnQuickPlay};
  CGuiButtonEventSink m_CampaignSink{this, &CSinglePlayerMenu::OnCampaign};
  CGuiButtonEventSink m_CustomGameSink{this, &CSinglePlayerMenu::OnCustomGame};
  CGuiButtonEventSink m_LoadSavedGameSink{this, &CSinglePlayerMenu::OnLoadSavedGame};
  CGuiButtonEventSink m_ViewReplaySink{this, &CSinglePlayerMenu::OnViewReplay};
  CGuiButtonEventSink m_BackSink{this, &CSinglePlayerMenu::OnBack};
  CMenuMessageBoxEventSink m_BoxSink{this, &CSinglePlayerMenu::OnMessageBoxClosed};
};

// The button indices.
enum : int {
  SPMENU_QUICKPLAY = 0,
  SPMENU_CAMPAIGN = 1,
  SPMENU_CUSTOMGAME = 2,
  SPMENU_LOADSAVEDGAME = 3,
  SPMENU_VIEWREPLAY = 4,
  SPMENU_BACK = 5,
};

// The caption of a failed quick game by the remembered game's mode and
// stage: 0x8004a80d for a campaign stage, 0x8004a80c for a new game,
// 0x8004a809 for a saved game, 0x8004a80a for a replay; 0 (an empty
// caption) for any other mode.
DWORD SinglePlayerQuickPlayCaption(int gameMode, int campaignStage);

// The one single-player menu (made by BuildMenus).
extern CMenuScreen* g_pSinglePlayerMenu;
// Registers it with the screen registry.
void RegisterSinglePlayerMenu();
// The campaign menu the "Campaign" button shows (null: none yet).
extern CMenuScreen* g_pCampaignMenu;
