// The editor's clipboard: the copy, cut and paste tools exchange units and
// terrain selections through one record kept in this process. A record
// carries the run's stamp, its kind and a value chosen by the writer, then
// its data; nothing goes to the system clipboard, so another run never sees
// it and nothing foreign is ever read.
#pragma once

#include <cstddef>
#include <cstdint>

// The name the editor's format is registered under at start-up.
inline constexpr char kEditorClipboardFormatName[] = "Morventa Scenario Editor - Duskmere";

// Record kinds.
inline constexpr std::uint32_t kEditorClipUnits = 1;
inline constexpr std::uint32_t kEditorClipTerrainSelection = 2;

// The record: the header, then the data.
struct SEditorClipRecord {
  std::uint32_t stamp;
  std::uint32_t kind;
  std::uint32_t value;
  unsigned char* Data() { return reinterpret_cast<unsigned char*>(this + 1); }
};

// Takes this run's stamp (the tick count) once at start-up; the first
// clipboard call takes it when start-up did not.
void EditorClipboardStartup();
// A zero-filled record of size data bytes with the header written (the
// caller writes its data behind it), or null: a record is already open.
SEditorClipRecord* EditorClipboardBeginWrite(std::size_t size, std::uint32_t kind, std::uint32_t value);
// The record of this run, or null (none, or one is open). *size, when
// given, receives its data size.
SEditorClipRecord* EditorClipboardBeginRead(std::size_t* size = nullptr);
// Ends the write or read begun before: a written record becomes the
// clipboard's content.
void EditorClipboardEnd();
// Whether the clipboard holds a record of this run with that kind.
bool EditorClipboardHasKind(std::uint32_t kind);
// Empties the clipboard (an open record is dropped unwritten).
void EditorClipboardClear();
