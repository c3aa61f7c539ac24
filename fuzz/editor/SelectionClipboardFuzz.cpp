// The selection clipboard's kind 2 block (int32 payload size, then the
// selection copy's byte form) as "&Paste" reads it, over a 16 by 16 map
// with a tileset of five cliff levels bound for the squares' handles. A
// refused block leaves the buffer empty and the map as it was; an accepted
// one is written again and read back to the same bytes, then flipped,
// turned, aligned, marked and pasted as the paste tool would.
// Seeds: blocks written for a copy holding each layer, one holding all of
// them, and hand-made refusals (the size one byte short, a texture list of
// five, a stack of 17 levels, an unknown level handle, a cell count of
// 2^31).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "editor/data/EditorMap.h"
#include "editor/terrain/CliffModel.h"
#include "editor/tools/GeneralSelection.h"
#include "editor/tools/MapSnapshot.h"
#include "editor/tools/SelectionCopy.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/editor/FuzzCliffLevels.h"
#include "gamedata/tables/TilesetTable.h"
#include "world/map/Map.h"
#include "world/scenario/Scenario.h"

namespace {

constexpr LONG kSide = 16;

struct SClipboardMap {
  CTilesetTable table;
  CScenario scenario{false};
  CEditorMap* map = nullptr;
  SClipboardMap() {
    FuzzBindFiveLevels(table, 31000u);
    map = new CEditorMap(kSide, kSide, &scenario);
    scenario.AppendMap(map);
  }
  ~SClipboardMap() { UnbindCliffTileset(); }
  LevelHandle Handle(int i) { return LevelHandleOf(table.GetLevel(i)); }
};

// The map's layers a paste may change, as the snapshot writes them.
std::vector<BYTE> MapBytes(CMap* map) {
  CByteBuffer out;
  WriteSnapshotSections(out, map, kSnapshotAll);
  return std::vector<BYTE>(out.Data(), out.Data() + out.Size());
}

std::vector<BYTE> Written(const CSelectionBuffer& copy) {
  CByteBuffer out;
  copy.Write(out);
  return std::vector<BYTE>(out.Data(), out.Data() + out.Size());
}

FuzzBytes Block(const std::vector<BYTE>& payload, std::int64_t leading = -1) {
  const auto size = static_cast<std::uint32_t>(leading < 0 ? payload.size() : static_cast<std::size_t>(leading));
  FuzzBytes block(4);
  for (int i = 0; i < 4; ++i) block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
  block.insert(block.end(), payload.begin(), payload.end());
  return block;
}

// A copy of two cells with one record of each chosen layer.
void FillCopy(CSelectionBuffer& copy, SClipboardMap& setup, std::uint32_t layers) {
  copy.Clear();
  copy.layers = layers;
  copy.cells = {{5000, 5000}, {15000, 5000}};
  copy.corner = {5000, 5000};
  if ((layers & kCopyTextures) != 0) {
    SCopyTexture texture;
    texture.at = {10000, 0};
    texture.lists[0].dwCount = 2;
    texture.lists[0].aEntries[0] = {nullptr, 0.75f};
    texture.lists[0].aEntries[1] = {nullptr, 0.25f};
    copy.textures.push_back(texture);
  }
  if ((layers & kCopyCustomColors) != 0) copy.colours.push_back({{0, 10000}, {0x00405060u, 9, 3}});
  if ((layers & kCopyHeights) != 0) copy.heights.push_back({{10000, 10000}, 2.5f});
  if ((layers & kCopyCliffs) != 0) {
    SCopyCliff cliff;
    cliff.at = {5000, 5000};
    cliff.square.levelCount = 2;
    cliff.square.levels[0] = setup.Handle(0);
    cliff.square.levels[1] = setup.Handle(3);
    cliff.square.flags = kCliffSquareAltLook;
    copy.cliffs.push_back(cliff);
  }
  if ((layers & kCopyPassability) != 0) copy.passability.push_back({{15000, 5000}, 8});
  if ((layers & kCopyLights) != 0) {
    MapLight light;
    light.afPos[0] = 0.5f;
    light.afPos[2] = 0.25f;
    light.fMaxRadius = 3.0f;
    light.dwDiffuse = 0x00FF8040u;
    light.ComputeDerived();
    copy.lights.push_back(light);
  }
  if ((layers & kCopyAnyEntity) != 0) {
    copy.properties = {1, 2, 3, 4};
    SCopyEntity entity{};
    entity.record.typeUniqueId = 37;
    entity.record.offset = 1;
    entity.record.length = 3;
    entity.centre = {5000, 5000};
    copy.entities.push_back(entity);
  }
}

}  // namespace

VORNA_FUZZ_TARGET(selection_clipboard) {
  SClipboardMap setup;
  const std::vector<BYTE> before = MapBytes(setup.map);
  CSelectionBuffer buffer;
  const DWORD read = LoadSelectionBlock(buffer, setup.map, data, size);
  if (read != XXX_OK) {
    if (read != XXX_E_BADFORMAT || !buffer.Empty() || buffer.layers != 0 || MapBytes(setup.map) != before)
      std::abort();
    return 0;
  }
  FuzzNoteAccepted();
  if ((buffer.layers & ~kCopyLayerMask) != 0) std::abort();
  const std::vector<BYTE> first = Written(buffer);
  CSelectionBuffer again;
  if (again.Load(setup.map, first.data(), first.size()) != XXX_OK || Written(again) != first) std::abort();
  if (buffer.Empty()) return 0;
  for (int kind = kCopyFlipHorizontal; kind <= kCopyRotateRight; ++kind) buffer.Transform(kind);
  if (buffer.MinCellX() > buffer.MaxCellX() || buffer.MinCellY() > buffer.MaxCellY()) std::abort();
  LONG x = 7, y = 6;
  buffer.AlignAnchor(&x, &y);
  std::vector<BYTE> cells(static_cast<std::size_t>(kSide * kSide), 0);
  buffer.map = setup.map;
  buffer.MarkFootprint(cells.data(), x, y);
  buffer.Paste(x, y);
  if (buffer.footprint != nullptr) std::abort();
  return 0;
}

VORNA_FUZZ_SEEDS(selection_clipboard) {
  SClipboardMap setup;
  FuzzSeeds seeds;
  CSelectionBuffer copy;
  for (std::uint32_t layer : {kCopyTextures, kCopyCustomColors, kCopyHeights, kCopyCliffs, kCopyPassability,
                              kCopyLights, kCopyBuildings, kCopyLayerMask}) {
    FillCopy(copy, setup, layer);
    seeds.push_back(Block(Written(copy)));
  }
  FillCopy(copy, setup, kCopyHeights);
  const std::vector<BYTE> heights = Written(copy);
  seeds.push_back(Block(heights, static_cast<std::int64_t>(heights.size()) - 1));
  FillCopy(copy, setup, kCopyTextures);
  copy.textures[0].lists[1].dwCount = 4;
  std::vector<BYTE> five = Written(copy);
  // The second list's count word of the one texture record: 4 -> 5 (its
  // entries are 4 x 8 bytes, the record ends the block).
  five[five.size() - 4 * 8 - 4] = 5;
  seeds.push_back(Block(five));
  FillCopy(copy, setup, kCopyCliffs);
  std::vector<BYTE> cliffs = Written(copy);
  // The cliff record ends the block: u8 look, u8 k, k x 4 bytes.
  std::vector<BYTE> seventeen = cliffs;
  seventeen[seventeen.size() - 2 * 4 - 1] = 17;
  seeds.push_back(Block(seventeen));
  std::vector<BYTE> unknown = cliffs;
  const std::uint32_t handle = 0x7FFFFFFEu;
  for (int i = 0; i < 4; ++i) unknown[unknown.size() - 4 + static_cast<std::size_t>(i)] = static_cast<BYTE>(handle >> (8 * i));
  seeds.push_back(Block(unknown));
  std::vector<BYTE> huge = heights;
  // The cell count follows the layer word and the corner.
  huge[4 + 16 + 3] = 0x80;
  seeds.push_back(Block(huge));
  return seeds;
}
