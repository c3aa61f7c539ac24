// The load screen's listener of the peers' custom records with arbitrary
// streams and net ids, against a fixture table of 28 players (slots 0-11
// and 15-26 with net ids, slot 27 past every row). The first byte chooses
// the game kind (a replay shows slots 15-26), the local slot and the net id
// (one of the table's, or an unknown one); the rest is the record. A row
// changes only for a record of exactly 8 bytes of a player whose slot lies
// in the rows and is not the local player's, and then holds the record's
// total and value; nothing else changes.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "game/players/Player.h"
#include "menus/LoadScreen.h"

namespace {

void RecordCheck(bool ok) {
  if (!ok) std::abort();
}

QWORD FixtureNetId(int slot) { return 0x5000000000ull + static_cast<QWORD>(slot) * 3u + 1u; }

bool LoadRecordRun(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  static CPlayer table[kPlayerTableSize];
  const bool replay = (data[0] & 0x80) != 0;
  SLoadScreenGame game;
  game.iGameKind = replay ? 2 : 0;
  game.bNetwork = true;
  game.pPlayers = table;
  game.iLocalSlot = replay ? 15 + (data[0] & 0x3) : (data[0] & 0x3);
  game.findByNetId = [](QWORD id) -> CPlayer* {
    for (int slot = 0; slot < kPlayerTableSize; ++slot)
      if (id == FixtureNetId(slot)) return &table[slot];
    return nullptr;
  };
  const int pick = (data[0] >> 2) & 0x1F;
  const QWORD id = pick < kPlayerTableSize ? FixtureNetId(pick) : 0x77ull + static_cast<QWORD>(pick);
  CLoadScreen screen;
  screen.SetGame(game);
  SLoadScreenRow before[LOADSCREEN_ROWS];
  for (int row = 0; row < LOADSCREEN_ROWS; ++row) before[row] = screen.GetRow(row);
  std::vector<BYTE> record(data + 1, data + size);
  CXxxMemStream stream;
  stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(record.size()), record.empty() ? nullptr : record.data());
  screen.OnCustomRecord(id, &stream);
  const int first = replay ? 15 : 0;
  const int row = pick < kPlayerTableSize ? pick - first : -1;
  const bool taken = record.size() == CLoadProgressRecord::kSize && row >= 0 && row < LOADSCREEN_ROWS &&
                     pick != game.iLocalSlot;
  for (int r = 0; r < LOADSCREEN_ROWS; ++r) {
    const SLoadScreenRow& now = screen.GetRow(r);
    if (taken && r == row) {
      LONG total = 0, value = 0;
      std::memcpy(&total, record.data(), 4);
      std::memcpy(&value, record.data() + 4, 4);
      RecordCheck(now.iTotal == total && now.iValue == value);
    } else {
      RecordCheck(now.iTotal == before[r].iTotal && now.iValue == before[r].iValue && now.bDone == before[r].bDone);
    }
  }
  // The player-loaded listener with the same id marks only a row's player.
  screen.OnPlayerLoaded(id);
  for (int r = 0; r < LOADSCREEN_ROWS; ++r) RecordCheck(screen.GetRow(r).bDone == (r == row && row >= 0 && row < LOADSCREEN_ROWS));
  // Every record is heard; the checks above are the reader's answer.
  return true;
}

FuzzBytes Record(std::uint8_t selector, LONG total, LONG value, int extra) {
  FuzzBytes body(8);
  std::memcpy(body.data(), &total, 4);
  std::memcpy(body.data() + 4, &value, 4);
  if (extra < 0) body.resize(body.size() - static_cast<size_t>(-extra));
  for (int i = 0; i < extra; ++i) body.push_back(0);
  return FuzzWithSelector(selector, body);
}

}  // namespace

VORNA_FUZZ_TARGET(load_progress_record) {
  FuzzRunReader([&] { return LoadRecordRun(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(load_progress_record) {
  return {
      // Slot 2 of a new game, local slot 0: taken.
      Record(2 << 2, 43, 20, 0),
      // The local slot's own record, seven and nine bytes.
      Record(1 | (1 << 2), 43, 20, 0),
      Record(3 << 2, 43, 20, -1),
      Record(3 << 2, 43, 20, 1),
      // An unknown net id, slot 27 past the rows, a replay's slot 16 and
      // its slot 3 below the rows.
      Record(30 << 2, 43, 20, 0),
      Record(27 << 2, 43, 20, 0),
      Record(0x80 | (16 << 2), 100, 100, 0),
      Record(0x80 | (3 << 2), 100, 100, 0),
      FuzzWithSelector(5 << 2, {}),
  };
}
