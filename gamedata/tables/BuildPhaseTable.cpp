/*
 * Reads and writes build phases in keyed form, from the table down through each phase record and
 * its steps to the object keys. Fields are found by number, unknown ones are skipped, and most
 * zero or empty values are left out on writing. Reading therefore relies on fresh records that
 * already hold the defaults. Objects are stored as path text and turned into numbers through the
 * shared tables.
 */
#include "gamedata/tables/BuildPhaseTable.h"

#include "gamedata/tables/GameDataTables.h"
#include "gamedata/tables/GameOrcSection.h"

namespace {

// The buffer an object name is read into.
constexpr int kBuildPhaseNameBufferSize = 520;

}  // namespace

// Identifier 0 ends the block. Apart from dwObject nothing is reset, so a key absent from the data
// leaves the animation fields as they were.
void SBuildPhaseObjectKey::ReadKeyed(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  dwObject = 0;
  for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
    switch (id) {
      case 20: {
        char buffer[kBuildPhaseNameBufferSize] = {};
        pArchive->ReadText(buffer, kBuildPhaseNameBufferSize);
        // Ensures an end for a text that fills the buffer, so at most 519 characters are used.
        buffer[kBuildPhaseNameBufferSize - 1] = '\0';
        if (context.pTables != nullptr) dwObject = static_cast<DWORD>(context.pTables->AddObjectPath(buffer));
        break;
      }
      case 30: iAnimIndex = pArchive->ReadInt32(); break;
      case 40: pArchive->ReadString(strAnimName); break;
      default: pArchive->Skip(); break;
    }
  }
}

void SBuildPhaseObjectKey::WriteKeyed(const SGameDataArchiveContext& context) const {
  IPropertyArchive* pArchive = context.pArchive;
  // Number 0 stands for no object and is left out; the reader's reset to 0 restores it.
  if (dwObject != 0) {
    const char* name = context.pTables != nullptr ? context.pTables->GetObjectPath(static_cast<int>(dwObject)) : "";
    pArchive->WriteString(20, "iW3ObjectIndex", name != nullptr ? name : "");
  }
  if (iAnimIndex != 0) pArchive->WriteInt32(30, "iAnimIndex", iAnimIndex);
  if (strAnimName.GetLength() > 0) pArchive->WriteString(40, "strAnimName", strAnimName);
}

// Fills a new array and swaps it in last, so a throw on the way leaves the old phases whole. With
// 3 phases, keep set and n = 5, the first 3 are copied and 2 default ones follow; n = 2 keeps the
// first 2.
void SBuildPhase::SetPhaseCount(int n, bool keep) {
  if (n <= 0) {
    Phases.DestroyAndFree();
    return;
  }
  CXxxDArray<SBuildPhaseStep> fresh;
  fresh.Reserve(n);
  for (int i = 0; i < n; ++i) fresh.Add(keep && i < Phases.GetCount() ? Phases[i] : SBuildPhaseStep());
  Phases.Swap(fresh);
}

void SBuildPhase::Release() {
  pszName = CXxxString();
  pszGroup = CXxxString();
  Phases.DestroyAndFree();
}

// The count (41) has to come before the phase blocks (51), because it creates the slots they fill
// in order. With a count of 2, a third block is skipped; with a count of 3 and two blocks, the
// last step keeps its defaults.
void SBuildPhase::ReadKeyed(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  int filled = 0;
  for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
    switch (id) {
      case 10: dwUniqueId = pArchive->ReadUInt32(); break;
      case 20: pArchive->ReadString(pszName); break;
      case 30: pArchive->ReadString(pszGroup); break;
      case 35: ucFlags = pArchive->ReadUInt8(); break;
      case 41:
        SetPhaseCount(context.CheckCount(pArchive->ReadInt32()), false);
        // A repeated count replaces all steps, so filling starts over at the first.
        filled = 0;
        break;
      case 51:
        if (filled < Phases.GetCount()) {
          SBuildPhaseStep& step = Phases[filled++];
          for (DWORD sub = pArchive->ReadNextId(); sub != 0; sub = pArchive->ReadNextId()) {
            switch (sub) {
              case 10: step.StartEffect.ReadKeyed(context); break;
              case 20: step.dwStartEffectDuration = pArchive->ReadUInt32(); break;
              case 25: step.dwFlags = pArchive->ReadUInt32(); break;
              case 30: step.Object.ReadKeyed(context); break;
              default: pArchive->Skip(); break;
            }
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

// The identifier and the name are always written, the other plain fields when they differ from
// zero or empty.
void SBuildPhase::WriteKeyed(const SGameDataArchiveContext& context, DWORD dwBlockId) const {
  IPropertyArchive* pArchive = context.pArchive;
  pArchive->BeginBlock(dwBlockId, "BuildPhase");
  pArchive->WriteUInt32(10, "dwUniqueId", dwUniqueId);
  pArchive->WriteString(20, "pszName", pszName);
  if (pszGroup.GetLength() > 0) pArchive->WriteString(30, "pszGroup", pszGroup);
  if (ucFlags != 0) pArchive->WriteUInt8(35, "ucFlags", ucFlags);
  // Must precede the phase blocks, since the reader drops phases it has no slot for.
  if (Phases.GetCount() > 0) pArchive->WriteInt32(41, "iNumPhases", Phases.GetCount());
  for (const SBuildPhaseStep& step : Phases) {
    pArchive->BeginBlock(51, "Phase");
    pArchive->BeginBlock(10, "StartEffect");
    step.StartEffect.WriteKeyed(context);
    pArchive->EndBlock();
    if (step.dwStartEffectDuration != 0) pArchive->WriteUInt32(20, "dwStartEffectDuration", step.dwStartEffectDuration);
    if (step.dwFlags != 0) pArchive->WriteUInt32(25, "dwFlags", step.dwFlags);
    // The block is opened and closed here because the object key writes just its fields; an empty
    // key still leaves an empty block.
    pArchive->BeginBlock(30, "Object");
    step.Object.WriteKeyed(context);
    pArchive->EndBlock();
    pArchive->EndBlock();
  }
  pArchive->EndBlock();
}

void CBuildPhaseTable::WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const {
  // An empty table leaves no section at all, not even a count of 0.
  if (m_Items.GetCount() == 0) return;
  IPropertyArchive* pArchive = context.pArchive;
  pArchive->BeginBlock(dwSectionId, "BuildPhases");
  pArchive->WriteInt32(10, "iNumBuildPhases", m_Items.GetCount());
  for (const SBuildPhase& phase : m_Items) phase.WriteKeyed(context, 20);
  pArchive->EndBlock();
}

SBuildPhase* CBuildPhaseTable::FindByUniqueId(DWORD dwUniqueId) {
  int i = FindIndexByUniqueId(dwUniqueId);
  return i >= 0 ? &m_Items[i] : nullptr;
}

// A negative result means no match, which FindByUniqueId turns into null.
int CBuildPhaseTable::FindIndexByUniqueId(DWORD dwUniqueId) const {
  return GameOrcIndexOfUniqueId(m_Items, dwUniqueId);
}
