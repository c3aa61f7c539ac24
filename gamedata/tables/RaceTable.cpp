/*
 * Reads and writes the race records through one archive interface. CRaceTable::Read lets the count
 * item size the array, then ReadRace fills one record per item block, starting from the defaults
 * of SRace. WriteKeyed leaves out optional fields that equal those defaults, so a reader gets them
 * back from the fresh record. The searches give an index, or -1, for use with GetAt.
 */
#include "gamedata/tables/RaceTable.h"

#include <cstring>

#include "gamedata/tables/GameDataTables.h"
#include "gamedata/tables/GameOrcSection.h"

namespace {

const char* const kXpMultiplierKeys[5] = {"fXpMultiplier1", "fXpMultiplier2", "fXpMultiplier3", "fXpMultiplier4",
                                          "fXpMultiplier5"};
// Entry i pairs with kXpMultiplierKeys[i] and must equal 100 + 10 * i, because ReadRace computes
// the index from the identifier.
constexpr DWORD kXpMultiplierIds[5] = {100, 110, 120, 130, 140};

void ReadRace(IPropertyArchive* pArchive, SRace& race) {
  for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
    switch (id) {
      case 1000: GameOrcReadFixedText(pArchive, race.szName, sizeof(race.szName)); break;
      case 2000: race.dwUniqueId = pArchive->ReadUInt32(); break;
      case 3000: race.dwIndex = pArchive->ReadUInt32(); break;
      case 50: race.dwDefaultSupportedHeadroom = pArchive->ReadUInt32(); break;
      case 60: race.dwMaxHeadRoom = pArchive->ReadUInt32(); break;
      case 100: case 110: case 120: case 130: case 140:
        // Identifier 120 gives (120 - 100) / 10 = 2, the third multiplier.
        race.fXpMultiplier[(id - 100) / 10] = pArchive->ReadFloat();
        break;
      default: pArchive->Skip(); break;
    }
  }
}

}  // namespace

void CRaceTable::Read(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  GameOrcReadItems(
      pArchive, 1000, 2000,
      [&] {
        GameOrcResize(m_Races, context.CheckCount(pArchive->ReadInt32()));
        return m_Races.GetCount();
      },
      [&](int i) { ReadRace(pArchive, m_Races[i]); });
}

void CRaceTable::WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const {
  IPropertyArchive* pArchive = context.pArchive;
  pArchive->BeginBlock(dwSectionId, "Races");
  // The count must precede the records: GameOrcReadItems skips item blocks until a count has made
  // room.
  pArchive->WriteInt32(1000, "iNumRaces", m_Races.GetCount());
  for (const SRace& race : m_Races) {
    pArchive->BeginBlock(2000, "Race");
    pArchive->WriteString(1000, "szName", race.szName);
    pArchive->WriteUInt32(2000, "dwUniqueId", race.dwUniqueId);
    pArchive->WriteUInt32(3000, "dwIndex", race.dwIndex);
    if (race.dwDefaultSupportedHeadroom != 0)
      pArchive->WriteUInt32(50, "dwDefaultSupportedHeadroom", race.dwDefaultSupportedHeadroom);
    if (race.dwMaxHeadRoom != 150) pArchive->WriteUInt32(60, "dwMaxHeadRoom", race.dwMaxHeadRoom);
    for (int i = 0; i < 5; ++i) {
      if (race.fXpMultiplier[i] != 1.0f) pArchive->WriteFloat(kXpMultiplierIds[i], kXpMultiplierKeys[i], race.fXpMultiplier[i]);
    }
    pArchive->EndBlock();
  }
  pArchive->EndBlock();
}

int CRaceTable::FindByUniqueId(DWORD dwUniqueId) const { return GameOrcIndexOfUniqueId(m_Races, dwUniqueId); }

// The match is exact and case-sensitive, and the first of several equal names wins.
int CRaceTable::FindByName(const char* pszName) const {
  if (pszName == nullptr) return -1;
  for (int i = 0; i < m_Races.GetCount(); ++i) {
    if (std::strcmp(m_Races[i].szName, pszName) == 0) return i;
  }
  return -1;
}
