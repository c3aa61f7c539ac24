// Section 4800 "SlotObjectLists" of "Game.orc".
#pragma once

#include <vector>

#include "core/containers/XxxDArray.h"
#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

struct CW3ObjectInstance;
class IPropertyArchive;
struct SGameDataArchiveContext;
struct SShellArchive;

// One object of a slot object list.
struct SSlotObject {
  LONG iAnimIndex = 0;
  CXxxString strAnimName;
  CW3ObjectInstance* pObject = nullptr;  // loaded, not stored
  LONG iW3ObjectIndex = 0;               // 1-based 3D-object name position
  BYTE ucFlags = 0;
  BYTE cDeleteAtDestroyPhase = 0;  // the destroy phase at which the object is deleted
  float fChance = 1.0f;

  // Contents of the "Object" block that the caller opened / entered.
  void WriteKeyed(SShellArchive& ar) const;
  void ReadKeyed(SShellArchive& ar);
};

// One list of slot objects with their rotation, offset and scale ranges.
struct SSlotObjectList {
  CXxxString strName;
  DWORD dwUniqueId = 0;
  signed char cFlags = 0;
  float vRotate[3] = {0, 0, 0};
  float vRotateDelta[3] = {0, 0, 0};
  float vRotateRangeMin[3] = {0, 0, 0};
  float vRotateRangeMax[3] = {0, 0, 0};
  float vOffset[3] = {0, 0, 0};
  float vOffsetRangeMin[3] = {0, 0, 0};
  float vOffsetRangeMax[3] = {0, 0, 0};
  float fScale = 1.0f;
  float fScaleRangeMin = 0;
  float fScaleRangeMax = 0;
  std::vector<SSlotObject> objects;

  // Reads the contents of the entered "SlotObjectList" block; object names
  // go to the 3D-object list of the context's tables (position 0 without
  // tables). Damage throws CVrnException 0x80048811.
  void ReadKeyed(const SGameDataArchiveContext& context);
  // Writes the list as one block (id, "SlotObjectList").
  void WriteKeyed(const SGameDataArchiveContext& context, DWORD dwBlockId) const;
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
  SSlotObjectList* GetAt(int i) { return i >= 0 && i < GetCount() ? &m_Items[i] : nullptr; }
  SSlotObjectList* Add(const SSlotObjectList& list) { return m_Items.Add(list); }
  SSlotObjectList* FindByUniqueId(DWORD dwUniqueId);

 private:
  CXxxDArray<SSlotObjectList> m_Items;
};
