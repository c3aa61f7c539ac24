// The ".ork" resource archive: its directory, then every entry unpacked.
#include <vector>

#include "files/FileMemory.h"
#include "files/Packer.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/resources/OrkArchive.h"

// Reads the input as an archive directory and unpacks each listed entry through one shared packer,
// freeing each result before the next; the seed is an archive the writer itself made, with two
// plain entries and one packed.
VORNA_FUZZ_TARGET(ork_archive) {
  CMemoryStream stream;
  stream.OpenRead(data, static_cast<int>(size));
  FuzzRunReader([&] {
    std::vector<SOrkDirectoryEntry> entries;
    XxxReadOrkDirectory(&stream, "fuzz.ork", entries);
    CZlibPacker packer;
    for (const SOrkDirectoryEntry& entry : entries) {
      int n = 0;
      XxxFileFree(XxxReadOrkEntry(&stream, entry, "fuzz.ork", &n, &packer));
    }
    return true;
  });
  return 0;
}

VORNA_FUZZ_SEEDS(ork_archive) {
  CFuzzScratchFolder folder;
  const std::string path = folder.Path("seed.ork");
  COrkArchiveWriter writer;
  // 500 equal bytes and a 12-byte tail give 512 bytes that zlib shrinks well.
  const std::string packed = std::string(500, 'a') + "packed entry";
  writer.Add("Gui\\Button.tga", "stored", 6, false);
  writer.Add("Data\\Packed.xml", packed.data(), static_cast<int>(packed.size()), true);
  writer.Add("Sounds\\Empty.wav", "", 0, false);
  writer.Write(path.c_str());
  return {FuzzReadFile(path)};
}
