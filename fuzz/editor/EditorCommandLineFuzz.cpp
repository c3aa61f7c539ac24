// The scenario path of a command line, the editor's own or one handed over
// by a second start: the bytes as the command line (no terminator), opened
// through a recorder, and through the receiving side's checks of a
// hand-over. The path found is a piece of the bytes or nothing; a path the
// checks accept is the one the opener gets.
// Seeds: quoted and unquoted paths, a quote without its partner, no path.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/shell/EditorCommandLine.h"
#include "editor/shell/EditorStartup.h"
#include "fuzz/FuzzTarget.h"

namespace {

struct SOpenRecord {
  std::vector<std::string> paths;
};

int RecordPath(void* context, const char* path) {
  static_cast<SOpenRecord*>(context)->paths.push_back(path);
  return 0;
}

bool Contains(const std::uint8_t* data, std::size_t size, const std::string& piece) {
  if (piece.size() > size) return false;
  for (std::size_t i = 0; i + piece.size() <= size; ++i)
    if (std::memcmp(data + i, piece.data(), piece.size()) == 0) return true;
  return false;
}

}  // namespace

VORNA_FUZZ_TARGET(editor_command_line) {
  // An exact copy, so that a read past the end is caught.
  std::vector<char> bytes(data, data + size);
  SOpenRecord record;
  SetEditorCommandLineOpener(RecordPath, &record);
  const bool none = EditorOpenCommandLine(bytes.data(), bytes.size());
  SetEditorCommandLineOpener(nullptr, nullptr);
  if (none != record.paths.empty()) std::abort();
  if (!none) {
    const std::string& path = record.paths[0];
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".scn") != 0) std::abort();
    if (!Contains(data, size, path)) std::abort();
    FuzzNoteAccepted();
  }
  // The hand-over's checks: only a path the command line names, and only
  // an existing regular file.
  std::string checked;
  if (EditorCheckHandedOver(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), &checked)) {
    if (none || checked != record.paths[0]) std::abort();
  }
  return 0;
}

VORNA_FUZZ_SEEDS(editor_command_line) {
  FuzzSeeds seeds;
  for (const char* line : {"\"/home/a b/x.scn\" -x", "-open /x/y.scn", "x.scn\"", "a.scn b.scn", "-data /d", ".scn"})
    seeds.emplace_back(line, line + std::strlen(line));
  return seeds;
}
