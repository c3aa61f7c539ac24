/*
 * Holds the interface's numbered texts and answers lookups by number. The first Get builds the one
 * shared table: it sizes the slots, enters the English defaults, lays the language's translations
 * over them by key, and finally replaces a few slots with wording owned by other parts of the
 * program. A later step overwrites an earlier one, so a text that no later step supplies stays
 * English. Shutdown drops the table and the next Get builds it afresh. The same list of defaults
 * also feeds an export of the English workbook, which doesn't touch the shared table.
 */
#include "ui/UiTextTable.h"

#include <memory>

#include "core/errors/ErrorMessages.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "core/system/XxxSystem.h"
#include "gamedata/resources/ResourceSources.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/LocalisedNames.h"
#include "gui/Gui.h"

namespace {

// Owned here: Get creates the table and Shutdown deletes it. Null means not built yet or already
// shut down.
CUiTextTable* g_pUiTextTable = nullptr;
// Borrowed, never deleted here, so whoever sets it must keep the source alive for as long as a
// table may still be built from it. Null selects the game data's own text folder.
CTextResourceSource* g_pLanguageSource = nullptr;
// Read only together with a non-null g_pLanguageSource; with the game data's folder the language
// comes from g_GameData instead.
LANGID g_LanguageSourceId = XXX_LANG_ENGLISH_US;

// The lookups return references, so an unknown number needs a string that outlives the call. One
// static empty string serves them all; returning a temporary would leave the caller with a
// dangling reference.
const CXxxString& EmptyText() {
  static const CXxxString empty;
  return empty;
}

// The GUI's translation of a key, the default without a GUI table.
CXxxString GuiText(const char* key, const char* fallback) {
  // The GUI itself is tested before its localization member is read, so the table can also be
  // built before the GUI exists or in a program without one.
  if (g_pGui == nullptr || g_pGui->m_pLocalization == nullptr) return CXxxString(fallback);
  CXxxString out;
  GuiTranslateText(out, key, fallback);
  return out;
}

// The system's localized text of a key; the default while the system has
// no table (it would give the empty text, and a team would have no name).
CXxxString SystemText(const char* key, const char* fallback) {
  CXxxString text = XxxGetLocalizedTextC(key, fallback);
  return text.IsEmpty() ? CXxxString(fallback) : text;
}

}  // namespace

// The list that ties each number to its key and English text. Other code refers to texts by
// number, as LOAD_STAGES does with 101 and 102, so an existing number must keep its meaning. The
// key is what finds the translation, so a renamed key no longer matches workbooks written with the
// old one. Equal English texts still need separate keys: 253, 254 and 255 all read "Base", yet
// each can be translated differently.
const std::vector<SUiTextDefault>& UiTextDefaults() {
  // Built on the first call and shared from then on. Each entry carries its own number, so its
  // position in the list doesn't matter and gaps are allowed: 96 has no entry, and its slot keeps
  // an empty key and text. Marks such as {0} and {1} are plain characters here; this code never
  // fills them in, so 145 is handed out as "{0}/{1} pause tokens left." and the user of the text
  // has to insert the values.
  static const std::vector<SUiTextDefault> defaults = {
      {0, "Ui.Options.Misc", "Miscellaneous"},
      {1, "Ui.Options.Selection", "Selection"},
      {2, "Ui.Options.FindKeys", "Find keys"},
      {3, "Ui.Options.StartFind", "Find (pre-select)"},
      {4, "Ui.Options.HumanUnits", "Empire Units"},
      {5, "Ui.Options.HumanBuildings", "Empire Buildings"},
      {6, "Ui.Options.HordeUnits", "Beast Units"},
      {7, "Ui.Options.HordeBuildings", "Beast Buildings"},
      {8, "Ui.Options.FallenUnits", "Fallen Units"},
      {9, "Ui.Options.FallenBuildings", "Fallen Buildings"},
      {10, "Ui.Options.NeutralUnits", "Neutral Units"},
      {11, "Ui.Options.NeutralBuildings", "Neutral Buildings"},
      {12, "Ui.Options.<unassigned>", "<unassigned>"},
      {13, "Ui.Options.<n/a>", "<n/a>"},
      {14, "Ui.Options.SelectGroup", "Select group"},
      {15, "Ui.Options.CreateGroup", "Create group"},
      {16, "Ui.Options.AddToGroup", "Add to group"},
      {17, "Ui.Options.LookAtGroup", "Look at group"},
      {18, "Ui.Options.LastNotification", "Last notification"},
      {19, "Ui.Options.IdleWorker", "Idle worker"},
      {20, "Ui.Options.AllIdleWorkers", "All idle workers"},
      {21, "Ui.Options.RemoveFromAnyGroup", "Remove from any group"},
      {22, "Ui.Options.NextSubselection", "Next subselection"},
      {23, "Ui.Options.PauseGame", "Pause game"},
      {24, "Ui.Options.HideBridges", "Hide bridges"},
      {25, "Ui.Options.SelectNextMap", "Select next map"},
      {26, "Ui.Options.SelectPrevMap", "Select previous map"},
      {27, "Ui.Options.IngameMenu", "Game menu"},
      {28, "Ui.Options.OptionsMenu", "Options menu"},
      {29, "Ui.Options.MakeScreenshot", "Make screenshot"},
      {30, "Ui.Options.ShowallHPlines", "Show all HP lines"},
      {31, "Ui.Options.MoveForward", "Move forward"},
      {32, "Ui.Options.MoveBack", "Move back"},
      {33, "Ui.Options.MoveLeft", "Move left"},
      {34, "Ui.Options.MoveRight", "Move right"},
      {35, "Ui.Options.RotateLeft", "Rotate left"},
      {36, "Ui.Options.RotateRight", "Rotate right"},
      {37, "Ui.Options.PitchUp", "Pitch up"},
      {38, "Ui.Options.PitchDown", "Pitch down"},
      {39, "Ui.Options.ZoomIn", "Zoom in"},
      {40, "Ui.Options.ZoomOut", "Zoom out"},
      {41, "Ui.Options.ChatToAllies", "Chat to allies"},
      {42, "Ui.Options.ChatToEveryone", "Chat to everyone"},
      {43, "Ui.Options.ChatToObservers", "Chat to observers"},
      {44, "Ui.Options.Noformation", "No formation"},
      {45, "Ui.Options.Basicformation", "Basic formation"},
      {46, "Ui.Options.Advancedformation", "Advanced formation"},
      {47, "Ui.Options.Move", "Move"},
      {48, "Ui.Options.Stop", "Stop"},
      {49, "Ui.Options.Patrol", "Patrol"},
      {50, "Ui.Options.Attack", "Attack"},
      {51, "Ui.Options.HoldPosition", "Hold position"},
      {52, "Ui.Options.AttackGround", "Attack ground"},
      {53, "Ui.Options.Repair", "Repair"},
      {54, "Ui.Options.Harvest", "Harvest"},
      {55, "Ui.Options.BackToWork", "Back to work"},
      {56, "Ui.Options.Cancel", "Cancel"},
      {57, "Ui.Options.GarrisonTo", "Garrison to"},
      {58, "Ui.Options.DropTo", "Drop to"},
      {59, "Ui.Options.Garrison", "Garrison"},
      {60, "Ui.Options.UnGarrison", "Ungarrison"},
      {61, "Ui.Options.SetRallyPoint", "Set rally point"},
      {62, "Ui.Options.SelfKill", "Self kill"},
      {63, "Ui.Options.GroupKill", "Group kill"},
      {64, "Ui.Options.NormalForm", "Normal form"},
      {65, "Ui.Options.LeakThrough", "Leak through"},
      {66, "Ui.Options.GameControl", "Game control"},
      {67, "Ui.Options.Camera", "Camera"},
      {68, "Ui.Options.Chat", "Chat"},
      {69, "Ui.Options.Formations", "Formations"},
      {70, "Ui.Options.BasicUnitCommands", "Basic unit commands"},
      {71, "Ui.Options.UnitCommands", "Unit commands"},
      {72, "Ui.Options.BuildingCommands", "Building commands"},
      {73, "Ui.Options.StartBuild", "Start build"},
      {74, "Ui.Invulnerable", "Invulnerable"},
      {75, "Ui.Armor", "Armor"},
      {76, "Ui.Damage", "Damage"},
      {77, "Ui.Infopanel.HP", "HP"},
      {78, "Ui.Infopanel.Level", "Level"},
      {79, "Ui.Infopanel.Summoned", "Summoned"},
      {80, "Ui.Infopanel.Amount", "Amount"},
      {81, "Ui.Infopanel.Carry", "Carry"},
      {82, "Ui.Infopanel.Garrison", "Garrison"},
      {83, "Ui.Infopanel.Kills", "Kills"},
      {84, "Ui.Infopanel.Supply", "Supply"},
      {85, "Ui.Gold", "Gold"},
      {86, "Ui.Wood", "Wood"},
      {87, "Ui.Gem", "Gem"},
      {88, "Ui.Mana", "Mana"},
      {89, "Ui.Infopanel.Xp", "Xp"},
      {90, "Ui.Infopanel.Blades", "Blades"},
      {91, "Ui.Infopanel.Effects", "Effects"},
      {92, "Ui.Infopanel.Selection", "Selection"},
      {93, "Ui.Infopanel.SuperGroup", "Super Group {0}"},
      {94, "Ui.Infopanel.Tunnel", "Tunnel"},
      {95, "Ui.Infopanel.Group", "Group {0}"},
      {97, "Ui.Infopanel.Contains", "Contains {0} unit(s)."},
      {98, "Ui.Infopanel.building(s)", "Contains {0} building(s)."},
      {99, "Ui.Chat.Sendto", "Send to"},
      {100, "Ui.Chat.Message", "Message"},
      {101, "Ui.Load.Loading", "Loading..."},
      {102, "Ui.Load.StartingGame", "Starting Game"},
      {103, "Ui.Load.PressAnyKey", "Press any key"},
      {104, "Ui.Load.WaitingForPlayers", "Waiting for other players"},
      {105, "Ui.GameUi.AlliedColor1", "Allied Color Mode 1/3"},
      {106, "Ui.GameUi.AlliedColor2", "Allied Color Mode 2/3"},
      {107, "Ui.GameUi.AlliedColor3", "Allied Color Mode 3/3"},
      {108, "Ui.GameUi.FormationisOn", "Formation is now on"},
      {109, "Ui.GameUi.FormationisOff", "Formation is now off"},
      {110, "Ui.GameUi.Notenoughgold", "Not enough gold"},
      {111, "Ui.GameUi.Notenoughwood", "Not enough wood"},
      {112, "Ui.GameUi.Notenoughgem", "Not enough gem"},
      {113, "Ui.GameUi.Unitsunderattack", "Units under attack!"},
      {114, "Ui.GameUi.Buildingsunderattack", "Buildings under attack!"},
      {115, "Ui.GameUi.Allyunderattack", "Ally under attack!"},
      {116, "Ui.GameUi.UpgradeCompleted", "{0} completed!"},
      {117, "Ui.GameUi.researched", "{0} researched!"},
      {118, "Ui.GameUi.ready", "{0} ready!"},
      {119, "Ui.GameUi.Notenoughfood", "Not enough food. Unit training suspended."},
      {120, "Ui.GameUi.ResourceLow", "Warning: resources low."},
      {121, "Ui.GameUi.ResourceDepleted", "Warning: resources depleted."},
      {122, "Ui.GameUi.Invalidtarget", "Invalid target."},
      {123, "Ui.GameUi.Cannotgarrison", "Cannot garrison to target."},
      {124, "Ui.GameUi.Cannotbuildtarget", "Cannot build target."},
      {125, "Ui.GameUi.Cannotrepairtarget", "Cannot repair target."},
      {126, "Ui.GameUi.GamePausedby", "Game Paused by {0}"},
      {127, "Ui.GameUi.GamePaused", "Game Paused"},
      {128, "Ui.GameUi.hasleftthegame", "{0} has left the game"},
      {129, "Ui.GameUi.isnowobserver", "{0} is now observer"},
      {130, "Ui.GameUi.CheatFogofwar", "tried to turn off fog of war!"},
      {131, "Ui.GameUi.CheatControl", "tried to get control over all units!"},
      {132, "Ui.GameUi.CheatResources", "tried to cheat with resources!"},
      {133, "Ui.GameUi.SelectWeaponMaster", "Select a {0}!"},
      {134, "Ui.GameUi.Unabletobuildthere", "Unable to build there"},
      {135, "Ui.GameUi.Targetisnotinrange", "Target is not in range"},
      {136, "Ui.GameUi.Cantrotatetotarget", "Cant rotate to target"},
      {137, "Ui.GameUi.GameUiConfirmQuit", "Are you sure you want to quit?"},
      {138, "Ui.GameUi.GameUiConfirmRestart", "Are you sure you want\n   to restart scenario?"},
      {139, "Ui.GameUi.GameUiConfirmRestartRep", "Are you sure you want\n   to restart replay?"},
      {140, "Ui.GameUi.DialogYes", "Yes"},
      {141, "Ui.GameUi.DialogNo", "No"},
      {142, "Ui.GameUi.wasvictorious", "{0} was victorious"},
      {143, "Ui.GameUi.wasdefeated", "{0} was defeated"},
      {144, "Ui.GameUi.RevealingPlayer", "Revealing {0}..."},
      {145, "Ui.GameUi.TokensLeft", "{0}/{1} pause tokens left."},
      {146, "Ui.GameUi.NoTokensLeft", "No pause tokens left."},
      {147, "Ui.GameUi.ButtonContinue", "Continue"},
      {148, "Ui.GameUi.ButtonQuit", "Quit"},
      {149, "Ui.GameUi.ButtonQuitCampaign", "Quit Campaign"},
      {150, "Ui.GameUi.ButtonSaveReplay", "Save Replay"},
      {151, "Ui.GameUi.ButtonRestart", "Restart"},
      {152, "Ui.GameUi.GoObserving", "Continue Observing"},
      {153, "Ui.GameUi.Youarevictorious", "You are victorious!"},
      {154, "Ui.GameUi.Thegamehasfinished", "The game has finished!"},
      {155, "Ui.GameUi.Youhavebeendefeated", "You have been defeated!"},
      {156, "Ui.GameUi.Enterfilename", "Enter filename"},
      {157, "Ui.Tooltip.Repair", "Repair buildings and mechanical units."},
      {158, "Ui.Tooltip.AutoOn", "on"},
      {159, "Ui.Tooltip.AutoOff", "off"},
      {160, "Ui.Tooltip.AutoMixed", "mixed"},
      {161, "Ui.Tooltip.Required", "Required:"},
      {162, "Ui.Tooltip.Superweaponnocharge", "Superweapon not charged yet."},
      {163, "Ui.Tooltip.Notresearchedyet", "Not researched yet"},
      {164, "Ui.Tooltip.Autocast", "Autocast:"},
      {165, "Ui.Tooltip.Multicaster", "Multicaster:"},
      {166, "Ui.Tooltip.InProgress", "In Progress..."},
      {167, "Ui.Tooltip.Queued", "Queued..."},
      {168, "Ui.Tooltip.AlreadyBuilt", "Already built"},
      {169, "Ui.Tooltip.Buildingnotcomplete", "Building not complete yet."},
      {170, "Ui.Tooltip.MustOnDeformed", "Unit must be on deformed area."},
      {171, "Ui.Tooltip.Thereissurrect", "There is no resurrectable unit."},
      {172, "Ui.Tooltip.Therearesurrect", "There is {0} resurrectable unit."},
      {173, "Ui.Tooltip.TherearesurrectL", "There is {0} resurrectable (level {1}) unit."},
      {174, "Ui.Tooltip.Thereisnoresurrect", "There are {0} resurrectable units."},
      {175, "Ui.Tooltip.ThereisnoresurrectL", "There are {0} resurrectable (level {1}) units."},
      {176, "Ui.Tooltip.NeutralHostiles", "Neutral Hostile's {0}"},
      {177, "Ui.Tooltip.NeutralHostile", "Neutral Hostile"},
      {178, "Ui.Tooltip.Enemys", "Enemy's {0}"},
      {179, "Ui.Tooltip.Enemy", "Enemy"},
      {180, "Ui.Tooltip.Players", "{0}'s {1}"},
      {181, "Ui.Tooltip.Hotkey", "Hotkey:"},
      {182, "Ui.Tooltip.IdleButton", "You have {0} idle {1}s"},
      {183, "Ui.Tooltip.Detector", "Detector: detects invisible units."},
      {184, "Ui.Quest.Done", "Done:"},
      {185, "Ui.Quest.Objectivedisappeared", "OBJECTIVE DISAPPEARED:"},
      {186, "Ui.Quest.Newobjective", "NEW OBJECTIVE:"},
      {187, "Ui.Quest.Objectivecomplete", "OBJECTIVE COMPLETE:"},
      {188, "Ui.Quest.Objectivefailed", "OBJECTIVE FAILED:"},
      {189, "Ui.Quest.Questdisappeared", "QUEST DISAPPEARED:"},
      {190, "Ui.Quest.Newquest", "NEW QUEST:"},
      {191, "Ui.Quest.Questcomplete", "QUEST COMPLETE:"},
      {192, "Ui.Quest.Questfailed", "QUEST FAILED:"},
      {193, "Ui.Quest.Questisnotrevealed", "Quest is not revealed yet"},
      {194, "Ui.Quest.(active)", "(active)"},
      {195, "Ui.Quest.(done)", "(done)"},
      {196, "Ui.Stat.UnitScore", "Unit Score"},
      {197, "Ui.Stat.BuildingScore", "Building Score"},
      {198, "Ui.Stat.ResourceScore", "Resource Score"},
      {199, "Ui.Stat.TotalScore", "Total Score"},
      {200, "Ui.Stat.UnitsProduced", "Units Produced"},
      {201, "Ui.Stat.UnitsKilled", "Units Killed"},
      {202, "Ui.Stat.UnitsLost", "Units Lost"},
      {203, "Ui.Stat.MercHired", "Merc. Hired"},
      {204, "Ui.Stat.LargestArmy", "Largest Army"},
      {205, "Ui.Stat.ExpGained", "Xp Gained"},
      {206, "Ui.Stat.BuildingProduced", "Building Produced"},
      {207, "Ui.Stat.BuildingDestroyed", "Building Destroyed"},
      {208, "Ui.Stat.BuildingLost", "Building Lost"},
      {209, "Ui.Stat.NPCCaptures", "NPC Captures"},
      {210, "Ui.Stat.ResearchedCompl", "Researched Compl"},
      {211, "Ui.Stat.GoldHarvested", "Gold Harvested"},
      {212, "Ui.Stat.GoldSpent", "Gold Spent"},
      {213, "Ui.Stat.WoodHarvested", "Wood Harvested"},
      {214, "Ui.Stat.WoodSpent", "Wood Spent"},
      {215, "Ui.Stat.GemHarvested", "Gem Harvested"},
      {216, "Ui.Stat.GemSpent", "Gem Spent"},
      {217, "Ui.Stat.GameTime", "Game Time: {0}:{1}:{2}"},
      {218, "Ui.Reason.NoCasterNearby", "No caster nearby"},
      {219, "Ui.Reason.NoWoundedNearby", "No wounded unit nearby"},
      {220, "Ui.Reason.NoDigMap", "There is no surface or underground"},
      {221, "Ui.Reason.NoFreeDigPlace", "Cannot dig here"},
      {222, "Ui.Reason.SWNotResearched", "Superweapon not researched"},
      {223, "Ui.Reason.SWNoBuilding", "Superweapon has no building"},
      {224, "Ui.Reason.SWNotRecharged", "Superweapon is not recharged"},
      {225, "Ui.Reason.NoResource", "Not enough resource"},
      {226, "Ui.Reason.NoHeadroom", "Not enough headroom"},
      {227, "Ui.Reason.NoBuilding", "Not enough building"},
      {228, "Ui.Reason.NoResearch", "No research"},
      {229, "Ui.Options.GameDialogs", "Game dialogs"},
      {230, "Ui.Options.Quests", "Quests"},
      {231, "Ui.Options.Options", "Options"},
      {232, "Ui.Options.GameMenu", "Game menu"},
      {233, "Ui.Options.ChatLog", "Chat log"},
      {234, "Ui.Options.LeaderBoard", "Leader board"},
      {235, "Ui.Options.Diplomacy", "Diplomacy"},
      {236, "Ui.Options.SaveGame", "Save game"},
      {237, "Ui.Options.LoadGame", "Load game"},
      {238, "Ui.Options.MultiCmd", "Multiple command"},
      {239, "Ui.Options.PutSignal", "Put signal"},
      {240, "Ui.Options.SwapUPMinimap2", "Swap unit panel and minimap"},
      {241, "Ui.Options.AllyColorMode", "Ally color mode"},
      {242, "Ui.Options.UnitsAndBuldings", "Minimap Mode"},
      {243, "Ui.Options.MinimapTerrain", "Minimap terrain"},
      {244, "Ui.Dialog.DeleteConfirm", "Are you sure you want to delete file?"},
      {245, "Ui.Dialog.OverwriteConfirm", "Are you sure you want to overwrite existing file?"},
      {246, "Ui.Dialog.SavingFilePlsWait", "Saving, please wait..."},
      {247, "Ui.Dialog.FileSaveSuccess", "Successfully saved."},
      {248, "Ui.Dialog.FileSaveError", "Save failed."},
      {249, "Ui.Dialog.ReplayFinished", "Replay Finished."},
      {250, "Ui.Dialog.SavedGameNotFound", "The saved game file cannot be found"},
      {251, "Ui.Dialog.Okay", "OK"},
      {252, "Ui.Dialog.LoadButton", "Load"},
      {253, "Ui.IPTooltip.Base", "Base"},
      {254, "Ui.IPTooltip.BaseArmor", "Base"},
      {255, "Ui.IPTooltip.BaseDamage", "Base"},
      {256, "Ui.IPTooltip.Spell", "Spell"},
      {257, "Ui.IPTooltip.Elemental", "Elemental"},
      {258, "Ui.Trig.Hint", "HINT"},
      {259, "Ui.Trig.NewBuilding", "NEW BUILDING"},
      {260, "Ui.Trig.NewSpell", "NEW SPELL"},
      {261, "Ui.Trig.NewUnit", "NEW UNIT"},
      {262, "Ui.Trig.NewUpgrade", "NEW UPGRADE"},
      {263, "Ui.Trig.Notice", "NOTE"},
      {264, "Ui.Trig.QuestFailed", "QUEST FAILED"},
      {265, "Ui.Trig.UnitDisabled", "UNIT DISABLED"},
      {266, "Ui.Trig.Minutes", "minutes"},
      {267, "Ui.Trig.Seconds", "seconds"},
      {268, "Ui.Trig.TimeLeft", "{0} minutes {1} seconds left"},
      {269, "Ui.Trig.SecondsLeft", "{0} seconds left"},
      {270, "Ui.Trig.CTFTeam1", "Team 1"},
      {271, "Ui.Trig.CTFTeam2", "Team 2"},
      {272, "Ui.Trig.CTFBlue", "Blue"},
      {273, "Ui.Trig.CTFRed", "Red"},
  };
  return defaults;
}

// Copies the text into the caller's string, so the result stays valid after Shutdown. A number
// outside the table gives the empty text rather than an error.
void CUiTextTable::Get(CXxxString& out, int number) {
  if (g_pUiTextTable == nullptr) {
    // Until release() the unique_ptr owns the table, so an exception in Init frees it and leaves
    // the global null; the next Get then starts again.
    auto table = std::make_unique<CUiTextTable>();
    table->Init();
    // The pointer is installed before the defaults are registered. Registering calls into the GUI,
    // the system texts and the resource sources; should one of them ask for a UI text, the nested
    // Get finds a table and answers with what it holds so far instead of starting a second build
    // without end. Init has to come earlier still, so that such a lookup meets slots of the full
    // size.
    g_pUiTextTable = table.release();
    g_pUiTextTable->RegisterDefaults();
  }
  out = g_pUiTextTable->GetText(number);
}

// Unlike Get this never builds the table, so callers must expect null before the first Get and
// after Shutdown.
CUiTextTable* CUiTextTable::GetInstance() { return g_pUiTextTable; }

// May be called without a table or twice in a row. The language source set through
// SetLanguageSource is kept, so a table built later reads from it again; that source must
// therefore still exist then, or be reset to null first.
void CUiTextTable::Shutdown() {
  if (g_pUiTextTable == nullptr) return;
  g_pUiTextTable->Release();
  delete g_pUiTextTable;
  g_pUiTextTable = nullptr;
}

// Only remembers the choice. A table that already exists keeps its texts until LoadLanguage runs
// again or until Shutdown and a new Get rebuild it. With a null source the language passed here
// has no effect.
void CUiTextTable::SetLanguageSource(CTextResourceSource* source, LANGID langId) {
  g_pLanguageSource = source;
  g_LanguageSourceId = langId;
}

void CUiTextTable::Init() {
  // Texts and keys are parallel: the same index in both belongs to one number, so they are always
  // sized together. assign also wipes earlier contents, which lets Init reset a table that was
  // already in use.
  m_Texts.assign(UI_TEXT_COUNT, CXxxString());
  m_Keys.assign(UI_TEXT_COUNT, CXxxString());
  m_Translation.Release();
  m_Translation.SetName("");
}

// Fills one slot and enters the key in the translation table, where LoadLanguageFrom later looks
// it up. Registering a number again replaces its key and text in the slot.
void CUiTextTable::Register(int number, const char* key, const char* text) {
  // A number outside the slots is dropped entirely, including its translation entry. Before Init
  // or after Release there are no slots, so every call ends here.
  if (number < 0 || number >= static_cast<int>(m_Texts.size())) return;
  m_Keys[static_cast<size_t>(number)] = key;
  m_Texts[static_cast<size_t>(number)] = text;
  m_Translation.AddText(key, text, "", UI_TEXT_CATEGORY);
}

// The order decides which text wins. Slot 270, for instance, starts as "Team 1", may take the
// workbook's translation in LoadLanguage, and ends with the system's team name from
// ApplyOtherTexts. Loading the language first would let the English defaults overwrite the
// translations.
void CUiTextTable::RegisterDefaults() {
  for (const SUiTextDefault& entry : UiTextDefaults()) Register(entry.number, entry.key, entry.text);
  LoadLanguage();
  ApplyOtherTexts();
}

// Takes the source set by SetLanguageSource if there is one, else the text folder of the game
// data.
void CUiTextTable::LoadLanguage() {
  if (g_pLanguageSource != nullptr) {
    LoadLanguageFrom(*g_pLanguageSource, g_LanguageSourceId);
    return;
  }
  // Without game data there is nothing to translate from; this is no error, and the English
  // defaults remain.
  if (g_GameData.m_pRoot == nullptr) return;
  // Both source objects live only until this function returns, and the second reads through the
  // first, so they must be declared in this order and the loading must be finished before the end
  // of the scope.
  CGameDataFolderSource folder(&g_GameData.m_pRoot, UI_TEXT_FOLDER);
  CResourceTextSource texts(&folder);
  LoadLanguageFrom(texts, g_GameData.m_LanguageSource.GetLangId());
}

// Loads the workbook into the translation table, then carries the translations over to the
// numbered slots by key. Numbers play no part in the match, so the rows of a workbook may stand in
// any order.
void CUiTextTable::LoadLanguageFrom(CTextResourceSource& source, LANGID langId) {
  try {
    m_Translation.Load(source, langId, true);
  } catch (CXxxCException& e) {
    // The table keeps what it held: every text stays English.
    XxxLog("UI texts: the workbook of language %u could not be read [%#010x]; English texts are shown",
           static_cast<unsigned>(langId), static_cast<unsigned>(e.GetCode()));
  }
  // Runs after a failed load too, which needs no special case: a slot changes only where a
  // translation that isn't empty is found.
  for (size_t i = 0; i < m_Texts.size(); ++i) {
    // A slot nobody registered, such as 96, has no key to look up and stays empty.
    if (m_Keys[i].IsEmpty()) continue;
    // A row whose translation cell was left empty counts as missing: the
    // text stays as it was rather than going blank.
    const STextEntry* entry = m_Translation.Find(m_Keys[i].GetText());
    // Only the text is replaced. The key stays, so a later load in another language can match the
    // same slot again; a key which that language lacks keeps the text of the language before it,
    // not the English one.
    if (entry != nullptr && !entry->translation.IsEmpty()) m_Texts[i] = entry->translation;
  }
}

// Runs last because these seven slots take their wording from the error texts, the GUI and the
// system, so that a button or team reads the same here as there. The assignment is unconditional:
// without a GUI, slot 251 becomes "OK" even if the workbook had translated it. Keys are untouched,
// so GetKey(251) is still "Ui.Dialog.Okay".
void CUiTextTable::ApplyOtherTexts() {
  // Guards the fixed indexes below against a table that is not initialised or already released. It
  // covers them only while UI_TEXT_COUNT is at least 274, since 273 is the highest index written.
  if (m_Texts.size() < static_cast<size_t>(UI_TEXT_COUNT)) return;
  m_Texts[250] = XxxGetErrorText(UI_TEXT_SAVED_GAME_NOT_FOUND);
  m_Texts[251] = GuiText("EndGameMenu1280.OkBtn.Text", "OK");
  m_Texts[252] = GuiText("IngameMenu.Load.Text", "Load");
  m_Texts[270] = SystemText("Player.Team.1.Name", "Team 1");
  m_Texts[271] = SystemText("Player.Team.2.Name", "Team 2");
  m_Texts[272] = SystemText("Color.Blue", "Blue");
  m_Texts[273] = SystemText("Color.Red", "Red");
}

// Leaves a table without slots: lookups give the empty text and Register ignores its input until
// Init sizes it again. References handed out earlier by GetText or GetKey are invalid from here
// on.
void CUiTextTable::Release() {
  m_Translation.Release();
  m_Texts.clear();
  m_Keys.clear();
}

// Returns a reference into the table, good only until Init or Release; its content also changes
// when a language is loaded. Callers that keep the text should copy it, as Get does.
const CXxxString& CUiTextTable::GetText(int number) const {
  // The size is cast to int so that the comparison is signed, and negative numbers are refused
  // before the index is converted to size_t, where -1 would become a huge index.
  if (number < 0 || number >= static_cast<int>(m_Texts.size())) return EmptyText();
  return m_Texts[static_cast<size_t>(number)];
}

// The key goes with the number whatever language is loaded. Empty means that the number is out of
// range or was never registered, as with 96.
const CXxxString& CUiTextTable::GetKey(int number) const {
  if (number < 0 || number >= static_cast<int>(m_Keys.size())) return EmptyText();
  return m_Keys[static_cast<size_t>(number)];
}

// Writes the defaults as a workbook with the same keys and category that Register uses, so a
// translated copy matches on loading. It works from a table of its own: the result is English
// whatever language is loaded, and it needs neither the shared table nor game data. Rows carry
// keys but no numbers, so numbers can't be recovered from the workbook.
void UiTextWriteEnglishWorkbook(std::vector<char>& out) {
  CTextTable table("");
  for (const SUiTextDefault& entry : UiTextDefaults()) table.AddText(entry.key, entry.text, "", UI_TEXT_CATEGORY);
  table.ExportExcelXmlToMemory(out, true);
}
