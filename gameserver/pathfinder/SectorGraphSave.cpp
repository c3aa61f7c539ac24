/*
 * Saves and restores which sectors of a graph await their rebuild, with one function serving both
 * directions by the stream's mode. Loading takes two steps: reading checks a record and parks it
 * in a static map keyed by the graph's address, and a later step applies the parked records to the
 * graphs. A graph must therefore stay at its address until its record is applied or dropped.
 */
#include "gameserver/pathfinder/SectorGraphSave.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/grid/MapGrid.h"
#include "gameserver/pathfinder/SectorGraph.h"

namespace {

struct SSectorGraphSaveEntry {
  BYTE ucLayer = 0;
  WORD wX = 0;
  WORD wY = 0;
  LONG iDirtyFrame = 0;
};

struct SSectorGraphSaveState {
  LONG iUpdateCount = 0;
  std::vector<SSectorGraphSaveEntry> dirty;
};

// The records read, per graph, until the load is over.
std::map<SectorGraph*, SSectorGraphSaveState>& SectorGraphSaveLoaded() {
  static std::map<SectorGraph*, SSectorGraphSaveState> loaded;
  return loaded;
}

}  // namespace

void SerializeSectorGraphState(SectorGraph* graph, CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    BYTE has = graph != nullptr ? 1 : 0;
    stream.Write(&has, 1);
    if (graph == nullptr) return;
    DWORD updates = static_cast<DWORD>(graph->m_iUpdateCount);
    DWORD count = static_cast<DWORD>(graph->m_Dirty.size());
    stream.Write(&updates, 4);
    stream.Write(&count, 4);
    for (const SSectorRecord* r : graph->m_Dirty) {
      // The layer comes from the record's place in m_Records, which holds one layer after another:
      // with 100 sectors per layer, index 205 gives layer 2.
      const LONG index = static_cast<LONG>(r - graph->m_Records.data());
      BYTE sectorLayer = static_cast<BYTE>(index / graph->m_iSectorsPerLayer);
      WORD x = static_cast<WORD>(r->iX);
      WORD y = static_cast<WORD>(r->iY);
      DWORD frame = static_cast<DWORD>(r->iDirtyFrame);
      stream.Write(&sectorLayer, 1);
      stream.Write(&x, 2);
      stream.Write(&y, 2);
      stream.Write(&frame, 4);
    }
    return;
  }
  BYTE has = 0;
  stream.Read(&has, 1);
  if (has > 1 || (has != 0) != (graph != nullptr)) throw CXxxException(XXX_E_BADFORMAT);
  if (graph == nullptr) return;
  DWORD updates = 0;
  DWORD count = 0;
  stream.Read(&updates, 4);
  stream.Read(&count, 4);
  // The update count must fit a signed LONG: 0x7FFFFFFF passes, 0x80000000 would turn negative.
  if (updates > 0x7FFFFFFFu || count > graph->m_Records.size()) throw CXxxException(XXX_E_BADFORMAT);
  SSectorGraphSaveState state;
  state.iUpdateCount = static_cast<LONG>(updates);
  std::set<std::pair<BYTE, std::pair<WORD, WORD>>> named;
  for (DWORD i = 0; i < count; ++i) {
    SSectorGraphSaveEntry entry;
    DWORD frame = 0;
    stream.Read(&entry.ucLayer, 1);
    stream.Read(&entry.wX, 2);
    stream.Read(&entry.wY, 2);
    stream.Read(&frame, 4);
    // A sector was made dirty on a frame of the saved game: never later
    // than the frame the save was made on (which the server's header gave).
    if (frame > 0x7FFFFFFFu || static_cast<LONG>(frame) > CurrentServerFrame()) throw CXxxException(XXX_E_BADFORMAT);
    entry.iDirtyFrame = static_cast<LONG>(frame);
    if (entry.ucLayer >= kSectorLayerCount || entry.wX >= graph->m_iSectorsAcross || entry.wY >= graph->m_iSectorsDown)
      throw CXxxException(XXX_E_BADFORMAT);
    const SSectorRecord* r = graph->GetRecordOfLayer(entry.ucLayer, entry.wX, entry.wY);
    if (r == nullptr || r->pGrid == nullptr || !named.insert({entry.ucLayer, {entry.wX, entry.wY}}).second)
      throw CXxxException(XXX_E_BADFORMAT);
    state.dirty.push_back(entry);
  }
  // Reached only when every entry has passed, so a throw above parks nothing. A second record for
  // the same graph replaces the first.
  SectorGraphSaveLoaded()[graph] = std::move(state);
}

void SerializeSectorGraphs(ThinkerControl* mapControl, CXxxMemStream& stream) {
  // A record does not name its grid, so loading must walk the grids in the order saving did.
  for (CMapGrid* grid : GetControlMapGrids(mapControl)) SerializeSectorGraphState(grid->m_pSectorGraph, stream);
}

void ApplyLoadedSectorGraphs() {
  std::map<SectorGraph*, SSectorGraphSaveState> loaded;
  // The swap empties the shared map before any graph is touched, so a second call finds nothing to
  // apply.
  loaded.swap(SectorGraphSaveLoaded());
  for (auto& [graph, state] : loaded) {
    // The sectors the load made dirty are built from the grid as it stands,
    // as the game that was saved built them when it last could.
    graph->m_iUpdateCount = 0;
    graph->Update();
    for (const SSectorGraphSaveEntry& entry : state.dirty) {
      SSectorRecord* r = graph->GetRecordOfLayer(entry.ucLayer, entry.wX, entry.wY);
      graph->MarkDirty(r);
      // Set after MarkDirty, so that the saved frame is the one that stays.
      r->iDirtyFrame = entry.iDirtyFrame;
    }
    graph->m_iUpdateCount = state.iUpdateCount;
  }
}

void DropLoadedSectorGraphs() { SectorGraphSaveLoaded().clear(); }
