// What the options dialog's tests share: the dialog's sample layout from
// the data folder, the 36 settings variables (registered where the
// interface does not), the console lines the dialog runs as a log, a
// named profile in a temporary folder, and a small hand-made type table
// for the key catalogue.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "VornaTestPaths.h"
#include "files/KeyBinding.h"
#include "game/dialogs/OptionsDialog.h"
#include "game/dialogs/tests/GameDialogTestSupport.h"
#include "game/interface/HotkeyCommands.h"
#include "game/interface/UiGlobals.h"
#include "game/profile/PlayerProfile.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gui/GuiInteraction.h"

namespace options_test {

inline std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
inline void RecordLine(const char* line) { Lines().emplace_back(line); }

// The index of the first line that begins with the text (-1: none).
inline int LineIndex(const std::string& start) {
  for (std::size_t i = 0; i < Lines().size(); ++i) {
    if (Lines()[i].rfind(start, 0) == 0) return static_cast<int>(i);
  }
  return -1;
}

// The defaults the fixture registers a variable with when the interface
// does not register it.
inline const char* FixtureDefault(const char* name) {
  const struct {
    const char* name;
    const char* value;
  } rows[] = {{"gfx_Gamma", "1.0"},       {"snd_SoundVolume", "0.8"},   {"snd_MusicVolume", "0.5"},
              {"snd_TalkVolume", "0.6"},  {"ui_MapScrollSpeed", "1.0"}, {"ui_Resolution", "1280"},
              {"gfx_AnimationQuality", "2"}};
  for (const auto& row : rows) {
    if (std::strcmp(row.name, name) == 0) return row.value;
  }
  return "0";
}

// The race identifiers the catalogue knows.
inline constexpr DWORD kEmpire = OPTIONS_RACE_EMPIRE;
inline constexpr DWORD kBeast = OPTIONS_RACE_BEAST;
inline constexpr DWORD kNeutral = OPTIONS_RACE_NEUTRAL;

// The hand-made table (index: the type's place; unique id: index + 500).
enum EFixtureType : int {
  kWorker = 1,   // Empire unit: harvests, repairs, builds two types, an action
  kHall,         // Empire building: trains Worker and Militia
  kBarracks,     // built by Worker
  kTower,        // built by Worker
  kMilitia,      // trained, rises to Knight and then Paladin
  kKnight,
  kPaladin,
  kPeon,         // Beast unit: builds three types
  kDen,
  kPit,
  kLair,
  kRaider,       // two Beast units of one name, each with an action
  kRaider2,
  kShade,        // a hidden Empire unit with an action
  kGolem,        // a neutral unit "Golem [Elder]" with an action
  kFixtureTypeCount
};

inline SEntityTypeRef FixtureRef(int index) { return SEntityTypeRef{index, static_cast<DWORD>(500 + index)}; }

inline void AddFixtureWeapon(CEntityTypeTable& table, SEntityType& type, const char* name, DWORD id) {
  auto weapon = std::make_unique<WeaponShell>();
  weapon->szName = name;
  weapon->dwUniqueId = id;
  weapon->Client.EntityCommandButton.iImageIndexNormal = 1;
  WeaponShell* raw = weapon.get();
  table.Weapons().push_back(std::move(weapon));
  if (!type.AttackShell) type.AttackShell = std::make_unique<AttackShell>();
  SAttackWeapon entry;
  entry.pWeapon = raw;
  type.AttackShell->weapons.push_back(std::move(entry));
}

inline std::unique_ptr<CEntityTypeTable> MakeFixtureTypes() {
  auto table = std::make_unique<CEntityTypeTable>();
  struct SRow {
    const char* name;
    BYTE kind;
    DWORD race;
  };
  const SRow rows[kFixtureTypeCount] = {
      {"", 0, 0},
      {"Worker", 1, kEmpire},  {"Hall", 2, kEmpire},    {"Barracks", 2, kEmpire}, {"Tower", 2, kEmpire},
      {"Militia", 1, kEmpire}, {"Knight", 1, kEmpire},  {"Paladin", 1, kEmpire},  {"Peon", 1, kBeast},
      {"Den", 2, kBeast},      {"Pit", 2, kBeast},      {"Lair", 2, kBeast},      {"Raider", 1, kBeast},
      {"Raider", 1, kBeast},   {"Shade", 1, kEmpire},   {"Golem [Elder]", 1, kNeutral},
  };
  std::vector<SEntityType>& types = table->Types();
  types.resize(kFixtureTypeCount);
  for (int i = 1; i < kFixtureTypeCount; ++i) {
    SEntityType& t = types[static_cast<std::size_t>(i)];
    t.szName = rows[i].name;
    t.cType = rows[i].kind;
    t.dwRaceUniqueId = rows[i].race;
    t.etiIndex = FixtureRef(i);
    t.SelectShell = std::make_unique<SelectShell>();
    t.bShowGroupInScenarioEditor = 1;
  }
  const auto buildable = [&](int index) {
    types[index].OnBuildShell = std::make_unique<OnBuildShell>();
    types[index].OnBuildShell->EntityCommandButton.iImageIndexNormal = 1;
  };
  const auto producible = [&](int index, bool key) {
    types[index].OnProduceShell = std::make_unique<OnProduceShell>();
    types[index].OnProduceShell->EntityCommandButton.iImageIndexNormal = key ? 1 : 0;
  };
  for (int index : {kBarracks, kTower, kDen, kPit, kLair}) buildable(index);
  producible(kWorker, true);
  producible(kMilitia, true);
  producible(kKnight, false);
  producible(kPaladin, false);
  types[kMilitia].etiLevelUp = FixtureRef(kKnight);
  types[kKnight].etiLevelUp = FixtureRef(kPaladin);
  types[kHall].ProduceShell = std::make_unique<ProduceShell>();
  types[kHall].ProduceShell->produceableTypes.push_back({FixtureRef(kWorker), 0, 0, 0});
  types[kHall].ProduceShell->produceableTypes.push_back({FixtureRef(kMilitia), 1, 0, 0});
  types[kWorker].BuildShell = std::make_unique<BuildShell>();
  types[kWorker].BuildShell->fRepairSpace = 1.0f;
  types[kWorker].BuildShell->buildableTypes = {{FixtureRef(kBarracks), 0}, {FixtureRef(kTower), 1}};
  types[kWorker].HarvestShell = std::make_unique<HarvestShell>();
  AddFixtureWeapon(*table, types[kWorker], "Chop", 7001);
  types[kPeon].BuildShell = std::make_unique<BuildShell>();
  types[kPeon].BuildShell->buildableTypes = {{FixtureRef(kDen), 0}, {FixtureRef(kPit), 1}, {FixtureRef(kLair), 2}};
  AddFixtureWeapon(*table, types[kRaider], "Slash", 7002);
  AddFixtureWeapon(*table, types[kRaider2], "Stab", 7003);
  AddFixtureWeapon(*table, types[kShade], "Haunt", 7004);
  types[kShade].dwFlags = OPTIONS_TYPE_HIDDEN;
  AddFixtureWeapon(*table, types[kGolem], "Smash", 7005);
  types[kGolem].SelectShell->dwFlags = 4;
  table->LinkLevelUps();
  return table;
}

class OptionsFixture : public gamedialog_test::GameDialogFixture {
 protected:
  void SetUp() override {
    GameDialogFixture::SetUp();
    MakeConsole();
    for (const char* name : g_OptionsControlNames) RegisterIfMissing(name, FixtureDefault(name));
    RegisterIfMissing("snd_Active", "1");
    RegisterIfMissing("snd_Failed", "0");
    std::ifstream in(std::string(VORNA_SOURCE_DIR) + "/data/gui/Options.xml", std::ios::binary);
    const std::vector<BYTE> layout((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(layout.empty());
    m_Files.Put(OPTIONSDIALOG_LAYOUT, layout);
    Lines().clear();
    COptionsDialog::SetLineObserver(&RecordLine);
    static int s_counter = 0;
    m_Folder = std::filesystem::temp_directory_path() /
               ("vorna_options_" + std::to_string(::getpid()) + "_" + std::to_string(++s_counter));
    std::filesystem::remove_all(m_Folder);
    std::filesystem::create_directories(m_Folder);
    m_strOldFolder = g_PlayerProfile.GetFolder();
    m_strOldName = g_PlayerProfile.GetName();
    g_PlayerProfile.SetFolder((m_Folder.string() + "/").c_str());
    g_PlayerProfile.SetName("Tester");
    CPlayerProfile::s_bDisplayModeChange = false;
  }
  void TearDown() override {
    ui::globals::DeleteOptionsDialog();
    COptionsDialog::SetLineObserver(nullptr);
    g_PlayerProfile.SetFolder(m_strOldFolder.c_str());
    g_PlayerProfile.SetName(m_strOldName.c_str());
    CPlayerProfile::s_bDisplayModeChange = false;
    std::error_code ignored;
    std::filesystem::remove_all(m_Folder, ignored);
    ui::ReleaseHotkeyEntityTypes();
    GameDialogFixture::TearDown();
  }

  // A console of its own: the key groups, the catalogue's types and the
  // interface's registrations over them.
  static void MakeConsole() {
    ui::ReleaseConsoleVariables();
    g_pConsole->Shutdown();
    g_pConsole = nullptr;
    ASSERT_EQ(CreateConsole(0, CONSOLE_VERSION), 0u);
    ui::InitHotkeyHierarchy();
    g_pConsole->CreateBindGroup("common", nullptr);
    ui::AdoptHotkeyEntityTypes(MakeFixtureTypes());
    ui::InitConsoleVariables();
  }
  static void RegisterIfMissing(const char* name, const char* value) {
    if (g_pConsole->FindVariable(name) <= 0) g_pConsole->RegisterVariable(name, value, 0, nullptr, nullptr, nullptr);
  }

  // The dialog, made and shown as the menus show it.
  COptionsDialog& Open(int allowResolution = 1) {
    COptionsDialog* dialog = ui::globals::GetOptionsDialog();
    dialog->SetVisible(true);
    dialog->EnableResolution(allowResolution);
    Lines().clear();
    return *dialog;
  }

  // A child of the dialog at any depth (null: none).
  static CGuiObject* Child(const char* name) { return ui::globals::GetOptionsDialog()->FindChild(name, true); }

  template <class T>
  static T* Control(const char* name) {
    for (int i = 0; i < OPTIONS_CONTROL_COUNT; ++i) {
      if (std::strcmp(g_OptionsControlNames[i], name) == 0) return dynamic_cast<T*>(g_OptionsControls[i]);
    }
    return nullptr;
  }
  static std::string Tip(const char* name) {
    CGuiObject* control = Control<CGuiObject>(name);
    return control != nullptr ? control->GetToolTip().GetText() : "<none>";
  }
  static std::string BoxText(const CGuiTextBox* box) { return box != nullptr ? box->GetText('\n').GetText() : "<none>"; }

  // The console's name of a key pressed (scan code, modifier flags).
  static std::string KeyName(DWORD key, DWORD flags = 0) {
    char name[256];
    g_pConsole->KeyToName(key, BIND_KEYCODE | BIND_PRESS | flags, name);
    return name;
  }
  static void Bind(const std::string& key, const char* group, const char* command) {
    g_pConsole->Execute("bind \"%s\" \"%s\" \"%s\"", key.c_str(), group, command);
  }
  static std::string KeyOf(const char* command, const char* group) {
    CXxxString out;
    g_pConsole->GetCommandKeyName(&out, command, group, false, false);
    return out.GetText();
  }

  std::filesystem::path m_Folder;
  std::string m_strOldFolder;
  std::string m_strOldName;
};

}  // namespace options_test
