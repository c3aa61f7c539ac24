// The catalogue of the commands a key can be bound to: eleven categories,
// their sub-categories and commands (fixed ones and those made from the
// entity types), each command with its console line and bind group, and
// the look-up tables that name a command and its place when a key
// conflicts.
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "files/Console.h"
#include "game/dialogs/OptionsDialog.h"
#include "game/interface/HotkeyCommands.h"
#include "gamedata/entities/CombatShells.h"
#include "gamedata/entities/ConstructionShells.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/entities/MovementShells.h"
#include "gamedata/entities/WeaponShell.h"
#include "gui/GuiText.h"

namespace {

// A text of the interface's table: its key and English default.
struct SCatalogueTextKey {
  // OptionsUiText gets both strings: the key to look the text up by and the English wording as its
  // default.
  const char* key;
  const char* english;
};

// One row of the fixed command tables below. The command is the literal console line, which ends
// up as the text of the child item that AddCommand makes.
struct SCatalogueCommand {
  SCatalogueTextKey text;
  const char* command;
  const char* group;  // of the console item; null: the sub-category's
};

// The position in this table is the category's number. BuildSubCategories switches on it, and the
// type categories are reached as 3 + race * 2 + cType - 1, so units and buildings must alternate
// from entry 3 on, in the race order of CatalogueRaceIndex. A Beast building gives 3 + 2 + 2 - 1 =
// 6, "Beast Buildings".
constexpr SCatalogueTextKey kCatalogueCategories[OPTIONS_CATEGORY_COUNT] = {
    {"Ui.Options.Misc", "Miscellaneous"},
    {"Ui.Options.Selection", "Selection"},
    {"Ui.Options.FindKeys", "Find Keys"},
    {"Ui.Options.HumanUnits", "Empire Units"},
    {"Ui.Options.HumanBuildings", "Empire Buildings"},
    {"Ui.Options.HordeUnits", "Beast Units"},
    {"Ui.Options.HordeBuildings", "Beast Buildings"},
    {"Ui.Options.FallenUnits", "Fallen Units"},
    {"Ui.Options.FallenBuildings", "Fallen Buildings"},
    {"Ui.Options.NeutralUnits", "Neutral Units"},
    {"Ui.Options.NeutralBuildings", "Neutral Buildings"},
};

// The race and kind of categories 3 to 10.
constexpr DWORD kCatalogueRaces[8] = {OPTIONS_RACE_EMPIRE, OPTIONS_RACE_EMPIRE, OPTIONS_RACE_BEAST,
                                     OPTIONS_RACE_BEAST,  OPTIONS_RACE_FALLEN, OPTIONS_RACE_FALLEN,
                                     OPTIONS_RACE_NEUTRAL, OPTIONS_RACE_NEUTRAL};

// Rows that begin with "set" are hold-down commands: when they are bound, ApplyHotkeys also binds
// a release line in which the final 1 has become 0. Such a row must therefore end in a space and
// one character.
constexpr SCatalogueCommand kCatalogueGameControl[] = {
    {{"Ui.Options.PauseGame", "Pause Game"}, "Pause", nullptr},
    {{"Ui.Options.ShowallHPlines", "Show all HP lines"}, "set gfx_drawallhplines 1", nullptr},
    {{"Ui.Options.IngameMenu", "Ingame Menu"}, "ui_ShowIngameMenu", nullptr},
    {{"Ui.Options.LeaderBoard", "Leader Board"}, "ui_ShowLeaderBoard", nullptr},
    {{"Ui.Options.OptionsMenu", "Options Menu"}, "ui_ShowOptions", nullptr},
    {{"Ui.Options.Quests", "Quests"}, "ui_ShowQuestWindow", nullptr},
    {{"Ui.Options.Diplomacy", "Diplomacy"}, "ui_ShowAllyWindow", nullptr},
    {{"Ui.Options.ChatLog", "Chat Log"}, "ui_ShowChatLog", nullptr},
    {{"Ui.Options.SelectNextMap", "Select Next Map"}, "ui_ToggleMapStraight", nullptr},
    {{"Ui.Options.SwapUPMinimap2", "Toggle 2nd Minimap"}, "ui_ToggleSecondMinimap", nullptr},
};
// The movement, rotation and pitch rows switch a variable on while the key is held. The two zoom
// rows are plain commands and get no release line.
constexpr SCatalogueCommand kCatalogueCamera[] = {
    {{"Ui.Options.MoveForward", "Move Forward"}, "set ui_CameraGoForward 1", nullptr},
    {{"Ui.Options.MoveBack", "Move Back"}, "set ui_CameraGoBack 1", nullptr},
    {{"Ui.Options.MoveLeft", "Move Left"}, "set ui_CameraGoLeft 1", nullptr},
    {{"Ui.Options.MoveRight", "Move Right"}, "set ui_CameraGoRight 1", nullptr},
    {{"Ui.Options.RotateLeft", "Rotate Left"}, "set ui_CameraRotateLeft 1", nullptr},
    {{"Ui.Options.RotateRight", "Rotate Right"}, "set ui_CameraRotateRight 1", nullptr},
    {{"Ui.Options.PitchUp", "Pitch Up"}, "set ui_CameraRotateUp 1", nullptr},
    {{"Ui.Options.PitchDown", "Pitch Down"}, "set ui_CameraRotateDown 1", nullptr},
    {{"Ui.Options.ZoomIn", "Zoom In"}, "ui_CameraZoomIn", nullptr},
    {{"Ui.Options.ZoomOut", "Zoom Out"}, "ui_CameraZoomOut", nullptr},
};
constexpr SCatalogueCommand kCatalogueChat[] = {
    {{"Ui.Options.ChatToAllies", "Chat To Allies"}, "ui_ChatToAllies", nullptr},
    {{"Ui.Options.ChatToEveryone", "Chat To Everyone"}, "ui_ChatToEveryone", nullptr},
    {{"Ui.Options.ChatToObservers", "Chat To Observers"}, "ui_ChatToObservers", nullptr},
};
// The null groups make these rows fall back to "BasicCommands", which AddMiscellaneousHotkeys
// gives their sub-category.
constexpr SCatalogueCommand kCatalogueBasicCommands[] = {
    {{"Ui.Options.Move", "Move"}, "cmd_Move", nullptr},
    {{"Ui.Options.Stop", "Stop"}, "cmd_Stop", nullptr},
    {{"Ui.Options.Patrol", "Patrol"}, "cmd_Patrol", nullptr},
    {{"Ui.Options.Attack", "Attack"}, "cmd_Attack", nullptr},
    {{"Ui.Options.HoldPosition", "Hold Position"}, "cmd_HoldPos", nullptr},
    {{"Ui.Options.AttackGround", "Attack Ground"}, "cmd_ForceAttack", nullptr},
    {{"Ui.Options.Cancel", "Cancel"}, "cmd_Cancel", nullptr},
    {{"Ui.Options.GarrisonTo", "Garrison To"}, "cmd_GarrisonTo", nullptr},
    {{"Ui.Options.DropTo", "Drop To"}, "cmd_DropTo", nullptr},
    {{"Ui.Options.Garrison", "Garrison"}, "cmd_Garrison", nullptr},
    {{"Ui.Options.UnGarrison", "UnGarrison"}, "cmd_Ungarrison", nullptr},
    {{"Ui.Options.SetRallyPoint", "Set Rally Point"}, "cmd_SetRally", nullptr},
    {{"Ui.Options.NormalForm", "Normal Form"}, "cmd_NormalForm", nullptr},
    {{"Ui.Options.LeakThrough", "Leak Through"}, "cmd_LeakThrough", nullptr},
};
// These rows name their groups themselves, because AddFindHotkeys makes their sub-category without
// one and the first row belongs to another group than the rest.
constexpr SCatalogueCommand kCatalogueFindMisc[] = {
    {{"Ui.Options.StartFind", "Find (pre-select)"}, "set ui_FindCommand 1", "PrefixKeys"},
    {{"Ui.Options.LastNotification", "Last Notification"}, "ui_FocusLastMessage", "Game"},
    {{"Ui.Options.IdleWorker", "Idle Worker"}, "cmd_FindNextIdleWorker", "Game"},
    {{"Ui.Options.AllIdleWorkers", "All Idle Workers"}, "cmd_FindAllIdleWorker", "Game"},
    {{"Ui.Options.Selection", "Selection"}, "cmd_FindSelection", "Game"},
};

// This text and the three after it are used both for the list rows and for the conflict names, so
// that a command reads the same in both places.
constexpr SCatalogueTextKey kCatalogueHarvest = {"Ui.Options.Harvest", "Harvest"};
constexpr SCatalogueTextKey kCatalogueBackToWork = {"Ui.Options.BackToWork", "Back To Work"};
constexpr SCatalogueTextKey kCatalogueRepair = {"Ui.Options.Repair", "Repair"};
constexpr SCatalogueTextKey kCatalogueStartBuild = {"Ui.Options.StartBuild", "Start Building"};

std::string CatalogueText(const SCatalogueTextKey& text) { return OptionsUiText(text.key, text.english); }

// Takes the first of the three names that is not empty: the localised one, then the show name,
// then the internal name. A type with none of them gives an empty string.
std::string CatalogueTypeName(const SEntityType& type) {
  for (const CXxxString* name : {&type.strLocalisedName, &type.szShowName, &type.szName}) {
    if (!name->IsEmpty()) return name->GetText();
  }
  return "";
}

std::string CatalogueWeaponName(const WeaponShell& weapon) {
  return !weapon.strLocalisedName.IsEmpty() ? weapon.strLocalisedName.GetText() : weapon.szName.GetText();
}

// Turns a null text into an empty string. AddCommand then adds the row without a console item, and
// the row shows "<n/a>" as its key.
std::string CatalogueProductionCommand(const SEntityType* type) {
  CXxxString name;
  ui::GetProductionCommandName(type, &name);
  return name.GetText() != nullptr ? name.GetText() : "";
}

bool IsCatalogueHidden(const SEntityType& type) { return (type.dwFlags & OPTIONS_TYPE_HIDDEN) != 0; }

// The result is the race's place among the unit and building pairs. Neutral, like any other race,
// gives -1, so callers must test for a negative value before they index with it.
int CatalogueRaceIndex(DWORD race) {
  if (race == OPTIONS_RACE_EMPIRE) return 0;
  if (race == OPTIONS_RACE_BEAST) return 1;
  if (race == OPTIONS_RACE_FALLEN) return 2;
  return -1;
}

// The types with bindable commands that the catalogue shows.
bool HasCatalogueCommands(const SEntityType& type, CEntityTypeTable& table) {
  // The hidden test comes first, so a hidden type is left out whatever commands it has.
  return !IsCatalogueHidden(type) && ui::HasHotkeyCommands(type, table);
}

// Walks a chain's further levels after the type (bounded by the table's
// size, so a looping chain ends).
template <class F>
void ForEachFurtherLevel(CEntityTypeTable& table, const SEntityType* type, F&& visit) {
  // The starting type itself is not visited: for a chain A, B, C started at A, the visitor gets B
  // and C. An id that does not resolve makes the pointer null and ends the walk.
  for (int steps = 0; type != nullptr && type->etiLevelUp.dwUniqueId != 0 && steps < table.GetCount(); ++steps) {
    type = table.Resolve(type->etiLevelUp);
    if (type != nullptr) visit(*type);
  }
}

std::string CataloguePath(const std::string& category, const std::string& subCategory) {
  return category + " / " + subCategory;
}

}  // namespace

// Turns a bind group's name into a number that fits an item's user data: its index in
// m_aGroupNames plus one. Zero means no group, which is also the result when the console does not
// know the name. Names are only appended, so numbers already stored in items stay right; the first
// group gets 1, the second 2.
DWORD COptionsDialog::GroupValue(const char* name) {
  if (g_pConsole == nullptr || name == nullptr) return 0;
  CBindGroup* group = g_pConsole->FindBindGroup(name);
  if (group == nullptr) return 0;
  const char* text = g_pConsole->GetBindGroupName(group);
  // The name the console reports is preferred over the one asked for, so the text compared and
  // stored here is the console's own spelling.
  const std::string groupName = text != nullptr ? text : name;
  for (std::size_t i = 0; i < m_aGroupNames.size(); ++i) {
    if (m_aGroupNames[i] == groupName) return static_cast<DWORD>(i + 1);
  }
  m_aGroupNames.push_back(groupName);
  return static_cast<DWORD>(m_aGroupNames.size());
}

// The group set here is the default for the commands below it: GetHotkeyCommand reads it when a
// command's console item has no group of its own.
CGuiItem* COptionsDialog::AddSubCategory(CGuiItem* root, const char* text, const char* group) {
  CGuiItem* item = CGuiItemView::AddItem(root, text, nullptr);
  if (group != nullptr) item->SetUserData(GroupValue(group));
  return item;
}

// Builds the shape the rest of the editor relies on: the item carries the shown name, and its
// first child carries the console line as text and the bind group as user data. With an empty
// command there is no child, which GetHotkeyCommand reads as no command and FillFromRoot skips.
CGuiItem* COptionsDialog::AddCommand(CGuiItem* subCategory, const std::string& text, const std::string& command,
                                     const char* group) {
  CGuiItem* item = CGuiItemView::AddItem(subCategory, text.c_str(), nullptr);
  if (!command.empty()) {
    CGuiItem* console = CGuiItemView::AddItem(item, command.c_str(), nullptr);
    // An unknown group gives 0 here, so the command then falls back to the group of its
    // sub-category.
    if (group != nullptr) console->SetUserData(GroupValue(group));
  }
  return item;
}

void COptionsDialog::AddMiscellaneousHotkeys(CGuiItem* root) {
  // Each entry pairs a sub-category with its table, and the count travels along because the table
  // is held as a plain pointer.
  const struct {
    SCatalogueTextKey text;
    const char* group;
    const SCatalogueCommand* commands;
    std::size_t count;
  } subs[] = {
      {{"Ui.Options.GameControl", "Game Control"}, "Game", kCatalogueGameControl, std::size(kCatalogueGameControl)},
      {{"Ui.Options.Camera", "Camera"}, "Control", kCatalogueCamera, std::size(kCatalogueCamera)},
      {{"Ui.Options.Chat", "Chat"}, "Game", kCatalogueChat, std::size(kCatalogueChat)},
      {{"Ui.Options.BasicUnitCommands", "Basic Unit Commands"}, "BasicCommands", kCatalogueBasicCommands,
       std::size(kCatalogueBasicCommands)},
  };
  for (const auto& sub : subs) {
    CGuiItem* item = AddSubCategory(root, CatalogueText(sub.text).c_str(), sub.group);
    for (std::size_t i = 0; i < sub.count; ++i) {
      AddCommand(item, CatalogueText(sub.commands[i].text), sub.commands[i].command, sub.commands[i].group);
    }
  }
}

// Commands here all pass "Game" themselves, since the sub-categories have no group to fall back
// on.
void COptionsDialog::AddSelectionHotkeys(CGuiItem* root) {
  CGuiItem* misc = AddSubCategory(root, CatalogueText({"Ui.Options.Misc", "Miscellaneous"}).c_str(), nullptr);
  AddCommand(misc, CatalogueText({"Ui.Options.NextSubselection", "Next Subselection"}), "cmd_SelectNextType", "Game");
  const struct {
    SCatalogueTextKey text;
    // The command texts end in a space, because the group's number is appended directly to them.
    const char* command;
  } groups[] = {{{"Ui.Options.SelectGroup", "Select Group"}, "g_SetActiveGroup "},
                {{"Ui.Options.CreateGroup", "Create Group"}, "g_CreateGroup "}};
  for (const auto& group : groups) {
    const std::string text = CatalogueText(group.text);
    CGuiItem* sub = AddSubCategory(root, text.c_str(), nullptr);
    for (int i = 1; i <= 10; ++i) {
      // The shown number counts from 1 and the command's from 0: "Select Group 1" runs
      // "g_SetActiveGroup 0" and "Select Group 10" runs "g_SetActiveGroup 9".
      AddCommand(sub, text + " " + std::to_string(i), group.command + std::to_string((i - 1) % 10), "Game");
    }
  }
}

// The miscellaneous sub-category must be added first: BuildHotkeyTables takes the sub-category at
// index 0 for it.
void COptionsDialog::AddFindHotkeys(CGuiItem* root) {
  CGuiItem* misc = AddSubCategory(root, CatalogueText({"Ui.Options.Misc", "Miscellaneous"}).c_str(), nullptr);
  for (const SCatalogueCommand& command : kCatalogueFindMisc) AddCommand(misc, CatalogueText(command.text), command.command, command.group);
  CGuiItem* subs[6] = {};
  // The six sub-categories borrow the titles of categories 3 to 8, Empire Units to Fallen
  // Buildings. They are made before the type table is tested, so they appear, empty, even without
  // one.
  for (int i = 0; i < 6; ++i) subs[i] = AddSubCategory(root, CatalogueText(kCatalogueCategories[3 + i]).c_str(), "FindCommands");
  CEntityTypeTable* table = ui::GetHotkeyEntityTypes();
  if (table == nullptr) return;
  for (int i = 0; i < table->GetCount(); ++i) {
    const SEntityType* type = table->GetAt(i);
    if (type == nullptr || !ui::IsSelectableType(*type) || IsCatalogueHidden(*type)) continue;
    const int race = CatalogueRaceIndex(type->dwRaceUniqueId);
    // Kind 1 is a unit and 2 a building. Neutral types drop out here through the negative race, as
    // there is no sub-category for them in subs.
    if (race < 0 || (type->cType != 1 && type->cType != 2)) continue;
    CXxxString find;
    ui::GetFindCommandName(type, &find);
    // A Fallen building has race 2 and kind 2, so it goes to 2 * 2 + 2 - 1 = 5, the last
    // sub-category. The null group leaves the command to the sub-category's "FindCommands".
    AddCommand(subs[race * 2 + type->cType - 1], CatalogueTypeName(*type), find.GetText(), nullptr);
  }
}

// Makes one sub-category for each type of the race and kind that has bindable commands. Below it
// come the weapon commands, then harvesting, building and production, each with the bind group
// that ConflictLabel and RemoveChainLevels later take apart again.
void COptionsDialog::AddEntityHotkeys(CGuiItem* root, DWORD race, int kind) {
  CEntityTypeTable* table = ui::GetHotkeyEntityTypes();
  if (table == nullptr) return;
  // Names used in this category: how often, and the first holder.
  std::map<std::string, std::pair<int, CGuiItem*>> used;
  // A width of 0 means that names are not shortened, which is the case when there is no
  // sub-category list to measure.
  INT width = 0;
  CW3Font* font = m_pListFont;
  if (m_pHotkeySubCategories != nullptr) {
    const SRect& rect = m_pHotkeySubCategories->GetObjectRect();
    const CGuiScrollBar* bar = m_pHotkeySubCategories->GetVertBar();
    // The scroll bar's thickness is taken off, so a fitted name does not run under the bar.
    width = rect.right - rect.left - (bar != nullptr ? bar->GetThickness() : 0);
    if (font == nullptr) font = m_pHotkeySubCategories->GetFont();
  }
  for (int i = 0; i < table->GetCount(); ++i) {
    const SEntityType* type = table->GetAt(i);
    if (type == nullptr || type->dwRaceUniqueId != race || type->cType != kind) continue;
    if (!HasCatalogueCommands(*type, *table)) continue;
    std::string name = CatalogueTypeName(*type);
    const std::size_t bracket = name.find('[');
    // For select shells with this flag, the name is cut at the bracket, so "Guard [x]" becomes
    // "Guard". A bracket at the very start is left alone, as cutting there would leave no name.
    if (type->SelectShell && (type->SelectShell->dwFlags & 4) != 0 && bracket != std::string::npos && bracket > 0) {
      name.erase(bracket);
      while (!name.empty() && name.back() == ' ') name.pop_back();
    }
    // A new name starts with a count of 0 and a null item. The key is the full name before
    // fitting, so two long names that look alike once shortened are still counted apart.
    auto& [count, first] = used[name];
    ++count;
    std::string text = count > 1 ? name + " " + std::to_string(count) : name;
    if (width > 0 && font != nullptr) {
      CXxxString fitted(text.c_str());
      GuiFitText(fitted, width, font);
      text = fitted.GetText();
    }
    CGuiItem* sub = CGuiItemView::AddItem(root, text.c_str(), nullptr);
    if (count == 1) first = sub;
    // Only the second holder shows that a name is shared, so the first is renamed at that point.
    // Three types called "Guard" end up as "Guard 1", "Guard 2" and "Guard 3", while a single one
    // stays "Guard".
    if (count == 2 && first != nullptr) {
      CXxxString firstText((name + " 1").c_str());
      if (width > 0 && font != nullptr) GuiFitText(firstText, width, font);
      first->SetText(firstText.GetText());
    }
    const std::string own = ui::ValidText(type->szName.GetText());
    // The order of these tests decides the default group, as a later one overrides an earlier. A
    // type that attacks and builds gets "BuildCommands", but one that also produces gets its own
    // group. Production must come last, because the products below are added with a null group and
    // depend on this value.
    DWORD group = 0;
    if (type->AttackShell) group = GroupValue(own.c_str());
    if (type->BuildShell) group = GroupValue("BuildCommands");
    if (type->ProduceShell) group = GroupValue(own.c_str());
    sub->SetUserData(group);
    if (type->AttackShell) {
      for (const SAttackWeapon& entry : type->AttackShell->weapons) {
        // Weapons that take no key are left out, so a type may show fewer rows than it has
        // weapons.
        if (!ui::WeaponHasKey(entry.pWeapon)) continue;
        CXxxString command;
        ui::GetCommandName(entry.pWeapon, &command, type);
        AddCommand(sub, CatalogueWeaponName(*entry.pWeapon), command.GetText(), own.c_str());
      }
    }
    if (type->HarvestShell) {
      AddCommand(sub, CatalogueText(kCatalogueHarvest), "cmd_Harvest", own.c_str());
      AddCommand(sub, CatalogueText(kCatalogueBackToWork), "cmd_BackToWork", own.c_str());
    }
    if (type->BuildShell) {
      // From three buildable types on, the build commands move to a group of their own,
      // "BuildCommands_" plus the type's name, and a key to start building is offered. With one or
      // two they stay in the type's group. The count is of all entries, including those that
      // CanBuildByKey rejects below.
      const bool many = type->BuildShell->buildableTypes.size() > 2;
      if (type->BuildShell->fRepairSpace > 0.0f) AddCommand(sub, CatalogueText(kCatalogueRepair), "cmd_Repair", own.c_str());
      if (many) AddCommand(sub, CatalogueText(kCatalogueStartBuild), "set ui_BuildCommand 2", own.c_str());
      const std::string buildGroup = many ? "BuildCommands_" + own : own;
      for (const SBuildableType& entry : type->BuildShell->buildableTypes) {
        const SEntityType* built = table->Resolve(entry.eti);
        if (!ui::CanBuildByKey(built)) continue;
        AddCommand(sub, CatalogueTypeName(*built), CatalogueProductionCommand(built), buildGroup.c_str());
      }
    }
    if (type->ProduceShell) {
      for (const SProduceableType& entry : type->ProduceShell->produceableTypes) {
        const SEntityType* product = table->Resolve(entry.eti);
        if (!ui::CanProduceByKey(product)) continue;
        // The first level uses the type's own group through the sub-category; only the further
        // levels get numbered groups.
        AddCommand(sub, CatalogueTypeName(*product), CatalogueProductionCommand(product), nullptr);
        ForEachFurtherLevel(*table, product, [&](const SEntityType& level) {
          // The level's id is appended to the owner's name: level 57 of owner "Barracks" is bound
          // in "Barracks57". ShowConflicts strips these digits to get back to the owner, and
          // RemoveChainLevels builds the same form, so the three must stay in step.
          const std::string levelGroup = own + std::to_string(level.etiIndex.dwUniqueId);
          AddCommand(sub, CatalogueTypeName(level), CatalogueProductionCommand(&level), levelGroup.c_str());
        });
      }
    }
  }
}

// Fills the given root with the sub-categories of one category. It serves both the visible list
// and the temporary trees of BuildHotkeyTables; an unknown number leaves the root as it was.
void COptionsDialog::BuildSubCategories(int category, CGuiItem* root) {
  switch (category) {
    case 0: AddMiscellaneousHotkeys(root); break;
    case 1: AddSelectionHotkeys(root); break;
    case 2: AddFindHotkeys(root); break;
    default:
      if (category >= 3 && category < OPTIONS_CATEGORY_COUNT) {
        // Category 6 gives race entry 3, Beast, and kind 3 % 2 + 1 = 2, buildings.
        AddEntityHotkeys(root, kCatalogueRaces[category - 3], (category - 3) % 2 + 1);
      }
      break;
  }
}

void COptionsDialog::FillHotkeyCategories() {
  // The lists let go of their roots before the items are deleted, so that none of them still shows
  // a freed item.
  for (CGuiItemView* list : {m_pHotkeyCategories, m_pHotkeySubCategories, m_pHotkeys}) {
    if (list != nullptr) list->SetRootItem(nullptr);
  }
  // The row table holds bare pointers to items of the sub-category tree, so it is emptied before
  // that tree is deleted.
  m_aRowCommands.clear();
  for (CGuiItem* root : {&m_HotkeyRoot, &m_SubCategoryRoot, &m_CategoryRoot}) {
    while (root->GetSubItemCount() > 0) {
      CGuiItem* last = root->m_SubItems.back();
      root->m_SubItems.pop_back();
      last->m_pParent = nullptr;
      delete last;
    }
  }
  for (int i = 0; i < OPTIONS_CATEGORY_COUNT; ++i) {
    // The user data carries the category's number, which OnHotkeyCategorySelected hands to
    // BuildSubCategories.
    CGuiItemView::AddItem(&m_CategoryRoot, CatalogueText(kCatalogueCategories[i]).c_str(), nullptr)->SetUserData(static_cast<DWORD>(i));
  }
  if (m_pHotkeyCategories == nullptr) return;
  m_pHotkeyCategories->SetRootItem(&m_CategoryRoot);
  // A sink that already belongs to a list is not added again, so filling the categories a second
  // time does not make one selection call the handler twice. The sinks are joined before the first
  // row is selected below.
  if (m_CategorySink.GetList() == nullptr) m_pHotkeyCategories->m_OnSelect.Add(&m_CategorySink);
  if (m_pHotkeySubCategories != nullptr && m_SubCategorySink.GetList() == nullptr) {
    m_pHotkeySubCategories->m_OnSelect.Add(&m_SubCategorySink);
  }
  if (m_pHotkeyCategories->GetRowCount() > 0) m_pHotkeyCategories->SelectRow(0);
}

INT COptionsDialog::OnHotkeyCategorySelected(CGuiItemView*, CGuiItem* category) {
  if (m_pHotkeySubCategories != nullptr) m_pHotkeySubCategories->SetRootItem(nullptr);
  // Empties the command rows first, because m_aRowCommands points into the sub-category tree that
  // is deleted next.
  OnHotkeySubCategorySelected(nullptr, nullptr);
  while (m_SubCategoryRoot.GetSubItemCount() > 0) {
    CGuiItem* last = m_SubCategoryRoot.m_SubItems.back();
    m_SubCategoryRoot.m_SubItems.pop_back();
    last->m_pParent = nullptr;
    delete last;
  }
  // A null category thus leaves both lower lists empty.
  if (category == nullptr) return 0;
  BuildSubCategories(static_cast<int>(category->GetUserData()), &m_SubCategoryRoot);
  if (m_pHotkeySubCategories == nullptr) return 1;
  m_pHotkeySubCategories->SetRootItem(&m_SubCategoryRoot);
  if (m_pHotkeySubCategories->GetRowCount() > 0) m_pHotkeySubCategories->SelectRow(0);
  return 1;
}

// Walks root, sub-category, command and console item, and stores the name and the place "category
// / sub-category" under the console line. Commands without a console item have no key to store
// them under.
void COptionsDialog::FillFromRoot(CGuiItem* root, const std::string& category) {
  for (INT s = 0; s < root->GetSubItemCount(); ++s) {
    const CGuiItem* sub = root->GetSubItem(s);
    const std::string path = CataloguePath(category, sub->GetText().GetText());
    for (INT c = 0; c < sub->GetSubItemCount(); ++c) {
      const CGuiItem* item = sub->GetSubItem(c);
      if (item->GetSubItemCount() == 0) continue;
      const std::string command = item->GetSubItem(0)->GetText().GetText();
      m_mapCommandName.Set(command, item->GetText().GetText());
      m_mapCommandPath.Set(command, path);
    }
  }
}

// Fills the tables that conflicts are named from. It builds the categories in roots of its own, so
// the trees behind the visible lists are not touched.
void COptionsDialog::BuildHotkeyTables() {
  const auto build = [this](int category, const std::function<void(CGuiItem&)>& use) {
    CGuiItem root;
    BuildSubCategories(category, &root);
    use(root);
  };
  const std::string misc = CatalogueText(kCatalogueCategories[0]);
  const std::string find = CatalogueText(kCatalogueCategories[2]);
  // 1. Selection.
  build(1, [&](CGuiItem& root) { FillFromRoot(&root, CatalogueText(kCatalogueCategories[1])); });
  // 2. The super groups, named only.
  for (int k = 1; k <= 3; ++k) {
    std::string name = OptionsUiText("Ui.Infopanel.SuperGroup", "Super Group {0}");
    const std::size_t at = name.find("{0}");
    if (at != std::string::npos) name.replace(at, 3, std::to_string(k));
    // Only the name is stored, with the number counted from 0: "ui_SelectSuperGroup 0" is "Super
    // Group 1". A text without "{0}" is used unchanged.
    m_mapCommandName.Set("ui_SelectSuperGroup " + std::to_string((k - 1) % 4), name);
  }
  // 3. Find Keys / Miscellaneous and the four of Miscellaneous, and the
  //    bridges' key, which no list shows.
  build(2, [&](CGuiItem& root) {
    CGuiItem only;
    if (root.GetSubItemCount() > 0) {
      // Moves the first sub-category to a root of its own, since FillFromRoot takes everything
      // below its root. It is erased from the old root and given its new parent, so that just one
      // tree holds it. The six others are covered by the loop over the types at the end.
      CGuiItem* first = root.GetSubItem(0);
      root.m_SubItems.erase(root.m_SubItems.begin());
      first->m_pParent = &only;
      only.m_SubItems.push_back(first);
    }
    FillFromRoot(&only, find);
  });
  build(0, [&](CGuiItem& root) { FillFromRoot(&root, misc); });
  m_mapCommandName.Set("set ui_HideBridges 1", CatalogueText({"Ui.Options.HideBridges", "Hide Bridges"}));
  m_mapCommandPath.Set("set ui_HideBridges 1", CataloguePath(misc, CatalogueText({"Ui.Options.GameControl", "Game Control"})));
  // 4. Named without a place.
  m_mapCommandName.Set("cmd_Harvest", CatalogueText(kCatalogueHarvest));
  // These lines are shared by many types, so no single place would be right. ConflictLabel finds
  // the place from the bind group instead.
  m_mapCommandName.Set("cmd_BackToWork", CatalogueText(kCatalogueBackToWork));
  m_mapCommandName.Set("cmd_Repair", CatalogueText(kCatalogueRepair));
  m_mapCommandName.Set("set ui_BuildCommand 2", CatalogueText(kCatalogueStartBuild));
  // 5. The find commands and the groups of the types they find.
  CEntityTypeTable* table = ui::GetHotkeyEntityTypes();
  // The fixed commands above are in the tables even when there are no types.
  if (table == nullptr) return;
  for (int i = 0; i < table->GetCount(); ++i) {
    const SEntityType* type = table->GetAt(i);
    if (type == nullptr || !ui::IsSelectableType(*type) || IsCatalogueHidden(*type)) continue;
    const int race = CatalogueRaceIndex(type->dwRaceUniqueId);
    if (race < 0 || (type->cType != 1 && type->cType != 2)) continue;
    const std::string kindText = CatalogueText(kCatalogueCategories[3 + race * 2 + type->cType - 1]);
    CXxxString command;
    ui::GetFindCommandName(type, &command);
    m_mapCommandName.Set(command.GetText(), CatalogueTypeName(*type));
    m_mapCommandPath.Set(command.GetText(), CataloguePath(find, kindText));
    // The key is the type's own bind group name, formed just as AddEntityHotkeys forms it, so a
    // group found in a conflict leads back to its type.
    m_mapGroupPath.Set(ui::ValidText(type->szName.GetText()), CataloguePath(kindText, CatalogueTypeName(*type)));
  }
}

// Adds the names of the weapon, build and production commands, for neutral types too. No place is
// stored with them, because the same product may belong to several owners.
void COptionsDialog::BuildEntityCommandNames() {
  CEntityTypeTable* table = ui::GetHotkeyEntityTypes();
  if (table == nullptr) return;
  for (int i = 0; i < table->GetCount(); ++i) {
    const SEntityType* type = table->GetAt(i);
    if (type == nullptr || (CatalogueRaceIndex(type->dwRaceUniqueId) < 0 && type->dwRaceUniqueId != OPTIONS_RACE_NEUTRAL)) {
      continue;
    }
    if ((type->cType != 1 && type->cType != 2) || !HasCatalogueCommands(*type, *table)) continue;
    if (type->AttackShell) {
      for (const SAttackWeapon& entry : type->AttackShell->weapons) {
        if (!ui::WeaponHasKey(entry.pWeapon)) continue;
        CXxxString command;
        ui::GetCommandName(entry.pWeapon, &command, type);
        m_mapCommandName.Set(command.GetText(), CatalogueWeaponName(*entry.pWeapon));
      }
    }
    if (type->BuildShell) {
      for (const SBuildableType& entry : type->BuildShell->buildableTypes) {
        const SEntityType* built = table->Resolve(entry.eti);
        if (ui::CanBuildByKey(built)) m_mapCommandName.Set(CatalogueProductionCommand(built), CatalogueTypeName(*built));
      }
    }
    if (type->ProduceShell) {
      for (const SProduceableType& entry : type->ProduceShell->produceableTypes) {
        const SEntityType* product = table->Resolve(entry.eti);
        if (!ui::CanProduceByKey(product)) continue;
        // Used for the product and for each further level. The id is kept as decimal text, which
        // RemoveChainLevels turns back into a number to find the type.
        const auto name = [this](const SEntityType& level) {
          const std::string command = CatalogueProductionCommand(&level);
          m_mapCommandName.Set(command, CatalogueTypeName(level));
          m_mapProducedTypeId.Set(command, std::to_string(level.etiIndex.dwUniqueId));
        };
        name(*product);
        ForEachFurtherLevel(*table, product, name);
      }
    }
  }
}
