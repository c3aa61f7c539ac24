// The command card's buttons: when an ability, a building or a production
// is enabled, what the right click orders, when the left click fires, the
// tool tip of the automatic repair and what is drawn over the icon.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "files/Console.h"
#include "game/panels/CommandButton.h"
#include "game/panels/tests/PanelWorldSupport.h"
#include "gamedata/entities/ConstructionShells.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/attributes/control/tests/ActionTestElements.h"
#include "world/attributes/production/ProduceController.h"
#include "world/attributes/production/ProductionQueue.h"

namespace {

using panel_test::PanelWorldFixture;

// A 54 x 55 button at (100, 50).
constexpr SRect kRect{100, 50, 154, 105};

// Gives each test a world with a fake HUD, whose selection the button reads and whose order list
// records what a click asked for. Casters builds the selected units, MakeButton the button, and a
// test then changes a unit or the HUD and calls an update method to have the button's state worked
// out again. Console variables outlive a single test, so SetUp gives them known values.
class CommandButtonTest : public PanelWorldFixture {
 protected:
  void SetUp() override {
    PanelWorldFixture::SetUp();
    PutPicture("Gui\\Ikons\\ability.tga", 32, 32);
    for (int n = 1; n <= COMMANDBUTTON_COUNT_PICTURES; ++n)
      PutPicture(std::string(COMMANDBUTTON_COUNT_PREFIX) + std::to_string(n) + ".gtex", 54, 55);
    m_pIcon = Picture("Gui\\Ikons\\ability.tga", "icon");
    // A console of the test's own when none is there, deleted at the end.
    if (g_pConsole == nullptr) {
      g_pConsole = new CConsole();
      m_bOwnConsole = true;
    }
    // The index is kept so that tests can switch the variable without looking it up again, and so
    // that TearDown can put it back to 1.
    m_iFast = Variable("ui_FastSpecButtons", "1");
    Variable("ui_BuildCommand", "0");
  }
  void TearDown() override {
    // The variable is put back while the console still exists. A console that was there before the
    // test is left in place and would otherwise carry the value 0 into the next test.
    if (g_pConsole != nullptr && m_iFast > 0) g_pConsole->SetVariableText(m_iFast, "1");
    if (m_bOwnConsole) {
      delete g_pConsole;
      g_pConsole = nullptr;
    }
    PanelWorldFixture::TearDown();
  }
  static int Variable(const char* name, const char* value) {
    int index = g_pConsole->FindVariable(name);
    // An index of zero or less means the name is unknown. Registering fills in the index, and the
    // text is set in both cases because a variable that already exists may hold another value.
    if (index <= 0) g_pConsole->RegisterVariable(name, value, 0, nullptr, nullptr, &index);
    g_pConsole->SetVariableText(index, value);
    return index;
  }
  std::unique_ptr<CCommandButton> MakeButton() {
    auto button = std::make_unique<CCommandButton>("Spec1", kRect);
    button->SetPropertyByName("Icon", m_pIcon);
    return button;
  }
  // Casters of the type (unique id), armed with four weapons, the last one
  // the ability's (reload in ms, mana cost); all selected.
  std::vector<SEntity*> Casters(DWORD typeId, int count, float reloadMs = 1000.0f, float mana = 0.0f,
                                DWORD shellId = 9003, float casterMana = 0.0f) {
    // The id is given to the archer type itself, so archers placed by earlier calls change with
    // it. A test that calls this repeatedly has to take the earlier units out of the player's
    // hands.
    SetUniqueId(TT_ARCHER, typeId);
    Arm(TT_ARCHER, {Shell(9000), Shell(9001), Shell(9002), Shell(shellId, reloadMs, mana)});
    std::vector<SEntity*> units;
    SEntityIdGroup group;
    for (int i = 0; i < count; ++i) {
      // m_nPlaced counts on across calls, so each unit gets its own spot three fields from the
      // last: counts 0, 1 and 2 give x = 8, 11 and 14.
      SEntity* unit = Place(TT_ARCHER, static_cast<SHORT>(8 + 3 * m_nPlaced++), 20, 0);
      EXPECT_NE(unit, nullptr);
      unit->fMaxMana = 200.0f;
      unit->fMana = casterMana;
      units.push_back(unit);
      group.AddEntity(unit);
    }
    // The new units replace the old selection, and entry 0 becomes the current one.
    m_Hud.selection = group;
    m_Hud.current = 0;
    return units;
  }
  // Index 3 is the last of the four weapons Casters arms a unit with, the same index the tests
  // pass to SetAbility.
  static CWeapon* Ability(SEntity* unit) { return CAAttack::GetWeapon(unit, 3); }
  static SGuiMouseEvent Right() {
    SGuiMouseEvent event;
    event.x = event.y = 5;
    event.bRightPressed = event.bRightHeld = 1;
    return event;
  }
  // Counts the button's clicks.
  struct SClicks {
    // The button is given the address of the sink, so the counter has to stay alive and in place
    // as long as the button can be clicked.
    explicit SClicks(CCommandButton& button) : sink(this, &SClicks::OnClicked) { button.m_Clicked.Add(&sink); }
    INT OnClicked(CGuiButton*) {
      ++n;
      return 1;
    }
    int n = 0;
    CGuiButtonEventSink sink;
  };

  CW3Texture* m_pIcon = nullptr;
  int m_iFast = 0;
  bool m_bOwnConsole = false;
  SHORT m_nPlaced = 0;
};

// Each row sets up one subgroup and checks whether the ability looks enabled. The rows differ from
// a working case in one respect: number of casters, reload, mana or a guarded shell. Type 34 is
// tried with three casters and with two to show both sides of its limit.
TEST_F(CommandButtonTest, AbilitiesFollowTheirSubgroup) {
  struct Case {
    const char* what;
    DWORD typeId;
    int casters;
    float reloadMs;
    bool readyNone;
    float cost;
    float casterMana;
    DWORD shellId;
    bool enabled;
  };
  const Case cases[] = {
      {"three casters of a type that needs three", 34, 3, 1000.0f, false, 0.0f, 0.0f, 9003, true},
      {"two casters of a type that needs three", 34, 2, 1000.0f, false, 0.0f, 0.0f, 9003, false},
      {"two casters of the other type that needs three", 72, 2, 1000.0f, false, 0.0f, 0.0f, 9003, false},
      {"two casters of a type that needs none", 35, 2, 1000.0f, false, 0.0f, 0.0f, 9003, true},
      {"a 6 s reload with nobody ready", 35, 1, 6000.0f, true, 0.0f, 0.0f, 9003, false},
      {"a 4 s reload with nobody ready", 35, 1, 4000.0f, true, 0.0f, 0.0f, 9003, true},
      {"mana 29.9 for a cost of 30.5: whole numbers", 35, 1, 1000.0f, false, 30.5f, 30.9f, 9003, true},
      {"mana 29.9 for a cost of 30", 35, 1, 1000.0f, false, 30.0f, 29.9f, 9003, false},
      {"the comet without a type 61", 35, 1, 1000.0f, false, 0.0f, 0.0f, COMMANDBUTTON_SHELL_NEEDS_61, false},
      {"the shell 6610471 without a type 53", 35, 1, 1000.0f, false, 0.0f, 0.0f, COMMANDBUTTON_SHELL_NEEDS_53_A, false},
      {"the shell 6610475 without a type 53", 35, 1, 1000.0f, false, 0.0f, 0.0f, COMMANDBUTTON_SHELL_NEEDS_53_B, false},
  };
  for (const Case& c : cases) {
    // Leaves a gap in the row between cases: the first case stands at x = 11, 14 and 17, the
    // second starts at 23.
    m_nPlaced = static_cast<SHORT>(m_nPlaced + 1);
    std::vector<SEntity*> units = Casters(c.typeId, c.casters, c.reloadMs, c.cost, c.shellId, c.casterMana);
    // The last shot was 1000 ms ago, as the quarter of a 4000 ms reload in the shade test shows.
    // So 5 s remain of the 6 s reload and 3 s of the 4 s one, and only the longer reload disables
    // the button.
    if (c.readyNone)
      for (SEntity* unit : units) Ability(unit)->m_fLastShotTime = 4000.0f;
    auto button = MakeButton();
    button->SetAbility(units.front(), 3);
    EXPECT_TRUE(button->IsAbility()) << c.what;
    EXPECT_EQ(button->GetWeapon(), Ability(units.front())) << c.what;
    EXPECT_EQ(button->GetOwnDisabled(), !c.enabled) << c.what;
    // The look only: the GUI's own disabled state stays clear.
    EXPECT_FALSE(button->IsDisabled()) << c.what;
    // Units of a finished case go to player 5. Left with player 0, they would share the type id of
    // later casters.
    for (SEntity* unit : units) unit->Owner = 5;
  }
}

// The player owns no entity of the guard type itself, only of the type it upgrades into, so an
// enabled button shows that the upgrade is followed.
TEST_F(CommandButtonTest, GuardedAbilitiesNeedTheirTypeOrItsUpgrade) {
  struct Case {
    DWORD shellId;
    DWORD guardType;
  };
  for (const Case& c : {Case{COMMANDBUTTON_SHELL_NEEDS_61, 61}, Case{COMMANDBUTTON_SHELL_NEEDS_53_A, 53}}) {
    std::vector<SEntity*> units = Casters(35, 1, 1000.0f, 0.0f, c.shellId);
    // The guard type upgrades into the building type; the vision player
    // owns a building.
    SetUniqueId(TT_TOWER, c.guardType);
    // The building gets an id of its own, 561 or 553, so it cannot pass for the guard type 61 or
    // 53 directly.
    SetUniqueId(TT_BUILDING, 500 + c.guardType);
    Type(TT_TOWER).etiLevelUp = Type(TT_BUILDING).etiIndex;
    SEntity* building = Place(TT_BUILDING, 40, 40, 0);
    ASSERT_NE(building, nullptr);
    auto button = MakeButton();
    button->SetAbility(units.front(), 3);
    EXPECT_FALSE(button->GetOwnDisabled()) << c.guardType;
    // Another player's building does not count.
    building->Owner = 2;
    // The owner was changed behind the button's back; the state follows only once it is worked out
    // again.
    button->UpdateAbilityState(0);
    EXPECT_TRUE(button->GetOwnDisabled()) << c.guardType;
    for (SEntity* unit : units) unit->Owner = 5;
  }
}

TEST_F(CommandButtonTest, RightClickSwitchesAutocastEvenWhenDisabled) {
  std::vector<SEntity*> units = Casters(34, 2);
  // The flag is set on both casters before SetAbility, which reads it to decide whether the
  // ability is autocastable.
  for (SEntity* unit : units) Ability(unit)->m_dwFlags |= kAttackWeaponSwitchable;
  auto button = MakeButton();
  button->SetAbility(units.front(), 3);
  ASSERT_TRUE(button->GetOwnDisabled());
  ASSERT_TRUE(button->IsAutocastable());
  // Under the mouse the disabled button builds its tool tip.
  GuiGetActiveDesktop()->AddChild(button.get());
  GuiSetObjectUnderMouse(button.get());
  DrawAlone(*button);
  // The text comes from the HUD's record of the ability; its last number is the autocast state, 0
  // for off here and 2 for mixed further down.
  EXPECT_STREQ(button->GetToolTip().GetText(), "ability 9003 mana 1 autocast 0");
  EXPECT_EQ(button->OnMouseEvent(Right()), 1);
  EXPECT_EQ(m_Hud.orders, std::vector<std::string>{"autocast 9003 1"});

  // All on: off. Mixed: the marker stands still and the click turns it on.
  for (SEntity* unit : units) Ability(unit)->m_dwFlags |= kAttackWeaponSwitchedOn;
  button->UpdateAbilityState(0);
  EXPECT_FALSE(button->GetMixed());
  button->OnMouseEvent(Right());
  // Only the second caster is switched off, so the subgroup is mixed. The marker is then shown,
  // but GetAutocastOn is false.
  Ability(units[1])->m_dwFlags &= ~kAttackWeaponSwitchedOn;
  button->UpdateAbilityState(0);
  EXPECT_TRUE(button->GetMixed());
  DrawAlone(*button);
  EXPECT_TRUE(button->GetAutocast());
  EXPECT_FALSE(button->GetAutocastOn());
  EXPECT_STREQ(button->GetToolTip().GetText(), "ability 9003 mana 1 autocast 2");
  button->OnMouseEvent(Right());
  // The list is never cleared in this test, so it holds all three right clicks in order: off to
  // on, on to off, mixed to on.
  EXPECT_EQ(m_Hud.orders, (std::vector<std::string>{"autocast 9003 1", "autocast 9003 0", "autocast 9003 1"}));
  // The desktop and the mouse state still point at the button, which the unique_ptr deletes at the
  // end of the test. Both have to let go first.
  GuiSetObjectUnderMouse(nullptr);
  GuiGetActiveDesktop()->RemoveChild(button.get());
}

// With the variable at 1 the press itself clicks and the release adds nothing. At 0 the click
// waits for a release inside the button; x = 90 lies outside its width of 54, so that release
// counts for nothing.
TEST_F(CommandButtonTest, FastButtonsFireOnThePress) {
  std::vector<SEntity*> units = Casters(35, 1);
  auto button = MakeButton();
  button->SetAbility(units.front(), 3);
  ASSERT_FALSE(button->GetOwnDisabled());
  SClicks clicks(*button);
  const SGuiMouseEvent press = gui_controls_test::Mouse(5, 5, true, true);
  const SGuiMouseEvent release = gui_controls_test::Mouse(5, 5, false, false);
  const SGuiMouseEvent releaseOutside = gui_controls_test::Mouse(90, 5, false, false);

  button->OnMouseEvent(press);
  EXPECT_EQ(clicks.n, 1);
  button->OnMouseEvent(release);
  EXPECT_EQ(clicks.n, 1);

  g_pConsole->SetVariableText(m_iFast, "0");
  button->OnMouseEvent(press);
  EXPECT_EQ(clicks.n, 1);
  button->OnMouseEvent(release);
  EXPECT_EQ(clicks.n, 2);
  button->OnMouseEvent(press);
  button->OnMouseEvent(releaseOutside);
  EXPECT_EQ(clicks.n, 2);

  // Disabled: nothing fires, and a held capture is let go.
  button->OnMouseEvent(press);
  // The button is disabled between press and release, when it may still hold the mouse capture.
  // The release must end the capture without a click.
  button->SetDisabled(true);
  button->OnMouseEvent(release);
  EXPECT_EQ(clicks.n, 2);
  EXPECT_NE(GuiGetCapture(), button.get());
}

TEST_F(CommandButtonTest, StockShowsItsCountOrItsProgress) {
  SetUniqueId(TT_SOLDIER, 4400);
  Type(TT_SOLDIER).OnProduceShell = std::make_unique<OnProduceShell>();
  SProduceableType product;
  product.eti = Type(TT_SOLDIER).etiIndex;
  product.iMaxAmount = 20;
  Type(TT_BUILDING).ProduceShell->produceableTypes = {product};
  SEntity* producer = Place(TT_BUILDING, 30, 30, 0);
  ASSERT_NE(producer, nullptr);
  // Marks the producer as fully built, so that construction cannot be what disables the button.
  if (OnBuildPart* part = g_pCAOnBuild->GetOnBuildPart(producer)) part->Progress = kOnBuildComplete;
  m_Hud.selection = GroupOf({producer});
  auto button = MakeButton();
  button->SetProduce(producer, &Type(TT_SOLDIER));
  ASSERT_NE(button->GetStockEntry(), nullptr);
  EXPECT_FALSE(button->GetOwnDisabled());
  SClicks clicks(*button);

  // A stock of 12 is above the highest picture looked for here: picture 9 stands for it and is
  // drawn once over the whole button.
  button->GetStockEntry()->iStock = 12;
  DrawAlone(*button);
  const DWORD nine = IdOf(button->GetCountPicture(9));
  int counts = 0;
  for (const gui_controls_test::SQuad& quad : Quads()) {
    if (quad.texture != nine) continue;
    ++counts;
    EXPECT_EQ(quad.dest, kRect);
  }
  EXPECT_EQ(counts, 1);
  button->OnMouseEvent(gui_controls_test::Mouse(5, 5, true, true));
  EXPECT_EQ(clicks.n, 1);

  // None in stock: the shade of the progress (a quarter done covers
  // three quarters of the inner height), and clicks do nothing.
  button->GetStockEntry()->iStock = 0;
  // The inner height is 55 - 2 * 2 = 51 rows, and 0.75 * 51 = 38.25 gives 38 shaded rows, from y =
  // 52 to 90. The shade shrinks upwards as the progress grows.
  button->GetStockEntry()->fAccumulator = 0.25f;
  DrawAlone(*button);
  int shades = 0;
  for (const gui_controls_test::SQuad& quad : Quads()) {
    if (quad.colour != COMMANDBUTTON_SHADE_COLOUR) continue;
    ++shades;
    EXPECT_EQ(quad.dest, (SRect{kRect.left + 2, kRect.top + 2, kRect.right - 2, kRect.top + 2 + 38}));
  }
  EXPECT_EQ(shades, 1);
  button->OnMouseEvent(gui_controls_test::Mouse(5, 5, true, true));
  EXPECT_EQ(clicks.n, 1);

  // A list-only producer and a type without a limit record: disabled.
  Type(TT_BUILDING).ProduceShell->cFlags |= kProduceShellListOnly;
  m_Hud.limitRecord = false;
  // The list-only flag stays set for both checks, so the limit record alone makes the difference
  // between disabled and enabled.
  button->UpdateProduceState();
  EXPECT_TRUE(button->GetOwnDisabled());
  m_Hud.limitRecord = true;
  button->UpdateProduceState();
  EXPECT_FALSE(button->GetOwnDisabled());
}

TEST_F(CommandButtonTest, AbilityShadeCoversTheReloadStillToGo) {
  std::vector<SEntity*> units = Casters(35, 1, 4000.0f);
  // A quarter of the reload done: three quarters of 51 rows shaded.
  Ability(units.front())->m_fLastShotTime = 4000.0f;
  auto button = MakeButton();
  button->SetAbility(units.front(), 3);
  ASSERT_FALSE(button->GetReady());
  DrawAlone(*button);
  int shades = 0;
  for (const gui_controls_test::SQuad& quad : Quads()) {
    if (quad.colour != COMMANDBUTTON_SHADE_COLOUR) continue;
    ++shades;
    EXPECT_EQ(quad.dest, (SRect{kRect.left + 2, kRect.top + 2, kRect.right - 2, kRect.top + 2 + 38}));
  }
  EXPECT_EQ(shades, 1);
}

TEST_F(CommandButtonTest, AutoRepairToolTipAndOrders) {
  std::vector<SEntity*> workers;
  SEntityIdGroup group;
  for (SHORT i = 0; i < 2; ++i) {
    SEntity* worker = Place(TT_WORKER, static_cast<SHORT>(10 + 3 * i), 40, 0);
    ASSERT_NE(worker, nullptr);
    workers.push_back(worker);
    group.AddEntity(worker);
  }
  m_Hud.selection = group;
  // Switches a worker's automatic repair directly through its repair thinker, without an order, so
  // that the HUD's order list holds only what the button sent.
  auto repair = [&](SEntity* worker, bool on) {
    CEntityThinker* thinker = g_pCABuild->GetBuildPart(worker)->GetRepairThinker();
    if (on)
      thinker->Activate();
    else
      thinker->SetIdle();
  };
  auto button = MakeButton();
  button->SetCommand("cmd_AutoRepair");
  const std::string head = std::string("\bFFFEFEFE") + "Repair buildings and mechanical units.";
  const std::string tail = "\n\v\bFF65E200Autocast: ";
  struct Case {
    bool first, second;
    const char* state;
    const char* order;
  };
  // The order follows the last unit walked: mixed with the last one off
  // turns it on.
  for (const Case& c : {Case{true, false, "mixed", "autorepair 1"}, Case{false, true, "mixed", "autorepair 0"},
                        Case{true, true, "on", "autorepair 0"}, Case{false, false, "off", "autorepair 1"}}) {
    repair(workers[0], c.first);
    repair(workers[1], c.second);
    // Setting the button again makes it read both workers' states anew. The tool tip reports the
    // whole group, while the order is the opposite of the last worker's state.
    button->SetAutoRepair(workers[0]);
    EXPECT_EQ(button->BuildToolTip(), head + tail + c.state) << c.state;
    m_Hud.orders.clear();
    button->OnMouseEvent(Right());
    EXPECT_EQ(m_Hud.orders, std::vector<std::string>{c.order}) << c.state;
  }
  // The hotkey of the command card's group, else of the unit type's group.
  m_Hud.keys["Worker/cmd_AutoRepair"] = "R";
  EXPECT_EQ(button->BuildToolTip(), head + "\nHotkey:  R" + tail + "off");
  m_Hud.keys["CommandCard/cmd_AutoRepair"] = "Ctrl+R";
  EXPECT_EQ(button->BuildToolTip(), head + "\nHotkey:  Ctrl+R" + tail + "off");
}

TEST_F(CommandButtonTest, BuildButtonsFollowTheTypesConditionAndShowTheMarker) {
  SEntity* worker = Place(TT_WORKER, 12, 40, 0);
  ASSERT_NE(worker, nullptr);
  m_Hud.selection = GroupOf({worker});
  auto button = MakeButton();
  const int marker = Variable("ui_BuildCommand", "1");
  struct Case {
    const char* what;
    int result;  // the condition's answer; -1: no condition
    bool enabled;
  };
  for (const Case& c :
       {Case{"no condition", -1, true}, Case{"a condition met", 1, true}, Case{"a condition not met", 0, false}}) {
    SActionTreeRef& condition = Type(TT_BUILDING).OnBuildShell->pTgAC_Condition;
    // The building type outlives each pass, so the chain of the pass before is released before a
    // new one is stored.
    condition.ReleaseChain();
    // A result of -1 leaves the condition without a chain, which counts as met. Otherwise a single
    // test element answers with the given result.
    if (c.result >= 0) {
      auto* chain = XxxNewStruct<_TgActionChain>(0);
      chain->AddElement(NewTestElement<CTestResultElement>("condition", 0.0f, 0.0f, 0u, static_cast<BYTE>(c.result)));
      condition.pChain = chain;
    }
    button->SetBuild(worker, &Type(TT_BUILDING));
    EXPECT_TRUE(button->IsBuild()) << c.what;
    EXPECT_EQ(button->GetOwnDisabled(), !c.enabled) << c.what;
    // With ui_BuildCommand an enabled build button shows the running marker.
    DrawAlone(*button);
    EXPECT_EQ(button->GetAutocast(), c.enabled) << c.what;
    EXPECT_EQ(button->GetAutocastOn(), c.enabled) << c.what;
  }
  g_pConsole->SetVariableText(marker, "0");
  DrawAlone(*button);
  EXPECT_FALSE(button->GetAutocast());
  // No type: nothing to build.
  button->SetBuild(worker, nullptr);
  EXPECT_TRUE(button->GetOwnDisabled());
}

TEST_F(CommandButtonTest, AStaleUnitLeavesTheButtonDisabled) {
  std::vector<SEntity*> units = Casters(35, 1);
  auto button = MakeButton();
  button->SetAbility(units.front(), 3);
  ASSERT_FALSE(button->GetOwnDisabled());
  const DWORD number = units.front()->Id.uqId;
  // The unit's number no longer matches the one the button was set with, so the button must treat
  // the unit as gone. Drawing in this state has to work as well, and the old number is put back
  // before the world is taken down.
  units.front()->Id.uqId = number + 1000;
  button->UpdateAbilityState(0);
  EXPECT_TRUE(button->GetOwnDisabled());
  DrawAlone(*button);
  units.front()->Id.uqId = number;
}

}  // namespace
