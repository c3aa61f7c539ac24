// The HUD's reading of the game server's messages on the started sample
// skirmish: attack notices and their suppression by place and time, the
// resource warnings shared over the whole map, the selection changes of a
// death, a replacement and a unit taken back, and the completion,
// research and training lines, in a child process (the game data and the
// game server are process-wide).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "game/interface/ClientMessagesWindow.h"
#include "game/interface/HudNotices.h"
#include "game/interface/UiHooks.h"
#include "game/interface/UiSend.h"
#include "game/interface/tests/CommandCardSupport.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "game/panels/HeroPanel.h"
#include "game/panels/PanelHud.h"
#include "game/panels/SuperWeaponWindow.h"
#include "world/attributes/garrison/GarrisonController.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/entities/EntityTypes.h"

namespace card_test {
namespace {

class HudServerNoticesTest : public gameui_test::GameUiFixture {};

constexpr LONG kDrillTraining = 1015;

struct SServerRow {
  BYTE kind;
  WORD first;
  WORD second;
  LONG value1;
};

void PostServer(const SServerRow& row) {
  SHudServerMessageView view;
  view.kind = row.kind;
  if (row.first != 0) view.first = uicmd_test::IdOf(row.first);
  if (row.second != 0) view.second = uicmd_test::IdOf(row.second);
  view.value1 = row.value1;
  bool invalid = false, garrison = false;
  g_pGameUi->HandleServerMessage(view, &invalid, &garrison);
}

// The place of the message ring's next line (each line moves it by one,
// also once the ring of eight is full).
std::size_t TextCount() {
  const CClientMessagesWindow* messages = g_pGameUi->GetClientMessages();
  return static_cast<std::size_t>((messages->GetStart() + messages->GetCount()) % 8);
}

// The texts the message list gained since that place (fewer than eight).
std::vector<std::string> TextsSince(std::size_t before) {
  const std::vector<std::string> all = g_pGameUi->GetClientMessages()->GetTexts();
  const std::size_t added = (TextCount() + 8 - before) % 8;
  return std::vector<std::string>(all.end() - static_cast<std::ptrdiff_t>(added), all.end());
}

TEST_F(HudServerNoticesTest, NoticesOfAttacksAndResourcesAreSuppressedByPlaceAndTime) {
  const int answer = SimTestInChild([] {
    ui::InstallGameControlCalls();
    CHILD_CHECK(StartCommanderGame() && g_pGameUi != nullptr);
    gameui_test::CLoopRecorder clock;
    clock.gameTime = 100000;
    SetGameUiLoopCalls(&clock);
    CHILD_CHECK(ui::ViewPlayer() == 0);
    ui::HudSoundLog().clear();
    // A peasant of player 0 far from the camera at the base.
    const WORD far = CreateOf("Peasant", 0, 200, 200);
    const WORD farther = CreateOf("Peasant", 0, 204, 200);
    CHILD_CHECK(far != 0 && farther != 0);
    CHILD_CHECK(!ui::globals::IsEntityInView(Unit(far)) && ui::globals::IsEntityInView(Unit(kPeasants0[0])));
    const struct {
      SServerRow row;
      DWORD advanceMs;
      std::vector<std::string> texts;
    } rows[] = {
        // An attack on a peasant on screen: no text, but the place is
        // taken, and a second attack beside it shows nothing either.
        {{9, kPeasants0[0], kSwordsman1, 0}, 0, {""}},
        {{9, kPeasants0[1], kSwordsman1, 0}, 1000, {}},
        // An enemy attacks a peasant off screen: a line and the sound.
        {{9, far, kSwordsman1, 0}, 0, {"Units under attack!"}},
        // A second attack within 20 cells within 15 s: nothing new.
        {{9, farther, kSwordsman1, 0}, 15000, {}},
        // One past the 15 s the notice comes again.
        {{9, farther, kSwordsman1, 0}, 1, {"Units under attack!"}},
        // An attack on another player's unit is no ally's.
        {{9, kSwordsman1, kPeasants0[0], 0}, 20000, {}},
        // Two gatherers at different mines: one warning on the whole map;
        // the depletion shares its key.
        {{26, kPeasants0[2], 0, 0}, 0, {"Warning: resources low."}},
        {{26, kPeasants0[3], 0, 0}, 1000, {}},
        {{27, kPeasants0[3], 0, 0}, 1000, {}},
        {{28, kPeasants0[3], 0, 0}, 43000, {}},
        {{27, kPeasants0[3], 0, 0}, 1, {"Warning: resources depleted."}},
        // Another player's gatherer warns nobody here.
        {{26, kSwordsman1, 0, 0}, 50000, {}},
        // The hall completes a building of its own; the enemy's goes unseen.
        {{15, kTownHall0, 0, 0}, 0, {"Town Hall completed!"}},
        {{15, kSwordsman1, 0, 0}, 0, {}},
        // A unit trained by the hall that nobody sees is "ready".
        {{20, kTownHall0, 0, static_cast<LONG>(TypeNamed("Peasant")->etiIndex.dwUniqueId)}, 0, {"Peasant ready!"}},
        // A type id that names no type shows nothing.
        {{20, kTownHall0, 0, 0x7FFFFFF0}, 0, {}},
        // Kind 42 is read and does nothing.
        {{42, kTownHall0, kPeasants0[0], 0}, 0, {}},
        // A research done: its own name; the same research again beside
        // it within 15 s is suppressed, one past them it shows again.
        {{20, kTownHall0, 0, kDrillTraining}, 0, {"Drill Training researched!"}},
        {{20, kTownHall0, 0, kDrillTraining}, 15000, {}},
        {{20, kTownHall0, 0, kDrillTraining}, 1, {"Drill Training researched!"}},
        // Another player's research says nothing here.
        {{20, kSwordsman1, 0, kDrillTraining}, 20000, {}},
    };
    int line = 0;
    for (const auto& row : rows) {
      clock.gameTime += row.advanceMs;
      const std::size_t before = TextCount();
      PostServer(row.row);
      const std::vector<std::string> texts = TextsSince(before);
      if (texts != row.texts) {
        std::fprintf(stderr, "row %d: %zu texts%s%s\n", line, texts.size(), texts.empty() ? "" : ", first ",
                     texts.empty() ? "" : texts[0].c_str());
        return 10 + line;
      }
      ++line;
    }
    // A research whose production is a level-up names its producer.
    GetEntityTypeByUniqueId(kDrillTraining)->OnProduceShell->cFlags |= 2;
    clock.gameTime += 20000;
    std::size_t before = TextCount();
    PostServer({20, kTownHall0, 0, kDrillTraining});
    CHILD_CHECK(TextsSince(before) == std::vector<std::string>{"Town Hall completed!"});
    const std::vector<std::string>& sounds = ui::HudSoundLog();
    CHILD_CHECK(sounds.size() >= 4);
    CHILD_CHECK(sounds[0] == "attacked" && sounds[1] == "attacked");
    CHILD_CHECK(sounds[2].rfind("resource ", 0) == 0 && sounds[3].rfind("depleted ", 0) == 0);
    const std::vector<std::string> last(sounds.end() - 3, sounds.end());
    CHILD_CHECK((last == std::vector<std::string>{"research", "research", "levelup"}));
    SetGameUiLoopCalls(nullptr);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(HudServerNoticesTest, DeathsReplacementsAndUnitsTakenBackChangeTheSelection) {
  const int answer = SimTestInChild([] {
    ui::InstallGameControlCalls();
    CHILD_CHECK(StartCommanderGame() && g_pGameUi != nullptr);
    // A selected unit dies: it leaves the selection; an unselected one
    // changes nothing.
    g_UiCommander.SetSelection(Group({kPeasants0[0], kPeasants0[1]}));
    PostServer({1, kPeasants0[2], 0, 0});
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 2);
    PostServer({1, kPeasants0[0], 0, 0});
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 1);
    CHILD_CHECK(!g_UiCommander.IsSelected(uicmd_test::IdOf(kPeasants0[0])));
    CHILD_CHECK(g_UiCommander.IsSelected(uicmd_test::IdOf(kPeasants0[1])));
    // The current unit is replaced: the new one stands in its place and
    // its type takes the focus.
    g_UiCommander.SetSelection(Group({kPeasants0[1]}));
    PostServer({8, kPeasants0[1], kSwordsmen0[0], 0});
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 1);
    CHILD_CHECK(g_UiCommander.IsSelected(uicmd_test::IdOf(kSwordsmen0[0])));
    CHILD_CHECK(g_UiCommander.GetFocusType() == Unit(kSwordsmen0[0])->pType->etiIndex);
    // A replacement of a unit that is not current changes nothing.
    PostServer({8, kPeasants0[2], kArchers0[0], 0});
    CHILD_CHECK(!g_UiCommander.IsSelected(uicmd_test::IdOf(kArchers0[0])));
    // A selected unit that went inside is set aside; taken back it joins
    // the selection again. A unit never selected and an enemy's do not.
    g_UiCommander.SetSelection(Group({kArchers0[0], kArchers0[1]}));
    PostServer({5, kArchers0[1], 0, 0});
    CHILD_CHECK(!g_UiCommander.IsSelected(uicmd_test::IdOf(kArchers0[1])));
    PostServer({13, kArchers0[1], 0, 0});
    CHILD_CHECK(g_UiCommander.IsSelected(uicmd_test::IdOf(kArchers0[1])));
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 2);
    PostServer({13, kArchers0[2], 0, 0});
    PostServer({13, kSwordsman1, 0, 0});
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 2);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// A selected unit that goes inside (kind 11, the host second): a worker
// that walks into its mine to harvest stays selected with the others; a
// unit inside without a harvest target is sent anew with the selection,
// which sets it aside.
TEST_F(HudServerNoticesTest, WorkersEnteringTheirMineKeepTheSelection) {
  constexpr WORD kMine = 31;  // the gold mine beside player 0's base
  const int answer = SimTestInChild([] {
    ui::InstallGameControlCalls();
    CHILD_CHECK(StartCommanderGame() && g_pGameUi != nullptr && g_pCAHarvest != nullptr && g_pCAGarrison != nullptr);
    CHILD_CHECK(std::string(Unit(kMine)->pType->szName.GetText()) == "Gold Mine");
    g_pGameUi->SubscribeMessages();
    const WORD workers[] = {kPeasants0[0], kPeasants0[1], kPeasants0[2]};
    g_UiCommander.SetSelection(Group({workers[0], workers[1], workers[2]}));
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 3);
    CHILD_CHECK(g_pCAHarvest->StartHarvest(Unit(workers[0]), Unit(kMine), 0, 0, 0));
    const auto inside = [](WORD slot) { return g_pCAGarrison->GetGarrisonedFlag(Unit(slot)); };
    // The worker walks to the mine and goes in; the interface reads the
    // server's messages after every frame, as its pass does.
    int frames = 0;
    for (; frames < 900 && !inside(workers[0]); ++frames) {
      AdvanceSessionTestClockUs(33334);
      g_pGameServer->Think();
      g_pGameUi->UpdateHud();
    }
    CHILD_CHECK(inside(workers[0]) && g_pCAHarvest->HasValidTarget(Unit(workers[0])));
    g_pGameUi->UpdateHud();
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 3);
    for (WORD slot : workers) CHILD_CHECK(g_UiCommander.IsSelected(uicmd_test::IdOf(slot)));
    // An enemy's unit and a unit outside the selection change nothing.
    PostServer({11, kSwordsman1, kMine, 0});
    PostServer({11, kPeasants0[3], kMine, 0});
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 3);
    // Inside without a harvest target: the selection is sent again and
    // the unit inside is set aside.
    g_pCAHarvest->StopHarvest(Unit(workers[0]));
    CHILD_CHECK(!g_pCAHarvest->HasValidTarget(Unit(workers[0])) && inside(workers[0]));
    PostServer({11, workers[0], kMine, 0});
    CHILD_CHECK(!g_UiCommander.IsSelected(uicmd_test::IdOf(workers[0])));
    CHILD_CHECK(g_UiCommander.IsSelected(uicmd_test::IdOf(workers[1])));
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(HudServerNoticesTest, DeathsPassTheAimOnOrEndItKindSevenPurgesTheGroupsAndHeroesFollow) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCardGame());
    GameUI& ui = *g_pGameUi;
    // The peasants' weapon aimed from the first "Spec" button.
    CWeapon* weapon = CAAttack::GetPrimaryWeapon(Unit(kPeasants0[0]));
    CHILD_CHECK(weapon != nullptr);
    WeaponShell* shell = weapon->m_pShell;
    shell->Client.EntityCommandButton.iImageIndexNormal = IconIndex();
    shell->Client.EntityCommandButton.iPosition = 0;
    for (const WORD slot : kPeasants0) CAAttack::GetPrimaryWeapon(Unit(slot))->m_ucFireSetting = 0;
    const auto aim = [&ui](std::initializer_list<WORD> slots) {
      Select(slots);
      ui.UpdateSelectionCommands();
      Spec(1)->Click();
      g_View.calls.clear();
      return ui.Hud().iPressedSpec == 0 && ui.AimedWeaponShell() != 0;
    };
    const auto currentSlot = [] { return g_UiCommander.GetCurrent().wId; };
    // The current peasant dies: the next one holds the same weapon and
    // takes the aim over.
    CHILD_CHECK(aim({kPeasants0[0], kPeasants0[1], kPeasants0[2]}));
    PostServer({1, currentSlot(), 0, 0});
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 2);
    CHILD_CHECK(g_View.calls == std::vector<std::string>{"Spell"});
    CHILD_CHECK(ui.Hud().iPressedSpec == 0 && ui.AimedWeaponShell() != 0);
    g_View.calls.clear();
    // The next current one lacks the weapon: the aim ends.
    WORD other = 0;
    for (LONG i = 0; i < g_UiCommander.GetSelection().iCount; ++i) {
      const WORD slot = g_UiCommander.GetSelection().aIds[i].wId;
      if (slot != currentSlot()) other = slot;
    }
    CAAttack::RemoveWeaponsOfShell(Unit(other), shell);
    PostServer({1, currentSlot(), 0, 0});
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 1 && currentSlot() == other);
    CHILD_CHECK(g_View.calls.empty() && ui.Hud().iPressedSpec == -1);
    // With another type in focus after the death, the aim ends too.
    CHILD_CHECK(aim({kPeasants0[3], kSwordsmen0[0]}));
    g_UiCommander.SetFocusTypeOf(Unit(kPeasants0[3])->pType);
    PostServer({1, kPeasants0[3], 0, 0});
    CHILD_CHECK(g_View.calls.empty() && ui.Hud().iPressedSpec == -1);
    // An aim with nobody left: ended.
    CHILD_CHECK(aim({kPeasants0[3]}));
    PostServer({1, kPeasants0[3], 0, 0});
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 0 && ui.Hud().iPressedSpec == -1);

    // Kind 7 purges the groups and the selection of units that can no
    // longer be grouped, whichever entity it names.
    g_UiCommander.SetSelection(Group({kPeasants0[3], kArchers0[0], kArchers0[1]}));
    g_UiCommander.CreateGroup(3);
    InterfaceOf(kArchers0[0])->dwFlags |= kUiTypeNotGroupable;
    PostServer({7, kTownHall0, 0, 0});
    CHILD_CHECK(g_UiCommander.GetGroup(3).iCount == 1 && g_UiCommander.GetGroup(3).aIds[0].wId == kPeasants0[3]);
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 1);

    // The hero strip: a hero made joins it, a replaced one hands its place
    // to the new entity, a dead one leaves.
    auto* strip = dynamic_cast<CSuperWeaponWindow*>(ui.Hud().pSuperWeapon);
    CHILD_CHECK(strip != nullptr && strip->GetHeroPanels().empty());
    MutableType(Unit(kSwordsmen0[1])->pType)->dwTypeFlags |= kPanelHeroTypeFlag;
    const auto heroes = [strip] {
      std::vector<WORD> slots;
      for (const CHeroPanel* panel : strip->GetHeroPanels()) slots.push_back(panel->GetHeroId().wId);
      return slots;
    };
    PostServer({0, kSwordsmen0[1], 0, 0});
    PostServer({0, kPeasants0[3], 0, 0});
    CHILD_CHECK(heroes() == std::vector<WORD>{kSwordsmen0[1]});
    PostServer({8, kSwordsmen0[1], kSwordsmen0[2], 0});
    CHILD_CHECK(heroes() == std::vector<WORD>{kSwordsmen0[2]});
    PostServer({1, kSwordsmen0[2], 0, 0});
    CHILD_CHECK(heroes().empty());
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

}  // namespace
}  // namespace card_test
