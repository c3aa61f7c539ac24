// The campaign menu and the campaign desktops. The menu offers up to three
// campaigns of the game's catalogue, the campaign difficulty and the
// tutorial. A campaign the profile has not started begins at once with its
// first stage (or its opening cinematic); a started one opens its stage
// menu, one screen per campaign. Each campaign has a desktop of its own
// behind the menus ("Gui\Campaign<n>Desktop1280.xml").
#pragma once

#include <functional>

#include "gui/GuiEventSinks.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiComboBox.h"
#include "menus/MenuMessageBox.h"
#include "menus/MenuScreen.h"

class CCampaignEntry;
class CGuiDesktop;
class CGuiLabel;
class GameModeParams;

inline constexpr char CAMPAIGNMENU_LAYOUT[] = "Gui\\CampaignMenu1280.xml";
inline constexpr char CAMPAIGNMENU_TUTORIAL[] = "Scenario\\Tutorial\\Tutorial1.scn";
inline constexpr int CAMPAIGNMENU_BUTTONS = 3;
inline constexpr int CAMPAIGN_DESKTOPS = 16;
inline constexpr int CAMPAIGN_STAGE_LIMIT = 32;
// A first stage of this type is the campaign's opening cinematic.
inline constexpr int CAMPAIGN_STAGE_CINEMATIC = 2;
// The text of a campaign without stages (damaged data).
inline constexpr DWORD CAMPAIGNMENU_E_NOSTAGE = 0x80048811u;

// The desktops behind the campaign screens, one per campaign index.
class CCampaignDesktop {
 public:
  CCampaignDesktop() = default;
  virtual ~CCampaignDesktop() = default;
  // Makes the current campaign's desktop (loading its layout; a missing
  // file leaves it empty) and makes it current: true when it was made or
  // switched to. False, nothing changed, without a campaign.
  virtual bool Activate();
  // The current campaign's desktop (null: none).
  virtual CGuiDesktop* Current() const;
  // The campaign index; one outside the desktops' slots selects none
  // (logged).
  void SetCampaign(int index);
  int GetCampaign() const { return m_nCampaign; }
  // Every made desktop leaves the GUI's list and its slot.
  void DestroyAll();
  CGuiDesktop* GetDesktop(int index) const {
    return index >= 0 && index < CAMPAIGN_DESKTOPS ? m_apDesktops[index] : nullptr;
  }

 private:
  CGuiDesktop* m_apDesktops[CAMPAIGN_DESKTOPS] = {};
  int m_nCampaign = -1;
};
CCampaignDesktop& GetCampaignDesktop();

// A campaign's stage menu: the campaign's title and a button per stage of
// the campaign it was given (at most 32, "Stage1" to "Stage32"), enabled
// for the stages the profile has reached; a pressed stage is played (its
// cinematic for a stage of type 2) with this menu as the screen to come
// back to, a stage that cannot be set up shows why. "Back" goes to the
// campaign menu. Its layout "Gui\Campaign<n>StageMenu1280.xml" (optional)
// places and dresses the controls.
class CCampaignStageMenu : public CMenuScreen {
 public:
  explicit CCampaignStageMenu(int campaign);
  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  void SetVisible(bool visible) override;
  void SetCampaign(int index);
  int GetCampaign() const { return m_nCampaign; }
  int GetStageCount() const { return m_nStages; }
  CGuiButton* GetStageButton(int stage) const {
    return stage >= 0 && stage < CAMPAIGN_STAGE_LIMIT ? m_apStages[stage] : nullptr;
  }
  CGuiButton* GetBackButton() const { return m_pBack; }
  CGuiLabel* GetTitleLabel() const { return m_pTitle; }
  CMenuMessageBox& GetMessageBox() { return m_MessageBox; }
  INT OnBack(CGuiButton* button);
  INT OnStage(CGuiButton* button);
  INT OnMessageBoxClosed(CMenuMessageBox* box, INT result);

 private:
  void Build();
  // The buttons and the title from the campaign and the profile.
  void Fill();

  bool m_bBuilt = false;
  int m_nCampaign;
  int m_nStages = 0;
  CGuiLabel* m_pTitle = nullptr;
  CGuiButton* m_pBack = nullptr;
  CGuiButton* m_apStages[CAMPAIGN_STAGE_LIMIT] = {};
  CMenuMessageBox m_MessageBox;
  CGuiButtonEventSink m_BackSink{this, &CCampaignStageMenu::OnBack};
  CGuiButtonEventSink m_StageSink{this, &CCampaignStageMenu::OnStage};
  CMenuMessageBoxEventSink m_BoxSink{this, &CCampaignStageMenu::OnMessageBoxClosed};
};
// The stage menu of a campaign button's campaign (null: none).
CCampaignStageMenu* GetCampaignStageMenu(int campaign);

// What the menu asks of the game (unset: the game control's own).
struct SCampaignMenuCalls {
  std::function<DWORD(int campaign, int stage, GameModeParams* params)> createCampaignGame;
  std::function<DWORD()> createTutorial;
  // The main-loop phase the menu asks for (unset: RequestMainPhase).
  std::function<void(int phase, CMenuScreen* returnScreen)> requestPhase;
};
void SetCampaignMenuCalls(const SCampaignMenuCalls& calls);

class CCampaignMenu : public CMenuScreen {
 public:
  CCampaignMenu();
  ~CCampaignMenu() override;

  INT OnKeyEvent(const SGuiKeyEvent& event, INT down) override;
  void SetVisible(bool visible) override;

  INT OnDifficultyChanged(CGuiComboBox* box, const char* text);
  INT OnCampaign(CGuiButton* button);
  INT OnTutorial(CGuiButton* button);
  INT OnBack(CGuiButton* button);
  INT OnMessageBoxClosed(CMenuMessageBox* box, INT result);

  // What the tests read.
  int GetButtonCount() const { return m_nButtons; }
  CGuiButton* GetCampaignButton(int i) const { return i >= 0 && i < CAMPAIGNMENU_BUTTONS ? m_apCampaigns[i] : nullptr; }
  CGuiComboBox* GetDifficulty() const { return m_pDifficulty; }
  CGuiButton* GetTutorialButton() const { return m_pTutorial; }
  CGuiButton* GetBackButton() const { return m_pBack; }
  CMenuMessageBox& GetMessageBox() { return m_MessageBox; }
  // Whether the profile may pick the campaign of that index.
  static bool IsCampaignAvailable(int index);

 private:
  void Build();
  void ShowFailure(DWORD code, DWORD caption);

  bool m_bBuilt = false;
  int m_nButtons = 0;
  CGuiComboBox* m_pDifficulty = nullptr;
  CGuiButton* m_pTutorial = nullptr;
  CGuiButton* m_pBack = nullptr;
  CMenuMessageBox m_MessageBox;
  CGuiButton* m_apCampaigns[CAMPAIGNMENU_BUTTONS] = {};
  CGuiButtonEventSink* m_apCampaignSinks[CAMPAIGNMENU_BUTTONS] = {};
  CGuiComboEventSink m_DifficultySink{this, &CCampaignMenu::OnDifficultyChanged};
  CGuiButtonEventSink m_TutorialSink{this, &CCampaignMenu::OnTutorial};
  CGuiButtonEventSink m_BackSink{this, &CCampaignMenu::OnBack};
  CMenuMessageBoxEventSink m_BoxSink{this, &CCampaignMenu::OnMessageBoxClosed};
};

// The number of campaigns of the game's catalogue.
int CampaignCount();
// Registers the campaign menu and the stage menus of its buttons.
void RegisterCampaignMenus();
