/*
 * Cuts a connection's byte stream into battle requests and checks their unit types. Feed asks
 * NeededBytes how long the request must be so far, copies just that many bytes and asks again,
 * because each count becomes readable only once the bytes before it are held. A completed request
 * stays in the reader until Take decodes it and clears the buffer, while a bad count or an early
 * end goes through Fail, which empties the reader but keeps the error. AIParseBattleRequest drives
 * the same reader over one block, so both ways give the same verdicts.
 */
#include "ai/service/AIBattleRequest.h"

#include <algorithm>

#include "gameserver/players/PlayerRecords.h"
#include "world/entities/EntityTypes.h"

namespace {

LONG ReadRequestLong(const BYTE* p) {
  // Built byte by byte, so neither the host's byte order nor the alignment of p matters. Each byte
  // is widened to DWORD first, as shifting a promoted int by 24 could reach its sign bit. FF FF FF
  // FF reads as -1, which the count checks rely on.
  const DWORD word = static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
                     static_cast<DWORD>(p[3]) << 24;
  return static_cast<LONG>(word);
}

DWORD ReadRequestWord(const BYTE* p) { return static_cast<DWORD>(ReadRequestLong(p)); }

void PutRequestWord(BYTE* out, DWORD value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>(value >> (8 * i));
}

// Byte offsets of a simulate request with team 1's count n.
constexpr std::size_t kCountAt = 4;
constexpr std::size_t kFirstEntryAt = 8;
// For n = 3 this is 8 + 3 * 32 = 104. Callers pass a count already found to be within the unit
// limit.
std::size_t SecondCountAt(std::size_t n) { return kFirstEntryAt + n * kAIBattleEntryBytes; }

// The caller must make sure that n whole entries lie at p; nothing is checked here.
void ReadEntries(const BYTE* p, std::size_t n, std::vector<SAIBattleUnitEntry>* out) {
  out->reserve(n);
  for (std::size_t i = 0; i < n; ++i, p += kAIBattleEntryBytes) {
    SAIBattleUnitEntry entry;
    entry.dwTypeIndex = ReadRequestWord(p + kAIBattleEntryTypeIndexAt);
    entry.dwTypeId = ReadRequestWord(p + kAIBattleEntryTypeIdAt);
    out->push_back(entry);
  }
}

}  // namespace

void AIWriteBattleErrorReply(EAIBattleError error, BYTE out[kAIBattleErrorReplyBytes]) {
  PutRequestWord(out, 0);
  PutRequestWord(out + 4, static_cast<DWORD>(error));
}

bool AIBattleTypeInSideTables(const SAIBattleUnitEntry& entry) {
  // The range is checked before the cast to int, so a huge index cannot turn negative on its way
  // to the table lookup.
  if (entry.dwTypeIndex == 0 || entry.dwTypeIndex > 0xFFFF) return false;
  for (int slot : {1, 2}) {
    const SEntityType* type = GetPlayerEntityType(static_cast<int>(entry.dwTypeIndex), slot);
    if (type == nullptr || type->etiIndex.dwUniqueId != entry.dwTypeId) return false;
  }
  return true;
}

EAIBattleError AICheckBattleTypes(const SAIBattleRequest& request, PFN_AIBATTLETYPECHECK check) {
  if (check == nullptr) check = &AIBattleTypeInSideTables;
  // Stops at the first entry that fails; two empty teams pass.
  for (const std::vector<SAIBattleUnitEntry>* team : {&request.aTeam1, &request.aTeam2})
    for (const SAIBattleUnitEntry& entry : *team)
      if (!check(entry)) return eAIBattleBadType;
  return eAIBattleNoError;
}

std::size_t CAIBattleRequestReader::NeededBytes() {
  const std::size_t held = m_Bytes.size();
  if (held < kCountAt) return kCountAt;
  // A code other than simulate has no body, so its 4 bytes are the whole request.
  if (ReadRequestLong(m_Bytes.data()) != kAIBattleCodeSimulate) return kCountAt;
  if (held < kFirstEntryAt) return kFirstEntryAt;
  const LONG n = ReadRequestLong(m_Bytes.data() + kCountAt);
  if (n < 0 || static_cast<DWORD>(n) > kAIBattleUnitLimit) {
    m_eError = eAIBattleBadCount;
    return 0;
  }
  const std::size_t secondCount = SecondCountAt(static_cast<std::size_t>(n));
  if (held < secondCount + 4) return secondCount + 4;
  const LONG m = ReadRequestLong(m_Bytes.data() + secondCount);
  // n is at most the limit here, so the subtraction cannot wrap. With n = 1500, m may be up to
  // 500.
  if (m < 0 || static_cast<DWORD>(m) > kAIBattleUnitLimit - static_cast<DWORD>(n)) {
    m_eError = eAIBattleBadCount;
    return 0;
  }
  // For n = 1 and m = 2 the second count is at 40, and the request needs 40 + 4 + 64 = 108 bytes.
  const std::size_t need = secondCount + 4 + static_cast<std::size_t>(m) * kAIBattleEntryBytes;
  if (need > kAIBattleRequestLimit) {
    m_eError = eAIBattleBadCount;
    return 0;
  }
  return need;
}

void CAIBattleRequestReader::Fail(EAIBattleError error) {
  m_eError = error;
  m_Bytes.clear();
  m_bComplete = false;
}

EAIBattleReadState CAIBattleRequestReader::Feed(const BYTE* data, std::size_t size, std::size_t* used) {
  std::size_t taken = 0;
  // A finished request must be taken first; until then no byte is accepted.
  if (m_bComplete) {
    if (used != nullptr) *used = 0;
    return eAIBattleReadComplete;
  }
  m_eError = eAIBattleNoError;
  for (;;) {
    const std::size_t need = NeededBytes();
    if (need == 0) {
      // A bad count: the rest of what the client sent cannot be told from
      // the entries, so the bytes of this write go with the request.
      if (used != nullptr) *used = size;
      Fail(m_eError);
      return eAIBattleReadError;
    }
    // Reaching a stage does not end the loop by itself: once the code or a count is held,
    // NeededBytes already names the next, larger target. Only the final length can equal what is
    // held.
    if (m_Bytes.size() >= need) {
      m_bComplete = true;
      break;
    }
    if (taken == size) break;
    const std::size_t step = std::min(need - m_Bytes.size(), size - taken);
    m_Bytes.insert(m_Bytes.end(), data + taken, data + taken + step);
    taken += step;
  }
  if (used != nullptr) *used = taken;
  return m_bComplete ? eAIBattleReadComplete : eAIBattleReadMore;
}

EAIBattleReadState CAIBattleRequestReader::End() {
  if (m_bComplete || m_Bytes.empty()) return m_bComplete ? eAIBattleReadComplete : eAIBattleReadMore;
  // Where the held bytes stop: inside a code or count word, or inside the
  // entries a count promised.
  const std::size_t held = m_Bytes.size();
  EAIBattleError error = eAIBattleBadLength;
  if (held >= kFirstEntryAt) {
    const std::size_t n = static_cast<std::size_t>(ReadRequestLong(m_Bytes.data() + kCountAt));
    const std::size_t secondCount = SecondCountAt(n);
    // With n = 2 the second count is at 72. Ending at 50 bytes leaves team 1 short and ending at
    // 80 leaves team 2 short, both a bad count; ending at 74 cuts the count word itself, a bad
    // length.
    error = held < secondCount || held >= secondCount + 4 ? eAIBattleBadCount : eAIBattleBadLength;
  }
  Fail(error);
  return eAIBattleReadError;
}

SAIBattleRequest CAIBattleRequestReader::Take() {
  SAIBattleRequest request;
  // Without a completed request the result has code 0 and the bytes held so far stay.
  if (!m_bComplete) return request;
  request.lCode = ReadRequestLong(m_Bytes.data());
  if (request.lCode == kAIBattleCodeSimulate) {
    const std::size_t n = static_cast<std::size_t>(ReadRequestLong(m_Bytes.data() + kCountAt));
    ReadEntries(m_Bytes.data() + kFirstEntryAt, n, &request.aTeam1);
    const std::size_t secondCount = SecondCountAt(n);
    const std::size_t m = static_cast<std::size_t>(ReadRequestLong(m_Bytes.data() + secondCount));
    ReadEntries(m_Bytes.data() + secondCount + 4, m, &request.aTeam2);
  }
  m_Bytes.clear();
  m_bComplete = false;
  m_eError = eAIBattleNoError;
  return request;
}

EAIBattleError AIParseBattleRequest(const BYTE* data, std::size_t size, SAIBattleRequest* out) {
  CAIBattleRequestReader reader;
  std::size_t used = 0;
  EAIBattleReadState state = reader.Feed(data, size, &used);
  // End turns a partial request into its error. Empty input still reads as needing more and
  // becomes a bad length below.
  if (state == eAIBattleReadMore) state = reader.End();
  if (state == eAIBattleReadError) return reader.GetError();
  if (state == eAIBattleReadMore) return eAIBattleBadLength;
  // Bytes after the request make it a request of another length.
  if (used != size) return eAIBattleBadLength;
  SAIBattleRequest request = reader.Take();
  // out may be null when only the verdict is wanted; on an error it is left untouched.
  if (out != nullptr) *out = std::move(request);
  return eAIBattleNoError;
}
