/*
 * Turns the bytes of a crash package back into named entries and puts a small command line on top.
 * ReadCrashPackage takes two leading words, the entry count and the directory's offset, and goes
 * through the directory when its size fits the count exactly; otherwise it walks the blocks from
 * offset 8. Both ways end in ReadCrashBlock, which unscrambles, unpacks and checks one block.
 * CrashToolMain loads the file, lists or extracts the entries that came through and prints the
 * problems last.
 */
#include "game/periphery/CrashPackageReader.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/errors/ResultCodes.h"
#include "core/objects/Crc32.h"
#include "files/ScrambleStream.h"
#include "game/periphery/CrashPackage.h"

namespace {

constexpr std::size_t kCrashBlockHead = 4 + 12;  // tag, then sizes and CRC

DWORD GetCrashWord(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
         static_cast<DWORD>(p[3]) << 24;
}

// A cursor over the unscrambled bytes of one block.
struct SCrashCursor {
  // A reference, so the vector must outlive the cursor and keep its size. pos stays at or below
  // bytes.size(), which keeps the subtractions in Text from wrapping.
  const std::vector<BYTE>& bytes;
  std::size_t pos = 0;
  bool Text(std::string& out, DWORD& code) {
    if (bytes.size() - pos < 2) {
      code = XXX_E_STREAMREAD;
      return false;
    }
    // The length is two bytes, low byte first: 05 01 reads as 261.
    const std::size_t n = bytes[pos] | static_cast<std::size_t>(bytes[pos + 1]) << 8;
    pos += 2;
    if (n > 1023) {
      code = XXX_E_BADFORMAT;
      return false;
    }
    if (bytes.size() - pos < n) {
      code = XXX_E_STREAMREAD;
      return false;
    }
    out.assign(reinterpret_cast<const char*>(bytes.data() + pos), n);
    pos += n;
    return true;
  }
};

// Reads the block at offset, which may reach up to end. On success fills the
// item and the block's length.
DWORD ReadCrashBlock(const BYTE* data, std::size_t offset, std::size_t end, SCrashPackageItem& item, std::size_t& length) {
  // Callers keep offset <= end; the difference would wrap otherwise.
  if (end - offset < kCrashBlockHead) return XXX_E_STREAMREAD;
  const BYTE* p = data + offset;
  const bool zlib = std::memcmp(p, "zlib", 4) == 0;
  if (!zlib && std::memcmp(p, "raw ", 4) != 0) return XXX_E_BADFORMAT;
  std::memcpy(item.szTag, p, 4);
  item.szTag[4] = 0;
  // The sizes first, to know the block's length before unscrambling it.
  BYTE head[12];
  std::memcpy(head, p + 4, sizeof(head));
  // One key stream covers the header and then everything behind it, so the two Apply calls must
  // keep this order. The tag in front is not scrambled.
  CScrambleKeyStream keys(CrashPackageEntryKey());
  keys.Apply(head, sizeof(head));
  const DWORD stored = GetCrashWord(head);
  const DWORD original = GetCrashWord(head + 4);
  const DWORD crc = GetCrashWord(head + 8);
  // Both sizes are bounded before they decide an allocation, which also keeps run.size() within an
  // int.
  if (original > kCrashReadMaxSize || stored > kCrashReadMaxSize + 1024) return XXX_E_BADFORMAT;
  if (!zlib && stored != original) return XXX_E_BADFORMAT;
  // Names: at most 3 x (2 + 1023) bytes.
  const std::size_t room = end - offset - kCrashBlockHead;
  // When the blocks are walked, end can lie far behind this one, so the copy is capped at what the
  // block can need: with stored = 100 that is 3,075 + 100 bytes, or room if that is less.
  std::vector<BYTE> run(p + kCrashBlockHead, p + kCrashBlockHead + std::min<std::size_t>(room, 3 * 1025 + stored));
  keys.Apply(run.data(), static_cast<int>(run.size()));
  SCrashCursor cursor{run};
  DWORD code = 0;
  if (!cursor.Text(item.strName, code) || !cursor.Text(item.strSource, code) || !cursor.Text(item.strExtra, code))
    return code;
  // The copy was limited by room, so a body cut off by end shows up here.
  if (run.size() - cursor.pos < stored) return XXX_E_STREAMREAD;
  const BYTE* body = run.data() + cursor.pos;
  if (zlib) {
    item.bytes.resize(original);
    uLongf unpacked = original;
    // A zlib entry of 0 bytes is refused before uncompress runs. The unpacked size must equal the
    // stated one, not just fit into it.
    if (original == 0 || uncompress(item.bytes.data(), &unpacked, body, stored) != Z_OK || unpacked != original)
      return XXX_E_BADFORMAT;
  } else {
    item.bytes.assign(body, body + stored);
  }
  // The CRC covers the unpacked bytes, not the stored ones.
  if (XxxCrc32(item.bytes.data(), item.bytes.size(), nullptr) != crc) return XXX_E_BADFORMAT;
  // Names of 1, 1 and 0 characters take 3 x 2 + 2 = 8 bytes; with 10 stored bytes the length is 16
  // + 8 + 10 = 34.
  length = kCrashBlockHead + cursor.pos + stored;
  return 0;
}

std::string CrashProblem(const char* what, std::size_t offset, DWORD code) {
  char text[128];
  std::snprintf(text, sizeof(text), "%s at offset %zu: 0x%08X", what, offset, static_cast<unsigned>(code));
  return text;
}

// Keeps the worse of two codes: a damaged part over an early end.
DWORD WorseCrashCode(DWORD a, DWORD b) { return a == XXX_E_BADFORMAT || b == 0 ? a : b; }

}  // namespace

DWORD ReadCrashPackage(const BYTE* data, std::size_t size, SCrashPackageListing& listing) {
  listing = {};
  if (size < 8) {
    listing.problems.push_back(CrashProblem("leading words", 0, XXX_E_STREAMREAD));
    return XXX_E_STREAMREAD;
  }
  const DWORD count = GetCrashWord(data);
  const DWORD directory = GetCrashWord(data + 4);
  // directory <= size is tested before the subtraction, which could wrap otherwise. With size 100
  // and count 2 only directory = 84 passes, as 100 - 84 = 2 x 8.
  const bool directoryWhole = count <= kCrashReadMaxEntries && directory >= 8 && directory <= size &&
                              size - directory == static_cast<std::size_t>(count) * 8;
  DWORD result = 0;
  if (directoryWhole) {
    std::vector<BYTE> table(data + directory, data + size);
    CScrambleKeyStream(CrashPackageDirectoryKey()).Apply(table.data(), static_cast<int>(table.size()));
    for (DWORD i = 0; i < count; ++i) {
      const DWORD offset = GetCrashWord(table.data() + 8 * i);
      const DWORD length = GetCrashWord(table.data() + 8 * i + 4);
      SCrashPackageItem item;
      std::size_t read = 0;
      DWORD code = XXX_E_BADFORMAT;
      // Comparing length with directory - offset avoids the 32-bit overflow that offset + length
      // could have.
      if (offset >= 8 && offset <= directory && length <= directory - offset) {
        code = ReadCrashBlock(data, offset, offset + length, item, read);
        // The block must fill its directory length exactly; a shorter one counts as damaged even
        // though its CRC matched.
        if (code == 0 && read != length) code = XXX_E_BADFORMAT;
      }
      if (code != 0) {
        // A block cut short inside a whole directory is damage, not an end.
        listing.problems.push_back(CrashProblem("entry", offset, XXX_E_BADFORMAT));
        result = XXX_E_BADFORMAT;
        continue;
      }
      listing.entries.push_back(std::move(item));
    }
    return result;
  }
  // No whole directory: the package was cut short or its words are damaged.
  // The entries are walked from the start while they are intact.
  // An unfinished package (both words 0), a directory behind the end or one
  // shorter than its count ends early; anything else is damage.
  const bool unfinished = count == 0 && directory == 0;
  const bool early = directory > size || (directory >= 8 && count <= kCrashReadMaxEntries &&
                                          size - directory < static_cast<std::size_t>(count) * 8);
  result = unfinished || early ? XXX_E_STREAMREAD : XXX_E_BADFORMAT;
  listing.problems.push_back(CrashProblem("directory", directory, result));
  std::size_t offset = 8;
  // A plausible directory offset ends the walk, so that table bytes are not taken for a block.
  const std::size_t end = directory >= 8 && directory <= size ? directory : size;
  // A block that was read is at least 16 + 6 bytes long, so offset moves on with every pass.
  while (offset < end && listing.entries.size() < kCrashReadMaxEntries) {
    SCrashPackageItem item;
    std::size_t length = 0;
    const DWORD code = ReadCrashBlock(data, offset, end, item, length);
    if (code != 0) {
      listing.problems.push_back(CrashProblem("entry", offset, code));
      // The next block's position is known only from this one's length, so the walk stops at the
      // first bad block. result is already nonzero here, even if all blocks turn out intact.
      result = WorseCrashCode(code, result);
      break;
    }
    listing.entries.push_back(std::move(item));
    offset += length;
  }
  return result;
}

namespace {

// An entry name as one file name in the output folder.
std::string CrashOutputName(const std::string& name, std::size_t index) {
  std::string out = name;
  for (char& c : out) {
    if (c == '/' || c == '\\' || c == 0 || c == ':') c = '_';
  }
  // Tested after the replacement: "../a:b" has become ".._a_b" and passes, while ".." at index 4
  // becomes "entry4".
  if (out.empty() || out == "." || out == "..") out = "entry" + std::to_string(index);
  return out;
}

int CrashToolUsage(std::FILE* err) {
  std::fputs("usage: crashtool list <package>\n       crashtool extract <package> <folder>\n", err);
  return 2;
}

}  // namespace

int CrashToolMain(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  if (argc < 3) return CrashToolUsage(err);
  const std::string command = argv[1];
  // argc counts the program's name too, so list needs 3 and extract 4.
  const bool list = command == "list" && argc == 3;
  const bool extract = command == "extract" && argc == 4;
  if (!list && !extract) return CrashToolUsage(err);
  std::ifstream file(argv[2], std::ios::binary);
  if (!file) {
    std::fprintf(err, "crashtool: %s cannot be read\n", argv[2]);
    return 1;
  }
  const std::vector<BYTE> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  SCrashPackageListing listing;
  const DWORD code = ReadCrashPackage(bytes.data(), bytes.size(), listing);
  int status = code == 0 ? 0 : 1;
  for (std::size_t i = 0; i < listing.entries.size(); ++i) {
    const SCrashPackageItem& item = listing.entries[i];
    if (list) {
      std::fprintf(out, "%s %10zu %s\n", item.szTag, item.bytes.size(), item.strName.c_str());
      continue;
    }
    const std::filesystem::path path = std::filesystem::path(argv[3]) / CrashOutputName(item.strName, i);
    // The folder has to exist already, since opening a file does not create it. A failed open is
    // noticed by the test after close.
    std::ofstream target(path, std::ios::binary | std::ios::trunc);
    target.write(reinterpret_cast<const char*>(item.bytes.data()), static_cast<std::streamsize>(item.bytes.size()));
    // Closing writes out what is still buffered, so the test below also catches a write that fails
    // only then.
    target.close();
    if (!target) {
      std::fprintf(err, "crashtool: %s cannot be written\n", path.string().c_str());
      status = 1;
    }
  }
  for (const std::string& problem : listing.problems) std::fprintf(err, "crashtool: %s\n", problem.c_str());
  return status;
}
