/*
 * Writes an SSimSave as one checksummed run of bytes and reads such bytes back.
 * BuildSimulationSave appends the magic, the version, the parts with their lengths and a CRC-32;
 * SimSaveCheck walks the same order with a bounds-checked cursor. Which parts a file has depends
 * on its version alone, so the version tests in these two functions must stay in step. Reading has
 * two stages: SimSaveCheck validates the whole file and notes where the parts lie, and after that
 * the caller's save is filled. That order is what leaves the save unchanged on a failure.
 */
#include "game/SimulationSave.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "core/objects/Crc32.h"
#include "core/errors/ResultCodes.h"

namespace {

// Lowest byte first on any machine: 0x01020304 goes out as 04 03 02 01, which
// SSimSaveReader::Dword puts together again.
void SimSavePutDword(std::vector<BYTE>& bytes, DWORD value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<BYTE>(value >> (8 * i)));
}

// An empty part still writes its length, four zero bytes, so the parts after it keep their place
// in the order.
void SimSavePutPart(std::vector<BYTE>& bytes, const void* data, std::size_t size) {
  SimSavePutDword(bytes, static_cast<DWORD>(size));
  const BYTE* p = static_cast<const BYTE*>(data);
  if (size != 0) bytes.insert(bytes.end(), p, p + size);
}

// The bit pattern is stored, not a text or rounded form, so a float comes back exactly as it was.
void SimSavePutFloats(std::vector<BYTE>& bytes, const float (&values)[4]) {
  for (float value : values) {
    DWORD bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    SimSavePutDword(bytes, bits);
  }
}

// The players' part's bytes: the count, then each player.
std::vector<BYTE> SimSavePlayerBytes(const std::vector<SSimSavePlayer>& players) {
  std::vector<BYTE> bytes;
  // The count takes one byte and each player 1 + 3 * 16 = 49 bytes, so two players make 1 + 2 * 49
  // = 99 bytes. SimSaveReadPlayers demands exactly that length.
  bytes.push_back(static_cast<BYTE>(players.size()));
  for (const SSimSavePlayer& player : players) {
    bytes.push_back(player.ucSlot);
    SimSavePutFloats(bytes, player.afAmount);
    SimSavePutFloats(bytes, player.afQueued);
    SimSavePutFloats(bytes, player.afUsing);
  }
  return bytes;
}

// A cursor over the bytes; every read checks what is left.
struct SSimSaveReader {
  // The bytes are borrowed: the buffer must outlive the reader and the part pointers taken from
  // it.
  const BYTE* data;
  std::size_t size;
  // Must not pass size, or the unsigned size - pos in the checks would wrap to a huge number.
  std::size_t pos = 0;

  bool Dword(DWORD* out) {
    // Asks what is left instead of adding to pos, so the test cannot overflow. On false neither
    // pos nor the output changes.
    if (size - pos < 4) return false;
    *out = DWORD(data[pos]) | DWORD(data[pos + 1]) << 8 | DWORD(data[pos + 2]) << 16 | DWORD(data[pos + 3]) << 24;
    pos += 4;
    return true;
  }
};

// One part: its length (at most the limit), then its bytes.
DWORD SimSaveReadPart(SSimSaveReader& in, DWORD limit, const BYTE** start, DWORD* length) {
  // The limit is tested before the bytes left: a name length of 300 is a bad format even if the
  // file also ends early. A part of length 0 still gets a non-null start, which tells it from a
  // part the version does not have.
  if (!in.Dword(length)) return XXX_E_STREAMREAD;
  if (*length > limit) return XXX_E_BADFORMAT;
  if (in.size - in.pos < *length) return XXX_E_STREAMREAD;
  *start = in.data + in.pos;
  in.pos += *length;
  return 0;
}

// The players' part (its length checked against the limit already).
DWORD SimSaveReadPlayers(const BYTE* data, DWORD length, std::vector<SSimSavePlayer>& players) {
  // Length 0 is ruled out before data[0] is read. Since the length must match the count exactly,
  // the reads below cannot run out, and their results need no check.
  if (length == 0 || data[0] > kSimSavePlayerSlots || length != 1 + DWORD{data[0]} * kSimSavePlayerSize)
    return XXX_E_BADFORMAT;
  // Starts at 1, behind the count byte.
  SSimSaveReader in{data, length, 1};
  auto floats = [&in](float (&values)[4]) {
    for (float& value : values) {
      DWORD bits = 0;
      in.Dword(&bits);
      std::memcpy(&value, &bits, sizeof value);
      // NaN and the infinities are refused here, before they can reach a save.
      if (!std::isfinite(value)) return false;
    }
    return true;
  };
  for (BYTE i = 0; i < data[0]; ++i) {
    SSimSavePlayer player;
    player.ucSlot = data[in.pos++];
    // Strictly rising slots rule out duplicates as well as a wrong order: 2, 5 passes, 5, 5 and 5,
    // 2 do not. The vector has to be empty on entry, as its last element is the one compared with.
    const bool rising = players.empty() || player.ucSlot > players.back().ucSlot;
    // The three reads move the same cursor, so their left-to-right order is the order in the file.
    if (player.ucSlot >= kSimSavePlayerSlots || !rising || !floats(player.afAmount) || !floats(player.afQueued) ||
        !floats(player.afUsing))
      return XXX_E_BADFORMAT;
    players.push_back(player);
  }
  return 0;
}

}  // namespace

// A set mask bit counts even when all counters are 0, so a run that only made computer players is
// still written.
bool SSimRunCounts::IsEmpty() const {
  if (dwComputerSlots != 0) return false;
  for (int slot = 0; slot < kSimRunSlots; ++slot)
    if (adwTrained[slot] != 0 || adwBuilt[slot] != 0 || adwCasts[slot] != 0) return false;
  return true;
}

// Either no bytes at all or the full 4 + 3 * 12 * 4 = 148; ReadSimRunCounts accepts no other
// length.
std::vector<BYTE> SimRunCountBytes(const SSimRunCounts& counts) {
  std::vector<BYTE> bytes;
  if (counts.IsEmpty()) return bytes;
  SimSavePutDword(bytes, counts.dwComputerSlots);
  for (const DWORD* row : {counts.adwTrained, counts.adwBuilt, counts.adwCasts})
    for (int slot = 0; slot < kSimRunSlots; ++slot) SimSavePutDword(bytes, row[slot]);
  return bytes;
}

// Length 0 is valid and resets the counts to zero, the counterpart of the empty result of
// SimRunCountBytes.
DWORD ReadSimRunCounts(const BYTE* data, std::size_t length, SSimRunCounts& counts) {
  if (length == 0) {
    counts = SSimRunCounts();
    return 0;
  }
  if (data == nullptr || length != kSimSaveRunSize) return XXX_E_BADFORMAT;
  SSimSaveReader in{data, length};
  // Filled apart from the caller's counts, which are assigned after the mask has passed.
  SSimRunCounts read;
  in.Dword(&read.dwComputerSlots);
  // Bits 12 to 31 must be clear: 0x0FFF shifts to 0 and passes, 0x1000 shifts to 1 and is refused.
  if ((read.dwComputerSlots >> kSimRunSlots) != 0) return XXX_E_BADFORMAT;
  for (DWORD* row : {read.adwTrained, read.adwBuilt, read.adwCasts})
    for (int slot = 0; slot < kSimRunSlots; ++slot) in.Dword(&row[slot]);
  counts = read;
  return 0;
}

// The save's own dwVersion picks the parts. A part that version lacks is left out even if its
// field is filled.
std::vector<BYTE> BuildSimulationSave(const SSimSave& save) {
  std::vector<BYTE> bytes(kSimSaveMagic, kSimSaveMagic + sizeof kSimSaveMagic);
  SimSavePutDword(bytes, save.dwVersion);
  SimSavePutPart(bytes, save.strScenario.data(), save.strScenario.size());
  SimSavePutPart(bytes, save.startBlock.data(), save.startBlock.size());
  SimSavePutPart(bytes, save.server.data(), save.server.size());
  // Version 2 gets the players but no type tables, version 3 both; the later parts follow by
  // greater-than tests.
  if (save.dwVersion != kSimSaveVersionWithoutPlayers) {
    const std::vector<BYTE> players = SimSavePlayerBytes(save.players);
    SimSavePutPart(bytes, players.data(), players.size());
  }
  if (save.dwVersion != kSimSaveVersionWithoutPlayers && save.dwVersion != kSimSaveVersionWithoutTypeTables)
    SimSavePutPart(bytes, save.typeTables.data(), save.typeTables.size());
  if (save.dwVersion > kSimSaveVersionWithoutPresentation)
    SimSavePutPart(bytes, save.presentation.data(), save.presentation.size());
  if (save.dwVersion > kSimSaveVersionWithoutAI) SimSavePutPart(bytes, save.ai.data(), save.ai.size());
  if (save.dwVersion > kSimSaveVersionWithoutRun) {
    const std::vector<BYTE> run = SimRunCountBytes(save.run);
    SimSavePutPart(bytes, run.data(), run.size());
  }
  // The checksum is computed before its four bytes are appended, so it covers everything from the
  // magic to the last part but not itself.
  SimSavePutDword(bytes, XxxCrc32(bytes.data(), bytes.size(), nullptr));
  return bytes;
}

namespace {

// Where the parts of a checked file lie.
struct SSimSaveParts {
  // Positions are offsets from the file's first byte. A part the version lacks keeps offset 0 and
  // length 0, which copies as an empty vector. The players and the run counts are held decoded
  // instead.
  DWORD dwVersion = 0;
  std::size_t name = 0, nameLength = 0;
  std::size_t block = 0, blockLength = 0;
  std::size_t server = 0, serverLength = 0;
  std::size_t tables = 0, tablesLength = 0;
  std::size_t presentation = 0, presentationLength = 0;
  std::size_t ai = 0, aiLength = 0;
  std::vector<SSimSavePlayer> players;
  SSimRunCounts run;
};

// On a failure parts may be half filled, for instance with some players, so callers pass a fresh
// one and drop it.
DWORD SimSaveCheck(const BYTE* data, std::size_t size, SSimSaveParts& parts) {
  // A null pointer counts as an empty file and fails the size test below, before memcmp could
  // touch it.
  if (data == nullptr) size = 0;
  SSimSaveReader in{data, size};
  if (size < sizeof kSimSaveMagic) return XXX_E_STREAMREAD;
  if (std::memcmp(data, kSimSaveMagic, sizeof kSimSaveMagic) != 0) return XXX_E_BADFORMAT;
  in.pos = sizeof kSimSaveMagic;
  DWORD version = 0;
  if (!in.Dword(&version)) return XXX_E_STREAMREAD;
  // Version 0 gets the same code as one above kSimSaveVersion.
  if (version < kSimSaveVersionWithoutPlayers || version > kSimSaveVersion) return XXX_E_VERSIONTOONEW;
  const BYTE* name = nullptr;
  const BYTE* block = nullptr;
  const BYTE* server = nullptr;
  const BYTE* players = nullptr;
  const BYTE* tables = nullptr;
  const BYTE* presentation = nullptr;
  const BYTE* ai = nullptr;
  const BYTE* run = nullptr;
  DWORD runLength = 0;
  DWORD nameLength = 0;
  DWORD blockLength = 0;
  DWORD serverLength = 0;
  DWORD playersLength = 0;
  DWORD tablesLength = 0;
  DWORD presentationLength = 0;
  DWORD aiLength = 0;
  // Once a part fails, the result tests skip the rest, so the first error is the one returned.
  DWORD result = SimSaveReadPart(in, kSimSaveMaxName, &name, &nameLength);
  if (result == 0) result = SimSaveReadPart(in, kSimSaveMaxStartBlock, &block, &blockLength);
  if (result == 0) result = SimSaveReadPart(in, kSimSaveMaxServer, &server, &serverLength);
  if (result == 0 && version != kSimSaveVersionWithoutPlayers)
    result = SimSaveReadPart(in, kSimSaveMaxPlayers, &players, &playersLength);
  if (result == 0 && version != kSimSaveVersionWithoutPlayers && version != kSimSaveVersionWithoutTypeTables)
    result = SimSaveReadPart(in, kSimSaveMaxTypeTables, &tables, &tablesLength);
  if (result == 0 && version > kSimSaveVersionWithoutPresentation)
    result = SimSaveReadPart(in, kSimSaveMaxPresentation, &presentation, &presentationLength);
  if (result == 0 && version > kSimSaveVersionWithoutAI) result = SimSaveReadPart(in, kSimSaveMaxAI, &ai, &aiLength);
  if (result == 0 && version > kSimSaveVersionWithoutRun)
    result = SimSaveReadPart(in, kSimSaveRunSize, &run, &runLength);
  if (result != 0) return result;
  // The end of the last part, and so the range the CRC-32 was taken over.
  const std::size_t covered = in.pos;
  DWORD crc = 0;
  if (!in.Dword(&crc)) return XXX_E_STREAMREAD;
  // The position test refuses bytes behind the checksum, which the checksum itself does not cover.
  if (in.pos != size || crc != XxxCrc32(data, covered, nullptr)) return XXX_E_BADFORMAT;
  if (nameLength != 0 && std::memchr(name, 0, nameLength) != nullptr) return XXX_E_BADFORMAT;
  // The contents of the players' and run parts are decoded after the checksum has matched.
  if (version != kSimSaveVersionWithoutPlayers) {
    result = SimSaveReadPlayers(players, playersLength, parts.players);
    if (result != 0) return result;
  }
  if (version > kSimSaveVersionWithoutRun) {
    result = ReadSimRunCounts(run, runLength, parts.run);
    if (result != 0) return result;
  }
  parts.dwVersion = version;
  parts.name = static_cast<std::size_t>(name - data);
  parts.nameLength = nameLength;
  parts.block = static_cast<std::size_t>(block - data);
  parts.blockLength = blockLength;
  parts.server = static_cast<std::size_t>(server - data);
  parts.serverLength = serverLength;
  // The pointer is null when the version has no such part, and then no offset can be taken from
  // it. The name, the start block and the server part above exist in each accepted version.
  parts.tables = tables != nullptr ? static_cast<std::size_t>(tables - data) : 0;
  parts.tablesLength = tablesLength;
  parts.presentation = presentation != nullptr ? static_cast<std::size_t>(presentation - data) : 0;
  parts.presentationLength = presentationLength;
  parts.ai = ai != nullptr ? static_cast<std::size_t>(ai - data) : 0;
  parts.aiLength = aiLength;
  return 0;
}

// Every part of a checked save but the server's, from the file's bytes.
void SimSaveTakeParts(const BYTE* data, SSimSaveParts& parts, SSimSave& save) {
  save.dwVersion = parts.dwVersion;
  save.strScenario.assign(reinterpret_cast<const char*>(data + parts.name), parts.nameLength);
  save.startBlock.assign(data + parts.block, data + parts.block + parts.blockLength);
  // Moved, so a parts object can be used for one save only.
  save.players = std::move(parts.players);
  save.typeTables.assign(data + parts.tables, data + parts.tables + parts.tablesLength);
  save.presentation.assign(data + parts.presentation, data + parts.presentation + parts.presentationLength);
  save.ai.assign(data + parts.ai, data + parts.ai + parts.aiLength);
  save.run = parts.run;
}

}  // namespace

DWORD ReadSimulationSave(const BYTE* data, std::size_t size, SSimSave& save) {
  SSimSaveParts parts;
  const DWORD result = SimSaveCheck(data, size, parts);
  if (result != 0) return result;
  SimSaveTakeParts(data, parts, save);
  save.server.assign(data + parts.server, data + parts.server + parts.serverLength);
  return 0;
}

DWORD ReadSimulationSave(std::vector<BYTE>&& bytes, SSimSave& save) {
  SSimSaveParts parts;
  const DWORD result = SimSaveCheck(bytes.data(), bytes.size(), parts);
  if (result != 0) return result;
  // The other parts are copied out first, because the trimming below destroys the bytes around the
  // server part.
  SimSaveTakeParts(bytes.data(), parts, save);
  // "GameServer.bin" stays where it was read: the bytes after it and
  // before it are dropped in place.
  bytes.resize(parts.server + parts.serverLength);
  // The tail is cut before the front, while the offset still holds. With the server part at 100
  // and 50 bytes long, the vector shrinks to 150 bytes and then loses the first 100.
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(parts.server));
  save.server = std::move(bytes);
  // Gives the caller's vector a definite empty state after the move.
  bytes.clear();
  return 0;
}
