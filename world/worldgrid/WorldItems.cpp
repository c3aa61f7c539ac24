/*
 * Turns a host's record into an entry point that is reachable through the item grid.
 */
#include "world/worldgrid/WorldItems.h"

#include "world/worldgrid/OnWorld.h"

void EntryPointItem::Init(const SEntryPointInit& init) {
  m_eidHost = init.eidHost;
  m_mpEntry = init.mpEntry;
  m_ucSector = init.ucSector;
  m_dwPartnerIndex = init.dwPartnerIndex;
  m_dwPartnerCount = init.dwPartnerCount;
  const CellPos half = m_mpEntry.GetHalfCell();
  // The grid chains the link by address; a repeated Init relinks it.
  CWorldAttribute::LinkItem(GetMapPosWorld(m_mpEntry), PackCell(half.x, half.y), 0, &m_Item.m_Link);
}
