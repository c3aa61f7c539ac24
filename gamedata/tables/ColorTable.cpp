/*
 * Reads and writes the colours as keyed blocks, with a count under 1001 that sizes m_Items and one
 * block 2001 per colour.
 */
#include "gamedata/tables/ColorTable.h"

#include "gamedata/tables/GameDataTables.h"
#include "gamedata/tables/GameOrcSection.h"

void CColorTable::Read(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  GameOrcReadItems(
      pArchive, 1001, 2001,
      [&] {
        GameOrcResize(m_Items, context.CheckCount(pArchive->ReadUInt8()));
        // Returns the size the array really has after the count was checked.
        return m_Items.GetCount();
      },
      [&](int i) {
        SColorItem& item = m_Items[i];
        for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
          switch (id) {
            case 1000: item.dwColor = pArchive->ReadUInt32(); break;
            // The name is a fixed array of 32 bytes, so its size is passed to bound the read.
            case 2000: GameOrcReadFixedText(pArchive, item.pszName, sizeof(item.pszName)); break;
            default: pArchive->Skip(); break;
          }
        }
      });
}

void CColorTable::WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const {
  IPropertyArchive* pArchive = context.pArchive;
  pArchive->BeginBlock(dwSectionId, "dwId");
  // The count is stored in one byte, so the table may hold at most 255 colours.
  pArchive->WriteUInt8(1001, "ucNum", static_cast<BYTE>(m_Items.GetCount()));
  for (const SColorItem& item : m_Items) {
    pArchive->BeginBlock(2001, "Item");
    pArchive->WriteUInt32(1000, "dwColor", item.dwColor);
    pArchive->WriteString(2000, "pszName", item.pszName);
    pArchive->EndBlock();
  }
  pArchive->EndBlock();
}
