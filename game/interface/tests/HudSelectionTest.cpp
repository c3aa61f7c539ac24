// The HUD on the started sample skirmish shows what the player selected:
// the info panel's entity, group and production views, the portrait's head,
// the command card's pictured items, and the top bar's start resources, in
// a child process (the game data and the game server are process-wide).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/objects/W3Object.h"
#include "game/interface/tests/CommandCardSupport.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/panels/InfoPanel.h"
#include "game/panels/InfoPanelIcon.h"
#include "game/panels/UnitPortrait.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiProgressBar.h"
#include "sound/engine/SoundHooks.h"
#include "world/attributes/production/ProduceController.h"

namespace card_test {
namespace {

class HudSelectionTest : public gameui_test::GameUiFixture {};

CInfoPanel* SelectedHudPanel() { return dynamic_cast<CInfoPanel*>(g_pGameUi->Hud().pInfoPanel); }

std::string TopBarText(int n) {
  CGuiLabel* label = g_pGameUi->Hud().apResourceLabels[n];
  return label != nullptr && label->GetText().GetText() != nullptr ? label->GetText().GetText() : "";
}

// The visible "Spec" button that offers the type, null when none does.
CGuiButton* SpecOffering(const char* typeName) {
  for (int i = 0; i < SGameUiHud::kSpecButtons; ++i) {
    CGuiButton* button = g_pGameUi->Hud().apSpecButtons[i];
    const SEntityType* type = g_pGameUi->GetSpecContent(i).pType;
    if (button != nullptr && button->IsVisible() && type != nullptr && std::strcmp(type->szName.GetText(), typeName) == 0)
      return button;
  }
  return nullptr;
}

// The caption of a card button: the name of its picture.
std::string CaptionOf(const CGuiButton* button) {
  const char* text = button != nullptr ? button->GetText().GetText() : nullptr;
  return text != nullptr ? text : "";
}

bool HudPanelShows(int mode) {
  CInfoPanel* panel = SelectedHudPanel();
  if (panel == nullptr) return false;
  if (panel->GetMode() != mode) std::fprintf(stderr, "panel view %d, not %d\n", panel->GetMode(), mode);
  return panel->GetMode() == mode && panel->IsVisible() == (mode != INFOPANEL_NONE);
}

TEST_F(HudSelectionTest, PanelPortraitAndCardFollowTheSelection) {
  const int answer = SimTestInChild([] {
    ui::InstallGameControlCalls();
    CHILD_CHECK(StartCommanderGame() && g_pGameUi != nullptr);
    GameUI& ui = *g_pGameUi;
    // The scenario's first trigger step gives both sides their start
    // resources: 250 gold, 250 wood, no gems.
    for (int i = 0; i < 40; ++i) g_pGameServer->Think();
    for (BYTE slot : {BYTE{0}, BYTE{1}}) {
      CHILD_CHECK(g_aPlayerRecords[slot].afResources[0] == 250.0f);
      CHILD_CHECK(g_aPlayerRecords[slot].afResources[1] == 250.0f);
    }
    ui.UpdateResourceLabels(true);
    CHILD_CHECK(TopBarText(1) == "250" && TopBarText(0) == "250" && TopBarText(2) == "0");
    // Each of the twelve units (four peasants, four swordsmen, three archers
    // and the wyvern) takes one of the race's 10 and the town hall's 10.
    CHILD_CHECK(TopBarText(3) == "12/20");

    // One peasant: its rows and its type's head in the portrait.
    Select({kPeasants0[0]});
    ui.UpdateSelectionCommands();
    CHILD_CHECK(HudPanelShows(INFOPANEL_ENTITY));
    CHILD_CHECK(std::strcmp(SelectedHudPanel()->GetName()->GetText().GetText(), "Peasant") == 0);
    CHILD_CHECK(SelectedHudPanel()->GetLine(0)->IsVisible());
    auto* portrait = dynamic_cast<CUnitPortrait*>(ui.Hud().pUnitPortrait);
    CHILD_CHECK(portrait != nullptr);
    CHILD_CHECK(portrait->GetWorldObject() == UnitPortraitHeadModel(Unit(kPeasants0[0])->pType));
    CHILD_CHECK(portrait->GetWorldObject() != nullptr);
    // Its card offers the barracks under the barracks' picture.
    CHILD_CHECK(CaptionOf(SpecOffering("Barracks")) == "icons\\Barracks.tga");

    // A box of four peasants: the group view.
    Select({kPeasants0[0], kPeasants0[1], kPeasants0[2], kPeasants0[3]});
    ui.UpdateSelectionCommands();
    CHILD_CHECK(HudPanelShows(INFOPANEL_GROUP));

    // The hall alone, then with a peasant queued: the entity view, then the
    // production view with the peasant's icon.
    Select({kTownHall0});
    ui.UpdateSelectionCommands();
    CHILD_CHECK(HudPanelShows(INFOPANEL_ENTITY));
    CHILD_CHECK(portrait->GetWorldObject() == UnitPortraitHeadModel(Unit(kTownHall0)->pType));
    CHILD_CHECK(portrait->GetWorldObject() != nullptr);
    // The hall trains peasants under their picture.
    CHILD_CHECK(CaptionOf(SpecOffering("Peasant")) == "icons\\Peasant.tga");
    CHILD_CHECK(g_pCAProduce->Order(Unit(kTownHall0), TypeNamed("Peasant"), nullptr, 0, 0));
    ui.Think();
    CHILD_CHECK(HudPanelShows(INFOPANEL_PRODUCTION));
    CHILD_CHECK(SelectedHudPanel()->GetProd(0)->IsVisible());

    // Nothing selected: the panel and the portrait's model go.
    g_UiCommander.ClearSelection();
    ui.UpdateSelectionCommands();
    ui.Think();
    CHILD_CHECK(HudPanelShows(INFOPANEL_NONE));
    CHILD_CHECK(portrait->GetWorldObject() == nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The sound side's voices reach the HUD portrait through its talking head:
// the sample heads idle and talk, the current entry's voice makes its head
// talk (a voice without a length for 1500 ms), another unit's does not, and
// a pause of every sound holds the talk.
TEST_F(HudSelectionTest, TheSelectedUnitsVoiceMakesTheSampleHeadTalk) {
  const int answer = SimTestInChild([] {
    ui::InstallGameControlCalls();
    CHILD_CHECK(StartCommanderGame() && g_pGameUi != nullptr);
    GameUI& ui = *g_pGameUi;
    for (WORD slot : {kPeasants0[0], kSwordsmen0[0]}) {
      CW3Object* head = UnitPortraitHeadModel(Unit(slot)->pType);
      CHILD_CHECK(head != nullptr && head->GetAnimCount() == 2);
      CHILD_CHECK(head->GetAnimFrameCount(0) == 1 && head->GetAnimFrameCount(1) == 10);
    }
    se::ITalkingHead* voices = se::GetTalkingHead();
    CHILD_CHECK(voices != nullptr);
    Select({kPeasants0[0]});
    ui.UpdateSelectionCommands();
    auto* portrait = dynamic_cast<CUnitPortrait*>(ui.Hud().pUnitPortrait);
    CHILD_CHECK(portrait != nullptr && portrait->GetWorldObject() != nullptr);

    voices->StartTalking(Unit(kPeasants0[1])->Id, 2000);
    CHILD_CHECK(!portrait->IsTalking() && portrait->GetAnimation() == UNITPORTRAIT_ANIM_IDLE);
    voices->PauseTalking(true);
    CHILD_CHECK(portrait->GetPauseTick() == 0);

    voices->StartTalking(Unit(kPeasants0[0])->Id, 0);
    CHILD_CHECK(portrait->IsTalking() && portrait->GetAnimation() == UNITPORTRAIT_ANIM_TALK);
    CHILD_CHECK(portrait->GetTalkDuration() == 1500);
    voices->PauseTalking(true);
    CHILD_CHECK(portrait->GetPauseTick() != 0);
    voices->PauseTalking(false);
    CHILD_CHECK(portrait->GetPauseTick() == 0);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
}  // namespace card_test
