// The trigger texts as an undo block: a rename or a deletion of a location
// or a camera rewrites the references in the trigger texts; the action that
// made it also keeps the texts from before, and each replay exchanges them
// with the trigger editor's.
#pragma once

#include <cstdint>
#include <string>

#include "editor/tools/EditAction.h"

class UndoRecording;

// The block: the texts it holds (owned).
struct STriggerTextsBlock {
  std::string* texts;
};

class CTriggerTextsUndo final : public CEditAction {
 public:
  bool ApplyUndoData(CEditorView* view, void* data, std::int32_t value, int mode) override;
  void ReleaseUndoData(void* data, std::int32_t value) override;
};
CTriggerTextsUndo& TriggerTextsUndo();

// The trigger editor's texts now (empty without one).
std::string CurrentTriggerTexts();
// Adds the block of the texts from before to the open recording when the
// change rewrote them; false when the block was refused (the texts are then
// put back as they were and the recording is closed).
bool RecordTriggerTexts(UndoRecording& recording, const std::string& before);
