// The compact stream form of one player record, as start parameters from
// peers and profiles carry it: read into a record outside the table; a
// record that reads whole is written, read and written again: both writes
// must give the same bytes.
#include <vector>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "fuzz/FuzzSupport.h"
#include "game/players/Player.h"

namespace {

std::vector<BYTE> WriteRecord(CPlayer& player) {
  CXxxDArrayBase array;
  CXxxMemStream writer(CXxxMemStream::kModeWrite, &array);
  if (player.SaveToStream(writer) != XXX_OK) __builtin_trap();
  return std::vector<BYTE>(array.items, array.items + array.count);
}

bool Read(const std::uint8_t* data, std::size_t size) {
  std::vector<BYTE> copy(data, data + size);
  CXxxMemStream reader;
  reader.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(copy.size()), copy.empty() ? nullptr : copy.data());
  CPlayer player;
  if (player.SaveToStream(reader) != XXX_OK) return false;
  const std::vector<BYTE> written = WriteRecord(player);
  std::vector<BYTE> again(written);
  CXxxMemStream second;
  second.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(again.size()), again.data());
  CPlayer reread;
  if (reread.SaveToStream(second) != XXX_OK || second.GetRemaining() != 0) __builtin_trap();
  reread.m_iAiScriptId = player.m_iAiScriptId;
  if (WriteRecord(reread) != written) __builtin_trap();
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(compact_player) {
  FuzzRunReader([&] { return Read(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(compact_player) {
  FuzzSeeds seeds;
  CPlayer player;
  player.SetName("Mira");
  player.SetType(kPlayerTypeHuman);
  player.SetTeam(3);
  player.SetColorId(-1);
  player.m_iHandicap = 95;
  player.m_iDifficulty = -1;
  player.SetStarted(true);
  player.SetExisting(true);
  player.m_adwNetId[0] = 0x11223344u;
  player.m_abPublicAddress[0] = 2;
  std::vector<BYTE> bytes = WriteRecord(player);
  seeds.push_back(FuzzBytes(bytes.begin(), bytes.end()));
  CPlayer empty;
  bytes = WriteRecord(empty);
  seeds.push_back(FuzzBytes(bytes.begin(), bytes.end()));
  return seeds;
}
