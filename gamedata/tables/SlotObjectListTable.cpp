/*
 * Reads and writes lists of objects with their rotation, offset and scale ranges as nested keyed
 * blocks. The table reads a count and hands each list block to the list, which in turn hands each
 * object block to the object. Both list methods wrap the archive and the name tables in a local
 * shell archive, through which the object's 3D-object name is turned into an index and back.
 * Values are matched by chunk id, so the ids used in a read and in the matching write have to
 * agree.
 */
#include "gamedata/tables/SlotObjectListTable.h"

#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/GameDataTables.h"
#include "gamedata/tables/GameOrcSection.h"
#include "gamedata/entities/ShellArchive.h"

void SSlotObject::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  WriteUInt8If(a, 10, "ucFlags", ucFlags);
  WriteUInt8If(a, 15, "cDeleteAtDestroyPhase", cDeleteAtDestroyPhase);
  // The 1.0f given here is the same as the member's initial value in SSlotObject. The two must
  // stay equal, or a chance left out of the archive would read back as something else.
  WriteFloatIf(a, 20, "fChance", fChance, 1.0f);
  WriteObjectName(ar, 30, "iW3ObjectIndex", iW3ObjectIndex);
  WriteInt32If(a, 40, "iAnimIndex", iAnimIndex);
  WriteStringIf(a, 50, "strAnimName", strAnimName);
}

void SSlotObject::ReadKeyed(SShellArchive& ar) {
  // The handler answers true for a chunk it has consumed and false for an id it does not know,
  // which leaves that chunk to ReadElements. A chunk that is absent leaves its member unchanged.
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 10: ucFlags = ar.Ar().ReadUInt8(); return true;
      case 15: cDeleteAtDestroyPhase = ar.Ar().ReadUInt8(); return true;
      case 20: fChance = ar.Ar().ReadFloat(); return true;
      case 30: iW3ObjectIndex = ReadObjectName(ar); return true;
      case 40: iAnimIndex = ar.Ar().ReadInt32(); return true;
      case 50: ar.Ar().ReadString(strAnimName); return true;
      default: return false;
    }
  });
}

namespace {

// The vectors of a list in their written order (blocks with ids 10/20/30).
using Vector3 = float[3];
// One row per vector serves both directions: ReadKeyed searches it by id and WriteKeyed walks it
// in order. For id 80 the member pointer selects vOffset of the list at hand. A new vector needs
// only a row here, with an id that the switch in ReadKeyed does not use, because the rows are
// tried first.
const struct {
  DWORD dwId;
  const char* pszKey;
  Vector3 SSlotObjectList::*pMember;
} kVectors[] = {
    {41, "vRotate", &SSlotObjectList::vRotate},
    {51, "vRotateDelta", &SSlotObjectList::vRotateDelta},
    {61, "vRotateRangeMin", &SSlotObjectList::vRotateRangeMin},
    {71, "vRotateRangeMax", &SSlotObjectList::vRotateRangeMax},
    {80, "vOffset", &SSlotObjectList::vOffset},
    {90, "vOffsetRangeMin", &SSlotObjectList::vOffsetRangeMin},
    {100, "vOffsetRangeMax", &SSlotObjectList::vOffsetRangeMax},
};

}  // namespace

void SSlotObjectList::ReadKeyed(const SGameDataArchiveContext& context) {
  // The shell archive keeps only a pointer to this local object, so neither may outlive the call.
  CGameDataShellTables tables(context.pTables, 0);
  SShellArchive ar;
  ar.pArchive = context.pArchive;
  ar.pTables = &tables;
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    for (const auto& vector : kVectors) {
      if (id == vector.dwId) {
        ReadVectorBlock(ar, this->*vector.pMember, kVectorIds10);
        return true;
      }
    }
    switch (id) {
      case 10: dwUniqueId = a.ReadUInt32(); return true;
      case 20: a.ReadString(strName); return true;
      // The byte is taken as signed: 0xFF in the archive becomes -1 here, and the cast in
      // WriteKeyed turns it back into 0xFF.
      case 30: cFlags = static_cast<signed char>(a.ReadUInt8()); return true;
      case 111: fScale = a.ReadFloat(); return true;
      case 121: fScaleRangeMin = a.ReadFloat(); return true;
      case 131: fScaleRangeMax = a.ReadFloat(); return true;
      // The count only reserves room; the number of objects comes from the blocks with id 150.
      // With a count of 5 and six blocks, six objects are kept. A list that already has objects is
      // added to, not replaced.
      case 140: objects.reserve(objects.size() + static_cast<size_t>(context.CheckCount(a.ReadInt32()))); return true;
      // The object joins the list before it is read, so it starts from its default values, and if
      // the read throws it stays in the list partly filled.
      case 150: objects.emplace_back().ReadKeyed(ar); return true;
      default: return false;
    }
  });
}

void SSlotObjectList::WriteKeyed(const SGameDataArchiveContext& context, DWORD dwBlockId) const {
  CGameDataShellTables tables(context.pTables, 0);
  SShellArchive ar;
  ar.pArchive = context.pArchive;
  ar.pTables = &tables;
  IPropertyArchive& a = ar.Ar();
  a.BeginBlock(dwBlockId, "SlotObjectList");
  a.WriteUInt32(10, "dwUniqueId", dwUniqueId);
  a.WriteString(20, "strName", strName);
  WriteUInt8If(a, 30, "cFlags", static_cast<BYTE>(cFlags));
  for (const auto& vector : kVectors) {
    WriteVectorBlock(ar, vector.dwId, vector.pszKey, this->*vector.pMember, kVectorIds10);
  }
  WriteFloatIf(a, 111, "fScale", fScale, 1.0f);
  WriteFloatIf(a, 121, "fScaleRangeMin", fScaleRangeMin);
  WriteFloatIf(a, 131, "fScaleRangeMax", fScaleRangeMax);
  WriteInt32If(a, 140, "iNumObjects", static_cast<LONG>(objects.size()));
  for (const SSlotObject& object : objects) {
    a.BeginBlock(150, "Object");
    object.WriteKeyed(ar);
    a.EndBlock();
  }
  a.EndBlock();
}

void CSlotObjectListTable::Read(const SGameDataArchiveContext& context) {
  IPropertyArchive* pArchive = context.pArchive;
  GameOrcReadItems(
      pArchive, 10, 20,
      [&] {
        // The count is checked before the array is sized, and the size returned is that of the
        // array itself.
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
  for (const SSlotObjectList& list : m_Items) list.WriteKeyed(context, 20);
  pArchive->EndBlock();
}

SSlotObjectList* CSlotObjectListTable::FindByUniqueId(DWORD dwUniqueId) {
  const int i = GameOrcIndexOfUniqueId(m_Items, dwUniqueId);
  // The pointer leads into the table's own array; an unknown identifier gives null.
  return i >= 0 ? &m_Items[i] : nullptr;
}
