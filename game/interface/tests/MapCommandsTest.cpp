// The map commands on the sample skirmish: what a click on the map sends
// in each targeting mode of the command card, and when the mode ends, in a
// child process (the game data and the game server are process-wide).
#include <gtest/gtest.h>

#include <cmath>

#include "game/interface/tests/CommandCardSupport.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "world/attributes/building/BuildController.h"

namespace card_test {

class MapCommandsTest : public gameui_test::GameUiFixture {};

MapPos Outside() {
  MapPos pos = CellNear(9, 0, 0);
  pos.sp.x = -500;
  pos.sp.y = -500;
  pos.FloatFromCell();
  return pos;
}

// The peasant's barracks at "Spec2", its placement started.
bool StartBarracksPlacement(bool paired) {
  SEntityType* barracks = TypeNamed("Barracks");
  barracks->OnBuildShell->EntityCommandButton.iImageIndexNormal = IconIndex();
  barracks->OnBuildShell->etiTunnelOtherEnd = paired ? barracks->etiIndex : SEntityTypeRef{};
  MutableType(Unit(5)->pType)->BuildShell->buildableTypes = {SBuildableType{barracks->etiIndex, 1}};
  Select({5});
  g_pGameUi->UpdateSelectionCommands();
  g_View = CViewRecorder();
  Spec(2)->Click();
  return g_pGameUi->Hud().iPressedSpec == 1;
}

TEST_F(MapCommandsTest, ClicksOnTheMapGiveTheWaitingOrder) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCardGame());
    GameUI& ui = *g_pGameUi;
    MakeRich(0);

    // Outside the playable area nothing happens, in every mode.
    Select({9, 10});
    ui.UpdateSelectionCommands();
    for (int slot : {kSlotNone, kSlotAttack, kSlotMove, kSlotPatrol}) {
      ui.CancelTargetMode();
      if (slot != kSlotNone) ui.StartBasicCommand(slot);
      ui.HandleMapCommand(nullptr, Outside());
      CHILD_CHECK(g_Sent.empty());
    }
    CHILD_CHECK(StartBarracksPlacement(false));
    ui.HandleMapCommand(nullptr, Outside());
    CHILD_CHECK(g_Sent.empty() && Status().empty());

    // A placement on an invalid site: text 134, the failure sound, the
    // placement stays.
    g_View.valid = false;
    ui.HandleMapCommand(nullptr, CellNear(5, 6, 6));
    CHILD_CHECK(Status() == TextOf(134) && Status() == "Unable to build there");
    CHILD_CHECK(g_Sounds.played == std::vector<std::string>{"placement"});
    CHILD_CHECK(ui.Hud().iPressedSpec == 1 && SentOf(kNetMsgBuild).empty());
    // A valid site: one build order, back to the first page.
    g_View.valid = true;
    ui.HandleMapCommand(nullptr, CellNear(5, 6, 6));
    CHILD_CHECK(SentOf(kNetMsgBuild).size() == 1);
    CHILD_CHECK(ui.Hud().iPressedSpec == -1);

    // A wall returns to the first page, also with multiple command.
    SetConsole("ui_MultipleCommand", "1");
    CHILD_CHECK(StartBarracksPlacement(false));
    g_View.wall = true;
    ui.Hud().bSpecSecondPage = true;
    ui.HandleMapCommand(nullptr, CellNear(5, 6, 6));
    CHILD_CHECK(!ui.Hud().bSpecSecondPage && ui.Hud().iPressedSpec == -1);
    SetConsole("ui_MultipleCommand", "0");

    // A paired building: the first valid click stores the site, the
    // second sends one order with both and ends the placement.
    CHILD_CHECK(StartBarracksPlacement(true));
    CHILD_CHECK(g_View.calls == std::vector<std::string>{"Paired"});
    ui.HandleMapCommand(nullptr, CellNear(5, 6, 6));
    CHILD_CHECK(g_View.site.kind == Complexid::KIND_MAPPOS && SentOf(kNetMsgBuildTwoSites).empty());
    ui.HandleMapCommand(nullptr, CellNear(5, 12, 6));
    CHILD_CHECK(SentOf(kNetMsgBuildTwoSites).size() == 1);
    CHILD_CHECK(ui.Hud().iPressedSpec == -1);

    // Multiple command: three moves, three queued orders, the mode stays;
    // the next pass after the key is released ends it.
    Select({9, 10});
    ui.UpdateSelectionCommands();
    SetConsole("ui_MultipleCommand", "1");
    ui.StartBasicCommand(kSlotMove);
    for (SHORT i = 0; i < 3; ++i) ui.HandleMapCommand(nullptr, CellNear(9, static_cast<SHORT>(3 + i), 3));
    const auto moves = SentOf(kNetMsgMove);
    CHILD_CHECK(moves.size() == 3);
    for (const auto& record : moves) CHILD_CHECK((Decoded<SNetMsgMove>(record).dwFlags & kNetOrderFlagQueue) != 0);
    CHILD_CHECK(ui.Hud().iPressedCommand == kSlotMove && ui.GetTargetOrderCount() == 3);
    ui.Think();
    CHILD_CHECK(ui.Hud().iPressedCommand == kSlotMove);
    SetConsole("ui_MultipleCommand", "0");
    ui.Think();
    CHILD_CHECK(ui.Hud().iPressedCommand == -1);

    // "Attack" on empty ground with two units: an attack-move.
    g_Sent.clear();
    ui.StartBasicCommand(kSlotAttack);
    ui.HandleMapCommand(nullptr, CellNear(9, 4, 4));
    CHILD_CHECK(SentOf(kNetMsgMove).size() == 1 && SentOf(kNetMsgAttack).empty());
    CHILD_CHECK(ui.Hud().iPressedCommand == -1);

    // One unit: beyond the turning reach 136, within it but out of range
    // 135, the attack staying; within range the attack goes out.
    Select({9});
    ui.UpdateSelectionCommands();
    CWeapon* weapon = CAAttack::GetPrimaryWeapon(Unit(9));
    CHILD_CHECK(weapon != nullptr && weapon->GetRange() > 0.0f);
    const float reach = weapon->m_fTurnLimit;
    ui.StartBasicCommand(kSlotAttack);
    weapon->m_fTurnLimit = 0.5f;
    ui.HandleMapCommand(Unit(kSwordsman1), Unit(kSwordsman1)->mpPos);
    CHILD_CHECK(Status() == TextOf(136));
    CHILD_CHECK(ui.Hud().iPressedCommand == kSlotAttack && g_Sent.empty());
    weapon->m_fTurnLimit = 1.0e6f;
    ui.HandleMapCommand(Unit(kSwordsman1), Unit(kSwordsman1)->mpPos);
    CHILD_CHECK(Status() == TextOf(135));
    CHILD_CHECK(ui.Hud().iPressedCommand == kSlotAttack && g_Sent.empty());
    MapPos near = Unit(9)->mpPos;
    near.fp.x += (weapon->GetMinimumRange() + weapon->GetRange()) * 0.5f;
    ui.HandleMapCommand(nullptr, near);
    CHILD_CHECK(SentOf(kNetMsgAttack).size() == 1 && ui.Hud().iPressedCommand == -1);
    weapon->m_fTurnLimit = reach;

    // Rally and unload end after one order even with multiple command.
    SetConsole("ui_MultipleCommand", "1");
    Select({kTownHall0});
    ui.UpdateSelectionCommands();
    ui.StartBasicCommand(kSlotRally);
    CHILD_CHECK(ui.Hud().iPressedCommand == kSlotRally);
    ui.HandleMapCommand(nullptr, CellNear(kTownHall0, 6, 0));
    CHILD_CHECK(SentOf(kNetMsgRally).size() == 1 && ui.Hud().iPressedCommand == -1);
    ui.Hud().iPressedCommand = kSlotDropTo;
    ui.HandleMapCommand(nullptr, CellNear(kTownHall0, 6, 0));
    CHILD_CHECK(SentOf(kNetMsgUnGarrison).size() == 1 && ui.Hud().iPressedCommand == -1);

    // A host's "Garrison": an allied unit of another player gives nothing;
    // an own unit is sent without the queue flag.
    CPlayer::SetRelation(0, 1, 0, false, false);
    g_Sent.clear();
    ui.Hud().iPressedCommand = kSlotGarrison;
    ui.HandleMapCommand(Unit(kSwordsman1), Unit(kSwordsman1)->mpPos);
    CHILD_CHECK(g_Sent.empty() && ui.Hud().iPressedCommand == kSlotGarrison);
    ui.HandleMapCommand(Unit(5), Unit(5)->mpPos);
    const auto garrisons = SentOf(kNetMsgGarrison);
    CHILD_CHECK(garrisons.size() == 1);
    CHILD_CHECK((Decoded<SNetMsgGarrison>(garrisons[0]).dwFlags & kNetOrderFlagQueue) == 0);
    SetConsole("ui_MultipleCommand", "0");
    ui.CancelTargetMode();
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

bool SeesNothing(BYTE, const MapPos&) { return false; }
bool SeesAll(BYTE, const MapPos&) { return true; }

TEST_F(MapCommandsTest, AimedSpellsRefuseFogAndWrongTargets) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCardGame());
    GameUI& ui = *g_pGameUi;
    CWeapon* weapon = CAAttack::GetPrimaryWeapon(Unit(5));
    CHILD_CHECK(weapon != nullptr);
    weapon->m_pShell->Client.EntityCommandButton.iImageIndexNormal = IconIndex();
    weapon->m_pShell->Client.EntityCommandButton.iPosition = 0;
    weapon->m_ucFireSetting = 0;
    Select({5});
    ui.UpdateSelectionCommands();
    Spec(1)->Click();
    CHILD_CHECK(ui.Hud().iPressedSpec == 0);
    // Into unseen fog with the fog shader: text 122, nothing sent, the aim
    // stays.
    SetConsole("gfx_Fogshader", "1");
    SetGameUiFogLookup(&SeesNothing);
    ui.HandleMapCommand(nullptr, CellNear(5, 4, 4));
    CHILD_CHECK(Status() == TextOf(122) && Status() == "Invalid target.");
    CHILD_CHECK(g_Sent.empty() && ui.Hud().iPressedSpec == 0);
    // Seen: the spell goes out and the card is back on its first page.
    SetGameUiFogLookup(&SeesAll);
    ui.HandleMapCommand(nullptr, CellNear(5, 4, 4));
    CHILD_CHECK(SentOf(kNetMsgAttack).size() == 1);
    CHILD_CHECK(ui.Hud().iPressedSpec == -1);
    // The spells that need an entity of the acting player's type 53: on
    // another target, text 133 with that type's name.
    for (DWORD typed : {6610475u, 6610471u}) {
      weapon->m_pShell->dwUniqueId = typed;
      ui.UpdateSelectionCommands();
      CHILD_CHECK(ui.GetSpecContent(0).dwCode / 8 == typed);
      Spec(1)->Click();
      g_Sent.clear();
      ui.HandleMapCommand(Unit(kSwordsman1), Unit(kSwordsman1)->mpPos);
      const SEntityType* required = GetPlayerEntityType(53, 0);
      std::string expected = TextOf(133);
      expected.replace(expected.find("{0}"), 3, required != nullptr ? required->szName.GetText() : "");
      CHILD_CHECK(Status() == expected);
      CHILD_CHECK(g_Sent.empty() && ui.Hud().iPressedSpec == 0);
      ui.CancelTargetMode();
    }
    SetGameUiFogLookup(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace card_test
