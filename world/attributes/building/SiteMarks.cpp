/*
 * Keeps each player's bit set in the ground masks of the cells his reserved sites cover. Reserving
 * or releasing a record runs the same cycle: all of the owner's listed sites are unmarked, his
 * list changes, and the listed sites are marked again. The full cycle is needed because a cell
 * holds one bit per player and no count of the sites over it, so clearing one site also clears the
 * cells it shares with a neighbour.
 */
#include "world/attributes/building/SiteMarks.h"

#include <algorithm>

#include "core/system/FloatRounding.h"

SiteRecord::~SiteRecord() { Release(); }

void SiteRecord::Reserve() { m_Marks.Reserve(*this); }

void SiteRecord::Release() { m_Marks.Release(*this); }

// Rounded to nearest, 2.0 becomes 2.4995 and stays 2, while 2.25 becomes 2.7495 and gives 3.
int CSiteMarks::MarkRange(float radius) { return static_cast<int>(XxxFloatToInt(radius + 0.4995f)); }

DWORD CSiteMarks::GetChangeCount(int player) const {
  return player >= 0 && player < kPlayers ? m_ChangeCounts[static_cast<std::size_t>(player)] : 0;
}

const std::vector<SiteRecord*>& CSiteMarks::GetSites(int player) const {
  static const std::vector<SiteRecord*> none;
  return player >= 0 && player < kPlayers ? m_Sites[static_cast<std::size_t>(player)] : none;
}

void CSiteMarks::UnmarkAll(int player) {
  if (player < 0 || player >= kPlayers) return;
  ++m_ChangeCounts[static_cast<std::size_t>(player)];
  for (SiteRecord* record : m_Sites[static_cast<std::size_t>(player)]) UnmarkSite(*record);
}

void CSiteMarks::MarkAll(int player) {
  if (player < 0 || player >= kPlayers) return;
  ++m_ChangeCounts[static_cast<std::size_t>(player)];
  for (SiteRecord* record : m_Sites[static_cast<std::size_t>(player)]) MarkSite(*record);
}

void CSiteMarks::MarkSite(SiteRecord& record) {
  if (record.m_bMarked != 0) return;
  record.m_bMarked = 1;
  const SEntity* site = record.m_pEntity;
  if (site == nullptr || !m_Ground.HasOnBuildData(site)) return;
  const BYTE owner = m_Ground.GetOwner(site);
  if (owner >= kPlayers) return;
  const DWORD bit = 1u << owner;
  m_Ground.WalkMasks(site, MarkRange(m_Ground.GetRadius(site)), [bit](DWORD& mask) { mask |= bit; });
}

void CSiteMarks::UnmarkSite(SiteRecord& record) {
  if (record.m_bMarked == 0) return;
  record.m_bMarked = 0;
  const SEntity* site = record.m_pEntity;
  if (site == nullptr || !m_Ground.HasOnWorldData(site)) return;
  const BYTE owner = m_Ground.GetOwner(site);
  if (owner >= kPlayers) return;
  const DWORD bit = ~(1u << owner);
  m_Ground.WalkMasks(site, MarkRange(m_Ground.GetRadius(site)), [bit](DWORD& mask) { mask &= bit; });
}

void CSiteMarks::Reserve(SiteRecord& record) {
  if (record.m_bReserved != 0 || record.m_pEntity == nullptr) return;
  const BYTE owner = m_Ground.GetOwner(record.m_pEntity);
  if (owner >= kPlayers) return;
  record.m_bReserved = 1;
  // Release finds the list through this copy, so the record leaves the right list even if the
  // entity's owner has changed since.
  record.m_ucListedOwner = owner;
  UnmarkAll(owner);
  m_Sites[owner].push_back(&record);
  MarkAll(owner);
}

void CSiteMarks::Release(SiteRecord& record) {
  if (record.m_bReserved == 0) return;
  record.m_bReserved = 0;
  const BYTE owner = record.m_ucListedOwner;
  // The record must still be listed here, or its own bits would stay in the masks.
  UnmarkAll(owner);
  std::vector<SiteRecord*>& sites = m_Sites[owner];
  sites.erase(std::remove(sites.begin(), sites.end(), &record), sites.end());
  MarkAll(owner);
}
