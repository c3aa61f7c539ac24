/*
 * Turns the game server's checksum pairs into one record per gathering and, after a server frame,
 * either appends it or matches it against a loaded list. Both start methods go through Stop, which
 * also drops the last results, so these must be read before the next start. AfterFrame spots a new
 * gathering by a changed counter and walks the expected list with a cursor that only moves
 * forward, so it needs the rising frames that Read enforces.
 */
#include "game/session/ReplayChecksums.h"

#include <cstring>

#include "core/errors/XxxLog.h"
#include "core/objects/VirtualClassType.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/server/GameServerCrc.h"

CReplayChecksums g_ReplayChecksums;

namespace {

// A record: the class identifier, the frame, the words.
constexpr DWORD kRecordBytes = 4 + 4 + 4 * CGSReplay::kWordCount;

DWORD NodeClassId() { return g_VirtualClassTypes.FindIndex("CGSReplay::CNode"); }

}  // namespace

void CReplayChecksums::StartRecording() {
  Stop();
  m_bRecording = true;
}

// Taking the list by value lets a caller pass GetRecorded(): the copy exists before Stop clears
// m_Recorded.
void CReplayChecksums::StartPlayback(std::vector<SReplayChecksum> expected) {
  Stop();
  m_Expected = std::move(expected);
  m_bPlayback = true;
}

void CReplayChecksums::Stop() {
  m_Recorded.clear();
  m_Expected.clear();
  m_Next = 0;
  m_pServer = nullptr;
  m_dwGatherings = 0;
  m_dwCompared = 0;
  m_bRecording = false;
  m_bPlayback = false;
  m_bOutOfSync = false;
  m_iOutOfSyncFrame = -1;
}

SReplayChecksum CReplayChecksums::Of(DWORD frame, const DWORD (&pairs)[CGSReplay::kWordCount][2]) {
  SReplayChecksum record;
  record.dwFrame = frame;
  // The sum wraps at 32 bits, and the pairs (1, 2) and (2, 1) give the same word.
  for (int i = 0; i < CGSReplay::kWordCount; ++i) record.adwWords[i] = pairs[i][0] + pairs[i][1];
  return record;
}

bool CReplayChecksums::AfterFrame() {
  GameServer* server = g_pGameServer;
  if ((!m_bRecording && !m_bPlayback) || server == nullptr || server->m_pGameServerCrc == nullptr) return !m_bOutOfSync;
  // Another server counts its own gatherings, so the remembered count restarts; the playback
  // cursor stays where it is.
  if (server != m_pServer) {
    m_pServer = server;
    m_dwGatherings = 0;
  }
  GameServerCrc& crc = *server->m_pGameServerCrc;
  if (crc.GetGatherings() == m_dwGatherings) return !m_bOutOfSync;
  m_dwGatherings = crc.GetGatherings();
  const SReplayChecksum now = Of(static_cast<DWORD>(server->m_iServerFrame), crc.GetPairs());
  if (m_bRecording) {
    m_Recorded.push_back(now);
    return true;
  }
  // Records of frames before this one were not reached (a replay that
  // started later): they are passed over.
  while (m_Next < m_Expected.size() && m_Expected[m_Next].dwFrame < now.dwFrame) ++m_Next;
  // With records at 10, 20 and 30, a gathering at frame 25 passes the first two and is not
  // compared; 30 waits for a later call.
  if (m_Next >= m_Expected.size() || m_Expected[m_Next].dwFrame != now.dwFrame) return !m_bOutOfSync;
  const SReplayChecksum& expected = m_Expected[m_Next++];
  ++m_dwCompared;
  // After the first difference, gatherings are still counted but not reported again.
  if (expected == now || m_bOutOfSync) return !m_bOutOfSync;
  m_bOutOfSync = true;
  m_iOutOfSyncFrame = static_cast<LONG>(now.dwFrame);
  // The frames are equal here and the records are not, so some word differs and the search ends on
  // a valid index.
  int first = 0;
  while (first < CGSReplay::kWordCount && expected.adwWords[first] == now.adwWords[first]) ++first;
  XxxLog("ERROR: the replay is out of sync at frame %u: checksum %d (%s) is %#010x, the replay recorded %#010x",
         static_cast<unsigned>(now.dwFrame), first, GameServerCrc::GetCrcTypeName(static_cast<BYTE>(first)),
         static_cast<unsigned>(now.adwWords[first]), static_cast<unsigned>(expected.adwWords[first]));
  crc.WriteOutOfSyncDump(0);
  return false;
}

std::vector<BYTE> CReplayChecksums::Write(const std::vector<SReplayChecksum>& records) {
  std::vector<BYTE> out;
  out.reserve(records.size() * kRecordBytes);
  const DWORD id = NodeClassId();
  const auto put = [&](DWORD value) {
    BYTE bytes[4];
    std::memcpy(bytes, &value, 4);
    out.insert(out.end(), bytes, bytes + 4);
  };
  for (const SReplayChecksum& record : records) {
    put(id);
    put(record.dwFrame);
    for (DWORD word : record.adwWords) put(word);
  }
  return out;
}

// Empty input succeeds with an empty list; on a refusal the caller's list stays untouched.
DWORD CReplayChecksums::Read(const BYTE* data, DWORD size, std::vector<SReplayChecksum>& records) {
  std::vector<SReplayChecksum> read;
  const DWORD id = NodeClassId();
  DWORD pos = 0;
  const auto get = [&]() {
    DWORD value = 0;
    std::memcpy(&value, data + pos, 4);
    pos += 4;
    return value;
  };
  while (pos < size) {
    if (size - pos < kRecordBytes) return kReplayChecksumsCut;
    if (get() != id || read.size() >= kReplayChecksumsMaxRecords) return kReplayChecksumsBad;
    SReplayChecksum record;
    record.dwFrame = get();
    for (DWORD& word : record.adwWords) word = get();
    // A repeated frame is refused as well.
    if (!read.empty() && record.dwFrame <= read.back().dwFrame) return kReplayChecksumsBad;
    read.push_back(record);
  }
  records = std::move(read);
  return 0;
}
