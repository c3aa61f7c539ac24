// The tool registry behind the palette: one fixed table that ties every
// tool button to its tool object and to the window that hosts the button,
// the selection of the current tool, and the notices passed to every
// registered tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/controlkit/ControlBinding.h"
#include "editor/tools/EditAction.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

// The window that hosts a tool's controls.
enum EToolHost : std::uint8_t {
  kToolHostNone = 0,
  kToolHostStatusBar,
  kToolHostSheet26,
  kToolHostSheet25,
  kToolHostSheet230,
  kToolHostSheet231,
  kToolHostSheet232,
  kToolHostSheet275
};

// One row of the registry: its host, the group control inside the host
// that holds the button (0: the host itself), the button id (the tool's
// identifier) and the tool object.
struct SToolRegistryEntry {
  EToolHost host;
  int group;
  int button;
  CEditTool* tool;
};

// The number of registered tools; the table holds one more row, closed by
// button 0.
inline constexpr std::size_t kEditorToolCount = 51;

// The registry (kEditorToolCount rows and the closing row).
const SToolRegistryEntry* EditorToolRegistry();
// Puts a tool object into the row of that button (null: the row's stand-in
// again); false when no row has that button.
bool SetRegisteredTool(int button, CEditTool* tool);
// The stand-in of a row whose tool has not been put in yet: it records
// every call it receives.
class CPlaceholderTool : public CEditTool {
 public:
  void Activate(CEditorView* view, bool active) override;
  bool CanSelect(CEditorView* view) override;
  void Shutdown() override { Note("release"); }
  void ResetOptions() override { Note("reset settings"); }
  void InitPalette() override { Note("enable"); }
  void UpdatePalette() override { Note("update controls"); }
  void RegisterVariables() override { Note("settings loaded"); }
  void OnDocumentLoaded() override { Note("document changed"); }
  void OnTilesetChanged(CEditorView* /*view*/) override { Note("map properties changed"); }
  void OnScenarioDataChanged(CEditorView* /*view*/) override { Note("scenario properties changed"); }
  void OnViewActivated(CEditorView* /*view*/, CEditorView* /*previous*/) override { Note("view changed"); }
  void OnViewClosed(CEditorView* /*view*/) override { Note("view closed"); }
  void Note(const char* what) { calls.emplace_back(what); }

  std::vector<std::string> calls;
  bool refuses = false;
};
// The stand-in of a row (null when the button has no row).
CPlaceholderTool* PlaceholderTool(int button);
// Every stand-in's record emptied, its flags back to a palette tool's and
// its refusal cleared.
void ResetPlaceholderTools();

// Each tool's window set to its group control inside its host (or the
// host itself); each tool's record keeps its button id.
void BindToolRegistry();
// The registered tool with that id, or null.
CEditTool* FindTool(int button);

// The current tool (null: none).
extern CEditTool* g_pCurrentEditTool;
// Makes the tool of that id current: a tool that refuses the active view
// keeps the previous one; the current tool's id activates it again; an
// unknown id selects no tool. The view's edit mode and the mode-dependent
// commands follow the tool.
void SelectEditTool(int button);
void SelectDefaultTool();
void ReselectTool(int button);
// A current tool with no button, or with its button enabled and, for a
// push button, checked.
bool IsToolActive();
bool IsToolBusy();
int GetCurrentToolId();
// Checks or unchecks the tool's button when it is a push button.
void SetToolButton(CEditTool* tool, bool check);

// The default tool and the toolbar's mode buttons.
inline constexpr int kDefaultToolId = 161;
inline constexpr int kToolbarVertexMode = 102;
inline constexpr int kToolbarSquareMode = 13;
inline constexpr int kToolbarEdgeMode = 108;

// ---------------------------------------------------------------------------
// The palette's sheets

// The sheets' dialog templates in tab order, and the tabs' image strip.
inline constexpr int kPaletteSheetIds[6] = {26, 25, 230, 231, 232, 275};
inline constexpr int kPaletteTabImages = 109;
// The tabs' size and padding, the size of one tab image.
inline constexpr int kPaletteTabSize = 30;
inline constexpr int kPaletteTabPaddingY = 2;
inline constexpr int kPaletteTabImageWidth = 28;
inline constexpr int kPaletteTabImageHeight = 27;
// The image index of a tool button on its sheet.
inline constexpr int kPaletteToolButtonImage = 9;

// The window procedure of every sheet (class "EditTabSheet"): a click on a
// tool's push button selects the tool; each message then goes to the tools
// whose window is the parent of the control it comes from, and, when none
// takes it, to the sheet's own procedure.
LRESULT PalettePageProc(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam);
// A sheet's own procedure by its template id (null: the sheet's default,
// which binds the sheet's groups and tool buttons at WM_INITDIALOG).
using PFNPALETTESHEETPROC = LRESULT (*)(HWND sheet, UINT message, WPARAM wParam, LPARAM lParam);
void SetPaletteSheetProc(int sheetId, PFNPALETTESHEETPROC proc);
// Called by the palette's creation once the tools (and their sheets'
// procedures) are installed, before the sheets are made (null: nothing); a
// test's way to put a procedure of its own on a sheet.
extern void (*g_pfnPaletteToolsInstalled)();
// Binds a sheet's controls: the header button of each group of the sheet's
// registry rows (a rollup headed by the button, expanded or collapsed by
// the group's state byte), each tool's button, and the page's own rows
// (count of them, copied; their ids not 0). False when a control failed.
bool BindPaletteSheet(HWND sheet, int sheetId, const SWXControlBinding* rows, std::size_t count);
// The rows a group's tools bind in every sheet that holds the group (their
// option boxes), replacing the group's earlier rows; bound with the sheet's
// own rows the next time the sheet is bound.
void SetPaletteGroupRows(int group, std::vector<SWXControlBinding> rows);
// The state byte of a group's header (1 expanded; null for no group).
BYTE* PaletteGroupState(int group);
// The control of that id among the window's descendants (the controls of a
// sheet sit inside its groups' rollups); null when none.
HWND FindPaletteControl(HWND window, int id);
// The sheet's index in tab order of a template id (-1 for another).
int PaletteSheetIndex(int sheetId);
