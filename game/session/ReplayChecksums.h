// The frame checksums of a replay: a new game keeps one record per
// gathering of the game server's checksums (its frame and one word per
// checksum pair, the pair's two words added), a replay writes them into
// its "GSReplay.bin" entry, and a replay that plays compares each of its
// gatherings with the record of the same frame. A difference is the
// replay's out-of-sync report: logged, and the game server's out-of-sync
// dump written once.
#pragma once

#include <vector>

#include "gameserver/server/GSReplay.h"
#include "platform/win32/Win32Types.h"

// A "GSReplay.bin" entry that is cut short or holds another record.
inline constexpr DWORD kReplayChecksumsCut = 0x80048005u;
inline constexpr DWORD kReplayChecksumsBad = 0x80048811u;
// The most records an entry may hold (a game of 18 hours).
inline constexpr DWORD kReplayChecksumsMaxRecords = 65536u;

struct SReplayChecksum {
  DWORD dwFrame = 0;
  DWORD adwWords[CGSReplay::kWordCount] = {};
  bool operator==(const SReplayChecksum&) const = default;
};

class CReplayChecksums {
 public:
  // A game starts: recording (a new game) or playing back the records of
  // a replay's entry.
  void StartRecording();
  void StartPlayback(std::vector<SReplayChecksum> expected);
  void Stop();

  // After each server frame: a new gathering is recorded or compared.
  // False once a played-back gathering differed.
  bool AfterFrame();

  // The record of a gathering's pairs.
  static SReplayChecksum Of(DWORD frame, const DWORD (&pairs)[CGSReplay::kWordCount][2]);

  // The entry: each record a CGSReplay::CNode with its class identifier.
  static std::vector<BYTE> Write(const std::vector<SReplayChecksum>& records);
  // 0, or the refusal (nothing read): kReplayChecksumsCut for a record cut
  // short, kReplayChecksumsBad for another class, frames that go back or
  // too many records.
  static DWORD Read(const BYTE* data, DWORD size, std::vector<SReplayChecksum>& records);

  const std::vector<SReplayChecksum>& GetRecorded() const { return m_Recorded; }
  bool IsPlayingBack() const { return m_bPlayback; }
  // Gatherings compared, and whether one differed (its frame).
  DWORD GetCompared() const { return m_dwCompared; }
  bool IsOutOfSync() const { return m_bOutOfSync; }
  LONG GetOutOfSyncFrame() const { return m_iOutOfSyncFrame; }

 private:
  std::vector<SReplayChecksum> m_Recorded;
  std::vector<SReplayChecksum> m_Expected;
  std::size_t m_Next = 0;
  const void* m_pServer = nullptr;
  DWORD m_dwGatherings = 0;
  DWORD m_dwCompared = 0;
  bool m_bRecording = false;
  bool m_bPlayback = false;
  bool m_bOutOfSync = false;
  LONG m_iOutOfSyncFrame = -1;
};

extern CReplayChecksums g_ReplayChecksums;
