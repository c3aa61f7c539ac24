/*
 * Read sizes m_Items from the count item and then fills one record per item block, while
 * WriteKeyed produces the same layout with names added. Identifiers have meaning only within their
 * block: 1000 is the count at section level but pszName inside an item, and 2000 is an item block
 * outside but dwUniqueId inside.
 */
#include "gamedata/tables/RDrFpList.h"

#include "gamedata/tables/GameDataTables.h"
#include "gamedata/tables/GameOrcSection.h"

void CRDrFpList::Read(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  GameOrcReadItems(
      pArchive, 1000, 2000,
      [&] {
        GameOrcResize(m_Items, context.CheckCount(pArchive->ReadUInt16()));
        return m_Items.GetCount();
      },
      [&](int i) {
        SRDrFpItem& item = m_Items[i];
        for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
          switch (id) {
            case 1000: pArchive->ReadString(item.pszName); break;
            case 2000: item.dwUniqueId = pArchive->ReadUInt32(); break;
            case 3000: item.dwId = pArchive->ReadUInt32(); break;
            default: pArchive->Skip(); break;
          }
        }
      });
}

void CRDrFpList::WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const {
  IPropertyArchive* pArchive = context.pArchive;
  pArchive->BeginBlock(dwSectionId, "R_Dr_Fp");
  // Written ahead of the items, since the reader skips item blocks that come before the count.
  pArchive->WriteUInt16(1000, "wNum", static_cast<WORD>(m_Items.GetCount()));
  for (const SRDrFpItem& item : m_Items) {
    pArchive->BeginBlock(2000, "Item");
    pArchive->WriteString(1000, "pszName", item.pszName);
    pArchive->WriteUInt32(2000, "dwUniqueId", item.dwUniqueId);
    pArchive->WriteUInt32(3000, "dwId", item.dwId);
    pArchive->EndBlock();
  }
  pArchive->EndBlock();
}
