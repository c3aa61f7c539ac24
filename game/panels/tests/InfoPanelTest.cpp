// The info panel in the sample skirmish on the recording backend: its
// construction, the view each selection gets and the controls that view
// leaves visible, the rows of one unit, and what clicks on its icons send.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "VornaTestPaths.h"
#include "game/interface/UiSend.h"
#include "game/interface/tests/UiCommanderTestSupport.h"
#include "game/panels/IconStripLabel.h"
#include "game/panels/InfoPanel.h"
#include "game/session/tests/SessionTestSupport.h"
#include "world/attributes/production/ProductionQueue.h"
#include "gameserver/rules/SuperWeapons.h"
#include "gameserver/server/GameServer.h"
#include "game/panels/InfoPanelIcon.h"
#include "game/panels/tests/PanelTestSupport.h"
#include "gui/controls/GuiLabel.h"
#include "gui/controls/GuiProgressBar.h"
#include "gameserver/players/PlayerRecords.h"
#include "gui/GuiClipStack.h"
#include "gui/GuiFont.h"
#include "gui/GuiRect.h"
#include "gui/GuiText.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/combat/Weapon.h"
#include "world/attributes/control/OnTrigger.h"
#include "world/attributes/death/DieController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/garrison/GarrisonTarget.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/production/ProduceController.h"
#include "world/attributes/sight/LineOfSight.h"
#include "world/attributes/sight/SightController.h"
#include "world/attributes/sight/SightPart.h"

namespace {

using namespace uicmd_test;
using panel_test::PanelFixture;

std::string InfoReadSource(const char* relative) {
  std::ifstream in(std::string(VORNA_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const SEntityType* InfoTypeNamed(const char* name) {
  for (WORD i = 1; i <= g_wEntityTypeCount; ++i) {
    const SEntityType* type = GetEntityType(i);
    if (type != nullptr && std::strcmp(type->szName.GetText(), name) == 0) return type;
  }
  return nullptr;
}

std::string InfoTextOf(const CGuiLabel* label) { return label->GetText().GetText(); }

// With its hit points at 0 the entity's hit-point row reads "0 / max" in the
// lowest colour (the frame after, its hit points are back).
bool InfoShowsNoHitPointsAsFigures(CInfoPanel& panel, SEntity* entity) {
  const float hp = entity->fHp;
  entity->fHp = 0.0f;
  panel.Update();
  const bool figures = std::string(panel.GetLineValue(0)->GetText().GetText()).rfind("\bFFD400000 / ", 0) == 0;
  entity->fHp = hp;
  panel.Update();
  return figures;
}

// Runs game frames until the condition holds (at most 300).
template <class F>
bool InfoRunUntil(F condition) {
  for (int frame = 0; frame < 300; ++frame) {
    if (condition()) return true;
    g_GameControl.Think();
  }
  return condition();
}

// The host takes the unit in at once (a later frame, so that its packing
// time is over).
bool InfoEnter(WORD unit, WORD host) {
  GarrisonHostPart* part = g_pCAOnGarrison->GetHostPart(Unit(host));
  if (part == nullptr) return false;
  g_pGameServer->m_iServerFrame += 1000;
  return part->Admit(Unit(unit), kGarrisonKindOrdinary);
}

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
    const std::string layout = InfoReadSource("data/gui/GameUi/InfoPanel.xml");
    m_Files.Put(INFOPANEL_LAYOUT, std::vector<BYTE>(layout.begin(), layout.end()));
  }

  // Pictures for the selection icons of the sample types (the game data
  // names them; the GUI reads the test's files).
  void PutTypeIcons() {
    for (WORD i = 1; i <= g_wEntityTypeCount; ++i) {
      const SEntityType* type = GetEntityType(i);
      if (type == nullptr || !type->SelectShell || type->SelectShell->iIcon <= 0) continue;
      const char* path = g_GameData.GetTexturePath(type->SelectShell->iIcon);
      if (path != nullptr && path[0] != 0) PutPicture(path, 32, 32);
    }
  }

  // Runs the checks in a child process over the started skirmish with a
  // fresh panel; 0 when all of them held.
  template <class F>
  int WithPanel(F checks) {
    return SimTestInChild([&checks] {
      CHILD_CHECK(StartCommanderGame());
      auto panel = std::make_unique<CInfoPanel>();
      return checks(panel);
    });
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
    // The experience and summon bars centre their text; the production
    // bars keep the bar's own alignment at the left.
    for (const CGuiProgressBar* bar : {panel->GetXpBar(), panel->GetSummonBar()}) {
      CHILD_CHECK(bar->GetTextAlign() == (GUI_ALIGNIN_HCENTER | GUI_ALIGNIN_VCENTER));
      CHILD_CHECK(!bar->IsPercentTextShown());
    }
    CHILD_CHECK(panel->GetProd(0)->GetTextAlign() == CGuiProgressBar::kDefaultTextAlign);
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
    // The column is 3/2 of the widest caption or damage-kind name in the
    // tool tips' font, and each of them is padded with blanks up to it
    // (one blank more would pass it).
    CW3Font* font = GuiGetFont("GameFontNormal");
    CHILD_CHECK(font != nullptr);
    auto width = [font](const std::string& text) { return GuiMeasureText(font, text.c_str(), -1, -5, 0).x; };
    std::vector<std::pair<std::string, std::string>> padded = {{"Armor", texts.armor},
                                                               {"Base", texts.baseDamage},
                                                               {"Base", texts.baseArmor},
                                                               {"Spell", texts.spell},
                                                               {"Elemental", texts.elemental}};
    for (int i = 0; i < g_GameData.m_DamageResistances.GetCount(); ++i)
      padded.emplace_back(g_GameData.m_DamageResistances.GetAt(i)->strName.GetText(), texts.kindNames[i]);
    INT widest = 0;
    for (const auto& [plain, shown] : padded) widest = std::max(widest, width(plain));
    CHILD_CHECK(widest > 0);
    const INT column = panel->GetTooltipColumn();
    CHILD_CHECK(column == widest * 3 / 2);
    for (const auto& [plain, shown] : padded) {
      CHILD_CHECK(shown.rfind(plain, 0) == 0);
      CHILD_CHECK(shown.find_first_not_of(' ', plain.size()) == std::string::npos);
      CHILD_CHECK(width(shown) <= column);
      CHILD_CHECK(width(shown + " ") > column);
    }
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
    CHILD_CHECK(InfoTextOf(panel->GetName()) == "Selection");
    const CW3Texture* first = panel->GetIcon(0)->GetBackground();
    const CW3Texture* third = panel->GetIcon(2)->GetBackground();
    CHILD_CHECK((first == panel->GetHighlightTexture()) != (third == panel->GetHighlightTexture()));
    // One swordsman of our own: the entity view with its figure rows.
    g_UiCommander.SetSelection(Group({kSwordsmen0[0]}));
    Unit(kSwordsmen0[0])->fHp = 0.37f * Unit(kSwordsmen0[0])->fMaxHp;
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_ENTITY);
    CHILD_CHECK(InfoTextOf(panel->GetName()) == "Swordsman");
    CHILD_CHECK(InfoTextOf(panel->GetLine(0)) == "HP:");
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

// Each update hides what the view before it showed: the production bars and
// queue icons, the figure rows and the group icons do not linger.
TEST_F(InfoPanelTest, AViewSwitchLeavesOnlyTheNewViewsControlsVisible) {
  const int answer = SimTestInChild([this] {
    CHILD_CHECK(StartCommanderGame());
    for (float& amount : g_aPlayerRecords[0].afResources) amount = 100000.0f;
    SEntity* hall = Unit(kTownHall0);
    for (int i = 0; i < 2; ++i) g_pCAProduce->Order(hall, InfoTypeNamed("Peasant"), hall, 0, 0);
    g_UiCommander.SetSelection(Group({kSwordsmen0[0], kSwordsmen0[1]}));
    g_UiCommander.CreateGroup(1);
    auto panel = std::make_unique<CInfoPanel>();
    struct SStep {
      std::function<void()> select;
      INT mode;
      const char* visible;
    };
    const char* const production = "Name Prod1 Line1 LineValue1 Icon6 Icon11 Icon12 Icon13 Icon14 Icon15 ";
    const char* const entity = "Name XPBar Line1 LineValue1 Line3 LineValue3 Line4 LineValue4 Line6 LineValue6 ";
    const SStep steps[] = {
        {[] { g_UiCommander.SetSelection(Group({kTownHall0})); }, INFOPANEL_PRODUCTION, production},
        {[] { g_UiCommander.SetSelection(Group({kSwordsmen0[0]})); }, INFOPANEL_ENTITY, entity},
        {[] { g_UiCommander.SetSelection(Group({kSwordsmen0[0], kArchers0[0]})); }, INFOPANEL_GROUP,
         "Name Icon1 Icon2 "},
        {[] { g_UiCommander.SetSelection(Group({kTownHall0})); }, INFOPANEL_PRODUCTION, production},
        {[] { g_UiCommander.SelectSuperGroup(0); }, INFOPANEL_SUPERGROUP,
         "Name Icon6 Icon7 Icon8 Icon9 Icon10 Icon11 Icon12 Icon13 Icon14 Icon15 "},
        {[] {
           g_UiCommander.Reset();
           g_UiCommander.SetSelection(Group({kSwordsmen0[0]}));
         },
         INFOPANEL_ENTITY, entity},
        {[] { g_UiCommander.ClearSelection(); }, INFOPANEL_NONE, ""},
    };
    for (const SStep& step : steps) {
      step.select();
      panel->Update();
      CHILD_CHECK(panel->GetMode() == step.mode);
      std::string names;
      for (const std::string& name : Visible(*panel)) names += name + " ";
      CHILD_CHECK(names == step.visible);
      CHILD_CHECK(panel->IsVisible() == (step.mode != INFOPANEL_NONE));
    }
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// Units that the world removes while they stay in the selection: the group
// keeps the others' icons, the gone one's icon shows nothing and takes no
// click; a single selected unit that is gone empties the panel.
TEST_F(InfoPanelTest, UnitsRemovedBetweenFramesLeaveNoIconAndNoView) {
  const int answer = WithPanel([](std::unique_ptr<CInfoPanel>& panel) {
    // Shows the selection in its view, then the world removes the unit and
    // the next frame comes.
    auto showThenRemove = [&panel](const SEntityIdGroup& selection, WORD removed, INT shown) {
      const EntityId gone = uicmd_test::IdOf(removed);
      g_UiCommander.SetSelection(selection);
      panel->Update();
      if (panel->GetMode() != shown) return false;
      g_pCADie->Remove(Unit(removed), 0);
      if (!InfoRunUntil([&] { return gone.Resolve() == nullptr; })) return false;
      panel->Update();
      return true;
    };
    CHILD_CHECK(showThenRemove(Group({kSwordsmen0[0], kSwordsmen0[1], kSwordsmen0[2]}), kSwordsmen0[1], INFOPANEL_GROUP));
    CHILD_CHECK(panel->GetMode() == INFOPANEL_GROUP);
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 3);
    CHILD_CHECK(panel->GetIcon(0)->IsSet() && panel->GetIcon(2)->IsSet());
    CHILD_CHECK(!panel->GetIcon(1)->IsSet());
    CHILD_CHECK(panel->GetIcon(1)->GetBackground() == nullptr);
    CHILD_CHECK(!panel->GetIcon(3)->IsVisible());
    g_Sent.clear();
    for (const bool alternate : {false, true}) panel->OnIconClick(1, alternate, SGuiMouseEvent());
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 3);
    CHILD_CHECK(g_Sent.empty());
    // One unit alone, removed after its entity view was shown.
    CHILD_CHECK(showThenRemove(Group({kSwordsmen0[0]}), kSwordsmen0[0], INFOPANEL_ENTITY));
    CHILD_CHECK(panel->GetMode() == INFOPANEL_NONE);
    CHILD_CHECK(!panel->IsVisible());
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(InfoPanelTest, AProducingTownHallShowsItsQueueAndAClickCancels) {
  const int answer = SimTestInChild([this] {
    CHILD_CHECK(StartCommanderGame());
    const SEntityType* peasant = InfoTypeNamed("Peasant");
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
    // The production view shows 0 hit points as figures, not as
    // "Invulnerable".
    CHILD_CHECK(InfoShowsNoHitPointsAsFigures(*panel, hall));
    // The running item's bar follows its work: 2,000 of the peasant's
    // 15,000 ms after 60 frames of 33.3 ms give 13 %.
    CHILD_CHECK(panel->GetProd(0)->IsVisible() && panel->GetProd(0)->GetValue() == 0);
    for (int pass = 0; pass < 60; ++pass) {
      AdvanceSessionTestClockUs(50000);
      g_pGameServer->Think();
    }
    panel->Update();
    const ProduceItem* item = g_pCAProduce->GetRunningItem(hall, 0);
    CHILD_CHECK(item != nullptr && std::fabs(item->fProgress - 2000.0f) < 1.0f);
    CHILD_CHECK(panel->GetProd(0)->GetValue() == 13);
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
    // A type that allows a longer queue: the producer keeps five waiting
    // items (a sixth order is refused), and they fill icons 11 to 15, the
    // last icon; nothing goes past it.
    const_cast<SEntityType*>(hall->pType)->ProduceShell->ucMaxQueue = 9;
    for (int i = 0; i < 10; ++i) g_pCAProduce->Order(hall, peasant, hall, 0, 0);
    const DWORD running = g_pCAProduce->GetRunningCount(hall);
    CHILD_CHECK(running == 1);
    CHILD_CHECK(g_pCAProduce->GetQueuedCount(hall) == running + 5);
    panel->Update();
    for (int i = 10; i < kInfoPanelIconCount; ++i) {
      CHILD_CHECK(panel->GetIcon(i)->IsVisible());
      CHILD_CHECK(panel->GetIcon(i)->GetEntityType() == peasant);
      CHILD_CHECK(panel->GetIcon(i)->GetBackground() == panel->GetNumberBack(i - 10));
    }
    // With one item in production, icon 12 (index 11) cancels item
    // 1 + 11 - 10 = 2 of the combined list, icon 15 item 5.
    g_Sent.clear();
    panel->OnIconClick(11, false, SGuiMouseEvent());
    panel->OnIconClick(14, false, SGuiMouseEvent());
    CHILD_CHECK(g_Sent.size() == 2);
    CHILD_CHECK((g_Sent[0].record == std::vector<BYTE>{kNetMsgCancelProduction, 2}));
    CHILD_CHECK((g_Sent[1].record == std::vector<BYTE>{kNetMsgCancelProduction, 5}));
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
    // A plain click on a unit of another subgroup only makes that subgroup
    // the active one: the selection stays as it was and nothing is sent.
    select();
    g_Sent.clear();
    const SEntityIdGroup all = g_UiCommander.GetSelection();
    const SEntityTypeRef active = UiGroupTypeOf(g_UiCommander.GetCurrentType());
    int other = -1;
    for (LONG i = 0; i < all.iCount && other < 0; ++i)
      if (!(UiGroupTypeOf(all.aIds[i].Resolve()->pType) == active)) other = static_cast<int>(i);
    CHILD_CHECK(other >= 0);
    panel->OnIconClick(other, false, SGuiMouseEvent());
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == all.iCount);
    for (LONG i = 0; i < all.iCount; ++i) CHILD_CHECK(g_UiCommander.GetSelection().aIds[i].SameEntity(all.aIds[i]));
    CHILD_CHECK(UiGroupTypeOf(g_UiCommander.GetCurrentType()) == UiGroupTypeOf(all.aIds[other].Resolve()->pType));
    CHILD_CHECK(g_Sent.empty());
    // The highlight follows on the next frame.
    panel->Update();
    CHILD_CHECK(panel->GetIcon(other)->GetBackground() == panel->GetHighlightTexture());
    // The same click again, now in the active subgroup, selects it alone.
    panel->OnIconClick(other, false, SGuiMouseEvent());
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 1);
    CHILD_CHECK(g_UiCommander.GetSelection().aIds[0].SameEntity(all.aIds[other]));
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

TEST_F(InfoPanelTest, TheSwitchTogglesAProducingHallBetweenProductionAndOccupants) {
  const int answer = SimTestInChild([this] {
    CHILD_CHECK(StartCommanderGame());
    for (float& amount : g_aPlayerRecords[0].afResources) amount = 100000.0f;
    SEntity* hall = Unit(kTownHall0);
    g_pCAProduce->Order(hall, InfoTypeNamed("Peasant"), hall, 0, 0);
    CHILD_CHECK(InfoEnter(kPeasants0[0], kTownHall0));
    CHILD_CHECK(InfoEnter(kPeasants0[1], kTownHall0));
    CHILD_CHECK(InfoRunUntil([&] { return g_pCAOnGarrison->GetOccupantCount(hall) == 2; }));
    auto panel = std::make_unique<CInfoPanel>();
    g_UiCommander.SetSelection(Group({kTownHall0}));
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_PRODUCTION);
    CHILD_CHECK(panel->GetSwitch()->IsVisible());
    CHILD_CHECK(panel->GetSwitch()->GetIcon() == panel->GetRightArrowTexture());
    panel->GetSwitch()->Click();
    CHILD_CHECK(panel->GetShowOccupants());
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_OCCUPANTS);
    CHILD_CHECK(panel->GetSwitch()->GetIcon() == panel->GetLeftArrowTexture());
    // Capacity 10: the places start at icon 6 (index 5), without figure rows.
    CHILD_CHECK(panel->GetIcon(5)->GetEntityId().SameEntity(uicmd_test::IdOf(kPeasants0[0])) ||
                panel->GetIcon(5)->GetEntityId().SameEntity(uicmd_test::IdOf(kPeasants0[1])));
    CHILD_CHECK(panel->GetIcon(5)->GetBackground() == panel->GetNumberBack(0));
    CHILD_CHECK(panel->GetIcon(14)->IsVisible());
    CHILD_CHECK(!panel->GetIcon(14)->GetEndMarker());
    CHILD_CHECK(!panel->GetLine(1)->IsVisible());
    // The occupants view shows 0 hit points as figures, not as
    // "Invulnerable".
    CHILD_CHECK(InfoShowsNoHitPointsAsFigures(*panel, hall));
    // A click on an occupant unloads it.
    g_Sent.clear();
    panel->OnIconClick(5, false, SGuiMouseEvent());
    CHILD_CHECK(g_Sent.size() == 1);
    CHILD_CHECK(!g_Sent[0].record.empty() && g_Sent[0].record[0] == kNetMsgUnGarrison);
    // And back to production.
    panel->GetSwitch()->Click();
    CHILD_CHECK(!panel->GetShowOccupants());
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_PRODUCTION);
    // The choice is kept for another building only while it has occupants.
    panel->GetSwitch()->Click();
    g_UiCommander.SetSelection(Group({kTower0}));
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_ENTITY);
    CHILD_CHECK(panel->GetShowOccupants());
    CHILD_CHECK(InfoEnter(kPeasants0[2], kTower0));
    CHILD_CHECK(InfoRunUntil([&] { return g_pCAOnGarrison->GetOccupantCount(Unit(kTower0)) == 1; }));
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_OCCUPANTS);
    // Capacity 2: icons from 11 (index 10), the second place carries the
    // end marker, the figure rows show.
    CHILD_CHECK(panel->GetIcon(10)->IsVisible());
    CHILD_CHECK(panel->GetIcon(11)->GetEndMarker());
    CHILD_CHECK(!panel->GetIcon(12)->IsVisible());
    // Capacity 5 still starts at icon 11 with the figure rows below the hit
    // points, and its last place ends a row: no end marker. Capacity 6
    // starts at icon 6 without them, the end marker on its sixth place.
    SEntity* tower = Unit(kTower0);
    g_pCAOnGarrison->SetCapacity(tower, 5);
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_OCCUPANTS);
    CHILD_CHECK(!panel->GetIcon(9)->IsVisible());
    for (int i = 10; i < kInfoPanelIconCount; ++i) CHILD_CHECK(panel->GetIcon(i)->IsVisible());
    CHILD_CHECK(!panel->GetIcon(14)->GetEndMarker());
    CHILD_CHECK(panel->GetLine(1)->IsVisible());
    std::string rows;
    for (int r = 0; r < kInfoPanelRowCount; ++r)
      if (panel->GetLine(r)->IsVisible()) rows += InfoTextOf(panel->GetLine(r)) + " ";
    // The tower has no mana: its armour follows the damage.
    CHILD_CHECK(rows == "HP: Damage: Armor: ");
    g_pCAOnGarrison->SetCapacity(tower, 6);
    panel->Update();
    CHILD_CHECK(!panel->GetIcon(4)->IsVisible());
    for (int i = 5; i <= 10; ++i) CHILD_CHECK(panel->GetIcon(i)->IsVisible());
    CHILD_CHECK(!panel->GetIcon(11)->IsVisible());
    CHILD_CHECK(panel->GetIcon(10)->GetEndMarker());
    CHILD_CHECK(panel->GetIcon(5)->GetEntityId().SameEntity(uicmd_test::IdOf(kPeasants0[2])));
    for (int r = 1; r < kInfoPanelRowCount; ++r) CHILD_CHECK(!panel->GetLine(r)->IsVisible());
    // A second producer: without occupants it shows its production and the
    // choice is given up at once; with occupants it keeps the choice.
    const WORD second = CreateOf("Town Hall", 0, 20, 26);
    CHILD_CHECK(second != 0);
    SEntity* other = Unit(second);
    g_pCAProduce->Order(other, InfoTypeNamed("Peasant"), other, 0, 0);
    CHILD_CHECK(g_pCAProduce->GetQueuedCount(other) > 0);
    CHILD_CHECK(panel->GetShowOccupants());
    g_UiCommander.SetSelection(Group({second}));
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_PRODUCTION);
    CHILD_CHECK(!panel->GetShowOccupants());
    CHILD_CHECK(!panel->GetSwitch()->IsVisible());
    g_UiCommander.SetSelection(Group({kTownHall0}));
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_PRODUCTION);
    panel->GetSwitch()->Click();
    CHILD_CHECK(InfoEnter(kPeasants0[3], second));
    CHILD_CHECK(InfoRunUntil([&] { return g_pCAOnGarrison->GetOccupantCount(other) == 1; }));
    CHILD_CHECK(g_pCAProduce->GetQueuedCount(other) > 0);
    g_UiCommander.SetSelection(Group({second}));
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_OCCUPANTS);
    CHILD_CHECK(panel->GetSwitch()->IsVisible());
    CHILD_CHECK(panel->GetSwitch()->GetIcon() == panel->GetLeftArrowTexture());
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The occupants view over a garrison of the world: an occupant of two
// places fills two icons, the second disabled; an occupant that another
// player took over shows disabled and takes no click; the empty places
// follow up to the capacity.
TEST_F(InfoPanelTest, OccupantsFillTheirPlacesAndAForeignOneIsDisabled) {
  const int answer = SimTestInChild([this] {
    CHILD_CHECK(StartCommanderGame());
    SEntity* hall = Unit(kTownHall0);
    CHILD_CHECK(InfoEnter(kPeasants0[0], kTownHall0));
    CHILD_CHECK(InfoEnter(kPeasants0[1], kTownHall0));
    CHILD_CHECK(InfoRunUntil([&] { return g_pCAOnGarrison->GetOccupantCount(hall) == 2; }));
    CHILD_CHECK(g_pCAOnGarrison->GetCapacity(hall) == 10);
    SEntity* large = g_pCAOnGarrison->GetOccupant(hall, 0);
    SEntity* foreign = g_pCAOnGarrison->GetOccupant(hall, 1);
    CHILD_CHECK(large != nullptr && foreign != nullptr);
    g_pCAGarrison->SetShellValue(large, 2);
    foreign->Owner = 1;
    CHILD_CHECK(ui::UiRelationTo(1) == 0);
    auto panel = std::make_unique<CInfoPanel>();
    g_UiCommander.SetSelection(Group({kTownHall0}));
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_OCCUPANTS);
    CHILD_CHECK(panel->GetIcon(5)->GetEntityId().SameEntity(large->Id) && !panel->GetIcon(5)->IsDisabled());
    CHILD_CHECK(panel->GetIcon(6)->GetEntityId().SameEntity(large->Id) && panel->GetIcon(6)->IsDisabled());
    CHILD_CHECK(panel->GetIcon(7)->GetEntityId().SameEntity(foreign->Id) && panel->GetIcon(7)->IsDisabled());
    for (int i = 8; i < kInfoPanelIconCount; ++i) {
      CHILD_CHECK(panel->GetIcon(i)->IsVisible() && !panel->GetIcon(i)->IsSet());
      CHILD_CHECK(panel->GetIcon(i)->GetBackground() == (i - 5 < 11 ? panel->GetNumberBack(i - 5) : nullptr));
    }
    // The tenth place ends the second row: no end marker.
    CHILD_CHECK(!panel->GetIcon(14)->GetEndMarker());
    g_Sent.clear();
    panel->OnIconClick(7, false, SGuiMouseEvent());
    CHILD_CHECK(g_Sent.empty());
    panel->OnIconClick(5, false, SGuiMouseEvent());
    CHILD_CHECK(g_Sent.size() == 1 && g_Sent[0].record[0] == kNetMsgUnGarrison);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// Draws the icon alone in a device frame; the draw log then holds its quads.
bool InfoDrawIcon(CInfoPanelIcon& icon) {
  CW3Device* device = g_pGui->m_pDevice;
  if (device->BeginFrame(0, nullptr, nullptr) != XXX_OK) return false;
  GuiResetClipStack(GuiGetActiveDesktop()->GetObjectRect());
  XxxD3DNullClearCalls();
  icon.Draw();
  device->EndFrame(nullptr, nullptr, nullptr, TRUE, nullptr);
  return true;
}

bool InfoLogHas(const std::vector<std::string>& log, const std::string& prefix) {
  for (const std::string& line : log)
    if (line.rfind(prefix, 0) == 0) return true;
  return false;
}

TEST_F(InfoPanelTest, IconsDrawRankCountAndLinesAndBuildTheirToolTips) {
  const int answer = SimTestInChild([this] {
    CHILD_CHECK(StartCommanderGame());
    CInfoPanelIcon icon("Icon1");
    icon.SetObjectRect(100, 100, 140, 140);
    icon.SetPropertyFromTextByName("Frame", "NoFrame");
    for (int n = 2; n <= 5; ++n) Name(icon.GetRankTexture(n), "rank" + std::to_string(n));
    for (int n = 0; n < 8; ++n) Name(icon.GetCountTexture(n), "count" + std::to_string(n + 1));
    Name(Picture(INFOICON_HP, "hp"), "hp");
    Name(Picture(INFOICON_HP_BACK, "hpBack"), "hpBack");
    Name(Picture(INFOICON_END, "end"), "end");
    // Level index 1 shows rank picture 2; levels 0 and 5 none.
    struct SRankCase {
      LONG level;
      const char* picture;
    };
    CAttackPart* attack = CAAttack::GetAttackPart(Unit(kSwordsmen0[0]));
    CHILD_CHECK(attack != nullptr);
    const bool levels = !Unit(kSwordsmen0[0])->pType->AttackShell->levelUps.empty();
    for (const SRankCase& c : {SRankCase{0, nullptr}, SRankCase{1, "rank2 "}, SRankCase{5, nullptr}}) {
      attack->m_iLevel = c.level;
      icon.SetEntity(uicmd_test::IdOf(kSwordsmen0[0]));
      CHILD_CHECK(icon.GetRank() == (levels ? c.level + 1 : 0));
      CHILD_CHECK(InfoDrawIcon(icon));
      const std::vector<std::string> log = DrawLog();
      for (int n = 2; n <= 5; ++n) {
        const std::string name = "rank" + std::to_string(n) + " ";
        CHILD_CHECK(InfoLogHas(log, name) == (levels && c.picture != nullptr && name == c.picture));
      }
      // The hit-point line and its ground are drawn.
      CHILD_CHECK(InfoLogHas(log, "hpBack "));
      CHILD_CHECK(InfoLogHas(log, "hp "));
    }
    // The rankless type shows none.
    SEntityType* type = const_cast<SEntityType*>(Unit(kSwordsmen0[0])->pType);
    const DWORD id = type->etiIndex.dwUniqueId;
    type->etiIndex.dwUniqueId = 213420755;
    icon.SetEntity(uicmd_test::IdOf(kSwordsmen0[0]));
    CHILD_CHECK(icon.GetRank() == 0);
    type->etiIndex.dwUniqueId = id;
    // A disabled icon draws the first frame of an animated type picture and
    // no lines; an enabled one the picture itself.
    const std::string animated = "gui\\ikons\\InfoTestAnim000.gtex";
    PutPicture(animated, 32, 32, 2);
    g_GameData.m_TexturePaths.Add(CXxxString(animated.c_str()));
    SelectShell* look = InterfaceOf(kSwordsmen0[0]);
    const INT iconIndex = look->iIcon;
    look->iIcon = g_GameData.m_TexturePaths.GetCount();
    Name(Picture(animated, "anim"), "anim");
    CHILD_CHECK(InfoDrawIcon(icon));
    CHILD_CHECK(InfoLogHas(DrawLog(), "anim "));
    CHILD_CHECK(!InfoLogHas(DrawLog(), "anim#"));
    icon.SetDisabled(true);
    CHILD_CHECK(InfoDrawIcon(icon));
    CHILD_CHECK(InfoLogHas(DrawLog(), "anim#1 "));
    CHILD_CHECK(!InfoLogHas(DrawLog(), "anim "));
    CHILD_CHECK(!InfoLogHas(DrawLog(), "anim#2 "));
    CHILD_CHECK(!InfoLogHas(DrawLog(), "hp "));
    CHILD_CHECK(!InfoLogHas(DrawLog(), "hpBack "));
    icon.SetDisabled(false);
    look->iIcon = iconIndex;
    // Three items produced or waiting show the count picture for 3.
    for (float& amount : g_aPlayerRecords[0].afResources) amount = 100000.0f;
    SEntity* hall = Unit(kTownHall0);
    for (int i = 0; i < 3; ++i) g_pCAProduce->Order(hall, InfoTypeNamed("Peasant"), hall, 0, 0);
    icon.SetEntity(uicmd_test::IdOf(kTownHall0));
    CHILD_CHECK(icon.GetCount() == 3);
    CHILD_CHECK(InfoDrawIcon(icon));
    CHILD_CHECK(InfoLogHas(DrawLog(), "count3 "));
    // The tint of the entity's first effect: a faint quad of its colour over
    // the picture.
    auto tinted = [&](DWORD colour) {
      int n = 0;
      for (const gui_controls_test::SQuad& quad : Quads()) n += quad.colour == colour ? 1 : 0;
      return n;
    };
    icon.SetEntity(uicmd_test::IdOf(kSwordsmen0[0]));
    CHILD_CHECK(InfoDrawIcon(icon));
    CHILD_CHECK(tinted(0x32123456u) == 0);
    SEntityType* effect = const_cast<SEntityType*>(InfoTypeNamed("Effect Item"));
    CHILD_CHECK(effect != nullptr && effect->EntityItemType != nullptr);
    effect->EntityItemType->dwEffectColor = 0xAB123456u;
    CHILD_CHECK(g_pCAOnTrigger->AddItemTrigger(Unit(kSwordsmen0[0]), effect, uicmd_test::IdOf(kSwordsmen0[0]), nullptr,
                                               nullptr) != nullptr);
    CHILD_CHECK(InfoDrawIcon(icon));
    CHILD_CHECK(tinted(0x32123456u) == 1);
    // The end marker comes last.
    icon.SetEndMarker();
    CHILD_CHECK(InfoDrawIcon(icon));
    CHILD_CHECK(!DrawLog().empty() && DrawLog().back().rfind("end ", 0) == 0);
    // The tool tip of a unit: name and hit points, and the mana of a unit
    // that has mana.
    Unit(kSwordsmen0[0])->fHp = 37.0f;
    Unit(kSwordsmen0[0])->fMaxHp = 100.0f;
    icon.SetEntity(uicmd_test::IdOf(kSwordsmen0[0]));
    icon.BuildToolTip();
    CHILD_CHECK(std::string(icon.GetToolTip().GetText()) == "Swordsman\nHP: 37 /100");
    const WORD mage = CreateOf("Battle Mage", 0, 30, 30);
    CHILD_CHECK(mage != 0);
    Unit(mage)->fHp = 44.6f;
    Unit(mage)->fMaxHp = 120.0f;
    Unit(mage)->fMana = 12.4f;
    Unit(mage)->fMaxMana = 80.0f;
    icon.SetEntity(uicmd_test::IdOf(mage));
    icon.BuildToolTip();
    CHILD_CHECK(std::string(icon.GetToolTip().GetText()) == "Battle Mage\nHP: 45 /120\nMana: 12 /80");
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(InfoPanelTest, GroupIconsOfTheSuperGroupPickOrToggleAndTellTheirSize) {
  const int answer = SimTestInChild([this] {
    CHILD_CHECK(StartCommanderGame());
    PutTypeIcons();
    g_UiCommander.SetSelection(Group({kSwordsmen0[0], kSwordsmen0[1], kSwordsmen0[2]}));
    g_UiCommander.CreateGroup(1);
    g_UiCommander.SetSelection(Group({kTownHall0}));
    g_UiCommander.CreateGroup(2);
    g_UiCommander.SelectSuperGroup(0);
    g_UiCommander.ToggleGroupInSuperGroup(1);
    auto panel = std::make_unique<CInfoPanel>();
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_SUPERGROUP);
    CHILD_CHECK(InfoTextOf(panel->GetName()) == "Super Group 1");
    // Group 2 (icon index 6): the swordsmen's group.
    CInfoPanelIcon* icon = panel->GetIcon(6);
    CHILD_CHECK(icon->GetPicture() != nullptr || icon->IsVisible());
    icon->SetToolTip("before");
    icon->BuildToolTip();
    CHILD_CHECK(std::string(icon->GetToolTip().GetText()) == "Group 2\nContains 3 unit(s).");
    // Group 3 (icon index 7): the town hall's.
    CInfoPanelIcon* halls = panel->GetIcon(7);
    CHILD_CHECK(halls->IsSet());
    halls->BuildToolTip();
    CHILD_CHECK(std::string(halls->GetToolTip().GetText()) == "Group 3\nContains 1 building(s).");
    // The highlight frame pulses with the clock: grey at 0 ms, lighter at
    // 200 ms, darker again at 400 ms; an icon without it draws no frame.
    struct SPulse {
      DWORD now;
      DWORD colour;
    };
    auto framed = [&](CInfoPanelIcon* shown, DWORD colour) {
      if (!InfoDrawIcon(*shown)) return -1;
      int n = 0;
      for (const gui_controls_test::SQuad& quad : Quads()) n += quad.colour == colour ? 1 : 0;
      return n;
    };
    for (const SPulse& pulse : {SPulse{0, 0xFF7F7F7Fu}, SPulse{200, 0xFFE3E3E3u}, SPulse{400, 0xFFB7B7B7u}}) {
      uicmd_test::g_dwTestTick = pulse.now;
      CHILD_CHECK(framed(panel->GetIcon(6), pulse.colour) >= 4);
      CHILD_CHECK(framed(panel->GetIcon(7), pulse.colour) == 0);
    }
    // An empty group leaves the tool tip as it was.
    CInfoPanelIcon* empty = panel->GetIcon(14);
    empty->SetGroupPicture(panel->GetGroupUnitsTexture(), 0);
    empty->SetToolTip("before");
    empty->BuildToolTip();
    CHILD_CHECK(std::string(empty->GetToolTip().GetText()) == "before");
    // Group 1 is highlighted as a member of the super group, group 2 not.
    CHILD_CHECK(panel->GetIcon(6)->GetHighlight());
    CHILD_CHECK(!panel->GetIcon(7)->GetHighlight());
    CHILD_CHECK(!panel->GetIcon(5)->IsSet());
    // Ctrl toggles group 2 into the super group; a plain click selects group 1.
    SGuiMouseEvent ctrl;
    ctrl.abModifiers[0] = 1;
    panel->OnIconClick(7, false, ctrl);
    CHILD_CHECK((g_UiCommander.GetSuperGroup(0) == std::vector<int>{1, 2}));
    panel->OnIconClick(6, false, SGuiMouseEvent());
    CHILD_CHECK(SelectionIs({kSwordsmen0[0], kSwordsmen0[1], kSwordsmen0[2]}));
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(InfoPanelTest, PressingAnIconAndReleasingOutsideDoesNothing) {
  const int answer = SimTestInChild([this] {
    CHILD_CHECK(StartCommanderGame());
    auto panel = std::make_unique<CInfoPanel>();
    GuiGetActiveDesktop()->AddChild(panel.get());
    for (float& amount : g_aPlayerRecords[0].afResources) amount = 100000.0f;
    SEntity* hall = Unit(kTownHall0);
    for (int i = 0; i < 2; ++i) g_pCAProduce->Order(hall, InfoTypeNamed("Peasant"), hall, 0, 0);
    g_UiCommander.SetSelection(Group({kTownHall0}));
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_PRODUCTION);
    CInfoPanelIcon* icon = panel->GetIcon(5);
    g_Sent.clear();
    SGuiMouseEvent press;
    press.bLeftPressed = 1;
    press.bLeftHeld = 1;
    press.x = 5;
    press.y = 5;
    icon->OnMouseEvent(press);
    SGuiMouseEvent release;
    release.x = 100;
    release.y = 5;
    icon->OnMouseEvent(release);
    CHILD_CHECK(g_Sent.empty());
    CHILD_CHECK(GuiGetCapture() == nullptr);
    // Released inside: one click.
    icon->OnMouseEvent(press);
    release.x = 5;
    icon->OnMouseEvent(release);
    CHILD_CHECK(g_Sent.size() == 1);
    CHILD_CHECK((g_Sent[0].record == std::vector<BYTE>{kNetMsgCancelProduction, 0}));
    GuiGetActiveDesktop()->RemoveChild(panel.get());
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(InfoPanelTest, TheCasterShowsItsManaAndTheDetailedToolTipsFollowTheSwitch) {
  const int answer = SimTestInChild([this] {
    CHILD_CHECK(StartCommanderGame());
    const WORD mage = CreateOf("Battle Mage", 0, 30, 30);
    CHILD_CHECK(mage != 0);
    SEntity* caster = Unit(mage);
    CHILD_CHECK(caster->fMaxMana > 0.01f);
    caster->fMana = caster->fMaxMana * 0.5f;
    auto panel = std::make_unique<CInfoPanel>();
    g_UiCommander.SetSelection(Group({mage}));
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_ENTITY);
    CHILD_CHECK(InfoTextOf(panel->GetName()) == "Battle Mage");
    CHILD_CHECK(InfoTextOf(panel->GetLine(1)) == "Mana:");
    CHILD_CHECK(std::strncmp(panel->GetLineValue(1)->GetText().GetText(), "\b007CA3FF", 9) == 0);
    // The armour row carries its detailed tool tip while the switch is on.
    int armour = -1;
    for (int r = 0; r < kInfoPanelRowCount; ++r)
      if (panel->GetLine(r)->IsVisible() && InfoTextOf(panel->GetLine(r)) == "Armor:") armour = r;
    CHILD_CHECK(armour > 0);
    CHILD_CHECK(!std::string(panel->GetLineValue(armour)->GetToolTip().GetText()).empty());
    const int index = g_pConsole->FindVariable("ui_DetailedTooltip");
    CHILD_CHECK(index > 0);
    g_pConsole->SetVariable(index, "0");
    panel->Update();
    for (int r = 0; r < kInfoPanelEffectsRow; ++r)
      CHILD_CHECK(std::string(panel->GetLineValue(r)->GetToolTip().GetText()).empty());
    // The effects row closes the rows with its own ground.
    CHILD_CHECK(panel->GetLine(kInfoPanelEffectsRow)->IsVisible());
    CHILD_CHECK(panel->GetLine(kInfoPanelEffectsRow)->GetBackground() == panel->GetEffectsLineTexture());
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// What the world holds about one unit reaches its rows: a summoned unit's
// remaining life, its effects behind the detector icon, a harvester's load,
// a mine's amount and a building's blade store; an enemy's summoned unit
// shows no summon bar.
TEST_F(InfoPanelTest, TheWorldsSummonTimerEffectsDetectorAndLoadsFillTheEntityView) {
  const int answer = WithPanel([this](std::unique_ptr<CInfoPanel>& panel) {
    SEntity* unit = Unit(kSwordsmen0[0]);
    // Summoned with 20 s to live, 5 s ago.
    CHILD_CHECK(g_pCAOnTrigger->AddTimedItemTrigger(unit, 20000) != nullptr);
    g_pGameServer->m_iGameTime += 5000;
    // Two effects whose items have small icons, attached in this order.
    std::vector<CW3Texture*> pictures;
    for (const char* name : {"Effect Item", "Corrosion"}) {
      SEntityType* item = const_cast<SEntityType*>(InfoTypeNamed(name));
      CHILD_CHECK(item != nullptr && item->EntityItemType != nullptr);
      const std::string path = std::string("gui\\ikons\\InfoTest") + name[0] + ".gtex";
      PutPicture(path, 16, 16);
      g_GameData.m_TexturePaths.Add(CXxxString(path.c_str()));
      item->EntityItemType->SmallIcon.iImageIndexNormal = g_GameData.m_TexturePaths.GetCount();
      pictures.push_back(Picture(path, name));
      CHILD_CHECK(g_pCAOnTrigger->AddItemTrigger(unit, item, unit->Id, nullptr, nullptr) != nullptr);
    }
    CSightPart* sight = CASight::GetSightPart(unit);
    CHILD_CHECK(sight != nullptr);
    sight->m_Flags.dwBits |= kSightFlagDetector;
    g_UiCommander.SetSelection(Group({kSwordsmen0[0]}));
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_ENTITY);
    CHILD_CHECK(panel->GetSummonBar()->IsVisible());
    CHILD_CHECK(!panel->GetXpBar()->IsVisible());
    CHILD_CHECK(panel->GetSummonBar()->GetTotal() == 20000);
    CHILD_CHECK(panel->GetSummonBar()->GetValue() == 15000);
    CHILD_CHECK(std::string(panel->GetSummonBar()->GetText().GetText()) == "Summoned");
    const std::vector<CIconStripLabel::SItem>& strip = panel->GetLineValue(kInfoPanelEffectsRow)->GetItems();
    CHILD_CHECK(strip.size() == 3);
    CHILD_CHECK(std::string(strip[0].toolTip.GetText()) == "Detector: detects invisible units.");
    CHILD_CHECK(std::string(strip[1].toolTip.GetText()) == "Corrosion");
    CHILD_CHECK(strip[1].pPicture == pictures[1]);
    CHILD_CHECK(std::string(strip[2].toolTip.GetText()) == "Effect Item");
    CHILD_CHECK(strip[2].pPicture == pictures[0]);
    // The same frame again builds the same strip, not a longer one.
    panel->Update();
    CHILD_CHECK(panel->GetLineValue(kInfoPanelEffectsRow)->GetItems().size() == 3);
    // Without the detector flag the effects lead.
    sight->m_Flags.dwBits &= ~kSightFlagDetector;
    panel->Update();
    CHILD_CHECK(panel->GetLineValue(kInfoPanelEffectsRow)->GetItems().size() == 2);
    CHILD_CHECK(std::string(panel->GetLineValue(kInfoPanelEffectsRow)->GetItems()[0].toolTip.GetText()) == "Corrosion");
    // The enemy's summoned unit: no summon bar.
    CHILD_CHECK(g_pCAOnTrigger->AddTimedItemTrigger(Unit(kSwordsman1), 20000) != nullptr);
    g_UiCommander.SetSelection(Group({kSwordsman1}));
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_ENTITY);
    CHILD_CHECK(!panel->GetSummonBar()->IsVisible());
    // A peasant carrying 0.3 wood: the carry row shows 1 on the wood strip.
    CHarvestPart* load = g_pCAHarvest->GetHarvestPart(Unit(kPeasants0[0]));
    CHILD_CHECK(load != nullptr);
    load->m_cCarringType = 1;
    load->m_fCarringAmount[1] = 0.3f;
    g_UiCommander.SetSelection(Group({kPeasants0[0]}));
    panel->Update();
    CHILD_CHECK(InfoTextOf(panel->GetLine(1)) == "Carry:");
    CHILD_CHECK(std::string(panel->GetLineValue(1)->GetText().GetText()) == "1");
    CHILD_CHECK(panel->GetLine(1)->GetBackground() == panel->GetLineStrip(7));
    // The gold mine: its amount on the gold strip.
    g_UiCommander.SetSelection(Group({kGoldMine}));
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_ENTITY);
    CHILD_CHECK(InfoTextOf(panel->GetLine(1)) == "Amount:");
    CHILD_CHECK(panel->GetLine(1)->GetBackground() == panel->GetLineStrip(6));
    // A peasant with an empty load is not harvesting: no carry row.
    load->m_fCarringAmount[1] = 0.0f;
    g_UiCommander.SetSelection(Group({kPeasants0[0]}));
    panel->Update();
    for (int r = 0; r < kInfoPanelEffectsRow; ++r) CHILD_CHECK(InfoTextOf(panel->GetLine(r)) != "Carry:");
    // A building's blade store: the count and the limit; none without a
    // store, with a limit of 0, or without a free row.
    const WORD tower = CreateOf("Watch Tower", 0, 60, 60);
    CHILD_CHECK(tower != 0);
    SEntity* building = Unit(tower);
    CHILD_CHECK(building->apData[ED_ONBUILD] != nullptr);
    const auto bladesRow = [&panel, tower]() -> std::string {
      g_UiCommander.SetSelection(Group({tower}));
      panel->Update();
      if (panel->GetMode() != INFOPANEL_ENTITY) return "not the entity view";
      for (int r = 0; r < kInfoPanelEffectsRow; ++r)
        if (panel->GetLine(r)->IsVisible() && InfoTextOf(panel->GetLine(r)) == "Blades:")
          return panel->GetLineValue(r)->GetText().GetText();
      return "";
    };
    CHILD_CHECK(bladesRow().empty());
    SSuperWeaponBuildingCharges& store = g_pGameServer->m_pSuperWeaponControl->TakeBuildingCharges(building->Id);
    CHILD_CHECK(bladesRow().empty());
    store.iMaxCharges = 3;
    store.iCharges = 2;
    // The tower's damage and kill rows fill the rows up to row 5, so the
    // blades row does not fit; unarmed it does.
    CHILD_CHECK(bladesRow().empty());
    while (CWeapon* weapon = CAAttack::GetPrimaryWeapon(building))
      CAAttack::RemoveWeaponsOfShell(building, weapon->m_pShell);
    CHILD_CHECK(bladesRow() == "2 / 3");
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// Takes every click it is offered and counts them.
class CCountingInterceptor : public IInfoPanelClickInterceptor {
 public:
  explicit CCountingInterceptor(int* count) : m_pCount(count) {}
  bool OnEntityClick(SEntity*, BYTE) override {
    ++*m_pCount;
    return true;
  }

 private:
  int* m_pCount;
};

TEST_F(InfoPanelTest, ClickInterceptorsAreAskedBeforeTheGroupActs) {
  const int answer = SimTestInChild([this] {
    CHILD_CHECK(StartCommanderGame());
    auto panel = std::make_unique<CInfoPanel>();
    int taken = 0;
    panel->AddClickInterceptor(new CCountingInterceptor(&taken));
    g_UiCommander.SetSelection(Group({kSwordsmen0[0], kSwordsmen0[1]}));
    panel->Update();
    SGuiMouseEvent shift;
    shift.abModifiers[1] = 1;
    panel->OnIconClick(1, false, shift);
    CHILD_CHECK(taken == 1);
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 2);
    // A right click is not offered to them.
    panel->OnIconClick(1, true, SGuiMouseEvent());
    CHILD_CHECK(taken == 1);
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 1);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(InfoPanelTest, ATunnelShowsItsTravellersAndAClickUnloadsOne) {
  const int answer = SimTestInChild([this] {
    CHILD_CHECK(StartCommanderGame());
    // The town hall becomes one end of a tunnel to the tower.
    GarrisonHostPart* hall = g_pCAOnGarrison->GetHostPart(Unit(kTownHall0));
    CHILD_CHECK(hall != nullptr);
    hall->LinkPartner(uicmd_test::IdOf(kTower0), 90);
    CHILD_CHECK(g_pCAOnGarrison->GetReferencedEntity(Unit(kTownHall0)) == Unit(kTower0));
    CHILD_CHECK(InfoEnter(kPeasants0[0], kTownHall0));
    auto panel = std::make_unique<CInfoPanel>();
    g_UiCommander.SetSelection(Group({kTownHall0}));
    panel->Update();
    CHILD_CHECK(panel->GetMode() == INFOPANEL_TUNNEL);
    CHILD_CHECK(InfoTextOf(panel->GetName()) == "Tunnel");
    CHILD_CHECK(panel->GetIcon(0)->GetTravelId().SameEntity(uicmd_test::IdOf(kPeasants0[0])));
    CHILD_CHECK(panel->GetIcon(0)->GetProgress() >= 0.0f && panel->GetIcon(0)->GetProgress() <= 1.0f);
    CHILD_CHECK(!panel->GetIcon(1)->IsVisible());
    g_Sent.clear();
    panel->OnIconClick(0, false, SGuiMouseEvent());
    CHILD_CHECK(g_Sent.size() == 1 && g_Sent[0].record[0] == kNetMsgUnGarrison);
    // A click past the travellers does nothing.
    panel->OnIconClick(3, false, SGuiMouseEvent());
    CHILD_CHECK(g_Sent.size() == 1);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
