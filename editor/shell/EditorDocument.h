// The open scenario document: here its undo buffer. Every change of a tool or
// dialog is one undo action of data blocks that their owners replay; the
// buffer undoes and redoes them within a count and a memory limit and knows
// when the document differs from what was saved.
#pragma once

#include <cstdint>

#include "editor/tools/EditAction.h"
#include "platform/win32/Win32Types.h"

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

// Replay modes of CEditAction::ApplyUndoData.
inline constexpr int kUndoModeUndoBlock = 0;
inline constexpr int kUndoModeUndoBegin = 1;
inline constexpr int kUndoModeUndoEnd = 2;
inline constexpr int kUndoModeCancelBlock = 4;
inline constexpr int kUndoModeCancelBegin = 5;
inline constexpr int kUndoModeCancelEnd = 6;
inline constexpr int kUndoModeRedoBlock = 8;
inline constexpr int kUndoModeRedoBegin = 9;
inline constexpr int kUndoModeRedoEnd = 10;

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

class CEditorDocument;
// The open document (at most one), or null.
extern CEditorDocument* g_pActiveDocument;

class CEditorDocument {
 public:
  CEditorDocument() = default;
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

  // The modified state: the undo count differs from the saved marker.
  bool IsModified() const { return undoCount != savedMarker; }
  // Saving: the saved state is the present one.
  void MarkSaved();
  // A change made without an action: the saved state is out of reach.
  void MarkChangedWithoutUndo();
  // "&Undo" or "&Undo: <name>", and the same for Redo; at most size bytes.
  void UndoLabel(char* text, std::size_t size) const;
  void RedoLabel(char* text, std::size_t size) const;

  // The window that owns the buffer's boxes.
  HWND mainWindow = nullptr;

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

 protected:
  // The view the buffer works with, or null.
  virtual CEditorView* ActiveView() { return nullptr; }
  // The view's camera point and map index.
  virtual void GetViewState(float point[3], std::int32_t* mapIndex) {
    point[0] = point[1] = point[2] = 0.0f;
    *mapIndex = 0;
  }
  // Switches the view to the map when it shows another, sets the camera
  // point, recentres the viewport and renders.
  virtual void RestoreViewState(const float /*point*/[3], std::int32_t /*mapIndex*/) {}
  // The main window's title with or without the modified mark.
  virtual void UpdateTitle(bool /*modified*/) {}

 private:
  void FreeAction(UndoAction* action);
  void FreeActionChainFrom(UndoAction* action);
  void DropRedoActions();
  void ShowError(const char* text);
  bool AskContinue();
  void DropHistoryForUnrecordedChange();
  void TitleIfChanged(bool wasModified);
};
