// Section 4001 "DamageResistances" of "Game.orc".
#pragma once

#include "core/containers/XxxDArray.h"
#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

struct SGameDataArchiveContext;
class CW3Texture;

// An image given by its path in the texture path list.
struct SDamageResistanceTypeIcon {
  CXxxString strTextureName;
  DWORD dwValue = 0;
  int iTextureIndex = 0;  // 1-based; 0 = no icon
  CW3Texture* pTexture = nullptr;  // loaded, not stored
};

struct SDamageResistanceType {
  DWORD dwUniqueId = 0;
  DWORD dwId = 0;
  CXxxString strName;
  CXxxString strTooltip;
  SDamageResistanceTypeIcon Icon;
};

class CDamageResistanceTable {
 public:
  // Needs context.pTables for the icon paths (an icon is skipped without).
  void Read(const SGameDataArchiveContext& context);
  void WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const;
  void Reset() { m_Items.DestroyAndFree(); }
  void Release() { m_Items.DestroyAndFree(); }
  void Swap(CDamageResistanceTable& other) { m_Items.Swap(other.m_Items); }
  void CopyFrom(const CDamageResistanceTable& other) { m_Items.Assign(other.m_Items); }
  // When n differs from the count: all records freed, n new ones made.
  SDamageResistanceType* Resize(int n);

  int GetCount() const { return m_Items.GetCount(); }
  SDamageResistanceType* GetAt(int i) { return i >= 0 && i < GetCount() ? &m_Items[i] : nullptr; }
  const SDamageResistanceType* GetAt(int i) const { return i >= 0 && i < GetCount() ? &m_Items[i] : nullptr; }

 private:
  CXxxDArray<SDamageResistanceType> m_Items;
};
