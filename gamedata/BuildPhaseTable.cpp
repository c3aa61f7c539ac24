/*
 * Turns the table of build phases into keyed archive blocks and back, and looks records up by
 * their unique id. Reading and writing share numeric ids at three nested levels (table, record,
 * step), so an id changed on one side must change on the other. On both levels with a list, the
 * count is written ahead of the elements.
 */
#include "gamedata/BuildPhaseTable.h"

#include "gamedata/GameDataTables.h"
#include "gamedata/GameOrcSection.h"

void SBuildPhase::ReadKeyed(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  SBuildPhase& phase = *this;
  // The record's own fields come first; its phase list shares the walk.
  int available = 0;
  int filled = 0;
  for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
    switch (id) {
      case 10: phase.dwUniqueId = pArchive->ReadUInt32(); break;
      case 20: pArchive->ReadString(phase.pszName); break;
      case 30: pArchive->ReadString(phase.pszGroup); break;
      case 35: phase.ucFlags = pArchive->ReadUInt8(); break;
      case 41:
        // The count must arrive before the steps: until it does, available is 0 and each step is
        // skipped. With a count of 2 and three step blocks, the first two fill indices 0 and 1 and
        // the third is skipped.
        GameOrcResize(phase.Phases, context.CheckCount(pArchive->ReadInt32()));
        available = phase.Phases.GetCount();
        filled = 0;
        break;
      case 51:
        if (filled < available) {
          SBuildPhaseStep& step = phase.Phases[filled++];
          // This inner walk uses up the step's ids to its closing 0, so the outer loop resumes at
          // the record's next id.
          for (DWORD sub = pArchive->ReadNextId(); sub != 0; sub = pArchive->ReadNextId()) {
            if (sub == 20) step.dwStartEffectDuration = pArchive->ReadUInt32();
            else if (sub == 25) step.dwFlags = pArchive->ReadUInt32();
            else pArchive->Skip();
          }
        } else {
          pArchive->Skip();
        }
        break;
      default: pArchive->Skip(); break;
    }
  }
}

void CBuildPhaseTable::Read(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  GameOrcReadItems(
      pArchive, 10, 20,
      [&] {
        GameOrcResize(m_Items, context.CheckCount(pArchive->ReadInt32()));
        return m_Items.GetCount();
      },
      [&](int i) { m_Items[i].ReadKeyed(context); });
}

void SBuildPhase::WriteKeyed(IPropertyArchive* pArchive, DWORD dwBlockId) const {
  pArchive->BeginBlock(dwBlockId, "BuildPhase");
  pArchive->WriteUInt32(10, "dwUniqueId", dwUniqueId);
  pArchive->WriteString(20, "pszName", pszName);
  if (pszGroup.GetLength() > 0) pArchive->WriteString(30, "pszGroup", pszGroup);
  if (ucFlags != 0) pArchive->WriteUInt8(35, "ucFlags", ucFlags);
  if (Phases.GetCount() > 0) pArchive->WriteInt32(41, "iNumPhases", Phases.GetCount());
  for (const SBuildPhaseStep& step : Phases) {
    // Written even when both fields are 0, since steps are matched by order: for durations 0 and
    // 500, the empty first block keeps 500 at index 1.
    pArchive->BeginBlock(51, "Phase");
    if (step.dwStartEffectDuration != 0) pArchive->WriteUInt32(20, "dwStartEffectDuration", step.dwStartEffectDuration);
    if (step.dwFlags != 0) pArchive->WriteUInt32(25, "dwFlags", step.dwFlags);
    pArchive->EndBlock();
  }
  pArchive->EndBlock();
}

void CBuildPhaseTable::WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const {
  // An empty table leaves no section at all, not one with a count of 0.
  if (m_Items.GetCount() == 0) return;
  IPropertyArchive* pArchive = context.pArchive;
  pArchive->BeginBlock(dwSectionId, "BuildPhases");
  pArchive->WriteInt32(10, "iNumBuildPhases", m_Items.GetCount());
  for (const SBuildPhase& phase : m_Items) phase.WriteKeyed(pArchive, 20);
  pArchive->EndBlock();
}

// The result points into m_Items, not to a copy; null when the index is negative.
SBuildPhase* CBuildPhaseTable::FindByUniqueId(DWORD dwUniqueId) {
  int i = FindIndexByUniqueId(dwUniqueId);
  return i >= 0 ? &m_Items[i] : nullptr;
}

int CBuildPhaseTable::FindIndexByUniqueId(DWORD dwUniqueId) const {
  return GameOrcIndexOfUniqueId(m_Items, dwUniqueId);
}
