// The tiles of a tiled screenshot merged into one TGA file
// (W3MergeTgaTiles): the tiles are files in the temporary folder that
// anything may have changed between the frames. The first byte gives the
// tiles across (bits 0-1, plus 1) and down (bits 2-3, plus 1); the tiles
// follow, each as a 2-byte little-endian length and that many bytes (a
// missing tile is a missing file). A merge that succeeds must give a file
// of the merged header and exactly its pixels.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "engine/W3TgaFiles.h"
#include "fuzz/FuzzSupport.h"
#include "platform/tests/ImageFileFixtures.h"

namespace {

void WriteFile(const std::string& path, const std::uint8_t* bytes, std::size_t size) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(bytes, 1, size, file) != size) std::abort();
  std::fclose(file);
}

bool Read(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return false;
  const int across = (data[0] & 3) + 1;
  const int down = ((data[0] >> 2) & 3) + 1;
  CFuzzScratchFolder folder;
  const std::string prefix = folder.Path("tile");
  std::size_t at = 1;
  for (int i = 0; i < across * down && size - at >= 2; ++i) {
    const std::size_t length = std::min<std::size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
    char name[16];
    std::snprintf(name, sizeof(name), "_%02d.tga", i);
    WriteFile(prefix + name, data + at + 2, length);
    at += 2 + length;
  }
  const std::string out = folder.Path("merged.tga");
  const DWORD result = W3MergeTgaTiles(prefix.c_str(), out.c_str(), across, down);
  if (result != XXX_OK) {
    if (result != XXX_E_OPENFAILED && result != XXX_E_BADFORMAT) std::abort();
    return false;
  }
  const FuzzBytes merged = FuzzReadFile(out);
  if (merged.size() < 18) std::abort();
  const std::size_t width = merged[12] | (merged[13] << 8), height = merged[14] | (merged[15] << 8);
  const std::size_t bits = merged[16];
  if (merged[0] != 0 || merged[2] != 2 || (bits != 16 && bits != 24 && bits != 32) ||
      width % static_cast<std::size_t>(across) != 0 || height % static_cast<std::size_t>(down) != 0 ||
      merged.size() != 18 + width * height * (bits / 8)) {
    std::abort();
  }
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(tga_tiles) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(tga_tiles) {
  namespace fx = image_fixtures;
  FuzzSeeds seeds;
  auto add = [&seeds](std::uint8_t shape, const std::vector<fx::Bytes>& tiles) {
    FuzzBytes seed = {shape};
    for (const fx::Bytes& tile : tiles) {
      seed.push_back(static_cast<std::uint8_t>(tile.size()));
      seed.push_back(static_cast<std::uint8_t>(tile.size() >> 8));
      seed.insert(seed.end(), tile.begin(), tile.end());
    }
    seeds.push_back(std::move(seed));
  };
  const fx::Bytes rgb = fx::Tga(2, 24, 0x20, 2, 2, fx::Bytes(12, 0x40));
  const fx::Bytes argb = fx::Tga(2, 32, 0x20, 3, 1, fx::Bytes(12, 0x80));
  const fx::Bytes pixels16 = fx::Tga(2, 16, 0x20, 1, 2, {0x1F, 0x00, 0xE0, 0x7F});
  add(0x00, {rgb});
  add(0x05, {rgb, rgb, rgb, rgb});                 // 2 x 2
  add(0x02, {argb, argb, argb});                   // 3 x 1
  add(0x04, {pixels16, pixels16});                 // 1 x 2
  add(0x0F, std::vector<fx::Bytes>(16, pixels16));  // 4 x 4
  return seeds;
}
