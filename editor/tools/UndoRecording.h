// One undo recording of a tool: begun with the action's name, given the
// blocks that hold the state before the change, ended when the change is
// made, and cancelled when it is left open (so that no recording outlives
// the operation that opened it). A tool asks CanChange before it changes
// anything: false when the document refused the action or cancelled it on a
// failed block. A block comes back null when the user chose to go on
// without undo (or the recording stopped); the tool then writes no block.
#pragma once

#include <cstdint>

class CEditAction;
class CEditorDocument;

class UndoRecording {
 public:
  UndoRecording() = default;
  // Begins at once (Begin).
  UndoRecording(CEditorDocument* document, CEditAction* owner, const char* name, std::int32_t value = 0,
                bool ask = false);
  UndoRecording(const UndoRecording&) = delete;
  UndoRecording& operator=(const UndoRecording&) = delete;
  // An open recording is cancelled.
  ~UndoRecording();

  // Opens the action; false (nothing is open) when the document refused or
  // there is no document. A recording still open is cancelled first.
  bool Begin(CEditorDocument* document, CEditAction* owner, const char* name, std::int32_t value = 0,
             bool ask = false);
  // A block of size bytes replayed by the owner (null: the recording's
  // owner) with its value; null when no block is to be written.
  void* AddBlock(std::int32_t size, std::int32_t value = 0, CEditAction* owner = nullptr);
  template <typename T>
  T* Add(std::int32_t value = 0, CEditAction* owner = nullptr) {
    return static_cast<T*>(AddBlock(static_cast<std::int32_t>(sizeof(T)), value, owner));
  }
  // Ends the action (an action without a block leaves no entry).
  void End();
  // Replays the blocks back and lets the action go.
  void Cancel();

  // Forgets an open recording without touching its document (at shutdown,
  // when the document may be gone).
  void Forget() { document_ = nullptr; }

  // Open: begun and neither ended, cancelled nor stopped by a failed block.
  bool IsOpen() const { return document_ != nullptr; }
  // The change may be made: the recording is open (or the user chose to go
  // on without undo).
  bool CanChange() const { return document_ != nullptr && !failed_; }
  // A block failed: the document cancelled the action and the tool stops.
  bool Failed() const { return failed_; }

 private:
  CEditorDocument* document_ = nullptr;
  CEditAction* owner_ = nullptr;
  bool ask_ = false;
  bool failed_ = false;
};
