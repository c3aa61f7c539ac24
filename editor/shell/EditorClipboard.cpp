// The editor's clipboard record, kept in this process.
#include "editor/shell/EditorClipboard.h"

#include <vector>

#include "platform/win32/Win32SystemInfo.h"
#include "platform/win32/Win32Time.h"

namespace {

// The open flag covers reading and writing alike, so one record at a time is out; written tells
// EditorClipboardEnd which of the two it closes.
struct SClipState {
  bool stamped = false;
  std::uint32_t stamp = 0;
  UINT format = 0;
  // The clipboard's content (empty: none) and the record open for writing.
  std::vector<unsigned char> content;
  std::vector<unsigned char> writing;
  bool open = false;
  bool written = false;
};

SClipState& ClipState() {
  static SClipState state;
  return state;
}

void TakeStamp(SClipState& state) {
  if (state.stamped) return;
  state.stamp = GetTickCount();
  state.format = RegisterClipboardFormatA(kEditorClipboardFormatName);
  state.stamped = true;
}

}  // namespace

void EditorClipboardStartup() { TakeStamp(ClipState()); }

SEditorClipRecord* EditorClipboardBeginWrite(std::size_t size, std::uint32_t kind, std::uint32_t value) {
  SClipState& state = ClipState();
  TakeStamp(state);
  if (state.open) return nullptr;
  try {
    // The assign zero-fills header and data together. With size 20 and the 12-byte header the
    // buffer is 32 bytes, and a later read reports 32 - 12 = 20. A failed allocation returns null
    // before open is set, so no End is owed.
    state.writing.assign(sizeof(SEditorClipRecord) + size, 0);
  } catch (...) {
    state.writing.clear();
    return nullptr;
  }
  auto* record = reinterpret_cast<SEditorClipRecord*>(state.writing.data());
  record->stamp = state.stamp;
  record->kind = kind;
  record->value = value;
  state.open = true;
  state.written = true;
  return record;
}

SEditorClipRecord* EditorClipboardBeginRead(std::size_t* size) {
  SClipState& state = ClipState();
  TakeStamp(state);
  if (size != nullptr) *size = 0;
  // A content shorter than the header also covers the empty clipboard.
  if (state.open || state.content.size() < sizeof(SEditorClipRecord)) return nullptr;
  auto* record = reinterpret_cast<SEditorClipRecord*>(state.content.data());
  if (record->stamp != state.stamp) return nullptr;
  if (size != nullptr) *size = state.content.size() - sizeof(SEditorClipRecord);
  state.open = true;
  state.written = false;
  return record;
}

void EditorClipboardEnd() {
  SClipState& state = ClipState();
  // The swap happens here and not in BeginWrite, so the former content survives until the write
  // ends. A read leaves written false and the content stays as it was. The record pointer must not
  // be used after this call.
  if (state.open && state.written) state.content.swap(state.writing);
  state.writing.clear();
  state.open = false;
  state.written = false;
}

// The check opens a read itself, so it answers false while another record is open, and it has to
// end that read before returning.
bool EditorClipboardHasKind(std::uint32_t kind) {
  SEditorClipRecord* record = EditorClipboardBeginRead();
  if (record == nullptr) return false;
  std::uint32_t held = record->kind;
  EditorClipboardEnd();
  return held == kind;
}

void EditorClipboardClear() {
  SClipState& state = ClipState();
  state.content.clear();
  state.writing.clear();
  state.open = false;
  state.written = false;
}
