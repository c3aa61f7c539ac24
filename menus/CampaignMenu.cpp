/*
 * Runs the campaign menu and its stage lists and starts campaign games. A campaign picked for the
 * first time starts its first stage at once; a started one opens its stage list, where reached
 * stages can be played. Both screens move onto the desktop of the current campaign, which one
 * shared CCampaignDesktop creates on demand. Console variables carry the last campaign and the
 * difficulty between showings, and the player's profile decides what is open. A game is created
 * first, and only after success does the screen hide and request the next main phase, passing a
 * screen to come back to.
 */
#include "menus/CampaignMenu.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/system/XxxSystem.h"
#include "files/Console.h"
#include "game/gamefiles/GameFile.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/GameControl.h"
#include "gamedata/tables/CampaignCatalogue.h"
#include "gamedata/tables/GameData.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/controls/GuiLabel.h"
#include "menus/FrontEnd.h"
#include "menus/MenuFrame.h"
#include "menus/MenuText.h"
#include "menus/ScreenEffects.h"
#include "menus/SinglePlayerMenu.h"

namespace {

// Replaceable calls: an entry left empty falls back to the real game or main phase function.
SCampaignMenuCalls g_CampaignCalls;
// The caption of a campaign's failures.
constexpr DWORD kCampaignCaption = 0x8004A80Du;
// Shared by the campaign menu and the stage menus, so a switch made by one is seen by the other.
CCampaignDesktop g_CampaignDesktop;
CMenuScreen* g_apStageMenus[CAMPAIGNMENU_BUTTONS] = {};

CMenuScreen* MakeCampaignMenu() { return new CCampaignMenu(); }
template <int N>
CMenuScreen* MakeStageMenu() {
  // The factory takes no argument, so the campaign number is carried as a template parameter.
  return new CCampaignStageMenu(N);
}

int CampaignConsoleInt(const char* name, int fallback) {
  if (g_pConsole == nullptr) return fallback;
  const int index = g_pConsole->FindVariable(name);
  // Index 0 counts as not found, like a negative one. The float is cut toward zero, so 1.9 reads
  // as 1.
  return index > 0 ? static_cast<int>(g_pConsole->GetVariableFloat(index)) : fallback;
}

void SetCampaignConsoleInt(const char* name, int value) {
  if (g_pConsole == nullptr) return;
  const int index = g_pConsole->FindVariable(name);
  // An unknown variable is not created; the value is dropped without a message.
  if (index > 0) g_pConsole->SetVariable(index, "%d", value);
}

// Callers test the result for null before they use it.
const CCampaignEntry* Campaign(int index) { return g_GameData.m_CampaignRoot.GetStage(index); }

// Moves the screen onto the active desktop.
void PutCampaignScreenOnDesktop(CGuiObject* screen) {
  CGuiDesktop* desktop = GuiGetActiveDesktop();
  // Does nothing if the screen is there already, which lets both SetVisible and Build call it
  // freely.
  if (desktop == nullptr || screen->GetParent() == desktop) return;
  // Taken from its old parent first, so that it is never a child of two desktops.
  if (screen->GetParent() != nullptr) screen->GetParent()->RemoveChild(screen);
  desktop->AddChild(screen);
}

void RequestCampaignPhase(int phase, CMenuScreen* back) {
  if (g_CampaignCalls.requestPhase) {
    g_CampaignCalls.requestPhase(phase, back);
  } else {
    RequestMainPhase(phase, back);
  }
}

DWORD DefaultTutorial() {
  // The order counts: the session is initialised, the preview loads the scenario, and then the
  // game is created from it. A failed load returns its code at once, and OnTutorial shows it.
  g_GameControl.InitGame(false, true);
  const DWORD loaded = g_GameControl.GetGamePreview().Load(CAMPAIGNMENU_TUTORIAL, nullptr, -1, -1, false, nullptr,
                                                          nullptr, nullptr, nullptr, false);
  if (XxxFailed(loaded)) return loaded;
  return g_GameControl.CreateGame(CAMPAIGNMENU_TUTORIAL, nullptr, -1, -1, nullptr);
}

}  // namespace

void SetCampaignMenuCalls(const SCampaignMenuCalls& calls) { g_CampaignCalls = calls; }

int CampaignCount() { return g_GameData.m_CampaignRoot.GetStageCount(); }

void RegisterCampaignMenus() {
  RegisterMenuScreen(&g_pCampaignMenu, &MakeCampaignMenu);
  RegisterMenuScreen(&g_apStageMenus[0], &MakeStageMenu<0>);
  RegisterMenuScreen(&g_apStageMenus[1], &MakeStageMenu<1>);
  RegisterMenuScreen(&g_apStageMenus[2], &MakeStageMenu<2>);
}

// ---------------------------------------------------------------- desktops

CCampaignDesktop& GetCampaignDesktop() { return g_CampaignDesktop; }

void CCampaignDesktop::SetCampaign(int index) {
  // An index out of range leaves no current campaign, and Activate then returns false without
  // touching the active desktop.
  if (index < 0 || index >= CAMPAIGN_DESKTOPS) {
    MenuLogWarning("campaign %d has no desktop", index);
    m_nCampaign = -1;
    return;
  }
  m_nCampaign = index;
}

CGuiDesktop* CCampaignDesktop::Current() const { return GetDesktop(m_nCampaign); }

// Returns true if the active desktop changed or was made just now; the campaign menu picks its
// fade by this.
bool CCampaignDesktop::Activate() {
  if (g_pGui == nullptr || m_nCampaign < 0) return false;
  bool made = false;
  // A reference to the array's slot, so the desktop created below is remembered for the next call.
  CGuiDesktop*& desktop = m_apDesktops[m_nCampaign];
  if (desktop == nullptr) {
    // Named apart: the GUI finds desktops by their names.
    char name[64];
    // Names count from 1: index 1 gives "Campaign2Desktop" and the layout
    // "Gui\Campaign2Desktop1280.xml".
    std::snprintf(name, sizeof(name), "Campaign%dDesktop", m_nCampaign + 1);
    CGuiDesktop* previous = GuiGetActiveDesktop();
    desktop = GuiCreateDesktop(name);
    char layout[64];
    std::snprintf(layout, sizeof(layout), "Gui\\Campaign%dDesktop1280.xml", m_nCampaign + 1);
    // A missing layout is only logged; the bare desktop is kept and used.
    if (!desktop->LoadLayout(layout)) MenuLogWarning("no campaign desktop layout %s", layout);
    // The making switched to it: the switch below tells.
    if (previous != nullptr) GuiActivateDesktop(previous->GetName().GetText());
    made = true;
  }
  // With no previous desktop the new one is active already, and made still reports the change.
  if (GuiGetActiveDesktop() == desktop) return made;
  GuiActivateDesktop(desktop->GetName().GetText());
  return true;
}

void CCampaignDesktop::DestroyAll() {
  for (CGuiDesktop*& desktop : m_apDesktops) {
    if (desktop == nullptr) continue;
    // The GUI keeps every desktop it made and deletes it with itself.
    if (g_pGui != nullptr) GuiDestroyDesktop(desktop->GetName().GetText());
    // The slot is emptied so that a later Activate makes the desktop anew instead of using a
    // deleted one.
    desktop = nullptr;
  }
  m_nCampaign = -1;
}

// ---------------------------------------------------------------- stage menus

CCampaignStageMenu* GetCampaignStageMenu(int campaign) {
  // The cast relies on these slots being filled by the MakeStageMenu factories alone. The result
  // is null for a bad index and also while the slot is empty, so callers test it.
  return campaign >= 0 && campaign < CAMPAIGNMENU_BUTTONS ? static_cast<CCampaignStageMenu*>(g_apStageMenus[campaign])
                                                          : nullptr;
}

namespace {

// The stage menu's look: the menus' gold buttons in two columns of 16.
constexpr DWORD kStageButtonColour = 0xFFC8A040u;
constexpr DWORD kStageTextColour = 0xFF000000u;
constexpr DWORD kStageTitleColour = 0xFFFFE080u;
constexpr int kStageRows = 16;

CGuiButton* MakeStageMenuButton(const char* name, const SRect& rect, const char* text) {
  auto* button = new CGuiButton(name, rect);
  button->SetPropertyByName("Text", text);
  button->SetPropertyByName("Align", static_cast<INT>(GUI_ALIGN_MIDDLE));
  button->SetPropertyByName("BackgroundColor", kStageButtonColour);
  button->SetPropertyByName("FontColor", kStageTextColour);
  button->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_TAB));
  return button;
}

}  // namespace

CCampaignStageMenu::CCampaignStageMenu(int campaign) : CMenuScreen("CampaignStageMenu"), m_nCampaign(campaign) {
  char name[32];
  std::snprintf(name, sizeof(name), "Campaign%dStageMenu", campaign + 1);
  SetName(name);
  // The fixed 1280 by 1024 space is what the button positions in Fill are worked out for.
  SetObjectRect(0, 0, 1280, 1024);
  m_MessageBox.Create();
  AddChild(&m_MessageBox);
  m_MessageBox.SetVisible(false);
  CGuiWindow::SetVisible(false);
}

void CCampaignStageMenu::Build() {
  // SetCampaign and SetVisible both call this, whichever comes first; the flag keeps the buttons
  // from being added twice.
  if (m_bBuilt) return;
  m_pTitle = new CGuiLabel("TitleLbl", SRect{340, 200, 940, 250});
  m_pTitle->SetPropertyByName("Align", static_cast<INT>(GUI_ALIGN_MIDDLE));
  m_pTitle->SetPropertyByName("FontColor", kStageTitleColour);
  AddChild(m_pTitle);
  for (int i = 0; i < CAMPAIGN_STAGE_LIMIT; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "Stage%d", i + 1);
    // Size and text are placeholders: Fill places the button, names it and decides whether it
    // shows.
    m_apStages[i] = MakeStageMenuButton(name, SRect{0, 0, 320, 30}, "");
    // One sink serves all stage buttons, so OnStage finds the stage by this value.
    m_apStages[i]->SetUserValue(i);
    m_apStages[i]->m_Clicked.Add(&m_StageSink);
    m_apStages[i]->SetVisible(false);
    AddChild(m_apStages[i]);
  }
  m_pBack = MakeStageMenuButton("Back", SRect{520, 900, 760, 940}, "Back");
  m_pBack->m_Clicked.Add(&m_BackSink);
  AddChild(m_pBack);
  // The box above the buttons.
  BringChildToTop(&m_MessageBox);
  m_bBuilt = true;
}

void CCampaignStageMenu::SetCampaign(int index) {
  m_nCampaign = index;
  const CCampaignEntry* campaign = Campaign(index);
  // Limited to the number of buttons made, and 0 without a campaign, so Fill then hides them all.
  m_nStages = campaign != nullptr ? std::min(campaign->GetStageCount(), CAMPAIGN_STAGE_LIMIT) : 0;
  if (campaign != nullptr && campaign->GetStageCount() > CAMPAIGN_STAGE_LIMIT) {
    MenuLogWarning("campaign %d has %d stages: the first %d are listed", index, campaign->GetStageCount(),
                   CAMPAIGN_STAGE_LIMIT);
  }
  // Fill uses the title and the buttons without a test, so they must exist first.
  Build();
  Fill();
}

void CCampaignStageMenu::Fill() {
  const CCampaignEntry* campaign = Campaign(m_nCampaign);
  SetMenuLabelText(m_pTitle, campaign != nullptr ? campaign->GetTitle() : "");
  // One column in the middle, two for more stages than a column holds.
  const bool twoColumns = m_nStages > kStageRows;
  for (int i = 0; i < CAMPAIGN_STAGE_LIMIT; ++i) {
    CGuiButton* button = m_apStages[i];
    // A single column spans 480 to 800, centred in 1280. With 20 stages there are two: stage index
    // 17 goes to left 660 and row 17 % 16 = 1, so its top is 290 + 36 = 326.
    const INT left = !twoColumns ? 480 : i < kStageRows ? 300 : 660;
    const INT top = 290 + (i % kStageRows) * 36;
    button->SetObjectRect(left, top, left + 320, top + 30);
    // The campaign is used untested here because m_nStages is above 0 only if SetCampaign found
    // one.
    const CCampaignEntry* stage = i < m_nStages ? campaign->GetStage(i) : nullptr;
    button->SetVisible(stage != nullptr);
    if (stage == nullptr) continue;
    char text[96];
    // A long title is cut to fit the 96 bytes.
    std::snprintf(text, sizeof(text), "%d. %s", i + 1, stage->GetTitle());
    button->SetPropertyByName("Text", text);
    // The first stage of a started campaign is always there to play.
    button->SetDisabled(i != 0 && !g_PlayerProfile.IsStageReached(stage));
  }
}

void CCampaignStageMenu::SetVisible(bool visible) {
  if (visible) {
    GetCampaignDesktop().SetCampaign(m_nCampaign);
    GetCampaignDesktop().Activate();
    PutCampaignScreenOnDesktop(this);
    Build();
    // Filled at each showing, since a game played meanwhile may have opened further stages.
    Fill();
  } else {
    // An open message box would otherwise still be visible at the next showing.
    m_MessageBox.SetVisible(false);
  }
  CMenuScreen::SetVisible(visible);
  // The first stage gets the focus just when there is no earlier focus to return to.
  if (visible && !RestoreFocus() && m_apStages[0] != nullptr && m_apStages[0]->IsVisible()) GuiSetFocus(m_apStages[0]);
}

INT CCampaignStageMenu::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (CMenuScreen::OnKeyEvent(event, down) != 0) return 1;
  // There is no default button for a confirming key here, so null is passed; Back alone is
  // offered.
  return MenuPressKeyButton(event, down, nullptr, m_pBack) ? 1 : 0;
}

INT CCampaignStageMenu::OnBack(CGuiButton*) {
  ui::FadeScreen(true, true, -1);
  SetVisible(false);
  if (g_pCampaignMenu != nullptr) g_pCampaignMenu->SetVisible(true);
  return 0;
}

INT CCampaignStageMenu::OnStage(CGuiButton* button) {
  // A locked stage stays unplayable even if its click event is raised.
  if (button == nullptr || button->IsDisabled()) return 0;
  const int index = static_cast<int>(button->GetUserValue());
  const CCampaignEntry* campaign = Campaign(m_nCampaign);
  const CCampaignEntry* stage = campaign != nullptr && index < m_nStages ? campaign->GetStage(index) : nullptr;
  if (stage == nullptr) return 0;
  // Set before the game is created, so the new game starts with it. Without the variable, row 1,
  // the normal level, is used.
  g_GameControl.GetGameSettings().SetDifficulty(CampaignConsoleInt("ui_CampaignDifficulty", 1));
  GameModeParams* params = &g_PlayerProfile.GetStartParams();
  const DWORD created = g_CampaignCalls.createCampaignGame
                            ? g_CampaignCalls.createCampaignGame(m_nCampaign, index, params)
                            : g_GameControl.CreateCampaignGame(m_nCampaign, index, params);
  if (XxxFailed(created)) {
    RestoreFocus();
    // The shade stays until OnMessageBoxClosed takes it away, so the two must be kept paired.
    ui::ShowMenuShade();
    // The texts of unknown codes share one buffer: the text is copied first.
    const std::string text = XxxGetErrorText(created);
    const std::string caption = XxxGetErrorText(kCampaignCaption);
    m_MessageBox.Show(text.c_str(), caption.c_str(), MENUMB_OK);
    m_MessageBox.Run(&m_BoxSink);
    return 0;
  }
  ui::PlayMenuMusic(-1);
  ui::FadeScreen(true, true, -1);
  // From here on the game exists; the screen goes away before the phase that plays it is
  // requested.
  SetVisible(false);
  // A cinematic stage is played as a film, any other as a game; this screen is passed as the one
  // to return to.
  RequestCampaignPhase(stage->Type == CAMPAIGN_STAGE_CINEMATIC ? MENU_PHASE_CINEMATIC : MENU_PHASE_START_GAME, this);
  return 0;
}

INT CCampaignStageMenu::OnMessageBoxClosed(CMenuMessageBox*, INT) {
  ui::HideMenuShade();
  RestoreFocus();
  return 0;
}

// ---------------------------------------------------------------- the menu

bool CCampaignMenu::IsCampaignAvailable(int index) {
  const CCampaignEntry* campaign = Campaign(index);
  if (campaign == nullptr) return false;
  // The first campaign is open to a new player with an empty profile.
  if (index == 0) return true;
  if (g_PlayerProfile.IsCampaignStarted(campaign) || g_PlayerProfile.IsStageReached(campaign->GetStage(0))) return true;
  // Reached with index 1 or higher, so index - 1 is valid: the second campaign opens once the
  // first is completed.
  return g_PlayerProfile.IsCampaignCompleted(Campaign(index - 1));
}

CCampaignMenu::CCampaignMenu() : CMenuScreen("CampaignMenu") {
  m_MessageBox.Create();
  AddChild(&m_MessageBox);
  m_MessageBox.SetVisible(false);
  // The base version is used because nothing has been built yet.
  CGuiWindow::SetVisible(false);
}

CCampaignMenu::~CCampaignMenu() {
  // These sinks were made with new in Build, one per button found; unused slots are null, which
  // delete accepts.
  for (CGuiButtonEventSink*& sink : m_apCampaignSinks) {
    delete sink;
    sink = nullptr;
  }
}

void CCampaignMenu::Build() {
  if (m_bBuilt) return;
  // The smaller of the two counts, so neither the button array nor the catalogue is overrun.
  m_nButtons = std::min(CampaignCount(), CAMPAIGNMENU_BUTTONS);
  if (!LoadLayout(CAMPAIGNMENU_LAYOUT)) MenuLogWarning("no campaign menu layout %s", CAMPAIGNMENU_LAYOUT);
  PutCampaignScreenOnDesktop(this);
  // Controls are found by name, and a layout may lack some of them: each pointer can stay null and
  // is tested wherever it is used.
  m_pDifficulty = dynamic_cast<CGuiComboBox*>(FindChild("Difficulty", true));
  m_pTutorial = dynamic_cast<CGuiButton*>(FindChild("TutorialBtn", true));
  m_pBack = dynamic_cast<CGuiButton*>(FindChild("Back", true));
  if (m_pDifficulty != nullptr) m_pDifficulty->m_OnChange.Add(&m_DifficultySink);
  if (m_pTutorial != nullptr) m_pTutorial->m_Clicked.Add(&m_TutorialSink);
  if (m_pBack != nullptr) m_pBack->m_Clicked.Add(&m_BackSink);
  for (int i = 0; i < m_nButtons; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "Campaign%d", i + 1);
    m_apCampaigns[i] = dynamic_cast<CGuiButton*>(FindChild(name, true));
    if (m_apCampaigns[i] == nullptr) {
      MenuLogWarning("campaign menu without button %s", name);
      continue;
    }
    // OnCampaign reads the campaign's index back from here.
    m_apCampaigns[i]->SetUserValue(i);
    m_apCampaignSinks[i] = new CGuiButtonEventSink(this, &CCampaignMenu::OnCampaign);
    m_apCampaigns[i]->m_Clicked.Add(m_apCampaignSinks[i]);
  }
  // A button of the layout without a campaign would lead nowhere.
  for (int i = m_nButtons; i < CAMPAIGNMENU_BUTTONS; ++i) {
    // Room for the longer name with "Icon", which the 16 bytes used above might not hold.
    char name[24];
    std::snprintf(name, sizeof(name), "Campaign%d", i + 1);
    if (CGuiObject* unused = FindChild(name, true)) unused->SetVisible(false);
    std::snprintf(name, sizeof(name), "Campaign%dIcon", i + 1);
    if (CGuiObject* unused = FindChild(name, true)) unused->SetVisible(false);
  }
  m_bBuilt = true;
}

void CCampaignMenu::SetVisible(bool visible) {
  if (!visible) {
    if (IsVisible()) RestoreFocus();
    m_MessageBox.SetVisible(false);
    CGuiWindow::SetVisible(false);
    return;
  }
  int campaign = CampaignConsoleInt("ui_LastCampaign", 0);
  // A stored number that no longer fits the catalogue falls back to the first campaign.
  if (campaign < 0 || campaign >= CampaignCount()) campaign = 0;
  CCampaignDesktop& desktops = GetCampaignDesktop();
  desktops.SetCampaign(campaign);
  // Done before Build, which puts the screen onto whichever desktop is active.
  const bool switched = desktops.Activate();
  Build();
  for (int i = 0; i < m_nButtons; ++i) {
    if (m_apCampaigns[i] == nullptr) continue;
    // Checked at each showing, since finishing a campaign opens the next one.
    const bool shown = IsCampaignAvailable(i);
    m_apCampaigns[i]->SetVisible(shown);
    // The picture is found through its button's name: "Campaign2" has "Campaign2Icon". Both are
    // shown or hidden together.
    const std::string icon = std::string(m_apCampaigns[i]->GetName().GetText()) + "Icon";
    if (CGuiObject* picture = FindChild(icon.c_str(), true)) picture->SetVisible(shown);
  }
  if (m_pDifficulty != nullptr) {
    // Refilled at each showing; without the clearing the three levels would pile up.
    m_pDifficulty->Clear();
    CXxxString label;
    GuiTranslateText(label, "Campaign1StageMenu.DifficultyPanel.DifficultyLabel.Text", "");
    // Text keys count from 1 but rows from 0: k = 2 reads "GameSettings.Difficulty.2.Name", falls
    // back to "Normal" and becomes row 1, the value kept in the console variable.
    for (int k = 1; k <= 3; ++k) {
      char key[64];
      std::snprintf(key, sizeof(key), "GameSettings.Difficulty.%i.Name", k);
      // The English names without a text table.
      static const char* const kEnglish[3] = {"Easy", "Normal", "Hard"};
      std::string name = XxxGetLocalizedTextC(key, "").GetText();
      if (name.empty()) name = kEnglish[k - 1];
      const std::string item = std::string(label.GetText()) + " " + name;
      m_pDifficulty->AddItem(item.c_str(), nullptr);
    }
    // A stored value outside the three rows is pulled in, so 7 selects row 2.
    m_pDifficulty->SelectIndex(std::clamp(CampaignConsoleInt("ui_CampaignDifficulty", 1), 0, 2));
  }
  PutCampaignScreenOnDesktop(this);
  CMenuScreen::SetVisible(true);
  if (!RestoreFocus() && m_pTutorial != nullptr) GuiSetFocus(m_pTutorial);
  ui::FadeBetweenScreens(switched, true, -1);
}

INT CCampaignMenu::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  if (CMenuScreen::OnKeyEvent(event, down) != 0) return 1;
  return MenuPressKeyButton(event, down, nullptr, m_pBack) ? 1 : 0;
}

INT CCampaignMenu::OnDifficultyChanged(CGuiComboBox* box, const char*) {
  // A change that leaves nothing selected, as clearing the box may do, keeps the stored
  // difficulty.
  if (box != nullptr && box->GetSelectedItem() != nullptr) {
    SetCampaignConsoleInt("ui_CampaignDifficulty", box->GetComboRow(box->GetSelectedItem()));
  }
  return 0;
}

void CCampaignMenu::ShowFailure(DWORD code, DWORD caption) {
  // Leaves a focus to come back to, and OnMessageBoxClosed restores it again once the box is gone.
  RestoreFocus();
  ui::ShowMenuShade();
  // The texts of unknown codes share one buffer: the text is copied first.
  const std::string text = XxxGetErrorText(code);
  const std::string captionText = XxxGetErrorText(caption);
  m_MessageBox.Show(text.c_str(), captionText.c_str(), MENUMB_OK);
  m_MessageBox.Run(&m_BoxSink);
}

INT CCampaignMenu::OnMessageBoxClosed(CMenuMessageBox*, INT) {
  ui::HideMenuShade();
  RestoreFocus();
  return 0;
}

INT CCampaignMenu::OnCampaign(CGuiButton* button) {
  if (button == nullptr) return 0;
  const int b = static_cast<int>(button->GetUserValue());
  const CCampaignEntry* campaign = Campaign(b);
  if (campaign == nullptr) return 0;
  // Read before the variable is overwritten, because the fade to the stage list depends on whether
  // the campaign changed.
  const int last = CampaignConsoleInt("ui_LastCampaign", 0);
  if (last != b) SetCampaignConsoleInt("ui_LastCampaign", b);
  CCampaignStageMenu* stages = GetCampaignStageMenu(b);
  if (!g_PlayerProfile.IsCampaignStarted(campaign)) {
    // A campaign without stages is damaged data: nothing to start.
    if (campaign->GetStageCount() == 0) {
      ShowFailure(CAMPAIGNMENU_E_NOSTAGE, kCampaignCaption);
      return 0;
    }
    g_GameControl.GetGameSettings().SetDifficulty(CampaignConsoleInt("ui_CampaignDifficulty", 1));
    GameModeParams* params = &g_PlayerProfile.GetStartParams();
    // Stage 0 is created straight away: a campaign not yet started has no choice of stages to
    // offer. If this fails, the campaign stays unstarted and control goes on to the stage list
    // below.
    const DWORD created = g_CampaignCalls.createCampaignGame ? g_CampaignCalls.createCampaignGame(b, 0, params)
                                                     : g_GameControl.CreateCampaignGame(b, 0, params);
    if (!XxxFailed(created)) {
      // Recorded only once its game was made.
      g_PlayerProfile.SetCampaignStarted(campaign);
      ui::PlayMenuMusic(-1);
      ui::FadeScreen(true, true, -1);
      SetVisible(false);
      // The stage menu is prepared but not shown; it is passed as the screen to return to and must
      // list this campaign by then.
      if (stages != nullptr) stages->SetCampaign(b);
      const bool cinematic = campaign->GetStage(0)->Type == CAMPAIGN_STAGE_CINEMATIC;
      RequestCampaignPhase(cinematic ? MENU_PHASE_CINEMATIC : MENU_PHASE_START_GAME, stages);
      return 0;
    }
  }
  ui::FadeScreen(b != last, true, -1);
  SetVisible(false);
  if (stages != nullptr) {
    // Set before the showing, because SetVisible picks the desktop by the menu's campaign.
    stages->SetCampaign(b);
    stages->SetVisible(true);
  }
  return 0;
}

INT CCampaignMenu::OnTutorial(CGuiButton*) {
  // Nothing on screen changes until the tutorial's game exists, so after a failure the menu is
  // still there behind the message.
  const DWORD created = g_CampaignCalls.createTutorial ? g_CampaignCalls.createTutorial() : DefaultTutorial();
  if (!XxxFailed(created)) {
    ui::PlayMenuMusic(-1);
    ui::FadeScreen(true, true, -1);
    SetVisible(false);
    RequestCampaignPhase(MENU_PHASE_START_GAME, this);
    return 0;
  }
  // Uses its own caption code, apart from that of campaign failures.
  ShowFailure(created, 0x8004A80Cu);
  return 0;
}

INT CCampaignMenu::OnBack(CGuiButton*) {
  ui::FadeScreen(true, true, -1);
  SetVisible(false);
  // If that menu does not exist, this one is still hidden and nothing takes its place.
  if (g_pSinglePlayerMenu != nullptr) g_pSinglePlayerMenu->SetVisible(true);
  return 0;
}
