// The open scenario document: here its undo buffer. Every change of a tool or
// dialog is one undo action of data blocks that their owners replay; the
// buffer undoes and redoes them within a count and a memory limit and knows
// when the document differs from what was saved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/data/ProgressMeter.h"
#include "editor/tools/EditAction.h"
#include "platform/win32/Win32Types.h"
#include "world/scenario/Scenario.h"

class CEditorView;

// One data block: a header and the data in one allocation.
struct UndoDataBlock {
  UndoDataBlock* older;
  UndoDataBlock* newer;
  std::int32_t dataSize;
  CEditAction* owner;
  std::int32_t value;
  // The data follow the header.
  void* Data() { return this + 1; }
};

// One recorded action, its blocks newest first.
struct UndoAction {
  UndoAction* older;
  UndoAction* newer;
  char* name;
  CEditAction* owner;
  std::int32_t value;
  std::uint32_t size;
  std::int32_t blockCount;
  UndoDataBlock* newestBlock;
  float cameraPoint[3];
  std::int32_t mapIndex;
};

// Bits of the document's state flags.
inline constexpr std::uint32_t kDocUntitled = 0x01u;
inline constexpr std::uint32_t kDocRecording = 0x02u;
inline constexpr std::uint32_t kDocRecordingFailed = 0x04u;
inline constexpr std::uint32_t kDocUndoing = 0x08u;
inline constexpr std::uint32_t kDocRedoing = 0x10u;

// The saved marker when the saved state cannot be reached.
inline constexpr std::uint32_t kUndoSavedNone = 0xFFFFFFFFu;
// What the memory limit counts per action and per block beyond the data.
inline constexpr std::uint32_t kUndoActionCost = 64u;
inline constexpr std::uint32_t kUndoBlockCost = 20u;

// Replay modes of CEditAction::ApplyUndoData (EditAction.h names them).
inline constexpr int kUndoModeUndoBlock = kUndoBlock;
inline constexpr int kUndoModeUndoBegin = kUndoBegin;
inline constexpr int kUndoModeUndoEnd = kUndoEnd;
inline constexpr int kUndoModeCancelBlock = kCancelBlock;
inline constexpr int kUndoModeCancelBegin = kCancelBegin;
inline constexpr int kUndoModeCancelEnd = kCancelEnd;
inline constexpr int kUndoModeRedoBlock = kRedoBlock;
inline constexpr int kUndoModeRedoBegin = kRedoBegin;
inline constexpr int kUndoModeRedoEnd = kRedoEnd;

// The Undo and Redo commands.
inline constexpr UINT kCommandUndo = 40009;
inline constexpr UINT kCommandRedo = 40010;

// The undo limits the buffer reads (the general settings keep them).
struct SUndoLimits {
  std::uint32_t maxActions = 100;
  bool limitByMemory = false;
  std::uint32_t memoryKilobytes = 60000;
};
extern SUndoLimits g_UndoLimits;

// Enables or disables a command's menu item and toolbar button.
void EnableCommand(UINT command, bool enable);
using PFNENABLECOMMAND = void (*)(void* context, UINT command, bool enable);
// Where EnableCommand goes (null: nowhere).
void SetEnableCommandHook(PFNENABLECOMMAND hook, void* context);

// The editor's main window (null before it is made; EditorWindows.h).
HWND EditorMainWindow();

class CEditorDocument;
// The open document (at most one), or null.
extern CEditorDocument* g_pActiveDocument;

class CEditorEntityListIO;
class CEditorMap;
class CEditorWorldHolder;

// The values of the new-scenario dialog.
struct SEditorNewScenario {
  LONG width = 64;
  LONG height = 64;
  DWORD tilesetId = 0;
  DWORD terrainId = 0;
  DWORD seasonId = 0;
};

// What the document asks of the rest of the editor while it is created,
// saved and closed: the checks and dialogs before a save and the trigger
// editor. Tests answer through their own. The player check and the
// new-scenario dialog default to the editor's own (their dialogs); every
// other default answers as a user who accepts and has no triggers.
class IEditorDocumentShell {
 public:
  virtual ~IEditorDocumentShell() = default;
  // The player-settings check before saving; false refuses the save. The
  // default runs the check with its report dialog.
  virtual bool CheckPlayerSettings(CEditorDocument& document);
  // Dialog 384 (the author is "Unknown"): true for "&Change &later"; false
  // for "&Change now" (the scenario properties were opened).
  virtual bool AuthorUnknownChangeLater(CEditorDocument& /*document*/) { return true; }
  // The trigger editor's check of the scenario's texts; false refuses.
  virtual bool CheckTriggerTexts(CEditorDocument& /*document*/) { return true; }
  // The scenario save dialog: the chosen path, or false when cancelled.
  virtual bool ChooseSavePath(const char* /*filter*/, const char* /*defaultExtension*/, const char* /*proposed*/,
                              std::string* /*chosen*/) {
    return false;
  }
  // The trigger files, loaded once per run: the success code or the failure.
  virtual DWORD LoadTriggerFiles();
  // The melee trigger text a new scenario starts with.
  virtual std::string MeleeTriggerText() { return {}; }
  // Clears the trigger editor's scenario text and text tree.
  virtual void ClearTriggerEditor() {}
  // Loads a scenario's trigger script into the trigger editor (success or
  // failure code); and the script and its sounds as the trigger editor has them.
  virtual DWORD TriggerLoadText(const char* /*text*/) { return XXX_OK; }
  virtual std::string TriggerStoreText() { return {}; }
  // After the save's TriggerStoreText: the designer is told of trigger
  // lines kept as written (commands the catalogue does not know).
  virtual void WarnKeptTriggerLines() {}
  virtual std::vector<DWORD> TriggerSoundIds() { return {}; }
  // The scenario-open dialog: the chosen path, or false when cancelled.
  virtual bool ChooseOpenPath(const char* /*proposed*/, std::string* /*chosen*/) { return false; }
  // The new-scenario dialog: the chosen values, or false when cancelled.
  // The default shows dialog 132.
  virtual bool NewScenarioDialog(SEditorNewScenario* values);
  // The 3-D device lets go of the textures nothing uses any more.
  virtual void ReleaseUnusedTextures() {}
};
// The shell the document asks (null: the defaults).
void SetEditorDocumentShell(IEditorDocumentShell* shell);
IEditorDocumentShell& GetEditorDocumentShell();

inline constexpr char kEditorUntitledName[] = "Untitled.scn";
inline constexpr char kEditorNewMapName[] = "Unnamed map";
inline constexpr char kEditorScenarioFilter[] = "Vorna Scenarios (.scn)|*.scn|All Files (*.*)|*.*||";
inline constexpr char kEditorNoUserPlayerText[] = "At least one user controlled player is required!";
inline constexpr char kEditorCantSaveCaption[] = "Can't save file";
inline constexpr char kEditorOfficialMapText[] = "Can't overwrite official map!\nYou should save with a different file name.";
inline constexpr char kEditorScenarioCaption[] = "Scenario";
inline constexpr char kEditorOutOfVideoMemoryText[] =
    "Out of video memory.\n\nYou may increase Morventa Scenario Editor performance by making some of the "
    "following actions:\n- Reduce desktop resolution\n- Reduce Shadow detail in the Options of the Scenario "
    "Editor\n- Reduce Texture detail in the Options of the Scenario Editor\nand restart Scenario Editor.";
inline constexpr DWORD kEditorOutOfVideoMemory = 0x80049004u;
inline constexpr DWORD kEditorOutOfMemory = 0x80048008u;
inline constexpr DWORD kEditorTriggerLoadFailed = 0x80048001u;
// The user-controlled player kinds.
inline constexpr DWORD kEditorUserKindA = 2;
inline constexpr DWORD kEditorUserKindB = 7;
// Start locations closer than these (in map units) are near (1) or very
// near (2).
inline constexpr float kEditorStartVeryNear = 0.5f;
inline constexpr float kEditorStartNear = 0.7f;
inline constexpr int kEditorStartPlayers = 12;

// Editor-wide: the last scenario is reopened at the next start.
extern bool g_bEditorReopenLast;

// Shows the code's text (or the out-of-video-memory advice) in an error box
// owned by the main window.
void EditorErrorBox(DWORD code);

// A map made or read for editing: its cells' derived data rebuilt (unless
// cellsCurrent says they already follow its heights, as the scenario reader
// leaves them; the load's last step brings the normals up to date), registered
// with the cliff placement, and the shared cell-mark buffer grown to its cells.
// (With fill, the terrain is the tile set's terrain of that id first.)
// XXX_OK, or 0x80048008 when the buffer cannot grow.
DWORD InitEditorMap(CEditorMap& map, bool fill, DWORD terrainId, bool cellsCurrent = false);
// The shared cell-mark buffer: one byte per cell of the largest map
// prepared so far; freed when the document closes.
std::vector<BYTE>& EditorCellMarks();

// The New command: asks about changes, shows the new-scenario dialog and
// creates the document from its values.
void EditorNewScenarioDialog();
// The New command's work: closes the active document (asking), then creates
// a new one; a failure is shown and returned.
DWORD EditorNewScenario(LONG width, LONG height, DWORD tilesetId, DWORD terrainId, DWORD seasonId);
// Opens the path (null: the open dialog). 0 when opened or cancelled, -1
// on failure (after a message).
int EditorOpenScenario(const char* path);
// Save (as) of the active document; false when there is none.
bool EditorSaveActive(bool saveAs);

class CEditorDocument;
class IScenarioResourceLoader;
struct SScenarioResourceSetup;
// The graphics of every entity type (visual sets and pictures) loaded
// through the view's 3-D device for the document's scenario, and given to
// the players' records of the types; nothing without a device. 0 or the
// object loading's failure code.
DWORD EditorLoadScenarioResources(CEditorDocument& document);
// The engine's loader the editor's scenario loading runs with.
IScenarioResourceLoader* EditorScenarioResourceLoader();
// The loading of the global types' resources with the setup (the set-up's
// own variant marks out of the way while it runs), then the players'
// records given the graphics: 0 or the object loading's failure code.
DWORD EditorLoadTypeResources(SScenarioResourceSetup& setup);

class CEditorDocument : public CScenario {
 public:
  // A document takes over the scenarios' sound table when one is installed.
  CEditorDocument() : CScenario(true) {}
  CEditorDocument(const CEditorDocument&) = delete;
  CEditorDocument& operator=(const CEditorDocument&) = delete;
  virtual ~CEditorDocument();

  bool BeginUndoAction(CEditAction* owner, std::int32_t value, bool ask, const char* name);
  bool AddUndoData(CEditAction* owner, std::int32_t size, void** data, std::int32_t value, bool ask);
  bool GrowUndoData(std::int32_t size, void** data);
  void EndUndoAction();
  void CancelUndoAction();
  void Undo();
  void Redo();
  void TrimUndo();
  void ClearUndo();
  bool ConfirmClearUndo(const char* caption);
  // An undo action is being recorded.
  bool IsRecordingUndo() const { return (stateFlags & kDocRecording) != 0; }

  // The modified state: the undo count differs from the saved marker.
  bool IsModified() const { return undoCount != savedMarker; }
  // Saving: the saved state is the present one.
  void MarkSaved();
  // A change made without an action: the saved state is out of reach.
  void MarkChangedWithoutUndo();
  // "&Undo" or "&Undo: <name>", and the same for Redo; at most size bytes.
  void UndoLabel(char* text, std::size_t size) const;
  void RedoLabel(char* text, std::size_t size) const;

  // A one-map scenario of the size, tile set and season (an unknown season
  // is the default one); the document becomes the active one. A size
  // outside 1 to 512 cells is refused (0x80048001). XXX_OK or the
  // failure, after which the caller destroys the document.
  DWORD New(LONG width, LONG height, DWORD tilesetId, DWORD terrainId, DWORD seasonId);
  // Reads the file of the current scenario folder; XXX_OK or the failure.
  DWORD Load(const char* fileName);
  // Makes the scenario's placed entities entities of the editor world.
  void LoadPlacedEntities();
  // The writes of Save: the scenario file with the world's live entities as
  // its entity list (a source a test installed takes their place).
  DWORD SaveScenarioFile(const char* path);
  // The checks, the dialog when needed and the write; true when written.
  bool Save(bool saveAs);
  // Asks "Save changes?" when modified; false when cancelled or a save
  // failed. Closes the document (destroying it) unless askOnly.
  bool QuerySaveChanges(bool closeFlag, bool askOnly, bool noAsk);
  // Releases everything the document owns, clears the title and the active
  // document, and destroys the document.
  void Close();
  // The main window's title for the names.
  void UpdateTitle(const char* fileName, const char* folder, const char* path, bool modified);
  // The saved state is out of reach; the title shows the change.
  void MarkModified();
  // The start-location proximity table of the 12 players (not while the
  // fixed-relations option is set, unless forced).
  void CheckStartLocations(bool force);
  // False, after a message, when no player slot is user controlled.
  bool CheckUserPlayers();
  bool IsCameraNameFree(const char* name) const;
  bool IsCameraIdFree(DWORD id) const;
  bool IsUntitled() const { return (stateFlags & kDocUntitled) != 0; }
  // Makes the view of the document's maps (XXX_OK, or 0x80048008); with
  // activate it is rendered.
  DWORD CreateView(bool activate, CEditorView** out);
  // The view's cursor cell refreshed and the view rendered.
  void RedrawViews(bool minimap);
  // The view's camera point and map, kept for an undo action (given back
  // by RestoreViewState).
  void SaveViewState(float point[3], std::int32_t* mapIndex) { GetViewState(point, mapIndex); }
  CEditorView* GetView() const { return view; }

  // The window that owns the document's boxes and shows its title: the
  // main window when there is one.
  HWND mainWindow = EditorMainWindow();
  // The title last set.
  std::string title;
  // The meter New, Load and Save show their stages on.
  CProgressMeter meter;

  // Fields of the buffer, in order.
  std::uint32_t stateFlags = 0;
  UndoAction* newestAction = nullptr;
  UndoAction* undoPosition = nullptr;
  UndoAction* redoPosition = nullptr;
  UndoAction* recording = nullptr;
  std::uint32_t actionCount = 0;
  std::uint32_t undoCount = 0;
  std::uint32_t redoCount = 0;
  std::uint32_t savedMarker = 0;

  // The document's view (owned), or null.
  CEditorView* view = nullptr;
  // The document's entity world (owned; current while the document works).
  CEditorWorldHolder* worldHolder = nullptr;
  // The entity list's reader and writer of the world, with the editor
  // properties of its entities (owned; made with the world).
  CEditorEntityListIO* entityList = nullptr;
  // The two arrays the document keeps for its tools.
  std::vector<DWORD> firstIds;
  std::vector<DWORD> secondIds;

 protected:
  // The view the buffer works with, or null.
  virtual CEditorView* ActiveView() { return view; }
  // The view's camera point and map index (zeros without a view).
  virtual void GetViewState(float point[3], std::int32_t* mapIndex);

 public:
  // Switches the view to the map when it shows another, sets the camera
  // point, recentres the viewport and renders.
  virtual void RestoreViewState(const float point[3], std::int32_t mapIndex);

 protected:
  // The main window's title with or without the modified mark.
  virtual void UpdateTitle(bool modified);

 private:
  // Lets the world holder release the scenario's world and destroys it.
  void ReleaseWorld();
  DWORD CreateWorld();
  void FreeAction(UndoAction* action);
  void FreeActionChainFrom(UndoAction* action);
  void DropRedoActions();
  void ShowError(const char* text);
  bool AskContinue();
  void DropHistoryForUnrecordedChange();
  void TitleIfChanged(bool wasModified);
};
