// The packed archive read from memory by both of its readers: the archive
// that also writes (CPackArchive) and the read-only hash-table reader.
#include <string>
#include <vector>

#include "files/FileMemory.h"
#include "files/PackArchive.h"
#include "files/PackArchiveReader.h"
#include "files/Packer.h"
#include "fuzz/FuzzSupport.h"

namespace {

// The cast wraps each sum to a byte: seed 8 starts at 232, and its fifth byte is 260 - 256 = 4.
SArchiveKey Key(BYTE seed) {
  SArchiveKey key;
  for (int i = 0; i < 16; ++i) key.bytes[i] = static_cast<BYTE>(seed * 29 + i * 7);
  return key;
}

// The seed's writer and both readers must take the same two keys in the same order, or the seed no
// longer fits the readers.
const SArchiveKey g_First = Key(3);
const SArchiveKey g_Second = Key(8);

// The archives are given pointers to these packers, so an SPackers is declared before its archive
// and is destroyed after it.
struct SPackers {
  CPacker stored;
  CZlibPacker zlib;
};

// Fills names from the directory, then reads each entry by name. Names are appended one at a time,
// so those gathered before a failure stay with the caller for the second reader.
bool ReadWithPackArchive(const std::uint8_t* data, std::size_t size, std::vector<std::string>& names) {
  CMemoryStream stream;
  stream.OpenRead(data, static_cast<int>(size));
  SPackers packers;
  CPackArchive archive(g_First, g_Second, "fuzz.pak");
  archive.AddPacker(&packers.zlib);
  archive.AddPacker(&packers.stored);
  archive.SetStream(&stream);
  archive.ReadDirectory();
  for (const SFileInfo& info : archive.GetDirectory()) names.push_back(info.strFileName.GetText());
  for (const std::string& name : names) {
    DWORD n = 0;
    XxxFileFree(archive.ReadFile(name.c_str(), &n));
  }
  return true;
}

// Looks up the names that the first reader found. With an empty list it still parses the
// directory.
bool ReadWithReader(const std::uint8_t* data, std::size_t size, const std::vector<std::string>& names) {
  CMemoryStream stream;
  stream.OpenRead(data, static_cast<int>(size));
  SPackers packers;
  CPackArchiveReader reader(g_First, g_Second, "fuzz.pak");
  reader.AddPacker(&packers.zlib);
  reader.AddPacker(&packers.stored);
  reader.SetStream(&stream);
  reader.ReadDirectory();
  for (const std::string& name : names) {
    DWORD n = 0;
    XxxFileFree(reader.ReadFile(name.c_str(), &n));
  }
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(pack_archive) {
  std::vector<std::string> names;
  // This pass must come first because it fills names. The second is a separate statement, so it
  // runs even when the first fails; the input counts as accepted only if both succeed.
  const bool bFirst = FuzzTryRead([&] { return ReadWithPackArchive(data, size, names); });
  const bool bSecond = FuzzTryRead([&] { return ReadWithReader(data, size, names); });
  if (bFirst && bSecond) FuzzNoteAccepted();
  return 0;
}

VORNA_FUZZ_SEEDS(pack_archive) {
  CFuzzScratchFolder folder;
  const std::string path = folder.Path("seed.pak");
  {
    // The inner block destroys the archive before FuzzReadFile opens the same path.
    SPackers packers;
    CPackArchive archive(g_First, g_Second, path.c_str());
    archive.AddPacker(&packers.zlib);
    archive.AddPacker(&packers.stored);
    archive.SetDefaultPacker(&packers.zlib);
    const std::string texts[] = {"first entry, packed", std::string(600, 'z') + "repeated", "stored entry"};
    const char* names[] = {"Folder\\First.txt", "Folder\\Sub\\Second.bin", "Third.dat"};
    for (int i = 0; i < 3; ++i) {
      CMemoryStream input;
      input.OpenRead(texts[i].data(), static_cast<int>(texts[i].size()));
      // Only the third entry names the stored packer; the others pass null and leave the choice to
      // the default set above. Flush follows while input is still in scope.
      archive.AddFileFromMemory(names[i], &input, -1, i == 2 ? &packers.stored : nullptr);
      archive.Flush();
    }
  }
  return {FuzzReadFile(path)};
}
