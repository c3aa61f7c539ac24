/*
 * Holds the seasons of the game data in one array and moves them in and out of a keyed archive.
 * Reading sizes the array from the count chunk and then fills one record per season block, which
 * is why writing puts the count out first. The lookups by identifier search the same array and
 * give an index or a pointer into it.
 */
#include "gamedata/tables/SeasonTable.h"

#include <cstring>

#include "gamedata/tables/GameDataTables.h"
#include "gamedata/tables/GameOrcSection.h"

void CSeasonTable::Read(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  GameOrcReadItems(
      pArchive, 10, 20,
      [&] {
        GameOrcResize(m_Seasons, context.CheckCount(pArchive->ReadInt32()));
        return m_Seasons.GetCount();
      },
      [&](int i) {
        SSeason& season = m_Seasons[i];
        // Id 0 ends the season's block. A chunk that is missing leaves its member as it was, and
        // an unknown one is skipped.
        for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
          switch (id) {
            case 10: GameOrcReadFixedText(pArchive, season.szName, sizeof(season.szName)); break;
            // This text does not last: once the items are read, the loop below replaces it with
            // szName.
            case 20: GameOrcReadFixedText(pArchive, season.szDirName, sizeof(season.szDirName)); break;
            case 30: season.dwUniqueId = pArchive->ReadUInt32(); break;
            default: pArchive->Skip(); break;
          }
        }
      });
  // The folder of a season is named after the season.
  for (SSeason& season : m_Seasons) GameOrcCopyFixedText(season.szDirName, sizeof(season.szDirName), season.szName);
}

void CSeasonTable::WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const {
  IPropertyArchive* pArchive = context.pArchive;
  pArchive->BeginBlock(dwSectionId, "Seasons");
  pArchive->WriteInt32(10, "iNumSeasons", m_Seasons.GetCount());
  for (const SSeason& season : m_Seasons) {
    pArchive->BeginBlock(20, "Season");
    pArchive->WriteString(10, "szName", season.szName);
    pArchive->WriteString(20, "szDirName", season.szDirName);
    pArchive->WriteUInt32(30, "dwUniqueId", season.dwUniqueId);
    pArchive->EndBlock();
  }
  pArchive->EndBlock();
}

int CSeasonTable::FindIndexByUniqueId(DWORD dwUniqueId) const {
  return GameOrcIndexOfUniqueId(m_Seasons, dwUniqueId);
}

const SSeason* CSeasonTable::FindByUniqueId(DWORD dwUniqueId) const {
  // A negative index means not found and must be tested before the array is touched.
  int i = FindIndexByUniqueId(dwUniqueId);
  return i >= 0 ? &m_Seasons[i] : nullptr;
}

DWORD CSeasonTable::GetDefaultSeasonId() const { return m_Seasons.GetCount() > 0 ? m_Seasons[0].dwUniqueId : 0; }
