// Section 4750 "BuildPhases" of "Game.orc".
#pragma once

#include "core/XxxDArray.h"
#include "core/XxxString.h"
#include "platform/win32/Win32Types.h"

class IPropertyArchive;
struct SGameDataArchiveContext;

struct CW3ObjectInstance;

struct SBuildPhaseStep {
  DWORD dwStartEffectDuration = 0;
  DWORD dwFlags = 0;
  // The start effect and the phase's own object (loaded, not stored).
  CW3ObjectInstance* pStartEffect = nullptr;
  CW3ObjectInstance* pObject = nullptr;
};

struct SBuildPhase {
  DWORD dwUniqueId = 0;
  CXxxString pszName;
  CXxxString pszGroup;
  BYTE ucFlags = 0;
  // The steps keep the order they have in this array.
  CXxxDArray<SBuildPhaseStep> Phases;

  void ReadKeyed(const SGameDataArchiveContext& context);
  void WriteKeyed(IPropertyArchive* pArchive, DWORD dwBlockId) const;
};

class CBuildPhaseTable {
 public:
  void Read(const SGameDataArchiveContext& context);
  // Writes nothing at all for an empty table.
  void WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const;
  // Reset and Release do the same work: both destroy the phases and free the array, which leaves
  // the table empty.
  void Reset() { m_Items.DestroyAndFree(); }
  void Release() { m_Items.DestroyAndFree(); }
  void Swap(CBuildPhaseTable& other) { m_Items.Swap(other.m_Items); }

  int GetCount() const { return m_Items.GetCount(); }
  // With 3 phases the indices 0 to 2 answer an item, while -1 or 3 answers null, so a caller may
  // pass an index it has not checked. The pointer refers to the item inside m_Items and must not
  // be used after Reset or Release.
  SBuildPhase* GetAt(int i) { return i >= 0 && i < GetCount() ? &m_Items[i] : nullptr; }
  SBuildPhase* Add(const SBuildPhase& phase) { return m_Items.Add(phase); }
  SBuildPhase* FindByUniqueId(DWORD dwUniqueId);
  int FindIndexByUniqueId(DWORD dwUniqueId) const;

 private:
  CXxxDArray<SBuildPhase> m_Items;
};
