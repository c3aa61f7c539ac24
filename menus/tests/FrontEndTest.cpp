// The main menu on the recording GUI: a window on the menu's desktop acts
// as the player, frame by frame (it sees the boxes shown over the menu and
// clicks buttons or posts keys to the render window).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "gui/Gui.h"
#include "gui/GuiAnimators.h"
#include "gui/GuiDesktop.h"
#include "gui/GuiInput.h"
#include "gui/GuiInteraction.h"
#include "gui/GuiWindow.h"
#include "gui/controls/GuiButton.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiMessageBox.h"
#include "gui/controls/tests/GuiControlsFixture.h"
#include "menus/CreateGameWnd.h"
#include "menus/FrontEnd.h"
#include "menus/MenuScreen.h"
#include "net/NetTransport.h"
#include "net/StagingRoomMgr.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32ProcessSignals.h"

namespace {

class FrontEndTest : public gui_controls_test::GuiControlsFixture {
 protected:
  void SetUp() override {
    GuiControlsFixture::SetUp();
    ui::ReleaseFrontEnd();
    ui::SetFrontEndActions({});
    BuildMenus();
  }
  void TearDown() override {
    ui::ReleaseFrontEnd();
    ui::SetFrontEndActions({});
    GuiControlsFixture::TearDown();
  }

  // The player: called at every frame of every desktop the menu shows,
  // with the frame's number and the text of the box shown, if any.
  void Play(std::function<void(int frame, const std::string& box)> player) {
    m_Player = std::move(player);
    for (const char* name : {"MainMenu", "Credits", "Campaign"}) {
      GuiActivateDesktop(name);
      auto* watcher = new CGuiCustomWindow("Player", SRect{0, 0, 1, 1});
      watcher->m_DrawHooks.push_back([this]() -> INT {
        std::string box;
        CGuiDesktop* desktop = GuiGetActiveDesktop();
        for (INT i = 0; i < desktop->GetChildCount(); ++i) {
          auto* shown = dynamic_cast<CGuiMessageBox*>(desktop->GetChildAt(i));
          if (shown != nullptr && shown->IsVisible()) {
            box = shown->GetTextLabel().GetText().GetText();
            m_Captions.push_back(shown->GetCaption().GetText());
          }
        }
        if (!box.empty()) m_Boxes.push_back(box);
        m_Player(m_nFrame++, box);
        m_Desktops.push_back(desktop->GetName().GetText());
        return 1;
      });
      GuiGetActiveDesktop()->AddChild(watcher);
    }
    GuiActivateDesktop("MainMenu");
  }
  static void Click(const char* desktop, const char* name) {
    GuiActivateDesktop(desktop);
    auto* button = dynamic_cast<CGuiButton*>(GuiGetActiveDesktop()->FindChild(name, true));
    ASSERT_NE(button, nullptr) << name;
    button->Click();
  }
  static void PostKey(DWORD key) { PostMessageA(Window(), WM_KEYDOWN, key, 1); }

  std::function<void(int, const std::string&)> m_Player;
  int m_nFrame = 0;
  std::vector<std::string> m_Boxes;
  std::vector<std::string> m_Captions;
  std::vector<std::string> m_Desktops;
};

// A screen that stands on no parent when the front end goes (an internet
// panel leaves the menu when hidden) goes with it: kept, it would outlive
// the GUI whose fonts its labels hold, and the next front end would take
// it instead of making a new one.
TEST_F(FrontEndTest, AScreenOnNoParentGoesWithTheFrontEnd) {
  CMenuScreen* panel = g_pInternetCreateGameWnd;
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(panel->GetParent(), nullptr);
  panel->GetParent()->RemoveChild(panel);
  ASSERT_EQ(panel->GetParent(), nullptr);
  const int before = GetMenuScreenCount();
  ui::ReleaseFrontEnd();
  EXPECT_EQ(g_pInternetCreateGameWnd, nullptr);
  EXPECT_LT(GetMenuScreenCount(), before);
  BuildMenus();
  ASSERT_NE(g_pInternetCreateGameWnd, nullptr);
  EXPECT_NE(g_pInternetCreateGameWnd->GetParent(), nullptr);
}

TEST_F(FrontEndTest, TheMenuHasFourButtonsAndQuitEndsItWithOne) {
  CGuiDesktop* menu = GuiGetActiveDesktop();
  ASSERT_STREQ(menu->GetName().GetText(), "MainMenu");
  for (const char* name : {"Skirmish", "Load", "Options", "Quit"})
    EXPECT_NE(menu->FindChild(name, true), nullptr) << name;
  Play([](int frame, const std::string&) {
    if (frame == 2) Click("MainMenu", "Quit");
  });
  bool changed = true;
  EXPECT_EQ(RunMainMenuLoop(changed), 1);
  EXPECT_FALSE(changed);
  // Load stays disabled without saved games.
  EXPECT_TRUE(menu->FindChild("Load", true)->IsDisabled());
}

TEST_F(FrontEndTest, TheTitleIsTheProgramsNameAndAStopEndsTheMenuAtOnce) {
  auto* title = dynamic_cast<CGuiLabel*>(GuiGetActiveDesktop()->FindChild("Title", true));
  ASSERT_NE(title, nullptr);
  const std::string before = title->GetText().GetText();
  SFrontEndActions actions;
  actions.title = "Morventa";
  ui::SetFrontEndActions(actions);
  // A stop from the system at the second frame: the quit code, no question.
  Play([](int frame, const std::string&) {
    if (frame == 1) XxxNoteStopSignal(SIGTERM);
  });
  bool changed = true;
  EXPECT_EQ(RunMainMenuLoop(changed), 1);
  XxxClearStopSignal();
  EXPECT_LE(m_nFrame, 3);
  EXPECT_TRUE(m_Boxes.empty());
  EXPECT_STREQ(title->GetText().GetText(), "Morventa");
  // Without a name from the program the title is empty.
  EXPECT_EQ(before, "");
}

// A load's screen frames (or a wait's) keep the connections of a game
// between machines: the other machine hears this one's keep-alives and its
// reliable message is taken and acknowledged, however long the load takes.
// Stepped clocks: each frame 1.5 s later than the one before, well past
// the keep-alive interval.
TEST_F(FrontEndTest, ScreenFramesOfALoadKeepTheConnectionsOfANetworkGame) {
  DWORD now = 1000;
  CStagingRoomMgr* mgr = GetStagingRoomMgr();
  mgr->SetClock([&now] { return now; });
  ASSERT_EQ(mgr->OpenTransport(0), 0u);
  CNetTransport other;
  other.SetClock([&now] { return static_cast<QWORD>(now) * 1000; });
  ASSERT_EQ(other.Open(0), 0u);
  sockaddr_in toMgr{}, toOther{};
  toMgr.sin_family = toOther.sin_family = AF_INET;
  toMgr.sin_addr.s_addr = toOther.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  toMgr.sin_port = htons(mgr->Transport().GetPort());
  toOther.sin_port = htons(other.GetPort());
  ASSERT_TRUE(mgr->Transport().AddConnection(7, toOther));
  ASSERT_TRUE(other.AddConnection(7, toMgr));
  const BYTE message[] = {0x01, 0x02, 0x03};
  ASSERT_TRUE(other.Send(7, true, message, sizeof(message)));
  other.Flush();
  ASSERT_EQ(other.InFlight(7), 1u);
  // Twenty frames, 30 s on the clocks: the datagrams cross loopback
  // between the frames (a bounded wait for each frame's).
  int heard = 0;
  for (int i = 0; i < 20; ++i) {
    now += 1500;
    ui::UpdateScreenFrame();
    const DWORD before = other.Counters().dwReceived;
    for (int tries = 0; tries < 200 && other.Counters().dwReceived == before; ++tries) {
      usleep(1000);
      other.Think();
    }
    heard += other.Counters().dwReceived > before ? 1 : 0;
  }
  // The message was acknowledged and every frame but the first sent
  // something (the first frame's ack waits for its short delay).
  EXPECT_EQ(other.InFlight(7), 0u);
  EXPECT_GE(heard, 19);
  // Neither side lost the other, though more than the default drop
  // time-out may have passed on the clocks.
  EXPECT_TRUE(mgr->Transport().HasConnection(7));
  EXPECT_TRUE(other.HasConnection(7));
  ReleaseStagingRoomMgr();
}

TEST_F(FrontEndTest, ThePendingBoxComesFirstAndOnlyOnce) {
  ui::SetPendingMessageBox("The game could not start.", "Start");
  PostKey(VK_RETURN);
  Play([](int frame, const std::string& box) {
    if (box.empty() && frame >= 1) Click("MainMenu", "Quit");
  });
  bool changed = false;
  EXPECT_EQ(RunMainMenuLoop(changed), 1);
  ASSERT_FALSE(m_Boxes.empty());
  EXPECT_EQ(m_Boxes.front(), "The game could not start.");
  EXPECT_FALSE(ui::HasPendingMessageBox());
  // The next run shows no box.
  m_Boxes.clear();
  m_nFrame = 0;
  EXPECT_EQ(RunMainMenuLoop(changed), 1);
  EXPECT_TRUE(m_Boxes.empty());
}

TEST_F(FrontEndTest, SkirmishStartsOrLeavesTheRefusalInABox) {
  struct SCase {
    const char* name;
    DWORD result;
    int phase;
  };
  const SCase cases[] = {{"started", 0, 2}, {"refused", 0x80048003u, 1}, {"unset", 0, 1}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    int starts = 0;
    if (std::string(c.name) != "unset") {
      ui::SetFrontEndActions({[&starts, &c]() -> DWORD {
                                ++starts;
                                return c.result;
                              },
                              nullptr});
    } else {
      ui::SetFrontEndActions({});
    }
    m_Boxes.clear();
    m_Captions.clear();
    m_nFrame = 0;
    bool boxSeen = false;
    Play([&](int frame, const std::string& box) {
      if (frame == 1) Click("MainMenu", "Skirmish");
      if (!box.empty() && !boxSeen) {
        boxSeen = true;
        PostKey(VK_ESCAPE);
      }
      if (box.empty() && boxSeen) Click("MainMenu", "Quit");
    });
    bool changed = false;
    EXPECT_EQ(RunMainMenuLoop(changed), c.phase);
    EXPECT_EQ(boxSeen, c.phase != 2);
    if (c.result != 0) {
      EXPECT_EQ(starts, 1);
      ASSERT_FALSE(m_Boxes.empty());
      EXPECT_EQ(m_Boxes.front(), XxxGetErrorText(c.result));
      EXPECT_EQ(m_Captions.front(), XxxGetErrorText(0x8004A80Cu));
    }
    EXPECT_FALSE(ui::HasPendingMessageBox());
    GuiProcessKeyQueue();
  }
}

TEST_F(FrontEndTest, EnterPressesSkirmish) {
  ui::SetFrontEndActions({[]() -> DWORD { return 0; }, nullptr});
  PostKey(VK_RETURN);
  Play([](int frame, const std::string&) {
    if (frame == 20) Click("MainMenu", "Quit");
  });
  bool changed = false;
  EXPECT_EQ(RunMainMenuLoop(changed), 2);
}

TEST_F(FrontEndTest, LoadIsEnabledOnceSavedGamesExist) {
  ui::SetFrontEndActions({nullptr, [] { return true; }});
  Play([](int frame, const std::string&) {
    if (frame == 1) Click("MainMenu", "Load");
  });
  bool changed = false;
  EXPECT_EQ(RunMainMenuLoop(changed), 7);
}

TEST_F(FrontEndTest, LoadAndOptionsOpenTheGamesDialogsOverTheMenu) {
  // "Load" opens the game's dialog and the menu runs on; the dialog's
  // refused file leaves a box that the running menu shows, and the
  // menu asks again whether anything is left to load; a created game ends
  // the menu with the start phase.
  int loads = 0, options = 0, frames = 0;
  bool saved = true;
  ui::SetFrontEndActions({nullptr, [&saved] { return saved; },
                          [&loads, &saved] {
                            if (++loads == 1) {
                              saved = false;
                              ui::SetPendingMessageBox("The saved game is damaged.", "Load");
                            } else {
                              ui::EndMainMenu(FRONTEND_PHASE_START);
                            }
                          },
                          [&options] { ++options; }, [&frames] { ++frames; }});
  CGuiDesktop* menu = GuiGetActiveDesktop();
  bool boxSeen = false, enabledAfterBox = true;
  Play([&](int frame, const std::string& box) {
    if (frame == 1) Click("MainMenu", "Options");
    if (frame == 2) Click("MainMenu", "Load");
    if (!box.empty() && !boxSeen) {
      boxSeen = true;
      PostKey(VK_ESCAPE);
    }
    if (box.empty() && boxSeen && loads == 1) {
      enabledAfterBox = !menu->FindChild("Load", true)->IsDisabled();
      saved = true;
      menu->FindChild("Load", true)->SetDisabled(false);
      Click("MainMenu", "Load");
    }
  });
  bool changed = false;
  EXPECT_EQ(RunMainMenuLoop(changed), FRONTEND_PHASE_START);
  EXPECT_EQ(options, 1);
  EXPECT_EQ(loads, 2);
  EXPECT_TRUE(boxSeen);
  ASSERT_FALSE(m_Boxes.empty());
  EXPECT_EQ(m_Boxes.front(), "The saved game is damaged.");
  EXPECT_FALSE(enabledAfterBox);
  EXPECT_GT(frames, 2);
  GuiProcessKeyQueue();
}

TEST_F(FrontEndTest, TheNextScreenIsShownFirstAndBackLeadsToTheMenu) {
  for (const int screen : {kFrontEndCredits, kFrontEndCampaign}) {
    SCOPED_TRACE(screen);
    const char* name = screen == kFrontEndCredits ? "Credits" : "Campaign";
    m_Desktops.clear();
    m_nFrame = 0;
    ui::SetNextMenuScreen(screen);
    Play([name](int frame, const std::string&) {
      if (frame == 1) Click(name, "Back");
      if (frame == 3) Click("MainMenu", "Quit");
    });
    bool changed = false;
    EXPECT_EQ(RunMainMenuLoop(changed), 1);
    ASSERT_GE(m_Desktops.size(), 3u);
    EXPECT_EQ(m_Desktops[0], name);
    EXPECT_EQ(m_Desktops[2], "MainMenu");
    EXPECT_EQ(ui::GetNextMenuScreen(), kFrontEndMainMenu);
  }
}

TEST_F(FrontEndTest, FadeScreenFadesOnlyWithAFlag) {
  g_byGuiFadeLevel = 7;
  ui::FadeScreen(false, false, -1);
  EXPECT_FALSE(g_pGui->m_FadeAnimator.IsActive());
  EXPECT_EQ(g_byGuiFadeLevel, 7);
  // Down: from clear to black.
  ui::FadeScreen(true, false, -1);
  EXPECT_TRUE(g_pGui->m_FadeAnimator.IsActive());
  EXPECT_EQ(g_byGuiFadeLevel, 0);
  EXPECT_EQ(g_pGui->m_FadeAnimator.GetTo(), 255);
  // The default time is 350 ms.
  s_dwNow += 349;
  GuiUpdateAnimators(s_dwNow);
  EXPECT_LT(g_byGuiFadeLevel, 255);
  s_dwNow += 2;
  GuiUpdateAnimators(s_dwNow);
  EXPECT_EQ(g_byGuiFadeLevel, 255);
  // Up: from black to clear.
  ui::FadeScreen(true, true, 200);
  EXPECT_EQ(g_byGuiFadeLevel, 255);
  EXPECT_EQ(g_pGui->m_FadeAnimator.GetTo(), 0);
  s_dwNow += 201;
  GuiUpdateAnimators(s_dwNow);
  EXPECT_EQ(g_byGuiFadeLevel, 0);
}

TEST_F(FrontEndTest, TheLoadScreenShowsAGameStartedBehindAFadedScreen) {
  // Started from the menu: the screen is clear and stays so.
  g_byGuiFadeLevel = 0;
  ui::InitLoadGameMenu();
  ui::HideLoadGameMenu();
  EXPECT_FALSE(g_pGui->m_FadeAnimator.IsActive());
  EXPECT_EQ(g_byGuiFadeLevel, 0);
  // Loaded or restarted from a game, which left the screen dark.
  ui::FadeScreen(true, false, 0);
  s_dwNow += 1;
  GuiUpdateAnimators(s_dwNow);
  ASSERT_EQ(g_byGuiFadeLevel, 255);
  ui::InitLoadGameMenu();
  ui::HideLoadGameMenu();
  EXPECT_TRUE(g_pGui->m_FadeAnimator.IsActive());
  EXPECT_EQ(g_pGui->m_FadeAnimator.GetTo(), 0);
  s_dwNow += 351;
  GuiUpdateAnimators(s_dwNow);
  EXPECT_EQ(g_byGuiFadeLevel, 0);
}

TEST_F(FrontEndTest, AMissingPictureOrLayoutShowsNothingAndIsRefused) {
  EXPECT_FALSE(ui::ShowPictureScreen("Gui\\Logos\\Missing.gtex", 3000, -1));
  EXPECT_FALSE(ui::ShowXmlScreen("Gui\\Legal\\Missing.xml", 5000, -1, nullptr));
  m_Files.Put("Gui\\Legal\\Broken.xml", std::vector<BYTE>{'<', 'a'});
  EXPECT_FALSE(ui::ShowXmlScreen("Gui\\Legal\\Broken.xml", 5000, -1, nullptr));
  EXPECT_STREQ(GuiGetActiveDesktop()->GetName().GetText(), "MainMenu");
}

}  // namespace

namespace {

int g_iEndGameDraws = 0;
CGuiObject* g_pEndGameWindow = nullptr;

// A window that closes itself at its third frame.
CGuiObject* MakeClosingWindow() {
  auto* window = new CGuiCustomWindow("EndGame", SRect{0, 0, 100, 100});
  window->m_DrawHooks.push_back([window]() -> INT {
    if (++g_iEndGameDraws == 3) window->SetDisabled(true);
    return 0;
  });
  g_pEndGameWindow = window;
  return window;
}
CGuiObject* MakeNoWindow() { return nullptr; }
CGuiObject* MakeClosedWindow() {
  auto* window = new CGuiCustomWindow("EndGame", SRect{0, 0, 100, 100});
  window->SetDisabled(true);
  return window;
}

TEST_F(FrontEndTest, TheEndGameWindowRunsUntilItDisablesItself) {
  GuiActivateDesktop("MainMenu");
  ui::SetEndGameMenuMaker(nullptr);
  EXPECT_FALSE(ui::ShowEndGameMenu());
  ui::SetEndGameMenuMaker(&MakeNoWindow);
  EXPECT_FALSE(ui::ShowEndGameMenu());
  EXPECT_STREQ(GuiGetActiveDesktop()->GetName().GetText(), "MainMenu");
  g_iEndGameDraws = 0;
  ui::SetEndGameMenuMaker(&MakeClosingWindow);
  EXPECT_FALSE(ui::ShowEndGameMenu());
  EXPECT_EQ(g_iEndGameDraws, 3);
  // The window is gone and the earlier desktop is back.
  EXPECT_EQ(GuiGetActiveDesktop()->FindChild("EndGame", true), nullptr);
  EXPECT_STREQ(GuiGetActiveDesktop()->GetName().GetText(), "MainMenu");
  // Faded out by the game's end: the window fades in (here closed at once).
  g_byGuiFadeLevel = 255;
  ui::SetEndGameMenuMaker(&MakeClosedWindow);
  EXPECT_FALSE(ui::ShowEndGameMenu());
  EXPECT_TRUE(g_pGui->m_FadeAnimator.IsActive());
  EXPECT_EQ(g_pGui->m_FadeAnimator.GetTo(), 0);
  ui::SetEndGameMenuMaker(nullptr);
}

}  // namespace
