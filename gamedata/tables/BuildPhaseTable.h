// Section 4750 "BuildPhases" of "Game.orc".
#pragma once

#include "core/containers/XxxDArray.h"
#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

class IPropertyArchive;
struct SGameDataArchiveContext;

// A graphic object with its animation. dwObject is the object's position
// in the game data's object-name list plus one (0: no object).
struct SBuildPhaseObjectKey {
  LONG iAnimIndex = 0;
  CXxxString strAnimName;
  DWORD dwObject = 0;

  // The values of an object-key block: the object's name (20, when one is
  // set), "iAnimIndex" (30) and "strAnimName" (40) when not empty. A read
  // name enters the object-name list as a new entry (SEASON OBJECTS\ cut
  // off; the folders too unless it lies under particle\); a block without
  // a name reads as no object.
  void ReadKeyed(const SGameDataArchiveContext& context);
  void WriteKeyed(const SGameDataArchiveContext& context) const;
};

struct CW3ObjectInstance;

struct SBuildPhaseStep {
  SBuildPhaseObjectKey StartEffect;
  DWORD dwStartEffectDuration = 0;
  DWORD dwFlags = 0;
  SBuildPhaseObjectKey Object;
  // The start effect and the phase's own object (loaded, not stored).
  CW3ObjectInstance* pStartEffect = nullptr;
  CW3ObjectInstance* pObject = nullptr;
};

struct SBuildPhase {
  DWORD dwUniqueId = 0;
  CXxxString pszName;
  CXxxString pszGroup;
  BYTE ucFlags = 0;
  CXxxDArray<SBuildPhaseStep> Phases;

  int GetPhaseCount() const { return Phases.GetCount(); }
  // n empty phases; with keep, the first min(n, old count) are copied over.
  // n = 0 (or below) leaves no phases.
  void SetPhaseCount(int n, bool keep);
  // Frees the texts and the phases.
  void Release();

  // Reads the values of a "BuildPhase" block in any order: "iNumPhases"
  // gives the phases (SetPhaseCount without keep) and each "Phase" block
  // fills the next one; further ones and unknown values are passed over.
  void ReadKeyed(const SGameDataArchiveContext& context);
  // A block "BuildPhase": the optional values only when set, "iNumPhases"
  // and one "Phase" block per phase only when there are phases.
  void WriteKeyed(const SGameDataArchiveContext& context, DWORD dwBlockId) const;
};

class CBuildPhaseTable {
 public:
  void Read(const SGameDataArchiveContext& context);
  // Writes nothing at all for an empty table.
  void WriteKeyed(const SGameDataArchiveContext& context, DWORD dwSectionId) const;
  void Reset() { m_Items.DestroyAndFree(); }
  void Release() { m_Items.DestroyAndFree(); }
  void Swap(CBuildPhaseTable& other) { m_Items.Swap(other.m_Items); }

  int GetCount() const { return m_Items.GetCount(); }
  SBuildPhase* GetAt(int i) { return i >= 0 && i < GetCount() ? &m_Items[i] : nullptr; }
  SBuildPhase* Add(const SBuildPhase& phase) { return m_Items.Add(phase); }
  SBuildPhase* FindByUniqueId(DWORD dwUniqueId);
  int FindIndexByUniqueId(DWORD dwUniqueId) const;

 private:
  CXxxDArray<SBuildPhase> m_Items;
};
