/*
 * Records the size of an entity's shelter map and, for one kind of computer player, allocates a
 * land map of that size. The constructor does all the work in order, and each step that fails ends
 * it early, so an element may have no size, a size alone, or a size and a buffer.
 */
#include "ai/entities/AIShelterElement.h"

#include "ai/analysis/AIMapPart.h"
#include "ai/player/AIPlayer.h"
#include "core/memory/BlockMemoryControl.h"
#include "core/memory/MemoryControl.h"
#include "world/entities/Entity.h"
#include "world/entities/WorldAccess.h"

CAIE_Shelter::CAIE_Shelter(SAIEntity* record, SEntity* entity) {
  m_pRecord = record;
  m_pEntity = entity;
  const SOnShelterData* shelter = entity != nullptr ? entity->GetOnShelter() : nullptr;
  SMapGridInfo info;
  IWorldAccess* access = GetWorldAccess();
  if (shelter != nullptr && shelter->pMapGrid != nullptr && access != nullptr &&
      access->GetMapGridInfo(shelter->pMapGrid, &info)) {
    // Negative sizes become 0, and a 0 in either direction keeps the element out of the map part
    // and without a buffer.
    m_lWidth = info.width > 0 ? info.width : 0;
    m_lDepth = info.height > 0 ? info.height : 0;
  }
  // A map level joins the player's map part: its levels are the walking
  // distances' tables and the land maps' owners.
  CAIPlayer* player = GetAIPlayer();
  if (player == nullptr || m_lWidth == 0 || m_lDepth == 0) return;
  if (CAIP_Map* map = AIGetMapPart(player)) map->AddElement(this);
  if (player->GetPlayerKind() != kAIPlayerKindMeasures) return;
  // The product is formed in 64 bits because the allocator takes a 32-bit size: 256 x 256 cells
  // need 262144 bytes, while 40000 x 40000 would need 6400000000, and the next line then leaves
  // the buffer null.
  const unsigned long long bytes = static_cast<unsigned long long>(m_lWidth) * static_cast<unsigned long long>(m_lDepth) * 4u;
  if (bytes > 0xFFFFFFFFull) return;
  // The cells start at zero. The element owns this buffer and frees it in its destructor.
  m_pLandMap = static_cast<DWORD*>(
      XxxAlloc(static_cast<DWORD>(bytes), XXX_ALLOC_ZEROFILL, "CAIE_Shelter", 0, player->GetMemory(), nullptr));
}

CAIE_Shelter::~CAIE_Shelter() {
  if (m_pLandMap != nullptr) XxxFree(m_pLandMap, FALSE);
  m_pLandMap = nullptr;
}

CAIE* AICreateShelterElement(CAIPlayer& player, SAIEntity& record, SEntity* entity) {
  return AINew<CAIE_Shelter>(&player, &record, entity);
}
