// Section 4800 "SlotObjectLists" of "Game.orc".
#pragma once

#include "core/XxxDArray.h"
#include "core/XxxString.h"
#include "platform/win32/Win32Types.h"

class IPropertyArchive;
struct SGameDataArchiveContext;

struct SSlotObjectList {
  CXxxString strName;
  DWORD dwUniqueId = 0;
  // Stored as a signed 8-bit value, so it ranges from -128 to 127.
  signed char cFlags = 0;

  void ReadKeyed(const SGameDataArchiveContext& context);
  void WriteKeyed(IPropertyArchive* pArchive, DWORD dwBlockId) const;
};

class CSlotObjectListTable {
 public:
  void Read(const SGameDataArchiveContext& context);
  // Writes nothing at all for an empty table.
  void WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const;
  void Reset() { m_Items.DestroyAndFree(); }
  void Release() { m_Items.DestroyAndFree(); }
  void Swap(CSlotObjectListTable& other) { m_Items.Swap(other.m_Items); }

  int GetCount() const { return m_Items.GetCount(); }
  // An index below 0 or from GetCount() on answers null instead of reaching outside the array. The
  // pointer refers to the item inside m_Items, so it must not be used after Reset or Release.
  SSlotObjectList* GetAt(int i) { return i >= 0 && i < GetCount() ? &m_Items[i] : nullptr; }
  SSlotObjectList* Add(const SSlotObjectList& list) { return m_Items.Add(list); }
  SSlotObjectList* FindByUniqueId(DWORD dwUniqueId);

 private:
  CXxxDArray<SSlotObjectList> m_Items;
};
