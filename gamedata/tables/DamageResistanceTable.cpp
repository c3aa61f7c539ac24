/*
 * Reads and writes the damage resistance types as keyed blocks, a count followed by one block per
 * type. Icons are texture indices in memory but paths in the file, so both directions need the
 * game data tables from the context to translate them.
 */
#include "gamedata/tables/DamageResistanceTable.h"

#include "gamedata/tables/GameDataTables.h"
#include "gamedata/tables/GameOrcSection.h"

// A negative count is taken as 0. When the count is unchanged, the items keep their values and
// addresses; otherwise use the returned pointer, not an earlier one.
SDamageResistanceType* CDamageResistanceTable::Resize(int n) {
  if (n < 0) n = 0;
  if (n != m_Items.GetCount()) GameOrcResize(m_Items, n);
  return m_Items.GetData();
}

void CDamageResistanceTable::Read(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  GameOrcReadItems(
      pArchive, 10, 20,
      [&] {
        Resize(context.CheckCount(pArchive->ReadInt32()));
        return m_Items.GetCount();
      },
      [&](int i) {
        SDamageResistanceType& item = m_Items[i];
        for (DWORD id = pArchive->ReadNextId(); id != 0; id = pArchive->ReadNextId()) {
          switch (id) {
            case 10: item.dwUniqueId = pArchive->ReadUInt32(); break;
            case 20: item.dwId = pArchive->ReadUInt32(); break;
            case 30: pArchive->ReadString(item.strName); break;
            case 40: pArchive->ReadString(item.strTooltip); break;
            case 50:
              // Without tables the path cannot become an index, so the value is skipped and the
              // icon keeps its present index.
              if (context.pTables != nullptr) {
                item.Icon.iTextureIndex = context.pTables->ReadTexturePath(context);
              } else {
                pArchive->Skip();
              }
              break;
            default: pArchive->Skip(); break;
          }
        }
      });
}

void CDamageResistanceTable::WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const {
  IPropertyArchive* pArchive = context.pArchive;
  pArchive->BeginBlock(dwSectionId, "DamageResistances");
  pArchive->WriteInt32(10, "iNum", m_Items.GetCount());
  for (const SDamageResistanceType& item : m_Items) {
    pArchive->BeginBlock(20, "Item");
    pArchive->WriteUInt32(10, "dwUniqueId", item.dwUniqueId);
    pArchive->WriteUInt32(20, "dwId", item.dwId);
    pArchive->WriteString(30, "strName", item.strName);
    if (item.strTooltip.GetLength() > 0) pArchive->WriteString(40, "strTooltip", item.strTooltip);
    // An index of 0 or below means no icon and writes nothing.
    if (item.Icon.iTextureIndex > 0 && context.pTables != nullptr)
      pArchive->WriteString(50, "Icon", context.pTables->GetTexturePath(item.Icon.iTextureIndex));
    pArchive->EndBlock();
  }
  pArchive->EndBlock();
}
