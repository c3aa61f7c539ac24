// The in-game keys on a small hand-made type table: the bind groups and
// their order, the unit commands, the commands and groups made from the
// types, their names, the handlers' refusals outside play, the build-key
// switch and the switching of the groups when play begins and ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/interface/HotkeyCommands.h"
#include "game/interface/tests/GameUiTestSupport.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/server/SyncRand.h"
#include "world/entities/EntityTypes.h"

namespace {

using gameui_test::GameUiFixture;

// The hand-made table: every type with its unique id as its index + 100.
struct STypeRow {
  // The names of the type's commands and groups are made from this text, with a space or hyphen
  // turned into an underscore, so two rows can end up with one name.
  const char* name;
  // Picks the prefix of the production command's name: the rows with 1 give "train_", Barracks
  // with 2 gives "build_", Smithing with 8 gives "research_", and Rock with 0 gives an empty name.
  BYTE cType;
  // The rows use 1 except Ghost, whose 2 keeps it from getting a find command although it has a
  // select shell.
  DWORD race;
};

// Index 2 gives the reference {2, 102}, and 102 is what "train_Peasant" carries as its data. The
// index is not checked against the table.
SEntityTypeRef RefOf(int index) { return SEntityTypeRef{index, static_cast<DWORD>(100 + index)}; }

// These are positions in the rows of MakeTable, where row 0 is blank. Moving or inserting a row
// means renumbering them, and the unique ids the tests expect move along.
constexpr int kHall = 1, kPeasant = 2, kBarracks = 3, kHall2 = 4, kSmithing = 5, kMilitia = 6, kKnight = 7,
              kGhost = 8, kRock = 9, kPaladin = 10;

// The table owns the new weapon and the type's attack shell only points to it, so the returned
// pointer lives as long as the table does.
WeaponShell* AddWeapon(CEntityTypeTable& table, SEntityType& type, const char* name, DWORD id, bool key) {
  auto weapon = std::make_unique<WeaponShell>();
  weapon->szName = name;
  weapon->dwUniqueId = id;
  // An image index other than zero stands for a button with a key. "Hidden" gets 0 here, and so no
  // attack command is registered for it.
  weapon->Client.EntityCommandButton.iImageIndexNormal = key ? 1 : 0;
  // The position counts the weapons of the whole table, not those of this type, and is read before
  // the new one is added: the first weapon gets 0, the fourth 3.
  weapon->Client.EntityCommandButton.iPosition = static_cast<LONG>(table.Weapons().size());
  WeaponShell* raw = weapon.get();
  table.Weapons().push_back(std::move(weapon));
  // The shell is made for the first weapon only. Later weapons are appended in call order, which
  // the name test relies on when it takes entries 0, 2 and 3.
  if (!type.AttackShell) type.AttackShell = std::make_unique<AttackShell>();
  SAttackWeapon entry;
  entry.pWeapon = raw;
  type.AttackShell->weapons.push_back(std::move(entry));
  return raw;
}

// Builds the types first, then the shells that tie them together, since the references name types
// by index. The caller owns the table.
std::unique_ptr<CEntityTypeTable> MakeTable() {
  auto table = std::make_unique<CEntityTypeTable>();
  const STypeRow rows[] = {
      {"", 0, 0},           {"Town Hall", 2, 1}, {"Peasant", 1, 1}, {"Barracks", 2, 1}, {"Town-Hall", 2, 1},
      {"Smithing", 8, 1},   {"Militia", 1, 1},   {"Knight", 1, 1},  {"Ghost", 1, 2},    {"Rock", 0, 1},
      {"Paladin", 1, 1},
  };
  std::vector<SEntityType>& types = table->Types();
  // The vector gets its full size before any element is touched. The references taken below, and
  // pointers to types held by commands, would dangle if it grew later.
  types.resize(std::size(rows));
  for (std::size_t i = 1; i < std::size(rows); ++i) {
    SEntityType& t = types[i];
    t.szName = rows[i].name;
    t.cType = rows[i].cType;
    t.dwRaceUniqueId = rows[i].race;
    t.etiIndex = RefOf(static_cast<int>(i));
    // Rock is the one named type without a select shell, to show that such a type gets no find
    // command.
    if (i != kRock) {
      t.SelectShell = std::make_unique<SelectShell>();
      t.bShowGroupInScenarioEditor = 1;
    }
  }
  const auto producible = [&](int index, bool key) {
    types[index].OnProduceShell = std::make_unique<OnProduceShell>();
    types[index].OnProduceShell->EntityCommandButton.iImageIndexNormal = key ? 1 : 0;
  };
  // Positions follow the order of the list: for the hall Peasant gets 0, Militia 1 and Smithing 2.
  const auto produces = [&](int who, std::initializer_list<int> what) {
    types[who].ProduceShell = std::make_unique<ProduceShell>();
    LONG position = 0;
    for (int index : what) types[who].ProduceShell->produceableTypes.push_back({RefOf(index), position++, 0, 0});
  };
  producible(kPeasant, true);
  producible(kMilitia, true);
  // Knight and Paladin have no key of their own. Their train commands come from the level chain of
  // the militia, which the hall does produce.
  producible(kKnight, false);
  producible(kPaladin, false);
  producible(kSmithing, true);
  // The chain runs Militia (106), Knight (107), Paladin (110); the last two ids reappear in the
  // group names "Town_Hall107" and "Town_Hall110".
  types[kMilitia].etiLevelUp = RefOf(kKnight);
  types[kKnight].etiLevelUp = RefOf(kPaladin);
  produces(kHall, {kPeasant, kMilitia, kSmithing});
  // The second hall trains the peasant too, so two producers whose names become equal meet in one
  // group.
  produces(kHall2, {kPeasant});
  types[kBarracks].OnBuildShell = std::make_unique<OnBuildShell>();
  types[kBarracks].OnBuildShell->EntityCommandButton.iImageIndexNormal = 1;
  types[kSmithing].OnBuildShell = std::make_unique<OnBuildShell>();
  types[kPeasant].BuildShell = std::make_unique<BuildShell>();
  // This one entry makes Peasant the type with a build list, from which "BuildCommands_Peasant"
  // follows.
  types[kPeasant].BuildShell->buildableTypes.push_back({RefOf(kBarracks), 3});
  AddWeapon(*table, types[kPeasant], "Axe Chop", 5001, true);
  AddWeapon(*table, types[kPeasant], "Hidden", 5002, false);
  // This weapon and the next have a key like "Axe Chop"; only their ids set them apart as weapons
  // served by unit commands.
  AddWeapon(*table, types[kPeasant], "Leak", ui::kWeaponLeakThrough, true);
  AddWeapon(*table, types[kPeasant], "Back", ui::kWeaponNormalForm, true);
  // Comes last, when both level-up references are set.
  table->LinkLevelUps();
  return table;
}

class HotkeyCommandsTest : public GameUiFixture {
 protected:
  void SetUp() override {
    GameUiFixture::SetUp();
    // A console of its own: the interface's hierarchy first, then the
    // registrations over the hand-made table.
    ui::ReleaseConsoleVariables();
    // The base fixture has already made bind groups such as "GameUnits" on this console, which
    // would mix with the hierarchy under test. The output recorder is not added to the new
    // console, so m_Output gets nothing from it.
    g_pConsole->Shutdown();
    g_pConsole = nullptr;
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ui::InitHotkeyHierarchy();
    // Ownership of the table passes to the interface here, before the registrations that read it.
    ui::AdoptHotkeyEntityTypes(MakeTable());
    ui::InitConsoleVariables();
  }
  void TearDown() override {
    // Build and find commands hold pointers to types in this table, so no such command may run
    // between this release and the console's shutdown in the base class.
    ui::ReleaseHotkeyEntityTypes();
    GameUiFixture::TearDown();
  }

  static CBindGroup* Group(const char* name) { return g_pConsole->FindBindGroup(name); }
  static std::string ParentOf(const char* name) {
    CBindGroup* group = Group(name);
    if (group == nullptr) return "<none>";
    CBindGroup* parent = group->GetParent();
    return parent == nullptr || parent == g_pConsole->GetRootBindGroup() ? "" : parent->GetName();
  }
  static SConsoleCommand* Command(const char* name) {
    const int index = g_pConsole->FindCommand(name);
    // FindCommand answers 0 for an unknown name, so valid indexes start at 1. The cast holds
    // because the index came from a command lookup.
    return index > 0 ? static_cast<SConsoleCommand*>(g_pConsole->GetEntry(index)) : nullptr;
  }
  // The data is a code, a unique id or a type's address depending on the handler, so it is
  // compared as a plain integer. A missing command gives -1, which no expected row uses.
  static intptr_t UserData(const char* name) {
    SConsoleCommand* command = Command(name);
    return command != nullptr ? reinterpret_cast<intptr_t>(command->userData) : -1;
  }
  static const SEntityType* HotkeyType(int index) { return ui::GetHotkeyEntityTypes()->GetAt(index); }
};

TEST_F(HotkeyCommandsTest, TheNineGroupsStandInTheirOrderUnderTheirParents) {
  CBindGroup* root = g_pConsole->GetRootBindGroup();
  std::vector<std::string> top;
  for (int i = 0; i < root->GetChildCount(); ++i) top.emplace_back(root->GetChild(i)->GetName());
  // The top-level groups in the order they were made (the console's own
  // groups and the generated ones come among them).
  std::vector<std::string> expected = {"IngameMovie", "PrefixKeys", "BuildCommands", "FindCommands", "Game", "Pause"};
  // Walks both lists at once and moves on only when the next expected name turns up. Other groups
  // in between are skipped, but a missing or misplaced name leaves the count below six.
  std::size_t at = 0;
  for (const std::string& name : top)
    if (at < expected.size() && name == expected[at]) ++at;
  EXPECT_EQ(at, expected.size());
  CBindGroup* game = Group("Game");
  ASSERT_NE(game, nullptr);
  // The exact count also shows that the base fixture's "GameUnits" group did not carry over.
  ASSERT_EQ(game->GetChildCount(), 3);
  EXPECT_STREQ(game->GetChild(0)->GetName(), "SpecCommands");
  EXPECT_STREQ(game->GetChild(1)->GetName(), "BasicCommands");
  EXPECT_STREQ(game->GetChild(2)->GetName(), "Control");
  // Until a game starts "Pause" and "IngameMovie" are off.
  EXPECT_FALSE(g_pConsole->IsBindGroupActive(Group("Pause")));
  EXPECT_FALSE(g_pConsole->IsBindGroupActive(Group("IngameMovie")));
}

TEST_F(HotkeyCommandsTest, UnitCommandsAreRegisteredInTheirOrderWithTheirCodes) {
  const struct {
    const char* name;
    int code;
  } rows[] = {{"cmd_BackToWork", 15}, {"cmd_Stop", 13},       {"cmd_SetRally", 6},   {"cmd_Ungarrison", 11},
              {"cmd_Garrison", 5},    {"cmd_DropTo", 10},     {"cmd_GarrisonTo", 8}, {"cmd_Cancel", 14},
              {"cmd_Repair", 3},      {"cmd_Harvest", 7},     {"cmd_Attack", 1},     {"cmd_Patrol", 4},
              {"cmd_HoldPos", 12},    {"cmd_Move", 2},        {"cmd_ForceAttack", 9}, {"cmd_NormalForm", 102},
              {"cmd_LeakThrough", 103}};
  // Starting from 0 lets one comparison check two things: a missing command has index 0 and fails
  // even in the first row, and each later one must have been registered after its predecessor.
  int last = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int index = g_pConsole->FindCommand(row.name);
    ASSERT_GT(index, last);
    last = index;
    EXPECT_EQ(UserData(row.name), row.code);
    EXPECT_EQ(Command(row.name)->handler, &ui::OnUnitCommand);
    EXPECT_EQ(g_pConsole->GetCommandFlags(index) & CONSOLE_FLAG_HIDDEN, 0u);
  }
}

TEST_F(HotkeyCommandsTest, GeneratedCommandsCarryTheirHandlersDataAndHiddenFlag) {
  const struct {
    const char* name;
    PFNCONSOLECOMMAND handler;
    intptr_t data;
  } rows[] = {
      {"attack_Axe_Chop_Peasant", &ui::OnAttackCommand, 5001},
      {"build_Barracks", &ui::OnBuildItemCommand, reinterpret_cast<intptr_t>(HotkeyType(kBarracks))},
      {"train_Peasant", &ui::OnProduceCommand, 102},
      {"train_Militia", &ui::OnProduceCommand, 106},
      // Further levels are registered without their own key flag.
      {"train_Knight", &ui::OnProduceCommand, 107},
      {"train_Paladin", &ui::OnProduceCommand, 110},
      {"research_Smithing", &ui::OnProduceCommand, 105},
      {"find_Peasant", &ui::OnFindCommand, reinterpret_cast<intptr_t>(HotkeyType(kPeasant))},
      {"find_Town_Hall", &ui::OnFindCommand, reinterpret_cast<intptr_t>(HotkeyType(kHall))},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SConsoleCommand* command = Command(row.name);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->handler, row.handler);
    EXPECT_EQ(reinterpret_cast<intptr_t>(command->userData), row.data);
    EXPECT_NE(g_pConsole->GetCommandFlags(g_pConsole->FindCommand(row.name)) & CONSOLE_FLAG_HIDDEN, 0u);
  }
  // A weapon without its key, a race-2 type's find command and a type
  // without a select shell register nothing.
  for (const char* name : {"attack_Hidden_Peasant", "find_Ghost", "find_Rock", "attack_Leak_Peasant"}) {
    // Zero means that the name is not registered. "attack_Leak_Peasant" is listed because that
    // weapon has a key and is left out for its id alone.
    EXPECT_EQ(g_pConsole->FindCommand(name), 0) << name;
  }
}

TEST_F(HotkeyCommandsTest, TypesOfOneValidNameShareTheirGroupAndTheFirstCommandStays) {
  // "Town Hall" and "Town-Hall" both give "Town_Hall": one group under
  // "SpecCommands", and "find_Town_Hall" keeps the first type.
  EXPECT_EQ(ParentOf("Town_Hall"), "SpecCommands");
  // Both halls would register this name; the data pointing at row 1 and not row 4 proves which one
  // was kept.
  EXPECT_EQ(UserData("find_Town_Hall"), reinterpret_cast<intptr_t>(HotkeyType(kHall)));
  // The levels of the militia that the hall trains get their groups under
  // the hall's group; every type with a build list its "BuildCommands_".
  EXPECT_EQ(ParentOf("Town_Hall107"), "Town_Hall");
  // The paladin is two levels above the trained militia, so the whole chain is followed and not
  // just its first step.
  EXPECT_EQ(ParentOf("Town_Hall110"), "Town_Hall");
  EXPECT_EQ(ParentOf("BuildCommands_Peasant"), "BuildCommands");
  EXPECT_EQ(ParentOf("Peasant"), "SpecCommands");
  // A type with nothing on its card has no group.
  EXPECT_EQ(Group("Barracks"), nullptr);
}

TEST_F(HotkeyCommandsTest, FixedWeaponsUseTheUnitCommands) {
  // The leak-through and normal-form weapons register nothing of their
  // own: the unit commands keep their handler and codes.
  EXPECT_EQ(Command("cmd_LeakThrough")->handler, &ui::OnUnitCommand);
  EXPECT_EQ(UserData("cmd_LeakThrough"), 103);
  EXPECT_EQ(UserData("cmd_NormalForm"), 102);
}

TEST_F(HotkeyCommandsTest, CommandNamesFollowTheSourceTable) {
  CXxxString name;
  const CEntityTypeTable* table = ui::GetHotkeyEntityTypes();
  const SEntityType* peasant = HotkeyType(kPeasant);
  const struct {
    const WeaponShell* weapon;
    const char* expected;
  } weapons[] = {{peasant->AttackShell->weapons[0].pWeapon, "attack_Axe_Chop_Peasant"},
                 {peasant->AttackShell->weapons[2].pWeapon, "cmd_LeakThrough"},
                 {peasant->AttackShell->weapons[3].pWeapon, "cmd_NormalForm"}};
  for (const auto& row : weapons) {
    ui::GetCommandName(row.weapon, &name, peasant);
    EXPECT_STREQ(name.GetText(), row.expected);
  }
  const struct {
    int type;
    const char* expected;
  } types[] = {{kPeasant, "train_Peasant"}, {kBarracks, "build_Barracks"}, {kSmithing, "research_Smithing"},
               {kRock, ""}};
  // One string serves all rows, and Rock comes last on purpose of the check: its empty result must
  // replace the "research_Smithing" left by the row before.
  for (const auto& row : types) {
    ui::GetProductionCommandName(HotkeyType(row.type), &name);
    EXPECT_STREQ(name.GetText() != nullptr ? name.GetText() : "", row.expected) << row.type;
  }
  (void)table;
}

TEST_F(HotkeyCommandsTest, HandlersDoNothingWithoutARunningUnpausedGame) {
  const struct {
    DWORD flags;
  } states[] = {{0}, {GAMECONTROL_FLAG_RUNNING | GAMECONTROL_FLAG_PAUSED_USER},
                {GAMECONTROL_FLAG_RUNNING | GAMECONTROL_FLAG_PAUSED_MESSAGE}};
  for (const auto& state : states) {
    // All flags are cleared first, so that a state does not inherit bits from the previous one.
    SetFlags(~0u, false);
    SetFlags(state.flags, true);
    EXPECT_EQ(ui::OnUnitCommand(0, nullptr, reinterpret_cast<void*>(6)), 0u);
    // A refused produce command answers -1, while a refused unit command answers 0. The arguments
    // 6 and 102 are valid data, the rally code and the peasant's id, so the refusal comes from the
    // game's state.
    EXPECT_EQ(ui::OnProduceCommand(0, nullptr, reinterpret_cast<void*>(102)), static_cast<DWORD>(-1));
    // The build-key switch is refused (its value stays).
    Run("set ui_BuildCommand 1");
    EXPECT_EQ(Value("ui_BuildCommand"), "0");
  }
}

TEST_F(HotkeyCommandsTest, BuildKeySwitchChangesNoGroupAtItsCurrentState) {
  SetFlags(GAMECONTROL_FLAG_RUNNING, true);
  // Switched on by hand, since this test sets only the running flag and does not start play
  // through the interface. Setting the variable to the 0 it already has must leave the group on.
  g_pConsole->SetBindGroupActive(Group("PrefixKeys"), true, false);
  Run("set ui_BuildCommand 0");
  EXPECT_TRUE(g_pConsole->IsBindGroupActive(Group("PrefixKeys")));
  EXPECT_FALSE(g_pConsole->IsBindGroupActive(Group("BuildCommands")));
  // Without a selected unit with a build list "PrefixKeys" goes off and no
  // build group comes on.
  Run("set ui_BuildCommand 1");
  EXPECT_EQ(Value("ui_BuildCommand"), "1");
  EXPECT_FALSE(g_pConsole->IsBindGroupActive(Group("PrefixKeys")));
  EXPECT_FALSE(g_pConsole->IsBindGroupActive(Group("BuildCommands")));
}

TEST_F(HotkeyCommandsTest, PlayUnlocksTheInGameCommandsAndLeavingLocksThemAgain) {
  for (const char* name : ui::kIngameCommands) {
    const int index = g_pConsole->FindCommand(name);
    ASSERT_GT(index, 0) << name;
    // The flag is checked before play as well, otherwise the later check for its absence could
    // pass without anything having been unlocked.
    EXPECT_NE(g_pConsole->GetCommandFlags(index) & CONSOLE_FLAG_INTERNAL, 0u) << name;
  }
  GameUI& ui = MakeUi();
  ui.OnGameStarted();
  for (const char* name : ui::kIngameCommands) {
    EXPECT_EQ(g_pConsole->GetCommandFlags(g_pConsole->FindCommand(name)) & CONSOLE_FLAG_INTERNAL, 0u) << name;
  }
  EXPECT_TRUE(g_pConsole->IsBindGroupActive(Group("Game")));
  EXPECT_TRUE(g_pConsole->IsBindGroupActive(Group("Control")));
  EXPECT_TRUE(g_pConsole->IsBindGroupActive(Group("BasicCommands")));
  ui.EndGameUi();
  for (const char* name : ui::kIngameCommands) {
    EXPECT_NE(g_pConsole->GetCommandFlags(g_pConsole->FindCommand(name)) & CONSOLE_FLAG_INTERNAL, 0u) << name;
  }
  for (const char* name : {"PrefixKeys", "BuildCommands", "FindCommands", "Game", "Pause", "IngameMovie",
                           "SpecCommands", "BasicCommands", "Control"}) {
    EXPECT_FALSE(g_pConsole->IsBindGroupActive(Group(name))) << name;
  }
}

TEST_F(HotkeyCommandsTest, SameFamilyWalksTheLevelChainBothWays) {
  // The global list only borrows the table's memory. It is given the last valid index, 10 for 11
  // entries, because entry 0 is the blank one.
  SetGlobalEntityTypes(ui::GetHotkeyEntityTypes()->Types().data(),
                       static_cast<WORD>(ui::GetHotkeyEntityTypes()->GetCount() - 1));
  // Paladin to Militia goes two levels down, and the next check goes one level up.
  EXPECT_TRUE(ui::IsSameFamily(*HotkeyType(kPaladin), *HotkeyType(kMilitia)));
  EXPECT_TRUE(ui::IsSameFamily(*HotkeyType(kMilitia), *HotkeyType(kKnight)));
  EXPECT_FALSE(ui::IsSameFamily(*HotkeyType(kPeasant), *HotkeyType(kMilitia)));
  // Taken back before TearDown frees the table the global pointer refers to.
  SetGlobalEntityTypes(nullptr, 0);
}

TEST(HotkeyTableTest, ReleaseRestoresTheRandomNumbersAndLeavesNoTable) {
  const BYTE before = CSyncRand::st_bDisabled;
  // An empty table is enough here, and the test needs neither the fixture nor a console.
  ui::AdoptHotkeyEntityTypes(std::make_unique<CEntityTypeTable>());
  EXPECT_NE(ui::GetHotkeyEntityTypes(), nullptr);
  ui::ReleaseHotkeyEntityTypes();
  EXPECT_EQ(ui::GetHotkeyEntityTypes(), nullptr);
  EXPECT_EQ(CSyncRand::st_bDisabled, before);
  EXPECT_FALSE(ui::IsHotkeyTableLoading());
}

TEST(HotkeyTableTest, LoadingWithoutGameDataFailsAndKeepsTheStream) {
  const BYTE before = CSyncRand::st_bDisabled;
  const DWORD result = ui::LoadHotkeyEntityTypes();
  // A failed load must report an error, leave no half-made table behind and put the random number
  // switch back as it was.
  EXPECT_NE(result, 0u);
  EXPECT_EQ(ui::GetHotkeyEntityTypes(), nullptr);
  EXPECT_EQ(CSyncRand::st_bDisabled, before);
}

}  // namespace
