// What the game publishes for the trainer: the text of its trainer file
// ("$XDG_RUNTIME_DIR/vorna-trainer-<pid>", docs/formats.md) and the lines of
// /proc/<pid>/maps the trainer checks the addresses against. Both are
// outside data: every field is parsed with bounds.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/Win32Types.h"

inline constexpr char kTrainerFilePrefix[] = "vorna-trainer-";
inline constexpr int kTrainerFileVersion = 1;
// A trainer file is never longer (the published text is about 400 bytes).
inline constexpr std::size_t kTrainerFileLimit = 4096;
inline constexpr int kTrainerValueCount = 6;
// The values' keys in the keypad order (keypad 1 to 6).
inline constexpr const char* kTrainerValueKeys[kTrainerValueCount] = {"gold",       "wood",       "mana",
                                                                      "headroom-0", "headroom-1", "headroom-2"};
inline constexpr bool kTrainerValueIsFloat[kTrainerValueCount] = {true, true, true, false, false, false};

struct STrainerFile {
  DWORD dwProcessId = 0;
  std::string strExecutable;
  int iSlot = 0;
  std::array<ULONG_PTR, kTrainerValueCount> aAddresses{};
};

// Parses a whole trainer file. False with *reason naming the first fault
// (the line and what is wrong with it).
bool ParseTrainerFile(std::string_view text, STrainerFile* file, std::string* reason);

// The process id of a trainer file's name ("vorna-trainer-<pid>", the pid
// in decimal without leading zeros, 1 to 2^31 - 1); 0 for any other name.
DWORD TrainerFileNamePid(std::string_view name);

// One line of /proc/<pid>/maps: "<start>-<end> <perms> <offset> <dev> <inode> [path]".
struct SMapsLine {
  ULONG_PTR start = 0;
  ULONG_PTR end = 0;
  bool readable = false;
  bool writable = false;
  bool priv = false;
};
bool ParseMapsLine(std::string_view line, SMapsLine* out);
// The private writable mappings of a maps text, in its order (malformed
// lines left out).
std::vector<SMapsLine> PrivateWritableMappings(std::string_view maps);
// Whether the bytes [address, address + size) lie in one of the mappings.
bool AddressInMappings(const std::vector<SMapsLine>& mappings, ULONG_PTR address, std::size_t size);
// Whether the bytes [address, address + size) lie in one private writable
// mapping of a maps text (all its lines; a malformed line counts as no mapping).
bool AddressInPrivateWritableMapping(std::string_view maps, ULONG_PTR address, std::size_t size);
