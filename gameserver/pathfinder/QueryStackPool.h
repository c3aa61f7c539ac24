// The pool of the 31 mark bits that path searches and waves set in the flags
// word of every map-grid cell (bit 31 there is the cell's obstacle flag and
// is never lent).
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr int kQueryBitCount = 31;
inline constexpr DWORD kQueryBitMask = 0x7FFFFFFFu;

struct SQueryBitRecord {
  const char* pszFile = nullptr;
  LONG iLine = 0;
  LONG iFrame = 0;
  DWORD dwSerial = 0;
};

class QueryStackPool {
 public:
  // One free bit (exactly one bit set among bits 0 to 30). When all are
  // lent the taker is logged, a replay of the state is asked for and
  // CXxxException 0x80048002 is thrown with the server's crash flag set.
  DWORD Acquire(const char* file, LONG line);
  // Frees the bit (a value with one bit set among bits 0 to 30); anything
  // else is ignored.
  void Release(DWORD bit);
  void Reset() { *this = QueryStackPool{}; }

  DWORD m_dwInUse = 0;
  DWORD m_dwSerial = 0;
  SQueryBitRecord m_aRecords[kQueryBitCount] = {};
};
extern QueryStackPool g_QueryStackPool;

// The hook through which a full pool asks the game control to save the
// "ReruZov" replay; until the game control installs one the request is
// logged only.
using PFN_SAVEREPLAY = void (*)(const char* name);
extern PFN_SAVEREPLAY g_pfnSaveDebugReplay;
