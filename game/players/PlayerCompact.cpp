// The compact stream form of one player record, as the start parameters
// carry it: the name with its length, a packed word of the fields, the
// flags, the AI script byte, the net id and both net addresses.
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "game/players/Player.h"

namespace {

// Every failed check on the read side goes through here; the throw leaves the record untouched,
// because the checks all come before the first setter.
[[noreturn]] void CompactBad() { throw CVrnException(XXX_E_BADFORMAT); }

// Types 0 to 7 are accepted, although the packed field has four bits and could carry up to 15.
constexpr DWORD kCompactTypeCount = 8;
// The limit counts the terminator as well as the characters.
constexpr int kCompactNameMax = kPlayerNameSize;

// Holding area for one incoming record, so that a short or damaged stream is noticed before the
// player is changed.
struct SCompactRecord {
  BYTE ucLength = 0;
  char szName[kCompactNameMax] = {};
  DWORD dwPacked = 0;
  DWORD dwFlags = 0;
  BYTE ucAiScriptId = 0;
  DWORD adwNetId[2] = {};
  BYTE abPublic[kPlayerNetAddressSize] = {};
  BYTE abPrivate[kPlayerNetAddressSize] = {};
};

// Joins four bytes, lowest first, whatever the byte order of the machine: 78 56 34 12 becomes
// 0x12345678. Each byte is widened before its shift, so the top one cannot run into a sign bit.
DWORD ReadCompactWord(CXxxMemStream& stream) {
  BYTE b[4];
  stream.Read(b, 4);
  return static_cast<DWORD>(b[0]) | static_cast<DWORD>(b[1]) << 8 | static_cast<DWORD>(b[2]) << 16 |
         static_cast<DWORD>(b[3]) << 24;
}

void WriteCompactWord(CXxxMemStream& stream, DWORD value) {
  const BYTE b[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                     static_cast<BYTE>(value >> 24)};
  stream.Write(b, 4);
}

}  // namespace

// One method serves both directions, chosen by the stream's mode. The order and width of the
// writes must match the reads further down, so a change to one half needs the same change in the
// other.
DWORD CPlayer::SaveToStream(CXxxMemStream& stream) {
  try {
    if (stream.IsSaving()) {
      // The length includes the terminator: "Bob" is written as 4, then its three letters and a
      // zero. An empty name gives 1, which is why the reader can refuse 0.
      const DWORD length = static_cast<DWORD>(strnlen(m_szName, kPlayerNameSize - 1)) + 1;
      const BYTE lengthByte = static_cast<BYTE>(length);
      stream.Write(&lengthByte, 1);
      stream.Write(m_szName, length - 1);
      const BYTE zero = 0;
      stream.Write(&zero, 1);
      // Bits from the bottom: id 0-4, type 5-8, location 9-10, nation 11-13, team 14-18, color
      // 19-23, handicap 24-27, difficulty 28-30, started 31.
      DWORD packed = static_cast<DWORD>(m_ucId) & 0x1F;
      packed |= (m_dwType & 0xF) << 5;
      packed |= (m_dwLocation & 0x3) << 9;
      // Shifted up by one so that nation -1 fits an unsigned field: -1 travels as 0, nation 2 as
      // 3.
      packed |= (static_cast<DWORD>(GetNationId() + 1) & 0x7) << 11;
      packed |= (static_cast<DWORD>(m_iTeam) & 0x1F) << 14;
      packed |= (static_cast<DWORD>(m_iColorId) & 0x1F) << 19;
      // Stored in steps of ten: 50 travels as 5 and is multiplied back on reading.
      packed |= (static_cast<DWORD>(m_iHandicap / 10) & 0xF) << 24;
      packed |= (static_cast<DWORD>(m_iDifficulty) & 0x7) << 28;
      if (HasFlag(kPlayerFlagStarted)) packed |= 0x80000000u;
      WriteCompactWord(stream, packed);
      DWORD flags = 0;
      if (HasFlag(kPlayerFlagExisting)) flags |= 0x1;
      if (HasFlag(kPlayerFlagLeft)) flags |= 0x2;
      if (HasFlag(kPlayerFlagDisconnected)) flags |= 0x4;
      WriteCompactWord(stream, flags);
      const BYTE script = static_cast<BYTE>(m_iAiScriptId);
      stream.Write(&script, 1);
      WriteCompactWord(stream, m_adwNetId[0]);
      WriteCompactWord(stream, m_adwNetId[1]);
      stream.Write(m_abPublicAddress, kPlayerNetAddressSize);
      stream.Write(m_abPrivateAddress, kPlayerNetAddressSize);
      return XXX_OK;
    }
    // Everything is read and checked before the record changes.
    SCompactRecord r;
    stream.Read(&r.ucLength, 1);
    // This must precede the name read, since a larger length would write past the end of szName.
    if (r.ucLength == 0 || r.ucLength > kCompactNameMax) CompactBad();
    stream.Read(r.szName, r.ucLength);
    // The name ends at its terminator, the last byte.
    if (strnlen(r.szName, r.ucLength) != static_cast<std::size_t>(r.ucLength) - 1) CompactBad();
    r.dwPacked = ReadCompactWord(stream);
    r.dwFlags = ReadCompactWord(stream);
    stream.Read(&r.ucAiScriptId, 1);
    r.adwNetId[0] = ReadCompactWord(stream);
    r.adwNetId[1] = ReadCompactWord(stream);
    stream.Read(r.abPublic, kPlayerNetAddressSize);
    stream.Read(r.abPrivate, kPlayerNetAddressSize);
    const BYTE id = static_cast<BYTE>(r.dwPacked & 0x1F);
    const DWORD type = (r.dwPacked >> 5) & 0xF;
    const DWORD location = (r.dwPacked >> 9) & 0x3;
    const LONG team = static_cast<LONG>((r.dwPacked >> 14) & 0x1F);
    // A record of the table keeps its place: its id must be its own.
    if (id > kPlayerNone || (IsInTable() && id != m_ucId)) CompactBad();
    if (type >= kCompactTypeCount || location > kPlayerRemote || team > kTeamObservers) CompactBad();
    // Only a record outside the table takes the id from the stream.
    if (!IsInTable()) m_ucId = id;
    SetName(r.szName);
    SetType(type);
    SetLocation(location);
    SetNationId(static_cast<LONG>((r.dwPacked >> 11) & 0x7) - 1);
    SetTeam(team);
    SetColorId(static_cast<LONG>((r.dwPacked >> 19) & 0x1F));
    m_iDifficulty = static_cast<LONG>((r.dwPacked >> 28) & 0x7);
    m_iHandicap = static_cast<LONG>((r.dwPacked >> 24) & 0xF) * 10;
    SetStarted((r.dwPacked & 0x80000000u) != 0);
    SetExisting((r.dwFlags & 0x1) != 0);
    SetLeft((r.dwFlags & 0x2) != 0);
    SetDisconnected((r.dwFlags & 0x4) != 0);
    m_adwNetId[0] = r.adwNetId[0];
    m_adwNetId[1] = r.adwNetId[1];
    std::memcpy(m_abPublicAddress, r.abPublic, kPlayerNetAddressSize);
    std::memcpy(m_abPrivateAddress, r.abPrivate, kPlayerNetAddressSize);
    return XXX_OK;
  } catch (CXxxCException& e) {
    // An exception carrying a code that does not count as failure is reported as a bad format, so
    // the caller cannot mistake an aborted read for success.
    const DWORD code = e.GetCode();
    return XxxFailed(code) ? code : XXX_E_BADFORMAT;
  }
}
