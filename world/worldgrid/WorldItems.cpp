#include "world/worldgrid/WorldItems.h"

#include "world/worldgrid/OnWorld.h"

void EntryPointItem::Init(const SEntryPointInit& init) {
  m_eidHost = init.eidHost;
  m_mpEntry = init.mpEntry;
  m_ucSector = init.ucSector;
  m_dwPartnerIndex = init.dwPartnerIndex;
  m_dwPartnerCount = init.dwPartnerCount;
  const CellPos half = m_mpEntry.GetHalfCell();
  const DWORD packed = static_cast<WORD>(half.x) | (static_cast<DWORD>(static_cast<WORD>(half.y)) << 16);
  CWorldAttribute::LinkItem(GetMapPosWorld(m_mpEntry), packed, 0, &m_Item.m_Link);
}
