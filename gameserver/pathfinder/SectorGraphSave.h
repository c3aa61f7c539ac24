// What a saved game keeps of a map grid's sector graph: which sectors are
// dirty (their ground changed and they wait for their rebuild) and since
// when, in the order they wait, and whether the graph has been updated
// before. A loaded graph would otherwise rebuild every sector at its first
// update, and a search through a sector that was still dirty in the game
// that was saved would find another way. The layout is in docs/formats-saves.md
// ("Sector graph record").
#pragma once

#include <cstddef>

#include "platform/win32/Win32Types.h"

class CXxxMemStream;
class SectorGraph;
class ThinkerControl;

// The record's fixed part: the graph byte, the update count and the number
// of dirty sectors; then 9 bytes per dirty sector.
inline constexpr std::size_t kSectorGraphRecordFixedSize = 1 + 4 + 4;
inline constexpr std::size_t kSectorGraphDirtyEntrySize = 9;

// Writes the graph's record (a grid without a graph: the byte 0 alone), or
// reads one and keeps it for ApplyLoadedSectorGraphs. A graph byte above 1
// or other than whether the grid has a graph, a layer above 2, a sector
// outside the grid or of a layer no movement class uses, a sector named
// twice or more entries than the graph has sectors fail with 0x80048811; a
// cut record gives 0x80048005. Nothing of the graph changes while reading.
void SerializeSectorGraphState(SectorGraph* graph, CXxxMemStream& stream);

// The records of the map control's grids, in the order of their own
// records.
void SerializeSectorGraphs(ThinkerControl* mapControl, CXxxMemStream& stream);

// Once the whole game is loaded (its entities stand on the grids again):
// every graph with a kept record rebuilds the sectors the load made dirty,
// then the saved sectors are dirty again since their saved frames, in their
// saved order, and the update count is the saved one. Forgets the records.
void ApplyLoadedSectorGraphs();
// Forgets kept records (a load that failed).
void DropLoadedSectorGraphs();
