// The info panel in the sample skirmish on the recording backend: its
// construction, the view each selection gets and the controls that view
// leaves visible, the rows of one unit, and what clicks on its icons send.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "game/interface/tests/UiCommanderTestSupport.h"
#include "game/panels/IconStripLabel.h"
#include "game/panels/InfoPanel.h"
#include "game/panels/InfoPanelIcon.h"
#include "game/panels/tests/PanelTestSupport.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiProgressBar.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/production/ProduceController.h"

namespace {

using namespace uicmd_test;
using panel_test::PanelFixture;

std::string ReadSource(const char* relative) {
  std::ifstream in(std::string(VORNA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const SEntityType* TypeNamed(const char* name) {
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i) {
    const SEntityType* type = GetEntityType(i);
    if (type != nullptr && std::strcmp(type->szName.GetText(), name) == 0) return type;
  }
  return nullptr;
}

std::string TextOf(const CGuiLabel* label) { return label->GetText().GetText(); }

class InfoPanelTest : public PanelFixture {
 protected:
  void SetUp() override {
    PanelFixture::SetUp();
    for (const char* path : {INFOICON_HP, INFOICON_HP_BACK, INFOICON_MANA, INFOICON_MANA_BACK})
      PutPicture(path, 32, 32);
    PutPicture(INFOICON_END, 32, 32);
    PutPicture(INFOICON_BORDER, 32, 32);
    for (int n = 2; n <= 5; ++n) PutPicture("gui\\InfoPanel\\Rank" + std::to_string(n) + ".gtex", 32, 32);
    for (int n = 1; n <= 8; ++n) PutPicture("Gui\\Ikons\\Overlay\\numico" + std::to_string(n) + ".gtex", 32, 32);
    for (int n = 1; n <= 11; ++n) PutPicture("gui\\InfoPanel\\IconBG_Num" + std::to_string(n) + ".gtex", 32, 32);
    PutPicture(INFOPANEL_LINE_BACKGROUND, 128, 128);
    for (const char* name : {"IconBG_Highlight", "LineBackground2", "GroupBuildings", "GroupUnits", "LeftArrow",
                             "RightArrow"})
      PutPicture(std::string("gui\\InfoPanel\\") + name + ".gtex", 32, 32);
    PutPicture("gui\\ikons\\fx_detector.gtex", 32, 32);
    const std::string layout = ReadSource("data/gui/GameUi/InfoPanel.xml");
    m_Files.Put(INFOPANEL_LAYOUT, std::vector<BYTE>(layout.begin(), layout.end()));
  }

  // The names of the panel's visible children, in creation order.
  static std::vector<std::string> Visible(CInfoPanel& panel) {
    std::vector<std::string> names;
    for (CGuiObject* child : {static_cast<CGuiObject*>(panel.GetName()), static_cast<CGuiObject*>(panel.GetSwitch()),
                              static_cast<CGuiObject*>(panel.GetXpBar()),
                              static_cast<CGuiObject*>(panel.GetSummonBar())})
      if (child->IsVisible()) names.push_back(child->GetName().GetText());
    for (int i = 0; i < 3; ++i)
      if (panel.GetProd(i)->IsVisible()) names.push_back(panel.GetProd(i)->GetName().GetText());
    for (int r = 0; r < kInfoPanelRowCount; ++r) {
      if (panel.GetLine(r)->IsVisible()) names.push_back(panel.GetLine(r)->GetName().GetText());
      if (panel.GetLineValue(r)->IsVisible()) names.push_back(panel.GetLineValue(r)->GetName().GetText());
    }
    for (int i = 0; i < kInfoPanelIconCount; ++i)
      if (panel.GetIcon(i)->IsVisible()) names.push_back(panel.GetIcon(i)->GetName().GetText());
    return names;
  }
};

TEST_F(InfoPanelTest, ConstructionMakesTheControlsStripsAndPaddedCaptions) {
  const int answer = SimTestInChild([this] {
    CHILD_CHECK(StartCommanderGame());
    auto panel = std::make_unique<CInfoPanel>();
    CHILD_CHECK(std::strcmp(panel->GetName()->GetName().GetText(), "Name") == 0);
    CHILD_CHECK(std::strcmp(panel->GetIcon(14)->GetName().GetText(), "Icon15") == 0);
    CHILD_CHECK(panel->GetIcon(14)->GetIndex() == 14);
    // The layout placed the controls.
    CHILD_CHECK(panel->GetObjectRect().Width() == 250);
    CHILD_CHECK(panel->GetIcon(5)->GetObjectRect().left == 10);
    CHILD_CHECK(panel->GetIcon(5)->GetObjectRect().top == 108);
    // Nine strips of 128 / 9 = 14 rows each.
    for (int k = 0; k < kInfoPanelStripCount; ++k) {
      CHILD_CHECK(panel->GetLineStrip(k) != nullptr);
      CHILD_CHECK(panel->GetLineStrip(k)->GetHeight() == 14);
    }
    CHILD_CHECK(panel->GetNumberBack(10) != nullptr);
    CHILD_CHECK(panel->GetNumberBack(11) == nullptr);
    // The captions are padded to 3/2 of the widest of them.
    const SInfoTooltipTexts& texts = panel->GetTooltipTexts();
    CHILD_CHECK(panel->GetTooltipColumn() > 0);
    CHILD_CHECK(texts.armor.rfind("Armor", 0) == 0 && texts.armor.size() > 5);
    CHILD_CHECK(texts.kindNames.size() == static_cast<size_t>(g_GameData.m_DamageResistances.GetCount()));
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(InfoPanelTest, EachSelectionGetsItsViewAndOnlyItsControls) {
  const int answer = SimTestInChild([this] {
    CHILD_CHECK(StartCommanderGame());
    auto panel = std::make_unique<CInfoPanel>();
    // Nothing selected: hidden.
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_NONE);
    CHILD_CHECK(!panel->IsVisible());
    // Two swordsmen and an archer: the group, the active subgroup's icons
    // highlighted.
    g_UiCommander.SetSelection(Group({kSwordsmen0[0], kSwordsmen0[1], kArchers0[0]}));
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_GROUP);
    CHILD_CHECK(panel->IsVisible());
    CHILD_CHECK((Visible(*panel) == std::vector<std::string>{"Name", "Icon1", "Icon2", "Icon3"}));
    CHILD_CHECK(TextOf(panel->GetName()) == "Selection");
    const CW3Texture* first = panel->GetIcon(0)->GetBackground();
    const CW3Texture* third = panel->GetIcon(2)->GetBackground();
    CHILD_CHECK((first == panel->GetHighlightTexture()) != (third == panel->GetHighlightTexture()));
    // One swordsman of our own: the entity view with its figure rows.
    g_UiCommander.SetSelection(Group({kSwordsmen0[0]}));
    Unit(kSwordsmen0[0])->fHp = 0.37f * Unit(kSwordsmen0[0])->fMaxHp;
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_ENTITY);
    CHILD_CHECK(TextOf(panel->GetName()) == "Swordsman");
    CHILD_CHECK(TextOf(panel->GetLine(0)) == "HP:");
    CHILD_CHECK(std::strncmp(panel->GetLineValue(0)->GetText().GetText(), "\bFFFF6C00", 9) == 0);
    CHILD_CHECK(panel->GetLine(0)->GetBackground() == panel->GetLineStrip(0));
    CHILD_CHECK(!panel->GetIcon(0)->IsVisible());
    // The enemy's swordsman is shown too.
    g_UiCommander.SetSelection(Group({kSwordsman1}));
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_ENTITY);
    // A unit whose slot was taken by another between frames leaves the
    // panel empty.
    g_UiCommander.SetSelection(Group({kWyvern0}));
    Unit(kWyvern0)->Id.uqId += 1000;
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_NONE);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(InfoPanelTest, AProducingTownHallShowsItsQueueAndAClickCancels) {
  const int answer = SimTestInChild([this] {
    CHILD_CHECK(StartCommanderGame());
    const SEntityType* peasant = TypeNamed("Peasant");
    CHILD_CHECK(peasant != nullptr);
    SEntity* hall = Unit(kTownHall0);
    for (float& amount : g_aPlayerRecords[0].afResources) amount = 100000.0f;
    for (int i = 0; i < 3; ++i) g_pCAProduce->Order(hall, peasant, hall, 0, 0);
    CHILD_CHECK(g_pCAProduce->GetRunningCount(hall) + g_pCAProduce->GetQueuedCount(hall) >= 2);
    auto panel = std::make_unique<CInfoPanel>();
    g_UiCommander.SetSelection(Group({kTownHall0}));
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_PRODUCTION);
    CHILD_CHECK(panel->GetIcon(5)->IsVisible());
    CHILD_CHECK(panel->GetIcon(5)->GetEntityType() != nullptr);
    CHILD_CHECK(panel->GetIcon(10)->IsVisible());
    CHILD_CHECK(panel->GetLine(0)->IsVisible());
    CHILD_CHECK(!panel->GetSwitch()->IsVisible());
    // Icon 6 (index 5) cancels item 0.
    g_Sent.clear();
    panel->OnIconClick(5, false, SGuiMouseEvent());
    CHILD_CHECK(g_Sent.size() == 1);
    CHILD_CHECK((g_Sent[0].record == std::vector<BYTE>{kNetMsgCancelProduction, 0}));
    // Paused: nothing.
    for (const DWORD pause : {GAMECONTROL_FLAG_PAUSED_USER, GAMECONTROL_FLAG_PAUSED_MESSAGE}) {
      g_GameControl.SetFlag(pause, true);
      panel->OnIconClick(5, false, SGuiMouseEvent());
      g_GameControl.SetFlag(pause, false);
      CHILD_CHECK(g_Sent.size() == 1);
    }
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(InfoPanelTest, GroupClicksRemoveKeepTheTypeOrSelectOne) {
  const int answer = SimTestInChild([this] {
    CHILD_CHECK(StartCommanderGame());
    auto panel = std::make_unique<CInfoPanel>();
    const std::vector<WORD> group = {kSwordsmen0[0], kSwordsmen0[1], kArchers0[0]};
    auto select = [&] {
      g_UiCommander.SetSelection(Group({kSwordsmen0[0], kSwordsmen0[1], kArchers0[0]}));
      panel->Update();
    };
    SGuiMouseEvent shift;
    shift.abModifiers[1] = 1;
    SGuiMouseEvent ctrl;
    ctrl.abModifiers[0] = 1;
    select();
    const SEntityIdGroup before = g_UiCommander.GetSelection();
    CHILD_CHECK(before.iCount == 3);
    // Shift: the unit leaves the selection.
    const EntityId removed = before.aIds[1];
    panel->OnIconClick(1, false, shift);
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 2);
    CHILD_CHECK(!g_UiCommander.IsSelected(removed));
    // Ctrl: only the units of its type.
    select();
    const EntityId swordsman = g_UiCommander.GetSelection().aIds[0];
    const WORD type = swordsman.Resolve()->wTypeIndex;
    panel->OnIconClick(0, false, ctrl);
    for (LONG i = 0; i < g_UiCommander.GetSelection().iCount; ++i)
      CHILD_CHECK(g_UiCommander.GetSelection().aIds[i].Resolve()->wTypeIndex == type);
    // A right click selects the unit alone.
    select();
    const EntityId third = g_UiCommander.GetSelection().aIds[2];
    panel->OnIconClick(2, true, SGuiMouseEvent());
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 1);
    CHILD_CHECK(g_UiCommander.GetSelection().aIds[0].SameEntity(third));
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
