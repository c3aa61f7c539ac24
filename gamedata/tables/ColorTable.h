// Section 0x1020000 (block key "dwId") of "Game.orc": the named colours.
#pragma once

#include "core/containers/XxxDArray.h"
#include "platform/win32/Win32Types.h"

struct SGameDataArchiveContext;

struct SColorItem {
  char pszName[32] = {};
  DWORD dwColor = 0;
};

class CColorTable {
 public:
  void Read(const SGameDataArchiveContext& context);
  void WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const;
  void Reset() { m_Items.DestroyAndFree(); }
  void Release() { m_Items.DestroyAndFree(); }
  void Swap(CColorTable& other) { m_Items.Swap(other.m_Items); }

  int GetCount() const { return m_Items.GetCount(); }
  SColorItem* GetAt(int i) { return i >= 0 && i < GetCount() ? &m_Items[i] : nullptr; }
  const SColorItem* GetAt(int i) const { return i >= 0 && i < GetCount() ? &m_Items[i] : nullptr; }
  SColorItem* Add(const SColorItem& item) { return m_Items.Add(item); }

  // Two bytes the file does not carry; set by the game data after loading.
  BYTE m_ucExtra[2] = {};

 private:
  CXxxDArray<SColorItem> m_Items;
};
