/*
 * Turns the game's turn packets, combined turns and custom records into bytes and back. Every
 * message starts with a kind byte, and each writer's field order must match its reader's. Turn
 * messages are read through CTurnReader, which remembers the first error, so the read functions
 * can take fields in a row and ask for the result at the end. The output arguments are written
 * only when the whole message is accepted.
 */
#include "net/NetTurns.h"

#include "net/NetDatagram.h"
#include "net/NetGameMessages.h"
#include "net/NetGamePeer.h"

namespace {

// Reads fields in order; the first shortfall or bad value sticks.
class CTurnReader {
 public:
  // Keeps only a pointer, so the bytes must outlive the reader. The callers pass the message
  // without its kind byte.
  CTurnReader(const BYTE* data, DWORD size) : m_pData(data), m_dwSize(size) {}
  BYTE Byte() { return Has(1) ? m_pData[m_dwAt++] : 0; }
  WORD Word() {
    if (!Has(2)) return 0;
    const WORD v = NetGetWord(m_pData + m_dwAt);
    m_dwAt += 2;
    return v;
  }
  DWORD Dword() {
    if (!Has(4)) return 0;
    const DWORD v = NetGetDword(m_pData + m_dwAt);
    m_dwAt += 4;
    return v;
  }
  void Report(SNetTurnReport& report) {
    for (DWORD& w : report.adwWords) w = Dword();
  }
  BYTE Slot() {
    // After a failure Byte gives 0, which passes as a slot; callers therefore have to check Failed
    // before using the value.
    const BYTE slot = Byte();
    if (slot > kNetTurnMaxSlot) Refuse(kNetRecordBad);
    return slot;
  }
  // A sender slot, a 16-bit length and the record of a kind the reader
  // knows.
  void Record(SNetTurnRecord& r) {
    r.ucSender = Slot();
    const WORD length = Word();
    if (m_dwResult != 0) return;
    // An empty record would have no kind byte to check below. The length is judged before Has, so
    // an impossible one counts as bad, not as cut short.
    if (length == 0 || length >= kNetOutgoingBufferSize) return Refuse(kNetRecordBad);
    if (!Has(length)) return;
    if (!NetIsKnownKind(m_pData[m_dwAt])) return Refuse(kNetRecordBad);
    r.record.assign(m_pData + m_dwAt, m_pData + m_dwAt + length);
    m_dwAt += length;
  }
  // The first code is kept, so later reads that fail as a consequence do not hide the real cause.
  void Refuse(DWORD code) {
    if (m_dwResult == 0) m_dwResult = code;
  }
  // The refusal, or kNetRecordBad for bytes left over.
  DWORD Result() const {
    if (m_dwResult != 0) return m_dwResult;
    return m_dwAt == m_dwSize ? 0 : kNetRecordBad;
  }
  bool Failed() const { return m_dwResult != 0; }

 private:
  bool Has(DWORD n) {
    // m_dwAt stays at or below m_dwSize, so the subtraction cannot wrap. With 6 bytes and 4 read,
    // a Dword finds only 2 left and fails as cut; from then on every read gives 0 and the position
    // stands still.
    if (m_dwResult == 0 && m_dwSize - m_dwAt < n) m_dwResult = kNetRecordCut;
    return m_dwResult == 0;
  }
  const BYTE* m_pData;
  DWORD m_dwSize;
  DWORD m_dwAt = 0;
  DWORD m_dwResult = 0;
};

void PutReport(std::vector<BYTE>& out, const SNetTurnReport& report) {
  for (DWORD w : report.adwWords) NetPutDword(out, w);
}

// The length goes out as 16 bits, and the reader accepts only 1 to kNetOutgoingBufferSize - 1
// bytes with a known kind first. Nothing is checked here, so the caller must keep to that.
void PutRecord(std::vector<BYTE>& out, const SNetTurnRecord& r) {
  out.push_back(r.ucSender);
  NetPutWord(out, static_cast<WORD>(r.record.size()));
  out.insert(out.end(), r.record.begin(), r.record.end());
}

// The most reports or control entries of one combined turn: one per slot.
constexpr DWORD kMaxPerSlot = kNetTurnMaxSlot + 1;

}  // namespace

// The order is kind, turn, report, a 16-bit record count and the records.
std::vector<BYTE> NetWriteTurnPacket(const SNetTurnPacket& packet) {
  std::vector<BYTE> out{kNetPeerTurnPacket};
  NetPutDword(out, packet.dwTurn);
  PutReport(out, packet.report);
  NetPutWord(out, static_cast<WORD>(packet.records.size()));
  for (const SNetTurnRecord& r : packet.records) PutRecord(out, r);
  return out;
}

std::vector<BYTE> NetWriteCombinedTurn(const SNetCombinedTurn& turn) {
  std::vector<BYTE> out{kNetPeerCombinedTurn};
  NetPutDword(out, turn.dwTurn);
  // The count is one byte, and the reader refuses more than kMaxPerSlot entries; the same goes for
  // the controls.
  out.push_back(static_cast<BYTE>(turn.reports.size()));
  for (const SNetSlotReport& r : turn.reports) {
    out.push_back(r.ucSlot);
    PutReport(out, r.report);
  }
  out.push_back(static_cast<BYTE>(turn.controls.size()));
  for (const SNetTurnControl& c : turn.controls) {
    out.push_back(c.ucKind);
    out.push_back(c.ucSlot);
  }
  NetPutWord(out, static_cast<WORD>(turn.records.size()));
  for (const SNetTurnRecord& r : turn.records) PutRecord(out, r);
  return out;
}

DWORD NetReadTurnPacket(const BYTE* data, DWORD size, SNetTurnPacket& out) {
  if (data == nullptr || size == 0) return kNetRecordCut;
  if (data[0] != kNetPeerTurnPacket) return kNetRecordBad;
  CTurnReader reader(data + 1, size - 1);
  SNetTurnPacket packet;
  packet.dwTurn = reader.Dword();
  reader.Report(packet.report);
  const WORD count = reader.Word();
  // The count is only a claim: nothing is reserved for it, and the loop ends at the first failure.
  // A count of 500 followed by two records fails on the third as cut.
  for (WORD i = 0; i < count && !reader.Failed(); ++i) {
    SNetTurnRecord r;
    reader.Record(r);
    if (!reader.Failed()) packet.records.push_back(std::move(r));
  }
  const DWORD result = reader.Result();
  // A refused packet leaves the caller's object as it was.
  if (result == 0) out = std::move(packet);
  return result;
}

DWORD NetReadCombinedTurn(const BYTE* data, DWORD size, SNetCombinedTurn& out) {
  if (data == nullptr || size == 0) return kNetRecordCut;
  if (data[0] != kNetPeerCombinedTurn) return kNetRecordBad;
  CTurnReader reader(data + 1, size - 1);
  SNetCombinedTurn turn;
  turn.dwTurn = reader.Dword();
  const BYTE reports = reader.Byte();
  // Refusing here also keeps the loop from running, as its condition asks Failed first.
  if (reports > kMaxPerSlot) reader.Refuse(kNetRecordBad);
  for (BYTE i = 0; i < reports && !reader.Failed(); ++i) {
    SNetSlotReport r;
    r.ucSlot = reader.Slot();
    reader.Report(r.report);
    turn.reports.push_back(r);
  }
  const BYTE controls = reader.Byte();
  if (controls > kMaxPerSlot) reader.Refuse(kNetRecordBad);
  for (BYTE i = 0; i < controls && !reader.Failed(); ++i) {
    SNetTurnControl c;
    c.ucKind = reader.Byte();
    c.ucSlot = reader.Slot();
    // A control entry of any other kind refuses the whole turn. The entry is still added below,
    // but the turn is then thrown away.
    if (!reader.Failed() && c.ucKind != kNetControlSlotDropped) reader.Refuse(kNetRecordBad);
    turn.controls.push_back(c);
  }
  const WORD count = reader.Word();
  for (WORD i = 0; i < count && !reader.Failed(); ++i) {
    SNetTurnRecord r;
    reader.Record(r);
    if (!reader.Failed()) turn.records.push_back(std::move(r));
  }
  const DWORD result = reader.Result();
  if (result == 0) out = std::move(turn);
  return result;
}

// The record has no length field: it runs to the end of the message. Size limits are left to the
// reader.
std::vector<BYTE> NetWriteCustomRecord(const BYTE* record, DWORD size) {
  std::vector<BYTE> out{kNetPeerCustomRecord};
  out.insert(out.end(), record, record + size);
  return out;
}

std::vector<BYTE> NetWriteCustomBroadcast(QWORD netId, const BYTE* record, DWORD size) {
  std::vector<BYTE> out{kNetPeerCustomBroadcast};
  // The id travels as two halves, the low one first: 0x0000000500000007 is written as 7, then 5.
  NetPutDword(out, static_cast<DWORD>(netId));
  NetPutDword(out, static_cast<DWORD>(netId >> 32));
  out.insert(out.end(), record, record + size);
  return out;
}

DWORD NetReadCustomRecord(const BYTE* data, DWORD size, std::vector<BYTE>& record) {
  // Two bytes are the least possible: the kind and one byte of record. What the record contains is
  // not looked at here.
  if (data == nullptr || size < 2) return kNetRecordCut;
  if (data[0] != kNetPeerCustomRecord || size - 1 > kNetCustomRecordMax) return kNetRecordBad;
  record.assign(data + 1, data + size);
  return 0;
}

DWORD NetReadCustomBroadcast(const BYTE* data, DWORD size, QWORD& netId, std::vector<BYTE>& record) {
  // The smallest message is 10 bytes: 1 for the kind, 8 for the id and 1 of record. The record
  // therefore starts at byte 9.
  if (data == nullptr || size < 10) return kNetRecordCut;
  if (data[0] != kNetPeerCustomBroadcast || size - 9 > kNetCustomRecordMax) return kNetRecordBad;
  netId = NetGetDword(data + 1) | (static_cast<QWORD>(NetGetDword(data + 5)) << 32);
  record.assign(data + 9, data + size);
  return 0;
}
