/*
 * Wraps a document's undo action so that it is closed only once: document_ is set after a
 * successful begin and cleared by each way of closing, which makes a later End or Cancel do
 * nothing.
 */
#include "editor/tools/UndoRecording.h"

#include "editor/shell/EditorDocument.h"

UndoRecording::UndoRecording(CEditorDocument* document, CEditAction* owner, const char* name, std::int32_t value,
                             bool ask) {
  Begin(document, owner, name, value, ask);
}

UndoRecording::~UndoRecording() { Cancel(); }

bool UndoRecording::Begin(CEditorDocument* document, CEditAction* owner, const char* name, std::int32_t value,
                          bool ask) {
  Cancel();
  failed_ = false;
  if (document == nullptr || !document->BeginUndoAction(owner, value, ask, name)) return false;
  document_ = document;
  owner_ = owner;
  ask_ = ask;
  return true;
}

void* UndoRecording::AddBlock(std::int32_t size, std::int32_t value, CEditAction* owner) {
  if (document_ == nullptr) return nullptr;
  void* data = nullptr;
  if (!document_->AddUndoData(owner != nullptr ? owner : owner_, size, &data, value, ask_)) {
    // The document has cancelled the action already (or was not recording).
    failed_ = true;
    document_ = nullptr;
    return nullptr;
  }
  // Null here with the recording still open means that the document accepted the call but gave no
  // block.
  return data;
}

void UndoRecording::End() {
  if (document_ == nullptr) return;
  CEditorDocument* document = document_;
  // Cleared before the call, so a nested End or Cancel finds nothing open.
  document_ = nullptr;
  document->EndUndoAction();
}

void UndoRecording::Cancel() {
  if (document_ == nullptr) return;
  CEditorDocument* document = document_;
  document_ = nullptr;
  document->CancelUndoAction();
}
