#include "gameserver/server/GameServerGlobals.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "ai/AIComponent.h"
#include "core/memory/BlockMemoryControl.h"
#include "core/memory/MemoryControl.h"
#include "core/errors/ResultCodes.h"
#include "core/thinkers/Thinker.h"
#include "core/errors/XxxException.h"
#include "gameserver/grid/Clearance.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/pathfinder/PathQuery.h"
#include "gameserver/server/ServerRules.h"
#include "gameserver/server/SyncRand.h"
#include "world/attributes/control/AttributeTarget.h"
#include "world/entities/AreaQuery.h"
#include "world/entities/EntityQuery.h"
#include "world/math/ScratchStack.h"
#include "world/shapes/GridShape.h"

CBlockMemoryControl* g_pGSMemoryControl = nullptr;
BYTE g_bHighResPathFinder = 0;
BYTE g_bGSLoadingSavedState = 0;
CPathNodePool g_PathNodePool;
SNPathControl g_NPathControl;

void* CPathNodePool::Take(SPathNodeChain& chain) {
  SPathNodeBlock* block = chain.pCurrent;
  if (block == nullptr || block->dwUsed >= kPathNodesPerBlock) {
    SPathNodeBlock* next = m_pFree;
    if (next != nullptr) {
      m_pFree = next->pNext;
    } else {
      next = static_cast<SPathNodeBlock*>(
          XxxAlloc(sizeof(SPathNodeBlock), 0, __FILE__, __LINE__, g_pGSMemoryControl, nullptr));
      ++m_dwBlockCount;
    }
    next->pNext = nullptr;
    next->dwUsed = 0;
    if (block != nullptr) block->pNext = next;
    else chain.pFirst = next;
    chain.pCurrent = block = next;
  }
  return block->aRecords[block->dwUsed++];
}

void CPathNodePool::GiveBack(SPathNodeChain& chain) {
  SPathNodeBlock* block = chain.pFirst;
  while (block != nullptr) {
    SPathNodeBlock* next = block->pNext;
    block->dwUsed = 0;
    block->pNext = m_pFree;
    m_pFree = block;
    block = next;
  }
  chain = SPathNodeChain{};
}

void CPathNodePool::ReleaseAll() {
  while (m_pFree != nullptr) {
    SPathNodeBlock* next = m_pFree->pNext;
    XxxFree(m_pFree);
    m_pFree = next;
  }
  m_dwBlockCount = 0;
}

DWORD CPathNodePool::CountFree() const {
  DWORD count = 0;
  for (const SPathNodeBlock* block = m_pFree; block != nullptr; block = block->pNext) ++count;
  return count;
}

namespace NGameServerGlobals {

DWORD CreateGlobals() {
  try {
    g_MemStack.Create(kScratchStackSize);
    g_pGSMemoryControl = CBlockMemoryControl::Create();
    g_pGSMemoryControl->Init(nullptr, false);
  } catch (CXxxCException&) {
    ReleaseGlobals();
    return XXX_E_OUTOFMEMORY;
  }
  g_PathNodePool.m_pFree = nullptr;
  g_PathNodePool.m_dwBlockCount = 0;
  // The grid's tables and the footprint shapes: every footprint, centre
  // offset and placement test reads them. They are built once for the
  // process (or taken as a tool or a test built them) and stay when a game
  // ends: they are the same for every game of the data set, and whoever
  // keeps a shape of the table may go on using it.
  if (g_GridShapes == nullptr) InitWorldGrid();
  InitMoveClasses();
  g_ClearanceClassTable.Init();
  if (g_NPathControl.bSetUp == 0) {
    g_NPathControl = SNPathControl{};
    g_NPathControl.bSetUp = 1;
  }
  CreatePathGlobals();
  // The entity queries' mark buffers and pools, one set per game.
  CreateQueryMarkBuffers();
  CAreaQuery::InitPool();
  CShapeQuery::InitPool();
  return 0;
}

void ReleaseGlobals() {
  // The AI's shutdown: its chain of live objects and its class measures.
  ReleaseAIGlobals();
  // Open queries end first (none should be open when a game ends).
  CShapeQuery::FreePool();
  CAreaQuery::FreePool();
  FreeQueryMarkBuffers();
  // The searches give their node blocks back to the pool before it is freed.
  ReleasePathGlobals();
  // The blocks live on the server memory control: give them back first.
  if (g_pGSMemoryControl != nullptr) g_PathNodePool.ReleaseAll();
  g_PathNodePool = CPathNodePool{};
  g_NPathControl = SNPathControl{};
  g_ClearanceClassTable = ClearanceClassTable{};
  ReleaseMoveClasses();
  if (g_pGSMemoryControl != nullptr) {
    g_pGSMemoryControl->ReleaseAll();
    g_pGSMemoryControl->Release();
    g_pGSMemoryControl = nullptr;
  }
  g_MemStack.Destroy();
  CSyncRand::st_Free();
  CSyncRand::st_Global = CSyncRand{};
}

DWORD Init() {
  const DWORD result = CreateGlobals();
  if (result != 0) return result;
  XxxResetThinkerSerial();
  CAttributeTarget::m_stdwId = 0;
  return 0;
}

void Release() {
  ReleaseGlobals();
  // The next game follows the console again.
  g_ServerRules.OnGameEnd();
}

DWORD SyncStartParameters(CXxxMemStream& stream) {
  try {
    g_ServerRules.Serialize(stream);
    return CSyncRand::Ini(stream);
  } catch (CXxxCException& e) {
    // No frame may run on a start that was not read whole.
    CSyncRand::st_Free();
    CSyncRand::st_Global = CSyncRand{};
    return e.GetCode();
  }
}

void ContinueStartParameters(std::vector<BYTE>& block) {
  const CSyncRand& stream = CSyncRand::st_Global;
  if (!stream.HasTable() || block.size() < 8) return;
  const std::size_t at = block.size() - 8;
  DWORD increment = 0;
  std::memcpy(&increment, block.data() + at + 4, 4);
  if (increment != stream.m_dwIncrement) return;
  const DWORD pointer = stream.m_dwPointer;
  for (std::size_t i = 0; i < 4; ++i) block[at + i] = static_cast<BYTE>(pointer >> (8 * i));
}

}  // namespace NGameServerGlobals
