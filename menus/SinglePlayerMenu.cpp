/*
 * Runs the single-player hub: the constructor makes the buttons, the first showing loads the
 * layout and connects them, and each click handler hides the menu on its way to another screen or
 * to the game. A quick game that cannot be created keeps the menu up and shows a message box over
 * a shade, which the box's closing takes down.
 */
#include "menus/SinglePlayerMenu.h"

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/CampaignGames.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "menus/CreateGameWnd.h"
#include "menus/FrontEnd.h"
#include "menus/MainDesktop.h"
#include "menus/MenuFrame.h"
#include "menus/MenuText.h"
#include "menus/ScreenEffects.h"
#include "net/NetSystem.h"

CMenuScreen* g_pSinglePlayerMenu = nullptr;
CMenuScreen* g_pCampaignMenu = nullptr;

// Build looks the buttons up by these names, so a layout has to use them too. The order must match
// the SPMENU_ indices and the sinks array in Build.
const char* const CSinglePlayerMenu::kButtonNames[kButtonCount] = {"QuickPlay",     "Campaign",   "CustomGame",
                                                                    "LoadSavedGame", "ViewReplay", "Back"};

namespace {

CMenuScreen* MakeSinglePlayerMenu() { return new CSinglePlayerMenu(); }

}  // namespace

void RegisterSinglePlayerMenu() { RegisterMenuScreen(&g_pSinglePlayerMenu, &MakeSinglePlayerMenu); }

DWORD SinglePlayerQuickPlayCaption(int gameMode, int campaignStage) {
  switch (gameMode) {
    // Only mode 0 looks at the stage: stage 3 gives 0x8004A80D, stage -1 gives 0x8004A80C.
    case 0: return campaignStage != -1 ? 0x8004A80Du : 0x8004A80Cu;
    case 1: return 0x8004A809u;
    case 2: return 0x8004A80Au;
    default: return 0;
  }
}

CSinglePlayerMenu::CSinglePlayerMenu() : CMenuScreen("SinglePlayerMenu") {
  m_MessageBox.Create();
  AddChild(&m_MessageBox);
  // The buttons' places when the layout is missing: a column in the middle.
  for (int i = 0; i < kButtonCount; ++i) {
    // Tops run from 360 to 660 in steps of 60, which leaves 20 between buttons of height 40.
    const INT top = 360 + i * 60;
    auto* button = new CGuiButton(kButtonNames[i], SRect{540, top, 740, top + 40});
    button->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_TAB));
    AddChild(button);
  }
  // The base version is called directly, so this class's own hiding code, with its RestoreFocus,
  // does not run during construction.
  CGuiWindow::SetVisible(false);
}

CSinglePlayerMenu::~CSinglePlayerMenu() = default;

void CSinglePlayerMenu::Build() {
  if (m_bBuilt) return;
  if (!LoadLayout(SINGLEPLAYERMENU_LAYOUT)) MenuLogWarning("no single-player menu layout %s", SINGLEPLAYERMENU_LAYOUT);
  // SetVisible has called CMainDesktop::Activate by now, so a menu without a parent joins the
  // desktop active after that switch.
  if (GetParent() == nullptr && GuiGetActiveDesktop() != nullptr) GuiGetActiveDesktop()->AddChild(this);
  CGuiButtonEventSink* sinks[kButtonCount] = {&m_QuickPlaySink,     &m_CampaignSink,   &m_CustomGameSink,
                                              &m_LoadSavedGameSink, &m_ViewReplaySink, &m_BackSink};
  for (int i = 0; i < kButtonCount; ++i) {
    // Searched after the layout is loaded. A button not found stays null in the array, which is
    // why SetVisible tests its buttons before use.
    m_apButtons[i] = dynamic_cast<CGuiButton*>(FindChild(kButtonNames[i], true));
    if (m_apButtons[i] != nullptr) {
      m_apButtons[i]->m_Clicked.Add(sinks[i]);
    } else {
      MenuLogWarning("single-player menu without button %s", kButtonNames[i]);
    }
  }
  // Set even when the layout or a button was missing, so the sinks are never added twice and the
  // load is not tried again.
  m_bBuilt = true;
}

void CSinglePlayerMenu::SetVisible(bool visible) {
  if (!visible) {
    // Hiding a menu that is already hidden leaves the focus alone.
    if (IsVisible()) RestoreFocus();
    CGuiWindow::SetVisible(false);
    return;
  }
  const bool switched = CMainDesktop::Activate();
  ui::ShowMainMenuButtons(false);
  Build();
  CGuiButton* quick = m_apButtons[SPMENU_QUICKPLAY];
  // Asked anew at each showing, because the profile's remembered game can change in between.
  const bool canQuick = CanStartPresetGame(g_PlayerProfile.GetStartParams());
  if (quick != nullptr) quick->SetDisabled(!canQuick);
  CMenuScreen::SetVisible(true);
  // Fades out first only when Activate reported a switch of desktop.
  ui::FadeBetweenScreens(switched, true, -1);
  if (!RestoreFocus()) {
    CGuiButton* focus = canQuick ? quick : m_apButtons[SPMENU_CAMPAIGN];
    if (focus != nullptr) GuiSetFocus(focus);
  }
  // Comes last, so when this throws the menu is already visible and its focus set.
  const DWORD net = NetInitialize(false);
  if (XxxFailed(net)) throw CXxxException(net);
}

INT CSinglePlayerMenu::OnKeyEvent(const SGuiKeyEvent& event, INT down) {
  // The base class gets the key first; "Back" is tried only when it returns 0.
  if (CMenuScreen::OnKeyEvent(event, down) != 0) return 1;
  return MenuPressKeyButton(event, down, nullptr, m_apButtons[SPMENU_BACK]) ? 1 : 0;
}

INT CSinglePlayerMenu::OnQuickPlay(CGuiButton*) {
  GameModeParams& params = g_PlayerProfile.GetStartParams();
  // Tested again at the click, as the button's state dates from the last showing.
  if (!CanStartPresetGame(params)) return 0;
  const DWORD result = CreatePresetGame(params);
  if (!XxxFailed(result)) {
    ui::PlayMenuMusic(-1);
    ui::FadeScreen(true, true, -1);
    SetVisible(false);
    // Requested only after the game exists and the menu is hidden; a failed creation never reaches
    // this.
    RequestMainPhase(MENU_PHASE_START_GAME, this);
    return 0;
  }
  RestoreFocus();
  ui::ShowMenuShade();
  // The texts of unknown codes share one buffer: the text is copied first.
  const std::string text = XxxGetErrorText(result);
  const DWORD caption = SinglePlayerQuickPlayCaption(params.GameMode, params.CampaignStageIndex);
  const std::string captionText = caption != 0 ? XxxGetErrorText(caption) : "";
  m_MessageBox.Show(text.c_str(), captionText.c_str(), MENUMB_OK);
  m_MessageBox.Run(&m_BoxSink);
  return 0;
}

// The box's result is not looked at: however it closes, the shade goes and the focus returns to
// the menu.
INT CSinglePlayerMenu::OnMessageBoxClosed(CMenuMessageBox*, INT) {
  ui::HideMenuShade();
  RestoreFocus();
  return 0;
}

INT CSinglePlayerMenu::OnCampaign(CGuiButton*) {
  ui::FadeScreen(true, true, -1);
  SetVisible(false);
  if (g_pCampaignMenu != nullptr) g_pCampaignMenu->SetVisible(true);
  return 0;
}

void CSinglePlayerMenu::OpenCreateGame(int kind) {
  SetVisible(false);
  // The kind is set before the window is shown, so it is already in force when that window's
  // SetVisible runs.
  CCreateGameWnd::SetMode(kind, false);
  if (g_pSinglePlayerCreateGameWnd != nullptr) g_pSinglePlayerCreateGameWnd->SetVisible(true);
}

INT CSinglePlayerMenu::OnCustomGame(CGuiButton*) {
  OpenCreateGame(CREATEGAME_KIND_SCENARIO);
  return 0;
}

INT CSinglePlayerMenu::OnLoadSavedGame(CGuiButton*) {
  OpenCreateGame(CREATEGAME_KIND_SAVEDGAME);
  return 0;
}

INT CSinglePlayerMenu::OnViewReplay(CGuiButton*) {
  OpenCreateGame(CREATEGAME_KIND_REPLAY);
  return 0;
}

INT CSinglePlayerMenu::OnBack(CGuiButton*) {
  ui::FadeScreen(false, true, -1);
  SetVisible(false);
  if (CGuiDesktop* menu = ui::GetMainMenuDesktop()) GuiActivateDesktop(menu->GetName().GetText());
  // Undoes the ShowMainMenuButtons(false) made when this menu was shown.
  ui::ShowMainMenuButtons(true);
  return 0;
}
