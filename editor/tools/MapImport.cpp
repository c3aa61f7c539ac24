/*
 * Loads a second scenario and moves one of its maps, or parts of it, into the document of a view.
 * ImportMapCommand gathers the settings and calls ImportMap, which loads the file and owns the
 * loaded maps. MergeImportedMap then does the work, after MapImportRefusals has had its say and
 * before anything is changed. The flags travel through the shared g_MapImportSettings, not as
 * arguments, so they must be set before ImportMap or MergeImportedMap runs. The three function
 * pointers replace the dialog, the report window and the trigger editor when set.
 */
#include "editor/tools/MapImport.h"

#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "editor/data/EditorEntityList.h"
#include "editor/data/EditorLights.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorWorld.h"
#include "editor/tools/EntityChange.h"
#include "world/entities/Entity.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/TextReportDialog.h"
#include "editor/tools/CameraList.h"
#include "editor/tools/LightTool.h"
#include "editor/tools/MapImportDialog.h"
#include "editor/tools/MapLocations.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "editor/triggers/TriggerReferences.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32MessageBox.h"
#include "world/map/Map.h"
#include "world/map/MapEnvironment.h"
#include "world/scenario/Scenario.h"

namespace {

CMapImportAction g_MapImportAction;
SMapImportSettings g_MapImportSettings;
// Null in these three pointers means the built-in behaviour; each use tests or replaces null
// first.
PFNMAPIMPORTDIALOG g_pfnImportDialog = nullptr;
PFNMAPIMPORTREPORT g_pfnImportReport = nullptr;
PFNMAPIMPORTTRIGGERS g_pfnImportTriggers = nullptr;

void ImportShowReport(const char* title, const std::string& text, HWND owner) {
  if (g_pfnImportReport != nullptr) {
    g_pfnImportReport(title, text.c_str(), owner);
    return;
  }
  CTextReportDialog report(title, GetModuleHandleA(nullptr), owner, 500, 400, 200, 200);
  report.Show(text.c_str(), nullptr);
}

// Replacing hands the text straight to the shell. Appending reads the present trigger text back,
// joins the two and loads the result as a whole.
void ImportTriggerText(const char* text, bool overwrite) {
  if (g_pfnImportTriggers != nullptr) {
    g_pfnImportTriggers(text, overwrite);
    return;
  }
  IEditorDocumentShell& shell = GetEditorDocumentShell();
  if (overwrite) {
    shell.TriggerLoadText(text);
  } else {
    std::string joined = shell.TriggerStoreText();
    // Keeps the first imported line from running on from the last existing one. With no existing
    // text nothing is put in front.
    if (!joined.empty() && joined.back() != '\n') joined += '\n';
    joined += text;
    shell.TriggerLoadText(joined.c_str());
  }
}

// The imported map's trigger text on its way to the trigger editor: kept
// before the map's entities are made, its references to them renewed once
// they have their new numbers, then imported. The trigger editor's own data
// keeps it; without one (no scenario yet) a data object of its own does.
class CImportedTriggers {
 public:
  // An unwanted or null text still sets the import text, to an empty one, so the data object does
  // not go on holding what an earlier import put there. m_bWanted then makes Remap and Apply do
  // nothing.
  CImportedTriggers(bool wanted, const char* text) : m_bWanted(wanted && text != nullptr) {
    m_pData = g_pTriggerEditorData;
    if (m_pData == nullptr) m_pData = &m_Own.emplace();
    m_pData->SetImportText(m_bWanted ? text : "");
  }

  // Every reference to an old number names the entity made from it. The
  // renames run one after another, so a new number that is also an old one
  // still to come would be renamed twice: then every reference first takes
  // a number no reference of the text has, and its own number after that.
  void Remap(const std::vector<SImportedEntity>& made) {
    // Without made entities there is nothing to rename, and the text goes on to Apply as it was
    // set.
    if (!m_bWanted || made.empty()) return;
    std::set<DWORD> oldIds;
    for (const SImportedEntity& entity : made) oldIds.insert(entity.oldId);
    bool crossing = false;
    // One new number among the old ones is enough to take the longer way. Example: 5 becomes 7 and
    // 7 becomes 9. Renamed directly, the references to 5 turn into 7 and are then swept along to 9
    // with the others.
    for (const SImportedEntity& entity : made) crossing = crossing || oldIds.count(entity.newId) != 0;
    if (!crossing) {
      for (const SImportedEntity& entity : made) RemapOne(entity, entity.newId, entity.oldId);
      return;
    }
    // parked[i] is the interim number of made[i], so the two lists must keep the same order. With
    // 5 to 7 and 7 to 9, and 1 and 2 unused in the text, the first pass gives 5 to 1 and 7 to 2,
    // the second 1 to 7 and 2 to 9.
    std::vector<DWORD> parked;
    DWORD next = 1;
    // An interim number must be neither in the text nor an old or new number of the list, or the
    // second pass would catch foreign references. Zero is skipped too, should the counter wrap.
    // The increment after each use keeps the interim numbers distinct.
    for (const SImportedEntity& entity : made) {
      while (next == 0 || Referenced(next) || Made(made, next)) ++next;
      parked.push_back(next);
      RemapOne(entity, next++, entity.oldId);
    }
    for (std::size_t i = 0; i < made.size(); ++i) RemapOne(made[i], made[i].newId, parked[i]);
  }

  // Must come after Remap, since the text leaves here for good. The text goes to the hook if one
  // is set, else through the shell when this object holds its own data, else through the trigger
  // editor's data.
  void Apply(bool overwrite) {
    if (!m_bWanted) return;
    // Replacing with a text of nothing but blanks would empty the scenario's triggers, so it takes
    // a clear yes; another answer leaves them as they are. Appending does not ask.
    if (overwrite && !HasText(m_pData->GetImportText().GetText()) &&
        MessageBoxA(EditorMainWindow(), kImportMapNoTriggersQuestion, kImportMapCaption,
                    MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    if (g_pfnImportTriggers != nullptr) {
      g_pfnImportTriggers(m_pData->GetImportText().GetText(), overwrite);
    } else if (m_Own.has_value()) {
      ImportTriggerText(m_pData->GetImportText().GetText(), overwrite);
    } else {
      m_pData->ApplyImportedTriggers(overwrite);
    }
  }

 private:
  // Points the references from number "from" to "id", along with the entity's type name and its
  // position narrowed to 16 bits. The type name pointer is borrowed from the entity, which must
  // live through the call.
  void RemapOne(const SImportedEntity& entity, DWORD id, DWORD from) {
    const STriggerEntityReference reference{id, entity.typeName.c_str(), static_cast<std::int16_t>(entity.x),
                                            static_cast<std::int16_t>(entity.y)};
    m_pData->RemapEntityReference(reference, from);
  }
  // Anything but blanks and line ends.
  static bool HasText(const char* text) {
    for (; text != nullptr && *text != 0; ++text)
      if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n') return true;
    return false;
  }
  // The opening bracket and the dash are part of the search, so a number matches only as a whole:
  // looking for 1 finds "<1-" but not "<12-" or "<21-".
  bool Referenced(DWORD id) const {
    const std::string prefix = "<" + std::to_string(static_cast<unsigned>(id)) + "-";
    return std::strstr(m_pData->GetImportText().GetText(), prefix.c_str()) != nullptr;
  }
  // Old and new numbers both count as in use, because during the renaming either may stand in the
  // text.
  static bool Made(const std::vector<SImportedEntity>& made, DWORD id) {
    for (const SImportedEntity& entity : made)
      if (entity.newId == id || entity.oldId == id) return true;
    return false;
  }

  bool m_bWanted;
  std::optional<TriggerEditorData> m_Own;
  // Points either to the trigger editor's data or into m_Own, so an object of this class must not
  // be copied or moved while in use.
  TriggerEditorData* m_pData = nullptr;
};

// The stored name of a location (its array need not hold a terminator).
std::string ImportStoredName(const SMapLocation& location) {
  return std::string(location.szName, strnlen(location.szName, sizeof(location.szName)));
}

// The name a location of the source takes in the scenario: sanitised and
// trimmed as a typed one; empty when the rules refuse it.
std::string ImportedName(const SMapLocation& location, bool* reserved) {
  // The refusal check and the appending both go through this function, so the name that was
  // checked is the name that is stored.
  const std::string name = TrimBlanks(SanitizeTriggerName(ImportStoredName(location)));
  *reserved = false;
  // A name that is empty or too long comes back empty with reserved still false; that is how the
  // caller tells it from a reserved name, which is compared without regard to case.
  if (name.empty() || name.size() > static_cast<std::size_t>(kMapLocationNameMax)) return {};
  if (strcasecmp(name.c_str(), kAnyWhereLocationName) == 0 || strcasecmp(name.c_str(), kUnknownLocationName) == 0) {
    *reserved = true;
    return {};
  }
  return name;
}

// Expects a name that MapImportRefusals has passed: a refused one would be stored empty here,
// without a message.
void ImportAppendLocation(CScenario& current, const SMapLocation& location, DWORD mapId) {
  bool reserved = false;
  SMapLocation copy = location;
  const std::string name = ImportedName(location, &reserved);
  // Clearing the whole array first and copying at most its size less one leaves a terminator and
  // no remains of a longer source name.
  std::memset(copy.szName, 0, sizeof(copy.szName));
  std::memcpy(copy.szName, name.data(), std::min(name.size(), sizeof(copy.szName) - 1));
  copy.dwMapId = mapId;
  copy.ucFlag = 0;
  current.m_Locations.push_back(copy);
}

// One above the highest map id in the scenario: ids 0 and 3 give 4, and a scenario without maps
// gives 0. Gaps are not filled.
DWORD ImportNextMapId(const CScenario& scenario) {
  DWORD id = 0;
  for (int i = 0; i < scenario.GetMapCount(); ++i)
    if (const CMap* map = scenario.GetMap(i); map != nullptr && map->m_dwMapId >= id) id = map->m_dwMapId + 1;
  return id;
}

// The replaced map's locations, cameras and start-location slots go; none
// of it is recorded.
void ImportRemoveMapReferences(CEditorView* view, CScenario& current, DWORD mapId) {
  // Runs from the back, as each removal moves the later entries down; going forward would skip the
  // entry after a removed one. The cameras below need the same order.
  for (int i = static_cast<int>(current.m_Locations.size()); i-- > 0;)
    if (current.m_Locations[static_cast<std::size_t>(i)].dwMapId == mapId) MapLocationTool().RemoveLocation(view, i, false);
  for (int i = static_cast<int>(current.m_Cameras.size()); i-- > 0;)
    if (current.m_Cameras[static_cast<std::size_t>(i)].dwMapId == mapId) CameraListTool().RemoveCamera(view, i, false);
  // Start locations are a fixed set of slots, so a slot is reset to its default instead of being
  // removed. An iX of -1 marks a slot not in use.
  for (SStartLocation& start : current.m_aStartLocations)
    if (start.iX != -1 && start.dwMapId == mapId) start = SStartLocation();
}

// The map's own entity in the editor world (null: none there).
SEntity* ImportMapEntity(const CMap& map) {
  // wId only says where to look. The entity found there counts as the map's own only if its uqId
  // agrees too, so a different entity in that place is not taken for it.
  if (g_pEditorWorld == nullptr || map.m_eidOwn.uqId == 0) return nullptr;
  SEntity* own = g_pEditorWorld->GetAt(map.m_eidOwn.wId);
  return own != nullptr && own->Id.uqId == map.m_eidOwn.uqId ? own : nullptr;
}

// A new map entity for the imported map; its id becomes the map's (one no
// other map of the scenario has).
DWORD ImportNewMapEntity(CScenario& current, CMap& map) {
  // The id read from the other file means nothing in this world, so it is cleared before a new
  // entity is asked for.
  map.m_eidOwn = EntityId();
  if (g_pEditorWorld != nullptr)
    if (SEntity* made = g_pEditorWorld->CreateMapDimension(&map, true)) {
      const DWORD id = made->Id.uqId;
      // The entity's number serves as map id only if it is not zero and no map found in the
      // scenario bears it; otherwise, or without an editor world, the next free map id is taken.
      if (id != 0 && current.FindMapById(id) == nullptr) return id;
    }
  return ImportNextMapId(current);
}

void ImportEmptyLights(CMap& map) {
  if (std::vector<MapLight>* lights = MapLightsOf(&map)) lights->clear();
  if (auto* editorMap = dynamic_cast<CEditorMap*>(&map)) {
    // Both are indices into the list just emptied, and -1 stands for no light.
    editorMap->m_lCurrentLight = -1;
    editorMap->m_lHoverLight = -1;
  }
}

}  // namespace

SMapImportSettings& MapImportSettings() { return g_MapImportSettings; }
void ResetMapImportSettings() { g_MapImportSettings = SMapImportSettings(); }
void SetMapImportDialog(PFNMAPIMPORTDIALOG dialog) { g_pfnImportDialog = dialog; }
void SetMapImportReport(PFNMAPIMPORTREPORT report) { g_pfnImportReport = report; }
void SetMapImportTriggers(PFNMAPIMPORTTRIGGERS triggers) { g_pfnImportTriggers = triggers; }
CMapImportAction& MapImportAction() { return g_MapImportAction; }
void ImportMapCommand(CEditorView* view) { g_MapImportAction.ImportMapCommand(view); }

std::string MapImportRefusals(const CScenario& current, const CScenario& loaded, const CMap& source,
                              const CMap* target, const SMapImportSettings& settings) {
  std::string errors;
  if (!settings.locations) return errors;
  std::vector<std::string> listed;
  std::vector<std::string> taken;
  // True the first time a name is seen, without regard to case, so several locations of one name
  // give a single error line.
  auto once = [&listed](const std::string& name) {
    for (const std::string& seen : listed)
      if (strcasecmp(seen.c_str(), name.c_str()) == 0) return false;
    listed.push_back(name);
    return true;
  };
  for (const SMapLocation& location : loaded.m_Locations) {
    if (location.dwMapId != source.m_dwMapId) continue;
    bool reserved = false;
    const std::string name = ImportedName(location, &reserved);
    if (name.empty()) {
      const std::string stored = ImportStoredName(location);
      if (once(stored))
        errors += "\nError: Maplocation '" + stored + (reserved ? "' is a reserved name. Rename it!"
                                                                 : "' is not a valid name. Rename it!");
      continue;
    }
    // Example: the source holds "Gate" and "gate", and the scenario neither. The first passes and
    // goes into taken; the second matches it and is reported once, as 'gate'.
    bool clash = false;
    const int existing = current.FindLocationByName(name.c_str());
    if (existing >= 0) {
      const SMapLocation& other = current.m_Locations[static_cast<std::size_t>(existing)];
      // With the map flag, the target's own locations go away with it.
      clash = !settings.map || target == nullptr || other.dwMapId != target->m_dwMapId;
    }
    // Two imported locations of one name would clash with each other.
    for (const std::string& before : taken)
      if (strcasecmp(before.c_str(), name.c_str()) == 0) clash = true;
    taken.push_back(name);
    if (clash && once(name)) errors += "\nError: Maplocation '" + name + "' already exist. Rename it!";
  }
  return errors;
}

void MergeMapRecords(CScenario& current, CMap& target, const CScenario& loaded, const CMap& source,
                     const SMapImportSettings& settings) {
  // A location that lies outside the target is left out without a message. Valid positions run
  // from 0 to width - 1 and from 0 to height - 1.
  if (settings.locations)
    for (const SMapLocation& location : loaded.m_Locations)
      if (location.dwMapId == source.m_dwMapId && location.iX >= 0 && location.iX < target.m_iWidth &&
          location.iY >= 0 && location.iY < target.m_iHeight)
        ImportAppendLocation(current, location, target.m_dwMapId);
  if (!settings.lights) return;
  // The target's lights go before the source's list is looked at, so a source without lights
  // leaves the target with none.
  ImportEmptyLights(target);
  std::vector<MapLight>* into = MapLightsOf(&target);
  const std::vector<MapLight>* from = MapLightsOf(const_cast<CMap*>(&source));
  if (into == nullptr || from == nullptr) return;
  for (const MapLight& light : *from) {
    // Depth runs along negative z, from 0 down to just above -height: on a map 64 high, -63.5
    // stays and -64 is dropped. Written as negated range tests, the condition also drops a
    // position that is not a number.
    if (!(light.afPos[0] >= 0.0f && light.afPos[0] < static_cast<float>(target.m_iWidth)) ||
        !(light.afPos[2] <= 0.0f && -light.afPos[2] < static_cast<float>(target.m_iHeight)))
      continue;
    // The source's light stays untouched. The derived values are computed last, from the copy as
    // it stands after being rebased on the target.
    MapLight copy = light;
    SetLightSelected(copy, false);
    RebaseLight(copy, target);
    copy.ComputeDerived();
    into->push_back(copy);
  }
}

void CMapImportAction::ImportMapCommand(CEditorView* view) {
  if (view == nullptr || view->GetDocument() == nullptr) return;
  // The dialog works on a copy, so cancelling keeps the remembered settings. They must be stored
  // before ImportMap is called, because the merge reads its flags from there; they also stay
  // stored when the undo question is declined.
  SMapImportSettings settings = g_MapImportSettings;
  const PFNMAPIMPORTDIALOG dialog = g_pfnImportDialog != nullptr ? g_pfnImportDialog : &RunMapImportDialog;
  if (!dialog(view, settings)) return;
  g_MapImportSettings = settings;
  if (!view->GetDocument()->ConfirmClearUndo(kImportMapCaption)) return;
  ImportMap(view, settings.path.c_str(), settings.source, settings.target, EditorMainWindow());
}

bool CMapImportAction::ImportMap(CEditorView* view, const char* path, int source, int target, HWND parent) {
  if (view == nullptr || view->GetDocument() == nullptr || path == nullptr) return false;
  auto loaded = std::make_unique<CScenario>(false);
  const DWORD code = loaded->LoadFromFile(path);
  if (XxxFailed(code)) {
    std::string text = std::string("Error at loading scenario '") + path + "'.\n(Error: " + XxxGetErrorText(code) + ")";
    ImportShowReport(kImportMapLoadErrorTitle, text, parent);
    return false;
  }
  // source and target are indices into two different scenarios: source counts in the loaded file,
  // target in the open document. A negative target means a new map and is no error.
  CMap* sourceMap = loaded->GetMap(source);
  CMap* targetMap = target < 0 ? nullptr : view->GetDocument()->GetMap(target);
  if (sourceMap == nullptr || (target >= 0 && targetMap == nullptr)) {
    ImportShowReport(kImportMapRefusedTitle, "Error: The chosen map does not exist.", parent);
    return false;
  }
  // The temporary scenario gives up its maps: each is deleted here unless
  // it now belongs to the open scenario.
  std::vector<CMap*> maps;
  // The list is taken before the merge, since the merge unlinks the source map and changes the
  // chain; afterwards the chain could no longer be trusted to reach each loaded map.
  for (CMap* map = loaded->GetFirstMap(); map != nullptr; map = map->m_pNextMap) maps.push_back(map);
  const bool merged = MergeImportedMap(view, *loaded, sourceMap, targetMap, parent);
  // The loaded scenario lets go of its maps before they are deleted below, so it holds no pointers
  // to them when it is destroyed at the end of this method.
  loaded->pFirstMap = nullptr;
  loaded->SetCurrentMap(nullptr);
  for (CMap* map : maps) {
    // After a whole-map import the open scenario owns the source map, and deleting it here would
    // leave a dangling pointer there. When merging or after a refusal it is deleted with the rest.
    if (merged && g_MapImportSettings.map && map == sourceMap) continue;
    map->m_pNextMap = nullptr;
    delete map;
  }
  return merged;
}

bool CMapImportAction::MergeImportedMap(CEditorView* view, CScenario& loaded, CMap* source, CMap* target,
                                        HWND parent) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (document == nullptr || source == nullptr) return false;
  const SMapImportSettings& settings = g_MapImportSettings;
  if (!settings.map && target == nullptr) return false;
  // Must stay ahead of the first change: the steps below have no way back.
  const std::string errors = MapImportRefusals(*document, loaded, *source, target, settings);
  if (!errors.empty()) {
    // Each error line starts with a line break, so the first character is cut off for the report.
    ImportShowReport(kImportMapRefusedTitle, errors.substr(1), parent);
    return false;
  }
  const char* triggers = loaded.GetTriggerScript();
  if (settings.map) {
    // The map gets a new id further down, but the loaded locations and entities still refer to it
    // by the old one.
    const DWORD oldId = source->m_dwMapId;
    // Out of the loaded chain and into the open scenario.
    if (loaded.pFirstMap == source) {
      loaded.pFirstMap = source->m_pNextMap;
    } else {
      for (CMap* map = loaded.pFirstMap; map != nullptr; map = map->m_pNextMap)
        if (map->m_pNextMap == source) map->m_pNextMap = source->m_pNextMap;
    }
    // Without this the maps that followed it in the loaded file would be drawn into the open
    // scenario along with it.
    source->m_pNextMap = nullptr;
    source->m_pScenario = document;
    if (target != nullptr) {
      // These references are found by the target's id, so they go while the target still exists.
      // MapImportRefusals relies on this step when it lets an imported location share a name with
      // one of the target's.
      ImportRemoveMapReferences(view, *document, target->m_dwMapId);
      if (SEntity* own = ImportMapEntity(*target)) g_pEditorWorld->RemoveEntityDeep(own);
      // The record is looked up by the target pointer, so this comes before the view swaps in the
      // source.
      const int index = view->FindMapRecord(target);
      if (document->pFirstMap == target) {
        source->m_pNextMap = target->m_pNextMap;
        document->pFirstMap = source;
      }
      if (document->GetCurrentMap() == target) document->SetCurrentMap(source);
      view->DeleteMap(index, source);
      // Comes last, once the head of the chain and the current map have been moved from the target
      // to the source and the view has been told.
      delete target;
    } else {
      document->AppendMap(source);
      view->AddMapRecord(-1, source);
    }
    if (!settings.lights) ImportEmptyLights(*source);
    const DWORD newId = ImportNewMapEntity(*document, *source);
    source->m_dwMapId = newId;
    if (DimensionGrid* grid = EditorMapGrid(source, false)) grid->SetMap(source, newId);
    // Takes the text before ImportMapEntities runs; Remap can follow only when that call has
    // filled the list of old and new numbers.
    CImportedTriggers imported(settings.triggers, triggers);
    if (settings.locations)
      for (const SMapLocation& location : loaded.m_Locations)
        if (location.dwMapId == oldId) ImportAppendLocation(*document, location, newId);
    // The entities that stood on the map, read from the loaded list; the
    // trigger text names them by their new numbers.
    std::vector<SImportedEntity> made;
    if (document->entityList != nullptr && g_pEditorWorld != nullptr)
      (void)document->entityList->ImportMapEntities(*g_pEditorWorld, loaded.m_PlacedEntities, oldId, newId,
                                                 loaded.m_dwFileVersion, &made);
    // Order matters: the references are renumbered first, then the text is handed on.
    imported.Remap(made);
    imported.Apply(settings.overwrite);
    if (auto* map = dynamic_cast<CEditorMap*>(source)) {
      InitEditorMap(*map, false, 0, true);
      map->CheckLegacyCliffs(loaded.m_dwFileVersion);
      EditorRecalcLights(*map, {});
    }
    if (document->pEnvironment != nullptr) document->pEnvironment->SetupAfterLoad(document->GetFirstMap());
    document->MarkModified();
    view->FillMapCombo();
    view->SelectMap(view->FindMapRecord(source), false, true, false);
    return true;
  }
  // Merging makes no entities, so there are no new numbers and Remap is not called.
  CImportedTriggers(settings.triggers, triggers).Apply(settings.overwrite);
  MergeMapRecords(*document, *target, loaded, *source, settings);
  // The light list was replaced just above, so the lighting is computed again from the new one.
  if (settings.lights)
    if (auto* map = dynamic_cast<CEditorMap*>(target)) EditorRecalcLights(*map, {});
  document->MarkModified();
  view->SelectMap(view->FindMapRecord(target), false, true, false);
  return true;
}
