// The requests of the battle-simulation service as they arrive on its byte
// stream, all little-endian: a 32-bit code (1 end the program, 2 simulate,
// any other: an empty reply); for code 2 team 1's 32-bit count n and n unit
// entries of 32 bytes, then team 2's count m and m entries. An entry holds
// the 32-bit type index at byte 20 and the type's 32-bit identifier at byte
// 24; its other bytes are not read. A stream may split a request
// anywhere: the reader keeps the bytes until the request is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32/Win32Types.h"

inline constexpr LONG kAIBattleCodeExit = 1;
inline constexpr LONG kAIBattleCodeSimulate = 2;
// At most this many bytes make one request, and at most this many units
// both teams together.
inline constexpr std::size_t kAIBattleRequestLimit = 65536;
inline constexpr DWORD kAIBattleUnitLimit = 2000;
inline constexpr std::size_t kAIBattleEntryBytes = 32;
inline constexpr std::size_t kAIBattleEntryTypeIndexAt = 20;
inline constexpr std::size_t kAIBattleEntryTypeIdAt = 24;

// The error codes of an error reply {int32 0, int32 code}.
enum EAIBattleError : LONG {
  eAIBattleNoError = 0,
  // The stream ended inside a code or a count.
  eAIBattleBadLength = 1,
  // A count below 0, one that the bytes received cannot fill before the
  // stream ends, or counts above the unit limit together.
  eAIBattleBadCount = 2,
  // A type index outside the sides' type tables, or an identifier that is
  // not that type's.
  eAIBattleBadType = 3,
};
inline constexpr std::size_t kAIBattleErrorReplyBytes = 8;
void AIWriteBattleErrorReply(EAIBattleError error, BYTE out[kAIBattleErrorReplyBytes]);

struct SAIBattleUnitEntry {
  DWORD dwTypeIndex = 0;
  DWORD dwTypeId = 0;
};

struct SAIBattleRequest {
  LONG lCode = 0;
  std::vector<SAIBattleUnitEntry> aTeam1;
  std::vector<SAIBattleUnitEntry> aTeam2;
};

// Whether both sides' type tables hold the entry's type (the game's answer
// through the player type tables of slots 1 and 2, a test's own when set).
using PFN_AIBATTLETYPECHECK = bool (*)(const SAIBattleUnitEntry& entry);
// The entity-type tables of slots 1 and 2 both hold a record at the index
// (1 and up) whose unique id is the entry's identifier.
bool AIBattleTypeInSideTables(const SAIBattleUnitEntry& entry);
// Every entry of both teams passes the check; eAIBattleBadType otherwise.
EAIBattleError AICheckBattleTypes(const SAIBattleRequest& request, PFN_AIBATTLETYPECHECK check);

enum EAIBattleReadState {
  // More bytes are needed.
  eAIBattleReadMore,
  // A request is complete (Take it).
  eAIBattleReadComplete,
  // The bytes held make a bad request (Error tells which); the reader has
  // dropped them.
  eAIBattleReadError,
};

// Collects one connection's bytes into requests.
class CAIBattleRequestReader {
 public:
  // Appends bytes; at most the bytes up to the end of the next request are
  // taken (*used says how many), the rest belongs to the request after it.
  EAIBattleReadState Feed(const BYTE* data, std::size_t size, std::size_t* used);
  // The stream ended: bytes held that make no whole request are a bad
  // request (eAIBattleReadError), none held leave the reader as it is
  // (eAIBattleReadMore).
  EAIBattleReadState End();
  // The request Feed completed; the reader starts on the next one.
  SAIBattleRequest Take();
  EAIBattleError GetError() const { return m_eError; }
  std::size_t GetHeldBytes() const { return m_Bytes.size(); }

 private:
  // The bytes the request needs in all, as far as its counts are known
  // (0: a count is still missing); sets m_eError for a bad count.
  std::size_t NeededBytes();
  void Fail(EAIBattleError error);

  std::vector<BYTE> m_Bytes;
  EAIBattleError m_eError = eAIBattleNoError;
  bool m_bComplete = false;
};

// Reads one whole request from bytes that must hold exactly it (a fixture,
// a fuzz input): eAIBattleNoError and the request, or the error the
// service would reply with.
EAIBattleError AIParseBattleRequest(const BYTE* data, std::size_t size, SAIBattleRequest* out);
