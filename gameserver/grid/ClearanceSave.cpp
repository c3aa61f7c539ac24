/*
 * Writes the waiting blocks of a clearance set to a stream and brings them back in two steps.
 * Reading only checks a record and parks it in a table keyed by set, while applying puts the
 * parked bytes on the grid and queues the blocks again. The table is shared by all sets of one
 * load, and either applying or dropping empties it.
 */
#include "gameserver/grid/ClearanceSave.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MapGrid.h"

namespace {

constexpr BYTE kHighestClearance = 3;

using BlockBytes = BYTE[kClearanceBlockSide][kClearanceBlockSide];

struct SClearanceSavedBlock {
  WORD wX = 0;
  WORD wY = 0;
  BlockBytes bytes = {};
};

struct SClearanceSavedLayer {
  BYTE ucIndex = 0;
  std::vector<SClearanceSavedBlock> blocks;
};

// The records read, per set, until the load is over.
std::map<ClearanceSet*, std::vector<SClearanceSavedLayer>>& ClearanceSaveLoaded() {
  // The keys are plain pointers that the apply step follows, so a set has to stay alive until its
  // entry is applied or dropped. A null set never becomes a key, because reading returns before
  // the store.
  static std::map<ClearanceSet*, std::vector<SClearanceSavedLayer>> loaded;
  return loaded;
}

// A set whose grid has no clearance bytes counts as no set, since the block bytes could be neither
// read nor written back.
bool HasClearance(const ClearanceSet* set) { return set != nullptr && set->m_pGrid->m_pClearance != nullptr; }

void WriteClearanceState(ClearanceSet* set, CXxxMemStream& stream) {
  BYTE has = HasClearance(set) ? 1 : 0;
  stream.Write(&has, 1);
  if (has == 0) return;
  BYTE layers = static_cast<BYTE>(set->m_DirtyLayers.size());
  stream.Write(&layers, 1);
  // The order of both loops is part of the record: applying marks the blocks in this order and so
  // rebuilds the same queues.
  for (const ClearanceLayer* layer : set->m_DirtyLayers) {
    BYTE index = static_cast<BYTE>(layer->m_iIndex);
    DWORD count = static_cast<DWORD>(layer->m_DirtyBlocks.size());
    stream.Write(&index, 1);
    stream.Write(&count, 4);
    for (const SClearanceBlock* block : layer->m_DirtyBlocks) {
      WORD x = static_cast<WORD>(block->x);
      WORD y = static_cast<WORD>(block->y);
      BlockBytes bytes;
      layer->ReadBlockBytes(block, bytes);
      stream.Write(&x, 2);
      stream.Write(&y, 2);
      stream.Write(bytes, sizeof bytes);
    }
  }
}

// Every byte at most 3, and 0 beyond the grid's edge.
bool BlockBytesValid(const ClearanceLayer& layer, const SClearanceSavedBlock& block) {
  LONG width = 0;
  LONG height = 0;
  // On a grid 20 columns wide, block column 2 starts at cell 16 and has width 4, so its columns 4
  // to 7 must hold 0, just as ReadBlockBytes fills them.
  layer.BlockExtent(block.wX, block.wY, &width, &height);
  for (LONG row = 0; row < kClearanceBlockSide; ++row)
    for (LONG column = 0; column < kClearanceBlockSide; ++column) {
      const BYTE value = block.bytes[row][column];
      if (value > kHighestClearance || ((column >= width || row >= height) && value != 0)) return false;
    }
  return true;
}

void ReadClearanceState(ClearanceSet* set, CXxxMemStream& stream) {
  BYTE has = 0;
  stream.Read(&has, 1);
  if (has > 1 || (has != 0) != HasClearance(set)) throw CXxxException(XXX_E_BADFORMAT);
  if (has == 0) return;
  BYTE count = 0;
  stream.Read(&count, 1);
  if (count > kClearanceLayerCount) throw CXxxException(XXX_E_BADFORMAT);
  std::vector<SClearanceSavedLayer> layers;
  std::set<BYTE> namedLayers;
  for (BYTE i = 0; i < count; ++i) {
    SClearanceSavedLayer saved;
    DWORD blocks = 0;
    stream.Read(&saved.ucIndex, 1);
    stream.Read(&blocks, 4);
    // The range test comes first, so only a valid index enters the set and selects a layer below.
    if (saved.ucIndex >= kClearanceLayerCount || !namedLayers.insert(saved.ucIndex).second)
      throw CXxxException(XXX_E_BADFORMAT);
    const ClearanceLayer& layer = set->m_aLayers[saved.ucIndex];
    // The limit is tested before the loop, so a damaged count cannot make it run through the
    // stream.
    if (layer.m_pBlocks == nullptr || blocks == 0 ||
        blocks > static_cast<DWORD>(layer.m_iBlocksX) * static_cast<DWORD>(layer.m_iBlocksY))
      throw CXxxException(XXX_E_BADFORMAT);
    std::set<std::pair<WORD, WORD>> namedBlocks;
    for (DWORD b = 0; b < blocks; ++b) {
      SClearanceSavedBlock block;
      stream.Read(&block.wX, 2);
      stream.Read(&block.wY, 2);
      stream.Read(block.bytes, sizeof block.bytes);
      // The place is fully checked here because ApplyLoadedClearanceSets uses it as an array index
      // without another test.
      if (block.wX >= layer.m_iBlocksX || block.wY >= layer.m_iBlocksY ||
          !namedBlocks.insert({block.wX, block.wY}).second || !BlockBytesValid(layer, block))
        throw CXxxException(XXX_E_BADFORMAT);
      saved.blocks.push_back(block);
    }
    layers.push_back(std::move(saved));
  }
  // Reached only when the whole record has passed, so a failed read leaves no partial entry for
  // this set.
  ClearanceSaveLoaded()[set] = std::move(layers);
}

}  // namespace

void SerializeClearanceState(ClearanceSet* set, CXxxMemStream& stream) {
  if (stream.IsSaving())
    WriteClearanceState(set, stream);
  else
    ReadClearanceState(set, stream);
}

void SerializeClearanceSets(ThinkerControl* mapControl, CXxxMemStream& stream) {
  // No count or grid name is written, so loading must meet the same grids in the same order.
  for (CMapGrid* grid : GetControlMapGrids(mapControl)) SerializeClearanceState(grid->m_pClearanceSet, stream);
}

void ApplyLoadedClearanceSets() {
  std::map<ClearanceSet*, std::vector<SClearanceSavedLayer>> loaded;
  // Swapping first leaves the shared table empty even if the flush below throws.
  loaded.swap(ClearanceSaveLoaded());
  if (loaded.empty()) return;
  // What the load changed is drawn from the counts, as the game that was
  // saved drew it when it last flushed.
  PendingGridUpdates::Flush();
  for (auto& [set, layers] : loaded) {
    for (const SClearanceSavedLayer& saved : layers) {
      ClearanceLayer& layer = set->m_aLayers[saved.ucIndex];
      for (const SClearanceSavedBlock& block : saved.blocks) {
        // Blocks are stored row by row: with 5 blocks across, block (2, 3) is record 3 * 5 + 2 =
        // 17.
        SClearanceBlock* record = &layer.m_pBlocks[block.wY * layer.m_iBlocksX + block.wX];
        layer.WriteBlockBytes(record, block.bytes);
        // Marking after the flush keeps the restored bytes in place until the next one.
        layer.MarkBlockDirty(record);
      }
    }
  }
}

void DropLoadedClearanceSets() { ClearanceSaveLoaded().clear(); }
