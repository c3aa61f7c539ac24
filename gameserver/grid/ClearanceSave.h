// What a saved game keeps of a map grid's clearance: the blocks whose counts
// changed since the last flush, per clearance layer in the order the layers
// and their blocks wait, each with the clearance bytes it still shows. The
// bytes of a waiting block are those of its last drawing, not those of its
// counts: a loaded grid, whose counts come back with its entities and which
// would draw every block at once, would otherwise give the searches made
// before the next flush other bytes than the game that was saved. The
// layout is in docs/formats-saves.md ("Clearance record").
#pragma once

#include <cstddef>

#include "platform/win32/Win32Types.h"

class CXxxMemStream;
class ClearanceSet;
class ThinkerControl;

// The record's fixed part: the set byte and the count of waiting layers;
// each layer adds its index and its block count, each block its place and
// the 8 x 8 clearance bytes it shows.
inline constexpr std::size_t kClearanceRecordFixedSize = 1 + 1;
inline constexpr std::size_t kClearanceLayerEntrySize = 1 + 4;
inline constexpr std::size_t kClearanceBlockEntrySize = 2 + 2 + 64;

// Writes the set's record (a grid without a clearance set: the byte 0
// alone), or reads one and keeps it for ApplyLoadedClearanceSets. A set
// byte above 1 or other than whether the grid has a set, more than three
// layers, a layer index above 2 or of a layer without blocks, a layer or a
// block named twice, a block outside the grid's blocks, more blocks than
// the layer has, a byte above 3, or a byte of a cell beyond the grid's edge
// other than 0 fail with 0x80048811; a cut record gives 0x80048005.
// Nothing of the set changes while reading.
void SerializeClearanceState(ClearanceSet* set, CXxxMemStream& stream);

// The records of the map control's grids, in the order of their own
// records.
void SerializeClearanceSets(ThinkerControl* mapControl, CXxxMemStream& stream);

// Once the whole game is loaded (its entities stand on the grids again and
// have counted what they block): every pending update is flushed, then the
// saved blocks show their saved bytes again and wait for their drawing in
// their saved order. Forgets the records.
void ApplyLoadedClearanceSets();
// Forgets kept records (a load that failed).
void DropLoadedClearanceSets();
