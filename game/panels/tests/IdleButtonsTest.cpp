// The idle-worker buttons and their strip: counting, cycling and selecting
// idle workers, the two key commands, and the strip's layout.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/panels/IdleButtons.h"
#include "game/panels/tests/PanelWorldSupport.h"
#include "world/attributes/control/CommandController.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/movement/MoveController.h"

namespace {

using panel_test::PanelWorldFixture;

// The window finds the types for its two kinds of button by these unique ids. SetUp gives only the
// peasants' id, so a window has one button unless a test gives the summoners' id to TT_FLYER.
constexpr DWORD kPeasantId = 15;
constexpr DWORD kSummonerId = 74;

class IdleButtonsTest : public PanelWorldFixture {
 protected:
  void SetUp() override {
    PanelWorldFixture::SetUp();
    PutPicture(ICONBUTTON_NUMBER, 48, 48);
    PutPicture("Gui\\Ikons\\worker.tga", 32, 32);
    m_Hud.icon = Picture("Gui\\Ikons\\worker.tga", "worker");
    // Workers take orders: they get command data.
    Type(TT_WORKER).SelectShell = std::make_unique<SelectShell>();
    SetUniqueId(TT_WORKER, kPeasantId);
  }

  // An idle worker of the owner at a free cell.
  SEntity* Worker(BYTE owner = 0) {
    const SHORT n = m_nPlaced++;
    // Sixteen units to a row, three cells apart: unit 17 stands at (6 + 3 * 1, 6 + 3 * 1) = (9,
    // 9).
    SEntity* unit = Place(TT_WORKER, static_cast<SHORT>(6 + 3 * (n % 16)), static_cast<SHORT>(6 + 3 * (n / 16)), owner);
    // EXPECT is used because ASSERT returns without a value and does not compile in a function
    // that returns a pointer; the next line handles the null.
    EXPECT_NE(unit, nullptr);
    if (unit == nullptr) return nullptr;
    Rest(unit);
    return unit;
  }
  // The unit stands: its move and harvest data at rest.
  static void Rest(SEntity* unit) {
    // A unit without one of the two parts is simply passed over, so this can be used for the
    // summoner as well as for workers.
    if (CAttributePart* move = g_pCAMove->GetPart(unit)) move->SetIdle();
    if (CAttributePart* harvest = g_pCAHarvest->GetPart(unit)) harvest->SetIdle();
  }
  // The window with its buttons, the peasants' first.
  std::unique_ptr<CIdleButtonsWindow> MakeWindow() {
    auto window = std::make_unique<CIdleButtonsWindow>();
    // The buttons are made for the types known at this moment, so a test must set unique ids
    // before calling MakeWindow.
    window->CreateButtons();
    return window;
  }
  static SGuiMouseEvent Click(bool ctrl = false, bool shift = false) {
    SGuiMouseEvent event = gui_controls_test::Mouse(4, 4, true, false);
    // Index 0 is Ctrl and index 1 is Shift.
    event.abModifiers[0] = ctrl ? 1 : 0;
    event.abModifiers[1] = shift ? 1 : 0;
    return event;
  }

  // Counts on through a whole test, so workers made later never land on the cells of earlier ones.
  SHORT m_nPlaced = 0;
};

TEST_F(IdleButtonsTest, KindsWithoutTheirTypeGetNoButton) {
  auto window = MakeWindow();
  ASSERT_EQ(window->GetButtons().size(), 1u);
  EXPECT_STREQ(window->GetButtons()[0]->GetName().GetText(), "IdlePeasants");
  EXPECT_EQ(window->GetButtons()[0]->GetSearchList(), IDLE_SEARCH_HARVEST);
  // The newest window is the one the global getter returns.
  EXPECT_EQ(GetIdleButtonsWindow(), window.get());
  // The summoners search the builders.
  SetUniqueId(TT_FLYER, kSummonerId);
  auto second = MakeWindow();
  ASSERT_EQ(second->GetButtons().size(), 2u);
  EXPECT_STREQ(second->GetButtons()[1]->GetName().GetText(), "IdleSummoner");
  EXPECT_EQ(second->GetButtons()[1]->GetSearchList(), IDLE_SEARCH_BUILD);
  second.reset();
  // The first window is still alive, but the getter does not fall back to it once the second is
  // gone.
  EXPECT_EQ(GetIdleButtonsWindow(), nullptr);
}

TEST_F(IdleButtonsTest, CountsTheVisionPlayersIdleWorkers) {
  auto window = MakeWindow();
  CIdleButton& button = *window->GetButtons()[0];
  button.Update();
  EXPECT_FALSE(button.IsVisible());
  EXPECT_EQ(button.GetNumber(), 0);

  SEntity* a = Worker();
  Worker();
  Worker();
  // This one belongs to player 2 and must not enter the count of 3.
  Worker(2);
  button.Update();
  EXPECT_TRUE(button.IsVisible());
  EXPECT_EQ(button.GetNumber(), 3);
  EXPECT_STREQ(button.GetText().GetText(), "3");
  EXPECT_STREQ(button.GetToolTip().GetText(), "You have 3 idle Workers");

  // One starts moving, one harvests, one gets an order: none counts.
  g_pCAMove->GetPart(a)->Activate();
  button.Update();
  EXPECT_EQ(button.GetNumber(), 2);
  // With a resting again there are three idle workers; the fourth, b, is harvesting, so the count
  // stays at 3 and not 4.
  Rest(a);
  SEntity* b = Worker();
  g_pCAHarvest->GetPart(b)->Activate();
  button.Update();
  EXPECT_EQ(button.GetNumber(), 3);
  // Seen through player 2's eyes only its worker counts.
  g_ucLocalVisionSlot = 2;
  button.Update();
  // The button follows the vision slot and not the owner of a selection, so only the Worker(2)
  // placed above is left.
  EXPECT_EQ(button.GetNumber(), 1);
}

TEST_F(IdleButtonsTest, ClicksWalkThroughTheIdleWorkers) {
  auto window = MakeWindow();
  CIdleButton& button = *window->GetButtons()[0];
  SEntity* a = Worker();
  SEntity* b = Worker();
  std::vector<std::vector<WORD>> selected;
  // Three clicks on two workers, so the last one shows the walk starting over at a.
  for (int i = 0; i < 3; ++i) {
    button.OnClick(Click());
    selected.push_back(Slots(m_Hud.selection));
  }
  const std::vector<std::vector<WORD>> expected{{a->Id.wId}, {b->Id.wId}, {a->Id.wId}};
  EXPECT_EQ(selected, expected);
  EXPECT_EQ(m_Hud.focused, (std::vector<WORD>{a->Id.wId, b->Id.wId, a->Id.wId}));
  // Shift adds the next one to the selection.
  button.OnClick(Click(false, true));
  // The last click of the loop chose a, so b is next and joins it.
  EXPECT_EQ(Slots(m_Hud.selection), (std::vector<WORD>{a->Id.wId, b->Id.wId}));
}

TEST_F(IdleButtonsTest, CtrlClickSelectsUpToAGroup) {
  struct Case {
    int workers;
    LONG selected;
  };
  // Four workers fit in one group; of twenty only the first 15 are selected.
  for (const Case& c : {Case{4, 4}, Case{20, 15}}) {
    // Each case gets a new window, so nothing a button remembers from the case before can play a
    // part.
    auto window = MakeWindow();
    std::vector<WORD> made;
    while (static_cast<int>(made.size()) < c.workers) made.push_back(Worker()->Id.wId);
    window->GetButtons()[0]->OnClick(Click(true));
    EXPECT_EQ(m_Hud.selection.iCount, c.selected) << c.workers;
    // The units kept are the first ones made, in that order.
    const std::vector<WORD> first(made.begin(), made.begin() + c.selected);
    EXPECT_EQ(Slots(m_Hud.selection), first) << c.workers;
    // Leave the world empty for the next case.
    for (WORD slot : made) g_pEntityTable[slot].Owner = 5;
  }
}

TEST_F(IdleButtonsTest, NextIdleWorkerWrapsAndAllTakesTheOnesInView) {
  SetUniqueId(TT_FLYER, kSummonerId);
  // The summoners' button searches the builders, so the flyer type gets build data, and command
  // data like the workers.
  Type(TT_FLYER).BuildShell = std::make_unique<BuildShell>();
  Type(TT_FLYER).SelectShell = std::make_unique<SelectShell>();
  auto window = MakeWindow();
  SEntity* a = Worker();
  SEntity* b = Worker();
  SEntity* summoner = Place(TT_FLYER, 40, 40, 0);
  ASSERT_NE(summoner, nullptr);
  Rest(summoner);
  ASSERT_EQ(window->GetButtons().size(), 2u);

  // The walk goes through the buttons in order: first the peasants a and b, then the summoner.
  window->SelectNextIdle();
  EXPECT_EQ(Slots(m_Hud.selection), std::vector<WORD>{a->Id.wId});
  window->SelectNextIdle();
  EXPECT_EQ(Slots(m_Hud.selection), std::vector<WORD>{b->Id.wId});
  window->SelectNextIdle();
  EXPECT_EQ(Slots(m_Hud.selection), std::vector<WORD>{summoner->Id.wId});
  // The last listed unit selected: the first comes next.
  window->SelectNextIdle();
  EXPECT_EQ(Slots(m_Hud.selection), std::vector<WORD>{a->Id.wId});
  // A selected listed unit counts as the one last chosen.
  m_Hud.selection = GroupOf({summoner});
  window->SelectNextIdle();
  EXPECT_EQ(Slots(m_Hud.selection), std::vector<WORD>{a->Id.wId});

  m_Hud.selection = GroupOf({a});
  // Nothing is in view yet, so SelectAllIdle must not select at all. The counter shows this, where
  // the selection alone could not tell an untouched group from the same one set again.
  const int before = m_Hud.selections;
  window->SelectAllIdle();
  EXPECT_EQ(m_Hud.selections, before);
  // Worker a is idle but not in view, so it is left out.
  m_Hud.inView = {b->Id.wId, summoner->Id.wId};
  window->SelectAllIdle();
  EXPECT_EQ(Slots(m_Hud.selection), (std::vector<WORD>{b->Id.wId, summoner->Id.wId}));
}

TEST_F(IdleButtonsTest, ButtonsEnterAtTheLeftAndStay) {
  SetUniqueId(TT_FLYER, kSummonerId);
  Type(TT_FLYER).BuildShell = std::make_unique<BuildShell>();
  Type(TT_FLYER).SelectShell = std::make_unique<SelectShell>();
  auto window = MakeWindow();
  // The strip starts with no width at x = 500. That right edge stays fixed and the strip grows to
  // the left.
  window->SetObjectRect(500, 600, 500, 648);
  window->Update();
  EXPECT_EQ(window->GetChildCount(), 0);
  EXPECT_EQ(window->GetObjectRect().Width(), 0);

  SEntity* summoner = Place(TT_FLYER, 40, 40, 0);
  ASSERT_NE(summoner, nullptr);
  Rest(summoner);
  window->Update();
  CIdleButton& summoners = *window->GetButtons()[1];
  CIdleButton& peasants = *window->GetButtons()[0];
  const INT w = summoners.GetObjectRect().Width();
  // Each button takes its width plus a tenth as a gap, in whole pixels: a width of 48 would give
  // 48 + 4 = 52.
  const INT step = w + w / 10;
  ASSERT_EQ(window->GetChildCount(), 1);
  EXPECT_EQ(window->GetObjectRect().left, 500 - step);
  EXPECT_EQ(window->GetObjectRect().right, 500);
  // Button positions count from the strip's left edge, so the only button is at 0 although the
  // strip itself has moved.
  EXPECT_EQ(summoners.GetObjectRect().left, 0);

  SEntity* worker = Worker();
  window->Update();
  ASSERT_EQ(window->GetChildCount(), 2);
  EXPECT_EQ(window->GetObjectRect().left, 500 - 2 * step);
  // The newcomer takes the left place and pushes the summoners one step right. On the screen they
  // stay where they were, because the strip's left edge moved by the same step.
  EXPECT_EQ(peasants.GetObjectRect().left, 0);
  EXPECT_EQ(summoners.GetObjectRect().left, step);

  // A button whose units went to work hides but keeps its place.
  g_pCAMove->GetPart(worker)->Activate();
  window->Update();
  EXPECT_FALSE(peasants.IsVisible());
  EXPECT_EQ(window->GetChildCount(), 2);
  EXPECT_EQ(summoners.GetObjectRect().left, step);

  // Clicks on the empty parts go through to the map.
  EXPECT_FALSE(window->HitTest(SPoint{2, 2}));
  // The points are relative to the strip: (2, 2) falls on the hidden peasants' button and misses,
  // while step + 2 is on the visible summoners' button.
  EXPECT_TRUE(window->HitTest(SPoint{step + 2, 2}));

  // A pause hides the strip.
  m_Hud.stateFlags = 0x400;
  // The summoner is still idle, so it is the state flag that hides the strip and not an empty
  // count.
  window->Update();
  EXPECT_FALSE(window->IsVisible());
}

}  // namespace
