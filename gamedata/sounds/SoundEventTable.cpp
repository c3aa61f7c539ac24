/*
 * Reads and writes the default sound descriptors as a count under key 1000 followed by one block
 * under key 2000 for each record, whose fields the descriptor handles itself. Records are held by
 * value in one array, so the addresses the lookups return last until that array is resized or
 * released.
 */
#include "gamedata/sounds/SoundEventTable.h"

#include "gamedata/tables/GameDataTables.h"
#include "gamedata/tables/GameOrcSection.h"

void CSoundEventTable::Read(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  GameOrcReadItems(
      pArchive, 1000, 2000,
      [&] {
        GameOrcResize(m_Sounds, context.CheckCount(pArchive->ReadInt32()));
        return m_Sounds.GetCount();
      },
      [&](int i) { m_Sounds[i].ReadKeyed(pArchive); });
}

void CSoundEventTable::WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) {
  IPropertyArchive* pArchive = context.pArchive;
  pArchive->BeginBlock(dwSectionId, "Sound");
  pArchive->WriteInt32(1000, "iNumSoundEventTypes", m_Sounds.GetCount());
  for (SoundDesc& desc : m_Sounds) {
    pArchive->BeginBlock(2000, "SoundEvent");
    desc.WriteKeyed(pArchive);
    pArchive->EndBlock();
  }
  pArchive->EndBlock();
}

SoundDesc* CSoundEventTable::FindByUniqueId(DWORD dwUniqueId) {
  for (SoundDesc& desc : m_Sounds) {
    if (desc.dwUniqueId == dwUniqueId) return &desc;
  }
  return nullptr;
}

// Compares addresses, not contents: the first record gives 1, an equal copy elsewhere gives 0.
int CSoundEventTable::GetNumber(const SoundDesc* pDesc) const {
  if (pDesc == nullptr || m_Sounds.GetCount() == 0) return 0;
  for (int i = 0; i < m_Sounds.GetCount(); ++i) {
    if (&m_Sounds[i] == pDesc) return i + 1;
  }
  return 0;
}
