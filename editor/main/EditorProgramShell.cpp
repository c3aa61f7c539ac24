#include "editor/main/EditorProgramShell.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "editor/main/EditorTriggerLists.h"
#include "editor/dialogs/BuildingBaseDlg.h"
#include "editor/dialogs/EntityPropertiesDlg.h"
#include "editor/dialogs/TerrainStatisticDlg.h"
#include "editor/dialogs/TextEditorDlg.h"
#include "editor/dialogs/TriggerEditorDlg.h"
#include "editor/controls/DataFileDialog.h"
#include "editor/controls/TriggerTreeMenus.h"
#include "editor/controls/TriggerValueChecks.h"
#include "editor/controls/TriggerWordEditing.h"
#include "editor/dialogs/RenameDlg.h"
#include "editor/dialogs/ScenarioFileDialog.h"
#include "editor/dialogs/ScenarioPropertySheet.h"
#include "editor/dialogs/WeatherPresetsDlg.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorWindows.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "editor/triggereditor/TriggerEditorServices.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "gamedata/tables/GameData.h"
#include "platform/win32/Win32CommonDialogs.h"
#include "world/scenario/Scenario.h"

namespace {
namespace edprogramshell {

// The path the user chose in the request's buffer; false when cancelled.
bool Ask(bool save, const char* filter, const char* defaultExtension, const char* proposed, std::string* chosen) {
  char file[1024] = {};
  std::string initialFolder;
  if (proposed != nullptr) {
    const char* cut = std::strrchr(proposed, '/');
    const char* back = std::strrchr(proposed, '\\');
    if (back != nullptr && (cut == nullptr || back > cut)) cut = back;
    // A proposed folder (ending in a separator) opens there; a proposed
    // file is offered by name in its folder.
    if (cut != nullptr) initialFolder.assign(proposed, cut + 1);
    const char* name = cut != nullptr ? cut + 1 : proposed;
    if (std::strlen(name) < sizeof(file)) std::memcpy(file, name, std::strlen(name) + 1);
  }
  const std::string filters = EditorDialogFilter(filter);
  OPENFILENAMEA request{};
  request.lStructSize = sizeof(request);
  request.hwndOwner = EditorMainWindow();
  request.lpstrFilter = filters.c_str();
  request.nFilterIndex = 1;
  request.lpstrFile = file;
  request.nMaxFile = sizeof(file);
  request.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
  request.lpstrDefExt = defaultExtension != nullptr && defaultExtension[0] == '.' ? defaultExtension + 1 : defaultExtension;
  request.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER | OFN_NOCHANGEDIR |
                  (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  const BOOL answered = save ? GetSaveFileNameA(&request) : GetOpenFileNameA(&request);
  if (!answered || file[0] == 0) return false;
  *chosen = file;
  return true;
}

// The scenario dialog with its preview panel; false when cancelled.
bool AskScenario(bool open, const char* proposed, std::string* chosen) {
  CScenarioFileDialog dialog;
  dialog.Prepare();
  if (!dialog.RunScenarioFileDialog(open, proposed) || dialog.GetPath().empty()) return false;
  *chosen = dialog.GetPath();
  return true;
}

}  // namespace edprogramshell
}  // namespace

std::string EditorDialogFilter(const char* filter) {
  std::string out = filter != nullptr ? filter : "";
  for (char& c : out)
    if (c == '|') c = '\0';
  // Two zeros end the list however the text ended.
  while (!out.empty() && out.back() == '\0') out.pop_back();
  if (!out.empty()) out.append(2, '\0');
  return out;
}

bool CEditorProgramShell::ChooseSavePath(const char* filter, const char* defaultExtension, const char* proposed,
                                        std::string* chosen) {
  // Scenarios are saved through the dialog with the preview panel.
  if (filter != nullptr && std::strcmp(filter, kEditorScenarioFilter) == 0)
    return edprogramshell::AskScenario(false, proposed, chosen);
  return edprogramshell::Ask(true, filter, defaultExtension, proposed, chosen);
}

bool CEditorProgramShell::ChooseOpenPath(const char* proposed, std::string* chosen) {
  return edprogramshell::AskScenario(true, proposed, chosen);
}

std::string CEditorProgramShell::MeleeTriggerText() {
  TriggerEditorData* data = g_pTriggerEditorData;
  if (data == nullptr) return std::string();
  const CXxxString& melee = data->GetMeleeFileText();
  return std::string(melee.GetText(), static_cast<std::size_t>(melee.GetLength()));
}

void CEditorProgramShell::ClearTriggerEditor() {
  TriggerEditorData* data = g_pTriggerEditorData;
  if (data == nullptr || data->GetDialog() == nullptr) return;
  data->GetDialog()->scenario.MakeEmpty();
  data->SetTreeData("");
  data->GetLanguageTexts().Clear();
}

DWORD CEditorProgramShell::TriggerLoadText(const char* text) {
  TriggerEditorData* data = g_pTriggerEditorData;
  if (data == nullptr) return kEditorTriggerLoadFailed;
  // A scenario without language texts must not keep the last one's.
  data->SetTreeData("");
  data->GetLanguageTexts().Clear();
  return data->TriggerLoadText(text != nullptr ? text : "") == 0 ? XXX_OK : kEditorTriggerLoadFailed;
}

std::string CEditorProgramShell::TriggerStoreText() {
  TriggerEditorData* data = g_pTriggerEditorData;
  const char* stored = data != nullptr ? data->TriggerStoreText() : nullptr;
  if (stored == nullptr) return "";
  return stored;
}

void CEditorProgramShell::WarnKeptTriggerLines() {
  if (TriggerEditorData* data = g_pTriggerEditorData) (void)WarnUnknownTriggerCommands(data->GetConvertReport());
}

bool CEditorProgramShell::CheckTriggerTexts(CEditorDocument& document) {
  TriggerEditorData* data = g_pTriggerEditorData;
  if (data == nullptr) return true;
  const std::vector<SMapLocation>& locations = document.m_Locations;
  return data->CheckTriggerLocations(locations.data(), static_cast<int>(locations.size()));
}

std::vector<DWORD> CEditorProgramShell::TriggerSoundIds() {
  // The sounds the scenario's triggers named when it was read, and those
  // the last store resolved by name.
  std::vector<DWORD> sounds = g_pActiveDocument != nullptr ? g_pActiveDocument->m_ExtraSoundIds : std::vector<DWORD>();
  if (TriggerEditorData* data = g_pTriggerEditorData) {
    for (DWORD id : data->GetUsedSounds())
      if (std::find(sounds.begin(), sounds.end(), id) == sounds.end()) sounds.push_back(id);
  }
  return sounds;
}

DWORD CEditorTriggerEditor::StartCore() {
  // A second start keeps the data made by the first.
  (void)CreateTriggerEditorData();
  // Lines convert through, and the argument menus offer, the open
  // scenario's and the game data's lists.
  InstallEditorTriggerLists();
  return g_pTriggerEditorData != nullptr ? XXX_OK : XXX_E_OUTOFMEMORY;
}

void CEditorTriggerEditor::SetFolders(const char* dataFolder, const char* settingsKey) {
  TriggerEditorData* data = g_pTriggerEditorData;
  if (data == nullptr) return;
  data->SetDataFolder(dataFolder);
  data->SetSettingsKey(settingsKey);
}

void CEditorTriggerEditor::StopCore() {
  UninstallEditorTriggerLists();
  DestroyTriggerEditorData();
}

namespace {
namespace edprogramshell {

DWORD TriggerParsed(int result) { return result == 0 ? XXX_OK : XXX_E_FAIL; }

std::string TriggerTextOf(const CXxxString& text) { return std::string(text.GetText(), text.GetLength()); }

}  // namespace edprogramshell
}  // namespace

DWORD CEditorTriggerEditor::ParseCommands(const std::string& text) {
  TriggerEditorData* data = g_pTriggerEditorData;
  return data != nullptr ? edprogramshell::TriggerParsed(data->SetCommandCatalogueText(text.c_str())) : XXX_E_FAIL;
}

// An empty library file is no failure: the library stays as it was.
DWORD CEditorTriggerEditor::ReadUserDefined(const std::string& text) {
  TriggerEditorData* data = g_pTriggerEditorData;
  if (data == nullptr) return XXX_E_FAIL;
  if (text.empty()) return XXX_OK;
  return edprogramshell::TriggerParsed(data->LoadUserDefinedTriggers(text.c_str(), kTriggerConvertCheck));
}

DWORD CEditorTriggerEditor::ReadMelee(const std::string& text) {
  TriggerEditorData* data = g_pTriggerEditorData;
  if (data == nullptr) return XXX_E_FAIL;
  if (text.empty()) return XXX_OK;
  return edprogramshell::TriggerParsed(data->LoadMeleeTriggers(text.c_str()));
}

DWORD CEditorTriggerEditor::ReadCampaign(const std::string& text) {
  TriggerEditorData* data = g_pTriggerEditorData;
  if (data == nullptr) return XXX_E_FAIL;
  if (text.empty()) return XXX_OK;
  return edprogramshell::TriggerParsed(data->LoadCampaignTriggers(text.c_str()));
}

std::string CEditorTriggerEditor::UserDefinedText() {
  TriggerEditorData* data = g_pTriggerEditorData;
  const char* text = data != nullptr ? data->GetUserDefinedText() : nullptr;
  return text != nullptr ? text : "";
}

std::string CEditorTriggerEditor::MeleeText() {
  TriggerEditorData* data = g_pTriggerEditorData;
  return data != nullptr ? edprogramshell::TriggerTextOf(data->GetMeleeFileText()) : std::string();
}

std::string CEditorTriggerEditor::CampaignText() {
  TriggerEditorData* data = g_pTriggerEditorData;
  const char* text = data != nullptr ? data->GetCampaignText() : nullptr;
  return text != nullptr ? text : "";
}

namespace {
namespace edprogramshell {

// The dialog texts the references reach, in their stored order; null
// without the data or its dialog texts.
TriggerEditorDialogTexts* ReferencedTexts() {
  TriggerEditorData* data = g_pTriggerEditorData;
  return data != nullptr ? data->GetDialog() : nullptr;
}

std::array<CXxxString*, 4> TextsOf(TriggerEditorDialogTexts& dialog) {
  return {&dialog.scenario, &dialog.userDefined, &dialog.melee, &dialog.campaign};
}

// The first placeholder of the scenario's triggers replaced by the picked
// value (which carries the marker before its closing "'" or ">").
void ReplaceFirstPlaceholder(TriggerEditorData& data, const char* placeholder, const std::string& picked) {
  TriggerEditorDialogTexts* texts = data.GetDialog();
  if (texts == nullptr || picked.empty()) return;
  std::string text(texts->scenario.GetText(), static_cast<std::size_t>(texts->scenario.GetLength()));
  const std::size_t at = text.find(placeholder);
  if (at == std::string::npos) return;
  text.replace(at, std::strlen(placeholder), picked);
  texts->scenario.Assign(text.data(), static_cast<int>(text.size()));
  texts->modified = true;
}

// The picked value goes into the line the pick was asked from (the
// dialog's block, through the trigger editor's entry points); when that
// line cannot be found in the text (no line was recorded), into the first
// placeholder of the scenario's triggers.
void ReplacePickedPlaceholder(TriggerEditorData& data, int code, const std::string& picked) {
  TriggerEditorDialogTexts* texts = data.GetDialog();
  if (texts == nullptr || picked.size() < 2) return;
  const bool location = code == kTriggerEditorEndPickLocation;
  const std::string before(texts->scenario.GetText(), static_cast<std::size_t>(texts->scenario.GetLength()));
  // The value without its "'" or "<" ">".
  const std::string inner = picked.substr(1, picked.size() - 2);
  if (location)
    data.ReplaceUnknownLocation(inner.c_str());
  else
    data.ReplaceUnitTypes(inner.c_str());
  const std::string after(texts->scenario.GetText(), static_cast<std::size_t>(texts->scenario.GetLength()));
  if (after == before) {
    ReplaceFirstPlaceholder(data, location ? "'UnknownLocation'" : "<Unittypes>", picked);
  } else {
    texts->modified = true;
  }
}

}  // namespace edprogramshell
}  // namespace

void CEditorTriggerReferences::RenameQuotedLocation(const std::string& oldName, const std::string& newName) {
  if (TriggerEditorData* data = g_pTriggerEditorData) data->RenameInTriggerTexts(oldName.c_str(), newName.c_str());
}

void CEditorTriggerReferences::RenameLocationInTree(const std::string& oldName, const std::string& newName) {
  if (TriggerEditorData* data = g_pTriggerEditorData) data->RenameLocation(oldName.c_str(), newName.c_str());
}

void CEditorTriggerReferences::RenameQuotedCamera(const std::string& oldName, const std::string& newName) {
  if (TriggerEditorData* data = g_pTriggerEditorData)
    data->RenameCameraInTriggerTexts(oldName.c_str(), newName.c_str());
}

void CEditorTriggerReferences::DeliverPickResult(const std::string& answer) {
  TriggerEditorData* data = g_pTriggerEditorData;
  if (data == nullptr) return;
  edprogramshell::ReplacePickedPlaceholder(*data, kTriggerEditorEndPickLocation, "'" + answer + "'");
  // The trigger editor that asked for the pick comes back on the line.
  ResumeTriggerEditor(kTriggerEditorPlaceLocation);
}

void CEditorTriggerPicks::InsertPickedText(const char* text) {
  TriggerEditorData* data = g_pTriggerEditorData;
  if (data == nullptr || text == nullptr || *text == '\0') return;
  edprogramshell::ReplacePickedPlaceholder(*data, kTriggerEditorEndPickUnits, "<" + std::string(text) + ">");
}

void CEditorTriggerPicks::ResumePicks() { ResumeTriggerEditor(kTriggerEditorPickUnit); }

CEditorTriggerPicks& EditorTriggerPicks() {
  static CEditorTriggerPicks picks;
  return picks;
}

std::string CEditorTriggerReferences::StoreTexts() const {
  TriggerEditorDialogTexts* dialog = edprogramshell::ReferencedTexts();
  if (dialog == nullptr) return {};
  std::string out;
  for (const CXxxString* text : edprogramshell::TextsOf(*dialog)) {
    out += std::to_string(text->GetLength());
    out += ':';
    out.append(text->GetText(), static_cast<std::size_t>(text->GetLength()));
  }
  return out;
}

void CEditorTriggerReferences::RestoreTexts(const std::string& texts) {
  TriggerEditorDialogTexts* dialog = edprogramshell::ReferencedTexts();
  if (dialog == nullptr) return;
  // All four are read before any is put back.
  std::array<std::string, 4> read;
  std::size_t at = 0;
  for (std::string& text : read) {
    const std::size_t colon = texts.find(':', at);
    if (colon == std::string::npos || colon == at || colon - at > 10) return;
    std::size_t length = 0;
    for (std::size_t i = at; i < colon; ++i) {
      if (texts[i] < '0' || texts[i] > '9') return;
      length = length * 10 + static_cast<std::size_t>(texts[i] - '0');
    }
    if (length > texts.size() - colon - 1 || length > static_cast<std::size_t>(INT32_MAX)) return;
    text.assign(texts, colon + 1, length);
    at = colon + 1 + length;
  }
  if (at != texts.size()) return;
  const std::array<CXxxString*, 4> targets = edprogramshell::TextsOf(*dialog);
  for (std::size_t i = 0; i < targets.size(); ++i)
    targets[i]->Assign(read[i].data(), static_cast<int>(read[i].size()));
}

bool CEditorProgramShell::AuthorUnknownChangeLater(CEditorDocument& document) { return !WarnUnknownAuthor(document); }

CEditorTriggerReferences& EditorTriggerReferences() {
  static CEditorTriggerReferences references;
  return references;
}

namespace {

// A "LANGUAGETEXT" word of a trigger line opens the text editor with the
// line's identifier chosen; the identifier it ends on is the word's new value.
bool ChooseLanguageTextInTextEditor(const std::string& current, std::string* chosen) {
  if (TheTextEditorDlg() == nullptr) return false;
  *chosen = RunTextEditorDialog(current.c_str());
  return true;
}

// A trigger group's "Rename" menu entry asks for the new name in the group
// rename dialog, which hands it to the trigger editor's data (its star kept).
bool RenameTriggerGroupInDialog(const std::string& name, std::string* newName) {
  if (g_pTriggerEditorData == nullptr) return false;
  CRenameGroupDlg dialog(nullptr, g_pTriggerEditorData);
  if (dialog.Run(name.c_str()) != IDOK) return false;
  const char* chosen = g_pTriggerEditorData->GetTriggerGroupName();
  *newName = chosen != nullptr ? chosen : "";
  return true;
}

PFNTRIGGERMAPPICK g_pfnTriggerMapPick = nullptr;

}  // namespace

// The trigger editor's dialog; a pick on the map that the installed picker
// answers goes into the triggers and the dialog runs again on the marked
// line. Without a picker (or when it gives nothing) the end code goes back
// to the menu command, which hands the pick to the map tools.
int RunEditorTriggerEditor(TriggerEditorData& data) {
  for (;;) {
    const int code = RunTriggerEditorDialog(data);
    if (code != kTriggerEditorEndPickLocation && code != kTriggerEditorEndPickUnits) return code;
    std::string picked;
    if (g_pfnTriggerMapPick == nullptr || !g_pfnTriggerMapPick(code, &picked) || picked.empty()) return code;
    edprogramshell::ReplacePickedPlaceholder(data, code, picked);
  }
}

void SetTriggerMapPicker(PFNTRIGGERMAPPICK pick) { g_pfnTriggerMapPick = pick; }

void InstallEditorProgramShell() {
  static CEditorProgramShell shell;
  static CEditorTriggerEditor triggerEditor;
  // The scenarios' sound descriptions: each document opened or made takes
  // the table over (its custom sounds, their files and the changes to the
  // game data's sounds are read and saved with it), and the sound editor
  // and pickers work on it.
  static CSoundDescTable sounds(&g_GameData.m_SoundEvents);
  SetScenarioSoundTable(&sounds);
  SetEditorDocumentShell(&shell);
  SetEditorTriggerEditor(&triggerEditor);
  SetTriggerReferences(&EditorTriggerReferences());
  SetTriggerTextPicks(&EditorTriggerPicks());
  // The dialogs of the unit and terrain tools.
  SetEntityPropertiesDialog(&EntityPropertiesRunner());
  SetTerrainStatisticDialog(&TerrainStatisticRunner());
  SetEntityTreeDialogFactory(&MakeBuildingBaseDialog);
  InstallWeatherPresetsDialog();
  SetLanguageTextChooser(&ChooseLanguageTextInTextEditor);
  // The trigger trees' checks after a confirmed value, the data file word
  // and the group rename.
  InstallTextValueChecks();
  InstallDataFileChooser();
  SetTriggerGroupRenamer(&RenameTriggerGroupInDialog);
  SetTriggerEditorDialogRunner(&RunEditorTriggerEditor);
}
