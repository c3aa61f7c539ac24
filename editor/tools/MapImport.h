// The map import: one map of another scenario file taken into the open
// scenario, either whole (as a new map or in place of one) or only its map
// locations, lights and trigger text merged into an existing map. The
// import is not undoable: it asks first and clears the undo list. Location
// names stay unique in the scenario, so an import whose locations clash
// with existing names is refused with the list of the clashing names.
#pragma once

#include <string>

#include "editor/tools/EditAction.h"
#include "platform/win32/Win32Types.h"

class CEditorView;
class CMap;
class CScenario;

inline constexpr int kImportMapCommand = 40111;
inline constexpr char kImportMapCaption[] = "Importing map";
// Asked before an imported map without triggers empties the scenario's.
inline constexpr char kImportMapNoTriggersQuestion[] =
    "The imported map has no triggers. Remove the scenario's triggers?";
inline constexpr char kImportMapRefusedTitle[] = "Can't import map";
inline constexpr char kImportMapLoadErrorTitle[] = "Error at loading scenario";

// The import's settings, kept for the whole run and shown again by the
// next import. source is the map's index in the chosen file, target the
// index of the open scenario's map (-1: a new map).
struct SMapImportSettings {
  std::string path;
  bool map = false;
  bool locations = false;
  bool lights = false;
  bool triggers = false;
  // The trigger text replaces the scenario's triggers (else it is appended
  // to the user-defined ones).
  bool overwrite = false;
  int source = 0;
  int target = -1;
};
SMapImportSettings& MapImportSettings();
void ResetMapImportSettings();

// The import dialog: edits the settings, true for "OK" (null: the "Import
// map" dialog).
using PFNMAPIMPORTDIALOG = bool (*)(CEditorView* view, SMapImportSettings& settings);
void SetMapImportDialog(PFNMAPIMPORTDIALOG dialog);
// How the import shows its text windows (null: the text report window with
// the title).
using PFNMAPIMPORTREPORT = void (*)(const char* title, const char* text, HWND owner);
void SetMapImportReport(PFNMAPIMPORTREPORT report);
// What the trigger editor does with an imported trigger text (null: the
// text is loaded into the trigger editor, in place of or after its own).
using PFNMAPIMPORTTRIGGERS = void (*)(const char* text, bool overwrite);
void SetMapImportTriggers(PFNMAPIMPORTTRIGGERS triggers);

// The refusals of an import, each on a line of its own starting with a line
// break: every location of the source map whose name another location of
// the scenario already has (each name once), and every name the location
// rules refuse. Empty when the locations may be imported. Only with the
// locations flag; target null: a new map.
std::string MapImportRefusals(const CScenario& current, const CScenario& loaded, const CMap& source,
                              const CMap* target, const SMapImportSettings& settings);

// The merge without a view: the source's locations inside the target
// appended with the target's id, and with the lights flag the target's
// lights replaced by the source's that lie on it, rebased on its terrain.
// Names are not checked here (MapImportRefusals comes first).
void MergeMapRecords(CScenario& current, CMap& target, const CScenario& loaded, const CMap& source,
                     const SMapImportSettings& settings);

class CMapImportAction final : public CEditAction {
 public:
  // Command 40111: the dialog, the question, the import.
  void ImportMapCommand(CEditorView* view);
  // Loads the file and takes its map at the source index; false when the
  // file cannot be loaded or the import was refused.
  bool ImportMap(CEditorView* view, const char* path, int source, int target, HWND parent);
  // The source map of the loaded scenario into the view's scenario (target
  // null: as a new map). False, and nothing changed, when refused; true
  // when the map belongs to the open scenario now (with the map flag).
  bool MergeImportedMap(CEditorView* view, CScenario& loaded, CMap* source, CMap* target, HWND parent);
};
CMapImportAction& MapImportAction();
void ImportMapCommand(CEditorView* view);
