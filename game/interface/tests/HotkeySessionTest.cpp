// The hotkey handlers on the started sample skirmish: the rally key of a
// unit that cannot have a rally point, a production key for a type the
// selected producer does not offer, the find key walking the player's own
// entities of a type, and the build-key switch turning the selected
// builder's group on, in a child process (the game data and the game
// server are process-wide).
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

#include "VornaTestPaths.h"
#include "game/interface/HotkeyCommands.h"
#include "gui/GuiKeyEvents.h"
#include "game/interface/MapView.h"
#include "game/interface/tests/CommandCardSupport.h"
#include "game/interface/tests/GameUiTestSupport.h"

namespace card_test {
namespace {

class HotkeySessionTest : public gameui_test::GameUiFixture {};

void* Data(intptr_t value) { return reinterpret_cast<void*>(value); }
void* TypeData(const char* name) { return Data(static_cast<intptr_t>(TypeNamed(name)->etiIndex.dwUniqueId)); }

TEST_F(HotkeySessionTest, RallyProduceAndFindKeysActOnTheSelection) {
  const int answer = SimTestInChild([] {
    ui::InstallGameControlCalls();
    CHILD_CHECK(StartCommanderGame() && g_pGameUi != nullptr);
    GameUI& ui = *g_pGameUi;
    // A peasant can have no rally point: -1 and no command starts.
    g_UiCommander.SetSelection(Group({kPeasants0[0]}));
    ui.UpdateSelectionCommands();
    CHILD_CHECK(!ui::CanHaveRallyPoint(Unit(kPeasants0[0])));
    CHILD_CHECK(ui::OnUnitCommand(0, nullptr, Data(ui::kUnitCommandSetRally)) == static_cast<DWORD>(-1));
    CHILD_CHECK(ui.Hud().iPressedCommand < 0);
    // The hall trains units, so it can.
    CHILD_CHECK(ui::CanHaveRallyPoint(Unit(kTownHall0)));
    g_UiCommander.SetSelection(Group({kTownHall0}));
    ui.UpdateSelectionCommands();
    CHILD_CHECK(ui::OnUnitCommand(0, nullptr, Data(ui::kUnitCommandSetRally)) == 0);
    // The hall trains peasants, not wyverns; an unknown id is refused too.
    CHILD_CHECK(ui::OnProduceCommand(0, nullptr, TypeData("Peasant")) == 1);
    CHILD_CHECK(ui::OnProduceCommand(0, nullptr, TypeData("Wyvern")) == static_cast<DWORD>(-1));
    CHILD_CHECK(ui::OnProduceCommand(0, nullptr, Data(0x7FFFFFF0)) == static_cast<DWORD>(-1));
    // A peasant produces nothing.
    g_UiCommander.SetSelection(Group({kPeasants0[1]}));
    CHILD_CHECK(ui::OnProduceCommand(0, nullptr, TypeData("Peasant")) == static_cast<DWORD>(-1));

    // The find key walks player 0's four peasants (the enemy's swordsman
    // is never taken for a swordsman key), centres the view on each, and
    // comes round to the first. The camera starts far from them all.
    g_UiCommander.ClearSelection();
    CHILD_CHECK(g_pMapView != nullptr && g_pMapView->GetCamera() != nullptr);
    g_pMapView->GetCamera()->SetGroundPosition(60.0f, 60.0f);
    std::set<WORD> found;
    WORD first = 0;
    for (int step = 0; step < 5; ++step) {
      ui::OnFindCommand(0, nullptr, TypeNamed("Peasant"));
      CHILD_CHECK(g_UiCommander.GetSelection().iCount == 1);
      const SEntity* picked = g_UiCommander.GetCurrent().Resolve();
      CHILD_CHECK(picked != nullptr && picked->Owner == 0 && picked->pType == Unit(kPeasants0[0])->pType);
      // The view centres on the entity found.
      CHILD_CHECK(g_pMapView != nullptr && g_pMapView->GetCamera() != nullptr);
      const D3DXVECTOR3& target = g_pMapView->GetCamera()->m_vTarget;
      CHILD_CHECK(std::fabs(target.x - picked->fpCenterPos.x * 0.5f) < 0.01f);
      CHILD_CHECK(std::fabs(target.z - picked->fpCenterPos.y * 0.5f) < 0.01f);
      if (step == 0) first = picked->Id.wId;
      if (step == 4) CHILD_CHECK(picked->Id.wId == first);
      found.insert(picked->Id.wId);
    }
    CHILD_CHECK(found.size() == 4);
    for (int step = 0; step < 6; ++step) {
      ui::OnFindCommand(0, nullptr, TypeNamed("Swordsman"));
      CHILD_CHECK(g_UiCommander.GetCurrent().wId != kSwordsman1);
      CHILD_CHECK(g_UiCommander.GetCurrent().Resolve()->Owner == 0);
    }
    // Paused, no key acts.
    g_UiCommander.SetSelection(Group({kTownHall0}));
    g_GameControl.SetFlag(GAMECONTROL_FLAG_PAUSED_USER, true);
    ui::OnFindCommand(0, nullptr, TypeNamed("Peasant"));
    CHILD_CHECK(g_UiCommander.GetCurrent().wId == kTownHall0);
    CHILD_CHECK(ui::OnProduceCommand(0, nullptr, TypeData("Peasant")) == static_cast<DWORD>(-1));
    g_GameControl.SetFlag(GAMECONTROL_FLAG_PAUSED_USER, false);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

TEST_F(HotkeySessionTest, TheNormalFormKeyPressesTheFirstOfItsTwoWeaponsThatTheUnitHolds) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartCardGame());
    GameUI& ui = *g_pGameUi;
    SEntity* peasant = Unit(kPeasants0[0]);
    // Two aimed weapons of the two normal-form ids on the card's places 3
    // and 5 (the shells live as long as the child).
    const auto give = [peasant](DWORD id, LONG position) {
      auto* shell = new WeaponShell();
      shell->szName = "Form";
      shell->dwUniqueId = id;
      shell->Client.EntityCommandButton.iImageIndexNormal = IconIndex();
      shell->Client.EntityCommandButton.iPosition = position;
      CWeapon* weapon = CAAttack::AddWeapon(peasant, shell);
      if (weapon != nullptr) weapon->m_ucFireSetting = 0;
      return shell;
    };
    const auto pressed = [&ui] {
      Select({kPeasants0[0]});
      ui.CancelTargetMode();
      ui.UpdateSelectionCommands();
      ui::OnUnitCommand(0, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(ui::kUnitCommandNormalForm)));
      return ui.Hud().iPressedSpec;
    };
    // Neither weapon: nothing is pressed.
    CHILD_CHECK(pressed() == -1);
    WeaponShell* alternative = give(ui::kWeaponNormalFormAlt, 3);
    CHILD_CHECK(pressed() == 3);
    WeaponShell* first = give(ui::kWeaponNormalForm, 5);
    CHILD_CHECK(pressed() == 5);
    CAAttack::RemoveWeaponsOfShell(peasant, first);
    CHILD_CHECK(pressed() == 3);
    CAAttack::RemoveWeaponsOfShell(peasant, alternative);
    CHILD_CHECK(pressed() == -1);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The start-up's group hierarchy, the game's generated commands over the
// key table, then the skirmish.
bool StartKeyedGame() {
  ui::InstallGameControlCalls();
  ui::InitHotkeyHierarchy();
  g_GameControl.InitGame(true, false);
  ui::InitConsoleVariables();
  return ui::GetHotkeyEntityTypes() != nullptr && StartCommanderGame() && g_pGameUi != nullptr;
}

TEST_F(HotkeySessionTest, TheBuildKeySwitchTurnsTheSelectedBuildersGroupOn) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartKeyedGame());
    for (const char* name : {"PrefixKeys", "BuildCommands", "BuildCommands_Peasant"}) {
      if (g_pConsole->FindBindGroup(name) == nullptr) {
        std::fprintf(stderr, "no group %s\n", name);
        return 2;
      }
    }
    const auto active = [](const char* name) { return g_pConsole->IsBindGroupActive(g_pConsole->FindBindGroup(name)); };
    g_UiCommander.SetSelection(Group({kPeasants0[0]}));
    g_pConsole->SetBindGroupActive(g_pConsole->FindBindGroup("PrefixKeys"), true, false);
    g_pConsole->Execute("set ui_BuildCommand 1");
    CHILD_CHECK(!active("PrefixKeys"));
    CHILD_CHECK(active("BuildCommands") && active("BuildCommands_Peasant"));
    // Setting it to its current state changes no group.
    g_pConsole->SetBindGroupActive(g_pConsole->FindBindGroup("BuildCommands_Peasant"), false, false);
    g_pConsole->Execute("set ui_BuildCommand 1");
    CHILD_CHECK(!active("BuildCommands_Peasant"));
    g_pConsole->Execute("set ui_BuildCommand 0");
    CHILD_CHECK(active("PrefixKeys") && !active("BuildCommands"));
    // A selection shown: only the current type's group under
    // "SpecCommands" is on, and the build key level goes off.
    const struct {
      WORD slot;
      const char* on;
    } shown[] = {{kTownHall0, "Town_Hall"}, {kPeasants0[0], "Peasant"}};
    for (const auto& row : shown) {
      g_pConsole->SetBindGroupActive(g_pConsole->FindBindGroup("BuildCommands"), true, false);
      g_UiCommander.SetSelection(Group({row.slot}));
      g_pGameUi->UpdateSelectionCommands();
      CHILD_CHECK(active("SpecCommands") && active(row.on) && !active("BuildCommands"));
      for (const char* other : {"Town_Hall", "Peasant", "Barracks"})
        CHILD_CHECK(std::strcmp(other, row.on) == 0 || !active(other));
    }
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// A key pressed and released through the console's key hook, as the GUI
// hands it on (the scan code; Ctrl held when asked).
void Press(WORD scan, bool ctrl = false) {
  SGuiKeyEvent key;
  key.wKey = scan;
  key.bCtrl = key.bLeftCtrl = ctrl ? 1 : 0;
  g_pConsole->DispatchKeyEvent(key, 1);
  g_pConsole->DispatchKeyEvent(key, 0);
}

// The keys of the sample profile ("DefaultProfile\Hotkeys") that the
// README and the card's tool tips name, pressed through the console on the
// started skirmish with the groups the interface switches on: each starts
// what it names. The scan codes: A 30, B 48, D 32, E 18, H 35, M 50, P 25,
// Q 16, S 31, T 20, W 17, Y 21, 2 3.
TEST_F(HotkeySessionTest, TheSampleProfilesKeysDoWhatTheirTipsAndTheReadmeName) {
  const int answer = SimTestInChild([] {
    CHILD_CHECK(StartKeyedGame() && g_pMapView != nullptr);
    std::ifstream in(std::string(VORNA_SOURCE_DIR) + "/data/Archive/DefaultProfile/Hotkeys.con");
    CHILD_CHECK(in.good());
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line.rfind("//", 0) != 0) g_pConsole->Execute("%s", line.c_str());
    GameUI& ui = *g_pGameUi;
    ui.OnGameStarted();
    const auto select = [&ui](WORD slot) {
      ui.CancelTargetMode();
      g_UiCommander.SetSelection(Group({slot}));
      ui.UpdateSelectionCommands();
    };
    // A peasant: the card's commands by their keys (a command that wants a
    // target is pressed; one that does not sends its order). R, repair,
    // has no button on the sample peasant's card (it cannot repair).
    const struct {
      WORD scan;
      int slot;  // the command pressed; -1: an order sent at once
    } peasantKeys[] = {{30, 1}, {50, 2}, {25, 4}, {18, 7}, {31, -1}, {35, -1}, {17, -1}};
    for (const auto& key : peasantKeys) {
      select(kPeasants0[0]);
      const std::size_t sent = g_Sent.size();
      Press(key.scan);
      if (key.slot >= 0) {
        if (ui.Hud().iPressedCommand != key.slot) {
          std::fprintf(stderr, "key %u pressed %d, not %d\n", key.scan, ui.Hud().iPressedCommand, key.slot);
          return 2;
        }
      } else if (g_Sent.size() != sent + 1) {
        std::fprintf(stderr, "key %u sent %zu orders\n", key.scan, g_Sent.size() - sent);
        return 3;
      }
    }
    // B, then B (the barracks button's tip reads "B,B"): its ghost.
    select(kPeasants0[0]);
    Press(48);
    Press(48);
    CHILD_CHECK(g_pMapView->m_pPlacementType != nullptr &&
                std::strcmp(g_pMapView->m_pPlacementType->szName.GetText(), "Barracks") == 0);
    // A key pressed on a selected building sends one order naming the type
    // it trains or researches.
    const auto sendsOrderOf = [&](WORD slot, WORD scan, const char* name) {
      select(slot);
      const std::size_t sent = g_Sent.size();
      Press(scan);
      if (g_Sent.size() != sent + 1) return false;
      const std::vector<BYTE>& order = g_Sent.back().record;
      const DWORD id = TypeNamed(name)->etiIndex.dwUniqueId;
      return order.size() > 8 && std::search(order.begin(), order.end(), reinterpret_cast<const BYTE*>(&id),
                                             reinterpret_cast<const BYTE*>(&id) + 4) != order.end();
    };
    // The hall: Y sets the rally point; Q (its tip's key) trains a
    // peasant, the one type the hall trains.
    select(kTownHall0);
    Press(21);
    CHILD_CHECK(ui.Hud().iPressedCommand == 6);
    CHILD_CHECK(sendsOrderOf(kTownHall0, 16, "Peasant"));
    // A barracks: D researches its drill training (its tip's key), T
    // trains a swordsman.
    const WORD barracks = CreateOf("Barracks", 0, 44, 44);
    CHILD_CHECK(barracks != 0);
    CHILD_CHECK(sendsOrderOf(barracks, 32, "Drill Training"));
    CHILD_CHECK(sendsOrderOf(barracks, 20, "Swordsman"));
    // Ctrl+2 makes group 1 of the hall; a peasant selected, 2 selects the
    // group again.
    select(kTownHall0);
    Press(3, true);
    select(kPeasants0[1]);
    Press(3);
    CHILD_CHECK(g_UiCommander.GetSelection().iCount == 1 && g_UiCommander.GetCurrent().wId == kTownHall0);
    return 0;
  });
  EXPECT_EQ(answer, 0);
}

// The skirmish's course for 200 passes: a number over the places of its
// first 40 entities and the players' stocks; 0 when it did not run.
DWORD SkirmishCourse(bool loadTableFirst) {
  if (loadTableFirst) {
    g_GameControl.InitGame(true, false);
    if (ui::LoadHotkeyEntityTypes() != 0 || ui::GetHotkeyEntityTypes() == nullptr) return 0;
  }
  if (!StartCommanderGame()) return 0;
  const LONG before = g_pGameServer->m_iServerFrame;
  for (int pass = 0; pass < 200; ++pass) {
    AdvanceSessionTestClockUs(50000);
    g_pGameServer->Think();
  }
  if (g_pGameServer->m_iServerFrame <= before) return 0;
  DWORD hash = 2166136261u;
  const auto mix = [&hash](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const BYTE*>(data);
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  };
  for (WORD slot = 1; slot < 40; ++slot) mix(&Unit(slot)->fpCenterPos, sizeof(Vec3));
  for (BYTE player : {BYTE{0}, BYTE{1}}) mix(g_aPlayerRecords[player].afResources, sizeof(g_aPlayerRecords[player].afResources));
  return hash != 0 ? hash : 1;
}

TEST_F(HotkeySessionTest, LoadingTheKeyTableFirstLeavesTheGamesCourseAlone) {
  const std::string file = ::testing::TempDir() + "hotkey-course-" + std::to_string(::getpid()) + ".txt";
  const int plain = SimTestInChild([&file] {
    const DWORD course = SkirmishCourse(false);
    CHILD_CHECK(course != 0);
    FILE* out = std::fopen(file.c_str(), "w");
    CHILD_CHECK(out != nullptr);
    std::fprintf(out, "%u", static_cast<unsigned>(course));
    std::fclose(out);
    return 0;
  });
  ASSERT_EQ(plain, 0);
  const int loaded = SimTestInChild([&file] {
    const DWORD course = SkirmishCourse(true);
    CHILD_CHECK(course != 0);
    FILE* in = std::fopen(file.c_str(), "r");
    CHILD_CHECK(in != nullptr);
    unsigned expected = 0;
    const int read = std::fscanf(in, "%u", &expected);
    std::fclose(in);
    CHILD_CHECK(read == 1 && expected == course);
    return 0;
  });
  EXPECT_EQ(loaded, 0);
  std::remove(file.c_str());
}

}  // namespace
}  // namespace card_test
