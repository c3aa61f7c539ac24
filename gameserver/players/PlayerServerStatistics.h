// The players' statistics as the game server's own save holds them: for
// every player that takes part, its whole statistics record, its per-type
// kill and loss counters and its per-category kill and loss counters.
#pragma once

#include <cstddef>

#include "platform/win32/Win32Types.h"

class CXxxMemStream;
struct SPlayerRecord;

// Bytes of the statistics record in the stream: the counts and values of
// every category and threat column, the harvested amounts and the score.
inline constexpr std::size_t kServerStatisticsRecordSize = 2652;

// Writes or reads (the stream's direction) the players 0 to 26 in order;
// only the slot records 0 to 14 carry statistics, so a player from 15 on is
// never in the stream. Each slot that takes part (kPlayerFlagActive) gives
// its record (kServerStatisticsRecordSize bytes), then per row of its type
// counters the five pairs (killed, lost) of counters 10 and 5 to 14 and 9,
// then per category 0 to 8 and n = 0 to 4 the counters 3+n, 8+n, 13+n,
// 18+n, 23+n and 28+n, each counter 16 bits. A read takes the type rows
// the slot has now. Reading throws 0x80048005 for a stream cut short and
// 0x80048811 for a value that is not a number; nothing changes then.
void SerializeServerStatistics(CXxxMemStream& stream);
