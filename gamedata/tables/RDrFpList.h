// Sections 2000 and 3000 "R_Dr_Fp" of "Game.orc": two lists of named
// identifier pairs.
#pragma once

#include "core/containers/XxxDArray.h"
#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

struct SGameDataArchiveContext;

struct SRDrFpItem {
  CXxxString pszName;
  DWORD dwId = 0;
  DWORD dwUniqueId = 0;
};

class CRDrFpList {
 public:
  void Read(const SGameDataArchiveContext& context);
  void WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const;
  void Reset() { m_Items.DestroyAndFree(); }
  // Frees the items; the count goes with them (an item count without items
  // would hand out records that no longer exist).
  void Release() { m_Items.DestroyAndFree(); }
  void Swap(CRDrFpList& other) { m_Items.Swap(other.m_Items); }

  int GetCount() const { return m_Items.GetCount(); }
  SRDrFpItem* GetAt(int i) { return i >= 0 && i < GetCount() ? &m_Items[i] : nullptr; }
  const SRDrFpItem* GetAt(int i) const { return i >= 0 && i < GetCount() ? &m_Items[i] : nullptr; }
  SRDrFpItem* Add(const SRDrFpItem& item) { return m_Items.Add(item); }

 private:
  CXxxDArray<SRDrFpItem> m_Items;
};
