// The command card on the sample skirmish: the command buttons each
// selection shows, where the "Spec" items go on the two pages, and what the
// clicks on them send, in child processes (the game data and the game
// server are process-wide).
#include <gtest/gtest.h>

#include "chess/ChessComponent.h"
#include "game/interface/tests/CommandCardSupport.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/interface/CommandTooltips.h"
#include "game/interface/UiSend.h"
#include "game/players/PlayerSession.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/attributes/production/ProduceController.h"

namespace card_test {

class CommandCardTest : public gameui_test::GameUiFixture {};

TEST_F(CommandCardTest, CommandButtonsFollowTheSelection) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCardGame());
    GameUI& ui = *g_pGameUi;
    const auto repair = [](WORD slot) { return g_pCABuild->CanRepair(Unit(slot)); };
    struct SRow {
      std::vector<WORD> slots;
      std::string shown;
    };
    // A peasant and a swordsman, either one current: the peasant's "B2W"
    // and "GAR" join the soldier's commands; "REP" follows the current
    // unit alone.
    for (const std::vector<WORD>& slots : {std::vector<WORD>{5, 9}, std::vector<WORD>{9, 5}}) {
      g_UiCommander.SetSelection(Group({slots[0], slots[1]}));
      ui.UpdateSelectionCommands();
      const WORD current = g_UiCommander.GetCurrent().wId;
      std::string expected = "Attack ATG HoldPos Stop";
      if (repair(current)) expected += " REP";
      expected += " PAT B2W GAR";
      if (VisibleCommands() != expected) std::fprintf(stderr, "shown: %s\n", VisibleCommands().c_str());
      CHILD_CHECK(VisibleCommands() == expected);
    }
    // The town hall trains movers: "Rally"; nothing queued, no "Cancel".
    g_UiCommander.SetSelection(Group({kTownHall0}));
    ui.UpdateSelectionCommands();
    CHILD_CHECK(Command("Rally")->IsVisible());
    CHILD_CHECK(!Command("Cancel")->IsVisible());
    CHILD_CHECK(!Command("DropTo")->IsVisible() && !Command("Attack")->IsVisible());
    // With a product queued "Cancel" shows.
    CHILD_CHECK(g_pCAProduce->Order(Unit(kTownHall0), TypeNamed("Peasant"), nullptr, 0, 0));
    ui.FillCommandCard(g_UiCommander.GetCurrent());
    CHILD_CHECK(Command("Cancel")->IsVisible());
    // Fills one after another hide nothing that stays shown.
    g_UiCommander.SetSelection(Group({5, 9}));
    ui.UpdateSelectionCommands();
    for (CGuiButton* b : ui.Hud().apCommandButtons)
      if (b != nullptr) static_cast<CCountingButton*>(b)->hides = 0;
    for (int i = 0; i < 3; ++i) ui.FillCommandCard(g_UiCommander.GetCurrent());
    for (CGuiButton* b : ui.Hud().apCommandButtons)
      if (b != nullptr) CHILD_CHECK(static_cast<CCountingButton*>(b)->hides == 0);
    // A unit of another player: nothing to command, no "Spec" button.
    g_UiCommander.SetSelection(Group({kSwordsman1}));
    ui.UpdateSelectionCommands();
    CHILD_CHECK(VisibleCommands().empty() && SpecsAre(""));
    // Shared control (level 1): the command buttons, no "Spec" button and
    // no "Spec12".
    CPlayer::SetRelation(1, 0, 0, true, true);
    CPlayer::SetRelation(0, 1, 0, true, true);
    CHILD_CHECK(ui::UiRelationTo(1) == 1);
    ui.UpdateSelectionCommands();
    CHILD_CHECK(VisibleCommands().find("Attack") != std::string::npos);
    CHILD_CHECK(SpecsAre(""));
    // Nothing selected with no super group: no button at all.
    g_UiCommander.ClearSelection();
    ui.UpdateSelectionCommands();
    CHILD_CHECK(VisibleCommands().empty() && SpecsAre(""));
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// Twelve build items of the peasant at the given positions, each enabled
// or not (type state 2 forbids the barracks).
void GiveBuildItems(const std::vector<LONG>& positions) {
  SEntityType* peasant = MutableType(Unit(5)->pType);
  SEntityType* barracks = TypeNamed("Barracks");
  barracks->OnBuildShell->EntityCommandButton.iImageIndexNormal = IconIndex();
  peasant->BuildShell->buildableTypes.clear();
  for (LONG p : positions) peasant->BuildShell->buildableTypes.push_back(SBuildableType{barracks->etiIndex, p});
}

void ForbidBarracks(bool forbid) {
  std::vector<DWORD>& states = g_aPlayerRecords[0].adwTypeState;
  const std::size_t index = static_cast<std::size_t>(TypeNamed("Barracks")->etiIndex.index);
  if (states.size() <= index) states.resize(index + 1, 0);
  states[index] = forbid ? 2 : 0;
}

TEST_F(CommandCardTest, SpecItemsGoToTheirPositionsOnTwoPages) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCardGame());
    GameUI& ui = *g_pGameUi;
    g_UiCommander.SetSelection(Group({5}));
    // Eleven first-page items and one at 12: all first-page buttons and
    // "Spec12"; the codes are 3 + 8 x the entry's index.
    GiveBuildItems({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12});
    ui.UpdateSelectionCommands();
    CHILD_CHECK(SpecsAre("1 2 3 4 5 6 7 8 9 10 11 12"));
    CHILD_CHECK(ui.GetSpecContent(4).dwCode == 3 + 8 * 4);
    CHILD_CHECK(Spec(1)->IsToggleButton());
    // Position 11 is never shown; 14 is "Spec3" of the second page.
    GiveBuildItems({11, 14});
    ui.UpdateSelectionCommands();
    CHILD_CHECK(SpecsAre("12"));
    Spec(12)->Click();
    CHILD_CHECK(ui.Hud().bSpecSecondPage);
    CHILD_CHECK(SpecsAre("3 12"));
    CHILD_CHECK(ui.GetSpecContent(2).dwCode == 3 + 8 * 1);
    Spec(12)->Click();
    CHILD_CHECK(!ui.Hud().bSpecSecondPage);
    // The only second-page item disabled: "Spec12" stays hidden.
    GiveBuildItems({0, 13});
    ForbidBarracks(true);
    ui.UpdateSelectionCommands();
    CHILD_CHECK(SpecsAre(""));
    ForbidBarracks(false);
    ui.UpdateSelectionCommands();
    CHILD_CHECK(SpecsAre("1 12"));

    // Weapons: 1 + 8 x id used at once, 2 + 8 x id aimed (a toggle).
    GiveBuildItems({});
    CWeapon* weapon = CAAttack::GetPrimaryWeapon(Unit(5));
    CHILD_CHECK(weapon != nullptr);
    const DWORD id = static_cast<DWORD>(CAAttack::GetWeaponTypeId(Unit(5), 0));
    weapon->m_pShell->Client.EntityCommandButton.iImageIndexNormal = IconIndex();
    weapon->m_pShell->Client.EntityCommandButton.iPosition = 2;
    weapon->m_ucFireSetting = 0x20;
    ui.UpdateSelectionCommands();
    CHILD_CHECK(SpecsAre("3"));
    CHILD_CHECK(ui.GetSpecContent(2).dwCode == 1 + 8 * id && !Spec(3)->IsToggleButton());
    weapon->m_ucFireSetting = 0;
    ui.UpdateSelectionCommands();
    CHILD_CHECK(ui.GetSpecContent(2).dwCode == 2 + 8 * id && Spec(3)->IsToggleButton());
    // The shell's flag 0x100 keeps it off the card.
    weapon->m_pShell->dwFlags |= 0x100;
    ui.UpdateSelectionCommands();
    CHILD_CHECK(SpecsAre(""));
    weapon->m_pShell->dwFlags &= ~0x100u;

    // Productions of the town hall: 4 + 8 x the entry's index; its one
    // entry, the peasant, at its icon position 2.
    SEntityType* peasant = TypeNamed("Peasant");
    peasant->OnProduceShell->EntityCommandButton.iImageIndexNormal = IconIndex();
    g_UiCommander.SetSelection(Group({kTownHall0}));
    ui.UpdateSelectionCommands();
    CHILD_CHECK(SpecsAre("3"));
    CHILD_CHECK(ui.GetSpecContent(2).dwCode == 4 + 8 * 0);
    CHILD_CHECK(!Spec(3)->IsToggleButton());

    // The resurrection walk: no production entries, a resurrecting
    // producer, 30 entries in the list: positions 11 and 23 are skipped and
    // 22 are offered, all with code 4.
    SetGameUiResurrectionList([](BYTE) {
      return std::vector<SEntityTypeRef>(30, TypeNamed("Swordsman")->etiIndex);
    });
    MutableType(Unit(kTownHall0)->pType)->ProduceShell->cFlags |= 1;
    g_pCAProduce->GetProducePart(Unit(kTownHall0))->m_Table.clear();
    ui.UpdateSelectionCommands();
    CHILD_CHECK(SpecsAre("1 2 3 4 5 6 7 8 9 10 11 12"));
    CHILD_CHECK(ui.GetSpecContent(10).dwCode == 4);
    Spec(12)->Click();
    CHILD_CHECK(SpecsAre("1 2 3 4 5 6 7 8 9 10 11 12"));
    SetGameUiResurrectionList(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(CommandCardTest, ClicksSendOrStartTargeting) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCardGame());
    GameUI& ui = *g_pGameUi;
    Select({5});
    // An aimed spell clicked twice: the aim ends and nothing is sent.
    CWeapon* weapon = CAAttack::GetPrimaryWeapon(Unit(5));
    weapon->m_pShell->Client.EntityCommandButton.iImageIndexNormal = IconIndex();
    weapon->m_pShell->Client.EntityCommandButton.iPosition = 0;
    weapon->m_ucFireSetting = 0;
    ui.UpdateSelectionCommands();
    Spec(1)->Click();
    CHILD_CHECK(ui.Hud().iPressedSpec == 0 && Spec(1)->IsToggled());
    CHILD_CHECK(g_View.calls == std::vector<std::string>{"Spell"});
    Spec(1)->Click();
    CHILD_CHECK(ui.Hud().iPressedSpec == -1 && !Spec(1)->IsToggled());
    CHILD_CHECK(g_Sent.empty());
    // A hotkey for a second-page item of a unit without one: the empty
    // second page; the next first-page hotkey turns back.
    ui.PressSpecButton(14);
    CHILD_CHECK(ui.Hud().bSpecSecondPage && SpecsAre(""));
    ui.PressSpecButton(0);
    CHILD_CHECK(!ui.Hud().bSpecSecondPage);
    CHILD_CHECK(ui.Hud().iPressedSpec == 0);
    ui.CancelTargetMode();
    weapon->m_pShell->Client.EntityCommandButton.iImageIndexNormal = 0;

    // A building short of gold: the text, the sound, the button released.
    GiveBuildItems({1});
    ui.UpdateSelectionCommands();
    SetGold(0, 0.0f);
    Spec(2)->Click();
    CHILD_CHECK(Status() == TextOf(110) && Status() == "Not enough gold");
    CHILD_CHECK(g_Sounds.played == std::vector<std::string>{"lacking 0"});
    CHILD_CHECK(!Spec(2)->IsToggled() && ui.Hud().iPressedSpec == -1);
    // With gold: the placement starts; a wall type its wall, a paired type
    // its pair.
    MakeRich(0);
    SEntityType* barracks = TypeNamed("Barracks");
    struct SKind {
      DWORD flags;
      bool paired;
      const char* call;
    };
    for (const SKind& kind : {SKind{0, false, "Placement"}, SKind{0x80000, false, "Wall"}, SKind{0, true, "Paired"}}) {
      barracks->dwFlags = (barracks->dwFlags & ~0x80000u) | kind.flags;
      barracks->OnBuildShell->etiTunnelOtherEnd = kind.paired ? barracks->etiIndex : SEntityTypeRef{};
      g_View.calls.clear();
      Spec(2)->Click();
      CHILD_CHECK(g_View.calls == std::vector<std::string>{kind.call});
      CHILD_CHECK(ui.Hud().iPressedSpec == 1 && g_View.pick);
      ui.CancelTargetMode();
    }
    barracks->dwFlags &= ~0x80000u;
    barracks->OnBuildShell->etiTunnelOtherEnd = SEntityTypeRef{};

    // A product without headroom: text 119 and the food sound, and the
    // order still goes out (kind 17).
    SEntityType* peasant = TypeNamed("Peasant");
    peasant->OnProduceShell->EntityCommandButton.iImageIndexNormal = IconIndex();
    peasant->SquareBaseShell->HeadRoom[0] = -100;
    Select({kTownHall0});
    ui.UpdateSelectionCommands();
    g_Sounds.played.clear();
    Spec(3)->Click();
    CHILD_CHECK(Status() == TextOf(119));
    CHILD_CHECK(g_Sounds.played == std::vector<std::string>{"food"});
    CHILD_CHECK(SentOf(kNetMsgProduce).size() == 1);
    peasant->SquareBaseShell->HeadRoom[0] = 0;

    // "Cancel" on the producing town hall: kind 24 with 255.
    CHILD_CHECK(g_pCAProduce->Order(Unit(kTownHall0), peasant, nullptr, 0, 0));
    g_Sent.clear();
    ui.StartBasicCommand(kSlotCancel);
    CHILD_CHECK(SentOf(kNetMsgCancelProduction).size() == 1);
    CHILD_CHECK(Decoded<SNetMsgCancelProduction>(SentOf(kNetMsgCancelProduction)[0]).ucValue == 255);
    // On a selection holding only an unfinished site: kind 23 with 0 and 1.
    SEntity* site = nullptr;
    CHILD_CHECK(g_pCABuild->PlaceBuildingSite(barracks, CellNear(kTownHall0, 14, 0), Unit(5), 0, 0, &site));
    CHILD_CHECK(site != nullptr);
    g_UiCommander.SetSelection(Group({site->Id.wId}));
    g_Sent.clear();
    ui.CancelCommand();
    CHILD_CHECK(SentOf(kNetMsgSelfKill).size() == 1);
    const SNetMsgSelfKill kill = Decoded<SNetMsgSelfKill>(SentOf(kNetMsgSelfKill)[0]);
    CHILD_CHECK(kill.ucAll == 0 && kill.ucUnfinished == 1);
    // The site's own card: "Cancel" beside the barracks' training items,
    // whose tool tip says that the building is not complete yet (the site
    // trains nothing until it is built).
    ui.UpdateSelectionCommands();
    CHILD_CHECK(Command("Cancel")->IsVisible());
    CHILD_CHECK(!VisibleSpecs().empty());
    CHILD_CHECK(!g_pCAProduce->IsProducerReady(site));
    CCommandCard card;
    std::string tip;
    card.BuildProductionToolTip(site, TypeNamed("Swordsman"), tip, true);
    if (tip.find(TextOf(169)) == std::string::npos) std::fprintf(stderr, "the site's tip: %s\n", tip.c_str());
    CHILD_CHECK(!TextOf(169).empty() && tip.find(TextOf(169)) != std::string::npos);

    // A type whose select shell has flag 1 starts the attack targeting at
    // once.
    InterfaceOf(9)->dwFlags |= 1;
    Select({9});
    ui.UpdateSelectionCommands();
    CHILD_CHECK(ui.Hud().iPressedCommand == kSlotAttack);
    CHILD_CHECK(Command("Attack")->IsToggled());
    // Ending the targeting releases the button of the slot, wherever the
    // HUD keeps it.
    ui.CancelTargetMode();
    CHILD_CHECK(!Command("Attack")->IsToggled() && ui.Hud().iPressedCommand == -1);
    InterfaceOf(9)->dwFlags &= ~1u;
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(CommandCardTest, ControllersAnswerTheCard) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCardGame());
    SEntity* hall = Unit(kTownHall0);
    SEntity* peasant = Unit(5);
    // Weapons: the shell's list (-1 without an attack shell) and the
    // entity's own list.
    CHILD_CHECK(CAAttack::GetShellWeaponCount(hall) == -1);
    CHILD_CHECK(CAAttack::GetShellWeaponCount(peasant) == 1);
    CHILD_CHECK(CAAttack::GetWeaponSlotCount(peasant) == 1 && CAAttack::GetWeaponSlotCount(hall) == 0);
    // Reach: at least the minimum range and below the range.
    CWeapon* sword = CAAttack::GetPrimaryWeapon(Unit(9));
    const float range = sword->GetRange();
    CHILD_CHECK(range > 0.0f);
    sword->m_fMinRange = range * 0.25f;
    const auto at = [](float distance) {
      Complexid target;
      MapPos pos = Unit(9)->mpPos;
      pos.fp.x += distance;
      target.AssignMapPos(pos);
      return target;
    };
    CHILD_CHECK(!sword->CanReach(at(range * 0.125f)) && sword->CanReach(at(range * 0.25f)));
    CHILD_CHECK(sword->CanReach(at(range * 0.875f)));
    CHILD_CHECK(!sword->CanReach(at(range)) && !sword->CanReach(Complexid()));
    // A running chess game offers no weapon.
    CHILD_CHECK(!sword->IsUnavailable());
    g_AXChess.m_bActive = 1;
    CHILD_CHECK(sword->IsUnavailable());
    g_AXChess.m_bActive = 0;
    CHILD_CHECK(!sword->IsUnavailable());
    // The build list: the type's entries, none at the count.
    GiveBuildItems({0, 14});
    CHILD_CHECK(g_pCABuild->GetBuildItemCount(peasant) == 2 && g_pCABuild->GetBuildItemCount(hall) == 0);
    CHILD_CHECK(g_pCABuild->GetBuildEntry(peasant, 1) != nullptr && g_pCABuild->GetBuildEntry(peasant, 1)->iIconPosition == 14);
    CHILD_CHECK(g_pCABuild->GetBuildEntry(peasant, 2) == nullptr && g_pCABuild->GetBuildEntry(peasant, -1) == nullptr);
    SEntityType* barracks = TypeNamed("Barracks");
    CHILD_CHECK(CABuild::IsTypeAllowed(barracks, 0));
    ForbidBarracks(true);
    CHILD_CHECK(!CABuild::IsTypeAllowed(barracks, 0) && CABuild::IsTypeAllowed(barracks, 1));
    ForbidBarracks(false);
    // In a running chess game nothing may be built.
    g_AXChess.m_bActive = 1;
    CHILD_CHECK(!CABuild::IsTypeAllowed(barracks, 0) && !CABuild::IsTypeAllowed(barracks, kPlayerSlotCount));
    g_AXChess.m_bActive = 0;
    CHILD_CHECK(CABuild::IsTypeAllowed(barracks, 0));
    // Production: resurrecting, limited lists and their counters, the
    // current item while it is not done.
    CHILD_CHECK(!g_pCAProduce->IsResurrector(hall));
    MutableType(hall->pType)->ProduceShell->cFlags |= 1;
    CHILD_CHECK(g_pCAProduce->IsResurrector(hall) && !g_pCAProduce->IsResurrector(peasant));
    MutableType(hall->pType)->ProduceShell->cFlags &= ~1;
    ProducePart* part = g_pCAProduce->GetProducePart(hall);
    const SEntityTypeRef first = part->m_Table[0].product;
    part->m_Table[0].iStock = 3;
    part->m_Table[0].iMaxStock = 7;
    CHILD_CHECK(!g_pCAProduce->IsLimited(hall) && g_pCAProduce->GetEntryFirstCounter(hall, first) == 0);
    part->m_bStockMode = 1;
    CHILD_CHECK(g_pCAProduce->IsLimited(hall));
    CHILD_CHECK(g_pCAProduce->GetEntryFirstCounter(hall, first) == 3 && g_pCAProduce->GetEntrySecondCounter(hall, first) == 7);
    CHILD_CHECK(g_pCAProduce->GetEntryFirstCounter(hall, barracks->etiIndex) == 0);
    part->m_bStockMode = 0;
    CHILD_CHECK(!g_pCAProduce->IsCurrentCancellable(hall) && g_pCAProduce->GetCurrentItem(hall) == nullptr);
    CHILD_CHECK(g_pCAProduce->Order(hall, TypeNamed("Peasant"), nullptr, 0, 0));
    CHILD_CHECK(g_pCAProduce->IsCurrentCancellable(hall));
    g_pCAProduce->GetCurrentItem(hall)->bDone = 1;
    CHILD_CHECK(!g_pCAProduce->IsCurrentCancellable(hall));
    g_pCAProduce->GetCurrentItem(hall)->bDone = 0;
    CHILD_CHECK(g_pCAProduce->HasHeadroomFor(hall, TypeNamed("Peasant")));
    TypeNamed("Peasant")->SquareBaseShell->HeadRoom[0] = -100;
    CHILD_CHECK(!g_pCAProduce->HasHeadroomFor(hall, TypeNamed("Peasant")));
    TypeNamed("Peasant")->SquareBaseShell->HeadRoom[0] = 0;
    // A host: free room and free places, never below 0; none without
    // garrison data.
    GarrisonHostPart* host = g_pCAOnGarrison->GetHostPart(hall);
    CHILD_CHECK(host != nullptr);
    host->m_ucCapacity = 2;
    host->m_fOccupiedSpace = 0.5f;
    host->m_Garrisoner.Clear();
    host->m_Coming.Clear();
    CHILD_CHECK(g_pCAOnGarrison->GetFreeRoom(hall) == 1.5f && g_pCAOnGarrison->GetFreePlaces(hall) == 2);
    host->m_Coming.AddEntity(Unit(6));
    CHILD_CHECK(g_pCAOnGarrison->GetFreePlaces(hall) == 1);
    host->m_Garrisoner.AddEntity(Unit(7));
    CHILD_CHECK(g_pCAOnGarrison->GetFreePlaces(hall) == 0);
    host->m_Garrisoner.AddEntity(Unit(8));
    CHILD_CHECK(g_pCAOnGarrison->GetFreePlaces(hall) == 0);
    CHILD_CHECK(g_pCAOnGarrison->GetFreeRoom(peasant) == 0.0f && g_pCAOnGarrison->GetFreePlaces(peasant) == 0);
    host->m_Garrisoner.Clear();
    host->m_Coming.Clear();
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace card_test
