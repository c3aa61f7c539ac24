// The synchronised random stream: every chance of the simulation is drawn
// from a fixed table of values that all peers load, walked with a start
// pointer and an increment that the starting peer picks and sends to the
// others in the start-parameters block.
#pragma once

#include <cstddef>

#include "platform/win32/Win32Types.h"
#include "world/math/Vectors.h"

class CXxxMemStream;
class CResourceSource;

// The runtime generator of the program: one 15-bit generator (0 to 32767 per
// call), the same one the visual sets draw from.
int XxxRand();
void XxxSrand(DWORD seed);

// The loaded table, one per process.
struct SSyncRandTable {
  DWORD* pValues = nullptr;
  DWORD dwCount = 0;  // N
  DWORD dwScale = 0;  // S: every value lies in 0..S-1
};

class CSyncRand {
 public:
  // The shortest table a stream may walk: "subtract N once" needs N of at
  // least the largest increment.
  static constexpr DWORD kMinCount = 25;
  static constexpr DWORD kMaxIncrement = 25;
  static constexpr const char* kFileName = "Game Data\\SyncRand.dat";

  // Fields in their order.
  DWORD m_dwScale = 0;
  DWORD m_dwPointer = 0;
  DWORD m_dwIncrement = 0;
  const DWORD* m_pTable = nullptr;
  DWORD m_dwCount = 0;
  float m_fRecScale = 0.0f;

  // Game start of the global stream: seeds the runtime generator, loads the
  // table and writes (modes 1, 2) or reads the start pointer and increment.
  // 0 on success; 0x80048806 without the table file, 0x80048811 for a
  // table or a start that the stream cannot walk, 0x80048008 when the table
  // cannot be allocated. On a failure the global stream has no table. A
  // stream that ends early throws its CXxxException (0x80048005).
  static DWORD Ini(CXxxMemStream& stream);
  // Loads "Game Data\SyncRand.dat" through the source (null: the game data's
  // root). 0, 0x80048806 (not found), 0x80048811 (bad layout), 0x80048008.
  static DWORD st_Load();
  // The table from the bytes of a table file; the same checks as st_Load.
  static DWORD st_LoadFromBytes(const BYTE* data, std::size_t size);
  static void st_Free();
  static const SSyncRandTable& st_GetTable() { return st_Table; }
  static void st_SetSource(CResourceSource* source) { st_pSource = source; }
  // The starting peer's Ini seeds the runtime generator, which picks the
  // start, with the tick count in seconds; with a fixed seed set here (a
  // headless run that must start alike every time) with that seed. Null
  // goes back to the tick count.
  static void st_SetFixedStartSeed(const DWORD* seed) {
    st_bFixedStartSeed = seed != nullptr;
    st_dwFixedStartSeed = seed != nullptr ? *seed : 0;
  }
  // The global stream back at the start pointer its last Ini wrote or
  // read (the increment as it is): a loaded game, whose start block holds
  // where the stream stood at the save, goes on from there once the
  // scenario's entities, which draw as they are placed, are made again.
  static void st_ReturnToStartPointer();

  DWORD Next();
  DWORD GetRandom(DWORD range);
  // A local stream over the loaded table (modes 0 to 3, see the source).
  void IniMode(BYTE mode, DWORD start, DWORD increment);
  bool HasTable() const { return m_pTable != nullptr && m_dwCount != 0; }

  static CSyncRand st_Global;
  // The global stream as the simulation's draws read it (g_pSyncRand):
  // the next raw value of st_Global and its reciprocal scale.
  static ISyncRandSource* st_GetGlobalSource();
  // While set, every draw answers 0 and no pointer moves.
  static BYTE st_bDisabled;

 private:
  DWORD Advance();
  static SSyncRandTable st_Table;
  static CResourceSource* st_pSource;
  static bool st_bFixedStartSeed;
  static DWORD st_dwFixedStartSeed;
  static DWORD st_dwStartPointer;
};

// The mix of twenty runtime numbers that the starting peer draws its start
// pointer and increment from.
DWORD SyncRandMix();
