/*
 * Moves the slot object lists between memory and an archive of numbered values. The table's block
 * holds the item count under 10, then a block under 20 for each list, whose fields the list itself
 * reads and writes under 10, 20 and 30. Those numbers must agree between reading and writing, and
 * the count comes first because it sizes the array.
 */
#include "gamedata/SlotObjectListTable.h"

#include "gamedata/GameDataTables.h"
#include "gamedata/GameOrcSection.h"

void SSlotObjectList::ReadKeyed(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  // Identifier 0 ends the block. Fields may come in any order, and one that is absent keeps the
  // value it had.
  for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
    switch (id) {
      case 10: dwUniqueId = pArchive->ReadUInt32(); break;
      case 20: pArchive->ReadString(strName); break;
      case 30: cFlags = pArchive->ReadInt8(); break;
      default: pArchive->Skip(); break;
    }
  }
}

void SSlotObjectList::WriteKeyed(IPropertyArchive* pArchive, DWORD dwBlockId) const {
  pArchive->BeginBlock(dwBlockId, "SlotObjectList");
  pArchive->WriteUInt32(10, "dwUniqueId", dwUniqueId);
  pArchive->WriteString(20, "strName", strName);
  pArchive->WriteInt8(30, "cFlags", cFlags);
  pArchive->EndBlock();
}

void CSlotObjectListTable::Read(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  GameOrcReadItems(
      pArchive, 10, 20,
      [&] {
        GameOrcResize(m_Items, context.CheckCount(pArchive->ReadInt32()));
        return m_Items.GetCount();
      },
      [&](int i) { m_Items[i].ReadKeyed(context); });
}

void CSlotObjectListTable::WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const {
  if (m_Items.GetCount() == 0) return;
  IPropertyArchive* pArchive = context.pArchive;
  pArchive->BeginBlock(dwSectionId, "SlotObjectLists");
  pArchive->WriteInt32(10, "iNumSlotObjectLists", m_Items.GetCount());
  for (const SSlotObjectList& list : m_Items) list.WriteKeyed(pArchive, 20);
  pArchive->EndBlock();
}

SSlotObjectList* CSlotObjectListTable::FindByUniqueId(DWORD dwUniqueId) {
  for (SSlotObjectList& list : m_Items) {
    // With duplicate identifiers the first list in table order is the one found.
    if (list.dwUniqueId == dwUniqueId) return &list;
  }
  return nullptr;
}
