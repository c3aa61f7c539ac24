/*
 * Finds entities through the cell and bucket chains of a world, and keeps the marks that let a
 * search pass over entities it has already met. Mark buffers are made once, then lent out by
 * acquire and release; each owns one bit in an entity's mark byte. Cell queries step along a
 * single cell's chain, and walkers in the shared list are moved on when a node they stand on is
 * taken away. Range queries sit on top of the bucket iterator, which gathers candidates from a
 * block of buckets, while the query does the exact distance test. The bucket walks and the SWorld
 * cell queries go through the installed grid access and find nothing without one.
 */
#include "world/entities/EntityQuery.h"

#include <cstdlib>
#include <cstring>

#include "world/shapes/EntityDistance.h"
#include "world/shapes/GridShape.h"
#include "world/worldgrid/WorldGrid.h"

namespace {

IEntityGridAccess* g_pEntityGridAccess = nullptr;
SQueryMarkBuffer g_QueryMarkBuffers[kQueryMarkBufferCount];
bool g_bQueryMarkBuffersMade = false;

// Scale of the blocks of the bucket walk, in map cells.
constexpr int kBucketBlockScale = 4;

}  // namespace

void SetEntityGridAccess(IEntityGridAccess* access) { g_pEntityGridAccess = access; }
IEntityGridAccess* GetEntityGridAccess() { return g_pEntityGridAccess; }

bool SQueryMarkBuffer::IsMarked(SEntity* entity) const { return (entity->ucQueryMarks & ucBit) != 0; }

// True only on the first marking in this use of the buffer, so a caller can test and mark in one
// step. The entity is listed because ClearMarks finds the bits to reset through that list alone.
bool SQueryMarkBuffer::Mark(SEntity* entity) {
  BYTE* marks = &entity->ucQueryMarks;
  if (*marks & ucBit) return false;
  // An entity is marked once per use and the table is smaller than the
  // list, so the list cannot fill; the check keeps it so.
  if (dwCount >= kQueryMarkCapacity) return false;
  *marks |= ucBit;
  ppMarked[dwCount++] = entity;
  return true;
}

void SQueryMarkBuffer::ClearMarks() {
  for (DWORD i = 0; i < dwCount; ++i) ppMarked[i]->ucQueryMarks &= ucInverseBit;
  dwCount = 0;
}

void CreateQueryMarkBuffers() {
  // Makes a repeated call release the old arrays before new ones are allocated.
  FreeQueryMarkBuffers();
  for (int i = 0; i < kQueryMarkBufferCount; ++i) {
    SQueryMarkBuffer& buffer = g_QueryMarkBuffers[i];
    buffer.ucIndex = static_cast<BYTE>(i);
    // Buffer 2, for example, gets bit 0x04 and inverse 0xFB. The bits share one byte, so no more
    // than eight buffers can have a bit of their own.
    buffer.ucBit = static_cast<BYTE>(1u << i);
    buffer.ucInverseBit = static_cast<BYTE>(~buffer.ucBit);
    buffer.dwCount = 0;
    buffer.ppMarked = new SEntity*[kQueryMarkCapacity];
    buffer.bInUse = 0;
    buffer.pszUserTag = nullptr;
    buffer.iUserLine = 0;
  }
  g_bQueryMarkBuffersMade = true;
}

void FreeQueryMarkBuffers() {
  if (!g_bQueryMarkBuffersMade) return;
  for (SQueryMarkBuffer& buffer : g_QueryMarkBuffers) {
    delete[] buffer.ppMarked;
    buffer = SQueryMarkBuffer{};
  }
  g_bQueryMarkBuffersMade = false;
}

// Lends the first idle buffer, or null when none is idle or none were made. The tag pointer is
// stored, not copied.
SQueryMarkBuffer* AcquireQueryMarkBuffer(const char* userTag, LONG userLine) {
  if (!g_bQueryMarkBuffersMade) return nullptr;
  for (SQueryMarkBuffer& buffer : g_QueryMarkBuffers) {
    if (buffer.bInUse) continue;
    buffer.bInUse = 1;
    buffer.pszUserTag = userTag;
    buffer.iUserLine = userLine;
    // Release and reset only drop the in-use flag, so the last user's marks are still on the
    // entities and are wiped here. The listed entity pointers must therefore stay readable until
    // the buffer is taken again.
    buffer.ClearMarks();
    return &buffer;
  }
  return nullptr;
}

void ReleaseQueryMarkBuffer(SQueryMarkBuffer* buffer) {
  if (buffer) buffer->bInUse = 0;
}

void ResetQueryMarkBuffers() {
  for (SQueryMarkBuffer& buffer : g_QueryMarkBuffers) buffer.bInUse = 0;
}

namespace {
SCellWalker* g_pFirstCellWalker = nullptr;
}  // namespace

// Pushes the walker on the front of the list. The list links to the walker object itself, so it
// must stay at its address until Unregister.
void SCellWalker::Register() {
  if (bRegistered) return;
  pPrevWalker = nullptr;
  pNextWalker = g_pFirstCellWalker;
  if (g_pFirstCellWalker) g_pFirstCellWalker->pPrevWalker = this;
  g_pFirstCellWalker = this;
  bRegistered = 1;
}

void SCellWalker::Unregister() {
  if (!bRegistered) return;
  if (pPrevWalker) {
    pPrevWalker->pNextWalker = pNextWalker;
  } else {
    g_pFirstCellWalker = pNextWalker;
  }
  if (pNextWalker) pNextWalker->pPrevWalker = pPrevWalker;
  pNextWalker = pPrevWalker = nullptr;
  bRegistered = 0;
}

// Must run while the node's pNext is still intact, before it is unlinked or freed.
void MoveCellWalkersOff(SCellNode* node) {
  for (SCellWalker* walker = g_pFirstCellWalker; walker; walker = walker->pNextWalker) {
    if (walker->pNode != node) continue;
    walker->pNode = node->pNext;
    // Next steps forward first when bStarted is set. With a chain A, B, C and a walker on B, the
    // walker now stands on C, and clearing the flag makes Next return C instead of stepping past
    // it.
    walker->bStarted = 0;
  }
}

int CountCellWalkers() {
  int count = 0;
  for (SCellWalker* walker = g_pFirstCellWalker; walker; walker = walker->pNextWalker) ++count;
  return count;
}

bool CCellQuery::Begin(CWorldAttribute* world, LONG column, LONG row) {
  m_Walker.pNode = nullptr;
  m_Walker.bStarted = 0;
  if (!world || !world->IsInside(column, row)) return false;
  m_Walker.pNode = world->GetChainHead(column, row);
  m_Walker.Register();
  return true;
}

bool CCellQuery::Begin(CWorldAttribute* world, DWORD packedCell) {
  return Begin(world, static_cast<SHORT>(packedCell & 0xFFFFu), static_cast<SHORT>(packedCell >> 16));
}

bool CCellQuery::Begin(SWorld* world, LONG column, LONG row) {
  m_Walker.pNode = nullptr;
  m_Walker.bStarted = 0;
  LONG width = 0;
  LONG height = 0;
  if (!g_pEntityGridAccess || !world || !g_pEntityGridAccess->GetWorldSize(world, &width, &height)) return false;
  if (column < 0 || row < 0 || column >= width || row >= height) return false;
  m_Walker.pNode = g_pEntityGridAccess->GetCellChain(world, column, row);
  return true;
}

bool CCellQuery::Begin(SWorld* world, DWORD packedCell) {
  // The low half is the column and the high half the row, both signed: 0x00050003 is column 3, row
  // 5, while 0xFFFF0003 gives row -1, which the range check turns away.
  const SHORT column = static_cast<SHORT>(packedCell & 0xFFFFu);
  const SHORT row = static_cast<SHORT>(packedCell >> 16);
  return Begin(world, column, row);
}

SEntity* CCellQuery::Next() {
  for (;;) {
    // The step is taken on the call after a node was returned, not before returning it, so the
    // walker stays on the current node between calls. Nodes without an entity are passed over.
    if (m_Walker.bStarted && m_Walker.pNode) m_Walker.pNode = m_Walker.pNode->pNext;
    m_Walker.bStarted = 1;
    if (!m_Walker.pNode) {
      m_Walker.Unregister();
      return nullptr;
    }
    if (m_Walker.pNode->pEntity) return m_Walker.pNode->pEntity;
  }
}

void CCellQuery::End() {
  m_Walker.Unregister();
  m_Walker.pNode = nullptr;
  m_Walker.bStarted = 0;
}

CEntityBucketIterator::~CEntityBucketIterator() { Release(); }

void CEntityBucketIterator::ClearFound() {
  if (g_pEntityGridAccess) {
    for (int i = 0; i < m_iFoundCount; ++i) *g_pEntityGridAccess->GetFoundFlags(m_ppFound[i]) &= ~m_ucFlagBits;
  }
  m_iFoundCount = 0;
}

void CEntityBucketIterator::Start(SWorld* world, const CellPos& centre, int shapeNumber, int reach,
                                  const SCellRect& rect, bool onceOnly, int blockScale, BYTE flagBits) {
  // Has to come before the new flag bits are stored, since the old marks can only be cleared with
  // the bits they were set with.
  ClearFound();
  m_pWorld = world;
  m_pNode = nullptr;
  m_bOnceOnly = onceOnly;
  m_ucFlagBits = flagBits;
  const LONG corners[4] = {rect.x0, rect.y0, rect.x1, rect.y1};
  m_Cells.InitScaledAt(world, centre, reach, shapeNumber, blockScale, corners);
}

void CEntityBucketIterator::AddFound(SEntity* entity) {
  if (!entity || !g_pEntityGridAccess) return;
  if (m_iFoundCount == m_iFoundCapacity) {
    // Capacity goes 32, 64, 128 and so on; the array is kept between walks and freed only by
    // Release.
    const int capacity = m_iFoundCapacity == 0 ? 32 : m_iFoundCapacity * 2;
    SEntity** grown = new SEntity*[static_cast<size_t>(capacity)];
    if (m_iFoundCount > 0) std::memcpy(grown, m_ppFound, sizeof(SEntity*) * static_cast<size_t>(m_iFoundCount));
    delete[] m_ppFound;
    m_ppFound = grown;
    m_iFoundCapacity = capacity;
  }
  m_ppFound[m_iFoundCount++] = entity;
  *g_pEntityGridAccess->GetFoundFlags(entity) |= m_ucFlagBits;
}

SEntity* CEntityBucketIterator::Next() {
  if (!g_pEntityGridAccess) return nullptr;
  for (;;) {
    while (m_pNode) {
      SEntity* entity = m_pNode->pEntity;
      // Steps on before the entity is handed out, so its node is not read again afterwards.
      m_pNode = m_pNode->pNext;
      if (!entity) continue;
      if (m_bOnceOnly) {
        // An entity met in several buckets is returned once. Walks that overlap in time need
        // different flag bits, because an entity found by one is passed over by the other.
        if (*g_pEntityGridAccess->GetFoundFlags(entity) & m_ucFlagBits) continue;
        AddFound(entity);
      }
      return entity;
    }
    CellPos cell;
    if (!m_Cells.NextFine(&cell)) return nullptr;
    m_pNode = g_pEntityGridAccess->GetBucketChain(m_pWorld, cell.x, cell.y);
  }
}

void CEntityBucketIterator::Release() {
  // The marks go with the list, so that no later walk passes over an entity
  // this one returned.
  ClearFound();
  delete[] m_ppFound;
  m_ppFound = nullptr;
  m_iFoundCapacity = 0;
  m_pNode = nullptr;
}

void CEntityRangeQuery::Start(SWorld* world, const Vec3& centre, float radius) {
  fpCentre = centre;
  pWorld = world;
  fRadius = radius;
  fDistance = 0.0f;
  CellPos cell = centre.ToCell();
  // The bucket walk is centred on halved cell coordinates, truncated toward zero: cell (41, 30)
  // becomes (20, 15).
  cell.x = static_cast<SHORT>(cell.x / 2);
  cell.y = static_cast<SHORT>(cell.y / 2);
  // The extra 2 widens the candidate block; Next drops whatever lies too far away.
  const int reach = XxxFloatToInt(radius + kXxxRoundDownBias) + 2;
  SCellRect rect{0, 0, 0, 0};
  if (g_pEntityGridAccess && world) g_pEntityGridAccess->GetWorldRect(world, &rect);
  m_Iterator.Start(world, cell, 0, reach, rect, true, kBucketBlockScale, kRangeQueryFoundBit);
}

void CEntityRangeQuery::StartAtPos(const MapPos& pos, float radius) {
  Start(pos.GetWorld(), pos.GetCell().ToFloat(), radius);
}

void CEntityRangeQuery::StartAtEntity(const SEntity* entity, float radius, bool addSize) {
  IWorldAccess* access = GetWorldAccess();
  // Widens the circle by the entity's half size, since the distance is taken from its centre.
  if (addSize) radius += GetEntityHalfSize(entity);
  Start(access->GetWorld(entity), access->GetCenterPos(entity), radius);
}

SEntity* CEntityRangeQuery::Next() {
  while (SEntity* entity = m_Iterator.Next()) {
    const float distance = EntityDistanceToPoint(entity, fpCentre.x, fpCentre.y);
    // Strictly less: an entity exactly at the radius is left out, and a radius of 0 finds nothing
    // at distance 0. fDistance keeps the distance of the entity last returned.
    if (distance < fRadius) {
      fDistance = distance;
      return entity;
    }
  }
  return nullptr;
}
