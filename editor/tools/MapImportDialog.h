// The "Import map" dialog (362): the source scenario file with its browse
// button, the source map ("From"), the target map ("To", or "<New map>"),
// and what to bring along: the map itself, its map locations, its lights
// and its triggers (replacing the scenario triggers or appended to the
// user-defined ones). The source list is read again whenever the path
// changes; "OK" is enabled only when the file has maps and one is chosen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "editor/tools/MapImport.h"
#include "platform/win32/Win32Types.h"

class CEditorView;

inline constexpr WORD kMapImportDialog = 362;
inline constexpr int kMapImportPath = 1786;
inline constexpr int kMapImportBrowse = 1787;
inline constexpr int kMapImportFrom = 1788;
inline constexpr int kMapImportTo = 1789;
inline constexpr int kMapImportLocationsBox = 1790;
inline constexpr int kMapImportTriggersBox = 1791;
inline constexpr int kMapImportMapBox = 1792;
inline constexpr int kMapImportLightsBox = 1793;
inline constexpr int kMapImportOverwriteRadio = 1915;
inline constexpr int kMapImportAppendRadio = 1917;
inline constexpr char kMapImportNewMap[] = "<New map>";

// What the dialog edits: the settings, and the source file's map names as
// its load operation read them last.
struct CMapImportRequest {
  SMapImportSettings settings;
  std::vector<std::string> sourceMaps;
  // Reads the map names of the file at the path (false and an empty list
  // when it cannot be read). Null: the scenario reader's map list.
  std::function<bool(const std::string& path, std::vector<std::string>* names)> load;
  // Offers a file to open from the proposed path (false when cancelled).
  // Null: the document shell's open-file question.
  std::function<bool(const std::string& proposed, std::string* chosen)> browse;
};

// The map names of a scenario file, in the order of its maps.
bool ReadScenarioMapNames(const std::string& path, std::vector<std::string>* names);

class CMapImportDialog {
 public:
  // targets: the names of the open scenario's maps, in order.
  CMapImportDialog(CMapImportRequest& request, std::vector<std::string> targets, HWND parent);
  // IDOK (the request holds the choices), IDCANCEL (unchanged), or -1
  // when the dialog could not be made.
  INT_PTR DoModal();

 private:
  static INT_PTR Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
  BOOL OnInitDialog();
  bool OnCommand(int id, int code);
  void FillTargets();
  void FillSources();
  void PathChanged();
  void UpdateButtons();
  void Store();
  void EnableTriggerRadios();
  bool Checked(int id) const;

  CMapImportRequest& request_;
  std::vector<std::string> targets_;
  HWND parent_;
  HWND dialog_ = nullptr;
  std::string lastLoaded_;
  bool ready_ = false;
};

// The dialog over the view's scenario; true for "OK" (settings updated).
bool RunMapImportDialog(CEditorView* view, SMapImportSettings& settings);
