// The document's undo buffer: one chain of actions, newest first, with the
// undone (redoable) ones at its head.
#include <cstdio>
#include <cstring>

#include "core/memory/MemoryControl.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32MessageBox.h"

// Records an edit as an action made of data blocks, then replays those blocks through their owners
// to undo, redo or cancel it. BeginUndoAction opens a recording, AddUndoData and GrowUndoData fill
// it, and EndUndoAction links it into the chain or CancelUndoAction plays it back. One list holds
// both directions: redoable actions run from newestAction down to redoPosition, undoable ones from
// undoPosition to the oldest. Undo and Redo free nothing and only move these two positions and the
// counts. savedMarker holds the undoCount at which the document was saved, so whatever drops
// actions must also check whether that count can still be reached.
SUndoLimits g_UndoLimits;

namespace {

PFNENABLECOMMAND g_pfnEnableCommand = nullptr;
void* g_pEnableCommandContext = nullptr;

const char kUndoNoSpace[] = "Insufficient space in the Undo buffer to save this action.";
const char kUndoNoSpaceContinue[] =
    "Insufficient space in the Undo buffer to save this action. Do you want to continue?";
const char kUndoReplayFailed[] = "Insufficient space to undo this action";
const char kRedoReplayFailed[] = "Insufficient space to redo this action";
const char kCancelReplayFailed[] = "Insufficient space to cancel this action";
const char kClearQuestion[] = "This is not undoable and clears undo list.\nDo it?";

// A block of the default memory control, or null when none can be had.
void* UndoAlloc(std::size_t size) {
  try {
    return XxxAlloc(DWORD(size), 0, __FILE__, __LINE__, nullptr, nullptr);
  } catch (...) {
    return nullptr;
  }
}

// The wait cursor for the length of a replay.
class CUndoWaitCursor {
 public:
  // SetCursor returns the cursor it replaces, which the destructor puts back on every way out of a
  // replay, the early return after a failed block included.
  CUndoWaitCursor() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
  ~CUndoWaitCursor() { SetCursor(previous_); }
  CUndoWaitCursor(const CUndoWaitCursor&) = delete;
  CUndoWaitCursor& operator=(const CUndoWaitCursor&) = delete;

 private:
  HCURSOR previous_;
};

// With an action named Paint and the base &Undo the text is "&Undo: Paint"; without an action or a
// name it is the base alone. A text too long for the buffer is cut and still ends in a null.
void FormatLabel(char* text, std::size_t size, const char* base, const UndoAction* action) {
  if (size == 0) return;
  if (action != nullptr && action->name != nullptr)
    std::snprintf(text, size, "%s: %s", base, action->name);
  else
    std::snprintf(text, size, "%s", base);
}

}  // namespace

void SetEnableCommandHook(PFNENABLECOMMAND hook, void* context) {
  g_pfnEnableCommand = hook;
  g_pEnableCommandContext = context;
}

// Does nothing until a hook is set, so the buffer also works with no menu or toolbar attached.
void EnableCommand(UINT command, bool enable) {
  if (g_pfnEnableCommand != nullptr) g_pfnEnableCommand(g_pEnableCommandContext, command, enable);
}

CEditorDocument::~CEditorDocument() {
  delete view;
  view = nullptr;
  ReleaseWorld();
  // An open recording is not yet linked into the chain, so freeing the chain would miss it.
  if (recording != nullptr) FreeAction(recording);
  recording = nullptr;
  FreeActionChainFrom(newestAction);
  newestAction = undoPosition = redoPosition = nullptr;
}

// Frees the action without touching its neighbours' links, the positions or the counts; the caller
// must unlink it first. Block owners are called here, so they must still exist whenever history is
// freed.
void CEditorDocument::FreeAction(UndoAction* action) {
  UndoDataBlock* block = action->newestBlock;
  while (block != nullptr) {
    UndoDataBlock* older = block->older;
    // The owner releases what its data refers to before the block goes, because the data lies in
    // the same allocation as the block.
    if (block->owner != nullptr) block->owner->ReleaseUndoData(block->Data(), block->value);
    XxxFree(block);
    block = older;
  }
  XxxFree(action->name);
  XxxFree(action);
}

void CEditorDocument::FreeActionChainFrom(UndoAction* action) {
  while (action != nullptr) {
    UndoAction* older = action->older;
    FreeAction(action);
    action = older;
  }
}

void CEditorDocument::ShowError(const char* text) { MessageBoxA(mainWindow, text, nullptr, MB_OK | MB_ICONERROR); }

bool CEditorDocument::AskContinue() {
  return MessageBoxA(mainWindow, kUndoNoSpaceContinue, nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Callers read IsModified before they change the counts or the marker and pass it here afterwards,
// so the title is updated only when the state really flips.
void CEditorDocument::TitleIfChanged(bool wasModified) {
  if (IsModified() != wasModified) UpdateTitle(IsModified());
}

// The user chose to go on without undo: the change about to be made is in no
// action, so no older action may be replayed over it and the saved state is
// out of reach. Recording goes on with no action.
void CEditorDocument::DropHistoryForUnrecordedChange() {
  if (recording != nullptr) FreeAction(recording);
  recording = nullptr;
  savedMarker = kUndoSavedNone;
  ClearUndo();
  // The flag stays set with a null recording, so the edit can finish: AddUndoData then succeeds
  // with null data, and EndUndoAction only clears the flags.
  stateFlags |= kDocRecording;
  stateFlags &= ~kDocRecordingFailed;
}

void CEditorDocument::DropRedoActions() {
  // Redoable actions sit at the head, so freeing from newestAction down to undoPosition removes
  // exactly those. With everything undone undoPosition is null and the whole chain goes.
  while (redoCount > 0 && newestAction != nullptr && newestAction != undoPosition) {
    UndoAction* action = newestAction;
    newestAction = action->older;
    if (newestAction != nullptr) newestAction->newer = nullptr;
    FreeAction(action);
    --redoCount;
    --actionCount;
  }
  redoCount = 0;
  redoPosition = nullptr;
}

// True means the edit may go ahead, not that it is being recorded: with ask set, a user who
// continues without undo also gets true, and recording is then null. False leaves no action open.
bool CEditorDocument::BeginUndoAction(CEditAction* owner, std::int32_t value, bool ask, const char* name) {
  auto* action = static_cast<UndoAction*>(UndoAlloc(sizeof(UndoAction)));
  if (action != nullptr) {
    // Zeroing gives the new action null links, no blocks and no name, which the list walks and
    // FormatLabel rely on.
    std::memset(action, 0, sizeof(UndoAction));
    action->owner = owner;
    action->value = value;
    action->size = kUndoActionCost;
    if (name != nullptr) {
      std::size_t length = std::strlen(name) + 1;
      action->name = static_cast<char*>(UndoAlloc(length));
      if (action->name == nullptr) {
        XxxFree(action);
        return false;
      }
      std::memcpy(action->name, name, length);
    }
    // The view is stored as it is before the edit; Undo and Redo return to it before they replay
    // anything.
    GetViewState(action->cameraPoint, &action->mapIndex);
    recording = action;
    stateFlags |= kDocRecording;
    stateFlags &= ~kDocRecordingFailed;
    return true;
  }
  if (!ask) {
    ShowError(kUndoNoSpace);
    return false;
  }
  if (!AskContinue()) return false;
  DropHistoryForUnrecordedChange();
  return true;
}

// A true result can come with null data, when the user chose to go on without undo, so callers
// must test the pointer before writing to it. On success the new block becomes the newest of the
// action, and its bytes are the caller's to fill.
bool CEditorDocument::AddUndoData(CEditAction* owner, std::int32_t size, void** data, std::int32_t value,
                                  bool ask) {
  *data = nullptr;
  if ((stateFlags & kDocRecording) == 0 || (stateFlags & kDocRecordingFailed) != 0) return false;
  if (recording == nullptr) return true;
  if (size < 0) size = 0;
  auto* block = static_cast<UndoDataBlock*>(UndoAlloc(sizeof(UndoDataBlock) + std::size_t(size)));
  if (block == nullptr) {
    if (!ask) {
      // Set before the cancel, so that an owner calling AddUndoData during the replay is turned
      // away.
      stateFlags |= kDocRecordingFailed;
      ShowError(kUndoNoSpace);
      CancelUndoAction();
      return false;
    }
    if (!AskContinue()) {
      CancelUndoAction();
      return false;
    }
    // Keep no action that would undo only part of the change.
    DropHistoryForUnrecordedChange();
    return true;
  }
  // Each block is charged its data plus a fixed cost, so many small blocks also count toward the
  // memory limit in TrimUndo.
  recording->size += std::uint32_t(size) + kUndoBlockCost;
  ++recording->blockCount;
  block->owner = owner;
  block->value = value;
  block->dataSize = size;
  block->newer = nullptr;
  block->older = recording->newestBlock;
  if (block->older != nullptr) block->older->newer = block;
  recording->newestBlock = block;
  *data = block->Data();
  return true;
}

// Finds the block by the data pointer the caller got from AddUndoData, and moves it to a larger
// allocation. On success the old pointer may be dead and *data holds the current one; only the old
// bytes are carried over. A size no larger than the present one succeeds and changes nothing.
bool CEditorDocument::GrowUndoData(std::int32_t size, void** data) {
  if ((stateFlags & kDocRecording) == 0 || (stateFlags & kDocRecordingFailed) != 0) return false;
  if (recording == nullptr || recording->newestBlock == nullptr || data == nullptr) return false;
  UndoDataBlock* block = recording->newestBlock;
  while (block != nullptr && block->Data() != *data) block = block->older;
  if (block == nullptr) return false;
  if (block->dataSize >= size) return true;
  auto* grown = static_cast<UndoDataBlock*>(UndoAlloc(sizeof(UndoDataBlock) + std::size_t(size)));
  if (grown == nullptr) {
    stateFlags |= kDocRecordingFailed;
    ShowError(kUndoNoSpace);
    CancelUndoAction();
    return false;
  }
  std::memcpy(grown, block, sizeof(UndoDataBlock) + std::size_t(block->dataSize));
  grown->dataSize = size;
  // Both neighbours, and newestBlock when this was the newest, still point at the old block and
  // must be moved to the new one before it is freed.
  if (grown->older != nullptr) grown->older->newer = grown;
  if (grown->newer != nullptr) grown->newer->older = grown;
  if (recording->newestBlock == block) recording->newestBlock = grown;
  // Only the growth is added: from 100 to 160 bytes the action gains 60, as the first 100 and the
  // block cost were charged by AddUndoData.
  recording->size += std::uint32_t(size - block->dataSize);
  *data = grown->Data();
  XxxFree(block);
  return true;
}

void CEditorDocument::EndUndoAction() {
  if ((stateFlags & kDocRecording) == 0) return;
  UndoAction* action = recording;
  if (action == nullptr) {
    stateFlags &= ~(kDocRecording | kDocRecordingFailed);
    return;
  }
  recording = nullptr;
  // An action that recorded nothing is thrown away before the redo actions are dropped, so an edit
  // without effect does not cost the user the redo list.
  if (action->newestBlock == nullptr) {
    FreeAction(action);
    stateFlags &= ~(kDocRecording | kDocRecordingFailed);
    return;
  }
  bool wasModified = IsModified();
  // Once the redoable actions are gone, newestAction and undoPosition are the same, so the new
  // action links directly above the last one still in effect.
  DropRedoActions();
  action->older = newestAction;
  action->newer = nullptr;
  if (newestAction != nullptr) newestAction->newer = action;
  newestAction = action;
  undoPosition = action;
  // The saved state lay among the dropped redo actions. Saved at 3 and undone to 1, two new
  // actions would bring undoCount back to 3 and match a different state as saved.
  if (undoCount < savedMarker && savedMarker != kUndoSavedNone) savedMarker = kUndoSavedNone;
  ++actionCount;
  ++undoCount;
  TrimUndo();
  TitleIfChanged(wasModified);
  EnableCommand(kCommandUndo, true);
  EnableCommand(kCommandRedo, false);
  stateFlags &= ~(kDocRecording | kDocRecordingFailed);
}

// Plays the blocks back from newest to oldest, so later changes are taken off before those they
// were built on. The recording flag stays set meanwhile, which keeps Undo and Redo out.
void CEditorDocument::CancelUndoAction() {
  if ((stateFlags & kDocRecording) == 0) return;
  UndoAction* action = recording;
  bool failed = false;
  if (action != nullptr && action->newestBlock != nullptr) {
    CEditorView* view = ActiveView();
    if (action->owner != nullptr) action->owner->ApplyUndoData(view, nullptr, action->value, kUndoModeCancelBegin);
    for (UndoDataBlock* block = action->newestBlock; block != nullptr; block = block->older)
      if (block->owner != nullptr && !block->owner->ApplyUndoData(view, block->Data(), block->value,
                                                                  kUndoModeCancelBlock))
        failed = true;
    if (action->owner != nullptr) action->owner->ApplyUndoData(view, nullptr, action->value, kUndoModeCancelEnd);
  }
  if (failed) {
    // What was replayed cannot be told from what was not: keep the action
    // as an ordinary one so that it can still be undone.
    stateFlags &= ~kDocRecordingFailed;
    // The recording pointer and flag are still set at this point, and EndUndoAction needs both to
    // link the action into the chain.
    EndUndoAction();
    ShowError(kCancelReplayFailed);
    return;
  }
  if (action != nullptr) FreeAction(action);
  recording = nullptr;
  stateFlags &= ~(kDocRecording | kDocRecordingFailed);
}

// Replays the action at undoPosition and moves it to the redo side. With actions A, B and C, two
// undos leave undoPosition at A, redoPosition at B, undoCount 1 and redoCount 2, while
// newestAction stays C. The positions and counts change only after every block has succeeded.
void CEditorDocument::Undo() {
  if ((stateFlags & kDocRecording) != 0) return;
  stateFlags |= kDocUndoing;
  UndoAction* action = undoPosition;
  if (undoCount == 0 || action == nullptr) {
    stateFlags &= ~kDocUndoing;
    return;
  }
  RestoreViewState(action->cameraPoint, action->mapIndex);
  if (action->newestBlock != nullptr) {
    CEditorView* view = ActiveView();
    CUndoWaitCursor wait;
    if (action->owner != nullptr) action->owner->ApplyUndoData(view, nullptr, action->value, kUndoModeUndoBegin);
    for (UndoDataBlock* block = action->newestBlock; block != nullptr; block = block->older) {
      if (block->owner == nullptr || block->owner->ApplyUndoData(view, block->Data(), block->value, kUndoModeUndoBlock))
        continue;
      // Takes back a partial undo. With blocks 1 to 3, if 3 and 2 were applied and 1 refused, 2
      // and 3 are applied again in the same mode. This relies on owners exchanging the block's
      // data with the current state, so that a second call reverses the first, and on a refusing
      // block having changed nothing.
      for (UndoDataBlock* back = block->newer; back != nullptr; back = back->newer)
        if (back->owner != nullptr) back->owner->ApplyUndoData(view, back->Data(), back->value, kUndoModeUndoBlock);
      if (action->owner != nullptr) action->owner->ApplyUndoData(view, nullptr, action->value, kUndoModeUndoEnd);
      ShowError(kUndoReplayFailed);
      stateFlags &= ~kDocUndoing;
      return;
    }
    if (action->owner != nullptr) action->owner->ApplyUndoData(view, nullptr, action->value, kUndoModeUndoEnd);
  }
  bool wasModified = IsModified();
  ++redoCount;
  --undoCount;
  redoPosition = action;
  undoPosition = action->older;
  TitleIfChanged(wasModified);
  EnableCommand(kCommandUndo, undoCount > 0);
  EnableCommand(kCommandRedo, redoCount > 0);
  stateFlags &= ~kDocUndoing;
}

// The mirror of Undo: it replays from the oldest block to the newest, the order in which they were
// recorded, using the same blocks that Undo replayed.
void CEditorDocument::Redo() {
  if ((stateFlags & kDocRecording) != 0) return;
  stateFlags |= kDocRedoing;
  UndoAction* action = redoPosition;
  if (redoCount == 0 || action == nullptr) {
    stateFlags &= ~kDocRedoing;
    return;
  }
  RestoreViewState(action->cameraPoint, action->mapIndex);
  if (action->newestBlock != nullptr) {
    CEditorView* view = ActiveView();
    CUndoWaitCursor wait;
    UndoDataBlock* oldest = action->newestBlock;
    while (oldest->older != nullptr) oldest = oldest->older;
    if (action->owner != nullptr) action->owner->ApplyUndoData(view, nullptr, action->value, kUndoModeRedoBegin);
    for (UndoDataBlock* block = oldest; block != nullptr; block = block->newer) {
      if (block->owner == nullptr || block->owner->ApplyUndoData(view, block->Data(), block->value, kUndoModeRedoBlock))
        continue;
      // On a refusal the blocks already redone are applied once more, from the latest back to the
      // oldest, and the action stays redoable.
      for (UndoDataBlock* back = block->older; back != nullptr; back = back->older)
        if (back->owner != nullptr) back->owner->ApplyUndoData(view, back->Data(), back->value, kUndoModeRedoBlock);
      if (action->owner != nullptr) action->owner->ApplyUndoData(view, nullptr, action->value, kUndoModeRedoEnd);
      ShowError(kRedoReplayFailed);
      stateFlags &= ~kDocRedoing;
      return;
    }
    if (action->owner != nullptr) action->owner->ApplyUndoData(view, nullptr, action->value, kUndoModeRedoEnd);
  }
  bool wasModified = IsModified();
  ++undoCount;
  --redoCount;
  undoPosition = action;
  // The next action to redo is the newer neighbour, or null when this one was the head of the
  // chain.
  redoPosition = action->newer;
  TitleIfChanged(wasModified);
  EnableCommand(kCommandUndo, undoCount > 0);
  EnableCommand(kCommandRedo, redoCount > 0);
  stateFlags &= ~kDocRedoing;
}

CEditorDocument* g_pActiveDocument = nullptr;

// Discards from the far ends, redoable actions first and then the oldest undoable ones, so those
// next to the current state survive longest.
void CEditorDocument::TrimUndo() {
  // A stored maximum of 0 keeps one action, as the memory limit does: the
  // chain and its counts always agree.
  std::uint32_t limit = g_UndoLimits.maxActions < 1 ? 1 : g_UndoLimits.maxActions;
  if (g_UndoLimits.limitByMemory) {
    std::uint64_t sum = 0;
    std::uint32_t fit = 0;
    for (UndoAction* action = newestAction; action != nullptr; action = action->older) {
      sum += action->size;
      // The division drops a part kilobyte: with a limit of 1, a total of 2047 bytes still fits
      // and 2048 does not. The sum starts at the newest action and includes the redoable ones.
      if (sum / 1024 > g_UndoLimits.memoryKilobytes) break;
      ++fit;
    }
    // The newest action is kept even when it alone exceeds the memory limit, so a large edit can
    // still be undone.
    if (fit < 1) fit = 1;
    if (fit < limit) limit = fit;
  }
  if (actionCount <= limit) return;
  bool wasModified = IsModified();
  while (actionCount > limit && redoCount > 0 && newestAction != nullptr && newestAction != undoPosition) {
    UndoAction* action = newestAction;
    newestAction = action->older;
    if (newestAction != nullptr) newestAction->newer = nullptr;
    FreeAction(action);
    --redoCount;
    --actionCount;
  }
  // While any redoable action is left, redoPosition stays valid, because the loop frees from the
  // head and that one is the last it would reach.
  if (redoCount == 0) redoPosition = nullptr;
  // The saved state among the discarded redo actions is out of reach.
  if (savedMarker != kUndoSavedNone && savedMarker > undoCount + redoCount) savedMarker = kUndoSavedNone;
  EnableCommand(kCommandRedo, redoCount > 0);
  // Reached only once the redoable actions are used up. With a limit of 3 and 5 actions, one of
  // them redoable, the loop above leaves 4; the walk then keeps the newest 3 and frees the oldest,
  // and undoCount becomes 3.
  if (actionCount > limit) {
    UndoAction* keep = newestAction;
    for (std::uint32_t i = 1; i < limit && keep != nullptr; ++i) keep = keep->older;
    if (keep != nullptr) {
      UndoAction* drop = keep->older;
      // Cut the link before freeing, or the last kept action would point at freed memory.
      keep->older = nullptr;
      FreeActionChainFrom(drop);
    }
    actionCount = limit;
    undoCount = limit - redoCount;
    if (undoPosition != nullptr && undoCount == 0) undoPosition = nullptr;
    // Whatever the saved state was, the actions that led to or from it are
    // gone in part: the document stays modified.
    if (savedMarker != kUndoSavedNone) savedMarker = kUndoSavedNone;
  }
  TitleIfChanged(wasModified);
  EnableCommand(kCommandUndo, undoCount > 0);
}

// Empties the history but leaves savedMarker as it is; callers that lose the saved state set the
// marker first.
void CEditorDocument::ClearUndo() {
  if (recording != nullptr) FreeAction(recording);
  recording = nullptr;
  FreeActionChainFrom(newestAction);
  newestAction = undoPosition = redoPosition = nullptr;
  actionCount = undoCount = redoCount = 0;
  // With undoCount now 0, only a marker of 0 stands for the present state.
  UpdateTitle(savedMarker != 0);
  EnableCommand(kCommandUndo, false);
  EnableCommand(kCommandRedo, false);
}

bool CEditorDocument::ConfirmClearUndo(const char* caption) {
  // No is the default button, so pressing Enter at once keeps the history. False means nothing was
  // changed.
  if (MessageBoxA(mainWindow, kClearQuestion, caption, MB_YESNO | MB_DEFBUTTON2) != IDYES) return false;
  savedMarker = kUndoSavedNone;
  UpdateTitle(true);
  ClearUndo();
  return true;
}

void CEditorDocument::MarkSaved() {
  bool wasModified = IsModified();
  // Undoing or redoing back to this count later reaches the saved state again, as long as the
  // actions in between are kept.
  savedMarker = undoCount;
  TitleIfChanged(wasModified);
}

// For a change that no action holds: the undo list stays, but no count stands for the saved state
// until MarkSaved sets one.
void CEditorDocument::MarkChangedWithoutUndo() {
  bool wasModified = IsModified();
  savedMarker = kUndoSavedNone;
  TitleIfChanged(wasModified);
}

void CEditorDocument::UndoLabel(char* text, std::size_t size) const { FormatLabel(text, size, "&Undo", undoPosition); }

void CEditorDocument::RedoLabel(char* text, std::size_t size) const { FormatLabel(text, size, "&Redo", redoPosition); }
