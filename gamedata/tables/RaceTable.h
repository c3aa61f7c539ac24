// Section 1500 "Races" of "Game.orc".
#pragma once

#include "core/containers/XxxDArray.h"
#include "platform/win32/Win32Types.h"

struct SGameDataArchiveContext;

// The initialisers are also the file's defaults: ReadRace leaves a field alone when it finds no
// item for it, and WriteKeyed omits values such as 150 or 1.0f. Changing one here means changing
// the writer's comparison too.
struct SRace {
  char szName[32] = {};
  DWORD dwUniqueId = 0;
  DWORD dwIndex = 0;
  DWORD dwDefaultSupportedHeadroom = 0;
  DWORD dwMaxHeadRoom = 150;
  float fXpMultiplier[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
};

class CRaceTable {
 public:
  void Read(const SGameDataArchiveContext& context);
  void WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const;
  void Reset() { m_Races.DestroyAndFree(); }
  void Release() { m_Races.DestroyAndFree(); }
  void Swap(CRaceTable& other) { m_Races.Swap(other.m_Races); }

  int GetCount() const { return m_Races.GetCount(); }
  // An index outside the table gives null, including the -1 of a failed search.
  SRace* GetAt(int i) { return i >= 0 && i < GetCount() ? &m_Races[i] : nullptr; }
  const SRace* GetAt(int i) const { return i >= 0 && i < GetCount() ? &m_Races[i] : nullptr; }
  SRace* Add(const SRace& race) { return m_Races.Add(race); }
  int FindByUniqueId(DWORD dwUniqueId) const;
  int FindByName(const char* pszName) const;

 private:
  CXxxDArray<SRace> m_Races;
};
