#include "menus/FrontEnd.h"
#include "menus/LoadScreen.h"
#include "menus/staging/StagingRoomMenu.h"
#include "menus/CampaignMenu.h"
#include "menus/CreateGameWnd.h"
#include "menus/SinglePlayerMenu.h"
#include "menus/LanDesktop.h"
#include "menus/CustomGameFilterDlg.h"
#include "menus/CustomGameList.h"
#include "menus/AutoPlayWaitScreen.h"
#include "menus/TeamAutoMatchScreen.h"
#include "menus/InetPreMainMenu.h"
#include "menus/InternetMainChatWnd.h"
#include "menus/InternetRoomsPanel.h"
#include "menus/ClanPanel.h"
#include "menus/InternetLogin.h"
#include "menus/InternetMainMenu.h"
#include "menus/InternetNotices.h"
#include "menus/MultiplayerMenu.h"
#include "menus/NetProfileMenu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxLog.h"
#include "files/Console.h"
#include "gui/Gui.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiKeyEvents.h"
#include "gui/GuiLayout.h"
#include "gui/GuiTextureCache.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiMessageBox.h"
#include "gui/controls/GuiProgressBar.h"
#include "menus/MenuFrame.h"
#include "menus/MenuScreen.h"
#include "net/NetSystem.h"
#include "net/StagingRoomMgr.h"
#include "platform/win32/Win32Time.h"
#include "sound/SoundInterface.h"

// The caption of the box that shows why a game did not start.
constexpr DWORD kStartRefusedCaption = 0x8004A80Cu;

namespace {

constexpr int kDefaultFadeMs = 350;
// The screens and buttons are drawn with the built-in texture's plain
// light piece, tinted.
constexpr DWORD kScreenColour = 0xFF182838u;
// The load screen's bar: the buttons' gold, dark enough for its white
// percentage to read over it at any fill.
constexpr DWORD kLoadBarColour = 0xFF8A6A20u;
constexpr DWORD kButtonColour = 0xFFC8A040u;
constexpr DWORD kButtonTextColour = 0xFF000000u;

CW3Texture* PlainPiece() { return g_pGui != nullptr ? g_pGui->m_apPieces[GUI_PIECE_LIGHT] : nullptr; }

struct SFrontEnd {
  SFrontEndActions actions;
  bool bPendingBox = false;
  std::string pendingText;
  std::string pendingCaption;
  int nNextScreen = kFrontEndMainMenu;
  CGuiDesktop* pMainMenu = nullptr;
  CGuiDesktop* pCredits = nullptr;
  CGuiDesktop* pCampaign = nullptr;
  CGuiDesktop* pLoadGame = nullptr;
  CGuiDesktop* pPleaseWait = nullptr;
  CGuiDesktop* pScreen = nullptr;
  CGuiDesktop* pBeforePleaseWait = nullptr;
  // What a button of the running menu chose; 0 while it runs.
  int nChosen = 0;
  bool bSkirmishPressed = false;
  bool bSkipScreen = false;
  // The menu music was started and not stopped since.
  bool bMenuMusic = false;
};
SFrontEnd g_FrontEnd;

// The load's progress tracker, opened and closed with the load screen.
ui::PFNLOADSCREENHOOK g_pfnOpenLoadProgress = nullptr;
ui::PFNLOADSCREENHOOK g_pfnCloseLoadProgress = nullptr;

struct SMenuClicks {
  INT OnClicked(CGuiButton* button);
};
SMenuClicks g_Clicks;
CGuiButtonEventSink g_ClickSink(&g_Clicks, &SMenuClicks::OnClicked);

INT SMenuClicks::OnClicked(CGuiButton* button) {
  // Heard at once: a button that starts a game leaves the menu's loop
  // before its next frame.
  se::g_Interface.PlaySound(se::SE_MENU_CLICK_ID, nullptr, 0, 0, nullptr, 0);
  se::g_Interface.Think(nullptr);
  const char* name = button->GetName().GetText();
  if (std::string(name) == "Skirmish") {
    g_FrontEnd.bSkirmishPressed = true;
  } else if (std::string(name) == "Load") {
    if (g_FrontEnd.actions.openLoad) {
      g_FrontEnd.actions.openLoad();
    } else {
      g_FrontEnd.nChosen = FRONTEND_PHASE_LOAD;
    }
  } else if (std::string(name) == "SinglePlayer") {
    if (g_pSinglePlayerMenu != nullptr) g_pSinglePlayerMenu->SetVisible(true);
  } else if (std::string(name) == "Multiplayer") {
    if (g_pMultiplayerMenu != nullptr) g_pMultiplayerMenu->SetVisible(true);
  } else if (std::string(name) == "Options") {
    if (g_FrontEnd.actions.openOptions) g_FrontEnd.actions.openOptions();
  } else if (std::string(name) == "Quit") {
    g_FrontEnd.nChosen = FRONTEND_PHASE_QUIT;
  } else if (std::string(name) == "Back") {
    if (g_FrontEnd.pMainMenu != nullptr) GuiActivateDesktop("MainMenu");
  }
  return 0;
}

// A key-down or a click ends a skippable screen.
void SkipOnKey(SGuiKeyEvent, INT down) {
  if (down != 0) g_FrontEnd.bSkipScreen = true;
}
CGuiKeyHook g_SkipHook(&SkipOnKey);

void Log(const char* format, const char* text) {
  char line[512];
  std::snprintf(line, sizeof(line), format, text != nullptr ? text : "");
  std::fprintf(stderr, "%s\n", line);
  XxxLog("%s", line);
}

CGuiButton* AddButton(CGuiDesktop* desktop, const char* name, const SRect& rect) {
  auto* button = new CGuiButton(name, rect);
  button->SetBackground(PlainPiece());
  button->SetPropertyByName("BackgroundColor", kButtonColour);
  button->SetPropertyByName("FontColor", kButtonTextColour);
  button->SetPropertyByName("Align", static_cast<INT>(GUI_ALIGN_MIDDLE));
  button->SetPropertyByName("FocusMode", static_cast<INT>(GUI_FOCUS_TAB));
  button->m_Clicked.Add(&g_ClickSink);
  desktop->AddChild(button);
  return button;
}

// A screen with a caption and a "Back" button.
CGuiDesktop* MakeScreenDesktop(const char* name) {
  CGuiDesktop* desktop = GuiCreateDesktop(name);
  desktop->SetBackground(PlainPiece());
  desktop->SetPropertyByName("BackgroundMode", static_cast<INT>(GUI_TEXTUREMODE_STRECHED));
  desktop->SetPropertyByName("BackgroundColor", kScreenColour);
  return desktop;
}

CGuiDesktop* MakeCaptionScreen(const char* name, const char* caption) {
  CGuiDesktop* desktop = MakeScreenDesktop(name);
  auto* label = new CGuiLabel("Caption", SRect{440, 200, 840, 240});
  label->SetPropertyByName("Text", caption);
  label->SetPropertyByName("Align", static_cast<INT>(GUI_ALIGN_MIDDLE));
  desktop->AddChild(label);
  AddButton(desktop, "Back", SRect{540, 700, 740, 740});
  return desktop;
}

void Activate(CGuiDesktop* desktop) {
  if (desktop != nullptr) GuiActivateDesktop(desktop->GetName().GetText());
}

void ShowPendingBox() {
  if (!g_FrontEnd.bPendingBox) return;
  const std::string text = g_FrontEnd.pendingText, caption = g_FrontEnd.pendingCaption;
  g_FrontEnd.bPendingBox = false;
  g_FrontEnd.pendingText.clear();
  g_FrontEnd.pendingCaption.clear();
  XxxLog("INFO: front end: message box \"%s\": %s", caption.c_str(), text.c_str());
  CGuiMessageBox box;
  box.Setup(text.c_str(), caption.c_str(), GUI_MB_OK, 0, 0, nullptr, true);
  box.DoModal();
}

// Frames for the time, or until a key or click when skippable.
void RunScreenFrames(int milliseconds, bool skippable) {
  g_FrontEnd.bSkipScreen = false;
  if (skippable) GuiGetKeyHooks().Add(&g_SkipHook);
  const DWORD start = GetTickCount();
  while (g_pGui != nullptr && GetTickCount() - start < static_cast<DWORD>(milliseconds > 0 ? milliseconds : 0)) {
    se::g_Interface.Think(nullptr);
    GuiRenderFrame();
    if (!GuiPumpMessages() || g_FrontEnd.bSkipScreen) break;
    Sleep(10);
  }
  GuiGetKeyHooks().Remove(&g_SkipHook);
}

// The screen desktop, emptied.
CGuiDesktop* FreshScreen() {
  if (g_FrontEnd.pScreen == nullptr) g_FrontEnd.pScreen = GuiCreateDesktop("Screen");
  CGuiDesktop* screen = g_FrontEnd.pScreen;
  while (screen->GetChildCount() > 0) delete screen->GetChildAt(0);
  screen->SetBackground(nullptr);
  Activate(screen);
  return screen;
}

}  // namespace

void BuildMenus() {
  if (g_pGui == nullptr) return;
  if (g_FrontEnd.pMainMenu == nullptr) {
    CGuiDesktop* menu = MakeScreenDesktop("MainMenu");
    auto* title = new CGuiLabel("Title", SRect{440, 200, 840, 260});
    title->SetPropertyByName("Text", "");
    title->SetPropertyByName("Align", static_cast<INT>(GUI_ALIGN_MIDDLE));
    menu->AddChild(title);
    // The first four keep their places; the two newer ones stand below.
    AddButton(menu, "Skirmish", SRect{540, 400, 740, 440});
    AddButton(menu, "Load", SRect{540, 460, 740, 500});
    AddButton(menu, "Options", SRect{540, 520, 740, 560});
    AddButton(menu, "Quit", SRect{540, 580, 740, 620});
    AddButton(menu, "SinglePlayer", SRect{540, 660, 740, 700});
    AddButton(menu, "Multiplayer", SRect{540, 720, 740, 760});
    if (!menu->LoadLayout(FRONTEND_MAIN_MENU_LAYOUT)) Log("MENU: (WARNING) no main menu layout %s", FRONTEND_MAIN_MENU_LAYOUT);
    g_FrontEnd.pMainMenu = menu;
    g_FrontEnd.pCredits = MakeCaptionScreen("Credits", "Credits");
    g_FrontEnd.pCampaign = MakeCaptionScreen("Campaign", "Campaign");
  }
  // The screens stand on the main menu's desktop.
  RegisterStagingRoomMenus();
  RegisterSinglePlayerMenu();
  RegisterCreateGameWnds();
  RegisterCampaignMenus();
  RegisterMultiplayerMenu();
  RegisterInternetLoginMenu();
  RegisterInternetMainMenu();
  RegisterInetPreMainMenu();
  RegisterNetProfileMenu();
  RegisterCustomGameFilterDlg();
  RegisterCustomGameList();
  RegisterAutoPlayWaitScreen();
  RegisterTeamAutoMatchScreen();
  RegisterInternetRoomsPanel();
  RegisterClanPanel();
  RegisterInternetMainChatWnd();
  RegisterLanDesktop();
  {
    // A started skirmish comes back to the single-player menu; the
    // skirmish room's Cancel goes back to the single-player create-game
    // window.
    SStagingRoomExits exits = GetStagingRoomExits();
    if (!exits.singlePlayerMenu) exits.singlePlayerMenu = [] { return g_pSinglePlayerMenu; };
    if (!exits.showSkirmishCreate) {
      exits.showSkirmishCreate = [] {
        if (g_pSinglePlayerCreateGameWnd != nullptr) g_pSinglePlayerCreateGameWnd->SetVisible(true);
      };
    }
    // The LAN room and the LAN create-game window go back to the LAN
    // desktop.
    if (!exits.lanDesktop) exits.lanDesktop = [] { return g_pLanDesktop; };
    if (!exits.showLanDesktop) {
      exits.showLanDesktop = [] {
        if (g_pLanDesktop != nullptr) g_pLanDesktop->SetVisible(true);
      };
    }
    // The internet room goes back to the internet create-game window (its
    // host, keeping the kind of game it created) or to the custom game
    // list (a guest, or after an error); that window's Cancel to the list.
    if (!exits.showInternetCreate) {
      exits.showInternetCreate = [] {
        if (g_pInternetCreateGameWnd != nullptr) g_pInternetCreateGameWnd->SetVisible(true);
      };
    }
    if (!exits.showInternetGameList) {
      exits.showInternetGameList = [] {
        if (g_pCustomGameList != nullptr) g_pCustomGameList->SetVisible(true);
      };
    }
    SetStagingRoomExits(exits);
    SCreateGameCalls calls = GetCreateGameCalls();
    if (!calls.showLanDesktop) {
      calls.showLanDesktop = [] {
        if (g_pLanDesktop != nullptr) g_pLanDesktop->SetVisible(true);
      };
    }
    if (!calls.showCustomGameList) {
      calls.showCustomGameList = [] {
        if (g_pCustomGameList != nullptr) g_pCustomGameList->SetVisible(true);
      };
    }
    SetCreateGameCalls(calls);
  }
  BuildMenuScreens(g_FrontEnd.pMainMenu);
  Activate(g_FrontEnd.pMainMenu);
}

int RunMainMenuLoop(bool& displayModeChanged) {
  displayModeChanged = false;
  if (g_pGui == nullptr) return FRONTEND_PHASE_QUIT;
  BuildMenus();
  CGuiDesktop* menu = g_FrontEnd.pMainMenu;
  if (CGuiObject* title = menu->FindChild("Title", true); title != nullptr && !g_FrontEnd.actions.title.empty()) {
    title->SetPropertyByName("Text", g_FrontEnd.actions.title.c_str());
  }
  CGuiObject* skirmish = menu->FindChild("Skirmish", true);
  auto* load = dynamic_cast<CGuiButton*>(menu->FindChild("Load", true));
  const auto enableLoad = [load] {
    if (load == nullptr) return;
    const bool saved = g_FrontEnd.actions.hasSavedGames && g_FrontEnd.actions.hasSavedGames();
    load->SetDisabled(!saved);
  };
  enableLoad();
  // A screen that asked for the phase that ended the last loop is shown
  // again on the main menu.
  CMenuScreen* back = TakeMenuReturnScreen();
  switch (g_FrontEnd.nNextScreen) {
    case kFrontEndCredits: Activate(g_FrontEnd.pCredits); break;
    case kFrontEndCampaign: Activate(g_FrontEnd.pCampaign); break;
    default:
      Activate(menu);
      ui::ShowMainMenuButtons(back == nullptr);
      if (back != nullptr) back->SetVisible(true);
      break;
  }
  g_FrontEnd.nNextScreen = kFrontEndMainMenu;
  ShowPendingBox();
  g_FrontEnd.nChosen = 0;
  if (skirmish != nullptr && skirmish->IsVisible()) GuiSetFocus(skirmish);
  ui::PlayMenuMusic(-1);
  while (g_FrontEnd.nChosen == 0) {
    if (!RunMenuFrame()) return FRONTEND_PHASE_QUIT;
    if (g_FrontEnd.actions.eachFrame) g_FrontEnd.actions.eachFrame();
    if (g_FrontEnd.bPendingBox) {
      // A dialog over the menu failed (a saved game that does not load);
      // the load dialog may have deleted the last saved game.
      ShowPendingBox();
      enableLoad();
      GuiSetFocus(skirmish);
    }
    if (g_FrontEnd.bSkirmishPressed) {
      g_FrontEnd.bSkirmishPressed = false;
      const DWORD result = g_FrontEnd.actions.startSkirmish ? g_FrontEnd.actions.startSkirmish() : XXX_E_FAIL;
      if (!XxxFailed(result)) return FRONTEND_PHASE_START;
      // The error texts of unknown codes share one buffer: the text is
      // copied before the caption's is made.
      const std::string text = XxxGetErrorText(result);
      ui::SetPendingMessageBox(text.c_str(), XxxGetErrorText(kStartRefusedCaption));
      ShowPendingBox();
      GuiSetFocus(skirmish);
    }
    if ((GuiGetFocus() == nullptr || GuiGetFocus() == menu) && skirmish != nullptr && skirmish->IsVisible()) {
      GuiSetFocus(skirmish);
    }
  }
  return g_FrontEnd.nChosen;
}

namespace ui {

void SetFrontEndActions(const SFrontEndActions& actions) { g_FrontEnd.actions = actions; }

void EndMainMenu(int phase) { g_FrontEnd.nChosen = phase; }

void SetPendingMessageBox(const char* text, const char* caption) {
  g_FrontEnd.bPendingBox = true;
  g_FrontEnd.pendingText = text != nullptr ? text : "";
  g_FrontEnd.pendingCaption = caption != nullptr ? caption : "";
}
bool HasPendingMessageBox() { return g_FrontEnd.bPendingBox; }
std::string GetPendingMessageText() { return g_FrontEnd.pendingText; }

void SetNextMenuScreen(int screen) { g_FrontEnd.nNextScreen = screen; }

void PlayMenuMusic(int position) {
  if (g_FrontEnd.bMenuMusic && position < 0) return;
  if (g_FrontEnd.bMenuMusic) se::g_Interface.StopSound(se::SE_MENU_MUSIC_ID, false, 0);
  se::g_Interface.PlaySound(se::SE_MENU_MUSIC_ID, nullptr, position > 0 ? static_cast<DWORD>(position) : 0, 0,
                            nullptr, 0);
  g_FrontEnd.bMenuMusic = true;
}

void StopMenuMusic() {
  if (!g_FrontEnd.bMenuMusic) return;
  // Faded out over the music's own fade time.
  se::g_Interface.StopSound(se::SE_MENU_MUSIC_ID, true, 0);
  g_FrontEnd.bMenuMusic = false;
}
int GetNextMenuScreen() { return g_FrontEnd.nNextScreen; }

void FadeScreen(bool fade, bool up, int milliseconds) {
  if (!fade && !up) return;
  const int time = milliseconds < 0 ? kDefaultFadeMs : milliseconds;
  if (up) {
    GuiFadeIn(time, 0);
  } else {
    GuiFadeOut(time, 255);
  }
}

void InitUi() { BuildMenus(); }

void ReleaseFrontEnd() {
  const SFrontEndActions actions = g_FrontEnd.actions;
  StopMenuMusic();
  GetCampaignDesktop().DestroyAll();
  CInternetDesktop::Release();
  ReleaseNoticeQueue();
  // The internet screens and panels leave their desktop when hidden: one
  // that stands on none goes with the front end (else it would outlive the
  // GUI that made its controls and fonts).
  for (CMenuScreen* screen : {g_pInternetMainMenu, g_pInternetLoginMenu, g_pInetPreMainMenu})
    if (screen != nullptr && screen->GetParent() == nullptr) delete screen;
  DeleteParentlessMenuScreens();
  g_FrontEnd = SFrontEnd{};
  g_FrontEnd.actions = actions;
  TakeMenuReturnScreen();
}

CGuiDesktop* GetMainMenuDesktop() { return g_FrontEnd.pMainMenu; }

void ShowMainMenuButtons(bool shown) {
  if (g_FrontEnd.pMainMenu == nullptr) return;
  for (const char* name : {"Title", "SinglePlayer", "Multiplayer", "Skirmish", "Load", "Options", "Quit"}) {
    if (CGuiObject* control = g_FrontEnd.pMainMenu->FindChild(name, false)) control->SetVisible(shown);
  }
}

void SetLoadScreenHooks(PFNLOADSCREENHOOK open, PFNLOADSCREENHOOK close) {
  g_pfnOpenLoadProgress = open;
  g_pfnCloseLoadProgress = close;
}

namespace {

// The load screen of this start on the load desktop "LoadGame".
CLoadScreen* g_pStartLoadScreen = nullptr;

void PrepareLoadScreen() {
  if (g_pGui == nullptr) return;
  if (g_FrontEnd.pLoadGame == nullptr) {
    CGuiDesktop* previous = GuiGetActiveDesktop();
    g_FrontEnd.pLoadGame = MakeScreenDesktop("LoadGame");
    Activate(previous);
  }
  if (g_pStartLoadScreen == nullptr || ui::GetLoadScreen() != g_pStartLoadScreen) {
    g_pStartLoadScreen = new CLoadScreen();
    g_FrontEnd.pLoadGame->AddChild(g_pStartLoadScreen);
  }
  if (CGuiProgressBar* bar = g_pStartLoadScreen->GetLocalBar()) bar->SetValueAndText(0, "");
}

void DeleteStartLoadScreen() {
  if (g_pStartLoadScreen == nullptr) return;
  if (ui::GetLoadScreen() == g_pStartLoadScreen) delete g_pStartLoadScreen;
  g_pStartLoadScreen = nullptr;
}

bool DontWaitAfterLoad() {
  if (g_pConsole == nullptr) return true;
  const int index = g_pConsole->FindVariable(LOADSCREEN_DONT_WAIT_VARIABLE);
  return index <= 0 || g_pConsole->GetVariableFloat(index) != 0.0f;
}

}  // namespace

void InitLoadGameMenu() {
  // A tracker left by a start that failed goes with its screen.
  if (g_pfnCloseLoadProgress != nullptr) g_pfnCloseLoadProgress();
  DeleteStartLoadScreen();
  PrepareLoadScreen();
  if (g_pfnOpenLoadProgress != nullptr) g_pfnOpenLoadProgress();
  if (g_pStartLoadScreen != nullptr) g_pStartLoadScreen->Prepare();
}

void ShowLoadGameMenu() {
  // Only the screen the start's first load step made is shown: a game
  // started without the main phases' load steps has none.
  if (g_pGui == nullptr || g_pStartLoadScreen == nullptr || ui::GetLoadScreen() != g_pStartLoadScreen) return;
  if (g_pfnOpenLoadProgress != nullptr) g_pfnOpenLoadProgress();
  g_pStartLoadScreen->Prepare();
  Activate(g_FrontEnd.pLoadGame);
  g_pStartLoadScreen->SetVisible(true);
  // The menu went dark for the start: the load screen comes up.
  if (g_byGuiFadeLevel != 0 || (g_pGui->m_FadeAnimator.IsActive() && g_pGui->m_FadeAnimator.GetTo() != 0))
    FadeScreen(false, true, -1);
  UpdateScreenFrame();
}

void HideLoadGameMenu() {
  if (g_pStartLoadScreen != nullptr && ui::GetLoadScreen() == g_pStartLoadScreen &&
      g_pStartLoadScreen->IsVisible()) {
    if (g_pStartLoadScreen->IsNetworkGame() || !DontWaitAfterLoad()) g_pStartLoadScreen->WaitForContinue();
    g_pStartLoadScreen->SetVisible(false);
  }
  if (g_pfnCloseLoadProgress != nullptr) g_pfnCloseLoadProgress();
  DeleteStartLoadScreen();
  if (g_FrontEnd.pMainMenu != nullptr) Activate(g_FrontEnd.pMainMenu);
  // A load or a restart from inside a game keeps the screen faded down
  // from the game before, for this start: the loaded game is shown.
  if (g_pGui != nullptr && g_byGuiFadeLevel != 0 && !(g_pGui->m_FadeAnimator.IsActive() &&
                                                      g_pGui->m_FadeAnimator.GetTo() == 0)) {
    FadeScreen(false, true, -1);
  }
}

namespace {
PFNMAKEENDGAMEMENU g_pfnMakeEndGameMenu = nullptr;
}  // namespace

void SetEndGameMenuMaker(PFNMAKEENDGAMEMENU maker) { g_pfnMakeEndGameMenu = maker; }

bool ShowEndGameMenu() {
  if (g_pGui == nullptr || g_pfnMakeEndGameMenu == nullptr) return false;
  CGuiDesktop* previous = GuiGetActiveDesktop();
  CGuiDesktop* screen = FreshScreen();
  CGuiObject* window = g_pfnMakeEndGameMenu();
  if (window == nullptr) {
    Activate(previous);
    return false;
  }
  screen->AddChild(window);
  // The game's end fades the screen out (and may still be fading): the
  // window comes up.
  if (g_byGuiFadeLevel != 0 || g_pGui->m_FadeAnimator.IsActive()) FadeScreen(true, true, -1);
  bool quit = false;
  while (g_pGui != nullptr && !window->IsDisabled()) {
    se::g_Interface.Think(nullptr);
    GuiRenderFrame();
    if (!GuiPumpMessages()) {
      quit = true;
      break;
    }
  }
  delete window;
  Activate(previous);
  return quit;
}

bool ShowPictureScreen(const char* picture, int milliseconds, int last) {
  if (g_pGui == nullptr) return false;
  CW3Texture* texture = nullptr;
  if (XxxFailed(GuiLoadTexture(&texture, picture, 0, 6)) || texture == nullptr) {
    Log("MENU: (WARNING) picture %s could not be loaded", picture);
    return false;
  }
  CGuiDesktop* previous = GuiGetActiveDesktop();
  CGuiDesktop* screen = FreshScreen();
  screen->SetPropertyByName("BackgroundMode", static_cast<INT>(GUI_TEXTUREMODE_STRECHED));
  screen->SetBackground(texture);
  RunScreenFrames(milliseconds, last != 0);
  screen->SetBackground(nullptr);
  Activate(previous);
  return true;
}

bool ShowXmlScreen(const char* layout, int milliseconds, int last, PFNFILLSCREEN fill) {
  if (g_pGui == nullptr) return false;
  CGuiDesktop* previous = GuiGetActiveDesktop();
  CGuiDesktop* screen = FreshScreen();
  if (!screen->LoadLayout(layout)) {
    Log("MENU: (WARNING) layout %s could not be loaded", layout);
    Activate(previous);
    return false;
  }
  if (fill != nullptr) fill(screen);
  RunScreenFrames(milliseconds, last != 0);
  Activate(previous);
  return true;
}

void ShowScreenMovie(const char* movie, int, bool, bool) { Log("MENU: (INFO) movie %s skipped: no video", movie); }

void ShowPleaseWait() {
  if (g_pGui == nullptr) return;
  if (g_FrontEnd.pPleaseWait == nullptr) {
    CGuiDesktop* previous = GuiGetActiveDesktop();
    g_FrontEnd.pPleaseWait = MakeScreenDesktop("PleaseWait");
    auto* label = new CGuiLabel("PleaseWait_Lbl", SRect{440, 480, 840, 540});
    label->SetPropertyByName("Text", "Please wait...");
    label->SetPropertyByName("Align", static_cast<INT>(GUI_ALIGN_MIDDLE));
    g_FrontEnd.pPleaseWait->AddChild(label);
    Activate(previous);
  }
  if (GuiGetActiveDesktop() != g_FrontEnd.pPleaseWait) g_FrontEnd.pBeforePleaseWait = GuiGetActiveDesktop();
  Activate(g_FrontEnd.pPleaseWait);
  UpdateScreenFrame();
}

void HidePleaseWait() {
  if (g_FrontEnd.pPleaseWait == nullptr || GuiGetActiveDesktop() != g_FrontEnd.pPleaseWait) return;
  Activate(g_FrontEnd.pBeforePleaseWait != nullptr ? g_FrontEnd.pBeforePleaseWait : g_FrontEnd.pMainMenu);
}

namespace {
void PleaseWaitProgress(void*, float) { UpdateScreenFrame(); }
}  // namespace

PFNPLEASEWAITPROGRESS GetPleaseWaitProgress() { return &PleaseWaitProgress; }

void UpdateScreenFrame() {
  if (g_pGui == nullptr) return;
  se::g_Interface.Think(nullptr);
  GuiRenderFrame();
  GuiPumpMessages();
  // A load or a wait between machines keeps their connections: the others
  // hear this one and its records leave, so a load longer than the drop
  // time-out loses nobody. A step the network's own handlers caused does
  // not step it again.
  static bool s_bStepping = false;
  if (s_bStepping || PeekStagingRoomMgr() == nullptr) return;
  s_bStepping = true;
  CNet::Think(true);
  s_bStepping = false;
}

}  // namespace ui
