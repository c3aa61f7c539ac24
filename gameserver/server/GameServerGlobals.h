// The globals that live exactly as long as one game: the server's memory
// control, the scratch stack, the path-node pool and the path-control
// state; and the start parameters every peer must share before the first
// frame.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"

#include "core/memory/BlockMemoryControl.h"
class CXxxMemStream;

// The server memory control: every object of the game server comes from it.
extern CBlockMemoryControl* g_pGSMemoryControl;

// The path finder's high-resolution switch: set by scenario triggers,
// cleared at every game start (GameServer::PostInit).
extern BYTE g_bHighResPathFinder;

// Set by the game start while the game server's saved state is read (the
// saved game's "GameServer" entry): the rules that judge the game wait.
extern BYTE g_bGSLoadingSavedState;

// One record of the path search.
inline constexpr DWORD kPathNodeSize = 160;
inline constexpr DWORD kPathNodesPerBlock = 1024;

struct SPathNodeBlock {
  SPathNodeBlock* pNext;
  DWORD dwUsed;
  alignas(8) BYTE aRecords[kPathNodesPerBlock][kPathNodeSize];
};

// The blocks one search has taken, oldest first.
struct SPathNodeChain {
  SPathNodeBlock* pFirst = nullptr;
  SPathNodeBlock* pCurrent = nullptr;
};

// Blocks of 1,024 path-node records. A search takes records from its current
// block; a full block is followed by one from the free chain or a new one.
// The blocks go back to the free chain when the search ends and are only
// freed when the game ends.
class CPathNodePool {
 public:
  // A record of the search's chain; throws CXxxException 0x80048008 when no
  // block can be had.
  void* Take(SPathNodeChain& chain);
  // Returns every block of the chain to the free chain, used counts at 0.
  void GiveBack(SPathNodeChain& chain);
  // Frees every free block and clears the count.
  void ReleaseAll();
  DWORD GetBlockCount() const { return m_dwBlockCount; }
  DWORD CountFree() const;

  SPathNodeBlock* m_pFree = nullptr;
  DWORD m_dwBlockCount = 0;  // blocks ever made
};
extern CPathNodePool g_PathNodePool;

// The path-control state of the path finder: a set-up flag and six counters.
struct SNPathControl {
  BYTE bSetUp = 0;
  DWORD adwCounters[6] = {};
};
extern SNPathControl g_NPathControl;

namespace NGameServerGlobals {

// Creates the globals, then clears the per-game counters. 0, or 0x80048008
// when a global cannot be allocated (what was made is released again).
DWORD Init();
void Release();
DWORD CreateGlobals();
void ReleaseGlobals();
// The start-parameters block: the rule switches, then the random stream's
// start pointer and increment. Writes in modes 1 and 2, reads otherwise.
// 0, or the failure code of the random stream's set-up or of the stream
// (a block that ends early gives 0x80048005, a bad switch byte 0x80048811).
DWORD SyncStartParameters(CXxxMemStream& stream);
// A start block that ends with the synchronised start parameters (the game
// control's does) as a saved game keeps it: the random stream's start
// pointer becomes where the stream stands now, the increment unchanged, so
// that a game loaded from it draws on where the saved game stood rather
// than from the game's start again. A block whose last word is not the
// running stream's increment stays as it is.
void ContinueStartParameters(std::vector<BYTE>& block);

}  // namespace NGameServerGlobals
