// The frame checksums of a replay ("GSReplay.bin"): records of a class
// identifier, a frame and 18 words, read by CReplayChecksums::Read.
#include "core/objects/VirtualClassType.h"
#include "fuzz/FuzzSupport.h"
#include "game/session/ReplayChecksums.h"

VORNA_FUZZ_TARGET(replay_checksums) {
  FuzzRunReader([&] {
    std::vector<SReplayChecksum> records;
    const DWORD read = CReplayChecksums::Read(data, static_cast<DWORD>(size), records);
    // What was read is written again to the same bytes.
    if (read == 0 && CReplayChecksums::Write(records) != std::vector<BYTE>(data, data + size)) __builtin_trap();
    return read == 0;
  });
  return 0;
}

VORNA_FUZZ_SEEDS(replay_checksums) {
  FuzzSeeds seeds;
  std::vector<SReplayChecksum> records;
  for (DWORD frame : {30u, 60u, 90u}) {
    SReplayChecksum record;
    record.dwFrame = frame;
    for (int i = 0; i < CGSReplay::kWordCount; ++i) record.adwWords[i] = frame * DWORD(i + 3);
    records.push_back(record);
    const std::vector<BYTE> bytes = CReplayChecksums::Write(records);
    seeds.push_back(FuzzBytes(bytes.begin(), bytes.end()));
  }
  return seeds;
}
