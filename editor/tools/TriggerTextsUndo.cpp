/*
 * Makes changes to the trigger texts undoable by exchange: each replay stores the editor's current
 * texts in the block and puts the block's texts back, so the same block serves undo and redo in
 * turn.
 */
#include "editor/tools/TriggerTextsUndo.h"

#include <new>

#include "editor/tools/UndoRecording.h"
#include "editor/triggers/TriggerReferences.h"

bool CTriggerTextsUndo::ApplyUndoData(CEditorView* /*view*/, void* data, std::int32_t /*value*/, int /*mode*/) {
  ITriggerReferences* references = TriggerReferences();
  if (data == nullptr || references == nullptr) return true;
  auto* block = static_cast<STriggerTextsBlock*>(data);
  if (block->texts == nullptr) return true;
  // Read before RestoreTexts replaces them; otherwise the opposite step would have nothing to
  // return to.
  std::string now = references->StoreTexts();
  references->RestoreTexts(*block->texts);
  block->texts->swap(now);
  return true;
}

void CTriggerTextsUndo::ReleaseUndoData(void* data, std::int32_t /*value*/) {
  if (data == nullptr) return;
  auto* block = static_cast<STriggerTextsBlock*>(data);
  delete block->texts;
  block->texts = nullptr;
}

CTriggerTextsUndo& TriggerTextsUndo() {
  static CTriggerTextsUndo action;
  return action;
}

std::string CurrentTriggerTexts() {
  ITriggerReferences* references = TriggerReferences();
  return references != nullptr ? references->StoreTexts() : std::string();
}

bool RecordTriggerTexts(UndoRecording& recording, const std::string& before) {
  ITriggerReferences* references = TriggerReferences();
  if (references == nullptr || references->StoreTexts() == before) return true;
  auto* texts = new (std::nothrow) std::string(before);
  // The copy is made first, so no block is added without texts to own. Without a block the copy is
  // deleted; a failed recording puts the old texts back, otherwise the change stays without undo.
  STriggerTextsBlock* block = texts != nullptr ? recording.Add<STriggerTextsBlock>(0, &TriggerTextsUndo()) : nullptr;
  if (block == nullptr) {
    delete texts;
    if (!recording.Failed()) return true;
    references->RestoreTexts(before);
    return false;
  }
  block->texts = texts;
  return true;
}
