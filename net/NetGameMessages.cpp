/*
 * Writes game message records into byte vectors and reads them back under checks. The writer and
 * the reader offer the same field calls, so that a record's one Fields template drives both; a
 * change to a field's width or order must be made in both classes. The reader keeps a position and
 * a sticky result, which lets Fields run on without a test after each field. NetCheckRecord picks
 * a decoder by the kind byte and keeps only its verdict.
 */
#include "net/NetGameMessages.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------- writer

void CNetRecordWriter::Raw(const void* p, int n) {
  // The fields are little-endian, as the machine keeps them.
  const BYTE* bytes = static_cast<const BYTE*>(p);
  m_Out.insert(m_Out.end(), bytes, bytes + n);
}

// Writes 1 + 1 + 2 + 4 = 8 bytes, which must stay equal to kNetEntityIdBytes. Going field by field
// keeps the record independent of the struct's layout in memory.
void CNetRecordWriter::Id(EntityId& id) {
  BYTE kind = static_cast<BYTE>(id.kind);
  BYTE pad = 0;
  Byte(kind);
  Byte(pad);
  Word(id.wId);
  Dword(id.uqId);
}

// The pad word after the three 16-bit values brings the size to 8 + 6 + 2 + 12 = 28 bytes,
// kNetMapPosBytes.
void CNetRecordWriter::Pos(MapPos& pos) {
  Id(pos.eidMap);
  for (SHORT* v : {&pos.sp.x, &pos.sp.y, &pos.sp.level}) Raw(v, 2);
  WORD pad = 0;
  Word(pad);
  Float(pos.fp.x);
  Float(pos.fp.y);
  Float(pos.fp.z);
}

// One kind byte, three pad bytes, the id and the position make 1 + 3 + 8 + 28 = 40 bytes.
void CNetRecordWriter::Target(Complexid& target) {
  Byte(target.kind);
  for (int i = 0; i < 3; ++i) {
    BYTE pad = 0;
    Byte(pad);
  }
  Id(target.eid);
  Pos(target.mpPos);
}

void CNetRecordWriter::Guid(GUID& uuid) {
  Dword(uuid.Data1);
  Word(uuid.Data2);
  Word(uuid.Data3);
  Raw(uuid.Data4, 8);
}

// The length must fit its single byte, so max may be 255 at most. A text of 300 characters with
// max 255 is written as the byte 255 and its first 255 characters.
void CNetRecordWriter::Text(std::string& text, DWORD max) {
  const std::size_t length = std::min<std::size_t>(text.size(), max);
  BYTE n = static_cast<BYTE>(length);
  Byte(n);
  Raw(text.data(), static_cast<int>(length));
}

void CNetRecordWriter::Ids(std::vector<EntityId>& ids, DWORD max) {
  DWORD count = static_cast<DWORD>(std::min<std::size_t>(ids.size(), max));
  Dword(count);
  for (DWORD i = 0; i < count; ++i) Id(ids[i]);
}

// The size is 4 + 15 * 8 = 124 bytes whatever the count; ids past the fifteenth are dropped.
void CNetRecordWriter::IdGroup(std::vector<EntityId>& ids) {
  DWORD count = static_cast<DWORD>(std::min<std::size_t>(ids.size(), kNetSelectionMax));
  Dword(count);
  for (DWORD i = 0; i < kNetSelectionMax; ++i) {
    EntityId id = i < count ? ids[i] : EntityId();
    Id(id);
  }
}

// ---------------------------------------------------------------- reader

bool CNetRecordReader::Take(void* p, DWORD n) {
  // m_dwPos never passes m_dwSize, so the subtraction cannot wrap. A failed read leaves the
  // position alone and zeroes the destination, so callers may go on using the value without
  // reading uninitialised memory.
  if (m_dwResult != 0 || m_dwSize - m_dwPos < n) {
    Refuse(kNetRecordCut);
    std::memset(p, 0, n);
    return false;
  }
  std::memcpy(p, m_pData + m_dwPos, n);
  m_dwPos += n;
  return true;
}

void CNetRecordReader::Byte(BYTE& v) { Take(&v, 1); }

void CNetRecordReader::Player(BYTE& v) {
  // A refused id stays in v, so the result must be checked before the field is used.
  if (Take(&v, 1) && v > kNetMaxPlayerId) Refuse(kNetRecordBad);
}

void CNetRecordReader::Word(WORD& v) { Take(&v, 2); }
void CNetRecordReader::Dword(DWORD& v) { Take(&v, 4); }
void CNetRecordReader::Long(LONG& v) { Take(&v, 4); }

void CNetRecordReader::Float(float& v) {
  if (Take(&v, 4) && !std::isfinite(v)) {
    Refuse(kNetRecordBad);
    v = 0.0f;
  }
}

void CNetRecordReader::Id(EntityId& id) {
  BYTE kind = 0, pad = 0;
  Byte(kind);
  Byte(pad);
  Word(id.wId);
  Dword(id.uqId);
  // The cast brings back the sign that the wire byte lost: 0xFF reads as -1.
  id.kind = static_cast<signed char>(kind);
}

void CNetRecordReader::Pos(MapPos& pos) {
  Id(pos.eidMap);
  for (SHORT* v : {&pos.sp.x, &pos.sp.y, &pos.sp.level}) Take(v, 2);
  WORD pad = 0;
  Word(pad);
  Float(pos.fp.x);
  Float(pos.fp.y);
  Float(pos.fp.z);
}

void CNetRecordReader::Target(Complexid& target) {
  BYTE kind = 0;
  Byte(kind);
  BYTE pad[3];
  // The pad bytes are stepped over without a check of their values.
  Take(pad, 3);
  Id(target.eid);
  Pos(target.mpPos);
  // The whole target is consumed before its kind is judged, and a refused kind becomes KIND_NONE,
  // so target never holds a value outside the known kinds.
  if (kind > Complexid::KIND_MAPPOS) {
    Refuse(kNetRecordBad);
    kind = Complexid::KIND_NONE;
  }
  target.kind = kind;
}

void CNetRecordReader::Guid(GUID& uuid) {
  Dword(uuid.Data1);
  Word(uuid.Data2);
  Word(uuid.Data3);
  Take(uuid.Data4, 8);
}

void CNetRecordReader::Text(std::string& text, DWORD max) {
  text.clear();
  BYTE n = 0;
  Byte(n);
  // After an earlier refusal n reads as zero, passes this test and ends at the next one. On every
  // refusal the text stays empty.
  if (n > max) {
    Refuse(kNetRecordBad);
    return;
  }
  if (m_dwResult != 0 || m_dwSize - m_dwPos < n) {
    Refuse(kNetRecordCut);
    return;
  }
  const char* chars = reinterpret_cast<const char*>(m_pData + m_dwPos);
  // A zero inside the text would cut it where the handlers read it.
  if (std::memchr(chars, 0, n) != nullptr) {
    Refuse(kNetRecordBad);
    return;
  }
  text.assign(chars, n);
  m_dwPos += n;
}

void CNetRecordReader::Ids(std::vector<EntityId>& ids, DWORD max) {
  ids.clear();
  DWORD count = 0;
  Dword(count);
  if (m_dwResult != 0) return;
  if (count > max) {
    Refuse(kNetRecordBad);
    return;
  }
  // The bytes left are compared before the resize, so a large count in a short record allocates
  // nothing. Dividing avoids an overflow of count * 8. With 23 bytes left, 23 / 8 = 2, so a count
  // of 3 is refused.
  if ((m_dwSize - m_dwPos) / kNetEntityIdBytes < count) {
    Refuse(kNetRecordCut);
    return;
  }
  ids.resize(count);
  for (EntityId& id : ids) Id(id);
}

void CNetRecordReader::IdGroup(std::vector<EntityId>& ids) {
  ids.clear();
  DWORD count = 0;
  Dword(count);
  if (m_dwResult != 0) return;
  if (count > kNetSelectionMax) {
    Refuse(kNetRecordBad);
    return;
  }
  // All 15 slots are read even when fewer are used, so that the next field starts at the right
  // place. With a count of 2, the other 13 ids are read and dropped.
  for (DWORD i = 0; i < kNetSelectionMax; ++i) {
    EntityId id;
    Id(id);
    if (i < count) ids.push_back(id);
  }
  if (m_dwResult != 0) ids.clear();
}

void CNetRecordReader::AIChatPayload(std::vector<BYTE>& payload) {
  payload.clear();
  // The fields are decoded only to check them; the payload is the raw bytes from here to where the
  // checks stop. It stays empty on a refusal.
  const DWORD start = m_dwPos;
  DWORD ai = 0, answerTo = 0, code = 0;
  Dword(ai);
  Dword(answerTo);
  Dword(code);
  if (m_dwResult != 0) return;
  // The values are compared as unsigned, so a negative 32-bit number counts as very large and is
  // refused too.
  if (ai > kNetAIChatHighestPlayer || answerTo > kNetAIChatHighestPlayer || code < 1 || code > 17) {
    Refuse(kNetRecordBad);
    return;
  }
  switch (code) {
    case 1: {
      DWORD leader = 0;
      Dword(leader);
      if (m_dwResult == 0 && leader > kNetAIChatHighestPlayer) Refuse(kNetRecordBad);
      break;
    }
    case 4:
    case 17: {
      BYTE flag = 0;
      Byte(flag);
      if (m_dwResult == 0 && flag > 1) Refuse(kNetRecordBad);
      break;
    }
    case 5: {
      DWORD kind = 0;
      Dword(kind);
      if (m_dwResult == 0 && kind != 1 && kind != 2) Refuse(kNetRecordBad);
      break;
    }
    case 6: {
      DWORD kind = 0, length = 0;
      Dword(kind);
      Dword(length);
      if (m_dwResult != 0) break;
      // The limit on length comes first, which keeps length + 1 below from wrapping to zero.
      if (kind < 1 || kind > 3 || length >= kNetAIChatNameMax) {
        Refuse(kNetRecordBad);
        break;
      }
      // The name and its zero are the rest of the record, exactly.
      if (m_dwSize - m_dwPos < length + 1) {
        Refuse(kNetRecordCut);
        break;
      }
      // A name of 5 characters needs exactly 6 bytes left: five that are not zero, then the zero.
      if (m_dwSize - m_dwPos != length + 1 || m_pData[m_dwPos + length] != 0 ||
          std::memchr(m_pData + m_dwPos, 0, length) != nullptr) {
        Refuse(kNetRecordBad);
        break;
      }
      m_dwPos += length + 1;
      break;
    }
    case 8: {
      MapPos pos;
      Pos(pos);
      if (m_dwResult == 0 && !pos.IsOnGrid()) Refuse(kNetRecordBad);
      break;
    }
    // The other codes take no arguments. Bytes behind them stay unread, and NetDecode refuses the
    // record because the reader is not at its end.
    default: break;
  }
  if (m_dwResult != 0) return;
  payload.assign(m_pData + start, m_pData + m_dwPos);
}

// ---------------------------------------------------------------- kinds

namespace {

// The decoded message is thrown away; decoding is itself the check, so this verdict cannot differ
// from that of NetDecode for the same type.
template <class T>
DWORD CheckAs(const BYTE* record, DWORD size) {
  T message;
  return NetDecode(record, size, message);
}

using PFN_CHECK = DWORD (*)(const BYTE*, DWORD);

// The check of each kind, or null for a kind without a record.
PFN_CHECK CheckOf(BYTE kind) {
  // A new kind needs a case here as well as its record type, or NetIsKnownKind denies it and
  // NetCheckRecord refuses it with kNetRecordBad.
  switch (kind) {
    case kNetMsgPause: return &CheckAs<SNetMsgPause>;
    case kNetMsgGameSpeed: return &CheckAs<SNetMsgGameSpeed>;
    case kNetMsgTurnReport: return &CheckAs<SNetMsgTuning>;
    case kNetMsgSave: return &CheckAs<SNetMsgSave>;
    case kNetMsgSelection: return &CheckAs<SNetMsgSelection>;
    case kNetMsgActiveList: return &CheckAs<SNetMsgActiveList>;
    case kNetMsgMove: return &CheckAs<SNetMsgMove>;
    case kNetMsgStop: return &CheckAs<SNetMsgStop>;
    case kNetMsgAttack: return &CheckAs<SNetMsgAttack>;
    case kNetMsgBuild: return &CheckAs<SNetMsgBuild>;
    case kNetMsgWall: return &CheckAs<SNetMsgWall>;
    case kNetMsgBuildTwoSites: return &CheckAs<SNetMsgBuildTwoSites>;
    case kNetMsgProduce: return &CheckAs<SNetMsgProduce>;
    case kNetMsgHarvest: return &CheckAs<SNetMsgHarvest>;
    case kNetMsgGarrison: return &CheckAs<SNetMsgGarrison>;
    case kNetMsgUnGarrison: return &CheckAs<SNetMsgUnGarrison>;
    case kNetMsgRally: return &CheckAs<SNetMsgRally>;
    case kNetMsgSelfKill: return &CheckAs<SNetMsgSelfKill>;
    case kNetMsgCancelProduction: return &CheckAs<SNetMsgCancelProduction>;
    case kNetMsgActivateWeapon: return &CheckAs<SNetMsgActivateWeapon>;
    case kNetMsgAutoCast: return &CheckAs<SNetMsgAutoCast>;
    case kNetMsgAutoRepair: return &CheckAs<SNetMsgAutoRepair>;
    case kNetMsgHoldPosition: return &CheckAs<SNetMsgHoldPosition>;
    case kNetMsgPatrol: return &CheckAs<SNetMsgPatrol>;
    case kNetMsgCheat: return &CheckAs<SNetMsgCheat>;
    case kNetMsgSignal: return &CheckAs<SNetMsgSignal>;
    case kNetMsgPickUp: return &CheckAs<SNetMsgPickUp>;
    case kNetMsgVision: return &CheckAs<SNetMsgVision>;
    case kNetMsgTeamVision: return &CheckAs<SNetMsgTeamVision>;
    case kNetMsgObserver: return &CheckAs<SNetMsgObserver>;
    case kNetMsgImpersonate: return &CheckAs<SNetMsgImpersonate>;
    case kNetMsgChat: return &CheckAs<SNetMsgChat>;
    case kNetMsgRelation: return &CheckAs<SNetMsgRelation>;
    case kNetMsgSharedVision: return &CheckAs<SNetMsgSharedVision>;
    case kNetMsgSharedControl: return &CheckAs<SNetMsgSharedControl>;
    case kNetMsgGiveResources: return &CheckAs<SNetMsgGiveResources>;
    case kNetMsgAIChat: return &CheckAs<SNetMsgAIChat>;
    default: return nullptr;
  }
}

}  // namespace

bool NetIsKnownKind(BYTE kind) { return CheckOf(kind) != nullptr; }

DWORD NetCheckRecord(const BYTE* record, DWORD size) {
  // An empty record has no kind byte, so this test must come before record[0] is read.
  if (record == nullptr || size == 0) return kNetRecordCut;
  const PFN_CHECK check = CheckOf(record[0]);
  return check != nullptr ? check(record, size) : kNetRecordBad;
}

// Decoding reads a recipient as a plain 32-bit value, so a chat record with recipient 12 or 300
// passes NetCheckRecord; this test is a separate step.
bool IsValidChatRecipient(DWORD code) { return code <= 11 || (code >= 14 && code <= 255); }
