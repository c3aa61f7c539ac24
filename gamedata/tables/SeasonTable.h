// Section 4500 "Seasons" of "Game.orc".
#pragma once

#include "core/containers/XxxDArray.h"
#include "platform/win32/Win32Types.h"

struct SGameDataArchiveContext;

// Both texts lie inside the record. szDirName is the larger buffer, so a copy of szName fits into
// it whole.
struct SSeason {
  char szName[32] = {};
  char szDirName[260] = {};
  DWORD dwUniqueId = 0;
};

class CSeasonTable {
 public:
  void Read(const SGameDataArchiveContext& context);
  void WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const;
  void Reset() { m_Seasons.DestroyAndFree(); }
  void Release() { m_Seasons.DestroyAndFree(); }
  void Swap(CSeasonTable& other) { m_Seasons.Swap(other.m_Seasons); }

  int GetCount() const { return m_Seasons.GetCount(); }
  // An index outside 0 to GetCount() - 1 gives null, so the negative result of a failed
  // FindIndexByUniqueId can be passed in directly.
  SSeason* GetAt(int i) { return i >= 0 && i < GetCount() ? &m_Seasons[i] : nullptr; }
  const SSeason* GetAt(int i) const { return i >= 0 && i < GetCount() ? &m_Seasons[i] : nullptr; }
  SSeason* Add(const SSeason& season) { return m_Seasons.Add(season); }
  int FindIndexByUniqueId(DWORD dwUniqueId) const;
  const SSeason* FindByUniqueId(DWORD dwUniqueId) const;
  // The first season's identifier; 0 for an empty table.
  DWORD GetDefaultSeasonId() const;

 private:
  // Record 0 has a special role: GetDefaultSeasonId answers with it, so the order matters.
  CXxxDArray<SSeason> m_Seasons;
};
