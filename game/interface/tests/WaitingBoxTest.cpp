// The waiting-players box and the lock of the HUD.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/interface/GameUiTriggerHooks.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "gui/GuiDesktop.h"
#include "gui/controls/GuiButton.h"
#include "triggers/TriggerGameFlow.h"
#include "triggers/elements/ParamCursor.h"

namespace {

using gameui_test::GameUiFixture;

// The fixture owns the buttons and areas it puts into the HUD, while the HUD holds plain pointers
// to them. A test that fills the HUD calls ForgetHud before it ends, so that the interface is not
// left with pointers into these vectors.
class WaitingBoxTest : public GameUiFixture {
 protected:
  // Buttons and areas of the HUD, owned by the test.
  void FillHud(GameUI& ui) {
    // A reference, so the slots of the interface itself are filled and LockHud and UnlockHud find
    // an object in each of them.
    SGameUiHud& hud = ui.Hud();
    for (auto& b : hud.apSpecButtons) b = Button();
    for (auto& b : hud.apMinimapModeButtons) b = Button();
    for (auto& b : hud.apCommandButtons) b = Button();
    for (auto& a : hud.apScrollAreas) a = Window();
    hud.pMinimap = Window();
    hud.pMinimap2 = Window();
    hud.pUnitPortrait = Window();
    hud.pIdleButtons = Window();
    hud.pSuperWeapon = Window();
  }
  // The desktop deletes the HUD's windows; the in-game menu joins it only
  // while shown, so it goes here.
  void ForgetHud(GameUI& ui) {
    // The windows that live on the desktop only while shown.
    for (CGuiObject* hidden : {static_cast<CGuiObject*>(ui.Hud().pIngameMenu), ui.Hud().pQuestWindow,
                               ui.Hud().pAllyWindow, ui.Hud().pChatLog}) {
      // A window with a parent belongs to the desktop, and deleting it here would free it twice.
      // Without a parent nobody else frees it.
      if (hidden != nullptr && hidden->GetParent() == nullptr) delete hidden;
    }
    // Clearing the slots has to come after the deletes, since it drops the last pointers to the
    // hidden windows.
    ui.Hud() = SGameUiHud{};
  }
  CGuiButton* Button() {
    // The vector holds owning pointers, so when it grows the buttons stay where they are and the
    // addresses already given to the HUD remain valid.
    m_Buttons.push_back(std::make_unique<CGuiButton>("B", SRect{0, 0, 10, 10}));
    return m_Buttons.back().get();
  }
  CGuiObject* Window() {
    m_Windows.push_back(std::make_unique<CGuiCustomWindow>("W", SRect{0, 0, 10, 10}));
    return m_Windows.back().get();
  }
  static int CountBoxes() {
    int n = 0;
    CGuiDesktop* desktop = GuiGetActiveDesktop();
    for (INT i = 0; i < desktop->GetChildCount(); ++i) {
      // Looks only at the desktop's direct children and goes by name, so a second box made by
      // mistake would be counted too.
      n += std::strcmp(desktop->GetChildAt(i)->GetName().GetText(), "WaitingPlayersBox") == 0 ? 1 : 0;
    }
    return n;
  }
  std::vector<std::unique_ptr<CGuiButton>> m_Buttons;
  std::vector<std::unique_ptr<CGuiCustomWindow>> m_Windows;
};

TEST_F(WaitingBoxTest, BoxFollowsTheWaitingFlagOnceEachWay) {
  // The waiting flag has an effect only in a game with another player; the next test leaves this
  // line out and gets no box.
  AddRemotePlayer();
  GameUI& ui = MakeUi();
  m_MapView.mode = MAPVIEW_MODE_NORMAL;
  std::vector<int> boxes;
  std::vector<CGameMessageBox*> seen;
  // Passes: 3 without waiting, 4 waiting, 3 without.
  for (int pass = 0; pass < 10; ++pass) {
    SetFlags(GAMECONTROL_FLAG_WAITING, pass >= 3 && pass < 7);
    ui.Think();
    boxes.push_back(CountBoxes());
    seen.push_back(ui.GetWaitingBox());
  }
  // The box comes and goes in the same Think that sees the flag change: passes 3 to 6 have it,
  // pass 7 no longer does.
  EXPECT_EQ(boxes, (std::vector<int>{0, 0, 0, 1, 1, 1, 1, 0, 0, 0}));
  // The pointers are compared but not followed, because by now the box has left the desktop.
  for (int pass = 4; pass < 7; ++pass) EXPECT_EQ(seen[pass], seen[3]);  // the same box throughout
  ASSERT_NE(seen[3], nullptr);
  // Ten passes give just two mode changes, one when the waiting starts and one when it ends.
  EXPECT_EQ(m_MapView.calls, (std::vector<std::string>{"SetMode 6", "SetMode 0"}));
  // The box's text and that it has no buttons.
  SetFlags(GAMECONTROL_FLAG_WAITING, true);
  ui.Think();
  ASSERT_NE(ui.GetWaitingBox(), nullptr);
  EXPECT_EQ(ui.GetWaitingBox()->GetText(), "Waiting for other players");
  for (int i = 0; i < CGameMessageBox::kButtonCount; ++i) EXPECT_FALSE(ui.GetWaitingBox()->HasButton(i));
}

TEST_F(WaitingBoxTest, SinglePlayerGameIgnoresTheFlag) {
  GameUI& ui = MakeUi();
  SetFlags(GAMECONTROL_FLAG_WAITING, true);
  for (int pass = 0; pass < 3; ++pass) ui.Think();
  EXPECT_EQ(ui.GetWaitingBox(), nullptr);
  EXPECT_EQ(CountBoxes(), 0);
  EXPECT_TRUE(m_MapView.calls.empty());
}

TEST_F(WaitingBoxTest, LockAndUnlock) {
  for (const bool lockedView : {false, true}) {
    SCOPED_TRACE(lockedView);
    GameUI& ui = MakeUi();
    FillHud(ui);
    SGameUiHud& hud = ui.Hud();
    g_pConsole->SetBindGroupActive(g_pConsole->FindBindGroup("Control"), true, false);
    // A mode that differs from both locked modes, so that the lock and the return to the old mode
    // can each be seen.
    m_MapView.mode = MAPVIEW_MODE_DRAG;
    m_MapView.calls.clear();
    ui.LockHud(lockedView);
    for (CGuiButton* b : hud.apSpecButtons) EXPECT_TRUE(b->IsDisabled());
    for (CGuiButton* b : hud.apMinimapModeButtons) EXPECT_TRUE(b->IsDisabled());
    for (CGuiButton* b : hud.apCommandButtons) EXPECT_FALSE(b->IsVisible());
    for (CGuiObject* a : hud.apScrollAreas) EXPECT_FALSE(a->IsVisible());
    EXPECT_EQ(m_MapView.mode, lockedView ? MAPVIEW_MODE_LOCKEDVIEW : MAPVIEW_MODE_LOCKED);
    EXPECT_TRUE(hud.pMinimap->IsDisabled());
    EXPECT_TRUE(hud.pUnitPortrait->IsDisabled());
    EXPECT_FALSE(hud.pIdleButtons->IsVisible());
    EXPECT_FALSE(g_pConsole->IsBindGroupActive(g_pConsole->FindBindGroup("Control")));
    // A second plain lock keeps the mode from before the first.
    if (!lockedView) ui.LockHud(false);
    ui.UnlockHud();
    EXPECT_EQ(m_MapView.mode, MAPVIEW_MODE_DRAG);
    for (CGuiButton* b : hud.apMinimapModeButtons) EXPECT_FALSE(b->IsDisabled());
    EXPECT_FALSE(hud.apSpecButtons[SGameUiHud::kSpecButtons - 1]->IsDisabled());  // "Spec12"
    for (CGuiObject* a : hud.apScrollAreas) EXPECT_TRUE(a->IsVisible());
    EXPECT_FALSE(hud.pMinimap->IsDisabled());
    EXPECT_TRUE(hud.pIdleButtons->IsVisible());
    EXPECT_TRUE(g_pConsole->IsBindGroupActive(g_pConsole->FindBindGroup("Control")));
    ForgetHud(ui);
    // Each round of the loop makes its own interface, so the first one is deleted before MakeUi is
    // called again.
    ui::globals::DeleteGameUi();
  }
}

// "FREEZEGAME 1" locks the HUD through the interface's hook, "FREEZEGAME 0"
// gives it back as it was; without an interface the hook is gone.
TEST_F(WaitingBoxTest, TheTriggersFreezeLocksTheHudAndTheThawRestoresIt) {
  GameUI& ui = MakeUi();
  FillHud(ui);
  SGameUiHud& hud = ui.Hud();
  InstallGameUiTriggerHooks(true);
  m_MapView.mode = MAPVIEW_MODE_DRAG;
  // Takes the way of a trigger action: the value is parsed from text through a cursor and then
  // executed, so the HUD is reached only through the installed hook.
  auto freeze = [](const char* value) {
    TrigActionFreezeGame action;
    ParamCursor cursor(value);
    action.ParseParams(cursor);
    action.Execute();
  };
  freeze("1");
  EXPECT_EQ(m_MapView.mode, MAPVIEW_MODE_LOCKED);
  for (CGuiButton* b : hud.apMinimapModeButtons) EXPECT_TRUE(b->IsDisabled());
  for (CGuiButton* b : hud.apCommandButtons) EXPECT_FALSE(b->IsVisible());
  EXPECT_TRUE(hud.pMinimap->IsDisabled());
  freeze("0");
  EXPECT_EQ(m_MapView.mode, MAPVIEW_MODE_DRAG);
  for (CGuiButton* b : hud.apMinimapModeButtons) EXPECT_FALSE(b->IsDisabled());
  EXPECT_FALSE(hud.pMinimap->IsDisabled());
  for (CGuiObject* a : hud.apScrollAreas) EXPECT_TRUE(a->IsVisible());
  InstallGameUiTriggerHooks(false);
  // The thaw has already restored the drag mode, so finding it unchanged after this freeze shows
  // that the action no longer reaches the interface.
  freeze("1");
  EXPECT_EQ(m_MapView.mode, MAPVIEW_MODE_DRAG);
  EXPECT_FALSE(hud.pMinimap->IsDisabled());
  ForgetHud(ui);
  ui::globals::DeleteGameUi();
}

TEST_F(WaitingBoxTest, ScrollAreasStayHiddenAfterUnlockWhileScrollIsDisabled) {
  GameUI& ui = MakeUi();
  FillHud(ui);
  // The variable is set before the lock, and the unlock, which would otherwise show the scroll
  // areas, has to leave them hidden.
  SetSilent("ui_DisableMapScroll", "1");
  ui::globals::LockInterface(0);
  ui::globals::UnlockInterface();
  for (CGuiObject* a : ui.Hud().apScrollAreas) EXPECT_FALSE(a->IsVisible());
  SetSilent("ui_DisableMapScroll", "0");
  // After the variable is off again, another lock and unlock brings the areas back, so the earlier
  // round has not hidden them for good.
  ui::globals::LockInterface(0);
  ui::globals::UnlockInterface();
  for (CGuiObject* a : ui.Hud().apScrollAreas) EXPECT_TRUE(a->IsVisible());
  ForgetHud(ui);
}

}  // namespace
