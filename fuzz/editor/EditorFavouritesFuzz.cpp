// The texturing page's favourite terrains as the settings hand them back:
// the input is the bytes of the list's items (4 each, little-endian). They
// go into the settings' list and through the tool's reading of its options;
// afterwards every id is listed once, none is 0, the list is within its
// limit, and the ids a tileset of three terrains keeps are all its own.
// Seeds: lists from the writer's form, one with repeats and an unknown id,
// one past the limit.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "editor/shell/EditorSettingsArchive.h"
#include "editor/terrain/Texturing.h"
#include "fuzz/FuzzTarget.h"
#include "gamedata/tables/TilesetTable.h"

namespace {

constexpr DWORD kKnownIds[] = {301, 302, 304};

FuzzBytes BytesOf(const std::vector<std::uint32_t>& words) {
  FuzzBytes bytes;
  for (std::uint32_t word : words)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(word >> shift));
  return bytes;
}

}  // namespace

VORNA_FUZZ_TARGET(editor_favourites) {
  std::vector<std::uint32_t> words;
  if (!FavouriteWordsFromBytes(data, size, &words)) {
    if (!words.empty()) std::abort();
    return 0;
  }
  EditorSettingsDefaults();
  EditorSetting(20, 70, texturing_settings::kFavourites)->list = words;
  LoadTexturingOptionsFromSettings();
  std::vector<DWORD> list = FavouriteTerrains();
  if (list.size() > kFavouriteTerrainMax) std::abort();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == 0) std::abort();
    if (std::find(list.begin() + static_cast<std::ptrdiff_t>(i) + 1, list.end(), list[i]) != list.end()) std::abort();
  }
  FuzzNoteAccepted();
  CTilesetTable table;
  table.SetNumTerrains(4);
  table.SetNumTilesets(1);
  for (int i = 0; i < 4; ++i) {
    STerrain* terrain = table.GetTerrain(i);
    terrain->dwId = i < 3 ? kKnownIds[i] : 0;  // the last one is not listed
    terrain->ucLayer = 1;
    table.GetTileset(0)->TerrainReferences.Add(terrain);
  }
  DropUnknownFavourites(list, table.GetTileset(0));
  for (DWORD id : list)
    if (std::find(std::begin(kKnownIds), std::end(kKnownIds), id) == std::end(kKnownIds)) std::abort();
  // The first one taken out and put back comes last.
  if (!list.empty()) {
    const DWORD first = list.front();
    if (!RemoveFavouriteTerrain(list, first) || !AddFavouriteTerrain(list, first) || list.back() != first)
      std::abort();
  }
  ResetTexturingOptions();
  EditorSettingsDefaults();
  return 0;
}

VORNA_FUZZ_SEEDS(editor_favourites) {
  FuzzSeeds seeds;
  seeds.push_back(BytesOf({301, 302}));
  seeds.push_back(BytesOf({304, 999, 304, 0, 301}));
  std::vector<std::uint32_t> many;
  for (std::uint32_t i = 1; i <= kFavouriteTerrainMax + 2; ++i) many.push_back(i);
  seeds.push_back(BytesOf(many));
  seeds.push_back(FuzzBytes{1, 2, 3});
  return seeds;
}
