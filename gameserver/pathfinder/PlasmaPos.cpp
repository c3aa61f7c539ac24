/*
 * Spreads a wave from a start position over cells and whole clearance blocks and hands out what it
 * reaches in bands of growing cost. Start takes four mark bits and seeds the first nodes; Advance
 * then chooses a node, hands it out, and expands it when it is asked again. The marks sit in the
 * shared grid cells, so a wave has to be released for them to go. Waves come from a pool that
 * expects the last one taken to be released first. Nodes stay in a fixed array after expansion,
 * which keeps their parent links usable for tracing a route.
 */
#include "gameserver/pathfinder/PlasmaPos.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/memory/MemoryControl.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/errors/XxxLog.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/grid/MoveClasses.h"
#include "gameserver/grid/WaypointList.h"
#include "gameserver/grid/WorldGrid.h"
#include "gameserver/pathfinder/QueryStackPool.h"
#include "gameserver/server/GameServer.h"
#include "world/entities/Entity.h"
#include "world/shapes/GridShape.h"

CPlasmaPosPool g_PlasmaPosPool;

namespace {

bool RefuseAll(CellTestContext*, SMapGridCell*, LONG) { return false; }

// Does not return, so callers need no code for the time after a refusal.
[[noreturn]] void RefuseWave() {
  if (g_pGameServer != nullptr) g_pGameServer->m_bCrashHandled = 1;
  throw CXxxException(XXX_E_BADROOTKEY);
}

}  // namespace

// The context made here is a placeholder; Start replaces it once the layer, movement class and
// mark bit are known.
CPlasmaPos::CPlasmaPos() : m_Context(this, 0, nullptr, nullptr, nullptr, nullptr, 0, true, 99999, nullptr, nullptr, 1) {}

void CPlasmaPosPool::LogOpenQueries() const {
  XxxLog("OpenedQueries");
  for (const CPlasmaPos* q = m_pChain; q != nullptr; q = q->m_pPoolNext)
    if (q->m_bInUse != 0) XxxLog("%s, %d", q->m_szCallerFile, static_cast<int>(q->m_iCallerLine));
}

CPlasmaPos* CPlasmaPos::Init(const char* file, LONG line) {
  CPlasmaPosPool& pool = g_PlasmaPosPool;
  const char* text = file != nullptr ? file : "";
  // Checked before anything is taken, so a refusal here leaves the pool as it was.
  if (pool.m_wOpenCount >= kPlasmaMaxOpen) {
    XxxLog("Error !!!  Too much CPlasmaPos query open (6 allowed) ");
    XxxLog("In File, %s  Line, %d", text, static_cast<int>(line));
    XxxLog("%s", "");
    pool.LogOpenQueries();
    RefuseWave();
  }
  CPlasmaPos* q = pool.m_pNextFree;
  // A new wave goes to the end of the chain and has no successor. The next-free pointer therefore
  // becomes null again below, and the next take makes another wave.
  if (q == nullptr) {
    q = new CPlasmaPos();
    ++pool.m_dwMade;
    CPlasmaPos** tail = &pool.m_pChain;
    while (*tail != nullptr) tail = &(*tail)->m_pPoolNext;
    *tail = q;
  }
  // The next-free pointer just moves along the chain. With A and B open, releasing A and taking it
  // again leaves the pointer on B, which is still held, so one more take is refused here.
  if (q->m_bInUse != 0) {
    XxxLog("Error !!!  Try to Init CPlasmaPos which is under use");
    XxxLog("In File, %s  Line, %d", text, static_cast<int>(line));
    RefuseWave();
  }
  // The number of waves open before this one, compared again at the release: the third wave gets
  // 2, and the count must fall back to 2 when it goes.
  q->m_wStackPosition = pool.m_wOpenCount;
  q->m_bInUse = 1;
  // The caller's text is kept as data, cut to the field.
  std::memset(q->m_szCallerFile, 0, sizeof q->m_szCallerFile);
  // One byte less than the field is copied, so the zeros written above always leave a terminator.
  std::strncpy(q->m_szCallerFile, text, sizeof q->m_szCallerFile - 1);
  q->m_iCallerLine = line;
  pool.m_pNextFree = q->m_pPoolNext;
  ++pool.m_wOpenCount;
  ++pool.m_dwTakes;
  // The serial differs between takes of the same object and goes into the cell test context as the
  // identity of this run.
  q->m_dwSerial = pool.m_dwSerial++;
  return q;
}

void CPlasmaPos::Release(CPlasmaPos* q) {
  // A wave that is not in use is ignored, so a second release does not disturb the open count.
  if (q == nullptr || q->m_bInUse == 0) return;
  CPlasmaPosPool& pool = g_PlasmaPosPool;
  q->m_bInUse = 0;
  q->ClearMarks();
  if (pool.m_wOpenCount > 0) --pool.m_wOpenCount;
  pool.m_pNextFree = q;
  // A release out of order is only logged; by now the wave has given back its marks and bits.
  if (q->m_wStackPosition != pool.m_wOpenCount) {
    XxxLog(" Error !!!   Outbedded Plasma query release  %d  %d", static_cast<int>(q->m_wStackPosition),
           static_cast<int>(pool.m_wOpenCount));
    XxxLog("In File, %s Line, %d", q->m_szCallerFile, static_cast<int>(q->m_iCallerLine));
    XxxLog("%s", "");
    pool.LogOpenQueries();
  }
}

// Waves made earlier stay in the chain and are reused from its first entry.
void CPlasmaPosPool::Create() {
  m_dwSerial = 0;
  m_bAlive = 1;
  m_wOpenCount = 0;
  m_pNextFree = m_pChain;
}

void CPlasmaPosPool::ReleaseAll() {
  // The chain is walked from its oldest wave, so several open waves fail the nesting check and are
  // logged. The releases also move the next-free pointer, which is why it is set again afterwards.
  for (CPlasmaPos* q = m_pChain; q != nullptr; q = q->m_pPoolNext) CPlasmaPos::Release(q);
  m_wOpenCount = 0;
  m_pNextFree = m_pChain;
}

void CPlasmaPosPool::Destroy() {
  // Waves still open give their mark bits back here, before the objects that know those bits are
  // deleted.
  ReleaseAll();
  while (m_pChain != nullptr) {
    CPlasmaPos* next = m_pChain->m_pPoolNext;
    delete m_pChain;
    m_pChain = next;
  }
  *this = CPlasmaPosPool{};
}

void CPlasmaPos::ClearMarks() {
  // Walks the used slots and not the linked list: expanded nodes and nodes outside the rectangle
  // are no longer linked, but their cells still carry marks.
  for (LONG i = 0; i < m_iFreeSlot; ++i) {
    SPlasmaNode& n = m_aNodes[i];
    if (n.cell == nullptr) continue;
    if (n.kind == kNodeCell) n.cell->dwFlags &= ~m_dwCellBit;
    else n.cell->dwFlags &= ~m_adwLevelBits[n.level];
  }
  m_iFreeSlot = 0;
  m_iNodeCount = 0;
  m_pOldest = m_pNewest = m_pCurrent = nullptr;
  // The bits go back only after they have been cleared from the cells; the next holder of a bit
  // would otherwise find cells that look visited. The flag makes sure they are returned once.
  if (m_bHoldsBits != 0) {
    g_QueryStackPool.Release(m_dwCellBit);
    for (int level = 1; level <= 3; ++level) g_QueryStackPool.Release(m_adwLevelBits[level]);
    m_bHoldsBits = 0;
  }
  m_dwCellBit = 0;
  m_adwLevelBits[1] = m_adwLevelBits[2] = m_adwLevelBits[3] = 0;
}

void CPlasmaPos::Start(BYTE levelCap, const MapPos& start, SEntity* entity, void* data, BYTE movementClass,
                       BYTE layer, BYTE cellTestPolicy, float maxRadius, BYTE allowMapCrossing,
                       const LONG* rectangle) {
  // A wave started again gives its earlier marks back first.
  ClearMarks();
  m_mpStart = start;
  m_pEntity = entity;
  m_pData = data;
  m_pMoveClass = GetMoveClass(movementClass);
  m_ucLayer = layer;
  m_ucPolicy = cellTestPolicy;
  m_fMaxRadius = maxRadius;
  m_fRadius = 0.0f;
  if (m_pMoveClass != nullptr && m_pMoveClass->ucLayer == 1) LiftToWorldGrid(m_mpStart);
  // A cap of 0 turns the block lookup off and the wave goes cell by cell; a cap above 3 is cut to
  // 3, the highest level with a mark bit.
  m_bHierarchical = levelCap != 0 ? 1 : 0;
  m_ucLevelCap = std::min<BYTE>(levelCap, 3);
  // Bits taken before a refusal go back at the release.
  m_bHoldsBits = 1;
  m_dwCellBit = g_QueryStackPool.Acquire(m_szCallerFile, m_iCallerLine);
  for (int level = 1; level <= 3; ++level)
    m_adwLevelBits[level] = g_QueryStackPool.Acquire(m_szCallerFile, m_iCallerLine);
  m_iNodeLimit = kPlasmaNodeLimit;
  m_bExhausted = 0;
  m_bStarted = 0;
  m_bRectangle = rectangle != nullptr ? 1 : 0;
  if (rectangle != nullptr) std::copy(rectangle, rectangle + 4, m_aiRect);
  m_bAllowMapCrossing = allowMapCrossing;

  CMapGrid* grid = GridOfPos(m_mpStart);
  // Adds a source of the wave at cost 0 without asking the cell test, so the wave can begin on a
  // cell it could not step onto. The cell is marked at once, which keeps the wave from coming back
  // to it.
  auto startNode = [&](LONG x, LONG y, LONG z) {
    SMapGridCell* cell = grid->GetCell(layer, x, y);
    if (cell == nullptr || m_iFreeSlot >= kPlasmaNodeCapacity) return;
    SPlasmaNode& n = m_aNodes[m_iFreeSlot++];
    n = SPlasmaNode{};
    n.kind = kNodeCell;
    n.x = static_cast<SHORT>(x);
    n.y = static_cast<SHORT>(y);
    n.z = static_cast<SHORT>(z);
    n.map = grid;
    n.cell = cell;
    LinkNewest(&n, m_pNewest, m_pOldest);
    ++m_iNodeCount;
    cell->dwFlags |= m_dwCellBit;
  };
  if (grid != nullptr) {
    int count = 0;
    // Each cell under the entity's footprint becomes a source, except those that fall on another
    // map's grid.
    if (entity != nullptr && entity->pType != nullptr &&
        ExpandFootprint(grid, m_mpStart.sp, GetEntityTypeShape(entity->pType), layer, g_FootprintBuffer, &count)) {
      for (int i = 0; i < count; ++i)
        if (g_FootprintBuffer[i].grid == grid) startNode(g_FootprintBuffer[i].x, g_FootprintBuffer[i].y, 0);
    }
    // Without a footprint, or when none of its cells could be used, the start cell is the only
    // source.
    if (m_iFreeSlot == 0) startNode(m_mpStart.sp.x, m_mpStart.sp.y, m_mpStart.sp.level);
  }
  CGridShape* view = m_pMoveClass != nullptr ? FindGridShape(m_pMoveClass->ucShape) : nullptr;
  // Built after the bits are taken, because the context carries the cell bit that its step tests
  // work with.
  m_Context = CellTestContext(this, layer, view, entity, m_pMoveClass, nullptr, m_dwCellBit, allowMapCrossing != 0,
                              static_cast<LONG>(m_dwSerial), nullptr, nullptr, 1);
  m_Context.bStrict = 1;
  // A policy number beyond the table gets the refusing test instead of an entry read past the end.
  m_Context.pCellTest = cellTestPolicy < kCellTestCountA ? CellTestTableA[cellTestPolicy] : &RefuseAll;
  m_fRadius = 1.0f;
  m_pCurrent = m_pNewest;
}

// Every field of the slot is written once (a cleared node, then filled). A
// node outside the rectangle keeps its slot, with its cell for the release
// to clear, and is not linked.
[[gnu::always_inline]] inline SPlasmaNode* CPlasmaPos::MakeNode(BYTE kind, BYTE level, LONG x, LONG y, LONG z,
                                                                CMapGrid* map, BYTE direction) {
  // Null has two meanings: the array is full, or the node lies outside the rectangle. TryCell
  // tells them apart by looking at m_iFreeSlot.
  if (m_iFreeSlot >= kPlasmaNodeCapacity) return nullptr;
  SPlasmaNode& n = m_aNodes[m_iFreeSlot++];
  n.prev = nullptr;
  n.next = nullptr;
  n.parent = m_pCurrent;
  n.x = static_cast<SHORT>(x);
  n.y = static_cast<SHORT>(y);
  n.z = static_cast<SHORT>(z);
  n.map = map;
  n.cost = m_pCurrent != nullptr ? m_pCurrent->cost : 0.0f;
  // A cell node takes the cell that the step test left in the context. A block takes its first
  // cell, which holds its mark: at level 2, block column 3 starts at cell column 12.
  n.cell = kind == kNodeCell ? m_Context.pLastCell : map->GetCell(m_ucLayer, x << level, y << level);
  n.kind = kind;
  n.level = level;
  n.levelMinus1 = static_cast<BYTE>(level > 0 ? level - 1 : 0);
  n.handedOut = 0;
  if (m_bRectangle != 0) {
    // Block coordinates are scaled to cells before the comparison. The rectangle is given as
    // lowest x, lowest y, highest x, highest y, with its edges included, and a block is judged by
    // its first cell alone.
    const LONG fx = kind == kNodeBlock ? x << level : x;
    const LONG fy = kind == kNodeBlock ? y << level : y;
    if (fx < m_aiRect[0] || fy < m_aiRect[1] || fx > m_aiRect[2] || fy > m_aiRect[3]) return nullptr;
  }
  LinkNewest(&n, m_pNewest, m_pOldest);
  // Counts linked nodes only: a node outside the rectangle uses up a slot but does not count
  // towards the node limit.
  ++m_iNodeCount;
  // Steps in odd directions cost 1.41 and in even ones 1. A step of each kind adds up to 2.41,
  // which fits once the radius is 3.
  if (kind == kNodeCell) n.cost += (direction & 1) != 0 ? 1.41f : 1.0f;
  else n.cost += kBlockStepCost[level];
  return &n;
}

// Outside the grid there is neither a clearance block (its byte reads 0) nor
// a cell for the step test: nothing happens. Inside, the cell's index serves
// the clearance byte, the block's first cell and the cell; the first part
// of the step test is asked inline, the footprint part only where it cannot
// decide.
[[gnu::always_inline]] inline void CPlasmaPos::TryCell(LONG x, LONG y, BYTE direction) {
  // ExpandCurrent reads this level after the call to see how far it may skip, so it must not keep
  // the value of an earlier try.
  m_ucFoundLevel = 0;
  CMapGrid* grid = m_pCurrent->map;
  if (!grid->IsInside(x, y)) return;
  // Cells are numbered row by row: with 100 columns, cell (7,3) has index 307.
  const std::size_t index = static_cast<std::size_t>(y) * grid->m_dwColumns + static_cast<std::size_t>(x);
  if (m_bHierarchical != 0) {
    const SBlockHit block = FindBlock(grid, m_pMoveClass, m_ucLayer, x, y, index, m_ucLevelCap);
    if (block.level > 0) {
      m_ucFoundLevel = block.level;
      const DWORD bit = m_adwLevelBits[block.level];
      // The mark on the first cell stands for the whole block, so a block met from several border
      // cells becomes one node. The found level stays set even then, and the border walk can still
      // skip along it.
      if (block.first == nullptr || (block.first->dwFlags & bit) != 0) return;
      block.first->dwFlags |= bit;
      // A block outside the rectangle keeps its mark: it stays in the used
      // slots, and the release clears it.
      if (MakeNode(kNodeBlock, block.level, block.bx, block.by, 0, grid, 0) == nullptr &&
          m_iFreeSlot >= kPlasmaNodeCapacity)
        block.first->dwFlags &= ~bit;
      return;
    }
  }
  SMapGridCell* candidate = m_Context.iLayer >= 0 && m_Context.iLayer < grid->m_ucLayerCount
                                ? grid->CellAtIndex(m_Context.iLayer, index)
                                : nullptr;
  if (candidate == nullptr) return;
  // 0 refuses the step and 1 accepts it; any other answer needs the full test, which may also lead
  // onto another map.
  const int quick = TestStepQuick(&m_Context, candidate);
  if (quick == 0) return;
  SPlasmaNode* made = nullptr;
  if (quick == 1) {
    made = MakeNode(kNodeCell, 0, x, y, 0, grid, direction);
  } else {
    MapPos crossedTo;
    bool crossed = false;
    if (!TestStepAfterQuick(&m_Context, grid, candidate, x, y, &crossedTo, direction, &crossed)) return;
    // After a crossing the node belongs to the other map's grid and uses the cell there, so the
    // wave goes on spreading on that map.
    if (crossed) {
      CMapGrid* other = GridOfPos(crossedTo);
      if (other != nullptr)
        made = MakeNode(kNodeCell, 0, crossedTo.sp.x, crossedTo.sp.y, crossedTo.sp.level, other, direction);
    } else {
      made = MakeNode(kNodeCell, 0, x, y, 0, grid, direction);
    }
  }
  // The array was full: the cell test's mark would have no node to clear it.
  if (made == nullptr && m_iFreeSlot >= kPlasmaNodeCapacity && m_Context.pLastCell != nullptr)
    m_Context.pLastCell->dwFlags &= ~m_dwCellBit;
}

void CPlasmaPos::ExpandCurrent() {
  SPlasmaNode* node = m_pCurrent;
  if (node->kind == kNodeCell) {
    for (BYTE d = 0; d < 4; ++d) TryCell(node->x + kPathDirections[d][0], node->y + kPathDirections[d][1], d);
    return;
  }
  const LONG n = kPathBlockSize[node->level];
  const LONG x0 = static_cast<LONG>(node->x) << node->level;
  const LONG y0 = static_cast<LONG>(node->y) << node->level;
  const SBorderStep* walk = g_BlockBorderWalk[node->level];
  // Walks the cells around the block, four sides of n. After a try that found a block, the walk
  // jumps by that block's side, at most n: beside a block of side 4, a neighbour of side 2 skips
  // two cells. The size table must give at least 1 for level 0, or the loop would not move on.
  for (LONG i = 0; i < 4 * n;) {
    TryCell(x0 + walk[i].dx, y0 + walk[i].dy, 0);
    i += std::min(kPathBlockSize[m_ucFoundLevel], n);
  }
}

void CPlasmaPos::SetCurrent(SPlasmaNode* node) {
  m_pCurrent = node;
  if (node->kind == kNodeBlock) {
    // Next hands out a block cell by cell, so its first cell is kept and the column and row start
    // again whenever a block becomes current.
    m_spBlockFirst = {static_cast<SHORT>(node->x << node->level), static_cast<SHORT>(node->y << node->level), node->z};
    m_iColumn = m_iRow = 0;
  }
}

// Serves both Next and NextNode. A node is chosen and handed out in one call and expanded only in
// a later one, so the caller can still use it as the current node in between, and a caller that
// stops early saves the expansion.
bool CPlasmaPos::Advance(bool wholeNodes, MapPos* out, SPlasmaNode** outNode) {
  if (m_bExhausted != 0 || m_bInUse == 0) return false;
  SPlasmaNode* cur = m_pCurrent;
  bool scan = false;
  if (m_bStarted == 0) {
    m_bStarted = 1;
    // The first call goes straight to the scan, so that the chosen source passes through
    // SetCurrent like any later node.
    cur = m_pNewest;
    scan = true;
  }
  for (;;) {
    if (!scan) {
      if (cur != nullptr && cur->handedOut == 0) {
        if (wholeNodes) {
          cur->handedOut = 1;
          if (outNode != nullptr) *outNode = cur;
          return true;
        }
        if (cur->kind == kNodeCell) {
          if (out != nullptr) *out = PosOnGrid(cur->map, cur->x, cur->y, cur->z);
          cur->handedOut = 1;
          return true;
        }
        const LONG n = kPathBlockSize[cur->level];
        if (out != nullptr) *out = PosOnGrid(cur->map, m_spBlockFirst.x + m_iColumn, m_spBlockFirst.y + m_iRow);
        // The cells of a block go out row by row, one a call. A block of side 4 takes 16 calls,
        // and the last of them marks it as handed out.
        if (++m_iColumn >= n) {
          m_iColumn = 0;
          if (++m_iRow >= n) cur->handedOut = 1;
        }
        return true;
      }
      if (cur != nullptr) {
        // Saved before the node is unlinked. Expansion links new nodes at the newest end, behind
        // this pass, so they wait for the next scan from the top.
        SPlasmaNode* older = cur->next;
        ExpandCurrent();
        UnlinkNode(cur, m_pNewest, m_pOldest);
        cur = older;
      }
    }
    scan = false;
    while (cur != nullptr && cur->cost > m_fRadius) cur = cur->next;
    if (cur != nullptr) {
      SetCurrent(cur);
      continue;
    }
    // The pass has reached the end of the list, so the band grows by 1 and the scan starts over
    // with the nodes made meanwhile. A node of cost 4.23 is passed over at radius 4 and chosen at
    // 5.
    m_fRadius += 1.0f;
    // Checked between bands only, so a band that has begun is finished even when the node limit is
    // passed. With a maximum of 10 the last band is radius 9. The negated comparison also ends the
    // wave when the maximum is not a number.
    if (m_iNodeCount >= m_iNodeLimit || !(m_fRadius < m_fMaxRadius) || m_pNewest == nullptr) {
      m_bExhausted = 1;
      return false;
    }
    cur = m_pNewest;
    scan = true;
  }
}

bool CPlasmaPos::Next(MapPos* out) { return Advance(false, out, nullptr); }

bool CPlasmaPos::NextNode(SPlasmaNode** out) { return Advance(true, nullptr, out); }

// Gives a block's centre cell rather than its first one, so a traced route runs through the middle
// of open ground.
MapPos CPlasmaPos::NodePos(const SPlasmaNode* node) {
  if (node->kind == kNodeBlock)
    return PosOnGrid(node->map, (static_cast<LONG>(node->x) << node->level) + kBlockCentreOffset[node->level][0],
                     (static_cast<LONG>(node->y) << node->level) + kBlockCentreOffset[node->level][1]);
  return PosOnGrid(node->map, node->x, node->y, node->z);
}

void CPlasmaPos::TraceBack(SPlasmaNode* node, WaypointList* path, CPathCore* core, const MapPos& start,
                           const MapPos& target) {
  if (node == nullptr || path == nullptr || core == nullptr) return;
  // In the buffer of the wave's last trace (a nested trace takes its own).
  std::vector<const SPlasmaNode*> chain = std::move(m_TraceChain);
  chain.clear();
  for (const SPlasmaNode* n = node; n != nullptr; n = n->parent) chain.push_back(n);
  // The parent links lead from the node back to its source; reversed, the chain runs in walking
  // order.
  std::reverse(chain.begin(), chain.end());
  path->AppendPos(start);
  // Starts at 1 because the given start position takes the place of the source node. A limit of 0
  // or less does not stop the loop.
  for (size_t i = 1; i < chain.size(); ++i) {
    if (path->m_iLimit > 0 && path->m_iCount >= path->m_iLimit) break;
    core->ExtendLeg(*path, NodePos(chain[i]), 0);
  }
  m_TraceChain = std::move(chain);
  // The leg to the target is added even when the loop stopped at the limit.
  core->ExtendLeg(*path, target, 0);
}
