/*
 * Lends single bits of one word, lowest free bit first, and records beside each loan who took it,
 * so that a full pool can list its takers before it throws. Releasing a bit touches only the
 * pool's own records. The taker must first clear the bit from the cells it marked, because the
 * same bit may be lent again at once.
 */
#include "gameserver/pathfinder/QueryStackPool.h"

#include <bit>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "gameserver/server/GameServer.h"

QueryStackPool g_QueryStackPool;
PFN_SAVEREPLAY g_pfnSaveDebugReplay = nullptr;

DWORD QueryStackPool::Acquire(const char* file, LONG line) {
  const DWORD free = ~m_dwInUse & kQueryBitMask;
  if (free == 0) {
    XxxLog("QueryStackPool: all %d mark bits in use (taken at %s, %ld)", kQueryBitCount,
           file != nullptr ? file : "", static_cast<long>(line));
    for (int i = 0; i < kQueryBitCount; ++i)
      XxxLog("  bit %d: %s, %ld (frame %ld, serial %lu)", i,
             m_aRecords[i].pszFile != nullptr ? m_aRecords[i].pszFile : "", static_cast<long>(m_aRecords[i].iLine),
             static_cast<long>(m_aRecords[i].iFrame), static_cast<unsigned long>(m_aRecords[i].dwSerial));
    if (g_pfnSaveDebugReplay != nullptr) g_pfnSaveDebugReplay("ReruZov");
    else XxxLog("QueryStackPool: replay \"ReruZov\" requested");
    if (g_pGameServer != nullptr) g_pGameServer->m_bCrashHandled = 1;
    throw CXxxException(XXX_E_BADROOTKEY);
  }
  // With bits 0, 1 and 3 lent, the lowest free index is 2 and the returned value is 4.
  const int index = std::countr_zero(free);
  const DWORD bit = 1u << index;
  SQueryBitRecord& r = m_aRecords[index];
  // Only the pointer is kept, so the text must outlive the loan, as __FILE__ does.
  r.pszFile = file;
  r.iLine = line;
  r.iFrame = g_pGameServer != nullptr ? g_pGameServer->m_iServerFrame : 0;
  r.dwSerial = m_dwSerial++;
  m_dwInUse |= bit;
  return bit;
}

void QueryStackPool::Release(DWORD bit) {
  if (bit == 0 || (bit & kQueryBitMask) != bit || !std::has_single_bit(bit)) return;
  m_aRecords[std::countr_zero(bit)] = SQueryBitRecord{};
  m_dwInUse &= ~bit;
}
