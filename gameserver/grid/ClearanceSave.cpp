#include "gameserver/grid/ClearanceSave.h"

#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "core/thinkers/ThinkerControl.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MapGrid.h"

namespace {

constexpr int kBlockCells = kClearanceBlockSide * kClearanceBlockSide;
constexpr BYTE kHighestClearance = 3;

struct SClearanceSavedBlock {
  WORD wX = 0;
  WORD wY = 0;
  std::array<BYTE, kBlockCells> bytes{};
};

struct SClearanceSavedLayer {
  BYTE ucIndex = 0;
  std::vector<SClearanceSavedBlock> blocks;
};

// The records read, per set, until the load is over.
std::map<ClearanceSet*, std::vector<SClearanceSavedLayer>>& ClearanceSaveLoaded() {
  static std::map<ClearanceSet*, std::vector<SClearanceSavedLayer>> loaded;
  return loaded;
}

// Whether the block's cell (column, row of the block) lies on the grid.
bool ClearanceCellOnGrid(const CMapGrid* grid, LONG bx, LONG by, int column, int row) {
  return bx * kClearanceBlockSide + column < static_cast<LONG>(grid->m_dwColumns) &&
         by * kClearanceBlockSide + row < static_cast<LONG>(grid->m_dwRows);
}

BYTE* ClearanceCellByte(CMapGrid* grid, int layer, LONG bx, LONG by, int column, int row) {
  const std::size_t x = static_cast<std::size_t>(bx * kClearanceBlockSide + column);
  const std::size_t y = static_cast<std::size_t>(by * kClearanceBlockSide + row);
  return grid->m_pClearance + static_cast<std::size_t>(layer) * grid->m_dwCellsPerLayer + y * grid->m_dwColumns + x;
}

void WriteClearanceState(ClearanceSet* set, CXxxMemStream& stream) {
  BYTE has = set != nullptr && set->m_pGrid->m_pClearance != nullptr ? 1 : 0;
  stream.Write(&has, 1);
  if (has == 0) return;
  CMapGrid* grid = set->m_pGrid;
  BYTE layers = static_cast<BYTE>(set->m_DirtyLayers.size());
  stream.Write(&layers, 1);
  for (const ClearanceLayer* layer : set->m_DirtyLayers) {
    BYTE index = static_cast<BYTE>(layer->m_iIndex);
    DWORD count = static_cast<DWORD>(layer->m_DirtyBlocks.size());
    stream.Write(&index, 1);
    stream.Write(&count, 4);
    for (const SClearanceBlock* block : layer->m_DirtyBlocks) {
      WORD x = static_cast<WORD>(block->x);
      WORD y = static_cast<WORD>(block->y);
      stream.Write(&x, 2);
      stream.Write(&y, 2);
      BYTE bytes[kBlockCells] = {};
      for (int row = 0; row < kClearanceBlockSide; ++row)
        for (int column = 0; column < kClearanceBlockSide; ++column)
          if (ClearanceCellOnGrid(grid, block->x, block->y, column, row))
            bytes[row * kClearanceBlockSide + column] =
                *ClearanceCellByte(grid, layer->m_iIndex, block->x, block->y, column, row);
      stream.Write(bytes, kBlockCells);
    }
  }
}

void ReadClearanceState(ClearanceSet* set, CXxxMemStream& stream) {
  BYTE has = 0;
  stream.Read(&has, 1);
  const bool present = set != nullptr && set->m_pGrid->m_pClearance != nullptr;
  if (has > 1 || (has != 0) != present) throw CXxxException(XXX_E_BADFORMAT);
  if (!present) return;
  CMapGrid* grid = set->m_pGrid;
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
    if (saved.ucIndex >= kClearanceLayerCount || !namedLayers.insert(saved.ucIndex).second)
      throw CXxxException(XXX_E_BADFORMAT);
    const ClearanceLayer& layer = set->m_aLayers[saved.ucIndex];
    if (layer.m_pBlocks == nullptr || blocks == 0 ||
        blocks > static_cast<DWORD>(layer.m_iBlocksX) * static_cast<DWORD>(layer.m_iBlocksY))
      throw CXxxException(XXX_E_BADFORMAT);
    std::set<std::pair<WORD, WORD>> namedBlocks;
    for (DWORD b = 0; b < blocks; ++b) {
      SClearanceSavedBlock block;
      stream.Read(&block.wX, 2);
      stream.Read(&block.wY, 2);
      stream.Read(block.bytes.data(), kBlockCells);
      if (block.wX >= layer.m_iBlocksX || block.wY >= layer.m_iBlocksY ||
          !namedBlocks.insert({block.wX, block.wY}).second)
        throw CXxxException(XXX_E_BADFORMAT);
      for (int row = 0; row < kClearanceBlockSide; ++row)
        for (int column = 0; column < kClearanceBlockSide; ++column) {
          const BYTE value = block.bytes[static_cast<std::size_t>(row * kClearanceBlockSide + column)];
          const bool onGrid = ClearanceCellOnGrid(grid, block.wX, block.wY, column, row);
          if (value > kHighestClearance || (!onGrid && value != 0)) throw CXxxException(XXX_E_BADFORMAT);
        }
      saved.blocks.push_back(block);
    }
    layers.push_back(std::move(saved));
  }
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
  if (mapControl == nullptr) return;
  for (CThinker* t = mapControl->GetFirstThinker(); t != nullptr; t = t->GetNextInControl())
    if (CMapGrid* grid = dynamic_cast<CMapGrid*>(t)) SerializeClearanceState(grid->m_pClearanceSet, stream);
}

void ApplyLoadedClearanceSets() {
  std::map<ClearanceSet*, std::vector<SClearanceSavedLayer>> loaded;
  loaded.swap(ClearanceSaveLoaded());
  if (loaded.empty()) return;
  // What the load changed is drawn from the counts, as the game that was
  // saved drew it when it last flushed.
  PendingGridUpdates::Flush();
  for (auto& [set, layers] : loaded) {
    CMapGrid* grid = set->m_pGrid;
    for (const SClearanceSavedLayer& saved : layers) {
      ClearanceLayer& layer = set->m_aLayers[saved.ucIndex];
      for (const SClearanceSavedBlock& block : saved.blocks) {
        for (int row = 0; row < kClearanceBlockSide; ++row)
          for (int column = 0; column < kClearanceBlockSide; ++column)
            if (ClearanceCellOnGrid(grid, block.wX, block.wY, column, row))
              *ClearanceCellByte(grid, saved.ucIndex, block.wX, block.wY, column, row) =
                  block.bytes[static_cast<std::size_t>(row * kClearanceBlockSide + column)];
        layer.MarkBlockDirty(&layer.m_pBlocks[block.wY * layer.m_iBlocksX + block.wX]);
      }
    }
  }
}

void DropLoadedClearanceSets() { ClearanceSaveLoaded().clear(); }
