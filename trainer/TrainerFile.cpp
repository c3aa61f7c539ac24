/*
 * Reads two kinds of text strictly: the trainer file, which names a process, its executable, a
 * player slot and the addresses of typed values, and memory map listings with one mapping a line.
 * The small readers at the top accept just one spelling of a decimal number and split words at
 * single spaces, and the parsers build on them. Each parser fills a local result and copies it out
 * only when everything has passed, so a refused input leaves the caller's structure unchanged. The
 * mapping functions then tell whether a range of addresses lies inside one private, readable and
 * writable mapping.
 */
#include "trainer/TrainerFile.h"

#include <cstdint>

namespace {

// A decimal number of 1 to 10 digits within [low, high]; no sign, no
// leading zero unless the number is 0.
bool Decimal(std::string_view text, std::uint64_t low, std::uint64_t high, std::uint64_t* value) {
  // Ten digits reach at most 9,999,999,999, so the sum below cannot overflow 64 bits. "0" passes,
  // "007" does not.
  if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (v < low || v > high) return false;
  *value = v;
  return true;
}

// Hexadecimal digits, 1 to 16 of them, without a prefix.
bool Hex(std::string_view text, std::uint64_t* value) {
  // Sixteen digits of four bits fill the 64-bit value exactly; a seventeenth would push the first
  // one out.
  if (text.empty() || text.size() > 16) return false;
  std::uint64_t v = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    v = (v << 4) | static_cast<std::uint64_t>(digit);
  }
  *value = v;
  return true;
}

// Splits off the next word (separated by single spaces).
std::string_view NextWord(std::string_view* rest) {
  // Without a space the whole text is the word and the rest becomes empty. Two spaces in a row
  // yield an empty word between them, which the number readers refuse.
  const std::size_t space = rest->find(' ');
  std::string_view word = rest->substr(0, space);
  *rest = space == std::string_view::npos ? std::string_view() : rest->substr(space + 1);
  return word;
}

}  // namespace

// The reason may be null. Lines are counted from 1 in the messages, and the order of the lines is
// fixed.
bool ParseTrainerFile(std::string_view text, STrainerFile* file, std::string* reason) {
  auto refuse = [&](int line, const std::string& why) {
    if (reason != nullptr) *reason = "line " + std::to_string(line) + ": " + why;
    return false;
  };
  if (text.size() > kTrainerFileLimit) {
    if (reason != nullptr) *reason = "the file is longer than " + std::to_string(kTrainerFileLimit) + " bytes";
    return false;
  }
  STrainerFile parsed;
  std::string_view rest = text;
  // Four heading lines, then one line for each value.
  constexpr int kLines = 4 + kTrainerValueCount;
  for (int line = 1; line <= kLines; ++line) {
    // Even the last line needs its newline, so a file cut off in the middle of a line is refused,
    // not read with a shortened number.
    const std::size_t newline = rest.find('\n');
    if (newline == std::string_view::npos) return refuse(line, "missing or not ended by a newline");
    std::string_view words = rest.substr(0, newline);
    rest.remove_prefix(newline + 1);
    // Takes the key off the line; what stays in words is the value. A number with further text
    // behind it fails, because Decimal accepts digits only.
    const std::string_view key = NextWord(&words);
    std::uint64_t number = 0;
    if (line == 1) {
      if (key != "vorna-trainer") return refuse(line, "not a trainer file");
      if (!Decimal(words, 1, 1000, &number) || number != static_cast<std::uint64_t>(kTrainerFileVersion))
        return refuse(line, "version \"" + std::string(words) + "\" is not " + std::to_string(kTrainerFileVersion));
    } else if (line == 2) {
      if (key != "pid" || !Decimal(words, 1, 0x7FFFFFFF, &number)) return refuse(line, "no process id");
      parsed.dwProcessId = static_cast<DWORD>(number);
    } else if (line == 3) {
      // The path is all that follows the key, so it may contain spaces.
      if (key != "executable" || words.empty() || words[0] != '/' || words.size() > 4095 ||
          words.find('\0') != std::string_view::npos)
        return refuse(line, "no absolute executable path");
      parsed.strExecutable = std::string(words);
    } else if (line == 4) {
      if (key != "slot" || !Decimal(words, 0, 14, &number)) return refuse(line, "no player slot from 0 to 14");
      parsed.iSlot = static_cast<int>(number);
    } else {
      const int index = line - 5;
      if (key != kTrainerValueKeys[index])
        return refuse(line, std::string("the key is not \"") + kTrainerValueKeys[index] + "\"");
      const std::string_view type = NextWord(&words);
      if (type != (kTrainerValueIsFloat[index] ? "float" : "int32"))
        return refuse(line, std::string("the type is not ") + (kTrainerValueIsFloat[index] ? "float" : "int32"));
      // At least one digit must follow "0x", and the address must be a nonzero multiple of 4:
      // 0x1004 passes, 0x1006 leaves 2 and is refused.
      if (words.size() < 3 || words.substr(0, 2) != "0x" || !Hex(words.substr(2), &number) || number == 0 ||
          number % 4 != 0)
        return refuse(line, "no aligned address 0x<hex>");
      parsed.aAddresses[static_cast<std::size_t>(index)] = static_cast<ULONG_PTR>(number);
    }
  }
  // Even a single blank line at the end counts as extra text.
  if (!rest.empty()) return refuse(kLines + 1, "text after the last value");
  *file = parsed;
  return true;
}

// Answers 0 for a name that does not fit, which cannot be mistaken for a process id because ids
// start at 1 here.
DWORD TrainerFileNamePid(std::string_view name) {
  constexpr std::string_view prefix = kTrainerFilePrefix;
  if (name.substr(0, prefix.size()) != prefix) return 0;
  std::uint64_t pid = 0;
  // The prefix has matched, so the name is at least that long and substr cannot throw. A bare
  // prefix leaves an empty text, which Decimal refuses.
  if (!Decimal(name.substr(prefix.size()), 1, 0x7FFFFFFF, &pid)) return 0;
  return static_cast<DWORD>(pid);
}

// Takes a line such as "00400000-00401000 rw-p 00000000 08:02 1234 /path", giving start 0x400000
// and end 0x401000. Whatever follows the device is not looked at.
bool ParseMapsLine(std::string_view line, SMapsLine* out) {
  // One line: a line break inside would let a word run on into the next.
  if (line.find('\n') != std::string_view::npos) return false;
  std::string_view rest = line;
  const std::string_view range = NextWord(&rest);
  const std::size_t dash = range.find('-');
  if (dash == std::string_view::npos) return false;
  std::uint64_t start = 0, end = 0;
  // An empty or reversed range is refused, so a parsed mapping holds at least one byte.
  if (!Hex(range.substr(0, dash), &start) || !Hex(range.substr(dash + 1), &end) || end <= start) return false;
  const std::string_view perms = NextWord(&rest);
  if (perms.size() != 4) return false;
  if ((perms[0] != 'r' && perms[0] != '-') || (perms[1] != 'w' && perms[1] != '-') ||
      (perms[2] != 'x' && perms[2] != '-') || (perms[3] != 'p' && perms[3] != 's'))
    return false;
  // Offset, device and inode follow; their presence is all that is checked.
  std::uint64_t ignored = 0;
  if (!Hex(NextWord(&rest), &ignored)) return false;
  if (NextWord(&rest).find(':') == std::string_view::npos) return false;
  SMapsLine parsed;
  parsed.start = static_cast<ULONG_PTR>(start);
  parsed.end = static_cast<ULONG_PTR>(end);
  parsed.readable = perms[0] == 'r';
  parsed.writable = perms[1] == 'w';
  parsed.priv = perms[3] == 'p';
  *out = parsed;
  return true;
}

// Lines that do not parse are skipped without notice, and a last line without a newline still
// counts.
std::vector<SMapsLine> PrivateWritableMappings(std::string_view maps) {
  std::vector<SMapsLine> mappings;
  while (!maps.empty()) {
    const std::size_t newline = maps.find('\n');
    const std::string_view line = maps.substr(0, newline);
    maps = newline == std::string_view::npos ? std::string_view() : maps.substr(newline + 1);
    // Only lines of "rw-p" or "rwxp" are parsed whole.
    const std::size_t space = line.find(' ');
    // The length test comes before the indexing: the four letters sit at space + 1 to space + 4.
    // The third is not tested, which lets both "rw-p" and "rwxp" through.
    if (space == std::string_view::npos || line.size() < space + 5 || line[space + 1] != 'r' ||
        line[space + 2] != 'w' || line[space + 4] != 'p')
      continue;
    SMapsLine mapping;
    if (ParseMapsLine(line, &mapping) && mapping.readable && mapping.writable && mapping.priv)
      mappings.push_back(mapping);
  }
  return mappings;
}

bool AddressInMappings(const std::vector<SMapsLine>& mappings, ULONG_PTR address, std::size_t size) {
  // A sum smaller than the address means the range wrapped past the top of the address space;
  // without this test its small end would pass the comparison below.
  if (size == 0 || address + size < address) return false;
  // The range must fit in a single mapping; one that straddles two neighbours is refused. In
  // 0x1000 to 0x2000, 4 bytes at 0x1FFC end exactly at 0x2000 and pass, while 4 bytes at 0x1FFE do
  // not.
  for (const SMapsLine& mapping : mappings)
    if (address >= mapping.start && address + size <= mapping.end) return true;
  return false;
}

// Parses the whole listing on each call; to test several addresses, call PrivateWritableMappings
// once and pass its result to AddressInMappings.
bool AddressInPrivateWritableMapping(std::string_view maps, ULONG_PTR address, std::size_t size) {
  return AddressInMappings(PrivateWritableMappings(maps), address, size);
}
